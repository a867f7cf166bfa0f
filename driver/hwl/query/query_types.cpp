// The query classes: what each writes at the start and end of a segment, how its slot is laid out, and how it folds a
// slot and answers the runtime.
#include <bit>
#include <cassert>
#include <cstring>

#include "driver/hwl/hwl_device.h"
#include "driver/hwl/query/hwl_query.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using namespace pm4;

constexpr u32 kNoMarker = 0;
constexpr u32 kMarker = ~0u;
// A counter that a render backend or the stream-out unit writes carries this bit.
constexpr u64 kWrittenBit = u64{1} << 63;
constexpr u32 kTypeCounterValue = 0x60000000;
constexpr u32 kTypeInterval = 0x60000001;

constexpr StreamRoom Room(u32 dwords, u32 references) { return {{dwords}, references}; }

u64 ReadU64(std::span<const u32> slot, u32 byteOffset) {
  const u32 dword = byteOffset / sizeof(u32);
  return u64{slot[dword]} | u64{slot[dword + 1]} << 32;
}

template <typename T>
void Store(std::span<std::byte> result, T value) {
  std::memcpy(result.data(), &value, std::min(sizeof(value), result.size()));
}

GpuLocation At(GpuLocation slot, u32 bytes) { return {slot.allocation, slot.offset + bytes}; }

// The clock's 64 bits, copied by the command processor when it reaches the packet.
void CopyClock(HwlCmdBuffer& stream, GpuLocation slot) {
  stream.CopyData({.from = DataSource::Clock,
                   .source = 0,
                   .to = DataDestination::SynchronousMemory,
                   .destination = slot.offset,
                   .wide = true},
                  nullptr, slot.allocation);
}

class HwlEventQuery final : public HwlQuery {
 public:
  explicit HwlEventQuery(CoreDevice& device) : HwlQuery(device, {Room(0, 0), Room(6, 2), kMarker, 8}) {}

 private:
  void EmitEnd(GpuLocation slot) override {
    Stream().WriteEopEvent(Event::EndOfPipe, DataSelect::Value32, 0, ++sequence_, slot);
  }
  bool AccumulateSlot(std::span<const u32> slot) override {
    if (slot[0] != sequence_) return false;
    signalled_ = 1;
    return true;
  }
  void GetResult(std::span<std::byte> result) const override { Store(result, signalled_); }
  void ResetResult() override { signalled_ = 0; }

  u32 signalled_ = 0;
  u32 sequence_ = 0;
};

// A 64-bit value written at the end: the GPU's clock, or a counter copied.
class HwlValueQuery final : public HwlQuery {
 public:
  HwlValueQuery(CoreDevice& device, bool copiesCounter)
      : HwlQuery(device, {Room(0, 0), Room(6, 2), kMarker, 8}), copiesCounter_(copiesCounter) {}

 private:
  void EmitEnd(GpuLocation slot) override {
    if (copiesCounter_) {
      CopyClock(Stream(), slot);
    } else {
      Stream().WriteEopEvent(Event::EndOfPipe, DataSelect::Clock, 0, 0, slot);
    }
  }
  bool AccumulateSlot(std::span<const u32> slot) override {
    if (!IsWritten(slot, 0)) return false;
    value_ = ReadU64(slot, 0);
    return true;
  }
  void GetResult(std::span<std::byte> result) const override { Store(result, value_); }
  void ResetResult() override { value_ = 0; }

  const bool copiesCounter_;
  u64 value_ = 0;
};

class HwlOcclusionQuery final : public HwlQuery {
 public:
  static constexpr u32 kRecordBytes = 16;  // a begin and an end count

  explicit HwlOcclusionQuery(CoreDevice& device)
      : HwlQuery(device, CostsOf(device)),
        units_(device.Settings().renderBackendCount),
        unitMask_(device.Settings().renderBackendMask),
        enabledUnits_(std::popcount(unitMask_ & LowMask(units_))),
        eachUnitWrites_(device.Settings().oldPacketSet) {}

