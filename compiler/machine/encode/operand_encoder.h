// Turns operands into the numbers that instruction fields hold, and counts the registers that they name.
#pragma once

#include <string_view>

#include "compiler/machine/ir/inst.h"
#include "compiler/machine/isa/encoder.h"

namespace qor::sc {

struct SCDispatchDrawInfo;

[[noreturn]] void FailToEncode(const SCMachineInst& inst, std::string_view reason);

// An operand that a field cannot hold fails the compile. A constant that is not inline becomes the encoder's literal.
class SCOperandEncoder {
 public:
  explicit SCOperandEncoder(SCIsaEncoder& encoder);

  // Destinations. `dword` picks a later register of the operand.
  u32 Vdst(const SCMachineInst& inst, u32 index = 0);
  // The number of a VGPR destination that is only the base of the registers written, which the field helpers leave
  // uncounted.
  u32 VgprBase(const SCMachineInst& inst, u32 index = 0) const;
  u32 Sdst(const SCMachineInst& inst, u32 index = 0, u32 dword = 0);
  u32 SdstOrVcc(const SCMachineInst& inst, i32 index);

  // Sources.
  u32 Vgpr(const SCMachineInst& inst, u32 index);                 // The register's number.
  u32 Ssrc(const SCMachineInst& inst, u32 index, u32 dword = 0);  // The source code of anything but a VGPR.
  u32 Src(const SCMachineInst& inst, u32 index);                  // The source code of anything.
  // The code of a scalar register that the source reads, which is not counted among the registers used.
  u32 ScalarRegisterOf(const SCMachineInst& inst, u32 index) const;
  // The fields that name only SGPRs: a pair in 6 bits, four in 5 bits, any SGPR in 7 bits.
  u32 SgprPair(const SCMachineInst& inst, u32 index) { return AlignedSgprs(inst, index, 2, 6); }
  u32 SgprQuad(const SCMachineInst& inst, u32 index) { return AlignedSgprs(inst, index, 4, 5); }
  u32 SgprData(const SCMachineInst& inst, u32 index) { return AlignedSgprs(inst, index, 1, 7); }
  // A field of 7 bits that holds the code of any scalar register: an SGPR, M0, VCC, EXEC or the flat scratch pair.
  u32 ScalarRegisterSource(const SCMachineInst& inst, u32 index);
  u32 Immediate(const SCMachineInst& inst, u32 index) const;

  // The target of an export, which counts among those written.
  u32 ExportTarget(const SCMachineInst& inst);
  // A bit for each target written: position n, colour n (depth in bit 8), parameter n.
  struct WrittenExports {
    u32 positions = 0;
    u32 colorsAndDepth = 0;
    u32 parameters = 0;
  };
  static constexpr u32 kDepthWritten = 1u << 8;
  const WrittenExports& Exports() const { return exports_; }

  // The code of a 64-bit constant, or that of the constant shifted right past its trailing zeros, with the shift.
  struct ShiftedCode {
    u32 code;
    u32 shift;
  };
  ShiftedCode SplitInlineShift(u64 value) const;
  // Whether the 64-bit immediate in source 0 is encoded without taking only one of its halves as a literal: it has an
  // inline form, whole or shifted, or neither half or both halves have one.
  bool ClassifyImm64(const SCMachineInst& inst) const;

  // Counts registers that no field names.
  void UseVgprsBelow(u32 end) { vgprCount_ = std::max(vgprCount_, end); }
  void UseSgprsBelow(u32 end) { sgprCount_ = std::max(sgprCount_, end); }
  void UseRegistersOf(const SCFunctionInterface& function);
  void UseInput(const SCMachineOperand& operand);
  void UseDst(const SCMachineOperand& operand);

  u32 VgprCount() const { return vgprCount_; }
  u32 SgprCount() const { return sgprCount_; }

 private:
  u32 AlignedSgprs(const SCMachineInst& inst, u32 index, u32 alignment, u32 bits);
  // The end of the registers from `first` on, which must lie in their file.
  u32 CheckedVgprs(const SCMachineInst& inst, u32 first, u32 dwords) const;
  u32 CheckedSgprs(const SCMachineInst& inst, u32 first, u32 dwords) const;
  u32 ScalarRegister(const SCMachineInst& inst, const SCMachineOperand* operand, u32 dword) const;
  u32 Constant(const SCMachineInst& inst, u32 index);
  u32 WideConstant(const SCMachineInst& inst, u64 value);

  SCIsaEncoder& encoder_;
  SCDispatchDrawInfo* subroutine_ = nullptr;  // Whose caller must know which registers are written.
  u32 vgprCount_ = 0;
  u32 sgprCount_ = 0;
  WrittenExports exports_;
};

}  // namespace qor::sc
