// Pairing of LDS accesses on machine IR written by hand: which pairs form, the offsets and the address they get, and
// the memory state that the pairs read and define.
#include <gmock/gmock.h>

#include "compiler/backend/passes/lds_pairing.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/result/result_builder.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// Holds one block of accesses over three inputs: the M0 value, the LDS state that the first
// accesses read, and a base address. The member initializers emit the inputs, so they stand ahead
// of whatever a test emits. The generation is a parameter because the pass accepts different bases
// for different pair forms from one generation to another.
struct LdsPairing : test::MachineIrFixture {
  explicit LdsPairing(u32 generation = 14) : MachineIrFixture(generation) { compiler->shader.builder = &builder; }

  // Sources are address, state and M0 in slots 0, 1 and 2; the test of unlike accesses relies on
  // slot 2 when it swaps M0. On a single access offset0 counts bytes, while on a pair it counts
  // elements.
  SCMachineInstDs* Read(MachineSrc address, u32 offsetField, SCMachineOperand* state, MachineOp op = DsReadB32) {
    auto* const read = &b.Emit(op, address, state, m0)->Cast<SCMachineInstDs>();
    read->offset0 = offsetField;
    return read;
  }
  // A store's result is the memory state after it, so a test orders stores by handing the result
  // of one to the next as its state. The data takes slot 1, which moves the state to slot 2 and M0
  // to slot 3.
  SCMachineInstDs* Write(MachineSrc address, u32 offsetField, MachineSrc data, SCMachineOperand* state) {
    auto* const write =
        &b.EmitTo(MachineReg::Of(OperandKind::LdsToken), DsWriteB32, address, data, state, m0)->Cast<SCMachineInstDs>();
    write->offset0 = offsetField;
    return write;
  }
  // The instruction that reads the value, so that pairing and dead-code elimination keep it.
  void Use(const SCMachineInst* value) { AtByteOffset(b.EmitVoid(BufferStoreDword, 0u, 0u, value, 0u))->SetKept(); }

  // Verifies the IR after the run whether or not the pass changed it. A failure there does not end
  // the test, so the caller still gets the pass's own answer.
  bool Pair() {
    const bool changed = SCDsPairOpt(compiler).Run();
    EXPECT_EQ(VerifyMachineIr(cfg), "") << PrintMachineIr(cfg);
    return changed;
  }

  // Returns the instructions themselves in block order, so that comparing pointers shows which
  // access survived.
  std::vector<SCMachineInstDs*> Accesses() const {
    std::vector<SCMachineInstDs*> found;
    for (SCMachineInst* inst : entry->Insts()) {
      if (inst->IsDs()) found.push_back(&inst->Cast<SCMachineInstDs>());
    }
    return found;
  }

  sc::SCShaderResultBuilder builder{compiler};
  SCMachineOperand* m0 = Input(MachineReg::NewM0())->GetDst();
  SCMachineOperand* lds = Input(MachineReg::Of(OperandKind::LdsToken))->GetDst();
  SCMachineInst* base = Input();
};

TEST(LdsOffsets, FitTheEightBitFieldsInTheirUnit) {
  // The last argument is a shift from bytes to the field's unit: 1020 >> 2 is 255, the largest
  // value of 8 bits, and 1024 >> 2 is 256. 2 and 6 are small but no multiples of 4, so they fail
  // too. With a shift of 8, the stride-64 unit of a dword, 1024 becomes 4.
  EXPECT_TRUE(DsOffsetsFit(0, 1020, 2));
  EXPECT_FALSE(DsOffsetsFit(0, 1024, 2));
  EXPECT_FALSE(DsOffsetsFit(2, 6, 2));
  EXPECT_TRUE(DsOffsetsFit(0, 1024, 8));
  EXPECT_EQ(GetDsStride64Opcode(GetDsPairOpcode(DsWriteB64)), DsWrite2st64B64);
  EXPECT_EQ(GetDsPairOpcode(DsReadU16), ScOpUnknown);
}

