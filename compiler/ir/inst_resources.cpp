// The resources that middle-IR instructions access.
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

// Locates the resource and sampler that an instruction uses and reads or edits the access details
// stored with it. The opcode's traits choose which record holds them: image, buffer, UAV or
// memory, and getters and setters must agree on that choice. A resource number indexes the unit's
// UAV table when the access is a UAV and its resource slots otherwise. Where there is no number,
// slot or source index the answer is -1, which the table lookups turn into a large unsigned value
// that fails their size test.
i32 SCInst::GetResourceSrcIndex() const {
  // An indexed sampler takes the last source and pushes the resource index one place forward: with
  // three sources, the resource is source 2 and the sampler source 3.
  if (Has(OpTrait::IndexedResource)) return Info().numSrcs - Has(OpTrait::IndexedSampler);
  const bool canBeIndexed = IsUavAccess() && !Is(IrOp::Op389, IrOp::Uav474);
  // A UAV index is not part of the opcode's own source count, so it sits one past it.
  return canBeIndexed && Uav().isIndexed ? Info().numSrcs + 1 : -1;
}

i32 SCInst::GetSamplerSrcIndex() const { return Has(OpTrait::IndexedSampler) ? Info().numSrcs : -1; }

std::pair<const SCInst*, u32> SCInst::FindIndexValueSrc(u32 k) const {
  const SCInst* reader = this;
  while (k <= reader->numSrcs) {
    const SCInst* const def = reader->GetSrcDef(k);
    const bool loadsIndex = def && ((def->Is(IrOp::FetchDescriptor) && def->DstType() == RegType::ResourceIndex) ||
                                    (def->Is(IrOp::SecondaryResult) && def->DstType() == RegType::Ar));
    // Stopping here keeps the returned source within range for every step taken. A `k` beyond the
    // sources at the start comes back unchanged with this instruction.
    if (!loadsIndex || def->numSrcs < 1) break;
    reader = def;
    // An index load takes its value from source 1, so from here on that is the source to follow.
    k = 1;
  }
  return {reader, k};
}

bool SCInst::UsesSampler() const {
  using enum IrOp;
  return Has(OpTrait::ResourceUse) && !Is(ImageLoad, ImageLoadIndexed, FragmentMaskLoad, FragmentMaskLoadIndexed);
}

bool SCInst::HasResourceTail() const {
  if (Is(IrOp::UavStore)) return false;
  if (Is(IrOp::UavLoad, IrOp::LoadConstant) || Has(OpTrait::BufResource)) return true;
  // For the remaining opcodes the last ordinary source decides: it must be surplus and defined by
  // something whose destination is a memory-like type.
  const SCInst* const last = HasSurplusSrcs() ? GetSrcDef(GetNumSrcsBeforeExtra()) : nullptr;
  if (!last) return false;
  const RegType type = last->DstType();
  return type == RegType::Memory || type == RegType::Array || type == RegType::Lds || type == RegType::Gds ||
         type == RegType::Uav;
}

i32 SCInst::GetResourceNumber() const {
  if (IsUavAccess()) return Uav().resource;
  if (Has(OpTrait::BufResource)) return Buffer().resource;
  // Quad derivatives have the texture trait but are given no resource number.
  return Has(OpTrait::TexResource) && !Has(OpTrait::QuadDerivative) ? Image().resource : -1;
}

i32 SCInst::GetResourceSlot() const {
  const bool isUav =
      IsUavAccess() || (Has(OpTrait::TexResource) && Image().isUav) || (Has(OpTrait::BufResource) && Buffer().isUav);
  return isUav ? GetResourceNumber() : -1;
}

void SCInst::SetResourceSlot(i32 uav) {
  if (IsUavAccess()) {
    Uav().resource = uav;
  } else if (Has(OpTrait::TexResource)) {
    Image().resource = uav;
    // Without the flag GetResourceSlot would still answer -1, since number and slot share one
    // field. A UAV access needs no flag.
    Image().isUav = true;
  } else if (Has(OpTrait::BufResource)) {
    Buffer().resource = uav;
    Buffer().isUav = true;
  }
}

u32 SCInst::GetResourceCount() const {
  const i32 view = IsUavAccess() ? Uav().resource : -1;
  return view >= 0 && u32(view) < unit_->uavs.size() ? unit_->uavs[u32(view)].resourceCount : 0;
}

