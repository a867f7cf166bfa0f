// Unrolling of counted loops, and the block copies that it and the reshaping of a loop's exit are made of.
//
// A copy of the body reads, for each value of the body, the value that the copy made just before it computed; a
// header phi becomes, in each copy, the value that the back edge would have carried into it. The copies have no phis
// of the unrolled header: they are entered from one block only.
#include "compiler/backend/loops/loop_induction.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/ir/builder.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// Whether the source reads a value that an instruction defines.
bool ReadsValue(const SCMachineSrcSlot& slot) {
  return slot.operand && !slot.operand->IsImmediate() && slot.operand->kind != OperandKind::BlockRef &&
         slot.operand->kind != OperandKind::FunctionRef && slot.operand->kind != OperandKind::SymbolRef;
}

// `value` is what the slot reads from now on; its size stays.
void ReadInstead(SCMachineInst* inst, u32 index, SCMachineSrcSlot value) {
  SCMachineSrcSlot& slot = inst->MutableSrcSlot(index);
  if (value.operand->IsCopiedPerSlot()) {
    inst->SetSrcPart(index, value.operand, value.offset, slot.size);
    return;
  }
  slot.operand = value.operand;
  slot.offset = value.offset;
}

// `slot` reads part of a value that `value` stands for as a whole.
SCMachineSrcSlot Within(SCMachineSrcSlot value, const SCMachineSrcSlot& slot) {
  return {value.operand, slot.size, u16(value.offset + slot.offset)};
}

void CountBlocks(const SCMachineBlock* first, const SCMachineBlock* last, u32& insts, u32& vectorAlus) {
  insts = vectorAlus = 0;
  for (const SCMachineBlock* block = first; block; block = block->Next()) {
    for (const SCMachineInst* inst : block->Insts()) {
      ++insts;
      if (inst->IsVector() && inst->IsAlu()) ++vectorAlus;
    }
    if (block == last) break;
  }
}

}  // namespace

SCLoopCloner::SCLoopCloner(SCCfg& cfg)
    : cfg_(cfg), arena_(cfg.Compiler().PassArena()), blockClones_(arena_), operandClones_(arena_), copyMap_(arena_) {}

void SCLoopCloner::SetBlockClone(SCMachineBlock* block, SCMachineBlock* clone) {
  blockClones_.At(block->Id()) = {epoch_, clone};
}

SCMachineBlock* SCLoopCloner::GetBlockClone(const SCMachineBlock* block) const {
  if (block->Id() >= blockClones_.size()) return nullptr;
  const BlockClone& link = blockClones_[block->Id()];
  return link.epoch == epoch_ ? link.clone : nullptr;
}

bool SCLoopCloner::IsCloned(const SCMachineOperand* operand) const {
  return operand && operand->def && GetBlockClone(operand->def->Block());
}

void SCLoopCloner::SetOperandClone(SCMachineOperand* operand, SCMachineSrcSlot clone) {
  operandClones_[operand] = clone;
}

SCMachineSrcSlot SCLoopCloner::CurrentValue(SCMachineSrcSlot slot) const {
  if (!ReadsValue(slot) || !IsCloned(slot.operand)) return slot;
  const SCMachineSrcSlot* const clone = operandClones_.Find(slot.operand);
  return clone && clone->operand ? Within(*clone, slot) : slot;
}

void SCLoopCloner::RemapSources(SCMachineInst* inst) {
  for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) {
    const SCMachineSrcSlot slot = inst->GetSrcSlot(i);
    if (!ReadsValue(slot)) continue;
    const SCMachineSrcSlot value = CurrentValue(slot);
    if (value != slot) ReadInstead(inst, i, value);
  }
}

// An instruction that leaves the graph is no longer one of the inputs that the graph registers.
void SCLoopCloner::UnlinkInst(SCMachineInst* inst) {
  inst->SetKept(false);
  cfg_.RemoveOperand(inst);
  if (inst->IsLinked()) inst->Unlink();
}

