// Index fetch, the vertex shader, primitive assembly and the choice of rasterizer.
#include "host/gpu/graphics/draw.h"

#include "host/gpu/graphics/geometry_stage.h"
#include "host/gpu/graphics/pixel_stage.h"
#include "host/gpu/graphics/points_and_lines.h"
#include "host/gpu/graphics/tessellated_draw.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

// The stages that run before the rasterizer: the vertex shader alone, or it as the export stage, the geometry
// shader and its copy shader.
constexpr u32 kVertexShaderOnly = 0;
constexpr u32 kWithGeometryShader = stage_enables::kExport(ExportStageInput::Vertex) | stage_enables::kGeometry(true) |
                                    stage_enables::kVertex(VertexStageInput::CopyShader);

u32 VerticesPerPrimitive(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::PointList: return 1;
    case PrimitiveType::LineList:
    case PrimitiveType::LineStrip: return 2;
    case PrimitiveType::LineListAdjacency:
    case PrimitiveType::LineStripAdjacency: return 4;
    case PrimitiveType::TriangleListAdjacency:
    case PrimitiveType::TriangleStripAdjacency: return 6;
    default: return 3;
  }
}

bool HasAdjacency(PrimitiveType type) { return VerticesPerPrimitive(type) > 3; }

// A triangle strip with adjacency has its triangles' corners at the even places, their neighbours at the odd ones.
// Every other triangle swaps its first two corners, and the first and the last see past the strip's ends. The
// neighbours follow the corner that begins their edge.
void AppendStripWithAdjacency(std::span<const u32> run, std::vector<u32>& ids) {
  const size_t triangles = run.size() >= 6 ? (run.size() - 4) / 2 : 0;
  for (size_t i = 0; i < triangles; ++i) {
    const size_t v = 2 * i;
    const bool isFirst = i == 0, isLast = i + 1 == triangles, isOdd = i % 2 == 1;
    const size_t before = isFirst ? v + 1 : v - 2, past = isLast ? v + 5 : v + 6;
    const std::array<size_t, 6> places =
        isOdd ? std::array{v + 2, before, v, v + 3, v + 4, past} : std::array{v, before, v + 2, past, v + 4, v + 3};
    for (size_t place : places) ids.push_back(run[place]);
  }
}

// A run of vertices between restarts becomes primitives. A triangle strip's every other triangle swaps its last two,
// so that all face the same way.
void AppendPrimitives(PrimitiveType type, std::span<const u32> run, std::vector<u32>& ids) {
  const u32 size = VerticesPerPrimitive(type);
  switch (type) {
    case PrimitiveType::TriangleStripAdjacency: return AppendStripWithAdjacency(run, ids);
    case PrimitiveType::TriangleStrip:
      for (size_t i = 0; i + 3 <= run.size(); ++i) {
        const bool isFlipped = i % 2 == 1;
        ids.insert(ids.end(), {run[i], run[i + (isFlipped ? 2 : 1)], run[i + (isFlipped ? 1 : 2)]});
      }
      return;
    case PrimitiveType::LineStrip:
    case PrimitiveType::LineStripAdjacency:
      for (size_t i = 0; i + size <= run.size(); ++i) ids.insert(ids.end(), &run[i], &run[i] + size);
      return;
    default:
      for (size_t i = 0; i + size <= run.size(); i += size) ids.insert(ids.end(), &run[i], &run[i] + size);
  }
}

// The vertex ids of the draw's primitives, in the order in which they reach the screen.
std::vector<u32> AssemblePrimitives(const Machine& machine, const Registers& registers, const Draw& draw) {
  std::vector<u32> ids, run;
  for (u32 i = 0; i < draw.count; ++i) {
    u32 index = draw.indices ? 0 : i;
    if (const auto& buffer = draw.indices; buffer && i < buffer->size) {
      machine.memory.ReadBytes(buffer->address + u64{i} * buffer->indexBytes, &index, buffer->indexBytes);
      if (registers(ContextReg::RestartEnable) && index == registers(ContextReg::RestartIndex)) {
        AppendPrimitives(draw.type, run, ids);
        run.clear();
        continue;
      }
    }
    run.push_back(index + registers(ContextReg::IndexOffset));
  }
  AppendPrimitives(draw.type, run, ids);
  return ids;
}

// Without a geometry shader, a line with adjacency is drawn from its middle two vertices and a triangle from its
// corners.
PrimitiveType WithoutAdjacency(PrimitiveType type, std::vector<u32>& ids) {
  const u32 size = VerticesPerPrimitive(type);
  const bool isLine = size == 4;
  std::vector<u32> drawn;
  for (size_t first = 0; first < ids.size(); first += size) {
    if (isLine) {
      drawn.insert(drawn.end(), {ids[first + 1], ids[first + 2]});
    } else {
      drawn.insert(drawn.end(), {ids[first], ids[first + 2], ids[first + 4]});
    }
  }
  ids = std::move(drawn);
  return isLine ? PrimitiveType::LineList : PrimitiveType::TriangleList;
}

void CheckModelled(const Registers& registers, PrimitiveType type) {
  const u32 stages = registers(ContextReg::StageEnables);
  if (stages != kVertexShaderOnly && stages != kWithGeometryShader && !IsTessellated(registers, type)) {
    Stop("stage enables 0x%x are not modelled", stages);
  }
  if (registers(ContextReg::ViewportControl) != reg::viewport_control::kFullTransform) {
    Stop("viewport control 0x%x is not modelled", registers(ContextReg::ViewportControl));
  }
  using enum PrimitiveType;
  constexpr PrimitiveType kModelled[] = {
      PointList, LineList,          LineStrip,          TriangleList,          TriangleStrip,         RectangleList,
      PatchList, LineListAdjacency, LineStripAdjacency, TriangleListAdjacency, TriangleStripAdjacency};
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
    RunTessellatedDraw(machine, registers, draw, statistics, streamOut, rasterize);
    return pixelStage.Finish();
  }
  std::vector<u32> ids = AssemblePrimitives(machine, registers, draw);
  const u32 size = VerticesPerPrimitive(draw.type);
  const u64 primitives = ids.size() / size;

  std::optional<GeometryStage> geometryStage;
  std::optional<VertexStage> vertexStage;
  PrimitiveType type = draw.type;
  if (registers(ContextReg::StageEnables) == kWithGeometryShader) {
    geometryStage.emplace(machine, registers, streamOut, statistics);
  } else {
    vertexStage.emplace(machine, registers);
    if (HasAdjacency(type)) type = WithoutAdjacency(type, ids);
  }
  for (u32 instance = 0; instance < draw.instances; ++instance) {
    statistics.inputVertices += draw.count;
    statistics.inputPrimitives += primitives;
    if (geometryStage) {
      geometryStage->Run(ids, size, instance, rasterize);
    } else {
      statistics.vertexInvocations += ids.size();
      ShadeVertices(*vertexStage, streamOut, ids, type, instance, rasterize);
    }
  }
  pixelStage.Finish();
}

}  // namespace qor::gpu
