// The bottom layer of a device. It owns the command streams and the managers; the hardware layer derives from it and
// supplies all that depends on the GPU.
#pragma once

#include "driver/device/layer.h"
#include "driver/front/heap.h"
#include "driver/front/system/qpc_timeout.h"
#include "driver/memory/stream_set.h"
#include "interface/kernel_escape.h"

namespace qor {

class VidMemManager;
struct SettingsBlock;

// What the runtime's feature tier allows.
struct DeviceLimits {
  bool aboveFirstTier = false;
  u32 vertexBufferSlots = 0;
  u32 unorderedAccessSlots = 0;
};

class CoreDevice : public DdiLayer {
 public:
  explicit CoreDevice(DdiDevice& device);
  // Copes with an Init that failed half-way.
  ~CoreDevice() override;

  HResult Init();
  HResult ResetState() override;

  const SettingsBlock& Settings() const;
  const DeviceLimits& Limits() const { return limits_; }
  // A shared device uses its companion's.
  VidMemManager& Memory() const { return *memory_; }
  StreamSet& Streams() { return streams_; }
  QpcTimeout& FrameTimer() { return frameTimer_; }
  bool IsStreamKind2Enabled() const;

  void ResetPrimitiveId() override {}
  void SetHardwareProtection(bool) override {}
  bool QueryExtensionSupport() override { return false; }

  // display.cpp
  HResult GetGammaCaps(GammaCaps& caps) override;
  HResult CheckPresentDurationSupport(u32 source, u32 duration, PresentDurations& closest) override;
  HResult GetMultiplaneOverlayCaps(u32 source, u32& maxPlanes) override;
  HResult GetMultiplaneOverlayGroupCaps(u32 source, u32 group, OverlayGroupCaps& caps) override;

 protected:
  // Runs when the streams and managers exist, and before releases are deferred.
  virtual HResult InitHardwareLayer() = 0;
  virtual HResult ResetHardwareState() { return HResult::NotImplemented; }

 private:
  bool IsShared() const;
  HResult InitMemoryManager();

  // display.cpp
  void InitDisplayState();
  void SetDisplayState(Flags<DisplayStateFlag> state);

  DeviceLimits limits_;
  QpcTimeout frameTimer_;
  StreamSet streams_;
  Owned<VidMemManager> ownMemory_;
  VidMemManager* memory_ = nullptr;
};

}  // namespace qor
