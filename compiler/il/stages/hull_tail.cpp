// What a hull shader does before its first patch-constant phase and behind its last.
//
// With TessRingMode::Dynamic the group adds up its tessellation factors, and only above a threshold do its patches go
// to the ring. A control word in front of the factors tells the hardware where they are.
#include "compiler/cfg/symbol_builder.h"
#include "compiler/il/stages/patch_layout.h"

namespace qor::sc {
namespace {

using Context = SCIlTranslationContext;

// Both values go out through WriteControlWord and differ in bit 31 alone. With TessRingMode::Lds
// neither is written, and the factors then start at byte 0.
constexpr u32 kPatchesInRing = 0x80000000;
constexpr u32 kPatchesInLds = 0;

struct FactorCounts {
  u32 outer;
  u32 inner;
};

// The raw value of the domain indexes the table, so the range check has to come first. The last
// row, four outer and two inner factors, makes 24 bytes a patch.
FactorCounts CountFactors(const Context& context) {
  static constexpr FactorCounts kCounts[] = {{2, 0}, {3, 1}, {4, 2}};
  const u32 domain = ToUnderlying(context.unit.tessellation.domain);
  if (domain >= std::size(kCounts)) context.compiler.Fail(SCError::InvalidShader, "no domain is declared");
  return kCounts[domain];
}

void OpenIfFirstThreadOfGroup(Context& context) {
  // The OR is zero only if both ids are: patch 2 with point 1 gives 3 and stays out. The caller
  // must close the if that this opens.
  const SCIlSource ids = context.ComputeScalar(IrOp::Or, {PatchIndex(context), ControlPointId(context)});
  context.OpenIf(context.NewCompare(Relation::Eq, ids, IntLiteral(0)));
}

// The barrier behind the write keeps the group's threads from adding to the counter before the
// zero is there.
void ClearCounter(Context& context) {
  OpenIfFirstThreadOfGroup(context);
  context.Emit(IrOp::LdsWrite, context.Symbol(RegType::Lds), {CounterAddress(context), IntLiteral(0)});
  context.CloseIf();
  InsertBarrierBlock(context);
}

// ---- The tail

void SetLateConstant(SCInst* move, u32 value) {
  // A move is null if nothing asked for its value, and one that is in no block is passed over.
  if (move && move->Block()) ReplaceSrc(move, 1, IntLiteral(value));
}

// Settles the sizes that were open while the phases were translated, and puts them into the moves
// that stand for them. The copies to the ring read the same fields as plain numbers, so this has
// to run before them.
void FinalizeHullShaderLayout(Context& context) {
  const SCIlStageState& stage = context.stage;
  TessellationState& declared = context.unit.tessellation;
  // CopyInterleaved multiplies its loop step by this number, and a step of 0 would never reach the
  // end.
  declared.threadsPerPatch = std::max(declared.threadsPerPatch, 1u);
  // Trims the declaration to what is written: with 8 declared and 4 the highest, 5 remain. If
  // nothing was written, -1 becomes the largest u32 and the declared number stands.
  if (u32(stage.highestOutputRegister) < declared.outputRegisters) {
    declared.outputRegisters = u32(stage.highestOutputRegister) + 1;
  }
  // The extra dword makes the stride no multiple of 16: five registers take 84 bytes instead of
  // 80, and a patch of three such points 252.
  const bool isPadded = declared.outputRegisters != 0 && context.Has(Option::AvoidTessBankConflicts) &&
                        PatchRingMode(context) != TessRingMode::Offchip;
  declared.controlPointStride = declared.outputRegisters * kRegisterBytes + (isPadded ? sizeof(u32) : 0);

  SetLateConstant(stage.controlPointStrideInst, declared.controlPointStride);
  SetLateConstant(stage.patchStrideInst, declared.outputControlPoints * declared.controlPointStride);
  SetLateConstant(stage.patchConstStrideInst, declared.patchConstRegisters * kRegisterBytes);
  for (SCInst* const move : stage.patchConstOffsetUsers) {
    SetLateConstant(move, u32(declared.outerFactors.registers.low) * kRegisterBytes);
  }
  for (SCInst* const move : stage.innerPatchConstUsers) {
    // Inner factors are numbered behind the outer ones. With 3 outer factors and the inner one in
    // register 1, the offset is -32, and factor 3 at 48 bytes lands on 16. The unsigned wrap
    // cancels out in the addition.
    SetLateConstant(move, (u32(declared.innerFactors.registers.low) - CountFactors(context).outer) * kRegisterBytes);
  }
}

// The domain shader learns from the first factor that the patch is culled.
void MarkCulledPatch(Context& context) {
  const u32 firstFactor = u32(context.unit.tessellation.outerFactors.registers.low) * kRegisterBytes;
  context.OpenIf(context.NewTest(Condition::NonZero, context.stage.culledFactors));
  const SCIlSource address =
      context.ComputeScalar(IrOp::IAdd, {PatchConstantsAddress(context), IntLiteral(firstFactor)});
  context.Emit(IrOp::LdsWrite, context.Symbol(RegType::Lds), {address, FloatLiteral(0)});
  context.CloseIf();
}

SCIlSource SumFactorsOfGroup(Context& context) {
  const SCIlSource own =
      context.ComputeScalar(IrOp::FToU, {context.ComputeScalar(IrOp::RoundEven, {context.stage.tessFactorSum})});
  const SCIlSource counter = CounterAddress(context);
  context.Emit(IrOp::LdsAtomicU32, context.Symbol(RegType::Lds), {counter, own})->Memory().atomicOp = AtomicOp::Add;
  InsertBarrierBlock(context);
  return context.ComputeScalar(IrOp::UToF, {context.ComputeScalar(IrOp::LdsRead, {counter})});
}

void WriteControlWord(Context& context, u32 word) {
  OpenIfFirstThreadOfGroup(context);
  // One temporary carries it all: x is the address 0, y and z both hold the word.
  SCIlSymbol* const addressAndWord = context.Compute(IrOp::Mov, kChannelsX, {IntLiteral(0)});
  context.Emit(IrOp::Mov, {addressAndWord, ChannelMask::Of(kY, kZ)}, {IntLiteral(word)});
  context.Emit(IrOp::TessFactorWrite, context.Symbol(RegType::TessFactorBuffer), {addressAndWord});
  context.CloseIf();
}

void SendPatchesToRing(Context& context) {
  WriteControlWord(context, kPatchesInRing);
  CopyOutputsToRing(context);
}

void ChoosePlaceOfPatches(Context& context) {
  const SCIlSource sum = SumFactorsOfGroup(context);
  const SCIlSource isSmall =
      context.ComputeScalar(IrOp::FGe, {LayoutValue(context, tess_layout::kOffchipThreshold), sum});
  // A sum equal to the threshold stays in LDS. The total is the same for the whole group, so its
  // threads take one branch together, as the barriers inside the copies require.
  context.OpenIf(context.NewTest(Condition::Zero, isSmall));
  SendPatchesToRing(context);
  context.OpenElse();
  WriteControlWord(context, kPatchesInLds);
  context.CloseIf();
}

}  // namespace

void SetupPatchConstantPhase(Context& context) {
  SCIlStageState& stage = context.stage;
  // The address of the factors doubles as the mark that the first call has been made.
  if (stage.tessFactorAddress) return;
  if (context.Stage() != SCStage::Hull) context.FailUnsupported();

  stage.culledFactors = context.Compute(IrOp::Mov, kChannelsX, {IntLiteral(0)});
  stage.tessFactorSum = context.Compute(IrOp::Mov, kChannelsX, {FloatLiteral(0)});
  const TessRingMode mode = context.TargetFor("no ring of tessellation factors on these chips").GetTessRingMode();
  stage.marksCulledPatches = context.Has(Option::NullWaveWorkaround);
  stage.sumsFactors = mode == TessRingMode::Dynamic;
  const auto [outer, inner] = CountFactors(context);
  const u32 controlWordBytes = mode == TessRingMode::Lds ? 0 : sizeof(u32);
  // With 24 bytes of factors a patch and a control word in front, patch 3 starts at 3 * 24 + 4 =
  // 76.
  stage.tessFactorAddress =
      context.Compute(IrOp::IMad24, kChannelsX,
                      {PatchIndex(context), IntLiteral((outer + inner) * sizeof(u32)), IntLiteral(controlWordBytes)});
  if (stage.sumsFactors) ClearCounter(context);
}

// Outputs that go straight to the ring are read back from there, so the barrier then orders that too.
void InsertBarrierBlock(Context& context) {
  if (context.Has(Option::HsBarrierWorkaround)) return;
  const bool ordersRing = PatchRingMode(context) == TessRingMode::Offchip;
  SCIlSymbol* const token = context.Symbol(RegType::Fence);
  SCInst* const fence = context.NewInst(IrOp::Fence, token, {context.Symbol(RegType::Lds)});
  fence->Fence() = {.isBarrier = true, .ordersLds = true, .ordersGlobal = ordersRing};
  if (ordersRing) fence->AppendSrcSymbol(context.Symbol(RegType::Global));
  context.PlaceBarrier(fence);
  // Each memory symbol that the fence takes is defined anew from its token, which ties later
  // accesses to the fence. The ring's symbol must therefore be appended before this loop.
  for (const u32 k : fence->Srcs()) {
    context.AppendTo(fence->Block(), context.NewInst(IrOp::SecondaryResult, fence->GetOperandSymbol(k), {token}));
  }
}

void BuildHullShaderTail(Context& context) {
  const SCIlStageState& stage = context.stage;
  const TessRingMode mode = PatchRingMode(context);
  // Asking for the address may create the late move of the patch-constant stride, which the next
  // call fills in; made any later, it would keep its 0.
  if (stage.tessFactorAddress) PatchConstantsAddress(context);
  FinalizeHullShaderLayout(context);
  if (!stage.patchConstantsAddress) return;

  context.NewSimpleBlock();
  // The zero goes to LDS before any copy, so that a copy of the patch constants takes it along.
  if (stage.marksCulledPatches) MarkCulledPatch(context);
  // Only SetupPatchConstantPhase sets this flag. Without such a phase, Dynamic takes the other
  // branch and sends the patches to the ring unconditionally.
  if (stage.sumsFactors) {
    ChoosePlaceOfPatches(context);
  } else if (mode != TessRingMode::Lds) {
    SendPatchesToRing(context);
  }

  const SCSymbolBuilder exit = SCSymbolBuilder::AtEnd(context.unit.Exit());
  // With Dynamic both fences are emitted, because only the running group knows where its patches
  // went.
  if (mode != TessRingMode::Offchip || stage.marksCulledPatches) exit.EmitFence(RegType::Lds);
  if (mode != TessRingMode::Lds) exit.EmitFence(RegType::Global);
}

}  // namespace qor::sc
