// A selector over hand-written middle IR, for tests of its single steps.
#pragma once

#include <optional>

#include "compiler/select/operands.h"
#include "compiler/select/setup/setup.h"
#include "tests/compiler/ir/unit_fixture.h"

namespace qor::sc {

class SelectorFixture : public UnitFixture {
 protected:
  using UnitFixture::UnitFixture;

  // The blocks of the unit must be complete. Leaves the body as the current block.
  SCSelector& Start() {
    SCSelector& s = StartWithoutGraph();
    BuildMachineGraph(s);
    s.curBlock = s.BlockOf(body);
    return s;
  }

  // With an empty machine graph.
  SCSelector& StartWithoutGraph() {
    EnterSsaForm();
    SCArena& arena = compiler->AttemptArena();
    compiler->shader.isa = arena.New<SCIsaGeneration>(compiler, compiler->Generation());
    compiler->shader.cfg = arena.New<SCCfg>(compiler);
    compiler->shader.builder = arena.New<SCShaderResultBuilder>(compiler);
    return selector_.emplace(compiler);
  }

 private:
  std::optional<SCSelector> selector_;
};

}  // namespace qor::sc
