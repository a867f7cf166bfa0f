// The clean-up of copies between hardware registers, the last rewrite before encoding.
#pragma once

#include <optional>

#include "compiler/core/arena_vector.h"
#include "compiler/core/bit_vector.h"
#include "compiler/machine/ir/opcodes.h"

namespace qor::sc {

class SCCompiler;
class SCMachineInst;
struct SCMachineOperand;
struct SCMachineSrcSlot;

// Walks each block's instructions in order and tracks, for every VGPR, SGPR and M0, the copy that last wrote it, what
// that copy read and whether anything has read the register since. A read of a copy whose source still holds the same
// value reads the source instead; a copy of a copy copies the first copy's source; a copy of a register onto itself
// after a copy into it, and a constant copied again into a register that holds it and has been read, go; and a copy
// overwritten before anything reads it goes. v_mad forms whose accumulator is their destination become v_mac forms.
// What is known carries from a block to the next only along a plain fall-through; any write of EXEC, call or trap
// forgets everything.
class SCRegCopyOpt {
 public:
  explicit SCRegCopyOpt(SCCompiler& compiler);

  // The number of instructions removed.
  u32 Run();

 private:
  struct Entry;

  bool IsCopy(const SCMachineInst& inst) const;
  bool IsBarrier(const SCMachineInst& inst) const;
  bool IsDoomed(const SCMachineInst* inst) const;
  void Doom(SCMachineInst* inst);

  u32 HandleCopy(SCMachineInst& copy);
  void HandleMerge(SCMachineInst& merge);
  u32 HandleInst(SCMachineInst& inst);
  void ForwardSrcs(SCMachineInst& inst);
  void HandleBarrier(const SCMachineInst& inst);
  void PinClause(const SCMachineInst& begin, bool pinned);
  void ForEachIndex(const SCMachineOperand* operand, u32 byteOffset, u32 size, auto visit);
  void ForEachIndexFrom(const SCMachineOperand* operand, u32 first, u32 size, auto visit);

  // `index` is the slot's SrcIndexOf.
  bool CanForward(const SCMachineSrcSlot& slot, std::optional<u32> index) const;
  // `slot` is the instruction's source `index` as it stands.
  void RebindDeletedSource(SCMachineInst& inst, u32 index, const SCMachineSrcSlot& slot);
  void RebindSource(SCMachineInst& inst, u32 index, const SCMachineSrcSlot& slot);
  u32 KillUnreadCopy(u32 index);
  void ReplaceSoftUses(u32 index);
  static void ClearEntry(Entry& entry);
  SCArenaVector<SCMachineInst*>& SoftUsersOf(Entry& entry);
  Entry& At(u32 index) const;
  void ResetAll();
  bool ShrinkMadToMac(SCMachineInst& mad, MachineOp target);

  SCCompiler& compiler_;
  u32 stamp_ = 1;
  mutable SCArenaVector<Entry> entries_;  // Cleared as they are reached: see At.
  u32 epoch_ = 0;
  SCArenaVector<SCMachineInst*> doomed_;        // Destroyed at the end, in this order.
  SCBitVector doomedInsts_;                     // By instruction id; made at the first removal.
  SCArenaVector<SCMachineInst*> withPrevCopy_;  // The copies that hold a record of the copy before them.
};

void OptimizeRegisterCopies(SCCompiler& compiler);

}  // namespace qor::sc
