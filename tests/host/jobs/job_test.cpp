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

Bytes FloatBytes(float value) {
  Bytes bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

TEST(Job, EveryJobOfTheSuiteIsWellFormed) {
  for (const auto& path : test::TestFiles("jobs", ".json")) EXPECT_NO_THROW(ReadJob(path)) << path;
}

TEST(Job, AMalformedJobIsRefusedWithItsReason) {
  const std::string shader = R"("shaders": {"cs": ")" + test::TestFile("jobs/add_one.cs.dxbc").string() + "\"}";
  const std::string vertex = R"("shaders": {"vs": ")" + test::TestFile("jobs/triangle.vs.dxbc").string() + "\"}";
  const std::string draw = vertex + R"(, "draw": {"vertices": 3})";
  const std::pair<std::string, const char*> cases[] = {
      {"", "'shaders' not found"},
      {shader + ",", "malformed job"},
      {R"("shaders": {"cs": "absent.dxbc"})", "cannot read"},
      {shader + R"(, "dispatch": [1, -1, 1])", "-1 is not a whole number"},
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
       "'function' not found"},
  };
  const std::string path = testing::TempDir() + "qor_malformed_job_" + std::to_string(getpid());
  for (const auto& [members, reason] : cases) {
    std::ofstream(path) << '{' << members << '}';
    EXPECT_THAT([&] { ReadJob(path); }, ThrowsMessage<Error>(HasSubstr(reason))) << members;
  }
  std::filesystem::remove(path);
}

TEST(Job, FloatsMatchWithinTheRelativeToleranceAndNanNeverDoes) {
  const Job job{.expect = {{"u0", {DataType::F32, FloatBytes(100), 0.01}}}};
  EXPECT_NO_THROW(CheckResults(job, {{"u0", FloatBytes(100.9f)}}));
  EXPECT_THAT(
      [&] {
        CheckResults(job, {{"u0", FloatBytes(101.5f)}});
      },
      ThrowsMessage<Error>("u0[0] is 101.5, expected 100"));
  EXPECT_THROW(CheckResults(job, {{"u0", FloatBytes(NAN)}}), Error);
  EXPECT_THROW(CheckResults(job, {{"u0", {}}}), Error);
  EXPECT_THROW(CheckResults(job, {}), Error);

  const Job infinite{.expect = {{"u0", {DataType::F32, FloatBytes(INFINITY), 0.01}}}};
  EXPECT_NO_THROW(CheckResults(infinite, {{"u0", FloatBytes(INFINITY)}}));
  EXPECT_THROW(CheckResults(infinite, {{"u0", FloatBytes(100)}}), Error);
}

}  // namespace
}  // namespace qor::host