void SCLoopCloner::ReplaceReaders(std::span<const std::pair<const SCMachineOperand*, SCMachineSrcSlot>> replacements) {
  if (replacements.empty()) return;
  for (SCMachineBlock* block : cfg_.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) {
        const SCMachineSrcSlot slot = inst->GetSrcSlot(i);
        for (const auto& [value, replacement] : replacements) {
          if (slot.operand == value) ReadInstead(inst, i, Within(replacement, slot));
        }
      }
    }
  }
}

// Regions that begin in the copied range are copied with it; the copies' other blocks go to `copiesRegion`.
void SCLoopCloner::CloneRegion(SCRegion* region, SCRegion* copiesRegion) {
  SCRegion* const clone = region->Clone(copyMap_);
  if (!clone) return;
  if (SCLoopRegion* const loop = clone->As<SCLoopRegion>()) {
    loop->unrollCount = -1;
    // The copied loop counts with the copy of the original's index.
    SCMachineInst* const index = region->As<SCLoopRegion>()->loopIndexInst;
    const SCMachineSrcSlot* const copied =
        index && IsCloned(index->GetDst()) ? operandClones_.Find(index->GetDst()) : nullptr;
    loop->loopIndexInst = copied && copied->operand ? copied->operand->def : index;
  }
  SCRegion* const parentClone = region->parent ? region->parent->FindClone(copyMap_) : nullptr;
  clone->parent = parentClone && parentClone != region->parent ? parentClone : copiesRegion;
}

void SCLoopCloner::CloneBlocks(SCMachineBlock* after, SCMachineBlock* first, SCMachineBlock* last,
                               SCMachineBlock* skip) {
  SCRegion* copiesRegion = after->region;
  if (copiesRegion->IsLoop() && copiesRegion->exit == after) copiesRegion = copiesRegion->parent;
  copyMap_.assign(cfg_.BlockCount(), nullptr);

  // The header of the unrolled loop is entered from the copy before: each phi is the value that copy hands on.
  SCArenaVector<std::pair<SCMachineOperand*, SCMachineSrcSlot>> headerValues(arena_);
  const bool copiesHeader = first == loopHeader_;
  if (copiesHeader) {
    for (SCMachineInst* phi = first->GetFirstInst(); phi && phi->IsPhi(); phi = phi->Next()) {
      headerValues.push_back({phi->GetDst(), CurrentValue(phi->GetSrcSlot(1))});
    }
  }

  SCArenaVector<SCMachineBlock*> originals(arena_);
  for (SCMachineBlock* block = first; block; block = block->Next()) {
    if (block != skip) originals.push_back(block);
    if (block == last) break;
  }

  SCMachineBlock* previous = after;
  SCFunctionRegion* const function = after->region->Enclosing<SCFunctionRegion>();
  for (SCMachineBlock* block : originals) {
    SCMachineBlock* const clone = cfg_.InsertBlockAfter(previous);
    clone->origin = block->origin;
    clone->flags = block->flags;
    for (SCMachineInst* inst : block->Insts()) {
      if (copiesHeader && block == first && inst->IsPhi()) continue;
      SCMachineInst* const copy = inst->CloneWithNewRegs();
      for (u32 i = 0; i < inst->GetNumDsts(); ++i) {
        if (SCMachineOperand* const dst = inst->GetDst(i)) SetOperandClone(dst, {copy->GetDst(i), dst->size, 0});
      }
      if (inst->IsKept()) copy->SetKept();
      if (cfg_.HoldsOperand(inst)) cfg_.AddOperand(copy);
      if (inst->Has(MachineInstFlag::AsksPlacement) && function) function->placedAccesses.push_back(copy);
      clone->Append(copy);
    }
    if (copiesHeader && block == first) {
      for (const auto& [dst, value] : headerValues) SetOperandClone(dst, {value.operand, dst->size, value.offset});
    }
    SetBlockClone(block, clone);
    copyMap_.At(block->Id()) = clone;
    previous = clone;
  }

  // A block that no path from the entry reaches is copied without a way in, and its copy reads what it read.
  const auto isWired = [&](const SCMachineBlock* block) { return block != first && block->Idom(); };

  // Edges between copies keep the order of the originals', which phis and branches rely on.
  for (SCMachineBlock* block : originals) {
    SCMachineBlock* const clone = GetBlockClone(block);
    for (SCMachineBlock* succ : block->succs) {
      if (isWired(succ) && GetBlockClone(succ)) clone->succs.push_back(GetBlockClone(succ));
    }
    if (!isWired(block)) continue;
    for (SCMachineBlock* pred : block->preds) {
      if (GetBlockClone(pred)) clone->preds.push_back(GetBlockClone(pred));
    }
    SCMachineBlock* const idom = GetBlockClone(block->Idom());
    SCMachineBlock::AddDomChild(idom ? idom : block->Idom(), clone);
  }

  for (SCMachineBlock* block : originals) {
    if (isWired(block) && block->region->header == block) CloneRegion(block->region, copiesRegion);
  }
  for (SCMachineBlock* block : originals) {
    SCMachineBlock* const clone = GetBlockClone(block);
    if (!clone->region) {
      SCRegion* const region = isWired(block) ? block->region->FindClone(copyMap_) : nullptr;
      clone->region = region && region != block->region ? region : copiesRegion;
    }
    if (block == first || isWired(block)) {
      for (SCMachineInst* inst : clone->Insts()) RemapSources(inst);
    }
    if (isWired(block) && block->callee) AddCallSite(block, clone);
  }

  SCMachineBlock* const next = after->GetSucc(0);
  if (next) after->RemoveEdge(next);
  after->AddEdge(GetBlockClone(first));
  if (next) GetBlockClone(last)->AddEdge(next);
  // The copies run between `after` and what it dominated.
  SCArenaVector<SCMachineBlock*> dominated(arena_);
  for (SCMachineBlock* child = after->dom.firstChild; child; child = child->dom.nextSibling) dominated.push_back(child);
  for (SCMachineBlock* child : dominated) child->SetIdom(GetBlockClone(last));
  GetBlockClone(first)->SetIdom(after);
}

