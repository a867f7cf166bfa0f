// Who provides the memory of the code that a compiler pool's instances produce.
#pragma once

#include "common/types.h"

namespace qor {

namespace sc {
struct SCOutputBufferDesc;
}

class CompileOutputOwner {
 public:
  // Null on failure.
  virtual void* AllocateCompileOutput(sc::SCOutputBufferDesc& buffer, u32 size) = 0;

 protected:
  ~CompileOutputOwner() = default;
};

}  // namespace qor
