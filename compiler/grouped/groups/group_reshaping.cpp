// Reshaping instructions so that they fit a group: a vector slot writes only its own channel, so a result is moved to
// the channel of a free slot, and its readers' swizzles follow it.
#include <algorithm>
#include <bit>
#include <climits>
#include <optional>

#include "compiler/core/compiler.h"
#include "compiler/grouped/groups/group_model.h"
#include "compiler/grouped/groups/group_traits.h"
#include "compiler/grouped/schedule/bundle_scheduler.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// Computed channel by channel: result channel c reads position c of every source.
bool IsChannelWise(const SCInst& inst) {
  const OpCategory category = inst.GetEffectiveCategory();
  return category == OpCategory::PerChannel || category == OpCategory::Half;
}

}  // namespace

void SCTargetModel::MoveToChannel(SCBundleNode& node, u32 channel) {
  SCInst& inst = *node.inst;
  const ChannelSet written = inst.WrittenChannels();
  if (written.Empty()) return;
  const u32 first = written.First(), count = written.Count();
  if (first == channel) return;
  const ChannelSet moved = ChannelSet::FromBits(LowMask(count) << channel);
  const auto renamed = [&](Swizzle swizzle) {
    for (u32 position = 0; position < kNumChannels; ++position) {
      const u32 selector = swizzle[position];
      if (selector >= first && selector < first + count) swizzle.Set(position, selector - first + channel);
    }
    return swizzle;
  };

  for (SCBundleEdge* edge : node.successors) {
    if (edge->to->scheduledCycle != SCBundleNode::kUnscheduled) continue;
    // A data reader's count goes with it from the channels it read of the moved result to those it reads now. A
    // channel that it reads of the register beyond the result (a piece split off reads the rest through its earlier
    // value) keeps the reader waiting, and an edge that orders without reading counts for no channel.
    const bool counted = edge->kind == SCBundleEdgeKind::Data;
    for (const u32 c : written) {
      if (!edge->channels[c]) continue;
      edge->channels[c] = false;
      if (counted && node.pendingReaders[c] > 0) --node.pendingReaders[c];
    }
    for (const u32 c : moved) {
      if (edge->channels[c]) continue;
      edge->channels[c] = true;
      if (counted) ++node.pendingReaders[c];
    }
    // An edge that stands for a source of the index declaration that the reader reads through leaves the reader's
    // own swizzle alone: the declaration's edge renames the declaration's.
    if (edge->source > 0 && edge->subSource == 0 && edge->kind == SCBundleEdgeKind::Data) {
      SCInst& user = *edge->to->inst;
      user.SetSwizzle(edge->source, renamed(user.GetSwizzle(edge->source)));
    }
  }

  inst.mask = moved;
  if (IsChannelWise(inst)) {
    for (u32 k = 1; k <= inst.numSrcs; ++k) {
      const Swizzle old = inst.GetSwizzle(k);
      Swizzle shifted = old;
      for (u32 i = 0; i < count; ++i) shifted.Set(first + i, Swizzle::kUnused);
      for (u32 i = 0; i < count; ++i) shifted.Set(channel + i, old[first + i]);
      inst.SetSwizzle(k, shifted);
    }
  }

  for (u32 i = 0; i < count; ++i) {
    if (SCRegisterWeb* web = node.web) {
      if (--web->writerCounts[first + i] == 0) web->writtenChannels[first + i] = false;
      web->writtenChannels[channel + i] = true;
      web->writerCounts[channel + i] = 1;
    }
    --counts_.channelWrites[first + i];
    ++counts_.channelWrites[channel + i];
  }
}

}  // namespace qor::sc

