// A compiler with an instruction set and an empty main function, for machine IR that is written by hand.
#pragma once

#include <memory>

#include "compiler/backend/calls/compile_hooks.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/ir/printer.h"
#include "compiler/machine/ir/verifier.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/result/result_builder.h"
#include "tests/support/test_compiler.h"

namespace qor::test {

// The graph starts as entry -> exit, and `b` appends to the entry.
struct MachineIrFixture {
  explicit MachineIrFixture(u32 generation = 14, sc::SCStage stage = sc::SCStage::Compute,
                            Flags<sc::SCChipFlag> chipFlags = {})
      : MachineIrFixture(std::make_unique<TestCompiler>(generation, stage, chipFlags), /*restarts=*/false) {}

  // On a compiler that earlier programs used, which starts a fresh compile of the same stage: it keeps what a
  // compiler keeps from one shader to the next, as its pattern registry.
  explicit MachineIrFixture(std::unique_ptr<TestCompiler> reused)
      : MachineIrFixture(std::move(reused), /*restarts=*/true) {}

  // The restart comes before the members below, which the compile holds.
  MachineIrFixture(std::unique_ptr<TestCompiler> compilerToUse, bool restarts)
      : ownCompiler(restarts ? Restarted(std::move(compilerToUse)) : std::move(compilerToUse)) {
    compiler->shader.isa = &isa;
    compiler->shader.builder = &resultBuilder;
    compiler->shader.hooks = sc::CreateCompileHooks(compiler->AttemptArena(), *compiler);
    compiler->shader.cfg = &cfg;
    entry->AddEdge(exit);
    function->isMain = true;
    cfg.functions.push_back(function);
    cfg.backEndStarted = true;  // As the pipeline has it by the time it reaches machine IR.
  }

  // Without edges; laid out last before the exit.
  sc::SCMachineBlock* NewBlock() {
    sc::SCMachineBlock* const block = cfg.InsertBlockBefore(exit);
    block->region = function;
    return block;
  }

  struct Diamond {
    sc::SCMachineBlock* left;
    sc::SCMachineBlock* right;
    sc::SCMachineBlock* join;
  };
  // entry -> (left | right) -> join -> exit, in place of entry -> exit.
  Diamond NewDiamond() {
    const Diamond diamond{NewBlock(), NewBlock(), NewBlock()};
    entry->RemoveEdge(exit);
    entry->AddEdge(diamond.left);
    entry->AddEdge(diamond.right);
    diamond.left->AddEdge(diamond.join);
    diamond.right->AddEdge(diamond.join);
    diamond.join->AddEdge(exit);
    return diamond;
  }

  sc::SCMachineInst* Create(sc::MachineOp opcode) { return sc::SCMachineInst::CreateByOpcode(compiler, opcode); }

  // A defined value that nothing is known about.
  sc::SCMachineInst* Input(sc::MachineReg reg = sc::MachineReg::NewVgpr()) {
    return sc::MachineBuilder::AfterEntryPseudos(entry).EmitTo(reg, sc::MachineOp::InitOpnd);
  }

  static std::unique_ptr<TestCompiler> Restarted(std::unique_ptr<TestCompiler> used) {
    used->Restart((*used)->Stage());
    return used;
  }

  // For the next program, once this one is done with it.
  std::unique_ptr<TestCompiler> ReleaseCompiler() { return std::move(ownCompiler); }

  std::unique_ptr<TestCompiler> ownCompiler;
  TestCompiler& compiler = *ownCompiler;
  sc::SCIsaGeneration isa{compiler, compiler->Generation()};
  sc::SCShaderResultBuilder resultBuilder{compiler};  // Which a test may replace with its own.
  sc::SCCfg cfg{compiler};
  sc::SCMachineBlock* entry = cfg.AppendBlock();
  sc::SCMachineBlock* exit = cfg.AppendBlock();
  sc::SCFunctionRegion* function = cfg.NewRegion<sc::SCFunctionRegion>(entry, exit);
  sc::MachineBuilder b = sc::MachineBuilder::AtEnd(entry);
};

}  // namespace qor::test

namespace qor::sc {

// The programs of the tests address their buffers by byte offsets, as the driver's raw views and rings are addressed;
// a new access takes an index.
inline SCMachineInst* AtByteOffset(SCMachineInst* access) {
  auto& buffer = access->Cast<SCMachineInstBuffer>();
  buffer.idxen = false;
  buffer.offen = true;
  return access;
}

}  // namespace qor::sc
