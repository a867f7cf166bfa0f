/*
 * Computes by backward data flow which register channels are live on entry to and exit from a
 * unit's blocks. Compute allocates three bit sets per block id, and ComputeLocalSets seeds live-in
 * with the reads that no earlier write in the block covers, and defined with the writes. Propagate
 * then sweeps the blocks until live-in stops growing, and runs again with returns through calls if
 * the first run met a call. Registers are replaced by their representatives before a bit is set,
 * so the sets describe the merging as it stood during that run.
 */
#include "compiler/grouped/allocation/channel_liveness.h"

#include "compiler/cfg/component_liveness.h"
#include "compiler/core/sparse_set.h"
#include "compiler/grouped/allocation/groups.h"
#include "compiler/grouped/allocation/register_colorer.h"
#include "compiler/ir/component_sources.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// live-in |= live-out - defined, word by word; whether it grew.
bool AddLiveThrough(SCBitVector& liveIn, const SCBitVector& liveOut, const SCBitVector& defined) {
  bool grew = false;
  const auto in = liveIn.Words();
  const auto out = liveOut.Words();
  const auto def = defined.Words();
  for (size_t w = 0; w < in.size(); ++w) {
    // The three vectors must have the same length, since the bound comes from `in` alone. For
    // example, with out 0b0110 and defined 0b0010, only 0b0100 is added.
    if (out[w] == 0) continue;
    const auto before = in[w];
    in[w] |= out[w] & ~def[w];
    grew |= in[w] != before;
  }
  return grew;
}

}  // namespace

bool TakesPartInLiveness(const SCInst& inst) {
  return inst.IsLive() && !inst.IsPhi() && !inst.IsMarker() && !inst.Has(InstFlag::WritesNothing);
}

// No sets exist until Compute runs, so asking for a block's sets before that fails in BlockIndex.
SCChannelLiveness::SCChannelLiveness(SCShaderUnit& unit, SCRegisterColorer& graph)
    : unit_(unit), graph_(graph), arena_(unit.Compiler()), numChannels_(ChannelOf(graph.size(), 0)) {}

u32 SCChannelLiveness::BlockIndex(const SCBlock& block) const {
  // The sets are indexed by block id and sized once per run, so a block added afterwards has no
  // entry until Compute runs again.
  if (block.Id() >= sets_.size()) unit_.Compiler().Fail(SCError::Internal, "a block made after the liveness run");
  return block.Id();
}

const SCChannelLiveness::BlockSets& SCChannelLiveness::SetsOf(const SCBlock& block) const {
  return sets_[BlockIndex(block)];
}

u32 SCChannelLiveness::Representative(u32 reg, bool compress) {
  if (reg >= graph_.size()) unit_.Compiler().Fail(SCError::Internal, "a register beyond the allocation's graph");
  return graph_.Find(reg, compress);
}

const SCInst* InputListReachedByIndex(const SCInst* def) {
  if (!def || !def->Is(IrOp::SecondaryResult) || def->DstType() != RegType::InputIndexed) return nullptr;
  for (const u32 k : def->Srcs()) {
    const SCInst* const list = def->GetSrcDef(k);
    if (list && list->DstType() == RegType::InputList) return list;
  }
  return nullptr;
}

// With array registers 10 to 18 (end excluded) and an index base of 12, the reach is 12 to 17. The
// default result has first and end both 0, so a caller's loop over it does nothing. An indexed
// write reports its written channels here too: which register it hits is unknown, so it cannot
// count as overwriting any one of them, and the caller treats the whole range as read.
ArrayRegisterReach ArrayRegistersReachedBy(const SCInst& member, u32 k) {
  const SCInst* const def = member.GetSrcDef(k);
  if (!def || !def->Is(IrOp::SecondaryResult) || def->DstType() != RegType::InputIndexed) return {};
  const ClassicUnitState& classic = member.Unit().classic;
  if (def->indexBase < classic.arrayRegistersBegin || def->indexBase >= classic.arrayRegistersEnd) return {};
  const bool writes = member.DstType() == RegType::OutputIndexed;
  return {def->indexBase, classic.arrayRegistersEnd,
          writes ? member.WrittenChannels() : member.GetSwizzle(k).ChannelsRead()};
}

