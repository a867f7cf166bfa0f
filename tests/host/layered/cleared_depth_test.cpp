// Depth tests against a target that its clear left in the hierarchical depth alone, through the layered road on each
// chip: columns in front of the cleared depth, at it and behind it, each drawn or not as the comparison says.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "host/jobs/job.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_job.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/setting_values.h"
#include "tests/support/test_files.h"

namespace qor::host {
namespace {

using ddi::CompareFunc;

constexpr u32 kColumnWidth = 8, kHeight = 8, kTexelBytes = 4;
constexpr u8 kTexel[kTexelBytes] = {200, 120, 40, 255};

bool Passes(CompareFunc function, float depth, float stored) {
  switch (function) {
    case CompareFunc::Never: return false;
    case CompareFunc::Less: return depth < stored;
    case CompareFunc::Equal: return depth == stored;
    case CompareFunc::LessEqual: return depth <= stored;
    case CompareFunc::Greater: return depth > stored;
    case CompareFunc::NotEqual: return depth != stored;
    case CompareFunc::GreaterEqual: return depth >= stored;
    case CompareFunc::Always: return true;
  }
  return false;
}

// Each column is a quad of its own depth and opacity, over the target's whole height.
struct Column {
  float depth;
  float opacity;
};

// textured_blend_depth's shaders draw the one texel, with the vertex's opacity as alpha; nothing is blended.
Job ColumnsJob(const std::vector<Column>& columns, CompareFunc function, float clear) {
  Job job = ReadJob(test::TestFile("jobs/textured_blend_depth.json"));
  for (auto& [reg, binding] : job.bindings) {
    if (binding.kind != Binding::Kind::Texture2D) continue;
    binding.image.width = binding.image.height = 1;
    binding.data.assign(std::begin(kTexel), std::end(kTexel));
  }
  job.blend.reset();
  job.expect.clear();
  job.target->width = kColumnWidth * u32(columns.size());
  job.target->height = kHeight;
  job.depth->function = function;
  job.depth->clear = clear;

  std::vector<float> vertices;
  const float step = 2.0f / float(columns.size());
  for (u32 k = 0; k < columns.size(); ++k) {
    const float left = -1 + step * float(k), right = k + 1 == columns.size() ? 1 : left + step;
    const float corners[6][2] = {{left, -1}, {right, -1}, {left, 1}, {right, -1}, {right, 1}, {left, 1}};
    for (const auto& [x, y] : corners)
      vertices.insert(vertices.end(), {x, y, columns[k].depth, 0, 0, columns[k].opacity});
  }
  job.draw->vertexCount = u32(vertices.size() / 6);
  job.draw->vertices.resize(vertices.size() * sizeof(float));
  std::memcpy(job.draw->vertices.data(), vertices.data(), job.draw->vertices.size());
  return job;
}

// What the target holds: the texel with the column's opacity where its test passed, zeros elsewhere.
Bytes Reference(const std::vector<Column>& columns, CompareFunc function, float clear) {
  const u32 width = kColumnWidth * u32(columns.size());
  Bytes pixels(width * kHeight * kTexelBytes);
  for (u32 y = 0; y < kHeight; ++y) {
    for (u32 x = 0; x < width; ++x) {
      const Column& column = columns[x / kColumnWidth];
      if (!Passes(function, column.depth, clear)) continue;
      u8* pixel = &pixels[(y * width + x) * kTexelBytes];
      std::memcpy(pixel, kTexel, 3);
      pixel[3] = u8(std::lround(column.opacity * 255));
    }
  }
  return pixels;
}

class ClearedDepth : public testing::TestWithParam<ChipProfile> {
 protected:
  // On a device of its own: a job leaves what it bound behind when it destroys it.
  Bytes RunOnNewDevice(const Job& job) {
    LayeredDevice device{adapter_};
    const JobResults results = RunLayeredJob(device, job);
    EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());
    EXPECT_EQ(device.TakeKernelErrors(), std::vector<std::string>());
    return results.at(kTargetName);
  }

 private:
  LayeredShadersCompiled settings_;
  DriverLibrary library_{DllMain, OpenAdapter12};
  Kernel kernel_{GetParam()};
  Adapter adapter_{library_, kernel_};
};

TEST_P(ClearedDepth, TestsEachDrawAgainstTheClearedValue) {
  // 0.3 lies between two steps of the hierarchical depth's 14 bits; 0 and 1 are its ends.
  for (const float clear : {0.3f, 0.0f, 1.0f}) {
    std::vector<Column> columns;
    for (const float offset : {-0.25f, 0.0f, 0.25f}) {
      const float depth = clear + offset;
      if (depth >= 0 && depth <= 1) columns.push_back({depth, 0.2f * float(columns.size() + 1)});
    }
    for (const CompareFunc function : {CompareFunc::Less, CompareFunc::LessEqual, CompareFunc::Equal,
                                       CompareFunc::Greater, CompareFunc::GreaterEqual, CompareFunc::NotEqual}) {
      SCOPED_TRACE(testing::Message() << "cleared to " << clear << ", function " << ToUnderlying(function));
      const Bytes target = RunOnNewDevice(ColumnsJob(columns, function, clear));
      const Bytes expected = Reference(columns, function, clear);
      ASSERT_EQ(target.size(), expected.size());
      for (u32 i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(target[i], expected[i], 1) << "pixel " << i / kTexelBytes << " channel " << i % kTexelBytes;
    }
  }
}

QOR_ON_EACH_CHIP(ClearedDepth);

}  // namespace
}  // namespace qor::host
