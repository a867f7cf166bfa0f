// The registers of rasterizer, multisample and depth-stencil state.
#include "driver/d3d12/pipeline/graphics/fixed_function_registers.h"
#include "driver/formats/sample_pattern.h"
#include "driver/formats/sample_positions.h"
#include "driver/pm4/state_codes.h"

namespace qor {
namespace {

using pm4::ContextReg;

// Both the centroid order and the sample locations fill this many entries, however few samples the
// pattern has.
constexpr u32 kMaxSamples = 16;

u32 ClipControlWord(Flags<RasterizerFlag> flags) {
  using namespace pm4::clip_control;
  // One flag governs both planes, so without DepthClip neither near nor far clipping takes place.
  const bool unclipped = !flags.Has(RasterizerFlag::DepthClip);
  return kDepthFromZero(true) | kLinearAttributeClip(true) |
         kDiscardPrimitives(flags.Has(RasterizerFlag::DiscardPrimitives)) | kNoNearClip(unclipped) |
         kNoFarClip(unclipped);
}

u32 RasterControlWord(const DdiRasterizerState& state) {
  using namespace pm4::raster_control;
  // A solid fill turns polygon modes off, so the Triangles written for both faces then has no say.
  // Any other fill mode draws both faces as lines.
  const bool solid = state.fillMode == ddi::FillMode::Solid;
  const pm4::PolygonMode mode = solid ? pm4::PolygonMode::Triangles : pm4::PolygonMode::Lines;
  return kCullFront(state.cullMode == ddi::CullMode::Front) | kCullBack(state.cullMode == ddi::CullMode::Back) |
         kFrontIsClockwise(!state.flags.Has(RasterizerFlag::FrontCounterClockwise)) | kUsePolygonModes(!solid) |
         kFrontMode(mode) | kBackMode(mode) | kBiasFront(true) | kBiasBack(true) | kSeparatePrimitives(true);
}

// Sixteen nibbles, nearest sample first; the order repeats when there are fewer samples.
std::array<u32, 2> CentroidPriorities(u32 sampleCount) {
  // The table names each index from 0 to 15 once, and is used only when all sixteen samples exist.
  constexpr u8 kOrderOf16[] = {7, 13, 12, 6, 2, 15, 9, 11, 0, 4, 10, 14, 3, 1, 5, 8};
  u64 nibbles = 0;
  // The value is widened to 64 bits before the shift, because nibbles 8 to 15 lie above bit 31.
  // With 4 samples the indices run 0, 1, 2, 3 and repeat, so both words are 0x32103210. The count
  // must not be zero, as it is a divisor.
  for (u32 i = 0; i < kMaxSamples; ++i)
    nibbles |= u64{sampleCount == kMaxSamples ? kOrderOf16[i] : i % sampleCount} << 4 * i;
  return {Low32(nibbles), High32(nibbles)};
}

// A byte for each of sixteen samples, for each of the four pixels of a quad.
std::array<u32, kMaxSamples> SampleLocations(std::span<const SamplePosition> positions) {
  std::array<u8, 4 * kMaxSamples> bytes;
  // Positions repeat to fill all 64 bytes. The four pixels get the same pattern only if the number
  // of positions divides sixteen: with 4 positions, each run of 4 bytes is alike.
  for (size_t i = 0; i < bytes.size(); ++i) {
    const SamplePosition position = positions[i % positions.size()];
    bytes[i] = u8(pm4::sample_locations::kX(position.x) | pm4::sample_locations::kY(position.y));
  }
  return std::bit_cast<std::array<u32, kMaxSamples>>(bytes);
}

// The mask's bits for two pixels, of sixteen samples each.
u32 SampleMaskWord(u32 mask, u32 sampleCount) {
  u32 word = mask & LowMask(sampleCount);
  // Each pass doubles the filled width. With 4 samples and a mask of 0x5 the word grows to 0x55,
  // 0x5555 and 0x55555555. The count must be a power of two and at least 1, since a width of zero
  // would never grow.
  for (u32 width = sampleCount; width < 32; width *= 2) word |= word << width;
  return word;
}

}  // namespace

void WriteRasterizerRegisters(const DdiRasterizerState& state, pm4::PacketWriter& out) {
  const bool multisample = state.flags.Has(RasterizerFlag::Multisample);
  const bool wideLines = state.flags.Has(RasterizerFlag::MultisampleLines);
  out.SetContextRegs(ContextReg::ClipControl, {ClipControlWord(state.flags), RasterControlWord(state)});
  out.SetContextReg(ContextReg::ScanControl,
                    pm4::scan_control::kMultisample(multisample) | pm4::scan_control::kViewportScissors(true));
  out.SetContextReg(ContextReg::LineControl,
                    pm4::line_control::kDiamondTest(true) | pm4::line_control::kExpandWidth(multisample || wideLines));
  using namespace pm4::line_width;
  // Multisample wins over MultisampleLines, which matters only when the former is off.
  out.SetContextReg(ContextReg::LineWidth, kWidth(multisample ? kAntialiased : wideLines ? kQuad : kPlain));

  // The slope is per sixteenth of a pixel. Front faces come first, then back faces.
  const u32 scale = FloatBits(state.slopeScaledDepthBias * 16), offset = FloatBits(float(state.depthBias));
  // Five registers in a row: the clamp, then scale and offset for each face. Both faces get the
  // same bias, since the state has only one. A slope bias of 1.5 is written as 24.0.
  out.SetContextRegs(ContextReg::DepthBiasClamp, {FloatBits(state.depthBiasClamp), scale, offset, scale, offset});
}

void WriteMultisampleRegisters(const GfxPipelineRequest& request, pm4::PacketWriter& out) {
  const u32 forced = request.rasterizer.forcedSampleCount;
  // A forced count above 1 replaces the request's count but keeps its quality. Forced counts of 0
  // and 1 leave the samples as they are, and 1 shows only in the exposed samples below.
  const ddi::SampleDesc samples = forced > 1 ? ddi::SampleDesc{forced, request.samples.quality} : request.samples;
  const SamplePattern pattern = SamplePatternOf(samples.count, samples.quality);
  const u32 coverageSamples = 1u << pattern.log2CoverageSamples;
  const u32 row = SamplePatternRow(coverageSamples, samples.quality);

  // Indexed by the log2 of the coverage samples, so 4 samples take entry 2, which is 6. Row 0 of
  // the pattern table takes a distance of 0 instead.
  constexpr u32 kMaxDistance[] = {0, 4, 6, 8, 8};
  out.SetContextReg(
      ContextReg::MultisampleControl,
      pm4::multisample_control::kLog2CoverageSamples(pattern.log2CoverageSamples) |
          pm4::multisample_control::kMaxSampleDistance(row == 0 ? 0 : kMaxDistance[pattern.log2CoverageSamples]) |
          pm4::multisample_control::kLog2ExposedSamples(forced == 1 ? 0 : pattern.log2Fragments));

  using namespace pm4::coverage_control;
  out.SetContextReg(ContextReg::CoverageControl,
                    kLog2DepthSamples(pattern.log2DepthSamples) | kLog2ShadedSamples(pattern.log2Fragments) |
                        kLog2MaskSamples(pattern.log2Fragments) | kLog2AlphaSamples(pattern.log2CoverageSamples) |
                        kQualityOptions | kLog2Overrasterization(Log2(forced)));
  out.SetContextRegs(ContextReg::CentroidPriority, CentroidPriorities(coverageSamples));
  out.SetContextRegs(ContextReg::SampleLocations, SampleLocations(SamplePositionsOfRow(row)));
}

void WriteSampleMask(const GfxPipelineRequest& request, pm4::PacketWriter& out) {
  // Each word covers two pixels, so writing it twice covers a quad.
  const u32 mask = SampleMaskWord(request.sampleMask, request.samples.count);
  out.SetContextReg(ContextReg::SampleMask, mask);
  out.SetContextReg(ContextReg::SampleMask + 1, mask);
}

void WriteDepthStencilRegisters(const ddi::PipelineDepthStencilDesc& desc, pm4::PacketWriter& out) {
  using namespace pm4::depth_control;
  // Two-sided stencil is always on, so back faces always follow desc.back, even when it equals
  // desc.front.
  out.SetContextReg(ContextReg::DepthControl,
                    kStencilEnable(desc.stencilEnable != 0) | kDepthEnable(desc.depthEnable != 0) |
                        kDepthWrite(desc.depthWriteMask != 0) | kDepthFunc(ToHwCompare(desc.depthFunc)) |
                        kTwoSidedStencil(true) | kFrontStencilFunc(ToHwCompare(desc.front.func)) |
                        kBackStencilFunc(ToHwCompare(desc.back.func)));
  out.SetContextReg(ContextReg::StencilOps, StencilOpBits(desc.front) | StencilOpBits(desc.back)
                                                                            << pm4::stencil_ops::kBackFaceShift);
}

}  // namespace qor
