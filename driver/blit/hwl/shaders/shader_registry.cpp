#include "driver/blit/hwl/shaders/shader_registry.h"

#include <cassert>
#include <cstring>

#include "driver/blit/core/blit_device.h"
#include "driver/blit/core/library_heap.h"
#include "driver/blit/programs/programs.h"
#include "driver/shader/translator_a/translator.h"
#include "interface/result.h"

namespace qor {
namespace {

using enum BlitProgram;
using enum BlitShaderStage;

constexpr u32 kCodeAlignment = 256;

struct SlotProgram {
  u32 slot;
  BlitProgram program;
};

// The slots that have a program; every other slot answers NotSupported.
constexpr SlotProgram kVertexPrograms[] = {{0, RectPositions}, {1, RectCoords}, {2, SingleRect}, {3, ExplicitVertices}};
constexpr SlotProgram kPixelPrograms[] = {
    {0, NoColor},           {1, ClearColor}, {2, Copy2d},        {3, CopySrgb},
    {4, InterpolatedColor}, {5, Average1},   {6, Average2},      {7, Average4},
    {8, Average8},          {9, CopySample}, {10, ResolveDepth}, {13, DepthFromColor},
    {15, DepthFromSamples}, {17, Copy3d},    {23, CopyScaled},
};
constexpr SlotProgram kComputePrograms[] = {{0, ClearCs},         {1, CopyCs},           {2, ImageToBufferCs},
                                            {3, BufferToImageCs}, {4, BufferToBufferCs}, {9, ClearHierDepthCs},
                                            {11, BlockCopyCs}};

std::span<const SlotProgram> ProgramsOf(BlitShaderStage stage) {
  switch (stage) {
    case Vertex: return kVertexPrograms;
    case Pixel: return kPixelPrograms;
    case Compute: return kComputePrograms;
  }
  return {};
}

u32 AlignUp(u32 value, u32 alignment) { return (value + alignment - 1) / alignment * alignment; }

// The compiler's records of one compile, freed with it.
struct CompileRecords {
  sc::SCShaderResult result{};
  std::array<sc::SCUserRegEntry, BlitCompiledProgram::kUserDataCapacity> userData{};
};

class LockScope {
 public:
  LockScope(const BlitDevice& device, Lock* lock) : device_(device), lock_(lock) {
    if (lock_) device_.Callbacks().enterLock(*lock_);
  }
  ~LockScope() {
    if (lock_) device_.Callbacks().leaveLock(*lock_);
  }
  LockScope(const LockScope&) = delete;
  LockScope& operator=(const LockScope&) = delete;

