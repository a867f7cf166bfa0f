// The hardware layer's views. Each turns the core's view description once into what the GPU reads: the registers of a
// colour or depth target, or the descriptor of a shader-resource or unordered-access view; binding writes them.
#pragma once

#include <array>
#include <span>

#include "driver/device/view_object.h"
#include "driver/hwl/cmd_buffer.h"
#include "driver/hwl/tables/resource_table.h"
#include "driver/pm4/register_fields.h"
#include "driver/shader/stage_code.h"

namespace qor {

class HwlFragmentMaskMeta;
class HwlSubresourceMeta;

class HwlDevice;
class Resource;

// Of render-target views: the view is an unordered-access view of the resource.
inline constexpr ViewFlag kUnorderedAccessFlag = ViewFlag::UnorderedAccess;
// Of buffer views: the elements are bytes, read and written a dword at a time.
inline constexpr ViewFlag kRawBufferFlag = ViewFlag::RawBuffer;
// Of unordered-access buffer views: the view has a hidden counter, whose initial count each set may give.
inline constexpr ViewFlag kCounterFlag = ViewFlag::AlwaysRebind;

// A polygon-offset or colour bias that binding hands the device; true when the device's value changed. Either being
// NaN counts as a change.
bool TakeBias(float& current, float candidate);

class HwlDepthStencilView final : public ViewObject {
 public:
  static constexpr u32 kBindDwords = 12 + 15 * 3;
  // A hierarchical-depth object's registers and the two clear values.
  static constexpr u32 kHierDepthDwords = 9 + 2 * 3;

  explicit HwlDepthStencilView(CoreDevice& device) : ViewObject(device, ViewKind::DepthStencil) {}

  HResult InitHardware() override;
  // Answers whether the device's polygon-offset scale changed.
  bool Bind(float& polygonOffsetScale);
  void SetCompressionFlags(bool depth, bool stencil);
  void AddReferences();
  void AddAllReferences();
  // The subresource of the view's first slice; null for a view past the resource's end.
  Subresource* Viewed() const;

  u32 DepthInfo() const { return depthInfo_; }
  u32 StencilInfo() const { return stencilInfo_; }
  u32 DepthView() const { return depthView_; }
  u32 DepthSize() const { return depthSize_; }
  u32 DepthSlice() const { return depthSlice_; }
  u32 DepthTiling() const { return depthTiling_; }
  u32 DepthBiasFormat() const { return depthBiasFormat_; }
  float PolygonOffsetScale() const { return polygonOffsetScale_; }

 private:
  void ComputeBaseAddresses();
  void DescribeHierDepth(const Subresource& subresource);
  void WriteHierDepth(HwlCmdBuffer& stream);

  u32 depthReadBase_ = 0, depthWriteBase_ = 0;
  u32 stencilReadBase_ = 0, stencilWriteBase_ = 0;
  u32 depthSize_ = 0;
  u32 depthSlice_ = 0;
  u32 depthView_ = 0;
  u32 depthInfo_ = 0;
  u32 depthTiling_ = 0;
  u32 stencilInfo_ = 0;
  u32 renderControl_ = 0;
  u32 renderOverride2_ = 0;
  std::array<u32, 2> screenScissor_{};  // the top-left and the bottom-right corner
  u32 depthBiasFormat_ = 0;
  float polygonOffsetScale_ = 0;
};

// With no depth target bound.
void WriteNullDepth(HwlCmdBuffer& stream);

class HwlColorTargetView final : public ViewObject {
 public:
  explicit HwlColorTargetView(CoreDevice& device) : ViewObject(device, ViewKind::RenderTarget) {}

  HResult InitHardware() override;
  // Into output-merger slot `slot`. Answers whether the device's colour bias changed.
  bool Bind(u32 slot, float& colorBias);
  void AddReferences();
  void AddAllReferences();

  // The export format that suits the target: `blends`, the shader's request for full precision, whether the blend
  // reads the source's alpha, and alpha-to-coverage on target 0.
  pm4::ColorExportFormat ChooseExportFormat(bool blends, bool fullPrecision, bool readsSourceAlpha,
                                            bool alphaToCoverage) const;

  u32 Base() const { return base_; }
  u32 Pitch() const { return pitch_; }
  u32 Slice() const { return slice_; }
  u32 View() const { return view_; }
  u32 Info() const { return info_; }
  u32 Attributes() const { return attributes_; }
  u32 Extent() const { return extent_; }
  float Bias() const { return bias_; }
  Subresource& Viewed() const;

 private:
  // Which swizzles of the target the export's channels may take, for the choice of format.
  // How the channels of a one- or two-channel target are stored, as the choice of export format sees it.
  enum class SwapExportClass : u32 { None, SingleChannel, SingleChannelReversed, PairAlternate, Pair };

  u32 ComputeAddressBase(const Subresource& subresource) const;
  SwapExportClass GetSwapExportClass() const;

