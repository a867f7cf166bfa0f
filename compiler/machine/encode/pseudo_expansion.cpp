// The pseudo instructions that become fixed sequences, those that become nothing, and the shader's inputs.
#include "compiler/machine/encode/encode_visitor.h"
#include "compiler/machine/encode/final_code.h"
#include "compiler/machine/encode/lane_index.h"
#include "compiler/machine/ir/user_data_id.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using src_code::kExec;
using src_code::kFirstVgpr;
using src_code::kM0;
using src_code::kVcc;

// The bounds of memory clauses. A wait state parts two notes of one pair.
constexpr u32 kFirstPairedNote = ToUnderlying(NoteKind::VectorClauseBegin), kNumPairedNotes = 4;

bool IsInMainFunction(const SCMachineBlock& block) {
  const SCFunctionRegion* const function = block.region ? block.region->Enclosing<SCFunctionRegion>() : nullptr;
  return function && function->isMain;
}

// Whole-quad mode may come back after a kill where every structure around the kill joins its lanes again without
// setting EXEC first: a join that sets EXEC would drop the helper lanes that whole-quad mode brought back.
bool JoinsKeepWholeQuads(const SCRegion& innermost) {
  for (const SCRegion* region = &innermost; region && !region->IsFunction(); region = region->parent) {
    if (!region->IsIf() && !region->IsLoop()) return false;
    const SCMachineInst* const first = region->exit->GetFirstNonPhi();
    if (first && first->GetDstKind() == OperandKind::Exec) return false;
  }
  return true;
}

bool MayReenterWholeQuads(const SCMachineBlock& block) {
  SCRegion* const innermost = block.region;
  if (!innermost) return false;
  if (innermost->GetLoopDepth() != 0 && !innermost->IsLoop()) return false;
  return block.DominatesFunctionExit() || JoinsKeepWholeQuads(*innermost);
}

bool IsKnown(UserDataId id) {
  using enum UserDataId;
  return id <= RingTable || (id >= Table && id <= GeometryLdsSize) || id == DrawValue || id == DescriptorBlock ||
         id == TableBound;
}

}  // namespace

void SCEncodeVisitor::VisitFence(SCMachineInstFence& inst) {
  switch (inst.Opcode()) {
    case Killnz: return ExpandKill(inst);
    case InitFlatScratch: return ExpandFlatScratchInit(inst);
    case SMemtime:
    case SMemrealtime: return encoder_.EncodeSmemSgpr(Hw(inst), fields_.Sdst(inst), 0, 0);
    case Fence:
      if (inst.barrier) return encoder_.EncodeSopp(Hw(SBarrier), 0);
      // Gives the line an address of its own.
      if (inst.origin.line > 0 && compiler_.IsDebuggable()) EmitWaitStates(1);
      return;
    default: VisitPseudo(inst);
  }
}

// Source 0 has the pixels to kill, source 1 those alive before, and destination 0 those alive after. Inside control
// flow the dead ones run on as helpers; a kill that may switch them off has EXEC as destination 1.
void SCEncodeVisitor::ExpandKill(const SCMachineInst& inst) {
  const SCMachineBlock* const exit = cfg_.MainExit();
  const u32 alive = fields_.Sdst(inst);
  encoder_.EncodeSop2(Hw(SAndn2B64), alive, fields_.Ssrc(inst, 1), fields_.Ssrc(inst, 0));

  // The branch is taken when no pixel is left, so of all values only the mask still matters. A block that goes on to
  // the exit reaches it anyway, and one inside the exit would only come back to its start.
  const SCMachineBlock& block = *inst.Block();
  const bool goesOnToExit = !inst.Next() && !block.succs.empty() && block.succs[0] == exit;
  if (&block != exit && !goesOnToExit) {
    EmitBranch({.op = SCbranchScc0, .target = exit, .pair = alive == kVcc ? std::optional<u32>() : kVcc});
  }
  // A called function leaves EXEC to its caller.
  if (inst.GetDstKind(1) != OperandKind::Exec || !IsInMainFunction(*inst.Block())) return;
  encoder_.EncodeSop2(Hw(SAndB64), kExec, kExec, alive);
  if (compiler_.Builder().pixel.needsWholeQuads && MayReenterWholeQuads(*inst.Block())) {
    encoder_.EncodeSop1(Hw(SWqmB64), kExec, kExec);
  }
}

