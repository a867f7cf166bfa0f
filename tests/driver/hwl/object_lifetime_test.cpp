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
#include "driver/hwl/shader/compile_record.h"
#include "driver/hwl/shader/fetch_subroutine.h"
#include "driver/hwl/shader/hwl_shaders.h"
#include "driver/hwl/state/hwl_states.h"
#include "driver/memory/vid_mem_manager.h"
#include "driver/shader/shader_object.h"
#include "platform/posix/testing.h"
#include "tests/driver/device/test_resources.h"
#include "tests/driver/hwl/hwl_fixture.h"
#include "tests/driver/hwl/shader_programs.h"
#include "tests/support/resource_requests.h"

namespace qor {
namespace {

using namespace test;

// Makes one object and gives back what destroys it, or nothing when the creation failed.
using Maker = std::function<std::function<void()>(CoreDevice&, Resource*)>;

// One row of the table that both lifetime tests walk. Where no shape is given the maker gets a
// null resource, so a maker that uses the resource needs a shape in its row.
struct Kind {
  const char* name;
  Maker make;
  std::optional<TestShape> viewed;  // the resource of a view, made before anything is counted
};

// Pairs a creation with its destruction through member pointers. The description is copied into
// the maker, so one maker can be called many times, but what a description points to is not copied
// and must outlive the maker.
template <typename State, typename Desc>
Maker StateMaker(State* (CoreDevice::*create)(const Desc&, u64), void (CoreDevice::*destroy)(State*), Desc desc) {
  // The return type is spelled out because a failure returns an empty function and a success
  // returns a lambda, from which no common type could be deduced.
  return [=](CoreDevice& core, Resource*) -> std::function<void()> {
    State* state = (core.*create)(desc, 0);
    if (!state) return {};
    // The closure holds the object by value and the device by reference: it must be called once,
    // while the device still exists.
    return [&core, destroy, state] { (core.*destroy)(state); };
  };
}

// A failure shows either in the result or as a query left null; both become an empty function,
// which the tests read as a failed creation.
Maker QueryMaker(QueryType type) {
  return [=](CoreDevice& core, Resource*) -> std::function<void()> {
    const QueryDesc desc{type, 0};
    CreateQueryArgs args{&desc, 0, nullptr};
    if (Failed(core.CreateQuery(args)) || !args.query) return {};
    return [&core, query = args.query] { core.DestroyQuery(query); };
  };
}

// Unordered access views have no kind of their own here: they are asked for as render targets with
// the access flag set. A buffer view passes 16 in a field that a texture view leaves at 0.
Maker ViewMaker(ViewKind kind, DxgiFormat format, ViewDimension dimension, u32 flags = 0) {
  return [=](CoreDevice& core, Resource* viewed) -> std::function<void()> {
    // Dereferenced without a check, so each row built with this maker has to name a viewed shape.
    Resource& resource = *viewed;
    const bool buffer = dimension == ViewDimension::Buffer;
    const ViewRequest request{&resource, format, dimension, 0, 1, 0, 1, 0, buffer ? 16u : 0u, flags, 0, 0, 0};
    ViewObject* view = core.NewView(kind, request, 0);
    if (!view) return {};
    return [&core, kind, view] {
      // Each kind is destroyed by the call that matches its creation. Access views, made under the
      // render target kind, therefore go through DestroyRenderTargetView.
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
  // Ignores the resource it is handed and makes its own 64 by 64 target on each call, so that the
  // resource itself, with its metadata, is what gets counted and made to fail.
  return [=](CoreDevice& core, Resource*) -> std::function<void()> {
    MipSize size{64, 64, 1, 64, 64, 1};
    ResourceCreateRequest request = test::OneLevelRequest(size, ResourceDimension::Texture2D,
                                                          {BindFlag::DepthStencil, BindFlag::ShaderResource}, format);
    Resource* resource = core.CreateResource(request);
    if (!resource) return {};
    return [&core, resource] { core.DestroyResource(resource); };
  };
}

// Kept at namespace scope because the layout's record holds only a pointer to it, and the maker
// that copies the record is used after Kinds has returned.
const InputElementRecord kElements[] = {{0, 0, DxgiFormat::R32G32B32A32Float, 0, 0, 0},
                                        {1, 0, DxgiFormat::R8G8B8A8Unorm, 1, 1, 1}};

// Builds the table anew on each call. The shapes and descriptions are copied into the rows, so the
// locals below may end with the function.
std::vector<Kind> Kinds() {
  ddi::SamplerDesc sampler{};
  sampler.state = {0x55, ddi::AddressMode::Border, ddi::AddressMode::Border, ddi::AddressMode::Border, 0,
                   16,   ddi::CompareFunc::Never};
  // All three address modes are Border, so this colour takes part in sampling. It is neither
  // transparent black, opaque black nor opaque white.
  const float border[] = {0.25f, 0.5f, 0.75f, 1};
  std::ranges::copy(border, sampler.borderColor);
  // Serves both buffer rows, the plain view and the counted access view, and so carries both bind
  // flags.
  const TestShape buffer{.dimension = ResourceDimension::Buffer,
                         .format = DxgiFormat::Unknown,
                         .bind = {BindFlag::ShaderResource, BindFlag::UnorderedAccess},
                         .width = 256,
                         .height = 1};
  // Shared by the texture, target and texture access rows, which is why it carries three bind
  // flags.
  const TestShape texture{.bind = {BindFlag::ShaderResource, BindFlag::RenderTarget, BindFlag::UnorderedAccess}};
  // The resource is typeless and its view names D24UnormS8Uint, the typed depth format of the same
  // group.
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
  // Each type becomes a row of its own. The two cast values are accepted types; the next one,
  // 0x60000002, is refused in QueriesWithBadArgumentsAreRefused.
  for (const QueryType type :
       {QueryType::Event, QueryType::Occlusion, QueryType::Timestamp, QueryType::TimestampDisjoint,
        QueryType::PipelineStatistics10, QueryType::OcclusionPredicate, QueryType::StreamOutputStatistics,
        QueryType::StreamOutputOverflowPredicate, QueryType::PipelineStatistics11, QueryType(0x60000000),
        QueryType(0x60000001)}) {
    kinds.push_back({"query", QueryMaker(type), std::nullopt});
  }
  return kinds;
}

// Adds to the driver a way to measure what is alive, which the lifetime tests and the refusals
// share. A test takes a footprint, makes and destroys objects, takes another and compares the two.
class ObjectLifetimeTest : public HwlDriver, public testing::TestWithParam<host::ChipProfile> {
 public:
  // HwlDriver is constructed before the gtest base, which is fine for GetParam because it is
  // static and the parameter is set before the fixture is made.
  ObjectLifetimeTest() : HwlDriver(GetParam()) {}
  void SetUp() override {
    ASSERT_EQ(CreateDevice(), HResult::Ok);
    resources_.emplace(Core());
  }
  // The test resources go while the device still exists; the destructor of HwlDriver destroys it
  // afterwards.
  void TearDown() override { resources_.reset(); }

  // What a leak would change: the blocks on the heap, and the kinds and sizes of the kernel's objects, whose handles
  // a new object does not reuse. Memory that waits to be used again or released is given back first.
  struct Footprint {
    size_t heapBlocks;
    // A multiset, because objects of the same kind and size give equal lines once their handles
    // are removed: a plain set would hide a second one that leaked.
    std::multiset<std::string> kernelObjects;
    bool operator==(const Footprint&) const = default;
    // gtest finds this by its name and uses it when a comparison fails, so that the two lists of
    // objects can be compared by eye.
    friend void PrintTo(const Footprint& footprint, std::ostream* out) {
      *out << footprint.heapBlocks << " heap blocks and";
      for (const std::string& line : footprint.kernelObjects) *out << "\n  " << line;
    }
  };
  // Brings the device to rest before counting. The order matters: pending commands are submitted
  // and waited for, then the memory they may have used is given up, and only then is anything
  // counted.
  Footprint Take() {
    Hwl().Commands().FlushAlways(FlushReason::Application);
    EXPECT_EQ(Hwl().WaitForIdle(), HResult::Ok);
    // Trimming comes before the pending releases are flushed, so that whatever it might queue goes
    // in the same call.
    Core().Memory().Recycler().Trim(0);
    Core().Memory().FlushPendingReleases();
    platform::testing::ReleaseKeptHeapBlocks();
    // The heap is counted before the loop below builds the strings of this footprint, so they
    // cannot change the number.
    Footprint footprint{platform::testing::LiveHeapBlocks(), {}};
    // Removes a number that stands alone between spaces or at the end: "a 12 b" becomes "a b". The
    // match consumes the space after it, so of two numbers in a row only the first goes: "a 12 34"
    // becomes "a 34".
    static const std::regex kHandle(" [0-9]+( |$)");
    for (const std::string& line : kernel.LiveObjects())
      footprint.kernelObjects.insert(std::regex_replace(line, kHandle, "$1"));
    return footprint;
  }

  // Optional because it needs the device, which exists only once SetUp has made it.
  std::optional<TestResources> resources_;
};

// Makes and destroys one object of each kind to warm up, then three more between two footprints. A
// kind that leaks one heap block each time ends three blocks above the first footprint.
TEST_P(ObjectLifetimeTest, EveryObjectIsDestroyedWhole) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    // Lives across both footprints, so it counts the same in each and drops out of the comparison.
    Resource* viewed = kind.viewed ? &resources_->Create(*kind.viewed) : nullptr;
    // The first of a kind may make what the device keeps for all of them.
    std::function<void()> destroy = kind.make(Core(), viewed);
    // An empty function means that the creation failed. The test must stop here, since calling an
    // empty std::function throws.
    ASSERT_TRUE(destroy);
    destroy();
    const Footprint before = Take();
    for (int i = 0; i < 3; ++i) {
      destroy = kind.make(Core(), viewed);
      ASSERT_TRUE(destroy);
      destroy();
    }
    EXPECT_EQ(Take(), before);
    // Comes after the last footprint, so that the viewed resource does not vanish between the two
    // that are compared.
    resources_->Clear();
  }
}

// The n-th allocation fails, for n from the first on, until a creation succeeds: each one that failed answered no
// object and kept nothing, and one that did without the memory is whole.
TEST_P(ObjectLifetimeTest, ACreationWhoseMemoryRunsOutKeepsNothing) {
  // Two passes over the table, since heap and GPU memory fail through separate hooks.
  for (const bool failsHeap : {true, false}) {
    for (const Kind& kind : Kinds()) {
      SCOPED_TRACE(testing::Message() << kind.name << (failsHeap ? ", heap" : ", GPU memory"));
      Resource* viewed = kind.viewed ? &resources_->Create(*kind.viewed) : nullptr;
      // One creation without failures comes first: it shows that the kind can be made, and what
      // the device keeps from it then belongs to the footprint below.
      std::function<void()> destroy = kind.make(Core(), viewed);
      ASSERT_TRUE(destroy);
      destroy();
      const Footprint before = Take();
      // If a creation makes three allocations, n = 1, 2 and 3 each hit one of them; at n = 4
      // nothing fails, the object must exist and the loop ends.
      for (u32 n = 1;; ++n) {
        SCOPED_TRACE(n);
        // The hooks count differently: the heap's takes how many allocations still succeed, the
        // kernel's takes the number of the one that fails. For the first allocation they get 0 and
        // 1.
        failsHeap ? platform::testing::FailHeapAllocationAfter(n - 1) : kernel.FailAllocation(n);
        destroy = kind.make(Core(), viewed);
        // Tells whether the planned failure was reached, not whether the creation failed: an
        // object may be made without the memory, and the loop then goes on. It has to be read
        // before the hooks are reset.
        const bool failed = failsHeap ? !platform::testing::HeapFailurePending() : kernel.HasFailedCall();
        // Both hooks are disarmed, whichever was set, before the destruction and the footprint, so
        // that neither runs into a failure meant for the creation.
        platform::testing::FailHeapAllocationAfter({});
        kernel.FailAllocation(0);
        // Empty when the creation failed. An object that was made in spite of the failure is
        // destroyed, and must leave nothing behind either.
        if (destroy) destroy();
        EXPECT_EQ(Take(), before);
        if (!failed) {
          EXPECT_TRUE(destroy);
          break;
        }
        // Keeps the loop from running forever. A creation may reach up to 63 failures; if the try
        // with n = 64 still hits one, the test stops.
        ASSERT_LT(n, 64u) << "the creation never succeeds";
      }
      // Failed creations may have reported errors, and the destructor of HwlDriver expects the
      // list to be empty.
      reportedErrors.clear();
      resources_->Clear();
    }
  }
}

// A creation that the runtime asks for and that is refused: its answer, the error the runtime is told of, no object,
// and nothing kept on the heap or in the kernel.
constexpr u64 kCreator = 1;

struct Refusal {
  const char* name;
  // Stands for both the value that the call returns and the one error that the runtime is told of.
  HResult expected;
  std::function<HResult(CoreDevice&)> create;  // checks that no object came back
};

// Finds the created object under whichever member name the argument type has; the other branches
// are discarded at compile time. An argument type that names its object otherwise needs a branch
// of its own.
template <typename Args>
void* AnswerOf(const Args& args) {
  if constexpr (requires { args.sampler; }) return args.sampler;
  if constexpr (requires { args.layout; }) return args.layout;
  if constexpr (requires { args.view; }) return args.view;
  if constexpr (requires { args.query; }) return args.query;
  if constexpr (requires { args.state; }) return args.state;
}

// Through the layer operation, with the description or none.
template <typename Args, typename Desc>
std::function<HResult(CoreDevice&)> Creating(HResult (CoreDevice::*create)(Args&), std::optional<Desc> desc) {
  return [=](CoreDevice& core) {
    // Points into the closure's own copy of the description, or is null when there is none, which
    // is the case of a creation without a description.
    const Desc* given = desc ? &*desc : nullptr;
    Args args{};
    // View arguments call their description a request, all others a desc, and the untaken branch
    // would not compile for them.
    if constexpr (std::is_base_of_v<CreateViewArgs, Args>) {
      args.request = given;
    } else {
      args.desc = given;
    }
    args.creator = kCreator;
    const HResult result = (core.*create)(args);
    // The arguments start out value-initialised, so this fails if a refused creation still hands
    // out an object.
    EXPECT_EQ(AnswerOf(args), nullptr);
    return result;
  };
}

// Empty optionals that carry a type: a bare std::nullopt would not let Creating deduce the
// description's type.
constexpr auto kNoBlend = std::optional<BlendRecord>();
constexpr auto kNoRasterizer = std::optional<RasterizerRecord>();
constexpr auto kNoDepthStencil = std::optional<ddi::DepthStencilDesc>();
constexpr auto kNoSampler = std::optional<SamplerRecord>();
constexpr auto kNoLayout = std::optional<ElementLayoutRecord>();
constexpr auto kNoView = std::optional<ViewRequest>();
constexpr auto kNoQuery = std::optional<QueryDesc>();

// A stream-output declaration is made with its geometry shader, which a refused declaration does not give; the
// declaration's own answer is that of its state.
std::function<HResult(CoreDevice&)> StreamingOut(const StreamOutputRecord* record) {
  // Keeps the pointer, not a copy, so the record must outlive the function. Between them, the
  // shader creation and the state's Init may report only one error, because ExpectRefused compares
  // with a list of exactly one.
  return [=](CoreDevice& core) {
    // Without a record the count is still 1, so the shader asks for stream output that nothing
    // describes.
    ShaderCreateDesc desc{.streamOutputEntryCount = record ? record->entryCount : 1, .streamOutputRecord = record};
    EXPECT_EQ(core.CreateGeometryShaderWithStreamOutput(desc), nullptr);
    HwlStreamOutState state(static_cast<HwlDevice&>(core));
    return state.Init(record);
  };
}

class CreationRefusals : public ObjectLifetimeTest {
 public:
  void SetUp() override {
    // Set before the base class makes the device, so that the device is created with the setting
    // already in place.
    Settings().compileLayeredShaders = true;
    ObjectLifetimeTest::SetUp();
  }