namespace qor::sc {
namespace {

// Readers that keep a value in the channels where it is.
bool PinsChannels(const SCInst& user, const SCTargetClassic& target) {
  if (user.Is(IrOp::LoadArray, IrOp::StoreArray, IrOp::RingWrite, IrOp::DotPairsLegacy, IrOp::DotPairs) ||
      HasGroupTrait(user.Opcode(), GroupTrait::FirstStandalone))
    return true;
  const bool endsClause = HasGroupTrait(user.Opcode(), GroupTrait::OutputClauseEnd) ||
                          HasGroupTrait(user.Opcode(), GroupTrait::RingClauseEnd);
  return endsClause && !user.Io().noStreamOut && target.IsStreamedOutput(user.Io().index);
}

// A partial write that keeps the node's value holds it in the channels where it is, and its readers take it there.
bool IsKeptByPartialWrite(const SCBundleNode& node) {
  return std::any_of(node.successors.begin(), node.successors.end(),
                     [&](const SCBundleEdge* edge) { return edge->to->inst->GetExtraSrcDef() == node.inst; });
}

constexpr u32 kFloatOneBits = 0x3F800000;

// Whether source k reads exactly 1.0 at position `position`.
bool ReadsFloatOne(const SCInst& inst, u32 k, u32 position) {
  const SCInst* const def = inst.GetSrcDef(k);
  if (!def || def->DstType() != RegType::FloatLiteral) return false;
  const u32 channel = inst.GetSwizzle(k)[position];
  return channel < kNumChannels && def->IsDeclChannelSet(channel) &&
         def->Literal().components[channel].value == kFloatOneBits;
}

}  // namespace

namespace {

// Whether a chain may pass `producer`'s result to `consumer` through source k: an add takes it in either source, a
// product only from a product, and a multiply-add as its addend.
bool ChainsInto(const SCInst& producer, const SCInst& consumer, u32 k) {
  if (!HasGroupTrait(producer.Opcode(), GroupTrait::ChainProducer) || producer.HasExtraState()) return false;
  if (!HasGroupTrait(consumer.Opcode(), GroupTrait::ChainConsumer)) return false;
  if (consumer.Is(IrOp::FAdd)) return k == 1 || k == 2;
  if (consumer.Is(IrOp::FMulLegacy, IrOp::FMul)) return (k == 1 || k == 2) && producer.Is(IrOp::FMulLegacy, IrOp::FMul);
  if (consumer.Is(IrOp::FMadLegacy, IrOp::FMad)) return k == 3;
  return false;
}

bool WritesOnly(const SCInst& inst, u32 channel) { return inst.WrittenChannels() == ChannelSet::Of(channel); }

}  // namespace

// The window that a forwarding chain gives a link: a producer goes where its last reader in the chain takes it from
// (z for a reader writing x, w for one writing y); a reader goes where the producer that hands it z or w expects it.
std::optional<u32> SCTargetModel::ChainWindow(const SCBundleNode& node) const {
  const SCInst& inst = *node.inst;
  const SCBundleNode* reader = nullptr;
  for (const SCBundleEdge* edge : node.successors) {
    const SCBundleNode& user = *edge->to;
    if (edge->kind != SCBundleEdgeKind::Data || user.scheduledCycle != SCBundleNode::kUnscheduled) continue;
    const SCInst& consumer = *user.inst;
    if (!ChainsInto(inst, consumer, edge->source) || consumer.GetSrcNeg(edge->source) ||
        consumer.GetSrcAbs(edge->source) || !(WritesOnly(consumer, kX) || WritesOnly(consumer, kY))) {
      continue;
    }
    if (!reader || user.position > reader->position) reader = &user;
  }
  if (reader) return WritesOnly(*reader->inst, kX) ? kZ : kW;
  if (inst.WrittenChannels().Count() != 1 || !HasGroupTrait(inst.Opcode(), GroupTrait::ChainConsumer)) {
    return std::nullopt;
  }
  const bool extendsInRegister = compiler_.IsOptionEnabled(Option::ScheduleMergesPartialWrites);
  for (const SCBundleEdge* edge : node.predecessors) {
    const SCInst& producer = *edge->from->inst;
    if (edge->kind != SCBundleEdgeKind::Data || !ChainsInto(producer, inst, edge->source)) continue;
    if (!producer.IsFlaggedTypeDst() || producer.Has(InstFlag::KeepGeneral) || !extendsInRegister ||
        !producer.HasExtraSrc() || producer.flags.HasAny(InstFlag::TargetDstReg | InstFlag::PinnedDst)) {
      continue;
    }
    if (WritesOnly(producer, kZ)) return kX;
    if (WritesOnly(producer, kW)) return kY;
  }
  return std::nullopt;
}

void SCTargetModel::AssignBalancedChannel(SCBundleNode& node) {
  SCInst& inst = *node.inst;
  const ChannelSet written = inst.WrittenChannels();
  const bool halfPair = IsHalfPairOp(inst);
  if (!inst.Has(OpTrait::AluClass) || !inst.IsFlaggedTypeDst()) return;
  if (inst.flags.HasAny(InstFlag::PinnedDst | InstFlag::KeepGeneral | InstFlag::TargetDstReg | InstFlag::NoRegister) ||
      HasGroupTrait(inst.Opcode(), GroupTrait::NoScalarSplit))
    return;
  const bool extraAllowed =
      compiler_.IsOptionEnabled(Option::ScheduleMergesPartialWrites) && compiler_.Attempt().balanceChannels;
  if (inst.HasExtraSrc() && !extraAllowed) return;
  if (written.Empty() || (!halfPair && inst.Has(TargetOpFlag::Reduction)) || node.web) return;
  if (written.Count() > (halfPair ? 2u : 1u)) return;
  const SCTargetClassic& target = Target();
  for (const SCBundleEdge* edge : node.successors) {
    if (edge->to->scheduledCycle == SCBundleNode::kUnscheduled && PinsChannels(*edge->to->inst, target)) return;
  }
  // A link of a chain of partial writes stays where the links after it and their readers take it, and moves only to
  // channels that the links before it leave free.
  if (IsKeptByPartialWrite(node)) return;
  const ChannelSet kept = inst.HasExtraSrc() ? HeldChannels(*inst.GetExtraSrcDef()) : ChannelSet();
  const u32 size = written.Count();
  u32 limit = GetUnitClass(inst) == SCUnitClass::VectorXyzw ? 3 : 4;
  if (compiler_.IsOptionEnabled(Option::ForwardingChains)) {
    if (const std::optional<u32> window = ChainWindow(node)) {
      for (const u32 c : written) ++counts_.channelWrites[c];
      MoveToChannel(node, *window);
      return;
    }
    // A one-channel link of a chain takes x or y, where the producers before it can hand it their z or w.
    if (size == 1 && HasGroupTrait(inst.Opcode(), GroupTrait::ChainConsumer)) limit = 2;
  }
  std::optional<u32> best;
  i32 bestSum = INT32_MAX;
  for (u32 start = 0; start < limit; start += size) {
    if (kept.HasAny(ChannelSet::FromBits(LowMask(size) << start) - written)) continue;
    i32 sum = 0;
    for (u32 c = start; c < start + size && c < kNumChannels; ++c) sum += counts_.channelWrites[c];
    if (sum < bestSum) {
      bestSum = sum;
      best = start;
    }
  }
  if (!best) return;
  for (const u32 c : written) ++counts_.channelWrites[c];
  MoveToChannel(node, *best);
}

// The second read's address joins the first read, and the memory state that the first read takes moves behind it.
bool SCTargetModel::FuseIntoPair(SCBundleNode& nodeA, const SCBundleNode& nodeB) {
  if (!ClauseHasRoom(kGroupWordsNeeded)) return false;
  SCInst& a = *nodeA.inst;
  const SCInstOperand memoryOperand = a.Operand(2);
  const SCInstOperand& address = nodeB.inst->Operand(1);
  const i32 reservedLiterals = reservedLiterals_;
  const u32 literalCount = literalCount_, constantReadCount = constantReadCount_;
  SCInst* const memory = memoryOperand.def;
  a.SetOpcode(IrOp::Lds398);
  a.SetSrcDef(2, address.def);
  // The address is read from its register, wherever the second read would have taken it from.
  a.Operand(2) = address;
  a.Operand(2).readsPreviousResult = a.Operand(2).readsAcrossClause = false;
  a.InsertSrcBeforeExtra(memory);
  if (CheckGroupOperands(a, false)) {
    a.mask.Add(ChannelSet::Of(kY));
    ++reservedGroups_;
    return true;
  }
  reservedLiterals_ = reservedLiterals;
  literalCount_ = literalCount;
  constantReadCount_ = constantReadCount;
  a.RemoveSurplusSrc(memory);
  a.SetSrcDef(2, memory);
  a.Operand(2) = memoryOperand;
  a.SetOpcode(IrOp::LdsRead);
  return false;
}

u32 SCTargetModel::GetReductionWidth(const SCInst& inst) const {
  using enum IrOp;
  if (!inst.IsPhi() && (inst.GetSrcAbs(1) || inst.GetSrcAbs(2))) return 0;
  if (inst.Is(DotPairs) && inst.HasExtraState() && Target().OpcodeHasFlags(FMad, ClassicOpFlag::Flag800)) return 0;
  switch (inst.Opcode()) {
    case Dot2AddLegacy: return inst.GetSrcAbs(3) ? 0 : 1;
    case Dot3Legacy:
    case Op159: return 2;
    case Dot4Legacy: return 3;
    case DotPairsLegacy:
    case DotPairs: break;
    default: return 0;
  }
  // Products k = 0 to 3 read sources 2k + 1 and 2k + 2; trailing products of weight 0 do nothing, and one of weight 1
  // is an addition.
  for (u32 k = 4; k-- > 0;) {
    const u32 weight = 2 * k + 2;
    const SCInst* def = inst.GetSrcDef(weight);
    if (!def || def->DstType() != RegType::FloatLiteral) return k;
    const u32 channel = inst.GetSwizzle(weight)[k];
    if (channel >= kNumChannels || !def->IsDeclChannelSet(channel)) return k;
    const float value = std::bit_cast<float>(def->Literal().components[channel].value);
    if (value == 0.0f) continue;
    if (value == 1.0f) return k == 0 ? 0 : k - 1;
    return k;
  }
  return 0;
}

namespace {

// The product of a reduction that a piece computes: the sources it multiplies, the one it may add, and the channel
// position at which the reduction reads them.
struct ReductionPiece {
  IrOp opcode;
  std::array<u32, 3> sources;  // 0: none.
  u32 position;
};

}  // namespace

// A reduction that does not fit the open group as a whole may have one product that does: the piece computes it in
// one channel, for the scheduler to take out of the reduction. The piece is not linked and uses nothing yet.
SCInst* SCTargetModel::FindPlaceablePiece(const SCInst& inst, u32& component, u32& channel) {
  using enum IrOp;
  SCArenaVector<ReductionPiece> pieces(compiler_.PassArena());
  switch (inst.Opcode()) {
    case Dot3Legacy:
    case Dot4Legacy:
      for (u32 k = inst.Is(Dot3Legacy) ? 3 : 4; k-- > 0;) pieces.push_back({FMulLegacy, {1, 2, 0}, k});
      break;
    case Dot2AddLegacy:
    case Op159:
      for (u32 k = inst.Is(Op159) ? 3 : 2; k-- > 0;) pieces.push_back({FMadLegacy, {1, 2, 3}, k});
      break;
    case DotPairsLegacy:
    case DotPairs: {
      const u32 last = GetReductionWidth(inst);
      const bool addsNext = last < 3 && ReadsFloatOne(inst, 2 * (last + 1) + 2, last + 1);
      const bool legacy = inst.Is(DotPairsLegacy);
      for (u32 k = last + 1; k-- > 0;) {
        if (legacy && k != last) break;
        const bool add = addsNext && k == last;
        const IrOp op = add ? (legacy ? FMadLegacy : FMad) : (legacy ? FMulLegacy : FMul);
        pieces.push_back({op, {2 * k + 1, 2 * k + 2, add ? 2 * k + 3 : 0}, k});
      }
      break;
    }
    default: return nullptr;
  }
  // One instruction takes the shape of each piece in turn.
  SCInst* const candidate = SCCreateInst(inst.Unit(), pieces.front().opcode);
  candidate->SetDstToOwnTemp();
  for (u32 c = 0; c < kNumChannels; ++c) {
    for (const ReductionPiece& piece : pieces) {
      ShapePiece(*candidate, inst, piece.opcode, piece.sources, piece.position, c);
      if (CanAddToGroup(*candidate)) {
        component = piece.position;
        channel = c;
        return candidate;
      }
    }
  }
  candidate->Clear(InstFlag::Live);
  return nullptr;
}

namespace {

// Where the reduction reads `source` for its product at `position`: a source that the reduction reads at one position
// only (an addend, or a source of one product of pairs) is read there, whatever product takes it along.
u32 ReadPosition(const SCInst& reduction, u32 source, u32 position) {
  const ChannelSet usage = reduction.GetSrcChannelUsage(source);
  return usage.Count() == 1 ? usage.First() : position;
}

}  // namespace

// Makes `piece` compute in channel `channel` what the reduction computes at position `position` of the given sources.
void SCTargetModel::ShapePiece(SCInst& piece, const SCInst& inst, IrOp op, std::span<const u32> sources, u32 position,
                               u32 channel) const {
  piece.SetOpcode(op);
  for (const u32 k : piece.Srcs()) piece.Operand(k) = {};
  piece.numSrcs = piece.GetNumFixedSrcs();
  piece.mask = ChannelMask::Of(channel);
  u32 k = 1;
  for (u32 source : sources) {
    if (source == 0) continue;
    SCInstOperand operand = inst.Operand(source);
    Swizzle swizzle = Swizzle::Unused();
    swizzle.Set(channel, inst.GetSwizzle(source)[ReadPosition(inst, source, position)]);
    operand.swizzle = swizzle;
    piece.SetOperandFrom(k++, operand);
  }
}

namespace {

bool ReadsConstantCache(const SCInst& inst) {
  for (u32 k : inst.Srcs()) {
    const SCInst* const def = inst.GetSrcDef(k);
    if (def && HasGroupTrait(def->Opcode(), GroupTrait::SpecialLoad) &&
        (def->DstType() == RegType::Kc || def->DstType() == RegType::KcAl))
      return true;
  }
  return false;
}

}  // namespace

SCBundleNode* SCTargetModel::TrySplitAcrossChannels(SCBundleNode& node, const SCChannelOwners& owners, u32 newIndex) {
  SCInst& inst = *node.inst;
  if (!CanShareGroupState(inst)) return nullptr;
  // A piece extends the instruction in its register, so the channels that the register holds are not free: those of
  // every writer of the node's web, or without one those that the instruction writes or its readers take, and those
  // whose owner there still has readers. A piece may still stay in the channel that it leaves its instruction for.
  ChannelSet allowed = kAllChannels;
  if (!node.web) allowed = allowed - inst.WrittenChannels() - inst.usedChannels;
  if (const SCRegisterWeb* const web = node.web) {
    for (u32 channel = 0; channel < kNumChannels; ++channel) {
      if (web->writtenChannels[channel]) allowed.Clear(channel);
      if (web->reg < 0 || u32(web->reg) >= owners[channel].size()) continue;
      const SCBundleNode* const owner = owners[channel][u32(web->reg)];
      if (owner && owner->pendingReaders[channel] > 0) allowed.Clear(channel);
    }
  }
  ExcludeBusyChannels(node, allowed);

  const ChannelSet written = inst.WrittenChannels();
  const bool halfPair = IsHalfPairOp(inst);
  if (written.Count() < 2 || (halfPair && !node.web)) {
    const i32 channel = FindChannelFor(inst, allowed);
    if (channel < 0) return nullptr;
    MoveToChannel(node, u32(channel));
    return &node;
  }
  if (!AnyTaken(SCSlotSet::Vector(written)) && TryInSlots(inst, SCSlotSet::Vector(written))) return &node;
  if (halfPair || ReadsConstantCache(inst)) return nullptr;

  SCInst* piece = nullptr;
  u32 split = 0;
  i32 found = -1;
  for (u32 channel = kNumChannels; channel-- > 0 && found < 0;) {
    if (!written.Has(channel)) continue;
    if (piece) {
      piece->CopyFrom(&inst);
    } else {
      piece = inst.Clone();
    }
    piece->mask = ChannelMask::Of(channel);
    piece->ClearSwizzlesOfUnwrittenChannels();
    split = channel;
    found = FindChannelFor(*piece, allowed);
  }
  if (found < 0) {
    piece->Clear(InstFlag::Live);
    return nullptr;
  }
  piece->AddSrcUses();
  SCArena& arena = compiler_.Unit().Arena();
  SCBundleNode* const part = arena.New<SCBundleNode>(arena, piece, newIndex);
  part->unitKind = GetUnitKind(*piece);
  part->fetchDepth = node.fetchDepth;
  part->position = node.position;
  part->height = node.height;
  part->earliestCycle = node.earliestCycle;
  part->relatedCounts = node.relatedCounts;
  SCBundleScheduler::MoveChannel(node, *part, split, arena);
  MoveToChannel(*part, u32(found));
  return part;
}

}  // namespace qor::sc
