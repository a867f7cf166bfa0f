// The library's two exports, and the adapter function table.
#include "driver/services/adapter.h"
#include "driver/services/ddi_adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/trace/trace.h"
#include "interface/adapter.h"

namespace qor {
namespace {

DdiAdapter& AdapterOf(HAdapter handle) { return *static_cast<DdiAdapter*>(handle.memory); }

size_t CalcPrivateDeviceSize(HAdapter, const CreateDeviceArgs*) { return sizeof(DdiDevice); }

void DestroyDeviceEntry(ddi::HDevice device) { std::destroy_at(&DdiDevice::From(device)); }

HResult CreateDeviceEntry(HAdapter adapter, const CreateDeviceArgs* args) {
  if (!adapter) return HResult::Fail;
  AdapterOf(adapter).NoteDeviceCreation(*args);
  DdiDevice* device = ::new (args->device.memory) DdiDevice(AdapterOf(adapter).Parent());
  if (device->Init(*args) == HResult::Ok) return HResult::Ok;
  DestroyDeviceEntry(args->device);
  return HResult::Fail;
}

HResult CloseAdapterEntry(HAdapter adapter) {
  Delete(&AdapterOf(adapter).Parent());
  return HResult::Ok;
}

HResult GetSupportedVersions(HAdapter, u32* count, u64* versions) {
  if (versions) {
    versions[0] = u64{kD3d12Interface} << 32 | kD3d12InterfaceVersion;
  } else {
    *count = 1;
  }
  return HResult::Ok;
}

HResult GetCapsEntry(HAdapter adapter, const GetCapsArgs* args) { return AdapterOf(adapter).GetCaps(*args); }

// The driver has no optional tables.
HResult GetOptionalTables(HAdapter) { return HResult::Ok; }

HResult FillDdiTableEntry(HAdapter adapter, DdiTableType type, void* table, size_t size, u32 listType,
                          RuntimeHandle runtimeTable) {
  return AdapterOf(adapter).FillDdiTable(type, table, size, listType, runtimeTable);
}

constexpr AdapterFuncs kAdapterFuncs{
    .calcPrivateDeviceSize = CalcPrivateDeviceSize,
    .createDevice = CreateDeviceEntry,
    .closeAdapter = CloseAdapterEntry,
    .getSupportedVersions = GetSupportedVersions,
    .getCaps = GetCapsEntry,
    .getOptionalTables = GetOptionalTables,
    .fillDdiTable = FillDdiTableEntry,
    .destroyDevice = DestroyDeviceEntry,
};

bool AttachLibrary() {
  if (!PrivateHeapCreate()) return false;
  if (TraceProviderCreate() == HResult::Ok) return true;
  PrivateHeapDestroy();
  return false;
}

void UnloadLibrary() {
  TraceProviderDestroy();
  PrivateHeapDestroy();
}

}  // namespace

i32 DllMain(void*, AttachReason reason, void* reserved) {
  if (reason == AttachReason::ProcessAttach) return AttachLibrary();
  // When the process ends, its other threads may have died holding a lock: touch nothing.
  if (reason == AttachReason::ProcessDetach && !reserved) UnloadLibrary();
  return true;
}

HResult OpenAdapter12(OpenAdapterArgs* args) {
  Owned<Adapter> adapter = MakeOwned<Adapter>(args->runtimeAdapter, *args->callbacks);
  if (!adapter) return HResult::OutOfMemory;
  QOR_TRY(adapter->Init());
  *args->funcs = kAdapterFuncs;
  QOR_TRY(adapter->OpenDdiAdapter());
  args->adapter = {&adapter.release()->Ddi()};
  return HResult::Ok;
}

}  // namespace qor
