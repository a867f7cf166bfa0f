// Which routine selects a middle-IR instruction.
#include "compiler/ir/unit/usage_recording.h"
#include "compiler/select/block_selector.h"
#include "compiler/select/ops/routines.h"

namespace qor::sc {
namespace {

using Routine = void (*)(SCSelector&, SCInst*);

// Stands for an instruction that needs no machine code. It is returned in place of null, which
// would send the search on to the general routines.
void SelectNothing(SCSelector&, SCInst*) {}

void Reject(SCSelector& s, SCInst* inst) { s.FailUnsupported(inst); }

// In a loop's header the read waits until the loop's index exists.
void SelectLoopIndexedRead(SCSelector& s, SCInst* inst) {
  // Outside a loop there is no index to read by, so the compile fails with a request for inlining.
  // The depth is that of the machine block being filled, the header test that of the middle-IR
  // block.
  if (s.curBlock->GetLoopDepth() == 0) s.compiler.Fail(SCError::NeedsInlining);
  if (!inst->Block()->IsLoopHeader()) SelectLoopIndexedMove(s, inst);
}

Routine FindLiteralRoutine(const SCInst* inst) {
  if (!inst->IsLiteral()) return SelectNothing;
  // The kind of the X component alone decides for the whole literal.
  return inst->Literal().components[kX].kind == LiteralKind::Reference ? SelectConstantBufferDecl : SelectDeclaration;
}

// Reads of what the hardware gives a wave. An instruction of these opcodes that has sources is an ordinary one.
Routine FindInputReadRoutine(const SCInst* inst) {
  using enum IrOp;
  // clang-format off
  switch (inst->Opcode()) {
    case FirstInputSgpr: return SelectInputSgprCopy;
    case InputBitField: return SelectInputBitField;
    case ComputeUnitId: case WaveSlotId: case SimdSlotId:
    case HwIdFields3And4: case HwIdField4: case HwIdField5: case HwIdField7: case HwIdField8: return SelectHwIdRead;
    default: return nullptr;
  }
  // clang-format on
}

// Declarations, and the opcodes that are no work of their own or have a routine to themselves. Null for the others.
Routine FindSpecialRoutine(const SCInst* inst) {
  using enum IrOp;
  // clang-format off
  switch (inst->Opcode()) {
    case SymbolDef: return SelectSymbolDef;
    case Literal: return FindLiteralRoutine(inst);
    case ConstantData: return SelectConstantData;
    case PixelInput: return SelectPixelSystemValue;
    case RegisterInput: return SelectInputRecordDecl;
    case SystemInput: return SelectStageInputDecl;
    case Undefined: return SelectUndefinedDecl;
    case Phi: return SelectPhi;
    case SecondaryResult: return SelectSecondaryResult;
    case LoopIndexedRead: return SelectLoopIndexedRead;
    case InputList: return SelectInputList;
    case TessFactorWrite: return SelectTessFactorWrite;
    case ReadClock: case ReadRealTime: return SelectTimeRead;
    case FetchDescriptor: case FetchDescriptor351: return SelectDescriptorFetch;
    case ReadAccessStatus: return SelectLastDwordMove;
    case Ballot: return SelectNonZeroMask;
    case ScalarMovPoison: return SelectScalarMove;
    case ScalarLoad: return SelectScalarLoad;
    case ReadFirstLane: return SelectReadFirstLane;
    case EndlessLoopControl: return SelectNop;
    case DescriptorDecl: case DescriptorDecl824: return SelectNothing;  // Its readers load the descriptor.
    case EvalCentroid: case EvalAtOffset: return Reject;
    // Structuring turns them into guards; the machine IR has no way to leave a function or a switch early.
    case Return: case SwitchBreak: return Reject;
    // Any opcode not listed falls through to the general routines if it has sources, or if the
    // lookup of input reads returns null as well.
    default: return inst->numSrcs == 0 ? FindInputReadRoutine(inst) : nullptr;
  }
  // clang-format on
}

Routine FindRoutineOfClass(SelectionClass selectionClass) {
  switch (selectionClass) {
    case SelectionClass::Plain:
    case SelectionClass::Transcendental: return SelectAluInst;
    case SelectionClass::Composite: return SelectComposite;
    case SelectionClass::Message: return SelectMessageInst;
    case SelectionClass::Wide:
    case SelectionClass::Double:
    case SelectionClass::DoubleTranscendental: return SelectWideInst;
  }
  // Reached only by a class that the switch doesn't list; a new class must be added above or its
  // instructions fail to compile.
  return Reject;
}

// Goes from the narrowest test to the widest: opcode, then traits and destination type, then a few
// more opcodes, and last the target's selection class. An instruction may fit several, so moving a
// test changes which routine gets it.
Routine FindAluRoutine(const SCInst* inst) {
  using enum IrOp;
  // clang-format off
  switch (inst->Opcode()) {
    case InterpXY: case InterpZW: return SelectInterpInst;
    case InterpConstant: return SelectInterpMovInst;
    case Cube: return SelectCubeInst;
    case FSelectEq: case FSelectGe: case FSelectGt:
    case FSetEq: case FSetGt: case FSetGe: case FSetNe: return SelectCompareSelectInst;
    case ReceiveLane: return SelectReceiveLaneInst;
    case CountBits: return SelectBitCountInst;
    case CountLowerLanes: case CountLanes: return SelectMaskCountInst;
    default: break;
  }
  // clang-format on
  const RegType type = inst->DstType();
  // Both tests are needed: an instruction with the kill trait that writes another type goes on to
  // the tests below.
  if (inst->Has(OpTrait::Kill) && type == RegType::Kill) return SelectKillInst;
  if (inst->Has(OpTrait::Lds)) return SelectWideInst;
  // A write to an indexed output is taken here only if it is a plain move, whereas the
  // loop-indexed type on the next line is enough by itself.
  if (inst->Has(OpTrait::MoveLike) && type == RegType::OutputIndexed) return SelectIndexedWrite;
  if (type == RegType::OutputLoopIndexed) return SelectLoopIndexedWrite;
  if (inst->Is(DMov)) return SelectTwoDwordMove;
  if (inst->Is(AddCarry, SubBorrow)) return SelectCarryOutInst;
  if (inst->Is(FToHNearest, FToHDown, FToHUp)) return SelectWith16BitMode;
  if (inst->Is(HSin, HCos, HSinReduced, HCosReduced, HSinPacked, HCosPacked)) return SelectF16SinCos;
  return FindRoutineOfClass(TargetInfoOf(inst->Opcode()).selectionClass);
}

// The domain stage reads the ring in every mode except Lds, the hull stage only in Offchip. Even
// then the load must address Global memory in its first source; other loads in these stages are
// ordinary array loads.
bool ReadsTessellationRing(const SCSelector& s, const SCInst* load) {
  const TessRingMode mode = s.target.GetTessRingMode();
  const bool usesRing = (s.Stage() == SCStage::Domain && mode != TessRingMode::Lds) ||
                        (s.Stage() == SCStage::Hull && mode == TessRingMode::Offchip);
  return usesRing && load->GetSrcType(1) == RegType::Global;
}

Routine FindGeneralRoutine(const SCSelector& s, const SCInst* inst) {
  using enum OpVisit;
  // clang-format off
  switch (inst->Info().visit) {
    // These four visits share one lookup, which tells them apart by opcode, trait and destination
    // type; a kill, for example, is recognised there by its destination.
    case Alu: case Move: case Kill: case Op42: return FindAluRoutine(inst);
    case Export: return SelectExport;
    case RingWrite: return SelectRingWrite;
    case Image: return SelectImageInst;
    case Buffer: return SelectBufferInst;
    case LoadConstant: return SelectLoadConstant;
    case LoadArray: return ReadsTessellationRing(s, inst) ? SelectRingLoad : SelectArrayLoad;
    case StoreArray: return SelectArrayStore;
    case UavLoad: return SelectUavLoad;
    case UavWrite: return SelectUavWrite;
    // Global data share operations use the same routine as the local ones that FindAluRoutine
    // picks out.
    case Gds: return SelectWideInst;
    case Gws: return SelectGwsInst;
    case Fence: return SelectFence;
    case TableJump: return SelectTableJump;
    case ScopeCopy: return SelectCallResult;
    // Markers, and what only the earlier generations have to do.
    case None: case Kill82: case ShareRead: case ShareWrite: case SpecialValues: case Op474: return SelectNothing;
  }
  // clang-format on
  return Reject;
}

}  // namespace

// The special routines get the first choice, and the general lookup runs only when they return
// null. That lookup always gives a routine, since its last resort is Reject, so the result can be
// called without a test.
void SelectInst(SCSelector& s, SCInst* inst) {
  // Leaves at once: what a special routine selects is neither recorded as resource use below nor
  // counted among the selected instructions. An opcode moved into that switch loses both unless
  // its routine does them.
  if (const Routine routine = FindSpecialRoutine(inst)) return routine(s, inst);
  FindGeneralRoutine(s, inst)(s, inst);
  RecordResourceUse(s.compiler.Result().usage, *inst);
  // Counts middle-IR instructions of the ALU class, once each, however many machine instructions
  // they became.
  if (inst->Has(OpTrait::AluClass)) ++s.compiler.counters.selectedInsts;
}

}  // namespace qor::sc
