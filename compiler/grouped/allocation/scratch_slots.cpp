/*
 * Hands out scratch memory slots to spilled values and packs them by channel, so that writes of
 * different channels can live in one slot. Each slot is an instruction in the entry block; a table
 * maps slot index and channel to the instruction holding it, and a bit vector marks the free
 * indices. Assign takes or shares a slot, Move and Release empty channels and free an index with
 * its last one, and Compact renumbers the live slots densely. The functions at the end number new
 * temporaries and keep the register tables and maps in step.
 */
#include "compiler/grouped/allocation/scratch_slots.h"

#include "compiler/core/compiler.h"
#include "compiler/grouped/allocation/register_maps.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// The symbol is an array of the unit's scratch memory, after the arrays numbered before it.
SCInst* CreateSmiSymbolInst(SCShaderUnit& unit) {
  const u32 number = unit.AllocTempRegister();
  SCInst* const symbol = SCCreateInst(unit, IrOp::SymbolDef);
  symbol->SetOperandReg(0, RegType::Array, i32(number));
  symbol->SymbolDef().number = number;
  symbol->SymbolDef().base = unit.SumSymbolSizes(number);
  unit.Entry()->AppendInst(symbol);
  // Starts empty; Assign raises the size as it takes higher slots, and Compact sets it to the
  // final count.
  unit.SetSymbolSize(symbol, 0);
  return symbol;
}

// The slot's index is both its register number and its payload's.
void SetSlotIndex(SCInst& slot, u32 index) {
  slot.SetOperandReg(0, RegType::SpillSlot, i32(index));
  slot.SymbolDef().number = index;
}

SCInst* CreateSlotInst(SCShaderUnit& unit, u32 array, u32 index) {
  SCInst* const slot = SCCreateInst(unit, IrOp::SpillSlot);
  SetSlotIndex(*slot, index);
  slot->SymbolDef().array = array;
  // Compact finds the slots by walking the entry block, so each one has to be placed there.
  unit.Entry()->InsertAfter(unit.Entry()->BeginMarker(), slot);
  return slot;
}

// The write that a value written one channel at a time starts from: its writers keep it as their previous value, or
// keep one that does. Writes that keep channels no one wrote start values of their own.
const SCInst& FirstWriteOf(const SCInst& writer) {
  const SCInst* first = &writer;
  // With x written first, y keeping x and z keeping y, all three writers lead to the write of x,
  // which gives them one key in the value table.
  for (const SCInst* previous = first->GetExtraSrcDef(); previous && !previous->Is(IrOp::Undefined);
       previous = previous->GetExtraSrcDef()) {
    first = previous;
  }
  return *first;
}

}  // namespace

SCScratchSlots::SCScratchSlots(SCShaderUnit& unit)
    : unit_(unit),
      symbol_(CreateSmiSymbolInst(unit)),
      free_(unit.Arena(), kMaxSlots),
      table_(unit.Arena(), kMaxSlots * kNumChannels, nullptr),
      valueSlots_(unit.Arena()) {
  free_.SetAll();
}

SCInst* SCScratchSlots::Assign(SCInst& writer, Sharing sharing) { return Assign(writer, *symbol_, sharing); }

