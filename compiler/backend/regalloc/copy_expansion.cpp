// Once every value has its register, the merges and the phi copies become moves of single dwords.
#include "compiler/backend/regalloc/parallel_moves.h"
#include "compiler/backend/regalloc/steps.h"
#include "compiler/core/debug_info_map.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

bool ClearsVgprs(const SCMachineInst& merge) {
  const auto isZero = [](SCMachineSrcSlot src) {
    return src.operand && src.operand->IsImmediate() && src.operand->value == 0;
  };
  return merge.GetNumDsts() == 1 && merge.GetDstKind() == OperandKind::Vgpr &&
         std::all_of(merge.Srcs().begin(), merge.Srcs().end(), isZero);
}

// Whether the register needs no move to hold the dword.
bool IsInPlace(const MachineSrc& src, MachineReg reg) {
  const SCMachineOperand& operand = src.Operand();
  if (operand.kind == OperandKind::None || (operand.def && operand.def->Is(Op::Undefined))) return true;
  return operand.kind == reg.kind && src.slot.FirstReg() == reg.reg;
}

// The instructions that compute the parts of a merge get its debug records, as it leaves no code of its own.
void PropagateDebugRecords(SCDebugInfoMap& records, const SCMachineInst& merge) {
  if (records.CountRecords(merge.Id()) == 0) return;
  i32 dword = 0;
  for (const SCMachineSrcSlot& src : merge.Srcs()) {
    const SCMachineInst* const def = src.operand ? src.operand->def : nullptr;
    for (u32 i = 0; i < src.Dwords(); ++i, ++dword) {
      if (def) records.CopyRecordsWithLocation(merge.Id(), def->Id(), dword);
    }
    if (def && def->Is(Op::Merge)) PropagateDebugRecords(records, *def);
  }
}

class CopyExpansion {
 public:
  explicit CopyExpansion(SCLatePass& pass) : pass_(pass), moves_(pass), dwords_(pass.arena) {}

  void ExpandBlock(const SCMachineBlock* block) {
    if constexpr (kCheckedBuild) CheckMergesListed(block);
    for (SCMachineInst* merge : LinkedMerges(block)) {
      AddMoves(merge);
      moves_.Place(MachineBuilder::Before(merge));
    }
    SCMachineInst* const edgeCode = GetEdgeCodeStart(block);
    if (!edgeCode) return;

    for (SCMachineInst* copy : LinkedPhiCopies(block)) {
      TakePhiRegister(copy);
      AddMoves(copy);
    }
    // A branch that feeds a phi writes the phi's register itself.
    if (SCMachineInst* const branch = GetExitBranch(block); branch && LateInfo(branch).feedsPhi)
      TakePhiRegister(branch);
    moves_.Place(MachineBuilder::Before(edgeCode));
  }

 private:
  // Each merge is listed once, and none is a phi copy, whose expansion follows its phi.
  void CheckMergesListed(const SCMachineBlock* block) const {
    u32 listed = 0;
    for (const SCMachineInst* merge : LinkedMerges(block)) {
      ++listed;
      if (LateInfo(merge).feedsPhi) pass_.compiler.Fail(SCError::Internal, "a phi copy is listed as a merge");
    }
    u32 found = 0;
    for (const SCMachineInst* inst : block->Insts()) found += inst->Is(Op::Merge) && !LateInfo(inst).feedsPhi;
    if (listed != found)
      pass_.compiler.Fail(SCError::Internal, "a merge of B" + std::to_string(block->Id()) + " is not listed once");
  }

  static void TakePhiRegister(SCMachineInst* copy) {
    const SCMachineInst* const phi = LateInfo(copy).feedsPhi;
    copy->SetDst(0, phi->GetDstKind(), phi->GetDstRegister(), phi->GetDst()->size);
    LateInfo(copy).dsts[0].dead = LateInfo(phi).dsts[0].dead;
  }

