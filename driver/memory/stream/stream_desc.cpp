/*
 * Turns a request for a stream into the description that the stream works from: its node, modes,
 * buffer sizes, chunk settings and the engines it waits for. DescribeStream fills the engine and
 * kind first, since the index and the tests for upload and sibling streams are used from then on.
 * Whether the stream submits in chunks must be settled before the sizes, which depend on it.
 * Settings, the adapter's tables and the fixed table of engines supply the values.
 */
#include "driver/memory/stream/stream_desc.h"

#include "common/bits.h"
#include "driver/memory/stream/stream_owner.h"
#include "driver/memory/stream_set.h"
#include "driver/memory/vid_mem_manager.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

// Sets one bit for each type listed: {1, 2} gives 6.
constexpr u32 EngineMask(std::initializer_list<u32> types) {
  u32 mask = 0;
  for (u32 type : types) mask |= 1u << type;
  return mask;
}

struct EngineRow {
  u32 nodeIndex;       // into the adapter's tables of engines
  u32 peers;           // whom the engine waits for
  u32 mirroringPeers;  // and whom besides, while resources are mirrored for the sibling library
};

constexpr u32 kUploads = EngineMask({1, 2});
// The row number is the engine type, so rows must keep the order of the enumeration. Several types
// share a node: rows 2 to 5 all use index 4.
constexpr EngineRow kEngines[kStreamCount] = {
    {0, kUploads, EngineMask({7, 9, 10})},
    {0, 0, 0},
    {4, 0, 0},
    {4, 0, 0},
    {4, EngineMask({0}), 0},
    {4, kUploads, 0},
    {7, kUploads, 0},
    {3, kUploads, EngineMask({0, 9, 10})},
    {8, kUploads, 0},
    {9, kUploads, EngineMask({0, 7})},
    {10, kUploads, EngineMask({0, 7})},
    {5, 0, 0},
};

ContextKind ToContextKind(u32 code) {
  using enum ContextKind;
  constexpr ContextKind kKinds[] = {Normal, Null1, NeverSubmits, Null2, Null3, Null4};
  // A code past the table falls back to Normal; code 3 gives Null2.
  return code < std::size(kKinds) ? kKinds[code] : Normal;
}

StreamModes InitialModes(const StreamDesc& desc) {
  using enum StreamMode;
  if (desc.kind == StreamKind::Compute) return Compute;
  // Upload and sibling streams start without modes even when their kind is Graphics.
  if (desc.kind != StreamKind::Graphics || desc.IsUpload() || desc.IsSibling()) return {};
  return {Graphics, Registers, Queries, Profiler};
}

BufferSizes GetEngineLimits(const SettingsBlock& s, EngineType engine) {
  switch (engine) {
    case EngineType::Main:
      return {{s.graphicsMaxCommandBytes0, s.graphicsMaxCommandBytes1, s.graphicsMaxCommandBytes2},
              s.graphicsMaxAllocations,
              s.graphicsMaxPatches};
    case EngineType::Upload: return {{s.engine1MaxCommandBytes}, s.engine1MaxAllocations, s.engine1MaxPatches};
    case EngineType::UploadCopy: return {{s.engine2MaxCommandBytes}, s.engine2MaxAllocations, s.engine2MaxPatches};
    case EngineType::SyncCopy:
    case EngineType::ExtraCopy: return {{s.engine3MaxCommandBytes}, s.engine3MaxAllocations, s.engine3MaxPatches};
    case EngineType::Compute: return {{s.engine11MaxCommandBytes}, s.engine11MaxAllocations, s.engine11MaxPatches};
    // Engines without settings of their own get zero limits unless the request brings sizes for
    // them.
    default: return {};
  }
}

// Of the three engine types whose sizes can adapt.
BufferSizes GetStartingSizes(const SettingsBlock& s, EngineType engine) {
  switch (engine) {
    case EngineType::Upload: return {{s.engine1MinCommandBytes}, s.engine1MinAllocations, s.engine1MinPatches};
    case EngineType::UploadCopy: return {{s.engine2MinCommandBytes}, s.engine2MinAllocations, s.engine2MinPatches};
    default:
      return {{s.graphicsMinCommandBytes0, s.graphicsMinCommandBytes1, s.graphicsMinCommandBytes2},
              s.graphicsMinAllocations,
              s.graphicsMinPatches};
  }
}

void DescribeChunks(const SettingsBlock& s, StreamDesc& desc) {
  constexpr u32 kRingDepth = 64, kFenceChunkBytes = 16384, kMainTableBufferBytes = 16384;
  // Zero in a setting means that it is not set.
  const auto orElse = [](u32 setting, u32 fallback) { return setting != 0 ? setting : fallback; };
  const u32 bytes[] = {s.chunkBytes0, s.chunkBytes1, s.chunkBytes2};
  const u32 depths[] = {s.chunkRingDepth0, s.chunkRingDepth1, s.chunkRingDepth2};
  // Relies on subStreamCount being set already. The limits found earlier stay wherever the setting
  // is zero.
  for (u32 i = 0; i < desc.subStreamCount; ++i) {
    desc.largestSizes.commandBytes[i] = orElse(bytes[i], desc.largestSizes.commandBytes[i]);
    desc.ringDepths[i] = orElse(depths[i], kRingDepth);
  }
  desc.fenceChunkBytes = orElse(s.fenceChunkBytes, kFenceChunkBytes);
  // A setting of 8192 is raised to 16384 for the main engine and stays 8192 for the others.
  desc.chunkTableBufferBytes =
      std::max(s.chunkedMaxCommandBytes, desc.engine == EngineType::Main ? kMainTableBufferBytes : 0);
}

