// Reads, writes and atomics on the data shares, the counters that live in the global one, and its semaphores.
#include "compiler/select/ops/memory/data_share.h"

#include "compiler/machine/ir/source_positions.h"
#include "compiler/select/ops/memory/access.h"
#include "compiler/select/ops/routines.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// ---- Counters

// The live mask that the lanes' kills leave comes in the next-to-last operand, and the memory that holds the counter
// in the last one; a live mask further in front is not the counter's. Where that memory is the counter's as declared,
// it is a view's memory from then on, whose accesses wait as those of the views do.
void AppendCounterOrder(SCSelector& s, const SCInst* inst, SCMachineInst* atomic) {
  if (inst->numSrcs >= 2) {
    const u32 k = inst->numSrcs - 1;
    const SCInst* const def = inst->GetSrcDef(k);
    if (def && def->DstType() == RegType::Kill) BuildSrc(s, inst, k, atomic, atomic->GetNumSrcSlots(), kX);
  }
  if (inst->numSrcs == 0) return;
  SCMachineOperand* const token = TokenOf(s, inst, inst->numSrcs);
  if (!token) return;
  if (const SCInst* const memory = inst->GetSrcDef(inst->numSrcs); memory->Is(IrOp::SymbolDef)) {
    const MachineReg counter = CounterTokenOf(memory->Dst().regNum);
    token->kind = counter.kind;
    token->reg = counter.reg;
    token->size = u16(counter.size);
  }
  atomic->AppendSrc(token);
}

// Under a range layout a counter is a dword in memory. Both operations return its old value.
void SelectCounterAtomic(SCSelector& s, const SCInst* inst) {
  constexpr u32 kNoWrapAround = UINT32_MAX;
  SCMachineInst* const atomic = CreateFor(s, inst, BufferAtomicU32);
  FitDstToOpcode(atomic);
  SCMachineInstBuffer& access = SetBufferAddress(atomic, BufferAddress::None, 0);
  access.atomicOp = inst->Is(IrOp::GdsAppend) ? AtomicOp::Increment : AtomicOp::Decrement;
  access.glc = true;
  atomic->SetSrcImm32(2, kNoWrapAround);
  BuildCounterDescriptorSrc(s, inst, atomic);
  AppendCounterOrder(s, inst, atomic);
  s.Append(atomic);
  if (s.Stage() == SCStage::Pixel) s.builder.pixel.control.writesMemory = true;
}

// The range that the declaration of the global share made, or else the user-data entry's value where it is read.
SCMachineInst* GlobalShareRange(SCSelector& s, UsageKind kind) {
  SCMachineInst* const made = kind == UsageKind::GdsCounterRange ? s.shared.gdsCounterInput : s.shared.gdsBaseInput;
  return made ? made : GetUserDataValue(s, kind);
}

// A range has its base in the high half and its size in the low half. This one starts at the counter.
MachineSrc EmitCounterRange(SCSelector& s, std::optional<MachineSrc> counter) {
  SCMachineInst* const range = GlobalShareRange(s, UsageKind::GdsCounterRange);
  if (!counter) return range;
  MachineBuilder b = s.AtEnd();
  SCMachineInst* const bytes = b.Emit(SLshlB32, MakeUniform(b, *counter), 2);
  SCMachineInst* const baseStep = b.Emit(SLshlB32, b.Emit(SSubU32, 0, bytes), 16);
  return b.Emit(SSubU32, range, b.Emit(SOrB32, bytes, baseStep));
}

// The wave's place in the order of launch. Null in a stage that the hardware gives none.
SCMachineInst* EmitWaveOrder(SCSelector& s) {
  const SCStage stage = s.Stage();
  if (stage != SCStage::Compute && stage != SCStage::Pixel && stage != SCStage::Vertex) return nullptr;
  SCMachineInst*& input = s.inputs.orderedCount;
  if (!input) input = s.cfg.AddOperand(s.NewSystemInput());
  s.builder.loadsOrderedCount = true;

  MachineBuilder b = s.AtEnd();
  if (stage == SCStage::Compute) return b.Emit(SAndB32, b.Emit(SLshrB32, input, 6), LowMask(11));
  return stage == SCStage::Pixel ? b.Emit(SAndB32, input, LowMask(12)) : input;
}

MachineSrc EmitOrderedCountControl(SCSelector& s, const SCInst* inst) {
  SCMachineInst* const order = EmitWaveOrder(s);
  MachineBuilder b = s.AtEnd();
  SCMachineInst* const base = b.Emit(SLshlB32, MakeUniform(b, ReadSrc(s, inst, 2)), 16);
  return order ? b.Emit(SOrB32, base, order) : base;
}