  // The destinations are filled, in order, with the dwords of the sources.
  void AddMoves(SCMachineInst* merge) {
    SplitSources(*merge);
    if (pass_.cfg.DebugInfo().IsEnabled()) PropagateDebugRecords(pass_.cfg.DebugInfo(), *merge);
    const bool clearsVgprs = ClearsVgprs(*merge);
    bool moved = false;
    u32 next = 0;
    for (u32 index = 0; index < merge->GetNumDsts(); ++index) {
      const SCMachineOperand& dst = *merge->GetDst(index);
      for (u32 i = 0; i < dst.Dwords() && next < dwords_.size(); ++i, ++next) {
        const MachineReg reg{dst.kind, dst.reg + i32(i), 4};
        if (LateInfo(merge).dsts[index].dead[i] || IsInPlace(dwords_[next], reg)) continue;
        moved = true;
        if (clearsVgprs && i + 1 < dst.Dwords() && next + 1 < dwords_.size()) {
          const SCMachineInst* const pair = AddMove(*merge, next, MachineReg::Vgpr(reg.reg, 8), u64{0});
          dwords_[next] = Lo(pair);
          dwords_[++next] = Hi(pair);
          ++i;
        } else {
          dwords_[next] = AddMove(*merge, next, reg, dwords_[next]);
        }
      }
    }
    if (moved) {
      for (u32 i = 0; i < dwords_.size(); ++i) dwords_[i].StoreIn(merge, i);
    }
    merge->origin = {MachineOrigin::kUnknownLine, 0};
  }

  void SplitSources(const SCMachineInst& merge) {
    dwords_.clear();
    for (const SCMachineSrcSlot& src : merge.Srcs()) {
      const bool isImmediate = src.operand && src.operand->IsImmediate();
      if (!isImmediate && src.offset % 4 != 0) pass_.compiler.Fail(SCError::Internal, "a copy starts inside a dword");
      for (u32 i = 0; i < std::max(src.Dwords(), 1u); ++i) {
        dwords_.push_back(isImmediate ? MachineSrc(ImmediateDword(src, i)) : Dword(src, i));
      }
    }
  }

  SCMachineInst* AddMove(const SCMachineInst& merge, u32 dword, MachineReg dst, MachineSrc src) {
    SCMachineInst* const move = moves_.Add(dst, src);
    move->origin = merge.origin;
    for (u32 i = 0; i < dst.size / 4; ++i) {
      pass_.cfg.DebugInfo().CopyRecordsWithLocation(merge.Id(), move->Id(), i32(dword + i));
    }
    return move;
  }

  SCLatePass& pass_;
  SCParallelMoves moves_;
  SCArenaVector<MachineSrc> dwords_;  // Where each dword of the merge is: first its source, then its move.
};

// A copy that is left with one source only hands that on, and would keep an empty block from looking empty. So would
// a phi that joins what branches write: once they write its register, it has served.
void BypassPhiCopies(const SCMachineBlock* block) {
  for (SCMachineInst* phi : block->Insts().Early()) {
    if (!phi->IsPhi()) continue;
    if (LateInfo(phi).Has(LateInstFlag::NoAffinity)) {
      phi->Unlink();
      continue;
    }
    for (SCMachineSrcSlot& src : phi->Srcs()) {
      SCMachineInst* const copy = src.operand ? src.operand->def : nullptr;
      if (!copy || LateInfo(copy).feedsPhi != phi || copy->IsBranch() || copy->GetNumSrcSlots() != 1) continue;
      src = copy->GetSrcSlot(0);
      copy->Unlink();
    }
  }
}

}  // namespace

void ExpandCopies(SCLatePass& pass) {
  CopyExpansion expansion(pass);
  for (const SCMachineBlock* block : pass.cfg.Blocks()) expansion.ExpandBlock(block);
  for (const SCMachineBlock* block : pass.cfg.Blocks()) BypassPhiCopies(block);
}

}  // namespace qor::sc
