// Follows the user data to a descriptor: through the tables that hold other tables, and into the table of its kind.
#include "compiler/select/descriptor_loads.h"

#include "compiler/select/values.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// The tables of a sound layout are nested far less deeply.
constexpr u32 kMaxTableDepth = 8;

// Past the entry pseudo instructions that follow an anchor that is one, which must stay together at the head.
MachineBuilder Behind(SCMachineInst* anchor) {
  SCMachineInst* last = anchor;
  if (anchor->IsEntryPseudo()) {
    while (last->Next() && last->Next()->IsEntryPseudo()) last = last->Next();
  }
  return MachineBuilder::After(last);
}

MachineBuilder PlaceOf(const SCSelector& s, SCMachineInst* anchor) { return anchor ? Behind(anchor) : s.AtEnd(); }

// For what is loaded once and serves every later use.
MachineBuilder AtEndOfEntry(const SCSelector& s) {
  MachineBuilder b = MachineBuilder::BeforeBranch(s.cfg.MainEntry());
  b.origin = kGeneratedOrigin;
  return b;
}

[[noreturn]] void FailUnplaced(const SCSelector& s) {
  s.compiler.Fail(SCError::InvalidShader, "the shader reads what its user data does not hold");
}

const SCUsageTable& GetTable(const SCSelector& s, UsageKind kind) {
  const SCUsageTable* const table = s.usage.Find(kind);
  if (!table) FailUnplaced(s);
  return *table;
}

SCMachineInst* LoadOwner(SCSelector& s, MachineBuilder b, const SCUsageRecord& record, u32 depth = 0);

// The record's registers, or `size` bytes from its place in memory.
SCMachineInst* LoadRecord(SCSelector& s, MachineBuilder b, const SCUsageRecord& record, u32 size, u32 depth = 0) {
  if (!record.IsInRegisters()) return LoadFromTable(s, b, size, LoadOwner(s, b, record, depth), 4 * record.offset);
  if (!record.inst) FailUnplaced(s);
  return record.inst;
}

// A record that is the address of a table, or its buffer descriptor.
SCMachineInst* LoadAddress(SCSelector& s, MachineBuilder b, const SCUsageRecord& record, u32 depth = 0) {
  SCMachineInst* const value = LoadRecord(s, b, record, 4 * record.size, depth);
  return value->GetDst()->size < kAddressBytes ? WidenPointer(s, value) : value;
}

SCMachineInst* LoadOwner(SCSelector& s, MachineBuilder b, const SCUsageRecord& record, u32 depth) {
  if (depth == kMaxTableDepth) FailUnplaced(s);
  return LoadAddress(s, b, GetPlacedEntry(s, UsageKind::Table, record.ownerTable), depth + 1);
}

SCMachineInst* LoadValue(SCSelector& s, MachineBuilder b, const SCUsageRecord& record) {
  b.origin = kGeneratedOrigin;
  return record.IsDirect() ? LoadRecord(s, b, record, 4 * record.size) : LoadAddress(s, b, record);
}

MachineOp LoadOpcodeFor(MachineSrc table) { return table.slot.size == kAddressBytes ? SLoadDwordx : SBufferLoadDwordx; }

// A descriptor of the driver's at a byte offset in a table that the user data gives.
SCMachineInst* EmitDescriptorLoad(MachineBuilder b, SCMachineInst& table, u32 byteOffset) {
  b.origin = kGeneratedOrigin;
  return b.EmitTo(MachineReg::NewSgpr(kBufferDescriptorBytes), LoadOpcodeFor(&table), &table, byteOffset, 0);
}

bool IsDescriptorLoad(const SCMachineInst& load, const SCMachineInst& table, u32 byteOffset) {
  const auto isImmediate = [&](u32 i, u32 value) { return load.IsSrcImmediate(i) && load.GetSrc(i)->Imm32() == value; };
  return load.Is(LoadOpcodeFor(&table)) && load.GetNumDsts() == 1 && load.GetDst()->size == kBufferDescriptorBytes &&
         load.GetSrc(0) == table.GetDst() && isImmediate(1, byteOffset) && isImmediate(2, 0);
}