// The sibling library gives the limits of the streams of its engines.
void DescribeSizes(const SettingsBlock& settings, const StreamRequest& request, StreamDesc& desc) {
  desc.largestSizes =
      request.largestSizes && desc.IsSibling() ? *request.largestSizes : GetEngineLimits(settings, desc.engine);
  // Comes after the limits, which it may override, and before the first sizes, which may be copied
  // from them.
  if (desc.chunkSubmit) DescribeChunks(settings, desc);

  // The main engine and the upload engines each have their own scale, and zero turns adapting off.
  // Other engines start at their largest sizes.
  desc.adaptiveSizes = desc.engine == EngineType::Main ? settings.chunkAdaptScale != 0
                                                       : desc.IsUpload() && settings.copyChunkAdaptScale != 0;
  desc.firstSizes = desc.adaptiveSizes ? GetStartingSizes(settings, desc.engine) : desc.largestSizes;
  // Without chunks, every use of an allocation takes a patch entry, not only the first.
  if (!desc.chunkSubmit) {
    // Doubled but capped: 100 with a limit of 150 gives 150. Where the first sizes equal the
    // largest, nothing changes.
    desc.firstSizes.patchEntries = std::min(2 * desc.firstSizes.patchEntries, desc.largestSizes.patchEntries);
  }
}

bool IsEngineTypeActive(const StreamOwner& device, EngineType engine) {
  switch (engine) {
    case EngineType::Main:
    case EngineType::SyncCopy:
    case EngineType::Compute: return true;
    case EngineType::Upload: return device.HasUploadStreams();
    case EngineType::UploadCopy: return device.HasUploadStreams() && device.IsStreamKind2Enabled();
    case EngineType::ExtraCopy: return device.Settings().extraEngineEnable;
    // The remaining engine types need an interface level above D3d11.
    default: return device.Device().Level() > InterfaceLevel::D3d11;
  }
}

void DescribePeers(const StreamOwner& device, StreamDesc& desc) {
  constexpr u32 kLargestRing = 512;
  const SettingsBlock& settings = device.Settings();
  const bool mirrors = !settings.setting328 && !settings.siblingMirroringDisable;
  // Yields 0 or 1, so the same answer serves as a mask bit and as a count.
  const auto waitsFor = [mirrors](u32 waiter, u32 peer) {
    return ExtractBits(kEngines[waiter].peers | (mirrors ? kEngines[waiter].mirroringPeers : 0), peer, 1);
  };
  // Looks at each pair from both sides: whom this stream waits for, and how many wait for it. With
  // every engine active, type 0 has 4 waiters while mirroring is on (4, 7, 9 and 10) and 1 without
  // it; its own mask is 0x686 or 6.
  for (u32 other = 0; other < kStreamCount; ++other) {
    if (!IsEngineTypeActive(device, EngineType(other))) continue;
    desc.peerMask |= waitsFor(desc.Index(), other) << other;
    desc.waiterCount += waitsFor(other, desc.Index());
  }
  // Only the waiters are dropped; peerMask stays as computed.
  if (device.Device().GetAdapter().Has(AdapterCap::Restricted)) desc.waiterCount = 0;
  if (desc.waiterCount == 0) return;
  const u32 size = settings.semaphoreRingSize;
  // Zero asks for the largest ring, 100 becomes 128, 600 is cut to 512, and 1 stays 1, which makes
  // the ring signal on demand. A power of two also keeps the slots in sequence when the 32-bit
  // fence id wraps.
  desc.semaphoreRingSize = size == 0 ? kLargestRing : std::bit_ceil(std::min(size, kLargestRing));
}

}  // namespace

StreamDesc DescribeStream(const StreamOwner& device, const StreamRequest& request, u32 subStreamCount) {
  const SettingsBlock& settings = device.Settings();
  const AdapterChipBlock& chip = device.Device().GetAdapter().Chip();
  StreamDesc desc{.engine = request.engine, .kind = request.kind};
  const u32 nodeIndex = kEngines[desc.Index()].nodeIndex;
  desc.contextKind = ToContextKind(request.contextKindCode);
  desc.nodeOrdinal = chip.engineOrdinals[nodeIndex];
  desc.siblingOrdinal = desc.IsSibling() ? request.siblingOrdinal : 0;
  desc.initialModes = InitialModes(desc);
  desc.accessOverride = settings.streamAccessOverride;
  desc.enginePatchValue = !settings.noEnginePatchValue;

  const ChunkAlignment alignment = chip.ChunkAlignmentOf(nodeIndex);
  // Chunks need both paging and an alignment for this node; with either missing, subStreamCount
  // keeps its default.
  desc.chunkSubmit = device.Memory().Paging().IsEnabled() && (alignment.start != 0 || alignment.length != 0);
  if (desc.chunkSubmit) {
    desc.subStreamCount = subStreamCount;
    // Whole dwords, and at least one: 0 and 6 both give 4, while 32 stays 32.
    desc.lengthAlignment = std::max<u32>(AlignDown(alignment.length, sizeof(u32)), sizeof(u32));
  }
  DescribeSizes(settings, request, desc);
  DescribePeers(device, desc);
  return desc;
}

}  // namespace qor