void SetOrderedCountFields(const SCSelector& s, const GdsPayload& payload, SCMachineInstDs& count) {
  constexpr u32 kRelease = 1, kDone = 2, kFromPixel = 4, kFromVertex = 8, kOperationShift = 4;
  const u32 mode = payload.orderedMode == 1 ? kRelease : payload.orderedMode == 2 ? kRelease | kDone : 0;
  const u32 stage = s.Stage() == SCStage::Pixel ? kFromPixel : s.Stage() == SCStage::Vertex ? kFromVertex : 0;
  count.offset0 = 4 * payload.counter;
  count.offset1 = mode | stage | payload.orderedOperation << kOperationShift;
}

// ---- All of them

// An atomic that names no operation keeps none; the encoder finds no form of it.
AtomicOp AtomicOperationOf(const SCInst* inst) {
  using enum IrOp;
  if (inst->Is(LdsExchange, LdsExchange64, GdsExchange, GdsExchange64)) return AtomicOp::Exchange;
  return inst->Has(OpTrait::Gds) ? inst->Gds().atomicOp : inst->Memory().atomicOp;
}

bool IsShareState(const SCInst* def) {
  return def && (def->DstType() == RegType::Lds || def->DstType() == RegType::Gds);
}

// The memory that a source names keeps its place among the sources; the last source of an ordered count is its base,
// which goes into M0.
void BuildAddressAndData(SCSelector& s, const SCInst* inst, SCMachineInst* mi) {
  const u32 count = inst->GetNumFixedSrcs() - (mi->Is(DsOrderedCount) ? 1 : 0);
  for (u32 k = 1; k <= count; ++k) {
    if (SCMachineOperand* const token = TokenOf(s, inst, k)) {
      mi->SetSrc(k - 1, token);
    } else if (mi->IsSrcLaneMask(k - 1)) {
      BuildSrc(s, inst, k, mi, k - 1);
    } else {
      ReadChannels(s, inst, k, mi->GetSrcSize(k - 1) == 8 ? kChannelsXY : kChannelsX).StoreIn(mi, k - 1);
    }
  }
}

// The states of the shares that the instruction reads besides its counted sources, in their order. The state that a
// write replaces is one of them, also where it is the instruction's extra source: it keeps the write after the
// accesses before it.
void AppendShareStates(const SCSelector& s, const SCInst* inst, SCMachineInst* mi) {
  for (u32 k = inst->GetNumFixedSrcs() + 1; k <= inst->numSrcs; ++k) {
    SCMachineOperand* const token = IsShareState(inst->GetSrcDef(k)) ? TokenOf(s, inst, k) : nullptr;
    if (token) mi->AppendSrc(token);
  }
}

// A counter declared as a literal, with the sign modifiers of the source applied to its word, read where the first
// used position of the source points.
std::optional<u32> LiteralCounter(const SCInst* inst) {
  const std::optional<ConstantVector> literal = inst->GetSrcLiteralValues(1, kChannelsX, sizeof(u32), true);
  return literal && literal->known.Has(kX) ? std::optional(literal->values[kX]) : std::nullopt;
}

bool IsLdsCounter(const SCInst* inst) { return inst->Is(IrOp::LdsAppend, IrOp::LdsConsume); }

// A counter of the local share at a place that is otherwise known is counted at the offset field too, where the
// hardware counts. One of the global share is at its address, where the range in M0 starts.
std::optional<u32> KnownCounter(const SCInst* inst, const MachineSrc& counter) {
  if (const std::optional<u32> literal = LiteralCounter(inst)) return literal;
  return IsLdsCounter(inst) ? FindConstant(counter) : std::nullopt;
}

// A known counter goes into the offset field and the instruction has no address. Another one is its address, and is
// returned.
std::optional<MachineSrc> BuildCounterAddress(const SCInst* inst, MachineSrc counter, SCMachineInstDs& mi) {
  if (const std::optional<u32> constant = KnownCounter(inst, counter)) {
    mi.offset0 = 4 * *constant;
    return std::nullopt;
  }
  counter.StoreIn(&mi, data_share_src::kAddress);
  return counter;
}

