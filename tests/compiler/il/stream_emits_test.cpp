// Where a geometry shader's vertices land in the ring once the target has lowered its emits: each stream counts its
// own, goes out of the ring's reach, and with the client's emit control the shader stops there.
#include <gtest/gtest.h>

#include "compiler/ir/printer.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/target/target.h"
#include "tests/compiler/il/interpreter.h"
#include "tests/support/il_builder.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using il::Opcode;
using test::IlBuilder;
using test::IlSrc;
using test::IlWords;
using test::TestCompiler;

constexpr u32 kMaxVertices = 2;
constexpr u32 kOutputs = 2;
constexpr u32 kOffsetSrc = 2;
constexpr u32 kOutOfRange = 0xFFF00000;

IlWords Output(u32 number) { return test::IlOperand(il::RegType::Output, number, test::IlDst(0)[1]); }
// The output that x of temporary `index` chooses, past `base`.
IlWords IndexedOutput(u32 base, u32 index) {
  using il::OperandToken;
  return {OperandToken(il::RegType::Output, base).Word() | OperandToken::kHasModifier(1) |
              OperandToken::kIndexMode(il::IndexMode::Relative),
          test::IlDst(0)[1], OperandToken(il::RegType::Temp, index).Word() | OperandToken::kHasModifier(1), 0};  // x
}

// Every stream gets `vertices` vertices, each writing all the outputs and then output 1 once more, through an index
// of 1 past output 0. The emits are under an if when `inIf`.
constexpr u32 kIndex = 2, kIndexValue = 1;
IlWords EmittingProgram(u32 streams, u32 vertices, bool inIf) {
  const IlWords one = test::IlOperand(il::RegType::Literal, 0, il::SrcModifier().Word());
  IlBuilder program(SCStage::Geometry);
  program.Add(Opcode::DclMaxOutputVertices, {}, kMaxVertices);
  program.Add(Opcode::DclLiteral, {{il::OperandToken(il::RegType::Literal, 0).Word()},
                                   {kIndexValue, kIndexValue, kIndexValue, kIndexValue}});
  for (u32 stream = 0; stream < streams; ++stream) {
    if (streams > 1) program.Add(Opcode::DclStream, {}, stream);
    program.Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Position));
    for (u32 output = 1; output < kOutputs; ++output) program.Add(Opcode::DclOutput, {Output(output)}, 0);
  }
  program.Add(Opcode::Mov, {test::IlDst(kIndex), one});
  if (inIf) program.Add(Opcode::IfZero, {IlSrc(0)});
  for (u32 vertex = 0; vertex < vertices; ++vertex) {
    for (u32 stream = 0; stream < streams; ++stream) {
      for (u32 output = 0; output < kOutputs; ++output) program.Add(Opcode::Mov, {Output(output), IlSrc(1)});
      program.Add(Opcode::Mov, {IndexedOutput(0, kIndex), IlSrc(1)});
      streams > 1 ? program.Add(Opcode::EmitStream, {}, stream) : program.Add(Opcode::Emit);
    }
  }
  if (inIf) program.Add(Opcode::EndIf);
  return program.Finish();
}

struct Landing {
  u32 stream, output, offset;
  friend bool operator==(const Landing&, const Landing&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Landing& landing) {
    return out << "stream " << landing.stream << " output " << landing.output << " at " << landing.offset;
  }
};

struct RingUse {
  std::vector<Landing> writes;
  std::vector<u32> emitsHadRoom;  // What an emit of several streams is told, one for each.
};

RingUse Interpret(const SCShaderUnit& unit) {
  RingUse run;
  SymbolInterpreter({}, [&](const SCInst* inst, SymbolInterpreter& interpreter) -> std::optional<Vector> {
    if (inst->Is(IrOp::RingWrite)) {
      run.writes.push_back({inst->Io().stream, inst->Io().index, interpreter.Read(inst, kOffsetSrc, kX)});
      return std::nullopt;
    }
    if (!inst->EmitsVertex()) return std::nullopt;
    if (inst->numSrcs > 1) run.emitsHadRoom.push_back(interpreter.Read(inst, inst->numSrcs, kX) != 0);
    return Vector{};
  }).Run(unit);
  return run;
}

