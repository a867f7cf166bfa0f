// Finds the copies of a coloured file, builds its interference graph, and merges the two sides of as many as possible.
#include "compiler/backend/regalloc/merge/merge_pairs.h"

#include "compiler/backend/regalloc/function_walk.h"
#include "compiler/backend/regalloc/late_pass.h"
#include "compiler/backend/regalloc/merge/tuple_merger.h"
#include "compiler/machine/cfg/function_interface.h"
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kMaxCopyDwords = 8;
constexpr u32 kManyCandidates = 1000;
constexpr u32 kMaxSweepsOverMany = 25;

constexpr u32 kMinSpareRegs = 12;
constexpr u32 kOccupancyFileRegs = 256;
constexpr u32 kQuad = 4;
constexpr u32 kOctet = 8;

bool IsPlainCopy(const SCMachineInst* inst) {
  return inst->GetNumDsts() == 1 && (inst->Is(Merge) || IsPlainMove(*inst));
}

u32 UsedRegisterCount(const SCLateFileState& state) {
  return state.usedRegs.IsEmpty() ? 1 : state.usedRegs.FindLastSet() + 1;
}

// The registers that a wave may take while as many waves run as `used` registers allow, counted in a file of
// kOccupancyFileRegs registers: vector registers in quads, scalar ones in octets of twice as many quads.
u32 SameOccupancyRegs(const SCIsaGeneration& isa, RegFile file, u32 used) {
  const bool isVector = file == RegFile::Vector;
  const u32 granted = isVector ? AlignUp(used, kQuad) : (used + kOctet - 1) / kQuad * kOctet;
  const u32 waves = std::min(kOccupancyFileRegs / granted, isa.WaveSlotCount());
  const u32 perWave = kOccupancyFileRegs / waves;
  return isVector ? AlignDown(perWave, kQuad) : perWave / kQuad * kOctet;
}

class PairMerging {
 public:
  explicit PairMerging(SCLatePass& pass)
      : pass_(pass),
        state_(pass.State()),
        arena_(pass.compiler.AnalysisArena()),
        same_(arena_),
        tied_(arena_),
        wideDestinations_(arena_),
        single_(arena_),
        wide_(arena_),
        kept_(arena_, pass.Numbering().nextReg),
        operands_(arena_) {}

  void Run() {
    MarkKeptValues();
    // From the last block to the first, which is the order in which the copies are tried.
    for (auto block = pass_.function->blocks.rbegin(); block != pass_.function->blocks.rend(); ++block) {
      for (const SCMachineInst* inst : (*block)->Insts()) {
        CollectCopies(inst);
        CollectDestinations(inst);
      }
    }
    if (single_.empty() && wide_.empty()) return;

    SCInterferenceGraph graph(arena_, pass_.Numbering().nextReg);
    const u32 target = GetRecolorTarget(pass_);
    const SCBitVector forbidden = SeedColours(graph, target);
    const SCBitVector merged = MergedNodes(graph.size());
    graph.KeepListsOnlyOf(merged);
    SCLiveInterference live(graph);
    for (const SCMachineBlock* block : pass_.function->blocks) AddInterference(graph, block, live);
    live.Finish();

    SCTupleMerger merger(graph, state_.conflicts, forbidden, target);
    for (const CopiedRun& run : tied_) merger.MergeRegisterTuples(run);
    for (const CopiedRun& run : same_) merger.MergeRegisterTuples(run);
    single_.append(wide_);
    // Merging the copies that agree already can have moved their neighbours.
    if (RecolorCopies(merger, single_) || !same_.empty()) WriteBackRegisters(graph);
    if (pass_.mode == AllocationMode::SameOccupancy && UsedCount() == target) state_.mayTakeSpareReg = false;
  }

 private:
  // The parts of a copy, laid out from the first dword of its destination.
  struct Candidate {
    u32 node;
    std::span<const CopiedRun> parts;
  };

  bool HasWholeRegister(u32 dword) const {
    return state_.assignment[dword].IsValid() && !state_.assignment[dword].IsLane();
  }

