// The image instructions: what their address registers mean, and which channels they move.
#include <algorithm>

#include "host/gpu/shader/atomics.h"
#include "host/gpu/shader/lane_data.h"
#include "host/gpu/shader/units.h"
#include "host/gpu/small_float.h"
#include "host/gpu/surface/cube.h"
#include "host/gpu/surface/sampler.h"

namespace qor::gpu {
namespace {

// A cube's slice coordinate is face + 8 x layer, and its other two run from 1 to 2.
constexpr u32 kCubeLayerStep = 8;

// Runs one image instruction for the live lanes of a wave. The constructor resolves the
// descriptors and copies the address registers; `Run` then takes one lane at a time. Loads, stores
// and atomics use the copies as integer texel coordinates, while sampling, gathering and LOD
// queries read the same copies as floats.
class ImageAccess {
 public:
  ImageAccess(Wave& wave, const Instruction& inst)
      : wave_(wave),
        inst_(inst),
        info_(*inst.info),
        image_(wave.machine, wave.Descriptor<8>(inst.resource)),
        sampler_(wave.machine, image_, wave.Descriptor<4>(inst.sampler)),
        dimensions_(image_.Dimensions()),
        hasSlice_(dimensions_ < 3 && (inst.isArray || image_.type == HwImageType::Cube)) {
    // Without an image the registers stay unread; `Run` then returns zeros and drops stores and
    // atomics.
    if (image_.type != kNoImage) ReadAddressRegisters();
  }

  void Run() {
    LaneData data(wave_, inst_);
    for (u32 lane : SetBits(wave_.Exec())) {
      if (image_.type == kNoImage) {
        data.SetDwords(lane, {});
        continue;
      }
      switch (info_.op) {
        case Op::LoadFormatted: data.SetChannels(lane, Enabled(Load(lane)), image_.format); break;
        case Op::StoreFormatted: Store(lane, data.Channels(lane, image_.format)); break;
        case Op::Atomic: data.SetDwords(lane, Atomic(lane, data.Dwords(lane))); break;
        case Op::QuerySize: data.SetDwords(lane, Enabled(Size(lane))); break;
        case Op::QueryLod: data.SetDwords(lane, Enabled(Lod(lane))); break;
        case Op::Gather:
          // Here the mask picks the channel to gather instead of packing the result: 0b0100
          // gathers channel 2.
          data.SetChannels(lane, sampler_.Gather(PointOf(lane), std::countr_zero(inst_.channelMask)), image_.format);
          break;
        default: data.SetChannels(lane, Enabled(sampler_.Sample(PointOf(lane))), image_.format);
      }
    }
  }

 private:
  // Copied, as the results may go to the same registers while other lanes of a quad still need them.
  void ReadAddressRegisters() {
    // The registers are packed without gaps, so the order of these calls is the register layout. A
    // biased 2D sample with a compare and no offset, starting at v4, has its bias in v4, the
    // reference in v5, x in v6 and y in v7.
    u32 next = inst_.address.index;
    const auto take = [&](bool present, Lanes& lanes) {
      if (present) lanes = wave_.Vgpr(next++);
    };
    if (info_.op == Op::QuerySize) return take(true, level_);
    take(info_.hasOffset, offsets_);
    take(info_.lod == LodSource::Biased, level_);
    take(info_.hasCompare, reference_);
    for (auto& derivative : derivatives_) {
      for (u32 axis = 0; axis < dimensions_; ++axis) take(info_.lod == LodSource::Derivatives, derivative[axis]);
    }
    for (u32 axis = 0; axis < dimensions_; ++axis) take(true, coordinates_[axis]);
    // The slice goes to index 2 even for a 1D array, whose index 1 then stays 0.
    take(hasSlice_, coordinates_[2]);
    take(image_.IsMultisampled(), sample_);
    take(info_.lod == LodSource::Explicit && !image_.IsMultisampled(), level_);
    take(info_.hasLodClamp, lodFloor_);
  }

  Texel Enabled(const Texel& texel) const {
    Texel packed = {};
    for (u32 count = 0; u32 channel : SetBits(inst_.channelMask)) packed[count++] = texel[channel];
    return packed;
  }

  TexelCoord CoordOf(u32 lane) const {
    return {coordinates_[0][lane], coordinates_[1][lane], coordinates_[2][lane], sample_[lane], level_[lane]};
  }

  Texel Load(u32 lane) {
    const TexelCoord coord = CoordOf(lane);
    return image_.format.Swizzle(image_.Contains(coord) ? image_.Load(coord) : Texel{}, image_.selects);
  }

  void Store(u32 lane, const Texel& packed) {
    Texel texel = {};
    // The reverse of `Enabled`: with a mask of 0b0101 the first two dwords go to channels 0 and 2.
    // Channels outside the mask are passed on as 0.
    for (u32 count = 0; u32 channel : SetBits(inst_.channelMask)) texel[channel] = packed[count++];
    if (image_.Contains(CoordOf(lane))) image_.Store(CoordOf(lane), Unswizzle(texel, image_.selects));
  }

  Texel Atomic(u32 lane, const Texel& data) {
    const TexelCoord coord = CoordOf(lane);
    if (!image_.Contains(coord)) return {};
    const Element old = image_.ReadElement(coord);
    // An 8-byte element is operated on as 64 bits, with dword 0 as the low half; other sizes use
    // 32 bits. The lane gets the element as it was before.
    const u64 value = ApplyAtomic(info_.atomic, image_.format.Bytes() == 8 ? 8 : 4, Make64(old[0], old[1]), data);
    image_.WriteElement(coord, {Low32(value), High32(value), old[2], old[3]});
    return old;
  }

