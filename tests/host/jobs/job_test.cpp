/*
 * Exercises the two ends of a job: ReadJob, which turns a JSON file into a Job or throws, and
 * CheckResults, which compares named result bytes with what the job expects. The reading tests go
 * through files on disk, first those of the suite and then a scratch file rewritten for each
 * malformed case. The comparison test builds its jobs in memory, so it runs without a file or a
 * shader. Refusals are matched by their text, so rewording an error in the reader means changing
 * the fragment here too.
 */
#include "host/jobs/job.h"

#include <gmock/gmock.h>

#include <cstring>
#include <fstream>

#include "host/runtime/error.h"
#include "tests/support/test_files.h"

namespace qor::host {
namespace {

using testing::HasSubstr;
using testing::ThrowsMessage;

// Copies the float's own representation, so the bytes are in the byte order of the host. An
// integer or double argument is first converted to float.
Bytes FloatBytes(float value) {
  Bytes bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// Only reading is checked here. A failure names its file and the loop goes on to the next one.
TEST(Job, EveryJobOfTheSuiteIsWellFormed) {
  for (const auto& path : test::TestFiles("jobs", ".json")) EXPECT_NO_THROW(ReadJob(path)) << path;
}

// One call reports one reason, so a case should hold a single mistake; a second one could be met
// first and hide the reason under test.
TEST(Job, AMalformedJobIsRefusedWithItsReason) {
  // A shader file that exists lets a case get past loading and fail for its own reason instead of
  // "cannot read". The path enters the JSON unescaped, so it must hold no quote or backslash.
  const std::string shader = R"("shaders": {"cs": ")" + test::TestFile("jobs/add_one.cs.dxbc").string() + "\"}";
  const std::string vertex = R"("shaders": {"vs": ")" + test::TestFile("jobs/triangle.vs.dxbc").string() + "\"}";
  // Cases that need a different draw start from vertex instead, because a second "draw" key would
  // be refused as a duplicate.
  const std::string draw = vertex + R"(, "draw": {"vertices": 3})";
  // Each pair holds the members of the job object without its outer braces, then a fragment of the
  // expected message. The empty string thus becomes {}, which parses but lacks its shaders, while
  // a trailing comma makes the JSON itself malformed. List positions in messages count from 0, so
  // the -1 in [1, -1, 1] is dispatch/1.
  const std::pair<std::string, const char*> cases[] = {
      {"", "the job needs \"shaders\""},
      {shader + ",", "malformed job"},
      {R"("shaders": {"cs": "absent.dxbc"})", "cannot read"},
      {shader + R"(, "dispatch": [1, -1, 1])", "dispatch/1: -1 is not a whole number"},
      // A value of the wrong type names its key and the type that the key takes.
      {shader + R"(, "dispatch": {"x": 1})", "dispatch is an object, not a list"},
      {shader + R"(, "expect": {"u0": {"f32": [1], "tolerance": "small"}})",
       "expect/u0/tolerance is a string, not a number"},
      {vertex + R"(, "draw": {"indices": [0], "strip_cut": 1})", "draw/strip_cut is a number, not true or false"},
      {shader + R"(, "bindings": {"t0": {"kind": 3}})", "bindings/t0/kind is a number, not a string"},
      {shader + R"(, "bindings": {"t0": {"kind": "texture2d", "format": "R32_UINT", "size": [2]}})",
       "bindings/t0/size has 1 values, not 2"},
      {shader + R"(, "draw": {"vertices": 3})", "a draw needs a vertex shader"},
      {shader + R"(, "bindings": {"x0": {"kind": "raw", "words": 1}})", "\"x0\" is not a register"},
      {shader + R"(, "bindings": {"t0": {"kind": "typed", "format": "R7"}})", "unknown format \"R7\""},
      {shader + R"(, "bindings": {"b0": {"kind": "raw", "words": 1}})", "binding b0 is of a kind"},
      {shader + R"(, "bindings": {"t0": {"kind": "texture2d", "format": "R32_UINT", "size": [2, 2], "u32": [1]}})",
       "does not fit its size"},
      {vertex + R"(, "draw": {"vertices": 3, "topology": "fan"})", "unknown topology \"fan\""},
      {vertex + R"(, "draw": {"vertices": 3, "topology": "triangle_strip", "strip_cut": true})",
       "a strip cut needs indices"},
      {vertex + R"(, "stream_out": {"buffers": [], "entries": []})", "stream output needs a draw"},
      {draw + R"(, "stream_out": {"buffers": [{"stride": 6}], "entries": []})", "not a whole number of dwords"},
      {draw + R"(, "stream_out": {"buffers": [{"stride": 4}], "entries": [{"buffer": 1, "register": 0, "mask": 1}]})",
       "stream-out buffer 1 is not given"},
      {draw + R"(, "stream_out": {"buffers": [], "entries": [], "rasterized_stream": 4})", "from 0 to 3"},
      {draw + R"(, "blend": {"source": "one", "destination": "zero", "operation": "add"})",
       "blending and a depth test need a target"},
      {draw + R"(, "target": {"format": "R32_FLOAT", "size": [1, 1]},
                  "blend": {"source": "src_alpha", "destination": "half", "operation": "add"})",
       "unknown destination \"half\""},
      {draw + R"(, "target": {"format": "R32_FLOAT", "size": [1, 1]},
                  "depth": {"format": "D24_UNORM_S8_UINT", "function": "less", "clear": 1})",
       "unknown format \"D24_UNORM_S8_UINT\""},
      {draw + R"(, "target": {"format": "R32_FLOAT", "size": [1, 1]}, "depth": {"format": "D32_FLOAT", "clear": 1})",
       "depth needs \"function\""},
      // A key that the reader would not read, two lists of data in one object, and a key given twice.
      {shader + R"(, "expected": {"u0": {"u32": [1]}})", "unknown key \"expected\" in the job"},
      {shader + R"(, "bindings": {"u0": {"kind": "structured", "strid": 4, "words": 1}})",
       "unknown key \"strid\" in bindings/u0"},
      {shader + R"(, "bindings": {"u0": {"kind": "raw", "stride": 4, "words": 1}})",
       "unknown key \"stride\" in bindings/u0"},
      {shader + R"(, "bindings": {"s0": {"kind": "sampler", "filter": "point", "address": "wrap", "u32": [1]}})",
       "unknown key \"u32\" in bindings/s0"},
      {draw + R"(, "target": {"format": "R32_FLOAT", "size": [1, 1], "clear": 1})", "unknown key \"clear\" in target"},
      {vertex + R"(, "draw": {"vertices": 3, "stride": 4, "layout": [{"register": 0, "format": "R32_FLOAT",
                  "offset": 0, "semantic": 0}], "f32": [0]})",
       "unknown key \"semantic\" in draw/layout"},
      {vertex + R"(, "draw": {"vertices": 3, "instance": 2})", "unknown key \"instance\" in draw"},
      {shader + R"(, "bindings": {"u0": {"kind": "raw", "u32": [1], "f32": [2]}})",
       "bindings/u0 has data of two kinds, \"u32\" and \"f32\""},
      {shader + R"(, "bindings": {"u0": {"kind": "raw", "words": 4, "u32": [1]}})",
       "bindings/u0 has data of two kinds, \"u32\" and \"words\""},
      {shader + R"(, "expect": {"u0": {"u8": [1], "f32": [2]}})", "expect/u0 has data of two kinds"},
      {shader + R"(, "expect": {"u0": {"u32": [1], "tolerance": 1}})", "expect/u0 has a tolerance for whole words"},
      {shader + R"(, "expect": {"u0": {"f32": [1], "tolerance": -1}})", "expect/u0 has a tolerance below 0"},
      {vertex + R"(, "draw": {"vertices": 3, "indices": [0, 1, 2]})", "either \"vertices\" or \"indices\""},
      {vertex + R"(, "draw": {"vertices": 3, "control_points": 3})", "control points are for a patch_list"},
      {vertex + R"(, "draw": {"vertices": 3, "stride": 4, "f32": [0]})", "a vertex stride needs a layout"},
      {vertex + R"(, "draw": {"vertices": 3, "vertex_buffer": "triangle.json", "stride": 4})",
       "a draw whose vertex buffer comes from another job has its own \"stride\""},
      {shader + R"(, "dispatch": [1, 1, 1])", "a dispatch or a draw needs an expect"},
      {shader + R"(, "dispatch": [1, 1, 1], "expect": {})", "a dispatch or a draw needs an expect"},
      {shader + R"(, "dispatch": [1, 1, 1], "dispatch": [2, 1, 1])", "key \"dispatch\" is given twice in the job"},
      {shader + R"(, "expect": {"u0": {"u32": [1]}, "u0": {"u32": [2]}})", "key \"u0\" is given twice in expect"},
      {shader + R"(, "bindings": {"u0": {"kind": "raw", "u32": [1], "u32": [2]}})",
       "key \"u32\" is given twice in bindings/u0"},
  };
  // The process id keeps test processes that run at the same time from overwriting each other's
  // file.
  const std::string path = testing::TempDir() + "qor_malformed_job_" + std::to_string(getpid());
  for (const auto& [members, reason] : cases) {
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and closed before ReadJob opens the file. Opening it truncates, so nothing remains of a
    // longer previous case.
    std::ofstream(path) << '{' << members << '}';
    // Returning normally or throwing another type fails as well. An expectation, unlike an
    // assertion, lets the remaining cases and the removal of the file still run.
    EXPECT_THAT([&] { ReadJob(path); }, ThrowsMessage<Error>(HasSubstr(reason))) << members;
  }
  std::filesystem::remove(path);
}

