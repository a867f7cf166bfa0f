// How each generation works around its faults.
#include "driver/hwl/variants/variant_devices.h"

#include "driver/pm4/register_fields.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/setting_rules.h"

namespace qor {
namespace {

using namespace pm4;
using enum ShaderWorkaround;
using enum MetadataWorkaround;
using enum SurfaceWorkaround;
using enum DrawWorkaround;

// Steps in at the hooks around state writes, draws, dispatches and surface layout, and there
// changes a value or writes extra packets where a chip needs it. Each device's constructor
// computes the four words of its chip and hands them to the base, which lets the settings replace
// whole words; most hooks then ask Needs() before they act. Adjusting hooks edit the caller's
// value in place or return a new one, while the others write to the command stream or the raster
// state. BeforeDispatch and AfterDispatch form a pair and must get the same group size.
constexpr u32 kMinSharedDwords = 1024;
// 1024 dwords are 8 granules of 128 dwords, so the two limits must change together.
constexpr u32 kMinSharedGranules = 8;  // as much

// Uses only its arguments, because the constructors call it before any part of the object is
// built.
VariantWords WordsOf(const DdiDevice& device, VariantWords (*compute)(ChipId)) {
  return compute(device.GetAdapter().Chip().Id());
}

VariantWords WordsOfC(const DdiDevice& device) {
  VariantWords words = WordsOf(device, ComputeVariantCWords);
  // This comes before the base applies the overrides, so a settings value for the draw word can
  // turn the padding on again.
  if (device.GetAdapter().Has(AdapterCap::Restricted)) words.draw.Clear(PadMipTail);
  return words;
}

}  // namespace

HwlVariantDevice::HwlVariantDevice(DdiDevice& device, VariantWords words) : HwlDevice(device), words_(words) {
  words_.ApplyOverrides(Settings());
}

void HwlVariantDevice::AdjustPrimitiveGrouping(u32& grouping, bool tessellation, bool geometry) const {
  // Only ever sets the bit; a grouping that has it already keeps it.
  if (Needs(PartialVertexWaves) && tessellation && geometry) grouping |= primitive_grouping::kPartialVertexWaves(1);
}

void HwlVariantDevice::OnDrawStateWritten(const DrawShape& draw) {
  if (Needs(RewriteIndexType)) inputAssembly_.WriteIndexType();
  // An indirect draw has a vertex count of 0 here, so it passes both tests and is treated as
  // small. With 64 primitives in a group, two instances of 3 vertices are small, and two of 65 are
  // not.
  const bool hasSmallInstances =
      (draw.instanceCount > 1 || draw.indirect) && draw.vertexCount <= draw.primitivesPerGroup;
  if (Needs(FlushSmallInstances) && hasSmallInstances && draw.hasGeometryShader && draw.switchesAtEndOfInstance) {
    Commands().WriteEventWrite(Event::FlushGeometry);
  }
}

bool HwlVariantDevice::MustRunAlone(u32 threadsPerGroup) const {
  // A group of 256 threads still runs beside other work; one of 257 does not.
  constexpr u32 kLargestSafeGroup = 256;
  return Needs(IdleAroundLargeGroups) && threadsPerGroup > kLargestSafeGroup;
}

void HwlVariantDevice::BeforeDispatch(u32 threadsPerGroup) {
  if (!MustRunAlone(threadsPerGroup)) return;
  // Earlier graphics and compute work must both drain before the large group starts.
  for (Event event : {Event::VertexIdle, Event::PixelIdle, Event::ComputeIdle}) Commands().WriteEventWrite(event);
}

void HwlVariantDevice::AfterDispatch(u32 threadsPerGroup) {
  // The dispatch adds compute work alone, so one event is enough to hold back what follows.
  if (MustRunAlone(threadsPerGroup)) Commands().WriteEventWrite(Event::ComputeIdle);
}

HwlDeviceA::HwlDeviceA(DdiDevice& device) : HwlVariantDevice(device, WordsOf(device, ComputeVariantAWords)) {}

void HwlDeviceA::AdjustComputeProgramWord(u32& resources2, u32 threadsPerGroup) const {
  using compute_resources2::kSharedMemoryGranules;
  // A group that fits in one wave needs no minimum: with waves of 64 threads, 64 pass unchanged
  // and 65 do not.
  if (!Needs(MinimumSharedMemory) || threadsPerGroup <= Settings().waveSize) return;
  // Raises the field but never lowers it: 3 granules become 8, and 12 stay 12.
  kSharedMemoryGranules.Set(resources2, std::max(kSharedMemoryGranules.Get(resources2), kMinSharedGranules));
}

u32 HwlDeviceA::AdjustHullLdsSize(u32 hullConfig, u32 size) const {
  // One hull thread runs for each output control point of each patch: 17 patches of 4 points make
  // 68 threads, more than one wave of 64.
  const u32 threads = hull_config::kPatchCount.Get(hullConfig) * hull_config::kOutputControlPoints.Get(hullConfig);
  return Needs(MinimumSharedMemory) && threads > Settings().waveSize ? std::max(size, kMinSharedDwords) : size;
}

u32 HwlDeviceA::AdjustGsLdsSize(u32 size) const {
  // No thread count is known here, so the minimum holds whatever the size of the group.
  return Needs(MinimumSharedMemory) ? std::max(size, kMinSharedDwords) : size;
}

// The write takes only when another of the stage's registers is written, and then itself again.
void HwlDeviceA::WriteLocalProgramWord2(u32 value) {
  HwlDevice::WriteLocalProgramWord2(value);
  if (!Needs(RewriteLocalResources)) return;
  // LocalLimits gets the value of the initial state, so another value written there before does
  // not survive this call.
  Commands().SetShReg(ShReg::LocalLimits, InitialState().LocalStageLimits());
  HwlDevice::WriteLocalProgramWord2(value);
}

// Decided by the chip's family and not by a flag, so the overrides cannot change it.
bool HwlDeviceA::SupportsColorCompression() const { return !kLargeFamily120.Contains(Device().GetAdapter().Chip()); }

bool HwlDeviceA::CheckDrawLimit(const DrawShape& draw) const {
  return Needs(ResetSmallDraws) && (draw.vertexCount <= draw.primitivesPerGroup || draw.indirect);
}

HwlDeviceB::HwlDeviceB(DdiDevice& device) : HwlVariantDevice(device, WordsOf(device, ComputeVariantBWords)) {}

void HwlDeviceB::SyncOnMetadataChange(bool hasMetadata) {
  if (!Needs(SyncWhenMetadataEnds)) return;
  // Only the step from a target with metadata to one without it needs the sync; two targets in a
  // row without it cause one sync at most.
  if (lastTargetHadMetadata_ && !hasMetadata) {
    Commands().SurfaceSync(CacheAction::Depth | CacheAction::WaitDepthWrites, Stage::Executor);
  }
  lastTargetHadMetadata_ = hasMetadata;
}

bool HwlDeviceB::TargetNeedsMetadata(bool hasMetadata) const { return !Needs(SyncWhenMetadataEnds) || !hasMetadata; }

u32 HwlDeviceB::ClampForMode(u32 value, u32 mode) const {
  // In mode 4 a value of 3 becomes 2 and a value of 1 stays; other modes pass unchanged.
  return Needs(ClampInMode4) && mode == 4 ? std::min(value, 2u) : value;
}

bool HwlDeviceB::RemapTileMode(DriverTileMode& mode) const {
  const TileMode addressed = ToAddrTileMode(mode);
  // Only modes both macro-tiled and thick go on, so a false answer means that the mode was not
  // touched.
  if (!Needs(OneThickTileMode) || !IsMacroTiled(addressed) || !IsThick(addressed)) return false;
  mode = DriverTileMode::Thick2D;
  return true;
}

HwlDeviceC::HwlDeviceC(DdiDevice& device) : HwlVariantDevice(device, WordsOfC(device)) {}

void HwlDeviceC::OnDepthControlWritten(u32 pixelShaderControl) {
  if (!Needs(DepthRetest)) return;
  const bool retests = pixel_shader_control::kRetestsDepth.Get(pixelShaderControl);
  // Writes the field either way, so a shader that does not retest depth clears what the one before
  // it had set.
  depth_render_override::kRetestWorkaround.Set(rasterState_.depthRenderOverride, retests);
}

void HwlDeviceC::OnSampleCountSet(u32 forcedSamples) {
  // Also writes the cleared value, so that a return to 0 forced samples takes the bit back.
  coverage_control::kOverrasterizeAfterDepth.Set(rasterState_.coverageControl,
                                                 Needs(OverrasterizeAfterDepth) && forcedSamples != 0);
}

// The setting chooses between two remedies for empty waves.
void HwlDeviceC::AdjustStageEnable(u32& stageEnables, bool tessellation, bool geometry) const {
  // Remedy 0 turns on the local stage's bit, and only for tessellation without a geometry stage.
  if (Needs(EmptyWaves) && Settings().emptyWaveRemedy == 0 && tessellation && !geometry) {
    stageEnables |= stage_enables::kLocal(1);
  }
}

void HwlDeviceC::AdjustGroupLimit(u32& patches, bool geometry, u32 inputPoints, u32 outputPoints) const {
  // Remedy 1 puts a single patch in each group. Under remedy 0, or with a geometry stage, the
  // limit below can still apply.
  if (Needs(EmptyWaves) && Settings().emptyWaveRemedy == 1 && !geometry) {
    patches = 1;
  } else if (Needs(OneWaveOfPatches)) {
    // All points of a group's patches must fit in one wave: with waves of 64 threads, 3 input and
    // 4 output points allow 16 patches, so 40 become 16. The 1 keeps the division from failing
    // when both counts are 0.
    patches = std::min(patches, Settings().waveSize / std::max({inputPoints, outputPoints, 1u}));
  }
}

void HwlDeviceC::AdjustPacketAddressMode(GpuAddress& address, GpuAllocation* allocation) {
  // Without an allocation the address moves one 16-bit index past zero.
  if (Needs(NonZeroIndexBase) && !allocation) address = sizeof(u16);
}

// The swizzle moves the last macro-tiled level beyond its end.
void HwlDeviceC::PadSurfaceLayout(const SubresourcePlace& place, bool isLastMacroTiledMip,
                                  SurfaceLayoutInfo& layout) const {
  // Pads once for a resource: only the last slice, and only where there is a chain of at least two
  // levels.
  if (!Needs(PadMipTail) || !isLastMacroTiledMip || place.mipCount < 2 || place.slice + 1 != place.sliceCount) return;
  // The first subresource has its swizzle in its own layout; later ones are told it through the
  // place.
  const u64 swizzle = place.mip == 0 && place.slice == 0 ? layout.swizzle : place.firstSwizzle;
  // The swizzle counts units of the shifted base address, so the shift turns it into bytes, in 64
  // bits.
  layout.surfaceSize += swizzle << kBaseAddressShift;
  // The padding can leave the size unaligned, so it is rounded up after the addition and not
  // before.
  if (place.isPaged) layout.surfaceSize = AlignUp<u64>(layout.surfaceSize, layout.baseAlignment);
}

// Replaces the base's hook without calling it, so the index type is not rewritten and small
// instances are not flushed on this device; no table entry for its family sets those flags.
void HwlDeviceC::OnDrawStateWritten(const DrawShape&) {
  if (Needs(ShaderWorkaround::ResetPrimitiveId)) Commands().SetContextReg(ContextReg::PrimitiveIdReset, 0);
}

}  // namespace qor
