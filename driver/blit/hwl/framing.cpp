// What comes before and after every draw or dispatch of the blit library: waits, cache actions and default state.
#include <bit>

#include "driver/blit/hwl/engine_context.h"
#include "driver/pm4/fixed_state.h"
#include "driver/pm4/register_fields.h"

namespace qor {

using namespace pm4;

namespace {

using enum ContextReg;

constexpr Flags<CacheAction> kTextureCaches = CacheAction::Vector | CacheAction::Shared;
constexpr Flags<CacheAction> kTargetCaches = kAllCacheActions.Without(kShaderCaches);
constexpr u32 kOrigin = scissor::kIgnoreWindowOffset(1), kOne = FloatBits(1.0f);
constexpr u32 kNormalColorMode = 1 << 4;

// clang-format off
constexpr ContextValue kVertexDefaults[] = {
    {MinVertexIndex, 0}, {IndexOffset, 0}, {RestartIndex, 0}, {OutputPathControl, 0}, {GeometryMode, 0},
    {PrimitiveIdEnable, 0}, {RestartEnable, 0}, {StageConfig, 0}, {VertexCounting, 0}, {StageEnables, 0},
    {StreamOutConfig, 0}, {StreamOutBuffers, 0}, {MaxVertexIndex, ~0u},
};
constexpr ContextValue kRasterDefaults[] = {
    {WindowScissor, kOrigin}, {WindowScissor + 1, scissor::kFarthestCorner},
    {ScreenOffset, 0},
    {TargetScissor, kOrigin}, {TargetScissor + 1, scissor::kFarthestCorner},
    {ViewportScissors, kOrigin}, {ViewportScissors + 1, scissor::kFarthestCorner},
    {ViewportDepthRanges, 0}, {ViewportDepthRanges + 1, kOne},
    {VertexOutputs, 0}, {NanControl, 0},
    {DepthBiasFormat, 0}, {DepthBiasClamp, 0},
    {DepthBiasClamp + 1, 0}, {DepthBiasClamp + 2, 0}, {DepthBiasClamp + 3, 0}, {DepthBiasClamp + 4, 0},
    {EdgeRule, 0xAA99AAAA},  // top-left
    {VertexRounding, 5},     // pixel centres at halves, rounded to even
    {GuardBand, kOne}, {GuardBand + 1, kOne}, {GuardBand + 2, kOne}, {GuardBand + 3, kOne},
};
constexpr ContextValue kOldDefaults[] = {{OldWaveLimits, 0}, {OldWaveLimits + 1, 0}};
constexpr ContextValue kTargetDefaults[] = {{AlphaToCoverage, 0}, {DepthInfo, 0}, {StencilInfo, 0}};
// clang-format on

// Where the library differs from the cleared state too.
constexpr ContextValue kBlitState[] = {
    {SampleMask, ~0u},
    {SampleMask + 1, ~0u},
    {ClipControl, clip_control::kDepthFromZero(1) | 1 << 16},  // and no clipping at all
    {RasterControl, raster_control::kFrontIsClockwise(1)},
    // The shaders' positions are pixels and depth already: no viewport transform and no division by w.
    {ViewportControl, viewport_control::kPreTransformed},
    {CountControl, 1},  // occlusion queries see nothing of it
};

void Write(BlitEngineContext& engine, std::span<const ContextValue> values) {
  for (const ContextValue& entry : values) engine.WriteSetContextReg(entry.reg, entry.value);
}

// A retyped surface needs the synchronisation whoever else has promised to provide it.
bool Skips(const BlitOperation& op, BlitFlag sync) { return op.Has(sync) && !op.Has(BlitFlag::Retyped); }

}  // namespace

void BlitEngineContext::WaitForIdle() {
  constexpr u32 kFenceArmed = 0x11111111;
  const BlitMemory fence = device_.Fence();
  WriteData(fence, {kFenceArmed}, UsesAcquireForm() ? DataDestination::Memory : DataDestination::SynchronousMemory,
            Stage::Executor);
  UsesAcquireForm() ? WriteReleaseMemFence(fence) : WriteEndOfPipeFence(fence);
  WriteWaitFence(fence);
}

void BlitEngineContext::BeginOperation(const BlitOperation& op) {
  constexpr u32 kCountersStopped = 2;
  if (!device_.Has(BlitOption::ComputeEngines)) {
    const u32 shadows = op.path == BlitPath::Compute ? device_.ShadowMask() : 0;
    WriteContextControl(shadows == 0, shadows);
  }
  BeginOperationSync(op);
  if (!device_.Has(BlitOption::KeepStatistics)) WriteEventWrite(Event::StopStatistics);
  if (!device_.Has(BlitOption::KeepCounters)) {
    WriteEventWrite(kStopCountersEvent);
    WriteSetConfigReg(config::kCounterControl, kCountersStopped);
  }
}

namespace {

// Where every pass starts before its operation sets its own state: no hierarchical depth or stencil tests, colour
// written as drawn through the copying raster operation, and the scan converter's walk with its raster-override bit
// (3), which an operation that overrides the raster configuration clears.
BlitStateImage ResetStateImage() {
  constexpr u32 kNoHierarchicalTests = 1 << 1 | 1 << 3 | 1 << 5;
  constexpr u32 kExtraColorControl = 0x12;  // written only where the chip has the register
  constexpr u32 kResetCoverage = 1 << 16;
  constexpr u32 kResetModeControl1 = 0x060201B8;
  BlitStateImage image;
  image.renderOverride = kNoHierarchicalTests;
  image.extraColorControl = kExtraColorControl;
  image.aaControl = kResetCoverage;
  image.colorControl = kNormalColorMode;
  color_control::kRasterOp.Set(image.colorControl, color_control::kCopySource);
  image.modeControl1 = kResetModeControl1;
  return image;
}

}  // namespace

void BlitEngineContext::BeginGraphicsOperation(const BlitOperation& op) {
  draw.image = ResetStateImage();
  draw.ResetStages();
  BeginOperation(op);
  WritePendingTileModes();
  if (op.Has(BlitFlag::KeepState)) return;
  WriteDefaultContextState();
  if (const auto beginCompute = device_.Callbacks().beginCompute) beginCompute(*stream_, false);
}

void BlitEngineContext::BeginOperationSync(const BlitOperation& op) {
  if (Skips(op, BlitFlag::SkipStartSync)) {
    if (op.kind == BlitKind::Decompress) WaitForIdle();
    return;
  }
  WaitForIdle();
  WriteEventWrite(Event::ComputeIdle);
  WriteSurfaceSync(kShaderCaches);
}

void BlitEngineContext::EndOperationSync(const BlitOperation& op) {
  if (Skips(op, BlitFlag::SkipEndSync) && op.kind != BlitKind::Decompress) return;
  IsOneOf(op.kind, BlitKind::ExpandMetadata, BlitKind::Decompress) ? WaitForIdle() : WriteSurfaceSync(kTargetCaches);
  if (op.Has(BlitFlag::Retyped)) WriteSurfaceSync(kTextureCaches);
}

void BlitEngineContext::EndComputeOperation(const BlitOperation& op) {
  if (op.Has(BlitFlag::SkipEndSync)) return;
  WriteEventWrite(Event::ComputeIdle);
  WriteSurfaceSync(kTextureCaches);
}

void BlitEngineContext::WritePendingTileModes() {
  u32 reg = config::kTileModes.oldNumber + SpareTileModes::kFirstIndex;
  for (std::optional<u32>& word : spareTileModes.pending) {
    if (word) WriteSetConfigReg({reg, 0}, *word);
    word.reset();
    ++reg;
  }
}

void BlitEngineContext::WriteDefaultContextState() {
  device_.Has(BlitOption::ClearStateDefaults) ? WriteClearState() : WriteExplicitDefaults();
  WriteNumInstances();
  Write(*this, kBlitState);
}

void BlitEngineContext::WriteExplicitDefaults() {
  constexpr u32 kColorTargetCount = 8;
  const u32 vertexCacheSize = device_.Chip().isNewest ? 32 : 16;
  Write(*this, kVertexDefaults);
  WriteSetContextReg(VertexReuseDepth, vertexCacheSize - 2);
  WriteSetContextReg(VertexReleaseDistance, vertexCacheSize);
  Write(*this, kRasterDefaults);
  if (!device_.Chip().isLater) Write(*this, kOldDefaults);
  Write(*this, kTargetDefaults);
  for (u32 target = 0; target < kColorTargetCount; ++target)
    WriteSetContextReg(ColorTargetReg(target, ColorField::Info), 0);
}

void BlitEngineContext::WriteComputeDefaults() {
  WriteSetShRegs(ShReg::ComputeStart, {0, 0, 0});
  // No limits, every unit of each shader engine, and between the masks no scratch ring.
  if (device_.Chip().isLater)
    return WriteSetShRegs(ShReg::ComputeLimits, {0, kAllUnits, kAllUnits, 0, kAllUnits, kAllUnits});

  constexpr u32 kWavesPerUnit = 40;
  u32 units = 0;
  for (u32 mask : device_.Gpu().activeUnitMasks) units += u32(std::popcount(u16(mask)));
  WriteSetShRegs(ShReg::OldComputeLastWave, {Bits<0, 12>(kWavesPerUnit * units - 1)});
  WriteSetShRegs(ShReg::ComputeLimits, {0, kAllUnits, kAllUnits, 0});
}

}  // namespace qor