// The two registers take each lane's size in bytes, and the wave's offset in units of 256.
void SCEncodeVisitor::ExpandFlatScratchInit(const SCMachineInst& inst) {
  EmitScalarMove(encoder_.GetFlatScratchLoEncoding(), AlignUp(4 * compiler_.Builder().ScratchEnd(), 16));
  encoder_.EncodeSop2(Hw(SLshrB32), encoder_.GetFlatScratchHiEncoding(), fields_.Ssrc(inst, 0), Inline(8));
}

void SCEncodeVisitor::VisitInitValue(SCMachineInstInitValue& inst) {
  const SCMachineOperand* const value = inst.GetDst();
  if (!value) return;
  inst.Is(InitOpnd, SysInput) ? fields_.UseInput(*value) : fields_.UseDst(*value);
  if (!inst.IsEntryPseudo() || !IsInMainFunction(*inst.Block())) return;
  if (inst.inputKind != ToUnderlying(UserDataId::None)) {
    RecordUserData(inst);
  } else if (value->kind == OperandKind::Vgpr) {
    RecordInputVgprs(*value);
  }
}

void SCEncodeVisitor::RecordInputVgprs(const SCMachineOperand& input) {
  SCShaderResultBuilder& builder = compiler_.Builder();
  const SCStage stage = compiler_.Stage();
  const u32 first = input.reg, last = first + input.Dwords() - 1;
  const u32 primitiveId = stage == SCStage::Hull ? 0 : 2;
  if (builder.readsPrimitiveId) usesPrimitiveId_ |= first <= primitiveId && primitiveId <= last;
  if ((builder.IsVertexLike() || stage == SCStage::Geometry) && last < isa_.GetInputVgprSlots()) {
    builder.vertex.highestInputVgpr = std::max(builder.vertex.highestInputVgpr, last);
  }
}

void SCEncodeVisitor::RecordUserData(const SCMachineInstInitValue& inst) {
  constexpr u32 kVectorMask = LowMask(18);
  const UserDataId id{inst.inputKind};
  if (!IsKnown(id)) FailToEncode(inst, "there is no such kind of user data");
  const SCMachineOperand& value = *inst.GetDst();
  if (cfg_.presetInputSgprCount != 0 || value.kind != OperandKind::Sgpr) return;
  const u32 number = id == UserDataId::Constants ? 4 * (inst.inputSlot & kVectorMask) : inst.inputSlot & LowMask(24);
  compiler_.Builder().AddUserRegEntry(
      {.type = UserDataTypeOf(id), .number = number, .offset = u32(value.reg), .size = value.Dwords()},
      inst.IsLinked());
  if (value.reg + value.Dwords() > SCIsaGeneration::kInputSgprLimit) FailToEncode(inst, "user data is out of reach");
}

void SCEncodeVisitor::VisitPseudo(SCMachineInst& inst) {
  switch (inst.Opcode()) {
    case DivStepU32: return ExpandDivideStep(inst);
    case LaneActive: return ExpandLaneActive(inst);
    case LaneId: return EmitLaneIndex(encoder_, fields_.Vdst(inst));
    case ReadArrayUniformIndex:
    case WriteArrayUniformIndex: return ExpandUniformArrayAccess(inst);
    case Note:
      if (const u32 paired = inst.Cast<SCMachineInstNote>().noteKind - kFirstPairedNote; paired < kNumPairedNotes) {
        EmitWaitStates(hazards_.Needed(HazardWindow::Note, paired / 2));
        hazards_.Record(HazardWindow::Note, paired / 2);
      }
      return;
    case CalleeSave:
    case Callrtn:
    case Label:
    case RetValues: return;
    default: FailToEncode(inst, "a pseudo instruction is left");
  }
}

