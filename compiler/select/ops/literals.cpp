// Literal declarations: the values that the client must supply, and the registers that stand for hardware inputs.
#include <cstring>

#include "compiler/ir/unit/usage_recording.h"
#include "compiler/select/hardware_inputs.h"
#include "compiler/select/operands.h"
#include "compiler/select/ops/routines.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

// Fields of a pixel shader's scalar input.
constexpr u32 kParameterBase = ScalarBitField(2, 14);
constexpr u32 kNewPrimitiveMask = ScalarBitField(15, 16);

SCMachineInst* EmitPixelInputField(SCSelector& s, const SCInst* inst, u32 field) {
  if (!s.inputs.primitiveMask) s.compiler.Fail(SCError::InvalidInputRegister, InfoOf(inst->DstType()).name);
  return s.AtEnd().Emit(Op::SBfeU32, s.inputs.primitiveMask, field);
}

// The mask of the lanes that run is made once, at the start of the block of its first declaration, and becomes EXEC
// when selection finishes.
SCMachineInst* DeclareActiveMask(SCSelector& s, const SCInst* inst) {
  if (s.shared.activeMask) return s.shared.activeMask;
  SCMachineInst* const mask = CreateFor(s, inst, Op::SysInput);
  SCMachineInst* const first = s.curBlock->GetFirstInst();
  (first ? MachineBuilder::Before(first) : s.AtEnd()).Insert(mask);
  s.shared.activeMask = mask;
  return mask;
}

// The first quad always starts a primitive.
SCMachineInst* DeclareNewPrimitiveMask(SCSelector& s, const SCInst* inst) {
  if (s.shared.newPrimitiveMask) return s.shared.newPrimitiveMask;
  SCMachineInst* const laterQuads = EmitPixelInputField(s, inst, kNewPrimitiveMask);
  s.shared.newPrimitiveMask = s.AtEnd().Emit(Op::SOrB32, laterQuads, 1);
  CopyInstAttributes(inst, s.shared.newPrimitiveMask);
  return s.shared.newPrimitiveMask;
}

SCMachineInst* DeclareParameterBase(SCSelector& s, const SCInst* inst) {
  SCMachineInst* const base = EmitPixelInputField(s, inst, kParameterBase);
  CopyInstAttributes(inst, base);
  return base;
}

// Null for an ordinary literal, which its readers take as an immediate.
SCMachineInst* GetHardwareValue(SCSelector& s, const SCInst* inst) {
  switch (inst->DstType()) {
    case RegType::ActiveMask: return DeclareActiveMask(s, inst);
    case RegType::LdsParamBase: return DeclareParameterBase(s, inst);
    case RegType::NewPrimMaskQuad: return DeclareNewPrimitiveMask(s, inst);
    default: return nullptr;
  }
}

}  // namespace

void SelectDeclaration(SCSelector& s, SCInst* inst) {
  if (inst->DstType() == RegType::Literal || inst->DstType() == RegType::IntLiteral) return;
  RecordInstLiterals(s.compiler.Result().usage, *inst);
  RecordConstantUse(s.compiler.Result().usage, *inst, s.target.ReadsFloatConstBuffer());
  if (SCMachineInst* const value = GetHardwareValue(s, inst)) s.SetResultOperand(inst, value->GetDst());
}

void SelectConstantData(SCSelector& s, SCInst* inst) {
  if (s.builder.constantData) s.compiler.Fail(SCError::InvalidShader, "more than one block of constant data");
  const auto [values, count] = inst->ConstantData();
  if (count == 0) return;
  s.builder.constantData = s.compiler.AllocOutputBuffer(4 * count, s.compiler.Result().dataBuffer);
  std::memcpy(s.builder.constantData, values, 4 * size_t{count});
  s.builder.constantDataDwords = count;
}

}  // namespace qor::sc
