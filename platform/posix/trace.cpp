// Event tracing for the driver's providers, into a sink in memory. Only a test can act as its controller.
#include "platform/trace.h"

#include <list>
#include <mutex>
#include <utility>

#include "platform/posix/testing.h"

namespace qor::platform {

// Keeps registered providers in a list and the events they write in a sink, both guarded by one
// mutex. A registration's address is the handle its provider gets, which a list keeps valid while
// others come and go. Control passes the other way, from a test through the callbacks.
struct TraceRegistration {
  Guid provider;
  const TraceManifest* manifest;
  TraceControlCallback callback;
  void* context;
};

namespace {

std::mutex traceMutex;
std::list<TraceRegistration> registrations;
std::vector<testing::TracedEvent> sink;

}  // namespace

TraceRegistration* RegisterTraceProvider(const Guid& provider, const TraceManifest& manifest,
                                         TraceControlCallback callback, void* context) {
  const std::lock_guard guard(traceMutex);
  // Only the manifest's address is kept, so the manifest must outlive the registration.
  return &registrations.emplace_back(TraceRegistration{provider, &manifest, callback, context});
}

void UnregisterTraceProvider(TraceRegistration* registration) {
  const std::lock_guard guard(traceMutex);
  // Compares addresses rather than providers, so a second registration of the same provider stays.
  registrations.remove_if([registration](const TraceRegistration& entry) { return &entry == registration; });
}

void WriteTraceEvent(TraceRegistration*, const EventDescriptor& descriptor, std::span<const EventField> fields) {
  // Copies the fields before taking the lock; their boundaries are not recorded.
  testing::TracedEvent event{descriptor};
  for (EventField field : fields) {
    for (std::byte byte : field) event.data.push_back(u8(byte));
  }
  const std::lock_guard guard(traceMutex);
  sink.push_back(std::move(event));
}

void testing::ControlTracing(const TraceControl& control) {
  const std::lock_guard guard(traceMutex);
  for (const TraceRegistration& registration : registrations) {
    // Runs with the mutex held, so a callback must not register, unregister or write an event: it
    // would wait for itself.
    if (registration.callback) registration.callback(control, registration.context);
  }
}

const TraceManifest* testing::RegisteredManifest(const Guid& provider) {
  const std::lock_guard guard(traceMutex);
  for (const TraceRegistration& registration : registrations) {
    if (registration.provider == provider) return registration.manifest;
  }
  return nullptr;
}

std::vector<testing::TracedEvent> testing::TakeTracedEvents() {
  const std::lock_guard guard(traceMutex);
  // Takes and empties the sink under one lock, so no event is lost or returned twice.
  return std::exchange(sink, {});
}

}  // namespace qor::platform
