// The compiler's client and its compile input, for a shader without a pipeline.
#include "tools/qorc/offline_compiler.h"

#include <cstdlib>
#include <stdexcept>

#include "common/il/tokens.h"

namespace qor::qorc {
namespace {

using namespace sc;

struct Chip {
  i32 family, revision;
};
constexpr Chip kChipOfGeneration[] = {{110, 0}, {120, 20}, {130, 20}, {135, 33}};

SCOptionWords OptionsFor(u32 generation, bool optimize) {
  SCOptionWords words{};
  const auto set = [&](std::initializer_list<SCOptionFlag> flags) {
    for (SCOptionFlag flag : flags) SCSetOptionBit(words, flag);
  };
  set({SCOption_C0, SCOption_PAVA_SAMPLEG_CUBEMAP_GRAD, SCOption_TAMU_USE_MUBUF_FOR_RAW_BUFFERS});
  if (optimize) set({SCOption_C1, SCOption_C2, SCOption_C3, SCOption_C4});
  if (generation > OfflineCompiler::kFirstGeneration) {
    set({SCOption_TAMU_DISABLE_INDEXED_RESOURCE_TYPE_CHECK, SCOption_TAMU_DS_OFFSET_FOLDING});
  }
  return words;
}

// All descriptors lie in one table, where an unbounded range gets room for a few.
class UserDataLayout {
 public:
  UserDataLayout(const InventedBindings& bindings, il::ShaderType stage) {
    AddRegisters(SCUserDataType::RingTable, 0, kPointerDwords);
    AddRegisters(SCUserDataType::DescriptorBlock, 0, kPointerDwords);
    if (stage == il::ShaderType::Vertex) {
      StartTable();
      AddRange(SCUserDataType::Resource, 0, kVertexBufferSlots, kSmallDescriptor, SlotCounter::kVertexBufferTableSlot);
      AddRegisters(SCUserDataType::DrawValue, 0, 1, SlotCounter::kBaseVertexSlot);
      AddRegisters(SCUserDataType::DrawValue, 1, 1, SlotCounter::kStartInstanceSlot);
    }
    if (!bindings.ranges.empty()) StartTable();
    SlotCounter slots;
    for (const ddi::DescriptorRange& range : bindings.ranges) {
      using enum SCUserDataType;
      constexpr SCUserDataType kTypes[] = {Resource, Uav, ConstantBuffer, Sampler};
      const SCUserDataType type = kTypes[ToUnderlying(range.type)];
      AddRange(type, range.baseRegister, std::min(range.descriptorCount, kLongestRange),
               type == Sampler ? kSmallDescriptor : kLargeDescriptor, slots.Take(range.type));
    }
  }

  void Describe(SCChipInfo& chip) {
    chip.layoutFlags = SCLayoutFlag::ClientRangeLayout;
    chip.userData = {u32(registers_.size()), registers_.data(), u32(tables_.size()), 0, tables_.data()};
    chip.copyShaderUserData = {.registerEntryCount = u32(copyShader_.size()), .registerEntries = copyShader_.data()};
  }

 private:
  static constexpr u32 kPointerDwords = 2;
  static constexpr u32 kSmallDescriptor = 4;
  static constexpr u32 kLargeDescriptor = 8;
  static constexpr u32 kLongestRange = 1024;

  void AddRegisters(SCUserDataType type, u32 number, u32 size, u32 slot = 0) {
    registers_.push_back({.type = type, .number = number, .offset = nextRegister_, .size = size, .slot = slot});
    nextRegister_ += size;
  }

  void StartTable() {
    AddRegisters(SCUserDataType::Table, ++table_, kPointerDwords);
    tableOffset_ = 0;
  }

  void AddRange(SCUserDataType type, u32 first, u32 count, u32 descriptorDwords, u32 slot) {
    tables_.push_back({.type = type,
                       .number = first,
                       .descriptorSizeMinus1 = descriptorDwords - 1,
                       .offset = tableOffset_,
                       .size = count * descriptorDwords,
                       .ownerTable = table_,
                       .slot = slot});
    tableOffset_ += count * descriptorDwords;
  }

