/*
 * Sizes and allocates the memory behind a queue's shader rings, writes the descriptor table
 * through which shaders reach it, and emits the registers that describe it. The merged
 * requirements in `covered_` are the one record of what exists: ring sizes, table entries and
 * register values are all derived from them, so they may change only together with the rings. Init
 * must come first, since Grow maps the table that Init allocates. After a Grow that changed the
 * requirements, registers written earlier no longer match, and WriteRegisters has to run again.
 */
#include "driver/d3d12/queue/shader_rings.h"

#include <cstring>
#include <numeric>

#include "common/descriptor_fields.h"
#include "driver/d3d12/device/hwl_device.h"
#include "driver/d3d12/resource/descriptors.h"
#include "driver/formats/sample_positions.h"
#include "driver/pm4/packet_writer.h"
#include "driver/pm4/register_fields.h"

namespace qor {
namespace {

using namespace pm4;

// As shaders read it.
struct RingTable {
  // The order and size of the members are fixed by the shaders that read them: twelve descriptors
  // of 16 bytes come before the sample positions, which gives the 192 asserted below. `unused`
  // holds its place for that reason.
  BufferDescriptor graphicsScratch, computeScratch;
  BufferDescriptor exportWrite, exportRead;
  std::array<BufferDescriptor, 4> geometryStreams;
  BufferDescriptor geometryRead;
  BufferDescriptor factors, hull;
  BufferDescriptor unused;
  BufferDescriptor samplePositions;
};
static_assert(offsetof(RingTable, samplePositions) == 192);

// The cap also keeps every ring's size within 32 bits, which CurrentBytes relies on when it
// narrows the result of BytesOf.
constexpr u64 kMaxRingBytes = 64 << 20;
constexpr u32 kWaveDwordBytes = ChipConfig::kWaveSize * sizeof(u32);  // one dword for each thread
constexpr u32 kScratchGranule = 1024;
constexpr u32 kMaxThreadsPerGroup = 1024;
constexpr u32 kScratchWavesPerUnit = 4, kMaxWavesPerUnit = 32;
constexpr u32 kLargestHullBufferBytes = 32768;

// How often a hull buffer is halved.
u32 HullGranularity(const HwlZuDevice& device) {
  // A shift too large for the register field counts as 0, so buffers keep their full 32768 bytes;
  // a shift of 2 makes them 8192. BytesOf and WriteRegisters both ask here, which keeps the
  // allocation and the register in agreement.
  const u32 setting = device.Settings().offchipBufferShift;
  return setting <= hull_buffers::kGranularity.Max() ? setting : 0;
}

u32 UnitCount(const ChipConfig& chip) { return chip.engineCount * chip.arraysPerEngine * chip.unitsPerArray; }

// With 64 threads to a wave, 5 dwords per thread make 1280 bytes, rounded up to 2048. No dwords
// give 0 bytes, which ScratchWord tests for.
u64 ScratchBytesPerWave(u32 dwordsPerThread) {
  return AlignUp(u64{dwordsPerThread} * kWaveDwordBytes, kScratchGranule);
}

// The streams lie one behind the other, each with the room that its greediest pipeline needs.
u32 GeometryItemDwords(const RingRequirements& needs) {
  // Streams of 16, 8, 0 and 0 dwords with an output size of 20 need 24, because the streams are
  // laid out by their merged sizes, whose sum can exceed the output size.
  const auto& streams = needs.geometryStreamSizes;
  return std::max(needs.geometryOutputSize, std::accumulate(streams.begin(), streams.end(), 0u));
}

// The stride of 0 makes the count in the descriptor a count of bytes on every chip.
BufferDescriptor PlainView(const ChipConfig& chip, GpuAddress address, u32 bytes) {
  return BuildTypedBufferDescriptor(chip, address, bytes, 0, {FormatClass::R32, ViewNumberType::Float});
}

// Interleaves the dwords of `threads` neighbouring threads.
BufferDescriptor SwizzledView(const ChipConfig& chip, GpuAddress address, u32 records, u32 threads, u32 stride = 0) {
  using namespace buffer_word3;
  constexpr u32 kFewestThreads = 8, kDwordElements = 1;
  // `records` goes in as a size with stride 0, so it reaches the count word undivided; the real
  // stride is added afterwards, into a field that is still 0.
  BufferDescriptor words = PlainView(chip, address, records);
  words[1] |= buffer_word1::kStride(stride) | buffer_word1::kSwizzled(1);
  // The thread count is stored as a power of two above 8: 16 threads give 1 and 64 give 3. It must
  // therefore be a power of two and at least 8.
  words[3] |= kSwizzleElementSize(kDwordElements) | kSwizzleThreads(Log2(threads / kFewestThreads)) | kAddThreadId(1);
  // Beside a thread id, these chips read the data format as further bits of the stride.
  if (chip.Has(ChipTrait::WriteBackCache)) kDataFormat.Set(words[3], 0);
  return words;
}

}  // namespace

Status HwlZuShaderRingSet::Init() {
  using enum MemorySegment;
  QOR_TRY(device_.Allocate(table_, {.size = sizeof(RingTable),
                                    .flags = GpuMemoryFlag::CpuVisible,
                                    .alignment = 16,
                                    .segments = PackSegmentList({LocalVisible, SystemUncached, SystemCached})}));
  // Empty needs make no ring larger, so this call only fills the table, which then has defined
  // contents before any list has asked for a ring.
  return Grow({});
}

// Needs are covered when merging them into a copy of the present requirements changes nothing.
bool HwlZuShaderRingSet::Covers(const RingRequirements& needs) const {
  RingRequirements merged = covered_;
  merged.Merge(needs);
  return merged == covered_;
}

u64 HwlZuShaderRingSet::BytesOf(Ring ring, const RingRequirements& needs) const {
  const ChipConfig& chip = device_.Chip();
  const u32 scratchWaves = kScratchWavesPerUnit * UnitCount(chip);
  // Twice the waves that can run, so that one set is written while the other is read.
  const u64 geometryWaves = 2 * chip.geometryWavesPerEngine * chip.engineCount;
  // The entries follow the order of the Ring enumeration, by which the array is indexed. Compute
  // scratch has a lower bound, so that a chip with few units still has room for a whole group of
  // 1024 threads: 16 waves if a wave has 64.
  const u64 bytes[kRingCount] = {
      ScratchBytesPerWave(needs.computeScratchDwords) *
          std::max(scratchWaves, kMaxThreadsPerGroup / ChipConfig::kWaveSize),
      ScratchBytesPerWave(needs.graphicsScratchDwords) * scratchWaves,
      geometryWaves * ChipConfig::kSimdsPerUnit * kWaveDwordBytes * needs.exportVertexSize,
      geometryWaves * kWaveDwordBytes * GeometryItemDwords(needs),
      needs.tessellationFactorSize ? chip.engineCount * ChipConfig::kHullRingDwords * sizeof(u32) : 0,
      u64{needs.tessellationBufferCount} * (kLargestHullBufferBytes >> HullGranularity(device_)),
      needs.samplePositionBytes ? kSamplePositionTableBytes : 0,
  };
  // A scratch ring that is cut short here holds fewer waves, not smaller ones; ScratchWord works
  // out how many fit.
  return std::min(bytes[ring], kMaxRingBytes);
}

Status HwlZuShaderRingSet::Allocate(Ring ring, u64 bytes, GpuMemory& memory) const {
  GpuMemoryRequest request{
      .size = bytes, .alignment = 1 << kBaseAddressShift, .segments = device_.Settings().shaderRingSegments};
  // The sample positions are the one ring whose contents come from the CPU, so only they need
  // memory that it can see. They are written before Grow takes the memory over.
  if (ring != kSamplePositions) return device_.Allocate(memory, request);
  request.flags = GpuMemoryFlag::CpuVisible;
  QOR_TRY(device_.Allocate(memory, request));
  std::array<std::byte, kSamplePositionTableBytes> positions;
  WriteSamplePositions(positions);
  return memory.Write(0, positions);
}

Status HwlZuShaderRingSet::Grow(const RingRequirements& needs) {
  RingRequirements merged = covered_;
  merged.Merge(needs);
  // New memory is gathered here, and the members stay untouched until nothing can fail any more.
  std::array<GpuMemory, kRingCount> grown;
  for (u32 ring = 0; ring < kRingCount; ++ring) {
    const u64 bytes = BytesOf(Ring(ring), merged);
    // CurrentBytes still answers for the old requirements at this point, so `covered_` must not be
    // updated before this loop is done.
    if (bytes > CurrentBytes(Ring(ring))) QOR_TRY(Allocate(Ring(ring), bytes, grown[ring]));
  }
  // Mapping is the last step that can fail, so it comes before the first change to a member.
  std::byte* table = table_.Map();
  if (!table) return Status::Failed;

  for (u32 ring = 0; ring < kRingCount; ++ring) {
    if (grown[ring]) rings_[ring] = std::move(grown[ring]);
  }
  // WriteTable takes its sizes and stream offsets from `covered_`, so this has to come first.
  covered_ = merged;
  // The table is rewritten even if no ring grew: the sizes of the streams, and with them their
  // offsets, can change inside a ring that was already large enough.
  WriteTable(table);
  table_.Unmap();
  return Status::Ok;
}

void HwlZuShaderRingSet::WriteTable(std::byte* destination) const {
  constexpr u32 kStreamThreads = 16;
  const ChipConfig& chip = device_.Chip();
  const auto plain = [&](Ring ring) { return PlainView(chip, rings_[ring].Address(), CurrentBytes(ring)); };
  const auto swizzled = [&](Ring ring) {
    return SwizzledView(chip, rings_[ring].Address(), CurrentBytes(ring), ChipConfig::kWaveSize);
  };
  // The export ring appears twice over the same memory: swizzled by thread for writing, and plain
  // for reading. Members not named here stay zero.
  RingTable table{.graphicsScratch = swizzled(kGraphicsScratch),
                  .computeScratch = swizzled(kComputeScratch),
                  .exportWrite = swizzled(kExport),
                  .exportRead = plain(kExport),
                  .geometryRead = plain(kGeometry),
                  .factors = plain(kFactors),
                  .hull = plain(kHull),
                  .samplePositions = BuildTypedBufferDescriptor(chip, rings_[kSamplePositions].Address(),
                                                                CurrentBytes(kSamplePositions), 4 * sizeof(float),
                                                                {FormatClass::R32G32B32A32, ViewNumberType::Float})};
  // Without memory for the geometry ring the address is null, the loop does not run, and the
  // stream descriptors stay zero.
  GpuAddress stream = rings_[kGeometry].Address();
  for (size_t i = 0; i < table.geometryStreams.size() && stream; ++i) {
    const u32 dwords = covered_.geometryStreamSizes[i];
    // Each descriptor spans one wave, with a record for each thread. If a wave has 64 threads,
    // streams of 4 and 2 dwords place the second stream 1024 bytes after the first.
    table.geometryStreams[i] = SwizzledView(chip, stream, ChipConfig::kWaveSize, kStreamThreads, dwords * sizeof(u32));
    stream += dwords * kWaveDwordBytes;
  }
  std::memcpy(destination, &table, sizeof table);
}

u32 HwlZuShaderRingSet::ScratchWord(Ring ring, u32 dwordsPerThread) const {
  const u64 bytesPerWave = ScratchBytesPerWave(dwordsPerThread);
  // Without scratch there is nothing to divide by, and the whole register word is 0.
  if (bytesPerWave == 0) return 0;
  // The count comes from the ring's capped size: waves of 1 MiB in a ring of 64 MiB leave 64,
  // unless the limit of 32 per unit is lower.
  const u64 waves = std::min<u64>(CurrentBytes(ring) / bytesPerWave, kMaxWavesPerUnit * UnitCount(device_.Chip()));
  return scratch_ring::kWaves(waves) | scratch_ring::kWaveKiB(bytesPerWave / kScratchGranule);
}

void HwlZuShaderRingSet::WriteRegisters(PacketWriter& out) const {
  out.SetShAddress(ShReg::ComputeUserData, table_.Address());
  out.SetShReg(ShReg::ComputeScratchRing, ScratchWord(kComputeScratch, covered_.computeScratchDwords));
  // Other engines take only the compute registers above.
  if (engine_ != EngineKind::Graphics) return;

  for (u32 stage = 0; stage < kHwStageCount; ++stage) out.SetShAddress(UserDataReg(HwStage(stage)), table_.Address());
  out.SetContextReg(ContextReg::GraphicsScratchRing, ScratchWord(kGraphicsScratch, covered_.graphicsScratchDwords));

  const auto& streams = covered_.geometryStreamSizes;
  out.SetConfigRegs(config::kStageRingSizes, {BaseOf(CurrentBytes(kExport)), BaseOf(CurrentBytes(kGeometry))});
  out.SetContextRegs(ContextReg::ExportRingItemSize,
                     {kRingItemDwords(covered_.exportVertexSize), kRingItemDwords(GeometryItemDwords(covered_))});
  // The first stream starts at 0, so three running sums place all four: sizes of 4, 2 and 6 dwords
  // give 4, 6 and 12. The order must be that of WriteTable.
  out.SetContextRegs(ContextReg::GeometryStreamOffsets,
                     {kRingItemDwords(streams[0]), kRingItemDwords(streams[0] + streams[1]),
                      kRingItemDwords(streams[0] + streams[1] + streams[2])});

  // Chips with a write-back cache take the count less one.
  const u32 buffers = covered_.tessellationBufferCount;
  out.SetConfigReg(config::kFactorRingBase, BaseOf(rings_[kFactors].Address()));
  out.SetConfigReg(config::kFactorRingSize, factor_ring_size::kDwords(CurrentBytes(kFactors) / sizeof(u32)));
  // A count of 0 stays 0 instead of wrapping round. Eight buffers are written as 7 on a chip with
  // a write-back cache and as 8 on others.
  out.SetConfigReg(config::kHullBuffers,
                   hull_buffers::kCount(buffers - (buffers && device_.Has(ChipTrait::WriteBackCache))) |
                       hull_buffers::kGranularity(HullGranularity(device_)));
}

}  // namespace qor
