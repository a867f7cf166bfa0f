// Each source demands a value of its register. The demand travels backwards through moves, spills and phis, and the
// first other instruction that writes the place where it then stands must be the one that computes the value.
#include "compiler/backend/regalloc/checker/checker.h"

#include "compiler/backend/regalloc/liveness.h"
#include "compiler/machine/ir/printer.h"
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

using Op = MachineOp;
using ValueId = SCValueSnapshot::ValueId;

// The SGPRs, then the VGPRs, then the scratch slots of scalars and of vectors in turn.
using Place = u32;
// Added to the number of a VGPR, so that v3 and s3 are different places.
constexpr Place kFirstVgprPlace = SCIsaGeneration::kMaxVgprs;
constexpr Place kFirstSlotPlace = 2 * SCIsaGeneration::kMaxVgprs;

// Gives the place of the first dword; callers add the dword's index for the rest of a tuple.
Place PlaceOf(const SCMachineOperand& operand) { return u32(operand.reg) + (operand.IsVgpr() ? kFirstVgprPlace : 0); }
// The slot's offset is in bytes: at offset 8 a slot starts two places after its operand.
Place PlaceOf(const SCMachineSrcSlot& slot) { return PlaceOf(*slot.operand) + slot.offset / 4; }

// A vector slot may have moved into LDS.
std::optional<Place> SlotPlaceOf(const SCLatePass& pass, const SCMachineInst* inst) {
  // Looked up first, since an access that went to LDS is found by the instruction and not by its
  // spill record. It gets the odd place that the vector slot has in scratch, so a store and a load
  // still meet.
  if (const u32* const slot = inst->IsDs() ? pass.ldsSlotAccesses.Find(inst) : nullptr) {
    return kFirstSlotPlace + 2 * *slot + 1;
  }
  const std::optional<SCSpillRecord>& record = LateInfo(inst).spillRecord;
  if (!record || record->slot == SCSpillRecord::kNoSlot || !inst->IsMemory()) return std::nullopt;
  // Scalar slot 3 is place 6 after the first slot place, vector slot 3 is place 7. Both kinds can
  // use the same slot number without a clash.
  return kFirstSlotPlace + 2 * record->slot + inst->IsVectorMemory();
}

// A value that has to be in a place at the current point of the backward walk. Place, lane and
// floor change as it travels; the reader stays the same, so that a fault can name it.
struct Demand {
  // True for an SGPR, for one lane of a VGPR that holds a spilled SGPR, and for a scalar slot,
  // which has an even place. These follow every edge that the wave takes, secondary ones too.
  // Whole VGPRs and vector slots follow only the edges that lanes take.
  bool BelongsToWave() const {
    return place < kFirstVgprPlace || lane != RegLocation::kWholeRegister ||
           (place >= kFirstSlotPlace && place % 2 == 0);
  }

  Place place;
  ValueId value;
  const SCMachineInst* reader;
  i16 lane = RegLocation::kWholeRegister;

  // The position of the block that last wrote the place. The wave can skip that block, but then no lane gets to the
  // reader, so the paths from earlier blocks that go round it do not count.
  u32 floor = 0;
};

// Key of the demands already sent to a block's end. The number of keys is finite, which ends the
// walk round loops. The reader is left out, so a second reader of the same value in the same place
// causes no second walk.
struct DemandAtBlock {
  u64 Hash() const { return HashCombine(HashCombine(HashCombine(block, place), value), u16(lane)); }
  bool operator==(const DemandAtBlock&) const = default;

  u32 block;
  Place place;
  ValueId value;
  i16 lane;
};

// Zero sets no bound, since every position is at least that.
u32 FloorOf(const SCMachineOperand* operand) {
  return operand && operand->def ? LateInfo(operand->def->Block()).position : 0;
}

// Walks the blocks backwards in sweeps. Demands cross from one block to another through `atEnd` of
// the predecessor; within a block they stand in `demands_`, which is empty again when the block is
// left.
class DemandWalk {
 public:
  DemandWalk(const SCLatePass& pass, const SCValueSnapshot& snapshot)
      : pass_(pass),
        snapshot_(snapshot),
        arena_(pass.arena),
        blocks_(arena_, pass.cfg.BlockCount(), BlockState(arena_)),
        seen_(arena_),
        demands_(arena_),
        busyPlaces_(arena_),
        taken_(arena_) {}

