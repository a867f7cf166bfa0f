// Records which value each operand names, for the allocation checker.
#include "compiler/backend/regalloc/checker/checker.h"
#include "compiler/machine/ir/printer.h"

namespace qor::sc {
namespace {

// A move from something outside the register files, such as a special register, is no copy: its
// source has no value id to pass on, so the result counts as a new value.
bool IsCopy(const SCMachineInst& inst) {
  if (!FileOf(inst.GetDst())) return false;
  return inst.Is(MachineOp::Merge) || (IsPlainMove(inst) && (FileOf(inst.GetSrc(0)) || inst.IsSrcImmediate(0)));
}

}  // namespace

// The value list starts with one entry, so id 0 stays reserved for kAnyValue. The instruction
// table is sized by the ids given out so far; those of instructions made later lie beyond it, and
// Find returns null for them.
SCValueSnapshot::SCValueSnapshot(const SCLatePass& pass)
    : arena_(pass.arena), values_(arena_, 1), insts_(arena_, pass.compiler.counters.machineInst), constants_(arena_) {
  SCArenaVector<const SCMachineInst*> phis(arena_);
  for (const SCMachineBlock* block : pass.cfg.Blocks()) {
    for (const SCMachineInst* inst : block->Insts()) {
      Inst& record = *(insts_[inst->Id()] = arena_.New<Inst>());
      record.isCopy = IsCopy(*inst);
      // Sources come first, because a copy's destinations take over their ids. Phis wait until all
      // blocks are done, as a loop's phi may name a value defined further down.
      inst->IsPhi() ? phis.push_back(inst) : AddSources(inst, record);
      AddDestinations(inst, record);
    }
  }
  for (const SCMachineInst* phi : phis) AddSources(phi, *insts_[phi->Id()]);
}

SCValueSnapshot::ValueId SCValueSnapshot::AddValue(const Value& value) {
  values_.push_back(value);
  return values_.size() - 1;
}

void SCValueSnapshot::AddSources(const SCMachineInst* inst, Inst& record) {
  record.srcs = arena_.NewSpan<Dwords>(inst->GetNumSrcSlots());
  for (u32 index = 0; index < record.srcs.size(); ++index) {
    const SCMachineSrcSlot slot = inst->GetSrcSlot(index);
    const Dwords dwords = record.srcs[index] = arena_.NewSpan<ValueId>(std::max(slot.Dwords(), 1u));
    if (inst->IsSrcImmediate(index)) {
      for (u32 i = 0; i < dwords.size(); ++i) {
        ValueId& constant = constants_[ImmediateDword(slot, i)];
        // Equal bits share one id, so two uses of the constant 7 demand the same value.
        if (constant == kAnyValue) constant = AddValue({.dword = ImmediateDword(slot, i)});
        dwords[i] = constant;
      }
    } else if (FileOf(slot.operand) && slot.operand->def) {
      const Inst* const def = slot.operand->def->IsLinked() ? Find(slot.operand->def) : nullptr;
      if (!def) inst->Compiler().Fail(SCError::Internal, "no definition precedes " + PrintMachineInst(inst));
      const Dwords defined = def->dsts[DefIndexOf(*slot.operand)];
      // A slot at byte offset 4 starts with dword 1 of its definition. The second bound matters
      // for an undefined definition, which has no ids at all: the source then names no particular
      // value.
      for (u32 i = 0; i < dwords.size() && slot.offset / 4 + i < defined.size(); ++i) {
        dwords[i] = defined[slot.offset / 4 + i];
      }
    }
  }
}

// A copy hands on its sources' ids, strung together: a merge of a and the pair b, c defines a, b,
// c. Any other instruction gets a new id for each dword.
void SCValueSnapshot::AddDestinations(const SCMachineInst* inst, Inst& record) {
  SCArenaVector<ValueId> copied(arena_);
  if (record.isCopy) {
    for (const Dwords& src : record.srcs) copied.append(src);
  }
  u32 nextCopied = 0;

  record.dsts = arena_.NewSpan<Dwords>(inst->GetNumDsts());
  for (u32 index = 0; index < record.dsts.size(); ++index) {
    const SCMachineOperand* const dst = inst->GetDst(index);
    // Leaves the span empty, which AddSources relies on for undefined values.
    if (!FileOf(dst) || inst->Is(MachineOp::Undefined)) continue;
    const Dwords dwords = record.dsts[index] = arena_.NewSpan<ValueId>(dst->Dwords());
    for (u32 i = 0; i < dwords.size(); ++i) {
      // A two-dword input in register 4 is recorded as loaded into 4 and 5.
      const auto inputReg = IsHardwareInput(dst) ? std::optional(u32(dst->reg) + i) : std::nullopt;
      dwords[i] = record.isCopy ? copied.At(nextCopied++) : AddValue({inst, inst->Block(), i, inputReg});
    }
  }
}

}  // namespace qor::sc
