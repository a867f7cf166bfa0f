// Constant-cache windows, and the copies that let an instruction read its sources within one group: an operand that
// no window can serve, or that the group cannot read as it stands, is copied into a temporary first.
#include <algorithm>

#include "compiler/core/compiler.h"
#include "compiler/grouped/groups/equal_inst.h"
#include "compiler/grouped/groups/group_model.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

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

// Whether anything but source k of `reader` reads the copy: another instruction of its block, where copies are
// shared, or another source of the reader itself.
bool HasOtherReader(const SCInst& copy, const SCInst& reader, u32 k) {
  for (const SCInst* other : copy.Block()->Insts()) {
    for (u32 j = 1; j <= other->numSrcs; ++j) {
      if (other->GetSrcDef(j) == &copy && (other != &reader || j != k)) return true;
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
  copy->usedChannels = highPair ? kChannelsXY : read;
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
  // The copy is about to be rewritten: one that other instructions or other sources read keeps what they read, and
  // this source gets a copy of its own.
  if (HasOtherReader(*copy, inst, k)) {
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

namespace qor::sc {
namespace {

// Reads the moves that a source's definition goes through, where the modifiers allow it.
void ResolveThroughMoves(SCInst& piece, u32 k) {
  SCInst* const def = piece.GetSrcDef(k);
  if (!def) return;
  const TracedValue traced = def->TraceMoveChain(piece.GetSwizzle(k), true);
  if (traced.def == def || !traced.def) return;
  if (piece.GetNumSrcsBeforeExtra() > 2 && traced.abs) return;
  const bool abs = piece.GetSrcAbs(k);
  const bool neg = piece.GetSrcNeg(k);
  piece.SetSrcDef(k, traced.def);
  piece.SetSwizzle(k, traced.swizzle);
  if (abs) return;
  piece.Operand(k).neg = neg != traced.neg;
  piece.Operand(k).abs = traced.abs;
}

}  // namespace

SCInst* SCTargetModel::SplitPerChannel(SCInst& inst) const {
  if (inst.HasExtraSrc() && inst.GetSwizzle(inst.numSrcs) == Swizzle::Unused()) inst.RemoveExtraSrc();
  SCInst* first = nullptr;
  std::array<SCInst*, kNumChannels> pieces{};
  u32 count = 0;
  for (const u32 channel : inst.WrittenChannels()) {
    if (inst.WrittenChannels().Count() == 1) break;
    SCInst* const piece = inst.Clone();
    piece->SetDstToOwnTemp();
    piece->mask = ChannelSet::Of(channel);
    piece->ClearSwizzlesOfUnwrittenChannels();
    piece->AddSrcUses();
    inst.Block()->InsertBefore(&inst, piece);
    if (inst.HasExtraSrc()) {
      inst.SetSrcDef(inst.numSrcs, piece);
    } else {
      inst.AddExtraSrc(piece);  // Reads no channel: it only keeps the order.
    }
    inst.mask.Remove(ChannelSet::Of(channel));
    first = first ? first : piece;
    pieces[count++] = piece;
  }
  inst.ClearSwizzlesOfUnwrittenChannels();
  pieces[count++] = &inst;
  if (compiler_.Attempt().scheduleForRegisters) return first;
  for (u32 i = 0; i < count; ++i) {
    for (u32 k = 1; k <= pieces[i]->GetNumSrcsBeforeExtra(); ++k) ResolveThroughMoves(*pieces[i], k);
  }
  return first;
}

void SCTargetModel::ExpandDotProduct(SCInst& inst) const {
  using enum IrOp;
  u32 products = 0;
  bool addend = false;
  IrOp op = DotPairsLegacy;
  switch (inst.Opcode()) {
    case Dot4: op = DotPairs; [[fallthrough]];
    case Dot4Legacy: products = 4; break;
    case Dot3: op = DotPairs; [[fallthrough]];
    case Dot3Legacy: products = 3; break;
    case Dot2Add: op = DotPairs; [[fallthrough]];
    case Dot2AddLegacy:
      products = 2;
      addend = true;
      break;
    default: compiler_.Fail(SCError::Internal, "expanding an instruction that is no dot product");
  }
  const SCInstOperand a = inst.Operand(1), b = inst.Operand(2), c = inst.Operand(3);
  const std::optional<SCInstOperand> extra =
      inst.HasExtraSrc() ? std::optional(inst.Operand(inst.numSrcs)) : std::nullopt;
  inst.DropSrcUses();
  inst.SetOpcode(op);
  constexpr u32 kPairSources = 8;
  inst.numSrcs = kPairSources;
  for (u32 k = 0; k < products; ++k) {
    inst.SetOperandFrom(2 * k + 1, a);
    inst.SetOperandFrom(2 * k + 2, b);
  }
  u32 next = products;
  if (addend) {
    // The addend is one more product, by 1.0, of the channel that position z of its swizzle selects.
    SCInstOperand scalar = c;
    const u32 addend =
        c.swizzle[kZ] != Swizzle::kUnused ? c.swizzle[kZ] : u32(std::max(c.swizzle.FirstUsedSelector(), 0));
    scalar.swizzle = Swizzle::Replicate(addend);
    inst.SetOperandFrom(2 * next + 1, scalar);
    inst.SetOperandFrom(2 * next + 2, {});
    ++next;
  }
  if (extra) {
    inst.SetOperandFrom(++inst.numSrcs, *extra);
  }
  inst.AddSrcUses();
  if (addend) inst.SetSrcLiteralF32(2 * products + 2, 1.0f, 1.0f, 1.0f, 1.0f);
  for (u32 k = next; k < 4; ++k) {
    inst.SetSrcLiteralF32(2 * k + 1, 0.0f, 0.0f, 0.0f, 0.0f);
    inst.SetSrcLiteralF32(2 * k + 2, 0.0f, 0.0f, 0.0f, 0.0f);
  }
}

}  // namespace qor::sc
