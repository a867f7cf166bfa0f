// Index fetch, the vertex shader, primitive assembly and the choice of rasterizer.
#include "host/gpu/graphics/draw.h"

#include "host/gpu/graphics/pixel_stage.h"
#include "host/gpu/graphics/points_and_lines.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

constexpr BitField kLastVertexInput{24, 2};
constexpr BitField kUsesSlice{18}, kUsesViewport{19}, kHasMiscellaneous{21}, kHasDistances{22, 2};
constexpr u32 kFullViewportTransform = 0x43F;
constexpr u32 kPositionExports = 4, kViewports = 16;

u32 VerticesPerPrimitive(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::PointList: return 1;
    case PrimitiveType::LineList:
    case PrimitiveType::LineStrip: return 2;
    default: return 3;
  }
}

bool IsStrip(PrimitiveType type) { return type == PrimitiveType::LineStrip || type == PrimitiveType::TriangleStrip; }

// The vertex ids of the draw's primitives, in the order in which they reach the screen. A strip's every other triangle
// swaps its last two, so that all face the same way.
std::vector<u32> AssemblePrimitives(const Machine& machine, const Registers& registers, const Draw& draw) {
  const u32 size = VerticesPerPrimitive(draw.type);
  std::vector<u32> ids;
  u32 run = 0;
  std::array<u32, 3> recent = {};
  for (u32 i = 0; i < draw.count; ++i) {
    u32 index = draw.indices ? 0 : i;
    if (const auto& buffer = draw.indices; buffer && i < buffer->size) {
      machine.memory.ReadBytes(buffer->address + u64{i} * buffer->indexBytes, &index, buffer->indexBytes);
      if (registers(ContextReg::RestartEnable) && index == registers(ContextReg::RestartIndex)) {
        run = 0;
        continue;
      }
    }
    std::shift_left(recent.begin(), recent.end(), 1);
    recent[size - 1] = index + registers(ContextReg::IndexOffset);
    if (++run < size || (!IsStrip(draw.type) && run % size != 0)) continue;
    const bool isFlipped = draw.type == PrimitiveType::TriangleStrip && run % 2 == 0;
    if (size < 3) {
      ids.insert(ids.end(), recent.begin(), recent.begin() + size);
    } else {
      ids.insert(ids.end(), {recent[0], recent[isFlipped ? 2 : 1], recent[isFlipped ? 1 : 2]});
    }
  }
  return ids;
}

class VertexStage {
 public:
  VertexStage(Machine& machine, const Registers& registers)
      : outputs_(registers(ContextReg::VertexOutputs)),
        stage_(GraphicsStage(registers, ShaderReg::VertexProgram)),
        program_(machine, stage_.address, stage_.resourceWord1) {}

  // At most one wave of whole primitives.
  std::vector<Vertex> Shade(std::span<const u32> ids, u32 verticesPerPrimitive, u32 firstPrimitive, u32 instance) {
    Wave wave = stage_.Start(program_, LowMask<u64>(u32(ids.size())));
    stage_.PushScratchOffset(wave, 0);
    for (u32 input = 0; input <= kLastVertexInput.Get(stage_.resourceWord1); ++input) {
      for (u32 lane = 0; lane < ids.size(); ++lane) {
        wave.VgprForWrite(input)[lane] =
            std::array{ids[lane], instance, firstPrimitive + lane / verticesPerPrimitive, instance}[input];
      }
    }
    wave.RunToEnd();
    CheckExports(wave);
    std::vector<Vertex> vertices;
    for (u32 lane = 0; lane < ids.size(); ++lane) vertices.push_back(VertexOf(wave, lane));
    return vertices;
  }

 private:
  void CheckExports(const Wave& wave) const {
    bool done = false;
    for (const Export& sent : wave.exports) {
      if (sent.target < kExportPosition0)
        Stop("the vertex shader at 0x%lx exports to target %u", stage_.address, sent.target);
      if (sent.target < kExportParameter0) done = sent.done;
    }
    if (!done) Stop("a wave of the vertex shader at 0x%lx ends without its final position export", stage_.address);
  }

