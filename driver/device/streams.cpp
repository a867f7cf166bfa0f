// The core device's side of its command streams.
#include "driver/device/copy_helper.h"
#include "driver/device/core_device.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/memory/vid_mem_manager.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/hwl_factory.h"
#include "driver/services/settings/settings_block.h"
#include "platform/thread.h"

namespace qor {
namespace {

// A chunked stream hands in what it holds. Any other drops it.
void Finish(CmdStream& stream) {
  stream.InvalidatePreambles(stream.EmittedModes());
  if (stream.Desc().chunkSubmit) stream.Flush(FlushReason::CpuWaits);
  (void)stream.WaitUntilIdle();
}

}  // namespace

HResult CoreDevice::CreateStream(EngineType engine, StreamKind kind) {
  return CreateStream({engine, kind, Settings().contextKind});
}

HResult CoreDevice::CreateStream(const StreamRequest& request) {
  const EngineType engine = request.engine;
  if (Stream(engine)) return HResult::InvalidArg;
  // A shared device has no contexts; its main stream is refused by the chunk manager.
  if (IsShared() && engine != EngineType::Main) return HResult::OutOfMemory;
  Owned<CmdStream> stream = Device().GetAdapter().Factory().CreateStream(*this, request);
  // A stream that cannot be made whole is reported as one that could not be made, whatever stopped it. It fails
  // before its first buffer is begun, so even a chunked one has nothing to hand in: its chunks go unsubmitted.
  if (!stream || Failed(stream->Init())) return HResult::OutOfMemory;

  // A caller that does not hold the sync lock may have stored a stream of the engine meanwhile; it stays.
  const LockGuard guard(streams_.StreamLock());
  if (Stream(engine)) return HResult::InvalidArg;
  streams_.Set(ToUnderlying(engine), stream.get());
  ownStreams_[ToUnderlying(engine)] = std::move(stream);
  return HResult::Ok;
}

// The stream leaves the set first, or releasing its chunks would flush it.
void CoreDevice::DestroyStream(EngineType engine) {
  if (!Stream(engine)) return;
  Finish(*Stream(engine));
  const LockGuard guard(streams_.StreamLock());
  streams_.Set(ToUnderlying(engine), nullptr);
  ownStreams_[ToUnderlying(engine)].reset();
}

void CoreDevice::FinishStreams() {
  if (displaySync_.IsOn()) (void)displaySync_.SwitchOff();
  for (const Owned<CmdStream>& stream : ownStreams_) {
    if (stream) Finish(*stream);
  }
}

// A main stream that cannot be made with residency is tried once more without it, where the older interfaces can
// fall back on a kernel that patches addresses. Direct3D 12 hands GPU addresses to the application, and without
// residency there are none: its device fails instead.
HResult CoreDevice::InitMainStream() {
  const HResult result = CreateStream(EngineType::Main, StreamKind::Graphics);
  const bool canFallBack = ownMemory_ && memory_->Paging().IsEnabled() && Device().Level() != InterfaceLevel::D3d12;
  if (Succeeded(result) || !canFallBack) return result;
  memory_->Paging().Disable();
  return CreateStream(EngineType::Main, StreamKind::Graphics);
}

HResult CoreDevice::CreateSecondaryStreams() {
  if (!HasUploadStreams()) return HResult::Ok;
  QOR_TRY(CreateStream(EngineType::Upload, StreamKind::Graphics));
  if (IsStreamKind2Enabled()) QOR_TRY(CreateStream(EngineType::UploadCopy, StreamKind::Copy));
  uploadHelper_ = MakeOwned<EngineCopyHelper>(*this);
  return uploadHelper_ && Succeeded(uploadHelper_->Init()) ? HResult::Ok : HResult::Fail;
}

bool CoreDevice::Flush(u32 flags) {
  bool submitted = false;
  for (const Owned<CmdStream>& stream : ownStreams_) submitted |= stream && stream->Flush(FlushReason::Application);
  if ((flags & kFlushAndTrim) != 0 && Settings().trimOnFlush) Trim();
  return submitted;
}

bool CoreDevice::PrepareSubStreams(CmdStream& stream, StreamModes, StreamRoom room) {
  return stream.ReserveAllSubStreams(room).Empty();
}

void CoreDevice::WaitForFencesTimed(const StreamStamps& fenceIds, bool useTimeout) {
  for (u32 index : SetBits(streams_.OpenStreams(fenceIds))) ownStreams_[index]->FlushForWait();
  frameTimer_.Restart();
  while (!streams_.AreFencesComplete(fenceIds)) {
    if (useTimeout && frameTimer_.Expired()) return frameTimer_.Restart();
    platform::Sleep(0);
  }
}

}  // namespace qor
