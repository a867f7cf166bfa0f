// A ring write goes to the stream of the emit that follows it: in its own block, or else the one that every path from
// its block meets first. The target decides whether the write's output has a place in that stream; one that has none
// is dropped.
#include "compiler/core/arena_vector.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

bool SetsStream(const SCInst* inst) { return inst->Is(IrOp::Emit, IrOp::EmitThenCut); }

// What the walk knows of one block.
struct StreamState {
  SCInst* own = nullptr;  // The first emit of the block, or what its successors agree on.
  bool mixed = false;     // Its successors disagree.
  SCInst* fromSuccessors = nullptr;
  SCArenaVector<SCInst*>* pending = nullptr;  // Ring writes ahead of every emit of the block.
};

class StreamPropagation {
 public:
  StreamPropagation(SCShaderUnit& unit, SCStreamAcceptance accepts)
      : accepts_(accepts), unit_(unit), states_(unit.Compiler().PassArena()), stack_(unit.Compiler().PassArena()) {
    states_.resize(unit.NumBlockIds());
  }

  void Run() {
    for (bool first = true;; first = false) {
      if (!Sweep(first)) break;
    }
    for (SCBlock* const block : unit_.Blocks()) {
      const StreamState& state = states_[block->Id()];
      if (!state.pending) continue;
      for (SCInst* const write : *state.pending) Settle(write, state.fromSuccessors);
    }
  }

 private:
  // Whether a state changed.
  bool Sweep(bool first) {
    bool changed = false;
    const u32 mark = unit_.NewVisitMark();
    stack_.push_back(unit_.Entry());
    unit_.Entry()->visitMark = mark;
    while (!stack_.empty()) {
      SCBlock* const block = stack_.back();
      bool finished = true, disagree = false;
      SCInst* common = nullptr;
      for (SCBlock* const succ : block->succs) {
        if (!succ) continue;
        if (succ->visitMark != mark) {
          succ->visitMark = mark;
          stack_.push_back(succ);
          finished = false;
          continue;
        }
        const StreamState& next = states_[succ->Id()];
        if (!next.own) continue;
        if (!common) common = next.own;
        disagree |= next.own->Dst().regNum != common->Dst().regNum || next.mixed;
      }
      if (!finished) continue;
      if (first) ScanBlock(block);
      StreamState& state = states_[block->Id()];
      if (!state.own || state.own->Block() != block) {
        if (state.own != common || state.mixed != disagree) {
          state.mixed = disagree;
          state.own = common;
          changed = true;
        }
      }
      if (state.fromSuccessors != common) {
        state.fromSuccessors = common;
        changed = true;
      }
      stack_.pop_back();
    }
    return changed;
  }

  // From the last instruction up: each ring write meets the emit after it, if there is one in the block.
  void ScanBlock(SCBlock* block) {
    StreamState& state = states_[block->Id()];
    SCInst* setter = nullptr;
    for (SCInst* const inst : block->InstsReversed()) {
      if (!inst->IsLive()) continue;
      if (SetsStream(inst)) {
        setter = inst;
      } else if (inst->Is(IrOp::RingWrite)) {
        if (setter) {
          Settle(inst, setter);
        } else {
          if (!state.pending)
            state.pending = unit_.Compiler().PassArena().New<SCArenaVector<SCInst*>>(unit_.Compiler().PassArena());
          state.pending->push_back(inst);
        }
      }
    }
    if (setter) {
      state.own = setter;
      state.mixed = false;
    }
  }

  void Settle(SCInst* write, const SCInst* emit) {
    if (emit && accepts_(emit->Io().stream, write->Io().index)) {
      write->Io().stream = emit->Io().stream;
    } else {
      write->Remove();
    }
  }

  SCStreamAcceptance accepts_;
  SCShaderUnit& unit_;
  SCArenaVector<StreamState> states_;
  SCArenaVector<SCBlock*> stack_;
};

}  // namespace

void PropagateStreams(SCShaderUnit& unit, SCStreamAcceptance accepts) { StreamPropagation(unit, accepts).Run(); }

void SCTargetClassic::PropagateState(SCShaderUnit& unit) const {
  if (!unit.Has(UnitFlag::UsesStreams)) return;
  PropagateStreams(unit, IsStateCompatible);
}

}  // namespace qor::sc
