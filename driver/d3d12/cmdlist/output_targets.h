// Where a command list's draws land: colour and depth targets, viewports and scissors.
#pragma once

#include "driver/d3d12/cmdlist/command_streams.h"
#include "driver/d3d12/cmdlist/target_views.h"

namespace qor {

inline constexpr u32 kColorTargetCount = 8;
inline constexpr u32 kViewportCount = 16;

class OutputTargets {
 public:
  explicit OutputTargets(CommandStreams& list) : list_(list) {}

  void Reset();
  // The slots beyond `targets` are unbound.
  void BindRenderTargets(std::span<const RenderTargetView> targets);
  void BindDepthStencil(const DepthStencilView& target);
  // After a fast clear, brings the clear registers of the targets that show the resource up to date.
  void ReloadClearValues(const HwlZuResource& resource);

  // `disabledCount` more follow those given.
  void SetViewports(std::span<const ddi::Viewport> viewports, u32 disabledCount = 0);
  void SetScissorRects(std::span<const ddi::Rect> rects, u32 disabledCount = 0);
  void SetBlendFactor(std::span<const float, 4> factor);
  // Without a reference only the masks change.
  void SetStencilRef(std::optional<u8> reference, u8 readMask, u8 writeMask);

 private:
  void BindRenderTarget(CommandStreams::Packets& out, u32 slot, const RenderTargetView& target);
  void LoadColorClearValue(CommandStreams::Packets& out, u32 slot);
  void LoadDepthClearValue(CommandStreams::Packets& out);
  bool NeedsDepthFlush(const TargetView& next) const;

  CommandStreams& list_;
  std::array<TargetView, kColorTargetCount> colorTargets_;
  TargetView depthTarget_;
};

}  // namespace qor