TEST(LdsAddresses, ResolveThroughAdditionsAndRecordEveryIntermediateValue) {
  LdsPairing f;
  SCMachineInst* const inner = f.b.Emit(VAddU32, f.base, 8u);
  SCMachineInst* const outer = f.b.Emit(VAddU32, 4u, inner);
  // Resolves to the base with 4 + 8 = 12, the constant being taken from either side of an
  // addition.
  SCMachineInstDs* const chained = f.Read(outer, 0, f.lds);
  SCMachineInstDs* const constant = f.Read(1024u, 0, f.lds);
  SCMachineInstDs* const sumOfTwo = f.Read(f.b.Emit(VAddU32, 16u, 32u), 0, f.lds);
  // Neither source is a constant, so resolving stops at the sum itself, which becomes the key with
  // offset 0.
  SCMachineInstDs* const registers = f.Read(f.b.Emit(VAddU32, f.base, f.base), 0, f.lds);

  u32 offset = 0;
  EXPECT_EQ(SCDsPairOpt::ResolveAddress(*chained, &offset), (SCDsAddressKey{f.base->GetDst(), 0}));
  EXPECT_EQ(offset, 12u);
  EXPECT_EQ(SCDsPairOpt::ResolveAddress(*constant, &offset), SCDsAddressKey{});
  EXPECT_EQ(offset, 1024u);
  EXPECT_EQ(SCDsPairOpt::ResolveAddress(*sumOfTwo, &offset), SCDsAddressKey{});
  EXPECT_EQ(offset, 48u);
  EXPECT_EQ(SCDsPairOpt::ResolveAddress(*registers, &offset).operand, registers->GetSrc(0));
  EXPECT_EQ(offset, 0u);

  SCDsPairOpt pass(f.compiler);
  pass.Prepare();
  std::vector<std::pair<u32, const SCMachineOperand*>> group;
  // Each value on the way from the outer address to the base is listed with its distance from the
  // base: 12, 8 and 0. The base itself belongs to its own group.
  for (const SCDsAlias& alias : pass.AliasesOf({f.base->GetDst(), 0}))
    group.emplace_back(alias.offset, alias.alias.operand);
  EXPECT_THAT(group, testing::ElementsAre(testing::Pair(12u, outer->GetDst()), testing::Pair(8u, inner->GetDst()),
                                          testing::Pair(0u, f.base->GetDst())));
  std::vector<u32> constants;
  // Addresses without a register share the empty key. 48 is the sum 16 + 32, and 32 is the part of
  // it that is left once 16 is taken off.
  for (const SCDsAlias& alias : pass.AliasesOf({})) constants.push_back(alias.offset);
  EXPECT_THAT(constants, testing::ElementsAre(1024u, 0u, 48u, 32u));
}

TEST(LdsAddresses, BasesMayCarryOffsetsOnlyWhereTheGenerationOrTheProgramAllowsIt) {
  LdsPairing f(13);
  SCMachineInst* const offsetBase = f.Input();
  f.Read(f.base, 0, f.lds);
  // On generation 13 this nonzero offset is what makes offsetBase acceptable: the program already
  // adds an offset to it, while the other base is read at 0 alone.
  f.Read(offsetBase, 8, f.lds);
  SCDsPairOpt pass(f.compiler);
  pass.Prepare();
  EXPECT_FALSE(pass.IsBaseAcceptable({f.base->GetDst(), 0}, DsRead2B32, false));
  EXPECT_TRUE(pass.IsBaseAcceptable({offsetBase->GetDst(), 0}, DsRead2B32, false));
  EXPECT_TRUE(pass.IsBaseAcceptable({nullptr, 0xFFFF0000}, DsRead2B32, false));
  EXPECT_FALSE(pass.IsBaseAcceptable({nullptr, 0xFFFF0004}, DsRead2B32, false));
  // The same pass object answers differently from here on without a second Prepare, so the option
  // is read when the question is asked.
  f.compiler->Options().Set(Option::FoldLdsOffsets);
  EXPECT_TRUE(pass.IsBaseAcceptable({f.base->GetDst(), 0}, DsRead2B32, false));

  LdsPairing later(14);
  later.compiler->Options().Clear(Option::FoldLdsOffsets);
  SCDsPairOpt laterPass(later.compiler);
  EXPECT_TRUE(laterPass.IsBaseAcceptable({later.base->GetDst(), 0}, DsRead2B32, false));
  // Acceptance holds for one pair form only: the base that DsRead2B32 may use is refused for the
  // stride-64 form, so the question has to name the opcode that will be emitted.
  EXPECT_FALSE(laterPass.IsBaseAcceptable({later.base->GetDst(), 0}, DsRead2st64B32, false));
}

