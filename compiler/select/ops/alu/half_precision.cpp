// The half-precision operations that no single instruction computes: dot products, sine and cosine.
#include "compiler/select/ops/routines.h"
#include "compiler/select/values.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u16 kHalfTurnsPerRadian = 0x3118;
constexpr u32 kHalfSignBit = 0x8000;

// Index 0 is bytes 0 and 1 of the register, index 1 bytes 2 and 3.
MachineSrc HalfOf(MachineSrc pair, u32 index) { return Part(pair, 2 * index, 2); }

// Returned without being appended: building its sources may append conversions, which must come
// first.
SCMachineInst* CreateHalfInst(const SCSelector& s, MachineOp op) {
  SCMachineInst* const mi = s.Create(op);
  mi->SetNewDst(0, OperandKind::VirtualVgpr, 4);
  return mi;
}

// The first channel has no sum yet and only multiplies. Each later one multiplies and adds the sum
// so far, so a three-component product is one multiplication and two multiply-adds.
SCMachineInst* EmitTerm(SCSelector& s, const SCInst* inst, u32 channel, SCMachineInst* sum) {
  SCMachineInst* const mi = CreateHalfInst(s, sum ? VMadF16 : VMulF16);
  BuildSrc(s, inst, 1, mi, 0, channel);
  BuildSrc(s, inst, 2, mi, 1, channel);
  if (sum) HalfOf(sum, 0).StoreIn(mi, 2);
  return s.Append(mi);
}

// Sources 1 and 2 make the low half, 3 and 4 the high half.
SCMachineInst* EmitPackedTerm(SCSelector& s, const SCInst* inst, u32 channel, SCMachineInst* sum) {
  // Machine sources come in pairs of low and high half: 0 and 1 are the first factors, 2 and 3 the
  // second, 4 and 5 the sum so far.
  SCMachineInst* const mi = CreateHalfInst(s, sum ? VPkMadF16 : VPkMulF16);
  for (const u32 half : {0u, 1u}) {
    BuildSrc(s, inst, 2 * half + 1, mi, half, channel);
    BuildSrc(s, inst, 2 * half + 2, mi, half + 2, channel);
    if (sum) HalfOf(sum, half).StoreIn(mi, half + 4);
  }
  return s.Append(mi);
}

SCMachineInst* EmitTurns(SCSelector& s, const SCInst* inst, u32 channel) {
  SCMachineInst* const mi = CreateHalfInst(s, VMulF16);
  mi->SetSrcImm16(0, kHalfTurnsPerRadian);
  BuildSrc(s, inst, 1, mi, 1, channel);
  return s.Append(mi);
}

SCMachineInst* EmitPackedTurns(SCSelector& s, const SCInst* inst) {
  SCMachineInst* const mi = CreateHalfInst(s, VPkMulF16);
  SetSrcs(mi, {Imm16(kHalfTurnsPerRadian), Imm16(kHalfTurnsPerRadian)});
  // The first written channel goes to the low half and the last to the high half, which is the
  // order in which SelectF16SinCos takes them out.
  BuildSrc(s, inst, 1, mi, 2, inst->WrittenChannels().First());
  BuildSrc(s, inst, 2, mi, 3, inst->WrittenChannels().Last());
  return s.Append(mi);
}

// A small negative angle would lose its precision on the way to just below one turn.
MachineSrc ReduceToOneTurn(MachineBuilder b, MachineSrc turns, bool keepsSign) {
  // The plain fraction turns -0.25 into 0.75, which is the same angle. The other way takes the
  // fraction of the magnitude and puts the sign back, so -1.25 becomes -0.25.
  if (!keepsSign) return b.Emit(VFractF16, turns);
  SCMachineInst* const sign = b.Emit(VAndB32, kHalfSignBit, turns);
  return b.Emit(VOrB32, b.Emit(VFractF16, Abs(turns)), sign);
}

}  // namespace

// The other dot products are expanded by the middle end.
void SelectComposite(SCSelector& s, SCInst* inst) {
  const bool isPacked = inst->Is(IrOp::HDot3Packed, IrOp::HDot4Packed);
  if (!isPacked && !inst->Is(IrOp::HDot3, IrOp::HDot4)) s.FailUnsupported(inst);

  SCMachineInst* sum = nullptr;
  for (const u32 c : inst->Is(IrOp::HDot4, IrOp::HDot4Packed) ? kAllChannels : kChannelsXYZ) {
    sum = isPacked ? EmitPackedTerm(s, inst, c, sum) : EmitTerm(s, inst, c, sum);
  }
  if (!isPacked) return s.SetResultOperand(inst, sum->GetDst());
  u32 rank = 0;
  // Halves go by the rank among the written channels, not by channel number: if y and w are
  // written, y gets byte offset 0 and w gets 2.
  for (const u32 c : inst->WrittenChannels()) s.SetResultOperand(inst, sum->GetDst(), c, 2, rank++ % 2 * 2);
}

// The hardware takes its angle in turns.
void SelectF16SinCos(SCSelector& s, SCInst* inst) {
  // Has to come first, since EmitPackedTurns asks for the first and last written channel.
  if (inst->WrittenChannels().Empty()) return;
  const bool reduces = s.isa.NeedsHalfTrigReduction() && !s.Has(Option::NoPiReduceF16);
  // A packed operation does one multiplication for both angles; the others do one per channel
  // inside the loop.
  SCMachineInst* const pair = inst->Is(IrOp::HSinPacked, IrOp::HCosPacked) ? EmitPackedTurns(s, inst) : nullptr;

  u32 rank = 0;
  for (const u32 c : inst->WrittenChannels()) {
    MachineSrc turns = pair ? HalfOf(pair, rank++ % 2) : EmitTurns(s, inst, c);
    if (reduces) turns = ReduceToOneTurn(s.AtEnd(), turns, inst->Is(IrOp::HSinReduced, IrOp::HCosReduced));
    SCMachineInst* const mi = CreateFor(s, inst, TargetInfoOf(inst->Opcode()).machineOp, c);
    turns.StoreIn(mi, 0);
    // Appended last, behind the multiplication and the reduction that its source reads.
    s.Append(mi);
  }
}

}  // namespace qor::sc
