/*
 * Compiles the stages of one pipeline, packs their programs and data into a single code block, and
 * derives the register values that pipelines need from them. Compilation runs in a fixed order:
 * flags, shaders, tessellation plan, layout, upload, registers, where each step reads what earlier
 * ones left. The record of offsets, sizes and flags is the shared centre: addresses, descriptor
 * blocks, comparison and blobs all work from it. Loading from a blob restores the record and the
 * code block, but not the registers, and fetches the tessellation constants back out of the block.
 */
#include "driver/d3d12/pipeline/graphics/shader_states.h"

#include "driver/d3d12/device/hwl_device.h"
#include "driver/d3d12/pipeline/blob/section_names.h"
#include "driver/d3d12/pipeline/layout/root_signature.h"
#include "driver/formats/sample_positions.h"
#include "driver/pm4/register_fields.h"
#include "driver/shader/translator_b/translator.h"

namespace qor {
namespace {

using enum PipelineStage;
using OfStage = GfxStateFlags::OfStage;

// The constants are copied byte for byte into the room that the layout reserves for them.
static_assert(sizeof(TessellationConstants) == kTessellationConstantBytes);

// Both the layout and the address packets follow this order.
constexpr PipelineStage kOrderInCodeBlock[] = {Vertex, Domain, Hull, Geometry, Pixel};

GfxStateFlags StateFlagsOf(const GfxPipelineRequest& request) {
  GfxStateFlags flags;
  for (PipelineStage stage : kGraphicsStages) {
    if (!request.Has(stage)) continue;
    const Flags<ShaderUsage> usage = request.stages[stage]->usage;
    flags.Set(stage, OfStage::Present, true);
    flags.Set(stage, OfStage::UsesSampleInfo, usage.Has(ShaderUsage::SampleInfo));
    flags.Set(stage, OfStage::UsesSamplePosition, usage.Has(ShaderUsage::SamplePosition));
    flags.Set(stage, OfStage::UsesPrimitiveId, usage.Has(ShaderUsage::PrimitiveIdInput));
  }
  // Under the range layout the sample positions are the queue's, among its rings.
  const bool ranges = request.rootSignature->StageLayout(Vertex).Mode() == LayoutMode::Ranges;
  flags.Set(GfxStateFlags::kRangeLayout, ranges);
  // The table goes into the code block only when some stage reads samples and the queue does not
  // supply it. AnyStage looks at the flags set in the loop above, so this has to come after it.
  flags.Set(GfxStateFlags::kHasSamplePositionTable,
            !ranges && (flags.AnyStage(OfStage::UsesSampleInfo) || flags.AnyStage(OfStage::UsesSamplePosition)));
  flags.Set(GfxStateFlags::kVertexWritesViewportIndex,
            request.stages[Vertex]->usage.Has(ShaderUsage::ViewportIndexOutput));
  return flags;
}

// A group is a thread group's worth of patches, or as many primitives as the settings say.
u32 PrimitiveGrouping(const HwlZuSettings& settings, const CompiledStages& stages, u32 patchCount) {
  using namespace pm4::primitive_grouping;
  // The field holds the index of the last primitive, not a count: 16 patches give 15. A patch
  // count of zero means no tessellation, and the setting's group size is used.
  const u32 word = kGroupsPerWave(2) | kLastPrimitive((patchCount != 0 ? patchCount : settings.primitiveGroupSize) - 1);
  // Primitive ids count within an instance, so no group may span two.
  const bool countsPatches =
      patchCount != 0 && (stages[Vertex].vertex.readsPrimitiveId || stages.flags.AnyStage(OfStage::UsesPrimitiveId));
  return word | kPartialExportWaves(countsPatches) | kSwitchAtEndOfInstance(countsPatches);
}

}  // namespace

Status HwlZuShaderStates::EnsureCompiled(const GfxPipelineRequest& request) {
  // The lock is held while compiling, so other callers wait for the result instead of compiling
  // too. A failure is kept as well and is not tried again. Requests after the first are not looked
  // at, so they must ask for the same stages.
  LockGuard guard(lock_);
  if (!compileResult_) compileResult_ = Compile(request);
  return *compileResult_;
}

Status HwlZuShaderStates::Compile(const GfxPipelineRequest& request) {
  CompiledStages stages{.flags = record_.flags = StateFlagsOf(request)};
  QOR_TRY(CompileStages(device_, request, stages));
  if (request.HasTessellation()) QOR_TRY(PlanTessellation(device_, stages, registers_.tessellation));
  // Kept apart from the registers because a loaded pipeline fills in this copy alone.
  plannedTessellation_ = registers_.tessellation.constants;
  LayOutCodeBlock(stages);
  QOR_TRY(UploadCode(stages));
  return DeriveRegisters(stages);
}

void HwlZuShaderStates::LayOutCodeBlock(const CompiledStages& stages) {
  u32 end = 0;
  for (PipelineStage stage : kOrderInCodeBlock) {
    if (!record_.flags.Has(stage)) continue;
    const CompiledShader& shader = *stages.shaders[stage];
    // Each program starts at an aligned offset after the data of the stage before it. Absent
    // stages are skipped and keep an offset of zero.
    const u32 offset = record_.offsets[stage] = AlignUp(end, kCodeAlignment);
    StageSizes& sizes = record_.sizes[stage];
    sizes = {shader.code.size, shader.constantData.size, record_.flags.Has(stage, OfStage::UsesSampleInfo), true};
    if (stage == Geometry) {
      // The copy program follows the geometry program at the next aligned offset, and the stage's
      // code size is stretched over code, padding and copy program. If the alignment were 256, 300
      // bytes of geometry code would put the copy program 512 bytes in. This must precede End(),
      // which works from the sizes.
      record_.copyProgramOffset = offset + AlignUp(shader.code.size, kCodeAlignment);
      sizes.codeSize = record_.copyProgramOffset - offset + shader.copyCode.size;
    }
    end = u32(StagePlace{offset, sizes}.End());
  }
  if (record_.flags.Get(GfxStateFlags::kHasSamplePositionTable)) {
    // The exchange gives the table the old end and moves the end past it.
    record_.samplePositionsOffset = std::exchange(end, end + kSamplePositionTableBytes);
  }
  if (record_.flags.Has(Hull))
    record_.tessellationConstantsOffset = std::exchange(end, end + kTessellationConstantBytes);
  record_.totalSize = end;
}

// Works from the record alone, so it gives the same places for compiled and loaded stages. It
// needs a finished layout.
PerGraphicsStage<StagePlace> HwlZuShaderStates::Places() const {
  const GfxStateFlags flags = record_.flags;
  PerGraphicsStage<StagePlace> places;
  for (PipelineStage stage : kGraphicsStages) {
    StagePlace& place = places[stage] = {record_.offsets[stage], record_.sizes[stage]};
    const bool readsSamples =
        flags.Has(stage, OfStage::UsesSampleInfo) || flags.Has(stage, OfStage::UsesSamplePosition);
    if (readsSamples && flags.Get(GfxStateFlags::kHasSamplePositionTable))
      place.samplePositions = record_.samplePositionsOffset;
    // With tessellation, the hull, domain and geometry stages are given the constants; vertex and
    // pixel are not.
    if (flags.Has(Hull) && stage != Vertex && stage != Pixel)
      place.tessellationConstants = record_.tessellationConstantsOffset;
  }
  return places;
}

Status HwlZuShaderStates::UploadCode(const CompiledStages& stages) {
  const PerGraphicsStage<StagePlace> places = Places();
  CodeImage image;
  if (!image.Init(record_.totalSize)) return Status::OutOfMemory;
  for (PipelineStage stage : kGraphicsStages) {
    if (!record_.flags.Has(stage)) continue;
    const CompiledShader& shader = *stages.shaders[stage];
    image.Put(places[stage].offset, shader.code.Bytes());
    image.PutStageData(places[stage], shader.constantData.Bytes());
    if (stage == Geometry) image.Put(record_.copyProgramOffset, shader.copyCode.Bytes());
  }
  if (record_.flags.Has(Hull)) {
    // These were planned before the layout, so they are final here. LoadFromBlob reads them back
    // from this same offset.
    image.Put(record_.tessellationConstantsOffset, std::as_bytes(std::span(&registers_.tessellation.constants, 1)));
  }
  return code_.Create(device_, image.Bytes(), places);
}

Status HwlZuShaderStates::DeriveRegisters(const CompiledStages& stages) {
  const TessellationState& tessellation = registers_.tessellation;
  // The primitive type stays zero, as only the list knows its topology.
  record_.topology = {0, PrimitiveGrouping(device_.Settings(), stages, tessellation.constants.patchCount),
                      tessellation.hullConfig};
  registers_.rings = RingRequirementsOf(device_, stages);
  registers_.lateAllocationWaves = LateAllocationWaves(device_, stages);
  registers_.runsPerSample = stages[Pixel].pixel.runsPerSample;

  // The packets are built on the stack and then appended at their true length. Registers added to
  // WriteStageRegisters count against this limit.
  std::array<u32, kMaxStageRegisterDwords> packets;
  pm4::PacketWriter out(device_.Packets(), packets);
  WriteStageRegisters(device_, stages, tessellation, out);
  return registers_.stagePackets.Append(out.Written()) ? Status::Ok : Status::OutOfMemory;
}

void HwlZuShaderStates::WriteAddresses(pm4::PacketWriter& out, GpuAddress codeAddress) const {
  const auto writeProgram = [&](pm4::HwStage stage, u32 offset) {
    // The shift drops the low bits of the address, so every program has to start on a multiple of
    // that unit, in a copy of the block too.
    const u64 base = (codeAddress + offset) >> pm4::kBaseAddressShift;
    out.SetShReg(pm4::StageReg(stage, pm4::StageField::ProgramLow), Low32(base));
    if (device_.Has(ChipTrait::WideShaderAddresses))
      out.SetShReg(pm4::StageReg(stage, pm4::StageField::ProgramHigh), High32(base));
  };
  const GfxStateFlags flags = record_.flags;
  for (PipelineStage stage : kOrderInCodeBlock) {
    if (flags.Has(stage)) writeProgram(flags.HwStageOf(stage), record_.offsets[stage]);
  }
  // With a geometry stage, the hardware's vertex stage runs the copy program, which has no
  // pipeline stage of its own.
  if (flags.Has(Geometry)) writeProgram(pm4::HwStage::Vertex, record_.copyProgramOffset);

  for (PipelineStage stage : kOrderInCodeBlock) {
    if (flags.Has(stage))
      WriteDescriptorBlockAddress(out, stage, codeAddress + Places()[stage].DescriptorBlockOffset());
  }
}

GpuAddress HwlZuShaderStates::DescriptorBlockAddress(PipelineStage stage) const {
  return code_.Address() + Places()[stage].DescriptorBlockOffset();
}

void HwlZuShaderStates::WriteDescriptorBlockAddress(pm4::PacketWriter& out, PipelineStage stage,
                                                    GpuAddress block) const {
  out.SetShAddress(pm4::UserDataReg(record_.flags.HwStageOf(stage), kDescriptorBlockUserData), block);
}

DescriptorBlock HwlZuShaderStates::DescriptorBlockReading(PipelineStage stage, GpuAddress constants) const {
  DescriptorBlock block = DescribeStage(device_, code_.Base(), Places()[stage]);
  block.tessellationConstants = DescribeTessellationConstants(device_, constants);
  return block;
}

// A single sample is written too: the rasterizer's entry holds nothing until a pipeline names its samples.
Status HwlZuShaderStates::SetSampleInfo(u32 entry, ddi::SampleDesc samples) const {
  // The first position is an index into the pattern table: the pattern's row times the samples in
  // a row.
  const SampleInfo info{.sampleCount = samples.count,
                        .firstPosition = SamplePatternRow(samples.count, samples.quality) * kSamplesPerPatternRow};
  return code_.Memory().Write(Places()[Pixel].SampleInfoOffset() + entry * sizeof info,
                              std::as_bytes(std::span(&info, 1)));
}

bool HwlZuShaderStates::IsEqual(const HwlZuShaderStates* other) const {
  // The records are compared first, which is cheap and also ensures that both blocks have the same
  // places. That is why this object's places serve for both in the byte comparison.
  if (!other || &other->device_ != &device_ || other->record_ != record_) {
    return false;
  }
  return code_.SameBytesAs(device_, other->code_, Places());
}

Status HwlZuShaderStates::SaveToBlob(ElfBlobWriter& blob, u32 gpu) const {
  QOR_TRY(blob.AddRecord({blob_section::kShaderStatesData, gpu}, record_));
  return code_.Save(blob, {blob_section::kGraphicsCode, gpu});
}

Status HwlZuShaderStates::LoadFromBlob(const ElfBlobReader& blob) {
  const u32 gpu = device_.GpuInfo().gpuIndex;
  // The record has to come first, since the size and places of the code are taken from it.
  QOR_TRY(blob.ReadRecord({blob_section::kShaderStatesData, gpu}, record_));
  for (PipelineStage stage : kGraphicsStages) {
    // A stage's presence is recorded twice, in the flags and in its sizes, and the two must agree.
    if (record_.flags.Has(stage) != bool(record_.sizes[stage].isPresent)) return Status::InvalidArgument;
  }
  // Without a geometry stage the copy program's offset is zero, so this comparison then rejects
  // just an empty block.
  if (!record_.flags.Has(Vertex) || !record_.flags.Has(Pixel) || record_.copyProgramOffset >= record_.totalSize) {
    return Status::InvalidArgument;
  }
  QOR_TRY(code_.Load(device_, blob, {blob_section::kGraphicsCode, gpu}, record_.totalSize, Places()));
  if (!record_.flags.Has(Hull)) return Status::Ok;
  const std::byte* mapped = code_.Memory().Map();
  if (!mapped) return Status::Failed;
  // The registers are not saved, so the planned layout comes from the code block itself.
  std::memcpy(&plannedTessellation_, mapped + record_.tessellationConstantsOffset, sizeof plannedTessellation_);
  code_.Memory().Unmap();
  return Status::Ok;
}

}  // namespace qor
