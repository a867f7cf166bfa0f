// Instruction words to Instruction.
#include <bit>

#include "host/gpu/isa/instruction.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

// Source codes.
constexpr u32 kZeroCode = 128, kMinusOneCode = 193, kMinus16Code = 208, kFirstFloatCode = 240, kInverseTwoPiCode = 248;
// Codes 249 and 250 name no value: in the first source field of a short vector instruction they
// say that a second word follows with the real register and its modifiers. DecodeShortVector
// catches them before Source, where they would end as unknown scalar registers.
constexpr u32 kSubDwordCode = 249, kCrossLaneCode = 250, kVccIsZeroCode = 251, kExecIsZeroCode = 252, kSccCode = 253;
constexpr u32 kLiteralCode = 255, kFirstVgprCode = 256;

struct InlineFloat {
  u16 f16;
  u32 f32;
  u64 f64;
};
constexpr InlineFloat kInlineFloats[] = {
    {0x3800, 0x3F000000, 0x3FE0000000000000}, {0xB800, 0xBF000000, 0xBFE0000000000000},
    {0x3C00, 0x3F800000, 0x3FF0000000000000}, {0xBC00, 0xBF800000, 0xBFF0000000000000},
    {0x4000, 0x40000000, 0x4000000000000000}, {0xC000, 0xC0000000, 0xC000000000000000},
    {0x4400, 0x40800000, 0x4010000000000000}, {0xC400, 0xC0800000, 0xC010000000000000},
    {0x3118, 0x3E22F983, 0x3FC45F306DC9C882},
};

bool ReadsCarry(Op op) { return op == Op::v_addc_co_u32 || op == Op::v_subb_co_u32 || op == Op::v_subbrev_co_u32; }

bool HasScalarResult(Op op) {
  return ReadsCarry(op) || op == Op::v_add_co_u32 || op == Op::v_sub_co_u32 || op == Op::v_subrev_co_u32 ||
         op == Op::v_div_scale_f32 || op == Op::v_div_scale_f64;
}

class Decoder {
 public:
  // Reads the first word at once, so an empty span stops here. The initializer of `word_` calls
  // Word, which uses `words_` and `inst_`; both must stay declared before it.
  Decoder(Generation generation, std::span<const u32> words)
      : generation_(generation), isNew_(HasNewEncoding(generation)), words_(words), word_(Word(0)) {}

  Instruction Run() {
    DecodeFormat();
    return inst_;
  }

 private:
  void DecodeFormat() {
    if (!Bit<31>(word_)) return DecodeShortVector();
    // The tests run from the longest prefix to the shortest. The three nine-bit prefixes also
    // begin with 0xB, and 0xB begins with the two bits of Sop2, so a shorter test moved up would
    // swallow the formats before it. For example, 0xBF810000 >> 23 is 0x17F, a control instruction
    // with number 1.
    switch (word_ >> 23) {
      case 0x17D: return DecodeScalar(Format::Sop1, Bits<8, 8>(word_));
      case 0x17E: return DecodeScalar(Format::Sopc, Bits<16, 7>(word_));
      case 0x17F: return DecodeControl();
    }
    if (word_ >> 28 == 0xB) return DecodeScalarImmediate();
    if (word_ >> 30 == 2) return DecodeScalar(Format::Sop2, Bits<23, 7>(word_));
    switch (word_ >> 24 & 0xFC) {
      case 0xC0: return DecodeScalarMemory();
      case 0xC4: return isNew_ ? DecodeExport() : DecodeScalarMemory();
      case 0xC8: return isNew_ ? Unknown() : DecodeInterpolation();
      case 0xD0: return DecodeThreeOperand();
      case 0xD4: return isNew_ ? DecodeInterpolation() : Unknown();
      case 0xD8: return DecodeShared();
      case 0xDC: return DecodeFlat();
      case 0xE0: return DecodeBuffer(Format::Mubuf, Bits<18, 7>(word_));
      case 0xE8: return DecodeBuffer(Format::Mtbuf, isNew_ ? Bits<15, 4>(word_) : Bits<16, 3>(word_));
      case 0xF0: return DecodeImage();
      case 0xF8: return isNew_ ? Unknown() : DecodeExport();
      default: Unknown();
    }
  }

  [[noreturn]] void Unknown() const { Stop("unknown instruction word 0x%08x", word_); }

