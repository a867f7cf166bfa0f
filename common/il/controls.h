// The control fields of QORIL instructions, by opcode family, and the codes that go into them.
//
// Each namespace lists the fields of the instruction token first, then those of the control words in their order.
#pragma once

#include "common/bits.h"

namespace qor::il {

enum class Dimension : u8 {
  Undefined = 0,
  Texture1D = 1,
  Texture2D = 2,
  Texture3D = 3,
  Cube = 4,
  Texture2DMs = 5,
  Buffer = 7,
  Texture1DArray = 8,
  Texture2DArray = 9,
  Texture2DMsArray = 10,
  CubeArray = 13,
};

enum class ReturnFormat : u8 { Unknown, Snorm, Unorm, Sint, Uint, Float, Format6, Mixed };

// What an input or output register stands for.
enum class Usage : u8 {
  Position = 0,
  PointSize = 1,
  Color = 2,
  BackColor = 3,
  Fog = 4,
  Coverage = 5,
  Generic = 6,
  ClipDistance = 7,
  CullDistance = 8,
  PrimitiveId = 9,
  VertexId = 10,
  InstanceId = 11,
  IsFrontFace = 12,
  RenderTargetIndex = 17,
  ViewportIndex = 18,
  Usage19 = 19,
  SampleIndex = 20,
  EdgeTessFactor = 21,
  InsideTessFactor = 22,
  DetailTessFactor = 23,
  DensityTessFactor = 24,
  Section = 25,
  Undefined = 26,
};

enum class Interpolation : u8 {
  Undefined,
  Constant,
  Linear,
  LinearCentroid,
  NoPerspective,
  NoPerspectiveCentroid,
  LinearSample,
  NoPerspectiveSample,
};

// A patch of n control points is Patch1 + n - 1.
enum class InputPrimitive : u8 { Point, Line, Triangle, LineAdj, TriangleAdj, Patch1, Patch32 = 36, Undefined };
enum class OutputTopology : u8 { PointList, LineStrip, TriangleStrip, Undefined };
enum class TessDomain : u8 { Isoline, Triangle, Quad, Undefined };
enum class TessPartitioning : u8 { Integer, Pow2, FractionalOdd, FractionalEven, Undefined };
enum class TessOutputPrimitive : u8 { Point, Line, TriangleCw, TriangleCcw, Undefined };

// Op217: a write to the memory that threads share at an offset that the instruction names, on the earlier
// generations. The setting goes to the data-share write word as it stands.
namespace share_write {
inline constexpr BitField kSetting{16, 2};
inline constexpr BitField kDword{18, 6};
}  // namespace share_write

// The control word of LoadFetchBase.
enum class FetchBase : u8 { Vertex, Instance };

// How a vertex fetch reads an attribute.
enum class NumberKind : u8 { None = 0, Unorm = 1, Snorm = 2, Uint = 5, Sint = 6, Float = 7 };
enum class DataLayout : u8 {
  None = 0,
  X8 = 1,
  X16 = 2,
  X8Y8 = 3,
  X32 = 4,
  X16Y16 = 5,
  X11Y11Z10 = 7,
  X10Y10Z10W2 = 8,
  X8Y8Z8W8 = 10,
  X32Y32 = 11,
  X16Y16Z16W16 = 12,
  X32Y32Z32 = 13,
  X32Y32Z32W32 = 14,
};

// Control values of arithmetic instructions.
namespace alu {
inline constexpr u32 kIeee = 1;          // Dp2, Dp3, Dp4, Mad, Max, Min, Mul: zero times infinity is not a number
inline constexpr u32 kZeroGivesInf = 2;  // Div, DRcp: dividing by zero gives infinity
inline constexpr u32 kFineDerivative = 128;
inline constexpr u32 kFirstBitLow = 0;
inline constexpr u32 kFirstBitHigh = 1;
inline constexpr u32 kFirstBitSignedHigh = 2;
}  // namespace alu

// Ifs and loops.
namespace flow {
inline constexpr BitField kRelation{16, 3};  // IfCompare, BreakCompare
inline constexpr BitField kFlatten{19};
inline constexpr BitField kBranch{20};
inline constexpr BitField kUnrollCount{16, 12};  // Loop
inline constexpr BitField kRepeat{16};           // CountedLoop: the counter is not read
}  // namespace flow

// The word of an operand in IndexMode::AddressRelative.
namespace address {
inline constexpr BitField kRegister{0, 16};
inline constexpr BitField kByLoopCounter{16};
inline constexpr BitField kChannel{17, 3};
}  // namespace address

// The fields of a destination modifier that say how the result is rounded and narrowed.
namespace result {
inline constexpr BitField kRounding{13, 3};
inline constexpr BitField kDenormals{16, 3};
inline constexpr BitField kSize{19, 3};
inline constexpr BitField kHalf{22, 2};
}  // namespace result

// The size of the values of a source, in its modifier.
namespace source {
inline constexpr BitField kSize{25, 3};
}

// In result::kSize and source::kSize.
inline constexpr u32 kSize64Bits = 4;

// Precise: the channels of the next instruction that must be computed exactly as written.
namespace precise {
inline constexpr BitField kMask{16, 4};
}

// Comment: the first trailing word counts the words of zero-terminated text behind it.
namespace comment {
inline constexpr BitField kWordCount{0, 16};
}

// DclFunctionTable and DclInterface: the last of the fixed trailing words counts the list that follows them, the
// labels of a function table's slots or the function tables of an interface.
namespace function_table {
inline constexpr BitField kId{16, 14};
}
namespace interface {
inline constexpr BitField kId{16, 13};
inline constexpr BitField kDynamicallyIndexed{29, 1};
}  // namespace interface
// InterfaceCall: the interface; its source is the selector, its trailing word the slot of the tables it calls.
namespace interface_call {
inline constexpr BitField kInterface{16, 14};
}

// DclInput, DclOutput.
namespace io {
inline constexpr BitField kUsage{16, 5};
inline constexpr BitField kInterpolation{21, 3};
inline constexpr BitField kHalf{24};
inline constexpr BitField kOffsetsPosition{25};  // these three also in DclPixelValue
inline constexpr BitField kInvertsPosition{26};
inline constexpr BitField kCentersPosition{27};
}  // namespace io

// DclValueKinds, DclPixelValue.
namespace dcl_value {
constexpr BitField ModeOf(u32 channel) { return {16 + 2 * channel, 2}; }
inline constexpr BitField kAtCenter{24};
}  // namespace dcl_value

// DclPixelUsage, DclVertexUsage. The usage is in io::kUsage.
namespace dcl_usage {
inline constexpr BitField kIndex{21, 8};

constexpr BitField ModeOf(u32 channel) { return {2 * channel, 2}; }
inline constexpr BitField kCentroid{8};
inline constexpr BitField kConstant{9};
inline constexpr BitField kNoPerspective{10};
}  // namespace dcl_usage

// DclGlobalFlags.
namespace global {
inline constexpr BitField kRefactoringAllowed{16};
inline constexpr BitField kEarlyDepthStencil{17};
inline constexpr BitField kRawAndStructuredBuffers{18};
inline constexpr BitField kDoubles{19};
}  // namespace global

// Sync.
namespace sync {
inline constexpr BitField kThreads{16};
inline constexpr BitField kSharedMemory{17};
inline constexpr BitField kUavMemory{18};
inline constexpr BitField kSharedRegisters{19};
inline constexpr BitField kOtherGlobalMemory{20, 2};
inline constexpr BitField kGds{22};
inline constexpr BitField kAllWaves{23};    // of the whole dispatch
inline constexpr BitField kGroupScope{24};  // orders memory only among the threads of the group
}  // namespace sync

// DclSemaphore declares a semaphore among waves, and SemaphoreInit to SemaphoreWait use it.
namespace semaphore {
inline constexpr BitField kId{16, 10};
inline constexpr BitField kRelative{26};
}  // namespace semaphore

// MemoryExport.
namespace memory_export {
inline constexpr BitField kStream{16, 6};
inline constexpr BitField kRegister{23, 6};
}  // namespace memory_export

// The control word of LoadFetchBase.
namespace user_data {
inline constexpr BitField kNumber{0, 24};
}

// DclSlot. The id is in dcl_resource::kId.
namespace dcl_slot {
inline constexpr BitField kDimension{24, 3};
inline constexpr BitField kCoordinates{27, 2};
inline constexpr BitField kScalesResult{29};
}  // namespace dcl_slot

// DclResource; the return formats are in its trailing word.
namespace dcl_resource {
inline constexpr BitField kId{16, 8};
inline constexpr BitField kDimension{24, 4};
inline constexpr BitField kUnnormalized{31};
constexpr BitField ReturnFormatOf(u32 channel) { return {20 + 3 * channel, 3}; }
}  // namespace dcl_resource

// DclUavCompact.
namespace dcl_compact_uav {
inline constexpr BitField kId{16, 4};
inline constexpr BitField kFormat{20, 4};
inline constexpr BitField kDimension{24, 6};
}  // namespace dcl_compact_uav

// DclUavTyped; DclArena; DclUavWithExtent, whose words are the stride and the extent.
namespace dcl_uav {
inline constexpr BitField kId{16, 10};
inline constexpr BitField kStorage{26, 2};  // DclUavWithExtent
inline constexpr BitField kFormat{0, 4};
inline constexpr BitField kDimension{4, 6};
}  // namespace dcl_uav

// BindStaticResource.
namespace static_resource {
inline constexpr BitField kNonUniform{16};
}

// ControlForm::Texture. Control words: flags, second flags, dimension, offsets, resource number, sampler number.
namespace texture {
inline constexpr BitField kResource{16, 8};
inline constexpr BitField kSampler{24, 4};
inline constexpr BitField kBound{28};  // a dimension word; the resource and the sampler index are the last sources
inline constexpr BitField kHasOffsets{29};

inline constexpr BitField kGatherChannel{0, 2};
inline constexpr BitField kCoordinates{2, 2};  // overrides the declaration
inline constexpr BitField kWantsStatus{5};
inline constexpr BitField kLodClampInW{6};
inline constexpr BitField kWantsLodStatus{7};
inline constexpr BitField kOwnDescriptor{10};
inline constexpr BitField kHalfResult{11};
inline constexpr BitField kGatherAtLod{12};
inline constexpr BitField kLastFlag{13};
inline constexpr BitField kStaticSampler{14};
inline constexpr BitField kHalfAddress{15};
inline constexpr BitField kHasResourceNumber{17};
inline constexpr BitField kHasSamplerNumber{18};
inline constexpr BitField kResourceNonUniform{19};
inline constexpr BitField kSamplerNonUniform{20};

// Signed, in half texels.
constexpr BitField OffsetOf(u32 axis) { return {8 * axis, 8}; }
}  // namespace texture

// SampleOld to Op97. The sampler has the resource's number, and the second flags are the offsets.
namespace old_texture {
inline constexpr BitField kProjects{24};
inline constexpr BitField kExplicitLod{25};

constexpr BitField FilterOverride(u32 index) { return {3 * index, 3}; }
inline constexpr BitField kAnisotropicBias{18, 7};
}  // namespace old_texture

// ResInfo, BufInfo, SampleInfo, SamplePos. Control words: flags, dimension (never for BufInfo), resource number.
// A bound query has two more sources, the first of which is the resource index.
namespace query {
inline constexpr BitField kResource{16, 8};
inline constexpr BitField kSizeForm{24, 4};    // ResInfo: kUnsignedSize alone asks for integers
inline constexpr BitField kUnsignedSize{24};   // ResInfo, BufInfo
inline constexpr BitField kBound{28};          // ResInfo, BufInfo
inline constexpr BitField kRasterizer{24};     // SampleInfo, SamplePos
inline constexpr BitField kUnsignedCount{25};  // SampleInfo
inline constexpr BitField kSampleBound{26};    // SampleInfo, SamplePos

inline constexpr BitField kIsUav{4};
inline constexpr BitField kHasResourceNumber{17};
inline constexpr BitField kNonUniform{19};
}  // namespace query

// RawLoad, StructuredLoad. Control words: flags, second flags, stride in bytes, resource number.
namespace buffer {
inline constexpr BitField kResource{16, 10};
inline constexpr BitField kBound{28};  // a stride word; the resource index is the last source

inline constexpr BitField kDataLayout{0, 4};  // vertex fetch
inline constexpr BitField kNumberKind{4, 3};  // vertex fetch
inline constexpr BitField kWantsStatus{7};
inline constexpr BitField kStaticDescriptor{8};
inline constexpr BitField kHalfResult{9};
inline constexpr BitField kHasResourceNumber{10};
inline constexpr BitField kNonUniform{11};
}  // namespace buffer

enum class UavKind : u8 { Typed, Raw, Structured };
enum class UavCaching : u8 { Default, Cached, Coherent };

// ControlForm::Uav. Control words: flags, shape (the stride of a structured view, else dimension and format), view
// number.
namespace uav {
inline constexpr BitField kId{16, 10};
inline constexpr BitField kCaching{26, 2};
inline constexpr BitField kArenaViewMode{26, 2};  // of an access that reaches an arena's views by their mode
inline constexpr BitField kCoherent{27};
inline constexpr BitField kBound{28};  // a shape word; the view index is the last source
inline constexpr BitField k64BitAddress{29};
inline constexpr BitField kAligned{30};

inline constexpr BitField kOwnDescriptor{0};
inline constexpr BitField kStorage{2, 2};
inline constexpr BitField kDataLayout{4, 4};  // vertex fetch
inline constexpr BitField kNumberKind{8, 3};  // vertex fetch
inline constexpr BitField kWantsStatus{11};
inline constexpr BitField kWide{12};  // atomics
inline constexpr BitField kOrdered{13};
inline constexpr BitField kStaticDescriptor{14};
inline constexpr BitField kKind{15, 2};  // atomics
inline constexpr BitField kHalfData{17};
inline constexpr BitField kHalfAddress{18};
inline constexpr BitField kHasViewNumber{19};
inline constexpr BitField kNonUniform{20};

inline constexpr BitField kDimension{0, 6};
inline constexpr BitField kFormat{6, 4};
}  // namespace uav

}  // namespace qor::il
