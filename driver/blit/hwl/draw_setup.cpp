// The render state and the shader constants of a draw pass, kept in the engine's state image until it is written.
#include "driver/blit/hwl/draw_setup.h"

#include <bit>
#include <cmath>

#include "driver/blit/core/blit_device.h"
#include "driver/blit/core/video_planes.h"
#include "driver/blit/hwl/blit_tiling.h"
#include "driver/blit/hwl/dither_texture.h"
#include "driver/blit/hwl/hw_formats.h"
#include "driver/blit/hwl/shaders/shader_selection.h"
#include "driver/pm4/register_fields.h"
#include "interface/result.h"

namespace qor {
namespace {

using namespace pm4;
using enum BlitKind;

// The state image's fields.
constexpr BitField kLog2Samples{0, 3}, kLog2Fragments{4, 3}, kAaMaskEnable{20};
constexpr BitField kMaxSampleDistance{13, 4}, kConfigLog2Fragments{20, 3};
constexpr u32 kAlphaChannel = 1 << 3;  // of a target's four mask bits
// The first belongs in modeControl0, the other two in modeControl1.
constexpr u32 kMultisampleEnable = 1 << 0, kPerSampleShading = 1 << 16, kRasterOverrideModeBit = 1 << 3;
// Compare functions. The two stencil tests are opposites, chosen between by DerivedPass in
// SetStencilTestState.
constexpr u32 kAlways = 7, kStencilTestPasses = 2, kStencilTestPassesInverted = 5;
constexpr u32 kStencilOpReplace = 3, kStencilOpOfTests = 4;
constexpr u32 kConstantAlphaSource = 1, kConstantAlphaDestination = 5;
// renderOverride2: the clear value differs from the one the surface keeps; more than two samples.
constexpr u32 kDepthClearValueDiffers = 1 << 5, kStencilClearValueDiffers = 1 << 6, kManySamples = 1 << 8;
// renderOverride.
constexpr BitField kStencilOverrides{7, 3}, kSeparateDepthSource{27, 5};
// The resummarizing bits are set for every operation of kind 26; each compressed override is added
// only when the depth target has the matching compression.
constexpr u32 kResummarizeOverrides = 1u << 9 | 1u << 26, kDepthCompressedOverride = 1u << 29,
              kStencilCompressedOverride = 1u << 30;

// The exponent of a power of two: 8 gives 3. One, zero and numbers that are not powers of two all
// give 0.
u32 Log2(u32 value) { return value >= 2 && std::has_single_bit(value) ? u32(std::countr_zero(value)) : 0; }

// Constants are kept as raw words, so floats are stored by their bits.
BlitVector Floats(float x, float y = 0, float z = 0, float w = 0) {
  return {FloatBits(x), FloatBits(y), FloatBits(z), FloatBits(w)};
}

bool IsStencilDepthFormat(BlitFormat format) { return IsOneOf(ToUnderlying(format), 15u, 16u, 38u, 113u, 159u); }

// Clear metadata in memory is what makes hierarchical depth available; a null surface has none.
bool HasHierDepth(const BlitSurface* depth) { return depth && depth->clearMetadata.memory.allocation; }
bool HasHierStencil(const BlitSurface* depth) {
  return HasHierDepth(depth) && depth->flags.Has(BlitSurfaceFlag::HierStencil);
}

void SetStencilOps(u32& control, u32 fail, u32 depthFail, u32 pass) {
  stencil_ops::kFail.Set(control, fail);
  stencil_ops::kDepthFail.Set(control, depthFail);
  stencil_ops::kPass.Set(control, pass);
}

// Changes only these four fields. Other bits of the word survive, which is why
// SetStencilClearState clears the unused ones itself.
void SetCompare(u32& word, const BlitStencilCompare& compare) {
  using namespace hier_stencil_compare;
  kFunction.Set(word, compare.function);
  kValue.Set(word, compare.value);
  kMask.Set(word, compare.mask);
  kEnable.Set(word, compare.enable);
}

// Depth tested and written always, without the back-face state.
void SetDepthAlways(BlitStateImage& image) {
  // The two-sided bit has to be cleared by hand, because the rest only adds bits to what the image
  // already holds.
  image.depthControl = (image.depthControl & ~depth_control::kTwoSidedStencil.Mask()) |
                       depth_control::kDepthEnable.Mask() | depth_control::kDepthWrite.Mask() |
                       depth_control::kDepthFunc(kAlways);
}

// The stencil always passes and is replaced wherever it is written.
void SetStencilReplaceAlways(BlitStateImage& image) {
  SetStencilOps(image.stencilControl, kStencilOpReplace, kStencilOpReplace, kStencilOpReplace);
  image.depthControl |= depth_control::kStencilEnable.Mask() | depth_control::kFrontStencilFunc(kAlways);
}

// Clears by drawing: the test passes everywhere and each operation replaces the stored value with
// the reference, which is the clear value.
void SetStencilClearState(BlitOperation& op, BlitStateImage& image) {
  SetStencilReplaceAlways(image);
  // Full masks let all eight bits of the clear value through.
  image.stencilRefMask = stencil_reference::kReference(op.stencilClearValue) | stencil_reference::kReadMask(0xFF) |
                         stencil_reference::kWriteMask(0xFF) | stencil_reference::kStep(1);
  const BlitSurface* depth = op.depthTarget;
  // A fast clear acts through the metadata, so without an allocation for it the draw itself writes
  // the stencil.
  if (op.Has(BlitFlag::FastStencilClear) && HasHierDepth(depth))
    image.renderControl |= depth_render_control::kClearPlanes(kStencilPlane);
  if (HasHierStencil(depth)) {
    using namespace hier_stencil_compare;
    // The compare value of this state is left as the image had it; only its function, mask and
    // enable are set here.
    kFunction.Set(image.compareState0, 2);
    kMask.Set(image.compareState0, 0xFF);
    kEnable.Set(image.compareState0, true);
    SetCompare(image.compareState1, {.function = kAlways});
    image.compareState1 &= ~kUnused.Mask();
  }
}

// Each aspect is cleared only if its flag and its bit in `clearMask` are both set.
void SetDepthStencilClearState(BlitOperation& op, BlitStateImage& image) {
  const BlitSurface* depth = op.depthTarget;
  if (op.Has(BlitFlag::ClearDepth) && (op.clearMask & kDepthAspect)) {
    if (op.Has(BlitFlag::FastDepthClear) && HasHierDepth(depth))
      image.renderControl |= depth_render_control::kClearPlanes(kDepthPlane);
    SetDepthAlways(image);
  }
  if (op.Has(BlitFlag::ClearStencil) && (op.clearMask & kStencilAspect)) SetStencilClearState(op, image);
  // Here the surface keeps its old clear words, so the hardware has to be told when this clear
  // uses other values.
  if (depth && depth->clearMetadata.flags.Has(BlitMetadataFlag::NoBufferClear)) {
    // Compares bits, not numbers: 0.0 and -0.0 count as different.
    if (op.Has(BlitFlag::ClearDepth) && depth->clearWords[0] != FloatBits(op.depthClearValue))
      image.renderOverride2 |= kDepthClearValueDiffers;
    if (op.Has(BlitFlag::ClearStencil) && depth->clearWords[1] != op.stencilClearValue)
      image.renderOverride2 |= kStencilClearValueDiffers;
  }
}

// For programs that write depth or stencil themselves. The depth test is on but passes everywhere,
// even when only the stencil is to change.
void SetDepthWriteState(BlitOperation& op, BlitStateImage& image) {
  image.depthControl |= depth_control::kDepthEnable.Mask() | depth_control::kDepthFunc(kAlways);
  if (op.clearMask & kDepthAspect) image.depthControl |= depth_control::kDepthWrite.Mask();
  const BlitSurface* depth = op.depthTarget;
  // Needs a format with stencil as well as memory for the stencil plane.
  if (depth && IsStencilDepthFormat(depth->format) && depth->stencil.allocation) {
    SetStencilReplaceAlways(image);
    stencil_reference::kReadMask.Set(image.stencilRefMask, 0xFF);
    // A write mask of zero keeps the stored stencil when that aspect was not asked for, although
    // the operations still say replace.
    stencil_reference::kWriteMask.Set(image.stencilRefMask, op.clearMask & kStencilAspect ? 0xFF : 0);
  }
  if (op.sampleCount > 1 && !op.drawOptions.Has(BlitDrawOption::SamplesOnce)) image.modeControl1 |= kPerSampleShading;
}

// Limits a draw to the pixels that the stencil marks. The depth test goes off here, so callers
// that need depth must turn it on afterwards.
void SetStencilTestState(BlitOperation& op, BlitStateImage& image) {
  image.depthControl =
      (image.depthControl & ~depth_control::kDepthEnable.Mask()) | depth_control::kStencilEnable.Mask();
  // A derived pass draws the pixels that the plain test would leave out.
  depth_control::kFrontStencilFunc.Set(image.depthControl,
                                       op.Has(BlitFlag::DerivedPass) ? kStencilTestPassesInverted : kStencilTestPasses);
  kStencilOverrides.Set(image.renderOverride, 0);
  SetStencilOps(image.stencilControl, kStencilOpOfTests, kStencilOpOfTests, kStencilOpOfTests);
  SetCompare(image.compareState0, {.enable = true, .function = 2, .value = 0, .mask = 0xFF});
  SetCompare(image.compareState1, {.enable = true, .function = 4, .value = 1, .mask = 0xFF});
  stencil_reference::kReference.Set(image.stencilRefMask, op.stencilClearValue);
  stencil_reference::kReadMask.Set(image.stencilRefMask, 0xFF);
  // Nothing is written back, so the marks remain for the passes that follow.
  stencil_reference::kWriteMask.Set(image.stencilRefMask, 0);
  image.stencilClear = 0;
}

// The caller's stencil test, and the compares of hierarchical stencil where the target keeps it.
void SetStencilFromStateBlock(const BlitOperation& op, const BlitDepthStencilState& state, BlitStateImage& image) {
  image.depthControl |= depth_control::kStencilEnable.Mask();
  depth_control::kFrontStencilFunc.Set(image.depthControl, state.stencilFunc);
  SetStencilOps(image.stencilControl, state.stencilFailOp, state.depthFailOp, state.passOp);
  stencil_reference::kReference.Set(image.stencilRefMask, state.stencilRef);
  stencil_reference::kReadMask.Set(image.stencilRefMask, state.stencilReadMask);
  stencil_reference::kWriteMask.Set(image.stencilRefMask, state.stencilWriteMask);
  if (HasHierStencil(op.depthTarget)) {
    SetCompare(image.compareState0, state.compares[0]);
    SetCompare(image.compareState1, state.compares[1]);
  }
}

// An operation without a state block leaves the image alone, and so does each test that the block
// does not enable.
void SetDepthStencilFromState(const BlitOperation& op, BlitStateImage& image) {
  if (!op.depthStencil) return;
  const BlitDepthStencilState& state = *op.depthStencil;
  if (state.flags.Has(BlitDepthStencilFlag::DepthTest)) {
    // The write bit is cleared first, so that a block without DepthWrite does not inherit it from
    // the image.
    image.depthControl =
        (image.depthControl & ~(depth_control::kDepthWrite.Mask() | depth_control::kTwoSidedStencil.Mask())) |
        depth_control::kDepthEnable.Mask() |
        (state.flags.Has(BlitDepthStencilFlag::DepthWrite) ? depth_control::kDepthWrite.Mask() : 0);
    depth_control::kDepthFunc.Set(image.depthControl, state.depthFunc);
    // Takes back the bit that a fast depth clear sets, so that the depth is tested rather than
    // cleared.
    image.renderControl &= ~depth_render_control::kClearPlanes(kDepthPlane);
  }
  if (state.flags.Has(BlitDepthStencilFlag::StencilTest)) SetStencilFromStateBlock(op, state, image);
}

// The passes that fit and rebuild colours draw at depth 0.5, where the depth view marks the pixels to rebuild, and only
// where the stencil marks them.
void SetReconstructionState(BlitOperation& op, BlitStateImage& image) {
  constexpr u32 kLess = 1;
  constexpr float kMarkedDepth = 0.5f;
  // Has to come first, because it switches off the depth test that the next statement enables.
  SetStencilTestState(op, image);
  // The old depth function is cleared before kLess is added; otherwise the bits of both would
  // combine into a third function.
  image.depthControl = (image.depthControl & ~(depth_control::kDepthWrite.Mask() | depth_control::kDepthFunc.Mask() |
                                               depth_control::kTwoSidedStencil.Mask())) |
                       depth_control::kDepthEnable.Mask() | depth_control::kDepthFunc(kLess);
  image.renderControl &= ~depth_render_control::kClearPlanes(kDepthPlane);
  // SetVertexConstants runs later and hands this value to the vertex shader as the depth to draw
  // at. That is why the operation itself is changed.
  op.depthClearValue = kMarkedDepth;
}

// Copies the floats or words that a record points at into consecutive vectors from `first`; a null record leaves them.
template <typename Values>
void SetVectors(BlitConstantBlock& block, u32 first, const Values* values, u32 count) {
  if (!values) return;
  // A count that is not a multiple of four fills up with zeros: six values take two vectors, and
  // the last two words of the second are zero.
  for (u32 i = 0; i * 4 < count; ++i) {
    BlitVector words{};
    for (u32 j = 0; j < 4 && i * 4 + j < count; ++j) words[j] = std::bit_cast<u32>((*values)[i * 4 + j]);
    block.Set(first + i, words);
  }
}

// The fit of each pixel's colour fragments over its neighbourhood: a vector each of the moments, their inverse and the
// first fragments' offsets from their centroid, then the fit's weights. One set of constants cannot hold the tables of
// several linked GPUs, so those passes take none.
void SetFragmentFitConstants(BlitOperation& op, BlitConstantBlock& pixel) {
  // The reconstruction state also changes the operation's clear depth, so this has to run before
  // the vertex constants are made.
  SetReconstructionState(op, op.engine.draw.image);
  pixel.Set(0, {});
  const u32 fragments = op.resolveSamples;
  // With a table for each of several GPUs, c1 to c3 are not set.
  if (op.SampleTableCount() == 1) {
    const SampleFitRecord& fit = op.sampleFits[0];
    SetVectors(pixel, 1, fit.moments, 4);
    SetVectors(pixel, 2, fit.inverseMoments, 4);
    SetVectors(pixel, 3, fit.fragmentOffsets, 4);
  }
  constexpr std::array<float, 4> kSteps{0.5f, 3.0f, 0.0f, -1.0f};
  // The two layouts sit in different vectors and in opposite order: four fragments use c5 for the
  // steps and c6 for the weights, other counts use c7 for the weights and c8 for the steps.
  if (fragments == 4) {
    pixel.SetFloats(5, kSteps);
    pixel.SetFloats(6, {4.0f, 1.0f / 36, 0.25f, -10000.0f});
  } else {
    pixel.SetFloats(7, {4.0f, 1.0f / 72, 0.25f, -10000.0f});
    pixel.SetFloats(8, kSteps);
  }
}

// Every sample's offset from the centroid, and the neighbour and colour sample that each coverage sample borrows from.
void SetCoverageRebuildConstants(BlitOperation& op, BlitConstantBlock& pixel) {
  SetReconstructionState(op, op.engine.draw.image);
  if (op.SampleTableCount() != 1) return;
  const SampleFitRecord& fit = op.sampleFits[0];
  // An offset is two floats, so sixteen samples need 32 words and put the neighbours at c8. Other
  // counts take 16 words and put them at c4.
  const u32 offsetWords = op.resolveSamples == 16 ? 32 : 16;
  SetVectors(pixel, 0, fit.sampleOffsets, offsetWords);
  SetVectors(pixel, offsetWords / 4, fit.neighbours, u32(std::tuple_size_v<CoverageNeighbours>));
}

// Operation 7: the eight words of its caller, and its level as a fraction of the 15 that the program tells apart.
void SetLevelConstants(const BlitOperation& op, BlitConstantBlock& pixel) {
  // Level 15 gives 1.0 and level 3 gives 0.2. Without the caller's words, c0 and c1 are not
  // written but c2 still is.
  constexpr float kLevels = 15.0f;
  if (op.constants) {
    pixel.Set(0, {op.constants[0], op.constants[1], op.constants[2], op.constants[3]});
    pixel.Set(1, {op.constants[4], op.constants[5], op.constants[6], op.constants[7]});
  }
  pixel.SetFloats(2, {float(op.level) / kLevels, 0, 0, 0});
}

// Where each channel of a packed target's element finds its value among Y0, U, Y1 and V, and what it adds. The
// target of one pixel to the element takes Y0 as its Y, and is written with red and blue swapped.
struct PackedOrder {
  BlitFormat format;
  // Indexed by the target's channel; each entry is a position among Y0, U, Y1 and V.
  std::array<u32, 4> picks;
};
// One past the last of the four values. A channel marked this way is filled with 1 instead.
constexpr u32 kPicksNothing = 4;
constexpr PackedOrder kPackedOrders[] = {{BlitFormat::PackedYuyv, {0, 1, 2, 3}},
                                         {BlitFormat::PackedUyvy, {1, 0, 3, 2}},
                                         {BlitFormat::PackedYvyu, {0, 3, 2, 1}},
                                         {BlitFormat::PackedVyuy, {3, 0, 1, 2}},
                                         {BlitFormat::PackedVuya, {0, 1, 3, kPicksNothing}}};

// A conversion into a packed target: a quarter of its element (none where an element holds one pixel), the centres
// of the first and the last texel of the source rectangle, and the target's order of the values.
void SetPackedPlaneConstants(const BlitOperation& op, BlitConstantBlock& pixel) {
  // Without a target, a source or a known packed format, the constants stay as they are.
  if (op.targets.empty() || op.sources.empty()) return;
  const PackedOrder* order = std::ranges::find(kPackedOrders, op.Target().format, &PackedOrder::format);
  if (order == std::end(kPackedOrders)) return;
  const BlitSurface& source = op.Source();
  const BlitRect rect = op.sourceRects.empty() ? source.Extent() : op.sourceRects[0];
  const float width = float(std::max(source.width, 1u)), height = float(std::max(source.height, 1u));
  // A 4:2:2 target 320 elements wide gives 0.25 / 320 = 0.00078125.
  const float quarter = IsPacked422Format(order->format) ? 0.25f / float(std::max(op.Target().width, 1u)) : 0.0f;
  pixel.SetFloats(0, {quarter, 0, 0, 0});
  // Half a texel inwards from each edge. A rectangle from 0 to 64 in a source 128 wide gives 0.5 /
  // 128 = 0.00390625 here and 63.5 / 128 = 0.49609375 in c2.
  pixel.SetFloats(1, {(float(rect.x0) + 0.5f) / width, (float(rect.y0) + 0.5f) / height, 0, 0});
  pixel.SetFloats(2, {(float(rect.x1) - 0.5f) / width, (float(rect.y1) - 0.5f) / height, 0, 0});
  std::array<float, 4> fill{};
  // Turns each pick into a row with a single 1, in c3 to c6. In PackedUyvy, channel 0 picks U and
  // its row is (0, 1, 0, 0). In PackedVuya, channel 3 has a row of zeros, and the fill in c7 is
  // (0, 0, 0, 1).
  for (u32 channel = 0; channel < 4; ++channel) {
    std::array<float, 4> row{};
    const u32 pick = order->picks[channel];
    if (pick == kPicksNothing) {
      fill[channel] = 1.0f;
    } else {
      row[pick] = 1.0f;
    }
    pixel.SetFloats(3 + channel, row);
  }
  pixel.SetFloats(7, fill);
}

// Each row of the conversion to RGB, with the offset that the row applies folded into its fourth column.
void SetColorMatrixConstants(const BlitOperation& op, BlitConstantBlock& pixel) {
  // Both the flag and a matrix are needed.
  if (!op.Has(BlitFlag::ColorMatrix) || !op.colorMatrix) return;
  const YuvToRgb& matrix = *op.colorMatrix;
  const BlitColor& o = matrix.offsets;
  for (u32 k = 0; k < matrix.rows.size(); ++k) {
    const BlitColor& r = matrix.rows[k];
    // Folding the offsets in spares the shader from adding them before it multiplies. Offsets
    // (-0.0625, -0.5, -0.5) with the row (1, 0, 1.5) give -0.0625 - 0.75 = -0.8125.
    pixel.SetFloats(k, {r[0], r[1], r[2], o[0] * r[0] + o[1] * r[1] + o[2] * r[2]});
  }
}

// Two vectors that place the first or the second plane's rectangle: a scale of a half for normalised coordinates and
// the plane's ends, or, for coordinates in texels, a texel to either side; both halved for two planes, and taken across
// the plane or down it as the turn lays it.
std::array<std::array<float, 4>, 2> PlaneTransform(const BlitPlaneRect& rect, u32 rotation, bool normalized,
                                                   u32 planeCount) {
  const float s = normalized ? 0.5f : 1.0f;
  // An odd number of quarter turns lays the planes out down the rectangle, so the y ends and the
  // height are used instead.
  const bool across = rotation % 2 == 0;
  const float low = across ? rect.x0 : rect.y0, high = across ? rect.x1 : rect.y1;
  const float extent = across ? rect.width : rect.height;
  // Normalised ends 0 and 1 give 0 and 0.5, and two planes halve those to 0 and 0.25. In texels,
  // an extent of 640 gives -0.0015625 and 0.0015625 before that halving.
  float a = normalized ? low * 0.5f : -1.0f / extent, b = normalized ? high * 0.5f : 1.0f / extent;
  if (planeCount == 2) {
    a *= 0.5f;
    b *= 0.5f;
  }
  // Turns 1 and 2 run against the axis, so the far end goes into the first vector; turns 0 and 3
  // keep the near end first.
  switch (rotation % 4) {
    case 1: return {{{1, s, 0, b}, {1, s, 0, a}}};
    case 2: return {{{s, 1, b, 0}, {s, 1, a, 0}}};
    case 3: return {{{1, s, 0, a}, {1, s, 0, b}}};
    default: return {{{s, 1, a, 0}, {s, 1, b, 0}}};
  }
}

// The planes' placement, their own words and the colour conversion of the multi-plane conversion.
void SetMultiPlaneConstants(BlitOperation& op, BlitConstantBlock& pixel) {
  // Fills c0 to c15 as far as the plane count needs, from a block of words whose first two are the
  // count and a value. An operation without planes writes nothing.
  constexpr u32 kPlaneWordsFirst = 7, kMirrorClamp = 6;
  if (!op.planes) return;
  const BlitPlaneConversion& planes = *op.planes;
  // A block shorter than expected reads as zeros past its end.
  const auto word = [&](u32 i) { return i < planes.block.size() ? planes.block[i] : 0u; };
  const auto words = [&](u32 vector, u32 first, u32 vectors) {
    for (u32 v = 0; v < vectors; ++v)
      pixel.Set(vector + v,
                {word(first + 4 * v), word(first + 4 * v + 1), word(first + 4 * v + 2), word(first + 4 * v + 3)});
  };
  const u32 count = word(0), value = word(1);
  if (!planes.firstTransformOnly) {
    const auto& [w, h] = planes.size;
    // c15 is written even when the offsets do not go by size, and holds zeros then.
    pixel.SetFloats(15, planes.offsetsBySize ? std::array<float, 4>{-1 / w, -1 / h, 0, 0} : std::array<float, 4>{});
  }
  for (u32 k = 0; k < 3; ++k) {
    const float* row = &planes.colorMatrix[4 * k];
    pixel.SetFloats(5 + k, {row[0], row[1], row[2], row[3]});
  }
  // The planes' own words start at word 7 and land by count: one plane fills c10 and c11; two fill
  // c8 and c9, then c12 and c13 from word 15; three fill c8 to c13. If the value is not zero,
  // these words are not copied.
  if (value == 0) {
    if (count == 1) words(10, kPlaneWordsFirst, 2);
    if (count == 2) {
      words(8, kPlaneWordsFirst, 2);
      words(12, kPlaneWordsFirst + 8, 2);
    }
    if (count == 3) words(8, kPlaneWordsFirst, 6);
  }
  words(14, 3, 1);
  // The comparisons are stored as the integers 0 and 1, not as floats. With two planes the second
  // is 1 and the third is 0.
  pixel.Set(4, {value, count >= 2, count != 2, planes.firstTransformOnly});
  if (count >= 2) {
    const auto first = PlaneTransform(planes.planeRects[0], op.rotation, planes.normalized, count);
    pixel.SetFloats(0, first[0]);
    pixel.SetFloats(1, first[1]);
    if (!planes.firstTransformOnly) {
      // When the corners are turned, SetVertexConstants has already applied the rotation to the
      // texture coordinates, so turning the second plane's transform would apply it twice.
      const u32 turn = planes.turnsCorners ? 0 : op.rotation;
      const auto second = PlaneTransform(planes.planeRects[1], turn, planes.normalized, count);
      pixel.SetFloats(2, second[0]);
      pixel.SetFloats(3, second[1]);
    }
  }
  constexpr BitField kClampFields{0, 9};
  // Replaces the default clamping of these two samplers. SetupDrawState later changes only filter
  // and decode bits, so the choice stands.
  for (u32 sampler : {2u, 3u}) {
    kClampFields.Set(op.engine.draw.pixelSamplers.samplers[sampler][0],
                     kMirrorClamp | kMirrorClamp << 3 | kMirrorClamp << 6);
  }
}

// Operation 25: the sixteen words of its caller, and whether it reads and writes sRGB.
void SetEncodingCopyConstants(const BlitOperation& op, BlitConstantBlock& pixel) {
  if (!op.constants) return;
  for (u32 vector = 0; vector < 4; ++vector) {
    const u32* words = op.constants + 4 * vector;
    pixel.Set(vector, {words[0], words[1], words[2], words[3]});
  }
  // The program gets the choice as numbers. SetupDrawState leaves out its sRGB bits for Kind25,
  // since the conversion would otherwise be applied twice.
  pixel.SetFloats(4, {op.drawOptions.Has(BlitDrawOption::SrgbRead) ? 1.0f : 0.0f,
                      op.drawOptions.Has(BlitDrawOption::SrgbWrite) ? 1.0f : 0.0f, 0, 0});
}

// Hardware blend factors: the library's 15 to 17 are the hardware's 19, 20 and 0.
u32 BlendFactor(u32 factor) {
  // Other factors have the same number in both and pass through.
  if (factor == 15) return 19;
  if (factor == 16) return 20;
  return factor == 17 ? 0 : factor;
}

// Changes the blend control of target 0 only.
void SetBlendState(BlitOperation& op, BlitDrawState& state) {
  BlitStateImage& image = state.image;
  if (op.drawOptions.Has(BlitDrawOption::ConstantAlpha)) {
    const float alpha = op.blendConstant[3];
    // An alpha of exactly 1 writes no constant, so c0 keeps what it held.
    if (alpha != 1.0f) state.Constants(BlitConstantStage::Pixel).SetFloats(0, {alpha, alpha, alpha, alpha});
    blend_control::kColorSource.Set(image.blendControl[0], kConstantAlphaSource);
    blend_control::kColorDestination.Set(image.blendControl[0], kConstantAlphaDestination);
    image.blendControl[0] |= blend_control::kEnable.Mask();
    // This path ends before the blend colour is stored, so the image keeps its earlier one.
    return;
  }
  blend_control::kColorSource.Set(image.blendControl[0], BlendFactor(op.blendFactors[0]));
  blend_control::kColorDestination.Set(image.blendControl[0], BlendFactor(op.blendFactors[1]));
  image.blendControl[0] |= blend_control::kEnable.Mask();
  for (u32 i = 0; i < 4; ++i) image.blendColor[i] = FloatBits(op.blendConstant[i]);
}

// The step by which a channel of `bits` bits rounds: 2^(-2b) - 2^(-2b-24).
float ConversionStep(u32 bits) {
  // For 8 bits this is 2^-16 - 2^-40, the largest float below 2^-16. Without the subtraction the
  // step would be the power of two itself.
  const int exponent = -2 * int(bits);
  return float(std::ldexp(1.0, exponent) - std::ldexp(1.0, exponent - 24));
}

// A format whose fourth channel is padding gives alpha no weight.
float AlphaWeight(BlitFormat format) {
  using enum BlitFormat;
  return IsOneOf(format, B5G5R5X1Unorm, B8G8R8X8Unorm, R8G8B8X8Unorm, B4G4R4X4Unorm) ? 0.0f : 1.0f;
}

// The source's constants in c0, c1 and c4, the destination's in c2, c3 and c5. The conversion words of c0 and c2 are
// what each format's conversion function makes of the operation's conversion parameters, and this library has no such
// functions: the draw is refused, after the constants that need none of them.
BlitResult SetFormatConversionConstants(const BlitOperation& op, BlitConstantBlock& pixel) {
  // Ends with a refusal even when its constants are set; with no source or target the operation is
  // invalid instead.
  if (op.sources.empty() || op.targets.empty()) return BlitResult::Invalid;
  const BlitFormatTable& formats = op.engine.Device().Formats();
  const auto widestChannel = [&](BlitFormat format) {
    const BlitFormatInfo* info = formats.Find(format);
    // An unknown format counts as 0 bits, which makes its step 1 - 2^-24.
    return info ? u32(std::ranges::max(info->channelBits)) : 0u;
  };
  const BlitFormat source = op.Source().format, destination = op.Target().format;
  pixel.SetFloats(1, {ConversionStep(widestChannel(source)), 0, 0, 0});
  pixel.SetFloats(3, {ConversionStep(widestChannel(destination)), 0, 0, 0});
  if (op.Has(BlitFlag::ConvertsSource)) pixel.SetFloats(4, {1, 1, 1, AlphaWeight(source)});
  if (op.Has(BlitFlag::TargetAsSource)) pixel.SetFloats(5, {1, 1, 1, AlphaWeight(destination)});
  return BlitResult::NotSupported;
}

// 0 on success, NotSupported for an operation that is never drawn.
BlitResult ApplyOperationState(BlitOperation& op) {
  // Touches only memory: the state image, the constant blocks, the samplers and, for the
  // reconstruction kinds, the operation's clear depth. No packet is written, so a refusal here
  // leaves none behind.
  BlitDrawState& state = op.engine.draw;
  BlitStateImage& image = state.image;
  BlitConstantBlock& pixel = state.Constants(BlitConstantStage::Pixel);
  switch (ToUnderlying(op.kind)) {
    case 0:
      if (op.drawOptions.Has(BlitDrawOption::OwnDimensions)) SetMipConstants(op);
      break;
    case 1:
      // A colour clear goes through the shader's c0. A packed colour is passed as the words it
      // already is, without conversion from floats.
      if (op.Has(BlitFlag::ClearColor)) {
        const BlitColor& c = op.clearColor;
        pixel.Set(0, op.Has(BlitFlag::PackedColor) ? op.packedColor : Floats(c[0], c[1], c[2], c[3]));
      }
      if (op.flags.HasAny(BlitFlag::ClearDepth | BlitFlag::ClearStencil)) SetDepthStencilClearState(op, image);
      break;
    case 2: color_control::kMode.Set(image.colorControl, ToUnderlying(ColorMode::EliminateFastClear)); break;
    case 3:
    case 9:
      // Two kinds share this branch, and only CopyAspects needs the depth block to copy its planes
      // out as colour.
      if (op.kind == CopyAspects) {
        image.depthControl &= ~(depth_control::kStencilEnable.Mask() | depth_control::kDepthEnable.Mask());
        // The old copy bits and sample number are cleared first, so a plane left out of
        // `clearMask` is not copied because of earlier state.
        image.renderControl = (image.renderControl &
                               ~(depth_render_control::kDepthCopy.Mask() | depth_render_control::kStencilCopy.Mask() |
                                 depth_render_control::kCopySample(15))) |
                              depth_render_control::kCopyCentroid.Mask() |
                              (op.clearMask & kDepthAspect ? depth_render_control::kDepthCopy.Mask() : 0) |
                              (op.clearMask & kStencilAspect ? depth_render_control::kStencilCopy.Mask() : 0);
      }
      // Runs the shader for every sample, unless the operation asks for the samples to be handled
      // once.
      if (op.sampleCount >= 2 && !op.drawOptions.Has(BlitDrawOption::SamplesOnce))
        image.modeControl1 |= kPerSampleShading;
      // The expansion's program reads the fragment numbers of the mask, its second source.
      if (op.kind == ExpandFragmentMask && op.sources.size() >= 2)
        pixel.Set(0, {FragmentMaskBitsPerSample(op.sources[1].format), op.Source().sampleCount, 0, 0});
      break;
    case 4:
      // A depth target is resolved by a program that writes depth; a colour target needs the
      // hardware's resolve mode only for sub-mode 1.
      if (!op.depthTarget) {
        if (op.subMode == 1) color_control::kMode.Set(image.colorControl, ToUnderlying(ColorMode::Resolve));
      } else {
        SetDepthWriteState(op, image);
      }
      break;
    case 6: SetBlendState(op, state); break;
    case 8:
      image.depthControl &= ~(depth_control::kStencilEnable.Mask() | depth_control::kDepthEnable.Mask());
      // Each plane is decompressed only if its aspect is asked for. Both bits are cleared first,
      // because the image may still hold them.
      image.renderControl = (image.renderControl & ~(depth_render_control::kUncompressedDepth.Mask() |
                                                     depth_render_control::kUncompressedStencil.Mask())) |
                            (op.clearMask & kDepthAspect ? depth_render_control::kUncompressedDepth.Mask() : 0) |
                            (op.clearMask & kStencilAspect ? depth_render_control::kUncompressedStencil.Mask() : 0);
      if (op.sampleCount > 2) image.renderOverride2 |= kManySamples;
      // Reading from one depth surface and writing to another has to be announced to the depth
      // block.
      if (op.depthSource != op.depthTarget) kSeparateDepthSource.Set(image.renderOverride, 0x1F);
      break;
    case 7: SetLevelConstants(op, pixel); break;
    case 10: SetDepthWriteState(op, image); break;
    case 11: SetPackedPlaneConstants(op, pixel); break;
    case 12: SetColorMatrixConstants(op, pixel); break;
    case 14: SetMultiPlaneConstants(op, pixel); break;
    case 25: SetEncodingCopyConstants(op, pixel); break;
    case 15:
      SetStencilTestState(op, image);
      pixel.SetFloats(0, {float(op.resolveSamples), 0, 0, 0});
      break;
    case 16:
    case 22:
      SetStencilTestState(op, image);
      pixel.SetFloats(0, {3.0f / 255.0f, 0, 0, 0});
      break;
    case 18: SetFragmentFitConstants(op, pixel); break;
    case 19:
    case 23: SetCoverageRebuildConstants(op, pixel); break;
    case 17:
      // SetDepthAlways must follow, because the stencil test state has just turned the depth test
      // off. The result is depth written wherever the stencil test passes.
      SetStencilTestState(op, image);
      SetDepthAlways(image);
      image.renderControl &= ~depth_render_control::kClearPlanes(kDepthPlane);
      break;
    case 20: return BlitResult::NotSupported;
    case 21: color_control::kMode.Set(image.colorControl, ToUnderlying(ColorMode::ExpandFragmentMask)); break;
    case 26:
      image.renderOverride |= kResummarizeOverrides;
      if (op.depthTarget) {
        image.renderOverride |=
            (op.depthTarget->flags.Has(BlitSurfaceFlag::DepthCompressed) ? kDepthCompressedOverride : 0) |
            (op.depthTarget->flags.Has(BlitSurfaceFlag::StencilCompressed) ? kStencilCompressedOverride : 0);
      }
      image.renderControl |= depth_render_control::kResummarize.Mask();
      // Both tests are turned off, so the draw changes no depth or stencil through them.
      image.depthControl &= ~(depth_control::kStencilEnable.Mask() | depth_control::kDepthEnable.Mask());
      break;
    case 27:
    case 28:
    case 29:
    case 31: {
      // Missing words or targets count as zero, so c0 is written either way.
      const u32 word = op.constants ? op.constants[0] : 0;
      const u32 width = op.targets.empty() ? 0 : op.Target().width,
                height = op.targets.empty() ? 0 : op.Target().height;
      pixel.Set(0, {word, width, height, 0});
      break;
    }
    case 33:
    case 34:
      if (op.constants) pixel.Set(0, {op.constants[0], op.constants[1], op.constants[2], op.constants[3]});
      break;
    case 36: color_control::kMode.Set(image.colorControl, ToUnderlying(ColorMode::Decompress)); break;
    case 37: SetDepthStencilFromState(op, image); break;
    // Kinds not listed need no state beyond what SetupDrawState gives every draw.
    default: break;
  }
  return BlitResult::Ok;
}

// Called only for more than one sample, and not in sub-modes 2 and 4.
void SetMultisampleState(const BlitOperation& op, BlitStateImage& image) {
  // A colour target may store fewer fragments than samples. With 8 samples and 4 fragments, the
  // fields take 3 and 2. Without a colour target the two counts are equal.
  const u32 fragments = op.targets.empty() ? op.sampleCount : op.Target().Fragments();
  image.modeControl0 |= kMultisampleEnable;
  image.aaConfig = kLog2Samples(Log2(op.sampleCount)) | kMaxSampleDistance(op.maxSampleDistance & 15) |
                   kConfigLog2Fragments(Log2(fragments));
  image.aaControl = kLog2Fragments(Log2(fragments)) | kLog2Samples(Log2(op.sampleCount)) | kAaMaskEnable(true);
}

// Sixteen words of four bits per coordinate: sample s of pixel p of the quad.
std::array<u32, 16> SampleLocationWords(const BlitOperation& op, u32 iteration) {
  std::array<u32, 16> words{};
  // A single sample sits at the centre, which is position zero in every word.
  if (op.sampleCount <= 1) return words;
  const u32 count = std::min(op.sampleCount, 16u);
  std::span<const BlitSamplePosition> table = op.sampleLocations[iteration];
  bool perPixel = op.drawOptions.Has(BlitDrawOption::PerPixelSampleTable);
  // Without a table from the operation, the device's pattern for that sample count is used, and
  // the device says whether it differs from pixel to pixel.
  if (table.empty()) {
    const BlitDevice& device = op.engine.Device();
    table = device.SamplePatterns().Of(op.sampleCount);
    perPixel = device.Has(BlitOption::PerPixelSamplePatterns);
  }
  // A table too short to hold four pixels serves each of them with the first pixel's samples.
  if (table.size() < u64{4} * op.sampleCount) perPixel = false;
  for (u32 pixel = 0; pixel < 4; ++pixel) {
    for (u32 s = 0; s < count; ++s) {
      const u64 entry = s + (perPixel ? u64{pixel} * op.sampleCount : 0);
      // Samples beyond the end of the table keep position zero.
      if (entry >= table.size()) break;
      const u32 shift = 8 * (s % 4);
      // Sample 5 of pixel 1 goes to word 4 + 1 = 5, with x in bits 8 to 11 and y in bits 12 to 15.
      // The mask keeps negative positions as four-bit two's complement: -1 becomes 15.
      words[4 * pixel + s / 4] |= (u32(table[entry].x) & 15) << shift | (u32(table[entry].y) & 15) << (shift + 4);
    }
  }
  return words;
}

// With a table for each linked GPU, each GPU takes its own, and the others skip it.
void WriteSampleLocations(const BlitOperation& op) {
  // Two dwords of packet header and register offset, then sixteen words. It must equal the size of
  // the write below, or a GPU that skips it would resume in the wrong place.
  constexpr u32 kDwords = 18;
  const u32 iterations = op.SampleTableCount();
  for (u32 iteration = 0; iteration < iterations; ++iteration) {
    if (iterations > 1) op.engine.WritePredExec(1u << iteration, kDwords);
    op.engine.WriteSetContextRegs(ContextReg::SampleLocations, SampleLocationWords(op, iteration));
  }
}

// Four bits of priority for each sample; a sample without an entry keeps its own number.
void WriteCentroidPriorities(const BlitOperation& op) {
  // Two dwords of header and offset, then the two words of priorities.
  constexpr u32 kDwords = 4;
  const u32 iterations = op.SampleTableCount();
  for (u32 iteration = 0; iteration < iterations; ++iteration) {
    std::array<u32, 2> words{};
    if (op.sampleCount > 1) {
      const std::span<const u32> table = op.centroidPriorities[iteration];
      // Without a table, sixteen samples give 0x76543210 and 0xFEDCBA98.
      for (u32 s = 0; s < op.sampleCount && s < 16; ++s)
        words[s / 8] |= ((s < table.size() ? table[s] : s) & 15) << 4 * (s % 8);
    }
    if (iterations > 1) op.engine.WritePredExec(1u << iteration, kDwords);
    op.engine.WriteSetContextRegs(ContextReg::CentroidPriority, words);
  }
}

// A draw that overrides the raster configuration: always with RasterOverride, else one without a depth target (whose
// target carries the mark, where the device lets the mark decide).
bool OverridesRaster(const BlitOperation& op) {
  if (op.drawOptions.Has(BlitDrawOption::RasterOverride)) return true;
  if (op.depthTarget) return false;
  if (!op.engine.Device().Has(BlitOption::MarkedRasterOverride)) return true;
  return !op.targets.empty() && op.Target().flags.Has(BlitSurfaceFlag::Marked);
}

// Each linked GPU its own words, predicated when there are several.
template <typename Words>
void WriteRasterWords(const BlitOperation& op, Words&& wordsOf) {
  // One register write: header, offset and value. Each of the two writes below needs a predicate
  // of its own, because a predicate covers just this many dwords.
  constexpr u32 kDwords = 3;
  const BlitDevice& device = op.engine.Device();
  const u32 gpus = device.GpuCount();
  for (u32 gpu = 0; gpu < gpus; ++gpu) {
    const std::array<u32, 2> words = wordsOf(device.Gpu(gpu));
    if (gpus > 1) op.engine.WritePredExec(1u << gpu, kDwords);
    op.engine.WriteSetContextReg(ContextReg::RasterConfig, words[0]);
    // Only later chips have the second register.
    if (!device.Chip().isLater) continue;
    if (gpus > 1) op.engine.WritePredExec(1u << gpu, kDwords);
    op.engine.WriteSetContextReg(ContextReg::RasterConfig1, words[1]);
  }
}

// Writes the plain words, the masked words or both. When both are written the masked ones come
// second and win, unless the client skips them.
void WriteRasterConfig(const BlitOperation& op) {
  const bool byMark = op.engine.Device().Has(BlitOption::MarkedRasterOverride);
  const bool override = OverridesRaster(op);
  // Left out only when the device lets the mark decide and the draw overrides, since the masked
  // words then take their place unconditionally.
  if (!(override && byMark)) WriteRasterWords(op, [](const BlitGpuConfig& gpu) { return gpu.rasterConfig; });
  if (!override) return;
  // Where the mark does not decide, an unmarked target leaves it to the client whether the masked words apply.
  const bool skippable = !byMark && !op.targets.empty() && !op.Target().flags.Has(BlitSurfaceFlag::Marked);
  // The block must be closed after the masked words. If it is skipped, the plain words written
  // above stay in force.
  u32* skip = skippable ? op.engine.BeginSkipBlock(op.Target().memory.allocation) : nullptr;
  WriteRasterWords(op, [](const BlitGpuConfig& gpu) {
    return std::array<u32, 2>{MaskedRasterConfig(gpu.rasterConfig[0]), gpu.rasterConfig[1]};
  });
  if (skippable) op.engine.EndSkipBlock(skip);
}

u32 RasterOperationCode(u32 rasterOp) {
  // Indexed by the operation's `rasterOp`; numbers past the table are treated like operation 0.
  constexpr u32 kCodes[] = {0xCC, 0x55, 0x66, 0x88, 0xEE, 0x99};
  return rasterOp < std::size(kCodes) ? kCodes[rasterOp] : 0xCC;
}

// The rows through which kinds 0 and 1 turn a rectangle, by `rotation`; the last row is the offset.
using RotationRows = std::array<std::array<float, 4>, 5>;
// Taken as dot products with (x0, y0, x1, y1) in fractions of the target, plus the offset, the
// rows of turn 1 give (1 - y1, x0, 1 - y0, x1). That is RotateRect's result in units of the
// surface's size, and its ends are already in order.
RotationRows RotationTable(u32 rotation) {
  switch (rotation) {
    case 1: return {{{0, 0, 0, -1}, {1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {1, 0, 1, 0}}};
    case 2: return {{{0, 0, -1, 0}, {0, 0, 0, -1}, {-1, 0, 0, 0}, {0, -1, 0, 0}, {1, 1, 1, 1}}};
    case 3: return {{{0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}, {-1, 0, 0, 0}, {0, 1, 0, 1}}};
    default: return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}}};
  }
}

