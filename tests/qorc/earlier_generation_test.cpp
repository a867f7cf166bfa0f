// qorc's road to the generations before 13.
#include <gmock/gmock.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "common/grouped/word_fields.h"
#include "common/one_of.h"
#include "compiler/api/entry.h"
#include "host/grouped/executor.h"
#include "tests/compiler/grouped/decoder.h"
#include "tests/support/dxbc_samples.h"
#include "tests/support/test_files.h"
#include "tools/qorc/earlier_compiler.h"
#include "tools/qorc/invented_bindings.h"

namespace qor::qorc {
namespace {

TEST(EarlierGeneration, EndsWithAResultCodeUntilItsTargetsExist) {
  const dxbc::Container shader = test::LoadDxbc(test::TestFile("jobs/gravity.cs.dxbc"));
  const InventedBindings bindings(shader.program);
  TranslatedIl il;
  ASSERT_EQ(TranslateDxbcToIl(bindings.InputFor(shader.program), il), TranslateResult::Ok);
  const std::vector<u32> tokens(il.tokens.begin(), il.tokens.end());

  constexpr EarlierGenerationCompiler::StateWord kWords[] = {{2604, 4}, {2607, 8}};
  for (u32 code = EarlierGenerationCompiler::kFirstCode; code <= EarlierGenerationCompiler::kLastCode; ++code) {
    EarlierGenerationCompiler compiler(code, 32, kWords);
    EXPECT_FALSE(compiler.Compile(tokens, {}, nullptr));
    // The view accesses translate and the buffer load through a known resource index becomes a direct load; these
    // state words leave the threads no register pool.
    EXPECT_EQ(compiler.DescribeFailure(),
              "out of registers: OutOfRegisters: no temporary register is left to a thread");
  }
}

// The image decodes word by word, has an end mark and keeps the executor's rules as far as it models the words: true
// when it keeps them all. The executor models the words of the programs that the compiler's own tests build; a job's
// image may use fetches and control flow beyond those, which it names and does not run.
bool ChecksWhereModelled(u32 code, std::span<const u32> words, u32 registers) {
  const grouped::test::DecodedProgram decoded =
      grouped::test::DecodeFinishedImage(words, grouped::EncodingOfGeneration(code), registers);
  EXPECT_TRUE(decoded.Ok()) << decoded.FaultText();
  const std::optional<grouped::exec::ProgramImage> image = grouped::exec::LocateAreas(code, words, registers);
  if (!image) {
    ADD_FAILURE() << "no end mark in the image";
    return false;
  }
  const std::optional<grouped::exec::Refusal> refusal = grouped::exec::Check(*image);
  if (refusal && !IsOneOf(refusal->fault, grouped::exec::Fault::UnknownOpcode, grouped::exec::Fault::NotModelled)) {
    ADD_FAILURE() << grouped::exec::FaultName(refusal->fault) << ": " << refusal->what;
  }
  return !refusal;
}

// The refusals of tests/qorc/earlier_refusals.txt: the code and the job's shader, to the reason.
using Refusals = std::map<std::pair<u32, std::string>, std::string>;

Refusals ReadRefusals() {
  std::ifstream file(test::TestFile("qorc/earlier_refusals.txt"));
  EXPECT_TRUE(file) << "no list of refusals";
  Refusals refusals;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line.starts_with('#')) continue;
    const size_t space = line.find(' '), colon = line.find(": ");
    if (space == line.npos || colon == line.npos || colon < space) {
      ADD_FAILURE() << "not CODE SHADER: REASON: " << line;
      continue;
    }
    const u32 code = u32(std::stoul(line.substr(0, space)));
    const bool isNew =
        refusals.emplace(std::pair(code, line.substr(space + 1, colon - space - 1)), line.substr(colon + 2)).second;
    EXPECT_TRUE(isNew) << "listed twice: " << line;
  }
  return refusals;
}

