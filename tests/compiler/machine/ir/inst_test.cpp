// Machine instructions: their classes, operands and form rules, the builder, the printer and the verifier.
#include <gmock/gmock.h>

#include "compiler/cfg/machine/function_interface.h"
#include "compiler/machine/ir/match_wildcards.h"
#include "compiler/machine/ir/reserved_registers.h"
#include "compiler/machine/ir/value_key.h"
#include "compiler/machine/ir/visitor.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using testing::HasSubstr;

struct MachineInstTest : testing::Test, test::MachineIrFixture {
  MachineInstTest() : MachineIrFixture(15) {}

  SCMachineInst* const x = Input();
  SCMachineInst* const y = Input();
  SCMachineInst* const pair = Input(MachineReg::NewSgpr(8));
};

struct GroupVisitor : SCMachineInstVisitor {
  void VisitValu(SCMachineInstValu&) override { group = "v_"; }
  void VisitDs(SCMachineInstDs&) override { group = "ds_"; }
  void VisitBuffer(SCMachineInstBuffer&) override { group = "buffer_"; }
  void VisitTbuffer(SCMachineInstTbuffer&) override { group = "tbuffer_"; }
  void VisitImage(SCMachineInstImage&) override { group = "image_"; }
  void VisitFlat(SCMachineInstFlat&) override { group = "flat_"; }
  void VisitGlobal(SCMachineInstGlobal&) override { group = "global_"; }
  void VisitScratch(SCMachineInstScratch&) override { group = "scratch_"; }

  std::string_view group;
};

TEST_F(MachineInstTest, EveryOpcodeIsMadeCopiedAndVisitedAsItsClass) {
  for (u32 number = 0; number < kNumMachineOps; ++number) {
    SCMachineInst* const inst = Create(MachineOp(number));
    const std::string_view name = InfoOf(MachineOp(number)).name;
    SCOPED_TRACE(name);
    ASSERT_EQ(inst == nullptr, MachineOp(number) == ScOpUnknown);
    if (!inst || inst->Is(ScOpndTable)) continue;

    GroupVisitor visitor;
    inst->Accept(visitor);
    EXPECT_TRUE(name.starts_with(visitor.group));
    EXPECT_EQ(inst->IsVector(), !visitor.group.empty() || inst->IsExport());
    EXPECT_TRUE(inst->Clone()->MatchesPattern(inst, {}));
  }
}

TEST_F(MachineInstTest, CopiesTakeFieldsButShareNoImmediatesOrResults) {
  auto& load = b.Emit(TbufferLoadFormatXy, x, 16, pair)->Cast<SCMachineInstTbuffer>();
  load.idxen = true;
  load.dataFormat = BufferDataFormat::X16Y16;
  SCMachineInst* const copy = load.CloneWithNewRegs();
  copy->GetSrc(1)->value = 32;
  EXPECT_EQ(PrintMachineInst(&load), "%v2:8 = tbuffer_load_format_xy %v0, 16, %s0 idxen offen dfmt:5");
  EXPECT_EQ(PrintMachineInst(copy), "%v3:8 = tbuffer_load_format_xy %v0, 32, %s0 idxen offen dfmt:5");
  EXPECT_EQ(load.GetSrcSize(0), 8u);
  EXPECT_FALSE(copy->IsLinked());
}

TEST_F(MachineInstTest, DestinationsMoveWithTheirReadersUnlessInterned) {
  SCMachineInst* const add = b.EmitWithCarry(VAddCoU32, x, y);
  SCMachineInst* const reader = b.Emit(VCndmaskB32, Carry(add), 0, 1);
  EXPECT_FALSE(add->WritesVcc());
  SCMachineInst* const compare = b.EmitTo(add->GetDst(1), VCmpU32, x, y);
  EXPECT_EQ(reader->GetSrcDef(0), compare);
  EXPECT_EQ(add->GetDst(1), nullptr);

  auto& table = Create(ScOpndTable)->Cast<SCMachineInstOperandTable>();
  SCMachineOperand* const interned = table.GetOperand(OperandKind::Vgpr, 3, 4);
  EXPECT_EQ(table.GetOperand(OperandKind::Vgpr, 3, 8), interned);
  add->SetDstOperand(0, interned);
  add->SetDst(0, OperandKind::Vgpr, 9, 4);
  EXPECT_EQ(interned->reg, 3);
  EXPECT_EQ(interned->def, &table);
}

