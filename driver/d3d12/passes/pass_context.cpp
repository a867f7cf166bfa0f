/*
 * Builds and caches the compute and graphics pipelines of the driver's own passes, all against one
 * root signature with a view table and a constant table. A lookup takes the lock, returns the
 * cached pipeline if there is one, and otherwise translates the programs and initializes a new
 * pipeline before it lets the lock go. Init has to succeed before the first lookup, because
 * translation reads the root signature's registers and pipeline creation its layouts. A failed
 * creation gives null and leaves nothing in the cache, so the next lookup tries again.
 */
#include "driver/d3d12/passes/pass_context.h"

#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/pipeline/compute_pipeline.h"
#include "driver/d3d12/pipeline/graphics/graphics_pipeline.h"
#include "driver/d3d12/pipeline/shader/shader.h"

namespace qor {
namespace {

using ddi::DepthStencilPlane;
using pm4::ColorMode;

struct GraphicsPassInfo {
  u32 targetCount;
  ColorMode colorMode = ColorMode::Normal;
  // Also picks the vertex program: a pass that writes no plane uses Cover, the others
  // CoverAtDepth.
  Flags<DepthStencilPlane> writes;
};

// By GraphicsPass.
constexpr GraphicsPassInfo kGraphicsPasses[] = {
    {2, ColorMode::Resolve},
    {1},
    {1, ColorMode::EliminateFastClear},
    {1, ColorMode::ExpandFragmentMask},
    {1, ColorMode::Decompress},
    {1},
    {0},
    {0, ColorMode::Normal, DepthStencilPlane::Depth},
    {0, ColorMode::Normal, DepthStencilPlane::Stencil},
    {0, ColorMode::Normal, DepthStencilPlane::Depth | DepthStencilPlane::Stencil},
};

// For a shader resolve, 8 samples or more take Average8, exactly 4 take Average4 and any other
// count takes Average2. Passes that only touch depth or stencil also get a pixel program, Black.
PassProgram PixelProgramOf(GraphicsPass pass, u32 sampleCount) {
  using enum PassProgram;
  if (pass == GraphicsPass::ResolveByShader)
    return sampleCount >= 8 ? Average8 : sampleCount == 4 ? Average4 : Average2;
  return pass == GraphicsPass::ClearColor ? Fill : Black;
}

// Both tests pass for every sample, so the chosen planes are replaced whatever they held. For a
// plane that is not chosen the test is off, and for depth the write mask is 0 as well.
ddi::PipelineDepthStencilDesc Overwriting(Flags<DepthStencilPlane> planes) {
  using enum ddi::StencilOp;
  constexpr ddi::StencilFace kReplace{Replace, Replace, Replace, ddi::CompareFunc::Always};
  const bool depth = planes.Has(DepthStencilPlane::Depth), stencil = planes.Has(DepthStencilPlane::Stencil);
  return {.depthEnable = depth,
          .depthWriteMask = depth ? 0xFFu : 0,
          .depthFunc = ddi::CompareFunc::Always,
          .stencilEnable = stencil,
          .frontEnable = stencil,
          .backEnable = stencil,
          .stencilReadMask = 0xFF,
          .stencilWriteMask = 0xFF,
          .front = kReplace,
          .back = kReplace};
}

// The parameter points at the ranges and does not copy them, so the array must outlive each use of
// the parameter.
ddi::RootParameter TableOf(std::span<const ddi::DescriptorRange> ranges) {
  return {ddi::RootParameterType::DescriptorTable, {{u32(ranges.size()), ranges.data()}}, ddi::ShaderVisibility::All};
}

}  // namespace

InternalPassContext::InternalPassContext(const Ddi12Device& owner, HwlZuDevice& device)
    : owner_(owner), device_(device) {}

// Defined here because destroying the owned pipelines needs their complete types, which the header
// only forward declares.
InternalPassContext::~InternalPassContext() = default;

Status InternalPassContext::Init() {
  using enum ddi::DescriptorRangeType;
  // The last number of a range is its slot in the table: u0 at 0, t0 at 1, u1 at 2, and t1 with t2
  // at 3 and 4. Callers list their views in this order, so moving a range changes which view a
  // program reads.
  constexpr ddi::DescriptorRange kViews[] = {
      {Uav, 1, 0, 0, 0}, {Srv, 1, 0, 0, 1}, {Uav, 1, 1, 0, 2}, {Srv, 2, 1, 0, 3}};
  constexpr ddi::DescriptorRange kConstants[] = {{Cbv, 1, 0, 0, 0}};
  const ddi::RootParameter parameters[] = {TableOf(kViews), TableOf(kConstants)};
  return rootSignature_.Init(owner_, {std::size(parameters), parameters});
}

const HwlZuComputePso* InternalPassContext::GetComputePipeline(PassProgram program) {
  // Held through the creation too, so two threads that ask for the same program cannot both build
  // it.
  LockGuard guard(lock_);
  Owned<HwlZuComputePso>& pipeline = computePipelines_[ToUnderlying(program)];
  if (!pipeline) pipeline = CreateComputePipeline(program);
  return pipeline.get();
}

const HwlZuGfxPso* InternalPassContext::GetGraphicsPipeline(GraphicsPass pass, u32 sampleCount, ViewFormat format) {
  const bool hasTargets = kGraphicsPasses[ToUnderlying(pass)].targetCount != 0;
  // Formats that export alike share the pipeline made for the first of them. Without targets the
  // format stays out of the key, so a depth clear has one pipeline per sample count.
  const GraphicsKey key{pass, sampleCount, hasTargets ? GetColorExportFormat(format, {}) : sc::SCExportFormat{}};
  LockGuard guard(lock_);
  const auto known = std::ranges::find(graphicsPipelines_, key, &GraphicsEntry::key);
  if (known != graphicsPipelines_.end()) return known->pipeline.get();
  Owned<HwlZuGfxPso> pipeline = CreateGraphicsPipeline(pass, sampleCount, format);
  const HwlZuGfxPso* made = pipeline.get();
  // The pointer is taken before the move empties `pipeline`. If the entry cannot be stored, the
  // pipeline dies with it, so the caller must get null and not `made`.
  return made && graphicsPipelines_.PushBack(GraphicsEntry{key, std::move(pipeline)}) ? made : nullptr;
}

bool InternalPassContext::Translate(PassProgram program, TranslatedIl& output) const {
  return TranslateProgram(owner_.Settings(), {.program = CodeOf(program), .rootSignature = &rootSignature_.Registers()},
                          output) == HResult::Ok;
}

Owned<HwlZuComputePso> InternalPassContext::CreateComputePipeline(PassProgram program) const {
  TranslatedIl shader;
  Owned<HwlZuComputePso> pipeline = MakeOwned<HwlZuComputePso>(device_, ShaderOwner::Driver);
  if (!pipeline || !Translate(program, shader)) return nullptr;
  return pipeline->Init(shader, Layout(PipelineStage::Compute)) == Status::Ok ? std::move(pipeline) : nullptr;
}

Owned<HwlZuGfxPso> InternalPassContext::CreateGraphicsPipeline(GraphicsPass pass, u32 sampleCount,
                                                               ViewFormat format) const {
  const GraphicsPassInfo& info = kGraphicsPasses[ToUnderlying(pass)];
  TranslatedIl vertex, pixel;
  if (!Translate(info.writes.Empty() ? PassProgram::Cover : PassProgram::CoverAtDepth, vertex) ||
      !Translate(PixelProgramOf(pass, sampleCount), pixel)) {
    return nullptr;
  }

  // A shader resolve reads samples but draws to a target with one. With a sampleCount of 4 it runs
  // Average4, yet the request has 1 sample, LowMask(1) and no Multisample flag.
  const u32 targetSamples = pass == GraphicsPass::ResolveByShader ? 1 : sampleCount;
  GfxPipelineRequest request{.rootSignature = &rootSignature_,
                             .depthStencil = Overwriting(info.writes),
                             .sampleMask = LowMask(targetSamples),
                             .samples = {targetSamples, 0},
                             .targetCount = info.targetCount,
                             .colorMode = info.colorMode,
                             .owner = ShaderOwner::Driver};
  request.stages[PipelineStage::Vertex] = &vertex;
  request.stages[PipelineStage::Pixel] = &pixel;
  request.rasterizer.flags.Set(RasterizerFlag::Multisample, targetSamples > 1);
  std::fill_n(request.targetFormats.begin(), info.targetCount, format);
  // Resolve has two targets of one format, but only target 0 is given a write mask here.
  if (info.targetCount != 0) request.blend.targets[0].writeMask = LowMask<u8>(4);

  Owned<HwlZuGfxPso> pipeline = MakeOwned<HwlZuGfxPso>(device_, rootSignature_);
  return pipeline && pipeline->Init(request) == Status::Ok ? std::move(pipeline) : nullptr;
}

}  // namespace qor
