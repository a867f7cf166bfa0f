#include <gmock/gmock.h>

#include <random>
#include <set>

#include "driver/d3d12/pipeline/blob/elf_blob.h"
#include "driver/d3d12/pipeline/graphics/color_export.h"
#include "driver/d3d12/pipeline/graphics/fixed_function_registers.h"
#include "driver/d3d12/pipeline/layout/stage_layout.h"

namespace qor {
namespace {

HwlZuDescriptorLayout LayoutOfConstants(const std::vector<u32>& sizes, LayoutMode mode) {
  std::vector<ddi::RootParameter> parameters;
  for (u32 size : sizes) parameters.push_back({.type = ddi::RootParameterType::Constants, .constants = {0, 0, size}});
  HwlZuDescriptorLayout layout;
  EXPECT_EQ(layout.Build({u32(parameters.size()), parameters.data()}, PipelineStage::Compute, mode), Status::Ok);
  return layout;
}

TEST(StageLayout, OnlyTheLastArgumentMayTakeTheSpillPointersRegisters) {
  EXPECT_EQ(LayoutOfConstants({2, 8, 2}, LayoutMode::Ranges).SpillTableBytes(), 0u);
  const HwlZuDescriptorLayout layout = LayoutOfConstants({2, 8, 2, 2}, LayoutMode::Ranges);
  EXPECT_EQ(layout.PlacementOf(kSpillTablePlacement).userDataOffset, 14u);
  EXPECT_EQ(layout.PlacementOf(3).spillOffset, 2u);
}

TEST(StageLayout, ArgumentsNeverOverlapOrLeaveTheirSpace) {
  std::mt19937 random(3);
  for (int round = 0; round < 500; ++round) {
    std::vector<u32> sizes(1 + random() % 9);
    for (u32& size : sizes) size = 1 + random() % (random() % 4 ? 3 : 16);
    const HwlZuDescriptorLayout layout =
        LayoutOfConstants(sizes, round % 2 ? LayoutMode::Ranges : LayoutMode::Expanded);
    std::set<std::pair<bool, u32>> taken;
    const auto take = [&](u32 index, u32 dwords) {
      const Placement& place = layout.PlacementOf(index);
      ASSERT_TRUE(layout.Fits(index, dwords));
      for (u32 i = 0; i < dwords; ++i) {
        ASSERT_TRUE(taken.emplace(place.IsSpilled(), (place.IsSpilled() ? place.spillOffset : place.userDataOffset) + i)
                        .second);
      }
    };
    for (u32 i = 0; i < sizes.size(); ++i) take(i, sizes[i]);
    if (layout.SpillTableBytes() != 0) take(kSpillTablePlacement, 2);
  }
}

TEST(StageLayout, AnAppendedRangeFollowsARangeWithItsOwnOffset) {
  const ddi::DescriptorRange ranges[] = {{ddi::DescriptorRangeType::Srv, 2, 0, 0, 3},
                                         {ddi::DescriptorRangeType::Uav, 1, 0, 0, ddi::kAppendRange}};
  const ddi::RootParameter table{.type = ddi::RootParameterType::DescriptorTable, .table = {2, ranges}};
  HwlZuDescriptorLayout layout;
  ASSERT_EQ(layout.Build({1, &table}, PipelineStage::Pixel, LayoutMode::Ranges), Status::Ok);
  sc::SCChipInfo chip{};
  layout.Describe(chip);
  EXPECT_EQ(chip.userData.tableEntries[0].offset, 3 * 8u);
  EXPECT_EQ(chip.userData.tableEntries[1].offset, 5 * 8u);
}

TEST(ElfBlob, SectionsComeBackAndNoTruncationParses) {
  ElfBlobWriter writer;
  EXPECT_EQ(writer.TotalSize(), 144u);
  ASSERT_EQ(writer.AddRecord(".a", u32{7}), Status::Ok);
  EXPECT_EQ(writer.TotalSize(), 191u);
  ASSERT_EQ(writer.AddRecord(".a", u32{8}), Status::Ok);
  std::vector<std::byte> blob(writer.TotalSize());
  writer.Write(blob.data());

  ElfBlobReader reader;
  u32 value = 0;
  u64 tooWide = 0;
  ASSERT_EQ(reader.Parse(blob), Status::Ok);
  EXPECT_EQ(reader.ReadRecord(".a", value), Status::Ok);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(reader.ReadRecord(".a", tooWide), Status::InvalidArgument);
  EXPECT_EQ(reader.ReadRecord(".b", value), Status::InvalidArgument);
  for (size_t size = 0; size < blob.size(); ++size)
    EXPECT_EQ(ElfBlobReader().Parse({blob.data(), size}), Status::ForeignBlob);
}

TEST(ColorExport, NoFormatLosesPrecisionOrAChannel) {
  using enum DxgiFormat;
  using Export = sc::SCExportFormat;
  const std::tuple<DxgiFormat, bool, Export> cases[] = {{R8G8B8A8Unorm, false, Export::Float16},
                                                        {R16G16Unorm, false, Export::Unorm16},
                                                        {R16G16Unorm, true, Export::RGBA32},
                                                        {R32Float, false, Export::R32},
                                                        {R32Float, true, Export::RA32},
                                                        {R32G32Uint, false, Export::RGBA32},
                                                        {R16G16B16A16Sint, false, Export::Sint16},
                                                        {A8Unorm, false, Export::Float16},
                                                        {R8G8B8A8Uint, false, Export::RGBA32},
                                                        {R8G8B8A8UnormSrgb, true, Export::Float16}};
  for (const auto& [format, blendsByAlpha, expected] : cases) {
    EXPECT_EQ(GetColorExportFormat(ViewFormatOf(format), blendsByAlpha, blendsByAlpha), expected)
        << ToUnderlying(format);
  }
}

TEST(BlendCodes, NameTheSourcesThatLeaveTheTargetAlone) {
  using enum ddi::Blend;
  const auto code = [](ddi::BlendEquation color, u8 writeMask = 0x7) {
    DdiBlendState blend;
    blend.targets[1] = {
        .blendEnable = true, .color = color, .alpha = {One, Zero, ddi::BlendOp::Add}, .writeMask = writeMask};
    return ComputeBlendCodes(blend) >> 4;
  };
  EXPECT_EQ(code({SrcAlpha, InvSrcAlpha, ddi::BlendOp::Add}), 2u);  // alpha 0
  EXPECT_EQ(code({One, InvSrcAlpha, ddi::BlendOp::Add}), 4u);       // all 0
  EXPECT_EQ(code({DstColor, Zero, ddi::BlendOp::Add}), 6u);         // colour 1
  EXPECT_EQ(code({SrcAlpha, InvSrcAlpha, ddi::BlendOp::Subtract}), 0u);
  EXPECT_EQ(code({SrcAlpha, InvSrcAlpha, ddi::BlendOp::Add}, 0xF), 0u);
}

}  // namespace
}  // namespace qor
