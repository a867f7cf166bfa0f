// The slots of a query: taking them for segments, folding what the GPU wrote into them, and giving them back; and the
// suspension of active queries across command buffers.
#include "driver/hwl/query/hwl_query.h"

#include "driver/hwl/hwl_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

constexpr u32 kSlotAlignment = 256;

bool IsPredicate(QueryType type) {
  constexpr u32 kPredicateTypes = 0x1E0A0;  // 5, 7 and 13 to 16
  const u32 number = ToUnderlying(type);
  return number < 32 && (kPredicateTypes >> number & 1) != 0;
}

}  // namespace

HwlQuery::HwlQuery(CoreDevice& device, const QueryCosts& costs) : QueryObject(device), costs_(costs) {}

// A query destroyed while active stops counting as one.
HwlQuery::~HwlQuery() {
  if (!holdsBudget_) return;
  ReleaseBudgets();
  if (CountsSamples()) Hwl().CountOcclusionQuery(false);
  if (Device().ActiveQueries().Empty()) Hwl().RequireQueryMode(false);
}

HwlDevice& HwlQuery::Hwl() const { return static_cast<HwlDevice&>(Device()); }
HwlCmdBuffer& HwlQuery::Stream() const { return Hwl().Commands(); }
bool HwlQuery::IsPredicateType() const { return IsPredicate(Type()); }

bool HwlQuery::IsWritten(std::span<const u32> slot, u32 firstDword) const {
  const u64 value = u64{slot[firstDword]} | u64{slot[firstDword + 1]} << 32;
  return IsResultReady(value) != 0;
}

HResult HwlQuery::InitHardware() {
  ring_ = MakeOwned<QuerySlotRing>(Hwl());
  if (!ring_) return HResult::Fail;
  return ring_->Init({.segments = UnpackSegmentList(Device().Settings().querySegments),
                      .alignment = kSlotAlignment,
                      .fillValue = costs_.unwrittenMarker,
                      .slotSize = costs_.slotSize,
                      .isPredicate = IsPredicateType()});
}

void HwlQuery::ReleaseAllSlots() {
  if (count_ != 0 && ring_->ResetSlots(head_, count_)) head_ = (head_ + count_) % SlotCount();
  count_ = processed_ = 0;
}

void HwlQuery::ReleaseProcessed() {
  if (processed_ == 0 || !ring_->ResetSlots(head_, processed_)) return;
  head_ = (head_ + processed_) % SlotCount();
  count_ -= processed_;
  processed_ = 0;
}

// The packets that end a segment stay reserved at the end of every buffer while the query is active, and those that
// begin one in the preamble of the next.
void HwlQuery::TakeBudgets() {
  Hwl().AddQueryBeginRoom(costs_.begin, true);
  Stream().AddClosingRoom(StreamMode::Queries, costs_.end);
  holdsBudget_ = true;
}

void HwlQuery::ReleaseBudgets() {
  Hwl().AddQueryBeginRoom(costs_.begin, false);
  Stream().RemoveClosingRoom(StreamMode::Queries, costs_.end);
  holdsBudget_ = false;
}

StreamRoom HwlQuery::ReserveRoom(const StreamRoom& room) const {
  constexpr u32 kCountControlDwords = 3;
  StreamRoom reserved = room;
  if (CountsSamples()) reserved.dwords[0] += kCountControlDwords;
  return reserved;
}

HResult HwlQuery::BeginHardware() {
  ReleaseAllSlots();
  if (holdsBudget_) ReleaseBudgets();
  TakeBudgets();
  Hwl().RequireQueryMode(true);
  ResetResult();
  const StreamRoom room = ReserveRoom(costs_.begin);
  Stream().Reserve(room.dwords[0], room.entries);
  const HResult result = WriteBeginSegment();
  if (Failed(result)) {
    ReleaseBudgets();
    if (Device().ActiveQueries().Empty()) Hwl().RequireQueryMode(false);
    return result;
  }
  if (CountsSamples()) Hwl().CountOcclusionQuery(true);
  return HResult::Ok;
}

HResult HwlQuery::EndHardware() {
  if (HasNoBegin()) ReleaseAllSlots();
  const StreamRoom room = ReserveRoom(costs_.end);
  Stream().Reserve(room.dwords[0], room.entries);
  QOR_TRY(WriteEndSegment());
  if (HasNoBegin()) return HResult::Ok;
  ReleaseBudgets();
  // The core takes the query off its list of active ones next.
  if (Device().ActiveQueries().Count() <= 1) Hwl().RequireQueryMode(false);
  if (CountsSamples()) Hwl().CountOcclusionQuery(false);
  return HResult::Ok;
}

HResult HwlQuery::AcquireSlot(GpuLocation& slot) {
  while (count_ == SlotCount()) {
    if (IsPredicateType()) return HResult::OutOfMemory;
    // The oldest segments are in buffers already submitted: their slots come free once the GPU has run them.
    if (!CollectSlots(false) && count_ == SlotCount()) {
      const u32 oldest = ring_->State((head_ + processed_) % SlotCount()).lastUse;
      if (oldest == 0 || Failed(Stream().WaitForFence(oldest)) || !CollectSlots(false)) return HResult::Fail;
    }
  }
  const u32 index = (head_ + count_) % SlotCount();
  ++count_;
  slot = SlotLocation(index);
  return HResult::Ok;
}

