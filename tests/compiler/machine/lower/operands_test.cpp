// Operand legalization: whatever form the sources have, the instruction encodes and computes the same.
#include "compiler/machine/cfg/region_builders.h"
#include "compiler/machine/encode/export_variants.h"
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/legalize/constant_bus.h"
#include "compiler/machine/legalize/legalize_operands.h"
#include "compiler/machine/legalize/operand_visitor.h"
#include "compiler/machine/legalize/source_copies.h"
#include "compiler/machine/legalize/sub_dword_sources.h"
#include "compiler/select/values.h"
#include "tests/compiler/machine/lower/lowering_fixture.h"

namespace qor::test {
namespace {

QOR_ON_EACH_GENERATION(Operands);

u32 CountOf(const SCCfg& cfg, MachineOp op) {
  u32 count = 0;
  for (const SCMachineBlock* block : cfg.Blocks()) {
    for (const SCMachineInst* inst : block->Insts()) count += inst->Is(op);
  }
  return count;
}

bool IsPlainComputation(MachineOp op, const SCIsaGeneration& isa) {
  using enum MachineClass;
  const SCMachineOpcodeInfo& info = InfoOf(op);
  if (!isa.HasOpcode(op) || info.dstSize > 8 || info.srcSizes[0] == 0) return false;
  if (info.machineClass == Vopc) return !info.name.starts_with("v_cmpx");
  for (const std::string_view special : {"v_mac_", "v_movrel", "v_mov_poison", "v_trig_preop", "v_readfirstlane"}) {
    if (info.name.starts_with(special)) return false;
  }
  const MachineClass classes[] = {Vop1, Vop2, Vop2Carry, Vcndmask, Vop3, Vop3Binary, Vop3Sdst, VdivFmas, VmovWide};
  // The wide moves have no opcode of their own: the encoder makes them of others.
  return std::ranges::count(classes, info.machineClass) != 0 &&
         (info.machineClass == VmovWide || isa.IsOpcodeSupported(op));
}

// Emits the instruction twice: with sources of random forms, and with the same values in whole VGPRs. The sign
// modifiers of the first are applied to the values of the second beforehand.
class MixedSources {
 public:
  static constexpr Inputs kInputs = {0x40091EB8C1234A83, 0xC00212343FC0B47B, 0x3FF412344049C205};

  MixedSources(LoweredProgram& p, std::mt19937& random) : p_(p), random_(random) {}

  void Emit(MachineOp op) {
    SCMachineInst* const pair[] = {p_.Create(op), p_.Create(op)};
    for (u32 i = 0; i < pair[0]->GetNumFixedSrcs(); ++i) {
      const bool takesModifiers = InfoOf(op).srcType == DataType::Float &&
                                  InfoOf(op).srcSizes[i] == InfoOf(op).srcSizes[0] && !pair[0]->IsSrcLaneMask(i) &&
                                  (i == 0 || pair[0]->Info().Has(MachineOpTrait::Commutative));
      const SignModifiers modifiers{.neg = takesModifiers && random_() % 3 == 0,
                                    .abs = takesModifiers && random_() % 5 == 0};
      auto [mixed, plain] = pair[0]->IsSrcLaneMask(i) ? Mask() : Value(InfoOf(op).srcSizes[i], modifiers);
      mixed.neg = modifiers.neg;
      mixed.abs = modifiers.abs;
      mixed.StoreIn(pair[0], i);
      plain.StoreIn(pair[1], i);
    }
    for (SCMachineInst* inst : pair) {
      p_.b.Insert(inst);
      if (inst->IsCompare()) {
        inst->SetCondition(inst->Info().name.starts_with("v_cmp_class") ? Class : Lt);
        p_.Output(p_.b.Emit(VCndmaskB32, inst->SetNewDst(0, OperandKind::LaneMask), 0, 1));
      } else {
        p_.Output(inst->SetNewDst(0, OperandKind::VirtualVgpr, AlignUp(inst->GetDstSize(), 4)));
      }
      descriptions.resize(p_.outputCount, PrintMachineInst(pair[0]));
    }
  }

  std::vector<std::string> descriptions;  // By output.

 private:
  using Pair = std::pair<MachineSrc, MachineSrc>;

  struct SignModifiers {
    bool neg = false, abs = false;

    u64 ApplyTo(u64 value, u32 size) const {
      const u64 sign = u64{1} << (8 * size - 1);
      return (abs ? value & ~sign : value) ^ (neg ? sign : 0);
    }
  };

  Pair Mask() {
    const MachineSrc none = p_.b.Compare(VCmpU32, Ne, p_.x, p_.x), all = p_.b.Compare(VCmpU32, Eq, p_.x, p_.x);
    return random_() % 2 ? Pair{none, none} : Pair{random_() % 2 ? MachineSrc(~u64{0}) : all, all};
  }

  Pair Value(u32 size, SignModifiers modifiers) {
    const u32 which = random_() % 3;
    const u64 constants[] = {7, 1000, size == 8 ? std::bit_cast<u64>(10.0) : 0x4100,
                             kInputs[which] & LowMask<u64>(8 * size)};
    const bool isScalar = random_() % 2;
    const MachineSrc reg = isScalar ? p_.scalars[which] : p_.vectors[which];
    MachineSrc mixed = Part(reg, 0, size);
    u64 value = kInputs[which];
    if (const u32 form = random_() % 8; form < 3) {
      value = constants[random_() % 4];
      mixed = MachineSrc(value, size == 8 ? 8 : 4);
    } else if (form == 3 && size <= 4) {
      const u32 width = 1 + random_() % 2, offset = width * (random_() % (4 / width));
      const SrcExtension extension = width < size && random_() % 2 ? SrcExtension::Sign : SrcExtension::Zero;
      value = ApplySubDwordSelect(Low32(value), extension, offset, width);
      mixed = Part(reg, offset, width, extension);
    }
    value = modifiers.ApplyTo(value, size);
    // An operation with a value that is only known at run time keeps the constant from being forwarded.
    const auto opaque = [&](u32 dword) { return p_.b.Emit(VXorB32, dword ^ Low32(kInputs[0]), p_.x); };
    SCMachineInst* const low = opaque(Low32(value));
    return {mixed, size == 8 ? p_.b.Emit(Merge, low, opaque(High32(value))) : low};
  }

  LoweredProgram& p_;
  std::mt19937& random_;
};

u32 CountBusReads(const SCMachineInst& inst) {
  std::set<std::pair<const void*, i32>> reads;
  for (u32 i = 0; i < inst.GetNumFixedSrcs(); ++i) {
    if (inst.SrcNeedsLiteral(i)) reads.emplace(inst.GetSrc(i), 0);
    if (inst.IsSrcSgpr(i)) reads.emplace(nullptr, inst.GetSrcSlot(i).FirstReg());
  }
  return reads.size();
}

// The double-precision estimates are folded by a model of the hardware's approximation, and the software GPU works
// them out exactly: the two agree to the precision that the hardware promises.
bool IsDoubleEstimate(MachineOp op) {
  return op == VRcpF64 || op == VRcpClampF64 || op == VRsqF64 || op == VRsqClampF64 || op == VSqrtF64;
}

constexpr double kDoubleEstimateError = 0x1p-22;

// Folding a negation into the opcode may flip the sign of a NaN that passes through, which means nothing.
bool AreSameValue(MachineOp op, u64 a, u64 b) {
  const u32 size = InfoOf(op).dstSize;
  const u64 sign = u64{1} << (8 * size - 1);
  if (a == b) return true;
  if (IsDoubleEstimate(op)) {
    const double x = std::bit_cast<double>(a), y = std::bit_cast<double>(b);
    return std::abs(x - y) <= kDoubleEstimateError * std::abs(y);
  }
  if (InfoOf(op).dstType != DataType::Float || (a ^ b) != sign) return false;
  const u64 infinity = size == 2 ? 0x7C00 : size == 4 ? 0x7F800000 : 0x7FF0000000000000;
  return (a & (sign - 1)) > infinity;
}

TEST_P(Operands, EveryMixOfSourcesComputesTheSame) {
  std::mt19937 random(GetParam());
  const MachineIrFixture target(GetParam());
  for (u32 number = 0; number < kNumMachineOps; ++number) {
    const MachineOp op{u16(number)};
    if (!IsPlainComputation(op, target.isa)) continue;
    LoweredProgram p(GetParam());
    MixedSources mixes(p, random);
    for (u32 i = 0; i < 16; ++i) mixes.Emit(op);
    ASSERT_NO_FATAL_FAILURE(p.Execute({&MixedSources::kInputs, 1}));

    const u32 dwords = p.outputCount / 32;
    const auto resultAt = [&](u32 first) { return dwords == 1 ? p.Result(first, 0) : p.Result64(first, 0); };
    for (u32 i = 0; i < p.outputCount; i += 2 * dwords) {
      EXPECT_PRED3(AreSameValue, op, resultAt(i), resultAt(i + dwords)) << mixes.descriptions[i];
    }
    for (const SCMachineInst* inst : p.entry->Insts()) {
      EXPECT_TRUE(!inst->IsValu() || CountBusReads(*inst) <= 1) << PrintMachineInst(inst);
    }
  }
}

// A signed addition, subtraction or product without its clamp computes what the wrapping one does, and takes its opcode
// where the generation lacks its own; the instruction stays, and the encoder can write it.
TEST_P(Operands, UnclampedSignedFormsThatTheGenerationLacksWrap) {
  const std::pair<MachineOp, MachineOp> kForms[] = {
      {VAddI32, VAddCoU32}, {VSubI32, VSubCoU32}, {VAddI16, VAddU16}, {VSubI16, VSubU16}, {VMulLoI16, VMulLoU16}};
  for (const auto& [signedForm, wrapping] : kForms) {
    LoweredProgram p(GetParam());
    if (!p.isa.HasOpcode(signedForm)) continue;
    SCMachineInst* const inst = p.b.Emit(signedForm, p.x, p.y);
    p.Output(inst);
    LegalizeOperands(p.cfg);
    EXPECT_TRUE(inst->IsLinked()) << InfoOf(signedForm).name;
    EXPECT_EQ(inst->Opcode(), p.isa.IsOpcodeSupported(signedForm) ? signedForm : wrapping) << InfoOf(signedForm).name;
    EXPECT_TRUE(p.isa.IsOpcodeSupported(inst->Opcode())) << InfoOf(signedForm).name;
  }
}

// A clamped add or subtract that the generation lacks is computed by the carrying add or subtract of 32 bits, which
// reads its sources from VGPRs: a scalar and a literal are copied into them first.
TEST_P(Operands, ClampedAddsThatTheGenerationLacksAddInVgprs) {
  struct Case {
    MachineOp op;
    u32 dword;  // The scalar dword of source 0.
    u32 size;
    u32 expected;  // Of that dword and 1000.
  };
  const Case cases[] = {
      {VAddU32, 3, 4, 0xFFFFFFFF}, {VSubU32, 0, 4, 0}, {VAddI16, 2, 2, 0x7FFF}, {VSubI16, 1, 2, 0x8000}};
  constexpr Inputs kScalars = {0x00008010'00000005, 0xFFFFFFF0'00007FF0};
  for (const Case& c : cases) {
    const std::string_view name = InfoOf(c.op).name;
    const auto build = [&](LoweredProgram& p) {
      const MachineSrc pair = p.scalars[c.dword / 2];
      SCMachineInst* const inst = Clamped(p.b.Emit(c.op, c.dword % 2 ? Hi(pair) : Lo(pair), 1000));
      p.Output(Part(inst, 0, c.size));
    };
    LoweredProgram legalized(GetParam());
    if (!legalized.isa.HasOpcode(c.op) || legalized.isa.IsOpcodeSupported(c.op)) continue;
    build(legalized);
    LegalizeOperands(legalized.cfg);
    u32 carrying = 0;
    for (const SCMachineInst* inst : legalized.entry->Insts()) {
      if (!inst->Is(VAddCoU32, VSubCoU32)) continue;
      ++carrying;
      for (const u32 i : {0, 1}) {
        const SCMachineInst* const copy = inst->GetSrcDef(i);
        EXPECT_TRUE(inst->IsSrcVgpr(i) && copy && copy->flags.Has(MachineInstFlag::LegalizationCopy))
            << name << ": " << PrintMachineInst(inst);
      }
    }
    EXPECT_EQ(carrying, 1u) << name;

    LoweredProgram p(GetParam());
    build(p);
    ASSERT_NO_FATAL_FAILURE(p.Execute({&kScalars, 1}));
    EXPECT_EQ(p.Result(0, 0) & LowMask(8 * c.size), c.expected) << name;
  }
}

TEST_P(Operands, ScalarInstructionsTakeOneLiteral) {
  LoweredProgram p(GetParam());
  p.Output(p.b.Compare(SCmpselU32, Lt, 1000, 2000, 3000, 4000));
  p.Output(p.b.Emit(SXorB64, u64{0x100000002}, u64{0x700000010}));
  ASSERT_NO_FATAL_FAILURE(p.Execute({{Inputs{}}}));
  EXPECT_EQ(p.Result(0, 0), 3000u);
  EXPECT_EQ(p.Result64(1, 0), 0x600000012u);
}

// Each lane must keep the bit of the path that it took.
TEST_P(Operands, LaneMasksPassThroughPhis) {
  LoweredProgram p(GetParam());
  SCMachineInst* const takesThen = p.b.Compare(VCmpU32, Ne, 0, p.x);
  SCMachineInst* const select = p.b.Emit(VCndmaskB32, takesThen, 0, 1);
  p.Output(select);
  const SCIfRegion* const region = CreateIfElseBefore(select);
  MachineBuilder::AtEnd(region->header).Emit(IfThBit1, takesThen)->SetKept();
  SCMachineInst* const inThen = MachineBuilder::AtEnd(region->header->succs[0]).Compare(VCmpU32, Ne, 0, p.y);
  select->SetSrc(0, MachineBuilder::AtEnd(region->exit).EmitMask(Phi, u64{0b0101}, inThen)->GetDst());

  ASSERT_NO_FATAL_FAILURE(p.Execute({{{0, 0}, {0, 1}, {1, 0}, {1, 1}}}));
  for (u32 lane = 0; lane < 4; ++lane) EXPECT_EQ(p.Result(0, lane), lane == 0 || lane == 3) << lane;
}

// Machine IR that the back end has not started on keeps no scalar register from one block into another: the value
// comes back from a VGPR copy behind its definition, a lane mask from its per-lane truth. That holds for the copies
// that legalization puts in front of a reader as well: of two scalars, the constant bus moves one into a VGPR.
void BuildCrossBlockScalarReads(LoweredProgram& p) {
  p.cfg.backEndStarted = false;
  SCMachineInst* const sum = p.b.Emit(SAddU32, Lo(p.scalars[0]), Hi(p.scalars[0]));
  SCMachineInst* const pair = p.b.Emit(SXorB64, p.scalars[1], u64{0x0000000F000000F0});
  SCMachineInst* const below = p.b.Compare(VCmpU32, Lt, p.x, 2);
  SCMachineInst* const takesThen = p.b.Compare(VCmpU32, Ne, 0, p.y);
  SCMachineInst* const fromThen = p.b.Emit(VMovB32, 7);
  p.Output(fromThen);
  p.Output(p.b.Emit(VAddU32, sum, p.x));
  SCMachineInst* const joined = p.b.Emit(VMovB32, 0);
  p.Output(joined);
  p.Output(p.b.Emit(VCndmaskB32, below, 0, 1));
  p.MoveFromBranch(
      fromThen, takesThen,
      [&](MachineBuilder& arm) {
        SCMachineInst* const both = arm.Emit(VAddU32, Hi(pair), Lo(pair));
        return arm.Emit(VAddU32, arm.Emit(VSubU32, both, Lo(pair)), p.x);
      },
      7);
  joined->SetSrc(0, MachineBuilder::AtEnd(fromThen->GetSrcDef(0)->Block()).Emit(Phi, sum, sum)->GetDst());
}

TEST_P(Operands, ScalarSourcesFromOtherBlocksComeBackThroughVgprs) {
  LoweredProgram read(GetParam());
  BuildCrossBlockScalarReads(read);
  LegalizeOperands(read.cfg);
  EXPECT_EQ(VerifyMachineIr(read.cfg), "");
  for (const SCMachineBlock* block : read.cfg.Blocks()) {
    for (const SCMachineInst* inst : block->Insts()) {
      for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) {
        const SCMachineBlock* const reader = inst->IsPhi() ? block->GetPred(i) : block;
        EXPECT_TRUE(!inst->IsSrcSgpr(i) || !inst->GetSrcDef(i) || inst->GetSrcDef(i)->Block() == reader)
            << PrintMachineInst(inst);
      }
    }
  }

