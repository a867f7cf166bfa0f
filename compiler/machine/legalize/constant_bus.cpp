// Moves scalar registers and literals out of the instructions that have too many.
#include "compiler/machine/legalize/constant_bus.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/legalize/source_copies.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Kind = OperandKind;

// A literal is worth a register when this many instructions in a row repeat it.
constexpr u32 kRepeatsWorthSharing = 3;

bool IsSpecialRegister(Kind kind) {
  return kind == Kind::M0 || kind == Kind::VirtualM0 || kind == Kind::Exec ||
         (kind >= Kind::Special35 && kind <= Kind::Special39);
}

bool IsScalarRegister(const SCMachineInst& inst, u32 index) {
  const Kind kind = inst.GetSrcKind(index);
  return inst.IsSrcSgpr(index) || kind == Kind::Vcc || kind == Kind::FlatScratch || IsSpecialRegister(kind);
}

// False for lane masks, lane numbers, indexes and the other sources that are the same for the whole wave.
bool MayBeVgpr(const SCMachineInst& inst, u32 index) {
  switch (inst.Class()) {
    case MachineClass::Vop1:
    case MachineClass::Vreadlane: return index == 0;
    case MachineClass::ValuCrossLane:
    case MachineClass::Vintrp:
    case MachineClass::Vop3p:
    case MachineClass::Vwritelane: return false;
    default: return !inst.IsSrcLaneMask(index);
  }
}

// 64-bit constants that no literal expands to leave the instruction; half floats get their own inline constants.
void FitImmediates(SCMachineInst& inst) {
  const DataType type = inst.Info().srcType;
  for (u32 i = 0; i < inst.GetNumFixedSrcs(); ++i) {
    if (!inst.IsSrcImmediate(i)) continue;
    const SCMachineOperand& immediate = *inst.GetSrc(i);
    if (immediate.size != 8) {
      if (type == DataType::Float && inst.GetSrcSize(i) == 2) inst.SetSrcImm16(i, u16(immediate.value));
    } else if (inst.SrcNeedsLiteral(i) && SCIsaGeneration::GetLiteralForWide(type, immediate.value) == 0) {
      inst.IsValu() && MayBeVgpr(inst, i) ? MoveSrcToVgpr(inst, i) : SplitLiteral64(inst, i);
    }
  }
}

void MoveLiteralToSgprs(SCMachineInst& inst, u32 index) {
  inst.GetSrc(index)->size == 8 ? SplitLiteral64(inst, index) : MoveSrcToSgpr(inst, index);
}

void LimitScalarSources(SCMachineInst& inst) {
  u32 specials = 0, literals = 0;
  for (u32 i = 0; i < inst.GetNumFixedSrcs(); ++i) {
    specials += IsSpecialRegister(inst.GetSrcKind(i));
    literals += inst.SrcNeedsLiteral(i);
  }
  for (u32 i = inst.GetNumFixedSrcs(); i-- > 0;) {
    if (specials > 1 && inst.GetSrcKind(i) == Kind::Exec) {
      MoveSrcToSgpr(inst, i);
      --specials;
    } else if (literals > 1 && inst.SrcNeedsLiteral(i)) {
      MoveLiteralToSgprs(inst, i);
      --literals;
    }
  }
}

// --- One VGPR for a literal that a run of instructions uses ---

struct Literal {
  u64 value;
  u32 dwords;

  bool operator==(const Literal&) const = default;
};

std::optional<Literal> SharableLiteral(const SCMachineInst& inst, u32 index) {
  if (!inst.SrcNeedsLiteral(index) || !MayBeVgpr(inst, index)) return std::nullopt;
  return Literal{inst.GetSrc(index)->value, inst.GetSrcSlot(index).Dwords()};
}

bool MayShareLiterals(const SCMachineInst& inst) { return inst.IsValu() && inst.MayTakeLiteral(); }

std::optional<Literal> FirstLiteral(const SCMachineInst& inst) {
  for (u32 i = 0; i < inst.GetNumFixedSrcs(); ++i) {
    if (inst.SrcNeedsLiteral(i)) return SharableLiteral(inst, i);
  }
  return std::nullopt;
}

bool IsRepeatedAfter(const SCMachineInst& inst, Literal literal) {
  const SCMachineInst* next = inst.Next();
  for (u32 i = 0; i < kRepeatsWorthSharing; ++i, next = next->Next()) {
    if (!next || !MayShareLiterals(*next) || FirstLiteral(*next) != literal) return false;
  }
  return true;
}

// The run ends where another literal takes over, and where lanes that the copy has not written may come on.
void ServeFollowingUsers(const SCMachineInst& inst, Literal literal, SCMachineOperand* copy) {
  for (SCMachineInst* user = inst.Next(); user && !user->WritesExec(); user = user->Next()) {
    if (!MayShareLiterals(*user)) continue;
    bool isServed = false, hasOther = false;
    for (u32 i = 0; i < user->GetNumFixedSrcs(); ++i) {
      if (SharableLiteral(*user, i) == literal) {
        user->ReplaceSrcOperand(i, copy);
        isServed = true;
      } else {
        hasOther |= user->SrcNeedsLiteral(i);
      }
    }
    if (hasOther && !isServed) return;
  }
}

