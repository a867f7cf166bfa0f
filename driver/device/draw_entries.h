// The entry points through which the core device has the hardware layer write a draw or a dispatch. They are plain
// function pointers, so that the hottest path of the device takes no virtual call.
#pragma once

#include "common/types.h"

namespace qor {

class CoreDevice;
class Resource;

// In the order of the layer interface's slots.
struct DrawEntries {
  void (*draw)(CoreDevice&, u32 count, u32 first);
  void (*drawIndexed)(CoreDevice&, u32 count, u32 first, i32 baseVertex);
  void (*drawInstanced)(CoreDevice&, u32 count, u32 instances, u32 first, u32 firstInstance);
  void (*drawIndexedInstanced)(CoreDevice&, u32 count, u32 instances, u32 first, i32 baseVertex, u32 firstInstance);
  void (*drawAuto)(CoreDevice&);
  void (*dispatch)(CoreDevice&, u32 x, u32 y, u32 z);
  void (*dispatchIndirect)(CoreDevice&, Resource* arguments, u32 offset);
  void (*drawInstancedIndirect)(CoreDevice&, Resource* arguments, u32 offset);
  void (*drawIndexedInstancedIndirect)(CoreDevice&, Resource* arguments, u32 offset);
};

// Entries that do nothing.
DrawEntries IdleDrawEntries();

}  // namespace qor