  // The first dword of a value of this file that a copy reads whole dwords of. What the preparation made as a copy
  // that must stay one, an undefined value and a return address are not merged with.
  std::optional<u32> CopySource(const SCMachineSrcSlot& slot) const {
    return ComesFromKeptCopy(slot) ? std::nullopt : CopiedDword(slot);
  }

  // A copy that must stay one still holds the value of its source.
  std::optional<u32> CopiedDword(const SCMachineSrcSlot& slot) const {
    if (!slot.operand || slot.operand->kind != VirtualKind(pass_.file)) return std::nullopt;
    const std::optional<u32> first = SourceVirtualReg(slot, pass_.file);
    if (!first || slot.offset % 4 != 0 || slot.size % 4 != 0 || !HasWholeRegister(*first)) return std::nullopt;
    return first;
  }

  bool ComesFromKeptCopy(const SCMachineSrcSlot& slot) const {
    if (!slot.operand) return false;
    if (slot.operand->def && slot.operand->def->flags.Has(MachineInstFlag::Flag4)) return true;
    const std::optional<u32> first = SourceVirtualReg(slot, pass_.file);
    return first && *first < kept_.size() && kept_.Test(*first);
  }

  bool IsKeptCopy(const SCMachineInst* inst) const {
    if (inst->flags.Has(MachineInstFlag::Flag4)) return true;
    if (!inst->Is(Merge) && !inst->IsPhi()) return false;
    return std::ranges::any_of(inst->Srcs(), [&](const SCMachineSrcSlot& slot) { return ComesFromKeptCopy(slot); });
  }

  // A merge or a phi that takes in a copy that must stay one is such a copy itself, and so is one that takes in that
  // merge or phi: a phi of a loop can take in its own result.
  void MarkKeptValues() {
    for (bool grew = true; grew;) {
      grew = false;
      ForEachInst(pass_, [&](const SCMachineInst* inst) {
        if (!IsKeptCopy(inst)) return;
        ForEachDestination(inst, pass_.file, [&](u32, u32 first, u32 count) {
          for (u32 dword = first; dword < first + count && dword < kept_.size(); ++dword) {
            grew |= !kept_.Test(dword);
            kept_.Set(dword);
          }
        });
      });
    }
  }

  // Calls visit(run) for each part of a move or a merge that comes from this file.
  void ForEachCopiedRun(const SCMachineInst* inst, const SCMachineOperand* dst, bool keptToo, auto visit) const {
    if (dst->kind != VirtualKind(pass_.file) || !HasWholeRegister(u32(dst->reg))) return;
    u32 offset = 0;
    for (const SCMachineSrcSlot& slot : inst->Srcs()) {
      if (offset % 4 != 0 || offset + slot.size > dst->size) return;
      if (const std::optional<u32> from = keptToo ? CopiedDword(slot) : CopySource(slot))
        visit(CopiedRun{u32(dst->reg) + offset / 4, *from, slot.Dwords()});
      offset += slot.size;
    }
  }

  bool IsCopyOpcode(const SCMachineInst* inst) const {
    if (inst->Is(Merge) || inst->IsPhi()) return true;
    return pass_.file == RegFile::Scalar ? inst->Is(SMovB32, SMovB64) : inst->Is(VMovB32, VMovB64);
  }

  // A phi's source is a plain register of this file, read at its full width.
  bool IsPlainPhiSource(const SCMachineInst* phi, const SCMachineSrcSlot& slot) const {
    return slot.operand && slot.operand->kind == VirtualKind(pass_.file) && slot.offset == 0 &&
           slot.size == slot.operand->size && slot.size == phi->GetDst()->size;
  }