  LoweredProgram p(GetParam());
  BuildCrossBlockScalarReads(p);
  constexpr Inputs kLanes[] = {{0x500000001, 0x1200000000}, {3, 1}, {0, 4}, {2, 0}};
  ASSERT_NO_FATAL_FAILURE(p.Execute(kLanes));
  for (u32 lane = 0; lane < 8; ++lane) {
    const u32 x = u32(kLanes[lane % 4][0]), y = u32(kLanes[lane % 4][1]);
    EXPECT_EQ(p.Result(0, lane), y != 0 ? 0x1D + x : 7) << lane;
    EXPECT_EQ(p.Result(1, lane), 6 + x) << lane;
    EXPECT_EQ(p.Result(2, lane), 6u) << lane;
    EXPECT_EQ(p.Result(3, lane), u32(x < 2)) << lane;
  }
}

// The time arrives in scalar registers, a divide step takes one literal at a time, and a lane index is per lane.
TEST_P(Operands, PseudoInstructionsGetOperandsTheyCanTake) {
  LoweredProgram p(GetParam());
  p.Output(p.b.EmitTo(MachineReg::NewVgpr(8), SMemtime));
  SCMachineInst* const step = p.b.EmitTo(MachineReg::NewSgpr(4), DivStepU32, 0, 5000, 1000);
  for (u32 dst = 1; dst < 4; ++dst) step->SetNewDst(dst, OperandKind::VirtualSgpr, 4);
  p.Output(p.b.Emit(VMovB32, step));
  p.Output(p.b.Emit(VMovB32, step->GetDst(1)));
  SCMachineInst* const active = p.b.EmitMask(LaneActive, 3);
  active->SetNewDst(1, OperandKind::VirtualVgpr, 8);
  p.Output(p.b.Emit(VCndmaskB32, active, 0, 1));

  constexpr u64 kStartTime = u64{0x12} << 32;
  p.bench.machine.clock = kStartTime;
  ASSERT_NO_FATAL_FAILURE(p.Execute({{Inputs{}}}));
  for (const u32 lane : {0, 63}) {
    EXPECT_LT(p.Result64(0, lane) - kStartTime, 1000u);
    EXPECT_EQ(p.Result(2, lane), 1u);
    EXPECT_EQ(p.Result(3, lane), 4000u);
    EXPECT_EQ(p.Result(4, lane), 1u);
  }
}

// The value of a mask that the entry defines stands behind all the entry's definitions, and serves every phi.
TEST(Operands, PhisOfOneMaskShareItsValue) {
  LoweredProgram p(14);
  SCMachineInst* const mask = p.Input(MachineReg::NewLaneMask());
  p.Input(MachineReg::NewLaneMask());
  for (u32 i = 0; i < 2; ++i) {
    SCMachineInst* const phi = MachineBuilder::AfterPhis(p.exit).EmitMask(Phi, mask);
    MachineBuilder::AtEnd(p.exit).Emit(VCndmaskB32, phi, 0, 1);
  }
  LegalizeOperands(p.cfg);
  EXPECT_EQ(VerifyMachineIr(p.cfg), "");
  EXPECT_EQ(CountOf(p.cfg, VCndmaskB32), 3u);
}

TEST(Operands, PreferTheShortEncodings) {
  LoweredProgram p(14);
  const MachineSrc s = Lo(p.scalars[0]);
  p.Output(p.b.Emit(VAddF32, p.x, Neg(s)));
  p.Output(p.b.Emit(VMadF32, p.x, p.y, 3.5f));
  p.Output(p.b.Emit(VMadF32, 3.5f, Neg(p.x), p.y));
  p.Output(p.b.Emit(VFmaF32, s, s, p.x));
  ASSERT_NO_FATAL_FAILURE(p.Execute({{{FloatBits(2), FloatBits(5)}}}));
  for (const MachineOp op : {VSubrevF32, VMadakF32, VMadmkF32}) EXPECT_EQ(CountOf(p.cfg, op), 1u) << InfoOf(op).name;
  EXPECT_THAT(ImmediatesOf(p, "v_mov_b32"), testing::IsEmpty());
  const float expected[] = {0, 13.5, -2, 6};
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(FloatFromBits(p.Result(i, 0)), expected[i]);
}

// Which sources leave the bus, and for which register file: a literal that is wrong only for the long encoding takes
// an SGPR (a 24-bit multiply-add's, and a 64-bit one, a VGPR); a literal that crowds out a scalar register goes into a
// VGPR; a register that two sources read is copied once; the shader's arguments go before other scalar registers.
TEST(Operands, TheSourcesThatLeaveTheBusTakeTheCopiesTheyCan) {
  enum class Copy { None, Vgpr, Vgpr64, Sgpr };
  struct Case {
    const char* name;
    std::vector<Copy> expected;  // By source.
  };
  LoweredProgram p(14);
  const MachineSrc argument = Lo(p.scalars[0]);
  SCMachineInst* const computed = p.b.Emit(SAddU32, Hi(p.scalars[0]), 1);
  SCMachineInst* const otherComputed = p.b.Emit(SAddU32, Hi(p.scalars[0]), 2);
  const std::pair<Case, SCMachineInst*> cases[] = {
      {{"a scalar and a literal", {Copy::None, Copy::Vgpr}}, p.b.Emit(VAddU32, argument, 1000)},
      {{"a literal in the long form", {Copy::None, Copy::Sgpr, Copy::None}}, p.b.Emit(VBfeU32, p.x, 1000, p.y)},
      {{"a 24-bit multiply-add's literal", {Copy::None, Copy::Vgpr, Copy::None}}, p.b.Emit(VMadU32U24, p.x, 1000, p.y)},
      {{"a double's literal", {Copy::None, Copy::Vgpr64, Copy::None}},
       p.b.Emit(VFmaF64, p.vectors[0], 4294967297.0, p.vectors[1])},
      {{"a double whose low half is zero", {Copy::None}}, p.b.Emit(VRcpF64, 10.0)},
      {{"one register read twice", {Copy::None, Copy::None, Copy::None}}, p.b.Emit(VFmaF32, argument, argument, p.x)},
      {{"the second of two registers, for both its reads", {Copy::None, Copy::Vgpr, Copy::Vgpr}},
       p.b.Emit(VFmaF32, computed, otherComputed, otherComputed)},
      // A register read twice crosses the bus once only where every scalar source reads it.
      {{"a register read twice beside another", {Copy::Vgpr, Copy::Vgpr, Copy::Vgpr}},
       p.b.Emit(VFmaF32, computed, computed, otherComputed)},
      {{"an argument before a computed register", {Copy::Vgpr, Copy::None, Copy::None}},
       p.b.Emit(VFmaF32, argument, computed, p.x)},
  };
  for (const auto& [c, inst] : cases) p.Output(inst);
  LegalizeOperands(p.cfg);
  EXPECT_EQ(VerifyMachineIr(p.cfg), "");
  for (const auto& [c, inst] : cases) {
    ASSERT_TRUE(inst->IsLinked()) << c.name;
    for (u32 i = 0; i < c.expected.size(); ++i) {
      const SCMachineInst* const def = inst->GetSrcDef(i);
      const bool isCopy = def && def->flags.Has(MachineInstFlag::LegalizationCopy);
      const Copy copy = !isCopy                   ? Copy::None
                        : def->Is(VMovB64)        ? Copy::Vgpr64
                        : def->GetDst()->IsSgpr() ? Copy::Sgpr
                                                  : Copy::Vgpr;
      EXPECT_EQ(copy, c.expected[i]) << c.name << ", source " << i << ": " << PrintMachineInst(inst);
    }
  }
}

// What the copies of plain scalar registers leave on the bus still fits it: a pair that starts inside a tuple of
// scalar registers, which no scalar operand can name, is read from a vector copy, and of two special registers read as
// values one is copied.
TEST(Operands, ScalarSourcesThatNoOperandCanNameOrThatCrowdTheBusAreCopied) {
  for (const u32 generation : {14u, 16u}) {
    LoweredProgram p(generation);
    SCMachineInst* const tuple = p.b.EmitTo(MachineReg::NewSgpr(16), SBufferLoadDwordx, p.dataBuffer, 0, 0);
    SCMachineInst* const inner = p.b.Emit(VMulF64, Part(tuple, 4, 8), 1.0);
    p.b.EmitTo(kM0Reg, SMovB32, 5)->SetKept();
    SCMachineInst* const all = p.b.EmitTo(kVccReg, VCmpU32, p.x, p.x);
    all->SetCondition(Eq);
    all->SetKept();
    // Where the mask is set, the value of M0.
    SCMachineInst* const specials = p.b.Emit(VBfiB32, Lo(MachineSrc(kVccReg)), MachineSrc(kM0Reg), p.x);
    p.Output(inner);
    p.Output(specials);
    const std::vector<u32> data = {0x11111111, 0, 0x40040000, 0x22222222};
    ASSERT_NO_FATAL_FAILURE(p.Execute({{Inputs{}}}, data));
    EXPECT_EQ(p.Result64(0, 0), std::bit_cast<u64>(2.5)) << generation;
    EXPECT_EQ(p.Result(2, 0), 5u) << generation;
  }
}

// A dword immediate read as a half float is narrowed to the half, which may then be an inline constant.
TEST(Operands, HalfFloatSourcesTakeTheHalfOfAnImmediate) {
  LoweredProgram p(16);
  const MachineSrc half = Part(p.b.Emit(VCvtF16F32, p.x), 0, 2);
  SCMachineInst* const add = p.b.Emit(VAddF16, MachineSrc(u64{0x3C00}, 4), half);
  p.Output(add);
  LegalizeOperands(p.cfg);
  ASSERT_TRUE(add->IsLinked());
  EXPECT_TRUE(add->IsSrcImmediate(0)) << PrintMachineInst(add);
  EXPECT_EQ(add->GetSrc(0)->size, 2);
  EXPECT_FALSE(add->SrcNeedsLiteral(0));
}

// Only the ALU instructions have a constant bus: an export of two literals keeps both.
TEST(Operands, InstructionsOfNeitherAluKeepTheirLiterals) {
  LoweredProgram p(14);
  SCMachineInst* const exp = p.b.EmitTo(MachineReg::Of(OperandKind::ParamExport), Exp, 1000, 2000);
  LegalizeConstantBus(*exp);
  EXPECT_TRUE(exp->IsSrcImmediate(0) && exp->IsSrcImmediate(1)) << PrintMachineInst(exp);
  EXPECT_EQ(CountOf(p.cfg, SMovB32), 0u);
}

// A move takes no modifiers: one that has them becomes the maximum of its source with itself (or takes a constant with
// the modifiers applied); a move of the high half of a dword is a shift.
TEST(Operands, MovesWithModifiersBecomeMaximaAndHighHalvesShifts) {
  for (const u32 generation : {14u, 16u}) {
    LoweredProgram p(generation);
    p.Output(p.b.Emit(VMovB32, Neg(p.x)));
    p.Output(p.b.Emit(VMovB32, Abs(MachineSrc(-1000.5f))));
    p.Output(p.b.Emit(VMovB32, Neg(Abs(Lo(p.scalars[1])))));
    p.Output(p.b.Emit(VMovB16, Part(p.vectors[2], 2, 2)));
    ASSERT_NO_FATAL_FAILURE(p.Execute({{{FloatBits(2), FloatBits(-5), 0x44332211}}}));
    const u32 expected[] = {FloatBits(-2), FloatBits(1000.5f), FloatBits(-5), 0x4433};
    for (u32 i = 0; i < std::size(expected); ++i) {
      EXPECT_EQ(i == 3 ? u16(p.Result(i, 0)) : p.Result(i, 0), expected[i]) << generation << " " << i;
    }
    EXPECT_EQ(CountOf(p.cfg, VMovB16), 0u) << generation;
  }
}

// A half move with modifiers becomes a maximum of halves, which reads the low half of its register: a high half comes
// down by a shift first, while a low one is read where it is, however the move extends it.
TEST(Operands, AModifiedHalfMoveReadsItsHalfAtTheBottom) {
  for (const u32 generation : {15u, 16u}) {
    const auto build = [](LoweredProgram& p) {
      p.Output(p.b.Emit(VMovB16, Neg(Part(p.vectors[2], 2, 2))));
      SCMachineInst* const low = p.b.Emit(VMovB16, Neg(Part(p.vectors[2], 0, 2)));
      low->AsValu()->SetSrcSext(0, true);
      p.Output(low);
    };
    LoweredProgram legalized(generation);
    build(legalized);
    LegalizeOperands(legalized.cfg);
    std::vector<const SCMachineInst*> maxima;
    for (const SCMachineInst* inst : legalized.entry->Insts()) {
      if (inst->Is(VMaxF16)) maxima.push_back(inst);
    }
    ASSERT_EQ(maxima.size(), 2u) << generation;
    const SCMachineInst* const shift = maxima[0]->GetSrcDef(0);
    EXPECT_TRUE(shift && shift->Is(VLshrrevB32) && maxima[0]->GetSrcSlot(0).offset == 0) << generation;
    EXPECT_EQ(maxima[1]->GetSrc(0), legalized.vectors[2]->GetDst()) << generation;

    LoweredProgram p(generation);
    build(p);
    ASSERT_NO_FATAL_FAILURE(p.Execute({{{FloatBits(2), FloatBits(-5), 0x44332211}}}));
    EXPECT_EQ(u16(p.Result(0, 0)), 0xC433) << generation;
    EXPECT_EQ(u16(p.Result(1, 0)), 0xA211) << generation;
  }
}

// A first-lane read writes only scalar registers and reads only VGPRs, so one into a VGPR writes a new SGPR that a move
// behind it copies back, and a scalar that it reads is copied into a VGPR first; a relative move takes its index from
// M0, so an index in another register is copied there.
TEST(Operands, FirstLaneReadsWriteScalarsAndRelativeMovesReadTheirIndexFromM0) {
  LoweredProgram p(14);
  SCMachineInst* const read = p.b.Emit(VReadfirstlaneB32, Lo(p.scalars[0]));
  p.Output(read->SetNewDst(0, OperandKind::VirtualVgpr));
  SCMachineInst* const relative = p.b.EmitTo(V(20), VMovrelsB32, V(21), Lo(p.scalars[1]));
  LegalizeOperands(p.cfg);
  EXPECT_TRUE(read->GetDst()->IsSgpr());
  const SCMachineInst* const back = read->Next();
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->Is(VMovB32) && back->GetSrc(0) == read->GetDst() && back->GetDst()->IsVgpr())
      << PrintMachineInst(back);
  const SCMachineInst* const source = read->GetSrcDef(0);
  EXPECT_TRUE(source && source->Is(VMovB32) && read->IsSrcVgpr(0));
  const SCMachineInst* const index = relative->GetSrcDef(1);
  EXPECT_TRUE(relative->GetSrc(1)->IsM0() && index && index->Is(SMovB32) &&
              index->flags.Has(MachineInstFlag::LegalizationCopy));

