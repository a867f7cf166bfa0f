// The registers of a blend state, and the pixels that it lets the hardware drop.
#include "driver/d3d12/pipeline/graphics/fixed_function_registers.h"
#include "driver/pm4/raster_op.h"
#include "driver/pm4/state_codes.h"
#include "driver/shader/translator_b/translator.h"

namespace qor {
namespace {

// Without a program of its own the pixel stage writes no colour, whatever the targets let through.
u32 ColorControlWord(const GfxPipelineRequest& request, u32 targetMask) {
  using namespace pm4::color_control;
  const TranslatedIl* pixel = request.stages[PipelineStage::Pixel];
  // The null test must come before the look at the tokens. The word returned here has the Noop
  // operation and no mode bits, so request.colorMode has no effect in this case.
  if (request.targetCount == 0 || targetMask == 0 || !pixel || pixel->tokens.empty())
    return kRasterOp(LogicOpToRop3(ddi::LogicOp::Noop));
  // The register has one raster operation for all targets, so that of target 0 stands for them;
  // without a logic operation it is Copy, which writes the source.
  const ddi::TargetBlendDesc& first = request.blend.targets[0];
  return kMode(request.colorMode) | kRasterOp(LogicOpToRop3(first.logicOpEnable ? first.logicOp : ddi::LogicOp::Copy));
}

// Four bits for each target.
u32 TargetMaskOf(const DdiBlendState& blend) {
  u32 targetMask = 0;
  // Write masks of 0xF for target 0 and 0x1 for target 1 give 0x1F.
  for (u32 i = 0; i < blend.targets.size(); ++i) targetMask |= pm4::TargetField(i)(blend.targets[i].writeMask);
  return targetMask;
}

}  // namespace

// Every target's control is written, bound or not, so no value of an earlier pipeline stays in
// these registers.
void WriteBlendRegisters(const GfxPipelineRequest& request, pm4::PacketWriter& out) {
  using namespace pm4::blend_control;
  const DdiBlendState& blend = request.blend;
  std::array<u32, ddi::kMaxRenderTargets> controls;
  for (u32 i = 0; i < controls.size(); ++i) {
    const ddi::TargetBlendDesc& target = blend.targets[i];
    // The alpha equation has the same bits as the colour one, moved up by kAlphaShift. With
    // dual-source blending, target 1 counts as enabled whatever its own description says.
    controls[i] = BlendEquationBits(target.color) | BlendEquationBits(target.alpha) << kAlphaShift |
                  kSeparateAlpha(true) | kEnable(target.blendEnable || (i == 1 && blend.dualSource));
  }
  out.SetContextRegs(pm4::ContextReg::BlendControls, controls);
  out.SetContextReg(pm4::ContextReg::AlphaToCoverage,
                    pm4::alpha_to_coverage::kDitherPattern | pm4::alpha_to_coverage::kEnable(blend.alphaToCoverage));
  out.SetContextReg(pm4::ContextReg::TargetMask, TargetMaskOf(blend));
}

void WriteColorControl(const GfxPipelineRequest& request, pm4::PacketWriter& out) {
  // The mask is computed from the same blend state as the TargetMask register, so the two
  // registers agree on whether anything is written.
  out.SetContextReg(pm4::ContextReg::ColorControl, ColorControlWord(request, TargetMaskOf(request.blend)));
}

u32 ComputeBlendCodes(const DdiBlendState& blend) {
  u32 codes = 0;
  // Dual-source blending stops the loop before its first target, so the result is 0.
  for (u32 i = 0; i < blend.targets.size() && !blend.dualSource; ++i) {
    // Each target has four bits and a target without blending leaves them 0; a code of 3 for
    // target 2 gives 0x300.
    if (blend.targets[i].blendEnable) codes |= ClassifyBlendDiscard(blend.targets[i]) << 4 * i;
  }
  return codes;
}

}  // namespace qor
