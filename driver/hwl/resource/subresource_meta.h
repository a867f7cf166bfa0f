// The compression metadata that a subresource of a depth-stencil or render target keeps beside its texels: each object
// owns (or shares) one allocation, and writes the registers that point the hardware at it.
#pragma once

#include <array>
#include <optional>

#include "common/flags.h"
#include "driver/device/subresource.h"
#include "driver/hwl/resource/hwl_surface_addressing_client.h"
#include "driver/memory/gpu_allocation.h"
#include "driver/shader/stage_code.h"
#include "interface/result.h"

namespace qor {

class CmdStream;
class HwlCmdBuffer;
class HwlDevice;
class HwlSubresource;

// What a fast clear stores: the values that stand for every texel until the metadata is expanded.
struct DepthStencilClearValues {
  float depth = 0;
  u8 stencil = 0;
};

class HwlSubresourceMeta {
 public:
  HwlSubresourceMeta(HwlDevice& device, HwlSubresource& parent) : device_(device), parent_(parent) {}
  HwlSubresourceMeta(const HwlSubresourceMeta&) = delete;
  HwlSubresourceMeta& operator=(const HwlSubresourceMeta&) = delete;
  virtual ~HwlSubresourceMeta() = default;

  // Creates the object's memory for the first slice of an array's level, and for every other subresource; a later
  // slice shares the first one's memory, from its own slice on.
  virtual HResult Init();
  // The bits that a base-address register ORs into the metadata's address.
  virtual u32 AddressBits() const;

  GpuAllocation* Allocation() const { return memory_; }
  u64 GpuAddress() const { return gpuAddress_; }
  // The bytes of this subresource's metadata: one slice's of an array, the whole allocation's otherwise.
  u64 Size() const { return size_; }
  bool OwnsMemory() const { return ownsMemory_; }

 protected:
  virtual HResult CreateMemory() = 0;
  // The object of the same kind that the first slice of this subresource's level keeps, if any.
  virtual const HwlSubresourceMeta* FirstSliceCounterpart(const HwlSubresource& first) const = 0;
  // Takes the layout that the first slice's object computed for the whole array.
  virtual void AdoptLayout(const HwlSubresourceMeta& first) = 0;
  virtual bool AllowsCompression() const { return false; }

  // `sliceBytes` is the metadata of one slice of an array.
  HResult CreateMetadataMemory(u32 alignment, u64 size, u64 sliceBytes);
  // Fills the whole allocation with `value` and waits until the GPU has done so.
  HResult ClearMemory(u8 value);
  // The dword `offset` bytes into this subresource's metadata, once the GPU is done with it; empty when it cannot be
  // mapped.
  std::optional<u32> ReadWord(u64 offset) const;

  HwlDevice& device_;
  HwlSubresource& parent_;

 private:
  void ShareMemory(const HwlSubresourceMeta& first);

  AllocationPtr allocation_;
  GpuAllocation* memory_ = nullptr;  // the own allocation, or the first slice's
  u64 size_ = 0;
  u64 sliceBytes_ = 0;
  u64 gpuAddress_ = 0;
  bool ownsMemory_ = false;
};

enum class HierDepthFlag : u32 {
  SmallSurface = 1 << 0,      // the control word's small-block mode
  DepthAboveTenth = 1 << 1,   // set at init; after a clear of both planes, whether the depth is above 0.1
  DepthCompression = 1 << 2,  // off: the depth plane is written uncompressed
  StencilCompression = 1 << 3,
  NoStencil = 1 << 4,  // the format keeps no stencil, so there is no hierarchical stencil either
  LargeSurface = 1 << 5,
  ExpandedClear = 1 << 6,
  UncommonDepthClear = 1 << 7,  // the depth clear value is neither 0 nor 1
  StencilClearNonZero = 1 << 8,
};
QOR_FLAGS(HierDepthFlag)

class HwlHierDepthMeta final : public HwlSubresourceMeta {
 public:
  using HwlSubresourceMeta::HwlSubresourceMeta;

  // The register writes need this much room, and one allocation entry.
  static constexpr u32 kRegisterDwords = 9;

  HResult Init() override;
  u32 AddressBits() const override;

  void WriteRegisters() const;
  // Whether the record clears the whole subresource in a way the metadata can take; `depth` and `stencil` then say
  // which planes it clears.
  bool CanFastClear(const ClearRecord& record, bool& depth, bool& stencil) const;
  bool PrepareClear(const ClearRecord& record, bool& depth, bool& stencil);
  // Takes the clear values of another subresource whose texels were copied in.
  void RestoreClearValues(const HwlHierDepthMeta& source);
  // At draw time: after a fast clear the hierarchical stencil learns what the stencil operations may do.
  void UpdateStencilState();

