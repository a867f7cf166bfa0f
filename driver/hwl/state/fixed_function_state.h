// The state that maps straight onto registers or descriptors, held as the values that those are to have. The device's
// operations keep the images current; the draw-time commit decides when the registers are written.
#pragma once

#include <array>

#include "driver/device/device_objects.h"
#include "driver/hwl/cmd_buffer.h"
#include "interface/dxgi_format.h"

namespace qor {

class HwlDevice;
class Resource;
struct SettingsBlock;

inline constexpr u32 kViewportSlots = 16;

// A buffer descriptor's four dwords.
using BufferDescriptor = std::array<u32, 4>;

class HwlInputAssembly {
 public:
  static constexpr u32 kVertexBufferSlots = 32;
  static constexpr StreamRoom kEmitRoom{{10}, 2};
  static constexpr u32 kReferenceEntries = 2 * (kVertexBufferSlots + 1);

  explicit HwlInputAssembly(HwlDevice& device);

  void SetIndexBuffer(Resource* resource, DxgiFormat format, u32 offset);
  // Writes the index buffer.
  void Emit();
  void WriteIndexType();
  // Keeps the resource and its allocation even where the offset leaves nothing to read.
  void SetVertexBuffer(Resource* resource, u32 offset, u32 stride, u32 slot);
  void ReferenceVertexBuffer(u32 slot);
  // Writes the vertex buffers too.
  void ResetAll();
  void AddReferences(CmdStream& stream) const;

  const BufferDescriptor& Descriptor(u32 slot) const { return vertexBuffers_[slot].descriptor; }
  Resource* VertexBuffer(u32 slot) const { return vertexBuffers_[slot].resource; }
  // Where the binding starts; the allocation stays when the offset leaves nothing to read.
  GpuLocation VertexStart(u32 slot) const { return vertexBuffers_[slot].start; }
  u32 VertexOffset(u32 slot) const { return vertexBuffers_[slot].offset; }
  u32 IndexCount() const { return indexCount_; }
  u32 RestartIndex() const { return restartIndex_; }

 private:
  struct VertexBinding {
    Resource* resource = nullptr;
    GpuLocation start;
    u32 offset = 0;
    BufferDescriptor descriptor{};
  };

  HwlDevice& device_;
  u32 restartIndex_ = UINT16_MAX;
  GpuLocation indices_;
  u32 indexCount_ = 0;
  pm4::IndexType indexType_ = pm4::IndexType::Uint16;
  bool restartIndexChanged_ = true;
  std::array<VertexBinding, kVertexBufferSlots> vertexBuffers_;
};

// Each viewport's transform, its depth range, and the guard band that suits them all.
class HwlViewportState {
 public:
  // A viewport's scale and offset of x, y and z, as the registers hold them.
  struct Transform {
    float xScale, xOffset, yScale, yOffset, zScale, zOffset;
  };
  // How far the guard band reaches beyond the viewport, in units of its half size.
  struct GuardBand {
    float horizontal = 1, vertical = 1;
  };

  explicit HwlViewportState(HwlDevice& device);

  // Recomputes every viewport up to the range's end, so that the smallest guard band covers them all.
  void Compute(u32 first, u32 count);
  void Clear(u32 first, u32 count);
  void WriteViewports(u32 first, u32 count);
  void WriteGuardBand();
  void WriteAll();

  const Transform& TransformOf(u32 viewport) const { return transforms_[viewport]; }
  GuardBand FirstGuardBand() const { return first_; }
  GuardBand SmallestGuardBand() const { return smallest_; }
  bool ViewportIndexWritten() const { return viewportIndexWritten_; }
  void SetViewportIndexWritten(bool written) { viewportIndexWritten_ = written; }

 private:
  HwlDevice& device_;
  std::array<Transform, kViewportSlots> transforms_{};
  std::array<std::array<float, 2>, kViewportSlots> depthRanges_{};  // nearest, farthest
  std::array<u32, 4> guardBandWords_;                               // as registers 0xA2FA-0xA2FD hold them
  GuardBand first_;
  GuardBand smallest_;
  bool viewportIndexWritten_ = false;
};

// Each scissor in two forms: cut by its viewport alone, and by its viewport and its rectangle.
class HwlScissorState {
 public:
  struct Corners {
    u32 topLeft;
    u32 bottomRight;
  };
  struct Rect {
    i32 left, top, right, bottom;
  };

  HwlScissorState();

  void SetViewportPair(u32 index, const Rect& rect);
  void SetScissoredPair(u32 index, const Rect& rect);
  void SetScissorEnable(bool enable) { scissorEnable_ = enable; }
  bool ScissorEnable() const { return scissorEnable_; }
  // The pair that the rasterizer is to use.
  const Corners& Pair(u32 index) const { return scissorEnable_ ? scissored_[index] : viewportOnly_[index]; }
  const Corners& ViewportPair(u32 index) const { return viewportOnly_[index]; }
  const Corners& ScissoredPair(u32 index) const { return scissored_[index]; }
  void WritePair(HwlCmdBuffer& stream, u32 index) const;
  void WriteAll(HwlCmdBuffer& stream) const;

 private:
  std::array<Corners, kViewportSlots> scissored_;
  std::array<Corners, kViewportSlots> viewportOnly_;
  bool scissorEnable_ = false;
};

// The registers to which several pieces of bound state contribute fields.
struct HwlRasterState {
  void Init(const SettingsBlock& settings);
  void WriteAll(HwlCmdBuffer& stream) const;
  void WriteSampleState(HwlCmdBuffer& stream) const;

  u32 restartEnable = 1;
  u32 colorControl = 0;
  u32 countControl = 0;
  u32 depthRenderOverride = 0;
  u32 shadingControl = 0;
  u32 coverageControl = 0;
  u32 multisampleControl = 0;
  std::array<u32, 2> centroidPriority{0x76543210, 0xFEDCBA98};  // a nibble for each sample
  std::array<u32, 16> sampleLocations{};
};

// Unbinds every colour target and the depth target.
void WriteNullTargets(HwlCmdBuffer& stream);

}  // namespace qor
