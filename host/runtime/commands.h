// Command queues, command lists and command signatures.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <vector>

#include "host/runtime/object.h"

namespace qor::host {

enum class QueueType { Direct, Compute, Copy };

// A list with an allocator of its own. It is open from the start.
class CommandList {
 public:
  explicit CommandList(Device& device, QueueType queueType = QueueType::Direct,
                       ddi::CommandListType type = ddi::CommandListType::Direct);
  CommandList(const CommandList&) = delete;
  ~CommandList();

  operator ddi::HCommandList() const { return list_; }

  // Records any command: list.Call(&ddi::CommandListFuncs::dispatch, 4, 1, 1).
  template <typename... Parameters>
  void Call(void (*ddi::CommandListFuncs::*entry)(ddi::HCommandList, Parameters...),
            std::type_identity_t<Parameters>... arguments) {
    const auto* const table = reinterpret_cast<const std::byte*>(funcs_);
    current_ = u32((reinterpret_cast<const std::byte*>(&(funcs_->*entry)) - table) / sizeof(void*));
    (funcs_->*entry)(list_, arguments...);
    current_ = kNoCall;
  }

  void Transition(ddi::HResource resource, Flags<ddi::ResourceState> before, Flags<ddi::ResourceState> after);

  // Throws what the driver reported while the list was recorded: its first failure, and each call that failed or
  // that it dropped, as the driver reported them.
  void Close();
  // Opens the list again. The GPU must have finished with it.
  void Reset(Flags<ddi::CommandListFlag> flags = {});

  // The driver reports a list's failures through the runtime's handle of the list. False when `handle` is no list's.
  static bool NoteReported(RuntimeHandle handle, HResult error);

 private:
  static constexpr u32 kNoCall = ~0u;

  struct Reported {
    u32 call;  // the entry of the table, or kNoCall
    HResult error;
  };

  Device& device_;
  const ddi::CommandListFuncs* funcs_ = nullptr;  // the table that the driver chose for this list; its address is the
                                                  // runtime's handle of the list
  u32 current_ = kNoCall;
  std::vector<Reported> reported_;
  Object<ddi::HCommandAllocator> allocator_;
  Object<ddi::HCommandList> list_;
};

class Queue : public Object<ddi::HCommandQueue> {
 public:
  explicit Queue(Device& device, QueueType type = QueueType::Direct);

  // Throws what the driver or the GPU reported. The lists have run when it returns, unless the kernel holds them back.
  void Execute(std::initializer_list<ddi::HCommandList> lists);

 private:
  Device& device_;
};

class CommandSignature : public Object<ddi::HCommandSignature> {
 public:
  CommandSignature(Device& device, u32 byteStride, std::span<const ddi::IndirectArgumentDesc> arguments,
                   ddi::HRootSignature rootSignature = {});
};

}  // namespace qor::host
