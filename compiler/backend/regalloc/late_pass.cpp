// The order of the register allocator's phases, its budget, and the clean-up that ends it.
#include "compiler/backend/regalloc/late_pass.h"

#include "compiler/backend/regalloc/checker/checker.h"
#include "compiler/backend/regalloc/memory_clauses.h"
#include "compiler/backend/regalloc/spill/spill.h"
#include "compiler/backend/regalloc/steps.h"
#include "compiler/machine/ir/reserved_registers.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

// With the budget cut down for occupancy, this many registers are still left to work in.
constexpr u32 kMinOccupancyBudget = 20;
// A floor under kCalleeSavedCount when the budget is cut. It matters for VGPRs, where 10 are saved
// and 16 takes over; the 20 of the scalar file are above it.
constexpr u32 kMinCalleeRange = 16;
constexpr u32 kOccupancySlack = 10;
// Replaces the file's own reserved count while the budget is worked out; the count subtracted at
// the end is still `reserved`.
constexpr u32 kLdsSpillVgprs = 3;

// A debugger that steps through unoptimised code should not stop at the allocator's copies.
void MarkCopiesAsGenerated(const SCCfg& cfg) {
  for (SCMachineBlock* block : cfg.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      // A move that carries a source line keeps it. Merges are included because ExpandCopies
      // blanks their origin once their moves have taken it over.
      if (inst->Is(Op::VMovB32, Op::SMovB32, Op::Merge) && inst->origin.line == MachineOrigin::kUnknownLine) {
        inst->origin = kGeneratedOrigin;
      }
    }
  }
}

// passData belongs to whichever pass is running, so it is cleared to keep a later one from taking
// these records for its own.
void DropRecords(const SCCfg& cfg) {
  for (SCMachineBlock* block : cfg.Blocks()) {
    block->passData = nullptr;
    for (SCMachineInst* inst : block->Insts()) inst->passData = nullptr;
  }
}

}  // namespace

// Members are initialised in the order of their declaration, and the later ones are built from
// `compiler` and `arena`, so those two have to stay declared ahead of them.
SCLatePass::SCLatePass(SCCfg& cfg)
    : compiler(cfg.Compiler()),
      cfg(cfg),
      arena(compiler.PassArena()),
      functions(arena),
      files{{arena, compiler.Isa().GetAvailableSgprs()}, {arena, compiler.Isa().GetAvailableVgprs()}},
      preserved{SCPreservedAnchors(arena), SCPreservedAnchors(arena)},
      copyHints(compiler.IsOptionEnabled(Option::CopyHints)),
      affinity(arena),
      slotReloads(arena),
      ldsSlotAccesses(arena),
      liveMasks(arena),
      scalarMemorySpill(compiler.IsOptionEnabled(Option::SpillToScalarMemory)) {
  // Any other request leaves the mode at SomeMore. FewestRegisters also overrides the CopyHints
  // option, even where that is switched on.
  const SCAllocatorMode request = compiler.Chip().tuning.allocatorMode;
  if (request == SCAllocatorMode::FewestRegisters) {
    mode = AllocationMode::NoMore;
    copyHints = false;
  } else if (request == SCAllocatorMode::FewestCopies) {
    mode = AllocationMode::All;
  }
}

