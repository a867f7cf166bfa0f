// The state of one translation from QORIL to middle IR, and the ways to add instructions and blocks to the unit.
#pragma once

#include "compiler/il/translate/operands.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/target/target.h"

namespace qor::sc {

class SCIlReader;
struct SCIlResourceState;
struct SCIlStageState;

// The middle-IR opcode that stands for a QORIL opcode; IrOp::None if no single one does.
IrOp GetIrOpcode(il::Opcode opcode);

// Exchanges the destination symbols within each pair of instructions (0 and 1, 2 and 3, ...); the second also takes
// the first's mask. An odd last instruction keeps its destination.
void SwapPairedDestinations(std::span<SCInst* const> insts);

// The class (0 to 2) of each channel, kept apart for channels that a selector leaves unread and those it reads.
struct SCChannelClasses {
  static constexpr u32 kClassCount = 3;

  std::array<u32, kNumChannels> ofUnread{};
  std::array<u32, kNumChannels> ofRead{};
};
// A value that is no class changes nothing.
void SetChannelClass(u32 selector, u32 channel, u32 value, SCChannelClasses& classes);

// Lists of numbers that the program declares under an id, as the translation's tables keyed by number hash them.
using SCIlDeclaredLists = SCHashMap<u32, SCArenaVector<u32>, SCKey64Mod37Traits>;

// An open switch. Each case is an if in the else-arm of the one before.
struct SCIlSwitch {
  SCIlSymbol* selector;
  u32 outerIfs;                // How many ifs were open when it began.
  bool hasEarlyBreak = false;  // So far, in it or in a switch around it.
  SCIfHeaderBlock* newestCase = nullptr;
};

class SCIlTranslationContext {
 public:
  using Sources = std::initializer_list<SCIlSource>;

  // Starts the first block after the entry.
  SCIlTranslationContext(SCCompiler& compiler, SCIlReader& reader, SCIlResourceState& resources, SCIlStageState& stage);
  SCIlTranslationContext(const SCIlTranslationContext&) = delete;

  SCStage Stage() const { return compiler.Stage(); }
  bool Has(Option option) const { return compiler.IsOptionEnabled(option); }
  SCIlSymbol* Symbol(RegType type, i32 number = 0) const { return unit.symbols.GetOrCreate(type, number); }
  SCIlSymbol* NewTemp() const { return unit.NewTempSymbol(); }

  // For an instruction that this compiler cannot translate.
  [[noreturn]] void FailUnsupported() const;

  // ---- Instructions. Where an opcode has the scalar layout, each source is read at the one channel that is written.

  // Unlinked, for callers that have more to fill in.
  SCInst* NewInst(IrOp op, const SCIlDest& dst, Sources srcs = {}) const;
  // Unlinked. `index` is a vector of the buffer, in x. This and EmitCbLoadAt fail the compile for a buffer that the
  // chip does not have.
  SCInst* NewCbLoadInst(const SCIlDest& dst, u32 buffer, const SCIlSource& index) const;
  // Loads into `dst` the vector of a driver buffer whose number is in x of `index`. The scalar/vector generations take
  // `channels` as the write mask of the load, a byte a channel as ChannelWrite counts them; the earlier ones, which
  // fetch the vector, write every channel, each from the one that `channels` selects.
  SCInst* EmitCbLoadAt(SCIlSymbol* dst, const SCIlSource& index, u32 buffer, Swizzle channels);

  // These link the operands too. Nothing is added after a break or continue.
  SCInst* Append(SCInst* inst) { return AppendTo(currentBlock, inst); }
  SCInst* AppendTo(SCBlock* block, SCInst* inst);
  SCInst* Emit(IrOp op, const SCIlDest& dst, Sources srcs = {}) { return Append(NewInst(op, dst, srcs)); }
  // Emits into a new temporary.
  SCIlSymbol* Compute(IrOp op, ChannelMask mask, Sources srcs);
  // Like Compute, in x; the result is read as xxxx.
  SCIlSource ComputeScalar(IrOp op, Sources srcs) { return {Compute(op, kChannelsX, srcs), kXXXX}; }
  // The multiply of indices, which fit in 24 bits, where the generation has one for them.
  IrOp IndexMultiply() const { return StageTarget().HasMul24() ? IrOp::IMul24 : IrOp::IMul; }
  // a * b + c, in one instruction where the 24-bit multiply has a form that adds.
  SCIlSource IndexMultiplyAdd(const SCIlSource& a, const SCIlSource& b, const SCIlSource& c) {
    if (StageTarget().HasMul24()) return ComputeScalar(IrOp::IMad24, {a, b, c});
    return ComputeScalar(IrOp::IAdd, {ComputeScalar(IrOp::IMul, {a, b}), c});
  }

