/*
 * Manages the GPU memory that shader stages use for scratch space and for handing data to one
 * another, along with the descriptors and registers that describe it. Resize only marks a ring;
 * Update then replaces the memory, writes the descriptors into the device's ring table and sets
 * the registers. The needsRealloc_ flag stays set while WriteRegisters runs, which is how a ring
 * knows that its memory is new and that size or base registers must follow. ShaderRingSet applies
 * each step to whichever rings the device has.
 */
#include "driver/hwl/tables/shader_rings.h"

#include <utility>

#include "common/descriptor_fields.h"
#include "driver/device/core_device.h"
#include "driver/hwl/cmd_buffer.h"
#include "driver/pm4/register_fields.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using namespace pm4;

constexpr u32 kWaveThreads = 64;
constexpr u32 kStreamThreads = 16;

// Replaces only the address field of the second dword, so a stride or swizzle flag already set
// there survives.
void SetAddress(std::array<u32, 4>& descriptor, GpuAddress address) {
  descriptor[0] = Low32(address);
  buffer_word1::kAddressHigh.Set(descriptor[1], High32(address));
}

// Twice the waves that can run, so that one set is written while the other is read.
u32 GeometryWaves(const SettingsBlock& settings) { return 2 * settings.geometryWavesPerEngine * settings.engineCount; }

}  // namespace

ShaderRing::ShaderRing(HwlCmdBuffer& stream, HwlResourceTable& table, RingKind kind)
    : stream_(stream), settings_(stream.Device().Settings()), kind_(kind), table_(table) {}

// Nothing is allocated until the next Update, which replaces the memory even if the size comes out
// the same.
void ShaderRing::Resize(u32 sizeBasis) {
  sizeBasis_ = sizeBasis;
  needsRealloc_ = true;
}

// Returns whether descriptors were written, which tells the caller that the ring table changed.
// The registers are written in any case.
bool ShaderRing::Update() {
  if (needsRealloc_) Reallocate();
  const bool rewrites = needsRewrite_ || needsRealloc_;
  if (rewrites) {
    std::array<Descriptor, kMaxDescriptors> descriptors{};
    const u32 dwords = FillDescriptors(descriptors) * u32(descriptors[0].size());
    const auto words = std::bit_cast<std::array<u32, sizeof(descriptors) / sizeof(u32)>>(descriptors);
    // Reserved in one piece so that the constant RAM write, two dwords longer than its data, and
    // the reference to the memory end up in the same command buffer.
    stream_.Reserve(dwords + 2, HwlCmdBuffer::kReferenceEntries);
    // A ring with several descriptors fills the slots from its kind's value on, so the kinds must
    // be spaced to leave room for them.
    table_.WriteEntries(kRingTable, ToUnderlying(kind_), std::span(words).first(dwords));
    Reference();
  }
  WriteRegisters();
  needsRewrite_ = false;
  // Cleared only after WriteRegisters has read it. After a failed allocation it stays set, so each
  // later Update tries again.
  needsRealloc_ = lacksMemory_;
  return rewrites;
}

// The old memory is let go first, so the two need not exist side by side, and its contents are not
// carried over. The size may be cut to ringSizeCap; code that divides the ring must therefore go
// by SizeDwords, not by ComputeSize.
void ShaderRing::Reallocate() {
  constexpr BitField kStandaloneRings{7};
  allocation_.reset();
  AllocationDescriptor descriptor{.size = std::min<u64>(ComputeSize(), settings_.ringSizeCap),
                                  .alignment = 1 << kBaseAddressShift,
                                  .segments = UnpackSegmentList(settings_.ringSegmentList),
                                  .usageFlags = UsageFlag::Flag19};
  descriptor.flags.Set(AllocationFlag::Flag4);
  descriptor.flags.Set(AllocationFlag::CpuVisible, cpuVisible_);
  descriptor.flags.Set(AllocationFlag::Standalone, kStandaloneRings.Get(settings_.depthCompressionKinds));
  if (descriptor.size != 0) allocation_ = CreateAllocation(stream_.Device().Memory(), descriptor);
  // A ring of size 0 has no allocation either, but does not count as lacking one.
  lacksMemory_ = descriptor.size != 0 && !allocation_;
}