  u32 base_ = 0;
  u32 pitch_ = 0;
  u32 slice_ = 0;
  u32 view_ = 0;
  u32 info_ = 0;
  u32 attributes_ = 0;
  u32 extent_ = 0;  // width and height, for the target scissor
  u32 bindDwords_ = 0;
  u32 bindEntries_ = 0;
  float bias_ = 0;
  u32 bufferOffset_ = 0;  // bytes of the first element, of buffer views
};

// Leaves output-merger slot `slot` without a target; without any bound target the target scissor opens too.
void UnbindColorTarget(HwlCmdBuffer& stream, u32 slot, bool anyTargetBound);

// What the views that shaders read and write share: a descriptor of four or eight dwords.
class HwlShaderView : public ViewObject {
 public:
  static constexpr u32 kImageDwords = 8;
  static constexpr u32 kBufferDwords = 4;
  using Descriptor = std::array<u32, kImageDwords>;

  HwlShaderView(CoreDevice& device, ViewKind kind, u32 dwords) : ViewObject(device, kind), dwords_(dwords) {}

  std::span<const u32> Words() const { return std::span(descriptor_).first(dwords_); }
  // Answers the bytes copied.
  u32 CopyDescriptor(std::span<u32> destination) const;
  GpuAllocation* Allocation() const { return allocation_; }

  // Into the descriptor table of the stage's slot, and the references that the stream needs for it.
  virtual void Bind(StageCode stage, u32 slot) = 0;
  virtual void AddReferences(CmdStream& stream, StageCode stage, u32 slot) = 0;
  // Before the shaders read them: expands every viewed subresource that the samplers cannot read compressed.
  void ExpandSubresources();
  // The fragment masks of the view's slices, resolved where they are not yet.
  void ResolveSliceMetadata();

 protected:
  HwlDevice& Hwl() const;
  void WriteTableEntry(TableKind kind, u32 slot) const;

  Descriptor descriptor_{};
  GpuAllocation* allocation_ = nullptr;

 private:
  u32 dwords_;
};

class TextureShaderResourceView final : public HwlShaderView {
 public:
  explicit TextureShaderResourceView(CoreDevice& device)
      : HwlShaderView(device, ViewKind::ShaderResource, kImageDwords) {}

  HResult InitHardware() override;
  void Bind(StageCode stage, u32 slot) override;
  void AddReferences(CmdStream& stream, StageCode stage, u32 slot) override;
  void UpdateAddress();
  void SetFormat(DxgiFormat format);
  bool IsStencilView() const;

  // The 12-bit minimum-LOD field, rounded and saturated.
  static u32 MinLodField(float lod);

 protected:
  // The stencil of a depth-stencil resource is its second plane.
  u32 PlaneForFormat(const FormatInfo& resourceFormat) const override;

 private:
  static const HwlSubresourceMeta* MetadataOf(const Subresource& base);
  static bool ReadMetadata(const Subresource& base);
  bool ReadsFragmentMasks(StageCode stage, u32 slot) const;
  // The fragment mask of the view's first slice, where the shaders of the stage read it at the slot.
  HwlFragmentMaskMeta* FragmentMaskRead(StageCode stage, u32 slot) const;
  u32 MipCount() const;

  u32 referenceCount_ = 2;  // 3 with metadata
};

class BufferShaderResourceView final : public HwlShaderView {
 public:
  explicit BufferShaderResourceView(CoreDevice& device)
      : HwlShaderView(device, ViewKind::ShaderResource, kBufferDwords) {}

  HResult InitHardware() override;
  void Bind(StageCode stage, u32 slot) override;
  void AddReferences(CmdStream& stream, StageCode stage, u32 slot) override;
  void UpdateAddress();
  void SetOffset(u32 bytes);

 private:
  u32 RecordCount() const;

  u32 elementSize_ = 0;
  u32 offset_ = 0;
};

class TextureUnorderedAccessView final : public HwlShaderView {
 public:
  explicit TextureUnorderedAccessView(CoreDevice& device)
      : HwlShaderView(device, ViewKind::RenderTarget, kImageDwords) {}

  HResult InitHardware() override;
  void Bind(StageCode stage, u32 slot) override;
  void AddReferences(CmdStream& stream, StageCode stage, u32 slot) override;
};

class BufferUnorderedAccessView final : public HwlShaderView {
 public:
  explicit BufferUnorderedAccessView(CoreDevice& device)
      : HwlShaderView(device, ViewKind::RenderTarget, kBufferDwords) {}
  ~BufferUnorderedAccessView() override;

  HResult InitHardware() override;
  void Bind(StageCode stage, u32 slot) override;
  void AddReferences(CmdStream& stream, StageCode stage, u32 slot) override;
  // Copies the hidden count to `offset` bytes into the destination's memory, saving it from the chip first.
  [[nodiscard]] bool CopyCounter(Resource& destination, u32 offset);

  // Null without a counter.
  Resource* Counter() const { return counter_; }
  // Where the on-chip counter memory last took the count from.
  struct CounterSlot {
    StageCode stage = StageCode::Compute;
    u32 slot = kNoSlot;
  };
  static constexpr u32 kNoSlot = ~0u;
  CounterSlot& OnChipSlot() { return onChip_; }

 private:
  Resource* counter_ = nullptr;
  CounterSlot onChip_;
};

// Empty the slot of the stage's table.
void ClearShaderResourceSlot(HwlDevice& device, StageCode stage, u32 slot);
void ClearUnorderedAccessSlot(HwlDevice& device, StageCode stage, u32 slot);

}  // namespace qor
