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
class QueryObject;
class RasterizerState;
class SamplerState;
class ShaderObject;
class ViewObject;

struct ConstantBufferBinding {
  bool operator==(const ConstantBufferBinding&) const = default;

  Resource* buffer = nullptr;
  u32 firstConstant = 0;
  u32 constantCount = 4096;
};

struct Viewport {
  float x, y, width, height, minDepth, maxDepth;
};

}  // namespace qor
