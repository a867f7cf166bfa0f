/*
 * Builds a graphics pipeline from a request or a saved blob, as a record of facts that draws ask
 * for and an image of packets that binds the state. Init gets the compiled stages, fills the
 * record and then writes the image, which reads that record. The packets with code addresses lie
 * together at an offset kept in the record. Loading, rebasing and comparing therefore rewrite just
 * that part of an image and leave the rest alone.
 */
#include "driver/d3d12/pipeline/graphics/graphics_pipeline.h"

#include "driver/d3d12/device/hwl_device.h"
#include "driver/d3d12/pipeline/blob/section_names.h"
#include "driver/d3d12/pipeline/graphics/fixed_function_registers.h"
#include "driver/d3d12/pipeline/layout/root_signature.h"
#include "driver/d3d12/pipeline/shader/shader.h"
#include "driver/formats/sample_pattern.h"
#include "driver/pm4/register_fields.h"

namespace qor {
namespace {

using pm4::ContextReg;
using OfStage = GfxStateFlags::OfStage;

// The domain shader's presence decides whether the pipeline tessellates. Without a geometry
// shader, the last shader before the rasterizer runs as the hardware's vertex stage. With one,
// that shader moves to the export stage, and the vertex stage runs the copy shader instead.
u32 StageEnablesWord(const HwlZuSettings& settings, GfxStateFlags flags) {
  using namespace pm4::stage_enables;
  using pm4::ExportStageInput, pm4::VertexStageInput;
  const bool tessellates = flags.Has(PipelineStage::Domain);
  const u32 word = kLocal(tessellates) | kHull(tessellates) |
                   kOffchipHull(tessellates && settings.Tessellation() != TessellationMode::OnChip);
  if (!flags.Has(PipelineStage::Geometry))
    return word | kVertex(tessellates ? VertexStageInput::Domain : VertexStageInput::Vertex);
  return word | kExport(tessellates ? ExportStageInput::Domain : ExportStageInput::Vertex) | kGeometry(true) |
         kVertex(VertexStageInput::CopyShader);
}

// Four bits for each stream: the buffers that it writes.
u32 StreamOutBuffersWord(const StreamOutputLayout* layout) {
  // Entries only add bits, so many entries for one stream and slot count once. An entry for stream
  // 1 and slot 2 sets bit 2 of stream 1's four. Without a layout the word is 0.
  u32 word = 0;
  if (!layout) return word;
  for (const ddi::StreamOutputEntry& entry : layout->entries) {
    word |= pm4::stream_out_buffers::OfStream(entry.stream)(1u << entry.outputSlot);
  }
  return word;
}

HwlZuGfxPso::StreamOut DescribeStreamOut(const HwlZuDevice& device, const StreamOutputLayout& layout,
                                         PipelineStage stage) {
  HwlZuGfxPso::StreamOut streamOut{.isUsed = true, .stage = stage};
  for (u32 buffer = 0; buffer < sc::kMaxStreamOutBuffers; ++buffer) {
    // A wave writes one record for each lane, from an offset that the hardware gives it.
    const u32 stride = streamOut.strides[buffer] = layout.Stride(buffer);
    // The unit depends on the chip: bytes with a write-back cache, records without. For a stride
    // of 16 that is kWaveSize * 16 or kWaveSize. A buffer with no stride gets 0 in the first case
    // but still kWaveSize in the second.
    streamOut.recordCounts[buffer] = ChipConfig::kWaveSize * (device.Has(ChipTrait::WriteBackCache) ? stride : 1);
  }
  return streamOut;
}

// Without occlusion queries open. The old packet set counts passing samples unless told not to; the new one only when
// told where.
u32 CountControlWord(const HwlZuDevice& device, const GfxPipelineRequest& request) {
  using namespace pm4::count_control;
  // The two packet sets use opposite senses: the old one gets a bit set to stop counting, the new
  // one a bit set to start it.
  const bool oldPacketSet = device.Has(ChipTrait::OldPacketSet);
  const bool countsNoSamples = request.depthStencil.word3 == 1;
  const u32 counting = oldPacketSet ? kNoSampleCounts(countsNoSamples) : countsNoSamples ? 0 : kCountPassingSamples;
  return counting | kLog2Samples(SamplePatternOf(request.samples.count, request.samples.quality).log2Fragments);
}

// 16-bit indices restart at 0xFFFF and 32-bit ones at 0xFFFFFFFF. The 0 for no cut has no effect,
// as the restart is then disabled.
u32 RestartIndex(ddi::StripCut cut) {
  return cut == ddi::StripCut::None ? 0 : LowMask(cut == ddi::StripCut::Index16 ? 16 : 32);
}

}  // namespace

// The steps depend on each other: the record is filled from compiled stages, the image from the
// record, and the copy in memory from the finished image. Shared stages are compiled here too if
// nobody has done so yet.
Status HwlZuGfxPso::Init(const GfxPipelineRequest& request, ShaderStatesRef shared) {
  states_ = shared ? std::move(shared) : ShaderStatesRef::Create(device_);
  if (!states_) return Status::OutOfMemory;
  QOR_TRY(states_->EnsureCompiled(request));

  // Such stages are never shared. The expanded layout has an entry for each resource in front of the rasterizer's.
  if (const GfxStateFlags flags = states_->StateFlags(); flags.Has(PipelineStage::Pixel, OfStage::UsesSampleInfo)) {
    // A forced sample count above 1 replaces the request's samples, so 4 is reported as four
    // samples of quality 0. With 0 or 1 the shader sees the request's own.
    const u32 forced = request.rasterizer.forcedSampleCount;
    QOR_TRY(states_->SetSampleInfo(flags.Get(GfxStateFlags::kRangeLayout) ? 0 : kSampleInfoCount - 1,
                                   forced > 1 ? ddi::SampleDesc{forced, 0} : request.samples));
  }
  FillRecord(request);
  QOR_TRY(BuildImage(request));
  return CreateImageInMemory(device_, image_, imageMemory_.memory);
}

void HwlZuGfxPso::AddHandlesA(KernelHandleArray& handles) const {
  const GpuMemoryCallbacks& callbacks = device_.Callbacks();
  if (imageMemory_.memory) callbacks.collectHandle(*callbacks.host, imageMemory_, handles);
}

void HwlZuGfxPso::AddHandlesB(KernelHandleArray& handles) const {
  const GpuMemoryCallbacks& callbacks = device_.Callbacks();
  if (imageMemory_.memory) callbacks.collectHandle2(*callbacks.host, imageMemory_, handles);
}

std::optional<LargerPatches> HwlZuGfxPso::LayOutLargerPatches(u32 controlPoints) const {
  return qor::LayOutLargerPatches(device_.Settings(), states_->PlannedTessellation(), record_.topology.hullConfig,
                                  controlPoints);
}

// Needs compiled stages. The image's size and the offset of its address packets are left for
// BuildImage to fill in.
void HwlZuGfxPso::FillRecord(const GfxPipelineRequest& request) {
  record_.flags = states_->StateFlags();
  record_.flags.Set(GfxStateFlags::kHighestVertexBufferSlot, request.highestVertexBufferSlot);
  record_.flags.Set(GfxStateFlags::kStripCut, request.stripCut != ddi::StripCut::None);
  record_.topology = states_->Topology();
  record_.topologyType = request.topologyType;
  // A patch has as many vertices as the hull configuration has input control points. For other
  // types the enum's value itself serves as the count.
  record_.verticesPerPrimitive = request.topologyType == ddi::TopologyType::Patch
                                     ? pm4::hull_config::kInputControlPoints.Get(record_.topology.hullConfig)
                                     : ToUnderlying(request.topologyType);
  record_.countControl = CountControlWord(device_, request);
  // Without stream output the record keeps its defaults, whose strides of 0 are later written to
  // the registers.
  if (request.streamOutput)
    record_.streamOut = DescribeStreamOut(device_, *request.streamOutput, record_.flags.LastVertexStage());
  record_.requirements = states_->GetRegisters().rings;
  record_.blendCodes = ComputeBlendCodes(request.blend);
  record_.targetCount = request.targetCount;
}

// The packets are gathered on the stack and appended to the image at the end. The image must be
// empty before, or the recorded size and offset would not match it.
Status HwlZuGfxPso::BuildImage(const GfxPipelineRequest& request) {
  const HwlZuShaderStates::Registers& registers = states_->GetRegisters();
  std::array<u32, kMaxImageDwords> packets;
  pm4::PacketWriter out(device_.Packets(), packets);
  out.Append(registers.stagePackets);
  // Taken just before the address packets are written, so that WriteAddresses can later overwrite
  // them in place. This needs them to take the same space for each address.
  record_.addressPacketsOffset = out.Size();
  states_->WriteAddresses(out);

  WriteBlendRegisters(request, out);
  // Every sample, until the pipeline's own mask below.
  out.SetContextRegs(ContextReg::SampleMask, {~0u, ~0u});
  WriteRasterizerRegisters(request.rasterizer, out);
  WriteMultisampleRegisters(request, out);
  WriteDepthStencilRegisters(request.depthStencil, out);
  WriteTessellationRegisters(out);
  WriteColorControl(request, out);
  WriteSampleMask(request, out);
  out.SetContextReg(ContextReg::StageEnables, StageEnablesWord(device_.Settings(), record_.flags));
  out.SetContextReg(ContextReg::ShadingControl,
                    pm4::shading_control::kWalkOrder | pm4::shading_control::kPerSample(registers.runsPerSample));
  WriteStreamOutAndRestartRegisters(request, out);
  if (device_.Has(ChipTrait::NewPacketSet))
    out.SetShReg(pm4::ShReg::VertexLateAllocation, registers.lateAllocationWaves);

  record_.imageDwords = out.Size();
  return image_.Append(out.Written()) ? Status::Ok : Status::OutOfMemory;
}

// How many primitives the geometry stage passes on, and how finely patches are cut.
void HwlZuGfxPso::WriteTessellationRegisters(pm4::PacketWriter& out) const {
  constexpr u32 kMaxGeometryPerExport = 256, kExportPerGeometry = 128, kGeometryPerVertex = 2;
  const TessellationState& tessellation = states_->GetRegisters().tessellation;
  // The sum of the wave size and the chip's primitive depth, cut to 256 when it is larger.
  out.SetContextReg(ContextReg::GeometryPerExport,
                    std::min(kMaxGeometryPerExport, ChipConfig::kWaveSize + device_.Chip().geometryPrimitiveDepth));
  out.SetContextReg(ContextReg::ExportPerGeometry, kExportPerGeometry);
  out.SetContextReg(ContextReg::GeometryPerVertex, kGeometryPerVertex);
  out.SetContextReg(ContextReg::MaxTessellationFactor, FloatBits(tessellation.maxFactor));
  out.SetContextReg(ContextReg::MinTessellationFactor, FloatBits(tessellation.minFactor));
  out.SetContextReg(ContextReg::TessellationParameters, tessellation.parameters);
}

// Takes the strides from the record, so FillRecord must have run. They are in bytes there and in
// dwords here: 16 becomes 4.
void HwlZuGfxPso::WriteStreamOutAndRestartRegisters(const GfxPipelineRequest& request, pm4::PacketWriter& out) const {
  out.SetContextReg(ContextReg::StreamOutBuffers, StreamOutBuffersWord(request.streamOutput));
  for (u32 buffer = 0; buffer < sc::kMaxStreamOutBuffers; ++buffer) {
    out.SetContextReg(pm4::StreamOutReg(ContextReg::StreamOutStride, buffer),
                      pm4::stream_out_stride::kDwords(record_.streamOut.strides[buffer] / sizeof(u32)));
  }
  out.SetContextReg(ContextReg::PrimitiveIdEnable, record_.flags.AnyStage(OfStage::UsesPrimitiveId));
  out.SetContextReg(ContextReg::RestartEnable, request.stripCut != ddi::StripCut::None);
  out.SetContextReg(ContextReg::RestartIndex, RestartIndex(request.stripCut));
}

// Each section is keyed by the GPU's index, so pipelines for several GPUs can share one blob.
// LoadFromBlob looks them up by the same keys.
Status HwlZuGfxPso::SaveToBlob(ElfBlobWriter& blob) const {
  const u32 gpu = device_.GpuInfo().gpuIndex;
  QOR_TRY(blob.AddRecord({blob_section::kGraphicsData, gpu}, record_));
  QOR_TRY(blob.AddArray({blob_section::kGraphicsImage, gpu}, image_));
  return states_->SaveToBlob(blob, gpu);
}

Status HwlZuGfxPso::LoadFromBlob(const ElfBlobReader& blob) {
  const u32 gpu = device_.GpuInfo().gpuIndex;
  QOR_TRY(blob.ReadRecord({blob_section::kGraphicsData, gpu}, record_));
  // These values come from the blob and are checked before use: the dword count sizes the next
  // read, and the stage must be a graphics one.
  if (record_.imageDwords > kMaxImageDwords || record_.targetCount > ddi::kMaxRenderTargets ||
      record_.streamOut.stage >= PipelineStage::Compute) {
    return Status::InvalidArgument;
  }
  QOR_TRY(blob.ReadArray({blob_section::kGraphicsImage, gpu}, record_.imageDwords, image_));

  states_ = ShaderStatesRef::Create(device_);
  if (!states_) return Status::OutOfMemory;
  QOR_TRY(states_->LoadFromBlob(blob));
  for (PipelineStage stage : kGraphicsStages) {
    // The record and the shader states each say which stages exist. They must agree, since Has
    // answers from the record while the programs come from the states.
    if (Has(stage) != states_->StateFlags().Has(stage)) return Status::InvalidArgument;
  }
  // The saved image names the code where it lay when saved. It must name the newly loaded code
  // before it is copied to GPU memory.
  QOR_TRY(WriteAddresses(*states_, states_->CodeAddress(), image_));
  return CreateImageInMemory(device_, image_, imageMemory_.memory);
}

// The image on the CPU is changed first and then written whole over its copy in memory, if there
// is one.
Status HwlZuGfxPso::Rebase(GpuAddress codeAddress) {
  QOR_TRY(WriteAddresses(*states_, codeAddress, image_));
  return imageMemory_.memory ? imageMemory_.memory.Write(0, std::as_bytes(std::span(image_))) : Status::Ok;
}

// Writes the packets to a scratch buffer and copies them over the old ones, so a failure leaves
// the image untouched. The offset comes from this pipeline's record even when `states` belongs to
// another, which holds in IsEqual because the records have been found equal by then.
Status HwlZuGfxPso::WriteAddresses(const HwlZuShaderStates& states, GpuAddress codeAddress,
                                   std::span<u32> image) const {
  std::array<u32, kMaxImageDwords> packets;
  pm4::PacketWriter out(device_.Packets(), packets);
  states.WriteAddresses(out, codeAddress);
  // Added in 64 bits, so that a huge offset from a blob cannot wrap round and pass the check.
  if (u64{record_.addressPacketsOffset} + out.Size() > image.size()) return Status::InvalidArgument;
  std::ranges::copy(out.Written(), image.begin() + record_.addressPacketsOffset);
  return Status::Ok;
}

// Two root signatures that lay out each stage alike bind alike.
bool HwlZuGfxPso::IsEqual(const HwlZuGfxPso* other) const {
  // Cheap differences are ruled out first. Equal records also mean equal address offsets, and
  // equal sizes let the images be compared dword by dword.
  if (!other || &other->device_ != &device_ || other->record_ != record_ || other->image_.size() != image_.size())
    return false;
  for (PipelineStage stage : kGraphicsStages) {
    if (!(rootSignature_.StageLayout(stage) == other->rootSignature_.StageLayout(stage))) return false;
  }
  // The other's image as it would be with its code where this pipeline's lies.
  Vector<u32> theirs;
  // Running out of memory also answers false, so false does not prove that the pipelines differ.
  if (!theirs.Resize(image_.size())) return false;
  std::ranges::copy(other->image_, theirs.begin());
  // With the addresses made alike, any dword that still differs is real state. The image names the
  // code but does not hold it, so the shader states are compared as well.
  return WriteAddresses(*other->states_, states_->CodeAddress(), theirs) == Status::Ok &&
         std::ranges::equal(theirs, image_) && states_->IsEqual(&*other->states_);
}

}  // namespace qor
