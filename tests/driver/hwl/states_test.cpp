// The register values of the layered road's state objects, and their creation through the core device.
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "common/descriptor_fields.h"
#include "driver/hwl/shader/compile_record.h"
#include "driver/hwl/state/hwl_states.h"
#include "driver/pm4/state_codes.h"
#include "driver/services/settings/settings_block.h"
#include "driver/shader/shader_object.h"
#include "tests/driver/hwl/hwl_fixture.h"

namespace qor {
namespace {

using namespace test;
using ddi::Blend;
using ddi::BlendOp;

// The same factors and operation serve for colour and for alpha, so an expected control word
// repeats one group of fields in its upper half. `mask` is the channel write mask, four channels
// unless given.
BlendTargetRecord Blending(Blend src, Blend dst, BlendOp op, u32 mask = 0xF) {
  return {1, 0, src, dst, op, src, dst, op, ddi::LogicOp::Copy, mask};
}

// Creates the device before each test and keeps the states that a test makes alive until TearDown.
// References from Blend and Sampler therefore stay valid for the whole test, even after further
// states are created.
class StatesTest : public HwlTest {
 public:
  void SetUp() override { ASSERT_EQ(CreateDevice(), HResult::Ok); }

  // `auto*` keeps the static type that the core returned, and the stored lambda uses it to select
  // the matching DestroyState overload. `State` is the hardware layer's type, named by the caller,
  // to which the reference is downcast.
  template <typename State>
  State& Owned(auto* state) {
    EXPECT_NE(state, nullptr);
    owned_.push_back([this, state] { DestroyState(state); });
    return static_cast<State&>(*state);
  }
  void TearDown() override {
    for (auto& destroy : owned_) destroy();
  }

  // Inside the tests this method hides the enum `Blend` for plain uses, while `Blend::One` still
  // means the enum, because name lookup before `::` ignores functions.
  HwlBlendState& Blend(const BlendRecord& desc) { return Owned<HwlBlendState>(Core().NewBlendState(desc, 0)); }
  // The request flag keeps the description's anisotropy, which the filter tests compare. The
  // returned sampler is destroyed in TearDown.
  HwlSampler& Sampler(const ddi::SamplerDesc& desc) {
    const SamplerRecord record{desc, SamplerRequestFlag::KeepAnisotropy, 0};
    return Owned<HwlSampler>(Core().NewSampler(record, 0));
  }

 private:
  // One overload for each kind of state, so that Owned can register them all with the same lambda.
  void DestroyState(BlendState* state) { Core().DestroyBlendState(state); }
  void DestroyState(RasterizerState* state) { Core().DestroyRasterizerState(state); }
  void DestroyState(DepthStencilState* state) { Core().DestroyDepthStencilState(state); }
  void DestroyState(SamplerState* state) { Core().DestroySampler(state); }

