#include "compiler/grouped/allocation/register_maps.h"

#include <array>
#include <optional>

#include "compiler/grouped/allocation/scratch_slots.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

constexpr i32 kUnset = ClassicRegisterMaps::kUnset;
// The maps grow by this many register files at a time.
constexpr u32 kMapGrowthFiles = 10;
// A threshold at or below this drops to 0 instead of halving.
constexpr u32 kHalvedThresholdFloor = 8;
// Room for the virtual registers that spilling and copies add before the maps next grow.
constexpr u32 kSpareMapFiles = 2;

const SCTargetClassic& TargetOf(const SCShaderUnit& unit) { return unit.Compiler().ClassicTarget(); }

// Registers of the file, as far as the unit's bit vector reaches.
u32 FileRegisters(const SCShaderUnit& unit) {
  return std::min(TargetOf(unit).GetRegisterFileSize(), unit.freeRegisters.size());
}

bool IsUsed(const SCShaderUnit& unit, u32 reg) { return !unit.freeRegisters.Test(reg); }

SCArenaVector<i32>* NewMap(SCShaderUnit& unit, u32 size) {
  return unit.Arena().New<SCArenaVector<i32>>(unit.Arena(), size, kUnset);
}

i32 RangeOfRegister(const ClassicRegisterMaps& maps, i32 reg) {
  for (u32 k = 0; k < ClassicRegisterMaps::kRanges; ++k) {
    if (maps.rangeLow[k] <= reg && reg < maps.rangeHigh[k]) return i32(k);
  }
  return kUnset;
}

// A computed value of the temporaries' range, bound at or past the threshold to a register that nothing else holds,
// goes back to the virtual registers; what exists before the program runs keeps its register.
bool MayGoBackToVirtual(const SCShaderUnit& unit, const SCInst& inst, i32 phys, u32 threshold) {
  const ClassicUnitState& state = unit.classic;
  const i32 reg = inst.Dst().regNum;
  if (HasSpecialOpcodeFlags(inst.Info()) || reg < i32(threshold) || (*state.maps.regMapRange)[u32(reg)] != 0) {
    return false;
  }
  if (phys == kUnset || u32(phys) >= unit.freeRegisters.size() || !unit.freeRegisters.Test(u32(phys))) return false;
  return u32(phys) < state.arrayRegistersBegin || u32(phys) >= state.arrayRegistersEnd;
}

// Registers of the other allocatable types name the hardware register of their number, which the allocation's graph
// shares with the temporaries.
bool HoldsHardwareRegister(const SCInst& inst) { return inst.Has(InstFlag::TargetDstReg) || !IsNumberedRegister(inst); }

// The range in which the numbering counts a destination; -1 for one that it leaves alone.
i32 NumberingRange(const ClassicRegisterMaps& maps, const SCInst& inst) {
  if (inst.IsMarker() || !inst.IsFlaggedTypeDst()) return kUnset;
  if (IsNumberedRegister(inst)) return GetRegisterRangeIndex(inst);
  return RangeOfRegister(maps, inst.Dst().regNum);
}

}  // namespace

i32 HardwareRegisterOf(const SCShaderUnit& unit, u32 index) {
  const ClassicRegisterMaps& maps = unit.classic.maps;
  return index < maps.Size() ? (*maps.regMapPhys)[index] : kUnset;
}

u32 HalveRevirtualizeThreshold(u32 threshold) { return threshold > kHalvedThresholdFloor ? threshold / 2 : 0; }

void RevirtualizeRegisters(SCShaderUnit& unit, bool progress, u32& threshold) {
  const ClassicRegisterMaps& maps = unit.classic.maps;
  const bool filledTemporaries = maps.physCount[0] == i32(TargetOf(unit).GetMaxTempRegisters());
  const bool halving = (filledTemporaries || !progress) && threshold > 0;
  if (halving) threshold = HalveRevirtualizeThreshold(threshold);
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      // Every index that the numbering gave a hardware register names that register again, those of values that
      // coalescing took away for the while too.
      if (inst->IsMarker() || !inst->IsFlaggedTypeDst() || !HoldsHardwareRegister(*inst)) continue;
      const i32 reg = inst->Dst().regNum;
      const i32 phys = HardwareRegisterOf(unit, u32(reg));
      if (halving && inst->IsLive() && inst->Has(InstFlag::TargetDstReg) &&
          MayGoBackToVirtual(unit, *inst, phys, threshold)) {
        inst->SetOperandReg(0, inst->DstType(), i32(NewMappedTempRegister(unit)));
        inst->Clear(InstFlag::TargetDstReg);
        continue;
      }
      if (phys != kUnset) inst->SetOperandReg(0, inst->DstType(), phys);
    }
  }
}