// A copy of a call site is one more site of the callee: the phis of its entry take, from the copy, what they take from
// the original.
void SCLoopCloner::AddCallSite(SCMachineBlock* site, SCMachineBlock* clone) {
  SCFunctionRegion* const callee = site->callee;
  const i32 index = callee->callSites.IndexOf(site);
  assert(index >= 0);
  clone->callee = callee;
  callee->callSites.push_back(clone);
  for (SCMachineInst* phi = callee->header->GetFirstInst(); phi && phi->IsPhi(); phi = phi->Next()) {
    const SCMachineSrcSlot value = CurrentValue(phi->GetSrcSlot(u32(index)));
    phi->SetSrcPart(phi->GetNumSrcSlots(), value.operand, value.offset, value.size);
  }
}

void SCLoopCloner::AddGrowth(SCLoopRegion& loop, SCMachineBlock* first, SCMachineBlock* last,
                             const SCCountedLoopInfo& info) {
  u32 insts = 0;
  u32 vectorAlus = 0;
  CountBlocks(first, last, insts, vectorAlus);
  for (SCRegion* region = loop.parent; region; region = region->parent) {
    SCLoopRegion* const around = region->As<SCLoopRegion>();
    if (!around || !around->passData) continue;
    auto* const record = static_cast<SCCountedLoopInfo*>(around->passData);
    record->bodySize += insts - info.bodySize;
    record->vectorAluCount += vectorAlus - info.vectorAluCount;
  }
}

void SCLoopCloner::SubstituteHeaderPhis(SCMachineBlock* first, SCMachineBlock* last) {
  for (SCMachineBlock* block = first; block; block = block->Next()) {
    for (SCMachineInst* inst : block->Insts()) {
      if (block == first && inst->IsPhi()) continue;
      for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) {
        const SCMachineSrcSlot slot = inst->GetSrcSlot(i);
        const SCMachineInst* const def = ReadsValue(slot) ? slot.operand->def : nullptr;
        if (def && def->IsPhi() && def->Block() == first) ReadInstead(inst, i, Within(def->GetSrcSlot(0), slot));
      }
    }
    if (block == last) break;
  }
}

