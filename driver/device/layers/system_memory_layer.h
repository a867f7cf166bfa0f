// A layer that keeps all work from the GPU, so that what an application costs without rendering can be measured.
#pragma once

#include "driver/services/heap.h"

namespace qor {

class DdiDevice;
class DdiLayer;

// Objects are still created and capabilities answered by the layers below; every map gives the same block of memory.
Owned<DdiLayer> CreateSystemMemoryLayer(DdiDevice& device);

}  // namespace qor
