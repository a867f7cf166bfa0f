#include "driver/device/captured_cmd_buffer.h"

#include "driver/device/core_device.h"
#include "driver/memory/stream/chunk_manager.h"
#include "driver/memory/stream/cmd_stream.h"

namespace qor {

HResult CapturedCmdBuffer::Init(u64 creatorArgument) {
  creatorArgument_ = creatorArgument;
  if (!device_) return HResult::Fail;
  CmdStream& stream = device_->MainStream();
  stream.FlushAlways(FlushReason::CommandList);
  return stream.Chunks().CaptureChunks();
}

// Submitting captured chunks again needs a chunk manager that keeps them, which this driver does not have.
HResult CapturedCmdBuffer::Execute() { return HResult::NotImplemented; }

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
