// A called function gives back the registers that its interface preserves.
//
// A callee_save at the entry reads each preserved register, and a callee_restore at the exit writes each again, so the
// colouring keeps the caller's values there only at those two points. Once a file has its registers, those of the
// preserved ones that the function overwrites, itself or through its calls, are saved after the callee_save and loaded
// again before the callee_restore, and the pair goes. VGPRs are saved with every lane on, for a spilled SGPR that has
// been written into a lane that the caller had switched off.
#include "compiler/backend/regalloc/function_walk.h"
#include "compiler/backend/regalloc/spill/emitter.h"
#include "compiler/backend/regalloc/steps.h"
#include "compiler/machine/ir/source_positions.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

SCBitVector& Preserved(SCFunctionInterface& interface, RegFile file) {
  return file == RegFile::Scalar ? interface.preservedScalar : interface.preservedVector;
}
const SCBitVector& Clobbered(const SCFunctionInterface& interface, RegFile file) {
  return file == RegFile::Scalar ? interface.clobberScalar : interface.clobberVector;
}

// Where the sequences go: next to the stack adjustments, when the function has them.
struct AnchorPoints {
  SCMachineInst* entry = nullptr;  // The sequence follows it.
  SCMachineInst* exit = nullptr;   // The sequence precedes it.
};

AnchorPoints FindStackOps(const SCLatePass& pass) {
  AnchorPoints points;
  if (!pass.hasStackOps) return points;
  for (SCMachineInst* inst : pass.function->EntryBlock()->Insts()) {
    if (inst->Is(Op::StackAlloc, Op::StackDealloc)) points.entry = inst;
  }
  for (SCMachineInst* inst = pass.function->region->exit->GetLastInst(); inst; inst = inst->Prev()) {
    if (inst->Is(Op::StackAlloc, Op::StackDealloc)) points.exit = inst;
  }
  return points;
}

MachineBuilder AtEntry(const SCLatePass& pass, const AnchorPoints& points) {
  return points.entry ? MachineBuilder::After(points.entry)
                      : MachineBuilder::AfterEntryPseudos(pass.function->EntryBlock());
}
MachineBuilder AtExit(const SCLatePass& pass, const AnchorPoints& points) {
  return points.exit ? MachineBuilder::Before(points.exit)
                     : MachineBuilder::BeforeTerminators(pass.function->region->exit);
}

SCMachineInst* WithRecord(SCMachineInst* inst) {
  SCLateInstInfo::Create(inst);
  return inst;
}

// Every lane on, the frame adjustment, the pseudo, then the lanes of the call again. The adjustment adds nothing until
// the saves are made, which delete it where their slots lie within an immediate offset; a tie after the sequence keeps
// its result while the SGPRs are coloured.
SCMachineInst* EmitWithAllLanes(MachineBuilder b, Op pseudo, SCPreservedAnchors& anchors, u32 side,
                                SCMachineOperand* base) {
  constexpr LateInstFlag kSequence = LateInstFlag::PreservedSave;
  SCMachineInst* const saved = WithRecord(b.EmitTo(MachineReg::NewSgpr(8), Op::SOrSaveexecB64, u64(~0ull)));
  saved->SetDst(1, kExecReg.kind, kExecReg.reg, kExecReg.size);
  LateInfo(saved).Update(*saved);
  const MachineReg adjusted = MachineReg::NewSgpr(4);
  SCMachineInst* const adjust =
      WithRecord(base ? b.EmitTo(adjusted, Op::SAddU32, base, 0u) : b.EmitTo(adjusted, Op::SAddU32, 0u, 0u));
  adjust->SetKept();
  LateInfo(adjust).flags.Set(kSequence | LateInstFlag::Pinned);
  SCMachineInst* const inst = WithRecord(b.EmitVoid(pseudo));
  SCMachineInst* const restored = WithRecord(b.EmitTo(kExecReg, Op::SMovB64, saved));
  anchors.adjustHolds[side] = WithRecord(b.EmitTo(kPlaceholderReg, Op::TermOpnd, adjust));
  for (SCMachineInst* part : {saved, restored}) LateInfo(part).flags.Set(kSequence);
  anchors.allLanes[side] = saved;
  anchors.laneRestores[side] = restored;
  anchors.frameAdjusts[side] = adjust;
  return inst;
}