SCInst* SCScratchSlots::Assign(SCInst& writer, SCInst& array, Sharing sharing) {
  if (!writer.IsFlaggedTypeDst()) {
    // A writer without a register destination names its slot itself, by the literal in component
    // 0; without that component it gets none.
    return writer.IsDeclChannelSet(0) ? Declare(u32(array.Dst().regNum), writer.Literal().components[0].value)
                                      : nullptr;
  }
  if (writer.scratchSlot) return writer.scratchSlot;
  const ChannelSet channels = writer.WrittenChannels();
  const bool isSpillArray = IsSpillArray(array.SymbolDef().number);
  SCInst** valueSlot = nullptr;
  if (sharing == Sharing::PerValue && isSpillArray) {
    // The entry stays null until a slot is declared below, which fills it through this pointer;
    // nothing in between may add to the map.
    valueSlot = valueSlots_.Emplace(FirstWriteOf(writer).Id(), nullptr).first;
    SCInst* const shared = *valueSlot;
    // The remembered slot may have been removed or its channels taken since, so both are checked
    // before sharing; otherwise a new slot replaces it.
    if (shared && shared->IsLive() && HoldsNoneOf(SlotIndexOf(*shared), channels)) {
      for (const u32 channel : channels) Entry(SlotIndexOf(*shared), channel) = shared;
      return shared;
    }
  }
  const u32 index = free_.FindFirstSet();
  if (index == SCBitVector::kNone) unit_.Compiler().Fail(SCError::OutOfSpillSlots);
  SCInst* const slot = Declare(array.SymbolDef().number, index);
  if (index >= array.SymbolDef().size) unit_.SetSymbolSize(&array, index + 1);
  // Only the spilled values' array keeps account of what its slots hold.
  if (!isSpillArray) return slot;
  for (const u32 channel : channels) Entry(index, channel) = slot;
  if (valueSlot) *valueSlot = slot;
  return slot;
}

bool SCScratchSlots::IsSpillArray(u32 array) const { return array == symbol_->SymbolDef().number; }

SCInst* SCScratchSlots::Declare(u32 array, u32 index) {
  if (IsSpillArray(array)) {
    // Indices found by Assign are in range already; this catches a literal one, before it reaches
    // the bit vector.
    if (index >= kMaxSlots) unit_.Compiler().Fail(SCError::OutOfSpillSlots, "a scratch index past the last slot");
    free_.Clear(index);
  }
  return CreateSlotInst(unit_, array, index);
}

ChannelSet SCScratchSlots::ChannelsOf(const SCInst& slot) const {
  ChannelSet channels;
  for (u32 channel = 0; channel < kNumChannels; ++channel) {
    // Several slot instructions can have the same index, so a channel counts only where the entry
    // is this very instruction.
    if (table_[SlotIndexOf(slot) * kNumChannels + channel] == &slot) channels.Set(channel);
  }
  return channels;
}

bool SCScratchSlots::HoldsNoneOf(u32 index, ChannelSet channels) const {
  for (const u32 channel : channels) {
    if (table_[index * kNumChannels + channel]) return false;
  }
  return true;
}

// Clears only this instruction's own channels; the index stays taken while another one still holds
// a channel of it.
void SCScratchSlots::Release(const SCInst* slot) {
  if (!IsSpillArray(slot->SymbolDef().array)) return;
  const u32 index = SlotIndexOf(*slot);
  for (u32 channel = 0; channel < kNumChannels; ++channel) {
    if (Entry(index, channel) == slot) Entry(index, channel) = nullptr;
  }
  FreeIfEmpty(index);
}

// The target's channels must be empty, as CanShare checks, or their entries are overwritten. An
// instruction is renumbered as a whole, so `channels` has to cover everything it holds.
void SCScratchSlots::Move(u32 from, u32 to, ChannelSet channels) {
  free_.Clear(to);
  for (const u32 channel : channels) {
    SCInst*& entry = Entry(from, channel);
    if (!entry) continue;
    SetSlotIndex(*entry, to);
    Entry(to, channel) = std::exchange(entry, nullptr);
  }
  FreeIfEmpty(from);
}

void SCScratchSlots::FreeIfEmpty(u32 index) {
  for (u32 channel = 0; channel < kNumChannels; ++channel) {
    if (Entry(index, channel)) return;
  }
  free_.Set(index);
}

bool SCScratchSlots::CanShare(u32 a, u32 b) const {
  for (u32 channel = 0; channel < kNumChannels; ++channel) {
    if (table_[a * kNumChannels + channel] && table_[b * kNumChannels + channel]) return false;
  }
  return true;
}

// The extent rather than the number of taken slots: with 0 and 3 taken the result is 4.
u32 SCScratchSlots::CountInUse() const {
  SCBitVector taken(unit_.Compiler().PassArena(), free_);
  taken.Invert();
  const u32 last = taken.FindLastSet();
  return last == SCBitVector::kNone ? 0 : last + 1;
}