void SCChannelLiveness::Compute(bool compress) {
  unit_.flags.Set(UnitFlag::LivenessComputed);
  arena_.Reset();
  // The graph grows by the registers that repairs make between runs.
  numChannels_ = ChannelOf(graph_.size(), 0);
  // Sized by the number of ids rather than of blocks visited, because BlockIndex uses the id
  // directly.
  sets_ = arena_.NewSpan<BlockSets>(unit_.NumBlockIds());
  for (BlockSets& sets : sets_) {
    sets = {SCBitVector(arena_, numChannels_), SCBitVector(arena_, numChannels_), SCBitVector(arena_, numChannels_)};
  }
  // Every block's sets must exist before this loop, as the local step also writes into the defined
  // sets of subroutine entries and enclosing if headers.
  for (SCBlock* const block : unit_.GetDfsOrder()) ComputeLocalSets(*block, compress);
  bool sawCall = false;
  Propagate(false, sawCall);
  // The second run keeps the live-in sets of the first and adds to them; without calls it would
  // find nothing new.
  if (sawCall) Propagate(true, sawCall);
}

// All reads of a group are taken before any of its writes.
void SCChannelLiveness::ComputeLocalSets(SCBlock& block, bool compress) {
  BlockSets& sets = SetsOf(block);
  SCArenaVector<SCInst*> group(unit_.Compiler().PassArena());
  for (SCInst* inst = FirstInst(block); inst; inst = NextGroupStart(group)) {
    CollectGroup(inst, group);
    if (inst->IsPhi()) continue;
    for (const SCInst* const member : group) {
      if (!TakesPartInLiveness(*member)) continue;
      // Operand 0 is the destination, so sources count from 1.
      for (u32 k = 1; k <= member->GetNumSrcsBeforeExtra(); ++k) {
        SCInst* const def = member->GetSrcDef(k);
        if (const SCInst* const list = InputListReachedByIndex(def)) {
          ForEachListedInput(*list, [&](const SCInst& input) {
            if (!input.IsFlaggedTypeDst()) return;
            const u32 reg = Representative(u32(input.Dst().regNum), compress);
            for (const u32 channel : input.WrittenChannels()) {
              if (!sets.defined.Test(ChannelOf(reg, channel))) sets.liveIn.Set(ChannelOf(reg, channel));
            }
          });
        }
        const ArrayRegisterReach reach = ArrayRegistersReachedBy(*member, k);
        for (u32 reg = reach.first; reg < reach.end; ++reg) {
          for (const u32 channel : reach.channels) {
            const u32 read = ChannelOf(Representative(reg, compress), channel);
            if (!sets.defined.Test(read)) sets.liveIn.Set(read);
          }
        }
        if (!def || !def->IsFlaggedTypeDst()) continue;
        for (const u32 channel : member->GetSwizzle(k).ChannelsRead()) {
          // The component may really come from another instruction and another component than the
          // operand names, so the bit belongs to the register and component of `source`. A value
          // made inside this same group is not a read of anything live before it.
          const ComponentDef source = FindComponentSource(def, channel);
          if (!source.def || !source.def->IsFlaggedTypeDst() || IsInGroup(group, source.def)) continue;
          const u32 read = ChannelOf(Representative(u32(source.def->Dst().regNum), compress), source.component);
          if (!sets.defined.Test(read)) sets.liveIn.Set(read);
        }
      }
    }
    // Writes are recorded only now, so a group that reads and writes register 3, component 2
    // (channel 3 * 4 + 2 = 14) still has channel 14 in live-in. Recording them in the loop above
    // would hide that read.
    for (const SCInst* const member : group) {
      if (!TakesPartInLiveness(*member) || !member->IsFlaggedTypeDst()) continue;
      const u32 reg = Representative(u32(member->Dst().regNum), compress);
      for (const u32 channel : member->WrittenChannels()) sets.defined.Set(ChannelOf(reg, channel));
    }
  }
  if (const SCMirrorBlock* const mirror = block.As<SCMirrorBlock>()) AddMirroredValues(*mirror, compress);
  // A subroutine's entry collects every channel that the subroutine writes.
  SCBlock* const function = block.functionEntry;
  if (function && function != &block && function->IsSubrEntry()) SetsOf(*function).defined.OrWith(sets.defined);
}

