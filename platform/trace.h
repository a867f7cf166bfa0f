// The system's event tracing, as a provider of events sees it.
#pragma once

#include <array>
#include <span>

#include "common/types.h"

namespace qor::platform {

struct Guid {
  u32 data1;
  u16 data2;
  u16 data3;
  std::array<u8, 8> data4;
};

struct EventDescriptor {
  u16 id;
  u8 version;
  u8 channel;
  u8 level;
  u8 opcode;
  u16 task;
  u64 keyword;
};

using EventField = std::span<const std::byte>;

// What a controller asks of a provider.
struct TraceControl {
  enum class Code : u32 { Disable, Enable, CaptureState };

  Code code;
  u8 level;
  u64 matchAnyKeyword;
  u64 matchAllKeyword;
};

// May be called on any thread, from registration until unregistration.
using TraceControlCallback = void (*)(const TraceControl& control, void* context);

struct TraceRegistration;

// Null on failure.
[[nodiscard]] TraceRegistration* RegisterTraceProvider(const Guid& provider, TraceControlCallback callback,
                                                       void* context);
void UnregisterTraceProvider(TraceRegistration* registration);
void WriteTraceEvent(TraceRegistration* registration, const EventDescriptor& descriptor,
                     std::span<const EventField> fields);

}  // namespace qor::platform
