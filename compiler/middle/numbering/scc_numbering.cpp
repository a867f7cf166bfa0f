#include "compiler/middle/numbering/scc_numbering.h"

#include <cstring>

#include "compiler/cfg/shader_unit.h"
#include "compiler/middle/motion/global_code_motion.h"

namespace qor::sc {
namespace {

// Declarations and control: never numbered.
bool IsOpaque(const SCInst* inst) {
  const Flags<OpLayout> layout = inst->Info().layout;
  return layout.Has(OpLayout::Held) || layout.Has(OpLayout::Decl);
}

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

}  // namespace

// Two instructions compute the same when opcode, flags, result modifiers, payload and every source, definition,
// swizzle and modifiers included, agree.
u64 SCMiddleWalkPass::KeyTraits::Hash(const SCInst* inst) {
  u64 hash = HashCombine(u64(inst->Opcode()), inst->mask.Word());
  hash = HashCombine(hash, inst->numSrcs);
  for (const u32 k : inst->Srcs()) {
    const SCInstOperand& src = inst->Operand(k);
    hash = HashCombine(hash, src.def ? src.def->Id() : 0);
    hash = HashCombine(hash, src.swizzle.Word() ^ u32(src.abs) << 8 ^ u32(src.neg) << 9);
  }
  return hash;
}

bool SCMiddleWalkPass::KeyTraits::Equal(const SCInst* a, const SCInst* b) {
  if (a->Opcode() != b->Opcode() || (a->flags & kValueFlags) != (b->flags & kValueFlags) || a->mask != b->mask ||
      a->numSrcs != b->numSrcs || a->outputScale != b->outputScale || a->modes != b->modes ||
      a->DstType() != b->DstType() || a->indexBase != b->indexBase ||
      std::memcmp(a->payload.data(), b->payload.data(), a->payload.size()) != 0) {
    return false;
  }
  for (const u32 k : a->Srcs()) {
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
      listPosition_(unit.Compiler().PassArena()) {}

void SCMiddleWalkPass::Run() {
  if (!modes_.codeMotion) {
    unit_.Compiler().Fail(SCError::Unsupported, "middle-IR value numbering outside code-motion mode");
  }
  Init();
  VisitAll();
  // Conditions, controls and outputs are not numbered, and may still read what was removed.
  for (SCBlock* const block : unit_.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->IsLive()) ForwardSources(inst);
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
  for (SCBlock* const block : unit_.Blocks()) {
    listPosition_.At(block->Id()) = position++;
    block->reachable = true;
  }
  componentCounter = 1 + position;
  motion_->BuildDomQuery(modes_.rebuildDomTree);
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
  std::sort(component.begin(), component.end(),
            [&](const SCBlock* a, const SCBlock* b) { return listPosition_[a->Id()] < listPosition_[b->Id()]; });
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

void SCMiddleWalkPass::NumberBlock(SCBlock* block) {
  for (SCInst* const inst : block->Insts()) {
    if (!inst->IsLive() || IsOpaque(inst)) continue;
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

bool SCMiddleWalkPass::HasKey(const SCInst* inst) const {
  return inst->Has(TargetOpFlag::Pure) && !inst->IsPhi() && !motion_->IsPinned(inst);
}

void SCMiddleWalkPass::Replace(SCInst* inst, SCInst* representative) {
  replacements_.At(inst->Id()) = representative;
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
  if (dom.Dominates(placement, inst->Block())) {
    Replace(inst, other);
    if (!dom.Dominates(other->Block(), inst->Block())) {
      SCBlock* const shared = motion_->SharedPlacement(other) ? motion_->SharedPlacement(other) : other->Block();
      motion_->SetSharedPlacement(other, dom.NearestCommonDominator(shared, inst->Block()));
    }
    return;
  }
  if (!dom.Dominates(other->Block(), inst->Block())) {
    available_.Erase(other);
    available_.Insert(inst, inst);
  }
  if (!motion_->HasEarly(inst)) motion_->ComputeEarly(inst);
}

u32 RunGlobalCodeMotion(SCShaderUnit& unit) {
  SCMiddleWalkPass* const pass =
      unit.Compiler().PassArena().New<SCMiddleWalkPass>(unit, SCMiddleWalkPass::Modes{true, true});
  pass->Run();
  pass->MoveCode();
  return pass->MergedInsts();
}

}  // namespace qor::sc
