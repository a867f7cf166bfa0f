// Merges the constant moves of a block that load what a recent one loaded, and folds constant buffer addresses into
// the offset field.
#include "compiler/backend/passes/move_reuse.h"

#include <algorithm>
#include <array>
#include <vector>

#include "compiler/backend/regalloc/records.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/ir/use_map.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Kind = OperandKind;

enum class WindowKind { None, Scalar, M0, Vector };

// How many recent moves each window remembers.
constexpr u32 kScalarWindow = 2;
constexpr u32 kM0Window = 2;
constexpr u32 kVectorWindow = 3;
constexpr u32 kMaxWindow = 3;

// The moves of one kind, most recent first.
class RecentMoves {
 public:
  explicit RecentMoves(u32 capacity) : capacity_(capacity) {}

  std::span<SCMachineInst* const> Entries() const { return {moves_.data(), count_}; }
  void Clear() { count_ = 0; }

  // The oldest falls out of a full window.
  void PushFront(SCMachineInst* move) {
    count_ = std::min(count_ + 1, capacity_);
    std::shift_right(moves_.begin(), moves_.begin() + count_, 1);
    moves_[0] = move;
  }

  void MoveToFront(u32 index) { std::rotate(moves_.begin(), moves_.begin() + index, moves_.begin() + index + 1); }

  // The last entry takes its place.
  void Remove(const SCMachineInst* move) {
    for (u32 i = 0; i < count_; ++i) {
      if (moves_[i] == move) moves_[i] = moves_[--count_];
    }
  }

 private:
  std::array<SCMachineInst*, kMaxWindow> moves_{};
  u32 capacity_;
  u32 count_ = 0;
};

bool ReadsVirtualSgprDword(const SCMachineInst& move) {
  const SCMachineSrcSlot slot = move.GetSrcSlot(0);
  return slot.operand->kind == Kind::VirtualSgpr && slot.size == 4;
}

// Asked of every instruction and of every reader's definition, so made inline.
[[gnu::always_inline]] inline WindowKind WindowOf(const SCMachineInst& inst) {
  if (!IsPlainMove(inst) || inst.GetNumSrcSlots() != 1 || inst.GetNumDsts() != 1 || !inst.GetDst() || !inst.GetSrc(0)) {
    return WindowKind::None;
  }
  const SCMachineOperand& dst = *inst.GetDst();
  const bool readsImmediate = inst.IsSrcImmediate(0);
  if (inst.Is(SMovB32) && dst.size == 4) {
    if (dst.kind == Kind::VirtualSgpr && readsImmediate) return WindowKind::Scalar;
    if (dst.kind == Kind::VirtualM0 && (readsImmediate || ReadsVirtualSgprDword(inst))) return WindowKind::M0;
  }
  if (dst.kind != Kind::VirtualVgpr) return WindowKind::None;
  if (inst.Is(VMovB32) && dst.size == 4 && (readsImmediate || ReadsVirtualSgprDword(inst))) return WindowKind::Vector;
  if (inst.Is(VMovB64) && dst.size == 8 && readsImmediate) return WindowKind::Vector;
  return WindowKind::None;
}

// Immediates of one or two dwords with the same bits, or the same dword of one virtual SGPR.
bool SameSource(const SCMachineInst& earlier, const SCMachineInst& later) {
  const SCMachineSrcSlot a = earlier.GetSrcSlot(0), b = later.GetSrcSlot(0);
  if (a.operand->IsImmediate() != b.operand->IsImmediate()) return false;
  if (!a.operand->IsImmediate()) return a.operand == b.operand && a.offset == b.offset && a.size == b.size;
  const u32 dwords = a.Dwords();
  if (dwords != b.Dwords() || dwords > 2) return false;
  const u64 mask = dwords == 1 ? 0xFFFFFFFFu : ~u64{0};
  return (a.operand->value & mask) == (b.operand->value & mask);
}

bool IsRemovable(const SCMachineInst& move) { return move.Has(MachineInstFlag::LegalizationCopy); }

class SCMoveReuse {
 public:
  explicit SCMoveReuse(SCCfg& cfg) : cfg_(cfg), uses_(cfg.Compiler().PassArena()) { CollectMoveReaders(); }

  u32 Run() {
    for (SCMachineBlock* const block : cfg_.Blocks()) RunOnBlock(*block);
    return rewrites_;
  }

