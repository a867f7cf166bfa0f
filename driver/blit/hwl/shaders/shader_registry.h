// The library's built-in shaders: one slot for each role, compiled from the programs of driver/blit/programs and
// placed in GPU memory the first time an operation asks for the slot.
#pragma once

#include <atomic>
#include <optional>

#include "compiler/api/shader_result.h"
#include "driver/blit/core/blit_types.h"
#include "driver/pm4/fixed_state.h"

namespace qor {

class BlitDevice;
class BlitEngineContext;
class Lock;
enum class BlitProgram : u32;

enum class BlitShaderStage : u32 { Vertex, Pixel, Compute };

inline constexpr u32 kBlitVertexShaders = 5;
inline constexpr u32 kBlitPixelShaders = 69;
inline constexpr u32 kBlitComputeShaders = 12;
// What the selection answers for an operation that has no shader of the stage.
inline constexpr u32 kNoVertexShader = kBlitVertexShaders;
inline constexpr u32 kNoPixelShader = kBlitPixelShaders;
inline constexpr u32 kNoComputeShader = kBlitComputeShaders;

// What the binding writes at a shader's user-data registers.
enum class BlitUserData : u32 {
  Source = 0,         // the descriptor of a source; of a vertex shader, its rectangle or vertex buffer
  Samplers = 1,       // sampler descriptors from a slot on
  ConstantBlock = 2,  // a buffer descriptor of the stage's constants, placed in the stream
  Storage = 4,        // the storage descriptor of a destination
  Constants = 5,      // words of the constants themselves
  SourceTable = 10,   // the address of a table of all sources
  SamplerTable = 12,  // the address of a copy of the sampler table
  StorageTable = 16,  // the address of a table of all destinations
  Zeros = 17,
};

struct BlitUserDataEntry {
  BlitUserData kind{};
  u32 vector = 0;  // Constants: the first vector and its word
  u32 component = 0;
  u32 slot = 0;
  u32 reg = 0;  // from the stage's first user-data register
  u32 count = 0;
};

// A vertex shader's output, or a pixel shader's input.
struct BlitSemantic {
  static constexpr u32 kUnwritten = 0x20;

  u32 semantic = 0;
  u32 index = 0;
  u32 slot = 0;  // the parameter a vertex output is exported to; the interpolator of a pixel input
  bool flat = false;
};

struct ShRegValue {
  pm4::ShReg reg;
  u32 value;
};

// What a compile gives a slot.
struct BlitShaderDesc {
  static constexpr u32 kExportVariants = 10;

  std::span<const u32> code;
  BlitShaderStage stage{};
  sc::SCFixedTable<ShRegValue, 6> shRegs{};
  sc::SCFixedTable<pm4::ContextValue, 10> contextRegs{};
  sc::SCFixedTable<BlitUserDataEntry, 16> userData{};
  sc::SCFixedTable<BlitSemantic, sc::kMaxStageRegisters> semantics{};
  // Pixel shaders: the export instruction of each colour output, and its variant for each export format.
  u32 patchRowDwords = 0;
  sc::SCFixedTable<u32, sc::kMaxColorTargets> patchOffsets{};  // in dwords of the code
  std::array<std::array<std::array<u32, sc::SCExportPatch::kMaxDwords>, kExportVariants>, sc::kMaxColorTargets>
      patchRows{};
  std::array<u32, 3> groupSize{1, 1, 1};  // compute shaders
};

// When a slot's code goes into GPU memory: with the registry, or, on a device that places shaders as they are first
// asked for (BlitOption::Locking), at its first use.
enum class BlitResidency : u32 { WithRegistry, OnFirstUse };

// A slot: its description, once compiled, and its place in GPU memory.
class BlitShader {
 public:
  BlitShader() = default;
  BlitShader(const BlitShader&) = delete;
  BlitShader& operator=(const BlitShader&) = delete;

  // Once true, the slot's description and memory stay as they are for the registry's life.
  bool IsReady() const { return ready_.load(std::memory_order_acquire); }
  const BlitShaderDesc& Desc() const { return desc_; }
  BlitMemory Memory() const { return memory_; }
  // A pixel shader with colour outputs is kept as ten copies, one for each export format, or, where its exports are
  // patched in place, as its code with every export's variants behind it.
  bool HasWholeCopies() const {
    return desc_.stage == BlitShaderStage::Pixel && desc_.patchOffsets.count != 0 && !patchedInPlace_;
  }
  bool PatchedInPlace() const { return patchedInPlace_; }
  // The colour targets that a pixel shader exports to.
  u32 ColorOutputs() const { return desc_.patchOffsets.count; }
  // The bytes that the GPU image takes, and its stride when the image holds ten copies.
  u32 CopyStride() const;
  u32 ImageSize() const;
  // The image's size in whole blocks of 256 bytes, as it lies in GPU memory.
  u32 AllocationSize() const;
  // Where the code for the export formats of the colour targets (4 bits each) starts.
  BlitMemory CodeFor(u32 exportFormats) const;
  // Of a shader patched in place, from the start of its image: the variant of an export for one format, and the word
  // that holds the export formats that the code carries now, followed by the word that says the code is to change.
  u32 VariantOffset(u32 site, u32 exportFormat) const;
  u32 SelectorOffset() const;
  // The context-register value in the description; 0 without one.
  u32 ContextValue(pm4::ContextReg reg) const;

