// The copy clean-up after register assignment, on hardware registers written by hand.
#include <gmock/gmock.h>

#include "compiler/backend/passes/register_copies.h"
#include "compiler/core/compiler.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr MachineReg V(i32 reg) { return MachineReg::Vgpr(reg); }
// The size passed on is in bytes, so S(8, 4) is 16 bytes and covers s8 to s11.
constexpr MachineReg S(i32 reg, u32 dwords = 1) { return MachineReg::Sgpr(reg, 4 * dwords); }

struct RegisterCopies : testing::Test, test::MachineIrFixture {
  // The count covers removed copies alone: a read redirected to another register adds nothing to
  // it.
  u32 Clean() { return SCRegCopyOpt(compiler).Run(); }

  // A reader of the register that nothing in the walk looks through.
  SCMachineInst* Read(MachineReg reg) { return AtByteOffset(b.EmitVoid(BufferStoreDword, 0u, 0u, reg, S(8, 4))); }
};

// Compares kind and first register but not size; a missing operand counts as not read.
bool Reads(const SCMachineInst* inst, u32 index, MachineReg reg) {
  const SCMachineOperand* const operand = inst->GetSrc(index);
  return operand && operand->kind == reg.kind && operand->reg == reg.reg;
}

TEST_F(RegisterCopies, AReadOfACopyReadsItsSourceAndTheCopyGoesOnceOverwritten) {
  SCMachineInst* const copy = b.EmitTo(V(1), VMovB32, V(0));
  SCMachineInst* const add = b.EmitTo(V(2), VAddF32, V(1), V(3));
  // With `add` redirected to v0, this write shows that nothing needs the copied v1 any more.
  b.EmitTo(V(1), VMovB32, 5u);
  EXPECT_EQ(Clean(), 1u);
  EXPECT_TRUE(Reads(add, 0, V(0)));
  EXPECT_FALSE(copy->IsLinked());
}

TEST_F(RegisterCopies, ASourceWrittenAfterTheCopyIsNotRead) {
  SCMachineInst* const copy = b.EmitTo(V(1), VMovB32, V(0));
  // From here v0 holds a sum while v1 still holds the old v0, so redirecting `add` would change
  // its result.
  b.EmitTo(V(0), VAddF32, V(3), V(3));
  SCMachineInst* const add = b.EmitTo(V(2), VAddF32, V(1), V(3));
  b.EmitTo(V(1), VMovB32, 5u);
  EXPECT_EQ(Clean(), 0u);
  EXPECT_TRUE(Reads(add, 0, V(1)));
  EXPECT_TRUE(copy->IsLinked());
}

TEST_F(RegisterCopies, ACopyOntoItselfGoesOnlyAfterACopyIntoIt) {
  b.EmitTo(S(5), SMovB32, S(6));
  SCMachineInst* const self = b.EmitTo(S(5), SMovB32, S(5));
  Read(S(5));
  // No earlier copy into s7 is known here, so this one stays, whereas `self` repeats what the copy
  // from s6 established.
  SCMachineInst* const alone = b.EmitTo(S(7), SMovB32, S(7));
  Read(S(7));
  EXPECT_EQ(Clean(), 1u);
  EXPECT_FALSE(self->IsLinked());
  EXPECT_TRUE(alone->IsLinked());
}

TEST_F(RegisterCopies, AConstantCopiedAgainGoesWhenReadAndTheFirstGoesWhenNot) {
  SCMachineInst* const first = b.EmitTo(S(4), SMovB32, 7u);
  Read(S(4));
  // s4 already holds 7, so the first move serves both reads. For s6 below, nothing reads between
  // the two moves, so the earlier one is dead instead.
  SCMachineInst* const again = b.EmitTo(S(4), SMovB32, 7u);
  Read(S(4));
  SCMachineInst* const unread = b.EmitTo(S(6), SMovB32, 7u);
  SCMachineInst* const over = b.EmitTo(S(6), SMovB32, 7u);
  Read(S(6));
  EXPECT_EQ(Clean(), 2u);
  EXPECT_TRUE(first->IsLinked());
  EXPECT_FALSE(again->IsLinked());
  EXPECT_FALSE(unread->IsLinked());
  EXPECT_TRUE(over->IsLinked());
}

