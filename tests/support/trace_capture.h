// Catching the events that the driver traces.
#pragma once

#include <gtest/gtest.h>

#include <compare>
#include <cstring>
#include <utility>
#include <vector>

#include "driver/services/settings/settings_source.h"
#include "driver/services/trace/trace.h"
#include "platform/posix/testing.h"

namespace qor::test {

// The id and the fields of each event.
using TraceEvents = std::vector<std::pair<u16, std::vector<u8>>>;

// Opens the trace gate and lets the process's provider write every event of the driver's channel while it lives.
class TraceCapture {
 public:
  TraceCapture() : ownProvider_(TraceProviderCreate() == HResult::Ok) {
    SetGate("3");
    platform::testing::ControlTracing({platform::TraceControl::Code::Enable, 4, u64{1} << 63});
    Take();
  }
  ~TraceCapture() {
    SetGate("0");
    platform::testing::ControlTracing({platform::TraceControl::Code::Disable});
    if (ownProvider_) TraceProviderDestroy();
  }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  // Those written since the last call.
  TraceEvents Take() const {
    TraceEvents events;
    for (const platform::testing::TracedEvent& event : platform::testing::TakeTracedEvents()) {
      events.emplace_back(event.descriptor.id, event.data);
    }
    return events;
  }

 private:
  static void SetGate(const char* value) {
    platform::testing::SetRegistryText("KLV", "LogEvent", value);
    SettingsSource source;
    EXPECT_EQ(source.Open("\\Registry\\Machine\\SYSTEM\\Adapter"), HResult::Ok);
    ReadTraceGate(source);
  }

  const bool ownProvider_;
};

// The fields of an event, one after the other.
template <typename... Values>
std::vector<u8> Fields(Values... values) {
  std::vector<u8> bytes;
  const auto append = [&](auto value) {
    const auto* first = reinterpret_cast<const u8*>(&value);
    bytes.insert(bytes.end(), first, first + sizeof(value));
  };
  (append(values), ...);
  return bytes;
}

// What the record of each allocation made while `capture` lived tells of its use.
struct AllocationUsage {
  u64 size;
  u32 usageFlags, usageKind;
  friend auto operator<=>(const AllocationUsage&, const AllocationUsage&) = default;
};

inline std::vector<AllocationUsage> AllocationUsages(const TraceCapture& capture) {
  constexpr u16 kAllocationCreated = 1;
  std::vector<AllocationUsage> usages;
  for (const auto& [id, fields] : capture.Take()) {
    struct {
      u64 ownerTag, handle, zero, size;
      u32 usageFlags, usageKind;
    } record;
    if (id != kAllocationCreated || fields.size() != sizeof(record)) continue;
    std::memcpy(&record, fields.data(), sizeof(record));
    usages.push_back({record.size, record.usageFlags, record.usageKind});
  }
  return usages;
}

}  // namespace qor::test