// A 2 by 2 matrix, row by row. Applying turn 1 twice gives turn 2, and anything but 1 to 3 leaves
// the coordinates alone.
std::array<float, 4> TurnMatrix(u32 rotation) {
  switch (rotation) {
    case 1: return {0, -1, 1, 0};
    case 2: return {-1, 0, 0, -1};
    case 3: return {0, 1, -1, 0};
    default: return {1, 0, 0, 1};
  }
}

float SliceCoordinate(const BlitOperation& op) {
  if (op.sources.empty() || op.Source().depth < 2) return 0;
  // Aims just short of the next slice: slice 2 of 8 gives 2.99 / 8 = 0.37375.
  return (float(op.Source().sliceOffset) + 0.99f) / float(op.Source().depth);
}

// Each kind of vertex shader has its own layout of constants, and this must match the kind that
// DrawPass binds. It reads the clear depth, so it has to run after ApplyOperationState, which may
// change it.
void SetVertexConstants(const BlitOperation& op, u32 kind) {
  BlitConstantBlock& block = op.engine.draw.Constants(BlitConstantStage::Vertex);
  // Sizes come from colour target 0, or from the depth target without one. With neither they are
  // zero, which the divisions below test for.
  const BlitSurface* first = !op.targets.empty() ? &op.Target() : op.depthTarget;
  const float width = first ? float(first->width) : 0, height = first ? float(first->height) : 0;
  const auto setCorners = [&] {
    block.SetFloats(0, {1, 1, 0, 0});
    block.SetFloats(1, {0, 1, 1, 0});
    block.SetFloats(2, {1, 0, 0, 1});
  };
  const auto setRotation = [&](u32 first, bool turned) {
    // The identity rows are written when nothing turns, so the shader can apply them every time.
    const RotationRows rows = RotationTable(turned ? op.rotation : 0);
    for (u32 i = 0; i < rows.size(); ++i) block.SetFloats(first + i, rows[i]);
  };
  const bool multisampled = !op.sources.empty() && op.Source().sampleCount >= 2;
  const float sourceWidth = op.sources.empty() ? 1 : float(op.Source().width);
  const float sourceHeight = op.sources.empty() ? 1 : float(op.Source().height);
  switch (kind) {
    case kRectanglesOnly:
      setCorners();
      // The clear depth travels with the target's size and becomes the depth of the rectangle.
      block.SetFloats(3, {width, height, op.depthClearValue, 0});
      setRotation(4, op.flags.HasAll(BlitFlag::Rotated | BlitFlag::RotatesClipRects));
      break;
    case kRectanglesWithSources:
      setCorners();
      block.SetFloats(3, {op.drawOptions.Has(BlitDrawOption::MirrorX) ? -1.0f : 1.0f, 0, 0,
                          op.drawOptions.Has(BlitDrawOption::MirrorY) ? -1.0f : 1.0f});
      block.SetFloats(4, TurnMatrix(op.rotation));
      // Whether the destination's corners turn, and whether the source's do.
      block.SetFloats(5,
                      {op.Has(BlitFlag::Rotated) ? 1.0f : 0.0f, op.Has(BlitFlag::RotatedSource) ? 1.0f : 0.0f, 0, 0});
      block.SetFloats(
          6, {multisampled ? 1 : 1 / sourceWidth, multisampled ? 1 : 1 / sourceHeight, SliceCoordinate(op), 0});
      block.SetFloats(7, {width, height, sourceWidth, sourceHeight});
      block.SetFloats(8, {width != 0 ? 1 / width : 0, height != 0 ? 1 / height : 0, 0, 0});
      setRotation(9, op.Has(BlitFlag::RotatesClipRects));
      break;
    case kOneRectangle: {
      // This kind needs at least one destination rectangle; it draws the first straight from the
      // constants.
      const BlitRect& rect = op.destRects[0];
      block.SetFloats(0, {float(rect.x0), float(rect.y0), float(rect.x1), float(rect.y1)});
      if (!op.sources.empty()) {
        // Without a source rectangle, the source is read at the destination's coordinates.
        const BlitRect source = op.sourceRects.empty() ? rect : op.sourceRects[0];
        std::array<float, 4> s{float(source.x0), float(source.y0), float(source.x1), float(source.y1)};
        // A span of one texel samples its centre.
        if (source.Width() == 1) s[0] = s[2] = s[0] + 0.5f;
        if (source.Height() == 1) s[1] = s[3] = s[1] + 0.5f;
        // Comes after the centring, which is in texels. One texel at x = 3 in a source 8 wide
        // becomes 3.5 / 8 = 0.4375 at both ends.
        if (!multisampled) s = {s[0] / sourceWidth, s[1] / sourceHeight, s[2] / sourceWidth, s[3] / sourceHeight};
        block.SetFloats(1, s);
      } else {
        block.SetFloats(1, {0, 0, 0, 0});
      }
      block.SetFloats(2, {op.depthClearValue, SliceCoordinate(op), 0, 0});
      break;
    }
    // DrawVertices asks for a shift of one half; other explicit draws get none.
    case kExplicitVertices: block.SetFloats(0, {op.kind == DrawVertices ? 0.5f : 0.0f, 0, 0, 0}); break;
    case kMultiPlaneRectangles: {
      setCorners();
      block.SetFloats(3, TurnMatrix(op.rotation));
      block.SetFloats(4, {1 / sourceWidth, 1 / sourceHeight, 0, 0});
      block.SetFloats(5, {width != 0 ? 1 / width : 0, height != 0 ? 1 / height : 0, 0, 0});
      if (!op.planes) break;
      // The corners of the source's texture coordinates, clockwise from the top left.
      const auto& [s0, t0, s1, t1] = op.planes->corners;
      const std::array<std::array<float, 2>, 4> corners{{{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}}};
      for (u32 i = 0; i < 4; ++i) {
        // With turn 1, corner 0 moves to slot 3 and corner 1 to slot 0, so c6 receives (s1, t0).
        const u32 corner = op.planes->turnsCorners ? (i + 4 - op.rotation % 4) % 4 : i;
        block.SetFloats(6 + corner, {corners[i][0], corners[i][1], 0, 0});
      }
      break;
    }
    default: break;
  }
}

}  // namespace

