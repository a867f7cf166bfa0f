// The constant-cache windows of an ALU clause. A group reads constants only through the windows that its clause has
// locked: 16 constants of one buffer from a multiple of 16, or 32 once a window is widened. The scheduler places a
// constant reader only where its constants fit, and makes one window declaration per window, emitted in front of the
// first group that uses it.
#include "compiler/core/compiler.h"
#include "compiler/grouped/groups/clause_model.h"
#include "compiler/grouped/groups/group_model.h"
#include "compiler/grouped/groups/group_traits.h"
#include "compiler/grouped/schedule/bundle_scheduler.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/reg_types.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

static_assert(SCBundleScheduler::kAccessWindows == SCTargetClassic::GetAccessWindowCount());

constexpr u32 kWideWindow = 2 * SCAccessWindow::kLineConstants;
// With constant registers 0 to 7 pinned, their reads take window 0.
constexpr u32 kReservedWindowConstants = 8;

SCAccessWindow::Kind KindOf(const SCInst& declaration) {
  return declaration.DstType() == RegType::KcAl ? SCAccessWindow::Kind::LoopIndexed : SCAccessWindow::Kind::Plain;
}

// A read still to be served by a window: one whose source is not a window declaration yet.
bool NeedsWindow(const SCBundleEdge& edge) {
  const SCInst& producer = *edge.from->inst;
  return edge.kind == SCBundleEdgeKind::Data && IsConstantDeclaration(producer) &&
         !(producer.GetSrcDef(1) && IsWindowDeclaration(*producer.GetSrcDef(1)));
}

const SCInst* IndexOwnerOf(const SCInst& read) {
  const SCInst* const source = read.GetSrcDef(1);
  return source && source->Is(IrOp::FetchDescriptor) ? source : nullptr;
}

}  // namespace

std::array<SCAccessWindow, SCBundleScheduler::kAccessWindows> SCBundleScheduler::WindowTable() const {
  std::array<SCAccessWindow, kAccessWindows> table{};
  for (u32 w = 0; w < kAccessWindows; ++w) {
    const SCBundleNode* const owner = windowOwners_[w];
    if (!owner) continue;
    const SCInst& declaration = *owner->inst;
    const AccessWindowPayload& window = declaration.AccessWindow();
    table[w] = {i32(window.buffer), window.start, window.size, SCAccessWindow::Kind(window.kind),
                IndexOwnerOf(declaration)};
  }
  return table;
}

bool SCBundleScheduler::FitsAccessWindows(const SCBundleNode& node) {
  std::array<SCAccessWindow, kAccessWindows> table = WindowTable();
  for (const SCBundleEdge* edge : node.predecessors) {
    if (!NeedsWindow(*edge)) continue;
    const SCBundleNode& producer = *edge->from;
    if (IndexOwnerOf(*producer.inst) && !model_.IsFirstGroupOfClause() &&
        producer.earliestCycle > clauseModel_.GetClauseStart()) {
      return false;
    }
    if (!model_.TryAddAccessWindow(*producer.inst, table)) return false;
  }
  return true;
}

// Ends the clause before the open group, which is still empty: the next clause starts with all windows free.
void SCBundleScheduler::BreakClauseForWindows() {
  model_.Reset();
  windowOwners_ = {};
  clauseBreakPending_ = true;
}

// Whether the node's constants fit the windows; when they do not and the group is still empty, the clause is broken.
bool SCBundleScheduler::WindowsAllow(const SCBundleNode& node) {
  if (!ReadsConstantDeclaration(node) || FitsAccessWindows(node)) return true;
  if (!model_.IsGroupEmpty() || !bundle_.slots.noSlot.empty()) return false;
  BreakClauseForWindows();
  return FitsAccessWindows(node);
}

