// Which values the hardware loads into the first VGPRs of a pixel shader.
#include "compiler/select/setup/setup.h"

namespace qor::sc {
namespace {

using Slot = PixelInputSlot;

void RecordPosition(SCPixelStageInfo& pixel, u32 channel, InterpolationFlags interpolation) {
  // Relies on the position slots being consecutive and in channel order, so that channel 2 enables
  // PositionX + 2.
  pixel.Enable(Slot(u32(Slot::PositionX) + channel));
  // Sample takes precedence over center, and a center position leaves the location as it was.
  if (interpolation.atSample) {
    pixel.positionLocation = PositionLocation::Sample;
    pixel.runsPerSample = true;
  } else if (!interpolation.atCenter) {
    pixel.positionLocation = PositionLocation::Centroid;
  }
}

void RecordChannel(SCPixelStageInfo& pixel, const SCInst* input, u32 channel) {
  using enum ChannelUsage;
  const i32 reg = input->Dst().regNum;
  const bool isBarycentric = input->Io().declaredType == RegType::Barycentric;
  switch (input->Io().channels[channel].usage) {
    case Position:
    case WindowPosition: RecordPosition(pixel, channel, input->Io().interpolation); break;
    case Fog: pixel.fogInput = reg; break;
    case Coverage: pixel.Enable(Slot::Coverage); break;
    case Face:
    case FrontFace: pixel.Enable(Slot::FrontFace); break;
    // The sample index shares the ancillary input with the two usages below, but also forces a run
    // for each sample.
    case SampleIndex: pixel.runsPerSample = true; [[fallthrough]];
    case PrimitiveType:
    case Ap: pixel.Enable(Slot::Ancillary); break;
    case PrimitiveCoord: pixel.generatesParams = true; break;
    case LineStipple: pixel.Enable(Slot::LineStipple); break;
    default:
      // Barycentrics are loaded with the hardware's inputs, not interpolated from the parameters.
      if (!isBarycentric) pixel.highestInterpolatedInput = std::max(pixel.highestInterpolatedInput, reg);
  }
}

}  // namespace

void RecordPixelInput(SCSelector& s, const SCInst* input) {
  SCPixelStageInfo& pixel = s.builder.pixel;
  for (const u32 channel : input->WrittenChannels()) RecordChannel(pixel, input, channel);
  if (input->Io().declaredType != RegType::Barycentric) return;
  // The check has to precede the cast, because SlotOf does plain arithmetic on the mode and would
  // turn a larger index into some unrelated slot.
  if (input->Io().index > ToUnderlying(InterpolationMode::PullModel)) s.compiler.Fail(SCError::InvalidInputRegister);
  const Slot slot = SlotOf(InterpolationMode(input->Io().index));
  pixel.Enable(slot);
  // Accumulates, so that a later input at the center does not undo what an earlier one asked for.
  pixel.runsPerSample |= slot == Slot::PerspectiveSample || slot == Slot::LinearSample;
}

// The hardware hangs without any barycentrics.
void EnsureBarycentrics(SCSelector& s) {
  SCPixelStageInfo& pixel = s.builder.pixel;
  // The mask covers just the slots below LineStipple, so an enabled position or face does not
  // count. This runs after each prepared block, and changes nothing once one of those slots is on.
  if ((pixel.enabledInputs & LowMask(u32(Slot::LineStipple))) == 0) pixel.Enable(Slot::PerspectiveCenter);
}

// Enabled slots are packed in slot order and disabled ones take no register. If only slots 1 and 8
// are enabled, with 2 VGPRs and 1, they start at 0 and 2, the rest get -1, and the total is 3.
// Enabling a slot after this would leave the later positions wrong.
void LayOutPixelInputs(SCSelector& s) {
  const SCPixelStageInfo& pixel = s.builder.pixel;
  u32 vgprs = 0;
  for (u32 slot = 0; slot < kNumPixelInputSlots; ++slot) {
    const bool isEnabled = pixel.IsEnabled(Slot(slot));
    s.pixelInputs.firstVgpr[slot] = isEnabled ? i32(vgprs) : -1;
    if (isEnabled) vgprs += VgprCountOf(Slot(slot));
  }
  s.builder.RaiseRegisterCounts(0, vgprs);
}

}  // namespace qor::sc
