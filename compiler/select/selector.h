// The state that the routines of instruction selection share while they turn one shader unit into machine IR.
#pragma once

#include "compiler/core/bucket_hash_table.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/result/result_builder.h"
#include "compiler/select/recent_values.h"
#include "compiler/select/user_data/usage_tables.h"
#include "compiler/target/target.h"

namespace qor::sc {

// In place of a channel.
inline constexpr u32 kWholeResult = UINT32_MAX;

// The sys_input instructions of the stage's scalar inputs, which get their registers when selection finishes. Null
// where the shader has none.
struct SystemInputs {
  SCMachineInst* scratchOffset = nullptr;
  SCMachineInst* offchipOffset = nullptr;       // Hull and domain: of the patches that are not in LDS.
  SCMachineInst* tessFactorOffset = nullptr;    // Hull.
  SCMachineInst* hullGroupInfo = nullptr;       // Hull.
  SCMachineInst* exportRingOffset = nullptr;    // The export stage.
  SCMachineInst* geometryRingOffset = nullptr;  // Geometry.
  SCMachineInst* geometryWaveId = nullptr;      // Geometry.
  SCMachineInst* packed = nullptr;  // The stream-out configuration; in a domain shader also where its patches are.
  SCMachineInst* streamOutIndex = nullptr;
  std::array<SCMachineInst*, kMaxStreamOutBuffers> streamOutOffsets{};
  SCMachineInst* primitiveMask = nullptr;  // Pixel.
  SCMachineInst* orderedCount = nullptr;   // Vertex, pixel and compute.
  SCMachineInst* groupId = nullptr;        // Compute.
};

// Values that are made at most once, and then serve every use.
struct SharedValues {
  SCMachineInst* undefined = nullptr;
  SCMachineInst* ldsM0 = nullptr;
  // The ranges of the global share, made at its declaration: where its counters lie, and where its memory does.
  SCMachineInst* gdsCounterInput = nullptr;
  SCMachineInst* gdsBaseInput = nullptr;
  SCMachineInst* initialLds = nullptr;
  std::array<SCMachineInst*, 32> inputVgprs{};  // The sys_input of each, by its first register.
  std::array<SCMachineInst*, kMaxStreamOutBuffers> streamOutDescriptors{};
  SCMachineInst* srcHolder = nullptr;  // In no block; sources are built in it to be read on their own.
  SCMachineInst* activeMask = nullptr;
  SCMachineInst* scratchDescriptor = nullptr;
  SCMachineInst* floatConstantsDescriptor = nullptr;  // As the declaration of their buffer loaded it.
  SCMachineInst* loopConstantsDescriptor = nullptr;
  SCMachineInst* threadId = nullptr;   // The sys_input of a compute shader's first VGPRs.
  SCMachineInst* messageM0 = nullptr;  // Source 0 of every s_sendmsg.
  SCMachineInst* pixelM0 = nullptr;
  SCMachineInst* newPrimitiveMask = nullptr;
  SCMachineOperand* centroidMask = nullptr;  // All ones if the centre may stand in for the centroid.
  SCMachineInst* streamOutLaneMask = nullptr;
  std::array<SCMachineInst*, kMaxStreamOutBuffers> streamOutByteOffsets{};
};

constexpr PixelInputSlot SlotOf(InterpolationMode mode) {
  if (mode == InterpolationMode::PullModel) return PixelInputSlot::PullModel;
  return PixelInputSlot(ToUnderlying(mode) + (mode >= InterpolationMode::LinearSample));
}

struct PixelInputLayout {
  static constexpr u32 kMaxParameters = 224;

  std::array<i32, kNumPixelInputSlots> firstVgpr{};  // -1 for a slot that is not enabled.
  u32 parameterCount = 0;                            // Also of the outputs of the stages before.
  // With parameters in memory: the channels of each that the current block interpolates.
  std::array<ChannelSet, kMaxParameters> channelsRead{};
  // Where each of the primitive's three vertices has its parameters: the latest index made for it.
  std::array<SCMachineInst*, 3> vertexIndices{};
  SCMachineInst* vertexIndexSource = nullptr;  // The first parameter's input, which locates them.
};

class SCSelector {
 public:
  // The compiler must have its machine graph, its ISA description and its result builder.
  explicit SCSelector(SCCompiler& compiler);
  SCSelector(const SCSelector&) = delete;

