// Encodes machine IR that is written by hand on hardware registers, and runs it on the software GPU. A test that uses
// this links qor_compiler and qor_gpu.
//
//   MachineProgram p(15);
//   p.b.EmitTo(V(1), MachineOp::VAddF32, 1.0f, V(0));
//   gpu::Wave& wave = p.Start();
//   wave.VgprForWrite(0).fill(FloatBits(2));
//   p.Run(wave);
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/machine/encode/encode_program.h"
#include "compiler/machine/encode/final_code.h"
#include "compiler/machine/result/result_builder.h"
#include "compiler/pipeline/result/fill_result.h"
#include "host/gpu/isa/disassembler.h"
#include "host/gpu/workbench.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::test {

constexpr sc::MachineReg V(i32 reg, u32 dwords = 1) { return sc::MachineReg::Vgpr(reg, 4 * dwords); }
constexpr sc::MachineReg S(i32 reg, u32 dwords = 1) { return sc::MachineReg::Sgpr(reg, 4 * dwords); }

struct MachineProgram : MachineIrFixture {
  explicit MachineProgram(u32 generation = 14, sc::SCStage stage = sc::SCStage::Compute,
                          Flags<sc::SCChipFlag> chipFlags = {})
      : MachineIrFixture(generation, stage, chipFlags), bench(gpu::Generation(ServedGeneration(generation))) {
    compiler->shader.builder = &builder;
  }
  // On a compiler of the generation that earlier programs used.
  MachineProgram(std::unique_ptr<TestCompiler> reused, u32 generation)
      : MachineIrFixture(std::move(reused)), bench(gpu::Generation(ServedGeneration(generation))) {
    compiler->shader.builder = &builder;
  }

  // Goes on in a new block, to which the current one falls through.
  sc::SCMachineBlock* StartBlock(sc::SCMachineBlock* block = nullptr) {
    b = sc::MachineBuilder::AtEnd(block ? block : NewBlock());
    return b.Block();
  }

  // Ends the program unless it has an end, encodes it and fills the result.
  [[nodiscard]] sc::SCError TryEncode() {
    if (!exit->GetLastInst() || !exit->GetLastInst()->IsEndProgram()) {
      sc::MachineBuilder::AtEnd(exit).EmitVoid(sc::MachineOp::SEndpgm);
    }
    if (HasBlocksWithoutEdges()) LinkBlocksAsTheyRun();
    return compiler->Try([&] {
      sc::EncodeProgram(compiler);
      sc::FillResult(compiler);
    });
  }

  std::span<const u32> Code() {
    if (!compiler.result.code) {
      EXPECT_EQ(TryEncode(), sc::SCError::None) << compiler->LastFailure();
    }
    return compiler.Code();
  }

  // One entry for each instruction.
  std::vector<std::string> Listing() {
    std::vector<std::string> lines;
    for (std::span<const u32> words = Code(); !words.empty();) {
      const gpu::Instruction inst = gpu::Decode(bench.machine.generation, words);
      lines.push_back(gpu::ToText(inst));
      words = words.subspan(inst.dwords);
    }
    return lines;
  }

  // A wave at the start of the program, with all lanes live and each one's number in v0.
  gpu::Wave& Start() {
    gpu::Wave& wave = bench.NewWave(Code());
    for (u32 lane = 0; lane < gpu::kWaveSize; ++lane) wave.VgprForWrite(0)[lane] = lane;
    return wave;
  }

  // Fails the test if the GPU stops.
  gpu::Wave& Run(gpu::Wave& wave) {
    try {
      wave.RunToEnd();
    } catch (const gpu::Fault& fault) {
      ADD_FAILURE() << fault.message;
    }
    return wave;
  }
  gpu::Wave& Run() { return Run(Start()); }

  // Puts the descriptor of a new buffer into four scalar registers, and gives the buffer's address.
  u64 BindBuffer(gpu::Wave& wave, u32 sgpr, std::span<const u32> words, u32 stride = 0) {
    const u64 address = bench.Upload(words);
    for (const u32 word : bench.BufferDescriptor(address, u32(words.size_bytes()), stride)) wave.SetSgpr(sgpr++, word);
    return address;
  }

  // Blocks that StartBlock made have no edges: they get those of the layout and of their branches.
  bool HasBlocksWithoutEdges() const {
    for (const sc::SCMachineBlock* block : cfg.Blocks()) {
      if (!block->IsFunctionEntry() && block->preds.empty() && block->secondaryPreds.empty()) return true;
    }
    return false;
  }
  void LinkBlocksAsTheyRun() {
    for (sc::SCMachineBlock* block : cfg.Blocks()) {
      while (!block->succs.empty()) block->RemoveEdge(block->succs.back());
    }
    for (sc::SCMachineBlock* block : cfg.Blocks()) {
      bool fallsThrough = true;
      for (const sc::SCMachineInst* inst : block->Insts()) {
        sc::SCMachineBlock* const target = sc::JumpTarget(*inst);
        if (target && block->FindSuccIndex(target) < 0) block->AddEdge(target);
        fallsThrough &= !sc::EndsPath(*inst);
      }
      if (fallsThrough && block->Next() && block->FindSuccIndex(block->Next()) < 0) block->AddEdge(block->Next());
    }
  }

  sc::SCShaderResultBuilder builder{compiler};
  gpu::Workbench bench;
};

}  // namespace qor::test
