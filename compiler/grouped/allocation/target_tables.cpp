// The earlier generations' own copy of the per-opcode table, and the target's questions about moves and groups that
// allocation and emission ask once registers are known.
#include "common/grouped/hardware_codes.h"
#include "compiler/grouped/allocation/groups.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/component_sources.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// Control-flow, export and memory words, and fetch words, name one register for each source; ALU words name a
// register per channel.
Flags<ClassicOpFlag> ClassicFlagsOf(const grouped::CodeRow* row) {
  if (!row) return {};
  const bool namesOneRegister = row->unit == grouped::CodeUnit::Control || row->unit == grouped::CodeUnit::Fetch;
  return namesOneRegister ? Flags<ClassicOpFlag>(ClassicOpFlag::SourcesFromOneRegister) : Flags<ClassicOpFlag>{};
}

}  // namespace

void SCTargetClassic::InstallOpcodeFlagTable() {
  opcodeTable_ = compiler_.InstanceArena().NewSpan<SCClassicOpcodeEntry>(GetOpcodeTableSize());
  for (u32 op = 0; op < GetOpcodeTableSize(); ++op) {
    const TargetOpInfo& shared = kTargetOpInfos[op];
    const grouped::CodeRow* const row = grouped::FindCodeForMiddleOpcode(u16(op));
    opcodeTable_[op] = {.flags = shared.flags,
                        .classicFlags = ClassicFlagsOf(row),
                        .selectionClass = shared.selectionClass,
                        .hardwareCode = row ? row->code : SCClassicOpcodeEntry::kNoHardwareCode};
  }
}

void SCTargetClassic::ApplyStageDefaults() {
  constexpr u32 kLowBits = 0xFFFFFF;
  constexpr Flags<TargetOpFlag> kShiftFlags = TargetOpFlag::ScalarLayout | TargetOpFlag::Alu | TargetOpFlag::Flag10 |
                                              TargetOpFlag::Replicated | TargetOpFlag::Integer;
  constexpr u32 kLastOlderTableFamily = 4;
  if (Family() == 1 || Family() > kLastOlderTableFamily) return;
  for (const IrOp op : {IrOp::IShr, IrOp::UShr, IrOp::Shl}) {
    Flags<TargetOpFlag>& flags = opcodeTable_[ToUnderlying(op)].flags;
    flags = Flags<TargetOpFlag>::FromBits((flags.Bits() & ~kLowBits) | kShiftFlags.Bits());
  }
}

bool SCTargetClassic::IsRedundantMove(const SCInst& move) {
  const bool isPlainMove = move.Has(OpTrait::MoveLike) && !move.Has(InstFlag::PinnedDst) &&
                           !IsSharedRegType(move.DstType()) && !IsSharedRegType(move.GetSrcType(1)) &&
                           move.IsPlainMove() && move.IsFlaggedTypeDst();
  if (!isPlainMove) return false;
  const i32 reg = SCShaderUnit::MapDestRegister(&move);
  if (const SCInst* const previous = move.GetExtraSrcDef()) {
    if (!previous->IsFlaggedTypeDst() || SCShaderUnit::MapDestRegister(previous) != reg) return false;
  }
  const Swizzle swizzle = move.GetSwizzle(1);
  for (const u32 position : move.WrittenChannels()) {
    const u32 selector = swizzle[position];
    if (selector >= kNumChannels) return false;
    const ComponentDef source = FindComponentSource(move.GetSrcDef(1), selector);
    if (!source.def) return false;
    // A channel of the undefined value may be left as the register holds it.
    if (source.def->Has(OpTrait::WritesAllChannels)) continue;
    if (!source.def->IsFlaggedTypeDst()) return false;
    // The same register is not enough: a channel that moves to another place of it is real work.
    if (SCShaderUnit::MapDestRegister(source.def) != reg || source.component != position) return false;
  }
  return true;
}

// The group model marks where it would open a clause and which member it places in the trans slot. Asking whether
// a group can issue changes no clause start, and a group that cannot keeps the places it had.
bool SCTargetClassic::IsGroupLegal(SCInst* first) {
  constexpr Flags<InstFlag> kModelled = InstFlag::GroupStart | InstFlag::TransPlaced;
  SCArenaVector<Flags<InstFlag>> before(first->Unit().Compiler().PassArena());
  bool legal = true;
  model_.Reset();
  for (SCInst* member = first; !member->IsMarker(); member = member->Next()) {
    before.push_back(member->flags & kModelled);
    if (member->IsLive()) {
      legal = model_.CanAddToGroup(*member);
      if (!legal) break;
      model_.AddToGroup(*member);
    }
    if (!member->Has(InstFlag::JoinNext)) break;
  }
  u32 index = 0;
  for (SCInst* member = first; index < before.size(); member = member->Next(), ++index) {
    const Flags<InstFlag> keep = legal ? Flags<InstFlag>(InstFlag::GroupStart) : kModelled;
    member->Clear(keep);
    member->Set(before[index] & keep);
  }
  return legal;
}

}  // namespace qor::sc
