#include "driver/d3d12/cmdlist/shared_blocks.h"

#include "driver/d3d12/cmdlist/user_data.h"
#include "driver/d3d12/device/hwl_device.h"
#include "driver/pm4/packet_writer.h"
#include "driver/pm4/register_fields.h"

namespace qor {
namespace {

using namespace pm4;

struct ContextValue {
  ContextReg reg;
  u32 value;
};

constexpr u32 kOnePixelWide = 0x00080008;  // half of it, in sixteenths, in both halves

constexpr ContextValue kCommonContext[] = {
    {ContextReg::WindowOffset, 0},
    {ContextReg::WindowScissor, scissor::kIgnoreWindowOffset(1)},
    {ContextReg::WindowScissor + 1, scissor::kFarthestCorner},
    {ContextReg::ClipRectRule, 0xFFFF},     // every pixel passes
    {ContextReg::EdgeRule, 0xAA99AAAA},     // top-left
    {ContextReg::InterpolationControl, 1},  // flat shading is allowed
    {ContextReg::ViewportControl, 0x43F},   // scale and offset apply to x, y and z
    {ContextReg::NanControl, 0},
    {ContextReg::PointSize, kOnePixelWide},
    {ContextReg::PointSizeLimits, kOnePixelWide},
    {ContextReg::VertexRounding, 0x2D},  // pixel centres at halves, rounded to even 256ths
    {ContextReg::ScreenOffset, 0},
    {ContextReg::MaxVertexIndex, ~0u},
    {ContextReg::MinVertexIndex, 0},
    {ContextReg::IndexOffset, 0},
    {ContextReg::VertexReleaseDistance, 16},
    {ContextReg::VertexReuseDepth, 0},
    {ContextReg::VertexCounting, 0},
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
  for (const auto& [reg, value] : kCommonContext) out.SetContextReg(reg, value);
  out.SetContextReg(ContextReg::RasterConfig, chip.rasterConfig);
  out.SetContextReg(ContextReg::BorderColorBase, BaseOf(borderColors));
  if (device.Has(ChipTrait::OldPacketSet)) return out.SetContextRegs(ContextReg::OldWaveLimits, {0, 0});

  out.SetContextReg(ContextReg::RasterConfig1, chip.rasterConfig1);
  out.SetContextReg(ContextReg::BorderColorBaseHigh, High32(borderColors >> kBaseAddressShift));
  if (!device.Has(ChipTrait::WriteBackCache)) return;

  using namespace tessellation_distribution;
  const u32 patches = device.Settings().distributionPatches;
  out.SetContextReg(ContextReg::CompressionControl, 0x12);
  out.SetContextReg(ContextReg::TessellationDistribution, kLinePatches(patches) | kTrianglePatches(patches) |
                                                              kQuadPatches(patches) |
                                                              kSplitFactor(device.Settings().distributionSplitFactor));
}

void WriteComputeState(const HwlZuDevice& device, GpuAddress borderColors, PacketWriter& out) {
  constexpr u32 kAllUnits = ~0u;
  out.SetShRegs(ShReg::ComputeStart, {0, 0, 0});
  out.SetShRegs(ShReg::ComputeUnitMasks, {kAllUnits, kAllUnits});
  if (device.Has(ChipTrait::OldPacketSet))
    return out.SetConfigReg(config::kComputeBorderColorBase, BaseOf(borderColors));
  out.SetShRegs(ShReg::ComputeUnitMasksHigh, {kAllUnits, kAllUnits});
  out.SetConfigRegs(config::kComputeBorderColorBase, {BaseOf(borderColors), High32(borderColors >> kBaseAddressShift)});
}

}  // namespace

void HwlZuStateImages::Build(const HwlZuDevice& device, GpuAddress borderColors) {
  PacketWriter out(device.Packets(), words_);
  WriteGraphicsState(device, borderColors, out);
  computeStart_ = out.Size();
  WriteComputeState(device, borderColors, out);
  size_ = out.Size();
}

Status SharedListBlocks::Init(HwlZuDevice& device) {
  using enum MemorySegment;
  stateImages.Build(device, device.Palette().Address());

  std::array<u64, 64> counters;
  counters.fill(kCounterWritten);
  QOR_TRY(device.Allocate(predicate, {.size = sizeof counters,
                                      .alignment = 256,
                                      .flags = AllocationFlag::CpuVisible,
                                      .segments = {SystemCached, LocalVisible, LocalInvisible}}));
  QOR_TRY(predicate.Write(0, std::as_bytes(std::span(counters))));
  QOR_TRY(
      device.Allocate(barrierFence, {.size = sizeof(u32), .alignment = 4, .segments = {LocalVisible, LocalInvisible}}));
  QOR_TRY(device.Allocate(userDataSaveArea, {.size = kParkedUserDataOffset + kRootUserDataDwords * sizeof(u32),
                                             .alignment = 4,
                                             .segments = {LocalVisible, LocalInvisible}}));
  return device.Allocate(
      tableMemory,
      {.size = UserData::kAllTablesBytes, .alignment = 64, .segments = {LocalVisible, SystemUncached, SystemCached}});
}

}  // namespace qor