  // The length of the instruction is the highest index asked for plus one; no table holds it. A
  // path that needs no field of a second word must still read it here, or the next instruction
  // would be looked for one word too early.
  u32 Word(u32 index) {
    if (index >= words_.size()) Stop("the code ends inside an instruction");
    inst_.dwords = std::max(inst_.dwords, index + 1);
    return words_[index];
  }

  // Must run before Literal, SetVectorResult and SetTransferRegisters, which read `inst_.info`.
  // The entry lives in a static table, so the pointer stays good after the decoder is gone.
  const OpInfo& Opcode(Format format, u32 number) {
    inst_.info = FindOpcode(generation_, format, number);
    if (!inst_.info) Unknown();
    return *inst_.info;
  }

  Operand ScalarRegister(u32 code, u32 dwords) const {
    if (dwords == 0) return {};
    const u32 ordinary = generation_ == Generation::Gen14 ? 106 : 104;
    // The whole run has to fit in one region: two registers from s104 pass on generation 14, where
    // 106 are ordinary, and stop on the others, where 104 are.
    const auto within = [&](u32 first, u32 count) { return code >= first && code + dwords <= first + count; };
    if (!within(0, ordinary) && !within(kVcc, 2) && !within(kM0, 1) && !within(kExec, 2)) {
      Stop("word 0x%08x names the unknown scalar operand %u", word_, code);
    }
    // Pairs start at an even register and runs of four or more at a multiple of four, not of their
    // own size: eight registers from s12 pass, four from s6 stop.
    if (code % std::min(dwords, 4u) != 0)
      Stop("word 0x%08x names %u misaligned registers from s%u", word_, dwords, code);
    return Operand::Sgpr(code, dwords);
  }

  Operand Literal(Type type) {
    const Format format = inst_.info->format;
    if (format == Format::Vop3 || format > Format::Vintrp) Stop("word 0x%08x has no room for a literal", word_);
    const u64 literal = Word(1);
    // A 32-bit literal becomes the high half of an F64, so 0x40080000 gives 3.0, and is
    // sign-extended for I64. For other types the upper bits stay zero.
    return Operand::Constant(type == Type::F64 ? literal << 32 : type == Type::I64 ? u64(i32(literal)) : literal);
  }

  Operand Source(u32 code, Type type) {
    const u32 dwords = DwordsOf(type);
    // An operand without a type is dropped before its code is looked at, so fields that an
    // operation does not use may hold any bits.
    if (dwords == 0) return {};
    if (code >= kFirstVgprCode) return Operand::Vgpr(code - kFirstVgprCode, dwords);
    if (code >= kZeroCode && code <= kMinus16Code) {
      // Codes 128 to 192 stand for 0 to 64, and 193 to 208 for -1 to -16: code 195 gives -1 - 2 =
      // -3.
      const i64 value = code < kMinusOneCode ? i64(code - kZeroCode) : -1 - i64(code - kMinusOneCode);
      return Operand::Constant(dwords == 1 ? u32(value) : u64(value));
    }
    if (code >= kFirstFloatCode && code < kInverseTwoPiCode + isNew_) {
      const InlineFloat& constant = kInlineFloats[code - kFirstFloatCode];
      // The pattern follows the operand's type: code 242 gives 0x3F800000 to an F32 and
      // 0x3FF0000000000000 to an operand of two registers, integers included. The 16-bit pattern
      // needs the newer encoding too.
      return Operand::Constant(dwords > 1 ? constant.f64 : type <= Type::F16 && isNew_ ? constant.f16 : constant.f32);
    }
    switch (code) {
      case kVccIsZeroCode: return {Operand::Kind::VccIsZero, 1};
      case kExecIsZeroCode: return {Operand::Kind::ExecIsZero, 1};
      case kSccCode: return {Operand::Kind::Scc, 1};
      case kLiteralCode: return Literal(type);
      default: return ScalarRegister(code, dwords);
    }
  }

  void DecodeScalar(Format format, u32 number) {
    const OpInfo& info = Opcode(format, number);
    // Where one of the three formats keeps its opcode, another has an operand: bits 8 to 15 are
    // the opcode in Sop1 and the second source in Sop2. The table must leave such an operand
    // without a type, or opcode bits would be read as a register.
    inst_.dst = ScalarRegister(Bits<16, 7>(word_), DwordsOf(info.result));
    inst_.src[0] = Source(Bits<0, 8>(word_), info.sources[0]);
    inst_.src[1] = Source(Bits<8, 8>(word_), info.sources[1]);
    if (info.op == Op::s_set_gpr_idx_on) inst_.immediate = Bits<8, 8>(word_);
  }

