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

bool IsSgprLike(Kind kind) {
  return kind == Kind::Sgpr || kind == Kind::VirtualSgpr || kind == Kind::LaneMask || kind == Kind::Vcc ||
         kind == Kind::FlatScratch;
}

// The registers that a copy into a VGPR takes off the bus.
bool IsPlainSgpr(Kind kind) { return kind == Kind::Sgpr || kind == Kind::VirtualSgpr; }

bool IsScalarRegister(const SCMachineInst& inst, u32 index) {
  const Kind kind = inst.GetSrcKind(index);
  return IsSgprLike(kind) || IsSpecialRegister(kind);
}

bool IsScalarUnit(const SCMachineInst& inst) {
  using enum MachineClass;
  return inst.IsSalu() || inst.IsScalarMemory() || inst.Class() == SoppBranch || inst.Class() == SoppCondBranch ||
         inst.Class() == Sopp;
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
      IsScalarUnit(inst) || !MayBeVgpr(inst, i) ? SplitLiteral64(inst, i) : MoveSrcToVgpr(inst, i);
    }
  }
}

void MoveLiteralToSgprs(SCMachineInst& inst, u32 index) {
  inst.GetSrc(index)->size == 8 ? SplitLiteral64(inst, index) : MoveSrcToSgpr(inst, index);
}

// The first literal stays; EXEC is the special register that gives way.
void LimitScalarSources(SCMachineInst& inst) {
  u32 specials = 0, literals = 0;
  for (u32 i = 0; i < inst.GetNumFixedSrcs(); ++i) {
    specials += IsSpecialRegister(inst.GetSrcKind(i));
    literals += inst.SrcNeedsLiteral(i);
  }
  for (u32 i = inst.GetNumFixedSrcs(); i-- > 0 && specials > 1;) {
    if (inst.GetSrcKind(i) != Kind::Exec) continue;
    MoveSrcToSgpr(inst, i);
    --specials;
  }
  for (u32 i = inst.GetNumFixedSrcs(); i-- > 0 && literals > 1;) {
    if (!inst.SrcNeedsLiteral(i)) continue;
    MoveLiteralToSgprs(inst, i);
    --literals;
  }
}

// What the sources of a vector instruction put on the constant bus, each count less the one value that it may take:
// above 0, that many are too many. A literal counts on the bus.
struct BusUse {
  i32 sgprExcess = -1;
  i32 busExcess = -1;
  i32 literals = 0;
  i32 excess = 0;  // The sources that are still to leave.
};

BusUse CountBusUse(const SCMachineInst& inst) {
  BusUse use;
  for (u32 i = 0; i < inst.GetNumFixedSrcs(); ++i) {
    use.sgprExcess += IsSgprLike(inst.GetSrcKind(i));
    use.busExcess += IsScalarRegister(inst, i);
    if (inst.SrcNeedsLiteral(i)) {
      ++use.busExcess;
      ++use.literals;
    }
  }
  use.excess = use.busExcess;
  return use;
}

// --- One VGPR for a literal that a run of instructions uses ---

struct Literal {
  u64 value;
  u32 dwords;

  bool operator==(const Literal&) const = default;
};

std::optional<Literal> SharableLiteral(const SCMachineInst& inst, u32 index) {
  if (!inst.SrcNeedsLiteral(index) || !MayBeVgpr(inst, index)) return std::nullopt;
  const u32 dwords = inst.GetSrcSlot(index).Dwords();
  const u64 value = inst.GetSrc(index)->value;
  return Literal{dwords == 1 ? Low32(value) : value, dwords};
}

bool MayShareLiterals(const SCMachineInst& inst) { return inst.IsValu() && inst.MayTakeLiteral(); }

// The instruction's first literal of that many dwords.
std::optional<Literal> FirstLiteral(const SCMachineInst& inst, u32 dwords) {
  for (u32 i = 0; i < inst.GetNumFixedSrcs(); ++i) {
    if (inst.SrcNeedsLiteral(i) && inst.GetSrcSlot(i).Dwords() == dwords) return SharableLiteral(inst, i);
  }
  return std::nullopt;
}

