// Makes the machine control-flow graph, block for block like that of the middle IR.
#include "compiler/select/setup/setup.h"

namespace qor::sc {
namespace {

bool IsFunctionEntry(const SCBlock* block) { return block->IsEntry() || block->IsSubrEntry(); }

bool OpensRegion(const SCBlock* block) {
  return IsFunctionEntry(block) || block->IsIfHeader() || block->IsLoopHeader() || block->IsJumpTable();
}

bool ClosesRegion(const SCBlock* block) {
  return block->IsExit() || block->IsSubrExit() || block->IsIfFooter() || block->IsPostLoopFooter() ||
         block->IsJumpTableFooter();
}

struct OpenHeader {
  SCBlock* block;
  bool enclosesJump = false;
};

// The ifs between a break or continue and its loop. Those below a marked one are marked already.
void MarkEnclosingIfs(SCArenaVector<OpenHeader>& open) {
  for (OpenHeader& header : Reversed(open)) {
    if (header.enclosesJump || header.block->IsLoopHeader() || IsFunctionEntry(header.block)) break;
    header.enclosesJump = true;
  }
}

void MakeRegion(SCSelector& s, OpenHeader open, const SCBlock* closing) {
  SCMachineBlock* const header = s.BlockOf(open.block);
  SCMachineBlock* const exit = s.BlockOf(closing);
  if (closing->IsIfFooter()) {
    s.cfg.NewRegion<SCIfRegion>(open.enclosesJump ? RegionKind::IfThen : RegionKind::IfThenElse, header, exit);
  } else if (closing->IsJumpTableFooter()) {
    s.cfg.NewRegion<SCSwitchRegion>(header, exit);
  } else if (closing->IsPostLoopFooter()) {
    s.cfg.NewRegion<SCLoopRegion>(header, exit, s.BlockOf(open.block->As<SCLoopHeaderBlock>()->footer));
  } else {
    SCFunctionRegion* const function = s.cfg.NewRegion<SCFunctionRegion>(header, exit);
    function->isMain = closing->IsExit();
    if (const auto* entry = open.block->As<SCSubrEntryBlock>()) function->subroutineId = i32(entry->label);
  }
}

// Each block takes its predecessors in their order, which is that of the sources of its phis, with a repeated one kept
// until the phis are selected (`FinishSelection`); each predecessor takes the block as its successor once, so that a
// block's successors are in the order of the layout. A function's entry has no predecessor in the graph.
void CopyEdges(const SCSelector& s, const SCBlock* block) {
  if (IsFunctionEntry(block)) return;
  SCMachineBlock* const machineBlock = s.BlockOf(block);
  for (const SCBlock* pred : block->preds) {
    SCMachineBlock* const from = s.BlockOf(pred);
    machineBlock->preds.push_back(from);
    if (!from->succs.Contains(machineBlock)) from->succs.push_back(machineBlock);
  }
  if (block->idom) s.BlockOf(block->idom)->AddDomChild(machineBlock);
}

// The region of a jump table gives a value for each successor by position, so its successors are those of its cases,
// in their order and each as often as it is a case.
void FollowCases(const SCSelector& s, const SCJumpTableBlock* table) {
  SCArenaVector<SCMachineBlock*>& succs = s.BlockOf(table)->succs;
  succs.clear();
  for (const SCBlock* succ : table->succs) {
    if (!IsFunctionEntry(succ)) succs.push_back(s.BlockOf(succ));
  }
}

void AddCallSite(const SCSelector& s, const SCSubrEntryBlock* callee, const SCCallBlock* call) {
  SCFunctionRegion* const function = s.BlockOf(callee)->region->As<SCFunctionRegion>();
  s.BlockOf(call)->callee = function;
  function->callSites.push_back(s.BlockOf(call));
  s.cfg.hasCalls = true;
}

// The call sites of a subroutine are in the order of its callers, which is that of the sources of its phis; a call that
// its subroutine does not list comes after them.
void RecordCallSites(const SCSelector& s) {
  for (const SCBlock* block : s.unit.Blocks()) {
    if (const auto* subroutine = block->As<SCSubrEntryBlock>()) {
      for (const SCCallBlock* call : subroutine->callers) AddCallSite(s, subroutine, call);
    }
  }
  for (const SCBlock* block : s.unit.Blocks()) {
    const auto* const call = block->As<SCCallBlock>();
    if (call && call->callee && !s.BlockOf(call)->callee) AddCallSite(s, call->callee, call);
  }
}

void NestRegions(const SCSelector& s) {
  SCRegion* current = nullptr;
  for (const SCBlock* block : s.unit.Blocks()) {
    SCMachineBlock* const machineBlock = s.BlockOf(block);
    if (IsFunctionEntry(block)) {
      current = machineBlock->region;
      s.cfg.functions.push_back(current->As<SCFunctionRegion>());
    } else if (OpensRegion(block)) {
      machineBlock->region->parent = std::exchange(current, machineBlock->region);
      if (auto* const loop = current->As<SCLoopRegion>()) loop->depth = loop->parent->GetLoopDepth() + 1;
    }
    machineBlock->region = current;
    if (ClosesRegion(block)) current = current->parent;
  }
}

}  // namespace

SCArenaVector<SCMachineBlock*> MakeMachineBlocks(SCSelector& s, BlockPrePass prePass) {
  SCArenaVector<SCMachineBlock*> anyBlocks(s.arena);
  SCArenaVector<OpenHeader> open(s.arena);
  for (SCBlock* const block : s.unit.Blocks()) {
    if (prePass) prePass(s, block);
    SCMachineBlock* const machineBlock = s.cfg.AppendBlock();
    s.MapBlock(block, machineBlock);
    const SourcePosition position = block->BeginMarker()->position;
    machineBlock->origin = {position.line, i32(position.column)};
    if (block->IsAny() && block->HasBodyInsts()) {
      machineBlock->flags.Set(MachineBlockFlag::WholeQuad);
      anyBlocks.push_back(machineBlock);
    }

    if (block->IsBreakOrContinue()) MarkEnclosingIfs(open);
    if (OpensRegion(block)) open.push_back({block});
    if (ClosesRegion(block)) MakeRegion(s, open.pop_back(), block);
  }
  NestRegions(s);
  return anyBlocks;
}

// Helper lanes run where the shader needs them: in every stage but the pixel stage, where only what takes derivatives
// does, which the pre-pass of any block may find.
void LeaveWholeQuadsWhereNeeded(const SCSelector& s, std::span<SCMachineBlock* const> anyBlocks) {
  if (s.Stage() != SCStage::Pixel || s.builder.pixel.needsWholeQuads) return;
  for (SCMachineBlock* const block : anyBlocks) block->flags.Clear(MachineBlockFlag::WholeQuad);
}

void LinkMachineBlocks(SCSelector& s) {
  for (const SCBlock* block : s.unit.Blocks()) CopyEdges(s, block);
  for (const SCBlock* block : s.unit.Blocks()) {
    if (const auto* const table = block->As<SCJumpTableBlock>()) FollowCases(s, table);
  }
  RecordCallSites(s);
  for (SCMachineBlock* block = s.cfg.MainExit(); block; block = block->Idom()) {
    block->flags.Set(MachineBlockFlag::DominatesExit);
  }
}

void BuildMachineGraph(SCSelector& s) {
  LeaveWholeQuadsWhereNeeded(s, MakeMachineBlocks(s));
  LinkMachineBlocks(s);
}

}  // namespace qor::sc
