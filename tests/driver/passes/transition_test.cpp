/*
 * Records resource barriers without executing them and checks the words they add to the command
 * list. Recorded returns what one call wrote, and the tests look at it at three depths: whether
 * there is anything at all, the exact words, or the number of draws among the decoded packets.
 * Settings are changed before the lists are created. Tests that count draws first ask the
 * resource's layout whether the chip gives it the compression in question, and skip if it does
 * not.
 */
#include "driver/d3d12/cmdlist/barriers.h"
#include "driver/d3d12/passes/metadata.h"
#include "tests/driver/passes/pass_fixture.h"
#include "tests/support/packet_decoder.h"

namespace qor::test {
namespace {

using enum ddi::ResourceState;

class Transitions : public PassTest {
 protected:
  std::vector<u32> Barriers(std::initializer_list<ddi::BarrierSplit> splits) {
    std::vector<ddi::ResourceBarrier> barriers;
    for (ddi::BarrierSplit split : splits) {
      // Each barrier gets a buffer of its own, which the fixture keeps alive while the list is
      // recorded.
      barriers.push_back({ddi::BarrierType::Transition, split, {{Buffer(Bytes(16)), 0, UnorderedAccess, CopySource}}});
    }
    host::CommandList list(Device());
    return Recorded(list, [&] { list.Call(&Funcs::resourceBarrier, u32(barriers.size()), barriers.data()); });
  }
};
QOR_ON_EACH_CHIP(Transitions);

TEST_P(Transitions, TheEndOfASplitBarrierIsSkippedAndNoMore) {
  using enum ddi::BarrierSplit;
  EXPECT_TRUE(Barriers({EndOnly}).empty());
  EXPECT_FALSE(Barriers({None}).empty());
  // Only the sizes are compared, because each call makes new buffers and their addresses may be
  // part of the words. Equal sizes show that the skipped barrier neither adds words nor stops the
  // one after it.
  EXPECT_EQ(Barriers({EndOnly, None}).size(), Barriers({None}).size());
}

TEST_P(Transitions, ASettingSwitchesThemOff) {
  SetSetting(&DdiSettings::uavBarrierMode, "0");
  // The same barrier has to record something in the test above, so it is the setting that empties
  // the list here.
  EXPECT_TRUE(Barriers({ddi::BarrierSplit::None}).empty());
}

// In the setting's middle mode every barrier, of whatever kind, is one full flush of the engine.
TEST_P(Transitions, ASettingMakesEachBarrierAFullFlush) {
  SetSetting(&DdiSettings::uavBarrierMode, "1");
  host::Resource& buffer = Buffer(Bytes(16));
  const ddi::ResourceBarrier barriers[] = {
      {ddi::BarrierType::Transition, ddi::BarrierSplit::None, {{buffer, 0, UnorderedAccess, CopySource}}},
      {.type = ddi::BarrierType::UnorderedAccess}};
  for (QueueType type : {QueueType::Direct, QueueType::Compute}) {
    host::CommandList list(Device(), type);
    // The expected words are recorded on the same list by the driver's own flush function, so they
    // match the type of the queue.
    const std::vector<u32> flush = Recorded(list, [&] { WriteFullFlush(Inside(list).Hwl()); });
    for (const ddi::ResourceBarrier& barrier : barriers) {
      EXPECT_EQ(Recorded(list, [&] { list.Call(&Funcs::resourceBarrier, 1, &barrier); }), flush)
          << u32(type) << " " << u32(barrier.type);
    }
  }
}

// Subresources count mip levels first, then array slices: the barrier of one covers its resource up to that one.
TEST_P(Transitions, ASubresourceNamesItsMipLevelAndSlice) {
  ddi::ResourceDesc desc = host::Texture2DDesc(DxgiFormat::R8G8B8A8Unorm, 64, 64);
  desc.mipLevels = 3;
  desc.depthOrArraySize = 2;
  host::Resource& texture = Create(desc);
  const HwlZuResource& resource = *HwlResourceOf(texture);
  host::CommandList list(Device());
  // With 3 levels, subresource 5 is 1 * 3 + 2: level 2 of slice 1, the last of the six.
  const ddi::ResourceBarrier barrier{
      ddi::BarrierType::Transition, ddi::BarrierSplit::None, {{texture, 5, RenderTarget, PixelShaderResource}}};
  const std::vector<u32> words = Recorded(list, [&] { list.Call(&Funcs::resourceBarrier, 1, &barrier); });
  const GpuAddress end = resource.Address({.mip = 2, .slice = 1}) + resource.Mip(2).sliceSize;
  // The size counts units of 256 bytes, rounded up: 1,000 bytes would give 4. It is measured from
  // the start of the resource, as the address word is, and not from the subresource.
  const u32 sizeField = u32((end - resource.Address() + 255) >> 8);
  // The second word is left open; the test is about the range only.
  EXPECT_THAT(words, testing::ElementsAre(0xC0034300, testing::_, sizeField, u32(resource.Address() >> 8), 0));
}

// Leaving the target state eliminates the compression of each slice of each level that uses its keys, one rectangle a
// slice, and skips the levels too small for them.
TEST_P(Transitions, ATargetLeavingItsStateEliminatesOnlyTheLevelsThatAreCompressed) {
  constexpr u32 kDrawIndexAuto = 0x2D;
  // Set before the texture is created, so that it is in force when the layout is chosen.
  SetSetting(&DdiSettings::colorCompressionKinds, "3");
  ddi::ResourceDesc desc = host::Texture2DDesc(DxgiFormat::B8G8R8A8Unorm, 264, 136, ddi::ResourceFlag::RenderTarget);
  desc.mipLevels = 9;
  desc.depthOrArraySize = 2;
  host::Resource& texture = Create(desc);
  const HwlZuResource& resource = *HwlResourceOf(texture);
  if (!resource.Has(LayoutFlag::Compression)) GTEST_SKIP() << "the chip compresses no colour";
  u32 compressedLevels = 0;
  for (u32 mip = 0; mip < desc.mipLevels; ++mip) compressedLevels += IsCompressedLevel(resource, mip);
  // Some levels must be compressed and some not. Otherwise the count below could not tell skipping
  // the small levels from treating all alike.
  ASSERT_GT(compressedLevels, 0u);
  ASSERT_LT(compressedLevels, desc.mipLevels);

  host::CommandList list(Device());
  const ddi::ResourceBarrier barrier{ddi::BarrierType::Transition,
                                     ddi::BarrierSplit::None,
                                     {{texture, ddi::kAllSubresources, RenderTarget, PixelShaderResource}}};
  const std::vector<u32> words = Recorded(list, [&] { list.Call(&Funcs::resourceBarrier, 1, &barrier); });
  // Decoding first means that a data word which happens to look like a draw is not counted.
  const std::vector<Packet> packets = DecodePackets(words);
  const auto draws = std::ranges::count(packets, kDrawIndexAuto, &Packet::opcode);
  // One draw for each of the two slices of a compressed level: 3 such levels would make 6 draws.
  EXPECT_EQ(u32(draws), compressedLevels * desc.depthOrArraySize);
}

// A multisampled depth target that a copy will read is decompressed by one draw for each subresource.
TEST_P(Transitions, ADepthTargetIsDecompressedOnceASubresource) {
  constexpr u32 kDrawIndexAuto = 0x2D;
  ddi::ResourceDesc desc = host::Texture2DDesc(DxgiFormat::D32Float, 64, 64, ddi::ResourceFlag::DepthStencil);
  desc.depthOrArraySize = 3;
  // The samples do not multiply the work: one level and 3 slices need 3 draws, not 12.
  desc.samples.count = 4;
  host::Resource& texture = Create(desc);
  if (!HwlResourceOf(texture)->Has(LayoutFlag::HierDepth)) GTEST_SKIP() << "no hierarchical depth";
  host::CommandList list(Device());
  const ddi::ResourceBarrier barrier{ddi::BarrierType::Transition,
                                     ddi::BarrierSplit::None,
                                     {{texture, ddi::kAllSubresources, DepthWrite, CopySource}}};
  const std::vector<Packet> packets =
      DecodePackets(Recorded(list, [&] { list.Call(&Funcs::resourceBarrier, 1, &barrier); }));
  EXPECT_EQ(std::ranges::count(packets, kDrawIndexAuto, &Packet::opcode), desc.depthOrArraySize);
}

}  // namespace
}  // namespace qor::test
