// Kills, messages, clocks, and what the hardware tells a wave about itself.
#include "compiler/machine/cfg/function_interface.h"
#include "compiler/select/hardware_inputs.h"
#include "compiler/select/ops/routines.h"
#include "compiler/select/values.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

constexpr u32 kTrapHandlerInterface = 2;
constexpr u32 kStreamId = ScalarBitField(24, 2);

MessageKind MessageOf(const SCInst* inst) {
  return inst->Is(IrOp::Emit) ? MessageKind::GsEmit : inst->Is(IrOp::Cut) ? MessageKind::GsCut : MessageKind::GsEmitCut;
}

// An emit may have a second source, which tells the lanes that have not reached their most vertices.
void BuildMessageSrcs(SCSelector& s, const SCInst* inst, SCMachineInstSopp& message) {
  if (!s.shared.messageM0) s.compiler.Fail(SCError::InvalidShader, "only a geometry shader emits vertices");
  message.message = MessageOf(inst);
  message.stream = inst->Io().stream;
  message.SetKept();
  s.cfg.AddOperand(&message);
  message.SetSrc(0, s.shared.messageM0->GetDst());
  BuildSrc(s, inst, 1, &message, 1);
  if (inst->Is(IrOp::Cut) || inst->numSrcs < 2 || inst->GetSrcType(2) != RegType::Temp) return;

  // A copy of a literal is uniform: the channel that its first used position reads decides for every lane.
  const SCInst* const def = inst->GetSrcDef(2);
  const ChannelSet firstUsed = def && def->Has(OpTrait::MoveLike) && !def->GetSwizzle(1).UsedPositions().Empty()
                                   ? ChannelSet::Of(def->GetSwizzle(1).UsedPositions().First())
                                   : ChannelSet();
  const std::optional<LiteralComponent> literal = firstUsed.Empty() ? std::nullopt : def->GetSrcLiteral(1, firstUsed);
  if (literal) {
    message.SetSrcImm64(2, literal->value != 0 ? UINT64_MAX : 0);
  } else {
    BuildSrc(s, inst, 2, &message, 2);
  }
}

// The lanes in which the channel of source 1 is not zero: a compare's own lanes, else those of a test of the value.
MachineSrc ReadLanesNonZero(SCSelector& s, const SCInst* inst, u32 channel) {
  if (SCMachineOperand* const mask = FindLaneMask(s, inst, 1, channel)) return mask;
  return s.AtEnd().Compare(Op::VCmpI32, SCCompareCond::Ne, 0, ReadSrc(s, inst, 1, channel));
}

// Neighbouring fields, as one number.
SCMachineInst* ReadHwId(const SCSelector& s, HwIdField first, HwIdField last) {
  u32 width = 0;
  for (u32 field = ToUnderlying(first); field <= ToUnderlying(last); ++field) {
    width += s.isa.GetHwIdFieldWidth(HwIdField(field));
  }
  return s.AtEnd().Emit(Op::SGetregB32, SCIsaGeneration::EncodeHwIdRead(width, s.isa.GetHwIdFieldOffset(first)));
}

// The number of the compute unit, followed by `bits` bits that tell a place in it.
SCMachineInst* ReadPlaceInUnit(const SCSelector& s, HwIdField first, u32 bits) {
  SCMachineInst* const unit = ReadHwId(s, HwIdField::ComputeUnit, HwIdField::Engine);
  SCMachineInst* const base = s.AtEnd().Emit(Op::SLshlB32, unit, bits);
  SCMachineInst* const place = ReadHwId(s, first, HwIdField::Simd);
  return s.AtEnd().Emit(Op::SAddI32, base, place);
}