void ShaderRing::Reference() {
  stream_.AddAllocationReference(allocation_.get(), {.kind = ReferenceKind::Descriptor,
                                                     .secondKind = ReferenceKind::DescriptorHigh,
                                                     .address = Address(),
                                                     .subIndex = ToUnderlying(kind_)});
}

// A change reaches existing memory only at the next Update, by replacing it. A ring without memory
// just keeps the wish for its next allocation.
void ShaderRing::MakeCpuVisible(bool visible) {
  if (std::exchange(cpuVisible_, visible) != visible) needsRealloc_ |= allocation_ != nullptr;
}

// sizeBasis_ is kept, so a ring sized by it gets memory again at the next Update. A ring that had
// no allocation is not marked.
void ShaderRing::Release() {
  needsRealloc_ |= allocation_ != nullptr;
  allocation_.reset();
  requirement_ = 0;
}

// The first factor is widened so that the whole product is computed in 64 bits. With 64 threads to
// a wave, a basis of 16 dwords and 32 waves, the result is 131072 bytes.
u64 ShaderRing::BytesForWaves(u32 waves) const { return u64{settings_.waveSize} * sizeBasis_ * waves * sizeof(u32); }

// The whole ring as a flat buffer: the stride is 0 and the size is in bytes. Without memory the
// data format is 0 as well.
ShaderRing::Descriptor ShaderRing::PlainDescriptor() const {
  using namespace buffer_word3;
  constexpr u32 kFloat = 7, kOneDword = 4;
  Descriptor descriptor{0, 0, SizeDwords() * u32{sizeof(u32)},
                        kIdentitySelects | kNumberFormat(kFloat) | kDataFormat(allocation_ ? kOneDword : 0)};
  SetAddress(descriptor, Address());
  return descriptor;
}

// `threads` must be a power of two, 8 or more: the field holds its logarithm above 8, so 16 gives
// 1 and 64 gives 3. The stride stays 0 for the caller to fill in.
ShaderRing::Descriptor ShaderRing::PerThreadDescriptor(u32 threads, bool swizzled) const {
  using namespace buffer_word3;
  constexpr u32 kFewestThreads = 8, kDwordElements = 1;
  Descriptor descriptor = PlainDescriptor();
  descriptor[1] |= buffer_word1::kSwizzled(swizzled);
  descriptor[3] |=
      kSwizzleElementSize(kDwordElements) | kSwizzleThreads(Log2(threads / kFewestThreads)) | kAddThreadId(1);
  // Beside a thread id, these chips read the data format as further bits of the stride.
  if (settings_.variantB) kDataFormat.Set(descriptor[3], 0);
  return descriptor;
}

// Drops the address, stride, size and format but keeps the swizzle and thread-id bits, so the
// entry names no memory yet has its usual form.
ShaderRing::Descriptor ShaderRing::Cleared(Descriptor descriptor) {
  descriptor[0] = descriptor[2] = 0;
  buffer_word1::kAddressHigh.Set(descriptor[1], 0);
  buffer_word1::kStride.Set(descriptor[1], 0);
  buffer_word3::kDataFormat.Set(descriptor[3], 0);
  return descriptor;
}

u32 ShaderRing::FillDescriptors(std::span<Descriptor, kMaxDescriptors> descriptors) const {
  descriptors[0] = PlainDescriptor();
  return 1;
}

// The geometry stages are drained first, because a config register is not versioned per draw as
// context registers are. The size goes through BaseOf and so is in the same units as a base
// address.
void ShaderRing::WriteStageRingSize(ConfigReg reg) {
  auto out = stream_.Packets(2 * kEventDwords + SetRegsDwords(1));
  out.EventWrite(Event::VertexIdle);
  out.EventWrite(Event::FlushGeometry);
  out.SetConfigReg(reg, BaseOf(u64{SizeDwords()} * sizeof(u32)));
}

