// Splits phis and wide 16-bit operations.
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/channels/channel_passes.h"

namespace qor::sc {
namespace {

// The instruction itself stays the last piece, so its readers find all channels along the chain.
SCInst* SplitOff(SCInst* inst, ChannelSet channels) {
  SCInst* const piece = inst->Clone();
  piece->mask = inst->mask.RestrictedTo(channels);
  piece->Dst().regNum = i32(piece->Id());
  inst->mask.Remove(channels);
  inst->Block()->InsertBefore(inst, piece);
  return piece;
}

void SplitPhi(SCInst* phi) {
  for (const u32 channel : kChannelsXYZ) phi->Phi().previousPiece = SplitOff(phi, ChannelSet::Of(channel));
}

bool PacksInPairs(const SCInst* inst) {
  using enum IrOp;
  return inst->Is(FToHTowardZero, HAdd, HMul, HMax, HMin, HFma, HMad, HSqrt, HFract, HRoundEven, HCeilPackable,
                  HFloorPackable, HTruncPackable, HDiv, HDivIeee, Shl16, IShr16, UShr16, IMax16, IMin16, UMax16, UMin16,
                  UAdd16, USub16, UMul16, IMul16, UMad16, IMad16, IAdd16, ISub16);
}

}  // namespace

void SplitVectorInsts(SCShaderUnit& unit) {
  const bool packs = unit.Compiler().IsOptionEnabled(Option::PackedMath);
  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsFlaggedTypeDst() || inst->Has(InstFlag::TargetDstReg)) continue;
      if (inst->IsPhi()) {
        SplitPhi(inst);
      } else if (packs && inst->WrittenChannels().Count() > 2 && PacksInPairs(inst)) {
        inst->AddExtraSrc(SplitOff(inst, kChannelsXY));
      }
    }
  }
}

}  // namespace qor::sc
