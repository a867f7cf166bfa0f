// What each hardware code of the earlier generations does, as the executor runs it: read from the project's one table
// of those codes, which gives each code its middle opcode or its role. Both encodings use the same codes.
#pragma once

#include <optional>

#include "common/types.h"
#include "host/grouped/operations.h"

namespace qor::grouped::exec {

enum class FlowOp : u8 {
  NoOp,
  FetchClause,
  LoopStart,
  LoopStartIndexed,
  LoopEnd,
  Continue,
  Break,
  Jump,
  Push,
  Else,
  Pop,
  Call,
  Return,
  Wait,
  Export,
  FinalExport,
  RingWrite,
  Emit,  // a geometry program's vertex ends, its strip goes on
  Cut,   // its strip ends
  EmitThenCut,
  ScratchWrite,
  ScratchRead,
  GlobalAccess,  // a write of global memory, or a read by its word's type
};

enum class AluClauseOp : u8 {
  Plain,
  PushBefore,
  PopAfter,
  PopTwoAfter,
  Extended,
  ContinueAfter,
  BreakAfter,
  ElseAfter
};

enum class FetchOp : u8 {
  ConstantFetch,
  MemoryRead,
  VertexFetch,  // of the ring's buffer alone: a copy program's read of the vertex that a geometry program wrote
  ImageLoad,
  Sample,          // of every kind: a texture has one level, so its level, bias and gradients choose nothing
  SetGradients,    // for the sample after it
  SetOffsets,      // whole texels that move the offset sample after it
  SampleOffset,    // a sample at the texels that the lane's last offsets word moved it by
  DerivativeX,     // the difference across the lane's quad, left to right
  DerivativeY,     // top to bottom
  RawRead,         // of a raw view, at the byte that the address names
  StructuredRead,  // of a structured view, in the element that the address names
  TypedRead,       // of a typed view, the element that the address names, in the format of the view or the word
  SizeQuery,       // a texture's width, height and slices at the level that the coordinates' x names, and its levels
  DescriptorRead,  // a buffer's count of records, in x
};

std::optional<FlowOp> FlowOpOf(u32 code);
std::optional<AluClauseOp> AluClauseOpOf(u32 code);
// A two-source word that updates the predicate runs the predicate form of its code where the code has one.
std::optional<MeaningInfo> AluMeaningOf(bool isThreeSource, u32 code, bool updatesPredicate);
std::optional<FetchOp> FetchOpOf(u32 code, u32 type);

// The ALU code that only the fifth slot runs.
bool IsFifthSlotOnly(bool isThreeSource, u32 code);

}  // namespace qor::grouped::exec
