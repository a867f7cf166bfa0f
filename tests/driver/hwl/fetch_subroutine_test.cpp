// Fetch subroutines run on the software GPU: each input must hold what the format table's unpacking makes of the
// element that its vertex or instance reads.
#include <bit>
#include <cstring>

#include "driver/device/state_objects.h"
#include "driver/formats/format_info.h"
#include "driver/hwl/shader/fetch_subroutine.h"
#include "driver/hwl/shader/hwl_shaders.h"
#include "host/gpu/generation.h"
#include "host/gpu/workbench.h"
#include "tests/driver/hwl/hwl_fixture.h"
#include "tests/driver/hwl/shader_programs.h"

namespace qor::test {
namespace {

constexpr u32 kLanes = 64;
constexpr u32 kBufferSlots = 8;
constexpr u32 kBufferBytes = 4096;
constexpr u32 kStartInstance = 5;
constexpr u32 kBaseVertex = 3;
constexpr u32 kAbsent = UINT32_MAX;

struct Element {
  DxgiFormat format;
  u32 slot;
  u32 offset;
  u32 stepRate = kAbsent;  // per vertex without one
};

// One of each kind of format: float, normalised, integer, swizzled, packed, half; per vertex and per instance at step
// rates that the subroutine copies, shifts, divides, or has the hardware divide (the first two rates of 2 or more,
// and a later one that is no power of two in place of one that is).
const Element kElements[] = {
    {DxgiFormat::R32G32B32A32Float, 1, 0}, {DxgiFormat::R32G32B32Float, 1, 16},
    {DxgiFormat::R8G8B8A8Unorm, 0, 0},     {DxgiFormat::R16G16Snorm, 0, 4},
    {DxgiFormat::R16G16Uint, 2, 0, 1},     {DxgiFormat::R8G8B8A8Sint, 3, 0, 3},
    {DxgiFormat::B8G8R8A8Unorm, 0, 8},     {DxgiFormat::R16G16B16A16Float, 4, 0, 4},
    {DxgiFormat::R10G10B10A2Unorm, 0, 12}, {DxgiFormat::R32Uint, 5, 0, 0},
    {DxgiFormat::R32Float, 6, 0, 2},       {DxgiFormat::R8G8Unorm, 7, 2},
    {DxgiFormat::R32Uint, 6, 0, 41},       {DxgiFormat::R16G16Unorm, 5, 0, 43},
};
constexpr u32 kStrides[kBufferSlots] = {16, 28, 4, 4, 8, 4, 4, 6};
constexpr u32 kInputWithoutElement = std::size(kElements);

u32 StepRateOf(const Element& element) { return element.stepRate == kAbsent ? 0 : element.stepRate; }

class FetchSubroutineTest : public HwlTest {
 public:
  void SetUp() override {
    Settings().compileLayeredShaders = true;
    ASSERT_EQ(CreateDevice(), HResult::Ok);
  }

  // Runs the subroutine of the layout on the software GPU for a wave of vertices and instances.
  void ExpectEachInputReadsItsElement(VertexInstance& instance, const ElementLayout& layout, size_t inputCount);

