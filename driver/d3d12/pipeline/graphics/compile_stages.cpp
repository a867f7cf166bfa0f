// Tells the compiler, for each stage of a graphics pipeline, what lies behind it.
#include "driver/d3d12/device/hwl_device.h"
#include "driver/d3d12/pipeline/graphics/compiled_stages.h"
#include "driver/d3d12/pipeline/layout/root_signature.h"
#include "driver/d3d12/pipeline/shader/shader.h"

namespace qor {
namespace {

using sc::SCChipFlag;
using OfStage = GfxStateFlags::OfStage;

// The table is indexed by the value of pm4::HwStage, so its order must follow that enum's, and a
// stage added there needs an entry here.
sc::SCHardwareStage ToCompilerStage(pm4::HwStage stage) {
  using enum sc::SCHardwareStage;
  constexpr sc::SCHardwareStage kStages[] = {Export, Vertex, Local, Hull, Geometry, Pixel};
  return kStages[ToUnderlying(stage)];
}

// Whether the stage must hand the primitive's id on, or gets it as a parameter of its own. From a geometry shader it
// comes in the register that both programs name.
bool PassesPrimitiveId(GfxStateFlags flags, PipelineStage stage) {
  using enum PipelineStage;
  const auto uses = [&](PipelineStage reader) { return flags.Has(reader, OfStage::UsesPrimitiveId); };
  const PipelineStage afterTessellation = flags.Has(Geometry) ? Geometry : Pixel;
  switch (stage) {
    // The reader is whichever stage comes next. With vertex, hull, domain and geometry shaders,
    // the vertex shader passes the id on if the hull shader uses it, and the domain shader if the
    // geometry shader does.
    case Vertex: return uses(flags.Has(Domain) ? Hull : afterTessellation);
    // The hull shader counts its own use as well as the domain shader's, since the domain shader
    // gets the id through it.
    case Hull: return uses(Hull) || uses(Domain);
    case Domain: return uses(afterTessellation);
    case Pixel: return uses(Pixel) && !flags.Has(Geometry);
    default: return false;
  }
}

// A gap has no register, so its mask only says how wide it is.
u32 ComponentCount(const ddi::StreamOutputEntry& entry) {
  // A gap with mask 0b0111 is three wide and one with 0xFF is cut to four, while a register with
  // mask 0b1010 writes two components.
  const u32 mask = entry.mask;
  return entry.shaderRegister == ddi::kStreamOutputGap ? std::min(u32(std::bit_width(mask)), 4u)
                                                       : std::popcount(mask & 0xF);
}

Status AddStreamOutput(const StreamOutputLayout& layout, sc::SCChipInfo& chip) {
  sc::SCStreamOutInfo& info = chip.streamOut;
  // Checked before the loop, so that declarationCount, starting from zero, cannot run past the
  // array.
  if (layout.entries.size() > info.declarations.size()) return Status::InvalidArgument;
  chip.flags.Set(SCChipFlag::StreamOutput);
  if (layout.rasterizedStream != StreamOutputLayout::kNoRasterizedStream) {
    info.rasterizedStreamMode = sc::SCRasterizedStreamMode::One;
    info.rasterizedStream = layout.rasterizedStream;
  }
  // Where the next entry goes in each buffer, in components. Two entries for slot 0 with masks 0xF
  // and 0x3 get offsets 0 and 4 and leave 6. Gaps advance it too.
  std::array<u32, sc::kMaxStreamOutBuffers> offsets{};
  for (const ddi::StreamOutputEntry& entry : layout.entries) {
    if (entry.outputSlot >= offsets.size() || entry.stream >= sc::kMaxStreams) return Status::InvalidArgument;
    info.declarations[info.declarationCount++] = {entry.shaderRegister, offsets[entry.outputSlot], entry.outputSlot,
                                                  entry.mask, entry.stream};
    offsets[entry.outputSlot] += ComponentCount(entry);
  }
  // The layout holds bytes and the compiler takes dwords, so a stride of 24 becomes 6.
  for (u32 buffer = 0; buffer < info.strides.size(); ++buffer)
    info.strides[buffer] = layout.Stride(buffer) / sizeof(u32);
  return Status::Ok;
}

// Reads stages.flags, and for the pixel shader stages.exportFormats, so both must be set before
// the call.
Status DescribeStage(const HwlZuSettings& settings, const GfxPipelineRequest& request, const CompiledStages& stages,
                     PipelineStage stage, sc::SCChipInfo& chip) {
  chip.hardwareStage = ToCompilerStage(stages.flags.HwStageOf(stage));
  chip.flags.Set(SCChipFlag::PrimitiveIdUsed, PassesPrimitiveId(stages.flags, stage));
  if (stage == PipelineStage::Hull || stage == PipelineStage::Domain) {
    // At most one of the two flags is set; on-chip tessellation leaves both clear.
    chip.flags.Set(SCChipFlag::OffchipTessellation, settings.Tessellation() == TessellationMode::Offchip);
    chip.flags.Set(SCChipFlag::DynamicOffchipTessellation, settings.Tessellation() == TessellationMode::Dynamic);
  }
  if (stage == PipelineStage::Pixel) chip.exportFormats = stages.exportFormats;
  const bool streamsOut = request.streamOutput && stage == stages.flags.LastVertexStage();
  return streamsOut ? AddStreamOutput(*request.streamOutput, chip) : Status::Ok;
}

}  // namespace

// The geometry stage's result holds two programs, its own and the copy shader's, and the latter is
// the one wanted here. The stage must have been compiled already, as the lookup dereferences its
// shader.
const sc::SCProgramResult& CompiledStages::LastVertexProgram() const {
  const sc::SCShaderResult& last = (*this)[flags.LastVertexStage()];
  return flags.Has(PipelineStage::Geometry) ? last.geometry.copyProgram : last;
}

const sc::SCVertexResult& CompiledStages::LastVertexOutputs() const {
  const sc::SCShaderResult& last = (*this)[flags.LastVertexStage()];
  return flags.Has(PipelineStage::Geometry) ? last.geometry.copyShader : last.vertex;
}

// The caller fills in stages.flags first. The first failure ends the loop and leaves the shaders
// made so far in `stages`, the failed one among them, so the results are complete only on Ok.
Status CompileStages(HwlZuDevice& device, const GfxPipelineRequest& request, CompiledStages& stages) {
  stages.exportFormats = request.ExportFormats();
  for (PipelineStage stage : kGraphicsStages) {
    if (!request.Has(stage)) continue;
    Owned<CompiledShader>& shader = stages.shaders[stage] = MakeOwned<CompiledShader>();
    if (!shader) return Status::OutOfMemory;
    shader->owner = request.owner;
    QOR_TRY(DescribeStage(device.Settings(), request, stages, stage, shader->chip));
    QOR_TRY(device.CompileClient().Compile(request.stages[stage]->tokens, request.rootSignature->StageLayout(stage),
                                           *shader));
  }
  return Status::Ok;
}

}  // namespace qor
