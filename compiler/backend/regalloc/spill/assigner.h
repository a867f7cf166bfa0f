// The walk that makes a file fit. It goes through the function in layout order with a model of the registers, gives
// every result a place there, and evicts other values to make room. An evicted value is saved once, right after its
// definition, and is reloaded or computed again before each reader that misses it. As the save dominates everything
// that follows, a value can be declared evicted at any point, even one that the walk has passed.
//
// A loop header counts on keeping what it is entered with. A vector that a latch no longer holds is reloaded at the
// end of that latch and comes back through a new phi at the header; a scalar that a latch no longer holds, or that
// was reloaded anywhere, enters no later block in a register and is reloaded once in each block that reads it.
//
// The places are a valid colouring of the program that the walk leaves. So it keeps the rules of the colouring: about
// waiting lanes, about the copies of phis, and about the edges along which a value lives (see late_pass.h).
#pragma once

#include "compiler/backend/regalloc/spill/emitter.h"
#include "compiler/backend/regalloc/spill/occupancy.h"

namespace qor::sc {

class SCSpillAssigner {
 public:
  explicit SCSpillAssigner(SCLatePass& pass);

  void Run();

 private:
  struct BlockState {
    explicit BlockState(SCArena& arena) : atExit(arena), assumed(arena) {}

    bool isVisited = false;
    SCArenaVector<Residence*> atExit;    // Of the pieces that are not pinned.
    SCArenaVector<Residence*> assumed;   // By a loop header.
    SCMachineInst* savePoint = nullptr;  // Phis and entry pseudos are saved after it.
    SCMachineInst* firstPhiCopy = nullptr;

    // Sets of registers, null while empty.
    SCBitVector* overwritten = nullptr;  // By whole-wave instructions, while lanes wait at this block.
    SCBitVector* afterCopies = nullptr;  // Still needed after the block's phi copies, though not by the phis' block.
    SCBitVector* phiRegs = nullptr;
  };

  // A source that is to name the operand of a residence. Until the walk ends, all keep their old operands.
  struct Read {
    SCMachineInst* inst;
    u32 srcIndex;
    Residence* residence;
  };

  // How a piece comes in from the predecessors that have it in registers.
  struct Arrival {
    Residence* residence = nullptr;
    u32 count = 0;
    bool varies = false;
  };

  // A source that the instruction at hand must have in registers.
  struct Need {
    SCMachineInst* inst;
    u32 srcIndex;
    SpillPiece* piece;
    const SCBitVector* forbidden;
  };

  // --- assigner.cpp: the instructions of a block ---
  void WalkBlock(SCMachineBlock* block);
  void Visit(SCMachineInst* inst);
  void AddNeeds(SCMachineInst* inst, const SCBitVector* forbidden = nullptr);
  void MeetNeeds(MachineBuilder at);
  bool TryMeetNeeds(MachineBuilder& at);
  void AddRead(SCMachineInst* inst, u32 srcIndex, Residence* residence);
  void ReleaseKilledSources(const SCMachineInst* inst, bool early);
  void AssignResults(SCMachineInst* inst, const SCBitVector* forbidden = nullptr);
  RegLocation ChooseForResult(const SCMachineInst* inst, u32 index, const SCBitVector* forbidden);
  RegLocation Choose(RunRequest request, bool isWholeWave, bool isLane = false);
  void FindParkedRegisters();
  void NoteWholeWaveWrite(RegLocation location, u32 count);
  void Define(SCMachineInst* inst, u32 index, RegLocation location);
  void VacateDeadResults(const SCMachineInst* inst);
  void EvictCallClobbers(const SCMachineInst& call);

  // --- reloads.cpp ---
  // Only at `preferred` if `onlyPreferred`, where the dwords that are not live may share registers with other values.
  bool TryFetch(MachineBuilder& at, SpillPiece& piece, bool mayEvict, const SCBitVector* forbidden = nullptr,
                RegLocation preferred = {}, bool onlyPreferred = false);
  SCMachineInst* Restore(MachineBuilder& at, SpillPiece& piece, RegLocation location, const DwordMask& wanted);
  void EnsureSaved(SpillPiece& piece);
  void SpillPhi(SCMachineInst* phi);
  void StoreIncoming(SCMachineInst* copy);
  void RepairLostResidences();
  void RepairLoopValues();
  bool NamesOwnDefinition(const Residence& residence) const;
  void RewriteSources();