  // Run from first to last, so states are destroyed in the order in which they were created.
  std::vector<std::function<void()>> owned_;
};

QOR_ON_EACH_CHIP(StatesTest);

// Base description for the sampler tests: filter 0, all three coordinates clamped, no bias and an
// anisotropy of 1. Clamping keeps the border word at zero until a test asks for a border. The
// fields not set here, the smallest level and the border colour, are zero from the value
// initialisation.
ddi::SamplerDesc PointSampler() {
  ddi::SamplerDesc desc{};
  desc.state = {0, ddi::AddressMode::Clamp, ddi::AddressMode::Clamp, ddi::AddressMode::Clamp, 0,
                1, ddi::CompareFunc::Never};
  desc.maxLod = 1000;
  return desc;
}

// Minimum and maximum take no account of the blend factors, so the alpha factors requested here
// must come out as ones.
TEST_P(StatesTest, MinimumAndMaximumBlendWithUnitFactors) {
  BlendRecord desc{};
  desc.targets[0] = Blending(Blend::SrcAlpha, Blend::InvSrcAlpha, BlendOp::Min);
  const HwlBlendState& state = Blend(desc);
  constexpr u32 kOne = 1, kMin = 2;
  // Source factor from bit 0, operation from bit 5, destination factor from bit 8: 1 + 64 + 256 =
  // 0x141. The alpha group is the same value moved up by 16 bits.
  const u32 color = kOne | kMin << 5 | kOne << 8;
  EXPECT_EQ(state.ControlWord(0), color | color << 16 | 1u << 29 | 1u << 30);
  // A target that does not blend keeps bit 29 alone; bit 30 is what blending adds in target 0.
  EXPECT_EQ(state.ControlWord(1), 1u << 29);
  EXPECT_EQ(state.WriteMask(), 0xFu);
}

// Src1Color reads the pixel shader's second colour. The description leaves target 1 empty, yet its
// control word must carry the enable bit 30 once target 0 uses that factor. Target 2 blends by
// source alpha in both halves of the test, so the change in its discard code comes from the second
// source alone.
TEST_P(StatesTest, ASecondSourceTurnsTheSecondTargetOnAndDiscardsNothing) {
  BlendRecord desc{};
  desc.targets[0] = Blending(Blend::Src1Color, Blend::Zero, BlendOp::Add);
  desc.targets[2] = Blending(Blend::SrcAlpha, Blend::InvSrcAlpha, BlendOp::Add);
  const HwlBlendState& dual = Blend(desc);
  EXPECT_TRUE(dual.IsDualSource());
  EXPECT_TRUE(dual.ControlWord(1) & 1u << 30);
  EXPECT_EQ(dual.DiscardCode(2), 0u);

  // Only target 0 changes. The earlier state was built from the previous contents of `desc` and
  // remains owned by the fixture.
  desc.targets[0] = Blending(Blend::One, Blend::Zero, BlendOp::Add);
  const HwlBlendState& single = Blend(desc);
  EXPECT_FALSE(single.IsDualSource());
  EXPECT_FALSE(single.ControlWord(1) & 1u << 30);
  // Source alpha 0 leaves the destination as it is.
  EXPECT_EQ(single.DiscardCode(2), 2u);
}

TEST_P(StatesTest, BlendRegistersAreWrittenWithTheDeviceValues) {
  BlendRecord desc{};
  desc.switches = 1;  // alpha to coverage
  desc.targets[0] = Blending(Blend::One, Blend::One, BlendOp::Add, 0x7);
  HwlBlendState& state = Blend(desc);
  // The blend factor and the sample mask are not in the record. They are set on the state before
  // WriteRegisters, which puts them out together with the values derived from the description.
  state.SetBlendFactor({1, 2, 3, 4});
  state.SetSampleMask(0x3);
  state.WriteRegisters(Hwl().Commands());
  const DecodedBuffer buffer = Submit();
  EXPECT_EQ(buffer.registers.at(0xA2DC), 0x18701u);
  EXPECT_EQ(buffer.registers.at(0xA08E), 0x7u);
  // The last of the four factor words, unchanged.
  EXPECT_EQ(buffer.registers.at(0xA108), 4u);
  // The one sample mask goes into both mask registers.
  EXPECT_EQ(buffer.registers.at(0xA30E), 3u);
  EXPECT_EQ(buffer.registers.at(0xA30F), 3u);
}

// Each expected raster value is written as the part that the cases share, 0x201800, and the bits
// of the case. The record's last field works inversely in the clip register: 0 sets bits 26 and
// 27, which turn clipping off, and 0x3 leaves both clear.
TEST_P(StatesTest, RasterizerRegisters) {
  struct Case {
    const char* name;
    RasterizerRecord desc;
    u32 rasterControl, clipControl;
  };
  const Case cases[] = {
      {"wireframe, no culling",
       {ddi::FillMode::Wireframe, ddi::CullMode::None, 0, 0, 0, 0, 0},
       0x201800 | 0x12C,
       1u << 19 | 3u << 26},
      {"solid, back faces culled, clipped",
       {ddi::FillMode::Solid, ddi::CullMode::Back, 0, 0, 0, 0, 0x3},
       0x201800 | 0x242,
       1u << 19},
  };
  for (const Case& c : cases) {
    auto& state = Owned<HwlRasterizerState>(Core().NewRasterizerState(c.desc, 0));
    EXPECT_EQ(state.RasterControl(), c.rasterControl) << c.name;
    EXPECT_EQ(state.ClipControl(), c.clipControl) << c.name;
  }
}

// The stencil reference and the depth bounds come with the bind and not with the description, so
// one state can be bound with different values. The operations of the two faces all differ, so
// that a swapped face or field shows in the registers.
TEST_P(StatesTest, DepthStencilBindTakesTheReferenceAndTheBounds) {
  ddi::DepthStencilDesc desc{};
  desc.depthEnable = 1;
  desc.depthWriteMask = 1;
  desc.depthFunc = ddi::CompareFunc::Less;
  desc.stencilEnable = 1;
  desc.stencilReadMask = 0xF0;
  desc.stencilWriteMask = 0x0F;
  desc.front = {ddi::StencilOp::Keep, ddi::StencilOp::Zero, ddi::StencilOp::Replace, ddi::CompareFunc::Always};
  desc.back = {ddi::StencilOp::Invert, ddi::StencilOp::Increment, ddi::StencilOp::Decrement, ddi::CompareFunc::Equal};
  auto& state = Owned<HwlDepthStencilState>(Core().NewDepthStencilState(desc, 0));
  state.Bind(Hwl().Commands(), 0x42, {.enable = true, .minimum = 0.25f, .maximum = 0.75f});
  const DecodedBuffer buffer = Submit();
  // The comparison codes are Less 1 at bit 4, Always 7 at bit 8 for the front face and Equal 2 at
  // bit 20 for the back face. Together with the switches the word is 0x20079F.
  EXPECT_EQ(buffer.registers.at(0xA200), 0x1u | 0x2 | 0x4 | 0x8 | 1u << 4 | 0x80 | 7u << 8 | 2u << 20);
  // The register's order is not the description's: the third operation takes the middle nibble and
  // the second the upper one. Keep, Zero, Replace have the codes 0, 1, 3 and so give 0x130;
  // Invert, Increment, Decrement have 7, 8, 9 and give 0x897. The back face starts at bit 12.
  EXPECT_EQ(buffer.registers.at(0xA10B), 0x130u | 0x897u << 12);
  // From the lowest byte up: reference 0x42, read mask 0xF0, write mask 0x0F. Both faces share the
  // reference and the masks, so the next register holds the same word.
  EXPECT_EQ(buffer.registers.at(0xA10C), 0x010FF042u);
  EXPECT_EQ(buffer.registers.at(0xA10D), 0x010FF042u);
  // The bounds are stored as the bit patterns of the floats, without conversion to fixed point.
  EXPECT_EQ(buffer.registers.at(0xA008), std::bit_cast<u32>(0.25f));
  EXPECT_EQ(buffer.registers.at(0xA009), std::bit_cast<u32>(0.75f));
}

// Filter 0x55 is anisotropic with linear minification, magnification and mips. It is the case in
// which the ratio reaches the descriptor.
TEST_P(StatesTest, SamplerFieldsOfAFullyAnisotropicFilter) {
  ddi::SamplerDesc desc = PointSampler();
  desc.state.filter = 0x55;
  desc.state.maxAnisotropy = 16;
  const SamplerWords& words = Sampler(desc).Descriptor();
  // The field holds the logarithm of the ratio: 16 = 2^4 gives 4.
  EXPECT_EQ(sampler_word0::kLog2Anisotropy.Get(words[0]), 4u);
  EXPECT_EQ(BitField(21, 6).Get(words[0]), 4u);
  EXPECT_EQ(BitField(24, 4).Get(words[1]), 10u);
  EXPECT_EQ(BitField(20, 4).Get(words[2]), 15u);
  EXPECT_EQ(sampler_word2::kMipFilter.Get(words[2]), 2u);
  EXPECT_EQ(words[3], 0u);  // clamped: no border
}

// The descriptor's compatibility bit is the write-back cache's, the 130 and 135 families', as the Direct3D 12 road
// has it.
// Texel and mip filters other than the fully anisotropic one: an anisotropic filter of point mips still filters
// anisotropically but has no ratio.
TEST_P(StatesTest, SamplerFiltersOfEachKind) {
  // In the filter code bit 0 stands for linear mips, bit 2 for linear magnification, bit 4 for
  // linear minification and bit 6 for anisotropy. 0x04 gives texel filter 1 and 0x10 gives 4, so
  // 0x15 gives 1 | 4 = 5 together with mip filter 2.
  const struct {
    u32 filter, texelFilters, mipFilter, ratio;
  } kCases[] = {
      {0x00, 0, 1, 0}, {0x04, 1, 1, 0}, {0x10, 4, 1, 0}, {0x01, 0, 2, 0}, {0x15, 5, 2, 0}, {0x54, 15, 2, 0},
  };
  for (const auto& [filter, texelFilters, mipFilter, ratio] : kCases) {
    ddi::SamplerDesc desc = PointSampler();
    desc.state.filter = filter;
    // The limit is 16 in each case, so a ratio of 0 follows from the filter and not from a low
    // limit.
    desc.state.maxAnisotropy = 16;
    const SamplerWords& words = Sampler(desc).Descriptor();
    EXPECT_EQ(BitField(20, 4).Get(words[2]), texelFilters) << filter;
    EXPECT_EQ(sampler_word2::kMipFilter.Get(words[2]), mipFilter) << filter;
    EXPECT_EQ(sampler_word0::kLog2Anisotropy.Get(words[0]), ratio) << filter;
  }
}

TEST_P(StatesTest, SamplerAddressModesAndLevelsOfDetail) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  ddi::SamplerDesc desc = PointSampler();
  desc.state.addressU = ddi::AddressMode::Wrap;
  desc.state.addressV = ddi::AddressMode::Mirror;
  desc.state.addressW = ddi::AddressMode::MirrorOnce;
  const std::pair<float, u32> kLevels[] = {{-1.0f, 0}, {kNaN, 0}, {1.5f, 384}, {20.0f, 4095}};
  for (const auto& [level, code] : kLevels) {
    desc.minLod = level;
    // Both limits get the same level, so its code must appear twice in the second word, at bit 0
    // and at bit 12.
    desc.maxLod = level;
    const SamplerWords& words = Sampler(desc).Descriptor();
    // Three bits for each coordinate: Wrap is 0 at bit 0, Mirror 1 at bit 3, MirrorOnce 3 at bit
    // 6.
    EXPECT_EQ(words[0] & LowMask(9), 0u | 1u << 3 | 3u << 6);
    EXPECT_EQ(words[1] & LowMask(24), code | code << 12) << level;
    EXPECT_EQ(words[3], 0u) << "no border";
  }
  desc.state.addressV = ddi::AddressMode::Border;
  // Only V changes, so the code 6 is looked for in the middle of the three fields.
  EXPECT_EQ(BitField(3, 3).Get(Sampler(desc).Descriptor()[0]), 6u);
}

// The settings that override a sampler's anisotropy fields, and its coordinate switches.
using SamplerSettings = HwlTest;
QOR_ON_EACH_CHIP(SamplerSettings);

// Three samplers of the same description are made under different settings: overridden, default
// and with the largest value forced. The plain fixture is used because each run must have its
// settings in place before it creates its device.
TEST_P(SamplerSettings, OverrideTheAnisotropyFieldsEachCutToItsField) {
  const SettingsBlock original = Settings();
  ddi::SamplerDesc desc = PointSampler();
  desc.state.filter = 0x55;
  desc.state.maxAnisotropy = 16;
  const auto wordsWith = [&](auto configure) {
    // Starts from the saved settings each time, so that the overrides of one run do not leak into
    // the next.
    Settings() = original;
    configure(Settings());
    EXPECT_EQ(CreateDevice(), HResult::Ok);
    const SamplerRecord record{desc, SamplerRequestFlag::KeepAnisotropy, 0};
    auto* sampler = static_cast<HwlSampler*>(Core().NewSampler(record, 0));
    EXPECT_NE(sampler, nullptr);
    // The words are copied out because the sampler is destroyed before they are compared. The
    // sampler in turn goes before the device that made it.
    const SamplerWords words = sampler ? sampler->Descriptor() : SamplerWords{};
    if (sampler) Core().DestroySampler(sampler);
    DestroyDevice();
    return words;
  };
  const SamplerWords overridden = wordsWith([](SettingsBlock& settings) {
    // Three of these values are wider than their fields and must lose their upper bits without
    // touching the neighbours: 0x45 in six bits is 5, 0x1B in four bits is 11, and 0x47 in six
    // bits is 7. The 5 of the first setting fits its three bits.
    settings.setting494 = 5;
    settings.setting495 = 0x45;
    settings.setting493 = 0x1B;
    settings.setting496 = 0x47;
    settings.setting483 = false;
    settings.setting484 = false;
  });
  EXPECT_EQ(BitField(16, 3).Get(overridden[0]), 5u);
  EXPECT_EQ(BitField(21, 6).Get(overridden[0]), 5u);
  EXPECT_EQ(BitField(24, 4).Get(overridden[1]), 11u);
  EXPECT_EQ(BitField(14, 6).Get(overridden[2]), 7u);
  // The two switches turned off above clear this pair of bits; with the defaults both are set.
  EXPECT_EQ(BitField(29, 2).Get(overridden[2]), 0u);
  const SamplerWords defaults = wordsWith([](SettingsBlock&) {});
  // The logarithm of 16 is 4, and half of it is 2.
  EXPECT_EQ(BitField(16, 3).Get(defaults[0]), 2u) << "half the ratio";
  EXPECT_EQ(BitField(29, 2).Get(defaults[2]), 3u);
  const SamplerWords largest = wordsWith([](SettingsBlock& settings) {
    settings.setting397 = true;
    settings.setting494 = 5;
  });
  // setting397 wins over the 5 of setting494 and fills the three-bit field.
  EXPECT_EQ(BitField(16, 3).Get(largest[0]), 7u);
}

// Device flag 20 takes the bit away again.
TEST_P(StatesTest, SamplersSetTheCompatibilityBitOnChipsWithTheWriteBackCache) {
  // The bit is expected in one combination: family 130 or above with the flag off. The other chips
  // give 0 with either value of the flag.
  const bool writeBackCache = GetParam().family >= 130;
  for (const bool flag20 : {false, true}) {
    SCOPED_TRACE(flag20);
    // The flag changes on the running device, and each pass creates its sampler afterwards, so the
    // flag has to be read when the sampler is made.
    DeviceFlagsAccess::Set(Device(), DeviceFlag::Flag20, flag20);
    const SamplerRecord record{PointSampler(), SamplerRequestFlag::KeepAnisotropy, 0};
    auto* sampler = static_cast<HwlSampler*>(Core().NewSampler(record, 0));
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler_word0::kCompatibilityMode.Get(sampler->Descriptor()[0]), u32{writeBackCache && !flag20});
    Core().DestroySampler(sampler);
  }
  // Leaves the device with the flag off, whichever value the loop ended on.
  DeviceFlagsAccess::Set(Device(), DeviceFlag::Flag20, false);
}

