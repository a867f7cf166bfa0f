// Replaces single instructions by sequences.
#include "compiler/cfg/expansions.h"

#include "compiler/cfg/symbol_builder.h"
#include "compiler/ir/target_base.h"

namespace qor::sc {
namespace {

constexpr u32 kQuadBytes = 16;
constexpr u32 kWindowBytes = 256;  // A dword for each lane.

u32 AllocateLaneWindow(SCShaderUnit& unit) {
  const u32 base = AlignUp(unit.compute.ldsBytes, kQuadBytes);
  unit.compute.ldsBytes = base + kWindowBytes;
  if (unit.compute.ldsBytes > sizeof(u32) * unit.StageTarget().GetLdsLimitDwords()) {
    unit.Compiler().Fail(SCError::ScratchLimit);
  }
  return base;
}

// A coarse derivative starts from the quad's first pixel, a fine one from the first of its own row or column.
void ExpandDerivative(SCInst* inst, u32 window) {
  const SCSymbolBuilder b = SCSymbolBuilder::Before(inst);
  const u32 step = inst->Is(IrOp::DerivX) ? 4 : 8;
  const u32 startMask = inst->Image().isFineDerivative ? -(step + 4) : -kQuadBytes;
  const SCIlSource lane = b.ComputeScalar(IrOp::CountLowerLanes, {IntLiteral(UINT32_MAX)});
  const SCIlSource own =
      b.ComputeScalar(IrOp::IAdd, {b.ComputeScalar(IrOp::Shl, {lane, IntLiteral(2)}), IntLiteral(window)});
  const SCIlSource from = b.ComputeScalar(IrOp::And, {own, IntLiteral(startMask)});
  const SCIlSource to = b.ComputeScalar(IrOp::IAdd, {from, IntLiteral(step)});

  SCIlSymbol* const differences = b.Unit().NewTempSymbol();
  for (const u32 channel : inst->WrittenChannels()) {
    b.Emit(IrOp::QuadDifference, {differences, ChannelMask::Of(channel)},
           {SourceOf(inst, 1).Channel(channel), own, from, to});
  }
  inst->SetOpcode(IrOp::Mov);
  inst->payload = {};
  ReplaceSrc(inst, 1, differences);
}

}  // namespace

void ExpandDerivatives(SCShaderUnit& unit) {
  std::optional<u32> window;
  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->Is(IrOp::DerivX, IrOp::DerivY)) continue;
      if (!window) window = AllocateLaneWindow(unit);
      ExpandDerivative(inst, *window);
    }
  }
}

}  // namespace qor::sc
