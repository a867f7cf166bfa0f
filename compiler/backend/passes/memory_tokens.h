// The memory-token optimisation: what the tokens of scratch memory show about the accesses of a shader.
#pragma once

#include <optional>
#include "compiler/backend/passes/memory_access_graph.h"

#include "compiler/machine/cfg/block.h"

namespace qor::sc {

class SCCompiler;
class SCFunctionRegion;
class SCMachineInstBuffer;

// Where a scratch access's address comes from: `source` of `inst` plus `offset` bytes, or the constant `offset` when
// `inst` is null.
struct SCScratchAddress {
  SCMachineInst* inst = nullptr;
  u32 source = 0;
  u32 offset = 0;

  bool operator==(const SCScratchAddress&) const = default;
};

// The bytes of its segment that a scratch access touches, when its address is a constant.
struct SCScratchRange {
  u32 offset = 0;
  u32 size = 0;

  bool operator==(const SCScratchRange&) const = default;
  u32 End() const { return offset + size; }
  bool Overlaps(const SCScratchRange& other) const { return offset < other.End() && other.offset < End(); }
  bool Contains(const SCScratchRange& other) const { return offset <= other.offset && other.End() <= End(); }
};

// Null unless the access is of a buffer form that names a constant address, and is no atomic.
std::optional<SCScratchRange> ConstantScratchRange(const SCMachineInstBuffer& access);

// Follows the computation of the address in source 0 of a scratch access through moves, additions and subtractions
// of constants, and-ing and or-ing with constants and phis of one value, starting from its immediate offset.
SCScratchAddress AnalyseScratchAddress(SCMachineInstBuffer& access);

// Moves the constant part of a scratch access's address into its immediate offset. True when the access changed.
bool FoldScratchAddress(SCMachineInstBuffer& access);

// A load whose bytes a store of a constant wrote last, with only stores of other bytes between them, becomes a move of
// the constant as the load would give it. True when it did.
bool ForwardStoredConstant(SCMachineInstBuffer& load);

// What a block of the function being optimised knows at its end, one tracker for each token.
struct SCMemBlockState {
  explicit SCMemBlockState(SCArena& arena) : trackers(arena) {}
  static SCMemBlockState* Of(const SCMachineBlock* block) { return static_cast<SCMemBlockState*>(block->passData); }
  SCMemTokenTracker* FindTracker(SCMemToken token) const;

  SCArenaVector<SCMemTokenTracker*> trackers;
  bool built = false;
  bool renamed = false;  // Its token operands have been rewritten.
};

// Gives every scratch and LDS access as its token source the memory state it depends on: the last accesses that may
// have touched the same bytes, joined by a mem_merge when there are several, rather than the last access of any kind.
class SCMemTokenOpt {
 public:
  explicit SCMemTokenOpt(SCCompiler& compiler);

  // True when an access changed. Also declares no scratch memory, and gives the scratch base a constant 0, when no
  // access to scratch is left.
  bool Run();

  SCArena& Arena() const;
  SCMemAccessNode* GetOrCreateNode(SCMachineInst* inst, SCMemToken token);

  // Follows additions and subtractions of constants to the register they start from.
  static void ChaseVgprOffset(SCMachineOperand*& address, u32& offset);

 private:
  bool SimplifyScratchAccesses();
  bool StoresConstantToScratch() const;
  bool ReplaceUninitialisedLoad(SCMachineInst* load, const SCMemAccessNode& node);
  bool RefersToScratchMemory(bool& allocatesStack) const;
  void ZeroScratchOffset();

  bool RunOnFunction(SCFunctionRegion& function);
  bool PromoteBlock(SCMachineBlock* block, const SCFunctionRegion& function);
  u32 CollectBlockOrder(SCMachineBlock* entry, const SCMachineBlock* stop);
  bool ClearRecordsAndFindTokens() const;
  bool FitsArrayRoom(i32 segment) const;
  SCMemTokenTracker* GetTracker(SCMemBlockState& state, const SCMachineInst* inst, SCMemToken token);
  void BuildBlock(SCMachineBlock* block);
  void HandleTokenSrc(SCMachineInst* inst, const SCMachineOperand* token);
  void HandleTokenDst(SCMachineInst* inst, const SCMachineOperand* token);
  void SeedTracker(SCMemTokenTracker& tracker, const SCMemTokenTracker& pred, SCMachineBlock* block,
                   SCMachineBlock* predBlock);
  void MergeBackEdge(SCMachineBlock* header, SCMachineBlock* latch);
  static void KnowRangesOfPhi(SCMemTokenTracker& tracker, const SCMachineBlock* block);
  void PropagateDefinitions(SCMachineBlock* block);
  bool RenameTokens(SCMachineBlock* block);
  void RenameMergeSources(SCMachineInst* merge);
  void RenameAccess(SCMachineInst* inst, SCMemAccessNode* node, SCMemTokenTracker& tracker);
  bool RenamePhi(SCMachineInst* phi, SCMemAccessNode* node, SCMachineBlock* block);
  void MaterializeRangePhi(SCMachineInst* phi, SCMemAccessNode* ranged, SCMachineBlock* block);
  void ReplaceAllUses(SCMemAccessNode* old, SCMemAccessNode* replacement);
  void SimplifyInputs();
  void RemoveUnusedPhis();
  void CleanUp();
  void MergeFromPreds(SCMachineBlock* block);

  SCCompiler& compiler_;
  SCMachineBlock::BlockVector blockOrder_;
  SCMachineBlock* currentBlock_ = nullptr;
  bool sawScratchToken_ = false;
  bool sawLdsToken_ = false;
};

// Runs the pass and records for the passes that follow whether it changed something.
void OptimizeMemoryTokens(SCCompiler& compiler);

}  // namespace qor::sc
