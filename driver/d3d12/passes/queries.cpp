#include "driver/d3d12/passes/queries.h"

#include "driver/d3d12/device/hwl_device.h"

namespace qor {

u32 QueryHeapElementSize(const HwlZuDevice& device, ddi::QueryHeapType type) {
  switch (type) {
    case ddi::QueryHeapType::Occlusion: return 16 * device.GpuInfo().renderBackendCount;
    case ddi::QueryHeapType::Timestamp: return 8;
    case ddi::QueryHeapType::PipelineStatistics: return 176;
    case ddi::QueryHeapType::StreamOutStatistics: return 32;
  }
  return 0;
}

}  // namespace qor