TEST(LdsPairs, TwoLoadsOfOneStateBecomeOneWhereTheFirstStood) {
  LdsPairing f;
  SCMachineInstDs* const first = f.Read(f.base, 0, f.lds);
  SCMachineInstDs* const second = f.Read(f.b.Emit(VAddU32, f.base, 4u), 0, f.lds);
  // The uses come in the opposite order to the reads, so the place of the pair follows from the
  // reads and not from their users.
  f.Use(second);
  f.Use(first);
  ASSERT_TRUE(f.Pair());

  ASSERT_THAT(f.Accesses(), testing::ElementsAre(first));
  // The first read is rewritten in place and its result grows to 8 bytes, so a pointer or operand
  // taken before the pass now stands for both values.
  EXPECT_TRUE(first->Is(DsRead2B32));
  EXPECT_EQ(first->GetSrc(0), f.base->GetDst());
  EXPECT_EQ(first->offset0, 0u);
  EXPECT_EQ(first->offset1, 1u);
  EXPECT_EQ(first->GetDst()->size, 8);
  const SCMachineInst* const low = first->Next();
  const SCMachineInst* const high = low->Next();
  EXPECT_TRUE(low->Is(VMovB32));
  // The slots name 4 bytes at byte 0 and 4 bytes at byte 4 of the wide result. The moves directly
  // follow the pair, ahead of the readers of either value.
  EXPECT_EQ(low->GetSrcSlot(0), (SCMachineSrcSlot{first->GetDst(), 4, 0}));
  EXPECT_EQ(high->GetSrcSlot(0), (SCMachineSrcSlot{first->GetDst(), 4, 4}));
  EXPECT_FALSE(second->IsLinked());
}

TEST(LdsPairs, FarOffsetsTakeTheStride64FormOrANewBaseThatLaterPairsShare) {
  {
    LdsPairing f(15);
    SCMachineInstDs* const first = f.Read(f.base, 0, f.lds);
    // 1024 bytes are 256 dwords, one more than the field holds, but only 4 units of 64 dwords.
    f.Use(f.Read(f.b.Emit(VAddU32, f.base, 1024u), 0, f.lds));
    f.Use(first);
    ASSERT_TRUE(f.Pair());
    EXPECT_TRUE(first->Is(DsRead2st64B32));
    EXPECT_EQ(first->offset0, 0u);
    EXPECT_EQ(first->offset1, 4u);
  }
  LdsPairing f;
  // 2000 bytes are 500 dwords and no multiple of 256 bytes, so neither form reaches these reads
  // from the base. From a new base at 2000 they lie 0, 4, 8 and 12 bytes away, which the fields
  // hold as 0 to 3.
  SCMachineInstDs* const reads[] = {f.Read(f.base, 2000, f.lds), f.Read(f.base, 2004, f.lds),
                                    f.Read(f.base, 2008, f.lds), f.Read(f.base, 2012, f.lds)};
  for (const SCMachineInstDs* read : reads) f.Use(read);
  ASSERT_TRUE(f.Pair());
  ASSERT_THAT(f.Accesses(), testing::ElementsAre(reads[0], reads[2]));
  const SCMachineInst* const add = reads[0]->GetSrcDef(0);
  ASSERT_TRUE(add->Is(VAddU32));
  EXPECT_EQ(add->GetSrc(0), f.base->GetDst());
  EXPECT_EQ(add->GetSrc(1)->value, 2000u);
  // This compares the instruction, not its value: the second pair must reuse the addition made for
  // the first.
  EXPECT_EQ(reads[2]->GetSrcDef(0), add);
  EXPECT_EQ(reads[2]->offset0, 2u);
  EXPECT_EQ(reads[2]->offset1, 3u);

  // An address that the program computes already serves the pair.
  LdsPairing g;
  SCMachineInst* const computed = g.b.Emit(VAddU32, g.base, 2000u);
  SCMachineInstDs* const near = g.Read(computed, 0, g.lds);
  g.Use(g.Read(g.base, 2004, g.lds));
  g.Use(near);
  ASSERT_TRUE(g.Pair());
  EXPECT_EQ(near->GetSrcDef(0), computed);
  EXPECT_EQ(near->offset1, 1u);
}

TEST(LdsPairs, StoresPairOnlyWhenTheSecondFollowsTheFirstDirectly) {
  LdsPairing f;
  SCMachineInst* const other = f.Input();
  SCMachineInstDs* const s1 = f.Write(f.base, 0, 1u, f.lds);
  SCMachineInstDs* const s2 = f.Write(other, 0, 2u, s1->GetDst());
  // Adjacent to s1 in address, but its state comes from s2, so s1 and s3 do not follow each other
  // directly. The next store does follow s3 directly, yet it writes the same offset 4, and that
  // makes no pair either.
  SCMachineInstDs* const s3 = f.Write(f.base, 4, 3u, s2->GetDst());
  SCMachineInstDs* const same = f.Write(f.base, 4, 4u, s3->GetDst());
  f.b.EmitTo(MachineReg::Of(OperandKind::LdsToken), Fence, same)->SetKept();
  EXPECT_FALSE(f.Pair());
  EXPECT_THAT(f.Accesses(), testing::ElementsAre(s1, s2, s3, same));
}

