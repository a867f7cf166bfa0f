// The steps by which the target fits a translated unit to its stage. SCTarget::RunPhaseHook has their order.
#pragma once

#include "compiler/cfg/symbol_builder.h"
#include "compiler/target/target.h"

namespace qor::sc {

// Each of the writes, which may be null, supplies one channel. `kept`, one of them, stays and exports them all.
SCInst* MergeScalarWrites(const std::array<SCInst*, kNumChannels>& writes, SCInst* kept, ChannelSet carried = {});

// ---- Vertex and domain shaders

// As one more parameter.
void ExportPrimitiveId(SCShaderUnit& unit);
// Point size, edge flag, render target index and viewport index leave in one export.
void PackMiscVector(SCShaderUnit& unit);
// The write that has merged the edge flag into its y leaves as the point size.
void ExportAsPointSize(SCShaderUnit& unit, SCInst* kept);
// Two 16-bit outputs share a parameter.
void PackOutputPairs(SCShaderUnit& unit);
void WriteVertexOutputsToLds(SCShaderUnit& unit);

// The hardware tells each wave whether its patches are in LDS or in the ring; the body is there once for each.
void SplitByPatchLocation(SCShaderUnit& unit);
// The body runs only for the patches that the hull shader has not culled.
void GuardProgramWithMemoryTest(SCShaderUnit& unit);

// ---- Pixel shaders

// System values leave the registers that they share with interpolated inputs.
void LowerPixelSystemInputs(SCShaderUnit& unit);
// The window position that the program reads is moved, flipped and centred as its declaration asks.
void AdjustWindowPosition(const SCSymbolBuilder& builder, SCIlSymbol* input);
// Two 16-bit inputs share a parameter.
void PairInputDeclarations(SCShaderUnit& unit);
// Depth, stencil and sample mask leave in one export.
void MergePixelOutputs(SCShaderUnit& unit);

// Computes these channels of an input into `result`, and returns the last instruction made. With `isKept` each of the
// instructions stays whether or not anything reads it.
SCInst* EmitInterpolation(const SCSymbolBuilder& builder, const SCIlDest& result, const SCInst* declaration,
                          bool isKept = false);

// ---- Geometry shaders

// Each write of an output goes to the stream of the emit that follows it.
void AssignEmitStreams(SCShaderUnit& unit);
// Counts the vertices of each stream, and gives each write its place in the ring.
void LowerStreamEmits(SCShaderUnit& unit);

// ---- All stages

// What must not pass a discard reads the mask of the live pixels, and a discard the state of each view.
void BindKillOrder(SCShaderUnit& unit);
// Instructions read their descriptors, and constant buffers are defined by a reference to theirs.
void BindDescriptors(SCShaderUnit& unit);

}  // namespace qor::sc
