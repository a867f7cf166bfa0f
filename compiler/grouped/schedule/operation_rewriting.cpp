// A reduction that does not fit the group being filled gives up one of its products: the target model proposes a piece
// that computes that product (with the reduction's addend, where it has one) in one free channel, the piece goes into
// the group now, and the reduction is rebuilt as the smaller one that adds the piece's result in place of the product.
// A multiply-add whose product a piece computes is left the add. The rebuilt instruction keeps its node, its edges,
// its destination and its web, and follows in a later group.
#include <optional>

#include "compiler/core/compiler.h"
#include "compiler/grouped/groups/group_model.h"
#include "compiler/grouped/schedule/bundle_scheduler.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/target_ops.h"

namespace qor::sc {
namespace {

using enum IrOp;

// What is left of a reduction once a piece has taken a product: its opcode, and the source that adds the piece.
struct Remainder {
  IrOp opcode;
  u32 addendSource;
};

// The two sources that the product at `position` multiplies.
std::array<u32, 2> ProductSources(const SCInst& reduction, u32 position) {
  if (reduction.Is(DotPairs, DotPairsLegacy)) return {2 * position + 1, 2 * position + 2};
  return {1, 2};
}

// The products of the reduction, by position.
u32 CountProducts(const SCInst& reduction, const SCTargetModel& model) {
  switch (reduction.Opcode()) {
    case Dot2AddLegacy: return 2;
    case Dot3Legacy:
    case Op159: return 3;
    case Dot4Legacy: return 4;
    default: return model.GetReductionWidth(reduction) + 1;
  }
}

// A multiply-add gives its one product away only where it computes that same product in every channel it writes: the
// piece holds it in a single channel.
bool HasOneProduct(const SCInst& mad, u32 position) {
  for (const u32 channel : mad.WrittenChannels()) {
    for (const u32 k : {1u, 2u}) {
      if (mad.GetSwizzle(k)[channel] != mad.GetSwizzle(k)[position]) return false;
    }
  }
  return true;
}

bool IsPlainProduct(IrOp op) { return op == FMulLegacy || op == FMul52 || op == Op100; }

// No product left: a multiply-add adds its addend to the piece's product. One remaining product is a multiply-add;
// two a two-term dot product with an addend; three a three-term one. Only the pieces that the target model makes
// have a rewrite: a multiply that takes the addend along where the reduction has one, a plain multiply where it has
// none.
std::optional<Remainder> RemainderOf(const SCInst& reduction, IrOp piece, u32 remaining, u32 taken) {
  switch (reduction.Opcode()) {
    case FMadLegacy:
      if (IsPlainProduct(piece) && HasOneProduct(reduction, taken)) return Remainder{FAdd, 1};
      break;
    case Dot2AddLegacy:
      if (piece == FMadLegacy) return Remainder{FMadLegacy, 3};
      break;
    case Op159:
      if (piece == FMadLegacy) return Remainder{Dot2AddLegacy, 3};
      break;
    case Dot3Legacy:
      if (piece == FMulLegacy) return Remainder{Dot2AddLegacy, 3};
      break;
    case Dot4Legacy:
      if (piece == FMulLegacy) return Remainder{Op159, 3};
      break;
    case DotPairsLegacy:
      if (piece == FMadLegacy && remaining == 1) return Remainder{FMadLegacy, 3};
      break;
    case DotPairs:
      if (piece == FMad && remaining == 1) return Remainder{FMad, 3};
      break;
    default: break;
  }
  return std::nullopt;
}

// The multiply-add becomes the add of the piece's channel and its addend, which keeps its modifiers and selectors.
void RebuildAsSum(SCInst& mad, SCInst& piece, u32 channel) {
  const SCInstOperand addend = mad.Operand(3);
  const std::optional<SCInstOperand> previous =
      mad.HasExtraSrc() ? std::optional(mad.Operand(mad.numSrcs)) : std::nullopt;
  mad.DropSrcUses();
  mad.Clear(InstFlag::HasExtraSrc);
  for (const u32 k : mad.Srcs()) mad.Operand(k) = {};
  mad.numSrcs = 0;
  mad.SetOpcode(FAdd);
  mad.numSrcs = mad.GetNumFixedSrcs();
  SCInstOperand product{};
  product.swizzle = Swizzle::Replicate(channel);
  mad.SetOperandFrom(1, product);
  mad.SetOperandFrom(2, addend);
  mad.AddSrcUses();
  mad.SetSrcDef(1, &piece);
  if (previous) mad.RestoreExtraSrc(*previous);
  mad.ClearSwizzlesOfUnwrittenChannels();
}

// Rebuilds the reduction as `remainder`: the products other than `taken`, in their order from position x on (each
// position of a one-product remainder), and the piece's channel as the addend. Sources keep their modifiers, and the
// previous value stays last.
void RebuildRemainder(SCInst& reduction, const Remainder& remainder, u32 products, u32 taken, SCInst& piece,
                      u32 channel) {
  const bool perChannel = remainder.opcode == FMadLegacy || remainder.opcode == FMad;
  const auto [firstA, firstB] = ProductSources(reduction, taken == 0 ? 1 : 0);
  SCInstOperand a = reduction.Operand(firstA), b = reduction.Operand(firstB);
  a.swizzle = b.swizzle = Swizzle::Unused();
  u32 next = 0;
  for (u32 position = 0; position < products; ++position) {
    if (position == taken) continue;
    const auto [sourceA, sourceB] = ProductSources(reduction, position);
    const u32 selectorA = reduction.GetSwizzle(sourceA)[position], selectorB = reduction.GetSwizzle(sourceB)[position];
    if (perChannel) {
      a.swizzle = Swizzle::Replicate(selectorA);
      b.swizzle = Swizzle::Replicate(selectorB);
    } else {
      a.swizzle.Set(next, selectorA);
      b.swizzle.Set(next, selectorB);
    }
    ++next;
  }
  SCInstOperand addend{};
  addend.swizzle = Swizzle::Replicate(channel);

  const std::optional<SCInstOperand> previous =
      reduction.HasExtraSrc() ? std::optional(reduction.Operand(reduction.numSrcs)) : std::nullopt;
  reduction.DropSrcUses();
  reduction.Clear(InstFlag::HasExtraSrc);
  for (const u32 k : reduction.Srcs()) reduction.Operand(k) = {};
  reduction.numSrcs = 0;
  reduction.SetOpcode(remainder.opcode);
  reduction.numSrcs = reduction.GetNumFixedSrcs();
  reduction.SetOperandFrom(1, a);
  reduction.SetOperandFrom(2, b);
  reduction.SetOperandFrom(remainder.addendSource, addend);
  reduction.AddSrcUses();
  reduction.SetSrcDef(remainder.addendSource, &piece);
  if (previous) reduction.RestoreExtraSrc(*previous);
  if (perChannel) reduction.ClearSwizzlesOfUnwrittenChannels();
}

}  // namespace

bool SCBundleScheduler::RewriteLater(SCBundleNode& node) {
  const SCInst& inst = *node.inst;
  if (!compiler_.IsOptionEnabled(Option::ScheduleRewritesOperations) || inst.Has(InstFlag::Needed) || clauseMode_) {
    return false;
  }
  const u32 rewriteClass = model_.GetReductionWidth(inst);
  if (rewriteClass < 1 || rewriteClass > kRewriteClasses) return false;
  if (node.list) node.list->Remove(node);
  rewriteLists_[rewriteClass - 1].PushBack(node);
  return true;
}

void SCBundleScheduler::RewriteWaitingOperations() {
  for (SCBundleNodeList& list : rewriteLists_) {
    while (SCBundleNode* const node = list.PopFront()) {
      if (model_.IsGroupFull()) {
        deferred_.PushBack(*node);
        continue;
      }
      SCBundleNode* const piece = RewriteOperation(*node);
      if (node->unscheduledPredecessors == 0) deferred_.PushBack(*node);
      if (piece) PlaceNode(*piece);
    }
  }
}

SCBundleNode* SCBundleScheduler::RewriteOperation(SCBundleNode& node) {
  if (rewriteCount_ >= compiler_.limits.rewrites) return nullptr;
  if (ReadsConstantDeclaration(node) && !FitsAccessWindows(node)) return nullptr;
  u32 position = 0, channel = 0;
  SCInst* const piece = model_.FindPlaceablePiece(*node.inst, position, channel);
  if (!piece) return nullptr;
  return RewriteWithPiece(node, *piece, position, channel);
}

SCBundleNode* SCBundleScheduler::RewriteWithPiece(SCBundleNode& node, SCInst& piece, u32 position, u32 channel) {
  SCInst& inst = *node.inst;
  // An operation of the channels that gives one channel to the piece hands that channel over whole.
  const bool handsChannelOver =
      inst.Has(TargetOpFlag::Pure) && !inst.Has(TargetOpFlag::Reduction) && inst.numSrcs == piece.numSrcs;
  const u32 products = CountProducts(inst, model_);
  const std::optional<Remainder> remainder = RemainderOf(inst, piece.Opcode(), products - 1, position);
  if (!handsChannelOver && !remainder) {
    piece.Clear(InstFlag::Live);
    return nullptr;
  }
  ++rewriteCount_;
  piece.AddSrcUses();
  SCBundleNode* const pieceNode = NewNodeForInst(piece, node, node.earliestCycle);

  model_.RemoveCounts(node);
  if (handsChannelOver) {
    MoveChannel(node, *pieceNode, channel, arena_);
  } else if (remainder->opcode == FAdd) {
    RebuildAsSum(inst, piece, channel);
  } else {
    RebuildRemainder(inst, *remainder, products, position, piece, channel);
  }
  if (!handsChannelOver) AddDataEdge(*pieceNode, node, remainder->addendSource, 0, ChannelSet::Of(channel));
  node.unitKind = model_.GetUnitKind(inst);
  node.eitherUnit = compiler_.IsOptionEnabled(Option::ScheduleSwapsSlots) && model_.CanUseEitherUnit(inst);
  model_.AddCounts(node);
  return pieceNode;
}

}  // namespace qor::sc
