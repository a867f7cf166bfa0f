/*
 * Turns the runtime's creation arguments into one compute or one graphics pipeline for each GPU in
 * the node mask. Init resolves the handles, rejects bad combinations and picks the path. The
 * graphics path gathers everything in one request: the arguments fill it, Summarize copies what
 * the record keeps, and the substitute pixel shader and the debug settings come last. Each GPU's
 * object is then initialized from that same request. The first failure ends the work and leaves
 * the objects made so far in their slots.
 */
#include "driver/d3d12/pipeline/pipeline_state.h"

#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/handles.h"
#include "driver/d3d12/pipeline/graphics/built_in_pixel_shaders.h"

namespace qor {
namespace {

using enum PipelineStage;

// Fixed-function state lies in its handle's memory.
template <typename State, typename Tag>
State StateOf(ddi::Handle<Tag> handle) {
  // A null handle stands for default state. The result is a copy, so later changes to the request
  // don't reach the object behind the handle.
  return handle ? *static_cast<const State*>(handle.memory) : State{};
}

void AddFixedFunctionState(const ddi::CreatePipelineStateArgs& args, GfxPipelineRequest& request) {
  request.blend = StateOf<DdiBlendState>(args.blendState);
  request.rasterizer = StateOf<DdiRasterizerState>(args.rasterizerState);
  request.depthStencil = args.depthStencil;
  request.sampleMask = args.renderTargetCount != 0 ? args.sampleMask : 1;
  // A count of 0 becomes 1, so the test for a single sample below covers it as well.
  request.samples = {std::max(args.samples.count, 1u), args.samples.quality};
  request.topologyType =
      args.topologyType <= ddi::TopologyType::Patch ? args.topologyType : ddi::TopologyType::Undefined;
  request.stripCut = args.stripCut;
  request.targetCount = args.renderTargetCount;
  std::ranges::transform(args.renderTargetFormats, request.targetFormats.begin(), ViewFormatOf);

  if (request.samples.count == 1) return;
  DdiRasterizerState& rasterizer = request.rasterizer;
  // Without targets and without a forced count, the rasterizer is forced to one sample, which
  // makes the next line clear Multisample. With 4 samples and no target, the forced count goes
  // from 0 to 1 and the flag is off; with one target the count stays 0 and the flag is on.
  if (request.targetCount == 0 && rasterizer.forcedSampleCount == 0) rasterizer.forcedSampleCount = 1;
  rasterizer.flags.Set(RasterizerFlag::Multisample, rasterizer.forcedSampleCount != 1);
  rasterizer.flags.Set(RasterizerFlag::MultisampleLines, request.topologyType == ddi::TopologyType::Line);
}

// Runs when no stage supplies a pixel program. With both the depth and the stencil test off,
// drawing could have no effect past the rasterizer, so primitives are discarded there.
void SupplyPixelShader(const BuiltInPixelShaders& builtIn, GfxPipelineRequest& request) {
  request.stages[Pixel] = &builtIn.passThrough;
  request.blend = {};
  const ddi::PipelineDepthStencilDesc& tests = request.depthStencil;
  request.rasterizer.flags.Set(RasterizerFlag::DiscardPrimitives, !tests.depthEnable && !tests.stencilEnable);
}

void ApplyDebugSettings(const Ddi12Device& device, GfxPipelineRequest& request) {
  const DdiSettings& settings = device.Settings();
  if (settings.forceBuiltInPixelShader) request.stages[Pixel] = &device.PixelShaders().white;
  if (settings.forceWireframe) request.rasterizer.fillMode = ddi::FillMode::Wireframe;
  if (settings.disableDepthStencil) {
    request.depthStencil.depthEnable = request.depthStencil.stencilEnable = false;
    request.depthStencil.depthWriteMask = 0xFF;
  }
}

}  // namespace

HResult DdiPipelineState::Init(const ddi::CreatePipelineStateArgs& args) {
  record_.nodeMask = args.nodeMask;
  rootSignature_ = ObjectOf<DdiDescriptorLayout>(args.rootSignature);
  // The handles are listed by position but read by stage, so their order has to match
  // PipelineStage.
  const PerStage<ddi::HShader> handles{{args.vertexShader, args.pixelShader, args.geometryShader, args.domainShader,
                                        args.hullShader, args.computeShader}};
  for (PipelineStage stage : kPipelineStages) shaders_[stage] = ObjectOf<DdiShader>(handles[stage]);

  // The two negations are equal when both shaders are given or neither is. Exactly one of them
  // must be there, and it decides the kind of pipeline.
  if (!rootSignature_ || !NamesOnlyRealGpus() || !shaders_[Vertex] == !shaders_[PipelineStage::Compute])
    return HResult::InvalidArg;
  return shaders_[Vertex] ? InitGraphics(args) : ResultToHresult(InitCompute());
}

// With two GPUs, mask 0b11 shifted by 2 leaves 0 and passes, while 0b100 leaves 1 and is refused.
bool DdiPipelineState::NamesOnlyRealGpus() const { return record_.nodeMask >> device_.GpuCount() == 0; }

Status DdiPipelineState::InitCompute() {
  const TranslatedIl* shader = shaders_[PipelineStage::Compute]->Translated();
  if (!shader) return Status::InvalidArgument;
  for (u32 gpu : SetBits(record_.nodeMask)) {
    compute_[gpu] = MakeOwned<HwlZuComputePso>(device_.Gpu(gpu));
    if (!compute_[gpu]) return Status::OutOfMemory;
    QOR_TRY(compute_[gpu]->Init(*shader, rootSignature_->StageLayout(PipelineStage::Compute)));
  }
  return Status::Ok;
}

HResult DdiPipelineState::InitGraphics(const ddi::CreatePipelineStateArgs& args) {
  GfxPipelineRequest request{.rootSignature = rootSignature_};
  for (PipelineStage stage : kGraphicsStages)
    request.stages[stage] = shaders_[stage] ? shaders_[stage]->Translated() : nullptr;
  if (request.Has(Hull) != request.Has(Domain) || args.renderTargetCount > ddi::kMaxRenderTargets)
    return HResult::InvalidArg;
  // Taken from the shader object, not from its program, since a geometry shader that only streams
  // out has no program.
  if (shaders_[Geometry]) request.streamOutput = shaders_[Geometry]->StreamOutput();

  const auto* inputLayout = static_cast<const DdiElementLayout*>(args.elementLayout.memory);
  TranslatedIl vertexStage;
  QOR_TRY(shaders_[Vertex]->Translate(
      device_.Settings(), inputLayout ? inputLayout->Elements() : std::span<const VertexElement>(), vertexStage));
  // Points at a local, so the request is good only until this function returns.
  request.stages[Vertex] = &vertexStage;
  request.highestVertexBufferSlot = inputLayout ? inputLayout->HighestSlot() : 0;
  AddFixedFunctionState(args, request);
  Summarize(request);
  if (!request.Has(Pixel)) SupplyPixelShader(device_.PixelShaders(), request);
  // Comes after the substitution, so a forced shader replaces the built-in one too, and switching
  // the tests off here doesn't cause primitives to be discarded.
  ApplyDebugSettings(device_, request);

  // A pixel shader that asks for the sample count finds it in its own code block.
  ShaderStatesCache* cache =
      request.stages[Pixel]->usage.Has(ShaderUsage::SampleInfo) ? nullptr : device_.StatesCache();
  record_.flags |= kSharesShaderStates(cache != nullptr);
  for (u32 gpu : SetBits(record_.nodeMask)) {
    graphics_[gpu] = MakeOwned<HwlZuGfxPso>(device_.Gpu(gpu), *rootSignature_);
    ShaderStatesRef shared =
        cache ? cache->AcquireShaderStates({request, *shaders_[Vertex], inputLayout}) : ShaderStatesRef();
    // An empty reference is normal without a cache; with one it means that the acquisition failed.
    if (!graphics_[gpu] || (cache && !shared)) return HResult::OutOfMemory;
    QOR_TRY(ResultToHresult(graphics_[gpu]->Init(request, std::move(shared))));
  }
  return HResult::Ok;
}

// A stage counts as given with its shader object, also one without a program, such as a geometry shader that only
// streams out.
void DdiPipelineState::Summarize(const GfxPipelineRequest& request) {
  for (PipelineStage stage : kGraphicsStages) record_.flags |= u32{shaders_[stage] != nullptr} << ToUnderlying(stage);
  record_.flags |= kScissorEnabled(request.rasterizer.flags.Has(RasterizerFlag::Scissor));
  // The last stage with a program before the rasterizer streams out. Without stream output the
  // field keeps kNoStreamOutStage.
  if (request.streamOutput) {
    record_.streamOutStage = ToUnderlying(request.Has(Geometry)       ? Geometry
                                          : request.HasTessellation() ? Domain
                                                                      : Vertex);
  }
  record_.stencilReadMask = request.depthStencil.stencilReadMask;
  record_.stencilWriteMask = request.depthStencil.stencilWriteMask;
  record_.topologyType = request.topologyType;
  record_.samples = request.samples;
  record_.forcedSampleCount = request.rasterizer.forcedSampleCount;
}

}  // namespace qor