  void DecodeControl() {
    Opcode(Format::Sopp, Bits<16, 7>(word_));
    inst_.immediate = Bits<0, 16>(word_);
  }

  void DecodeScalarImmediate() {
    const OpInfo& info = Opcode(Format::Sopk, Bits<23, 5>(word_));
    const u32 code = Bits<16, 7>(word_);
    inst_.immediate = Bits<0, 16>(word_);
    inst_.dst = ScalarRegister(code, DwordsOf(info.result));
    inst_.src[0] = Source(info.op == Op::s_setreg_imm32_b32 ? kLiteralCode : code, info.sources[0]);
    if (info.op == Op::s_getreg_b32 || info.op == Op::s_setreg_b32 || info.op == Op::s_setreg_imm32_b32) return;
    const bool isUnsigned = info.op == Op::Compare && !info.isSigned;
    // The immediate becomes the second source if a register is the first, otherwise the only one.
    // Unsigned compares take 0xFFFF as 65535; the rest sign-extend it to 0xFFFFFFFF.
    inst_.src[inst_.src[0] ? 1 : 0] = Operand::Constant(isUnsigned ? inst_.immediate : u32(i16(inst_.immediate)));
  }

  void DecodeScalarMemory() {
    const OpInfo& info = Opcode(Format::Smem, isNew_ ? Bits<18, 8>(word_) : Bits<22, 5>(word_));
    const u32 offset = isNew_ ? Bits<0, 20>(Word(1)) : Bits<0, 8>(word_);
    (info.op == Op::Store ? inst_.data[0] : inst_.dst) =
        ScalarRegister(isNew_ ? Bits<6, 7>(word_) : Bits<15, 7>(word_), info.bytes / 4);
    if (info.op != Op::Load && info.op != Op::Store) return;
    inst_.resource =
        ScalarRegister(2 * (isNew_ ? Bits<0, 6>(word_) : Bits<9, 6>(word_)), info.throughDescriptor ? 4 : 2);
    if (isNew_ ? Bit<17>(word_) : Bit<8>(word_)) {
      inst_.immediate = isNew_ ? offset : 4 * offset;
    } else if (offset == kLiteralCode && !isNew_) {
      // The older encoding counts offsets in dwords, both in the field and in this literal, while
      // `immediate` is in bytes: a field of 3 becomes 12.
      inst_.immediate = 4 * Word(1);
    } else {
      inst_.scalarOffset = ScalarRegister(offset, 1);
    }
  }

  void SetVectorResult(u32 code) {
    const OpInfo& info = *inst_.info;
    const bool isScalar = info.op == Op::v_readlane_b32 || info.op == Op::v_readfirstlane_b32;
    inst_.dst = isScalar ? ScalarRegister(code, 1) : Operand::Vgpr(code, DwordsOf(info.result));
    // The accumulator is read as well as written. The three-operand path has to fill its sources
    // before this call, because its loop would replace source 2.
    if (info.op == Op::v_mac_f32 || info.op == Op::v_mac_f16 || info.op == Op::v_mac_legacy_f32 ||
        info.op == Op::v_interp_p2_f32) {
      inst_.src[2] = inst_.dst;
    }
  }

  void DecodeShortVector() {
    const u32 high = Bits<25, 6>(word_);
    const OpInfo& info = high == 0x3F   ? Opcode(Format::Vop1, Bits<9, 8>(word_))
                         : high == 0x3E ? Opcode(Format::Vopc, Bits<17, 8>(word_))
                                        : Opcode(Format::Vop2, high);
    const bool selectsLane = info.op == Op::v_readlane_b32 || info.op == Op::v_writelane_b32;
    inst_.src[1] = Source(Bits<9, 8>(word_) + (selectsLane ? 0 : kFirstVgprCode), info.sources[1]);
    SetVectorResult(Bits<17, 8>(word_));
    if (info.format == Format::Vopc || HasScalarResult(info.op)) inst_.maskOut = Operand::Sgpr(kVcc, 2);
    if (info.op == Op::v_cndmask_b32 || ReadsCarry(info.op)) inst_.maskIn = Operand::Sgpr(kVcc, 2);
    if (info.op == Op::v_madak_f32 || info.op == Op::v_madak_f16) inst_.src[2] = Literal(info.result);
    // The literal is the multiplier here, so the register moves to source 2 and both forms read as
    // source 0 times source 1 plus source 2. If source 0 is a literal too, it reads the same word.
    if (info.op == Op::v_madmk_f32 || info.op == Op::v_madmk_f16) {
      inst_.src[2] = inst_.src[1];
      inst_.src[1] = Literal(info.result);
    }
    const u32 code = Bits<0, 9>(word_);
    // This comes last because the extra word adds modifiers to the `src[1]` and `dst` set above.
    // The real first source is a vector register in its low 8 bits.
    if (isNew_ && code == kSubDwordCode) return DecodeSubDword(Word(1));
    if (isNew_ && code == kCrossLaneCode) return DecodeCrossLane(Word(1));
    inst_.src[0] = Source(code, info.sources[0]);
  }

