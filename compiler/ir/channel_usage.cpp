// Which channels of its sources an instruction reads.
#include "compiler/ir/inst.h"
#include "compiler/ir/symbols/symbol.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// Works out which positions of a source operand an instruction consumes, given the result channels
// that are wanted. GetSrcChannelUsage chooses by effective category and leaves the irregular
// categories to the helpers before it; sources count from 1. Its answer is in operand positions,
// and GetSrcRegChannelsRead passes that through the swizzle to get channels of the register read.
// The remaining methods use these sets and the write mask to trim swizzles, drop repeated result
// channels and compare reads with what a definition writes.
constexpr ChannelSet kChannelsZ = ChannelSet::Of(kZ);
constexpr ChannelSet kChannelsW = ChannelSet::Of(kW);
constexpr ChannelSet kChannelsXYW = ChannelSet::Of(kX, kY, kW);

// One value, or the pair that a 64-bit value takes.
constexpr ChannelSet XOrXY(bool isPair) { return isPair ? kChannelsXY : kChannelsX; }

bool IsResourceSrc(const SCInst& inst, u32 k) { return i32(k) == inst.GetResourceSrcIndex(); }

bool ChoosesResource(const SCInst& inst, u32 k) {
  return IsResourceSrc(inst, k) || i32(k) == inst.GetSamplerSrcIndex();
}

ChannelSet ResourceSrcUsage(const SCInst& inst) { return XOrXY(inst.Has(InstFlag::DescriptorInOperand)); }

// The last coordinate of these chooses a face or a layer, and has no gradient.
bool IsLayered(ResourceDimension dimension) {
  using enum ResourceDimension;
  return dimension == Cube || dimension == Tex1DArray || dimension == Tex2DArray || dimension == Tex2DMsaaArray ||
         dimension == CubeArray;
}

ChannelSet ImageUsage(const SCInst& inst, u32 k, ChannelSet wanted) {
  if (inst.Has(OpTrait::QuadDerivative)) return wanted;
  if (ChoosesResource(inst, k)) return ResourceSrcUsage(inst);
  if (inst.Is(IrOp::ResInfo, IrOp::ResInfoIndexed) && k == 1) return kChannelsX;
  // The extra coordinate is the last of the fixed sources and holds one value, so it must be
  // settled before the general coordinate rule below.
  if (inst.Has(OpTrait::ExtraCoordinate) && k == inst.GetNumFixedSrcs()) return kChannelsX;

  const ResourceDimension dimension = inst.GetResourceDimension();
  ChannelSet channels = InfoOf(dimension).coordChannels;
  if (inst.Image().isVariant) channels.Set(kW);
  // The two gradients are adjacent sources: 2 and 3, or 3 and 4 when the operands are separate.
  const u32 firstGradient = inst.Has(OpTrait::SeparateOperands) ? 3 : 2;
  const bool isGradient = inst.Has(OpTrait::ExplicitGradients) && (k == firstGradient || k == firstGradient + 1);
  if (isGradient && IsLayered(dimension)) channels.Clear(kZ);
  // Joined last, so a channel that the opcode itself asks for survives the clearing of z.
  return channels | inst.Info().ExtraCoordChannels();
}

ChannelSet UavAddressUsage(const SCInst& inst, u32 k) {
  if (k == 2) return inst.GetResourceCoordMask();
  return IsResourceSrc(inst, k) ? ResourceSrcUsage(inst) : ChannelSet();
}

ChannelSet UavDataUsage(const SCInst& inst) {
  const bool isWide = inst.Uav().isWide;
  // Two values travel in one source here: two channels at 32 bits, four when each value is a pair.
  if (inst.Is(IrOp::UavCompareExchange, IrOp::UavFCompareExchange)) return isWide ? kAllChannels : kChannelsXY;
  if (!inst.Is(IrOp::UavStore)) return XOrXY(isWide);
  const bool storesAll = inst.GetUavDescription().kind == ResourceKind::Typed && !inst.Uav().storesGivenChannels;
  // Other stores read just the positions that the swizzle still uses, so clearing a swizzle entry
  // also narrows this answer.
  return storesAll ? kAllChannels : inst.GetSwizzle(1).UsedPositions();
}

ChannelSet DoubleUsage(const SCInst& inst, u32 k) {
  // Source 1 is a 64-bit pair and the other operand a single value.
  if (inst.Is(IrOp::DLdexp, IrOp::DClass)) return XOrXY(k == 1);
  return XOrXY(!inst.Is(IrOp::FToD, IrOp::IToD, IrOp::UToD));
}

ChannelSet Int64Usage(const SCInst& inst, u32 k, ChannelSet wanted) {
  if (wanted.Empty()) return {};
  // Must come before the next test, which would give source 3 only xy.
  if (inst.Is(IrOp::MaskedQuadSadU32) && k == 3) return kAllChannels;
  if (inst.Is(IrOp::QuadSadU16, IrOp::MaskedQuadSadU16, IrOp::MaskedQuadSadU32)) return XOrXY(k != 2);
  // The multiply-adds take two 32-bit factors in x and a 64-bit addend, source 3, in xy.
  return XOrXY(!inst.Is(IrOp::UMad64, IrOp::IMad64) || k == 3);
}

