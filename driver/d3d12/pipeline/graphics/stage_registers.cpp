// The registers that describe a graphics pipeline's programs and link each stage to the next.
#include "driver/d3d12/device/hwl_device.h"
#include "driver/d3d12/pipeline/graphics/compiled_stages.h"
#include "driver/d3d12/pipeline/shader/program_registers.h"
#include "driver/formats/sample_positions.h"

namespace qor {
namespace {

using pm4::ContextReg;
using pm4::HwStage;
using OfStage = GfxStateFlags::OfStage;

u32 CutMode(u32 maxOutputVertices) {
  // Smaller limits take higher modes: 128 vertices give 3, 129 give 2, 257 give 1. Above 512 the
  // comparison is false and gives 0.
  return maxOutputVertices <= 128 ? 3 : maxOutputVertices <= 256 ? 2 : maxOutputVertices <= 512;
}

bool IsDistance(u8 semantic) {
  return semantic == ToUnderlying(il::Usage::ClipDistance) || semantic == ToUnderlying(il::Usage::CullDistance);
}

}  // namespace

// The search starts at a cursor that passes each output matched where it stands, so that inputs of any index take the
// outputs of their semantic one after the other. A register that holds both clip and cull distances is exported once,
// under the first of them, so a distance finds the other kind's output of its index.
PixelInputSources MatchPixelInputs(const sc::SCVertexResult& previous, const sc::SCPixelResult& pixel) {
  // The sources returned are pointers into the previous stage's outputs, so that result must
  // outlive them. An input that finds no output keeps a null pointer.
  const std::span<const sc::SCOutputEntry> outputs(previous.outputs);
  PixelInputSources sources{};
  size_t cursor = 0;
  for (u32 i = 0; i < pixel.inputs.count; ++i) {
    const sc::SCPsInputEntry& input = pixel.inputs.entries[i];
    const auto from = outputs.begin() + cursor;
    auto output = std::find_if(from, outputs.end(), [&](const sc::SCOutputEntry& candidate) {
      return candidate.semantic == input.semantic && (candidate.semanticIndex == input.semanticIndex ||
                                                      input.semantic == sc::SCPsInputEntry::kAnyIndexSemantic);
    });
    // The cursor moves only when the match is the output it stands on. With outputs A0 and B0 and
    // inputs B0 and A0, B0 is found further on and the cursor stays, so A0 can still be found. Two
    // any-index inputs facing T0 and T1 take T0 first, then T1, because the cursor has passed T0.
    if (output == from && output != outputs.end()) ++cursor;
    if (output == outputs.end() && IsDistance(input.semantic)) {
      // This second search covers all outputs, those before the cursor included, because the
      // shared register may already have been passed.
      output = std::ranges::find_if(outputs, [&](const sc::SCOutputEntry& candidate) {
        return IsDistance(candidate.semantic) && candidate.semanticIndex == input.semanticIndex;
      });
    }
    if (output != outputs.end()) sources[i] = &*output;
  }
  return sources;
}

namespace {

// Only the targets up to the last one that is written. The hardware needs at least one export.
u32 ColorFormatsWord(const ColorExportFormats& formats, const sc::SCPixelResult& pixel) {
  u32 word = 0;
  // The loop ends once no mask bits remain at or above the target. A mask of 0x0F0F covers targets
  // 0 to 2, and target 1 gets its format although nothing writes it.
  for (u32 target = 0; target < formats.size() && pixel.colorExportMask >> 4 * target != 0; ++target) {
    word |= ToUnderlying(formats[target]) << 4 * target;
  }
  return word == 0 && pixel.depthExportFormat == 0 ? ToUnderlying(sc::SCExportFormat::R32) : word;
}

class StageRegisterWriter {
 public:
  StageRegisterWriter(const HwlZuDevice& device, const CompiledStages& stages, pm4::PacketWriter& out)
      : device_(device), stages_(stages), out_(out) {}

