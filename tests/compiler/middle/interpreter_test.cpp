// The interpreter of the middle IR gives what the DXBC reference gives, on jobs whose memory it models.
#include <set>

#include "common/dxbc/container.h"
#include "host/jobs/job.h"
#include "tests/compiler/middle/program_fixture.h"
#include "tests/compiler/middle/program_runs.h"
#include "tests/support/test_compiler.h"
#include "tests/support/test_files.h"

namespace qor::sc {
namespace {

// Compute jobs that read structured buffers and write them, with every kind of control flow between.
constexpr std::string_view kJobs[] = {
    "add_one",
    "bit_operations",
    "call_nest",
    "conversions",
    "converted_loop_counters",
    "counted_loops",
    "float_arithmetic",
    "integer_arithmetic",
    "local_array",
    "long_loops",
    "loop_bound_past_start",
    "loops",
    "output_scales",
    "scratch_array_indexing",
    "subroutines",
    "swapped_values",
    "switch",
    "thread_ids",
};

// The translator numbers the views of each kind in the order of their registers.
std::vector<host::Register> RegistersOf(const host::Job& job, char kind) {
  // The result follows the iteration order of the job's bindings. RunJob depends on that order,
  // because it pairs the k-th register here with the k-th reached slot.
  std::vector<host::Register> registers;
  for (const auto& [reg, binding] : job.bindings) {
    if (reg.kind == kind) registers.push_back(reg);
  }
  return registers;
}

// The views that the unit's instructions reach, in order.
std::vector<i32> ReachedSlots(const SCShaderUnit& unit, bool isUav) {
  // The set drops duplicates and sorts: a view loaded by three instructions counts once, and the
  // slots come out ascending whatever the block order.
  std::set<i32> slots;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      const i32 number = inst->GetResourceNumber();
      // A negative number marks an instruction that reaches no view. Of the others, those with a
      // resource slot of zero or more go to the UAV list and the rest to the read-only list.
      if (number >= 0 && (inst->GetResourceSlot() >= 0) == isUav) slots.insert(number);
    }
  }
  return {slots.begin(), slots.end()};
}

// Runs every thread of the dispatch in turn, each on the memory that the ones before it left.
host::JobResults RunJob(const host::Job& job, const SCShaderUnit& unit) {
  const std::vector<host::Register> views = RegistersOf(job, 't'), uavs = RegistersOf(job, 'u');
  const std::vector<i32> viewSlots = ReachedSlots(unit, false), uavSlots = ReachedSlots(unit, true);
  // A mismatch fails the test but does not stop the run, so the loops below go only up to the
  // smaller count and stay within both vectors.
  EXPECT_EQ(viewSlots.size(), views.size());
  EXPECT_EQ(uavSlots.size(), uavs.size());

  Machine machine;
  // Pairing is by rank, not by register number: with t1 and t4 bound and slots 0 and 1 reached,
  // t1's words go to slot 0 and t4's to slot 1.
  for (size_t k = 0; k < std::min(views.size(), viewSlots.size()); ++k)
    machine.resources[viewSlots[k]] = host::WordsOf(job.bindings.at(views[k]).data);
  for (size_t k = 0; k < std::min(uavs.size(), uavSlots.size()); ++k)
    machine.uavs[uavSlots[k]] = host::WordsOf(job.bindings.at(uavs[k]).data);

  const Size3 size = unit.compute.Shape();
  // The job must have a dispatch size, since the optional is read without a test.
  const std::array<u32, 3> groups = *job.dispatch;
  for (u32 group = 0; group < groups[0] * groups[1] * groups[2]; ++group) {
    // x runs fastest, then y, then z. With groups {2, 3, 2}, group 7 gives 7 % 2 = 1, 7 / 2 % 3 =
    // 0 and 7 / 2 / 3 = 1, so the id is (1, 0, 1).
    const std::array<u32, 3> groupId{group % groups[0], group / groups[0] % groups[1], group / groups[0] / groups[1]};
    for (u32 thread = 0; thread < size.Product(); ++thread) {
      const std::array<u32, 3> threadId{thread % size.x, thread / size.x % size.y, thread / size.x / size.y};
      // The callback holds groupId and threadId by reference, so it is set again for each thread
      // and may be called only while that thread's ids are alive.
      machine.systemInput = [&](const SCInst& input, u32 channel) {
        if (channel >= 3) return 0u;
        if (input.Has(InstFlag::ThreadIdInGroup)) return threadId[channel];
        if (input.Has(InstFlag::GroupId)) return groupId[channel];
        // ExpectReferenceResults catches this and reports it as a test failure together with the
        // printed unit.
        throw std::runtime_error("a system input that a compute job does not have: " + PrintInst(&input));
      };
      Interpreter interpreter(machine);
      interpreter.Run(unit);
      // Only the UAV contents pass to the next thread; without this copy each thread would start
      // from the job's initial data and earlier writes would be lost.
      machine.uavs = interpreter.After().uavs;
    }
  }
  host::JobResults results;
  // Results are keyed by register name rather than by slot, which undoes the pairing made above.
  for (size_t k = 0; k < std::min(uavs.size(), uavSlots.size()); ++k)
    results[uavs[k].Name()] = host::BytesOf(machine.uavs[uavSlots[k]]);
  return results;
}

