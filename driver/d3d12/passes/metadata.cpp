/*
 * Fills metadata surfaces with words that declare their contents expanded, and records the draws
 * and dispatches that expand compressed colours, fragment masks and depths. Initialization goes
 * level by level and surface by surface down to FillMetadata, which uses the copy engine or a
 * compute program, depending on the list. New resources take that path on the internal queue,
 * which is waited for, while the other functions only record into the caller's passes. The
 * identity fragment mask serves both sides: as the first contents of a mask and as a constant of
 * the pass that expands it.
 */
#include "driver/d3d12/passes/metadata.h"

#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/passes/metadata_init.h"
#include "driver/d3d12/queue/hwl_queue.h"
#include "driver/memory/vid_mem_manager.h"

namespace qor {
namespace {

constexpr u32 kExpanded = ~0u;
// The whole range of depths, no planes, and nothing known of the stencil values.
constexpr u32 kExpandedDepthOnly = 0xFFFC000F, kExpandedDepthAndStencil = 0xFFFFF30F;

// With more samples than fragments a sample may also name none. The widths are powers of two.
u32 MaskBitsPerSample(const ResourceLayout& layout) {
  // Eight samples with 8 fragments need 3 bits, rounded up to 4. Eight samples with 4 fragments
  // need 2 bits and one more for naming none, which also makes 4.
  return std::bit_ceil(layout.log2Fragments + u32{layout.log2CoverageSamples > layout.log2Fragments});
}

// Each sample names the fragment of its own number. A mask of less than a dword is repeated.
u64 IdentityFragmentMask(const ResourceLayout& layout) {
  // Four samples with 4 fragments take 2 bits each and give 0xE4. If the mask has 8 bits per
  // pixel, the second loop doubles that to 0xE4E4 and then to 0xE4E4E4E4.
  u64 mask = 0;
  for (u32 sample = 0; sample < 1u << layout.log2CoverageSamples; ++sample) {
    mask |= u64{sample % (1u << layout.log2Fragments)} << sample * MaskBitsPerSample(layout);
  }
  for (u32 bits = layout.mips[0].fragmentMask.BitsPerPixel(); bits < 32; bits *= 2) mask |= mask << bits;
  return mask;
}

struct MetadataSurface {
  LayoutFlag flag;
  const MetadataRegion& region;
  u32 initialWord;
};

std::array<MetadataSurface, 4> SurfacesOf(const HwlZuResource& resource, const MipLayout& mip) {
  // The identity is computed only for resources that have a mask: a width of 0 bits would never
  // reach 32 by doubling. The low dword is enough for 16 samples too, as 8 fragments give
  // 0x7654321076543210, whose halves are equal.
  const bool hasMask = resource.Has(LayoutFlag::FragmentMask);
  return {{{LayoutFlag::ClearMask, mip.clearMask, kExpanded},
           {LayoutFlag::Compression, mip.compression, kExpanded},
           {LayoutFlag::FragmentMask, mip.fragmentMask, hasMask ? Low32(IdentityFragmentMask(resource.Layout())) : 0},
           {LayoutFlag::HierDepth, mip.hierDepth,
            resource.HasStencilPlane() ? kExpandedDepthAndStencil : kExpandedDepthOnly}}};
}

struct SliceSpan {
  u32 first, count;
};

// Without slices, the whole of each surface, with what lies past its last slice.
void InitLevel(PassRecorder& passes, const HwlZuResource& resource, u32 mip, std::optional<SliceSpan> slices) {
  for (const auto& [flag, region, word] : SurfacesOf(resource, resource.Mip(mip))) {
    if (!resource.Has(flag)) continue;
    // Lets earlier dispatches finish first, so that their writes cannot land on top of this fill.
    passes.AwaitDispatches();
    // Slices 2 to 4 with 4096 bytes each cover the bytes from 8192 up to 20480, a fill of 12288.
    const u64 first = slices ? slices->first * region.sliceSize : 0;
    const u64 end = slices ? (u64{slices->first} + slices->count) * region.sliceSize : region.size;
    FillMetadata(passes, resource.MetadataAddress(region) + first, end - first, word);
  }
}

}  // namespace

void FillMetadata(PassRecorder& passes, GpuAddress address, u64 byteCount, u32 word, u32 keptBits) {
  if (passes.List().IsCopy()) {
    assert(keptBits == 0);
    constexpr u64 kMaxPiece = pm4::CopyWriter::kMaxDwordCopy;
    // One copy packet has a limited length, so longer ranges are cut into pieces, the last of
    // which takes the rest.
    for (u64 done = 0; done < byteCount; done += kMaxPiece) {
      passes.List().Copy().FillDwords(address + done, word, u32(std::min(byteCount - done, kMaxPiece)));
    }
    return;
  }
  const PassProgram program = keptBits ? PassProgram::ClearBufferMasked : PassProgram::ClearBuffer;
  // Counts whole dwords, so the range is expected to be a multiple of four bytes long.
  const u32 count = u32(byteCount / sizeof word);
  const ImageDescriptor view = passes.RawBuffer(address, count, sizeof word);
  passes.Dispatch(program, {count}, {view, view}, {word, word, word, word, FoldedRowWidth(program, count), keptBits});
}

void InitResourceMetadata(PassRecorder& passes, const HwlZuResource& resource, u32 subresource, u32 firstSlice,
                          u32 sliceCount) {
  if (subresource == ddi::kAllSubresources) {
    for (u32 mip = 0; mip < resource.Desc().mipCount; ++mip) InitLevel(passes, resource, mip, std::nullopt);
    return;
  }
  if (sliceCount == 0) return;
  const u32 mip = resource.Split(subresource).mip;
  // A request for all slices is widened to the whole region, which also covers the bytes past the
  // last slice.
  const bool isEverySlice = firstSlice == 0 && sliceCount >= resource.Desc().arraySize;
  InitLevel(passes, resource, mip, isEverySlice ? std::nullopt : std::optional(SliceSpan{firstSlice, sliceCount}));
}

HResult InitializeNewMetadata(Ddi12Device& device, std::span<const HwlZuResource* const> resources,
                              std::optional<u64> pagingFence) {
  constexpr u32 kPagingNode = 0;
  LockGuard guard(device.ResidencyLock());
  InternalQueue& queue = device.Internal(0);
  PassRecorder passes(device.Passes(0), queue.Begin());
  for (const HwlZuResource* resource : resources) InitResourceMetadata(passes, *resource, ddi::kAllSubresources);
  // The result is kept and not returned at once, so that the paging fence is waited for even when
  // closing fails. The wait must come before the submission, as the GPU would otherwise touch
  // memory that is not resident yet.
  const HResult closed = queue.Close();
  if (pagingFence) device.MemoryManager().Paging().WaitOnCpu(kPagingNode, *pagingFence);
  QOR_TRY(closed);
  return queue.SubmitAndWait();
}

void EliminateColorMetadata(PassRecorder& passes, const HwlZuResource& resource, GraphicsPass pass,
                            SubresourceRange range) {
  for (u32 subresource = range.first; subresource <= range.last; ++subresource) {
    const SubresourceIndex index = resource.Split(subresource);
    // Levels without compression in use have nothing to write out. Resources that lack compression
    // altogether are not skipped, since the pass may concern other metadata.
    if (resource.Has(LayoutFlag::Compression) && !IsCompressedLevel(resource, index.mip)) continue;
    const MipLayout& mip = resource.Mip(index.mip);
    // A level of a volume is one subresource but needs a draw for each depth slice: a depth of 4
    // makes 4 draws.
    for (u32 z = 0; z < mip.depth; ++z) {
      const RenderTargetView target =
          BuildRenderTargetView(passes.List().Device(), TargetViewOf(resource, {index.mip, index.slice + z}));
      // Not predicated, because later work relies on the expanded contents whatever the
      // application's predicate says.
      passes.Draw({pass, resource.Desc().sampleCount, AreaOf(mip), {&target, 1}, {}, Predicated::No});
    }
  }
}

void ExpandFragmentMask(PassRecorder& passes, const HwlZuResource& resource, SubresourceRange range) {
  using enum PassProgram;
  const ResourceLayout& layout = resource.Layout();
  const MipLayout& mip = resource.Mip(0);
  const u32 fragments = 1u << layout.log2Fragments;
  const PassProgram program = fragments >= 8 ? ExpandFragments8 : fragments == 4 ? ExpandFragments4 : ExpandFragments2;
  const u64 identity = IdentityFragmentMask(layout);
  // Multisampled resources have a single mip level, so a subresource number of the first plane is
  // also the slice number, and level 0 is the only one.
  for (u32 slice = range.first; slice <= range.last; ++slice) {
    const ImageDescriptor colors = BuildImageDescriptor(RawImageViewOf(resource, {.slice = slice}));
    const ImageDescriptor masks =
        BuildImageDescriptor({.resource = &resource,
                              .format = RawFormatOf(mip.fragmentMask.BitsPerPixel() / 8),
                              .firstSlice = slice,
                              .flags = ImageViewFlag::SingleMip | ImageViewFlag::FragmentMask});
    // The program also receives the identity mask, because afterwards each sample has to name the
    // fragment of its own number.
    passes.Dispatch(program, {u32(mip.width), mip.height}, {colors, colors, masks, masks},
                    {Low32(identity), High32(identity), MaskBitsPerSample(layout)}, Predicated::No);
  }
}

void DecompressDepth(PassRecorder& passes, const HwlZuResource& resource, SubresourceRange range,
                     Flags<ddi::DepthStencilPlane> planes) {
  for (u32 subresource = range.first; subresource <= range.last; ++subresource) {
    const SubresourceIndex index = resource.Split(subresource);
    // The view is limited to the requested planes, so depth and stencil can be decompressed
    // separately. The draw has no colour target and covers the whole level.
    const DepthStencilView target =
        BuildDepthStencilView(passes.List().Device(), TargetViewOf(resource, index), planes);
    passes.Draw({GraphicsPass::DecompressDepth,
                 resource.Desc().sampleCount,
                 AreaOf(resource.Mip(index.mip)),
                 {},
                 target,
                 Predicated::No});
  }
}

}  // namespace qor
