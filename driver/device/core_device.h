// The bottom layer of a device. It owns the command streams and the managers; the hardware layer derives from it and
// supplies all that depends on the GPU.
#pragma once

#include "driver/device/layer.h"
#include "driver/front/heap.h"
#include "driver/front/system/qpc_timeout.h"
#include "driver/memory/stream/stream_desc.h"
#include "driver/memory/stream_set.h"
#include "interface/kernel_escape.h"

namespace qor {

class CmdStream;
class SurfaceAddressingClient;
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
  SurfaceAddressingClient& Addressing() const { return *addressing_; }
  QpcTimeout& FrameTimer() { return frameTimer_; }
  bool IsStreamKind2Enabled() const;
  bool HasUploadStreams() const;
  bool HasVirtualAddressing() const;

  // streams.cpp
  CmdStream* Stream(EngineType engine) const { return ownStreams_[ToUnderlying(engine)].get(); }
  CmdStream& MainStream() const { return *Stream(EngineType::Main); }
  HResult CreateStream(EngineType engine, StreamKind kind);
  void DestroyStream(EngineType engine);
  // Gives up silently when the frame timer runs out.
  void WaitForFencesTimed(const StreamStamps& fenceIds, bool useTimeout);

  // Writes the preambles of `modes`, after reserving their room and `room` with ReserveAllSubStreams. False, with
  // nothing written, when that flushed the stream. The stream is in no mode here, and in the next.
  virtual bool PrepareSubStreams(CmdStream& stream, StreamModes modes, StreamRoom room);
  // Writes what closes `modes`, into the room that the stream has kept for it.
  virtual void OnStreamPreamble(CmdStream& /*stream*/, StreamModes /*modes*/) {}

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
  // Submits what the streams hold and waits for it. A derived device does this before it destroys anything.
  void FinishStreams();

 private:
  bool IsShared() const;
  HResult InitMemoryManager();
  HResult InitAddressingClient();

  // streams.cpp
  HResult InitMainStream();

  // display.cpp
  void InitDisplayState();
  void SetDisplayState(Flags<DisplayStateFlag> state);

  DeviceLimits limits_;
  QpcTimeout frameTimer_;
  StreamSet streams_;
  Owned<VidMemManager> ownMemory_;
  VidMemManager* memory_ = nullptr;
  Owned<SurfaceAddressingClient> addressing_;
  std::array<Owned<CmdStream>, kStreamCount> ownStreams_;
};

}  // namespace qor