  Select SelectOf(u32 code) const {
    if (code > u32(Select::Dword)) Unknown();
    return Select(code);
  }

  void DecodeSubDword(u32 extra) {
    inst_.src[0] = Operand::Vgpr(Bits<0, 8>(extra));
    for (u32 i = 0; i < 2 && inst_.src[i]; ++i) {
      const u32 fields = extra >> (16 + 8 * i);
      inst_.src[i].select = SelectOf(Bits<0, 3>(fields));
      inst_.src[i].signExtend = Bit<3>(fields);
      inst_.src[i].negate = Bit<4>(fields);
      inst_.src[i].absolute = Bit<5>(fields);
    }
    if (!inst_.dst) return;
    inst_.dst.select = SelectOf(Bits<8, 3>(extra));
    inst_.unusedBits = UnusedBits(Bits<11, 2>(extra));
    if (inst_.unusedBits > UnusedBits::Preserve) Unknown();
    inst_.clamp = Bit<13>(extra);
  }

  void DecodeCrossLane(u32 extra) {
    inst_.src[0] = Operand::Vgpr(Bits<0, 8>(extra));
    inst_.crossLane = {u16(Bits<8, 9>(extra)), u8(Bits<28, 4>(extra)), u8(Bits<24, 4>(extra)), Bit<19>(extra)};
    for (u32 i = 0; i < 2; ++i) {
      inst_.src[i].negate = Bit<20>(extra >> 2 * i);
      inst_.src[i].absolute = Bit<21>(extra >> 2 * i);
    }
  }

  void DecodeThreeOperand() {
    const OpInfo& info = Opcode(Format::Vop3, isNew_ ? Bits<16, 10>(word_) : Bits<17, 9>(word_));
    const u32 second = Word(1);
    const u32 codes[] = {Bits<0, 9>(second), Bits<9, 9>(second), Bits<18, 9>(second)};
    // OpcodeTable also enters these under a three-operand number, but their constant needs a word
    // that this form has already filled.
    if (info.name.starts_with("v_madak") || info.name.starts_with("v_madmk")) Unknown();
    for (u32 i = 0; i < 3; ++i) inst_.src[i] = Source(codes[i], info.sources[i]);
    if (info.op == Op::Compare || info.op == Op::CompareClass) inst_.maskOut = ScalarRegister(Bits<0, 8>(word_), 2);
    SetVectorResult(Bits<0, 8>(word_));
    if (info.op == Op::v_cndmask_b32 || ReadsCarry(info.op)) inst_.maskIn = Source(codes[2], Type::B64);
    if (info.op == Op::v_div_fmas_f32 || info.op == Op::v_div_fmas_f64) inst_.maskIn = Operand::Sgpr(kVcc, 2);

    const bool hasMask = HasScalarResult(info.op) || info.op == Op::v_mad_u64_u32 || info.op == Op::v_mad_i64_i32;
    if (hasMask) inst_.maskOut = ScalarRegister(Bits<8, 7>(word_), 2);
    for (u32 i = 0; i < 3; ++i) {
      // Bits 8 to 10 of the first word are absolute flags unless a mask register is named there;
      // reading them anyway would turn its number into modifiers. Bit 11, the older clamp flag,
      // falls in the same field, while the newer one at bit 15 lies outside.
      inst_.src[i].absolute = !hasMask && Bit<8>(word_ >> i);
      inst_.src[i].negate = Bit<29>(second >> i);
    }
    inst_.clamp = isNew_ ? Bit<15>(word_) : !hasMask && Bit<11>(word_);
    inst_.outputModifier = OutputModifier(Bits<27, 2>(second));

    if (!IsInterpolation(info)) return;
    // The first source field is no register code here: 0x45 splits into attribute 5 and channel 1,
    // and bit 8 picks the high half.
    inst_.attribute = Bits<0, 6>(codes[0]);
    inst_.channel = Bits<6, 2>(codes[0]);
    inst_.highHalf = Bit<8>(codes[0]);
    if (info.op == Op::v_interp_mov_f32) inst_.immediate = Bits<0, 2>(codes[1]);
  }

