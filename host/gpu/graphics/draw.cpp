// Index fetch, the vertex shader, primitive assembly and the choice of rasterizer.
#include "host/gpu/graphics/draw.h"

#include "common/one_of.h"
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

// Takes a draw's vertex ids one at a time and gives the ids of its primitives, `size` for each, in the order in which
// they reach the screen. It keeps only the last few ids of the run between restarts, so that a draw of any length
// needs no more memory than a batch of its primitives.
class PrimitiveAssembler {
 public:
  explicit PrimitiveAssembler(PrimitiveType type) : type_(type), size_(VerticesPerPrimitive(type)) {}

  // A triangle strip's every other triangle swaps its last two, so that all face the same way.
  void Add(u32 id, std::vector<u32>& ids) {
    recent_[runLength_ % kRecent] = id;
    ++runLength_;
    switch (type_) {
      case PrimitiveType::TriangleStripAdjacency:
        // Triangle i is known not to be the run's last once the run has 2i + 8 vertices.
        if (runLength_ >= 8 && runLength_ % 2 == 0) AppendStripTriangle((runLength_ - 8) / 2, false, ids);
        return;
      case PrimitiveType::TriangleStrip:
        if (runLength_ >= 3) {
          const u64 first = runLength_ - 3;
          const bool isFlipped = first % 2 == 1;
          ids.insert(ids.end(), {At(first), At(first + (isFlipped ? 2 : 1)), At(first + (isFlipped ? 1 : 2))});
        }
        return;
      case PrimitiveType::LineStrip:
      case PrimitiveType::LineStripAdjacency:
        if (runLength_ >= size_) AppendLast(ids);
        return;
      default:
        if (runLength_ % size_ == 0) AppendLast(ids);
    }
  }

  // At a restart and at the end of the draw.
  void EndRun(std::vector<u32>& ids) {
    if (type_ == PrimitiveType::TriangleStripAdjacency && runLength_ >= 6)
      AppendStripTriangle((runLength_ - 4) / 2 - 1, true, ids);
    runLength_ = 0;
  }

 private:
  // Enough for the ten places that a triangle of a strip with adjacency spans.
  static constexpr u64 kRecent = 16;

  u32 At(u64 place) const { return recent_[place % kRecent]; }

  void AppendLast(std::vector<u32>& ids) const {
    for (u64 place = runLength_ - size_; place < runLength_; ++place) ids.push_back(At(place));
  }

  // A triangle strip with adjacency has its triangles' corners at the even places, their neighbours at the odd
  // ones. Every other triangle swaps its first two corners, and the first and the last see past the strip's ends.
  // The neighbours follow the corner that begins their edge.
  void AppendStripTriangle(u64 triangle, bool isLast, std::vector<u32>& ids) const {
    const u64 v = 2 * triangle;
    const bool isFirst = triangle == 0, isOdd = triangle % 2 == 1;
    const u64 before = isFirst ? v + 1 : v - 2, past = isLast ? v + 5 : v + 6;
    const std::array<u64, 6> places =
        isOdd ? std::array{v + 2, before, v, v + 3, v + 4, past} : std::array{v, before, v + 2, past, v + 4, v + 3};
    for (u64 place : places) ids.push_back(At(place));
  }

  PrimitiveType type_;
  u32 size_;
  std::array<u32, kRecent> recent_{};
  u64 runLength_ = 0;
};

// Hands the draw's primitives to `take` in batches of `batchPrimitives`, the last of which may have fewer.
template <typename Take>
void AssemblePrimitives(const Machine& machine, const Registers& registers, const Draw& draw, u64 batchPrimitives,
                        Take take) {
  PrimitiveAssembler assembler(draw.type);
  const u64 batchIds = batchPrimitives * VerticesPerPrimitive(draw.type);
  std::vector<u32> ids;
  const auto takeFull = [&] {
    if (ids.size() < batchIds) return;
    take(ids);
    ids.clear();
  };
  for (u32 i = 0; i < draw.count; ++i) {
    u32 index = draw.indices ? 0 : i;
    if (const auto& buffer = draw.indices; buffer && i < buffer->size) {
      machine.memory.ReadBytes(buffer->address + u64{i} * buffer->indexBytes, &index, buffer->indexBytes);
      if (registers(ContextReg::RestartEnable) && index == registers(ContextReg::RestartIndex)) {
        assembler.EndRun(ids);
        takeFull();
        continue;
      }
    }
    assembler.Add(index + registers(ContextReg::IndexOffset), ids);
    takeFull();
  }
  assembler.EndRun(ids);
  if (!ids.empty()) take(ids);
}

