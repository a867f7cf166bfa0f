// The register types that QORIL's register-type codes name, by stage.
#include "compiler/ir/target_base.h"

namespace qor::sc {
namespace {

using enum RegType;
// Keeps three compile-time tables from QORIL register-type codes to register types: a common one,
// and two copies with the pixel and geometry entries laid over it. Of picks the table for a stage,
// and Map looks a code up in it. Unset marks a code that names nothing there, which Map turns into
// an empty result.
constexpr RegType kNone = Unset;
constexpr u32 kNumCodes = QorilStageRegTypeMap::kNumCodes;

// clang-format off
constexpr std::array<RegType, kNumCodes> kCommon = {
    /*  0 */ BoolConst, FloatConst, IntConst, Address, Temp, VertexInput, VertexOffset, Av, BaryHos, PrimitiveId,
    /* 10 */ Quad, StageIo, StageIo, PointSize, Position, In, InFog, InTexCoord, InColor0, InColor1,
    /* 20 */ Sprite, Face, WindowPosition, kNone, kNone, Color, Depth, Stencil, kNone, kNone,
    /* 30 */ Array, ConstBuffer, Literal, VertexInput, StageIo, ImmConstBuffer, SampleMask, P, Global, ConstBufferRef,
    /* 40 */ Shared, ThreadIdInGroup, FlatThreadIdInGroup, DispatchThreadId, FlatDispatchThreadId, GroupId,
             FlatGroupId, kNone, kNone, kNone,
    /* 50 */ DomainLocation, kNone, ControlPointId, PhaseInstanceId, This, EdgeFlag, kNone, kNone, kNone, Timer,
    /* 60 */ kNone, kNone, kNone, ImageDescriptor, SamplerDescriptor, BufferDescriptor, ImageUavDescriptor,
             BufferUavDescriptor,
};
// clang-format on

struct Difference {
  il::RegType code;
  RegType type;
};

// A kNone here makes a code unmapped for pixel shaders, as with InstanceId, whatever the common
// table holds.
constexpr Difference kPixel[] = {
    {il::RegType::Ancillary, Ap},
    {il::RegType::PrimitiveCoord, PrimitiveCoord},
    {il::RegType::PrimitiveType, PrimitiveType},
    {il::RegType::Input, StageIo},
    {il::RegType::Output, Color},
    {il::RegType::InstanceId, kNone},
    {il::RegType::DepthLessEqual, DepthLessEqual},
    {il::RegType::DepthGreaterEqual, DepthGreaterEqual},
    {il::RegType::InputCoverage, Coverage},
    {il::RegType::LineStipple, LineStipple},
};

constexpr Difference kGeometry[] = {
    {il::RegType::Output, GsOutput},
    {il::RegType::InstanceId, GsInstanceId},
};

constexpr QorilStageRegTypeMap CommonWith(std::span<const Difference> differences) {
  std::array<RegType, kNumCodes> types = kCommon;
  // Codes that the list leaves out keep their common type. The maps are constants, so a code at or
  // past kNumCodes would fail to compile.
  for (const Difference& difference : differences) types[ToUnderlying(difference.code)] = difference.type;
  return QorilStageRegTypeMap(types);
}

constexpr QorilStageRegTypeMap kCommonMap = CommonWith({});
constexpr QorilStageRegTypeMap kPixelMap = CommonWith(kPixel);
constexpr QorilStageRegTypeMap kGeometryMap = CommonWith(kGeometry);

}  // namespace

const QorilStageRegTypeMap& QorilStageRegTypeMap::Of(il::ShaderType stage) {
  if (stage == il::ShaderType::Pixel) return kPixelMap;
  return stage == il::ShaderType::Geometry ? kGeometryMap : kCommonMap;
}

std::optional<RegType> QorilStageRegTypeMap::Map(il::RegType code) const {
  const u32 index = ToUnderlying(code);
  // The range test has to come first: a code equal to kNumCodes would otherwise read one entry
  // past the end.
  if (index >= kNumCodes || types_[index] == kNone) return std::nullopt;
  return types_[index];
}

}  // namespace qor::sc
