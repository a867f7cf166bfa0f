// A command list of the layered interface: what the main stream held when it was made, to be submitted again each time
// it is executed.
#pragma once

#include "interface/result.h"

namespace qor {

class CoreDevice;

class CapturedCmdBuffer {
 public:
  explicit CapturedCmdBuffer(CoreDevice* device) : device_(device) {}
  CapturedCmdBuffer(const CapturedCmdBuffer&) = delete;
  CapturedCmdBuffer& operator=(const CapturedCmdBuffer&) = delete;
  virtual ~CapturedCmdBuffer() = default;

  // Submits what the main stream holds, even nothing, and has its chunk manager keep those chunks.
  HResult Init(u64 creatorArgument);
  HResult Execute();

 private:
  CoreDevice* device_;
  u64 creatorArgument_ = 0;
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
