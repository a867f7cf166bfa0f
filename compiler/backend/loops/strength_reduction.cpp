// Operator strength reduction: i * c inside a loop, with i an integer induction variable and c invariant, becomes an
// induction variable of its own that starts at start * c and steps by step * c, each product computed by the
// multiply that it replaces. The products are 32-bit and wrap, as the multiply does; a 24- or 16-bit multiply is
// reduced only where its operands are known to stay within its width, since beyond that it truncates them and is not
// linear, and a cycle of floats only adds floats.
#include "compiler/backend/loops/loop_induction.h"

#include <algorithm>

#include "compiler/core/compiler.h"
#include "compiler/core/hash.h"
#include "compiler/machine/ir/builder.h"

namespace qor::sc {
namespace {

using enum MachineOp;

bool IsReducible(MachineOp op) {
  return op == SMulI32 || op == VMulI32I16 || op == VMulI32I24 || op == VMulLoI32 || op == VMulLoU32 ||
         op == VMulU32U16 || op == VMulU32U24;
}

struct NarrowRange {
  i64 low;
  i64 high;  // Exclusive.
};

// The range that the operands of a narrow multiply must keep for it to compute the whole product.
std::optional<NarrowRange> NarrowOperands(MachineOp op) {
  switch (op) {
    case VMulU32U24: return NarrowRange{0, i64{1} << 24};
    case VMulI32I24: return NarrowRange{-(i64{1} << 23), i64{1} << 23};
    case VMulU32U16: return NarrowRange{0, i64{1} << 16};
    case VMulI32I16: return NarrowRange{-(i64{1} << 15), i64{1} << 15};
    default: return std::nullopt;
  }
}

bool Within(i64 value, NarrowRange range) { return value >= range.low && value < range.high; }

// The margin of iterations past the trip count that the range of a cycle covers: the step of the last pass, and one
// more for a test that reads the stepped value.
constexpr i64 kRangeMargin = 2;

}  // namespace

u64 SCStrengthReduction::Key::Hash() const {
  u64 hash = ToUnderlying(opcode);
  for (const Factor& factor : {a, b}) {
    hash = HashCombine(hash, u64(reinterpret_cast<uintptr_t>(factor.operand)));
    hash = HashCombine(hash, (u64{factor.size} << 16) | factor.offset);
  }
  return hash;
}

SCStrengthReduction::SCStrengthReduction(SCCfg& cfg) : SCLoopInduction(cfg), memo_(arena_), facts_(arena_) {}

void SCStrengthReduction::Init() {
  // The pass reads no result's record; it clears them all for the passes after it.
  for (SCMachineBlock* block : cfg_.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      for (SCMachineOperand* dst : inst->Dsts()) {
        if (dst) dst->passData = nullptr;
      }
    }
  }
  const SCDomTreeView tree = GetDomTree(cfg_);
  domQuery = &tree.query;
  domPostOrder = tree.postOrder;
  number.assign(compiler_.counters.machineInst, 0);
  leader.assign(compiler_.counters.machineInst, nullptr);
  componentCounter = compiler_.counters.machineInst;
}

void SCStrengthReduction::OnComponent() {
  stepInst = headerPhi = nullptr;
  header = nullptr;
  if (component.empty() || !component[0]) return;
  for (SCMachineInst* member : component) LeaderOf(member) = component[0];
  if (IsInductionComponent()) {
    NoteCycleRange();
    return;
  }
  for (SCMachineInst* member : component) LeaderOf(member) = nullptr;
  if (std::ranges::none_of(component, [](const SCMachineInst* member) { return IsReducible(member->Opcode()); })) {
    return;
  }
  // The members may be replaced: take the list first.
  SCArenaVector<SCMachineInst*> members(arena_, component);
  for (SCMachineInst* member : members) {
    u32 ivSide = 0;
    if (member->IsLinked() && CanReduce(member, ivSide)) ReplaceWithReduced(member, ivSide);
  }
}