// Vectors past the block's capacity are dropped without a word.
void BlitConstantBlock::Set(u32 vector, const BlitVector& words) {
  if (vector >= kVectors) return;
  vectors[vector] = words;
  // The count reaches to the highest vector set. Setting only c5 makes it 6, and c0 to c4 then
  // carry whatever they held before.
  count = std::max(count, vector + 1);
}

void BlitConstantBlock::SetFloats(u32 vector, const std::array<float, 4>& values) {
  Set(vector, Floats(values[0], values[1], values[2], values[3]));
}

// Empties the tables between operations by their counts; the old constants stay in memory behind
// them.
void BlitDrawState::ResetStages() {
  constexpr u32 kClampFields = 2 | 2 << 3 | 2 << 6;  // clamp to the edge in all three directions
  for (BlitConstantBlock& block : constants) block.count = 0;
  pixelSources.count = computeSources.count = storage.count = 0;
  // Samplers are rewritten rather than just counted out, because the setup changes clamp, filter
  // and decode bits in place, and these would otherwise carry over.
  for (BlitSamplerTable* table : {&pixelSamplers, &computeSamplers}) {
    for (u32 i = 0; i < BlitSamplerTable::kDefaultCount; ++i) table->samplers[i] = {kClampFields, 0, 0, 0};
    table->count = BlitSamplerTable::kDefaultCount;
  }
}

