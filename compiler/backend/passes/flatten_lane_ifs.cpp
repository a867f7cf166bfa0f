#include "compiler/backend/passes/flatten_lane_ifs.h"

#include <algorithm>
#include <optional>

#include "compiler/backend/analysis/divergence.h"
#include "compiler/core/compiler.h"
#include "compiler/core/debug_info_map.h"
#include "compiler/machine/cfg/block_order.h"
#include "compiler/machine/cfg/dominators.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/ir/use_map.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using BlockVector = SCMachineBlock::BlockVector;

// Neither side may cost more than this.
constexpr u32 kMaxSideCost = 8;
// What a per-lane branch costs in exec-mask work. A uniform one also branches, and then only one side runs, which
// counts as half of both.
constexpr float kLaneBranchCost = 4.0f;
constexpr float kUniformBranchCost = 5.0f;
constexpr float kUniformSideShare = 0.5f;

// Whether `target` is `from` or one of its dominators.
bool IsDominatorOf(const SCMachineBlock* target, const SCMachineBlock* from) {
  for (; from; from = from->Idom()) {
    if (from == target) return true;
  }
  return false;
}

u32 DwordsOf(const SCMachineOperand& operand) { return (operand.size + 3u) / 4; }

bool IsLaneMaskKind(OperandKind kind) {
  return kind == OperandKind::Exec || kind == OperandKind::Vcc || kind == OperandKind::LaneMask;
}

// A compare on a side sets the bits of only the lanes that take the side; run for every lane, it sets those of the
// others too. So a mask that a side makes may be read only lane by lane: as the condition of a vector instruction, or
// by scalar logic that makes another such mask. What reads it whole (a move, a count, a scalar compare, a join phi of
// its bits), or reads EXEC, would see lanes that the branch left out.
bool ReadsSideMaskWhole(const SCMachineInst& inst, const SCIfRegion& region) {
  for (u32 i = 0; i < inst.GetNumSrcSlots(); ++i) {
    const SCMachineOperand* const source = inst.GetSrc(i);
    if (!source || !IsLaneMaskKind(source->kind)) continue;
    if (source->kind == OperandKind::Exec) return true;
    const SCMachineBlock* const made = source->def ? source->def->Block() : nullptr;
    if (!made || made->region != &region || made == region.header) continue;
    const bool byLane = inst.IsValu() ? inst.IsSrcLaneMask(i) : IsLaneMaskKind(inst.GetDstKind(0));
    if (!byLane) return true;
  }
  return false;
}

class LaneIfFlattener {
 public:
  explicit LaneIfFlattener(SCCfg& cfg) : cfg_(cfg), arena_(cfg.Compiler().PassArena()), uses_(arena_) {}

  // The dominator trees are written first, as the divergence analysis writes them: the shape of a region is judged
  // from them, and the passes after this one find them in the blocks' links whether or not a region was flattened.
  void Run() {
    BuildDominators(cfg_);
    BuildPostDominators(cfg_);
    for (const SCFunctionRegion* function : cfg_.functions) {
      BlockVector blocks(arena_);
      CollectRegionPostOrder(EdgeSet::Ordinary, function->header, function->exit, blocks);
      for (SCIfRegion* region : CollectLaneIfRegions(blocks)) {
        if (!IsIfRegionFlattenable(*region)) continue;
        ConvertJoinPhisToSelects(*region);
        LinearizeIfRegion(*region);
      }
    }
  }

 private:
  // The uses and the divergence of the program as it was before any region was flattened, found when the first region
  // of the right shape asks: most programs have none. From then on the flattening keeps both up to date.
  SCDivergenceAnalysis& Divergence() {
    if (!divergence_) {
      uses_.Build(cfg_);
      divergence_.emplace(cfg_.Compiler(), uses_);
      divergence_->Run();
    }
    return *divergence_;
  }

  // Inner regions come before those that enclose them, and of two in a row the first comes first: the one before
  // grows by merging what follows it, so that each block's instructions move once. The other way round, the code after
  // each region would move into it again and again.
  SCArenaVector<SCIfRegion*> CollectLaneIfRegions(const BlockVector& postOrder) const {
    SCArenaVector<u32> position(arena_, cfg_.BlockCount(), 0);
    for (u32 at = 0; at < postOrder.size(); ++at) position[postOrder[at]->Id()] = at;
    SCArenaVector<SCIfRegion*> regions(arena_);
    for (SCMachineBlock* block : postOrder) {
      SCIfRegion* const region = block->region ? block->region->As<SCIfRegion>() : nullptr;
      if (!region || !region->IsIfThenElse() || region->header != block) continue;
      if (const SCMachineInst* branch = block->GetLastInst(); branch && branch->Is(IfThBit0, IfThBit1)) {
        regions.push_back(region);
      }
    }
    // A region's join follows everything inside it in the program's order, which reverses the post-order.
    std::stable_sort(regions.begin(), regions.end(), [&](const SCIfRegion* a, const SCIfRegion* b) {
      return position[a->exit->Id()] > position[b->exit->Id()];
    });
    return regions;
  }