// Each request loads the descriptor again.
SCMachineInst* LoadDriverDescriptor(SCSelector& s, MachineBuilder b, UsageKind table, u32 byteOffset) {
  return EmitDescriptorLoad(b, *LoadValue(s, b, GetTable(s, table)), byteOffset);
}

// ---- The tables of the shader's descriptors

// A descriptor of more than four dwords is loaded whole, at the size of an image's.
u32 DescriptorBytesOf(const SCSelector& s, UsageKind kind) {
  const u32 dwords = KindDescriptorDwords(s.chip, kind);
  return dwords > kBufferDescriptorDwords && dwords < kImageDescriptorDwords ? kImageDescriptorBytes : 4 * dwords;
}

// A slot that the shader names is placed as a constant; an index, even one that turns out constant, is computed by the
// scalar unit at run time.
enum class IndexForm : u8 { Named, Computed };

MachineSrc Multiply(MachineBuilder b, MachineSrc index, u32 factor, IndexForm form) {
  if (const std::optional<u32> constant = FindConstant(index); constant && form == IndexForm::Named) {
    return *constant * factor;
  }
  return std::has_single_bit(factor) ? b.Emit(SLshlB32, index, Log2(factor)) : b.Emit(SMulI32, index, factor);
}

bool IsGrouped(SCDescriptorTableShape shape) { return shape.groupSize != 0 && shape.groupSize != shape.entryCount; }

// The group that holds the index's descriptor, read from the table of the groups' 8-byte addresses, whatever gives the
// table; then the index's place in that group. A computed index is split by a shift and a mask, which only a group
// size that is a power of two allows.
std::pair<SCMachineInst*, MachineSrc> FindInGroup(SCSelector& s, MachineBuilder b, SCMachineInst* groups,
                                                  MachineSrc index, u32 groupSize, IndexForm form) {
  if (const std::optional<u32> constant = FindConstant(index); constant && form == IndexForm::Named) {
    return {LoadFromTable(s, b, kAddressBytes, groups, *constant / groupSize * kAddressBytes), *constant % groupSize};
  }
  if (!std::has_single_bit(groupSize)) {
    s.compiler.Fail(SCError::Unsupported, "the size of a descriptor group is no power of two");
  }
  SCMachineInst* const group = b.Emit(SLshrB32, index, ExactLog2(groupSize));
  SCMachineInst* const pointer = LoadFromTable(s, b, kAddressBytes, groups, Multiply(b, group, kAddressBytes, form));
  return {pointer, b.Emit(SAndB32, index, groupSize - 1)};
}

// How a kind's table finds the descriptor of a slot. A fetch shader's address, and any value that is not an address
// of descriptors, is all that describes what is asked for.
enum class TableForm : u8 { Value, Array, TwoLevel };

// A table of tables is an array of them only to a slot that the shader names.
TableForm FormOf(UserDataId id, bool isNamedSlot) {
  using enum UserDataId;
  if (IsTwoLevelTableId(id)) return TableForm::TwoLevel;
  const bool isArray = (id >= ResourceTable && id <= RingTable) || (isNamedSlot && id == Table);
  return isArray ? TableForm::Array : TableForm::Value;
}

SCMachineInst* LoadFromKindTable(SCSelector& s, MachineBuilder b, const SCUsageTable& table, MachineSrc index, u32 size,
                                 SCDescriptorTableShape shape, bool isNamedSlot) {
  const TableForm form = FormOf(table.GetEntryId(), isNamedSlot);
  if (form == TableForm::Value) return LoadRecord(s, b, table, size);
  const IndexForm indexForm = isNamedSlot ? IndexForm::Named : IndexForm::Computed;

  SCMachineInst* descriptors = LoadAddress(s, b, table);
  if (form == TableForm::TwoLevel) {
    const u32 secondLevelBytes = table.isMarked ? kBufferDescriptorBytes : kAddressBytes;
    descriptors = LoadFromTable(s, b, secondLevelBytes, descriptors, 0);
  } else if (IsGrouped(shape)) {
    std::tie(descriptors, index) = FindInGroup(s, b, descriptors, index, shape.groupSize, indexForm);
  }
  const u32 descriptorBytes = 4 * KindDescriptorDwords(s.chip, table.kind);
  return LoadFromTable(s, b, size, descriptors, Multiply(b, index, descriptorBytes, indexForm));
}