// Whether the cycle counts integers, and what the exit test tells of the values that it takes: only a counted loop
// bounds them.
void SCStrengthReduction::NoteCycleRange() {
  CycleFacts facts;
  const DataType type = stepInst->Info().srcType;
  facts.isInteger = type == DataType::Int || type == DataType::Uint;
  SCLoopRegion* const loop = HeaderLoop();
  bool leftOnElse = false;
  const bool counted = facts.isInteger && loop && loop->footer->preds.size() <= 1 && loop->CountExitEdges() == 1 &&
                       AnalyseStart() && AnalyseStep() && FindExitTest(*loop) &&
                       AnalyseExitTest(exitBranch, exitTestBlock, leftOnElse, false) && startOperand &&
                       startOperand->IsImmediate();
  const i32 trips = counted ? ComputeTripCountInt(leftOnElse) : -1;
  if (trips >= 0) {
    facts.isCounted = true;
    const i64 first = i32(startOperand->Imm32());
    const i64 last = first + (trips + kRangeMargin) * i64(i32(stepValue));
    const i64 low = std::min(first, last);
    const i64 high = std::max(first, last);
    const auto fits = [&](MachineOp op) {
      const NarrowRange range = *NarrowOperands(op);
      return Within(low, range) && Within(high, range);
    };
    facts.fits24 = fits(VMulU32U24);
    facts.fitsI24 = fits(VMulI32I24);
    facts.fits16 = fits(VMulU32U16);
    facts.fitsI16 = fits(VMulI32I16);
  }
  facts_[component[0]] = facts;
}

SCMachineInst* SCStrengthReduction::InductionBehind(const SCMachineOperand* operand) const {
  SCMachineInst* def = operand && !operand->IsImmediate() ? operand->def : nullptr;
  while (def && !LeaderOrNull(def) && def->IsPlainCopy() && !def->IsSrcImmediate(0)) def = def->GetSrcDef(0);
  return def && LeaderOrNull(def) ? def : nullptr;
}

bool SCStrengthReduction::IsInvariantFor(const SCMachineOperand* operand, SCMachineInst* cycle) const {
  return operand->IsImmediate() || IsLoopInvariant(operand->def, cycle);
}

bool SCStrengthReduction::ValuesFit(SCMachineInst* cycle, MachineOp opcode, const SCMachineOperand* invariant) const {
  const CycleFacts* const facts = facts_.Find(cycle);
  if (!facts || !facts->isInteger) return false;
  const std::optional<NarrowRange> range = NarrowOperands(opcode);
  if (!range) return true;
  if (!facts->isCounted) return false;
  const bool cycleFits = opcode == VMulU32U24   ? facts->fits24
                         : opcode == VMulI32I24 ? facts->fitsI24
                         : opcode == VMulU32U16 ? facts->fits16
                                                : facts->fitsI16;
  if (!cycleFits || !invariant->IsImmediate()) return false;
  const bool isSigned = range->low < 0;
  const i64 value = isSigned ? i64(i32(invariant->Imm32())) : i64(invariant->Imm32());
  return Within(value, *range);
}

bool SCStrengthReduction::CanReduce(SCMachineInst* inst, u32& ivSide) {
  if (!IsReducible(inst->Opcode()) || inst->GetNumDsts() != 1 || inst->GetNumSrcSlots() != 2) return false;
  for (u32 i = 0; i < 2; ++i) {
    const SCMachineSrcSlot slot = inst->GetSrcSlot(i);
    if (slot.offset != 0 || slot.size != slot.operand->size) return false;
  }
  if (const SCMachineInstValu* const valu = inst->AsValu()) {
    if (valu->HasOutputModifiers()) return false;
    for (u32 i = 0; i < 2; ++i) {
      if (valu->GetSrcNeg(i) || valu->GetSrcAbs(i)) return false;
    }
  }
  // Either factor may be the counter: a product of an outer loop's counter and an inner loop's is the inner loop's
  // counter times a factor that the inner loop does not change.
  for (const u32 side : {0u, 1u}) {
    SCMachineInst* const member = InductionBehind(inst->GetSrc(side));
    SCMachineInst* const cycle = member ? LeaderOrNull(member) : nullptr;
    const SCMachineOperand* const invariant = inst->GetSrc(1 - side);
    if (!cycle || !IsInvariantFor(invariant, cycle) || inst->Block()->region != member->Block()->region) continue;
    if (!CanCarry(cycle, invariant) || !ValuesFit(cycle, inst->Opcode(), invariant)) continue;
    ivSide = side;
    return true;
  }
  return false;
}

