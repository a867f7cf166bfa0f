// Pixel waves: their inputs, their exports, and what becomes of those.
#include "host/gpu/graphics/pixel_stage.h"

#include <algorithm>
#include <cmath>

#include "common/register_fields.h"
#include "host/gpu/small_float.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

// The bits of the input-enable words, in the order of the registers that they fill.
enum PixelInput : u32 {
  kPerspectiveSample,
  kPerspectiveCenter,
  kPerspectiveCentroid,
  kPullModel,
  kLinearSample,
  kLinearCenter,
  kLinearCentroid,
  kStipple,
  kPositionX,
  kPositionY,
  kPositionZ,
  kPositionW,
  kFace,
  kAncillary,
  kCoverage,
  kIntegerPosition,
};

using reg::ColorExportFormat;
using reg::ColorMode;
namespace pixel_attribute = reg::pixel_attribute;
namespace pixel_shader_control = reg::pixel_shader_control;

constexpr BitField kAncillarySample{8, 4}, kAncillarySlice{16, 11};

// Leans on the order of PixelInput: the pull model takes three registers, the other barycentric
// pairs, all below kStipple, take two, and the rest one.
u32 RegistersOf(u32 input) { return input == kPullModel ? 3 : input < kStipple ? 2 : 1; }

// Gives one lane's export as four channels of raw bits, with 0 for channels outside the mask. A
// packed export has two channels to a dword, so channel 3 is the high half of data[1].
Texel UnpackExport(const Export& sent, ColorExportFormat format, u32 lane) {
  using enum ColorExportFormat;
  // Relies on the five packed formats being neighbours in the enum. A mismatch has to stop here,
  // as halves read as whole dwords would give garbage.
  if (sent.compressed != (format >= Float16 && format <= Sint16)) {
    Stop("the export to target %u is not packed as its format %u wants", sent.target, ToUnderlying(format));
  }
  Texel texel = {};
  for (u32 channel : SetBits(sent.channelMask)) {
    const u32 half = u16(sent.data[channel / 2][lane] >> channel % 2 * 16);
    switch (format) {
      case Float16: texel[channel] = FloatBits(float(FromHalf(half))); break;
      case Unorm16: texel[channel] = FloatBits(FromUnorm(half, 16)); break;
      case Snorm16: texel[channel] = FloatBits(FromSnorm(half, 16)); break;
      case Uint16: texel[channel] = half; break;
      case Sint16: texel[channel] = SignExtend(half, 16); break;
      default: texel[channel] = sent.data[channel][lane];
    }
  }
  // The 32-bit formats keep only the channels they name. RedAlpha32 carries alpha in its second
  // channel, which moves to the fourth, where blending and alpha-to-coverage look for it.
  switch (format) {
    case Red32: return {texel[0]};
    case RedGreen32: return {texel[0], texel[1]};
    case RedAlpha32: return {texel[0], 0, 0, texel[1]};
    default: return texel;
  }
}

}  // namespace

// The exports are pointers into the wave's own list, so they must not outlive the wave. A null
// entry is a target that the shader never wrote; survivors stays at all lanes unless an export
// carries a valid mask.
struct PixelStage::Outputs {
  std::array<const Export*, kExportDepth + 1> exports = {};
  u64 survivors = kAllLanes;
};

// Four lanes make a quad, left to right and then down: lane 6 is in quad 1, at x + 0 and y + 1.
ElementCoord PixelStage::Batch::Pixel(u32 lane, u32 sampleIndex) const {
  const Quad& quad = quads[lane / kQuadPixels];
  return {quad.x + lane % 2, quad.y + lane / 2 % 2, slice, sampleIndex};
}

// Reads the coverage afresh at each call, so the result shrinks as depth tests clear bits. Lanes
// without any sample are helpers.
u64 PixelStage::Batch::LiveLanes() const {
  u64 lanes = 0;
  for (u32 lane = 0; lane < quads.size() * kQuadPixels; ++lane) lanes |= u64{Coverage(lane) != 0} << lane;
  return lanes;
}

