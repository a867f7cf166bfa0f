// The chip profiles, and the adapter information that follows from one.
#include "host/kernel/chip_profile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>

#include "common/bits.h"
#include "host/gpu/tile_config.h"
#include "host/kernel/address_space.h"
#include "interface/adapter_info.h"

namespace qor::host {
namespace {

// clang-format off
constexpr ChipProfile kProfiles[] = {
  // family  revision  engines  arrays  units  backends
  {  110,    0,        2,       2,      8,     8  },
  {  120,    20,       2,       1,      7,     4  },
  {  125,    1,        1,       1,      8,     2  },
  {  130,    20,       4,       1,      8,     8  },
  {  135,    1,        1,       1,      8,     2  },
};
// clang-format on

constexpr u32 kChunkAlignment = 32;
// The command processor's firmware: recent enough to keep stream-out filled sizes in bytes.
constexpr u32 kMicrocodeVersion = 26;

void Describe(const ChipProfile& chip, AdapterCapsBlock& block) {
  block.memoryCaps = MemoryCap::Segment3 | MemoryCap::Bit8;
  block.gpuFamily = kServedGpuFamily;
  std::ranges::copy(R"(\REGISTRY\MACHINE\SYSTEM\Video\Qor\0000)", block.registryPath);
  block.caps = AdapterCap::Fences;
  block.caps.Set(AdapterCap::VirtualAddressing, chip.virtualAddressing);
  block.caps.Set(AdapterCap::KernelEvents, chip.kernelEvents);
  block.caps.Set(AdapterCap::SecondCopyEngine, chip.secondCopyEngine);
  block.renderBackendCount = chip.renderBackends;
  // The mask is derived from the count above it, so the two agree for every profile.
  block.renderBackendMask = LowMask(chip.renderBackends);
  block.pipeCount = 4;
  block.microcodeVersion = kMicrocodeVersion;
}

void Describe(const ChipProfile& chip, ChipRegisters& registers) {
  const gpu::TileTables tiling = gpu::TileTablesFor(chip.family, chip.revision);
  registers.memoryBankConfig = tiling.bankConfig;
  registers.addressConfig = tiling.memoryConfig;
  registers.tileModes = tiling.tileModes;
  registers.macroTileModes = tiling.macroModes;
  // The software GPU's constant RAM: room for every table of the hardware layer's descriptor image.
  registers.constantRamSize = 48 << 10;
  // One entry for each array of each engine, filled from the front: profile 110:0 has 2 engines of
  // 2 arrays and so fills four entries, 120:20 fills two. The entries after them keep the value
  // they had.
  std::fill_n(registers.activeUnitMasks.begin(), chip.engines * chip.arraysPerEngine, LowMask(chip.unitsPerArray));
  registers.alwaysOnUnitMasks = registers.activeUnitMasks;
  registers.engineCount = chip.engines;
  // Each profile's backends divide evenly among its engines: 8 / 2 = 4 for 110:0 and 8 / 4 = 2 for
  // 130:20. A new row must keep to that, or the division drops the remainder.
  registers.backendsPerEngine = chip.renderBackends / chip.engines;
}

void Describe(const ChipProfile& chip, AdapterChipBlock& block) {
  block.linkedGpuCount = 1;
  block.word500 = AdapterChipBlock::kLowestWord500ThatListsPrimaries;
  std::iota(block.engineOrdinals.begin(), block.engineOrdinals.end(), 0);
  block.family = ChipFamily(chip.family);
  block.revision = chip.revision;
  // Widened before the shift, as 2 << 30 does not fit in an int.
  block.visibleMemorySize = u64{2} << 30;
  block.timestampFrequency = chip.timestampFrequency;
  block.privateDataCaps.Set(PrivateDataCap::Extended, chip.extendedPrivateData);
  Describe(chip, block.registers);
  block.residencyModel = 1;
  block.pagingLevel = 1;
  // The last address, not the end: NewRange hands out nothing at or above kEnd, so the two limits
  // have to come from the same constant.
  block.maxGpuAddress = AddressSpace::kEnd - 1;
  for (u32 engine : {block.kGraphicsEngine, block.kCopyEngine, block.kComputeEngine}) {
    block.lowChunkAlignments[engine].length = kChunkAlignment;
  }
}

template <typename Block>
bool WriteBlock(const ChipProfile& chip, std::span<std::byte> buffer) {
  // The size is the only thing that tells the queries apart, so it must match exactly, and the two
  // block types must differ in size.
  if (buffer.size() != sizeof(Block)) return false;
  // make_unique value-initialises the block, so a field that Describe leaves alone does not carry
  // stray heap contents to the driver.
  const auto block = std::make_unique<Block>();
  Describe(chip, *block);
  // Copied as bytes, so the caller's buffer need not be aligned for the block.
  std::memcpy(buffer.data(), block.get(), sizeof(Block));
  return true;
}

}  // namespace

std::string ChipProfile::Name() const { return std::to_string(family) + ":" + std::to_string(revision); }

std::span<const ChipProfile> ChipProfiles() { return kProfiles; }

// Dereferenced without a check: the table must keep its row for family 120, revision 20.
const ChipProfile& DefaultChipProfile() { return *FindChipProfile("120:20"); }

// The name is built for each row and compared as text, so "120:20" matches and "120:020" does not.
const ChipProfile* FindChipProfile(std::string_view name) {
  const ChipProfile* found = std::ranges::find(kProfiles, name, &ChipProfile::Name);
  return found != std::end(kProfiles) ? found : nullptr;
}

bool WriteAdapterInfo(const ChipProfile& chip, std::span<std::byte> buffer) {
  AdapterInfoHeader header{};
  if (buffer.size() < sizeof(header)) return false;
  header.nodeCount = 1;
  std::memcpy(buffer.data(), &header, sizeof(header));
  const std::span<std::byte> nodes = buffer.subspan(sizeof(header));
  // A buffer of just the header is a query of its own, answered with the node count. Otherwise the
  // rest must fit one of the two blocks; when it fits neither, the header has been written all the
  // same.
  return nodes.empty() || WriteBlock<AdapterCapsBlock>(chip, nodes) || WriteBlock<AdapterChipBlock>(chip, nodes);
}

}  // namespace qor::host
