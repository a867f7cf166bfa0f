// The late lowering pass: which rewrite each opcode gets.
#include "compiler/machine/lower/buffer_split.h"
#include "compiler/machine/lower/descriptors.h"
#include "compiler/machine/lower/float_division.h"
#include "compiler/machine/lower/integer_division.h"
#include "compiler/machine/lower/lane_receive.h"
#include "compiler/machine/lower/legacy_floats.h"
#include "compiler/machine/lower/lower_insts.h"
#include "compiler/machine/lower/lowering_visitor.h"
#include "compiler/machine/lower/packed_math.h"
#include "compiler/machine/lower/unserved_forms.h"
#include "compiler/machine/lower/wide_integers.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// Walks the instructions of a graph and rewrites those that the target generation cannot run as
// they stand. The base visitor hands each instruction to the method for its class, which picks an
// expansion by opcode and calls NoteChange when it rewrites. Vector, scalar and packed arithmetic
// is first tested against the generation's opcodes, while descriptors, lane receives and the
// sources that only hold an instruction in place are handled on every generation. The expansions
// themselves are functions of the other lowering headers, so this class holds just the choice
// between them.
class SCExpandVisitor final : public SCLoweringVisitor {
 public:
  using SCLoweringVisitor::SCLoweringVisitor;

 private:
  void VisitValu(SCMachineInstValu& inst) override;
  void VisitValuCrossLane(SCMachineInstValuCrossLane& inst) override;
  void VisitVreceivelane(SCMachineInstVreceivelane& inst) override {
    ExpandLaneReceive(inst);
    NoteChange();
  }
  void VisitVop3p(SCMachineInstVop3p& inst) override;
  void SplitPackedAndVisitHalves(SCMachineInstValu& inst);
  void VisitSop2(SCMachineInstSop2& inst) override;
  void VisitSmem(SCMachineInstSmem& inst) override {
    if (ClearScalarBufferStride(inst)) NoteChange();
  }
  void VisitDs(SCMachineInstDs& inst) override;
  void VisitBuffer(SCMachineInstBuffer& inst) override;
  void VisitDescriptorBfe(SCMachineInstDescriptorBfe& inst) override {
    ExpandDescriptorBfe(inst);
    NoteChange();
  }
  void VisitImage(SCMachineInstImage& inst) override {
    if (PrepareImageDescriptors(inst)) NoteChange();
  }
};