  // Expects each creation to return its error, report it exactly once and change nothing. Unlike
  // the lifetime tests it makes no warm-up call, so even the first refusal may leave nothing
  // behind.
  void ExpectRefused(std::span<const Refusal> refusals) {
    for (const Refusal& refusal : refusals) {
      SCOPED_TRACE(refusal.name);
      const Footprint before = Take();
      EXPECT_EQ(refusal.create(Core()), refusal.expected);
      EXPECT_EQ(reportedErrors, std::vector{refusal.expected});
      // Lets the next refusal start with an empty list, and leaves none for the destructor of
      // HwlDriver to find.
      reportedErrors.clear();
      EXPECT_EQ(Take(), before);
    }
  }
};

// Each record breaks one rule and is otherwise plain, so that no other check explains the refusal.
// Only the missing declaration answers Fail; the remaining cases answer InvalidArg.
TEST_P(CreationRefusals, StatesWithBadArgumentsAreRefused) {
  using Entry = StreamOutputRecord::Entry;
  static const Entry kEntry[] = {{0, 0, 0, 0xF}};
  // Streams and buffers are counted from 0, so 4 names the fifth; the entry after this one does
  // the same for the buffer.
  static const Entry kFifthStream[] = {{4, 0, 0, 0xF}};
  static const Entry kFifthBuffer[] = {{0, 4, 0, 0xF}};
  // One entry more than the limit, each a copy of the valid entry, so that only their number can
  // be refused.
  static const std::vector<Entry> kTooMany(sc::kMaxStreamOutDeclarations + 1, {0, 0, 0, 0xF});
  // The strides have room for four buffers; the fifth exists in the count alone.
  static const StreamOutputRecord kFiveBuffers{1, 5, {16, 16, 16, 16}, 0, nullptr, kEntry};
  static const StreamOutputRecord kFifthRasterized{1, 1, {16}, 4, nullptr, kEntry};
  static const StreamOutputRecord kNoEntries{1, 1, {16}, 0, nullptr, nullptr};
  static const StreamOutputRecord kEntryOfAFifthStream{1, 1, {16}, 0, nullptr, kFifthStream};
  static const StreamOutputRecord kEntryOfAFifthBuffer{1, 1, {16}, 0, nullptr, kFifthBuffer};
  static const StreamOutputRecord kMoreThanTheCompileHolds{u32(kTooMany.size()), 1, {16}, 0, nullptr, kTooMany.data()};
  const Refusal refusals[] = {
      {"blend without a description", HResult::InvalidArg, Creating(&CoreDevice::CreateBlendState, kNoBlend)},
      {"rasterizer without a description", HResult::InvalidArg,
       Creating(&CoreDevice::CreateRasterizerState, kNoRasterizer)},
      {"depth-stencil without a description", HResult::InvalidArg,
       Creating(&CoreDevice::CreateDepthStencilState, kNoDepthStencil)},
      {"sampler without a description", HResult::InvalidArg, Creating(&CoreDevice::CreateSampler, kNoSampler)},
      {"stream output without a declaration", HResult::Fail, StreamingOut(nullptr)},
      {"stream output to five buffers", HResult::InvalidArg, StreamingOut(&kFiveBuffers)},
      {"stream output rasterizing a fifth stream", HResult::InvalidArg, StreamingOut(&kFifthRasterized)},
      {"stream output of entries it does not have", HResult::InvalidArg, StreamingOut(&kNoEntries)},
      {"stream output of an entry of a fifth stream", HResult::InvalidArg, StreamingOut(&kEntryOfAFifthStream)},
      {"stream output of an entry to a fifth buffer", HResult::InvalidArg, StreamingOut(&kEntryOfAFifthBuffer)},
      {"stream output of more entries than a compile takes", HResult::InvalidArg,
       StreamingOut(&kMoreThanTheCompileHolds)},
  };
  ExpectRefused(refusals);
}

// After the refusals, this also checks that a fetch subroutine, cached for a pair of layout and
// vertex instance, goes when its layout is destroyed although the instance lives on.
TEST_P(CreationRefusals, ElementLayoutsWithBadArgumentsAreRefused) {
  const InputElementRecord element{0, 0, DxgiFormat::R32G32B32A32Float, 0, 0, 0};
  static const std::vector<InputElementRecord> kTooMany(ElementLayout::kMaxElements + 1,
                                                        {0, 0, DxgiFormat::R32Float, 0, 0, 0});
  // The first element is valid and the second names slot 32, one past slots 0 to 31, so a check of
  // the first element alone would miss it.
  static const InputElementRecord kPastTheLastSlot[] = {{0, 0, DxgiFormat::R32Float, 0, 0, 0},
                                                        {32, 0, DxgiFormat::R32Float, 0, 0, 1}};
  const auto layout = [](const InputElementRecord* elements, u32 count) {
    return std::optional<ElementLayoutRecord>({elements, count, 0, 0, 0});
  };
  const Refusal refusals[] = {
      {"without a description", HResult::InvalidArg, Creating(&CoreDevice::CreateElementLayout, kNoLayout)},
      {"of more elements than a layout holds", HResult::InvalidArg,
       Creating(&CoreDevice::CreateElementLayout, layout(kTooMany.data(), u32(kTooMany.size())))},
      {"of elements it does not have", HResult::InvalidArg,
       Creating(&CoreDevice::CreateElementLayout, layout(nullptr, 1))},
      {"of an element past the last vertex buffer", HResult::InvalidArg,
       Creating(&CoreDevice::CreateElementLayout, layout(kPastTheLastSlot, 2))},
  };
  ExpectRefused(refusals);

  // The fetch subroutines of a layout are kept for each vertex instance that reads it, and go with the layout.
  const std::vector<u32> il = VertexShaderIl({{4, 0}});
  // Held until the test ends, so that the instance looked up from it serves both calls of the
  // lambda below.
  Owned<ShaderObject> shader = CreateShaderObject(Core(), StageCode::Vertex, {.il = il});
  ASSERT_TRUE(shader);
  auto* instance = static_cast<VertexInstance*>(Hwl().Pipelines().Cache().Lookup({.shader = shader.get()}));
  ASSERT_TRUE(instance);
  const ElementLayoutRecord record{&element, 1, 0, 0, 0};
  // Makes a layout, asks twice for its subroutine, where the second call must return the same one,
  // and destroys the layout. A failed ASSERT leaves only the lambda, not the test.
  const auto fetchThroughALayout = [&] {
    CreateElementLayoutArgs args{&record, kCreator, nullptr};
    ASSERT_EQ(Core().CreateElementLayout(args), HResult::Ok);
    HwlFetchSubroutine* fetch = Hwl().Pipelines().Cache().FindOrCreateFetchSubroutine(*args.layout, *instance);
    EXPECT_TRUE(fetch);
    EXPECT_EQ(Hwl().Pipelines().Cache().FindOrCreateFetchSubroutine(*args.layout, *instance), fetch);
    Core().DestroyElementLayout(args.layout);
  };
  // The first may make what the device keeps for all of them.
  fetchThroughALayout();
  const Footprint before = Take();
  fetchThroughALayout();
  // The table's bucket of the key may keep a node for the next entry; the subroutine itself is more than one block.
  const Footprint after = Take();
  EXPECT_EQ(after.kernelObjects, before.kernelObjects);
  // One block of slack for the bucket's node: from 500 blocks, 501 passes and 502 fails. The
  // kernel's objects get no slack and must match exactly.
  EXPECT_LE(after.heapBlocks, before.heapBlocks + 1);
}

// The resources are made before the first refusal, so they are in every footprint. Most requests
// differ from a usable one in a single point: the resource, the dimension or the level.
TEST_P(CreationRefusals, ViewsWithBadArgumentsAreRefused) {
  Resource& texture = resources_->Create({.bind = {BindFlag::ShaderResource, BindFlag::RenderTarget}, .slices = 2});
  // The case of a missing level asks for level 1, which is past the end only as long as this shape
  // and the depth shape have a single level.
  Resource& level = resources_->Create({.bind = BindFlag::RenderTarget});
  Resource& depth = resources_->Create(
      {.format = DxgiFormat::R24G8Typeless, .bind = {BindFlag::DepthStencil, BindFlag::ShaderResource}});
  // Takes the dimension as a plain number so that values outside the enumeration can be passed
  // too.
  const auto request = [](Resource* resource, DxgiFormat format, u32 dimension, u32 mip = 0) {
    return std::optional<ViewRequest>({resource, format, ViewDimension(dimension), mip, 1, 0, 1, 0, 0, 0, 0, 0, 0});
  };
  constexpr DxgiFormat kColor = DxgiFormat::R8G8B8A8Unorm;
  constexpr DxgiFormat kDepth = DxgiFormat::D24UnormS8Uint;
  const auto shaderResource = [&](auto view) { return Creating(&CoreDevice::CreateShaderResourceView, view); };
  const auto renderTarget = [&](auto view) { return Creating(&CoreDevice::CreateRenderTargetView, view); };
  const auto depthStencil = [&](auto view) { return Creating(&CoreDevice::CreateDepthStencilView, view); };
  constexpr u32 kNoDimension = 0;
  // Relies on TextureCube being the highest dimension; a new one after it would turn this into a
  // valid value.
  constexpr u32 kPastTheLastDimension = ToUnderlying(ViewDimension::TextureCube) + 1;
  const Refusal refusals[] = {
      {"shader resource without a request", HResult::InvalidArg, shaderResource(kNoView)},
      {"render target without a request", HResult::InvalidArg, renderTarget(kNoView)},
      {"depth-stencil without a request", HResult::InvalidArg, depthStencil(kNoView)},
      {"shader resource of no resource", HResult::InvalidArg, shaderResource(request(nullptr, kColor, 3))},
      {"render target of no resource", HResult::InvalidArg, renderTarget(request(nullptr, kColor, 3))},
      {"depth-stencil of no resource", HResult::InvalidArg, depthStencil(request(nullptr, kDepth, 3))},
      {"shader resource of no dimension", HResult::InvalidArg, shaderResource(request(&texture, kColor, kNoDimension))},
      {"shader resource past the last dimension", HResult::InvalidArg,
       shaderResource(request(&texture, kColor, kPastTheLastDimension))},
      {"render target of no dimension", HResult::InvalidArg, renderTarget(request(&texture, kColor, kNoDimension))},
      {"render target past the last dimension", HResult::InvalidArg,
       renderTarget(request(&texture, kColor, kPastTheLastDimension))},
      {"depth-stencil of no dimension", HResult::InvalidArg, depthStencil(request(&depth, kDepth, kNoDimension))},
      {"depth-stencil of a buffer", HResult::InvalidArg,
       depthStencil(request(&depth, kDepth, ToUnderlying(ViewDimension::Buffer)))},
      {"depth-stencil of a volume", HResult::InvalidArg,
       depthStencil(request(&depth, kDepth, ToUnderlying(ViewDimension::Texture3D)))},
      // A target is the subresource that its level names, which must be there.
      {"render target of a level past the last", HResult::InvalidArg, renderTarget(request(&level, kColor, 3, 1))},
      {"depth-stencil of a level past the last", HResult::InvalidArg, depthStencil(request(&depth, kDepth, 3, 1))},
  };
  ExpectRefused(refusals);
}

// Counter types are refused here although the enumeration names them. The last case is the value
// right after the two highest that the lifetime tests create.
TEST_P(CreationRefusals, QueriesWithBadArgumentsAreRefused) {
  const auto query = [](u32 type) {
    return Creating(&CoreDevice::CreateQuery, std::optional<QueryDesc>({QueryType(type), 0}));
  };
  const Refusal refusals[] = {
      {"without a description", HResult::InvalidArg, Creating(&CoreDevice::CreateQuery, kNoQuery)},
      {"of a counter", HResult::InvalidArg, query(ToUnderlying(QueryType::FirstCounter))},
      {"of a device counter", HResult::InvalidArg, query(ToUnderlying(QueryType::FirstDeviceCounter))},
      {"of a type past the last", HResult::InvalidArg, query(0x60000002)},
  };
  ExpectRefused(refusals);
}

QOR_ON_EACH_CHIP(ObjectLifetimeTest);
// A derived fixture does not run the tests of its base, and a parameterised suite runs only once
// it is instantiated, so each of the two needs its own line.
QOR_ON_EACH_CHIP(CreationRefusals);

}  // namespace
}  // namespace qor