void SCEncodeVisitor::VisitLabel(SCMachineInst& inst) {
  inst.Is(LabelAddrOf) ? EncodeBranch(inst, LabelAddrOf) : VisitPseudo(inst);
}

// One step of a restoring division. The sources are the quotient, the remainder and the divisor.
void SCEncodeVisitor::ExpandDivideStep(const SCMachineInst& inst) {
  const u32 remainder = 1, difference = fields_.Sdst(inst, 2), bit = fields_.Sdst(inst, 3);
  encoder_.EncodeSop2(Hw(SSubU32), difference, fields_.Ssrc(inst, remainder), fields_.Ssrc(inst, 2));
  encoder_.EncodeSop2(Hw(SCselectB32), fields_.Sdst(inst, remainder), fields_.Ssrc(inst, remainder), difference);
  encoder_.EncodeSop2(Hw(SCselectB32), bit, Inline(0), Inline(1));
  encoder_.EncodeSop2(Hw(SAddU32), fields_.Sdst(inst), fields_.Ssrc(inst, 0), bit);
}

// ((1 << lane) & EXEC) != 0
void SCEncodeVisitor::ExpandLaneActive(const SCMachineInst& inst) {
  const u32 bits = fields_.Vdst(inst, 1);
  EmitShiftLeft64(bits, Inline(1), kFirstVgpr + fields_.Vgpr(inst, 0));
  for (u32 half = 0; half < 2; ++half) encoder_.EncodeVop2(Hw(VAndB32), bits + half, kExec + half, bits + half);
  const u32 compare = isa_.GetCompareHwOpcode(VCmpU64, SCCompareCond::Ne);
  if (inst.GetDstKind() == OperandKind::Vcc) return encoder_.EncodeVopc(compare, Inline(0), bits);
  encoder_.EncodeVop3a({.op = SCIsaEncoder::VopcToVop3Opcode(compare),
                        .vdst = fields_.SdstOrVcc(inst, 0),
                        .src0 = Inline(0),
                        .src1 = kFirstVgpr + bits});
}

// Indexing takes M0. An array access that must keep its value has one more destination for that.
void SCEncodeVisitor::SaveM0(const SCMachineInst& inst, u32 dst) {
  if (inst.GetDst(dst)) encoder_.EncodeSop1(Hw(SMovB32), fields_.Sdst(inst, dst), kM0);
}

void SCEncodeVisitor::RestoreM0(const SCMachineInst& inst, u32 dst) {
  if (!inst.GetDst(dst)) return;
  encoder_.EncodeSop1(Hw(SMovB32), kM0, fields_.Sdst(inst, dst));
  hazards_.Record(HazardWindow::M0);
}

// Without the index mode the moves take their index from M0, which the caller sets first (SetMoveIndex). The array
// is source 1 of a read, and destination 0 of a write.
void SCEncodeVisitor::EmitIndexedMove(const SCMachineInst& inst, u32 index) {
  const bool reads = inst.Is(ReadArray, ReadArrayUniformIndex);
  if (isa_.IsOpcodeSupported(SSetGprIdxOn)) {
    encoder_.EncodeSopc(Hw(SSetGprIdxOn), index, reads ? kIndexSrc0 : kIndexDst);
    encoder_.EncodeVop1(Hw(VMovB32), fields_.Vdst(inst), fields_.Src(inst, 1));
    encoder_.EncodeSopp(Hw(SSetGprIdxOff), 0);
  } else {
    encoder_.EncodeVop1(Hw(reads ? VMovrelsB32 : VMovreldB32), fields_.Vdst(inst), fields_.Src(inst, 1));
  }
}

void SCEncodeVisitor::SetMoveIndex(u32 index) {
  if (!isa_.IsOpcodeSupported(SSetGprIdxOn)) encoder_.EncodeSop1(Hw(SMovB32), kM0, index);
}

