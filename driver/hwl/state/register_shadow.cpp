// The shadow's layout, and which registers are loaded from it.
#include "driver/hwl/state/register_shadow.h"

#include <cstring>

#include "driver/hwl/hwl_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using namespace pm4;

// Creates one allocation that mirrors the registers and writes the packets that load them back
// from it. The configuration area comes first, then the context and the shader registers, and the
// range tables name what is loaded from them. Init settles which kinds are shadowed and has to run
// before the write methods. WriteConfigLoads and WriteComputeLoad check those kinds, but
// WriteStateLoads loads the context and graphics registers without asking, so it must be called
// only when the shadow exists.
constexpr u32 kConfigAreaBytes = 20480;
constexpr u32 kUserConfigAreaBytes = 32768;
constexpr u32 kContextAreaBytes = 16384;
constexpr u32 kShaderAreaBytes = 4096;

constexpr RegisterRange From(ContextReg first, u32 count) { return {ToUnderlying(first), count}; }
constexpr RegisterRange From(ShReg first, u32 count) { return {ToUnderlying(first), count}; }
// A configuration register carries its absolute number, while a range counts from the start of its
// register space, as the enumerators of the other two already do.
constexpr RegisterRange From(ConfigReg first, u32 count) { return {first.oldNumber - kConfigSpace, count}; }

// clang-format off
constexpr RegisterRange kContextRanges[] = {
    From(ContextReg::DepthRenderControl,    34),
    From(ContextReg::WindowOffset,          4),
    From(ContextReg::EdgeRule,              74),
    From(ContextReg::StreamOutBases2,       2),
    From(ContextReg::MaxVertexIndex,        111),
    From(ContextReg::PixelAttributes,       53),
    From(ContextReg::BlendControls,         8),
    From(ContextReg::DepthControl,          9),
    From(ContextReg::PointSize,             3),
    From(ContextReg::MaxTessellationFactor, 2),
    From(ContextReg::GeometryMode,          12),
    From(ContextReg::PrimitiveIdEnable,     1),
    From(ContextReg::PrimitiveIdReset,      1),
    From(ContextReg::RestartEnable,         66),
    From(ContextReg::CentroidPriority,      154),
};

// From each stage's limits to the end of its user data.
constexpr RegisterRange kGraphicsShaderRanges[] = {
    From(ShReg::PixelLimits,  21), From(ShReg::VertexLimits, 22), From(ShReg::GeometryLimits, 21),
    From(ShReg::ExportLimits, 21), From(ShReg::HullLimits,   21), From(ShReg::LocalLimits,    21),
};

constexpr RegisterRange kComputeShaderRanges[] = {
    From(ShReg::ComputeStart,  6), From(ShReg::ComputeProgram,  2), From(ShReg::ComputeResources, 2),
    From(ShReg::ComputeLimits, 6), From(ShReg::ComputeUserData, 16),
};

constexpr RegisterRange kConfigRanges[] = {
    From(config::kStreamOutControl, 1), From(config::kStageRingSizes, 2), From(config::kFactorRingSize, 1),
    From(config::kHullBuffers,      1), From(config::kFactorRingBase, 1), From(config::kRegister2542,   2),
};
// clang-format on

constexpr u32 LoadDwords(std::span<const RegisterRange> ranges) { return u32(3 + 2 * ranges.size()); }

// Six ranges need 3 + 2 * 6 = 15 dwords. The room is a bound, not an exact size, because
// WriteConfigLoads may write LoadConfigShadow instead.
static_assert(HwlRegisterShadow::kConfigLoadRoom.dwords[0] >= LoadDwords(kConfigRanges));
static_assert(HwlRegisterShadow::kComputeLoadRoom.dwords[0] == LoadDwords(kComputeShaderRanges));
// 15, 6 and 5 ranges give 33 + 15 + 13 = 61 dwords, so a range added to a table needs more room in
// the header too.
static_assert(HwlRegisterShadow::kStateLoadRoom.dwords[0] ==
              LoadDwords(kContextRanges) + LoadDwords(kGraphicsShaderRanges) + LoadDwords(kComputeShaderRanges));

}  // namespace

bool UsesRegisterShadow(const SettingsBlock& settings) {
  return StateShadowing(settings.stateShadowingMode) == StateShadowing::InMemory;
}

HResult HwlRegisterShadow::Init() {
  using enum ShadowKind;
  if (!UsesRegisterShadow(device_.Settings())) return HResult::Ok;
  const bool isOld = device_.Settings().oldPacketSet;
  // Puts the context area at byte 20480 or 32768, and the shader area 16384 bytes after that.
  configBytes_ = isOld ? kConfigAreaBytes : kUserConfigAreaBytes;
  // Comes before the kinds are set, so that a failure leaves none of them claimed.
  QOR_TRY(CreateMemory(configBytes_ + kContextAreaBytes + kShaderAreaBytes));
  kinds_ = {isOld ? Config : UserConfig, Context, GraphicsShader};
  kinds_.Set(ComputeShader, device_.HasStage(StageCode::Compute));
  return HResult::Ok;
}

HResult HwlRegisterShadow::CreateMemory(u32 size) {
  memory_ =
      CreateAllocation(device_.Memory(), {.size = size,
                                          .alignment = 256,
                                          .flags = AllocationFlag::CpuVisible,
                                          .segments = {MemorySegment::LocalVisible, MemorySegment::SystemUncached}});
  void* mapping = memory_ ? memory_->Map(MapFlag::NeverPersistent) : nullptr;
  if (!mapping) return HResult::OutOfMemory;
  // A load may come before anything was mirrored, and would otherwise fill the registers with
  // whatever the memory held.
  std::memset(mapping, 0, size);
  memory_->Unmap();
  return HResult::Ok;
}

GpuLocation HwlRegisterShadow::ShaderArea() const { return {memory_.get(), configBytes_ + kContextAreaBytes}; }

void HwlRegisterShadow::WriteConfigLoads() {
  HwlCmdBuffer& stream = device_.Commands();
  // Init sets at most one of the two configuration kinds, so a single load is written, or none
  // without a shadow. Both forms read from the start of the allocation, where the configuration
  // area lies.
  if (kinds_.Has(ShadowKind::Config)) stream.LoadRegisters(Opcode::LoadConfigReg, {memory_.get()}, kConfigRanges, {});
  if (kinds_.Has(ShadowKind::UserConfig)) stream.LoadConfigShadow({memory_.get()});
}

void HwlRegisterShadow::WriteStateLoads() {
  HwlCmdBuffer& stream = device_.Commands();
  stream.LoadRegisters(Opcode::LoadContextReg, ContextArea(), kContextRanges, {});
  stream.LoadRegisters(Opcode::LoadShReg, ShaderArea(), kGraphicsShaderRanges, {});
  WriteComputeLoad(stream);
}

// Writes to the caller's stream, not necessarily the device's own, and reads the same shader area
// as the graphics stages.
void HwlRegisterShadow::WriteComputeLoad(HwlCmdBuffer& stream) {
  if (!kinds_.Has(ShadowKind::ComputeShader)) return;
  stream.LoadRegisters(Opcode::LoadShReg, ShaderArea(), kComputeShaderRanges, {.compute = true});
}

}  // namespace qor
