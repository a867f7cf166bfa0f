// What is in registers when the spilling walk enters a block: what the predecessors agree on, and the block's phis.
#include "compiler/backend/regalloc/copies.h"
#include "compiler/backend/regalloc/spill/assigner.h"
#include "compiler/core/sort.h"

namespace qor::sc {
namespace {

// Vector phis leave this many registers to the SGPRs that are spilled before the phis can be.
constexpr u32 kLaneHolderHeadroom = 2;

SCMachineInst* FindSavePoint(const SCMachineBlock* block, RegFile file) {
  if (file == RegFile::Vector && !block->IsFunctionEntry()) return GetPhiSavePoint(block);
  const SCMachineInst* const body = block->GetFirstAfterEntryPseudos();
  return body ? body->Prev() : block->GetLastInst();
}

bool HasBackEdge(const SCMachineBlock* block) {
  const auto leadsBack = [&](const SCMachineBlock* pred) {
    return LateInfo(pred).position >= LateInfo(block).position;
  };
  return std::any_of(block->preds.begin(), block->preds.end(), leadsBack) ||
         std::any_of(block->secondaryPreds.begin(), block->secondaryPreds.end(), leadsBack);
}

}  // namespace

void SCSpillAssigner::EnterBlock() {
  registers_.Clear();
  State(block_).savePoint = FindSavePoint(block_, file_);
  for (u32 dword : *LateInfo(block_).liveIn) liveInBlock_[dword] = block_;
  for (u32 dword : *LateInfo(block_).liveIn) {
    const SpillPiece& piece = pieces_.Of(dword);
    if (piece.isPinned && piece.home && !piece.current) Occupy(piece.home);
  }

  const SCArenaVector<SpillPiece*> scattered = InheritResidences();
  const SCMachineInst* const first = block_->GetFirstInst();
  if ((first && first->IsPhi()) || !scattered.empty()) {
    const SCBitVector forbidden = FindRegistersBarredToPhis();
    PlacePhis(forbidden);
    for (SpillPiece* piece : scattered) JoinResidences(*piece, forbidden);
  }
  if (HasBackEdge(block_)) AssumeResidencesLast();
}

// Returns the vector pieces that all predecessors have in registers, but not under the same name.
SCArenaVector<SpillPiece*> SCSpillAssigner::InheritResidences() {
  arrivals_.Clear();
  const auto addFrom = [&](const SCMachineBlock* pred, bool isSecondary) {
    for (Residence* each : State(pred).atExit) {
      Residence* const residence = each->Resolved();
      if (residence->state == Residence::State::Lost || (isSecondary && !residence->piece->belongsToWave)) continue;
      Arrival& arrival = arrivals_[residence->piece];
      arrival.varies |= arrival.count++ != 0 && arrival.residence != residence;
      arrival.residence = residence;
    }
  };
  for (const SCMachineBlock* pred : block_->preds) addFrom(pred, false);
  for (const SCMachineBlock* pred : block_->secondaryPreds) addFrom(pred, true);

  SCArenaVector<SpillPiece*> scattered(arena_);
  const bool takesPhis = !HasBackEdge(block_) && TakesNewPhis(block_);
  for (const auto& [piece, arrival] : arrivals_) {
    if (!ArrivesOnAllPaths(*piece, arrival) || loopRepair_.Test(piece->first)) continue;
    if (!arrival.varies) {
      TryKeep(arrival.residence);
    } else if (takesPhis && !piece->belongsToWave && piece->isReadWhole && IsLive(piece->first)) {
      scattered.push_back(piece);
    }
  }
  return scattered;
}

// The wave may skip the definition of a scalar, but then no lane gets to a reader.
bool SCSpillAssigner::ArrivesOnAllPaths(const SpillPiece& piece, const Arrival& arrival) const {
  const u32 floor = IsVector() || arrival.residence->isStandIn ? 0 : LateInfo(piece.Def()->Block()).position;
  const auto counts = [&](const SCMachineBlock* pred) {
    return State(pred).isVisited && LateInfo(pred).position >= floor;
  };
  i64 paths = std::count_if(block_->preds.begin(), block_->preds.end(), counts);
  if (piece.belongsToWave) paths += std::count_if(block_->secondaryPreds.begin(), block_->secondaryPreds.end(), counts);
  return arrival.count == paths;
}

void SCSpillAssigner::TryKeep(Residence* residence) {
  const SpillPiece& piece = *residence->piece;
  const SCBitVector* const overwritten = State(block_).overwritten;
  for (u32 dword = piece.first; dword < piece.first + piece.count; ++dword) {
    const u32 reg = residence->RegOf(dword);
    if (IsLive(dword) && (!registers_.IsFree(reg) || (overwritten && overwritten->Test(reg)))) return;
  }
  Occupy(residence);
}

// A phi's registers are written in the predecessors, and from then on belong to the lanes that wait for the block.
SCBitVector SCSpillAssigner::FindRegistersBarredToPhis() const {
  SCBitVector forbidden(arena_, registers_.size());
  if (const SCBitVector* overwritten = State(block_).overwritten) forbidden.OrWith(*overwritten);
  for (SCMachineBlock* pred : block_->preds) {
    if (const SCBitVector* needed = State(BlockThatTakesEdge(pred)).afterCopies) forbidden.OrWith(*needed);
  }
  return forbidden;
}

void SCSpillAssigner::PlacePhis(const SCBitVector& forbidden) {
  SCArenaVector<SCMachineInst*> phis(arena_);
  for (SCMachineInst* phi = block_->GetFirstInst(); phi && phi->IsPhi(); phi = phi->Next()) {
    if (IsInFile(phi->GetDst(), file_)) phis.push_back(phi);
  }
  SCStableSort(arena_, phis, [](const auto* a, const auto* b) { return a->GetDst()->size > b->GetDst()->size; });

  SCBitVector*& phiRegs = State(block_).phiRegs;
  for (SCMachineInst* phi : phis) {
    const RegLocation location = ChooseForPhi(phi, forbidden);
    if (!location.IsValid()) {
      IsVector() ? SpillPhi(phi) : FailToFit(phi);
      continue;
    }
    if (IsWholeWave(phi)) NoteWholeWaveWrite(location, phi->GetDst()->Dwords());
    Ensure(phiRegs).SetRangeWords(u32(location.reg), phi->GetDst()->Dwords());
    Define(phi, 0, location);
  }
  for (const SCMachineInst* phi : phis) VacateDeadResults(phi);

  // What is still needed after the copies of a back edge can be evicted there, unless it is pinned.
  const SCRegSet* const guarded = LateInfo(block_).phiGuard;
  if (!phiRegs || !guarded || !HasBackEdge(block_)) return;
  for (u32 dword : *guarded) {
    if (pieces_.Of(dword).isPinned) pass_.State().conflicts.AddSet(dword, *phiRegs);
  }
}

// A scalar phi makes room for itself. A vector phi needs a free run, and its sources in registers.
RegLocation SCSpillAssigner::ChooseForPhi(const SCMachineInst* phi, const SCBitVector& forbidden) {
  RunRequest request{.value = u32(phi->GetDstRegister()),
                     .count = phi->GetDst()->Dwords(),
                     .alignment = LateInfo(phi).dsts[0].alignment,
                     .mayEvict = !IsVector(),
                     .forbidden = &forbidden};
  for (const SCMachineSrcSlot& src : phi->Srcs()) {
    // A branch that feeds the phi writes it, and reads nothing for it.
    const SCMachineInst* const copy = src.operand->def;
    if (!copy || copy->IsBranch() || !State(copy->Block()).isVisited || !SourcePiece(copy, 0)) continue;
    const Residence* const residence = incoming_.Get(copy);
    if (!residence) return {};
    request.preferred = RegLocation::Of(residence->RegOf(u32(copy->GetSrcSlot(0).FirstReg())));
  }
  if (IsVector() && registers_.CountAvailable() < request.count + kLaneHolderHeadroom) return {};
  return registers_.ChooseRegister(request);
}

void SCSpillAssigner::JoinResidences(SpillPiece& piece, const SCBitVector& forbidden) {
  const RegLocation location = registers_.ChooseRegister({.value = piece.first,
                                                          .count = piece.count,
                                                          .preferred = arrivals_[&piece].residence->location,
                                                          .mayEvict = false,
                                                          .forbidden = &forbidden});
  if (!location.IsValid()) return;

  const SCMachineInst* const phi = AddPhi(block_, piece, location);
  for (u32 i = 0; i < block_->preds.size(); ++i) {
    const SCArenaVector<Residence*>& atExit = State(block_->preds[i]).atExit;
    AddRead(phi->GetSrcDef(i), 0,
            *std::find_if(atExit.begin(), atExit.end(), [&](const Residence* each) { return each->piece == &piece; }));
  }
  Occupy(NewResidence({&piece, location, phi->GetDst(), /*isStandIn=*/true}));
}

// The caller tells for each of its copies which residence it reads.
SCMachineInst* SCSpillAssigner::AddPhi(SCMachineBlock* block, const SpillPiece& piece, RegLocation location) {
  SCMachineInst* const head = block->GetFirstInst();
  MachineBuilder b = head ? MachineBuilder::Before(head) : MachineBuilder::AtEnd(block);
  SCMachineInst* const phi = b.EmitTo(pass_.NewRegister(file_, 4 * piece.count), MachineOp::Phi);
  const SCMachineSrcSlot src{piece.operand, u16(4 * piece.count), u16(4 * (piece.first - u32(piece.operand->reg)))};
  for (u32 i = 0; i < block->preds.size(); ++i) phi->MutableSrcSlot(i) = src;
  LateInfo(PlaceResult(phi, location)).spillRecord = SCSpillRecord{piece.first};
  LowerPhi(pass_, phi, CopyNumbering::Function);
  return phi;
}

// In a whole-quad block a phi or its copy would make the value one of the whole wave, which it has not been so far.
bool SCSpillAssigner::TakesNewPhis(const SCMachineBlock* block) const {
  const auto runsHelpers = [](const SCMachineBlock* each) { return each->flags.Has(MachineBlockFlag::WholeQuad); };
  return IsVector() && !runsHelpers(block) && std::all_of(block->preds.begin(), block->preds.end(), [&](auto* pred) {
           return pred->succs.size() == 1 && !runsHelpers(BlockThatTakesEdge(pred));
         });
}

// A vector that the whole wave needs enters the loop evicted: a reload at a latch fills only the lanes active there.
void SCSpillAssigner::AssumeResidencesLast() {
  registers_.ForEachResident([&](SpillPiece& piece) {
    if (piece.isPinned || piece.Def()->Block() == block_) return;
    if (IsVector() && piece.belongsToWave) return registers_.Evict(piece);
    Residence* const outer = piece.current;
    piece.current = State(block_).assumed.emplace_back(NewResidence({.piece = &piece,
                                                                     .location = outer->location,
                                                                     .isStandIn = outer->isStandIn,
                                                                     .state = Residence::State::Assumed,
                                                                     .outer = outer}));
  });
}

}  // namespace qor::sc