// The bias is signed fixed point with 8 fraction bits in 14 bits. 1.5 becomes 384 = 0x180. -40
// stops at 0x2000, which is -8192 or -32.0, and 40 stops at 0x1FFF, just under 32. NaN becomes 0.
TEST_P(StatesTest, LodBiasSaturates) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const std::pair<float, u32> kCases[] = {{-40.0f, 0x2000}, {kNaN, 0}, {1.5f, 0x180}, {40.0f, 0x1FFF}};
  for (auto [bias, field] : kCases) EXPECT_EQ(HwlSampler::LodBiasField(bias), field) << bias;
}

TEST_P(StatesTest, SamplerCopiesItsWholeDescriptor) {
  ddi::SamplerDesc desc = PointSampler();
  // A bias makes the descriptor differ from the plain point sampler's.
  desc.state.mipLodBias = 2;
  const HwlSampler& sampler = Sampler(desc);
  std::array<u32, 4> copy{};
  // The returned size is in bytes: four dwords are 16.
  EXPECT_EQ(sampler.CopyDescriptor(copy), 16u);
  EXPECT_EQ(copy, sampler.Descriptor());
}

// Three colours have modes of their own in the top two bits of the last word: transparent black 0,
// opaque black 1, opaque white 2. Other colours take mode 3 and store their index in the device's
// table in the low bits.
TEST_P(StatesTest, BorderColoursTakeTheTableOrAFixedMode) {
  ddi::SamplerDesc desc = PointSampler();
  desc.state.addressU = ddi::AddressMode::Border;
  // Each call creates another sampler, which stays alive until TearDown; the descriptor's last
  // word carries the border.
  const auto borderOf = [&](std::array<float, 4> color) {
    std::ranges::copy(color, desc.borderColor);
    return Sampler(desc).Descriptor()[3];
  };
  EXPECT_EQ(borderOf({1, 1, 1, 1}), 2u << 30);
  EXPECT_EQ(borderOf({0, 0, 0, 0}), 0u << 30);
  EXPECT_EQ(borderOf({0, 0, 0, 1}), 1u << 30);
  // The first colour without a fixed mode gets table entry 0, and the next different one gets
  // entry 1.
  EXPECT_EQ(borderOf({0.5f, 0, 0, 1}), 3u << 30 | 0);
  EXPECT_EQ(borderOf({0.25f, 0, 0, 1}), 3u << 30 | 1);
  // Two entries are taken by the colours above, so the filling starts at 2. Once no entry is left,
  // a new colour falls back to opaque black, mode 1, and the sampler is still created.
  for (u32 i = 2; i < HwlBorderColorTable::kCapacity; ++i) ASSERT_TRUE(Hwl().BorderColors().Add({i, 0, 0, 0}));
  EXPECT_EQ(borderOf({0.75f, 0, 0, 1}), 1u << 30);  // the table is full
}

