#include "compiler/grouped/schedule/register_liveness.h"

#include "compiler/core/compiler.h"
#include "compiler/grouped/groups/group_traits.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/reg_types.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// A channel set as the four per-channel bytes read as one little-endian word. The walk down a partial-write chain
// subtracts such words, borrow and all: a member that writes a channel nobody still wants leaves a remainder that no
// later member clears, and the walk then goes on to the member that fixed the register, which is kept live.
u32 ChannelBytesWord(ChannelSet channels) {
  u32 word = 0;
  for (u32 channel : channels) word |= 1u << (8 * channel);
  return word;
}

u32 CountReadSources(const SCInst& inst) {
  return inst.Has(OpTrait::VariableSrcs) ? inst.numSrcs : inst.GetNumFixedSrcs();
}

bool IsOutputIndexType(RegType type) { return type == RegType::OutputLoopIndexed || type == RegType::OutputIndexed; }

}  // namespace

SCRegisterLiveness::SCRegisterLiveness(SCShaderUnit& unit, u32 numRegisters)
    : unit_(unit), numRegisters_(numRegisters), order_(unit.Arena()) {}

SCRegisterLiveness::BlockSets* SCRegisterLiveness::FindSets(const SCBlock* block) {
  if (!block || block->Id() >= sets_.size() || !sets_[block->Id()].reached) return nullptr;
  return &sets_[block->Id()];
}

const SCRegisterLiveness::BlockSets& SCRegisterLiveness::SetsOf(const SCBlock& block) const {
  assert(block.Id() < sets_.size() && sets_[block.Id()].reached);
  return sets_[block.Id()];
}

// The main program's blocks depth first, then those of each subroutine, which no edge of the main program reaches.
void SCRegisterLiveness::ComputeOrder() {
  SCArena& arena = unit_.Arena();
  SCBitVector seen(arena, unit_.NumBlockIds());
  order_.clear();
  for (SCBlock* block : unit_.GetDfsOrder()) {
    seen.Set(block->Id());
    order_.push_back(block);
  }
  SCArenaVector<SCBlock*> stack(unit_.Compiler().PassArena());
  for (SCSubrEntryBlock* entry : unit_.subroutines) {
    if (!seen.Insert(entry->Id())) continue;
    stack.push_back(entry);
    while (!stack.empty()) {
      SCBlock* const block = stack.pop_back();
      order_.push_back(block);
      for (auto succ = block->succs.rbegin(); succ != block->succs.rend(); ++succ) {
        if (seen.Insert((*succ)->Id())) stack.push_back(*succ);
      }
    }
  }
}

const SCBitVector& SCRegisterLiveness::LiveIn(const SCBlock& block) const { return SetsOf(block).liveIn; }
const SCBitVector& SCRegisterLiveness::LiveOut(const SCBlock& block) const { return SetsOf(block).liveOut; }

void SCRegisterLiveness::MarkSourceRegisterLive(SCInst* def, ChannelSet channels, SCBlock& block, i32 phiSource) {
  if (!def || !InfoOf(def->DstType()).Has(RegTypeFlag::Value)) return;
  u32 rest = ChannelBytesWord(channels);
  while (rest != 0 && !def->Has(InstFlag::TargetDstReg)) {
    rest -= ChannelBytesWord(def->WrittenChannels());
    if (!def->HasExtraSrc() || !def->GetExtraSrcDef()) return;
    def = def->GetExtraSrcDef();
  }
  if (rest == 0) return;
  const i32 reg = def->Dst().regNum;
  if (reg < 0) return;
  // The hardware loads a thread's inputs into registers that the program cannot move: a thread given fewer registers
  // than they take cannot run at all, and no spill makes room.
  if (u32(reg) >= numRegisters_)
    unit_.Compiler().Fail(SCError::OutOfRegisters, "a value fixed in a register lies past the thread's registers");
  if (phiSource == kNotPhiSource) {
    if (BlockSets* own = FindSets(&block)) own->liveIn.Set(u32(reg));
    return;
  }
  const u32 index = u32(phiSource - 1);
  SCBlock* pred = nullptr;
  if (const SCSubrEntryBlock* entry = block.As<SCSubrEntryBlock>()) {
    pred = index < entry->callers.size() ? entry->callers[index] : nullptr;
  } else {
    pred = block.GetPred(index);
  }
  if (!pred) unit_.Compiler().Fail(SCError::Internal, "a phi source has no matching predecessor");
  // A predecessor that the entry does not reach never runs.
  if (BlockSets* predSets = FindSets(pred)) predSets->liveOut.Set(u32(reg));
}

