// Real shaders copy their arguments to memory, under random root signatures, from blobs and on many threads.
#include <barrier>
#include <numeric>
#include <optional>
#include <thread>

#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/pipeline/layout/root_signature.h"
#include "tests/driver/d3d12/pipeline_fixture.h"
#include "tests/support/meeting_threads.h"

namespace qor::test {
namespace {

using ddi::DeviceFuncs;
using Range = ddi::DescriptorRangeType;
using Type = ddi::RootParameterType;

struct Register {
  u32 number, space;
};

// What arguments.hlsl and spaces.hlsl bind, in the order of the values that they write.
enum Binding : u32 { kOne, kThree, kEight, kTwenty, kFirstView, kSecondView, kReadUav, kImage, kOutput, kSampler };
constexpr u32 kBindingCount = 10, kValueCount = 8;
// A row stands at its Binding's index. The shaders' value for a binding is expected to be word
// dwords - 1 of its data, so kThree yields word 2 and kTwenty word 19. For constant buffers,
// dwords is also the number of root constants declared. The image and the sampler have 0, since
// their value comes from the texel that is sampled.
constexpr struct {
  Range type;
  Register plain, spaced;
  u32 dwords;
} kBindings[kBindingCount] = {
    {Range::Cbv, {0, 0}, {0, 0}, 1},     {Range::Cbv, {1, 0}, {0, 1}, 3}, {Range::Cbv, {2, 0}, {0, 7}, 8},
    {Range::Cbv, {3, 0}, {3, 1}, 20},    {Range::Srv, {0, 0}, {0, 1}, 2}, {Range::Srv, {1, 0}, {1, 2}, 2},
    {Range::Uav, {2, 0}, {1, 3}, 2},     {Range::Srv, {2, 0}, {0, 0}, 0}, {Range::Uav, {1, 0}, {1, 0}, kValueCount},
    {Range::Sampler, {0, 0}, {0, 4}, 0},
};
// 256 bytes is also the granularity that D3D12 demands of a constant buffer view's size, so one
// buffer size serves every kind of view.
constexpr u32 kArrayIndex = 2, kBufferBytes = 256;
constexpr u32 kWrappedTexel = 5, kClampedTexel = 9;

// A random root signature for those bindings, with random arguments.
class Arguments {
 public:
  // The seed fixes every later choice: the words, the order of the parameters, how each binding is
  // passed, and which list sets it. The order of the draws from random_ is part of that, so an
  // added or moved draw changes the signatures that follow.
  Arguments(host::Device& device, ddi::HResource image, u32 seed, bool spaces, bool graphics)
      : device_(device), image_(image), random_(seed), spaces_(spaces), graphics_(graphics) {
    // All buffers exist before the first Place, because WriteView makes views of them. The image
    // and the sampler get one too, which no view uses, so that a binding can index words_ and
    // buffers_ directly.
    for (u32 binding = 0; binding < kBindingCount; ++binding) {
      std::vector<u32>& words = words_[binding];
      words.resize(kBufferBytes / sizeof(u32));
      for (u32& word : words) word = Below(8) == 0 ? 0xDEADBEEF : u32(random_());
      // Word 0 of kThree holds the index of the array element at which PlaceInTable writes
      // kSecondView's view. The value checked for kThree is word 2, so the expectation stays
      // random.
      words[0] = binding == kThree ? kArrayIndex : words[0];
      buffers_.emplace_back(device, host::BufferDesc(kBufferBytes), host::HeapType::Upload).Write(BytesOf(words));
    }
    std::array<u32, kBindingCount> order;
    std::iota(order.begin(), order.end(), 0);
    std::ranges::shuffle(order, random_);
    // The shuffled order decides the root parameter indices and also which bindings end up next to
    // each other, and so can share a table.
    for (u32 binding : order) Place(binding);

    std::vector<ddi::RootParameter> parameters;
    // The range pointers are taken only now, as adding a range to a table can move its storage.
    // The loop must go by reference: pointers into a copy's ranges would dangle before the
    // signature is created.
    for (Parameter& parameter : parameters_) {
      if (!parameter.ranges.empty()) parameter.desc.table = {u32(parameter.ranges.size()), parameter.ranges.data()};
      if (graphics && Below(2)) parameter.desc.visibility = ddi::ShaderVisibility::Pixel;
      parameters.push_back(parameter.desc);
    }
    root_.emplace(device, parameters, Flags<ddi::RootSignatureFlag>(), staticSamplers_);
  }