void BindPreservedRegisters(SCLatePass& pass, RegFile file, SCPreservedAnchors& anchors) {
  SCFunctionInterface& interface = pass.function->Interface();
  const u32 budget = pass.GetRegisterBudget(file);
  SCMachineBlock* const entry = pass.function->EntryBlock();
  for (u32 reg : Preserved(interface, file)) {
    if (reg >= budget) break;
    SCMachineInst* const init =
        WithRecord(MachineBuilder::Before(entry->GetFirstInst())
                       .EmitTo(MachineReg{VirtualKind(file), MachineReg::kNew, 4}, Op::InitOpnd));
    LateInfo(init).dsts[0].Fix(reg);
    anchors.save->AppendSrc(init->GetDst());

    const u32 index = anchors.restore->GetNumDsts();
    SCMachineOperand* const restored = anchors.restore->SetNewDst(index, VirtualKind(file), 4);
    WithRecord(
        MachineBuilder::BeforeBranch(pass.function->region->exit).EmitTo(kPlaceholderReg, Op::TermOpnd, restored));
    anchors.registers.push_back(reg);
  }
  LateInfo(anchors.save).Update(*anchors.save);
  SCLateInstInfo& restore = LateInfo(anchors.restore);
  restore.Update(*anchors.restore);
  for (u32 i = 0; i < anchors.registers.size(); ++i) restore.dsts[i].Fix(anchors.registers[i]);
}

u32 PhysicalRegisterOf(const SCLatePass& pass, const SCMachineOperand& dst, u32 dword) {
  if (dst.kind == PhysicalKind(pass.file)) return u32(dst.reg) + dword;
  return u32(pass.State().assignment[u32(dst.reg) + dword].reg);
}

struct Overwritten {
  SCBitVector registers;
  SCBitVector inInactiveLanes;  // By lane writes, which ignore the execution mask.
};

Overwritten FindOverwritten(SCLatePass& pass, const SCPreservedAnchors& anchors) {
  const RegFile file = pass.file;
  const SCBitVector& preserved = Preserved(pass.function->Interface(), file);
  Overwritten found{SCBitVector(pass.arena, pass.State().regCount), SCBitVector(pass.arena, pass.State().regCount)};
  ForEachInst(pass, [&](const SCMachineInst* inst) {
    if (inst == anchors.restore || std::ranges::find(anchors.inits, inst) != anchors.inits.end()) return;
    // The sequences around the saves write registers that the preserved values conflict with.
    if (LateInfo(inst).Has(LateInstFlag::PreservedSave) && !inst->Is(Op::VWritelaneB32)) return;
    if (const SCFunctionInterface* callee = inst->Is(Op::Call, Op::STrap) ? CalleeInterface(*inst) : nullptr) {
      SCBitVector clobbered(pass.arena, Clobbered(*callee, file));
      clobbered.AndWith(preserved);
      found.registers.OrWith(clobbered);
    }
    for (const SCMachineOperand* dst : inst->Dsts()) {
      if (!IsInFile(dst, file)) continue;
      for (u32 k = 0; k < dst->Dwords(); ++k) {
        const u32 reg = PhysicalRegisterOf(pass, *dst, k);
        if (reg >= found.registers.size()) continue;
        if (preserved.Test(reg)) found.registers.Set(reg);
        if (inst->Is(Op::VWritelaneB32)) found.inInactiveLanes.Set(reg);
      }
    }
  });
  return found;
}