  void CollectCopies(const SCMachineInst* inst) {
    if (!IsCopyOpcode(inst) || inst->GetNumDsts() != 1 || IsKeptCopy(inst)) return;
    // A move that is kept apart from its source on purpose.
    if (!inst->Is(Merge) && !inst->IsPhi() && LateInfo(inst).Has(LateInstFlag::NoAffinity)) return;
    if (!inst->IsLinked() || LateInfo(inst).Has(LateInstFlag::Unassigned)) return;
    const SCMachineOperand* const dst = inst->GetDst();
    if (!dst || dst->kind != VirtualKind(pass_.file) || dst->Dwords() > kMaxCopyDwords) return;

    if (inst->IsPhi()) return CollectPhi(inst);
    SCArenaVector<CopiedRun> parts(arena_);
    bool moves = false;
    ForEachCopiedRun(inst, dst, false, [&](CopiedRun run) {
      parts.push_back(run);
      const bool agrees = state_.assignment[run.to] == state_.assignment[run.from];
      if (agrees) same_.push_back(run);
      moves |= !agrees;
    });
    if (moves) (dst->Dwords() == 1 ? single_ : wide_).push_back({u32(dst->reg), parts});
  }

  // Every source of a phi is a copy into its destination's registers of its own.
  void CollectPhi(const SCMachineInst* phi) {
    const SCMachineOperand* const dst = phi->GetDst();
    if (!HasWholeRegister(u32(dst->reg))) return;
    if (!std::ranges::all_of(phi->Srcs(), [&](const SCMachineSrcSlot& slot) { return IsPlainPhiSource(phi, slot); })) {
      return;
    }
    for (const SCMachineSrcSlot& slot : phi->Srcs()) {
      const std::optional<u32> from = CopySource(slot);
      if (!from) continue;
      const CopiedRun run{u32(dst->reg), *from, dst->Dwords()};
      if (state_.assignment[run.to] == state_.assignment[run.from]) {
        same_.push_back(run);
        continue;
      }
      SCArenaVector<CopiedRun> parts(arena_);
      parts.push_back(run);
      (dst->Dwords() == 1 ? single_ : wide_).push_back({run.to, parts});
    }
  }

  u32 UsedCount() const { return UsedRegisterCount(state_); }

  // Answers the registers that nothing may move to: those from the target on.
  SCBitVector SeedColours(SCInterferenceGraph& graph, u32 target) const {
    SCBitVector forbidden(arena_, state_.regCount);
    forbidden.SetRangeWords(target, forbidden.size() - target);
    for (u32 dword = 0; dword < graph.size(); ++dword) {
      const bool isHardware = dword < pass_.Numbering().firstReg;
      const RegLocation location = isHardware ? RegLocation::Of(dword) : state_.assignment[dword];
      if (location.IsValid()) graph.SetReg(dword, location.reg);
      graph.SetFixed(dword, isHardware || !HasWholeRegister(dword));
    }
    return forbidden;
  }

  void AddInterference(SCInterferenceGraph& graph, const SCMachineBlock* block, SCLiveInterference& live) {
    live.Clear();
    LateInfo(block).liveOut->ForEachMember([&](u32 dword) {
      if (dword < graph.size()) live.Insert(dword);
    });
    const SCMachineInst* inst = block->GetLastInst();
    for (; inst && !inst->IsPhi(); inst = inst->Prev()) {
      operands_.Gather(inst, pass_.file);
      const bool readsEarly = inst->Is(VMovB64);
      assert(LateInfo(inst).Has(LateInstFlag::EarlySource) ||
             std::ranges::none_of(LateInfo(inst).srcs, [](const SCLateSrcInfo& src) { return src.early; }));
      if (readsEarly || LateInfo(inst).Has(LateInstFlag::EarlySource)) {
        for (const auto& [index, first, count] : operands_.srcs) {
          if (readsEarly || LateInfo(inst).srcs[index].early) live.InsertRange(first, count);
        }
      }
      Define(graph, inst, live, IsWholeWave(inst) ? LateInfo(block).parked : nullptr);
      for (const auto& [index, first, count] : operands_.dsts) {
        for (u32 i = 0; i < count; ++i) live.Remove(first + i);
      }
      for (const auto& [index, first, count] : operands_.srcs) live.InsertRange(first, count);
    }
    // The phis are written all at once, so they stay in the set.
    for (; inst; inst = inst->Prev()) {
      operands_.Gather(inst, pass_.file);
      Define(graph, inst, live, LateInfo(block).phiGuard);
    }
  }