  void Write(const TessellationState& tessellation) {
    using enum PipelineStage;
    if (stages_.flags.Has(Hull)) WriteResources(HwStage::Hull, stages_[Hull]);
    // Only the vertex program is given the shared memory granules, which are merged into its
    // second resource word. The domain program below passes nothing extra.
    WriteVertexProgram(Vertex, pm4::local_resources2::kSharedMemoryGranules(tessellation.sharedMemoryGranules));
    if (stages_.flags.Has(Geometry)) {
      WriteGeometry(stages_[Geometry]);
    } else {
      const bool passThrough = stages_.flags.Get(GfxStateFlags::kVertexWritesViewportIndex);
      // The mode is written without a geometry stage too, since context registers keep their
      // values and an earlier pipeline's mode would otherwise stay in force.
      out_.SetContextReg(ContextReg::GeometryMode,
                         passThrough ? pm4::geometry_mode::kScenario(pm4::GeometryScenario::PassThrough) : 0);
    }
    if (stages_.flags.Has(Domain)) WriteVertexProgram(Domain);
    // The last stage before the rasterizer supplies these outputs, and the pixel inputs are later
    // matched against the same ones.
    WriteVertexOutputs(stages_.LastVertexOutputs());
    WritePixel(stages_[Pixel]);
  }

 private:
  void WriteResources(HwStage stage, const sc::SCProgramResult& program, u32 highestInputVgpr = 0,
                      u32 moreResources = 0) {
    // The two resource words lie in neighbouring registers and go out in one packet.
    out_.SetShRegs(
        pm4::StageReg(stage, pm4::StageField::Resources1),
        {ProgramResourceWord1(device_.Settings(), program, highestInputVgpr), program.resourceWord2 | moreResources});
  }

  void AllowAllUnits(HwStage stage) {
    using enum pm4::ShReg;
    // Indexed by the value of HwStage, so the order here must follow that enum.
    constexpr pm4::ShReg kLimits[] = {ExportLimits, VertexLimits, LocalLimits, HullLimits, GeometryLimits, PixelLimits};
    if (device_.Has(ChipTrait::NewPacketSet))
      out_.SetShReg(kLimits[ToUnderlying(stage)], pm4::stage_limits::kUnitMask.Mask());
  }

  void WriteVertexProgram(PipelineStage stage, u32 moreResources = 0) {
    const HwStage hwStage = stages_.flags.HwStageOf(stage);
    WriteResources(hwStage, stages_[stage], stages_[stage].vertex.highestInputVgpr, moreResources);
    AllowAllUnits(hwStage);
  }

  void WriteGeometry(const sc::SCShaderResult& shader) {
    using namespace pm4::geometry_mode;
    const sc::SCGeometryResult& geometry = shader.geometry;
    out_.SetContextReg(ContextReg::GeometryMaxVertices, geometry.maxOutputVertices);
    out_.SetContextReg(ContextReg::GeometryOutputType, geometry.outputPrimitiveWord);
    out_.SetContextReg(ContextReg::GeometryInstances, geometry.instanceCountWord);
    out_.SetContextReg(ContextReg::GeometryMode, kScenario(pm4::GeometryScenario::Full) |
                                                     kCutMode(CutMode(geometry.maxOutputVertices)) |
                                                     kOptimizeRingWrites.Mask());
    out_.SetContextRegs(ContextReg::GeometryVertexSizes, geometry.streamVertexSizes);
    WriteResources(HwStage::Geometry, shader);
    // The copy program occupies the hardware's vertex stage, so its resources go there while the
    // geometry program's own go to the geometry stage.
    WriteResources(HwStage::Vertex, geometry.copyProgram, geometry.copyShader.highestInputVgpr);
  }

  void WriteVertexOutputs(const sc::SCVertexResult& vertex) {
    // Only a geometry shader can emit to several streams, so without one no extra stream bits are
    // added.
    const u32 allStreams =
        stages_.flags.Has(PipelineStage::Geometry) ? pm4::stream_out_config::kEnabledStreams.Mask() : 0;
    out_.SetContextReg(ContextReg::VertexOutputConfig, vertex.parameterExportWord);
    out_.SetContextReg(ContextReg::VertexOutputs, vertex.outputControlWord);
    out_.SetContextReg(ContextReg::PositionExportFormats, vertex.positionExportWord);
    out_.SetContextReg(ContextReg::StreamOutConfig, vertex.streamOutWord | allStreams);
  }

