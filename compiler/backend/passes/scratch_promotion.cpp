// Scratch-array promotion: the decision of how far occupancy may drop, the register layout, and the clean-up.
//
// A shader that spends much of its time in vector memory needs its waves to hide the latency, so the more it does, the
// fewer waves it may give up for the registers. The thresholds are shares of the weighted cycles.
#include "compiler/backend/passes/scratch_promotion.h"

#include <algorithm>

#include "compiler/backend/calls/compile_hooks.h"
#include "compiler/backend/passes/scratch_promotion_pass.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

constexpr u32 kDefaultSelectChainLimit = 8;
constexpr u32 kRewriteSgprs = 8;  // Reserved in the projection for what the rewrite names.

struct OccupancyRule {
  double vmemShare;
  u32 minWaves;  // The promotion may take the occupancy down to this.
};
constexpr OccupancyRule kOccupancyRules[] = {{0.1, 4}, {0.075, 3}, {0.05, 2}};

// The highest register of the file that an operand names, or 0.
void RaiseToOperand(const SCMachineOperand* operand, u32 dwords, u32 offset, i32& sgprHigh, i32& vgprHigh) {
  if (!operand || dwords == 0) return;
  const i32 last = operand->reg + i32(offset / 4 + dwords) - 1;
  if (operand->kind == OperandKind::Sgpr) sgprHigh = std::max(sgprHigh, last);
  if (operand->kind == OperandKind::Vgpr) vgprHigh = std::max(vgprHigh, last);
}

// The registers that assignment handed out, and those that the program names outright.
void FindHighestRegisters(const SCCfg& cfg, i32& sgprHigh, i32& vgprHigh) {
  for (const SCMachineBlock* block : cfg.Blocks()) {
    for (const SCMachineInst* inst : block->Insts()) {
      for (const SCMachineOperand* dst : inst->Dsts()) {
        if (dst) RaiseToOperand(dst, dst->Dwords(), 0, sgprHigh, vgprHigh);
      }
      for (const SCMachineSrcSlot& slot : inst->Srcs()) {
        RaiseToOperand(slot.operand, slot.Dwords(), slot.offset, sgprHigh, vgprHigh);
      }
    }
  }
}

bool LeavesScratchInUse(const SCMachineInst* inst) {
  return inst->IsLoad() || inst->IsStore() || inst->IsAtomic() || inst->Is(Op::Call, Op::STrap);
}

}  // namespace

SCScratchArrayPromotion::SCScratchArrayPromotion(SCCfg& cfg) : SCScratchArrayPromotion(cfg, RegistersLater{}) {
  FindHighestRegisters(cfg, sgprHigh, vgprHigh);
  registersFound = true;
}

SCScratchArrayPromotion::SCScratchArrayPromotion(SCCfg& cfg, RegistersLater)
    : compiler(cfg.Compiler()),
      cfg(cfg),
      candidateTable(compiler.PassArena()),
      candidates(compiler.PassArena()),
      accesses(compiler.PassArena()),
      order(compiler.PassArena()),
      sgprBudget(i32(compiler.Isa().GetAvailableSgprs())),
      vgprBudget(i32(compiler.Isa().GetAvailableVgprs())) {
  selectChainLimit =
      compiler.Chip().tuning.selectChainLimit ? compiler.Chip().tuning.selectChainLimit : kDefaultSelectChainLimit;
}

SCScratchCandidate* SCScratchArrayPromotion::GetCandidate(u32 segment) {
  if (SCScratchCandidate* const* found = candidateTable.Find(segment)) return *found;
  SCScratchCandidate* const candidate = compiler.PassArena().New<SCScratchCandidate>();
  candidate->segment = segment;
  const auto& segments = compiler.Builder().scratchSegments;
  if (segment < segments.size()) {
    candidate->segmentOffset = segments[segment].offset;
    candidate->dwords = segments[segment].size * segments[segment].count;
  }
  candidateTable.Insert(segment, candidate);
  candidates.push_back(candidate);
  return candidate;
}

// Promotable first; then the small, the little indexed and the often used.
void SCScratchArrayPromotion::SortCandidates() {
  std::ranges::stable_sort(candidates, [](const SCScratchCandidate* a, const SCScratchCandidate* b) {
    if (a->promotable != b->promotable) return a->promotable;
    if (!a->promotable) return false;
    if (a->dwords != b->dwords) return a->dwords < b->dwords;
    if (a->dynamicWeight != b->dynamicWeight) return a->dynamicWeight < b->dynamicWeight;
    return a->staticWeight > b->staticWeight;
  });
}

