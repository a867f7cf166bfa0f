#include "host/gpu/graphics/geometry_stage.h"

#include <algorithm>
#include <numeric>

#include "common/register_fields.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

using reg::kRingItemDwords;
namespace geometry_instances = reg::geometry_instances;
namespace geometry_mode = reg::geometry_mode;

constexpr BitField kWaveId{0, 8};
constexpr BitField kExportVertices{0, 11};
// The most vertices that a wave's lanes may emit.
constexpr u32 kMostVertices = 1024;
constexpr u32 kRingBlock = 256;  // The unit of the ring sizes, in bytes.

enum OutputType : u32 { kPoints, kLineStrips, kTriangleStrips };

// The ring interleaves the dwords of this many lanes.
constexpr u32 kInterleavedLanes = 16;

// The vector inputs: six vertices' places in the export ring, in dwords, around the primitive id, and the instance.
constexpr u32 kOffsetVgprs[] = {0, 1, 3, 4, 5, 6};
constexpr u32 kPrimitiveIdVgpr = 2, kInstanceVgpr = 7, kInputVgprs = 8, kMaxInputVertices = 6;
// From generation 15 on two 16-bit offsets share a register: vertices 0 and 1 are in v0, 2 and 3 in v1, 4 and 5 in v3.
constexpr u32 kPackedOffsetVgprs[] = {0, 1, 3};

// The export ring's size, then the geometry ring's.
constexpr ConfigReg kExportRingSize = config::kStageRingSizes, kGeometryRingSize = config::kStageRingSizes + 1;

u32 RingBytes(const Machine& machine, const Registers& registers, ConfigReg size) {
  return kRingBlock * registers(size, machine.generation == Generation::Gen13);
}

u32 VerticesOf(u32 outputType) {
  switch (outputType) {
    case kPoints: return 1;
    case kLineStrips: return 2;
    case kTriangleStrips: return 3;
    default: Stop("geometry output type %u is not modelled", outputType);
  }
}

PrimitiveType ListOf(u32 outputType) {
  return outputType == kPoints       ? PrimitiveType::PointList
         : outputType == kLineStrips ? PrimitiveType::LineList
                                     : PrimitiveType::TriangleList;
}

}  // namespace

GeometryStage::GeometryStage(Machine& machine, const Registers& registers, StreamOut& streamOut,
                             PipelineStatistics& statistics)
    : machine_(machine),
      registers_(registers),
      streamOut_(streamOut),
      statistics_(statistics),
      exportStage_(machine, registers),
      copyStage_(machine, registers),
      stage_(GraphicsStage(registers, ShReg::GeometryProgram)),
      program_(machine, stage_.address, stage_.resourceWord1, PipelineStage::Geometry) {
  if (stage_.address == 0) Stop("the geometry stage is enabled without a program");
  const u32 instancing = registers(ContextReg::GeometryInstances);
  instances_ =
      geometry_instances::kEnable.Get(instancing) ? std::max(geometry_instances::kCount.Get(instancing), 1u) : 1;
  if (instances_ > kWaveSize) Stop("a geometry shader cannot run %u instances", instances_);
  maxVertices_ = registers(ContextReg::GeometryMaxVertices);
  const u32 mode = registers(ContextReg::GeometryMode);
  if (reg::GeometryScenario(geometry_mode::kScenario.Get(mode)) != reg::GeometryScenario::Full)
    Stop("the geometry stage is enabled in geometry mode 0x%x", mode);
  if (maxVertices_ == 0 || maxVertices_ > kMostVertices >> geometry_mode::kCutMode.Get(mode)) {
    Stop("a geometry shader of %u vertices does not suit geometry mode 0x%x", maxVertices_, mode);
  }
  exportItemDwords_ = kRingItemDwords.Get(registers(ContextReg::ExportRingItemSize));
  itemDwords_ = kRingItemDwords.Get(registers(ContextReg::GeometryRingItemSize));
  streamOffsets_ = {0};
  for (u32 stream = 0; stream < kStreams; ++stream) {
    outputTypes_[stream] = reg::geometry_output_type::OfStream(stream).Get(registers(ContextReg::GeometryOutputType));
    vertexDwords_[stream] = registers(ContextReg::GeometryVertexSizes, stream);
    if (stream > 0)
      streamOffsets_[stream] = kRingItemDwords.Get(registers(ContextReg::GeometryStreamOffsets, stream - 1));
    if (streamOffsets_[stream] + vertexDwords_[stream] * maxVertices_ > itemDwords_) {
      Stop("stream %u of the geometry ring's items overruns their %u dwords", stream, itemDwords_);
    }
  }
  const u32 waveBytes = 4 * kWaveSize * itemDwords_, ringBytes = RingBytes(machine, registers, kGeometryRingSize);
  if (waveBytes > ringBytes) Stop("a geometry wave needs 0x%x bytes of a geometry ring of 0x%x", waveBytes, ringBytes);
}