  // The sum of the costs of one side: straight-line ALU code in the region itself, or nothing. The kills are those
  // whose masks the join's phis take, which may run for every lane.
  static std::optional<u32> SideCost(const SCIfRegion& region, SCMachineBlock* first,
                                     const SCArenaVector<const SCMachineInst*>& kills) {
    if (first == region.exit) return std::nullopt;
    u32 cost = 0;
    for (const SCMachineBlock* block = first; block != region.exit; block = block->GetSucc(0)) {
      if (!block || block->region != &region || block->succs.size() != 1 || block->callee) return std::nullopt;
      for (const SCMachineInst* inst : block->Insts()) {
        if (!inst->IsAlu() && !inst->Is(Undefined) && !kills.Contains(inst)) return std::nullopt;
        if (!inst->IsScalar() && inst->flags.HasAny(MachineInstFlag::MaskFromValue | MachineInstFlag::CrossLane)) {
          return std::nullopt;
        }
        if (ReadsSideMaskWhole(*inst, region)) return std::nullopt;
        cost += inst->GetCost();
      }
    }
    return cost;
  }

  bool IsIfRegionFlattenable(const SCIfRegion& region) {
    const SCMachineBlock* const header = region.header;
    const SCMachineBlock* const join = region.exit;
    if (region.doNotFlatten || header->succs.size() != 2 || join->preds.size() != 2) return false;
    const SCMachineInst& branch = *header->GetBranch();
    u32 total = 0, immediates = 0;
    SCArenaVector<const SCMachineInst*> kills(arena_);
    for (const SCMachineInst* phi = join->GetFirstInst(); phi && phi->IsPhi(); phi = phi->Next()) {
      const SCMachineOperand& dst = *phi->GetDst();
      if (ReadsSideMaskWhole(*phi, region)) return false;
      if (dst.kind == OperandKind::VirtualVgpr) {
        const u32 dwords = DwordsOf(dst);
        total += dwords;
        immediates += dwords * (u32(phi->IsSrcImmediate(0)) + u32(phi->IsSrcImmediate(1)));
      } else if (dst.kind == OperandKind::LiveMask && IsKillMaskPhi(branch, *phi)) {
        kills.push_back(phi->GetSrcDef(0));
      } else {
        return false;
      }
    }
    const std::optional<u32> thenCost = SideCost(region, header->GetSucc(0), kills);
    const std::optional<u32> elseCost = SideCost(region, header->GetSucc(1), kills);
    if (!thenCost || !elseCost || std::max(*thenCost, *elseCost) > kMaxSideCost) return false;
    const float sides = float(*thenCost + *elseCost);
    const float withSelects = float(total) + sides;
    if (Divergence().IsDivergent(branch)) return sides + kLaneBranchCost + float(immediates) >= withSelects;
    return (float(immediates) + sides) * kUniformSideShare + kUniformBranchCost >= withSelects;
  }

  // The phi merges the live mask that a kill on the branch's own condition leaves on the then side with the mask that
  // came in, so the kill can run for every lane: where the condition is clear it kills nothing.
  static bool IsKillMaskPhi(const SCMachineInst& branch, const SCMachineInst& phi) {
    const SCMachineInst* const kill = phi.GetSrcDef(0);
    const SCMachineBlock* const join = phi.Block();
    if (!kill || !kill->Is(Killnz) || !branch.Is(IfThBit1)) return false;
    if (kill->GetSrc(0) != branch.GetSrc(0) || kill->GetSrc(1) != phi.GetSrc(1)) return false;
    return IsDominatorOf(join->region->header->GetSucc(0), join->GetPred(0));
  }

  void NewInst(SCMachineInst* inst) {
    uses_.AddInstUses(inst);
    divergence_->UpdateInst(*inst);
  }

  void RemoveInst(SCMachineInst* inst) {
    uses_.RemoveInstUses(inst);
    inst->SetKept(false);
    inst->Unlink();
  }

