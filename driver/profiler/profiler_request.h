// The request protocol of the profiler: the record that goes with every command, the commands and their answers.
// Every profiler object is addressed by a handle that is its own address, and answers the commands of its kind.
#pragma once

#include <array>
#include <cstddef>

#include "common/bits.h"
#include "common/types.h"
#include "driver/services/containers/ptr_list.h"

namespace qor {

enum class ProfilerResult : u32 {
  Done = 0,
  NothingFree = 1,  // no free counter slot, the object exists already, or it could not be made
  Invalid = 2,      // unknown command or option, operand out of range, null pointer
  Locked = 3,       // the session's configuration is final
  Unavailable = 4,  // profiling is off, another process profiles, or the session is in the wrong state
  Running = 5,
  OutOfMemory = 6,  // a table or GPU buffer could not be made
  NotSupported = 7,
};

enum class ProfilerCommand : u32 {
  // The profiler device.
  GetInfo = 2,
  GetBlockInfo = 3,
  CreateSession = 4,
  Command5 = 5,
  // A session.
  SetOption = 6,
  SetStageMask = 7,
  CreateTraceObject = 8,
  AddCounter = 9,
  Finalize = 10,
  Start = 11,
  Poll = 12,
  GetCommandBufferCount = 13,
  DestroyTraceObject = 14,
  DestroyCounter = 15,
  // Both kinds of trace object.
  TraceSetOption = 16,
  TraceReadyCount = 17,
  TraceMap = 18,
  // A thread trace.
  ThreadTraceSetParameter = 19,
  ThreadTraceCreateCounter = 20,
  ThreadTraceDestroyCounter = 21,
  // The streaming object.
  StreamingSetParameter = 22,
  StreamingCreateCounter = 23,
  StreamingDestroyCounter = 24,
  // Counters.
  CounterSetParameter = 25,
  CounterGetValue = 26,
  ThreadTraceCounterSetParameter = 27,
  ThreadTraceCounterGetValue = 28,
  StreamingCounterSetParameter = 30,
  StreamingCounterGetValue = 31,
  StreamingSampleSize = 32,
  // A session again.
  End = 101,
  InsertTraceMarker = 102,
  ReleaseResources = 103,
  Destroy = 104,
  // Both kinds of trace object.
  TraceUnmap = 105,
};

// The caller's record. The three handles overlay the three arguments: Handle0 is Arg0 and Arg1, Handle1 lies on Arg2.
struct ProfilerRequest {
  u32 Arg(u32 index) const { return operands[index]; }
  void SetArg(u32 index, u32 value) { operands[index] = value; }
  u64 Handle(u32 index) const { return Make64(operands[2 * index], operands[2 * index + 1]); }
  void SetHandle(u32 index, u64 value) {
    operands[2 * index] = Low32(value);
    operands[2 * index + 1] = High32(value);
  }
  template <typename T>
  void SetHandle(u32 index, T* object) {
    SetHandle(index, u64(reinterpret_cast<uintptr_t>(object)));
  }
  // The caller's memory that a handle operand points to; null for 0.
  template <typename T>
  T* Pointer(u32 index) const {
    return reinterpret_cast<T*>(uintptr_t(Handle(index)));
  }

  std::array<u8, 16> header;  // the profiler does not read it
  std::array<u32, 6> operands;
};
static_assert(sizeof(ProfilerRequest) == 40 && offsetof(ProfilerRequest, operands) == 16);

// Deletes the object of `list` that a client's handle names; a handle that names none is ignored.
template <typename T>
void DeleteByHandle(PtrList<T>& list, u64 handle) {
  for (auto* node = list.Head(); node; node = node->next) {
    if (u64(reinterpret_cast<uintptr_t>(node->value)) != handle) continue;
    Delete(list.Remove(node));
    return;
  }
}

// What every profiler object is to its handle.
class ProfilerObject {
 public:
  virtual ~ProfilerObject() = default;
  virtual ProfilerResult Execute(ProfilerCommand command, ProfilerRequest& request) = 0;
};

// The transport: the command goes to the object that the handle names.
ProfilerResult ExecuteProfilerCommand(u64 handle, u32 command, ProfilerRequest& request);

}  // namespace qor
