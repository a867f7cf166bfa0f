// The objects that the operations of the layer interface name, as far as a layer above the core device may know them.
#pragma once

#include <span>

#include "driver/device/resource.h"
#include "interface/d3d12/handles.h"
#include "interface/result.h"

namespace qor {

class BlendState;
class DepthStencilState;
class ElementLayout;
class RasterizerState;
class Sampler;
class ShaderObject;
class ViewObject;

class QueryObject {
 public:
  // Of the flags of GetData: answer without asking the GPU.
  static constexpr u32 kWithoutGpu = 0x10000;

  virtual ~QueryObject() = default;
  virtual HResult GetData(void* data, u32 size, u32 flags) = 0;
};

struct ConstantBufferBinding {
  Resource* buffer = nullptr;
  u32 firstConstant = 0;
  u32 constantCount = 4096;
};

struct Viewport {
  float x, y, width, height, minDepth, maxDepth;
};

struct MappedSubresource {
  void* data;
  u32 rowPitch;
  u32 depthPitch;
};

}  // namespace qor