  // --- block_entry.cpp ---
  void EnterBlock();
  SCArenaVector<SpillPiece*> InheritResidences();
  bool ArrivesOnAllPaths(const SpillPiece& piece, const Arrival& arrival) const;
  void TryKeep(Residence* residence);
  SCBitVector FindRegistersBarredToPhis() const;
  void PlacePhis(const SCBitVector& forbidden);
  RegLocation ChooseForPhi(const SCMachineInst* phi, const SCBitVector& forbidden);
  void JoinResidences(SpillPiece& piece, const SCBitVector& forbidden);
  SCMachineInst* AddPhi(SCMachineBlock* block, const SpillPiece& piece, RegLocation location);
  bool TakesNewPhis(const SCMachineBlock* block) const;
  void AssumeResidencesLast();

  // --- block_exit.cpp ---
  void LeaveBlock();
  SCMachineInst* EdgeCodeStart(const SCMachineBlock* block);
  MachineBuilder BeforeEdgeCode(SCMachineBlock* block);
  void FeedVectorPhis(SCArenaVector<SCMachineInst*>& copies, SCMachineBlock* header);
  void CarryRoundLoop(SCMachineBlock* header);
  void MakeRoomForLoop(const SCMachineBlock* header, const SCArenaVector<Residence*>& pending,
                       const SCArenaVector<Residence*>& lacking);
  bool BringBack(Residence& assumed, RegLocation preferred = {});
  [[noreturn]] void FailToKeepLoop(const SCMachineBlock* header) const;
  void JoinAtHeader(SCMachineBlock* header, Residence* assumed);
  void MarkForLoopRepair(const SCMachineBlock* header);
  void PassBranch(SCMachineInst* branch, const SCBitVector* phiRegs);
  void SettleAssumptions(const SCMachineBlock* header);
  void RecordExit();

  BlockState& State(const SCMachineBlock* block) { return blocks_[block->Id()]; }
  const BlockState& State(const SCMachineBlock* block) const { return blocks_[block->Id()]; }
  SCBitVector& Ensure(SCBitVector*& registers) const;
  SpillPiece* SourcePiece(const SCMachineInst* inst, u32 index) const;
  Residence* NewResidence(const Residence& residence) const { return arena_.New<Residence>(residence); }
  bool IsLive(u32 dword) const { return liveInBlock_[dword] == block_; }
  void Occupy(Residence* residence) {
    registers_.Occupy(residence, [&](u32 dword) { return IsLive(dword); });
  }
  bool IsVector() const { return file_ == RegFile::Vector; }
  [[noreturn]] void FailToFit(const SCMachineInst* inst) const;

  SCLatePass& pass_;
  SCArena& arena_;
  const RegFile file_;
  SCSpillEmitter& emitter_;
  SpillPieceTable pieces_;
  RegisterOccupancy registers_;
  SCArenaVector<BlockState> blocks_;  // By id.
  SCArenaVector<Read> reads_;
  SCHashMap<const SCMachineInst*, Residence*> incoming_;  // By phi copy, where its source is in a register.
  SCHashSet<SCMachineInst*> phisInMemory_;
  SCArenaVector<std::pair<SCMachineInst*, const Residence*>> headerPhis_;  // Made by JoinAtHeader.
  // By first dword: scalars that a loop counted on keeping in registers and that did not stay there, or were reloaded
  // somewhere. They enter no block in a register, and each block that reads them reloads them once.
  SCBitVector loopRepair_;

  SCMachineBlock* block_ = nullptr;
  SCArenaVector<const SCMachineBlock*> liveInBlock_;  // By dword: `block_` for those that are live.
  SCHashMap<SpillPiece*, Arrival> arrivals_;
  SCArenaVector<Need> needs_;
  SCBitVector barred_;

  // The registers of the values that waiting lanes hold, as of `parkedFor_`.
  const SCMachineBlock* parkedFor_ = nullptr;
  SCBitVector parked_;
  SCBitVector parkedAndPinned_;
};

}  // namespace qor::sc