  // The first sweep visits all blocks that the wave reaches and collects their sources; later ones
  // visit only blocks with demands left over. As blocks go in reverse order, a demand sent to an
  // earlier block is handled in the same sweep, and only one sent back along a loop needs another.
  std::string Run() {
    MarkReachedBlocks();
    for (bool isFirstSweep = true, walked = true; walked && fault_.empty(); isFirstSweep = false) {
      walked = false;
      for (const SCMachineBlock* block : Reversed(pass_.cfg.Blocks())) {
        const BlockState& state = blocks_[block->Id()];
        if (!state.reachedByWave || (!isFirstSweep && state.atEnd.empty())) continue;
        Walk(block, isFirstSweep);
        walked = true;
      }
    }
    // Has to come after the sweeps, which fill in `vgprsAtStart`.
    if (pass_.files.scalar.spilled) CheckLaneSpills();
    return fault_;
  }

 private:
  struct BlockState {
    explicit BlockState(SCArena& arena) : atEnd(arena) {}

    SCArenaVector<Demand> atEnd;  // Those that have yet to travel through the block.
    // VGPRs whose value some lane still needs when it enters the block.
    std::bitset<SCIsaGeneration::kMaxVgprs> vgprsAtStart;
    bool reachedByWave = false;
    bool reachedByLanes = false;
  };

  // One forward pass is enough as long as each reached block has a reached predecessor earlier in
  // the order; a loop's back edge then adds nothing to its header.
  void MarkReachedBlocks() {
    for (const SCMachineBlock* block : pass_.cfg.Blocks()) {
      BlockState& state = blocks_[block->Id()];
      if (block->IsFunctionEntry()) state.reachedByWave = state.reachedByLanes = true;
      // The wave gets over a secondary edge, but no lane does. A block can so be reached by the
      // wave alone, and its VGPR sources then demand nothing.
      for (const SCMachineBlock* succ : block->secondarySuccs) blocks_[succ->Id()].reachedByWave |= state.reachedByWave;
      for (const SCMachineBlock* succ : block->succs) {
        blocks_[succ->Id()].reachedByWave |= state.reachedByWave;
        blocks_[succ->Id()].reachedByLanes |= state.reachedByLanes;
      }
    }
  }

  void Walk(const SCMachineBlock* block, bool withOwnSources) {
    BlockState& state = blocks_[block->Id()];
    for (const Demand& demand : state.atEnd) Add(demand);
    state.atEnd.clear();

    for (const SCMachineInst* inst = block->GetLastInst(); inst; inst = inst->Prev()) {
      // Phis take effect on the incoming edges, all at once, so LeaveBlock deals with them.
      if (inst->IsPhi()) continue;
      if (LateInfo(inst).Has(LateInstFlag::SwapStep)) {
        // Walking backwards meets the last of three steps first. Going back two lands on the
        // first, and the loop goes on before it. Taken singly, each step would seem to overwrite
        // the values with something unknown.
        inst = inst->Prev()->Prev();
        PassExchange(*inst);
        continue;
      }
      const SCValueSnapshot::Inst* const record = snapshot_.Find(Original(inst));
      // Demands on the results are settled before the instruction's own sources are added. In s0 =
      // s0 + 1 the later demand on s0 ends here, and the new one must travel on; in the other
      // order the instruction would seem to destroy its own source.
      Pass(inst, record);
      // A copy demands nothing for itself: its source matters only if somebody demands its result,
      // and then PassMove forwards that demand.
      if (withOwnSources && record && !record->isCopy) AddSources(inst, *record, state.reachedByLanes);
    }
    LeaveBlock(block);
  }

  // The snapshot knows only instructions from before allocation, so a clone, or a clone of a
  // clone, is looked up as the one it came from.
  static const SCMachineInst* Original(const SCMachineInst* inst) {
    while (LateInfo(inst).cloneOf) inst = LateInfo(inst).cloneOf;
    return inst;
  }

  void Add(const Demand& demand) {
    // Any content will do for such a source.
    if (demand.value == SCValueSnapshot::kAnyValue) return;
    if (demand.place >= demands_.size()) demands_.resize(demand.place + 1, arena_);
    SCArenaVector<Demand>& there = demands_[demand.place];
    if (there.empty()) busyPlaces_.push_back(demand.place);
    for (Demand& other : there) {
      if (other.value != demand.value || other.lane != demand.lane) continue;
      // Equal demands become one, with the lower floor, so that it goes to all blocks that either
      // would reach. Demands for different values stay side by side in one place; a definition can
      // meet only one of them, and the other becomes the fault.
      other.floor = std::min(other.floor, demand.floor);
      return;
    }
    there.push_back(demand);
  }