PixelStage::PixelStage(Machine& machine, const Registers& registers, Counters& counters)
    : registers_(registers),
      counters_(counters),
      stage_(GraphicsStage(registers, ShReg::PixelProgram)),
      program_(machine, stage_.address, stage_.resourceWord1, PipelineStage::Pixel),
      depth_(machine, registers) {
  for (u32 i = 0; i < kColorTargets; ++i) {
    if (std::optional<ColorTarget> target = ColorTarget::Bind(machine, registers, i)) colors_[i].emplace(*target);
  }
}

// Slice, viewport and depth bias are worked out once and hold for the whole primitive, the first
// two from its first vertex. With per-sample shading the quads go through once for each sample.
void PixelStage::Shade(const Primitive& primitive, const ScreenPrimitive& shape) {
  LoadAttributes(primitive);
  const std::vector<Quad> covered = shape.Cover(registers_);
  const u32 passes =
      reg::shading_control::kPerSample.Get(registers_(ContextReg::ShadingControl)) ? RasterSamples(registers_) : 1;
  Batch batch{shape, primitive[0]->slice, primitive[0]->viewport, DepthBias(primitive, shape)};
  for (u32 pass = 0; pass < passes; ++pass) {
    // Each pass needs its own copy, because the depth tests and the merge clear coverage bits in
    // place through the batch's span.
    std::vector<Quad> quads = covered;
    if (passes > 1) {
      batch.sample = pass;
      for (Quad& quad : quads) {
        // Pass 2 keeps only bit 2, so a pixel that lacks this sample becomes a helper lane for the
        // pass.
        for (u16& coverage : quad.coverage) coverage &= 1 << pass;
      }
    }
    // The step uses the size that the body has just set, so a short last batch still ends the loop
    // exactly.
    for (size_t first = 0; first < quads.size(); first += batch.quads.size()) {
      batch.quads = std::span(quads).subspan(first, std::min<size_t>(quads.size() - first, kWaveSize / kQuadPixels));
      RunBatch(batch);
    }
  }
}

void PixelStage::LoadAttributes(const Primitive& primitive) {
  attributes_.resize(
      std::min(reg::pixel_attribute_count::kInputs.Get(registers_(ContextReg::PixelAttributeCount)), kMaxParameters));
  for (u32 i = 0; i < attributes_.size(); ++i) {
    const u32 control = registers_(ContextReg::PixelAttributes, i);
    for (u32 channel = 0; channel < 4; ++channel) {
      const u32 defaults = pixel_attribute::kDefaultValue.Get(control);
      // The upper bit of the default gives the first three channels and the lowest bit the fourth:
      // 1 means (0, 0, 0, 1) and 2 means (1, 1, 1, 0).
      const u32 fallback = FloatBits(float(channel == 3 ? defaults & 1 : defaults >> 1));
      const u32 parameter = pixel_attribute::kParameter.Get(control);
      for (u32 corner = 0; corner < 3; ++corner) {
        // A flat attribute takes the first vertex's value for all three corners, so there is
        // nothing left to interpolate.
        const Vertex& vertex = *primitive[pixel_attribute::kFlat.Get(control) ? 0 : corner];
        attributes_[i][channel][corner] =
            parameter & pixel_attribute::kUseDefault ? fallback : vertex.parameters[parameter][channel];
      }
    }
  }
}

