// The state that maps straight onto registers, held as the values that those registers are to have.
#pragma once

#include <array>

#include "driver/hwl/cmd_buffer.h"

namespace qor {

class HwlDevice;
struct SettingsBlock;

inline constexpr u32 kViewportSlots = 16;

class HwlInputAssembly {
 public:
  static constexpr StreamRoom kEmitRoom{{10}, 2};

  explicit HwlInputAssembly(HwlDevice& device) : device_(device) {}

  // Writes the index buffer.
  void Emit();
  void WriteIndexType();
  // Writes the vertex buffers too.
  void ResetAll();

 private:
  HwlDevice& device_;
  GpuLocation indices_;
  u32 indexCount_ = 0;
  pm4::IndexType indexType_ = pm4::IndexType::Uint16;
  bool restartIndexChanged_ = true;
  std::array<u32, 4 * 32> vertexBufferDescriptors_{};
};

class HwlViewportState {
 public:
  HwlViewportState();

  void WriteAll(HwlCmdBuffer& stream) const;

 private:
  // The bits of floats.
  std::array<u32, 6 * kViewportSlots> transforms_{};   // the scale and offset of x, y and z
  std::array<u32, 2 * kViewportSlots> depthRanges_{};  // nearest, farthest
  std::array<u32, 4> guardBand_;
};

class HwlScissorState {
 public:
  HwlScissorState();

  void WriteAll(HwlCmdBuffer& stream) const;

 private:
  std::array<u32, 2 * kViewportSlots> corners_;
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
