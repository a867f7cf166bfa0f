// Patches go through the stages in groups, as many as the hull configuration says. The vertex shader runs in the local
// stage and writes its outputs into the group's shared memory; the hull shader reads them there, leaves its control
// points and patch constants beside them, or in an off-chip buffer, and its factors in the tessellation-factor ring;
// the tessellator reads the factors; and the domain shader runs in the vertex stage for each point of the domain, or in
// the export stage before a geometry shader, with the group's shared memory and buffer.
#include "host/gpu/graphics/tessellated_draw.h"

#include <utility>

#include "host/gpu/graphics/tessellator.h"
#include "host/gpu/graphics/vertex_stage.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

// With the patches off chip, a word in front of a group's factors says whether the hull shader left them there.
constexpr BitField kPatchesOffchip{31};
constexpr u32 kControlWordBytes = 4;
constexpr u32 kLargestHullBufferBytes = 32768;

namespace hull_resources2 = reg::hull_resources2;

// A hull shader's second input register: the patch's place in its group and the control point.
constexpr BitField kRelativePatch{0, 8}, kControlPoint{8, 5};

constexpr u32 kMaxControlPoints = 32, kMaxGroupThreads = 1024;

PrimitiveType ListOf(u32 verticesPerPrimitive) {
  constexpr PrimitiveType kLists[] = {PrimitiveType::PointList, PrimitiveType::LineList, PrimitiveType::TriangleList};
  return kLists[verticesPerPrimitive - 1];
}

struct PatchGroups {
  u32 patches;      // In each group; the last may have fewer.
  u32 inputPoints;  // Of each patch, which the local stage shades.
  u32 threads;      // Of the hull stage for each patch.
};

PatchGroups GroupsOf(const Registers& registers) {
  const u32 config = registers(ContextReg::HullConfig);
  using namespace reg::hull_config;
  const PatchGroups groups{kPatchCount.Get(config), kInputControlPoints.Get(config),
                           std::max(kOutputControlPoints.Get(config), 1u)};
  if (groups.patches == 0 || groups.inputPoints == 0 || groups.inputPoints > kMaxControlPoints ||
      groups.threads > kMaxControlPoints || groups.patches * groups.threads > kMaxGroupThreads) {
    Stop("hull configuration 0x%x makes no group of patches", config);
  }
  return groups;
}

TessellatorMode ModeOf(const Registers& registers) {
  using namespace reg::tessellation_parameters;
  const u32 parameters = registers(ContextReg::TessellationParameters);
  const TessellatorMode mode{.domain = TessDomain(kDomain.Get(parameters)),
                             .partitioning = TessPartitioning(kPartitioning.Get(parameters)),
                             .topology = TessTopology(kTopology.Get(parameters)),
                             .minFactor = FloatFromBits(registers(ContextReg::MinTessellationFactor)),
                             .maxFactor = FloatFromBits(registers(ContextReg::MaxTessellationFactor))};
  if (mode.domain > TessDomain::Quad || mode.partitioning > TessPartitioning::FractionalEven ||
      mode.topology > TessTopology::TriangleCcw) {
    Stop("tessellation parameters 0x%x name no domain, partitioning or topology", parameters);
  }
  return mode;
}

// The buffers that groups take in turn for their patches off chip, each of 32 KiB halved by the granularity. From
// generation 15 on the register holds their count less one.
class HullBuffers {
 public:
  HullBuffers(const Machine& machine, const Registers& registers) {
    const u32 word = registers(config::kHullBuffers, machine.generation == Generation::Gen13);
    count_ = reg::hull_buffers::kCount.Get(word) + (machine.generation >= Generation::Gen15);
    bytes_ = kLargestHullBufferBytes >> reg::hull_buffers::kGranularity.Get(word);
  }

  u32 Next() {
    if (count_ == 0) Stop("the patches of a group go off chip, but there is no off-chip buffer");
    return bytes_ * (next_++ % count_);
  }

 private:
  u32 count_;
  u32 bytes_;
  u32 next_ = 0;
};

// Each group reserves its patches' factors in turn, and starts again at the front when they no longer fit behind.
class FactorRing {
 public:
  FactorRing(const Machine& machine, const Registers& registers) : memory_(machine.memory) {
    const bool isOld = machine.generation == Generation::Gen13;
    base_ = reg::AddressOf(registers(config::kFactorRingBase, isOld));
    bytes_ = reg::factor_ring_size::kDwords.Get(registers(config::kFactorRingSize, isOld)) * 4;
  }

