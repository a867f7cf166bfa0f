// What the earlier generations' target does to a whole unit: the registers of its entry copies and declarations, and
// the register types that the oldest chips refuse.
#include <algorithm>

#include "compiler/cfg/input_symbols.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/blocks/if_flattening.h"
#include "compiler/middle/dead_insts.h"
#include "compiler/target/io_declaration.h"

namespace qor::sc {
namespace {

// The default that the hardware gives a channel which the stage before does not write.
constexpr u8 kDefaultsToZero = 5, kDefaultsToOne = 6, kHasNoDefault = 4;

std::array<u8, kNumChannels> DefaultsOf(const IoPayload& io) {
  std::array<u8, kNumChannels> defaults{};
  for (u32 channel = 0; channel < kNumChannels; ++channel) {
    const u8 mode = io.channels[channel].mode;
    defaults[channel] = mode == 1 ? kDefaultsToZero : mode == 2 ? kDefaultsToOne : kHasNoDefault;
  }
  return defaults;
}

// A kill or a texture kill in an arm would run for the pixels that the branch kept out of it.
bool KillsPixels(const SCBlock* arm) {
  if (arm->flags.Has(BlockFlag::HasKill)) return true;
  for (const SCInst* const inst : arm->Insts()) {
    if (inst->IsLive() && inst->Is(IrOp::TexKill)) return true;
  }
  return false;
}

// An arm that reaches memory, through a memory instruction or a write of memory state.
bool AccessesMemory(const SCBlock* arm) {
  for (const SCInst* const inst : arm->Insts()) {
    if (!inst->IsLive()) continue;
    if (inst->Has(OpTrait::MemAccess)) return true;
    if (inst->DstType() == RegType::Memory && !inst->Is(IrOp::Phi, IrOp::UKillGe)) return true;
  }
  return false;
}

// Shared registers written in an arm would be written for every thread once it is flattened.
bool WritesSharedRegisters(const SCBlock* arm) {
  for (const SCInst* const inst : arm->Insts()) {
    if (!inst->IsLive() || inst->IsPhi()) continue;
    const RegType type = inst->DstType();
    if (type == RegType::Shared || (type == RegType::SharedIndexed && inst->Has(OpTrait::MoveLike))) return true;
  }
  return false;
}

// The instructions of an arm that its cost counts: the ALU work and the memory accesses.
u32 CountCostedInsts(const SCBlock* arm) {
  u32 count = 0;
  for (const SCInst* const inst : arm->Insts()) {
    count += inst->IsLive() && (inst->Has(OpTrait::MemAccess) || inst->Has(OpTrait::AluClass));
  }
  return count;
}

}  // namespace

// The hardware interpolates every input into a register of its own, so no input is a parameter: each takes the
// first free register in the order of the declarations, and the interpolated ones are recorded for the stage before.
// The AP value is the hardware's own and links to no output.
void SCTargetClassic::AssignDeclarationRegisters() {
  SCShaderUnit& unit = compiler_.Unit();
  SCArenaVector<SCInst*> barycentrics(compiler_.PassArena());
  const SCArenaVector<SCInst*> inputs = PixelInputsInRegisterOrder(unit, barycentrics);
  if (!barycentrics.empty()) compiler_.Fail(SCError::UnsupportedGeneration, "barycentric inputs on these chips");
  for (SCInst* const input : inputs) {
    const SCIlSymbol* const symbol = input->GetDstSymbol();
    if (symbol && symbol->hasFixedRegister) {
      // A range that an index reaches keeps the registers that its binding gave it, in the order of the index.
      input->SetOperandReg(0, RegType::Temp, symbol->hwReg);
      input->Set(InstFlag::TargetDstReg);
    } else if (!input->Has(InstFlag::TargetDstReg) || input->DstType() != RegType::Temp) {
      GiveFreeRegister(unit, input, GetMaxTempRegisters());
    }
    NoteInputRegister(unit, input);
    if (input->IsSpecialDecl() && input->Io().declaredType != RegType::Ap) RecordPixelInput(input);
  }
}

void SCTargetClassic::RecordPixelInput(const SCInst* input) {
  const IoPayload& io = input->Io();
  const u32 reg = u32(input->Dst().regNum);
  for (const InputSemantic& semantic : InputSemanticsOf(input)) {
    AddOutputDeclaration({.index = reg,
                          .kind = SemanticOf(semantic.first.usage),
                          .id = semantic.index,
                          .notFlag = io.interpolation.atCenter,
                          .flagB = io.interpolation.atSample,
                          .flagC = io.interpolation.constant,
                          .flagD = io.interpolation.noPerspective,
                          .mask = semantic.channels,
                          .reg = reg,
                          .modes = DefaultsOf(io)});
  }
}

// The oldest chips have no window position under the option.
void SCTargetClassic::CheckOpcodeSupported(RegType type) const {
  const bool isOldest = Family() == 1 || Family() == 2;
  if (type == RegType::WindowPosition && isOldest && compiler_.IsOptionEnabled(Option::ErrorOnDoubleMemexp)) {
    compiler_.Fail(SCError::UnsupportedOpcode, "no window position on this chip");
  }
}

void SCTargetClassic::CheckIlOpcodeSupported(il::Opcode opcode) const {
  using enum il::Opcode;
  constexpr il::Opcode kRefused[] = {Op191, DAdd, DMul, FToD, LdexpF64, Op197, DFma, DNe};
  const bool isOldest = Family() == 1 || Family() == 2;
  if (!isOldest || !compiler_.IsOptionEnabled(Option::ErrorOnDoubleMemexp)) return;
  if (std::find(std::begin(kRefused), std::end(kRefused), opcode) != std::end(kRefused)) {
    compiler_.Fail(SCError::UnsupportedOpcode, "an instruction of doubles on this chip");
  }
}

std::optional<u32> SCTargetClassic::AssignEntryCopyRegisters(SCShaderUnit& unit) const {
  return AssignRegisterInputs(unit, kFixedValueC);
}

void SCTargetClassic::RunFlattenPass(SCShaderUnit& unit) {
  if (unit.Compiler().limits.flattenMode == SCFlattenMode::Off) return;
  ConvertIfsToSelects(unit, MayFlattenDiamond);
}

bool SCTargetClassic::MayFlattenDiamond(const SCIfHeaderBlock& header) {
  const SCBlock* const thenArm = header.thenBlock;
  const SCBlock* const elseArm = header.elseBlock;
  if (!header.IsDiamond() || header.HasSpecialTypeWrite() || KillsPixels(thenArm) || KillsPixels(elseArm)) return false;
  const SCLimits& limits = header.Unit().Compiler().limits;
  if (limits.flattenMode == SCFlattenMode::Always) return true;
  const bool anyway = header.flags.Has(BlockFlag::FlattenAnyway);
  // Where its branch diverges, an if is flattened for its cost alone.
  if (!header.flags.Has(BlockFlag::SinkingRefused)) {
    const bool thenAccesses = AccessesMemory(thenArm), elseAccesses = AccessesMemory(elseArm);
    if (thenAccesses != elseAccesses) return anyway;
    if (!thenAccesses && (WritesSharedRegisters(thenArm) || WritesSharedRegisters(elseArm))) return false;
  }
  const float longer = float(std::max(CountCostedInsts(thenArm), CountCostedInsts(elseArm))) - 2.0f;
  return longer <= float(limits.flattenThreshold) || anyway;
}

// A pixel shader's input declarations give up the registers they were given, for the allocator to place them.
void SCTargetClassic::ReleaseEntryDeclarations(SCShaderUnit& unit) const {
  // Registers reached through an index keep the registers of every declaration.
  if (ReadsIndexedInputs(unit)) return;
  bool released = false;
  for (SCInst* const inst : unit.Entry()->Insts()) {
    if (!inst->IsLive() || !inst->Has(OpTrait::InputDeclaration) || !inst->Has(InstFlag::TargetDstReg)) continue;
    const u32 reg = u32(inst->Dst().regNum);
    if (reg < unit.freeRegisters.size() && !(unit.freeRegisters.Test(reg) && unit.availableRegisters.Test(reg))) {
      unit.freeRegisters.Set(reg);
      unit.availableRegisters.Set(reg);
    }
    if (inst->Has(InstFlag::Root)) unit.EraseInstFromSet(inst);
    inst->Clear(InstFlag::TargetDstReg);
    released = true;
  }
  if (released) EliminateDeadInsts(unit);
}

}  // namespace qor::sc
