// What the compiler encodes, the software GPU's own decoder must read back: opcode, fields and length.
#include <gmock/gmock.h>

#include "compiler/machine/isa/encoder.h"
#include "host/gpu/isa/disassembler.h"
#include "host/gpu/isa/instruction.h"
#include "host/gpu/stop.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Class = MachineClass;

// The numbers are distinct and 8 apart, so a value decoded from another field's place shows up as
// a different register. kA is even because scalar memory names its base in pairs and gets kA / 2.
constexpr u32 kDst = 12, kA = 20, kB = 28, kC = 36;

// A general source field also encodes scalar registers and constants, so vector registers start at
// an offset in it: V(2) reads back as v2, a plain 3 as s3.
constexpr u32 V(u32 vgpr) { return src_code::kFirstVgpr + vgpr; }

// Encode calls append words to code and Decoded() drains them, so a test must read each
// instruction back before it encodes the next. The parameter is the generation, given to the IR
// fixture and to the decoder alike.
class RoundTripTest : public testing::TestWithParam<u32>, public test::MachineIrFixture {
 protected:
  RoundTripTest() : MachineIrFixture(GetParam()) { encoder.SetCode(&code); }

  // Takes the one instruction that has been encoded.
  gpu::Instruction Decoded() {
    // The words are copied out and the buffer is cleared before decoding, so the next encode
    // starts from an empty buffer even when decoding throws.
    const std::vector<u32> words(code.begin(), code.end());
    code.clear();
    const gpu::Instruction inst = gpu::Decode(gpu::Generation(GetParam()), words);
    // Fails when two instructions were left in the buffer, or when the decoder does not count a
    // trailing literal or modifier word.
    EXPECT_EQ(inst.dwords, words.size());
    return inst;
  }
  std::string Text() { return gpu::ToText(Decoded()); }

  // Puts the k registers in fixed fields, where ExpectFieldsInPlace() looks for them. The long
  // vector form is tested first, since the class alone does not tell whether an opcode needs it;
  // the short vector formats have at most eight opcode bits, so numbers from 256 up do not fit.
  void EncodeInNaturalFormat(MachineOp op) {
    SCMachineInst* const inst = Create(op);
    const u32 hw = isa.GetHwOpcode(op);
    const bool isLaneAccess = inst->Is(VReadlaneB32, VWritelaneB32);
    if (inst->IsValu() && (inst->IsVop3Only() || hw >= 256)) {
      // Interpolation and VWritelaneB32 get the bare kA, and lane accesses the bare kB as a scalar
      // lane number. The check on the way back compares indices, so the same constants serve
      // vector and scalar operands.
      const u32 src0 = inst->IsInterp() || op == VWritelaneB32 ? kA : V(kA);
      const Vop3Fields fields{hw, kDst, src0, isLaneAccess ? kB : V(kB), V(kC)};
      return inst->Class() == Class::Vop3Sdst ? encoder.EncodeVop3b(fields) : encoder.EncodeVop3a(fields);
    }
    if (inst->IsDs()) return encoder.EncodeDs2({hw, true, kDst, kA, kB, kC, 1, 2});
    if (inst->IsImage()) return encoder.EncodeMimg({.op = hw, .dmask = 1, .vaddr = kA, .vdata = kDst});
    if (inst->IsFlatForm()) return encoder.EncodeFlat({.op = hw, .vdst = kDst, .addr = kA, .data = kB});
    // With offen the instruction reads vaddr, so kA has to come back as its address. vdata is kDst
    // for loads and stores alike, which the check on data[0] allows for.
    const BufferFields buffer{.op = hw, .offen = true, .vaddr = kA, .vdata = kDst, .dfmt = 4, .nfmt = 7};
    if (inst->As<SCMachineInstTbuffer>()) return encoder.EncodeMtbuf(buffer);
    if (inst->IsBuffer()) return encoder.EncodeMubuf(buffer);
    // The base field counts pairs of registers: kA / 2 = 10 names the pair that starts at s20,
    // which is kA again after decoding.
    if (inst->Is(SMemtime, SMemrealtime) || inst->IsScalarMemory()) return encoder.EncodeSmemImm(hw, kDst, kA / 2, 0);
    // The literal must be set before the encode call that uses it.
    if (inst->Is(SSetregImm32B32) || inst->Class() == Class::Vmadak) encoder.SetLiteral(1000);
    if (op == SCbranchFork) return encoder.EncodeSopk(hw, kA, 1);
    if (op == SCbranchGFork) return encoder.EncodeSop2(hw, 0, kA, kB);
    switch (inst->Class()) {
      case Class::Sop1:
      case Class::SopJump: return encoder.EncodeSop1(hw, kDst, kA);
      case Class::Sop2:
        return inst->Info().name.starts_with("s_movrel") ? encoder.EncodeSop1(hw, kDst, kA)
                                                         : encoder.EncodeSop2(hw, kDst, kA, kB);
      case Class::Sopc: return encoder.EncodeSopc(hw, kA, kB);
      case Class::Sopk: return encoder.EncodeSopk(hw, kDst, 1);
      case Class::Vop1: return encoder.EncodeVop1(hw, kDst, V(kA));
      case Class::Vopc: return encoder.EncodeVopc(hw, V(kA), kB);
      // VInterpMovF32 takes a small selector where the other interpolations name a vector
      // register, hence 2 instead of kB. The last two values are attribute 3 and channel 1,
      // printed as attr3.y.
      case Class::Vintrp: return encoder.EncodeVintrp(hw, kDst, op == VInterpMovF32 ? 2 : kB, 3, 1);
      case Class::Export: return encoder.EncodeExp({.enable = 7, .vsrc = {kA, kB, kC}});
      default:
        return inst->IsValu() ? encoder.EncodeVop2(hw, kDst, op == VWritelaneB32 ? kA : V(kA), kB)
                              : encoder.EncodeSopp(hw, 0);
    }
  }

