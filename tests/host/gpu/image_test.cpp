// Texel formats, image loads and stores, and sampling.
#include "host/gpu/surface/image.h"

#include "tests/host/gpu/hand_encoding.h"

namespace qor::gpu {
namespace {

using Floats = std::vector<float>;

// A texel holds raw bits, so floats are compared bit for bit, and integer formats can share the
// same type.
Texel Color(float r, float g, float b, float a) { return std::bit_cast<Texel>(std::array{r, g, b, a}); }

// The first channel sits in the lowest bits: 0x80300801 is 1, 2 << 10, 3 << 20 and 2 << 30.
// Channels that a format lacks read as 0, and a lacking alpha as 1, an integer 1 for integer
// formats. Alpha is not on the sRGB curve: 0x33 is 51 / 255 = 0.2.
TEST(TexelFormat, PacksAndUnpacks) {
  const struct {
    TexelFormat format;
    u32 element;
    Texel texel;
  } kCases[] = {
      {{DataFormat::Bits5_6_5, NumberFormat::Unorm}, 0xF800, Color(0, 0, 1, 1)},
      {{DataFormat::Bits2_10_10_10, NumberFormat::Uint}, 0x80300801, {1, 2, 3, 2}},
      {{DataFormat::Bits10_11_11, NumberFormat::Float}, 0x702003C0, Color(1, 2, 0.5f, 1)},
      {{DataFormat::Bits16x2, NumberFormat::Snorm}, 0x80017FFF, Color(1, -1, 0, 1)},
      {{DataFormat::Bits8x4, NumberFormat::Srgb}, 0x330000FF, Color(1, 0, 0, 0.2f)},
      {{DataFormat::Bits8, NumberFormat::Sint}, 0x80, {u32(-128), 0, 0, 1}},
  };
  for (const auto& test : kCases) {
    EXPECT_EQ(test.format.Unpack({test.element}), test.texel) << std::hex << test.element;
    Element element = {};
    test.format.Pack(test.texel, element);
    // Packing must give back the same word, so each case needs the encoding that Pack picks. For
    // Snorm, -1 is 0x8001 here, although 0x8000 would unpack to -1 as well.
    EXPECT_EQ(element[0], test.element);
  }
  // The first endpoint, 0x001F, is not above the second, 0xF800, which selects the mode with three
  // colours and a transparent one. Row 1 is the byte 0x0E: its lowest two bits, 2, give texel 0
  // the mean of blue and red, and the next two, 3, make texel 1 transparent black.
  EXPECT_EQ((TexelFormat{DataFormat::Bc1}.UnpackFromBlock({0xF800001F, 0x0E00}, 0, 1)), Color(0.5f, 0, 0.5f, 1));
  EXPECT_EQ((TexelFormat{DataFormat::Bc1}.UnpackFromBlock({0xF800001F, 0x0E00}, 1, 1)), Color(0, 0, 0, 0));
}

class Sampling : public GenerationTest {
 protected:
  static constexpr u32 kRed = 1 << 8, kAllChannels = 0xF << 8, kArray = 1 << 14;
  // The address modes take three bits for each axis, with the same mode on all three: kClamp is 2
  // | 2 << 3 | 2 << 6, and kBorder is the same with 6.
  static constexpr u32 kLinearFilters = 1 << 20 | 1 << 22 | 2 << 26, kPointFilters = 1 << 26, kClamp = 0x92,
                       kBorder = 0x1B6;

  // Square, of 32-bit floats: texel (x, y, slice) of a level holds 1000 level + 100 slice + 10 y + x.
  void MakeImage(HwImageType type, u32 side, u32 slices, u32 levels, u32 tileIndex = 13) {
    // This is 1 MiB, enough for the largest image here: 256 x 256 x 2 floats take 512 KiB and the
    // smaller levels about a third more.
    const u64 address = bench.Upload(Words(1 << 18));
    // A cube's depth counts whole cubes, while its slices count faces.
    const u32 depth = type == HwImageType::Cube ? slices / kCubeFaces : slices,
              height = type == HwImageType::Array1D ? 1 : side;
    // Sizes are stored less one, and the address in units of 256 bytes. The row pitch is at least
    // 8 texels, even for a side of 2 or 4.
    descriptor = {u32(address >> 8),
                  4 << 20 | 7 << 26,
                  (height - 1) << 14 | (side - 1),
                  u32(type) << 28 | tileIndex << 20 | (levels - 1) << 16 | 0x204,
                  (std::max(side, 8u) - 1) << 13 | (depth - 1),
                  (slices - 1) << 13};
    // The texels are written through Image itself, so the tests need not know where the tiling
    // puts them.
    Image image(bench.machine, descriptor);
    ForEachTexel(image, [&](const TexelCoord& at, u32 value) { image.Store(at, {value}); });
  }