// A cycle of the scalar file cannot hold a product with a per-lane factor.
bool SCStrengthReduction::CanCarry(const SCMachineInst* cycle, const SCMachineOperand* factor) const {
  return !(cycle->GetDst()->IsSgpr() && factor->IsVgpr());
}

void SCStrengthReduction::ReplaceWithReduced(SCMachineInst* inst, u32 ivSide) {
  const SCMachineSrcSlot a = inst->GetSrcSlot(ivSide);
  const SCMachineSrcSlot b = inst->GetSrcSlot(1 - ivSide);
  SCMachineInst* const reduced = Reduce(inst->Opcode(), {a.operand, a.size, a.offset}, {b.operand, b.size, b.offset});
  MachineBuilder builder = MachineBuilder::After(inst);
  SCMachineInst* const move = builder.Emit(inst->GetDst()->IsSgpr() ? SMovB32 : VMovB32, reduced);
  SCMachineInst* const cycleMember = InductionBehind(a.operand);
  builder.Replace(inst, move);
  LeaderOf(move) = cycleMember ? LeaderOrNull(cycleMember) : nullptr;
}

SCMachineInst* SCStrengthReduction::Reduce(MachineOp opcode, Factor a, Factor b) {
  const Key key{opcode, a, b};
  if (const Factor* const known = memo_.Find(key)) return known->operand->def;

  SCMachineInst* const original = InductionBehind(a.operand);
  SCMachineInst* const cycle = LeaderOrNull(original);
  SCMachineInst* const clone = original->CloneWithNewRegs();
  memo_[key] = {clone->GetDst(), clone->GetDst()->size, 0};
  original->Block()->InsertAfter(original, clone);
  LeaderOf(clone) = cycle;

  const bool scalar = clone->GetDst()->IsSgpr();
  for (u32 k = 0; k < clone->GetNumSrcSlots(); ++k) {
    const SCMachineSrcSlot slot = clone->GetSrcSlot(k);
    const Factor o{slot.operand, slot.size, slot.offset};
    SCMachineInst* const member =
        slot.operand && !slot.operand->IsImmediate() ? InductionBehind(slot.operand) : nullptr;
    Factor source{};
    if (member && LeaderOrNull(member) == cycle) {
      SCMachineInst* const reduced = Reduce(opcode, o, b);
      source = {reduced->GetDst(), reduced->GetDst()->size, 0};
    } else if (IsReducible(opcode) || clone->IsPhi()) {
      source = Apply(opcode, o, b, cycle->Block(), scalar);
    } else {
      continue;
    }
    clone->SetSrcPart(k, source.operand, source.offset, slot.size);
    if (clone->Has(MachineInstFlag::Needed) && source.operand->def)
      source.operand->def->flags.Set(MachineInstFlag::Needed);
  }
  return clone;
}

