// The fetch groups of generations 5 and 6.
#include "compiler/grouped/target/instruction_groups.h"

#include <algorithm>

#include "compiler/core/arena_vector.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

using enum IrOp;

// What is known at a point of the program about the groups before it.
enum class GroupCode : u8 {
  AfterBreak = 1,  // A consumer closed the last group.
  Unknown = 2,
  InGroup = 3,  // Fetches are open.
};

// The views 8 to 10 each start a group of their own.
constexpr i32 kFirstOwnGroupView = 8;
constexpr i32 kLastOwnGroupView = 10;
// The views that a group's fetches wrote are kept in one word.
constexpr i32 kIndexSetBits = 32;
// With option 234, a group holds at most this many fetches.
constexpr u32 kFetchWindow = 8;

bool HasOwnGroup(i32 view) { return view >= kFirstOwnGroupView && view <= kLastOwnGroupView; }

bool InIndexSet(u32 set, i32 view) { return view >= 0 && view < kIndexSetBits && (set >> view & 1) != 0; }

void AddToIndexSet(u32& set, i32 view) {
  if (view >= 0 && view < kIndexSetBits) set |= 1u << view;
}

// The view that a view access names.
i32 IndexWordOf(const SCInst& inst) { return inst.IsUavAccess() ? inst.Uav().resource : -1; }

// The payload word that holds an output's parameter index holds a fence's order on global memory, and is clear in a
// timer's: a fence that orders global memory closes the open group.
bool ClosesByParameterIndex(const SCInst& inst) { return inst.Has(OpTrait::FenceOrTimer) && inst.Fence().ordersGlobal; }

// The last fetch of a group: a memory store ends it with its tail, a view store with the end mark.
void CloseMember(SCInst& member) {
  if (member.Has(OpTrait::MemoryStore)) {
    member.fetchGroup.tail = true;
  } else if (member.Has(OpTrait::UavWrite)) {
    member.fetchGroup.end = true;
  }
}

void MarkConsumer(SCInst& consumer) {
  if (ClosesByParameterIndex(consumer)) {
    consumer.fetchGroup.index = true;
  } else if (consumer.Has(OpTrait::Trait27)) {
    consumer.fetchGroup.side = true;
  } else {
    consumer.fetchGroup.start = true;
  }
}

// The group state that leaves a block in the dataflow form.
struct BlockGroupState {
  explicit BlockGroupState(SCArena& arena) : members(arena), indices(arena) {}

  GroupCode code = GroupCode::Unknown;
  SCArenaVector<SCInst*> members;  // The open fetches.
  SCArenaVector<i32> indices;      // Of the view among 8 to 10 that the last such fetch wrote.
  u32 views = 0;                   // The other views that the group's fetches wrote, 0 to 31.
  bool merged = false;

  bool SameAs(const BlockGroupState& other) const {
    return code == other.code && std::ranges::equal(members, other.members) &&
           std::ranges::equal(indices, other.indices);
  }

  void CopyFrom(const BlockGroupState& other) {
    code = other.code;
    members = other.members;
    indices = other.indices;
    views = other.views;
  }

  // Each member and index occurs once, at its latest place.
  void Merge(const BlockGroupState& other) {
    code = merged ? std::max(code, other.code) : other.code;
    merged = true;
    for (SCInst* const member : other.members) {
      members.Remove(member);
      members.push_back(member);
    }
    for (const i32 index : other.indices) {
      indices.Remove(index);
      indices.push_back(index);
    }
    views |= other.views;
  }

  void CloseMembers() {
    for (SCInst* const member : members) CloseMember(*member);
    members.clear();
  }
};

class SCGroupFlow {
 public:
  SCGroupFlow(SCShaderUnit& unit, SCGroupMode mode)
      : unit_(unit),
        mode_(mode),
        arena_(unit.Compiler().PassArena()),
        states_(arena_),
        window_(arena_),
        limitsWindow_(unit.Compiler().IsOptionEnabled(Option::DbpathWawWorkaround)) {
    u32 blocks = 0;
    for (const SCBlock* const block : unit.Blocks()) blocks = std::max(blocks, block->Id() + 1);
    states_.reserve(blocks);
    for (u32 id = 0; id < blocks; ++id) states_.push_back(arena_.New<BlockGroupState>(arena_));
  }

  void Run() {
    u32 blocks = 0;
    for ([[maybe_unused]] const SCBlock* const block : unit_.Blocks()) ++blocks;
    // Each sweep that changes a block follows a state that reached it: a unit that keeps changing is our fault.
    const u32 sweepLimit = 4 * blocks + 8;
    for (u32 sweep = 0;; ++sweep) {
      if (sweep == sweepLimit) unit_.Compiler().Fail(SCError::Internal, "the fetch groups do not settle");
      bool changed = false;
      for (SCBlock* const block : unit_.Blocks()) changed |= Visit(*block);
      if (!changed) return;
    }
  }

