// Memory, descriptors and waves for tests.
#include "host/gpu/workbench.h"

namespace qor::gpu {
namespace {

// Gives tests GPU memory, buffer descriptors and waves. Upload maps each copy at the next free
// address, and NewScratchRing and NewWave build on it. The deques keep their elements in place as
// they grow, so mapped memory and returned Wave references stay valid while the workbench lives.
constexpr u64 kGapBytes = 0x10000;
constexpr u32 kSharedDwords = 0x2000;
constexpr u32 kRawDwordsWord3 = 0x00024FAC;
constexpr u32 kSwizzledWord1 = 0x80000000, kDwordPerLaneWord3 = 0x00E80FAC;

u32 FamilyOf(Generation generation) {
  // Indexed by the distance from Gen13, so the order must follow the enum.
  constexpr u32 kFamilies[] = {110, 120, 130, 135};
  return kFamilies[u32(generation) - u32(Generation::Gen13)];
}

}  // namespace

Workbench::Workbench(Generation generation) : machine(FamilyOf(generation), 20) { machine.generation = generation; }

u64 Workbench::Upload(std::span<const u32> words) {
  const u64 address = nextAddress_;
  // Uploading 100 bytes advances the address by 0x20000: one rounded block and one unmapped gap.
  nextAddress_ += AlignUp<u64>(words.size_bytes(), kGapBytes) + kGapBytes;
  machine.memory.Map(address, std::as_writable_bytes(std::span(allocations_.emplace_back(words.begin(), words.end()))));
  return address;
}

std::vector<u32> Workbench::Download(u64 address, u32 dwords) const {
  std::vector<u32> words(dwords);
  machine.memory.ReadBytes(address, words.data(), 4 * u64{dwords});
  return words;
}

std::array<u32, 4> Workbench::BufferDescriptor(u64 address, u32 bytes, u32 stride) const {
  // The older encodings count records, 16 for 256 bytes at stride 16; the new one counts bytes.
  const u32 records = stride && !HasNewEncoding(machine.generation) ? bytes / stride : bytes;
  return {Low32(address), High32(address) | stride << 16, records, kRawDwordsWord3};
}

std::pair<std::array<u32, 4>, u32> Workbench::NewScratchRing(u32 kilobytesPerWave, u32 waves) {
  const u32 bytes = 1024 * kilobytesPerWave * waves;
  const u64 address = Upload(std::vector<u32>(bytes / 4, kJunk));
  return {{Low32(address), High32(address) | kSwizzledWord1, bytes, kDwordPerLaneWord3},
          reg::scratch_ring::kWaves(waves) | reg::scratch_ring::kWaveKiB(kilobytesPerWave)};
}

Wave& Workbench::NewWave(std::span<const u32> code, u32 resourceWord1, PipelineStage stage) {
  Wave& wave = waves_.emplace_back(programs_.emplace_back(machine, Upload(code), resourceWord1, stage), kAllLanes);
  wave.sharedMemory = allocations_.emplace_back(kSharedDwords, kJunk);
  return wave;
}

}  // namespace qor::gpu
