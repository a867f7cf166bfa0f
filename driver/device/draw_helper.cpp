/*
 * Runs a filter of three or four full-surface draws over an image that is about to be presented,
 * using the device's own setters and draw call. Apply saves the bindings the filter will disturb,
 * readies the surfaces, copies the image, draws the passes and puts the bindings back. The passes
 * hand their results on through an edge and a weight texture, and the later ones write into the
 * presented image while reading the copy. Surfaces and the view of the presented image are kept
 * from one run to the next while they still fit.
 */
#include "driver/device/draw_helper.h"

#include <algorithm>

#include "driver/device/blit_record.h"
#include "driver/device/core_device.h"
#include "driver/device/draw_helper_shaders.h"
#include "driver/device/resource.h"
#include "driver/device/state_objects.h"
#include "driver/device/subresource.h"
#include "driver/device/view_object.h"
#include "driver/services/settings/settings_block.h"
#include "driver/shader/shader_object.h"

namespace qor {
namespace {

constexpr u32 kTriangleStrip = 5;
// Four vertices of a strip make two triangles, which together form one quad.
constexpr u32 kPassVertices = 4;
constexpr u32 kAllSamples = 0xFFFF'FFFF;
constexpr u32 kClearStencil = 2;
constexpr u32 kVertexProgramType = 1;
constexpr DxgiFormat kStencilFormat = DxgiFormat::D24UnormS8Uint;
constexpr DxgiFormat kEdgeFormat = DxgiFormat::R8Uint;
constexpr DxgiFormat kWeightFormat = DxgiFormat::R8G8Uint;

// The filter reads and writes the presented image in its sRGB form.
DxgiFormat SrgbTwin(DxgiFormat format) {
  switch (format) {
    case DxgiFormat::R8G8B8A8Unorm: return DxgiFormat::R8G8B8A8UnormSrgb;
    case DxgiFormat::B8G8R8A8Unorm: return DxgiFormat::B8G8R8A8UnormSrgb;
    case DxgiFormat::B8G8R8X8Unorm: return DxgiFormat::B8G8R8X8UnormSrgb;
    default: return format;
  }
}

// CreateSurfaces makes the copy in this format and PrepareTargets checks a kept copy against it,
// so both must go through this function.
DxgiFormat CopyFormat(const Resource& presented) { return SrgbTwin(presented.SubresourceAt(0).Layout().format); }

// The program type of a shader-model token stream's version token.
u32 ProgramType(std::span<const u32> tokens) { return tokens.empty() ? ~0u : tokens[0] >> 16; }

// The stages whose shaders a run replaces, with the setters that put them back.
struct SavedStage {
  StageCode stage;
  void (CoreDevice::*restore)(ShaderObject*, DdiLayer::Words, DdiLayer::Words);
};
// The position in this table is also the index into `saved_.shaders`, so Save and Restore must
// both walk it in the same order.
constexpr SavedStage kSavedStages[] = {
    {StageCode::Vertex, &CoreDevice::SetVertexShaderWithInterfaces},
    {StageCode::Geometry, &CoreDevice::SetGeometryShaderWithInterfaces},
    {StageCode::Hull, &CoreDevice::SetHullShaderWithInterfaces},
    {StageCode::Domain, &CoreDevice::SetDomainShaderWithInterfaces},
    {StageCode::Pixel, &CoreDevice::SetPixelShaderWithInterfaces},
};

BlendRecord PlainBlend() {
  BlendRecord blend{};
  for (BlendTargetRecord& target : blend.targets) {
    // One times the source plus zero times the destination is the source itself, so a pass
    // replaces what its target held.
    target.srcBlend = target.srcBlendAlpha = ddi::Blend::One;
    target.dstBlend = target.dstBlendAlpha = ddi::Blend::Zero;
    target.blendOp = target.blendOpAlpha = ddi::BlendOp::Add;
    target.writeMask = 0xFF;
  }
  return blend;
}

// Mode 1 counts, in the stencil, the pixels that pass 1 marks; the later passes then run only over those.
ddi::DepthStencilDesc FilterDepthStencil(u32 mode) {
  ddi::DepthStencilDesc desc{};
  // Depth rejects no pixel, which leaves the stencil as the one test that can mask a pass.
  desc.depthFunc = ddi::CompareFunc::Always;
  if (mode == 1) {
    desc.stencilEnable = true;
    desc.stencilReadMask = desc.stencilWriteMask = 0xFF;
    // The stencil starts at 0. Pass 1 draws with reference 1: 0 differs from 1, so a pixel it
    // keeps goes to 1, and one its shader discards stays 0. Later passes use reference 0: a marked
    // pixel passes and goes on to 2 and 3, while an unmarked one fails, as 0 equals 0. Saturation
    // keeps a mark from wrapping back to 0.
    desc.front = {ddi::StencilOp::Keep, ddi::StencilOp::Keep, ddi::StencilOp::IncrementSaturate,
                  ddi::CompareFunc::NotEqual};
    desc.back = desc.front;
  }
  return desc;
}

RasterizerRecord FilterRasterizer() {
  RasterizerRecord rasterizer{};
  rasterizer.fillMode = ddi::FillMode::Solid;
  // Without culling, the winding of the strip's triangles does not matter.
  rasterizer.cullMode = ddi::CullMode::None;
  return rasterizer;
}

}  // namespace

Owned<InternalDrawHelper> InternalDrawHelper::Create(CoreDevice& device, u32 mode) {
  Owned<InternalDrawHelper> helper = MakeOwned<InternalDrawHelper>(device, mode);
  // The order of the tests matters, as a failed allocation must not be dereferenced. A helper that
  // fails halfway is dropped here, and its destructor releases what it had made.
  if (!helper || Failed(helper->CreateShaders()) || Failed(helper->CreateStates())) return nullptr;
  return helper;
}

HResult InternalDrawHelper::CreateShaders() {
  // The program type is the upper half of the first token: 0x00010050 gives 1 and passes. An empty
  // token list gives ~0 and is refused before a shader is made.
  if (ProgramType(draw_helper::kCornersShader) != kVertexProgramType) return HResult::Fail;
  ShaderCreateDesc vertex{.dxbc = draw_helper::kCornersShader, .internal = true};
  vertexShader_ = device_.CreateVertexShader(vertex);
  // RunPasses picks the shaders by index, so this order is the order of the passes.
  const std::array<std::span<const u32>, kPixelShaders> pixel{draw_helper::kEdgesShader, draw_helper::kWeightsShader,
                                                              draw_helper::kResolveShader, draw_helper::kFinishShader};
  for (u32 i = 0; i < kPixelShaders; ++i) {
    ShaderCreateDesc desc{.dxbc = pixel[i], .internal = true};
    pixelShaders_[i] = device_.CreatePixelShader(desc);
  }
  // The fourth pixel shader is required too, even though a setting decides whether its pass is
  // drawn.
  const bool all = vertexShader_ && std::ranges::all_of(pixelShaders_, [](ShaderObject* s) { return s != nullptr; });
  return all ? HResult::Ok : HResult::Fail;
}

HResult InternalDrawHelper::CreateStates() {
  blendState_ = device_.NewBlendState(PlainBlend(), 0);
  // The mode takes effect in this state object, so RunPasses can issue the same calls whether or
  // not the stencil masks.
  depthStencilState_ = device_.NewDepthStencilState(FilterDepthStencil(mode_), 0);
  rasterizerState_ = device_.NewRasterizerState(FilterRasterizer(), 0);
  return blendState_ && depthStencilState_ && rasterizerState_ ? HResult::Ok : HResult::Fail;
}

InternalDrawHelper::~InternalDrawHelper() {
  ReleaseSurfaces();
  device_.DestroyShader(vertexShader_);
  for (ShaderObject* shader : pixelShaders_) device_.DestroyShader(shader);
  device_.DestroyBlendState(blendState_);
  device_.DestroyDepthStencilState(depthStencilState_);
  device_.DestroyRasterizerState(rasterizerState_);
  // This view is of a presented resource, which the helper does not own; the view alone is
  // destroyed.
  device_.DestroyRenderTargetView(targetView_);
}

// `subresource` chooses the layout by which the filter is sized; the pixels are copied from
// subresource 0. An index out of range leaves the image and the bindings as they are.
void InternalDrawHelper::Apply(Resource& presented, u32 subresource) {
  if (subresource >= presented.SubresourceCount()) return;
  // A run that could not save the bindings draws nothing, so that nothing needs putting back.
  if (!Save()) return;
  if (PrepareTargets(presented, subresource)) {
    CopyPresented(presented);
    BindFilterState();
    RunPasses();
  }
  // Runs even when the targets could not be prepared, which also marks the saved bindings as used
  // up.
  Restore();
}

// To be called before a presented resource goes away. PrepareTargetView recognises a resource by
// its address, so without this a new resource at the same address would be drawn through the old
// one's view.
void InternalDrawHelper::Forget(const Resource& resource) {
  if (targetResource_ != &resource) return;
  device_.DestroyRenderTargetView(std::exchange(targetView_, nullptr));
  targetResource_ = nullptr;
}

void InternalDrawHelper::BindFilterState() {
  constexpr float kZero[4] = {};
  // Pixels that pass 1 does not write must read as zero edges in the later passes, not as those of
  // the previous run.
  device_.ClearRenderTargetView(edge_.targetView, kZero);
  // The stencil surface can be missing in modes that do not mask by it, hence the test. The value
  // 0 is the one from which the marks are counted.
  if (stencil_.texture && stencil_.targetView) device_.ClearDepthStencilView(stencil_.targetView, kClearStencil, 0, 0);
  device_.SetPrimitiveTopology(kTriangleStrip);
  device_.SetVertexShader(vertexShader_);
  // With these three stages empty, the vertex shader feeds the pixel shader directly, whatever the
  // application had bound.
  device_.SetGeometryShader(nullptr);
  device_.SetDomainShader(nullptr);
  device_.SetHullShader(nullptr);
  device_.SetBlendState(blendState_, kZero, kAllSamples);
  device_.SetRasterizerState(rasterizerState_);
  // The viewport follows the helper's own surfaces, so for a stereo image it spans both eyes.
  const SubresourceLayout& copied = copy_.texture->SubresourceAt(0).Layout();
  const Viewport whole{0, 0, float(copied.width), float(copied.height), 0.0f, 1.0f};
  device_.SetViewports({&whole, 1}, 0);
}

// Pass 1 marks the stencil where it draws; the passes after it read the marks.
void InternalDrawHelper::RunPasses() {
  ViewObject* const depth = stencil_.targetView;
  // The references 1 here and 0 below make the same state object first set the marks and then test
  // them. In a mode without the stencil test they have no effect.
  device_.SetDepthStencilState(depthStencilState_, 1);
  // The slots are fixed: copy, edges, weights. A pass that writes the edges or the weights leaves
  // that slot null, since a texture cannot be read while it is the target.
  Pass(edge_.targetView, depth, {copy_.shaderView, nullptr, nullptr}, pixelShaders_[0]);
  device_.SetDepthStencilState(depthStencilState_, 0);
  Pass(weight_.targetView, depth, {nullptr, edge_.shaderView, nullptr}, pixelShaders_[1]);
  // The target is now the presented image itself, which is why its pixels are read from the copy.
  Pass(targetView_, depth, {copy_.shaderView, nullptr, weight_.shaderView}, pixelShaders_[2]);
  if (device_.Settings().postFilterFourthPass) {
    // Without a depth-stencil view no pixel is masked. The copy still holds the image as it was
    // before pass 3.
    Pass(targetView_, nullptr, {copy_.shaderView, edge_.shaderView, weight_.shaderView}, pixelShaders_[3]);
  }
}

void InternalDrawHelper::Pass(ViewObject* target, ViewObject* depthStencil, std::array<ViewObject*, kPassViews> views,
                              ShaderObject* shader) {
  ViewObject* const targets[] = {target};
  // The target changes before the views, so that the edge texture has left the output by the time
  // pass 2 binds it for reading.
  device_.SetRenderTargets(targets, 0, depthStencil);
  device_.SetPixelShaderResources(0, views);
  device_.SetPixelShader(shader);
  device_.Draw(kPassVertices, 0);
  // Without a state tracker the helper must itself order this write before the next pass reads the
  // texture.
  if (!device_.StateTracker()) SynchroniseForRead(target->GetResource());
}

void InternalDrawHelper::SynchroniseForRead(Resource& resource) {
  for (u32 i = 0; i < resource.SubresourceCount(); ++i) resource.SubresourceAt(i).SynchroniseBeforeRead();
}

// The copy is of subresource 0; a frame-packed stereo surface is copied whole, both eyes, as far as the copy holds.
void InternalDrawHelper::CopyPresented(Resource& presented) {
  if (!device_.StateTracker()) {
    // Earlier writes to the image have to be ordered before the copy reads it; after that the mark
    // for unsynchronised writes can be cleared.
    SynchroniseForRead(presented);
    presented.SetStateFlag(ResourceStateFlag::WrittenSinceSync, false);
  }
  const SubresourceLayout& layout = presented.SubresourceAt(0).Layout();
  const bool bothEyes = presented.IsFramePackedStereo();
  const SubresourceLayout& copy = copy_.texture->SubresourceAt(0).Layout();
  // The same box serves for source and destination, so nothing is scaled. Limiting it to the copy
  // keeps it in bounds: a pitch of 2048 against a copy 1920 wide gives 1920.
  const ddi::Box box{0,
                     0,
                     0,
                     std::min(bothEyes ? layout.pitch : layout.width, copy.width),
                     std::min(bothEyes ? layout.alignedHeight : layout.height, copy.height),
                     std::min(layout.depth, copy.depth)};
  BlitRecord blit{.destination = &copy_.texture->SubresourceAt(0),
                  .destinationBox = box,
                  .source = &presented.SubresourceAt(0),
                  .sourceBox = box,
                  .flags = BlitRecordFlag::Copy};
  device_.BlitResource(blit);
  if (!device_.StateTracker()) SynchroniseForRead(*copy_.texture);
}

bool InternalDrawHelper::Save() {
  // This refers to the device's live bindings, which the passes change, so whatever Restore needs
  // is copied out of it.
  const BindingState& b = device_.Bindings();
  for (size_t i = 0; i < std::size(kSavedStages); ++i) {
    const StageBindings& stage = b.Stage(kSavedStages[i].stage);
    StageShader& shader = saved_.shaders[i];
    // Nothing on the device has changed yet, so a failed allocation can simply return with `valid`
    // unset.
    if (!shader.interfaceIds.Resize(stage.interfaceCount) || !shader.interfaceData.Resize(stage.interfaceCount)) {
      return false;
    }
    shader.shader = stage.shader;
    std::copy_n(stage.interfaceIds.data(), stage.interfaceCount, shader.interfaceIds.data());
    std::copy_n(stage.interfaceData.data(), stage.interfaceCount, shader.interfaceData.data());
  }
  saved_.renderTarget = b.renderTargets.slots[0];
  saved_.depthStencilView = b.depthStencilView;
  const StageBindings& pixel = b.Stage(StageCode::Pixel);
  // The passes bind just the first kPassViews slots, so the rest need no saving.
  std::copy_n(pixel.resourceViews.slots.begin(), kPassViews, saved_.pixelViews.begin());
  saved_.blendState = b.blendState;
  saved_.blendFactor = b.blendFactor;
  saved_.sampleMask = b.sampleMask;
  saved_.depthStencilState = b.depthStencilState;
  saved_.stencilRef = b.stencilRef;
  saved_.rasterizerState = b.rasterizerState;
  saved_.primitiveTopology = b.primitiveTopology;
  saved_.viewport = b.viewports[0];
  // Set last, once the copy is complete. Restore clears it, so a second call does nothing.
  saved_.valid = true;
  return true;
}

void InternalDrawHelper::Restore() {
  if (!saved_.valid) return;
  ViewObject* const target[] = {saved_.renderTarget};
  // As in Pass, the target goes before the views, so that the helper's surfaces are out of the
  // output first.
  device_.SetRenderTargets(target, 0, saved_.depthStencilView);
  device_.SetPixelShaderResources(0, saved_.pixelViews);
  device_.SetBlendState(saved_.blendState, saved_.blendFactor.data(), saved_.sampleMask);
  device_.SetDepthStencilState(saved_.depthStencilState, saved_.stencilRef);
  device_.SetRasterizerState(saved_.rasterizerState);
  device_.SetPrimitiveTopology(saved_.primitiveTopology);
  device_.SetViewports({&saved_.viewport, 1}, 0);
  for (size_t i = 0; i < std::size(kSavedStages); ++i) {
    const StageShader& shader = saved_.shaders[i];
    const auto restore = kSavedStages[i].restore;
    (device_.*restore)(shader.shader, {shader.interfaceIds.data(), shader.interfaceIds.size()},
                       {shader.interfaceData.data(), shader.interfaceData.size()});
  }
  // The shaders' bindings may have moved the views; they are set once more over them.
  device_.SetPixelShaderResources(0, saved_.pixelViews);
  saved_.valid = false;
}

// Returns whether the passes may run. The view of the presented image is brought up to date even
// when they may not.
bool InternalDrawHelper::PrepareTargets(Resource& presented, u32 subresource) {
  // A shared surface that another process made is left as it is.
  const bool foreign = presented.MiscFlags().Has(ResourceMiscFlag::Shared) && presented.HasBind(BindFlag::Present) &&
                       !presented.StateFlags().Has(ResourceStateFlag::FromPrivateData);
  if (foreign) return PrepareTargetView(presented, false);

  // The filter covers both eyes of a stereo surface, whose surfaces are made as high as its aligned rows. Where the two
  // heights differ, the surfaces never match the filter and are made again for every present.
  const SubresourceLayout& layout = presented.SubresourceAt(subresource).Layout();
  // `surfaceSize_` records `made`, and it is compared with `filter`. For a height of 1080 with
  // 1125 right-eye rows the filter is 2205 high: an aligned height of 2205 keeps the surfaces,
  // while 2208 has them made again. With no right-eye rows the two are equal.
  const FilterSize filter{layout.width, layout.height + layout.rightEyeRows};
  const FilterSize made{layout.width, layout.rightEyeRows != 0 ? layout.alignedHeight : layout.height};
  const bool stencilReady = !MasksByStencil() || (stencil_.texture && stencil_.targetView);
  // The copy is a raw one, so it is kept only while it is in the presented surface's format.
  const bool copyReady = copy_.texture && copy_.texture->SubresourceAt(0).Layout().format == CopyFormat(presented);
  const bool ready = edge_.texture && weight_.texture && copyReady && stencilReady && surfaceSize_ == filter;
  if (!ready && Failed(CreateSurfaces(presented, made))) {
    // A failure partway leaves some surfaces made; they are released together, and this present
    // goes out unfiltered.
    ReleaseSurfaces();
    return PrepareTargetView(presented, false);
  }
  return PrepareTargetView(presented, true);
}

bool InternalDrawHelper::PrepareTargetView(Resource& presented, bool run) {
  // `run` is the caller's verdict, passed through unchanged unless the view cannot be made.
  if (targetView_ && targetResource_ == &presented) return run;
  device_.DestroyRenderTargetView(std::exchange(targetView_, nullptr));
  // Cleared before the new view is tried, so that after a failure no resource is paired with a
  // missing view.
  targetResource_ = nullptr;
  const ViewRequest request{.resource = &presented,
                            .format = SrgbTwin(presented.SubresourceAt(0).Layout().format),
                            .dimension = ViewDimension::Texture2D,
                            .mipCount = 1,
                            .count = 1};
  targetView_ = device_.NewView(ViewKind::RenderTarget, request, 0);
  if (!targetView_) return false;
  targetResource_ = &presented;
  return run;
}

HResult InternalDrawHelper::CreateSurfaces(Resource& presented, FilterSize size) {
  // The old surfaces go first, as CreateSurface overwrites the pointers without releasing what
  // they held.
  ReleaseSurfaces();
  // Only the mode that masks by the stencil needs it; the others draw unmasked over whatever comes of it.
  if (mode_ != 0) {
    const HResult stencil = CreateSurface(stencil_, kStencilFormat, size, true);
    if (MasksByStencil()) QOR_TRY(stencil);
  }
  QOR_TRY(CreateSurface(edge_, kEdgeFormat, size, false));
  QOR_TRY(CreateSurface(weight_, kWeightFormat, size, false));
  QOR_TRY(CreateSurface(copy_, CopyFormat(presented), size, false));
  // Recorded once everything has been made. ReleaseSurfaces has reset it, so a failed attempt does
  // not leave the old size behind.
  surfaceSize_ = size;
  return HResult::Ok;
}

HResult InternalDrawHelper::CreateSurface(Surface& surface, DxgiFormat format, FilterSize size, bool depthStencil) {
  const MipSize mip{size.width, size.height, 1, size.width, size.height, 1};
  ResourceCreateRequest request{};
  request.mipSizes = &mip;
  request.dimension = ResourceDimension::Texture2D;
  request.usage = ToUnderlying(ResourceUsage::Default);
  request.bindFlags = (depthStencil ? BindFlag::DepthStencil : BindFlag::RenderTarget) | BindFlag::ShaderResource;
  request.mipLevels = request.arraySize = request.sampleCount = 1;
  request.format = format;
  // Stored in `surface` before the views are made, so that ReleaseSurface can free the texture if
  // one of them fails.
  surface.texture = device_.CreateCoreResource(request);
  if (!surface.texture) return HResult::OutOfMemory;
  ViewRequest view{
      .resource = surface.texture, .format = format, .dimension = ViewDimension::Texture2D, .mipCount = 1, .count = 1};
  // The stencil is used for testing alone, so it gets no shader view.
  if (depthStencil) {
    surface.targetView = device_.NewView(ViewKind::DepthStencil, view, 0);
    return surface.targetView ? HResult::Ok : HResult::Fail;
  }
  surface.shaderView = device_.NewView(ViewKind::ShaderResource, view, 0);
  surface.targetView = device_.NewView(ViewKind::RenderTarget, view, 0);
  return surface.shaderView && surface.targetView ? HResult::Ok : HResult::Fail;
}

void InternalDrawHelper::ReleaseSurfaces() {
  // The pointers are nulled as they are released, so this can follow a partial creation and be
  // repeated by the destructor.
  for (Surface* surface : {&stencil_, &edge_, &weight_, &copy_}) ReleaseSurface(*surface);
  surfaceSize_ = {};
}

void InternalDrawHelper::ReleaseSurface(Surface& surface) {
  device_.DestroyShaderResourceView(std::exchange(surface.shaderView, nullptr));
  // The bind flag tells which kind of view `targetView` is, so it must be read before the texture
  // is destroyed. Without a texture there is no target view either, since CreateSurface makes the
  // texture first.
  if (surface.texture && surface.texture->HasBind(BindFlag::DepthStencil)) {
    device_.DestroyDepthStencilView(std::exchange(surface.targetView, nullptr));
  } else {
    device_.DestroyRenderTargetView(std::exchange(surface.targetView, nullptr));
  }
  // The texture goes last, after the views that refer to it.
  device_.DestroyCoreResource(std::exchange(surface.texture, nullptr));
}

}  // namespace qor
