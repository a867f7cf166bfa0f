/*
 * Registers a fake module under the compute library's name in the platform's test module table and
 * answers its entry points from the fields of the one live object. The export, CreateInterface, is
 * given no object, so it finds it through the file-level pointer `current` and hands it out as the
 * handle that Submit, Wait and Destroy get back. SelectQueue, Allocate and Free go the other way:
 * they call the callbacks in the latest creation record, so a creation must have come first.
 */
#include "host/layered/compute_library.h"

#include <cassert>
#include <stdexcept>

#include "platform/posix/testing.h"

namespace qor::host {
namespace {

ComputeLibraryStandIn* current = nullptr;

ComputeLibraryStandIn& Library(void* handle) {
  assert(handle == current);
  return *static_cast<ComputeLibraryStandIn*>(handle);
}

}  // namespace

ComputeLibraryStandIn::ComputeLibraryStandIn(Presence presence) {
  if (current) throw std::logic_error("one compute library at a time");
  current = this;
  // With Presence::Missing this removal is the only step.
  platform::testing::RemoveModule(kComputeLibrary);
  if (presence == Presence::WithoutExport) platform::testing::AddModuleExport(kComputeLibrary, "", nullptr);
  if (presence == Presence::Present) {
    platform::testing::AddModuleExport(kComputeLibrary, kComputeCreateInterfaceExport,
                                       reinterpret_cast<void*>(&CreateInterface));
  }
}

ComputeLibraryStandIn::~ComputeLibraryStandIn() {
  platform::testing::RemoveModule(kComputeLibrary);
  current = nullptr;
}

u32 ComputeLibraryStandIn::CreateInterface(const ComputeCreateRecord* record, ComputeInterface* out) {
  ComputeLibraryStandIn& library = *current;
  // Stored before the answer is chosen, so a refused creation is listed too, though `out` then
  // stays unwritten.
  library.creations.push_back(*record);
  if (library.createAnswer != 0) return library.createAnswer;
  *out = {&library, Submit, Wait, Destroy};
  return 0;
}

u32 ComputeLibraryStandIn::Submit(void* handle, const ComputeSubmitRecord* record) {
  ComputeLibraryStandIn& library = Library(handle);
  // Copies the list, so it outlives the caller's record.
  library.submissions.emplace_back(record->second, record->second + record->secondCount);
  // Runs after the list is stored, so the hook already finds this submission.
  if (library.onSubmit) library.onSubmit();
  return library.submitAnswer;
}

u32 ComputeLibraryStandIn::Wait(void* handle) {
  ComputeLibraryStandIn& library = Library(handle);
  ++library.waits;
  return library.waitAnswer;
}

void ComputeLibraryStandIn::Destroy(void* handle) { ++Library(handle).destructions; }

ComputeQueueSelection ComputeLibraryStandIn::SelectQueue() const {
  ComputeQueueSelection selection{};
  const ComputeCreateRecord& record = creations.back();
  if (record.selectQueue(record.context, &selection) != 0) throw std::runtime_error("no queue was selected");
  return selection;
}

ComputeAllocation ComputeLibraryStandIn::Allocate(u64 argument) const {
  ComputeAllocation allocation{};
  const ComputeCreateRecord& record = creations.back();
  if (record.allocate(record.context, argument, &allocation) != 0) throw std::runtime_error("no memory came back");
  return allocation;
}

u32 ComputeLibraryStandIn::Free(ComputeAllocation& allocation) const {
  const ComputeCreateRecord& record = creations.back();
  return record.free(record.context, &allocation);
}

}  // namespace qor::host
