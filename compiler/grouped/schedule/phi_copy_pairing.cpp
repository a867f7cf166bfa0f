#include "compiler/grouped/schedule/phi_copy_pairing.h"

#include "compiler/grouped/allocation/groups.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

bool IsPhiCopy(const SCInst& inst) { return !inst.IsMarker() && inst.IsLive() && inst.Has(InstFlag::PhiCopy); }

// Every channel that the first writes lies below every channel that the second writes.
bool WritesBelow(const SCInst& first, const SCInst& second) {
  const ChannelSet low = first.WrittenChannels(), high = second.WrittenChannels();
  const u32 firstLow = low.Empty() ? 0 : low.First(), lastLow = low.Empty() ? 0 : low.Last();
  const u32 firstHigh = high.Empty() ? 0 : high.First(), lastHigh = high.Empty() ? 0 : high.Last();
  return lastHigh >= firstLow && lastLow < firstHigh;
}

// A group reads every source before it writes, so the second copy would miss what the first writes. The previous
// value that the second keeps is no read: its slots write only their own channels.
bool ReadsWhatItWrites(const SCInst& reader, const SCInst& writer) {
  const i32 written = SCShaderUnit::MapDestRegister(&writer);
  for (u32 k = 1; k <= reader.GetNumSrcsBeforeExtra(); ++k) {
    const SCInst* const def = reader.GetSrcDef(k);
    if (def == &writer) return true;
    if (!def || def->DstType() != writer.DstType() || SCShaderUnit::MapDestRegister(def) != written) continue;
    if (reader.GetSwizzle(k).ChannelsRead(reader.WrittenChannels()).HasAny(writer.WrittenChannels())) return true;
  }
  return false;
}

}  // namespace

void MarkChannelPairs(SCShaderUnit& unit) {
  SCTargetClassic& target = unit.Compiler().ClassicTarget();
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const copy : block->Insts()) {
      SCInst* const next = copy->Next();
      if (!IsPhiCopy(*copy) || copy->Has(InstFlag::JoinNext) || !IsPhiCopy(*next)) continue;
      if (!WritesBelow(*copy, *next) || ReadsWhatItWrites(*next, *copy)) continue;
      copy->Set(InstFlag::JoinNext);
      if (!target.IsGroupLegal(GroupFirst(copy))) copy->Clear(InstFlag::JoinNext);
    }
  }
  target.FormGroups(unit);
}

}  // namespace qor::sc
