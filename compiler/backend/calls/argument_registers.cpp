// The registers of each called function's arguments, return values and return address.
#include "compiler/backend/calls/call_lowering.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/cfg/function_interface.h"
#include "compiler/machine/ir/reserved_registers.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

// Registers beyond the system inputs that the callee keeps for its own work.
constexpr u32 kWorkingSgprs = 20;
constexpr u32 kWorkingVgprs = 12;
// With indirect calls every callee has the same few VGPRs for what crosses the call.
constexpr u32 kIndirectCallVgprs = 4;

struct Budgets {
  u32 scalar;
  u32 vector;
};

Budgets ComputeBudgets(const SCCfg& cfg) {
  const SCCompiler& compiler = cfg.Compiler();
  const SCIsaGeneration& isa = compiler.Isa();
  const u32 reserved = GetReservedSgprCount(compiler, nullptr) + kWorkingSgprs;
  const u32 scalar = isa.GetAvailableSgprs() > reserved ? isa.GetAvailableSgprs() - reserved : 0;
  u32 vector = isa.GetAvailableVgprs() > kWorkingVgprs ? isa.GetAvailableVgprs() - kWorkingVgprs : 0;
  if (cfg.threadIndexInst && vector != 0) --vector;
  if (compiler.IsOptionEnabled(Option::IndirectCalls)) vector = kIndirectCallVgprs;
  return {scalar, vector};
}

// A set bit is a register that the function may not use: one at or above the budget, or one that the given mask
// leaves out.
struct TakenRegisters {
  TakenRegisters(SCArena& arena, u32 count, u32 budget, const SCBitVector* given)
      : byArguments(arena, count), byResults(arena, count) {
    if (given) {
      byArguments.CopyFrom(*given);
    } else {
      byArguments.SetRange(0, std::min(budget, count));
    }
    byArguments.Invert();
    byResults.CopyFrom(byArguments);
  }

  SCBitVector byArguments;
  SCBitVector byResults;
};

}  // namespace

void AssignArgumentRegisters(SCCfg& cfg) {
  SCCompiler& compiler = cfg.Compiler();
  const SCIsaGeneration& isa = compiler.Isa();
  const Budgets budgets = ComputeBudgets(cfg);
  const bool hasStack = cfg.hasCalls && compiler.IsOptionEnabled(Option::CallStack);
  for (SCFunctionRegion* function : cfg.functions) {
    if (function->isMain) continue;
    SCFunctionInterface& interface = *function->interface;
    const bool given = interface.useGivenMasks;
    TakenRegisters scalar(compiler.PassArena(), isa.GetAvailableSgprs(), budgets.scalar,
                          given ? &interface.givenScalar : nullptr);
    if (!interface.AssignArgRegisters(*function, ArgLocationKind::Scalar, scalar.byArguments, scalar.byResults)) {
      compiler.Fail(SCError::OutOfRegisters, "the SGPR arguments and results of a function do not fit");
    }
    TakenRegisters vector(compiler.PassArena(), isa.GetAvailableVgprs(), budgets.vector,
                          given ? &interface.givenVector : nullptr);
    const bool fits =
        interface.AssignArgRegisters(*function, ArgLocationKind::Vector, vector.byArguments, vector.byResults);
    if (!fits && !hasStack) {
      compiler.Fail(SCError::OutOfRegisters,
                    "the VGPR arguments and results of a function do not fit, and there is "
                    "no stack to pass them in");
    }
    interface.argRegistersAssigned = true;
  }
  PassValuesThroughStack(cfg);
}

}  // namespace qor::sc
