// Turns sampling instructions into forms that need fewer address registers.
#include "compiler/middle/numbering/sampling_forms.h"

#include <algorithm>

#include "compiler/ir/component_sources.h"
#include "compiler/middle/numbering/simplify_context.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

IrOp GetImplicitForm(IrOp op) {
  using enum IrOp;
  switch (op) {
    case SampleDExtra: return SampleExtra;
    case SampleDOffset: return SampleOffset;
    case SampleDIndexed: return SampleIndexed;
    case SampleDOffsetIndexed: return SampleOffsetIndexed;
    case SampleCD: return SampleC;
    case SampleCDExtra: return SampleCExtra;
    case SampleCDPacked: return SampleCPacked;
    case SampleCDOffset: return SampleCOffset;
    case SampleCDIndexed: return SampleCIndexed;
    case SampleCDPackedIndexed: return SampleCPackedIndexed;
    case SampleCDOffsetIndexed: return SampleCOffsetIndexed;
    default: return Sample;
  }
}

// Whether gradient source k has, at this position, the derivative of the coordinate.
bool IsDerivativeOfCoordinate(const SCSimplifyContext& context, u32 k, u32 position, IrOp derivativeOp) {
  const SCInst* const sample = context.Inst();
  const ValueNumber gradient = context.SrcValue(k, position);
  if (gradient <= 0 || sample->HasSrcModifier(k)) return false;
  const auto [derivative, channel] = context.Table().RecordOf(gradient).holder;
  if (!derivative || !derivative->Is(derivativeOp) || derivative->HasExtraState()) return false;

  // Under a branch, the rest of the quad may have stayed behind since the derivative was taken.
  if (!sample->Block()->flags.Has(BlockFlag::AlwaysExecuted) && derivative->Block() != sample->Block()) return false;

  const SCSimplifyContext derived(context.Numbering(), derivative);
  const ValueNumber coordinate = context.SrcValue(1, position);
  return coordinate != kNoValue && derived.SrcValue(1, channel) == coordinate &&
         derived.SrcModifiersOf(1, coordinate) == context.SrcModifiersOf(1, coordinate);
}

bool AreDerivativesOfCoordinate(const SCSimplifyContext& context, u32 gradientX) {
  const SCInst* const inst = context.Inst();
  const ChannelSet positions = inst->GetSrcChannelUsage(gradientX) & InfoOf(inst->GetResourceDimension()).coordChannels;
  if (positions.Empty()) return false;
  for (const u32 position : positions) {
    if (!IsDerivativeOfCoordinate(context, gradientX, position, IrOp::DerivX)) return false;
    if (!IsDerivativeOfCoordinate(context, gradientX + 1, position, IrOp::DerivY)) return false;
  }
  return true;
}

// The instructions that compute a sample's gradients from the derivatives, walked back from its gradient sources. The
// channels that one instruction is read in must agree between its readers.
class GradientWalk {
 public:
  GradientWalk(SCShaderUnit& unit)
      : unit_(unit),
        stamp_(unit.NewVisitMark()),
        pending_(unit.Compiler().PassArena()),
        uses_(unit.Compiler().PassArena()) {}

  void Run(SCInst* sample, u32 gradientX) {
    for (const u32 k : {gradientX, gradientX + 1}) PushSrc(sample, k, sample->GetSwizzle(k));
    IrOp last = sample->Opcode();
    while (!pending_.empty()) {
      const auto [inst, swizzle] = pending_.back();
      pending_.pop_back();
      last = inst->Opcode();
      if (IsCompatibleUse(inst, swizzle) && !inst->HasExtraSrc()) inst->passStamp = stamp_;
      if (IsStart(inst)) continue;
      if (IsBoundary(inst)) break;
      for (const u32 k : inst->FixedSrcs()) PushSrc(inst, k, ReadThrough(inst, k, swizzle));
    }
    unit_.RecordDerivativeComputation({sample, stamp_, last});
  }

 private:
  // What the walk does not go behind: the derivatives, and the values that need no computation.
  static bool IsStart(const SCInst* inst) {
    if (inst->Is(IrOp::DerivX, IrOp::DerivY, IrOp::Literal, IrOp::SymbolDef)) return true;
    const SCInst* const address = inst->Is(IrOp::LoadConstant) ? inst->GetSrcDef(2) : nullptr;
    return address && address->Is(IrOp::Literal);
  }

  // Past these the gradients are no computation of the derivatives that a sample could repeat.
  static bool IsBoundary(const SCInst* inst) {
    return inst->IsPhi() || inst->Has(OpTrait::MemAccess) || inst->Has(OpTrait::InputDeclaration) ||
           inst->Is(IrOp::RegisterInput);
  }

  // The channels of source k that give the result's channels that the swizzle reads.
  static Swizzle ReadThrough(const SCInst* inst, u32 k, Swizzle read) {
    const Swizzle own = inst->GetSwizzle(k);
    if (!inst->IsPurePerChannel()) return own.RestrictedTo(inst->GetSrcChannelUsage(k));
    Swizzle through = Swizzle::Unused();
    for (const u32 position : read.UsedPositions()) through.Set(position, own[read[position]]);
    return through;
  }

