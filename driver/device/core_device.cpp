// Bringing the core device up, and taking it down.
#include "driver/device/core_device.h"

#include "driver/device/blit_client/blit_client.h"
#include "driver/device/compute_link.h"
#include "driver/device/copy_helper.h"
#include "driver/device/draw_helper.h"
#include "driver/device/sibling/sibling_bridge.h"
#include "driver/device/state_tracker.h"
#include "driver/device/surface_addressing_client.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/memory/vid_mem_manager.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/hwl_factory.h"
#include "driver/services/settings/settings_block.h"
#include "driver/shader/compiler_pool.h"
#include "driver/shader/shader_instance_mgr.h"

namespace qor {
namespace {

// The core device's operations are numbered on from the layer interface's, without a gap.
constexpr bool IsDense(std::initializer_list<CoreOp> slots) {
  u32 expected = kFirstCoreOp;
  for (CoreOp slot : slots) {
    if (ToUnderlying(slot) != expected++) return false;
  }
  return expected == kFirstCoreOp + kCoreOpCount;
}
static_assert(IsDense({
#define QOR_CORE_OP(slot, name, member) CoreOp::name,
#define QOR_UNBUILT_CORE_OP(slot, name) CoreOp::name,
#include "driver/device/core_operations.def"
}));

DeviceLimits LimitsOf(RuntimeKind kind) {
  const bool aboveFirstTier = kind >= RuntimeKind::Tier2;
  return {aboveFirstTier, aboveFirstTier ? 32u : 16u, aboveFirstTier, kind >= RuntimeKind::Tier4 ? 64u : 8u};
}

}  // namespace

CoreDevice::CoreDevice(DdiDevice& device)
    : DdiLayer(device),
      syncLock_(device.IsThreadSafe()),
      shaderLock_(device.IsThreadSafe()),
      resourceLock_(device.IsThreadSafe()) {}

HResult CoreDevice::Init() {
  filterRedundantSets_ = Settings().filterRedundantSets;
  profilesBlits_ = Settings().profileBlits;
  if (Settings().frameLatency != 0 && Settings().frameWaitTimeoutMs != 0)
    (void)frameTimer_.Start(Settings().frameWaitTimeoutMs);
  limits_ = LimitsOf(Device().Kind());
  if (!IsShared()) InitDisplayState();
  QOR_TRY(InitMemoryManager());
  QOR_TRY(InitMainStream());
  QOR_TRY(InitCompilePool());
  QOR_TRY(InitAddressingClient());
  blitClient_ = Device().GetAdapter().Factory().CreateBlitClient(*this);
  if (!blitClient_ || Failed(blitClient_->Create())) return HResult::Fail;
  if (Settings().stateTrackingEnable) QOR_TRY(InitStateTracker());
  // A device whose manager finds no memory shares no shader.
  instanceManager_ = MakeOwned<ShaderInstanceMgr>(*this, Settings().shaderInstanceMode);
  QOR_TRY(CreateSecondaryStreams());
  QOR_TRY(InitHardwareLayer());
  copyHelper_ = MakeOwned<StreamCopyHelper>(*this);
  if (!copyHelper_) return HResult::Fail;
  if (ownMemory_) ownMemory_->StartDeferredRelease();
  displaySync_.Init();
  return HResult::Ok;
}

// The memory manager lets go of what it has deferred while the streams can still be flushed, and outlives them. The
// compute library gives the memory it was lent back through the memory manager as its link goes, so the link goes
// first, while the manager still stands.
CoreDevice::~CoreDevice() {
  publishedComputeLink_ = nullptr;
  computeLink_.reset();
  polledSibling_ = nullptr;
  sibling_.reset();
  drawHelper_.reset();
  FinishStreams();
  // Their staging buffers are resources, whose memory goes back while the streams can still be flushed.
  uploadHelper_.reset();
  copyHelper_.reset();
  compilePool_.reset();
  blitClient_.reset();
  if (ownMemory_) ownMemory_->Shutdown();
  addressing_.reset();
  stateTracker_.reset();
  instanceManager_.reset();
  for (u32 engine = kStreamCount; engine-- > 0;) DestroyStream(EngineType(engine));
  ownMemory_.reset();
  if (!IsShared()) (void)SetDisplayState({});
}

void CoreDevice::FinishCompileJobs() {
  if (compilePool_) compilePool_->FinishJobs();
}

void CoreDevice::ReleaseDrawHelper() { drawHelper_.reset(); }

HResult CoreDevice::InitMemoryManager() {
  if (IsShared()) {
    // A companion whose creation failed kept no core device, and has no memory to share.
    const DdiDevice& companion = *Device().Companion();
    if (!companion.HasCore()) return HResult::Fail;
    memory_ = &companion.Core().Memory();
    return HResult::Ok;
  }
  ownMemory_ = MakeOwned<VidMemManager>(Device(), streams_);
  memory_ = ownMemory_.get();
  if (!memory_) return HResult::OutOfMemory;
  memory_->InitResidency();
  return HResult::Ok;
}

// A client whose library could not be made still stands: each layout that it is asked for then fails on its own.
HResult CoreDevice::InitAddressingClient() {
  const Adapter& adapter = Device().GetAdapter();
  addressing_ = adapter.Factory().CreateAddressingClient(*this);
  if (!addressing_) return HResult::Fail;
  (void)addressing_->Create(adapter.Caps(), adapter.Chip());
  return HResult::Ok;
}

// A pool that cannot start is let go at once: the device has none.
HResult CoreDevice::InitCompilePool() {
  compilePool_ = Device().GetAdapter().Factory().CreateCompilerPool(*this);
  if (compilePool_ && Failed(compilePool_->Init())) compilePool_.reset();
  return compilePool_ ? HResult::Ok : HResult::Fail;
}

HResult CoreDevice::InitStateTracker() {
  stateTracker_ = Device().GetAdapter().Factory().CreateTrackingObject(*this);
  return stateTracker_ && Succeeded(stateTracker_->Init()) ? HResult::Ok : HResult::Fail;
}

// The bindings go with the interface data of every stage; the display state and every object stay.
HResult CoreDevice::ResetState() {
  presentIdle_ = true;
  presentCount_ = 0;
  idlePresentCount_ = 0;
  bindings_ = {};
  QOR_TRY(MainStream().Reset());
  QOR_TRY(addressing_->ResetLayoutState());
  QOR_TRY(blitClient_->ResetEngineContexts());
  QOR_TRY(ResetHardwareState());
  copyHelper_->ReleaseStaging();
  return HResult::Ok;
}

const SettingsBlock& CoreDevice::Settings() const { return Device().Settings(); }

bool CoreDevice::IsShared() const { return Device().Has(DeviceFlag::Shared); }

bool CoreDevice::HasVirtualAddressing() const { return Device().GetAdapter().Has(AdapterCap::VirtualAddressing); }

bool CoreDevice::HasUploadStreams() const {
  return Device().IsThreadSafe() && !IsShared() && Settings().secondaryStreamsEnable;
}

bool CoreDevice::IsStreamKind2Enabled() const {
  return Device().GetAdapter().Has(AdapterCap::SecondCopyEngine) && Settings().streamKind2Enable;
}

}  // namespace qor