  // Graphics pipelines use one vertex shader for both register layouts; only the pixel shader
  // changes with spaces_.
  host::Pipeline Compile() const {
    const std::string folder = "driver/d3d12/shaders/", name = folder + (spaces_ ? "spaces" : "arguments");
    if (!graphics_) return {device_, *root_, ShaderFile(name + ".cs")};
    const Bytes vs = ShaderFile(folder + "arguments.vs"), ps = ShaderFile(name + ".ps");
    return {device_, *root_, {.vs = vs, .ps = ps}};
  }

  // A bundle sets some of the arguments, and inherits the others.
  void Check(const host::Pipeline& pipeline, host::Queue& queue, QueueType type, bool inBundle) {
    host::CommandList list(device_, type), bundle(device_, type, ddi::CommandListType::Bundle);
    host::CommandList& worker = inBundle ? bundle : list;
    const ddi::HDescriptorHeap heaps[] = {views_, samplers_};
    // Both lists get the same heaps and root signature: in D3D12 a bundle inherits root arguments
    // only under the caller's signature, and its heaps must match the caller's.
    for (host::CommandList* each : {&list, &bundle}) {
      each->Call(&Funcs::setDescriptorHeaps, 2, heaps);
      each->Call(graphics_ ? &Funcs::setGraphicsRootSignature : &Funcs::setComputeRootSignature, *root_);
    }
    // A bundle does not inherit the pipeline or the topology, so these go to the list that draws
    // or dispatches. Render targets, viewports and scissors cannot be set in a bundle, so they
    // stay on the outer list.
    worker.Call(&Funcs::setPipelineState, pipeline);
    // Without a bundle, worker is list itself and the draw changes nothing. With one, the outer
    // list's share is recorded before executeBundle, so the bundle finds it in place.
    for (u32 i = 0; i < parameters_.size(); ++i) Set(Below(2) ? worker : list, i);
    if (graphics_) {
      const ddi::Viewport viewport{0, 0, 1, 1, 0, 1};
      const ddi::Rect scissor{0, 0, 1, 1};
      list.Call(&Funcs::setRenderTargets, 0, nullptr, false, nullptr);
      list.Call(&Funcs::setViewports, 1, &viewport);
      list.Call(&Funcs::setScissorRects, 1, &scissor);
      worker.Call(&Funcs::setTopology, ddi::Topology::TriangleList);
      worker.Call(&Funcs::drawInstanced, 3, 1, 0, 0);
    } else {
      worker.Call(&Funcs::dispatch, 1, 1, 1);
    }
    bundle.Close();
    if (inBundle) list.Call(&Funcs::executeBundle, bundle);
    list.Close();

    // An earlier Check leaves its results in the output, so the buffer is reset first. The
    // shader's eight values replace words 0 to 7; the other 56 must keep their random contents,
    // which exposes stray writes.
    std::vector<u32> expected = words_[kOutput];
    buffers_[kOutput].Write(BytesOf(expected));
    queue.Execute({list});
    for (u32 binding = 0; binding < kImage; ++binding)
      expected[binding] = words_[binding][kBindings[binding].dwords - 1];
    // The image's texels are 5 and 9. Sampling past the right edge wraps round to the 5 or clamps
    // to the 9, so the value tells which address mode took effect.
    expected[kImage] = wraps_ ? kWrappedTexel : kClampedTexel;
    EXPECT_EQ(ValuesOf<u32>(buffers_[kOutput].Read()), expected);
  }

 private:
  // For a table that holds several bindings, binding is the first one placed, and serves only to
  // choose between the view and the sampler heap. firstDescriptor is the heap index at which the
  // table starts.
  struct Parameter {
    ddi::RootParameter desc;
    u32 binding;
    std::vector<ddi::DescriptorRange> ranges;
    u32 firstDescriptor = 0;
    // Stays false for root constants, root views and the sampler's table, so a view is added only
    // to a table of views that is still the last parameter.
    bool takesMoreRanges = false;
  };

