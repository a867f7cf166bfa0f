// The code that the spilling walk adds: saves, reloads and the stores of phis that live in memory. At the end, each
// source is pointed at the instruction that holds its value.
#include "compiler/backend/regalloc/spill/assigner.h"
#include "compiler/backend/regalloc/spill/rematerialize.h"
#include "compiler/machine/ir/source_positions.h"

namespace qor::sc {

bool SCSpillAssigner::TryFetch(MachineBuilder& at, SpillPiece& piece, bool mayEvict, const SCBitVector* forbidden,
                               RegLocation preferred, bool onlyPreferred) {
  const bool isWholeWave = block_->flags.Has(MachineBlockFlag::WholeQuad);
  DwordMask live;
  for (u32 i = 0; i < piece.count; ++i) live[i] = IsLive(piece.first + i);
  // A reload writes only the dwords that are live; computing the value again writes all of them.
  const bool writesLiveOnly = onlyPreferred && !piece.IsRematerializable();
  const RegLocation location = Choose({.value = piece.first,
                                       .count = piece.count,
                                       .alignment = TupleAlignment(file_, piece.count),
                                       .preferred = preferred,
                                       .mayEvict = mayEvict,
                                       .forbidden = forbidden,
                                       .onlyPreferred = onlyPreferred,
                                       .written = writesLiveOnly ? &live : nullptr},
                                      isWholeWave);
  if (!location.IsValid()) return false;
  if (isWholeWave) NoteWholeWaveWrite(location, piece.count);

  Occupy(NewResidence({&piece, location, Restore(at, piece, location, live)->GetDst(), /*isStandIn=*/true}));
  return true;
}

SCMachineInst* SCSpillAssigner::Restore(MachineBuilder& at, SpillPiece& piece, RegLocation location,
                                        const DwordMask& wanted) {
  piece.isRestored = true;
  if (piece.IsRematerializable()) return Rematerialize(pass_, at, piece.Def(), location);
  EnsureSaved(piece);
  return emitter_.ReloadRange(at, piece.first, piece.count, location, wanted);
}

void SCSpillAssigner::EnsureSaved(SpillPiece& piece) {
  if (std::exchange(piece.isSaved, true)) return;
  SCMachineInst* const def = piece.Def();
  const DwordMask& dead = LateInfo(def).dsts[DefIndexOf(*piece.operand)].dead;
  MachineBuilder at = MachineBuilder::After(def->IsEntryPseudo() ? State(def->Block()).savePoint : def);
  for (u32 dword = piece.first; dword < piece.first + piece.count; ++dword) {
    const u32 index = dword - u32(piece.operand->reg);
    if (!dead[index]) emitter_.Save(at, dword, Dword(piece.operand, index));
  }
}

// The phi becomes a slot that each incoming edge writes. Those that the walk has yet to take do so then. Nothing reads
// the slot of a loop's phi but a copy in the header (see PrepareFallback), so the stores need no particular order.
void SCSpillAssigner::SpillPhi(SCMachineInst* phi) {
  phisInMemory_.Insert(phi);
  const u32 first = u32(phi->GetDstRegister());
  const u32 count = phi->GetDst()->Dwords();
  pieces_.ForEach(first, count, [&](SpillPiece& piece) {
    piece.isSaved = true;
    if (piece.home) piece.home->state = Residence::State::Lost;
  });
  for (u32 i = 0; i < count; ++i) {
    emitter_.RemoveSave(first + i);
    if (phi->Block() == block_ && !LateInfo(phi).dsts[0].dead[i]) liveInBlock_[first + i] = block_;
  }
  for (const SCMachineSrcSlot& src : phi->Srcs()) {
    if (State(src.operand->def->Block()).isVisited) StoreIncoming(src.operand->def);
  }
}

// What is not in a VGPR passes through a reserved one.
void SCSpillAssigner::StoreIncoming(SCMachineInst* copy) {
  const SCMachineInst* const phi = LateInfo(copy).feedsPhi;
  const SCMachineSrcSlot src = copy->GetSrcSlot(0);
  if (!src.operand || src.operand->kind == OperandKind::None) return;
  SpillPiece* const piece = SourcePiece(copy, 0);
  Residence* const residence = incoming_.Get(copy);
  const RegLocation transit{RegLocation::kSecondReserved};

  MachineBuilder at = BeforeEdgeCode(copy->Block());
  for (u32 i = 0; i < src.Dwords(); ++i) {
    if (LateInfo(phi).dsts[0].dead[i]) continue;
    MachineSrc value = src.operand->IsImmediate() ? MachineSrc(ImmediateDword(src, i)) : Dword(src, i);
    if (!IsInFile(src.operand, file_)) {
      value = PlaceResult(at.EmitTo(pass_.NewRegister(file_, 4), MachineOp::VMovB32, value), transit);
    } else if (piece && !residence && piece->count == 1) {
      value = Restore(at, *piece, transit, DwordMask(1));
    } else if (piece && !residence) {
      EnsureSaved(*piece);
      value = emitter_.ReloadRange(at, u32(src.FirstReg()) + i, 1, transit);
    }
    SCMachineInst* const store = emitter_.Save(at, u32(phi->GetDstRegister()) + i, value);
    if (residence) AddRead(store, memory_src::kData, residence);
  }
}

// The reads of a scalar that RepairLoopValues has not redirected, in the register that the walk had it in there.
bool SCSpillAssigner::NamesOwnDefinition(const Residence& residence) const {
  return residence.operand == residence.piece->operand || residence.state == Residence::State::Lost;
}

// Each block but the defining one that reads the value itself reloads it once, in front of the first reader, and all
// its readers read that.
void SCSpillAssigner::RepairLoopValues() {
  SCHashMap<std::pair<const SpillPiece*, const SCMachineBlock*>, Residence*> repairs(arena_);
  for (Read& read : reads_) {
    const Residence* const named = read.residence->Resolved();
    SCMachineBlock* const block = read.inst->Block();
    if (!loopRepair_.Test(named->piece->first) || !NamesOwnDefinition(*named)) continue;
    if (block == named->piece->Def()->Block()) continue;

    Residence*& repair = repairs[{named->piece, block}];
    if (!repair) {
      const bool atEdge = LateInfo(read.inst).feedsPhi || read.inst == GetExitBranch(block);
      MachineBuilder at = MachineBuilder::Before(atEdge ? EdgeCodeStart(block) : read.inst);
      const SCMachineInst* const reload = Restore(at, *named->piece, named->location, ~DwordMask());
      repair = NewResidence({named->piece, named->location, reload->GetDst(), /*isStandIn=*/true});
    }
    read.residence = repair;
  }
}

// A scalar is reloaded once in each block that reads it. A vector is for each reader, as EXEC may change between them.
void SCSpillAssigner::RepairLostResidences() {
  SCHashMap<std::pair<const Residence*, const void*>, Residence*> repairs(arena_);
  for (Read& read : reads_) {
    const Residence* const lost = read.residence = read.residence->Resolved();
    if (lost->state != Residence::State::Lost) continue;

    SCMachineBlock* const block = read.inst->Block();
    SCMachineInst* where =
        LateInfo(read.inst).feedsPhi || read.inst == GetExitBranch(block) ? EdgeCodeStart(block) : read.inst;
    if (IsScratchSpillAccess(where) && GetOffsetSetup(where)) where = GetOffsetSetup(where);
    Residence*& repair = repairs[{lost, IsVector() ? static_cast<const void*>(where) : block}];
    if (!repair) {
      MachineBuilder at = MachineBuilder::Before(where);
      const SCMachineInst* const reload = Restore(at, *lost->piece, lost->location, ~DwordMask());
      repair = NewResidence({lost->piece, lost->location, reload->GetDst(), /*isStandIn=*/true});
    }
    read.residence = repair;
  }
}

// A stand-in holds only its piece of the tuple.
void SCSpillAssigner::RewriteSources() {
  for (const auto& [inst, srcIndex, residence] : reads_) {
    const SpillPiece& piece = *residence->piece;
    if (residence->operand == piece.operand) continue;
    SCMachineSrcSlot& slot = inst->MutableSrcSlot(srcIndex);
    slot.operand = residence->operand;
    slot.offset -= u16(4 * (piece.first - u32(piece.operand->reg)));
  }
}

}  // namespace qor::sc