  // Draws go on while the samples that passed are not what the predicate asks to skip.
  void SetPredication(bool value) override { WritePredicationPackets(PredicateSource::SamplesPassed, !value); }
  StreamRoom PredicationRoom() const override { return PredicationPacketRoom(); }

 private:
  static QueryCosts CostsOf(const CoreDevice& device) {
    const u32 units = device.Settings().renderBackendCount;
    if (device.Settings().oldPacketSet) return {Room(8 * units + 4, 3), Room(4, 2), kNoMarker, units * kRecordBytes};
    return {Room(8, 2), Room(8, 2), kNoMarker, units * kRecordBytes};
  }

  bool IsCounted(u32 unit) const { return eachUnitWrites_ ? (unitMask_ >> unit & 1) != 0 : unit < enabledUnits_; }

  // The records that no enabled unit writes are written as counted and zero.
  void PrefillUncounted(GpuLocation slot) {
    constexpr u32 kHigh = u32(kWrittenBit >> 32);
    for (u32 unit = 0; unit < units_; ++unit) {
      if (IsCounted(unit)) continue;
      Stream().WriteData(At(slot, unit * kRecordBytes), {0, kHigh, 0, kHigh},
                         {.to = DataDestination::SynchronousMemory, .confirmed = false});
      Stream().AddAllocationReference(slot.allocation, {.kind = ReferenceKind::Touched});
    }
  }
  void SelectCounters() { Stream().WriteCounterEvent(u16(unitMask_)); }

  void EmitBegin(GpuLocation slot) override {
    PrefillUncounted(slot);
    if (eachUnitWrites_) return Stream().WriteEventWriteAddr(Event::SamplesDone, slot);
    SelectCounters();
    Stream().WriteEventWriteAddr(Event::DumpSampleCounters, slot);
  }
  void EmitEnd(GpuLocation slot) override {
    if (eachUnitWrites_) return Stream().WriteEventWriteAddr(Event::SamplesDone, At(slot, 8));
    SelectCounters();
    Stream().WriteEventWriteAddr(Event::DumpSampleCounters, At(slot, 8));
  }
  bool AccumulateSlot(std::span<const u32> slot) override {
    u64 sum = 0;
    for (u32 unit = 0; unit < units_; ++unit) {
      if (!IsCounted(unit)) continue;
      const u64 begin = ReadU64(slot, unit * kRecordBytes), end = ReadU64(slot, unit * kRecordBytes + 8);
      if (!(begin & kWrittenBit) || !(end & kWrittenBit)) return false;
      sum += (end & ~kWrittenBit) - (begin & ~kWrittenBit);
    }
    samples_ += sum;
    return true;
  }
  void GetResult(std::span<std::byte> result) const override {
    if (Type() == QueryType::OcclusionPredicate) return Store(result, u32(samples_ > 0));
    Store(result, samples_);
  }
  void ResetResult() override { samples_ = 0; }

  const u32 units_;
  const u32 unitMask_;
  const u32 enabledUnits_;
  const bool eachUnitWrites_;
  u64 samples_ = 0;
};

class HwlPipelineStatsQuery final : public HwlQuery {
 public:
  static constexpr u32 kCounters = 11;
  static constexpr u32 kSampleBytes = kCounters * sizeof(u64);

  explicit HwlPipelineStatsQuery(CoreDevice& device)
      : HwlQuery(device, {Room(4, 2), Room(4, 2), kMarker, 2 * kSampleBytes}) {}