 private:
  const BlockGroupState& StateOf(const SCBlock& block) const { return *states_[block.Id()]; }

  void MergeInto(BlockGroupState& state, const SCBlock* block) const {
    if (block) state.Merge(StateOf(*block));
  }

  BlockGroupState Incoming(SCBlock& block) const {
    BlockGroupState state(arena_);
    if (const SCSubrEntryBlock* const entry = block.As<SCSubrEntryBlock>()) {
      for (const SCCallBlock* const call : entry->callers) MergeInto(state, call);
    } else {
      for (SCBlock* const pred : block.preds) {
        if (!pred) continue;
        MergeInto(state, pred);
        if (const SCCallBlock* const call = pred->As<SCCallBlock>(); call && call->callee) {
          MergeInto(state, call->callee->exit);
        }
      }
    }
    if (!state.merged) state.code = GroupCode::Unknown;
    return state;
  }

  bool Visit(SCBlock& block) {
    BlockGroupState state = Incoming(block);
    window_.clear();
    for (SCInst* const inst : block.Insts()) {
      if (!inst->IsLive()) continue;
      if (IsFetchForGroup(*inst, mode_)) {
        VisitFetch(*inst, state);
      } else {
        VisitOther(*inst, state);
      }
    }
    BlockGroupState& stored = *states_[block.Id()];
    if (stored.SameAs(state)) return false;
    stored.CopyFrom(state);
    return true;
  }

  // A consumer closes an open group; so does an instruction that reads a view that the group's fetches wrote, or one
  // of the views with groups of their own.
  void VisitOther(SCInst& inst, BlockGroupState& state) {
    if (state.code == GroupCode::InGroup && IsConsumerForGroup(inst, mode_)) {
      MarkConsumer(inst);
    } else {
      const i32 view = inst.GetResourceSlot();
      if (view < 0 || (!HasOwnGroup(view) && !InIndexSet(state.views, view))) return;
      inst.fetchGroup.start = true;
    }
    state.CloseMembers();
    inst.Set(InstFlag::GroupStart);
    window_.clear();
    state.code = GroupCode::AfterBreak;
  }

  void VisitFetch(SCInst& inst, BlockGroupState& state) {
    if (limitsWindow_ && state.code == GroupCode::InGroup && ConflictsWithWindow(inst)) {
      if (inst.Has(OpTrait::UavWrite)) {
        inst.fetchGroup.start = true;
      } else {
        inst.fetchGroup.side = true;
      }
      state.CloseMembers();
      window_.clear();
    } else if (inst.Has(OpTrait::UavWrite)) {
      const i32 view = IndexWordOf(inst);
      if (!HasOwnGroup(view)) {
        AddToIndexSet(state.views, view);
      } else {
        const bool differs = std::ranges::any_of(state.indices, [view](i32 index) { return index != view; });
        if (differs) {
          inst.fetchGroup.start = true;
          for (SCInst* const member : state.members) member->fetchGroup.end = true;
          window_.clear();
        }
        state.indices.clear();
        state.indices.push_back(view);
      }
    }
    if (state.code != GroupCode::InGroup) window_.clear();
    state.code = GroupCode::InGroup;
    if (limitsWindow_) window_.push_back(&inst);
    state.members.clear();
    state.members.push_back(&inst);
  }

  bool ConflictsWithWindow(const SCInst& inst) const {
    if (window_.size() >= kFetchWindow) return true;
    return std::ranges::any_of(window_, [&inst](const SCInst* fetch) { return FetchesConflict(*fetch, inst); });
  }

  SCShaderUnit& unit_;
  SCGroupMode mode_;
  SCArena& arena_;
  SCArenaVector<BlockGroupState*> states_;
  SCArenaVector<SCInst*> window_;  // The recent fetches of the open group, with option 234.
  bool limitsWindow_;
};

// The literal that source k reads in the channel, modifiers applied.
std::optional<u32> SrcLiteralIn(const SCInst& inst, u32 k, u32 channel) {
  if (inst.numSrcs < k) return std::nullopt;
  const std::optional<LiteralComponent> literal = inst.GetSrcLiteral(k, ChannelSet::Of(channel));
  return literal ? std::optional(literal->value) : std::nullopt;
}

}  // namespace

bool IsFetchForGroup(const SCInst& inst, SCGroupMode mode) {
  if (mode == SCGroupMode::Extended) return inst.Has(OpTrait::UavWrite) && inst.GetResourceCount() != 0;
  return inst.Has(OpTrait::MemoryStore) || (inst.Has(OpTrait::UavWrite) && inst.GetResourceCount() == 0);
}

