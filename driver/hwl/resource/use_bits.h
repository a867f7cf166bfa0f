// The bits of this GPU family's use masks, and the groups of them that the tracker tests together.
#pragma once

#include <initializer_list>

#include "common/types.h"

namespace qor {

// The bits of a use mask. The low ones are uses of the subresource's own memory: a stage that reads or writes it, and
// the cache or path that the access goes through. The others are the same for its metadata surfaces: the clear-mask
// and compressed-colour surfaces (one word covers both), the fragment mask and the hierarchical depth. A surface
// "behind the target" is kept up by the target's own writes, not bound itself. Bits that only the blit library's uses
// set are named after those uses.
enum class UseBit : u32 {
  ColorTarget = 0,
  ComputeRead = 1,
  ComputeWrite = 2,
  DepthTarget = 3,
  Blit22 = 4,
  Blit23 = 5,
  CommandRead = 6,  // indices and indirect arguments, which the prefetcher reads
  Blit21 = 7,
  PixelRead = 8,
  PixelWrite = 9,
  StreamOutWrite = 10,
  VertexStagesRead = 11,  // the stages before the rasterizer
  VertexStagesWrite = 12,
  ColorCache = 13,
  DepthCache = 14,
  UncachedRead = 15,
  UncachedWrite = 16,
  ShaderCacheRead = 17,
  ShaderCacheWrite = 18,

  ColorMetaTarget = 19,
  ColorMetaBehindTarget = 20,
  ColorMetaColorCache = 21,
  ColorMetaBehindTargetCache = 22,

  FragmentMaskTarget = 23,
  FragmentMaskComputeRead = 24,
  FragmentMaskComputeWrite = 25,
  FragmentMaskBehindTarget = 26,
  FragmentMaskPixelRead = 27,
  FragmentMaskColorCache = 28,
  FragmentMaskBehindTargetCache = 29,
  FragmentMaskBlit = 30,  // by Blit24 and Blit26
  FragmentMaskShaderCacheRead = 31,
  FragmentMaskShaderCacheWrite = 32,

  HierDepthColorTarget = 33,
  HierDepthDepthTarget = 34,
  HierDepthPixelRead = 35,
  HierDepthColorCache = 36,
  HierDepthDepthCache = 37,
  HierDepthShaderCacheRead = 38,

  ColorMetaPixelRead = 39,
  ColorMetaVertexStagesRead = 40,
  ColorMetaComputeRead = 41,
  ColorMetaShaderCacheRead = 42,
  HierDepthVertexStagesRead = 43,
  HierDepthComputeRead = 44,
};

namespace use_bits {

using enum UseBit;

constexpr u64 Mask(UseBit use) { return u64{1} << ToUnderlying(use); }
constexpr u64 Uses(std::initializer_list<UseBit> uses) {
  u64 mask = 0;
  for (UseBit use : uses) mask |= Mask(use);
  return mask;
}
// The uses from `first` to `last`, in the order of the enumeration.
constexpr u64 UseRange(UseBit first, UseBit last) { return (Mask(last) << 1) - Mask(first); }

// Uses whose writes must end before each later use, whatever it is.
constexpr u64 kUnorderedWrites = Uses({ComputeWrite, PixelWrite, StreamOutWrite, VertexStagesWrite});
// The writes that the idle event of a stage that read the memory waits for.
constexpr u64 kStageWrites = kUnorderedWrites | Uses({Blit21, Blit23});

// Of each surface, the accesses and the caches that they go through.
constexpr u64 kMemoryAccesses = UseRange(ColorTarget, VertexStagesWrite);
constexpr u64 kMemoryCaches = UseRange(ColorCache, ShaderCacheWrite);
constexpr u64 kDirectPaths = UseRange(ColorCache, UncachedWrite);  // all but the shader caches
constexpr u64 kColorMetaReads = Uses({ColorMetaPixelRead, ColorMetaVertexStagesRead, ColorMetaComputeRead});
constexpr u64 kColorMetaAccesses = Uses({ColorMetaTarget, ColorMetaBehindTarget}) | kColorMetaReads;
constexpr u64 kColorMetaCaches = Uses({ColorMetaColorCache, ColorMetaBehindTargetCache, ColorMetaShaderCacheRead});
constexpr u64 kFragmentMaskAccesses = UseRange(FragmentMaskTarget, FragmentMaskPixelRead);
constexpr u64 kFragmentMaskPaths = UseRange(FragmentMaskColorCache, FragmentMaskBlit);
constexpr u64 kFragmentMaskCaches = UseRange(FragmentMaskColorCache, FragmentMaskShaderCacheWrite);
constexpr u64 kHierDepthReads = Uses({HierDepthPixelRead, HierDepthVertexStagesRead, HierDepthComputeRead});
constexpr u64 kHierDepthAccesses = Uses({HierDepthColorTarget, HierDepthDepthTarget}) | kHierDepthReads;
constexpr u64 kHierDepthCaches = UseRange(HierDepthColorCache, HierDepthShaderCacheRead);

// The current state records the accesses one by one, and only gathers the caches that they went through.
constexpr u64 kExactUses = kMemoryAccesses | kColorMetaAccesses | kFragmentMaskAccesses | kHierDepthAccesses;
constexpr u64 kGatheredUses = kMemoryCaches | kColorMetaCaches | kFragmentMaskCaches | kHierDepthCaches;
// Uses that last only until their transition.
constexpr u64 kTransientUses = Uses({UncachedRead, UncachedWrite, FragmentMaskBlit});

constexpr bool Any(u64 mask, u64 bits) { return (mask & bits) != 0; }
constexpr bool HasUse(u64 mask, UseBit use) { return Any(mask, Mask(use)); }
constexpr void Clear(u64& mask, std::initializer_list<UseBit> uses) { mask &= ~Uses(uses); }

}  // namespace use_bits
}  // namespace qor