void ShareLiterals(SCMachineInst& inst) {
  for (u32 i = 0; i < inst.GetNumFixedSrcs(); ++i) {
    const std::optional<Literal> literal = SharableLiteral(inst, i);
    if (!literal || !IsRepeatedAfter(inst, *literal)) continue;
    MoveSrcToVgpr(inst, i);
    inst.GetSrcDef(i)->flags.Clear(MachineInstFlag::LegalizationCopy);
    ServeFollowingUsers(inst, *literal, inst.GetSrc(i));
  }
}

// --- The one scalar value of a vector instruction ---

bool ReadSameRegisters(const SCMachineSrcSlot& a, const SCMachineSrcSlot& b) {
  return a.operand == b.operand && a.offset / 4 == b.offset / 4 && a.Dwords() == b.Dwords();
}

// A register that several sources read crosses the bus once.
bool OverloadsBus(const SCMachineInst& inst) {
  std::optional<SCMachineSrcSlot> onBus;
  for (u32 i = 0; i < inst.GetNumFixedSrcs(); ++i) {
    if (!IsScalarRegister(inst, i) && !inst.SrcNeedsLiteral(i)) continue;
    if (onBus && !ReadSameRegisters(*onBus, inst.GetSrcSlot(i))) return true;
    onBus = inst.GetSrcSlot(i);
  }
  return false;
}

// A literal that is wrong only for the encoding can have the bus to itself.
void RemoveLiterals(SCMachineInstValu& inst) {
  const bool isLongForm = inst.NeedsVop3();
  for (u32 i = inst.GetNumFixedSrcs(); i-- > 0;) {
    if (!inst.SrcNeedsLiteral(i)) continue;
    const bool overloads = OverloadsBus(inst);
    if (!overloads && !isLongForm) return;
    const bool prefersVgpr = overloads || inst.GetSrc(i)->size == 8 || inst.Is(VMadI32I24, VMadU32U24);
    if (prefersVgpr && MayBeVgpr(inst, i)) {
      MoveSrcToVgpr(inst, i);
    } else {
      MoveLiteralToSgprs(inst, i);
    }
  }
}

void MoveAllReadsToVgpr(SCMachineInst& inst, u32 index) {
  const SCMachineSrcSlot read = inst.GetSrcSlot(index);
  MoveSrcToVgpr(inst, index);
  for (u32 i = 0; i < index; ++i) {
    const SCMachineSrcSlot slot = inst.GetSrcSlot(i);
    if (!ReadSameRegisters(slot, read) || !MayBeVgpr(inst, i)) continue;
    inst.SetSrcPart(i, inst.GetSrc(index), slot.offset % 4, slot.size, inst.ClassifySrcWidth(i));
  }
}

void RemoveScalarRegisters(SCMachineInst& inst, auto isCandidate) {
  for (u32 i = inst.GetNumFixedSrcs(); i-- > 0 && OverloadsBus(inst);) {
    if (IsScalarRegister(inst, i) && MayBeVgpr(inst, i) && isCandidate(*inst.GetSrc(i))) MoveAllReadsToVgpr(inst, i);
  }
}

// A tuple of scalar registers is named by its first, which is even for two dwords and a multiple of four for more. A
// source that starts elsewhere inside a tuple, such as a double made of channels y and z of a constant, is read from
// a vector copy.
void MoveMisalignedTuples(SCMachineInstValu& inst) {
  for (u32 i = 0; i < inst.GetNumFixedSrcs(); ++i) {
    const SCMachineSrcSlot slot = inst.GetSrcSlot(i);
    const u32 alignment = slot.Dwords() % 4 == 0 ? 4 : 2;
    const bool isMisaligned = inst.IsSrcSgpr(i) && slot.Dwords() > 1 && slot.offset / 4 % alignment != 0;
    if (isMisaligned && MayBeVgpr(inst, i)) MoveSrcToVgpr(inst, i);
  }
}

// The shader's arguments go first: their copies are the likeliest to be used again.
void LimitVectorSources(SCMachineInstValu& inst, LiteralSharing sharing) {
  MoveMisalignedTuples(inst);
  if (sharing == LiteralSharing::On) ShareLiterals(inst);
  RemoveLiterals(inst);
  if (!OverloadsBus(inst)) return;
  RemoveScalarRegisters(inst, [](const SCMachineOperand& reg) { return reg.def && reg.def->Is(InitOpnd); });
  RemoveScalarRegisters(inst, [](const SCMachineOperand& reg) { return reg.IsSgpr(); });
  RemoveScalarRegisters(inst, [](const SCMachineOperand&) { return true; });
}

}  // namespace

void LegalizeConstantBus(SCMachineInst& inst, LiteralSharing sharing) {
  FitImmediates(inst);
  inst.IsValu() ? LimitVectorSources(*inst.AsValu(), sharing) : LimitScalarSources(inst);
}

}  // namespace qor::sc