  u32 Reserve(u32 bytes) {
    if (bytes > bytes_) {
      Stop("a group's %u bytes of tessellation factors overrun the factor ring of %u bytes at 0x%lx", bytes, bytes_,
           base_);
    }
    if (next_ + bytes > bytes_) next_ = 0;
    return std::exchange(next_, next_ + bytes);
  }

  u32 ReadWord(u32 offset) const { return memory_.Read<u32>(base_ + offset); }

  std::vector<float> Read(u32 offset, u32 count) const {
    std::vector<float> factors(count);
    memory_.ReadBytes(base_ + offset, factors.data(), count * sizeof(float));
    return factors;
  }

 private:
  const Memory& memory_;
  u64 base_;
  u32 bytes_;
  u32 next_ = 0;
};

class TessellatedDraw {
 public:
  TessellatedDraw(Machine& machine, const Registers& registers, const Draw& draw, PipelineStatistics& statistics,
                  StreamOut& streamOut, const GeometryStage::Sink& sink)
      : machine_(machine),
        registers_(registers),
        draw_(draw),
        statistics_(statistics),
        streamOut_(streamOut),
        sink_(sink),
        groups_(GroupsOf(registers)),
        mode_(ModeOf(registers)),
        isOffchip_(stage_enables::kOffchipHull.Get(registers(ContextReg::StageEnables))),
        factors_(machine, registers),
        hullBuffers_(machine, registers),
        local_(EnabledStage(ShReg::LocalProgram, "local")),
        hull_(EnabledStage(ShReg::HullProgram, "hull")),
        localProgram_(machine, local_.address, local_.resourceWord1, PipelineStage::Local),
        hullProgram_(machine, hull_.address, hull_.resourceWord1, PipelineStage::Hull) {
    if (stage_enables::kGeometry.Get(registers(ContextReg::StageEnables))) {
      geometry_.emplace(machine, registers, streamOut, statistics);
    } else {
      EnabledStage(ShReg::VertexProgram, "domain");
      domain_.emplace(machine, registers);
    }
    if (hull_resources2::kOffchipPatches.Get(hull_.resourceWord2) && !isOffchip_) {
      Stop("the hull shader at 0x%lx asks for an off-chip offset, but its patches stay on chip", hull_.address);
    }
  }

  void Run() {
    const u32 patches = draw_.count / groups_.inputPoints;
    for (u32 instance = 0; instance < draw_.instances; ++instance) {
      statistics_.inputVertices += draw_.count;
      statistics_.inputPrimitives += patches;
      statistics_.hullInvocations += patches;
      for (u32 first = 0; first < patches; first += groups_.patches) {
        RunGroup(first, std::min(groups_.patches, patches - first), instance);
      }
    }
  }

 private:
  Stage EnabledStage(ShReg program, const char* name) const {
    Stage stage = GraphicsStage(registers_, program);
    if (stage.address == 0) Stop("the %s stage is enabled without a program", name);
    return stage;
  }

  void RunGroup(u32 firstPatch, u32 patches, u32 instance) {
    std::vector<u32> sharedMemory(
        SharedMemoryDwords(machine_, reg::local_resources2::kSharedMemoryGranules.Get(local_.resourceWord2)), kJunk);
    const u32 factorCount = FactorCount(mode_.domain), controlBytes = isOffchip_ ? kControlWordBytes : 0;
    const u32 factorOffset = factors_.Reserve(controlBytes + patches * factorCount * sizeof(float));
    const std::optional<OffchipPatches> offchip =
        isOffchip_ ? std::optional(OffchipPatches{.offset = hullBuffers_.Next()}) : std::nullopt;
    RunLocalStage(sharedMemory, firstPatch, patches, instance);
    RunHullStage(sharedMemory, firstPatch, patches, factorOffset, offchip);
    std::optional<OffchipPatches> placed = offchip;
    if (placed && kPatchesOffchip.Get(factors_.ReadWord(factorOffset))) placed->location = OffchipPatches::kInRing;
    for (u32 patch = 0; patch < patches; ++patch) {
      const std::vector<float> factors =
          factors_.Read(factorOffset + controlBytes + patch * factorCount * sizeof(float), factorCount);
      const TessellatedPatch mesh = Tessellate(mode_, factors);
      const PatchMemory memory{sharedMemory, placed};
      geometry_ ? RunExportStage(memory, firstPatch + patch, patch, mesh)
                : RunDomainStage(memory, firstPatch + patch, patch, mesh);
    }
  }

