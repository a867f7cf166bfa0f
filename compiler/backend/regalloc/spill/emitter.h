// The code that saves a dword of a register and brings it back: SGPRs in lanes of VGPRs or in scalar memory, VGPRs in
// scratch memory.
#pragma once

#include "compiler/backend/regalloc/late_pass.h"

namespace qor::sc {

// For the current file of the current function. A dword goes by the number that it had when the emitter was made.
class SCSpillEmitter {
 public:
  static SCSpillEmitter& Create(SCLatePass& pass);
  virtual ~SCSpillEmitter() = default;

  // Returns the instruction that reads `value`. In memory, all saves of a dword write the same slot.
  SCMachineInst* Save(MachineBuilder& at, u32 dword, MachineSrc value);

  // Takes back the save of the dword, if there is one. Its slot stays.
  void RemoveSave(u32 dword);

  // A new register at `location` that holds `count` dwords from `first` on. Only the wanted ones are loaded.
  SCMachineInst* ReloadRange(MachineBuilder& at, u32 first, u32 count, RegLocation location,
                             const DwordMask& wanted = ~DwordMask());

  // Tells the function's interface how much memory the slots take.
  virtual void Finish() {}

  // For the saves of a called function's preserved VGPRs, which `dwords` slots take after those handed out so far:
  // when the last of them lies beyond an immediate offset, the two additions move the bases of the saves (entry) and
  // of the reloads (exit) to the first of them, and the slots' offsets count from there; otherwise both go.
  virtual void FitFrame(SCMachineInst* entryAdjust, SCMachineInst* exitAdjust, u32 dwords);

 protected:
  struct Record {
    SCMachineInst* save = nullptr;
    u32 slot = SCSpillRecord::kNoSlot;
  };

  explicit SCSpillEmitter(SCLatePass& pass) : pass_(pass), records_(pass.arena, pass.Numbering().nextReg) {}

  // Both give what they return its late record.
  virtual SCMachineInst* SaveOne(MachineBuilder& at, Record& record, MachineSrc value) = 0;
  virtual SCMachineInst* ReloadOne(MachineBuilder& at, Record& record, RegLocation location) = 0;

  SCLatePass& pass_;

 private:
  SCArenaVector<Record> records_;
};

SCSpillEmitter& CreateScratchSpillEmitter(SCLatePass& pass);

// Where the function's spill area starts, in dwords of a lane, or would start if it were made now.
u32 SpillAreaFirstDword(const SCLatePass& pass);

// The register that VGPR spill code of the function adds its offsets to, or null when there is no scratch memory.
SCMachineOperand* FindScratchBase(const SCLatePass& pass);

// Gives a new instruction its record, with the location of its result.
SCMachineInst* PlaceResult(SCMachineInst* inst, RegLocation location);

inline bool IsScratchSpillAccess(const SCMachineInst* inst) {
  return inst->Is(MachineOp::BufferLoadDword, MachineOp::BufferStoreDword) && LateInfo(inst).spillRecord;
}

// The move that supplies the offset of such an access, or null if the offset fits the instruction.
SCMachineInst* GetOffsetSetup(const SCMachineInst* access);

// Makes the access go to the slot. If its offset is in the instruction, the slot may not lie higher than before.
void MoveToSlot(const SCLatePass& pass, SCMachineInst* access, u32 slot);

void RemoveScratchSpillAccess(const SCLatePass& pass, SCMachineInst* access);

}  // namespace qor::sc