HResult HwlQuery::WriteBeginSegment() {
  GpuLocation slot;
  QOR_TRY(AcquireSlot(slot));
  EmitBegin(slot);
  return HResult::Ok;
}

HResult HwlQuery::WriteEndSegment() {
  GpuLocation slot;
  if (HasNoBegin()) {
    QOR_TRY(AcquireSlot(slot));
  } else {
    if (count_ == 0) return HResult::Fail;
    slot = SlotLocation(Newest());
  }
  EmitEnd(slot);
  if (!IsPredicateType()) NoteSlotInUse();
  return HResult::Ok;
}

void HwlQuery::NoteSlotInUse() {
  if (count_ != 0) ring_->State(Newest()).lastUse = Stream().OpenFenceId();
}

bool HwlQuery::CollectSlots(bool keep) {
  bool folded = true;
  while (processed_ < count_) {
    const u32 slot = (head_ + processed_) % SlotCount();
    const u32 reset = ring_->State(slot).reset;
    if ((reset != 0 && !Stream().IsFenceComplete(reset)) || !AccumulateSlot(ring_->Words(slot))) {
      folded = false;
      break;
    }
    ++processed_;
  }
  // Predicates keep their slots for predication; the processed count keeps them from being counted twice.
  if (!IsPredicateType() && !keep) ReleaseProcessed();
  return folded;
}

StreamRoom HwlQuery::PredicationPacketRoom() const {
  constexpr u32 kPacketDwords = 3;
  return {{kPacketDwords * count_}, HwlCmdBuffer::kReferenceEntries * count_};
}

void HwlQuery::WritePredicationPackets(pm4::PredicateSource source, bool drawsWhenSet, bool addsToAnother) {
  if (count_ == 0) return;
  const StreamRoom room = PredicationPacketRoom();
  Stream().Reserve(room.dwords[0], room.entries);
  constexpr u32 kDrawsWhileUnknown = 1;  // of the query's flags
  for (u32 i = 0; i < count_; ++i) {
    const GpuLocation slot = SlotLocation((head_ + i) % SlotCount());
    Stream().SetPredication({.address = slot.offset,
                             .source = source,
                             .drawsWhenSet = drawsWhenSet,
                             .drawsWhileUnknown = (DescFlags() & kDrawsWhileUnknown) != 0,
                             .continues = addsToAnother || i != 0},
                            slot.allocation);
  }
}

HResult HwlQuery::ReadResult(std::span<std::byte> result, Flags<QueryDataFlag> flags) {
  if (!CollectSlots(flags.Has(QueryDataFlag::FailInsteadOfFlush))) return HResult::False;
  GetResult(result);
  return HResult::Ok;
}

void HwlDevice::AddQueryBeginRoom(const StreamRoom& room, bool add) {
  for (u32 i = 0; i < kSubStreamCount; ++i) {
    u32& dwords = queryBeginRoom_.dwords[i];
    dwords = add ? dwords + room.dwords[i] : dwords - std::min(dwords, room.dwords[i]);
  }
  queryBeginRoom_.entries = add ? queryBeginRoom_.entries + room.entries
                                : queryBeginRoom_.entries - std::min(queryBeginRoom_.entries, room.entries);
}

// A profiling session keeps the mode too: its hooks run in the mode's preamble.
void HwlDevice::RequireQueryMode(bool require) {
  CmdStream& stream = MainStream();
  StreamModes modes = stream.RequiredModes();
  modes.Set(StreamMode::Queries, require || activeSession_);
  stream.SetRequiredModes(modes);
}

void HwlDevice::RequireProfilingModes() {
  CmdStream& stream = MainStream();
  stream.SetRequiredModes(stream.RequiredModes() | StreamMode::Queries | StreamMode::Profiler);
}

void HwlDevice::SetActiveProfilingSession(ProfilingHooks* session) {
  activeSession_ = session;
  if (session) profiledBuffers_ = 0;
}

void HwlDevice::CountOcclusionQuery(bool begins) {
  const u32 before = activeOcclusionQueries_;
  activeOcclusionQueries_ = begins ? before + 1 : before - std::min(before, 1u);
  if ((before == 0) != (activeOcclusionQueries_ == 0)) WriteOcclusionCountBit();
}

// The active queries are those that the core's list holds; the event and timestamp queries never enter it.
void HwlDevice::WriteQueryBeginSegments() {
  for (QueryObject* query : ActiveQueries()) {
    if (auto* hardware = dynamic_cast<HwlQuery*>(query)) (void)hardware->WriteBeginSegment();
  }
}

void HwlDevice::WriteQueryEndSegments() {
  for (QueryObject* query : ActiveQueries()) {
    if (auto* hardware = dynamic_cast<HwlQuery*>(query)) (void)hardware->WriteEndSegment();
  }
}

std::optional<StreamRoom> HwlDevice::PredicationRoom() const {
  const auto* query = dynamic_cast<const HwlQuery*>(Bindings().predicateQuery);
  if (!query) return std::nullopt;
  return query->PredicationRoom();
}

HResult HwlDevice::ConstructQuery(QueryType type, Owned<QueryObject>& query) {
  query = CreateHwlQuery(*this, type);
  if (query) return HResult::Ok;
  return GetHwlQuerySize(*this, type) == 0 ? HResult::InvalidArg : HResult::OutOfMemory;
}

}  // namespace qor
