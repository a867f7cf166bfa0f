// The choice among the forms of ALU instructions, the fixed sequences, and what is refused.
#include "compiler/machine/encode/encode_visitor.h"
#include "compiler/machine/encode/export_variants.h"
#include "compiler/machine/encode/operand_encoder.h"
#include "tests/compiler/machine/encode/encode_fixture.h"

namespace qor::test {
namespace {

QOR_ON_EACH_GENERATION(Forms);

// The result is in v1, and is checked in lane 5. s[2:3] holds 7 and 9.
struct FormCase {
  const char* name;
  u32 words;  // 0 where the generations differ.
  u32 result;
  void (*emit)(MachineBuilder&);
  u32 firstGeneration = 13;
};

void FromScalar(MachineBuilder& b, i32 sgpr) { b.EmitTo(V(1), VMovB32, S(sgpr)); }

const FormCase kFormCases[] = {
    {"short form", 1, 12, [](MachineBuilder& b) { b.EmitTo(V(1), VAddCoU32, S(2), V(0)); }},
    {"scalar source 1", 2, u32(-2), [](MachineBuilder& b) { b.EmitTo(V(1), VSubCoU32, V(0), S(2)); }},
    {"literal", 2, 1005, [](MachineBuilder& b) { b.EmitTo(V(1), VAddCoU32, 1000, V(0)); }},
    {"modifiers", 2, FloatBits(-2), [](MachineBuilder& b) { b.EmitTo(V(1), VMulF32, Neg(Abs(-4.0f)), 0.5f); }},
    {"swapped compare", 2, 5,
     [](MachineBuilder& b) {
       b.EmitTo(kVccReg, VCmpU32, V(0), S(2))->SetCondition(Lt);
       b.EmitTo(V(1), VCndmaskB32, kVccReg, 0, V(0));
     }},
    {"masks in SGPRs", 6, 11,
     [](MachineBuilder& b) {
       b.EmitTo(V(2), VSubCoU32, 0, V(0))->SetDst(1, OperandKind::Sgpr, 4, 8);
       b.EmitTo(V(2), VAddcCoU32, V(0), V(0), S(4, 2))->SetDst(1, OperandKind::Sgpr, 6, 8);
       b.EmitTo(V(1), VCndmaskB32, S(6, 2), V(2), 0);
     }},
    {"constant of a multiply-add", 3, FloatBits(16),
     [](MachineBuilder& b) {
       b.EmitTo(V(2), VCvtF32U32, V(0));
       b.EmitTo(V(1), VMadmkF32, V(2), 2.2f, V(2));
     }},
    {"one scalar register read twice", 2, 54, [](MachineBuilder& b) { b.EmitTo(V(1), VMadU32U24, S(2), S(2), V(0)); }},
    {"shifted 64-bit constant", 2, 5, [](MachineBuilder& b) { b.EmitTo(V(0, 2), VMovB64, u64{5} << 32); }},
    {"64-bit literal", 4, 0x12345678, [](MachineBuilder& b) { b.EmitTo(V(0, 2), VMovB64, u64{0x123456789ABCDEF1}); }},
    // The long form has no room for a literal: -1 of an integer half is the inline constant of -1.
    {"16-bit integer constant", 2, 4, [](MachineBuilder& b) { b.EmitTo(V(1), VAddU16, V(0), Imm16(0xFFFF)); }, 15},
    {"short immediates", 4, u32(-90000),
     [](MachineBuilder& b) {
       b.EmitTo(S(4), SMovB32, -1000);
       b.EmitTo(S(4), SAddI32, S(4), 100);
       b.EmitTo(S(4), SMulI32, S(4), 100);
       FromScalar(b, 4);
     }},
    // The short forms read the destination's operand from its first byte: a pair's high half does not take them.
    {"short immediate of a high half", 3, 109,
     [](MachineBuilder& b) {
       b.EmitTo(S(3), SAddI32, Hi(S(2, 2)), 100);
       FromScalar(b, 3);
     }},
    {"conditional move of a high half", 4, 100,
     [](MachineBuilder& b) {
       b.EmitTo(S(3), SCmpselU32, S(2), 7, 100, Hi(S(2, 2)))->SetCondition(Eq);
       FromScalar(b, 3);
     }},
    {"64-bit add", 3, 11,
     [](MachineBuilder& b) {
       b.EmitTo(S(4, 2), SAddU64, S(2, 2), u64{0x1FFFFFFFF});
       FromScalar(b, 5);
     }},
    {"conditional move", 3, 100,
     [](MachineBuilder& b) {
       b.EmitTo(S(3), SCmpselU32, S(2), 7, 100, S(3))->SetCondition(Eq);
       FromScalar(b, 3);
     }},
    {"high half of VCC", 2, 9,
     [](MachineBuilder& b) {
       b.EmitTo(kVccReg, SMovB64, S(2, 2));
       b.EmitTo(V(1), VMovB32, Hi(kVccReg));
     }},
    {"lane id", 0, 5, [](MachineBuilder& b) { b.EmitTo(V(1), LaneId); }},
    {"lane active", 0, 1,
     [](MachineBuilder& b) {
       b.EmitTo(S(4, 2), LaneActive, V(0))->SetDst(1, OperandKind::Vgpr, 2, 8);
       b.EmitTo(V(1), VCndmaskB32, S(4, 2), 0, 1);
     }},
    {"lanes", 0, 33,
     [](MachineBuilder& b) {
       b.EmitTo(S(4), VReadlaneB32, V(0), 33);
       b.EmitTo(V(1), VWritelaneB32, S(4), 5);
     }},
    {"divide step", 5, 2,
     [](MachineBuilder& b) {
       SCMachineInst* const step = b.EmitTo(S(4), DivStepU32, 0, S(3), S(2));
       for (i32 dst = 1; dst < 4; ++dst) step->SetDst(dst, OperandKind::Sgpr, 4 + dst, 4);
       FromScalar(b, 5);
     }},
    {"relative move", 0, 50,
     [](MachineBuilder& b) {
       b.EmitTo(V(9), VMovB32, 50);
       b.EmitTo(kM0Reg, SMovB32, S(2));
       b.EmitTo(V(12), VMovrelsB32, V(2), kM0Reg);
       b.EmitTo(V(13), VMovrelsB32, V(2), kM0Reg);
       b.EmitTo(V(1), VMovB32, V(13));
     }},
    {"relative moves of both kinds in a row", 0, 50,
     [](MachineBuilder& b) {
       b.EmitTo(V(9), VMovB32, 50);
       b.EmitTo(kM0Reg, SMovB32, S(2));
       b.EmitTo(V(3), VMovreldB32, V(9), kM0Reg);
       b.EmitTo(V(13), VMovrelsB32, V(3), kM0Reg);
       b.EmitTo(V(1), VMovB32, V(13));
     }},
    {"bytes, preserving another register", 5, 0xAAD1CCDD,
     [](MachineBuilder& b) {
       b.EmitTo(V(2), VMovB32, 0xAABBCCDD);
       SCMachineInstValu* const add = b.EmitTo(V(1), VAddCoU32, Part(V(2), 1, 1), V(0), V(2))->AsValu();
       add->dstOffset = 2;
       add->dstWidth = 1;
     },
     15},
    {"half multiply-add of an upper half into its addend", 8, 0x4700,  // 3 * 2 + 1
     [](MachineBuilder& b) {
       b.EmitTo(V(2), VMovB32, 0x42003C00);
       b.EmitTo(V(3), VMovB32, 0x4000);
       b.EmitTo(V(1), VMovB32, 0x3C00);
       b.EmitTo(V(1), VMacF16, Part(V(2), 2, 2), V(3), V(1));
     },
     15},
    // A clamped carry saturates: the long form keeps the clamp, and a carry chain takes the long form for it.
    {"clamped carry", 2, ~0u,
     [](MachineBuilder& b) {
       SCMachineInst* const add = b.EmitTo(V(1), VAddCoU32, -2, V(0));
       add->SetDst(1, OperandKind::Sgpr, 4, 8);
       add->AsValu()->clamp = true;
     },
     15},
    {"clamped carry chain", 3, ~0u,
     [](MachineBuilder& b) {
       b.EmitTo(kVccReg, SMovB64, 0);
       b.EmitTo(V(1), VAddcCoU32, -2, V(0), kVccReg)->AsValu()->clamp = true;
     },
     15},
    {"cross-lane read", 4, 6,
     [](MachineBuilder& b) {
       b.EmitTo(V(2), VMovB32, V(0));
       b.EmitTo(V(1), VReadOtherB32, V(2), 15, 15, 0xAA)->Cast<SCMachineInstValuCrossLane>().innerOpcode = VMovB32;
     },
     15},
    {"operation on a cross-lane read", 0, 6 * 5,
     [](MachineBuilder& b) {
       b.EmitTo(V(2), VMovB32, V(0));
       b.EmitTo(V(1), VAluOtherB32, V(2), 15, 15, 0xAA, V(0))->Cast<SCMachineInstValuCrossLane>().innerOpcode =
           VMulU32U24;
     },
     15},
};

TEST_P(Forms, TakeFewWordsAndComputeTheirValue) {
  for (const FormCase& form : kFormCases) {
    if (GetParam() < form.firstGeneration) continue;
    SCOPED_TRACE(form.name);
    MachineProgram p(GetParam());
    form.emit(p.b);
    gpu::Wave& wave = p.Start();
    wave.SetScalar(gpu::Operand::Sgpr(2, 2), Make64(7, 9));
    EXPECT_EQ(p.Run(wave).Vgpr(1)[5], form.result);
    if (form.words != 0) {
      EXPECT_EQ(p.Code().size() - 1, form.words);
    }
  }
}

// The jumps of one word put their destination in the field where a join and a plain jump have none.
TEST_P(Forms, JumpsFillTheDestinationFieldThatTheyHave) {
  constexpr u32 kSop1Format = 0x17D, kFormatShift = 23, kSdstShift = 16, kSdstMask = 0x7F;
  for (const auto& [op, sdst] : {std::pair{SRfeB64, 4u}, {SSwappcB64, 4u}, {SSetpcB64, 0u}}) {
    MachineProgram p(GetParam());
    p.b.EmitTo(S(4, 2), op, S(6, 2));
    const std::span<const u32> code = p.Code();
    const auto jump = std::ranges::find_if(code, [](u32 word) { return word >> kFormatShift == kSop1Format; });
    ASSERT_NE(jump, code.end()) << int(op);
    EXPECT_EQ(*jump >> kSdstShift & kSdstMask, sdst) << int(op);
  }
}

// A write of a hardware register names its value's register in the destination field: any scalar register but no
// constant.
TEST_P(Forms, AHardwareRegisterWriteTakesAnyScalarRegister) {
  constexpr u32 kBits = 0x1801, kSopkFormat = 0xB, kFormatShift = 28, kSdstShift = 16, kSdstMask = 0x7F;
  for (const auto& [value, code] : {std::pair{MachineSrc(S(5)), 5u},
                                    {MachineSrc(kM0Reg), src_code::kM0},
                                    {MachineSrc(kVccReg), src_code::kVcc},
                                    {MachineSrc(Hi(kExecReg)), src_code::kExec + 1}}) {
    MachineProgram p(GetParam());
    p.b.EmitVoid(SSetregB32, kBits, value);
    const std::span<const u32> words = p.Code();
    const auto setreg = std::ranges::find_if(
        words, [&](u32 word) { return word >> kFormatShift == kSopkFormat && (word & 0xFFFF) == kBits; });
    ASSERT_NE(setreg, words.end()) << code;
    EXPECT_EQ(*setreg >> kSdstShift & kSdstMask, code);
  }
  MachineProgram p(GetParam());
  p.b.EmitVoid(SSetregB32, kBits, 1);
  EXPECT_EQ(p.TryEncode(), SCError::NoEncoding);
}

// An instruction that cannot be encoded as it stands still takes its word and the walk goes on; the compile fails at
// the end, for the first such instruction.
TEST_P(Forms, AnInstructionThatCannotBeEncodedFailsTheCompileOnceTheWalkEnds) {
  MachineProgram p(GetParam());
  const bool switchesIndexMode = GetParam() >= 15;
  p.b.EmitVoid(SSleep, S(4));
  p.b.EmitVoid(SSetprio, S(5));
  if (switchesIndexMode) p.b.EmitVoid(SSetGprIdxOff);
  p.b.EmitTo(V(1), VMovB32, 7);
  MachineBuilder::AtEnd(p.exit).EmitVoid(SEndpgm);
  SCEncodeVisitor visitor(p.cfg);
  ASSERT_EQ(p.compiler->Try([&] { visitor.EncodeBlocks(); }), SCError::NoEncoding);
  EXPECT_THAT(p.compiler->LastFailure(), testing::HasSubstr("s_sleep"));
  EXPECT_EQ(visitor.Counts().total, switchesIndexMode ? 5u : 4u);
}

// The special sources encode as the generation's code for them; a lane mask goes to an SGPR pair or to VCC and
// nowhere else.
TEST_P(Forms, SpecialSourcesAndLaneMaskFields) {
  MachineProgram p(GetParam());
  SCIsaEncoder isa(p.isa);
  SCOperandEncoder fields(isa);
  for (const OperandKind kind : {OperandKind::Special35, OperandKind::Special39}) {
    SCMachineInst* const special = p.b.EmitTo(V(1), VAddCoU32, MachineReg::Of(kind), V(0));
    EXPECT_EQ(fields.Ssrc(*special, 0), src_code::kSpecialSource);
  }
  SCMachineInst* const carry = p.b.EmitTo(V(1), VAddCoU32, V(0), V(0));
  carry->SetDst(1, OperandKind::Sgpr, 6, 8);
  EXPECT_EQ(fields.SdstOrVcc(*carry, 1), 6u);
  carry->SetDst(1, OperandKind::Vcc, 0, 8);
  EXPECT_EQ(fields.SdstOrVcc(*carry, 1), src_code::kVcc);
  for (const OperandKind kind : {OperandKind::M0, OperandKind::Exec}) {
    carry->SetDst(1, kind, 0, kind == OperandKind::Exec ? 8 : 4);
    EXPECT_NE(p.compiler->Try([&] { fields.SdstOrVcc(*carry, 1); }), SCError::None) << ToUnderlying(kind);
  }
}

// A scalar source field holds the register's code, that of the half read, or the constant's inline code.
TEST_P(Forms, ScalarSourceCodes) {
  MachineProgram p(GetParam());
  SCIsaEncoder isa(p.isa);
  SCOperandEncoder fields(isa);
  struct Case {
    MachineSrc src;
    u32 code;
  };
  const Case kCases[] = {
      {S(9), 9},
      {Hi(kExecReg), src_code::kExec + 1},
      {Hi(kVccReg), src_code::kVcc + 1},
      {kM0Reg, src_code::kM0},
      {-16, 208},
      {64, 192},
      {65, src_code::kLiteral},
  };
  for (const Case& c : kCases) {
    SCMachineInst* const add = p.b.EmitTo(S(1), SAddU32, c.src, S(2));
    EXPECT_EQ(fields.Ssrc(*add, 0), c.code) << PrintMachineInst(add);
  }
  EXPECT_EQ(fields.SgprCount(), 10u);
  // The flat-scratch pair takes the two codes that the encoder gives it, its high half the second.
  if (!p.isa.HasOpcode(MachineOp::InitFlatScratch)) return;
  const MachineReg flatScratch = MachineReg::Of(OperandKind::FlatScratch);
  SCMachineInst* const low = p.b.EmitTo(S(1), SAddU32, flatScratch, S(2));
  SCMachineInst* const high = p.b.EmitTo(S(1), SAddU32, Hi(flatScratch), S(2));
  EXPECT_EQ(fields.Ssrc(*low, 0), isa.GetFlatScratchLoEncoding());
  EXPECT_EQ(fields.Ssrc(*high, 0), isa.GetFlatScratchHiEncoding());
}

// The halves of a 64-bit scalar result are written one after the other: the second dword names the high half of an
// SGPR pair, of EXEC, of VCC or of the flat-scratch pair.
TEST_P(Forms, TheSecondDwordOfAScalarDestinationIsItsHighHalf) {
  MachineProgram p(GetParam());
  SCIsaEncoder isa(p.isa);
  SCOperandEncoder fields(isa);
  struct Case {
    MachineReg dst;
    u32 low;
  };
  std::vector<Case> cases = {{S(6, 2), 6}, {kExecReg, src_code::kExec}, {kVccReg, src_code::kVcc}};
  if (p.isa.HasOpcode(MachineOp::InitFlatScratch)) {
    cases.push_back({MachineReg::Of(OperandKind::FlatScratch), isa.GetFlatScratchLoEncoding()});
  }
  for (const Case& c : cases) {
    SCMachineInst* const add = p.b.EmitTo(c.dst, SAddU64, S(0, 2), S(2, 2));
    EXPECT_EQ(fields.Sdst(*add, 0, 0), c.low) << PrintMachineInst(add);
    EXPECT_EQ(fields.Sdst(*add, 0, 1), c.low + 1) << PrintMachineInst(add);
  }
}

// Each export target has its code, and counts among those written. An operand of the null target names no output, and
// a number past its targets would land on another target: neither is encoded.
TEST_P(Forms, ExportTargetsAndTheTargetsWritten) {
  MachineProgram p(GetParam());
  SCIsaEncoder isa(p.isa);
  SCOperandEncoder fields(isa);
  struct Case {
    OperandKind kind;
    i32 index;
    u32 code;
  };
  const Case kCases[] = {
      {OperandKind::PositionExport, 3, 15}, {OperandKind::DepthExport, 0, 8},   {OperandKind::ColorExport, 7, 7},
      {OperandKind::ParamExport, 1, 33},    {OperandKind::ParamExport, 31, 63},
  };
  for (const Case& c : kCases) {
    SCMachineInst* const exp = p.b.EmitTo(MachineReg::Of(c.kind, c.index), Exp, V(0), V(0), V(0), V(0));
    EXPECT_EQ(fields.ExportTarget(*exp), c.code) << PrintMachineInst(exp);
  }
  const std::pair<OperandKind, i32> kRefused[] = {{OperandKind::NullExport, 0},
                                                  {OperandKind::PositionExport, 4},
                                                  {OperandKind::ColorExport, 8},
                                                  {OperandKind::ParamExport, 32},
                                                  {OperandKind::Vgpr, 0}};
  for (const auto& [kind, index] : kRefused) {
    SCMachineInst* const exp = p.b.EmitTo(MachineReg::Of(kind, index), Exp, V(0), V(0), V(0), V(0));
    EXPECT_EQ(p.compiler->Try([&] { fields.ExportTarget(*exp); }), SCError::NoEncoding) << PrintMachineInst(exp);
  }
  EXPECT_EQ(export_target::kNull, 9u);
  EXPECT_EQ(fields.Exports().positions, 1u << 3);
  EXPECT_EQ(fields.Exports().colorsAndDepth, (1u << 7) | SCOperandEncoder::kDepthWritten);
  EXPECT_EQ(fields.Exports().parameters, (1u << 1) | (1u << 31));
}

// The vector destination field takes an SGPR only for a read of the first lane and the array moves, which count it
// among the SGPRs used; M0 is not an SGPR there. A wide VGPR counts every register it names.
TEST_P(Forms, AVectorDestinationFieldTakesAnSgprOnlyForLaneReads) {
  MachineProgram p(GetParam());
  SCIsaEncoder isa(p.isa);
  SCOperandEncoder fields(isa);
  SCMachineInst* const wide = p.b.EmitTo(V(4, 2), VAddF64, V(0, 2), V(2, 2));
  EXPECT_EQ(fields.Vdst(*wide), 4u);
  EXPECT_EQ(fields.VgprCount(), 6u);
  SCMachineInst* const read = p.b.EmitTo(S(5), VReadfirstlaneB32, V(0));
  EXPECT_EQ(fields.Vdst(*read), 5u);
  EXPECT_EQ(fields.SgprCount(), 6u);
  SCMachineInst* const add = p.b.EmitTo(S(7), VAddU32, V(0), V(0));
  EXPECT_EQ(p.compiler->Try([&] { fields.Vdst(*add); }), SCError::NoEncoding);
  read->SetDst(0, OperandKind::M0, 0, 4);
  EXPECT_EQ(p.compiler->Try([&] { fields.Vdst(*read); }), SCError::NoEncoding);
  EXPECT_EQ(fields.SgprCount(), 6u);
}

// A 64-bit constant without an inline code may have one once its trailing zeros are shifted out; it is taken whole
// unless only one of its halves has an inline code.
TEST_P(Forms, WideConstantsSplitIntoAnInlineCodeAndAShift) {
  MachineProgram p(GetParam());
  SCIsaEncoder isa(p.isa);
  const SCOperandEncoder fields(isa);
  EXPECT_EQ(fields.SplitInlineShift(7).code, src_code::kZero + 7);
  EXPECT_EQ(fields.SplitInlineShift(7).shift, 0u);
  EXPECT_EQ(fields.SplitInlineShift(u64{3} << 40).code, src_code::kZero + 3);
  EXPECT_EQ(fields.SplitInlineShift(u64{3} << 40).shift, 40u);
  EXPECT_EQ(fields.SplitInlineShift(u64{1000} << 3).code, src_code::kLiteral);

  struct Case {
    u64 value;
    bool whole;
  };
  for (const Case c : {Case{5, true},
                       {u64{5} << 33, true},
                       {Make64(1000, 2000), true},
                       {Make64(1000, 1), false},
                       {Make64(3, 1001), false}}) {
    SCOPED_TRACE(c.value);
    SCMachineInst* const move = p.b.EmitTo(V(2, 2), VLshlrevB64, MachineSrc(c.value), V(0, 2));
    EXPECT_EQ(fields.ClassifyImm64(*move), c.whole);
  }
}

// A scalar load takes its offset as an immediate where the field holds it, else as the literal of the register form on
// the one-word generations; an SGPR offset goes in the field bare, and only its writer counts it among those used.
TEST_P(Forms, AScalarLoadTakesItsOffsetInTheFormThatHoldsIt) {
  constexpr u32 kSmemOffsetField = 0xFF;
  std::vector<u32> data(1100);
  for (u32 i = 0; i < data.size(); ++i) data[i] = 7 * i + 1;
  MachineProgram p(GetParam());
  p.b.EmitTo(S(4), SBufferLoadDwordx, S(0, 4), 256, 0);
  p.b.EmitTo(S(5), SBufferLoadDwordx, S(0, 4), 4096, 0);
  p.b.EmitTo(S(6), SBufferLoadDwordx, S(0, 4), S(7), 0);
  for (const i32 loaded : {4, 5, 6}) p.b.EmitTo(V(loaded - 3), VMovB32, S(loaded));
  gpu::Wave& wave = p.Start();
  p.BindBuffer(wave, 0, data);
  wave.SetSgpr(7, 4 * 1050);
  wave.SetSgpr(8, 0);
  p.Run(wave);
  EXPECT_EQ(wave.Vgpr(1)[0], data[64]);
  EXPECT_EQ(wave.Vgpr(2)[0], data[1024]);
  EXPECT_EQ(wave.Vgpr(3)[0], data[1050]);

  const std::span<const u32> code = p.Code();
  const bool isOneWord = !p.isa.IsSecondFamily();
  if (isOneWord) {
    // The second load is the register form whose offset is the literal behind it, in dwords.
    EXPECT_EQ(code[1] & kSmemOffsetField, src_code::kLiteral);
    EXPECT_EQ(code[2], 1024u);
    EXPECT_EQ(code[3] & kSmemOffsetField, 7u);
  } else {
    EXPECT_EQ(code[3], 4096u);
    EXPECT_EQ(code[5], 7u) << "the second word of a two-word load is its offset field";
  }
  EXPECT_EQ(p.builder.codeSgprCount, 7u);

  // The two-word form has no room for a literal.
  MachineProgram far(GetParam());
  far.b.EmitTo(S(4), SBufferLoadDwordx, S(0, 4), 0x100000, 0);
  EXPECT_EQ(far.TryEncode(), isOneWord ? SCError::None : SCError::NoEncoding);
}

// The fields of each access of the shared memories, raw. The address is v1, the data v2 and v3, and a result v4.
TEST_P(Forms, AnAccessOfTheSharedMemoriesFillsTheFieldsOfItsForm) {
  struct Fields {
    u32 vdst, addr, data0, data1, offsets;
  };
  struct Case {
    const char* name;
    u32 firstGeneration;
    Fields fields;
    SCMachineInst* (*emit)(MachineBuilder&);
  };
  constexpr u32 kNone = 0;
  constexpr u32 kOneOffset = 0x0102, kTwoOffsets = 0x0201;
  const auto offsets = [](SCMachineInst* access) {
    auto& ds = access->Cast<SCMachineInstDs>();
    ds.offset0 = ds.HasTwoOffsets() ? 1 : 0x102;
    ds.offset1 = 2;
    return access;
  };
  const auto typed = [](SCMachineInst* access, AtomicOp operation) {
    access->Cast<SCMachineInstDs>().atomicOp = operation;
    return access;
  };
  const Case kCases[] = {
      {"read", 13, {4, 1, kNone, kNone, kOneOffset}, [](MachineBuilder& b) { return b.EmitTo(V(4), DsReadB32, V(1)); }},
      {"read of two",
       13,
       {4, 1, kNone, kNone, kTwoOffsets},
       [](MachineBuilder& b) { return b.EmitTo(V(4, 2), DsRead2B32, V(1)); }},
      {"write",
       13,
       {kNone, 1, 2, kNone, kOneOffset},
       [](MachineBuilder& b) { return b.EmitVoid(DsWriteB32, V(1), V(2)); }},
      {"write of two",
       13,
       {kNone, 1, 2, 3, kTwoOffsets},
       [](MachineBuilder& b) { return b.EmitVoid(DsWrite2B32, V(1), V(2), V(3)); }},
      {"write from the share",
       13,
       {kNone, 1, kNone, kNone, kOneOffset},
       [](MachineBuilder& b) { return b.EmitVoid(DsWriteSrc2B32, V(1)); }},
      {"append",
       13,
       {4, kNone, kNone, kNone, kOneOffset},
       [](MachineBuilder& b) { return b.EmitTo(V(4), DsAppend, kM0Reg); }},
      {"exchange",
       13,
       {4, 1, 2, kNone, kOneOffset},
       [](MachineBuilder& b) { return b.EmitTo(V(4), DsWrxchgRtnB32, V(1), V(2)); }},
      {"swizzle",
       13,
       {4, 1, kNone, kNone, kOneOffset},
       [](MachineBuilder& b) { return b.EmitTo(V(4), DsSwizzleB32, V(1)); }},
      {"compare and store",
       13,
       {kNone, 1, 2, 3, kOneOffset},
       [](MachineBuilder& b) { return b.EmitVoid(DsCmpstB32, V(1), V(2), V(3)); }},
      {"masked or that returns",
       13,
       {4, 1, 2, 3, kOneOffset},
       [](MachineBuilder& b) { return b.EmitTo(V(4), DsMskorRtnB32, V(1), V(2), V(3)); }},
      {"ordered count",
       13,
       {4, 1, kNone, kNone, kTwoOffsets},
       [](MachineBuilder& b) { return b.EmitTo(V(4), DsOrderedCount, V(1)); }},
      {"exchange of two",
       13,
       {4, 1, 2, 3, kTwoOffsets},
       [](MachineBuilder& b) { return b.EmitTo(V(4, 2), DsWrxchg2RtnB32, V(1), V(2), V(3)); }},
      // It returns what it read, as the other returning forms do.
      {"conditional exchange",
       14,
       {4, 1, 2, kNone, kOneOffset},
       [](MachineBuilder& b) { return b.EmitTo(V(4, 2), DsCondxchg32RtnB64, V(1), V(2, 2)); }},
      {"lanes permuted",
       15,
       {4, 1, 2, kNone, kOneOffset},
       [](MachineBuilder& b) { return b.EmitTo(V(4), DsBpermuteB32, V(1), V(2)); }},
      {"typed atomic that returns",
       13,
       {4, 1, 2, kNone, kOneOffset},
       [](MachineBuilder& b) { return b.EmitTo(V(4, 2), DsAtomicI64, V(1), V(2, 2)); }},
      {"typed atomic",
       13,
       {kNone, 1, 2, kNone, kOneOffset},
       [](MachineBuilder& b) { return b.EmitVoid(DsAtomicI64, V(1), V(2, 2)); }},
      {"typed atomic on what the share holds",
       13,
       {kNone, 1, kNone, kNone, kOneOffset},
       [](MachineBuilder& b) { return b.EmitVoid(DsAtomicSrc2U64, V(1)); }},
      {"sync of waves with a value",
       13,
       {kNone, kNone, 1, kNone, 5},
       [](MachineBuilder& b) { return b.EmitVoid(DsGwsInit, V(1)); }},
      {"sync of waves",
       13,
       {kNone, kNone, kNone, kNone, 5},
       [](MachineBuilder& b) { return b.EmitVoid(DsGwsSemaP, V(1)); }},
  };
  for (const Case& c : kCases) {
    if (GetParam() < c.firstGeneration) continue;
    SCOPED_TRACE(c.name);
    MachineProgram p(GetParam());
    SCMachineInst* const access = offsets(c.emit(p.b));
    if (auto* const sync = access->As<SCMachineInstDsGws>()) sync->gwsOffset = 5;
    if (access->Is(DsAtomicI64)) typed(access, AtomicOp::Max);
    if (access->Is(DsAtomicSrc2U64)) typed(access, AtomicOp::Add);
    const std::span<const u32> code = p.Code();
    const auto field = [&](u32 shift) { return code[1] >> shift & 0xFF; };
    EXPECT_EQ(field(24), c.fields.vdst);
    EXPECT_EQ(field(0), c.fields.addr);
    EXPECT_EQ(field(8), c.fields.data0);
    EXPECT_EQ(field(16), c.fields.data1);
    EXPECT_EQ(code[0] & 0xFFFF, c.fields.offsets);
    // A typed atomic takes the opcode of its operation, in the form that returns, plain or reading the share.
    const AtomicOp operation = access->Cast<SCMachineInstDs>().atomicOp;
    const u32 op = operation == AtomicOp::None
                       ? p.isa.GetHwOpcode(access->Opcode())
                       : SCIsaEncoder(p.isa).GetAtomicOpcode(access->Opcode(), operation, access->GetDst() != nullptr);
    const u32 opShift = p.isa.IsSecondFamily() ? 17 : 18;
    EXPECT_EQ(code[0] >> opShift & 0xFF, op);
  }
}

TEST_P(Forms, WhatHasNoEncodingFailsTheCompile) {
  void (*const kCases[])(MachineBuilder&) = {
      [](MachineBuilder& b) { b.Emit(VMovB32, 0); },
      [](MachineBuilder& b) { b.EmitTo(V(1), VAddU32, V(0), V(0)); },
      [](MachineBuilder& b) { b.EmitTo(V(1), VPkAddF16, V(0), V(0), V(0), V(0)); },
      [](MachineBuilder& b) { b.EmitTo(V(1), VMadF32, V(0), V(0), 3.3f); },
      [](MachineBuilder& b) { b.EmitTo(V(1), VMadF32, V(0), V(0), Part(V(0), 2, 2)); },
      [](MachineBuilder& b) { b.EmitTo(V(1), VMacF32, V(0), V(0), V(2)); },
      // The sub-dword form has a VGPR alone in its second field.
      [](MachineBuilder& b) { b.EmitTo(V(1), VAddF32, Part(V(0), 2, 2), S(2)); },
      [](MachineBuilder& b) { b.EmitTo(V(1), VMadF32, S(2), S(3), V(0)); },
      [](MachineBuilder& b) { b.EmitTo(V(1), VCndmaskB32, kVccReg, S(2), V(0)); },
      [](MachineBuilder& b) { b.EmitTo(V(1), VAddcCoU32, S(2), V(0), kVccReg); },
      [](MachineBuilder& b) { b.EmitTo(S(1), SAddU32, 1000, 2000); },
      [](MachineBuilder& b) { AtByteOffset(b.EmitTo(V(1), BufferLoadDword, V(0), 0, S(6, 4))); },
      [](MachineBuilder& b) { b.EmitTo(V(1), GlobalLoadDword, V(2, 2), 0); },
      [](MachineBuilder& b) { b.EmitTo(S(1), SLoadDwordx, S(2, 2), V(0), 0); },
      [](MachineBuilder& b) { b.EmitTo(S(1), SLoadDwordx, S(2, 2), kExecReg, 0); },
      [](MachineBuilder& b) { b.EmitTo(S(1), SLoadDwordx, S(2, 2), kVccReg, 0); },
      // A typed atomic of the shared memories has no opcode of its own: its operation names one.
      [](MachineBuilder& b) { b.EmitTo(V(1), DsAtomicU32, V(0), V(2)); },
      [](MachineBuilder& b) { b.EmitVoid(DsAtomicSrc2U64, V(0)); },
      // The fields of resources and bases name SGPRs alone, and only those that they have room for.
      [](MachineBuilder& b) {
        AtByteOffset(b.EmitTo(V(1), BufferLoadDword, V(0), 0, MachineReg{OperandKind::M0, 0, 16}));
      },
      [](MachineBuilder& b) { AtByteOffset(b.EmitTo(V(1), BufferLoadDword, V(0), 0, S(128, 4))); },
      [](MachineBuilder& b) { b.EmitTo(S(1), SLoadDwordx, kExecReg, 0, 0); },
      [](MachineBuilder& b) { b.EmitTo(S(1), SLoadDwordx, kVccReg, 0, 0); },
      [](MachineBuilder& b) { b.EmitTo(S(1), SLoadDwordx, S(128, 2), 0, 0); },
      [](MachineBuilder& b) { b.EmitVoid(IfThBit1, S(2, 2)); },
      [](MachineBuilder& b) { b.EmitTo(S(4, 2), Killz, S(2, 2), S(4, 2)); },
      // An image atomic returns what it found in the registers of its data.
      [](MachineBuilder& b) {
        b.EmitTo(V(1), ImageAtomicCmpswap, V(4, 2), MachineSrc(), V(2, 2), S(8, 8))
            ->Cast<SCMachineInstImage>()
            .channelMask = 0b0011;
      },
      // Left for the encoder, a jump, a call or a frame would be lost with what it does.
      [](MachineBuilder& b) { b.EmitVoid(Tabjmp, S(2)); },
      [](MachineBuilder& b) { b.EmitVoid(Hcall); },
      [](MachineBuilder& b) { b.EmitTo(S(2), StackAlloc); },
      [](MachineBuilder& b) { b.EmitTo(V(1), VWritelaneB32, 7, 5); },
      [](MachineBuilder& b) { b.EmitTo(V(1), VWritelaneB32, kM0Reg, 5); },
      // A register that the allocation has not given a number has none to encode.
      [](MachineBuilder& b) { b.EmitTo(MachineReg::NewVgpr(), VAddU32, V(0), V(0)); },
      [](MachineBuilder& b) { b.EmitTo(V(1), VAddU32, V(0), b.EmitTo(MachineReg::NewVgpr(), InitOpnd)); },
      [](MachineBuilder& b) { b.EmitTo(S(1), SAddU32, S(0), b.EmitTo(MachineReg::NewSgpr(), InitOpnd)); },
      [](MachineBuilder& b) {
        AtByteOffset(b.EmitTo(V(1), BufferLoadDword, V(0), 0, b.EmitTo(MachineReg::NewSgpr(16), InitOpnd)));
      },
      // An export past the last target of its kind would land on another one.
      [](MachineBuilder& b) { b.EmitTo(MachineReg::Of(OperandKind::ParamExport, 33), Exp, V(0), V(0), V(0), V(0)); },
      [](MachineBuilder& b) { b.EmitTo(MachineReg::Of(OperandKind::PositionExport, 4), Exp, V(0), V(0), V(0), V(0)); },
  };
  for (u32 i = 0; const auto emit : kCases) {
    MachineProgram p(GetParam());
    emit(p.b);
    EXPECT_EQ(p.TryEncode(), SCError::NoEncoding) << i;
    ++i;
  }
}

// A register past its file has no field value of its own: a VGPR would wrap in the fields that take it bare, and an
// SGPR would land on VCC, the flat-scratch pair, M0 or EXEC. Each case encodes with the last registers of the file.
TEST_P(Forms, ARegisterPastItsFileFailsTheCompile) {
  // Each case is given the last VGPR and the last SGPR that it may name.
  void (*const kCases[])(MachineBuilder&, i32 vgpr, i32 sgpr) = {
      [](MachineBuilder& b, i32 v, i32) { b.EmitTo(V(v), VMovB32, V(0)); },
      [](MachineBuilder& b, i32 v, i32) { b.EmitTo(V(1), VMovB32, V(v)); },
      [](MachineBuilder& b, i32 v, i32) { b.EmitTo(V(v - 1, 2), VAddF64, V(0, 2), V(2, 2)); },
      [](MachineBuilder& b, i32 v, i32) {
        AtByteOffset(b.EmitTo(V(v - 1, 2), BufferLoadDwordx2, MachineSrc(), 0, S(0, 4)))
            ->Cast<SCMachineInstBuffer>()
            .offen = false;
      },
      [](MachineBuilder& b, i32 v, i32) { b.EmitTo(V(1), DsReadB32, V(v)); },
      [](MachineBuilder& b, i32, i32 s) { b.EmitTo(S(s), SMovB32, 0); },
      [](MachineBuilder& b, i32, i32 s) { b.EmitTo(S(1), SMovB32, S(s)); },
      [](MachineBuilder& b, i32, i32 s) { b.EmitTo(S(s - 1, 2), SMovB64, 0); },
      [](MachineBuilder& b, i32, i32 s) { b.EmitTo(V(1), VAddCoU32, S(s), V(0)); },
      [](MachineBuilder& b, i32, i32 s) { b.EmitTo(S(s - 1, 2), VCmpU32, V(0), V(1))->SetCondition(Lt); },
  };
  for (const i32 past : {0, 2}) {
    for (u32 i = 0; const auto emit : kCases) {
      MachineProgram p(GetParam());
      emit(p.b, i32(SCIsaGeneration::kMaxVgprs) - 1 + past, i32(p.isa.GetSgprFileEnd()) - 1 + past);
      EXPECT_EQ(p.TryEncode(), past ? SCError::NoEncoding : SCError::None) << i << " past the file by " << past;
      ++i;
    }
  }
}

// A read of the first lane writes any scalar register, M0 among them. A move relative to its destination names the base
// of an array whose registers are counted where they are written whole, not by the move, which writes past it.
TEST_P(Forms, LaneReadsWriteAnyScalarRegisterAndRelativeMovesCountNoBase) {
  MachineProgram p(GetParam());
  p.b.EmitTo(V(2), VAddCoU32, 5, V(0));
  p.b.EmitTo(kM0Reg, VReadfirstlaneB32, V(2));
  p.b.EmitTo(V(1), VMovB32, kM0Reg);
  EXPECT_EQ(p.Run().Vgpr(1)[9], 5u);

  MachineProgram relative(GetParam());
  relative.b.EmitTo(kM0Reg, SMovB32, 0);
  relative.b.EmitTo(V(40), VMovreldB32, V(1), kM0Reg);
  ASSERT_EQ(relative.TryEncode(), SCError::None) << relative.compiler->LastFailure();
  EXPECT_EQ(relative.builder.codeVgprCount, 2u);
}

// Where relative moves run in the index mode, the mode stays on between neighbours: a move opens it unless the one
// before has its opcode and its index, and closes it unless a relative move follows.
TEST_P(Forms, RelativeMovesShareTheIndexModeWithTheirNeighbours) {
  if (GetParam() < 15) GTEST_SKIP() << "the generation has relative moves";
  struct Case {
    std::vector<std::pair<MachineOp, i32>> moves;  // With the SGPR of the index.
    size_t opens, closes;
  };
  const Case kCases[] = {
      {{{VMovreldB32, 2}, {VMovreldB32, 2}, {VMovreldB32, 2}}, 1, 1},
      {{{VMovreldB32, 2}, {VMovreldB32, 3}, {VMovreldB32, 2}}, 3, 1},
      {{{VMovreldB32, 2}, {VMovrelsB32, 2}}, 2, 1},
  };
  for (u32 i = 0; const Case& c : kCases) {
    MachineProgram p(GetParam());
    for (const auto& [op, index] : c.moves) p.b.EmitTo(V(20), op, V(1), S(index));
    EXPECT_EQ(ImmediatesOf(p, "s_set_gpr_idx_on").size(), c.opens) << i;
    EXPECT_EQ(ImmediatesOf(p, "s_set_gpr_idx_off").size(), c.closes) << i++;
  }
}

// The interpolations of halves have only the long form, whose coordinate field takes any source; the generations
// before them have no long form of any interpolation, and opcode 0 there is another instruction.
TEST_P(Forms, InterpolationsTakeTheFieldsOfTheirForms) {
  MachineProgram p(GetParam(), SCStage::Pixel);
  const MachineReg attribute = MachineReg::Of(OperandKind::Attribute, 6);
  if (GetParam() >= 15) {
    p.b.EmitTo(V(1), VInterpP1llF16, attribute, S(3));
    const std::vector<std::string> listing = p.Listing();
    EXPECT_THAT(listing.front(), testing::HasSubstr("v_interp_p1ll_f16"));
    EXPECT_THAT(listing.front(), testing::HasSubstr("s3"));
    return;
  }
  p.b.EmitTo(V(1), VInterpP1F32, attribute, V(2))->Cast<SCMachineInstValu>().clamp = true;
  EXPECT_EQ(p.TryEncode(), SCError::NoEncoding);
}

// The generations before the second family would take 16-bit image data for whole dwords.
TEST_P(Forms, ImageAccessesTakeHalvesOnlyWhereTheHardwareHasThem) {
  MachineProgram p(GetParam());
  auto& load = p.b.EmitTo(V(1), ImageLoad, V(2, 2), MachineSrc(), S(8, 8))->Cast<SCMachineInstImage>();
  load.channelMask = 0b0001;
  load.d16 = true;
  EXPECT_EQ(p.TryEncode(), GetParam() >= 15 ? SCError::None : SCError::NoEncoding) << p.compiler->LastFailure();
}

// An image atomic counts the four address registers that the hardware may read, but never past those that a wave may
// have: the count past them would not fit its field, and the wave would get fewer.
TEST_P(Forms, AnImageAtomicCountsItsAddressWithinTheFile) {
  MachineProgram p(GetParam());
  const u32 available = p.isa.GetAvailableVgprs();
  SCMachineInst* const atomic =
      p.b.EmitTo(V(2), ImageAtomicCmpswap, V(i32(available) - 2, 2), MachineSrc(), V(2, 2), S(4, 8));
  atomic->Cast<SCMachineInstImage>().channelMask = 0b0011;
  ASSERT_EQ(p.TryEncode(), SCError::None) << p.compiler->LastFailure();
  EXPECT_EQ(p.builder.codeVgprCount, available);
}

// The generations without relative moves emulate those that index one side in the index mode, which indexes either the
// sources or the destination of the moves within it; a move that indexes both has no such form.
TEST_P(Forms, AMoveIndexedOnBothSidesNeedsTheRelativeMoves) {
  MachineProgram p(GetParam());
  p.b.EmitTo(kM0Reg, SMovB32, S(2));
  p.b.EmitTo(V(12), VMovrelsdB32, V(2), kM0Reg);
  EXPECT_EQ(p.TryEncode(), GetParam() >= 15 ? SCError::NoEncoding : SCError::None);
}

}  // namespace
}  // namespace qor::test
