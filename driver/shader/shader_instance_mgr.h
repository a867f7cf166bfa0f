// Shares one shader object among all creations of the same program, so that it is compiled once.
#pragma once

#include "driver/shader/shader_instance_table.h"
#include "driver/shader/shader_object.h"

namespace qor {

// Thread-safe. Shaders are created outside its locks.
class ShaderInstanceMgr {
 public:
  // `stageMask` has, from its lowest bit, the pixel, vertex, geometry, compute, hull and domain stage. A stage that
  // gets no table shares nothing.
  ShaderInstanceMgr(ShaderHost& device, u32 stageMask);

  // Null on failure. Leaves the program's key in the description.
  ShaderObject* FindOrCreateShader(ShaderCreateDesc& desc, StageCode stage, bool withStreamOutput = false);
  // Does nothing for null.
  void ReleaseShader(ShaderObject* shader);
  // For a device whose manager found no memory: the shader is its own, as where a stage has no table.
  static ShaderObject* CreateWithoutManager(ShaderHost& device, const ShaderCreateDesc& desc, StageCode stage,
                                            bool withStreamOutput);

 private:
  // For the trace.
  enum class SkipReason : u32 { NoTable = 1, SpecialDescription, StreamOutput, NoEntry, FailedBefore };

  struct Stage {
    Owned<ShaderInstanceTable> table;
    Lock lock;
    platform::ConditionVariable created;
  };

  static ShaderObject* CreateUnshared(ShaderHost& device, const ShaderCreateDesc& desc, StageCode stage,
                                      bool withStreamOutput, SkipReason reason);
  ShaderObject* CreateShared(const ShaderCreateDesc& desc, StageCode stage);

  ShaderHost& device_;
  std::array<Stage, kStageCodeCount> stages_;
};

}  // namespace qor
