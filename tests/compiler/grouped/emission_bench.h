// A block of the earlier generations' middle IR in a shader unit of its own, with a code generator whose clause state
// the tests reach: each test builds instructions, emits them, decodes the streams and, laid out as an image, runs them
// on the executor.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "compiler/grouped/emission/code_generator.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/pipeline/hand_over.h"
#include "host/grouped/executor.h"
#include "tests/compiler/grouped/decoder.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {

// Byte offsets of a laid-out image's areas.
struct LaidOutImage {
  std::vector<u32> dwords;
  u32 controlFlowEnd = 0;
  u32 aluStart = 0, aluEnd = 0;
  u32 fetchStart = 0, fetchEnd = 0;
};

// The generator with its clause state in reach, as the control-flow stages see it.
class TestGenerator : public SCCodeGeneratorClassic {
 public:
  using SCCodeGeneratorClassic::constReadCount_;
  using SCCodeGeneratorClassic::constReads_;
  using SCCodeGeneratorClassic::fields_;
  using SCCodeGeneratorClassic::lastAluWord_;
  using SCCodeGeneratorClassic::lastClauseInst_;
  using SCCodeGeneratorClassic::literalCount_;
  using SCCodeGeneratorClassic::literals_;
  using SCCodeGeneratorClassic::SCCodeGeneratorClassic;
  using SCCodeGeneratorClassic::scratchSlotCount_;
  using SCCodeGeneratorClassic::slotMask_;
  using SCCodeGeneratorClassic::slotWords_;
  using SCCodeGeneratorClassic::windows_;

  // An open ALU clause of `words` no-op words in one-word groups, reading through `windows`.
  void OpenAluClause(u32 words, const ClauseWindows& windows = {}) {
    for (u32 w = 0; w < words; ++w) {
      slotMask_ = 1;
      slotWords_[0] = fields_.PresetAluWord(4);
      CloseGroup();
    }
    windows_ = windows;
  }
};

struct Bench {
  explicit Bench(u32 generation, std::initializer_list<Option> enabled = {},
                 std::initializer_list<Option> disabled = {}, SCStage stage = SCStage::Pixel)
      : compiler(generation, stage) {
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = 64;
    for (Option option : enabled) compiler.Enable(option);
    for (Option option : disabled) compiler.Disable(option);
    compiler.Restart(stage);
    CreateShaderUnit(compiler);
    unit = compiler->shader.unit;
    unit->flags.Set(UnitFlag::SsaForm);  // so that literal sources get their definitions
    block = unit->NewBlock();
    unit->InsertBlockBefore(unit->Exit(), block);
    unit->Entry()->AddEdge(block);
    block->AddEdge(unit->Exit());
    generator.emplace(*compiler, *unit);
    generator->Begin();
    generator->Init();
  }

  // The register number that the scheduler gives clause temporary `which`: the first past the thread's temporaries.
  // The ALU words name it from the top of the file down.
  i32 ClauseTemporary(u32 which) { return i32(compiler->ClassicTarget().GetMaxTempRegisters() + which); }

  // A value already in hardware register `reg`, made before the block.
  SCInst* InRegister(i32 reg) {
    SCInst* const inst = SCCreateInst(*unit, IrOp::Mov);
    inst->SetDst(unit->NewTempSymbol(), kAllChannels);
    inst->Dst().regNum = reg;
    unit->Entry()->AppendInst(inst);
    return inst;
  }
  // An operation of the block that writes `channels` of register `reg`.
  SCInst* Op(IrOp op, i32 reg, ChannelSet channels, std::initializer_list<SCInst*> sources, bool joinNext = false) {
    SCInst* const inst = SCCreateInst(*unit, op);
    inst->SetDst(unit->NewTempSymbol(), channels);
    inst->Dst().regNum = reg;
    u32 k = 1;
    for (SCInst* source : sources) inst->SetSrcDef(k++, source);
    if (joinNext) inst->Set(InstFlag::JoinNext);
    block->AppendInst(inst);
    return inst;
  }