  // Moves the demands on the place to `taken_`.
  void Take(Place place) {
    if (place >= demands_.size()) return;
    taken_.append(demands_[place]);
    demands_[place].clear();
  }

  // Calls handle(demand) for each taken demand, which may add new ones.
  template <typename Handle>
  void HandleTaken(Handle handle) {
    // The handler may call Add, which changes `demands_`, but not Take, which would append to the
    // list being walked here.
    for (const Demand& demand : taken_) handle(demand);
    taken_.clear();
  }

  // All dwords are taken before any is handled. If s[1:2] is moved from s[0:1], the demand on s2
  // goes to s1 and has to stay there; taking s1 after that would forward it a second time, to s0.
  void TakeDestination(const SCMachineOperand& dst) {
    for (u32 i = 0; i < dst.Dwords(); ++i) Take(PlaceOf(dst) + i);
  }

  // Joins the two states of the program: the value comes from the record made before allocation,
  // the place from the operand as it is now.
  void AddSources(const SCMachineInst* inst, const SCValueSnapshot::Inst& record, bool withVgprs) {
    for (u32 index = 0; index < record.srcs.size(); ++index) {
      const SCMachineSrcSlot slot = inst->GetSrcSlot(index);
      if (!FileOf(slot.operand) || (slot.operand->IsVgpr() && !withVgprs)) continue;
      for (u32 i = 0; i < record.srcs[index].size(); ++i) {
        Add({.place = PlaceOf(slot) + i,
             .value = record.srcs[index][i],
             .reader = inst,
             .floor = FloorOf(slot.operand)});
      }
    }
  }

  void Pass(const SCMachineInst* inst, const SCValueSnapshot::Inst* record) {
    // The caller's own lanes are no value of the function's: the lanes that it reads keep theirs.
    if (LateInfo(inst).Has(LateInstFlag::SwitchedOffLanes)) return;
    if (inst->Is(Op::Merge)) return PassMerge(inst);
    if (IsLaneSpill(inst)) return PassLaneSpill(inst);
    if (IsLaneReload(inst)) return PassLaneReload(inst);
    if (const std::optional<Place> slot = SlotPlaceOf(pass_, inst)) return PassScratchAccess(inst, *slot);
    // The record decides where there is one, so that walk and snapshot agree on what a copy is. A
    // V_READFIRSTLANE_B32 of the original program computes a new value, while one that the
    // allocator added only carries a value from a VGPR to an SGPR.
    const bool isMove = record ? record->isCopy : IsPlainMove(*inst) || inst->Is(Op::VReadfirstlaneB32);
    if (isMove && FileOf(inst->GetDst())) return PassMove(inst);
    PassDefinition(inst, record);
  }

  // The demand now stands on dword `index` of a source of the instruction.
  void Forward(Demand demand, const SCMachineInst* inst, SCMachineSrcSlot src, u32 index) {
    // A lane demand waits for a lane spill. Any other write of the register destroys the spilled
    // value.
    if (demand.lane != RegLocation::kWholeRegister) return Report(demand, "its lane is overwritten by", inst);
    if (FileOf(src.operand)) {
      return Add({.place = PlaceOf(src) + index,
                  .value = demand.value,
                  .reader = demand.reader,
                  .floor = FloorOf(src.operand)});
    }
    const SCValueSnapshot::Value& value = snapshot_[demand.value];
    // A constant has no definition that must be met; its bits are enough. A demand for the
    // constant 7 ends at any move of an immediate 7, and is a fault at a move of 8.
    if (!src.operand->IsImmediate() || value.def || value.dword != ImmediateDword(src, index)) {
      Report(demand, "it gets another value from", inst);
    }
  }

  void PassMove(const SCMachineInst* move) {
    TakeDestination(*move->GetDst());
    // With s[4:5] moved from s[8:9], a demand on s5 has index 1 and goes on to s9.
    HandleTaken([&](const Demand& d) { Forward(d, move, move->GetSrcSlot(0), d.place - PlaceOf(*move->GetDst())); });
  }

  // Before the exchange each value stood in the other register, so a demand on the first source
  // goes to the second and the reverse.
  void PassExchange(const SCMachineInst& firstXor) {
    const Place a = PlaceOf(firstXor.GetSrcSlot(0));
    const Place b = PlaceOf(firstXor.GetSrcSlot(1));
    Take(a);
    Take(b);
    HandleTaken([&](const Demand& d) { Forward(d, &firstXor, firstXor.GetSrcSlot(d.place == a ? 1 : 0), 0); });
  }

