// The spilling walk inside a block: each instruction gets its sources into registers, and then places its results.
#include "compiler/backend/regalloc/spill/assigner.h"

#include "compiler/backend/regalloc/liveness.h"
#include "compiler/backend/regalloc/spill/rematerialize.h"
#include "compiler/backend/regalloc/spill/spill.h"
#include "compiler/backend/regalloc/steps.h"
#include "compiler/core/sort.h"
#include "compiler/machine/ir/printer.h"

namespace qor::sc {
namespace {

// Ends a stretch that only some of the block's lanes run, or calls in the helpers of their quads.
bool SwitchesLanesOn(const SCMachineInst& inst) {
  return inst.GetDstKind() == OperandKind::Exec && inst.Is(MachineOp::SMovB64, MachineOp::SWqmB64);
}

}  // namespace

// Two index spaces size these tables: loopRepair_ and liveInBlock_ go by virtual dword, while
// barred_, parked_ and parkedAndPinned_ go by register of the file.
SCSpillAssigner::SCSpillAssigner(SCLatePass& pass)
    : pass_(pass),
      arena_(pass.arena),
      file_(pass.file),
      emitter_(SCSpillEmitter::Create(pass)),
      pieces_(pass),
      registers_(pass, pieces_),
      blocks_(arena_, pass.cfg.BlockCount(), BlockState(arena_)),
      reads_(arena_),
      incoming_(arena_),
      phisInMemory_(arena_),
      headerPhis_(arena_),
      loopRepair_(arena_, pass.Numbering().nextReg),
      liveInBlock_(arena_, pass.Numbering().nextReg),
      arrivals_(arena_),
      needs_(arena_),
      barred_(arena_, registers_.size()),
      parked_(arena_, registers_.size()),
      parkedAndPinned_(arena_, registers_.size()) {}

// The walk only records reads in reads_, because the residence a source ends up with may still
// change; the sources are rewritten once every block is walked and both repairs are done.
void SCSpillAssigner::Run() {
  MarkRematerializable(pass_);
  for (SCMachineBlock* block : pass_.function->blocks) WalkBlock(block);
  RepairLoopValues();
  RepairLostResidences();
  RewriteSources();
  for (SCMachineInst* phi : phisInMemory_) RemoveWithPhiCopies(phi);
  // A phi that nothing reached goes, and with it the reason for its latch's reload.
  for (const auto& [phi, residence] : headerPhis_) {
    // AddRead sets isRead, so this test has to follow the walk and the repairs.
    if (!residence->isRead) RemoveWithPhiCopies(phi);
  }
  emitter_.Finish();
}

void SCSpillAssigner::WalkBlock(SCMachineBlock* block) {
  block_ = block;
  EnterBlock();

  const SCMachineInst* const savePoint = State(block).savePoint;
  const SCMachineInst* const end = EdgeCodeStart(block);
  bool isPastSavePoint = !savePoint;
  // Code that fetches a source is inserted before `inst`, so stepping to its successor does not
  // visit it. Phis are not visited, but still count for the save point test below.
  for (SCMachineInst* inst = block->GetFirstInst(); inst != end; inst = inst->Next()) {
    if (!inst->IsPhi()) Visit(inst);
    if (isPastSavePoint && IsVector() && SwitchesLanesOn(*inst)) {
      registers_.ForEachResident([&](SpillPiece& piece) {
        if (piece.current->isStandIn) registers_.Evict(piece);
      });
    }
    if (inst != savePoint) continue;
    // Until this point the results of entry pseudo-instructions are locked, and even the mass
    // eviction in MeetNeeds passes over them.
    registers_.Release(LockSet::Unsaved);
    isPastSavePoint = true;
  }
  LeaveBlock();
}

// The sources' locks end before the results are placed, so a result may push out a source that
// lives on. Only early sources stay locked, in the Instruction set, until AssignResults is
// through.
void SCSpillAssigner::Visit(SCMachineInst* inst) {
  AddNeeds(inst);
  MeetNeeds(MachineBuilder::Before(inst));
  registers_.Release(LockSet::Sources);
  AssignResults(inst);
}

// Null also for a pinned piece, which is where it has to be.
SpillPiece* SCSpillAssigner::SourcePiece(const SCMachineInst* inst, u32 index) const {
  const std::optional<u32> first = SourceVirtualReg(inst->GetSrcSlot(index), file_);
  return first && !pieces_.Of(*first).isPinned ? &pieces_.Of(*first) : nullptr;
}

void SCSpillAssigner::AddNeeds(SCMachineInst* inst, const SCBitVector* forbidden) {
  for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) {
    SpillPiece* const piece = SourcePiece(inst, i);
    if (!piece) continue;
    needs_.push_back({inst, i, piece, forbidden});
    // A piece that touches a forbidden register in any dword is evicted, so that MeetNeeds fetches
    // it elsewhere. With two dwords at 6 and register 7 forbidden, the range 6 to 7 is not free
    // and the piece goes.
    if (forbidden && piece->current && !forbidden->IsRangeFree(u32(piece->current->location.reg), piece->count)) {
      registers_.Evict(*piece);
    }
  }
}

