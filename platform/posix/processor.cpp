// The processors as Linux and the CPUID instruction describe them. Only the first 64 count.
#include "platform/processor.h"

#include <sched.h>

#include <cstdio>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "common/bits.h"

namespace qor::platform {
namespace {

// Describes processors as 64-bit masks, bit n standing for processor n, and reads the vendor with
// CPUID. The list of cores and the vendor are read on the first request and kept for later ones.
// The affinity mask is asked of the kernel on each call, since it can change.
constexpr u32 kMaxProcessors = 64;

// The file holds the mask as 32-bit groups, the highest first, separated by commas. 0 when it cannot be read.
u64 SiblingsOf(u32 processor) {
  char path[80];
  std::snprintf(path, sizeof(path), "/sys/devices/system/cpu/cpu%u/topology/thread_siblings", processor);
  std::FILE* file = std::fopen(path, "r");
  if (!file) return 0;
  u64 mask = 0;
  // "00000001,00000002" gives 0x100000002. With more than two groups, the highest are shifted out.
  for (u32 group; std::fscanf(file, "%x,", &group) == 1;) mask = mask << 32 | group;
  std::fclose(file);
  return mask;
}

CoreList ReadCores() {
  CoreList cores;
  u64 seen = 0;
  for (u32 processor = 0; processor < kMaxProcessors; ++processor) {
    // Lists a core once, at its lowest processor: if 0 and 4 are siblings, the mask is 0x11 and 4
    // is skipped.
    if (ExtractBits(seen, processor, 1) != 0) continue;
    if (const u64 core = SiblingsOf(processor)) {
      cores.masks[cores.count++] = core;
      seen |= core;
    }
  }
  return cores;
}

VendorText ReadVendor() {
  VendorText text{};
#if defined(__x86_64__)
  u32 highestLeaf;
  u32 words[3];
  // CPUID spells the text in EBX, EDX, ECX, but the call takes ECX before EDX, hence the swapped
  // indices.
  if (__get_cpuid(0, &highestLeaf, &words[0], &words[2], &words[1])) std::memcpy(text.data(), words, text.size());
#endif
  return text;
}

}  // namespace

std::optional<u64> ProcessAffinityMask() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return std::nullopt;
  u64 mask = 0;
  for (u32 processor = 0; processor < kMaxProcessors; ++processor) {
    if (CPU_ISSET(processor, &set)) mask |= u64{1} << processor;
  }
  // A process bound only to processors above 63 gets no mask rather than an empty one.
  return mask != 0 ? std::optional(mask) : std::nullopt;
}

CoreList ProcessorCores() {
  static const CoreList cores = ReadCores();
  return cores;
}

VendorText ProcessorVendor() {
  static const VendorText vendor = ReadVendor();
  return vendor;
}

void PauseProcessor() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace qor::platform
