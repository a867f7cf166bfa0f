// Stream output through the layered road on the software GPU: what its queries count, and draws by the count that it
// left in a buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

#include "common/descriptor_fields.h"
#include "common/dxbc/container.h"
#include "driver/device/query_object.h"
#include "driver/device/resource.h"
#include "driver/device/state_objects.h"
#include "driver/device/view_object.h"
#include "driver/hwl/hwl_device.h"
#include "driver/services/ddi_device.h"
#include "driver/shader/shader_object.h"
#include "host/jobs/job.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_job.h"
#include "tests/host/layered/layered_fixture.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/resource_requests.h"
#include "tests/support/setting_values.h"
#include "tests/support/test_files.h"

namespace qor::host {
namespace {

using DeviceResource = ::qor::Resource;

// The stream_out job's vertices: a position and a colour, 20 bytes each.
constexpr u32 kVertexStride = 20, kVertices = 6;
constexpr u32 kInputVertices = 0;  // the first of the pipeline statistics

class StreamOutput : public LayeredDeviceTest {
 public:
  ~StreamOutput() override {
    DestroyAll();
    ExpectNoErrors();
  }

  DeviceResource* MakeBuffer(std::span<const u8> bytes, Flags<BindFlag> bind) {
    const u32 size = u32(bytes.size());
    const MipSize mip{size, 1, 1, size, 1, 1};
    const InitialData initial{bytes.data(), size, size};
    ResourceCreateRequest request = test::OneLevelRequest(mip, ResourceDimension::Buffer, bind);
    request.initialData = &initial;
    return CreateResource(request);
  }

  // The stream_out job's shaders and input layout, to draw the job's vertices again from a buffer.
  void BindVertexStages() {
    ShaderObject* vs = MakeShader<LayerOp::CreateVertexShader>("jobs/stream_out.vs.dxbc");
    ShaderObject* ps = MakeShader<LayerOp::CreatePixelShader>("jobs/stream_out.ps.dxbc");
    ASSERT_TRUE(vs && ps);
    device_.Call<LayerOp::SetVertexShader>({vs});
    device_.Call<LayerOp::SetPixelShader>({ps});
    undo_.push_back([this] {
      device_.Call<LayerOp::SetVertexShader>({nullptr});
      device_.Call<LayerOp::SetPixelShader>({nullptr});
    });
    const InputElementRecord elements[] = {{0, 0, DxgiFormat::R32G32Float, 0, 0, 0},
                                           {0, 8, DxgiFormat::R32G32B32Float, 0, 0, 1}};
    const ElementLayoutRecord record{elements, 2, 0, 0, 0};
    CreateElementLayoutArgs args{&record, 0, nullptr};
    ASSERT_EQ(device_.Call<LayerOp::CreateElementLayout>({&args}), HResult::Ok);
    ElementLayout* layout = args.layout;
    undo_.push_back([this, layout] {
      device_.Call<LayerOp::SetInputLayout>({nullptr});
      device_.Call<LayerOp::DestroyElementLayout>({layout});
    });
    device_.Call<LayerOp::SetInputLayout>({layout});
    device_.Call<LayerOp::SetPrimitiveTopology>({u32(ddi::Topology::TriangleList)});
  }

  // Binding a buffer for stream output at `bytes` and unbinding it leaves that filled size in its counter.
  void FillTo(DeviceResource* buffer, u32 bytes) {
    device_.Call<LayerOp::SetStreamOutputTargets>({std::span(&buffer, 1), &bytes, 0});
    device_.Call<LayerOp::SetStreamOutputTargets>({{}, nullptr, 1});
  }

  // The vertices that a draw by the stream-out count of vertex buffer 0, bound at `offset`, gives the vertex stage.
  u64 VerticesDrawnAuto(DeviceResource* buffer, u32 offset) {
    device_.Call<LayerOp::SetVertexBuffers>({0, std::span(&buffer, 1), &kVertexStride, &offset});
    QueryObject* statistics = MakeQuery(QueryType::PipelineStatistics11);
    device_.Call<LayerOp::BeginQuery>({statistics});
    device_.Call<LayerOp::DrawAuto>({});
    device_.Call<LayerOp::EndQuery>({statistics});
    DeviceResource* none = nullptr;
    const u32 zero = 0;
    device_.Call<LayerOp::SetVertexBuffers>({0, std::span(&none, 1), &zero, &zero});
    return QueryData<std::array<u64, 11>>(statistics)[kInputVertices];
  }

