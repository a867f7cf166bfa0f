// Every state object, view and query of the layered road leaves nothing behind when it is destroyed, and a creation
// whose heap or GPU memory runs out fails whole: no object, nothing left on the heap or in the kernel.
#include <functional>
#include <regex>
#include <set>

#include "driver/device/query_object.h"
#include "driver/device/resource.h"
#include "driver/device/state_objects.h"
#include "driver/device/view_object.h"
#include "driver/hwl/resource/hwl_views.h"
#include "driver/memory/vid_mem_manager.h"
#include "platform/posix/testing.h"
#include "tests/driver/device/test_resources.h"
#include "tests/driver/hwl/hwl_fixture.h"

namespace qor {
namespace {

using namespace test;

// Makes one object and gives back what destroys it, or nothing when the creation failed.
using Maker = std::function<std::function<void()>(CoreDevice&, Resource*)>;

struct Kind {
  const char* name;
  Maker make;
  std::optional<TestShape> viewed;  // the resource of a view, made before anything is counted
};

template <typename State, typename Desc>
Maker StateMaker(State* (CoreDevice::*create)(const Desc&, u64), void (CoreDevice::*destroy)(State*), Desc desc) {
  return [=](CoreDevice& core, Resource*) -> std::function<void()> {
    State* state = (core.*create)(desc, 0);
    if (!state) return {};
    return [&core, destroy, state] { (core.*destroy)(state); };
  };
}

Maker QueryMaker(QueryType type) {
  return [=](CoreDevice& core, Resource*) -> std::function<void()> {
    const QueryDesc desc{type, 0};
    CreateQueryArgs args{&desc, 0, nullptr};
    if (Failed(core.CreateQuery(args)) || !args.query) return {};
    return [&core, query = args.query] { core.DestroyQuery(query); };
  };
}

Maker ViewMaker(ViewKind kind, DxgiFormat format, ViewDimension dimension, u32 flags = 0) {
  return [=](CoreDevice& core, Resource* viewed) -> std::function<void()> {
    Resource& resource = *viewed;
    const bool buffer = dimension == ViewDimension::Buffer;
    const ViewRequest request{&resource, format, dimension, 0, 1, 0, 1, 0, buffer ? 16u : 0u, flags, 0, 0, 0};
    ViewObject* view = core.NewView(kind, request, 0);
    if (!view) return {};
    return [&core, kind, view] {
      switch (kind) {
        case ViewKind::ShaderResource: return core.DestroyShaderResourceView(view);
        case ViewKind::RenderTarget: return core.DestroyRenderTargetView(view);
        case ViewKind::DepthStencil: return core.DestroyDepthStencilView(view);
      }
    };
  };
}

// A depth target keeps its hierarchical depth in memory of its own.
Maker DepthTargetMaker(DxgiFormat format) {
  return [=](CoreDevice& core, Resource*) -> std::function<void()> {
    MipSize size{64, 64, 1, 64, 64, 1};
    ResourceCreateRequest request{};
    request.mipSizes = &size;
    request.dimension = ResourceDimension::Texture2D;
    request.usage = ToUnderlying(ResourceUsage::Default);
    request.bindFlags = {BindFlag::DepthStencil, BindFlag::ShaderResource};
    request.mipLevels = request.arraySize = request.sampleCount = 1;
    request.format = format;
    Resource* resource = core.CreateResource(request);
    if (!resource) return {};
    return [&core, resource] { core.DestroyResource(resource); };
  };
}

const InputElementRecord kElements[] = {{0, 0, DxgiFormat::R32G32B32A32Float, 0, 0, 0},
                                        {1, 0, DxgiFormat::R8G8B8A8Unorm, 1, 1, 1}};

std::vector<Kind> Kinds() {
  ddi::SamplerDesc sampler{};
  sampler.state = {0x55, ddi::AddressMode::Border, ddi::AddressMode::Border, ddi::AddressMode::Border, 0,
                   16,   ddi::CompareFunc::Never};
  const float border[] = {0.25f, 0.5f, 0.75f, 1};
  std::ranges::copy(border, sampler.borderColor);
  const TestShape buffer{.dimension = ResourceDimension::Buffer,
                         .format = DxgiFormat::Unknown,
                         .bind = {BindFlag::ShaderResource, BindFlag::UnorderedAccess},
                         .width = 256,
                         .height = 1};
  const TestShape texture{.bind = {BindFlag::ShaderResource, BindFlag::RenderTarget, BindFlag::UnorderedAccess}};
  const TestShape depth{.format = DxgiFormat::R24G8Typeless,
                        .bind = {BindFlag::DepthStencil, BindFlag::ShaderResource}};
  const u32 uav = ToUnderlying(kUnorderedAccessFlag);
  std::vector<Kind> kinds = {
      {"blend", StateMaker(&CoreDevice::NewBlendState, &CoreDevice::DestroyBlendState, BlendRecord{})},
      {"rasterizer", StateMaker(&CoreDevice::NewRasterizerState, &CoreDevice::DestroyRasterizerState,
                                RasterizerRecord{ddi::FillMode::Solid, ddi::CullMode::Back, 0, 0, 0, 0, 0})},
      {"depth-stencil",
       StateMaker(&CoreDevice::NewDepthStencilState, &CoreDevice::DestroyDepthStencilState, ddi::DepthStencilDesc{})},
      {"sampler", StateMaker(&CoreDevice::NewSampler, &CoreDevice::DestroySampler,
                             SamplerRecord{sampler, SamplerRequestFlag::KeepAnisotropy, 0})},
      {"element layout", StateMaker(&CoreDevice::NewElementLayout, &CoreDevice::DestroyElementLayout,
                                    ElementLayoutRecord{kElements, 2, 0, 0, 0})},
      {"buffer view", ViewMaker(ViewKind::ShaderResource, DxgiFormat::R32Uint, ViewDimension::Buffer), buffer},
      {"texture view", ViewMaker(ViewKind::ShaderResource, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D),
       texture},
      {"target view", ViewMaker(ViewKind::RenderTarget, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D), texture},
      {"depth view", ViewMaker(ViewKind::DepthStencil, DxgiFormat::D24UnormS8Uint, ViewDimension::Texture2D), depth},
      {"depth target", DepthTargetMaker(DxgiFormat::D32Float), std::nullopt},
      {"depth-stencil target", DepthTargetMaker(DxgiFormat::R24G8Typeless), std::nullopt},
      {"texture access view",
       ViewMaker(ViewKind::RenderTarget, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D, uav), texture},
      {"counted buffer access view",
       ViewMaker(ViewKind::RenderTarget, DxgiFormat::R32Uint, ViewDimension::Buffer, uav | ToUnderlying(kCounterFlag)),
       buffer},
  };
  for (const QueryType type :
       {QueryType::Event, QueryType::Occlusion, QueryType::Timestamp, QueryType::TimestampDisjoint,
        QueryType::PipelineStatistics10, QueryType::OcclusionPredicate, QueryType::StreamOutputStatistics,
        QueryType::StreamOutputOverflowPredicate, QueryType::PipelineStatistics11, QueryType(0x60000000),
        QueryType(0x60000001)}) {
    kinds.push_back({"query", QueryMaker(type), std::nullopt});
  }
  return kinds;
}

class ObjectLifetimeTest : public HwlDriver, public testing::TestWithParam<host::ChipProfile> {
 public:
  ObjectLifetimeTest() : HwlDriver(GetParam()) {}
  void SetUp() override {
    ASSERT_EQ(CreateDevice(), HResult::Ok);
    resources_.emplace(Core());
  }
  void TearDown() override { resources_.reset(); }

