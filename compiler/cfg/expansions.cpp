// Replaces single instructions by sequences.
#include "compiler/cfg/expansions.h"

#include <array>

#include "common/one_of.h"
#include "compiler/cfg/symbol_builder.h"
#include "compiler/ir/target_base.h"

namespace qor::sc {
namespace {

constexpr u32 kQuadBytes = 16;
constexpr u32 kWindowBytes = 256;  // A dword for each lane.

// The unit's window, taken at its first derivative.
u32 TakeLaneWindow(SCShaderUnit& unit) {
  i32& base = unit.compute.ldsScratchBase;
  if (base >= 0) return u32(base);
  base = i32(AlignUp(unit.compute.ldsBytes, kQuadBytes));
  unit.compute.ldsBytes = u32(base) + kWindowBytes;
  if (unit.compute.ldsBytes > sizeof(u32) * unit.StageTarget().GetLdsLimitDwords()) {
    unit.Compiler().Fail(SCError::ScratchLimit);
  }
  return u32(base);
}

// A coarse derivative starts from the quad's first pixel, a fine one from the first of its own row or column. Each
// written channel is exchanged into a register of its own and moved into place; the derivative itself is erased.
void ExpandDerivative(SCInst* inst, u32 window) {
  const SCSymbolBuilder b = SCSymbolBuilder::Before(inst);
  SCShaderUnit& unit = b.Unit();
  const u32 step = inst->Is(IrOp::DerivX) ? 4 : 8;
  const u32 startMask = inst->Image().isFineDerivative ? -(step + 4) : -kQuadBytes;
  const SCIlDest ownDst(unit.NewTempSymbol(), kChannelsX);
  const SCIlSource own(ownDst.symbol, kXXXX);
  b.Emit(IrOp::CountLowerLanes, ownDst, {IntLiteral(UINT32_MAX)});
  b.Emit(IrOp::Shl, ownDst, {own, IntLiteral(2)});
  b.Emit(IrOp::IAdd, ownDst, {own, IntLiteral(window)});
  const SCIlSource from = b.ComputeScalar(IrOp::And, {own, IntLiteral(startMask)});
  const SCIlSource to = b.ComputeScalar(IrOp::IAdd, {from, IntLiteral(step)});

  std::array<SCIlSymbol*, kNumChannels> differences{};
  for (const u32 channel : inst->WrittenChannels()) {
    differences[channel] =
        b.Compute(IrOp::QuadDifference, kChannelsX, {SourceOf(inst, 1).Channel(channel), own, from, to});
  }
  SCIlSymbol* const dst = inst->GetDstSymbol();
  for (const u32 channel : inst->WrittenChannels()) {
    SCInst* const move = b.Emit(IrOp::Mov, {dst, ChannelMask::Of(channel)}, {SCIlSource(differences[channel], kXXXX)});
    move->Set(InstFlag::Clamp, inst->Has(InstFlag::Clamp));
    move->outputScale = inst->outputScale;
    const SCInst* const before = move->Prev();
    const bool followsMoveIntoDst = before->GetDstSymbol() == dst && before->Has(OpTrait::MoveLike);
    if (inst->HasExtraSrc() || followsMoveIntoDst) AddPreviousValueSrc(move);
  }
  inst->Block()->EraseInst(inst);
}

// ---- Levels of detail from gradients

// The coordinates that an image of the dimension scales a gradient by.
u32 CountSizeChannels(ResourceDimension dimension) {
  using enum ResourceDimension;
  if (IsOneOf(dimension, Tex2D, Cube, Tex2DMsaa, Tex2DArray, Tex2DMsaaArray, CubeArray)) return 2;
  return dimension == Tex3D ? 3 : 1;
}

// The sample of the same kind that takes its level in the coordinates' w channel.
IrOp ExplicitLevelForm(IrOp op) {
  using enum IrOp;
  switch (op) {
    case SampleDExtra: return SampleLExtra;
    case SampleCDExtra: return SampleCLExtra;
    case SampleCD: return SampleCL;
    case SampleCDPacked: return SampleCLPacked;
    default: return SampleL;
  }
}

// These forms read one more coordinate from their last source.
bool HasCoordinateSrc(IrOp op) {
  using enum IrOp;
  return IsOneOf(op, SampleExtra, SampleBExtra, SampleDExtra, SampleLExtra, SampleLzExtra, SampleCExtra, SampleCLzExtra,
                 SampleCLExtra, SampleCDExtra, SampleCBExtra, GatherExtra);
}

class GradientLevel {
 public:
  explicit GradientLevel(SCInst* sample) : sample_(sample), b_(SCSymbolBuilder::Following(sample)) {}

