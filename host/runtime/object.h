// The runtime's side of a driver object: the memory behind its handle, and its destruction.
#pragma once

#include <memory>
#include <utility>

#include "host/runtime/device.h"

namespace qor::host {

template <typename Handle>
class Object {
 public:
  using Destroy = void (*)(ddi::HDevice, Handle);

  Object() = default;

  // Calls `create` with a handle to `size` bytes. It throws to say that it made nothing.
  template <typename Create>
  Object(Device& device, size_t size, Destroy destroy, Create create) {
    auto memory = std::make_unique<std::byte[]>(size);
    create(Handle{memory.get()});
    memory_ = {memory.release(), Deleter{device.Handle(), destroy}};
  }

  operator Handle() const { return {memory_.get()}; }

 private:
  struct Deleter {
    ddi::HDevice device;
    Destroy destroy;

    void operator()(std::byte* memory) const {
      destroy(device, Handle{memory});
      delete[] memory;
    }
  };

  std::unique_ptr<std::byte[], Deleter> memory_;
};

}  // namespace qor::host