// An entry names its buffer slot, its output register and its component mask; register ~0u marks a
// gap. Slots 0 and 2 are used, which gives the buffer bits 0b0101.
TEST_P(StatesTest, AStreamOutDeclarationOfTwoSlotsSumsItsComponents) {
  const StreamOutputRecord::ShortEntry entries[] = {{0, 0, 0xF}, {2, ~0u, 0x3}, {2, 1, 0x7}};
  StreamOutputRecord record{3, 4, {64, 0, 64, 0}, 0, entries, nullptr};
  HwlStreamOutState state(Hwl());
  ASSERT_EQ(state.Init(&record), HResult::Ok);
  EXPECT_EQ(state.BufferConfig(), 0x5u);
  // From device kind 3 on, the strides are the record's own in dwords, 64 / 4 = 16. Below that
  // they are summed from the masks: slot 0 has four components, and slot 2 has the gap's two and
  // three more, which makes 5.
  const bool declared = ToUnderlying(Device().Kind()) >= 3;
  using Strides = std::array<u32, 4>;
  EXPECT_EQ(state.Strides(), (declared ? Strides{16, 0, 16, 0} : Strides{4, 0, 5, 0}));
  EXPECT_EQ(state.Init(nullptr), HResult::Fail);
}

// Each entry is placed after the dwords that the entries of its buffer before it took, a gap's by its mask.
TEST_P(StatesTest, TheCompileRecordTakesEachEntryWhereItsBufferHasRoomForIt) {
  // The fields are stream, buffer, register and mask. The first entry fills dwords 0 and 1 of
  // buffer 0, so the gap starts at 2. The gap's mask 0x4 moves the position on by three dwords
  // although it has one bit set, so the last entry lands at 5. Buffer 1 counts separately and
  // starts at 0.
  const StreamOutputRecord::Entry entries[] = {{0, 0, 3, 0x3}, {0, 0, ~0u, 0x4}, {1, 1, 5, 0xF}, {0, 0, 2, 0x8}};
  const StreamOutputRecord record{4, 2, {24, 16, 0, 0}, kNoRasterizedStream, nullptr, entries};
  HwlStreamOutState state(Hwl());
  ASSERT_EQ(state.Init(&record), HResult::Ok);
  // A fresh record, so the flag and the declarations checked below come from ApplyStreamOutDecl.
  const auto chip = std::make_unique<sc::SCChipInfo>();
  ApplyStreamOutDecl(state, *chip);
  EXPECT_TRUE(chip->flags.Has(sc::SCChipFlag::StreamOutput));
  const sc::SCStreamOutInfo& info = chip->streamOut;
  EXPECT_EQ(info.rasterizedStreamMode, sc::SCRasterizedStreamMode::None);
  // ASSERT, because the loop below reads four declarations and would go on to compare unfilled
  // ones.
  ASSERT_EQ(info.declarationCount, 4u);
  // The five fields are gathered into one value, so that a single comparison covers an entry and
  // the message names its index.
  struct Expected {
    u32 outputRegister, bufferOffset, buffer, componentMask, stream;
    bool operator==(const Expected&) const = default;
  };
  const Expected expected[] = {{3, 0, 0, 0x3, 0}, {~0u, 2, 0, 0x4, 0}, {5, 0, 1, 0xF, 1}, {2, 5, 0, 0x8, 0}};
  for (u32 i = 0; i < 4; ++i) {
    const sc::SCStreamOutDeclaration& got = info.declarations[i];
    EXPECT_EQ((Expected{got.outputRegister, got.bufferOffset, got.buffer, got.componentMask, got.stream}), expected[i])
        << "entry " << i;
  }
  // Bytes become dwords here too: 24 / 4 = 6 and 16 / 4 = 4.
  EXPECT_EQ(info.strides, (std::array<u32, 4>{6, 4, 0, 0}));
}