void SCLatePass::Run() {
  PrepareAllocation(*this);
  // Done either here or near the end, depending on whether spill code may write M0 in between. The
  // answer must not change during the run, or the definitions would be placed twice or not at all.
  if (!M0NeedsCopies()) PlaceM0Definitions(*this);
  std::optional<SCAllocationChecker> checker;
  // Built before the constraints add their copies and before any register is chosen; FindFault
  // then judges the finished moves against that.
  if constexpr (kCheckedBuild) checker.emplace(*this);

  SetUpConstraints(*this);
  const SgprDemands demands{.usesLiveMask = !liveMasks.empty()};
  // Both reserved counts must stand before AllocateFunctions, because GetRegisterBudget subtracts
  // them from what the colouring may hand out.
  files.scalar.reserved = GetReservedSgprCount(compiler, &demands);
  files.vector.reserved = cfg.ldsSpillBase ? 1 : 0;

  AllocateFunctions(*this);
  // With a stack, spills go into the functions' frames, so this has to wait until every function
  // has been allocated.
  if (cfg.hasCalls && compiler.IsOptionEnabled(Option::CallStack)) RemoveScratchOfEmptyStack(*this);
  // The scratch set-up is flagged Unassigned and is itself a listed merge, so it needs its
  // registers before ExpandCopies turns it into moves.
  PlaceSetupRegisters(*this);
  // The slots' reload counts come with their compaction.
  if (cfg.ldsSpillBase && files.vector.spilled && compiler.IsOptionEnabled(Option::CompactSpillSlots)) {
    MoveHotSlotsToLds(*this);
  }
  ExpandCopies(*this);
  MarkIdentityMoves(cfg);
  if (const std::string fault = checker ? checker->FindFault() : ""; !fault.empty()) {
    compiler.Fail(SCError::Internal, "register allocation: " + fault);
  }

  if (files.vector.spilled) BuildStackSlotValues(*this);
  if (compiler.WantsDebugInfo() && compiler.Options().OptimizationLevel() == SCOptimizationLevel::O0) {
    MarkCopiesAsGenerated(cfg);
  }
  if (M0NeedsCopies()) PlaceM0Definitions(*this);
  if (compiler.IsOptionEnabled(Option::Xnack)) RemoveEmptyClauses(cfg);
  DropRecords(cfg);
}

bool SCLatePass::MaySetUpScratch() const {
  const bool hasStack = cfg.hasCalls && compiler.IsOptionEnabled(Option::CallStack);
  return compiler.IsOptionEnabled(Option::RegisterSpilling) || hasStack || compiler.WantsDebugInfo();
}

u32 SCLatePass::GetRegisterBudget(RegFile of) const {
  const SCLateFileState& state = files[of];
  u32 budget = state.regCount;
  if (compiler.IsOptionEnabled(Option::AllocateForOccupancy)) {
    // For SGPRs the preset is the whole file, so `wanted` exceeds it and the final min restores
    // it: only the VGPR budget is ever cut.
    const u32 preset = of == RegFile::Vector ? state.presetEnd : state.regCount;
    const u32 setAside = of == RegFile::Vector && state.reserved != 0 ? kLdsSpillVgprs : state.reserved;
    const u32 least = setAside + std::max(preset, kMinOccupancyBudget);
    u32 wanted = std::max(std::max(kCalleeSavedCount[of], kMinCalleeRange) + preset, least);
    // With presetEnd 4 and nothing reserved, `least` is 20 and `wanted` is max(16 + 4, 20) = 20,
    // which the slack raises to 30. With one VGPR reserved, `least` is 23, `wanted` becomes 33,
    // and 32 are left to colour with.
    if (wanted < least + kOccupancySlack) wanted += kOccupancySlack;
    budget = std::min(wanted, budget);
  }
  // A budget that the reserved registers fill leaves nothing to colour with, and the main function's reserved
  // registers, counted down from its end, would lie below register 0.
  if (budget <= state.reserved) compiler.Fail(SCError::OutOfRegisters);
  return budget - state.reserved;
}

// The main function takes them from the top of its budget, a called one from those that it saves anyway.
RegLocation SCLatePass::GetReservedRegister(RegFile of, i16 which) const {
  const u32 index = which == RegLocation::kSecondReserved ? 1 : 0;
  // The scalar file has no second register, so asking for it yields an invalid location, as does a
  // called function with no preserved register left.
  if (!function->reservedRegs[of][index]) FindReservedRegisters(of);
  return function->reservedRegs[of][index].value_or(RegLocation{});
}

// Both at once, so that they are taken from one set. One that has been handed out stays, and the other keeps off it;
// where there is none yet, the next question looks again.
void SCLatePass::FindReservedRegisters(RegFile of) const {
  std::array<std::optional<RegLocation>, 2>& known = function->reservedRegs[of];
  const u32 count = of == RegFile::Vector ? 2 : 1;
  if (function->region->isMain) {
    for (u32 i = 0; i < count; ++i) {
      // A VGPR budget of 30 gives registers 29 and 28.
      if (!known[i]) known[i] = RegLocation::Of(GetRegisterBudget(of) - 1 - i);
    }
    return;
  }
  const SCFunctionInterface& interface = function->Interface();
  SCBitVector candidates(arena, of == RegFile::Scalar ? interface.preservedScalar : interface.preservedVector);
  for (const std::optional<RegLocation>& each : known) {
    if (each) candidates.Clear(u32(each->reg));
  }
  for (u32 i = 0; i < count; ++i) {
    const u32 reg = candidates.FindFirstSet();
    // If register 40 is already known as the first, it was cleared above, and the second becomes
    // the next preserved one, say 41.
    if (known[i] || reg == SCBitVector::kNone) continue;
    known[i] = RegLocation::Of(reg);
    candidates.Clear(reg);
  }
}

