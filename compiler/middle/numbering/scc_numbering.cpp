#include "compiler/middle/numbering/scc_numbering.h"

#include <cstring>

#include "compiler/core/hash.h"
#include "compiler/core/sort.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/motion/global_code_motion.h"
#include "compiler/middle/numbering/resource_index_folding.h"
#include "compiler/middle/numbering/simplify_instruction.h"
#include "compiler/middle/simplify/simplifiers.h"
#include "compiler/middle/simplify/source_queries.h"

namespace qor::sc {
namespace {

// Phis are held in place, but merge values like any other instruction.
bool IsOpaqueValue(const SCInst* inst) { return IsOpaque(inst) && !inst->IsPhi(); }

// The one definition that every source of the phi reads, or null.
SCInst* SoleSource(const SCInst* phi) {
  SCInst* const first = phi->GetSrcDef(1);
  for (const u32 k : phi->Srcs()) {
    if (phi->GetSrcDef(k) != first || phi->GetSwizzle(k) != phi->GetSwizzle(1)) return nullptr;
  }
  return first != phi ? first : nullptr;
}

// The flags that change what an instruction computes; the others are marks of the passes.
constexpr Flags<InstFlag> kValueFlags =
    InstFlag::PinnedDst | InstFlag::TargetDstReg | InstFlag::HasExtraSrc | InstFlag::OwnCondition |
    InstFlag::NoRegister | InstFlag::LaneSequential | InstFlag::ThreadIdInGroup | InstFlag::GroupId |
    InstFlag::DispatchThreadId | InstFlag::Precise | InstFlag::Clamp | InstFlag::DescriptorInOperand |
    InstFlag::DescriptorFromDef | InstFlag::NonUniformResource | InstFlag::NonUniformSampler;

// The sources that a key compares: all of them, but for a store the last, the state of the view that it writes, which
// decides apart whether the store may stand for another (IsAvailable).
u32 KeyedSrcs(const SCInst* inst) { return inst->Is(IrOp::UavStore) ? inst->numSrcs - 1 : inst->numSrcs; }

// The state of the view before the store.
SCInst* PreviousState(const SCInst* store) { return store->GetSrcDef(store->numSrcs); }

// The block's only predecessor, or null.
const SCBlock* SolePred(const SCBlock* block) { return block->preds.size() == 1 ? block->preds[0] : nullptr; }

}  // namespace

// Two instructions compute the same when opcode, flags, result modifiers, payload and every keyed source, definition,
// swizzle and modifiers included, agree.
u64 SCMiddleWalkPass::KeyTraits::Hash(const SCInst* inst) {
  u64 hash = HashCombine(u64(inst->Opcode()), inst->mask.Word());
  hash = HashCombine(hash, inst->numSrcs);
  for (u32 k = 1; k <= KeyedSrcs(inst); ++k) {
    const SCInstOperand& src = inst->Operand(k);
    hash = HashCombine(hash, src.def ? src.def->Id() : 0);
    hash = HashCombine(hash, src.swizzle.Word() ^ u32(src.abs) << 8 ^ u32(src.neg) << 9);
  }
  return hash;
}

bool SCMiddleWalkPass::KeyTraits::Equal(const SCInst* a, const SCInst* b) {
  if (a->Opcode() != b->Opcode() || (a->flags & kValueFlags) != (b->flags & kValueFlags) || a->mask != b->mask ||
      a->numSrcs != b->numSrcs || a->outputScale != b->outputScale || a->modes != b->modes ||
      a->DstType() != b->DstType() || a->indexBase != b->indexBase || a->predicateCondition != b->predicateCondition ||
      std::memcmp(a->payload.data(), b->payload.data(), a->payload.size()) != 0) {
    return false;
  }
  for (u32 k = 1; k <= KeyedSrcs(a); ++k) {
    const SCInstOperand &x = a->Operand(k), &y = b->Operand(k);
    if (x.def != y.def || x.swizzle != y.swizzle || x.abs != y.abs || x.neg != y.neg) return false;
    if (!x.def && (x.regType != y.regType || x.regNum != y.regNum)) return false;
  }
  return true;
}

SCMiddleWalkPass::SCMiddleWalkPass(SCShaderUnit& unit, Modes modes)
    : SCBlockWorklistPass(unit),
      unit_(unit),
      modes_(modes),
      motion_(unit.Compiler().PassArena().New<SCGlobalCodeMotion>(unit)),
      available_(unit.Compiler().PassArena()),
      replacements_(unit.Compiler().PassArena()),
      listPosition_(unit.Compiler().PassArena()),
      blockUses_(unit.Compiler().PassArena()),
      values_(unit.Compiler().PassArena()),
      channels_(unit),
      srcDefs_(unit.Compiler().PassArena()),
      validKeys_(unit.Compiler().PassArena().New<ValueKeys>(unit.Compiler().PassArena())),
      currentKeys_(validKeys_),
      key_(unit.Compiler().PassArena()) {}

void SCMiddleWalkPass::Run() {
  Init();
  VisitAll();
  if (!modes_.codeMotion) ReplaceEqualValues();
  // Conditions, controls and outputs are not numbered, and a loop header's phis are numbered before the body that
  // they read: they may still read what was removed.
  for (SCBlock* const block : unit_.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      ForwardSources(inst);
      LookPastRemovedFixedWrites(inst);
    }
  }
}