// With a register pool every job's shader compiles, to an image that the executor's check accepts as far as it models
// the words, or is refused for what these generations lack: none may crash or fail inside the compiler, and a refusal
// names its reason. Which shaders each code refuses, and why, is listed: one that compiled and no longer does fails
// here, until its refusal is listed on purpose. Four shaders that generation 1 once compiled were refused for the
// depth of their fetches, and nothing noticed. The bundle scheduler once lost instructions of the loops' blocks and put
// partial writes before the values they keep; the sampling jobs once stopped on the chip description that these
// generations do not give.
TEST(EarlierGeneration, EveryJobCompilesOrIsRefusedAsListed) {
  constexpr EarlierGenerationCompiler::StateWord kPool[] = {{u32(sc::SCClientStateWord::RegisterPool), 128}};
  Refusals listed = ReadRefusals();
  u32 compiled = 0, checked = 0;
  for (const std::filesystem::path& path : test::TestFiles("jobs", ".dxbc")) {
    const dxbc::Container shader = test::LoadDxbc(path);
    const InventedBindings bindings(shader.program, shader.inputs);
    TranslatedIl il;
    ASSERT_EQ(TranslateDxbcToIl(bindings.InputFor(shader.program), il), TranslateResult::Ok);
    const std::vector<u32> tokens(il.tokens.begin(), il.tokens.end());
    for (const u32 code : {EarlierGenerationCompiler::kFirstCode, EarlierGenerationCompiler::kLastCode}) {
      SCOPED_TRACE(path.filename().string() + " on code " + std::to_string(code));
      EarlierGenerationCompiler compiler(code, 64, kPool);
      if (compiler.Compile(tokens, {}, nullptr)) {
        ++compiled;
        checked += ChecksWhereModelled(code, compiler.Code(), compiler.Result().statistics.vgprs);
        // A geometry program's vertices leave through its copy program.
        if (compiler.Result().stage == sc::SCStage::Geometry) {
          SCOPED_TRACE("its copy program");
          EXPECT_GT(compiler.CopyRegisters(), 0u) << "register 0 holds the vertex's place in the ring";
          checked += ChecksWhereModelled(code, compiler.CopyCode(), compiler.CopyRegisters());
        }
        if (listed.erase({code, path.filename().string()}) != 0) ADD_FAILURE() << "it compiles: take it off the list";
      } else {
        const auto refusal = listed.find({code, path.filename().string()});
        if (refusal == listed.end()) {
          ADD_FAILURE() << "a refusal that is not listed: " << code << ' ' << path.filename().string() << ": "
                        << compiler.DescribeFailure();
        } else {
          EXPECT_EQ(compiler.DescribeFailure(), refusal->second) << "another reason than the list's";
          listed.erase(refusal);
        }
        EXPECT_THAT(compiler.DescribeFailure(), testing::MatchesRegex("[a-z ]+: [A-Za-z]+.*"));
        EXPECT_THAT(compiler.DescribeFailure(), testing::Not(testing::HasSubstr("Internal")));
        // A question that only the later generations' target answers names the step that asked it.
        EXPECT_THAT(compiler.DescribeFailure(), testing::Not(testing::HasSubstr("no target for the generation")));
      }
    }
  }
  EXPECT_GT(compiled, 0u);
  EXPECT_GT(checked, 0u);
  for (const auto& [shader, reason] : listed) {
    ADD_FAILURE() << "listed, but no job has it: " << shader.first << ' ' << shader.second << ": " << reason;
  }
}

// With one of the bundle scheduler's options switched off, allocation may put a copy between two groups that the
// scheduler made one after the other, or a clause may fill sooner than the scheduler reckoned: the second group then
// reads results of the first from registers, not straight from the group. edges_integer's pixel shader and sha256 on
// code 6 once read four registers in one channel there, which no group can, and stopped inside the compiler.
TEST(EarlierGeneration, JobsCompileWithASchedulerOptionSwitchedOff) {
  struct Case {
    const char* job;
    u32 code;
    const char* option;
  };
  constexpr Case kCases[] = {
      {"edges_integer.ps.dxbc", EarlierGenerationCompiler::kFirstCode, "ScheduleSwapsSlots"},
      {"edges_integer.ps.dxbc", EarlierGenerationCompiler::kLastCode, "ScheduleSwapsSlots"},
      {"sha256.cs.dxbc", EarlierGenerationCompiler::kLastCode, "PresplitChannels"},
  };
  constexpr EarlierGenerationCompiler::StateWord kPool[] = {{u32(sc::SCClientStateWord::RegisterPool), 128}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.job) + " on code " + std::to_string(c.code) + " without " + c.option);
    const dxbc::Container shader = test::LoadDxbc(test::TestFile(std::string("jobs/") + c.job));
    const InventedBindings bindings(shader.program, shader.inputs);
    TranslatedIl il;
    ASSERT_EQ(TranslateDxbcToIl(bindings.InputFor(shader.program), il), TranslateResult::Ok);
    const std::optional<u32> option = sc::SCFindOption(c.option);
    ASSERT_TRUE(option);
    const u32 disabled[] = {*option};
    const sc::SCDiagnostics diagnostics{.disabledOptions = disabled};
    EarlierGenerationCompiler compiler(c.code, 64, kPool);
    ASSERT_TRUE(compiler.Compile(std::vector<u32>(il.tokens.begin(), il.tokens.end()), {}, &diagnostics))
        << compiler.DescribeFailure();
    ChecksWhereModelled(c.code, compiler.Code(), compiler.Result().statistics.vgprs);
  }
}

