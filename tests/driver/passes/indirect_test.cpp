/*
 * Builds command signatures, writes their commands as plain words into buffers, runs them through
 * executeIndirect and compares what the shaders wrote with exact values. The fixture offers two
 * paths over one three-parameter root signature: compute commands that change root arguments
 * between dispatches, and draws into a row of four pixels that is copied back for the caller to
 * compare. Places that no command should touch hold a known value, so a command that ran by
 * mistake shows as clearly as one that was skipped. Tests that change a setting do so before
 * calling the helper that creates the pipelines, signatures and lists.
 */
#include <fstream>

#include "host/runtime/pipeline.h"
#include "platform/posix/testing.h"
#include "tests/driver/passes/pass_fixture.h"
#include "tests/support/test_files.h"

namespace qor::test {
namespace {

using Argument = ddi::IndirectArgumentDesc;
using enum ddi::IndirectArgumentType;

// The values are indices into the array in Root, so the order here and the slots filled there must
// agree. Commands and direct root calls use the same numbers.
enum Parameter : u32 { kTag, kOutput, kLarge };
constexpr u32 kGuard = 0xEEEEEEEE;

class Indirect : public PassTest {
 protected:
  // As constants the large parameter spills; as a root view it does not.
  host::RootSignature Root(bool spills) {
    ddi::RootParameter parameters[3] = {{ddi::RootParameterType::Constants},
                                        {ddi::RootParameterType::Uav},
                                        {spills ? ddi::RootParameterType::Constants : ddi::RootParameterType::Cbv}};
    parameters[kTag].constants = {0, 0, 1};
    parameters[kOutput].descriptor = {1, 0};
    parameters[kLarge].constants = {1, 0, 16};
    return {Device(), parameters, ddi::RootSignatureFlag::AllowInputLayout};
  }