 private:
  void EmitBegin(GpuLocation slot) override { Stream().WriteEventWriteAddr(Event::SampleStatistics, slot); }
  void EmitEnd(GpuLocation slot) override {
    Stream().WriteEventWriteAddr(Event::SampleStatistics, At(slot, kSampleBytes));
  }
  bool AccumulateSlot(std::span<const u32> slot) override {
    for (u32 dword = 0; dword < 2 * kSampleBytes / sizeof(u32); dword += 2) {
      if (!IsWritten(slot, dword)) return false;
    }
    for (u32 k = 0; k < kCounters; ++k) counters_[k] += ReadU64(slot, kSampleBytes + k * 8) - ReadU64(slot, k * 8);
    return true;
  }
  // The runtime's order of the counters, by the hardware's.
  void GetResult(std::span<std::byte> result) const override {
    constexpr u8 kFromHardware[kCounters] = {7, 6, 3, 4, 5, 2, 1, 0, 8, 9, 10};
    const u32 count = Type() == QueryType::PipelineStatistics11 ? kCounters : 8;
    for (u32 j = 0; j < count && (j + 1) * sizeof(u64) <= result.size(); ++j)
      Store(result.subspan(j * sizeof(u64)), counters_[kFromHardware[j]]);
  }
  void ResetResult() override { counters_ = {}; }

  std::array<u64, kCounters> counters_{};
};

class HwlStreamOutQuery final : public HwlQuery {
 public:
  static constexpr u32 kSampleBytes = 16;  // storage needed, primitives written

  explicit HwlStreamOutQuery(CoreDevice& device, QueryType type)
      : HwlQuery(device, {Room(4, 2), Room(4, 2), kNoMarker, 2 * kSampleBytes}), event_(EventOf(type)) {}

  void SetPredication(bool value) override { WritePredicationPackets(PredicateSource::StreamOverflowed, value); }
  // Of a predicate over several streams: this stream's overflow adds to the condition of the streams before it.
  void AddToPredication(bool value) { WritePredicationPackets(PredicateSource::StreamOverflowed, value, true); }
  StreamRoom PredicationRoom() const override { return PredicationPacketRoom(); }

 private:
  static Event EventOf(QueryType type) {
    switch (ToUnderlying(type)) {
      case 10:
      case 14: return Event::SampleStream1;
      case 11:
      case 15: return Event::SampleStream2;
      case 12:
      case 16: return Event::SampleStream3;
      default: return Event::SampleStream0;
    }
  }

  void EmitBegin(GpuLocation slot) override { Stream().WriteEventWriteAddr(event_, slot); }
  void EmitEnd(GpuLocation slot) override { Stream().WriteEventWriteAddr(event_, At(slot, kSampleBytes)); }
  bool AccumulateSlot(std::span<const u32> slot) override {
    std::array<u64, 4> values;
    for (u32 i = 0; i < values.size(); ++i) {
      values[i] = ReadU64(slot, i * 8);
      if (!IsWritten(slot, 2 * i) || !(values[i] & kWrittenBit)) return false;
      values[i] &= ~kWrittenBit;
    }
    needed_ += values[2] - values[0];
    written_ += values[3] - values[1];
    return true;
  }
  void GetResult(std::span<std::byte> result) const override {
    if (IsPredicateType()) return Store(result, u32(written_ < needed_));
    Store(result.first(std::min<size_t>(8, result.size())), written_);
    if (result.size() >= 16) Store(result.subspan(8), needed_);
  }
  void ResetResult() override { needed_ = written_ = 0; }

  const Event event_;
  u64 needed_ = 0;
  u64 written_ = 0;
};

// The time between the start of its first segment and the end of its last, without the gaps between segments.
class HwlIntervalQuery final : public HwlQuery {
 public:
  explicit HwlIntervalQuery(CoreDevice& device) : HwlQuery(device, {Room(12, 4), Room(6, 2), kMarker, 24}) {}

