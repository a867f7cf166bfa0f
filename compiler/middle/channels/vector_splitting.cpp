// Splits phis, and instructions that write several channels, into pieces that write fewer.
#include "compiler/ir/target_ops.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/channels/channel_passes.h"

namespace qor::sc {
namespace {

// An SSA value may take a new name; a register that the hardware or the other lanes see keeps its number, so that
// each piece writes its own channels of the same register.
i32 PieceRegister(const SCInst* inst, const SCInst* piece) {
  return inst->IsFlaggedTypeDst() && !inst->Has(InstFlag::TargetDstReg) ? i32(piece->Id()) : inst->Dst().regNum;
}

// The piece goes right before the instruction, which stays the last piece and keeps the rest of the channels, so its
// readers find all of them along the chain of previous values. Each channel keeps its own write form.
SCInst* SplitOff(SCInst* inst, ChannelSet channels) {
  SCInst* const piece = inst->Clone();
  piece->mask = inst->mask.RestrictedTo(channels);
  piece->Dst().regNum = PieceRegister(inst, piece);
  inst->mask.Remove(channels);
  inst->Block()->InsertBefore(inst, piece);
  inst->AddExtraSrc(piece);
  return piece;
}

void SplitPhi(SCInst* phi) {
  for (const u32 channel : kChannelsXYZ) {
    SCInst* const piece = phi->Clone();
    piece->mask = phi->mask.RestrictedTo(ChannelSet::Of(channel));
    piece->Dst().regNum = i32(piece->Id());
    phi->mask.Remove(ChannelSet::Of(channel));
    phi->Block()->InsertBefore(phi, piece);
    phi->Phi().previousPiece = piece;
  }
}

bool IsSplitCandidate(const SCInst* inst) {
  return inst->Has(OpTrait::AluClass) && (inst->IsFlaggedTypeDst() || inst->IsSharedRegDst()) &&
         TargetInfoOf(inst->Opcode()).selectionClass == SelectionClass::Plain;
}

void SplitEveryChannel(SCInst* inst) {
  const ChannelSet written = inst->WrittenChannels();
  if (written.Count() < 2) return;
  for (const u32 channel : written - ChannelSet::Of(written.Last())) SplitOff(inst, ChannelSet::Of(channel));
  inst->ClearSwizzlesOfUnwrittenChannels();
}

void SplitOffW(SCInst* inst) {
  const ChannelSet written = inst->WrittenChannels();
  if (written.Has(kW) && written != ChannelSet::Of(kW)) SplitOff(inst, kChannelsXYZ);
}

bool PacksInPairs(const SCInst* inst) {
  using enum IrOp;
  return inst->Is(FToHTowardZero, HAdd, HMul, HMax, HMin, HFma, HMad, HSqrt, HFract, HRoundEven, HCeilPackable,
                  HFloorPackable, HTruncPackable, HDiv, HDivIeee, Shl16, IShr16, UShr16, IMax16, IMin16, UMax16, UMin16,
                  UAdd16, USub16, UMul16, IMul16, UMad16, IMad16, IAdd16, ISub16);
}

// The x/y half goes first; the z/w half reads it as its previous value.
void SplitIntoPairs(SCInst* inst) {
  const OpCategory category = inst->GetEffectiveCategory();
  if (category != OpCategory::Half && category != OpCategory::SmallInteger) return;
  if (inst->WrittenChannels().Count() > 2 && PacksInPairs(inst)) SplitOff(inst, kChannelsXY);
}

}  // namespace

void SplitVectorInsts(SCShaderUnit& unit, bool splitEveryChannel, bool splitOffW) {
  const bool packs = !splitEveryChannel && !splitOffW && unit.Compiler().IsOptionEnabled(Option::PackedMath);
  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      if (inst->IsPhi() && inst->IsFlaggedTypeDst() && !inst->Has(InstFlag::TargetDstReg)) SplitPhi(inst);
      if (!IsSplitCandidate(inst)) continue;
      if (splitEveryChannel) {
        SplitEveryChannel(inst);
      } else if (splitOffW) {
        SplitOffW(inst);
      } else if (packs) {
        SplitIntoPairs(inst);
      }
    }
  }
}

}  // namespace qor::sc