  // Each register in a packet of its own.
  void WritePixel(const sc::SCShaderResult& shader) {
    const sc::SCPixelResult& pixel = shader.pixel;
    out_.SetShReg(pm4::StageReg(HwStage::Pixel, pm4::StageField::Resources1),
                  ProgramResourceWord1(device_.Settings(), shader));
    out_.SetShReg(pm4::StageReg(HwStage::Pixel, pm4::StageField::Resources2), shader.resourceWord2);
    AllowAllUnits(HwStage::Pixel);
    out_.SetContextReg(ContextReg::ColorExportFormats, ColorFormatsWord(stages_.exportFormats, pixel));
    out_.SetContextReg(ContextReg::DepthExportFormat, pixel.depthExportFormat);
    out_.SetContextReg(ContextReg::PixelInputsLoaded, pixel.inputEnableWord);
    out_.SetContextReg(ContextReg::PixelInputsPlaced, pixel.inputEnableWord);
    out_.SetContextReg(ContextReg::PixelAttributeCount, pixel.inputControlWord);
    out_.SetContextReg(ContextReg::BarycentricControl,
                       pm4::barycentric_control::kPositionLocation(pixel.positionLocation) |
                           pm4::barycentric_control::kFaceAsMask(true));
    out_.SetContextReg(ContextReg::PixelShaderControl, pixel.shaderControlWord);
    out_.SetContextReg(ContextReg::ShaderMask, pixel.colorExportMask);

    // Attributes are placed by the input's register, not by its position in the list, so inputs
    // may come in any order. Registers that no input uses are written as zero, which replaces what
    // an earlier pipeline left there.
    std::array<u32, sc::kMaxStageRegisters> attributes{};
    const PixelInputSources sources = MatchPixelInputs(stages_.LastVertexOutputs(), pixel);
    for (u32 i = 0; i < pixel.inputs.count; ++i) {
      const sc::SCPsInputEntry& input = pixel.inputs.entries[i];
      attributes[input.registerIndex] = AttributeWord(input, sources[i]);
    }
    out_.SetContextRegs(ContextReg::PixelAttributes, attributes);
  }

  u32 AttributeWord(const sc::SCPsInputEntry& input, const sc::SCOutputEntry* output) const {
    using namespace pm4::pixel_attribute;
    // An input without a matching output reads its default value instead of a parameter.
    const u32 word = kParameter(output ? output->registerIndex : kUseDefault) | kDefaultValue(input.defaultValue) |
                     kFlat(input.isFlat);
    // Half precision needs a matched output, a 16-bit or packed input and a chip with the trait.
    // Any other case uses the plain word.
    if (!output || !(input.is16Bit || input.isPacked) || !device_.Has(ChipTrait::WriteBackCache)) return word;
    // A packed input reads both halves of the register. If the output was not packed, its high
    // half holds nothing for this input and takes the default.
    return word | kHalfPrecision(true) | kLowHalfValid(true) | kHighHalfValid(input.isPacked) |
           kDefaultHighHalf(input.isPacked && !output->isPacked);
  }

