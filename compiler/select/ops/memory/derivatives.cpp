// Screen-space derivatives: the difference of a value between two lanes of a pixel quad.
//
// The lanes of a quad are   0 1
//                           2 3
#include "compiler/machine/cfg/region_builders.h"
#include "compiler/select/ops/memory/images.h"
#include "compiler/select/values.h"

namespace qor::sc {
namespace {

// The offset field of a ds_swizzle_b32 in which each lane of a quad reads the given one.
constexpr u32 QuadPermute(u32 lane0, u32 lane1, u32 lane2, u32 lane3) {
  return 0x8000 | lane3 << 6 | lane2 << 4 | lane1 << 2 | lane0;
}

struct Difference {
  u32 minuend, subtrahend;
};

// Coarse, then fine.
constexpr Difference kHorizontal[] = {{QuadPermute(1, 1, 1, 1), QuadPermute(0, 0, 0, 0)},
                                      {QuadPermute(1, 1, 3, 3), QuadPermute(0, 0, 2, 2)}};
constexpr Difference kVertical[] = {{QuadPermute(2, 2, 2, 2), QuadPermute(0, 0, 0, 0)},
                                    {QuadPermute(2, 3, 2, 3), QuadPermute(0, 1, 0, 1)}};

// The quad swizzles of a derivative carry the selector's mark.
constexpr u8 kDerivativeSwizzle = 1;

SCMachineInst* EmitSwizzle(SCMachineInst* swizzle, u32 pattern) {
  auto& ds = swizzle->Cast<SCMachineInstDsAtomic>();
  ds.offset0 = pattern;
  ds.extraByte = kDerivativeSwizzle;
  return swizzle;
}

}  // namespace

void SelectQuadSwizzleDerivative(SCSelector& s, const SCInst* inst) {
  // Inside an if, the instructions get a block of their own, which runs with whole quads; what the block goes on with
  // follows in another, which takes over the block's successors, also those of an if header, and its region roles.
  SCMachineBlock* rest = nullptr;
  if (s.curBlock->region->IsIf()) {
    const MachineOrigin origin = s.curBlock->origin;
    s.curBlock = SplitBlockAtEnd(s.curBlock);
    rest = SplitBlockAtEnd(s.curBlock);
    s.curBlock->origin = rest->origin = origin;
    s.curBlock->flags.Set(MachineBlockFlag::WholeQuad);
  }

  const Difference lanes = (inst->Is(IrOp::DerivX) ? kHorizontal : kVertical)[inst->Image().isFineDerivative];
  for (const u32 c : inst->WrittenChannels()) {
    const MachineSrc value = ReadChannels(s, inst, 1, ChannelSet::Of(c));
    SCMachineInst* const difference = CreateFor(s, inst, MachineOp::VSubF32, c);
    SCMachineInst* const minuend = EmitSwizzle(s.AtEnd().Emit(MachineOp::DsSwizzleB32, value), lanes.minuend);
    SCMachineInst* const subtrahend = EmitSwizzle(s.AtEnd().Emit(MachineOp::DsSwizzleB32), lanes.subtrahend);
    subtrahend->CopySrcFrom(0, 0, minuend);
    difference->SetSrc(0, minuend->GetDst());
    difference->SetSrc(1, subtrahend->GetDst());
    s.Append(difference);
  }
  if (rest) s.curBlock = rest;
}

}  // namespace qor::sc
