// The state that the analysis, the decision and the rewrite of scratch-array promotion share.
//
// Each value of a promoted segment's token becomes a tuple operand: the segment's VGPR range, as wide as the segment.
// A store makes the tuple of its token destination from the tuple of its token source; a load reads an element of the
// tuple that its token source names. All tuples of one segment name the same registers, so the phis and merges that
// join them cost nothing once encoded.
#pragma once

#include <bit>

#include "compiler/core/compiler.h"
#include "compiler/core/hash_table.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/ir/builder.h"

namespace qor::sc {

// A scratch segment that some instruction touches.
struct SCScratchCandidate {
  u32 segment = 0;        // Its index in the result's segment list.
  u32 segmentOffset = 0;  // In dwords.
  u32 dwords = 0;         // Shrinks to what constant-offset accesses reach when nothing indexes the segment.
  i32 firstVgpr = -1;
  u32 staticWeight = 0;   // Loop-depth weights of the accesses at constant offsets,
  u32 dynamicWeight = 0;  // and of those through a register.
  bool promotable = true;
  bool indexedPerLane = false;  // Some access goes through an index that differs between lanes.
  // Over the accesses through a per-lane index, weighted by loop depth: the issue cycles that they would take in
  // registers, and those that they take in scratch memory.
  u64 perLaneRegisterCycles = 0;
  u64 perLaneScratchCycles = 0;
  u32 highestByte = 0;  // The end of the furthest constant-offset access, from the start of scratch.
  // When every access names its dwords or selects among them, only the dwords that some load can read get a register;
  // the bit of each such dword, in order. 0 when the tuple is the whole segment.
  u64 readDwords = 0;
  bool chainNeedsSelect = false;  // Some load's select chain needs a register of its own.

  u32 Registers() const { return readDwords != 0 ? u32(std::popcount(readDwords)) : dwords; }
  bool IsRead(u32 byteOffset) const { return readDwords == 0 || (readDwords >> byteOffset / 4 & 1) != 0; }
  // Where the dword at the byte offset lies in the tuple.
  u32 TupleOffset(u32 byteOffset) const {
    if (readDwords == 0) return byteOffset;
    return 4 * u32(std::popcount(readDwords & LowMask<u64>(byteOffset / 4))) + byteOffset % 4;
  }
};

// In the pass data of every instruction that touches a scratch token.
struct SCScratchAccessRecord {
  SCScratchCandidate* candidate = nullptr;
  SCMachineOperand* tuple = nullptr;  // The segment's value after the instruction.
  SCMachineInst* clone = nullptr;     // The tuple-typed copy of a phi, merge or init_opnd.
};

// In the pass data of every block.
struct SCScratchBlockInfo {
  // The last writer of the register in the block while the register is live at its end, else the dominator's.
  SCMachineInst* m0Writer = nullptr;
  SCMachineInst* vccWriter = nullptr;
  u32 order = 0;
  u32 visits = 0;
  bool m0LiveIn = false;
  bool vccLiveIn = false;
};

class SCScratchArrayPromotion {
 public:
  static constexpr u32 kNone = ~0u;
  static constexpr u32 kReadyTableSize = 256;

  // Finds the highest registers that the program names, for the steps to start from.
  explicit SCScratchArrayPromotion(SCCfg& cfg);
  // Leaves them to Run, which needs them only for a program with scratch tokens.
  struct RegistersLater {};
  SCScratchArrayPromotion(SCCfg& cfg, RegistersLater);

  bool Run();

  // --- Analysis ---
  // Whether an instruction reads or writes a scratch token; the records of the instructions it passes are dropped, as
  // the analysis would drop them.
  bool FindScratchTokens();
  void Analyse();
  void AnalyseLoad(SCMachineInst* load, const SCMachineOperand* token) { AnalyseAccess(load, token, true); }
  void AnalyseStore(SCMachineInst* store, const SCMachineOperand* token) { AnalyseAccess(store, token, false); }
  void RejectAccess(SCMachineInst* inst, const SCMachineOperand* token);
  bool IsVccLiveAfter(const SCMachineInst* inst) const;
  bool IsM0LiveAfter(const SCMachineInst* inst) const;

  // --- Decision ---
  SCScratchCandidate* GetCandidate(u32 segment);
  void SortCandidates();
  void FindReadDwords(SCScratchCandidate& candidate) const;
  void FindPerLaneRegisters();
  bool LayOutRegisters();
  // The waves per SIMD to allocate for, from the occupancy now and after promotion and the cycles that remain once
  // the promoted accesses are gone.
  u32 TargetWaves(u32 wavesNow, u32 wavesAfter) const;
  bool Finish(bool apply);
  void UpdateRegisterCounts();

