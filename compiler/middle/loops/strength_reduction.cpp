/*
 * Rewrites products, and address sums, of an induction variable and a loop-invariant value into
 * new induction variables. Init marks the definitions that feed addresses; then, as the search
 * closes each component, OnComponent either records it as an induction cycle or looks among its
 * members for candidates that read a recorded one. This relies on edges leading to source
 * definitions, so a cycle closes before the instructions outside it that use it. A candidate
 * becomes a request on worklist_, and serving it copies the cycle member by member, with memo_
 * tying the copies together. Leaders and ivChannels_ carry what is known of cycles from one
 * component to the next.
 */
#include "compiler/middle/loops/strength_reduction.h"

#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

using enum IrOp;

// Decides how the step is treated: a product has its step multiplied as well, while a sum keeps
// its step.
bool IsMultiply(IrOp op) { return op == IMul || op == UMul; }

// The operands of a reduced value read it in channel x, at position x.
constexpr Swizzle kReadX{kX, Swizzle::kUnused, Swizzle::kUnused, Swizzle::kUnused};

// The positions of `swizzle` that are channels which `selectors` reads.
Swizzle MaskBySelectors(Swizzle swizzle, Swizzle selectors) {
  // Composes two reads. If `selectors` reads channel y, only position y of `swizzle` is kept, so a
  // w there gives a swizzle with w still at position y, not moved to x.
  return swizzle.RestrictedTo(selectors.ChannelsRead(selectors.UsedPositions()));
}

// The channel of a read that uses one channel, wherever its position; kUnused when no position is
// used.
u32 LastSelector(Swizzle swizzle) {
  for (u32 position = kNumChannels; position-- > 0;) {
    if (swizzle[position] != Swizzle::kUnused) return swizzle[position];
  }
  return Swizzle::kUnused;
}

// The source that holds the address of a buffer's read, of a view's read or of a view's store (after the view), whose
// sums the pass follows; 0 for any other instruction.
u32 AddressSrcOf(const SCInst& inst) {
  if (inst.Is(UavStore) || inst.Has(OpTrait::ViewLoad)) return 2;
  return inst.Is(BufferLoad, BufferLoadIndexed, RawLoad, RawLoadIndexed, StructuredLoad, StructuredLoadIndexed) ? 1 : 0;
}

// How an operation of one channel reads its source k: at the position that its layout gives.
Swizzle ReadAt(const SCInst* inst, u32 k, u32 selector) {
  Swizzle swizzle = Swizzle::Unused();
  swizzle.Set(inst->HasScalarLayout() ? ScalarSrcPosition(k) : kX, selector);
  return swizzle;
}

}  // namespace

// Equal keys have the same definitions and so the same ids. The opcode takes part because i * b
// and i + b may both be reduced.
u64 SCMiddleStrengthReduction::Key::Hash() const {
  return HashCombine(HashCombine(HashCombine(HashCombine(u64(opcode), a->Id()), u64(aChannel)), b->Id()),
                     u64(bChannel));
}

SCMiddleStrengthReduction::SCMiddleStrengthReduction(SCShaderUnit& unit)
    : SCMiddleLoopInduction(unit),
      memo_(unit.Compiler().PassArena()),
      worklist_(unit.Compiler().PassArena()),
      addressFeeds_(unit.Compiler().PassArena()),
      ivChannels_(unit.Compiler().PassArena()) {}

void SCMiddleStrengthReduction::Init() {
  PrepareSearch();
  // The table has room for the ids that exist now; the pass creates instructions later, so
  // FindCandidate checks an id against the size before reading it.
  addressFeeds_.assign(Unit().NumInstIds(), 0);
  for (SCBlock* const block : Unit().GetReverseDfsOrder()) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      const u32 address = AddressSrcOf(*inst);
      // Only the direct definition of the address is marked; a sum that reaches it through a move
      // is not.
      if (SCInst* const def = address ? inst->GetSrcDef(address) : nullptr) addressFeeds_.At(def->Id()) = 1;
    }
  }
}