  Owned<ElementLayout> MakeLayout(std::span<const Element> elements = kElements) {
    std::vector<InputElementRecord> records;
    for (u32 i = 0; i < elements.size(); ++i) {
      const Element& e = elements[i];
      records.push_back({e.slot, e.offset, e.format, e.stepRate == kAbsent ? 0u : 1u, StepRateOf(e), i});
    }
    auto layout = MakeOwned<ElementLayout>(Core());
    EXPECT_EQ(layout->Init({.elements = records.data(), .elementCount = u32(records.size())}, 0), HResult::Ok);
    return layout;
  }
};

// What an element's read gives each of four components: the unpacked channels, and 0, 0, 0, 1 for the others.
// Integer channels are read from their bits, which a float cannot always hold.
std::array<u32, 4> Expected(const FormatInfo& format, const u8* element) {
  Rgba color{};
  format.Unpack(element, color);
  const bool integer = format.Has(FormatFlag::Integer);
  std::array<u32, 4> words{};
  for (u32 c = 0; c < 4; ++c) {
    const FormatChannel& channel = format.channels[c];
    if (!channel.IsPresent()) {
      words[c] = c < 3 ? 0 : integer ? 1 : std::bit_cast<u32>(1.0f);
    } else if (integer) {
      u64 bits = 0;
      std::memcpy(&bits, element, format.bitsPerElement / 8);
      const u32 value = u32(bits >> channel.firstBit) & LowMask(channel.width);
      words[c] = format.Has(FormatFlag::Signed) ? u32(SignExtend(value, channel.width)) : value;
    } else {
      words[c] = std::bit_cast<u32>(color[c]);
    }
  }
  return words;
}

TEST_P(FetchSubroutineTest, EachFormatClassReadsAsTheFormatTableUnpacksIt) {
  std::vector<VertexInputDecl> inputs;
  for (u32 i = 0; i <= kInputWithoutElement; ++i) inputs.push_back({4, i});
  const std::vector<u32> il = VertexShaderIl(inputs);
  Owned<ShaderObject> shader = CreateShaderObject(Core(), StageCode::Vertex, {.il = il});
  ASSERT_TRUE(shader);
  auto* instance = static_cast<VertexInstance*>(Hwl().Pipelines().Cache().Lookup({.shader = shader.get()}));
  ASSERT_TRUE(instance);
  // Fetches bounded by the buffer's records or indexed, with registers for every descriptor at once, for one at a time
  // (a batch for each buffer), or for as many as the scalar registers have free.
  const struct {
    bool bounded;
    u32 descriptorMode;
  } kModes[] = {{true, 0}, {false, 0}, {true, 1}, {false, 2}};
  std::vector<Owned<ElementLayout>> layouts;  // each mode builds a subroutine of its own
  SettingsBlock& settings = const_cast<SettingsBlock&>(Core().Settings());
  for (const auto& mode : kModes) {
    SCOPED_TRACE(testing::Message() << "bounded " << mode.bounded << ", descriptor mode " << mode.descriptorMode);
    settings.boundedVertexFetch = mode.bounded;
    settings.fetchDescriptorMode = mode.descriptorMode;
    layouts.push_back(MakeLayout());
    ExpectEachInputReadsItsElement(*instance, *layouts.back(), inputs.size());
  }
}

void FetchSubroutineTest::ExpectEachInputReadsItsElement(VertexInstance& instance, const ElementLayout& layout,
                                                         size_t inputCount) {
  HwlFetchSubroutine* fetch = Hwl().Pipelines().Cache().FindOrCreateFetchSubroutine(layout, instance);
  ASSERT_TRUE(fetch);
  EXPECT_EQ(Hwl().Pipelines().Cache().FindOrCreateFetchSubroutine(layout, instance), fetch);

  gpu::Workbench bench(gpu::GenerationOf(GetParam().family, GetParam().revision));
  std::array<std::vector<u8>, kBufferSlots> buffers;
  std::vector<u32> table(4 * kBufferSlots);
  for (u32 slot = 0; slot < kBufferSlots; ++slot) {
    buffers[slot].resize(kBufferBytes);
    for (u32 i = 0; i < kBufferBytes; ++i) buffers[slot][i] = u8(i * 37 + slot * 11 + (i >> 7));
    std::vector<u32> words(kBufferBytes / 4);
    std::memcpy(words.data(), buffers[slot].data(), kBufferBytes);
    const u64 address = bench.Upload(words);
    // The vertex-buffer table counts bytes, whatever the stride.
    std::array<u32, 4> descriptor = bench.BufferDescriptor(address, kBufferBytes, kStrides[slot]);
    descriptor[2] = kBufferBytes;
    std::ranges::copy(descriptor, table.begin() + 4 * slot);
  }
  const u64 tableAddress = bench.Upload(table);
  const u64 returnAddress = bench.Upload(std::vector<u32>{0xBF810000});

  // Whole multiples of 41 in the lanes that are checked.
  const auto instanceOf = [](u32 lane) { return 41 * (lane / 9) + lane % 9; };
  gpu::Wave& wave = bench.NewWave(fetch->Words());
  const u32 base = ToUnderlying(instance.UserDataBase());
  const auto userData = [&](std::optional<pm4::ShReg> reg) { return ToUnderlying(*reg) - base; };
  wave.SetSgpr(0, kBaseVertex);
  wave.SetSgpr(1, kStartInstance);
  wave.SetSgpr(userData(instance.VertexBufferTableRegister()), Low32(tableAddress));
  wave.SetSgpr(userData(instance.VertexBufferTableRegister()) + 1, High32(tableAddress));
  wave.SetSgpr(userData(instance.FetchSubroutineRegister()), Low32(returnAddress));
  wave.SetSgpr(userData(instance.FetchSubroutineRegister()) + 1, High32(returnAddress));
  for (u32 lane = 0; lane < kLanes; ++lane) {
    wave.VgprForWrite(0)[lane] = lane;
    wave.VgprForWrite(3)[lane] = instanceOf(lane);
    for (u32 slot = 0; slot < 2; ++slot) {
      const u32 rate = fetch->InstanceRates()[slot];
      wave.VgprForWrite(1 + slot)[lane] = rate ? instanceOf(lane) / rate : 0;
    }
  }
  wave.RunToEnd();

  const std::span<const sc::SCVertexInputEntry> entries(instance.Vertex().inputs.entries.data(),
                                                        instance.Vertex().inputs.count);
  ASSERT_EQ(entries.size(), inputCount);
  for (const sc::SCVertexInputEntry& entry : entries) {
    SCOPED_TRACE("input " + std::to_string(entry.semanticIndex));
    EXPECT_EQ(entry.componentCountMinus1, Log2(entry.componentMask)) << "the count reaches the last declared channel";
    for (u32 lane = 0; lane < kLanes; lane += 9) {
      std::array<u32, 4> expected{0, 0, 0, std::bit_cast<u32>(1.0f)};
      if (entry.semanticIndex < kInputWithoutElement) {
        const Element& element = kElements[entry.semanticIndex];
        const u32 rate = StepRateOf(element);
        const u32 index = element.stepRate == kAbsent ? kBaseVertex + lane
                          : rate == 0                 ? kStartInstance
                                                      : kStartInstance + instanceOf(lane) / rate;
        const u8* bytes = buffers[element.slot].data() + index * kStrides[element.slot] + element.offset;
        expected = Expected(StaticFormatInfo(element.format), bytes);
      }
      // Every declared channel is fetched: channel c of the input is read at its register + c.
      for (u32 c = 0; c <= entry.componentCountMinus1; ++c)
        EXPECT_EQ(wave.Vgpr(entry.registerIndex + c)[lane], expected[c]) << "lane " << lane << " component " << c;
    }
  }
}

// The hardware divides by the first two rates of 2 or more; a later rate that is no power of two takes the slot of
// one that a shift serves, but only once no slot is free.
TEST_P(FetchSubroutineTest, TheHardwareDividesByTheFirstRatesThatNeedADivision) {
  const std::pair<std::vector<u32>, std::array<u32, 2>> kCases[] = {
      {{4, 3}, {4, 3}}, {{4, 8, 3}, {3, 8}}, {{3, 5, 4}, {3, 5}}, {{1, 0, 2}, {2, 0}}};
  for (const auto& [rates, expected] : kCases) {
    SCOPED_TRACE("rates " + std::to_string(rates[0]) + ", " + std::to_string(rates[1]) + ", ...");
    std::vector<Element> elements;
    std::vector<VertexInputDecl> inputs;
    for (u32 i = 0; i < rates.size(); ++i) {
      elements.push_back({DxgiFormat::R32Float, i, 0, rates[i]});
      inputs.push_back({4, i});
    }
    const std::vector<u32> il = VertexShaderIl(inputs);
    Owned<ShaderObject> shader = CreateShaderObject(Core(), StageCode::Vertex, {.il = il});
    ASSERT_TRUE(shader);
    auto* instance = static_cast<VertexInstance*>(Hwl().Pipelines().Cache().Lookup({.shader = shader.get()}));
    ASSERT_TRUE(instance);
    Owned<ElementLayout> layout = MakeLayout(elements);
    const HwlFetchSubroutine* fetch = Hwl().Pipelines().Cache().FindOrCreateFetchSubroutine(*layout, *instance);
    ASSERT_TRUE(fetch);
    EXPECT_EQ(fetch->InstanceRates()[0], expected[0]);
    EXPECT_EQ(fetch->InstanceRates()[1], expected[1]);
  }
}

// An input that declares channels with a gap between them still has its last one fetched.
TEST_P(FetchSubroutineTest, AnInputWithAGapInItsChannelsIsFetchedUpToItsLastChannel) {
  const std::vector<u32> il = VertexShaderIl({{4, 0}, {2, 1, "xz"}, {2, 2, "yw"}});
  Owned<ShaderObject> shader = CreateShaderObject(Core(), StageCode::Vertex, {.il = il});
  ASSERT_TRUE(shader);
  auto* instance = static_cast<VertexInstance*>(Hwl().Pipelines().Cache().Lookup({.shader = shader.get()}));
  ASSERT_TRUE(instance);
  const std::span<const sc::SCVertexInputEntry> entries(instance->Vertex().inputs.entries.data(),
                                                        instance->Vertex().inputs.count);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].componentMask, 0b0101);
  EXPECT_EQ(entries[1].componentCountMinus1, 2);
  EXPECT_EQ(entries[2].componentCountMinus1, 3);
  Owned<ElementLayout> layout = MakeLayout(std::span(kElements).first(3));
  ExpectEachInputReadsItsElement(*instance, *layout, entries.size());
}