bool IsRepeatedAfter(const SCMachineInst& inst, Literal literal) {
  const SCMachineInst* next = inst.Next();
  for (u32 i = 0; i < kRepeatsWorthSharing; ++i, next = next->Next()) {
    if (!next || !MayShareLiterals(*next) || FirstLiteral(*next, literal.dwords) != literal) return false;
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

void ShareLiterals(SCMachineInst& inst, BusUse& use) {
  for (u32 i = 0; i < inst.GetNumFixedSrcs(); ++i) {
    const std::optional<Literal> literal = SharableLiteral(inst, i);
    if (!literal || !IsRepeatedAfter(inst, *literal)) continue;
    MoveSrcToVgpr(inst, i);
    inst.GetSrcDef(i)->flags.Clear(MachineInstFlag::LegalizationCopy);
    --use.busExcess;
    --use.excess;
    ServeFollowingUsers(inst, *literal, inst.GetSrc(i));
  }
}

// --- The one scalar value of a vector instruction ---

// A literal that is wrong only for the encoding can have the bus to itself.
void RemoveLiterals(SCMachineInstValu& inst, BusUse& use) {
  for (u32 i = inst.GetNumFixedSrcs(); i-- > 0 && use.excess > 0;) {
    if (!inst.SrcNeedsLiteral(i)) continue;
    const bool isWrongForEncoding = use.busExcess <= 0 && inst.NeedsVop3() && !inst.Is(VMadI32I24, VMadU32U24);
    const bool isWide = inst.GetSrc(i)->size == 8;
    if (MayBeVgpr(inst, i) && (!isWrongForEncoding || isWide)) {
      MoveSrcToVgpr(inst, i);
      if (!isWrongForEncoding) --use.busExcess;
    } else {
      MoveLiteralToSgprs(inst, i);
      ++use.sgprExcess;
    }
    --use.excess;
  }
}

void Lower(BusUse& use, i32 count) {
  use.sgprExcess -= count;
  use.busExcess -= count;
  use.excess -= count;
}

// An SGPR that every scalar source reads, one dword at the same place, crosses the bus once.
i32 CountRepeatedReads(const SCMachineInst& inst) {
  std::optional<SCMachineSrcSlot> first;
  i32 repeats = 0;
  for (u32 i = 0; i < inst.GetNumFixedSrcs(); ++i) {
    if (!inst.IsSrcSgpr(i)) continue;
    const SCMachineSrcSlot slot = inst.GetSrcSlot(i);
    if (!first) {
      if (slot.size != 4) return 0;
      first = slot;
    } else if (slot.operand != first->operand || slot.size != first->size || slot.offset != first->offset) {
      return 0;
    } else {
      ++repeats;
    }
  }
  return repeats;
}

bool IsArgument(const SCMachineOperand& reg) { return reg.def && reg.def->Is(InitOpnd); }

// The shader's arguments go first: their copies are the likeliest to be used again.
void MoveArguments(SCMachineInst& inst, BusUse& use) {
  for (u32 i = inst.GetNumFixedSrcs(); i-- > 0 && use.busExcess > 0;) {
    if (!IsPlainSgpr(inst.GetSrcKind(i)) || !IsArgument(*inst.GetSrc(i)) || !MayBeVgpr(inst, i)) continue;
    MoveSrcToVgpr(inst, i);
    Lower(use, 1);
  }
}

// Earlier sources that read the same part as the one copied read the copy.
void MoveScalarRegisters(SCMachineInst& inst, BusUse& use) {
  for (u32 i = inst.GetNumFixedSrcs(); i-- > 0 && use.busExcess > 0;) {
    if (!IsPlainSgpr(inst.GetSrcKind(i)) || !MayBeVgpr(inst, i)) continue;
    const SCMachineSrcSlot read = inst.GetSrcSlot(i);
    MoveSrcToVgpr(inst, i);
    --use.busExcess;
    if (read.size % 4 != 0) continue;
    const SCMachineSrcSlot copy = inst.GetSrcSlot(i);
    for (u32 j = 0; j < i; ++j) {
      if (inst.GetSrcSlot(j) != read || !MayBeVgpr(inst, j)) continue;
      inst.SetSrcPart(j, copy.operand, copy.offset, copy.size, inst.ClassifySrcWidth(j));
      --use.busExcess;
    }
  }
}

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

// VCC, lane masks that are read as values and the special registers are not copied above; where two of them are
// still on the bus, the instruction could not be encoded.
void MoveRemainingScalarRegisters(SCMachineInst& inst) {
  for (u32 i = inst.GetNumFixedSrcs(); i-- > 0 && OverloadsBus(inst);) {
    if (!IsScalarRegister(inst, i) || !MayBeVgpr(inst, i)) continue;
    const SCMachineSrcSlot read = inst.GetSrcSlot(i);
    MoveSrcToVgpr(inst, i);
    for (u32 j = 0; j < i; ++j) {
      const SCMachineSrcSlot slot = inst.GetSrcSlot(j);
      if (!ReadSameRegisters(slot, read) || !MayBeVgpr(inst, j)) continue;
      inst.SetSrcPart(j, inst.GetSrc(i), slot.offset % 4, slot.size, inst.ClassifySrcWidth(j));
    }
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

void LimitVectorSources(SCMachineInstValu& inst, LiteralSharing sharing) {
  MoveMisalignedTuples(inst);
  BusUse use = CountBusUse(inst);
  if (use.literals > 0 && inst.NeedsVop3()) use.excess = std::max(use.busExcess, use.literals);
  if (use.busExcess >= 0 && sharing == LiteralSharing::On) ShareLiterals(inst, use);
  RemoveLiterals(inst, use);
  if (use.sgprExcess > 0) Lower(use, CountRepeatedReads(inst));
  if (use.sgprExcess > 0 || use.excess > 0) {
    MoveArguments(inst, use);
    if (use.sgprExcess > 0 || use.excess > 0) MoveScalarRegisters(inst, use);
  }
  MoveRemainingScalarRegisters(inst);
}

}  // namespace

void LegalizeConstantBus(SCMachineInst& inst, LiteralSharing sharing) {
  FitImmediates(inst);
  if (inst.IsValu()) {
    LimitVectorSources(*inst.AsValu(), sharing);
  } else if (IsScalarUnit(inst)) {
    LimitScalarSources(inst);
  }
}

}  // namespace qor::sc
