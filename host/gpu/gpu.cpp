// The software GPU's contexts, and the boundary at which faults become results.
#include "host/gpu/gpu.h"

#include <utility>

#include "host/gpu/command/command_processor.h"
#include "host/gpu/stop.h"

namespace qor::gpu {

struct Gpu::State {
  Machine machine;
  std::unordered_map<u64, Context> contexts;
};

Gpu::Gpu(u32 family, u32 revision, u32 renderBackends) : state_(new State{{family, revision}}) {
  state_->machine.renderBackends = renderBackends;
}

// Defined here, where State is a complete type, because the unique_ptr needs that to delete it.
Gpu::~Gpu() = default;

void Gpu::Map(u64 address, std::span<std::byte> memory) { state_->machine.memory.Map(address, memory); }

void Gpu::Unmap(u64 address, u64 size) { state_->machine.memory.Unmap(address, size); }

std::optional<Fault> Gpu::Run(const Submission& submission) {
  // Work is counted afresh for each submission, so an earlier one does not use up the limit of
  // this one.
  state_->machine.work = 0;
  try {
    if (submission.engine == Engine::Copy) {
      RunCopyCommands(state_->machine, submission.commands);
    } else {
      // The first submission with a new number creates its context, with registers at their
      // power-on values.
      RunCommands(state_->machine, state_->contexts[submission.context], submission);
    }
  } catch (const Fault& fault) {
    // Nothing is rolled back here: the machine and the context stay as they were when the fault
    // was thrown.
    return fault;
  } catch (const WorkLimitReached&) {
    return Fault{Printf("the submission exceeds the work limit of %lu wave instructions", state_->machine.workLimit)};
  }
  return std::nullopt;
}

// An unknown number is ignored; a destroyed one can be used again and starts anew.
void Gpu::DestroyContext(u64 context) { state_->contexts.erase(context); }

void Gpu::CountWorkOf(u64 start, u64 end) {
  state_->machine.countedCodeStart = start;
  state_->machine.countedCodeEnd = end;
}

Statistics Gpu::TakeStatistics() { return std::exchange(state_->machine.statistics, {}); }

}  // namespace qor::gpu
