// Packs the fields of one instruction into its words and appends them to the code.
#pragma once

#include <optional>

#include "common/bits.h"
#include "compiler/core/arena_vector.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {

class SCMachineInstValu;
class SCMachineInstValuCrossLane;

// Is told of every wait state that passes: one for each instruction, and those that an s_nop adds.
class SCEncodeListener {
 public:
  virtual void Advance() = 0;

 protected:
  ~SCEncodeListener() = default;
};

struct EncodedInstCounts {
  u32 total = 0;
  u32 vectorAlu = 0;
  u32 vectorMemory = 0;
  u32 dataShare = 0;
  u32 exports = 0;
  u32 scalar = 0;
};

// Sources are source codes. Fields that can only name a VGPR take its number or its source code.
struct Vop3Fields {
  u32 op, vdst, src0, src1 = 0, src2 = 0;
  u32 sdst = 0;  // EncodeVop3b only, in the place of abs.
  bool clamp = false;
  u32 abs = 0, neg = 0;  // Bit i is for source i.
  OutputModifier omod = OutputModifier::None;
};

struct DsFields {
  u32 op;
  bool gds = false;
  u32 vdst = 0, addr = 0, data0 = 0, data1 = 0;
  u32 offset0 = 0;
  u32 offset1 = 0;  // EncodeDs2 only.
};

struct BufferFields {
  u32 op;
  bool glc = false, slc = false, offen = false, idxen = false, addr64 = false, tfe = false;
  bool lds = false;  // EncodeMubuf only.
  u32 vaddr = 0, soffset = 0, offset = 0, vdata = 0;
  u32 srsrc = 0;           // The first SGPR, divided by 4.
  u32 dfmt = 0, nfmt = 0;  // EncodeMtbuf only.
};

struct ImageFields {
  u32 op;
  bool glc = false, slc = false, r128 = false, da = false, unorm = false, tfe = false, lwe = false, d16 = false;
  u32 dmask = 0, vaddr = 0, vdata = 0;
  u32 srsrc = 0, ssamp = 0;  // The first SGPR, divided by 4.
};

struct FlatFields {
  u32 op;
  bool glc = false, slc = false, tfe = false;
  u32 vdst = 0, addr = 0, data = 0;
};

struct ExportFields {
  u32 enable, target;
  bool compressed = false, validMask = false, done = false;
  std::array<u32, 4> vsrc{};
};

// A field that does not fit, kNoHwOpcode, a format that the generation lacks and a literal in a two-word instruction
// all fail the compile.
class SCIsaEncoder {
 public:
  explicit SCIsaEncoder(const SCIsaGeneration& isa, SCEncodeListener* listener = nullptr)
      : isa_(isa), listener_(listener) {}

  const SCIsaGeneration& Isa() const { return isa_; }

  // --- Output ---

  void SetCode(SCArenaVector<u32>* code) { code_ = code; }
  SCArenaVector<u32>& Code() const { return *code_; }
  u32 Position() const { return code_->size(); }      // Where the next instruction starts,
  u32 LastPosition() const { return lastPosition_; }  // and where the last one did.
  const EncodedInstCounts& Counts() const { return counts_; }

  // In between, words go to `buffer` instead; they are not counted and no time passes. End gives their number.
  void BeginRawOutput(std::span<u32> buffer);
  u32 EndRawOutput();

  // The word that follows the next one-word instruction. One instruction cannot have two different ones. Gives
  // src_code::kLiteral.
  u32 SetLiteral(u32 value);

  // The inline constant for the value, or else SetLiteral.
  u32 EncodeConstant32(u32 value);

  // Finished words. They are not counted.
  void Emit32(u32 word);
  void Emit64(u32 word0, u32 word1);

  void PatchBranchOffset(u32 branchPosition, u32 targetPosition);
  void SetExportDone(u32 position);

  // --- Formats ---

  void EncodeVop1(u32 op, u32 vdst, u32 src0);
  void EncodeVop2(u32 op, u32 vdst, u32 src0, u32 vsrc1);
  void EncodeVopc(u32 op, u32 src0, u32 vsrc1);
  void EncodeVop3a(const Vop3Fields& fields);
  void EncodeVop3b(const Vop3Fields& fields);
  void EncodeVintrp(u32 op, u32 vdst, u32 vsrc, u32 attribute, u32 channel);
  void EncodeSop1(u32 op, u32 sdst, u32 ssrc0);
  void EncodeSop2(u32 op, u32 sdst, u32 ssrc0, u32 ssrc1);
  void EncodeSopc(u32 op, u32 ssrc0, u32 ssrc1);
  void EncodeSopk(u32 op, u32 sdst, u32 simm16);  // An immediate may be signed or unsigned.
  void EncodeSopp(u32 op, u32 simm16);
  void EncodeSmemImm(u32 op, u32 sdata, u32 sbase, u32 byteOffset);  // sbase is the first SGPR, divided by 2.
  void EncodeSmemSgpr(u32 op, u32 sdata, u32 sbase, u32 soffset);
  void EncodeDs(const DsFields& fields);   // One offset of 16 bits.
  void EncodeDs2(const DsFields& fields);  // Two of 8.
  void EncodeMubuf(const BufferFields& fields);
  void EncodeMtbuf(const BufferFields& fields);
  void EncodeMimg(const ImageFields& fields);
  void EncodeFlat(const FlatFields& fields);
  void EncodeExp(const ExportFields& fields);

