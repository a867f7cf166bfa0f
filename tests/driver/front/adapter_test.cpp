// Attaching the library, opening an adapter, and the adapter's functions.
#include "interface/sibling.h"
#include "interface/status.h"
#include "tests/driver/front/front_fixture.h"

namespace qor {
namespace {

using Words = std::vector<u32>;

struct AdapterTest : FrontTest {
  Words Caps(CapsType type, size_t words, HResult expected = HResult::Ok, const void* input = nullptr) {
    // The words start as 99 so that a test can tell an answer from a word left alone: a refused
    // query that must write nothing has to return them unchanged.
    Words answer(words, 99);
    // The runtime states sizes in bytes, hence four for each word.
    const GetCapsArgs args{type, input, answer.data(), u32(4 * words)};
    EXPECT_EQ(funcs.getCaps(adapter, &args), expected);
    return answer;
  }
};

TEST_F(AdapterTest, AttachesOnceAndLeavesNothingWhenItCannot) {
  // The fixture has attached the library already, so a second attach is refused.
  EXPECT_FALSE(DllMain(nullptr, AttachReason::ProcessAttach, nullptr));
  // On Windows a non-null last argument to a detach means that the process is ending. The library
  // then frees nothing, which the live blocks on the next line show; a null argument stands for an
  // ordinary unload.
  DllMain(nullptr, AttachReason::ProcessDetach, this);
  EXPECT_NE(os::LiveHeapBlocks(), 0u);
  DllMain(nullptr, AttachReason::ProcessDetach, nullptr);

  // Attaching allocates at least twice, and the failure of either allocation must make it return
  // false. The attach after the loop shows that neither attempt left a state that blocks a later
  // one.
  for (size_t successes : {0, 1}) {
    os::FailHeapAllocationAfter(successes);
    EXPECT_FALSE(DllMain(nullptr, AttachReason::ProcessAttach, nullptr));
  }
  EXPECT_TRUE(DllMain(nullptr, AttachReason::ProcessAttach, nullptr));
}

// Fails every allocation of an open in turn, then its queries to the runtime, and compares the
// live heap blocks each time with the count from before.
TEST_F(AdapterTest, AFailedOpenLeavesNothingBehind) {
  nodes.push_back(nodes[0]);
  os::SetCommandLine("game.exe editor");
  const size_t liveBlocks = os::LiveHeapBlocks();
  // The loop needs no bound: each round lets one more allocation through, until an open finishes
  // with the failure still waiting. That open made all its allocations and is the one that
  // succeeds.
  for (size_t successes = 0;; ++successes) {
    os::FailHeapAllocationAfter(successes);
    const HResult result = Open();
    if (os::HeapFailurePending()) break;
    EXPECT_TRUE(Failed(result) && !adapter) << successes;
    EXPECT_EQ(os::LiveHeapBlocks(), liveBlocks) << successes;
  }
  // Takes back the failure that was not used up, which would otherwise strike a later allocation.
  os::FailHeapAllocationAfter(std::nullopt);
  EXPECT_TRUE(adapter);

  // An open makes at least six queries, and a failure of any of these reaches the caller as
  // AccessDenied. The block count also shows that the adapter opened above is gone by then.
  for (u32 successes = 0; successes < 6; ++successes) {
    queriesBeforeFailure = successes;
    EXPECT_EQ(Open(), HResult::AccessDenied);
    EXPECT_EQ(os::LiveHeapBlocks(), liveBlocks);
  }
}

TEST_F(AdapterTest, KeepsItsOwnCopyOfTheRuntimesCallbacks) {
  ASSERT_EQ(Open(), HResult::Ok);
  const auto query = runtimeCallbacks.queryAdapterInfo;
  // The runtime's table is changed after the open; an adapter that kept a pointer to it would now
  // see the null.
  runtimeCallbacks.queryAdapterInfo = nullptr;
  EXPECT_EQ(Ddi().Parent().Callbacks().queryAdapterInfo, query);
}

TEST_F(AdapterTest, CopesWithOddRecords) {
  // A reported count of 0 is taken as one GPU, and a registry path without a terminator must not
  // stop the open. Counts of 5 and of ~0 are refused below.
  reportedNodeCount = 0;
  std::ranges::fill(nodes[0].caps.registryPath, 'S');
  ASSERT_EQ(Open(), HResult::Ok);
  EXPECT_EQ(Ddi().GpuCount(), 1u);
  for (u32 count : {5u, ~0u}) {
    reportedNodeCount = count;
    EXPECT_EQ(Open(), HResult::Fail);
  }
  // Back to a valid count, so that the unknown GPU family alone causes the refusal.
  reportedNodeCount = 1;
  nodes[0].caps.gpuFamily = 9;
  EXPECT_EQ(Open(), HResult::Fail);
}

TEST_F(AdapterTest, OffersTheLevelsThatItsSettingsAllow) {
  using L = InterfaceLevel;
  // The default row comes first, before a setting is stored. It stops at D3d11_2, and D3d12
  // appears from \"6\" on. D3d10 is offered even for \"0\", and \"9\" offers no more than \"6\".
  const std::pair<const char*, std::vector<L>> kCases[] = {
      {nullptr, {L::D3d10, L::D3d10_1, L::D3d11, L::D3d11_1, L::D3d11_2}},
      {"0", {L::D3d10}},
      {"1", {L::D3d10}},
      {"2", {L::D3d10, L::D3d10_1}},
      {"4", {L::D3d10, L::D3d10_1, L::D3d11, L::D3d11_1}},
      {"6", {L::D3d10, L::D3d10_1, L::D3d11, L::D3d11_1, L::D3d11_2, L::D3d12}},
      {"9", {L::D3d10, L::D3d10_1, L::D3d11, L::D3d11_1, L::D3d11_2, L::D3d12}},
  };
  for (const auto& [highest, levels] : kCases) {
    if (highest) SetSetting(&SettingsBlock::maxInterfaceLevel, highest);
    ASSERT_EQ(Open(), HResult::Ok);
    const Adapter& opened = Ddi().Parent();
    EXPECT_TRUE(std::ranges::equal(opened.InterfaceLevels(), levels)) << (highest ? highest : "default");
  }

  const Adapter& opened = Ddi().Parent();
  EXPECT_EQ(opened.InterfaceVersion(), 0xB0020u);
  EXPECT_EQ(opened.BuildNumber(), 8u);
  const HwlKind kKinds[] = {HwlKind(1), HwlKind(2), HwlKind(3), HwlKind(4)};
  EXPECT_TRUE(std::ranges::equal(opened.HardwareKinds(), kKinds));
}

TEST_F(AdapterTest, LetsItsSettingsTakeTheExtendedPipelineAway) {
  // Just \"0\" takes the pipeline away; other numbers, even 7, leave it on. Flag0 does not depend
  // on the setting.
  const std::pair<const char*, bool> kCases[] = {{nullptr, true}, {"0", false}, {"1", true}, {"2", true}, {"7", true}};
  for (const auto& [mode, extended] : kCases) {
    if (mode) SetSetting(&SettingsBlock::extendedPipelineMode, mode);
    ASSERT_EQ(Open(), HResult::Ok);
    const Flags<AdapterFlag> flags = Ddi().Parent().AdapterFlags();
    EXPECT_TRUE(flags.Has(AdapterFlag::Flag0)) << (mode ? mode : "default");
    EXPECT_EQ(flags.Has(AdapterFlag::ExtendedPipeline), extended) << (mode ? mode : "default");
  }
}

TEST_F(AdapterTest, AnswersCapabilities) {
  ASSERT_EQ(Open(), HResult::Ok);
  u32 count = 0;
  u64 version = 0;
  // The runtime calls twice: without an array to learn the count, then with room for that many
  // versions.
  EXPECT_EQ(funcs.getSupportedVersions(adapter, &count, nullptr), HResult::Ok);
  EXPECT_EQ(funcs.getSupportedVersions(adapter, &count, &version), HResult::Ok);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(version, 0x000C000200080000u);

  const u32 layout = 0x3FFF, unit0[2] = {0, 0}, unit1[2] = {0, 1};
  EXPECT_EQ(Caps(CapsType::TextureLayout, 2, HResult::Ok, &layout), (Words{383, 383}));
  EXPECT_EQ(Caps(CapsType::Memory, 3), (Words{0, 1, 0}));
  EXPECT_EQ(Caps(CapsType::RowMajorLayout, 5, HResult::Ok, unit0),
            (Words{0x1000008, 0x400040, 0x100FFFF, 0x800080, 1}));
  // The two inputs differ in their second word alone, and a 1 there is refused.
  Caps(CapsType::RowMajorLayout, 5, HResult::Fail, unit1);
  EXPECT_EQ(Caps(CapsType::Shader, 5), (Words{0, 1, 1, 1, 0}));
  // A size that does not match is refused before anything is written, so the 99s remain.
  EXPECT_EQ(Caps(CapsType::Shader, 4, HResult::Unexpected), Words(4, 99));
  EXPECT_EQ(Caps(CapsType::Options, 7), (Words{3, 0, 2, 0, 1, 1, 2}));
  EXPECT_EQ(Caps(CapsType::FeatureLevel, 1), Words{12});
  // This query writes its answer and still returns NotImplemented, so the status alone does not
  // tell whether the words changed.
  EXPECT_EQ(Caps(CapsType::AddressBits, 1, HResult::NotImplemented), Words{40});
  Caps(CapsType(999), 1, HResult::NotImplemented);

  // The second word of the longer answer is the number of patterns. The last valid index is one
  // less, and the count itself as an index is refused below.
  const u32 patternCount = Caps(CapsType::TextureLayout, 4)[1], lastPattern = patternCount - 1;
  EXPECT_NE(Caps(CapsType::SwizzlePattern, 26, HResult::Ok, &lastPattern)[1], 0u);
  Caps(CapsType::SwizzlePattern, 26, HResult::InvalidArg, &patternCount);
  Caps(CapsType::SwizzlePattern, 25, HResult::Unexpected, &lastPattern);

  SetSetting(&DdiSettings::virtualAddressingEnable, "0");
  // The adapter must be opened again for the changed setting to take effect.
  ASSERT_EQ(Open(), HResult::Ok);
  Caps(CapsType::Memory, 3, HResult::Fail);
  EXPECT_FALSE(Ddi().Settings().residencyCallsEnable);
}

TEST_F(AdapterTest, OffersTheLeastOfItsGpus) {
  UseChip(130, 20);
  ASSERT_EQ(Open(), HResult::Ok);
  EXPECT_EQ(Caps(CapsType::Shader, 5)[0], 2u);

  nodes.push_back(nodes[0]);
  UseChip(110, 0);
  // The two records trade places, so the answers below cannot simply be those of the first GPU.
  std::swap(nodes[0], nodes[1]);
  ASSERT_EQ(Open(), HResult::Ok);
  EXPECT_EQ(Caps(CapsType::Shader, 5)[0], 0u);
  EXPECT_EQ(Caps(CapsType::FeatureLevel, 1), Words{11});
  EXPECT_EQ(Caps(CapsType::Options, 7)[2], 1u);
  EXPECT_FALSE(Ddi().Settings().pagedTilesByDefault);
}

TEST(ResultCodes, ReachTheRuntimeAsItsOwn) {
  // Several statuses share one result, so the runtime cannot tell them apart: 6, 7, 8, 10 and 11
  // all become InvalidArg.
  const std::pair<u32, HResult> kCases[] = {
      {0, HResult::Ok},          {1, HResult::Fail},        {2, HResult::OutOfMemory}, {5, HResult::Fail},
      {6, HResult::InvalidArg},  {7, HResult::InvalidArg},  {8, HResult::InvalidArg},  {9, HResult::Fail},
      {10, HResult::InvalidArg}, {11, HResult::InvalidArg}, {12, kFormatNotSupported}, {13, HResult::Fail},
  };
  for (const auto& [status, result] : kCases) EXPECT_EQ(ResultToHresult(Status(status)), result) << status;
}

TEST_F(AdapterTest, RefusesTablesThatDoNotFit) {
  ASSERT_EQ(Open(), HResult::Ok);
  // Both pointers are null, so a refusal has to come before anything is written through them.
  const auto fill = [&](DdiTableType type, size_t size, u32 listType = 0) {
    return funcs.fillDdiTable(adapter, type, nullptr, size, listType, nullptr);
  };
  EXPECT_EQ(fill(DdiTableType::Device, 711), HResult::InvalidArg);
  EXPECT_EQ(fill(DdiTableType::CommandList, 407), HResult::InvalidArg);
  // The size is accepted for this table, which leaves the list type 2 as the reason for the
  // refusal.
  EXPECT_EQ(fill(DdiTableType::CommandList, 408, 2), HResult::InvalidArg);
  EXPECT_EQ(fill(DdiTableType::CommandQueue, 55), HResult::InvalidArg);
  EXPECT_EQ(fill(DdiTableType::Dxgi, 167), HResult::InvalidArg);
  EXPECT_EQ(fill(DdiTableType(4), 1000), HResult::Fail);
}

TEST_F(AdapterTest, KeepsTheSiblingLibraryUntilItCloses) {
  ASSERT_EQ(Open(), HResult::Ok);
  const auto load = [&] { return Ddi().Parent().LoadSiblingDevice({}, nullptr); };
  EXPECT_EQ(load(), HResult::Fail);
  os::AddModuleExport(kSiblingLibrary, "", nullptr);
  EXPECT_EQ(load(), HResult::NoInterface);
  // Stands in for the sibling's entry point and returns Ok only if the record names the served GPU
  // family and revision 20, so the final load also checks what the adapter passes on.
  SiblingCreateDevice* create = [](SiblingCreateRecord* record, SiblingFuncs*) {
    return record->caps->gpuFamily == kServedGpuFamily && record->chips->revision == 20 ? HResult::Ok : HResult::Fail;
  };
  os::AddModuleExport(kSiblingLibrary, kSiblingCreateDeviceExport, reinterpret_cast<void*>(create));
  EXPECT_EQ(load(), HResult::Ok);
  // The module was found by two loads, yet it is held once, and it stays until the adapter closes.
  EXPECT_EQ(os::LoadedModules(), 1u);
  Close();
  EXPECT_EQ(os::LoadedModules(), 0u);
}

}  // namespace
}  // namespace qor