  SCArenaVector<u32> code{compiler->PassArena()};
  SCIsaEncoder encoder{isa};
};

// Whether the operand is the register that its field named. An opcode may also ignore a field, or imply a register.
bool IsFrom(const gpu::Operand& operand, u32 field) {
  using Kind = gpu::Operand::Kind;
  // Constants and the scalar codes from kVcc upwards pass without a comparison. Against field 20,
  // v20 passes, v28 fails and vcc passes, so the check finds a misplaced register but not an
  // absent one.
  const bool isRegister = operand.kind == Kind::Vgpr || (operand.kind == Kind::Sgpr && operand.index < gpu::kVcc);
  return !isRegister || operand.index == field;
}

void ExpectFieldsInPlace(const gpu::Instruction& inst, const SCMachineInst& encoded) {
  const std::string_view name = encoded.Info().name;
  // These opcodes also read their destination, for example as the addend of a multiply-accumulate
  // or the value that a conditional move may keep. The decoder can list it among the sources, so
  // kDst is accepted there too.
  const bool accumulates = name.starts_with("v_mac_") || encoded.Is(VInterpP2F32);
  const bool readsDst = encoded.Class() == Class::Sopk || name.starts_with("s_bitset") || name.starts_with("s_cmov");
  const auto from = [&](const gpu::Operand& operand, u32 field) {
    return IsFrom(operand, field) || ((accumulates || readsDst) && IsFrom(operand, kDst));
  };
  // VMadmkF32 and VMadmkF16 have their literal as the middle operand, which moves the register
  // from the kB field to the third source.
  EXPECT_TRUE(IsFrom(inst.dst, kDst) && from(inst.src[0], kA) && from(inst.src[1], kB) &&
              from(inst.src[2], encoded.Is(VMadmkF32, VMadmkF16) ? kB : kC) && IsFrom(inst.address, kA) &&
              IsFrom(inst.data[0], encoded.IsBuffer() || encoded.IsImage() ? kDst : kB) && IsFrom(inst.data[1], kC))
      << gpu::ToText(inst);
}

TEST_P(RoundTripTest, EveryOpcodeComesBackWithItsFields) {
  for (u32 number = 0; number < kNumMachineOps; ++number) {
    const auto op = MachineOp(number);
    // These two borrow the number of another instruction.
    if (!isa.IsOpcodeSupported(op) || op == Fence || op == VReadOtherB32) continue;
    // The low 32 bits of a product do not depend on signedness, so the signed multiply can go out
    // under the unsigned opcode, and then comes back with that name.
    const std::string_view name = op == VMulLoI32 && isa.IsSecondFamily() ? "v_mul_lo_u32" : InfoOf(op).name;
    SCOPED_TRACE(name);
    EncodeInNaturalFormat(op);
    // A fault from the decoder counts as a failure of this opcode, named by the trace, and the
    // loop goes on with the next one.
    try {
      const gpu::Instruction decoded = Decoded();
      EXPECT_EQ(decoded.info->name, name);
      ExpectFieldsInPlace(decoded, *Create(op));
    } catch (const gpu::Fault& fault) {
      ADD_FAILURE() << fault.message;
    }
  }
}

