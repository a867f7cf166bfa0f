/*
 * Decides where one stage finds each root argument: in user data registers, in a spill table, or
 * in a table that either points to. BuildStageEntries gathers the arguments and table ranges,
 * FindSplit chooses how many arguments stay in registers, and the Builder turns them into elements
 * for the compiler and placements for whoever writes the arguments. Both come from one walk with
 * one cursor, so they agree on every offset. The finished layout keeps register elements ahead of
 * table elements in one array, and Describe passes the two parts on by count.
 */
#include "driver/d3d12/pipeline/layout/stage_layout.h"

#include "driver/d3d12/resource/descriptors.h"
#include "driver/shader/ilc_root_signature.h"

namespace qor {
namespace {

using sc::SCUserDataType;
using sc::SCUserRegEntry;
using Kind = LayoutEntryKind;

constexpr u32 kPointerDwords = 2;
constexpr u32 kTableBoundDwords = 1;
constexpr u32 kBufferDescriptorDwords = sizeof(BufferDescriptor) / sizeof(u32);

// In the expanded mode the descriptor block is a table of these constant buffers, and vertex buffers are resources.
constexpr u32 kFirstDriverBuffer = 250;
constexpr u32 kDriverBufferCount = 7;
constexpr u32 kExpandedVertexBufferRegister = 128;

// The copy shader, which runs behind a geometry shader, does its stream output.
constexpr u32 kCopyShaderStreamOutUserData = 2;
// One array serves every geometry layout, as Describe hands out a pointer to it and not a copy.
// The ring table takes user data 0 and 1, the stream-out table 2 and 3.
constinit SCUserRegEntry copyShaderElements[] = {
    {.type = SCUserDataType::RingTable, .size = kPointerDwords},
    {.type = SCUserDataType::StreamOutTable, .offset = kCopyShaderStreamOutUserData, .size = kPointerDwords},
};

// A root argument or an input of the driver's, or one range of a table.
struct LayoutEntry {
  Kind kind;
  u32 shaderRegister = 0;
  u32 count = 1;
  u32 dwords = kPointerDwords;  // of a range: those of one descriptor
  u32 slot = 0;
  u32 tableOffset = ddi::kAppendRange;
  u32 firstRange = 0;  // of a table, whose `count` is that of its ranges
};

// `ranges` holds those of all tables one after another, even of tables that the stage does not
// see; a table finds its own through `firstRange` and `count`.
struct StageEntries {
  Vector<LayoutEntry> arguments, ranges;
};

// The array follows the order of the range types: SRV, UAV, CBV, sampler.
Kind KindOf(ddi::DescriptorRangeType type) {
  constexpr Kind kKinds[] = {Kind::Srv, Kind::Uav, Kind::Cbv, Kind::Sampler};
  return kKinds[ToUnderlying(type)];
}

SCUserDataType TypeOf(Kind kind) {
  switch (kind) {
    case Kind::Cbv: return SCUserDataType::ConstantBuffer;
    case Kind::Sampler: return SCUserDataType::Sampler;
    case Kind::Uav: return SCUserDataType::Uav;
    case Kind::StreamOutTable: return SCUserDataType::StreamOutTable;
    case Kind::BaseVertex:
    case Kind::StartInstance: return SCUserDataType::DrawValue;
    default: return SCUserDataType::Resource;
  }
}

bool AddVertexInputs(const ddi::RootSignatureDesc& desc, LayoutMode mode, StageEntries& entries) {
  if (desc.flags.Has(ddi::RootSignatureFlag::AllowInputLayout)) {
    const u32 firstRegister = mode == LayoutMode::Expanded ? kExpandedVertexBufferRegister : 0;
    // The table entry keeps the defaults `firstRange` 0 and `count` 1, so its range must be the
    // first one pushed. That is why this runs before any root parameter is read.
    if (!entries.arguments.PushBack({Kind::VertexBufferTable}) ||
        !entries.ranges.PushBack({Kind::VertexBuffers, firstRegister, kVertexBufferSlots, kBufferDescriptorDwords,
                                  SlotCounter::kVertexBufferTableSlot})) {
      return false;
    }
  }
  return entries.arguments.PushBack({Kind::BaseVertex, 0, 1, 1, SlotCounter::kBaseVertexSlot}) &&
         entries.arguments.PushBack({Kind::StartInstance, 1, 1, 1, SlotCounter::kStartInstanceSlot});
}

std::optional<LayoutEntry> EntryOfParameter(const ddi::RootParameter& parameter, LayoutMode mode, SlotCounter& slots,
                                            Vector<LayoutEntry>& ranges) {
  const u32 dwords = ArgumentDwords(parameter, mode);
  if (parameter.type != ddi::RootParameterType::DescriptorTable) {
    const ddi::DescriptorRangeType type = RegisterClassOf(parameter.type);
    const Kind kind = parameter.type == ddi::RootParameterType::Constants ? Kind::Constants : KindOf(type);
    return LayoutEntry{kind, parameter.descriptor.shaderRegister, 1, dwords, slots.Take(type)};
  }
  // The first range's index has to be taken before the loop appends the ranges.
  const LayoutEntry table{
      .kind = Kind::Table, .count = parameter.table.rangeCount, .dwords = dwords, .firstRange = u32(ranges.size())};
  for (const ddi::DescriptorRange& range : std::span(parameter.table.ranges, parameter.table.rangeCount)) {
    const u32 bytes = range.type == ddi::DescriptorRangeType::Sampler ? kSamplerDescriptorSize : kViewDescriptorSize;
    if (!ranges.PushBack({KindOf(range.type), range.baseRegister, range.descriptorCount, bytes / u32{sizeof(u32)},
                          slots.Take(range.type), range.tableOffset})) {
      return std::nullopt;
    }
  }
  return table;
}

Status BuildStageEntries(const ddi::RootSignatureDesc& desc, PipelineStage stage, LayoutMode mode,
                         StageEntries& entries) {
  if (stage == PipelineStage::Vertex && !AddVertexInputs(desc, mode, entries)) return Status::OutOfMemory;

  SlotCounter slots;  // It counts the parameters that the stage does not see, too.
  for (const ddi::RootParameter& parameter : std::span(desc.parameters, desc.parameterCount)) {
    const std::optional<LayoutEntry> entry = EntryOfParameter(parameter, mode, slots, entries.ranges);
    if (!entry) return Status::OutOfMemory;
    // Only a table without ranges can have a count of zero here, and it is refused even if this
    // stage does not see it.
    if (entry->count == 0) return Status::InvalidArgument;
    if (IsVisible(parameter.visibility, stage) && !entries.arguments.PushBack(*entry)) return Status::OutOfMemory;
  }
  // Either stage may turn out to be the last before rasterisation, which a root signature cannot
  // know. For a geometry shader, Build places the stream-out table among the copy shader's
  // registers instead.
  const bool streamsOut = desc.flags.Has(ddi::RootSignatureFlag::AllowStreamOutput) &&
                          (stage == PipelineStage::Vertex || stage == PipelineStage::Domain);
  return !streamsOut || entries.arguments.PushBack({Kind::StreamOutTable}) ? Status::Ok : Status::OutOfMemory;
}

// How many arguments stay in registers. Whatever spills leaves room for the spill table's address.
size_t FindSplit(std::span<const LayoutEntry> arguments, LayoutMode mode) {
  u64 end = kFirstRootUserData;
  size_t fitBesidePointer = 0;
  for (size_t i = 0; i < arguments.size(); ++i) {
    end += arguments[i].dwords;
    if (end + kPointerDwords <= kUserDataDwords) fitBesidePointer = i + 1;
    if (end > kUserDataDwords)
      return mode == LayoutMode::Ranges || i == 0 ? fitBesidePointer : std::min(fitBesidePointer, i - 1);
  }
  // Everything fits, yet the range mode still spills when two or more arguments lie in the room
  // for the pointer. With 4 dwords free, arguments of 2, 1 and 1 keep only the first in registers,
  // while the expanded mode keeps all three.
  return mode == LayoutMode::Ranges && fitBesidePointer + 1 < arguments.size() ? fitBesidePointer : arguments.size();
}

}  // namespace

class HwlZuDescriptorLayout::Builder {
 public:
  Builder(HwlZuDescriptorLayout& layout, const StageEntries& entries) : layout_(layout), entries_(entries) {}

