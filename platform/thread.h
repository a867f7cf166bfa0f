// Threads.
#pragma once

#include "common/types.h"
#include "platform/sync.h"

namespace qor::platform {

// Thread priorities run from -2 to 2.
inline constexpr i32 kLowestThreadPriority = -2;

class Thread {
 public:
  using Entry = void (*)(void* argument);

  Thread() = default;
  ~Thread() { Join(); }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // The new thread does not call `entry` before Resume or Join.
  [[nodiscard]] bool CreateSuspended(Entry entry, void* argument);
  // Takes effect when the thread is resumed.
  void SetPriority(i32 priority) { priority_ = priority; }
  void Resume() { resumed_.Signal(); }
  // Waits for the thread to end, if there is one.
  void Join();
  bool Exists() const { return exists_; }

 private:
  Entry entry_ = nullptr;
  void* argument_ = nullptr;
  i32 priority_ = 0;
  Event resumed_;
  std::uintptr_t native_ = 0;
  bool exists_ = false;
};

bool SetCurrentThreadPriority(i32 priority);

// 0 gives up the rest of the time slice.
void Sleep(u32 milliseconds);

}  // namespace qor::platform