void SCMiddleWalkPass::MoveCode() { motion_->Run(); }

// ---- The search, against the control flow

void SCMiddleWalkPass::Init() {
  number.assign(unit_.NumBlockIds(), 0);
  listPosition_.assign(unit_.NumBlockIds(), 0);
  replacements_.assign(unit_.NumInstIds(), nullptr);
  u32 position = 0;
  values_.assign(unit_.NumInstIds(), 0);
  for (SCBlock* const block : unit_.Blocks()) {
    listPosition_.At(block->Id()) = position++;
    block->reachable = !modes_.unreachable || block->IsEntry() || block->IsSubrEntry();
  }
  componentCounter = 1 + position;
  // Equal values are merged along the dominator tree, so outside code-motion mode it has to be up to date too.
  motion_->BuildDomQuery(modes_.rebuildDomTree || !modes_.codeMotion);
}

void SCMiddleWalkPass::VisitAll() {
  for (SCBlock* block = unit_.Blocks().Last(); block; block = block->Prev()) {
    if (NumberOf(block) == 0) Visit(block);
  }
}

// The block after a loop comes after the loop's body, even where no break leads there.
u32 SCMiddleWalkPass::EdgeCount(const SCBlock* block) const {
  u32 count = 0;
  for (const SCBlock* const pred : block->preds) count += pred != nullptr;
  return count + block->IsPostLoopFooter();
}

SCBlock* SCMiddleWalkPass::EdgeTarget(const SCBlock* block, u32 edge) const {
  for (SCBlock* const pred : block->preds) {
    if (pred && edge-- == 0) return pred;
  }
  return block->As<SCLoopFooterBlock>()->header->GetSucc(0);
}

void SCMiddleWalkPass::OnComponent() {
  SCSortPointers(std::span(component), [&](const SCBlock* a, const SCBlock* b) {
    return CompareKeys64(listPosition_[a->Id()], listPosition_[b->Id()]);
  });
  if (!modes_.codeMotion) return NumberComponent();
  for (SCBlock* const block : component) NumberBlock(block);
  // A phi of a loop header reads values of the body, which were numbered after it.
  for (SCBlock* const block : component) {
    if (!block->IsLoopHeader()) continue;
    for (SCInst* const inst : block->Insts()) {
      if (inst->IsLive() && inst->IsPhi()) ForwardSources(inst);
    }
  }
}

// ---- Numbering

// A value that only instructions staying in its own block read stays beside them, and then reads its own sources as
// one of those. Counted from the block's end, so that every reader is counted before the value.
void SCMiddleWalkPass::CountBlockUses(SCBlock* block) {
  for (SCInst* const inst : block->InstsReversed()) {
    if (!inst->IsLive()) continue;
    const u32 uses = std::exchange(blockUses_.At(inst->Id()), 0);
    if (uses == inst->GetUseCount() && !inst->HasSurplusSrcs() && !inst->Is(IrOp::UavStore)) {
      motion_->MarkUsedInOwnBlock(inst);
    }
    if (!motion_->IsPinned(inst) && !inst->HasSurplusSrcs()) continue;
    for (const u32 k : inst->Srcs()) {
      if (const SCInst* const def = inst->GetSrcDef(k); def && def->Block() == block) ++blockUses_.At(def->Id());
    }
  }
}

void SCMiddleWalkPass::NumberBlock(SCBlock* block) {
  CountBlockUses(block);
  for (SCInst* const inst : block->Insts()) {
    if (!inst->IsLive() || IsOpaqueValue(inst)) continue;
    ForwardSources(inst);
    NumberValue(inst);
  }
}