SCMachineInst* EmitHwIdRead(const SCSelector& s, const SCInst* inst) {
  using enum HwIdField;
  switch (inst->Opcode()) {
    case IrOp::ComputeUnitId: return ReadHwId(s, ComputeUnit, Engine);
    case IrOp::WaveSlotId: return ReadPlaceInUnit(s, Wave, 6);
    case IrOp::SimdSlotId: return ReadPlaceInUnit(s, Simd, 2);
    case IrOp::HwIdFields3And4: return ReadHwId(s, Array, Engine);
    case IrOp::HwIdField4: return ReadHwId(s, Engine, Engine);
    case IrOp::HwIdField5: return ReadHwId(s, ThreadGroup, ThreadGroup);
    case IrOp::HwIdField7: return ReadHwId(s, Queue, Queue);
    case IrOp::HwIdField8: return ReadHwId(s, State, State);
    default: s.FailUnsupported(inst);
  }
}

}  // namespace

void SelectKillInst(SCSelector& s, SCInst* inst) {
  const u32 c = inst->WrittenChannels().Empty() ? kX : inst->WrittenChannels().First();
  SCMachineInst* const kill = CreateFor(s, inst, TargetInfoOf(inst->Opcode()).machineOp);
  ReadLanesNonZero(s, inst, c).StoreIn(kill, 0);

  // The live mask before the kill, and all that must precede it.
  u32 k = 2;
  while (k <= inst->numSrcs && inst->GetSrcType(k) != RegType::Kill) ++k;
  for (; k <= inst->numSrcs; ++k) BuildSrc(s, inst, k, kill, kill->GetNumSrcSlots(), c);
  s.Append(kill);
  s.builder.pixel.control.kills = true;
}

// A message that the hardware has no instruction for is sent by none.
void SelectMessageInst(SCSelector& s, SCInst* inst) {
  const Op op = TargetInfoOf(inst->Opcode()).machineOp;
  if (op == Op::None) return;
  SCMachineInst* const mi = CreateFor(s, inst, op);
  if (mi->Is(Op::SSendmsg)) {
    BuildMessageSrcs(s, inst, mi->Cast<SCMachineInstSopp>());
  } else if (mi->Is(Op::SWakeup)) {
    mi->SetSrcImm32(0, 0);
  } else {
    BuildSrc(s, inst, 1, mi, 0);
  }
  if (mi->Is(Op::STrap)) {
    SCFunctionInterface* const handler = s.cfg.NewAnalysisRecord();
    handler->kind = kTrapHandlerInterface;
    mi->SetSrcFunction(1, handler);
  }
  s.Append(mi);
}

// The real-time clock is read by an instruction that only generation 15 brought.
void SelectTimeRead(SCSelector& s, SCInst* inst) {
  const Op op = TargetInfoOf(inst->Opcode()).machineOp;
  if (!s.isa.HasOpcode(op)) s.FailUnsupported(inst);
  SCMachineInst* const read = CreateFor(s, inst, op);
  read->GetDst()->size = std::max<u16>(read->GetDst()->size, 8);
  read->Cast<SCMachineInstFence>().barrier = true;
  s.Append(read);
}

void SelectHwIdRead(SCSelector& s, SCInst* inst) { s.SetResultOperand(inst, EmitHwIdRead(s, inst)->GetDst()); }

void SelectInputBitField(SCSelector& s, SCInst* inst) {
  if (!s.inputs.packed) s.FailUnsupported(inst);
  s.SetResultOperand(inst, s.AtEnd().Emit(Op::SBfeU32, s.inputs.packed, kStreamId)->GetDst());
}

// The input is the main function's, made once at the end of its entry block and held by the machine graph like the
// other inputs; each read copies it.
void SelectInputSgprCopy(SCSelector& s, SCInst* inst) {
  if (!s.inputs.hullGroupInfo) s.inputs.hullGroupInfo = s.cfg.AddOperand(s.AppendSystemInput());
  s.SetResultOperand(inst, s.AtEnd().Emit(Op::SMovB32, s.inputs.hullGroupInfo)->GetDst());
}

// Gives the head of a loop an instruction for a debugger to stop at.
void SelectNop(SCSelector& s, SCInst*) {
  if (s.compiler.IsDebuggable() && s.compiler.Options().OptimizationLevel() == SCOptimizationLevel::O0) {
    s.AtEnd().EmitTo(kPlaceholderReg, Op::SNop, 0);
  }
}

}  // namespace qor::sc
