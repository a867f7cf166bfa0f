// Handing one channel of a node's result to another node, when an operation is split across the slots of a group.
#include "compiler/core/arena.h"
#include "compiler/grouped/groups/group_model.h"
#include "compiler/grouped/schedule/bundle_scheduler.h"
#include "compiler/ir/inst.h"

namespace qor::sc {
void SCBundleScheduler::MoveChannel(SCBundleNode& a, SCBundleNode& b, u32 channel, SCArena& arena) {
  SCInst& from = *a.inst;
  SCInst& to = *b.inst;
  b.pendingReaders[channel] = a.pendingReaders[channel];
  a.pendingReaders[channel] = 0;
  to.mask.Add(ChannelSet::Of(channel));
  from.mask.Remove(ChannelSet::Of(channel));
  from.ClearSwizzlesOfUnwrittenChannels();

  for (u32 e = 0; e < a.successors.size();) {
    SCBundleEdge* const edge = a.successors[e];
    if (!edge->channels[channel]) {
      ++e;
      continue;
    }
    for (u32 j = e + 1; j < a.successors.size(); ++j) a.successors[j - 1] = a.successors[j];
    a.successors.pop_back();
    edge->from = &b;
    b.successors.push_back(edge);
    if (edge->to->inst->GetSrcDef(edge->source) == &from) edge->to->inst->SetSrcDef(edge->source, &to);
    for (u32 other = 0; other < kNumChannels; ++other) {
      if (other == channel || !edge->channels[other]) continue;
      --a.pendingReaders[other];
      ++b.pendingReaders[other];
    }
  }

  if (!a.web) {
    SCRegisterWeb* const web = arena.New<SCRegisterWeb>(arena);
    web->Join(a);
    web->Join(b);
  } else if (b.web != a.web) {
    a.web->Join(b);
  }
  if (to.HasExtraSrc()) return;
  // The readers that now read b still want a's other channels, which b passes on: b comes after a.
  to.AddExtraSrc(&from);
  SCBundleEdge* const edge = arena.New<SCBundleEdge>();
  *edge = {.from = &a, .to = &b, .kind = SCBundleEdgeKind::PartialWrite, .latency = 0};
  a.successors.push_back(edge);
  b.predecessors.push_back(edge);
  if (a.scheduledCycle == SCBundleNode::kUnscheduled) ++b.unscheduledPredecessors;
}

// A second data-share read of this cycle rides on the first one's queue operation: its readers read channel y of the
// first one's result, and it issues no instruction of its own.
bool SCBundleScheduler::PairQueueRead(SCBundleNode& node) {
  if (pendingQueue_.empty()) return false;
  SCBundleNode& first = *pendingQueue_.back();
  if (!first.inst->Is(IrOp::LdsRead) || first.scheduledCycle != cycle_ || !model_.FuseIntoPair(first, node)) {
    return false;
  }
  Take(node);
  node.scheduledCycle = node.earliestCycle = cycle_;
  model_.RemoveCounts(node);
  node.inst->Clear(InstFlag::Live);
  ConsumeSources(node);
  ReleaseSuccessors(node);
  for (SCBundleEdge* edge : node.successors) {
    SCInst& reader = *edge->to->inst;
    for (u32 k : reader.Srcs()) {
      if (reader.GetSrcDef(k) != node.inst) continue;
      reader.SetSrcDef(k, first.inst);
      Swizzle swizzle = reader.GetSwizzle(k);
      for (u32 position = 0; position < kNumChannels; ++position) {
        if (swizzle[position] != Swizzle::kUnused) swizzle.Set(position, kY);
      }
      reader.SetSwizzle(k, swizzle);
    }
    edge->from = &first;
    edge->channels = {false, true, false, false};
    first.successors.push_back(edge);
    if (node.pendingReaders[kX] > 0) --node.pendingReaders[kX];
    ++first.pendingReaders[kY];
  }
  node.successors.clear();
  return true;
}

}  // namespace qor::sc
