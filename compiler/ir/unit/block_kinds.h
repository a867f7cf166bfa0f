// The blocks that mark the structure of the control flow.
#pragma once

#include "compiler/ir/unit/block.h"

namespace qor::sc {

class SCIfHeaderBlock;
class SCJumpTableBlock;
class SCLoopHeaderBlock;
class SCSubrEntryBlock;

class SCEntryBlock : public SCBlock {
 public:
  static bool IsClassOf(const SCBlock& block) { return block.IsEntry(); }
  explicit SCEntryBlock(SCShaderUnit& unit) : SCBlock(unit, BlockKind::Entry), lastDeclaration(BeginMarker()) {}

  // Inserts behind the declarations at the head of the block, which thereby keep the order of their creation.
  void PlaceInst(SCInst* inst);

  SCInst* lastDeclaration;
  u32 instCount = 0;  // See SCBlock::SetInstCount.
};

// ---- Ifs

class SCIfFooterBlock : public SCBlock {
 public:
  static bool IsClassOf(const SCBlock& block) { return block.IsIfFooter(); }
  SCIfFooterBlock(SCShaderUnit& unit, SCIfHeaderBlock* header, BlockKind kind = BlockKind::IfFooter)
      : SCBlock(unit, kind), header(header) {}

  SCIfHeaderBlock* header;
};

enum class BranchOutcome : u8 { Unknown = 0, FirstSuccessor = 1, SecondSuccessor = 2 };

class SCIfHeaderBlock : public SCBlock {
 public:
  static bool IsClassOf(const SCBlock& block) { return block.IsIfHeader(); }

  // Appends the condition, and makes the footer and, unless one is given, the then-block, with the edge to it. None of
  // the blocks is in the unit's list yet. An IfBool condition makes it a structured if.
  SCIfHeaderBlock(SCShaderUnit& unit, SCInst* condition, SCIfHeaderBlock* enclosingIf, SCBlock* thenBlock = nullptr);
  // A bare header.
  SCIfHeaderBlock(SCShaderUnit& unit, BlockKind kind) : SCBlock(unit, kind) {}

  // While the if is open: the last block of the arm so far. Without an else-block, its tail is the header.
  SCBlock* GetThenTail();
  SCBlock* GetElseTail();

  // Each arm is one block.
  bool IsDiamond() const;
  // The Break or Continue block that the if does nothing but jump to, or null.
  SCBlock* GetGuardedJump() const;
  bool HasSpecialTypeWrite() const;

  SCInst* condition = nullptr;
  SCBlock* thenBlock = nullptr;
  SCBlock* elseBlock = nullptr;
  SCIfFooterBlock* footer = nullptr;
  SCIfHeaderBlock* enclosingIf = nullptr;
  SCIfHeaderBlock* previousCase = nullptr;
  BranchOutcome knownOutcome = BranchOutcome::Unknown;
  bool isLeaf = true;
  bool isOutermost = true;
  bool jumpsAfterThen = false;  // The earlier generations: the then arm ends with a jump of its own.
  bool isCase = false;          // Stands for a case of a switch.
  bool flattenHint = false;
  bool branchHint = false;
};

// ---- Loops

// The LoopFooter, from which the back edge leaves, and the PostLoopFooter, where the exits meet.
class SCLoopFooterBlock : public SCBlock {
 public:
  static bool IsClassOf(const SCBlock& block) { return block.IsLoopFooter() || block.IsPostLoopFooter(); }
  SCLoopFooterBlock(SCShaderUnit& unit, BlockKind kind, SCLoopHeaderBlock* header)
      : SCBlock(unit, kind), header(header) {}

  SCLoopHeaderBlock* header;
};

// Break and Continue.
class SCLoopJumpBlock : public SCBlock {
 public:
  static bool IsClassOf(const SCBlock& block) { return block.IsBreakOrContinue(); }
  // The begin marker takes the unit's current source position.
  SCLoopJumpBlock(SCShaderUnit& unit, BlockKind kind, SCLoopHeaderBlock* header);

