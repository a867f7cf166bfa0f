// The registers of pipelines that the software GPU cannot draw with, damaged blobs, and failures during creation.
#include <algorithm>
#include <bit>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "common/dxbc/container.h"
#include "common/dxbc/tokens.h"
#include "common/il/opcodes.h"
#include "driver/d3d12/cmdlist/command_list.h"
#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/device/gpu_settings.h"
#include "driver/d3d12/pipeline/blob/elf_blob.h"
#include "driver/d3d12/pipeline/graphics/fixed_function_registers.h"
#include "driver/d3d12/pipeline/graphics/shader_states_cache.h"
#include "driver/d3d12/pipeline/pipeline_state.h"
#include "driver/d3d12/pipeline/shader/compile_client.h"
#include "driver/memory/vid_mem_manager.h"
#include "host/jobs/job_pipeline.h"
#include "host/jobs/run_job.h"
#include "host/runtime/commands.h"
#include "host/runtime/error.h"
#include "platform/posix/testing.h"
#include "tests/driver/d3d12/pipeline_fixture.h"
#include "tests/support/packet_decoder.h"
#include "tests/support/trace_capture.h"

namespace qor::test {
namespace {

using pm4::ContextReg;
using pm4::HwStage;
using testing::ElementsAre;
using testing::IsEmpty;

const HwlZuGfxPso& Inside(ddi::HPipelineState pipeline) { return *ObjectOf<DdiPipelineState>(pipeline)->Graphics(0); }

// What binding a pipeline sets.
struct Registers {
  explicit Registers(ddi::HPipelineState pipeline) {
    for (const Packet& packet : DecodePackets(Inside(pipeline).Image())) {
      const bool isContext = packet.opcode == ToUnderlying(pm4::Opcode::SetContextReg);
      for (u32 i = 1; i < packet.body.size(); ++i)
        (isContext ? context : shader)[packet.body[0] + i - 1] = packet.body[i];
    }
  }

  u32 operator[](ContextReg reg) const { return context.at(ToUnderlying(reg)); }
  std::vector<HwStage> StagesWithPrograms() const {
    std::vector<HwStage> stages;
    for (u32 stage = 0; stage < pm4::kHwStageCount; ++stage) {
      if (shader.contains(ToUnderlying(StageReg(HwStage(stage), pm4::StageField::ProgramLow))))
        stages.push_back(HwStage(stage));
    }
    return stages;
  }

