// The search for strongly connected components over the middle IR: over blocks, where the components are the loops of
// the control flow and the blocks between them, and over instructions, where an edge leads from an instruction to the
// definitions of its sources.
#pragma once

#include "compiler/backend/loops/worklist_pass.h"
#include "compiler/cfg/shader_unit.h"

namespace qor::sc {

class SCBlockWorklistPass : public SCWorklistPass<SCBlock> {
 public:
  explicit SCBlockWorklistPass(SCShaderUnit& unit) : SCWorklistPass(unit.Compiler().PassArena()), unit_(unit) {}

 protected:
  u32 IdOf(const SCBlock* block) const final { return block->Id(); }
  SCShaderUnit& Unit() const { return unit_; }

 private:
  SCShaderUnit& unit_;
};

class SCInstWorklistPass : public SCWorklistPass<SCInst> {
 public:
  explicit SCInstWorklistPass(SCShaderUnit& unit) : SCWorklistPass(unit.Compiler().PassArena()), unit_(unit) {}

 protected:
  u32 IdOf(const SCInst* inst) const final { return inst->Id(); }
  SCShaderUnit& Unit() const { return unit_; }

 private:
  SCShaderUnit& unit_;
};

}  // namespace qor::sc
