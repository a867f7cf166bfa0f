// The basic block of the middle IR.
#pragma once

#include "compiler/core/hash_table.h"
#include "compiler/ir/inst.h"

namespace qor::sc {

class SCIfHeaderBlock;
class SCJumpTableBlock;
class SCSubrEntryBlock;

// The kinds with fields of their own are classes of block_kinds.h.
enum class BlockKind : u8 {
  Simple,
  Entry,
  Exit,
  Any,     // Runs if any lane of the quad does.
  Mirror,  // Repeats an Any block.
  LoopHeader,
  LoopFooter,
  PostLoopFooter,
  IfHeader,
  IfFooter,
  StructuredIfHeader,  // Tests a boolean constant.
  StructuredIfFooter,
  JumpTable,
  JumpTableFooter,
  Break,
  Continue,
  Barrier,
  Call,
  SubrEntry,
  SubrExit,
  InlineFuncEnd,
};

enum class BlockFlag : u32 {
  HasMemAccess = 0x1,
  WritesGlobal = 0x2,
  HasKill = 0x4,
  WritesTxk = 0x10,
  LoopCopy = 0x20,
  AlwaysExecuted = 0x40,
  AlwaysExecutedInSubroutine = 0x80,
  SinkingAllowed = 0x400,
  SinkingRefused = 0x800,
  PredicateMode = 0x1000,  // The earlier generations: an if or loop lowered through the predicate-mode register.
  ClauseFull = 0x4000,     // The earlier generations: a predecessor ended with a full clause.
  // Of an if header: its branch keeps helper pixels running. Also of a block whose work an image read's address needs.
  NoValidPixelMode = 0x8000,
  Needed = 0x10000,
  UsesLds = 0x20000,
  // Of an if header: the earlier generations flatten it where the cost or the memory accesses of its arms would keep
  // the branch.
  FlattenAnyway = 0x40000,
  PatchConstantCopy = 0x100000,
  ControlPointCopy = 0x200000,
};
QOR_FLAGS(BlockFlag)

// The instructions lie between a BlockBegin and a BlockEnd marker, so each has a predecessor and a successor.
class SCBlock : public SCListNode<SCBlock> {
 public:
  using InstIterator = SCList<SCInst>::Iterator<true>;
  using ReverseInstIterator = SCList<SCInst>::Iterator<false>;
  using EarlyInstIterator = SCList<SCInst>::EarlyIterator<true>;

  static constexpr u32 kUnnumbered = UINT32_MAX;

  // Use SCShaderUnit::NewBlock.
  explicit SCBlock(SCShaderUnit& unit, BlockKind kind = BlockKind::Simple);
  SCBlock(const SCBlock&) = delete;
  SCBlock& operator=(const SCBlock&) = delete;

  SCShaderUnit& Unit() const { return unit_; }
  u32 Id() const { return id_; }

  // An empty block without edges. Links to the other blocks of its construct are not taken over, and the clone of an
  // entry, exit, Any or Mirror block is a simple one.
  SCBlock* Clone() const;

  // Takes the block out of the unit's list and the callee's callers. Its edges stay.
  void Unlink();
  bool IsRemoved() const { return !IsLinked(); }

  // ---- Kind

  BlockKind Kind() const { return kind_; }
  const char* GetKindName() const;
  // The instructions of the function that the block begins, as SCShaderUnit::SumFunctionInstCounts adds them up. Only
  // the entry and the subroutine entries keep a count; the other kinds store nothing and answer 0.
  void SetInstCount(u32 count);
  u32 GetInstCount() const;
  template <typename... Kinds>
  bool Is(Kinds... kinds) const {
    return ((kind_ == kinds) || ...);
  }
  bool IsSimple() const { return Is(BlockKind::Simple); }
  bool IsEntry() const { return Is(BlockKind::Entry); }
  bool IsExit() const { return Is(BlockKind::Exit); }
  bool IsAny() const { return Is(BlockKind::Any); }
  bool IsMirror() const { return Is(BlockKind::Mirror); }
  bool IsIfHeader() const { return Is(BlockKind::IfHeader, BlockKind::StructuredIfHeader); }
  bool IsIfFooter() const { return Is(BlockKind::IfFooter, BlockKind::StructuredIfFooter); }
  bool IsStructuredIf() const { return Is(BlockKind::StructuredIfHeader, BlockKind::StructuredIfFooter); }
  bool IsJumpTable() const { return Is(BlockKind::JumpTable); }
  bool IsJumpTableFooter() const { return Is(BlockKind::JumpTableFooter); }
  bool IsLoopHeader() const { return Is(BlockKind::LoopHeader); }
  bool IsLoopFooter() const { return Is(BlockKind::LoopFooter); }
  bool IsPostLoopFooter() const { return Is(BlockKind::PostLoopFooter); }
  bool IsBreak() const { return Is(BlockKind::Break); }
  bool IsContinue() const { return Is(BlockKind::Continue); }
  bool IsBreakOrContinue() const { return IsBreak() || IsContinue(); }
  bool IsBarrier() const { return Is(BlockKind::Barrier); }
  bool IsCallBlock() const { return Is(BlockKind::Call); }
  bool IsSubrEntry() const { return Is(BlockKind::SubrEntry); }
  bool IsSubrExit() const { return Is(BlockKind::SubrExit); }
  bool IsInlineFuncEnd() const { return Is(BlockKind::InlineFuncEnd); }

  // Null if the block is of another class: if (auto* header = block->As<SCIfHeaderBlock>()) ...
  template <typename T>
  T* As() {
    return T::IsClassOf(*this) ? static_cast<T*>(this) : nullptr;
  }
  template <typename T>
  const T* As() const {
    return T::IsClassOf(*this) ? static_cast<const T*>(this) : nullptr;
  }

