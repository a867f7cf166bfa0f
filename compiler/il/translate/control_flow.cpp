// Ifs, loops and switches; calls and returns.
#include "common/il/controls.h"
#include "common/one_of.h"
#include "compiler/il/reader/reader.h"
#include "compiler/il/resources/translators.h"
#include "compiler/il/stages/translators.h"
#include "compiler/il/translate/context.h"
#include "compiler/il/translate/translators.h"

namespace qor::sc {
namespace {

using Op = il::Opcode;
using Context = SCIlTranslationContext;

constexpr LiteralComponent kTrue = IntLiteral(UINT32_MAX);

// ---- Ifs and loops

SCInst* NewFloatCompare(Context& context) {
  const auto [op, swaps] = SCTarget::GetCompareOpcode(Relation(context.inst.token.Get(il::flow::kRelation)), false);
  if (op == IrOp::None) context.FailUnsupported();
  const SCIlSource a = DecodeSrcOperand(context, 0), b = DecodeSrcOperand(context, 1);
  return context.NewTest(Condition::NonZero, context.ComputeScalar(op, {swaps ? b : a, swaps ? a : b}));
}

// An if on a boolean reads the register of its source, of whatever type.
SCInst* NewBoolTest(Context& context) {
  const il::Operand& operand = context.inst.sources[0];
  SCInst* const test = SCCreateInst(context.unit, IrOp::IfBool);
  test->SetOperandReg(1, MapIlRegisterType(context, operand.Type()), i32(operand.first.number));
  test->Branch().condition = Condition::FNe;
  return test;
}

SCInst* NewZeroTest(Context& context, Condition condition) {
  return context.NewTest(condition, WithoutModifiers(context, DecodeSrcOperand(context, 0)));
}

void OpenEndlessLoop(Context& context) {
  const il::InstToken token = context.inst.token;
  const bool hasNoHint = token.Word() >> il::flow::kUnrollCount.first == SCLoopHeaderBlock::kNoUnrollHint;
  context.OpenLoop()->unrollHint =
      hasNoHint ? SCLoopHeaderBlock::kNoUnrollHint : i32(token.Get(il::flow::kUnrollCount));
}

// A counted loop takes only the number of its source, as that of an integer constant.
void OpenCountedLoop(Context& context) {
  const i32 counter = i32(il::OperandToken::kNumber.Get(context.inst.sources[0].first.token.Word()));
  SCLoopHeaderBlock* const header = SCLoopHeaderBlock::NewCounted(context.unit, context.InnermostLoop(), counter);
  header->isRepeat = header->forbidsPartialUnroll = context.inst.token.Has(il::flow::kRepeat);
  context.OpenLoop(header);
}

// ---- Switches

bool HasEarlyBreak(const Context& context) {
  return !context.switchStack.empty() && context.switchStack.back().hasEarlyBreak;
}

// The selector is copied, because the cases may overwrite it.
void OpenSwitch(Context& context) {
  SCIlSymbol* const selector = context.Compute(IrOp::Mov, kChannelsX, {DecodeSrcOperand(context, 0)});
  context.switchStack.push_back({selector, context.ifStack.size(), HasEarlyBreak(context)});
}

void OpenCaseIf(Context& context, const SCIlSource& matches) {
  SCIfHeaderBlock* const header = context.OpenHintedIf(context.NewTest(Condition::NonZero, matches));
  header->isCase = true;
  header->previousCase = std::exchange(context.switchStack.back().newestCase, header);
}

void OpenCase(Context& context) {
  const SCIlSource selector(context.switchStack.back().selector, kXXXX);
  OpenCaseIf(context, context.ComputeScalar(IrOp::IEq, {selector, IntLiteral(context.inst.trailing[0])}));
}

// The default is the else-arm of the last case. Without a case it needs an if of its own, for its breaks to leave.
void OpenDefault(Context& context) {
  if (!context.switchStack.back().newestCase) OpenCaseIf(context, kTrue);
  context.currentBlock->BeginMarker()->position = context.unit.currentPosition;
}

void CloseSwitch(Context& context) {
  const u32 outerIfs = context.switchStack.pop_back().outerIfs;
  while (context.ifStack.size() > outerIfs) context.CloseIf();
}

// An early break has no edge, so the end of its case must stay reachable: no continue may end the case for all paths.
void Continue(Context& context) {
  if (!HasEarlyBreak(context)) return context.ContinueLoop();
  context.OpenIf(context.NewTest(Condition::NonZero, kTrue));
  context.ContinueLoop();
  context.CloseIf();
}

void ContinueIf(Context& context, Condition condition) {
  context.OpenHintedIf(NewZeroTest(context, condition));
  Continue(context);
  context.CloseIf();
}

// ---- Subroutines

SCSubrEntryBlock* FindOrCreateSubroutine(Context& context, u32 label) {
  SCSubrEntryBlock*& entry = context.subroutinesByLabel[label];
  if (!entry) context.unit.subroutines.push_back(entry = context.unit.NewBlock<SCSubrEntryBlock>(label));
  return entry;
}

// A call binds to the entry that stands in for its subroutine, where one has been given.
void Call(Context& context, u32 label) {
  auto* const call = context.unit.NewBlock<SCCallBlock>(label);
  SCSubrEntryBlock* const entry = FindOrCreateSubroutine(context, label);
  call->callee = entry->alias ? entry->alias : entry;
  call->callee->callers.push_back(call);
  if (!context.ifStack.empty()) context.ifStack.back()->isLeaf = false;
  context.ContinueIn(call);
  context.NewSimpleBlock();
}

// The subroutines follow the exit block, each with an edge from what lies before it.
void BeginSubroutine(Context& context, u32 label) {
  context.ContinueIn(context.currentSubroutine = FindOrCreateSubroutine(context, label));
  context.NewSimpleBlock();
}

void EndSubroutine(Context& context) {
  SCSubrEntryBlock* const entry = context.currentSubroutine;
  context.ContinueIn(entry->exit = context.unit.NewBlock<SCSubrExitBlock>(entry));
}

void EndMain(Context& context) {
  if (context.Stage() == SCStage::Hull) BuildHullShaderTail(context);
  context.ContinueIn(context.unit.Exit());
}

void EndInlinedFunction(Context& context, u32 functionId) {
  context.ContinueIn(context.unit.NewBlock<SCInlineFuncEndBlock>(functionId));
  context.NewSimpleBlock();
}

// A jump that no construct expresses; a later pass guards the code that it skips.
void AddPendingReturn(Context& context, IrOp op, u32 functionId) {
  SCInst* const jump = SCCreateInst(context.unit, op);
  jump->Return().functionId = functionId;
  context.unit.pendingReturns.push_back(context.Append(jump));
}

// ---- Calls through tables

// A later declaration of an id takes the place of an earlier one.
void DeclareList(Context& context, SCIlDeclaredLists& lists, u32 id, u32 fixedWords) {
  SCArenaVector<u32>& list = *lists.Emplace(id, context.compiler.PassArena()).first;
  list.clear();
  for (const u32 word : context.inst.trailing.subspan(fixedWords)) list.push_back(word);
}

const SCArenaVector<u32>& DeclaredList(Context& context, const SCIlDeclaredLists& lists, u32 id) {
  const SCArenaVector<u32>* const list = lists.Find(id);
  if (!list) context.compiler.Fail(SCError::InvalidShader, "a table call names a table that is not declared before it");
  return *list;
}

// The earlier generations jump on what the index register holds, loaded as the target loads any index register.
SCIlSource LoadIndexRegister(Context& context, const SCIlSource& value) {
  constexpr u32 kTableIndexRegister = 0;
  const IndexRegisterWrite write = WriteIndexRegister(context.compiler, value, kTableIndexRegister);
  if (write.addressLoad) context.Append(write.addressLoad);
  context.Append(write.indexLoad);
  return {context.Symbol(RegType::ResourceIndex, kTableIndexRegister), kXXXX};
}

// The earlier generations read the buffer a vector at a time: the entry's vector is read whole, and selects pick its
// channel (select(c, a, b) is a where c is 0, so w is what is left for channel 3).
SCIlSource PickTableChoice(Context& context, const SCIlSource& entry) {
  constexpr u32 kChannelsLog2 = 2;
  const SCIlSource vector = context.ComputeScalar(IrOp::UShr, {entry, IntLiteral(kChannelsLog2)});
  SCIlSymbol* const choices = context.NewTemp();
  context.Append(context.NewCbLoadInst(choices, context.StageTarget().GetFunctionTableConstBuffer(), vector));
  const SCIlSource channel = context.ComputeScalar(IrOp::And, {entry, IntLiteral(kNumChannels - 1)});
  SCIlSource choice =
      context.ComputeScalar(IrOp::Select, {channel, SCIlSource(choices, kXXXX), SCIlSource(choices, kWWWW)});
  for (const u32 other : {kY, kZ}) {
    const SCIlSource isOther = context.ComputeScalar(IrOp::ISub, {channel, IntLiteral(other)});
    choice = context.ComputeScalar(IrOp::Select, {isOther, SCIlSource(choices, Swizzle::Replicate(other)), choice});
  }
  return LoadIndexRegister(context, choice);
}

// The id of the chosen function table, at the selector's entry of the interface.
SCIlSource LoadTableChoice(Context& context, const SCIlSource& selector, u32 interfaceId) {
  const SCIlSource entry = context.ComputeScalar(IrOp::IAdd, {selector, IntLiteral(interfaceId)});
  if (!context.compiler.UsesScalarVectorBackend()) return PickTableChoice(context, entry);
  SCIlSymbol* const choice = context.NewTemp();
  context.Append(
      context.NewCbLoadInst({choice, kChannelsX}, context.StageTarget().GetFunctionTableConstBuffer(), entry));
  return {choice, kXXXX};
}

// The selector and the interface's id give the entry of the buffer that holds the id of the chosen function table. A
// jump table has a case for each table of the interface, which calls the subroutine in the slot that the call names.
void CallThroughTable(Context& context) {
  const u32 interfaceId = context.inst.token.Get(il::interface_call::kInterface);
  const u32 slot = context.inst.trailing[0];
  const SCIlSource choice = LoadTableChoice(context, DecodeIntegerSrcOperand(context, 0).Channel(kX), interfaceId);

  SCInst* const jump = SCCreateInst(context.unit, IrOp::TableJump);
  choice.BindTo(jump, 1);
  auto* const table = context.unit.NewBlock<SCJumpTableBlock>(jump);
  context.ContinueIn(table);
  context.unit.LinkInstOperands(jump);
  table->footer = context.unit.NewBlock<SCJumpTableFooterBlock>(table);

  const SCArenaVector<u32>& tables = DeclaredList(context, context.interfaces, interfaceId);
  if (tables.empty()) context.compiler.Fail(SCError::InvalidShader, "a table call names an interface without tables");
  for (const u32 tableId : tables) {
    const SCArenaVector<u32>& labels = DeclaredList(context, context.functionTables, tableId);
    const u32 label = slot < labels.size() ? labels[slot] : 0;
    if (!context.reader.DefinesFunction(label)) context.compiler.Fail(SCError::UndefinedLabel, label);
    table->caseValues.push_back(tableId);
    auto* const call = context.unit.NewBlock<SCCallBlock>(label);
    call->callee = FindOrCreateSubroutine(context, label);
    call->callee->callers.push_back(call);
    table->AddEdge(call);
    context.Place(call);
    context.NewSimpleBlock();
    context.currentBlock->AddEdge(table->footer);
  }
  context.Place(table->footer);
  context.NewSimpleBlock();
}

void BreakSwitch(Context& context) {
  context.switchStack.back().hasEarlyBreak = true;
  AddPendingReturn(context, IrOp::SwitchBreak, 0);
}

}  // namespace

bool TranslateControlFlow(Context& context) {
  const std::span<const u32> trailing = context.inst.trailing;
  switch (context.inst.Op()) {
    case Op::IfZero: context.OpenHintedIf(NewZeroTest(context, Condition::Zero)); break;
    case Op::IfNonZero: context.OpenHintedIf(NewZeroTest(context, Condition::NonZero)); break;
    case Op::IfCompare: context.OpenHintedIf(NewFloatCompare(context)); break;
    case Op::IfBool: context.OpenHintedIf(NewBoolTest(context)); break;
    case Op::Else: context.OpenElse(); break;
    case Op::EndIf: context.CloseIf(); break;

    case Op::Loop: OpenEndlessLoop(context); break;
    case Op::CountedLoop: OpenCountedLoop(context); break;
    case Op::EndLoop: context.CloseLoop(); break;
    case Op::Break: context.reader.BreakEndsCase() ? context.OpenElse() : context.BreakLoop(); break;
    case Op::Continue: Continue(context); break;
    case Op::ContinueZero: ContinueIf(context, Condition::Zero); break;
    case Op::ContinueNonZero: ContinueIf(context, Condition::NonZero); break;

    case Op::Switch: OpenSwitch(context); break;
    case Op::Case: OpenCase(context); break;
    case Op::Default: OpenDefault(context); break;
    case Op::EndSwitch: CloseSwitch(context); break;
    case Op::SwitchBreak: BreakSwitch(context); break;

    case Op::Call: Call(context, trailing[0]); break;
    // A return with no depth stands outside every construct: the function ends with it.
    case Op::Ret:
      if (!trailing.empty()) AddPendingReturn(context, IrOp::Return, trailing[0]);
      break;
    case Op::EndFunction: EndInlinedFunction(context, trailing[0]); break;
    case Op::Label: BeginSubroutine(context, trailing[0]); break;
    case Op::EndSubroutine: EndSubroutine(context); break;
    case Op::EndMain: EndMain(context); break;

    case Op::DclFunctionTable:
      DeclareList(context, context.functionTables, context.inst.token.Get(il::function_table::kId), 1);
      break;
    case Op::DclInterface:
      DeclareList(context, context.interfaces, context.inst.token.Get(il::interface::kId), 3);
      break;
    case Op::InterfaceCall: CallThroughTable(context); break;
    default: return false;
  }
  // What follows a jump in its block cannot run, past the arms of folded ifs too; closing an if whose arms both jump
  // leaves a jump behind it.
  if (context.currentBlock->IsBreakOrContinue() || IsOneOf(context.inst.Op(), Op::Ret, Op::Continue)) {
    context.reader.SkipDeadCode();
  }
  return true;
}

}  // namespace qor::sc
