// The devices of the three generations.
#pragma once

#include "driver/hwl/hwl_device.h"
#include "driver/hwl/variants/variant_words.h"

namespace qor {

// The workarounds that more than one generation needs.
class HwlVariantDevice : public HwlDevice {
 public:
  void AdjustPrimitiveGrouping(u32& grouping, bool tessellation, bool geometry) const override;
  void OnDrawStateWritten(const DrawShape& draw) override;
  void BeforeDispatch(u32 threadsPerGroup) override;
  void AfterDispatch(u32 threadsPerGroup) override;

 protected:
  // Takes the words by value, so that a derived device can adjust them before the overrides are
  // applied.
  HwlVariantDevice(DdiDevice& device, VariantWords words);

  // The enum type of the argument picks the word, so a flag cannot be looked up in the wrong one.
  bool Needs(ShaderWorkaround workaround) const { return words_.shader.Has(workaround); }
  bool Needs(MetadataWorkaround workaround) const { return words_.metadata.Has(workaround); }
  bool Needs(SurfaceWorkaround workaround) const { return words_.surface.Has(workaround); }
  bool Needs(DrawWorkaround workaround) const { return words_.draw.Has(workaround); }

 private:
  bool NeedsBackedNullBuffers() const override { return Needs(ShaderWorkaround::BackedNullBuffers); }
  // Both dispatch hooks ask this, which keeps the waits before and after a large group together.
  bool MustRunAlone(u32 threadsPerGroup) const;

  // Final once the constructor has applied the overrides; derived devices can read it only through
  // Needs().
  VariantWords words_;
};

// Families 120 and 125.
class HwlDeviceA final : public HwlVariantDevice {
 public:
  explicit HwlDeviceA(DdiDevice& device);

  void AdjustComputeProgramWord(u32& resources2, u32 threadsPerGroup) const override;
  u32 AdjustHullLdsSize(u32 hullConfig, u32 size) const override;
  u32 AdjustGsLdsSize(u32 size) const override;
  // With its flag set, one call puts three register writes in the stream instead of one.
  void WriteLocalProgramWord2(u32 value) override;
  bool SupportsColorCompression() const override;
  // Indirect draws count as small, since their vertex count is not known to the CPU.
  bool CheckDrawLimit(const DrawShape& draw) const override;
  bool CounterOffsetsCountQwords() const override { return Needs(DrawWorkaround::CounterShift); }
};

// Families 130 and 135.
class HwlDeviceB final : public HwlVariantDevice {
 public:
  explicit HwlDeviceB(DdiDevice& device);

  // Compares with the target of the previous call, so it must be called in the order in which the
  // targets are bound.
  void SyncOnMetadataChange(bool hasMetadata) override;
  bool TargetNeedsMetadata(bool hasMetadata) const override;
  u32 ClampForMode(u32 value, u32 mode) const override;
  bool RemapTileMode(DriverTileMode& mode) const override;

 private:
  // Starts false, so a first target without metadata causes no sync. It is kept up to date only on
  // chips that have SyncWhenMetadataEnds.
  bool lastTargetHadMetadata_ = false;
};

// Family 110.
class HwlDeviceC final : public HwlVariantDevice {
 public:
  explicit HwlDeviceC(DdiDevice& device);

  void OnDepthControlWritten(u32 pixelShaderControl) override;
  void OnSampleCountSet(u32 forcedSamples) override;
  void AdjustStageEnable(u32& stageEnables, bool tessellation, bool geometry) const override;
  // May lower the patch count but never raises it above what the caller passed, as long as that is
  // at least 1.
  void AdjustGroupLimit(u32& patches, bool geometry, u32 inputPoints, u32 outputPoints) const override;
  void AdjustPacketAddressMode(GpuAddress& address, GpuAllocation* allocation) override;
  void PadSurfaceLayout(const SubresourcePlace& place, bool isLastMacroTiledMip,
                        SurfaceLayoutInfo& layout) const override;
  void OnDrawStateWritten(const DrawShape& draw) override;
};

}  // namespace qor
