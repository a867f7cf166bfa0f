// Literal declarations: the values that the client must supply, and the registers that stand for hardware inputs.
#include <cstring>

#include "compiler/core/result/usage_recording.h"
#include "compiler/machine/select/hardware_inputs.h"
#include "compiler/machine/select/operands.h"
#include "compiler/machine/select/ops/routines.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

// Fields of a pixel shader's scalar input.
constexpr u32 kParameterBase = ScalarBitField(2, 14);
// Turns literal declarations into entries of the usage tables in the compiler's result, and into
// machine values where a declared register stands for a hardware input. SelectDeclaration records
// the literals first, then asks for a hardware value and makes it the declaration's result. Values
// needed more than once are kept in the selector's shared state. Constant data takes a separate
// path, copied into an output buffer that the result builder points to.
constexpr u32 kNewPrimitiveMask = ScalarBitField(15, 16);

// Gathers the components of one register in one entry: the table is searched for the register, and
// an entry is appended only if there is none. If the table yields no entry, the value is dropped
// without an error.
void RecordRegisterValue(SCClientTable<SCLiteralEntry>& table, u32 reg, u32 component, u32 value) {
  SCLiteralEntry* entry = std::ranges::find(table, reg, &SCLiteralEntry::registerId);
  if (entry == table.end()) entry = table.Append();
  if (!entry) return;
  entry->registerId = reg;
  entry->values[component] = value;
}

// Unlike RecordRegisterValue, this adds an entry for each component without looking for an earlier
// one. Null means that the table gave no entry, so callers must test the result before filling in
// the rest.
SCLiteralComponentEntry* AppendComponent(SCClientTable<SCLiteralComponentEntry>& table, u32 reg, u32 component,
                                         i32 kind) {
  SCLiteralComponentEntry* const entry = table.Append();
  if (entry) {
    entry->registerId = reg;
    entry->component = component;
    entry->kind = kind;
  }
  return entry;
}

void RecordFloatLiteral(SCRegisterUsage& usage, const SCInst* inst, u32 c) {
  const u32 reg = u32(inst->Dst().regNum);
  const LiteralComponent literal = inst->Literal().components[c];
  // References are tested before the channel set, so they are recorded even for channels that the
  // declaration leaves out. Plain values need a declared channel.
  if (literal.kind == LiteralKind::Reference) {
    // The cast keeps the low 16 bits of the class as a signed number, so 0xFFFF is stored as -1.
    if (auto* const entry = AppendComponent(usage.floatComponents, reg, c, i16(literal.ReferenceClass()))) {
      entry->operands[1] = literal.ReferenceIndex();
    }
  } else if (inst->IsDeclChannelSet(c) && inst->DstType() == RegType::FloatConst) {
    RecordRegisterValue(usage.floatLiterals, reg, c, literal.value);
  } else if (inst->IsDeclChannelSet(c)) {
    if (auto* const entry = AppendComponent(usage.floatComponents, reg, c, SCLiteralComponentEntry::kFloat)) {
      entry->value = literal.value;
    }
  }
}

void RecordIntLiteral(SCRegisterUsage& usage, const SCInst* inst, u32 c) {
  const u32 reg = u32(inst->Dst().regNum);
  const LiteralComponent literal = inst->Literal().components[c];
  // A component that is no plain integer names a register in its value. It becomes a stage
  // descriptor entry, whichever of the two integer types the declaration has.
  if (literal.kind != LiteralKind::Integer) {
    SCLiteralSource source{};
    source.reg = literal.value;
    source.component = c;
    AddStageDescriptorEntry(usage, reg, c, source);
  } else if (inst->DstType() == RegType::IntConst) {
    RecordRegisterValue(usage.integerLiterals, reg, c, literal.value);
  } else if (auto* const entry = AppendComponent(usage.integerComponents, reg, c, SCLiteralComponentEntry::kInteger)) {
    entry->value = literal.value;
  }
}