void SCEncodeVisitor::ExpandUniformArrayAccess(const SCMachineInst& inst) {
  constexpr u32 kSavedM0Dst = 1;
  const u32 index = fields_.Ssrc(inst, 0);
  SaveM0(inst, kSavedM0Dst);
  SetMoveIndex(index);
  EmitIndexedMove(inst, index);
  RestoreM0(inst, kSavedM0Dst);
}

// Each round serves the lanes whose index is that of the first lane left.
void SCEncodeVisitor::ExpandArrayLoop(const SCMachineInst& inst) {
  constexpr u32 kSavedM0Dst = 5;
  const u32 index = fields_.Vdst(inst, 1), left = fields_.Vdst(inst, 2), matching = fields_.Vdst(inst, 3);
  const u32 savedExec = fields_.Vdst(inst, 4), laneIndex = kFirstVgpr + fields_.Vgpr(inst, 0);
  const u32 narrowToEqual = SCIsaEncoder::VopcToVop3Opcode(isa_.GetCompareHwOpcode(VCmpxI32, SCCompareCond::Eq));

  const u32 skip = encoder_.Position();
  encoder_.EncodeSopp(Hw(SCbranchExecz), 0);
  SaveM0(inst, kSavedM0Dst);
  encoder_.EncodeSop1(Hw(SMovB64), savedExec, kExec);

  const u32 round = encoder_.Position();
  encoder_.EncodeVop1(Hw(VReadfirstlaneB32), index, laneIndex);
  SetMoveIndex(index);
  encoder_.EncodeSop1(Hw(SMovB64), left, kExec);
  encoder_.EncodeVop3a({.op = narrowToEqual, .vdst = matching, .src0 = index, .src1 = laneIndex});
  encoder_.EncodeSop2(Hw(SAndn2B64), left, left, matching);
  EmitIndexedMove(inst, index);
  encoder_.EncodeSop1(Hw(SMovB64), kExec, left);
  encoder_.EncodeSopp(Hw(SCbranchExecnz), 0);
  encoder_.PatchBranchOffset(encoder_.LastPosition(), round);

  encoder_.EncodeSop1(Hw(SMovB64), kExec, savedExec);
  RestoreM0(inst, kSavedM0Dst);
  encoder_.PatchBranchOffset(skip, encoder_.Position());
}

// The lanes of source 2 leave the loop's mask, which is source 1, and the wave leaves with the last of them. A break
// may have the live pixels as source 3.
void SCEncodeVisitor::ExpandLoopExit(const SCMachineInst& inst) {
  const u32 mask = fields_.SgprData(inst, 1);
  if (inst.Is(Break) && inst.GetSrc(3)) encoder_.EncodeSop2(Hw(SAndB64), mask, mask, fields_.Ssrc(inst, 3));
  encoder_.EncodeSop2(Hw(SAndn2B64), mask, mask, fields_.Ssrc(inst, 2));
  EncodeBranch(inst, SCbranchScc0);
}

// The destination gets the return address. For an indirect call it holds the target until then.
void SCEncodeVisitor::ExpandCall(const SCMachineInst& inst) {
  if (inst.GetSrcKind(1) == OperandKind::FunctionRef) fields_.UseRegistersOf(*inst.GetSrc(1)->function);
  if (inst.GetSrcKind(0) == OperandKind::BlockRef) return EncodeBranch(inst, Call);
  EmitWaitStates(hazards_.NeededForBranch(nullptr));
  encoder_.EncodeSop1(Hw(SSwappcB64), fields_.Sdst(inst), fields_.Sdst(inst));
}

void SCEncodeVisitor::VisitControl(SCMachineInstControl& inst) {
  switch (inst.Opcode()) {
    case Break:
    case Continue: return ExpandLoopExit(inst);
    case ReadArray:
    case WriteArray: return ExpandArrayLoop(inst);
    case Call: return ExpandCall(inst);
    case Ret:
      EmitWaitStates(hazards_.NeededForBranch(nullptr));
      return encoder_.EncodeSop1(Hw(SSetpcB64), 0, fields_.Ssrc(inst, 0));
    default: VisitPseudo(inst);
  }
}

}  // namespace qor::sc