 private:
  // The pass asks only for the readers of moves that a window can hold, so only theirs are entered, in layout order.
  // Each reader asks its definition, in one walk: nothing changes while the readers are collected.
  void CollectMoveReaders() {
    for (SCMachineBlock* const block : cfg_.Blocks()) {
      for (SCMachineInst* const inst : block->Insts()) {
        for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) {
          const SCMachineOperand* const src = inst->GetSrc(i);
          if (src && src->def && IsWindowMove(*src->def)) uses_.AddUse(src, {inst, i});
        }
      }
    }
  }

  // A move that has left the program is in no window.
  static bool IsWindowMove(const SCMachineInst& inst) { return inst.IsLinked() && WindowOf(inst) != WindowKind::None; }

  RecentMoves& Window(WindowKind kind) {
    return kind == WindowKind::Scalar ? scalars_ : kind == WindowKind::M0 ? m0s_ : vectors_;
  }

  void RunOnBlock(SCMachineBlock& block) {
    for (RecentMoves* window : {&scalars_, &m0s_, &vectors_}) window->Clear();
    for (SCMachineInst* const inst : block.Insts()) {
      // Lanes that an earlier move has not written may come on.
      if (inst->WritesExec()) {
        for (RecentMoves* window : {&scalars_, &m0s_, &vectors_}) window->Clear();
        continue;
      }
      if (const WindowKind kind = WindowOf(*inst); kind != WindowKind::None && !MatchRecent(*inst, Window(kind))) {
        Window(kind).PushFront(inst);
      }
      if (inst->IsBuffer()) FoldConstantAddress(inst->Cast<SCMachineInstBuffer>());
    }
    for (SCMachineInst* const move : deleted_) {
      move->SetKept(false);
      move->Unlink();
    }
    deleted_.clear();
  }

  // The readers of a removable move equal to a recent one read that one's destination.
  bool MatchRecent(SCMachineInst& move, RecentMoves& window) {
    if (!IsRemovable(move)) return false;
    const std::span<SCMachineInst* const> entries = window.Entries();
    for (u32 i = 0; i < entries.size(); ++i) {
      SCMachineInst& earlier = *entries[i];
      if (!SameSource(earlier, move)) continue;
      earlier.flags.Clear(MachineInstFlag::LegalizationCopy);
      window.MoveToFront(i);
      RedirectReaders(move, *earlier.GetDst());
      return true;
    }
    return false;
  }

  void RedirectReaders(SCMachineInst& move, SCMachineOperand& replacement) {
    const SCMachineOperand* const dst = move.GetDst();
    const std::vector<SCUse> readers(uses_.UsesOf(dst).begin(), uses_.UsesOf(dst).end());
    for (const SCUse& use : readers) {
      use.inst->ReplaceSrcOperand(use.srcIndex, &replacement);
      uses_.AddUse(&replacement, use);
      ++rewrites_;
    }
    uses_.RemoveAllUses(dst);
    deleted_.push_back(&move);
  }

  // An address that is a constant move reads a recent move of a constant at most the offset field's reach below it.
  void FoldConstantAddress(SCMachineInstBuffer& access) {
    const SCMachineSrcSlot address = access.GetSrcSlot(memory_src::kAddress);
    if (!access.offen || access.idxen || access.addr64 || !address.operand || address.size != 4 || address.offset != 0)
      return;
    SCMachineInst* const def = address.operand->def;
    if (!def || !def->IsLinked() || !def->Is(VMovB32) || WindowOf(*def) != WindowKind::Vector ||
        !def->IsSrcImmediate(0))
      return;
    const u32 target = access.offset + def->GetSrc(0)->Imm32();
    for (SCMachineInst* const earlier : vectors_.Entries()) {
      if (earlier == def || earlier->GetDst()->size != 4 || !earlier->IsSrcImmediate(0)) continue;
      const u32 distance = target - earlier->GetSrc(0)->Imm32();
      if (distance > u32(SCMachineInstBuffer::kMaxOffset)) continue;
      uses_.RemoveUse(address.operand, {&access, memory_src::kAddress});
      access.ReplaceSrcOperand(memory_src::kAddress, earlier->GetDst());
      uses_.AddUse(earlier->GetDst(), {&access, memory_src::kAddress});
      earlier->flags.Clear(MachineInstFlag::LegalizationCopy);
      access.offset = distance;
      ++rewrites_;
      if (IsRemovable(*def) && !uses_.HasAnyUse(def)) {
        vectors_.Remove(def);
        deleted_.push_back(def);
      }
      return;
    }
  }

  SCCfg& cfg_;
  SCUseMap uses_;
  RecentMoves scalars_{kScalarWindow}, m0s_{kM0Window}, vectors_{kVectorWindow};
  std::vector<SCMachineInst*> deleted_;
  u32 rewrites_ = 0;
};

}  // namespace

u32 ReuseMoves(SCCfg& cfg) { return SCMoveReuse(cfg).Run(); }

}  // namespace qor::sc