 private:
  friend class BlitShaderRegistry;

  // The image as the GPU reads it, at `image`, which holds ImageSize() bytes.
  void WriteImage(std::byte* image) const;

  BlitShaderDesc desc_;
  BlitMemory memory_;
  bool ownsMemory_ = false;  // else it lies in the registry's block
  bool patchedInPlace_ = false;
  u32* code_ = nullptr;  // the compiled words, the library's
  std::atomic<bool> ready_ = false;
};

// Lives as long as its device; the Get operations may run on several engines at once.
class BlitShaderRegistry {
 public:
  explicit BlitShaderRegistry(BlitDevice& device);
  ~BlitShaderRegistry();
  BlitShaderRegistry(const BlitShaderRegistry&) = delete;
  BlitShaderRegistry& operator=(const BlitShaderRegistry&) = delete;

  // Compiled and in GPU memory. NotSupported for a slot that has no program, or when the client cannot compile.
  BlitResult GetVertexShader(u32 index, const BlitShader*& shader);
  BlitResult GetPixelShader(u32 index, const BlitShader*& shader);
  BlitResult GetComputeShader(u32 index, const BlitShader*& shader);
  bool IsLocked() const { return lock_ != nullptr; }
  // The program of a slot, if it has one.
  static std::optional<BlitProgram> ProgramOf(BlitShaderStage stage, u32 index);
  static BlitResidency ResidencyOf(BlitShaderStage stage, u32 index);

  // Places the shaders in one block, each at a multiple of 256 bytes in slot order: every shader, or, on a device that
  // places shaders at their first use, those that stay with the registry.
  [[nodiscard]] BlitResult UploadAll();
  // The same block, written by the engine's command processor: every shader but those placed on their own, on each
  // call. The shaders are ready for the packets that follow in the engine's stream.
  [[nodiscard]] BlitResult UploadAllThroughEngine(BlitEngineContext& engine);
  // The registry's block; none until one of the two above has made it.
  BlitMemory Block() const { return block_; }

 private:
  BlitResult Get(BlitShaderStage stage, u32 index, const BlitShader*& shader);
  BlitResult Compile(BlitShaderStage stage, u32 index, BlitShader& shader);
  BlitResult UploadOne(BlitShader& shader);
  // The flags that every request of the registry carries besides its own.
  Flags<BlitMemoryFlag> PrepareAllocation(Flags<BlitMemoryFlag> flags) const;
  // Calls `visit(stage, index, shader)` for each slot that has a program, vertex, then pixel, then compute.
  template <typename Visit>
  BlitResult ForEachProgram(Visit&& visit);
  // Compiles the slots that `take` chooses, and gives the bytes that their images take in the block.
  template <typename Take>
  BlitResult CompileForBlock(Take&& take, u32& size);

  BlitDevice& device_;
  Lock* lock_ = nullptr;
  std::atomic_flag placing_;  // without a client lock, held while a shader is compiled and placed
  BlitMemory block_;
  u32 blockSize_ = 0;
  std::array<BlitShader, kBlitVertexShaders> vertexShaders_;
  std::array<BlitShader, kBlitPixelShaders> pixelShaders_;
  std::array<BlitShader, kBlitComputeShaders> computeShaders_;
};

// The writers of a bind (shader_binding.cpp). WindowTooSmall, or Failed, when the stream has no room for the data that
// the shader reads from it.
[[nodiscard]] BlitResult BindVertexShader(const BlitShader& shader, BlitEngineContext& engine);
[[nodiscard]] BlitResult BindPixelShader(const BlitShader& shader, BlitEngineContext& engine,
                                         const BlitShader& vertexShader);
[[nodiscard]] BlitResult BindComputeShader(const BlitShader& shader, BlitEngineContext& engine);

// The description that a compile result gives (shader_desc.cpp), with the export formats that a pixel program's code
// carries. NotSupported for a layout that the binding cannot write.
BlitResult DescribeShader(BlitShaderStage stage, const sc::SCShaderResult& result, u32 exportFormats,
                          BlitShaderDesc& desc);

}  // namespace qor