void SCMiddleStrengthReduction::OnComponent() {
  stepInst = headerPhi = nullptr;
  header = nullptr;
  // A provisional leader, which stays if the component is an induction cycle. From then on a
  // leader gives the header phi, and its block the loop header.
  for (SCInst* const member : component) LeaderOf(member) = component[0];
  // The cycle itself is an induction variable already.
  if (IsInductionComponent()) {
    RecordCycle();
    return;
  }
  // All leaders are cleared before the first candidate is matched, so that no member passes for
  // part of an induction cycle, and ReplaceByReduced can then set one for good.
  for (SCInst* const member : component) LeaderOf(member) = nullptr;
  for (SCInst* const member : component) {
    if (const std::optional<Candidate> candidate = FindCandidate(member)) {
      ReplaceByReduced(member, *candidate);
      ++reductions_;
      changed = true;
    }
  }
}

// Follows the loop-carried value back to the header phi and notes the channel that each member carries it in. A
// cycle whose channels do not meet again at the phi's own, or whose add takes the variable with a modifier, counts
// the variable in some other way and is left alone.
void SCMiddleStrengthReduction::RecordCycle() {
  if (!stepInst->Is(IAdd)) return;
  SCArenaVector<std::pair<SCInst*, u32>> path(Unit().Compiler().PassArena());
  u32 channel = headerPhi->GetSwizzle(2)[u32(ivChannel)];
  SCInst* member = headerPhi->GetSrcDef(2);
  while (member != headerPhi) {
    // The size limit ends a walk that circles without meeting the header phi. Another phi, or a
    // channel that the member does not compute, also rejects the cycle.
    if (path.size() >= component.size() || channel >= kNumChannels || !IsInComponent(member) ||
        !member->mask.Computed().Has(channel) || member->IsPhi()) {
      return;
    }
    path.push_back({member, channel});
    u32 k = 1;
    if (member == stepInst) {
      k = IsInComponent(stepInst->GetSrcDef(1)) ? 1 : 2;
      // A negated step may pass, since the copy keeps the negation and (-s) * b equals -(s * b);
      // an absolute value may not, since |s| * b can differ from |s * b|.
      if (stepInst->HasSrcModifier(k) || stepInst->GetSrcAbs(3 - k)) return;
    }
    // Position and channel correspond: a member that carries the variable in y, with w at position
    // y of its source, leads on to channel w of that source.
    channel = member->GetSwizzle(k)[channel];
    member = member->GetSrcDef(k);
  }
  // The path and the phi must make up the whole component. Nothing is recorded before this point,
  // so a rejected cycle leaves no entries and yields no candidates.
  if (channel != u32(ivChannel) || path.size() + 1 != component.size()) return;
  ivChannels_[headerPhi] = i32(channel);
  for (const auto& [each, eachChannel] : path) ivChannels_[each] = i32(eachChannel);
}

bool SCMiddleStrengthReduction::IsInductionRead(const SCInst* inst, u32 k) const {
  const SCInst* const def = inst->GetSrcDef(k);
  const i32* const channel = def ? ivChannels_.Find(def) : nullptr;
  // Only the positions that the instruction uses count, and they must all read the channel that
  // carries the variable.
  return channel && Leader(def) &&
         inst->GetSwizzle(k).RestrictedTo(inst->GetSrcChannelUsage(k)).UniformSelector() == *channel;
}

bool SCMiddleStrengthReduction::InLoopBody(const SCInst* inst, const SCInst* ivDef) const {
  const SCBlock* const loop = Leader(ivDef)->Block();
  const SCLoopHeaderBlock* const loopHeader = loop->As<SCLoopHeaderBlock>();
  // The header dominates the code after the loop too, so what the post-loop footer dominates is
  // excluded.
  return loopHeader && domQuery->Dominates(loop, inst->Block()) &&
         !(loopHeader->postLoopFooter && domQuery->Dominates(loopHeader->postLoopFooter, inst->Block()));
}