  // Expects a layout without elements, since it appends and never clears.
  Status Build() {
    Add({.type = SCUserDataType::RingTable, .size = kPointerDwords});
    AddDescriptorBlock();

    const std::span<const LayoutEntry> arguments = entries_.arguments;
    const size_t split = FindSplit(arguments, layout_.mode_);
    Cursor registers{.offset = kFirstRootUserData};
    for (const LayoutEntry& entry : arguments.first(split)) {
      PlacementFor(entry) = {registers.offset, Placement::kNotSpilled, entry.kind};
      AddArgument(entry, registers);
    }
    if (split < arguments.size()) Spill(arguments.subspan(split), registers);

    Record& record = layout_.record_;
    // Both counts must be taken before the table elements are appended, because the first also
    // marks where those begin.
    record.elementCount = u32(layout_.elements_.size());
    record.tableElementCount = u32(tableElements_.size());
    if (record.spillTableBytes > kMaxSpillTableBytes) return Status::InvalidArgument;
    return outOfMemory_ || !layout_.elements_.Append(tableElements_) ? Status::OutOfMemory : Status::Ok;
  }

 private:
  // The next free dword of the registers (table 0) or of a table.
  struct Cursor {
    u32 table = 0;
    u32 offset = 0;
  };

  bool IsExpanded() const { return layout_.mode_ == LayoutMode::Expanded; }

