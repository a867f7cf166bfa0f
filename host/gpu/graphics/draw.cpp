// Index fetch, the vertex shader, primitive assembly and the choice of rasterizer.
#include "host/gpu/graphics/draw.h"

#include "host/gpu/graphics/geometry_stage.h"
#include "host/gpu/graphics/pixel_stage.h"
#include "host/gpu/graphics/points_and_lines.h"
#include "host/gpu/graphics/tessellated_draw.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

constexpr u32 kFullViewportTransform = 0x43F;
// The stages that run before the rasterizer: the vertex shader alone, or it as the export stage, the geometry
// shader and its copy shader.
constexpr u32 kVertexShaderOnly = 0;
constexpr u32 kWithGeometryShader = 0xB0;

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

void CheckModelled(const Registers& registers, PrimitiveType type) {
  const u32 stages = registers(ContextReg::StageEnables);
  if (stages != kVertexShaderOnly && stages != kWithGeometryShader && !IsTessellated(registers, type)) {
    Stop("stage enables 0x%x are not modelled", stages);
  }
  if (registers(ContextReg::ViewportControl) != kFullViewportTransform) {
    Stop("viewport control 0x%x is not modelled", registers(ContextReg::ViewportControl));
  }
  constexpr PrimitiveType kModelled[] = {
      PrimitiveType::PointList,     PrimitiveType::LineList,      PrimitiveType::LineStrip, PrimitiveType::TriangleList,
      PrimitiveType::TriangleStrip, PrimitiveType::RectangleList, PrimitiveType::PatchList};
  if (std::ranges::find(kModelled, type) == std::end(kModelled)) Stop("primitive type %u is not modelled", u32(type));
}

using Sink = GeometryStage::Sink;

// In waves of whole primitives.
void ShadeVertices(VertexStage& stage, StreamOut& streamOut, std::span<const u32> ids, PrimitiveType type, u32 instance,
                   const Sink& rasterize) {
  const u32 size = VerticesPerPrimitive(type);
  const size_t perWave = AlignDown(kWaveSize, size);
  for (size_t first = 0; first < ids.size(); first += perWave) {
    std::vector<VertexStage::LaneInputs> inputs;
    for (size_t i = first; i < std::min(ids.size(), first + perWave); ++i)
      inputs.push_back({ids[i], instance, u32(i / size), instance});
    const std::vector<Vertex> vertices = stage.Shade(inputs, streamOut.Reserve(0, u32(inputs.size() / size), size));
    if (!streamOut.IsRasterized(0)) continue;
    for (size_t i = 0; i < vertices.size(); i += size) rasterize(type, PrimitiveAt(vertices, i, size));
  }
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

void RunDraw(Machine& machine, Context& context, const Draw& draw) {
  const Registers& registers = context.registers;
  if (draw.count == 0 || draw.instances == 0) return;
  CheckModelled(registers, draw.type);
  PixelStage pixelStage(machine, registers, context.counters);
  PipelineStatistics& statistics = context.counters.pipeline;
  const Sink rasterize = [&](PrimitiveType type, const Primitive& primitive) {
    ++statistics.clipperInvocations;
    Rasterize(registers, type, primitive, pixelStage, statistics);
  };
  StreamOut streamOut(registers, context.streamOutOffsets, context.counters.streamOut);
  if (IsTessellated(registers, draw.type)) {
    return RunTessellatedDraw(machine, registers, draw, statistics, streamOut, rasterize);
  }
  const std::vector<u32> ids = AssemblePrimitives(machine, registers, draw);
  const u32 size = VerticesPerPrimitive(draw.type);

  std::optional<GeometryStage> geometryStage;
  std::optional<VertexStage> vertexStage;
  if (registers(ContextReg::StageEnables) == kWithGeometryShader) {
    geometryStage.emplace(machine, registers, streamOut, statistics);
  } else {
    vertexStage.emplace(machine, registers);
  }
  for (u32 instance = 0; instance < draw.instances; ++instance) {
    statistics.inputVertices += draw.count;
    statistics.inputPrimitives += ids.size() / size;
    if (geometryStage) {
      geometryStage->Run(ids, size, instance, rasterize);
    } else {
      statistics.vertexInvocations += ids.size();
      ShadeVertices(*vertexStage, streamOut, ids, draw.type, instance, rasterize);
    }
  }
}

}  // namespace qor::gpu