// Gives the shader what it needs to halve a surface in each dimension: the reciprocal size, the
// ratio to the next level and whether the size is odd.
void SetMipConstants(const BlitOperation& op) {
  if (op.sources.empty()) return;
  BlitConstantBlock& block = op.engine.draw.Constants(BlitConstantStage::Pixel);
  const BlitSurface& source = op.Source();
  const std::array<u32, 3> size{source.width, source.height, source.depth};
  std::array<float, 4> inverse{}, ratio{};
  BlitVector odd{};
  for (u32 i = 0; i < 3; ++i) {
    inverse[i] = 1.0f / float(std::max(size[i], 1u));
    // A size of 5 halves to 2, so the ratio is 2.5, and the word below becomes 1 | 2 = 3. A size
    // of 4 gives 2.0 and 2, and a size of 1 gives 1.0 and 1.
    ratio[i] = size[i] < 2 ? 1.0f : float(size[i]) / float(std::max(size[i] >> 1, 1u));
    odd[i] = size[i] < 2 ? 1 : (size[i] & 1) | 2;
  }
  block.SetFloats(0, inverse);
  block.SetFloats(1, ratio);
  block.Set(2, odd);
  const u32 slice = op.targets.empty() ? 0 : op.Target().sliceOffset;
  const bool integer = !op.targets.empty() && op.Target().flags.Has(BlitSurfaceFlag::IntegerSlice);
  // The slice takes the form that the target's flag asks for: slice 3 is the word 3 or the bits of
  // 3.0.
  block.Set(3, {integer ? slice : FloatBits(float(slice)), 0, 0, 0});
}

