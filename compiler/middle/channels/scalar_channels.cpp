// Values that write one channel are spread over x to w, so that the groups of the earlier generations find a free
// slot for each. A value joins a class with the values it must share a register with: the sources of a phi, and the
// source of an identity move. A class moves as a whole, and its readers follow.
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/channels/channel_passes.h"

namespace qor::sc {
namespace {

constexpr i32 kNoChannel = -1;
constexpr u32 kNoPosition = UINT32_MAX;

struct ClassRecord {
  ChannelMask mask;  // How the class writes each channel: computed, set to zero or one, or not at all.
  i32 newChannel = kNoChannel;
  u32 first = 0;  // The first and last positions at which a member is written or read.
  u32 last = 0;
  bool pinned = true;
  bool visited = false;
};

// Resource loads and samples choose the channel of each result by their result swizzle, and count apart. A view's load
// that also returns its status lays its result out by that status, and is not one of them.
bool IsResourceInst(const SCInst* inst) {
  return inst->Has(OpTrait::TexResource) || inst->Has(OpTrait::BufResource) ||
         (inst->Is(IrOp::UavLoad) && !inst->ReturnsStatus());
}

// The channel of a class that computes one channel and leaves the others alone, or -1.
i32 MovableChannel(const ClassRecord& record) { return record.pinned ? -1 : record.mask.SingleChannel(); }

// Only arithmetic, resource results and phis move; a value that keeps other channels of a previous value, or that is
// one, shares them.
bool MayMove(const SCInst* inst) {
  // A view's load moves only where the target does not hold its opcode to the channels it has.
  const bool movesResult = IsResourceInst(inst) && !(inst->Is(IrOp::UavLoad) && inst->Has(TargetOpFlag::Flag200));
  const bool computes = inst->IsPhi() || inst->Has(OpTrait::AluClass) || movesResult;
  return computes && inst->IsFlaggedTypeDst() && !inst->Has(InstFlag::TargetDstReg) &&
         !inst->WrittenChannels().Empty() && !inst->HasExtraSrc() && !inst->Has(InstFlag::IsPreviousValue);
}

// The live values of each channel, and the turn of the channels, for one kind of instruction.
struct ChannelLoad {
  std::array<u32, kNumChannels> live{};
  u32 rotation = 0x7FFFFFFF;
};

// Result channel c from position c of every source, in full or half precision; the other categories read fixed
// positions, or all of them.
bool ComputesEachChannelInPlace(const SCInst* inst) {
  const OpCategory category = inst->GetEffectiveCategory();
  return category == OpCategory::PerChannel || category == OpCategory::Half;
}

class ChannelReassigner {
 public:
  ChannelReassigner(SCShaderUnit& unit, const ScalarChannelRules& rules)
      : unit_(unit),
        rules_(rules),
        records_(unit.Compiler().PassArena(), unit.NumInstIds()),
        parents_(unit.Compiler().PassArena(), unit.NumInstIds()),
        positionOf_(unit.Compiler().PassArena(), unit.NumInstIds(), kNoPosition),
        order_(unit.Compiler().PassArena()) {
    for (u32 id = 0; id < parents_.size(); ++id) parents_[id] = id;
  }

  void Run() {
    NumberInsts();
    JoinIdentityMoves();
    for (SCBlock* const block : unit_.Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        if (inst->IsPhi() && inst->IsLive()) UnionPhiWeb(inst);
      }
    }
    for (SCBlock* const block : unit_.Blocks()) ChooseChannels(block);
    RewriteReaders();
  }

 private:
  u32 Find(u32 id) {
    while (parents_[id] != id) id = parents_[id] = parents_[parents_[id]];
    return id;
  }
  ClassRecord& ClassOf(const SCInst* inst) { return records_[Find(inst->Id())]; }

  // Array accesses, ring writes (whose swizzles these targets do not let change), a view's writes and the outputs
  // that the client also streams out read their sources in the channels where they are; every other reader reads
  // through its swizzle.
  bool PinsItsSrcs(const SCInst* inst) const {
    if (inst->Is(IrOp::LoadArray, IrOp::StoreArray, IrOp::RingWrite) || inst->Has(OpTrait::UavWrite)) return true;
    return inst->Is(IrOp::Export, IrOp::Export105) && !inst->Io().noStreamOut && rules_.isStreamedOut(inst->Io().index);
  }

  void Join(const SCInst* a, const SCInst* b) {
    u32 ra = Find(a->Id()), rb = Find(b->Id());
    if (ra == rb) return;
    if (rb < ra) std::swap(ra, rb);
    ClassRecord& kept = records_[ra];
    const ClassRecord& other = records_[rb];
    for (u32 channel = 0; channel < kNumChannels; ++channel) {
      if (other.mask[channel] != ChannelWrite::Unwritten) kept.mask.Set(channel, other.mask[channel]);
    }
    kept.pinned |= other.pinned;
    kept.first = std::min(kept.first, other.first);
    kept.last = std::max(kept.last, other.last);
    parents_[rb] = ra;
  }

  void NumberInsts() {
    for (SCBlock* const block : unit_.Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        if (!inst->IsLive()) continue;
        const u32 position = order_.size();
        positionOf_[inst->Id()] = position;
        records_[inst->Id()] = {inst->mask, kNoChannel, position, position, !MayMove(inst)};
        order_.push_back(inst);
      }
    }
    for (SCInst* const inst : order_) {
      const u32 position = positionOf_[inst->Id()];
      for (const u32 k : inst->Srcs()) {
        SCInst* const def = inst->GetSrcDef(k);
        if (!def || !def->IsLive()) continue;
        ClassRecord& record = records_[def->Id()];
        if (def->DstType() == RegType::Temp) record.last = std::max(record.last, position);
        // A value whose other channels keep those of an earlier value has that earlier value in its register: were the
        // earlier value moved, its readers would read the channels the later one overwrote.
        if (PinsItsSrcs(inst) || (inst->HasExtraSrc() && k == inst->numSrcs)) record.pinned = true;
      }
    }
  }

