// What all spill emitters share, and the one that keeps SGPRs in lanes.
#include "compiler/backend/regalloc/spill/emitter.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// Each saved dword is a vector value of its own. The colouring packs them into registers, and fills in the lanes.
class SCLaneSpillEmitter final : public SCSpillEmitter {
 public:
  explicit SCLaneSpillEmitter(SCLatePass& pass) : SCSpillEmitter(pass) {}

 private:
  SCMachineInst* SaveOne(MachineBuilder& at, Record&, MachineSrc value) override {
    SCMachineInst* const write = at.EmitTo(pass_.NewRegister(RegFile::Vector, 4), VWritelaneB32, value, 0);
    write->flags.Set(MachineInstFlag::WritesInactiveLanes);
    // SpillPieceTable copies this flag into isPinned, so a walk over the VGPRs never evicts the
    // register, and a saved SGPR is not spilled a second time.
    SCLateInstInfo::Create(write).flags.Set(LateInstFlag::Pinned);
    return write;
  }

  // The instruction of the save is the source operand, so the dword must have been saved before;
  // record.slot plays no part here.
  SCMachineInst* ReloadOne(MachineBuilder& at, Record& record, RegLocation location) override {
    SCMachineInst* const read = at.EmitTo(pass_.NewRegister(RegFile::Scalar, 4), VReadlaneB32, record.save, 0);
    read->flags.Set(MachineInstFlag::WritesInactiveLanes);
    return PlaceResult(read, location);
  }
};

}  // namespace

SCSpillEmitter& SCSpillEmitter::Create(SCLatePass& pass) {
  if (pass.file == RegFile::Vector || pass.scalarMemorySpill) return CreateScratchSpillEmitter(pass);
  return *pass.arena.New<SCLaneSpillEmitter>(pass);
}

SCMachineInst* SCSpillEmitter::Save(MachineBuilder& at, u32 dword, MachineSrc value) {
  pass_.State().spilled = true;
  Record& record = records_[dword];
  record.save = SaveOne(at, record, value);
  // Read only after SaveOne, which takes the record by reference and can fill in the slot. The
  // lane emitter leaves it at kNoSlot.
  LateInfo(record.save).spillRecord = SCSpillRecord{dword, record.slot};
  return record.save;
}

void SCSpillEmitter::RemoveSave(u32 dword) {
  // The exchange leaves null behind, so a second call does nothing. SpillPhi calls this before the
  // incoming edges save under the same dword numbers.
  if (SCMachineInst* const save = std::exchange(records_[dword].save, nullptr)) RemoveScratchSpillAccess(pass_, save);
}

SCMachineInst* SCSpillEmitter::ReloadRange(MachineBuilder& at, u32 first, u32 count, RegLocation location,
                                           const DwordMask& wanted) {
  pass_.State().spilled = true;
  const auto reload = [&](u32 index) {
    Record& record = records_[first + index];
    SCMachineInst* const inst = ReloadOne(at, record, {i16(location.reg + i32(index))});
    LateInfo(inst).spillRecord = SCSpillRecord{first + index, record.slot};
    return inst;
  };
  if (count == 1) return reload(0);

  SCMachineInst* const merge = SCMachineInst::CreateByOpcode(pass_.compiler, Merge);
  // An unwanted dword costs no reload but still fills its source with 0, so source i always stands
  // for dword i. With location 8, count 4 and only dwords 0 and 2 wanted, the reloads go to
  // registers 8 and 10. The merge is inserted after the loop, behind the reloads that it reads.
  for (u32 i = 0; i < count; ++i) wanted[i] ? merge->SetSrc(i, reload(i)->GetDst()) : merge->SetSrcImm32(i, 0);
  const MachineReg tuple = pass_.NewRegister(pass_.file, 4 * count);
  merge->SetDst(0, tuple.kind, tuple.reg, tuple.size);
  LateInfo(PlaceResult(at.Insert(merge), location)).spillRecord = SCSpillRecord{first};
  ListMerge(merge);
  return merge;
}

// Nothing that an immediate offset reaches is saved without it.
void SCSpillEmitter::FitFrame(SCMachineInst* entryAdjust, SCMachineInst* exitAdjust, u32) {
  entryAdjust->Unlink();
  exitAdjust->Unlink();
}

SCMachineInst* PlaceResult(SCMachineInst* inst, RegLocation location) {
  SCLateInstInfo::Create(inst).dsts[0].location = location;
  return inst;
}

}  // namespace qor::sc
