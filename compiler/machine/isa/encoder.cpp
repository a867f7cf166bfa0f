// The bit layouts of the instruction words.
#include "compiler/machine/isa/encoder.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/ir/inst.h"
#include "compiler/machine/ir/source_positions.h"

namespace qor::sc {
namespace {

// The leading bits that tell each format. Pairs are for the first and the second family.
constexpr u32 kVop1Prefix = 0x7E000000;
// This and the VOP1 prefix are the VOP2 layout with opcodes 62 and 63 in bits 25 to 30, which is
// why the tests of a word's format depend on each other.
constexpr u32 kVopcPrefix = 0x7C000000;
constexpr u32 kVop3Prefix = 0xD0000000;
// Arrays of two are indexed with IsSecondFamily(): false takes the first entry, true the second.
constexpr u32 kVintrpPrefixes[] = {0xC8000000, 0xD4000000};
constexpr u32 kSop1Prefix = 0xBE800000;
constexpr u32 kSop2Prefix = 0x80000000;
constexpr u32 kSopkPrefix = 0xB0000000;
constexpr u32 kSopcPrefix = 0xBF000000;
constexpr u32 kSoppPrefix = 0xBF800000;
constexpr u32 kSmemPrefix = 0xC0000000;
constexpr u32 kDsPrefix = 0xD8000000;
constexpr u32 kFlatPrefix = 0xDC000000;
constexpr u32 kMubufPrefix = 0xE0000000;
constexpr u32 kMtbufPrefix = 0xE8000000;
constexpr u32 kMimgPrefix = 0xF0000000;
constexpr u32 kExpPrefixes[] = {0xF8000000, 0xC4000000};
constexpr BitField kLongPrefix{26, 6};

// The one-word vector formats.
constexpr BitField kSrc0{0, 9}, kVsrc1{9, 8}, kVdst{17, 8}, kVop1Op{9, 8}, kVop2Op{25, 6}, kVopcOp{17, 8};
// The second family's opcode starts one bit lower and is one bit wider, so opcodes up to 1023 fit
// instead of 511.
constexpr BitField kVop3Ops[] = {{17, 9}, {16, 10}};

// The scalar formats.
constexpr BitField kSsrc0{0, 8}, kSsrc1{8, 8}, kSdst{16, 7}, kImmediate16{0, 16};

// What the buffer, image and flat formats share.
constexpr BitField kMemoryOp{18, 7}, kVaddr{0, 8}, kVdata{8, 8}, kResource{16, 5}, kStatusReturn{23};

// Shared by EncodeExp, which writes the flag, and SetExportDone, which adds it to a word already
// in the code.
constexpr BitField kExportDone{11};

// Selectors 0 to 3 name a byte, 4 and 5 a half, 6 the whole dword. Size 2 at offset 2 gives 4 + 2
// / 2 = 5; sizes other than 1 and 2 select the whole dword.
u32 SubDwordSelect(u32 offset, u32 size) {
  constexpr u32 kFirstWord = 4, kWholeDword = 6;
  return size == 1 ? offset % 4 : size == 2 ? kFirstWord + offset % 4 / 2 : kWholeDword;
}

}  // namespace

// The encoder keeps a reference to this generation and the bare listener pointer, so both must
// outlive it.
SCIsaEncoder SCIsaGeneration::CreateEncoder(SCEncodeListener* listener) const { return SCIsaEncoder(*this, listener); }

// Declared noreturn, and callers rely on it: they go on without a return after a failed check, so
// the compiler's Fail must not come back.
void SCIsaEncoder::Fail(const char* reason) const { isa_.Compiler().Fail(SCError::NoEncoding, reason); }

// The check keeps an oversized value from spilling into neighbouring fields: 128 in the seven-bit
// kSdst is refused, as its maximum is 127.
u32 SCIsaEncoder::Put(BitField field, u32 value) const {
  if (value > field.Max()) Fail(value == kNoHwOpcode ? "the hardware has no such opcode" : "a field is out of range");
  return field(value);
}

// A value below kFirstVgpr is taken as a VGPR number. The code of an SGPR or a constant must
// therefore not be passed, since it would silently name a VGPR.
u32 SCIsaEncoder::PutVgpr(BitField field, u32 vgpr) const {
  return Put(field, vgpr >= src_code::kFirstVgpr ? vgpr - src_code::kFirstVgpr : vgpr);
}

// Accepts -32768 to 65535. A value that survives sign extension from 16 bits goes in by its low
// half, so -1 becomes 0xFFFF; 0x9000 does not survive it but passes the unsigned check, and
// 0x12345 fails.
u32 SCIsaEncoder::PutImmediate16(u32 value) const {
  return i32(value) == i16(value) ? kImmediate16(value) : Put(kImmediate16, value);
}

// The buffer is borrowed and must stay alive until EndRawOutput. Counting restarts at zero, so a
// second call drops the count of the first.
void SCIsaEncoder::BeginRawOutput(std::span<u32> buffer) {
  raw_ = buffer;
  rawCount_ = 0;
}

u32 SCIsaEncoder::EndRawOutput() {
  raw_.reset();
  return rawCount_;
}

// The literal stays pending until Emit32 takes it. Two operands with the same value share one
// word, so only a different value is an error.
u32 SCIsaEncoder::SetLiteral(u32 value) {
  if (literal_ && *literal_ != value) Fail("an instruction has two literals");
  literal_ = value;
  return src_code::kLiteral;
}

// May leave a literal pending, so call it only for operands of the instruction that is encoded
// next.
u32 SCIsaEncoder::EncodeConstant32(u32 value) {
  const u32 code = isa_.EncodeInlineConstant32(value);
  return code == src_code::kLiteral ? SetLiteral(value) : code;
}

void SCIsaEncoder::Emit(std::initializer_list<u32> words) {
  if (raw_) {
    // rawCount_ never exceeds the buffer's size, so the subtraction cannot wrap.
    if (words.size() > raw_->size() - rawCount_) Fail("a sequence of fixed length overflows");
    for (u32 word : words) (*raw_)[rawCount_++] = word;
    return;
  }
  // Taken before the words are appended, so LastPosition() names the first word of the instruction
  // even when it has several.
  lastPosition_ = Position();
  for (u32 word : words) code_->push_back(word);
  if (listener_) listener_->Advance();
}

void SCIsaEncoder::Emit32(u32 word) {
  // Cleared before output, so the literal cannot leak into the next instruction. Both words go out
  // in one Emit, which makes them one instruction for the listener and for LastPosition().
  const std::optional<u32> literal = std::exchange(literal_, std::nullopt);
  literal ? Emit({word, *literal}) : Emit({word});
}

void SCIsaEncoder::Emit64(u32 word0, u32 word1) {
  if (literal_) Fail("a two-word instruction has a literal");
  Emit({word0, word1});
}

// Adds to the total and to the one category that the member pointer selects.
void SCIsaEncoder::Count(Counter counter) {
  if (raw_) return;
  ++counts_.total;
  ++(counts_.*counter);
}

void SCIsaEncoder::PatchBranchOffset(u32 branchPosition, u32 targetPosition) {
  // Distances are in words, from the word after the branch: a branch at 10 to 14 stores 3, and one
  // to itself stores -1. The unsigned subtraction wraps for backward branches, and the cast
  // restores the sign.
  const i32 distance = i32(targetPosition - branchPosition - 1);
  if (distance != i16(distance)) Fail("a branch is out of range");
  // A branch written before the code behind it exists takes its place now.
  if (branchPosition >= Code().size()) Code().resize(branchPosition + 1, 0);
  // Replaces just the low 16 bits, so the opcode above them stays.
  kImmediate16.Set(Code()[branchPosition], distance);
}

// The position must be that of the first word of an export, as LastPosition() gives right after
// EncodeExp; the word is not checked.
void SCIsaEncoder::SetExportDone(u32 position) { kExportDone.Set(Code()[position], true); }

void SCIsaEncoder::EncodeVop1(u32 op, u32 vdst, u32 src0) {
  Emit32(kVop1Prefix | Put(kVop1Op, op) | PutVgpr(kVdst, vdst) | Put(kSrc0, src0));
  Count(&EncodedInstCounts::vectorAlu);
}

// There is no prefix to add: the six-bit opcode ends at bit 30, and the clear bit 31 marks the
// format.
void SCIsaEncoder::EncodeVop2(u32 op, u32 vdst, u32 src0, u32 vsrc1) {
  Emit32(Put(kVop2Op, op) | PutVgpr(kVdst, vdst) | PutVgpr(kVsrc1, vsrc1) | Put(kSrc0, src0));
  Count(&EncodedInstCounts::vectorAlu);
}

// The opcode takes the bits where VOP2 has its destination, so the format has no field for one.
void SCIsaEncoder::EncodeVopc(u32 op, u32 src0, u32 vsrc1) {
  Emit32(kVopcPrefix | Put(kVopcOp, op) | PutVgpr(kVsrc1, vsrc1) | Put(kSrc0, src0));
  Count(&EncodedInstCounts::vectorAlu);
}

// The caller supplies in word0 the bits from 8 up, where the two variants differ: absolute-value
// flags or a mask destination. The rest is common to both.
void SCIsaEncoder::EncodeVop3(const Vop3Fields& f, u32 word0) {
  constexpr BitField kClamps[] = {{11}, {15}}, kDst{0, 8}, kSrc1{9, 9}, kSrc2{18, 9}, kOmod{27, 2}, kNeg{29, 3};
  const bool family = isa_.IsSecondFamily();
  Emit64(word0 | kVop3Prefix | Put(kVop3Ops[family], f.op) | kClamps[family](f.clamp) | PutVgpr(kDst, f.vdst),
         Put(kSrc0, f.src0) | Put(kSrc1, f.src1) | Put(kSrc2, f.src2) |
             kOmod(SCIsaGeneration::EncodeOutputModifier(f.omod)) | Put(kNeg, f.neg));
  Count(&EncodedInstCounts::vectorAlu);
}

void SCIsaEncoder::EncodeVop3a(const Vop3Fields& f) {
  constexpr BitField kAbs{8, 3};
  EncodeVop3(f, Put(kAbs, f.abs));
}

void SCIsaEncoder::EncodeVop3b(const Vop3Fields& f) {
  constexpr BitField kMaskDst{8, 7};
  // The mask destination fills bits 8 to 14. That covers the absolute-value bits 8 to 10 in both
  // families, and the clamp bit 11 of the first; the second has its clamp at bit 15, which stays
  // free.
  if (f.abs != 0 || (f.clamp && !isa_.IsSecondFamily())) Fail("the mask destination leaves no room for a modifier");
  EncodeVop3(f, Put(kMaskDst, f.sdst));
}

void SCIsaEncoder::EncodeVintrp(u32 op, u32 vdst, u32 vsrc, u32 attribute, u32 channel) {
  // The destination starts at bit 18 here, not at bit 17 as in kVdst, so the shared field cannot
  // be used.
  constexpr BitField kSrc{0, 8}, kChannel{8, 2}, kAttribute{10, 6}, kOp{16, 2}, kDst{18, 8};
  Emit32(kVintrpPrefixes[isa_.IsSecondFamily()] | Put(kOp, op) | PutVgpr(kDst, vdst) | PutVgpr(kSrc, vsrc) |
         Put(kAttribute, attribute) | Put(kChannel, channel));
  Count(&EncodedInstCounts::vectorAlu);
}

void SCIsaEncoder::EncodeSop1(u32 op, u32 sdst, u32 ssrc0) {
  constexpr BitField kOp{8, 8};
  Emit32(kSop1Prefix | Put(kOp, op) | Put(kSdst, sdst) | Put(kSsrc0, ssrc0));
  Count(&EncodedInstCounts::scalar);
}

void SCIsaEncoder::EncodeSop2(u32 op, u32 sdst, u32 ssrc0, u32 ssrc1) {
  constexpr BitField kOp{23, 7};
  Emit32(kSop2Prefix | Put(kOp, op) | Put(kSdst, sdst) | Put(kSsrc0, ssrc0) | Put(kSsrc1, ssrc1));
  Count(&EncodedInstCounts::scalar);
}

void SCIsaEncoder::EncodeSopc(u32 op, u32 ssrc0, u32 ssrc1) {
  constexpr BitField kOp{16, 7};
  Emit32(kSopcPrefix | Put(kOp, op) | Put(kSsrc0, ssrc0) | Put(kSsrc1, ssrc1));
  Count(&EncodedInstCounts::scalar);
}

void SCIsaEncoder::EncodeSopk(u32 op, u32 sdst, u32 simm16) {
  constexpr BitField kOp{23, 5};
  Emit32(kSopkPrefix | Put(kOp, op) | Put(kSdst, sdst) | PutImmediate16(simm16));
  Count(&EncodedInstCounts::scalar);
}

void SCIsaEncoder::EncodeSopp(u32 op, u32 simm16) {
  constexpr BitField kOp{16, 7};
  Emit32(kSoppPrefix | Put(kOp, op) | PutImmediate16(simm16));
  Count(&EncodedInstCounts::scalar);
  // An s_nop with immediate n passes n + 1 wait states. Emit has reported one, and the loop adds
  // the others: s_nop 3 gives four. Raw output reports none.
  if (op != GetHwOpcode(MachineOp::SNop) || !listener_ || raw_) return;
  for (i32 i = 0; i < i16(simm16); ++i) listener_->Advance();
}

void SCIsaEncoder::EncodeSmem(u32 op, u32 sdata, u32 sbase, u32 offset, bool isImmediate) {
  // The second family uses two words and a 20-bit offset in bytes, so a pending literal fails the
  // compile. The first uses one word, behind which Emit32 would place such a literal.
  if (isa_.IsSecondFamily()) {
    constexpr BitField kBase{0, 6}, kData{6, 7}, kIsImmediate{17}, kOp{18, 8}, kOffset{0, 20};
    Emit64(kSmemPrefix | Put(kOp, op) | kIsImmediate(isImmediate) | Put(kData, sdata) | Put(kBase, sbase),
           Put(kOffset, offset));
  } else {
    constexpr BitField kOffset{0, 8}, kIsImmediate{8}, kBase{9, 6}, kData{15, 7}, kOp{22, 5};
    // An immediate offset is stored in dwords in eight bits: byte offset 1020 becomes 255, and
    // 1024 fails. It should be a multiple of 4, as the division drops the rest. A register offset
    // is stored undivided.
    Emit32(kSmemPrefix | Put(kOp, op) | kIsImmediate(isImmediate) | Put(kData, sdata) | Put(kBase, sbase) |
           Put(kOffset, isImmediate ? offset / 4 : offset));
  }
  Count(&EncodedInstCounts::scalar);
}

void SCIsaEncoder::EncodeSmemImm(u32 op, u32 sdata, u32 sbase, u32 byteOffset) {
  EncodeSmem(op, sdata, sbase, byteOffset, true);
}

void SCIsaEncoder::EncodeSmemSgpr(u32 op, u32 sdata, u32 sbase, u32 soffset) {
  EncodeSmem(op, sdata, sbase, soffset, false);
}

// The offsets must already be in place in the low 16 bits, as one field or two, because they are
// merged without a check.
void SCIsaEncoder::EncodeDsWithOffsets(const DsFields& f, u32 offsets) {
  constexpr BitField kOps[] = {{18, 8}, {17, 8}}, kGds[] = {{17}, {16}};
  constexpr BitField kAddr{0, 8}, kData0{8, 8}, kData1{16, 8}, kDst{24, 8};
  const bool family = isa_.IsSecondFamily();
  Emit64(kDsPrefix | Put(kOps[family], f.op) | kGds[family](f.gds) | offsets,
         PutVgpr(kAddr, f.addr) | PutVgpr(kData0, f.data0) | PutVgpr(kData1, f.data1) | PutVgpr(kDst, f.vdst));
  Count(&EncodedInstCounts::dataShare);
}

void SCIsaEncoder::EncodeDs(const DsFields& f) { EncodeDsWithOffsets(f, Put(kImmediate16, f.offset0)); }

void SCIsaEncoder::EncodeDs2(const DsFields& f) {
  constexpr BitField kOffset0{0, 8}, kOffset1{8, 8};
  EncodeDsWithOffsets(f, Put(kOffset0, f.offset0) | Put(kOffset1, f.offset1));
}

void SCIsaEncoder::EncodeBuffer(const BufferFields& f, u32 word0, bool slcInWord1) {
  constexpr BitField kOffset{0, 12}, kOffen{12}, kIdxen{13}, kGlc{14}, kAddr64{15}, kSlc{22}, kSoffset{24, 8};
  // Bit 15 is also the lowest opcode bit of the second family's MTBUF layout, where a set flag
  // would change the opcode.
  if (f.addr64 && !isa_.SupportsBufferAddr64()) Fail("buffer accesses take no 64-bit address on this generation");
  Emit64(word0 | Put(kOffset, f.offset) | kOffen(f.offen) | kIdxen(f.idxen) | kGlc(f.glc) | kAddr64(f.addr64),
         PutVgpr(kVaddr, f.vaddr) | PutVgpr(kVdata, f.vdata) | Put(kResource, f.srsrc) | kSlc(f.slc && slcInWord1) |
             kStatusReturn(f.tfe) | Put(kSoffset, f.soffset));
  Count(&EncodedInstCounts::vectorMemory);
}

void SCIsaEncoder::EncodeMubuf(const BufferFields& f) {
  constexpr BitField kLds{16}, kSlc{17};
  const bool second = isa_.IsSecondFamily();
  // The second family has slc in the first word at bit 17, the first family in the second word at
  // bit 22. The last argument keeps it from being written in both.
  EncodeBuffer(f, kMubufPrefix | Put(kMemoryOp, f.op) | kLds(f.lds) | kSlc(f.slc && second), !second);
}

void SCIsaEncoder::EncodeMtbuf(const BufferFields& f) {
  constexpr BitField kOps[] = {{16, 3}, {15, 4}}, kDataFormat{19, 4}, kNumberFormat{23, 3};
  const u32 formats = Put(kDataFormat, f.dfmt) | Put(kNumberFormat, f.nfmt);
  // MTBUF has slc in the second word in both families, hence the constant true.
  EncodeBuffer(f, kMtbufPrefix | Put(kOps[isa_.IsSecondFamily()], f.op) | formats, true);
}

void SCIsaEncoder::EncodeMimg(const ImageFields& f) {
  constexpr BitField kChannels{8, 4}, kUnorm{12}, kGlc{13}, kArray{14}, kShortResource{15}, kTfe{16}, kLwe{17},
      kSlc{25};
  constexpr BitField kSampler{21, 5}, kD16{31};
  if (f.d16 && !isa_.IsSecondFamily()) Fail("image accesses have no 16-bit data on this generation");
  Emit64(kMimgPrefix | Put(kMemoryOp, f.op) | Put(kChannels, f.dmask) | kUnorm(f.unorm) | kGlc(f.glc) | kArray(f.da) |
             kShortResource(f.r128) | kTfe(f.tfe) | kLwe(f.lwe) | kSlc(f.slc),
         PutVgpr(kVaddr, f.vaddr) | PutVgpr(kVdata, f.vdata) | Put(kResource, f.srsrc) | Put(kSampler, f.ssamp) |
             kD16(f.d16));
  Count(&EncodedInstCounts::vectorMemory);
}

void SCIsaEncoder::EncodeFlat(const FlatFields& f) {
  constexpr BitField kGlc{16}, kSlc{17}, kDst{24, 8};
  // This one opcode stands for the whole format: a generation without it is taken to have no flat
  // accesses.
  if (!isa_.HasOpcode(MachineOp::FlatLoadDword)) Fail("this generation has no flat accesses");
  Emit64(kFlatPrefix | Put(kMemoryOp, f.op) | kGlc(f.glc) | kSlc(f.slc),
         PutVgpr(kVaddr, f.addr) | PutVgpr(kVdata, f.data) | kStatusReturn(f.tfe) | PutVgpr(kDst, f.vdst));
  Count(&EncodedInstCounts::vectorMemory);
}

void SCIsaEncoder::EncodeExp(const ExportFields& f) {
  constexpr BitField kEnable{0, 4}, kTarget{4, 6}, kCompressed{10}, kValidMask{12};
  u32 sources = 0;
  // Each source has its own byte: entry 2 goes to bits 16 to 23. Unset entries are encoded as VGPR
  // 0.
  for (u32 i = 0; i < f.vsrc.size(); ++i) sources |= PutVgpr({8 * i, 8}, f.vsrc[i]);
  Emit64(kExpPrefixes[isa_.IsSecondFamily()] | Put(kEnable, f.enable) | Put(kTarget, f.target) |
             kCompressed(f.compressed) | kExportDone(f.done) | kValidMask(f.validMask),
         sources);
  Count(&EncodedInstCounts::exports);
}

// The extra word takes the place of the literal, and holds the register of source 0.
void SCIsaEncoder::SetExtraWord(const SCMachineInstValu& inst, u32 fields) {
  if (!isa_.HasSubDwordForms()) Fail("this generation has no sub-dword or cross-lane forms");
  if (inst.GetSrcKind(0) != OperandKind::Vgpr) Fail("a sub-dword or cross-lane source is not a VGPR");
  // The base word's source 0 holds the marker code that the callers return, so the real register
  // moves here. Sharing the literal's slot means that a one-word encoding must follow, and that it
  // can have no other literal.
  SetLiteral(fields | Put({0, 8}, u32(inst.GetSrcSlot(0).FirstReg())));
}

u32 SCIsaEncoder::EncodeSdwa(const SCMachineInstValu& inst) {
  constexpr BitField kDstSelect{8, 3}, kDstUnused{11, 2}, kClamp{13}, kSrcs[] = {{16, 8}, {24, 8}};
  constexpr BitField kSelect{0, 3}, kSext{3}, kNeg{4}, kAbs{5};
  if (inst.omod != OutputModifier::None) Fail("the sub-dword form has no output modifier");
  u32 word = 0;
  // Each source gets one byte of select and modifiers. Source 1 read from byte 2 and negated gives
  // 0x02 | 0x10 = 0x12, placed at bit 24.
  for (u32 i = 0; i < std::min(inst.GetNumFixedSrcs(), 2u); ++i) {
    const SCMachineSrcSlot slot = inst.GetSrcSlot(i);
    word |= kSrcs[i](kSelect(SubDwordSelect(slot.offset, slot.size)) | kSext(inst.GetSrcSext(i)) |
                     kNeg(inst.GetSrcNeg(i)) | kAbs(inst.GetSrcAbs(i)));
  }
  // For a compare the destination bits 8 to 13 stay zero. For others, what happens to the
  // unwritten part matters only when the destination is partial.
  if (!inst.IsCompare()) {
    word |= kDstSelect(SubDwordSelect(inst.dstOffset, inst.dstWidth)) |
            kDstUnused(inst.HasPartialDst() ? ToUnderlying(inst.dstUnused) : 0) | kClamp(inst.clamp);
  }
  SetExtraWord(inst, word);
  return src_code::kSdwa;
}

u32 SCIsaEncoder::GetDppControl(const SCMachineInstValuCrossLane& inst) const {
  // By CrossLaneDirection. A row has no left rotation, so that counts down from a full turn to the right.
  constexpr u32 kWaveControls[] = {0x130, 0x138, 0x134, 0x13C};
  constexpr u32 kRowControls[] = {0x100, 0x110, 0x130, 0x120};
  constexpr u32 kRowMirror = 0x140, kHalfRowMirror = 0x141, kBroadcast15 = 0x142, kBroadcast31 = 0x143;
  const u32 direction = ToUnderlying(inst.crossLaneDirection);
  // Read before the switch, so source 3 must be an immediate for every kind, even for mirrors and
  // broadcasts, which ignore it.
  const u32 value = inst.GetSrc(3)->Imm32();
  switch (inst.crossLaneKind) {
    case CrossLaneKind::QuadPermute: return value;
    case CrossLaneKind::Wave: return kWaveControls[direction];
    case CrossLaneKind::Row:
      // Rotating left by 3 gives 0x130 - 3 = 0x12D, the same as 0x120 + 13, a rotation right by
      // 13. The distance must be 1 to 15: zero would give 0x130, which the wave table uses.
      return kRowControls[direction] + (inst.crossLaneDirection == CrossLaneDirection::RotateLeft ? -value : value);
    case CrossLaneKind::RowMirror: return kRowMirror;
    case CrossLaneKind::HalfRowMirror: return kHalfRowMirror;
    case CrossLaneKind::Broadcast15: return kBroadcast15;
    case CrossLaneKind::Broadcast31: return kBroadcast31;
  }
  Fail("unknown kind of cross-lane read");
}

u32 SCIsaEncoder::EncodeDpp(const SCMachineInstValuCrossLane& inst) {
  constexpr BitField kControl{8, 9}, kZeroOutOfBounds{19}, kNeg0{20}, kAbs0{21}, kNeg1{22}, kAbs1{23};
  constexpr BitField kBankMask{24, 4}, kRowMask{28, 4};
  // Sources 1 and 2 are the bank and row masks, not ALU operands; a second ALU operand is at
  // kDppSecondAluSrc. The flag in the word is the inverse of `bounded`.
  u32 word = Put(kControl, GetDppControl(inst)) | kZeroOutOfBounds(!inst.bounded) | kNeg0(inst.GetSrcNeg(0)) |
             kAbs0(inst.GetSrcAbs(0)) | kBankMask(inst.GetSrc(1)->Imm32()) | kRowMask(inst.GetSrc(2)->Imm32());
  if (inst.GetNumFixedSrcs() > 1) {
    word |= kNeg1(inst.GetSrcNeg(kDppSecondAluSrc)) | kAbs1(inst.GetSrcAbs(kDppSecondAluSrc));
  }
  SetExtraWord(inst, word);
  return src_code::kDpp;
}

u32 SCIsaEncoder::EncodeWaitcnt(i32 vm, i32 exp, i32 lgkm) {
  constexpr BitField kVm{0, 4}, kExp{4, 3}, kLgkm{8, 4};
  // The fields are filled without Put, which would refuse -1. That sets all bits of its counter:
  // (0, -1, -1) gives 0xF70. Other counts must already fit their widths.
  return kVm(vm) | kExp(exp) | kLgkm(lgkm);
}

u32 SCIsaEncoder::EncodeSendMsg(MessageKind message, u32 stream) const {
  constexpr u32 kInterrupt = 1, kGeometry = 2, kGeometryDone = 3;
  constexpr BitField kCut{4}, kEmit{5}, kStream{8, 2};
  switch (message) {
    case MessageKind::GsDone: return kGeometryDone;
    case MessageKind::Interrupt: return kInterrupt;
    case MessageKind::GsEmit:
    case MessageKind::GsCut:
    case MessageKind::GsEmitCut:
      // Cut and emit are independent bits: GsEmitCut on stream 1 gives 2 | 0x10 | 0x20 | 0x100 =
      // 0x132. The stream is ignored for the other messages.
      return kGeometry | kCut(message != MessageKind::GsEmit) | kEmit(message != MessageKind::GsCut) |
             Put(kStream, stream);
    // No message: the instruction sends nothing that a stage waits for.
    default: return 0;
  }
}

// Bits 25 to 30 all set and bit 31 clear. IsVop2Word holds for such a word too, so test for VOP1
// first when the two must be told apart.
bool SCIsaEncoder::IsVop1Word(u32 word) { return kVop2Op.Get(word) == kVop2Op.Max() && IsVop2Word(word); }
bool SCIsaEncoder::IsVop2Word(u32 word) { return !Bit<31>(word); }
// Compares the top six bits only. The opcode lies below them in both families, so no generation is
// needed.
bool SCIsaEncoder::IsVop3Word(u32 word) { return (word & kLongPrefix.Mask()) == kVop3Prefix; }
bool SCIsaEncoder::IsExpWord(u32 word) const {
  return (word & kLongPrefix.Mask()) == kExpPrefixes[isa_.IsSecondFamily()];
}
// The getters do not check the format; their result has a meaning only after the matching test of
// the word.
u32 SCIsaEncoder::GetVop1OpcodeField(u32 word) { return kVop1Op.Get(word); }
u32 SCIsaEncoder::GetVop2OpcodeField(u32 word) { return kVop2Op.Get(word); }
u32 SCIsaEncoder::GetVop3OpcodeField(u32 word) const { return kVop3Ops[isa_.IsSecondFamily()].Get(word); }

}  // namespace qor::sc
