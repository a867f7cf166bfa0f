// The ways in which a hull shader copies from LDS to the ring. They differ in which thread takes which register.
#include "compiler/il/stages/patch_layout.h"

namespace qor::sc {
namespace {

using Context = SCIlTranslationContext;

SCIlSource Offset(Context& context, const SCIlSource& address, u32 bytes) {
  return context.ComputeScalar(IrOp::IAdd, {address, IntLiteral(bytes)});
}

// The vectors go through registers of the target's type for them, which the chip must have.
SCIlSymbol* NewCopyValue(Context& context) {
  const std::optional<RegType> type = context.StageTarget().GetHsCopyRegisterType();
  if (!type) context.compiler.Fail(SCError::Unsupported, "no registers to copy patches to the ring through");
  if (*type == RegType::Temp) return context.NewTemp();
  return context.Symbol(*type, context.compiler.TakeTempId());
}

// The LDS byte offset in x of `offset`, as the ring write takes it.
SCIlSymbol* RingAddress(Context& context, const SCIlSource& offset) {
  SCIlSymbol* const address = context.NewTemp();
  context.Append(context.StageTarget().ConvertHsAddress(context.unit, offset.symbol, address));
  return address;
}

void StoreToRing(Context& context, SCIlSymbol* value, const SCIlSource& offset) {
  context.Emit(IrOp::StoreArray, context.Symbol(RegType::Global), {value, {RingAddress(context, offset), kXXXX}});
}

void CopyRegister(Context& context, const SCIlSource& address) {
  SCIlSymbol* const value = NewCopyValue(context);
  for (const u32 channel : kAllChannels) {
    context.Emit(IrOp::LdsRead, {value, ChannelMask::Of(channel)}, {Offset(context, address, channel * sizeof(u32))});
  }
  StoreToRing(context, value, address);
}

void CopyRegisterByHalves(Context& context, const SCIlSource& address) {
  SCIlSymbol* const value = context.Compute(IrOp::LdsRead64, kChannelsXY, {address});
  SCIlSymbol* const high =
      context.Compute(IrOp::LdsRead64, kChannelsXY, {Offset(context, address, kRegisterBytes / 2)});
  context.Emit(IrOp::Mov, {value, kChannelsZW}, {{high, {kX, kY, kX, kY}}});
  StoreToRing(context, value, address);
}

void CopyRegisters(Context& context, const SCIlSource& address, u32 count, decltype(CopyRegister) copy = CopyRegister) {
  for (u32 i = 0; i < count; ++i) copy(context, Offset(context, address, i * kRegisterBytes));
}

// for (i = first; i < end; i += step) body(i)
template <typename Body>
void EmitLoop(Context& context, const SCIlSource& first, const SCIlSource& end, const SCIlSource& step, Body body) {
  const SCIlSource i = context.ComputeScalar(IrOp::Mov, {first});
  context.OpenLoop();
  context.OpenIf(context.NewTest(Condition::Zero, context.ComputeScalar(IrOp::UGt, {end, i})));
  context.BreakLoop();
  context.CloseIf();
  body(i);
  context.Emit(IrOp::IAdd, {i.symbol, kChannelsX}, {i, step});
  context.CloseLoop();
}

void CopySpan(Context& context, const SCIlSource& first, const SCIlSource& end, const SCIlSource& step) {
  EmitLoop(context, first, end, step, [&](const SCIlSource& address) { CopyRegister(context, address); });
}

// The last group of a draw may have fewer than the driver has planned. The counter may still be in use at first.
SCIlSource CountPatches(Context& context) {
  SCIlSymbol* const lds = context.Symbol(RegType::Lds);
  const SCIlSource counter = CounterAddress(context);
  if (context.stage.sumsFactors) InsertBarrierBlock(context);
  context.Emit(IrOp::LdsWrite, lds, {counter, IntLiteral(0)});
  InsertBarrierBlock(context);
  context.Emit(IrOp::LdsAtomicI32, lds, {counter, PatchIndex(context)})->Memory().atomicOp = AtomicOp::Max;
  InsertBarrierBlock(context);
  return Offset(context, context.ComputeScalar(IrOp::LdsRead, {counter}), 1);
}

// ---- Everything that the shader has written

// Each thread takes its own control point, and the first of a patch the patch constants.
void CopyOwnOutputs(Context& context) {
  const TessellationState& declared = context.unit.tessellation;
  if (context.Has(Option::HullCopyAllAtEnd)) InsertBarrierBlock(context);
  if (SCIlSymbol* const patch = context.stage.controlPointsAddress) {
    const SCIlSource point =
        context.ComputeScalar(IrOp::UMad24, {ControlPointId(context), IntLiteral(declared.controlPointStride), patch});
    CopyRegisters(context, point, declared.outputRegisters);
  }
  context.OpenIf(context.NewTest(Condition::Zero, ControlPointId(context)));
  CopyRegisters(context, PatchConstantsAddress(context), declared.patchConstRegisters);
  context.CloseIf();
}

// The threads of the group take the registers up to `end` in turn.
void CopyInterleaved(Context& context, const SCIlSource& end) {
  const u32 threads = context.unit.tessellation.threadsPerPatch;
  const SCIlSource step =
      context.ComputeScalar(IrOp::IMul24, {CountPatches(context), IntLiteral(threads * kRegisterBytes)});
  const SCIlSource thread =
      context.ComputeScalar(IrOp::UMad24, {PatchIndex(context), IntLiteral(threads), ControlPointId(context)});
  CopySpan(context, context.ComputeScalar(IrOp::Shl, {thread, IntLiteral(kRegisterBytesLog2)}), end, step);
}

// The copying wave's own reading of the bound, which no pass merges with an equal one outside its if.
SCIlSource HeldCounterAddress(Context& context) {
  const SCIlSource address = CounterAddress(context);
  address.symbol->GetFirstDef()->Set(InstFlag::Held);
  return address;
}

// One wave, which the hardware marks, does it all, with its idle lanes switched on.
void CopyWithFullWave(Context& context) {
  const TessellationState& declared = context.unit.tessellation;
  const bool copiesAll = context.Has(Option::HullCopyAllAtEnd);
  if (copiesAll) InsertBarrierBlock(context);
  const SCIlSource groupInfo = context.ComputeScalar(IrOp::FirstInputSgpr, {});
  context.OpenIf(context.NewCompare(Relation::Lt, groupInfo, IntLiteral(0)));
  context.currentBlock->flags.Set(BlockFlag::PatchConstantCopy);

  const u32 registers = context.Has(Option::HullCopyByMultiElements) ? declared.inputControlPoints : 1;
  const SCIlSource start =
      declared.passesControlPointsThrough ? IntLiteral(0) : LayoutValue(context, tess_layout::kOutputsStart);
  const SCIlSource end =
      copiesAll ? HeldCounterAddress(context) : LayoutValue(context, tess_layout::kPatchConstantsStart);
  const SCIlSource lane = context.ComputeScalar(IrOp::CountLowerLanes, {IntLiteral(UINT32_MAX)});
  EmitLoop(context, context.ComputeScalar(IrOp::UMad24, {lane, IntLiteral(registers * kRegisterBytes), start}), end,
           IntLiteral(registers * kRegisterBytes * context.Target().GetWaveSize()),
           [&](const SCIlSource& address) { CopyRegisters(context, address, registers, CopyRegisterByHalves); });

  context.currentBlock->flags.Set(BlockFlag::ControlPointCopy);
  context.CloseIf();
}

// ---- Only the input control points, which are passed through

void CopyInputPatch(Context& context) {
  const u32 points = context.unit.tessellation.inputControlPoints;
  const SCIlSource patch = InputPatchAddress(context);
  const SCIlSource stride = LayoutValue(context, tess_layout::kInputStride);
  const SCIlSource end = context.ComputeScalar(IrOp::UMad24, {stride, IntLiteral(points), patch});
  if (context.Has(Option::HullCopyByElement)) return CopySpan(context, patch, end, IntLiteral(kRegisterBytes));
  if (context.Has(Option::HullCopyByMultiElements)) {
    return EmitLoop(context, patch, end, IntLiteral(points * kRegisterBytes),
                    [&](const SCIlSource& address) { CopyRegisters(context, address, points); });
  }

  // Each round takes one register of every control point.
  EmitLoop(context, patch, context.ComputeScalar(IrOp::IAdd, {patch, stride}), IntLiteral(kRegisterBytes),
           [&](const SCIlSource& address) {
             for (u32 point = 0; point < points; ++point) {
               CopyRegister(context, context.ComputeScalar(IrOp::UMad24, {stride, IntLiteral(point), address}));
             }
           });
}

}  // namespace

void CopyOutputsToRing(Context& context) {
  const bool passesThrough = context.unit.tessellation.passesControlPointsThrough;
  const bool isDynamic = context.stage.sumsFactors;
  const bool outputsAreInRing = !isDynamic && !context.Has(Option::HullCopyAllAtEnd);
  if (outputsAreInRing && !passesThrough) return;

  if (!isDynamic && context.Has(Option::HullCopyFullWave)) return CopyWithFullWave(context);
  if (!passesThrough) return CopyOwnOutputs(context);
  if (!outputsAreInRing) return CopyInterleaved(context, CounterAddress(context));
  if (!context.Has(Option::HullCopyInterleaved)) return CopyInputPatch(context);
  CopyInterleaved(context, LayoutValue(context, tess_layout::kPatchConstantsStart));
}

}  // namespace qor::sc