// Only a typed view has an image's descriptor to load: an untyped view and a slot that no declaration describes have
// a buffer's, whatever their dimension.
bool LoadsShortDescriptor(const SCSelector& s, u32 resource) {
  return resource >= s.unit.resourceSlots.size() || s.unit.resourceSlots[resource].kind != ResourceKind::Typed ||
         HasShortDescriptor(s, resource);
}

}  // namespace

SCDescriptorTableShape DescriptorTableShapeOf(const SCChipInfo& chip, UsageKind kind) {
  switch (kind) {
    case UsageKind::Resource: return chip.resourceTable;
    case UsageKind::ExtendedResource: return chip.extendedResourceTable;
    case UsageKind::Sampler: return chip.samplerTable;
    case UsageKind::ConstantBuffer: return chip.constantBufferTable;
    case UsageKind::Uav: return chip.uavTable;
    default: return {};
  }
}

u32 DescriptorBytesOf(const SCSelector& s, UsageKind kind, u32 slot) {
  const bool isShort = kind == UsageKind::Resource ? LoadsShortDescriptor(s, slot)
                       : kind == UsageKind::Uav    ? slot >= s.unit.uavs.size() || !IsImage(s.unit.uavs[slot])
                                                   : false;
  return isShort ? kBufferDescriptorBytes : DescriptorBytesOf(s, kind);
}

SCMachineInst* LoadKindTableAddress(SCSelector& s, UsageKind kind) {
  const SCUsageTable& table = GetTable(s, kind);
  // Only an array of descriptors has an entry for each lane to take.
  if (FormOf(table.GetEntryId(), false) != TableForm::Array || IsGrouped(DescriptorTableShapeOf(s.chip, kind))) {
    s.compiler.Fail(SCError::Unsupported, "a varying index into descriptors that are not in one table");
  }
  MachineBuilder b = s.AtEnd();
  b.origin = kGeneratedOrigin;
  return LoadAddress(s, b, table);
}

SCMachineInst* LoadFromTable(SCSelector& s, MachineBuilder b, u32 size, MachineSrc table, MachineSrc byteOffset) {
  const MachineOp op = LoadOpcodeFor(table);
  const auto emit = [&] { return b.EmitTo(MachineReg::NewSgpr(size), op, table, byteOffset, 0); };
  if (!b.IsAtEndOf(s.curBlock)) return emit();
  const auto hasSize = [&](const SCMachineInst* load) { return load->GetDst()->size == size; };
  SCMachineInst* const earlier = s.recent.Find(op, {table, byteOffset}, hasSize);
  return earlier ? earlier : s.recent.Add(emit());
}

// Other loads behind the pointer may come between it and the address made of it.
SCMachineInst* WidenPointer(SCSelector& s, SCMachineInst* pointer) {
  const auto widens = [&](const SCMachineInst* merge) {
    return merge->Is(Merge) && merge->GetSrcDef(0) == pointer && merge->GetNumSrcSlots() == 2 &&
           merge->IsSrcImmediate(1) && merge->GetSrc(1)->Imm32() == s.chip.tableAddressHigh;
  };
  for (SCMachineInst* next = pointer->Next(); next; next = next->Next()) {
    if (widens(next)) return next;
  }
  return Behind(pointer).EmitTo(MachineReg::NewSgpr(kAddressBytes), Merge, pointer, s.chip.tableAddressHigh);
}

const SCUsageEntry& GetPlacedEntry(const SCSelector& s, UsageKind kind, u32 number) {
  const SCUsageEntry* const entry = s.usage.FindEntry(kind, number);
  if (!entry || !entry->placed) FailUnplaced(s);
  return *entry;
}

SCMachineInst* LoadTablePointer(SCSelector& s, const SCUsageRecord& record) { return LoadOwner(s, s.AtEnd(), record); }

SCMachineInst* GetUserDataValue(SCSelector& s, UsageKind kind) { return LoadValue(s, s.AtEnd(), GetTable(s, kind)); }

SCMachineInst* GetDrawValue(SCSelector& s, u32 number) {
  return LoadValue(s, s.AtEnd(), GetPlacedEntry(s, UsageKind::DrawValue, number));
}