// A mirror block repeats its Any block's values on the other side of the ifs around them, so what they hold is live
// into it; the values made in the Any block itself are made by the if around the mirror, and are not live above it.
void SCChannelLiveness::AddMirroredValues(const SCMirrorBlock& mirror, bool compress) {
  const SCAnyBlock& any = *mirror.mirrored;
  BlockSets& sets = SetsOf(mirror);
  // Null when no if encloses the mirror; its own values are then live into the mirror without
  // being marked as defined anywhere.
  SCBitVector* const madeByIf = [&]() -> SCBitVector* {
    const SCIfHeaderBlock* const header = FindEnclosingIf(&mirror);
    return header ? &SetsOf(*header).defined : nullptr;
  }();
  const auto add = [&](const SCInst* value, bool ownValue) {
    if (!value->IsLive() || !value->IsFlaggedTypeDst()) return;
    const u32 reg = Representative(u32(value->Dst().regNum), compress);
    for (const u32 channel : value->WrittenChannels()) {
      // Set without testing the defined set, unlike the reads of ordinary instructions. The
      // matching bit in the if header's defined set is what makes AddLiveThrough stop the channel
      // there.
      sets.liveIn.Set(ChannelOf(reg, channel));
      if (ownValue && madeByIf) madeByIf->Set(ChannelOf(reg, channel));
    }
  };
  for (const SCInst* const value : any.outerValues) add(value, false);
  for (const SCInst* const value : any.values) add(value, true);
}

void SCChannelLiveness::Propagate(bool withCalls, bool& sawCall) {
  // Ends because live-in only ever gains bits and their number is fixed. A loop in the control
  // flow may need several sweeps, as a block can be visited before one of its successors has its
  // final live-in.
  for (bool grew = true; grew;) {
    grew = false;
    for (SCBlock* const block : unit_.GetReverseDfsOrder()) {
      if (block->IsExit()) continue;
      BlockSets& sets = SetsOf(*block);
      // Live-out is rebuilt in each sweep from the successors' live-in, which never shrinks, so
      // clearing it loses nothing.
      sets.liveOut.ClearAll();
      if (!block->IsSubrExit()) {
        for (const SCBlock* const succ : block->succs) {
          if (succ) sets.liveOut.OrWith(SetsOf(*succ).liveIn);
        }
      } else if (withCalls) {
        // What the subroutine leaves live is what each of its calls reads where it returns.
        for (const SCCallBlock* const call : block->As<SCSubrExitBlock>()->entry->callers) {
          if (const SCBlock* const resume = call->GetSucc(0)) sets.liveOut.OrWith(SetsOf(*resume).liveIn);
        }
      }
      // The entry keeps the live-in that the first run gave it. Otherwise whatever is live after
      // one call would flow up through the subroutine and become live before all its other calls.
      if (withCalls && block->IsSubrEntry()) continue;
      if (const SCCallBlock* const call = block->As<SCCallBlock>(); call && call->callee) {
        const BlockSets& callee = SetsOf(*call->callee);
        // The callee's entry holds the writes collected from the subroutine's blocks, so a channel
        // it writes does not stay live through the call from below. The bits remain in the call
        // block's own set, and Defined reports them for that block.
        sets.defined.OrWith(callee.defined);
        sets.liveOut.OrWith(callee.liveIn);
        sawCall = true;
      }
      grew |= AddLiveThrough(sets.liveIn, sets.liveOut, sets.defined);
    }
  }
}

}  // namespace qor::sc
