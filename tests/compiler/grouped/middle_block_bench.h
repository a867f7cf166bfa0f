// One block of middle IR between a shader unit's entry and its exit, for the tests of what a target makes of it.
#pragma once

#include <algorithm>

#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/pipeline/hand_over.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {

struct MiddleBlockBench {
  // `keepsUses` has the unit keep each definition's list of users from the start.
  MiddleBlockBench(u32 generation, SCStage stage, bool keepsUses = false) : compiler(generation, stage) {
    compiler.Restart(stage);
    CreateShaderUnit(compiler);
    if (keepsUses) unit().flags.Set(UnitFlag::KeepsUses);
    block = unit().NewBlock();
    unit().InsertBlockBefore(unit().Exit(), block);
    unit().Entry()->AddEdge(block);
    block->AddEdge(unit().Exit());
  }

  SCShaderUnit& unit() { return compiler->Unit(); }
  // An operation at the end of the block that writes `channels` of a temporary of its own from `sources`.
  SCInst* Op(IrOp op, ChannelSet channels, std::initializer_list<SCInst*> sources) {
    SCInst* const inst = SCCreateInst(unit(), op);
    inst->SetDstToOwnTemp();
    inst->mask = channels;
    u32 k = 1;
    for (SCInst* def : sources) inst->SetSrcDef(k++, def);
    inst->numSrcs = std::max<u32>(inst->numSrcs, u32(sources.size()));
    block->AppendInst(inst);
    return inst;
  }
  // A value of four channels that nothing is known of.
  SCInst* Value() { return Op(IrOp::FAdd, kAllChannels, {nullptr, nullptr}); }
  SCInst* IntLiteral(u32 x) {
    SCInst* const literal = SCCreateInst(unit(), IrOp::Literal);
    literal->SetOperandReg(0, RegType::Literal, i32(literal->Id()));
    literal->Literal().Set(kX, {LiteralKind::Integer, x});
    block->AppendInst(literal);
    return literal;
  }

  test::TestCompiler compiler;
  SCBlock* block = nullptr;
};

}  // namespace qor::sc