  SCInst* Expand() {
    SCShaderUnit& unit = b_.Unit();
    if (sample_->numSrcs < 3) unit.Compiler().Fail(SCError::Internal, "a level is taken from two gradients");
    const SCIlSource coordinates = Plain(1, false);
    const SCIlSource ddx = Plain(2, true);
    const SCIlSource ddy = Plain(3, true);
    SCIlSymbol* const size = ImageSize();
    const u32 channels = CountSizeChannels(ResourceSlot().dimension);

    SCIlSymbol* const level = SquaredLength(ddx, size, channels);
    b_.Emit(IrOp::FMaxLegacy, {level, kChannelsX}, {SCIlSource(level).Channel(kX), SquaredLength(ddy, size, channels)});
    // Half the logarithm of the longer gradient's square.
    SCInst* const logarithm = b_.Emit(IrOp::Log2, {level, kChannelsX}, {SCIlSource(level).Channel(kX)});
    logarithm->outputScale = -1;

    SCIlSymbol* completed = coordinates.symbol;
    if (isProgramCoordinate_) completed = b_.Compute(IrOp::Mov, kAllChannels, {coordinates});
    b_.Emit(IrOp::Mov, {completed, ChannelMask::Of(kW)}, {SCIlSource(level).Channel(kX)});
    return SampleAtLevel(completed);
  }

 private:
  // The source as a register of its own, read as it is. The copy of a gradient repeats a channel that it reads for
  // those that it does not.
  SCIlSource Plain(u32 k, bool fillsUnused) {
    SCIlSource src = SourceOf(sample_, k);
    const bool isPlain = src.regType == RegType::Temp && src.swizzle == Swizzle::Identity() && !src.HasModifier();
    if (k == 1) isProgramCoordinate_ = isPlain;
    if (isPlain) return src;
    if (fillsUnused && src.swizzle.FirstUsedSelector() >= 0) {
      for (const u32 position : kAllChannels) {
        if (src.swizzle[position] == Swizzle::kUnused) src.swizzle.Set(position, u32(src.swizzle.FirstUsedSelector()));
      }
    }
    return b_.Compute(IrOp::Mov, kAllChannels, {src});
  }

  const SCResourceSlotRecord& ResourceSlot() const {
    const std::span<SCResourceSlotRecord> slots = b_.Unit().resourceSlots;
    const u32 resource = u32(sample_->Image().resource);
    if (resource >= slots.size()) b_.Unit().Compiler().Fail(SCError::InvalidShader, "the image is past the slots");
    return slots[resource];
  }

  // The size of the image's first level, as floats; the channels that it has no size in are 0.
  SCIlSymbol* ImageSize() {
    SCIlSymbol* const size = b_.Unit().NewTempSymbol();
    SCInst* const query = b_.Emit(IrOp::ResInfo, {size, kAllChannels}, {FloatLiteral(0)});
    query->payload = {};
    query->Image().resource = sample_->Image().resource;
    for (const u32 channel : kAllChannels) {
      b_.Emit(IrOp::IToF, {size, ChannelMask::Of(channel)}, {SCIlSource(size).Channel(channel)});
    }
    const u32 channels = CountSizeChannels(ResourceSlot().dimension);
    if (channels < kNumChannels - 1) {
      ChannelMask unsized = ChannelMask::None();
      for (u32 channel = channels; channel < kNumChannels; ++channel) unsized.Add(ChannelSet::Of(channel));
      b_.Emit(IrOp::Mov, {size, unsized}, {FloatLiteral(0)});
    }
    return size;
  }

  // |gradient * size|^2, in x.
  SCIlSymbol* SquaredLength(const SCIlSource& gradient, SCIlSymbol* size, u32 channels) {
    SCIlSymbol* const scaled = b_.Compute(IrOp::FMul, kAllChannels, {gradient, size});
    SCIlSymbol* const squares = b_.Compute(IrOp::FMul, kAllChannels, {scaled, scaled});
    for (u32 channel = kY; channel < channels; ++channel) {
      b_.Emit(IrOp::FAdd, {squares, kChannelsX},
              {SCIlSource(squares).Channel(kX), SCIlSource(squares).Channel(channel)});
    }
    return squares;
  }

  SCInst* SampleAtLevel(SCIlSymbol* coordinates) {
    SCInst* const sample = sample_->Clone();
    sample->SetOpcode(ExplicitLevelForm(sample_->Opcode()));
    sample->Clear(InstFlag::HasExtraSrc);
    sample->numSrcs = 0;
    SCIlSource(coordinates).BindTo(sample, 1);
    if (HasCoordinateSrc(sample_->Opcode())) SourceOf(sample_, sample_->numSrcs).BindTo(sample, 2);
    return b_.Insert(sample);
  }

  SCInst* const sample_;
  const SCSymbolBuilder b_;
  bool isProgramCoordinate_ = false;  // The coordinates are a register that the program may read again.
};

}  // namespace

SCInst* ExpandGroupCInst(SCInst* sample) { return GradientLevel(sample).Expand(); }

void ExpandDerivatives(SCShaderUnit& unit) {
  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* inst = block->BeginMarker()->Next(); inst != block->EndMarker();) {
      SCInst* const next = inst->Next();
      if (inst->Is(IrOp::DerivX, IrOp::DerivY)) ExpandDerivative(inst, TakeLaneWindow(unit));
      inst = next;
    }
  }
}

}  // namespace qor::sc
