// What the system-memory layer swallows, and the answers that it makes up.
#include "driver/device/layers/system_memory_layer.h"

#include "driver/device/layer.h"
#include "driver/device/query_object.h"

namespace qor {
namespace {

template <typename Result, typename... Arguments>
Result Swallow(const Arguments&...) {
  return Result();
}

class WorklessLayer : public DdiLayer {
 public:
  using DdiLayer::DdiLayer;

#define QOR_LAYER_OP(...)
#define QOR_LAYER_WORK_OP(number, Result, name, parameters, arguments) \
  Result name parameters override { return Swallow<Result> arguments; }
#include "driver/device/layer_operations.def"
};

class SystemMemoryLayer final : public WorklessLayer {
 public:
  explicit SystemMemoryLayer(DdiDevice& device)
      : WorklessLayer(device), block_(DriverAlloc(kBlockSize + kGpuPageSize - 1)) {}
  ~SystemMemoryLayer() override { DriverFree(block_); }

  HResult ResetState() override { return HResult::Ok; }
  bool Flush(u32) override { return true; }

  HResult GetQueryData(QueryObject* query, void* data, u32 size, u32 flags) override {
    const Flags<QueryDataFlag> asked = Flags<QueryDataFlag>::FromBits(flags);
    if (query) (void)query->GetData(data, size, asked & QueryDataFlag::FailInsteadOfFlush);
    return HResult::Ok;
  }

  void MapSubresource(Resource* resource, u32 subresource, u32, u32, Mapping& mapped) override {
    const SubresourceTraits layout = resource->TraitsOf(subresource);
    const u64 rowPitch = u64{DivRoundUp(layout.bitsPerElement, 8)} * layout.width;
    const u64 depthPitch = rowPitch * layout.height;
    mapped.data = nullptr;
    if (depthPitch * layout.depth >= kBlockSize) return;
    const std::uintptr_t aligned = AlignUp(reinterpret_cast<std::uintptr_t>(block_), kGpuPageSize);
    mapped = {reinterpret_cast<void*>(aligned), u32(rowPitch), u32(depthPitch)};
  }

  void MapDynamic(Resource* resource, u32 subresource, u32 type, u32 flags, Mapping& mapped, RenameRecord*) override {
    MapSubresource(resource, subresource, type, flags, mapped);
  }

  HResult QueryResourceResidency(Resources resources, ResidencyStatus* statuses) override {
    std::fill_n(statuses, resources.size(), ResidencyStatus::GpuMemory);
    return HResult::Ok;
  }

  void CheckDirectFlipSupport(Resource*, Resource*, u32, bool& supported) override { supported = false; }

 private:
  static constexpr size_t kBlockSize = 256 << 20;

  void* const block_;  // when null, every map fails
};

}  // namespace

Owned<DdiLayer> CreateSystemMemoryLayer(DdiDevice& device) { return MakeOwned<SystemMemoryLayer>(device); }

}  // namespace qor
