// The records of the layer operations that hand a debugger's name or data for an object to the object.
#pragma once

#include <cstddef>
#include <span>

namespace qor {

class Resource;
class ShaderObject;
class StateObject;
class ViewObject;

struct SetShaderDebugDataArgs {
  ShaderObject* shader;
  std::span<const std::byte> data;
};

struct SetObjectDebugNameArgs {
  StateObject* object;
  std::span<const std::byte> name;
};

struct SetResourceDebugNameArgs {
  Resource* resource;
  std::span<const std::byte> name;
};

struct SetViewDebugNameArgs {
  ViewObject* view;
  std::span<const std::byte> name;
};

}  // namespace qor
