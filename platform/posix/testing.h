// What a test that links the driver statically may see and set of the POSIX platform layer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/registry.h"
#include "platform/trace.h"

namespace qor::platform::testing {

// Blocks that were allocated on any private heap and not freed.
size_t LiveHeapBlocks();
// Blocks that were allocated on any private heap since the process began.
size_t AllocatedHeapBlocks();
// The bytes that the live blocks take up, rounding included: the peak becomes what they are now, and is returned.
size_t ResetPeakHeapBytes();
// The most they have been since.
size_t PeakHeapBytes();
// Gives up the freed large blocks that the heaps keep for reuse, and says how many bytes they were.
size_t ReleaseKeptHeapBlocks();

// Lets `successes` heap operations pass and fails the next one, once. Creating a heap counts as one. No value: none.
void FailHeapAllocationAfter(std::optional<size_t> successes);
// Whether that failure is still to come.
bool HeapFailurePending();

// The registry has one adapter key, which every path names, with any subkeys. Its subkey "KLV" also shows the text
// values of the environment variable QOR_REGISTRY (NAME=VALUE;...), after those set here.
void SetRegistryValue(std::string_view subkey, std::string_view name, RegistryType type, std::span<const u8> data);
void SetRegistryText(std::string_view subkey, std::string_view name, std::string_view text);
void ClearRegistry();

// Named objects live in a session's namespace, by default the one that every process shares. A test process gives
// itself a session of its own, so that tests running side by side in other processes do not hold its names.
void SetNamedObjectSession(std::string_view session);

// Stand in for what the process really has; no value gives that back.
void SetExecutablePath(std::optional<std::u16string> path);
void SetCommandLine(std::optional<std::string> text);
// The frequency that the performance counter answers, 0 standing for a system without one; the counter itself runs on
// in nanoseconds.
void SetPerformanceFrequency(std::optional<i64> frequency);
// The major and minor version that the system answers; by default 10.0.
void SetOsVersion(std::optional<std::pair<u32, u32>> version);

// Makes a module of this name loadable, and gives it an export unless `name` is empty.
void AddModuleExport(std::string_view module, std::string_view name, void* address);
// Makes a module of that name unloadable again. Nothing may hold it loaded.
void RemoveModule(std::string_view module);
// How many loads of such modules have not been undone.
size_t LoadedModules();
void ClearModules();

struct TracedEvent {
  EventDescriptor descriptor;
  std::vector<u8> data;  // the fields, one after the other
};
// Acts as a trace controller towards every registered provider.
void ControlTracing(const TraceControl& control);
// The manifest of the provider while it is registered, or null.
const TraceManifest* RegisteredManifest(const Guid& provider);
// The events written since the last call.
std::vector<TracedEvent> TakeTracedEvents();

}  // namespace qor::platform::testing
