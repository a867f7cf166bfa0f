// Frame sizes and the depth of the stack. Each function's frame lies on its caller's: the callee's stack base is the
// caller's frame top.
#include "compiler/backend/calls/call_graph.h"

#include "common/bits.h"
#include "compiler/backend/calls/call_lowering.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/cfg/function_interface.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

// An area that is aligned more strictly than the stack may have to start later than where it is allocated.
u64 AreaBytes(const SCStackObject* area, u32 granule) {
  if (!area || area->size == 0) return 0;
  return area->size + (area->align > granule ? area->align - granule - 1 : 0);
}

}  // namespace

SCCallGraph::SCCallGraph(SCCfg& cfg) : cfg_(cfg), nodes_(cfg.Compiler().PassArena()) {}

SCCallGraph::Node& SCCallGraph::NodeOf(SCFunctionRegion* function) {
  auto [at, isNew] = nodes_.try_emplace(function->interface->number, cfg_.Compiler().PassArena());
  Node& node = at->second;
  if (isNew) {
    node.interface = function->interface;
    node.region = function;
  }
  if (function->isMain) root_ = &node;
  return node;
}

void SCCallGraph::AddEdge(Node& caller, Node& callee) {
  caller.callees.insert(callee.interface->number);
  callee.callers.insert(caller.interface->number);
}

const ArenaTreeSet* SCCallGraph::CalleesOf(const SCFunctionRegion& function) const {
  const auto at = nodes_.find(function.interface->number);
  return at == nodes_.end() ? nullptr : &at->second.callees;
}

const ArenaTreeSet* SCCallGraph::CallersOf(const SCFunctionRegion& function) const {
  const auto at = nodes_.find(function.interface->number);
  return at == nodes_.end() ? nullptr : &at->second.callers;
}

// Every function gets a node, not only those that a call names: one that is reached only through its address still
// needs its frame sized.
void SCCallGraph::Build() {
  unknownCallee_ = false;
  for (SCFunctionRegion* function : cfg_.functions) NodeOf(function);
  for (const SCMachineBlock* block : cfg_.Blocks()) {
    if (!CallOf(block)) continue;
    Node& caller = NodeOf(FunctionOf(block));
    if (!block->callee) {
      unknownCallee_ = true;
      continue;
    }
    AddEdge(caller, NodeOf(block->callee));
  }
}

u64 SCCallGraph::FrameSize(const SCFunctionInterface& function) const {
  const u32 waveSize = cfg_.Compiler().Isa().GetWaveSize();
  // Scalar spills lie one to a lane, a wave's worth to a dword of each lane: the function's own, from the callees' end
  // to its own, take every dword that one of them reaches into, partly filled ones at either end included.
  const u64 scalarSpills =
      DivRoundUp(u64(function.scalarSpillStores), u64(waveSize)) - function.calleeSpillStores / waveSize;
  const u64 vectorSpills = function.scratchEnd - function.scratchBegin;
  const u64 bytes =
      AreaBytes(function.frame, kGranule) + AreaBytes(function.callArea, kGranule) + 4 * (scalarSpills + vectorSpills);
  return AlignUp(bytes, u64(kGranule));
}

void SCCallGraph::SetFrameSizes() {
  const u32 waveSize = cfg_.Compiler().Isa().GetWaveSize();
  for (auto& [number, node] : nodes_) {
    if (!node.region) continue;
    for (SCMachineInst* inst : node.region->header->Insts()) {
      if (!inst->Is(Op::StackAlloc)) continue;
      auto& alloc = inst->Cast<SCMachineInstStackAlloc>();
      if (alloc.level != ToUnderlying(StackLevel::StackPointer)) continue;
      inst->SetSrcImm64(1, waveSize * FrameSize(*node.interface));
      alloc.alignment = std::max(node.interface->callArea->align, kGranule);
    }
  }
}

u64 SCCallGraph::MaxStackDepth() {
  recursive_ = false;
  struct Step {
    Node* node;
    ArenaTreeSet::const_iterator next;
  };
  SCArenaVector<Step> stack(cfg_.Compiler().PassArena());
  if (root_) {
    stack.push_back({root_, root_->callees.begin()});
    root_->visiting = true;
  }
  while (!stack.empty()) {
    Step& top = stack.back();
    Node& node = *top.node;
    if (top.next == node.callees.end()) {
      u64 deepest = 0;
      for (u32 number : node.callees) {
        const Node& callee = nodes_.at(number);
        if (!callee.visiting) deepest = std::max(deepest, callee.depth);
      }
      node.depth = deepest + FrameSize(*node.interface);
      node.done = true;
      node.visiting = false;
      stack.pop_back();
      continue;
    }
    Node& callee = nodes_.at(*top.next);
    if (callee.done || callee.visiting) {
      recursive_ |= callee.visiting;
      ++top.next;
      continue;
    }
    callee.visiting = true;
    stack.push_back({&callee, callee.callees.begin()});
  }
  if (unknownCallee_ || recursive_) {
    cfg_.Compiler().Builder().dynamicStack = true;
    return kDynamicStackBytes;
  }
  return root_ ? root_->depth : 0;
}

}  // namespace qor::sc
