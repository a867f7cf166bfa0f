// Counts of the processors in the process's affinity mask.
#include "driver/services/system/processors.h"

#include <algorithm>
#include <bit>
#include <span>
#include <string_view>

#include "platform/process.h"

namespace qor {

ProcessorTopology ProcessorTopology::OfThisProcess() {
  return {platform::ProcessAffinityMask(), platform::ProcessorCores(),
          std::ranges::equal(platform::ProcessorVendor(), std::string_view("AuthenticQOR"))};
}

u32 ProcessorTopology::Count(ProcessorCountKind kind) const {
  if (!affinityMask) return 1;
  const u32 logical = u32(std::popcount(*affinityMask));
  if (kind == ProcessorCountKind::LogicalProcessors || (kind == ProcessorCountKind::ByVendor && ownVendor)) {
    return logical;
  }
  const auto isUsable = [&](u64 core) { return (core & *affinityMask) != 0; };
  const u32 usableCores = u32(std::ranges::count_if(std::span(cores.masks).first(cores.count), isUsable));
  return usableCores != 0 ? usableCores : logical;
}

u64 ProcessorTopology::OneProcessorPerCoreMask() const {
  if (!affinityMask) return 0;
  u64 mask = 0;
  bool oneEach = true;
  for (u64 core : std::span(cores.masks).first(cores.count)) {
    const u64 usable = core & *affinityMask;
    mask |= usable & -usable;
    oneEach = oneEach && std::has_single_bit(usable);
  }
  return oneEach ? 0 : mask;
}

u32 GetProcessorCount(u32 kind) { return ProcessorTopology::OfThisProcess().Count(ProcessorCountKind(kind)); }

bool SetProcessPriority(u32 index) {
  using enum platform::PriorityClass;
  constexpr platform::PriorityClass kClasses[] = {Idle, BelowNormal, Normal, AboveNormal, High, Realtime};
  return index < std::size(kClasses) && platform::SetPriorityClass(kClasses[index]);
}

}  // namespace qor