  // A lane for each input control point of the group, numbered within the group.
  void RunLocalStage(std::span<u32> sharedMemory, u32 firstPatch, u32 patches, u32 instance) {
    const u32 vertices = patches * groups_.inputPoints;
    statistics_.vertexInvocations += vertices;
    for (u32 first = 0; first < vertices; first += kWaveSize) {
      const u32 lanes = std::min(kWaveSize, vertices - first);
      Wave wave = local_.Start(localProgram_, LowMask<u64>(lanes));
      wave.sharedMemory = sharedMemory;
      local_.PushScratchOffset(wave, 0);
      for (u32 input = 0; input <= reg::program_resources1::kHighestInputVgpr.Get(local_.resourceWord1); ++input) {
        for (u32 lane = 0; lane < lanes; ++lane) {
          const u32 inGroup = first + lane;
          const VertexStage::LaneInputs inputs = {VertexIndex(firstPatch * groups_.inputPoints + inGroup), inGroup,
                                                  instance, instance};
          wave.VgprForWrite(input)[lane] = inputs[input];
        }
      }
      wave.RunToEnd();
      if (!wave.exports.empty()) Stop("the local shader at 0x%lx exports", local_.address);
    }
  }

  // A lane for each thread of each patch; the waves of the group meet at barriers.
  void RunHullStage(std::span<u32> sharedMemory, u32 firstPatch, u32 patches, u32 factorOffset,
                    const std::optional<OffchipPatches>& offchip) {
    const u32 threads = patches * groups_.threads, waveCount = DivRoundUp(threads, kWaveSize);
    std::vector<Wave> waves;
    waves.reserve(waveCount);
    for (u32 i = 0; i < waveCount; ++i) {
      const u32 first = i * kWaveSize, lanes = std::min(kWaveSize, threads - first);
      Wave& wave = waves.emplace_back(hull_.Start(hullProgram_, LowMask<u64>(lanes)));
      wave.sharedMemory = sharedMemory;
      if (hull_resources2::kOffchipPatches.Get(hull_.resourceWord2)) wave.PushSgpr(offchip->offset);
      if (hull_resources2::kGroupInfo.Get(hull_.resourceWord2)) wave.PushSgpr(GroupWord(waveCount, i));
      wave.PushSgpr(factorOffset);
      hull_.PushScratchOffset(wave, i);
      for (u32 lane = 0; lane < lanes; ++lane) {
        const u32 patch = (first + lane) / groups_.threads, point = (first + lane) % groups_.threads;
        const std::array<u32, 2> inputs = {firstPatch + patch, kRelativePatch(patch) | kControlPoint(point)};
        for (u32 input = 0; input < std::min<u32>(inputs.size(), wave.VgprCount()); ++input) {
          wave.VgprForWrite(input)[lane] = inputs[input];
        }
      }
    }
    RunWaves(waves);
    for (const Wave& wave : waves) {
      if (!wave.exports.empty()) Stop("the hull shader at 0x%lx exports", hull_.address);
    }
  }

  // A lane for each point of the patch's domain.
  void RunDomainStage(const PatchMemory& memory, u32 patch, u32 relativePatch, const TessellatedPatch& mesh) {
    if (streamOut_.Writes(0)) return RunDomainStageInOrder(memory, patch, relativePatch, mesh);
    std::vector<Vertex> vertices;
    for (size_t first = 0; first < mesh.points.size(); first += kWaveSize) {
      std::vector<VertexStage::LaneInputs> lanes;
      for (size_t i = first; i < std::min<size_t>(mesh.points.size(), first + kWaveSize); ++i) {
        lanes.push_back(DomainInputs(mesh.points[i], patch, relativePatch));
      }
      const std::vector<Vertex> shaded = domain_->Shade(lanes, {}, memory.sharedMemory, memory.offchip);
      vertices.insert(vertices.end(), shaded.begin(), shaded.end());
    }
    statistics_.domainInvocations += vertices.size();

    const u32 count = mesh.verticesPerPrimitive;
    if (!streamOut_.IsRasterized(0)) return;
    for (size_t i = 0; i < mesh.indices.size(); i += count) {
      // A line's third corner, and a point's others, repeat the provoking vertex.
      const auto at = [&](u32 k) { return &vertices[mesh.indices[i + (k < count ? k : 0)]]; };
      sink_(ListOf(count), {at(0), at(1), at(2)});
    }
  }