std::optional<SCMiddleStrengthReduction::Candidate> SCMiddleStrengthReduction::FindCandidate(SCInst* inst) const {
  if (!inst->IsLive()) return std::nullopt;
  const bool feedsAddress = inst->Id() < addressFeeds_.size() && addressFeeds_[inst->Id()];
  // A product may write several channels, as all of them get the same value; a sum must write one
  // channel and feed an address directly.
  if (IsMultiply(inst->Opcode()) || (feedsAddress && inst->WritesSingleChannel() && inst->Is(IAdd))) {
    return MatchSources(inst);
  }
  return std::nullopt;
}

std::optional<SCMiddleStrengthReduction::Candidate> SCMiddleStrengthReduction::MatchSources(const SCInst* inst) const {
  // Either operand may be the variable. For i * j with i of an outer loop and j of an inner one, i
  // fails as the variable because j changes in its loop; then j is taken, with i as the invariant.
  for (const u32 iv : {1u, 2u}) {
    const u32 invariant = 3 - iv;
    const SCInst* const ivDef = inst->GetSrcDef(iv);
    const SCInst* const invariantDef = inst->GetSrcDef(invariant);
    if (!ivDef || !invariantDef || !IsInductionRead(inst, iv)) continue;
    if (!IsLoopInvariant(invariantDef, Leader(ivDef)) || !InLoopBody(inst, ivDef)) continue;
    const Swizzle invariantRead = inst->GetSwizzle(invariant).RestrictedTo(inst->GetSrcChannelUsage(invariant));
    // One reduced value cannot stand for both i * b.x and i * b.y, so the invariant must be read
    // in one channel. A failure here ends the match without trying the other order.
    if (inst->HasSrcModifier(iv) || inst->HasSrcModifier(invariant) || invariantRead.UniformSelector() < 0) {
      return std::nullopt;
    }
    return Candidate{iv, invariant};
  }
  return std::nullopt;
}

void SCMiddleStrengthReduction::ReplaceByReduced(SCInst* inst, Candidate candidate) {
  const auto factor = [&](u32 k) {
    return Factor{inst->GetSrcDef(k), inst->GetSwizzle(k).RestrictedTo(inst->GetSrcChannelUsage(k))};
  };
  // Both factors are taken before the requests run, because serving the first one overwrites
  // source 1 of `inst`.
  const Factor iv = factor(candidate.iv);
  worklist_.push_back({inst->Opcode(), iv, factor(candidate.invariant), inst, 1});
  ProcessRequests();

  // The extra source, which holds the earlier value of a partial write, would be lost when the
  // sources are trimmed; it is saved here and put back after the move is formed.
  const std::optional<SCInstOperand> previous =
      inst->HasExtraSrc() ? std::optional(inst->Operand(inst->numSrcs)) : std::nullopt;
  inst->SetOpcodeTrimSrcs(Mov);
  inst->payload = {};
  inst->SetSwizzle(1, Swizzle::Replicate(kX).RestrictedTo(inst->mask.Written()));
  if (previous) inst->RestoreExtraSrc(*previous);
  // The move now counts as an induction variable, so reductions can stack: once i * 4 is a move of
  // j, an address sum j + base can be reduced in turn. Only reads of its first written channel are
  // recognised.
  LeaderOf(inst) = Leader(iv.def);
  ivChannels_[inst] = i32(inst->mask.Written().First());
}

void SCMiddleStrengthReduction::ProcessRequests() {
  // For a cycle of phi and add, the phi is copied first and asks for the add; the add's copy asks
  // for the phi, which is found in the memo and closes the new cycle.
  while (!worklist_.empty()) {
    const Request request = worklist_.pop_back();
    if (SCInst* const* const reduced = memo_.Find(Key(request.opcode, request.iv, request.invariant))) {
      if (request.target->Has(InstFlag::Needed)) (*reduced)->Set(InstFlag::Needed);
      request.target->SetSrcDefCounted(request.k, *reduced);
      request.target->SetSwizzle(request.k, kReadX);
    } else {
      ReduceCycleMember(request);
    }
  }
}