  u32 Below(u32 limit) { return random_() % limit; }
  Register RegisterOf(u32 binding) const { return spaces_ ? kBindings[binding].spaced : kBindings[binding].plain; }

  // Arrays and textures cannot be root descriptors, so they go to a table. Of the others a third
  // do; a constant buffer that doesn't becomes root constants twice in three times, and a root
  // view otherwise.
  void Place(u32 binding) {
    const Range range = kBindings[binding].type;
    const auto [number, space] = RegisterOf(binding);
    if (binding == kSampler) return PlaceSampler();
    const bool isArray = spaces_ && binding == kSecondView;
    if (isArray || binding == kImage || Below(3) == 0) return PlaceInTable(binding, isArray);

    const bool asConstants = range == Range::Cbv && Below(3) != 0;
    const Type view = range == Range::Cbv ? Type::Cbv : range == Range::Srv ? Type::Srv : Type::Uav;
    ddi::RootParameter desc{.type = asConstants ? Type::Constants : view};
    // The costliest mix stays within D3D12's limit of 64 dwords: 2 + 3 + 8 + 20 for the constant
    // buffers, 2 for each of four other root views, and 1 for each of two tables, 43 in all.
    if (asConstants) desc.constants = {number, space, kBindings[binding].dwords};
    if (!asConstants) desc.descriptor = {number, space};
    parameters_.push_back({desc, binding});
  }

  void PlaceSampler() {
    const auto [number, space] = RegisterOf(kSampler);
    const ddi::AddressMode mode = wraps_ ? ddi::AddressMode::Wrap : ddi::AddressMode::Clamp;
    const ddi::SamplerState state{0, mode, mode, mode, 0, 1, ddi::CompareFunc::Never};
    // A static sampler belongs to the signature and takes no root parameter, so Set has nothing to
    // do for it.
    if (spaces_ && Below(2)) return staticSamplers_.push_back({state, {}, 0, 16, number, space});
    const ddi::SamplerDesc desc{state, {}, 0, 16};
    // The table starts at the heap's descriptor 0 and its range at offset 1, so the sampler must
    // be written to descriptor 1.
    device_.Call(&DeviceFuncs::createSampler, &desc, samplers_.Cpu(1));
    parameters_.push_back({{Type::DescriptorTable}, kSampler, {{Range::Sampler, 1, number, space, 1}}});
  }

  // Extends the last table or starts a new one. A new table at descriptor 1 with a gap of 2 gets a
  // range at offset 2 and its view at descriptor 3. An array that follows without a gap is
  // appended at descriptor 4, and its view is written at element 2, descriptor 6.
  void PlaceInTable(u32 binding, bool isArray) {
    if (parameters_.empty() || !parameters_.back().takesMoreRanges)
      parameters_.push_back({{Type::DescriptorTable}, binding, {}, nextDescriptor_});
    Parameter& table = parameters_.back();
    const u32 gap = Below(3);
    nextDescriptor_ += gap;
    const auto [number, space] = RegisterOf(binding);
    const u32 count = !isArray ? 1 : Below(2) ? ddi::kUnboundedRange : kArrayIndex + 1;
    table.ranges.push_back({kBindings[binding].type, count, number, space,
                            gap == 0 ? ddi::kAppendRange : nextDescriptor_ - table.firstDescriptor});
    // Nothing can be appended behind a range without an end, so the next view starts another
    // table.
    table.takesMoreRanges = count != ddi::kUnboundedRange;
    nextDescriptor_ += isArray ? kArrayIndex : 0;
    WriteView(binding, views_.Cpu(nextDescriptor_++));
  }