void SCExpandVisitor::VisitValu(SCMachineInstValu& inst) {
  if (isa_.IsOpcodeSupported(inst.Opcode())) return;
  switch (inst.Opcode()) {
    // The clamped and legacy forms are built around the plain opcode passed along, with the
    // differing results for special inputs left to the expansion.
    case VRcpClampF32: ExpandClampedReciprocal(inst, VRcpF32); break;
    case VRsqClampF32: ExpandClampedReciprocal(inst, VRsqF32); break;
    case VRcpLegacyF32: ExpandLegacyReciprocal(inst, VRcpF32); break;
    case VRsqLegacyF32: ExpandLegacyReciprocal(inst, VRsqF32); break;
    case VLogClampF32: ExpandLogClamp(inst); break;
    case VRsqClampF64: ExpandRsqClampF64(inst); break;
    case VMullitF32: ExpandMullit(inst); break;

    // The reversed shifts take the count first, so the sources swap together with the opcode: x
    // shifted by 3 becomes the reversed shift of 3 and x.
    case VAshrI16:
    case VAshrI32:
    case VAshrI64:
    case VLshlB16:
    case VLshlB32:
    case VLshlB64:
    case VLshrB16:
    case VLshrB32:
    case VLshrB64: ExchangeSrcs(&inst, ReversedShiftOf(inst.Opcode())); break;

    case VMulI32I16:
    case VMulU32U16:
    case VMadI32I16:
    case VMadU32U16: ExpandMultiply16(inst); break;
    case VMin3U16:
    case VMin3I16:
    case VMin3F16:
    case VMax3U16:
    case VMax3I16:
    case VMax3F16:
    case VMed3U16:
    case VMed3I16:
    case VMed3F16: ExpandThreeOperand16(inst); break;
    case VXadU32:
    case VAdd3U32:
    case VOr3B32:
    case VAndOrB32:
    case VLshlOrB32:
    case VLshlAddU32:
    case VAddLshlU32: ExpandFusedPair(inst); break;
    case VPackB32F16: ExpandPackHalves(inst); break;
    case VMadMixF32:
    case VMadMixF16: ExpandMixedMultiplyAdd(inst); break;
    case VAddCoU64:
    case VSubCoU64: ExpandAddSubU64(inst); break;
    case VMulU64: ExpandMulU64(inst); break;

    case VDivF64: ExpandDivF64(inst); break;
    case VDivU32: ExpandDivisionU32(inst, DivisionResult::Quotient); break;
    case VModU32: ExpandDivisionU32(inst, DivisionResult::Remainder); break;
    case VDivI32: ExpandDivisionI32(inst, DivisionResult::Quotient); break;
    case VModI32: ExpandDivisionI32(inst, DivisionResult::Remainder); break;

    case VFfbhI64:
    case VFfbhU64:
    case VFfblB64: ExpandBitScan64(inst); break;
    case VSqrtIeeeF32: ExpandSqrtIeeeF32(inst); break;
    case VSqrtIeeeF64: ExpandSqrtIeeeF64(inst); break;

    // Signed and unsigned share a case, since only the wanted result is passed; the expansion
    // still has the opcode to tell them apart.
    case VDivI64:
    case VDivU64: ExpandDivision64(inst, DivisionResult::Quotient); break;
    case VModI64:
    case VModU64: ExpandDivision64(inst, DivisionResult::Remainder); break;
    // An opcode without an expansion stays in place, and the return keeps it from being noted as a
    // change.
    default: return;
  }
  NoteChange();
}

void SCExpandVisitor::VisitSop2(SCMachineInstSop2& inst) {
  if (isa_.IsOpcodeSupported(inst.Opcode())) return;
  if (inst.Is(SDivU32)) {
    ExpandDivisionU32(inst, DivisionResult::Quotient);
  } else if (inst.Is(SModU32)) {
    ExpandDivisionU32(inst, DivisionResult::Remainder);
  } else if (inst.Is(SDivI32)) {
    ExpandDivisionI32(inst, DivisionResult::Quotient);
  } else if (inst.Is(SModI32)) {
    ExpandDivisionI32(inst, DivisionResult::Remainder);
  } else if (inst.Is(SDivI64, SDivU64)) {
    ExpandDivision64(inst, DivisionResult::Quotient);
  } else if (inst.Is(SMulU64)) {
    ExpandScalarMulU64(inst);
  } else if (inst.Is(SLshl1AddU32, SLshl2AddU32, SLshl3AddU32, SLshl4AddU32)) {
    ExpandScalarShiftAdd(inst);
  } else if (inst.Is(SPackLlB32B16)) {
    ExpandScalarPack(inst);
  } else if (inst.Is(SMulHiI32, SMulHiU32)) {
    ExpandScalarMultiplyHigh(inst);
  } else {
    // As in VisitValu, leaving here skips NoteChange, because nothing was rewritten.
    return;
  }
  NoteChange();
}