// With a single source, the data follow the address in its channels.
ChannelSet GdsUsage(const SCInst& inst) {
  using enum IrOp;
  if (inst.Is(TessFactorWrite)) return inst.Gds().readsW ? kChannelsXYW : kChannelsXY;
  if (inst.Is(GdsAppend, GdsConsume)) {
    return inst.Unit().Compiler().UsesScalarVectorBackend() ? kChannelsX : ChannelSet::Of(kY);
  }
  if (inst.GetNumSrcsBeforeExtra() != 1 || inst.Is(GdsRead)) return kChannelsX;
  return inst.Is(GdsMaskOr, GdsMaskOrReturn, GdsExchange, GdsCompareExchange) ? kChannelsXYZ : kChannelsXY;
}

ChannelSet Gds64Usage(const SCInst& inst) {
  using enum IrOp;
  const bool carriesAllData = inst.Is(GdsMaskOr64, GdsMaskOrReturn64, GdsExchange64, GdsCompareExchange64);
  return inst.GetNumSrcsBeforeExtra() == 1 && carriesAllData ? kAllChannels : kChannelsXY;
}

ChannelSet Op172Usage(u32 k) {
  // Indexed by source number, so entry 0 is only a filler; source 2 reads z, and a source past 4
  // reads nothing.
  constexpr ChannelSet kUsage[] = {{}, kChannelsXY, kChannelsZ, kChannelsW, kAllChannels};
  return k < std::size(kUsage) ? kUsage[k] : ChannelSet();
}

// A source that stands for a whole array is read in x.
bool ReadsWholeArray(const SCInst& inst, u32 k) {
  const SCInstOperand& src = inst.Operand(k);
  // The defining instruction's type takes precedence over the symbol's; with neither, the type
  // matches no array.
  const RegType type = src.def ? src.def->DstType() : src.symbol ? src.symbol->Type() : RegType::UnsetSource;
  return k >= 1 && (type == RegType::Array || type == RegType::GsOutput);
}

// Two positions agree if they select the same component, or if the source is a literal whose two
// components are equal. With the literal (1, 2, 1, 0) and an identity swizzle, x and z agree.
bool SelectsSameValue(const SCInstOperand& src, u32 i, u32 j) {
  const u32 first = src.swizzle[i], second = src.swizzle[j];
  if (first == second) return true;
  const SCInst* const def = src.def;
  return def && def->IsDeclChannelSet(first) && def->IsDeclChannelSet(second) &&
         def->Literal().components[first].value == def->Literal().components[second].value;
}

bool ComputesSameValue(const SCInst& inst, u32 i, u32 j) {
  for (const u32 k : inst.Srcs()) {
    if (!SelectsSameValue(inst.Operand(k), i, j)) return false;
  }
  return true;
}

}  // namespace

