// The spilling walk at the end of a block: the phi copies, the branch, and on a back edge what the header has assumed.
#include "compiler/backend/regalloc/spill/assigner.h"
#include "compiler/core/sort.h"

namespace qor::sc {
namespace {

// The headers of the loops that the block closes, in the order of its edges.
SCArenaVector<SCMachineBlock*> FindBackEdgeTargets(SCArena& arena, const SCMachineBlock* block) {
  SCArenaVector<SCMachineBlock*> headers(arena);
  for (const auto* succs : {&block->succs, &block->secondarySuccs}) {
    for (SCMachineBlock* succ : *succs) {
      const bool isNew = std::find(headers.begin(), headers.end(), succ) == headers.end();
      if (LateInfo(succ).position <= LateInfo(block).position && isNew) headers.push_back(succ);
    }
  }
  return headers;
}

bool HasOneWayOn(const SCMachineBlock* block) { return block->succs.size() == 1 && block->secondarySuccs.empty(); }

}  // namespace

// The copies are one parallel copy, so their sources and those of the branch are all in registers at once.
void SCSpillAssigner::LeaveBlock() {
  const SCArenaVector<SCMachineBlock*> headers = FindBackEdgeTargets(arena_, block_);
  SCMachineBlock* const header = GetFirstListEntry(headers);
  const SCBitVector* const phiRegs = header ? State(header).phiRegs : nullptr;
  SCMachineInst* const branch = GetExitBranch(block_);

  SCArenaVector<SCMachineInst*> copies(arena_);
  SCArenaVector<SCMachineInst*> vectorCopies(arena_);
  for (SCMachineInst* copy = EdgeCodeStart(block_); copy != branch; copy = copy->Next()) {
    copies.push_back(copy);
    IsVector() && IsInFile(copy->GetDst(), file_) ? vectorCopies.push_back(copy) : AddNeeds(copy);
  }
  if (branch) AddNeeds(branch, phiRegs);
  MeetNeeds(BeforeEdgeCode(block_));
  FeedVectorPhis(vectorCopies, header);
  registers_.Release(LockSet::Sources);

  for (const SCMachineInst* copy : copies) ReleaseKilledSources(copy, /*early=*/false);
  if (phiRegs) {
    for (u32 reg : *phiRegs) registers_.EvictRange(reg, 1);
  }
  if (branch) PassBranch(branch, phiRegs);

  // Scalar phis that have yet to be placed must avoid all that lives on here, and have no way out if that is too much.
  const auto isInFile = [&](const SCMachineInst* copy) { return IsInFile(copy->GetDst(), file_); };
  const bool feedsPhis =
      std::any_of(copies.begin(), copies.end(), isInFile) || (branch && LateInfo(branch).feedsPhi && isInFile(branch));
  if (!IsVector() && !header && !HasOneWayOn(block_) && feedsPhis) {
    registers_.EvictRange(0, registers_.size());
  }
  for (const SCMachineBlock* each : headers) {
    if (!IsVector()) MarkForLoopRepair(each);
    SettleAssumptions(each);
  }
  RecordExit();
}

// Phis in memory keep their copies until the walk ends, so the first copy stays the first.
SCMachineInst* SCSpillAssigner::EdgeCodeStart(const SCMachineBlock* block) {
  SCMachineInst*& firstCopy = State(block).firstPhiCopy;
  if (firstCopy) return firstCopy;
  SCMachineInst* const start = GetEdgeCodeStart(block);
  if (start && LateInfo(start).feedsPhi) firstCopy = start;
  return start;
}

MachineBuilder SCSpillAssigner::BeforeEdgeCode(SCMachineBlock* block) {
  SCMachineInst* const start = EdgeCodeStart(block);
  return start ? MachineBuilder::Before(start) : MachineBuilder::AtEnd(block);
}

// A phi whose source gets no register goes to memory. That is worth an eviction only if the phi has its own already.
// On a back edge, the sources that are in registers stay there while the latch restores what the header expects, and
// the others are fetched after that; the widest first in both, so that tuples find aligned runs.
void SCSpillAssigner::FeedVectorPhis(SCArenaVector<SCMachineInst*>& copies, SCMachineBlock* header) {
  const bool isBackEdge = header != nullptr;
  const auto isInMemory = [&](const SCMachineInst* copy) { return phisInMemory_.Contains(LateInfo(copy).feedsPhi); };
  for (SCMachineInst* copy : copies) {
    SpillPiece* const piece = SourcePiece(copy, 0);
    if (!isInMemory(copy)) {
      if (piece) registers_.Lock(LockSet::Sources, *piece);
      continue;
    }
    if (piece && piece->current) incoming_.Insert(copy, piece->current);
    StoreIncoming(copy);
  }
  if (header) CarryRoundLoop(header);

  SCStableSort(arena_, copies,
               [](const SCMachineInst* a, const SCMachineInst* b) { return a->GetDst()->size > b->GetDst()->size; });
  MachineBuilder at = BeforeEdgeCode(block_);
  for (SCMachineInst* copy : copies) {
    SpillPiece* const piece = SourcePiece(copy, 0);
    if (!piece || isInMemory(copy)) continue;
    if (piece->current || TryFetch(at, *piece, /*mayEvict=*/isBackEdge)) {
      incoming_.Insert(copy, piece->current);
      AddRead(copy, 0, piece->current);
    } else if (isBackEdge) {
      SpillPhi(LateInfo(copy).feedsPhi);
      StoreIncoming(copy);
    }
  }
}

// What the header counted on finding in registers, and this latch no longer has, is reloaded once here, at the end of
// the latch, and joins the value that enters the loop through a new phi at the header. A scalar is left to
// RepairLoopValues: the wave runs both sides of a per-lane branch, so no one latch is the way back for all its lanes.
void SCSpillAssigner::CarryRoundLoop(SCMachineBlock* header) {
  if (!IsVector()) return;
  const auto& preds = header->preds;
  if (header->IsFunctionEntry() || std::find(preds.begin(), preds.end(), block_) == preds.end()) return;

  SCArenaVector<Residence*> pending(arena_);
  for (Residence* assumed : State(header).assumed) {
    if (assumed->state != Residence::State::Assumed) continue;
    pending.push_back(assumed);
    if (assumed->piece->current == assumed) registers_.Lock(LockSet::Sources, *assumed->piece);
  }
  SCStableSort(arena_, pending,
               [](const Residence* a, const Residence* b) { return a->piece->count > b->piece->count; });
  SCArenaVector<Residence*> lacking(arena_);
  for (Residence* assumed : pending) {
    if (!BringBack(*assumed)) lacking.push_back(assumed);
  }
  if (!lacking.empty()) MakeRoomForLoop(header, pending, lacking);

  for (Residence* assumed : pending) {
    if (assumed->piece->current != assumed) JoinAtHeader(header, assumed);
  }
}

// What is missing found no room beside what the latch holds: the latch gives up every value that the header does not
// count on, the sources of the phis included (they are fetched again after this), and fetches the rest. Where what
// came back elsewhere still leaves no run for it, the latch gives that up too and brings each value back to the
// register that the header has it in, where they all fitted at once.
void SCSpillAssigner::MakeRoomForLoop(const SCMachineBlock* header, const SCArenaVector<Residence*>& pending,
                                      const SCArenaVector<Residence*>& lacking) {
  const auto giveUpAllBut = [&](auto isKept) {
    registers_.ForEachResident([&](SpillPiece& piece) {
      const bool isHeld =
          registers_.IsLocked(LockSet::Instruction, piece) || registers_.IsLocked(LockSet::Unsaved, piece);
      if (!isKept(piece) && !isHeld && !piece.isPinned) registers_.Evict(piece);
    });
  };
  giveUpAllBut([&](const SpillPiece& piece) {
    return std::any_of(pending.begin(), pending.end(),
                       [&](const Residence* assumed) { return assumed->piece == &piece; });
  });
  const bool fits =
      std::all_of(lacking.begin(), lacking.end(), [&](Residence* assumed) { return BringBack(*assumed); });
  if (fits) return;

  giveUpAllBut([&](const SpillPiece& piece) {
    return std::any_of(pending.begin(), pending.end(),
                       [&](const Residence* assumed) { return piece.current == assumed; });
  });
  for (Residence* assumed : pending) {
    if (!BringBack(*assumed, assumed->location)) FailToKeepLoop(header);
  }
}

// False if the value has no register to come back to. Back in the registers that the header has it in, its dwords
// that have died there may share them with what the header gave them to, as they do in the header.
bool SCSpillAssigner::BringBack(Residence& assumed, RegLocation preferred) {
  SpillPiece& piece = *assumed.piece;
  if (piece.current == &assumed) return true;
  MachineBuilder at = BeforeEdgeCode(block_);
  const auto fetch = [&](bool onlyPreferred) {
    return TryFetch(at, piece, /*mayEvict=*/true, /*forbidden=*/nullptr, preferred, onlyPreferred);
  };
  if (!piece.current && !(preferred.IsValid() && fetch(/*onlyPreferred=*/true)) && !fetch(false)) return false;
  registers_.Lock(LockSet::Sources, piece);
  return true;
}

void SCSpillAssigner::FailToKeepLoop(const SCMachineBlock* header) const {
  const std::string text = "no registers can be freed at the end of block " + std::to_string(block_->Id()) +
                           " for the values that the loop at block " + std::to_string(header->Id()) + " keeps in " +
                           std::to_string(registers_.Limit()) + " vector registers";
  pass_.compiler.Fail(SCError::OutOfRegisters, text);
}

// The latches that the walk has passed kept the assumption, so they feed the phi its own value. Those it has yet to
// reach feed it what they hold when it gets there.
void SCSpillAssigner::JoinAtHeader(SCMachineBlock* header, Residence* assumed) {
  SpillPiece& piece = *assumed->piece;
  SCMachineInst* const phi = AddPhi(header, piece, assumed->location);
  for (u32 i = 0; i < header->preds.size(); ++i) {
    const SCMachineBlock* const pred = header->preds[i];
    if (pred != block_ && !State(pred).isVisited) continue;
    const bool isLatch = LateInfo(pred).position >= LateInfo(header).position;
    AddRead(phi->GetSrcDef(i), 0, pred == block_ ? piece.current : isLatch ? assumed : assumed->outer);
  }
  const bool isRead = assumed->isRead;
  *assumed = {&piece, assumed->location, phi->GetDst(), /*isStandIn=*/true, isRead};
  headerPhis_.push_back({phi, assumed});
}

// A scalar that did not stay where the header expected it, or that was reloaded somewhere, is reloaded in each block
// that reads it once the walk is over.
void SCSpillAssigner::MarkForLoopRepair(const SCMachineBlock* header) {
  for (const Residence* assumed : State(header).assumed) {
    const SpillPiece& piece = *assumed->piece;
    if (assumed->state != Residence::State::Assumed) continue;
    if (piece.current != assumed || piece.isRestored) loopRepair_.Set(piece.first);
  }
}

void SCSpillAssigner::PassBranch(SCMachineInst* branch, const SCBitVector* phiRegs) {
  SCBitVector*& needed = State(block_).afterCopies;
  ForEachSource(branch, file_, [&](u32, u32 first, u32 count) {
    if (const Residence* residence = pieces_.Of(first).current)
      Ensure(needed).SetRangeWords(residence->RegOf(first), count);
  });
  AssignResults(branch, phiRegs);
  ForEachDestination(branch, file_, [&](u32 index, u32, u32 count) {
    Ensure(needed).SetRangeWords(u32(LateInfo(branch).dsts[index].location.reg), count);
  });
}

// An assumption that has lasted so far stays open until the last latch of the loop.
void SCSpillAssigner::SettleAssumptions(const SCMachineBlock* header) {
  const auto laterLatch = [&](const SCMachineBlock* pred) {
    return LateInfo(pred).position > LateInfo(block_).position;
  };
  const bool isLastLatch = std::none_of(header->preds.begin(), header->preds.end(), laterLatch) &&
                           std::none_of(header->secondaryPreds.begin(), header->secondaryPreds.end(), laterLatch);
  for (Residence* assumed : State(header).assumed) {
    if (assumed->state != Residence::State::Assumed) continue;
    const bool hasLasted = assumed->piece->current == assumed;
    if (hasLasted && !isLastLatch) continue;
    assumed->state = hasLasted ? Residence::State::Confirmed : Residence::State::Lost;
    if (hasLasted) assumed->outer->isRead |= assumed->isRead;
  }
}

void SCSpillAssigner::RecordExit() {
  BlockState& state = State(block_);
  state.isVisited = true;
  registers_.ForEachResident([&](const SpillPiece& piece) {
    const bool mayLackLanes = IsVector() && piece.belongsToWave && piece.current->isStandIn;
    if (!piece.isPinned && !mayLackLanes) state.atExit.push_back(piece.current);
  });

  if (HasOneWayOn(block_)) return;
  for (u32 reg = 0; reg < registers_.size(); ++reg) {
    const SpillPiece* const piece = registers_.HolderOf(reg);
    const bool takesOtherEdge = piece ? piece->belongsToWave || block_->succs.size() > 1 : registers_.HoldsLanes(reg);
    if (takesOtherEdge) Ensure(state.afterCopies).Set(reg);
  }
}

}  // namespace qor::sc
