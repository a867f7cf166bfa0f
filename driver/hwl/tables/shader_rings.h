// The device-wide memory that shader stages need besides what the application binds: scratch memory, the rings between
// stages, and the two buffers of tessellation.
#pragma once

#include <optional>

#include "driver/hwl/tables/resource_table.h"
#include "driver/pm4/packets.h"
#include "driver/pm4/registers.h"

namespace qor {

class HwlCmdBuffer;
struct SettingsBlock;

// Also the ring's first slot in the table of rings.
enum class RingKind : u32 { GraphicsScratch = 0, ComputeScratch = 1, Export = 2, Geometry = 4, Factors = 9, Hull = 10 };

class ShaderRing {
 public:
  virtual ~ShaderRing() = default;

  // In dwords for each thread; of the hull ring, in buffers. It takes effect at the next update.
  void SetRequirement(u32 requirement) { requirement_ = requirement; }
  u32 Requirement() const { return requirement_; }
  // Has the next update get new memory, which holds `sizeBasis` dwords for each thread.
  void Resize(u32 sizeBasis);
  u32 SizeBasis() const { return sizeBasis_; }
  // Makes the ring's memory visible to the CPU, or no longer: memory that it has already is replaced at the next
  // update.
  void MakeCpuVisible(bool visible);

  // True when the descriptors were written anew. A ring that gets no memory describes none, and asks for it again at
  // the next update.
  bool Update();
  // Whether the last update found no memory for the ring.
  bool LacksMemory() const { return lacksMemory_; }
  virtual void WriteRegisters() = 0;
  void Reference();
  // Gives back the memory and forgets the requirement; the next update takes memory of the same size basis again.
  void Release();
  GpuAllocation* Allocation() const { return allocation_.get(); }

 protected:
  using Descriptor = std::array<u32, 4>;
  static constexpr u32 kMaxDescriptors = 5;

  ShaderRing(HwlCmdBuffer& stream, HwlResourceTable& table, RingKind kind);

  virtual u64 ComputeSize() const = 0;
  // Answers how many the ring has.
  virtual u32 FillDescriptors(std::span<Descriptor, kMaxDescriptors> descriptors) const;

  u64 BytesForWaves(u32 waves) const;
  u32 SizeDwords() const { return allocation_ ? u32(allocation_->GetSize() / sizeof(u32)) : 0; }
  GpuAddress Address() const { return allocation_ ? allocation_->GetGpuAddress() : 0; }
  // The first describes the whole ring as it lies; the second interleaves the dwords of `threads` threads.
  Descriptor PlainDescriptor() const;
  Descriptor PerThreadDescriptor(u32 threads, bool swizzled) const;
  // The descriptor of no memory: no address, size, stride or format, its other fields as they were.
  static Descriptor Cleared(Descriptor descriptor);
  // The pipeline must be empty when the size of a ring between two of its stages changes.
  void WriteStageRingSize(pm4::ConfigReg reg);

  HwlCmdBuffer& stream_;
  const SettingsBlock& settings_;
  const RingKind kind_;
  u32 requirement_ = 0;
  bool needsRealloc_ = false;
  bool needsRewrite_ = false;

 private:
  void Reallocate();

  HwlResourceTable& table_;
  AllocationPtr allocation_;
  u32 sizeBasis_ = 0;
  bool lacksMemory_ = false;
  bool cpuVisible_ = false;
};

// Scratch memory, a piece for each wave.
class WaveRing final : public ShaderRing {
 public:
  WaveRing(HwlCmdBuffer& stream, HwlResourceTable& table, RingKind kind) : ShaderRing(stream, table, kind) {}
  void WriteRegisters() override;
  // Of the waves that the ring was last divided among.
  u32 WaveCount() const;

 private:
  u32 UnitCount() const;
  u64 ComputeSize() const override;
  u32 FillDescriptors(std::span<Descriptor, kMaxDescriptors> descriptors) const override;

  u32 writtenValue_ = 0;
};

// From the export stage to the geometry stage, with a descriptor for each of them.
class PairedRing final : public ShaderRing {
 public:
  PairedRing(HwlCmdBuffer& stream, HwlResourceTable& table) : ShaderRing(stream, table, RingKind::Export) {}
  void WriteRegisters() override;

 private:
  u64 ComputeSize() const override;
  u32 FillDescriptors(std::span<Descriptor, kMaxDescriptors> descriptors) const override;
};

struct GeometryStreamLayout {
  bool operator==(const GeometryStreamLayout&) const = default;
  u32 DwordsOf(u32 stream) const { return vertexDwords[stream] * maxVertices; }

  u32 maxVertices = 0;
  std::array<u32, 4> vertexDwords{};
};

// From the geometry stage's four streams to its copy program.
class StreamRing final : public ShaderRing {
 public:
  StreamRing(HwlCmdBuffer& stream, HwlResourceTable& table) : ShaderRing(stream, table, RingKind::Geometry) {}
  void SetLayout(const GeometryStreamLayout& layout) { needsRewrite_ |= std::exchange(layout_, layout) != layout; }
  void WriteRegisters() override;

 private:
  u64 ComputeSize() const override;
  u32 FillDescriptors(std::span<Descriptor, kMaxDescriptors> descriptors) const override;

  std::optional<GeometryStreamLayout> layout_;
};

// The tessellation factors, which the tessellator finds by their address.
class AddressedRing final : public ShaderRing {
 public:
  AddressedRing(HwlCmdBuffer& stream, HwlResourceTable& table) : ShaderRing(stream, table, RingKind::Factors) {}
  void WriteRegisters() override;

 private:
  u64 ComputeSize() const override;
};

// The hull stage's output buffers.
class CountedRing final : public ShaderRing {
 public:
  CountedRing(HwlCmdBuffer& stream, HwlResourceTable& table) : ShaderRing(stream, table, RingKind::Hull) {
    needsRealloc_ = true;
  }
  void WriteRegisters() override;

 private:
  u32 Granularity() const;
  u64 ComputeSize() const override;
};

// A device of a low feature tier lacks some of the rings.
class ShaderRingSet {
 public:
  ShaderRingSet(HwlCmdBuffer& stream, HwlResourceTable& table);

  void RewriteAll();
  // True when some ring's descriptors were written anew.
  bool UpdateAll();
  // Whether some ring found no memory at its last update: the stages that run must not be given it. The compute stage
  // reads its own scratch ring alone, and the graphics stages every other.
  bool LacksMemory();
  bool GraphicsLacksMemory();
  bool ComputeLacksMemory() const { return computeScratch && computeScratch->LacksMemory(); }
  void ReferenceAll();
  void ReleaseAll();
  // The compute stage's scratch memory; empty while there is none.
  HResult MapWaveRing(std::span<std::byte>& memory);
  // Fails where the compute stage has no scratch ring, or the ring no memory.
  HResult UnmapWaveRing();

  WaveRing graphicsScratch;
  std::optional<WaveRing> computeScratch;
  PairedRing exportRing;
  StreamRing geometryRing;
  std::optional<AddressedRing> factors;
  std::optional<CountedRing> hullBuffers;

 private:
  template <typename Visit>
  void ForEach(Visit visit);
};

}  // namespace qor