TEST_F(RegisterCopies, ACopyOfACopyCopiesTheFirstSource) {
  SCMachineInst* const first = b.EmitTo(V(1), VMovB32, V(0));
  // Becomes v2 = v0, which frees `first` once v1 is overwritten with 9; only that removal is
  // counted.
  SCMachineInst* const second = b.EmitTo(V(2), VMovB32, V(1));
  b.EmitTo(V(1), VMovB32, 9u);
  Read(V(2));
  EXPECT_EQ(Clean(), 1u);
  EXPECT_TRUE(Reads(second, 0, V(0)));
  EXPECT_FALSE(first->IsLinked());
}

TEST_F(RegisterCopies, AMergeOfARemovedCopyReadsAnUndefinedValue) {
  SCMachineInst* const copy = b.EmitTo(V(1), VMovB32, V(0));
  // The merge refers to the copy as the definition of its low half, so removing the copy has to
  // leave another definition in that operand.
  SCMachineInst* const merge = b.EmitTo(MachineReg::Vgpr(1, 8), Merge, copy, V(2));
  b.EmitTo(V(1), VMovB32, 3u);
  EXPECT_EQ(Clean(), 1u);
  EXPECT_FALSE(copy->IsLinked());
  ASSERT_TRUE(merge->GetSrcDef(0));
  EXPECT_TRUE(merge->GetSrcDef(0)->Is(Undefined));
  // The operand still names v1, the first register of the merge's own destination, and not the
  // copy's source v0.
  EXPECT_EQ(merge->GetSrc(0)->reg, 1);
}

TEST_F(RegisterCopies, WritesOfExecCallsAndTiedAccumulatorsStopTheTracking) {
  struct Case {
    const char* what;
    MachineOp between;
  };
  for (const Case& c : {Case{"an exec write", SMovB64}, Case{"a trap", STrap}, Case{"a tied accumulator", VMacF32}}) {
    // A fixture for each case keeps one case's instructions out of the next one's block.
    test::MachineIrFixture f;
    MachineBuilder& at = f.b;
    SCMachineInst* const copy = at.EmitTo(V(1), VMovB32, V(0));
    // A vector move writes only the lanes enabled in EXEC, so under a new mask v1 and v0 may
    // differ in lanes that the copy skipped.
    if (c.between == SMovB64) at.EmitTo(MachineReg::Of(OperandKind::Exec), SMovB64, S(10, 2));
    if (c.between == STrap) at.EmitVoid(STrap, 0u);
    // The multiply-accumulate adds into its destination, so its last source has to stay v1 and the
    // copy that fills it must remain. Source 0, also v1, is left alone too.
    SCMachineInst* const reader =
        c.between == VMacF32 ? at.EmitTo(V(1), VMacF32, V(1), V(3), V(1)) : at.EmitTo(V(2), VAddF32, V(1), V(3));
    at.EmitTo(V(1), VMovB32, 5u);
    EXPECT_EQ(SCRegCopyOpt(f.compiler).Run(), 0u) << c.what;
    EXPECT_TRUE(copy->IsLinked()) << c.what;
    EXPECT_TRUE(Reads(reader, 0, V(1))) << c.what;
  }
}

TEST_F(RegisterCopies, DataShareAccessesReadM0WithoutNamingIt) {
  SCMachineInst* const limit = b.EmitTo(MachineReg::Of(OperandKind::M0), SMovB32, ~0u);
  // Neither operand mentions M0, yet the access depends on it; counted as unread, `limit` would
  // look dead at the next write of M0.
  b.EmitVoid(DsWriteB32, V(1), V(2));
  SCMachineInst* const again = b.EmitTo(MachineReg::Of(OperandKind::M0), SMovB32, 0u);
  Read(MachineReg::Of(OperandKind::M0));
  EXPECT_EQ(Clean(), 0u);
  EXPECT_TRUE(limit->IsLinked());
  EXPECT_TRUE(again->IsLinked());
}