// Every token that a promoted access reads must come from an instruction of the same segment that the rewrite gives a
// tuple; a segment whose values arrive some other way stays in memory.
void SCScratchArrayPromotion::RejectUntiedAccesses() {
  for (const SCMachineInst* inst : accesses) {
    const SCScratchAccessRecord* const record = RecordOf(inst);
    if (!record || !record->candidate->promotable || inst->Is(Op::InitOpnd)) continue;
    for (const SCMachineSrcSlot& slot : inst->Srcs()) {
      if (!slot.operand || slot.operand->kind != OperandKind::ScratchToken) continue;
      const SCMachineInst* const def = slot.operand->def;
      const SCScratchAccessRecord* const source = def ? RecordOf(def) : nullptr;
      if (!source || source->candidate != record->candidate || !FindDstScratchToken(def)) {
        record->candidate->promotable = false;
      }
    }
  }
}

// A per-lane index costs a compare and a select for every element at every access, which pays only by taking the
// latency of scratch memory off the timeline. While another segment stays in memory its accesses keep that latency and
// the scratch set-up, and the promoted array's own loads would have overlapped them: the chains are then pure cost.
void SCScratchArrayPromotion::KeepPerLaneArraysBesideScratch() {
  const bool scratchStays = std::ranges::any_of(accesses, [](const SCMachineInst* inst) {
    const SCScratchAccessRecord* const record = RecordOf(inst);
    return record && !record->candidate->promotable && LeavesScratchInUse(inst);
  });
  if (!scratchStays) return;
  for (SCScratchCandidate* candidate : candidates) {
    if (candidate->indexedPerLane) candidate->promotable = false;
  }
}

// An array whose per-lane accesses cost more in registers than in memory stays in memory.
void SCScratchArrayPromotion::RejectCostlyPerLaneIndices() {
  for (SCScratchCandidate* candidate : candidates) {
    if (candidate->perLaneRegisterCycles > candidate->perLaneScratchCycles) candidate->promotable = false;
  }
}

bool SCScratchArrayPromotion::LayOutRegisters() {
  sgprIndex = u32(sgprHigh) + 1;
  u32 top;
  if (allIndicesUniform) {
    const u32 c = u32(sgprHigh) + 2;
    if (c % 2 == 0) {
      sgprMaskPair = c;
      sgprReadLane = c + 2;
    } else {
      sgprReadLane = c;
      sgprMaskPair = c + 1;
    }
    sgprM0Save = top = u32(sgprHigh) + 5;
  } else {
    u32 c = u32(sgprHigh) + 1;
    if (!noIndexUniform) sgprReadLane = c = u32(sgprHigh) + 2;
    if (c % 2 == 0) sgprM0Save = ++c;
    sgprPairA = ++c;
    sgprPairB = c += 2;
    sgprMaskPair = c += 2;
    c += 1;
    if (sgprM0Save == kNone) sgprM0Save = ++c;
    top = c;
  }
  if (i32(top) >= sgprBudget) return false;
  if (perLaneIndexedMoves) {
    vgprIndex = ++vgprHigh;
  } else if (perLaneChainSelects) {
    vgprSelect = ++vgprHigh;
  }
  return vgprHigh < vgprBudget;
}

u32 SCScratchArrayPromotion::TargetWaves(u32 wavesNow, u32 wavesAfter) const {
  const auto rule = std::ranges::find_if(kOccupancyRules, [&](const OccupancyRule& r) {
    return vmemCycles > totalCycles * r.vmemShare || (r.minWaves == 2 && smemCycles > totalCycles * r.vmemShare);
  });
  if (rule != std::end(kOccupancyRules)) return wavesAfter >= rule->minWaves ? wavesAfter : wavesNow;
  return wavesAfter == 1 && otherCycles > savedCycles ? wavesNow : wavesAfter;
}

