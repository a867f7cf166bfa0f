// Opens the DDI adapter and fills the runtime's function tables.
#include "driver/services/ddi_adapter.h"

#include "driver/d3d12/entry_points.h"
#include "driver/device/surface_addressing_client.h"
#include "driver/formats/layout/gpu_addressing.h"
#include "driver/front/dxgi_entries.h"
#include "driver/services/adapter.h"
#include "driver/services/system/text.h"
#include "interface/d3d12/function_tables.h"

namespace qor {
namespace {

template <typename Table>
HResult FillTable(void (*fill)(const DdiSettings&, Table&), const DdiSettings& settings, void* table, size_t size) {
  if (size < sizeof(Table)) return HResult::InvalidArg;
  fill(settings, *static_cast<Table*>(table));
  return HResult::Ok;
}

}  // namespace

DdiAdapter::DdiAdapter(Adapter& parent) : parent_(parent) {}
DdiAdapter::~DdiAdapter() = default;

HResult DdiAdapter::Open() {
  QOR_TRY(info_.Query(parent_.RuntimeAdapter(), parent_.Callbacks()));
  for (u32 i = 0; i < GpuCount(); ++i) {
    Gpu& gpu = gpus_[i];
    // A registry that cannot be read leaves every setting at its default.
    static_cast<void>(gpu.registry.Open(FieldText(info_.Caps(i).registryPath)));
    gpu.info = HwlZuGpuInfo(info_.Caps(i), info_.Chip(i), &gpu.registry, i);
  }
  settings_ = DdiSettings::Read(gpus_[0].registry, MergeGpuFeatures());
  for (u32 i = 0; i < GpuCount(); ++i) QOR_TRY(CreateAddressing(gpus_[i]));
  return HResult::Ok;
}

HResult DdiAdapter::CreateAddressing(Gpu& gpu) const {
  SurfaceCaps caps;
  caps.flags.Set(SurfaceCap::PagedTilesByDefault, settings_.pagedTilesByDefault);
  caps.flags.Set(SurfaceCap::AddressEquations, settings_.layoutPatternsEnable);
  gpu.info.GetSurfaceCaps(caps);
  gpu.addressing = MakeOwned<GpuAddressingContext>();
  if (!gpu.addressing) return HResult::Fail;
  const Status status = CreateGpuAddressing(*gpu.addressing, gpu.info, caps, SurfaceAddressingClient::kHeapCallbacks);
  return status == Status::Ok ? HResult::Ok : HResult::Fail;
}

GpuFeatures DdiAdapter::MergeGpuFeatures() const {
  GpuFeatures features = GpuInfo(0).Features();
  for (u32 i = 1; i < GpuCount(); ++i) features = Least(features, GpuInfo(i).Features());
  return features;
}

HResult DdiAdapter::FillDdiTable(DdiTableType type, void* table, size_t size, u32 listType,
                                 RuntimeHandle runtimeTable) {
  switch (type) {
    case DdiTableType::Device: return FillTable(FillDeviceFuncs, settings_, table, size);
    case DdiTableType::CommandQueue: return FillTable(FillCommandQueueFuncs, settings_, table, size);
    case DdiTableType::CommandList:
      if (listType >= commandListTables_.size()) return HResult::InvalidArg;
      QOR_TRY(FillTable(FillCommandListFuncs, settings_, table, size));
      commandListTables_[listType] = runtimeTable;
      return HResult::Ok;
    case DdiTableType::Dxgi:
      if (size < sizeof(DxgiFuncs)) return HResult::InvalidArg;
      FillDxgiFuncs(*static_cast<DxgiFuncs*>(table));
      return HResult::Ok;
  }
  return HResult::Fail;
}

}  // namespace qor
