// Reshaping instructions so that they fit a group: a vector slot writes only its own channel, so a result is moved to
// the channel of a free slot, and its readers' swizzles follow it.
#include "compiler/ir/inst.h"
#include "compiler/target/grouped/group_model.h"

namespace qor::sc {
namespace {

// Computed channel by channel: result channel c reads position c of every source.
bool IsChannelWise(const SCInst& inst) {
  const OpCategory category = inst.GetEffectiveCategory();
  return category == OpCategory::PerChannel || category == OpCategory::Half;
}

}  // namespace

void SCTargetModel::MoveToChannel(SCSchedNode& node, u32 channel) {
  SCInst& inst = *node.inst;
  const ChannelSet written = inst.WrittenChannels();
  if (written.Empty()) return;
  const u32 first = written.First(), count = written.Count();
  if (first == channel) return;
  const ChannelSet moved = ChannelSet::FromBits(LowMask(count) << channel);
  const auto renamed = [&](Swizzle swizzle) {
    for (u32 position = 0; position < kNumChannels; ++position) {
      const u32 selector = swizzle[position];
      if (selector >= first && selector < first + count) swizzle.Set(position, selector - first + channel);
    }
    return swizzle;
  };

  for (SCSchedEdge* edge : node.successors) {
    if (edge->to->scheduledCycle != SCSchedNode::kUnscheduled) continue;
    for (u32 c = 0; c < kNumChannels; ++c) edge->channels[c] = moved.Has(c);
    for (const u32 c : moved) ++node.pendingReaders[c];
    if (edge->source > 0 && edge->kind == SCSchedEdgeKind::Data) {
      SCInst& user = *edge->to->inst;
      user.SetSwizzle(edge->source, renamed(user.GetSwizzle(edge->source)));
    }
  }

  inst.mask = moved;
  if (IsChannelWise(inst)) {
    for (u32 k = 1; k <= inst.numSrcs; ++k) {
      const Swizzle old = inst.GetSwizzle(k);
      Swizzle shifted = old;
      for (u32 i = 0; i < count; ++i) shifted.Set(first + i, Swizzle::kUnused);
      for (u32 i = 0; i < count; ++i) shifted.Set(channel + i, old[first + i]);
      inst.SetSwizzle(k, shifted);
    }
  }

  for (u32 i = 0; i < count; ++i) {
    if (SCRegisterWeb* web = node.web) {
      if (--web->writerCounts[first + i] == 0) web->writtenChannels[first + i] = false;
      web->writtenChannels[channel + i] = true;
      web->writerCounts[channel + i] = 1;
    }
    --counts_.channelWrites[first + i];
    ++counts_.channelWrites[channel + i];
  }
}

}  // namespace qor::sc
