// Hands the translation the instructions of a QORIL program, in the few forms that it has to know:
//  - calls are inlined, unless the attempt keeps them or the program forbids it; then the functions follow the main
//    program,
//  - the main program ends with EndMain where functions follow it, a function with EndSubroutine, and a Ret is always
//    inside a construct,
//  - ifs on known constants are folded, and conditional jumps and calls become ifs,
//  - code after a jump is left out,
//  - no case of a switch falls through: each is a Case, its code and a Break, and the default comes last,
//  - a hull phase that reopens as it closes goes on.
#pragma once

#include "compiler/il/reader/constants.h"
#include "compiler/il/reader/outline.h"

namespace qor::sc {

class SCIlReader {
 public:
  static constexpr u32 kMaxInlineDepth = 32;

  // Fails the compile if the program is malformed.
  SCIlReader(SCCompiler& compiler, std::span<const u32> program);
  SCIlReader(const SCIlReader&) = delete;

  // False at the end. Some instructions have trailing words of the reader's: a Ret the inline depth, which the
  // EndFunction that it leads to repeats.
  bool NextInstruction();

  // The EndMain that ends the stream is not handed on: the main program is then still to be closed, at the EndMain's
  // line, which Current() shows.
  bool HeldBackEndOfMain() const { return mainEnded_ && !FunctionsFollowMain(); }

  // The reference stays valid, and always shows the newest instruction.
  const il::Instruction& Current() const { return current_; }
  u32 Line() const { return kFirstLine + index_; }
  u32 TokenOffset() const { return outline_.TokenOffsetOf(index_); }

  // Whether the current Break ends a case, and does not leave a loop.
  bool BreakEndsCase() const { return scopes_.back().kind == ScopeKind::Switch; }

  // Leaves out what is left of the innermost arm, case, loop body or function, past the arms of folded ifs.
  void SkipDeadCode();

  // A subroutine of the program has this label.
  bool DefinesFunction(u32 label) const { return outline_.FindFunction(label) != nullptr; }

  SCIlConstants constants;

 private:
  static constexpr u32 kFirstLine = 3;
  static constexpr u32 kNone = UINT32_MAX;

  enum class ScopeKind : u8 { Function, Phase, Loop, Switch, If, FoldedIf };
  enum class SwitchState : u8 { BetweenCases, InCase, InDefault };

  struct Scope {
    ScopeKind kind;
    u32 end;  // The instruction that ends the current arm.

    u32 returnTo = kNone;  // Function: behind the inlined call.
    u32 callerScope = 0;   // Function: the caller's functionScope_.
    bool isConditionalCall = false;
    bool needsEndMarker = false;
    bool endsByReturn = false;  // Function or phase: a return outside every construct ended it.

    u32 nextLabel = kNone;
    u32 defaultCode = kNone;
    SwitchState state = SwitchState::BetweenCases;
  };

  // An instruction without operands that a rewrite wants read next.
  struct Queued {
    il::Opcode opcode;
    std::span<const u32> trailing;
    bool isFoldedJump = false;  // The jump of a conditional form whose condition holds.
  };

  // Each of these tells whether the current instruction is to be handed on.
  bool Step();
  bool Rewrite();
  bool OpenIf();
  bool OpenElse();
  bool ExpandConditional(il::Opcode opener, il::Opcode jump);
  bool Break();
  bool Continue();
  bool Return();
  bool Call();
  bool EndFunction();
  bool BeginKeptFunction();
  bool EndPhase();
  bool BeginCase();
  bool EndCase();
  static bool IsHandedOn(il::Opcode opcode);
  bool Substitute(il::Opcode opcode, std::span<const u32> trailing = {});
  bool SubstituteWithDepth(il::Opcode opcode);

  void SkipToEndOfBlock();
  void OpenScope(ScopeKind kind);
  void OpenSwitch();
  void SkipFunction();
  void DefineConstant();
  Scope& InnermostOf(std::initializer_list<ScopeKind> kinds);
  // Between the innermost function, inlined or not, and the current instruction.
  bool HasOpenInFunction(std::initializer_list<ScopeKind> kinds) const;
  bool InlinesCalls() const;
  bool FunctionsFollowMain() const;

  SCCompiler& compiler_;
  SCIlOutline outline_;
  il::Instruction current_;
  u32 index_ = 0;   // Of the current instruction, or the one that it stands for.
  u32 cursor_ = 0;  // The next one.
  SCArenaVector<Scope> scopes_;
  SCArenaVector<Queued> queued_;    // The last is read first.
  SCArenaVector<u32> words_;        // The trailing words that the reader supplies.
  std::span<const u32> synthetic_;  // Tokens to read before the program goes on.

  il::InstToken phase_;
  u32 inlineDepth_ = 0;
  u32 functionScope_ = 0;  // The index of the innermost function's scope.
  u32 inlinedCalls_ = 0;
  u64 stepsLeft_;
  u32 nextKeptFunction_ = 0;
  bool inliningForbidden_ = false;
  bool callKept_ = false;
  bool mainEnded_ = false;
  bool standsForFoldedJump_ = false;  // The current instruction is a queued isFoldedJump.
};

}  // namespace qor::sc
