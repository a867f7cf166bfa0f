// The enumerations that the fields of machine instructions are made of.
#pragma once

#include "common/flags.h"
#include "common/types.h"
#include "compiler/core/atomic_op.h"

namespace qor::sc {

enum class MachineInstFlag : u32 {
  Essential = 1 << 1,  // No rewrite may remove it.
  WritesInactiveLanes = 1 << 2,
  Needed = 1 << 3,  // Inherited by what replaces the instruction; keeps it from being merged with others.
  Flag4 = 1 << 4,
  PhiCopy = 1 << 5,
  Elidable = 1 << 6,        // A copy of a register to itself, which is not encoded.
  LaneSequential = 1 << 7,  // Counts up by one from lane to lane.
  Vskip = 1 << 8,           // A load that is skipped when its descriptor is null.
  LegalizationCopy = 1 << 10,
  ThreadIdInGroup = 1 << 11,
  GroupId = 1 << 12,
  DispatchThreadId = 1 << 13,
  MaskFromValue = 1 << 15,  // A compare that only turns a value into a lane mask.
  CrossLane = 1 << 16,      // The result depends on which lanes are active.
  NoCopyPropagation = 1 << 17,
  Reassociated = 1 << 18,  // Made by moving a factor out of a product; not moved again.
  AsksPlacement = 1 << 19,
};
QOR_FLAGS(MachineInstFlag)

// Where in the shader's source an instruction comes from.
struct MachineOrigin {
  static constexpr i32 kUnknownLine = -1;
  static constexpr i32 kGeneratedLine = -2;