// The dither texture repeats every 16 texels of the source rectangle, through a second sampler that wraps.
void SetDitherConstants(const BlitOperation& op) {
  constexpr u32 kDitherSampler = 1;
  constexpr BitField kClampFields{0, 9};
  if (op.sources.empty()) return;
  BlitDrawState& state = op.engine.draw;
  const BlitRect rect = op.sourceRects.empty() ? op.Source().Extent() : op.sourceRects[0];
  // A rectangle 64 texels wide repeats the texture 4 times; one no larger than the texture counts
  // as a single repeat.
  const auto repeats = [](u32 texels) { return texels > kDitherSide ? float(texels) / float(kDitherSide) : 1.0f; };
  // Goes into c0 after ApplyOperationState has run, so it replaces what an operation's kind put
  // there.
  state.Constants(BlitConstantStage::Pixel).SetFloats(0, {repeats(rect.Width()), repeats(rect.Height()), 1, 1});
  // The second sampler must be counted even when the operation has only one source.
  state.pixelSamplers.count = std::max(state.pixelSamplers.count, kDitherSampler + 1);
  kClampFields.Set(state.pixelSamplers.samplers[kDitherSampler][0], 0);
}

// Fields of 1 or 2 become 0; 0 and 3 stay.
u32 MaskedRasterConfig(u32 word) {
  // Each field is treated by itself: 0x0E holds 2 in its lowest field and 3 in the next, and
  // becomes 0x0C.
  for (const BitField field : {BitField{24, 2}, BitField{8, 2}, BitField{0, 2}, BitField{2, 2}}) {
    const u32 value = field.Get(word);
    if (value == 1 || value == 2) field.Set(word, 0);
  }
  return word;
}