// The pair goes. Spill code of the colouring may still read what the callee_restore writes of a register that the
// function leaves alone: the register holds what the entry received all along, so it reads that. A reloaded register
// is written by its reload, whose tie at the exit stays.
void RemoveAnchors(const SCLatePass& pass, SCPreservedAnchors& anchors) {
  SCHashMap<const SCMachineOperand*, SCMachineOperand*> atEntry(pass.arena);
  for (u32 i = 0; i < anchors.registers.size(); ++i) {
    if (const SCMachineOperand* const restored = anchors.restore->GetDst(i)) {
      atEntry.Insert(restored, anchors.inits[i]->GetDst());
    }
  }
  SCHashSet<const SCMachineOperand*> read(pass.arena);
  ForEachInst(pass, [&](SCMachineInst* inst) {
    if (inst == anchors.save || std::ranges::find(anchors.terms, inst) != anchors.terms.end()) return;
    for (SCMachineSrcSlot& src : inst->Srcs()) {
      if (SCMachineOperand* const* entered = atEntry.Find(src.operand)) src.operand = *entered;
      read.Insert(src.operand);
    }
  });
  for (u32 i = 0; i < anchors.registers.size(); ++i) {
    if (!read.Contains(anchors.inits[i]->GetDst())) anchors.inits[i]->Unlink();
    if (anchors.restore->GetDst(i)) {
      pass.cfg.RemoveOperand(anchors.terms[i]);
      anchors.terms[i]->Unlink();
    }
  }
  anchors.save->Unlink();
  anchors.restore->Unlink();
}

// A value of the current file that is already in `reg`, for what is added once the file has its registers.
SCMachineOperand* InAssignedRegister(SCLatePass& pass, SCMachineInst* inst, u32 index, u32 reg) {
  const MachineReg value = pass.NewRegister(pass.file, 4);
  SCLateFileState& state = pass.State();
  state.assignment.resize(pass.Numbering().nextReg);
  state.assignment[u32(value.reg)] = RegLocation::Of(reg);
  return inst->SetDst(index, value.kind, value.reg, value.size);
}

// With a stack, spill code finds the frame through a copy of the stack base, in a register that the colouring may
// give to a preserved value near the ends of the function. There the stack pointer serves: at the entry it is still
// the caller's frame top, which is the stack base, and the exit sets it back to that.
const SCMachineInst* StackRelease(const SCLatePass& pass) {
  if (!pass.hasStackOps) return nullptr;
  const SCMachineBlock* const exit = pass.function->region->exit;
  for (const SCMachineInst* inst = exit->GetLastInst(); inst; inst = inst->Prev()) {
    if (inst->Is(Op::StackDealloc) && StackLevelOf(*inst) == StackLevel::StackPointer) return inst;
  }
  return nullptr;
}

SCMachineOperand* IncomingStackPointer(const SCLatePass& pass) {
  if (!pass.hasStackOps) return nullptr;
  for (const SCMachineInst* inst : pass.function->EntryBlock()->Insts()) {
    if (LinkageInputOf(*inst) == LinkageInput::StackPointer) return inst->GetDst();
  }
  return nullptr;
}

// What the reloads at the exit add their offsets to: the stack base that the exit hands back, where it is known
// before the exit's sequence begins.
SCMachineOperand* ReloadBase(const SCLatePass& pass, const AnchorPoints& points) {
  const SCMachineInst* const release = StackRelease(pass);
  if (release && IsInFile(release->GetSrc(0), RegFile::Scalar)) {
    const SCMachineInst* const def = release->GetSrcDef(0);
    for (const SCMachineInst* inst = points.exit; def && inst; inst = inst->Prev()) {
      if (inst == def) return release->GetSrc(0);
    }
  }
  return FindScratchBase(pass);
}

void UseStackBase(SCMachineInst* access, SCMachineOperand* base) {
  if (base) access->SetSrc(memory_src::kOffset, base);
}

