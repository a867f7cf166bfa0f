// The first remedy for a full scalar file: wide loads, such as those of descriptors, are repeated where they are read
// instead of being kept, and each repetition loads only what its readers need.
#include "common/bits.h"
#include "compiler/backend/regalloc/spill/rematerialize.h"
#include "compiler/backend/regalloc/spill/spill.h"
#include "compiler/core/sort.h"
#include "compiler/core/tree_set.h"
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/ir/use_map.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

// In dwords, both ends included. Narrower loads stay where they are and are kept in registers as
// usual.
constexpr u32 kMinDwords = 4;
constexpr u32 kMaxDwords = 16;

// Left for the repeated loads themselves.
constexpr u32 kWorkingRegisters = 12;

// Memory that has a token may be written, and a source in a special register may change.
bool IsRepeatableWideLoad(const SCMachineInst* inst) {
  // The token check applies to both opcodes and stops a repetition from seeing memory changed
  // since the original load.
  if (!inst->Is(MachineOp::SLoadDwordx, MachineOp::SBufferLoadDwordx) || LateInfo(inst).Has(LateInstFlag::Pinned))
    return false;
  const SCMachineOperand* const dst = inst->GetDst();
  return dst->kind == OperandKind::VirtualSgpr && dst->Dwords() >= kMinDwords && dst->Dwords() <= kMaxDwords &&
         std::all_of(inst->Srcs().begin(), inst->Srcs().end(), [](const SCMachineSrcSlot& src) {
           return !src.operand || src.operand->IsImmediate() || src.operand->kind == OperandKind::VirtualSgpr;
         });
}

bool IsCandidate(const SCMachineInst* inst) { return inst && LateInfo(inst).Has(LateInstFlag::Rematerializable); }

// Decides which loads are repeated by simulating register pressure, in dwords, backwards through
// each block. A load picked in one block is picked for the whole function, so blocks visited
// afterwards count only its address.
class LoadSelection {
 public:
  LoadSelection(SCLatePass& pass, u32 limit)
      : pass_(pass),
        limit_(limit),
        candidates_(pass.arena),
        rankOfDword_(pass.arena, pass.Numbering().nextReg, kNoRank),
        live_(pass.arena, pass.Numbering().nextReg),
        picked_(pass.arena) {}

  SCHashSet<const SCMachineInst*> Run() {
    RankCandidates();
    for (const SCMachineBlock* block : Reversed(pass_.function->blocks)) RelievePressure(block);
    return std::move(picked_);
  }

 private:
  static constexpr u32 kNoRank = UINT32_MAX;

  // The fewer readers the better, and then the wider.
  void RankCandidates() {
    SCHashMap<const SCMachineInst*, u32> readers(pass_.arena);
    for (const SCMachineBlock* block : pass_.function->blocks) {
      for (const SCMachineInst* inst : block->Insts()) {
        LateInfo(inst).flags.Set(LateInstFlag::Rematerializable, IsRepeatableWideLoad(inst));
        if (IsCandidate(inst)) candidates_.push_back(inst);
        // An instruction that reads one load through several slots should count as one reader.
        // Remembering the last two definitions catches such repeats without a set; a null
        // definition matches the initial entries and is skipped.
        std::array<const SCMachineInst*, 2> recent{};
        ForEachSource(inst, pass_.file, [&](u32 index, u32, u32) {
          const SCMachineInst* const def = inst->GetSrcDef(index);
          if (def == recent[0] || def == recent[1]) return;
          recent = {def, recent[0]};
          if (IsCandidate(def)) ++readers[def];
        });
      }
    }
    // The id breaks ties, so the ranking is a total order. For example, a 4-dword load with one
    // reader ranks before a 16-dword load with two, and of two loads with one reader each the
    // 16-dword one comes first.
    const auto key = [&](const SCMachineInst* load) {
      return std::tuple(readers.Get(load), -i32(load->GetDst()->Dwords()), load->Id());
    };
    SCStableSort(pass_.arena, candidates_, [&](auto* a, auto* b) { return key(a) < key(b); });
    for (u32 rank = 0; rank < candidates_.size(); ++rank) SetRank(candidates_[rank], rank);
  }

  // Each dword of the result maps back to its load, so liveness can be tracked by dword and still
  // find the whole candidate.
  void SetRank(const SCMachineInst* load, u32 rank) {
    std::fill_n(rankOfDword_.begin() + load->GetDstRegister(), load->GetDst()->Dwords(), rank);
  }

  // Starts from what is live at the block's end. After each instruction is undone, the count is
  // that of the point just before it, and loads are picked until it fits the limit or no live
  // candidate is left. Every pick takes its load's dwords out of the candidates, so the loop ends.
  void RelievePressure(const SCMachineBlock* block) {
    live_.Clear();
    liveCandidates_.clear();
    liveCount_ = 0;
    for (u32 dword : *LateInfo(block).liveOut) MakeLive(dword);
    for (const SCMachineInst* inst = block->GetLastInst(); inst && !inst->IsPhi(); inst = inst->Prev()) {
      // Results go before sources come in, since a register read and written by the same
      // instruction is live before it.
      MakeResultsDead(inst);
      MakeSourcesLive(inst);
      while (liveCount_ > limit_ && !liveCandidates_.empty()) Pick(candidates_[RankOf(*liveCandidates_.begin())]);
    }
  }