  LoweredProgram run(14);
  run.Output(run.b.Emit(VReadfirstlaneB32, run.x)->SetNewDst(0, OperandKind::VirtualVgpr));
  ASSERT_NO_FATAL_FAILURE(run.Execute({{{5, 0}, {7, 0}}}));
  for (u32 lane = 0; lane < 4; ++lane) EXPECT_EQ(run.Result(0, lane), 5u) << lane;
}

// The scale flag of a fused division step is read from VCC: a step that reads it elsewhere writes VCC as well.
TEST(Operands, ADivisionStepThatReadsItsFlagElsewhereWritesVcc) {
  for (const bool readsVcc : {true, false}) {
    LoweredProgram p(14);
    const MachineSrc flag = readsVcc ? MachineSrc(kVccReg) : MachineSrc(p.b.Compare(VCmpU32, Lt, p.x, 2));
    SCMachineInst* const step = p.b.Emit(VDivFmasF32, p.x, p.y, p.z, flag);
    p.Output(step);
    LegalizeOperands(p.cfg);
    ASSERT_EQ(step->GetNumDsts(), readsVcc ? 1u : 2u) << readsVcc;
    if (!readsVcc) {
      EXPECT_EQ(step->GetDst(1)->kind, OperandKind::Vcc);
    }
  }
}

// A maximum that stands for a move with modifiers reads its value twice: a scalar register is read as it is, and M0
// is copied into a VGPR first, by a move of its own, whose copy both sources read with the move's modifiers.
TEST(Operands, AMaximumForAModifiedMoveReadsASpecialRegisterFromOneCopy) {
  for (const bool ofM0 : {false, true}) {
    LoweredProgram p(14);
    const MachineSrc value = ofM0 ? MachineSrc(kM0Reg) : Lo(p.scalars[1]);
    p.Output(p.b.Emit(VMovB32, Abs(value)));
    LegalizeOperands(p.cfg);
    const SCMachineInst* max = nullptr;
    for (SCMachineBlock* block : p.cfg.Blocks()) {
      for (SCMachineInst* inst : block->Insts()) max = inst->Is(VMaxF32) ? inst : max;
    }
    ASSERT_NE(max, nullptr) << ofM0;
    EXPECT_EQ(max->GetSrc(0), max->GetSrc(1)) << ofM0;
    EXPECT_TRUE(max->AsValu()->GetSrcAbs(0) && max->AsValu()->GetSrcAbs(1)) << ofM0;
    EXPECT_EQ(max->IsSrcVgpr(0), ofM0) << ofM0;
    if (ofM0) {
      const SCMachineInst* const copy = max->GetSrcDef(0);
      EXPECT_TRUE(copy && copy->Is(VMovB32));
    }
  }
}

// Each switch of the pass governs only its own rewrites. Without the form rewrites a modified move stays a move, a
// negation stays a modifier, a scalar second source of a subtraction or a compare stays where it is and a compare keeps
// the field that it reads; without the scalar sources the bus keeps what the instruction reads, a maximum for a
// modified move reads a literal as it is, not from a copy, and a buffer access keeps a scalar offset that needs a
// literal.
TEST(Operands, EachSwitchLeavesWhatItGovernsAsItIs) {
  struct Run {
    const char* name;
    SCOperandLegalizeSwitches switches;
  };
  const Run runs[] = {{"both", {}},
                      {"no form rewrites", {.rewriteForms = false}},
                      {"no scalar sources", {.legalizeScalarOperands = false}}};
  for (const Run& run : runs) {
    const bool forms = run.switches.rewriteForms;
    const bool scalars = run.switches.legalizeScalarOperands;
    LoweredProgram p(14);
    const MachineSrc s = Lo(p.scalars[0]);
    SCMachineInst* const move = p.b.Emit(VMovB32, Neg(p.x));
    SCMachineInst* const add = p.b.Emit(VAddF32, p.x, Neg(p.y));
    SCMachineInst* const sub = p.b.Emit(VSubF32, p.x, s);
    SCMachineInst* const scalarAndLiteral = p.b.Emit(VAddU32, s, 1000);
    SCMachineInst* const literalMove = p.b.Emit(VMovB32, Abs(MachineSrc(-1000.5f)));
    SCMachineInst* const ldsRead = p.b.Emit(DsReadB32, s);
    SCMachineInst* const time = p.b.EmitTo(MachineReg::NewVgpr(8), SMemtime);
    SCMachineInst* const compare = p.b.EmitTo(kVccReg, VCmpU32, p.x, s);
    compare->SetCondition(Gt);
    SCMachineInst* const fieldCompare = p.b.Compare(VCmpU32, Lt, Part(p.y, 2, 2), p.x);
    SCMachineInst* const halfMove = p.b.Emit(VMovB16, Neg(Part(p.y, 2, 2)));
    for (SCMachineInst* const inst : {move, add, sub, scalarAndLiteral, literalMove, ldsRead, halfMove}) p.Output(inst);
    p.Output(p.b.Emit(VCndmaskB32, kVccReg, 0, 1));
    p.Output(Lo(time));
    p.Output(p.b.Emit(VCndmaskB32, fieldCompare, 0, 1));
    LegalizeOperandsWith(p.cfg, run.switches);
    // A compare keeps a field that its long form cannot select without the form rewrites.
    EXPECT_EQ(fieldCompare->GetSrcSlot(0).offset == 2, !forms) << run.name;

    // The LDS visits and the time read's copy to vector registers do nothing without scalar legalization.
    EXPECT_EQ(ldsRead->IsSrcVgpr(memory_src::kAddress), scalars) << run.name;
    EXPECT_EQ(time->GetDst()->IsVgpr(), !scalars) << run.name;

    EXPECT_EQ(move->IsLinked(), !forms) << run.name;
    // A modified half move brings its half down only for the maximum that takes its place.
    EXPECT_EQ(halfMove->IsLinked() && halfMove->GetSrcSlot(0).offset == 2, !forms) << run.name;
    EXPECT_EQ(add->Opcode(), forms ? VSubF32 : VAddF32) << run.name;
    EXPECT_EQ(add->AsValu()->GetSrcNeg(1), !forms) << run.name;
    EXPECT_EQ(sub->Opcode(), forms ? VSubrevF32 : VSubF32) << run.name;
    EXPECT_EQ(sub->IsSrcVgpr(1), forms) << run.name;
    EXPECT_EQ(compare->IsSrcVgpr(1), forms) << run.name;
    EXPECT_EQ(compare->GetCondition(), forms ? Lt : Gt) << run.name;
    const SCMachineInst* const literalDef = scalarAndLiteral->GetSrcDef(1);
    EXPECT_EQ(literalDef && literalDef->flags.Has(MachineInstFlag::LegalizationCopy), scalars) << run.name;
    u32 literalMaxima = 0;
    for (SCMachineBlock* const block : p.cfg.Blocks()) {
      for (SCMachineInst* const inst : block->Insts()) {
        if (!inst->Is(VMaxF32) || !inst->AsValu()->GetSrcAbs(0)) continue;
        ++literalMaxima;
        for (const u32 i : {0, 1})
          EXPECT_EQ(inst->IsSrcImmediate(i), !scalars) << run.name << ": " << PrintMachineInst(inst);
      }
    }
    EXPECT_EQ(literalMaxima, forms ? 1u : 0u) << run.name;
    u32 literalOffsets = 0;
    for (SCMachineBlock* const block : p.cfg.Blocks()) {
      for (SCMachineInst* const inst : block->Insts()) {
        literalOffsets += inst->IsBuffer() && inst->SrcNeedsLiteral(memory_src::kOffset);
      }
    }
    EXPECT_EQ(literalOffsets, scalars ? 0u : p.outputCount - 1) << run.name;
  }
}

// A move that scales is the maximum of its source with itself that scales, and flushes the denormals of its result;
// its clamp and source modifiers stay.
TEST(Operands, ScalingMovesBecomeMaximaThatScaleAndFlush) {
  struct Case {
    OutputModifier omod;
    bool clamp;
    u32 src;         // 0: x, 1: -x, 2: the scalar.
    float expected;  // Of x = 0.75 and the scalar -5.
  };
  const Case cases[] = {
      {OutputModifier::Half, false, 0, 0.375f},  {OutputModifier::Times2, false, 0, 1.5f},
      {OutputModifier::Times4, false, 1, -3.0f}, {OutputModifier::Times2, true, 0, 1.0f},
      {OutputModifier::Half, false, 2, -2.5f},
  };
  const auto build = [&](LoweredProgram& p) {
    for (const Case& c : cases) {
      const MachineSrc src = c.src == 0 ? p.x : c.src == 1 ? Neg(p.x) : Lo(p.scalars[1]);
      SCMachineInstValu* const move = p.b.Emit(VMovB32, src)->AsValu();
      move->omod = c.omod;
      move->clamp = c.clamp;
      p.Output(move);
    }
  };
  for (const u32 generation : {14u, 16u}) {
    LoweredProgram legalized(generation);
    build(legalized);
    LegalizeOperands(legalized.cfg);
    EXPECT_EQ(CountOf(legalized.cfg, VMulF32), 0u) << generation;
    std::vector<const SCMachineInstValu*> maxima;
    for (SCMachineInst* inst : legalized.entry->Insts()) {
      if (inst->Is(VMaxF32)) maxima.push_back(inst->AsValu());
    }
    ASSERT_EQ(maxima.size(), std::size(cases)) << generation;
    for (u32 i = 0; i < std::size(cases); ++i) {
      const SCMachineInstValu& max = *maxima[i];
      EXPECT_EQ(max.omod, cases[i].omod) << generation << " " << i;
      EXPECT_EQ(max.clamp, cases[i].clamp) << generation << " " << i;
      EXPECT_EQ(max.minMaxMode, MinMaxMode::Single) << generation << " " << i;
      EXPECT_EQ(max.denormMode, DenormMode::FlushDstAnySrc) << generation << " " << i;
      EXPECT_EQ(max.GetSrc(0), max.GetSrc(1)) << generation << " " << i;
      EXPECT_EQ(max.GetSrcNeg(0) && max.GetSrcNeg(1), cases[i].src == 1) << generation << " " << i;
    }

    LoweredProgram p(generation);
    build(p);
    ASSERT_NO_FATAL_FAILURE(p.Execute({{{FloatBits(0.75f), FloatBits(-5)}}}));
    for (u32 i = 0; i < std::size(cases); ++i) {
      EXPECT_EQ(FloatFromBits(p.Result(i, 0)), cases[i].expected) << generation << " " << i;
    }
  }
}

// An add with a carry-in keeps a field of its first source where it keeps its short form; a second source other than a
// VGPR asks the long form, which cannot select the field, so the field is extracted (and the constant bus, which the
// carry-in takes, then moves the scalar).
TEST(Operands, ACarryingAddSelectsAFieldOnlyInItsShortForm) {
  for (const u32 generation : {15u, 16u}) {
    for (const bool ofScalar : {false, true}) {
      const auto build = [&](LoweredProgram& p) {
        p.b.EmitTo(kVccReg, VCmpU32, p.x, p.y)->SetCondition(Lt);
        SCMachineInst* const add =
            p.b.Emit(VAddcCoU32, Part(p.vectors[2], 2, 2), ofScalar ? Lo(p.scalars[0]) : p.x, MachineSrc(kVccReg));
        add->SetDst(1, kVccReg.kind, kVccReg.reg, kVccReg.size);
        p.Output(add);
        return add;
      };
      LoweredProgram legalized(generation);
      SCMachineInst* const add = build(legalized);
      LegalizeOperands(legalized.cfg);
      EXPECT_EQ(add->GetSrcSlot(0).offset, ofScalar ? 0u : 2u) << generation << " " << PrintMachineInst(add);
      EXPECT_EQ(add->GetSrc(0) == legalized.vectors[2]->GetDst(), !ofScalar) << generation << " " << ofScalar;

      LoweredProgram p(generation);
      build(p);
      constexpr Inputs kLanes[] = {{1, 2, 0x00050000}, {3, 2, 0x00070000}};
      ASSERT_NO_FATAL_FAILURE(p.Execute(kLanes));
      // The scalar is lane 0's x.
      EXPECT_EQ(p.Result(0, 0), 7u) << generation << " " << ofScalar;
      EXPECT_EQ(p.Result(0, 1), ofScalar ? 8u : 10u) << generation << " " << ofScalar;
    }
  }
}