UavDescription SCInst::GetUavDescription() const {
  // An inline resource is described in the instruction itself, so the unit's table is not
  // consulted.
  if (IsUavAccess() && HasInlineResource()) return Uav().description;
  const u32 slot = u32(GetResourceSlot());
  // A slot of -1 becomes 4294967295 here, fails the size test and gives a default description.
  return slot < unit_->uavs.size() ? unit_->uavs[slot] : UavDescription();
}

ResourceDimension SCInst::GetResourceDimension() const {
  // An indexed resource is not looked up in the unit's tables; its dimension comes from the
  // instruction.
  if (Has(OpTrait::IndexedResource)) return Has(OpTrait::BufResource) ? ResourceDimension::Buffer : Image().dimension;
  // UAVs must be handled before the lookup below, because their number would pick an unrelated
  // entry of the resource slots.
  if (GetResourceSlot() >= 0) return GetUavDescription().dimension;
  const u32 slot = u32(GetResourceNumber());
  return slot < unit_->resourceSlots.size() ? unit_->resourceSlots[slot].dimension : ResourceDimension::Unknown;
}

ChannelSet SCInst::GetResourceCoordMask() const {
  const UavDescription uav = GetUavDescription();
  // Raw access needs one coordinate, and a second with a stride or a 64-bit address. This reads
  // the UAV record, so the instruction must be a UAV access.
  if (uav.kind == ResourceKind::Raw) return Uav().usesStride || Uav().has64BitAddress ? kChannelsXY : kChannelsX;
  if (uav.kind == ResourceKind::Structured) return kChannelsXY;
  ChannelSet channels = InfoOf(uav.dimension).coordChannels;
  // The mip level or the sample travels in w, in addition to the dimension's own coordinates.
  if (Uav().hasMipLevel || IsMultisampled(uav.dimension)) channels.Set(kW);
  return channels;
}

bool SCInst::ReturnsStatus() const {
  if (Has(OpTrait::TexResource)) return Image().returnsStatus;
  if (Has(OpTrait::BufResource)) return Buffer().returnsStatus;
  return Is(IrOp::UavLoad) && Uav().returnsStatus;
}

void SCInst::SetReturnsStatus(bool on) {
  if (Has(OpTrait::TexResource)) Image().returnsStatus = on;
  if (Has(OpTrait::BufResource)) Buffer().returnsStatus = on;
  // Only loads keep a status among the UAV accesses. On an instruction that fits none of these
  // tests the call does nothing.
  if (Is(IrOp::UavLoad)) Uav().returnsStatus = on;
}

bool SCInst::HasHalfData() const {
  if (Has(OpTrait::TexResource)) return Image().hasHalfResult;
  if (Has(OpTrait::BufResource)) return Buffer().hasHalfResult;
  return IsUavAccess() && Uav().hasHalfData;
}

void SCInst::SetHalfData(bool on) {
  if (Has(OpTrait::TexResource)) Image().hasHalfResult = on;
  if (Has(OpTrait::BufResource)) Buffer().hasHalfResult = on;
  // Unlike the status, this applies to every UAV access, stores included.
  if (IsUavAccess()) Uav().hasHalfData = on;
}

bool SCInst::HasResultSwizzle() const {
  return Has(OpTrait::TexResource) || Has(OpTrait::BufResource) || Has(OpTrait::MemoryLoad) || Is(IrOp::UavLoad);
}

Swizzle SCInst::GetResultSwizzle() const {
  if (Has(OpTrait::TexResource)) return Image().resultSwizzle;
  if (Has(OpTrait::BufResource)) return Buffer().resultSwizzle;
  if (Has(OpTrait::MemoryLoad)) return Memory().resultSwizzle;
  // Instructions without a result swizzle deliver their channels in place, which identity
  // expresses.
  return Is(IrOp::UavLoad) ? Uav().resultSwizzle : Swizzle::Identity();
}

void SCInst::SetResultSwizzle(Swizzle swizzle) {
  // These tests mirror HasResultSwizzle. Ask it first, because a swizzle set on any other
  // instruction is silently dropped.
  if (Has(OpTrait::TexResource)) Image().resultSwizzle = swizzle;
  if (Has(OpTrait::BufResource)) Buffer().resultSwizzle = swizzle;
  if (Has(OpTrait::MemoryLoad)) Memory().resultSwizzle = swizzle;
  if (Is(IrOp::UavLoad)) Uav().resultSwizzle = swizzle;
}

}  // namespace qor::sc