  i32 line = kUnknownLine;
  i32 column = -1;
};
inline constexpr MachineOrigin kGeneratedOrigin{MachineOrigin::kGeneratedLine, 0};

// Source 0 against source 1. Those from Lg on exist for floats only; Ne and the negated ones hold for a NaN.
enum class SCCompareCond : u8 { False = 0, Eq, Ne, Gt, Ge, Lt, Le, Lg, Ngt, Nge, Nlt, Nle, Nlg, Class };

// What an instruction does with denormal results (Dst) and sources (Src). "Any" accepts either treatment.
enum class DenormMode : u8 {
  Unset = 0,
  Flush = 1,
  FlushDstKeepSrc = 2,
  KeepDstFlushSrc = 3,
  Keep = 4,
  Any = 5,
  FlushDstAnySrc = 6,
  KeepDstAnySrc = 7,
  AnyDstFlushSrc = 8,
  AnyDstKeepSrc = 9,
};

// One side of a DenormMode: what is done to the denormals of the sources, or of the result.
enum class Denormals : u8 { Keep, Flush, Any };

struct DenormalSides {
  Denormals src, dst;
};

// DenormMode::Unset asks nothing of either side.
constexpr DenormalSides DenormalSidesOf(DenormMode mode) {
  using enum Denormals;
  constexpr DenormalSides kByMode[] = {{Any, Any}, {Flush, Flush}, {Keep, Flush}, {Flush, Keep}, {Keep, Keep},
                                       {Any, Any}, {Any, Flush},   {Any, Keep},   {Flush, Any},  {Keep, Any}};
  return kByMode[ToUnderlying(mode)];
}

constexpr DenormMode DenormModeOf(DenormalSides sides) {
  using enum DenormMode;
  constexpr DenormMode kByDstAndSrc[3][3] = {
      {Keep, KeepDstFlushSrc, KeepDstAnySrc},
      {FlushDstKeepSrc, Flush, FlushDstAnySrc},
      {AnyDstKeepSrc, AnyDstFlushSrc, Any},
  };
  return kByDstAndSrc[ToUnderlying(sides.dst)][ToUnderlying(sides.src)];
}

// How an instruction runs one side of its denormals. A side that its mode sets runs as set. A side that the mode
// leaves open, and both sides of an unset mode, ask nothing of the denormals: either treatment is the program's
// meaning. The GPU runs such a side as the mode register stands when the instruction runs (the float-mode pass writes
// only the sides that are set); a rewrite may put fixed handling, kept or flushed, in its place; a fold gives the
// flushed value by its own choice.
enum class DenormalRun : u8 { Kept, Flushed, AsModeRegister };

struct DenormalRuns {
  DenormalRun src, dst;
};

constexpr DenormalRun DenormalRunOf(Denormals side) {
  using enum Denormals;
  return side == Keep ? DenormalRun::Kept : side == Flush ? DenormalRun::Flushed : DenormalRun::AsModeRegister;
}

constexpr DenormalRuns DenormalRunsOf(DenormMode mode) {
  const DenormalSides sides = DenormalSidesOf(mode);
  return {DenormalRunOf(sides.src), DenormalRunOf(sides.dst)};
}
static_assert(DenormalRunsOf(DenormMode::Unset).src == DenormalRun::AsModeRegister &&
              DenormalRunsOf(DenormMode::Unset).dst == DenormalRun::AsModeRegister);

// What a fold keeps of denormals under a mode. A side that the mode leaves open, or that an unset mode leaves, asks
// nothing of the denormals, and a fold must give one value: it gives the flushed one, by its own choice; an unset mode
// folds so too unless the evaluator is told otherwise.
struct KeptDenormals {
  bool src = false;
  bool dst = false;
};

constexpr KeptDenormals KeptDenormalsOf(DenormMode mode) {
  const DenormalRuns runs = DenormalRunsOf(mode);
  return {runs.src == DenormalRun::Kept, runs.dst == DenormalRun::Kept};
}
static_assert(!KeptDenormalsOf(DenormMode::Unset).src && !KeptDenormalsOf(DenormMode::Any).dst);
static_assert(KeptDenormalsOf(DenormMode::AnyDstKeepSrc).src && !KeptDenormalsOf(DenormMode::AnyDstKeepSrc).dst);

enum class RoundMode : u8 { NearestEven = 1, Up = 2, Down = 3, TowardZero = 4 };
enum class MinMaxMode : u8 { None = 0, Single = 1, HalfOrDouble = 2 };
enum class HalfResultMode : u8 { None = 0, ClampOverflow = 1, OverflowToInfinity = 2 };

// What a partial destination leaves in the bytes it does not write; the values are those of the encoding.
enum class DstUnused : u8 { Zero = 0, SignExtend = 1, Preserve = 2 };

// The value is the exponent of the factor.
enum class OutputModifier : i8 { Half = -1, None = 0, Times2 = 1, Times4 = 2 };

enum class CrossLaneKind : u8 { QuadPermute = 0, Wave, Row, RowMirror, HalfRowMirror, Broadcast15, Broadcast31 };
enum class CrossLaneDirection : u8 { ShiftLeft = 0, ShiftRight, RotateLeft, RotateRight };

// Only the two widest scopes reach past the first-level cache.
enum class MemoryScope : u8 { None = 0, Wave = 1, Group = 2, Device = 3, System = 4 };
enum class MemoryOrdering : u8 { None = 0, Relaxed, Acquire, Release, AcquireRelease };

// The element layout of a typed buffer access. Natural is as many dwords as the opcode has components.
enum class BufferDataFormat : u8 {
  Natural = 0,
  X8 = 1,
  X16 = 2,
  X8Y8 = 3,
  X32 = 4,
  X16Y16 = 5,
  X11Y11Z10 = 6,
  X10Y10Z10W2 = 9,
  X8Y8Z8W8 = 10,
  X32Y32 = 11,
  X16Y16Z16W16 = 12,
  X32Y32Z32 = 13,
  X32Y32Z32W32 = 14,
};
enum class BufferNumberFormat : u8 { Natural = 0, Unorm, Snorm, Uscaled, Sscaled, Uint, Sint, Float };

enum class ImageDim : u8 {
  Unknown = 0,
  Tex1D = 1,
  Tex2D = 2,
  Tex3D = 3,
  Cube = 4,
  Tex2DMultisample = 5,
  Buffer = 7,
  Tex1DArray = 8,
  Tex2DArray = 9,
  Tex2DMultisampleArray = 10,
  CubeArray = 13,
};

enum class ExportFormat : u8 {
  Zero = 0,
  R32 = 1,
  Gr32 = 2,
  Ar32 = 3,
  Fp16Abgr = 4,
  Unorm16Abgr = 5,
  Snorm16Abgr = 6,
  Uint16Abgr = 7,
  Sint16Abgr = 8,
  Abgr32 = 9,
  Undecided = 10,  // The driver picks one of the others when it knows the render target.
};

enum class MessageKind : u8 { None = 0, GsDone = 1, GsEmit = 2, GsCut = 3, GsEmitCut = 4, Interrupt = 5, Kind7 = 7 };

}  // namespace qor::sc
