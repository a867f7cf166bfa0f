// Mark and sweep over the definitions of the middle IR.
#include "compiler/middle/dead_insts.h"

#include "compiler/cfg/shader_unit.h"

namespace qor::sc {
namespace {

// A run of atomics that return the old value, and the run of those that do the same without.
struct AtomicForms {
  IrOp firstReturning;
  IrOp lastReturning;
  IrOp firstPlain;
};

// clang-format off
constexpr AtomicForms kAtomicForms[] = {
    {IrOp::LdsAtomic416,         IrOp::LdsMaskOrReturn,      IrOp::LdsAtomic402},
    {IrOp::LdsExchange,          IrOp::LdsExchange2,         IrOp::LdsWrite},
    {IrOp::LdsCompareExchange,   IrOp::LdsCompareExchange,   IrOp::LdsCompareStore},
    {IrOp::LdsAtomic621,         IrOp::LdsMaskOrReturn64,    IrOp::LdsAtomic607},
    {IrOp::LdsExchange64,        IrOp::LdsExchange64,        IrOp::LdsWrite64},
    {IrOp::LdsCompareExchange64, IrOp::LdsCompareExchange64, IrOp::LdsCompareStore64},
    {IrOp::LdsAtomic790,         IrOp::LdsFCompareExchange,  IrOp::LdsAtomic787},
    {IrOp::LdsAtomic796,         IrOp::LdsDCompareExchange,  IrOp::LdsAtomic793},
    {IrOp::GdsAtomic491,         IrOp::GdsAtomic493,         IrOp::GdsAtomic477},
    {IrOp::GdsAtomic496,         IrOp::GdsAtomic502,         IrOp::GdsAtomic482},
    {IrOp::GdsExchange,          IrOp::GdsExchange,          IrOp::GdsWrite},
    {IrOp::GdsCompareExchange,   IrOp::GdsCompareExchange,   IrOp::GdsCompareStore},
    {IrOp::GdsAtomic652,         IrOp::GdsAtomic654,         IrOp::GdsAtomic638},
    {IrOp::GdsAtomic657,         IrOp::GdsAtomic663,         IrOp::GdsAtomic643},
    {IrOp::GdsExchange64,        IrOp::GdsExchange64,        IrOp::GdsWrite64},
    {IrOp::GdsCompareExchange64, IrOp::GdsCompareExchange64, IrOp::GdsCompareStore64},
    {IrOp::GdsAtomic802,         IrOp::GdsFCompareExchange,  IrOp::GdsAtomic799},
    {IrOp::GdsAtomic808,         IrOp::GdsDCompareExchange,  IrOp::GdsAtomic805},
};
// clang-format on

void DropReturnedValue(SCInst* atomic) {
  const IrOp op = atomic->Opcode();
  for (const AtomicForms& forms : kAtomicForms) {
    if (op < forms.firstReturning || op > forms.lastReturning) continue;
    atomic->SetOpcode(IrOp(ToUnderlying(forms.firstPlain) + ToUnderlying(op) - ToUnderlying(forms.firstReturning)));
  }
}

void MarkFromRoots(SCShaderUnit& unit, u32 mark) {
  SCArenaVector<SCInst*> pending(unit.Compiler().PassArena());
  const auto reach = [&](SCInst* inst) {
    if (std::exchange(inst->passStamp, mark) != mark) pending.push_back(inst);
  };
  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->Has(InstFlag::Root)) reach(inst);
    }
  }
  while (!pending.empty()) {
    const SCInst* const inst = pending.pop_back();
    for (const u32 k : inst->Srcs()) {
      if (SCInst* const def = inst->GetSrcDef(k)) {
        def->CountUse();
        reach(def);
      }
    }
  }
}

}  // namespace

void EliminateDeadInsts(SCShaderUnit& unit) {
  const u32 mark = unit.NewVisitMark();
  unit.ResetUseCounts();
  MarkFromRoots(unit, mark);

  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->passStamp == mark) continue;
      if (inst->Is(IrOp::SecondaryResult) && inst->GetSrcDef(1)) DropReturnedValue(inst->GetSrcDef(1));
      inst->Remove(false);
    }
  }
}

}  // namespace qor::sc
