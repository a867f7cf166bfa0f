// Mark and sweep over the definitions of the middle IR.
#include "compiler/middle/dead_insts.h"

#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// A run of atomics on one kind of memory that return the old value, and the run of those that do the same without.
struct AtomicForms {
  RegType memory;
  IrOp firstReturning;
  IrOp lastReturning;
  IrOp firstPlain;
};

// clang-format off
constexpr AtomicForms kAtomicForms[] = {
    {RegType::Lds, IrOp::LdsAtomic416,         IrOp::LdsMaskOrReturn,      IrOp::LdsAtomic402},
    {RegType::Lds, IrOp::LdsExchange,          IrOp::LdsExchange2,         IrOp::LdsWrite},
    {RegType::Lds, IrOp::LdsCompareExchange,   IrOp::LdsCompareExchange,   IrOp::LdsCompareStore},
    {RegType::Lds, IrOp::LdsAtomic621,         IrOp::LdsMaskOrReturn64,    IrOp::LdsAtomic607},
    {RegType::Lds, IrOp::LdsExchange64,        IrOp::LdsExchange64,        IrOp::LdsWrite64},
    {RegType::Lds, IrOp::LdsCompareExchange64, IrOp::LdsCompareExchange64, IrOp::LdsCompareStore64},
    {RegType::Lds, IrOp::LdsAtomic790,         IrOp::LdsFCompareExchange,  IrOp::LdsAtomic787},
    {RegType::Lds, IrOp::LdsAtomic796,         IrOp::LdsDCompareExchange,  IrOp::LdsAtomic793},
    {RegType::Gds, IrOp::GdsAtomic491,         IrOp::GdsAtomic493,         IrOp::GdsAtomic477},
    {RegType::Gds, IrOp::GdsAtomic496,         IrOp::GdsAtomic502,         IrOp::GdsAtomic482},
    {RegType::Gds, IrOp::GdsExchange,          IrOp::GdsExchange,          IrOp::GdsWrite},
    {RegType::Gds, IrOp::GdsCompareExchange,   IrOp::GdsCompareExchange,   IrOp::GdsCompareStore},
    {RegType::Gds, IrOp::GdsAtomic652,         IrOp::GdsAtomic654,         IrOp::GdsAtomic638},
    {RegType::Gds, IrOp::GdsAtomic657,         IrOp::GdsAtomic663,         IrOp::GdsAtomic643},
    {RegType::Gds, IrOp::GdsExchange64,        IrOp::GdsExchange64,        IrOp::GdsWrite64},
    {RegType::Gds, IrOp::GdsCompareExchange64, IrOp::GdsCompareExchange64, IrOp::GdsCompareStore64},
    {RegType::Gds, IrOp::GdsAtomic802,         IrOp::GdsFCompareExchange,  IrOp::GdsAtomic799},
    {RegType::Gds, IrOp::GdsAtomic808,         IrOp::GdsDCompareExchange,  IrOp::GdsAtomic805},
};
// clang-format on

// The kind of memory that the read takes its value from picks the table; a value of any other type keeps the form.
void DropReturnedValue(SCInst* read) {
  SCInst* const atomic = read->GetSrcDef(1);
  const IrOp op = atomic->Opcode();
  for (const AtomicForms& forms : kAtomicForms) {
    if (read->GetSrcType(1) != forms.memory || op < forms.firstReturning || op > forms.lastReturning) continue;
    atomic->SetOpcode(IrOp(ToUnderlying(forms.firstPlain) + ToUnderlying(op) - ToUnderlying(forms.firstReturning)));
  }
}

void MarkFromRoots(SCShaderUnit& unit, u32 mark) {
  SCArenaVector<SCInst*> pending(unit.Compiler().PassArena());
  const auto reach = [&](SCInst* inst) {
    if (std::exchange(inst->passStamp, mark) != mark) pending.push_back(inst);
  };
  // A root that writes no channel stays by its flag, but gives nothing else a reason to.
  for (SCInst* const root : unit.Roots()) {
    if (root->IsLive() && !root->WrittenChannels().Empty()) reach(root);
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
      if (inst->passStamp == mark || inst->Has(InstFlag::Root)) continue;
      if (inst->Is(IrOp::SecondaryResult) && inst->GetSrcDef(1)) DropReturnedValue(inst);
      // The counts were made afresh from the marked instructions alone: a dead one takes nothing from them.
      inst->Remove(false);
    }
  }
}

}  // namespace qor::sc