  Vertex VertexOf(const Wave& wave, u32 lane) const {
    Vertex vertex;
    std::array<std::array<u32, 4>, kPositionExports> positions = {};
    vertex.parameters.fill({kJunk, kJunk, kJunk, kJunk});
    for (const Export& sent : wave.exports) {
      if (!(sent.exec >> lane & 1)) continue;
      auto& vector = sent.target >= kExportParameter0 ? vertex.parameters[sent.target - kExportParameter0]
                                                      : positions[sent.target - kExportPosition0];
      for (u32 channel : SetBits(sent.channelMask)) vector[channel] = sent.data[channel][lane];
    }
    // The vectors that are present follow the position without gaps.
    u32 next = 0;
    vertex.position = std::bit_cast<std::array<float, 4>>(positions[next++]);
    if (kHasMiscellaneous.Get(outputs_)) {
      const std::array<u32, 4>& miscellaneous = positions[next++];
      if (kUsesSlice.Get(outputs_)) vertex.slice = miscellaneous[2];
      if (kUsesViewport.Get(outputs_) && miscellaneous[3] < kViewports) vertex.viewport = miscellaneous[3];
    }
    for (u32 half : SetBits(kHasDistances.Get(outputs_))) {
      for (u32 i = 0; i < 4; ++i) vertex.distances[4 * half + i] = FloatFromBits(positions[next][i]);
      ++next;
    }
    return vertex;
  }

  u32 outputs_;
  Stage stage_;
  Program program_;
};

void CheckModelled(const Registers& registers, PrimitiveType type) {
  if (registers(ContextReg::StageEnables) != 0) Stop("tessellation and geometry shaders are not modelled");
  if (registers(ContextReg::StreamOutBuffers) != 0) Stop("stream output is not modelled");
  if (registers(ContextReg::ViewportControl) != kFullViewportTransform) {
    Stop("viewport control 0x%x is not modelled", registers(ContextReg::ViewportControl));
  }
  constexpr PrimitiveType kModelled[] = {PrimitiveType::PointList,    PrimitiveType::LineList,
                                         PrimitiveType::LineStrip,    PrimitiveType::TriangleList,
                                         PrimitiveType::TriangleStrip, PrimitiveType::RectangleList};
  if (std::ranges::find(kModelled, type) == std::end(kModelled)) Stop("primitive type %u is not modelled", u32(type));
}

// Clips and projects the primitive, and shades the pixels of whatever is left of it.
void Rasterize(const Registers& registers, PrimitiveType type, const Primitive& primitive, PixelStage& pixelStage,
               PipelineStatistics& statistics) {
  const auto shade = [&](const ScreenPrimitive& shape) {
    ++statistics.clippedPrimitives;
    pixelStage.Shade(primitive, shape);
  };
  switch (VerticesPerPrimitive(type)) {
    case 1:
      if (const std::optional<Square> square = Square::SetUp(registers, *primitive[0])) shade(*square);
      return;
    case 2:
      if (const std::optional<Segment> segment = Segment::SetUp(registers, *primitive[0], *primitive[1]))
        shade(*segment);
      return;
    default:
      for (const Triangle& triangle : Triangle::SetUp(registers, primitive, type == PrimitiveType::RectangleList))
        shade(triangle);
  }
}

}  // namespace

void RunDraw(Machine& machine, const Registers& registers, const Draw& draw, Counters& counters) {
  if (draw.count == 0 || draw.instances == 0) return;
  CheckModelled(registers, draw.type);
  const std::vector<u32> ids = AssemblePrimitives(machine, registers, draw);
  VertexStage vertexStage(machine, registers);
  PixelStage pixelStage(machine, registers, counters);
  PipelineStatistics& statistics = counters.pipeline;
  const u32 size = VerticesPerPrimitive(draw.type);
  const size_t verticesPerWave = AlignDown(kWaveSize, size);

  for (u32 instance = 0; instance < draw.instances; ++instance) {
    statistics.inputVertices += draw.count;
    statistics.vertexInvocations += ids.size();
    statistics.inputPrimitives += ids.size() / size;
    statistics.clipperInvocations += ids.size() / size;
    for (size_t first = 0; first < ids.size(); first += verticesPerWave) {
      const std::vector<Vertex> vertices = vertexStage.Shade(
          std::span(ids).subspan(first, std::min(ids.size() - first, verticesPerWave)), size, u32(first / size),
          instance);
      for (size_t i = 0; i < vertices.size(); i += size) {
        // A line's third corner, and a point's others, repeat the provoking vertex.
        const Primitive primitive = {&vertices[i], &vertices[i + (size > 1)], &vertices[i + (size > 2 ? 2 : 0)]};
        Rasterize(registers, draw.type, primitive, pixelStage, statistics);
      }
    }
  }
}

}  // namespace qor::gpu