// After the last copy the header's phis are the values that leave the loop.
void SCLoopCloner::RetireHeaderPhis() {
  SCArenaVector<std::pair<const SCMachineOperand*, SCMachineSrcSlot>> leaving(arena_);
  const auto entryValue = [&](SCMachineSrcSlot value) {
    const SCMachineInst* const def = ReadsValue(value) ? value.operand->def : nullptr;
    return def && def->IsPhi() && def->Block() == loopHeader_ ? Within(def->GetSrcSlot(0), value) : value;
  };
  for (SCMachineInst* phi = loopHeader_->GetFirstInst(); phi && phi->IsPhi(); phi = phi->Next()) {
    const SCMachineSrcSlot back = phi->GetSrcSlot(1);
    const SCMachineSrcSlot value = back.operand == phi->GetDst() ? phi->GetSrcSlot(0) : entryValue(CurrentValue(back));
    leaving.push_back({phi->GetDst(), {value.operand, phi->GetDst()->size, value.offset}});
  }
  ReplaceReaders(leaving);
  while (SCMachineInst* const phi = loopHeader_->GetFirstInst()) {
    if (!phi->IsPhi()) break;
    UnlinkInst(phi);
  }
}

void SCLoopCloner::DissolveLoop(SCLoopRegion& loop, SCMachineBlock* last) {
  SCRegion* const parent = loop.parent;
  for (SCMachineBlock* block = loop.header; block; block = block->Next()) {
    for (SCRegion* region = block->region; region && region != &loop; region = region->parent) {
      if (region->parent == &loop) region->parent = parent;
    }
    if (block->region == &loop) block->region = parent;
    if (block == last) break;
  }
  if (loop.footer->region == &loop) loop.footer->region = parent;
  // The loops inside are one level less deep.
  SCArenaVector<SCLoopRegion*> inner(arena_);
  for (SCMachineBlock* block = loop.header; block; block = block->Next()) {
    if (SCLoopRegion* const nested = block->IsLoopHeader() ? block->region->As<SCLoopRegion>() : nullptr) {
      if (!inner.Contains(nested)) inner.push_back(nested);
    }
    if (block == last) break;
  }
  for (SCLoopRegion* nested : inner) {
    if (nested->depth > 0) --nested->depth;
  }
}

bool SCLoopCloner::UnrollLoop(SCLoopRegion& loop, const SCCountedLoopInfo& info, u32 copies, bool full) {
  SCMachineBlock* const header = loop.header;
  SCMachineBlock* const footer = loop.footer;
  SCMachineBlock* const exit = loop.exit;
  SCMachineInst* const test = info.counterTest;
  SCMachineInst* const counter = test->GetSrcDef(0);
  SCMachineInst* const start = counter->GetSrcDef(0);
  SCMachineInst* const step = counter->GetSrcDef(1);
  loopHeader_ = header;

  const bool keepsTest = test->IsKept();
  for (SCMachineInst* inst : {test, step, counter}) inst->Unlink();
  if (full) {
    for (SCMachineInst* inst : {start, test, step, counter}) UnlinkInst(inst);
  }

  SCMachineBlock* last = footer;
  for (u32 i = 0; i < copies; ++i) {
    CloneBlocks(last, header, footer, exit);
    last = GetBlockClone(footer);
  }

  if (!full && copies > 0) {
    for (SCMachineInst* phi = header->GetFirstInst(); phi && phi->IsPhi(); phi = phi->Next()) RemapSources(phi);
    loop.footer = last;
    AddGrowth(loop, header, exit, info);
    ++epoch_;
    header->Append(counter);
    header->Append(test);
    test->SetKept(keepsTest);
    step->SetSrcImm32(1, copies + 1);
    MachineBuilder::BeforeTerminators(last).Insert(step);
    return true;
  }

  SubstituteHeaderPhis(header, last);
  RetireHeaderPhis();
  last->RemoveEdge(header);
  SCMachineBlock* const leave = exit->FindPredIndex(header) >= 0 ? exit : exit->GetPred(0);
  header->RemoveEdge(leave);
  if (last->FindSuccIndex(leave) < 0) last->AddEdge(leave);
  // The loop is left from the last copy only.
  leave->SetIdom(last);
  if (leave != exit) exit->SetIdom(leave);
  DissolveLoop(loop, exit);
  AddGrowth(loop, header, exit, info);
  ++epoch_;
  return true;
}

