// The control-flow graph of a shader in machine IR.
#pragma once

#include "compiler/core/hash_table.h"
#include "compiler/machine/cfg/region.h"

namespace qor::sc {

class SCDebugInfoMap;
class SCKeptDomTree;

class SCCfg {
 public:
  explicit SCCfg(SCCompiler& compiler);

  SCCompiler& Compiler() const { return arena_.Owner(); }
  SCArena& Arena() const { return arena_; }

  // The source values that the instructions compute, by instruction id: the result builder's map, which instruction
  // selection fills from the middle IR's and the encoder turns into locations.
  SCDebugInfoMap& DebugInfo() const;

  // In layout order.
  const SCList<SCMachineBlock>& Blocks() const { return blocks_; }

  // How many blocks were ever made: every block's id is below it.
  u32 BlockCount() const { return blockCount_; }

  SCMachineBlock* AppendBlock();
  SCMachineBlock* InsertBlockAfter(SCMachineBlock* where);
  SCMachineBlock* InsertBlockBefore(SCMachineBlock* where);

  // A new region that has claimed its blocks. The caller sets its parent, or appends it to `functions`.
  template <typename T, typename... Args>
  T* NewRegion(Args... args) {
    T* const region = arena_.New<T>(args...);
    region->ClaimBlocks();
    return region;
  }

  SCFunctionRegion* MainFunction() const;  // Null until there is one.
  SCMachineBlock* MainEntry() const { return FindFirstFlaggedRegionHeader(); }
  // The header of the main function's region; null until there is one.
  SCMachineBlock* FindFirstFlaggedRegionHeader() const;
  SCMachineBlock* MainExit() const { return MainFunction()->exit; }

  // A function's calling-convention record, numbered in the order the records are made, with its stack areas.
  SCFunctionInterface* NewAnalysisRecord();
  SCStackObject* NewStackObject();
  // With all inside it, and without a parent. Each object copied, the first one too, is paired with its copy in
  // `copies` when that is given.
  using StackObjectCopies = SCArenaVector<std::pair<const SCStackObject*, SCStackObject*>>;
  SCStackObject* CloneStackObject(const SCStackObject& object, StackObjectCopies* copies = nullptr);

  // Forwards copies, then removes what no kept instruction depends on. Needs SSA form.
  void EliminateDeadCode();

  // Starts a walk in which no block has been visited.
  u64 NextVisitEpoch() { return ++visitEpoch_; }
  u64 VisitEpoch() const { return visitEpoch_; }

  SCArenaVector<SCFunctionRegion*> functions;
  SCArenaVector<SCFunctionInterface*> functionInterfaces;
  SCArenaVector<SCStackObject*> stackObjects;
  // Where the needed marks start besides the kept instructions that decide where vertices go.
  SCArenaVector<SCMachineInst*> neededRoots;

  // The instructions that the graph registers by their ids: its kept inputs. Registering an instruction again finds it;
  // the table is searched only for ids within the range of those registered so far.
  SCMachineInst* AddOperand(SCMachineInst* inst);
  bool HoldsOperand(const SCMachineInst* inst) const;
  void RemoveOperand(SCMachineInst* inst);
  u32 NumOperands() const { return numOperands_; }

  // By tree kind: what the last build of that tree saw and made, so that a tree asked for again of an unchanged graph
  // is kept. Null until the first build.
  SCKeptDomTree* keptDomTrees[2] = {};

  // The scratch inputs of selection, kept through dead-code elimination while they serve; the one they replace is no
  // longer kept.
  void SetScratchOffsetInput(SCMachineInst* inst) { ReplaceKeptInput(scratchOffsetInput, inst); }
  void SetScratchDescriptorInput(SCMachineInst* inst) { ReplaceKeptInput(scratchDescriptorInput, inst); }

  // Instructions that later passes look for; null where the shader has none.
  SCMachineInst* scratchDescriptorInput = nullptr;
  SCMachineInst* scratchOffsetInput = nullptr;
  SCMachineInst* threadIndexInst = nullptr;  // The thread's index in its group.
  SCMachineInst* ldsSpillBase = nullptr;
  SCMachineInst* flatScratchInit = nullptr;
  // The instruction that ends the program, which stays whatever reads it: the main function's s_endpgm.
  SCMachineInst* finalInst = nullptr;

  // The first and last block of the stretch of a hull shader that only some lanes run.
  SCMachineBlock* laneLimitedFirst = nullptr;
  SCMachineBlock* laneLimitedLast = nullptr;

  u32 groupThreadCount = 0;          // Of a compute shader; it bounds the VGPRs of a wave.
  bool groupSizeAtDispatch = false;  // Its width is 0: groupThreadCount is then the largest group.
  u32 presetInputSgprCount = 0;      // The user-data entries that the client laid out.
  u32 tableEntryCount = 0;           // Those in memory, whoever laid them out.
  bool hasCalls = false;
  bool needsNoStack = false;
  bool backEndStarted = false;         // Before it, operand legalization carries scalar sources across blocks in VGPRs.
  bool memoryTokensRewritten = false;  // The memory-token pass changed accesses, and dead code is gone since.
  bool savedCalleeRegs = false;
  bool savedLaneRegs = false;

 private:
  SCMachineBlock* NewBlock();
  void ReplaceKeptInput(SCMachineInst*& field, SCMachineInst* inst);
  bool IsWithinOperandRange(i32 key) const { return key >= minOperandKey_ && key <= maxOperandKey_; }

  SCArena& arena_;
  SCList<SCMachineBlock> blocks_;
  u32 blockCount_ = 0;
  u64 visitEpoch_ = 0;
  SCHashMultimap<i32, SCMachineInst*> operands_;
  u32 numOperands_ = 0;
  i32 minOperandKey_ = INT32_MAX;  // An empty range.
  i32 maxOperandKey_ = INT32_MIN;
};

}  // namespace qor::sc