// The sources that are in registers may leave no run for one that is not. Then all are fetched afresh, widest first.
void SCSpillAssigner::MeetNeeds(MachineBuilder at) {
  // Needs with forbidden registers come first, as they have the least choice, then the wider ones;
  // equals keep their order.
  SCStableSort(arena_, needs_, [](const Need& a, const Need& b) {
    return std::pair(a.forbidden != nullptr, a.piece->count) > std::pair(b.forbidden != nullptr, b.piece->count);
  });
  // All are locked before the first fetch, or fetching one source could evict another of the same
  // instruction.
  for (const Need& need : needs_) registers_.Lock(LockSet::Sources, *need.piece);
  if (!TryMeetNeeds(at)) {
    // With four registers and locked single values in 1 and 2, a pair finds no run although 0 and
    // 3 are free. Once all three are out, the pair can take 0 and 1, and the single values 2 and
    // 3.
    registers_.ForEachResident([&](SpillPiece& piece) {
      if (!piece.isPinned && !RegisterOccupancy::IsLocked(LockSet::Unsaved, piece)) registers_.Evict(piece);
    });
    // An empty list passes TryMeetNeeds, so there is a front element here.
    if (!TryMeetNeeds(at)) FailToFit(needs_.front().inst);
  }

  // Reads are recorded only now, as the second try may have replaced the residences that the first
  // one found.
  for (const Need& need : needs_) {
    AddRead(need.inst, need.srcIndex, need.piece->current);
    if (LateInfo(need.inst).feedsPhi) incoming_.Insert(need.inst, need.piece->current);
    if (LateInfo(need.inst).srcs[need.srcIndex].early) registers_.Lock(LockSet::Instruction, *need.piece);
  }
  needs_.clear();
}

bool SCSpillAssigner::TryMeetNeeds(MachineBuilder& at) {
  return std::all_of(needs_.begin(), needs_.end(), [&](const Need& need) {
    return need.piece->current || TryFetch(at, *need.piece, /*mayEvict=*/true, need.forbidden);
  });
}

void SCSpillAssigner::AddRead(SCMachineInst* inst, u32 srcIndex, Residence* residence) {
  residence->Resolved()->isRead = true;
  reads_.push_back({inst, srcIndex, residence});
}

// Works dword by dword: if only the last two of four dwords have their last use here, those two
// are vacated and the others stay.
void SCSpillAssigner::ReleaseKilledSources(const SCMachineInst* inst, bool early) {
  ForEachSource(inst, file_, [&](u32 index, u32 first, u32 count) {
    const SCLateSrcInfo& src = LateInfo(inst).srcs[index];
    for (u32 i = 0; src.early == early && i < count; ++i) {
      if (!src.lastUse[i]) continue;
      liveInBlock_[first + i] = nullptr;
      registers_.Vacate(first + i);
    }
  });
}