ChannelSet SCInst::GetSrcChannelUsage(u32 k, ChannelMask wantedMask) const {
  // Comes before the switch because it holds whatever the category of the instruction.
  if (ReadsWholeArray(*this, k)) return kChannelsX;

  const ChannelSet wanted = wantedMask.Computed();
  switch (GetEffectiveCategory()) {
    case OpCategory::PerChannel:
    case OpCategory::PerChannelImage:
    case OpCategory::ShareWrite:
    case OpCategory::Half: return wanted;
    case OpCategory::Scalar: return k >= 1 && k <= 3 ? ChannelSet::Of(ScalarSrcPosition(k)) : ChannelSet();
    case OpCategory::Xyw: return kChannelsXYW;
    case OpCategory::Dot2Add: return k == 3 ? kChannelsZ : kChannelsXY;
    case OpCategory::Xyz: return kChannelsXYZ;
    case OpCategory::Dot4:
      if (!Is(IrOp::DotPairsLegacy, IrOp::DotPairs)) return kAllChannels;
      // Sources come in pairs, one pair to a channel: 1 and 2 are read in x, 3 and 4 in y, 7 and 8
      // in w.
      return k >= 1 && k <= 2 * kNumChannels ? ChannelSet::Of((k - 1) / 2) : ChannelSet();
    case OpCategory::RingWrite: return k == 1 ? WrittenChannels() : kAllChannels;
    case OpCategory::XyzThenW: return k >= 3 ? kChannelsW : kChannelsXYZ;
    case OpCategory::Image: return ImageUsage(*this, k, wanted);
    case OpCategory::Buffer:
      if (IsResourceSrc(*this, k)) return ResourceSrcUsage(*this);
      return XOrXY(k == 1 && Is(IrOp::StructuredLoad, IrOp::StructuredLoadIndexed));
    case OpCategory::MemoryLoad:
    case OpCategory::Op389: return k == 2 ? kChannelsX : kAllChannels;
    // Source 3 is the array being stored into, the one that GetKeptValueDef follows, so it counts
    // as read whole.
    case OpCategory::MemoryStore: return k == 1 ? wanted : k == 2 ? kChannelsX : k == 3 ? kAllChannels : ChannelSet();
    case OpCategory::Double: return DoubleUsage(*this, k);
    case OpCategory::ShareRead: return k == 2 ? kChannelsXY : kAllChannels;
    case OpCategory::Sync:
      if (!Is(IrOp::Fence) || !Fence().isBarrier) return kAllChannels;
      return k == 1 ? kChannelsXYZ : k == 2 ? kChannelsX : kAllChannels;
    case OpCategory::UavLoad: return k == 1 ? kAllChannels : UavAddressUsage(*this, k);
    case OpCategory::UavWrite: return k == 1 ? UavDataUsage(*this) : UavAddressUsage(*this, k);
    case OpCategory::ChannelPairs:
      // Either channel of a half needs both positions of that half: wanting only y reads xy,
      // wanting y and z reads all four.
      return (wanted.HasAny(kChannelsXY) ? kChannelsXY : ChannelSet()) |
             (wanted.HasAny(kChannelsZW) ? kChannelsZW : ChannelSet());
    case OpCategory::Int64: return Int64Usage(*this, k, wanted);
    // The shift count is a single value, and counts as read even if no channel is wanted.
    case OpCategory::Shift64: return k == 2 ? kChannelsX : Int64Usage(*this, k, wanted);
    case OpCategory::Gds: return GdsUsage(*this);
    case OpCategory::Lds: return kChannelsX;
    case OpCategory::Gds64: return Gds64Usage(*this);
    case OpCategory::Lds64: return XOrXY(k != 1 && !Is(IrOp::LdsRead64));
    case OpCategory::Whole: return Is(IrOp::Op172) ? Op172Usage(k) : kAllChannels;
    case OpCategory::WholeImage:
    case OpCategory::Derivative:
    case OpCategory::SmallInteger: break;
  }
  // The cautious answer for categories without a rule: reporting too few channels would let
  // TrimSrcSwizzle discard one that is needed.
  return kAllChannels;
}

ChannelSet SCInst::GetSrcRegChannelsRead(u32 k, ChannelSet keep) const {
  // For a per-channel instruction writing xy, with keep = x and swizzle wzyx, the usage is x and
  // the register channel read is w.
  return GetSwizzle(k).ChannelsRead(GetSrcChannelUsage(k, mask.RestrictedTo(keep)));
}

void SCInst::TrimSrcSwizzle(u32 k) { SetSwizzle(k, GetSwizzle(k).RestrictedTo(GetSrcChannelUsage(k))); }

void SCInst::ClearSwizzlesOfUnwrittenChannels() {
  // Keeps positions by result channel, not by usage, so it suits only sources read channel for
  // channel. A four-channel dot product that writes just x would lose y, z and w.
  for (const u32 k : Srcs()) SetSwizzle(k, GetSwizzle(k).RestrictedTo(WrittenChannels()));
}

void SCInst::RemoveDuplicateChannels() {
  for (const u32 i : mask.Computed()) {
    // The mask is read afresh for each i, so a channel already dropped is no longer a candidate.
    // If x, y and z agree, y is dropped for x, and z is then compared with x alone. The readers of
    // a dropped channel are not redirected here.
    for (const u32 j : mask.Computed() & ChannelSet::FirstN(i)) {
      if (!ComputesSameValue(*this, i, j)) continue;
      mask.Set(i, ChannelWrite::Unwritten);
      for (const u32 k : Srcs()) Operand(k).swizzle.Set(i, Swizzle::kUnused);
      break;
    }
  }
}

bool SCInst::SrcReadsOnlyDefinedChannels(u32 k) const {
  // The source must have a defining instruction. Every position in the swizzle counts, even one
  // the opcode ignores; SrcUsesOnlyDefinedChannels counts only those that are used.
  return GetSrcDef(k)->WrittenChannels().HasAll(GetSwizzle(k).ChannelsRead());
}

bool SCInst::SrcReadsNoDefinedChannel(u32 k) const {
  return !GetSrcDef(k)->WrittenChannels().HasAny(GetSwizzle(k).ChannelsRead());
}

bool SCInst::SrcUsesOnlyDefinedChannels(u32 k, const SCInst* def) const {
  return def->WrittenChannels().HasAll(GetSrcRegChannelsRead(k));
}

bool SCInst::WriteMasksConflict(const SCInst* other) const {
  // Normally the conflict is a channel written here that the other marks unwritten: this writes
  // xy, the other only x, and y conflicts. If the other reads indexed output, the channels that
  // both write conflict instead.
  return WrittenChannels().HasAny(other->ReadsIndexedOutput() ? other->WrittenChannels() : other->mask.Unwritten());
}

}  // namespace qor::sc
