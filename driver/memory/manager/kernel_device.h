// The kernel callbacks of one device, together with the handle that they take.
#pragma once

#include "interface/kernel_callbacks.h"

namespace qor {

struct KernelDevice {
  template <typename Record, typename Args>
  HResult Call(RuntimeCallback<Record> KernelCallbacks::*slot, Args& args) const {
    return (callbacks->*slot)(handle, &args);
  }

  RuntimeHandle handle;
  const KernelCallbacks* callbacks;
};

}  // namespace qor
