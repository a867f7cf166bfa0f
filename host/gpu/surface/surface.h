// The elements of one mip level in GPU memory.
#pragma once

#include "host/gpu/machine.h"
#include "host/gpu/surface/texel_format.h"
#include "host/gpu/tile_tables.h"

namespace qor::gpu {

// Colour compression has one byte of metadata for this many bytes of a surface.
inline constexpr u32 kBytesPerCompressionKey = 256;

class Surface {
 public:
  // The bank and pipe bits of a macro-tiled surface's `address` are its swizzle.
  Surface(Machine& machine, u64 address, TiledSurface layout);
  Surface(Machine& machine, u64 address, AddressedSurface layout);

  Element Read(const ElementCoord& coord) const;
  void Write(const ElementCoord& coord, const Element& element);
  void FillSlice(u32 slice, const Element& element);

  u32 Samples() const { return layout_.samples; }
  u64 SliceBytes() const { return u64{layout_.pitch} * layout_.height * layout_.samples * ElementBytes(); }
  u32 ElementBytes() const { return layout_.bitsPerElement / 8; }
  bool Contains(u32 x, u32 y) const { return x < layout_.pitch && y < layout_.height; }

 private:
  Memory& memory_;
  u64 base_;
  AddressedSurface layout_;
  ElementAddresser addresser_;
};

// The part of `address` that is the swizzle of a surface with this layout.
u64 SwizzleBitsOf(const Machine& machine, u64 address, const TiledSurface& layout);

// Surfaces are never compressed here. Metadata only says that a slice has been fast-cleared; whoever finds that out
// writes the clear value into the slice and marks it as expanded.
//
// For colour compression, whose metadata starts at `metadata`. `clearValue` stands for a colour that has no code.
void ExpandCompressedClear(Memory& memory, u64 metadata, Surface& surface, u32 slice, const TexelFormat& format,
                           u32 alphaChannel, const Element* clearValue);

// The bytes of hierarchical depth that one slice of a depth surface has.
u64 HierDepthSliceBytes(const Machine& machine, const TiledSurface& layout, bool fixedBlock);
// Whether the surface is laid out by a depth entry of the tile-mode table, whose metadata is hierarchical depth.
bool HasDepthTiling(const Machine& machine, i32 tileIndex);
// For hierarchical depth read by a texture unit, of a surface without stencil: while bits 0-3 of a slice's word are 0
// its depth is cleared, and lies between bits 4-17 and 18-31 of the word, in 14 bits. Only a range of one value says
// what the depth is.
void ExpandHierDepthClear(Memory& memory, u64 word, Surface& surface, u32 slice, const TexelFormat& format);

}  // namespace qor::gpu
