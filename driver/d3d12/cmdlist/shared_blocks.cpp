/*
 * Builds the packets that put a fresh command list into a known register state, and allocates the
 * GPU blocks that the lists share. Build writes the graphics part first and the compute part
 * behind it into one array, so that a graphics list can take the whole and any other engine just
 * the tail. Init makes these images once per device, then the predicate counters, the barrier
 * fence, the user data save area and the table memory.
 */
#include "driver/d3d12/cmdlist/shared_blocks.h"

#include "driver/d3d12/cmdlist/user_data.h"
#include "driver/d3d12/device/hwl_device.h"
#include "driver/pm4/fixed_state.h"
#include "driver/pm4/packet_writer.h"

namespace qor {
namespace {

using namespace pm4;

// The two scissor entries are opposite corners, from zero to the farthest one, so the scissor cuts
// nothing off until a list sets its own.
constexpr ContextValue kInitialContext[] = {
    {ContextReg::VertexReleaseDistance, 16},
    {ContextReg::VertexReuseDepth, 0},
    {ContextReg::DepthInfo, 0},
    {ContextReg::StencilInfo, 0},
    {ContextReg::TargetScissor, scissor::kIgnoreWindowOffset(1)},
    {ContextReg::TargetScissor + 1, scissor::kFarthestCorner},
    {ContextReg::StreamOutConfig, 0},
    {ContextReg::StreamOutBuffers, 0},
    {ContextReg::DepthRenderOverride, 0},
    {ContextReg::StencilReferences, 0},
    {ContextReg::StencilReferences + 1, 0},
};

void WriteGraphicsState(const HwlZuDevice& device, GpuAddress borderColors, PacketWriter& out) {
  const ChipRegisters& chip = *device.GpuInfo().registers;
  for (const auto& [reg, value] : kFixedContext) out.SetContextReg(reg, value);
  for (const auto& [reg, value] : kInitialContext) out.SetContextReg(reg, value);
  out.SetContextReg(ContextReg::RasterConfig, chip.rasterConfig);
  out.SetContextReg(ContextReg::BorderColorBase, BaseOf(borderColors));
  // Chips with the old packet set end here, without the second raster word and the high half of
  // the border color address.
  if (device.Has(ChipTrait::OldPacketSet)) return out.SetContextRegs(ContextReg::OldWaveLimits, {0, 0});

  out.SetContextReg(ContextReg::RasterConfig1, chip.rasterConfig1);
  // The base register takes the low 32 bits of the shifted address; what is left above them goes
  // here.
  out.SetContextReg(ContextReg::BorderColorBaseHigh, High32(borderColors >> kBaseAddressShift));
  if (!device.Has(ChipTrait::WriteBackCache)) return;

  using namespace tessellation_distribution;
  const u32 patches = device.Settings().distributionPatches;
  out.SetContextReg(ContextReg::CompressionControl, kCompressionControl);
  // One setting serves lines, triangles and quads alike.
  out.SetContextReg(ContextReg::TessellationDistribution, kLinePatches(patches) | kTrianglePatches(patches) |
                                                              kQuadPatches(patches) |
                                                              kSplitFactor(device.Settings().distributionSplitFactor));
}

// The border color base is given again here, because a list for another engine than graphics skips
// the graphics part and its context registers.
void WriteComputeState(const HwlZuDevice& device, GpuAddress borderColors, PacketWriter& out) {
  out.SetShRegs(ShReg::ComputeStart, {0, 0, 0});
  out.SetShRegs(ShReg::ComputeUnitMasks, {kAllUnits, kAllUnits});
  // Each packet set adds a part of its own; a chip that no row describes has neither.
  if (device.Has(ChipTrait::OldPacketSet))
    return out.SetConfigReg(config::kComputeBorderColorBase, BaseOf(borderColors));
  if (!device.Has(ChipTrait::NewPacketSet)) return;
  out.SetShRegs(ShReg::ComputeUnitMasksHigh, {kAllUnits, kAllUnits});
  out.SetConfigRegs(config::kComputeBorderColorBase, {BaseOf(borderColors), High32(borderColors >> kBaseAddressShift)});
}

}  // namespace

void HwlZuStateImages::Build(const HwlZuDevice& device, GpuAddress borderColors) {
  PacketWriter out(device.Packets(), words_);
  WriteGraphicsState(device, borderColors, out);
  // For() cuts the array at this point, so the compute part must stay last and must not rely on
  // anything written before it.
  computeStart_ = out.Size();
  WriteComputeState(device, borderColors, out);
  size_ = out.Size();
}

Status SharedListBlocks::Init(HwlZuDevice& device) {
  using enum MemorySegment;
  stateImages.Build(device, device.Palette().Address());

  // Every counter starts with bit 63 set and a count of zero, so it reads as already written by
  // the GPU. The 64 counters take 512 bytes, enough for 32 pairs.
  std::array<u64, 64> counters;
  counters.fill(kCounterWritten);
  QOR_TRY(device.AllocateOwnBlock(
      predicate, {.size = sizeof counters, .alignment = 256, .segments = kOwnBlockSegments, .cpuVisible = true}));
  // The CPU fills the block directly, which is why it was requested as CPU visible.
  QOR_TRY(predicate.Write(0, std::as_bytes(std::span(counters))));
  QOR_TRY(device.Allocate(
      barrierFence,
      {.size = sizeof(u32), .alignment = 4, .segments = PackSegmentList({LocalVisible, LocalInvisible})}));
  // Every list reads these two, so they stay resident before anything else.
  QOR_TRY(device.AllocateOwnBlock(userDataSaveArea, {.size = kParkedUserDataOffset + kRootUserDataDwords * sizeof(u32),
                                                     .alignment = 4,
                                                     .segments = PackSegmentList({LocalVisible, LocalInvisible}),
                                                     .priorityClass = PriorityClass::Maximum}));
  return device.AllocateOwnBlock(tableMemory,
                                 {.size = UserData::kAllTablesBytes,
                                  .alignment = 64,
                                  .segments = PackSegmentList({LocalVisible, SystemUncached, SystemCached}),
                                  .priorityClass = PriorityClass::Maximum});
}

}  // namespace qor