// Compiles the job's shader up to and including lastPass, then interprets the unit as that pass
// left it. A failed ASSERT returns from this function only, so the caller's loop still goes on to
// the remaining jobs.
void ExpectReferenceResults(std::string_view name, std::string_view lastPass) {
  SCOPED_TRACE(std::string(name) + " through " + std::string(lastPass));
  const host::Job job = host::ReadJob(test::TestFile("jobs/" + std::string(name) + ".json"));
  const std::optional<dxbc::Container> shader = dxbc::ParseContainer(job.shaders.at("cs"));
  ASSERT_TRUE(shader);
  const std::vector<u32> tokens = QorilOf(shader->program);
  test::TestCompiler compiler(14, SCStage::Compute);
  ASSERT_EQ(compiler.RunThrough(tokens, lastPass), SCError::None) << compiler->LastFailure();
  try {
    host::CheckResults(job, RunJob(job, compiler->Unit()));
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what() << "\n" << PrintUnit(compiler->Unit());
  }
}

// Both forms: the symbols that the translation leaves, and the SSA form at the end of the middle end.
TEST(MiddleIrInterpreter, GivesTheReferenceResults) {
  for (const std::string_view name : kJobs) {
    // Each call builds its own compiler, so the second starts again from the shader's tokens and
    // not from the unit of the first.
    ExpectReferenceResults(name, "MarkInputSymbols");
    ExpectReferenceResults(name, "MarkNeededInsts");
  }
}

// A change that alters a result is caught, and named with the seed that shows it.
TEST(MiddleIrInterpreter, CatchesAChangedResult) {
  const host::Job job = host::ReadJob(test::TestFile("jobs/add_one.json"));
  test::TestCompiler compiler(14, SCStage::Compute);
  ASSERT_EQ(compiler.RunThrough(QorilOf(dxbc::ParseContainer(job.shaders.at("cs"))->program), "MarkNeededInsts"),
            SCError::None);
  SCShaderUnit& unit = compiler->Unit();
  // The control case: an empty change has to pass, so that the failure further down can only come
  // from the changed opcode.
  EXPECT_TRUE(KeepsResults(unit, [] {}));
  SCInst* add = nullptr;
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      // With a literal c as second source, turning x + c into x - c shifts the result by 2c for
      // every x, so the difference does not hang on a lucky input. If several adds match, the last
      // one is taken.
      if (inst->Is(IrOp::IAdd) && inst->GetSrcDef(2)->IsLiteral()) add = inst;
    }
  }
  ASSERT_NE(add, nullptr);
  const testing::AssertionResult kept = KeepsResults(unit, [&] { add->SetOpcode(IrOp::ISub); });
  EXPECT_FALSE(kept);
  // Since every input shows the difference, the very first seed has to be the one reported.
  EXPECT_NE(std::string(kept.message()).find("seed 0"), std::string::npos);
}