// Past the reach of an immediate offset the slots count from the frame adjustments, which lie inside the all-lanes
// sequences: the register is saved there with every lane on, and its switched-off lanes are loaded again as the last
// thing before the caller's lanes come back.
void SaveInactiveLanesInSequences(SCLatePass& pass, SCSpillEmitter& emitter, const SCPreservedAnchors& anchors,
                                  SCMachineInst* init, u32 reg) {
  MachineBuilder save = MachineBuilder::After(anchors.frameAdjusts[0]);
  SCMachineInst* const store = emitter.Save(save, u32(init->GetDst()->reg), init);
  LateInfo(store).flags.Set(LateInstFlag::SwitchedOffLanes | LateInstFlag::PreservedSave);

  MachineBuilder reload = MachineBuilder::Before(anchors.laneRestores[1]);
  WithRecord(reload.EmitTo(kExecReg, Op::SNotB64, anchors.allLanes[1]));
  SCMachineInst* const load = emitter.ReloadRange(reload, u32(init->GetDst()->reg), 1, RegLocation::Of(reg));
  LateInfo(load).flags.Set(LateInstFlag::SwitchedOffLanes | LateInstFlag::PreservedSave);
  WithRecord(reload.EmitTo(kPlaceholderReg, Op::TermOpnd, InAssignedRegister(pass, load, 0, reg)));
}

// The lanes that the caller had switched off, of a register that the caller does not count on but whose lanes the
// function writes. They are saved before the function's own saves and loaded last, after all that reads the lanes.
void SaveInactiveLanes(SCLatePass& pass, SCSpillEmitter& emitter, const SCPreservedAnchors& anchors, bool isFramed,
                       SCMachineInst* init, u32 reg) {
  if (isFramed) return SaveInactiveLanesInSequences(pass, emitter, anchors, init, reg);
  MachineBuilder save = MachineBuilder::AfterEntryPseudos(pass.function->EntryBlock());
  WithRecord(save.EmitTo(kExecReg, Op::SNotB64, kExecReg));
  SCMachineInst* const store = emitter.Save(save, u32(init->GetDst()->reg), init);
  LateInfo(store).flags.Set(LateInstFlag::SwitchedOffLanes | LateInstFlag::PreservedSave);
  UseStackBase(store, IncomingStackPointer(pass));
  WithRecord(save.EmitTo(kExecReg, Op::SNotB64, kExecReg));

  SCMachineBlock* const exit = pass.function->region->exit;
  SCMachineInst* ret = exit->GetLastInst();
  while (ret && !ret->Is(Op::Ret)) ret = ret->Prev();
  MachineBuilder reload = ret ? MachineBuilder::Before(ret) : MachineBuilder::BeforeTerminators(exit);
  WithRecord(reload.EmitTo(kExecReg, Op::SNotB64, kExecReg));
  SCMachineInst* const load = emitter.ReloadRange(reload, u32(init->GetDst()->reg), 1, RegLocation::Of(reg));
  LateInfo(load).flags.Set(LateInstFlag::SwitchedOffLanes | LateInstFlag::PreservedSave);
  if (const SCMachineInst* release = StackRelease(pass)) UseStackBase(load, release->GetDst());
  WithRecord(reload.EmitTo(kExecReg, Op::SNotB64, kExecReg));
  WithRecord(reload.EmitTo(kPlaceholderReg, Op::TermOpnd, InAssignedRegister(pass, load, 0, reg)));
}

SCMachineInst* DefineAtEntry(SCLatePass& pass, u32 reg) {
  SCMachineBlock* const entry = pass.function->EntryBlock();
  SCMachineInst* const init = SCMachineInst::CreateByOpcode(pass.compiler, Op::InitOpnd);
  InAssignedRegister(pass, init, 0, reg);
  entry->InsertBefore(entry->GetFirstInst(), WithRecord(init));
  return init;
}