  void JoinIdentityMoves() {
    for (SCInst* const inst : order_) {
      SCInst* const def = inst->GetSrcDef(1);
      if (!inst->IsForwardableIdentityMove() || inst->HasExtraSrc() || !def || def->IsLiteral()) continue;
      Join(inst, def);
    }
  }

  void UnionPhiWeb(SCInst* phi) {
    records_[phi->Id()].visited = true;
    for (const u32 k : phi->Srcs()) {
      SCInst* const def = phi->GetSrcDef(k);
      if (!def) continue;
      if (def->IsPhi() && !records_[def->Id()].visited) UnionPhiWeb(def);
      Join(phi, def);
    }
  }

  static bool IsCounted(const SCInst* inst) { return inst->IsFlaggedTypeDst(); }

  // A value's channels stop being live after its last reader, in the count of the reader's kind; those of its previous
  // value as well.
  void RetireSrcs(const SCInst* inst, u32 position, ChannelLoad& load) {
    for (const u32 k : inst->Srcs()) {
      const SCInst* const def = inst->GetSrcDef(k);
      if (!def || !IsCounted(def) || ClassOf(def).last != position) continue;
      ChannelSet channels = def->WrittenChannels();
      if (def->HasExtraSrc()) channels |= def->GetSwizzle(def->numSrcs).UsedPositions();
      for (const u32 channel : channels) load.live[channel] -= load.live[channel] > 0;
    }
  }

  // Counting from the turn of the channels, the first one with the fewest live values that was not chosen last.
  u32 ChooseChannel(const SCInst* inst, const ChannelLoad& load, i32 chosenLast) const {
    const u32 choices = !rules_.scalarUnitWritesW && inst->HasScalarLayout() ? kNumChannels - 1 : kNumChannels;
    u32 best = load.rotation % choices;
    for (u32 step = 1; step < choices; ++step) {
      const u32 channel = (load.rotation + step) % choices;
      if (load.live[channel] < load.live[best] && i32(channel) != chosenLast) best = channel;
    }
    return best;
  }

  void ChooseChannels(SCBlock* block) {
    for (ChannelLoad& load : loads_) load.live = {};
    i32 chosenLast = kNoChannel;
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      const u32 position = PositionOf(inst);
      ChannelLoad& load = loads_[IsResourceInst(inst)];
      RetireSrcs(inst, position, load);
      ClassRecord& record = ClassOf(inst);
      if (MovableChannel(record) < 0) {
        if (record.first == position && IsCounted(inst)) {
          for (const u32 channel : inst->WrittenChannels()) ++load.live[channel];
        }
        continue;
      }
      if (record.newChannel == kNoChannel) record.newChannel = chosenLast = i32(ChooseChannel(inst, load, chosenLast));
      if (record.first == position && IsCounted(inst)) ++load.live[u32(record.newChannel)];
      --load.rotation;
      const u32 channel = u32(record.mask.SingleChannel());
      if (u32(record.newChannel) == channel) {
        record.pinned = true;
        continue;
      }
      MoveToChannel(inst, channel, u32(record.newChannel));
    }
  }

  static void MoveToChannel(SCInst* inst, u32 from, u32 to) {
    inst->mask = ChannelMask::Of(to);
    if (IsResourceInst(inst)) {
      Swizzle result = inst->GetResultSwizzle();
      result.Set(to, result[from]);
      inst->SetResultSwizzle(result);
    }
    if (!inst->IsPhi() && !ComputesEachChannelInPlace(inst)) return;
    for (const u32 k : inst->Srcs()) {
      Swizzle swizzle = Swizzle::Unused();
      swizzle.Set(to, inst->GetSwizzle(k)[from]);
      inst->SetSwizzle(k, swizzle);
    }
  }

  void RewriteReaders() {
    for (SCInst* const inst : order_) {
      for (const u32 k : inst->Srcs()) {
        const SCInst* const def = inst->GetSrcDef(k);
        if (!def) continue;
        const ClassRecord& record = ClassOf(def);
        const i32 channel = MovableChannel(record);
        if (channel < 0 || record.newChannel == kNoChannel) continue;
        Swizzle swizzle = inst->GetSwizzle(k);
        for (u32 position = 0; position < kNumChannels; ++position) {
          if (swizzle[position] == u32(channel)) swizzle.Set(position, u32(record.newChannel));
        }
        inst->SetSwizzle(k, swizzle);
      }
    }
  }

  u32 PositionOf(const SCInst* inst) const { return positionOf_[inst->Id()]; }

  SCShaderUnit& unit_;
  const ScalarChannelRules& rules_;
  SCArenaVector<ClassRecord> records_;
  SCArenaVector<u32> parents_;
  SCArenaVector<u32> positionOf_;       // By instruction id.
  SCArenaVector<SCInst*> order_;        // The live instructions, by position.
  std::array<ChannelLoad, 2> loads_{};  // Other instructions, and resource instructions.
};

}  // namespace

void ReassignScalarChannels(SCShaderUnit& unit, const ScalarChannelRules& rules) {
  ChannelReassigner(unit, rules).Run();
}

}  // namespace qor::sc
