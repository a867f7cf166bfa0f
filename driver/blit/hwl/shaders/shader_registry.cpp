/*
 * Turns the built-in blit programs into shaders in GPU memory, held in one array of slots for each
 * stage. A slot's program is translated and compiled on the CPU once, described, and laid out as
 * an image that also carries the variants of its colour exports. The image then goes either into
 * one block shared by many shaders, written through a CPU mapping or an engine's command stream,
 * or into an allocation of its own when a getter first asks for it. Compiling and placing happen
 * under LockScope, and a slot's address is stored before its ready flag, because a getter that
 * finds the flag set takes no lock.
 */
#include "driver/blit/hwl/shaders/shader_registry.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <thread>

#include "driver/blit/core/blit_device.h"
#include "driver/blit/core/library_heap.h"
#include "driver/blit/hwl/engine_context.h"
#include "driver/blit/programs/programs.h"
#include "driver/pm4/packet_writer.h"
#include "driver/shader/translator_a/translator.h"
#include "interface/result.h"

namespace qor {
namespace {

using enum BlitProgram;
using enum BlitShaderStage;

// Must stay a power of two, since CopyStride uses it as a bit mask.
constexpr u32 kCodeAlignment = 256;
// Behind a shader patched in place: the export formats that its code carries, and whether it is to change.
constexpr u32 kControlWords = 2;
// The newest chips patch the exports of these pixel shaders and of every one after them in place.
constexpr u32 kFirstPixelShaderPatchedInPlace = 10;

struct SlotProgram {
  u32 slot;
  BlitProgram program;
};

// The slots that have a program; every other slot answers NotSupported.
constexpr SlotProgram kVertexPrograms[] = {{0, RectPositions}, {1, RectCoords}, {2, SingleRect}, {3, ExplicitVertices}};
// The numbers have gaps, such as 12 and 18 to 22. Each one must lie within the stage's slot array,
// because ForEachProgram indexes with it unchecked, and the order of the rows is the order of the
// shaders in the block.
constexpr SlotProgram kPixelPrograms[] = {
    {0, NoColor},
    {1, ClearColor},
    {2, Copy2d},
    {3, CopySrgb},
    {4, InterpolatedColor},
    {5, Average1},
    {6, Average2},
    {7, Average4},
    {8, Average8},
    {9, ExpandFragments},
    {10, ResolveDepth},
    {11, ResolveDepthStencil},
    {13, DepthFromColor},
    {14, DepthStencilFromColor},
    {15, DepthFromSamples},
    {16, DepthStencilFromSamples},
    {17, Copy3d},
    {23, CopyScaled},
    {24, CopyDithered},
    {25, CopyFromThreePlanes},
    {26, CopyFromVideo},
    {27, ConvertThreePlanesToPacked},
    {28, ConvertToPacked},
    {29, ResolveFragmentsS2F2},
    {30, ResolveFragmentsS4F4},
    {31, ResolveFragmentsS8F8},
    {32, ResolveFragmentsS4F2},
    {33, ResolveFragmentsS8F2},
    {34, ResolveFragmentsS16F2},
    {35, ResolveFragmentsS8F4},
    {36, ResolveFragmentsS16F4},
    {37, ResolveFragmentsS16F8},
    {39, MipLevelRow},
    {40, MipLevelPlane},
    {41, MipLevelVolume},
};
constexpr SlotProgram kComputePrograms[] = {{0, ClearCs},
                                            {1, CopyCs},
                                            {2, ImageToBufferCs},
                                            {3, BufferToImageCs},
                                            {4, BufferToBufferCs},
                                            {5, CopyHierDepthCs},
                                            {6, ExpandFragments2Cs},
                                            {7, ExpandFragments4Cs},
                                            {8, ExpandFragments8Cs},
                                            {9, ClearHierDepthCs},
                                            {11, BlockCopyCs}};

// The slots whose code goes into GPU memory with the registry; every vertex shader does.
constexpr u32 kPixelWithRegistry[] = {0, 1, 2, 4};
constexpr u32 kComputeWithRegistry[] = {0, 1, 2, 3, 4, 9, 10, 11};

std::span<const SlotProgram> ProgramsOf(BlitShaderStage stage) {
  switch (stage) {
    case Vertex: return kVertexPrograms;
    case Pixel: return kPixelPrograms;
    case Compute: return kComputePrograms;
  }
  // A stage outside the enumeration gets an empty list, so ProgramOf finds nothing for it.
  return {};
}

// Rounds up to the next multiple: with an alignment of 256, 256 stays 256 and 257 gives 512.
u32 AlignUp(u32 value, u32 alignment) { return (value + alignment - 1) / alignment * alignment; }

// The compiler's records of one compile, freed with it.
struct CompileRecords {
  // The compile callback receives pointers to both members, so they have to live until
  // DescribeShader has read them.
  sc::SCShaderResult result{};
  std::array<sc::SCUserRegEntry, BlitCompiledProgram::kUserDataCapacity> userData{};
};

// The client's lock where the registry has one; otherwise the registry's own guard, which a second engine waits on
// for the short time that the first takes to place a shader.
class LockScope {
 public:
  // Neither branch is written for nesting: on the guard, a thread that already holds it would spin
  // forever. Compile, UploadOne and CompileForBlock therefore take no lock themselves and rely on
  // their callers to hold it.
  LockScope(const BlitDevice& device, Lock* lock, std::atomic_flag& guard)
      : device_(device), lock_(lock), guard_(guard) {
    if (lock_) {
      device_.Callbacks().enterLock(*lock_);
      return;
    }
    while (guard_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  // The release pairs with the acquire of the next holder, which then sees all that was written to
  // the slots under the guard.
  ~LockScope() {
    if (lock_)
      device_.Callbacks().leaveLock(*lock_);
    else
      guard_.clear(std::memory_order_release);
  }
  LockScope(const LockScope&) = delete;
  LockScope& operator=(const LockScope&) = delete;

 private:
  const BlitDevice& device_;
  Lock* lock_;
  std::atomic_flag& guard_;
};

}  // namespace

// Rounds down and then adds a full block, so there is always a gap behind the code: 300 bytes give
// a stride of 512, and exactly 256 bytes give 512 as well, where AlignUp would give 256.
u32 BlitShader::CopyStride() const { return (u32(desc_.code.size_bytes()) & ~(kCodeAlignment - 1)) + kCodeAlignment; }

// There are three layouts: code, variant rows and control words for a shader patched in place; one
// full copy per export variant, a stride apart; or the bare code.
u32 BlitShader::ImageSize() const {
  if (patchedInPlace_) return SelectorOffset() + kControlWords * sizeof(u32);
  return HasWholeCopies() ? BlitShaderDesc::kExportVariants * CopyStride() : u32(desc_.code.size_bytes());
}

// Rounding keeps the next shader in the shared block on a 256-byte boundary, as offsets there are
// sums of these sizes.
u32 BlitShader::AllocationSize() const { return AlignUp(ImageSize(), kCodeAlignment); }

// The rows follow the code directly, ordered by site and then by format. With 400 bytes of code,
// rows of 4 dwords and ten variants, site 1 and format 3 is row 13, at 400 + 13 * 16 = 608. A
// format past the last one shares the last row.
u32 BlitShader::VariantOffset(u32 site, u32 exportFormat) const {
  const u32 row = BlitShaderDesc::kExportVariants * site + std::min(exportFormat, BlitShaderDesc::kExportVariants - 1);
  return u32(desc_.code.size_bytes()) + row * desc_.patchRowDwords * u32(sizeof(u32));
}

// The two control words do not straddle the end of a 256-byte block.
u32 BlitShader::SelectorOffset() const {
  // Asking for the site after the last gives the end of the rows. An end of 504 leaves exactly 8
  // bytes in its block and is kept; 508 leaves only 4, so the pair moves on to 512.
  const u32 end = VariantOffset(desc_.patchOffsets.count, 0);
  constexpr u32 kLastPairStart = kCodeAlignment - 2 * sizeof(u32);
  return (end / 4 + (end % kCodeAlignment > kLastPairStart ? 1 : 0)) * u32(sizeof(u32));
}

// Writes the image in the layout that ImageSize measures, and leaves padding bytes as they were.
// The destination needs room for ImageSize bytes, and the shader must have been compiled.
void BlitShader::WriteImage(std::byte* image) const {
  if (patchedInPlace_) {
    std::memcpy(image, desc_.code.data(), desc_.code.size_bytes());
    for (u32 site = 0; site < desc_.patchOffsets.count; ++site) {
      for (u32 format = 0; format < BlitShaderDesc::kExportVariants; ++format)
        std::memcpy(image + VariantOffset(site, format), desc_.patchRows[site][format].data(),
                    desc_.patchRowDwords * sizeof(u32));
    }
    // The code was just copied as compiled, so the first word states the formats from the compile
    // and the second starts out as no change.
    const std::array<u32, kControlWords> control{ContextValue(pm4::ContextReg::ColorExportFormats), 0};
    std::memcpy(image + SelectorOffset(), control.data(), sizeof(control));
    return;
  }
  const u32 copies = HasWholeCopies() ? BlitShaderDesc::kExportVariants : 1;
  for (u32 copy = 0; copy < copies; ++copy) {
    std::byte* code = image + u64{copy} * CopyStride();
    std::memcpy(code, desc_.code.data(), desc_.code.size_bytes());
    if (HasWholeCopies()) {
      // Each copy starts as the same code and then has its export overwritten by the row of its
      // own format. Patch offsets count dwords, hence the scaling to bytes, and only site 0 is
      // patched.
      std::memcpy(code + desc_.patchOffsets.entries[0] * sizeof(u32), desc_.patchRows[0][copy].data(),
                  desc_.patchRowDwords * sizeof(u32));
    }
  }
}

BlitMemory BlitShader::CodeFor(u32 exportFormats) const {
  if (!HasWholeCopies()) return memory_;
  // A program kept as ten copies writes one colour target: its copies follow the format of target 0.
  constexpr BitField kFirstTargetFormat{0, 4};
  const u32 format = kFirstTargetFormat.Get(exportFormats);
  assert(format < BlitShaderDesc::kExportVariants);
  // With a stride of 512, format 4 starts 2048 bytes after memory_. Where asserts are compiled
  // out, a format past the last variant gets the last copy, so the address stays inside the image.
  return memory_ + u64{CopyStride()} * std::min(format, BlitShaderDesc::kExportVariants - 1);
}

// Zero stands both for a register that was never recorded and for one recorded as zero.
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

// Looks only at the slot number and does not tell whether the slot has a program; ProgramOf
// answers that.
BlitResidency BlitShaderRegistry::ResidencyOf(BlitShaderStage stage, u32 index) {
  const auto among = [index](std::span<const u32> slots) {
    return std::ranges::find(slots, index) != slots.end() ? BlitResidency::WithRegistry : BlitResidency::OnFirstUse;
  };
  switch (stage) {
    case Vertex: return BlitResidency::WithRegistry;
    case Pixel: return among(kPixelWithRegistry);
    case Compute: return among(kComputeWithRegistry);
  }
  return BlitResidency::OnFirstUse;
}

// When the lock is null, LockScope spins on placing_ instead.
BlitShaderRegistry::BlitShaderRegistry(BlitDevice& device) : device_(device) {
  const BlitCallbacks& callbacks = device.Callbacks();
  if (device.Has(BlitOption::Locking)) lock_ = callbacks.createLock();
}

BlitShaderRegistry::~BlitShaderRegistry() {
  for (std::span<BlitShader> shaders : {std::span<BlitShader>(vertexShaders_), std::span<BlitShader>(pixelShaders_),
                                        std::span<BlitShader>(computeShaders_)}) {
    for (BlitShader& shader : shaders) {
      // A shader in the shared block only borrows its range, so releasing it here would hit memory
      // that block_ owns. The compiled code, in contrast, belongs to the slot in either case.
      if (shader.ownsMemory_) (void)device_.ReleaseGpuMemory(shader.memory_);
      LibraryFree(shader.code_);
    }
  }
  (void)device_.ReleaseGpuMemory(block_);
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

// The result points into the registry's own slots and must not outlive it. On failure the pointer
// stays null. An index inside the array but without a program gets as far as Compile, which
// answers NotSupported.
BlitResult BlitShaderRegistry::Get(BlitShaderStage stage, u32 index, const BlitShader*& shader) {
  const std::span<BlitShader> slots = stage == Vertex  ? std::span<BlitShader>(vertexShaders_)
                                      : stage == Pixel ? std::span<BlitShader>(pixelShaders_)
                                                       : std::span<BlitShader>(computeShaders_);
  shader = nullptr;
  if (index >= slots.size()) return BlitResult::NotSupported;
  BlitShader& slot = slots[index];
  if (!slot.IsReady()) {
    // Another engine may be placing the same slot: the test is made again under the lock.
    const LockScope scope(device_, lock_, placing_);
    if (!slot.IsReady()) {
      // If the compile succeeds and the upload fails, the slot keeps its code, so the next request
      // only repeats the upload.
      QOR_TRY(Compile(stage, index, slot));
      QOR_TRY(UploadOne(slot));
    }
  }
  shader = &slot;
  return BlitResult::Ok;
}

template <typename Visit>
BlitResult BlitShaderRegistry::ForEachProgram(Visit&& visit) {
  // Visits the stages and their programs in a fixed order and stops at the first failure. The
  // uploads walk the programs twice, to add up sizes and to place, and their offsets fit only
  // because both walks agree.
  const auto each = [&](BlitShaderStage stage, std::span<BlitShader> slots) {
    for (const SlotProgram& entry : ProgramsOf(stage)) QOR_TRY(visit(stage, entry.slot, slots[entry.slot]));
    return BlitResult::Ok;
  };
  QOR_TRY(each(Vertex, vertexShaders_));
  QOR_TRY(each(Pixel, pixelShaders_));
  return each(Compute, computeShaders_);
}

template <typename Take>
BlitResult BlitShaderRegistry::CompileForBlock(Take&& take, u32& size) {
  // Sums whole allocation sizes, so the total is a multiple of 256. One program that fails to
  // compile ends the upload before any memory is created for it; those already compiled keep their
  // code and cost nothing on a retry.
  size = 0;
  return ForEachProgram([&](BlitShaderStage stage, u32 index, BlitShader& shader) {
    if (!take(stage, index, shader)) return BlitResult::Ok;
    QOR_TRY(Compile(stage, index, shader));
    size += shader.AllocationSize();
    return BlitResult::Ok;
  });
}

Flags<BlitMemoryFlag> BlitShaderRegistry::PrepareAllocation(Flags<BlitMemoryFlag> flags) const {
  flags |= BlitMemoryFlag::Bit3;
  flags.Set(BlitMemoryFlag::LinkedGpus, device_.GpuCount() >= 2);
  return flags;
}

BlitResult BlitShaderRegistry::UploadAll() {
  // A client that cannot compile has no shaders to place.
  if (!device_.Callbacks().compileProgram) return BlitResult::Ok;
  // Another engine may be placing one of the shaders at its first use.
  const LockScope scope(device_, lock_, placing_);
  // Only with the locking option are shaders left for their first use; without it, every program
  // that is not ready goes into the block now.
  const bool onFirstUse = device_.Has(BlitOption::Locking);
  // Must give the same answer in both walks. It does, because the lock is held throughout and a
  // shader becomes ready only after its own turn in the second walk.
  const auto take = [&](BlitShaderStage stage, u32 index, const BlitShader& shader) {
    return !shader.IsReady() && (!onFirstUse || ResidencyOf(stage, index) == BlitResidency::WithRegistry);
  };
  u32 size = 0;
  QOR_TRY(CompileForBlock(take, size));
  // There is a single block, sized once. If it exists and shaders are still missing, they cannot
  // be added to it, while a size of zero means that nothing was left to place.
  if (size == 0 || block_.allocation) return size == 0 ? BlitResult::Ok : BlitResult::Failed;
  const Flags<BlitMemoryFlag> flags = PrepareAllocation({BlitMemoryFlag::CpuVisible, BlitMemoryFlag::Bit2});
  QOR_TRY(device_.CreateGpuMemory({size, kCodeAlignment, flags}, block_));
  blockSize_ = size;
  auto* image = static_cast<std::byte*>(device_.Callbacks().map(device_.Client(), block_));
  // Without the block a later upload can try again.
  if (!image) {
    (void)device_.ReleaseGpuMemory(block_);
    block_ = {};
    return BlitResult::Failed;
  }
  u32 offset = 0;
  // Repeats the walk of the sizing pass, so the offsets stay within the size allocated above.
  const BlitResult result = ForEachProgram([&](BlitShaderStage stage, u32 index, BlitShader& shader) {
    if (!take(stage, index, shader)) return BlitResult::Ok;
    shader.WriteImage(image + offset);
    shader.memory_ = block_ + offset;
    offset += shader.AllocationSize();
    // Set after the image and the address are in place, since a getter that sees it reads the slot
    // without the lock.
    shader.ready_.store(true, std::memory_order_release);
    return BlitResult::Ok;
  });
  device_.Callbacks().unmap(device_.Client(), *block_.allocation);
  return result;
}

// Every call writes every shader that lies in the block, so that each of several linked GPUs gets them through its own
// engine, and an upload that ran out of room is made whole by the next.
BlitResult BlitShaderRegistry::UploadAllThroughEngine(BlitEngineContext& engine) {
  CmdStream* const stream = engine.Stream();
  if (!stream) return BlitResult::Invalid;
  const LockScope scope(device_, lock_, placing_);
  // The block's layout stays that of its first upload: a shader placed on its own keeps its place in it.
  const auto take = [](BlitShaderStage, u32, const BlitShader&) { return true; };
  u32 size = 0;
  QOR_TRY(CompileForBlock(take, size));
  if (size == 0) return BlitResult::Ok;
  // A block placed from the CPU holds another layout.
  if (block_.allocation && blockSize_ != size) return BlitResult::Failed;
  if (!block_.allocation) {
    // No CPU-visible flag here, unlike in UploadAll: the contents arrive through write packets and
    // the block is never mapped.
    const Flags<BlitMemoryFlag> flags = PrepareAllocation(BlitMemoryFlag::Bit2);
    QOR_TRY(device_.CreateGpuMemory({size, kCodeAlignment, flags}, block_));
    blockSize_ = size;
  }
  constexpr u32 kPatchEntries = 2;
  // Emits one write packet per call. Without a command window it first reserves space for the
  // packet; in both cases it then checks the room. On failure the packets already written stay in
  // the stream, and the shaders finished before are already marked ready.
  const auto write = [&](BlitMemory to, pm4::Dwords words) {
    if (!device_.HasCommandWindow())
      QOR_TRY(device_.ReserveCommandSpace(*stream, pm4::WriteDataDwords(u32(words.size())), kPatchEntries));
    if (!device_.HasRoom(*stream, pm4::WriteDataDwords(u32(words.size())))) return BlitResult::WindowTooSmall;
    engine.WriteData(to, words, pm4::DataDestination::SynchronousMemory, pm4::Stage::Executor);
    return BlitResult::Ok;
  };
  u32 offset = 0;
  return ForEachProgram([&](BlitShaderStage, u32, BlitShader& shader) {
    const BlitShaderDesc& desc = shader.desc_;
    const BlitMemory memory = block_ + offset;
    // Advances before the ownership test, so a shader with its own allocation leaves its range
    // unused. With sizes 256, 512 and 256 and the second one owned, the third still goes to offset
    // 768.
    offset += shader.AllocationSize();
    if (shader.ownsMemory_) return BlitResult::Ok;
    // From here on the packets must produce the same layout as WriteImage, because CodeFor and the
    // offset functions do not distinguish how a shader was placed.
    if (shader.PatchedInPlace()) {
      QOR_TRY(write(memory, desc.code));
      for (u32 site = 0; site < desc.patchOffsets.count; ++site) {
        for (u32 format = 0; format < BlitShaderDesc::kExportVariants; ++format)
          QOR_TRY(write(memory + shader.VariantOffset(site, format),
                        std::span(desc.patchRows[site][format]).first(desc.patchRowDwords)));
      }
      QOR_TRY(write(memory + shader.SelectorOffset(), {shader.ContextValue(pm4::ContextReg::ColorExportFormats), 0}));
    }
    const u32 copies = shader.HasWholeCopies() ? BlitShaderDesc::kExportVariants : 1;
    for (u32 copy = 0; !shader.PatchedInPlace() && copy < copies; ++copy)
      QOR_TRY(write(memory + u64{copy} * shader.CopyStride(), desc.code));
    // Runs after the loop that writes the code: in the reverse order the compiled export would
    // overwrite the variant again.
    for (u32 copy = 0; shader.HasWholeCopies() && copy < copies; ++copy) {
      const BlitMemory site = memory + u64{copy} * shader.CopyStride() + desc.patchOffsets.entries[0] * sizeof(u32);
      QOR_TRY(write(site, std::span(desc.patchRows[0][copy]).first(desc.patchRowDwords)));
    }
    // The slot becomes ready once its packets are in the stream, not once the GPU has carried them
    // out.
    shader.memory_ = memory;
    shader.ready_.store(true, std::memory_order_release);
    return BlitResult::Ok;
  });
}

// Translates and compiles the slot's program, once.
BlitResult BlitShaderRegistry::Compile(BlitShaderStage stage, u32 index, BlitShader& shader) {
  // A non-null code_ marks a finished compile. The failure path below clears it, so a failed slot
  // is tried again on the next request.
  if (shader.code_) return BlitResult::Ok;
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
    result = DescribeShader(stage, records->result, compiled.exportFormats, shader.desc_);
    // On the newest chip, pixel slot 17 is patched in place if its program has an export site,
    // while slot 2 is not. The flag decides the image layout, so it has to be set before any size
    // is asked for.
    shader.patchedInPlace_ = stage == Pixel && device_.Chip().isNewest && index >= kFirstPixelShaderPatchedInPlace &&
                             shader.desc_.patchOffsets.count != 0;
  } else {
    // On this path shader.code_ is still null, so the cleanup below does not free the same memory
    // a second time.
    LibraryFree(compiled.code);
  }
  // The description took its values over by copy, so the records can go whatever the outcome.
  LibraryDelete(records);
  if (result != BlitResult::Ok) {
    // Clearing the pointer keeps the destructor from freeing it again, and the description is
    // reset because its code view would refer to freed memory.
    LibraryFree(std::exchange(shader.code_, nullptr));
    shader.desc_ = {};
  }
  return result;
}

// Into an allocation of the shader's own. A program with a colour output gets ten copies, each with the export of its
// format.
BlitResult BlitShaderRegistry::UploadOne(BlitShader& shader) {
  // Expects a compiled shader and the lock held by the caller; the size is meaningful only after
  // Compile has filled the description.
  const u32 size = shader.AllocationSize();
  BlitMemory memory;
  QOR_TRY(device_.CreateGpuMemory(
      {size, kCodeAlignment, PrepareAllocation({BlitMemoryFlag::CpuVisible, BlitMemoryFlag::Bit2})}, memory));
  auto* image = static_cast<std::byte*>(device_.Callbacks().map(device_.Client(), memory));
  if (!image) {
    (void)device_.ReleaseGpuMemory(memory);
    // The slot is untouched at this point, so it still counts as not ready and a later request
    // allocates anew.
    return BlitResult::Failed;
  }
  shader.WriteImage(image);
  device_.Callbacks().unmap(device_.Client(), *memory.allocation);
  shader.memory_ = memory;
  // Tells the destructor to release this memory and UploadAllThroughEngine to leave the shader
  // where it is.
  shader.ownsMemory_ = true;
  shader.ready_.store(true, std::memory_order_release);
  return BlitResult::Ok;
}

}  // namespace qor
