// VCC for lane masks. A first walk counts, for each mask, its vector-ALU readers and the instructions that would take
// their short encoding with the mask in VCC, and notes its last reader and whether a reader lies in another run of
// blocks. A second walk keeps one candidate at a time: the best mask defined so far whose live range nothing writing
// VCC has cut. When the walk reaches the candidate's last reader, the candidate's definition is redirected to VCC.
// The first walk trusts a read's record only once it has passed the read's definition; the second clears each record
// as it leaves the instruction that holds it.
#include "compiler/backend/passes/vcc_lane_masks.h"

#include <cassert>

#include "compiler/core/bit_vector.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/block_order.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Kind = OperandKind;

constexpr u32 kMinOrderCapacity = 8;

struct SCLaneMaskUseRecord {
  u32 valuUses = 0;
  u32 shortUses = 0;  // Instructions that could take a short form with this mask in VCC, its definition among them.
  u32 position = 0;   // Of the definition, in its run.
  u32 distance = 0;   // From the definition to the last reader.
  const SCMachineBlock* chainHead = nullptr;
  const SCMachineInst* lastReader = nullptr;
  bool crossesChain = false;
  bool feedsVccBranch = false;
  bool bornInVcc = false;
};

bool IsMaskKind(OperandKind kind) { return kind == Kind::Vcc || kind == Kind::LaneMask; }

SCLaneMaskUseRecord* RecordOf(const SCMachineOperand* operand) {
  return operand ? static_cast<SCLaneMaskUseRecord*>(operand->passData) : nullptr;
}

// The instructions that the first walk has passed: a value's record belongs to this pass only once its writer is one.
class SCPassedInsts {
 public:
  SCPassedInsts(SCArena& arena, u32 instIds) : passed_(arena, instIds) {}

  void Pass(const SCMachineInst& inst) { passed_.Set(inst.Id()); }
  // A result gets a record only where it is a mask, so the writer of any other is not asked.
  SCLaneMaskUseRecord* RecordOfRead(const SCMachineOperand* operand) const {
    if (operand && operand->def && (!IsMaskKind(operand->kind) || !passed_.Test(operand->def->Id()))) {
      assert((IsMaskKind(operand->kind) || !passed_.Test(operand->def->Id()) || !RecordOf(operand)) &&
             "a result that is no mask holds a record");
      return nullptr;
    }
    return RecordOf(operand);
  }

 private:
  SCBitVector passed_;
};

// What keeps an instruction from its short form, apart from where its mask is.
bool NeedsLongForm(const SCMachineInst& inst) {
  const SCMachineInstValu* const valu = inst.AsValu();
  return !valu || valu->NeedsVop3ForModifiers() || valu->NeedsVop3ForSrcOperand();
}

bool IsCarryIn(const SCMachineInst& inst) { return inst.Is(VAddcCoU32, VSubbCoU32, VSubbrevCoU32); }

bool IsMaskProducer(const SCMachineInst& inst) {
  return inst.IsCompare() || inst.Is(VAddCoU32, VAddcCoU32, VSubCoU32, VSubbCoU32, VSubrevCoU32, VSubbrevCoU32);
}

bool IsScalarRegister(const SCMachineOperand* operand) {
  return operand &&
         (operand->kind == Kind::Sgpr || operand->kind == Kind::VirtualSgpr || operand->kind == Kind::LaneMask);
}

// Blocks visited one after the other form a run when control can only pass straight from one to the next.
bool ContinuesChain(const SCMachineBlock* previous, const SCMachineBlock* block) {
  return previous && previous->succs.size() == 1 && previous->succs[0] == block && previous->secondarySuccs.empty() &&
         block->preds.size() == 1 && block->secondaryPreds.empty();
}

class VccAssignment {
 public:
  explicit VccAssignment(SCCfg& cfg)
      : cfg_(cfg),
        order_(cfg.Compiler().PassArena()),
        blockers_(cfg.Compiler().PassArena()),
        passed_(cfg.Compiler().PassArena(), cfg.Compiler().counters.machineInst) {
    order_.reserve(std::max(kMinOrderCapacity, cfg.BlockCount()));
    CollectRegionsPostOrder(EdgeSet::Ordinary, cfg, order_);
  }

  void Run() {
    if (!HasLaneMaskResult()) return;
    CountUses();
    Choose();
  }