// The tolerance is a fraction of the expected value: 0.01 of 100 allows a difference of 1, so
// 100.9 passes and 101.5 does not.
TEST(Job, FloatsMatchWithinTheRelativeToleranceAndNanNeverDoes) {
  const Job job{.expect = {{"u0", {DataType::F32, FloatBytes(100), 0.01}}}};
  EXPECT_NO_THROW(CheckResults(job, {{"u0", FloatBytes(100.9f)}}));
  // The message is compared whole here, which fixes its form: name, element index, actual value,
  // then expected value.
  EXPECT_THAT(
      [&] {
        CheckResults(job, {{"u0", FloatBytes(101.5f)}});
      },
      ThrowsMessage<Error>("u0[0] is 101.5, expected 100"));
  // Comparisons with NaN are false, so a check that only rejected a difference above the limit
  // would let it through.
  EXPECT_THROW(CheckResults(job, {{"u0", FloatBytes(NAN)}}), Error);
  // A result with no bytes, or none under the expected name, must fail rather than pass because
  // there was nothing to compare.
  EXPECT_THROW(CheckResults(job, {{"u0", {}}}), Error);
  EXPECT_THROW(CheckResults(job, {}), Error);

  // Infinity defeats plain difference arithmetic both ways. Infinity minus infinity is NaN, so
  // equal values would seem to differ, and 0.01 of infinity is infinity, a limit that would admit
  // 100.
  const Job infinite{.expect = {{"u0", {DataType::F32, FloatBytes(INFINITY), 0.01}}}};
  EXPECT_NO_THROW(CheckResults(infinite, {{"u0", FloatBytes(INFINITY)}}));
  EXPECT_THROW(CheckResults(infinite, {{"u0", FloatBytes(100)}}), Error);
}

}  // namespace
}  // namespace qor::host
