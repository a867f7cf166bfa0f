// The places at which a generation's device may step in to work around a fault of its chips. Without a variant, each
// leaves things as they are.
#pragma once

#include "driver/device/surface_addressing_client.h"
#include "driver/hwl/cmd_buffer.h"

namespace qor {

struct DrawShape {
  u32 vertexCount = 0;  // 0 when only the GPU knows, as for the next
  u32 instanceCount = 0;
  bool indirect = false;
  bool hasGeometryShader = false;
  bool switchesAtEndOfInstance = false;
  u32 primitivesPerGroup = 0;
};

// Where a subresource lies in its resource.
struct SubresourcePlace {
  u32 mip = 0;
  u32 mipCount = 1;
  u32 slice = 0;
  u32 sliceCount = 1;
  u32 firstSwizzle = 0;  // of the first subresource, in the same plane
  bool isPaged = false;
};

class VariantHooks : public PacketHooks {
 public:
  // State.
  virtual void OnDepthControlWritten(u32 /*pixelShaderControl*/) {}
  virtual void OnSampleCountSet(u32 /*forcedSamples*/) {}
  // When a depth-stencil view is bound.
  virtual void SyncOnMetadataChange(bool /*hasMetadata*/) {}

  // Shader stages.
  virtual void AdjustStageEnable(u32& /*stageEnables*/, bool /*tessellation*/, bool /*geometry*/) const {}
  virtual void AdjustGroupLimit(u32& /*patches*/, bool /*geometry*/, u32 /*inputPoints*/, u32 /*outputPoints*/) const {}
  virtual void AdjustPrimitiveGrouping(u32& /*grouping*/, bool /*tessellation*/, bool /*geometry*/) const {}
  virtual void AdjustComputeProgramWord(u32& /*resources2*/, u32 /*threadsPerGroup*/) const {}
  virtual u32 AdjustHullLdsSize(u32 /*hullConfig*/, u32 size) const { return size; }
  virtual u32 AdjustGsLdsSize(u32 size) const { return size; }
  virtual void WriteLocalProgramWord2(u32 value) = 0;

  // Draws and dispatches.
  virtual void OnDrawStateWritten(const DrawShape&) {}
  // Whether the draw must run with the restart index enabled.
  virtual bool CheckDrawLimit(const DrawShape&) const { return false; }
  virtual void BeforeDispatch(u32 /*threadsPerGroup*/) {}
  virtual void AfterDispatch(u32 /*threadsPerGroup*/) {}

  // Surfaces.
  virtual void PadSurfaceLayout(const SubresourcePlace&, bool /*isLastMacroTiledMip*/, SurfaceLayoutInfo&) const {}
  virtual bool SupportsColorCompression() const { return true; }
  virtual bool TargetNeedsMetadata(bool /*hasMetadata*/) const { return true; }
  virtual u32 ClampForMode(u32 value, u32 /*mode*/) const { return value; }
  // Of a volume. True when the mode was one that had to be replaced.
  virtual bool RemapTileMode(DriverTileMode&) const { return false; }

 protected:
  ~VariantHooks() = default;

  virtual bool NeedsBackedNullBuffers() const { return false; }
};

}  // namespace qor