// The colour hardware's resolve writes target 1 itself.
u32 TargetWriteMask(const BlitOperation& op, u32 target) {
  if (op.kind == Resolve && op.subMode == 1 && target != 0) return 0;
  const u32 mask = op.clearMask & kAllChannels;
  // Only colour channels count here, so depth and stencil bits in `clearMask` do not reach the
  // mask. DrawVertices also leaves the target's alpha as it is.
  return op.kind == DrawVertices ? mask & ~kAlphaChannel : mask;
}

// Completes the state image in memory and writes it in one go at the end. The raster
// configuration, sample locations and centroid priorities go to the stream directly, ahead of it.
BlitResult SetupDrawState(BlitOperation& op, u32 vertexKind) {
  QOR_TRY(ApplyOperationState(op));
  BlitDrawState& state = op.engine.draw;
  BlitStateImage& image = state.image;
  const BlitDevice& device = op.engine.Device();
  // Before any packet, which a refused conversion must not leave behind.
  if (op.flags.HasAny(BlitFlag::TargetAsSource | BlitFlag::ConvertsSource))
    QOR_TRY(SetFormatConversionConstants(op, state.Constants(BlitConstantStage::Pixel)));
  WriteRasterConfig(op);
  if (op.sampleCount > 1 && op.subMode != 2 && op.subMode != 4) SetMultisampleState(op, image);
  // The write conversion is turned on only for normalised targets with four 8-bit channels; Kind25
  // is left out because its program has the choice as a constant.
  if (op.drawOptions.Has(BlitDrawOption::SrgbWrite) && op.kind != Kind25 && !op.targets.empty()) {
    const BlitFormatInfo* format = device.Formats().Find(op.Target().format);
    if (format && IsNormalized(format->numericKind) && ToColorFormat(format->format) == HwColorFormat::X8Y8Z8W8)
      image.colorControl |= color_control::kDegamma.Mask();
  }
  if (op.Has(BlitFlag::Dither)) SetDitherConstants(op);
  WriteSampleLocations(op);
  WriteCentroidPriorities(op);

  for (u32 i = 0; i < op.targets.size(); ++i) {
    // Each target has four bits, so a full mask on target 1 adds 0xF0. The shader's mask repeats
    // the target's, and channels that are not written are not exported either.
    image.targetMask |= TargetWriteMask(op, i) << 4 * i;
    image.shaderMask |= TargetWriteMask(op, i) << 4 * i;
  }
  color_control::kRasterOp.Set(image.colorControl, RasterOperationCode(op.rasterOp));
  SetVertexConstants(op, vertexKind);
  // Undone here, after the operation's own state, so that no earlier step can leave the bit set.
  if (op.drawOptions.Has(BlitDrawOption::RasterOverride)) image.modeControl1 &= ~kRasterOverrideModeBit;

  constexpr BitField kMagnify{20, 2}, kMinify{22, 2};
  constexpr u32 kSamplerDecodes = 1 << 20;
  const bool bilinear = op.drawOptions.Has(BlitDrawOption::Bilinear);
  // For these kinds only source 0 may hold sRGB colours to decode; their other sources are read as
  // stored.
  const bool firstOnly = IsOneOf(ToUnderlying(op.kind), 19u, 22u, 23u, 24u);
  for (u32 i = 0; i < op.sources.size() && i < BlitSamplerTable::kSlots; ++i) {
    std::array<u32, 4>& sampler = state.pixelSamplers.samplers[i];
    state.pixelSamplers.count = std::max(state.pixelSamplers.count, i + 1);
    // The same choice for both directions: linear with Bilinear, nearest without.
    kMagnify.Set(sampler[2], bilinear);
    kMinify.Set(sampler[2], bilinear);
    const bool decodes = op.drawOptions.Has(BlitDrawOption::SrgbRead) && op.kind != Kind25 && (!firstOnly || i == 0);
    // Only ever adds the bit, and relies on ResetStages having cleared it for a new operation.
    if (decodes) sampler[0] |= kSamplerDecodes;
  }
  // Must stay last, as the steps above change only the copy in memory. DrawRectangles then
  // overwrites the clip rule, and SetTargetSlice the views, by packets of their own.
  op.engine.WriteStateImage();
  return BlitResult::Ok;
}

