/*
 * Turns runtime requests into views of a resource and runs the clears, use marks and write
 * synchronisation that go through them. CoreDevice constructs a view of the wanted kind and calls
 * Init, which fills desc_ from the request, registers the view with its resource, checks the slice
 * range and ends in InitHardware. The later operations read desc_ and endSlice_ and turn slice and
 * mip into a subresource index, with the mips of one slice side by side. Clears build a
 * ClearRecord of boxes and hand it to each subresource. A view stays in its resource's list until
 * its destructor takes it out, including when Init fails halfway.
 */
#include "driver/device/view_object.h"

#include <algorithm>
#include <bit>

#include "driver/device/blit_client/format_map.h"
#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/formats/format_table.h"
#include "driver/services/ddi_device.h"

namespace qor {
namespace {

constexpr u32 kCubeFaces = 6;
// Caps the plane search in ChooseFormatAndPlane, so the plane it finds there is 0 or 1.
constexpr u32 kMaxPlanesTried = 2;

// An inverted box counts as empty too, so callers need not order the edges first.
bool IsEmpty(const ddi::Box& box) { return box.top >= box.bottom || box.left >= box.right || box.front >= box.back; }

// A buffer view's range of elements.
void TakeElements(ViewDesc& desc, const ViewRequest& request) {
  desc.firstElement = request.firstElement;
  desc.elementCount = request.elementCount;
}

// The form that render-target and depth-stencil views share: one mip and a range of array slices of a one- or
// two-dimensional or cube texture.
HResult TakeMipAndSlices(ViewDesc& desc, const ViewRequest& request) {
  // Buffers and volumes are refused here; a render-target view handles both before it calls this,
  // while a depth-stencil view has no form for them. The mip count is left at its default of 1.
  switch (request.dimension) {
    case ViewDimension::Texture1D:
    case ViewDimension::Texture2D:
    case ViewDimension::TextureCube: break;
    default: return HResult::InvalidArg;
  }
  desc.firstMip = request.mip;
  desc.firstSlice = request.first;
  desc.sliceCount = request.count;
  return HResult::Ok;
}

}  // namespace

bool IntersectBoxWithRect(ddi::Box& box, const ddi::Rect& rect, i64 shiftX) {
  // An empty or inverted rectangle is handled apart because std::clamp needs its lower bound not
  // to exceed its upper one. Zeroing the edges makes the box empty, so the result is true.
  if (rect.top >= rect.bottom || rect.left >= rect.right) {
    box.left = box.top = box.right = box.bottom = 0;
  } else if (!IsEmpty(box)) {
    // The bounds are signed and 64 bits wide, since a rectangle may start left of the surface and
    // shiftX may be large. A box of 0 to 100 against -10 to 5 becomes 0 to 5. Against -10 to -5
    // both edges clamp to -5, and the equal values still read as empty after the cast to u32.
    const auto clampX = [&](u32 value) { return u32(std::clamp(i64(value), rect.left + shiftX, rect.right + shiftX)); };
    const auto clampY = [&](u32 value) { return u32(std::clamp(i64(value), i64(rect.top), i64(rect.bottom))); };
    box.left = clampX(box.left);
    box.right = clampX(box.right);
    box.top = clampY(box.top);
    box.bottom = clampY(box.bottom);
  }
  return IsEmpty(box);
}

ViewObject::~ViewObject() {
  // Null when Init refused the request before InitBase ran; then there is no list to leave. After
  // MoveTo this is the new resource, so that one's list must hold the view by then.
  if (resource_) resource_->RemoveView(*this);
}

// Needs an initialised view, as the resource is dereferenced without a test.
TrackedView ViewObject::Tracked() const {
  return {*resource_,       desc_.flags.Has(ViewDescFlag::WholeResource),
          desc_.firstMip,   desc_.mipCount,
          desc_.firstSlice, desc_.sliceCount};
}

// The order matters: the kind's own step fills desc_, the range check reads it, and InitHardware
// comes last because it builds from the finished description. On failure the caller destroys the
// view, and that undoes the registration.
HResult ViewObject::Init(const ViewRequest& request, u64 creator) {
  if (!request.resource) return HResult::InvalidArg;
  driverHandle_ = request.driverHandle;
  runtimeHandle_ = request.runtimeHandle;
  creator_ = creator;
  flags_ = Flags<ViewFlag>::FromBits(request.flags);
  switch (kind_) {
    case ViewKind::ShaderResource: QOR_TRY(InitShaderResourceView(request)); break;
    case ViewKind::RenderTarget:
      runtimeWord2_ = request.runtimeWord2;
      QOR_TRY(InitRenderTargetView(request));
      break;
    case ViewKind::DepthStencil: QOR_TRY(InitDepthStencilView(request)); break;
  }
  // Slices past the end of the array are no subresources of the resource.
  const u32 slices = std::max(request.resource->Desc().arraySize, 1u);
  // The sum is taken in 64 bits: a first slice of 0xFFFFFFFF with a count of 1 would wrap to 0 in
  // 32 bits and pass. Views that set no slices, such as those of buffers and volumes, keep first 0
  // and count 1 and so fit the minimum of one slice.
  if (u64{desc_.firstSlice} + desc_.sliceCount > slices) return HResult::InvalidArg;
  // Exclusive end for the slice loops; the check above guarantees that it fits 32 bits.
  endSlice_ = desc_.firstSlice + desc_.sliceCount;
  return InitHardware();
}

// Must run before a kind fills its fields, because it resets desc_ to the defaults of one mip, one
// slice and one depth slice. The resource is set before ChooseFormatAndPlane, which reads its
// format.
HResult ViewObject::InitBase(Resource& resource, ViewDimension dimension, DxgiFormat format) {
  desc_ = {};
  desc_.dimension = dimension;
  resource_ = &resource;
  resource.AddView(*this);
  ChooseFormatAndPlane(format);
  return HResult::Ok;
}

HResult ViewObject::InitSubresourceView(Resource& resource, u32 subresource) {
  if (subresource >= resource.SubresourceCount()) return HResult::InvalidArg;
  QOR_TRY(InitBase(resource, ViewDimension::Texture2D, resource.Desc().format));
  const u32 mips = std::max(resource.Desc().mipLevels, 1u);
  // Inverse of the index formula slice * mips + mip. With 5 mips, subresource 13 is mip 3 of slice
  // 2.
  desc_.firstMip = subresource % mips;
  desc_.firstSlice = subresource / mips;
  // Set here because this path does not go through Init, and with an end of 0 the slice loops
  // would visit nothing.
  endSlice_ = desc_.firstSlice + desc_.sliceCount;
  return HResult::Ok;
}

void ViewObject::ChooseFormatAndPlane(DxgiFormat format) {
  const FormatTable& formats = device_.Device().Formats();
  const FormatInfo& resourceFormat = formats[resource_->Desc().format];
  const FormatInfo& viewFormat = formats[format];
  const bool familiesDiffer = resourceFormat.family != viewFormat.family;
  desc_.format = format;
  // A single-plane view of a two-plane resource selects the plane whose format shares its family,
  // and keeps the requested format. If neither matches, the plane stays 0. PlaneForFormat is not
  // asked on this path.
  if (resourceFormat.Has(FormatFlag::TwoPlane) && !viewFormat.Has(FormatFlag::TwoPlane)) {
    const u32 planes = std::min(resourceFormat.planeCount, kMaxPlanesTried);
    for (u32 plane = 0; plane < planes; ++plane) {
      if (formats[resourceFormat.planeFormats[plane]].family == viewFormat.family) {
        desc_.plane = plane;
        break;
      }
    }
    return;
  }
  // A typed resource viewed in a foreign family falls back to its own format; a typeless one
  // accepts the request. A packed-video resource falls back only if the view's format is packed
  // video as well, so it can be seen through an ordinary colour format.
  bool takeResourceFormat = !resourceFormat.Has(FormatFlag::Typeless) && familiesDiffer;
  if (resourceFormat.Has(FormatFlag::PackedVideo)) takeResourceFormat &= viewFormat.Has(FormatFlag::PackedVideo);
  if (takeResourceFormat) desc_.format = resourceFormat.format;
  desc_.plane = PlaneForFormat(resourceFormat);
}

// Compares mips and array slices only; ranges of elements or depth slices do not count. With
// mipsToo false the view counts as one mip, so the flag needs a resource with a single mip.
void ViewObject::SetWholeResourceFlag(bool mipsToo) {
  const ResourceDesc& resource = resource_->Desc();
  const bool allMips = desc_.firstMip == 0 && (mipsToo ? desc_.mipCount : 1) == resource.mipLevels;
  const bool allSlices = desc_.firstSlice == 0 && desc_.sliceCount == resource.arraySize;
  desc_.flags.Set(ViewDescFlag::WholeResource, allMips && allSlices);
}

HResult ViewObject::InitShaderResourceView(const ViewRequest& request) {
  QOR_TRY(InitBase(*request.resource, request.dimension, request.format));
  switch (request.dimension) {
    case ViewDimension::Buffer: TakeElements(desc_, request); break;
    case ViewDimension::Texture1D:
    case ViewDimension::Texture2D:
      desc_.firstMip = request.mip;
      desc_.mipCount = request.mipCount;
      desc_.firstSlice = request.first;
      desc_.sliceCount = request.count;
      break;
    case ViewDimension::Texture3D:
      desc_.firstMip = request.mip;
      desc_.mipCount = request.mipCount;
      break;
    case ViewDimension::TextureCube:
      desc_.firstMip = request.mip;
      desc_.mipCount = request.mipCount;
      // Without this test the product could wrap: 715827883 cubes times 6 gives 2 in 32 bits,
      // which could then pass the slice check in Init.
      if (request.count > UINT32_MAX / kCubeFaces) return HResult::InvalidArg;
      desc_.firstSlice = request.first;
      // Cubes become faces, while the first value already is a face: first 6 and count 2 cover
      // slices 6 to 17.
      desc_.sliceCount = request.count * kCubeFaces;
      break;
    default: return HResult::InvalidArg;
  }
  SetWholeResourceFlag(true);
  return HResult::Ok;
}

HResult ViewObject::InitRenderTargetView(const ViewRequest& request) {
  QOR_TRY(InitBase(*request.resource, request.dimension, request.format));
  switch (request.dimension) {
    case ViewDimension::Buffer: TakeElements(desc_, request); break;
    case ViewDimension::Texture3D:
      desc_.firstMip = request.mip;
      // Depth slices are kept apart from array slices, which stay at first 0 and count 1. A
      // volume's mip is one subresource, and ClearSlices turns the depth range into the front and
      // back of its box.
      desc_.firstDepthSlice = request.first;
      desc_.depthSliceCount = request.count;
      break;
    default: QOR_TRY(TakeMipAndSlices(desc_, request)); break;
  }
  SetWholeResourceFlag(false);
  return HResult::Ok;
}

HResult ViewObject::InitDepthStencilView(const ViewRequest& request) {
  QOR_TRY(InitBase(*request.resource, request.dimension, request.format));
  QOR_TRY(TakeMipAndSlices(desc_, request));
  SetWholeResourceFlag(false);
  return HResult::Ok;
}

// With 4 mips, first mip 1 and slices 2 and 3, the visited indices are 9 and 13. An index past the
// resource's end is skipped.
template <typename Visit>
void ViewObject::ForEachSlice(Visit visit) const {
  const u32 count = resource_->SubresourceCount();
  for (u32 slice = desc_.firstSlice; slice < endSlice_; ++slice) {
    const u32 index = resource_->MipCount() * slice + desc_.firstMip;
    if (index < count) visit(resource_->SubresourceAt(index));
  }
}

Subresource* ViewObject::FirstSubresource() const {
  const u32 index = resource_->MipCount() * desc_.firstSlice + desc_.firstMip;
  return index < resource_->SubresourceCount() ? &resource_->SubresourceAt(index) : nullptr;
}

// The default for kinds that do not override it is the render-target clear.
void ViewObject::Clear(std::span<const u32, 5> color, std::span<const ddi::Rect> rects) {
  ClearRenderTarget(color, rects);
}

void ViewObject::ClearSlices(const ClearRecord& base, std::span<const ddi::Rect> rects, bool stereo) {
  // At least one entry, because an empty rectangle list still needs one box for the whole surface.
  // The same entries serve every slice and are filled anew for each. If none can be had, the
  // device gets the error and nothing is cleared.
  const std::span<ddi::Box> boxes = device_.GetScratchEntries(std::max<u32>(u32(rects.size()), 1));
  if (boxes.empty()) return device_.Device().SetError(HResult::OutOfMemory);
  ForEachSlice([&](Subresource& subresource) {
    const SubresourceLayout& layout = subresource.Layout();
    // For a volume, first depth slice 3 with count 2 gives front 3 and back 5; other views keep
    // the default range 0 to 1.
    const ddi::Box whole{
        0, 0, desc_.firstDepthSlice, layout.width, layout.height, desc_.firstDepthSlice + desc_.depthSliceCount};
    u32 count = 0;
    if (rects.empty()) {
      boxes[count++] = whole;
    } else {
      for (const ddi::Rect& rect : rects) {
        ddi::Box box = whole;
        if (!IntersectBoxWithRect(box, rect)) boxes[count++] = box;
      }
    }
    // Rectangles were given but all missed this mip. That differs from an empty list, which clears
    // everything.
    if (count == 0) return;
    if (stereo) {
      for (ddi::Box& box : boxes.first(count)) box.bottom += layout.rightEyeRows;
    }
    ClearRecord record = base;
    record.boxes = boxes.data();
    record.boxCount = count;
    subresource.Clear(record);
  });
}

void ViewObject::ClearRenderTarget(std::span<const u32, 5> color, std::span<const ddi::Rect> rects) {
  // Comes before the early returns, so the outputs are marked even when the rectangles leave
  // nothing to clear.
  device_.MarkBoundOutputsWritten();
  const FormatInfo& format = device_.Device().Formats()[desc_.format];
  ClearRecord record;
  record.flags = ClearFlag::Predicated;
  record.flags.Set(ClearFlag::SrgbFormat, format.Has(FormatFlag::Srgb));
  record.flags.Set(ClearFlag::CallerFlag, (color[4] & 1) != 0);
  // The four words are passed on as raw bits; only bit 0 of the fifth is used, as a flag.
  std::copy_n(color.begin(), 4, record.values.begin());
  record.format = desc_.format;
  record.plane = desc_.plane;
  if (desc_.dimension != ViewDimension::Buffer) return ClearSlices(record, rects, resource_->IsFramePackedStereo());

  // A buffer is cleared as a single row of elements, so a rectangle that starts below row 0 leaves
  // nothing. Only the first rectangle is looked at. With first element 1000 and count 50, a
  // rectangle from 10 to 20 clears elements 1010 to 1019.
  ddi::Box box{desc_.firstElement, 0, 0, desc_.firstElement + desc_.elementCount, 1, 1};
  if (!rects.empty()) {
    // The rectangle counts from the view's first element, which may lie beyond what 32 signed bits hold.
    if (IntersectBoxWithRect(box, rects[0], desc_.firstElement)) return;
  }
  if (resource_->SubresourceCount() == 0) return;
  record.boxes = &box;
  record.boxCount = 1;
  resource_->SubresourceAt(0).Clear(record);
}

void ViewObject::ClearSiblingView(std::span<const u32, 4> color, std::span<const ddi::Rect> rects) {
  device_.MarkBoundOutputsWritten();
  const FormatInfo& format = device_.Device().Formats()[desc_.format];
  ClearRecord record;
  record.flags = ClearFlag::Predicated;
  record.flags.Set(ClearFlag::SrgbFormat, format.Has(FormatFlag::Srgb));
  BlitColor value;
  // The words hold float bit patterns; they become floats for the quantising and go back to bits
  // for the record.
  for (u32 channel = 0; channel < 4; ++channel) value[channel] = std::bit_cast<float>(color[channel]);
  value = QuantizeClearColor(format, value, record.flags.Has(ClearFlag::CallerFlag));
  for (u32 channel = 0; channel < 4; ++channel) record.values[channel] = std::bit_cast<u32>(value[channel]);
  record.format = desc_.format;
  record.plane = desc_.plane;
  ClearSlices(record, rects, resource_->IsFramePackedStereo());
}

void ViewObject::ClearDepthStencil(float depth, u32 stencil, u32 flags) {
  device_.MarkBoundOutputsWritten();
  Flags<DepthStencilAspect> aspects = Flags<DepthStencilAspect>::FromBits(flags);
  // A format without stencil drops the stencil aspect, even if the caller asked for it.
  if (!device_.Device().Formats()[desc_.format].Has(FormatFlag::Stencil))
    aspects = aspects.Without(DepthStencilAspect::Stencil);
  ClearRecord record;
  record.flags = ClearFlag::Predicated;
  // For depth clears the value words mean depth bits, stencil value and aspect mask, with the last
  // one unused.
  record.values = {std::bit_cast<u32>(depth), stencil, aspects.Bits(), 0};
  record.format = desc_.format;
  record.plane = desc_.plane;
  ForEachSlice([&](Subresource& subresource) {
    const SubresourceLayout& layout = subresource.Layout();
    const ddi::Box box{0, 0, 0, layout.width, layout.height, layout.depth};
    // One record serves all slices, but the box lives only for one visit, so the pointer is set
    // anew each time.
    record.boxes = &box;
    record.boxCount = 1;
    subresource.Clear(record);
  });
}

bool ViewObject::CoversSubresource(const Subresource& subresource) const {
  const u32 mips = resource_->MipCount();
  for (u32 slice = desc_.firstSlice; slice < endSlice_; ++slice) {
    for (u32 mip = desc_.firstMip; mip < desc_.firstMip + desc_.mipCount; ++mip) {
      const u32 index = slice * mips + mip;
      // Identity is decided by address, so an equal-looking subresource of another resource does
      // not match.
      if (index < resource_->SubresourceCount() && &resource_->SubresourceAt(index) == &subresource) return true;
    }
  }
  return false;
}

void ViewObject::MarkUsed() const {
  if (!device_.Device().Has(DeviceFlag::Shared)) return;
  ForEachSlice([](Subresource& subresource) { subresource.MarkUsed(); });
}

// Unlike MarkUsed, this sets the state on every device, shared or not.
void ViewObject::MarkSubresourcesUsed() const {
  ForEachSlice([](Subresource& subresource) { subresource.SetUsageState(UsageState::Used); });
}

// A buffer view names the buffer's one subresource; target views name one mip and leave the count at 0.
void ViewObject::SynchroniseWrites() const {
  if (desc_.dimension == ViewDimension::Buffer) {
    if (resource_->SubresourceCount() != 0) resource_->SubresourceAt(0).SynchroniseBeforeRead();
    return;
  }
  // A count of 0 would end the inner loop before its first turn.
  const u32 mips = std::max(desc_.mipCount, 1u);
  for (u32 slice = desc_.firstSlice; slice < endSlice_; ++slice) {
    for (u32 mip = desc_.firstMip; mip < desc_.firstMip + mips; ++mip) {
      const u32 index = resource_->MipCount() * slice + mip;
      if (index < resource_->SubresourceCount()) resource_->SubresourceAt(index).SynchroniseBeforeRead();
    }
  }
}

// Scales an extent given in the resource's texels to the elements that the view sees. It relies on
// the plane that ChooseFormatAndPlane picked.
PlaneExtent ViewObject::GetPlaneExtent(DxgiFormat format, const PlaneExtent& extent) const {
  const FormatTable& formats = device_.Device().Formats();
  const FormatInfo& resourceFormat = formats[resource_->Desc().format];
  const FormatInfo& viewFormat = formats[format];
  // The range test below depends on the numeric order of DXGI formats, where NV12, P010, P016 and
  // the opaque 4:2:0 format follow one another.
  const DxgiFormat planar = resourceFormat.format;
  // Their second plane has half the rows and columns; that of NV11 a quarter of the columns.
  const bool halvesBoth = planar >= DxgiFormat::NV12 && planar <= DxgiFormat::Opaque420;
  const bool quartersWidth = planar == DxgiFormat::NV11;
  const bool secondPlane = resourceFormat.Has(FormatFlag::TwoPlane) && desc_.plane == 1;
  // Two texels of a packed-video format share one element of these.
  const bool packedSeenUnpacked =
      resourceFormat.Has(FormatFlag::PackedVideo) && !viewFormat.Has(FormatFlag::PackedVideo) &&
      (viewFormat.family == DxgiFormat::R16G16B16A16Typeless || viewFormat.family == DxgiFormat::R8G8B8A8Typeless);
  auto planeRule = [&](u32& width, u32& height) {
    if (!secondPlane) return;
    if (halvesBoth) {
      width /= 2;
      height /= 2;
    } else if (quartersWidth) {
      width /= 4;
    }
  };
  // For the second plane of NV12, 1920 by 1080 becomes 960 by 540. A YUY2 surface 1920 wide, seen
  // as R8G8B8A8, becomes 960 wide with its height unchanged.
  PlaneExtent result = extent;
  planeRule(result.width, result.height);
  if (packedSeenUnpacked) result.width /= 2;

  // An array of planar surfaces keeps both planes of a slice together.
  planeRule(result.surfaceWidth, result.surfaceHeight);
  // A view of slice 0 alone never steps to another slice, so its surface height needs no room for
  // the other plane. Otherwise a first NV12 plane of 1088 rows counts as 1632, its own rows plus
  // 544 for the second.
  const bool beyondOneSlice = desc_.sliceCount > 1 || desc_.firstSlice > 0;
  if (resourceFormat.Has(FormatFlag::TwoPlane) && planar >= DxgiFormat::NV12 && beyondOneSlice) {
    if (halvesBoth) result.surfaceHeight = result.surfaceHeight * 3 / 2;
    if (quartersWidth) result.surfaceHeight *= 2;
  }
  if (packedSeenUnpacked) result.surfaceWidth /= 2;
  return result;
}

// The view is owned locally until everything has succeeded, so any failure destroys it and takes
// it out of its resource's list. Errors always come back as the result; they are also set on the
// device when the creator is not 0.
HResult CoreDevice::MakeView(ViewKind kind, const ViewRequest& request, u64 creator, ViewObject*& out) {
  out = nullptr;
  Owned<ViewObject> view;
  HResult result = ConstructView(kind, request, view);
  // Construction may report success and still yield no object; that counts as lack of memory.
  if (Succeeded(result) && !view) result = HResult::OutOfMemory;
  if (Succeeded(result)) result = view->Init(request, creator);
  if (Failed(result)) {
    if (creator != 0) Device().SetError(result);
    return result;
  }
  out = view.release();
  return HResult::Ok;
}

// Drops the result, so null is all the caller sees; with a creator of 0 the reason for a failure
// is not recorded on the device either.
ViewObject* CoreDevice::NewView(ViewKind kind, const ViewRequest& request, u64 creator) {
  ViewObject* view = nullptr;
  (void)MakeView(kind, request, creator, view);
  return view;
}

namespace {

HResult AnswerCreateView(CoreDevice& core, ViewKind kind, CreateViewArgs& args) {
  args.view = nullptr;
  // Tested here because MakeView takes the request by reference. The error is reported under the
  // same creator rule as there.
  if (!args.request) {
    if (args.creator != 0) core.Device().SetError(HResult::InvalidArg);
    return HResult::InvalidArg;
  }
  return core.MakeView(kind, *args.request, args.creator, args.view);
}

}  // namespace

// The three operations differ only in the kind they pass; their argument records derive from
// CreateViewArgs and so bind to the one helper.
HResult CoreDevice::CreateShaderResourceView(CreateShaderResourceViewArgs& args) {
  return AnswerCreateView(*this, ViewKind::ShaderResource, args);
}
HResult CoreDevice::CreateRenderTargetView(CreateRenderTargetViewArgs& args) {
  return AnswerCreateView(*this, ViewKind::RenderTarget, args);
}
HResult CoreDevice::CreateDepthStencilView(CreateDepthStencilViewArgs& args) {
  return AnswerCreateView(*this, ViewKind::DepthStencil, args);
}

void CoreDevice::DestroyShaderResourceView(ViewObject* view) { Delete(view); }
void CoreDevice::DestroyRenderTargetView(ViewObject* view) { Delete(view); }
void CoreDevice::DestroyDepthStencilView(ViewObject* view) { Delete(view); }

}  // namespace qor