void SCLoopCloner::RemoveLoopBody(SCLoopRegion& loop, const SCCountedLoopInfo& info) {
  SCMachineBlock* const header = loop.header;
  SCMachineInst* const test = info.counterTest;
  SCMachineInst* const counter = test->GetSrcDef(0);
  for (SCMachineInst* inst : {test, counter->GetSrcDef(0), counter->GetSrcDef(1), counter}) UnlinkInst(inst);

  SCArenaVector<std::pair<const SCMachineOperand*, SCMachineSrcSlot>> entry(arena_);
  for (SCMachineInst* phi = header->GetFirstInst(); phi && phi->IsPhi(); phi = phi->Next()) {
    entry.push_back({phi->GetDst(), {phi->GetSrc(0), phi->GetDst()->size, phi->GetSrcSlot(0).offset}});
  }
  ReplaceReaders(entry);
  while (SCMachineInst* const phi = header->GetFirstInst()) {
    if (!phi->IsPhi()) break;
    UnlinkInst(phi);
  }

  SCRegion* const parent = loop.parent;
  SCMachineBlock* const after = loop.exit->FindPredIndex(header) >= 0 ? loop.exit : loop.exit->GetPred(0);
  if (after != loop.exit) after->region = parent;
  const i32 index = header->FindSuccIndex(after);
  SCMachineBlock* const body = header->GetSucc(u32(1 - index));
  header->RemoveEdge(body);
  body->SetIdom(nullptr);
  loop.footer->RemoveEdge(header);
  header->region = parent;
  loop.exit->region = parent;

  SCArenaVector<SCMachineBlock*> dropped(arena_);
  for (SCMachineBlock* block = header->Next(); block && block != after; block = block->Next()) dropped.push_back(block);
  for (SCMachineBlock* block : dropped) {
    for (SCMachineInst* inst : block->Insts().Early()) UnlinkInst(inst);
    while (!block->succs.empty()) block->RemoveEdgeAndPhiSrcs(block->succs.back());
    while (!block->preds.empty()) block->preds.back()->RemoveEdgeAndPhiSrcs(block);
  }
  for (SCMachineBlock* block : dropped) block->Unlink();
  ++epoch_;
}

// With the break gone the exit is reached from the header's other way alone. A value that the break brought there is
// the copy of what ran before the test, where that runs once more after the loop; otherwise it is what the other way
// brings. A phi of one value is that value: its readers read it.
void SCLoopCloner::LeaveByTheOtherWay(SCMachineBlock* exit, SCMachineBlock* end) {
  const i32 broken = exit->FindPredIndex(end);
  if (broken < 0 || exit->preds.size() != 2) {
    cfg_.Compiler().Fail(SCError::Internal,
                         "the exit of a reshaped loop is not entered from the break and one other way");
  }
  SCArenaVector<std::pair<const SCMachineOperand*, SCMachineSrcSlot>> leaving(arena_);
  for (SCMachineInst* phi = exit->GetFirstInst(); phi && phi->IsPhi(); phi = phi->Next()) {
    const SCMachineSrcSlot fromBreak = phi->GetSrcSlot(u32(broken));
    const SCMachineSrcSlot value = ReadsValue(fromBreak) && IsCloned(fromBreak.operand)
                                       ? CurrentValue(fromBreak)
                                       : phi->GetSrcSlot(u32(1 - broken));
    leaving.push_back({phi->GetDst(), {value.operand, phi->GetDst()->size, value.offset}});
  }
  ReplaceReaders(leaving);
  while (SCMachineInst* const phi = exit->GetFirstInst()) {
    if (!phi->IsPhi()) break;
    UnlinkInst(phi);
  }
  // The analysis takes only loops whose exit holds no other work, which the break would have skipped.
  if (exit->GetFirstInst()) cfg_.Compiler().Fail(SCError::Unsupported, "the exit of a counted loop holds work");
}