TEST_P(RoundTripTest, ComparesComeBackWithTheirConditionAndSwap) {
  // The index is cast to SCCompareCond, so both tables must keep the order of that enum: 3 is gt
  // and 5 is lt in either.
  const char* const kFloat[] = {"f", "eq", "neq", "gt", "ge", "lt", "le", "lg", "ngt", "nge", "nlt", "nle", "nlg"};
  const char* const kInteger[] = {"f", "eq", "ne", "gt", "ge", "lt", "le"};
  // The walk relies on MachineOp listing the compares in one run. Those with a number of their own
  // are skipped here, as they need no condition to be encoded.
  for (u32 number = ToUnderlying(VCmpxClassF16); number <= ToUnderlying(VCmpU64); ++number) {
    const SCMachineOpcodeInfo& info = InfoOf(MachineOp(number));
    if (!isa.HasOpcode(MachineOp(number)) || isa.IsOpcodeSupported(MachineOp(number))) continue;
    const auto names = info.srcType == DataType::Float ? std::span<const char* const>(kFloat) : kInteger;
    for (u32 condition = 0; condition < names.size(); ++condition) {
      const u32 hw = isa.GetCompareHwOpcode(MachineOp(number), SCCompareCond(condition));
      encoder.EncodeVopc(hw, V(kA), kB);
      const gpu::OpInfo& plain = *Decoded().info;
      // The condition goes before the three characters of the type: v_cmp_f32 has 9 characters, so
      // "eq_" is inserted at 6 and gives v_cmp_eq_f32.
      EXPECT_EQ(plain.name, std::string(info.name).insert(info.name.size() - 3, std::string(names[condition]) + "_"));

      if (info.srcType != DataType::Float && info.srcSizes[0] == 2) continue;
      encoder.EncodeVopc(isa.GetSwappedCompare(hw), V(kA), kB);
      const u8 outcomes = Decoded().info->outcomes;
      // a < b is the same as b > a, so swapped sources must exchange the less and greater outcomes
      // and leave equal and unordered alone: lt becomes gt, eq stays eq.
      EXPECT_EQ(bool(outcomes & gpu::kLess), bool(plain.outcomes & gpu::kGreater));
      EXPECT_EQ(bool(outcomes & gpu::kGreater), bool(plain.outcomes & gpu::kLess));
      EXPECT_EQ(outcomes & (gpu::kEqual | gpu::kUnordered), plain.outcomes & (gpu::kEqual | gpu::kUnordered));
    }
  }
}

TEST_P(RoundTripTest, AtomicsComeBackWithTheirOperation) {
  using G = gpu::AtomicOp;
  const std::pair<AtomicOp, G> kOperations[] = {
      {AtomicOp::Max, G::SignedMax},
      {AtomicOp::Min, G::SignedMin},
      {AtomicOp::Add, G::Add},
      {AtomicOp::Subtract, G::Sub},
      {AtomicOp::Increment, G::Increment},
      {AtomicOp::Decrement, G::Decrement},
      {AtomicOp::Exchange, G::Swap},
      {AtomicOp::And, G::And},
      {AtomicOp::Or, G::Or},
      {AtomicOp::Xor, G::Xor},
  };
  for (const auto& [ours, theirs] : kOperations) {
    // The signedness comes from the opcode and not from AtomicOp: Min on BufferAtomicI64 must give
    // SignedMin, while the last check of this test gets UnsignedMin from BufferAtomicU32.
    encoder.EncodeMubuf({encoder.GetAtomicOpcode(BufferAtomicI64, ours, true)});
    const gpu::OpInfo* const buffer = Decoded().info;
    encoder.EncodeMimg({.op = encoder.GetAtomicOpcode(ImageAtomicI32, ours, true), .dmask = 1});
    const gpu::OpInfo* const image = Decoded().info;
    encoder.EncodeDs({encoder.GetAtomicOpcode(DsAtomicI32, ours, true)});
    const gpu::OpInfo* const ds = Decoded().info;
    EXPECT_THAT((std::array{buffer->atomic, image->atomic, ds->atomic}), testing::Each(theirs));
    EXPECT_TRUE(buffer->bytes == 8 && ds->bytes == 4 && ds->returns);
  }
  encoder.EncodeMubuf({encoder.GetAtomicOpcode(BufferAtomicU32, AtomicOp::Min, false)});
  EXPECT_EQ(Decoded().info->atomic, G::UnsignedMin);
}