  Flags<HierDepthFlag> HierFlags() const { return flags_; }
  // The sample code that the depth info register takes, three bits.
  u32 SampleCode() const { return sampleCode_; }
  const DepthStencilClearValues& ClearValues() const { return clear_; }
  bool FastCleared() const { return fastClear_; }
  // The clear was written into the texels instead.
  void ForgetFastClear() { fastClear_ = false; }
  u32 Control() const { return control_; }
  u32 Zones() const { return zones_; }

 private:
  HResult CreateMemory() override;
  const HwlSubresourceMeta* FirstSliceCounterpart(const HwlSubresource& first) const override;
  void AdoptLayout(const HwlSubresourceMeta& first) override;
  bool AllowsCompression() const override;

  void ChooseSurfaceMode();
  void PlaceZones();
  bool IsBoundAsDepthTarget() const;
  void WriteStencilWords() const;

  u32 address_ = 0;  // in units of 256 bytes
  u32 control_ = 0;
  u32 zones_ = 0;
  DepthStencilClearValues clear_;
  u32 stencilA_ = 0;
  u32 stencilB_ = 0;
  Flags<HierDepthFlag> flags_;
  u32 sampleCode_ = 0;
  bool fastClear_ = false;
};

// The colour metadata: what a fast clear stores is the clear colour packed in the target's format, which the colour
// block writes into every texel of a cleared slice when it next reads or writes the target.
class HwlColorMeta : public HwlSubresourceMeta {
 public:
  using HwlSubresourceMeta::HwlSubresourceMeta;

  // Whether the record clears the whole subresource, one slice of it, in a format whose colour the clear words hold.
  bool CanFastClear(const ClearRecord& record);
  // Keeps the record's colour in the clear words when the metadata can take the clear, and has a bound target read
  // them from now on.
  virtual bool PrepareClear(const ClearRecord& record);
  // Into the registers of the colour target whose view is on the subresource, where one is bound.
  void WriteClearWords() const;
  // Takes the clear of another subresource whose texels were copied in.
  void TakeClear(const HwlColorMeta& source);
  // An expansion wrote the clear into the texels.
  void ForgetClear() { clearEligible_ = false; }
  // Whether the metadata of a slice still holds the last fast clear. The colour block writes a cleared slice's clear
  // into its texels the first time it reads or writes the slice, and marks the slice expanded. Waits for the GPU;
  // empty when the metadata cannot be read.
  std::optional<bool> HoldsClear(u32 slice) const;

  bool ClearEligible() const { return clearEligible_; }
  const std::array<u32, 2>& ClearWords() const { return clearWords_; }
  // The whole clear that the clear words hold, as it was asked for.
  const ClearRecord& LastClear() const { return lastClear_; }

 protected:
  void WriteClearWords(HwlCmdBuffer& stream, u32 target) const;
  // Whether the first word of a slice's metadata marks the slice cleared, as the colour block reads it.
  virtual bool MarksCleared(u32 firstWord) const = 0;
  // The bytes from one depth slice's metadata to the next's, as the colour block steps over them.
  virtual u64 SliceStride() const = 0;
  // The record cannot be a fast clear.
  bool Refuse() {
    clearEligible_ = false;
    return false;
  }

 private:
  bool clearEligible_ = false;
  std::array<u32, 2> clearWords_{};
  ClearRecord lastClear_;
};

// A word of each slice says whether the slice is cleared; the hardware reads it as a clear mask of 128 x 128 blocks.
class HwlClearMaskMeta final : public HwlColorMeta {
 public:
  using HwlColorMeta::HwlColorMeta;

  // Two register writes, an allocation entry, and the two clear words.
  static constexpr u32 kRegisterDwords = 6;

  HResult Init() override;
  u32 AddressBits() const override;
  void WriteRegisters(u32 target) const;
  // Every block reads as its texels again, once the GPU has run what is recorded before.
  HResult MarkExpanded() { return ClearMemory(kExpanded); }

  u32 SliceWord() const { return sliceWord_; }
  u32 BaseWord() const { return baseWord_; }
  // Whether the colour block addresses the mask in rows rather than in the target's tiles. Every mask made here lies in
  // tiles.
  bool LinearMask() const { return linearMask_; }

 private:
  HResult CreateMemory() override;
  const HwlSubresourceMeta* FirstSliceCounterpart(const HwlSubresource& first) const override;
  void AdoptLayout(const HwlSubresourceMeta& first) override;
  // A fast clear fills the slice's mask with zeros.
  bool MarksCleared(u32 firstWord) const override { return firstWord == 0; }
  u64 SliceStride() const override { return u64{sliceWord_ + 1} * kBlockBytes; }