  // A dword that is written interferes with all that is live or written with it, but for the one that it is a copy of.
  // The instruction's operands are those gathered.
  void Define(SCInterferenceGraph& graph, const SCMachineInst* inst, SCLiveInterference& live,
              const SCRegSet* alsoHeld) {
    for (const auto& [index, first, count] : operands_.dsts) live.InsertRange(first, count);
    for (const auto& [index, first, count] : operands_.dsts) {
      const SCLateDstInfo& info = LateInfo(inst).dsts[index];
      if (!IsPhysical(inst->GetDst(index))) graph.MakeTuple(first, count, info.alignment);
      if (info.constraint == DstConstraint::Fixed) graph.PinTuple(first);
      for (u32 dword = first; dword < first + count; ++dword) {
        live.Define(dword, OriginalOf(inst, dword));
        if (alsoHeld) graph.AddEdges(dword, dword, [&](auto add) { alsoHeld->ForEachMember(add); });
      }
    }
  }

  // The dword that this one is a copy of, or itself.
  u32 OriginalOf(const SCMachineInst* inst, u32 dword) const {
    u32 original = dword;
    if (!IsPlainCopy(inst)) return original;
    ForEachCopiedRun(inst, inst->GetDst(), true, [&](CopiedRun run) {
      if (dword - run.to < run.dwords) original = run.from + dword - run.to;
    });
    return original;
  }

  // The pairs that must be tied, and the destinations of more than one dword.
  void CollectDestinations(const SCMachineInst* inst) {
    ForEachDestination(inst, pass_.file, [&](u32 index, u32 first, u32 count) {
      if (count > 1) wideDestinations_.push_back({first, count});
      assert(LateInfo(inst).Has(LateInstFlag::TiedDestination) ||
             LateInfo(inst).dsts[index].constraint != DstConstraint::MustTie);
      if (!LateInfo(inst).Has(LateInstFlag::TiedDestination)) return;
      const SCLateDstInfo& info = LateInfo(inst).dsts[index];
      if (info.constraint != DstConstraint::MustTie) return;
      const SCMachineSrcSlot slot = inst->GetSrcSlot(info.tiedSrc);
      const std::optional<u32> from = SourceVirtualReg(slot, pass_.file);
      if (from) tied_.push_back({first, *from, std::min(count, slot.Dwords())});
    });
  }

  // The nodes that merging looks at or unites: both sides of each copy and tied pair, and every dword of a destination
  // that holds one of them or another such dword, as any of these destinations may be the tuple that a merge lays
  // out. Only their neighbour lists are asked for.
  SCBitVector MergedNodes(u32 nodeCount) const {
    SCBitVector merged(arena_, nodeCount);
    const auto markRun = [&](const CopiedRun& run) {
      merged.SetRangeWords(run.to, run.dwords);
      merged.SetRangeWords(run.from, run.dwords);
    };
    for (const SCArenaVector<CopiedRun>* runs : {&same_, &tied_}) std::ranges::for_each(*runs, markRun);
    for (const SCArenaVector<Candidate>* candidates : {&single_, &wide_}) {
      for (const Candidate& candidate : *candidates) std::ranges::for_each(candidate.parts, markRun);
    }
    for (bool grew = true; grew;) {
      grew = false;
      for (const auto& [first, count] : wideDestinations_) {
        if (merged.IsRangeFree(first, count) || IsRangeFull(merged, first, count)) continue;
        merged.SetRangeWords(first, count);
        grew = true;
      }
    }
    return merged;
  }

  static bool IsRangeFull(const SCBitVector& bits, u32 first, u32 count) {
    for (u32 bit = first; bit < first + count; ++bit) {
      if (!bits.Test(bit)) return false;
    }
    return true;
  }

  // One merge can make room for another, so those that fail are tried again.
  static bool RecolorCopies(SCTupleMerger& merger, SCArenaVector<Candidate>& open) {
    const u32 count = open.size();
    for (u32 sweep = 1, total = 0;; ++sweep) {
      u32 successes = 0;
      open.RemoveIf([&](const Candidate& candidate) {
        const CoalesceResult result = merger.CoalesceRegisterTuples(candidate.node, candidate.parts);
        successes += IsSuccess(result);
        return IsSettled(result);
      });
      total += successes;
      const bool gainsLittle = count > kManyCandidates && (sweep == kMaxSweepsOverMany || 100 * successes < count);
      if (successes == 0 || gainsLittle) return total != 0;
    }
  }