// The halves come before the packed instruction, where the walk has passed: a half that the generation cannot run
// either is expanded here.
void SCExpandVisitor::SplitPackedAndVisitHalves(SCMachineInstValu& inst) {
  SCMachineBlock* const block = inst.Block();
  // Both neighbours are taken before the split, because the packed instruction may be gone after
  // it. They stay put and so mark the range of what the split makes.
  SCMachineInst* const before = inst.Prev();
  SCMachineInst* const after = inst.Next();
  SplitPacked(inst);
  // Without a predecessor the new instructions start the block. From A, packed, B the split may
  // give A, low, high, B: the loop visits low and high and stops at B, which the main walk reaches
  // by itself. With no successor it runs to the end of the block. The exchange steps on before the
  // visit, since the visit may replace the instruction it is given.
  SCMachineInst* made = before ? before->Next() : block->GetFirstInst();
  while (made && made != after) std::exchange(made, made->Next())->Accept(*this);
}

void SCExpandVisitor::VisitVop3p(SCMachineInstVop3p& inst) {
  // An output modifier rules out the packed form even where the opcode exists. The test reads the
  // modifier of the original instruction, so it also decides whether the multiply-add below may
  // stand in for the product.
  const auto canRun = [&](MachineOp op) { return isa_.IsOpcodeSupported(op) && inst.omod == OutputModifier::None; };
  if (canRun(inst.Opcode()) || !IsSplitWhenUnsupported(inst)) return;
  // Noted ahead of the branch, as both ways from here rewrite the instruction.
  NoteChange();
  if (!inst.Is(VPkMulLoI16) || !canRun(VPkMadI16)) return SplitPackedAndVisitHalves(inst);
  // The product alone is the multiply-add with a zero addend.
  constexpr u32 kFactorHalves = 4;
  auto* const mad = SCMachineInst::CreateByOpcode(inst.Compiler(), VPkMadI16)->AsValu();
  // Flags and modes belong to the instruction and not to its sources, so they must be carried over
  // by hand before the replacement.
  mad->flags = inst.flags;
  mad->CopyModesFrom(inst);
  // Each half of an operand has its own source slot: 0 to 3 hold the two factors, and 4 and 5 the
  // low and high half of the addend. The factor slots keep their numbers, so they are copied one
  // to one.
  for (u32 i = 0; i < kFactorHalves; ++i) Src(&inst, i).StoreIn(mad, i);
  for (const u32 addendHalf : {4, 5}) mad->SetSrcImm32(addendHalf, 0);
  MachineBuilder::Before(&inst).Replace(&inst, mad);
}

// The extra source of these two only ties them to the set of active lanes while the code may still move.
void SCExpandVisitor::VisitValuCrossLane(SCMachineInstValuCrossLane& inst) {
  // Five sources mean that the tie is still there. Once it is removed four remain, and a second
  // visit does nothing.
  if (!inst.Is(VReadOtherB32) || inst.GetNumSrcSlots() != 5) return;
  inst.RemoveSrc(4);
  NoteChange();
}

void SCExpandVisitor::VisitDs(SCMachineInstDs& inst) {
  // The same test for the swizzle: of two sources the second is the tie, and with one source there
  // is nothing left to do.
  if (!inst.Is(DsSwizzleB32) || inst.GetNumSrcSlots() != 2) return;
  inst.RemoveSrc(1);
  NoteChange();
}

void SCExpandVisitor::VisitBuffer(SCMachineInstBuffer& inst) {
  // This comes before the opcode test because descriptors need it on every generation, and before
  // the split so that the split starts from a descriptor already in place.
  if (PrepareBufferDescriptor(inst)) NoteChange();
  if (isa_.IsOpcodeSupported(inst.Opcode())) return;
  // Twelve bytes at offset 16 become two dwords at 16 and one at 24.
  if (inst.Is(BufferLoadDwordx3)) {
    SplitBufferLoadX3(inst);
    NoteChange();
  } else if (inst.Is(BufferStoreDwordx3)) {
    SplitBufferStoreX3(inst);
    NoteChange();
  }
}

}  // namespace

// The visitor lives for this one walk, and the answer of its Run is passed on unchanged.
bool ExpandInsts(SCCfg& cfg) { return SCExpandVisitor(cfg).Run(); }

}  // namespace qor::sc