  static constexpr u32 kBlockBytes = 128;  // of the mask, each standing for a block of the target

  static constexpr u8 kExpanded = 0xFF;

  u32 sliceWord_ = 0;  // the blocks of a slice, less one
  u32 baseWord_ = 0;   // in units of 256 bytes
  bool linearMask_ = false;
};

// Which fragment each sample of a pixel keeps, a few bits per sample. The colour block keeps it by itself; a depth
// target's starts as the identity, each sample its own fragment.
class HwlFragmentMaskMeta final : public HwlSubresourceMeta {
 public:
  using HwlSubresourceMeta::HwlSubresourceMeta;

  // Two register writes and an allocation entry.
  static constexpr u32 kRegisterDwords = 6;
  static constexpr u32 kDescriptorDwords = 8;

  HResult Init() override;
  void WriteRegisters(u32 target) const;
  // The descriptor through which the shaders of `stage` read the fragments of the view in `slot`, with the clear
  // mask's entry after it when the samplers read that too.
  void Bind(u32 slot, StageCode stage);
  void AddReferences(CmdStream& stream) const;

  // Whether what the GPU wrote to the samples has been resolved into the texels that a plain read expects.
  bool Resolved() const { return resolved_; }
  void SetResolved(bool resolved) { resolved_ = resolved; }
  const FragmentMaskLayout& Layout() const { return layout_; }
  u32 SliceWord() const { return sliceWord_; }
  const std::array<u32, kDescriptorDwords>& Descriptor() const { return descriptor_; }
  // The samples and fragments of the parent, as the addressing lays the mask out for them.
  u32 Samples() const;
  u32 Fragments() const;
  // The bits that each sample takes, and the value that gives each sample its own fragment.
  static u32 BitsPerSample(u32 samples, u32 fragments);
  static u64 IdentityPattern(u32 samples, u32 fragments);
  // The image format through which the shaders read a mask of that many samples and fragments.
  static u32 DescriptorFormat(u32 samples, u32 fragments);

 private:
  HResult CreateMemory() override;
  const HwlSubresourceMeta* FirstSliceCounterpart(const HwlSubresource& first) const override;
  void AdoptLayout(const HwlSubresourceMeta& first) override;
  void BuildDescriptor();
  void RefreshDescriptorAddresses();
  const HwlClearMaskMeta* ReadableClearMask() const;

  FragmentMaskLayout layout_;
  u32 sliceWord_ = 0;  // the tiles of 64 elements in a slice, less one
  std::array<u32, kDescriptorDwords> descriptor_{};
  bool resolved_ = true;
};

enum class CompressedColorEnable : u32 {
  Enabled = 1 << 0,
  ZeroOrOneClears = 1 << 1,  // a fast clear takes only 0 and 1 in each channel, which the keys hold
};
QOR_FLAGS(CompressedColorEnable)

// A key for each block of the target says how its texels are compressed, or that they are a fast clear's.
class HwlCompressedColorMeta final : public HwlColorMeta {
 public:
  using HwlColorMeta::HwlColorMeta;

  // Two register writes, an allocation entry, and the two clear words.
  static constexpr u32 kRegisterDwords = 6;

  HResult Init() override;
  // A clear restricted to 0 and 1 refuses any other colour.
  bool PrepareClear(const ClearRecord& record) override;
  void WriteRegisters(u32 target, u32 addressBits) const;
  // Every key reads as its texels again, once the GPU has run what is recorded before.
  HResult MarkExpanded() { return ClearMemory(kExpanded); }

  Flags<CompressedColorEnable> Enables() const { return enables_; }
  bool Enabled() const { return enables_.Has(CompressedColorEnable::Enabled); }
  u32 ControlWord() const { return control_; }
  const CompressedColorLayout& Layout() const { return layout_; }

 private:
  HResult CreateMemory() override;
  const HwlSubresourceMeta* FirstSliceCounterpart(const HwlSubresource& first) const override;
  void AdoptLayout(const HwlSubresourceMeta& first) override;
  // Every key but the expanded one stands for a clear.
  bool MarksCleared(u32 firstWord) const override { return firstWord != kExpanded * 0x01010101u; }
  u64 SliceStride() const override { return layout_.sliceSize; }

  static constexpr u8 kExpanded = 0xFF;

  CompressedColorLayout layout_;
  Flags<CompressedColorEnable> enables_;
  u32 control_ = 0;
  u32 addressWord_ = 0;
};

}  // namespace qor