TEST_P(RoundTripTest, FieldsComeBack) {
  SCIsaEncoder& e = encoder;
  const auto hw = [&](MachineOp op) { return isa.GetHwOpcode(op); };
  // Bit i of the absolute and negate masks belongs to source i: 0b001 puts bars around v2 and
  // 0b010 negates s3. -4.0 has an inline code, so no literal follows.
  e.EncodeVop3a(
      {hw(VMadF32), 1, V(2), 3, e.EncodeConstant32(FloatBits(-4)), 0, true, 0b001, 0b010, OutputModifier::Half});
  EXPECT_EQ(Text(), "v_mad_f32 v1, |v2|, -s3, -4.0 div:2 clamp");
  e.EncodeVop3a({e.Vop1ToVop3Opcode(hw(VRcpF32)), 1, V(2)});
  EXPECT_EQ(Text(), "v_rcp_f32 v1, v2");
  e.EncodeVop3b({e.Vop2ToVop3Opcode(hw(VAddcCoU32)), 1, V(2), V(3), 4, 6});
  EXPECT_EQ(Text(), "v_addc_co_u32 v1, s[6:7], v2, v3, s[4:5]");
  e.EncodeVintrp(hw(VInterpP1F32), 1, 2, 3, 1);
  EXPECT_EQ(Text(), "v_interp_p1_f32 v1, v2, attr3.y");
  e.EncodeSop2(hw(SAndB32), 1, 2, e.EncodeConstant32(1000));
  EXPECT_EQ(Text(), "s_and_b32 s1, s2, 0x3e8");
  // The immediate has 16 bits and holds 0xFFFE, which reads back as -2 only if the decoder extends
  // its sign.
  e.EncodeSopk(e.GetSopkOpcode(SMulI32), 1, u32(-2));
  EXPECT_EQ(Text(), "s_mulk_i32 s1, s1, -2");
  e.EncodeSopc(isa.GetCompareHwOpcode(SCmpU32, SCCompareCond::Le), 1, src_code::kM0);
  EXPECT_EQ(Text(), "s_cmp_le_u32 s1, m0");
  // -1 leaves that counter out of the wait, so the text names two counters.
  e.EncodeSopp(hw(SWaitcnt), e.EncodeWaitcnt(1, -1, 3));
  EXPECT_EQ(Text(), "s_waitcnt vmcnt(1) lgkmcnt(3)");
  // The size is in bytes, so 32 selects the x8 load. The base counts pairs: 1 is s[2:3].
  e.EncodeSmemImm(e.GetScalarMemoryOpcode(SLoadDwordx, 32), 8, 1, 1020);
  EXPECT_EQ(Text(), "s_load_dwordx8 s[8:15], s[2:3] offset:1020");
  e.EncodeSmemSgpr(e.GetScalarMemoryOpcode(SBufferLoadDwordx, 8), 2, 2, 9);
  EXPECT_EQ(Text(), "s_buffer_load_dwordx2 s[2:3], s[4:7], s9");
  // 1000 is 0x3E8 and does not fit one 8-bit offset, so an opcode with a single offset has to
  // spread it over both offset bytes.
  e.EncodeDs({.op = hw(DsCmpstRtnB32), .gds = true, .vdst = 1, .addr = 2, .data0 = 3, .data1 = 4, .offset0 = 1000});
  EXPECT_EQ(Text(), "ds_cmpst_rtn_b32 v1, v2, v3, v4 offset:1000 gds");
  e.EncodeMubuf({.op = hw(BufferLoadDwordx2),
                 .slc = true,
                 .idxen = true,
                 .vaddr = 1,
                 .soffset = 2,
                 .offset = 4095,
                 .vdata = 4,
                 .srsrc = 2});
  EXPECT_EQ(Text(), "buffer_load_dwordx2 v[4:5], v1, s[8:11], s2 idxen offset:4095 slc");
  e.EncodeMtbuf({.op = hw(TbufferStoreFormatXyz),
                 .glc = true,
                 .slc = true,
                 .offen = true,
                 .vaddr = 1,
                 .soffset = 2,
                 .vdata = 4,
                 .srsrc = 3,
                 .dfmt = e.GetBufferDataFormat(BufferDataFormat::Natural, TbufferStoreFormatXyz),
                 .nfmt = e.GetBufferNumberFormat(BufferNumberFormat::Uint)});
  EXPECT_EQ(Text(), "tbuffer_store_format_xyz v[4:6], v1, s[12:15], s2 offen dfmt:13 nfmt:4 glc slc");
  const u32 sample = e.GetSampleClampVariant(
      e.GetSampleCompareVariant(e.GetSampleBiasVariant(e.GetSampleOffsetVariant(hw(ImageSample)))));
  // dmask 0b101 has two bits set, hence the two registers v[8:9]. Descriptors count groups of four
  // registers: 2 starts at s8, 5 at s20.
  e.EncodeMimg({.op = sample, .da = true, .dmask = 5, .vaddr = 1, .vdata = 8, .srsrc = 2, .ssamp = 5});
  EXPECT_EQ(Text(), "image_sample_c_b_cl_o v[8:9], v1, s[8:15], s[20:23] dmask:0x5 da");
  e.EncodeExp({.enable = 15, .target = 33, .done = true, .vsrc = {1, 2, 3, 4}});
  EXPECT_EQ(Text(), "exp param1, v1, v2, v3, v4 done");
  if (!isa.HasSubDwordForms()) return;

  const auto vgpr = [](i32 reg) { return MachineReg::Vgpr(reg); };
  // The selections travel in an extra word, while registers 1 and 3 still go into the VOP2 fields.
  // Part(vgpr(2), 3, 1) is one byte at offset 3, printed as v2.b3.
  SCMachineInstValu* const add =
      b.Emit(VAddF32, Part(vgpr(2), 3, 1, SrcExtension::Sign), Neg(Part(vgpr(3), 0, 2)))->AsValu();
  add->dstOffset = add->dstWidth = 2;
  e.EncodeVop2(hw(VAddF32), 1, e.EncodeSdwa(*add), 3);
  EXPECT_EQ(Text(), "v_add_f32 v1.hi, sext(v2.b3), -v3.lo preserve");
  add->dstUnused = DstUnused::SignExtend;
  e.EncodeVop2(hw(VAddF32), 1, e.EncodeSdwa(*add), 3);
  EXPECT_EQ(Text(), "v_add_f32 v1.hi, sext(v2.b3), -v3.lo sext");
  add->dstUnused = DstUnused::Zero;
  e.EncodeVop2(hw(VAddF32), 1, e.EncodeSdwa(*add), 3);
  EXPECT_EQ(Text(), "v_add_f32 v1.hi, sext(v2.b3), -v3.lo");
  auto& rotate = b.Emit(VReadOtherB32, vgpr(2), 3, 5, 1)->Cast<SCMachineInstValuCrossLane>();
  rotate.crossLaneKind = CrossLaneKind::Row;
  rotate.crossLaneDirection = CrossLaneDirection::RotateLeft;
  // The masks 3 and 5 come back as bank and row mask. A rotation left by 1 in a row of 16 is
  // written as one right by 15, the final f of 0x12f.
  e.EncodeVop1(hw(VMovB32), 1, e.EncodeDpp(rotate));
  EXPECT_EQ(Text(), "v_mov_b32 v1, v2 dpp:0x12f row_mask:0x5 bank_mask:0x3 bound_ctrl");
}

