// Resolves of multisampled subresources through the blit library: the settings choose the path, the two layouts
// narrow the choice, and a path that the library refuses falls back to one it serves.
#include "driver/blit/core/blit_requests.h"
#include "driver/blit/core/blit_surface.h"
#include "driver/device/blit_client/format_map.h"
#include "driver/device/present.h"
#include "driver/device/resource.h"
#include "driver/device/subresource.h"
#include "driver/formats/addressing/tile_mode.h"
#include "driver/formats/format_table.h"
#include "driver/hwl/hwl_blit_client.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

// The sample words of the settings that name a way of combining the samples.
constexpr u32 kFirstVariant = 1, kLastVariant = 3;
// The two-step and fragment-mask paths combine samples by a variant only from these counts and this size on.
constexpr u32 kSmallestVariantExtent = 64;

// A surface in rows keeps no metadata, so it is no candidate for any.
bool IsMetadataCandidate(const Subresource& subresource) {
  return !IsLinear(ToAddrTileMode(DriverTileMode(subresource.Layout().tileMode)));
}

}  // namespace

// Returns early with a default choice when setting023 is 0. Otherwise it starts from the setting
// and corrects it in order: first by the source's binding, then by the formats, then by what the
// sizes and the destination's tiling permit. Later corrections override earlier ones, so their
// order matters.
ResolveChoice HwlBlitClient::ChooseResolveKind(const SurfaceResolve& record) const {
  const SettingsBlock& settings = Device().Settings();
  if (settings.setting023 == 0) return {};
  const Subresource& destination = *record.destination;
  const Subresource& source = *record.source;
  const Resource& multisampled = source.Owner();
  using enum DriverResolveMode;
  // The setting's number is cast straight to the enumerator, so the two numberings must stay in
  // step. A depth-stencil source ignores the setting.
  ResolveChoice choice{
      .kind = multisampled.HasBind(BindFlag::DepthStencil) ? DepthStencil : DriverResolveMode(settings.setting023),
      .variant = settings.aaf};
  // Differing formats override even the depth-stencil choice. Variant 0 keeps the first test below
  // from matching, and FragmentMask is not a kind that the second one looks at, so this choice is
  // final.
  if (destination.Layout().format != source.Layout().format) choice = {.kind = FragmentMask, .variant = 0};
  const auto hardwareOrShader = [&] { return IsMetadataCandidate(destination) ? Hardware : Shader; };
  const ResourceDesc& desc = multisampled.Desc();
  // True when the last variant does not fit the source. With variant 3, a 64 by 64 source of 4
  // samples at quality 0 keeps its kind, while one of 2 samples, or one 63 texels wide, loses it.
  if ((choice.kind == Shader || choice.kind == FragmentMask) && choice.variant == kLastVariant &&
      ((desc.sampleCount != 4 && desc.sampleCount != 8) || source.Layout().width < kSmallestVariantExtent ||
       source.Layout().height < kSmallestVariantExtent || desc.sampleQuality > 0)) {
    choice.kind = hardwareOrShader();
  } else if (choice.kind == Hardware || choice.kind == TwoStep) {
    // Both kinds need a tiled destination; one in rows is written by the shader instead.
    if (!IsMetadataCandidate(destination)) choice.kind = Shader;
  }
  return choice;
}

// Serves depth sources whose format matches the destination's. It has no second path: whatever the
// library answers goes back to the caller, NotSupported included.
BlitResult HwlBlitClient::ResolveDepthStencil(const SurfaceResolve& record) {
  auto& destination = static_cast<HwlSubresource&>(*record.destination);
  auto& source = static_cast<HwlSubresource&>(*record.source);
  constexpr u32 kDepthChannel = 1, kDepthAndStencil = 3;
  BlitResolveRequest request{.mode = BlitResolveMode::DepthStencil,
                             .source = DescribeSurface(source),
                             .destination = DescribeSurface(destination),
                             .sampleCount = 1,
                             .channelMask = kDepthChannel};
  // Stencil joins the mask only if both resources have a second plane and the old packet set is in
  // use. Otherwise the mask stays 1 and this request covers depth alone.
  const bool stencils = source.Owner().Desc().planeCount > 1 && destination.Owner().Desc().planeCount > 1;
  if (Device().Settings().oldPacketSet && stencils) request.channelMask = kDepthAndStencil;
  request.flags.Set(BlitResolveFlag::SkipHierDepthCopy, !destination.HierDepth() || !source.HierDepth());
  request.flags.Set(BlitResolveFlag::Predicated, (record.flags & kResolvePredicated) != 0);
  const BlitResult result = RunResolve(request);
  // Expanded only after success, so a refused resolve leaves the destination's metadata as it was.
  if (result == BlitResult::Ok) destination.ExpandWhole();
  return result;
}

