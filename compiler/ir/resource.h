// What the compiler knows about the resources of a shader.
#pragma once

#include "compiler/core/channels.h"

namespace qor::sc {

class SCIlSymbol;
class SCInst;

enum class ResourceDimension : u32 {
  Unknown = 0,
  Tex1D = 1,
  Tex2D = 2,
  Tex3D = 3,
  Cube = 4,
  Tex2DMsaa = 5,
  FourChannels = 6,
  Buffer = 7,
  Tex1DArray = 8,
  Tex2DArray = 9,
  Tex2DMsaaArray = 10,
  Tex2DPlusW = 11,
  CubePlusW = 12,
  CubeArray = 13,
};
inline constexpr u32 kNumResourceDimensions = 14;

struct ResourceDimensionInfo {
  const char* name;
  u32 numDimensions;
  ChannelSet coordChannels;
};

// A number outside the enumeration is taken for Unknown.
const ResourceDimensionInfo& InfoOf(ResourceDimension dimension);

constexpr bool IsMultisampled(ResourceDimension dimension) {
  return dimension == ResourceDimension::Tex2DMsaa || dimension == ResourceDimension::Tex2DMsaaArray;
}

// The channel in which a program gives the layer of an array of plain images; -1 for any other dimension.
constexpr i32 LayerChannelOf(ResourceDimension dimension) {
  if (dimension == ResourceDimension::Tex1DArray) return kY;
  return dimension == ResourceDimension::Tex2DArray || dimension == ResourceDimension::Tex2DMsaaArray ? i32(kZ) : -1;
}

enum class ResourceKind : u32 { Undeclared = 0, Raw = 1, Structured = 2, Typed = 3 };

enum class ResourceStorage : u32 { Global = 0, Uniform = 1, Storage2 = 2, Scratch = 3 };

struct UavDescription {
  ResourceDimension dimension{};
  ResourceKind kind{};
  u32 format = 0;
  u32 stride = 0;  // In dwords.
  ResourceStorage storage{};
};

// An unordered-access view.
struct SCResourceRecord : UavDescription {
  u32 extent = 0;  // In bytes.
  u32 scratchSegment = 0;
  bool marked = false;  // One of the views through which the arena is reached.
  // The count that the fetch groups of generations 5 and 6 and the write guard read of the view: a view of none
  // groups its stores with the fetches. The translation gives it none.
  u32 resourceCount = 0;
  // The lanes' own parts of the view: the stride, filled in at the end of the compile, and each lane's offset.
  SCInst* laneStride = nullptr;
  SCIlSymbol* laneOffset = nullptr;
};

enum class CoordinateMode : u32 { Undeclared = 0, Normalized = 1, Unnormalized = 2 };

// A shader resource view.
struct SCResourceSlotRecord {
  CoordinateMode coordinates{};
  ResourceDimension dimension{};
  ResourceKind kind{};
  u32 stride = 0;  // In dwords.
  u32 returnKind = 0;
  bool scalesResult = false;  // By a factor that the driver supplies.
  bool isUntypedBuffer = false;
};

// What a sampling instruction says about filtering beyond the sampler itself.
struct SCSamplerState {
  // Overrides of the old QORIL sampling instructions, at "take it from the sampler".
  std::array<u16, 7> filterOverrides{3, 3, 3, 7, 7, 3, 3};
  u16 computesLod = 1;
  u16 hasLodBias = 0;
  u16 projectsNothing = 1;
  u16 lodOverride = 0;
  u16 anisotropicBias = 0;
  u16 gathersAtLod = 0;               // A gather does not read level zero.
  std::array<u16, 3> texelOffsets{};  // Signed bytes, in half texels.
  u16 hasLastFlag = 0;
  u16 isVolatile = 0;  // The instruction is never merged with an equal one.
  u32 sampler = 0;

  friend bool operator==(const SCSamplerState&, const SCSamplerState&) = default;
};
static_assert(sizeof(SCSamplerState) == 40);

}  // namespace qor::sc
