/*
 * Builds root signatures from small descriptions, then checks which slot each stage finds for a
 * register and space, and which descriptions are refused.
 */
#include "driver/shader/ilc_root_signature.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

using ddi::RootParameterType;
using ddi::ShaderVisibility;
using enum ddi::DescriptorRangeType;

TEST(IlcRootSignature, SlotsCountByClassAndRangesAreFoundByStageAndSpace) {
  // Type, count, first register, space: the first range covers registers 2 to 5 of space 0.
  const ddi::DescriptorRange ranges[] = {{Srv, 4, 2, 0}, {Cbv, 1, 7, 0}, {Srv, ddi::kUnboundedRange, 10, 1}};
  const ddi::RootParameter parameters[] = {
      {.type = RootParameterType::Constants, .constants = {0, 0, 4}},
      {.type = RootParameterType::DescriptorTable, .table = {3, ranges}, .visibility = ShaderVisibility::Pixel},
      {.type = RootParameterType::Srv, .descriptor = {3, 0}, .visibility = ShaderVisibility::Vertex},
  };
  const ddi::StaticSampler sampler{.shaderRegister = 5};
  const SamplerWords words[] = {{1, 2, 3, 4}};
  IlcRootSignature signature;
  ASSERT_TRUE(BuildIlcRootSignature({3, parameters, 1, &sampler}, words, signature));

  const auto slotOf = [&](ddi::DescriptorRangeType type, RangeFlag stage, u32 shaderRegister, u32 space) {
    const RegisterRangeRecord* range = signature.Table(type).Find(stage, shaderRegister, space);
    return range ? i32(range->slot) : -1;
  };
  // Root constants are looked up as a constant buffer and take slot 3, so the table's own range
  // gets 4.
  EXPECT_EQ(slotOf(Cbv, RangeFlag::Compute, 0, 0), 3);
  EXPECT_EQ(slotOf(Cbv, RangeFlag::Pixel, 7, 0), 4);
  EXPECT_EQ(slotOf(Cbv, RangeFlag::Compute, 7, 0), -1);
  // A range takes one slot whatever its count: four registers share 3, the unbounded range gets 4
  // and the root view 5.
  EXPECT_EQ(slotOf(Srv, RangeFlag::Pixel, 5, 0), 3);
  EXPECT_EQ(slotOf(Srv, RangeFlag::Pixel, 6, 0), -1);
  EXPECT_EQ(slotOf(Srv, RangeFlag::Pixel, 1000000, 1), 4);
  EXPECT_EQ(slotOf(Srv, RangeFlag::Vertex, 3, 0), 5);

  // The sampler sets no visibility, and the hull stage finds it, carrying the words passed at its
  // index.
  const RegisterRangeRecord* found = signature.Table(Sampler).Find(RangeFlag::Hull, 5, 0);
  ASSERT_TRUE(found && found->IsStaticSampler());
  EXPECT_EQ(found->samplerWords, words[0]);
}

TEST(IlcRootSignature, RefusesWhatItCannotHold) {
  const auto builds = [](const std::vector<ddi::DescriptorRange>& ranges) {
    const ddi::RootParameter table{.table = {u32(ranges.size()), ranges.data()}};
    IlcRootSignature signature;
    return BuildIlcRootSignature({1, &table}, {}, signature);
  };
  // The braces mean count and value: 128 copies of one range, so repetition alone is no ground for
  // refusal.
  EXPECT_TRUE(builds({128, {Uav, 1}}));
  EXPECT_FALSE(builds({129, {Uav, 1}}));
  EXPECT_FALSE(builds({{ddi::DescriptorRangeType(4), 1}}));
}

}  // namespace
}  // namespace qor