  void WriteView(u32 binding, ddi::CpuDescriptor descriptor) {
    using enum ddi::ResourceDimension;
    const host::Resource& buffer = buffers_[binding];
    const ddi::BufferRange raw{0, kBufferBytes / sizeof(u32), 0, ddi::BufferViewFlag::Raw};
    const ddi::ConstantBufferViewDesc cbv{buffer.Address(), kBufferBytes};
    const ddi::UnorderedAccessViewDesc uav{buffer, DxgiFormat::R32Typeless, Buffer, raw};
    ddi::ShaderResourceViewDesc srv{buffer, DxgiFormat::R32Typeless, Buffer, ddi::kIdentityComponentMapping, raw};
    // The image is the one binding whose view is not of its own buffer.
    if (binding == kImage) srv = {image_, DxgiFormat::R32Float, Texture2D, srv.componentMapping, {}, {0, 1, 0, 1}};
    switch (kBindings[binding].type) {
      case Range::Cbv: return device_.Call(&DeviceFuncs::createConstantBufferView, &cbv, descriptor);
      case Range::Uav: return device_.Call(&DeviceFuncs::createUnorderedAccessView, &uav, descriptor);
      default: return device_.Call(&DeviceFuncs::createShaderResourceView, &srv, descriptor);
    }
  }

  // The index is both the position in parameters_ and the root parameter index, as the constructor
  // copies the parameters in order. Constants come from the same words as the buffers, so the
  // expected value doesn't depend on how a binding is passed.
  void Set(host::CommandList& list, u32 index) {
    const Parameter& parameter = parameters_[index];
    const GpuAddress address = buffers_[parameter.binding].Address();
    const auto set = [&](auto compute, auto graphics, auto... arguments) {
      list.Call(graphics_ ? graphics : compute, index, arguments...);
    };
    switch (parameter.desc.type) {
      case Type::Cbv: return set(&Funcs::setComputeRootCbv, &Funcs::setGraphicsRootCbv, address);
      case Type::Srv: return set(&Funcs::setComputeRootSrv, &Funcs::setGraphicsRootSrv, address);
      case Type::Uav: return set(&Funcs::setComputeRootUav, &Funcs::setGraphicsRootUav, address);
      case Type::Constants:
        return set(&Funcs::setComputeRootConstants, &Funcs::setGraphicsRootConstants,
                   parameter.desc.constants.valueCount, words_[parameter.binding].data(), 0);
      case Type::DescriptorTable:
        return set(&Funcs::setComputeRootTable, &Funcs::setGraphicsRootTable,
                   (parameter.binding == kSampler ? samplers_ : views_).Gpu(parameter.firstDescriptor));
    }
  }

  host::Device& device_;
  ddi::HResource image_;
  std::mt19937 random_;
  // wraps_ draws from random_, so random_ must be declared before it.
  const bool spaces_, graphics_, wraps_ = Below(2);
  // Nine bindings take at most three descriptors each, gaps included, and the array two more.
  // Counting from 1, the last one written is 29 at most, well within 64.
  host::DescriptorHeap views_{device_, ddi::DescriptorHeapType::CbvSrvUav, 64};
  host::DescriptorHeap samplers_{device_, ddi::DescriptorHeapType::Sampler, 2};
  u32 nextDescriptor_ = 1;
  std::array<std::vector<u32>, kBindingCount> words_;
  // A deque leaves its elements where they are as it grows, so the resources are never moved.
  std::deque<host::Resource> buffers_;
  std::vector<Parameter> parameters_;
  std::vector<ddi::StaticSampler> staticSamplers_;
  std::optional<host::RootSignature> root_;
};

class RootSignatures : public PassTest {
 protected:
  ddi::HResource Image() {
    host::Resource& image = Create(host::Texture2DDesc(DxgiFormat::R32Float, 2, 1));
    Upload(QueueType::Copy, InTexture(image),
           {DxgiFormat::R32Float, 4, 2, 1, 1, 1, BytesOf<float>({kWrappedTexel, kClampedTexel})});
    return image;
  }

  // Each chip draws other signatures.
  u32 Seed(u32 round) const { return (GetParam().family * 1000 + GetParam().revision) * 1000 + round; }