 private:
  const BlitDevice& device_;
  Lock* lock_;
};

}  // namespace

u32 BlitShader::CopyStride() const { return (u32(desc_.code.size_bytes()) & ~(kCodeAlignment - 1)) + kCodeAlignment; }

u32 BlitShader::ImageSize() const {
  return HasWholeCopies() ? BlitShaderDesc::kExportVariants * CopyStride() : u32(desc_.code.size_bytes());
}

BlitMemory BlitShader::CodeFor(u32 exportFormats) const {
  if (!HasWholeCopies()) return memory_;
  // One output exports to target 0; the draw path refuses an operation that writes more targets than that.
  constexpr BitField kFirstTargetFormat{0, 4};
  const u32 format = kFirstTargetFormat.Get(exportFormats);
  assert(format < BlitShaderDesc::kExportVariants);
  return memory_ + u64{CopyStride()} * std::min(format, BlitShaderDesc::kExportVariants - 1);
}

u32 BlitShader::ContextValue(pm4::ContextReg reg) const {
  for (const pm4::ContextValue& value : desc_.contextRegs) {
    if (value.reg == reg) return value.value;
  }
  return 0;
}

std::optional<BlitProgram> BlitShaderRegistry::ProgramOf(BlitShaderStage stage, u32 index) {
  for (const SlotProgram& entry : ProgramsOf(stage)) {
    if (entry.slot == index) return entry.program;
  }
  return std::nullopt;
}

BlitShaderRegistry::BlitShaderRegistry(BlitDevice& device) : device_(device) {
  const BlitCallbacks& callbacks = device.Callbacks();
  if (device.Has(BlitOption::Locking)) lock_ = callbacks.createLock();
}

BlitShaderRegistry::~BlitShaderRegistry() {
  for (std::span<BlitShader> shaders : {std::span<BlitShader>(vertexShaders_), std::span<BlitShader>(pixelShaders_),
                                        std::span<BlitShader>(computeShaders_)}) {
    for (BlitShader& shader : shaders) {
      (void)device_.ReleaseGpuMemory(shader.memory_);
      LibraryFree(shader.code_);
    }
  }
  if (lock_) device_.Callbacks().destroyLock(lock_);
}

BlitResult BlitShaderRegistry::GetVertexShader(u32 index, const BlitShader*& shader) {
  return Get(Vertex, index, shader);
}

BlitResult BlitShaderRegistry::GetPixelShader(u32 index, const BlitShader*& shader) {
  return Get(Pixel, index, shader);
}

BlitResult BlitShaderRegistry::GetComputeShader(u32 index, const BlitShader*& shader) {
  return Get(Compute, index, shader);
}

BlitResult BlitShaderRegistry::Get(BlitShaderStage stage, u32 index, const BlitShader*& shader) {
  const std::span<BlitShader> slots = stage == Vertex  ? std::span<BlitShader>(vertexShaders_)
                                      : stage == Pixel ? std::span<BlitShader>(pixelShaders_)
                                                       : std::span<BlitShader>(computeShaders_);
  shader = nullptr;
  if (index >= slots.size()) return BlitResult::NotSupported;
  BlitShader& slot = slots[index];
  if (!slot.IsReady()) {
    // Another engine may be placing the same slot: the test is made again under the lock.
    const LockScope scope(device_, lock_);
    if (!slot.IsReady()) QOR_TRY(Prepare(stage, index, slot));
  }
  shader = &slot;
  return BlitResult::Ok;
}

// Translates and compiles the slot's program, and places it.
BlitResult BlitShaderRegistry::Prepare(BlitShaderStage stage, u32 index, BlitShader& shader) {
  const std::optional<BlitProgram> program = ProgramOf(stage, index);
  const auto compile = device_.Callbacks().compileProgram;
  if (!program || !compile) return BlitResult::NotSupported;
  const Owned<IlTranslationResult> il = TranslateShader({}, BlitProgramTokens(*program));
  if (!il) return BlitResult::Failed;

  CompileRecords* records = LibraryNew<CompileRecords>();
  if (!records) return BlitResult::OutOfMemory;
  BlitCompiledProgram compiled{.result = &records->result, .userData = records->userData.data()};
  BlitResult result = compile(device_.Client(), il->Tokens(), compiled);
  if (result == BlitResult::Ok) {
    shader.desc_ = {};
    shader.code_ = compiled.code;
    result = DescribeShader(stage, records->result, shader.desc_);
  } else {
    LibraryFree(compiled.code);
  }
  LibraryDelete(records);
  if (result == BlitResult::Ok) result = Upload(shader);
  if (result != BlitResult::Ok) {
    LibraryFree(std::exchange(shader.code_, nullptr));
    shader.desc_ = {};
  }
  return result;
}

// A program with a colour output gets ten copies, each with the export of its format.
BlitResult BlitShaderRegistry::Upload(BlitShader& shader) {
  const u32 size = AlignUp(shader.ImageSize(), kCodeAlignment);
  BlitMemory memory;
  QOR_TRY(device_.CreateGpuMemory({size, kCodeAlignment, true}, memory));
  auto* image = static_cast<std::byte*>(device_.Callbacks().map(device_.Client(), memory));
  if (!image) {
    (void)device_.ReleaseGpuMemory(memory);
    return BlitResult::Failed;
  }
  const BlitShaderDesc& desc = shader.desc_;
  const u32 copies = shader.HasWholeCopies() ? BlitShaderDesc::kExportVariants : 1;
  for (u32 copy = 0; copy < copies; ++copy) {
    std::byte* code = image + u64{copy} * shader.CopyStride();
    std::memcpy(code, desc.code.data(), desc.code.size_bytes());
    if (shader.HasWholeCopies()) {
      std::memcpy(code + desc.patchOffsets.entries[0] * sizeof(u32), desc.patchRows[0][copy].data(),
                  desc.patchRowDwords * sizeof(u32));
    }
  }
  device_.Callbacks().unmap(device_.Client(), *memory.allocation);
  shader.memory_ = memory;
  shader.ready_.store(true, std::memory_order_release);
  return BlitResult::Ok;
}

}  // namespace qor