  // A register that the merges have emptied is used no more, unless an operand names it or a call writes it.
  void WriteBackRegisters(SCInterferenceGraph& graph) {
    const u32 first = pass_.Numbering().firstReg;
    SCBitVector emptied(arena_, state_.usedRegs.size());
    for (u32 dword = first; dword < graph.size(); ++dword) {
      if (HasWholeRegister(dword)) emptied.Set(u32(state_.assignment[dword].reg));
    }
    for (u32 dword = first; dword < graph.size(); ++dword) {
      if (!HasWholeRegister(dword)) continue;
      const u32 reg = u32(graph.RegOf(dword));
      state_.assignment[dword] = RegLocation::Of(reg);
      state_.usedRegs.Set(reg);
    }
    for (u32 dword = first; dword < graph.size(); ++dword) {
      if (state_.assignment[dword].IsValid()) emptied.Clear(u32(state_.assignment[dword].reg));
    }
    ForEachInst(pass_, [&](const SCMachineInst* inst) {
      const auto keep = [&](SCMachineSrcSlot slot) {
        if (slot.operand && slot.operand->kind == PhysicalKind(pass_.file)) {
          for (u32 k = 0; k < slot.Dwords() && slot.FirstReg() + k < emptied.size(); ++k) {
            emptied.Clear(slot.FirstReg() + k);
          }
        }
      };
      for (const SCMachineSrcSlot& src : inst->Srcs()) keep(src);
      for (SCMachineOperand* dst : inst->Dsts()) keep(MachineSrc(dst).slot);
    });
    const SCFunctionInterface& interface = pass_.function->Interface();
    for (u32 reg : pass_.file == RegFile::Scalar ? interface.writtenScalar : interface.writtenVector) {
      if (reg < emptied.size()) emptied.Clear(reg);
    }
    for (u32 reg : emptied) state_.usedRegs.Clear(reg);
  }

  SCLatePass& pass_;
  SCLateFileState& state_;
  SCArena& arena_;
  SCArenaVector<CopiedRun> same_;
  SCArenaVector<CopiedRun> tied_;
  SCArenaVector<std::pair<u32, u32>> wideDestinations_;  // First dword and count.
  SCArenaVector<Candidate> single_;
  SCArenaVector<Candidate> wide_;
  SCBitVector kept_;         // The dwords of copies that must stay ones.
  SCFileOperands operands_;  // Of the instruction being walked.
};

}  // namespace

// A copy may take a tenth more registers than the colouring took, at least twelve, by default; no more than it took
// in the fewest-registers mode; what keeps the waves of those it took in the same-occupancy mode; all in the last.
u32 GetRecolorTarget(const SCLatePass& pass) {
  const SCLateFileState& state = pass.State();
  const SCShaderResultBuilder* const builder = pass.compiler.shader.builder;
  const u32 client = !builder ? 0 : pass.file == RegFile::Vector ? builder->vgprLimit : builder->sgprLimit;
  const u32 regLimit = client != 0 && client <= state.regCount ? client : state.regCount;
  const u32 limit = std::min(regLimit - state.reserved, pass.GetRegisterBudget(pass.file));
  const u32 used = std::min(limit, UsedRegisterCount(state));
  switch (pass.mode) {
    case AllocationMode::SomeMore: return std::min(used + std::max(used / 10, kMinSpareRegs), limit);
    case AllocationMode::NoMore: return used;
    case AllocationMode::SameOccupancy: return std::min(limit, SameOccupancyRegs(pass.compiler.Isa(), pass.file, used));
    case AllocationMode::All: return limit;
  }
  return used;
}

void MergePairs(SCLatePass& pass) {
  const bool isComputeVector = pass.file == RegFile::Vector && pass.compiler.Stage() == SCStage::Compute;
  if (pass.mode == AllocationMode::NoMore && isComputeVector) pass.mode = AllocationMode::SameOccupancy;
  PairMerging(pass).Run();
}

}  // namespace qor::sc