void GeometryStage::Run(std::span<const u32> ids, u32 size, u32 firstPrimitive, u32 instance, const Sink& sink) {
  std::vector<VertexStage::LaneInputs> vertices;
  for (u32 id : ids) vertices.push_back({id, instance, 0, instance});
  std::vector<u32> primitiveIds(ids.size() / size);
  std::iota(primitiveIds.begin(), primitiveIds.end(), firstPrimitive);
  statistics_.vertexInvocations += ids.size();
  RunPrimitives(vertices, primitiveIds, size, {}, sink);
}

void GeometryStage::RunPatches(std::span<const VertexStage::LaneInputs> vertices, std::span<const u32> primitiveIds,
                               u32 size, const PatchMemory& patches, const Sink& sink) {
  statistics_.domainInvocations += vertices.size();
  RunPrimitives(vertices, primitiveIds, size, patches, sink);
}

// A group has as many primitives as leave a lane for each instance, and no more export vertices than the driver allows.
u32 GeometryStage::PrimitivesPerWave(u32 size) const {
  return std::min(kWaveSize / instances_, kExportVertices.Get(registers_(ContextReg::ExportPerGeometry)) / size);
}

void GeometryStage::RunPrimitives(std::span<const VertexStage::LaneInputs> vertices, std::span<const u32> primitiveIds,
                                  u32 size, const PatchMemory& patches, const Sink& sink) {
  const u32 primitivesPerWave = PrimitivesPerWave(size);
  if (primitivesPerWave == 0) {
    Stop("a group of %u export vertices cannot hold a primitive of %u",
         kExportVertices.Get(registers_(ContextReg::ExportPerGeometry)), size);
  }
  for (size_t first = 0; first < primitiveIds.size(); first += primitivesPerWave) {
    const size_t count = std::min<size_t>(primitiveIds.size() - first, primitivesPerWave);
    ShadeExports(vertices.subspan(first * size, count * size), patches);
    const std::vector<Emitted> emitted = ShadeGeometry(primitiveIds.subspan(first, count), size);
    for (u32 stream = 0; stream < kStreams; ++stream) {
      if (streamOut_.IsRasterized(stream) || streamOut_.Writes(stream)) Copy(emitted, stream, sink);
    }
  }
}

// The vertices of a group each take a lane of the export waves, whose items follow each other in the ring.
void GeometryStage::ShadeExports(std::span<const VertexStage::LaneInputs> vertices, const PatchMemory& patches) {
  const u32 waveBytes = 4 * kWaveSize * exportItemDwords_, waves = u32(DivRoundUp(vertices.size(), kWaveSize));
  const u32 ringBytes = RingBytes(machine_, registers_, kExportRingSize);
  if (waves * waveBytes > ringBytes) {
    Stop("%u export waves need 0x%x bytes of an export ring of 0x%x", waves, waves * waveBytes, ringBytes);
  }
  for (u32 wave = 0; wave < waves; ++wave) {
    const size_t first = wave * kWaveSize;
    exportStage_.Shade(vertices.subspan(first, std::min<size_t>(vertices.size() - first, kWaveSize)), wave * waveBytes,
                       patches);
  }
}

// A lane for each instance of each primitive, the instances of a primitive together.
std::vector<GeometryStage::Emitted> GeometryStage::ShadeGeometry(std::span<const u32> primitiveIds, u32 size) {
  const u32 lanes = u32(primitiveIds.size()) * instances_;
  Wave wave = stage_.Start(program_, LowMask<u64>(lanes));
  const u32 waveId = waveId_++ & kWaveId.Mask();
  wave.PushSgpr(0);  // The wave's place in the geometry ring.
  wave.PushSgpr(waveId);
  stage_.PushScratchOffset(wave, 0);
  PutGeometryInputs(wave, primitiveIds, size);
  wave.RunToEnd();
  if (!wave.exports.empty())
    Stop("the geometry shader at 0x%lx exports to target %u", stage_.address, wave.exports.front().target);
  for (const GeometryMessage& message : wave.messages) {
    if (message.waveId != waveId) Stop("a message names geometry wave %u, not %u", message.waveId, waveId);
  }
  if (wave.messages.empty() || !wave.messages.back().isDone) {
    Stop("a wave of the geometry shader at 0x%lx ends without saying it is done", stage_.address);
  }
  statistics_.geometryInvocations += lanes;
  return CollectEmits(wave, lanes);
}