  // ---- Instructions

  SCInst* BeginMarker() const { return insts_.First(); }
  SCInst* EndMarker() const { return insts_.Last(); }
  bool HasBodyInsts() const { return BeginMarker()->Next() != EndMarker(); }

  // The walks leave out the markers. The loop's body may remove any instruction; what it inserts ahead is visited.
  IteratorRange<InstIterator> Insts() const { return {++insts_.begin(), InstIterator(EndMarker())}; }
  IteratorRange<ReverseInstIterator> InstsReversed() const {
    return {++insts_.rbegin(), ReverseInstIterator(BeginMarker())};
  }
  // The body may also move the current instruction elsewhere; what it inserts next to that one is not visited.
  IteratorRange<EarlyInstIterator> InstsEarly() const {
    return {EarlyInstIterator(BeginMarker()->Next()), EarlyInstIterator(EndMarker())};
  }

  // None of these touches the operands. An instruction that is linked somewhere is moved. Outside the entry block, one
  // without a source position gets the unit's current one (AppendInst) or that of `where`.
  void AppendInst(SCInst* inst);
  void PrependInst(SCInst* inst);
  void InsertAfter(SCInst* where, SCInst* inst);
  void InsertBefore(SCInst* where, SCInst* inst);
  void InsertAfterPhis(SCInst* inst);

  // In symbol form: unlinks the instruction and takes it off the lists of its symbols.
  void EraseInst(SCInst* inst);
  // Takes the instruction out of the list alone: its operands and uses stay, and it stays live for the caller to place.
  void DetachInst(SCInst* inst) { UnlinkInst(inst); }

  u32 CountInsts() const { return insts_.Count(); }  // With the markers.
  u32 CountOrderedInsts() const;
  bool HasMemoryWrite() const;
  bool HasSpecialRegisterWrite() const;
  // The constant register that the block's LoopControl reads, or 0.
  i32 FindLoopControlReg() const;

  // ---- Edges. The order of the predecessors is that of the sources of the block's phis.

  // Null past the end.
  SCBlock* GetSucc(u32 index) const { return index < succs.size() ? succs[index] : nullptr; }
  SCBlock* GetPred(u32 index) const { return index < preds.size() ? preds[index] : nullptr; }
  i32 FindSuccIndex(SCBlock* succ) const { return succs.IndexOf(succ); }
  i32 FindPredIndex(SCBlock* pred) const { return preds.IndexOf(pred); }
  SCBlock* FindSimpleOrEntryPred() const;
  SCBlock* FindSimpleOrExitSucc() const;

  // Adds the edge unless it is there. This block's index among the predecessors of `to` is returned.
  u32 AddEdge(SCBlock* to);
  void RemoveEdge(SCBlock* to);
  void SplitEdge(SCBlock* to, SCBlock* middle);
  // The edge keeps its place among this block's edges, and changes its other end.
  void MovePredEdge(SCBlock* oldPred, SCBlock* newPred);
  void MoveSuccEdge(SCBlock* oldSucc, SCBlock* newSucc);
  // Turns pred -> this -> succ into pred -> succ. While the program is translated, `pred` gets no edge to the exit.
  // Answers true: the edge is always bypassed.
  bool RetargetEdge(SCBlock* pred, SCBlock* succ);

  // These change one end only.
  void ReplacePred(SCBlock* old, SCBlock* replacement);
  void ReplaceSucc(SCBlock* old, SCBlock* replacement);
  void RemovePredAt(u32 index) { preds.EraseAt(index); }
  void RemoveSuccOnly(SCBlock* succ) { succs.Remove(succ); }

  // ---- Structure

  // For an if header, also that of its arms' first blocks and its footer.
  void SetNestingLevel(u32 level);
  // The nearest if or loop header around the block, by the dominator tree.
  SCBlock* FindDominatingHeader() const;
  // Walking back through first predecessors, over whole constructs and through loops: the if whose arm holds the
  // block, and whether that is its then-arm; the jump table whose case holds it, and the successor of that case; the
  // subroutine that holds it. Each is null at the function's entry. A header lies outside its own construct.
  SCIfHeaderBlock* FindControllingIfHeader(bool* viaThen = nullptr) const;
  SCJumpTableBlock* FindControllingJumpTable(i32* caseIndex = nullptr) const;
  SCSubrEntryBlock* FindEnclosingSubroutineEntry() const;

  Flags<BlockFlag> flags;
  SCArenaVector<SCBlock*> succs;
  SCArenaVector<SCBlock*> preds;
  u32 nestingLevel = 0;              // The number of loops around the block.
  SCBlock* functionEntry = nullptr;  // The entry block or that of the subroutine.
  bool inCountedLoop = false;

  // Results of analyses.
  u32 dfsNumber = kUnnumbered;
  SCBlock* idom = nullptr;
  u32 domDepth = 0;
  SCArenaVector<SCBlock*> domChildren;
  SCArenaVector<SCBlock*> domFrontier;
  u32 cfStackDepth = 0;
  // The copies that the earlier generations' group legalisation made of sources here, for instructions to share.
  std::array<SCInst*, 32> sharedCopies{};
  bool reachable = false;

  // Scratch of the passes.
  u32 visitMark = 0;
  // The earlier generations' bundle scheduler: the register-liveness epoch of the block, its own while its liveness
  // sets are computed, and the unit's once it has been scheduled. 0 for a block that it never saw.
  u32 livenessEpoch = 0;

 private:
  friend class SCInst;

  void UnlinkInst(SCInst* inst);
  void Adopt(SCInst* inst, const SourcePosition& position);

  SCShaderUnit& unit_;
  SCList<SCInst> insts_;
  u32 id_;
  BlockKind kind_;
};

}  // namespace qor::sc
