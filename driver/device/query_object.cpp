/*
 * Runs queries through three states and creates and destroys them for the device. Begin moves a
 * query to Begun and lists it as active; End takes it off the list and notes the main stream's
 * open submission; GetData reads the result and returns the query to Idle. Virtual hardware calls
 * do the type's own work at each step, and the base class itself answers the timestamp-disjoint
 * query. The result stays in the object's buffer, so an Idle query is answered again without
 * another read.
 */
#include "driver/device/query_object.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "driver/device/core_device.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

bool InRange(QueryType type, u32 first, u32 last) { return ToUnderlying(type) >= first && ToUnderlying(type) <= last; }

// Event and timestamp queries have no begin: they are ended only.
bool HasNoBegin(QueryType type) { return type == QueryType::Event || type == QueryType::Timestamp; }

template <typename T>
void Store(std::span<std::byte> result, T value) {
  // The copy is cut to the room left, so an 8-byte value stored into a 4-byte result keeps only
  // its first 4 bytes.
  std::memcpy(result.data(), &value, std::min(sizeof(value), result.size()));
}

}  // namespace

u32 QueryObject::ResultSizeOf(QueryType type) const {
  switch (type) {
    using enum QueryType;
    case Event:
    case OcclusionPredicate:
    case StreamOutputOverflowPredicate: return 4;
    case Occlusion:
    case Timestamp: return 8;
    case TimestampDisjoint:
    case StreamOutputStatistics: return 16;
    case PipelineStatistics10: return 64;
    case PipelineStatistics11: return 88;
    default: break;
  }
  if (InRange(type, 9, 12)) return 16;
  if (InRange(type, 13, 16)) return 4;
  // The hardware class's InitHardware sizes the counters.
  if (ToUnderlying(type) >= ToUnderlying(QueryType::FirstDeviceCounter)) return DeviceCounterResultSize();
  return 0;
}

HResult QueryObject::Init(const QueryDesc& desc, u64 creator) {
  type_ = desc.type;
  flags_ = desc.flags;
  creator_ = creator;
  // ResultBuffer spans the first resultSize_ bytes of a fixed array, so the size is capped at that
  // array's 88 bytes.
  resultSize_ = std::min(ResultSizeOf(desc.type), kMaxResultSize);
  return InitHardware();
}

void QueryObject::Begin() {
  // A successful End leaves the state at Ended and the query starts afresh. If EndHardware failed,
  // the state is still Begun and the next line gives up.
  if (state_ == QueryState::Begun) End();
  if (state_ != QueryState::Ended && state_ != QueryState::Idle) return;
  if (Failed(BeginHardware())) return;
  state_ = QueryState::Begun;
  // The node test keeps a query from being listed twice. A timestamp-disjoint query is never
  // listed.
  if (type_ != QueryType::TimestampDisjoint && !activeNode_) activeNode_ = device_.ActiveQueries().PushBack(this);
}

void QueryObject::End() {
  // Event and timestamp queries are put into Begun here so that they pass the test below, even
  // when ended twice in a row.
  if (HasNoBegin(type_)) state_ = QueryState::Begun;
  // An End without a Begin clears the old result and writes no commands. The query stays Idle, so
  // GetData hands out the zeros.
  if (state_ == QueryState::Idle) std::ranges::fill(result_, std::byte{0});
  if (state_ != QueryState::Begun) return;
  const HResult result = EndHardware();
  // Comes before the failure check: a query whose end failed stays Begun but is no longer on the
  // list.
  Deactivate();
  if (Failed(result)) return;
  state_ = QueryState::Ended;
  if (type_ != QueryType::TimestampDisjoint) fenceValue_ = device_.MainStream().OpenFenceId();
}

void QueryObject::Deactivate() {
  if (activeNode_) device_.ActiveQueries().Remove(std::exchange(activeNode_, nullptr));
}

void QueryObject::AnswerAtOnce() {
  state_ = QueryState::Idle;
  std::ranges::fill(result_, std::byte{0});
  switch (type_) {
    case QueryType::Event:
    case QueryType::OcclusionPredicate:
    case QueryType::StreamOutputOverflowPredicate: Store(ResultBuffer(), u32{1}); break;
    case QueryType::Occlusion: Store(ResultBuffer(), u64{1}); break;
    default: break;
  }
}