  // Stream output takes the vertices of whole primitives in order, so then each corner of each primitive takes a lane.
  void RunDomainStageInOrder(const PatchMemory& memory, u32 patch, u32 relativePatch, const TessellatedPatch& mesh) {
    const u32 size = mesh.verticesPerPrimitive;
    std::vector<VertexStage::LaneInputs> corners;
    for (u32 index : mesh.indices) corners.push_back(DomainInputs(mesh.points[index], patch, relativePatch));
    const size_t perWave = AlignDown(kWaveSize, size);
    for (size_t first = 0; first < corners.size(); first += perWave) {
      const std::span<const VertexStage::LaneInputs> wave =
          std::span(corners).subspan(first, std::min(corners.size() - first, perWave));
      const std::vector<Vertex> vertices = domain_->Shade(wave, streamOut_.Reserve(0, u32(wave.size() / size), size),
                                                          memory.sharedMemory, memory.offchip);
      statistics_.domainInvocations += wave.size();
      if (!streamOut_.IsRasterized(0)) continue;
      for (size_t i = 0; i < vertices.size(); i += size) sink_(ListOf(size), PrimitiveAt(vertices, i, size));
    }
  }

  // Before a geometry shader, a lane for each corner of each primitive, which takes the patch's id.
  void RunExportStage(const PatchMemory& memory, u32 patch, u32 relativePatch, const TessellatedPatch& mesh) {
    std::vector<VertexStage::LaneInputs> corners;
    for (u32 index : mesh.indices) corners.push_back(DomainInputs(mesh.points[index], patch, relativePatch));
    const std::vector<u32> primitiveIds(mesh.indices.size() / mesh.verticesPerPrimitive, patch);
    geometry_->RunPatches(corners, primitiveIds, mesh.verticesPerPrimitive, memory, sink_);
  }

  static VertexStage::LaneInputs DomainInputs(DomainPoint point, u32 patch, u32 relativePatch) {
    return {std::bit_cast<u32>(point.u), std::bit_cast<u32>(point.v), relativePatch, patch};
  }

  // Indices beyond the buffer are 0.
  u32 VertexIndex(u32 i) const {
    u32 index = draw_.indices ? 0 : i;
    if (const auto& buffer = draw_.indices; buffer && i < buffer->size) {
      machine_.memory.ReadBytes(buffer->address + u64{i} * buffer->indexBytes, &index, buffer->indexBytes);
    }
    return index + registers_(ContextReg::IndexOffset);
  }

  Machine& machine_;
  const Registers& registers_;
  const Draw& draw_;
  PipelineStatistics& statistics_;
  StreamOut& streamOut_;
  const GeometryStage::Sink& sink_;
  const PatchGroups groups_;
  const TessellatorMode mode_;
  const bool isOffchip_;
  FactorRing factors_;
  HullBuffers hullBuffers_;
  const Stage local_, hull_;
  Program localProgram_, hullProgram_;
  std::optional<VertexStage> domain_;
  std::optional<GeometryStage> geometry_;
};

}  // namespace

bool IsTessellated(const Registers& registers, PrimitiveType type) {
  const u32 enables = registers(ContextReg::StageEnables);
  using namespace stage_enables;
  const bool hasLocal = kLocal.Get(enables) != 0, hasHull = kHull.Get(enables);
  if (!hasLocal && !hasHull) {
    if (type == PrimitiveType::PatchList) Stop("a patch list is drawn without the hull and domain stages");
    return false;
  }
  const bool hasDomain = kGeometry.Get(enables) ? kExport.Get(enables) == u32(ExportStageInput::Domain) &&
                                                      kVertex.Get(enables) == u32(VertexStageInput::CopyShader)
                                                : kExport.Get(enables) == u32(ExportStageInput::Off) &&
                                                      kVertex.Get(enables) == u32(VertexStageInput::Domain);
  if (!hasLocal || !hasHull || !hasDomain) {
    Stop("stage enables 0x%x tessellate without all of the local, hull and domain stages", enables);
  }
  if (type != PrimitiveType::PatchList) Stop("tessellation draws patch lists, not primitive type %u", u32(type));
  return true;
}

void RunTessellatedDraw(Machine& machine, const Registers& registers, const Draw& draw, PipelineStatistics& statistics,
                        StreamOut& streamOut, const GeometryStage::Sink& sink) {
  TessellatedDraw(machine, registers, draw, statistics, streamOut, sink).Run();
}

}  // namespace qor::gpu
