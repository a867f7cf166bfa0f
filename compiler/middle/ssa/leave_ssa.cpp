#include "compiler/middle/ssa/leave_ssa.h"

#include "compiler/ir/component_sources.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// The phi's register is to hold `value`, read through the phi's operand for the edge.
struct PhiCopy {
  SCInst* value;
  SCInst* phi;
  Swizzle swizzle;
};

// The join that an edge from `block` leads to, and the phi operand of that edge.
struct JoinEdge {
  SCBlock* join = nullptr;
  u32 operand = 0;
};

JoinEdge FindJoinEdge(SCBlock* block) {
  if (block->IsExit() || block->IsSubrExit()) return {};
  if (auto* const call = block->As<SCCallBlock>()) {
    return {call->callee, u32(call->callee->FindCallerIndex(call)) + 1};
  }
  for (auto succ = block->succs.rbegin(); succ != block->succs.rend(); ++succ) {
    if ((*succ)->preds.size() >= 2) return {*succ, u32((*succ)->FindPredIndex(block)) + 1};
  }
  return {};
}

// Only an ordinary value moves into the phi's register: an undefined one needs nothing there, and the state of a
// memory is held by no register. A phi that takes its own value back keeps it where it is.
bool NeedsCopy(const SCInst* value, const SCInst* phi) { return value && value != phi && value->IsFlaggedTypeDst(); }

class EdgeCopier {
 public:
  EdgeCopier(SCShaderUnit& unit, SCBlock* block, JoinEdge edge)
      : unit_(unit),
        where_(EdgeCodeBlock(block)),
        pending_(unit.Compiler().PassArena()),
        locations_(unit.Compiler().PassArena()) {
    for (SCInst* const phi : edge.join->Insts()) {
      if (!phi->IsPhi() || !phi->IsLive()) continue;
      SCInst* const value = phi->GetSrcDef(edge.operand);
      if (!NeedsCopy(value, phi)) continue;
      pending_.push_back({value, phi, phi->GetSwizzle(edge.operand)});
      locations_.push_back({value, value});
    }
  }

  void Run() {
    while (!pending_.empty()) {
      if (const std::optional<size_t> ready = FindReady()) {
        const PhiCopy copy = pending_[*ready];
        pending_.erase(pending_.begin() + *ready);
        EmitIntoPhi(copy);
        continue;
      }
      BreakCycle(pending_.back());
    }
  }

 private:
  SCInst*& LocationOf(SCInst* value) {
    for (auto& [of, at] : locations_) {
      if (of == value) return at;
    }
    locations_.push_back({value, value});
    return locations_.back().second;
  }

  // A pending copy reads the register, also through the partial writes whose values its own keeps.
  bool IsStillRead(const SCInst* phi) {
    for (const PhiCopy& copy : pending_) {
      if (copy.phi == phi) continue;
      SCInst* const location = LocationOf(copy.value);
      if (location == phi) return true;
      if (location != copy.value) continue;
      for (const u32 channel : copy.swizzle.ChannelsRead(copy.phi->WrittenChannels())) {
        if (FindComponentSource(copy.value, channel).def == phi) return true;
      }
    }
    return false;
  }

  std::optional<size_t> FindReady() {
    for (size_t i = pending_.size(); i-- > 0;) {
      if (!IsStillRead(pending_[i].phi)) return i;
    }
    return std::nullopt;
  }

  SCInst* EmitCopy(SCInst* from, Swizzle swizzle, ChannelMask mask) {
    SCInst* const copy = SCCreateInst(unit_, IrOp::Mov);
    copy->mask = mask;
    copy->numSrcs = 1;
    copy->SetSrcDefCounted(1, from);
    copy->SetSwizzle(1, swizzle);
    copy->Set(InstFlag::PhiCopy);
    ++unit_.phiCopies;
    return copy;
  }

  // Under SplitOffW a copy of w alone stays behind the other copies of its block, which pass it wherever neither
  // reads or writes the register that the other writes.
  void Place(SCInst* copy) {
    SCInst* passed = nullptr;
    if (unit_.Compiler().IsOptionEnabled(Option::SplitOffW) && !WritesOnlyW(copy)) {
      for (SCInst* last = where_->EndMarker()->Prev();
           !last->IsMarker() && last->Has(InstFlag::PhiCopy) && WritesOnlyW(last) && !Conflict(copy, last);
           last = last->Prev()) {
        passed = last;
      }
    }
    if (passed) {
      where_->InsertBefore(passed, copy);
    } else {
      where_->AppendInst(copy);
    }
  }

  static bool WritesOnlyW(const SCInst* inst) { return inst->WrittenChannels() == ChannelSet::Of(kW); }

  static bool SameRegister(const SCInst* a, const SCInst* b) {
    return a && b && a->DstType() == b->DstType() && a->Dst().regNum == b->Dst().regNum;
  }

  static bool Conflict(const SCInst* copy, const SCInst* other) {
    return SameRegister(copy, other->GetSrcDef(1)) || SameRegister(copy->GetSrcDef(1), other) ||
           SameRegister(copy, other);
  }

  void EmitIntoPhi(const PhiCopy& copy) {
    SCInst* const move = EmitCopy(LocationOf(copy.value), copy.swizzle, copy.phi->mask);
    move->SetOperandReg(0, copy.phi->DstType(), copy.phi->Dst().regNum);
    move->Set(InstFlag::TargetDstReg, copy.phi->Has(InstFlag::TargetDstReg));
    Place(move);
  }

  // Every copy that is left reads a register that another one is to overwrite: one of the values moves to a
  // temporary, which frees its register. The temporary is a whole register of its own: a channel that the value
  // leaves undefined takes one that it defines, so that every channel of the temporary holds something.
  void BreakCycle(const PhiCopy& copy) {
    SCInst*& location = LocationOf(copy.value);
    SCInst* const temporary = EmitCopy(location, WholeRegisterSwizzle(location), ChannelMask::All());
    temporary->SetOperandReg(0, RegType::Temp, unit_.Compiler().TakeTempId());
    Place(temporary);
    ++unit_.phiCopyTemporaries;
    location = temporary;
  }

  static Swizzle WholeRegisterSwizzle(const SCInst* value) {
    ChannelSet defined;
    for (const u32 channel : kAllChannels) defined.Set(channel, IsChannelWrittenInChain(value, channel));
    assert(!defined.Empty());
    Swizzle swizzle;
    for (const u32 channel : ~defined) swizzle.Set(channel, defined.First());
    return swizzle;
  }

  SCShaderUnit& unit_;
  SCBlock* where_;
  SCArenaVector<PhiCopy> pending_;
  SCArenaVector<std::pair<SCInst*, SCInst*>> locations_;
};

}  // namespace

SCBlock* EdgeCodeBlock(SCBlock* block) {
  if (block->IsBreak()) return block->GetPred(0);
  SCBlock* const pred = block->GetPred(0);
  SCBlock* const succ = block->GetSucc(0);
  if (pred && succ && pred->IsLoopHeader() && succ->IsPostLoopFooter()) return pred->GetPred(0);
  return block;
}

void LeaveSsa(SCShaderUnit& unit) {
  SCArenaVector<SCBlock*> blocks(unit.Compiler().PassArena());
  for (SCBlock* const block : unit.Blocks()) blocks.push_back(block);
  for (SCBlock* const block : blocks) {
    if (const JoinEdge edge = FindJoinEdge(block); edge.join) EdgeCopier(unit, block, edge).Run();
  }
  unit.flags.Clear(UnitFlag::SsaForm);
  unit.flags.Set(UnitFlag::LeftSsa);
}

}  // namespace qor::sc