// Spill code that is added once the file has its registers takes those that its records name.
void AdoptRecordedLocations(SCLatePass& pass, u32 firstNew) {
  SCLateFileState& state = pass.State();
  state.assignment.resize(pass.Numbering().nextReg);
  ForEachInst(pass, [&](const SCMachineInst* inst) {
    for (u32 i = 0; i < inst->GetNumDsts(); ++i) {
      const SCMachineOperand* const dst = inst->GetDst(i);
      if (!dst || dst->kind != VirtualKind(pass.file) || u32(dst->reg) < firstNew) continue;
      const RegLocation location = LateInfo(inst).dsts[i].location;
      // The frame is fitted to every slot of these saves, so none needs an address in a register: that register would
      // be one that spill code takes without asking, which in a called function is one of those the saves keep.
      if (location.reg == RegLocation::kFirstReserved || location.reg == RegLocation::kSecondReserved) {
        pass.compiler.Fail(SCError::Internal, "a preserved register's slot lies beyond the fitted frame");
      }
      for (u32 k = 0; k < dst->Dwords() && location.IsValid(); ++k) {
        state.assignment[u32(dst->reg) + k] = RegLocation::Of(u32(location.reg) + k);
      }
    }
  });
}

// A preserved register that the function overwrites, the value that its save stores, and the callee_restore's
// destination that its reload takes over, if the pair has one for it.
struct PreservedSave {
  u32 reg;
  MachineSrc value;
  SCMachineOperand* restored;
};

}  // namespace

void InsertPreservedSaves(SCLatePass& pass) {
  const SCFunctionInterface& interface = pass.function->Interface();
  for (RegFile file : kRegFiles) pass.preserved[file] = SCPreservedAnchors(pass.arena);
  if (!pass.cfg.hasCalls || pass.function->region->isMain ||
      interface.kind == SCFunctionInterface::kNoRegisterInterface) {
    return;
  }

  AnchorPoints points = FindStackOps(pass);
  SCPreservedAnchors& vector = pass.preserved[RegFile::Vector];
  vector.save = EmitWithAllLanes(AtEntry(pass, points), Op::CalleeSave, vector, 0, FindScratchBase(pass));
  vector.restore = EmitWithAllLanes(AtExit(pass, points), Op::CalleeRestore, vector, 1, ReloadBase(pass, points));
  points = {vector.laneRestores[0], vector.allLanes[1]};

  SCPreservedAnchors& scalar = pass.preserved[RegFile::Scalar];
  scalar.save = WithRecord(AtEntry(pass, points).EmitVoid(Op::CalleeSave));
  scalar.restore = WithRecord(AtExit(pass, points).EmitVoid(Op::CalleeRestore));

  for (RegFile file : kRegFiles) {
    SCPreservedAnchors& anchors = pass.preserved[file];
    BindPreservedRegisters(pass, file, anchors);
    for (u32 i = 0; i < anchors.registers.size(); ++i) {
      anchors.inits.push_back(anchors.save->GetSrcDef(i));
      anchors.terms.push_back(nullptr);
    }
    for (SCMachineInst* inst : pass.function->region->exit->Insts()) {
      if (!inst->Is(Op::TermOpnd) || inst->GetSrcDef(0) != anchors.restore) continue;
      for (u32 i = 0; i < anchors.registers.size(); ++i) {
        if (inst->GetSrc(0) == anchors.restore->GetDst(i)) anchors.terms[i] = inst;
      }
    }
  }
}

