// The texture filter. Weights are exact, and an anisotropic filter takes one sample from the sharper level.
#include "host/gpu/surface/sampler.h"

#include <algorithm>

#include "common/bits.h"
#include "common/descriptor_fields.h"
#include "host/gpu/isa/opcodes.h"
#include "host/gpu/stop.h"
#include "host/gpu/surface/cube.h"

namespace qor::gpu {
namespace {

constexpr u32 kFilterIsLinear = 1, kFilterIsAnisotropic = 2;
// Levels of detail are stored with 8 fractional bits, so a field of 384 means 1.5.
constexpr double kLodUnit = 1.0 / 256;
// Keeps a coordinate, with its offset and the doubling for mirroring aside, within what an i32 can
// hold when it is converted.
constexpr double kFarthestTexel = 1 << 30;

// The remainder of a negative number is negative in C++, hence the second step: -1 in a size of 4
// gives 3.
i32 Modulo(i32 value, i32 size) { return (value % size + size) % size; }

}  // namespace

// Texels of weight 0 never get here, so an infinity beside the sample does no harm and a lone texel keeps its bits.
class Sampler::Accumulator {
 public:
  explicit Accumulator(Reduction reduction) : reduction_(reduction) {}

  void Add(const Texel& texel, double weight) {
    // The first texel is kept as bits, because integers and NaNs might not survive the way through
    // floating point. Result returns it untouched if no other follows.
    if (count_++ == 0) first_ = texel;
    for (u32 i = 0; i < 4; ++i) {
      const double value = FloatFromBits(texel[i]);
      if (reduction_ == Reduction::Blend) {
        // Only blending uses the weights. Minimum and maximum take their start from the first
        // texel, since the initial 0 could win against real values.
        sum_[i] += weight * value;
      } else if (count_ == 1 || (reduction_ == Reduction::Min ? value < sum_[i] : value > sum_[i])) {
        sum_[i] = value;
      }
    }
  }

  Texel Result() const {
    Texel texel = first_;
    for (u32 i = 0; i < 4 && count_ > 1; ++i) texel[i] = FloatBits(float(sum_[i]));
    return texel;
  }