BlitResult HwlBlitClient::ResolveSubresource(const SurfaceResolve& record) {
  using enum DriverResolveMode;
  const ResolveChoice choice = ChooseResolveKind(record);
  if (choice.kind == DepthStencil) return ResolveDepthStencil(record);
  // No resolve is asked for, so nothing is recorded and the caller sees success.
  if (choice.kind == None) return BlitResult::Ok;
  auto& destination = static_cast<HwlSubresource&>(*record.destination);
  auto& source = static_cast<HwlSubresource&>(*record.source);
  // This must precede DescribeSurface below, which captures the surface's state at the time of the
  // call.
  if (choice.kind == Hardware) destination.ExpandWhole();
  u32 variant = choice.variant;
  BlitResolveRequest request{.source = DescribeSurface(source), .destination = DescribeSurface(destination)};
  if (choice.kind == Hardware) {
    request.destination.flags.Clear(BlitSurfaceFlag::FastClearPending);
    variant = 0;
  }
  if (destination.Layout().format == source.Layout().format) {
    // With equal layout formats both sides are viewed in the record's format. Otherwise each side
    // keeps the format of its own description, and the variant is dropped.
    request.source.format = request.destination.format = ToBlitFormat(record.format);
  } else {
    variant = 0;
  }
  const FormatTable& formats = Device().Device().Formats();
  request.flags.Set(BlitResolveFlag::Srgb, formats[record.format].flags.Has(FormatFlag::Srgb));
  request.flags.Set(BlitResolveFlag::Predicated, (record.flags & kResolvePredicated) != 0);
  // The shader path reads the samples expanded; the fragment-mask path reads them through a resolved fragment mask.
  if (choice.kind == Shader && variant != kLastVariant) source.ExpandWhole();
  if (choice.kind == FragmentMask && variant != kLastVariant) source.ResolveFragmentMetadata();
  request.mode = ToBlitResolveMode(choice.kind);
  // Values outside 1 to 3 become Average. A variant of 0, set above for the hardware path and for
  // differing formats, therefore means a plain average.
  request.variant =
      variant >= kFirstVariant && variant <= kLastVariant ? BlitResolveVariant(variant) : BlitResolveVariant::Average;
  const bool depth = source.Owner().HasBind(BindFlag::DepthStencil);
  // A depth source reaches this line only when the formats differ, since ChooseResolveKind
  // otherwise sends it to ResolveDepthStencil.
  request.sampleCount = choice.kind == Shader5 || depth ? 1 : request.source.sampleCount;
  BlitResult result = RunResolve(request);
  // Only a refusal is tried again. Success and running out of memory are both final.
  if (result != BlitResult::NotSupported) return result;
  // The fallback changes the mode once: Shader goes to Hardware, and every other kind goes to
  // Shader. The second answer is returned whatever it is.
  if (choice.kind == Shader) {
    request.mode = BlitResolveMode::Hardware;
  } else {
    // The expansion leaves the source without a pending clear or compressed metadata: describe it as it now is.
    source.ExpandWhole();
    // A new description would bring back the surface's own format, so the one chosen above is
    // saved and restored.
    const BlitFormat format = request.source.format;
    request.source = DescribeSurface(source);
    request.source.format = format;
    request.destination.flags.Clear(BlitSurfaceFlag::FragmentsCompressed);
    request.mode = BlitResolveMode::Shader;
  }
  return RunResolve(request);
}

HResult HwlDevice::PreparePresentSurface(Subresource* surface) {
  if (!surface) return HResult::Fail;
  static_cast<HwlSubresource&>(*surface).ExpandWhole();
  return HResult::Ok;
}

// Missing subresources are reported before a missing client or library. A NotSupported that
// survives the fallback reaches the caller as Fail.
HResult HwlDevice::ResolveSurface(const SurfaceResolve& record) {
  auto* client = static_cast<HwlBlitClient*>(Blits());
  if (!record.destination || !record.source) return HResult::InvalidArg;
  if (!client || !client->Library()) return HResult::Fail;
  switch (client->ResolveSubresource(record)) {
    case BlitResult::Ok: return HResult::Ok;
    case BlitResult::OutOfMemory: return HResult::OutOfMemory;
    default: return HResult::Fail;
  }
}

}  // namespace qor