// Vector 3 of constant buffer 2 is dwords 12 to 15, in both forms.
TEST(MiddleIrInterpreter, FetchesConstants) {
  Program program;
  program.build.Append(program.build.NewCbLoadInst(program.R(1), 2, IntLiteral(3)));
  program.Output(program.R(1));
  Machine machine;
  // The value encodes its own address: buffer 2, dword 12 gives 2 * 1000 + 12 = 2012, so a wrong
  // buffer, vector or channel shows in the number.
  machine.constant = [](u32 buffer, u32 dword) { return buffer * 1000 + dword; };
  const std::vector<u32> expected{2012, 2013, 2014, 2015};
  program.EndMain();
  // This run has to come before RunMiddleEnd, which rewrites the same unit in place.
  EXPECT_EQ(Interpreter(machine).Run(program.unit), expected);
  ASSERT_TRUE(program.RunMiddleEnd());
  EXPECT_EQ(Interpreter(machine).Run(program.unit), expected);
}

// Every value an instruction writes is scaled and then clamped: an arithmetic result, a dot product and a load.
TEST(MiddleIrInterpreter, ScalesAndThenClampsEveryResult) {
  struct Shape {
    i8 scale;
    bool clamp;
  };
  // The scale is a power of two: 0.75 * 0.75 = 0.5625 becomes 1.125 at scale 1, 0.140625 at -2,
  // and 2.25, clamped to 1, at 2. The dot product at -2 fixes the order: 1.6875 / 4 = 0.421875,
  // whereas clamping first would give 0.25.
  constexpr Shape kShapes[] = {{1, false}, {-2, true}, {0, true}, {2, true}};
  const struct {
    const char* name;
    SCInst* (*make)(Program&);
    std::array<float, std::size(kShapes)> expected;
  } kCases[] = {
      {"product",
       [](Program& p) {
         return p.Emit(IrOp::FMul, p.R(1), {p.R(0), p.R(0)});
       },
       {1.125f, 0.140625f, 0.5625f, 1}},
      {"dot",
       [](Program& p) {
         return p.Emit(IrOp::Dot3, p.R(1), {p.R(0), p.R(0)});
       },
       {3.375f, 0.421875f, 1, 1}},
      {"load",
       [](Program& p) { return p.build.Append(p.build.NewCbLoadInst(p.R(1), 0, IntLiteral(0))); },
       {1.5f, 0.1875f, 0.75f, 1}},
  };
  Machine machine;
  machine.registerInput = [](u32, u32) { return FloatBits(0.75f); };
  machine.constant = [](u32, u32) { return FloatBits(0.75f); };
  for (const auto& test : kCases) {
    for (size_t k = 0; k < std::size(kShapes); ++k) {
      SCOPED_TRACE(std::string(test.name) + " at scale " + std::to_string(kShapes[k].scale));
      // A new program for each shape, because the scale and the clamp flag are written into the
      // instruction itself.
      Program program;
      program.Input(0);
      SCInst* const inst = test.make(program);
      inst->outputScale = kShapes[k].scale;
      if (kShapes[k].clamp) inst->Set(InstFlag::Clamp);
      program.Output(program.R(1));
      program.EndMain();
      const std::vector<u32> results = Interpreter(machine).Run(program.unit);
      ASSERT_FALSE(results.empty());
      // Exact comparison is sound here: 0.75, its products and their scaled values are all
      // represented exactly in a float.
      EXPECT_EQ(FloatFromBits(results[0]), test.expected[k]);
    }
  }
}

TEST(MiddleIrInterpreter, SeesTheIrAfterEachPass) {
  const host::Job job = host::ReadJob(test::TestFile("jobs/loops.json"));
  test::TestCompiler compiler(14, SCStage::Compute);
  // The dumps must be attached before RunThrough, since they are gathered while the passes run.
  const PassDumps dumps(compiler);
  ASSERT_EQ(compiler.RunThrough(QorilOf(dxbc::ParseContainer(job.shaders.at("cs"))->program), "MarkNeededInsts"),
            SCError::None);
  // Checked with ASSERT because the next line dereferences the dump.
  ASSERT_TRUE(dumps.After("TranslateProgram"));
  // Loop values are still symbols at this point; phis appear only once the SSA form is built.
  EXPECT_EQ(dumps.After("TranslateProgram")->find("Phi"), std::string::npos);
  EXPECT_NE(dumps.After("BuildSsaAndNumberValues")->find("Phi"), std::string::npos);
  EXPECT_EQ(*dumps.After("MarkNeededInsts"), PrintUnit(compiler->Unit()));
  // The run stopped at MarkNeededInsts, and a pass that has not run leaves no dump.
  EXPECT_FALSE(dumps.After("SelectInstructions"));
}

}  // namespace
}  // namespace qor::sc