  // One entry for each instruction that computes some of the channels read.
  void PushSrc(SCInst* reader, u32 k, Swizzle swizzle) {
    SCInst* const def = reader->GetSrcDef(k);
    if (!def) return;
    std::array<Swizzle, kNumChannels> byProducer;
    std::array<SCInst*, kNumChannels> producers{};
    u32 count = 0;
    for (const u32 position : swizzle.UsedPositions()) {
      if (swizzle[position] >= kNumChannels) continue;  // A constant selector.
      const ComponentDef source = FindComponentSource(def, swizzle[position]);
      if (!source.def || source.def->passStamp == stamp_) continue;
      const auto found = std::find(producers.begin(), producers.begin() + count, source.def);
      const u32 index = u32(found - producers.begin());
      if (index == count) {
        producers[count] = source.def;
        byProducer[count++] = Swizzle::Unused();
      }
      byProducer[index].Set(position, source.component);
    }
    for (u32 i = 0; i < count; ++i) pending_.push_back({producers[i], byProducer[i]});
  }

  bool IsCompatibleUse(SCInst* inst, Swizzle swizzle) {
    for (auto& [used, earlier] : uses_) {
      if (used != inst) continue;
      const ChannelSet both = earlier.UsedPositions() & swizzle.UsedPositions();
      if (earlier.RestrictedTo(both) != swizzle.RestrictedTo(both)) return false;
      for (const u32 position : swizzle.UsedPositions()) earlier.Set(position, swizzle[position]);
      return true;
    }
    uses_.push_back({inst, swizzle});
    return true;
  }

  SCShaderUnit& unit_;
  const u32 stamp_;
  SCArenaVector<std::pair<SCInst*, Swizzle>> pending_;
  SCArenaVector<std::pair<SCInst*, Swizzle>> uses_;
};

void MarkGradientComputation(SCInst* sample, u32 gradientX) { GradientWalk(sample->Unit()).Run(sample, gradientX); }

// The level is the last channel of the address, and a reference value moves from z to where it was.
bool DropZeroWCoordinate(SCSimplifyContext& context, IrOp reduced) {
  SCInst* const inst = context.Inst();
  const std::optional<u32> level = context.SrcConstant(1, kW);
  if (!level || FloatFromBits(*level) != 0) return false;

  Swizzle& swizzle = inst->Operand(1).swizzle;
  if (DropsThirdChannel(inst->Opcode())) {
    swizzle = {swizzle[kX], swizzle[kY], Swizzle::kUnused, swizzle[kZ]};
  } else {
    swizzle.Set(kW, Swizzle::kUnused);
  }
  inst->SetOpcode(reduced);
  return true;
}

// The level is an operand of its own, right after the address; only forms whose level-zero form also takes its
// operands apart have one to drop it into.
bool DropZeroLevelOperand(SCSimplifyContext& context, IrOp reduced) {
  constexpr u32 kLevelSrc = 2;
  SCInst* const inst = context.Inst();
  if (!InfoOf(reduced).Has(OpTrait::SeparateOperands)) return false;
  const ChannelSet read = inst->GetSrcChannelUsage(kLevelSrc);
  if (read.Empty()) return false;
  for (const u32 position : read) {
    const std::optional<u32> level = context.SrcConstant(kLevelSrc, position);
    if (!level || FloatFromBits(*level) != 0) return false;
  }
  inst->RemoveOperand(kLevelSrc);
  inst->SetOpcode(reduced);
  return true;
}

// These two are out of line: nearly every instruction is turned away before them, and then needs no frame for them.
[[gnu::noinline]] bool FoldGradients(SCSimplifyContext& context) {
  SCInst* const inst = context.Inst();
  const u32 gradientX = inst->Has(OpTrait::SeparateOperands) ? 3 : 2;
  if (!AreDerivativesOfCoordinate(context, gradientX)) {
    if (context.Has(Option::ExpandSampleGradients) && inst->GetResourceDimension() != ResourceDimension::Buffer) {
      MarkGradientComputation(inst, gradientX);
    }
    return false;
  }
  inst->RemoveOperand(gradientX + 1);
  inst->RemoveOperand(gradientX);
  inst->SetOpcode(GetImplicitForm(inst->Opcode()));
  return true;
}

[[gnu::noinline]] bool DropZeroLevel(SCSimplifyContext& context) {
  SCInst* const inst = context.Inst();
  const IrOp reduced = GetReducedOpcode(inst->Opcode());
  if (!SCTarget::SupportsOpcode(reduced)) return false;
  return inst->Has(OpTrait::SeparateOperands) ? DropZeroLevelOperand(context, reduced)
                                              : DropZeroWCoordinate(context, reduced);
}

}  // namespace

bool FoldImplicitGradients(SCSimplifyContext& context) {
  return context.Inst()->Has(OpTrait::ExplicitGradients) && FoldGradients(context);
}

bool FoldZeroLevel(SCSimplifyContext& context) {
  return context.Inst()->Has(OpTrait::ExplicitLod) && DropZeroLevel(context);
}

}  // namespace qor::sc