// Sources that die here and are not early leave first, so a result can reuse their registers. Call
// clobbers go next: after those sources, which then need no eviction, and before the results,
// which may land in a clobbered register. Early sources leave only when every result has its
// place.
void SCSpillAssigner::AssignResults(SCMachineInst* inst, const SCBitVector* forbidden) {
  ReleaseKilledSources(inst, /*early=*/false);
  EvictCallClobbers(*inst);
  ForEachDestination(inst, file_, [&](u32 index, u32, u32 count) {
    const RegLocation location = ChooseForResult(inst, index, forbidden);
    if (!location.IsValid()) FailToFit(inst);
    if (IsWholeWave(inst)) NoteWholeWaveWrite(location, count);
    Define(inst, index, location);
  });
  ReleaseKilledSources(inst, /*early=*/true);
  VacateDeadResults(inst);
  registers_.Release(LockSet::Instruction);
}

RegLocation SCSpillAssigner::ChooseForResult(const SCMachineInst* inst, u32 index, const SCBitVector* forbidden) {
  const SCMachineOperand* const dst = inst->GetDst(index);
  const SCLateDstInfo& info = LateInfo(inst).dsts[index];
  RegLocation wanted;
  if (IsPhysical(dst) || info.constraint == DstConstraint::Fixed) {
    wanted = RegLocation::Of(IsPhysical(dst) ? u32(dst->reg) : info.fixedReg);
  } else if (info.constraint != DstConstraint::None) {
    const std::optional<u32> tied = SourceVirtualReg(inst->GetSrcSlot(info.tiedSrc), file_);
    // Without a hard constraint this is merely a preference that Choose may pass over.
    if (tied && pieces_.Of(*tied).current) wanted = RegLocation::Of(pieces_.Of(*tied).current->RegOf(*tied));
  }

  if (!IsPhysical(dst) && !info.IsHard()) {
    return Choose({u32(dst->reg), dst->Dwords(), info.alignment, wanted, /*mayEvict=*/true, forbidden},
                  IsWholeWave(inst), IsLaneSpill(inst));
  }
  // A hard constraint leaves no choice, so whatever resides in the range makes way. If no register
  // is known, the invalid location makes AssignResults fail.
  if (wanted.IsValid()) registers_.EvictRange(u32(wanted.reg), dst->Dwords());
  return wanted;
}

// What waiting lanes hold in a register that a whole-wave instruction writes is evicted where they resume. A pinned
// value cannot be, so it and those instructions keep out of each other's way, whichever comes first.
RegLocation SCSpillAssigner::Choose(RunRequest request, bool isWholeWave, bool isLane) {
  if (!IsVector()) return registers_.ChooseRegister(request);

  // The caller's set is const and more registers are added to it below, so it is copied into
  // barred_.
  request.forbidden ? barred_.CopyFrom(*request.forbidden) : barred_.ClearAll();
  request.forbidden = &barred_;
  if (isWholeWave) {
    FindParkedRegisters();
    barred_.OrWith(parkedAndPinned_);
    // Registers of waiting values that can be evicted are only unwanted; those of pinned ones are
    // barred.
    request.unwanted = &parked_;
  }
  if (isLane) return registers_.ChooseLane(request);

  // The other direction: a pinned value that a waiting block needs keeps off the registers that
  // whole-wave instructions have already overwritten for that block.
  if (pieces_.Of(request.value).isPinned) {
    ForEachWaitingBlock(block_, [&](const SCMachineBlock* waiting) {
      const SCRegSet& live = *LateInfo(waiting).liveIn;
      // A value numbered beyond the live set's universe cannot be in it, and must not be looked up
      // there.
      const bool waitsThere = request.value < live.Universe() && !live.IsRangeFree(request.value, request.count);
      if (waitsThere && State(waiting).overwritten) barred_.OrWith(*State(waiting).overwritten);
    });
  }
  return registers_.ChooseRegister(request);
}

