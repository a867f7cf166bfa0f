#include "driver/device/captured_cmd_buffer.h"

#include "driver/device/core_device.h"
#include "driver/memory/stream/chunk_manager.h"
#include "driver/memory/stream/cmd_stream.h"

namespace qor {

CapturedCmdBuffer::~CapturedCmdBuffer() {
  if (!device_) return;
  const LockGuard guard(device_->CommandListLock());
  capture_ = {};
}

HResult CapturedCmdBuffer::Init(u64 creatorArgument) {
  creatorArgument_ = creatorArgument;
  if (!device_) return HResult::Fail;
  CmdStream& stream = device_->MainStream();
  stream.FlushAlways(FlushReason::CommandList);
  return stream.Chunks().CaptureChunks(capture_);
}

// Which word of each sub-stream a capture would carry, to be set against the stream's own before the replay, and how
// two of them are ordered, is the keeping manager's to say. No manager here keeps chunks, so no capture carries one.
HResult CapturedCmdBuffer::Execute() {
  if (!device_) return HResult::Fail;
  const HResult result = device_->MainStream().Chunks().ReplayChunks(capture_);
  capture_.words = {};
  return result;
}

HResult CoreDevice::CreateCommandList(CreateCommandListArgs& args) {
  Owned<CapturedCmdBuffer> list = MakeOwned<CapturedCmdBuffer>(this);
  const HResult result = list ? list->Init(args.creatorArgument) : HResult::OutOfMemory;
  args.list = Succeeded(result) ? list.release() : nullptr;
  return result;
}

void CoreDevice::DestroyCommandList(DestroyCommandListArgs& args) { Delete(std::exchange(args.list, nullptr)); }

HResult CoreDevice::ExecuteCommandList(ExecuteCommandListArgs& args) {
  return args.list ? args.list->Execute() : HResult::InvalidArg;
}

}  // namespace qor
