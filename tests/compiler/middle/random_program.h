// Random structured programs in symbol form: assignments, ifs, loops with breaks and continues, and calls.
#pragma once

#include <random>

#include "tests/compiler/middle/interpreter.h"
#include "tests/compiler/middle/program_fixture.h"
#include "tests/compiler/middle/program_runs.h"

namespace qor::sc {

// Writes a random but repeatable program from a seed, for tests that compare results before and
// after a change. Run fills the registers from inputs, writes the main body, exports the
// registers, and then writes the bodies of the subroutines. Statements picks what comes next and
// recurses through Branch and Loop, with one shared generator behind each choice.
// ExpectChangeKeepsRandomPrograms takes such programs through the middle end before it applies the
// change under test.
constexpr i32 kRandomProgramRegisters = 5;

// Hashes the seed with a position unique to each number and channel, then keeps the remainder by
// 4: inputs are 0 to 3, so comparisons often see equal values.
inline Interpreter::Inputs SmallInputs(u32 seed) {
  return [seed](u32 number, u32 channel) { return u32(SCHashU32(Make64(seed, number * kNumChannels + channel)) % 4); };
}

// Few registers, opcodes and constants, so that values meet again.
class RandomProgramWriter {
 public:
  RandomProgramWriter(Program& program, u32 seed) : program_(program), build_(program.build), random_(seed) {}

  void Run() {
    for (i32 number = 0; number < kRandomProgramRegisters; ++number) program_.Input(number);
    for (u32 label = Below(3); label-- > 0;) callable_.push_back(program_.unit.NewBlock<SCSubrEntryBlock>(label));
    Statements(0);
    for (i32 number = 0; number < kRandomProgramRegisters; ++number) program_.Output(program_.R(number), Channels());
    program_.EndMain();

    // An entry leaves the list before its body is written, so a body can only call the entries
    // still listed and no call recurses. With two, label 0 is written first and may call label 1,
    // which can call nothing.
    while (!callable_.empty()) {
      SCSubrEntryBlock* const entry = callable_.back();
      callable_.pop_back();
      build_.ContinueIn(entry);
      build_.NewSimpleBlock();
      Statements(1);
      build_.ContinueIn(entry->exit = program_.unit.NewBlock<SCSubrExitBlock>(entry));
    }
  }

 private:
  u32 Below(u32 limit) { return u32(random_() % limit); }
  SCIlSymbol* Register() { return program_.R(i32(Below(kRandomProgramRegisters))); }
  // Adding 1 keeps the bits in 1 to 15, so the set is never empty.
  ChannelSet Channels() { return Below(2) ? ChannelSet::Of(Below(4)) : ChannelSet::FromBits(1 + Below(15)); }

  SCIlSource Source() {
    // The unsigned subtraction wraps for 0, so the literals are all ones (-1 when signed), 0, 1
    // and 2.
    if (Below(4) == 0) return IntLiteral(Below(4) - 1);
    return {Register(), Below(2) ? Swizzle() : Swizzle(Below(4), Below(4), Below(4), Below(4))};
  }

  void Assignment() {
    using enum IrOp;
    constexpr IrOp kOps[] = {IAdd, ISub, Xor, And, Or, INe, IEq, IGt, IGe, UGt, UGe, UMin, Shl, IShr};
    const SCIlDest dst(Register(), Channels());
    SCIlSource a = Source(), b = Source();
    switch (Below(8)) {
      // Falls through to the move, so source modifiers occur on moves alone.
      case 0: a.neg = Below(2), a.abs = Below(2); [[fallthrough]];
      case 1:
      case 2: program_.Emit(Mov, dst, {a}); break;
      case 3: program_.Emit(std::array{Select, ISelectGt, ISelectGe}[Below(3)], dst, {a, b, Source()}); break;
      case 4: program_.Emit(IMul, {dst.symbol, ChannelMask::Of(Below(4))}, {a, b}); break;
      default:
        const IrOp op = kOps[Below(std::size(kOps))];
        program_.Emit(op, dst, {a, b});
        // Repeats the operation with its sources swapped: the same value for IAdd or Xor, but not
        // in general for ISub or Shl.
        if (Below(3) == 0) program_.Emit(op, {Register(), Channels()}, {b, a});
    }
  }

  void Arm(u32 depth) {
    Statements(depth);
    // Jumps are written only here, so each one sits under an if inside a loop.
    if (!build_.InnermostLoop() || HasJumped() || Below(3) != 0) return;
    Below(2) ? build_.BreakLoop() : build_.ContinueLoop();
  }

  void Branch(u32 depth) {
    const SCIlSource tested = Source();
    program_.If(tested, Below(2) ? Condition::Zero : Condition::NonZero);
    if (Below(4) != 0) Arm(depth);
    if (Below(2)) {
      build_.OpenElse();
      Arm(depth);
    }
    build_.CloseIf();
  }

  void Loop(u32 depth) {
    program_.OpenLoopOfRounds(1 + Below(4));
    Statements(depth);
    build_.CloseLoop();
  }

  void Call() {
    auto* const call = program_.unit.NewBlock<SCCallBlock>(0);
    // Needs a non-empty list, which Statements checks: Below(0) would take a remainder by zero.
    call->callee = callable_[Below(u32(callable_.size()))];
    call->callee->callers.push_back(call);
    build_.ContinueIn(call);
    build_.NewSimpleBlock();
  }

  bool HasJumped() const { return build_.currentBlock->IsBreakOrContinue(); }

  void Statements(u32 depth) {
    for (u32 count = Below(depth == 0 ? 16 : 5); count-- > 0 && !HasJumped();) {
      // From depth 4 on, the kind matches no structured statement, so only assignments follow and
      // the recursion ends.
      const u32 kind = depth < 4 ? Below(12) : UINT32_MAX;
      if (kind < 3) {
        Branch(depth + 1);
      } else if (kind == 3) {
        Loop(depth + 1);
      } else if (kind == 4 && !callable_.empty()) {
        Call();
      } else {
        Assignment();
      }
    }
  }

  Program& program_;
  SCIlTranslationContext& build_;
  std::mt19937 random_;
  std::vector<SCSubrEntryBlock*> callable_;
};

// `change` keeps what each of `numPrograms` random programs computes, taken through the middle end first, and leaves
// IR that passes the verifier.
inline void ExpectChangeKeepsRandomPrograms(u32 numPrograms, const std::function<void(SCShaderUnit&)>& change) {
  for (u32 seed = 0; seed < numPrograms; ++seed) {
    Program program(SCStage::Compute, 14);
    RandomProgramWriter(program, seed).Run();
    ASSERT_TRUE(program.RunMiddleEnd());
    SCShaderUnit& unit = program.unit;
    ASSERT_TRUE(KeepsResults(unit,
                             [&] {
                               change(unit);
                               // A failed assertion here returns from the lambda only, not from
                               // the loop over the seeds.
                               ASSERT_EQ(VerifyUnit(unit), "");
                             }))
        << "seed " << seed;
  }
}

}  // namespace qor::sc