// What the vertices of `EmittingProgram` should meet: each stream's counter moves by a vertex at each of its emits.
// Where an emit may be reached more often than the program says (under an if or in a loop), one that leaves no room
// for another vertex, on its stream or, with several streams, on all of them together, sends every stream's counter out
// of the ring's reach; an emit of several streams is told whether there is room for it; and with the emit control the
// program returns at the first emit that finds no room, after the writes of its vertex, which land out of reach.
RingUse Expected(u32 streams, u32 vertices, bool inLds, bool mayOverflow, bool stopsWhenFull) {
  const u32 pitch = inLds ? kOutputs : sizeof(u32);
  const auto outputOffset = [&](u32 output) {
    return inLds ? output : kNumChannels * u32(sizeof(u32)) * kMaxVertices * output;
  };
  RingUse run;
  std::array<u32, kMaxStreams> counters{};
  u32 total = 0;
  for (u32 vertex = 0; vertex < vertices; ++vertex) {
    for (u32 stream = 0; stream < streams; ++stream) {
      for (u32 output = 0; output < kOutputs; ++output) {
        run.writes.push_back({stream, output, counters[stream] + outputOffset(output)});
      }
      run.writes.push_back({stream, 0, counters[stream] + outputOffset(kIndexValue)});
      if (stopsWhenFull && !(kMaxVertices > total)) return run;
      if (mayOverflow) {
        if (streams > 1) run.emitsHadRoom.push_back(kMaxVertices > total);
        const bool hasMoreRoom = streams > 1 ? kMaxVertices - 1 > total : pitch * (kMaxVertices - 1) > counters[stream];
        if (!hasMoreRoom) std::fill_n(counters.begin(), streams, kOutOfRange);
        ++total;
      }
      counters[stream] += pitch;
    }
  }
  return run;
}

TEST(StreamEmits, EachStreamCountsItsOwnVertices) {
  struct Case {
    u32 streams;
    bool inLds, inIf, stopsWhenFull;
  };
  std::vector<Case> cases;
  for (const u32 streams : {1u, 2u}) {
    for (const bool inLds : {false, true}) {
      cases.push_back({streams, inLds, false, false});
      cases.push_back({streams, inLds, true, false});
      cases.push_back({streams, inLds, true, true});
    }
  }
  constexpr u32 kVertices = kMaxVertices + 1;
  for (const auto& [streams, inLds, inIf, stopsWhenFull] : cases) {
    SCOPED_TRACE(testing::Message() << streams << " streams" << (inLds ? " in LDS" : " in memory")
                                    << (inIf ? ", under an if" : "") << (stopsWhenFull ? ", with emit control" : ""));
    TestCompiler compiler(15, SCStage::Geometry, inLds ? SCChipFlag::GeometryRingInLds : SCChipFlag{});
    compiler.chip.streamOut.rasterizedStreamMode = SCRasterizedStreamMode::Mask;
    compiler.chip.streamOut.rasterizedStream = 0b11;
    if (stopsWhenFull) compiler.Enable(Option::GsMaxEmitControl);
    ASSERT_EQ(compiler.RunThrough(EmittingProgram(streams, kVertices, inIf), "RunPhaseHook"), SCError::None)
        << compiler->LastFailure();
    const RingUse run = Interpret(compiler->Unit());
    const RingUse expected = Expected(streams, kVertices, inLds, inIf, stopsWhenFull);
    EXPECT_EQ(run.writes, expected.writes) << PrintUnit(compiler->Unit());
    EXPECT_EQ(run.emitsHadRoom, expected.emitsHadRoom);
    // A full ring ends the program, whichever stream the emit was for: the return reaches the main function's end.
    for (const SCInst* const ret : compiler->Unit().pendingReturns) EXPECT_EQ(ret->Return().functionId, 0u);
    EXPECT_EQ(compiler->Unit().pendingReturns.empty(), !stopsWhenFull);
  }
}

}  // namespace
}  // namespace qor::sc
