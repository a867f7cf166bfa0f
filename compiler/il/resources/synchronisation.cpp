// The instructions that act on the execution and not on values: emits, fences, barriers and semaphores.
#include "compiler/il/resources/translators.h"
#include "compiler/il/translate/context.h"

namespace qor::sc {
namespace {

using enum il::Opcode;
using Context = SCIlTranslationContext;

// ---- Streams

// Whether the rasterizer or the stream output takes the stream's vertices.
bool IsStreamConsumed(const SCTarget& target, u32 stream) {
  if (target.RasterizesSeveralStreams()) return (u32(target.state.activeStream) >> stream & 1) != 0;
  return target.HasStreamOutput() ? target.GetStreamRegisterBound(stream) != 0 : stream == 0;
}

void NoteEmitPosition(Context& context) {
  Flags<UnitFlag>& flags = context.unit.flags;
  if (!context.loopStack.empty()) {
    flags.Set(UnitFlag::EmitsInLoop);
    if (context.resources.emitCount == 1) flags.Set(UnitFlag::OnlyEmitIsInLoop);
  } else if (context.inst.Op() != Cut) {
    flags.Clear(UnitFlag::OnlyEmitIsInLoop);
  }
  if (!context.ifStack.empty()) flags.Set(UnitFlag::EmitsInIf);
}

// ---- Fences

// The threads of one wave never need to wait for each other.
bool NeedsBarrier(const Context& context) {
  const ComputeState& compute = context.unit.compute;
  const u32 threads = compute.Shape().Product();
  const bool isUnknown = threads == 0 && context.Stage() == SCStage::Compute;
  return compute.keepsBarriers || isUnknown || threads > context.StageTarget().GetWaveSize();
}

FencePayload DecodeFence(const Context& context) {
  using namespace il::sync;
  const il::InstToken token = context.inst.token;
  return {.isBarrier = token.Has(kThreads) && NeedsBarrier(context),
          .ordersLds = token.Has(kSharedMemory),
          .ordersGds = token.Has(kGds),
          .ordersSharedRegisters = token.Has(kSharedRegisters),
          .ordersGlobal = token.Has(kUavMemory) || token.Has(kOtherGlobalMemory),
          .isGroupScoped = token.Has(kGroupScope)};
}

// Where the target asks for it, the fence also reads each view that it orders, so that no access to one moves across.
void AddOrderedViews(Context& context, SCInst* fence) {
  if (!context.StageTarget().ScopesNeedResourceUses()) return;
  for (SCIlSymbol* const view : context.unit.SharedViewSymbols(SCTarget::kNumUavs)) fence->AppendSrcSymbol(view);
}

void AddOrderedMemories(Context& context, SCInst* fence) {
  const auto add = [&](RegType type) { fence->AppendSrcSymbol(context.Symbol(type)); };
  if (fence->Fence().ordersLds) add(RegType::Lds);
  if (fence->Fence().ordersGds) add(RegType::Gds);
  if (fence->Fence().ordersGlobal) {
    add(RegType::Global);
    AddOrderedViews(context, fence);
  }
  if (fence->Fence().ordersSharedRegisters) add(RegType::Shared);
}

// The fence reads each memory and is followed by a new definition of it, so that no access moves across.
void EmitFence(Context& context, FencePayload scope) {
  SCIlSymbol* const token = context.Symbol(RegType::Fence);
  SCInst* const fence = context.MarkIfPrecise(context.NewInst(IrOp::Fence, token));
  fence->Fence() = scope;
  fence->Set(InstFlag::Slotless | InstFlag::WritesNothing, !scope.isBarrier && !scope.ordersGlobal);
  AddOrderedMemories(context, fence);

  if (scope.isBarrier) {
    context.PlaceBarrier(fence);
  } else {
    context.Append(fence);
  }
  SCBlock* const block = scope.isBarrier ? fence->Block() : context.currentBlock;
  for (const u32 k : fence->Srcs()) {
    context.AppendTo(block, context.NewInst(IrOp::SecondaryResult, fence->GetOperandSymbol(k), {token}));
  }
}

// Without a declared number of threads, it waits for as many waves as the chip can hold.
void EmitDispatchBarrier(Context& context) {
  const i32 threads = context.resources.dispatchThreads;
  const u32 waves = threads > 0 ? u32(threads) / context.Target().GetWaveSize()
                                : context.Target().GetSeCount() * SCTarget::kWaveIdsPerEngine;
  SCIlSymbol* const gds = context.Symbol(RegType::Gds);
  context.Emit(IrOp::GwsBarrier, gds, {gds})->Gws().count = waves - context.Has(Option::GwsValueWorkaround);
  context.unit.compute.waitsForDispatch = true;
}

// The earlier generations' waves of a group meet through a counter that each keeps in the reserved registers, at the
// place that the barrier's source names; the translation sets no such place up, and the barrier's words would count
// the waves through whatever that source held. None of those generations has a semaphore at which the waves of the
// whole dispatch could meet.
[[noreturn]] void RefuseGroupBarrier(const Context& context) {
  context.compiler.Fail(SCError::Unsupported,
                        "a barrier among the waves of a group has no form on the earlier generations");
}

void RequireEarlierForm(const Context& context, const FencePayload& scope) {
  if (context.inst.token.Has(il::sync::kAllWaves)) {
    context.compiler.Fail(SCError::Unsupported,
                          "a barrier of the whole dispatch has no form on the earlier generations");
  }
  if (scope.isBarrier) RefuseGroupBarrier(context);
}

}  // namespace

void TranslateStreamInst(Context& context) {
  const il::Opcode opcode = context.inst.Op();
  const bool namesStream = opcode == CutStream || opcode == EmitStream || opcode == EmitThenCutStream;
  const u32 stream = namesStream ? context.inst.token.Control() : 0;
  if (stream >= kMaxStreams || context.Stage() != SCStage::Geometry) context.compiler.Fail(SCError::InvalidStream);

  ++context.resources.emitCount;
  // The earlier targets keep no record of the streams used: their programs have the first stream alone, to which a
  // named emit is an emit like any other, and nothing takes the vertices of another.
  const bool recordsStreams = !context.compiler.UsesClassicTarget();
  if (recordsStreams && !context.unit.Has(UnitFlag::UsesStreams)) context.Target().state.streams[0].isDeclared = true;
  if (namesStream && !(recordsStreams ? IsStreamConsumed(context.Target(), stream) : stream == 0)) return;

  NoteEmitPosition(context);
  SCIlSymbol* const ring = context.Symbol(RegType::Memory);
  context.Emit(GetIrOpcode(opcode), {ring, kChannelsX}, {{ring, kXXXX}})->Io().stream = stream;
  if (recordsStreams) context.Target().state.streams[stream].isDeclared = true;
}

void TranslateSync(Context& context) {
  const FencePayload scope = DecodeFence(context);
  if (context.compiler.UsesClassicTarget()) RequireEarlierForm(context, scope);
  EmitFence(context, scope);
  if (context.inst.token.Has(il::sync::kAllWaves)) EmitDispatchBarrier(context);
}

void TranslateBarrierInst(Context& context) {
  // The earlier generations' opcode table gives a sleep, a wake-up and a trap nothing to emit: their words have none of
  // the three, and the barrier block that would hold one meets the waves of the group instead.
  if (context.compiler.UsesClassicTarget()) return;
  SCInst* const inst = SCCreateInst(context.unit, GetIrOpcode(context.inst.Op()));
  if (!context.inst.trailing.empty()) inst->SetSrcLiteral(1, IntLiteral(context.inst.trailing[0]));
  context.PlaceBarrier(inst);
}

void TranslateSemaphoreInst(Context& context) {
  const GwsPayload* const semaphore = context.resources.semaphores.Find(context.inst.token.Get(il::semaphore::kId));
  if (!semaphore) context.compiler.Fail(SCError::InvalidShader, "an id is not declared");

  SCIlSymbol* const gds = context.Symbol(RegType::Gds);
  SCInst* const inst = context.NewInst(GetIrOpcode(context.inst.Op()), gds);
  inst->Gws() = *semaphore;
  if (inst->Is(IrOp::GwsInit)) {
    inst->Gws().count = context.inst.trailing[0];
  } else {
    inst->SetSrc(1, gds);
  }
  context.Append(inst);
}

// A wave that is done with the memory that it shares must not leave while another of its group may still read it. The
// wait would be the group's barrier, placed behind the last access (PlaceBarrierBeforeExit), which these generations
// have no form of.
void RequireExitBarrier(Context& context) {
  const SCIlResourceState& resources = context.resources;
  if (!context.compiler.UsesClassicTarget() || !resources.writesShareByWord || !resources.readsShare) return;
  if (context.unit.compute.Shape().Product() > context.StageTarget().GetWaveSize()) RefuseGroupBarrier(context);
}

}  // namespace qor::sc
