/*
 * Turns the device configuration, the stage and the shader's switches into the compiler's input
 * and chip description. InitCompileRecord comes first, since it resets the whole record; stream
 * output and the tessellation mode are then laid over the chip description it filled. The input
 * holds a pointer to the chip description in the same record, so a record is tied to its own
 * address and the copy operations set that pointer anew.
 */
#include "driver/hwl/shader/compile_record.h"

#include "driver/hwl/state/hwl_states.h"
#include "driver/hwl/variants/variant_words.h"
#include "driver/services/settings/compile_config.h"
#include "driver/shader/compile_options.h"
#include "driver/shader/shader_object.h"

namespace qor {
namespace {

using namespace sc;

// The sizes of the device's tables, which the compiler's layout must not exceed.
constexpr u32 kResourceTableEntries = 128;
constexpr u32 kSamplerTableEntries = 16;
constexpr u32 kConstantBufferTableEntries = 20;
constexpr u32 kUavTableEntries = 64;
// A vertex program's first two user-data registers hold the draw's base vertex and start instance.
constexpr u32 kVertexDrawRegisters = 2;
constexpr u32 kReservedVectorRegisters = 4;

// What the configuration's two creation flags and its few switches ask of every compile, the chip's workarounds, and
// the settings that force single flags last.
SCOptionWords MakeOptions(const HwlCompilePoolConfig& config, const CompileRecordShader* shader) {
  const CompileOptionChoice choices[] = {
      {SCOption_MINIMIZE_MEMORY, config.setting449},
      {SCOption_IGNORE_CONSERVATIVE_DEPTH_CLAMP, config.setting257},
      {SCOption_DISABLE_LOOP_UNROLLING, config.setting280},
      {SCOption_DISABLE_SCRATCH_TO_ARRAY, config.setting281},
      {SCOption_USE_NONIEEE_OP, config.setting282},
      {SCOption_TAMU_ANISO_CONTROL_FILTERING, config.anisoDegree >= 2},
      {SCOption_DISABLE_PEEPHOLE_ON_SMALL_SHADERS},
      {SCOption_FORCE_FRACT_RTZ, config.compilerFlag1},
      {SCOption_USE_LEGACY_LOG_EXP, config.compilerFlag0},
  };
  // The order decides who wins: the choices and the level first, then the variant's flags, and
  // last the settings below, which can overrule both.
  SCOptionWords options = MakeCompileOptions(
      {.chip = config.chip, .level = shader ? shader->level : SCOptimizationLevel::O2, .choices = choices});
  ApplyVariantCompileFlags(config.chip, options);
  // A set mask bit takes the setting's value and a clear one keeps the computed flag: mask 0110,
  // value 0100 and computed 0011 give 0101.
  for (size_t i = 0; i < options.size(); ++i) {
    options[i] = (config.optionValues[i] & config.optionMasks[i]) | (options[i] & ~config.optionMasks[i]);
  }
  return options;
}

// Without a shader, the limits are those of the configuration alone.
void SetLimits(const HwlCompilePoolConfig& config, const CompileRecordShader* shader, SCChipInfo& chip) {
  chip.waveSize = config.waveSize;
  chip.shaderEngineCount = config.engineCount;
  chip.vgprLimit = config.vectorRegisterCount;
  chip.sgprLimit = config.scalarRegisterCount;
  chip.userDataLimit = config.userDataRegisterCount;
  // A limit of 0 means none. A limit can lower the register count but not raise it: 300 against
  // 256 registers stays 256.
  if (config.vectorRegisterLimit != 0) chip.vgprLimit = std::min(config.vectorRegisterLimit, chip.vgprLimit);
  if (config.scalarRegisterLimit != 0) chip.sgprLimit = std::min(config.scalarRegisterLimit, chip.sgprLimit);
  if (!shader) return;
  // With 256 registers and a configured limit of 128, the reservation leaves 124, and a limit of
  // the shader's own is then passed over.
  if (shader->reserveVectorRegisters) chip.vgprLimit -= kReservedVectorRegisters;
  if (config.vectorRegisterLimit == 0 && shader->vectorRegisterLimit != 0) chip.vgprLimit = shader->vectorRegisterLimit;
}

// The device's tables move whenever they change, so a user-data register can hold a table's address but never that
// of a descriptor inside one: the layout always uses tables.
Flags<SCLayoutFlag> LayoutFlags(const HwlCompilePoolConfig& config) {
  Flags<SCLayoutFlag> flags = SCLayoutFlag::TablesInRegisters;
  if (config.shortImageDescriptors) flags.Set(SCLayoutFlag::SevenDwordDescriptors);
  return flags;
}

}  // namespace

// A memberwise copy would leave chipInfo pointing into the original, whose later changes or end
// would then reach this record's compile. As the copy operations are user-declared, the class has
// no implicit moves, so moving a record also comes through here.
CompileRecord::CompileRecord(const CompileRecord& other) : input(other.input), chip(other.chip) {
  input.chipInfo = &chip;
  DetachEntryArrays();
}

CompileRecord& CompileRecord::operator=(const CompileRecord& other) {
  // Assigning a record to itself must stop here, or the detaching below would drop the arrays it
  // still uses.
  if (this == &other) return *this;
  input = other.input;
  chip = other.chip;
  input.chipInfo = &chip;
  DetachEntryArrays();
  return *this;
}

// Empties both user-data descriptions of the chip, the program's own and the copy shader's; the
// rest of the description stays.
void CompileRecord::DetachEntryArrays() {
  chip.userData = {};
  chip.copyShaderUserData = {};
}

void InitCompileRecord(const HwlCompilePoolConfig& config, StageCode kind, std::span<const u32> program,
                       CompileRecord& record, const CompileRecordShader* shader) {
  // The pointer is taken before the chip description is reset, which is fine because the reset
  // assigns in place and leaves the address as it was.
  record.input = SCCompileInput{.program = program, .chipInfo = &record.chip};
  record.chip = SCChipInfo{};
  SCChipInfo& chip = record.chip;
  SetLimits(config, shader, chip);
  // The fetch subroutine reads base vertex and start instance from scalars 0 and 1, so a vertex
  // program's own user data begins at register 2. Other stages begin at 0.
  chip.firstUserDataRegister = kind == StageCode::Vertex ? kVertexDrawRegisters : 0;
  chip.resourceTable.entryCount = kResourceTableEntries;
  chip.samplerTable.entryCount = kSamplerTableEntries;
  chip.constantBufferTable.entryCount = kConstantBufferTableEntries;
  chip.uavTable.entryCount = kUavTableEntries;

  // Set by a zero, unlike the two flags below, which follow bit 0 of their settings.
  if (config.setting359 == 0) chip.flags.Set(SCChipFlag::Flag5);
  chip.layoutFlags = LayoutFlags(config);
  if (config.setting437 & 1) chip.flags.Set(SCChipFlag::Flag2);
  if (config.setting440 & 1) chip.flags.Set(SCChipFlag::CompactBufferDescriptors);

  SCTuning& tuning = chip.tuning;
  // The eight words are assigned by position, so their order in the configuration must match this
  // list.
  const auto& words = config.settings455To462;
  tuning.schedulerVgprLimit = words[0];
  tuning.schedulerSgprLimit = words[1];
  tuning.schedulerMode = SCSchedulerMode(words[2]);
  tuning.vectorMemoryBurst = words[3];
  tuning.scalarMemoryBurst = words[4];
  tuning.ldsBurst = words[5];
  tuning.vectorMemoryLimit = words[6];
  tuning.scalarMemoryLimit = words[7];

  chip.constantDataBuffer = config.shaderConstantsSlot;
  chip.sampleInfoBuffer = config.sampleDataSlot;
  chip.samplePositionBuffer = config.samplePositionsSlot;
  chip.integerAndBooleanBuffer = config.resourceTableSlot;
  chip.tessellationBuffer = config.tessellationConstantsSlot;
  chip.groupCountBuffer = config.tessellationConstantsSlot;

  // Without this switch the policies keep the values that the reset of the chip description gave
  // them.
  if (shader && shader->pixelOption6) {
    constexpr SCCachePolicy kCoherent = SCCachePolicy::Coherent;
    chip.cachePolicies = {kCoherent, kCoherent, kCoherent, kCoherent, kCoherent, kCoherent, kCoherent, kCoherent};
  }
  record.input.optionFlags = MakeOptions(config, shader);
}

void ClearStreamOutDecl(SCChipInfo& chip) {
  chip.flags.Clear(SCChipFlag::StreamOutput);
  chip.streamOut = {};
}

// Each declaration takes its place in its buffer after the components of the declarations before it.
void ApplyStreamOutDecl(const HwlStreamOutState& state, SCChipInfo& chip) {
  // Declarations are appended at declarationCount, so an earlier set must go first or the new one
  // would land behind it.
  ClearStreamOutDecl(chip);
  chip.flags.Set(SCChipFlag::StreamOutput);
  SCStreamOutInfo& info = chip.streamOut;
  const StreamOutputDecl& decl = state.Decl();
  if (decl.rasterizedStream == kNoRasterizedStream) {
    info.rasterizedStreamMode = SCRasterizedStreamMode::None;
    info.rasterizedStream = kNoRasterizedStream;
  } else {
    info.rasterizedStreamMode = SCRasterizedStreamMode::One;
    info.rasterizedStream = decl.rasterizedStream;
  }
  // Counts the components already placed in each buffer. Entries of 3 and 2 components for buffer
  // 0 get offsets 0 and 3, even with an entry for buffer 1 between them, which starts at 0 of its
  // own.
  std::array<u32, kMaxStreamOutBuffers> offsets{};
  // In these entries the field outputRegister carries the buffer's index and componentWord the
  // shader's output register.
  for (const StreamOutputDecl::Entry& entry : decl.entries) {
    // The state has checked that the entries fit the record and name buffers that exist.
    const u32 buffer = entry.outputRegister, outputRegister = entry.componentWord;
    info.declarations[info.declarationCount++] = {.outputRegister = outputRegister,
                                                  .bufferOffset = offsets[buffer],
                                                  .buffer = buffer,
                                                  .componentMask = entry.mask,
                                                  .stream = entry.stream};
    offsets[buffer] += StreamOutComponentCount(entry);
  }
  // The strides come from the state and not from the offsets summed above, so a buffer's stride
  // may exceed what its entries fill.
  std::ranges::copy(state.Strides(), info.strides.begin());
}

void ApplyTessellationMode(u32 mode, SCChipInfo& chip) {
  constexpr u32 kDynamicOffchip = 1, kOffchip = 2;
  // The two modes exclude each other; a mode of 0 asks for neither flag.
  chip.flags.Set(SCChipFlag::DynamicOffchipTessellation, mode == kDynamicOffchip);
  chip.flags.Set(SCChipFlag::OffchipTessellation, mode == kOffchip);
}

}  // namespace qor
