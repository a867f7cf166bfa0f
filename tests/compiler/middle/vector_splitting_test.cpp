// Splitting writes of several channels into pieces, and what the pieces compute.
#include "compiler/middle/channels/channel_passes.h"
#include "tests/compiler/middle/interpreter.h"
#include "tests/compiler/middle/program_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

// Input 1 gives 101 to 104 and input 2 gives 201 to 204, so no channel is zero and no two are
// equal.
u32 InputValue(u32 number, u32 channel) { return 100 * number + channel + 1; }

// The pieces in block order, the split instruction last.
std::vector<SCInst*> PiecesOf(SCInst* inst) {
  std::vector<SCInst*> pieces{inst};
  // Each piece reaches the one before it through its extra source. The walk ends where that source
  // is missing or has another opcode, since it may then be the value that the register held
  // earlier.
  while (pieces.front()->Block() && pieces.front()->GetExtraSrcDef() &&
         pieces.front()->GetExtraSrcDef()->Is(inst->Opcode())) {
    // Inserting at the front turns the backward walk into block order.
    pieces.insert(pieces.begin(), pieces.front()->GetExtraSrcDef());
  }
  return pieces;
}

// Each mode sets one of the two flags of SplitVectorInsts: a piece for every written channel, or w
// apart from the others.
enum class Mode { EveryChannel, OffW };

// Splits one add per row and checks the chain of pieces, their registers and sources, and then the
// results.
TEST(VectorSplitting, EachModeSplitsThePerChannelWritesItNames) {
  struct Case {
    Mode mode;
    ChannelSet written;
    std::vector<ChannelSet> pieces;
  };
  const ChannelSet x = ChannelSet::Of(kX), z = ChannelSet::Of(kZ), w = ChannelSet::Of(kW);
  for (const auto& [mode, written, pieces] : {
           Case{Mode::EveryChannel, ChannelSet::Of(kX, kZ, kW), {x, z, w}},
           Case{Mode::EveryChannel, kAllChannels, {x, ChannelSet::Of(kY), z, w}},
           Case{Mode::EveryChannel, z, {z}},
           Case{Mode::OffW, kAllChannels, {kChannelsXYZ, w}},
           Case{Mode::OffW, ChannelSet::Of(kX, kW), {x, w}},
           Case{Mode::OffW, w, {w}},
           Case{Mode::OffW, kChannelsXYZ, {kChannelsXYZ}},
       }) {
    Program p;
    SCIlSymbol *const a = p.Input(1), *const b = p.Input(2);
    // The second source is read reversed, so a piece must keep the selector of its own channel:
    // the piece of x reads b's w.
    SCInst* const sum = p.Emit(IAdd, {p.R(3), written}, {a, {b, Swizzle(kW, kZ, kY, kX)}});
    p.Output(p.R(3), written);
    ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
    // Taken after the SSA stage, so that later differences come from the split or the channel
    // elimination.
    const std::vector<u32> before = Interpreter(InputValue).Run(p.unit);
    SplitVectorInsts(p.unit, mode == Mode::EveryChannel, mode == Mode::OffW);
    // The original instruction stays as the last piece, so the walk can start from it.
    const std::vector<SCInst*> split = PiecesOf(sum);
    ASSERT_EQ(split.size(), pieces.size()) << PrintUnit(p.unit);
    for (size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(split[i]->WrittenChannels(), pieces[i]) << i << PrintUnit(p.unit);
      // Here each piece writes a temporary numbered by its own id, not one shared register.
      EXPECT_EQ(split[i]->Dst().regNum, i32(split[i]->Id()));
      if (i + 1 < pieces.size()) {
        EXPECT_EQ(split[i]->Next(), split[i + 1]);
      }
    }
    // Only splitting every channel trims the last piece's sources to what it writes.
    const ChannelSet read = sum->GetSwizzle(2).UsedPositions();
    // For x and w written, splitting off w leaves the last piece reading both positions, although
    // it writes only w. Splitting all four channels leaves it reading only w's.
    EXPECT_EQ(read, mode == Mode::EveryChannel ? pieces.back() : written) << PrintUnit(p.unit);
    EXPECT_EQ(Interpreter(InputValue).Run(p.unit), before) << PrintUnit(p.unit);
    // The results must also hold once channels that nothing reads are gone, which relies on the
    // links between the pieces.
    EliminateDeadChannels(p.unit);
    EXPECT_EQ(Interpreter(InputValue).Run(p.unit), before) << PrintUnit(p.unit);
  }
}

