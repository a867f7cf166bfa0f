// The hardware layer's queries. At begin and end, and at each change of command buffer while a query is active, a
// query has the GPU store counters into slots of its own ring; reading it folds every slot that the GPU has written
// into an accumulator, from which the runtime's result is made.
#pragma once

#include <optional>

#include "driver/device/query_object.h"
#include "driver/hwl/cmd_buffer.h"
#include "driver/hwl/query/query_slot_ring.h"

namespace qor {

class HwlDevice;

// What the packets of one segment take.
struct QueryCosts {
  StreamRoom begin;
  StreamRoom end;
  u32 unwrittenMarker = 0;
  u32 slotSize = 0;  // bytes
};

class HwlQuery : public QueryObject {
 public:
  HwlQuery(CoreDevice& device, const QueryCosts& costs);
  ~HwlQuery() override;

  // The packets that end a segment when a command buffer closes, and begin one in the next.
  virtual HResult WriteBeginSegment();
  virtual HResult WriteEndSegment();
  // The newest slot is read by work of the open command buffer.
  virtual void NoteSlotInUse();
  // Of predicates: has draws skipped, from here on, unless the query's result is `value`.
  void SetPredication(bool /*value*/) override {}
  virtual StreamRoom PredicationRoom() const { return {}; }

  // The core's hardware operations; a query made of others drives those through them.
  HResult BeginHardware() override;
  HResult EndHardware() override;
  HResult ReadResult(std::span<std::byte> result, Flags<QueryDataFlag> flags) override;

  const QueryCosts& Costs() const { return costs_; }
  bool IsPredicateType() const;
  bool CountsSamples() const { return Type() == QueryType::Occlusion || Type() == QueryType::OcclusionPredicate; }

 protected:
  // The slots in use, from the oldest.
  struct SlotRange {
    u32 first = 0;
    u32 count = 0;
  };

  u32 UnwrittenMarker() const override { return costs_.unwrittenMarker; }
  HResult InitHardware() override;

  virtual void EmitBegin(GpuLocation /*slot*/) {}
  virtual void EmitEnd(GpuLocation slot) = 0;
  // False while the GPU has not written all of it.
  virtual bool AccumulateSlot(std::span<const u32> slot) = 0;
  virtual void GetResult(std::span<std::byte> result) const = 0;
  virtual void ResetResult() = 0;

  HwlDevice& Hwl() const;
  HwlCmdBuffer& Stream() const;
  bool HasNoBegin() const { return Type() == QueryType::Event || Type() == QueryType::Timestamp; }
  SlotRange InUse() const { return {head_, count_}; }
  u32 SlotCount() const { return ring_ ? ring_->SlotCount() : 0; }
  GpuLocation SlotLocation(u32 slot) const { return {&ring_->Allocation(), ring_->OffsetOf(slot)}; }
  // Whether a 64-bit value of a slot is written, from its two dwords.
  bool IsWritten(std::span<const u32> slot, u32 firstDword) const;
  // One predication packet for each slot in use, oldest first; the later ones add to the first's predicate, and with
  // `addsToAnother` the first adds to the predicate of the packets before it.
  void WritePredicationPackets(pm4::PredicateSource source, bool drawsWhenSet, bool addsToAnother = false);
  StreamRoom PredicationPacketRoom() const;

 private:
  static constexpr u32 kOcclusionExtraDwords = 3;

  HResult AcquireSlot(GpuLocation& slot);
  u32 Newest() const { return (head_ + count_ - 1) % SlotCount(); }
  // Folds what the GPU has finished. Answers whether everything is folded.
  bool CollectSlots(bool keep);
  void ReleaseAllSlots();
  void ReleaseProcessed();
  void TakeBudgets();
  void ReleaseBudgets();
  StreamRoom ReserveRoom(const StreamRoom& room) const;

  QueryCosts costs_;
  Owned<QuerySlotRing> ring_;
  u32 head_ = 0;
  u32 count_ = 0;
  u32 processed_ = 0;  // slots at the head already folded
  bool holdsBudget_ = false;
};

// The hardware class of a query type; null for a type that has none.
Owned<QueryObject> CreateHwlQuery(CoreDevice& device, QueryType type);
// What an object of the type takes, 0 for a type without one.
u32 GetHwlQuerySize(const CoreDevice& device, QueryType type);

}  // namespace qor