  // The dwords of a picked load count no more, but what it is loaded from has to be at hand.
  void MakeLive(u32 dword) {
    const u32 rank = rankOfDword_[dword];
    if (rank != kNoRank && picked_.Contains(candidates_[rank])) return MakeAddressLive(candidates_[rank]);
    // A dword already live is not counted twice, which lets several readers of one load, or
    // several dwords of a picked one, ask for the same address.
    if (!live_.Insert(dword)) return;
    ++liveCount_;
    if (rank != kNoRank) liveCandidates_.insert(RankAndDword(rank, dword));
  }

  void MakeSourcesLive(const SCMachineInst* inst) {
    ForEachSource(inst, pass_.file, [&](u32 index, u32 first, u32 count) {
      const SCMachineInst* const def = inst->GetSrcDef(index);
      // An undefined value needs no register to be kept for it.
      if (def && def->Is(MachineOp::Undefined)) return;
      for (u32 dword = first; dword < first + count; ++dword) MakeLive(dword);
    });
  }

  // Follows the chain through loads that are themselves candidates, picked or not, because
  // Rematerialize repeats flagged sources along with the load. Only the registers at the end of
  // the chain have to stay live.
  void MakeAddressLive(const SCMachineInst* load) {
    ForEachSource(load, pass_.file, [&](u32 index, u32 first, u32 count) {
      if (IsCandidate(load->GetSrcDef(index))) return MakeAddressLive(load->GetSrcDef(index));
      for (u32 dword = first; dword < first + count; ++dword) MakeLive(dword);
    });
  }

  void MakeResultsDead(const SCMachineInst* inst) {
    ForEachDestination(inst, pass_.file, [&](u32, u32 first, u32 count) {
      for (u32 dword = first; dword < first + count; ++dword) {
        // Remove tells whether the dword was live, so a result without later readers does not
        // lower the count.
        liveCount_ -= live_.Remove(dword);
        liveCandidates_.erase(RankAndDword(rankOfDword_[dword], dword));
      }
    });
  }

  void Pick(const SCMachineInst* load) {
    picked_.Insert(load);
    MakeResultsDead(load);
    MakeAddressLive(load);
  }

  SCLatePass& pass_;
  u32 limit_;
  SCArenaVector<const SCMachineInst*> candidates_;  // By rank.
  SCArenaVector<u32> rankOfDword_;
  SCRegSet live_;
  u32 liveCount_ = 0;
  // The live dwords of candidates, by rank and then dword: the rank in the high half of each key.
  static u64 RankAndDword(u32 rank, u32 dword) { return u64{rank} << 32 | dword; }
  // Keys sort by rank first, so the first key in the set belongs to the live candidate that is
  // best to repeat. Rank 2 and dword 37 give 2 * 2^32 + 37, from which the shift recovers 2.
  static u32 RankOf(u64 key) { return u32(key >> 32); }
  ArenaTreeSet liveCandidates_{pass_.arena};
  SCHashSet<const SCMachineInst*> picked_;
};

// A copy serves the readers that follow it, until a third load or a new scalar needs registers.
class LoadRepetition {
 public:
  LoadRepetition(SCLatePass& pass, const SCHashSet<const SCMachineInst*>& picked)
      : pass_(pass), picked_(picked), recent_(pass.arena), older_(pass.arena) {}

  void RewriteBlock(const SCMachineBlock* block) {
    SCMachineInst* const edgeCode = GetEdgeCodeStart(block);
    bool isEdgeCode = false;
    for (SCMachineInst* inst : block->Insts().Early()) {
      isEdgeCode |= inst == edgeCode;
      // The original load neither gets its address from a copy nor closes the open copies,
      // although it writes scalars.
      if (picked_.Contains(inst)) continue;
      ForEachSource(inst, pass_.file, [&](u32 index, u32, u32) {
        // Readers in the edge code share copies placed ahead of all of it, so no load is inserted
        // among its instructions.
        if (picked_.Contains(inst->GetSrcDef(index))) ReadFromCopy({inst, index}, isEdgeCode ? edgeCode : inst);
      });
      const auto isScalar = [](const SCMachineOperand* dst) { return IsInFile(dst, RegFile::Scalar); };
      // Runs after the sources are handled, so the instruction itself can still read the open
      // copies.
      if (!isEdgeCode && std::any_of(inst->Dsts().begin(), inst->Dsts().end(), isScalar)) CloseAll();
    }
    CloseAll();
  }

 private:
  // Readers are collected while the copy is open and redirected only when it closes, as its final
  // width depends on all of them. Until then their slots still name the original load.
  struct OpenCopy {
    explicit OpenCopy(SCArena& arena) : readers(arena) {}