u32 WaveRing::UnitCount() const {
  return settings_.maxActiveUnitsPerArray * settings_.arraysPerEngine * settings_.engineCount;
}

// All the waves of a thread group must run at once.
u64 WaveRing::ComputeSize() const {
  constexpr u32 kMaxThreadsPerGroup = 1024;
  // With 64 threads to a wave the floor is 1024 / 64 = 16 waves: a setting that yields 8 is raised
  // to 16. Graphics scratch has no floor.
  const u32 fewestWaves = kind_ == RingKind::ComputeScratch ? kMaxThreadsPerGroup / settings_.waveSize : 0;
  return BytesForWaves(std::max(settings_.scratchWavesPerUnit * UnitCount(), fewestWaves));
}

u32 WaveRing::FillDescriptors(std::span<Descriptor, kMaxDescriptors> descriptors) const {
  descriptors[0] = PerThreadDescriptor(kWaveThreads, true);
  return 1;
}

// Read back from the register value last written, so it reflects the memory actually obtained and
// the limit per unit.
u32 WaveRing::WaveCount() const { return scratch_ring::kWaves.Get(writtenValue_); }

// Divides the ring among waves. At 64 threads and a requirement of 16 dwords a wave takes 1024
// dwords, written as 4 KiB, and a ring of 65536 dwords has room for 64 waves, subject to the limit
// of 32 per unit. A requirement of 0 gives 0 waves and avoids the division.
void WaveRing::WriteRegisters() {
  constexpr u32 kMaxWavesPerUnit = 32, kDwordsPerKiB = 256;
  const u32 waveDwords = settings_.waveSize * requirement_;
  const u32 waves = waveDwords == 0 ? 0 : std::min(SizeDwords() / waveDwords, kMaxWavesPerUnit * UnitCount());
  const u32 value = scratch_ring::kWaveKiB(waveDwords / kDwordsPerKiB) | scratch_ring::kWaves(waves);
  // Running waves must not see the same memory divided anew.
  const bool waits = std::exchange(writtenValue_, value) != value && !needsRealloc_;
  // No wait is needed for new memory, as earlier waves keep using the old, nor for an unchanged
  // value, so RewriteAll repeats the register without a stall.
  auto out = stream_.Packets(2 * kEventDwords + SetRegsDwords(1));
  if (kind_ == RingKind::ComputeScratch) {
    if (waits) out.EventWrite(Event::ComputeIdle);
    return out.SetShReg(ShReg::ComputeScratchRing, value);
  }
  if (waits) {
    out.EventWrite(Event::VertexIdle);
    out.EventWrite(Event::PixelIdle);
  }
  out.SetContextReg(ContextReg::GraphicsScratchRing, value);
}

u64 PairedRing::ComputeSize() const { return BytesForWaves(settings_.simdsPerUnit * GeometryWaves(settings_)); }

// Two views of the same memory: one addressed by thread, and one flat.
u32 PairedRing::FillDescriptors(std::span<Descriptor, kMaxDescriptors> descriptors) const {
  descriptors[0] = PerThreadDescriptor(kWaveThreads, settings_.setting438 == 0);
  descriptors[1] = PlainDescriptor();
  return 2;
}

void PairedRing::WriteRegisters() {
  // The size register costs a drain of the geometry stages, so it is written only along with new
  // memory. The item size follows requirement_, which can change without a reallocation, and is
  // written each time.
  if (needsRealloc_) WriteStageRingSize(config::kStageRingSizes);
  stream_.SetContextReg(ContextReg::ExportRingItemSize, kRingItemDwords(requirement_));
}

u64 StreamRing::ComputeSize() const { return BytesForWaves(GeometryWaves(settings_)); }

