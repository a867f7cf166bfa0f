// Questions that several simplifiers ask.
#pragma once

#include <cmath>

#include "compiler/middle/numbering/simplify_context.h"

namespace qor::sc {

// The hardware may take these for zero.
inline bool IsDenormal(u32 bits) { return std::fpclassify(FloatFromBits(bits)) == FP_SUBNORMAL; }

// The constant that source k has at all of these positions.
std::optional<u32> GetUniformSrcConstant(const SCSimplifyContext& context, u32 k, ChannelSet positions);

// Whether source k carries the value wherever the instruction reads it: in every channel written, or, with the scalar
// layout, at the one position of sources 1 and 2 (any other source of such an operation answers true).
bool SrcHasValue(const SCSimplifyContext& context, ValueNumber value, u32 k);

// The lighting coefficients, of three sources or of one, and the other operation that computes them.
constexpr bool IsLitOpcode(IrOp op) { return op == IrOp::Lit || op == IrOp::Op30; }

// The constant that source k has where the instruction reads it for channel x: with the scalar layout, the one
// position that source k is read at.
std::optional<u32> GetScalarSrcConstant(const SCSimplifyContext& context, u32 k);

// The constant that a dot product reads from source k in every term: x to w of the legacy four-component product and
// of opcode 23, x to z of the three-component one; of the two-component product with an addend, x and y of sources 1
// and 2, and z of the addend. None for any other opcode.
std::optional<u32> GetDotSrcConstant(const SCSimplifyContext& context, u32 k);

// The constant that the lighting coefficients read from source k: the one of x, y and w of a lone source, or, with
// three sources, x of the first, y of the second and w of the third. None for any other opcode or source.
std::optional<u32> GetLitSrcConstant(const SCSimplifyContext& context, u32 k);

// The constants among these positions.
ConstantVector GetSrcConstants(const SCSimplifyContext& context, u32 k, ChannelSet positions);

// The instruction that writes what source k has at the position, and the channel. Null if nothing does.
ComponentDef FindSrcWriter(const SCSimplifyContext& context, u32 k, u32 position);

// Whether the instruction depends on which instruction or register its sources name, beyond their values.
inline bool NamesItsSrcs(const SCInst* inst) {
  return inst->Is(IrOp::SecondaryResult, IrOp::InputList, IrOp::EvalCentroid, IrOp::EvalAtOffset);
}

// Whether the client's limit allows one more rewrite.
inline bool MayRewrite(const SCSimplifyContext& context) {
  return context.Unit().numbering.rewrites < context.Unit().Compiler().limits.rewrites;
}

}  // namespace qor::sc