TEST_F(MachineInstTest, PartsOfImmediatesAreNarrowed) {
  const struct {
    MachineSrc whole;
    u32 offset, size;
    SrcExtension extension;
    u32 expected;
  } cases[] = {
      {u64{0x500000007}, 4, 4, SrcExtension::None, 5}, {u64{0x500000007}, 0, 4, SrcExtension::None, 7},
      {0xF0FF, 0, 1, SrcExtension::Sign, 0xFFFFFFFF},  {0xF0FF, 1, 1, SrcExtension::Zero, 0xF0},
      {0xF0FF, 0, 1, SrcExtension::None, 0xF0FF},
  };
  for (const auto& c : cases) {
    SCMachineInst* const inst = b.Emit(VMovB32, c.whole);
    inst->SetSrcPart(0, inst->GetSrc(0), c.offset, c.size, c.extension);
    EXPECT_EQ(inst->GetSrc(0)->value, c.expected);
    EXPECT_EQ(inst->GetSrcSlot(0).size, 4);
  }
}

TEST_F(MachineInstTest, ModifiersFollowTheirSource) {
  SCMachineInst* const mad = b.Emit(VMadF32, Neg(x), Abs(y), Neg(Part(x, 2, 2, SrcExtension::Sign)));
  SCMachineInst* const mov = b.Emit(VMovB32);
  mov->CopySrcFrom(0, 2, mad);
  mad->RemoveSrc(1);
  EXPECT_EQ(PrintMachineInst(mad), "%v2 = v_mad_f32 -%v0, -sext(%v0<2,2>)");
  EXPECT_EQ(PrintMachineInst(mov), "%v3 = v_mov_b32 -sext(%v0<2,2>)");
  mov->ReplaceSrcOperand(0, b.Emit(VMovB32, 0x80001234)->GetSrc(0));
  EXPECT_EQ(PrintMachineInst(mov), "%v3 = v_mov_b32 -0xffff8000");
}

TEST_F(MachineInstTest, KnowsWhenTheShortEncodingWillNotDo) {
  const auto compare = [&](MachineOp op, MachineSrc a, MachineSrc c) {
    SCMachineInst* const inst = b.EmitTo(kVccReg, op, a, c);
    inst->SetCondition(SCCompareCond::Lt);
    return inst;
  };
  const std::pair<SCMachineInst*, bool> cases[] = {
      {b.Emit(VAddF32, Lo(pair), x), false},
      {b.Emit(VAddF32, x, Lo(pair)), true},
      {b.Emit(VAddF32, Neg(x), y), true},
      {b.Emit(VAddF32, Neg(x), Part(y, 2, 2)), false},
      {b.Emit(VCndmaskB32, kVccReg, 0, y), false},
      {b.Emit(VCndmaskB32, pair, x, y), true},
      {b.Emit(VAddCoU32, x, y), false},
      {b.EmitWithCarry(VAddCoU32, x, y), true},
      {b.Emit(VMadF32, x, x, x), true},
      {compare(VCmpF32, x, 1.0f), false},
      {compare(VCmpClassF32, x, 3), true},
      {b.Compare(VCmpF32, SCCompareCond::Lt, x, y), true},
  };
  for (const auto& [inst, needsVop3] : cases)
    EXPECT_EQ(inst->AsValu()->NeedsVop3(), needsVop3) << PrintMachineInst(inst);
}