// Tests both limits: the number of entries, where the maximum itself is still accepted and one
// more is not, and the buffer slot, which must be below 4.
TEST_P(StatesTest, AStreamOutDeclarationThatTheCompileRecordCannotHoldIsRefused) {
  std::vector<StreamOutputRecord::ShortEntry> entries(sc::kMaxStreamOutDeclarations + 1, {0, 0, 0xF});
  StreamOutputRecord record{u32(entries.size()), 1, {16}, 0, entries.data(), nullptr};
  HwlStreamOutState state(Hwl());
  EXPECT_EQ(state.Init(&record), HResult::InvalidArg);
  // The array keeps its extra entry and only the count drops. The same state object must accept a
  // valid record after it refused one.
  record.entryCount = sc::kMaxStreamOutDeclarations;
  EXPECT_EQ(state.Init(&record), HResult::Ok);
  // Slot 4 would be a fifth buffer, while the record has strides for four.
  const StreamOutputRecord::ShortEntry fifthBuffer[] = {{4, 0, 0xF}};
  record = {1, 1, {16}, 0, fifthBuffer, nullptr};
  EXPECT_EQ(state.Init(&record), HResult::InvalidArg);
}

// The sample state of the bound targets: count, locations a nibble each, and the centroid order.
TEST_P(StatesTest, SampleLocationsAndCentroidOrderFollowTheTargets) {
  // A target description and the register values it must lead to. `location` is the word expected
  // in each of the location registers, and `centroid0` is the first of the two centroid words.
  struct Case {
    u32 samples, quality;
    u32 location, centroid0, multisample;
    u32 patternOffset;  // of the rasterizer's record in the pixel stage's sample data
  };
  // The quality value that Direct3D 11 reserves for the pattern with all samples at the pixel's
  // centre.
  constexpr u32 kCentre = 0xFFFFFFFE;
  // The sample count appears as its logarithm at bit 0 and again at bit 20: 1 for two samples, 2
  // for four. The number at bit 13 equals the largest distance among the location nibbles read as
  // signed: 0xCC44CC44 holds 4 and -4, and 0x622AE6AE reaches 6 and -6. The centre pattern has no
  // distance but keeps the count.
  const Case cases[] = {
      {1, 0, 0, 0, 0, 0},
      {2, 0, 0xCC44CC44, 0x10101010, 1 | 4u << 13 | 1u << 20, 16},
      {4, 0, 0x622AE6AE, 0x32103210, 2 | 6u << 13 | 2u << 20, 32},
      {4, kCentre, 0, 0, 2 | 2u << 20, 0},  // one location, and so no order among samples
  };
  for (const Case& c : cases) {
    Hwl().Bindings().targetSampleCount = c.samples;
    Hwl().Bindings().targetSampleQuality = c.quality;
    // UpdateSampleState derives the values from the bindings and WriteSampleState emits them, so
    // the bindings must be set first and the buffer submitted last.
    Hwl().UpdateSampleState();
    Hwl().WriteSampleState();
    const DecodedBuffer buffer = Submit();
    // Sixteen registers, and each holds the same four locations.
    for (u32 reg = 0xA2FE; reg <= 0xA30D; ++reg) EXPECT_EQ(buffer.registers.at(reg), c.location) << c.samples;
    EXPECT_EQ(buffer.registers.at(0xA2F5), c.centroid0) << c.samples;
    // The two centroid words go in packets of their own.
    constexpr u32 kSetContextReg = 0x69;
    // A packet's first word is the register's offset from 0xA000, so 0xA2F5 appears as 0x2F5. One
    // value follows it in each packet.
    EXPECT_TRUE(buffer.Has({kSetContextReg, {0x2F5, c.centroid0}})) << c.samples;
    EXPECT_TRUE(buffer.Has({kSetContextReg, {0x2F6, buffer.registers.at(0xA2F6)}})) << c.samples;
    EXPECT_EQ(buffer.registers.at(0xA2F8), c.multisample) << c.samples;
    // The pixel stage's data holds the plain count beside the pattern's offset. With the centre
    // pattern the count stays 4 while the offset is 0.
    const std::array<u32, 2> rasterizer{c.samples, c.patternOffset};
    EXPECT_EQ(Hwl().Pipelines().SampleRecord(StageCode::Pixel, HwlPipelineManager::kRasterizerSampleSlot), rasterizer)
        << c.samples;
  }
}