DestinationPreference SCLatePass::GetConstraintPreference(const SCMachineInst* inst, u32 index) const {
  const SCLateDstInfo& info = LateInfo(inst).dsts[index];
  DestinationPreference preference;
  switch (info.constraint) {
    case DstConstraint::Fixed:
      preference.valid = preference.hard = true;
      // Taken from the destination itself, which need not lie in the file being coloured.
      preference.file = FileOf(inst->GetDst(index));
      preference.location = RegLocation::Of(info.fixedReg);
      break;
    case DstConstraint::MustTie:
    case DstConstraint::WishTie:
      // Set even if the source turns out not to be a register of this file, so `valid` has to be
      // tested before `hard`.
      preference.hard = info.IsHard();
      if (const SCMachineSrcSlot src = inst->GetSrcSlot(info.tiedSrc); const auto first = SourceVirtualReg(src, file)) {
        preference.valid = true;
        preference.file = file;
        preference.sourceVirtualReg = first;
        preference.location = RegLocation{State().assignment[*first].reg};
        preference.dwords = src.Dwords();
      }
      break;
    case DstConstraint::None: break;
  }
  return preference;
}

DestinationPreference SCLatePass::GetDestinationPreference(const SCMachineInst* inst, u32 index, bool reuse) const {
  DestinationPreference preference = GetConstraintPreference(inst, index);
  // The recorded location replaces the constraint's, while the file, the dwords and the tied
  // source stay as the constraint left them. The spilling walk may record a marker instead of a
  // register, which is resolved only here.
  if (reuse) {
    const RegLocation recorded = LateInfo(inst).dsts[index].location;
    const bool isReserved = recorded.reg == RegLocation::kFirstReserved || recorded.reg == RegLocation::kSecondReserved;
    preference.valid = preference.hard = true;
    preference.location = isReserved ? GetReservedRegister(file, recorded.reg) : recorded;
    return preference;
  }
  if (preference.valid) return preference;
  bool hasPartners = false;
  for (u32 partner : affinity.Find(u32(inst->GetDstRegister(index)))) {
    hasPartners = true;
    const RegLocation location = State().assignment[partner];
    // A partner without a register is passed over, but still counts for hasHints.
    if (!location.IsValid()) continue;
    preference.valid = true;
    preference.hard = false;
    preference.file = file;
    preference.location = RegLocation{location.reg};
    return preference;
  }
  preference.hasHints = hasPartners;
  return preference;
}

void SCLatePass::SeedUsedRegisters(RegFile of) {
  const SCFunctionInterface& interface = function->Interface();
  files[of].usedRegs.CopyFrom(of == RegFile::Scalar ? interface.writtenScalar : interface.writtenVector);
}

MachineReg SCLatePass::NewRegister(RegFile of, u32 size) {
  SCRegNumbering& numbering = function->numbering[of];
  const u32 first = numbering.nextReg;
  // The size is in bytes and rounded up to dwords: 6 bytes take two numbers. globalEnd is moved to
  // the same end as nextReg.
  numbering.globalEnd = numbering.nextReg += (size + 3) / 4;
  return {VirtualKind(of), i32(first), size};
}

void MarkIdentityMoves(const SCCfg& cfg) {
  for (SCMachineBlock* block : cfg.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      if (!IsPlainMove(*inst) || !FileOf(inst->GetDst())) continue;
      const SCMachineSrcSlot src = inst->GetSrcSlot(0);
      if (src.operand->kind == inst->GetDstKind() && src.FirstReg() == inst->GetDstRegister()) {
        // The move stays in its block and is only flagged. This needs final registers on both
        // sides, so it runs after ExpandCopies.
        inst->flags.Set(MachineInstFlag::Elidable);
      }
    }
  }
}

void AllocateRegisters(SCCfg& cfg) { SCLatePass(cfg).Run(); }

}  // namespace qor::sc