  void DecodeInterpolation() {
    const OpInfo& info = Opcode(Format::Vintrp, Bits<16, 2>(word_));
    SetVectorResult(Bits<18, 8>(word_));
    inst_.attribute = Bits<10, 6>(word_);
    inst_.channel = Bits<8, 2>(word_);
    if (info.op == Op::v_interp_mov_f32) inst_.immediate = Bits<0, 8>(word_);
    inst_.src[1] = Operand::Vgpr(Bits<0, 8>(word_), DwordsOf(info.sources[1]));
  }

  void DecodeShared() {
    const OpInfo& info = Opcode(Format::Ds, isNew_ ? Bits<17, 8>(word_) : Bits<18, 8>(word_));
    const u32 second = Word(1);
    // Bytes and 16-bit values still take a whole register. The gws operations, with 0 bytes, take
    // none, so Operand::Vgpr makes their result empty although `returns` is set.
    const u32 dwords = DivRoundUp<u32>(info.bytes, 4);
    inst_.isGlobal = isNew_ ? Bit<16>(word_) : Bit<17>(word_);
    inst_.immediate = Bits<0, 16>(word_);
    if (info.op != Op::Append && info.op != Op::Consume) inst_.address = Operand::Vgpr(Bits<0, 8>(second));
    if (info.returns) inst_.dst = Operand::Vgpr(Bits<24, 8>(second), info.pairStride ? 2 * dwords : dwords);
    const bool hasData = info.op == Op::Store || info.op == Op::Permute || info.op == Op::ConditionalExchange ||
                         (info.op == Op::Atomic && !info.operandInMemory);
    if (!hasData) return;
    inst_.data[0] = Operand::Vgpr(Bits<8, 8>(second), dwords);
    if (info.pairStride || HasTwoOperands(info.atomic)) inst_.data[1] = Operand::Vgpr(Bits<16, 8>(second), dwords);
  }

  // `dwords` is the size of the data that a load or store moves, and of the value that an atomic changes.
  void SetTransferRegisters(u32 resultCode, u32 dataCode, u32 dwords) {
    // Callers must have set `coherent`, `toSharedMemory` and `returnsStatus` where their format
    // has them, since these decide whether there is a result and how long it is. A two-register
    // load with status fills three.
    switch (inst_.info->op) {
      case Op::Store:
      case Op::StoreFormatted: inst_.data[0] = Operand::Vgpr(dataCode, dwords); break;
      case Op::Atomic:
        inst_.data[0] = Operand::Vgpr(dataCode, HasTwoOperands(inst_.info->atomic) ? 2 * dwords : dwords);
        if (inst_.coherent) inst_.dst = Operand::Vgpr(resultCode, dwords);
        break;
      default:
        if (!inst_.toSharedMemory) inst_.dst = Operand::Vgpr(resultCode, dwords + inst_.returnsStatus);
    }
  }

  // Generation 16 packs two halves into a register; generation 15 gives each a register of its own.
  u32 DwordsOfComponents(u32 count) const {
    return inst_.halves && generation_ == Generation::Gen16 ? DivRoundUp(count, 2) : count;
  }