    const SCMachineInst* load = nullptr;
    SCMachineInst* copy = nullptr;
    SCArenaVector<SCUse> readers;
  };

  void ReadFromCopy(SCUse use, SCMachineInst* where) {
    const SCMachineInst* const load = use.inst->GetSrcDef(use.srcIndex);
    // Keeps the copy read last in recent_. For reads of A, B, A, C the second A swaps A back to
    // the front, and C then replaces B, the one unread for longest.
    if (recent_.load != load) std::swap(recent_, older_);
    if (recent_.load != load) {
      Close(recent_);
      MachineBuilder at = MachineBuilder::Before(where);
      recent_.load = load;
      recent_.copy = Rematerialize(pass_, at, load);
    }
    recent_.readers.push_back(use);
  }

  void CloseAll() {
    Close(recent_);
    Close(older_);
  }

  void Close(OpenCopy& open) {
    // A null load marks an unused entry, so closing twice does nothing.
    if (!std::exchange(open.load, nullptr)) return;
    const u32 skipped = Narrow(open.copy, open.readers);
    for (const SCUse& use : open.readers) {
      SCMachineSrcSlot& slot = use.inst->MutableSrcSlot(use.srcIndex);
      // Slot offsets are in bytes and count from the copy's new start; the size read stays the
      // same.
      slot = {open.copy->GetDst(), slot.size, u16(slot.offset - 4 * skipped)};
    }
    open.readers.clear();
  }

  // To the smallest load that covers what is read and keeps the tuples in it aligned. Returns the dwords left out at
  // its start.
  u32 Narrow(SCMachineInst* copy, std::span<const SCUse> readers) const {
    const u32 width = copy->GetDst()->Dwords();
    // These starting values are overwritten by the first reader, and an open copy has at least
    // one.
    u32 first = width, end = 0, alignment = 1;
    for (const SCUse& use : readers) {
      const SCMachineSrcSlot slot = use.inst->GetSrcSlot(use.srcIndex);
      first = std::min(first, slot.offset / 4u);
      end = std::max(end, slot.offset / 4u + slot.Dwords());
      alignment = std::max<u32>(alignment, TupleAlignment(RegFile::Scalar, slot.Dwords()));
    }
    const u32 offset =
        copy->IsSrcImmediate(scalar_memory_src::kOffset) ? copy->GetSrc(scalar_memory_src::kOffset)->Imm32() : 0;
    // Dwords at the start can be left out only by raising an immediate offset that the ISA can
    // encode. Otherwise just the end is trimmed.
    const bool canSkip = copy->IsSrcImmediate(scalar_memory_src::kOffset) &&
                         pass_.compiler.Isa().IsScalarMemOffsetValid(offset + 4 * first);
    first = canSkip ? AlignDown(first, alignment) : 0;
    // Load widths are powers of two. If dwords 8 to 11 of 16 are read with an alignment of 4,
    // first is 8, count is 4, and the offset grows by 32 bytes.
    const u32 count = std::bit_ceil(end - first);
    if (count >= width) return 0;

    // Rounding up must not carry the load past the original's end. If dwords 5 to 7 of 8 are read
    // singly, count is 4 and the copy starts at dword 4 instead of 5.
    const u32 skipped = std::min(first, width - count);
    if (skipped != 0) copy->SetSrcImm32(scalar_memory_src::kOffset, offset + 4 * skipped);
    copy->GetDst()->size = u16(4 * count);
    LateInfo(copy).Update(*copy);
    // Records which dword of the original the copy now begins with.
    LateInfo(copy).cloneFirstDword = skipped;
    return skipped;
  }

  SCLatePass& pass_;
  const SCHashSet<const SCMachineInst*>& picked_;
  OpenCopy recent_;
  OpenCopy older_;
};

}  // namespace

// Selection completes before any rewriting, because it relies on the original readers and
// liveness.
void RematerializeScalarLoads(SCLatePass& pass, u32 registersInUse) {
  const u32 budget = pass.GetRegisterBudget(pass.file);
  // Stops at zero when the budget is below the reserve: 100 registers leave 88, and 8 leave none.
  u32 limit = budget - std::min(budget, kWorkingRegisters);
  if (pass.compiler.IsOptionEnabled(Option::RematerializeToReportedCount)) limit = std::min(limit, registersInUse);

  const SCHashSet<const SCMachineInst*> picked = LoadSelection(pass, limit).Run();
  LoadRepetition repetition(pass, picked);
  for (const SCMachineBlock* block : pass.function->blocks) repetition.RewriteBlock(block);
  for (const SCMachineBlock* block : pass.function->blocks) {
    // The flags must last through the rewriting, where Rematerialize uses them to decide which
    // sources to repeat. They are cleared on the copies too, which it flags itself.
    for (const SCMachineInst* inst : block->Insts()) LateInfo(inst).flags.Clear(LateInstFlag::Rematerializable);
  }
}

}  // namespace qor::sc