// Sends the whole image whether it changed or not. Registers that follow each other share a
// packet, so the order of the values in each list is the order of the registers.
void BlitEngineContext::WriteStateImage() {
  const BlitStateImage& image = draw.image;
  using enum ContextReg;
  WriteSetContextReg(DepthRenderControl, image.renderControl);
  WriteSetContextRegs(DepthRenderOverride, {image.renderOverride, image.renderOverride2});
  WriteSetContextRegs(StencilClear,
                      {image.stencilClear, image.depthClear, image.scissorTopLeft, image.scissorBottomRight});
  WriteSetContextReg(ClipRectRule, image.clipRule);
  WriteSetContextRegs(TargetMask, {image.targetMask, image.shaderMask});
  const std::array<u32, 5> blend{image.blendColor[0], image.blendColor[1], image.blendColor[2], image.blendColor[3],
                                 image.extraColorControl};
  // Only the newest chips have a fifth register after the blend colour; the others get the first
  // four words.
  WriteSetContextRegs(BlendFactor, std::span(blend).first(device_.Chip().isNewest ? 5 : 4));
  WriteSetContextRegs(StencilOps, {image.stencilControl, image.stencilRefMask});
  WriteSetContextRegs(BlendControls, image.blendControl);
  WriteSetContextRegs(DepthControl, {image.depthControl, image.aaControl, image.colorControl});
  WriteSetContextRegs(ScanControl, {image.modeControl0, image.modeControl1});
  WriteSetContextRegs(HierStencilCompare, {image.compareState0, image.compareState1});
  WriteSetContextReg(MultisampleControl, image.aaConfig);
}

}  // namespace qor
