// Element access through the tiled addressing of driver/formats.
#include "host/gpu/surface/surface.h"

#include "common/bits.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

constexpr u32 kPipes = 4, kPipeInterleaveBytes = 256;

// The entry of the tile-mode table, spelled out for the surface's element size.
AddressedSurface Resolve(const Machine& machine, const TiledSurface& layout) {
  const SurfaceInfoRequest request{.bitsPerElement = layout.bitsPerElement,
                                   .samples = layout.samples,
                                   .width = layout.pitch,
                                   .height = layout.height,
                                   .slices = layout.slices,
                                   .tileIndex = layout.tileIndex};
  SurfaceInfoResult result;
  if (machine.tiling->Addressing().ComputeSurfaceInfo(request, result) != AddrResult::Ok) {
    Stop("tile index %d cannot hold %u-bit elements", layout.tileIndex, layout.bitsPerElement);
  }
  AddressedSurface surface{.bitsPerElement = layout.bitsPerElement,
                           .pitch = layout.pitch,
                           .height = layout.height,
                           .slices = layout.slices,
                           .samples = layout.samples,
                           .tileIndex = layout.tileIndex};
  // Only the tile mode and its parameters come from the result; the sizes stay as the caller gave
  // them.
  surface.tileMode = result.tileMode;
  surface.tileInfo = result.tileInfo;
  return surface;
}

u64 SwizzleBitsOf(u64 address, const AddressedSurface& layout) {
  // With 8 banks the swizzle is the address modulo 8192: 0x12300 has the swizzle 0x300. In other
  // tile modes the whole address is the base.
  return IsMacroTiled(layout.tileMode) ? address % (kPipes * layout.tileInfo.banks * kPipeInterleaveBytes) : 0;
}

}  // namespace

u64 SwizzleBitsOf(const Machine& machine, u64 address, const TiledSurface& layout) {
  return SwizzleBitsOf(address, Resolve(machine, layout));
}

Surface::Surface(Machine& machine, u64 address, TiledSurface layout)
    : Surface(machine, address, Resolve(machine, layout)) {}

Surface::Surface(Machine& machine, u64 address, AddressedSurface layout)
    : memory_(machine.memory), base_(address - SwizzleBitsOf(address, layout)), layout_(layout) {
  // The swizzle taken off the base goes to the addresser in units of 256 bytes, so 0x300 becomes
  // 3. It must be set before CreateAddresser reads the layout.
  layout_.combinedSwizzle = u32(address - base_) / kPipeInterleaveBytes;
  if (machine.tiling->Addressing().CreateAddresser(layout_, addresser_) != AddrResult::Ok) {
    Stop("the surface at 0x%lx (%u x %u, %u bits, tile mode %u) cannot be addressed", address, layout.pitch,
         layout.height, layout.bitsPerElement, u32(layout.tileMode));
  }
}

Element Surface::Read(const ElementCoord& coord) const {
  // Bytes beyond the element's size stay zero, so narrow formats can be unpacked without masking.
  Element element = {};
  memory_.ReadBytes(base_ + addresser_.Address(coord), element.data(), ElementBytes());
  return element;
}

void Surface::Write(const ElementCoord& coord, const Element& element) {
  memory_.WriteBytes(base_ + addresser_.Address(coord), element.data(), ElementBytes());
}

void Surface::FillSlice(u32 slice, const Element& element) {
  // Covers the full pitch and height, with any padding beyond the visible image, and every sample.
  for (u32 y = 0; y < layout_.height; ++y) {
    for (u32 x = 0; x < layout_.pitch; ++x) {
      for (u32 sample = 0; sample < layout_.samples; ++sample) Write({x, y, slice, sample}, element);
    }
  }
}

void ExpandCompressedClear(Memory& memory, u64 metadata, Surface& surface, u32 slice, const TexelFormat& format,
                           u32 alphaChannel, const Element* clearValue) {
  // Each code is one key byte repeated four times. The first word of a slice's keys stands for the
  // state of the whole slice.
  constexpr u32 kFromRegister = 0x20202020, kAlphaIsOne = 0x40404040, kColorIsOne = 0x80808080, kExpanded = ~0u;
  // A slice of 65536 bytes has 256 bytes of keys, so those of slice 2 start at 512.
  const u64 address = metadata + slice * surface.SliceBytes() / kBytesPerCompressionKey;
  const u32 code = memory.Read(address);
  Element element = {};
  if (code == kFromRegister) {
    // The colour of such a clear isn't in the metadata, so only a caller that passes it can go on.
    if (!clearValue) Stop("the image is read before its fast clear has been eliminated");
    element = *clearValue;
  } else if (code == 0 || code == kAlphaIsOne || code == kColorIsOne || code == (kAlphaIsOne | kColorIsOne)) {
    Texel texel;
    // Code 0 clears all channels to 0. The two bits set alpha and the other channels to one
    // independently, so 0xC0 in each byte means opaque white.
    for (u32 i = 0; i < 4; ++i) texel[i] = code & (i == alphaChannel ? kAlphaIsOne : kColorIsOne) ? format.One() : 0;
    format.Pack(texel, element);
  } else {
    // Other codes, the expanded one included, leave the slice as it is.
    return;
  }
  surface.FillSlice(slice, element);
  // Without this mark the next access would fill the slice again and lose what has been written
  // since. Only the word tested above is changed.
  memory.Write(address, kExpanded);
}

u64 HierDepthSliceBytes(const Machine& machine, const TiledSurface& layout, bool fixedBlock) {
  constexpr i32 kAnyMacroMode = 0;  // the size of a slice depends on the pipes alone
  const MetadataInfoRequest request{.parent = {layout.pitch,
                                               layout.height,
                                               layout.slices,
                                               fixedBlock,
                                               {.tileIndex = layout.tileIndex, .macroModeIndex = kAnyMacroMode}}};
  MetadataInfoResult metadata;
  if (machine.tiling->Addressing().ComputeHierDepthInfo(request, metadata) != AddrResult::Ok) {
    Stop("the depth surface cannot have metadata");
  }
  return metadata.sliceSize;
}

bool HasDepthTiling(const Machine& machine, i32 tileIndex) {
  TileModeTableEntry entry;
  // The entry is looked at only after the copy has succeeded, and a negative index is never looked
  // up.
  return tileIndex >= 0 && machine.tiling->Addressing().CopyTileModeEntry(tileIndex, 0, 0, entry) == AddrResult::Ok &&
         entry.microType == MicroTileType::Depth;
}

void ExpandHierDepthClear(Memory& memory, u64 word, Surface& surface, u32 slice, const TexelFormat& format) {
  constexpr BitField kDepthState{0, 4}, kLeast{4, 14}, kGreatest{18, 14};
  constexpr u32 kRangeOne = (1u << 14) - 1;
  const u32 bits = memory.Read(word);
  if (kDepthState.Get(bits) != 0) return;
  // Different bounds tell only that the depth lies between them, which isn't enough to fill the
  // slice.
  if (kLeast.Get(bits) != kGreatest.Get(bits)) Stop("the depth image is read before its fast clear has been expanded");
  Element element = {};
  // The 14-bit value is a fraction of 16383, so 16383 gives a depth of 1.0.
  format.Pack({FloatBits(float(kGreatest.Get(bits)) / float(kRangeOne)), 0, 0, format.One()}, element);
  surface.FillSlice(slice, element);
  // Sets the four state bits and keeps the range. The state is then not 0, so the next call
  // returns early and later writes survive.
  memory.Write(word, bits | kDepthState.Mask());
}

}  // namespace qor::gpu
