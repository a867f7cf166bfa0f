// A view: a range of one resource's subresources, in one format, for one use. The hardware layer derives a class for
// each kind and builds the descriptor words in InitHardware.
#pragma once

#include <span>

#include "common/flags.h"
#include "driver/device/state_tracker.h"
#include "driver/services/heap.h"
#include "interface/d3d12/handles.h"
#include "interface/dxgi_format.h"
#include "interface/result.h"

namespace qor {

class CoreDevice;
class Resource;
class Subresource;
struct FormatInfo;

enum class ViewDimension : u32 { Buffer = 1, Texture1D, Texture2D, Texture3D, TextureCube };

enum class ViewKind : u32 { ShaderResource, RenderTarget, DepthStencil };

enum class ViewDescFlag : u32 { WholeResource = 1 << 0 };
QOR_FLAGS(ViewDescFlag)

// What the view covers. A view of one kind reads only the fields of its kind and dimension.
struct ViewDesc {
  Flags<ViewDescFlag> flags;
  DxgiFormat format{};
  ViewDimension dimension{};
  u32 firstMip = 0;
  u32 mipCount = 1;
  u32 firstSlice = 0;
  u32 sliceCount = 1;
  u32 firstDepthSlice = 0;  // of render targets of volumes
  u32 depthSliceCount = 1;
  u32 plane = 0;
  u32 firstElement = 0;
  u32 elementCount = 0;
};

enum class ViewFlag : u32 {
  UnorderedAccess = 1 << 0,
  RawBuffer = 1 << 1,     // of buffer views
  AlwaysRebind = 1 << 2,  // announced again even when set into the slot that holds it
};
QOR_FLAGS(ViewFlag)

// The runtime's request. `first` and `count` are array slices; of cube views the first face and the number of cubes,
// of render targets of volumes depth slices. Render targets and depth-stencil views have one mip.
struct ViewRequest {
  Resource* resource;
  DxgiFormat format;
  ViewDimension dimension;
  u32 mip;
  u32 mipCount;  // of shader-resource views
  u32 first;
  u32 count;
  u32 firstElement;
  u32 elementCount;
  u32 flags;  // of ViewFlag
  u64 driverHandle;
  u64 runtimeHandle;
  u64 runtimeWord2;  // of render-target views
};

// Narrows `box` to the rectangle; true when nothing of it is left.
bool IntersectBoxWithRect(ddi::Box& box, const ddi::Rect& rect, i64 shiftX = 0);

struct PlaneExtent {
  u32 width = 0;
  u32 height = 0;
  u32 surfaceWidth = 0;
  u32 surfaceHeight = 0;
};

class ViewObject {
 public:
  ViewObject(CoreDevice& device, ViewKind kind) : device_(device), kind_(kind) {}
  ViewObject(const ViewObject&) = delete;
  ViewObject& operator=(const ViewObject&) = delete;
  // Leaves its resource's list of views.
  virtual ~ViewObject();

  CoreDevice& Device() const { return device_; }
  ViewKind Kind() const { return kind_; }
  const ViewDesc& Desc() const { return desc_; }
  Resource& GetResource() const { return *resource_; }
  Flags<ViewFlag> ViewFlags() const { return flags_; }
  bool IsUnorderedAccess() const { return flags_.Has(ViewFlag::UnorderedAccess); }
  u32 EndSlice() const { return endSlice_; }
  u64 DriverHandle() const { return driverHandle_; }
  u64 RuntimeHandle() const { return runtimeHandle_; }
  u64 Creator() const { return creator_; }
  // The view's subresources as the state tracker walks them.
  TrackedView Tracked() const;

  HResult Init(const ViewRequest& request, u64 creator);
  // Builds the descriptor again, after the resource's memory changed.
  virtual HResult InitHardware() { return HResult::Ok; }
  // For the resource whose list of views holds it, after the resources traded their memory.
  void MoveTo(Resource& resource) { resource_ = &resource; }

  // Kept as the runtime gave them; nothing of the core reads them.
  virtual void SetDebugName(std::span<const std::byte> /*name*/) {}

  // `color` has a fifth word whose bit 0 is the caller's flag.
  virtual void Clear(std::span<const u32, 5> color, std::span<const ddi::Rect> rects);
  void ClearRenderTarget(std::span<const u32, 5> color, std::span<const ddi::Rect> rects);
  void ClearDepthStencil(float depth, u32 stencil, u32 flags);
  // The clear of the sibling library's views: the colour quantised to the view's format first.
  void ClearSiblingView(std::span<const u32, 4> color, std::span<const ddi::Rect> rects);

  bool CoversSubresource(const Subresource& subresource) const;
  // The subresource of the view's first slice at its first mip; null past the resource's end.
  Subresource* FirstSubresource() const;
  // Notes the read of every slice at the first mip, on devices that track that.
  void MarkUsed() const;
  void MarkSubresourcesUsed() const;
  // Makes what the GPU wrote into each of the view's subresources, every slice at every mip, visible to what reads or
  // writes them next.
  void SynchroniseWrites() const;
  PlaneExtent GetPlaneExtent(DxgiFormat format, const PlaneExtent& extent) const;

 protected:
  // A two-dimensional view of one subresource, in the resource's format.
  HResult InitSubresourceView(Resource& resource, u32 subresource);
  // The plane of the resource that the view's format picks, from the resource format's row.
  virtual u32 PlaneForFormat(const FormatInfo& /*resourceFormat*/) const { return 0; }

 private:
  HResult InitBase(Resource& resource, ViewDimension dimension, DxgiFormat format);
  HResult InitShaderResourceView(const ViewRequest& request);
  HResult InitRenderTargetView(const ViewRequest& request);
  HResult InitDepthStencilView(const ViewRequest& request);
  void SetWholeResourceFlag(bool mipsToo);
  void ChooseFormatAndPlane(DxgiFormat format);
  // Each slice's subresource at the first mip.
  template <typename Visit>
  void ForEachSlice(Visit visit) const;
  void ClearSlices(const struct ClearRecord& base, std::span<const ddi::Rect> rects, bool stereo);

  CoreDevice& device_;
  const ViewKind kind_;
  ViewDesc desc_;
  u64 driverHandle_ = 0;
  u64 runtimeHandle_ = 0;
  Resource* resource_ = nullptr;
  u32 endSlice_ = 0;
  Flags<ViewFlag> flags_;
  u64 creator_ = 0;
  u64 runtimeWord2_ = 0;
};

// The records of the layer operations. `view` is the answer, null on failure.
struct CreateViewArgs {
  const ViewRequest* request;
  u64 creator;
  ViewObject* view;
};
struct CreateShaderResourceViewArgs : CreateViewArgs {};
struct CreateRenderTargetViewArgs : CreateViewArgs {};
struct CreateDepthStencilViewArgs : CreateViewArgs {};

}  // namespace qor