u32 SCScratchSlots::Compact() {
  constexpr u32 kUnnumbered = ~0u;
  SCArenaVector<u32> numbers(unit_.Compiler().PassArena(), kMaxSlots, kUnnumbered);
  // Built apart from the old table, since a new number may equal an old index whose entries are
  // still to be read.
  SCArenaVector<SCInst*> table(unit_.Compiler().PassArena(), kMaxSlots * kNumChannels, nullptr);
  u32 count = 0;
  for (SCInst* const slot : unit_.Entry()->Insts()) {
    if (!slot->IsLive() || !slot->Is(IrOp::SpillSlot) || !IsSpillArray(slot->SymbolDef().array)) continue;
    const u32 index = SlotIndexOf(*slot);
    // Slots of one index keep sharing: indices met as 5, 3, 5, 0 become 0, 1, 0, 2, and the count
    // is 3.
    if (numbers[index] == kUnnumbered) numbers[index] = count++;
    for (u32 channel = 0; channel < kNumChannels; ++channel) {
      if (Entry(index, channel) == slot) table[numbers[index] * kNumChannels + channel] = slot;
    }
    SetSlotIndex(*slot, numbers[index]);
  }
  std::copy(table.begin(), table.end(), table_.begin());
  free_.SetAll();
  for (u32 index = 0; index < count; ++index) free_.Clear(index);
  unit_.classic.scratchSlotsInUse = count;
  unit_.SetSymbolSize(symbol_, count);
  return count;
}

SCScratchSlots& ScratchSlotsOf(SCShaderUnit& unit) {
  // Creating the slots also adds their array symbol to the entry block, so this happens on first
  // use.
  if (!unit.classic.scratch) unit.classic.scratch = unit.Arena().New<SCScratchSlots>(unit);
  return *unit.classic.scratch;
}

u32 SlotIndexOf(const SCInst& slot) { return slot.SymbolDef().number; }

namespace {

// Counted with the unit's temporaries, its table entries -1.
u32 TakeTempNumber(SCShaderUnit& unit) {
  ClassicUnitState& state = unit.classic;
  // With 16 hardware registers and 5 temporaries the new number is 21, and the register count
  // becomes at least 22.
  const u32 number = state.hardwareRegisters + state.temporaries++;
  state.registerCount = std::max(state.registerCount, number + 1);
  for (SCArenaVector<i32>* const table : {state.registerClasses, state.registerRemap}) {
    if (!table) continue;
    // Growing fills with -1, but a table that already reaches the number may hold an old entry,
    // hence the store that follows.
    if (table->size() <= number) table->resize(number + 1, -1);
    (*table)[number] = -1;
  }
  return number;
}

// A virtual register of range 0, with no hardware register.
void EnterInRegisterMaps(SCShaderUnit& unit, u32 number) {
  ClassicRegisterMaps& maps = unit.classic.maps;
  // Has to come first: the maps may be too short for the number, or not exist yet.
  GrowRegisterMaps(unit, number);
  (*maps.regMapPhys)[number] = ClassicRegisterMaps::kUnset;
  (*maps.regMapRange)[number] = 0;
  ++maps.regMapTotal;
  ++maps.numVirtualRegs;
  ++maps.virtualCount[0];
}

}  // namespace

u32 NewTempRegister(SCShaderUnit& unit) {
  const u32 number = TakeTempNumber(unit);
  // Without maps nothing is entered; InitRegisterMaps later counts this register among the unit's
  // temporaries.
  if (unit.classic.maps.regMapPhys) EnterInRegisterMaps(unit, number);
  return number;
}

// Unlike NewTempRegister, enters the register even when no maps exist, growing them from none.
u32 NewMappedTempRegister(SCShaderUnit& unit) {
  const u32 number = TakeTempNumber(unit);
  EnterInRegisterMaps(unit, number);
  return number;
}

}  // namespace qor::sc
