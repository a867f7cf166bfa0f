// Outputs that are no registers: the indexed ones of a vertex or domain shader, and all of a geometry or hull shader.
// The addresses are computed at once, and the stores wait until the instruction has made their value.
#include "compiler/il/resources/translators.h"
#include "compiler/il/stages/patch_layout.h"
#include "compiler/il/stages/translators.h"
#include "compiler/il/translate/context.h"

namespace qor::sc {
namespace {

using Context = SCIlTranslationContext;

constexpr u32 kDwordBytes = sizeof(u32);
// A register is four dwords, 16 bytes, so shifting a register number by this gives its byte
// offset: register 3 starts at byte 48.
constexpr u32 kRegisterBytesLog2 = 4;

bool IsIndexed(const il::Operand& operand) { return operand.first.token.Mode() == il::IndexMode::Relative; }

// The index becomes a scalar at once, ahead of the instruction, while the two queued steps run
// behind it: first the access symbol is defined from the index, then the move into the outputs
// reads that symbol as its second source.
void WriteIndexedOutput(Context& context, const il::Operand& operand, const SCIlSource& value, ChannelSet written) {
  MapIlRegisterType(context, operand.Type());
  context.unit.io.flags.Set(IoRangeFlag::ParamsIndexed);
  const SCIlSource index = context.ComputeScalar(IrOp::Mov, {DecodeIndex(context, operand.first)});

  // Each write draws a fresh access number, so its move is tied to its own index and not to that
  // of another indexed write.
  SCIlSymbol* const access = context.Symbol(RegType::InputIndexed, context.NextAccessNumber(RegType::InputIndexed));
  context.EmitAfter(IrOp::SecondaryResult, access, {index})->SecondaryResult() = {.isIntegerIndex = true,
                                                                                  .isScalarIndex = true};
  context.EmitAfter(IrOp::Mov, {context.Symbol(RegType::OutputIndexed), written}, {value, access});
}

// The register number travels in the instruction's payload. A relative operand also binds its
// index as source 2, which a fixed one leaves absent.
void WriteGeometryOutput(Context& context, const il::Operand& operand, const SCIlSource& value, ChannelSet written) {
  SCInst* const write = context.EmitAfter(IrOp::RingWrite, {context.Symbol(RegType::Memory), written}, {value});
  write->Io().declaredType = RegType::StageIo;
  write->Io().index = operand.first.number;
  if (!IsIndexed(operand)) return;
  // The index is read where the write is; only a swizzle that the write cannot take makes a move of it.
  const SCIlSource index = DecodeIndex(context, operand.first);
  index.BindTo(write, 2);
  if (!SCTarget::IsSrcSwizzleLegal(write, 2, index.swizzle)) context.ComputeScalar(IrOp::Mov, {index}).BindTo(write, 2);
}

// ---- Hull shaders

SCIlSource ScalarAfter(Context& context, IrOp op, Context::Sources srcs) {
  // The queued counterpart of ComputeScalar, for steps that depend on the instruction's value and
  // so cannot be computed ahead of it. Calls run in the order in which they are queued.
  SCIlSymbol* const result = context.NewTemp();
  context.EmitAfter(op, {result, kChannelsX}, srcs);
  return {result, kXXXX};
}

// Gives id * stride + offset + base, in bytes. With control point 2, a stride of 64, an offset of
// 16 and a base of 256, the address is 128 + 16 + 256 = 400.
SCIlSource ControlPointAddress(Context& context, const SCIlSource& offset) {
  const SCIlStageState& stage = context.stage;
  if (!stage.controlPointsAddress) context.compiler.Fail(SCError::InvalidShader, "an output is not declared");
  const SCIlSource id(context.Symbol(RegType::ControlPointId), kXXXX);
  const SCIlSource point = context.ComputeScalar(context.IndexMultiply(), {id, {stage.controlPointStride, kXXXX}});
  const SCIlSource inPatch = context.ComputeScalar(IrOp::IAdd, {point, offset});
  return context.ComputeScalar(IrOp::IAdd, {inPatch, {stage.controlPointsAddress, kXXXX}});
}

// Two channels at a time.
void StoreHsOutputToLds(Context& context, const SCIlSource& address, const SCIlSource& value, ChannelSet written) {
  if (PatchRingMode(context) == TessRingMode::Offchip && !context.Has(Option::HullCopyAllAtEnd)) {
    // The address is a scalar in x, as ConvertHsAddress reads it.
    SCIlSymbol* const inRing = context.NewTemp();
    // The conversion defines inRing, so it has to be queued before the store that reads it.
    context.AppendAfter(context.StageTarget().ConvertHsAddress(context.unit, address.symbol, inRing));
    context.EmitAfter(IrOp::StoreArray, {context.Symbol(RegType::Global), written}, {value, {inRing, kXXXX}});
    return;
  }

  SCIlSymbol* const lds = context.Symbol(RegType::Lds);
  // Each pass takes the lowest one or two channels left. For xyzw that is x and y at the address,
  // then z and w at 8 bytes past it; for xzw it is x and z together, then w alone at byte 12.
  while (!written.Empty()) {
    const u32 first = written.First();
    written.Clear(first);
    const SCIlSource place = context.ComputeScalar(IrOp::IAdd, {address, IntLiteral(first * kDwordBytes)});
    if (written.Empty()) {
      context.EmitAfter(IrOp::LdsWrite, lds, {place, value.Channel(first)});
    } else {
      const u32 second = written.First();
      written.Clear(second);
      SCInst* const pair =
          context.EmitAfter(IrOp::LdsWrite2, lds, {place, value.Channel(first), value.Channel(second)});
      // Counted in dwords from the first channel, unlike the byte address: y and w give 3 - 1 = 2.
      pair->Memory().secondOffset = second - first;
    }
  }
}

// A wave whose patches are all culled hangs the tessellator. The factor becomes 1, and the tail learns what it was.
SCIlSource KeepPatchAlive(Context& context, const SCIlSource& factor, u32 number) {
  constexpr u32 kNotPositiveClasses = 0x7F;
  const SCIlSource culls = ScalarAfter(context, IrOp::FClass, {factor, IntLiteral(kNotPositiveClasses)});
  const SCIlSource bit = ScalarAfter(context, IrOp::BitMask, {IntLiteral(1), IntLiteral(number)});
  SCIlSymbol* const culled = context.stage.culledFactors;
  // Replaces only the bit at this factor's register number, so what was recorded for the other
  // factors survives.
  context.EmitAfter(IrOp::BitSelect, {culled, kChannelsX}, {bit, culls, {culled, kXXXX}});
  // The value for a false condition comes first: a positive factor passes unchanged, and any other
  // becomes 1.
  return ScalarAfter(context, IrOp::Select, {culls, factor, FloatLiteral(1)});
}

// The factors take a register each among the patch constants, and a dword each in their own buffer. Where the first of
// them lies is known only after the last phase.
void StoreTessFactor(Context& context, const SCIlSource& factor, const SCIlSource& offset,
                     SCArenaVector<SCInst*>& startUsers) {
  constexpr u32 kRegisterToDwordShift = 2;
  const SCIlStageState& stage = context.stage;
  // The zero holds the place of the start until that is known.
  const SCIlSource start = ScalarAfter(context, IrOp::Mov, {IntLiteral(0)});
  // This must directly follow the move above, since it records whatever was queued last. The
  // recorded move is the one whose literal depends on the start.
  startUsers.push_back(context.pendingAfter.back());
  SCIlSource place = ScalarAfter(context, IrOp::ISub, {offset, start});
  // Turns 16-byte steps into 4-byte ones: an offset of 48 with a start of 16 leaves 32, which
  // becomes byte 8, the third factor.
  place = ScalarAfter(context, IrOp::UShr, {place, IntLiteral(kRegisterToDwordShift)});
  // The tessellator takes the two factors of a line in the other order.
  if (context.unit.tessellation.domain == il::TessDomain::Isoline) {
    // Swaps the two places, as 4 - 0 = 4 and 4 - 4 = 0.
    place = ScalarAfter(context, IrOp::ISub, {IntLiteral(kDwordBytes), place});
  }

  SCIlSymbol* const addressAndFactor = context.NewTemp();
  // The buffer write takes one register, with the address in x and the factor in y, so both moves
  // must come before it.
  context.EmitAfter(IrOp::IAdd, {addressAndFactor, kChannelsX}, {place, {stage.tessFactorAddress, kXXXX}});
  context.EmitAfter(IrOp::Mov, {addressAndFactor, ChannelMask::Of(kY)}, {factor});
  context.EmitAfter(IrOp::TessFactorWrite, context.Symbol(RegType::TessFactorBuffer), {addressAndFactor});
  if (stage.sumsFactors) {
    // Adds the factor as it is stored, so an outer factor that KeepPatchAlive replaced counts as
    // 1.
    context.EmitAfter(IrOp::FAdd, {stage.tessFactorSum, kChannelsX}, {factor, {stage.tessFactorSum, kXXXX}});
  }
}

// A write counts as a factor only if both its register and the declared channel match; writing
// other channels of that register stores nothing here. Outer and inner factors record their start
// moves in separate lists, because each group has its own start.
void StoreIfTessFactor(Context& context, u32 number, const SCIlSource& offset, const SCIlSource& value,
                       ChannelSet written) {
  const auto isAmong = [&](const TessFactorDecl& factors) {
    return factors.registers.Contains(i32(number)) && written.Has(u32(factors.channel));
  };
  const TessellationState& tessellation = context.unit.tessellation;
  if (isAmong(tessellation.outerFactors)) {
    SCIlSource factor = value.Channel(u32(tessellation.outerFactors.channel));
    // Only outer factors are marked, and the replacement happens before the store so that the
    // buffer receives the 1.
    if (context.stage.marksCulledPatches) factor = KeepPatchAlive(context, factor, number);
    StoreTessFactor(context, factor, offset, context.stage.patchConstOffsetUsers);
  } else if (isAmong(tessellation.innerFactors)) {
    const SCIlSource factor = value.Channel(u32(tessellation.innerFactors.channel));
    StoreTessFactor(context, factor, offset, context.stage.innerPatchConstUsers);
  }
}

void WriteHullOutput(Context& context, const il::Operand& operand, const SCIlSource& value, ChannelSet written) {
  SCIlStageState& stage = context.stage;
  // An indexed write may reach any register, so it raises the highest one to the maximum.
  stage.highestOutputRegister =
      std::max(stage.highestOutputRegister, IsIndexed(operand) ? INT32_MAX : i32(operand.first.number));
  // Comes before everything below that reads the base addresses from the stage state.
  SetupHullOutputAddresses(context);

  const SCIlSource offset = DecodeIndex(context, operand.first, kRegisterBytesLog2);
  // With merged phases the current phase does not tell the two kinds apart, so the operand's type
  // decides; otherwise the outputs of fork and join phases are the patch constants.
  const bool isPatchConstant = stage.hasMergedPhases ? operand.Type() == il::RegType::PatchConstant
                                                     : stage.phase == HullPhase::Fork || stage.phase == HullPhase::Join;
  if (!isPatchConstant) return StoreHsOutputToLds(context, ControlPointAddress(context, offset), value, written);

  // Patch constants exist once per patch, so no control point id enters the address.
  const SCIlSource address = context.ComputeScalar(IrOp::IAdd, {offset, {stage.patchConstantsAddress, kXXXX}});
  StoreHsOutputToLds(context, address, value, written);
  // A factor is stored a second time here, in the tessellator's buffer, besides its place among
  // the patch constants.
  StoreIfTessFactor(context, IsIndexed(operand) ? operand.first.offset : operand.first.number, offset, value, written);
}

}  // namespace

SCIlSymbol* LowerStageOutput(Context& context, const il::Operand& operand, ChannelSet written) {
  // The queued stores read this temporary, so the instruction has to write its result here before
  // they run.
  SCIlSymbol* const value = context.NewTemp();
  switch (context.Stage()) {
    case SCStage::Geometry: WriteGeometryOutput(context, operand, value, written); break;
    case SCStage::Hull: WriteHullOutput(context, operand, value, written); break;
    default: WriteIndexedOutput(context, operand, value, written); break;
  }
  return value;
}

}  // namespace qor::sc