// The rasterizer record asks for 8 samples while the targets have one, and the rasterizer must win
// in the registers as well as in the shader's sample data.
TEST_P(StatesTest, AForcedSampleCountOverridesTheTargets) {
  RasterizerRecord desc{ddi::FillMode::Solid, ddi::CullMode::None, 0, 0, 0, 8, 0};
  auto& state = Owned<HwlRasterizerState>(Core().NewRasterizerState(desc, 0));
  Hwl().Bindings().rasterizerState = &state;
  Hwl().Bindings().targetSampleCount = 1;
  Hwl().UpdateSampleState();
  Hwl().WriteSampleState();
  const DecodedBuffer buffer = Submit();
  // Both registers take the logarithm, 8 = 2^3, while the sample record below keeps the plain 8.
  EXPECT_EQ((Bits<24, 3>(buffer.registers.at(0xA201))), 3u);
  EXPECT_EQ((Bits<0, 3>(buffer.registers.at(0xA2F8))), 3u);
  EXPECT_EQ(Hwl().Pipelines().SampleRecord(StageCode::Pixel, HwlPipelineManager::kRasterizerSampleSlot)[0], 8u);
  // Sixteen samples without a forced count take their own order.
  Hwl().Bindings().rasterizerState = nullptr;
  // The rasterizer state is unbound first, since its forced count would otherwise hide the sixteen
  // samples of the targets.
  Hwl().Bindings().targetSampleCount = 16;
  Hwl().UpdateSampleState();
  Hwl().WriteSampleState();
  EXPECT_EQ(Submit().registers.at(0xA2F5), 0xB9F26CD7u);
  // The count was set directly in the bindings and is put back the same way.
  Hwl().Bindings().targetSampleCount = 1;
}