// A multiply-add with a built-in literal takes no other constant and no modifiers: a scalar, a modified source or a
// literal that is not inline goes through a VGPR; a half's inline constant stays.
TEST(Operands, LiteralMultiplyAddsTakeOnlyWhatTheyCanEncode) {
  for (const u32 generation : {14u, 15u}) {
    LoweredProgram p(generation);
    const MachineSrc s = Lo(p.scalars[0]);
    p.Output(p.b.Emit(VMadakF32, s, Neg(p.y), 1.5f));
    p.Output(p.b.Emit(VMadmkF32, p.x, 3.0f, s));
    p.Output(p.b.Emit(VMadakF32, Neg(p.x), p.y, 0.25f));
    p.Output(p.b.Emit(VMadmkF32, 1000.0f, 0.5f, Abs(p.y)));
    const bool hasHalves = generation >= 15;
    const MachineSrc half = Part(p.vectors[2], 0, 2);
    if (hasHalves) {
      p.Output(p.b.Emit(VMadakF16, 0x3C00u, half, u16{0x3800}));    // 1.0 * 3 + 0.5, 1.0 inline.
      p.Output(p.b.Emit(VMadakF16, 0x3E00u, half, u16{0x3800}));    // 1.5 * 3 + 0.5, 1.5 a literal.
      p.Output(p.b.Emit(VMadakF16, Neg(half), half, u16{0x3800}));  // -3 * 3 + 0.5: a copy negates the half.
    }
    ASSERT_NO_FATAL_FAILURE(p.Execute({{{FloatBits(2), FloatBits(5), 0x4200}}}));
    const float expected[] = {-8.5f, 8, -9.75f, 505};
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(FloatFromBits(p.Result(i, 0)), expected[i]) << generation << " " << i;
    if (!hasHalves) continue;
    EXPECT_EQ(u16(p.Result(4, 0)), 0x4300);
    EXPECT_EQ(u16(p.Result(5, 0)), 0x4500);
    EXPECT_EQ(u16(p.Result(6, 0)), 0xC840);
    EXPECT_EQ(CountOf(p.cfg, VMadakF16), 3u);
  }
}

// A 16-bit integer source reads the low half of a dword immediate, also of one whose dword is a float inline constant:
// the hardware would read that constant's half-precision bits.
TEST(Operands, HalfIntegerSourcesReadTheLowHalfOfADword) {
  LoweredProgram p(16);
  p.Output(p.b.Emit(VMaxI16, p.x, 0x3F800000u));
  p.Output(p.b.Emit(VMinU16, p.x, 0xC0000000u));
  p.Output(p.b.Emit(VAddU16, p.x, 0xFFFFFFFFu));
  ASSERT_NO_FATAL_FAILURE(p.Execute({{{0x1000}}}));
  EXPECT_EQ(u16(p.Result(0, 0)), 0x1000);
  EXPECT_EQ(u16(p.Result(1, 0)), 0);
  EXPECT_EQ(u16(p.Result(2, 0)), 0x0FFF);
}

// Where the client has 16-bit exports, a half at the start of a VGPR goes out as it is; otherwise it is widened first.
TEST(Operands, HalvesGoOutAsTheyAreWhereExportsTakeThem) {
  for (const bool exportsHalves : {false, true}) {
    LoweredProgram p(15, SCStage::Vertex);
    p.compiler->Options().Set(Option::ExportD16, exportsHalves);
    const MachineSrc half = Part(p.b.Emit(VCvtF16F32, p.x), 0, 2);
    auto& exp = p.b.EmitTo(MachineReg::Of(OperandKind::ParamExport, 0), Exp, half, half, half, half)
                    ->Cast<SCMachineInstExport>();
    exp.channelMask = 0b0001;
    exp.halfData = true;
    const u32 before = CountOf(p.cfg, VAndB32) + CountOf(p.cfg, VBfeU32);
    LegalizeOperands(p.cfg);
    EXPECT_EQ(exp.GetSrcSlot(0).size, exportsHalves ? 2 : 4) << exportsHalves;
    EXPECT_EQ(CountOf(p.cfg, VAndB32) + CountOf(p.cfg, VBfeU32) > before, !exportsHalves) << exportsHalves;
  }
}

// With 16-bit exports, a half in the upper half of its register is extracted unless its pair is the two halves of one
// register in order; an export whose format is still open gets the registers of its conversions whatever its target.
TEST(Operands, HalvesThatAreNotInPlaceAreExtractedWhereExportsTakeHalves) {
  for (const bool ofOneRegister : {false, true}) {
    LoweredProgram p(15, SCStage::Vertex);
    p.compiler->Options().Set(Option::ExportD16, true);
    const MachineSrc high = Part(ofOneRegister ? p.x : p.y, 2, 2);
    auto& exp = p.b.EmitTo(MachineReg::Of(OperandKind::ParamExport, 0), Exp, Part(p.x, 0, 2), high)
                    ->Cast<SCMachineInstExport>();
    exp.channelMask = 0b0011;
    exp.halfData = true;
    LegalizeOperands(p.cfg);
    EXPECT_EQ(exp.GetSrcSlot(0).size, 2u) << ofOneRegister;
    EXPECT_EQ(exp.GetSrcSlot(1).offset, ofOneRegister ? 2u : 0u) << ofOneRegister;
    EXPECT_EQ(exp.GetNumDsts(), 2u) << ofOneRegister;
  }
}

// Without scalar legalization a half that is not in place stays where it is, but a constant still goes into a VGPR.
TEST(Operands, HalvesForExportsThatTakeHalvesAreExtractedOnlyWithScalarLegalization) {
  for (const bool scalars : {false, true}) {
    LoweredProgram p(15, SCStage::Vertex);
    p.compiler->Options().Set(Option::ExportD16, true);
    auto& exp = p.b.EmitTo(MachineReg::Of(OperandKind::ParamExport, 0), Exp, Part(p.x, 0, 2), Part(p.y, 2, 2),
                           MachineSrc(u16{0x3C00}, 2))
                    ->Cast<SCMachineInstExport>();
    exp.channelMask = 0b0111;
    exp.halfData = true;
    SCOperandLegalizeVisitor(p.cfg, {.legalizeScalarOperands = scalars}).Run();
    EXPECT_EQ(exp.GetSrcSlot(1).offset, scalars ? 0u : 2u) << scalars;
    EXPECT_TRUE(exp.IsSrcVgpr(2)) << scalars;
  }
}

// A 16-bit pair of two constants is one constant; the halves of one register in the wrong order are exchanged by a
// byte alignment, and in the right order need nothing.
TEST(Operands, ExportPairsOfConstantsOrOfOneRegisterNeedNoJoin) {
  struct Case {
    const char* name;
    std::function<std::pair<MachineSrc, MachineSrc>(LoweredProgram&)> halves;
    MachineOp joinedBy;  // None: the export reads the register of the first half.
  };
  const Case cases[] = {
      {"constants",
       [](LoweredProgram&) {
         return std::pair{MachineSrc(1), MachineSrc(2)};
       },
       VMovB32},
      {"exchanged",
       [](LoweredProgram& p) {
         return std::pair{Part(p.x, 2, 2), Part(p.x, 0, 2)};
       },
       VAlignbyteB32},
      {"in order",
       [](LoweredProgram& p) {
         return std::pair{Part(p.x, 0, 2), Part(p.x, 2, 2)};
       },
       None},
      // An export reads only VGPRs.
      {"in order in an SGPR",
       [](LoweredProgram& p) {
         return std::pair{Part(p.scalars[0], 0, 2), Part(p.scalars[0], 2, 2)};
       },
       VMovB32},
  };
  for (const Case& c : cases) {
    LoweredProgram p(14);
    const auto [low, high] = c.halves(p);
    auto& exp = p.b.EmitTo(MachineReg::Of(OperandKind::ColorExport), Exp, low, high)->Cast<SCMachineInstExport>();
    exp.channelMask = 0b0011;
    exp.format = ExportFormat::Uint16Abgr;
    LegalizeOperands(p.cfg);
    EXPECT_EQ(VerifyMachineIr(p.cfg), "") << c.name;
    const SCMachineSrcSlot first = exp.GetSrcSlot(0), second = exp.GetSrcSlot(1);
    EXPECT_EQ(first.operand, second.operand) << c.name;
    EXPECT_EQ(first.offset % 4, 0u) << c.name;
    EXPECT_EQ(second.offset, first.offset + 2) << c.name;
    const SCMachineInst* const join = exp.GetSrcDef(0);
    if (c.joinedBy == None) {
      EXPECT_TRUE(join->Is(InitOpnd)) << c.name;
    } else {
      EXPECT_TRUE(join->Is(c.joinedBy)) << c.name << ": " << PrintMachineInst(join);
    }
    if (c.joinedBy == VMovB32 && join->IsSrcImmediate(0)) {
      EXPECT_EQ(join->GetSrc(0)->Imm32(), 0x00020001u);
    }
    EXPECT_TRUE(exp.IsSrcVgpr(0)) << c.name;
  }
}

// The copy of a constant that a pixel shader exports at its end goes up into the single block before, ahead of the
// branch that ends it, so that the exports stay together.
TEST(Operands, AnExportedConstantLeavesTheExitBeforeTheBranchIntoIt) {
  MachineProgram p(14, SCStage::Pixel);
  SCMachineInst* const branch = p.b.EmitTo(S(4, 2), SBranch, p.exit);
  auto& exp = MachineBuilder::AtEnd(p.exit)
                  .EmitTo(MachineReg::Of(OperandKind::ColorExport), Exp, 1.0f)
                  ->Cast<SCMachineInstExport>();
  exp.channelMask = 0b0001;
  exp.format = ExportFormat::Abgr32;
  LegalizeOperands(p.cfg);
  EXPECT_EQ(VerifyMachineIr(p.cfg), "");
  SCMachineInst* const copy = exp.GetSrcDef(0);
  ASSERT_TRUE(copy->Is(VMovB32));
  EXPECT_EQ(copy->Block(), p.entry);
  EXPECT_EQ(copy->Next(), branch);
}

// An exported constant moves into a VGPR with the bits its slot names: the high dword of a 64-bit immediate, the upper
// half of a 32-bit one.
TEST(Operands, AnExportedConstantKeepsTheBitsOfItsSlot) {
  LoweredProgram p(14);
  auto& exp = p.b.EmitTo(MachineReg::Of(OperandKind::ParamExport, 0), Exp, 0, 0)->Cast<SCMachineInstExport>();
  exp.channelMask = 0b0011;
  exp.format = ExportFormat::Abgr32;
  exp.SetSrcImm64(0, 0x1122334455667788);
  exp.MutableSrcSlot(0).offset = 4;
  exp.MutableSrcSlot(0).size = 4;
  exp.SetSrcImm32(1, 0xAABBCCDD);
  exp.MutableSrcSlot(1).offset = 2;
  exp.MutableSrcSlot(1).size = 2;
  LegalizeOperands(p.cfg);
  const u32 expected[] = {0x11223344, 0xAABB};
  for (u32 channel = 0; channel < 2; ++channel) {
    SCMachineInst* const copy = exp.GetSrcDef(channel);
    ASSERT_TRUE(copy && copy->Is(VMovB32)) << PrintMachineInst(&exp);
    ASSERT_TRUE(copy->IsSrcImmediate(0)) << PrintMachineInst(copy);
    EXPECT_EQ(copy->GetSrc(0)->Imm32(), expected[channel]) << PrintMachineInst(copy);
  }
}

TEST(Operands, NeighboursShareCopies) {
  LoweredProgram p(14);
  for (u32 i = 0; i < 5; ++i) p.b.Emit(VMulLoU32, p.x, 100);
  for (u32 i = 0; i < 2; ++i) p.b.Emit(VAddF64, p.vectors[0], 0.1);
  for (u32 i = 0; i < 2; ++i) p.b.Emit(VAndB32, Part(p.x, 1, 1), p.y);
  LegalizeOperands(p.cfg);
  EXPECT_EQ(VerifyMachineIr(p.cfg), "");
  for (const MachineOp op : {VMovB32, VMovB64, VBfeU32}) EXPECT_EQ(CountOf(p.cfg, op), 1u) << InfoOf(op).name;
}

// Neighbours share a literal that they give among literals of another width.
TEST(Operands, NeighboursShareALiteralBesideWiderOnes) {
  LoweredProgram p(14);
  SCMachineInst* const first = p.b.Emit(VMulLoU32, p.x, 100);
  std::vector<SCMachineInst*> scaled;
  for (u32 i = 0; i < 3; ++i) scaled.push_back(p.b.Emit(VLdexpF64, 4294967297.0, 100));
  LegalizeOperands(p.cfg);
  EXPECT_EQ(VerifyMachineIr(p.cfg), "");
  for (const SCMachineInst* inst : scaled) EXPECT_EQ(inst->GetSrc(1), first->GetSrc(1)) << PrintMachineInst(inst);
  EXPECT_FALSE(first->GetSrcDef(1)->flags.Has(MachineInstFlag::LegalizationCopy));
}

// A source that reads one dword of a wide immediate reads an immediate of that dword, so that its neighbours share a
// copy of a literal with it only where they read the same dword.
TEST(Operands, NeighboursShareALiteralOnlyWithTheDwordThatTheyRead) {
  LoweredProgram p(14);
  std::vector<SCMachineInst*> maxima = {p.b.Emit(VMaxU32, 0, p.x)};
  maxima[0]->SetSrcImm64(0, 1000);
  maxima[0]->SetSrcPart(0, maxima[0]->GetSrc(0), 4, 4);
  for (u32 i = 0; i < 4; ++i) maxima.push_back(p.b.Emit(VMaxU32, 1000, p.x));
  for (SCMachineInst* max : maxima) p.Output(max);
  ASSERT_NO_FATAL_FAILURE(p.Execute({{Inputs{3}}}));
  EXPECT_EQ(p.Result(0, 0), 3u);
  for (u32 i = 1; i < 5; ++i) EXPECT_EQ(p.Result(i, 0), 1000u) << i;
}