  SCLoopHeaderBlock* header;
  // The ifs of the loop that were open around the jump where it was made; one fewer each time the translation takes it
  // out of an if whose arms both jumped.
  i32 openIfCount = 0;
};

// How the loop's own start and step values are stored.
enum class LoopValueKind : u8 { Unknown = 0, Integer = 1, Float = 2 };

class SCLoopHeaderBlock : public SCBlock {
 public:
  static constexpr i32 kNoUnrollHint = 0x1FFF;
  // What a copy of a header knows of the loop's own start and step: nothing.
  static constexpr u32 kUnknownCounterValue = 0x7ffffffe;

  static bool IsClassOf(const SCBlock& block) { return block.IsLoopHeader(); }

  // These make the two footers and append the control instruction, whose operands the caller still has to link. None of
  // the blocks is in the unit's list yet.
  static SCLoopHeaderBlock* NewEndless(SCShaderUnit& unit, SCLoopHeaderBlock* enclosingLoop);
  static SCLoopHeaderBlock* NewCounted(SCShaderUnit& unit, SCLoopHeaderBlock* enclosingLoop, i32 intConstRegister);
  static SCLoopHeaderBlock* NewRepeat(SCShaderUnit& unit, SCLoopHeaderBlock* enclosingLoop, u32 count);
  // A bare header.
  explicit SCLoopHeaderBlock(SCShaderUnit& unit);

  // The control instruction reads a constant (count, start, step).
  bool HasConstantControl() const;
  i32 GetCount() const;
  // From the control literal when it has them, else the loop's own values.
  i32 GetStart() const;
  i32 GetStep() const;
  // False if no constant register is left for the count.
  bool SetCount(i32 count);

  SCInst* control = nullptr;
  SCLoopFooterBlock* footer = nullptr;
  SCLoopFooterBlock* postLoopFooter = nullptr;
  SCLoopHeaderBlock* enclosingLoop = nullptr;
  bool isEndless = false;  // Left only by breaks.
  bool isRepeat = false;   // Has a count but no index.
  // A loop of this kind with a known direction is always entered: the block on the header's second edge, which
  // skips the loop, never runs.
  bool hasLoopKind = false;
  i32 knownDirection = 0;
  bool usesLoopCounter = false;
  bool forbidsPartialUnroll = false;
  i32 unrollHint = -1;  // The factor that the program asks for; kNoUnrollHint where it asks for none.
  // A count of rounds that the loop carries apart from its control, which stands for the hint where the program
  // gives none; -1 where nothing has recorded one.
  i32 ownCount = -1;
  i32 breakCount = 0;
  i32 continueCount = 0;
  // The earlier generations: whether the loop may be lowered through the predicate-mode register when the stack is
  // nearly full, and the exits that are then predicated.
  bool allowsPredicateMode = false;
  i32 predicatedExitCount = 0;
  bool loopMode = false;  // Starts with the loop word that has no limit of 32 levels.
  u32 firstInstId = 0;
  // The counter's start and step where the control literal leaves them out, as integers or as float bits.
  LoopValueKind valueKind = LoopValueKind::Integer;
  u32 storedStart = 0;
  u32 storedStep = 1;

  // Kept while the loop is translated and structured.
  i32 openIfCount = 0;
  // Where the loop structures its breaks: the breaks that lie inside ifs of its body, and whether one lies outside
  // every if.
  SCArenaVector<SCLoopJumpBlock*> pendingBreaks;
  bool hasDirectBreak = false;
  SCIfHeaderBlock* exitGuard = nullptr;  // At the head of the body: breaks if a flag stands for a jump out of the loop.

 private:
  static SCLoopHeaderBlock* New(SCShaderUnit& unit, SCLoopHeaderBlock* enclosingLoop, IrOp op, SCIlSymbol* constant);
  SCInst* GetControlLiteral() const;
  i32 GetCounterValue(u32 channel, u32 stored) const;
};

// ---- Jump tables

class SCJumpTableFooterBlock : public SCBlock {
 public:
  static bool IsClassOf(const SCBlock& block) { return block.IsJumpTableFooter(); }
  SCJumpTableFooterBlock(SCShaderUnit& unit, SCJumpTableBlock* header)
      : SCBlock(unit, BlockKind::JumpTableFooter), header(header) {}

