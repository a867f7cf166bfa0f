// Dead-code elimination on machine IR in SSA form. Copies are forwarded first, so that they die too.
#include "compiler/backend/cleanup/copy_forwarding.h"
#include "compiler/core/bit_vector.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"

namespace qor::sc {
namespace {

// Forwarding into one phi can make it trivial, so the sources that stop at a phi are tried again when that happens.
class CopyPropagation {
 public:
  explicit CopyPropagation(SCCfg& cfg)
      : cfg_(cfg), arena_(cfg.Compiler().PassArena()), readersOf_(arena_), changedPhis_(arena_) {}

  // In layout order each copy is shortened before its readers look through it.
  void Run() {
    for (SCMachineBlock* block : cfg_.Blocks()) {
      for (SCMachineInst* inst : block->Insts()) {
        for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) Forward(inst, i);
      }
    }
    while (!changedPhis_.empty()) {
      const SCMachineInst* const phi = changedPhis_.pop_back();
      if (FindTrivialPhiSource(phi) < 0) continue;
      for (const Reader* reader = std::exchange(readersOf_.At(phi->Id()), nullptr); reader; reader = reader->next) {
        Forward(reader->inst, reader->index);
      }
    }
  }

 private:
  struct Reader {
    SCMachineInst* inst;
    u32 index;
    const Reader* next;
  };

  void Forward(SCMachineInst* inst, u32 index) {
    if (ForwardCopiesIntoSource(inst, index) && inst->IsPhi()) changedPhis_.push_back(inst);
    if (const SCMachineInst* def = inst->GetSrcDef(index); def && def->IsPhi() && def != inst) {
      const Reader*& first = readersOf_.At(def->Id());
      first = arena_.New<Reader>(inst, index, first);
    }
  }

  SCCfg& cfg_;
  SCArena& arena_;
  SCArenaVector<const Reader*> readersOf_;  // By the id of the phi.
  SCArenaVector<const SCMachineInst*> changedPhis_;
};

// By instruction id.
SCBitVector FindLiveInsts(const SCCfg& cfg) {
  SCCompiler& compiler = cfg.Compiler();
  SCBitVector live(compiler.PassArena(), compiler.counters.machineInst);
  SCArenaVector<const SCMachineInst*> pending(compiler.PassArena());
  const auto mark = [&](const SCMachineInst* inst) {
    if (inst && inst->IsLinked() && live.Insert(inst->Id())) pending.push_back(inst);
  };
  for (const SCMachineBlock* block : cfg.Blocks()) {
    for (const SCMachineInst* inst : block->Insts()) {
      if (inst->IsKept()) mark(inst);
    }
  }
  while (!pending.empty()) {
    for (const SCMachineSrcSlot& slot : pending.pop_back()->Srcs()) mark(slot.operand ? slot.operand->def : nullptr);
  }
  return live;
}

}  // namespace

void SCCfg::EliminateDeadCode() {
  CopyPropagation(*this).Run();
  const SCBitVector live = FindLiveInsts(*this);
  for (SCMachineBlock* block : Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      if (live.Test(inst->Id())) continue;
      if (inst->Is(MachineOp::Call)) block->RemoveFromCallSites();
      inst->Unlink();
    }
  }
}

}  // namespace qor::sc