void GeometryStage::PutGeometryInputs(Wave& wave, std::span<const u32> primitiveIds, u32 size) const {
  if (size > kMaxInputVertices) Stop("a geometry shader cannot take %u vertices", size);
  const bool packs = HasNewEncoding(machine_.generation);
  std::array<Lanes, kInputVgprs> inputs = {};
  for (u32 lane = 0; lane < primitiveIds.size() * instances_; ++lane) {
    const u32 primitive = lane / instances_;
    for (u32 vertex = 0; vertex < size; ++vertex) {
      // The export wave's item, and the vertex's lane in it.
      const u32 occurrence = primitive * size + vertex;
      const u32 offset = occurrence / kWaveSize * kWaveSize * exportItemDwords_ + occurrence % kWaveSize;
      if (packs) {
        inputs[kPackedOffsetVgprs[vertex / 2]][lane] |= offset << 16 * (vertex % 2);
      } else {
        inputs[kOffsetVgprs[vertex]][lane] = offset;
      }
    }
    inputs[kPrimitiveIdVgpr][lane] = primitiveIds[primitive];
    inputs[kInstanceVgpr][lane] = lane % instances_;
  }
  for (u32 vgpr = 0; vgpr < std::min(kInputVgprs, wave.VgprCount()); ++vgpr) wave.VgprForWrite(vgpr) = inputs[vgpr];
}

// A vertex counts once the lane has sent its emit message; those beyond the most that the shader may emit are lost,
// as their data was.
std::vector<GeometryStage::Emitted> GeometryStage::CollectEmits(const Wave& wave, u32 lanes) const {
  std::vector<Emitted> emitted(lanes);
  std::array<std::array<u32, kStreams>, kWaveSize> counts = {};
  for (Emitted& lane : emitted) {
    for (Strips& strips : lane) strips.emplace_back();
  }
  for (const GeometryMessage& message : wave.messages) {
    if (message.isDone) break;
    for (u32 lane : SetBits(message.exec & LowMask<u64>(lanes))) {
      Strips& strips = emitted[lane][message.stream];
      u32& count = counts[lane][message.stream];
      if (message.emits && count < maxVertices_) strips.back().push_back(count++);
      if (message.cuts && !strips.back().empty()) strips.emplace_back();
    }
  }
  return emitted;
}

// The copy shader finds a vertex at the dword of the ring where its first component lies.
u32 GeometryStage::RingVertex(u32 stream, u32 lane, u32 vertex) const {
  return kWaveSize * streamOffsets_[stream] +
         lane / kInterleavedLanes * kInterleavedLanes * vertexDwords_[stream] * maxVertices_ +
         vertex * kInterleavedLanes + lane % kInterleavedLanes;
}

// The strips become lists, whole primitives to a copy wave; every other triangle of a strip swaps its last two.
void GeometryStage::Copy(const std::vector<Emitted>& emitted, u32 stream, const Sink& sink) {
  const u32 type = outputTypes_[stream], size = VerticesOf(type);
  std::vector<VertexStage::LaneInputs> vertices;
  for (u32 lane = 0; lane < emitted.size(); ++lane) {
    for (const std::vector<u32>& strip : emitted[lane][stream]) {
      for (size_t i = 0; i + size <= strip.size(); ++i) {
        const bool isFlipped = type == kTriangleStrips && i % 2 == 1;
        for (u32 corner = 0; corner < size; ++corner) {
          const u32 from = isFlipped && corner > 0 ? 3 - corner : corner;
          vertices.push_back({RingVertex(stream, lane, strip[i + from]), 0, 0, 0});
        }
      }
    }
  }
  statistics_.geometryPrimitives += vertices.size() / size;
  const size_t perWave = AlignDown(kWaveSize, size);
  for (size_t first = 0; first < vertices.size(); first += perWave) {
    const std::span<const VertexStage::LaneInputs> wave =
        std::span(vertices).subspan(first, std::min(vertices.size() - first, perWave));
    const std::vector<Vertex> shaded =
        copyStage_.Shade(wave, streamOut_.Reserve(stream, u32(wave.size() / size), size));
    if (!streamOut_.IsRasterized(stream)) continue;
    for (size_t i = 0; i < shaded.size(); i += size) sink(ListOf(type), PrimitiveAt(shaded, i, size));
  }
}

}  // namespace qor::gpu
