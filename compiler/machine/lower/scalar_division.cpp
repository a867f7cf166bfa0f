// Division on the scalar ALU, one bit of the quotient at a time:
//
//   if (d == 0) all ones
//   else if (d > n) 0, remainder n
//   else {
//     steps = clz(d) - clz(n);  d <<= steps;  step;
//     if (steps != 0) do { d >>= 1;  q *= 2;  step; } while (--steps != 0);
//   }
//
// Every division by a register takes the same 23 blocks in front of the block that holds it: an entry, then three ifs
// nested in each other's else arms (a zero divisor, a divisor greater than the dividend, a single step), and in the
// innermost else arm the loop, whose body ends in an if that breaks out through two blocks while staying goes through
// two more to the footer. Each if's then arm is one empty block.
#include <array>

#include "compiler/machine/cfg/region_builders.h"
#include "compiler/machine/lower/integer_division.h"
#include "compiler/machine/lower/lowering_visitor.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Cond = SCCompareCond;

struct Progress {
  SCMachineInst* quotient;
  SCMachineInst* remainder;

  SCMachineInst* Get(DivisionResult result) const { return result == DivisionResult::Quotient ? quotient : remainder; }
};

// If the divisor fits into the remainder, takes it out and counts it. The last two destinations are scratch.
Progress EmitStep(MachineBuilder b, Progress before, SCMachineInst* divisor) {
  constexpr u32 kNumStepDsts = 4;
  auto* const step = b.EmitTo(MachineReg::NewSgpr(), DivStepU32, before.quotient, before.remainder, divisor);
  for (u32 i = 1; i < kNumStepDsts; ++i) step->SetNewDst(i, OperandKind::VirtualSgpr);
  step->flags.Set(MachineInstFlag::Flag4);
  return {step, b.Emit(SMovB32, step->GetDst(1))};
}

void EmitBranch(SCMachineBlock* header, Cond condition, MachineSrc x, MachineSrc y) {
  KeepBranch(MachineBuilder::AtEnd(header).Compare(IfWvU32, condition, x, y));
}

// The blocks by their place in the layout: 0 is the entry, the first of them, and 1 to 22 follow it in order.
constexpr u32 kNumBlocks = 23;
using Blocks = std::array<SCMachineBlock*, kNumBlocks>;

// Roles in the layout.
constexpr u32 kEntry = 0;
constexpr u32 kZeroHeader = 1, kZeroThen = 2, kZeroElse = 3, kZeroJoin = 22;
constexpr u32 kLargeHeader = 4, kLargeThen = 5, kLargeElse = 6, kFirstStep = 7, kLargeJoin = 21;
constexpr u32 kOneStepHeader = 8, kOneStepThen = 9, kOneStepElse = 10, kOneStepJoin = 20;
constexpr u32 kLoopHeader = 11, kLoopBody = 12, kLoopFooter = 18, kLoopExit = 19;
constexpr u32 kBreakHeader = 13, kBreakThen = 14, kBreakOut = 15, kStay = 16, kBreakJoin = 17;

// The arms of an if in the chain: the header branches to its then arm and to the block after it, and the then arm,
// which would fall through into that block, goes to the join instead.
SCIfRegion* MakeIf(const Blocks& blocks, u32 header, u32 join, SCRegion* parent,
                   RegionKind kind = RegionKind::IfThenElse) {
  SCCfg& cfg = blocks[header]->Cfg();
  auto* const region = cfg.NewRegion<SCIfRegion>(kind, blocks[header], blocks[join]);
  region->parent = parent;
  SCMachineBlock* const thenArm = blocks[header + 1];
  SCMachineBlock* const elseArm = blocks[header + 2];
  thenArm->region = elseArm->region = region;
  blocks[header]->AddEdge(elseArm);
  thenArm->RemoveEdge(elseArm);
  return region;
}

// Each block's immediate dominator, by place; the entry's is outside.
constexpr std::pair<u32, u32> kIdoms[] = {
    {kZeroHeader, kEntry},
    {kZeroThen, kZeroHeader},
    {kZeroElse, kZeroHeader},
    {kLargeHeader, kZeroElse},
    {kLargeThen, kLargeHeader},
    {kLargeElse, kLargeHeader},
    {kFirstStep, kLargeElse},
    {kOneStepHeader, kFirstStep},
    {kOneStepThen, kOneStepHeader},
    {kOneStepElse, kOneStepHeader},
    {kLoopHeader, kOneStepElse},
    {kLoopBody, kLoopHeader},
    {kBreakHeader, kLoopBody},
    {kBreakThen, kBreakHeader},
    {kBreakOut, kBreakThen},
    {kStay, kBreakHeader},
    {kBreakJoin, kStay},
    {kLoopFooter, kBreakJoin},
    {kLoopExit, kBreakOut},
    {kOneStepJoin, kOneStepHeader},
    {kLargeJoin, kLargeHeader},
    {kZeroJoin, kZeroHeader},
};

