// The tokens of a DXBC program: a version token, the length in tokens, and instructions.
#pragma once

#include "common/bits.h"
#include "common/dxbc/opcodes.h"

namespace qor::dxbc {

inline constexpr u32 kHeaderTokens = 2;

enum class ProgramType : u16 { Pixel, Vertex, Geometry, Hull, Domain, Compute };

class VersionToken {
 public:
  explicit constexpr VersionToken(u32 bits) : bits_(bits) {}
  constexpr VersionToken(ProgramType type, u32 major, u32 minor) : bits_(u32(type) << 16 | major << 4 | minor) {}

  constexpr u32 Word() const { return bits_; }
  constexpr ProgramType Type() const { return ProgramType(Bits<16, 16>(bits_)); }
  constexpr u32 Major() const { return Bits<4, 4>(bits_); }
  constexpr u32 Minor() const { return Bits<0, 4>(bits_); }

  // From model 5.1 on, a binding is a range of registers in a space, and operands name the range and a register in it.
  constexpr bool HasRanges() const { return Major() >= 5 && Minor() != 0; }

 private:
  u32 bits_;
};

enum class OperandType : u8 {
  Temp,
  Input,
  Output,
  IndexableTemp,
  Immediate32,
  Immediate64,
  Sampler,
  Resource,
  ConstantBuffer,
  ImmConstantBuffer,
  Label,
  PrimitiveId,
  Depth,
  Null,
  Rasterizer,
  OutputCoverage,
  Stream,
  FunctionBody,
  FunctionTable,
  Interface,
  FunctionInput,
  FunctionOutput,
  OutputControlPointId,
  ForkInstanceId,
  JoinInstanceId,
  InputControlPoint,
  OutputControlPoint,
  PatchConstant,
  DomainPoint,
  This,
  Uav,
  SharedMemory,
  ThreadId,
  ThreadGroupId,
  ThreadIdInGroup,
  InputCoverage,
  FlatThreadIdInGroup,
  GsInstanceId,
  DepthGreaterEqual,
  DepthLessEqual,
  CycleCounter,
  StencilRef,
};

enum class ComponentCount : u8 { None, One, Four, Many };
enum class SelectionMode : u8 { Mask, Swizzle, SelectOne };
enum class IndexForm : u8 { Immediate32, Immediate64, Relative, Immediate32PlusRelative, Immediate64PlusRelative };
enum class MinPrecision : u8 { Default = 0, Float16 = 1, Float10 = 2, Sint16 = 4, Uint16 = 5 };

enum class Dimension : u8 {
  Undefined,
  Buffer,
  Texture1D,
  Texture2D,
  Texture2DMs,
  Texture3D,
  Cube,
  Texture1DArray,
  Texture2DArray,
  Texture2DMsArray,
  CubeArray,
  RawBuffer,
  StructuredBuffer,
};

enum class SystemValue : u16 {
  Undefined,
  Position,
  ClipDistance,
  CullDistance,
  RenderTargetIndex,
  ViewportIndex,
  VertexId,
  PrimitiveId,
  InstanceId,
  IsFrontFace,
  SampleIndex,
  QuadEdgeU0,
  QuadEdgeV0,
  QuadEdgeU1,
  QuadEdgeV1,
  QuadInsideU,
  QuadInsideV,
  TriEdgeU,
  TriEdgeV,
  TriEdgeW,
  TriInside,
  LineDetail,
  LineDensity,
};

enum class ResInfoResult : u8 { Float, RcpFloat, Uint };
enum class SampleInfoResult : u8 { Float, Uint };

// The first token of an instruction. Bits 11 to 23 mean something else for each opcode.
namespace opcode_token {
inline constexpr BitField kOpcode{0, 11};
inline constexpr BitField kLength{24, 7};
inline constexpr BitField kIsExtended{31};  // also of each extended token

inline constexpr BitField kSaturate{13};
inline constexpr BitField kTestsNonZero{18};
inline constexpr BitField kPreciseMask{19, 4};
inline constexpr BitField kQueryResult{11, 2};

inline constexpr BitField kSyncThreads{11};
inline constexpr BitField kSyncSharedMemory{12};
inline constexpr BitField kSyncUavMemory{13, 2};  // of the group, of the device

inline constexpr BitField kDimension{11, 5};
inline constexpr BitField kGloballyCoherent{16};
inline constexpr BitField kOrderPreservingCounter{23};  // of a structured view
inline constexpr BitField kInterpolation{11, 4};
inline constexpr BitField kDeclaredValue{11, 6};  // topology, primitive, or count of control points
inline constexpr BitField kTessDomain{11, 2};
inline constexpr BitField kTessMode{11, 3};  // partitioning or output primitive

inline constexpr BitField kRefactoringAllowed{11};
inline constexpr BitField kDoubles{12};
inline constexpr BitField kEarlyDepthStencil{13};
inline constexpr BitField kRawAndStructuredBuffers{14};

inline constexpr BitField kCustomDataClass{11, 21};
inline constexpr u32 kImmConstantBufferClass = 3;
}  // namespace opcode_token

// The tokens that may follow the opcode token of a resource access.
namespace extended_opcode {
inline constexpr BitField kType{0, 6};
inline constexpr u32 kTexelOffsets = 1;
inline constexpr u32 kResourceDimension = 2;
inline constexpr u32 kReturnType = 3;

constexpr BitField OffsetOf(u32 axis) { return {9 + 4 * axis, 4}; }
inline constexpr BitField kDimension{6, 5};
inline constexpr BitField kStructureStride{11, 12};
constexpr BitField ReturnTypeOf(u32 component) { return {6 + 4 * component, 4}; }
}  // namespace extended_opcode

namespace operand_token {
inline constexpr BitField kComponentCount{0, 2};
inline constexpr BitField kSelectionMode{2, 2};
inline constexpr BitField kMask{4, 4};
constexpr BitField SelectorOf(u32 component) { return {4 + 2 * component, 2}; }
inline constexpr BitField kType{12, 8};
inline constexpr BitField kDimensions{20, 2};
constexpr BitField IndexFormOf(u32 dimension) { return {22 + 3 * dimension, 3}; }
inline constexpr BitField kIsExtended{31};
}  // namespace operand_token

namespace extended_operand {
inline constexpr BitField kType{0, 6};
inline constexpr u32 kModifier = 1;

inline constexpr BitField kNegate{6};
inline constexpr BitField kAbs{7};
inline constexpr BitField kMinPrecision{14, 3};
inline constexpr BitField kNonUniform{17};
}  // namespace extended_operand

// The word of a typed resource's or view's declaration that tells what its components return.
constexpr BitField ReturnTypeOf(u32 component) { return {4 * component, 4}; }

}  // namespace qor::dxbc