 private:
  u32 DeviceCounterResultSize() const override { return 2 * sizeof(u64); }
  void EmitBegin(GpuLocation slot) override {
    CopyClock(Stream(), slot);
    Stream().WriteEopEvent(Event::EndOfPipe, DataSelect::Clock, 0, 0, At(slot, 8));
  }
  void EmitEnd(GpuLocation slot) override {
    Stream().WriteEopEvent(Event::EndOfPipe, DataSelect::Clock, 0, 0, At(slot, 16));
  }
  bool AccumulateSlot(std::span<const u32> slot) override {
    for (u32 dword : {0u, 2u, 4u}) {
      if (!IsWritten(slot, dword)) return false;
    }
    const u64 start = ReadU64(slot, 0), firstStamp = ReadU64(slot, 8), end = ReadU64(slot, 16);
    if (segments_ == 0) {
      firstStart_ = start;
      firstStamp_ = firstStamp;
    } else {
      gaps_ += firstStamp - lastEnd_;
    }
    lastEnd_ = end;
    ++segments_;
    return true;
  }
  void GetResult(std::span<std::byte> result) const override {
    if (result.empty()) return;
    Store(result, lastEnd_ - firstStart_ - gaps_);
    if (result.size() >= 16) Store(result.subspan(8), lastEnd_ - firstStamp_ - gaps_);
  }
  void ResetResult() override { firstStart_ = firstStamp_ = lastEnd_ = gaps_ = 0, segments_ = 0; }

  u64 firstStart_ = 0, firstStamp_ = 0, lastEnd_ = 0, gaps_ = 0;
  u32 segments_ = 0;
};

// Overflow of any of the four streams: four predicates of one stream each, which it alone drives. They never enter
// the device's list of active queries, so that each segment of theirs is written once.
class HwlStreamOverflowAnyQuery final : public HwlQuery {
 public:
  static constexpr u32 kStreams = 4;

  explicit HwlStreamOverflowAnyQuery(CoreDevice& device) : HwlQuery(device, {}) {}

  HResult WriteBeginSegment() override { return ForEach(&HwlQuery::WriteBeginSegment); }
  HResult WriteEndSegment() override { return ForEach(&HwlQuery::WriteEndSegment); }
  void NoteSlotInUse() override {
    for (auto& stream : streams_) stream->NoteSlotInUse();
  }
  // The condition holds when it holds for any of the streams, whose packets go in one reservation.
  void SetPredication(bool value) override {
    const StreamRoom room = PredicationRoom();
    Stream().Reserve(room.dwords[0], room.entries);
    streams_[0]->SetPredication(value);
    for (u32 i = 1; i < kStreams; ++i) streams_[i]->AddToPredication(value);
  }
  StreamRoom PredicationRoom() const override {
    StreamRoom room;
    for (const auto& stream : streams_) room += stream->PredicationRoom();
    return room;
  }

 private:
  HResult InitHardware() override {
    for (u32 i = 0; i < kStreams; ++i) {
      const auto type = QueryType(ToUnderlying(QueryType::StreamOutputOverflowPredicate0) + i);
      // A stream whose predicate cannot be made, for want of memory or of its slots, leaves the query out of memory.
      Owned<HwlStreamOutQuery> stream = MakeStream(type);
      if (!stream || stream->Init({type, DescFlags()}, 0) != HResult::Ok) return HResult::OutOfMemory;
      streams_[i] = std::move(stream);
    }
    return HResult::Ok;
  }
  // The factory serves each stream's predicate with the stream-output class.
  Owned<HwlStreamOutQuery> MakeStream(QueryType type) {
    Owned<QueryObject> made = CreateHwlQuery(Device(), type);
    assert(!made || dynamic_cast<HwlStreamOutQuery*>(made.get()));
    return Owned<HwlStreamOutQuery>(static_cast<HwlStreamOutQuery*>(made.release()));
  }
  // The sum of the four, in one reservation.
  StreamRoom Sum(StreamRoom QueryCosts::*which) const {
    StreamRoom room;
    for (const auto& stream : streams_) room += stream->Costs().*which;
    return room;
  }
  HResult BeginHardware() override {
    const StreamRoom room = Sum(&QueryCosts::begin);
    Stream().Reserve(room.dwords[0], room.entries);
    for (auto& stream : streams_) QOR_TRY(stream->BeginHardware());
    return HResult::Ok;
  }
  HResult EndHardware() override {
    const StreamRoom room = Sum(&QueryCosts::end);
    Stream().Reserve(room.dwords[0], room.entries);
    for (auto& stream : streams_) QOR_TRY(stream->EndHardware());
    return HResult::Ok;
  }
  HResult ReadResult(std::span<std::byte> result, Flags<QueryDataFlag> flags) override {
    u32 overflowed = 0;
    for (auto& stream : streams_) {
      std::array<std::byte, sizeof(u32)> one{};
      QOR_TRY(stream->ReadResult(one, flags));
      overflowed = std::bit_cast<u32>(one);
      if (overflowed != 0) break;
    }
    Store(result, overflowed);
    return HResult::Ok;
  }
  HResult ForEach(HResult (HwlQuery::*step)()) {
    for (auto& stream : streams_) QOR_TRY(((*stream).*step)());
    return HResult::Ok;
  }
  void EmitEnd(GpuLocation) override {}
  bool AccumulateSlot(std::span<const u32>) override { return true; }
  void GetResult(std::span<std::byte>) const override {}
  void ResetResult() override {}