  // Queues what has to follow the current QORIL instruction. The main loop flushes the queue.
  SCInst* AppendAfter(SCInst* inst);
  SCInst* EmitAfter(IrOp op, const SCIlDest& dst, Sources srcs = {}) { return AppendAfter(NewInst(op, dst, srcs)); }
  void FlushPendingInsts();

  // Passes the current instruction's precise prefix on to the whole of `inst`.
  SCInst* MarkIfPrecise(SCInst* inst) const;
  // Passes the marked channels on to `inst`, whose result lands in the same channels of the destination. If they are
  // only some of those that it computes, they move to a copy of it, which is returned; the caller places it first.
  SCInst* SplitByChannelMarks(SCInst* inst, ChannelSet marked) const;
  // Appends `inst`, split by the current instruction's precise prefix.
  SCInst* AppendSplitByPrefix(SCInst* inst, ChannelSet marked);
  SCInst* AppendSplitByPrefix(SCInst* inst) { return AppendSplitByPrefix(inst, preciseChannels); }

  // ---- Blocks

  // The first block of the program, which dominates all others.
  SCBlock* SetupBlock() const { return unit.Entry()->GetSucc(0); }

  // Places a block behind the current one, with an edge from it and the current nesting level, and makes it current.
  void ContinueIn(SCBlock* block);
  // The same without the edge.
  void Place(SCBlock* block);
  void NewSimpleBlock() { ContinueIn(unit.NewBlock()); }
  // A barrier block around the unlinked instruction, and a simple block after it.
  void PlaceBarrier(SCInst* barrier);

  // Unlinked conditions for OpenIf. They test x; the second emits its integer compare.
  SCInst* NewTest(Condition condition, const SCIlSource& value) const;
  SCInst* NewCompare(Relation relation, const SCIlSource& a, const SCIlSource& b);

  // The caller sees to it that constructs nest; the reader has checked those of the program.
  SCIfHeaderBlock* OpenIf(SCInst* condition);
  // An if that an instruction opens, with the flatten and branch hints of that instruction's token.
  SCIfHeaderBlock* OpenHintedIf(SCInst* condition);
  void OpenElse();
  void CloseIf();

  SCLoopHeaderBlock* InnermostLoop() const { return loopStack.empty() ? nullptr : loopStack.back(); }
  // The header is a new one of SCLoopHeaderBlock's kinds; without one, the loop is endless.
  SCLoopHeaderBlock* OpenLoop(SCLoopHeaderBlock* header = nullptr);
  void CloseLoop();
  // These end the current arm: only OpenElse, CloseIf or CloseLoop may follow.
  void BreakLoop();
  void ContinueLoop();

  // The scalar/vector chips' target: on the earlier chips, a question that only it answers fails the compile.
  SCTarget& Target() const { return compiler.Target(); }
  SCTarget& TargetFor(std::string_view step) const { return compiler.TargetFor(step); }
  // The generation's own target, of either family.
  SCTargetBase& StageTarget() const { return compiler.StageTarget(); }

  SCCompiler& compiler;
  SCShaderUnit& unit;
  SCIlReader& reader;
  const il::Instruction& inst;  // The one being translated.
  SCIlResourceState& resources;
  SCIlStageState& stage;

  SCBlock* currentBlock;  // Receives the instructions; new blocks go behind it.
  u32 nestingLevel = 0;
  SCArenaVector<SCLoopHeaderBlock*> loopStack;
  SCArenaVector<SCIfHeaderBlock*> ifStack;
  SCArenaVector<SCIlSwitch> switchStack;
  SCArenaVector<SCInst*> pendingAfter;
  ChannelSet preciseChannels;

  SCSubrEntryBlock* currentSubroutine = nullptr;
  SCHashMap<u32, SCSubrEntryBlock*> subroutinesByLabel;
  // By their ids, as declared so far: the labels in a function table's slots, and the function tables of an interface.
  SCIlDeclaredLists functionTables;
  SCIlDeclaredLists interfaces;
  // Numbers, from 1, the symbols that stand for indexed accesses: one counter for each kind of access, where the
  // register-indexed inputs count with the register-indexed constants.
  i32 NextAccessNumber(RegType kind) {
    const RegType counter = kind == RegType::InputIndexed ? RegType::ConstIndexed : kind;
    return i32(++accessCounts[ToUnderlying(counter)]);
  }
  SCIlSymbol* threadIds = nullptr;  // Set up once, in the entry block (SetupThreadIdValues).

 private:
  std::array<u32, kNumRegTypes> accessCounts{};

  void JumpTo(BlockKind kind, SCBlock* destination);
  void NoteBreak(SCLoopJumpBlock* jump);
  void ForgetBreak(SCLoopJumpBlock* jump);
  SCLoopJumpBlock* MergeJumps(SCBlock*& thenTail, SCBlock*& elseTail);
  void RemoveJump(SCLoopJumpBlock* jump);
};

}  // namespace qor::sc