TEST_F(MachineInstTest, DenormModes) {
  using enum DenormMode;
  EXPECT_EQ(Create(VAddU32)->AsValu()->denormMode, Flush);
  EXPECT_EQ(Create(VAddF64)->AsValu()->denormMode, Keep);
  EXPECT_EQ(Create(VCvtF32F64)->AsValu()->denormMode, FlushDstKeepSrc);
  EXPECT_EQ(MachineIrFixture(13).Create(VCvtF16U16)->AsValu()->denormMode, AnyDstFlushSrc);
  EXPECT_EQ(SCCombineDenormModes(Unset, Unset), Any);
  EXPECT_EQ(SCCombineDenormModes(Flush, Any), AnyDstFlushSrc);
  EXPECT_EQ(SCCombineDenormModes(Flush, FlushDstAnySrc), Flush);
  EXPECT_EQ(SCCombineDenormModes(FlushDstKeepSrc, Flush), Unset);
}

TEST_F(MachineInstTest, PatternsMatchUpToTheirWildcards) {
  SCMachineInst* const pattern = b.Emit(VAddF32, x, y);
  SCMachineInstValu* const inst = b.Emit(VAddF32, x, Neg(y))->AsValu();
  inst->denormMode = DenormMode::Any;
  EXPECT_TRUE(inst->MatchesPattern(pattern, {}));
  EXPECT_FALSE(pattern->MatchesPattern(inst, {}));
  inst->clamp = true;
  EXPECT_FALSE(inst->MatchesPattern(pattern, {}));
  EXPECT_FALSE(inst->SrcModifiersMatch(1, pattern, 0, {}));

  SCMatchWildcards wildcards;
  wildcards.Allow(MatchAttribute::Clamp);
  wildcards.Allow(0, MatchSrcAttribute::Neg);
  EXPECT_TRUE(inst->MatchesPattern(pattern, wildcards));
  EXPECT_TRUE(inst->SrcModifiersMatch(1, pattern, 0, wildcards));
  inst->AppendSrc(x->GetDst());
  EXPECT_FALSE(inst->MatchesPattern(pattern, wildcards));
}

TEST_F(MachineInstTest, AddressKeysSeeThroughAnAdd) {
  SCMachineInst* const read = b.Emit(DsReadB32, b.Emit(VAddU32, x, 12));
  const SCOffsetKey key = SCOffsetKey::Split(SCValueKey::FromSrc(read, 0));
  EXPECT_EQ(key.addend, 12u);
  EXPECT_EQ(key.base, SCValueKey{x->GetDst()});
}

TEST_F(MachineInstTest, BuilderReplacesAnInstructionByASequence) {
  SCMachineInst* const old = b.Emit(VMovB64, pair);
  b.Emit(VAddF64, old, 1.0);
  b.Compare(SCmpselU32, SCCompareCond::Ge, Lo(pair), 3, -1, Hi(u64{7} << 32));
  b.Emit(SBranch, exit);

  MachineBuilder before = MachineBuilder::Before(old);
  auto* lo = before.Emit(VMovB32, Lo(Src(old, 0)));
  auto* hi = before.Emit(VMovB32, Hi(Src(old, 0)));
  before.Replace(old, before.Emit(Merge, lo, hi));
  before.EmitTo(kExecReg, SAndB64, kExecReg, MachineReg::Sgpr(4, 8));

  EXPECT_EQ(VerifyMachineIr(cfg), "");
  EXPECT_EQ(PrintMachineIr(cfg), R"(B0: function header  to B1
  %v0 = init_opnd
  %v1 = init_opnd
  %s0:8 = init_opnd
  %v4 = v_mov_b32 %s0<0,4>
  %v5 = v_mov_b32 %s0<4,4>
  %v2:8 = merge %v4, %v5
  exec = s_and_b64 exec, s[4:5]
  %v3:8 = v_add_f64 %v2, 0x3ff0000000000000
  %s1 = s_cmpsel_u32.ge %s0<0,4>, 3, 0xffffffff, 7
  _ = s_branch B1
B1: function exit  from B0
)");
}