// A sampler bound to a stage goes into that stage's table, and the stage notes which of its slots filter by a minimum
// or a maximum. A slot marked again without a sampler (as the pixel stage's are when a target changes their bias)
// takes the null sampler. While the compute-only mode is on, a compute sampler whose border colour lies in the table
// is written with an opaque black border instead.
TEST_P(StatesTest, ABoundSamplerGoesIntoItsStagesTable) {
  using Query = HwlResourceTable::EntryQuery;
  using ddi::filter::Reduction;
  // ReadEntry puts the entry's length in dwords first and the entry after it, so the descriptor
  // starts at out[1] and the buffer is one dword longer than the largest entry.
  const auto entry = [&](StageCode stage, u32 slot) {
    std::array<u32, HwlResourceTable::kMaxQueriedDwords + 1> out{};
    EXPECT_EQ(Hwl().ResourceTable().ReadEntry(Query{stage, HwlResourceTable::QueryTable::Samplers, slot}, out),
              HResult::Ok);
    return SamplerWords{out[1], out[2], out[3], out[4]};
  };
  // A point sampler that differs from the others only in its reduction mode.
  const auto reducing = [&](Reduction reduction) -> SamplerState* {
    ddi::SamplerDesc desc = PointSampler();
    desc.state.filter = ddi::filter::kReduction(ToUnderlying(reduction));
    return &Sampler(desc);
  };
  ddi::SamplerDesc tableBorder = PointSampler();
  tableBorder.state.addressU = ddi::AddressMode::Border;
  std::ranges::copy(std::array{0.75f, 0.0f, 0.0f, 1.0f}, tableBorder.borderColor);
  HwlSampler& bordered = Sampler(tableBorder);
  // The border test further down is meaningful only if this colour really went to the table and
  // not to a fixed mode.
  ASSERT_EQ(sampler_word3::kBorderType.Get(bordered.Descriptor()[3]), u32(HwBorderType::Custom));
  // The place in this array is also the slot: 0 has the table border, 1 the minimum, 2 the maximum
  // and 3 the comparison.
  SamplerState* const samplers[] = {&bordered, reducing(Reduction::Minimum), reducing(Reduction::Maximum),
                                    reducing(Reduction::Comparison)};
  const auto descriptor = [&](u32 slot) { return static_cast<HwlSampler*>(samplers[slot])->Descriptor(); };
  // Each stage has its own entry point in the core; this picks one, so that the same checks can
  // run for all six.
  const auto bind = [&](StageCode stage, u32 first, DdiLayer::Samplers bound) {
    switch (stage) {
      case StageCode::Vertex: return Core().SetVertexSamplers(first, bound);
      case StageCode::Hull: return Core().SetHullSamplers(first, bound);
      case StageCode::Domain: return Core().SetDomainSamplers(first, bound);
      case StageCode::Geometry: return Core().SetGeometrySamplers(first, bound);
      case StageCode::Pixel: return Core().SetPixelSamplers(first, bound);
      case StageCode::Compute: return Core().SetComputeSamplers(first, bound);
    }
  };

  for (const StageCode stage : {StageCode::Vertex, StageCode::Hull, StageCode::Domain, StageCode::Geometry,
                                StageCode::Pixel, StageCode::Compute}) {
    SCOPED_TRACE(ToUnderlying(stage));
    const StageBindings& bindings = Hwl().Bindings().Stage(stage);
    bind(stage, 0, samplers);
    // Bits 1 and 2, for the minimum and the maximum. A comparison sampler does not count as a
    // reducing one.
    EXPECT_EQ(bindings.hwSamplerMask, 0b0110u);
    for (u32 slot = 0; slot < std::size(samplers); ++slot) EXPECT_EQ(entry(stage, slot), descriptor(slot)) << slot;
    // A comparison sampler replaces the minimum in slot 1, so bit 1 must go while bit 2 stays.
    bind(stage, 1, std::array{samplers[3]});
    EXPECT_EQ(bindings.hwSamplerMask, 0b0100u);
    EXPECT_EQ(entry(stage, 1), descriptor(3));
    bind(stage, 2, std::array<SamplerState*, 1>{});
    EXPECT_EQ(entry(stage, 2), descriptor(2)) << "a null sampler is stored without a mark";
    // Marking the slot is what writes the null sampler: the entry becomes zero and the slot's
    // reduction bit goes with it.
    Hwl().MarkSamplerDirty(stage, 2, nullptr);
    EXPECT_EQ(bindings.hwSamplerMask, 0u);
    EXPECT_EQ(entry(stage, 2), SamplerWords{});
  }

  // The capture is synchronised before the region begins; the region then turns the compute-only
  // mode on.
  SynchronizeCaptureArgs frame{.frame = 1, .fence = 1};
  ASSERT_EQ(Hwl().DoSynchronizeCapture(frame), HResult::Ok);
  BeginCaptureRegionArgs begin{.value = 5, .selector = 1};
  ASSERT_EQ(Hwl().DoBeginCaptureRegion(begin), HResult::Ok);
  // Of the whole descriptor, only the palette index and the border type may change.
  SamplerWords black = bordered.Descriptor();
  black[3] = (black[3] & ~(sampler_word3::kPaletteIndex.Mask() | sampler_word3::kBorderType.Mask())) |
             sampler_word3::kBorderType(HwBorderType::OpaqueBlack);
  EXPECT_EQ(entry(StageCode::Compute, 0), black) << "the mode writes the bound samplers again";
  // This sampler clamps and has no table border, so the mode leaves it alone.
  EXPECT_EQ(entry(StageCode::Compute, 3), descriptor(3));
  bind(StageCode::Pixel, 3, std::array<SamplerState*, 1>{&bordered});
  EXPECT_EQ(entry(StageCode::Pixel, 3), bordered.Descriptor()) << "only the compute stage's";
  EndCaptureRegionArgs end;
  EXPECT_EQ(Hwl().DoEndCaptureRegion(end), HResult::Ok);
  // Takes the samplers off slots 0 to 3 of each stage before TearDown destroys them, so that no
  // binding outlives its sampler.
  const std::array<SamplerState*, std::size(samplers)> none{};
  for (u32 stage = 0; stage < kStageCodeCount; ++stage) bind(StageCode(stage), 0, none);
}