  // The kill writes the phi's mask itself; what read the mask that it wrote before reads the same mask under its new
  // name.
  void TakeKillMask(SCMachineInst* phi) {
    SCMachineOperand* const mask = phi->GetDst();
    SCMachineInst* const kill = phi->GetSrcDef(0);
    const SCMachineOperand* const killed = kill->GetDst();
    RemoveInst(phi);
    SCArenaVector<SCUse> readers(arena_);
    for (const SCUse use : uses_.UsesOf(killed)) readers.push_back(use);
    for (const SCUse use : readers) {
      uses_.RemoveUse(killed, use);
      use.inst->ReplaceSrcOperand(use.srcIndex, mask);
      uses_.AddUse(mask, use);
    }
    kill->SetDstOperand(0, mask);
  }

  void ConvertJoinPhisToSelects(const SCIfRegion& region) {
    SCMachineBlock* const header = region.header;
    SCMachineBlock* const join = region.exit;
    const SCMachineInst* const branch = header->GetBranch();
    for (SCMachineInst *phi = join->GetFirstInst(), *next = nullptr; phi && phi->IsPhi(); phi = next) {
      next = phi->Next();
      if (phi->GetDstKind() == OperandKind::LiveMask) {
        TakeKillMask(phi);
        continue;
      }
      // A v_cndmask_b32 gives its third source where the condition is set, and if_th_bit1 runs its then side there.
      const bool thenFirst = IsDominatorOf(header->GetSucc(0), join->GetPred(0));
      const u32 setSlot = thenFirst != branch->Is(IfThBit1) ? 1 : 0;
      const MachineSrc set = Src(phi, setSlot), clear = Src(phi, 1 - setSlot);
      SCMachineOperand* const dst = phi->GetDst();
      const u32 dwords = DwordsOf(*dst);

      MachineBuilder b = MachineBuilder::AfterPhis(join);
      SCArenaVector<SCMachineInst*> selects(arena_);
      for (u32 t = 0; t < dwords; ++t) {
        const u32 bytes = std::min(4u, dst->size - 4 * t);
        const MachineSrc condition = Src(branch, 0), whenClear = Part(clear, 4 * t, bytes);
        const MachineSrc whenSet = Part(set, 4 * t, bytes);
        selects.push_back(dwords == 1 ? b.EmitTo(dst, VCndmaskB32, condition, whenClear, whenSet)
                                      : b.EmitTo(MachineReg::NewVgpr(4), VCndmaskB32, condition, whenClear, whenSet));
      }
      SCMachineInst* last = selects.back();
      if (dwords > 1) {
        last = b.EmitVoid(Merge);
        for (u32 t = 0; t < dwords; ++t) last->SetSrc(t, selects[t]->GetDst());
        last->SetDstOperand(0, dst);
        selects.push_back(last);
      }
      if (phi->IsKept()) last->SetKept();
      cfg_.DebugInfo().TransferRecords(phi->Id(), last->Id(), /*eraseSource=*/true);
      RemoveInst(phi);
      for (SCMachineInst* inst : selects) NewInst(inst);
    }
  }

  // Runs the then side, then the else side, then the join, and keeps both dominator trees true.
  void LinearizeIfRegion(SCIfRegion& region) {
    SCMachineBlock* const header = region.header;
    SCMachineBlock* const join = region.exit;
    SCMachineBlock* const thenFirst = header->GetSucc(0);
    SCMachineBlock* const elseFirst = header->GetSucc(1);
    const bool firstIsThen = IsDominatorOf(thenFirst, join->GetPred(0));
    SCMachineBlock* const thenLast = join->GetPred(firstIsThen ? 0 : 1);
    SCMachineBlock* const elseLast = join->GetPred(firstIsThen ? 1 : 0);

    header->RemoveEdge(elseFirst);
    thenLast->RemoveEdge(join);
    if (thenLast->FindSuccIndex(elseFirst) < 0) thenLast->AddEdge(elseFirst);
    elseFirst->SetIdom(thenLast);
    join->SetIdom(elseLast);
    header->SetIpdom(thenFirst);
    thenLast->SetIpdom(elseFirst);
    RemoveInst(header->GetBranch());

    SCMachineBlock* const after = join->GetSucc(0);
    BlockVector chain(arena_);
    for (SCMachineBlock* block = header; block != after; block = block->GetSucc(0)) chain.push_back(block);
    for (SCMachineBlock* block : chain) {
      if (block->region == &region) block->region = region.parent;
      if (SCMachineBlock* const pred = block->GetPred(0)) pred->MergeWithNext();
    }
    if (after && after->GetPred(0)) after->GetPred(0)->MergeWithNext();
  }

  SCCfg& cfg_;
  SCArena& arena_;
  SCUseMap uses_;
  std::optional<SCDivergenceAnalysis> divergence_;
};

}  // namespace

void FlattenLaneIfRegions(SCCfg& cfg) { LaneIfFlattener(cfg).Run(); }

}  // namespace qor::sc
