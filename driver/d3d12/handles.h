// From the runtime's handles to the driver's objects, and back.
#pragma once

#include <bit>

#include "driver/services/ddi_device.h"
#include "driver/services/heap.h"
#include "interface/d3d12/handles.h"

namespace qor {

inline Ddi12Device& DeviceOf(ddi::HDevice device) { return *DdiDevice::From(device).Ddi12(); }

// The size query of every object that lives on the heap: its handle's memory holds only a pointer.
inline size_t CalcPointerSize(ddi::HDevice) { return sizeof(void*); }

// Null for a null handle.
template <typename T, typename Tag>
T* ObjectOf(ddi::Handle<Tag> handle) {
  return handle ? *static_cast<T**>(handle.memory) : nullptr;
}

// Hands a new object to the runtime. No object is a failure.
template <typename T, typename Tag>
HResult StoreObject(ddi::Handle<Tag> handle, Owned<T> object) {
  if (!object) return HResult::Fail;
  *static_cast<T**>(handle.memory) = object.release();
  return HResult::Ok;
}

// As StoreObject, and the runtime's memory holds null when there is no object.
template <typename T, typename Tag>
HResult StoreObjectOrNull(ddi::Handle<Tag> handle, Owned<T> object) {
  *static_cast<T**>(handle.memory) = nullptr;
  return StoreObject(handle, std::move(object));
}

// The destroy entry of an object that StoreObject handed over.
template <typename T>
void DestroyObject(T* object) {
  Delete(object);
}

// An object that belongs to one GPU takes the first that its node mask names.
constexpr u32 FirstGpuOf(u32 nodeMask) { return nodeMask == 0 ? 0 : u32(std::countr_zero(nodeMask)); }

}  // namespace qor