// The sub-dword form has no output modifier, and forms its result in the register that a partial destination keeps
// the other bytes of: a scaled instruction reads its fields from extracts, and a value that it keeps which is not in a
// VGPR is copied into one.
TEST(Operands, TheSubDwordFormTakesNoScalingAndKeepsOnlyVgprs) {
  LoweredProgram p(15);
  SCMachineInst* const scaled = p.b.Emit(VAddF32, Part(p.y, 2, 2), p.x);
  scaled->AsValu()->omod = OutputModifier::Times2;
  p.Output(scaled);
  SCMachineInst* const half = p.b.Emit(VCvtF16F32, p.x);
  half->AsValu()->SetPartialDst(0, 2, Lo(p.scalars[1]).slot);
  p.Output(half->SetNewDst(0, OperandKind::VirtualVgpr, 4));
  ASSERT_NO_FATAL_FAILURE(p.Execute({{Inputs{std::bit_cast<u32>(1.0f), 0xAAAABBBB}}}));
  EXPECT_EQ(p.Result(0, 0), std::bit_cast<u32>(2.0f));
  EXPECT_EQ(p.Result(1, 0), 0xAAAA3C00u);
}

// A copy of a literal holds it in the lanes that ran when it was made: a change of EXEC ends the run that shares it.
TEST(Operands, NeighboursShareALiteralOnlyUntilExecChanges) {
  LoweredProgram p(14);
  std::vector<SCMachineInst*> maxima;
  for (u32 i = 0; i < 4; ++i) maxima.push_back(p.b.Emit(VMaxU32, 1000, p.x));
  p.b.EmitTo(kExecReg, SMovB64, ~u64{0});
  maxima.push_back(p.b.Emit(VMaxU32, 1000, p.x));
  for (SCMachineInst* max : maxima) p.Output(max);
  LegalizeOperands(p.cfg);
  EXPECT_EQ(VerifyMachineIr(p.cfg), "");
  const SCMachineInst* const copy = maxima[0]->GetSrcDef(0);
  ASSERT_TRUE(copy && copy->Is(VMovB32));
  for (u32 i = 1; i < 4; ++i) EXPECT_EQ(maxima[i]->GetSrcDef(0), copy) << i;
  EXPECT_TRUE(maxima[4]->IsSrcImmediate(0)) << PrintMachineInst(maxima[4]);
}

// A lone negation becomes the subtract where it would need the long form; the sub-dword form carries it as it is.
TEST(Operands, TheSubDwordFormKeepsALoneNegation) {
  for (const u32 generation : {14u, 15u}) {
    LoweredProgram p(generation);
    SCMachineInst* const add = p.b.Emit(VAddF16, p.x, Neg(Part(p.y, 2, 2)));
    p.Output(add);
    LegalizeOperands(p.cfg);
    EXPECT_EQ(VerifyMachineIr(p.cfg), "") << generation;
    const bool selects = generation == 15;
    EXPECT_EQ(add->Opcode(), selects ? VAddF16 : VSubF16) << generation;
    EXPECT_EQ(add->AsValu()->GetSrcNeg(1), selects) << generation;
    EXPECT_EQ(add->GetSrcSlot(1).offset, selects ? 2u : 0u) << generation;
  }
}

// A byte or a half that ends at the top of its dword is a shift right; any other is a bit-field extract of its dword.
TEST(Operands, FieldsBecomeShiftsOrExtractsOfTheirDword) {
  struct Case {
    u32 offset, size;
    SrcExtension extension;
    MachineOp opcode;
    u32 dwordOffset, firstBit;
  };
  const Case cases[] = {
      {1, 1, SrcExtension::Zero, VBfeU32, 0, 8},      {3, 1, SrcExtension::Zero, VLshrrevB32, 0, 24},
      {2, 2, SrcExtension::Sign, VAshrrevI32, 0, 16}, {0, 2, SrcExtension::Sign, VBfeI32, 0, 0},
      {4, 2, SrcExtension::Zero, VBfeU32, 4, 0},      {6, 2, SrcExtension::Zero, VLshrrevB32, 4, 16},
  };
  for (const Case& c : cases) {
    MachineIrFixture f;
    SCMachineInst* const pair = f.Input(MachineReg::NewVgpr(8));
    SCMachineInst* const reader = f.b.Emit(VAddU32, Part(pair, c.offset, c.size), 1);
    SCSubDwordExpander().Expand(*reader, 0, c.extension);
    const SCMachineInst* const field = reader->GetSrcDef(0);
    ASSERT_TRUE(field && field->Is(c.opcode)) << c.offset << ", " << c.size;
    EXPECT_EQ(reader->GetSrcSlot(0).offset, 0u);
    EXPECT_EQ(reader->GetSrcSlot(0).size, 4u);
    EXPECT_EQ(field->Next(), reader);
    const bool isShift = c.opcode == VLshrrevB32 || c.opcode == VAshrrevI32;
    const SCMachineSrcSlot value = field->GetSrcSlot(isShift ? 1 : 0);
    EXPECT_EQ(value.operand, pair->GetDst());
    EXPECT_EQ(value.offset, c.dwordOffset);
    EXPECT_EQ(value.size, 4u);
    EXPECT_EQ(field->GetSrc(isShift ? 0 : 1)->Imm32(), c.firstBit);
    if (!isShift) {
      EXPECT_EQ(field->GetSrc(2)->Imm32(), 8 * c.size);
    }
  }
}

// A field of an immediate becomes the immediate of the field's value: an extract of the immediate would need a literal
// in the long encoding, which some generations do not take.
TEST(Operands, FieldsOfImmediatesBecomeImmediates) {
  struct Case {
    u64 value;
    u32 offset, size;
    SrcExtension extension;
    u32 field;
  };
  const Case cases[] = {
      {0x11223344, 1, 1, SrcExtension::Zero, 0x33},
      {0x000080FF, 0, 2, SrcExtension::Sign, 0xFFFF80FF},
      {0x8877665544332211, 6, 2, SrcExtension::Zero, 0x8877},
  };
  for (const Case& c : cases) {
    MachineIrFixture f;
    SCMachineInst* const reader = f.b.Emit(VAddU32, f.Input(), 1);
    c.value > UINT32_MAX ? reader->SetSrcImm64(1, c.value) : reader->SetSrcImm32(1, u32(c.value));
    reader->MutableSrcSlot(1).offset = u16(c.offset);
    reader->MutableSrcSlot(1).size = u16(c.size);
    SCSubDwordExpander().Expand(*reader, 1, c.extension);
    ASSERT_TRUE(reader->IsSrcImmediate(1)) << c.offset;
    EXPECT_EQ(reader->GetSrc(1)->Imm32(), c.field) << c.offset;
    EXPECT_EQ(reader->GetSrcSlot(1).size, 4u);
    EXPECT_FALSE(reader->Prev()->Is(VBfeU32, VBfeI32, VLshrrevB32, VAshrrevI32));
  }
}

// The two newest extracts are shared by the reads of their field in their block; a third field pushes the oldest out.
TEST(Operands, NeighbouringReadsOfAFieldShareItsExtract) {
  MachineIrFixture f;
  SCMachineInst* const x = f.Input();
  SCSubDwordExpander expander;
  const auto read = [&](MachineBuilder& b, u32 offset) {
    SCMachineInst* const reader = b.Emit(VAddU32, Part(x, offset, 1), 1);
    expander.Expand(*reader, 0, SrcExtension::Zero);
    return reader->GetSrcDef(0);
  };
  const SCMachineInst* const first = read(f.b, 0);
  EXPECT_EQ(read(f.b, 0), first);
  const SCMachineInst* const second = read(f.b, 1);
  EXPECT_NE(second, first);
  EXPECT_EQ(read(f.b, 0), first);
  read(f.b, 2);
  EXPECT_EQ(read(f.b, 1), second);
  EXPECT_NE(read(f.b, 0), first);

  SCMachineBlock* const later = f.NewBlock();
  f.entry->RemoveEdge(f.exit);
  f.entry->AddEdge(later);
  later->AddEdge(f.exit);
  MachineBuilder there = MachineBuilder::AtEnd(later);
  const SCMachineInst* const again = read(there, 1);
  EXPECT_NE(again, second);
  EXPECT_EQ(again->Block(), later);
}

// A copy into VGPRs takes its source's sign modifiers over only for a value of one or two dwords, onto the copy of the
// dword that holds the sign; a wider value keeps them on its reader.
// A division scale has no absolute-value bits: the copy of its source applies the modifier, and a constant, also one of
// 64 bits, takes it into its value.
TEST(Operands, ADivisionScaleLeavesNoAbsoluteValueOnItsSources) {
  for (const bool isWide : {false, true}) {
    LoweredProgram p(14);
    const u64 negative = isWide ? std::bit_cast<u64>(-2.5) : FloatBits(-2.5f);
    const MachineSrc constant = isWide ? MachineSrc(negative) : MachineSrc(u32(negative));
    const MachineSrc value = isWide ? MachineSrc(p.vectors[0]) : p.x;
    SCMachineInst* const scale = p.b.Emit(isWide ? VDivScaleF64 : VDivScaleF32, Abs(constant), value, Abs(value));
    p.Output(Part(scale, 0, isWide ? 8 : 4));
    LegalizeOperands(p.cfg);
    EXPECT_EQ(scale->AsValu()->absMask, 0u) << isWide;
    const SCMachineInst* const copy = scale->GetSrcDef(0);
    ASSERT_NE(copy, nullptr) << isWide;
    EXPECT_TRUE(copy->IsSrcImmediate(0) &&
                copy->GetSrc(0)->value == (isWide ? std::bit_cast<u64>(2.5) : FloatBits(2.5f)))
        << PrintMachineInst(copy);
    EXPECT_NE(scale->GetSrcDef(2), nullptr) << isWide;
  }
}

// A copy into scalar registers copies all that the source reads: one dword by a move of one, two by a move of two.
TEST(Operands, CopiesIntoScalarsCopyTheWholeSource) {
  for (const u32 dwords : {1u, 2u}) {
    MachineIrFixture f;
    SCMachineInst* const reader = f.b.Emit(dwords == 1 ? SAndB32 : SAndB64, f.Input(V(0, dwords)), 3);
    MoveSrcToSgpr(*reader, 0);
    const SCMachineInst* const copy = reader->GetSrcDef(0);
    ASSERT_NE(copy, nullptr) << dwords;
    EXPECT_TRUE(copy->Is(dwords == 1 ? SMovB32 : SMovB64) && copy->GetSrcSlot(0).size == 4 * dwords) << dwords;
    EXPECT_TRUE(reader->IsSrcSgpr(0) && reader->GetSrcSlot(0).size == 4 * dwords) << dwords;
    EXPECT_TRUE(copy->flags.Has(MachineInstFlag::LegalizationCopy)) << dwords;
  }
}

TEST(Operands, CopiesIntoVgprsTakeModifiersOnlyForOneOrTwoDwords) {
  for (const u32 dwords : {1u, 2u, 4u}) {
    MachineIrFixture f;
    SCMachineInst* const reader = f.b.Emit(VAddF32, Neg(Abs(f.Input(S(8, dwords)))), f.Input(V(0)));
    MoveSrcToVgpr(*reader, 0, MovedModifiers::AbsAndNeg);
    const bool takesThem = dwords <= 2;
    EXPECT_EQ(reader->AsValu()->GetSrcAbs(0) || reader->AsValu()->GetSrcNeg(0), !takesThem) << dwords;
    const SCMachineInst* const def = reader->GetSrcDef(0);
    ASSERT_NE(def, nullptr) << dwords;
    const SCMachineInst* const signDword = def->Is(Merge) ? def->GetSrcDef(dwords - 1) : def;
    ASSERT_TRUE(signDword && signDword->Is(VMovB32)) << dwords;
    EXPECT_EQ(signDword->AsValu()->GetSrcAbs(0) && signDword->AsValu()->GetSrcNeg(0), takesThem) << dwords;
    for (u32 k = 0; def->Is(Merge) && k + 1 < dwords; ++k) {
      EXPECT_FALSE(def->GetSrcDef(k)->AsValu()->GetSrcAbs(0) || def->GetSrcDef(k)->AsValu()->GetSrcNeg(0)) << dwords;
    }
  }
}

// The copy takes over the sign modifiers that it is asked to, each on its own, and the instruction keeps the others.
TEST(Operands, CopiesIntoVgprsTakeTheModifiersTheyAreAskedFor) {
  struct Case {
    MovedModifiers moved;
    bool copyAbs, copyNeg;
  };
  for (const Case& c : {Case{MovedModifiers::None, false, false}, Case{MovedModifiers::Abs, true, false},
                        Case{MovedModifiers::Neg, false, true}, Case{MovedModifiers::AbsAndNeg, true, true}}) {
    SCOPED_TRACE(int(c.moved));
    MachineIrFixture f;
    auto* const reader = f.b.Emit(VAddF32, Neg(Abs(f.Input(S(8)))), f.Input(V(0)))->AsValu();
    MoveSrcToVgpr(*reader, 0, c.moved);
    const auto* const copy = reader->GetSrcDef(0)->AsValu();
    ASSERT_TRUE(copy && copy->Is(VMovB32));
    EXPECT_EQ(copy->GetSrcAbs(0), c.copyAbs);
    EXPECT_EQ(copy->GetSrcNeg(0), c.copyNeg);
    EXPECT_EQ(reader->GetSrcAbs(0), !c.copyAbs);
    EXPECT_EQ(reader->GetSrcNeg(0), !c.copyNeg);
  }
}

// A constant lane mask goes into a scalar pair in one move where the move can hold it as a 64-bit constant, and is
// built of its halves otherwise. The sign extension of the single -1.0 is not such a constant: a 64-bit operand reads
// that code as the double -1.0, and a move of it has no encoding.
TEST(Operands, ConstantLaneMasksKeepTheirLanes) {
  struct Case {
    u64 mask;
    bool isOneMove;
  };
  const Case cases[] = {{~u64{0}, true},
                        {0x3FF0000000000000, true},
                        {0xFFFFFFFFBF800000, false},
                        {u64{1} << 32, false},
                        {0x12345678, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.mask);
    MachineIrFixture f(15);
    SCMachineInst* const select = f.b.Emit(VCndmaskB32, MachineSrc(c.mask), 1, 2);  // The long form, for the mask.
    LegalizeOperands(f.cfg);
    const SCMachineInst* const pair = select->GetSrcDef(0);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->Is(SMovB64), c.isOneMove);
    const u64 built =
        pair->Is(SMovB64) ? pair->GetSrc(0)->value : Make64(pair->GetSrc(0)->Imm32(), pair->GetSrc(1)->Imm32());
    EXPECT_EQ(built, c.mask);
    if (!c.isOneMove) continue;
    MachineProgram p(15);
    p.b.EmitTo(S(10, 2), SMovB64, MachineSrc(c.mask));
    gpu::Wave& wave = p.Run();
    EXPECT_EQ(Make64(wave.Sgpr(10), wave.Sgpr(11)), c.mask);
  }
}

