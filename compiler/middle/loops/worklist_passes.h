// The search for strongly connected components over the middle IR: over blocks, where the components are the loops of
// the control flow and the blocks between them, and over instructions, where an edge leads from an instruction to the
// definitions of its sources.
#pragma once

#include "compiler/core/worklist_pass.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

// Blocks and instructions both number their nodes densely.
template <typename Node>
class SCMiddleWorklistPass : public SCWorklistPass<Node> {
 public:
  explicit SCMiddleWorklistPass(SCShaderUnit& unit) : SCWorklistPass<Node>(unit.Compiler().PassArena()), unit_(unit) {}

 protected:
  SCShaderUnit& Unit() const { return unit_; }

 private:
  SCShaderUnit& unit_;
};

using SCBlockWorklistPass = SCMiddleWorklistPass<SCBlock>;
using SCInstWorklistPass = SCMiddleWorklistPass<SCInst>;

}  // namespace qor::sc