 private:
  Reduction reduction_;
  u32 count_ = 0;
  Texel first_ = {};
  std::array<double, 4> sum_ = {};
};

Sampler::Sampler(const Machine& machine, Image& image, const std::array<u32, 4>& words)
    : machine_(machine),
      image_(image),
      modes_{AddressMode(sampler_word0::kAddressU.Get(words[0])), AddressMode(sampler_word0::kAddressV.Get(words[0])),
             AddressMode(sampler_word0::kAddressW.Get(words[0]))},
      maxAnisotropy_(1 << sampler_word0::kLog2Anisotropy.Get(words[0])),
      compareOutcomes_(sampler_word0::kCompareFunc.Get(words[0])),
      reduction_(Reduction(sampler_word0::kReduction.Get(words[0]))),
      minLod_(sampler_word1::kMinLod.Get(words[1]) * kLodUnit),
      maxLod_(sampler_word1::kMaxLod.Get(words[1]) * kLodUnit),
      bias_(SignExtend(sampler_word2::kLodBias.Get(words[2]), sampler_word2::kLodBias.count) * kLodUnit),
      magFilter_(sampler_word2::kMagnifyFilter.Get(words[2])),
      minFilter_(sampler_word2::kMinifyFilter.Get(words[2])),
      mipFilter_(MipFilter(sampler_word2::kMipFilter.Get(words[2]))),
      borderType_(sampler_word3::kBorderType.Get(words[3])),
      borderIndex_(sampler_word3::kPaletteIndex.Get(words[3])) {}

double Sampler::LodOf(const Vector3& dx, const Vector3& dy) const {
  const std::array<u32, 3> extent = image_.Extent(0);
  const auto length = [&](const Vector3& step) {
    return std::hypot(step[0] * extent[0], step[1] * extent[1], step[2] * extent[2]);
  };
  const double x = length(dx), y = length(dy), longer = std::max(x, y);
  // Steps of 8 and 2 texels give level 3 without anisotropy. With a ratio of up to 16 the shorter
  // one decides, giving level 1; with a ratio of 2 it is max(2, 8 / 2), giving level 2.
  return std::log2(minFilter_ & kFilterIsAnisotropic ? std::max(std::min(x, y), longer / maxAnisotropy_) : longer);
}

double Sampler::ClampedLod(double lod, double lodFloor) const {
  // The floors of the caller and the image come after the sampler's limits and can exceed its
  // maximum. fmax drops a NaN, so an undefined level becomes the sampler's minimum. The image's
  // last level caps everything.
  const double limited =
      std::fmax(std::fmin(std::fmax(BiasedLod(lod), minLod_), maxLod_), std::fmax(lodFloor, image_.minLod));
  return std::min(limited, image_.levels - 1.0);
}

// Halves round up, so 1.5 takes level 2. The result exists because ClampedLod stops at the last
// level.
u32 Sampler::NearestLevel(double lod) const { return mipFilter_ == MipFilter::None ? 0 : u32(lod + 0.5); }

Sampler::Footprint Sampler::FootprintOf(const SamplePoint& point, u32 level, bool linear) const {
  const std::array<u32, 3> extent = image_.Extent(level);
  Footprint footprint = {};
  for (u32 axis = 0; axis < image_.Dimensions(); ++axis) {
    // Texel centres lie at halves. At 0.3 of 8 texels a linear filter gets 2.4 - 0.5 = 1.9: first
    // texel 1, and weight 0.9 for texel 2.
    double at = point.position[axis] * (point.unnormalized ? 1 : extent[axis]) - (linear ? 0.5 : 0);
    // Converting a NaN or a huge value to an integer is undefined, so both are dealt with before
    // the floor.
    at = std::isnan(at) ? 0 : std::clamp(at, -kFarthestTexel, kFarthestTexel);
    // A position of exactly 1 would otherwise select the texel past the face. A linear filter may
    // cross the edge, which FetchFromCube resolves.
    if (image_.type == HwImageType::Cube && !linear) at = std::clamp(at, 0.0, extent[axis] - 1.0);
    footprint.first[axis] = i32(std::floor(at)) + point.offset[axis];
    footprint.weights[axis] = linear ? at - std::floor(at) : 0;
  }
  return footprint;
}

Texel Sampler::BorderColor() const {
  constexpr u32 kOpaqueBlack = 1, kOpaqueWhite = 2, kFromTable = 3;
  if (borderType_ == kFromTable)
    return machine_.memory.Read<Texel>(machine_.borderColorTable + borderIndex_ * sizeof(Texel));
  const u32 color = borderType_ == kOpaqueWhite ? image_.format.One() : 0;
  // Type 0 is transparent black. One() gives the integer 1 or the bits of 1.0, as the format
  // needs.
  return {color, color, color, borderType_ >= kOpaqueBlack ? image_.format.One() : 0};
}

// A texel beyond the edge of a face comes from the face next to it.
Texel Sampler::FetchFromCube(u32 slice, const Index& index, u32 level) {
  const double size = image_.Extent(level)[0];
  // Maps texel centres to -1 to 1: in a size of 4, index 0 is at -0.75 and index -1 at -1.25,
  // which points into the neighbouring face.
  const auto [x, y, z] =
      CubeDirection(slice % kCubeFaces, (2 * index[0] + 1) / size - 1, (2 * index[1] + 1) / size - 1);
  const CubePoint point = ProjectOnCube(x, y, z);
  const auto texel = [&](double along) {
    // The inverse mapping, after division by the major component. The clamp keeps a point on the
    // very edge inside the face.
    return u32(std::clamp((along / std::abs(point.major) + 1) / 2 * size, 0.0, size - 1));
  };
  return image_.Load({texel(point.s), texel(point.t), AlignDown(slice, kCubeFaces) + point.face, 0, level});
}

Texel Sampler::FetchStored(const SamplePoint& point, const Index& index, u32 level) {
  if (image_.type == HwImageType::Cube) return FetchFromCube(point.slice, index, level);
  const std::array<u32, 3> extent = image_.Extent(level);
  std::array<u32, 3> at = {0, 0, point.slice};
  for (u32 axis = 0; axis < image_.Dimensions(); ++axis) {
    const i32 size = extent[axis];
    i32 i = index[axis];
    switch (modes_[axis]) {
      case AddressMode::Wrap: i = Modulo(i, size); break;
      // ~i is -i - 1, the mirror image about the edge at 0. In a size of 4, index 5 becomes min(5,
      // 2) = 2.
      case AddressMode::Mirror: i = std::min(Modulo(i, 2 * size), Modulo(~i, 2 * size)); break;
      case AddressMode::MirrorOnce: i = std::min(std::max(i, ~i), size - 1); break;
      case AddressMode::Clamp: i = std::clamp(i, 0, size - 1); break;
      // Mirrors about 0 without a clamp, so an index past the size reaches the border test below.
      case AddressMode::MirrorOnceBorder: i = std::max(i, ~i); break;
      case AddressMode::Border: break;
      default: Stop("address mode %u is not modelled", u32(modes_[axis]));
    }
    // Fetch applies the selects to whatever it gets. Undoing them here first lets the border
    // colour come out in its own channel order.
    if (i < 0 || i >= size) return Unswizzle(BorderColor(), image_.selects);
    at[axis] = i;
  }
  return image_.Load({at[0], at[1], at[2], 0, level});
}

Texel Sampler::Fetch(const SamplePoint& point, const Index& index, u32 level) {
  const Texel stored = FetchStored(point, index, level);
  if (!point.reference) return image_.format.Swizzle(stored, image_.selects);
  const float depth = FloatFromBits(stored[0]);
  // A unorm depth can't exceed 1, so a reference of 1.2 is compared as 1.
  const float reference =
      image_.format.number == NumberFormat::Unorm ? std::clamp(*point.reference, 0.0f, 1.0f) : *point.reference;
  // The outcome becomes 1.0 or 0.0 before any filtering, so a linear filter blends outcomes and
  // not depths: three passes out of four equal weights give 0.75.
  const u32 passes = FloatBits(Satisfies(compareOutcomes_, reference, depth));
  return {passes, passes, passes, passes};
}

void Sampler::AddLevel(Accumulator& sum, const SamplePoint& point, u32 level, bool linear, double levelWeight) {
  const Footprint footprint = FootprintOf(point, level, linear);
  // Each bit of `corner` picks the first or second texel along one axis, so corner 2 is the second
  // along y. With point sampling only corner 0 has a weight.
  for (u32 corner = 0; corner < 1u << image_.Dimensions(); ++corner) {
    Index index = footprint.first;
    double weight = levelWeight;
    for (u32 axis = 0; axis < image_.Dimensions(); ++axis) {
      const bool isSecond = corner >> axis & 1;
      index[axis] += isSecond;
      weight *= isSecond ? footprint.weights[axis] : 1 - footprint.weights[axis];
    }
    if (weight > 0) sum.Add(Fetch(point, index, level), weight);
  }
}

Texel Sampler::Sample(const SamplePoint& point) {
  // The choice of filter uses the sampler's own limits, without the floors and the level count
  // that ClampedLod adds.
  const bool magnifies = std::fmin(std::fmax(BiasedLod(point.lod), minLod_), maxLod_) <= 0;
  const bool linear = (magnifies ? magFilter_ : minFilter_) & kFilterIsLinear && !image_.format.IsInteger();
  const double lod = ClampedLod(point.lod, point.lodFloor);
  Accumulator sum(reduction_);
  if (mipFilter_ == MipFilter::Linear && lod != std::floor(lod) && !image_.format.IsInteger()) {
    // A level of 2.25 takes 0.75 of level 2 and 0.25 of level 3. A fractional level is below the
    // last, so the next one exists.
    AddLevel(sum, point, u32(lod), linear, std::ceil(lod) - lod);
    AddLevel(sum, point, u32(lod) + 1, linear, lod - std::floor(lod));
  } else {
    AddLevel(sum, point, NearestLevel(lod), linear, 1);
  }
  return sum.Result();
}

Texel Sampler::Gather(const SamplePoint& point, u32 channel) {
  const u32 level = NearestLevel(ClampedLod(point.lod, point.lodFloor));
  // The footprint is that of a linear filter whatever the sampler's filters are, and its weights
  // are dropped.
  const auto [x, y, z] = FootprintOf(point, level, true).first;
  const auto at = [&](i32 right, i32 down) { return Fetch(point, {x + right, y + down, z}, level)[channel]; };
  // The order runs from the lower left through the lower right and upper right to the upper left.
  return {at(0, 1), at(1, 1), at(1, 0), at(0, 0)};
}

}  // namespace qor::gpu