  // What a leak would change: the blocks on the heap, and the kinds and sizes of the kernel's objects, whose handles
  // a new object does not reuse. Memory that waits to be used again or released is given back first.
  struct Footprint {
    size_t heapBlocks;
    std::multiset<std::string> kernelObjects;
    bool operator==(const Footprint&) const = default;
    friend void PrintTo(const Footprint& footprint, std::ostream* out) {
      *out << footprint.heapBlocks << " heap blocks and";
      for (const std::string& line : footprint.kernelObjects) *out << "\n  " << line;
    }
  };
  Footprint Take() {
    Hwl().Commands().FlushAlways(FlushReason::Application);
    EXPECT_EQ(Hwl().WaitForIdle(), HResult::Ok);
    Core().Memory().Recycler().Trim(0);
    Core().Memory().FlushPendingReleases();
    platform::testing::ReleaseKeptHeapBlocks();
    Footprint footprint{platform::testing::LiveHeapBlocks(), {}};
    static const std::regex kHandle(" [0-9]+( |$)");
    for (const std::string& line : kernel.LiveObjects())
      footprint.kernelObjects.insert(std::regex_replace(line, kHandle, "$1"));
    return footprint;
  }

  std::optional<TestResources> resources_;
};

TEST_P(ObjectLifetimeTest, EveryObjectIsDestroyedWhole) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Resource* viewed = kind.viewed ? &resources_->Create(*kind.viewed) : nullptr;
    // The first of a kind may make what the device keeps for all of them.
    std::function<void()> destroy = kind.make(Core(), viewed);
    ASSERT_TRUE(destroy);
    destroy();
    const Footprint before = Take();
    for (int i = 0; i < 3; ++i) {
      destroy = kind.make(Core(), viewed);
      ASSERT_TRUE(destroy);
      destroy();
    }
    EXPECT_EQ(Take(), before);
    resources_->Clear();
  }
}

// The n-th allocation fails, for n from the first on, until a creation succeeds: each one that failed answered no
// object and kept nothing, and one that did without the memory is whole.
TEST_P(ObjectLifetimeTest, ACreationWhoseMemoryRunsOutKeepsNothing) {
  for (const bool failsHeap : {true, false}) {
    for (const Kind& kind : Kinds()) {
      SCOPED_TRACE(testing::Message() << kind.name << (failsHeap ? ", heap" : ", GPU memory"));
      Resource* viewed = kind.viewed ? &resources_->Create(*kind.viewed) : nullptr;
      std::function<void()> destroy = kind.make(Core(), viewed);
      ASSERT_TRUE(destroy);
      destroy();
      const Footprint before = Take();
      for (u32 n = 1;; ++n) {
        SCOPED_TRACE(n);
        failsHeap ? platform::testing::FailHeapAllocationAfter(n - 1) : kernel.FailAllocation(n);
        destroy = kind.make(Core(), viewed);
        const bool failed = failsHeap ? !platform::testing::HeapFailurePending() : kernel.HasFailedCall();
        platform::testing::FailHeapAllocationAfter({});
        kernel.FailAllocation(0);
        if (destroy) destroy();
        EXPECT_EQ(Take(), before);
        if (!failed) {
          EXPECT_TRUE(destroy);
          break;
        }
        ASSERT_LT(n, 64u) << "the creation never succeeds";
      }
      reportedErrors.clear();
      resources_->Clear();
    }
  }
}

QOR_ON_EACH_CHIP(ObjectLifetimeTest);

}  // namespace
}  // namespace qor
