// The memory-token optimisation: what the tokens of scratch memory show about the accesses of a shader.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCCompiler;
class SCMachineInst;
class SCMachineInstBuffer;

// Where a scratch access's address comes from: `source` of `inst` plus `offset` bytes, or the constant `offset` when
// `inst` is null.
struct SCScratchAddress {
  SCMachineInst* inst = nullptr;
  u32 source = 0;
  u32 offset = 0;

  bool operator==(const SCScratchAddress&) const = default;
};

// Follows the computation of the address in source 0 of a scratch access through moves, additions and subtractions
// of constants, and-ing and or-ing with constants and phis of one value, starting from its immediate offset.
SCScratchAddress AnalyseScratchAddress(SCMachineInstBuffer& access);

// Moves the constant part of a scratch access's address into its immediate offset. True when the access changed.
bool FoldScratchAddress(SCMachineInstBuffer& access);

// A load whose bytes a store of a constant wrote last, with only stores of other bytes between them, becomes a move of
// the constant as the load would give it. True when it did.
bool ForwardStoredConstant(SCMachineInstBuffer& load);

class SCMemTokenOpt {
 public:
  explicit SCMemTokenOpt(SCCompiler& compiler) : compiler_(compiler) {}

  // True when an access changed. Also declares no scratch memory, and gives the scratch base a constant 0, when no
  // access to scratch is left.
  bool Run();

 private:
  bool SimplifyScratchAccesses();
  bool ReplaceUninitialisedLoad(SCMachineInst* load);
  bool RefersToScratchMemory(bool& allocatesStack) const;
  void ZeroScratchOffset();

  SCCompiler& compiler_;
};

// Runs the pass and records for the passes that follow whether it changed something.
void OptimizeMemoryTokens(SCCompiler& compiler);

}  // namespace qor::sc
