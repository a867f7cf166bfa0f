// The present filter: a few full-screen passes over a surface about to be presented, drawn with the core device's own
// operations between a save and a restore of the bindings they touch.
#pragma once

#include <array>

#include "driver/device/binding_state.h"
#include "driver/services/containers/vector.h"
#include "driver/services/heap.h"
#include "interface/dxgi_format.h"
#include "interface/result.h"

namespace qor {

class BlendState;
class CoreDevice;
class DepthStencilState;
class RasterizerState;
class Resource;
class ShaderObject;
class ViewObject;

class InternalDrawHelper {
 public:
  static constexpr u32 kPixelShaders = 4;
  static constexpr u32 kPassViews = 3;  // pixel-stage views 0 to 2

  // Null when a shader or a state object cannot be made. `mode` 1 masks the later passes by the pixels that the
  // first one marks.
  static Owned<InternalDrawHelper> Create(CoreDevice& device, u32 mode);
  InternalDrawHelper(const InternalDrawHelper&) = delete;
  InternalDrawHelper& operator=(const InternalDrawHelper&) = delete;
  ~InternalDrawHelper();

  // Filters `presented` in place; the bindings read afterwards as they did before.
  void Apply(Resource& presented, u32 subresource);
  // Before `resource` is destroyed: the view of it that the last run drew into goes with it.
  void Forget(const Resource& resource);

  // The surfaces of the last run, for those who look inside.
  Resource* EdgeTexture() const { return edge_.texture; }
  Resource* StencilTexture() const { return stencil_.texture; }
  Resource* CopyTexture() const { return copy_.texture; }
  ViewObject* TargetView() const { return targetView_; }

  InternalDrawHelper(CoreDevice& device, u32 mode) : device_(device), mode_(mode) {}

 private:
  // An intermediate surface with the views that the passes read and write it through.
  struct Surface {
    Resource* texture = nullptr;
    ViewObject* shaderView = nullptr;
    ViewObject* targetView = nullptr;  // of the stencil surface, its depth-stencil view
  };
  struct StageShader {
    ShaderObject* shader = nullptr;
    Vector<u32> interfaceIds;
    Vector<u32> interfaceData;
  };
  // What a run changes of the bindings; `valid` while a run has saved them and not yet put them back.
  struct SavedState {
    bool valid = false;
    ViewObject* renderTarget = nullptr;
    ViewObject* depthStencilView = nullptr;
    std::array<ViewObject*, kPassViews> pixelViews{};
    BlendState* blendState = nullptr;
    std::array<float, 4> blendFactor{};
    u32 sampleMask = 0;
    DepthStencilState* depthStencilState = nullptr;
    u32 stencilRef = 0;
    RasterizerState* rasterizerState = nullptr;
    u32 primitiveTopology = 0;
    Viewport viewport{};
    std::array<StageShader, 5> shaders;  // vertex, geometry, hull, domain, pixel
  };
  struct FilterSize {
    u32 width = 0;
    u32 height = 0;
    bool operator==(const FilterSize&) const = default;
  };

  bool MasksByStencil() const { return mode_ == 1; }
  HResult CreateShaders();
  HResult CreateStates();
  // False, with nothing saved, when there is no room for a stage's interface data: a run without it could not put the
  // bindings back as they were.
  [[nodiscard]] bool Save();
  void Restore();
  // False when the run must be skipped.
  bool PrepareTargets(Resource& presented, u32 subresource);
  bool PrepareTargetView(Resource& presented, bool run);
  HResult CreateSurfaces(Resource& presented, FilterSize size);
  HResult CreateSurface(Surface& surface, DxgiFormat format, FilterSize size, bool depthStencil);
  void ReleaseSurfaces();
  void ReleaseSurface(Surface& surface);
  void CopyPresented(Resource& presented);
  void BindFilterState();
  void RunPasses();
  void Pass(ViewObject* target, ViewObject* depthStencil, std::array<ViewObject*, kPassViews> views,
            ShaderObject* shader);
  // Without a state tracker the passes' inputs must be made readable by hand.
  void SynchroniseForRead(Resource& resource);

  CoreDevice& device_;
  ShaderObject* vertexShader_ = nullptr;
  std::array<ShaderObject*, kPixelShaders> pixelShaders_{};
  Surface stencil_;
  Surface edge_;
  Surface weight_;
  Surface copy_;
  FilterSize surfaceSize_;
  ViewObject* targetView_ = nullptr;
  Resource* targetResource_ = nullptr;
  BlendState* blendState_ = nullptr;
  DepthStencilState* depthStencilState_ = nullptr;
  RasterizerState* rasterizerState_ = nullptr;
  const u32 mode_;
  SavedState saved_;
};

}  // namespace qor
