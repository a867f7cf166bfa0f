// The scalar down-counter of a counted loop, its record, and the choice of an unroll factor.
#include "compiler/backend/loops/loop_induction.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// The factors that partial unrolling tries, best first.
constexpr u32 kPartialFactors[] = {13, 11, 10, 8, 7, 5, 4, 3};

// A loop whose unrolled body is this much below the budget is unrolled fully whatever its count.
constexpr u32 kSmallBodyShift = 3;
constexpr u32 kManyTrips = 32;
constexpr u32 kMaxVectorAluEighths = 5;

i32 Budget() { return kMachineUnrollInstBudget; }

// A scratch load at an address that the induction value gives.
bool IsIndexedLoad(const SCMachineInst* inst, const SCMachineInst* headerPhi) {
  if (!inst->IsVector() || !inst->IsLoad()) return false;
  const auto srcs = inst->Srcs();
  const bool readsScratch = std::any_of(srcs.begin(), srcs.end(), [](const SCMachineSrcSlot& slot) {
    return slot.operand && slot.operand->kind == OperandKind::ScratchToken;
  });
  const SCMachineInst* const shift = inst->GetSrcDef(0);
  if (!readsScratch || !shift || !shift->Is(VLshlB32)) return false;
  const SCMachineOperand* value = shift->GetSrc(0);
  while (value && !value->IsImmediate() && value->def && value->def->Is(VMovB32)) value = value->def->GetSrc(0);
  return value && !value->IsImmediate() && value->def == headerPhi;
}

}  // namespace

std::span<u32> SCLoopInduction::CountHeaderPhiReads(const SCLoopRegion& loop) const {
  u32 phis = 0;
  for (const SCMachineInst* inst = header->GetFirstInst(); inst && inst->IsPhi(); inst = inst->Next()) ++phis;
  std::span<u32> reads = arena_.NewSpan<u32>(phis, 0u);
  for (const SCMachineBlock* block = header; block; block = block->Next()) {
    for (const SCMachineInst* inst : block->Insts()) {
      for (const SCMachineSrcSlot& slot : inst->Srcs()) {
        const SCMachineInst* const def = slot.operand && !slot.operand->IsImmediate() ? slot.operand->def : nullptr;
        if (!def || !def->IsPhi() || def->Block() != header) continue;
        u32 index = 0;
        for (const SCMachineInst* phi = header->GetFirstInst(); phi != def; phi = phi->Next()) ++index;
        ++reads[index];
      }
    }
    if (block == loop.footer) break;
  }
  return reads;
}

bool SCLoopInduction::HasWorkAfterExitTest(const SCMachineInst* ignored) const {
  const auto countedInsts = [ignored](const SCMachineBlock* block) {
    u32 count = 0;
    for (const SCMachineInst* inst : block->Insts()) count += inst != ignored;
    return count;
  };
  const SCMachineBlock* const test = exitTestBlock;
  const SCMachineBlock* const join = test->region->exit;
  for (const SCMachineBlock* block = join; block; block = block->Prev()) {
    if (const u32 insts = countedInsts(block)) {
      // A test block that holds only its branch leaves the question to what follows the join.
      if (block != test || insts > 1) return true;
      break;
    }
    if (block == test) break;
  }
  const SCMachineBlock* const footer = HeaderLoop()->footer;
  for (const SCMachineBlock* block = join; block; block = block->Next()) {
    if (countedInsts(block)) return true;
    if (block == footer) break;
  }
  return false;
}

bool SCLoopInduction::IsReadOutside(const SCLoopRegion& loop, const SCMachineInst* phi) const {
  const SCMachineOperand* const value = phi->GetDst();
  for (const SCMachineBlock* block : cfg_.Blocks()) {
    if (loop.Contains(block) || block == loop.header) continue;
    for (const SCMachineInst* inst : block->Insts()) {
      for (const SCMachineSrcSlot& slot : inst->Srcs()) {
        if (slot.operand == value) return true;
      }
    }
  }
  return false;
}

i32 SCLoopInduction::UnrollFactor(const SCLoopRegion& loop, u32 bodySize, u32 vectorAluCount, u32 tripCount,
                                  bool indexedLoad) const {
  const i64 budget = Budget();
  const i64 body = i64(bodySize) * tripCount;
  const bool over = body > budget;
  const bool small = body < (budget >> kSmallBodyShift);
  i32 forced = loop.unrollCount;
  if (forced < 0) {
    const bool bigEnough = (over && bodySize != 0 && vectorAluCount * 8 / bodySize <= kMaxVectorAluEighths) ||
                           (!over && tripCount >= kManyTrips);
    if (bigEnough && !small && !indexedLoad) {
      for (const u32 factor : kPartialFactors) {
        if (i64(factor) * bodySize <= budget && tripCount % factor == 0) {
          forced = i32(factor);
          break;
        }
      }
    }
    if (forced < 0) return over ? -1 : i32(tripCount);
  }
  if (forced == 0) return over ? -1 : i32(tripCount);
  return forced == 1 || tripCount % u32(forced) != 0 ? -1 : forced;
}

