// Walks each block backwards from its live-out set: where values die, and which hardware registers they must avoid.
#include "compiler/backend/regalloc/steps.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

// A set that is cleared and walked in time proportional to its members.
class LiveSet {
 public:
  LiveSet(SCArena& arena, u32 universe) : members_(arena), positions_(arena, universe) {}

  std::span<const u32> Members() const { return members_; }
  u32 Count() const { return members_.size(); }
  // Entries of positions_ may be stale, since Clear() and Remove() leave them behind. An entry
  // counts only if it is below Count() and the member at that place is the value itself, so a
  // stale one fails one of the two tests. Values must be below `universe`.
  bool Contains(u32 value) const { return positions_[value] < Count() && members_[positions_[value]] == value; }
  void Clear() { members_.clear(); }

  bool Insert(u32 value) {
    if (Contains(value)) return false;
    positions_[value] = Count();
    members_.push_back(value);
    return true;
  }
  void Remove(u32 value) {
    if (!Contains(value)) return;
    // The last member fills the gap, so removal changes the order: 4, 9, 7 without 4 becomes 7, 9.
    members_[positions_[value]] = members_.back();
    positions_[members_.back()] = positions_[value];
    members_.pop_back();
  }

 private:
  SCArenaVector<u32> members_;
  SCArenaVector<u32> positions_;
};

// One scan serves one register file. live_ holds the dwords live just below the current
// instruction, so the order within Visit decides the result: dead results are judged first, early
// sources join while the results are still live, and the other sources join once the results are
// gone and the hardware conflicts are noted.
class ConflictScan {
 public:
  ConflictScan(SCLatePass& pass, DeadCodeRemoval removal)
      : pass_(pass),
        file_(pass.file),
        conflicts_(pass.State().conflicts),
        removal_(removal),
        wantsAffinities_(!pass.compiler.IsOptionEnabled(Option::CoalesceRegisters) ||
                         pass.Numbering().nextReg >= SCLatePass::kMaxCoalescedDwords),
        live_(pass.arena, pass.Numbering().nextReg),
        operands_(pass.arena) {}

  // live_ is refilled for each block, while pressure_ keeps the maximum over the function.
  // Affinities are rebuilt, but conflicts are added to what the matrix already holds.
  u32 Run() {
    pass_.affinity.Clear();
    for (const SCMachineBlock* block : Reversed(pass_.function->blocks)) ScanBlock(block);
    return pressure_;
  }

 private:
  void ScanBlock(const SCMachineBlock* block) {
    const SCLateBlockInfo& info = LateInfo(block);
    live_.Clear();
    for (u32 value : *info.liveOut) live_.Insert(value);
    for (SCMachineInst* inst : block->Insts().EarlyReversed()) Visit(inst);

    // The last reader of a value may have been removed.
    if (live_.Count() == info.liveIn->Count()) return;
    // Equal counts are taken for equal sets above, which relies on the walk ending with no value
    // that live-in lacks.
    for (u32 value : *info.liveIn) {
      if (!live_.Contains(value)) info.liveIn->Remove(value);
    }
  }

  // The steps read the instruction's operands as they are gathered here.
  void Visit(SCMachineInst* inst) {
    operands_.Gather(inst, file_);
    // Returning here skips AddSources, so a removed instruction does not make its sources live,
    // and a chain of dead instructions in a block goes in one walk.
    if (MarkDeadDwords(inst) && MayRemove(*inst)) return RemoveWithPhiCopies(inst);
    if (inst->IsPhi() && wantsAffinities_) AddAffinities(*inst);
    if (removal_ == DeadCodeRemoval::SpillCode && inst->Is(Op::Merge) && DropUnreadReloads(inst)) {
      // The gathered sources still name the dropped registers. AddSources would make them live
      // again and so keep their reloads.
      operands_.Gather(inst, file_);
    }

    // An early source cannot share a register with a result, so it is counted while the results
    // are live. Two result dwords that are read, one early source and three values live across the
    // instruction make 6 here.
    AddSources(inst, /*early=*/true);
    NotePressure(0);
    for (const auto& [index, first, count] : operands_.dsts) {
      for (u32 value = first; value < first + count; ++value) live_.Remove(value);
    }
    AddHardwareConflicts(inst);
    AddSources(inst, /*early=*/false);
    NotePressure(0);
  }

  // True if the instruction has results in this file only, and none is read.
  bool MarkDeadDwords(const SCMachineInst* inst) const {
    u32 deadDsts = 0;
    for (const auto& [index, first, count] : operands_.dsts) {
      DwordMask& dead = LateInfo(inst).dsts[index].dead.reset();
      bool isRead = false;
      for (u32 i = 0; i < count; ++i) {
        dead[i] = !live_.Contains(first + i);
        isRead |= !dead[i];
      }
      deadDsts += !isRead;
    }
    // An instruction with an unread VGPR result and an SGPR result counts 1 of 2 in the vector
    // scan and stays.
    return deadDsts != 0 && deadDsts == inst->GetNumDsts();
  }

  bool MayRemove(const SCMachineInst& inst) const {
    if (inst.IsKept() || inst.Has(MachineInstFlag::Essential) || inst.IsBranch()) return false;
    // This also keeps the phi of JoinBranchValues, whose sources come from branches and constants:
    // RemoveWithPhiCopies would unlink the branches.
    if (LateInfo(&inst).Has(LateInstFlag::Registered)) return false;
    if (removal_ == DeadCodeRemoval::All) return true;
    return IsReload(inst) || inst.Is(Op::Merge) || (inst.IsPhi() && file_ == RegFile::Vector) ||
           LateInfo(&inst).flags.HasAny(LateInstFlag::SpillAddress | LateInstFlag::Rematerializable);
  }