// An opcode that the generation has but cannot encode on its own takes its number from an operand or a field, or is
// a pseudo instruction that a pass replaces; the arithmetic ones are expanded by lowering (lower/macros_test.cpp).
TEST_P(RoundTripTest, EveryOpcodeThatTheGenerationHasIsEncodedOrReplaced) {
  using enum MachineClass;
  const MachineClass kArithmetic[] = {Vop1,     Vop2,     Vop2Carry, Vcndmask, Vop3, Vop3Binary, Vop3Sdst,
                                      VdivFmas, VmovWide, Vop3p,     Sop1,     Sop2, Sopc};
  const MachineClass kExpandedByLowering[] = {ValuCrossLane, Vreceivelane, DescriptorBfe};
  for (u32 number = 0; number < kNumMachineOps; ++number) {
    const auto op = MachineOp(number);
    if (!isa.HasOpcode(op) || isa.IsOpcodeSupported(op) || op == ScOpUnknown) continue;
    SCMachineInst* const inst = Create(op);
    const MachineClass machineClass = InfoOf(op).machineClass;
    // The condition, operation and size are sample arguments; what counts is whether a number
    // comes back at all.
    const bool numbered = isa.GetCompareHwOpcode(op, SCCompareCond::Lt) != kNoHwOpcode ||
                          encoder.GetAtomicOpcode(op, AtomicOp::Add, true) != kNoHwOpcode ||
                          encoder.GetScalarMemoryOpcode(op, 4) != kNoHwOpcode;
    const bool replaced = inst->IsPseudo() || std::ranges::count(kArithmetic, machineClass) != 0 ||
                          std::ranges::count(kExpandedByLowering, machineClass) != 0;
    EXPECT_TRUE(numbered || replaced) << InfoOf(op).name;
  }
}

INSTANTIATE_TEST_SUITE_P(Generations, RoundTripTest, testing::Values(13u, 14u, 15u, 16u));

}  // namespace
}  // namespace qor::sc