// Writes an entry directly, without a sampler object, and reads it back through the query.
TEST_P(StatesTest, TableEntriesReadBackAsTheyWereWritten) {
  using Query = HwlResourceTable::EntryQuery;
  using enum HwlResourceTable::QueryTable;
  HwlResourceTable& table = Hwl().ResourceTable();
  const SamplerWords words{1, 2, 3, 4};
  table.WriteEntries(TableKind::Of(StageCode::Pixel, TableType::Samplers), 5, words);
  std::array<u32, HwlResourceTable::kMaxQueriedDwords + 1> out{};
  ASSERT_EQ(table.ReadEntry(Query{StageCode::Pixel, Samplers, 5}, out), HResult::Ok);
  EXPECT_EQ(out[0], 4u);
  EXPECT_EQ((std::array{out[1], out[2], out[3], out[4]}), words);
  // Three refusals: a table that the vertex stage does not have, a slot past the sampler table's
  // end, and a table number outside the enum.
  EXPECT_EQ(table.ReadEntry(Query{StageCode::Vertex, FragmentMasks, 0}, out), HResult::InvalidArg);
  EXPECT_EQ(table.ReadEntry(Query{StageCode::Pixel, Samplers, 16}, out), HResult::InvalidArg);
  EXPECT_EQ(table.ReadEntry(Query{StageCode::Pixel, HwlResourceTable::QueryTable(5), 0}, out), HResult::InvalidArg);
  ASSERT_EQ(table.ReadEntry(Query{StageCode::Compute, OutputUavs, 0}, out), HResult::Ok);
  // An image descriptor takes 7 dwords with short descriptors and 8 otherwise, so the length in
  // out[0] follows the setting.
  EXPECT_EQ(out[0], Hwl().Settings().shortImageDescriptors ? 7u : 8u);
}

// The slots of the runtime's state callbacks that a replay called, in order.
std::vector<u32> replayedSlots;

// The callbacks are plain function pointers and are not told their slot, so each slot gets its own
// instance with the number compiled in. The list has to be global for the same reason: such a
// function captures nothing.
template <u32 kSlot>
void RecordReplay(RuntimeHandle, u32, u32) {
  replayedSlots.push_back(kSlot);
}

// Expands to one pointer for each index, in slot order, so the number recorded is the place in the
// table.
template <size_t... kSlots>
StateReplayCallbacks ReplayRecorder(std::index_sequence<kSlots...>) {
  return {{&RecordReplay<kSlots>...}};
}

// When the device asks for it, the next commit of the targets or of the depth view has the pixel samplers sent again,
// once; a commit of anything else leaves the request standing.
TEST(StateCommit, ACommitOfTheTargetsReplaysThePixelSamplersWhenAsked) {
  // The driver keeps a pointer to this table, so the table is declared first and outlives it.
  const StateReplayCallbacks callbacks = ReplayRecorder(std::make_index_sequence<StateReplayCallbacks::kSlotCount>());
  HwlDriver driver;
  driver.stateReplay = &callbacks;
  // Both the callbacks and the setting are in place before the device is created.
  driver.Settings().replayThroughRuntime = true;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  HwlDevice& hwl = driver.Hwl();
  // The two slots a replay is expected to call, in this order.
  constexpr u32 kPixelSamplers = 4, kFilterSize = 25;
  const std::vector<u32> replayed = {kPixelSamplers, kFilterSize};
  struct Case {
    DirtyState dirty;
    bool asked;
    bool replays;
  };
  // The third case asks but commits blend state, so nothing is replayed and the request must
  // survive. The fourth commits the targets without asking, which also shows that the third case's
  // request is gone.
  for (const Case& c : {Case{DirtyState::RenderTargets, true, true}, Case{DirtyState::DepthStencilView, true, true},
                        Case{DirtyState::Blend, true, false}, Case{DirtyState::RenderTargets, false, false}}) {
    SCOPED_TRACE(testing::Message() << ToUnderlying(c.dirty) << (c.asked ? " asked" : ""));
    replayedSlots.clear();
    if (c.asked) hwl.SetReplayPending();
    hwl.MarkDirty(c.dirty);
    hwl.CommitState();
    EXPECT_EQ(replayedSlots, c.replays ? replayed : std::vector<u32>());
    // Taking the request also clears it, so each case starts without one. After a replay it must
    // already be gone.
    EXPECT_EQ(hwl.TakeReplayPending(), c.asked && !c.replays);
  }
}

}  // namespace
}  // namespace qor