double PixelStage::DepthBias(const Primitive& primitive, const ScreenPrimitive& shape) const {
  const auto real = [&](ContextReg reg) { return double(FloatFromBits(registers_(reg))); };
  if (real(ContextReg::PolygonOffsetFrontOffset) == 0 && real(ContextReg::PolygonOffsetFrontScale) == 0) return 0;
  // The unit is the depth format's step; for floats, at the primitive's greatest depth.
  const u32 format = registers_(ContextReg::DepthBiasFormat);
  // Starting from the smallest normal float keeps ilogb finite when the depths are 0.
  float greatest = 0x1p-126f;
  for (const Vertex* vertex : primitive)
    greatest = std::fmax(greatest, std::fmin(vertex->position[2] / vertex->position[3], 1.0f));
  using namespace reg::depth_bias_format;
  // With a field of -24 the unit is 2^-24. For a float format with -23 and a greatest depth of
  // 0.75, ilogb adds -1, which gives 2^-24 again.
  const double unit = std::ldexp(
      1, SignExtend(kNegatedBits.Get(format), kNegatedBits.count) + (kIsFloat.Get(format) ? std::ilogb(greatest) : 0));
  // The scale register counts sixteenths, so 32 there multiplies the slope by 2.
  const double bias = real(ContextReg::PolygonOffsetFrontOffset) * unit +
                      real(ContextReg::PolygonOffsetFrontScale) / 16 * shape.DepthSlope();
  const double limit = real(ContextReg::DepthBiasClamp);
  // The sign of the limit picks the side: a positive one caps the bias from above, a negative one
  // from below, and 0 leaves it alone.
  return limit > 0 ? std::min(bias, limit) : limit < 0 ? std::max(bias, limit) : bias;
}

void PixelStage::RunBatch(const Batch& batch) {
  // Early tests clear the coverage of failed samples, so the live lanes must be counted after
  // them; a batch that fails entirely starts no wave. Merge checks the same bit, so that a lane is
  // tested either here or there, not twice.
  if (pixel_shader_control::kTestsBeforeShader.Get(registers_(ContextReg::PixelShaderControl))) {
    for (u32 lane : SetBits(batch.LiveLanes())) TestDepth(batch, lane, {}, {});
  }
  const u64 live = batch.LiveLanes();
  if (!live) return;
  counters_.pipeline.pixelInvocations += std::popcount(live);
  Wave wave = stage_.Start(program_, live);
  wave.attributes = attributes_;
  wave.PushSgpr(kPrimitiveWord);
  stage_.PushScratchOffset(wave, 0);
  LoadInputs(wave, batch);
  wave.RunToEnd();
  const Outputs outputs = CollectOutputs(wave);
  // The survivors may include lanes that were never live, since they default to all lanes, hence
  // the mask.
  for (u32 lane : SetBits(live & outputs.survivors)) Merge(batch, lane, outputs);
}

// Helper lanes get their inputs too.
void PixelStage::LoadInputs(Wave& wave, const Batch& batch) const {
  u32 next = 0;
  for (u32 input : SetBits(Bits<0, 16>(registers_(ContextReg::PixelInputsPlaced)))) {
    const Operand registers = Operand::Vgpr(next, RegistersOf(input));
    // An input that is placed but not loaded still takes up its registers. With inputs 1 and 8
    // placed and only 8 loaded, v0 and v1 stay reserved and the x position goes to v2.
    next += registers.dwords;
    if (!(registers_(ContextReg::PixelInputsLoaded) >> input & 1)) continue;
    const std::span<Lanes> lanes = wave.VectorForWrite(registers);
    for (u32 lane = 0; lane < batch.quads.size() * kQuadPixels; ++lane) {
      const std::array<u32, 3> values = Input(input, batch, lane);
      for (u32 i = 0; i < lanes.size(); ++i) lanes[i][lane] = values[i];
    }
  }
}

