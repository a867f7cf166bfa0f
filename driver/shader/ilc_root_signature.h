// A root signature as the shader translator sees it: which registers each binding covers, and the slot it gets.
#pragma once

#include <array>
#include <span>

#include "common/flags.h"
#include "interface/d3d12/root_signature.h"

namespace qor {

enum class RangeFlag : u32 {
  StaticSampler = 0x01,
  Vertex = 0x04,
  Hull = 0x08,
  Domain = 0x10,
  Geometry = 0x20,
  Pixel = 0x40,
  Compute = 0x80,
};
QOR_FLAGS(RangeFlag)

Flags<RangeFlag> VisibleStages(ddi::ShaderVisibility visibility);

inline constexpr u32 kVertexBufferSlots = 32;

using SamplerWords = std::array<u32, 4>;

struct RegisterRangeRecord {
  u32 first;
  u32 last;  // inclusive; all ones for an unbounded range
  u32 space;
  u32 slot;
  SamplerWords samplerWords;  // the descriptor of a static sampler
  std::array<u32, 4> unusedSamplerWords;
  u32 samplerSizeInDwords;
  Flags<RangeFlag> flags;

  bool IsStaticSampler() const { return flags.Has(RangeFlag::StaticSampler); }
};
static_assert(sizeof(RegisterRangeRecord) == 56);

struct RegisterRangeTable {
  static constexpr u32 kCapacity = 128;

  std::array<RegisterRangeRecord, kCapacity> records;
  u32 count;

  // The first range that the stage sees and that holds the register, or null.
  const RegisterRangeRecord* Find(RangeFlag stage, u32 shaderRegister, u32 space) const;
};

// Saved whole in pipeline blobs.
struct IlcRootSignature {
  std::array<RegisterRangeTable, 4> tables;
  RegisterRangeRecord vertexBuffers;

  RegisterRangeTable& Table(ddi::DescriptorRangeType type) { return tables[ToUnderlying(type)]; }
  const RegisterRangeTable& Table(ddi::DescriptorRangeType type) const { return tables[ToUnderlying(type)]; }
};
static_assert(sizeof(IlcRootSignature) == 28744);

// Hands out slots. Each register class counts on its own, through all parameters and their ranges in order, whichever
// stages see them; so whoever walks a description with one of these arrives at the slots of its IlcRootSignature.
class SlotCounter {
 public:
  static constexpr u32 kVertexBufferTableSlot = 0;
  static constexpr u32 kBaseVertexSlot = 1;
  static constexpr u32 kStartInstanceSlot = 2;
  static constexpr u32 kFirstSlot = 3;

  u32 Take(ddi::DescriptorRangeType type) { return kFirstSlot + taken_[ToUnderlying(type)]++; }

 private:
  std::array<u32, 4> taken_{};
};

// The register class of root constants or of a root descriptor.
ddi::DescriptorRangeType RegisterClassOf(ddi::RootParameterType type);

// `staticSamplers` holds the descriptor of each static sampler of the description. False for a parameter or range of an
// unknown type, and when a register class has more ranges than its table holds.
[[nodiscard]] bool BuildIlcRootSignature(const ddi::RootSignatureDesc& desc,
                                         std::span<const SamplerWords> staticSamplers, IlcRootSignature& signature);

}  // namespace qor
