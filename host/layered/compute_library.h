// A stand-in for the compute library that a core device loads on first use: it keeps what the driver hands it and
// calls the driver's callbacks when a test asks it to.
#pragma once

#include <functional>
#include <vector>

#include "interface/compute_library.h"

namespace qor::host {

// One at a time. While it lives, the library can be loaded; its answers are those set here.
class ComputeLibraryStandIn {
 public:
  enum class Presence { Missing, WithoutExport, Present };

  explicit ComputeLibraryStandIn(Presence presence = Presence::Present);
  ~ComputeLibraryStandIn();
  ComputeLibraryStandIn(const ComputeLibraryStandIn&) = delete;
  ComputeLibraryStandIn& operator=(const ComputeLibraryStandIn&) = delete;

  // What the entry points answer; 0 is success.
  u32 createAnswer = 0;
  u32 submitAnswer = 0;
  u32 waitAnswer = 0;

  // What the driver handed over.
  std::vector<ComputeCreateRecord> creations;
  std::vector<std::vector<KernelHandle>> submissions;  // the second list of each
  std::function<void()> onSubmit;                      // runs inside each submission
  u32 waits = 0;
  u32 destructions = 0;

  // The driver's callbacks, as the library calls them, with the context of the latest creation.
  ComputeQueueSelection SelectQueue() const;
  // Asserts that the driver answered.
  ComputeAllocation Allocate(u64 argument) const;
  u32 Free(ComputeAllocation& allocation) const;

 private:
  static u32 CreateInterface(const ComputeCreateRecord* record, ComputeInterface* out);
  static u32 Submit(void* handle, const ComputeSubmitRecord* record);
  static u32 Wait(void* handle);
  static void Destroy(void* handle);
};

}  // namespace qor::host