  // An expanded merge writes nothing. It only tells where its parts were written.
  void PassMerge(const SCMachineInst* merge) {
    if (!FileOf(merge->GetDst()) || merge->GetNumDsts() != 1) return;
    Place place = PlaceOf(*merge->GetDst());
    for (const SCMachineSrcSlot& src : merge->Srcs()) {
      for (u32 i = 0; i < std::max(src.Dwords(), 1u); ++i, ++place) {
        if (place >= demands_.size() || !FileOf(src.operand) || PlaceOf(src) + i != place) continue;
        // The floor so far is the block of the merge, though the part may have been written
        // earlier. With the merge at position 5 and the part at 3, a floor of 5 would keep the
        // demand from every block before the merge and leave it unchecked. Parts that stand
        // elsewhere are passed over, but still advance the place.
        for (Demand& demand : demands_[place]) demand.floor = FloorOf(src.operand);
      }
    }
  }

  // Writes one lane and keeps the others. After s5 is spilled to lane 3 of v2, a demand on lane 3
  // goes on to s5 as a whole register, one on lane 4 stays, and one on all of v2 is a fault.
  void PassLaneSpill(const SCMachineInst* spill) {
    Take(PlaceOf(*spill->GetDst()));
    HandleTaken([&](Demand demand) {
      if (demand.lane == RegLocation::kWholeRegister) return Report(demand, "it is overwritten by", spill);
      if (u32(demand.lane) != spill->GetSrc(1)->Imm32()) return Add(demand);
      demand.lane = RegLocation::kWholeRegister;
      Forward(demand, spill, spill->GetSrcSlot(0), 0);
    });
  }

  // The reverse of a lane spill: the demand leaves the SGPR for one lane of the VGPR that holds
  // it.
  void PassLaneReload(const SCMachineInst* reload) {
    TakeDestination(*reload->GetDst());
    const SCMachineSrcSlot holder = reload->GetSrcSlot(0);
    const i16 lane = i16(reload->GetSrc(1)->Imm32());
    HandleTaken([&](const Demand& d) { Add({PlaceOf(holder), d.value, d.reader, lane, FloorOf(holder.operand)}); });
  }

  // A store is a move from its data register to the slot, a load one from the slot to its
  // destination. Each moves a single dword, hence the index 0.
  void PassScratchAccess(const SCMachineInst* access, Place slot) {
    if (access->IsStore()) {
      Take(slot);
      const u32 dataSrc = access->IsScalarMemory() ? scalar_memory_src::kData
                          : access->IsDs()         ? data_share_src::kData
                                                   : memory_src::kData;
      HandleTaken([&](const Demand& demand) { Forward(demand, access, access->GetSrcSlot(dataSrc), 0); });
      return;
    }
    TakeDestination(*access->GetDst());
    HandleTaken([&](const Demand& demand) {
      if (demand.lane != RegLocation::kWholeRegister) return Report(demand, "its lane is overwritten by", access);
      // A slot has no operand whose definition could give the floor, so the block that computes
      // the value does. Only scalar slots need it, since Send ignores the floor of demands that
      // belong to lanes.
      const SCMachineBlock* const home = access->IsScalarMemory() ? snapshot_[demand.value].block : nullptr;
      Add({.place = slot, .value = demand.value, .reader = demand.reader, .floor = home ? LateInfo(home).position : 0});
    });
  }

  // The end of a demand: if the instruction computes the very dword of the value, the demand is
  // dropped, and otherwise it is a fault. An instruction without a record computes no known value,
  // so every demand on its destinations is a fault.
  void PassDefinition(const SCMachineInst* inst, const SCValueSnapshot::Inst* record) {
    for (u32 index = 0; index < inst->GetNumDsts(); ++index) {
      const SCMachineOperand* const dst = inst->GetDst(index);
      if (!FileOf(dst)) continue;
      const SCValueSnapshot::Dwords values = record ? record->dsts[index] : SCValueSnapshot::Dwords();
      // Hardware inputs are there before the first instruction. Their demands travel on to the
      // start of the block, where the place is compared with the register that the hardware loads.
      if (!values.empty() && snapshot_[values[0]].inputReg) continue;
      TakeDestination(*dst);
      HandleTaken([&](const Demand& demand) {
        // A clone may compute only part of the original's result. One whose first dword is 2
        // meets, in its first register, a demand for dword 2 of the original.
        const u32 dword = demand.place - PlaceOf(*dst) + LateInfo(inst).cloneFirstDword;
        const bool isMet = dword < values.size() && values[dword] == demand.value;
        if (!isMet || demand.lane != RegLocation::kWholeRegister) Report(demand, "it is overwritten by", inst);
      });
    }
  }