  void DecodeBuffer(Format format, u32 number) {
    const OpInfo& info = Opcode(format, number);
    const u32 second = Word(1);
    if (info.op == Op::CacheAction) return;
    inst_.immediate = Bits<0, 12>(word_);
    inst_.hasOffset = Bit<12>(word_);
    inst_.hasIndex = Bit<13>(word_);
    inst_.coherent = Bit<14>(word_);
    inst_.hasAddress64 = !isNew_ && Bit<15>(word_);
    inst_.streaming = isNew_ && format == Format::Mubuf ? Bit<17>(word_) : Bit<22>(second);
    inst_.returnsStatus = Bit<23>(second);
    inst_.halves = info.halves;
    if (format == Format::Mubuf) {
      inst_.toSharedMemory = Bit<16>(word_);
    } else {
      inst_.dataFormat = Bits<19, 4>(word_);
      inst_.numberFormat = Bits<23, 3>(word_);
    }
    if (inst_.hasAddress64 && (inst_.hasOffset || inst_.hasIndex)) Unknown();
    // Zero to two registers: one each for index and offset, or a pair for a 64-bit address, which
    // excludes both. With none the operand is empty.
    inst_.address = Operand::Vgpr(Bits<0, 8>(second), inst_.hasAddress64 ? 2 : inst_.hasIndex + inst_.hasOffset);
    inst_.resource = ScalarRegister(4 * Bits<16, 5>(second), 4);
    inst_.scalarOffset = Source(Bits<24, 8>(second), Type::B32);
    SetTransferRegisters(Bits<8, 8>(second), Bits<8, 8>(second),
                         info.components ? DwordsOfComponents(info.components) : DivRoundUp<u32>(info.bytes, 4));
  }

  void DecodeFlat() {
    const OpInfo& info = Opcode(Format::Flat, Bits<18, 7>(word_));
    const u32 second = Word(1);
    inst_.coherent = Bit<16>(word_);
    inst_.streaming = Bit<17>(word_);
    inst_.returnsStatus = Bit<23>(second);
    inst_.address = Operand::Vgpr(Bits<0, 8>(second), 2);
    SetTransferRegisters(Bits<24, 8>(second), Bits<8, 8>(second), DivRoundUp<u32>(info.bytes, 4));
  }

  void DecodeImage() {
    const OpInfo& info = Opcode(Format::Mimg, Bits<18, 7>(word_));
    const u32 second = Word(1);
    inst_.channelMask = Bits<8, 4>(word_);
    inst_.unnormalized = Bit<12>(word_);
    inst_.coherent = Bit<13>(word_);
    inst_.isArray = Bit<14>(word_);
    inst_.returnsStatus = Bit<16>(word_) || Bit<17>(word_);
    inst_.streaming = Bit<25>(word_);
    inst_.halves = isNew_ && Bit<31>(second);
    inst_.address = Operand::Vgpr(Bits<0, 8>(second));
    inst_.resource = ScalarRegister(4 * Bits<16, 5>(second), Bit<15>(word_) ? 4 : 8);
    if (info.op == Op::Sample || info.op == Op::Gather || info.op == Op::QueryLod) {
      inst_.sampler = ScalarRegister(4 * Bits<21, 5>(second), 4);
    }
    u32 count = std::popcount(inst_.channelMask);
    // Gather's mask picks the one channel to fetch, and the result is four values whatever the
    // mask. Elsewhere the set bits count the values, so 0b1011 moves three.
    if (count == 0 || (info.op == Op::Gather && count != 1)) Stop("word 0x%08x has a wrong channel mask", word_);
    if (info.op == Op::Gather) count = 4;
    // The mask of a two-operand atomic covers both operands, but SetTransferRegisters expects the
    // size of one and doubles it: mask 0b11 gives 2, then 1, then two data registers.
    if (info.op == Op::Atomic && HasTwoOperands(info.atomic)) count = DivRoundUp(count, 2);
    SetTransferRegisters(Bits<8, 8>(second), Bits<8, 8>(second), DwordsOfComponents(count));
  }

  void DecodeExport() {
    Opcode(Format::Exp, 0);
    const u32 second = Word(1);
    inst_.channelMask = Bits<0, 4>(word_);
    inst_.target = Bits<4, 6>(word_);
    inst_.compressed = Bit<10>(word_);
    inst_.done = Bit<11>(word_);
    inst_.validMask = Bit<12>(word_);
    for (u32 channel : SetBits(inst_.channelMask)) {
      // A compressed export packs two channels into a register: channels 2 and 3 both go to slot
      // 1, so with mask 0b1100 slot 0 stays empty. Without compression a channel outside the mask
      // leaves its own slot empty.
      const u32 slot = inst_.compressed ? channel / 2 : channel;
      inst_.src[slot] = Operand::Vgpr(ExtractBits(second, 8 * slot, 8));
    }
  }

  Instruction inst_;
  Generation generation_;
  bool isNew_;
  std::span<const u32> words_;
  u32 word_;
};

}  // namespace

Instruction Decode(Generation generation, std::span<const u32> words) { return Decoder(generation, words).Run(); }

}  // namespace qor::gpu