// A select in the short form reads the value where the mask is set from a VGPR only: a scalar or a constant there,
// even an inline one, is copied into one, and the select keeps the short form.
TEST(Operands, AShortSelectCopiesASecondValueThatIsNoVgpr) {
  for (const u32 generation : {14u, 16u}) {
    const auto build = [&](LoweredProgram& p) {
      p.b.EmitTo(kVccReg, VCmpU32, p.x, p.y)->SetCondition(Lt);
      std::vector<SCMachineInst*> selects = {
          p.b.Emit(VCndmaskB32, MachineSrc(kVccReg), p.x, Lo(p.scalars[0])),
          p.b.Emit(VCndmaskB32, MachineSrc(kVccReg), p.x, 1000), p.b.Emit(VCndmaskB32, MachineSrc(kVccReg), p.x, 1),
          p.b.Emit(VCndmaskB32, MachineSrc(kVccReg), Hi(p.scalars[0]), Lo(p.scalars[0]))};
      for (SCMachineInst* const select : selects) p.Output(select);
      return selects;
    };
    LoweredProgram legalized(generation);
    const std::vector<SCMachineInst*> selects = build(legalized);
    LegalizeOperands(legalized.cfg);
    EXPECT_EQ(VerifyMachineIr(legalized.cfg), "");
    for (const SCMachineInst* const select : selects) {
      EXPECT_FALSE(select->AsValu()->NeedsVop3()) << generation << " " << PrintMachineInst(select);
      const SCMachineInst* const copy = select->GetSrcDef(2);
      ASSERT_NE(copy, nullptr) << generation;
      EXPECT_TRUE(copy->flags.Has(MachineInstFlag::LegalizationCopy) && copy->GetDst()->IsVgpr()) << generation;
    }

    LoweredProgram p(generation);
    build(p);
    constexpr Inputs kLanes[] = {{1, 2, 0}, {3, 2, 0}};
    ASSERT_NO_FATAL_FAILURE(p.Execute(kLanes));
    // The scalar is lane 0's x.
    EXPECT_EQ(p.Result(0, 0), 1u) << generation;
    EXPECT_EQ(p.Result(0, 1), 3u) << generation;
    EXPECT_EQ(p.Result(1, 0), 1000u) << generation;
    EXPECT_EQ(p.Result(1, 1), 3u) << generation;
    EXPECT_EQ(p.Result(2, 0), 1u) << generation;
    EXPECT_EQ(p.Result(2, 1), 3u) << generation;
  }
}

// A copy of a 64-bit literal is shared only if it holds the literal: one that negates its constant holds another value.
TEST(Operands, AWideLiteralSharesOnlyACopyOfItsOwnValue) {
  constexpr u64 kValue = 0x400921FB54442D18;  // pi
  for (const bool negates : {false, true}) {
    MachineIrFixture f;
    SCMachineInst* const earlier = f.b.Emit(VMovB64, negates ? Neg(MachineSrc(kValue)) : MachineSrc(kValue));
    f.b.Emit(VAddF64, earlier, f.Input(MachineReg::NewVgpr(8)));
    SCMachineInst* const reader = f.b.Emit(VAddF64, f.Input(MachineReg::NewVgpr(8)), kValue);
    MoveSrcToVgpr(*reader, 1);
    const SCMachineInst* const copy = reader->GetSrcDef(1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy == earlier, !negates) << negates;
    EXPECT_TRUE(copy->Is(VMovB64) && copy->GetSrc(0)->value == kValue && !copy->AsValu()->GetSrcNeg(0));
  }
}

// A 64-bit literal that an instruction cannot take is built in a pair of scalar registers just before it.
TEST(Operands, AWideLiteralIsBuiltInAScalarPairBeforeItsReader) {
  MachineIrFixture f;
  SCMachineInst* const reader = f.b.Emit(VAddF64, f.Input(MachineReg::NewVgpr(8)), u64{0x0000000100000002});
  SplitLiteral64(*reader, 1);
  const SCMachineInst* const merge = reader->GetSrcDef(1);
  ASSERT_TRUE(merge && merge->Is(Merge));
  EXPECT_EQ(merge->Next(), reader);
  const SCMachineInst* const halves[] = {merge->GetSrcDef(0), merge->GetSrcDef(1)};
  EXPECT_EQ(halves[0]->Next(), halves[1]);
  EXPECT_EQ(halves[1]->Next(), merge);
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_TRUE(halves[i]->Is(SMovB32));
    EXPECT_EQ(halves[i]->GetSrc(0)->Imm32(), 2 - i);
  }
  EXPECT_TRUE(merge->GetDst()->IsSgpr());
  EXPECT_EQ(merge->GetDst()->size, 8u);
}

TEST(Operands, DistantLdsUsesComputeTheirAddressAgain) {
  for (const auto& [generation, gap, sums] : {std::array<u32, 3>{13, 255, 1}, {13, 256, 2}, {15, 256, 1}}) {
    LoweredProgram p(generation);
    p.compiler->Options().Clear(Option::FoldLdsOffsets);
    SCMachineInst* const address = p.b.Emit(VAddU32, 16, p.laneOffset);
    p.b.Emit(DsReadB32, address);
    for (u32 i = 0; i < gap; ++i) p.b.Emit(VNotB32, p.y);
    p.b.Emit(DsReadB32, address);
    LegalizeOperands(p.cfg);
    EXPECT_EQ(CountOf(p.cfg, VAddCoU32), sums);
  }
}

// The sum that a distant use computes again saturates where the first one does.
TEST(Operands, DistantLdsUsesKeepTheClampOfTheirAddress) {
  LoweredProgram p(14);
  p.compiler->Options().Clear(Option::FoldLdsOffsets);
  SCMachineInst* const address = p.b.EmitWithCarry(VAddCoU32, 16, p.laneOffset);
  address->AsValu()->clamp = true;
  p.b.Emit(DsRead2st64B32, address);
  for (u32 i = 0; i < 300; ++i) p.b.Emit(VNotB32, p.y);
  const SCMachineInst* const distant = p.b.Emit(DsRead2st64B32, address);
  LegalizeOperands(p.cfg);
  const SCMachineInst* const copy = distant->GetSrcDef(memory_src::kAddress);
  ASSERT_NE(copy, address);
  EXPECT_TRUE(copy->AsValu()->clamp) << PrintMachineInst(copy);
}

// A sum of a scalar base and a constant that no instruction can take as it is: the copy of the sum still adds them.
TEST(Operands, DistantLdsUsesOfAScalarBaseReadTheSameWord) {
  for (const u32 generation : {13u, 14u}) {
    for (const u32 constant : {16u, 0x1234u}) {
      LoweredProgram p(generation);
      p.compiler->Options().Clear(Option::FoldLdsOffsets);
      p.b.EmitTo(kM0Reg, SMovB32, ~0u)->SetKept();
      SCMachineInst* const address = p.b.Emit(VAddU32, p.b.Emit(SAndB32, Lo(p.scalars[0]), 0xFC), constant);
      p.b.EmitVoid(DsWriteB32, address, p.y)->SetKept();
      MachineSrc chain = p.y;
      for (u32 i = 0; i < 300; ++i) chain = p.b.Emit(VNotB32, chain);
      p.Output(p.b.Emit(DsReadB32, address));
      p.Output(chain);
      ASSERT_NO_FATAL_FAILURE(p.Execute({{Inputs{0x40, 77}}}));
      EXPECT_EQ(p.Result(0, 0), 77u) << generation << " " << constant;
    }
  }
}

// An exchange of two elements returns both of the values that it replaces, one in each half of its result.
TEST(DataShare, AnExchangeOfTwoReturnsBothOldValues) {
  for (const u32 generation : {13u, 14u, 15u, 16u}) {
    LoweredProgram p(generation);
    p.b.EmitTo(kM0Reg, SMovB32, ~0u)->SetKept();
    SCMachineInst* const address = p.b.Emit(VMovB32, 0x40);
    const auto atElements = [](SCMachineInst* inst, u32 first, u32 second) {
      inst->Cast<SCMachineInstDs>().offset0 = first;
      inst->Cast<SCMachineInstDs>().offset1 = second;
      return inst;
    };
    atElements(p.b.EmitVoid(DsWrite2B32, address, p.x, p.y), 0, 1)->SetKept();
    SCMachineInst* const exchange = atElements(p.b.Emit(DsWrxchg2RtnB32, address, p.y, p.x), 0, 1);
    ASSERT_EQ(exchange->GetDst()->size, 8);
    p.Output(Dword(exchange, 0));
    p.Output(Dword(exchange, 1));
    ASSERT_NO_FATAL_FAILURE(p.Execute({{Inputs{5, 9}}}));
    EXPECT_EQ(p.Result(0, 0), 5u) << generation;
    EXPECT_EQ(p.Result(1, 0), 9u) << generation;
  }
}

// A memory instruction takes its address from a whole VGPR: one that it reads through a part of a register is that
// part, extracted, and not the whole dword that holds it.
TEST(Operands, AnAddressReadThroughAPartOfARegisterIsThatPart) {
  for (const u32 generation : {13u, 14u, 15u, 16u}) {
    LoweredProgram p(generation);
    p.b.EmitTo(kM0Reg, SMovB32, ~0u)->SetKept();
    const MachineSrc address = Part(p.x, 2, 2);
    p.b.EmitVoid(DsWriteB32, address, p.y)->SetKept();
    const u32 shared = p.Output(p.b.Emit(DsReadB32, address));
    SCMachineInst* const load =
        AtByteOffset(p.b.EmitTo(MachineReg::NewVgpr(4), BufferLoadDword, address, 0, p.dataBuffer));
    load->Cast<SCMachineInstBuffer>().offen = true;
    const u32 loaded = p.Output(load);
    std::vector<u32> data(gpu::kWaveSize);
    for (u32 i = 0; i < data.size(); ++i) data[i] = 0x5A00 + i;
    std::vector<Inputs> lanes;
    for (u64 i = 0; i < gpu::kWaveSize; ++i) lanes.push_back({(i * 4) << 16 | 0xFFFC, 100 + i, 0});
    ASSERT_NO_FATAL_FAILURE(p.Execute(lanes, data));
    for (u32 lane = 0; lane < gpu::kWaveSize; ++lane) {
      EXPECT_EQ(p.Result(shared, lane), 100 + lane) << "generation " << generation << ", lane " << lane;
      EXPECT_EQ(p.Result(loaded, lane), data[lane]) << "generation " << generation << ", lane " << lane;
    }
  }
}

// A merge puts each source in dwords of its own, from the bottom: the two halves of one dword become the low halves of
// two dwords, the high half moved down, and not a 64-bit move of the dword that holds them; nor is a half beside a move
// of the next dword a 64-bit move. A part of a scalar dword moves down on the scalar unit.
TEST(Operands, AMergeOfTheHalvesOfADwordMovesEachHalfToADword) {
  for (const u32 generation : {13u, 14u, 15u, 16u}) {
    LoweredProgram p(generation);
    const u32 merged = p.Output(p.b.EmitTo(MachineReg::NewVgpr(8), Merge, Part(p.x, 0, 2), Part(p.x, 2, 2)));
    const u32 moved =
        p.Output(p.b.EmitTo(MachineReg::NewVgpr(8), Merge, Part(p.x, 2, 2), p.b.Emit(VMovB32, Part(p.x, 4, 4))));
    const MachineSrc s = Lo(p.scalars[0]);
    const u32 scalar = p.Output(p.b.EmitTo(MachineReg::NewSgpr(8), Merge, Part(s, 2, 2), Part(s, 1, 1)));
    std::vector<Inputs> lanes;
    for (u64 i = 0; i < gpu::kWaveSize; ++i)
      lanes.push_back({0x1111'2222'0000'0000 | (i + 1) << 16 | (0xFF00 + i), 0, 0});
    ASSERT_NO_FATAL_FAILURE(p.Execute(lanes));
    for (u32 lane = 0; lane < gpu::kWaveSize; ++lane) {
      EXPECT_EQ(p.Result(merged, lane) & 0xFFFF, 0xFF00 + lane) << "generation " << generation << ", lane " << lane;
      EXPECT_EQ(p.Result(merged + 1, lane) & 0xFFFF, lane + 1) << "generation " << generation << ", lane " << lane;
      EXPECT_EQ(p.Result(moved, lane) & 0xFFFF, lane + 1) << "generation " << generation << ", lane " << lane;
      EXPECT_EQ(p.Result(moved + 1, lane), 0x11112222u) << "generation " << generation << ", lane " << lane;
      // The scalar inputs are those of lane 0.
      EXPECT_EQ(p.Result(scalar, lane) & 0xFFFF, 1u) << "generation " << generation << ", lane " << lane;
      EXPECT_EQ(p.Result(scalar + 1, lane) & 0xFF, 0xFFu) << "generation " << generation << ", lane " << lane;
    }
  }
}

// A buffer load whose address is a half of a scalar register is the same in every lane, and reads through that half
// alone, whether it stays a vector load or becomes a scalar one; so does a load through a half of a VGPR that holds
// the same in every lane.
TEST(Operands, AUniformLoadThroughAHalfOfARegisterReadsThatHalf) {
  for (const u32 generation : {13u, 14u, 15u, 16u}) {
    for (const bool peephole : {true, false}) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << (peephole ? "" : ", no patterns"));
      LoweredProgram p(generation);
      if (!peephole) p.compiler->Options().Clear(Option::Peephole);
      const MachineSrc s = Lo(p.scalars[0]);
      const auto load = [&](MachineSrc address) {
        SCMachineInst* const inst =
            AtByteOffset(p.b.EmitTo(MachineReg::NewVgpr(4), BufferLoadDword, address, 0, p.dataBuffer));
        inst->Cast<SCMachineInstBuffer>().offen = true;
        return p.Output(inst);
      };
      const u32 low = load(Part(s, 0, 2)), high = load(Part(s, 2, 2)), vector = load(Part(p.x, 0, 2));
      std::vector<u32> data(gpu::kWaveSize);
      for (u32 i = 0; i < data.size(); ++i) data[i] = 0x5A00 + i;
      const u64 address = u64{12 * 4} << 16 | 20 * 4;
      const std::vector<Inputs> lanes = {{address, 0, 0}};
      ASSERT_NO_FATAL_FAILURE(p.Execute(lanes, data));
      for (u32 lane = 0; lane < gpu::kWaveSize; ++lane) {
        EXPECT_EQ(p.Result(low, lane), data[20]) << "lane " << lane;
        EXPECT_EQ(p.Result(high, lane), data[12]) << "lane " << lane;
        EXPECT_EQ(p.Result(vector, lane), data[20]) << "lane " << lane;
      }
    }
  }
}

