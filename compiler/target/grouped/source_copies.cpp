// Constant-cache windows, and the copies that let an instruction read its sources within one group: an operand that
// no window can serve, or that the group cannot read as it stands, is copied into a temporary first.
#include <algorithm>

#include "compiler/cfg/block.h"
#include "compiler/cfg/shader_unit.h"
#include "compiler/core/compiler.h"
#include "compiler/ir/inst.h"
#include "compiler/target/grouped/equal_inst.h"
#include "compiler/target/grouped/group_model.h"

namespace qor::sc {
namespace {

// A window of kind Plain may double to two lines.
constexpr u32 kDoubleLine = 2 * SCAccessWindow::kLineConstants;
// The option keeps the first window for the constants below this index.
constexpr u32 kReservedWindowConstants = 8;

const SCInst* IndexOwner(const SCInst& read) {
  const SCInst* def = read.GetSrcDef(1);
  return def && def->Is(IrOp::FetchDescriptor) ? def : nullptr;
}

// Whether window `w` covers `index`, after growing it to a second line where it may.
bool Covers(SCAccessWindow& w, u32 index) {
  if (index >= w.start && index < w.start + w.size) return true;
  if (w.kind != SCAccessWindow::Kind::Plain || w.size != SCAccessWindow::kLineConstants) return false;
  if (index >= w.start && index < w.start + kDoubleLine) {
    w.size = kDoubleLine;
    return true;
  }
  if (index + SCAccessWindow::kLineConstants >= w.start && index < w.start + SCAccessWindow::kLineConstants) {
    w.start -= SCAccessWindow::kLineConstants;
    w.size = kDoubleLine;
    return true;
  }
  return false;
}

// Where a copy of a fetch's source goes: fetches stay together, so after the last instruction before them that is
// no fetch, or that defines the source.
void PlaceCopy(SCInst& inst, const SCInst* def, SCInst& copy) {
  SCBlock& block = *inst.Block();
  if (!inst.Has(OpTrait::MemAccess)) return block.InsertBefore(&inst, &copy);
  for (SCInst* before = inst.Prev(); before && !before->IsMarker(); before = before->Prev()) {
    if (!before->Has(OpTrait::MemAccess) || before == def) return block.InsertAfter(before, &copy);
  }
  block.InsertAfter(block.BeginMarker(), &copy);
}

// Copies are shared within their block only.
bool HasOtherReader(const SCInst& copy, const SCInst& reader) {
  for (const SCInst* other : copy.Block()->Insts()) {
    if (other == &reader) continue;
    for (u32 k = 1; k <= other->numSrcs; ++k) {
      if (other->GetSrcDef(k) == &copy) return true;
    }
  }
  return false;
}

bool ReadsCopy(const SCInst& inst, u32 k, const SCInst* copy) { return inst.GetSrcDef(k) == copy; }

}  // namespace

bool SCTargetModel::TryAddAccessWindow(const SCInst& read, std::span<SCAccessWindow> windows) const {
  const u32 index = read.ConstantCache().index;
  const i32 buffer = i32(read.ConstantCache().buffer);
  const SCAccessWindow::Kind kind =
      read.DstType() == RegType::KcAl ? SCAccessWindow::Kind::LoopIndexed : SCAccessWindow::Kind::Plain;
  const SCInst* owner = IndexOwner(read);
  for (SCAccessWindow& w : windows) {
    if (w.buffer < 0 || w.kind != kind) continue;
    bool answer = true;
    if (w.buffer != buffer || w.owner != owner) {
      if (!ConstantBuffersCompatible(u32(w.buffer), u32(buffer))) continue;
      answer = ConstantBuffersShareWindows();
    }
    if (Covers(w, index)) return answer;
  }
  const SCAccessWindow fresh{buffer, index / SCAccessWindow::kLineConstants * SCAccessWindow::kLineConstants,
                             SCAccessWindow::kLineConstants, kind, owner};
  size_t first = 0;
  if (compiler_.IsOptionEnabled(Option::ClampConstregs0To7) && !windows.empty()) {
    if (index < kReservedWindowConstants) {
      windows[0] = fresh;
      return true;
    }
    first = 1;
  }
  for (size_t i = first; i < windows.size(); ++i) {
    if (windows[i].buffer < 0) {
      windows[i] = fresh;
      return true;
    }
  }
  return false;
}

SCInst* SCTargetModel::InsertSourceCopy(SCInst& inst, u32 k, bool fresh) const {
  SCShaderUnit& unit = inst.Unit();
  const Swizzle swizzle = inst.GetSwizzle(k);
  const ChannelSet read = swizzle.ChannelsRead();
  const bool pair = TargetInfoOf(inst.Opcode()).selectionClass == SelectionClass::Double;
  SCInst* const copy = SCCreateInst(unit, pair ? IrOp::DMov : IrOp::Mov);
  copy->SetDstToOwnTemp();
  copy->mask = read;
  SCInst* const def = inst.GetSrcDef(k);
  if (def) {
    copy->SetSrcDef(1, def);
  } else {
    copy->SetOperandFrom(1, inst.Operand(k));
  }
  // A pair operation reads the pair zw through the xy of its source.
  const bool highPair = pair && read.HasAll(kChannelsZW);
  copy->SetSwizzle(1, highPair ? Swizzle(kZ, kW, Swizzle::kUnused, Swizzle::kUnused) : Swizzle::IdentityOn(read));
  copy->Operand(1).neg = inst.Operand(k).neg;
  copy->Operand(1).abs = inst.Operand(k).abs;
  inst.Operand(k).neg = inst.Operand(k).abs = false;
  inst.SetSrcDef(k, copy);

  SCInst* placed = copy;
  SCInst* const equal = FindEqualInstruction(inst.Block()->sharedCopies, *copy);
  const bool ownCopy = fresh && read != kAllChannels && read != kChannelsX;
  if (!ownCopy && equal != copy) {
    // Share the copy that is already there.
    for (u32 j = 1; j <= inst.numSrcs; ++j) {
      if (ReadsCopy(inst, j, copy)) inst.SetSrcDef(j, equal);
    }
    copy->DropSrcUses();
    placed = equal;
  } else {
    ++unit.sourceCopies;
    PlaceCopy(inst, def, *copy);
  }
  if (inst.Has(InstFlag::Needed)) placed->Set(InstFlag::Needed);
  return placed;
}

SCInst* SCTargetModel::InsertMaskedSourceCopy(SCInst& inst, u32 k) const {
  const Swizzle swizzle = inst.GetSwizzle(k);
  SCInst* copy = InsertSourceCopy(inst, k, true);
  // The copy is about to be rewritten: one that other instructions read keeps what they read, and this one gets a
  // copy of its own.
  if (HasOtherReader(*copy, inst)) {
    SCInst* const own = copy->Clone();
    own->SetDstToOwnTemp();
    own->AddSrcUses();
    inst.SetSrcDef(k, own);
    inst.Block()->InsertBefore(&inst, own);
    ++inst.Unit().sourceCopies;
    copy = own;
  }
  Swizzle packed = Swizzle::Unused();
  ChannelMask written = ChannelMask::None();
  for (u32 position = 0; position < kNumChannels; ++position) {
    if (swizzle[position] >= kNumChannels) continue;
    written.Add(ChannelSet::Of(position));
    packed.Set(position, position);
  }
  copy->SetSwizzle(1, swizzle);
  copy->mask = written;
  inst.SetSwizzle(k, packed);
  return copy;
}

}  // namespace qor::sc