// Picks the point at which to evaluate, then reads the input there. Unless a case below moves it,
// the point is the pixel's centre.
std::array<u32, 3> PixelStage::Input(u32 input, const Batch& batch, u32 lane) const {
  const ElementCoord pixel = batch.Pixel(lane);
  const u32 coverage = batch.Coverage(lane);
  ScreenPoint point = {0.5, 0.5};
  if (input == kPerspectiveCentroid || input == kLinearCentroid) {
    // A partly covered pixel uses its lowest covered sample: coverage 0b1100 of four samples picks
    // sample 2. Full coverage, or none as in a helper lane, stays at the centre.
    if (coverage && coverage != LowMask(RasterSamples(registers_)))
      point = SamplePosition(registers_, std::countr_zero(coverage));
  } else if (batch.sample && input != kPerspectiveCenter && input != kLinearCenter && input != kPullModel) {
    // In a per-sample pass the position inputs move to the sample as well, while the centre and
    // pull-model inputs keep to the centre.
    point = SamplePosition(registers_, *batch.sample);
  }
  point = {point.x + pixel.x, point.y + pixel.y};
  const ScreenPrimitive::Interpolants at = batch.shape.At(point);
  const auto reals = [](double a, double b = 0, double c = 0) {
    return std::array{FloatBits(float(a)), FloatBits(float(b)), FloatBits(float(c))};
  };
  // clang-format off
  switch (input) {
    case kPerspectiveSample: case kPerspectiveCenter: case kPerspectiveCentroid: return reals(at.perspective[0], at.perspective[1]);
    case kLinearSample: case kLinearCenter: case kLinearCentroid: return reals(at.linear[0], at.linear[1]);
    case kPullModel: return reals(at.perspective[0] / at.w, at.perspective[1] / at.w, 1 / at.w);
    case kPositionX: return reals(point.x);
    case kPositionY: return reals(point.y);
    // The bias is included but the viewport's depth range is not applied yet; TestDepth clamps
    // later.
    case kPositionZ: return reals(at.z + batch.depthBias);
    case kPositionW: return reals(at.w);
    case kFace:
      if (reg::barycentric_control::kFaceAsMask.Get(registers_(ContextReg::BarycentricControl))) return {batch.shape.IsFrontFacing() ? ~0u : 0};
      return reals(batch.shape.IsFrontFacing() ? 1 : -1);
    case kAncillary: return {kAncillarySample(batch.sample.value_or(0)) | kAncillarySlice(batch.slice)};
    // This is the mask after any early tests, and in a per-sample pass it has at most that pass's
    // bit.
    case kCoverage: return {coverage};
    case kIntegerPosition: return {pixel.x | pixel.y << 16};
    default: return {};
  }
  // clang-format on
}

PixelStage::Outputs PixelStage::CollectOutputs(const Wave& wave) const {
  if (wave.exports.empty() || !wave.exports.back().done) {
    Stop("a wave of the pixel shader at 0x%lx ends without its final export", stage_.address);
  }
  Outputs outputs;
  for (const Export& sent : wave.exports) {
    if (sent.target > kExportNull) Stop("the pixel shader at 0x%lx exports to target %u", stage_.address, sent.target);
    if (sent.done && &sent != &wave.exports.back())
      Stop("the pixel shader at 0x%lx exports after its final export", stage_.address);
    if (sent.target != kExportNull) outputs.exports[sent.target] = &sent;
    // The mask at the time of the export counts, so lanes that the shader has switched off by then
    // are discarded. A later valid export replaces an earlier one's mask.
    if (sent.validMask) outputs.survivors = sent.exec;
  }
  return outputs;
}