// Without a geometry shader, a line with adjacency is drawn from its middle two vertices and a triangle from its
// corners.
PrimitiveType DrawnWithoutAdjacency(PrimitiveType type) {
  return VerticesPerPrimitive(type) == 4 ? PrimitiveType::LineList : PrimitiveType::TriangleList;
}

void RemoveAdjacency(PrimitiveType type, std::vector<u32>& ids) {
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
}

void CheckModelled(const Registers& registers, PrimitiveType type) {
  const u32 stages = registers(ContextReg::StageEnables);
  if (stages != kVertexShaderOnly && stages != kWithGeometryShader && !IsTessellated(registers, type)) {
    Stop("stage enables 0x%x are not modelled", stages);
  }
  if (!IsOneOf(registers(ContextReg::ViewportControl), reg::viewport_control::kFullTransform,
               reg::viewport_control::kPreTransformed)) {
    Stop("viewport control 0x%x is not modelled", registers(ContextReg::ViewportControl));
  }
  using enum PrimitiveType;
  constexpr PrimitiveType kModelled[] = {
      PointList, LineList,          LineStrip,          TriangleList,          TriangleStrip,         RectangleList,
      PatchList, LineListAdjacency, LineStripAdjacency, TriangleListAdjacency, TriangleStripAdjacency};
  if (std::ranges::find(kModelled, type) == std::end(kModelled)) Stop("primitive type %u is not modelled", u32(type));
}

using Sink = GeometryStage::Sink;

u32 VertexWavePrimitives(PrimitiveType type) {
  const u32 size = VerticesPerPrimitive(type);
  return AlignDown(kWaveSize, size) / size;
}

// In waves of whole primitives; the first of `ids` is the draw's primitive `firstPrimitive`.
void ShadeVertices(VertexStage& stage, StreamOut& streamOut, std::span<const u32> ids, u32 firstPrimitive,
                   PrimitiveType type, u32 instance, const Sink& rasterize) {
  const u32 size = VerticesPerPrimitive(type);
  const size_t perWave = VertexWavePrimitives(type) * size;
  for (size_t first = 0; first < ids.size(); first += perWave) {
    std::vector<VertexStage::LaneInputs> inputs;
    for (size_t i = first; i < std::min(ids.size(), first + perWave); ++i)
      inputs.push_back({ids[i], instance, firstPrimitive + u32(i / size), instance});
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
  const u32 size = VerticesPerPrimitive(draw.type);

  // Batches of whole waves keep the waves that a draw of any length runs the same.
  constexpr u64 kWavesPerBatch = 1024;
  std::optional<GeometryStage> geometryStage;
  std::optional<VertexStage> vertexStage;
  PrimitiveType type = draw.type;
  u64 batchPrimitives = 0;
  if (registers(ContextReg::StageEnables) == kWithGeometryShader) {
    geometryStage.emplace(machine, registers, streamOut, statistics);
    batchPrimitives = kWavesPerBatch * std::max(geometryStage->PrimitivesPerWave(size), 1u);
  } else {
    vertexStage.emplace(machine, registers);
    if (HasAdjacency(type)) type = DrawnWithoutAdjacency(type);
    batchPrimitives = kWavesPerBatch * VertexWavePrimitives(type);
  }
  for (u32 instance = 0; instance < draw.instances; ++instance) {
    statistics.inputVertices += draw.count;
    u32 firstPrimitive = 0;
    AssemblePrimitives(machine, registers, draw, batchPrimitives, [&](std::vector<u32>& ids) {
      const u32 primitives = u32(ids.size() / size);
      statistics.inputPrimitives += primitives;
      if (geometryStage) {
        geometryStage->Run(ids, size, firstPrimitive, instance, rasterize);
      } else {
        if (type != draw.type) RemoveAdjacency(draw.type, ids);
        statistics.vertexInvocations += ids.size();
        ShadeVertices(*vertexStage, streamOut, ids, firstPrimitive, type, instance, rasterize);
      }
      firstPrimitive += primitives;
    });
  }
  pixelStage.Finish();
}

}  // namespace qor::gpu
