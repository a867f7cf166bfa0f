// A command list of the layered interface: what the main stream held when it was made, to be submitted again each time
// it is executed.
#pragma once

#include "driver/memory/stream/chunk_manager.h"
#include "interface/result.h"

namespace qor {

class CoreDevice;

class CapturedCmdBuffer {
 public:
  explicit CapturedCmdBuffer(CoreDevice* device) : device_(device) {}
  CapturedCmdBuffer(const CapturedCmdBuffer&) = delete;
  CapturedCmdBuffer& operator=(const CapturedCmdBuffer&) = delete;
  // Frees what the chunk manager kept, under the device's command-list lock.
  virtual ~CapturedCmdBuffer();

  // Submits what the main stream holds, even nothing, and has its chunk manager keep those chunks. What the manager
  // records is kept whatever it answers.
  HResult Init(u64 creatorArgument);
  // Has the chunk manager submit the kept chunks again; the words that the replay consumed are cleared either way.
  HResult Execute();

  u64 CreatorArgument() const { return creatorArgument_; }

 private:
  CoreDevice* device_;
  u64 creatorArgument_ = 0;
  ChunkCapture capture_;
};

struct CreateCommandListArgs {
  u64 creatorArgument = 0;
  CapturedCmdBuffer* list = nullptr;  // out; null on failure
};

struct DestroyCommandListArgs {
  CapturedCmdBuffer* list = nullptr;
};

struct ExecuteCommandListArgs {
  CapturedCmdBuffer* list = nullptr;
};

}  // namespace qor
