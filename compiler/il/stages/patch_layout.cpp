// The addresses of a patch's data, and the reads of control points and patch constants.
#include "compiler/il/stages/patch_layout.h"

namespace qor::sc {
namespace {

using Context = SCIlTranslationContext;

// Gives start + index * stride in x: patch 2 with a stride of 96 and a start of 1024 lies at 1216.
// The multiplication is one of 24 bits.
SCIlSymbol* AddressOfPatch(Context& context, ConstLocation start, const SCIlSource& stride) {
  return context.Compute(IrOp::IMad24, kChannelsX, {PatchIndex(context), stride, LayoutValue(context, start)});
}

// A move whose literal the tail fills in, when all phases have declared their outputs.
SCIlSource NewLateConstant(Context& context, SCInst*& move) {
  move = context.Emit(IrOp::Mov, {context.NewTemp(), kChannelsX}, {IntLiteral(0)});
  return {move->GetDstSymbol(), kXXXX};
}

SCIlSource PatchConstantsStride(Context& context) {
  // A domain shader has no hull declarations to derive the stride from, so it loads it from the
  // layout buffer. In the cases that load it, the slot for the late move stays null and the tail
  // skips it.
  const bool isFromDriver = context.Stage() == SCStage::Domain || context.Has(Option::DualVgtPrimidWorkaround) ||
                            context.Has(Option::SingleVgtPrimidWorkaround);
  return isFromDriver ? LayoutValue(context, tess_layout::kPatchConstantsStride)
                      : NewLateConstant(context, context.stage.patchConstStrideInst);
}

// A domain shader looks in the ring in every mode but Lds. A hull shader finds its own outputs
// there only if its writes went there directly; with Dynamic or HullCopyAllAtEnd they are in LDS
// until the tail copies them.
bool OutputsAreInRing(const Context& context) {
  const TessRingMode mode = PatchRingMode(context);
  if (context.Stage() == SCStage::Domain) return mode != TessRingMode::Lds;
  return mode == TessRingMode::Offchip && !context.Has(Option::HullCopyAllAtEnd);
}

// A read from the ring is recorded unless `recordsRingRead` says otherwise; the reads from LDS always are.
SCIlSymbol* ReadRegisterAt(Context& context, const il::Operand& operand, const SCIlSource& address, bool isInRing,
                           SCAccessType type, bool recordsRingRead = true) {
  const ChannelSet channels = SwizzleOf(operand).ChannelsRead();
  SCIlSymbol* const value = context.NewTemp();
  if (isInRing) {
    // The ring is addressed as the stores of the hull shader address it.
    SCIlSymbol* const inRing = context.NewTemp();
    // The conversion takes a bare symbol and no swizzle, so the address is first brought into x of
    // a plain temporary.
    context.Append(
        context.StageTarget().ConvertHsAddress(context.unit, ToPlainTemp(context, address, kChannelsX).symbol, inRing));
    SCIlSource ringAddress(inRing, kXXXX);
    // Without the scalar-vector backend, the offset in the second VertexOffset register is added
    // to the address here.
    if (!context.compiler.UsesScalarVectorBackend()) {
      ringAddress = context.ComputeScalar(IrOp::IAdd, {ringAddress, {context.Symbol(RegType::VertexOffset, 1), kXXXX}});
    }
    const SCInst* const load = context.Emit(IrOp::LoadArray, value, {context.Symbol(RegType::Global), ringAddress});
    if (recordsRingRead) RecordInputAccess(load, type, operand, channels);
    return value;
  }
  // The whole register is read; what nothing reads goes with the dead code.
  for (const u32 channel : kAllChannels) {
    // The four dwords are at 0, 4, 8 and 12 bytes from the address. Each read is recorded with its
    // own channel, whereas the ring load above is one access with the channels of the swizzle.
    const SCIlSource dword = context.ComputeScalar(IrOp::IAdd, {address, IntLiteral(channel * sizeof(u32))});
    const SCInst* const read = context.Emit(IrOp::LdsRead, {value, ChannelMask::Of(channel)}, {dword});
    RecordInputAccess(read, type, operand, ChannelSet::Of(channel));
  }
  return value;
}

void RequireTessellationStage(const Context& context) {
  if (context.Stage() != SCStage::Hull && context.Stage() != SCStage::Domain) {
    context.compiler.Fail(SCError::Unsupported, "the stage has no patches");
  }
}

}  // namespace

TessRingMode PatchRingMode(const Context& context) {
  return context.TargetFor("no ring of patches on these chips").GetTessRingMode();
}

// Where the ring may be used, the top bit of a domain shader's register is no part of the index.
SCIlSource PatchIndex(Context& context) {
  const InputLocation location = context.TargetFor("no patch index on these chips").LocatePatchIndex();
  const SCIlSource index(context.Symbol(RegType::VertexOffset, location.reg), location.swizzle);
  // A register of 0x80000005 then means patch 5. The mask is emitted at each call, in the current
  // block.
  const bool hasFlag = context.Stage() == SCStage::Domain && OutputsAreInRing(context);
  return hasFlag ? context.ComputeScalar(IrOp::And, {index, IntLiteral(INT32_MAX)}) : index;
}

SCIlSource ControlPointId(Context& context) { return {context.Symbol(RegType::ControlPointId), kXXXX}; }

// Every call emits a load of its own into the current block, so the result may be used only where
// that block dominates. The value is in the channel of its location, not necessarily in x, and
// must be used with the swizzle returned.
SCIlSource LayoutValue(Context& context, ConstLocation location) {
  const SCInst* const load = context.Append(context.NewCbLoadInst(
      context.NewTemp(), context.TargetFor("no tessellation layout buffer on these chips").GetHsConstBuffer(),
      IntLiteral(location.vector)));
  return {load->GetDstSymbol(), Swizzle::Replicate(location.channel)};
}

SCIlSource InputPatchAddress(Context& context) {
  using namespace tess_layout;
  // A reference into the stage state, so the assignments below fill the cache. The setup block
  // makes the cached address valid everywhere, even if the first read is inside a branch.
  SCIlSymbol*& address = context.stage.inputPatchAddress;
  const InSetupBlock scope(context);
  if (!address && context.Stage() == SCStage::Domain) {
    address = AddressOfPatch(context, kOutputsStart, LayoutValue(context, kOutputPatchStride));
  } else if (!address) {
    // The input patches are at the very start of LDS, so no start is added here.
    address = context.Compute(context.IndexMultiply(), kChannelsX,
                              {PatchIndex(context), LayoutValue(context, kInputPatchStride)});
  }
  return {address, kXXXX};
}

SCIlSource PatchConstantsAddress(Context& context) {
  SCIlStageState& stage = context.stage;
  if (!stage.patchConstantsAddress) {
    const InSetupBlock scope(context);
    // The stride from the layout buffer may come in any channel. The move brings it to x, where
    // later users expect it.
    stage.patchConstStride = context.Compute(IrOp::Mov, kChannelsX, {PatchConstantsStride(context)});
    stage.patchConstantsAddress =
        AddressOfPatch(context, tess_layout::kPatchConstantsStart, {stage.patchConstStride, kXXXX});
  }
  return {stage.patchConstantsAddress, kXXXX};
}

// The call is made for its side effect, the stride. With 64 bytes a patch, 10 patches and a start
// of 2048 the counter is at 2688, which is also where copies of everything end. The sum is
// computed anew at each call, in the current block.
SCIlSource CounterAddress(Context& context) {
  PatchConstantsAddress(context);
  return context.ComputeScalar(IrOp::UMad24,
                               {context.stage.patchConstStride, LayoutValue(context, tess_layout::kPatchesPerGroup),
                                LayoutValue(context, tess_layout::kPatchConstantsStart)});
}

void SetupHullOutputAddresses(Context& context) {
  SCIlStageState& stage = context.stage;
  // This comes before the early return because shaders that pass their control points through
  // still have patch constants.
  PatchConstantsAddress(context);
  if (stage.controlPointsAddress || context.unit.tessellation.passesControlPointsThrough) return;

  const InSetupBlock scope(context);
  // Both strides depend on the number of output registers, which later writes may still change, so
  // they are left to the tail.
  stage.controlPointStride = NewLateConstant(context, stage.controlPointStrideInst).symbol;
  stage.controlPointsAddress =
      AddressOfPatch(context, tess_layout::kOutputsStart, NewLateConstant(context, stage.patchStrideInst));
}

SCIlSymbol* ReadPatchInput(Context& context, const il::Operand& operand) {
  RequireTessellationStage(context);
  if (!operand.first.token.HasSecondDimension()) context.compiler.Fail(SCError::InvalidAddressing);
  const bool isDomain = context.Stage() == SCStage::Domain;
  // A hull shader may read back the control points it has written. If they are passed through,
  // there are none of its own, and the read goes to the input patch instead.
  const bool isOwnOutput = !isDomain && operand.Type() == il::RegType::OutputControlPoint &&
                           !context.unit.tessellation.passesControlPointsThrough;
  // This must precede the choice below, which takes the address and stride from the state and
  // would find them null.
  if (isOwnOutput) SetupHullOutputAddresses(context);

  const SCIlSource patch = isOwnOutput ? context.stage.controlPointsAddress : InputPatchAddress(context);
  const SCIlSource stride =
      isOwnOutput ? context.stage.controlPointStride
                  : LayoutValue(context, isDomain ? tess_layout::kOutputStride : tess_layout::kInputStride);
  // The first index picks the control point and the second the register. Point 2 and register 3
  // with a stride of 64 give 2 * 64 + 3 * 16 = 176 bytes from the start of the patch.
  const SCIlSource point = context.IndexMultiplyAdd(DecodeIndex(context, operand.first), stride, patch);
  const SCIlSource address =
      context.ComputeScalar(IrOp::IAdd, {point, DecodeIndex(context, operand.second, kRegisterBytesLog2)});
  const SCAccessType type =
      operand.Type() == il::RegType::Input ? SCAccessType::OutputControlPoint : SCAccessType::InputControlPoint;
  // The input control points of a hull shader are read from LDS in every mode; only a domain
  // shader's inputs and a hull shader's own outputs can be in the ring.
  return ReadRegisterAt(context, operand, address, (isDomain || isOwnOutput) && OutputsAreInRing(context), type);
}

SCIlSymbol* ReadPatchConstantInput(Context& context, const il::Operand& operand) {
  RequireTessellationStage(context);
  // There is one set of constants for each patch, so a single index is enough: register 3 is 48
  // bytes from the start.
  const SCIlSource address = context.ComputeScalar(
      IrOp::IAdd, {PatchConstantsAddress(context), DecodeIndex(context, operand.first, kRegisterBytesLog2)});
  // A hull shader does not record its ring reads of patch constants.
  const bool isDomain = context.Stage() == SCStage::Domain;
  return ReadRegisterAt(context, operand, address, OutputsAreInRing(context), SCAccessType::PatchConstant, isDomain);
}

}  // namespace qor::sc