// A register that the hardware gave, or that the other lanes share, is written piece by piece under its own number.
// Only a plain per-channel operation is split.
TEST(VectorSplitting, PiecesKeepAFixedRegisterAndOnlyPlainOperationsSplit) {
  struct Case {
    IrOp op;
    bool fixed;
    RegType type;
    u32 pieces;
  };
  for (const auto& [op, fixed, type, pieces] : {
           Case{IAdd, true, RegType::Temp, 4},
           Case{IAdd, false, RegType::Shared, 4},
           Case{Exp2, false, RegType::Temp, 1},
       }) {
    Program p;
    SCIlSymbol* const a = p.Input(1);
    SCInst* const inst = p.Emit(op, type == RegType::Temp ? p.R(3) : p.build.Symbol(type, 3), {a, a});
    ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
    // The fixed register is set by hand after the SSA stage, just before the split, which must
    // then leave number 7 alone.
    if (fixed) {
      inst->Dst().regNum = 7;
      inst->Set(InstFlag::TargetDstReg);
    }
    // Read after the fixed number is set, since every piece is compared with it.
    const i32 number = inst->Dst().regNum;
    SplitVectorInsts(p.unit, true, false);
    const std::vector<SCInst*> split = PiecesOf(inst);
    ASSERT_EQ(split.size(), pieces) << ToUnderlying(op) << PrintUnit(p.unit);
    // An instruction left whole has no other piece to compare.
    if (pieces == 1) continue;
    for (const SCInst* const piece : split) EXPECT_EQ(piece->Dst().regNum, number) << PrintUnit(p.unit);
  }
}

// A phi always becomes four, one channel each, linked to the piece of the channel before; a phi of a fixed register
// stays whole.
TEST(VectorSplitting, APhiBecomesFourLinkedPieces) {
  for (const bool fixed : {false, true}) {
    Program p;
    SCIlSymbol *const a = p.Input(1), *const b = p.Input(2);
    // The register is written before the if and again inside it, so its two values meet in a phi
    // after the if, which the output reads.
    p.Emit(Mov, p.R(3), {a});
    p.If(b);
    p.Emit(IAdd, p.R(3), {p.R(3), b});
    p.build.CloseIf();
    p.Output(p.R(3));
    ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
    SCInst* phi = nullptr;
    for (const SCBlock* const block : p.unit.Blocks()) {
      // Keeps the last phi in block order.
      for (SCInst* const inst : block->Insts()) phi = inst->IsPhi() ? inst : phi;
    }
    ASSERT_NE(phi, nullptr) << PrintUnit(p.unit);
    if (fixed) phi->Set(InstFlag::TargetDstReg);
    const std::vector<u32> before = Interpreter(InputValue).Run(p.unit);
    // Neither mode is asked for here, yet the phi is split.
    SplitVectorInsts(p.unit);
    ASSERT_EQ(p.Count(Phi), fixed ? 1u : kNumChannels) << PrintUnit(p.unit);
    if (fixed) continue;
    // The original phi becomes the piece of w. From there the links lead to z, y and x, and the
    // piece of x has none before it.
    const SCInst* piece = phi;
    for (u32 channel = kNumChannels; channel-- > 0; piece = piece->Phi().previousPiece) {
      ASSERT_NE(piece, nullptr);
      EXPECT_EQ(piece->WrittenChannels(), ChannelSet::Of(channel)) << PrintUnit(p.unit);
    }
    EXPECT_EQ(piece, nullptr);
    EliminateDeadChannels(p.unit);
    EXPECT_EQ(Interpreter(InputValue).Run(p.unit), before) << PrintUnit(p.unit);
  }
}

}  // namespace
}  // namespace qor::sc