SCMachineInst* GetTableBound(SCSelector& s, u32 table) {
  return LoadValue(s, s.AtEnd(), GetPlacedEntry(s, UsageKind::TableBound, table));
}

SCMachineInst* LoadInternalDescriptor(SCSelector& s, u32 dwordOffset, bool reuse) {
  const u32 byteOffset = 4 * dwordOffset;
  if (!reuse) return LoadDriverDescriptor(s, s.AtEnd(), UsageKind::RingTable, byteOffset);
  // Behind the table's address, so that it serves wherever that address does.
  SCMachineInst* const table = GetUserDataValue(s, UsageKind::RingTable);
  for (SCMachineInst* load = table->Next(); load; load = load->Next()) {
    if (IsDescriptorLoad(*load, *table, byteOffset)) return load;
  }
  return EmitDescriptorLoad(Behind(table), *table, byteOffset);
}

SCMachineInst* LoadDriverBufferDescriptor(SCSelector& s, DriverBuffer buffer) {
  return LoadDriverDescriptor(s, s.AtEnd(), UsageKind::DescriptorBlock, kBufferDescriptorBytes * ToUnderlying(buffer));
}

SCMachineInst* LoadStreamOutBufferDescriptor(SCSelector& s, u32 buffer) {
  SCMachineInst*& load = s.shared.streamOutDescriptors[buffer];
  if (load) return load;
  SCMachineInst* const table = LoadValue(s, AtEndOfEntry(s), GetTable(s, UsageKind::StreamOut));
  load = EmitDescriptorLoad(Behind(table), *table, kBufferDescriptorBytes * buffer);
  return load;
}

bool HasShortDescriptor(const SCSelector& s, u32 resource) {
  using enum ResourceDimension;
  const ResourceDimension dimension =
      resource < s.unit.resourceSlots.size() ? s.unit.resourceSlots[resource].dimension : Unknown;
  return dimension == Buffer ||
         ((dimension == Tex1D || dimension == Tex2D) && s.chip.flags.Has(SCChipFlag::CompactBufferDescriptors));
}

SCMachineInst* LoadResourceDescriptor(SCSelector& s, UsageKind kind, u32 slot, SCMachineInst* anchor) {
  const SCUsageTable& table = GetTable(s, kind);
  const SCUsageEntry* const entry = table.FindEntry(slot);
  const MachineBuilder b = PlaceOf(s, anchor);
  const u32 size = DescriptorBytesOf(s, kind, slot);

  if (entry && entry->IsDirect() && entry->placed) {
    const bool holdsConstants =
        entry->GetEntryId() == UserDataId::Constants && s.Has(Option::DynamicConstantBufferRanges);
    // Constants that the client joined in registers are the registers themselves, and have no descriptor.
    if (holdsConstants && entry->IsInRegisters() && s.chip.HasClientLayout()) return nullptr;
    return holdsConstants && !entry->IsInRegisters() ? LoadOwner(s, b, *entry) : LoadRecord(s, b, *entry, size);
  }
  if (entry && kind == UsageKind::ConstantBuffer && !entry->IsUsed() && !entry->slots.empty()) return nullptr;
  return LoadFromKindTable(s, b, table, slot, size, DescriptorTableShapeOf(s.chip, kind), true);
}

SCMachineInst* LoadResourceDescriptorDynamic(SCSelector& s, UsageKind kind, MachineSrc index, u32 firstSlot, u32 size,
                                             SCDescriptorTableShape shape) {
  MachineBuilder b = s.AtEnd();
  const u32 bytes = size ? size : DescriptorBytesOf(s, kind);
  index = MakeUniform(b, index);
  if (const std::optional<u32> constant = FindConstant(index)) {
    // A client that places each descriptor on its own has no table to index, and the table's record holds nothing.
    if (!GetTable(s, kind).placed) return LoadRecord(s, b, GetPlacedEntry(s, kind, *constant + firstSlot), bytes);
    index = *constant;
  }
  if (firstSlot != 0) index = b.Emit(SAddI32, index, firstSlot);
  return LoadFromKindTable(s, b, GetTable(s, kind), index, bytes, shape, false);
}

}  // namespace qor::sc