bool SpillPreservedRegisters(SCLatePass& pass) {
  SCPreservedAnchors& anchors = pass.preserved[pass.file];
  if (!anchors.save) return false;
  const u32 firstNew = pass.Numbering().nextReg;
  Overwritten overwritten = FindOverwritten(pass, anchors);
  const bool writesLanes = !overwritten.inInactiveLanes.IsEmpty();
  const SCBitVector& preserved = Preserved(pass.function->Interface(), pass.file);
  // Emitters number what they save by the registers that exist when they are made.
  SCArenaVector<std::pair<u32, SCMachineInst*>> laneHolders(pass.arena);
  for (u32 reg : overwritten.inInactiveLanes) {
    if (std::ranges::find(anchors.registers, reg) != anchors.registers.end()) {
      overwritten.registers.Set(reg);
    } else if (!preserved.Test(reg)) {
      laneHolders.emplace_back(reg, DefineAtEntry(pass, reg));
    }
  }
  // The colouring gives no register at or above the budget, so the entry reads none of them at the callee_save; a call
  // may still overwrite one that the caller counts on, which is then saved from what the entry received.
  SCArenaVector<PreservedSave> saves(pass.arena);
  for (u32 reg : overwritten.registers) {
    const auto anchored = std::ranges::find(anchors.registers, reg);
    if (anchored != anchors.registers.end()) {
      const u32 index = u32(anchored - anchors.registers.begin());
      saves.push_back({reg, MachineSrc(anchors.save->GetSrcSlot(index)), anchors.restore->GetDst(index)});
    } else {
      SCMachineInst* const init = DefineAtEntry(pass, reg);
      saves.push_back({reg, MachineSrc(init), nullptr});
    }
  }
  SCSpillEmitter& emitter = SCSpillEmitter::Create(pass);
  bool isFramed = false;
  if (anchors.frameAdjusts[0]) {
    emitter.FitFrame(anchors.frameAdjusts[0], anchors.frameAdjusts[1], laneHolders.size() + saves.size());
    isFramed = anchors.frameAdjusts[0]->IsLinked();
    for (u32 side = 0; side < 2; ++side) {
      if (!isFramed) anchors.adjustHolds[side]->Unlink();
    }
  }
  for (const auto& [reg, init] : laneHolders) SaveInactiveLanes(pass, emitter, anchors, isFramed, init, reg);
  bool changed = !laneHolders.empty();
  for (const PreservedSave& each : saves) {
    const u32 value = u32(each.value.slot.operand->reg);
    MachineBuilder save = MachineBuilder::After(anchors.save);
    LateInfo(emitter.Save(save, value, each.value)).flags.Set(LateInstFlag::PreservedSave);
    MachineBuilder reload = MachineBuilder::Before(anchors.restore);
    SCMachineInst* const load = emitter.ReloadRange(reload, value, 1, RegLocation::Of(each.reg));
    LateInfo(load).flags.Set(LateInstFlag::PreservedSave);
    if (each.restored) {
      load->SetDstOperand(0, each.restored);
    } else {
      // The graph holds the tie among its inputs, as those of the pair that stay.
      pass.cfg.AddOperand(
          WithRecord(MachineBuilder::BeforeBranch(pass.function->region->exit)
                         .EmitTo(kPlaceholderReg, Op::TermOpnd, InAssignedRegister(pass, load, 0, each.reg))));
    }
    // The exit restores the preserved SGPRs first, and the copy of the stack base may be one of them.
    const SCMachineInst* const release = StackRelease(pass);
    if (release && pass.file == RegFile::Vector && !isFramed) UseStackBase(load, release->GetSrc(0));
    changed = true;
  }
  emitter.Finish();
  AdoptRecordedLocations(pass, firstNew);
  RemoveAnchors(pass, anchors);

  if (pass.file == RegFile::Vector && !writesLanes) {
    for (u32 side = 0; side < 2; ++side) {
      anchors.laneRestores[side]->Unlink();
      anchors.allLanes[side]->Unlink();
    }
  }
  if (writesLanes) pass.cfg.savedLaneRegs = true;
  if (changed) pass.cfg.savedCalleeRegs = true;
  anchors = SCPreservedAnchors(pass.arena);
  return changed;
}

}  // namespace qor::sc