SCInst* SCMiddleWalkPass::LiveEnd(SCInst* def) const {
  while (def && !def->IsLive() && def->Id() < replacements_.size() && replacements_[def->Id()]) {
    def = replacements_[def->Id()];
  }
  return def;
}

void SCMiddleWalkPass::ForwardSources(SCInst* inst) {
  for (const u32 k : inst->Srcs()) {
    SCInst* const def = inst->GetSrcDef(k);
    SCInst* const live = LiveEnd(def);
    if (live != def) inst->SetSrcDefCounted(k, live);
  }
}

// A store has a key too: an equal one may stand for it.
bool SCMiddleWalkPass::HasKey(const SCInst* inst) const {
  return (inst->Has(TargetOpFlag::Pure) || inst->Is(IrOp::UavStore)) && !inst->IsPhi() && !motion_->IsPinned(inst);
}

// A store stands for an equal one that writes the same view state again: the one right after it, or its twin in the
// other arm of the same branch, where both start from the same state.
bool SCMiddleWalkPass::IsAvailable(const SCInst* representative, const SCInst* inst) const {
  if (!inst->Is(IrOp::UavStore)) return true;
  if (PreviousState(inst) == representative) return true;
  const SCBlock* const pred = SolePred(inst->Block());
  return PreviousState(inst) == PreviousState(representative) && pred && pred == SolePred(representative->Block());
}

void SCMiddleWalkPass::Replace(SCInst* inst, SCInst* representative) {
  replacements_.At(inst->Id()) = representative;
  if (inst->Is(IrOp::UavStore)) unit_.EraseInstFromSet(inst);
  inst->Remove();
  motion_->MarkRepresentative(representative);
  ++merged_;
}

void SCMiddleWalkPass::NumberValue(SCInst* inst) {
  motion_->SetSequence(inst, ++sequence_);
  if (inst->IsPhi()) {
    if (SCInst* const source = SoleSource(inst); source && inst->GetSwizzle(1).IsIdentity()) Replace(inst, source);
    return;
  }
  if (!HasKey(inst)) return;

  const SCBlockDomTreeBuilder& dom = motion_->DomQuery();
  SCInst** const entry = available_.Find(inst);
  if (!entry) {
    available_.Insert(inst, inst);
    if (!motion_->HasEarly(inst)) motion_->ComputeEarly(inst);
    return;
  }
  SCInst* const other = *entry;
  SCBlock* const placement = motion_->HasEarly(other) ? motion_->Early(other) : other->Block();
  if (dom.Dominates(placement, inst->Block()) && IsAvailable(other, inst)) {
    Replace(inst, other);
    if (!dom.Dominates(other->Block(), inst->Block())) {
      SCBlock* const shared = motion_->SharedPlacement(other) ? motion_->SharedPlacement(other) : other->Block();
      motion_->SetSharedPlacement(other, dom.NearestCommonDominator(shared, inst->Block()));
    }
    return;
  }
  // A store that could not stand for the other stands for none after it either: that one stays the entry.
  if (!dom.Dominates(other->Block(), inst->Block()) && !inst->Is(IrOp::UavStore)) {
    available_.Erase(other);
    available_.Insert(inst, inst);
  }
  if (!motion_->HasEarly(inst)) motion_->ComputeEarly(inst);
}

// ---- Numbering of values

u64 SCMiddleWalkPass::WordsTraits::Hash(std::span<const u32> key) {
  u64 hash = 0;
  for (const u32 word : key) hash = HashCombine(hash, word);
  return hash;
}

