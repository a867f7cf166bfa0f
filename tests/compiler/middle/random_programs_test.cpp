// Random structured programs must compute the same before and after the middle end.
#include <map>
#include <random>

#include "compiler/ir/evaluate.h"
#include "tests/compiler/middle/program_fixture.h"

namespace qor::sc {
namespace {

using Vector = std::array<u32, kNumChannels>;

constexpr i32 kNumRegisters = 5;

// Runs either form. In SSA form, reading a channel that its definition does not provide fails the test.
class Interpreter {
 public:
  explicit Interpreter(u32 seed) : seed_(seed) {}

  std::vector<u32> Run(const SCShaderUnit& unit) {
    RunFunction(unit.Entry(), 0);
    return outputs_;
  }

 private:
  using Value = std::array<std::optional<u32>, kNumChannels>;

  void RunFunction(SCBlock* block, u32 edge) {
    while (!block->IsExit() && !block->IsSubrExit()) {
      RunPhis(block, edge);
      for (const SCInst* const inst : block->Insts()) {
        if (!inst->IsPhi()) RunInst(inst);
      }
      if (auto* const call = block->As<SCCallBlock>())
        RunFunction(call->callee, u32(call->callee->FindCallerIndex(call)));
      SCBlock* next = block->GetSucc(0);
      if (const auto* const header = block->As<SCIfHeaderBlock>()) {
        next = header->condition->EvaluateCompare(Read(header->condition, 1, kX), 0) ? header->thenBlock
                                                                                     : header->elseBlock;
      }
      edge = u32(next->FindPredIndex(std::exchange(block, next)));
    }
  }

  void RunPhis(const SCBlock* block, u32 edge) {
    std::map<const void*, Value> merged;
    for (const SCInst* const phi : block->Insts()) {
      if (!phi->IsPhi()) continue;
      for (const u32 channel : phi->WrittenChannels()) merged[phi][channel] = Read(phi, edge + 1, channel);
    }
    for (const auto& [phi, value] : merged) values_[phi] = value;
  }

  const Value& ValueOf(const SCInstOperand& src) { return values_[src.def ? src.def : static_cast<void*>(src.symbol)]; }

  u32 Read(const SCInst* inst, u32 k, u32 position) {
    const SCInstOperand& src = inst->Operand(k);
    const SCInst* const literal = src.def ? src.def : src.symbol->IsLimited() ? src.symbol->GetFirstDef() : nullptr;
    const u32 channel = src.swizzle[position];
    const std::optional<u32> bits = channel >= kNumChannels           ? std::nullopt
                                    : literal && literal->IsLiteral() ? literal->Literal().components[channel].value
                                                                      : ValueOf(src)[channel];
    if (!bits) throw std::runtime_error("a channel without a value is read by " + PrintInst(inst));
    return inst->ApplySrcModifiers(k, position, *bits, sizeof(float));
  }

  u32 Compute(const SCInst* inst, u32 channel) {
    if (inst->Is(IrOp::RegisterInput)) return SCHashU32(Make64(seed_, inst->RegisterInput().number * 4 + channel)) % 4;
    std::array<u32, 3> srcs{};
    for (const u32 k : inst->FixedSrcs()) {
      srcs[k - 1] = Read(inst, k, inst->HasScalarLayout() ? ScalarSrcPosition(k) : channel);
    }
    return inst->Is(IrOp::Mov, IrOp::ScopeCopy) ? srcs[0] : Evaluate(inst->Opcode(), srcs[0], srcs[1], srcs[2]).value();
  }

  void RunInst(const SCInst* inst) {
    if (inst->Is(IrOp::Export)) {
      for (const u32 channel : inst->WrittenChannels()) outputs_.push_back(Read(inst, 1, channel));
    }
    if (inst->DstType() != RegType::Temp || inst->Is(IrOp::Undefined)) return;
    Value value = inst->HasExtraSrc() ? ValueOf(inst->Operand(inst->numSrcs)) : Value();
    for (const u32 channel : inst->WrittenChannels()) value[channel] = Compute(inst, channel);
    values_[inst->Unit().IsSsaForm() ? static_cast<const void*>(inst) : inst->GetDstSymbol()] = value;
  }

  u32 seed_;
  std::map<const void*, Value> values_;
  std::vector<u32> outputs_;
};

// Few registers, opcodes and constants, so that values meet again.
class Generator {
 public:
  Generator(Program& program, u32 seed) : program_(program), build_(program.build), random_(seed) {}

