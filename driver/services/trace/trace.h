// Event tracing. Raising an event costs one load and one branch while the setting "LogEvent" keeps tracing off.
#pragma once

#include <atomic>
#include <initializer_list>
#include <iterator>

#include "interface/result.h"

namespace qor {

class SettingsSource;

enum class TraceId : u32 {
#define QOR_TRACE_EVENT(name, ...) name,
#include "driver/services/trace/trace_events.def"
#undef QOR_TRACE_EVENT
};

// There is one provider in a process. That the system refuses to register it is no error.
HResult TraceProviderCreate();
void TraceProviderDestroy();

// Opens or closes each gate for which `source` has a value.
void ReadTraceGate(const SettingsSource& source);

// What the allocation events carry, for the adapter whose key is the address of its `Adapter`.
inline u64 TraceAdapterKey(const void* adapter) { return reinterpret_cast<std::uintptr_t>(adapter); }
enum class AllocationEventKind : u32 { Destroyed = 0, Created = 1 };
struct AllocationTraceRecord {
  u64 adapterKey = 0;
  AllocationEventKind kind = AllocationEventKind::Created;
  u64 ownerTag = 0;
  u64 kernelHandle = 0;
  u64 reserved = 0;  // always 0
  u64 allocatedSize = 0;
  u32 usageFlags = 0;
  u32 usageKind = 0;
};

// An allocation's place in its adapter's list of allocations.
struct TraceRecord;

// Null without a provider, or when the provider keeps no list for the adapter. Under the provider's lock.
[[nodiscard]] TraceRecord* AddTraceRecord(u64 adapterKey, const void* allocation);
void RemoveTraceRecord(u64 adapterKey, TraceRecord* record, const void* allocation);
// Written only when the gate "VidMemLog" is open and the provider's entry for the adapter is enabled.
void TraceAllocationEvent(const AllocationTraceRecord& record);
// Forgets the adapter's entry, as its adapter closes.
void TraceProviderReleaseAdapter(u64 adapterKey);

// Nothing in the driver gives the provider an entry for an adapter: a test does, to see the allocation records.
HResult TraceProviderAddAdapter(u64 adapterKey, bool enabled, bool rundown);

namespace trace_detail {

// The size of a field. Its name is for whoever reads the table or a trace.
constexpr u8 U32(const char*) { return sizeof(u32); }
constexpr u8 U64(const char*) { return sizeof(u64); }

template <typename... Fields>
constexpr size_t CountFields(Fields...) {
  return sizeof...(Fields);
}

inline constexpr size_t kFieldCounts[] = {
#define QOR_TRACE_EVENT(name, identifier, keyword, ...) CountFields(__VA_ARGS__),
#include "driver/services/trace/trace_events.def"
#undef QOR_TRACE_EVENT
};

// Never defined: a call that gives an event more or fewer values than it has fields reaches it while being compiled,
// and does not build.
void EventTakesAnotherNumberOfValues();

// An id given where the number of values is known. An id past the events names none, and is written by nobody.
template <size_t values>
struct CheckedTraceId {
  consteval CheckedTraceId(TraceId event) : id(event) {
    const size_t index = ToUnderlying(event);
    if (index < std::size(kFieldCounts) && kFieldCounts[index] != values) EventTakesAnotherNumberOfValues();
  }
  TraceId id;
};

extern std::atomic<bool> gateOpen;

// Writes nothing when the values are not one for each of the event's fields.
void Write(TraceId id, std::initializer_list<u64> values);

template <typename T>
u64 ToValue(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<std::uintptr_t>(value);
  } else {
    return static_cast<u64>(value);
  }
}

}  // namespace trace_detail

// Takes an integer, an enumerator or a pointer for each field of the event, which the build checks. Any thread may
// call it.
template <typename... Values>
void TraceEvent(trace_detail::CheckedTraceId<sizeof...(Values)> id, Values... values) {
  if (trace_detail::gateOpen.load(std::memory_order_relaxed)) [[unlikely]] {
    trace_detail::Write(id.id, {trace_detail::ToValue(values)...});
  }
}

}  // namespace qor