  // The file is read in binary mode to the end. A file that cannot be opened gives empty bytes
  // here, not an exception.
  static Bytes Shader(const std::string& stage) {
    std::ifstream file(TestFile("driver/passes/shaders/record." + stage + ".dxbc"), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }

  // Only words 1 and 15 are set; the rest stay zero. Commands that carry constants replace word 1
  // alone, so word 15 shows whether the values set on the list survive beside it.
  static std::vector<u32> Large(u32 second, u32 last) {
    std::vector<u32> values(16);
    values[1] = second;
    values[15] = last;
    return values;
  }

  // Five commands in batches of two; the count buffer allows four, and on a second execution one.
  void CheckDispatches(QueueType type, bool spills, bool inBundle) {
    SCOPED_TRACE(testing::Message() << "queue " << u32(type) << ", spills " << spills << ", bundle " << inBundle);
    const host::RootSignature root = Root(spills);
    const host::Pipeline pipeline(Device(), root, Shader("cs"));
    // With constants, a command replaces one value at offset 1 of kLarge. With a root view it
    // replaces the whole address, so each command then needs a buffer of its own.
    const Argument arguments[] = {{UnorderedAccessView, kOutput},
                                  spills ? Argument{Constants, kLarge, 1, 1} : Argument{ConstantBufferView, kLarge},
                                  {Dispatch}};
    // Words in a command: two for the output address, one constant or two address words, three
    // group counts and one guard. That makes 2 + 1 + 3 + 1 = 7, or 8 with the view. The guard is
    // covered by the stride but belongs to no argument.
    const u32 stride = spills ? 7 : 8;
    const host::CommandSignature signature(Device(), 4 * stride, arguments, root);
    host::Resource &output = Buffer(Noise(4 * 36)), &count = Buffer(Noise(4));
    std::vector<u32> commands;
    for (u32 i = 0; i < 5; ++i) {
      // Each command writes to its own 24 bytes, which is six words, or room for two groups of
      // three.
      const GpuAddress place = output.Address() + 24 * i, large = Buffer(BytesOf(Large(10 + i, 99))).Address();
      commands.insert(commands.end(), {Low32(place), High32(place), spills ? 10 + i : Low32(large)});
      if (!spills) commands.push_back(High32(large));
      // Odd commands dispatch two groups and even ones a single group. With constants, command 1
      // ends in 11, 2, 1, 1 and the guard.
      commands.insert(commands.end(), {1 + i % 2, 1, 1, kGuard});
    }

    host::CommandList list(Device(), type), bundle(Device(), type, ddi::CommandListType::Bundle);
    for (host::CommandList* each : {&list, &bundle}) {
      // The bundle sets the same root signature as the list and no root arguments of its own, so
      // the tag and the large values it uses are those the list set before executeBundle.
      each->Call(&Funcs::setComputeRootSignature, root);
      each->Call(&Funcs::setPipelineState, pipeline);
    }
    const auto setLarge = [&] {
      spills ? list.Call(&Funcs::setComputeRootConstants, kLarge, 16, Large(5, 99).data(), 0)
             : list.Call(&Funcs::setComputeRootCbv, kLarge, Buffer(BytesOf(Large(5, 99))).Address());
    };
    list.Call(&Funcs::setComputeRootConstant, kTag, 77, 0);
    setLarge();
    (inBundle ? bundle : list).Call(&Funcs::executeIndirect, signature, 5, {Buffer(BytesOf(commands)), 0}, {count, 0});
    bundle.Close();
    if (inBundle) list.Call(&Funcs::executeBundle, bundle);
    // The indirect commands changed the output address and the large parameter, so both are set
    // again before the direct dispatch. The tag is not: no command changes it, and the dispatch
    // must still see 77.
    list.Call(&Funcs::setComputeRootUav, kOutput, output.Address() + 4 * 33);
    setLarge();
    list.Call(&Funcs::dispatch, 1, 1, 1);
    list.Close();

    // The list is recorded once and executed twice; only the contents of the count buffer differ.
    // Four ends on a batch boundary and one stops inside the first batch.
    for (u32 allowed : {4, 1}) {
      std::vector<u32> expected(36, kGuard);
      output.Write(BytesOf(expected));
      count.Write(BytesOf(std::vector{allowed}));
      Execute(type, list);
      // Command 3, for example, has two groups, so words 18 to 23 become 77, 13, 99, 77, 13, 99.
      // With a count of one, only words 0 to 2 and the direct dispatch at 33 to 35 lose their
      // guard.
      for (u32 i = 0; i < allowed; ++i) {
        for (u32 group = 0; group <= i % 2; ++group)
          std::ranges::copy(std::array{77u, 10 + i, 99u}, &expected[6 * i + 3 * group]);
      }
      std::ranges::copy(std::array{77, 5, 99}, &expected[33]);
      EXPECT_EQ(ValuesOf<u32>(output.Read()), expected);
    }
  }

  void CheckAllDispatches() {
    SetSetting(&HwlZuSettings::indirectBatchSize, "2");
    for (bool spills : {false, true}) {
      CheckDispatches(QueueType::Direct, spills, false);
      CheckDispatches(QueueType::Direct, spills, true);
      CheckDispatches(QueueType::Compute, spills, false);
    }
  }

  // Triangle i covers pixel i of a row of four. Slot 1 has the colours 100, 200, 300 and 400, one for each instance.
  std::vector<u32> Drawn(std::vector<Argument> arguments, const std::vector<u32>& commands, u32 count) {
    const host::RootSignature root = Root(true);
    const Bytes vs = Shader("vs"), ps = Shader("ps");
    const host::Pipeline pipeline(
        Device(), root,
        {.vs = vs,
         .ps = ps,
         .inputLayout = {{0, 0, DxgiFormat::R32G32Float, ddi::InputClassification::PerVertex, 0, 0},
                         {1, 0, DxgiFormat::R32Uint, ddi::InputClassification::PerInstance, 1, 1}},
         .targetFormats = {DxgiFormat::R32Uint}});
    // Only constants are looked for, as no caller passes a root view. A signature that changes no
    // root argument is made without a root signature.
    const bool needsRoot = std::ranges::count(arguments, Constants, &Argument::type) != 0;
    // The stride comes from the data: eight words for two commands give 16 bytes. The count must
    // therefore not be zero and must divide the number of words evenly.
    const host::CommandSignature signature(Device(), u32(4 * commands.size() / count), arguments,
                                           needsRoot ? root : ddi::HRootSignature{});
    std::vector<float> corners;
    // Each triangle is half a clip-space unit wide, one pixel of four, and its three corners take
    // 24 bytes, so four fill the 96 in the view below.
    for (float left : {-1.0f, -0.5f, 0.0f, 0.5f})
      corners.insert(corners.end(), {left, -1, left + 0.5f, -1, left + 0.25f, 1});
    const ddi::VertexBufferView buffers[] = {{Buffer(BytesOf(corners)).Address(), 96, 8},
                                             {Buffer(BytesOf<u32>({100, 200, 300, 400})).Address(), 16, 4}};
    // Indices 0 to 2 select triangle 3 and indices 3 to 5 triangle 0, so a wrong start index lands
    // on another pixel.
    const ddi::IndexBufferView indices{Buffer(BytesOf<u16>({9, 10, 11, 0, 1, 2})).Address(), 12, DxgiFormat::R16Uint};

    host::Resource& target = Create(host::Texture2DDesc(DxgiFormat::R32Uint, 4, 1, ddi::ResourceFlag::RenderTarget));
    const host::DescriptorHeap heap(Device(), ddi::DescriptorHeapType::RenderTarget, 1);
    const ddi::CpuDescriptor view = heap.Cpu(0);
    const ddi::RenderTargetViewDesc desc{
        target, DxgiFormat::R32Uint, ddi::ResourceDimension::Texture2D, {}, {0, 1, 0, 1}};
    Device().Call(&ddi::DeviceFuncs::createRenderTargetView, &desc, view);
    host::Resource& pixels = Buffer(Noise(16));
    Run(QueueType::Direct, [&](host::CommandList& list) {
      const ddi::Viewport viewport{0, 0, 4, 1, 0, 1};
      const ddi::Rect rects[] = {{0, 0, 4, 1}, {0, 0, 1, 1}};
      list.Call(&Funcs::setGraphicsRootSignature, root);
      list.Call(&Funcs::setPipelineState, pipeline);
      list.Call(&Funcs::setGraphicsRootConstants, kLarge, 16, Large(0, 1000).data(), 0);
      list.Call(&Funcs::setRenderTargets, 1, &view, true, nullptr);
      list.Call(&Funcs::setViewports, 1, &viewport);
      list.Call(&Funcs::setScissorRects, 1, rects);
      list.Call(&Funcs::setTopology, ddi::Topology::TriangleList);
      list.Call(&Funcs::setVertexBuffers, 0, 2, buffers);
      list.Call(&Funcs::setIndexBuffer, &indices);
      // This clear draws, and must leave all of the above as it was.
      list.Call(&Funcs::clearRenderTargetView, view, std::array<float, 4>{7}.data(), 2, rects);
      // No count buffer is given, so exactly the stated number of commands runs.
      list.Call(&Funcs::executeIndirect, signature, count, {Buffer(BytesOf(commands)), 0}, {});
      // The target has to leave the render target state before it can be the source of a copy.
      list.Transition(target, ddi::ResourceState::RenderTarget, ddi::ResourceState::CopySource);
      // The row pitch is 256 because D3D12 aligns rows to that, yet 16 bytes of buffer are enough
      // for a single row of four texels.
      const ddi::CopyLocation from = InTexture(target),
                              to{pixels, ddi::CopyLocationKind::Footprint, 0, 0, {desc.format, 4, 1, 1, 256}};
      list.Call(&Funcs::copyTextureRegion, &to, 0, 0, 0, &from, nullptr);
    });
    return ValuesOf<u32>(pixels.Read());
  }
};
QOR_ON_EACH_CHIP(Indirect);

TEST_P(Indirect, ASignatureThatCannotBeExecutedIsRefused) {
  const host::RootSignature root = Root(true);
  // In order: no arguments, two draws, constants with no draw or dispatch after them, a value past
  // the tag's only one, a fourth parameter where the root has three, a vertex buffer slot past 31,
  // and an index buffer for a dispatch. The stride of 64 has room for each, so it is not the cause
  // of refusal.
  const std::vector<Argument> cases[] = {{},
                                         {{Draw}, {Draw}},
                                         {{Constants, kTag, 0, 1}},
                                         {{Constants, kTag, 1, 1}, {Draw}},
                                         {{ShaderResourceView, 3}, {Draw}},
                                         {{VertexBufferView, 32}, {Draw}},
                                         {{IndexBufferView}, {Dispatch}}};
  for (const auto& arguments : cases) EXPECT_THROW(host::CommandSignature(Device(), 64, arguments, root), host::Error);
  // A signature that cannot be made answers why: a description that cannot be executed fails, and a signature for which
  // there is no memory says so.
  const auto resultOf = [&](const std::vector<Argument>& arguments, std::optional<size_t> heapSuccesses) {
    platform::testing::FailHeapAllocationAfter(heapSuccesses);
    HResult result = HResult::Ok;
    try {
      host::CommandSignature(Device(), 64, arguments, root);
    } catch (const host::CallError& error) {
      result = error.Result();
    }
    // Lifts the limit again, so that later allocations do not fail because of this call.
    platform::testing::FailHeapAllocationAfter({});
    return result;
  };
  EXPECT_EQ(resultOf({{Draw}, {Draw}}, std::nullopt), HResult::Fail);
  EXPECT_EQ(resultOf({{Draw}}, 0), HResult::OutOfMemory);
}

TEST_P(Indirect, PlainDispatchesObeyTheirCount) {
  const host::RootSignature root = Root(true);
  const host::Pipeline pipeline(Device(), root, Shader("cs"));
  const host::CommandSignature signature(Device(), 12, std::array{Argument{Dispatch}});
  for (QueueType type : {QueueType::Direct, QueueType::Compute}) {
    host::Resource& output = Buffer(Bytes(36));
    // Word 0 is the count and the commands start at byte 4 of the same buffer. The count of two
    // keeps out the third dispatch, whose third group would have put a 7 in word 6.
    host::Resource& commands = Buffer(BytesOf<u32>({2, 1, 1, 1, 2, 1, 1, 3, 1, 1}));
    Run(type, [&](host::CommandList& list) {
      list.Call(&Funcs::setComputeRootSignature, root);
      list.Call(&Funcs::setPipelineState, pipeline);
      list.Call(&Funcs::setComputeRootConstant, kTag, 7, 0);
      list.Call(&Funcs::setComputeRootUav, kOutput, output.Address());
      list.Call(&Funcs::copyResource, Buffer(Noise(8)), Buffer(Noise(8)));
      list.Call(&Funcs::executeIndirect, signature, 3, {commands, 4}, {commands, 0});
    });
    EXPECT_EQ(ValuesOf<u32>(output.Read()), (std::vector<u32>{7, 0, 0, 7, 0, 0, 0, 0, 0}));
  }
}

TEST_P(Indirect, GeneratedDispatches) { CheckAllDispatches(); }

TEST_P(Indirect, GeneratedDispatchesWithoutTheConstantEngine) {
  SetSetting(&HwlZuSettings::useConstantEngine, "0");
  CheckAllDispatches();
}

TEST_P(Indirect, GeneratedDispatchesWithWholeDescriptorsAsRootViews) {
  SetSetting(&DdiSettings::rangeRootSignatures, "0");
  CheckAllDispatches();
}

TEST_P(Indirect, Draws) {
  using testing::ElementsAre;
  // Command 0 starts at vertex 3 and instance 0: triangle 1, colour 100, plus the 1000 in the last
  // large value, gives 1100.
  EXPECT_THAT(Drawn({{Draw}}, {3, 1, 3, 0, 3, 1, 9, 2}, 2), ElementsAre(7, 1100, 7, 1300));
  // The tag and the second large value are added too: 200 + 1000 + 10 + 1 = 1211. The middle
  // command has no instances, so pixel 1 keeps the clear value 7.
  EXPECT_THAT(Drawn({{Constants, kTag, 0, 1}, {Constants, kLarge, 1, 1}, {Draw}},
                    {1, 10, 3, 1, 0, 1, 2, 20, 3, 0, 3, 0, 3, 30, 3, 1, 6, 3}, 3),
              ElementsAre(1211, 7, 1433, 7));
  // The second command reads indices 0, 1, 2 and adds base vertex 3, which is triangle 1. Instance
  // 1 and tag 2 make 1202.
  EXPECT_THAT(Drawn({{Constants, kTag, 0, 1}, {DrawIndexed}}, {1, 3, 1, 0, 0, 0, 2, 3, 1, 3, 3, 1}, 2),
              ElementsAre(7, 1202, 7, 1101));

  const GpuAddress colors = Buffer(BytesOf<u32>({5, 6})).Address(),
                   indices = Buffer(BytesOf<u32>({0, 3, 4, 5})).Address();
  // Both buffers are replaced by the command. Start index 1 reads 3, 4, 5, base vertex 3 moves
  // them to triangle 2, and instance 1 takes colour 6, hence 1006.
  EXPECT_THAT(Drawn({{VertexBufferView, 1}, {IndexBufferView}, {DrawIndexed}},
                    {Low32(colors), High32(colors), 8, 4, Low32(indices), High32(indices), 16, u32(DxgiFormat::R32Uint),
                     3, 1, 1, 3, 1},
                    1),
              ElementsAre(7, 7, 1006, 7));
}

}  // namespace
}  // namespace qor::test
