// The factory of the one GPU family that the hardware layer serves.
#include "driver/services/hwl_factory.h"

#include "driver/formats/format_table.h"
#include "driver/hwl/hwl_app_profile.h"
#include "driver/hwl/hwl_blit_client.h"
#include "driver/hwl/query/hwl_query.h"
#include "driver/hwl/resource/hwl_surface_addressing_client.h"
#include "driver/hwl/resource/hwl_views.h"
#include "driver/hwl/resource/usage_tracker.h"
#include "driver/hwl/shader/hwl_compiler_pool.h"
#include "driver/hwl/variants/variant_devices.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/hwl_settings.h"

namespace qor {
namespace {

// The device's size is that of its variant.
constexpr u32 kPlainDeviceBytes = 13576;
constexpr u32 kVariantDeviceBytes = 13592;  // variants A and C
constexpr u32 kVariantBDeviceBytes = 13600;
// Of the views that draws write, by the kind that the request asks for.
constexpr u32 kBufferUnorderedAccessViewBytes = 160;
constexpr u32 kTextureUnorderedAccessViewBytes = 168;
constexpr u32 kColorTargetViewBytes = 176;
constexpr u32 kBufferResourceViewBytes = 152;
constexpr u32 kTextureResourceViewBytes = 168;

Owned<HwlDevice> MakeDevice(DdiDevice& device) {
  const SettingsBlock& settings = device.Settings();
  if (!settings.deviceVariantsEnable) return MakeOwned<HwlDevice>(device);
  if (settings.variantA) return MakeOwned<HwlDeviceA>(device);
  if (settings.variantB) return MakeOwned<HwlDeviceB>(device);
  return MakeOwned<HwlDeviceC>(device);
}

class HwlFactory final : public HwlFactoryBase {
 public:
  explicit HwlFactory(ProfilerMaker makeProfiler) : makeProfiler_(makeProfiler) {}

  Owned<CoreDevice> CreateDevice(DdiDevice& device) const override {
    Owned<HwlDevice> hardware = MakeDevice(device);
    if (hardware) hardware->SetProfilerMaker(makeProfiler_);
    return hardware;
  }

  Owned<SurfaceAddressingClient> CreateAddressingClient(const CoreDevice& device) const override {
    return MakeOwned<HwlSurfaceAddressingClient>(device.Settings().oldPacketSet);
  }

  Owned<SubresourceStateTracker> CreateTrackingObject(CoreDevice& device) const override {
    return MakeOwned<HwlResourceUsageTracker>(static_cast<HwlDevice&>(device));
  }

  Owned<HwlSettings> CreateSettings(const Adapter& adapter) const override { return MakeOwned<HwlSettings>(adapter); }

  Owned<BlitClient> CreateBlitClient(CoreDevice& device) const override { return MakeOwned<HwlBlitClient>(device); }

  Owned<AppProfile> CreateAppProfile() const override { return MakeOwned<HwlAppProfile>(); }

  Owned<FormatTable> CreateFormatTable(const DdiDevice& device) const override {
    return MakeOwned<HwlFormatTable>(FormatTableConfig{
        .featureTier = ToUnderlying(device.Kind()),
        .hideVideoFormats = device.Level() == InterfaceLevel::D3d12,
        .internalFormatCodes = device.GetAdapter().Has(AdapterCap::InternalFormatCodes),
        .qualityLevels = device.Settings().qualityLevelOverride,
        .extraCoverageSamples = device.Settings().fragmentMaskEnable,
    });
  }

  Owned<CmdStream> CreateStream(CoreDevice& device, const StreamRequest& request) const override {
    const SettingsBlock& settings = device.Settings();
    const bool usesConstantEngine = request.engine == EngineType::Main && settings.constantRamEnable;
    const u32 subStreams = !usesConstantEngine ? 1 : settings.constantEnginePreambleEnable ? 3 : 2;
    return MakeOwned<HwlCmdBuffer>(device, static_cast<HwlDevice&>(device),
                                   DescribeStream(device, request, subStreams));
  }

  Owned<CompilerPool> CreateCompilerPool(CoreDevice& device) const override {
    const AdapterChipBlock& chip = device.Device().GetAdapter().Chip();
    return MakeOwned<HwlCompilerPool>(device, GetHwlCompilePoolConfig(&device.Device(), chip.Id()));
  }

  u32 DeviceSize(const DdiDevice& device) const override {
    const SettingsBlock& settings = device.Settings();
    if (!settings.deviceVariantsEnable) return kPlainDeviceBytes;
    return !settings.variantA && settings.variantB ? kVariantBDeviceBytes : kVariantDeviceBytes;
  }

  u32 TargetViewSize(const ViewRequest& request) const override {
    if (!(request.flags & ToUnderlying(kUnorderedAccessFlag))) return kColorTargetViewBytes;
    return request.dimension == ViewDimension::Buffer ? kBufferUnorderedAccessViewBytes
                                                      : kTextureUnorderedAccessViewBytes;
  }

  u32 ResourceViewSize(ViewDimension dimension) const override {
    return dimension == ViewDimension::Buffer ? kBufferResourceViewBytes : kTextureResourceViewBytes;
  }

  u32 QuerySize(const CoreDevice& device, QueryType type) const override { return GetHwlQuerySize(device, type); }

 protected:
  u32 SizeOf(const HwlObjectSizes& sizes) const override { return sizes.hardware; }

 private:
  const ProfilerMaker makeProfiler_;
};

}  // namespace

Owned<HwlFactoryBase> CreateHwlFactory(u32 gpuFamily, ProfilerMaker makeProfiler) {
  return gpuFamily == kServedGpuFamily ? MakeOwned<HwlFactory>(makeProfiler) : nullptr;
}

}  // namespace qor
