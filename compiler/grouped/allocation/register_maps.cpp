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
  if (HasSpecialOpcodeFlags(inst.Info()) || reg < i32(threshold) || GetRegisterRangeIndex(inst) != 0) return false;
  if (phys == kUnset || u32(phys) >= unit.freeRegisters.size() || !unit.freeRegisters.Test(u32(phys))) return false;
  return u32(phys) < state.arrayRegistersBegin || u32(phys) >= state.arrayRegistersEnd;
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
      if (!inst->IsLive() || inst->IsMarker() || !inst->IsFlaggedTypeDst() || !inst->Has(InstFlag::TargetDstReg)) {
        continue;
      }
      const i32 reg = inst->Dst().regNum;
      const i32 phys = HardwareRegisterOf(unit, u32(reg));
      if (halving && MayGoBackToVirtual(unit, *inst, phys, threshold)) {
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

void NumberRegisterMaps(SCShaderUnit& unit) {
  ClassicRegisterMaps& maps = unit.classic.maps;
  const u32 hardware = unit.classic.hardwareRegisters;
  GrowRegisterMaps(unit, std::max(unit.classic.registerCount, 1u) - 1);
  for (u32 index = 0; index < unit.classic.registerCount; ++index) {
    const bool isHardware = index < hardware;
    (*maps.regMapPhys)[index] = isHardware ? i32(index) : kUnset;
    (*maps.regMapRange)[index] = isHardware ? RangeOfRegister(maps, i32(index)) : 0;
  }
  maps.physCount = {};
  maps.virtualCount = {};
  const u32 numbers = std::max(unit.classic.registerCount, 1u);
  std::array<std::optional<SCBitVector>, ClassicRegisterMaps::kRanges> seenVirtual;
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive() || inst->IsMarker() || !inst->IsFlaggedTypeDst()) continue;
      const i32 reg = inst->Dst().regNum;
      const i32 range = GetRegisterRangeIndex(*inst);
      if (!inst->Has(InstFlag::TargetDstReg)) {
        if (range == kUnset || reg < 0 || u32(reg) >= numbers) continue;
        std::optional<SCBitVector>& seen = seenVirtual[u32(range)];
        if (!seen) seen.emplace(unit.Compiler().PassArena(), numbers);
        if (seen->Test(u32(reg))) continue;
        seen->Set(u32(reg));
        ++maps.virtualCount[u32(range)];
        continue;
      }
      if (range == kUnset || reg < 0 || u32(reg) >= maps.Size() || (*maps.regMapOrder)[reg] != kUnset) continue;
      (*maps.regMapOrder)[reg] = maps.physCount[range]++;
    }
  }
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