  std::array<Owned<HwlStreamOutQuery>, kStreams> streams_;
};

}  // namespace

// The sizes are values of the factory's interface, as a caller that places queries in its own memory expects them.
u32 GetHwlQuerySize(const CoreDevice& device, QueryType type) {
  constexpr u32 kEventBytes = 192, kOcclusionBytes = 208, kTimestampBytes = 192, kPipelineStatsBytes = 272;
  constexpr u32 kStreamOutBytes = 200, kStreamOverflowAnyBytes = 216, kCounterValueBytes = 192, kIntervalBytes = 224;
  const u32 number = ToUnderlying(type);
  switch (type) {
    using enum QueryType;
    case Event: return kEventBytes;
    case Occlusion:
    case OcclusionPredicate: return kOcclusionBytes;
    case Timestamp: return kTimestampBytes;
    case PipelineStatistics10:
    case PipelineStatistics11: return kPipelineStatsBytes;
    case StreamOutputStatistics: return kStreamOutBytes;
    case StreamOutputOverflowPredicate:
      return ToUnderlying(device.Device().Kind()) > 2 ? kStreamOverflowAnyBytes : kStreamOutBytes;
    default: break;
  }
  if (number >= 9 && number <= 16) return kStreamOutBytes;
  if (number >= kTypeCounterValue) {
    if ((number & LowMask(24)) == 0) return kCounterValueBytes;
    if ((number & LowMask(24)) == (kTypeInterval & LowMask(24))) return kIntervalBytes;
  }
  return 0;
}

Owned<QueryObject> CreateHwlQuery(CoreDevice& device, QueryType type) {
  const u32 number = ToUnderlying(type);
  switch (type) {
    using enum QueryType;
    case Event: return MakeOwned<HwlEventQuery>(device);
    case Occlusion:
    case OcclusionPredicate: return MakeOwned<HwlOcclusionQuery>(device);
    case Timestamp: return MakeOwned<HwlValueQuery>(device, false);
    case PipelineStatistics10:
    case PipelineStatistics11: return MakeOwned<HwlPipelineStatsQuery>(device);
    case StreamOutputStatistics: return MakeOwned<HwlStreamOutQuery>(device, type);
    case StreamOutputOverflowPredicate:
      if (ToUnderlying(device.Device().Kind()) > 2) return MakeOwned<HwlStreamOverflowAnyQuery>(device);
      return MakeOwned<HwlStreamOutQuery>(device, type);
    default: break;
  }
  if (number >= 9 && number <= 16) return MakeOwned<HwlStreamOutQuery>(device, type);
  if (number >= kTypeCounterValue) {
    if ((number & LowMask(24)) == 0) return MakeOwned<HwlValueQuery>(device, true);
    if ((number & LowMask(24)) == (kTypeInterval & LowMask(24))) return MakeOwned<HwlIntervalQuery>(device);
  }
  return nullptr;
}

}  // namespace qor