  grouped::test::DecodedProgram Decode(u32 registerCount = 128) const {
    return grouped::test::Decode(generator->Cf(), generator->Alu(), generator->Fetches(),
                                 {.encoding = generator->Fields().GetEncoding(), .registerCount = registerCount});
  }
  // The streams laid out as a program image: control-flow words from byte 0, the ALU words from byte 256 and the
  // fetch words after them at a multiple of 128 bytes, with the clause addresses moved to where their words lie.
  LaidOutImage LayOut() const {
    const TestGenerator& gen = *generator;
    LaidOutImage laidOut;
    laidOut.aluStart = 256;
    laidOut.aluEnd = laidOut.aluStart + 8 * u32(gen.Alu().size());
    laidOut.fetchStart = (laidOut.aluEnd + 127) / 128 * 128;
    laidOut.fetchEnd = laidOut.fetchStart + 16 * u32(gen.Fetches().size());
    std::vector<u32>& image = laidOut.dwords;
    image.resize(laidOut.fetchEnd / 4);
    auto put64 = [&](u32 byte, u64 word) {
      image[byte / 4] = u32(word);
      image[byte / 4 + 1] = u32(word >> 32);
    };
    for (u32 i = 0; i < gen.Cf().size(); ++i) {
      SCWord word = gen.Cf()[i];
      if (gen.Fields().Get(word, WordField::CfWordClass) >= 2) {
        gen.Fields().Set(word, WordField::CfAluAddress,
                         (laidOut.aluStart + 8 * gen.Fields().Get(word, WordField::CfAluAddress)) / 8);
      } else if (gen.Fields().Get(word, WordField::CfCode) == u32(grouped::CfCode::TextureFetchClause) ||
                 gen.Fields().Get(word, WordField::CfCode) == u32(grouped::CfCode::VertexFetchClause)) {
        gen.Fields().Set(word, WordField::CfAddress,
                         (laidOut.fetchStart + 16 * gen.Fields().Get(word, WordField::CfAddress)) / 8);
      }
      put64(8 * i, word);
    }
    for (u32 w = 0; w < gen.Alu().size(); ++w) put64(laidOut.aluStart + 8 * w, gen.Alu()[w]);
    for (u32 f = 0; f < gen.Fetches().size(); ++f) {
      for (u32 d = 0; d < 4; ++d) image[(laidOut.fetchStart + 16 * f) / 4 + d] = gen.Fetches()[f][d];
    }
    laidOut.controlFlowEnd = 8 * u32(gen.Cf().size());
    return laidOut;
  }

  // The block emitted as a whole program, its last word marked as the end, and run on the executor.
  grouped::exec::RunResult Run(const grouped::exec::WaveInputs& inputs, u32 registerCount = 128) {
    SCWordVector& cf = generator->Cf();
    if (cf.empty()) return {};
    generator->Fields().Set(cf.back(), WordField::CfEndOfProgram, 1);
    const LaidOutImage laidOut = LayOut();
    generator->Fields().Set(cf.back(), WordField::CfEndOfProgram, 0);
    const grouped::exec::ProgramImage image{.generation = compiler->Generation(),
                                            .dwords = laidOut.dwords,
                                            .controlFlowEnd = laidOut.controlFlowEnd,
                                            .aluEnd = laidOut.aluEnd,
                                            .fetchEnd = laidOut.fetchStart == laidOut.fetchEnd ? 0 : laidOut.fetchEnd,
                                            .registerCount = registerCount};
    return grouped::exec::Execute(image, inputs);
  }
  // Exports the register of `result` as parameter 0, emits the block, decodes it and runs it: each lane's exported
  // channels, none when anything fails.
  std::vector<grouped::exec::Vec4> ExportAndRun(SCInst* result, const grouped::exec::WaveInputs& inputs,
                                                u32 registerCount) {
    SCInst* const exported = Op(IrOp::Export, 0, kAllChannels, {result});
    exported->SetDstReg(RegType::Param, 0);
    exported->SetSwizzle(1, Swizzle::Identity());
    EXPECT_EQ(Emit(), SCError::None) << compiler->LastFailure();
    const grouped::test::DecodedProgram program = Decode(registerCount);
    EXPECT_TRUE(program.Ok()) << program.FaultText();
    const grouped::exec::RunResult run = Run(inputs, registerCount);
    if (run.refusal) {
      ADD_FAILURE() << grouped::exec::FaultName(run.refusal->fault) << ": " << run.refusal->what;
      return {};
    }
    EXPECT_EQ(run.exports.size(), 1u);
    return run.exports.empty() ? std::vector<grouped::exec::Vec4>{} : run.exports[0].lanes;
  }

  SCError Emit() {
    return compiler->Try([&] {
      generator->EmitInstList(*block, false);
      generator->CloseClause();
    });
  }
  // What `emit` writes into the open group, the group and its clause then closed.
  template <typename EmitWords>
  SCError EmitClosed(EmitWords emit) {
    return compiler->Try([&] {
      emit(*generator);
      generator->CloseGroup();
      generator->CloseClause();
    });
  }

  test::TestCompiler compiler;
  SCShaderUnit* unit = nullptr;
  SCBlock* block = nullptr;
  std::optional<TestGenerator> generator;
};

}  // namespace qor::sc