  void Run() {
    for (i32 number = 0; number < kNumRegisters; ++number) program_.Input(number);
    for (u32 label = Below(3); label-- > 0;) callable_.push_back(program_.unit.NewBlock<SCSubrEntryBlock>(label));
    Statements(0);
    for (i32 number = 0; number < kNumRegisters; ++number) program_.Output(program_.R(number), Channels());
    program_.EndMain();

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
  SCIlSymbol* Register() { return program_.R(i32(Below(kNumRegisters))); }
  ChannelSet Channels() { return Below(2) ? ChannelSet::Of(Below(4)) : ChannelSet::FromBits(1 + Below(15)); }

  SCIlSource Source() {
    if (Below(4) == 0) return IntLiteral(Below(4) - 1);
    return {Register(), Below(2) ? Swizzle() : Swizzle(Below(4), Below(4), Below(4), Below(4))};
  }

  void Assignment() {
    using enum IrOp;
    constexpr IrOp kOps[] = {IAdd, ISub, Xor, And, INe, IEq, UMin, Shl};
    const SCIlDest dst(Register(), Channels());
    SCIlSource a = Source(), b = Source();
    switch (Below(8)) {
      case 0: a.neg = Below(2), a.abs = Below(2); [[fallthrough]];
      case 1:
      case 2: program_.Emit(Mov, dst, {a}); break;
      case 3: program_.Emit(Select, dst, {a, b, Source()}); break;
      case 4: program_.Emit(IMul, {dst.symbol, ChannelMask::Of(Below(4))}, {a, b}); break;
      default:
        const IrOp op = kOps[Below(std::size(kOps))];
        program_.Emit(op, dst, {a, b});
        if (Below(3) == 0) program_.Emit(op, {Register(), Channels()}, {b, a});
    }
  }

  // Stands in for the simplifier's decision of a constant test.
  void OpenIf() {
    const SCIlSource tested = Source();
    const bool testsZero = Below(2);
    SCIfHeaderBlock* const header = program_.If(tested, testsZero ? Condition::Zero : Condition::NonZero);
    if (!tested.IsImmediate()) return;
    header->knownOutcome =
        (tested.literal.value == 0) == testsZero ? BranchOutcome::FirstSuccessor : BranchOutcome::SecondSuccessor;
  }

  void Arm(u32 depth) {
    Statements(depth);
    if (!build_.InnermostLoop() || HasJumped() || Below(3) != 0) return;
    Below(2) ? build_.BreakLoop() : build_.ContinueLoop();
  }

  void Branch(u32 depth) {
    OpenIf();
    if (Below(4) != 0) Arm(depth);
    if (Below(2)) {
      build_.OpenElse();
      Arm(depth);
    }
    build_.CloseIf();
  }

  void Loop(u32 depth) {
    SCIlSymbol* const counter = build_.Compute(IrOp::Mov, kAllChannels, {IntLiteral(1 + Below(4))});
    build_.OpenLoop();
    program_.Emit(IrOp::ISub, {counter, kChannelsX}, {counter, IntLiteral(1)});
    program_.If(counter, Condition::Zero);
    build_.BreakLoop();
    build_.CloseIf();
    Statements(depth);
    build_.CloseLoop();
  }

  void Call() {
    auto* const call = program_.unit.NewBlock<SCCallBlock>(0);
    call->callee = callable_[Below(u32(callable_.size()))];
    call->callee->callers.push_back(call);
    build_.ContinueIn(call);
    build_.NewSimpleBlock();
  }

  bool HasJumped() const { return build_.currentBlock->IsBreakOrContinue(); }

  void Statements(u32 depth) {
    for (u32 count = Below(depth == 0 ? 16 : 5); count-- > 0 && !HasJumped();) {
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

TEST(RandomPrograms, KeepTheirResults) {
  constexpr u32 kNumPrograms = 600, kNumInputs = 4;
  for (u32 seed = 0; seed < kNumPrograms; ++seed) {
    Program program(seed % 2 ? SCStage::Pixel : SCStage::Compute, seed % 3 ? 14 : 15);
    if (seed % 5 == 0) program.compiler->Options().Clear(Option::SimplifyValues);
    if (seed % 7 == 0) program.compiler->Options().Clear(Option::SymbolLiveness);
    Generator(program, seed).Run();

    const std::string before = PrintUnit(program.unit);
    std::vector<std::vector<u32>> expected;
    for (u32 input = 0; input < kNumInputs; ++input) expected.push_back(Interpreter(input).Run(program.unit));
    ASSERT_TRUE(program.RunMiddleEnd()) << "seed " << seed << "\n" << before;
    for (u32 input = 0; input < kNumInputs; ++input) {
      ASSERT_EQ(Interpreter(input).Run(program.unit), expected[input]) << "seed " << seed << "\n"
                                                                       << before << PrintUnit(program.unit);
    }
  }
}

}  // namespace
}  // namespace qor::sc