  void LeaveBlock(const SCMachineBlock* block) {
    phiAt_.fill(nullptr);
    for (const SCMachineInst* phi = block->GetFirstInst(); phi && phi->IsPhi(); phi = phi->Next()) {
      if (!FileOf(phi->GetDst())) continue;
      for (u32 i = 0; i < phi->GetDst()->Dwords(); ++i) {
        // A dead dword is left out, as its register may hold another value by then.
        if (!LateInfo(phi).dsts[0].dead[i]) phiAt_[PlaceOf(*phi->GetDst()) + i] = phi;
      }
    }
    // A place can be listed twice if it was emptied and filled again; the second Take finds
    // nothing.
    for (Place place : busyPlaces_) Take(place);
    busyPlaces_.clear();
    HandleTaken([&](const Demand& demand) { PassToPredecessors(block, demand); });
  }

  void PassToPredecessors(const SCMachineBlock* block, const Demand& demand) {
    const SCValueSnapshot::Value& value = snapshot_[demand.value];
    const bool isOwnPhi = value.block == block && value.def->IsPhi();
    // The demand can go no further: there is nothing before the entry, and a value of this block
    // that is not a phi's cannot come from a predecessor. Only a hardware input still in its own
    // register is right here.
    if (block->IsFunctionEntry() || (value.block == block && !isOwnPhi)) {
      const bool isLoaded =
          value.inputReg && demand.place < kFirstSlotPlace && *value.inputReg == demand.place % kFirstVgprPlace;
      if (!isLoaded) Report(demand, "it is not written after", value.def ? value.def : demand.reader);
      return;
    }
    if (!demand.BelongsToWave() && demand.place < kFirstSlotPlace) {
      // Kept for CheckLaneSpills.
      blocks_[block->Id()].vgprsAtStart.set(demand.place - kFirstVgprPlace);
    }

    const SCMachineInst* const phi = demand.place < kFirstSlotPlace ? phiAt_[demand.place] : nullptr;
    for (u32 i = 0; i < block->preds.size(); ++i) {
      Demand incoming = demand;
      if (isOwnPhi) {
        // A phi's value is on each edge the value of the source for that edge. The place stays,
        // since the copies in the predecessor write to the phi's own place.
        const SCValueSnapshot::Dwords src = snapshot_.Find(value.def)->srcs[i];
        incoming.value = value.dword < src.size() ? src[value.dword] : SCValueSnapshot::kAnyValue;
      }
      // The copies for a phi may lie in a block before the old floor, so each edge starts with the
      // floor of its own source, or with none if the phi's value is not in a phi's register.
      if (phi || isOwnPhi) incoming.floor = phi ? FloorOf(phi->GetSrc(i)) : 0;
      Send(block->preds[i], incoming);
    }
    // Phi sources match `preds` one to one and have none for a secondary edge. Demands of lanes
    // stop here too, as no lane comes that way.
    if (phi || isOwnPhi || !demand.BelongsToWave()) return;
    for (const SCMachineBlock* pred : block->secondaryPreds) Send(pred, demand);
  }

  // With a floor of 4, a wave's demand goes to a predecessor at position 6 but not to one at 2.
  // The key is inserted only if the demand counts, so one that was held back does not block a
  // later one with a lower floor.
  void Send(const SCMachineBlock* pred, const Demand& demand) {
    BlockState& state = blocks_[pred->Id()];
    const bool counts =
        demand.BelongsToWave() ? state.reachedByWave && LateInfo(pred).position >= demand.floor : state.reachedByLanes;
    if (counts && seen_.Insert({pred->Id(), demand.place, demand.value, demand.lane})) state.atEnd.push_back(demand);
  }