// Copies the member of the cycle that the request reads, and asks for its sources in turn. The copy is entered in
// the memo before its sources are, so the walk around the cycle ends at it.
void SCMiddleStrengthReduction::ReduceCycleMember(const Request& request) {
  SCInst* member = request.iv.def;
  Swizzle read = request.iv.swizzle;
  // Moves are not copied. Each one passed translates the channel read into that of its source.
  while (IsPlainMoveNoMods(member) && Leader(member)) {
    read = MaskBySelectors(member->GetSwizzle(1), read);
    member = member->GetSrcDef(1);
  }

  SCInst* const copy = member->Clone();
  copy->SetDstToOwnTemp();
  // The copy computes channel x alone, whichever channel the member used, so its readers take
  // kReadX.
  copy->mask = ChannelMask::Of(kX);
  if (request.target->Has(InstFlag::Needed)) copy->Set(InstFlag::Needed);
  copy->AddSrcUses();
  request.target->SetSrcDefCounted(request.k, copy);
  request.target->SetSwizzle(request.k, kReadX);
  memo_.Insert(Key(request.opcode, {member, read}, request.invariant), copy);
  member->Block()->InsertAfter(member, copy);
  // The leader is the original header phi, so ReduceOperand can tell by it which operands lie in
  // the same cycle.
  LeaderOf(copy) = Leader(member);
  ivChannels_[copy] = kX;

  // A phi has all its sources visited, other members only their fixed ones.
  const u32 numSrcs = copy->Has(OpTrait::VariableSrcs) ? copy->numSrcs : copy->GetNumFixedSrcs();
  for (u32 j = 1; j <= numSrcs; ++j) {
    if (copy->GetSrcDef(j))
      ReduceOperand(request, copy, j, {copy->GetSrcDef(j), MaskBySelectors(copy->GetSwizzle(j), read)});
  }
}

void SCMiddleStrengthReduction::ReduceOperand(const Request& request, SCInst* copy, u32 j, Factor operand) {
  SCInst* const cycle = Leader(copy);
  while (IsPlainMoveNoMods(operand.def) && Leader(operand.def) == cycle) {
    operand = {operand.def->GetSrcDef(1), MaskBySelectors(operand.def->GetSwizzle(1), operand.swizzle)};
  }
  // An operand inside the cycle must become its reduced copy, which may not exist yet, so it is
  // requested rather than built here.
  if (Leader(operand.def) == cycle) {
    worklist_.push_back({request.opcode, operand, request.invariant, copy, j});
    return;
  }
  if (!IsMultiply(request.opcode) && !copy->IsPhi()) {
    // The step of a sum stays the step.
    copy->SetSwizzle(j, Swizzle(LastSelector(operand.swizzle), Swizzle::kUnused, Swizzle::kUnused, Swizzle::kUnused));
    return;
  }
  if (SCInst* const* const reduced = memo_.Find(Key(request.opcode, operand, request.invariant))) {
    if (copy->Has(InstFlag::Needed)) (*reduced)->Set(InstFlag::Needed);
    copy->SetSrcDefCounted(j, *reduced);
    copy->SetSwizzle(j, kReadX);
    return;
  }
  // A start value that is itself an induction variable of an outer loop is reduced there.
  const auto readsInduction = [&](const Factor& factor) {
    const i32* const channel = ivChannels_.Find(factor.def);
    return Leader(factor.def) && channel && factor.swizzle.UniformSelector() == *channel;
  };
  if (readsInduction(operand) && IsLoopInvariant(request.invariant.def, Leader(operand.def))) {
    worklist_.push_back({request.opcode, operand, request.invariant, copy, j});
  } else if (readsInduction(request.invariant) && IsLoopInvariant(operand.def, Leader(request.invariant.def))) {
    // The roles swap here. For i * j with j starting at j0, the start j0 * i is requested as i
    // times j0, and so becomes an induction variable of the outer loop.
    worklist_.push_back({request.opcode, request.invariant, operand, copy, j});
  } else {
    Apply(request.opcode, operand, request.invariant, copy, j, cycle->Block());
  }
}

