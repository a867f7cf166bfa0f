// The compiler as its client sees it, and the loop that runs its passes.
#include <gmock/gmock.h>

#include <cfenv>
#include <map>
#include <string>

#include "common/il/opcodes.h"
#include "compiler/pipeline/pipeline.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using test::TestCompiler;

// The shortest program that names its stage: a language token, a version token and the end. The
// language token is Compute whatever the stage, so the version token alone carries the stage that
// the tests vary.
std::vector<u32> EmptyProgram(SCStage stage) {
  return {u32(il::Language::Compute), il::VersionToken(stage), u32(il::Opcode::End)};
}

TEST(Entry, KnowsTheChips) {
  // Each case is a family, a revision and the generation code expected, with 0 for a chip that is
  // not known. Some pairs sit on either side of an edge: in family 71 revision 40 gives 2 and 41
  // gives 3, and in family 135 revision 254 gives 14 while 255 gives 0.
  constexpr std::array<i32, 3> kCases[] = {
      {71, 40, 2},  {71, 41, 3},  {72, 60, 3},   {71, 61, 2},    {81, 20, 4},   {82, 0, 6},  {100, 19, 9}, {100, 79, 7},
      {110, 0, 11}, {125, 1, 12}, {135, 32, 13}, {135, 254, 14}, {135, 255, 0}, {135, 0, 0}, {135, -1, 0}, {111, 1, 0},
  };
  for (const auto [family, revision, code] : kCases) {
    EXPECT_EQ(SCGetChipGeneration(family, revision), u32(code)) << family << ':' << revision;
  }
}

TEST(Entry, RefusesIncompleteClientsAndNullHandles) {
  test::TestCompilerClient client;
  SCClientCallbacks callbacks = client.Callbacks(14);
  EXPECT_EQ(SCCreateCompiler(&callbacks, nullptr, 0), nullptr);
  // The context passed below is valid, so this cleared entry is the one thing left that can make
  // creation refuse.
  callbacks.reserved = nullptr;
  EXPECT_EQ(SCCreateCompiler(&callbacks, &client, 0), nullptr);
  EXPECT_EQ(SCDestroyCompiler(nullptr), SCResultCode::InvalidHandle);
  EXPECT_EQ(SCCompileShader(nullptr, nullptr, nullptr), SCResultCode::InvalidHandle);

  TestCompiler compiler;
  EXPECT_EQ(SCCompileShader(&*compiler, nullptr, &compiler.result), SCResultCode::InvalidHandle);
  EXPECT_EQ(SCCompileShader(&*compiler, &compiler.input, nullptr), SCResultCode::InvalidHandle);
  compiler.input.chipInfo = nullptr;
  EXPECT_EQ(compiler.Compile(EmptyProgram(SCStage::Compute)), SCResultCode::InvalidHandle);
}

TEST(Entry, CreationSurvivesEveryFailedAllocation) {
  // Each round lets one more allocation through, on a fresh client. Were there three in a
  // creation, rounds 0 to 2 would fail at the first, second and third, and round 3 would end the
  // loop, so each point of failure is met once.
  for (u32 granted = 0;; ++granted) {
    test::TestCompilerClient client;
    client.FailAfter(granted);
    const SCClientCallbacks callbacks = client.Callbacks(14);
    SCCompiler* const compiler = SCCreateCompiler(&callbacks, &client, 0);
    EXPECT_EQ(compiler == nullptr, client.HasFailed());
    SCDestroyCompiler(compiler);
    if (!client.HasFailed()) break;
  }
}

TEST(Entry, RefusesWhatItCannotCompile) {
  // A chip can be known and still not be compiled for: 7 and 12 are codes that SCGetChipGeneration
  // returns, and 0 is its answer for an unknown chip.
  for (u32 generation : {0, 7, 12}) {
    EXPECT_EQ(TestCompiler(generation).Compile(EmptyProgram(SCStage::Compute)), SCResultCode::UnsupportedGeneration);
  }
  TestCompiler compiler;
  EXPECT_EQ(compiler.Compile({}), SCResultCode::InvalidShader);
  EXPECT_EQ(compiler.Compile(EmptyProgram(SCStage::Unknown)), SCResultCode::InvalidShader);
  EXPECT_EQ(SCDescribeLastFailure(*compiler), "InvalidShader: unknown shader type");
}

