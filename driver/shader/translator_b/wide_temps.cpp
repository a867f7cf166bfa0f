// Follows the writes of the temporaries through the structured control flow.
#include "driver/shader/translator_b/wide_temps.h"

#include <algorithm>

namespace qor::translator {

void WideTemps::Correct(DxbcInst& inst) {
  using enum dxbc::Opcode;
  switch (inst.opcode) {
    case If:
    case Loop:
    case Switch: ++depth_; return;
    case Else:
    case Case:
    // What the finished branch wrote may not have run when the next one does, so the writes at
    // this depth are forgotten; those of outer depths stand.
    case Default: return ForgetFrom(depth_);
    case EndIf:
    case EndLoop:
    case EndSwitch: return ForgetFrom(depth_--);
    case Call:
    case CallC:
    case Label:
    case HsForkPhase:
    // Open depths start at 1, so 0 forgets everything: other code may have written the temporaries
    // since.
    case HsJoinPhase: return ForgetFrom(0);
    case CustomData: return;
    default: break;
  }

  const auto operands = std::span(inst.operands).first(inst.operandCount);
  const auto isTracked = [](const DxbcOperand& operand) {
    return operand.type == OperandType::Temp && operand.Register() < kTrackedTemps;
  };
  // Sources go before destinations, since an instruction such as add r0, r0, r1 reads r0 as
  // earlier code left it.
  for (DxbcOperand& operand : operands) {
    if (isTracked(operand) && operand.selects && operand.IsHalf()) CorrectSource(operand);
  }
  for (const DxbcOperand& operand : operands) {
    if (isTracked(operand) && !operand.selects) NoteWrite(operand);
  }
}

void WideTemps::CorrectSource(DxbcOperand& source) const {
  const auto isWide = [&](u8 channel) { return writtenAt_[source.Register()][channel] != 0; };
  // All four swizzle channels have to be wide, even those that the instruction ignores; one
  // doubtful channel leaves the label as it is.
  if (std::ranges::all_of(source.swizzle, isWide)) source.precision = dxbc::MinPrecision::Default;
}

void WideTemps::NoteWrite(const DxbcOperand& destination) {
  tempsWritten_ = std::max(tempsWritten_, destination.Register() + 1);
  for (const u32 channel : SetBits(u32{destination.mask})) {
    u32& writtenAt = writtenAt_[destination.Register()][channel];
    if (destination.IsHalf()) {
      writtenAt = 0;
    } else if (writtenAt == 0) {  // what was wide before an inner construct is still wide behind it
      writtenAt = depth_;
    }
  }
}

void WideTemps::ForgetFrom(u32 depth) {
  // Registers past the highest one written still hold 0, so the scan can stop there.
  for (std::array<u32, 4>& temp : std::span(writtenAt_).first(tempsWritten_)) {
    std::ranges::replace_if(
        temp, [&](u32 writtenAt) { return writtenAt >= depth; }, 0);
  }
}

}  // namespace qor::translator
