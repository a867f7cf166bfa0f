// Queries and counters. The core device drives one state machine for all of them; the hardware layer's class of each
// type writes the GPU commands and reads the results. The core class itself serves the timestamp-disjoint query.
#pragma once

#include <array>

#include "common/flags.h"
#include "driver/services/containers/ptr_list.h"
#include "interface/result.h"

namespace qor {

class CoreDevice;

enum class QueryType : u32 {
  Event = 0,
  Occlusion = 1,
  Timestamp = 2,
  TimestampDisjoint = 3,
  PipelineStatistics10 = 4,
  OcclusionPredicate = 5,
  StreamOutputStatistics = 6,
  StreamOutputOverflowPredicate = 7,
  PipelineStatistics11 = 8,
  StreamOutputStatistics0 = 9,          // to 12: of streams 0 to 3
  StreamOutputOverflowPredicate0 = 13,  // to 16
  FirstCounter = 0x1000,
  LastCounter = 0x1011,
  FirstDeviceCounter = 0x40000000,
};

enum class QueryState : u32 { Begun = 0, Ended = 1, Idle = 2 };

// Of GetData.
enum class QueryDataFlag : u32 {
  DoNotFlush = 1 << 0,
  FailInsteadOfFlush = 0x10000,  // what the system-memory layer asks: an answer without touching the GPU
};
QOR_FLAGS(QueryDataFlag)

struct QueryDesc {
  QueryType type;
  u32 flags;
};

struct DisjointResult {
  u64 frequency;
  u32 disjoint;
};

class QueryObject {
 public:
  static constexpr u32 kMaxResultSize = 88;
  static constexpr u32 kFallbackTimestampFrequency = 13500000;

  explicit QueryObject(CoreDevice& device) : device_(device) {}
  QueryObject(const QueryObject&) = delete;
  QueryObject& operator=(const QueryObject&) = delete;
  virtual ~QueryObject() = default;

  CoreDevice& Device() const { return device_; }
  QueryType Type() const { return type_; }
  u32 DescFlags() const { return flags_; }
  u64 Creator() const { return creator_; }
  QueryState State() const { return state_; }
  u32 ResultSize() const { return resultSize_; }
  std::span<const std::byte> Result() const { return std::span(result_).first(resultSize_); }
  bool IsActive() const { return activeNode_ != nullptr; }

  HResult Init(const QueryDesc& desc, u64 creator);
  // The core device's begin operation: a begun query is ended first.
  void Begin();
  void End();
  // Copies at most `size` bytes of the result.
  HResult GetData(void* data, u32 size, Flags<QueryDataFlag> flags);
  // Leaves the device's list of begun queries.
  void Deactivate();

  // For the hardware classes: whether the GPU has written the 64-bit result slot.
  u32 IsResultReady(const u64& slot) const;
  // A predicate that is replaced by `next`: the hardware classes note in which submission it is still read.
  virtual void OnStillInUse(QueryObject* /*next*/, bool /*value*/) {}
  // Bound as the predicate: the hardware classes write the packet that skips what `value` says; the core's predicate
  // nothing.
  virtual void SetPredication(bool /*value*/) {}

 protected:
  enum class ReadStatus : u32 { Done = 0, NotReady = 1 };

  // What a result word holds until the GPU writes it.
  virtual u32 UnwrittenMarker() const { return 0; }
  virtual HResult InitHardware() { return HResult::Ok; }
  virtual HResult BeginHardware() { return HResult::Ok; }
  virtual HResult EndHardware() { return HResult::Ok; }
  // Into `result`: Done, NotReady (as HResult::False) or an error.
  virtual HResult ReadResult(std::span<std::byte> result, Flags<QueryDataFlag> flags);
  virtual u32 DeviceCounterResultSize() const { return 8; }

  std::span<std::byte> ResultBuffer() { return std::span(result_).first(resultSize_); }

 private:
  HResult GetDisjointData(DisjointResult* out) const;
  void AnswerAtOnce();
  u32 ResultSizeOf(QueryType type) const;

  CoreDevice& device_;
  QueryType type_ = QueryType::Event;
  u32 flags_ = 0;
  u64 creator_ = 0;
  QueryState state_ = QueryState::Idle;
  u32 fenceValue_ = 0;  // the main stream's open submission when the query was ended
  PtrList<QueryObject>::Node* activeNode_ = nullptr;
  std::array<std::byte, kMaxResultSize> result_{};
  u32 resultSize_ = 0;
};

// `query` is the answer, null on failure.
struct CreateQueryArgs {
  const QueryDesc* desc;
  u64 creator;
  QueryObject* query;
};

}  // namespace qor