void SCBundleScheduler::AddWindowDeclarations(SCBundleNode& declaration) {
  windowDeclarations_.Remove(declaration);
  SCInst& read = *declaration.inst;
  const u32 buffer = read.ConstantCache().buffer;
  const u32 index = read.ConstantCache().index;
  if (buffer < bufferUses_.size() && bufferUses_[buffer] > 0) --bufferUses_[buffer];
  const SCAccessWindow::Kind kind = KindOf(read);
  const SCInst* const indexOwner = IndexOwnerOf(read);

  const auto join = [&](SCBundleNode& window) {
    read.SetSrcDef(1, window.inst);
    declaration.nextInIndexChain = window.nextInIndexChain;
    window.nextInIndexChain = &declaration;
    declaration.scheduledCycle = cycle_;
    // The read takes no slot: it goes in front of the group, before the readers in its slots.
    bundle_.slots.noSlot.insert(bundle_.slots.noSlot.begin(), &declaration);
  };
  for (u32 w = 0; w < kAccessWindows; ++w) {
    SCBundleNode* const owner = windowOwners_[w];
    if (!owner) continue;
    AccessWindowPayload& window = owner->inst->AccessWindow();
    if (SCAccessWindow::Kind(window.kind) != kind || IndexOwnerOf(*owner->inst) != indexOwner) continue;
    if (window.buffer != buffer &&
        !(model_.ConstantBuffersCompatible(window.buffer, buffer) && model_.ConstantBuffersShareWindows())) {
      continue;
    }
    if (index >= window.start && index < window.start + window.size) return join(*owner);
    if (kind != SCAccessWindow::Kind::Plain || window.size != SCAccessWindow::kLineConstants) continue;
    if (index >= window.start && index < window.start + kWideWindow) {
      window.size = kWideWindow;
      return join(*owner);
    }
    if (window.start >= SCAccessWindow::kLineConstants && index + SCAccessWindow::kLineConstants >= window.start &&
        index < window.start + SCAccessWindow::kLineConstants) {
      window.start -= SCAccessWindow::kLineConstants;
      window.size = kWideWindow;
      return join(*owner);
    }
  }

  const bool reservesWindow = compiler_.IsOptionEnabled(Option::ClampConstregs0To7);
  i32 chosen = -1;
  if (reservesWindow && index < kReservedWindowConstants) {
    chosen = 0;
  } else {
    for (u32 w = kAccessWindows; w-- > (reservesWindow ? 1u : 0u);) {
      if (!windowOwners_[w]) {
        chosen = i32(w);
        break;
      }
    }
  }
  // Only a group that found its windows may read constants; one that did not would read the wrong ones.
  if (chosen < 0) compiler_.Fail(SCError::Internal, "a group reads constants that no constant-cache window holds");

  SCInst* const window = SCCreateInst(unit_, IrOp::SymbolDef);
  window->SetOperandReg(0, RegType::Ck, chosen);
  window->mask = ChannelMask(kAllChannels);
  window->AccessWindow() = {SCAccessWindow::kLineConstants, buffer,
                            index / SCAccessWindow::kLineConstants * SCAccessWindow::kLineConstants, u32(kind)};
  window->SetSrcDef(1, read.GetSrcDef(1));
  window->SetSwizzle(1, read.GetSwizzle(1));
  window->numSrcs = 1;
  SCBundleNode* const node = NewNodeForInst(*window, declaration, cycle_);
  node->scheduledCycle = cycle_;
  model_.RemoveCounts(*node);
  windowOwners_[u32(chosen)] = node;
  bundle_.windowDeclarations.push_back(node);
  join(*node);
}

void SCBundleScheduler::SpillConstantDeclarations(u32 windowCount) {
  std::array<SCAccessWindow, kAccessWindows> table = WindowTable();
  for (SCBundleNode* owner : windowOwners_) {
    if (owner) RematerializeDeclaration(*owner);
  }
  u32 buffersInUse = 0;
  for (u32 uses : bufferUses_) buffersInUse += uses > 0;
  if (buffersInUse <= windowCount) return;
  u32 budget = std::min(buffersInUse - windowCount, 2u);
  for (SCBundleNode* declaration = windowDeclarations_.Front(); declaration && budget > 0;) {
    SCBundleNode* const next = declaration->next;
    SCInst& read = *declaration->inst;
    ChannelSet channels;
    for (u32 channel = 0; channel < kNumChannels; ++channel)
      channels.Set(channel, declaration->pendingReaders[channel] > 0);
    const u32 buffer = read.ConstantCache().buffer;
    if (channels.Empty() || !model_.ClauseHasRoom(i32(channels.Count())) ||
        (buffer < bufferUses_.size() && bufferUses_[buffer] > 1) || !model_.TryAddAccessWindow(read, table)) {
      declaration = next;
      continue;
    }
    // An emitted group with free vector slots for the channels takes the copy.
    BundleRecord* host = nullptr;
    for (BundleRecord& record : bundleRecords_) {
      u32 free = 0;
      for (bool empty : record.vacancies.vectorEmpty) free += empty;
      if (free >= channels.Count()) {
        host = &record;
        break;
      }
    }
    if (!host) {
      declaration = next;
      continue;
    }
    SCBundleNode* const copy = CopyDeclarationValue(*declaration, channels);
    SCInst& last = *host->last;
    last.Set(InstFlag::JoinNext);
    last.Block()->InsertAfter(&last, copy->inst);
    if (lastEmitted_ == &last) lastEmitted_ = copy->inst;
    copy->scheduledCycle = copy->earliestCycle = host->cycle;
    model_.RemoveCounts(*copy);
    if (!compiler_.Attempt().scheduleAllocatesRegisters) {
      copy->inst->Set(InstFlag::KeepGeneral);
      copy->inst->Dst().regNum = compiler_.TakeValueRegister();
    }
    ConsumeSources(*copy);
    ReleaseSuccessors(*copy);
    host->last = copy->inst;
    for (u32 i = 0; i < bundleRecords_.size(); ++i) {
      if (&bundleRecords_[i] != host) continue;
      bundleRecords_.erase(bundleRecords_.begin() + i);
      break;
    }
    --budget;
    declaration = next;
  }
}

// A window declaration that later groups need again: a clone serves them, and this one stays with the groups it
// served.
void SCBundleScheduler::RematerializeDeclaration(SCBundleNode& node) {
  SCInst* const clone = node.inst->Clone();
  SCBundleNode* const renewed = NewNodeForInst(*clone, node, cycle_);
  if (SCInst* const source = node.inst->GetSrcDef(1)) {
    SCBundleNode* const producer = NodeOf(*source);
    AddDataEdge(producer ? *producer : *GetLiveInNode(*source), *renewed, 1, 0, kAllChannels);
  }
  RepointReaders(node, *renewed, kAllChannels);
  for (SCBundleNode*& owner : windowOwners_) {
    if (owner == &node) owner = nullptr;
  }
  NodeFreed(*renewed);
}

}  // namespace qor::sc