bool SCScratchArrayPromotion::Run() {
  // Without scratch tokens there is nothing to analyse, and the pass only ends.
  scratchTokensSeen = FindScratchTokens();
  if (!scratchTokensSeen) return Finish(false);
  if (!registersFound) {
    FindHighestRegisters(cfg, sgprHigh, vgprHigh);
    registersFound = true;
  }
  Analyse();

  bool anyPromotable = false;
  for (SCScratchCandidate* candidate : candidates) {
    if (!candidate->promotable) continue;
    anyPromotable = true;
    if (candidate->dynamicWeight == 0 && candidate->highestByte < candidate->dwords * 4) {
      candidate->dwords = (candidate->highestByte + 3) / 4;
    }
  }
  if (!anyPromotable) return Finish(false);
  RejectUntiedAccesses();
  RejectCostlyPerLaneIndices();
  KeepPerLaneArraysBesideScratch();
  for (SCScratchCandidate* candidate : candidates) {
    if (candidate->promotable) FindReadDwords(*candidate);
  }
  SortCandidates();

  // What the promotion would cost in registers, and what it would save in vector memory.
  i32 projected = vgprHigh;
  bool fits = false;
  u32 needIndex = 0;
  for (const SCScratchCandidate* candidate : candidates) {
    if (!candidate->promotable || projected + i32(candidate->Registers()) >= vgprBudget) continue;
    const double saved = double(candidate->staticWeight + candidate->dynamicWeight);
    vmemCycles -= saved;
    totalCycles -= saved;
    projected += i32(candidate->Registers());
    fits = true;
    if (candidate->dynamicWeight != 0) needIndex = 1;
  }
  if (!fits) return Finish(false);

  const SCIsaGeneration& isa = compiler.Isa();
  const u32 wavesNow = isa.GetWavesForRegisters(u32(sgprHigh) + 1, u32(vgprHigh) + 1);
  const u32 wavesAfter = isa.GetWavesForRegisters(u32(sgprHigh) + 1 + kRewriteSgprs, u32(projected) + 1 + needIndex);
  const u32 target = TargetWaves(wavesNow, wavesAfter);
  vgprBudget = i32(isa.GetVgprLimitForWaves(target));
  sgprBudget = i32(isa.GetSgprLimitForWaves(target));

  FindPerLaneRegisters();
  if (anyDynamicIndex && !LayOutRegisters()) return Finish(false);

  bool assigned = false;
  for (SCScratchCandidate* candidate : candidates) {
    if (!candidate->promotable) continue;
    // The loads of a tuple that keeps only some dwords must select them; a chain that cannot build its result in the
    // load's destination takes a register of its own.
    if (candidate->readDwords != 0 && candidate->chainNeedsSelect && vgprSelect < 0) {
      if (vgprHigh + 1 + i32(candidate->Registers()) < vgprBudget) {
        vgprSelect = ++vgprHigh;
      } else {
        candidate->readDwords = 0;
      }
    }
    if (vgprHigh + i32(candidate->Registers()) < vgprBudget) {
      candidate->firstVgpr = vgprHigh + 1;
      vgprHigh += i32(candidate->Registers());
      assigned = true;
    } else {
      candidate->promotable = false;
    }
  }
  if (!assigned) return Finish(false);

  for (SCMachineInst* inst : accesses) {
    SCScratchAccessRecord* const record = RecordOf(inst);
    if (!record || !record->candidate->promotable || !FindDstScratchToken(inst)) continue;
    record->tuple = NewVgpr(record->candidate->firstVgpr, record->candidate->Registers() * 4);
  }
  // Accesses are in forward order, so a load sees the tuple of the store before it; phis are filled in afterwards.
  for (u32 k = 0; k < accesses.size(); ++k) {
    SCMachineInst* const inst = accesses[k];
    const SCScratchAccessRecord* const record = RecordOf(inst);
    if (!record || !record->candidate->promotable) continue;
    if (inst->IsLoad()) {
      RewriteLoad(inst);
    } else if (inst->IsStore()) {
      RewriteStore(inst);
    } else if (inst->Is(Op::InitOpnd, Op::MemMerge, Op::Merge, Op::Phi)) {
      CloneTokenJoin(inst);
    }
  }
  for (SCMachineInst* inst : accesses) {
    const SCScratchAccessRecord* const record = RecordOf(inst);
    if (record && record->candidate->promotable && inst->Is(Op::MemMerge, Op::Merge, Op::Phi)) FillCloneSources(inst);
  }
  Finish(true);
  UpdateRegisterCounts();
  return true;
}

bool SCScratchArrayPromotion::Finish(bool apply) {
  bool remaining = false, flatSeen = false, changed = false;
  SCMachineInst* setup = nullptr;
  for (SCMachineInst* inst : accesses) {
    const SCScratchAccessRecord* const record = RecordOf(inst);
    if (!record) {
      flatSeen |= inst->IsFlatForm();
      continue;
    }
    inst->passData = nullptr;
    if (inst->IsBuffer() && !setup) setup = FindScratchSetup(inst);
    if (apply && record->candidate->promotable) {
      inst->SetKept(false);
      inst->Unlink();
      changed = true;
    } else if (LeavesScratchInUse(inst)) {
      remaining = true;
    }
  }
  for (SCMachineBlock* block : cfg.Blocks()) block->passData = nullptr;

  if (!remaining && scratchTokensSeen) {
    remaining = std::ranges::any_of(cfg.Blocks(), [](const SCMachineBlock* block) {
      return std::ranges::any_of(block->Insts(), [](const SCMachineInst* inst) {
        return LeavesScratchInUse(inst) && (FindSrcScratchToken(inst) || FindDstScratchToken(inst));
      });
    });
  }
  if (remaining) return changed;
  // Without segments the driver gives no scratch descriptor, so a set-up that stays keeps them.
  const bool hasSetup = cfg.scratchDescriptorInput || cfg.scratchOffsetInput;
  if (!hasSetup) {
    compiler.Builder().scratchSegments.clear();
  } else if (!flatSeen && RemoveScratchSetup(setup ? setup : FindRecordedScratchSetup())) {
    compiler.Builder().scratchSegments.clear();
    return true;
  }
  return changed;
}

