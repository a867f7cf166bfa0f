// A program builder under test, with selection reduced to what control flow sees of it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "compiler/api/classic_result.h"
#include "compiler/grouped/image/program_builder.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/pipeline/hand_over.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {

using test::TestCompiler;

// Selection as far as control flow sees it: ALU clauses of plain words that the builder closes.
class TestProgram final : public SCClassicProgramBuilder {
 public:
  TestProgram(SCCompiler& compiler, SCTargetClassic& target) : SCClassicProgramBuilder(compiler, target) {}

  // Opens an ALU clause of `words` words, closed by the next control-flow word.
  void Alu(u32 words, bool copy = false) {
    // Closing first writes out the earlier clause with its own count, before `open_` is replaced
    // below.
    CloseClause();
    // The register is the word's place in its stream, so the third word moves into register 2.
    for (u32 i = 0; i < words; ++i) Streams(copy).alu.push_back(MoveWord(Streams(copy).alu.size()));
    open_ = words;
    openCopy_ = copy;
    clauseKind = ClauseKind::AluWithWindows;
  }
  // Turns the open clause into one control-flow word; with none open it does nothing, so repeated
  // calls are harmless. The count field holds the words less one, so a clause needs at least one
  // word: `Alu(3)` stores 2.
  void CloseClause() override {
    if (clauseKind == ClauseKind::None) return;
    u64 word = 0;
    SetCf(word, WordField::CfAluCode, u32(AluClauseCode::Clause));
    SetCf(word, WordField::CfBarrier, 1);
    SetCf(word, WordField::CfAluAddress, u32(aluWordBase));
    SetCf(word, WordField::CfAluCount, open_ - 1);
    AppendCf(Streams(openCopy_).cf, word);
    // The base moves past the words just closed: after `Alu(1)`, a following `Alu(2)` gets address
    // 1.
    aluWordBase += i32(open_);
    ++aluGroupTotal;
    clauseKind = ClauseKind::None;
  }
  // Each instruction is one ALU word that holds its opcode.
  void EmitInstList(SCBlock& block, bool restart) override {
    // Without a restart, the block's words join the clause that is already open.
    if (restart) CloseClause();
    for (SCInst* const inst : block.Insts()) {
      if (inst->IsLive() && !inst->Is(IrOp::BlockBegin) && !inst->Is(IrOp::BlockEnd)) EmitAluInst(*inst);
    }
  }
  // Opens a clause in the main program on demand, then adds one word to the stream and one to
  // `open_`; the two must grow together, or the next clause's address goes wrong.
  void EmitAluInst(SCInst& inst) override {
    if (clauseKind == ClauseKind::None) {
      open_ = 0;
      openCopy_ = false;
      clauseKind = ClauseKind::AluWithWindows;
    }
    // The opcode can be read back from the destination register, modulo 128: opcode 130 reads as
    // 2.
    Streams(false).alu.push_back(MoveWord(ToUnderlying(inst.Opcode()) % 128));
    ++open_;
    selected.push_back(&inst);
  }
  void CloseGroup() override {}
  void ClearGroup() override {}
  bool HoistToBlockHead(SCBlock&, SCInst&) override { return false; }
  bool PrevClauseBlocksMerge(u64) const override { return false; }
  // A stream-output write is one plain word that names the ring register in its address.
  void EmitStreamOutputWrites(u32 ringRegister, u32 sourceRegister, u32, SCArenaVector<u64>& cf,
                              SCArenaVector<u64>&) override {
    // The registers are recorded here because the word below is built from its code alone.
    streamWrites.push_back({ringRegister, sourceRegister});
    AppendCf(cf, PlainWord(CfCode::StreamWrite0));
  }
  // Records the instruction without adding a word or touching the open clause.
  void EmitInst(SCInst& inst) override { selected.push_back(&inst); }
  u32 EncodeAluSourceSelector(SCInst&, u32, u32 component) override { return 10 + component; }
  void ForgetSlotRegisters() override {}
  // Fills in the source and the channels on top of `MoveWord`. It leaves `open_` alone;
  // `AddToPlainClause` does the counting.
  void EmitMoveAluWord(u32 srcReg, u32 srcChannel, u32 dstReg, u32 dstChannel, bool, SCArenaVector<u64>& alu) override {
    u64 word = MoveWord(dstReg);
    SetField(word, WordField::AluDstChan, Encoding::Gen5To6, dstChannel);
    SetField(word, WordField::AluSrc0Select, Encoding::Gen5To6, srcReg);
    SetField(word, WordField::AluSrc0Chan, Encoding::Gen5To6, srcChannel);
    alu.push_back(word);
  }
  void AddToPlainClause(u32 words, u32, const SCArenaVector<u64>& alu) override {
    open_ += words;
    // The program is told by the stream's address, so `alu` must be the builder's own vector.
    openCopy_ = &alu != &Streams(false).alu;
  }

