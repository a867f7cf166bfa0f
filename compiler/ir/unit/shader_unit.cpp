// The shader unit: its block list, orders, root set and registers.
#include "compiler/ir/unit/shader_unit.h"

#include "compiler/core/union_find.h"
#include "compiler/ir/target_base.h"
#include "compiler/ir/target_rules.h"

namespace qor::sc {
namespace {

SCBlock* Detached(SCBlock* block) {
  if (block->IsLinked()) SCList<SCBlock>::Remove(block);
  return block;
}

// A unit made before its compile has a target takes the size of the register file that every target has.
u32 RegisterFileLimit(const SCCompiler& compiler) {
  constexpr u32 kMinRegisterFileLimit = 32;
  const u32 limit =
      compiler.HasTarget() ? compiler.StageTarget().GetRegisterFileLimit() : SCTargetRules::kRegisterFileLimit;
  return std::max(limit, kMinRegisterFileLimit);
}

u32 CfStackDepthAfter(const SCBlock* block, const SCBlock* succ) {
  if (block->nestingLevel < succ->nestingLevel) return block->cfStackDepth + 2;
  if (succ->IsPostLoopFooter()) return succ->As<SCLoopFooterBlock>()->header->cfStackDepth;
  if (block->IsIfHeader()) return std::max(block->cfStackDepth, 1u) - 1;
  return block->cfStackDepth + succ->IsIfFooter();
}

}  // namespace

SCShaderUnit::SCShaderUnit(SCCompiler& compiler)
    : compiler_(compiler),
      debugInfo(Arena(), compiler.WantsDebugInfo()),
      resourceSlots(Arena().NewSpan<SCResourceSlotRecord>(SCTargetRules::kNumResourceSlots + 1)),
      freeRegisters(Arena(), RegisterFileLimit(compiler)),
      availableRegisters(Arena(), RegisterFileLimit(compiler)) {
  freeRegisters.SetAll();
  availableRegisters.SetAll();
  arrays.reserve(kInitialArrayCapacity);
  AppendBlock(entry_ = NewBlock<SCEntryBlock>());
  AppendBlock(exit_ = NewBlock(BlockKind::Exit));
}

// ---- Blocks

void SCShaderUnit::AppendBlock(SCBlock* block) {
  blocks_.Append(Detached(block));
  InvalidateAnalyses();
}

void SCShaderUnit::PrependBlock(SCBlock* block) {
  blocks_.Prepend(Detached(block));
  InvalidateAnalyses();
}

void SCShaderUnit::InsertBlockAfter(SCBlock* where, SCBlock* block) {
  Detached(block)->LinkAfter(where);
  InvalidateAnalyses();
}

void SCShaderUnit::InsertBlockBefore(SCBlock* where, SCBlock* block) {
  Detached(block)->LinkBefore(where);
  InvalidateAnalyses();
}

void SCShaderUnit::ComputeOrders() {
  struct Visit {
    SCBlock* block;
    u32 nextSucc;
  };
  for (SCBlock* const block : blocks_) block->dfsNumber = SCBlock::kUnnumbered;

  SCArenaVector<SCBlock*> preorder(Arena()), postorder(Arena());
  SCArenaVector<Visit> stack(compiler_.PassArena());
  const auto enter = [&](SCBlock* block) {
    block->dfsNumber = preorder.size();
    preorder.push_back(block);
    stack.push_back({block, 0});
  };
  // A null successor is passed over, as the dominator search does.
  enter(entry_);
  while (!stack.empty()) {
    Visit& top = stack.back();
    if (top.nextSucc == top.block->succs.size()) {
      postorder.push_back(stack.pop_back().block);
      continue;
    }
    SCBlock* const succ = top.block->succs[top.nextSucc++];
    if (succ && succ->dfsNumber == SCBlock::kUnnumbered) enter(succ);
  }
  dfsOrder_ = preorder;
  postOrder_ = postorder;
}

std::span<SCBlock* const> SCShaderUnit::GetDfsOrder() {
  if (dfsOrder_.empty()) ComputeOrders();
  return dfsOrder_;
}

std::span<SCBlock* const> SCShaderUnit::GetPostOrder() {
  if (postOrder_.empty()) ComputeOrders();
  return postOrder_;
}

std::span<SCBlock* const> SCShaderUnit::GetPostDfsOrder() {
  if (!postDfsOrder_.empty()) return postDfsOrder_;
  struct Visit {
    SCBlock* block;
    u32 nextPred;
  };
  SCArenaVector<bool> seen(compiler_.PassArena(), NumBlockIds());
  SCArenaVector<SCBlock*> preorder(Arena());
  SCArenaVector<Visit> stack(compiler_.PassArena());
  const auto enter = [&](SCBlock* block) {
    seen.At(block->Id()) = true;
    preorder.push_back(block);
    stack.push_back({block, 0});
  };
  enter(exit_);
  while (!stack.empty()) {
    Visit& top = stack.back();
    if (top.nextPred == top.block->preds.size()) {
      stack.pop_back();
      continue;
    }
    SCBlock* const pred = top.block->preds[top.nextPred++];
    if (pred && !seen.At(pred->Id())) enter(pred);
  }
  return postDfsOrder_ = preorder;
}

void SCShaderUnit::ComputeCfStackDepth() {
  constexpr u32 kEntryDepth = 4;
  blocksByDepth_ = {};
  for (SCBlock* const block : blocks_) block->cfStackDepth = 0;

  // Depth 0 is also "not reached yet": a block that got it is given its depth again by the next block to reach it.
  entry_->cfStackDepth = kEntryDepth;
  SCArenaVector<SCBlock*> queue(compiler_.PassArena(), {entry_});
  for (u32 i = 0; i < queue.size(); ++i) {
    const SCBlock* const block = queue[i];
    for (SCBlock* const succ : block->succs) {
      if (!succ || succ->cfStackDepth != 0) continue;
      succ->cfStackDepth = std::min(CfStackDepthAfter(block, succ), kMaxCfStackDepth);
      queue.push_back(succ);
    }
  }
}

std::span<SCBlock* const> SCShaderUnit::GetBlocksByCfDepth() {
  if (!blocksByDepth_.empty()) return blocksByDepth_;
  // Kept past the pass, so on the unit's arena.
  SCArenaVector<SCBlock*> order(Arena());
  for (u32 depth = kMaxCfStackDepth + 1; depth-- > 0;) {
    for (SCBlock* const block : Reversed(blocks_)) {
      if (block->cfStackDepth == depth) order.push_back(block);
    }
  }
  return blocksByDepth_ = order;
}

void SCShaderUnit::SumFunctionInstCounts() {
  for (const SCBlock* const block : blocks_) {
    if (SCBlock* const entry = block->functionEntry) entry->SetInstCount(entry->GetInstCount() + block->CountInsts());
  }
}

// ---- Instructions

SCArenaVector<SCIlSymbol*> SCShaderUnit::SharedViewSymbols(u32 count) {
  SCArenaVector<SCIlSymbol*> views(compiler_.PassArena());
  for (u32 number = 0; number < std::min(uavs.size(), count); ++number) {
    if (uavs[number].kind == ResourceKind::Undeclared || uavs[number].storage == ResourceStorage::Scratch) continue;
    views.push_back(symbols.GetOrCreate(RegType::Uav, i32(number)));
  }
  return views;
}

void SCShaderUnit::RecordDerivativeComputation(const DerivativeComputation& computation) {
  for (DerivativeComputation& recorded : derivativeComputations_) {
    if (recorded.sample == computation.sample) {
      recorded = computation;
      return;
    }
  }
  derivativeComputations_.push_back(computation);
}

// No id above the largest one can be in the set, so a new instruction is added without a look-up.
SCInst* SCShaderUnit::FindOrAddInst(SCInst* inst) {
  inst->Set(InstFlag::Root);
  if (inst->Id() <= largestInstId_) {
    if (SCInst* const* const member = rootsById_.Find(inst->Id())) return *member;
  }
  largestInstId_ = std::max(largestInstId_, inst->Id());
  rootsById_.Insert(inst->Id(), inst);
  inst->inRootSet_ = true;
  roots_.Add(inst);
  return inst;
}

void SCShaderUnit::EraseInstFromSet(SCInst* inst) {
  inst->Clear(InstFlag::Root);
  if (!std::exchange(inst->inRootSet_, false)) return;
  rootsById_.Erase(inst->Id());
  roots_.Remove(inst);
}

void SCShaderUnit::AddToMarkedList(SCInst* inst) {
  if (std::find(markedInsts_.begin(), markedInsts_.end(), inst) == markedInsts_.end()) markedInsts_.push_back(inst);
}

// No instruction has more uses than this.
void SCShaderUnit::ResetUseCounts() { useEpoch_ += i32(5 * NumInstIds()); }

void SCShaderUnit::CopyInstRecords(u32 sourceId, u32 id) {
  inputAccesses.CopyAccesses(sourceId, id);
  debugInfo.TransferRecords(sourceId, id, false);
}

// ---- Registers

void SCShaderUnit::ClaimInputRegister(u32 number) {
  if (number < freeRegisters.size()) freeRegisters.Clear(number);
  if (number < availableRegisters.size()) availableRegisters.Clear(number);
  flags.Set(UnitFlag::InputRegistersAssigned);
}

namespace {

i32& AssignmentEntry(SCShaderUnit& unit, SCArenaVector<i32>& table, i32 reg) {
  if (reg < 0 || u32(reg) >= table.size()) unit.Compiler().Fail(SCError::Internal, "a register past the assignment");
  return table[u32(reg)];
}

// Under the second map mode, registers stand for the root of their union-find class.
i32 MappedRegister(SCShaderUnit& unit, i32 reg) {
  if (unit.Compiler().registerMapMode != RegisterMapMode::ByRoot) return reg;
  AssignmentEntry(unit, unit.registerParents, reg);
  return FindRoot(reg, std::span<i32>(unit.registerParents));
}

}  // namespace

i32 SCShaderUnit::MapDestRegister(const SCInst* inst) {
  const i32 reg = inst->Dst().regNum;
  if (inst->DstType() == RegType::Literal) return reg;
  // The undefined value is never split into channels, and so takes no register.
  if (inst->Is(IrOp::Undefined) || inst->WrittenChannels().Empty()) return 0;
  if (inst->DstType() == RegType::Vx || !inst->IsFlaggedTypeDst()) return reg;
  SCShaderUnit& unit = inst->Unit();
  const RegisterMapMode mode = unit.Compiler().registerMapMode;
  const bool mapped = unit.Has(UnitFlag::RegistersMapped);
  if (mapped && mode == RegisterMapMode::ByRoot) {
    return AssignmentEntry(unit, unit.assignedRegisters, MappedRegister(unit, reg));
  }
  if (mapped || (!inst->Has(InstFlag::TargetDstReg) && mode != RegisterMapMode::Plain)) {
    return AssignmentEntry(unit, unit.assignedRegisters, reg);
  }
  return reg;
}

i32 SCShaderUnit::GetRegisterClass(const SCInst* inst) {
  SCShaderUnit& unit = inst->Unit();
  return AssignmentEntry(unit, unit.registerClasses, MappedRegister(unit, inst->Dst().regNum));
}

u32 SCShaderUnit::AllocTempRegister() {
  while (IsTempRegister(firstFreeArray_)) ++firstFreeArray_;
  EnsureRegister(firstFreeArray_);
  return firstFreeArray_;
}

// Claiming a number starts its array empty and forgets how it was accessed, but keeps whether it is kept in memory:
// that was decided for the number, not for one claim of it.
void SCShaderUnit::EnsureRegister(u32 number) {
  ArrayInfo& array = arrays.At(number);
  array = {.isAllocated = true, .keptInMemory = array.keptInMemory};
}

void SCShaderUnit::ReleaseTempRegister(u32 number) {
  if (number < arrays.size()) arrays[number] = {};
  firstFreeArray_ = std::min(firstFreeArray_, number);
}

SCInst* SCShaderUnit::DeclareArray(u32 number, u32 base) {
  if (!IsTempRegister(number)) EnsureRegister(number);
  SCInst* const def = SCCreateInst(*this, IrOp::SymbolDef);
  def->SetOperandReg(0, RegType::Array, i32(number));
  def->SymbolDef().number = number;
  def->SymbolDef().base = base;
  entry_->AppendInst(def);
  return def;
}

void SCShaderUnit::SetSymbolSize(SCInst* def, u32 size) {
  def->SymbolDef().size = def->SymbolDef().allocatedSize = size;
  arrays.At(def->SymbolDef().number).size = size;
}

u32 SCShaderUnit::SumSymbolSizes(u32 count) const {
  u32 sum = 0;
  for (const ArrayInfo& array : std::span(arrays).first(std::min(count, arrays.size()))) sum += array.size;
  return sum;
}

void SCShaderUnit::NotifyTargetOfStage() {
  SCTargetBase& target = StageTarget();
  if (Stage() == SCStage::Pixel) target.AssignDeclarationRegisters();
  if (Stage() == SCStage::Vertex) target.AssignEntryCopyRegisters(*this);
  if (Stage() == SCStage::Vertex || Stage() == SCStage::Domain) target.ScanExitExports(*this);
}

}  // namespace qor::sc