  std::vector<SCUserRegEntry> registers_, tables_;
  std::array<SCUserRegEntry, 2> copyShader_ = {{
      {.type = SCUserDataType::RingTable, .size = kPointerDwords},
      {.type = SCUserDataType::StreamOutTable, .offset = kPointerDwords, .size = kPointerDwords},
  }};
  u32 nextRegister_ = 0;
  u32 table_ = 0;
  u32 tableOffset_ = 0;
};

SCHardwareStage HardwareStageOf(il::ShaderType stage) {
  switch (stage) {
    case il::ShaderType::Pixel: return SCHardwareStage::Pixel;
    case il::ShaderType::Geometry: return SCHardwareStage::Geometry;
    case il::ShaderType::Compute: return SCHardwareStage::Compute;
    case il::ShaderType::Hull: return SCHardwareStage::Hull;
    default: return SCHardwareStage::Vertex;
  }
}

SCChipInfo ChipInfoFor(il::ShaderType stage) {
  SCChipInfo chip{.waveSize = 64,
                  .shaderEngineCount = 2,
                  .vgprLimit = 256,
                  .sgprLimit = 102,
                  .userDataLimit = 16,
                  .resourceTable = {256},
                  .samplerTable = {16},
                  .constantBufferTable = {15},
                  .uavTable = {1024},
                  .hardwareStage = HardwareStageOf(stage),
                  .constantDataBuffer = 0,
                  .tessellationBuffer = 1,
                  .sampleInfoBuffer = 2,
                  .samplePositionBuffer = 6,
                  .groupCountBuffer = 5};
  chip.exportFormats.fill(SCExportFormat::RGBA32);
  return chip;
}

}  // namespace

OfflineCompiler::OfflineCompiler(u32 generation, bool optimize) : options_(OptionsFor(generation, optimize)) {
  const Chip chip = kChipOfGeneration[generation - kFirstGeneration];
  callbacks_ = {
      .generationCode = SCGetChipGeneration(chip.family, chip.revision),
      .handle = this,
      .allocate = [](void*, u32 size, u32) { return std::malloc(size); },
      .free = [](void*, void* block) { std::free(block); },
      .reserved = [](void*) { return 0u; },
      .openFile = [](void*, const char*, SCFileMode) -> void* { return nullptr; },
      .closeFile = [](void*, void*) { return 1u; },
      .writeFile = [](void*, void*, const void*, u32) { return 0u; },
      .readFile = [](void*, void*, void*, u32) { return 0u; },
      .allocateOutputBuffer =
          [](void* handle, u32 size, SCOutputBufferDesc* descriptor) {
            auto& buffer = static_cast<OfflineCompiler*>(handle)->outputBuffers_.emplace_back(DivRoundUp(size, 4));
            if (descriptor) *descriptor = {buffer.data(), size};
            return static_cast<void*>(buffer.data());
          },
  };
  compiler_ = SCCreateCompiler(&callbacks_, this, kCompilerAllocationFlags);
  if (!compiler_) throw std::runtime_error("cannot create the compiler");
}

OfflineCompiler::~OfflineCompiler() { SCDestroyCompiler(compiler_); }

bool OfflineCompiler::Compile(std::span<const u32> program, const InventedBindings& bindings,
                              const SCDiagnostics* diagnostics) {
  const il::ShaderType stage = il::ShaderTypeOf(program[1]);
  SCChipInfo chip = ChipInfoFor(stage);
  UserDataLayout layout(bindings, stage);
  layout.Describe(chip);

  outputBuffers_.clear();
  *result_ = {};
  result_->codeBuffer = &codeBuffer_;
  result_->dataBuffer = &dataBuffer_;
  result_->geometry.copyProgram.codeBuffer = &copyCodeBuffer_;
  const SCCompileInput input{
      .program = program, .chipInfo = &chip, .optionFlags = options_, .diagnostics = diagnostics};
  code_ = SCCompileShader(compiler_, &input, result_.get());
  return code_ == SCResultCode{};
}

std::string OfflineCompiler::DescribeFailure() const {
  std::string text(SCDescribeResult(code_));
  if (const std::string_view detail = SCDescribeLastFailure(*compiler_); !detail.empty())
    text.append(": ").append(detail);
  return text;
}

}  // namespace qor::qorc