void SCRegisterLiveness::MarkSources(SCInst& inst, SCBlock& block) {
  const i32 phiSourceBase = inst.IsPhi() ? 0 : kNotPhiSource;
  for (u32 k = 1; k <= CountReadSources(inst); ++k) {
    const i32 phiSource = phiSourceBase == kNotPhiSource ? kNotPhiSource : i32(k);
    MarkSourceRegisterLive(inst.GetSrcDef(k), inst.GetSwizzle(k).ChannelsRead(), block, phiSource);
  }
}

void SCRegisterLiveness::KeepOutputIndexChain(SCInst& inst) {
  if (!HasGroupTrait(inst.Opcode(), GroupTrait::SpecialLoad) || !IsOutputIndexType(inst.GetSrcType(1)) ||
      !inst.IsFlaggedTypeDst() || !inst.Has(InstFlag::TargetDstReg) || !inst.HasExtraSrc()) {
    return;
  }
  for (SCInst* def = inst.GetLastSrcDef(); def; def = def->GetExtraSrcDef()) {
    if (def->Has(InstFlag::TargetDstReg) && def->IsFlaggedTypeDst() &&
        !HasGroupTrait(def->Opcode(), GroupTrait::NoScalarSplit) && !def->Has(InstFlag::Root)) {
      unit_.FindOrAddInst(def);
    }
  }
}

// One pass in reverse depth-first order; true when a live-in set grew.
bool SCRegisterLiveness::PropagateOnce(bool withCalls, bool& sawCall) {
  bool grew = false;
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    SCBlock* const block = *it;
    if (block->IsExit()) continue;
    BlockSets& sets = *FindSets(block);
    if (!block->IsSubrExit()) {
      for (SCBlock* succ : block->succs) sets.liveOut.OrWith(FindSets(succ)->liveIn);
    } else if (withCalls) {
      // The subroutine's results are read where each of its calls returns to.
      for (SCCallBlock* call : block->As<SCSubrExitBlock>()->entry->callers) {
        if (const BlockSets* resume = FindSets(call->GetSucc(0))) sets.liveOut.OrWith(resume->liveIn);
      }
    }
    if (withCalls && block->IsSubrEntry()) continue;
    if (SCCallBlock* call = block->As<SCCallBlock>()) {
      if (const BlockSets* callee = FindSets(call->callee)) sets.liveOut.OrWith(callee->liveIn);
      sawCall = true;
    }
    grew |= sets.liveIn.OrWith(sets.liveOut);
  }
  return grew;
}

void SCRegisterLiveness::Compute() {
  ComputeOrder();
  sets_ = unit_.Arena().NewSpan<BlockSets>(unit_.NumBlockIds());
  for (SCBlock* block : order_) {
    sets_[block->Id()] = {SCBitVector(unit_.Arena(), numRegisters_), SCBitVector(unit_.Arena(), numRegisters_), true};
    block->livenessEpoch = unit_.classic.livenessEpoch++;
  }
  for (SCBlock* block : order_) {
    for (SCInst* inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      MarkSources(*inst, *block);
      KeepOutputIndexChain(*inst);
    }
  }
  bool sawCall = false;
  while (PropagateOnce(false, sawCall)) {
  }
  if (!sawCall) return;
  bool ignored = false;
  while (PropagateOnce(true, ignored)) {
  }
}

}  // namespace qor::sc
