// The facts about each chip that the kernel-mode driver does not report.
#pragma once

#include <array>

#include "common/flags.h"
#include "interface/adapter_info.h"

namespace qor {

enum class ChipTrait : u32 {
  OldPacketSet = 1 << 0,  // configuration registers in the older space; a unit mask for each array
  SmallOldChip = 1 << 1,
  NewPacketSet = 1 << 2,
  VariantA = 1 << 3,
  WriteBackCache = 1 << 4,  // such a chip also counts a buffer's records in bytes
  WideShaderAddresses = 1 << 5,
  Trait7 = 1 << 6,
  RestrictedHierDepth = 1 << 7,
  Trait9 = 1 << 8,
  NoCommandLists = 1 << 9,  // the row serves only the interfaces below Direct3D 12
};
QOR_FLAGS(ChipTrait)

struct ChipConfig {
  static constexpr u32 kWaveSize = 64;
  static constexpr u32 kScalarRegisterCount = 102;
  static constexpr u32 kVectorRegisterCount = 256;
  static constexpr u32 kUserDataRegisterCount = 16;
  static constexpr u32 kSimdsPerUnit = 4;
  static constexpr u32 kHullRingDwords = 4096;

  bool Has(ChipTrait trait) const { return traits.Has(trait); }

  u32 TessellationBufferCap() const;
  // The cap lowered to one buffer for each SIMD; 0 without the new packet set.
  u32 UnitTessellationBufferCap() const;
  // The most units that one array has among `masks`, which is one of the two mask sets of ChipRegisters.
  u32 WidestArray(const std::array<u32, 4>& masks) const;
  // The words that the Direct3D 12 objects of a GPU derive from its row, in their order: the two caps above, the
  // register budgets, the wave size, the SIMDs of a unit, the hull ring, a word of 4 but on write-back-cache chips, the
  // number of the primitive-type register, log2 of the engine count and the row's last word.
  std::array<u32, 12> DerivedWords() const;

  // A chip that no row serves has these values. Where a row has 0, the number is not known.
  u32 engineCount = 0;
  u32 arraysPerEngine = 0;
  u32 unitsPerArray = 0;
  u32 memoryControllerCount = 0;
  u32 cacheBlockCount = 0;
  u32 geometryWavesPerEngine = 0;
  u32 geometryTableDepth = 0;
  u32 geometryPrimitiveDepth = 0;
  u32 tessellationBuffersPerEngine = 0;
  Flags<ChipTrait> traits;
  u32 derivedWord11 = 0;
};

// Null for a chip that no row serves.
const ChipConfig* FindChipConfig(ChipId chip);
// The Direct3D 12 objects of a chip without a row, or with one that serves only the older interfaces, work from no
// units and no counts at all; only the tessellation buffers of an engine keep their usual number.
const ChipConfig& ChipConfigOf(ChipId chip);

}  // namespace qor