TEST_P(FetchSubroutineTest, OneThatCannotBeBuiltIsNotHandedOut) {
  const std::vector<u32> il = VertexShaderIl({{4, 0}});
  Owned<ShaderObject> shader = CreateShaderObject(Core(), StageCode::Vertex, {.il = il});
  auto* instance = static_cast<VertexInstance*>(Hwl().Pipelines().Cache().Lookup({.shader = shader.get()}));
  ASSERT_TRUE(instance);
  Owned<ElementLayout> layout = MakeLayout();
  kernel.FailAllocation(1);  // the code's memory
  HResult failure = HResult::Ok;
  EXPECT_EQ(Hwl().Pipelines().Cache().FindOrCreateFetchSubroutine(*layout, *instance, &failure), nullptr);
  EXPECT_TRUE(kernel.HasFailedCall());
  EXPECT_EQ(failure, HResult::Fail);
  kernel.FailAllocation(0);
  EXPECT_NE(Hwl().Pipelines().Cache().FindOrCreateFetchSubroutine(*layout, *instance), nullptr);
}

// How many vertex waves may start before the pixel waves have their export space: a fixed count where the setting
// gives one, none without a limit, and otherwise the limit less one while the registers allow more waves than it.
TEST_P(FetchSubroutineTest, TheVertexWaveLimitFollowsItsSettings) {
  constexpr u32 kVertexLateAllocation = 0x2C00 + ToUnderlying(pm4::ShReg::VertexLateAllocation);
  SettingsBlock& settings = const_cast<SettingsBlock&>(Core().Settings());
  if (!settings.newPacketSet) GTEST_SKIP() << "the old packet set has no wave limit";
  const std::vector<u32> vertexIl = VertexShaderIl({{4, 0}});
  const std::vector<u32> pixelIl = PixelShaderIl();
  Owned<ShaderObject> vertex = CreateShaderObject(Core(), StageCode::Vertex, {.il = vertexIl});
  Owned<ShaderObject> pixel = CreateShaderObject(Core(), StageCode::Pixel, {.il = pixelIl});
  ASSERT_TRUE(vertex && pixel);
  Owned<ElementLayout> layout = MakeLayout(std::span(kElements).first(1));
  BindingState& bindings = Core().Bindings();
  bindings.Stage(StageCode::Vertex).shader = vertex.get();
  bindings.Stage(StageCode::Pixel).shader = pixel.get();
  bindings.inputLayout = layout.get();
  bindings.primitiveTopology = 4;
  Core().MarkTopologyDirty();
  Core().MarkInputLayoutDirty();
  Core().MarkShaderDirty(StageCode::Pixel);
  const struct { u32 fixed, limit, expected; } kCases[] = {{5, 0, 5}, {0, 0, 0}, {0, 1, 0}, {0, 2, 1}, {0, 40, 39}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "fixed " << c.fixed << ", limit " << c.limit);
    settings.fixedVertexWaveLimit = c.fixed;
    settings.vertexWaveLimit = c.limit;
    Core().MarkShaderDirty(StageCode::Vertex);
    Core().DrawInstanced(3, 1, 0, 0);
    EXPECT_EQ(Submit().registers.at(kVertexLateAllocation), c.expected);
  }
}