i32 RegisterRangeBound(u32 k, const SCTargetClassic& target) {
  const i32 temporaries = i32(target.GetMaxTempRegisters());
  const i32 a = i32(target.GetReservedRegistersA());
  const i32 b = i32(SCTargetClassic::GetReservedRegistersB());
  const i32 c = i32(SCTargetClassic::GetReservedRegistersC());
  switch (k) {
    case 0: return temporaries;
    case 1: return temporaries + c;
    case 2: return temporaries + c + a;
    case 3: return temporaries + b + c + a;
    default: return kUnset;
  }
}

void InitRegisterMaps(SCShaderUnit& unit) {
  ClassicRegisterMaps& maps = unit.classic.maps;
  const SCTargetClassic& target = TargetOf(unit);
  for (u32 k = 0; k < ClassicRegisterMaps::kRanges; ++k) {
    maps.rangeHigh[k] = RegisterRangeBound(k, target);
    maps.rangeLow[k] = k == 0 ? 0 : maps.rangeHigh[k - 1];
  }
  maps.numVirtualRegs = i32(unit.classic.temporaries);
  maps.numUsedPhysRegs = maps.numUsedPhysRegsCopy = i32(CountUsedRegisters(unit));
  maps.regMapTotal = i32(unit.classic.hardwareRegisters) + maps.numVirtualRegs;
  maps.nextReservedIndex = 0;
  const u32 file = target.GetRegisterFileSize();
  const u32 size = (u32(maps.regMapTotal) / file + kSpareMapFiles) * file;
  maps.regMapPhys = NewMap(unit, size);
  maps.regMapRange = NewMap(unit, size);
  maps.regMapOrder = NewMap(unit, size);
}

void NumberRegisters(SCShaderUnit& unit, bool retry) {
  ClassicUnitState& state = unit.classic;
  ClassicRegisterMaps& maps = state.maps;
  SCArena& arena = unit.Compiler().PassArena();
  std::array<std::optional<SCBitVector>, ClassicRegisterMaps::kRanges> seenPhysical, seenVirtual;
  const auto firstSight = [&](std::optional<SCBitVector>& seen, i32 reg) {
    if (reg < 0) unit.Compiler().Fail(SCError::Internal, "a register destination without a number");
    if (!seen) seen.emplace(arena, std::max(state.registerCount, 1u));
    if (u32(reg) >= seen->size()) seen->Resize(arena, u32(reg) + 1);
    if (seen->Test(u32(reg))) return false;
    seen->Set(u32(reg));
    return true;
  };
  // Coalesced moves are back in the program when an iteration numbers it; what is removed has no register to number.
  const auto numbered = [&](const SCInst& inst) { return inst.IsLive() && NumberingRange(maps, inst) != kUnset; };
  maps.physCount = {};
  maps.virtualCount = {};
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (!numbered(*inst)) {
        // Its register would read as an index once the others are numbered.
        if (inst->IsLive() && !inst->IsMarker() && inst->IsFlaggedTypeDst()) {
          unit.Compiler().Fail(SCError::Internal, "a value bound to a register outside the allocation's ranges");
        }
        continue;
      }
      const u32 k = u32(NumberingRange(maps, *inst));
      const bool assigned = HoldsHardwareRegister(*inst);
      if (firstSight(assigned ? seenPhysical[k] : seenVirtual[k], inst->Dst().regNum)) {
        ++(assigned ? maps.physCount : maps.virtualCount)[k];
      }
    }
  }
  std::array<u32, ClassicRegisterMaps::kRanges> start{};
  std::array<i32, ClassicRegisterMaps::kRanges> next{};
  for (u32 k = 1; k < ClassicRegisterMaps::kRanges; ++k) start[k] = start[k - 1] + u32(maps.physCount[k - 1]);
  // Virtual registers were numbered from the first past the file's hardware registers; the first iteration moves
  // them to the first past the hardware registers in use, where later iterations find them. Bound values may hold
  // registers that the free registers do not count (a binding that took no register from them): the virtual
  // registers then start past those, where no hardware register's index can meet them.
  const u32 fileBase = state.hardwareRegisters;
  if (!retry) {
    state.hardwareRegisters = std::max(u32(maps.numUsedPhysRegs), maps.HardwareIndices());
    state.registerCount = std::max(state.registerCount, fileBase) - fileBase + state.hardwareRegisters;
  }
  if (maps.HardwareIndices() > state.hardwareRegisters) {
    unit.Compiler().Fail(SCError::Internal, "more hardware registers held than the virtual registers leave room for");
  }
  GrowRegisterMaps(unit, std::max(state.registerCount, 1u) - 1);
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (!numbered(*inst)) continue;
      const u32 k = u32(NumberingRange(maps, *inst));
      const u32 reg = u32(inst->Dst().regNum);
      u32 index = reg;
      if (HoldsHardwareRegister(*inst)) {
        GrowRegisterMaps(unit, reg);
        i32& order = (*maps.regMapOrder)[reg];
        if (order == kUnset) order = next[k]++;
        index = start[k] + u32(order);
        (*maps.regMapPhys)[index] = i32(reg);
      } else {
        if (!retry) {
          if (reg < fileBase) unit.Compiler().Fail(SCError::Internal, "a virtual register among the hardware ones");
          index = reg - fileBase + state.hardwareRegisters;
        }
        state.registerCount = std::max(state.registerCount, index + 1);
        GrowRegisterMaps(unit, index);
        (*maps.regMapPhys)[index] = kUnset;
      }
      (*maps.regMapRange)[index] = i32(k);
      inst->SetOperandReg(0, inst->DstType(), i32(index));
    }
  }
  state.allocStage = ClassicAllocStage::Numbered;
}