bool IsConsumerForGroup(const SCInst& inst, SCGroupMode mode) {
  if (inst.fetchGroup.exempt) return false;
  const bool extended = mode == SCGroupMode::Extended;
  if (inst.Has(extended ? OpTrait::ReadWriteLoad : OpTrait::Trait27)) return true;
  if (ClosesByParameterIndex(inst)) return true;
  return inst.Has(OpTrait::ViewLoad) && (inst.GetResourceCount() != 0) == extended;
}

void FormGroupsSimple(SCShaderUnit& unit, SCGroupMode mode) {
  for (SCBlock* const block : unit.Blocks()) {
    SCInst* last = nullptr;
    GroupCode code = GroupCode::InGroup;
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      if (IsFetchForGroup(*inst, mode)) {
        if (inst->Has(OpTrait::UavWrite) && HasOwnGroup(IndexWordOf(*inst))) {
          if (last) last->fetchGroup.end = true;
          inst->fetchGroup.start = true;
        }
        last = inst;
        code = GroupCode::InGroup;
      } else if (code == GroupCode::InGroup && IsConsumerForGroup(*inst, mode)) {
        code = GroupCode::AfterBreak;
        if (last) CloseMember(*last);
        inst->Set(InstFlag::GroupStart);
        MarkConsumer(*inst);
      }
    }
    if (code == GroupCode::InGroup && last) CloseMember(*last);
  }
}

void FormGroupsFull(SCShaderUnit& unit, SCGroupMode mode) { SCGroupFlow(unit, mode).Run(); }

std::optional<SCFetchAddress> DecomposeFetchAddress(const SCInst& fetch) {
  const SCInst* const shift = fetch.numSrcs >= 2 ? fetch.GetSrcDef(2) : nullptr;
  if (!shift || !shift->Is(UShr) || shift->WrittenChannels().Count() != 1) return std::nullopt;
  const u32 shiftChannel = shift->Has(TargetOpFlag::ScalarLayout) ? kX : shift->WrittenChannels().First();
  const std::optional<u32> offset = SrcLiteralIn(*shift, 2, shiftChannel);
  if (!offset) return std::nullopt;
  const SCInst* const sum = shift->GetSrcDef(1);
  if (!sum) return std::nullopt;
  if (sum->Is(IAdd)) {
    const u32 sumChannel = sum->Has(TargetOpFlag::ScalarLayout) ? kX : shift->WrittenChannels().First();
    if (SrcLiteralIn(*sum, 2, sumChannel)) {
      // An add of a literal gives the scale once the simplifier's test of its operands passes, a test that is not
      // known here.
      fetch.Unit().Compiler().Fail(SCError::Unsupported, "the operand test of an add in a fetch's address");
    }
  }
  return SCFetchAddress{.base = sum, .offset = *offset, .scale = 0};
}

bool FetchesConflict(const SCInst& a, const SCInst& b) {
  if (a.Is(UavStore) != b.Is(UavStore)) return false;
  if (a.Opcode() != b.Opcode()) return true;
  if (a.Has(OpTrait::MemoryStore) && b.Has(OpTrait::MemoryStore)) {
    const std::optional<u32> addressA = SrcLiteralIn(a, 2, kX);
    const std::optional<u32> addressB = SrcLiteralIn(b, 2, kX);
    if (addressA && addressB) {
      if (*addressA != *addressB) return false;
      if ((a.WrittenChannels() & b.WrittenChannels()).Empty()) return false;
    }
  }
  const std::optional<SCFetchAddress> first = DecomposeFetchAddress(a);
  const std::optional<SCFetchAddress> second = DecomposeFetchAddress(b);
  if (!first || !second || first->base != second->base) return true;
  if (first->offset != second->offset) return true;
  return first->scale == second->scale;
}

void SCTargetClassic::FormGroups(SCShaderUnit& unit) {
  if (!UsesInstructionGroups()) return;
  // These targets' resource instructions take the earlier paths, so only the plain mode runs.
  if (compiler_.IsOptionEnabled(Option::Option178)) {
    FormGroupsSimple(unit, SCGroupMode::Plain);
  } else {
    FormGroupsFull(unit, SCGroupMode::Plain);
  }
  if (!compiler_.IsOptionEnabled(Option::UavNonuavSyncWorkaround1)) return;
  unit.classic.writeGuard = false;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (inst->IsLive() && inst->Has(OpTrait::UavWrite) && inst->GetResourceCount() != 0) {
        unit.classic.writeGuard = true;
        break;
      }
    }
  }
}

}  // namespace qor::sc