TEST(Operands, PackedSourcesEndUpInOneRegister) {
  LoweredProgram p(16);
  const MachineSrc s = Lo(p.scalars[0]), t = Lo(p.scalars[1]);
  const MachineSrc halves[] = {Part(p.x, 0, 2), Part(p.x, 2, 2), Abs(Part(p.y, 2, 2)),
                               Part(p.y, 1, 1), Part(s, 0, 2),   Neg(Part(t, 2, 2)),
                               Part(t, 2, 2),   Imm16(0),        Imm16(0x4321)};
  std::vector<SCMachineInst*> packed;
  for (const MachineSrc& low : halves) {
    for (const MachineSrc& high : halves) {
      for (const MachineOp op : {VPkAddF16, VPkAddU16}) packed.push_back(p.b.Emit(op, low, high, low, high));
    }
  }
  LegalizeOperands(p.cfg);
  EXPECT_EQ(VerifyMachineIr(p.cfg), "");
  for (const SCMachineInst* inst : packed) {
    for (const u32 low : {0, 2}) {
      EXPECT_TRUE(inst->IsSrcImmediate(low) || inst->GetSrc(low) == inst->GetSrc(low + 1)) << PrintMachineInst(inst);
    }
  }
}

// The register that a pair is joined into holds the halves that the pair names, whichever half of its register each
// one is. The packed instruction itself is no program: the register is stored in its stead.
TEST(Operands, PackedSourcesJoinTheHalvesTheyName) {
  LoweredProgram p(16);
  const MachineSrc s = Lo(p.scalars[0]), t = Lo(p.scalars[1]);
  const MachineSrc halves[] = {Part(p.x, 0, 2), Part(p.x, 2, 2), Part(p.y, 2, 2), Part(p.y, 1, 1, SrcExtension::Zero),
                               Part(s, 0, 2),   Part(t, 2, 2),   Part(p.y, 1, 2), Part(p.y, 1, 1, SrcExtension::Sign),
                               Imm16(0),        Imm16(0x4321)};
  const Inputs scalarLane{0x1111AAAA, 0x2222BBBB}, vectorLane{0x3333CCCC, 0x4455DDEE};
  const u32 values[] = {0xCCCC, 0x3333, 0x4455, 0xDD, 0xAAAA, 0x2222, 0x55DD, 0xFFDD, 0, 0x4321};
  const auto isScalar = [&](u32 half) { return half == 4 || half == 5; };
  std::vector<std::pair<u32, u32>> expected;
  std::vector<SCMachineInst*> packed;
  for (u32 low = 0; low < std::size(halves); ++low) {
    for (u32 high = 0; high < std::size(halves); ++high) {
      // A scalar pack and a shift of both halves, which no generation has.
      if ((isScalar(low) && isScalar(high) && low != high) || (low == 7 && high == 7)) continue;
      packed.push_back(p.b.Emit(VPkAddU16, halves[low], halves[high], halves[low], halves[high]));
      expected.emplace_back(values[low], values[high]);
    }
  }
  LegalizeOperands(p.cfg);
  std::vector<std::pair<u32, u32>> offsets;
  for (const SCMachineInst* inst : packed) {
    const SCMachineSrcSlot low = inst->GetSrcSlot(0), high = inst->GetSrcSlot(1);
    ASSERT_EQ(low.operand, high.operand) << PrintMachineInst(inst);
    p.Output(ContainingDword(low));
    offsets.emplace_back(low.offset % 4, high.offset % 4);
  }
  for (SCMachineInst* inst : packed) inst->Unlink();
  ASSERT_NO_FATAL_FAILURE(p.Execute({{scalarLane, vectorLane}}));
  for (u32 i = 0; i < packed.size(); ++i) {
    const u32 joined = p.Result(i, 1);
    EXPECT_EQ(ExtractBits(joined, 8 * offsets[i].first, 16), expected[i].first) << i;
    EXPECT_EQ(ExtractBits(joined, 8 * offsets[i].second, 16), expected[i].second) << i;
  }
}

TEST(Operands, FormsThatNoCopyMendsFailTheCompile) {
  LoweredProgram p(14);
  p.Output(p.b.EmitTo(MachineReg::NewSgpr(4), SBufferLoadDwordx, p.dataBuffer, p.x, 0));
  EXPECT_EQ(p.TryCompile(), SCError::Unsupported);
}

// The walk leaves an instruction that no copy mends as it was, goes on with the next one, and says so at its end; the
// pass then fails the compile. A relative move without its index is such an instruction.
TEST(Operands, AFormThatNoCopyMendsIsLeftAsItWasAndTheWalkGoesOn) {
  for (const bool hasUnsupportedForms : {false, true}) {
    MachineProgram p(14, SCStage::Pixel);
    std::vector<std::pair<SCMachineInst*, std::string>> unsupported;
    if (hasUnsupportedForms) {
      for (SCMachineInst* const inst : {p.b.EmitTo(V(1), VMovrelsB32, V(2)),
                                        p.b.EmitTo(V(3), VInterpMovF32, MachineReg::Of(OperandKind::Attribute, 0), 3),
                                        p.b.EmitTo(V(4), VMadakF32, V(5), V(6), 1000.0f)}) {
        if (inst->Is(VMadakF32)) inst->AsValu()->omod = OutputModifier::Times2;
        unsupported.emplace_back(inst, PrintMachineInst(inst));
      }
    }
    SCMachineInst* const sub = p.b.EmitTo(V(7), VSubF32, V(8), Lo(MachineReg::NewSgpr(4)));
    SCOperandLegalizeVisitor visitor(p.cfg);
    EXPECT_EQ(visitor.Run(), hasUnsupportedForms);
    EXPECT_EQ(sub->Opcode(), VSubrevF32) << hasUnsupportedForms;
    for (const auto& [inst, printed] : unsupported) {
      EXPECT_TRUE(inst->IsLinked());
      EXPECT_EQ(PrintMachineInst(inst), printed);
    }
    if (hasUnsupportedForms) {
      EXPECT_TRUE(visitor.UnsupportedForm().starts_with("a relative move names no index")) << visitor.UnsupportedForm();
      EXPECT_EQ(p.compiler->Try([&] { LegalizeOperands(p.cfg); }), SCError::Unsupported);
    }
  }
}

// A permute by a constant selector that takes one whole source is a move, and one of a field at the start of its
// register zero-extends the field by its selector. (The pack of two half floats that a permute of their halves could
// become is in no generation, so that permute stays.)
TEST(Operands, ConstantPermutesBecomeMovesOrNarrowerSelectors) {
  LoweredProgram p(16);
  const MachineSrc halfX = p.b.Emit(VCvtF16F32, p.x), halfY = p.b.Emit(VCvtF16F32, p.y);
  const MachineSrc lowByte = Part(p.vectors[2], 0, 1);
  p.Output(p.b.Emit(VPermB32, halfX, halfY, 0x05040100u));
  p.Output(p.b.Emit(VPermB32, p.x, p.y, 0x03020100u));
  p.Output(p.b.Emit(VPermB32, p.x, lowByte, 0x07060504u));
  p.Output(p.b.Emit(VPermB32, p.x, lowByte, 0x00010203u));
  ASSERT_NO_FATAL_FAILURE(p.Execute({{{FloatBits(2), FloatBits(5), 0x44332211}}}));
  const u32 expected[] = {0x40004500, FloatBits(5), FloatBits(2), 0x11000000};
  for (u32 i = 0; i < std::size(expected); ++i) EXPECT_EQ(p.Result(i, 0), expected[i]) << i;
  EXPECT_EQ(CountOf(p.cfg, VPermB32), 2u);
  EXPECT_EQ(CountOf(p.cfg, VBfeU32) + CountOf(p.cfg, VAndB32), 0u);
}

// Vector memory takes its addresses and data in whole VGPRs, and a scalar offset in an SGPR unless it is inline.
TEST(Operands, MemoryAccessesTakeTheirSourcesWhereTheyCanBeRead) {
  LoweredProgram p(14);
  const MachineSrc scalar = Lo(p.scalars[0]), descriptor = p.dataBuffer;
  const auto buffer = [&](MachineOp op, MachineSrc address, MachineSrc offset, bool offen) {
    auto& access = AtByteOffset(p.b.EmitVoid(op, address, offset, p.x, descriptor))->Cast<SCMachineInstBuffer>();
    access.offen = offen;
    return &access;
  };
  SCMachineInst* const indexed = buffer(BufferStoreDword, scalar, 64, true);
  SCMachineInst* const unaddressed = buffer(BufferStoreDword, scalar, 65, false);
  SCMachineInst* const highHalf =
      AtByteOffset(p.b.EmitVoid(BufferStoreShort, p.y, 0, Part(p.vectors[1], 2, 2), descriptor));
  SCMachineInst* const lowHalf =
      AtByteOffset(p.b.EmitVoid(BufferStoreShort, p.y, 0, Part(p.vectors[1], 0, 2), descriptor));
  SCMachineInst* const flat = p.b.Emit(FlatLoadDword, p.x);
  SCMachineInst* const global = p.b.Emit(GlobalLoadDword, p.scalars[1], scalar);
  SCMachineInst* const globalVector = p.b.Emit(GlobalLoadDword, p.vectors[1], scalar);
  SCMachineInst* const scratch = p.b.Emit(ScratchLoadDword, p.x, 0);
  SCMachineInst* const image = p.b.EmitVoid(ImageStore, p.x, MachineSrc(), 3, descriptor);
  LegalizeOperands(p.cfg);

  EXPECT_TRUE(indexed->IsSrcVgpr(0) && indexed->IsSrcImmediate(1));
  EXPECT_TRUE(unaddressed->IsSrcSgpr(0) && unaddressed->IsSrcSgpr(1));
  EXPECT_TRUE(unaddressed->GetSrcDef(1)->Is(SMovB32));
  const SCMachineInst* const shifted = highHalf->GetSrcDef(2);
  ASSERT_TRUE(shifted->Is(VLshrrevB32)) << shifted->Info().name;
  EXPECT_EQ(shifted->GetSrc(0)->Imm32(), 16u);
  EXPECT_TRUE(lowHalf->GetSrcDef(2)->Is(VBfeU32)) << lowHalf->GetSrcDef(2)->Info().name;
  EXPECT_EQ(lowHalf->GetSrcSlot(2).size, 4);
  ASSERT_TRUE(flat->GetSrcDef(0)->Is(Merge));
  EXPECT_EQ(flat->GetSrcSlot(0).size, 8);
  EXPECT_TRUE(flat->IsSrcVgpr(0));
  EXPECT_TRUE(global->IsSrcSgpr(0) && global->IsSrcVgpr(1));
  EXPECT_TRUE(globalVector->IsSrcSgpr(1));
  EXPECT_TRUE(scratch->IsSrcSgpr(1));
  EXPECT_TRUE(image->IsSrcVgpr(2));
}

// A flat interpolation names its vertex by one of three codes, and nothing else stands there.
TEST(Operands, AFlatInterpolationNamesAVertex) {
  const std::pair<u32, bool> cases[] = {{2, true}, {0, true}, {1, true}, {3, false}};
  for (const auto& [vertex, isLegal] : cases) {
    MachineProgram p(14, SCStage::Pixel);
    SCMachineInst* const mov = p.b.EmitTo(V(1), VInterpMovF32, MachineReg::Of(OperandKind::Attribute, 0), vertex);
    EXPECT_EQ(p.compiler->Try([&] { LegalizeOperands(p.cfg); }), isLegal ? SCError::None : SCError::Unsupported)
        << vertex;
    EXPECT_EQ(mov->GetSrc(1)->value, vertex);
  }
}

// A packed interpolation is two interpolations of halves on every generation, joined by a byte permute where the
// generation has one and by shifts and an or elsewhere. (Interpolating into the upper half of the other result, which
// keeps no half of another register, would lose the lower half: the software GPU shows that in the pattern rules.)
TEST(Operands, APackedInterpolationBecomesTwoJoinedOnEveryGeneration) {
  for (const u32 generation : {13u, 14u, 15u, 16u}) {
    MachineProgram p(generation, SCStage::Pixel, SCChipFlag::DebugInfo);
    const MachineSrc m0 = EmitM0Copy(p.b, 4);
    auto& packed = p.b.EmitTo(V(1), VPkInterpP2F16, MachineReg::Of(OperandKind::Attribute, 1),
                              MachineReg::Of(OperandKind::Attribute, 6), V(2), V(3), V(4), m0)
                       ->Cast<SCMachineInstVintrp>();
    packed.highHalf = 3;
    p.cfg.DebugInfo().AddRecord(packed.Id(), 0, 0, 7);
    SCMachineInst* const reader = p.b.EmitTo(V(5), VMovB32, packed.GetDst());
    EXPECT_FALSE(SCOperandLegalizeVisitor(p.cfg).Run()) << generation;
    EXPECT_FALSE(packed.IsLinked());
    const SCMachineInst* const join = reader->GetSrcDef(0);
    // The join, which writes the packed result, takes over what the debugger knows of it.
    EXPECT_EQ(p.cfg.DebugInfo().CountRecords(join->Id()), 1u) << generation;
    EXPECT_EQ(p.cfg.DebugInfo().CountRecords(packed.Id()), 0u) << generation;
    EXPECT_TRUE(join->Is(generation >= 15 ? VPermB32 : VOrB32)) << generation << ": " << PrintMachineInst(join);
    std::vector<const SCMachineInstVintrp*> halves;
    for (const SCMachineInst* inst : p.entry->Insts()) {
      if (inst->Is(VInterpP2F16)) halves.push_back(&inst->Cast<SCMachineInstVintrp>());
    }
    ASSERT_EQ(halves.size(), 2u) << generation;
    for (const u32 half : {0u, 1u}) {
      EXPECT_EQ(halves[half]->highHalf, 1u) << generation;
      EXPECT_EQ(halves[half]->GetSrcSlot(0).FirstReg(), half == 0 ? 1 : 6) << generation;
      EXPECT_EQ(halves[half]->GetSrcSlot(2).FirstReg(), half == 0 ? 2 : 3) << generation;
    }
  }
}