HResult QueryObject::GetData(void* data, u32 size, Flags<QueryDataFlag> flags) {
  if (device_.Settings().queriesAnswerAtOnce) {
    AnswerAtOnce();
  } else if (state_ != QueryState::Idle) {
    CmdStream& stream = device_.MainStream();
    // Equal values mean that the submission holding the query's end is still open, so its result
    // cannot arrive before a flush. With both flags set, DoNotFlush decides.
    if (fenceValue_ == stream.OpenFenceId()) {
      if (flags.Has(QueryDataFlag::DoNotFlush)) return HResult::False;
      if (flags.Has(QueryDataFlag::FailInsteadOfFlush)) return HResult::Fail;
      stream.Flush(FlushReason::QueryData);
    }
    // A failed read returns before the state turns Idle, so a later call reads again.
    QOR_TRY(ReadResult(ResultBuffer(), flags));
    state_ = QueryState::Idle;
  }
  if (data && size != 0) std::memcpy(data, result_.data(), std::min(size, resultSize_));
  return HResult::Ok;
}

// A fence between the halves' reads keeps a half written later from pairing with one written earlier.
u32 QueryObject::IsResultReady(const u64& slot) const {
  const u32 marker = UnwrittenMarker();
  const u32 low = Low32(slot), high = High32(slot);
  // Only a slot with both halves unwritten is not ready. With a marker of 0, a count of 5 has low
  // half 5 and high half 0 and counts as written.
  if (low == marker && high == marker) return 0;
  if (low == marker || high == marker) std::atomic_thread_fence(std::memory_order_seq_cst);
  return 1;
}

HResult QueryObject::ReadResult(std::span<std::byte> result, Flags<QueryDataFlag>) {
  if (type_ != QueryType::TimestampDisjoint) return NotImplemented<HResult>(device_.Device());
  DisjointResult disjoint{};
  QOR_TRY(GetDisjointData(&disjoint));
  // The frequency fills bytes 0 to 7 and the disjoint word bytes 8 to 11 of the 16-byte result.
  Store(result.first(sizeof(u64)), disjoint.frequency);
  Store(result.subspan(sizeof(u64)), disjoint.disjoint);
  return HResult::Ok;
}

HResult QueryObject::GetDisjointData(DisjointResult* out) const {
  if (type_ != QueryType::TimestampDisjoint || !out) return HResult::Ok;
  const u32 frequency = device_.Device().GetAdapter().Chip().timestampFrequency;
  *out = {frequency != 0 ? frequency : kFallbackTimestampFrequency, 0};
  return HResult::Ok;
}

HResult CoreDevice::MakeQuery(const QueryDesc& desc, u64 creator, QueryObject*& out) {
  out = nullptr;
  Owned<QueryObject> query;
  HResult result = HResult::Ok;
  if (desc.type == QueryType::TimestampDisjoint) {
    query = MakeOwned<QueryObject>(*this);
  } else {
    result = ConstructQuery(desc.type, query);
  }
  if (Succeeded(result) && !query) result = HResult::OutOfMemory;
  if (Succeeded(result)) result = query->Init(desc, creator);
  if (Failed(result)) {
    // The destructor does not unlink the query, so it must leave the active list before its owner
    // frees it.
    if (query) query->Deactivate();
    if (creator != 0) Device().SetError(result);
    return result;
  }
  // Ownership passes to the caller, who gives the query back through DestroyQuery.
  out = query.release();
  return HResult::Ok;
}

QueryObject* CoreDevice::NewQuery(const QueryDesc& desc, u64 creator) {
  QueryObject* query = nullptr;
  (void)MakeQuery(desc, creator, query);
  return query;
}

HResult CoreDevice::CreateQuery(CreateQueryArgs& args) {
  args.query = nullptr;
  if (!args.desc) {
    if (args.creator != 0) Device().SetError(HResult::InvalidArg);
    return HResult::InvalidArg;
  }
  return MakeQuery(*args.desc, args.creator, args.query);
}

void CoreDevice::BeginQuery(QueryObject* query) {
  if (query) query->Begin();
}

void CoreDevice::EndQuery(QueryObject* query) {
  if (query) query->End();
}

HResult CoreDevice::GetQueryData(QueryObject* query, void* data, u32 size, u32 flags) {
  if (!query) return HResult::InvalidArg;
  return query->GetData(data, size, Flags<QueryDataFlag>::FromBits(flags));
}

void CoreDevice::DestroyQuery(QueryObject* query) {
  if (!query) return;
  query->Deactivate();
  Delete(query);
}

}  // namespace qor
