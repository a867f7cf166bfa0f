// The object behind the runtime's device handle. It lives in the runtime's memory and owns all else of the device.
#pragma once

#include <atomic>
#include <optional>
#include <string_view>

#include "driver/services/containers/ptr_list.h"
#include "driver/services/heap.h"
#include "driver/services/interface_level.h"
#include "driver/services/lock.h"
#include "interface/adapter.h"
#include "interface/kernel_escape.h"

namespace qor {

class Adapter;
class CoreDevice;
namespace test {
struct DeviceFlagsAccess;
}
class Ddi12Device;
class FormatTable;
class LayerChain;
struct DxgiCallbacks;
struct SettingsBlock;
enum class ProfileKind : u32;

enum class DeviceFlag : u32 {
  ThreadSafe = 1 << 0,          // its checked locks are active
  Shared = 1 << 1,              // it uses its companion's format table and capability answer
  SynchronousCompile = 1 << 2,  // every device has it: its shaders compile on the thread that asks
  Flag3 = 1 << 3,
  Linked = 1 << 5,
  Flag6 = 1 << 6,
  Flag7 = 1 << 7,
  Flag8 = 1 << 8,
  Flag9 = 1 << 9,
  Flag20 = 1 << 20,
};
QOR_FLAGS(DeviceFlag)

// A semaphore of the kernel-mode driver.
struct SyncObject {
  KernelHandle handle = 0;
  bool borrowed = false;  // the handle is someone else's to destroy
};

struct OutputMode {
  u32 kind = 0;
  u32 count = 1;
};
OutputMode MapOutputMode(u32 modeIndex);

// Names an application's profile in the kernel-mode driver.
struct RegistryBlob {
  explicit operator bool() const { return key != 0 && size != 0; }

  u64 key = 0;
  u32 size = 0;
};

class DdiDevice {
 public:
  static DdiDevice& From(ddi::HDevice handle) { return *static_cast<DdiDevice*>(handle.memory); }

  explicit DdiDevice(Adapter& adapter, DdiDevice* companion = nullptr);
  ~DdiDevice();

  // Sharing needs a companion.
  HResult Init(const CreateDeviceArgs& args, bool share = false);

  Adapter& GetAdapter() const { return adapter_; }
  const SettingsBlock& Settings() const { return settings_; }
  DdiDevice* Companion() const { return companion_; }
  const FormatTable& Formats() const { return *formatTable_; }
  LayerChain& Chain() const { return *chain_; }
  // False while no chain is built, and after the chain's core device failed.
  bool HasCore() const;
  CoreDevice& Core() const;
  // Null below the Direct3D 12 interface.
  Ddi12Device* Ddi12() const { return ddi12Device_; }

  RuntimeHandle RuntimeDevice() const { return runtimeDevice_; }
  const KernelCallbacks& Kernel() const { return *kernelCallbacks_; }
  const CoreLayerCallbacks& CoreLayer() const { return *coreLayerCallbacks_; }
  // Null where the runtime offers none.
  const StateReplayCallbacks* StateReplay() const { return stateReplayCallbacks_; }
  // Null where the runtime offers none; nothing can be presented without them.
  const DxgiCallbacks* Dxgi() const { return dxgiCallbacks_; }
  // Reports the failure of an entry that has no result of its own.
  void SetError(HResult error) const;

  InterfaceLevel Level() const { return level_; }
  RuntimeKind Kind() const { return runtimeKind_; }
  bool Has(DeviceFlag flag) const { return flags_.Has(flag); }
  bool IsThreadSafe() const { return Has(DeviceFlag::ThreadSafe); }
  u32 InterfaceNumber() const { return interfaceNumber_; }
  u32 InterfaceVersion() const { return interfaceVersion_; }
  Flags<CreateDeviceFlag> CreateFlags() const { return createFlags_; }
  bool CapabilityAnswer() const { return capabilityAnswer_; }

  Lock& DeviceLock() { return deviceLock_; }
  // Counts a submission and answers how many there have been.
  u32 CountSubmission() { return ++submissionCount_; }

  // Null on failure. What the caller adds to SyncObjects is destroyed with the device at the latest.
  SyncObject* CreateSyncObject(u32 maximumCount);
  void DestroySyncObject(SyncObject* object);
  PtrList<SyncObject>& SyncObjects() { return syncObjects_; }

  // The payload comes back as the kernel-mode driver left it, also on failure.
  HResult SendEscape(const EscapeArgs& args) const;
  template <typename Payload>
  HResult SendEscape(Payload* payload, Flags<EscapeFlag> flags = {}, ContextHandle context = 0) const {
    return SendEscape({runtimeDevice_, flags, payload, sizeof(Payload), context});
  }

  RegistryBlob QueryRegistryBlob(std::u16string_view modulePath, ProfileKind kind) const;
  // `destination` has room for the blob's size.
  HResult ReadRegistryBlob(const RegistryBlob& blob, void* destination) const;

  // Asks the kernel-mode driver once, and again only after ForgetOutputMode.
  const OutputMode& QueryOutputMode();
  void ForgetOutputMode() { outputMode_.reset(); }
  bool HasOutputMode();

 private:
  // Tests reach the flags that no creation sets.
  friend struct test::DeviceFlagsAccess;

  void DeriveFlags(bool share);
  void DeriveFlag3();
  HResult CreateFormatTable();
  bool AnswerCapability() const;
  // Makes chain_ and the layers in it.
  HResult BuildLayerChain();
  void DestroyLayerChain();

  Adapter& adapter_;
  const SettingsBlock& settings_;
  DdiDevice* const companion_;
  RuntimeHandle runtimeDevice_ = nullptr;
  const KernelCallbacks* kernelCallbacks_ = nullptr;
  const CoreLayerCallbacks* coreLayerCallbacks_ = nullptr;
  const StateReplayCallbacks* stateReplayCallbacks_ = nullptr;
  const DxgiCallbacks* dxgiCallbacks_ = nullptr;

  InterfaceLevel level_ = InterfaceLevel::D3d10;
  RuntimeKind runtimeKind_ = RuntimeKind::Tier1;
  Flags<DeviceFlag> flags_;
  u32 interfaceNumber_ = 0;
  u32 interfaceVersion_ = 0;
  Flags<CreateDeviceFlag> createFlags_;
  bool capabilityAnswer_ = false;
  std::optional<OutputMode> outputMode_;
  std::atomic<u32> submissionCount_ = 0;

  Lock deviceLock_;
  PtrList<SyncObject> syncObjects_;
  Owned<FormatTable> ownFormatTable_;
  const FormatTable* formatTable_ = nullptr;
  // Plain pointers, because what they name still uses them while it is being destroyed.
  LayerChain* chain_ = nullptr;
  Ddi12Device* ddi12Device_ = nullptr;
};

}  // namespace qor