u32 StreamRing::FillDescriptors(std::span<Descriptor, kMaxDescriptors> descriptors) const {
  const bool swizzled = settings_.setting438 == 0;
  // Every entry is still written, cleared, so that the table does not go on naming an earlier
  // layout or released memory.
  if (!layout_ || !Allocation()) {
    std::ranges::fill(descriptors.first(kMaxDescriptors - 1), Cleared(PerThreadDescriptor(kStreamThreads, swizzled)));
    descriptors.back() = Cleared(PlainDescriptor());
    return kMaxDescriptors;
  }
  GpuAddress base = Address();
  for (u32 i = 0; i < layout_->vertexDwords.size(); ++i) {
    const u32 stride = layout_->DwordsOf(i) * u32{sizeof(u32)};
    // Only the descriptor's field is cut to its width; the base below advances by the full stride.
    // At 12 dwords the stride is 48 bytes, and the next stream starts 48 * 64 = 3072 bytes further
    // on.
    const u32 strideField = stride & buffer_word1::kStride.Max();
    Descriptor& descriptor = descriptors[i] = PerThreadDescriptor(kStreamThreads, swizzled);
    SetAddress(descriptor, base);
    descriptor[1] |= buffer_word1::kStride(strideField);
    // Unless it is swizzled, these chips count a buffer's records in bytes.
    const bool countsBytes = settings_.variantB && strideField != 0 && !swizzled;
    // 64 records, or for a stride of 48 counted in bytes, 64 * 48 = 3072.
    descriptor[2] = kWaveThreads * (countsBytes ? strideField : 1);
    base += u32{stride * kWaveThreads};  // a stream's share of the ring is counted in 32 bits
  }
  descriptors.back() = PlainDescriptor();
  return kMaxDescriptors;
}

void StreamRing::WriteRegisters() {
  constexpr ConfigReg kGeometryRingSize{config::kStageRingSizes.oldNumber + 1, config::kStageRingSizes.newNumber + 1};
  if (needsRealloc_) WriteStageRingSize(kGeometryRingSize);
  std::array<u32, 3> offsets{};
  // A running sum, so each offset is where the next stream starts: sizes of 12, 8 and 4 dwords
  // give 12, 20 and 24. The first stream starts at 0 and needs no register; without a layout all
  // three are 0.
  for (u32 i = 0, offset = 0; layout_ && i < offsets.size(); ++i)
    offsets[i] = kRingItemDwords(offset += layout_->DwordsOf(i));
  stream_.SetContextRegs(ContextReg::GeometryStreamOffsets, offsets);
  stream_.SetContextReg(ContextReg::GeometryRingItemSize, kRingItemDwords(requirement_));
}

u64 AddressedRing::ComputeSize() const { return u64{settings_.engineCount} * settings_.hullRingDwords * sizeof(u32); }

// The hardware finds this ring through registers, so size and base must change together with the
// memory, once earlier vertex work is done.
void AddressedRing::WriteRegisters() {
  if (!needsRealloc_) return;
  auto out = stream_.Packets(kEventDwords + 2 * SetRegsDwords(1));
  out.EventWrite(Event::VertexIdle);
  out.SetConfigReg(config::kFactorRingSize, factor_ring_size::kDwords(SizeDwords()));
  out.SetConfigReg(config::kFactorRingBase, BaseOf(Address()));
}

// How often a buffer is halved.
u32 CountedRing::Granularity() const {
  const u32 setting = settings_.tessellationBufferShift;
  return setting <= hull_buffers::kGranularity.Max() ? setting : 0;
}

u64 CountedRing::ComputeSize() const {
  constexpr u32 kLargestBufferBytes = 32768;
  return u64{requirement_} * (kLargestBufferBytes >> Granularity());
}