  SCStage Stage() const { return compiler.Stage(); }
  bool Has(Option option) const { return compiler.IsOptionEnabled(option); }
  [[noreturn]] void FailUnsupported(const SCInst* inst) const;

  // Null for a block that has none yet.
  SCMachineBlock* BlockOf(const SCBlock* block) const { return blocks_.FindValue(BlockKey(block)).value_or(nullptr); }
  void MapBlock(const SCBlock* block, SCMachineBlock* machineBlock) {
    blocks_.InsertUniquePair(BlockKey(block), machineBlock);
  }

  // ---- New instructions
  SCMachineInst* Create(MachineOp op) const { return SCMachineInst::CreateByOpcode(compiler, op); }
  SCMachineInst* Append(SCMachineInst* inst) const { return AtEnd().Insert(inst); }
  MachineBuilder AtEnd() const { return MachineBuilder::AtEnd(curBlock); }
  // Behind the inputs of the main function, where a value reaches every use.
  MachineBuilder AtEntry() const { return MachineBuilder::AfterEntryPseudos(cfg.MainEntry()); }
  // A scalar input, for a field of `inputs`: behind the inputs of the main function, or at the end of its entry block.
  SCMachineInst* NewSystemInput() const;
  SCMachineInst* AppendSystemInput() const;
  SCMachineInst* GetUndefinedValue();
  // The lanes that run where it is read.
  SCMachineInst* GetActiveMask();
  SCMachineInst* GetScratchDescriptor();

  // ---- Where the results of the middle-IR instructions live
  // A channel is just those bytes of the operand. In a whole result, GetComponentSlot finds it.
  void SetResultOperand(const SCInst* inst, SCMachineOperand* operand, u32 channel = kWholeResult, u32 size = 4,
                        u32 offset = 0);
  // Forgets what was recorded, for the whole result and each channel.
  void ClearResults(const SCInst* inst) { results_.At(inst->Id()) = {}; }
  // As recorded for the whole result, or else for the channel. Without an operand if nothing was.
  SCMachineSrcSlot ResultOf(const SCInst* inst, u32 channel = kX) const;
  bool HasWholeResult(const SCInst* inst) const { return results_[inst->Id()].whole != nullptr; }
  SCMachineOperand* ResultOperand(const SCInst* inst, u32 channel = kX) const {
    return ResultOf(inst, channel).operand;
  }

  SCCompiler& compiler;
  SCArena& arena;  // Lasts as long as the selector.
  const SCChipInfo& chip;
  SCShaderUnit& unit;
  SCTarget& target;
  SCCfg& cfg;
  const SCIsaGeneration& isa;
  SCShaderResultBuilder& builder;

  SCMachineBlock* curBlock = nullptr;
  SCUsageTables usage{arena};
  u32 userDataSgprCount = 0;
  SystemInputs inputs;
  SharedValues shared;
  RecentValues recent{arena};
  PixelInputLayout pixelInputs;
  SCArenaVector<SCMachineInst*> parameterLoads{arena};  // The latest from memory, by first dword and vertex.
  // By the register of an attribute whose parameters are in memory, a bit for each vertex that has its index made.
  SCArenaVector<u8> vertexIndicesMade{arena};
  std::array<u32, kMaxStreams> streamRingOffsets{};  // In bytes.
  u32 constantBufferDescriptorLoads = 0;             // Asked of LoadConstantBufferDescriptor.
  // What each atomic on a scratch view found there before it wrote, which its secondary result gives.
  SCArenaVector<std::pair<const SCInst*, SCMachineOperand*>> oldScratchValues{arena};
  bool exportsPosition = false;
  bool sendsGeometryDone = false;

  // What is completed after the last block: instructions with a source that was not selected before them, and the
  // phis of two 16-bit channels, which have no sources until then.
  SCArenaVector<SCInst*> deferredInsts{arena};
  SCArenaVector<SCInst*> deferredPhis{arena};

 private:
  struct Result {
    SCMachineOperand* whole;
    SCMachineSrcSlot* channels;
  };

  // The block's id, widened with its sign.
  static i64 BlockKey(const SCBlock* block) { return i64(i32(block->Id())); }
  static constexpr u32 kBlockBuckets = 256;

  SCHashTable<i64, SCMachineBlock*> blocks_;
  SCArenaVector<Result> results_{arena};  // By instruction id.
};

}  // namespace qor::sc