// ds_append and ds_consume count at their offset field alone, and M0 holds only the limit of the local share, so a
// counter there whose place is not known is counted by a returning atomic at its address: the first active lane adds
// or takes the number of active lanes, the others 0, and every lane takes the value that the first one found, which is
// what the counter would have given them all.
void SelectLdsCounterAt(SCSelector& s, const SCInst* inst, MachineSrc counter) {
  MachineBuilder b = s.AtEnd();
  SCMachineInst* const active = s.GetActiveMask();
  SCMachineInst* const lanes = b.Emit(SBcnt1I32B64, active);
  SCMachineInst* const rank = b.Emit(VMbcntHiU32B32, Hi(active), b.Emit(VMbcntLoU32B32, Lo(active), 0));
  SCMachineInst* const amount = b.Emit(VCndmaskB32, b.Compare(VCmpU32, SCCompareCond::Eq, rank, 0), 0, lanes);
  SCMachineInst* const address = b.Emit(VMovB32, b.Emit(SLshlB32, MakeUniform(b, counter), 2));

  auto& atomic = s.Create(DsAtomicU32)->Cast<SCMachineInstDs>();
  CopyInstAttributes(inst, &atomic);
  atomic.SetNewDst(0, OperandKind::VirtualVgpr, 4);
  atomic.atomicOp = inst->Is(IrOp::LdsAppend) ? AtomicOp::Add : AtomicOp::Subtract;
  atomic.SetSrc(data_share_src::kAddress, address->GetDst());
  atomic.SetSrc(data_share_src::kData, amount->GetDst());
  AppendMemoryTokens(s, inst, &atomic);
  AppendLdsLimit(s, &atomic);
  s.Append(&atomic);

  SCMachineInst* const found = CreateFor(s, inst, VMovB32);
  found->SetSrc(0, b.Emit(VReadfirstlaneB32, &atomic)->GetDst());
  CopyRegisterAccesses(s, inst, s.Append(found));
}

}  // namespace

void AppendLdsLimit(SCSelector& s, SCMachineInst* mi) {
  if (!s.isa.LdsNeedsM0()) return;
  SCMachineInst*& limit = s.Stage() == SCStage::Pixel ? s.shared.pixelM0 : s.shared.ldsM0;
  if (!limit) limit = EmitM0Copy(s.AtEntry(), SCIsaGeneration::kM0InitValue);
  mi->AppendSrc(limit->GetDst());
}

void SelectDataShareInst(SCSelector& s, SCInst* inst) {
  if (inst->Is(IrOp::GdsAppend, IrOp::GdsConsume) && s.target.UsesDescriptorOperands()) {
    return SelectCounterAtomic(s, inst);
  }

  const bool isLdsCounter = IsLdsCounter(inst);
  const std::optional<MachineSrc> counterSrc = isLdsCounter || inst->Is(IrOp::GdsAppend, IrOp::GdsConsume)
                                                   ? std::optional(ReadChannels(s, inst, 1, kChannelsX))
                                                   : std::nullopt;
  if (isLdsCounter && !KnownCounter(inst, *counterSrc)) return SelectLdsCounterAt(s, inst, *counterSrc);

  auto& mi = CreateFor(s, inst, TargetInfoOf(inst->Opcode()).machineOp)->Cast<SCMachineInstDs>();
  FitDstToOpcode(&mi);
  mi.gds = inst->Has(OpTrait::Gds);
  if (mi.Is(DsAtomicU32, DsAtomicI32, DsAtomicF32, DsAtomicU64, DsAtomicI64, DsAtomicF64)) {
    mi.atomicOp = AtomicOperationOf(inst);
  }
  if (inst->Is(IrOp::LdsWrite2)) mi.offset1 = inst->Memory().secondOffset;
  if (mi.Is(DsOrderedCount)) SetOrderedCountFields(s, inst->Gds(), mi);

  const bool isCounter = mi.Is(DsAppend, DsConsume);
  const std::optional<MachineSrc> counter = isCounter ? BuildCounterAddress(inst, *counterSrc, mi) : std::nullopt;
  if (!isCounter) BuildAddressAndData(s, inst, &mi);
  AppendShareStates(s, inst, &mi);

  if (mi.gds) {
    const MachineSrc range = isCounter               ? EmitCounterRange(s, counter)
                             : mi.Is(DsOrderedCount) ? EmitOrderedCountControl(s, inst)
                                                     : GlobalShareRange(s, UsageKind::GdsMemoryRange);
    mi.AppendSrc(EmitM0Copy(s.AtEnd(), range)->GetDst());
    if (s.Stage() == SCStage::Pixel) AddLiveMaskSrc(s, inst, &mi, mi.GetNumSrcSlots());
  } else {
    AppendLdsLimit(s, &mi);
  }
  CopyRegisterAccesses(s, inst, s.Append(&mi));
}

void SelectGwsInst(SCSelector& s, SCInst* inst) {
  auto& mi = CreateFor(s, inst, TargetInfoOf(inst->Opcode()).machineOp)->Cast<SCMachineInstDsGws>();
  mi.gds = true;
  mi.gwsOffset = inst->Gws().id;
  // These three also take a count, which comes in a VGPR.
  if (mi.Is(DsGwsBarrier, DsGwsInit, DsGwsSemaBr)) {
    SCMachineInst* const count = s.AtEnd().Emit(VMovB32, inst->Gws().count);
    count->flags.Set(MachineInstFlag::Flag4);
    mi.AppendSrc(count->GetDst());
  }
  mi.AppendSrc(EmitM0Copy(s.AtEnd(), 0)->GetDst());
  if (inst->numSrcs != 0) BuildSrc(s, inst, 1, &mi, mi.GetNumSrcSlots());
  s.Append(&mi);
}

}  // namespace qor::sc