SCMachineInst* EmitPixelInputField(SCSelector& s, const SCInst* inst, u32 field) {
  // The field is cut from a scalar input that must already be among the selector's inputs; a
  // shader without it fails here, with the register type's name as the message.
  if (!s.inputs.primitiveMask) s.compiler.Fail(SCError::InvalidInputRegister, InfoOf(inst->DstType()).name);
  return s.AtEnd().Emit(Op::SBfeU32, s.inputs.primitiveMask, field);
}

// Null for an ordinary literal, which its readers take as an immediate.
SCMachineInst* GetHardwareValue(SCSelector& s, const SCInst* inst) {
  SharedValues& shared = s.shared;
  switch (inst->DstType()) {
    case RegType::ActiveMask:
      // It is read in halves like an SGPR pair, and becomes EXEC when selection finishes.
      if (!shared.activeMask) shared.activeMask = s.AtEntry().EmitTo(MachineReg::Sgpr(0, 8), Op::SysInput);
      return shared.activeMask;
    case RegType::LdsParamBase: return EmitPixelInputField(s, inst, kParameterBase);
    case RegType::NewPrimMaskQuad:
      // The first quad always starts a primitive.
      if (!shared.newPrimitiveMask) {
        SCMachineInst* const laterQuads = EmitPixelInputField(s, inst, kNewPrimitiveMask);
        // Setting bit 0 marks the first quad whatever the input says: a field of 0b0100 becomes
        // 0b0101. The result is shared by later declarations.
        shared.newPrimitiveMask = s.AtEnd().Emit(Op::SOrB32, laterQuads, 1);
      }
      return shared.newPrimitiveMask;
    default: return nullptr;
  }
}

}  // namespace

void RecordInstLiterals(SCSelector& s, const SCInst* inst) {
  SCRegisterUsage& usage = s.compiler.Result().usage;
  const RegType type = inst->DstType();
  for (const u32 c : kAllChannels) {
    // This comes before the channel test because RecordFloatLiteral does its own, which lets
    // references through.
    if (type == RegType::FloatConst || type == RegType::Literal) RecordFloatLiteral(usage, inst, c);
    if (!inst->IsDeclChannelSet(c)) continue;
    if (type == RegType::IntConst || type == RegType::IntLiteral) RecordIntLiteral(usage, inst, c);
    if (type == RegType::BoolConst) {
      // Only a value of exactly 1 is recorded as true; 2 is stored as 0.
      RecordRegisterValue(usage.booleanLiterals, u32(inst->Dst().regNum), c, inst->Literal().components[c].value == 1);
    }
  }
}

void SelectDeclaration(SCSelector& s, SCInst* inst) {
  // Plain literals are not recorded from here, though RecordInstLiterals handles both types when
  // it is called directly.
  if (inst->DstType() == RegType::Literal || inst->DstType() == RegType::IntLiteral) return;
  RecordInstLiterals(s, inst);
  if (SCMachineInst* const value = GetHardwareValue(s, inst)) {
    // The value may be a shared one, in which case a second declaration copies its attributes onto
    // the same instruction.
    CopyInstAttributes(inst, value);
    s.SetResultOperand(inst, value->GetDst());
  }
}

void SelectConstantData(SCSelector& s, SCInst* inst) {
  // The test relies on the pointer staying null until a block with values is stored. An empty
  // block ahead of the real one is therefore accepted, but one after it fails.
  if (s.builder.constantData) s.compiler.Fail(SCError::InvalidShader, "more than one block of constant data");
  const auto [values, count] = inst->ConstantData();
  if (count == 0) return;
  s.builder.constantData = s.compiler.AllocOutputBuffer(4 * count, s.compiler.Result().dataBuffer);
  // The values are dwords, so a count of 3 copies 12 bytes.
  std::memcpy(s.builder.constantData, values, 4 * size_t{count});
  s.builder.constantDataDwords = count;
}

}  // namespace qor::sc
