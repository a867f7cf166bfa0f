// Joins 16-bit operations and phis of neighbouring channels: x with y, z with w.
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/channels/channel_passes.h"
#include "compiler/middle/channels/trivial_phis.h"

namespace qor::sc {
namespace {

// None marks an operation without a paired form, which FuseInstPair leaves alone.
IrOp GetPairedOpcode(IrOp op) {
  using enum IrOp;
  switch (op) {
    case HAdd: return HAddPair;
    case HMul: return HMulPair;
    case HMax: return HMaxPair;
    case HMin: return HMinPair;
    case HMad: return HMadPair;
    case HSin: return HSinPacked;
    case HCos: return HCosPacked;
    case HDot4: return HDot4Packed;
    case HDot3: return HDot3Packed;
    case HDiv: return HDivPair;
    case HDivIeee: return HDivIeeePair;
    case Shl16: return Shl16Pair;
    case IShr16: return IShr16Pair;
    case UShr16: return UShr16Pair;
    case IMax16: return IMax16Pair;
    case IMin16: return IMin16Pair;
    case UMax16: return UMax16Pair;
    case UMin16: return UMin16Pair;
    case IAdd16: return IAdd16Pair;
    case ISub16: return ISub16Pair;
    case UAdd16: return UAdd16Pair;
    case USub16: return USub16Pair;
    case IMul16: return IMul16Pair;
    case UMul16: return UMul16Pair;
    case IMad16: return IMad16Pair;
    case UMad16: return UMad16Pair;
    default: return None;
  }
}

bool WritePartnerChannels(const SCInst* a, const SCInst* b) {
  // Channel numbers that differ only in the lowest bit are partners: 0 ^ 1 and 2 ^ 3 give 1, but y
  // with z gives 1 ^ 2 = 3.
  return a->WritesSingleChannel() && b->WritesSingleChannel() &&
         (a->mask.SingleChannel() ^ b->mask.SingleChannel()) == 1;
}

void FusePhiPair(SCInst* phi) {
  SCInst* const lower = phi->Phi().previousPiece;
  if (!lower || !lower->IsLive() || !WritePartnerChannels(phi, lower)) return;
  for (const u32 k : phi->Srcs()) {
    // One phi can stand for both pieces only if they take the same definition on every edge.
    if (phi->GetSrcDef(k) != lower->GetSrcDef(k)) return;
  }
  phi->mask.Add(lower->WrittenChannels());
  for (const u32 k : phi->Srcs()) phi->SetSwizzle(k, Swizzle::IdentityOn(phi->WrittenChannels()));
  // The link must go, as it names the piece about to be removed. Readers of that piece need no new
  // swizzles, because its channel keeps its place in the joined phi.
  phi->Phi().previousPiece = nullptr;
  ReplaceAllUsesWith(lower, phi);
  lower->Remove();
}

bool HaveSameResultModifiers(const SCInst* a, const SCInst* b) {
  // The pair has a single clamp flag, scale and set of modes for both halves, so these must agree.
  return a->Has(InstFlag::Clamp) == b->Has(InstFlag::Clamp) && a->outputScale == b->outputScale && a->modes == b->modes;
}

// The pair takes the place of the second, so nothing up to there may read the first's result. Those instructions bear
// the stamp, and a phi reads at the end of a block.
bool CanSinkTo(const SCInst* first, const SCInst* second, u32 stamp) {
  if (first->Block() != second->Block()) return false;
  for (const u32 k : second->FixedSrcs()) {
    // Only the fixed sources are checked: the second's extra source is the first itself, and that
    // link disappears in the pair.
    if (second->GetSrcDef(k) == first) return false;
  }
  return std::none_of(first->users.begin(), first->users.end(),
                      [&](const SCInst* user) { return user->passStamp == stamp && !user->IsPhi(); });
}

void FuseInstPair(SCInst* second, u32 stamp) {
  const IrOp op = GetPairedOpcode(second->Opcode());
  SCInst* const first = second->GetExtraSrcDef();
  if (op == IrOp::None || !first || !first->Is(second->Opcode()) || !WritePartnerChannels(first, second)) return;
  if (!HaveSameResultModifiers(first, second) || !CanSinkTo(first, second, stamp)) return;

  SCInst* const pair = SCCreateInst(second->Unit(), op);
  pair->SetDstToOwnTemp();
  pair->mask = first->WrittenChannels() | second->WrittenChannels();
  // Clamp is equal in both halves by now, while Precise on either half makes the whole pair
  // precise.
  pair->flags |= (first->flags | second->flags) & (InstFlag::Clamp | InstFlag::Precise);
  pair->outputScale = second->outputScale;
  pair->modes = second->modes;
  const bool isAscending = first->mask.SingleChannel() < second->mask.SingleChannel();
  u32 next = 0;
  // Operands go in by channel, not by program order. If the first HAdd writes y and the second x,
  // the second's two sources become operands 1 and 2, and the first's become 3 and 4.
  for (const SCInst* const half : {isAscending ? first : second, isAscending ? second : first}) {
    for (const u32 k : half->FixedSrcs()) pair->CopyOperand(++next, half, k);
  }
  pair->AddSrcUses();
  // The second's previous value was the first, now part of the pair, so what the pair keeps in its
  // other channels is the first's previous value.
  if (first->HasExtraSrc()) pair->RestoreExtraSrc(first->Operand(first->numSrcs));

  second->Block()->InsertAfter(second, pair);
  // The second goes first because it still reads the first as its extra source; in the other
  // order, replacing the first's uses would reach that operand too.
  for (SCInst* const half : {second, first}) {
    ReplaceAllUsesWith(half, pair);
    half->Remove();
  }
}

}  // namespace

// Needs the def-use lists that EliminateDeadChannels builds, since CanSinkTo looks through the
// users of a value.
void FuseChannelPairs(SCShaderUnit& unit) {
  for (const SCBlock* const block : unit.Blocks()) {
    // A new stamp for each block keeps readers in blocks already visited from counting as readers
    // ahead of the second.
    const u32 stamp = unit.NewVisitMark();
    for (SCInst* const inst : block->Insts()) {
      if (inst->IsPhi()) {
        FusePhiPair(inst);
      } else {
        FuseInstPair(inst, stamp);
      }
      // Set only after the fusing attempt, so that the second's own read of the first does not
      // block the pair.
      inst->passStamp = stamp;
    }
  }
}

}  // namespace qor::sc