  // These make the extra word of the next instruction pending, and give the code for its source 0.
  u32 EncodeSdwa(const SCMachineInstValu& inst);
  u32 EncodeDpp(const SCMachineInstValuCrossLane& inst);

  // --- Immediates ---

  static u32 EncodeWaitcnt(i32 vm, i32 exp, i32 lgkm);  // -1: no wait.
  u32 EncodeSendMsg(MessageKind message, u32 stream) const;

  // --- Opcodes. Each gives kNoHwOpcode where the hardware has none, and when it is given that. ---

  u32 GetHwOpcode(MachineOp op) const { return isa_.GetHwOpcode(op); }
  u32 GetSopkOpcode(MachineOp op) const;  // For s_mov_b32, s_cmov_b32, s_add_i32 and s_mul_i32.
  u32 GetSopkCompareOpcode(u32 sopcOpcode) const;
  u32 Vop1ToVop3Opcode(u32 op) const;
  u32 VintrpToVop3Opcode(u32 op) const;
  static u32 Vop2ToVop3Opcode(u32 op);
  static u32 VopcToVop3Opcode(u32 op) { return op; }
  static u32 Vop3ToVop2Opcode(u32 op);
  static bool IsPromotedVop2(u32 vop3Opcode) { return Vop3ToVop2Opcode(vop3Opcode) != kNoHwOpcode; }

  // To be applied in this order.
  static u32 GetSampleOffsetVariant(u32 op);
  static u32 GetSampleBiasVariant(u32 op);
  static u32 GetSampleCompareVariant(u32 op);
  static u32 GetSampleClampVariant(u32 op);

  // For an image, buffer, flat or data-share atomic; the opcode gives the type. `returns` matters for the last only.
  u32 GetAtomicOpcode(MachineOp op, AtomicOp atomicOp, bool returns) const;
  u32 GetScalarMemoryOpcode(MachineOp op, u32 bytes) const;

  static u32 GetBufferDataFormat(BufferDataFormat format, MachineOp op);
  static u32 GetBufferNumberFormat(BufferNumberFormat format);
  u32 GetFlatScratchLoEncoding() const;
  u32 GetFlatScratchHiEncoding() const { return GetFlatScratchLoEncoding() + 1; }

  // --- The first word of an instruction ---

  static bool IsVop1Word(u32 word);
  static bool IsVop2Word(u32 word);  // Also true of the other one-word vector formats.
  static bool IsVop3Word(u32 word);
  bool IsExpWord(u32 word) const;
  static u32 GetVop1OpcodeField(u32 word);
  static u32 GetVop2OpcodeField(u32 word);
  u32 GetVop3OpcodeField(u32 word) const;

 private:
  using Counter = u32 EncodedInstCounts::*;

  [[noreturn]] void Fail(const char* reason) const;
  u32 Put(BitField field, u32 value) const;
  u32 PutVgpr(BitField field, u32 vgpr) const;
  u32 PutImmediate16(u32 value) const;
  void Emit(std::initializer_list<u32> words);
  void Count(Counter counter);
  void EncodeVop3(const Vop3Fields& fields, u32 word0);
  void EncodeDsWithOffsets(const DsFields& fields, u32 offsets);
  void EncodeBuffer(const BufferFields& fields, u32 word0, bool slcInWord1);
  void EncodeSmem(u32 op, u32 sdata, u32 sbase, u32 offset, bool isImmediate);
  void SetExtraWord(const SCMachineInstValu& inst, u32 fields);
  u32 GetDppControl(const SCMachineInstValuCrossLane& inst) const;

  const SCIsaGeneration& isa_;
  SCEncodeListener* listener_;
  SCArenaVector<u32>* code_ = nullptr;
  u32 lastPosition_ = 0;
  std::optional<u32> literal_;
  std::optional<std::span<u32>> raw_;
  u32 rawCount_ = 0;
  EncodedInstCounts counts_;
};

}  // namespace qor::sc