TEST(LdsPairs, AStorePairReadsTheFirstStateAndDefinesBoth) {
  LdsPairing f;
  SCMachineInstDs* const first = f.Write(f.base, 0, 1u, f.lds);
  // Both states are taken before the pass runs, because it moves them: afterwards the result of
  // the second store is the first store's state.
  SCMachineOperand* const firstState = first->GetDst();
  SCMachineInstDs* const second = f.Write(f.base, 4, 2u, firstState);
  SCMachineOperand* const secondState = second->GetDst();
  SCMachineInst* const fence = f.b.EmitTo(MachineReg::Of(OperandKind::LdsToken), Fence, secondState);
  fence->SetKept();
  ASSERT_TRUE(f.Pair());

  // Stores join where the second stood, unlike loads, which join where the first stood.
  ASSERT_THAT(f.Accesses(), testing::ElementsAre(second));
  EXPECT_TRUE(second->Is(DsWrite2B32));
  EXPECT_EQ(second->GetSrc(1)->value, 1u);
  EXPECT_EQ(second->GetSrc(2)->value, 2u);
  EXPECT_EQ(second->GetSrc(3), f.lds);
  EXPECT_EQ(second->GetSrc(4), f.m0);
  EXPECT_EQ(second->GetDst(), firstState);
  // The merge takes over the definition of the second state, so the fence goes on reading the
  // operand it read before.
  const SCMachineInst* const merge = second->Next();
  EXPECT_TRUE(merge->Is(MemMerge));
  EXPECT_EQ(merge->GetSrc(0), firstState);
  EXPECT_EQ(merge->GetDst(), secondState);
  EXPECT_EQ(fence->GetSrc(0), secondState);
}

TEST(LdsPairs, OnlyLikeAccessesOfOneStateAndOneM0Pair) {
  struct Case {
    const char* what;
    // The first three flags change the second read alone; the last gives both reads the narrow
    // opcode, so that they are still alike and only the width stands in the way.
    bool storeBetween, otherM0, gds, byte;
    MemoryScope scope = MemoryScope::None;
    MemoryOrdering ordering = MemoryOrdering::None;
  };
  for (const Case c :
       {Case{"a store between", true, false, false, false}, Case{"another M0", false, true, false, false},
        Case{"one of the global share", false, false, true, false},
        Case{"a width without pair form", false, false, false, true},
        Case{"one with a scope", false, false, false, false, MemoryScope::Group},
        Case{"one with an ordering", false, false, false, false, MemoryScope::None, MemoryOrdering::Acquire}}) {
    LdsPairing f;
    SCMachineInstDs* const first = f.Read(f.base, 0, f.lds, c.byte ? DsReadU16 : DsReadB32);
    SCMachineOperand* state = f.lds;
    // The store goes to an unrelated address, but the second read now reads a later state than the
    // first, which is enough to keep them apart.
    if (c.storeBetween) state = f.Write(f.Input(), 0, 0u, f.lds)->GetDst();
    SCMachineInstDs* const second = f.Read(f.base, 4, state, c.byte ? DsReadU16 : DsReadB32);
    if (c.otherM0) second->SetSrc(2, f.Input(MachineReg::NewM0())->GetDst());
    second->gds = c.gds;
    second->scope = c.scope;
    second->ordering = c.ordering;
    f.Use(first);
    f.Use(second);
    EXPECT_FALSE(f.Pair()) << c.what;
    EXPECT_TRUE(first->Is(c.byte ? DsReadU16 : DsReadB32)) << c.what;
  }
}

TEST(LdsPairs, APairIsNeverPairedAgain) {
  LdsPairing f;
  SCMachineInstDs* const reads[] = {f.Read(f.base, 0, f.lds), f.Read(f.base, 4, f.lds), f.Read(f.base, 8, f.lds)};
  for (const SCMachineInstDs* read : reads) f.Use(read);
  // 0 and 4 join first. The read at 8 is adjacent to that pair but finds no single read left to
  // join, so it keeps its opcode.
  ASSERT_TRUE(f.Pair());
  EXPECT_THAT(f.Accesses(), testing::ElementsAre(reads[0], reads[2]));
  EXPECT_TRUE(reads[2]->Is(DsReadB32));
}

}  // namespace
}  // namespace qor::sc