// Each call of the building of a draw's subroutine fails in turn, for a layout that has none yet: the draw is dropped
// and reported as a failed build, or drawn when the driver got over the failure, and the next draw on the same state
// draws.
TEST_P(FetchSubroutineTest, ADrawWhoseSubroutineCannotBeBuiltIsDroppedAndTheNextOneDraws) {
  constexpr u32 kDrawIndexAuto = 0x2D;
  constexpr u32 kTriangleList = 4;
  const std::vector<u32> vertexIl = VertexShaderIl({{4, 0}});
  const std::vector<u32> pixelIl = PixelShaderIl();
  Owned<ShaderObject> vertex = CreateShaderObject(Core(), StageCode::Vertex, {.il = vertexIl});
  Owned<ShaderObject> pixel = CreateShaderObject(Core(), StageCode::Pixel, {.il = pixelIl});
  ASSERT_TRUE(vertex && pixel);
  BindingState& bindings = Core().Bindings();
  bindings.Stage(StageCode::Vertex).shader = vertex.get();
  bindings.Stage(StageCode::Pixel).shader = pixel.get();
  bindings.primitiveTopology = kTriangleList;
  Core().MarkTopologyDirty();
  Core().MarkShaderDirty(StageCode::Vertex);
  Core().MarkShaderDirty(StageCode::Pixel);
  const auto draws = [&] {
    Core().DrawInstanced(3, 1, 0, 0);
    return Submit().Count(kDrawIndexAuto);
  };
  std::vector<Owned<ElementLayout>> layouts;
  const auto bindNewLayout = [&] {
    layouts.push_back(MakeLayout(std::span(kElements).first(1)));
    bindings.inputLayout = layouts.back().get();
    Core().MarkInputLayoutDirty();
  };
  bindNewLayout();
  ASSERT_EQ(draws(), 1u);

  u32 dropped = 0;
  for (u32 n = 1;; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    bindNewLayout();
    kernel.FailCall(n);
    Core().DrawInstanced(3, 1, 0, 0);
    const bool failed = kernel.HasFailedCall();
    kernel.FailCall(0);
    const std::vector<HResult> reported = std::exchange(reportedErrors, {});
    EXPECT_EQ(Submit().Count(kDrawIndexAuto), reported.empty() ? 1u : 0u);
    EXPECT_EQ(std::ranges::count(reported, HResult::Fail), std::ssize(reported));
    EXPECT_EQ(draws(), 1u);
    EXPECT_EQ(reportedErrors, std::vector<HResult>());
    if (!failed) break;
    dropped += reported.empty() ? 0 : 1;
    ASSERT_LT(n, 32u) << "the draw never succeeds";
  }
  EXPECT_GT(dropped, 0u);
  bindings.Stage(StageCode::Vertex).shader = bindings.Stage(StageCode::Pixel).shader = nullptr;
  bindings.inputLayout = nullptr;
}

QOR_ON_EACH_CHIP(FetchSubroutineTest);

}  // namespace
}  // namespace qor::test
