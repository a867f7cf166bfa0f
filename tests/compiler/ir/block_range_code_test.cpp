/*
 * Builds small instruction sequences in separate blocks and checks when two block ranges count as
 * the same code. A range is given by its first and last block, and two answers are tested
 * together: a direct comparison, and a hash that has to agree whenever the comparison says the
 * code is the same. The cases change temporaries, operands, liveness and the split into blocks one
 * at a time, so a failure points to the property that was lost.
 */
#include "compiler/cfg/structure/block_range_code.h"

#include "tests/compiler/ir/unit_fixture.h"

namespace qor::sc {
namespace {

class BlockRangeCode : public UnitFixture {
 protected:
  // Two blocks behind the body, each a range of its own.
  SCBlock* a = AddBlock();
  SCBlock* b = AddBlock();

  SCIlSymbol* Temp() { return unit.NewTempSymbol(); }
  SCIlSymbol* Input(i32 number) { return unit.symbols.GetOrCreate(RegType::VertexInput, number); }

  SCInst* Add(SCBlock* block, SCIlSymbol* dst, SCIlSymbol* x, SCIlSymbol* y, Swizzle swizzleY = {}) {
    SCInst* const inst = SCCreateInst(unit, IrOp::FAdd);
    inst->SetDst(dst);
    inst->SetSrc(1, x);
    inst->SetSrc(2, y, swizzleY);
    block->AppendInst(inst);
    return inst;
  }
  // Source 2 first takes x like source 1 and is then overwritten by the literal, so x is left as
  // the register source.
  SCInst* AddLiteral(SCBlock* block, SCIlSymbol* dst, SCIlSymbol* x, float value) {
    SCInst* const inst = Add(block, dst, x, x);
    inst->SetSrcLiteralF32(2, value, value, value, value);
    return inst;
  }

  bool Same() const { return SameBlockRangeCode({a, a}, {b, b}); }
  // Equal code must have equal hashes. The reverse is not tested, so cases that differ check Same
  // alone.
  bool SameWithEqualHashes() const { return Same() && HashBlockRangeCode({a, a}) == HashBlockRangeCode({b, b}); }
};

TEST_F(BlockRangeCode, TemporariesCorrespondOneForOneWhateverTheirNumbers) {
  SCIlSymbol* const t1 = Temp();
  SCIlSymbol* const t2 = Temp();
  Add(a, t1, Input(0), Input(1));
  Add(a, t2, t1, t1);
  SCIlSymbol* const t3 = Temp();
  SCIlSymbol* const t4 = Temp();
  Add(b, t3, Input(0), Input(1));
  Add(b, t4, t3, t3);
  EXPECT_TRUE(SameWithEqualHashes());

  // One temporary where the other range has two different ones, seen from either side.
  SCBlock* const twoTemps = AddBlock();
  SCBlock* const oneTemp = AddBlock();
  // Here t1 and t2 would both have to stand for t3. The pairing must be one for one in both
  // directions, so the ranges are compared in either order.
  SCInst* const reads = Add(twoTemps, Temp(), t1, t2);
  Add(oneTemp, Temp(), t3, t3);
  EXPECT_FALSE(SameBlockRangeCode({twoTemps, twoTemps}, {oneTemp, oneTemp}));
  EXPECT_FALSE(SameBlockRangeCode({oneTemp, oneTemp}, {twoTemps, twoTemps}));
  // With both sources reading t1, the pair t1 and t3 is consistent again.
  reads->SetSrc(2, t1);
  EXPECT_TRUE(SameBlockRangeCode({twoTemps, twoTemps}, {oneTemp, oneTemp}));
}

TEST_F(BlockRangeCode, RegistersSwizzlesModifiersAndLiteralValuesMustAgree) {
  struct Case {
    const char* name;
    void (*change)(SCInst& inst);
  };
  const Case cases[] = {
      {"numbered register",
       [](SCInst& inst) { inst.SetSrc(1, inst.Unit().symbols.GetOrCreate(RegType::VertexInput, 7)); }},
      {"swizzle", [](SCInst& inst) { inst.SetSwizzle(1, Swizzle::Replicate(kY)); }},
      {"negation", [](SCInst& inst) { inst.Operand(1).neg = true; }},
      {"write mask", [](SCInst& inst) { inst.mask = ChannelMask::Of(kX); }},
      {"clamp", [](SCInst& inst) { inst.Set(InstFlag::Clamp); }},
      {"opcode", [](SCInst& inst) { inst.SetOpcode(IrOp::FMulLegacy); }},
      {"literal value", [](SCInst& inst) { inst.SetSrcLiteralF32(2, 2.0f, 2.0f, 2.0f, 2.0f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from fresh blocks, since Same reads these two members and must not see
    // instructions of the case before.
    a = AddBlock();
    b = AddBlock();
    AddLiteral(a, Temp(), Input(0), 1.0f);
    SCInst* const changed = AddLiteral(b, Temp(), Input(0), 1.0f);
    // The pair must match before the change, or the mismatch after it would prove nothing.
    EXPECT_TRUE(SameWithEqualHashes());
    c.change(*changed);
    EXPECT_FALSE(Same());
  }
}

TEST_F(BlockRangeCode, DeadInstructionsAndEmptyRangesHoldNoCode) {
  // The range starts at a and ends at body, which lies before it, so it spans no block.
  const BlockRange empty{a, body};
  EXPECT_EQ(HashBlockRangeCode(empty), 0u);
  EXPECT_TRUE(SameBlockRangeCode(empty, {a, a}));

  Add(a, Temp(), Input(0), Input(1));
  EXPECT_FALSE(SameBlockRangeCode(empty, {a, a}));
  EXPECT_NE(HashBlockRangeCode({a, a}), 0u);
  SCInst* const dead = Add(b, Temp(), Input(0), Input(1));
  Add(b, Temp(), Input(0), Input(1));
  // Without its Live flag the first instruction is skipped, which leaves one addition on each
  // side.
  dead->Clear(InstFlag::Live);
  EXPECT_TRUE(SameWithEqualHashes());

  // A range of two blocks holds the code of both, in order.
  SCBlock* const first = AddBlock();
  SCBlock* const second = AddBlock();
  SCBlock* const both = AddBlock();
  Add(first, Temp(), Input(0), Input(1));
  Add(second, Temp(), Input(2), Input(3));
  Add(both, Temp(), Input(0), Input(1));
  Add(both, Temp(), Input(2), Input(3));
  EXPECT_TRUE(SameBlockRangeCode({first, second}, {both, both}));
  EXPECT_EQ(HashBlockRangeCode({first, second}), HashBlockRangeCode({both, both}));
  EXPECT_FALSE(SameBlockRangeCode({second, second}, {both, both}));
}

}  // namespace
}  // namespace qor::sc
