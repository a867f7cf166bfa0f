// Whether an integer result is known to be narrow, which allows the 24-bit multiplies.
#include <map>
#include <tuple>

#include "compiler/ir/inst.h"
#include "compiler/ir/target_rules.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// Follows definitions, but no phis. Values may be shared many times over, so each channel's answer for a width is
// kept: the proof visits every value once, whatever the number of paths to it.
class RangeProver {
 public:
  explicit RangeProver(bool isSigned) : isSigned_(isSigned) {}

  bool Fits(const SCInst* inst, u32 channel, u32 bits) {
    while (inst && !inst->mask.Writes(channel)) inst = inst->GetExtraSrcDef();
    if (!inst || bits == 0) return false;
    const Key key{inst, channel, bits};
    // A value seen again before its own answer is known reaches itself, which no SSA value does: it cannot be told.
    const auto [known, isNew] = answers_.try_emplace(key, false);
    if (!isNew) return known->second;
    const bool fits = Proves(inst, channel, bits);
    answers_[key] = fits;
    return fits;
  }

 private:
  using Key = std::tuple<const SCInst*, u32, u32>;  // The value, its channel and the width asked for.
  static constexpr u32 kIdBits = 16;                // A dispatch has at most 65535 groups along each axis.

  bool Proves(const SCInst* inst, u32 channel, u32 bits) {
    if (inst->HasExtraState()) return false;
    if (inst->mask[channel] != ChannelWrite::Computed) return inst->mask[channel] == ChannelWrite::Zero;

    const auto srcFits = [&](u32 k, u32 srcBits) {
      return !inst->HasSrcModifier(k) && Fits(inst->GetSrcDef(k), inst->GetSwizzle(k)[channel], srcBits);
    };
    const auto bothFit = [&](u32 srcBits) { return srcFits(1, srcBits) && srcFits(2, srcBits); };
    // A literal source counts only where it holds a value for every channel written, modifiers applied.
    const auto literal = [&](u32 k) -> std::optional<u32> {
      const std::optional<ConstantVector> values = inst->GetSrcLiteralValues(k, inst->WrittenChannels());
      if (!values || !values->known.Has(channel)) return std::nullopt;
      return values->values[channel];
    };
    const u32 magnitudeBits = bits - isSigned_;
    const auto isNarrowMask = [&](u32 k) { return literal(k) && *literal(k) <= LowMask(magnitudeBits); };
    const auto widthIsAtMost = [&](u32 width) { return literal(3) && *literal(3) <= width; };
    const auto shiftsEnough = [&] { return literal(2) && *literal(2) % 32 + bits >= 32; };

    using enum IrOp;
    switch (inst->Opcode()) {
      case Mov: return srcFits(1, bits);
      case Literal:
        return inst->IsDeclChannelSet(channel) && ValueFits(inst->Literal().components[channel].value, bits);
      case SystemInput: return magnitudeBits >= kIdBits && IsThreadOrGroupId(inst, channel);
      case And: return isNarrowMask(1) || isNarrowMask(2) || bothFit(bits);
      case Or:
      case Xor: return bothFit(bits);
      case IMax:
      case IMin: return isSigned_ && bothFit(bits);
      case UMax:
      case UMin: return !isSigned_ && bothFit(bits);
      case IAdd: return bothFit(bits - 1);
      case IBitExtract: return isSigned_ && (widthIsAtMost(bits) || srcFits(1, bits));
      case UBitExtract: return widthIsAtMost(magnitudeBits) || (!isSigned_ && srcFits(1, bits));
      case IShr: return isSigned_ && (shiftsEnough() || srcFits(1, bits));
      case UShr: return !isSigned_ && (shiftsEnough() || srcFits(1, bits));
      case Select:
      case ISelectGt:
      case ISelectGe: return srcFits(2, bits) && srcFits(3, bits);
      // A comparison's mask is 0 or -1.
      case FEq:
      case FGt:
      case FGe:
      case FNe:
      case IEq:
      case IGt:
      case IGe:
      case UGt:
      case UGe:
      case INe: return isSigned_;
      default: return false;
    }
  }

  bool ValueFits(u32 value, u32 bits) const {
    return isSigned_ ? SignExtend(value, bits) == i32(value) : value <= LowMask(bits);
  }

  // Only a compute program has ids there: another stage's first register holds a vertex id or a domain location.
  static bool IsThreadOrGroupId(const SCInst* input, u32 channel) {
    const i32 number = input->Dst().regNum;
    return input->Has(InstFlag::TargetDstReg) && input->Unit().Stage() == SCStage::Compute &&
           (number == SCTargetRules::GetSpecialRegNumber(RegType::ThreadIdInGroup, channel) ||
            number == SCTargetRules::GetSpecialRegNumber(RegType::GroupId, channel));
  }

  bool isSigned_;
  std::map<Key, bool> answers_;
};

}  // namespace

bool SCInst::ChannelFitsSigned(u32 channel, u32 bits) const { return RangeProver(true).Fits(this, channel, bits); }

bool SCInst::ChannelFitsUnsigned(u32 channel, u32 bits) const { return RangeProver(false).Fits(this, channel, bits); }

}  // namespace qor::sc