  // --- Rewrite ---
  void RewriteLoad(SCMachineInst* load);
  void RewriteStore(SCMachineInst* store);
  void CloneTokenJoin(SCMachineInst* inst);
  void FillCloneSources(SCMachineInst* inst);
  SCMachineInst* SaveVcc(SCMachineInst* inst);
  void RestoreVcc(SCMachineInst* save, SCMachineInst* inst);
  SCMachineInst* FindVccDefinition(SCMachineInst* inst) const;
  SCMachineOperand* BuildVgprIndex(SCMachineInst* inst, i32 vgpr, SCMachineSrcSlot address, u32 base);
  bool FindUniformIndex(SCMachineInst* inst, const SCMachineInst* copy, SCMachineOperand*& out) const;
  SCMachineOperand* FindIndexSourceOf(const SCMachineInst* arrayAccess) const;

  static SCScratchAccessRecord* RecordOf(const SCMachineInst* inst) {
    return static_cast<SCScratchAccessRecord*>(inst->passData);
  }
  static SCScratchBlockInfo* BlockInfoOf(const SCMachineBlock* block) {
    return static_cast<SCScratchBlockInfo*>(block->passData);
  }

 private:
  void AnalyseAccess(SCMachineInst* inst, const SCMachineOperand* token, bool isLoad);
  void Record(SCMachineInst* inst, SCScratchCandidate* candidate);
  void ComputeLiveness();
  void AnalyseBlock(SCMachineBlock* block);
  void RejectUntiedAccesses();
  void KeepPerLaneArraysBesideScratch();
  void RejectCostlyPerLaneIndices();
  SCMachineInst* FindScratchSetup(const SCMachineInst* access) const;
  SCMachineInst* FindRecordedScratchSetup() const;
  bool RemoveScratchSetup(SCMachineInst* setup);  // True when nothing reads the descriptor any more.

  // Operands that the rewrite names outright; the SGPRs it names raise sgprHigh.
  SCMachineOperand* NewVgpr(i32 reg, u32 size = 4) const;
  SCMachineOperand* NewSgpr(i32 reg, u32 size = 4);
  SCMachineOperand* NewVcc() const;
  SCMachineInst* InsertBefore(SCMachineInst* inst, MachineOp opcode) const;

  void RewriteConstantLoad(SCMachineInst* load, u32 offset);
  void RewriteConstantStore(SCMachineInst* store, u32 offset);
  void RewriteLoadChain(SCMachineInst* load, u32 shift);
  void RewriteStoreChain(SCMachineInst* store, u32 shift);
  void RewriteUniformAccess(SCMachineInst* access, bool isLoad);
  void RewriteDivergentAccess(SCMachineInst* access, bool isLoad);
  SCMachineInst* EmitSelectCompare(SCMachineInst* inst, u32 value, bool useMaskPair);
  void EmitStoreMerge(SCMachineInst* inst, SCMachineOperand* dst, SCMachineOperand* old, SCMachineOperand* element);
  void PassTupleOn(SCMachineInst* store);
  SCMachineOperand* OldTuple(const SCMachineInst* access) const;
  SCMachineInst* ArrayAccess(SCMachineInst* access, bool isLoad, bool isUniform);

 public:
  SCCompiler& compiler;
  SCCfg& cfg;
  SCHashMap<u32, SCScratchCandidate*> candidateTable;
  SCArenaVector<SCScratchCandidate*> candidates;
  SCArenaVector<SCMachineInst*> accesses;
  SCMachineBlock::BlockVector order;

  u32 sgprIndex = kNone;
  u32 sgprReadLane = kNone;
  u32 sgprM0Save = kNone;
  u32 sgprPairA = kNone;
  u32 sgprPairB = kNone;
  u32 sgprMaskPair = kNone;
  i32 sgprHigh = 0;
  i32 vgprHigh = 0;
  bool registersFound = false;  // sgprHigh and vgprHigh.
  i32 sgprBudget;
  i32 vgprBudget;
  i32 vgprIndex = -1;
  i32 vgprSelect = -1;
  // What the accesses through a per-lane index need of their own: the index of an indexed move, or a register for a
  // select chain whose load writes the index that the chain compares.
  bool perLaneIndexedMoves = false;
  bool perLaneChainSelects = false;
  u32 selectChainLimit = 0;
  bool m0Seen = false;
  bool scratchTokensSeen = true;
  bool anyDynamicIndex = false;
  bool allIndicesUniform = true;
  bool noIndexUniform = true;
  double vmemCycles = 0;
  double smemCycles = 0;
  double totalCycles = 0;
  double otherCycles = 0;
  double savedCycles = 0;
};

// The first scratch token among the sources or the destinations; null if none.
SCMachineOperand* FindSrcScratchToken(const SCMachineInst* inst);
SCMachineOperand* FindDstScratchToken(const SCMachineInst* inst);

// The dwords per element of a register-indexed access, when its address is an element index shifted left:
// 2^(shift - 2).
u32 ElementShift(const SCMachineInst* access);

// 10 raised to the block's loop depth.
double BlockWeight(const SCMachineBlock* block);

}  // namespace qor::sc