// Chips with a write-back cache take the count less one.
void CountedRing::WriteRegisters() {
  if (!needsRealloc_) return;
  // The bool subtracts 1 only from a count above 0; an empty ring would otherwise wrap around to
  // the largest value.
  const u32 count = requirement_ - (settings_.variantB && requirement_ != 0);
  auto out = stream_.Packets(kEventDwords + SetRegsDwords(1));
  out.EventWrite(Event::VertexIdle);
  out.SetConfigReg(config::kHullBuffers, hull_buffers::kCount(count) | hull_buffers::kGranularity(Granularity()));
}

ShaderRingSet::ShaderRingSet(HwlCmdBuffer& stream, HwlResourceTable& table)
    : graphicsScratch(stream, table, RingKind::GraphicsScratch),
      exportRing(stream, table),
      geometryRing(stream, table) {
  const DdiDevice& device = stream.Device().Device();
  const bool tessellates = device.Kind() >= RuntimeKind::Tier3;
  if (tessellates || (device.Level() >= InterfaceLevel::D3d11 && device.GetAdapter().HasExtendedPipeline())) {
    computeScratch.emplace(stream, table, RingKind::ComputeScratch);
  }
  if (!tessellates) return;
  factors.emplace(stream, table);
  hullBuffers.emplace(stream, table);
}

// Every operation on the whole set goes through here, so a ring left out would never be updated,
// referenced or released.
template <typename Visit>
void ShaderRingSet::ForEach(Visit visit) {
  visit(graphicsScratch);
  if (computeScratch) visit(*computeScratch);
  visit(exportRing);
  visit(geometryRing);
  if (factors) visit(*factors);
  if (hullBuffers) visit(*hullBuffers);
}

// Leaves memory and descriptors alone: the resource table still holds the entries, and only
// registers and references are repeated.
void ShaderRingSet::RewriteAll() {
  ForEach([](ShaderRing& ring) {
    ring.WriteRegisters();
    ring.Reference();
  });
}

bool ShaderRingSet::UpdateAll() {
  bool rewritten = false;
  // The |= does not short-circuit, so every ring is updated even after one has reported a rewrite.
  ForEach([&](ShaderRing& ring) { rewritten |= ring.Update(); });
  return rewritten;
}

bool ShaderRingSet::LacksMemory() {
  bool lacks = false;
  ForEach([&](const ShaderRing& ring) { lacks |= ring.LacksMemory(); });
  return lacks;
}

bool ShaderRingSet::GraphicsLacksMemory() {
  bool lacks = false;
  ForEach([&](const ShaderRing& ring) {
    // The compute scratch ring is told apart by its address, after checking that it exists. Its
    // lack of memory does not count against graphics.
    if (computeScratch && &ring == &*computeScratch) return;
    lacks |= ring.LacksMemory();
  });
  return lacks;
}

void ShaderRingSet::ReferenceAll() {
  ForEach([](ShaderRing& ring) { ring.Reference(); });
}

void ShaderRingSet::ReleaseAll() {
  ForEach([](ShaderRing& ring) { ring.Release(); });
}

// A device without the ring fails, whereas a ring that has no memory succeeds with an empty span.
// `memory` is emptied first, so it is empty after a failure too.
HResult ShaderRingSet::MapWaveRing(std::span<std::byte>& memory) {
  memory = {};
  if (!computeScratch) return HResult::Fail;
  GpuAllocation* allocation = computeScratch->Allocation();
  if (!allocation) return HResult::Ok;
  void* data = allocation->Map();
  if (!data) return HResult::Fail;
  memory = {static_cast<std::byte*>(data), allocation->GetSize()};
  return HResult::Ok;
}

// Call only after a mapping that gave a non-empty span, and with no Update or release in between,
// since it acts on whatever allocation the ring has now.
HResult ShaderRingSet::UnmapWaveRing() {
  GpuAllocation* allocation = computeScratch ? computeScratch->Allocation() : nullptr;
  if (!allocation) return HResult::Fail;
  allocation->Unmap();
  return HResult::Ok;
}

}  // namespace qor
