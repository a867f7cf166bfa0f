// The immutable pipeline states of the layered road as the values of the registers that they set, computed once when
// the core has filled their descriptions, and written whenever the state is bound or a buffer begins.
#pragma once

#include <array>
#include <span>

#include "driver/device/state_objects.h"
#include "driver/hwl/cmd_buffer.h"
#include "driver/shader/stage_code.h"

namespace qor {

class HwlDevice;

// Buffer and image descriptors are four or eight dwords; samplers four.
using SamplerWords = std::array<u32, 4>;

// Of BlendRecord::switches.
inline constexpr BitField kAlphaToCoverageSwitch{0};

class HwlBlendState final : public BlendState {
 public:
  static constexpr u32 kTargets = BlendRecord::kTargets;
  static constexpr StreamRoom kWriteRoom{
      {pm4::SetRegsDwords(kTargets) + 4 * pm4::SetRegsDwords(1) + pm4::SetRegsDwords(4) + pm4::SetRegsDwords(2)}};

  using BlendState::BlendState;

  // The device's set-blend-state operation keeps the constant colour here, the draw-time commit the sample mask.
  void SetBlendFactor(const std::array<u32, 4>& factor) { blendFactor_ = factor; }
  void SetSampleMask(u32 mask) { sampleMask_ = {mask, mask}; }
  void WriteRegisters(HwlCmdBuffer& stream) const;

  // Nibble i: the channels that target i writes.
  u32 WriteMask() const { return writeMask_; }
  // Target 0 blends with a second source colour; target 1 is then on in hardware for it.
  bool IsDualSource() const { return dualSource_; }
  bool AlphaToCoverage() const { return kAlphaToCoverageSwitch.Get(Desc().switches) != 0; }
  bool IsEnabled(u32 target) const { return Desc().targets[target].blendEnable == 1; }
  // The colour-information codes of target i: which reads of the destination the hardware may skip, and when the
  // blend leaves the destination as it is so that it may drop the pixel.
  u32 SkipReadCode(u32 target) const { return skipReadCodes_[target]; }
  u32 DiscardCode(u32 target) const { return discardCodes_[target]; }
  u32 ControlWord(u32 target) const { return controls_[target]; }

 private:
  HResult InitHardware() override;

  std::array<u32, kTargets> controls_{};
  std::array<u32, 4> blendFactor_{};
  u32 alphaToMask_ = 0;
  u32 writeMask_ = 0;
  std::array<u32, 2> sampleMask_{};
  std::array<u32, kTargets> skipReadCodes_{};
  std::array<u32, kTargets> discardCodes_{};
  bool dualSource_ = false;
};

class HwlRasterizerState final : public RasterizerState {
 public:
  static constexpr u32 kRegisterCount = 10;
  static constexpr StreamRoom kWriteRoom{{kRegisterCount * pm4::SetRegsDwords(1)}};

  using RasterizerState::RasterizerState;

  // `clipControl`: this state's clip control with the bits that the device decides at the draw.
  void WriteRegisters(HwlCmdBuffer& stream, u32 clipControl) const;

  u32 RasterControl() const { return rasterControl_; }
  u32 ClipControl() const { return clipControl_; }
  // Whether the application's scissor rectangles cut what is drawn.
  bool ScissorEnabled() const;

 private:
  HResult InitHardware() override;

  u32 rasterControl_ = 0;  // faces, fill and culling
  u32 scanControl_ = 0;
  u32 lineControl_ = 0;
  u32 lineWidth_ = 0;
  u32 clipControl_ = 0;
  u32 frontSlope_ = 0, frontOffset_ = 0;  // the bits of floats, the back face's the same
  u32 biasClamp_ = 0;
};

// The depth bounds test, as the device's extension operation sets it.
struct DepthBounds {
  bool enable = false;
  float minimum = 0;
  float maximum = 1;
};

class HwlDepthStencilState final : public DepthStencilState {
 public:
  static constexpr StreamRoom kBindRoom{
      {2 * pm4::SetRegsDwords(1) + pm4::SetRegsDwords(2) + pm4::SetRegsDwords(1) + pm4::SetRegsDwords(2)}};

  using DepthStencilState::DepthStencilState;

  // Bound with the device's stencil reference, which both faces compare against.
  void Bind(HwlCmdBuffer& stream, u32 stencilReference, const DepthBounds& bounds);

  u32 DepthControl() const { return depthControl_; }
  u32 StencilOps() const { return stencilOps_; }
  const std::array<u32, 2>& StencilMasks() const { return stencilMasks_; }

 private:
  HResult InitHardware() override;

  u32 depthControl_ = 0;
  u32 stencilOps_ = 0;
  std::array<u32, 2> stencilMasks_{};  // front, back
};

class HwlSampler final : public SamplerState {
 public:
  using SamplerState::SamplerState;

  const SamplerWords& Descriptor() const { return descriptor_; }
  // Copies the whole descriptor; answers the bytes copied.
  u32 CopyDescriptor(std::span<u32, 4> destination) const;
  // The descriptor with the device's colour-target bias added to the sampler's own, for the pixel stage.
  SamplerWords WithDeviceBias(float bias) const;
  // Writes the descriptor into the compute stage's sampler table without the custom border colour, which the compute
  // pipeline cannot reach while the device runs compute alone.
  void WriteNoBorder(u32 slot) const;
  // Whether its border colour is one of the device's table, which both top bits of descriptor word 3 name.
  bool UsesBorderTable() const;

  // The 14-bit two's-complement field of a LOD bias, saturated.
  static u32 LodBiasField(float bias);

 private:
  HResult InitHardware() override;
  u32 BuildBorderWord();

  SamplerWords descriptor_{};
};

// The dwords that an entry takes in its buffer's vertex: a gap's mask counts them rather than naming them.
u32 StreamOutComponentCount(const StreamOutputDecl::Entry& entry);

// The registers of a geometry shader's stream-output declaration. The vertex and domain instances compiled to write
// it go with it.
class HwlStreamOutState {
 public:
  static constexpr u32 kBuffers = StreamOutputRecord::kBuffers;
  static constexpr StreamRoom kWriteRoom{{5 * pm4::SetRegsDwords(1)}};

  explicit HwlStreamOutState(HwlDevice& device) : device_(device) {}
  HwlStreamOutState(const HwlStreamOutState&) = delete;
  HwlStreamOutState& operator=(const HwlStreamOutState&) = delete;
  ~HwlStreamOutState();

  // The copy's error, with nothing kept.
  HResult Init(const StreamOutputRecord* record);
  void WriteRegisters(HwlCmdBuffer& stream) const;

  const StreamOutputDecl& Decl() const { return decl_; }
  u32 BufferConfig() const { return bufferConfig_; }
  const std::array<u32, kBuffers>& Strides() const { return strides_; }  // in dwords

 private:
  HwlDevice& device_;
  StreamOutputDecl decl_;
  u32 bufferConfig_ = 0;
  std::array<u32, kBuffers> strides_{};
};

}  // namespace qor