  void Fetch(u32 words) {
    CloseClause();
    u64 word = 0;
    SetCf(word, WordField::CfCode, u32(CfCode::VertexFetchClause));
    // Taken before the words are pushed, so it names the first of them: two calls of `Fetch(1)`
    // get 0 and 1.
    SetCf(word, WordField::CfAluAddress, Streams(false).fetch.size());
    for (u32 i = 0; i < words; ++i) Streams(false).fetch.push_back(kEmptyFetchWord);
    AppendCf(word);
  }
  // Returns the index of the new word, for use as a jump target or with `Field`. An open clause
  // takes its index first: after `Alu(1)` at the start, the result is 1.
  u32 Plain(CfCode op, u32 address = 0, u32 pops = 0) {
    CloseClause();
    u64 word = 0;
    SetCf(word, WordField::CfCode, u32(op));
    SetCf(word, WordField::CfAddress, address);
    SetCf(word, WordField::CfPopCount, pops);
    return AppendCf(word);
  }
  // A group of one move into register `reg`: what the decoder reads as a whole ALU group.
  static u64 MoveWord(u32 reg) {
    u64 word = 0;
    SetField(word, WordField::AluOpcode, Encoding::Gen5To6, u32(grouped::AluCode::Mov));
    SetField(word, WordField::AluDstReg, Encoding::Gen5To6, reg % 128);
    SetField(word, WordField::AluWriteFlag, Encoding::Gen5To6, 1);
    SetField(word, WordField::AluLast, Encoding::Gen5To6, 1);
    return word;
  }

  // Filled by `EmitAluInst` and `EmitInst` in call order; `Alu` adds nothing here. The pointers
  // are not owned.
  std::vector<SCInst*> selected;
  std::vector<std::pair<u32, u32>> streamWrites;  // Ring register, source register.

  // Returns a copy, so a test that changes a word goes through `Cf()` instead.
  u64 Word(u32 index) const { return const_cast<TestProgram*>(this)->Cf()[index]; }
  u32 Field(u32 index, WordField field) const { return GetCf(Word(index), field); }
  CfCode Op(u32 index) const { return CfCode(Field(index, WordField::CfCode)); }

 private:
  // Keeps its value after a clause closes; `clauseKind` tells whether one is open.
  u32 open_ = 0;
  bool openCopy_ = false;
};

// Sets up a compiler, its unit, a builder and a result record whose buffers lie in the fixture
// itself. The record holds pointers to those members, so the fixture has to stay where it was
// built.
struct ProgramFixture {
  explicit ProgramFixture(SCStage stage = SCStage::Pixel, u32 generation = 6,
                          std::initializer_list<std::pair<SCClientStateWord, u32>> words = {})
      : compiler(generation, stage) {
    // Set ahead of `words`, so that a test can replace it, and ahead of the restart, so that the
    // unit is created with the state in place.
    compiler.clientState[u32(SCClientStateWord::WaveSize)] = 64;
    for (const auto& [word, value] : words) compiler.clientState[u32(word)] = value;
    compiler.Restart(stage);
    CreateShaderUnit(compiler);
    program = std::make_unique<TestProgram>(*compiler, compiler->ClassicTarget());
    result->common.codeBuffer = &code;
    result->geometry.secondCodeBuffer = &secondCode;
    result->common.embeddedData = &data;
  }
  // A failure inside `work` comes back as its error code, which tests compare directly.
  SCError Run(auto&& work) { return compiler->Try(work); }
  // A view of the buffer at its present size; take a new one after another `Run`, which may change
  // the size.
  std::span<const u8> Bytes(const SCOutputBufferDesc& desc) const {
    return {static_cast<const u8*>(desc.address), desc.size};
  }

  // Declared before `program`, which refers to it and so must be destroyed first.
  TestCompiler compiler;
  std::unique_ptr<TestProgram> program;
  std::unique_ptr<SCClassicStageResult> result = std::make_unique<SCClassicStageResult>();
  SCOutputBufferDesc code{}, secondCode{}, data{};
};

}  // namespace qor::sc