  // The lane that takes a spilled SGPR may be one that is waiting with a value of its own.
  void CheckLaneSpills() {
    for (const SCMachineBlock* block : pass_.cfg.Blocks()) {
      for (const SCMachineInst* inst : block->Insts()) {
        if (!IsLaneSpill(inst)) continue;
        // Lane demands do not follow secondary edges, so the walk alone can miss a spill that the
        // wave executes while other lanes wait. Here its VGPR is compared with those that the
        // waiting lanes need where they resume.
        ForEachWaitingBlock(block, [&](const SCMachineBlock* waiting) {
          if (fault_.empty() && blocks_[waiting->Id()].vgprsAtStart[u32(inst->GetDstRegister())]) {
            fault_ = Describe(inst) + " overwrites a register of lanes that wait at B" + std::to_string(waiting->Id());
          }
        });
      }
    }
  }

  static std::string Describe(const SCMachineInst* inst) {
    return "B" + std::to_string(inst->Block()->Id()) + ": " + PrintMachineInst(inst);
  }

  void Report(const Demand& demand, const char* what, const SCMachineInst* culprit) {
    // Only the first fault is kept. The sweep still runs to its end, but later reports change
    // nothing.
    if (fault_.empty()) fault_ = Describe(demand.reader) + " lacks a source: " + what + " " + Describe(culprit);
  }

  const SCLatePass& pass_;
  const SCValueSnapshot& snapshot_;
  SCArena& arena_;
  SCArenaVector<BlockState> blocks_;  // By id.
  SCHashSet<DemandAtBlock> seen_;
  SCArenaVector<SCArenaVector<Demand>> demands_;  // By place, at the point of the walk.
  SCArenaVector<Place> busyPlaces_;
  SCArenaVector<Demand> taken_;
  // Rebuilt by LeaveBlock for each block; it covers registers only, so check that a place is no
  // slot before indexing it.
  std::array<const SCMachineInst*, kFirstSlotPlace> phiAt_{};
  std::string fault_;
};

// Returns null if all is well, also for operands outside the two register files.
const char* CheckRegisters(const SCLatePass& pass, const SCMachineInst& inst, const SCMachineSrcSlot& slot) {
  const std::optional<RegFile> file = FileOf(slot.operand);
  if (!file) return nullptr;
  if (!IsPhysical(slot.operand)) return "a register is still virtual";
  const SCLateFileState& state = pass.files[*file];
  const u32 first = u32(slot.FirstReg());
  for (u32 reg = first; reg < first + slot.Dwords(); ++reg) {
    if (reg >= state.regCount || !state.usedRegs.Test(reg)) return "a register is not counted";
  }
  // Four dwords, or a multiple, start at a multiple of 4, and pairs at an even register: s[6:7]
  // passes, s[5:6] does not. Three or six dwords may start anywhere.
  const u32 alignment = slot.Dwords() % 4 == 0 ? 4 : slot.Dwords() == 2 ? 2 : 1;
  // Merges and entry pseudos only name registers together, so theirs need no alignment.
  const bool isAddressedAsTuple = *file == RegFile::Scalar && !inst.Is(Op::Merge) && !inst.IsEntryPseudo();
  return isAddressedAsTuple && first % alignment != 0 ? "a tuple is not aligned" : nullptr;
}

const char* CheckOperands(const SCLatePass& pass, const SCMachineInst& inst) {
  for (const SCMachineSrcSlot& src : inst.Srcs()) {
    if (const char* fault = CheckRegisters(pass, inst, src)) return fault;
  }
  for (u32 index = 0; index < inst.GetNumDsts(); ++index) {
    // Views the destination as a source slot, so that one check serves both.
    const SCMachineSrcSlot dst = MachineSrc(inst.GetDst(index)).slot;
    if (const char* fault = CheckRegisters(pass, inst, dst)) return fault;
    const SCLateDstInfo& info = LateInfo(&inst).dsts[index];
    if (!info.IsHard()) continue;
    // A hard destination is either a fixed register or, when tied, the one that its source got.
    const i32 required =
        info.constraint == DstConstraint::Fixed ? info.fixedReg : inst.GetSrcSlot(info.tiedSrc).FirstReg();
    if (dst.FirstReg() != required) return "a destination is not in the register that it must have";
  }
  return nullptr;
}

}  // namespace

std::string SCAllocationChecker::FindFault() const {
  for (const SCMachineBlock* block : pass_.cfg.Blocks()) {
    for (const SCMachineInst* inst : block->Insts()) {
      // Operands are checked before the walk, which uses register numbers as array indices and so
      // needs them physical and in range.
      if (const char* fault = CheckOperands(pass_, *inst)) return PrintMachineInst(inst) + ": " + fault;
    }
  }
  return DemandWalk(pass_, snapshot_).Run();
}

}  // namespace qor::sc