  template <typename Visit>
  static void ForEachTexel(const Image& image, Visit visit) {
    for (u32 level = 0; level < image.levels; ++level) {
      const auto [width, height, slices] = image.Extent(level);
      for (u32 i = 0; i < width * height * slices; ++i) {
        // With a width and height of 4, i = 27 is x = 3, y = 6 % 4 = 2 and slice 1, which holds
        // 123 in level 0.
        const TexelCoord at{i % width, i / width % height, i / width / height, 0, level};
        visit(at, FloatBits(float(1000 * level + 100 * at.slice + 10 * at.y + at.x)));
      }
    }
  }

  Wave& StartImage(u32 op, u32 flags, const Words& address, u32 modes = kClamp, u32 filters = kLinearFilters) {
    // The image descriptor lands in s0 to s7 and the sampler in s8 to s11; the results go to v20
    // on and the address comes from v1 on.
    Wave& wave = Start(ImageOp(op, flags, 20, 1, 0, 8),
                       Join({{descriptor.begin(), descriptor.end()}, {modes, 0xFFF000, filters, 2u << 30}}));
    // All lanes get the same address, so coordinates have no slope between neighbours unless a
    // test changes a lane before Finish.
    for (u32 i = 0; i < address.size(); ++i) wave.VgprForWrite(1 + i).fill(address[i]);
    return wave;
  }
  static Floats Finish(Wave& wave, u32 count = 1) {
    wave.RunToEnd();
    Floats results;
    // Lane 0 alone is read; the other lanes matter only through derivatives, and through stores
    // and atomics.
    for (u32 i = 0; i < count; ++i) results.push_back(FloatFromBits(wave.Vgpr(20 + i)[0]));
    return results;
  }
  static Words BitsOf(const Floats& values) {
    Words words;
    for (float value : values) words.push_back(FloatBits(value));
    return words;
  }
  float Sample(u32 op, u32 flags, const Floats& address, u32 modes = kClamp, u32 filters = kLinearFilters) {
    return Finish(StartImage(op, kRed | flags, BitsOf(address), modes, filters))[0];
  }

