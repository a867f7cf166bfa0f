// The questions that back-end code asks of the generation it compiles for, answered by one object per compilation.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCArena;
class SCCfg;
class SCCompiler;
class SCMachineInst;

// Every answer of the base is the default: no change, no value.
class SCCompileHooks {
 public:
  explicit SCCompileHooks(SCCompiler& compiler) : compiler_(compiler) {}
  virtual ~SCCompileHooks() = default;

  // The instruction after which the entry set-up puts the first system input; null where it takes its usual place.
  SCMachineInst* GetFirst() const { return first_; }
  void SetFirst(SCMachineInst* inst) { first_ = inst; }
  SCMachineInst* GetSecond() const { return second_; }
  void SetSecond(SCMachineInst* inst) { second_ = inst; }

  // Whether the scratch set-up removal leaves the second system input in place.
  virtual bool KeepsSecondSystemInput() const { return false; }

  // The VGPRs that a vertex subroutine returns: the position's first two components, and all four.
  virtual u32 ReturnCountA() const { return 0; }
  virtual u32 ReturnCountB() const { return 0; }

  // True if the program changed.
  virtual bool ConvertToSubroutine(SCCfg& /*cfg*/) { return false; }

 protected:
  SCCompiler& compiler_;

 private:
  SCMachineInst* first_ = nullptr;
  SCMachineInst* second_ = nullptr;
};

// In a dispatch-draw, a compute shader culls primitives by calling the vertex shader for their positions.
class SCCompileHooksVsSubroutine final : public SCCompileHooks {
 public:
  using SCCompileHooks::SCCompileHooks;

  u32 ReturnCountA() const override;
  u32 ReturnCountB() const override;

  // The shader returns its position in VGPRs, exports nothing, and jumps back to an address that follows its user
  // SGPRs. True if it had exports, whose code is now dead.
  bool ConvertToSubroutine(SCCfg& cfg) override;

 private:
  bool AppliesSubroutineForm() const;
};

// Generations 14 and 15 have the subroutine form.
SCCompileHooks* CreateCompileHooks(SCArena& arena, SCCompiler& compiler);

// Whether the back end turns the vertex shader into a subroutine.
bool UsesVertexSubroutineForm(const SCCompiler& compiler);

}  // namespace qor::sc
