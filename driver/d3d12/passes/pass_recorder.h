// Records the driver's own dispatches and draws. Their descriptors and constants go into the list's embedded data, and
// a pass whose pipeline cannot be made fails the list.
#pragma once

#include <algorithm>

#include "driver/d3d12/cmdlist/hwl_command_list.h"
#include "driver/d3d12/passes/pass_context.h"

namespace qor {

using PassViews = std::initializer_list<ImageDescriptor>;

struct DrawPass {
  GraphicsPass pass;
  u32 sampleCount;
  ddi::Rect area;
  std::span<const RenderTargetView> targets;
  DepthStencilView depthStencil;
  Predicated predicated = Predicated::Yes;
};

class PassRecorder {
 public:
  PassRecorder(InternalPassContext& context, HwlZuCmdList& list) : context_(context), list_(list) {}

  InternalPassContext& Context() const { return context_; }
  HwlZuCmdList& List() const { return list_; }

  void Dispatch(PassProgram program, Extent3D threads, PassViews views, pm4::Dwords constants,
                Predicated predicated = Predicated::Yes);
  // One rectangle over the area.
  void Draw(const DrawPass& draw, PassViews views = {}, pm4::Dwords constants = {});
  // Between two dispatches of which the second may touch what the first did.
  void AwaitDispatches();

  // The views, then the descriptor of the constants, which is the second table, and then the constants.
  static constexpr u32 TablesDwords(size_t viewCount, size_t constantCount) {
    return u32((viewCount + 1) * std::tuple_size_v<ImageDescriptor> + AlignUp(constantCount, kVectorDwords));
  }
  void WriteTables(const CommandStreams::EmbeddedData& memory, PassViews views, pm4::Dwords constants) const;

  // Raw views: unsigned integers of an element's size, which is a power of two of at most 16 bytes.
  ImageDescriptor RawBuffer(GpuAddress address, u64 elementCount, u32 elementBytes) const;

 private:
  static constexpr u32 kVectorDwords = 4;

  // Answers the arguments of the two root parameters.
  std::array<GpuAddress, 2> EmbedTables(PassViews views, pm4::Dwords constants);
  void Bind(PipelineStage stage, const std::array<GpuAddress, 2>& tables);

  InternalPassContext& context_;
  HwlZuCmdList& list_;
};

// The size of what a plane stores for each texel or block.
u32 ElementBytesOf(const HwlZuResource& resource, u32 plane);
ViewFormat RawFormatOf(u32 elementBytes);
// Programs address these as volumes: true volumes, and a multisampled slice, whose samples are its depth.
bool IsAddressedAsVolume(const HwlZuResource& resource);
// All of a level from `first.slice` on, with its padding. An element of 12 bytes is three texels.
ImageView RawImageViewOf(const HwlZuResource& resource, SubresourceIndex first);

// Only the first level of a resource is laid out in tiles, and tiles of single elements are rows.
std::optional<SwizzledTiles> StandardSwizzleOf(const HwlZuResource& resource, u32 mip);

// Of an array, or of a volume's level.
inline u32 SliceCountOf(const HwlZuResource& resource, u32 mip) {
  return resource.Desc().arraySize * resource.Mip(mip).depth;
}
// The slices of a view that its resource has: none for a view that starts past them.
inline u32 SliceCountOf(const TargetView& view) {
  const u32 all = SliceCountOf(*view.resource, view.mip);
  return std::min(std::max(view.sliceCount, 1u), all - std::min(view.firstSlice, all));
}
inline ddi::Rect AreaOf(const MipLayout& mip) { return {0, 0, i32(mip.width), i32(mip.height)}; }
// A view of one slice in the resource's own format.
TargetView TargetViewOf(const HwlZuResource& resource, SubresourceIndex index);

}  // namespace qor