  std::map<u32, u32> context, shader;
};

class Pipelines : public PassTest {
 protected:
  size_t LiveObjectCount() {
    DeviceOf(Device().Handle()).MemoryManager().ReleaseAll();
    return Kernel().LiveObjects().size();
  }
};

TEST_P(Pipelines, GeometryAndTessellationRunOnTheirHardwareStages) {
  using enum HwStage;
  using testing::ElementsAre;
  const host::RootSignature root = FourConstants(Device());

  const host::Pipeline quads(Device(), root, JobShaders("geometry").Desc());
  const Registers geometry(quads);
  EXPECT_THAT(geometry.StagesWithPrograms(), ElementsAre(Export, Vertex, Geometry, Pixel));
  EXPECT_EQ(geometry[ContextReg::StageEnables], 0xB0);
  EXPECT_EQ(geometry[ContextReg::GeometryMode], 0x180033);
  EXPECT_EQ(geometry[ContextReg::GeometryMaxVertices], 4);
  EXPECT_GE(geometry[ContextReg::GeometryVertexSizes], 6);
  EXPECT_EQ(Inside(quads).Requirements().geometryOutputSize, 4 * geometry[ContextReg::GeometryVertexSizes]);
  EXPECT_GE(Inside(quads).Requirements().exportVertexSize, 4);

  const host::Pipeline patches(Device(), root, JobShaders("tessellation").Desc());
  const Registers tessellation(patches);
  EXPECT_THAT(tessellation.StagesWithPrograms(), ElementsAre(Vertex, Local, Hull, Pixel));
  EXPECT_EQ(tessellation[ContextReg::StageEnables] & 0xFF, 0x45);
  EXPECT_EQ(tessellation[ContextReg::GeometryMode], 0);
  const host::Pipeline viewports(Device(), root, JobShaders("special_outputs").Desc());
  EXPECT_EQ(Registers(viewports)[ContextReg::GeometryMode], 1) << "a vertex shader that picks the viewport";
  EXPECT_EQ(tessellation[ContextReg::TessellationParameters] & 0x1F, 1 | 2 << 2) << "triangles, fractional odd";
  EXPECT_EQ(tessellation[ContextReg::MaxTessellationFactor], FloatBits(64));
  EXPECT_EQ(Inside(patches).Topology().hullConfig, 16 | 3 << 8 | 3 << 14);

  const host::Pipeline both(Device(), root, JobShaders("patch_streams").Desc());
  const Registers streams(both);
  EXPECT_THAT(streams.StagesWithPrograms(), ElementsAre(Export, Vertex, Local, Hull, Geometry, Pixel));
  EXPECT_EQ(streams[ContextReg::StageEnables] & 0xFF, 0xAD);
  EXPECT_NE(streams[ContextReg::GeometryVertexSizes], 0);
  EXPECT_EQ(streams[ContextReg::GeometryVertexSizes + 1], 0) << "nothing reads the second stream";
  EXPECT_EQ(Inside(both).VerticesPerPrimitive(), 4);
}

// A pipeline that only dispatches, bound after one with stencil masks, takes the masks away with it.
TEST_P(Pipelines, AComputePipelineAfterAGraphicsOneClearsTheStencilMasks) {
  const host::RootSignature root = FourConstants(Device());
  const host::Pipeline points(Device(), root, JobShaders("geometry").Desc());
  const host::Job addOne = host::ReadJob(TestFile("jobs/add_one.json"));
  const host::RootSignature computeRoot = host::CreateRootSignature(Device(), addOne);
  const host::Pipeline compute = host::CreatePipeline(Device(), computeRoot, addOne);
  host::CommandList list(Device());
  list.Call(&Funcs::setPipelineState, points);
  const auto stencilWrites = [&](const host::Pipeline& pipeline) {
    std::vector<std::vector<u32>> writes;
    for (const Packet& packet : DecodePackets(Recorded(list, [&] { list.Call(&Funcs::setPipelineState, pipeline); }))) {
      if (packet.opcode == ToUnderlying(pm4::Opcode::SetContextReg) &&
          packet.body[0] == ToUnderlying(ContextReg::StencilReferences))
        writes.emplace_back(packet.body.begin() + 1, packet.body.end());
    }
    return writes;
  };
  constexpr u32 kStep = 1u << 24;
  EXPECT_EQ(stencilWrites(compute), (std::vector<std::vector<u32>>{{kStep, kStep}}));
  // And the next one with the same masks, none.
  const host::Pipeline other = host::CreatePipeline(Device(), computeRoot, addOne);
  EXPECT_TRUE(stencilWrites(other).empty());
}

// The copy engine reads no PM4 packets: on a copy list a pipeline and the clearing of the root arguments write nothing,
// and the list copies as it should.
TEST_P(Pipelines, ACopyListWritesNothingForAPipelineOrClearedArguments) {
  const host::Job addOne = host::ReadJob(TestFile("jobs/add_one.json"));
  const host::RootSignature computeRoot = host::CreateRootSignature(Device(), addOne);
  const host::Pipeline compute = host::CreatePipeline(Device(), computeRoot, addOne);
  host::Resource buffer(Device(), host::BufferDesc(256), host::HeapType::Upload);
  buffer.Write(std::array<u8, 8>{7});
  host::CommandList list(Device(), host::QueueType::Copy);
  HwlZuCmdList& hwl = test::Inside(ddi::HCommandList(list)).Hwl();
  const u32* begin = hwl.Copy(512).Position();
  list.Call(&Funcs::setPipelineState, compute);
  list.Call(&Funcs::clearRootArguments);
  EXPECT_EQ(hwl.Copy(0).Position(), begin);
  list.Call(&Funcs::copyBufferRegion, {buffer, 4}, {buffer, 0}, 4);
  list.Close();
  host::Queue(Device(), host::QueueType::Copy).Execute({list});
  const std::vector<u8> bytes = buffer.Read();
  EXPECT_THAT(std::span(bytes).first(8), ElementsAre(7, 0, 0, 0, 7, 0, 0, 0));
}

// Switching to a pipeline with a stage more sends that stage the arguments that it has not seen, at once, and sends
// nothing to the stages that both pipelines have: they take theirs at the next draw.
TEST_P(Pipelines, APipelineThatAddsAStageSendsItTheArgumentsAtOnce) {
  const host::RootSignature root = FourConstants(Device());
  const JobShaders shaders("geometry");
  host::GraphicsPipelineDesc withoutGeometry = shaders.Desc();
  withoutGeometry.gs = {};
  const host::Pipeline plain(Device(), root, withoutGeometry), quads(Device(), root, shaders.Desc());
  host::CommandList list(Device());
  list.Call(&Funcs::setGraphicsRootSignature, root);
  list.Call(&Funcs::setPipelineState, plain);
  constexpr u32 kExtent = 0x3E800000;
  const std::array<u32, 4> values{kExtent, kExtent + 1, kExtent + 2, kExtent + 3};
  list.Call(&Funcs::setGraphicsRootConstants, 0, 4, values.data(), 0);
  const auto argumentWrites = [&](const host::Pipeline& pipeline) {
    u32 writes = 0;
    for (const Packet& packet : DecodePackets(Recorded(list, [&] { list.Call(&Funcs::setPipelineState, pipeline); }))) {
      if (packet.opcode == ToUnderlying(pm4::Opcode::SetShReg) &&
          std::ranges::find(packet.body, kExtent) != packet.body.end())
        ++writes;
    }
    return writes;
  };
  EXPECT_EQ(argumentWrites(quads), 1u);
  EXPECT_EQ(argumentWrites(plain), 0u);
}

// A list binds beforehand the pipeline that a bundle sets first, where that one draws; a compute pipeline the bundle
// binds itself.
TEST_P(Pipelines, ABundleHasItsFirstPipelineBoundBeforeItRunsOnlyWhereThatOneDraws) {
  const host::RootSignature root = FourConstants(Device());
  const host::Pipeline graphics(Device(), root, JobShaders("geometry").Desc());
  const host::Job addOne = host::ReadJob(TestFile("jobs/add_one.json"));
  const host::RootSignature computeRoot = host::CreateRootSignature(Device(), addOne);
  const host::Pipeline compute = host::CreatePipeline(Device(), computeRoot, addOne);
  const auto opcodesBefore = [&](std::initializer_list<const host::Pipeline*> bundled) {
    host::CommandList list(Device()), bundle(Device(), host::QueueType::Direct, ddi::CommandListType::Bundle);
    for (const host::Pipeline* pipeline : bundled) bundle.Call(&Funcs::setPipelineState, *pipeline);
    bundle.Close();
    std::vector<u32> opcodes;
    for (const Packet& packet : DecodePackets(Recorded(list, [&] { list.Call(&Funcs::executeBundle, bundle); })))
      opcodes.push_back(packet.opcode);
    return opcodes;
  };
  const std::vector<u32> alone = opcodesBefore({&compute});
  EXPECT_EQ(opcodesBefore({&compute, &graphics}), alone);
  EXPECT_GT(opcodesBefore({&graphics, &compute}).size(), alone.size());
}

// A bundle draws with the scissors of the list that runs it, which the list commits beforehand whether or not the
// bundle changes the pipeline.
TEST_P(Pipelines, ABundleDrawsWithTheScissorsSetBeforeIt) {
  const host::RootSignature root = FourConstants(Device());
  const host::Pipeline points(Device(), root, JobShaders("geometry").Desc());
  const ddi::Rect scissor{1, 2, 30, 40};
  const auto scissorsBefore = [&](bool bundleSetsThePipeline) {
    host::CommandList list(Device()), bundle(Device(), host::QueueType::Direct, ddi::CommandListType::Bundle);
    if (bundleSetsThePipeline) bundle.Call(&Funcs::setPipelineState, points);
    bundle.Close();
    list.Call(&Funcs::setGraphicsRootSignature, root);
    list.Call(&Funcs::setPipelineState, points);
    list.Call(&Funcs::setScissorRects, 1, &scissor);
    const std::vector<Packet> packets =
        DecodePackets(Recorded(list, [&] { list.Call(&Funcs::executeBundle, bundle); }));
    return std::ranges::count_if(packets, [](const Packet& packet) {
      return packet.opcode == ToUnderlying(pm4::Opcode::SetContextReg) &&
             packet.body[0] == ToUnderlying(ContextReg::ViewportScissors);
    });
  };
  EXPECT_EQ(scissorsBefore(false), 1);
  EXPECT_EQ(scissorsBefore(true), 1);
}

// The first draw after the viewports commits the scissors; before any scissor is set, all sixteen are open.
TEST_P(Pipelines, ADrawBeforeAnyScissorOpensEveryScissor) {
  const host::RootSignature root = FourConstants(Device());
  const host::Pipeline points(Device(), root, JobShaders("geometry").Desc());
  host::CommandList list(Device());
  list.Call(&Funcs::setGraphicsRootSignature, root);
  list.Call(&Funcs::setPipelineState, points);
  list.Call(&Funcs::setTopology, ddi::Topology::PointList);
  const ddi::Viewport viewport{0, 0, 64, 64, 0, 1};
  list.Call(&Funcs::setViewports, 1, &viewport);
  const std::vector<Packet> packets =
      DecodePackets(Recorded(list, [&] { list.Call(&Funcs::drawInstanced, 3, 1, 0, 0); }));
  const auto scissors = std::ranges::find_if(packets, [](const Packet& packet) {
    return packet.opcode == ToUnderlying(pm4::Opcode::SetContextReg) &&
           packet.body[0] == ToUnderlying(ContextReg::ViewportScissors);
  });
  ASSERT_NE(scissors, packets.end());
  std::vector<u32> open;
  for (u32 i = 0; i < kViewportCount; ++i) open.insert(open.end(), {0x80000000, 0x40004000});
  EXPECT_EQ(std::vector<u32>(scissors->body.begin() + 1, scissors->body.end()), open);
}

// A patch list draws with as many control points as the hull shader takes, or with more, where the hull shader reads
// the first of each patch and the hardware makes patches of all of them; with fewer it is dropped, and fails the list.
TEST_P(Pipelines, APatchListDrawsWithTheHullShadersControlPointsOrMore) {
  const host::RootSignature root = FourConstants(Device());
  const host::Pipeline patches(Device(), root, JobShaders("tessellation").Desc());
  const u32 controlPoints = Inside(patches).VerticesPerPrimitive();
  host::CommandList list(Device());
  list.Call(&Funcs::setGraphicsRootSignature, root);
  list.Call(&Funcs::setPipelineState, patches);
  for (const u32 count : {controlPoints + 1, controlPoints, controlPoints - 1}) {
    list.Call(&Funcs::setTopology, ddi::Topology(ToUnderlying(ddi::Topology::PatchList1) + count - 1));
    const std::vector<Packet> packets =
        DecodePackets(Recorded(list, [&] { list.Call(&Funcs::drawInstanced, 3 * count, 1, 0, 0); }));
    const bool draws = std::ranges::any_of(
        packets, [](const Packet& packet) { return packet.opcode == ToUnderlying(pm4::Opcode::DrawAuto); });
    EXPECT_EQ(draws, count >= controlPoints) << count;
    const auto hullConfig = std::ranges::find_if(packets, [](const Packet& packet) {
      return packet.opcode == ToUnderlying(pm4::Opcode::SetContextReg) &&
             (packet.body[0] & 0xFFFF) == ToUnderlying(ContextReg::HullConfig);
    });
    if (count > controlPoints) {
      ASSERT_NE(hullConfig, packets.end());
      EXPECT_EQ(pm4::hull_config::kInputControlPoints.Get(hullConfig->body[1]), count);
    }
  }
  EXPECT_THROW(list.Close(), host::CallError);
}

// Larger patches than the pipeline's take no more of the hull stage's shared memory than its own: fewer of them go into
// a group, each with all of its points, and none where not one fits.
TEST(LargerPatches, KeepToTheSharedMemoryOfThePipelinesOwn) {
  using namespace pm4::hull_config;
  HwlZuSettings settings;
  // One input point of 16 bytes, three output points of 16 bytes and 16 bytes of patch constants, 16 patches a group.
  const TessellationConstants planned{.inputControlPointBytes = 16,
                                      .outputControlPointBytes = 16,
                                      .patchCount = 16,
                                      .outputControlPointsOffset = 16 * 16,
                                      .patchConstantBytes = 16,
                                      .patchConstantsOffset = 16 * 16 + 48 * 16,
                                      .outputPatchBytes = 48,
                                      .offchipFactorThreshold = 64,
                                      .firstFactorIndex = 2,
                                      .inputPatchBytes = 16};
  const u32 hullConfig = kPatchCount(16) | kInputControlPoints(1) | kOutputControlPoints(3);
  const std::optional<LargerPatches> three = LayOutLargerPatches(settings, planned, hullConfig, 3);
  ASSERT_TRUE(three);
  // 16 patches of 80 bytes make room for 11 of 112.
  EXPECT_EQ(three->constants.patchCount, 11u);
  EXPECT_EQ(three->constants.inputPatchBytes, 48u);
  EXPECT_EQ(three->constants.outputControlPointsOffset, 11u * 48);
  EXPECT_EQ(three->constants.patchConstantsOffset, 11u * 48 + 11 * 48);
  EXPECT_EQ(three->constants.outputPatchBytes, 48u);
  EXPECT_EQ(three->constants.offchipFactorThreshold, 44.0f);
  EXPECT_EQ(three->hullConfig, kPatchCount(11) | kInputControlPoints(3) | kOutputControlPoints(3));

  // A hull shader that passes its points through hands the domain shader whole patches.
  TessellationConstants passed = planned;
  passed.outputControlPointsOffset = 0;
  passed.outputPatchBytes = passed.inputPatchBytes;
  passed.patchConstantsOffset = 16 * 16;
  const std::optional<LargerPatches> four =
      LayOutLargerPatches(settings, passed, kPatchCount(16) | kInputControlPoints(1) | kOutputControlPoints(1), 4);
  ASSERT_TRUE(four);
  EXPECT_EQ(four->constants.patchCount, 6u);  // 16 patches of 32 bytes, 6 of 80
  EXPECT_EQ(four->constants.outputPatchBytes, 64u);
  EXPECT_EQ(four->constants.outputControlPointsOffset, 0u);
  EXPECT_EQ(four->constants.patchConstantsOffset, 6u * 64);

  TessellationConstants single = planned;
  single.patchCount = 1;
  EXPECT_FALSE(
      LayOutLargerPatches(settings, single, kPatchCount(1) | kInputControlPoints(1) | kOutputControlPoints(3), 32));
}

// Each draw and dispatch that the driver drops fails the list, or finds it failed. The runtime hears of it as the
// call is made, so that Close, which fails with the list's first failure, names each call that failed or was dropped.
TEST_P(Pipelines, EachDroppedDrawOrDispatchIsReportedWithItsReason) {
  const host::RootSignature root = FourConstants(Device());
  const host::Pipeline patches(Device(), root, JobShaders("tessellation").Desc());
  const host::Job addOne = host::ReadJob(TestFile("jobs/add_one.json"));
  const host::RootSignature computeRoot = host::CreateRootSignature(Device(), addOne);
  const host::Pipeline compute = host::CreatePipeline(Device(), computeRoot, addOne);
  const u32 controlPoints = Inside(patches).VerticesPerPrimitive();
  const ddi::IndirectArgumentDesc dispatchArgument{.type = ddi::IndirectArgumentType::Dispatch};
  const host::CommandSignature dispatches(Device(), 12, {&dispatchArgument, 1});
  const host::Resource arguments(Device(), host::BufferDesc(256));
  const auto bindPatches = [&](host::CommandList& list, u32 count) {
    list.Call(&Funcs::setGraphicsRootSignature, root);
    list.Call(&Funcs::setPipelineState, patches);
    list.Call(&Funcs::setTopology, ddi::Topology(ToUnderlying(ddi::Topology::PatchList1) + count - 1));
  };
  const auto bindCompute = [&](host::CommandList& list) {
    list.Call(&Funcs::setComputeRootSignature, computeRoot);
    list.Call(&Funcs::setPipelineState, compute);
  };
  const auto draw = [](host::CommandList& list) { list.Call(&Funcs::drawInstanced, 12, 1, 0, 0); };
  using enum DrawingCall;
  using enum DropCause;
  constexpr HResult kInvalid = HResult::InvalidArg;
  const struct {
    const char* what;
    std::function<void(host::CommandList&)> record;
    DroppedCall dropped;
    const char* report;
  } kCases[] = {
      {"a draw without a pipeline",
       draw,
       {DrawInstanced, NoPipeline, kInvalid},
       "drawInstanced was dropped (E_INVALIDARG)"},
      {"an indexed draw with a compute pipeline",
       [&](host::CommandList& list) {
         bindCompute(list);
         list.Call(&Funcs::drawIndexedInstanced, 3, 1, 0, 0, 0);
       },
       {DrawIndexedInstanced, NoPipeline, kInvalid},
       "drawIndexedInstanced was dropped (E_INVALIDARG)"},
      {"a dispatch with a graphics pipeline",
       [&](host::CommandList& list) {
         bindPatches(list, controlPoints);
         list.Call(&Funcs::dispatch, 1, 1, 1);
       },
       {Dispatch, NoPipeline, kInvalid},
       "dispatch was dropped (E_INVALIDARG)"},
      {"a dispatch of more groups than Direct3D allows",
       [&](host::CommandList& list) {
         bindCompute(list);
         list.Call(&Funcs::dispatch, 1, ddi::kMaxDispatchGroups + 1, 1);
       },
       {Dispatch, TooManyGroups, kInvalid},
       "dispatch was dropped (E_INVALIDARG)"},
      {"a dispatch after a call that failed",
       [&](host::CommandList& list) {
         list.Call(&Funcs::setComputeRootConstant, 0, 1, 0);
         bindCompute(list);
         list.Call(&Funcs::dispatch, 1, 1, 1);
       },
       {Dispatch, FailedBefore, kInvalid},
       "setComputeRootConstant failed (E_INVALIDARG), dispatch was dropped (E_INVALIDARG)"},
      {"a draw after a call that failed",
       [&](host::CommandList& list) {
         list.Call(&Funcs::setGraphicsRootConstant, 0, 1, 0);
         bindPatches(list, controlPoints);
         draw(list);
       },
       {DrawInstanced, FailedBefore, kInvalid},
       "setGraphicsRootConstant failed (E_INVALIDARG), drawInstanced was dropped (E_INVALIDARG)"},
      {"indirect dispatches without a pipeline",
       [&](host::CommandList& list) {
         list.Call(&Funcs::executeIndirect, dispatches, 1, {arguments, 0}, {});
       },
       {ExecuteIndirect, NoPipeline, kInvalid},
       "executeIndirect was dropped (E_INVALIDARG)"},
      {"patches drawn with a topology that makes none",
       [&](host::CommandList& list) {
         bindPatches(list, controlPoints);
         list.Call(&Funcs::setTopology, ddi::Topology::TriangleList);
         draw(list);
       },
       {DrawInstanced, NotPatches, kInvalid},
       "drawInstanced was dropped (E_INVALIDARG)"},
      {"patches of fewer control points than the hull shader reads",
       [&](host::CommandList& list) {
         bindPatches(list, controlPoints - 1);
         draw(list);
       },
       {DrawInstanced, FewerControlPoints, kInvalid},
       "drawInstanced was dropped (E_INVALIDARG)"},
  };
  for (const auto& [what, record, dropped, report] : kCases) {
    SCOPED_TRACE(what);
    host::CommandList list(Device());
    record(list);
    EXPECT_EQ(test::Inside(static_cast<ddi::HCommandList>(list)).FirstDropped(), dropped);
    try {
      list.Close();
      ADD_FAILURE() << "the list closed";
    } catch (const host::CallError& error) {
      EXPECT_EQ(error.Result(), dropped.result);
      EXPECT_THAT(error.what(), testing::EndsWith(report));
    }
  }
}

TEST_P(Pipelines, TheLastVertexStageStreamsOut) {
  const host::RootSignature root = FourConstants(Device());
  const ddi::StreamOutputEntry entries[] = {{0, 0, 0, 0xF}, {0, 2, ddi::kStreamOutputGap, 0x1}, {0, 2, 0, 0x6}};
  const u32 strides[] = {16, 0, 12};
  const ddi::StreamOutputDesc streamOutput{nullptr, entries, 3, strides, 3, 0};
  for (PipelineStage stage : {PipelineStage::Vertex, PipelineStage::Domain, PipelineStage::Geometry}) {
    const JobShaders shaders(stage == PipelineStage::Domain ? "tessellation" : "geometry");
    host::GraphicsPipelineDesc desc = shaders.Desc();
    desc.streamOutput = &streamOutput;
    if (stage == PipelineStage::Vertex) desc.gs = desc.ps = {};
    const host::Pipeline pipeline(Device(), root, desc);
    const Registers registers(pipeline);
    EXPECT_EQ(Inside(pipeline).StreamOutput().stage, stage);
    // The geometry shader that names the outputs was given, even where it has no program.
    EXPECT_TRUE(ObjectOf<DdiPipelineState>(ddi::HPipelineState(pipeline))->StageMask() >> 2 & 1);
    EXPECT_EQ(registers[ContextReg::StreamOutConfig] & 1, 1);
    EXPECT_EQ(registers[ContextReg::StreamOutBuffers], 0b101);
    EXPECT_EQ(registers[StreamOutReg(ContextReg::StreamOutStride, 0)], 4);
    EXPECT_EQ(registers[StreamOutReg(ContextReg::StreamOutStride, 2)], 3);
    EXPECT_EQ(Registers(host::Pipeline(Device(), pipeline.Serialize())).context, registers.context);
  }
}

// A pipeline that streams out is bound with the whole table of descriptors, also of targets set before it, so that no
// copy of the table holds a stale one. Targets set while it is bound have their own descriptors written, at their
// places in the table, and no others. A buffer that is no target is given a null descriptor, which drops what is
// streamed to it.
TEST_P(Pipelines, NewStreamOutputTargetsRewriteOnlyTheirOwnDescriptors) {
  const host::RootSignature root = FourConstants(Device());
  const ddi::StreamOutputEntry entries[] = {{0, 0, 0, 0xF}, {0, 1, 0, 0xF}, {0, 2, 0, 0xF}, {0, 3, 0, 0xF}};
  const u32 strides[] = {16, 16, 16, 16};
  const ddi::StreamOutputDesc streamOutput{nullptr, entries, 4, strides, 4, 0};
  const JobShaders shaders("geometry");
  host::GraphicsPipelineDesc desc = shaders.Desc();
  desc.streamOutput = &streamOutput;
  desc.gs = desc.ps = {};
  const host::Pipeline pipeline(Device(), root, desc);
  host::Resource buffer(Device(), host::BufferDesc(4096), host::HeapType::Default);
  host::CommandList list(Device());
  HwlZuCmdList& hwl = ObjectOf<DdiCommandList>(ddi::HCommandList(list))->Hwl();
  const bool constantEngine = hwl.UsesConstantEngine();
  const pm4::Opcode tableWrite = constantEngine ? pm4::Opcode::WriteConstRam : pm4::Opcode::WriteData;
  const u32 fields = constantEngine ? 1 : 3;  // the offset, or the control word and the address
  // The place of each table write, in bytes, and its dwords.
  const auto tableWrites = [&](const std::function<void()>& record) {
    const auto stream = [&](u32 room) { return constantEngine ? hwl.ConstantEngine(room) : hwl.Main(room); };
    const u32* begin = stream(512).Position();
    record();
    const u32* end = stream(0).Position();
    std::vector<std::pair<u64, std::vector<u32>>> writes;
    for (const Packet& packet : DecodePackets({begin, end})) {
      if (packet.opcode != ToUnderlying(tableWrite)) continue;
      const u64 place = constantEngine ? packet.body[0] : Make64(packet.body[1], packet.body[2]);
      writes.emplace_back(place, std::vector<u32>(packet.body.begin() + fields, packet.body.end()));
    }
    return writes;
  };
  const auto setTargets = [&](u32 first, std::span<const ddi::StreamOutputView> views) {
    return tableWrites([&] { list.Call(&Funcs::setStreamOutputTargets, first, u32(views.size()), views.data()); });
  };
  const GpuAddress base = buffer.Address();
  const ddi::StreamOutputView last{base + 3072, 256, base + 16};
  list.Call(&Funcs::setGraphicsRootSignature, root);
  EXPECT_THAT(setTargets(3, {&last, 1}), IsEmpty()) << "no pipeline yet";
  const auto bound = tableWrites([&] { list.Call(&Funcs::setPipelineState, pipeline); });
  const auto whole = std::ranges::find_if(bound, [](const auto& write) { return write.second.size() == 16; });
  ASSERT_NE(whole, bound.end());
  EXPECT_EQ(Make64(whole->second[12], whole->second[13] & 0xFFFF), last.address);

  const ddi::StreamOutputView views[] = {{base + 1024, 256, base}, {base + 2048, 256, base + 8}};
  const auto firstOnly = setTargets(0, {views, 1});
  ASSERT_EQ(firstOnly.size(), 1u);
  EXPECT_EQ(firstOnly[0].first, whole->first);
  ASSERT_EQ(firstOnly[0].second.size(), 4u);
  EXPECT_EQ(Make64(firstOnly[0].second[0], firstOnly[0].second[1] & 0xFFFF), base + 1024);
  const auto secondAndThird = setTargets(1, views);
  ASSERT_EQ(secondAndThird.size(), 1u);
  EXPECT_EQ(secondAndThird[0].first, whole->first + 16);
  EXPECT_EQ(secondAndThird[0].second.size(), 8u);

  const ddi::StreamOutputView none{};
  const auto unbound = setTargets(2, {&none, 1});
  ASSERT_EQ(unbound.size(), 1u);
  EXPECT_EQ(unbound[0].first, whole->first + 32);
  EXPECT_THAT(unbound[0].second, ElementsAre(0, 0, 0, 0));
}

TEST_P(Pipelines, DepthAndSamplesBecomeRegisters) {
  const host::RootSignature root = FourConstants(Device());
  const JobShaders shaders("geometry");
  host::GraphicsPipelineDesc desc = shaders.Desc();
  desc.depthStencil.depthEnable = desc.depthStencil.depthWriteMask = desc.depthStencil.stencilEnable = 1;
  desc.depthStencil.back.passOp = ddi::StencilOp::Replace;
  desc.rasterizer.depthBias = 3;
  for (u32 log2Samples = 0; log2Samples <= 3; ++log2Samples) {
    desc.samples.count = 1 << log2Samples;
    const Registers registers(host::Pipeline(Device(), root, desc));
    EXPECT_EQ(registers[ContextReg::DepthControl], 0x700797);
    EXPECT_EQ(registers[ContextReg::StencilOps], 0x30000);
    EXPECT_EQ(registers[ContextReg::DepthBiasClamp + 2], FloatBits(3));
    EXPECT_EQ(registers[ContextReg::MultisampleControl] & 7, log2Samples);
    EXPECT_EQ(registers[ContextReg::ScanControl] & 1, log2Samples != 0);
    EXPECT_EQ(registers[ContextReg::SampleMask], ~0u);
    EXPECT_EQ(registers[ContextReg::SampleLocations],
              (std::array{0u, 0xCC44CC44, 0x622AE6AEu, 0xBD153FD1}[log2Samples]));
  }

  desc.gs = desc.ps = {};
  const Registers depthOnly(host::Pipeline(Device(), root, desc));
  EXPECT_EQ(depthOnly[ContextReg::TargetMask], 0);
  EXPECT_EQ(depthOnly[ContextReg::ColorControl], 0xAA0000);
}

// A pixel stage without a program writes no colour, even where its targets let colour through.
TEST_P(Pipelines, APixelStageWithoutAProgramWritesNoColour) {
  const HwlZuDevice& gpu = DeviceOf(Device().Handle()).Gpu(0);
  GfxPipelineRequest request{.targetCount = 1};
  request.blend.targets[0].writeMask = 0xF;
  TranslatedIl program, empty;
  const u32 end = ToUnderlying(il::Opcode::End);
  ASSERT_TRUE(program.tokens.Append({&end, 1}));
  const struct {
    const TranslatedIl* pixel;
    u32 word;
  } cases[] = {{&program, 0xCC0010}, {&empty, 0xAA0000}, {nullptr, 0xAA0000}};
  for (const auto& c : cases) {
    request.stages[PipelineStage::Pixel] = c.pixel;
    std::array<u32, 32> words;
    pm4::PacketWriter out(gpu.Packets(), words);
    WriteBlendRegisters(request, out);
    WriteColorControl(request, out);
    std::map<u32, u32> context;
    for (const Packet& packet : DecodePackets(out.Written())) {
      for (u32 i = 1; i < packet.body.size(); ++i) context[packet.body[0] + i - 1] = packet.body[i];
    }
    EXPECT_EQ(context.at(ToUnderlying(ContextReg::TargetMask)), 0xFu);
    EXPECT_EQ(context.at(ToUnderlying(ContextReg::ColorControl)), c.word) << (c.pixel ? c.pixel->tokens.size() : 99);
  }
}

// After the stages' packets the fixed-function registers come in a fixed order, a packet for each run of registers;
// the sample mask is first opened to every sample and then set, a register at a time.
TEST_P(Pipelines, FixedFunctionRegistersFollowTheStagesInTheirOrder) {
  const host::RootSignature root = FourConstants(Device());
  const JobShaders shaders("geometry");
  const host::Pipeline pipeline(Device(), root, shaders.Desc());
  const std::vector<Packet> packets = DecodePackets(Inside(pipeline).Image());
  const auto first = std::ranges::find_if(packets, [](const Packet& packet) {
    return packet.opcode == ToUnderlying(pm4::Opcode::SetContextReg) &&
           packet.body[0] == ToUnderlying(ContextReg::BlendControls);
  });
  ASSERT_NE(first, packets.end());
  std::vector<std::pair<u32, size_t>> runs;
  for (auto packet = first; packet != packets.end(); ++packet) {
    if (packet->opcode == ToUnderlying(pm4::Opcode::SetContextReg))
      runs.emplace_back(packet->body[0], packet->body.size() - 1);
  }
  const std::vector<std::pair<u32, size_t>> expected = {
      {0x1E0, 8}, {0x2DC, 1}, {0x08E, 1}, {0x30E, 2},  {0x204, 2}, {0x292, 1}, {0x2F7, 1}, {0x282, 1}, {0x2DF, 5},
      {0x2F8, 1}, {0x201, 1}, {0x2F5, 2}, {0x2FE, 16}, {0x200, 1}, {0x10B, 1}, {0x295, 1}, {0x296, 1}, {0x297, 1},
      {0x286, 1}, {0x287, 1}, {0x2DB, 1}, {0x202, 1},  {0x30E, 1}, {0x30F, 1}, {0x2D5, 1}, {0x293, 1}, {0x2E6, 1},
      {0x2B5, 1}, {0x2B9, 1}, {0x2BD, 1}, {0x2C1, 1},  {0x2A1, 1}, {0x2A5, 1}, {0x103, 1}};
  EXPECT_EQ(runs, expected);
  const auto opened = std::ranges::find_if(first, packets.end(), [](const Packet& packet) {
    return packet.body[0] == ToUnderlying(ContextReg::SampleMask);
  });
  ASSERT_NE(opened, packets.end());
  EXPECT_THAT(opened->body, ElementsAre(ToUnderlying(ContextReg::SampleMask), ~0u, ~0u));
  // Only the late allocation of vertex waves follows, where the chip has it.
  const size_t after = packets.end() - std::ranges::find_if(first, packets.end(), [](const Packet& packet) {
                         return packet.opcode == ToUnderlying(pm4::Opcode::SetContextReg) &&
                                packet.body[0] == ToUnderlying(ContextReg::RestartIndex);
                       });
  EXPECT_EQ(after, DeviceOf(Device().Handle()).Gpu(0).Has(ChipTrait::NewPacketSet) ? 2u : 1u);
}

// The mask's low bits, one for each sample, are repeated over the sixteen samples of two pixels; with no target bound
// the mask is that of the first sample.
TEST_P(Pipelines, StripCutsAndSampleMasksBecomeRegisters) {
  const host::RootSignature root = FourConstants(Device());
  const JobShaders shaders("geometry");
  host::GraphicsPipelineDesc desc = shaders.Desc();
  using enum ddi::StripCut;
  for (const auto& [cut, index] : {std::pair{None, 0u}, {Index16, 0xFFFFu}, {Index32, ~0u}}) {
    desc.stripCut = cut;
    const host::Pipeline pipeline(Device(), root, desc);
    const Registers registers(pipeline);
    EXPECT_EQ(registers[ContextReg::RestartEnable], cut != None);
    EXPECT_EQ(registers[ContextReg::RestartIndex], index);
    EXPECT_EQ(Inside(pipeline).RestartsStrips(), cut != None);
  }

  desc.stripCut = None;
  const struct {
    u32 mask, samples, targets, word;
  } masks[] = {{0x5, 4, 1, 0x55555555},        {0x1, 1, 1, ~0u},         {0x6, 2, 1, 0xAAAAAAAA},
               {0xFFFF00FF, 8, 1, 0xFFFFFFFF}, {0x0F, 8, 1, 0x0F0F0F0F}, {0x5, 4, 0, 0x11111111}};
  for (const auto& c : masks) {
    desc.sampleMask = c.mask;
    desc.samples.count = c.samples;
    desc.targetFormats.resize(c.targets, DxgiFormat::R32G32B32A32Float);
    const Registers registers(host::Pipeline(Device(), root, desc));
    EXPECT_EQ(registers[ContextReg::SampleMask], c.word) << std::hex << c.mask << ", " << c.samples;
    EXPECT_EQ(registers[ContextReg::SampleMask + 1], c.word) << std::hex << c.mask << ", " << c.samples;
  }
}

// The factors of a minimum or maximum are made one; the write masks are four bits a target; wireframe draws both faces
// as lines; the higher quality levels test coverage at more points than they store, in their own sample order.
TEST_P(Pipelines, BlendRasterizerAndSampleStateBecomeRegisters) {
  using ddi::Blend, ddi::BlendOp;
  const host::RootSignature root = FourConstants(Device());
  const JobShaders shaders("geometry");
  host::GraphicsPipelineDesc desc = shaders.Desc();
  desc.blend.alphaToCoverage = true;
  desc.blend.targets[0] = {.blendEnable = true,
                           .color = {Blend::SrcAlpha, Blend::InvSrcAlpha, BlendOp::Add},
                           .alpha = {Blend::Zero, Blend::Zero, BlendOp::Add},
                           .writeMask = 0xF};
  desc.blend.targets[1] = {.blendEnable = true,
                           .color = {Blend::SrcColor, Blend::DstColor, BlendOp::Max},
                           .alpha = {Blend::One, Blend::Zero, BlendOp::Add},
                           .writeMask = 0x3};
  for (u32 i = 2; i < ddi::kMaxRenderTargets; ++i) desc.blend.targets[i].writeMask = 0;
  desc.rasterizer.fillMode = ddi::FillMode::Wireframe;
  desc.rasterizer.cullMode = ddi::CullMode::Back;
  desc.rasterizer.depthClipEnable = false;
  desc.depthStencil.depthEnable = true;
  desc.depthStencil.depthFunc = ddi::CompareFunc::LessEqual;
  desc.samples = {4, 8};
  const Registers registers(host::Pipeline(Device(), root, desc));

  EXPECT_EQ(registers[ContextReg::BlendControls], 0x60000504);
  EXPECT_EQ(registers[ContextReg::BlendControls + 1], 0x60010161);
  EXPECT_EQ(registers[ContextReg::TargetMask], 0x3F);
  EXPECT_EQ(registers[ContextReg::AlphaToCoverage], 0x18701);
  EXPECT_EQ(registers[ContextReg::ClipControl], 0xD080000);
  EXPECT_EQ(registers[ContextReg::RasterControl], 0x20192E);
  EXPECT_EQ(registers[ContextReg::DepthControl] & 0x72, 0x32);
  EXPECT_EQ(registers[ContextReg::ScanControl], 3);
  EXPECT_EQ(registers[ContextReg::LineControl], 0x1200);
  EXPECT_EQ(registers[ContextReg::LineWidth], 11);
  EXPECT_EQ(registers[ContextReg::MultisampleControl], 0x210003);
  EXPECT_EQ(registers[ContextReg::CoverageControl], 0x173222);
  EXPECT_EQ(registers[ContextReg::CentroidPriority], 0x76543210);
  EXPECT_EQ(registers[ContextReg::CentroidPriority + 1], 0x76543210);
  EXPECT_EQ(registers[ContextReg::SampleLocations], 0xB15B8967);
}

// Occlusion queries count the samples that pass a pipeline's tests unless its depth-stencil state says otherwise.
TEST_P(Pipelines, ADepthStencilStateMayKeepItsSamplesOutOfOcclusionCounts) {
  using namespace reg::count_control;
  const bool oldPacketSet = DeviceOf(Device().Handle()).Gpu(0).Has(ChipTrait::OldPacketSet);
  const host::RootSignature root = FourConstants(Device());
  const JobShaders shaders("geometry");
  host::GraphicsPipelineDesc desc = shaders.Desc();
  desc.samples.count = 4;
  for (const u32 word3 : {0u, 1u, 2u}) {
    desc.depthStencil.word3 = word3;
    const u32 control = Inside(host::Pipeline(Device(), root, desc)).CountControl();
    EXPECT_EQ(kLog2Samples.Get(control), 2u);
    const u32 counting = control & ~kLog2Samples.Mask();
    if (oldPacketSet) {
      EXPECT_EQ(counting, kNoSampleCounts(word3 == 1)) << word3;
    } else {
      EXPECT_EQ(counting, word3 == 1 ? 0 : kCountPassingSamples) << word3;
    }
  }
}

// The device table's depth-stencil state is a record of the description's fields, zero between them, with the depth
// write mask's low byte; a pipeline takes its tests from its creation arguments instead.
TEST_P(Pipelines, ADepthStencilStateRecordsItsDescriptionFieldByField) {
  using ddi::StencilOp;
  const ddi::DepthStencilDesc desc{
      .depthEnable = 1,
      .depthWriteMask = 0x301,
      .depthFunc = ddi::CompareFunc::Greater,
      .stencilEnable = 1,
      .frontEnable = 0,
      .backEnable = 1,
      .stencilReadMask = 0xF0,
      .stencilWriteMask = 0x0F,
      .front = {StencilOp::Keep, StencilOp::Zero, StencilOp::Replace, ddi::CompareFunc::Always},
      .back = {StencilOp::Invert, StencilOp::IncrementSaturate, StencilOp::DecrementSaturate, ddi::CompareFunc::Never}};
  ddi::DepthStencilDesc given;
  std::memset(&given, 0xAB, sizeof given);
  given = desc;
  const size_t size = Device().Call(&ddi::DeviceFuncs::calcDepthStencilStateSize);
  ASSERT_EQ(size, sizeof(ddi::DepthStencilDesc));
  std::vector<std::byte> record(size, std::byte{0xCD});
  Device().Call(&ddi::DeviceFuncs::createDepthStencilState, &given, ddi::HDepthStencilState{record.data()});

  ddi::DepthStencilDesc expected;
  std::memset(&expected, 0, sizeof expected);
  expected = desc;
  expected.depthWriteMask = 1;
  std::vector<std::byte> expectedBytes(size);
  std::memcpy(expectedBytes.data(), &expected, size);
  // Between the fields: after the mask's byte, and after the two stencil masks.
  for (size_t gap : {5, 6, 7, 26, 27}) expectedBytes[gap] = std::byte{0};
  EXPECT_EQ(record, expectedBytes);
}

// The rasterizer record is seven words: the description's modes, biases and forced sample count, and a word of the
// lowest bits of its three switches that it keeps.
TEST_P(Pipelines, ARasterizerStateKeepsTheLowestBitOfEachSwitch) {
  const size_t size = Device().Call(&ddi::DeviceFuncs::calcRasterizerStateSize);
  ASSERT_EQ(size, 7 * sizeof(u32));
  const auto recordOf = [&](const ddi::RasterizerDesc& desc) {
    std::vector<u32> record(7, 0xCDCDCDCD);
    Device().Call(&ddi::DeviceFuncs::createRasterizerState, &desc, ddi::HRasterizerState{record.data()});
    return record;
  };
  ddi::RasterizerDesc desc{.fillMode = ddi::FillMode::Wireframe,
                           .cullMode = ddi::CullMode::Back,
                           .frontCounterClockwise = 2,
                           .depthBias = -3,
                           .depthBiasClamp = 0.5f,
                           .slopeScaledDepthBias = 2.0f,
                           .depthClipEnable = 3,
                           .scissorEnable = 1,
                           .multisampleEnable = 1,
                           .antialiasedLineEnable = 1,
                           .forcedSampleCount = 4};
  const std::vector<u32> record = recordOf(desc);
  EXPECT_EQ(record[0], u32(ddi::FillMode::Wireframe));
  EXPECT_EQ(record[1], u32(ddi::CullMode::Back));
  EXPECT_EQ(record[2], u32(-3));
  EXPECT_EQ(record[3], std::bit_cast<u32>(0.5f));
  EXPECT_EQ(record[4], std::bit_cast<u32>(2.0f));
  EXPECT_EQ(record[5], 4u);
  EXPECT_EQ(record[6], 0b110u);
  desc.frontCounterClockwise = 1;
  desc.depthClipEnable = desc.scissorEnable = 0;
  EXPECT_EQ(recordOf(desc)[6], 0b001u);
}

const Packet* FindPacket(const std::vector<Packet>& packets, pm4::Opcode opcode, std::optional<u32> offset = {}) {
  const auto found = std::ranges::find_if(packets, [&](const Packet& packet) {
    return packet.opcode == ToUnderlying(opcode) && (!offset || Bits<0, 16>(packet.body[0]) == *offset);
  });
  return found == packets.end() ? nullptr : &*found;
}

// Nested occlusion queries turn exact counting on when the first begins and off when the last ends.
TEST_P(Pipelines, NestedOcclusionQueriesCountExactlyFromTheFirstToTheLast) {
  const host::RootSignature root = FourConstants(Device());
  const JobShaders shaders("geometry");
  host::GraphicsPipelineDesc desc = shaders.Desc();
  desc.gs = {};
  const host::Pipeline points(Device(), root, desc);
  host::QueryHeap heap(Device(), ddi::QueryHeapType::Occlusion, 2);
  host::CommandList list(Device());
  list.Call(&Funcs::setGraphicsRootSignature, root);
  list.Call(&Funcs::setPipelineState, points);
  const u32 kExactCounts = reg::count_control::kExactCounts.Mask();
  // The count control that a query writes, if any.
  const auto countControl = [&](auto call, u32 index) -> std::optional<u32> {
    const std::vector<Packet> packets =
        DecodePackets(Recorded(list, [&] { list.Call(call, heap, ddi::QueryType::Occlusion, index); }));
    const Packet* set = FindPacket(packets, pm4::Opcode::SetContextReg, ToUnderlying(ContextReg::CountControl));
    if (!set) return std::nullopt;
    return set->body[1];
  };
  const std::optional<u32> first = countControl(&Funcs::beginQuery, 0);
  ASSERT_TRUE(first);
  EXPECT_TRUE(*first & kExactCounts);
  EXPECT_FALSE(countControl(&Funcs::beginQuery, 1));
  EXPECT_FALSE(countControl(&Funcs::endQuery, 1));
  const std::optional<u32> last = countControl(&Funcs::endQuery, 0);
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, *first & ~kExactCounts);
}

// The Direct3D state reaches the registers when a draw needs it, and as the rules of its model say.
TEST_P(Pipelines, DrawsSendTheStateThatTheyNeed) {
  using enum pm4::Opcode;
  const host::RootSignature root = FourConstants(Device());
  const JobShaders shaders("geometry");
  host::GraphicsPipelineDesc desc = shaders.Desc();
  desc.gs = {};
  const host::Pipeline points(Device(), root, desc);
  host::CommandList list(Device());
  list.Call(&Funcs::setGraphicsRootSignature, root);
  list.Call(&Funcs::setPipelineState, points);
  const auto draw = [&] {
    return DecodePackets(Recorded(list, [&] { list.Call(&Funcs::drawInstanced, 3, 1, 0, 0); }));
  };
  const auto setsType = [](const std::vector<Packet>& packets) {
    using pm4::config::kPrimitiveType;
    return FindPacket(packets, SetConfigReg, kPrimitiveType.oldNumber - pm4::kConfigSpace) ||
           FindPacket(packets, SetUserConfigReg, kPrimitiveType.newNumber - pm4::kUserConfigSpace);
  };

  // Triangles are no topology for a pipeline of points, and are not tried again.
  list.Call(&Funcs::setTopology, ddi::Topology::TriangleList);
  EXPECT_FALSE(setsType(draw()));
  EXPECT_FALSE(setsType(draw()));
  list.Call(&Funcs::setTopology, ddi::Topology::PointList);
  EXPECT_TRUE(setsType(draw()));
  EXPECT_FALSE(setsType(draw()));

  // The one scissor is cut to the first viewport, and the others are open.
  const ddi::Viewport viewports[] = {{0, 0, 100, 100, 0, 1}, {10, 10, 50, 50, 0, 1}, {20, 20, 30, 30, 0, 1}};
  const ddi::Rect scissor{5, 5, 200, 200};
  list.Call(&Funcs::setViewports, 3, viewports);
  list.Call(&Funcs::setScissorRects, 1, &scissor);
  const std::vector<Packet> drawn = draw();
  const Packet* scissors = FindPacket(drawn, SetContextReg, ToUnderlying(ContextReg::ViewportScissors));
  ASSERT_TRUE(scissors);
  EXPECT_THAT(scissors->body, testing::SizeIs(1 + 2 * kViewportCount));
  EXPECT_THAT(std::span(scissors->body).subspan(1, 4), ElementsAre(0x80050005, 0x00640064, 0x80000000, 0x40004000));
  EXPECT_FALSE(FindPacket(draw(), SetContextReg, ToUnderlying(ContextReg::ViewportScissors)));

  // Three scissors leave thirteen slots open.
  const ddi::Rect three[] = {scissor, scissor, scissor};
  list.Call(&Funcs::setScissorRects, 3, three);
  const std::vector<Packet> drawnThree = draw();
  const Packet* threeScissors = FindPacket(drawnThree, SetContextReg, ToUnderlying(ContextReg::ViewportScissors));
  ASSERT_TRUE(threeScissors);
  ASSERT_THAT(threeScissors->body, testing::SizeIs(1 + 2 * kViewportCount));
  EXPECT_THAT(std::span(threeScissors->body).subspan(5, 2), ElementsAre(0x80140014, 0x00320032));
  for (u32 slot = 3; slot < kViewportCount; ++slot) {
    EXPECT_THAT(std::span(threeScissors->body).subspan(1 + 2 * slot, 2), ElementsAre(0x80000000, 0x40004000)) << slot;
  }

  // A pipeline that switches the scissor test the other way has the scissors sent again; one that keeps it does not.
  host::GraphicsPipelineDesc unscissoredDesc = desc;
  unscissoredDesc.rasterizer.scissorEnable = !desc.rasterizer.scissorEnable;
  const host::Pipeline unscissored(Device(), root, unscissoredDesc), samePoints(Device(), root, desc);
  list.Call(&Funcs::setPipelineState, samePoints);
  EXPECT_FALSE(FindPacket(draw(), SetContextReg, ToUnderlying(ContextReg::ViewportScissors)));
  list.Call(&Funcs::setPipelineState, unscissored);
  EXPECT_TRUE(FindPacket(draw(), SetContextReg, ToUnderlying(ContextReg::ViewportScissors)));
  list.Call(&Funcs::setPipelineState, points);
  EXPECT_TRUE(FindPacket(draw(), SetContextReg, ToUnderlying(ContextReg::ViewportScissors)));

  // The format of an index buffer tells the size of its indices.
  for (const auto& [format, indexBytes] : {std::pair{DxgiFormat::R32Uint, 4u}, {DxgiFormat::R16Uint, 2u}}) {
    const ddi::IndexBufferView view{0x10000, 64, format};
    list.Call(&Funcs::setIndexBuffer, &view);
    const std::vector<Packet> indexed =
        DecodePackets(Recorded(list, [&] { list.Call(&Funcs::drawIndexedInstanced, 3, 1, 2, 0, 0); }));
    const Packet* packet = FindPacket(indexed, DrawIndexed);
    ASSERT_TRUE(packet);
    EXPECT_THAT(packet->body, ElementsAre(64 / indexBytes - 2, 0x10000 + 2 * indexBytes, 0, 3, 0)) << indexBytes;
  }
  list.Close();
}

// A list of the graphics engine may call a pipeline's packets in memory instead of copying them; what it runs is the
// same. A bundle, which cannot call, and a list of the compute engine copy them.
TEST_P(Pipelines, ImagesInMemoryAreCalledWhereAListCanCall) {
  SetSetting(&HwlZuSettings::pipelineImagesInMemory, "1");
  const auto job = [](std::string_view name) { return host::ReadJob(TestFile("jobs/" + std::string(name) + ".json")); };
  for (const auto& [name, queue] : {std::pair{"add_one", QueueType::Direct},
                                    {"add_one", QueueType::Compute},
                                    {"triangle", QueueType::Direct},
                                    {"patch_streams", QueueType::Direct}}) {
    EXPECT_NO_THROW(host::CheckResults(job(name), host::RunJob(Device(), job(name), queue))) << name;
  }

  const host::Job addOne = job("add_one"), triangle = job("triangle");
  const host::RootSignature computeRoot = host::CreateRootSignature(Device(), addOne);
  const host::RootSignature graphicsRoot = host::CreateRootSignature(Device(), triangle);
  const u64 adapter = DeviceOf(Device().Handle()).MemoryManager().AdapterKey();
  std::optional<test::TraceCapture> capture(std::in_place);
  ASSERT_EQ(TraceProviderAddAdapter(adapter, true, false), HResult::Ok);
  const host::Pipeline compute = host::CreatePipeline(Device(), computeRoot, addOne);
  const host::Pipeline graphics = host::CreatePipeline(Device(), graphicsRoot, triangle);
  TraceProviderReleaseAdapter(adapter);
  // Their images and their code are of the usage classes of their own.
  std::set<u32> classes;
  for (const test::AllocationUsage& usage : test::AllocationUsages(*capture)) classes.insert(usage.usageFlags);
  capture.reset();
  EXPECT_TRUE(classes.contains(UsageClass(1).Bits()));
  EXPECT_TRUE(classes.contains(UsageClass(2).Bits()));
  const DdiPipelineState& computeState = *ObjectOf<DdiPipelineState>(ddi::HPipelineState(compute));
  const DdiPipelineState& graphicsState = *ObjectOf<DdiPipelineState>(ddi::HPipelineState(graphics));
  ASSERT_NE(computeState.Compute(0)->ImageInMemory(), 0u);
  ASSERT_NE(graphicsState.Graphics(0)->ImageInMemory(), 0u);
  const auto binding = [&](host::CommandList& list, const host::Pipeline& pipeline) {
    return DecodePackets(Recorded(list, [&] { list.Call(&Funcs::setPipelineState, pipeline); }));
  };
  const auto calls = [](const std::vector<Packet>& packets, GpuAddress image) {
    const Packet* call = FindPacket(packets, pm4::Opcode::IndirectBuffer);
    return call && Make64(call->body[0], call->body[1] & 0xFFFF) == image;
  };
  host::CommandList direct(Device()), onCompute(Device(), QueueType::Compute),
      bundle(Device(), QueueType::Direct, ddi::CommandListType::Bundle);
  EXPECT_TRUE(calls(binding(direct, compute), computeState.Compute(0)->ImageInMemory()));
  EXPECT_TRUE(calls(binding(direct, graphics), graphicsState.Graphics(0)->ImageInMemory()));
  EXPECT_FALSE(calls(binding(onCompute, compute), computeState.Compute(0)->ImageInMemory()));
  EXPECT_FALSE(calls(binding(bundle, graphics), graphicsState.Graphics(0)->ImageInMemory()));
  for (host::CommandList* list : {&direct, &onCompute, &bundle}) list->Close();

  // The list of a submission is given the memory of the image through each of the two callbacks.
  std::array<KernelHandle, 3> handles{};
  KernelHandleArray collected{handles};
  graphicsState.Graphics(0)->AddHandlesA(collected);
  graphicsState.Graphics(0)->AddHandlesB(collected);
  EXPECT_EQ(collected.count, 2u);
  EXPECT_NE(handles[0], 0u);
  EXPECT_EQ(handles[1], handles[0]);
}

// A pipeline whose image lies only in the driver's memory has no kernel handle to give.
TEST_P(Pipelines, AnImageOutsideGpuMemoryGivesNoHandle) {
  const host::RootSignature root = FourConstants(Device());
  const host::Pipeline pipeline(Device(), root, JobShaders("geometry").Desc());
  std::array<KernelHandle, 2> handles{};
  KernelHandleArray collected{handles};
  Inside(pipeline).AddHandlesA(collected);
  Inside(pipeline).AddHandlesB(collected);
  EXPECT_EQ(collected.count, 0u);
}

// Two compute pipelines of one shader are equal wherever their code lies, and a rebased one names the other's block in
// its packets and in the descriptors of its constant data. A pipeline of another shader is not equal.
TEST_P(Pipelines, ComputePipelinesCompareAndRebaseAcrossTheirCodeBlocks) {
  SetSetting(&HwlZuSettings::pipelineImagesInMemory, "1");
  const host::Job tables = host::ReadJob(TestFile("jobs/constant_tables.json"));
  const host::Job addOne = host::ReadJob(TestFile("jobs/add_one.json"));
  const host::RootSignature root = host::CreateRootSignature(Device(), tables);
  const host::Pipeline first = host::CreatePipeline(Device(), root, tables);
  const host::Pipeline second = host::CreatePipeline(Device(), root, tables);
  const host::Pipeline other = host::CreatePipeline(Device(), host::CreateRootSignature(Device(), addOne), addOne);
  const auto pso = [](const host::Pipeline& pipeline) {
    return const_cast<HwlZuComputePso*>(ObjectOf<DdiPipelineState>(ddi::HPipelineState(pipeline))->Compute(0));
  };
  const auto bytes = [](const HwlZuComputePso& pso) {
    const CodeBlock& code = pso.Code();
    const std::byte* mapped = code.Memory().Map();
    std::vector<std::byte> copy(mapped, mapped + code.Size());
    code.Memory().Unmap();
    return copy;
  };
  HwlZuComputePso& a = *pso(first);
  HwlZuComputePso& b = *pso(second);
  ASSERT_NE(a.Code().Address(), b.Code().Address());
  ASSERT_FALSE(std::ranges::equal(a.Image(), b.Image()));
  ASSERT_NE(bytes(a), bytes(b)) << "the constant data's descriptor names each block";
  const std::vector<std::byte> bBefore = bytes(b);

  EXPECT_TRUE(a.IsEqual(&b));
  EXPECT_TRUE(b.IsEqual(&a));
  EXPECT_FALSE(a.IsEqual(nullptr));
  EXPECT_FALSE(a.IsEqual(pso(other)));
  EXPECT_FALSE(pso(other)->IsEqual(&a));
  EXPECT_EQ(bytes(b), bBefore);
  EXPECT_EQ(b.Code().Base(), b.Code().Address());

  ASSERT_EQ(a.Rebase(b.Code().Address()), Status::Ok);
  EXPECT_EQ(bytes(a), bytes(b));
  EXPECT_TRUE(std::ranges::equal(a.Image(), b.Image()));
  EXPECT_THAT(Read(a.ImageInMemory(), HwlZuComputePso::kImageDwords), testing::ElementsAreArray(b.Image()));
  EXPECT_TRUE(a.IsEqual(&b));
}

// A compile never waits for an instance: with the one idle instance lent out another is made, and the instance given
// back last is lent first.
TEST_P(Pipelines, TheCompileClientLendsTheInstanceGivenBackLast) {
  HwlZuCompileClient& client = DeviceOf(Device().Handle()).Gpu(0).CompileClient();
  sc::SCCompiler* const first = client.AcquireCompiler();
  sc::SCCompiler* const second = client.AcquireCompiler();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  const u64 live = client.LiveCount();
  EXPECT_GE(live, 2u);
  client.ReturnCompiler(second);
  client.ReturnCompiler(first);
  sc::SCCompiler* const lent = client.AcquireCompiler();
  EXPECT_EQ(lent, first);
  client.ReturnCompiler(lent);
  const host::Job job = host::ReadJob(TestFile("jobs/add_one.json"));
  EXPECT_NO_THROW(host::CheckResults(job, host::RunJob(Device(), job)));
  EXPECT_EQ(client.AcquireCompiler(), first);
  client.ReturnCompiler(first);
  EXPECT_EQ(client.LiveCount(), live);
}

// Two graphics pipelines of one description are equal wherever the code of their stages lies, also with two root
// signatures that lay out the stages alike; the packets of each name its own code, until it is rebased onto another's.
// A pipeline of other shaders, or of another layout, is not equal.
TEST_P(Pipelines, GraphicsPipelinesCompareAcrossTheirCodeBlocks) {
  SetSetting(&DdiSettings::shaderStatesCacheEnable, "0");
  const host::RootSignature root = FourConstants(Device());
  const JobShaders shaders("geometry");
  const host::Pipeline first(Device(), root, shaders.Desc()), second(Device(), root, shaders.Desc()),
      other(Device(), root, JobShaders("tessellation").Desc());
  const HwlZuGfxPso &a = Inside(first), &b = Inside(second);
  ASSERT_FALSE(std::ranges::equal(a.Image(), b.Image()));
  EXPECT_TRUE(a.IsEqual(&b));
  EXPECT_TRUE(b.IsEqual(&a));
  EXPECT_FALSE(a.IsEqual(nullptr));
  EXPECT_FALSE(a.IsEqual(&Inside(other)));
  EXPECT_FALSE(Inside(other).IsEqual(&a));

  // Another root signature of the same parameters lays out every stage as this one does.
  const host::RootSignature sameRoot = FourConstants(Device());
  const host::Pipeline third(Device(), sameRoot, shaders.Desc());
  EXPECT_TRUE(a.IsEqual(&Inside(third)));
  ddi::RootParameter parameter{.type = ddi::RootParameterType::Constants};
  parameter.constants = {0, 0, 8};
  const host::RootSignature wider(Device(), {&parameter, 1}, ddi::RootSignatureFlag::AllowStreamOutput);
  EXPECT_FALSE(a.IsEqual(&Inside(host::Pipeline(Device(), wider, shaders.Desc()))));

  // Moved onto the other's code block, a pipeline binds what the other binds.
  ASSERT_EQ(const_cast<HwlZuGfxPso&>(a).Rebase(b.ShaderStates().CodeAddress()), Status::Ok);
  EXPECT_TRUE(std::ranges::equal(a.Image(), b.Image()));
}

// The draws are predicated away; the queue still grows its rings for them.
TEST_P(Pipelines, ArgumentsFollowTheShadersFromStageToStage) {
  const host::RootSignature root = FourConstants(Device());
  const JobShaders shaders("geometry");
  host::GraphicsPipelineDesc plainDesc = shaders.Desc();
  plainDesc.gs = {};
  const host::Pipeline plain(Device(), root, plainDesc), geometry(Device(), root, shaders.Desc()),
      patches(Device(), root, JobShaders("tessellation").Desc()),
      both(Device(), root, JobShaders("patch_streams").Desc());
  const u32 values[] = {11, 12, 13, 14};
  host::Resource &zero = Buffer(Bytes(8)), &saved = Buffer(Noise(1024));
  u32 saves = 0;
  Run(QueueType::Direct, [&](host::CommandList& list) {
    list.Call(&Funcs::setGraphicsRootSignature, root);
    list.Call(&Funcs::setGraphicsRootConstants, 0, 4, values, 0);
    for (const host::Pipeline* pipeline : {&plain, &geometry, &patches, &both, &plain, &both, &patches, &geometry}) {
      const HwlZuGfxPso& inside = Inside(*pipeline);
      const u32 patchList = ToUnderlying(ddi::Topology::PatchList1) + inside.VerticesPerPrimitive() - 1;
      list.Call(&Funcs::setPipelineState, *pipeline);
      list.Call(&Funcs::setTopology,
                inside.Has(PipelineStage::Hull) ? ddi::Topology(patchList) : ddi::Topology::PointList);
      list.Call(&Funcs::setPredication, {zero, 0}, ddi::PredicationOp::EqualZero);
      list.Call(&Funcs::drawInstanced, 12, 1, 0, 0);
      list.Call(&Funcs::setPredication, {}, ddi::PredicationOp::EqualZero);
      for (PipelineStage stage : kGraphicsStages) {
        if (!inside.Has(stage)) continue;
        const u32 slot = inside.RootSignature().StageLayout(stage).PlacementOf(0).userDataOffset;
        SaveShRegs(list, UserDataReg(inside.StateFlags().HwStageOf(stage), slot), 4,
                   saved.Address() + sizeof values * saves++);
      }
    }
  });
  for (u32 i = 0; i < saves; ++i)
    EXPECT_THAT(Read(saved.Address() + sizeof values * i, 4), testing::ElementsAreArray(values)) << i;
}

// A bundle that goes on from its first pipeline to one with more stages gives the new stages the arguments that the
// list set before it, which the list sends to every stage, not only to those of the pipeline it has bound.
TEST_P(Pipelines, ABundleThatAddsAStageGivesItTheArgumentsSetBeforeIt) {
  const host::RootSignature root = FourConstants(Device());
  const JobShaders shaders("geometry");
  host::GraphicsPipelineDesc plainDesc = shaders.Desc();
  plainDesc.gs = {};
  const host::Pipeline plain(Device(), root, plainDesc), geometry(Device(), root, shaders.Desc());
  const u32 values[] = {21, 22, 23, 24};
  host::Resource& saved = Buffer(Noise(64));
  const HwlZuGfxPso& inside = Inside(geometry);
  const u32 slot = inside.RootSignature().StageLayout(PipelineStage::Geometry).PlacementOf(0).userDataOffset;
  host::CommandList bundle(Device(), QueueType::Direct, ddi::CommandListType::Bundle);
  bundle.Call(&Funcs::setPipelineState, plain);
  bundle.Call(&Funcs::setPipelineState, geometry);
  SaveShRegs(bundle, UserDataReg(inside.StateFlags().HwStageOf(PipelineStage::Geometry), slot), 4, saved.Address());
  bundle.Close();
  Run(QueueType::Direct, [&](host::CommandList& list) {
    list.Call(&Funcs::setGraphicsRootSignature, root);
    list.Call(&Funcs::setPipelineState, plain);
    list.Call(&Funcs::setGraphicsRootConstants, 0, 4, values, 0);
    list.Call(&Funcs::executeBundle, bundle);
  });
  EXPECT_THAT(Read(saved.Address(), 4), testing::ElementsAreArray(values));
}

// A blob has no checksum, so a change to its code or register values goes unnoticed. No change may harm the driver.
TEST_P(Pipelines, ATruncatedBlobIsRefusedAndAMutatedOneIsRefusedOrHarmless) {
  constexpr u32 kTailBytes = 6000;  // the section headers and the records of the GPU
  const host::RootSignature root = FourConstants(Device());
  const Bytes blob = host::Pipeline(Device(), root, JobShaders("patch_streams").Desc()).Serialize();
  u32 refused = 0;
  for (u32 round = 0; round < 40; ++round) {
    EXPECT_THROW(host::Pipeline(Device(), std::span(blob).first(Below(u32(blob.size())))), host::CallError);
    Bytes mutated = blob;
    for (u32 i = 0; i < 4; ++i) mutated[blob.size() - 1 - Below(kTailBytes)] ^= u8(1 + Below(255));
    try {
      const host::Pipeline pipeline(Device(), mutated);
      host::CommandList list(Device());
      list.Call(&Funcs::setPipelineState, pipeline);
      list.Close();
    } catch (const host::CallError&) {
      ++refused;
    }
  }
  EXPECT_NE(refused, 0);
}

// A blob whose sections of one prefix loading no longer finds.
Bytes WithoutSections(Bytes blob, std::string_view prefix) {
  for (auto at = std::ranges::search(blob, prefix); !at.empty(); at = std::ranges::search(blob, prefix))
    at[1] = u8('_');
  return blob;
}

// Without the sections of its GPUs, a compute pipeline's blob still holds the shader, which is compiled again.
TEST_P(Pipelines, AComputeBlobWithoutTheSectionsOfItsGpusLoadsAndRuns) {
  const auto withoutGpuSections = [](Bytes blob) { return WithoutSections(std::move(blob), ".hwlZuComputePSO"); };
  const host::Job job = host::ReadJob(TestFile("jobs/add_one.json"));
  EXPECT_NO_THROW(host::CheckResults(job, host::RunJob(Device(), job, QueueType::Direct, {}, withoutGpuSections)));
}

// A graphics pipeline's fixed-function state lives only in the sections of its GPUs: without them its blob cannot
// become a pipeline that draws, and is refused rather than loaded empty.
TEST_P(Pipelines, AGraphicsBlobWithoutTheSectionsOfItsGpusIsRefused) {
  const host::RootSignature root = FourConstants(Device());
  const Bytes blob = host::Pipeline(Device(), root, JobShaders("patch_streams").Desc()).Serialize();
  EXPECT_NO_THROW(host::Pipeline(Device(), blob));
  EXPECT_THROW(host::Pipeline(Device(), WithoutSections(blob, ".hwlZuGfxPSO")), host::CallError);
}

// The names of a blob's sections in the order of their headers, less the name table's own.
std::vector<std::string> SectionNamesOf(const Bytes& blob) {
  constexpr size_t kHeadersAt = 32, kHeaderBytes = 40, kNameTable = 1, kOffset = 16, kSize = 20;
  const auto word = [&](size_t at) {
    u32 value = 0;
    std::memcpy(&value, std::span(blob).subspan(at, sizeof value).data(), sizeof value);
    return value;
  };
  const size_t nameTable = word(kHeadersAt) + kNameTable * kHeaderBytes;
  const std::span names = std::span(blob).subspan(word(nameTable + kOffset), word(nameTable + kSize));
  std::vector<std::string> found;
  for (auto at = names.begin(); at != names.end(); ++at) {
    const auto end = std::find(at, names.end(), u8{0});
    if (end != at) found.emplace_back(at, end);
    at = end;
    if (at == names.end()) break;
  }
  std::erase(found, ".shstrtab");
  return found;
}

// Stored blobs are read again by later drivers: the names, their order, the sizes of the records and the bits of the
// metadata stay as they are. The pixel shader's sections bear the hull shader's names, and the vertex shader, which
// is translated with its pipeline's input layout, has no translation of its own.
TEST_P(Pipelines, ABlobNamesItsSectionsInTheirStoredOrder) {
  using Sections = std::vector<std::string>;
  Sections layout = {".ddiPipelineMetaData", ".ddiDescriptorLayoutInputSlot", ".ddiDescriptorLayoutData"};
  for (const char* stage : {"GS", "VS", "PS", "HS", "DS", "CS"}) {
    for (const char* suffix : {"Data", "DateElement"})
      layout.push_back(std::string(".hwlZuDescriptorLayout") + stage + suffix);
  }
  layout.insert(layout.end(), {".ddiDescriptorLayoutShaderUsage", ".ddiDescriptorLayoutIlcRootSignature"});
  const auto with = [&](const Sections& rest) {
    Sections all = layout;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
  };
  const struct {
    const char* job;
    u32 contents;
    Sections sections;
  } cases[] = {
      {"jobs/add_one.json", 0x41,
       with({".ddiShaderDescCSData", ".ddiShaderDescCSCode", "HwlIlComputeDataSectionName",
             "HwlComputeShaderMemSectionName", ".ddiPipelineData", ".hwlZuComputePSODataGpu0",
             ".hwlZuComputePSOPm4ImgGpu0", ".hwlZuComputePSOShaderMemGpu0"})},
      {"jobs/triangle.json", 0x23,
       with({".ddiShaderDescVSData", ".ddiShaderDescVSSignature", ".ddiShaderDescVSCode", ".ddiShaderDescHSData",
             ".ddiShaderDescHSSignature", ".ddiShaderDescHSCode", "HwlIlHullDataSectionName",
             "HwlIlHullShaderMemSectionName", ".ddiPipelineData", ".hwlZuGfxPSODataGpu0", ".hwlZuGfxPSOPm4ImgGpu0",
             ".hwlZuGfxPSOShaderStatesDataGpu0", ".hwlZuGfxPSOShaderMemGpu0"})},
  };
  const std::pair<const char*, size_t> kRecordBytes[] = {{".ddiPipelineMetaData", 4},
                                                         {".ddiDescriptorLayoutInputSlot", 3072},
                                                         {".ddiDescriptorLayoutData", 4},
                                                         {".hwlZuDescriptorLayoutVSData", 1612},
                                                         {".ddiDescriptorLayoutShaderUsage", 4},
                                                         {".ddiDescriptorLayoutIlcRootSignature", 28744},
                                                         {".ddiShaderDescHSData", 80},
                                                         {"HwlIlHullDataSectionName", 24},
                                                         {".ddiShaderDescCSData", 80},
                                                         {"HwlIlComputeDataSectionName", 24},
                                                         {".ddiPipelineData", 32},
                                                         {".hwlZuComputePSODataGpu0", 68},
                                                         {".hwlZuComputePSOPm4ImgGpu0", 80},
                                                         {".hwlZuGfxPSODataGpu0", 272},
                                                         {".hwlZuGfxPSOShaderStatesDataGpu0", 144}};
  for (const auto& [job, contents, sections] : cases) {
    SCOPED_TRACE(job);
    Bytes blob;
    host::RunJob(Device(), host::ReadJob(TestFile(job)), QueueType::Direct, {},
                 [&](Bytes saved) { return blob = std::move(saved); });
    EXPECT_EQ(SectionNamesOf(blob), sections);

    ElfBlobReader reader;
    ASSERT_EQ(reader.Parse(std::as_bytes(std::span(blob))), Status::Ok);
    const auto metadata = reader.FindSection(".ddiPipelineMetaData");
    ASSERT_TRUE(metadata.has_value());
    u32 found = 0;
    std::memcpy(&found, metadata->data(), sizeof found);
    EXPECT_EQ(found, contents);
    for (const auto& [name, bytes] : kRecordBytes) {
      if (const auto section = reader.FindSection(name)) {
        EXPECT_EQ(section->size(), bytes) << name;
      }
    }
  }
}

// A blob that holds a compute shader loads that shader alone, whatever else its contents word names.
TEST_P(Pipelines, ABlobWithAComputeShaderLoadsItAlone) {
  const host::Job addOne = host::ReadJob(TestFile("jobs/add_one.json"));
  const host::RootSignature root = host::CreateRootSignature(Device(), addOne);
  Bytes blob = host::CreatePipeline(Device(), root, addOne).Serialize();
  ElfBlobReader reader;
  ASSERT_EQ(reader.Parse(std::as_bytes(std::span(blob))), Status::Ok);
  const auto metadata = reader.FindSection(".ddiPipelineMetaData");
  ASSERT_TRUE(metadata.has_value());
  const size_t at = size_t(reinterpret_cast<const u8*>(metadata->data()) - blob.data());
  constexpr u8 kVertexShader = 0x2;
  blob.at(at) |= kVertexShader;
  const host::Pipeline loaded(Device(), blob);
  const DdiPipelineState& state = *ObjectOf<DdiPipelineState>(ddi::HPipelineState(loaded));
  EXPECT_NE(state.Compute(0), nullptr);
}

// The machine value of the container names this driver's blobs.
TEST_P(Pipelines, ABlobOfAnotherMachineIsAnInvalidArgument) {
  constexpr size_t kMachineAt = 18;
  const host::RootSignature root = FourConstants(Device());
  Bytes blob = host::Pipeline(Device(), root, JobShaders("geometry").Desc()).Serialize();
  ++blob.at(kMachineAt);
  try {
    const host::Pipeline loaded(Device(), blob);
    ADD_FAILURE() << "loaded";
  } catch (const host::CallError& error) {
    EXPECT_EQ(error.Result(), HResult::InvalidArg);
  }
}

// A reader that cannot hold the blob's sections fails the load; it leaves nothing behind.
TEST_P(Pipelines, ABlobWhoseReaderCannotBeSetUpFailsToLoad) {
  const host::RootSignature root = FourConstants(Device());
  const Bytes blob = host::Pipeline(Device(), root, JobShaders("geometry").Desc()).Serialize();
  const size_t liveBlocks = platform::testing::LiveHeapBlocks();
  platform::testing::FailHeapAllocationAfter(0);
  std::optional<HResult> result;
  try {
    const host::Pipeline loaded(Device(), blob);
  } catch (const host::CallError& error) {
    result = error.Result();
  }
  platform::testing::FailHeapAllocationAfter(std::nullopt);
  EXPECT_EQ(result, HResult::Fail);
  EXPECT_EQ(platform::testing::LiveHeapBlocks(), liveBlocks);
  EXPECT_NO_THROW(host::Pipeline(Device(), blob));
}

// A draw would index its shadow of the registers with this offset.
TEST_P(Pipelines, ABlobThatGivesTheBaseVertexNoRegisterIsRefused) {
  const host::RootSignature root = FourConstants(Device());
  const Placement sound{kFirstRootUserData, Placement::kNotSpilled, LayoutEntryKind::BaseVertex};
  Bytes mutated = host::Pipeline(Device(), root, JobShaders("geometry").Desc()).Serialize();
  const auto found = std::ranges::search(mutated, BytesOf(std::vector{sound}));
  ASSERT_FALSE(found.empty());
  std::ranges::copy(BytesOf(std::vector{Placement{}}), found.begin());
  EXPECT_THROW(host::Pipeline(Device(), mutated), host::CallError);
}

// Each stage numbers the parameters that it sees; each register class hands out its slots from 3 on, in parameter
// order over the whole signature; an unbounded range ends at the last register, and its table's argument holds a bound
// beside the address; compute sees only what all stages do.
TEST_P(Pipelines, ARootSignatureGivesItsSlotsAndRegisters) {
  using ddi::DescriptorRangeType, ddi::RootParameterType, ddi::ShaderVisibility;
  const ddi::DescriptorRange ranges[] = {{DescriptorRangeType::Srv, ~0u, 2, 1, 0},
                                         {DescriptorRangeType::Sampler, 2, 0, 0, ddi::kAppendRange}};
  ddi::RootParameter parameters[4] = {{RootParameterType::DescriptorTable},
                                      {RootParameterType::Constants},
                                      {RootParameterType::Cbv},
                                      {RootParameterType::Uav}};
  parameters[0].table = {2, ranges};
  parameters[0].visibility = ShaderVisibility::Pixel;
  parameters[1].constants = {3, 0, 4};
  parameters[2].descriptor = {5, 0};
  parameters[3].descriptor = {1, 0};
  parameters[3].visibility = ShaderVisibility::Vertex;
  const ddi::StaticSampler sampler{.shaderRegister = 7, .visibility = ShaderVisibility::Pixel};
  const host::RootSignature root(Device(), parameters, ddi::RootSignatureFlag::AllowInputLayout, {&sampler, 1});
  const DdiDescriptorLayout& layout = *ObjectOf<DdiDescriptorLayout>(ddi::HRootSignature(root));

  const auto slot = [&](u32 parameter, PipelineStage stage) {
    const InputSlot& found = layout.SlotOf(parameter, stage);
    return std::pair(found.placement, found.dwords);
  };
  constexpr std::pair kUnseen{InputSlot::kUnseen, InputSlot::kUnseen};
  for (PipelineStage stage : kPipelineStages) {
    EXPECT_EQ(slot(0, stage), stage == PipelineStage::Pixel ? std::pair(0u, 3u) : kUnseen);
    EXPECT_EQ(slot(3, stage), stage == PipelineStage::Vertex ? std::pair(2u, 2u) : kUnseen);
  }
  EXPECT_EQ(slot(1, PipelineStage::Pixel), std::pair(1u, 4u));
  EXPECT_EQ(slot(1, PipelineStage::Compute), std::pair(0u, 4u));
  EXPECT_EQ(slot(2, PipelineStage::Compute), std::pair(1u, 2u));

  const IlcRootSignature& registers = layout.Registers();
  const auto record = [&](DescriptorRangeType type, u32 index) {
    const RegisterRangeRecord& found = registers.Table(type).records[index];
    return std::array{found.first, found.last, found.space, found.slot};
  };
  using Record = std::array<u32, 4>;
  EXPECT_EQ(registers.Table(DescriptorRangeType::Srv).count, 1u);
  EXPECT_EQ(record(DescriptorRangeType::Srv, 0), (Record{2, ~0u, 1, 3}));
  EXPECT_EQ(registers.Table(DescriptorRangeType::Cbv).count, 2u);
  EXPECT_EQ(record(DescriptorRangeType::Cbv, 0), (Record{3, 3, 0, 3}));
  EXPECT_EQ(record(DescriptorRangeType::Cbv, 1), (Record{5, 5, 0, 4}));
  EXPECT_EQ(record(DescriptorRangeType::Uav, 0), (Record{1, 1, 0, 3}));
  EXPECT_EQ(registers.Table(DescriptorRangeType::Sampler).count, 2u);
  EXPECT_EQ(record(DescriptorRangeType::Sampler, 0), (Record{0, 1, 0, 3}));
  EXPECT_EQ(record(DescriptorRangeType::Sampler, 1), (Record{7, 7, 0, 0}));
  EXPECT_TRUE(registers.Table(DescriptorRangeType::Sampler).records[1].IsStaticSampler());
  EXPECT_EQ(registers.vertexBuffers.first, 0u);
  EXPECT_EQ(registers.vertexBuffers.last, 31u);
}

// Under the expanded layout a root view is a whole buffer descriptor.
TEST_P(Pipelines, TheExpandedLayoutGivesRootViewsFourDwords) {
  SetSetting(&DdiSettings::rangeRootSignatures, "0");
  ddi::RootParameter parameter{ddi::RootParameterType::Cbv};
  parameter.descriptor = {5, 0};
  const host::RootSignature root(Device(), {&parameter, 1});
  EXPECT_EQ(ObjectOf<DdiDescriptorLayout>(ddi::HRootSignature(root))->SlotOf(0, PipelineStage::Compute).dwords, 4u);
}

// Views whose stride is narrower than the shader's structures: the shader's offsets run past each record of the view,
// and past the last one, which on the chips that count records bounds only the index. Whatever the driver makes of it,
// the GPU stays inside the views, with unmapped memory after each.
TEST_P(Pipelines, AViewOfANarrowerStrideKeepsTheShaderInsideIt) {
  constexpr u32 kViewBytes = 64 << 10;
  for (const u32 stride : {4u, 8u, 12u}) {
    host::Job job;
    job.shaders["cs"] = ShaderFile("driver/d3d12/shaders/narrow_view.cs");
    job.bindings[{'t', 0}] = {.kind = host::Binding::Kind::Structured, .data = Bytes(kViewBytes, 1), .stride = stride};
    job.bindings[{'u', 0}] = {.kind = host::Binding::Kind::Structured, .data = Bytes(kViewBytes), .stride = stride};
    job.dispatch = {1, 1, 1};
    EXPECT_NO_THROW(host::RunJobAsBound(Device(), job)) << stride;
  }
}

// The same through one field read and another written at fixed offsets: a view as wide as the structures gives
// each field where it lies, and a narrower one, which may drop what it cannot hold, is never run past.
TEST_P(Pipelines, FieldsAtFixedOffsetsThroughANarrowerViewStayInsideIt) {
  constexpr u32 kViewBytes = 64 << 10, kRowBytes = 16, kThreads = 64, kReadAt = 4, kWrittenAt = 8;
  Bytes rows(kViewBytes);
  for (u32 word = 0; word < kViewBytes / 4; ++word) std::memcpy(&rows[4 * word], &word, sizeof word);
  for (const u32 stride : {4u, 8u, 12u, kRowBytes}) {
    host::Job job;
    job.shaders["cs"] = ShaderFile("driver/d3d12/shaders/fixed_fields.cs");
    job.bindings[{'t', 0}] = {.kind = host::Binding::Kind::Structured, .data = rows, .stride = stride};
    job.bindings[{'u', 0}] = {.kind = host::Binding::Kind::Structured, .data = Bytes(kViewBytes), .stride = stride};
    job.dispatch = {1, 1, 1};
    host::JobResults results;
    ASSERT_NO_THROW(results = host::RunJobAsBound(Device(), job)) << stride;
    if (stride != kRowBytes) continue;
    const Bytes& written = results.at("u0");
    for (u32 row = kViewBytes / kRowBytes - kThreads; row < kViewBytes / kRowBytes; ++row) {
      u32 value = 0;
      std::memcpy(&value, &written[row * kRowBytes + kWrittenAt], sizeof value);
      EXPECT_EQ(value, (row * kRowBytes + kReadAt) / 4 + 1) << row;
    }
  }
}

TEST_P(Pipelines, AShaderThatNeedsWhatTheRootSignatureLacksIsRefused) {
  const host::RootSignature empty(Device(), {});
  EXPECT_THROW(host::Pipeline(Device(), empty, ShaderFile("driver/d3d12/shaders/arguments.cs")), host::CallError);
  EXPECT_THROW(host::Pipeline(Device(), empty, ShaderFile("driver/d3d12/shaders/spaces.cs")), host::CallError);
  EXPECT_THROW(host::Pipeline(Device(), empty, JobShaders("geometry").Desc()), host::CallError);
}

// A pipeline that cannot be made is refused as such, whatever the cause: a request for no program or for a GPU that
// the device lacks, or no memory for the object itself.
TEST_P(Pipelines, APipelineThatCannotBeMadeIsRefusedAsSuch) {
  using ddi::DeviceFuncs;
  const host::RootSignature root = host::CreateRootSignature(Device(), host::ReadJob(TestFile("jobs/add_one.json")));
  const std::vector<u32> program = dxbc::ParseContainer(ShaderFile("jobs/add_one.cs")).value().program;
  std::vector<std::byte> shaderMemory(Device().Call(&DeviceFuncs::calcShaderSize));
  const ddi::HShader shader{shaderMemory.data()};
  ASSERT_EQ(Device().Call(&DeviceFuncs::createComputeShader, program.data(), shader, ddi::HRootSignature(root)),
            HResult::Ok);
  std::vector<std::byte> memory(Device().Call(&DeviceFuncs::calcPipelineStateSize));
  const auto create = [&](const ddi::CreatePipelineStateArgs& args) {
    return Device().Call(&DeviceFuncs::createPipelineState, &args, ddi::HPipelineState{memory.data()});
  };
  EXPECT_EQ(create({.rootSignature = root, .nodeMask = 1}), HResult::Fail);
  EXPECT_EQ(
      create(
          {.computeShader = shader, .rootSignature = root, .nodeMask = 1u << DeviceOf(Device().Handle()).GpuCount()}),
      HResult::Fail);
  platform::testing::FailHeapAllocationAfter(0);
  EXPECT_EQ(create({.computeShader = shader, .rootSignature = root, .nodeMask = 1}), HResult::Fail);
  platform::testing::FailHeapAllocationAfter({});
  ASSERT_EQ(create({.computeShader = shader, .rootSignature = root, .nodeMask = 1}), HResult::Ok);
  Device().Funcs().destroyPipelineState(Device().Handle(), ddi::HPipelineState{memory.data()});
  Device().Funcs().destroyShader(Device().Handle(), shader);
}

// The runtime hands over only programs of well-formed containers; within them, anything may be wrong. Nothing that is
// wrong gets past creation, nor harms what the device does next.
TEST_P(Pipelines, ABadShaderIsAnErrorCodeAndTheDeviceGoesOnWorking) {
  constexpr u32 kVersionAt = 8, kLengthAt = 12, kFirstInstructionAt = 16;  // from the start of the program's chunk
  const Bytes good = ShaderFile("jobs/add_one.cs");
  const size_t program = std::ranges::search(good, std::string_view("SHEX")).begin() - good.begin();
  const auto damaged = [&](size_t at, u32 value) {
    Bytes bytes = good;
    std::memcpy(&bytes[program + at], &value, sizeof value);
    return bytes;
  };
  const auto noisy = [&] {
    u32 length = 0;
    std::memcpy(&length, &good[program + kLengthAt], sizeof length);
    Bytes bytes = good;
    const auto first = bytes.begin() + program + kFirstInstructionAt;
    const Bytes noise = Noise(bytes.begin() + program + kVersionAt + length * sizeof(u32) - first);
    std::ranges::copy(noise, first);
    return bytes;
  };
  const std::vector<Bytes> bad = {
      noisy(),
      noisy(),
      damaged(kFirstInstructionAt, ~0u),  // an instruction longer than its program
      damaged(kFirstInstructionAt, 0),    // one of no length
      damaged(kVersionAt, dxbc::VersionToken(dxbc::ProgramType::Pixel, 5, 0).Word()),
      damaged(kVersionAt, 0xFFFF0050),  // a stage that does not exist
  };
  const host::RootSignature root = FourConstants(Device());
  for (size_t i = 0; i < bad.size(); ++i) EXPECT_THROW(host::Pipeline(Device(), root, bad[i]), host::CallError) << i;
  JobShaders triangle("triangle");
  triangle.ps = bad[0];
  EXPECT_THROW(host::Pipeline(Device(), root, triangle.Desc()), host::CallError);

  for (const char* name : {"jobs/add_one.json", "jobs/triangle.json"}) {
    const host::Job job = host::ReadJob(TestFile(name));
    EXPECT_NO_THROW(host::CheckResults(job, host::RunJob(Device(), job))) << name;
  }
}

// Whatever survives a failure must be the same pipeline as without one.
TEST_P(Pipelines, EveryFailureOfCreatingSavingAndLoadingIsReportedAndLeaksNothing) {
  const JobShaders shaders("geometry");
  const auto create = [&] {
    const host::RootSignature root = FourConstants(Device());
    return Registers(host::Pipeline(Device(), host::Pipeline(Device(), root, shaders.Desc()).Serialize())).context;
  };
  const auto expected = create();
  const size_t liveBefore = LiveObjectCount();
  for (bool failsHeap : {false, true}) {
    for (u32 n = 1, failed = true; failed; n += failsHeap ? 1 + Below(8) : 1) {
      failsHeap ? platform::testing::FailHeapAllocationAfter(n - 1) : Kernel().FailCall(n);
      try {
        EXPECT_EQ(create(), expected) << n;
      } catch (const host::CallError&) {
      }
      failed = failsHeap ? !platform::testing::HeapFailurePending() : Kernel().HasFailedCall();
      Kernel().FailCall(0);
      platform::testing::FailHeapAllocationAfter({});
      ASSERT_EQ(LiveObjectCount(), liveBefore) << n;
    }
  }
}

// The object that an entry creates is the first allocation that it makes. A root signature that cannot be made is
// refused as such, whatever the cause; a shader is refused with the reason.
TEST_P(Pipelines, NoMemoryForTheObjectItselfIsOutOfMemory) {
  const JobShaders shaders("triangle");
  const host::RootSignature root = FourConstants(Device());
  const auto resultOf = [](const auto& create) {
    platform::testing::FailHeapAllocationAfter(0);
    HResult result = HResult::Ok;
    try {
      create();
    } catch (const host::CallError& error) {
      result = error.Result();
    }
    platform::testing::FailHeapAllocationAfter({});
    return result;
  };
  EXPECT_EQ(resultOf([&] { FourConstants(Device()); }), HResult::Fail);
  EXPECT_EQ(resultOf([&] { host::Pipeline(Device(), root, shaders.Desc()); }), HResult::OutOfMemory);
}

// Every creation entry refuses the program of another stage, which the compiler would be asked to run on hardware
// that gives it none of its inputs.
TEST_P(Pipelines, RefuseAProgramOfAnotherStage) {
  using enum dxbc::ProgramType;
  using DeviceFuncs = ddi::DeviceFuncs;
  const host::RootSignature root = FourConstants(Device());
  const std::pair<const char*, dxbc::ProgramType> programs[] = {
      {"jobs/add_one.cs", Compute},   {"jobs/triangle.ps", Pixel},     {"jobs/geometry.vs", Vertex},
      {"jobs/geometry.gs", Geometry}, {"jobs/patch_streams.hs", Hull}, {"jobs/patch_streams.ds", Domain}};
  const DeviceFuncs& funcs = Device().Funcs();
  const ddi::HDevice device = Device().Handle();
  const auto create = [&](dxbc::ProgramType stage, const u32* code, ddi::HShader shader) {
    const ddi::StageSignatures signatures{};
    const ddi::TessellationSignatures tessellation{};
    switch (stage) {
      case Compute: return funcs.createComputeShader(device, code, shader, root);
      case Pixel: return funcs.createPixelShader(device, code, shader, root, &signatures);
      case Vertex: return funcs.createVertexShader(device, code, shader, root, &signatures);
      case Geometry: return funcs.createGeometryShader(device, code, shader, root, &signatures);
      case Hull: return funcs.createHullShader(device, code, shader, root, &tessellation);
      case Domain: return funcs.createDomainShader(device, code, shader, root, &tessellation);
    }
    return HResult::InvalidArg;
  };
  for (const auto& [name, type] : programs) {
    const std::vector<u32> program = dxbc::ParseContainer(ShaderFile(name)).value().program;
    ASSERT_EQ(dxbc::VersionToken(program[0]).Type(), type) << name;
    for (const auto& [unused, stage] : programs) {
      if (stage == type) continue;
      std::vector<std::byte> memory(funcs.calcShaderSize(device));
      const ddi::HShader shader{memory.data()};
      const HResult result = create(stage, program.data(), shader);
      EXPECT_EQ(result, HResult::Fail) << name << " as a " << dxbc::ProgramTypeName(stage) << " shader";
      if (result == HResult::Ok) funcs.destroyShader(device, shader);
    }
  }
}

// The rasterizer's sample positions are found through the count of its pattern: a pipeline whose pixel shader reads
// only the positions is given the sample counts, as one that reads both.
TEST_P(Pipelines, APixelShaderOfTheRasterizersSamplePositionsIsGivenItsSampleCount) {
  const host::RootSignature root = FourConstants(Device());
  const JobShaders shaders("sample_counts");
  for (const char* ps : {"jobs/sample_positions.ps", "jobs/sample_counts.ps"}) {
    const Bytes pixel = ShaderFile(ps);
    host::GraphicsPipelineDesc desc = shaders.Desc();
    desc.ps = pixel;
    desc.topologyType = ddi::TopologyType::Triangle;
    desc.samples.count = 4;
    const host::Pipeline pipeline(Device(), root, desc);
    EXPECT_TRUE(
        Inside(pipeline).ShaderStates().StateFlags().Has(PipelineStage::Pixel, GfxStateFlags::OfStage::UsesSampleInfo))
        << ps;
    EXPECT_FALSE(ObjectOf<DdiPipelineState>(ddi::HPipelineState(pipeline))->SharesShaderStates()) << ps;
  }
}

// The rasterizer's sample count is written where the pixel shader reads it: after the resources' entries, unless the
// root signatures lay out ranges, which only the setting's value 1 chooses.
TEST_P(Pipelines, APixelShaderFindsTheSampleCountWhereItsLayoutPutsIt) {
  SetSetting(&DdiSettings::rangeRootSignatures, "2");
  for (const char* name : {"jobs/sample_counts.json", "jobs/sample_positions.json"}) {
    const host::Job job = host::ReadJob(TestFile(name));
    EXPECT_NO_THROW(host::CheckResults(job, host::RunJob(Device(), job))) << name;
  }
}

// A pipeline says whether its stages came from the device's cache, which is used unless it is off or the pixel shader
// reads the sample count.
TEST_P(Pipelines, APipelineSaysWhetherItsStagesAreShared) {
  const host::RootSignature root = FourConstants(Device());
  const JobShaders shaders("geometry");
  const host::Pipeline shared(Device(), root, shaders.Desc());
  EXPECT_TRUE(ObjectOf<DdiPipelineState>(ddi::HPipelineState(shared))->SharesShaderStates());
}

TEST_P(Pipelines, WithoutTheCacheNoPipelineSharesItsStages) {
  SetSetting(&DdiSettings::shaderStatesCacheEnable, "0");
  const host::RootSignature root = FourConstants(Device());
  const JobShaders shaders("geometry");
  const host::Pipeline own(Device(), root, shaders.Desc());
  EXPECT_FALSE(ObjectOf<DdiPipelineState>(ddi::HPipelineState(own))->SharesShaderStates());
}

// Without the range layout the driver speaks shader model 5.0 only: a program of 5.1 is refused at creation, whatever
// it reads, and one of 5.0 is taken as before.
TEST_P(Pipelines, WithoutTheRangeLayoutAProgramOfModel51IsRefused) {
  SetSetting(&DdiSettings::rangeRootSignatures, "0");
  const host::RootSignature root = FourConstants(Device());
  const ddi::DeviceFuncs& funcs = Device().Funcs();
  const ddi::HDevice device = Device().Handle();
  const std::pair<const char*, HResult> programs[] = {{"jobs/thread_ids.cs", HResult::Ok},
                                                      {"jobs/add_one.cs", HResult::Fail},
                                                      {"jobs/texture_arrays.cs", HResult::Fail}};
  for (const auto& [name, expected] : programs) {
    const std::vector<u32> program = dxbc::ParseContainer(ShaderFile(name)).value().program;
    ASSERT_EQ(dxbc::VersionToken(program[0]).HasRanges(), expected == HResult::Fail) << name;
    std::vector<std::byte> memory(funcs.calcShaderSize(device));
    const ddi::HShader shader{memory.data()};
    const HResult result = funcs.createComputeShader(device, program.data(), shader, root);
    EXPECT_EQ(result, expected) << name;
    if (result == HResult::Ok) funcs.destroyShader(device, shader);
  }
}

// The cache knows objects by their identity; a key that names other objects or other draws gets stages of its own,
// and an entry that goes leaves the rest of its chain in place.
TEST_P(Pipelines, ShaderStatesAreSharedByTheObjectsThatMakeThem) {
  ShaderStatesCache cache(DeviceOf(Device().Handle()).Gpu(0));
  ASSERT_TRUE(cache.Init(1));
  const int objects[2] = {};
  PipelineKey key;
  key.objects[0] = &objects[0];
  PipelineKey patches = key;
  patches.drawsPatches = 1;
  PipelineKey other = key;
  other.objects[0] = &objects[1];

  ShaderStatesRef first = cache.AcquireShaderStates(key), again = cache.AcquireShaderStates(key);
  const ShaderStatesRef ofPatches = cache.AcquireShaderStates(patches), ofOther = cache.AcquireShaderStates(other);
  ASSERT_TRUE(first && again && ofPatches && ofOther);
  EXPECT_EQ(first.operator->(), again.operator->());
  EXPECT_NE(first.operator->(), ofPatches.operator->());
  EXPECT_NE(first.operator->(), ofOther.operator->());
  EXPECT_NE(ofPatches.operator->(), ofOther.operator->());
  EXPECT_EQ(first.Key(), key);
  EXPECT_EQ(ofPatches.Key(), patches);
  EXPECT_EQ(&first.Key(), &again.Key());

  first = {};
  again = {};
  EXPECT_EQ(cache.AcquireShaderStates(patches).operator->(), ofPatches.operator->());
  EXPECT_EQ(cache.AcquireShaderStates(other).operator->(), ofOther.operator->());
}

QOR_ON_EACH_CHIP(Pipelines);

}  // namespace
}  // namespace qor::test