  // Judged by opcode and file alone, so a load that was no reload to begin with counts as one too.
  bool IsReload(const SCMachineInst& inst) const {
    return file_ == RegFile::Scalar ? inst.Is(Op::VReadlaneB32, Op::SBufferLoadDwordx) : inst.Is(Op::BufferLoadDword);
  }

  // A tuple is reloaded dword by dword, and its readers may need only some. Answers whether a source was dropped.
  bool DropUnreadReloads(SCMachineInst* merge) const {
    if (!IsInFile(merge->GetDst(), file_) || LateInfo(merge).Has(LateInstFlag::Unassigned)) return false;
    // With one source slot per dword, slot i and bit i of the dead mask mean the same dword.
    if (merge->GetNumSrcSlots() != merge->GetDst()->Dwords()) return false;
    bool dropped = false;
    for (u32 i = 0; i < merge->GetNumSrcSlots(); ++i) {
      const SCMachineInst* const def = merge->GetSrcDef(i);
      if (!def || !IsReload(*def) || !LateInfo(merge).dsts[0].dead[i]) continue;
      // The zero takes the place of a dword that nobody reads. If this was the reload's last
      // reader, the walk finds the reload dead further up and removes it.
      merge->SetSrcImm32(i, 0);
      dropped = true;
    }
    return dropped;
  }

  void AddAffinities(const SCMachineInst& phi) const {
    if (!IsInFile(phi.GetDst(), file_) || phi.GetNumSrcSlots() != 2) return;
    if (LateInfo(&phi).Has(LateInstFlag::NoAffinity)) return;
    // Looks through the phi copy to the value it copies, so the phi must have been lowered
    // already. A source that is no virtual register of this file gives nothing, and link skips it.
    const auto incoming = [&](u32 index) { return SourceVirtualReg(phi.GetSrcDef(index)->GetSrcSlot(0), file_); };
    const auto link = [&](std::optional<u32> a, std::optional<u32> b) {
      if (!a || !b) return;
      pass_.affinity.Insert(*a, *b);
      pass_.affinity.Insert(*b, *a);
    };
    link(incoming(0), u32(phi.GetDstRegister()));
    link(incoming(1), u32(phi.GetDstRegister()));
    link(incoming(0), incoming(1));
  }

  // Of several sources that read a dword for the last time, only one is marked, and an early one if there is any.
  void AddSources(const SCMachineInst* inst, bool early) {
    const std::span<SCLateSrcInfo> srcs = LateInfo(inst).srcs;
    assert(srcs.size() == inst->GetNumSrcSlots());
    for (const auto& [index, first, count] : operands_.srcs) {
      if (srcs[index].early != early) continue;
      DwordMask& lastUse = srcs[index].lastUse.reset();
      // Insert answers true if the dword was not live yet, which makes this its last use. If
      // sources 0 and 1 both read dword 5, and it is not read later, source 0 gets the mark and
      // source 1 finds it live.
      for (u32 i = 0; i < count; ++i) lastUse[i] = live_.Insert(first + i);
    }
  }

  void AddHardwareConflicts(const SCMachineInst* inst) {
    for (const auto& [index, first, count] : operands_.dsts) {
      const SCLateDstInfo& dst = LateInfo(inst).dsts[index];
      const bool isFixed = dst.constraint == DstConstraint::Fixed;
      // A virtual result that is free to go anywhere puts no hardware register out of reach.
      if (!isFixed && !IsPhysical(inst->GetDst(index))) continue;
      for (u32 value : live_.Members()) conflicts_.AddRange(value, isFixed ? dst.fixedReg : first, count);
    }

    if (const SCFunctionInterface* callee = CalleeInterface(*inst)) {
      const SCBitVector& clobbered = file_ == RegFile::Scalar ? callee->clobberScalar : callee->clobberVector;
      for (u32 value : live_.Members()) conflicts_.AddSet(value, clobbered);
      // The clobbered registers are needed on top of what lives across the call: 10 live dwords
      // and 32 clobbered registers count as 42.
      NotePressure(clobbered.Count());
    }

    const SCMachineOperand* const address = inst->IsImage() ? inst->GetSrc(0) : nullptr;
    if (file_ == RegFile::Vector && IsInFile(address, file_) && address->Dwords() < kImageAddressReach) {
      const u32 overhang = kImageAddressReach - address->Dwords();
      // Keeping the last address dword out of the top registers keeps the whole reach inside the
      // file. If the reach were 16, a 4-dword address in 256 registers would have an overhang of
      // 12. Its last dword then avoids 244 to 255, so it starts at 240 at most, and 240 + 15 is
      // still 255.
      conflicts_.AddRange(u32(address->reg) + address->Dwords() - 1, pass_.State().regCount - overhang, overhang);
    }
  }

  void NotePressure(u32 extra) { pressure_ = std::max(pressure_, live_.Count() + extra); }

  SCLatePass& pass_;
  RegFile file_;
  SCConflictMatrix& conflicts_;
  DeadCodeRemoval removal_;
  bool wantsAffinities_;  // The removal of copies does better than they can.
  LiveSet live_;
  SCFileOperands operands_;  // Of the instruction being visited.
  u32 pressure_ = 0;
};

}  // namespace

// For a phi, each source must be the result of a copy made for it alone, as LowerPhi leaves it,
// because the defining instructions are unlinked with it.
void RemoveWithPhiCopies(SCMachineInst* inst) {
  inst->Unlink();
  if (!inst->IsPhi()) return;
  for (const SCMachineSrcSlot& src : inst->Srcs()) src.operand->def->Unlink();
}

u32 ScanConflicts(SCLatePass& pass, DeadCodeRemoval removal) { return ConflictScan(pass, removal).Run(); }

}  // namespace qor::sc