SCStrengthReduction::Factor SCStrengthReduction::Apply(MachineOp opcode, Factor a, Factor b, SCMachineBlock* loopHeader,
                                                       bool scalar) {
  // The products are made by the multiply that is replaced, in the file of the cycle that reads them: a vector
  // multiply of a scalar cycle becomes the scalar one, whose whole product it computes within its width.
  const MachineOp product = scalar && opcode != SMulI32 ? SMulI32 : opcode;
  const Key key{product, a, b};
  if (const Factor* const known = memo_.Find(key)) return *known;
  const auto reducible = [&](SCMachineInst* member, const SCMachineOperand* factor) {
    return member && IsInvariantFor(factor, LeaderOrNull(member)) && CanCarry(LeaderOrNull(member), factor);
  };
  if (reducible(InductionBehind(a.operand), b.operand)) {
    SCMachineInst* const reduced = Reduce(opcode, a, b);
    return {reduced->GetDst(), reduced->GetDst()->size, 0};
  }
  if (reducible(InductionBehind(b.operand), a.operand)) {
    SCMachineInst* const reduced = Reduce(opcode, b, a);
    return {reduced->GetDst(), reduced->GetDst()->size, 0};
  }

  SCMachineBlock* const preheader = loopHeader->GetPred(0);
  for (const Factor& factor : {a, b}) {
    SCMachineInst* const def = factor.operand->IsImmediate() ? nullptr : factor.operand->def;
    if (def && !Dominates(def->Block(), loopHeader)) {
      // A copy of a constant inside the loop: it and the copies that it reads move in front of the loop.
      SCArenaVector<SCMachineInst*> chain(arena_);
      for (SCMachineInst* copy = def; copy && !Dominates(copy->Block(), loopHeader); copy = copy->GetSrcDef(0)) {
        chain.push_back(copy);
      }
      for (auto copy = chain.rbegin(); copy != chain.rend(); ++copy) {
        (*copy)->Unlink();
        MachineBuilder::BeforeTerminators(preheader).Insert(*copy);
      }
    }
  }

  SCMachineInst* const inst = SCMachineInst::CreateByOpcode(compiler_, product);
  inst->SetNewDst(0, scalar ? OperandKind::VirtualSgpr : OperandKind::VirtualVgpr, inst->GetDstSize(0));
  for (u32 k = 0; k < 2; ++k) {
    const Factor& factor = k == 0 ? a : b;
    inst->SetSrcPart(k, factor.operand, factor.offset, factor.size);
  }
  const Factor result{inst->GetDst(), inst->GetDst()->size, 0};
  memo_[key] = result;
  PlaceApplied(inst, a, b, loopHeader);
  return result;
}

void SCStrengthReduction::PlaceApplied(SCMachineInst* inst, Factor a, Factor b, SCMachineBlock* loopHeader) {
  const SCMachineInst* const defA = a.operand->IsImmediate() ? nullptr : a.operand->def;
  const SCMachineInst* const defB = b.operand->IsImmediate() ? nullptr : b.operand->def;
  SCMachineBlock* block = loopHeader->GetPred(0);
  if (defA && defB) {
    block = Dominates(defA->Block(), defB->Block()) ? defB->Block() : defA->Block();
  } else if (defA || defB) {
    block = (defA ? defA : defB)->Block();
  }
  if ((block->IsLoopHeader() || block->IsLoopExit()) && !inst->IsPhi()) {
    // A header or exit holds only phis, so the product goes to the block after it; but the first successor of an
    // earlier loop's header lies inside that loop, which may be left without passing it. Every factor is defined
    // before this loop, so the end of the block that enters it is where each is available.
    SCMachineBlock* const next = block->GetSucc(0);
    if (Dominates(next, loopHeader)) {
      MachineBuilder::AfterPhis(next).Insert(inst);
    } else {
      MachineBuilder::BeforeTerminators(loopHeader->GetPred(0)).Insert(inst);
    }
  } else {
    MachineBuilder::BeforeTerminators(block).Insert(inst);
  }
}

void ReduceStrength(SCCompiler& compiler) {
  SCStrengthReduction* const pass = compiler.PassArena().New<SCStrengthReduction>(compiler.Cfg());
  pass->Run();
}

}  // namespace qor::sc