// Why a job's shader does not compile with a register pool.
std::string RefusalOf(const std::string& job, u32 code) {
  constexpr EarlierGenerationCompiler::StateWord kPool[] = {{u32(sc::SCClientStateWord::RegisterPool), 128}};
  const dxbc::Container shader = test::LoadDxbc(test::TestFile("jobs/" + job));
  const InventedBindings bindings(shader.program, shader.inputs);
  TranslatedIl il;
  if (TranslateDxbcToIl(bindings.InputFor(shader.program), il) != TranslateResult::Ok) return "no translation";
  EarlierGenerationCompiler compiler(code, 64, kPool);
  if (compiler.Compile(std::vector<u32>(il.tokens.begin(), il.tokens.end()), {}, nullptr)) return "compiled";
  return compiler.DescribeFailure();
}

// Typed view accesses and atomics have no form on these generations: a shader with one is refused by its name, where
// leaving the access out would compile a program that loses what it writes. So are the accesses that the one memory,
// which every view's access reaches, cannot address: a view chosen at run time would once have been stored over
// another.
TEST(EarlierGeneration, ViewAccessesWithoutAFormAreRefusedByName) {
  const struct {
    const char* job;
    u32 code;
    const char* refusal;
  } kCases[] = {
      {"typed_buffers.cs.dxbc", 1, "UavTypedStore"},
      {"typed_buffers.cs.dxbc", 6, "UavTypedStore"},
      {"texture_blur.cs.dxbc", 1, "UavTypedStore"},
      {"varying_indices.cs.dxbc", 1, "a view chosen through an index"},
  };
  for (const auto& [job, code, refusal] : kCases) {
    SCOPED_TRACE(std::string(job) + " on code " + std::to_string(code));
    EXPECT_THAT(RefusalOf(job, code), testing::StartsWith(std::string("unsupported construct: Unsupported: ") +
                                                          refusal + " has no form on the earlier generations"));
  }
}

// The driver's vertex programs fetch their own inputs, from the first vertex and instance of the draw that the later
// generations hand over in user data. The earlier generations have no user data, and refuse the read by name: it once
// compiled to a read of a register that nothing on these generations writes.
TEST(EarlierGeneration, FetchBasesFromUserDataAreRefusedByName) {
  for (const char* job : {"export_chain.vs.dxbc",
                          "geometry.vs.dxbc",
                          "instancing.vs.dxbc",
                          "patch_streams.vs.dxbc",
                          "special_outputs.vs.dxbc",
                          "tessellation.vs.dxbc",
                          "textured_quad.vs.dxbc",
                          "tess_stream_out.vs.dxbc",
                          "tess_tri.vs.dxbc",
                          "triangle.vs.dxbc",
                          "gs_adjacency.vs.dxbc",
                          "gs_instances.vs.dxbc",
                          "gs_lines.vs.dxbc",
                          "gs_sparse.vs.dxbc",
                          "gs_streams.vs.dxbc",
                          "stream_out.vs.dxbc",
                          "textured_blend.vs.dxbc",
                          "vertex_formats_float.vs.dxbc",
                          "vertex_formats_instanced.vs.dxbc",
                          "vertex_formats_integer.vs.dxbc",
                          "vertex_formats_integer_instanced.vs.dxbc"}) {
    for (const u32 code : {1u, 6u}) {
      SCOPED_TRACE(std::string(job) + " on code " + std::to_string(code));
      EXPECT_EQ(RefusalOf(job, code),
                "unsupported construct: Unsupported: LoadFetchBase has no form on the earlier generations");
    }
  }
}

// The jobs whose groups of several waves meet at barriers: on code 6, whose chips have memory that the threads of a
// group share, the barrier is refused by name; it once failed inside the compiler, or counted the waves in through
// the memory that it orders. Code 1 refuses the shared memory first.
TEST(EarlierGeneration, BarriersAmongTheWavesOfAGroupAreRefusedByName) {
  for (const char* job : {"atomics.cs.dxbc", "bitonic_sort.cs.dxbc", "prefix_sum.cs.dxbc"}) {
    SCOPED_TRACE(job);
    EXPECT_EQ(RefusalOf(job, 6),
              "unsupported construct: Unsupported: a barrier among the waves of a group has no form on the earlier "
              "generations");
    EXPECT_EQ(RefusalOf(job, 1), "too much scratch memory: ScratchLimit: no memory that threads share on this chip");
  }
}

TEST(EarlierGeneration, RefusesWordsOutsideTheBlock) {
  constexpr EarlierGenerationCompiler::StateWord kWords[] = {{sc::kClientStateWords, 1}};
  EXPECT_THROW(EarlierGenerationCompiler(1, 64, kWords), std::runtime_error);
}

}  // namespace
}  // namespace qor::qorc