void PixelStage::TestDepth(const Batch& batch, u32 lane, std::optional<float> depth,
                           std::optional<u8> stencilReference) {
  // The ranges lie in pairs, minimum first: viewport 3 has registers 6 and 7.
  const auto limit = [&](u32 i) {
    return FloatFromBits(registers_(ContextReg::ViewportDepthRanges, 2 * batch.viewport + i));
  };
  u16& coverage = batch.Coverage(lane);
  for (u32 sample : SetBits(coverage)) {
    const ElementCoord pixel = batch.Pixel(lane, sample);
    const ScreenPoint offset = SamplePosition(registers_, sample);
    // A depth from the shader holds for all samples of the pixel and gets no bias; otherwise each
    // sample has its own interpolated depth.
    const float z = depth.value_or(float(batch.shape.At({pixel.x + offset.x, pixel.y + offset.y}).z + batch.depthBias));
    if (!depth_.Test(pixel, std::fmin(std::fmax(z, limit(0)), limit(1)), batch.shape.IsFrontFacing(),
                     stencilReference)) {
      coverage &= ~(1 << sample);
    }
  }
  // Only the samples still set are counted, so a pixel with three of four passing adds 3.
  if (!reg::count_control::kNoSampleCounts.Get(registers_(ContextReg::CountControl)))
    counters_.samplesPassed += std::popcount(coverage);
}

// Shader-made coverage has to be applied before the late depth test, so that dropped samples
// neither reach the test nor count as passed. Colours come last and go only to samples that
// passed.
void PixelStage::Merge(const Batch& batch, u32 lane, const Outputs& outputs) {
  const auto exported = [&](u32 target) -> std::optional<Texel> {
    const ColorExportFormat format = ColorExportFormat(
        target == kExportDepth ? registers_(ContextReg::DepthExportFormat)
                               : reg::TargetField(target).Get(registers_(ContextReg::ColorExportFormats)));
    const Export* sent = outputs.exports[target];
    // A lane that was off when the export ran has no value there, even if other lanes do.
    if (!sent || format == ColorExportFormat::None || !(sent->exec >> lane & 1)) return {};
    return UnpackExport(*sent, format, lane);
  };
  const u32 control = registers_(ContextReg::PixelShaderControl);
  // The channels are depth, stencil reference and coverage mask. Without such an export they read
  // as 0, so a shader set to export coverage then covers nothing.
  const Texel depthOutputs = exported(kExportDepth).value_or(Texel{});
  u16& coverage = batch.Coverage(lane);
  if (pixel_shader_control::kExportsCoverage.Get(control)) {
    coverage &= depthOutputs[2];
  } else if (const std::optional<Texel> color = exported(0);
             color && reg::alpha_to_coverage::kEnable.Get(registers_(ContextReg::AlphaToCoverage))) {
    // Alpha turns into a number of samples, rounded, filled from the lowest: alpha 0.5 with four
    // samples gives (128 * 4 + 127) / 255 = 2, so the mask is 0b11.
    coverage &= LowMask((ToUnorm(FloatFromBits((*color)[3]), 8) * RasterSamples(registers_) + 127) / 255);
  }
  if (!pixel_shader_control::kTestsBeforeShader.Get(control)) {
    using namespace pixel_shader_control;
    TestDepth(batch, lane, kExportsDepth.Get(control) ? std::optional(FloatFromBits(depthOutputs[0])) : std::nullopt,
              kExportsStencil.Get(control) ? std::optional(u8(depthOutputs[1])) : std::nullopt);
  }

  // The other modes only expand metadata, which binding the targets has done.
  const ColorMode mode = ColorMode(reg::color_control::kMode.Get(registers_(ContextReg::ColorControl)));
  if (mode == ColorMode::Resolve) {
    if (!colors_[0] || !colors_[1]) Stop("a resolve needs two targets");
    // Target 0 is the source and target 1 the destination.
    colors_[1]->Resolve(*colors_[0], batch.Pixel(lane));
  }
  for (u32 target = 0; target < kColorTargets && mode == ColorMode::Normal; ++target) {
    const std::optional<Texel> color = colors_[target] ? exported(target) : std::nullopt;
    if (!color) continue;
    // Target 1's colour goes along with the write to every target as the second colour, zeros if
    // the shader sent none.
    const Texel second = exported(1).value_or(Texel{});
    for (u32 sample : SetBits(coverage)) colors_[target]->Write(batch.Pixel(lane, sample), *color, second);
  }
}

}  // namespace qor::gpu
