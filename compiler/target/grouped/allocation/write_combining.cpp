// Combining writes before allocation: a pixel shader's colour exports to consecutive targets with one mask become one
// export of consecutive registers. Each value is first copied into the next of a run of new temporaries, and a
// register tuple asks the allocation to keep those consecutive.
#include "compiler/cfg/block.h"
#include "compiler/cfg/shader_unit.h"
#include "compiler/core/compiler.h"
#include "compiler/core/sort.h"
#include "compiler/ir/inst.h"
#include "compiler/target/grouped/allocation/register_tuples.h"
#include "compiler/target/grouped/allocation/spill_builders.h"

namespace qor::sc {
namespace {

bool IsColourExport(const SCInst& inst) {
  return inst.IsLive() && inst.Is(IrOp::Export) && inst.DstType() == RegType::Color;
}

u32 ColourTarget(const SCInst& exportInst) { return u32(exportInst.Dst().regNum); }

void AppendOutput(const SCInst& combined, const SCInst& write, SCShaderUnit& unit) {
  SCArenaVector<SCOutputRecord>*& outputs = unit.classic.combinedOutputs;
  if (!outputs) outputs = unit.Arena().New<SCArenaVector<SCOutputRecord>>(unit.Arena());
  outputs->push_back({&combined, write.Io().channels[0].usage, write.Io().index});
}

// An export becomes a copy of its value into a new temporary, which the combined export reads in its place.
void TurnIntoCopy(SCInst& write, SCShaderUnit& unit) {
  if (write.HasExtraSrc()) write.RemoveExtraSrc();
  for (u32 k = 2; k <= write.numSrcs; ++k) write.ResetOperand(k);
  write.SetOpcode(IrOp::Mov);
  write.numSrcs = 1;
  write.Clear(InstFlag::PinnedDst | InstFlag::TargetDstReg | InstFlag::GroupStart);
  write.Set(InstFlag::ForwardedProducer | InstFlag::AllocatorMarked | InstFlag::DstIsSymbol);
  unit.RemoveRoot(&write);
  write.SetOperandReg(0, RegType::Temp, i32(NewSpillTemp(unit)));
  // A value of the unnamed operation 176 hands its operation to the copy, and is moved in its place.
  if (SCInst* const value = write.GetSrcDef(1); value && value->Is(IrOp::Op176)) {
    value->SetOpcode(IrOp::Mov);
    write.SetOpcode(IrOp::Op176);
  }
}

SCInstOperand ReadOf(const SCInst& copy) {
  return {.regNum = copy.Dst().regNum, .regType = copy.DstType(), .swizzle = Swizzle::Identity()};
}

class SCColourExportCombining {
 public:
  SCColourExportCombining(SCShaderUnit& unit, SCRegisterTupleList& tuples)
      : unit_(unit), tuples_(tuples), arena_(unit.Arena()), run_(arena_) {
    run_.reserve(2);
  }

  void Run() {
    for (SCBlock* const block : unit_.Blocks()) {
      SCInst* inst = block->EndMarker()->Prev();
      while (inst != block->BeginMarker()) {
        if (!IsColourExport(*inst)) {
          inst = inst->Prev();
          continue;
        }
        if (!anchor_) anchor_ = inst;
        SCInst* before = inst;
        while (before != block->BeginMarker() && IsColourExport(*before)) {
          run_.push_back(before);
          before = before->Prev();
        }
        if (run_.size() > 1) CombineRun();
        run_.clear();
        inst = before;
      }
    }
  }

 private:
  void CombineRun() {
    SCStableSort(unit_.Compiler().PassArena(), run_,
                 [](const SCInst* a, const SCInst* b) { return ColourTarget(*a) < ColourTarget(*b); });
    for (u32 i = 0; i < run_.size();) i += CombineFrom(i);
  }

  // Combines run[i] with the exports after it that write the next targets with its mask; how many it combined.
  u32 CombineFrom(u32 i) {
    SCInst& first = *run_[i];
    const u32 target = ColourTarget(first);
    SCInst* combined = nullptr;
    u32 count = 1;
    for (u32 j = i + 1; j < run_.size(); ++j, ++count) {
      SCInst& next = *run_[j];
      if (ColourTarget(next) != target + (j - i) || next.mask != first.mask) break;
      if (!combined) {
        combined = first.Clone();
        combined->AddSrcUses();
        combined->Io().burst = 0;
        AppendOutput(*combined, first, unit_);
        TurnIntoCopy(first, unit_);
      }
      AppendOutput(*combined, next, unit_);
      TurnIntoCopy(next, unit_);
      const u32 k = combined->InsertSrcBeforeExtra(&next);
      combined->SetOperandFrom(
          k, {.def = &next, .regNum = next.Dst().regNum, .regType = next.DstType(), .swizzle = Swizzle::Identity()});
    }
    if (!combined) return 1;

    SCInstOperand firstRead = ReadOf(first);
    firstRead.def = combined->GetSrcDef(1);
    combined->SetOperandFrom(1, firstRead);
    combined->SetSrcDef(1, &first);
    combined->Io().burst = count - 1;
    anchor_->Block()->InsertAfter(anchor_, combined);

    auto* const tuple = arena_.New<SCRegisterTuple>();
    tuple->count = count;
    for (u32 k = 0; k < count; ++k) tuple->registers[k] = u32(first.Dst().regNum) + k;
    tuples_.push_back(tuple);
    return count;
  }

  SCShaderUnit& unit_;
  SCRegisterTupleList& tuples_;
  SCArena& arena_;
  SCArenaVector<SCInst*> run_;
  SCInst* anchor_ = nullptr;  // the last colour export of the first block that holds any: combined exports follow it
};

}  // namespace

u32 CombinedWriteSource(const SCInst& write, u32 k) {
  return k == 0 ? 1 : write.GetNumSrcsBeforeExtra() - write.Io().burst + k;
}

void CombineColourExports(SCShaderUnit& unit, SCRegisterTupleList& tuples) {
  if (!unit.Compiler().IsOptionEnabled(Option::CombineColourExports)) return;
  SCColourExportCombining(unit, tuples).Run();
}

}  // namespace qor::sc
