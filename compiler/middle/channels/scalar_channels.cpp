// Values that write one channel are spread over x to w, so that the groups of the earlier generations find a free
// slot for each. A value joins a class with the values it must share a register with: the sources of a phi, and the
// source of an identity move. A class moves as a whole, and its readers follow.
#include "compiler/cfg/shader_unit.h"
#include "compiler/middle/channels/channel_passes.h"

namespace qor::sc {
namespace {

constexpr i32 kNoChannel = -1;
constexpr u32 kNoPosition = UINT32_MAX;

struct ClassRecord {
  ChannelSet channels;
  i32 newChannel = kNoChannel;
  u32 first = 0;  // The first and last positions at which a member is written or read.
  u32 last = 0;
  bool pinned = true;
  bool visited = false;
};

// Only arithmetic and phis move; a value that keeps other channels of a previous value, or that is one, shares them.
bool MayMove(const SCInst* inst) {
  const bool computes = inst->IsPhi() || (inst->Has(TargetOpFlag::Alu) && inst->Has(OpTrait::AluClass));
  return computes && inst->IsFlaggedTypeDst() && !inst->Has(InstFlag::TargetDstReg) &&
         !inst->WrittenChannels().Empty() && !inst->HasExtraSrc() && !inst->Has(InstFlag::IsPreviousValue);
}

// Memory accesses and outputs read their sources in the channels where they are.
bool PinsItsSrcs(const SCInst* inst) {
  return inst->Has(OpTrait::MemAccess) || inst->IsOutputWrite() || inst->Has(OpTrait::Export) ||
         inst->Is(IrOp::RingWrite) || inst->Has(InstFlag::Root);
}

class ChannelReassigner {
 public:
  ChannelReassigner(SCShaderUnit& unit, bool scalarUnitWritesW)
      : unit_(unit),
        scalarUnitWritesW_(scalarUnitWritesW),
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
    u32 rotation = 0x7FFFFFFF;
    for (SCBlock* const block : unit_.Blocks()) ChooseChannels(block, rotation);
    RewriteReaders();
  }

 private:
  u32 Find(u32 id) {
    while (parents_[id] != id) id = parents_[id] = parents_[parents_[id]];
    return id;
  }
  ClassRecord& ClassOf(const SCInst* inst) { return records_[Find(inst->Id())]; }

  void Join(const SCInst* a, const SCInst* b) {
    u32 ra = Find(a->Id()), rb = Find(b->Id());
    if (ra == rb) return;
    if (rb < ra) std::swap(ra, rb);
    ClassRecord& kept = records_[ra];
    const ClassRecord& other = records_[rb];
    kept.channels |= other.channels;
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
        records_[inst->Id()] = {inst->WrittenChannels(), kNoChannel, position, position, !MayMove(inst)};
        order_.push_back(inst);
      }
    }
    for (SCInst* const inst : order_) {
      const u32 position = positionOf_[inst->Id()];
      for (const u32 k : inst->Srcs()) {
        SCInst* const def = inst->GetSrcDef(k);
        if (!def || !def->IsLive() || def->DstType() != RegType::Temp) continue;
        ClassRecord& record = records_[def->Id()];
        record.last = std::max(record.last, position);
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

  void ChooseChannels(SCBlock* block, u32& rotation) {
    std::array<u32, kNumChannels> live{};
    i32 chosenLast = kNoChannel;
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      const u32 position = PositionOf(inst);
      for (const u32 k : inst->Srcs()) {
        const SCInst* const def = inst->GetSrcDef(k);
        if (!def || !IsCounted(def) || ClassOf(def).last != position) continue;
        for (const u32 channel : def->WrittenChannels()) live[channel] -= live[channel] > 0;
      }
      ClassRecord& record = ClassOf(inst);
      if (record.pinned || record.channels.Count() != 1) {
        if (record.first == position && IsCounted(inst)) {
          for (const u32 channel : inst->WrittenChannels()) ++live[channel];
        }
        continue;
      }
      if (record.newChannel == kNoChannel) {
        const u32 choices = !scalarUnitWritesW_ && inst->HasScalarLayout() ? kNumChannels - 1 : kNumChannels;
        u32 best = rotation % choices;
        for (u32 step = 1; step < choices; ++step) {
          const u32 channel = (rotation + step) % choices;
          if (live[channel] < live[best] && i32(channel) != chosenLast) best = channel;
        }
        record.newChannel = chosenLast = i32(best);
      }
      if (record.first == position && IsCounted(inst)) ++live[u32(record.newChannel)];
      --rotation;
      const u32 channel = record.channels.First();
      if (u32(record.newChannel) == channel) {
        record.pinned = true;
        continue;
      }
      MoveToChannel(inst, channel, u32(record.newChannel));
    }
  }

  static void MoveToChannel(SCInst* inst, u32 from, u32 to) {
    inst->mask = ChannelMask::Of(to);
    if (!inst->IsPhi() && inst->GetEffectiveCategory() != OpCategory::PerChannel) return;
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
        if (record.pinned || record.channels.Count() != 1 || record.newChannel == kNoChannel) continue;
        Swizzle swizzle = inst->GetSwizzle(k);
        for (u32 position = 0; position < kNumChannels; ++position) {
          if (swizzle[position] == record.channels.First()) swizzle.Set(position, u32(record.newChannel));
        }
        inst->SetSwizzle(k, swizzle);
      }
    }
  }

  u32 PositionOf(const SCInst* inst) const { return positionOf_[inst->Id()]; }

  SCShaderUnit& unit_;
  bool scalarUnitWritesW_;
  SCArenaVector<ClassRecord> records_;
  SCArenaVector<u32> parents_;
  SCArenaVector<u32> positionOf_;  // By instruction id.
  SCArenaVector<SCInst*> order_;   // The live instructions, by position.
};

}  // namespace

void ReassignScalarChannels(SCShaderUnit& unit, bool scalarUnitWritesW) {
  ChannelReassigner(unit, scalarUnitWritesW).Run();
}

}  // namespace qor::sc