void SCLoopCloner::RotateExit(SCLoopRegion& loop, SCMachineBlock* testBlock, SCMachineBlock* end, bool peel) {
  SCMachineBlock* const header = loop.header;
  SCMachineBlock* const exit = loop.exit;
  SCRegion* const test = testBlock->region;
  loopHeader_ = nullptr;

  if (peel) {
    SCMachineInst* const branch = testBlock->GetBranch();
    const bool testHasWork = testBlock->GetFirstInst() != branch;
    SCMachineBlock* before = testBlock->GetPred(0);
    if (before == header && testHasWork) before = header->SplitEdge(testBlock, true);
    if (testHasWork) {
      SCMachineInst* const first = testBlock->GetFirstInst();
      SCArenaVector<SCMachineInst*> moved(arena_);
      for (SCMachineInst* inst = first; inst && inst != branch; inst = inst->Next()) moved.push_back(inst);
      for (SCMachineInst* inst : moved) {
        inst->Unlink();
        MachineBuilder::BeforeTerminators(before).Insert(inst);
      }
    }
    if (before != header) CloneBlocks(exit, header->GetSucc(0), before, nullptr);
  }

  LeaveByTheOtherWay(exit, end);
  end->RemoveEdge(exit);
  for (SCMachineBlock* block = end; block && block != testBlock;) {
    SCMachineBlock* const pred = block->GetPred(0);
    if (pred) pred->RemoveEdge(block);
    block->SetIdom(nullptr);
    block->Unlink();
    block = pred;
  }
  // The exit is reached from the header's other way only.
  if (SCMachineBlock* const way = exit->GetPred(0); way && way != header) exit->SetIdom(way);

  // The if of the test is gone: what was in it is in the loop.
  SCRegion* const around = test->parent;
  for (SCMachineBlock* block = testBlock; block; block = block->Next()) {
    for (SCRegion* region = block->region; region && region != test; region = region->parent) {
      if (region->parent == test) region->parent = around;
    }
    if (block->region == test) block->region = around;
    if (block == test->exit) break;
  }
  ++epoch_;
}

}  // namespace qor::sc

namespace qor::sc {

i32 SCLoopInduction::UnrollLoops() {
  i32 unrolled = 0;
  // Inner loops lie later in the layout, and copies go after the loop: from the last block back, each loop is met
  // after the loops inside it and before its own copies.
  for (SCMachineBlock* block : cfg_.Blocks().EarlyReversed()) {
    SCLoopRegion* const loop = block->IsLoopHeader() ? block->region->As<SCLoopRegion>() : nullptr;
    if (!loop || loop->unrollCount == 1 || !loop->passData) continue;
    const SCCountedLoopInfo& info = *static_cast<const SCCountedLoopInfo*>(loop->passData);
    loop->passData = nullptr;
    if (info.tripCount == 0) {
      loopHelper->RemoveLoopBody(*loop, info);
      continue;
    }
    // A count that is not known is no count: the loop stays as it is.
    if (i32(info.tripCount) < 0) continue;
    const i32 factor = UnrollFactor(*loop, info.bodySize, info.vectorAluCount, info.tripCount, info.indexedLoad);
    if (factor > 0 && loopHelper->UnrollLoop(*loop, info, u32(factor) - 1, u32(factor) == info.tripCount)) {
      ++unrolled;
    }
  }
  if (unrolled > 0) {
    for (SCMachineBlock* block : cfg_.Blocks().EarlyReversed()) {
      while (block->MergeWithNext()) {
      }
    }
  }
  return unrolled;
}

void CountAndUnrollLoops(SCCompiler& compiler) {
  SCCfg& cfg = compiler.Cfg();
  SCLoopInduction* const pass = compiler.PassArena().New<SCLoopInduction>(cfg);
  pass->Run();
  if (compiler.IsOptionEnabled(Option::UnrollMachineLoops))
    compiler.counters.unrolledMachineLoops = pass->UnrollLoops();
  for (SCMachineBlock* block : cfg.Blocks()) {
    if (block->IsLoopHeader()) block->region->passData = nullptr;
  }
  if (pass->RewrittenLoops() > 0) {
    BuildDominators(cfg);
    BuildPostDominators(cfg);
  }
}

}  // namespace qor::sc