TEST_F(MachineInstTest, LaneReceiveGetsItsDefaultValue) {
  SCMachineInst* const mask = Input(MachineReg::NewLaneMask());
  auto& receive = b.Emit(VReceivelaneB32, x, y, 7, mask)->Cast<SCMachineInstVreceivelane>();
  SCMachineInst* const reader = b.Emit(VMovB32, &receive);
  SCMachineInst* const active = receive.CreateLaneActive();
  receive.CreateCndmaskSelect(active, receive.CreateLaneMaskOrn2(active));
  EXPECT_EQ(PrintMachineInst(reader->GetSrcDef(0)), "%v2 = v_cndmask_b32 %mask2, %v5, 7");
  EXPECT_EQ(VerifyMachineIr(cfg), "");
}

TEST_F(MachineInstTest, VerifierFindsFaults) {
  const auto faultOf = [&](SCMachineInst* inst) {
    const std::string fault = VerifyMachineIr(cfg);
    inst->Unlink();
    return fault;
  };
  EXPECT_THAT(faultOf(b.Emit(VAddF32, x)), HasSubstr("missing"));
  EXPECT_THAT(faultOf(b.Emit(VAddF64, x, pair)), HasSubstr("too narrow"));
  EXPECT_THAT(faultOf(b.Emit(VMovB32, Hi(x))), HasSubstr("past its register"));
  EXPECT_THAT(faultOf(b.Emit(VCndmaskB32, x, 0, 1)), HasSubstr("lane mask"));
  EXPECT_THAT(faultOf(b.Insert(x->Clone())), HasSubstr("defined twice"));
  EXPECT_THAT(faultOf(b.Emit(VMovB32, x->CloneWithNewRegs())), HasSubstr("no definition"));
  EXPECT_THAT(faultOf(MachineBuilder::Before(x).Emit(VMovB32, y)), HasSubstr("dominate"));
  EXPECT_THAT(VerifyMachineIr(cfg, MachineIrForm::Allocated), HasSubstr("still virtual"));
  SCMachineInst* const legacy = b.Emit(VRcpLegacyF32, x);  // Lowering expands it: this generation has none.
  EXPECT_EQ(VerifyMachineIr(cfg), "");
  EXPECT_THAT(VerifyMachineIr(cfg, MachineIrForm::Lowered), HasSubstr("no such opcode"));
  legacy->Unlink();

  SCMachineBlock* const arm = NewBlock();
  entry->AddEdge(arm);
  arm->AddEdge(exit);
  SCMachineInst* const inArm = MachineBuilder::AtEnd(arm).Emit(VMovB32, 1);
  MachineBuilder join = MachineBuilder::AtEnd(exit);
  EXPECT_EQ(faultOf(join.Emit(Phi, x, inArm)), "");
  EXPECT_THAT(faultOf(join.Emit(Phi, inArm, x)), HasSubstr("dominate"));
  EXPECT_THAT(faultOf(join.Emit(Phi, x)), HasSubstr("predecessors"));
  exit->preds.Remove(arm);
  EXPECT_THAT(VerifyMachineIr(cfg), HasSubstr("one end only"));
}

TEST_F(MachineInstTest, ReservedAndClobberedRegisters) {
  cfg.scratchDescriptorInput = pair;
  cfg.scratchOffsetInput = Input(MachineReg::NewSgpr());
  EXPECT_EQ(GetReservedSgprCount(compiler, nullptr), 4u);
  const SgprDemands liveMask{.usesLiveMask = true};
  EXPECT_EQ(GetReservedSgprCount(compiler, &liveMask), 8u);

  SCFunctionInterface* const callee = cfg.NewFunctionInterface();
  SCArgLocation scalars{.kind = ArgLocationKind::Scalar, .reg = 1, .size = 4 * 30};
  SCArgLocation vectors{.kind = ArgLocationKind::Vector, .reg = 2, .size = 4 * 5};
  callee->arguments.push_back(&scalars);
  callee->returnValues.push_back(&vectors);
  ComputeCallRegisterSets(*callee);
  EXPECT_EQ(callee->clobberScalar.Count(), 34u);
  EXPECT_EQ(callee->clobberScalar.FindLastSet(), 35u);
  EXPECT_EQ(callee->preservedVector.FindFirstSet(2), 22u);
}

}  // namespace
}  // namespace qor::sc
