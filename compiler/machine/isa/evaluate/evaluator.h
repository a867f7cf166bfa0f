// Computes what one machine instruction gives on the GPU when all its sources are known constants, bit for bit:
// source modifiers, sub-dword selects, rounding and denormal modes, output modifier, clamp, saturation, the NaN rules
// of each opcode and the table-driven approximations of the transcendental unit. What it cannot model it refuses.
#pragma once

#include <array>
#include <optional>

#include "compiler/machine/ir/inst.h"
#include "compiler/machine/isa/evaluate/approximation.h"
#include "compiler/machine/isa/evaluate/soft_float.h"

namespace qor::sc {

class SCIsaGeneration;

// What a fold gives. A 32-bit result lies in the low half of the value, a 16-bit one in the low 16 bits.
struct SCEvalResult {
  u64 value = 0;
  // The compare result, the carry or borrow out, or SCC. Vector compares answer for every lane at once.
  bool condition = false;
};

// The known bits of a register, from its first byte on.
struct SCConstantBits {
  std::array<u32, 4> words{};

  static SCConstantBits Of(u64 value) { return {{u32(value), u32(value >> 32), 0, 0}}; }
};

// Tells the evaluator which register sources are constant.
class SCConstantReader {
 public:
  virtual ~SCConstantReader() = default;
  virtual std::optional<SCConstantBits> ConstantOf(const SCMachineOperand& operand) const = 0;
};

class SCOpcodeEvaluator : public SCSoftFloat {
 public:
  explicit SCOpcodeEvaluator(const SCIsaGeneration& isa);

  // True when the instruction was evaluated; Result() then holds what it gives. Without a reader only immediate
  // sources are constant.
  bool FoldConstantInstruction(const SCMachineInst& inst, const SCConstantReader* constants = nullptr);
  const SCEvalResult& Result() const { return result_; }

  // An instruction whose float mode asks nothing of denormals runs as the mode register stands, so the fold chooses
  // (KeptDenormalsOf): with them flushed unless told otherwise. A fold that the program may read either way can keep
  // them instead.
  void FoldUnsetDenormModeAs(DenormMode mode) { unsetDenormMode_ = mode; }

 private:
  // The part of the destination that is written, and what the other bytes get.
  struct DstSelect {
    u32 byteOffset = 0;
    u32 width = 4;  // 1 or 2 bytes; 4 writes the whole dword.
    DstUnused unused = DstUnused::Preserve;
  };

  // The operands and modes of the instruction being evaluated.
  struct Context {
    MachineOp opcode = MachineOp::None;
    std::array<u64, 3> srcs{};
    u64 preserved = 0;  // What a partial destination keeps of its old value.
    bool laneMask = false;
    std::optional<DstSelect> dstSelect;
    RoundMode rounding = RoundMode::NearestEven;
    KeptDenormals denormals;
    u32 outputModifier = 0;  // 1 times 2, 2 times 4, 3 times 0.5.
    bool clamp = false;
    bool strictNan = false;
    bool saturatesHalves = false;  // A half-precision overflow gives the largest finite value.
  };

  // The notes that the front takes of each source before it applies them; they move with the source.
  struct SrcModifiers {
    bool neg = false, abs = false, signExtend = false, zeroExtend = false;
    u32 slotSize = 0;      // The bytes that the slot reads.
    u32 expectedSize = 0;  // The bytes that the opcode expects.
  };

  bool ReadSourceConstants(const SCMachineInst& inst, u32 count);
  bool ReadSource(const SCMachineInst& inst, u32 index, u64& value);
  bool IsLaneMaskSource(const SCMachineInst& inst, u32 index) const;
  bool ReadLaneMask(u64 value, u32 bytes);

  bool EvaluateSop2(const SCMachineInst& inst);
  bool EvaluateSop1(const SCMachineInst& inst);
  bool EvaluateSopc(const SCMachineInst& inst);

  bool EvaluateValu(const SCMachineInstValu& inst);
  bool PrepareValuContext(const SCMachineInstValu& inst);
  bool FollowsIeeeNanRules(const SCMachineInstValu& inst) const;
  void NormalizeOperandOrder(std::array<SrcModifiers, 3>& modifiers);
  void ApplySourceModifiers(const std::array<SrcModifiers, 3>& modifiers);
  std::optional<DstSelect> DstSelectOf(const SCMachineInstValu& inst) const;
  void LoadEnvironment();
  bool EvaluateVopc(const SCMachineInstValu& inst);
  void ApplyPrecisionClass();
  void FlushChoiceOperands();
  bool EvaluateValuOpcode();
  void ApplyDstSelect();

  // The families of the vector opcode table; each answers false for an opcode that is not its own.
  std::optional<u64> EvaluateValuBits();
  std::optional<u64> EvaluateValuInteger();
  std::optional<u64> EvaluateValuFloat32();
  std::optional<u64> EvaluateValuFloat64();
  std::optional<u64> EvaluateValuFloat16();
  std::optional<u64> EvaluateValuConversion();
  std::optional<u64> EvaluateValuTranscendental();
  std::optional<u64> EvaluateValuDivision();

  u64 FinishF32(u64 value);
  u64 FinishF64(u64 value);
  u64 FinishF16(u64 value);
  u64 FinishInt(u64 value, SaturationKind kind, Overflow overflow);

  u64 DivScale(const FloatFormat& format);
  u64 DivFixup(const FloatFormat& format);

  u32 ReciprocalF32Core(u32 x, bool half) const;
  u32 SinCosF32Prep(u32 x, bool half) const;
  u64 ApproximateF64(ApproxKind kind, u64 x) const;

  const SCIsaGeneration& isa_;
  const SCConstantReader* constants_ = nullptr;
  DenormMode unsetDenormMode_ = DenormMode::Unset;
  Context context_;
  SCEvalResult result_;
  SCApproximationUnit approximations_;
};

}  // namespace qor::sc
