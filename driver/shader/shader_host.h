// What the shader objects need of the device that makes them. The core device is one, and its hardware layer gives
// the answers.
#pragma once

#include "driver/services/heap.h"
#include "driver/shader/stage_code.h"
#include "interface/result.h"

namespace qor {

class DdiDevice;
class ShaderObject;

class ShaderHost {
 public:
  virtual DdiDevice& Device() const = 0;
  // Whether the hardware layer keeps the fragment masks through which the settings have shaders find a sample.
  virtual bool KeepsFragmentMasks() const = 0;
  // The hardware layer's class of a shader, not yet initialised.
  virtual HResult ConstructShader(StageCode stage, bool withStreamOutput, Owned<ShaderObject>& shader) = 0;

 protected:
  ~ShaderHost() = default;
};

}  // namespace qor