  Texel Size(u32 lane) const {
    if (level_[lane] >= image_.levels) return {0, 0, 0, image_.levels};
    const auto [width, height, slices] = image_.Extent(level_[lane]);
    // A 1D array 64 wide with 5 slices reports {64, 5, 5, levels}.
    return {width, dimensions_ == 1 ? slices : height, slices, image_.levels};
  }

  Texel Lod(u32 lane) const {
    const double lod = QuadLod(lane);
    return {FloatBits(float(sampler_.ClampedLod(lod))), FloatBits(float(sampler_.BiasedLod(lod)))};
  }

  Vector3 VectorOf(const std::array<Lanes, 3>& registers, u32 lane) const {
    Vector3 vector = {};
    for (u32 axis = 0; axis < dimensions_; ++axis) vector[axis] = FloatFromBits(registers[axis][lane]);
    return vector;
  }

  Vector3 PositionOf(u32 lane) const {
    const Vector3 position = VectorOf(coordinates_, lane);
    return image_.type == HwImageType::Cube ? Vector3{position[0] - 1, position[1] - 1, 0} : position;
  }

  u32 SliceOf(u32 lane) const {
    if (!hasSlice_) return 0;
    const u32 slices = image_.Extent(0)[2];
    const double slice = RoundToEven(FloatFromBits(coordinates_[2][lane]));
    // Must come before the clamps: a NaN passes through `std::clamp`, and converting it to u32 is
    // undefined.
    if (std::isnan(slice)) return 0;
    if (image_.type != HwImageType::Cube) return u32(std::clamp(slice, 0.0, slices - 1.0));
    // The face is taken relative to the unclamped layer, so it survives a layer that is out of
    // range. With 12 slices, coordinate 19 is layer 2, face 3; the layer clamps to 1 and the
    // result is 1 x 6 + 3 = 9. `std::max` keeps fewer than six slices from wrapping below 0.
    const double layer = std::floor(slice / kCubeLayerStep), lastLayer = std::max(slices / kCubeFaces, 1u) - 1;
    return u32(std::clamp(layer, 0.0, lastLayer)) * kCubeFaces +
           u32(std::fmin(slice - layer * kCubeLayerStep, kCubeFaces - 1));
  }

  // On a cube the step is measured between directions, as the two lanes may be on different faces.
  Vector3 Step(u32 from, u32 to) const {
    const Vector3 a = PositionOf(from), b = PositionOf(to);
    if (image_.type != HwImageType::Cube || SliceOf(from) % kCubeFaces == SliceOf(to) % kCubeFaces) {
      return {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    }
    // Positions from 0 to 1 are stretched to -1 to 1, so the distance is halved again below. Only
    // a length is left, which goes on the first axis.
    const auto p = CubeDirection(SliceOf(from) % kCubeFaces, 2 * a[0] - 1, 2 * a[1] - 1);
    const auto q = CubeDirection(SliceOf(to) % kCubeFaces, 2 * b[0] - 1, 2 * b[1] - 1);
    return {std::hypot(q[0] - p[0], q[1] - p[1], q[2] - p[2]) / 2, 0, 0};
  }

  // Reads the quad's lanes whether they are live or not: the program must have computed their coordinates.
  double QuadLod(u32 lane) const {
    // Lane 6 aligns down to 4, and its steps run from lane 4 to 5 and from 4 to 6, so the four
    // lanes of a quad share one level of detail.
    const u32 first = AlignDown(lane, 4);
    return sampler_.LodOf(Step(first, first + 1), Step(first, first + 2));
  }

  SamplePoint PointOf(u32 lane) const {
    SamplePoint point{.position = PositionOf(lane),
                      .slice = SliceOf(lane),
                      .lod = FloatFromBits(level_[lane]),
                      .lodFloor = FloatFromBits(lodFloor_[lane]),
                      .unnormalized = inst_.unnormalized};
    // Each offset is a signed 6-bit number in a byte of its own: 0x013F means x = -1, y = 1.
    for (u32 axis = 0; axis < 3; ++axis) point.offset[axis] = SignExtend(offsets_[lane] >> 8 * axis, 6);
    if (info_.hasCompare) point.reference = FloatFromBits(reference_[lane]);
    // `level_` holds the bias, or 0 for `LodSource::Quad`, so one addition covers both.
    if (info_.lod == LodSource::Quad || info_.lod == LodSource::Biased) point.lod += QuadLod(lane);
    if (info_.lod == LodSource::Derivatives) {
      point.lod = sampler_.LodOf(VectorOf(derivatives_[0], lane), VectorOf(derivatives_[1], lane));
    }
    return point;
  }

  Wave& wave_;
  const Instruction& inst_;
  const OpInfo& info_;
  // Members are initialised in the order of declaration, so `image_` must stay above `sampler_`,
  // `dimensions_` and `hasSlice_`, which are built from it.
  Image image_;
  Sampler sampler_;
  u32 dimensions_;
  bool hasSlice_;

  // What the instruction has no register for is 0. `level_` is a level, a level of detail or a bias.
  Lanes offsets_ = {}, reference_ = {}, sample_ = {}, level_ = {}, lodFloor_ = {};
  std::array<Lanes, 3> coordinates_ = {};
  std::array<Lanes, 3> derivatives_[2] = {};
};

}  // namespace

void ExecuteImageAccess(Wave& wave, const Instruction& inst) { ImageAccess(wave, inst).Run(); }

}  // namespace qor::gpu