  void CheckRandomSignatures(u32 rounds, bool allowsSpaces) {
    const ddi::HResource image = Image();
    host::Queue direct(Device()), compute(Device(), QueueType::Compute);
    for (u32 round = 0; round < rounds; ++round) {
      SCOPED_TRACE(round);
      // Bit 0 of the round chooses graphics and bit 1 the register spaces, so four rounds go
      // through all combinations when spaces are allowed.
      const bool graphics = round & 1, spaces = allowsSpaces && (round & 2);
      Arguments arguments(Device(), image, Seed(round), spaces, graphics);
      const host::Pipeline pipeline = arguments.Compile();
      for (bool inBundle : {false, true}) arguments.Check(pipeline, direct, QueueType::Direct, inBundle);
      if (!graphics) arguments.Check(pipeline, compute, QueueType::Compute, false);
    }
  }
};

TEST_P(RootSignatures, EveryArgumentReachesTheShader) { CheckRandomSignatures(12, true); }

TEST_P(RootSignatures, EveryArgumentReachesTheShaderUnderTheExpandedLayout) {
  SetSetting(&DdiSettings::rangeRootSignatures, "0");
  // Without spaces there are no descriptor arrays and no static samplers in these rounds.
  CheckRandomSignatures(6, false);
}

// The range layout is the setting's value 1; every other value gives the expanded one.
TEST_P(RootSignatures, OnlyTheValueOneSelectsTheRangeLayout) {
  SetSetting(&DdiSettings::rangeRootSignatures, "2");
  EXPECT_EQ(LayoutModeOf(DeviceOf(Device().Handle()).Settings()), LayoutMode::Expanded);
}

TEST_P(RootSignatures, APipelineLoadedAtAnotherAddressGivesTheSameResult) {
  const ddi::HResource image = Image();
  host::Queue queue(Device());
  for (bool graphics : {false, true}) {
    Arguments arguments(Device(), image, Seed(0), true, graphics);
    std::optional<host::Pipeline> original(arguments.Compile());
    const host::Pipeline loaded(Device(), original->Serialize());
    // With the original destroyed, the loaded pipeline cannot lean on its memory. The second check
    // reloads the blob of a pipeline that was itself loaded, while that one is still alive, so the
    // two occupy different memory.
    original.reset();
    arguments.Check(loaded, queue, QueueType::Direct, false);
    arguments.Check(host::Pipeline(Device(), loaded.Serialize()), queue, QueueType::Direct, true);
  }
}

// unbounded_views.hlsl reads a range of views without an end at indices of the application's: varying from lane to
// lane, the same for every lane, and a constant. However far past the heap they point, each reads no descriptor
// beyond the heap's last; inside it, each reads its own.
TEST_P(RootSignatures, AnIndexIntoARangeWithoutAnEndReadsNoDescriptorPastTheHeap) {
  // The table starts at descriptor 2 of 5, so index i means the value 102 + i, and 2 is the last
  // index inside the heap.
  constexpr u32 kHeapDescriptors = 5, kTableStart = 2, kFirstValue = 100, kFar = 1u << 20;
  constexpr u32 kLast = kFirstValue + kHeapDescriptors - 1;
  const ddi::DescriptorRange range{Range::Srv, ddi::kUnboundedRange, 0, 0, 0};
  ddi::RootParameter parameters[3] = {{Type::Constants}, {Type::DescriptorTable}, {Type::Uav}};
  parameters[0].constants = {0, 0, 16};
  parameters[1].table = {1, &range};
  parameters[2].descriptor = {0, 0};
  const host::RootSignature root(Device(), parameters, {});
  const host::Pipeline pipeline(Device(), root, ShaderFile("driver/d3d12/shaders/unbounded_views.cs"));

  host::DescriptorHeap heap(Device(), ddi::DescriptorHeapType::CbvSrvUav, kHeapDescriptors);
  std::deque<host::Resource> views;
  // Each descriptor leads to a value of its own, 100 to 104, so a result names the descriptor that
  // was read.
  for (u32 i = 0; i < kHeapDescriptors; ++i) {
    views.emplace_back(Device(), host::BufferDesc(sizeof(u32)), host::HeapType::Upload)
        .Write(BytesOf<u32>({kFirstValue + i}));
    const ddi::ShaderResourceViewDesc desc{
        views.back(), DxgiFormat::R32Uint, ddi::ResourceDimension::Buffer, ddi::kIdentityComponentMapping, {0, 1}};
    Device().Call(&DeviceFuncs::createShaderResourceView, &desc, heap.Cpu(i));
  }
  // Each lane's x is its own index, and the first's y that of all lanes.
  const std::vector<u32> indices = {0, ~0u, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, kFar, 0, 0, 0};
  host::Resource result(Device(), host::BufferDesc(12 * sizeof(u32)), host::HeapType::Upload);

  for (QueueType type : {QueueType::Direct, QueueType::Compute}) {
    SCOPED_TRACE(int(type));
    // Refilled for each queue, so that the second cannot pass on the results of the first.
    result.Write(BytesOf(std::vector<u32>(12, 0xDEADBEEF)));
    host::Queue queue(Device(), type);
    host::CommandList list(Device(), type);
    const ddi::HDescriptorHeap heaps[] = {heap};
    list.Call(&Funcs::setDescriptorHeaps, 1, heaps);
    list.Call(&Funcs::setComputeRootSignature, root);
    list.Call(&Funcs::setPipelineState, pipeline);
    list.Call(&Funcs::setComputeRootConstants, 0, u32(indices.size()), indices.data(), 0);
    list.Call(&Funcs::setComputeRootTable, 1, heap.Gpu(kTableStart));
    list.Call(&Funcs::setComputeRootUav, 2, result.Address());
    list.Call(&Funcs::dispatch, 1, 1, 1);
    list.Close();
    queue.Execute({list});
    const u32 first = kFirstValue + kTableStart;
    EXPECT_EQ(ValuesOf<u32>(result.Read()), (std::vector<u32>{first, first + 2, kLast, kLast, kLast, kLast, kLast,
                                                              kLast, kLast, kLast, kLast, kLast}));
  }
}

class RootSignatureThreads : public RootSignatures {};

// The threads meet before each round, and then create their pipelines at once and record and run their lists at once.
// Compiles are short, so on a loaded machine the threads of a round can still take turns: they meet for further
// rounds, a bounded number, until two compiles have overlapped.
TEST_P(RootSignatureThreads, EightCreatePipelinesAndRecordListsOnOneDevice) {
  constexpr u32 kThreads = 8, kRounds = 2, kMostRounds = 16;
  const ddi::HResource image = Image();
  Overlap compiling;
  u32 round = 0;
  bool another = true;
  // Runs once all threads have arrived, before any goes on: every thread sees one answer.
  std::barrier meet(kThreads, [&]() noexcept {
    ++round;
    another = round <= kRounds || (compiling.Most() <= 1 && round <= kMostRounds);
  });
  {
    std::vector<std::jthread> threads;
    for (u32 thread = 0; thread < kThreads; ++thread) {
      threads.emplace_back([&, thread] {
        try {
          host::Queue queue(Device());
          for (u32 own = 0;; ++own) {
            // Built before the meeting, so that the threads go straight from the barrier to their
            // compiles. Odd threads use register spaces, odd rounds are graphics, and threads 2,
            // 3, 6 and 7 record bundles. The device and the image are shared; the queue and the
            // arguments are the thread's own.
            Arguments arguments(Device(), image, Seed(2 * thread + own), thread & 1, own & 1);
            meet.arrive_and_wait();
            if (!another) break;
            std::optional<host::Pipeline> pipeline;
            {
              const Overlap::Inside inside(compiling);
              pipeline.emplace(arguments.Compile());
            }
            arguments.Check(*pipeline, queue, QueueType::Direct, thread & 2);
          }
        } catch (const std::exception& error) {
          ADD_FAILURE() << "thread " << thread << ": " << error.what();
          // A failed thread leaves the barrier for good; otherwise the others would wait for it
          // forever.
          meet.arrive_and_drop();
        }
      });
    }
  }
  EXPECT_GT(compiling.Most(), 1u) << "the compiles took turns";
}

QOR_ON_EACH_CHIP(RootSignatures);
QOR_ON_EACH_CHIP(RootSignatureThreads);

}  // namespace
}  // namespace qor::test