// A program runs only on the hardware stages of its own stage: on another, a pixel shader would read interpolants that
// a compute wave does not have.
TEST(Entry, RefusesAProgramOnAnotherHardwareStage) {
  using enum SCHardwareStage;
  constexpr std::pair<SCStage, SCHardwareStage> kRefused[] = {{SCStage::Pixel, Compute}, {SCStage::Compute, Pixel},
                                                              {SCStage::Vertex, Pixel},  {SCStage::Hull, Vertex},
                                                              {SCStage::Domain, Local},  {SCStage::Geometry, Hull}};
  for (const auto& [stage, hardware] : kRefused) {
    TestCompiler compiler(14, stage);
    // Compiler and program agree on the stage, which leaves the hardware stage as the only cause
    // for the refusal.
    compiler.chip.hardwareStage = hardware;
    EXPECT_EQ(compiler.Compile(EmptyProgram(stage)), SCResultCode::InvalidShader) << u32(stage) << ' ' << u32(hardware);
  }
  TestCompiler compiler(14, SCStage::Pixel);
  compiler.chip.hardwareStage = Compute;
  EXPECT_EQ(compiler.Compile(EmptyProgram(SCStage::Pixel)), SCResultCode::InvalidShader);
  EXPECT_EQ(SCDescribeLastFailure(*compiler), "InvalidShader: a pixel shader cannot run on the compute stage");
  // No stage numbers the inputs of a wave of a stage that does not exist.
  TestCompiler unknown(14, SCStage::Vertex);
  unknown.chip.hardwareStage = SCHardwareStage(7);
  EXPECT_EQ(unknown.Compile(EmptyProgram(SCStage::Vertex)), SCResultCode::InvalidShader);
  EXPECT_EQ(SCDescribeLastFailure(*unknown), "InvalidShader: a vertex shader cannot run on the unknown stage");
}

TEST(Entry, CompileSurvivesEveryFailedAllocation) {
  const std::vector<u32> program = EmptyProgram(SCStage::Compute);
  TestCompiler compiler;
  const SCResultCode usual = compiler.Compile(program);
  // The rewrite patterns that the first compile built stay for the next ones.
  const size_t idleBlocks = compiler.client.LiveBlocks();

  // A mode other than the default shows whether a compile gives the caller's rounding back; one
  // that merely reset it to nearest would fail the check in the loop.
  std::fesetround(FE_UPWARD);
  for (u32 granted = 0;; ++granted) {
    // All rounds share one client, so this call has to clear the earlier failure too: if HasFailed
    // stayed true, the loop would not end.
    compiler.client.FailAfter(granted);
    const SCResultCode code = compiler.Compile(program);
    EXPECT_EQ(code, compiler.client.HasFailed() ? SCResultCode::OutOfMemory : usual);
    EXPECT_EQ(compiler.client.LiveBlocks(), idleBlocks);
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    if (!compiler.client.HasFailed()) break;
  }
  // The rounding mode belongs to the thread and would leak into later tests. The loop uses EXPECT
  // alone, so a failed check still gets here.
  std::fesetround(FE_TONEAREST);
}

// Text for failures and dumps is made on the heap, and that failing must not unwind past the entry.
TEST(Entry, HeapExhaustionIsOutOfMemory) {
  const std::vector<u32> program = EmptyProgram(SCStage::Compute);
  TestCompiler compiler;
  // A compile releases the arenas of its attempts; those of the instance stay.
  ASSERT_EQ(compiler.Compile(program), SCResultCode::Ok);
  const size_t idleBlocks = compiler.client.LiveBlocks();
  compiler.diagnostics.dumps = SCDumpForm::MiddleIr;
  // The throw comes from inside the compile, in place of a string that finds no memory, while the
  // client's own allocator keeps working. The entry has to catch it and return a code.
  compiler.diagnostics.dump = [](void*, std::string_view, std::string_view) { throw std::bad_alloc(); };
  EXPECT_EQ(compiler.Compile(program), SCResultCode::OutOfMemory);
  EXPECT_EQ(compiler.client.LiveBlocks(), idleBlocks);

  compiler.diagnostics.dumps = {};
  EXPECT_EQ(compiler.Compile(program), SCResultCode::Ok);
}

// Appends its digit to a decimal number, so the counter spells which passes ran and in what order:
// 1 and then 3 gives 13. The allocation puts something in the pass arena, so that a kept arena
// shows up in the client's live blocks.
template <u32 kDigit>
void LeaveTrace(SCCompiler& compiler) {
  compiler.counters.inst = 10 * compiler.counters.inst + kDigit;
  compiler.PassArena().New<u32>();
}

