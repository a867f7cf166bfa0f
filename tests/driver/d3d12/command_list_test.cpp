/*
 * Records command lists through the runtime's function table, then judges the driver either by the
 * dwords it added to a stream or by the memory left after a queue has executed the list. Most
 * tests run on the CommandLists fixture once per chip profile, and many reach past the table into
 * the list's Hwl object to commit arguments, draw or flush directly. Settings have to be changed
 * before the first call of Device(), which opens the driver and keeps it for the rest of the test.
 * Dword checks need the whole recording in one chunk, so room is reserved first and the stream
 * positions before and after are compared. Drawing tests share ShaderlessList or a pipeline
 * without shaders, some with predication that makes the GPU skip the draws. The two Barriers tests
 * need no device, because they compare pure functions.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <numeric>
#include <set>
#include <thread>

#include "driver/d3d12/cmdlist/barriers.h"
#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/entry_points.h"
#include "driver/d3d12/pipeline/graphics/graphics_pipeline.h"
#include "driver/d3d12/resource/heap.h"
#include "driver/d3d12/resource/resource.h"
#include "driver/d3d12/resource/views.h"
#include "driver/memory/vid_mem_manager.h"
#include "host/runtime/pipeline.h"
#include "tests/driver/d3d12/command_fixture.h"
#include "tests/support/packet_decoder.h"
#include "tests/support/trace_capture.h"

namespace qor {
namespace {

using ddi::CommandListFuncs;
using host::QueueType;
using test::Inside;
using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using testing::Not;

// Visibility keeps its default here; a test that wants the constants in one stage's registers only
// narrows it on the returned parameter, before the root signature is built from it.
ddi::RootParameter Constants(u32 shaderRegister, u32 count) {
  ddi::RootParameter parameter{.type = ddi::RootParameterType::Constants};
  parameter.constants = {shaderRegister, 0, count};
  return parameter;
}

// Adds a root signature with one parameter on each side of the spill limit, and a way to snapshot
// the committed compute arguments on the GPU and read them back as one flat vector of 3 + 20 = 23
// values.
class CommandLists : public test::CommandTest {
 protected:
  // Parameter 0 stays in registers, and parameter 1 spills.
  static constexpr u32 kInRegisters = 3, kSpilled = 20;
  // Calls Device(), so it opens the driver: a test that changes a setting has to do so before it
  // asks for this signature.
  host::RootSignature SpillingSignature() {
    return {Device(), std::array{Constants(0, kInRegisters), Constants(1, kSpilled)}};
  }

  // Stands in for a dispatch. Both commits must come before the registers are copied, since they
  // bring the user data up to date. The copy takes 3 + 2 = 5 registers, the constants of parameter
  // 0 followed by the two halves of the address of the spilled table, so a snapshot fills 20 bytes
  // at the destination and snapshots 64 bytes apart do not overlap.
  static void SaveComputeArguments(host::CommandList& list, GpuAddress destination) {
    Inside(list).Root(BindPoint::Compute).Commit(kComputeStageOnly);
    Inside(list).Hwl().Arguments().CommitComputeTables();
    SaveShRegs(list, pm4::ShReg::ComputeUserData + kFirstRootUserData, kInRegisters + 2, destination);
    Inside(list).Hwl().Arguments().BalanceCounters();
  }

  // As a shader would have seen them.
  std::vector<u32> SavedArguments(GpuAddress saved) {
    // Undoes SaveComputeArguments: three constants come straight from the snapshot, then the table
    // address at byte 12, low half first, is followed to the 20 spilled values. Since the table
    // itself is read only now, after execution, a driver that reused one table for two snapshots
    // would show the later contents in both.
    std::vector<u32> values = Read(saved, kInRegisters);
    const std::vector<u32> pointer = Read(saved + 4 * kInRegisters, 2);
    for (u32 value : Read(Make64(pointer[0], pointer[1]), kSpilled)) values.push_back(value);
    return values;
  }

  // Decides bits that differ by chip in expected packets: 0x1801 instead of 0x1 for the index
  // type, and bit 18 in the control word of the cache flushes.
  bool HasWriteBackCache() { return GetParam().family >= 130; }
};
QOR_ON_EACH_CHIP(CommandLists);

// Takes three snapshots in one recording: the first values, one spilled constant changed, and
// everything cleared. The change must give the second snapshot a table of its own, or the first
// would read 0 at index 10 as well.
TEST_P(CommandLists, EachDispatchSeesTheArgumentsOfItsTime) {
  const host::RootSignature signature = SpillingSignature();
  const host::Resource saved(Device(), host::BufferDesc(256));
  for (QueueType type : {QueueType::Direct, QueueType::Compute}) {
    std::vector<u32> first(kInRegisters + kSpilled);
    // Counts up from 0xDEADBEEF, so every value differs from its neighbours and from 0; a shifted
    // or cleared argument cannot pass for the right one.
    std::iota(first.begin(), first.end(), 0xDEADBEEF);
    host::CommandList list(Device(), type);
    list.Call(&CommandListFuncs::setComputeRootSignature, signature);
    list.Call(&CommandListFuncs::setComputeRootConstants, 0, kInRegisters, first.data(), 0);
    list.Call(&CommandListFuncs::setComputeRootConstants, 1, kSpilled, &first[kInRegisters], 0);
    SaveComputeArguments(list, saved.Address());
    std::vector<u32> second = first;
    // The assignment inside the call changes the expected vector and passes the same value on.
    // Constant 7 of parameter 1 is entry 3 + 7 = 10 of the flat vector.
    list.Call(&CommandListFuncs::setComputeRootConstant, 1, second[kInRegisters + 7] = 0, 7);
    SaveComputeArguments(list, saved.Address() + 64);
    list.Call(&CommandListFuncs::clearRootArguments);
    SaveComputeArguments(list, saved.Address() + 128);
    list.Close();
    host::Queue(Device(), type).Execute({list});
    EXPECT_EQ(SavedArguments(saved.Address()), first);
    EXPECT_EQ(SavedArguments(saved.Address() + 64), second);
    EXPECT_THAT(SavedArguments(saved.Address() + 128), testing::Each(0));
  }
}

// The bundle sets one constant of each parameter and takes the other 21 from the list. Its own two
// values then stay in force in the list, so the expectations after the bundle start from the
// bundle's values.
TEST_P(CommandLists, ABundleInheritsWhatItDoesNotSetAndLeavesWhatItDoes) {
  // Families divisible by ten, such as 110 and 130, run with the setting on and the others with it
  // off, so one test body covers both ways.
  SetSetting(&HwlZuSettings::useConstantEngine, GetParam().family % 10 ? "0" : "1");
  const host::RootSignature signature = SpillingSignature();
  const host::Resource saved(Device(), host::BufferDesc(256));
  std::vector<u32> values(kInRegisters + kSpilled);
  std::iota(values.begin(), values.end(), 1);

  host::CommandList list(Device()), bundle(Device(), QueueType::Direct, ddi::CommandListType::Bundle);
  list.Call(&CommandListFuncs::setComputeRootSignature, signature);
  list.Call(&CommandListFuncs::setComputeRootConstants, 0, kInRegisters, values.data(), 0);
  list.Call(&CommandListFuncs::setComputeRootConstants, 1, kSpilled, &values[kInRegisters], 0);
  bundle.Call(&CommandListFuncs::setComputeRootSignature, signature);
  bundle.Call(&CommandListFuncs::setComputeRootConstant, 0, values[1] = 0, 1);
  bundle.Call(&CommandListFuncs::setComputeRootConstant, 1, values[kInRegisters + 4] = 99, 4);
  SaveComputeArguments(bundle, saved.Address());
  bundle.Close();
  list.Call(&CommandListFuncs::executeBundle, bundle);

  // Starts from what the bundle saw, including its 0 and its 99. The next call sets constant 1
  // back to 2, the value that the list itself had sent before the bundle; a list that still
  // believed its own old value would drop the write as unchanged, and the register would keep the
  // bundle's 0.
  std::vector<u32> after = values;
  list.Call(&CommandListFuncs::setComputeRootConstant, 0, after[1] = 2, 1);
  list.Call(&CommandListFuncs::setComputeRootConstant, 1, after[kInRegisters] = 77, 0);
  SaveComputeArguments(list, saved.Address() + 64);
  list.Close();
  host::Queue(Device()).Execute({list});
  EXPECT_EQ(SavedArguments(saved.Address()), values);
  EXPECT_EQ(SavedArguments(saved.Address() + 64), after);
}

// The bundle is recorded once, with constant 1 of the spilled parameter set and constant 0 left to
// the list, and runs twice with different values of the latter. A table filled while the bundle is
// recorded could hold neither 1 nor 2, so each run has to fill it anew.
TEST_P(CommandLists, EachExecutionOfABundleSeesItsOwnInheritedArguments) {
  const host::RootSignature signature = SpillingSignature();
  const host::Resource seen(Device(), host::BufferDesc(256));
  host::CommandList list(Device()), bundle(Device(), QueueType::Direct, ddi::CommandListType::Bundle);
  bundle.Call(&CommandListFuncs::setComputeRootSignature, signature);
  bundle.Call(&CommandListFuncs::setComputeRootConstant, 1, 9, 1);
  // Embeds four dwords only to learn where the stream's embedded data stands. The next thing
  // embedded begins 16 bytes further on, which is how the bundle can copy from its table without
  // being told the table's address. Nothing else may be embedded between here and the commits.
  const GpuAddress before = Inside(bundle).Hwl().Embed(4).address;
  Inside(bundle).Root(BindPoint::Compute).Commit(kComputeStageOnly);
  Inside(bundle).Hwl().Arguments().CommitComputeTables();
  Inside(bundle).Hwl().CopyGpuData(seen.Address(), before + 16, 8);  // the table is embedded next
  bundle.Close();

  list.Call(&CommandListFuncs::setComputeRootSignature, signature);
  for (u32 run : {1, 2}) {
    list.Call(&CommandListFuncs::setComputeRootConstant, 1, run, 0);
    list.Call(&CommandListFuncs::executeBundle, bundle);
    // Each run of the bundle writes its first two table values to the same eight bytes at the
    // start of the buffer, so the list moves them to 8 or 16 before the next run overwrites them.
    Inside(list).Hwl().CopyGpuData(seen.Address() + 8 * run, seen.Address(), 8);
  }
  list.Close();
  host::Queue(Device()).Execute({list});
  EXPECT_THAT(Read(seen.Address() + 8, 4), ElementsAre(1, 9, 2, 9));
}

TEST_P(CommandLists, OnlyChangedGraphicsArgumentsAreSent) {
  ddi::RootParameter parameter = Constants(0, 2);
  // With the constants visible to one stage, a changed constant costs one register write; the
  // expected packets below count on that.
  parameter.visibility = ddi::ShaderVisibility::Pixel;
  const host::RootSignature signature(Device(), {&parameter, 1});
  host::CommandList list(Device());
  list.Call(&CommandListFuncs::setGraphicsRootSignature, signature);
  const auto send = [&](u32 value) {
    return Recorded(list, [&] {
      list.Call(&CommandListFuncs::setGraphicsRootConstant, 0, value, 1);
      Inside(list).Root(BindPoint::Graphics).Commit(kAllGraphicsStages);
    });
  };
  // The first commit sends both constants, the unset one as 0, because the registers' contents are
  // not known yet. After that a repeated value sends nothing, and a new value sends only its own
  // register, 0x11.
  EXPECT_THAT(send(0xDEADBEEF), ElementsAre(0xC0017600, 0x10, 0, 0xC0017600, 0x11, 0xDEADBEEF));
  EXPECT_THAT(send(0xDEADBEEF), IsEmpty());
  EXPECT_THAT(send(4), ElementsAre(0xC0017600, 0x11, 4));
}

// The value dword of the last write of a context register.
u32* LastContextValue(std::span<u32> words, pm4::ContextReg reg) {
  // Looks at every dword in turn and keeps the last match, or null if there is none. A register is
  // found only where it is the first one of its packet. The pointer leads into the words given, so
  // over a live stream it also shows values that the list rewrites later.
  u32* value = nullptr;
  for (size_t i = 0; i + 2 < words.size(); ++i) {
    // A packet header has 3 in its top two bits and the opcode in bits 8 to 15: 0xC0016900 gives
    // opcode 0x69. The next dword names the register in its low 16 bits, and the value follows.
    const bool setsContext = (words[i] >> 8 & 0xFF) == ToUnderlying(pm4::Opcode::SetContextReg);
    if (words[i] >> 30 == 3 && setsContext && Bits<0, 16>(words[i + 1]) == ToUnderlying(reg)) value = &words[i + 2];
  }
  return value;
}

// A list that has bound an empty root signature and a pipeline without shaders.
struct ShaderlessList {
  // The initializers run in the order in which the members are declared, which the class depends
  // on: the pipeline is built from the signature and the GPU, and hwl refers into the list.
  explicit ShaderlessList(host::Device& device)
      : signature(device, {}),
        gpu(DeviceOf(device.Handle()).Gpu(0)),
        pipeline(gpu, *ObjectOf<DdiDescriptorLayout>(ddi::HRootSignature(signature))),
        list(device),
        hwl(Inside(list).Hwl()) {
    // The signature goes in through the function table, but the pipeline is handed straight to the
    // hardware layer, as it is an object of that layer with no runtime handle.
    list.Call(&CommandListFuncs::setGraphicsRootSignature, signature);
    hwl.SetGraphicsPipeline(pipeline);
  }

  // Keep the signature and pipeline above the list: members are destroyed in reverse order, so
  // both outlive the list that has them bound.
  const host::RootSignature signature;
  HwlZuDevice& gpu;
  const HwlZuGfxPso pipeline;
  host::CommandList list;
  HwlZuCmdList& hwl;
};

// A patch list sizes its primitive groups by its control points; small draws shrink the groups of a list at its end.
TEST_P(CommandLists, PrimitiveGroupsFollowControlPointsAndDrawSizes) {
  using pm4::ContextReg;
  SetSetting(&HwlZuSettings::switchOnEndOfPacket, "0");
  ShaderlessList shaderless(Device());
  HwlZuDevice& gpu = shaderless.gpu;
  host::CommandList& list = shaderless.list;
  HwlZuCmdList& hwl = shaderless.hwl;
  const auto valueOf = LastContextValue;
  // Unlike Recorded, this returns a view of the stream itself and no copy, so that a pointer found
  // in it can be read again after Close has rewritten the value. The 512 dwords reserved up front
  // keep the body within one chunk, without which the two positions would not delimit one range.
  const auto record = [&](auto body) {
    u32* begin = hwl.Main(512).Position();
    body();
    return std::span(begin, hwl.Main(0).Position());
  };

  const std::span patches = record([&] { hwl.SetPrimitiveTopology(pm4::PrimitiveType::PatchList, 3); });
  ASSERT_TRUE(valueOf(patches, ContextReg::PrimitiveGrouping) && valueOf(patches, ContextReg::HullConfig));
  // The field holds the size less one. With 3 control points a patch list gets 256 / 3 = 85
  // patches in a group, written as 84.
  EXPECT_EQ((Bits<0, 16>(*valueOf(patches, ContextReg::PrimitiveGrouping))), 256u / 3 - 1);
  EXPECT_EQ((Bits<8, 6>(*valueOf(patches, ContextReg::HullConfig))), 3u);
  // The same topology with the same control points changes no register, so nothing at all is
  // recorded.
  EXPECT_TRUE(record([&] { hwl.SetPrimitiveTopology(pm4::PrimitiveType::PatchList, 3); }).empty());

  u32* grouping = valueOf(record([&] { hwl.SetPrimitiveTopology(pm4::PrimitiveType::TriangleList); }),
                          ContextReg::PrimitiveGrouping);
  ASSERT_TRUE(grouping);
  // Four draws of a single triangle each are the small draws that make Close shrink the groups.
  // The pointer taken above is read only after Close, because the value in the stream is rewritten
  // in place.
  for (u32 draw = 0; draw < 4; ++draw) hwl.DrawInstanced(3, 1, 0, 0, Predicated::No);
  list.Close();
  const u32 groupSize = gpu.Settings().primitiveGroupSize;
  // The group size is divided by the number of engines, kept at 1 or more, and stored less one.
  // For example, a setting of 128 on a chip with 4 engines would give 128 >> 2 = 32, written as
  // 31.
  EXPECT_EQ((Bits<0, 16>(*grouping)), std::max(groupSize >> Log2(gpu.Chip().engineCount), 1u) - 1);
}

// The small draws before the end of a chunk shrink the groups that the chunk sets, whatever draws follow.
TEST_P(CommandLists, PrimitiveGroupsAreSettledWhereTheirChunkEnds) {
  SetSetting(&HwlZuSettings::switchOnEndOfPacket, "0");
  ShaderlessList shaderless(Device());
  HwlZuDevice& gpu = shaderless.gpu;
  host::CommandList& list = shaderless.list;
  HwlZuCmdList& hwl = shaderless.hwl;
  u32* begin = hwl.Main(512).Position();
  hwl.SetPrimitiveTopology(pm4::PrimitiveType::TriangleList);
  u32* grouping = LastContextValue(std::span(begin, hwl.Main(0).Position()), pm4::ContextReg::PrimitiveGrouping);
  ASSERT_TRUE(grouping);
  for (u32 draw = 0; draw < 4; ++draw) hwl.DrawInstanced(3, 1, 0, 0, Predicated::No);
  constexpr u32 kPadding = 16;
  // Fills the chunk with 16-dword blocks of padding. As long as the position advances by exactly
  // 16, the stream is still in the same chunk; any other distance means that the last block went
  // into a new one, and the loop ends there.
  for (u32* last = hwl.Main(0).Position();;) {
    hwl.Main(kPadding).Nop(kPadding);
    u32* now = hwl.Main(0).Position();
    if (now != last + kPadding) break;
    last = now;
  }
  const u32 groupSize = gpu.Settings().primitiveGroupSize;
  // Each of these draws has 4 * groupSize triangles, four full groups, and lands in the new chunk.
  // If they counted towards the earlier chunk, its groups would stay large and the check below
  // would fail.
  for (u32 draw = 0; draw < 4; ++draw) hwl.DrawInstanced(4 * groupSize * 3, 1, 0, 0, Predicated::No);
  list.Close();
  EXPECT_EQ((Bits<0, 16>(*grouping)), std::max(groupSize >> Log2(gpu.Chip().engineCount), 1u) - 1);
}

// A type that the register does not draw leaves its field 0.
TEST_P(CommandLists, APrimitiveTypeOutsideTheDrawnOnesIsWrittenAsNone) {
  ShaderlessList shaderless(Device());
  HwlZuCmdList& hwl = shaderless.hwl;
  // A drawn type goes first so that the next call is a change that has to be sent. That takes one
  // packet of three dwords, header, register and value, and the value at index 2 must be 0.
  hwl.SetPrimitiveTopology(pm4::PrimitiveType::TriangleList);
  const std::vector<u32> written =
      Recorded(shaderless.list, [&] { hwl.SetPrimitiveTopology(pm4::PrimitiveType::Type19); });
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[2], 0u);
}

// The oldest family is sent the index type with every index buffer, also one that it has already.
TEST_P(CommandLists, AnUnchangedIndexBufferResendsItsTypeOnlyOnTheOldestFamily) {
  ShaderlessList shaderless(Device());
  HwlZuCmdList& hwl = shaderless.hwl;
  const u32 typeWord = HasWriteBackCache() ? 0x1801 : 0x1;
  const IndexBuffer buffer{0x4000, 10, pm4::IndexType::Uint32};
  EXPECT_THAT(Recorded(shaderless.list, [&] { hwl.SetIndexBuffer(buffer); }), ElementsAre(0xC0002A00, typeWord));
  const std::vector<u32> again = Recorded(shaderless.list, [&] { hwl.SetIndexBuffer(buffer); });
  // The address and count change but the type does not. Binding a buffer records only the type,
  // while address and count wait for the draw that uses them, so on newer chips this records
  // nothing.
  const std::vector<u32> moved = Recorded(shaderless.list, [&] { hwl.SetIndexBuffer({0x8000, 4, buffer.type}); });
  if (shaderless.gpu.Has(ChipTrait::OldPacketSet)) {
    EXPECT_THAT(again, ElementsAre(0xC0002A00, typeWord));
    EXPECT_THAT(moved, ElementsAre(0xC0002A00, typeWord));
  } else {
    EXPECT_THAT(again, IsEmpty());
    EXPECT_THAT(moved, IsEmpty());
  }
}

// A bundle is handed the list's index buffer in the registers whatever pipeline it binds, or none.
TEST_P(CommandLists, ABundleFindsTheListsIndexBufferWhateverItBinds) {
  ShaderlessList shaderless(Device());
  HwlZuCmdList& hwl = shaderless.hwl;
  // Gives the opcodes of the packets that the list records to run a bundle. The bundle used here
  // is empty, so whatever index state appears comes from the list and not from anything the bundle
  // asked for.
  const auto opcodesOf = [&](const HwlZuCmdList& bundle) {
    std::vector<u32> opcodes;
    for (const test::Packet& packet :
         test::DecodePackets(Recorded(shaderless.list, [&] { hwl.ExecuteBundle(bundle, false); }))) {
      opcodes.push_back(packet.opcode);
    }
    return opcodes;
  };
  host::CommandList empty(Device(), QueueType::Direct, ddi::CommandListType::Bundle);
  empty.Close();
  constexpr u32 kIndexType = 0x2A, kIndexBase = 0x26, kIndexBufferSize = 0x13;
  EXPECT_THAT(opcodesOf(Inside(empty).Hwl()), Not(Contains(kIndexType))) << "no index buffer yet";
  hwl.SetIndexBuffer({0x4000, 10, pm4::IndexType::Uint32});
  const std::vector<u32> opcodes = opcodesOf(Inside(empty).Hwl());
  const std::vector<u32> indexState{kIndexType, kIndexBase, kIndexBufferSize};
  // The search wants the three opcodes next to each other and in this order: type, base, size. A
  // search without a match begins at the end, which is what the comparison rules out.
  EXPECT_NE(std::ranges::search(opcodes, indexState).begin(), opcodes.end());
}

// The list that a reset list follows on the GPU may have left any index type, so each recording sends its own, also
// the type that the last recording used, and also where draws of vertices do not send it again.
TEST_P(CommandLists, EachRecordingSendsTheIndexTypeOfItsFirstIndexBuffer) {
  SetSetting(&HwlZuSettings::resendIndexType, "0");
  ShaderlessList shaderless(Device());
  HwlZuCmdList& hwl = shaderless.hwl;
  const u32 typeWord = HasWriteBackCache() ? 0x1801 : 0x1;
  const IndexBuffer buffer{0x4000, 10, pm4::IndexType::Uint32};
  hwl.SetIndexBuffer(buffer);
  shaderless.list.Close();
  // The hwl reference taken before the reset is still used after it, so Reset has to begin the new
  // recording on the same object. That object saw this very type last time and must still not
  // treat it as sent.
  shaderless.list.Reset();
  EXPECT_THAT(Recorded(shaderless.list, [&] { hwl.SetIndexBuffer(buffer); }), ElementsAre(0xC0002A00, typeWord));
}

// An indexed draw settles how the distributor switches before its instance count; a draw of vertices after it.
TEST_P(CommandLists, AnIndexedDrawSwitchesTheDistributorBeforeItsInstanceCount) {
  SetSetting(&HwlZuSettings::switchOnEndOfPacket, "1");
  constexpr u32 kNumInstances = 0xC0002F00;
  for (const bool indexed : {false, true}) {
    ShaderlessList shaderless(Device());
    HwlZuCmdList& hwl = shaderless.hwl;
    hwl.SetPrimitiveTopology(pm4::PrimitiveType::TriangleList);
    hwl.SetIndexBuffer({0x4000, 1000});
    std::vector<u32> written = Recorded(shaderless.list, [&] {
      if (indexed) return hwl.DrawIndexedInstanced(600, 2, 0, 0, 0);
      hwl.DrawInstanced(600, 2, 0, 0);
    });
    // Finds the instance count packet by its header. Both this iterator and the grouping pointer
    // below lead into the same vector, so comparing them tells which packet was written first.
    const auto instances = std::ranges::find(written, kNumInstances);
    ASSERT_NE(instances, written.end()) << indexed;
    const u32* grouping = LastContextValue(written, pm4::ContextReg::PrimitiveGrouping);
    // Chips with at most two engines need not write the grouping register at the draw, so there is
    // no order to check on them.
    if (shaderless.gpu.Chip().engineCount <= 2) continue;
    ASSERT_TRUE(grouping) << indexed;
    EXPECT_EQ(grouping < &*instances, indexed);
  }
}

// The driver's own draw is one instance, and leaves the application's draw offsets and tables where they are.
TEST_P(CommandLists, AnInternalDrawSendsOneInstanceAndNoArguments) {
  SetSetting(&HwlZuSettings::switchOnEndOfPacket, "0");
  ShaderlessList shaderless(Device());
  HwlZuCmdList& hwl = shaderless.hwl;
  hwl.SetPrimitiveTopology(pm4::PrimitiveType::TriangleList);
  // Leaves an instance count of 2 and draw offsets of 10 and 7 behind. The internal draw then has
  // to set the count to 1 but must send no offset registers, and the second one finds the count at
  // 1 already and is a bare draw packet.
  hwl.DrawInstanced(3, 2, 10, 7, Predicated::No);
  EXPECT_THAT(Recorded(shaderless.list, [&] { hwl.DrawInternal(3, Predicated::No); }),
              ElementsAre(0xC0002F00, 1, 0xC0012D00, 3, 2));
  // The lowest bit of the header marks a packet as predicated, hence 0xC0012D01 here against
  // 0xC0012D00 above.
  EXPECT_THAT(Recorded(shaderless.list, [&] { hwl.DrawInternal(3, Predicated::Yes); }), ElementsAre(0xC0012D01, 3, 2));
}

// Checks in two ways: the registers and tables of two draws are saved by the GPU and read after
// execution, and the later draws are compared dword by dword to see what is left out when nothing
// has changed.
TEST_P(CommandLists, DrawsSendTheirVertexBuffersAndOffsets) {
  const host::RootSignature signature(Device(), {}, ddi::RootSignatureFlag::AllowInputLayout);
  const HwlZuGfxPso withoutShaders(DeviceOf(Device().Handle()).Gpu(0),
                                   *ObjectOf<DdiDescriptorLayout>(ddi::HRootSignature(signature)));
  host::Resource saved(Device(), host::BufferDesc(256), host::HeapType::Upload);
  // The first eight bytes are the predicate. Being 0, they make the GPU skip predicated draws
  // under EqualZero; the register copies are not predicated and still run. The snapshots start at
  // byte 16 to leave the predicate alone.
  saved.Write(std::array<u8, 8>{});
  host::CommandList list(Device());
  HwlZuCmdList& hwl = Inside(list).Hwl();
  // The GPU skips the draws themselves.
  list.Call(&CommandListFuncs::setPredication, {saved, 0}, ddi::PredicationOp::EqualZero);
  list.Call(&CommandListFuncs::setGraphicsRootSignature, signature);
  hwl.SetGraphicsPipeline(withoutShaders);
  hwl.SetPrimitiveTopology(pm4::PrimitiveType::TriangleList);
  for (u32 draw : {1, 2}) {
    const ddi::VertexBufferView view{0x1000 * draw, 64, 0};
    list.Call(&CommandListFuncs::setVertexBuffers, 0, 1, &view);
    hwl.DrawInstanced(3, 1, 10 * draw, 7);
    // Four registers are saved: the two halves of the vertex buffer table's address, then the
    // first vertex and the first instance.
    SaveShRegs(list, UserDataReg(pm4::HwStage::Vertex, kFirstRootUserData), 4, saved.Address() + 16 * draw);
  }
  EXPECT_THAT(Recorded(list, [&] { hwl.DrawInstanced(3, 0, 0, 0); }), IsEmpty());
  // Vertex 20 and instance 7 are what the second draw of the loop left, so only the draw packet is
  // sent. A draw of no instances, just above, records nothing.
  EXPECT_THAT(Recorded(list, [&] { hwl.DrawInstanced(3, 1, 20, 7); }), ElementsAre(0xC0012D01, 3, 2));
  hwl.SetIndexBuffer({0x4000, 10});
  // Starting at index 12 of 16-bit indices moves the address by 24 bytes, from 0x4000 to 0x4018.
  // The buffer has only 10 indices, so the number left to read is 0 and not 10 - 12 wrapped
  // around. The vertex and instance offsets are unchanged and not sent.
  EXPECT_THAT(Recorded(list, [&] { hwl.DrawIndexedInstanced(6, 1, 12, 20, 7); }),
              ElementsAre(0xC0042701, 0, 0x4018, 0, 6, 0));
  // An indirect draw takes its offsets and instance count from memory, so the list no longer knows
  // what the registers hold. The next draw has to send the offsets 20 and 7 and the count 1 again,
  // though they equal the last ones it sent itself.
  hwl.DrawIndirect(saved.Address(), {.stride = 16, .maxCount = 1});
  EXPECT_THAT(Recorded(list, [&] { hwl.DrawIndexedInstanced(6, 1, 0, 20, 7); }),
              ElementsAre(0xC0017600, 0x52, 20, 0xC0017600, 0x53, 7, 0xC0002F00, 1, 0xC0042701, 10, 0x4000, 0, 6, 0));
  list.Close();
  host::Queue(Device()).Execute({list});
  for (u32 draw : {1, 2}) {
    const std::vector<u32> registers = Read(saved.Address() + 16 * draw, 4);
    // The table entry begins with the buffer's address, low half first, and its third dword is 64,
    // the size of the view, whose stride is 0. Each draw has its own table, so the first still
    // shows 0x1000 after the second was recorded.
    EXPECT_THAT(Read(Make64(registers[0], registers[1]), 3), ElementsAre(0x1000 * draw, 0, 64));
    EXPECT_EQ(std::pair(registers[2], registers[3]), std::pair(10 * draw, 7u));
  }
}

// A view that the list holds already is not written again, but an empty slot is written each time it is asked for.
TEST_P(CommandLists, AnEmptyVertexBufferSlotIsWrittenEachTime) {
  SetSetting(&HwlZuSettings::useConstantEngine, "0");
  host::CommandList list(Device());
  const ddi::VertexBufferView view{0x1000, 64, 16};
  const auto set = [&](const ddi::VertexBufferView* views) {
    return Recorded(list, [&] { list.Call(&CommandListFuncs::setVertexBuffers, 0, 1, views); });
  };
  EXPECT_THAT(set(&view), Not(IsEmpty()));
  EXPECT_THAT(set(&view), IsEmpty());
  const std::vector<u32> empty = set(nullptr);
  EXPECT_THAT(empty, Not(IsEmpty()));
  // Comparing the words, and not just that there are some, shows that the repeated write is the
  // complete one.
  EXPECT_EQ(set(nullptr), empty);
}

// The vertex buffers that a bundle sets are bound after it, and so are those that it leaves alone.
TEST_P(CommandLists, AListKnowsTheVertexBuffersThatABundleLeft) {
  SetSetting(&HwlZuSettings::useConstantEngine, "0");
  const host::RootSignature signature(Device(), {}, ddi::RootSignatureFlag::AllowInputLayout);
  const HwlZuGfxPso withoutShaders(DeviceOf(Device().Handle()).Gpu(0),
                                   *ObjectOf<DdiDescriptorLayout>(ddi::HRootSignature(signature)));
  host::Resource saved(Device(), host::BufferDesc(256), host::HeapType::Upload);
  saved.Write(std::array<u8, 8>{});
  host::CommandList list(Device()), bundle(Device(), QueueType::Direct, ddi::CommandListType::Bundle);
  HwlZuCmdList& hwl = Inside(list).Hwl();
  // The GPU skips the draw, which has no shaders, but not the table that it reads.
  list.Call(&CommandListFuncs::setPredication, {saved, 0}, ddi::PredicationOp::EqualZero);
  // The list fills slots 0 and 1 and the bundle replaces slot 0 only. The three addresses differ,
  // so the table that the draw reads shows whose buffer is in the slot.
  const ddi::VertexBufferView mine[] = {{0x1000, 64, 16}, {0x2000, 64, 16}}, bundles{0x3000, 64, 16};
  const auto set = [&](u32 slot, const ddi::VertexBufferView& view) {
    return Recorded(list, [&] { list.Call(&CommandListFuncs::setVertexBuffers, slot, 1, &view); });
  };
  list.Call(&CommandListFuncs::setGraphicsRootSignature, signature);
  hwl.SetGraphicsPipeline(withoutShaders);
  hwl.SetPrimitiveTopology(pm4::PrimitiveType::TriangleList);
  list.Call(&CommandListFuncs::setVertexBuffers, 0, 2, mine);
  bundle.Call(&CommandListFuncs::setVertexBuffers, 0, 1, &bundles);
  bundle.Close();
  list.Call(&CommandListFuncs::executeBundle, bundle);
  // Setting what is already bound records nothing, so an empty recording proves that the list
  // knows the slot's contents: the bundle's buffer in slot 0, and its own still in slot 1.
  EXPECT_THAT(set(0, bundles), IsEmpty());
  EXPECT_THAT(set(1, mine[1]), IsEmpty());
  hwl.DrawInstanced(3, 1, 0, 0);
  SaveShRegs(list, UserDataReg(pm4::HwStage::Vertex, kFirstRootUserData), 2, saved.Address() + 16);
  // Putting the list's first buffer back must be recorded as a change, since the bundle's is the
  // one bound. The draw above keeps its own table, which still reads 0x3000 after execution.
  EXPECT_THAT(set(0, mine[0]), Not(IsEmpty()));
  list.Close();
  host::Queue(Device()).Execute({list});
  const std::vector<u32> table = Read(saved.Address() + 16, 2);
  EXPECT_EQ(Read(Make64(table[0], table[1]), 1)[0], 0x3000u);
}

// Every address gets its own write, once all earlier work is done: an end-of-pipe event on the graphics engine, a
// memory release on the compute engines that have one, a pair of fences on the copy engine.
TEST_P(CommandLists, EachAddressGetsAnEndOfPipeWriteOfItsOwn) {
  const host::Resource buffer(Device(), host::BufferDesc(256));
  // The third address lies right behind the eight bytes written at the first, and the addresses
  // are not in rising order, so a write that was too wide or merged with another would show.
  const std::array addresses{buffer.Address(), buffer.Address() + 64, buffer.Address() + 8};
  for (QueueType type : test::kQueueTypes) {
    host::CommandList list(Device(), type);
    CommandStreams& hwl = Inside(list).Hwl();
    // The writes must fit the current chunk.
    const auto position = [&](u32 room) {
      return type == QueueType::Copy ? hwl.Copy(room).Position() : hwl.Main(room).Position();
    };
    const u32* begin = position(64);
    // The high half differs for each queue type, so values left in the shared buffer by the
    // previous round cannot pass for this one's.
    hwl.WriteEndOfPipeValues(addresses, Make64(7, u32(type) + 1));
    const std::vector<u32> words(begin, const_cast<const u32*>(position(0)));
    // Compute engines use the release packet except on family 110, which falls back to the event
    // packet of the graphics engine.
    const bool releases = type == QueueType::Compute && GetParam().family != 110;
    const u32 each = type == QueueType::Copy ? 8 : releases ? 7 : 6;
    ASSERT_EQ(words.size(), 3 * each) << u32(type);
    if (type != QueueType::Copy) {
      // The first dword after one write must be the header of the next, which shows that each
      // address has a packet of its own. The count in bits 16 to 29 is the packet's length less
      // two: 5 for seven dwords, 4 for six.
      EXPECT_EQ(words[each], releases ? 0xC0054900 : 0xC0044700);
    }
    list.Close();
    host::Queue(Device(), type).Execute({list});
    for (GpuAddress address : addresses) EXPECT_THAT(Read(address, 2), ElementsAre(7, u32(type) + 1));
  }
}

// A copy of GPU memory holds back the packets after it unless it is told not to.
TEST_P(CommandLists, ACopyOfGpuDataWaitsForItsBytesUnlessToldNot) {
  host::CommandList list(Device());
  // With no value given, the copy is called without its last argument, so that the default itself
  // is tested and not a copy of it.
  const auto waits = [&](std::optional<bool> told) {
    const std::vector<u32> words = Recorded(list, [&] {
      told ? Inside(list).Hwl().CopyGpuData(0x2000, 0x1000, 64, pm4::Stage::Executor, *told)
           : Inside(list).Hwl().CopyGpuData(0x2000, 0x1000, 64);
    });
    EXPECT_EQ(words.size(), GetParam().family == 110 ? 6u : 7u);
    // The wait is bit 31 of a packet body dword, but family 110 uses a shorter packet, of six
    // dwords and not seven, in which that bit sits one dword further on.
    return Bit<31>(words.at(GetParam().family == 110 ? 2 : 1));
  };
  EXPECT_TRUE(waits(std::nullopt));
  EXPECT_TRUE(waits(true));
  EXPECT_FALSE(waits(false));
}

// A present hands the runtime the last of its sources and the queue's context, and marks the list as one that presents.
TEST_P(CommandLists, APresentNamesItsLastSourceAndMarksItsList) {
  const host::Resource first(Device(), host::BufferDesc(256)), last(Device(), host::BufferDesc(256));
  const host::Queue queue(Device());
  host::CommandList list(Device());
  EXPECT_FALSE(Inside(list).IsPresenting());
  const ddi::PresentSurface sources[] = {{first, 0}, {last, 0}};
  const ddi::PresentArgs args{sources, 2, {}};
  ddi::PresentResult result{};
  list.Call(&CommandListFuncs::present, queue, &args, &result);
  EXPECT_TRUE(Inside(list).IsPresenting());
  EXPECT_EQ(result.sourceAllocation, FindResourceAllocation(last, 0)->GetKernelHandle());
  // Makes the check above mean something: it could also pass if both buffers shared one
  // allocation.
  EXPECT_NE(result.sourceAllocation, FindResourceAllocation(first, 0)->GetKernelHandle());
  EXPECT_EQ(result.destinationAllocation, 0u);
  list.Close();
}

// A list for no engine, or without an allocator to record into, cannot be made; the runtime is handed the failure
// and null for its list, and its list the table of its type all the same, as a list that is made.
TEST_P(CommandLists, AListThatCannotBeMadeIsRefusedAndStillGetsItsTable) {
  using ddi::DeviceFuncs;
  // The caller owns the memory that driver objects live in: it asks for the size, hands over a
  // block, and must keep the block until the object is destroyed. The list's block is filled with
  // 0xAB so that a null found there afterwards must have been written by the driver.
  std::vector<std::byte> allocatorMemory(Device().Call(&DeviceFuncs::calcCommandAllocatorSize)),
      listMemory(Device().Call(&DeviceFuncs::calcCommandListSize), std::byte{0xAB});
  const auto storedList = [&] {
    void* stored = nullptr;
    std::memcpy(&stored, listMemory.data(), sizeof stored);
    return stored;
  };
  const ddi::HCommandAllocator allocator{allocatorMemory.data()};
  const ddi::CreateCommandAllocatorArgs allocatorArgs{ddi::CommandListType::Direct, ddi::QueueFlag::Graphics};
  ASSERT_EQ(Device().Call(&DeviceFuncs::createCommandAllocator, &allocatorArgs, allocator), HResult::Ok);
  const CommandListFuncs* table = nullptr;
  // No queue flag is given, so the list has no engine to record for. The allocator is valid, which
  // leaves the flags as the only cause of the failure.
  const ddi::CreateCommandListArgs args{{listMemory.data()}, &table, allocator, ddi::CommandListType::Direct, {}, 1};
  const RuntimeHandle directTable =
      DeviceOf(Device().Handle()).GetAdapter().CommandListTable(ddi::CommandListType::Direct);
  ASSERT_NE(directTable, nullptr);
  EXPECT_EQ(Device().Call(&DeviceFuncs::createCommandList, &args), HResult::Fail);
  EXPECT_EQ(storedList(), nullptr);
  EXPECT_EQ(table, directTable);
  table = nullptr;
  // Refills the block and clears the table pointer, otherwise the null and the table left by the
  // first failure would satisfy the checks of the second.
  std::fill(listMemory.begin(), listMemory.end(), std::byte{0xAB});
  const ddi::CreateCommandListArgs withoutAllocator{{listMemory.data()},      &table, {}, ddi::CommandListType::Direct,
                                                    ddi::QueueFlag::Graphics, 1};
  EXPECT_EQ(Device().Call(&DeviceFuncs::createCommandList, &withoutAllocator), HResult::Fail);
  EXPECT_EQ(storedList(), nullptr);
  EXPECT_EQ(table, directTable);
  table = nullptr;
  const ddi::CreateCommandListArgs made{{listMemory.data()},      &table, allocator, ddi::CommandListType::Direct,
                                        ddi::QueueFlag::Graphics, 1};
  ASSERT_EQ(Device().Call(&DeviceFuncs::createCommandList, &made), HResult::Ok);
  EXPECT_EQ(table, directTable);
  // The list goes before its allocator, as it is still open and recording with it.
  Device().Funcs().destroyCommandList(Device().Handle(), ddi::HCommandList{listMemory.data()});
  Device().Funcs().destroyCommandAllocator(Device().Handle(), allocator);
}

// The driver's own memory tells the kernel-mode driver what it holds: commands, views that shaders read, queries,
// fence words.
TEST_P(CommandLists, TheDriversOwnMemoryCarriesItsUsageClass) {
  const u64 adapter = DeviceOf(Device().Handle()).MemoryManager().AdapterKey();
  // The capture has to be running before tracing is switched on for the adapter, and the objects
  // are made and released inside the block that follows, while it is still on.
  const test::TraceCapture capture;
  ASSERT_EQ(TraceProviderAddAdapter(adapter, true, false), HResult::Ok);
  {
    host::CommandList list(Device());
    const host::DescriptorHeap views(Device(), ddi::DescriptorHeapType::CbvSrvUav, 4);
    const host::QueryHeap queries(Device(), ddi::QueryHeapType::Timestamp, 4);
    const host::Queue queue(Device(), QueueType::Compute);
    list.Close();
  }
  TraceProviderReleaseAdapter(adapter);
  // A set, since several allocations may share one usage. The check asks only that the four
  // expected pairs are present and allows others.
  std::set<std::pair<u32, u32>> usages;
  for (const test::AllocationUsage& usage : test::AllocationUsages(capture)) {
    usages.emplace(usage.usageFlags, usage.usageKind);
  }
  constexpr u32 kInternal = u32(UsageKind::Internal), kCombined = u32(UsageKind::Kind1);
  const std::pair<u32, u32> expected[] = {{(UsageClass(4) | UsageFlag::Flag22).Bits(), kCombined},
                                          {UsageClass(6).Bits(), kInternal},
                                          {UsageClass(8).Bits(), kInternal},
                                          {(UsageClass(7) | UsageFlag::Flag18).Bits(), kInternal}};
  for (const auto& usage : expected) EXPECT_TRUE(usages.contains(usage)) << std::hex << usage.first;
}

// Whether `call` waits while another thread holds `lock`, and returns once it lets go. A call that needs no lock
// returns however busy the machine is; one still running after half a second is taken to wait.
template <typename Call>
bool WaitsFor(Lock& lock, Call call) {
  constexpr auto kPatience = std::chrono::milliseconds(500);
  std::atomic<bool> done = false;
  // The lock is taken before the thread starts, so the call cannot slip through before there is
  // anything to wait for.
  lock.Enter();
  std::thread caller([&] {
    call();
    done = true;
  });
  for (const auto start = std::chrono::steady_clock::now();
       !done && std::chrono::steady_clock::now() - start < kPatience;)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Read before the lock is released: afterwards a waiting call finishes too, and could no longer
  // be told from one that did not wait.
  const bool waited = !done;
  // Has to come before the join, or a call that waits for this lock would never end and neither
  // would the join.
  lock.Leave();
  caller.join();
  return waited && done;
}

TEST_P(CommandLists, DescriptorHeapsAreKeptByTypeAndTheLockedSetHoldsEachTypesLock) {
  using ddi::DescriptorHeapType;
  for (const char* locked : {"0", "1"}) {
    SetSetting(&DdiSettings::lockedEntries, locked);
    // The setting has to differ between the rounds, so each opens a driver of its own and leaves
    // the fixture's device alone.
    test::Driver driver(GetParam());
    host::Device& device = driver.device;
    host::DescriptorHeap views(device, DescriptorHeapType::CbvSrvUav, 4),
        samplers(device, DescriptorHeapType::Sampler, 4), otherViews(device, DescriptorHeapType::CbvSrvUav, 4);
    host::CommandList list(device);
    const std::array<ddi::HDescriptorHeap, 2> both{views, samplers};
    list.Call(&CommandListFuncs::setDescriptorHeaps, 2, both.data());
    const auto bound = [&](DescriptorHeapType type) { return Inside(list).DescriptorHeap(type); };
    EXPECT_EQ(bound(DescriptorHeapType::CbvSrvUav), ObjectOf<DdiDescriptorHeap>(ddi::HDescriptorHeap(views)));
    EXPECT_EQ(bound(DescriptorHeapType::Sampler), ObjectOf<DdiDescriptorHeap>(ddi::HDescriptorHeap(samplers)));
    EXPECT_EQ(bound(DescriptorHeapType::RenderTarget), nullptr);

    const ddi::HDescriptorHeap other = otherViews;
    // The same call on the same list waits for the lock of the heap's type only when the locked
    // set of entries is in use. The heap is bound either way once the lock is free, as the check
    // after it shows.
    const bool waited = WaitsFor(DescriptorLock(DescriptorHeapType::CbvSrvUav),
                                 [&] { list.Call(&CommandListFuncs::setDescriptorHeaps, 1, &other); });
    EXPECT_EQ(waited, *locked == '1');
    EXPECT_EQ(bound(DescriptorHeapType::CbvSrvUav), ObjectOf<DdiDescriptorHeap>(ddi::HDescriptorHeap(otherViews)));
    // Holding the lock of a type that the call does not touch must not hold it up, whichever set
    // of entries is in use.
    EXPECT_FALSE(WaitsFor(DescriptorLock(DescriptorHeapType::RenderTarget),
                          [&] { list.Call(&CommandListFuncs::setDescriptorHeaps, 1, &other); }));
    list.Reset();
    EXPECT_EQ(bound(DescriptorHeapType::Sampler), nullptr);
  }
}

// The locked set's clear of a render target holds the render-target views' lock, and that of a depth target the
// depth-stencil views' lock, each only its own.
TEST_P(CommandLists, TheLockedClearsHoldTheLockOfTheirViewsType) {
  using ddi::DescriptorHeapType;
  for (const char* locked : {"0", "1"}) {
    SetSetting(&DdiSettings::lockedEntries, locked);
    test::Driver driver(GetParam());
    host::CommandList list(driver.device);
    // A view of no resource clears nothing, whichever lock its entry takes.
    std::array<std::byte, kDepthStencilViewSize> noView{};
    const ddi::CpuDescriptor view{noView.data()};
    const std::array<float, 4> color{};
    const auto clearColor = [&] {
      list.Call(&CommandListFuncs::clearRenderTargetView, view, color.data(), 0u, nullptr);
    };
    const auto clearDepth = [&] {
      list.Call(&CommandListFuncs::clearDepthStencilView, view, ddi::DepthStencilPlane::Depth, 1.0f, u8(0), 0u,
                nullptr);
    };
    const bool isLocked = *locked == '1';
    // Each clear is tried against both locks: it waits for that of its own view type when the
    // locked set is in use, and for the other one in neither round.
    EXPECT_EQ(WaitsFor(DescriptorLock(DescriptorHeapType::RenderTarget), clearColor), isLocked);
    EXPECT_FALSE(WaitsFor(DescriptorLock(DescriptorHeapType::DepthStencil), clearColor));
    EXPECT_EQ(WaitsFor(DescriptorLock(DescriptorHeapType::DepthStencil), clearDepth), isLocked);
    EXPECT_FALSE(WaitsFor(DescriptorLock(DescriptorHeapType::RenderTarget), clearDepth));
    list.Close();
  }
}

TEST_P(CommandLists, AnAllocatorIsDestroyedUnderTheDevicesLock) {
  using ddi::DeviceFuncs;
  std::vector<std::byte> allocatorMemory(Device().Call(&DeviceFuncs::calcCommandAllocatorSize));
  const ddi::HCommandAllocator allocator{allocatorMemory.data()};
  const ddi::CreateCommandAllocatorArgs args{ddi::CommandListType::Direct, ddi::QueueFlag::Graphics};
  ASSERT_EQ(Device().Call(&DeviceFuncs::createCommandAllocator, &args, allocator), HResult::Ok);
  // The allocator really is destroyed here, once, on the other thread. WaitsFor joins that thread
  // before it returns, so the block outlives the call, and nothing is left for the test to
  // destroy.
  EXPECT_TRUE(WaitsFor(DeviceOf(Device().Handle()).AllocatorLock(),
                       [&] { Device().Funcs().destroyCommandAllocator(Device().Handle(), allocator); }));
}

TEST_P(CommandLists, CloseReportsAMisuseAndResetForgetsIt) {
  host::CommandList list(Device());
  // No root signature is bound, so there is no parameter 0 to set. The call itself returns
  // nothing; the error is kept in the list until Close.
  list.Call(&CommandListFuncs::setComputeRootConstant, 0, 1, 0);
  EXPECT_THROW(list.Close(), host::CallError);
  list.Reset();
  // One rectangle more than there are viewports, which gives a second, different misuse after the
  // first has been forgotten.
  const std::array<ddi::Rect, kViewportCount + 1> rects{};
  list.Call(&CommandListFuncs::setScissorRects, u32(rects.size()), rects.data());
  EXPECT_THROW(list.Close(), host::CallError);
  list.Reset();
  EXPECT_NO_THROW(list.Close());
}

// Packets that found no memory are dropped, and the list that lost them is reported out of memory when it closes.
TEST_P(CommandLists, AListWhoseMemoryRanOutClosesOutOfMemory) {
  SetSetting(&DdiSettings::allocatorPoolsEnable, "0");
  for (QueueType type : test::kQueueTypes) {
    host::CommandList list(Device(), type);
    Kernel().FailAllocation(1);
    // A reservation of 65,536 dwords makes the list ask for memory, and the refused allocation
    // leaves it with an empty span instead of words to write to.
    EXPECT_THAT(Inside(list).Hwl().ReserveWithAddress(u32{1} << 16).words, IsEmpty());
    // Allocation works again before the list closes, so the error that Close reports is the one
    // remembered from the failed reservation and not a new one.
    Kernel().FailAllocation(0);
    try {
      list.Close();
      ADD_FAILURE() << "closed";
    } catch (const host::CallError& error) {
      EXPECT_EQ(error.Result(), HResult::OutOfMemory);
    }
  }
}

// A graphics or compute list begins with the state that the device made for every list; a copy list needs none.
TEST_P(CommandLists, OnlyACopyListBeginsOnADeviceWithoutTheStateThatListsStartFrom) {
  Ddi12Device& device = DeviceOf(Device().Handle());
  const HwlZuDevice& gpu = device.Gpu(0);
  // Built for the same chip and memory manager as the real device, but without the blocks that
  // lists start from. The allocator below still comes from the real device, so these blocks are
  // the only thing lacking.
  const HwlZuDevice bare(gpu.GpuInfo(), gpu.Chip(), device.MemoryManager());
  ASSERT_FALSE(bare.HasListBlocks());
  for (EngineKind engine : {EngineKind::Graphics, EngineKind::Compute, EngineKind::Copy}) {
    HwlZuCommandAllocator allocator(device, 0, engine, false);
    HwlZuCmdList list(bare, engine, ddi::CommandListType::Direct);
    list.Begin(allocator);
    // Begin gives no result here; a failure stays in the list's Error, which is also what a caller
    // has to check.
    EXPECT_EQ(list.Error(), engine == EngineKind::Copy ? HResult::Ok : HResult::Fail) << u32(engine);
  }
}

// An allocator names, on its own level and on the list's GPU, the one list that records with it.
TEST_P(CommandLists, AnAllocatorNamesTheListRecordingWithItUntilItCloses) {
  host::CommandList list(Device());
  DdiCommandList& inside = Inside(list);
  DdiCommandAllocator* const allocator = inside.Allocator();
  ASSERT_NE(allocator, nullptr);
  // Looks at both levels together, as they name different objects: the allocator names the
  // DdiCommandList, and its part for the GPU names the hardware list inside it.
  const auto expectRecording = [&](bool recording) {
    EXPECT_EQ(allocator->Current(), recording ? &inside : nullptr);
    EXPECT_EQ(allocator->ForGpu(inside.Gpu()).CurrentList(), recording ? &inside.Hwl() : nullptr);
  };
  expectRecording(true);
  list.Close();
  EXPECT_EQ(inside.Allocator(), nullptr);
  expectRecording(false);
  list.Reset();
  EXPECT_EQ(inside.Allocator(), allocator);
  expectRecording(true);
  // Unbinding the allocator directly, while the list is still recording, must clear both levels,
  // just as Close does.
  allocator->Bind(nullptr);
  expectRecording(false);
}

// Direct3D 12 allows 65,535 groups in each dimension of a dispatch; one of more is dropped, and Close reports it. (With
// no pipeline bound, a dispatch of as many as are allowed is dropped for that.)
TEST_P(CommandLists, CloseReportsADispatchOfTooManyGroups) {
  for (const std::array<u32, 3>& groups :
       {std::array{65536u, 1u, 1u}, {1u, 65536u, 1u}, {1u, 1u, ~0u}, {65535u, 65535u, 65535u}}) {
    SCOPED_TRACE(testing::Message() << groups[0] << ' ' << groups[1] << ' ' << groups[2]);
    host::CommandList list(Device());
    list.Call(&CommandListFuncs::dispatch, groups[0], groups[1], groups[2]);
    // Only the last case starts with 65535; the others start with 65536 or 1 and exceed the limit
    // in exactly one dimension. In the last, the product of the three is far beyond 32 bits, yet
    // every dimension is allowed, so the limit applies to each by itself.
    const DropCause cause = groups[0] == 65535u ? DropCause::NoPipeline : DropCause::TooManyGroups;
    EXPECT_EQ(Inside(list).FirstDropped(), (DroppedCall{DrawingCall::Dispatch, cause, HResult::InvalidArg}));
    EXPECT_THROW(list.Close(), host::CallError);
  }
}

// A compute list keeps one block for its predicate from one recording to the next, and every predication uses it.
TEST_P(CommandLists, AComputeListPredicatesWithABlockOfItsOwn) {
  host::Resource buffer(Device(), host::BufferDesc(8), host::HeapType::Upload);
  host::CommandList list(Device(), QueueType::Compute), other(Device(), QueueType::Compute);
  HwlZuCmdList& hwl = Inside(list).Hwl();
  const auto predicate = [&](host::CommandList& of) {
    of.Call(&CommandListFuncs::setPredication, {buffer, 0}, ddi::PredicationOp::EqualZero);
    return Inside(of).Hwl().ComputePredicate();
  };
  const GpuAddress block = predicate(list);
  EXPECT_NE(block, 0u);
  EXPECT_EQ(block % 64, 0u);
  // A null buffer ends predication, and the list then reports 0 as its address. The block itself
  // is kept, which the next predication shows by returning the same address, also after a reset.
  list.Call(&CommandListFuncs::setPredication, {ddi::HResource{}, 0}, ddi::PredicationOp::EqualZero);
  EXPECT_EQ(hwl.ComputePredicate(), 0u);
  EXPECT_EQ(predicate(list), block);
  list.Close();
  list.Reset();
  EXPECT_EQ(hwl.ComputePredicate(), 0u);
  EXPECT_EQ(predicate(list), block);
  EXPECT_NE(predicate(other), block);
}

TEST_P(CommandLists, PredicationLooksAtAllOfTheValue) {
  host::Resource buffer(Device(), host::BufferDesc(16), host::HeapType::Upload);
  for (QueueType type : {QueueType::Direct, QueueType::Compute}) {
    for (ddi::PredicationOp op : {ddi::PredicationOp::EqualZero, ddi::PredicationOp::NotEqualZero}) {
      // The two values other than 0 each have one bit, bit 1 in the low dword and bit 63 in the
      // high one. A test of bit 0 alone or of the low dword alone would take one of them for 0.
      for (u64 value : {u64{0}, u64{2}, u64{1} << 63}) {
        const std::array<u64, 2> contents{value, 0};
        buffer.Write({reinterpret_cast<const u8*>(contents.data()), sizeof contents});
        host::CommandList list(Device(), type);
        HwlZuCmdList& hwl = Inside(list).Hwl();
        // The dword at 8 is written under the predicate. The one at 12 is written after a null
        // buffer has ended predication, so it must become 1 in every case and shows that the
        // predicate does not linger.
        for (u32 offset : {8, 12}) {
          list.Call(&CommandListFuncs::setPredication, {offset == 8 ? buffer : ddi::HResource{}, 0}, op);
          // Where the list has a compute predicate, a packet in front skips the next dwords if the
          // predicate says so, and its count has to match the write that follows exactly.
          // Elsewhere the Predicated flag on the write does the work.
          if (hwl.ComputePredicate()) hwl.Main().ConditionalExecute(hwl.ComputePredicate(), pm4::WriteDataDwords(1));
          hwl.Main().WriteData(buffer.Address() + offset, {1}, pm4::Stage::Executor, pm4::PacketFlag::Predicated);
        }
        list.Close();
        host::Queue(Device(), type).Execute({list});
        // The operation names the condition for skipping. Value 0 with EqualZero skips, and so
        // does 2 with NotEqualZero; 2 with EqualZero gives false == true, so the write happens.
        const bool skipped = (value == 0) == (op == ddi::PredicationOp::EqualZero);
        EXPECT_THAT(Read(buffer.Address() + 8, 2), ElementsAre(!skipped, 1));
      }
    }
  }
}

TEST(Barriers, StatesGiveTheirWaitsAndFlushes) {
  using enum ddi::ResourceState;
  using namespace internal_state;
  const struct {
    Flags<ddi::ResourceState> before, after;
    bool isOneRow;
    u32 flags;
  } cases[] = {
      {RenderTarget, PixelShaderResource, false, 0x2F0},
      {UnorderedAccess, UnorderedAccess, true, 0x7E},
      {{}, {}, true, 0x7D},
      {RenderTarget, kColorFastClear, false, 0x12F0},
      {RenderTarget, kFragmentExpand, false, 0xAF0},
      {kColorDecompress, kColorDecompress, false, 0x800},
      {DepthWrite, kDepthFastClear, false, 0x2570},
      {CopyDest, IndirectArgument, true, 0x7D},
      {CopySource, IndexBuffer, true, 0},
      {CopySource, IndexBuffer, false, 0x7D},
      {PixelShaderResource, RenderTarget, false, 0x72},
  };
  for (const auto& [before, after, isOneRow, flags] : cases) {
    EXPECT_EQ(ComputeSyncFlags(before, after, isOneRow).Bits(), flags) << before.Bits() << " to " << after.Bits();
  }
}

// The waits and flushes worked out from each state's class, stage and access bits, as the hardware's tables give them.
u32 ReferenceSyncFlags(u32 before, u32 after, bool isOneRow) {
  // One row for each state bit, in bit order. For render target to pixel shader resource, bits 2
  // and 7, the accesses are 0x80 before and 0x20 after. The first state writes, and 0x20 lies
  // within 0x27F, so the result is 0x2F0, the first case of the test above. Class bits 2 to 5
  // occur only in the last four rows.
  struct Row {
    u32 classes, stages, accesses;
  };
  constexpr Row kCommon{0x3, 0x3, 0x250};
  constexpr Row kRows[] = {{0x1, 0x7, 0x7F},   {0x1, 0x0, 0x200},  {0x3, 0x38, 0x80}, {0x3, 0x7, 0x7F},
                           {0x2, 0x80, 0x100}, {0x1, 0x80, 0x100}, {0x1, 0x7, 0x5F},  {0x1, 0x7, 0x20},
                           {0x2, 0x2, 0x10},   {0x1, 0x0, 0x200},  {0x2, 0x7, 0x40},  {0x1, 0x7, 0x40},
                           {0x2, 0x38, 0x80},  {0x3, 0x38, 0x80},  {0xB, 0x7, 0x40},  {0x6, 0x7, 0x40},
                           {0x12, 0x7, 0x40},  {0x23, 0x40, 0x80}};
  // Combined states take the union of their rows. The common state has no bit to look up, so it
  // gets a row of its own.
  const auto rowOf = [&](u32 states) {
    if (states == 0) return kCommon;
    Row row{};
    for (u32 bit : SetBits(states)) {
      row.classes |= kRows[bit].classes;
      row.stages |= kRows[bit].stages;
      row.accesses |= kRows[bit].accesses;
    }
    return row;
  };
  const Row from = rowOf(before), to = rowOf(after);
  const u32 cb = from.classes, sb = from.stages, ab = from.accesses, ca = to.classes, aa = to.accesses;
  const auto bit = [](u32 word, u32 n) { return (word >> n & 1) != 0; };
  const bool write = bit(cb, 1);
  u32 f = 0;
  if (bit(ab, 7) && write) {
    if (aa & 0x27F) {
      f = bit(ca, 2) ? 0x12F0 : 0x2F0;
      if (bit(ca, 3)) f = bit(ca, 2) ? 0x1AF0 : 0xAF0;
    } else {
      f = bit(cb, 5) ? 0x800 : 0;
    }
  }
  if (bit(ab, 8) && write && (aa & 0x27F)) f |= 0x570 | (bit(ca, 4) ? 0x2000 : 0);
  if (bit(ca, 1) || write) {
    if (bit(ab, 5) && (aa & 0x25F)) f |= 0x2;
    if (bit(ab, 4) && write) f |= 0x4;
    if (bit(ab, 6)) f |= 0x8;
    if ((ab & 0x5F) && bit(aa, 9)) f |= 0x1;
  }
  if (bit(ab, 9) && bit(aa, 6)) f |= 0x4;
  if ((ab & 0x5F) && (aa & ~0x5Fu)) f |= 0xC;
  if (bit(ab, 5) && (aa & ~0x20u)) f |= 0x2;
  if (bit(ab, 5) && bit(aa, 8)) f |= 0x2;
  if (sb & 0x7) f |= 0x70;
  if (bit(sb, 0) && write && bit(ca, 0)) f |= 0x10;
  if (!write) {
    if (!bit(ab, 9) && bit(aa, 9)) f |= 0x1;
    // Comes last because it discards all that was gathered: between two states that do not write,
    // a resource of one row needs nothing. Copy source to index buffer gathers 0x7D, which stays
    // for other resources and becomes 0 for one row.
    if (!bit(ca, 1) && isOneRow) f = 0;
  }
  return f;
}

TEST(Barriers, AgreeWithTheStateTables) {
  constexpr u32 kStateBits = 18;
  std::vector<u32> states = {0};
  // Pairs with i equal to j are the single states. With the common state that makes 1 + 18 * 19 /
  // 2 = 172 states, and 172 * 172 * 2 = 59,168 comparisons.
  for (u32 i = 0; i < kStateBits; ++i) {
    for (u32 j = i; j < kStateBits; ++j) states.push_back(1u << i | 1u << j);
  }
  u32 mismatches = 0;
  for (u32 before : states) {
    for (u32 after : states) {
      for (bool isOneRow : {false, true}) {
        const u32 found = ComputeSyncFlags(ddi::ResourceState(before), ddi::ResourceState(after), isOneRow).Bits();
        const u32 expected = ReferenceSyncFlags(before, after, isOneRow);
        // Only the first 40 mismatches are printed, but the count goes on and is checked at the
        // end.
        if (found != expected && ++mismatches <= 40) {
          ADD_FAILURE() << std::hex << before << " to " << after << (isOneRow ? " one row" : "") << ": " << found
                        << " for " << expected;
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST_P(CommandLists, BarriersRunOnEveryEngine) {
  using enum ddi::ResourceState;
  const host::Resource texture(Device(), host::Texture2DDesc(DxgiFormat::R8G8B8A8Unorm, 64, 64));
  const HwlZuResource& resource = *HwlResourceOf(texture);
  for (QueueType type : test::kQueueTypes) {
    host::CommandList list(Device(), type);
    HwlZuCmdList& hwl = Inside(list).Hwl();
    if (type == QueueType::Direct) {
      // Size and address are in units of 256 bytes: 64 * 64 pixels of 4 bytes are 16,384 bytes, or
      // 64 units. The full flush below instead covers all of memory, with size ~0 and base 0.
      EXPECT_THAT(
          Recorded(list, [&] { WriteTransition(hwl, resource, 0, RenderTarget, PixelShaderResource); }),
          ElementsAre(0xC0034300, HasWriteBackCache() ? 0x8AC43FC0 : 0x8AC03FC0, 64, resource.Address() >> 8, 0));
      EXPECT_THAT(Recorded(list, [&] { WriteFullFlush(hwl); }),
                  ElementsAre(0xC0004600, 0x407, 0xC0004600, 0x40F, 0xC0004600, 0x410, 0xC0004200, 0, 0xC0034300,
                              HasWriteBackCache() ? 0xAEEC7FC3 : 0xAEE87FC3, ~0u, 0, 0));
    }
    // From here on no dwords are compared, since they differ by engine. What counts is that these
    // calls, including a flush for no resource, record something that each engine's queue executes
    // to its end.
    WriteTransition(hwl, resource, ddi::kAllSubresources, RenderTarget, internal_state::kFragmentExpand);
    WriteResourceFlush(hwl, &resource);
    WriteResourceFlush(hwl, nullptr);
    WriteFlushKind(hwl, FlushKind::WaitGraphics | FlushKind::ScalarCache);
    WaitForIdle(hwl);
    list.Close();
    host::Queue(Device(), type).Execute({list});
  }
}

TEST_P(CommandLists, ViewportsAndScissorsBecomeRegisters) {
  host::CommandList list(Device());
  OutputTargets& targets = Inside(list).Hwl().Targets();
  const ddi::Viewport viewport{0, 0, 1920, 1080, 0, 1}, empty{};
  EXPECT_THAT(Recorded(list, [&] { list.Call(&CommandListFuncs::setViewports, 1, &empty); }), IsEmpty());
  EXPECT_THAT(Recorded(list, [&] { list.Call(&CommandListFuncs::setViewports, 0, &viewport); }), IsEmpty());
  // Only one viewport alone, and of no size, is left out; two such are set.
  const std::array<ddi::Viewport, 2> empties{};
  EXPECT_THAT(Recorded(list, [&] { list.Call(&CommandListFuncs::setViewports, 2, empties.data()); }), Not(IsEmpty()));
  list.Call(&CommandListFuncs::setViewports, 1, &viewport);
  const auto f = FloatBits;
  // The registers hold half the size and the centre: 960 and 960 across, -540 and 540 down,
  // negative because clip space points up and the window down. The guard band is what remains of
  // 32,768 beyond the centre divided by half the size: (32,768 - 540) / 540 and (32,768 - 960) /
  // 960. An equal viewport is sent again in full.
  EXPECT_THAT(Recorded(list, [&] { list.Call(&CommandListFuncs::setViewports, 1, &viewport); }),
              ElementsAreArray<u32>({0xC0066900, 271, f(960), f(960), f(-540), f(540), f(1), 0, 0xC0026900, 180, 0,
                                     f(1), 0xC0046900, 762, f(32228.0f / 540), f(1), f(31808.0f / 960), f(1)}));
  // The left edge of -5 becomes 0 and the right edge of 20,000 becomes 16,383, or 0x3FFF. The one
  // rectangle is followed by a second pair that is open from 0 to 16,384.
  EXPECT_THAT(Recorded(list,
                       [&] {
                         targets.SetScissorRects(std::array{ddi::Rect{-5, 2, 20000, 9}}, 1);
                       }),
              ElementsAre(0xC0046900, 148, 0x80020000, 0x00093FFF, 0x80000000, 0x40004000));
}

// A viewport of no height has no guard band across it, rather than one of infinite or no number.
TEST_P(CommandLists, AViewportOfNoHeightClipsAtItsEdge) {
  host::CommandList list(Device());
  const ddi::Viewport flat{0, 0, 1920, 0, 0, 1};
  const std::vector<u32> words = Recorded(list, [&] { list.Call(&CommandListFuncs::setViewports, 1, &flat); });
  const auto f = FloatBits;
  ASSERT_GE(words.size(), 6u);
  // The guard band packet is the last one written for a viewport, so it is read from the end. Its
  // first ratio would divide by a half height of 0 and is 1 instead; the horizontal one is the
  // same as for a viewport with height.
  EXPECT_THAT(std::vector<u32>(words.end() - 6, words.end()),
              ElementsAreArray<u32>({0xC0046900, 762, f(1), f(1), f(31808.0f / 960), f(1)}));
}

TEST_P(CommandLists, TargetViewsDescribeTheirLevelAndBind) {
  SetSetting(&DdiSettings::depthMetadataEnable, "0");
  ddi::ResourceDesc desc = host::Texture2DDesc(DxgiFormat::B8G8R8A8Unorm, 200, 100, ddi::ResourceFlag::RenderTarget);
  desc.mipLevels = desc.depthOrArraySize = 3;
  const host::Resource color(Device(), desc);
  desc.format = DxgiFormat::D16Unorm;
  desc.flags = ddi::ResourceFlag::DepthStencil;
  const host::Resource depth(Device(), desc);
  HwlZuDevice& gpu = DeviceOf(Device().Handle()).Gpu(0);
  const auto viewOf = [](ddi::HResource resource, DxgiFormat format) {
    return TargetView{.resource = HwlResourceOf(resource),
                      .format = ViewFormatOf(format),
                      .mip = 1,
                      .firstSlice = 1,
                      .sliceCount = 2};
  };
  RenderTargetView target = BuildRenderTargetView(gpu, viewOf(color, DxgiFormat::B8G8R8A8Unorm));
  EXPECT_EQ(target.info & 0x7FFFF, 0x8828u);
  // The slice range holds the first and the last slice, not the count: slices 1 and 2, the last in
  // the bits from 13 up. The far corner is the size of level 1, 200 by 100 halved to 100 by 50.
  EXPECT_EQ(target.sliceRange, 1u | 2 << 13);
  EXPECT_EQ(target.farCorner, 100u | 50 << 16);
  DepthStencilView depthTarget = BuildDepthStencilView(gpu, viewOf(depth, DxgiFormat::D16Unorm));
  EXPECT_EQ(depthTarget.biasFormat, u8(-16));

  host::CommandList list(Device());
  // The descriptors are the addresses of these two local records, so the fields changed further
  // down reach the next bind without building the view again.
  const ddi::CpuDescriptor colorDescriptor{&target}, depthDescriptor{&depthTarget};
  list.Call(&CommandListFuncs::setRenderTargets, 1, &colorDescriptor, true, &depthDescriptor);
  EXPECT_THAT(Recorded(list, [&] { list.Call(&CommandListFuncs::setRenderTargets, 0, nullptr, false, nullptr); }),
              testing::IsSupersetOf({144u, 0x40004000u}));

  // A depth bind writes each register as its record holds it, and leaves the polygon-offset clamp to the pipeline.
  depthTarget.renderOverride2 = 0x11;
  depthTarget.hierDepthPreload = 0x22;
  depthTarget.hierStencilCompare[0] = 0x33;
  depthTarget.hierStencilCompare[1] = 0x44;
  const std::vector<u32> bound =
      Recorded(list, [&] { list.Call(&CommandListFuncs::setRenderTargets, 0, nullptr, false, &depthDescriptor); });
  constexpr u32 kOneRegister = 0xC0016900, kTwoRegisters = 0xC0026900;
  // Each expected packet is searched for as a whole run of dwords, so a value next to the wrong
  // register does not pass. The four values differ for the same reason, and the two stencil
  // registers share one packet.
  for (const std::vector<u32>& packet : std::vector<std::vector<u32>>{{kOneRegister, 0x004, 0x11},
                                                                      {kOneRegister, 0x2B2, 0x22},
                                                                      {kTwoRegisters, 0x2B0, 0x33, 0x44},
                                                                      {kOneRegister, 0x2DE, u8(-16)}}) {
    EXPECT_FALSE(std::ranges::search(bound, packet).empty()) << std::hex << packet[1];
  }
  list.Close();
  host::Queue(Device()).Execute({list});
}

// The chips that name a depth view's tiling by an index have a 3-bit field for it: a surface in a tiling outside it
// would be refused, and its descriptor left empty, instead of naming another tiling.
TEST_P(CommandLists, ADepthViewOfATilingOutsideItsIndexFieldIsRefused) {
  HwlZuDevice& gpu = DeviceOf(Device().Handle()).Gpu(0);
  bool refused = false;
  // Memory that another adapter reads lies in rows.
  for (const bool crossAdapter : {false, true}) {
    const ddi::ResourceDimension dimension = ddi::ResourceDimension::Texture2D;
    ddi::ResourceDesc desc = host::Texture2DDesc(DxgiFormat::D16Unorm, 64, 16, ddi::ResourceFlag::DepthStencil);
    if (crossAdapter) {
      desc.layout = ddi::TextureLayout::Tile64KStandardSwizzle;
      desc.flags |= ddi::ResourceFlag::CrossAdapter;
    }
    const host::Resource depth(Device(), desc);
    const i32 tileIndex = HwlResourceOf(depth)->TileIndex({});
    // A 3-bit field holds 0 to 7, so index 7 fits and 8 or a negative one does not. Chips with
    // newer packets do not use the index and take any tiling.
    const bool fits = !gpu.Has(ChipTrait::OldPacketSet) || (tileIndex >= 0 && tileIndex < 8);
    std::array<u32, kDepthStencilViewSize / 4> descriptor;
    // The fill pattern is not 0, so a descriptor found empty after a refusal must have been
    // cleared by the driver.
    descriptor.fill(0xCDCDCDCD);
    const ddi::DepthStencilViewDesc view{depth, DxgiFormat::D16Unorm, dimension, {}, {0, 1, 0, 1}};
    Device().Call(&ddi::DeviceFuncs::createDepthStencilView, &view, ddi::CpuDescriptor{descriptor.data()});
    if (fits) {
      // Creating a view returns no result; a refusal is reported to the runtime, and this call
      // throws if there was one.
      EXPECT_NO_THROW(Device().CheckReportedErrors("createDepthStencilView")) << tileIndex;
      EXPECT_EQ(ReadDescriptor<DepthStencilView>({descriptor.data()}).view.resource, HwlResourceOf(depth));
    } else {
      refused = true;
      EXPECT_THROW(Device().CheckReportedErrors("createDepthStencilView"), host::CallError) << tileIndex;
      EXPECT_TRUE(std::ranges::all_of(descriptor, [](u32 word) { return word == 0; })) << tileIndex;
    }
  }
  // No depth surface of this road lies outside the depth tilings, not even one in rows for another adapter.
  EXPECT_FALSE(refused);
}

TEST_P(CommandLists, StreamOutputTargetsKeepTheirFilledSizes) {
  host::Resource buffer(Device(), host::BufferDesc(256), host::HeapType::Upload);
  // The four bytes 48, 0, 0, 0 are the filled size as a 32-bit value. It shares a buffer with the
  // target, whose data starts at byte 128, clear of it.
  buffer.Write(std::array<u8, 4>{48});
  host::CommandList list(Device());
  const ddi::StreamOutputView view{buffer.Address() + 128, 128, buffer.Address()};
  list.Call(&CommandListFuncs::setStreamOutputTargets, 2, 1, &view);
  // Overwrites the size in memory behind the hardware's back while the target in slot 2 is bound.
  // Only a size loaded when binding and saved when unbinding can bring back the 48.
  Inside(list).Hwl().Main().WriteData(buffer.Address(), {0u});
  list.Call(&CommandListFuncs::setStreamOutputTargets, 2, 1, nullptr);
  list.Close();
  host::Queue(Device()).Execute({list});
  EXPECT_THAT(Read(buffer.Address(), 1), ElementsAre(48));
}

// A filled size written while its buffer is bound reaches the hardware, which saves it back when the buffer goes.
TEST_P(CommandLists, AFilledSizeWrittenWhileBoundIsTheOneThatStays) {
  host::Resource buffer(Device(), host::BufferDesc(256), host::HeapType::Upload);
  buffer.Write(std::array<u8, 4>{48});
  host::CommandList list(Device());
  const ddi::StreamOutputView view{buffer.Address() + 128, 128, buffer.Address()};
  list.Call(&CommandListFuncs::setStreamOutputTargets, 2, 1, &view);
  // Goes through the stream output state and not through a plain memory write, so the bound slot's
  // size in the hardware changes too. A write to memory alone would be lost when unbinding saves
  // 48 over it.
  Inside(list).Hwl().StreamOut().WriteFilledSize(buffer.Address(), 32);
  list.Call(&CommandListFuncs::setStreamOutputTargets, 2, 1, nullptr);
  list.Close();
  host::Queue(Device()).Execute({list});
  EXPECT_THAT(Read(buffer.Address(), 1), ElementsAre(32));
}

}  // namespace
}  // namespace qor