// A whole-wave if that compares two constants reads the second from scalar registers; one with a register keeps it.
TEST(Operands, AWholeWaveIfOnTwoConstantsReadsTheSecondFromScalars) {
  LoweredProgram p(14);
  SCMachineInst* const constants = p.b.Compare(IfWvU32, Lt, 5, 7);
  SCMachineInst* const scalar = p.b.Compare(IfWvU32, Lt, Lo(p.scalars[0]), 7);
  SCMachineInst* const wide = p.b.Compare(IfWvI64, Lt, u64{0xFFFFFFFFFFFFFFFD}, u64{0x500000007});
  LegalizeOperands(p.cfg);
  EXPECT_TRUE(constants->IsSrcImmediate(0) && constants->IsSrcSgpr(1));
  EXPECT_EQ(constants->GetSrcDef(1)->GetSrc(0)->Imm32(), 7u);
  EXPECT_TRUE(scalar->IsSrcImmediate(1));
  ASSERT_TRUE(wide->IsSrcSgpr(1));
  const SCMachineInst* const joined = wide->GetSrcDef(1);
  ASSERT_TRUE(joined->Is(Merge)) << joined->Info().name;
  EXPECT_TRUE(joined->GetSrcDef(0)->Is(SMovB32) && joined->GetSrcDef(1)->Is(SMovB32));
  EXPECT_EQ(joined->GetSrcDef(0)->GetSrc(0)->Imm32(), 7u);
  EXPECT_EQ(joined->GetSrcDef(1)->GetSrc(0)->Imm32(), 5u);
}

// A scalar access that no copy mends fails the compile, but the visit still legalizes what it can of it: a scratch
// load gets its literal base, its long offset and its width mended. A base in VGPRs is left where it is, whatever its
// width: no copy brings lanes that may differ into one SGPR, and a wide one is no literal to split.
TEST(Operands, ScalarAccessesThatStayAreStillLegalized) {
  struct Case {
    const char* name;
    std::function<SCMachineInst*(LoweredProgram&)> emit;
    const char* reason;  // Null: the access is legal afterwards.
  };
  const Case cases[] = {
      {"scratch load",
       [](LoweredProgram& p) {
         return p.b.EmitTo(MachineReg::NewSgpr(12), SScratchLoadDwordx, u64{0x100000000}, 1024, 0);
       },
       "there is no scalar scratch access"},
      {"scratch store",
       [](LoweredProgram& p) { return p.b.EmitVoid(SScratchStoreDwordx, u64{0x100000000}, 2048, 0, p.scalars[0]); },
       "there is no scalar scratch access"},
      {"second offset 5",
       [](LoweredProgram& p) { return p.b.EmitTo(MachineReg::NewSgpr(4), SBufferLoadDwordx, p.dataBuffer, 0, 5); },
       "a scalar access has only one offset"},
      {"second offset 0",
       [](LoweredProgram& p) { return p.b.EmitTo(MachineReg::NewSgpr(4), SBufferLoadDwordx, p.dataBuffer, 0, 0); },
       nullptr},
      {"load of five dwords",
       [](LoweredProgram& p) { return p.b.EmitTo(MachineReg::NewSgpr(20), SBufferLoadDwordx, p.dataBuffer, 0, 0); },
       "no scalar load has this size"},
      {"load without a result", [](LoweredProgram& p) { return p.b.EmitVoid(SBufferLoadDwordx, p.dataBuffer, 0, 0); },
       nullptr},
      {"load offset in M0",
       [](LoweredProgram& p) {
         return p.b.EmitTo(MachineReg::NewSgpr(4), SBufferLoadDwordx, p.dataBuffer, EmitM0Copy(p.b, 4), 0);
       },
       "the offset of a scalar load is not scalar"},
      {"store offset in an SGPR",
       [](LoweredProgram& p) {
         return p.b.EmitVoid(SBufferStoreDwordx, p.dataBuffer, Lo(p.scalars[1]), 0, Lo(p.scalars[0]));
       },
       "a scalar store takes its offset from M0"},
      {"store offset in M0",
       [](LoweredProgram& p) {
         return p.b.EmitVoid(SBufferStoreDwordx, p.dataBuffer, EmitM0Copy(p.b, 4), 0, Lo(p.scalars[0]));
       },
       nullptr},
      {"store of three dwords",
       [](LoweredProgram& p) {
         return p.b.EmitVoid(SBufferStoreDwordx, p.dataBuffer, 0, 0, p.b.EmitTo(MachineReg::NewSgpr(12), SMovB32, 0));
       },
       "no scalar store has this size"},
      {"base in a VGPR", [](LoweredProgram& p) { return p.b.EmitTo(MachineReg::NewSgpr(4), SLoadDwordx, p.x, 0, 0); },
       "the base of a scalar access is a VGPR"},
      {"base in a VGPR pair",
       [](LoweredProgram& p) { return p.b.EmitTo(MachineReg::NewSgpr(4), SLoadDwordx, p.vectors[0], 0, 0); },
       "the base of a scalar access is a VGPR"},
  };
  for (const u32 generation : {13u, 14u, 15u, 16u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " on " << generation);
      LoweredProgram p(generation);
      SCMachineInst* const access = c.emit(p);
      const bool isStore = access->IsStore();
      const u32 before = CountOf(p.cfg, SMovB32);
      SCOperandLegalizeVisitor visitor(p.cfg);
      EXPECT_EQ(visitor.Run(), c.reason != nullptr);
      if (c.reason) {
        EXPECT_TRUE(visitor.UnsupportedForm().starts_with(c.reason)) << visitor.UnsupportedForm();
      }
      if (std::string_view(c.name).starts_with("scratch")) {
        ASSERT_TRUE(access->GetSrcDef(scalar_memory_src::kBase)->Is(Merge));
        // Generation 14 takes the offset as a literal, and 15 and 16 have room for it.
        const bool moved = generation == 13;
        EXPECT_EQ(access->IsSrcImmediate(scalar_memory_src::kOffset), !moved);
        if (isStore) {
          EXPECT_EQ(access->GetSrc(scalar_memory_src::kOffset)->IsM0(), moved);
        } else {
          EXPECT_EQ(access->GetDst()->size, 16u);
        }
      } else if (std::string_view(c.name).starts_with("base")) {
        EXPECT_TRUE(access->IsSrcVgpr(scalar_memory_src::kBase));
        EXPECT_EQ(CountOf(p.cfg, SMovB32), before);
      } else if (std::string_view(c.name).starts_with("load of five")) {
        EXPECT_EQ(access->GetDst()->size, 20u);
      }
    }
  }
}

// Without the form rewrites a scalar access keeps its width, and without scalar legalization its immediate offset.
TEST(Operands, ScalarAccessesFollowTheSwitches) {
  for (const bool forms : {false, true}) {
    for (const bool scalars : {false, true}) {
      SCOPED_TRACE(testing::Message() << "forms " << forms << ", scalars " << scalars);
      LoweredProgram p(13);
      SCMachineInst* const three = p.b.EmitTo(MachineReg::NewSgpr(12), SBufferLoadDwordx, p.dataBuffer, 1024, 0);
      SCMachineInst* const five = p.b.EmitTo(MachineReg::NewSgpr(20), SBufferLoadDwordx, p.dataBuffer, 1020, 0);
      const MachineSrc data = p.b.EmitTo(MachineReg::NewSgpr(12), SMovB32, 0);
      SCMachineInst* const store = p.b.EmitVoid(SBufferStoreDwordx, p.dataBuffer, 2048, 0, data);
      SCOperandLegalizeVisitor visitor(p.cfg, {.rewriteForms = forms, .legalizeScalarOperands = scalars});
      EXPECT_EQ(visitor.Run(), forms);
      EXPECT_EQ(three->GetDst()->size, forms ? 16u : 12u);
      EXPECT_EQ(five->GetDst()->size, 20u);
      EXPECT_EQ(three->IsSrcSgpr(scalar_memory_src::kOffset), scalars);
      EXPECT_TRUE(five->IsSrcImmediate(scalar_memory_src::kOffset));
      EXPECT_EQ(store->GetSrc(scalar_memory_src::kOffset)->IsM0(), scalars);
    }
  }
}

// A literal offset counts dwords, so a byte offset between them moves into a register even where literals are taken.
TEST(Operands, ScalarOffsetsBetweenDwordsLeaveTheLiteral) {
  LoweredProgram p(14);
  SCMachineInst* const between = p.b.EmitTo(MachineReg::NewSgpr(4), SBufferLoadDwordx, p.dataBuffer, 1026, 0);
  SCMachineInst* const whole = p.b.EmitTo(MachineReg::NewSgpr(4), SBufferLoadDwordx, p.dataBuffer, 4096, 0);
  const MachineSrc data = p.b.EmitTo(MachineReg::NewSgpr(4), SMovB32, 0);
  SCMachineInst* const store = p.b.EmitVoid(SBufferStoreDwordx, p.dataBuffer, 2050, 0, data);
  SCOperandLegalizeVisitor visitor(p.cfg, {.rewriteForms = true, .legalizeScalarOperands = true});
  visitor.Run();
  EXPECT_TRUE(between->IsSrcSgpr(scalar_memory_src::kOffset)) << PrintMachineInst(between);
  EXPECT_TRUE(whole->IsSrcImmediate(scalar_memory_src::kOffset)) << PrintMachineInst(whole);
  EXPECT_FALSE(store->IsSrcImmediate(scalar_memory_src::kOffset)) << PrintMachineInst(store);
}

// The hardware-register accesses and the other scalar instructions get every slot of their opcode, and nothing more.
TEST(Operands, InstructionsGetTheSlotsOfTheirOpcode) {
  LoweredProgram p(14);
  SCMachineInst* const unread = p.b.Insert(p.Create(VMovB32));
  unread->SetNewDst(0, OperandKind::VirtualVgpr, 4);
  // Instructions that name only their first source, of each class whose visit reads the others.
  std::vector<SCMachineInst*> halfRead;
  for (const MachineOp op : {VAndB32, VMulHiI32, VCmpU32, VCndmaskB32, VAddcCoU32, VMadakF32, VBfeI32, VDivFmasF32,
                             VDivScaleF32, VReceivelaneB32}) {
    SCMachineInst* const inst = p.b.Insert(p.Create(op));
    inst->SetSrc(0, p.x.slot.operand);
    inst->SetNewDst(0, op == VCmpU32 ? OperandKind::LaneMask : OperandKind::VirtualVgpr, op == VCmpU32 ? 8 : 4);
    halfRead.push_back(inst);
  }
  SCMachineInst* const setreg = p.b.EmitVoid(SSetregB32, 0x1801);
  SCMachineInst* const add = p.b.EmitTo(MachineReg::NewSgpr(), SAddU32, Lo(p.scalars[0]));
  SCMachineInst* const join = p.b.EmitVoid(SCbranchJoin, 7);
  LegalizeOperands(p.cfg);
  EXPECT_EQ(unread->GetNumSrcSlots(), 1u);
  for (const SCMachineInst* inst : halfRead) {
    EXPECT_EQ(inst->GetNumSrcSlots(), inst->GetNumFixedSrcs()) << PrintMachineInst(inst);
  }
  EXPECT_EQ(setreg->GetNumSrcSlots(), setreg->GetNumFixedSrcs());
  ASSERT_TRUE(setreg->IsSrcImmediate(0));
  EXPECT_EQ(setreg->GetSrc(0)->value, 0x1801u);
  EXPECT_EQ(setreg->GetSrc(1), nullptr);
  EXPECT_EQ(add->GetNumSrcSlots(), 2u);
  ASSERT_TRUE(join->IsSrcSgpr(0));
  EXPECT_TRUE(join->GetSrcDef(0)->Is(SMovB32));
  EXPECT_EQ(join->GetSrcDef(0)->GetSrc(0)->Imm32(), 7u);
}

// Offsets beyond the instruction's field go into a register: an SGPR for a load, M0 for a store. A load of three
// dwords loads four.
TEST_P(Operands, ScalarMemoryReachesEveryOffset) {
  constexpr u32 kOffsets[] = {0, 1020, 1024, 0xFFFFC, 0x100000};
  constexpr u32 kStoreOffsets[] = {4, 2048, 0xFFFF8, 0x100004}, kWideOffset = 0x100008, kPairOffset = 0x100020;
  std::vector<u32> data(kPairOffset / 4 + 2);
  for (u32 i = 0; i < data.size(); ++i) data[i] = 7 * i + 1;
  const bool stores = GetParam() >= 15;
  LoweredProgram p(GetParam());
  for (const u32 offset : kOffsets) {
    p.Output(p.b.EmitTo(MachineReg::NewSgpr(4), SBufferLoadDwordx, p.dataBuffer, offset, 0));
  }
  p.Output(p.b.EmitTo(MachineReg::NewSgpr(12), SBufferLoadDwordx, p.dataBuffer, kWideOffset, 0));
  for (u32 i = 0; stores && i < std::size(kStoreOffsets); ++i) {
    const MachineSrc value = p.b.Emit(SAddU32, Lo(p.scalars[0]), i);
    p.b.EmitVoid(SBufferStoreDwordx, p.dataBuffer, kStoreOffsets[i], 0, value)->SetKept();
  }
  if (stores) {
    const SCMachineInst* const pair = p.b.Emit(Merge, p.b.Emit(SMovB32, 5), p.b.Emit(SMovB32, 6));
    p.b.EmitVoid(SBufferStoreDwordx, p.dataBuffer, kPairOffset, 0, pair)->SetKept();
  }
  ASSERT_NO_FATAL_FAILURE(p.Execute({{Inputs{100}}}, data));

  for (u32 i = 0; i < std::size(kOffsets); ++i) EXPECT_EQ(p.Result(i, 0), data[kOffsets[i] / 4]) << kOffsets[i];
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(p.Result(std::size(kOffsets) + i, 0), data[kWideOffset / 4 + i]);
  if (!stores) return;
  const std::vector<u32> stored = p.bench.Download(p.dataAddress, u32(data.size()));
  for (u32 i = 0; i < std::size(kStoreOffsets); ++i)
    EXPECT_EQ(stored[kStoreOffsets[i] / 4], 100 + i) << kStoreOffsets[i];
  EXPECT_THAT((std::span(stored).subspan(kPairOffset / 4, 2)), testing::ElementsAre(5, 6));
}

}  // namespace
}  // namespace qor::test