bool SCMiddleWalkPass::WordsTraits::Equal(std::span<const u32> a, std::span<const u32> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// A loop is numbered with fresh optimistic tables until no number changes, each round from the same first number so
// that a round that finds nothing new gives the same numbers again.
void SCMiddleWalkPass::NumberComponent() {
  for (SCBlock* const block : component) {
    for (SCInst* const inst : block->Insts()) values_.At(inst->Id()) = 0;
  }
  currentKeys_ = validKeys_;
  if (component.size() == 1) {
    SCBlock* const block = component[0];
    if (modes_.unreachable) UpdateReachable(block);
    if (block->reachable) NumberBlockValues(block);
    return;
  }

  const u32 start = nextValue_;
  u32 highest = start;
  SCArena& arena = unit_.Compiler().PassArena();
  for (bool changed = true; changed;) {
    changed = false;
    optimisticKeys_ = arena.New<ValueKeys>(arena);
    currentKeys_ = optimisticKeys_;
    nextValue_ = start;
    for (SCBlock* const block : component) {
      if (modes_.unreachable) changed |= UpdateReachable(block);
      if (block->reachable) changed |= NumberBlockValues(block);
    }
    highest = std::max(highest, nextValue_);
  }
  nextValue_ = highest;
  currentKeys_ = validKeys_;
  for (SCBlock* const block : component) {
    if (modes_.unreachable) UpdateReachable(block);
    if (block->reachable) NumberBlockValues(block);
  }
}

bool SCMiddleWalkPass::NumberBlockValues(SCBlock* block) {
  const bool isLasting = currentKeys_ == validKeys_;
  // What the simplifiers learn of holders stays in the block: the walk does not follow the dominator tree.
  const u32 scope = isLasting ? channels_.EnterBlock(block) : 0;
  bool changed = false;
  for (SCInst* const inst : block->Insts()) {
    if (!inst->IsLive()) continue;
    if (modes_.unreachable && inst->Is(IrOp::IfTest, IrOp::IfCompare)) {
      ForwardSources(inst);
      DecideBranch(inst);
    }
    // A declaration stands for a value of its own; each round gives it the same number.
    if (IsOpaqueValue(inst)) {
      values_.At(inst->Id()) = TakeValue();
      continue;
    }
    if (isLasting) {
      ForwardSources(inst);
      SimplifyAndNumberChannels(inst);
      if (!inst->IsLive()) continue;
    }
    changed |= NumberInst(inst);
  }
  if (isLasting) channels_.Table().CloseScope(scope);
  return changed;
}

// Folds the instruction's constant indices, simplifies it where it stands and numbers each of its channels.
void SCMiddleWalkPass::SimplifyAndNumberChannels(SCInst* inst) {
  FoldResourceIndexConstants(channels_, inst);
  if (inst->IsLive()) SimplifyInPlaceCountingUses(channels_, inst, srcDefs_);
}

void SCMiddleWalkPass::LookPastRemovedFixedWrites(SCInst* inst) {
  srcDefs_.clear();
  for (const u32 k : inst->Srcs()) srcDefs_.push_back(inst->GetSrcDef(k));
  if (RelinkSrcsPastRemovedFixedWrites(unit_, inst)) RecountSrcUses(inst, srcDefs_);
}

// Whether the instruction's number changed.
bool SCMiddleWalkPass::NumberInst(SCInst* inst) {
  ForwardSources(inst);
  SCInst* const reachableSource = inst->IsPhi() ? ReachableSource(inst) : nullptr;
  if (reachableSource && motion_->DomQuery().Dominates(reachableSource->Block(), inst->Block())) {
    Forward(inst, reachableSource);
    return true;
  }

  u32 value = 0;
  if (reachableSource) {
    value = KnownValue(reachableSource);
  } else if (inst->IsPhi()) {
    u32 sole = 0;
    value = MakePhiKey(inst, sole) ? LookupKey() : sole;
  } else {
    value = MakeKey(inst) ? LookupKey() : TakeValue();
  }
  u32& known = values_.At(inst->Id());
  return std::exchange(known, value) != value;
}

// With the optimistic tables, what the lasting ones know counts as well, but only the optimistic ones learn.
u32 SCMiddleWalkPass::LookupKey() {
  if (currentKeys_ != validKeys_) {
    if (const u32* const known = currentKeys_->Find(key_)) return *known;
    if (const u32* const known = validKeys_->Find(key_)) return *known;
  } else if (const u32* const known = validKeys_->Find(key_)) {
    return *known;
  }
  const std::span<u32> copy = unit_.Compiler().PassArena().NewSpan<u32>(key_.size());
  std::copy(key_.begin(), key_.end(), copy.begin());
  return (*currentKeys_)[copy] = TakeValue();
}

// What the instruction computes, with its sources as the numbers of their values. False for an instruction that
// yields a value of its own each time.
bool SCMiddleWalkPass::MakeKey(const SCInst* inst) {
  if (!inst->Has(TargetOpFlag::Pure)) return false;
  const std::array<u8, sizeof(u32)> modes{u8(inst->outputScale), inst->modes.rounding, inst->modes.denormals,
                                          inst->modes.halfResult};
  const u64 flags = u64((inst->flags & kValueFlags).Bits());
  key_.assign(std::array<u32, 8>{u32{ToUnderlying(inst->Opcode())}, u32(flags), u32(flags >> 32), inst->mask.Word(),
                                 inst->numSrcs, std::bit_cast<u32>(modes), u32(ToUnderlying(inst->DstType())),
                                 inst->indexBase});
  const u32 payloadStart = key_.size();
  key_.resize(payloadStart + (inst->payload.size() + 3) / sizeof(u32));
  std::memcpy(&key_[payloadStart], inst->payload.data(), inst->payload.size());
  for (const u32 k : inst->Srcs()) {
    const SCInstOperand& src = inst->Operand(k);
    if (src.def && KnownValue(src.def) == 0) return false;
    key_.push_back(src.def ? KnownValue(src.def) : u32{ToUnderlying(src.regType)} << 16 | src.regNum);
    key_.push_back(src.swizzle.Word() ^ u32(src.abs) << 8 ^ u32(src.neg) << 9);
    key_.push_back(inst->GetOperandIndexBase(k));
  }
  return true;
}

// Sources whose value is not known yet are left out: a loop's back edge in its first optimistic round, or a block
// that cannot run. When the others all have one value, unchanged, that is the phi's, given in `sole`.
bool SCMiddleWalkPass::MakePhiKey(const SCInst* phi, u32& sole) {
  key_.assign(std::array{u32{ToUnderlying(phi->Opcode())}, phi->Block()->Id(), phi->mask.Word()});
  bool allSame = true;
  sole = 0;
  for (const u32 k : phi->Srcs()) {
    const SCInstOperand& src = phi->Operand(k);
    const u32 value = src.def ? KnownValue(src.def) : 0;
    key_.push_back(value);
    key_.push_back(src.swizzle.Word() ^ u32(src.abs) << 8 ^ u32(src.neg) << 9);
    if (value == 0) continue;
    allSame &= (sole == 0 || sole == value) && src.swizzle.IsIdentity() && !src.abs && !src.neg;
    sole = value;
  }
  if (allSame && sole != 0) return false;
  sole = TakeValue();
  return !phi->Block()->IsSubrEntry();
}

// Only the first reachable predecessor is asked. Whether the reachability changed.
bool SCMiddleWalkPass::UpdateReachable(SCBlock* block) {
  bool reachable = block->IsEntry() || block->IsSubrEntry();
  if (!reachable) {
    for (const SCBlock* const pred : block->preds) {
      if (!pred || !pred->reachable) continue;
      reachable = true;
      if (const auto* const header = pred->As<SCIfHeaderBlock>(); header && pred->succs.size() > 1) {
        const BranchOutcome outcome = header->knownOutcome;
        reachable = outcome == BranchOutcome::Unknown ||
                    (outcome == BranchOutcome::FirstSuccessor && block == pred->GetSucc(0)) ||
                    (outcome == BranchOutcome::SecondSuccessor && block == pred->GetSucc(1));
      }
      break;
    }
  }
  sawUnreachable_ |= !reachable;
  return std::exchange(block->reachable, reachable) != reachable;
}

// The outcome of a test of constants, in all the channels that it tests.
void SCMiddleWalkPass::DecideBranch(SCInst* test) {
  auto* const header = test->Block()->As<SCIfHeaderBlock>();
  if (!header) return;
  header->knownOutcome = BranchOutcome::Unknown;
  const Condition condition = test->Branch().condition;
  const ChannelSet channels = test->mask.Computed() & test->GetSwizzle(1).UsedPositions();
  if (condition == Condition::None || channels.Empty()) return;
  const std::optional<ConstantVector> left = test->GetSrcLiteralValues(1, channels);
  const std::optional<ConstantVector> right =
      test->Is(IrOp::IfCompare) ? test->GetSrcLiteralValues(2, channels) : ConstantVector{.known = channels};
  if (!left || !right || (left->known & channels) != channels || (right->known & channels) != channels) return;

  std::optional<bool> outcome;
  for (const u32 channel : channels) {
    const u32 a = left->values[channel], b = right->values[channel];
    if (IsFloatCondition(condition) && (IsDenormal(a) || IsDenormal(b))) return;
    const bool holds = EvaluateCompare(condition, a, b);
    if (outcome && *outcome != holds) return;
    outcome = holds;
  }
  header->knownOutcome = *outcome ? BranchOutcome::FirstSuccessor : BranchOutcome::SecondSuccessor;
}

// A phi behind an if or a loop that only one reachable predecessor feeds has that predecessor's value. Null for
// any other phi.
SCInst* SCMiddleWalkPass::ReachableSource(const SCInst* phi) const {
  const SCBlock* const block = phi->Block();
  // What the optimistic rounds take to be unreachable may yet turn out to run.
  if (!modes_.unreachable || currentKeys_ != validKeys_) return nullptr;
  if (!(block->IsIfFooter() || block->IsPostLoopFooter())) return nullptr;
  u32 from = 0;
  for (u32 k = 1; k <= block->preds.size() && k <= phi->numSrcs; ++k) {
    if (!block->preds[k - 1] || !block->preds[k - 1]->reachable) continue;
    if (from != 0) return nullptr;
    from = k;
  }
  SCInst* const source = from != 0 ? phi->GetSrcDef(from) : nullptr;
  const bool isPlain = source && phi->GetSwizzle(from).IsIdentity() && !phi->GetSrcAbs(from) && !phi->GetSrcNeg(from);
  return isPlain && KnownValue(source) != 0 ? source : nullptr;
}

// The unreachable blocks stay until they are removed, so only a source that dominates the phi can take its place;
// otherwise the phi keeps its place and takes the source's value.
void SCMiddleWalkPass::Forward(SCInst* phi, SCInst* source) {
  replacements_.At(phi->Id()) = source;
  phi->Remove();
  ++merged_;
}

namespace {

// What the instruction writes can be read from the holder instead: a plain value, which nothing after it reads as a
// second result.
bool IsReplaceable(const SCInst* inst, const SCInst* holder) {
  const SCInst* const next = inst->Next();
  const bool hasSecondaryResult = next && next->Is(IrOp::SecondaryResult) && !next->IsIndexRegDst();
  // A phi that passes on one value has it in its own channels only.
  const bool covers = (inst->WrittenChannels() & ~holder->WrittenChannels()).Empty();
  const bool sameFunction = holder->Block()->functionEntry == inst->Block()->functionEntry;
  return covers && sameFunction && inst->IsFlaggedTypeDst() && holder->IsFlaggedTypeDst() &&
         inst->DstType() == holder->DstType() &&
         !inst->flags.HasAny(InstFlag::Root | InstFlag::Held | InstFlag::TargetDstReg) && !hasSecondaryResult;
}

}  // namespace

// Along the dominator tree, an instruction whose value a dominating one holds reads that one instead.
void SCMiddleWalkPass::ReplaceEqualValues() {
  SCArenaVector<SCInst*> holders(unit_.Compiler().PassArena(), nextValue_, nullptr);
  SCArenaVector<u32> held(unit_.Compiler().PassArena());
  struct Step {
    SCBlock* block;
    u32 scope;
    bool entered;
  };
  SCArenaVector<Step> stack(unit_.Compiler().PassArena());
  for (SCBlock* const root : unit_.Blocks()) {
    if (!root->idom) stack.push_back({root, 0, false});
  }
  while (!stack.empty()) {
    Step& step = stack.back();
    if (step.entered) {
      while (held.size() > step.scope) holders.At(held.pop_back()) = nullptr;
      stack.pop_back();
      continue;
    }
    step.entered = true;
    step.scope = held.size();
    SCBlock* const block = step.block;
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      // A declaration's value is its own, but a phi that only ever passes it on, such as one at a loop's head whose
      // back edge brings what came in, has it too.
      const bool isOpaque = IsOpaqueValue(inst);
      if (!isOpaque) ForwardSources(inst);
      const u32 value = KnownValue(inst);
      if (value == 0 || !block->reachable) continue;
      SCInst* const holder = holders[value];
      if (holder && !isOpaque && IsReplaceable(inst, holder)) {
        Replace(inst, holder);
      } else if (!holder) {
        holders.At(value) = inst;
        held.push_back(value);
      }
    }
    for (SCBlock* const child : block->domChildren) stack.push_back({child, 0, false});
  }
}

u32 RunGlobalCodeMotion(SCShaderUnit& unit) {
  SCMiddleWalkPass* const pass =
      unit.Compiler().PassArena().New<SCMiddleWalkPass>(unit, SCMiddleWalkPass::Modes{true, true});
  pass->Run();
  pass->MoveCode();
  return pass->MergedInsts();
}

}  // namespace qor::sc