  void Add(const SCUserRegEntry& element) {
    // The flag is sticky, so callers go on without checking and Build reports the failure once at
    // the end. Owner table 0 stands for the registers.
    outOfMemory_ |= !(element.ownerTable == 0 ? layout_.elements_ : tableElements_).PushBack(element);
  }

  void AddDescriptorBlock() {
    Cursor registers{.offset = kDescriptorBlockUserData};
    if (!IsExpanded())
      return Add({.type = SCUserDataType::DescriptorBlock, .offset = registers.offset, .size = kPointerDwords});
    // The first table pointer to be added, so in the expanded mode the block is table 1.
    Cursor block = AddTablePointer(registers, 1);
    AddDescriptors({Kind::Cbv, kFirstDriverBuffer, kDriverBufferCount, kBufferDescriptorDwords}, block);
  }

  // Must be called once for each argument, in order, since each root parameter takes the next
  // index. These indices are the `seen` numbers of DdiDescriptorLayout::Init. The driver's inputs
  // have fixed places and do not advance the count.
  Placement& PlacementFor(const LayoutEntry& entry) {
    auto& placements = layout_.record_.placements;
    switch (entry.kind) {
      case Kind::VertexBufferTable: return placements[kVertexBufferTablePlacement];
      case Kind::BaseVertex: return placements[kBaseVertexPlacement];
      case Kind::StartInstance: return placements[kStartInstancePlacement];
      case Kind::StreamOutTable: return placements[kStreamOutTablePlacement];
      default: return placements[parametersPlaced_++];
    }
  }

  void Spill(std::span<const LayoutEntry> arguments, Cursor& registers) {
    // The spill table's own placement has to be read off before AddTablePointer moves the cursor
    // past the pointer.
    layout_.record_.placements[kSpillTablePlacement] = {registers.offset, Placement::kNotSpilled, Kind::Table};
    Cursor table = AddTablePointer(registers);
    for (const LayoutEntry& entry : arguments) {
      PlacementFor(entry) = {registers.offset, table.offset, entry.kind};
      AddArgument(entry, table);
    }
    // The cursor ends behind the last argument: spilled arguments of 2 and 4 dwords make 24 bytes.
    layout_.record_.spillTableBytes = table.offset * sizeof(u32);
  }

