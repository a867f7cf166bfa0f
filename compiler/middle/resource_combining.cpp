// The combining of neighbouring accesses of one unordered-access view.
//
// A raw view is addressed in bytes, and a load that writes channel c reads the dword c places past its address. Two
// single-channel loads therefore read neighbouring dwords when their addresses, plus four bytes for each channel,
// lie one dword apart.
#include "compiler/middle/resource_combining.h"

#include <algorithm>

#include "compiler/cfg/memory_pairing.h"
#include "compiler/cfg/shader_unit.h"
#include "compiler/core/sort.h"

namespace qor::sc {
namespace {

constexpr u32 kViewSrc = 1, kAddressSrc = 2;
constexpr u32 kMaxGroupSize = kNumChannels;
constexpr i32 kDwordBytes = sizeof(u32);

// One channel of one access. A smaller chain position is an earlier load.
struct CombineEntry {
  SCInst* access = nullptr;
  u32 channel = 0;
  i32 offset = 0;
  i32 chainPosition = 0;
};

// Ascending offset; of two at one offset, the later access first.
bool CompareCombineEntries(const CombineEntry& a, const CombineEntry& b) {
  if (a.offset != b.offset) return a.offset < b.offset;
  return a.chainPosition > b.chainPosition;
}

// A uniform or second-kind view of the unit's table, addressed in bytes, that the arena does not reach through.
bool IsUsableView(const SCInst* access, const SCShaderUnit& unit) {
  const i32 slot = access->GetResourceSlot();
  if (slot < 0 || u32(slot) >= unit.uavs.size() || access->HasInlineResource()) return false;
  const SCResourceRecord& view = unit.uavs[u32(slot)];
  const bool combinesStorage = view.storage == ResourceStorage::Uniform || view.storage == ResourceStorage::Storage2;
  return combinesStorage && !view.marked && view.kind == ResourceKind::Raw &&
         access->GetResourceCoordMask() == kChannelsX;
}

// The channel that a load fills, when it fills exactly one and reads it where its address says.
i32 SingleLoadedChannel(const SCInst* load) {
  const i32 channel = load->mask.SingleChannel();
  if (channel < 0 || load->HasExtraSrc() || load->numSrcs != kAddressSrc || load->ReturnsStatus()) return -1;
  if (load->HasResultSwizzle() && load->GetResultSwizzle()[u32(channel)] != u32(channel)) return -1;
  return channel;
}

bool StartsLoadCombine(const SCInst* inst, const SCShaderUnit& unit) {
  return inst->IsLive() && inst->Is(IrOp::UavLoad) && IsUsableView(inst, unit) && SingleLoadedChannel(inst) >= 0;
}

// A literal address has no base; any other must have the base of the first access.
bool HasSameAddressForm(const SCAddress& first, const SCAddress& other) { return first.HasSameBase(other); }

CombineEntry EntryOf(SCInst* load, const SCAddress& address, i32 chainPosition) {
  const u32 channel = u32(SingleLoadedChannel(load));
  return {load, channel, i32(address.offset) + i32(channel) * kDwordBytes, chainPosition};
}

void CopySrcCounted(SCInst* to, u32 k, const SCInst* from, u32 j) {
  to->Operand(k) = from->Operand(j);
  to->Operand(k).def = nullptr;
  to->SetSrcDefCounted(k, from->GetSrcDef(j));
}

// The load now moves channel `channel` of `from` into the channel that it wrote; its own sources are released.
void TurnIntoMoveOf(SCInst* load, SCInst* from, u32 channel) {
  for (u32 k = load->numSrcs; k >= 1; --k) load->ReleaseOperand(k);
  load->ChangeOpcode(IrOp::Mov);
  load->numSrcs = 1;
  Swizzle swizzle = Swizzle::Unused();
  swizzle.Set(u32(load->mask.SingleChannel()), channel);
  load->Operand(1) = {};
  load->SetSrcDefCounted(1, from);
  load->SetOperandReg(1, from->DstType(), from->Dst().regNum);
  load->SetSwizzle(1, swizzle);
}

// The address of the group's first dword, in channel x, made before `where`.
SCInst* MakeGroupAddress(SCShaderUnit& unit, const SCAddress& address, i32 offset, SCInst* where) {
  const SCInst* const base = address.base;
  if (base && offset == 0 && address.channel == kX) return const_cast<SCInst*>(base);
  SCInst* const value = SCCreateInst(unit, base && offset != 0 ? IrOp::IAdd : IrOp::Mov);
  value->SetDstToOwnTemp();
  value->mask = kChannelsX;
  u32 k = 1;
  if (base) {
    value->SetSrcDefCounted(k, const_cast<SCInst*>(base));
    value->SetOperandReg(k, base->DstType(), base->Dst().regNum);
    value->SetSwizzle(k++, Swizzle::Replicate(address.channel).RestrictedTo(kChannelsX));
  }
  if (!base || offset != 0) {
    value->SetSrcLiteralInt(k, u32(offset), u32(offset), u32(offset), u32(offset));
    value->SetSwizzle(k, Swizzle::Replicate(kX).RestrictedTo(kChannelsX));
  }
  where->Block()->InsertBefore(where, value);
  return value;
}

// The group's loads, in dword order, become moves of one load of as many channels, placed before the earliest.
void RewriteLoadGroup(SCShaderUnit& unit, std::span<const CombineEntry> group, const SCAddress& address) {
  const CombineEntry& earliest = *std::ranges::min_element(
      group, [](const CombineEntry& a, const CombineEntry& b) { return a.chainPosition < b.chainPosition; });
  SCInst* const where = earliest.access;
  SCInst* const first = group.front().access;
  SCInst* const addressValue = MakeGroupAddress(unit, address, group.front().offset, where);

  SCInst* const wide = SCCreateInst(unit, IrOp::UavLoad);
  wide->Uav() = first->Uav();
  wide->SetResourceSlot(first->GetResourceSlot());
  wide->SetDstToOwnTemp();
  wide->mask = ChannelSet::FromBits((1u << group.size()) - 1);
  if (wide->HasResultSwizzle()) wide->SetResultSwizzle(Swizzle::Identity());
  CopySrcCounted(wide, kViewSrc, first, kViewSrc);
  wide->SetSrcDefCounted(kAddressSrc, addressValue);
  wide->SetOperandReg(kAddressSrc, addressValue->DstType(), addressValue->Dst().regNum);
  wide->SetSwizzle(kAddressSrc, Swizzle::Replicate(kX).RestrictedTo(wide->GetResourceCoordMask()));
  wide->numSrcs = kAddressSrc;
  where->Block()->InsertBefore(where, wide);

  for (u32 slot = 0; slot < group.size(); ++slot) TurnIntoMoveOf(group[slot].access, wide, slot);
}

// The wide load keeps the caching of the first; loads that differ in it are not combined.
bool IsSameLoadVariant(const SCInst* a, const SCInst* b) {
  const UavPayload &first = a->Uav(), &second = b->Uav();
  return first.isCached == second.isCached && first.isCoherent == second.isCoherent &&
         first.isAligned == second.isAligned && first.hasHalfAddress == second.hasHalfAddress;
}

// Neither reads nor writes memory or a resource.
bool IsPlainArithmetic(const SCInst* inst) {
  using enum OpTrait;
  if (!inst->Has(AluClass) || inst->IsUavAccess()) return false;
  return !inst->Has(MemAccess) && !inst->Has(MemoryLoad) && !inst->Has(TexResource) && !inst->Has(BufResource);
}

// The loads before `x` that may join it: up to the first instruction that is no plain arithmetic, or a load of
// another form. Returns where the visit goes on.
SCInst* CollectLoads(SCShaderUnit& unit, SCInst* x, const SCAddress& address, SCArenaVector<CombineEntry>& entries) {
  i32 chainPosition = 0;
  SCInst* inst = x->Prev();
  for (; inst && !inst->IsMarker(); inst = inst->Prev()) {
    const std::optional<SCAddress> other = StartsLoadCombine(inst, unit) ? SplitAddressOffset(inst) : std::nullopt;
    if (other && inst->GetResourceSlot() == x->GetResourceSlot() && HasSameAddressForm(address, *other) &&
        IsSameLoadVariant(inst, x)) {
      entries.push_back(EntryOf(inst, *other, --chainPosition));
      continue;
    }
    if (!IsPlainArithmetic(inst)) break;
  }
  return inst;
}

// Of two entries at one offset the later load reads what the earlier one did.
void MergeRepeatedOffsets(SCArenaVector<CombineEntry>& entries) {
  auto kept = entries.begin();
  for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
    const auto earlier = std::find_if(entry + 1, entries.end(),
                                      [&](const CombineEntry& other) { return other.offset == entry->offset; });
    if (earlier == entries.end()) {
      *kept++ = *entry;
      continue;
    }
    TurnIntoMoveOf(entry->access, earlier->access, earlier->channel);
  }
  entries.erase(kept, entries.end());
}

void CombineLoadsFrom(SCShaderUnit& unit, const SCAddress& address, SCArenaVector<CombineEntry>& entries) {
  SCStableSort(unit.Compiler().PassArena(), entries, CompareCombineEntries);
  MergeRepeatedOffsets(entries);
  for (size_t start = 0; start < entries.size();) {
    size_t end = start + 1;
    while (end < entries.size() && end - start < kMaxGroupSize &&
           entries[end].offset - entries[end - 1].offset == kDwordBytes) {
      ++end;
    }
    if (end - start > 1) RewriteLoadGroup(unit, std::span(entries).subspan(start, end - start), address);
    start = end;
  }
}

}  // namespace

void CombineResourceLoads(SCShaderUnit& unit) {
  if (!unit.Compiler().Attempt().combineResourceLoads) return;
  SCArenaVector<CombineEntry> entries(unit.Compiler().PassArena());
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* x = block->EndMarker()->Prev(); x && !x->IsMarker();) {
      const std::optional<SCAddress> address = StartsLoadCombine(x, unit) ? SplitAddressOffset(x) : std::nullopt;
      if (!address) {
        x = x->Prev();
        continue;
      }
      entries.clear();
      entries.push_back(EntryOf(x, *address, 0));
      SCInst* const resume = CollectLoads(unit, x, *address, entries);
      const bool collected = entries.size() > 1;
      SCInst* const before = x->Prev();
      if (collected) CombineLoadsFrom(unit, *address, entries);
      x = collected ? resume : before;
    }
  }
}

}  // namespace qor::sc