SCMachineInst* SCLoopInduction::InsertLoopCounter(u32 count, SCCompareCond kind, SCMachineBlock* block) {
  if (exitBranch) {
    exitBranch->SetKept(false);
    exitBranch->Unlink();
    exitBranch = nullptr;
  }
  SCLoopRegion* const loop = HeaderLoop();
  SCMachineInst* const start = MachineBuilder::BeforeTerminators(header->GetPred(0)).Emit(SMovB32, count);
  SCMachineInst* const counter = MachineBuilder::AfterPhis(header).Emit(Phi, start);
  SCMachineInst* const test = MachineBuilder::AtEnd(block).Compare(IfWvU32, kind, counter, 0u);
  test->SetKept();
  SCMachineInst* const next = MachineBuilder::BeforeTerminators(loop->footer).Emit(SSubI32, counter, 1u);
  counter->AppendSrc(next->GetDst());
  return test;
}

bool SCLoopInduction::RewriteCountedLoop(bool leftOnElse) {
  const i32 trips =
      valueType == InductionType::Integer ? ComputeTripCountInt(leftOnElse) : ComputeTripCountFloat(leftOnElse);
  if (trips < 0 || u32(trips) > kMaxCountedTrips) return false;
  u32 count = u32(trips);
  SCLoopRegion* const loop = HeaderLoop();

  SCCountedLoopInfo info;
  info.headerPhiReads = CountHeaderPhiReads(*loop);
  for (SCMachineBlock* block = header; block; block = block->Next()) {
    for (const SCMachineInst* inst : block->Insts()) {
      ++info.bodySize;
      if (inst->IsVector() && inst->IsAlu()) ++info.vectorAluCount;
      if (IsIndexedLoad(inst, headerPhi)) info.indexedLoad = true;
    }
    if (block == loop->footer) break;
  }

  // The header holds only phis, unless a counter is there already.
  SCMachineInst* const old = header->GetFirstNonPhi();
  SCMachineInst* const oldCounter = old && old->Is(IfWvU32) ? old->GetSrcDef(0) : nullptr;
  SCMachineInst* const oldStart = oldCounter && oldCounter->IsPhi() ? oldCounter->GetSrcDef(0) : nullptr;
  SCMachineInst* const oldNext = oldCounter && oldCounter->IsPhi() ? oldCounter->GetSrcDef(1) : nullptr;
  if (old &&
      (!oldStart || !oldStart->Is(SMovB32) || !oldStart->IsSrcImmediate(0) || !oldNext || !oldNext->Is(SSubI32))) {
    return false;
  }
  // Without work after its test the loop can run its body once more than the test lets it through, unless a value
  // of the header is read after the loop: it would be one step further on. The step of an earlier counter in the
  // footer goes with that counter, and is no work of the loop's.
  bool keepsTest = HasWorkAfterExitTest(oldNext);
  if (!keepsTest) {
    for (const SCMachineInst* phi = header->GetFirstInst(); phi && phi->IsPhi() && !keepsTest; phi = phi->Next()) {
      keepsTest = phi != oldCounter && IsReadOutside(*loop, phi);
    }
  }
  if (old) {
    // An earlier counter that ends the loop before the new one would is the loop's real bound: the new counter may
    // take its place only when it runs the body no more often.
    const u32 newPasses = keepsTest ? count : count + 1;
    if (i64(i32(oldStart->GetSrc(0)->Imm32())) < i64(newPasses)) return false;
    old->SetKept(false);
    for (SCMachineInst* inst : {oldStart, oldCounter, old, oldNext}) inst->Unlink();
  }
  // A loop that will not be unrolled keeps its shape: the counter only takes the place of its own test, which leaves
  // the loop when the counter has run down, or goes on while it has not.
  if (!old && i64(info.bodySize) * count > Budget()) {
    const u32 trips = keepsTest ? count : count + 1;
    if (UnrollFactor(*loop, info.bodySize, info.vectorAluCount, trips, info.indexedLoad) < 0) {
      InsertLoopCounter(count, leftOnElse ? SCCompareCond::Gt : SCCompareCond::Eq, exitTestBlock);
      return false;
    }
  }
  if (!keepsTest) ++count;

  loopHelper->RotateExit(*loop, exitTestBlock, exitTarget, keepsTest);
  info.counterTest = InsertLoopCounter(count, SCCompareCond::Gt, header);
  info.tripCount = count;
  loop->passData = arena_.New<SCCountedLoopInfo>(info);
  return true;
}

}  // namespace qor::sc
