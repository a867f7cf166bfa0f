// The escape by which the kernel-mode driver maps pool tiles onto the GPU addresses of tiled resources, or unmaps them.
#pragma once

#include "interface/kernel_escape.h"

namespace qor {

#pragma pack(push, 4)
struct TileMappingEscapeEntry {
  u32 chunk;        // kernel handle of the pool allocation
  u64 gpuAddress;   // of the resource's tile
  u32 chunkOffset;  // in the pool allocation
  u32 size;
};
#pragma pack(pop)
static_assert(sizeof(TileMappingEscapeEntry) == 20 && offsetof(TileMappingEscapeEntry, chunkOffset) == 12);

// The entries follow, and after them the output block, which is only its size and zeros.
struct TileMappingEscapeHead {
  static constexpr u32 kBlockSize = 64;

  EscapePayloadHeader header{EscapeCode::MapTiles};
  u32 inputSize = 0;  // kBlockSize + 20 for each entry after the first
  u32 inputBlockSize = kBlockSize;
  u32 unmap = 0;
  u32 reserved = 0;
  u32 one = 1;
  u32 allocation = 0;
  u32 moreReserved[5] = {};
  u32 count = 0;
};
static_assert(offsetof(TileMappingEscapeHead, allocation) == 148 && sizeof(TileMappingEscapeHead) == 176);

struct TileMappingEscapeTail {
  u32 outputSize = TileMappingEscapeHead::kBlockSize;
  u32 reserved[16] = {};
};
static_assert(sizeof(TileMappingEscapeTail) == 68);

constexpr u32 TileMappingEscapeSize(u32 entries) {
  return u32(sizeof(TileMappingEscapeHead) + entries * sizeof(TileMappingEscapeEntry) + sizeof(TileMappingEscapeTail));
}
static_assert(TileMappingEscapeSize(1) == 264);

}  // namespace qor
