// Walks a QORIL program along its outline, and rewrites it on the way. Nothing is copied: code that is wanted twice is
// read twice.
#include "compiler/il/reader/reader.h"

#include "compiler/core/compiler.h"

namespace qor::sc {
namespace {

using Op = il::Opcode;

// Inlining and falling through can multiply a program without bound. Falling through alone doubles what is read with
// each switch nested in a case, so what is read, and not only the calls, is bounded. The bound grows with the program,
// so that a large function called from many places is still inlined everywhere: only growth of another order fails.
constexpr u64 kMaxRereadInstructions = u64{1} << 17;
constexpr u64 kRereadsPerToken = 32;
constexpr u32 kMaxInlinedCalls = 0x4000000;
// Of one function, inlined or not: four times what DXBC allows. The cost of liveness grows faster than the depth.
constexpr u32 kMaxOpenScopes = 256;

// What RepeatLoop stands for: r0 = cb0[0]; loop { if (r0.x >= r0.y) break; RepeatStep }
constexpr u32 kFirstConstant =
    il::OperandToken(il::RegType::ConstantBuffer, 0).Word() | il::OperandToken::kHasOffset(1);
constexpr u32 kR0 = il::OperandToken(il::RegType::Temp, 0).Word();
constexpr u32 kModifiedR0 = kR0 | il::OperandToken::kHasModifier(1);
constexpr u32 kWritesW = il::DstModifier::Channel(3)(il::ChannelWrite::Result);
constexpr u32 kReadsX = 0x0000, kReadsY = 0x1111, kReadsW = 0x3333;
// clang-format off
constexpr u32 kRepeatLoop[] = {
    u32(Op::DclConstantBuffer), kFirstConstant, 1,
    u32(Op::Mov), kR0, kFirstConstant, 0,
    u32(Op::Loop),
      u32(Op::IGe), kModifiedR0, kWritesW, kModifiedR0, kReadsX, kModifiedR0, kReadsY,
      u32(Op::IfNonZero), kModifiedR0, kReadsW,
        u32(Op::Break),
      u32(Op::EndIf),
      u32(Op::RepeatStep),
    u32(Op::EndLoop),
};
// clang-format on

}  // namespace

SCIlReader::SCIlReader(SCCompiler& compiler, std::span<const u32> program)
    : constants(compiler.PassArena()),
      compiler_(compiler),
      outline_(compiler, program),
      scopes_(compiler.PassArena(), {{ScopeKind::Function, outline_.EndOfMain()}}),
      queued_(compiler.PassArena()),
      words_(compiler.PassArena()),
      stepsLeft_(program.size() * (1 + kRereadsPerToken) + kMaxRereadInstructions) {}

bool SCIlReader::NextInstruction() {
  while (!scopes_.empty()) {
    if (stepsLeft_-- == 0) compiler_.Fail(SCError::TooManyInstructions);
    if (scopes_.size() - functionScope_ > kMaxOpenScopes) compiler_.Fail(SCError::NestingTooDeep);
    if (Step()) return true;
  }
  return BeginKeptFunction();
}

void SCIlReader::SkipDeadCode() {
  while (scopes_.back().kind == ScopeKind::FoldedIf) scopes_.pop_back();
  cursor_ = scopes_.back().end;
}

// What follows a jump is left out up to the end of its block, which the arm of a folded if ends too. In a case the jump
// leaves the case, which a break then closes.
void SCIlReader::SkipToEndOfBlock() {
  if (InnermostOf({ScopeKind::Function, ScopeKind::Phase, ScopeKind::Loop, ScopeKind::Switch, ScopeKind::If}).kind ==
      ScopeKind::Switch) {
    return SkipDeadCode();
  }
  cursor_ = scopes_.back().end;
}

bool SCIlReader::Step() {
  const Scope& scope = scopes_.back();
  standsForFoldedJump_ = false;
  if (!queued_.empty()) {
    const Queued next = queued_.pop_back();
    standsForFoldedJump_ = next.isFoldedJump;
    Substitute(next.opcode, next.trailing);
  } else if (!synthetic_.empty()) {
    current_ = *il::ParseInstruction(synthetic_);
    synthetic_ = synthetic_.subspan(current_.length);
  } else if (scope.kind == ScopeKind::Switch && scope.state == SwitchState::BetweenCases) {
    return BeginCase();
  } else if (scope.kind == ScopeKind::Function && cursor_ == scope.end) {
    return EndFunction();
  } else {
    index_ = cursor_++;
    current_ = outline_.InstructionAt(index_);
  }
  return Rewrite();
}

bool SCIlReader::Rewrite() {
  switch (current_.Op()) {
    case Op::IfCompare:
    case Op::IfBool:
    case Op::IfZero:
    case Op::IfNonZero: return OpenIf();
    case Op::Else: return OpenElse();
    case Op::EndIf:
    case Op::EndLoop: return scopes_.pop_back().kind != ScopeKind::FoldedIf;
    case Op::Loop:
    case Op::CountedLoop: OpenScope(ScopeKind::Loop); return true;
    case Op::RepeatLoop: synthetic_ = kRepeatLoop; return false;

    case Op::Switch: OpenSwitch(); return true;
    case Op::Case:
    case Op::Default: return false;  // Met by falling through.
    case Op::EndSwitch: return EndCase();

    case Op::Break: return Break();
    case Op::Continue: return Continue();
    case Op::Call: return Call();
    case Op::InterfaceCall: return callKept_ = true;  // A call through a table is never inlined.
    case Op::Ret:
    case Op::EndFunction:
    case Op::EndSubroutine: return Return();

    case Op::BreakCompare: return ExpandConditional(Op::IfCompare, Op::Break);
    case Op::BreakZero: return ExpandConditional(Op::IfZero, Op::Break);
    case Op::BreakNonZero: return ExpandConditional(Op::IfNonZero, Op::Break);
    case Op::ContinueZero:
    case Op::ContinueNonZero: return true;  // Nothing follows them unreached.
    case Op::RetZero: return ExpandConditional(Op::IfZero, Op::Ret);
    case Op::RetNonZero: return ExpandConditional(Op::IfNonZero, Op::Ret);
    case Op::CallBool: return ExpandConditional(Op::IfBool, Op::Call);
    case Op::CallZero: return ExpandConditional(Op::IfZero, Op::Call);
    case Op::CallNonZero: return ExpandConditional(Op::IfNonZero, Op::Call);

    case Op::HsControlPointPhase:
    case Op::HsForkPhase:
    case Op::HsJoinPhase:
      phase_ = current_.token;
      OpenScope(ScopeKind::Phase);
      return true;
    case Op::EndPhase: return EndPhase();

    case Op::Label: SkipFunction(); return false;
    case Op::DclFunctionBody: inliningForbidden_ = true; return true;
    case Op::DefConst:
    case Op::DefBool: DefineConstant(); return true;
    default: return IsHandedOn(current_.Op());
  }
}

// Of the instructions that concern only the stream, those past the phases are handed on all the same.
bool SCIlReader::IsHandedOn(Op opcode) {
  return il::GetInfo(opcode).category != il::Category::Stream || ToUnderlying(opcode) > ToUnderlying(Op::HsJoinPhase);
}

bool SCIlReader::Substitute(Op opcode, std::span<const u32> trailing) {
  current_ = {.token = il::InstToken(ToUnderlying(opcode)), .trailing = trailing};
  return true;
}

bool SCIlReader::SubstituteWithDepth(Op opcode) {
  words_.clear();
  words_.push_back(inlineDepth_);
  return Substitute(opcode, words_);
}

// A construct that the reader has made up holds none of the program's instructions.
void SCIlReader::OpenScope(ScopeKind kind) {
  const bool isMadeUp = outline_.OpcodeAt(index_) != current_.Op();
  scopes_.push_back({kind, isMadeUp ? cursor_ : outline_.EndOf(index_)});
}

SCIlReader::Scope& SCIlReader::InnermostOf(std::initializer_list<ScopeKind> kinds) {
  return *std::find_first_of(scopes_.rbegin(), scopes_.rend(), kinds.begin(), kinds.end(),
                             [](const Scope& scope, ScopeKind kind) { return scope.kind == kind; });
}

bool SCIlReader::HasOpenInFunction(std::initializer_list<ScopeKind> kinds) const {
  for (auto scope = scopes_.rbegin(); scope != scopes_.rend() && scope->kind != ScopeKind::Function; ++scope) {
    if (std::ranges::find(kinds, scope->kind) != kinds.end()) return true;
  }
  return false;
}

// ---- Ifs

void SCIlReader::DefineConstant() {
  const il::Operand& constant = *current_.destination;
  if (current_.Op() == Op::DefBool) {
    constants.AddBool(constant.first.number, current_.trailing[0] != 0);
  } else if (constant.Type() == il::RegType::FloatConst) {
    constants.AddFloat(constant.first.number, current_.trailing.first<il::kChannels>());
  } else if (constant.Type() == il::RegType::IntConst) {
    constants.AddInteger(constant.first.number, current_.trailing.first<il::kChannels>());
  }
}

bool SCIlReader::OpenIf() {
  const std::optional<bool> holds = constants.Decide(current_);
  if (holds == false) {
    index_ = outline_.EndOf(index_);
    cursor_ = index_ + 1;
    if (outline_.OpcodeAt(index_) == Op::Else) scopes_.push_back({ScopeKind::FoldedIf, outline_.EndOf(index_)});
  } else {
    OpenScope(holds ? ScopeKind::FoldedIf : ScopeKind::If);
  }
  return !holds.has_value();
}

bool SCIlReader::OpenElse() {
  Scope& scope = scopes_.back();
  scope.end = outline_.EndOf(index_);
  if (scope.kind == ScopeKind::FoldedIf) cursor_ = scope.end;
  return scope.kind == ScopeKind::If;
}

bool SCIlReader::ExpandConditional(Op opener, Op jump) {
  u32 token = current_.token.Word();
  il::InstToken::kOpcode.Set(token, opener);
  current_.token = il::InstToken(token);

  const std::optional<bool> holds = constants.Decide(current_);
  if (!holds.has_value()) {
    OpenScope(ScopeKind::If);
    queued_.push_back({Op::EndIf});
  }
  if (holds != false) queued_.push_back({jump, std::exchange(current_.trailing, {}), holds.has_value()});
  return !holds.has_value();
}

// ---- Switches

void SCIlReader::OpenSwitch() {
  Scope scope{.kind = ScopeKind::Switch, .end = index_, .nextLabel = outline_.EndOf(index_)};
  while (outline_.OpcodeAt(scope.end) != Op::EndSwitch) scope.end = outline_.EndOf(scope.end);
  scopes_.push_back(scope);
}

// Each label begins a run of its own, which takes in the code of the labels that it falls into, so a label that shares
// its code with others gives that code once more. The default is remembered and run last.
bool SCIlReader::BeginCase() {
  Scope& scope = scopes_.back();
  if (scope.nextLabel == scope.end) {
    const bool hasDefault = scope.defaultCode != kNone;
    scope.state = SwitchState::InDefault;
    cursor_ = hasDefault ? scope.defaultCode : scope.end;
    index_ = cursor_ - 1;
    return hasDefault && Substitute(Op::Default);
  }

  index_ = std::exchange(scope.nextLabel, outline_.EndOf(scope.nextLabel));
  cursor_ = index_ + 1;
  if (outline_.OpcodeAt(index_) == Op::Default) {
    scope.defaultCode = cursor_;
    return false;
  }
  scope.state = SwitchState::InCase;
  current_ = outline_.InstructionAt(index_);
  return true;
}

// However the code of a case ends, reading has come to the end of the switch.
bool SCIlReader::EndCase() {
  Scope& scope = scopes_.back();
  if (scope.state == SwitchState::InDefault) {
    scopes_.pop_back();
    return true;
  }
  scope.state = SwitchState::BetweenCases;
  return Substitute(Op::Break);
}

// A break that has no construct of its own function to leave does nothing, and what follows it runs: a function that
// is inlined into a loop does not leave the loop of its caller.
bool SCIlReader::Break() {
  if (!HasOpenInFunction({ScopeKind::Loop, ScopeKind::Switch})) return false;
  const Scope& left = InnermostOf({ScopeKind::Loop, ScopeKind::Switch});
  if (left.kind == ScopeKind::Loop) {
    // The break of a conditional break whose condition holds ends nothing.
    if (!standsForFoldedJump_) SkipToEndOfBlock();
    return true;
  }
  SkipDeadCode();
  return &left != &scopes_.back() && Substitute(Op::SwitchBreak);
}

// A continue is handed on wherever it stands, and nothing follows it in its block. In a case, that leaves the case, so
// a break closes the case's code whether or not a loop is open.
bool SCIlReader::Continue() {
  SkipToEndOfBlock();
  return true;
}

// ---- Functions and phases

bool SCIlReader::InlinesCalls() const { return compiler_.Attempt().inlineCalls && !inliningForbidden_; }

// The stream ends with the main program, unless calls are kept or a function body is declared where it would be
// inlined otherwise: then the functions follow it, called or not.
bool SCIlReader::FunctionsFollowMain() const { return callKept_ || (inliningForbidden_ && !InlinesCalls()); }

bool SCIlReader::Call() {
  const u32 label = current_.trailing[0];
  const u32* const function = outline_.FindFunction(label);
  if (!function) compiler_.Fail(SCError::UndefinedLabel, label);
  if (!InlinesCalls()) return callKept_ = true;

  if (inlineDepth_++ == kMaxInlineDepth) compiler_.Fail(SCError::NestingTooDeep, label);
  if (++inlinedCalls_ > kMaxInlinedCalls) compiler_.Fail(SCError::TooManyInstructions);
  scopes_.push_back({.kind = ScopeKind::Function,
                     .end = outline_.EndOf(*function),
                     .returnTo = cursor_,
                     .callerScope = functionScope_,
                     .isConditionalCall = !queued_.empty()});
  functionScope_ = scopes_.size() - 1;
  queued_.clear();
  cursor_ = *function + 1;
  return false;
}

// A return outside every construct of its function ends the function there: where calls are not inlined it is handed
// on as it stands, and the translation leaves out what follows it. Inside a construct it is handed on with the depth of
// its function, whose end is then marked for it to jump to.
bool SCIlReader::Return() {
  Scope& left = InnermostOf({ScopeKind::Function, ScopeKind::Phase});
  if (!HasOpenInFunction({ScopeKind::Loop, ScopeKind::Switch, ScopeKind::If})) {
    if (current_.Op() == Op::Ret && left.kind == ScopeKind::Function && !InlinesCalls()) return true;
    left.endsByReturn = true;
    SkipDeadCode();
    return false;
  }
  SkipToEndOfBlock();
  left.needsEndMarker = true;
  return SubstituteWithDepth(Op::Ret);
}

// The end of an inlined body is marked for its returns. A function that is not inlined is marked only where calls are
// inlined and a return ends it; its other returns jump to the end of the main program or of the subroutine.
bool SCIlReader::EndFunction() {
  index_ = cursor_;
  Scope& ending = scopes_.back();
  const bool isMarked = ending.returnTo != kNone || (InlinesCalls() && ending.endsByReturn);
  if (std::exchange(ending.needsEndMarker, false) && isMarked) return SubstituteWithDepth(Op::EndFunction);

  const Scope function = scopes_.pop_back();
  if (function.returnTo == kNone) {
    if (std::exchange(mainEnded_, true)) return Substitute(Op::EndSubroutine);
    return Substitute(Op::EndMain) && FunctionsFollowMain();
  }
  --inlineDepth_;
  functionScope_ = function.callerScope;
  cursor_ = function.returnTo;
  if (function.isConditionalCall) queued_.push_back({Op::EndIf});
  return false;
}

// For a function that stands in front of the main program, or inside it.
void SCIlReader::SkipFunction() {
  cursor_ = outline_.EndOf(index_);
  const Op end = outline_.OpcodeAt(cursor_);
  if (end == Op::EndFunction || end == Op::EndSubroutine) ++cursor_;
}

bool SCIlReader::BeginKeptFunction() {
  if (!FunctionsFollowMain() || nextKeptFunction_ == outline_.Functions().size()) return false;
  index_ = outline_.Functions()[nextKeptFunction_++];
  cursor_ = index_ + 1;
  current_ = outline_.InstructionAt(index_);
  OpenScope(ScopeKind::Function);
  return true;
}

bool SCIlReader::EndPhase() {
  Scope& phase = scopes_.back();
  if (std::exchange(phase.needsEndMarker, false)) {
    cursor_ = index_;
    return SubstituteWithDepth(Op::EndFunction);
  }
  if (outline_.OpcodeAt(cursor_) == phase_.Op() &&
      outline_.InstructionAt(cursor_).token.Control() == phase_.Control()) {
    phase.end = outline_.EndOf(cursor_++);
    return false;
  }
  scopes_.pop_back();
  return true;
}

}  // namespace qor::sc