void SCMiddleStrengthReduction::Apply(IrOp opcode, Factor a, Factor b, SCInst* target, u32 k, SCBlock* loopHeader) {
  SCInst* const inst = SCCreateInst(Unit(), opcode);
  inst->SetDstToOwnTemp();
  inst->mask = ChannelMask::Of(kX);
  inst->SetSrcDefCounted(1, a.def);
  inst->SetSwizzle(1, ReadAt(inst, 1, LastSelector(a.swizzle)));
  inst->SetSrcDefCounted(2, b.def);
  inst->SetSwizzle(2, ReadAt(inst, 2, LastSelector(b.swizzle)));
  // The key holds the channel and not its position, so a later lookup matches even if it reads
  // that channel at another position.
  memo_.Insert(Key(opcode, {a.def, inst->GetSwizzle(1)}, {b.def, inst->GetSwizzle(2)}), inst);
  LeaderOf(inst) = nullptr;

  // A move of a literal inside the loop is loop-invariant too; it goes where the product can read it, after the moves
  // inside the loop that it reads.
  SCBlock* const preheader = loopHeader->GetPred(0);
  const auto isInLoop = [&](const SCInst* def) {
    return def && !IsLiteralLike(def) && !domQuery->Dominates(def->Block(), loopHeader);
  };
  for (SCInst* const def : {a.def, b.def}) {
    SCArenaVector<SCInst*> chain(Unit().Compiler().PassArena());
    for (SCInst* copy = def; isInLoop(copy); copy = copy->IsForwardableMove() ? copy->GetSrcDef(1) : nullptr) {
      chain.push_back(copy);
    }
    // The chain lists a reader before its source. For b = mov t, t = mov c it holds b, t, so it is
    // appended in reverse and t comes first.
    for (SCInst* const copy : Reversed(chain)) preheader->AppendInst(copy);
  }
  const bool aConstant = IsLiteralLike(a.def), bConstant = IsLiteralLike(b.def);
  // The blocks are read after the moves above have been placed. Of two definitions, the one in the
  // dominated block comes later, and both values are available there; a literal places no demand.
  SCBlock* block = aConstant && bConstant                                ? preheader
                   : aConstant                                           ? b.def->Block()
                   : bConstant                                           ? a.def->Block()
                   : domQuery->Dominates(a.def->Block(), b.def->Block()) ? b.def->Block()
                                                                         : a.def->Block();
  if (SCBlock* const body = block->IsLoopHeader() ? block->FindSimpleOrExitSucc() : nullptr) {
    body->PrependInst(inst);
  } else if (const SCIfHeaderBlock* const ifHeader = block->As<SCIfHeaderBlock>(); ifHeader && ifHeader->condition) {
    // The condition ends its block.
    block->InsertBefore(ifHeader->condition, inst);
  } else {
    // At the end of the block the new instruction follows the operand defined there.
    block->AppendInst(inst);
  }

  if (target->Has(InstFlag::Needed)) inst->Set(InstFlag::Needed);
  target->SetSrcDefCounted(k, inst);
  target->SetSwizzle(k, kReadX);
}

u32 ReduceLoopStrength(SCShaderUnit& unit) {
  // The pass and its tables live in the pass arena, so nothing is freed here.
  SCMiddleStrengthReduction* const pass = unit.Compiler().PassArena().New<SCMiddleStrengthReduction>(unit);
  pass->Run();
  return pass->Reductions();
}

}  // namespace qor::sc
