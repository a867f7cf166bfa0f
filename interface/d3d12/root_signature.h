// The description of a root signature.
#pragma once

#include "common/flags.h"
#include "interface/d3d12/sampler.h"

namespace qor::ddi {

// Describes how shader registers are bound to root parameters and static samplers.
// RootSignatureDesc points to both arrays, and a table parameter points on to its descriptor
// ranges.
enum class ShaderVisibility : u32 { All, Vertex, Hull, Domain, Geometry, Pixel };
enum class DescriptorRangeType : u32 { Srv, Uav, Cbv, Sampler };
enum class RootParameterType : u32 { DescriptorTable, Constants, Cbv, Srv, Uav };
enum class RootSignatureFlag : u32 { AllowInputLayout = 0x1, AllowStreamOutput = 0x40 };
QOR_FLAGS(RootSignatureFlag)

inline constexpr u32 kUnboundedRange = ~0u;
// Stands for a table offset directly after the previous range: following 4 descriptors at offset
// 0, the range starts at 4. After an unbounded range there is no such place.
inline constexpr u32 kAppendRange = ~0u;

struct DescriptorRange {
  DescriptorRangeType type;
  u32 descriptorCount;  // or kUnboundedRange
  u32 baseRegister;
  u32 space;
  u32 tableOffset;  // in descriptors, or kAppendRange
};
static_assert(sizeof(DescriptorRange) == 20);

struct RootDescriptorTable {
  u32 rangeCount;
  const DescriptorRange* ranges;
};

struct RootConstants {
  u32 shaderRegister;
  u32 space;
  u32 valueCount;
};

struct RootDescriptor {
  u32 shaderRegister;
  u32 space;
};

struct RootParameter {
  // Selects the union member to read; Cbv, Srv and Uav share the descriptor.
  RootParameterType type;
  union {
    RootDescriptorTable table;
    RootConstants constants;
    RootDescriptor descriptor;
  };
  ShaderVisibility visibility;
};
// The pointer in the table aligns the union to 8, so the type is padded.
static_assert(sizeof(RootParameter) == 32);

struct StaticSampler {
  SamplerState state;
  StaticBorderColor borderColor;
  float minLod, maxLod;
  u32 shaderRegister;
  u32 space;
  ShaderVisibility visibility;
};
static_assert(sizeof(StaticSampler) == 52);

struct RootSignatureDesc {
  u32 parameterCount;
  const RootParameter* parameters;
  u32 staticSamplerCount;
  const StaticSampler* staticSamplers;
  Flags<RootSignatureFlag> flags;
};

struct CreateRootSignatureArgs {
  const RootSignatureDesc* desc;
  u32 nodeMask;
};

}  // namespace qor::ddi