TEST(Pipeline, RunsOpenPassesUpToTheNamedOne) {
  // Disabled names two options and needs both, so switching SimplifyCfg off closes it although
  // SplitVectors is on. Third asks for its arena to outlive it.
  constexpr SCPass kPasses[] = {
      {"First", sc::Run<LeaveTrace<1>>, AllOf<With<Option::SplitVectors>, InStage<SCStage::Compute>>},
      {"Disabled", LeaveTrace<2>, With<Option::SplitVectors, Option::SimplifyCfg>},
      {"Third", LeaveTrace<3>, Without<Option::NonIeeeMath>, PassArenaUse::KeepForNextPass},
      {"Last", LeaveTrace<4>, Always},
  };
  const SCPhase phases[] = {{ShaderForm::Code, kPasses, InStage<SCStage::Pixel>}, {ShaderForm::Code, kPasses, Always}};
  TestCompiler compiler;
  compiler.Disable(Option::SimplifyCfg);
  compiler.Restart(SCStage::Compute);
  const size_t idleBlocks = compiler.client.LiveBlocks();

  EXPECT_TRUE(RunPhases(compiler, std::span(phases).last(1), "Third"));
  // The one extra block is the arena that Third keeps; what First allocated is already gone.
  EXPECT_EQ(compiler.client.LiveBlocks(), idleBlocks + 1);
  EXPECT_FALSE(RunPhases(compiler, phases));
  EXPECT_EQ(compiler.client.LiveBlocks(), idleBlocks);
  // The run up to Third leaves 13. In the full run the pixel phase is closed, and the other adds
  // 1, 3 and 4, which makes 131, 1313 and 13134.
  EXPECT_EQ(compiler->counters.inst, 13134u);
}

// The reading and the middle end leave what they made in the attempt arena until the middle IR goes; the machine IR
// and its line table are made in the fresh attempt arena that the hand-over put in its place, which lasts until the
// attempt ends.
TEST(Pipeline, TheMachineIrIsMadeInAFreshAttemptArena) {
  struct Arenas {
    const SCArena* attempt = nullptr;
    const SCArena* middle = nullptr;
    bool earlierAttemptLive = false;
  };
  struct Seen {
    TestCompiler* compiler;
    std::map<std::string, Arenas, std::less<>> byPass;
  };
  TestCompiler compiler(14, SCStage::Compute, SCChipFlag::DebugInfo);
  Seen seen{&compiler, {}};
  compiler.diagnostics.dumps = Flags<SCDumpForm>(SCDumpForm::MiddleIr) | SCDumpForm::MachineIr;
  compiler.diagnostics.context = &seen;
  compiler.diagnostics.dump = [](void* context, std::string_view pass, std::string_view) {
    Seen& seen = *static_cast<Seen*>(context);
    SCCompiler& sc = **seen.compiler;
    const SCArena* const earlier = seen.byPass.contains("BuildExportCollectors")
                                       ? seen.byPass.find("BuildExportCollectors")->second.attempt
                                       : nullptr;
    // The arenas are sampled during the compile, since they are gone or replaced once it returns.
    // The middle arena is asked for only while there is a unit.
    seen.byPass[std::string(pass)] = {.attempt = &sc.AttemptArena(),
                                      .middle = sc.shader.unit ? &sc.MiddleArena() : nullptr,
                                      .earlierAttemptLive = earlier && seen.compiler->client.IsLive(earlier)};
    if (pass != "SelectInstructions") return;
    EXPECT_EQ(&SCArena::OfObject(&sc.Cfg()), &sc.AttemptArena());
    EXPECT_EQ(&SCArena::OfObject(sc.shader.dwarf), &sc.AttemptArena());
  };
  ASSERT_EQ(compiler.Compile(EmptyProgram(SCStage::Compute)), SCResultCode::Ok) << compiler->LastFailure();

  const Arenas& middleEnd = seen.byPass.at("BuildExportCollectors");
  const Arenas& selected = seen.byPass.at("SelectInstructions");
  const Arenas& released = seen.byPass.at("ReleaseMiddleIr");
  // Right after selection both kinds of IR exist: the machine IR is in a new arena, and the
  // earlier one must still be live, as its release comes only with ReleaseMiddleIr.
  EXPECT_NE(selected.attempt, middleEnd.attempt);
  EXPECT_TRUE(selected.earlierAttemptLive);
  EXPECT_EQ(selected.middle, middleEnd.middle);
  EXPECT_FALSE(released.earlierAttemptLive);
  EXPECT_EQ(released.middle, nullptr);
  EXPECT_FALSE(compiler.client.IsLive(middleEnd.middle));
  EXPECT_EQ(released.attempt, selected.attempt);
  EXPECT_FALSE(compiler.client.IsLive(selected.attempt));
}

}  // namespace
}  // namespace qor::sc