  const HwlZuDevice& device_;
  const CompiledStages& stages_;
  pm4::PacketWriter& out_;
};

}  // namespace

void WriteStageRegisters(const HwlZuDevice& device, const CompiledStages& stages, const TessellationState& tessellation,
                         pm4::PacketWriter& out) {
  StageRegisterWriter(device, stages, out).Write(tessellation);
}

RingRequirements RingRequirementsOf(const HwlZuDevice& device, const CompiledStages& stages) {
  const GfxStateFlags flags = stages.flags;
  RingRequirements rings;
  for (PipelineStage stage : kGraphicsStages) {
    if (!flags.Has(stage)) continue;
    // The stages share one scratch size, so the largest need decides.
    rings.graphicsScratchDwords = std::max(rings.graphicsScratchDwords, stages[stage].scratchDwords);
    if (flags.HwStageOf(stage) == HwStage::Export) rings.exportVertexSize = stages[stage].vertex.exportRingStride;
  }
  if (flags.Has(PipelineStage::Geometry)) {
    const sc::SCGeometryResult& geometry = stages[PipelineStage::Geometry].geometry;
    for (u32 stream = 0; stream < sc::kMaxStreams; ++stream) {
      // Room for the most vertices one invocation may emit: a vertex size of 8 with at most 3
      // vertices takes 24. Streams without data add zero to the total.
      rings.geometryStreamSizes[stream] = geometry.streamVertexSizes[stream] * geometry.maxOutputVertices;
      rings.geometryOutputSize += rings.geometryStreamSizes[stream];
    }
  }
  if (flags.Has(PipelineStage::Hull)) {
    rings.tessellationFactorSize = sizeof(float);
    rings.tessellationBufferCount = device.Chip().TessellationBufferCap();
  }
  const bool readsSamples = flags.AnyStage(OfStage::UsesSampleInfo) || flags.AnyStage(OfStage::UsesSamplePosition);
  // Under the other layouts the table lies in the code block, so nothing is asked of the queue's
  // rings.
  if (readsSamples && flags.Get(GfxStateFlags::kRangeLayout)) rings.samplePositionBytes = kSamplePositionTableBytes;
  return rings;
}

u32 LateAllocationWaves(const HwlZuDevice& device, const CompiledStages& stages) {
  constexpr u32 kSimds = ChipConfig::kSimdsPerUnit;
  constexpr u32 kScalarRegistersPerSimd = 512;
  constexpr u32 kUnitsLeftToPixels = 2;
  if (!device.Settings().lateVertexAllocation) return 0;

  const ChipRegisters& registers = *device.GpuInfo().registers;
  const u32 units = device.Chip().WidestArray(registers.activeUnitMasks);
  // Leaving early also keeps the unsigned subtraction below from wrapping.
  if (units <= kUnitsLeftToPixels) return 0;
  u32 limit = (units - kUnitsLeftToPixels) * kSimds;

  // The early waves must never fill the GPU, or the pixel waves that would make room for them could not start.
  if (const sc::SCProgramResult& vertex = stages.LastVertexProgram(); vertex.sgprCount != 0 && vertex.vgprCount != 0) {
    // This counts every unit that can run the waves, while the limit above leaves some out for
    // pixel work.
    const u32 simds =
        kSimds *
        (device.Settings().countSecondUnitMasks ? device.Chip().WidestArray(registers.alwaysOnUnitMasks) : units);
    // Whichever register file runs out first decides. A program with 94 scalar registers is
    // charged for 96, so the scalar file allows 512 / 96 = 5 waves on each SIMD.
    u32 wavesPerSimd = std::min(kScalarRegistersPerSimd / AlignUp(vertex.sgprCount + 2, 8),
                                ChipConfig::kVectorRegisterCount / AlignUp(vertex.vgprCount, 4));
    // When both the vertex and the pixel program need scratch memory, just one wave per SIMD is
    // counted on.
    if (vertex.scratchDwords != 0 && stages[PipelineStage::Pixel].scratchDwords != 0) wavesPerSimd = 1;
    // When the waves that fit do not exceed the limit, it drops to one below them, and the next
    // line takes off one more: 8 waves under a limit of 32 give 7, then 6. Treating fewer than 2
    // waves as 2 ends at zero and keeps that last step from wrapping.
    if (const u32 waves = wavesPerSimd * simds; waves <= limit) limit = std::max(waves, 2u) - 1;
    --limit;
  }
  // The register field has a largest value, and a wide chip's limit is cut to it.
  return std::min(limit, pm4::late_allocation::kWaves.Max());
}

}  // namespace qor