 private:
  // Only a lane mask that is no phi's can move to VCC. A program without one is left as the walks would leave it, with
  // the records of the results cleared.
  bool HasLaneMaskResult() const {
    for (SCMachineBlock* block : cfg_.Blocks()) {
      for (SCMachineInst* inst : block->Insts()) {
        for (SCMachineOperand* dst : inst->Dsts()) {
          if (!dst) continue;
          if (dst->kind == Kind::LaneMask && !inst->IsPhi()) return true;
          dst->passData = nullptr;
        }
      }
    }
    return false;
  }

  void CountUses() {
    const SCMachineBlock* previous = nullptr;
    const SCMachineBlock* head = nullptr;
    u32 position = 0;
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
      SCMachineBlock* const block = *it;
      if (!ContinuesChain(previous, block)) {
        head = block;
        position = 0;
      }
      for (SCMachineInst* inst : block->Insts()) {
        if (inst->IsPhi()) {
          KeepPhiSourcesOut(*inst);
        } else {
          CountReads(*inst, head, position);
        }
        RecordDsts(*inst, head, position);
        passed_.Pass(*inst);
        ++position;
      }
      previous = block;
    }
  }

  void CountReads(const SCMachineInst& inst, const SCMachineBlock* head, u32 position) {
    for (const SCMachineSrcSlot& slot : inst.Srcs()) {
      SCLaneMaskUseRecord* const record = passed_.RecordOfRead(slot.operand);
      if (!record) continue;
      if (!inst.IsValu()) {
        if (inst.IsVccBranch()) MarkVccBranchFeed(inst, *record);
      } else {
        const bool shortCarry = IsCarryIn(inst) && !NeedsLongForm(inst) && inst.IsSrcVgpr(1);
        const bool shortSelect = inst.Is(VCndmaskB32) && !NeedsLongForm(inst) && inst.IsSrcVgpr(2);
        if (shortCarry || shortSelect) ++record->shortUses;
        ++record->valuUses;
      }
      record->lastReader = &inst;
      record->distance = position - record->position;
      if (record->chainHead != head) record->crossesChain = true;
    }
  }

  // A phi reads its sources at the ends of the predecessors, after whatever the run has put in VCC since.
  void KeepPhiSourcesOut(const SCMachineInst& phi) const {
    for (const SCMachineSrcSlot& slot : phi.Srcs()) {
      if (SCLaneMaskUseRecord* const record = passed_.RecordOfRead(slot.operand)) record->crossesChain = true;
    }
  }

  // A branch on VCC reads the mask directly, or through a move of a lane mask into VCC.
  void MarkVccBranchFeed(const SCMachineInst& branch, SCLaneMaskUseRecord& record) const {
    record.feedsVccBranch = true;
    for (const SCMachineSrcSlot& slot : branch.Srcs()) {
      const SCMachineInst* const move = slot.operand && slot.operand->kind == Kind::Vcc ? slot.operand->def : nullptr;
      if (!move || !move->Is(SMovB64) || move->GetSrcKind(0) != Kind::LaneMask) continue;
      if (SCLaneMaskUseRecord* const source = passed_.RecordOfRead(move->GetSrc(0))) source->feedsVccBranch = true;
    }
  }

  void RecordDsts(const SCMachineInst& inst, const SCMachineBlock* head, u32 position) {
    for (SCMachineOperand* dst : inst.Dsts()) {
      if (!dst) continue;
      // A phi's mask in VCC would have each predecessor write VCC at its end, over what it holds there.
      const bool phiMask = inst.IsPhi() && dst->kind == Kind::LaneMask;
      if (!IsMaskKind(dst->kind) || phiMask) {
        dst->passData = nullptr;
        continue;
      }
      auto* const record = cfg_.Compiler().PassArena().New<SCLaneMaskUseRecord>();
      record->position = position;
      record->chainHead = head;
      record->bornInVcc = dst->kind == Kind::Vcc;
      if (dst->kind == Kind::LaneMask && inst.IsValu() && IsMaskProducer(inst) && !NeedsLongForm(inst) &&
          inst.IsSrcVgpr(1)) {
        record->shortUses = 1;
      }
      dst->passData = record;
    }
  }

  void ClearCandidate() {
    DropCandidate();
    candidateIndex_ = 0;
    bestScore_ = 0;
    bestDistance_ = 0;
    bestLastReader_ = nullptr;
  }

  void Choose() {
    const SCMachineBlock* previous = nullptr;
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
      SCMachineBlock* const block = *it;
      if (!ContinuesChain(previous, block)) {
        ClearCandidate();
        blockers_.clear();
        vccLastReader_ = nullptr;
      }
      for (SCMachineInst* inst : block->Insts()) {
        Visit(*inst);
        for (SCMachineOperand* dst : inst->Dsts()) {
          if (dst) dst->passData = nullptr;
        }
      }
      previous = block;
    }
  }

  void Visit(SCMachineInst& inst) {
    const u32 count = inst.GetNumSrcSlots();
    for (u32 i = 0; i < count; ++i) {
      const SCMachineOperand* const src = inst.GetSrc(i);
      if (!blockers_.empty() && IsScalarRegister(src) && blockers_.IndexOf(src) >= 0) blockers_.clear();
      if (src && src->kind == Kind::Vcc && &inst == vccLastReader_) vccLastReader_ = nullptr;
      if (src && src == candidate_ && &inst == bestLastReader_) {
        if (candidate_->kind != Kind::Vcc) candidate_->def->SetDst(candidateIndex_, Kind::Vcc, 0, 8);
        DropCandidate();
      } else if (src && src->kind == Kind::Vcc && candidate_ && candidate_->kind != Kind::Vcc) {
        // A value in VCC is still read: a mask defined since it cannot take VCC over.
        ClearCandidate();
      }
    }

    if (inst.WritesVcc() || inst.IsKill() || inst.Is(Call)) {
      DropCandidate();
      vccLastReader_ = nullptr;
      for (u32 k = 0; k < inst.GetNumDsts(); ++k) {
        if (inst.GetDstKind(k) != Kind::Vcc) continue;
        candidate_ = inst.GetDst(k);
        candidateIndex_ = k;
        candidateRecord_ = RecordOf(candidate_);
        vccLastReader_ = candidateRecord_ ? candidateRecord_->lastReader : nullptr;
        break;
      }
      return;
    }
    if (inst.Is(Merge)) return;
    if (inst.IsScalarMemory() && inst.IsLoad() && cfg_.Compiler().IsOptionEnabled(Option::VccZeroClobberWorkaround) &&
        !(candidateRecord_ && candidateRecord_->bornInVcc)) {
      blockers_.push_back(inst.GetDst());
      ClearCandidate();
      return;
    }
    for (u32 k = 0; k < inst.GetNumDsts(); ++k) ConsiderCandidate(inst, k);
  }

  void DropCandidate() {
    candidate_ = nullptr;
    candidateRecord_ = nullptr;
  }

  void ConsiderCandidate(const SCMachineInst& inst, u32 index) {
    SCMachineOperand* const dst = inst.GetDst(index);
    const SCLaneMaskUseRecord* const record = RecordOf(dst);
    if (!record) return;
    const bool eligible =
        record->bornInVcc || (!record->crossesChain && (!record->feedsVccBranch || blockers_.empty()));
    // A mask defined while VCC still holds a value that is read later would overwrite it.
    if (!eligible || (vccLastReader_ && !record->bornInVcc)) return;
    const u32 score = record->valuUses + record->shortUses;
    const bool onlyShortAtOnce = record->valuUses == 0 && record->shortUses > 0 && record->distance == 0;
    const bool better = score > bestScore_ || (score == bestScore_ && record->distance <= bestDistance_);
    if (candidate_ && !onlyShortAtOnce && !better) return;
    candidate_ = dst;
    candidateIndex_ = index;
    candidateRecord_ = record;
    bestScore_ = score;
    bestDistance_ = record->distance;
    bestLastReader_ = record->lastReader;
  }

  SCCfg& cfg_;
  SCMachineBlock::BlockVector order_;
  SCArenaVector<const SCMachineOperand*> blockers_;  // Results of recent scalar loads, while nothing has read them.
  SCPassedInsts passed_;
  SCMachineOperand* candidate_ = nullptr;
  const SCLaneMaskUseRecord* candidateRecord_ = nullptr;  // Kept: the walk clears each record as it passes.
  u32 candidateIndex_ = 0;
  u32 bestScore_ = 0;
  u32 bestDistance_ = 0;
  const SCMachineInst* bestLastReader_ = nullptr;
  const SCMachineInst* vccLastReader_ = nullptr;  // Of the value that VCC holds, until the walk passes it.
};

}  // namespace

void AssignVccToLaneMasks(SCCfg& cfg) { VccAssignment(cfg).Run(); }

}  // namespace qor::sc
