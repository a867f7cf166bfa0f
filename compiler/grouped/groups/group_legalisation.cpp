// Before the bundle scheduler forms groups, every instruction is made readable within one group: an operand that no
// constant-cache window can serve, a second index register, a modified operand of an operation that takes none, a
// constant that a fetch cannot take, or more constants than a group or the trans unit can read goes through a copy
// into a temporary first, and a few shapes are rewritten into ones that the slots can issue.
#include <algorithm>
#include <array>

#include "compiler/core/compiler.h"
#include "compiler/grouped/groups/group_model.h"
#include "compiler/grouped/groups/group_traits.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/target_ops.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/blocks/dominators.h"

namespace qor::sc {
namespace {

// A literal address component of a fetch below this fits the fetch's own offset field.
constexpr u32 kFetchOffsetLimit = 0x2000;
// The windows that one instruction's constant-cache reads are checked against; the target uses the first few.
constexpr u32 kWindowTableEntries = 4;

bool Has(const SCInst& inst, GroupTrait trait) { return HasGroupTrait(inst.Opcode(), trait); }

RegIndexing KindOf(RegType type) { return InfoOf(type).indexing; }
bool LoadsIndexRegister(RegIndexing kind) { return (ToUnderlying(kind) & 0xF) == 2; }

// The index registers and address register that a special load fills.
bool IsIndexLoadType(RegType type) {
  using enum RegType;
  return type == ConstIndexed || type == OutputIndexed || type == SharedIndexed || type == InputIndexed || type == Ar;
}

bool IsIndexLoad(const SCInst* def) {
  return def && Has(*def, GroupTrait::SpecialLoad) && IsIndexLoadType(def->DstType());
}

bool IsConstantCacheRead(const SCInst* def) { return def && IsConstantDeclaration(*def); }

bool IsLiteralHolder(const SCInst* def, u32 channel) {
  return def && def->IsLiteral() && def->Literal().defined.Has(channel);
}

bool WritesSharedRegister(const SCInst* def) {
  return def && (def->DstType() == RegType::Shared || def->DstType() == RegType::SharedIndexed);
}

bool IsDotProduct(const SCInst& inst) {
  using enum IrOp;
  return inst.Is(Dot3Legacy, Dot4Legacy, Dot2AddLegacy, Dot4, Dot3, Dot2Add);
}

// Every position c reads channel c, or nothing.
bool IsPlainSwizzle(Swizzle swizzle) {
  for (u32 position = 0; position < kNumChannels; ++position) {
    if (swizzle[position] != position && swizzle[position] != Swizzle::kUnused) return false;
  }
  return true;
}

// The first source after the fixed ones that reads an index load, or 0.
u32 FindIndexLoadOperand(const SCInst& inst) {
  for (u32 k = inst.GetNumFixedSrcs() + 1; k <= inst.GetNumSrcsBeforeExtra(); ++k) {
    if (IsIndexLoad(inst.GetSrcDef(k))) return k;
  }
  return 0;
}

// Makes source k read a copy of its definition placed right before the instruction, for a definition that must sit
// next to its reader (an index load) or in its block (a constant-cache read).
SCInst* CloneDefinitionBefore(SCInst& inst, u32 k) {
  SCInst* const clone = inst.GetSrcDef(k)->Clone();
  clone->SetOperandReg(0, clone->DstType(), i32(clone->Id()));  // A value of its own, of the type of the original.
  clone->AddSrcUses();
  inst.Block()->InsertBefore(&inst, clone);
  clone->TakeSourcePositionOf(inst);
  inst.SetSrcDef(k, clone);
  return clone;
}

// Whether `reader` is the only instruction of the unit that reads `def`.
bool ReadOnlyBy(const SCInst& def, const SCInst& reader) {
  for (const SCBlock* block : def.Unit().Blocks()) {
    for (const SCInst* inst : block->Insts()) {
      if (inst == &reader) continue;
      for (u32 k = 1; k <= inst->numSrcs; ++k) {
        if (inst->GetSrcDef(k) == &def) return false;
      }
    }
  }
  return true;
}

[[noreturn]] void FailAtMissingHook(SCCompiler& compiler, std::string_view hook) {
  compiler.Fail(SCError::Unsupported, std::string(hook) + " of the earlier generations' targets");
}

}  // namespace

// ---- One instruction

bool SCTargetModel::CopyFirstSourceBeforeClauseEnd(SCInst& inst) {
  if (!EndsClause(inst)) return false;
  bool changed = false;
  if (inst.IsSrcConstantKind(1) || IsIndexLoad(inst.GetSrcDef(1))) {
    // The copy is made after the walk has passed its place: a cache read that it takes from another block is cloned
    // into this one first, as the window fitting below does for the instruction's own reads.
    const SCInst* const def = inst.GetSrcDef(1);
    if (IsConstantCacheRead(def) && def->Block() != inst.Block()) CloneDefinitionBefore(inst, 1);
    InsertSourceCopy(inst, 1, false);
    changed = true;
  }
  // The export may read the swizzled channels in place: the definition computes them in the order read.
  SCInst* const def = inst.GetSrcDef(1);
  constexpr Swizzle kXyz(kX, kY, kZ, Swizzle::kUnused);
  if (def && def->Is(IrOp::Op176) && Target().ExportsMayReorderTheirSource() &&
      inst.WrittenChannels() == kAllChannels && !inst.GetSwizzle(1).IsCompatibleWith(kXyz) && ReadOnlyBy(*def, inst)) {
    def->SetSwizzle(1, ComposeSwizzle(def->GetSwizzle(1), inst.GetSwizzle(1)));
    def->mask = kAllChannels;
    inst.SetSwizzle(1, Swizzle::Identity());
    changed = true;
  }
  return changed;
}

bool SCTargetModel::FitSourcesToWindows(SCInst& inst) {
  // A read through the loop counter names the counter and the registers it reaches; it reads neither itself, and a
  // copy of the counter would read a register through the counter.
  if (inst.Is(IrOp::LoopIndexedRead)) return false;
  std::array<SCAccessWindow, kWindowTableEntries> table{};
  const std::span<SCAccessWindow> windows(table.data(), SCTargetClassic::GetAccessWindowCount());
  RegIndexing kind = inst.Info().layout.Has(OpLayout::Dst) ? KindOf(inst.DstType()) : RegIndexing::None;
  const SCInst* load = nullptr;
  if (LoadsIndexRegister(kind)) {
    if (const u32 k = FindIndexLoadOperand(inst)) load = inst.GetSrcDef(k);
  }
  bool changed = false;
  for (const u32 k : inst.FixedSrcs()) {
    SCInst* def = inst.GetSrcDef(k);
    if (def && def->DstType() == RegType::ConstLoopIndexed) FailAtMissingHook(compiler_, "the buffer-index hook");
    if (IsConstantCacheRead(def)) {
      if (def->Block() != inst.Block()) def = CloneDefinitionBefore(inst, k);
      if (!TryAddAccessWindow(*def, windows)) {
        InsertSourceCopy(inst, k, false);
        changed = true;
        continue;
      }
    }
    def = inst.GetSrcDef(k);
    const RegIndexing sourceKind = def ? KindOf(def->DstType()) : RegIndexing::None;
    if (sourceKind == RegIndexing::None) continue;
    bool copy = kind != RegIndexing::None && sourceKind != kind;
    // One group loads one index: two reads of the same kind must name the same index value.
    if (!copy && sourceKind == kind && load) {
      copy = def->GetSrcDef(1) != load->GetSrcDef(1) || def->GetSwizzle(1) != load->GetSwizzle(1);
    }
    if (copy) {
      InsertSourceCopy(inst, k, false);
      changed = true;
      continue;
    }
    kind = sourceKind;
    load = def;
  }
  if (inst.HasExtraSrc() && IsConstantCacheRead(inst.GetExtraSrcDef())) {
    // An extra source that names no channel supplies those that the instruction leaves.
    const Swizzle named = inst.GetSwizzle(inst.numSrcs);
    const Swizzle swizzle = named.UsedPositions().Empty() ? Swizzle::IdentityOn(~inst.WrittenChannels()) : named;
    SCInst* const move = SCCreateInst(inst.Unit(), IrOp::Mov);
    move->SetDstToOwnTemp();
    move->mask = swizzle.UsedPositions();
    move->SetSrcDef(1, inst.GetExtraSrcDef());
    move->SetSwizzle(1, swizzle);
    move->TrimSrcSwizzle(1);
    inst.AddExtraSrc(move);
    inst.Block()->InsertBefore(&inst, move);
    if (inst.Has(InstFlag::Needed)) move->Set(InstFlag::Needed);
    changed = true;
  }
  return changed;
}

// Array and constant loads and array stores read one address component, in channel x: the others would need an index
// of their own. A literal address is read in x, or from a literal that holds the component it named in all four.
bool SCTargetModel::MakeFetchAddressUniform(SCInst& inst) {
  constexpr u32 kAddress = 2;
  if (!inst.Is(IrOp::LoadArray, IrOp::StoreArray, IrOp::LoadConstant)) return false;
  const Swizzle swizzle = inst.GetSwizzle(kAddress);
  const bool uniform =
      inst.Is(IrOp::LoadConstant)
          ? swizzle.UniformSelector() >= 0 || swizzle.UsedPositions().Empty()
          : swizzle == kXXXX || swizzle == Swizzle(kX, Swizzle::kUnused, Swizzle::kUnused, Swizzle::kUnused);
  const SCInst* const def = inst.GetSrcDef(kAddress);
  const i32 named = swizzle.FirstUsedSelector();
  if (uniform || !inst.IsSrcConstantKind(kAddress) || named < 0 || u32(named) >= kNumChannels) return false;
  if (!IsLiteralHolder(def, u32(named))) return false;
  const LiteralPayload& literal = def->Literal();
  inst.SetSwizzle(kAddress, kXXXX);
  // The pool may hold the value in another channel of a literal that it shares: the swizzle reads it there.
  if (literal.components[u32(named)].value != literal.components[kX].value) {
    inst.SetSrcLiteral(kAddress, IntLiteral(literal.components[u32(named)].value));
  }
  return true;
}

bool SCTargetModel::CopyModifiedSources(SCInst& inst) {
  bool changed = false;
  const bool restricted = Has(inst, GroupTrait::XSlotOnly) || Has(inst, GroupTrait::RestrictedModifiers);
  const bool fetch = inst.Has(OpTrait::MemAccess);
  const bool wide = inst.GetNumSrcsBeforeExtra() > 2;
  for (u32 k = 1; k <= inst.GetNumSrcsBeforeExtra(); ++k) {
    bool copy = restricted && inst.HasSrcModifier(k);
    if (wide && !fetch) copy |= inst.GetSrcAbs(k);
    if (fetch) {
      // The immediate constants are the buffer that the fetch reads by its own resource number, and no value that
      // a register could hold.
      const SCInst* const source = inst.GetSrcDef(k);
      if (source && source->Is(IrOp::ConstantData)) continue;
      copy |= inst.HasSrcModifier(k);
      if (inst.IsSrcConstantKind(k)) {
        const SCInst* const def = inst.GetSrcDef(k);
        const u32 channel = inst.GetSwizzle(k)[kX];
        const bool offsetFits = k == 2 && inst.Is(IrOp::LoadArray, IrOp::StoreArray) && IsLiteralHolder(def, channel) &&
                                def->Literal().components[channel].value < kFetchOffsetLimit;
        copy |= !offsetFits;
      }
    }
    if (!copy) continue;
    InsertSourceCopy(inst, k, false);
    changed = true;
  }
  return changed;
}

// The fetch clause cannot clamp or scale: a move after the fetch does.
SCInst& SCTargetModel::SplitOffResultModifiers(SCInst& inst) {
  if (!inst.Has(OpTrait::MemAccess) || !inst.HasExtraState()) return inst;
  SCInst* const fetch = inst.Clone();
  fetch->SetDstToOwnTemp();
  fetch->Clear(InstFlag::Clamp);
  fetch->outputScale = 0;
  fetch->modes = ResultModes();
  fetch->AddSrcUses();
  if (fetch->HasExtraSrc()) fetch->RemoveExtraSrc();

  const std::optional<SCInstOperand> previous =
      inst.HasExtraSrc() ? std::optional(inst.Operand(inst.numSrcs)) : std::nullopt;
  const ChannelSet written = inst.WrittenChannels();
  inst.DropSrcUses();
  inst.Clear(InstFlag::HasExtraSrc);
  inst.numSrcs = 0;
  inst.SetOpcode(IrOp::Mov);
  inst.numSrcs = 1;
  inst.SetOperandFrom(1, {});
  inst.SetSrcDef(1, fetch);
  inst.SetSwizzle(1, Swizzle::IdentityOn(written));
  if (previous) inst.RestoreExtraSrc(*previous);
  inst.Block()->InsertBefore(&inst, fetch);
  return *fetch;
}

bool SCTargetModel::CopyIndexedInputSource(SCInst& inst) {
  const bool reads = (Has(inst, GroupTrait::FourthFormResource) && inst.numSrcs > 0) ||
                     Has(inst, GroupTrait::MemoryFetch) || Has(inst, GroupTrait::RestrictedModifiers);
  const SCInst* const def = inst.numSrcs > 0 ? inst.GetSrcDef(1) : nullptr;
  if (!reads || !def || def->DstType() != RegType::InputIndexed) return false;
  InsertSourceCopy(inst, 1, false);
  return true;
}

// A streamed-out export of the vertex-like stages reads its channels in place.
bool SCTargetModel::UnswizzleStreamedExport(SCInst& inst) {
  const SCStage stage = compiler_.Stage();
  if (stage != SCStage::Vertex && stage != SCStage::Hull && stage != SCStage::Domain) return false;
  if (!EndsClause(inst)) return false;
  if (IsPlainSwizzle(inst.GetSwizzle(1)) || inst.Io().noStreamOut) return false;
  if (!Target().IsStreamedOutput(inst.Io().index)) return false;
  InsertMaskedSourceCopy(inst, 1);
  return true;
}

bool SCTargetModel::CopySharedRegisterSources(SCInst& inst) {
  bool changed = false;
  if (!inst.Has(OpTrait::AluClass) && !inst.Is(IrOp::ShareRead, IrOp::ShareWrite)) {
    for (u32 k = 1; k <= inst.GetNumSrcsBeforeExtra(); ++k) {
      if (!WritesSharedRegister(inst.GetSrcDef(k))) continue;
      InsertSourceCopy(inst, k, false);
      changed = true;
    }
  }
  const bool keepsExtra =
      inst.DstType() == RegType::Shared || (inst.Has(OpTrait::MoveLike) && inst.DstType() == RegType::SharedIndexed);
  if (inst.HasExtraSrc() && WritesSharedRegister(inst.GetExtraSrcDef()) && !keepsExtra) {
    // The copy holds every channel that the previous value supplies; the extra source itself reads none.
    const u32 extra = inst.numSrcs;
    const Swizzle named = inst.GetSwizzle(extra);
    inst.SetSwizzle(extra, Swizzle::IdentityOn(~inst.WrittenChannels()));
    InsertSourceCopy(inst, extra, false);
    inst.SetSwizzle(extra, named);
    changed = true;
  }
  return changed;
}

// A memory control word names its index register alone and reads the address in its channel x: an address that
// lies in another channel is copied there.
bool SCTargetModel::PutMemoryAddressInChannelX(SCInst& inst) {
  constexpr u32 kAddress = 2;
  if (!inst.Is(IrOp::LoadArray, IrOp::StoreArray) || inst.numSrcs < kAddress) return false;
  const SCInst* const address = inst.GetSrcDef(kAddress);
  if (!address || !address->IsFlaggedTypeDst() || inst.GetSwizzle(kAddress)[kX] == kX) return false;
  InsertMaskedSourceCopy(inst, kAddress);
  return true;
}

// A resource store stands alone in its clause and reads plain registers in place.
bool SCTargetModel::CopyStoreSources(SCInst& inst) {
  if (!Has(inst, GroupTrait::FirstStandalone)) return false;
  bool changed = false;
  for (u32 k = 1; k <= inst.GetNumSrcsBeforeExtra(); ++k) {
    if (!inst.IsSrcConstantKind(k) && !inst.HasSrcModifier(k) && inst.GetSwizzle(k).IsIdentity()) continue;
    InsertMaskedSourceCopy(inst, k);
    changed = true;
  }
  return changed;
}

// The constants of one instruction must fit one group by themselves.
bool SCTargetModel::FitConstantsToGroup(SCInst& inst) {
  const u32 written = inst.WrittenChannels().Count();
  const bool trans = IsTransCapableOp(inst);
  if (trans && written <= 1 && !settings_.pairedConstantReads) return false;
  const u32 savedReads = constantReadCount_, savedLiterals = literalCount_;
  const i32 savedReserved = reservedLiterals_;
  constantReadCount_ = literalCount_ = 0;
  reservedLiterals_ = 0;
  const bool fits = CollectConstants(inst);
  constantReadCount_ = savedReads;
  literalCount_ = savedLiterals;
  reservedLiterals_ = savedReserved;
  if (fits) return false;

  const u32 sources = inst.GetNumSrcsBeforeExtra();
  if (!trans || written < 2) {
    if (inst.Is(IrOp::DotPairsLegacy, IrOp::DotPairs)) {
      const u32 j = inst.IsSrcConstantKind(1) ? 1 : 2;
      if (!inst.IsSrcConstantKind(j)) return false;
      const SCInst* const def = inst.GetSrcDef(j);
      for (u32 k = j + 2; k <= std::min(sources, j + 6); k += 2) {
        if (def && inst.GetSrcDef(k) == def) InsertSourceCopy(inst, k, false);
      }
      InsertSourceCopy(inst, j, false);
      return true;
    }
    bool first = true;
    for (u32 k = 1; k <= sources; ++k) {
      if (!inst.IsSrcConstantKind(k)) continue;
      if (!first) InsertSourceCopy(inst, k, false);
      first = false;
    }
    return true;
  }
  if (settings_.pairedConstantReads) CopyConstantsAfter(inst, 2);
  SplitPerChannel(inst);
  return true;
}

// Keeps the first `kept` constant-like sources and copies the later ones.
void SCTargetModel::CopyConstantsAfter(SCInst& inst, u32 kept) {
  u32 seen = 0;
  for (u32 k = 1; k <= inst.GetNumSrcsBeforeExtra(); ++k) {
    if (!inst.IsSrcConstantKind(k)) continue;
    if (++seen > kept) InsertSourceCopy(inst, k, false);
  }
}

bool SCTargetModel::LegalizeForGroup(SCInst& instruction) {
  SCInst* inst = &instruction;
  bool changed = CopyFirstSourceBeforeClauseEnd(*inst);
  if (Has(*inst, GroupTrait::SpecialLoad) && IsIndexLoadType(inst->DstType()) && IsIndexLoad(inst->GetSrcDef(1))) {
    InsertSourceCopy(*inst, 1, false);
    changed = true;
  }
  if (!Has(*inst, GroupTrait::SpecialLoad)) changed |= FitSourcesToWindows(*inst);
  changed |= MakeFetchAddressUniform(*inst);
  if (inst->Is(IrOp::StoreArray) && !inst->GetSwizzle(1).IsIdentity()) {
    InsertMaskedSourceCopy(*inst, 1);
    changed = true;
  }
  changed |= PutMemoryAddressInChannelX(*inst);
  changed |= CopyModifiedSources(*inst);
  SCInst& fetch = SplitOffResultModifiers(*inst);
  changed |= &fetch != inst;
  inst = &fetch;
  changed |= CopyIndexedInputSource(*inst);
  changed |= UnswizzleStreamedExport(*inst);
  changed |= CopySharedRegisterSources(*inst);
  changed |= CopyStoreSources(*inst);
  if (!inst->Has(OpTrait::AluClass)) return changed;

  if (IsDotProduct(*inst)) {
    ExpandDotProduct(*inst);
    changed = true;
  }
  changed |= FitConstantsToGroup(*inst);
  if (inst->GetNumSrcsBeforeExtra() > 2 && GetUnitClass(*inst) == SCUnitClass::TransOnly) {
    CopyConstantsAfter(*inst, 2);
  }
  return changed;
}

// ---- The unit

SCInst& SCTargetModel::PrepareInstForGroups(SCBlock& block, SCInst& instruction) {
  SCInst* inst = &instruction;
  const bool readsLds =
      inst->Is(IrOp::ShareRead) && inst->GetSrcDef(1) && inst->GetSrcDef(1)->DstType() == RegType::Lds;
  if (readsLds || (inst->Is(IrOp::ShareWrite, IrOp::Phi) && inst->DstType() == RegType::Lds)) {
    block.flags.Set(BlockFlag::UsesLds);
  }
  const bool splits =
      compiler_.IsOptionEnabled(Option::SplitIntoScalars) || compiler_.IsOptionEnabled(Option::PresplitChannels);
  if (splits && inst->Has(OpTrait::AluClass) && IsTransCapableOp(*inst) && inst->Info().layout.Has(OpLayout::Dst) &&
      inst->IsFlaggedTypeDst() && !inst->flags.HasAny(InstFlag::PinnedDst | InstFlag::NoRegister) &&
      !Has(*inst, GroupTrait::NoScalarSplit) && inst->WrittenChannels().Count() > 1) {
    if (SCInst* const first = SplitPerChannel(*inst)) inst = first;
  }
  if (inst->Is(IrOp::InterpXY, IrOp::InterpZW)) FailAtMissingHook(compiler_, "the local-data-share operation hook");
  if (inst->Is(IrOp::FetchDescriptor)) {
    inst->mask = kChannelsX;
  } else if (Has(*inst, GroupTrait::SpecialLoad) && inst->numSrcs > 0 && inst->GetSrcDef(1) &&
             inst->GetSrcDef(1)->Is(IrOp::FetchDescriptor)) {
    inst->SetSwizzle(1, kXXXX);
  }
  if (!inst->IsPhi()) LegalizeForGroup(*inst);
  if (inst->Is(IrOp::Export, IrOp::Mov) && inst->GetSrcDef(1) && Has(*inst->GetSrcDef(1), GroupTrait::NoScalarSplit)) {
    inst->mask = ChannelMask::None();
  }
  if (LoadsIndexRegister(KindOf(inst->DstType())) && !Has(*inst, GroupTrait::SpecialLoad)) {
    if (const u32 k = FindIndexLoadOperand(*inst); k != 0 && inst->GetSrcDef(k) != inst->Prev()) {
      CloneDefinitionBefore(*inst, k);
    }
  }
  return *inst;
}

namespace {

// Up the dominators from `from` to `to` (the top when null), the ifs passed lose their predicate mode: a footer goes
// on from its header, and a loop in predicate mode ends the walk.
void ClearPredicateModeUp(SCBlock* from, const SCBlock* to) {
  for (SCBlock* block = from; block && block != to;) {
    if (const SCIfFooterBlock* const footer = block->As<SCIfFooterBlock>(); footer && footer->header) {
      block = footer->header;
      continue;
    }
    if (block->IsPostLoopFooter()) {
      if (const SCLoopFooterBlock* const loop = block->As<SCLoopFooterBlock>(); loop && loop->header) {
        block = loop->header;
        continue;
      }
    }
    if (block->IsIfHeader()) block->flags.Clear(BlockFlag::PredicateMode);
    if (block->IsLoopHeader() && block->flags.Has(BlockFlag::PredicateMode)) return;
    block = block->idom;
  }
}

// An if whose branch diverges runs in predicate mode, unless a loop jump or a memory access beneath it needs the
// branch: the walk up the dominators from there takes the mode off the ifs that it passes.
void MarkPredicatedIf(SCBlock* block) {
  const SCIfHeaderBlock* const header = block->As<SCIfHeaderBlock>();
  if (header && !block->IsStructuredIf() && header->thenBlock && !header->thenBlock->IsAny() &&
      block->flags.Has(BlockFlag::SinkingRefused)) {
    block->flags.Set(BlockFlag::PredicateMode);
  }
  // A jump that lost its loop needs the branch of every if above it.
  if (const SCLoopJumpBlock* const jump = block->As<SCLoopJumpBlock>()) {
    const SCLoopHeaderBlock* const loop = jump->header;
    if (!loop || !loop->isRepeat || !loop->flags.Has(BlockFlag::PredicateMode)) {
      ClearPredicateModeUp(block->idom, loop);
    }
  }
  if (block->flags.Has(BlockFlag::HasMemAccess)) {
    const bool fromDominator = block->IsIfHeader() || block->IsLoopHeader() || block->IsBreakOrContinue();
    ClearPredicateModeUp(fromDominator ? block->idom : block, nullptr);
  }
}

}  // namespace

void SCTargetModel::PrepareUnitForGroups(SCShaderUnit& unit) {
  const bool marksPredicatedIfs = compiler_.IsOptionEnabled(Option::MarkPredicatedIfs);
  if (marksPredicatedIfs) BuildDominatorTree(unit);
  for (SCBlock* block : unit.Blocks()) {
    if (marksPredicatedIfs) MarkPredicatedIf(block);
    for (SCInst* inst = block->BeginMarker()->Next(); inst != block->EndMarker();) {
      if (!inst->IsLive()) {
        inst = inst->Next();
        continue;
      }
      inst = PrepareInstForGroups(*block, *inst).Next();
    }
  }
}

}  // namespace qor::sc