  // Every branch moves `at` on by exactly `entry.dwords`, the number that FindSplit counted. A
  // branch that moved it differently would shift the arguments behind it away from where the split
  // assumed them.
  void AddArgument(const LayoutEntry& entry, Cursor& at) {
    if (entry.kind == Kind::Table || entry.kind == Kind::VertexBufferTable) {
      Cursor table = AddTablePointer(at);
      // A table argument has a third dword only when TakesTableBound holds; the bound then follows
      // the pointer directly.
      if (entry.dwords > kPointerDwords) {
        Add({.type = SCUserDataType::TableBound,
             .number = table.table,
             .offset = at.offset,
             .size = kTableBoundDwords,
             .ownerTable = at.table});
        at.offset += kTableBoundDwords;
      }
      for (u32 i = 0; i < entry.count; ++i) AddDescriptors(entries_.ranges[entry.firstRange + i], table);
    } else if (entry.kind == Kind::Constants) {
      SCUserRegEntry element{.type = SCUserDataType::Constants,
                             .offset = at.offset,
                             .size = entry.dwords,
                             .ownerTable = at.table,
                             .slot = IsExpanded() ? 0 : entry.slot};
      element.SetConstants(entry.shaderRegister, 0);
      Add(element);
      at.offset += entry.dwords;
    } else {
      AddDescriptors(entry, at);
    }
  }

  Cursor AddTablePointer(Cursor& at) { return AddTablePointer(at, IsExpanded() ? kPointerDwords : 1); }

  // Answers the start of the new table.
  Cursor AddTablePointer(Cursor& at, u32 statedDwords) {
    // Numbers start at 1, which leaves 0 for the registers. The element belongs to the table that
    // holds the pointer, so a table reached from the spill table names the spill table as its
    // owner.
    Add({SCUserDataType::Table, ++lastTable_, statedDwords - 1, false, at.offset, kPointerDwords, at.table});
    at.offset += kPointerDwords;
    return {.table = lastTable_};
  }

  void AddDescriptors(const LayoutEntry& range, Cursor& at) {
    // The offset is stated in descriptors: 3 with descriptors of 8 dwords means dword 24. An
    // appended range goes on where the last one ended.
    if (range.tableOffset != ddi::kAppendRange) at.offset = range.tableOffset * range.dwords;
    const auto add = [&](u32 index, u32 size) {
      Add({TypeOf(range.kind), range.shaderRegister + index, range.dwords - 1, false, at.offset + index * range.dwords,
           size, at.table, IsExpanded() ? 0 : range.slot});
    };
    // An unbounded range gets one element in either mode, and the cursor stays, as there is no end
    // to move it to.
    if (range.count == ddi::kUnboundedRange) return add(0, SCUserRegEntry::kUnboundedSize);
    if (IsExpanded()) {
      // Three descriptors of 8 dwords become elements at 0, 8 and 16 here, but a single element of
      // 24 dwords in the range mode. Checking the flag ends a long range early once memory runs
      // out.
      for (u32 i = 0; i < range.count && !outOfMemory_; ++i) add(i, range.dwords);
    } else {
      add(0, range.count * range.dwords);
    }
    at.offset += range.count * range.dwords;
  }

