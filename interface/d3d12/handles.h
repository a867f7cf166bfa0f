// The handles through which the runtime and the driver name objects to each other.
#pragma once

#include "interface/handles.h"

namespace qor::ddi {

// Memory that the runtime provides for one driver object, of the size that the matching size query answered. Most
// objects live on the driver's heap and keep only their address here. Null names no object.
template <typename Tag>
struct Handle {
  void* memory = nullptr;
  explicit operator bool() const { return memory != nullptr; }
};

using HDevice = Handle<struct DeviceTag>;
using HElementLayout = Handle<struct ElementLayoutTag>;
using HBlendState = Handle<struct BlendStateTag>;
using HDepthStencilState = Handle<struct DepthStencilStateTag>;
using HRasterizerState = Handle<struct RasterizerStateTag>;
using HShader = Handle<struct ShaderTag>;
using HCommandQueue = Handle<struct CommandQueueTag>;
using HCommandAllocator = Handle<struct CommandAllocatorTag>;
using HPipelineState = Handle<struct PipelineStateTag>;
using HCommandList = Handle<struct CommandListTag>;
using HValueList = Handle<struct ValueListTag>;
using HDescriptorHeap = Handle<struct DescriptorHeapTag>;
using HRootSignature = Handle<struct RootSignatureTag>;
using HHeap = Handle<struct HeapTag>;
using HResource = Handle<struct ResourceTag>;
using HQueryHeap = Handle<struct QueryHeapTag>;
using HCommandSignature = Handle<struct CommandSignatureTag>;

struct CpuDescriptor {
  void* address;
};
static_assert(sizeof(CpuDescriptor) == 8);

struct GpuDescriptor {
  GpuAddress address;
};
static_assert(sizeof(GpuDescriptor) == 8);

// The runtime's truth value: 0 or 1.
using Bool = u32;

struct Rect {
  i32 left, top, right, bottom;
};
static_assert(sizeof(Rect) == 16);

struct Box {
  u32 left, top, front, right, bottom, back;
};
static_assert(sizeof(Box) == 24);

enum class CompareFunc : u32 { Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

}  // namespace qor::ddi