// The blocks and regions in front of `inst`, whose block is cut there unless it begins with `inst` on an edge of its
// own. The last block goes on into the one that holds `inst`.
Blocks MakeDivisionBlocks(SCMachineInst& inst, SCLoopRegion*& loop) {
  SCMachineBlock* const block = inst.Block();
  SCCfg& cfg = block->Cfg();
  SCMachineBlock* const rest = SplitBlockBefore(block, &inst);
  const bool isCut = rest != block;
  SCRegion* const outer = RegionBefore(rest);
  SCMachineBlock* const dominator = isCut ? block : rest->Idom();

  Blocks blocks;
  blocks[kEntry] = cfg.InsertBlockBefore(rest);
  if (isCut) {
    block->AddEdge(blocks[kEntry]);
  } else {
    block->preds[0]->ReplaceSucc(block, blocks[kEntry]);
  }
  for (u32 i = 1; i < kNumBlocks; ++i) {
    blocks[i] = cfg.InsertBlockAfter(blocks[i - 1]);
    blocks[i - 1]->AddEdge(blocks[i]);
  }
  if (isCut) block->RemoveEdge(rest);
  blocks[kNumBlocks - 1]->AddEdge(rest);
  for (SCMachineBlock* const made : blocks) made->origin = inst.origin;
  blocks[kEntry]->region = outer;

  SCIfRegion* const zero = MakeIf(blocks, kZeroHeader, kZeroJoin, outer);
  blocks[kZeroThen]->AddEdge(blocks[kZeroJoin]);
  SCIfRegion* const large = MakeIf(blocks, kLargeHeader, kLargeJoin, zero);
  blocks[kFirstStep]->region = large;
  blocks[kLargeThen]->AddEdge(blocks[kLargeJoin]);
  SCIfRegion* const oneStep = MakeIf(blocks, kOneStepHeader, kOneStepJoin, large);
  blocks[kOneStepThen]->AddEdge(blocks[kOneStepJoin]);

  loop = cfg.NewRegion<SCLoopRegion>(blocks[kLoopHeader], blocks[kLoopExit], blocks[kLoopFooter]);
  loop->parent = oneStep;
  loop->depth = oneStep->GetLoopDepth() + 1;
  blocks[kLoopBody]->region = loop;
  blocks[kLoopFooter]->AddEdge(blocks[kLoopHeader]);

  // The break goes through two blocks to the loop's exit; staying goes through two to the footer.
  auto* const leave = cfg.NewRegion<SCIfRegion>(RegionKind::IfThen, blocks[kBreakHeader], blocks[kBreakJoin]);
  leave->parent = loop;
  for (const u32 i : {kBreakOut, kBreakThen, kStay}) blocks[i]->region = leave;
  blocks[kBreakHeader]->AddEdge(blocks[kStay]);
  blocks[kBreakOut]->RemoveEdge(blocks[kStay]);
  blocks[kBreakOut]->AddEdge(blocks[kLoopExit]);
  blocks[kLoopFooter]->RemoveEdge(blocks[kLoopExit]);

  blocks[kEntry]->SetIdom(dominator);
  for (const auto& [child, parent] : kIdoms) blocks[child]->SetIdom(blocks[parent]);
  rest->SetIdom(blocks[kNumBlocks - 1]);
  return blocks;
}

}  // namespace

SCMachineInst* EmitScalarDivision(SCMachineInst& inst, DivisionResult result) {
  SCLoopRegion* loop = nullptr;
  const Blocks blocks = MakeDivisionBlocks(inst, loop);
  const auto at = [&](u32 place) { return MachineBuilder::AtEnd(blocks[place]); };

  MachineBuilder b = at(kEntry);
  auto* const d = b.Emit(SMovB32, Src(&inst, 1));
  auto* const n = b.Emit(SMovB32, Src(&inst, 0));
  // The result for a zero divisor, and for any other the quotient to start from.
  auto* const onesOrZero = b.Compare(SCmpselU32, Cond::Eq, 0, d, IsSignedCore(inst) ? INT32_MAX : UINT32_MAX, 0);
  const Progress start{onesOrZero, n};
  EmitBranch(blocks[kZeroHeader], Cond::Eq, 0, d);
  EmitBranch(blocks[kLargeHeader], Cond::Gt, d, n);

  b = at(kFirstStep);
  auto* const zerosOfD = b.Emit(SFlbitI32B32, d);
  auto* const zerosOfN = b.Emit(SFlbitI32B32, n);
  auto* const steps = b.Emit(SSubI32, zerosOfD, zerosOfN);
  auto* const aligned = b.Emit(SLshlB32, d, steps);
  const Progress first = EmitStep(b, start, aligned);
  EmitBranch(blocks[kOneStepHeader], Cond::Eq, 0, steps);

  b = at(kLoopHeader);
  auto* const stepsLeft = b.Emit(Phi, steps);
  auto* const lastDivisor = b.Emit(Phi, aligned);
  const Progress before{b.Emit(Phi, first.quotient), b.Emit(Phi, first.remainder)};
  b = MachineBuilder::AtEnd(loop->header->succs[0]);
  auto* const doubled = b.Emit(SAddU32, before.quotient, before.quotient);
  auto* const nextDivisor = b.Emit(SLshrB32, lastDivisor, 1);
  const Progress last = EmitStep(b, {doubled, before.remainder}, nextDivisor);
  auto* const nextStepsLeft = b.Emit(SAddI32, stepsLeft, -1);
  stepsLeft->AppendSrc(nextStepsLeft->GetDst());
  lastDivisor->AppendSrc(nextDivisor->GetDst());
  before.quotient->AppendSrc(last.quotient->GetDst());
  before.remainder->AppendSrc(last.remainder->GetDst());
  EmitBranch(blocks[kBreakHeader], Cond::Le, nextStepsLeft, 0);

  // Each join takes first what its else arm gives.
  auto* const afterLoop = at(kOneStepJoin).Emit(Phi, last.Get(result), first.Get(result));
  auto* const afterLarge = at(kLargeJoin).Emit(Phi, afterLoop, start.Get(result));
  return at(kZeroJoin).Emit(Phi, afterLarge, onesOrZero);
}

}  // namespace qor::sc