void SCScratchArrayPromotion::UpdateRegisterCounts() {
  compiler.Builder().RaiseRegisterCounts(u32(sgprHigh) + 1, u32(vgprHigh) + 1);
}

// The program's scratch accesses read the descriptor and the wave's offset from the copies that the register
// assignment set up for spill code.
SCMachineInst* SCScratchArrayPromotion::FindScratchSetup(const SCMachineInst* access) const {
  const i32 descriptor = access->GetResourceSrcIndex();
  const SCMachineInst* const def = descriptor >= 0 ? access->GetSrcDef(u32(descriptor)) : nullptr;
  return def && def->Is(Op::Merge) && def->GetNumDsts() == 2 ? const_cast<SCMachineInst*>(def) : nullptr;
}

// The set-up that register assignment made of the two inputs, when no access of the program led to it; null when
// there is none.
SCMachineInst* SCScratchArrayPromotion::FindRecordedScratchSetup() const {
  for (SCMachineBlock* block : cfg.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      if (inst->Is(Op::Merge) && inst->GetNumDsts() == 2 && inst->GetNumSrcSlots() == 2 &&
          inst->GetSrcDef(0) == cfg.scratchDescriptorInput && inst->GetSrcDef(1) == cfg.scratchOffsetInput) {
        return inst;
      }
    }
  }
  return nullptr;
}

// Removes the set-up and what only it reads: the copies, the descriptor's load and the two inputs. Without a set-up,
// the inputs that nothing reads go.
bool SCScratchArrayPromotion::RemoveScratchSetup(SCMachineInst* setup) {
  if (cfg.hasCalls) return false;  // The called functions take the set-up's registers.
  SCHashMap<const SCMachineInst*, u32> readers(compiler.PassArena());
  for (const SCMachineBlock* block : cfg.Blocks()) {
    for (const SCMachineInst* inst : block->Insts()) {
      for (const SCMachineSrcSlot& slot : inst->Srcs()) {
        if (slot.operand && slot.operand->def) ++readers[slot.operand->def];
      }
    }
  }
  // The generation may keep the offset, which then stays as it is.
  const SCCompileHooks* const hooks = compiler.shader.hooks;
  const bool keepsOffset = hooks && hooks->KeepsSecondSystemInput();
  SCMachineInst* const inputs[] = {cfg.scratchDescriptorInput, keepsOffset ? nullptr : cfg.scratchOffsetInput};
  const auto isInput = [&](const SCMachineInst* inst) { return std::ranges::find(inputs, inst) != std::end(inputs); };
  for (SCMachineInst* input : inputs) {
    if (input) input->SetKept(false);
  }
  // The copies of the set-up's registers that nothing reads go first.
  SCArenaVector<SCMachineInst*> work(compiler.PassArena());
  if (setup) {
    work.push_back(setup);
    for (const SCMachineBlock* block : cfg.Blocks()) {
      for (SCMachineInst* inst : block->Insts()) {
        const SCMachineInst* const def = inst->Is(Op::SMovB32) ? inst->GetSrcDef(0) : nullptr;
        if (def == setup && readers.Get(inst, 0) == 0) work.push_back(inst);
      }
    }
  } else {
    for (SCMachineInst* input : inputs) {
      if (input) work.push_back(input);
    }
  }
  while (!work.empty()) {
    SCMachineInst* const inst = work.pop_back();
    if (!inst->IsLinked() || inst->IsKept() || readers.Get(inst, 0) != 0) continue;
    inst->Unlink();
    for (const SCMachineSrcSlot& slot : inst->Srcs()) {
      SCMachineInst* const def = slot.operand ? slot.operand->def : nullptr;
      if (!def || --readers[def] != 0) continue;
      if (def->IsSalu() || def->IsScalarMemory() || def->Is(Op::Merge) || isInput(def)) work.push_back(def);
    }
  }
  if (cfg.scratchDescriptorInput && !cfg.scratchDescriptorInput->IsLinked()) cfg.SetScratchDescriptorInput(nullptr);
  if (cfg.scratchOffsetInput && !cfg.scratchOffsetInput->IsLinked()) cfg.SetScratchOffsetInput(nullptr);
  for (SCMachineInst* input : {cfg.scratchDescriptorInput, cfg.scratchOffsetInput}) {
    if (input) input->SetKept();
  }
  return !cfg.scratchDescriptorInput;
}

bool PromoteScratchArrays(SCCfg& cfg) {
  return SCScratchArrayPromotion(cfg, SCScratchArrayPromotion::RegistersLater{}).Run();
}

}  // namespace qor::sc
