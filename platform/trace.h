// The system's event tracing, as a provider of events sees it.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "common/types.h"

namespace qor::platform {

struct Guid {
  u32 data1;
  u16 data2;
  u16 data3;
  std::array<u8, 8> data4;

  bool operator==(const Guid&) const = default;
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

// A number that the events carry, with the name that the manifest gives it.
struct TraceName {
  u64 value;
  std::string_view name;
};
struct TraceEventEntry {
  u16 identifier;  // also the value of the event's task
  std::string_view name;
  std::string_view message;
};
// What the tools that read a provider's events learn of it from the manifest that the library carries. The message
// table holds the events' messages, then the level's and the opcode's.
struct TraceManifest {
  TraceName channel;
  TraceName level;
  std::string_view levelMessage;
  TraceName opcode;
  std::string_view opcodeMessage;
  std::span<const TraceName> keywords;
  std::span<const TraceEventEntry> events;
};

// Null on failure. The manifest outlives the registration.
[[nodiscard]] TraceRegistration* RegisterTraceProvider(const Guid& provider, const TraceManifest& manifest,
                                                       TraceControlCallback callback, void* context);
void UnregisterTraceProvider(TraceRegistration* registration);
void WriteTraceEvent(TraceRegistration* registration, const EventDescriptor& descriptor,
                     std::span<const EventField> fields);

}  // namespace qor::platform