  SCJumpTableBlock* header;
};

class SCJumpTableBlock : public SCBlock {
 public:
  static bool IsClassOf(const SCBlock& block) { return block.IsJumpTable(); }
  // Appends the selector, if there is one.
  SCJumpTableBlock(SCShaderUnit& unit, SCInst* selector);

  SCInst* selector;
  SCArenaVector<u32> caseValues;  // One for each successor.
  SCJumpTableFooterBlock* footer = nullptr;
};

// ---- Subroutines

class SCCallBlock : public SCBlock {
 public:
  static bool IsClassOf(const SCBlock& block) { return block.IsCallBlock(); }
  SCCallBlock(SCShaderUnit& unit, u32 label) : SCBlock(unit, BlockKind::Call), label(label) {}

  u32 label;
  SCSubrEntryBlock* callee = nullptr;
  // How many calls deep the call lies: a subroutine merged into its only call adds that call's level to its own calls.
  u32 callLevel = 1;
  // The earlier generations: the control-flow word of the call, where the subroutine's first word is, and the count
  // that the call word carries.
  i32 callWordIndex = -1;
  u32 entryWordIndex = 0;
  u32 callCount = 0;
};

class SCSubrExitBlock : public SCBlock {
 public:
  static bool IsClassOf(const SCBlock& block) { return block.IsSubrExit(); }
  SCSubrExitBlock(SCShaderUnit& unit, SCSubrEntryBlock* entry) : SCBlock(unit, BlockKind::SubrExit), entry(entry) {}

  SCSubrEntryBlock* entry;
};

class SCSubrEntryBlock : public SCBlock {
 public:
  static bool IsClassOf(const SCBlock& block) { return block.IsSubrEntry(); }
  SCSubrEntryBlock(SCShaderUnit& unit, u32 label);

  i32 FindCallerIndex(SCCallBlock* call) const { return callers.IndexOf(call); }

  u32 label;
  SCArenaVector<SCCallBlock*> callers;  // In the order of the sources of the block's phis.
  SCSubrExitBlock* exit = nullptr;
  SCSubrEntryBlock* alias = nullptr;
  i32 deepestCallDepth = 0;  // The earlier generations: the stack that the deepest call leaves in use.
  u32 instCount = 0;         // See SCBlock::SetInstCount.
};

class SCInlineFuncEndBlock : public SCBlock {
 public:
  static bool IsClassOf(const SCBlock& block) { return block.IsInlineFuncEnd(); }
  SCInlineFuncEndBlock(SCShaderUnit& unit, u32 functionId)
      : SCBlock(unit, BlockKind::InlineFuncEnd), functionId(functionId) {}

  u32 functionId;  // As in the Return instructions that lead here.
};

// ---- Others

class SCBarrierBlock : public SCBlock {
 public:
  static bool IsClassOf(const SCBlock& block) { return block.IsBarrier(); }
  // Appends the barrier, if there is one. The caller counts the block in the unit's `barrierCount`.
  SCBarrierBlock(SCShaderUnit& unit, SCInst* barrier);

  SCInst* barrier;
};

class SCAnyBlock : public SCBlock {
 public:
  static bool IsClassOf(const SCBlock& block) { return block.IsAny(); }
  explicit SCAnyBlock(SCShaderUnit& unit);

  void MoveToEnd(SCInst* value);

  SCArenaVector<SCInst*> outerValues;
  SCArenaVector<SCInst*> values;
};

class SCMirrorBlock : public SCBlock {
 public:
  static bool IsClassOf(const SCBlock& block) { return block.IsMirror(); }
  SCMirrorBlock(SCShaderUnit& unit, SCAnyBlock* mirrored) : SCBlock(unit, BlockKind::Mirror), mirrored(mirrored) {}

  SCAnyBlock* mirrored;
};

}  // namespace qor::sc
