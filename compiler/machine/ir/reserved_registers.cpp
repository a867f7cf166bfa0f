// Counts the SGPRs that system values take, and fixes the register sets of a calling convention.
#include "compiler/machine/ir/reserved_registers.h"

#include "common/bits.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/cfg/function_interface.h"

namespace qor::sc {
namespace {

// Settles which registers are taken before allocation. One function adds up the SGPRs that system
// values occupy and rounds the sum. The other splits each register file of a function into a
// clobbered and a preserved set, marking fixed locations first and then filling from the lowest
// gaps, so each later step sees what earlier ones took.
constexpr u32 kLiveMaskSgprs = 2;
constexpr u32 kWorkingPairs = 2;
constexpr u32 kMinClobberedRegisters = 20;

u32 ResultDwords(const SCMachineInst* inst) { return inst ? inst->GetDst()->Dwords() : 0; }

// Marks the lowest clear run that fits. If there is none, the set stays as it was.
void TakeFirstRun(SCBitVector& set, u32 length, u32 alignment) {
  if (const std::optional<u32> first = set.FindClearRun(0, length, alignment)) set.SetRangeWords(*first, length);
}

void TopUpAndComplement(SCBitVector& clobbered, SCBitVector& preserved) {
  const u32 count = clobbered.Count();
  // Tops up with one contiguous run, not with scattered single registers.
  if (count < kMinClobberedRegisters) TakeFirstRun(clobbered, kMinClobberedRegisters - count, 1);
  // Rebuilt from scratch, so the two sets never overlap and together cover the whole file.
  preserved.SetAll();
  preserved.Subtract(clobbered);
}

}  // namespace

u32 GetReservedSgprCount(const SCCompiler& compiler, const SgprDemands* demands) {
  const SCCfg& cfg = compiler.Cfg();
  const bool hasStack = cfg.hasCalls && compiler.IsOptionEnabled(Option::CallStack);
  u32 count = hasStack ? 1 : 0;
  // Debug information sets the scratch up as spilling does, so its inputs are spoken for as well.
  if (compiler.IsOptionEnabled(Option::RegisterSpilling) || hasStack || compiler.WantsDebugInfo()) {
    count += ResultDwords(cfg.scratchDescriptorInput) + ResultDwords(cfg.scratchOffsetInput);
  }
  if (demands ? demands->usesLiveMask : compiler.Stage() == SCStage::Pixel) count += kLiveMaskSgprs;
  // One stack SGPR, a 4-dword descriptor and a 1-dword offset make 6, which becomes 8.
  return AlignUp(count, 4);
}

void ComputeCallRegisterSets(SCFunctionInterface& function) {
  const auto take = [](SCBitVector& set, const SCArgLocation& location) {
    set.SetRangeWords(location.reg, location.Dwords());
  };
  for (const auto* locations : {&function.arguments, &function.returnValues}) {
    for (const SCArgLocation* location : *locations) {
      if (location->kind == ArgLocationKind::Scalar) take(function.clobberScalar, *location);
      if (location->kind == ArgLocationKind::Vector) take(function.clobberVector, *location);
    }
  }
  if (function.returnAddress) take(function.clobberScalar, *function.returnAddress);
  // Must follow the arguments and return address, or a pair could land on them. With s0 to s4
  // taken, the pairs are s6-s7 and s8-s9, and the top-up then adds the 11 registers from s10.
  for (u32 i = 0; i < kWorkingPairs; ++i) TakeFirstRun(function.clobberScalar, 2, 2);
  TopUpAndComplement(function.clobberScalar, function.preservedScalar);
  TopUpAndComplement(function.clobberVector, function.preservedVector);
  function.allocated = function.preservedDone = true;
}

}  // namespace qor::sc