u32 CountUsedRegisters(const SCShaderUnit& unit) {
  u32 used = 0;
  for (u32 reg = 0; reg < FileRegisters(unit); ++reg) used += IsUsed(unit, reg);
  return used;
}

i32 FindHighestUsedIndex(const SCShaderUnit& unit) {
  for (u32 reg = unit.freeRegisters.size(); reg-- > 0;) {
    if (IsUsed(unit, reg)) return i32(reg);
  }
  return kUnset;
}

i32 FindHighestUsedInRange(const SCShaderUnit& unit, u32 k) {
  const ClassicRegisterMaps& maps = unit.classic.maps;
  const i32 low = maps.rangeLow[k];
  const i32 high = std::min(maps.rangeHigh[k], i32(unit.freeRegisters.size()));
  for (i32 reg = high; reg-- > low;) {
    if (IsUsed(unit, u32(reg))) return reg - low;
  }
  return kUnset;
}

void GrowRegisterMaps(SCShaderUnit& unit, u32 index) {
  ClassicRegisterMaps& maps = unit.classic.maps;
  // Maps not set up yet start empty; setting them up later gives fresh ones.
  if (!maps.regMapPhys) {
    maps.regMapPhys = NewMap(unit, 0);
    maps.regMapRange = NewMap(unit, 0);
    maps.regMapOrder = NewMap(unit, 0);
  }
  if (index < maps.Size()) return;
  const u32 step = kMapGrowthFiles * TargetOf(unit).GetRegisterFileSize();
  u32 size = maps.Size();
  while (size <= index) size += step;
  for (SCArenaVector<i32>* const map : {maps.regMapPhys, maps.regMapRange, maps.regMapOrder}) map->resize(size, kUnset);
  if (SCArenaVector<i32>* const identity = maps.regMapIdentity) {
    for (u32 k = identity->size(); k < size; ++k) identity->push_back(i32(k));
  }
}

u32 ReserveNextPhysRegister(SCShaderUnit& unit) {
  ClassicRegisterMaps& maps = unit.classic.maps;
  u32 reg = 0;
  for (i32 r = maps.rangeLow[0]; r < maps.rangeHigh[0]; ++r) reg += IsUsed(unit, u32(r));
  if (reg >= unit.freeRegisters.size() || IsUsed(unit, reg)) {
    unit.Compiler().Fail(SCError::OutOfRegisters, "the next temporary register is taken already");
  }
  // Taken from the free registers only: which of them inputs may still get is no concern of allocation's.
  unit.freeRegisters.Clear(reg);
  unit.flags.Set(UnitFlag::InputRegistersAssigned);
  const u32 index = u32(maps.nextReservedIndex++);
  GrowRegisterMaps(unit, index);
  (*maps.regMapPhys)[index] = i32(reg);
  (*maps.regMapRange)[index] = 0;
  return index;
}

bool IsNumberedRegister(const SCInst& inst) {
  return !inst.IsMarker() && inst.IsFlaggedTypeDst() &&
         (inst.DstType() == RegType::Temp || inst.DstType() == RegType::Rt);
}

i32 GetRegisterRangeIndex(const SCInst& inst) {
  switch (inst.DstType()) {
    case RegType::Rt: return 1;
    case RegType::Temp:
      if (!inst.Has(InstFlag::TargetDstReg)) return 0;
      return RangeOfRegister(inst.Unit().classic.maps, inst.Dst().regNum);
    default: return kUnset;
  }
}

}  // namespace qor::sc