  // The resource's bytes, as its layout holds them; the buffer's counter is its last eight.
  Bytes Contents(DeviceResource& resource) {
    Mapping mapped;
    device_.Call<LayerOp::MapSubresource>({&resource, 0, ToUnderlying(MapType::Read), 0, &mapped});
    if (!mapped.data) return {};
    const auto* bytes = static_cast<const u8*>(mapped.data);
    Bytes contents(bytes, bytes + resource.SubresourceAt(0).Layout().size);
    device_.Call<LayerOp::UnmapSubresource>({&resource, 0});
    return contents;
  }

  Bytes JobVertices() const { return ReadJob(test::TestFile("jobs/stream_out.json")).draw->vertices; }
};

// The job's two triangles fit in its first buffer, but only one in its second; a primitive is written to every buffer
// of its stream or to none, so one is written of the two that needed room, and the overflow predicate is set.
TEST_P(StreamOutput, QueriesCountThePrimitivesWrittenAndThoseThatNeededRoom) {
  QueryObject* statistics = MakeQuery(QueryType::StreamOutputStatistics);
  QueryObject* ofStream0 = MakeQuery(QueryType::StreamOutputStatistics0);
  QueryObject* overflow = MakeQuery(QueryType::StreamOutputOverflowPredicate);
  for (QueryObject* query : {statistics, ofStream0, overflow}) device_.Call<LayerOp::BeginQuery>({query});
  const Job job = ReadJob(test::TestFile("jobs/stream_out.json"));
  const JobResults results = RunLayeredJob(device_, job);
  for (QueryObject* query : {statistics, ofStream0, overflow}) device_.Call<LayerOp::EndQuery>({query});
  CheckResults(job, results);
  using Counts = std::array<u64, 2>;  // primitives written, storage needed
  EXPECT_EQ(QueryData<Counts>(statistics), (Counts{1, 2}));
  EXPECT_EQ(QueryData<Counts>(ofStream0), (Counts{1, 2}));
  EXPECT_EQ(QueryData<u32>(overflow), 1u);
}

// A draw predicated on an overflow predicate is skipped when whether a stream overflowed is the value that it is
// predicated on. The stream_out job overflows its stream's second buffer; gs_streams fits its first stream and
// overflows its second; a predicate over nothing does not overflow. The predicated draw is the stream_out job again,
// whose vertices a statistics query counts.
TEST_P(StreamOutput, ADrawPredicatedOnAnOverflowIsSkippedWhenThePredicateSaysSo) {
  const Job job = ReadJob(test::TestFile("jobs/stream_out.json"));
  const Job twoStreams = ReadJob(test::TestFile("jobs/gs_streams.json"));
  constexpr QueryType kAny = QueryType::StreamOutputOverflowPredicate,
                      kFirst = QueryType::StreamOutputOverflowPredicate0;
  constexpr auto kSecond = QueryType(ToUnderlying(kFirst) + 1);
  struct Case {
    QueryType type;
    const Job* filling;
    const char* filledBy;
    bool overflows;
  };
  for (const Case& c : {Case{kAny, &job, "stream_out", true}, Case{kFirst, &job, "stream_out", true},
                        Case{kAny, nullptr, "nothing", false}, Case{kFirst, nullptr, "nothing", false},
                        Case{kAny, &twoStreams, "gs_streams", true}, Case{kFirst, &twoStreams, "gs_streams", false},
                        Case{kSecond, &twoStreams, "gs_streams", true}}) {
    for (const bool value : {true, false}) {
      SCOPED_TRACE(testing::Message() << "type " << ToUnderlying(c.type) << ", filled by " << c.filledBy
                                      << ", predicated on " << value);
      QueryObject* predicate = MakeQuery(c.type);
      device_.Call<LayerOp::BeginQuery>({predicate});
      if (c.filling) RunLayeredJob(device_, *c.filling);
      device_.Call<LayerOp::EndQuery>({predicate});
      ASSERT_EQ(QueryData<u32>(predicate), u32{c.overflows});
      QueryObject* statistics = MakeQuery(QueryType::PipelineStatistics11);
      device_.Call<LayerOp::SetPredication>({predicate, value});
      device_.Call<LayerOp::BeginQuery>({statistics});
      const JobResults results = RunLayeredJob(device_, job);
      device_.Call<LayerOp::EndQuery>({statistics});
      device_.Call<LayerOp::SetPredication>({nullptr, false});
      const u64 vertices = QueryData<std::array<u64, 11>>(statistics)[kInputVertices];
      if (c.overflows == value) {
        EXPECT_EQ(vertices, 0u);
      } else {
        EXPECT_EQ(vertices, kVertices);
        EXPECT_NO_THROW(CheckResults(job, results));
      }
    }
  }
}

// The buffer's counter says 30 dwords: six vertices from its start, three past a binding 60 bytes in, none from a
// buffer that stream output cannot have filled.
TEST_P(StreamOutput, ADrawByTheStreamOutCountDrawsTheWholeVerticesPastTheBindingsOffset) {
  BindVertexStages();
  const Bytes vertices = JobVertices();
  ASSERT_EQ(vertices.size(), kVertices * kVertexStride);
  DeviceResource* filled = MakeBuffer(vertices, BindFlag::VertexBuffer | BindFlag::StreamOutput);
  DeviceResource* plain = MakeBuffer(vertices, BindFlag::VertexBuffer);
  ASSERT_TRUE(filled && plain);
  FillTo(filled, u32(vertices.size()));
  struct Case {
    DeviceResource* buffer;
    u32 offset;
    u64 vertices;
  };
  for (const Case& c :
       {Case{filled, 0, kVertices}, Case{filled, 3 * kVertexStride, 3}, Case{filled, 70, 2}, Case{plain, 0, 0}}) {
    EXPECT_EQ(VerticesDrawnAuto(c.buffer, c.offset), c.vertices) << "offset " << c.offset;
  }
}

// The counter follows the buffer's own bytes, so neither they nor a neighbour's are written over, also when the buffer
// fills whole rows of its layout.
TEST_P(StreamOutput, AFilledSizeIsKeptAfterTheBuffersOwnBytes) {
  const Bytes first(256, 0x11), second(36, 0x22);
  DeviceResource* buffers[] = {MakeBuffer(first, BindFlag::StreamOutput), MakeBuffer(second, BindFlag::StreamOutput)};
  ASSERT_TRUE(buffers[0] && buffers[1]);
  FillTo(buffers[0], 28);
  device_.Call<LayerOp::Flush>({0});
  const Bytes filled = Contents(*buffers[0]), neighbour = Contents(*buffers[1]);
  ASSERT_GE(filled.size(), first.size() + sizeof(u64)) << "the data, aligned to eight bytes, and the counter";
  EXPECT_TRUE(std::equal(first.begin(), first.end(), filled.begin()));
  u32 counter = 0;
  std::memcpy(&counter, &filled[filled.size() - sizeof(u64)], sizeof(counter));
  EXPECT_EQ(counter, 28u / 4) << "in dwords";
  ASSERT_GE(neighbour.size(), second.size());
  EXPECT_TRUE(std::equal(second.begin(), second.end(), neighbour.begin()));
}

// A stream-output-only geometry shader of one buffer whose vertices are `stride` bytes.
ShaderObject* StreamOutShader(LayeredDevice& device, u32 stride) {
  const StreamOutputRecord::Entry entries[] = {{0, 0, 0, 0xF}};
  const StreamOutputRecord record{1, 1, {stride}, 0, nullptr, entries};
  ShaderCreateDesc desc{.streamOutputEntryCount = 1, .streamOutputRecord = &record};
  return device.Call<LayerOp::CreateGeometryShaderWithStreamOutput>({&desc});
}

// The targets' descriptors carry the strides of the geometry shader's stream output, so a new geometry shader
// describes the targets again, bound as they were.
TEST_P(StreamOutput, ANewGeometryShaderDescribesTheBoundTargetsWithItsStrides) {
  BindVertexStages();
  DeviceResource* buffer = MakeBuffer(Bytes(256), BindFlag::StreamOutput);
  ShaderObject* shaders[] = {StreamOutShader(device_, 16), StreamOutShader(device_, 32)};
  ASSERT_TRUE(buffer && shaders[0] && shaders[1]);
  const u32 start = 0;
  device_.Call<LayerOp::SetStreamOutputTargets>({std::span(&buffer, 1), &start, 0});
  const HwlStreamOutput& targets = static_cast<HwlDevice&>(device_.Device().Core()).StreamOutput();
  for (ShaderObject* shader : {shaders[0], shaders[1], shaders[0]}) {
    device_.Call<LayerOp::SetGeometryShader>({shader});
    device_.Call<LayerOp::DrawInstanced>({3, 1, 0, 0});
    const u32 stride = shader == shaders[0] ? 16 : 32;
    EXPECT_EQ(buffer_word1::kStride.Get(targets.Descriptor(0)[1]), stride);
  }
  device_.Call<LayerOp::SetGeometryShader>({nullptr});
  device_.Call<LayerOp::SetStreamOutputTargets>({{}, nullptr, 1});
  for (ShaderObject* shader : shaders) device_.Call<LayerOp::DestroyShader>({shader});
}

QOR_ON_EACH_CHIP(StreamOutput);

}  // namespace
}  // namespace qor::host
