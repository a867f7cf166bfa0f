// Event tracing. Raising an event costs one load and one branch while the setting "LogEvent" keeps tracing off.
#pragma once

#include <atomic>
#include <initializer_list>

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

// Opens or closes the gate when `source` has a value for it.
void ReadTraceGate(const SettingsSource& source);

namespace trace_detail {

extern std::atomic<bool> gateOpen;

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

// Takes an integer, an enumerator or a pointer for each field of the event. Any thread may call it.
template <typename... Values>
void TraceEvent(TraceId id, Values... values) {
  if (trace_detail::gateOpen.load(std::memory_order_relaxed)) [[unlikely]] {
    trace_detail::Write(id, {trace_detail::ToValue(values)...});
  }
}

}  // namespace qor
