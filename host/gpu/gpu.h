// The software GPU as the kernel stand-in sees it. It is given only what a GPU is given: memory and submitted packets.
// docs/gpu-model.md says what it models and what it assumes.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "common/types.h"
#include "host/gpu/statistics.h"

namespace qor::gpu {

enum class Engine { Graphics, Compute, Copy };

struct CommandBuffer {
  u64 address = 0;
  u32 sizeInBytes = 0;
};

struct Submission {
  u64 context = 0;  // Any number that tells contexts apart; registers and constant RAM live on between its submissions.
  Engine engine = Engine::Graphics;
  CommandBuffer commands;
  CommandBuffer constantCommands;  // The constant engine's stream; empty when there is none.
};

// Why the GPU stopped: the address of the packet or instruction, and the cause.
struct Fault {
  std::string message;
};

// Not thread-safe: its owner serialises the calls.
class Gpu {
 public:
  Gpu(u32 family, u32 revision, u32 renderBackends = 1);
  ~Gpu();

  // Makes `memory` visible at `address`, in place of whatever was mapped there. It must outlive the mapping.
  void Map(u64 address, std::span<std::byte> memory);
  // Parts of the range that are not mapped are ignored.
  void Unmap(u64 address, u64 size);

  // Runs the submission to its end, or to the first fault.
  [[nodiscard]] std::optional<Fault> Run(const Submission& submission);
  void DestroyContext(u64 context);

  // What has run since the last call.
  Statistics TakeStatistics();

  // Only the waves of code that starts in [start, end) count towards the limit of the work of a submission.
  void CountWorkOf(u64 start, u64 end);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qor::gpu