// The loads of a memory clause write their registers while the clause still issues: a use inside it is not moved to
// a register that one of them writes, though the load comes after the use.
TEST_F(RegisterCopies, AUseInAClauseIsNotMovedToARegisterThatTheClauseLoads) {
  const auto note = [&](NoteKind kind) { b.EmitVoid(Note)->Cast<SCMachineInstNote>().noteKind = ToUnderlying(kind); };
  // Both rounds append to the same block, so the second also sees the first round's instructions.
  for (bool inClause : {false, true}) {
    SCOPED_TRACE(inClause);
    b.EmitTo(V(1), VMovB32, V(0));
    if (inClause) note(NoteKind::VectorClauseBegin);
    SCMachineInst* const add = b.EmitTo(V(2), VAddF32, V(1), V(3));
    // Comes after `add` in program order, so outside a clause v0 still holds the copied value when
    // `add` reads it.
    AtByteOffset(b.EmitTo(V(0), BufferLoadDword, V(4), 0u, S(8, 4)));
    if (inClause) note(NoteKind::VectorClauseEnd);
    // The count goes unchecked because the second round's write of v1 can also retire the first
    // round's copy.
    Clean();
    EXPECT_TRUE(Reads(add, 0, inClause ? V(1) : V(0)));
  }
}

TEST_F(RegisterCopies, NothingCarriesOverAJoin) {
  SCMachineInst* const copy = b.EmitTo(V(1), VMovB32, V(0));
  SCMachineBlock* const join = NewBlock();
  entry->RemoveEdge(exit);
  entry->AddEdge(join);
  join->AddEdge(exit);
  // A second way into the join, on which v1 was never copied from v0, so the equality known at the
  // end of `entry` does not hold there.
  SCMachineBlock* const other = NewBlock();
  other->AddEdge(join);
  SCMachineInst* const add = MachineBuilder::AtEnd(join).EmitTo(V(2), VAddF32, V(1), V(3));
  EXPECT_EQ(Clean(), 0u);
  EXPECT_TRUE(copy->IsLinked());
  EXPECT_TRUE(Reads(add, 0, V(1)));
}

TEST_F(RegisterCopies, AMadIntoItsAccumulatorBecomesAMac) {
  // Computes v1 = v2 * s0 + v1. The accumulator is already the destination, and the factors trade
  // places so that the scalar register becomes source 0 and the vector register source 1.
  SCMachineInst* const mad = b.EmitTo(V(1), VMadF32, V(2), S(0), V(1));
  SCMachineInst* const negated = b.EmitTo(V(4), VMadF32, V(2), S(0), V(4));
  // The accumulator matches here too, but the negated factor keeps the three-source form.
  negated->AsValu()->SetSrcNeg(1);
  // Adds v6 into v5, so the accumulator is not the destination and no conversion applies.
  SCMachineInst* const elsewhere = b.EmitTo(V(5), VMadF32, V(2), S(0), V(6));
  Clean();
  EXPECT_FALSE(mad->IsLinked());
  // The conversion puts a new instruction in place of the old one, so it is found by position: two
  // before `elsewhere`, which is last.
  const SCMachineInst* const mac = entry->GetLastInst()->Prev()->Prev();
  ASSERT_TRUE(mac->Is(VMacF32));
  EXPECT_TRUE(Reads(mac, 0, S(0)));
  EXPECT_TRUE(Reads(mac, 1, V(2)));
  EXPECT_TRUE(Reads(mac, 2, V(1)));
  EXPECT_EQ(mac->GetDst()->reg, 1);
  EXPECT_TRUE(negated->Is(VMadF32) && negated->IsLinked());
  EXPECT_TRUE(elsewhere->Is(VMadF32) && elsewhere->IsLinked());
}

}  // namespace
}  // namespace qor::sc