void SCSpillAssigner::FindParkedRegisters() {
  // The sets are built at the first whole-wave result of a block and reused for its later ones.
  if (std::exchange(parkedFor_, block_) == block_) return;
  parked_.ClearAll();
  parkedAndPinned_.ClearAll();
  ForEachWaitingBlock(block_, [&](const SCMachineBlock* waiting) {
    for (u32 dword : *LateInfo(waiting).liveIn) {
      const SpillPiece& piece = pieces_.Of(dword);
      if (!piece.home || piece.home->location.IsLane() || piece.isSaved) continue;
      (piece.isPinned ? parkedAndPinned_ : parked_).Set(piece.home->RegOf(dword));
    }
  });
}

void SCSpillAssigner::NoteWholeWaveWrite(RegLocation location, u32 count) {
  if (!IsVector()) return;
  ForEachWaitingBlock(block_, [&](const SCMachineBlock* waiting) {
    Ensure(State(waiting).overwritten).SetRangeWords(u32(location.reg), count);
  });
}

// Dead dwords are written too, so all count as live until the other results have their registers.
void SCSpillAssigner::Define(SCMachineInst* inst, u32 index, RegLocation location) {
  SCMachineOperand* const dst = inst->GetDst(index);
  const u32 first = u32(dst->reg);
  LateInfo(inst).dsts[index].location = location;
  std::fill_n(liveInBlock_.begin() + first, dst->Dwords(), block_);
  pieces_.ForEach(first, dst->Dwords(), [&](SpillPiece& piece) {
    // Each piece sits at its own offset in the result: with the result starting at dword 20 and
    // placed in register 4, the piece that starts at 22 gets register 6.
    if (!piece.home)
      piece.home = NewResidence({&piece, {i16(location.reg + i32(piece.first - first)), location.lane}, dst});
    Occupy(piece.home);
    registers_.Lock(inst->IsEntryPseudo() ? LockSet::Unsaved : LockSet::Instruction, piece);
  });
}

// Runs after all results are placed. If a dead result left its register earlier, the next result
// of the same instruction could be given it, and both would write there.
void SCSpillAssigner::VacateDeadResults(const SCMachineInst* inst) {
  ForEachDestination(inst, file_, [&](u32 index, u32 first, u32 count) {
    for (u32 i = 0; i < count; ++i) {
      if (!LateInfo(inst).dsts[index].dead[i]) continue;
      liveInBlock_[first + i] = nullptr;
      registers_.Vacate(first + i);
    }
  });
}

void SCSpillAssigner::EvictCallClobbers(const SCMachineInst& call) {
  const SCFunctionInterface* const callee = CalleeInterface(call);
  if (!callee) return;
  for (u32 reg : IsVector() ? callee->clobberVector : callee->clobberScalar) registers_.EvictRange(reg, 1);
}

// Null stands for no whole-wave write so far, which Choose tests; the set is allocated at the
// first one.
SCBitVector& SCSpillAssigner::Ensure(SCBitVector*& registers) const {
  if (!registers) registers = arena_.New<SCBitVector>(arena_, registers_.size());
  return *registers;
}

// Values that never spill, such as the masks of the loops around, can leave too few registers for one instruction.
void SCSpillAssigner::FailToFit(const SCMachineInst* inst) const {
  // Pinned sources are left out, as CountPinned covers them. Results can reuse the registers of
  // sources, so the larger sum is what counts: three dwords read and two written need three.
  u32 sources = 0, results = 0;
  ForEachSource(inst, file_, [&](u32 index, u32, u32 count) { sources += SourcePiece(inst, index) ? count : 0; });
  ForEachDestination(inst, file_, [&](u32, u32, u32 count) { results += count; });
  const u32 pinned = registers_.CountPinned();
  std::string text = "no registers can be freed for " + PrintMachineInst(inst) + ": ";
  text +=
      std::to_string(pinned) + " of the " + std::to_string(registers_.Limit()) + (IsVector() ? " vector" : " scalar");
  text += " registers that can be allocated hold values that are never spilled, and it needs ";
  text += std::to_string(std::max(sources, results)) + " at once";
  // The callers have no path of their own for a failure and go on to use the residence or
  // location, so control must not come back from here.
  pass_.compiler.Fail(SCError::OutOfRegisters, text);
}

void SpillRegisters(SCLatePass& pass) { SCSpillAssigner(pass).Run(); }

}  // namespace qor::sc