  HwlZuDescriptorLayout& layout_;
  const StageEntries& entries_;
  Vector<SCUserRegEntry> tableElements_;
  u32 parametersPlaced_ = 0;
  u32 lastTable_ = 0;
  bool outOfMemory_ = false;
};

bool IsVisible(ddi::ShaderVisibility visibility, PipelineStage stage) {
  using enum RangeFlag;
  // Listed in the order of PipelineStage, which indexes it.
  constexpr PerStage<RangeFlag> kFlags{{Vertex, Pixel, Geometry, Domain, Hull, Compute}};
  return VisibleStages(visibility).Has(kFlags[stage]);
}

// Only the range mode passes bounds. ArgumentDwords sizes the argument by this answer and
// DdiDescriptorLayout::Init picks a bounding heap by it, so a change here reaches both.
bool TakesTableBound(const ddi::RootParameter& parameter, LayoutMode mode) {
  if (parameter.type != ddi::RootParameterType::DescriptorTable || mode != LayoutMode::Ranges) return false;
  const auto isUnbounded = [](const ddi::DescriptorRange& range) {
    return range.descriptorCount == ddi::kUnboundedRange;
  };
  return std::ranges::any_of(std::span(parameter.table.ranges, parameter.table.rangeCount), isUnbounded);
}

// The size both of the layout's entry and of the InputSlot, which therefore cannot disagree. A
// table takes 2 dwords, or 3 with a bound; a root descriptor is an address of 2 dwords in the
// range mode and a whole buffer descriptor in the expanded one.
u32 ArgumentDwords(const ddi::RootParameter& parameter, LayoutMode mode) {
  if (parameter.type == ddi::RootParameterType::Constants) return parameter.constants.valueCount;
  if (TakesTableBound(parameter, mode)) return kPointerDwords + kTableBoundDwords;
  const bool isAddress = parameter.type == ddi::RootParameterType::DescriptorTable || mode == LayoutMode::Ranges;
  return isAddress ? kPointerDwords : kBufferDescriptorDwords;
}

Status HwlZuDescriptorLayout::Build(const ddi::RootSignatureDesc& desc, PipelineStage stage, LayoutMode mode) {
  // Parameters are placed from index 0 upwards, and more than this many would run into the fixed
  // places of the driver's inputs.
  if (desc.parameterCount > kVertexBufferTablePlacement) return Status::InvalidArgument;
  stage_ = stage;
  mode_ = mode;
  if (stage == PipelineStage::Geometry) {
    record_.copyShaderElementCount = std::size(copyShaderElements);
    if (desc.flags.Has(ddi::RootSignatureFlag::AllowStreamOutput)) {
      record_.placements[kStreamOutTablePlacement] = {kCopyShaderStreamOutUserData, Placement::kNotSpilled,
                                                      Kind::StreamOutTable};
    }
  }
  StageEntries entries;
  QOR_TRY(BuildStageEntries(desc, stage, mode, entries));
  return Builder(*this, entries).Build();
}

// The index is checked before it is used, and the sums are 64 bits wide so that a huge offset or
// size cannot wrap and seem to fit. A spilled argument of 2 dwords at offset 4 needs a spill table
// of at least 24 bytes.
bool HwlZuDescriptorLayout::Fits(u32 index, u32 dwords) const {
  if (index >= kPlacementCount) return false;
  const Placement& placement = PlacementOf(index);
  if (!placement.IsSpilled()) return u64{placement.userDataOffset} + dwords <= kUserDataDwords;
  return (u64{placement.spillOffset} + dwords) * sizeof(u32) <= record_.spillTableBytes;
}

// The chip description receives pointers into this layout's elements, so the layout must stay
// alive and unchanged while it is in use.
void HwlZuDescriptorLayout::Describe(sc::SCChipInfo& chip) const {
  const bool expanded = mode_ == LayoutMode::Expanded;
  chip.layoutFlags = expanded ? sc::SCLayoutFlag::ClientLayout : sc::SCLayoutFlag::ClientRangeLayout;

  // Each is the position of its descriptor in the pipeline's descriptor block.
  const u32 first = expanded ? kFirstDriverBuffer : 0;
  chip.constantDataBuffer = first;
  chip.tessellationBuffer = first + 1;
  chip.sampleInfoBuffer = first + 2;
  chip.groupCountBuffer = first + 5;
  chip.samplePositionBuffer = first + 6;

  // The compiler writes into these arrays only when it makes the layout itself.
  auto* elements = const_cast<SCUserRegEntry*>(elements_.data());
  chip.userData = {record_.elementCount, elements, record_.tableElementCount, record_.spillTableBytes,
                   elements + record_.elementCount};
  if (stage_ == PipelineStage::Geometry) chip.copyShaderUserData = {std::size(copyShaderElements), copyShaderElements};
}

}  // namespace qor
