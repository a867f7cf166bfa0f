// A shader unit with one block between its entry and its exit.
#pragma once

#include <gtest/gtest.h>

#include "compiler/ir/printer.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/ir/verifier.h"
#include "compiler/pipeline/hand_over.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {

// Gives each test its own compiler and unit, whose members are made first and then joined by the
// constructor's edges. Tests extend the graph and fill the body from there.
class UnitFixture : public testing::Test {
 protected:
  explicit UnitFixture(SCStage stage = SCStage::Compute, u32 generation = 14) : compiler(generation, stage) {
    unit.Entry()->AddEdge(body);
    body->AddEdge(unit.Exit());
  }

  SCBlock* AddBlock() {
    SCBlock* const block = unit.NewBlock();
    // Layout follows the order of calls; the edges are left to the caller.
    unit.InsertBlockBefore(unit.Exit(), block);
    return block;
  }

  void EnterSsaForm() { unit.flags.Set(UnitFlag::SsaForm | UnitFlag::KeepsUses); }

  // Appends to the body, in SSA form.
  SCInst* Add(IrOp op, std::initializer_list<SCInst*> srcs = {}) {
    SCInst* const inst = SCCreateInst(unit, op);
    inst->SetDstToOwnTemp();
    body->AppendInst(inst);
    u32 k = 0;
    // Operand 0 is the destination, so two sources become operands 1 and 2.
    for (SCInst* const src : srcs) inst->SetSrcDef(++k, src);
    return inst;
  }

  SCInst* AddValue() { return Add(IrOp::Undefined); }

  test::TestCompiler compiler;
  // The comma creates the unit before the reference binds to it; AddBlock then needs that
  // reference, so the member order matters.
  SCShaderUnit& unit = (CreateShaderUnit(compiler), *compiler->shader.unit);
  SCBlock* body = AddBlock();
};

}  // namespace qor::sc