  std::array<u32, 8> descriptor;
};
QOR_ON_EVERY_GENERATION(Sampling);

constexpr u32 kSample = 32, kSampleDerivatives = 34, kSampleLevel = 36, kSampleBiased = 37, kSampleLevel0 = 39,
              kGatherLevel0 = 71;
// These are added to a sampling opcode, and each puts one more value in front of the coordinates:
// the packed offset or the reference depth.
constexpr u32 kWithCompare = 8, kWithOffset = 16;

TEST_P(Sampling, FiltersAndAddressModes) {
  MakeImage(HwImageType::Array2D, 4, 3, 3);
  // Texel centres lie at halves: x = 0.5 * 4 - 0.5 = 1.5 and y = 0.25 * 4 - 0.5 = 0.5, so the
  // result is 1.5 + 10 * 0.5.
  EXPECT_EQ(Sample(kSampleLevel0, 0, {0.5f, 0.25f}), 6.5f);
  // Slice 7 is clamped to the last one, 2.
  EXPECT_EQ(Sample(kSampleLevel0, kArray, {0.5f, 0.25f, 7}, kClamp, kPointFilters), 212);
  // Mode 0 repeats: x = -0.5 blends texels 3 and 0.
  EXPECT_EQ(Sample(kSampleLevel0, 0, {0, 0.125f}, 0), 1.5f);
  // Mode 1 mirrors: 1.375 folds back to 0.625, which is the centre of texel 2.
  EXPECT_EQ(Sample(kSampleLevel0, 0, {1.375f, 0.125f}, 1), 2);
  EXPECT_EQ(Sample(kSampleLevel0, 0, {2, 0.125f}, kBorder), 1);
  // The offsets are signed six-bit fields: 0x3F is -1 in x and 0x02 is 2 in y, so texel (1, 0)
  // becomes (0, 2).
  EXPECT_EQ(Sample(kSampleLevel0 + kWithOffset, 0, {FloatFromBits(0x023F), 0.375f, 0.125f}), 20);
  // Each texel is compared before filtering: 5 is less than 10 and 11 but not than 0 and 1, so
  // half pass. Comparing with the mean, 5.5, would give 1.
  EXPECT_EQ(Sample(kSampleLevel0 + kWithCompare, 0, {5, 0.25f, 0.25f}, kClamp | kLess << 12), 0.5f);
  // Gathering returns the four texels unfiltered, from the lower left one round to the upper left.
  EXPECT_EQ(Finish(StartImage(kGatherLevel0, kRed, BitsOf({0.5f, 0.5f})), 4), (Floats{21, 22, 12, 11}));
}

TEST_P(Sampling, LevelsOfDetail) {
  MakeImage(HwImageType::Array2D, 4, 1, 3);
  EXPECT_EQ(Sample(kSampleLevel, 0, {0, 0, 1.25f}), 1250);
  // A level past the last is clamped to level 2.
  EXPECT_EQ(Sample(kSampleLevel, 0, {0, 0, 9}), 2000);
  // The steeper direction decides: 0.5 * 4 = 2 texels a step, hence level 1; the other covers one
  // texel.
  EXPECT_EQ(Sample(kSampleDerivatives, 0, {0, 0.5f, 0.25f, 0, 0, 0}), 1000);
  for (const auto& [op, address, expected] :
       {std::tuple{kSample, Floats{0, 0}, 1000}, {kSampleBiased, {0.5f, 0, 0}, 1500}}) {
    Wave& wave = StartImage(op, kRed, BitsOf(address));
    // Lane 1 is lane 0's neighbour, and only its v differs. The step of 0.5 is 2 texels, so level
    // 1 is chosen without a bias and 1.5 with a bias of 0.5.
    wave.VgprForWrite(address.size() - 1)[1] = FloatBits(0.5f);
    EXPECT_EQ(Finish(wave)[0], expected);
  }
}

TEST_P(Sampling, OtherDimensions) {
  MakeImage(HwImageType::Array1D, 4, 2, 1);
  EXPECT_EQ(Sample(kSampleLevel0, kArray, {0.5f, 1}), 101.5f);
  MakeImage(HwImageType::Image3D, 4, 4, 2, 18);
  // Level 1 has two slices, and z = 0.5 lies midway between them: 1000 + 100 / 2.
  EXPECT_EQ(Sample(kSampleLevel, 0, {0, 0, 0.5f, 1}), 1050);
  MakeImage(HwImageType::Cube, 2, 12, 1);
  // The face operand is 8 times the cube plus the face, while slices go by six: 8 + 2 is slice 6 +
  // 2 = 8. Coordinates on a face run from 1 to 2, so 1.25 and 1.75 hit the centres of x = 0 and y
  // = 1.
  EXPECT_EQ(Sample(kSampleLevel0, kArray, {1.25f, 1.75f, 8 + 2}), 810);
  // The right edge of +x meets the left edge of -z.
  EXPECT_EQ(Sample(kSampleLevel0, 0, {2, 1.25f, 0}), (1 + 500) / 2.0f);
}

TEST_P(Sampling, LoadsStoresAndQueries) {
  MakeImage(HwImageType::Array2D, 4, 2, 2);
  EXPECT_EQ(Finish(StartImage(1, kAllChannels | kArray, {1, 0, 1, 1}), 4), (Floats{1101, 0, 0, 1}));
  // Level 1 is two texels wide, so x = 2 is out of range and reads 0.
  EXPECT_EQ(Finish(StartImage(1, kRed, {2, 0, 1}))[0], 0);
  // The query gives level 1's width and height, then the slices and the number of levels.
  EXPECT_EQ(BitsOf(Finish(StartImage(14, kAllChannels | kArray, {1}), 4)), (Words{2, 2, 2, 2}));
  Wave& store = StartImage(8, kRed, {3, 2});
  store.VgprForWrite(20).fill(5);
  store.RunToEnd();
  Wave& add = StartImage(By(17, 18), kRed, {3, 2});
  add.VgprForWrite(20).fill(2);
  add.RunToEnd();
  // The texel holds raw integers here, not floats. Every lane adds 2 to the same texel, so a lost
  // update would show in the sum.
  EXPECT_EQ(BitsOf(Finish(StartImage(0, kRed, {3, 2})))[0], 5 + 2 * kWaveSize);
}

TEST_P(Sampling, MacroTiledLevelsDoNotOverlap) {
  MakeImage(HwImageType::Array2D, 256, 2, 9, GetParam() == Generation::Gen13 ? 16 : 14);
  Image image(bench.machine, descriptor);
  u32 wrong = 0;
  // All levels were written before any is read, so a texel that shares memory with a later one
  // reads back wrong. Counting avoids a failure message for each of the many texels.
  ForEachTexel(image, [&](const TexelCoord& at, u32 value) { wrong += image.Load(at)[0] != value; });
  EXPECT_EQ(wrong, 0u);
}

// Through a descriptor with metadata, a depth-tiled image reads its metadata as hierarchical depth: a slice whose
// depth is cleared to a range of one value reads as that value, and is expanded; one expanded reads its texels; and a
// colour-tiled image still reads its metadata as compression keys.
TEST_P(Sampling, ADepthImageReadsItsMetadataAsHierarchicalDepth) {
  i32 depthIndex = -1;
  // The index is searched for instead of fixed, because the machine's tiling table decides which
  // entries are depth-tiled.
  for (i32 index = 0; index < 32 && depthIndex < 0; ++index) {
    if (HasDepthTiling(bench.machine, index)) depthIndex = index;
  }
  ASSERT_GE(depthIndex, 0);
  constexpr u32 kCompressed = 1u << 21, kExpanded = 0xF;
  // A metadata word holds a 14-bit upper bound from bit 18 and a 14-bit lower bound from bit 4;
  // the low four bits are 0 when cleared and 0xF when expanded. In kHalves the bounds differ, 8192
  // against 8191. This kOne hides the source code of the same name.
  constexpr u32 kOne = 16383u << 18 | 16383u << 4, kHalves = 8192u << 18 | 8191u << 4;
  const struct {
    const char* name;
    u32 tileIndex;
    u32 word;
    float read;
    u32 wordAfter;
  } kCases[] = {
      {"cleared to 1", u32(depthIndex), kOne, 1.0f, kOne | kExpanded},
      {"cleared to 0", u32(depthIndex), 0, 0.0f, kExpanded},
      {"expanded", u32(depthIndex), kOne | kExpanded, 0.25f, kOne | kExpanded},
      {"a colour image's key for white", 13, 0xC0C0C0C0, 1.0f, ~0u},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.name);
    MakeImage(HwImageType::Image2D, 16, 1, 1, test.tileIndex);
    const u64 metadata = bench.Upload(Words{test.word});
    descriptor[6] |= kCompressed;
    descriptor[7] = u32(metadata >> 8);
    {
      // Without the last two descriptor words the store bypasses the metadata. The 0.25 it leaves
      // underneath shows whether a later load took the texel or the clear value.
      Image plain(bench.machine,
                  {descriptor[0], descriptor[1], descriptor[2], descriptor[3], descriptor[4], descriptor[5], 0, 0});
      plain.Store({3, 2}, {FloatBits(0.25f)});
    }
    Image image(bench.machine, descriptor);
    EXPECT_EQ(FloatFromBits(image.Load({3, 2})[0]), test.read);
    // The load itself rewrites the metadata, so this check must follow it.
    EXPECT_EQ(bench.machine.memory.Read(metadata), test.wordAfter);
  }
  MakeImage(HwImageType::Image2D, 16, 1, 1, u32(depthIndex));
  descriptor[6] |= kCompressed;
  descriptor[7] = u32(bench.Upload(Words{kHalves}) >> 8);
  Image ranged(bench.machine, descriptor);
  EXPECT_THROW(ranged.Load({0, 0}), Fault) << "a range of depths says no one depth";
}

}  // namespace
}  // namespace qor::gpu
