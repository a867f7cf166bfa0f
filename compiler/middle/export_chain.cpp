// The writes, emits and cuts of a geometry shader form one chain through the state of the ring, with a phi where paths
// meet. The export of the exit block reads its end.
#include "compiler/middle/export_chain.h"

#include "compiler/ir/unit/shader_unit.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

SCInst* PreviousLink(const SCInst* link) {
  return link->Is(IrOp::RingWrite) ? link->GetLastSrcDef() : link->GetSrcDef(1);
}

SCInst* FindChainEnd(const SCShaderUnit& unit) {
  for (SCInst* const inst : unit.Exit()->Insts()) {
    if (inst->Is(IrOp::Export) && inst->DstType() == RegType::Memory) return inst;
  }
  return nullptr;
}

// A loop would hide the number of its vertices.
class ChainTrimmer {
 public:
  explicit ChainTrimmer(SCShaderUnit& unit) : unit_(unit), links_(unit.Compiler().PassArena(), unit.NumInstIds()) {}

  bool Run(SCInst* end) {
    DropTail(end);
    const bool isCounted = !HasLoopPhi();
    unit_.flags.Set(UnitFlag::ExportChainMatches, isCounted);
    unit_.flags.Set(UnitFlag::ExportChainOpen, !isCounted);
    for (const SCBlock* const block : unit_.Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        if (isCounted && inst->DstType() == RegType::Memory && inst->numSrcs != 0) Visit(inst);
      }
    }
    return changed_;
  }

 private:
  struct Link {
    u32 fewestVertices = 0;  // On the paths up to and including it.
    u32 mostVertices = 0;
    SCInst* replacement = nullptr;
    const SCInst* viewportWrite = nullptr;  // Of the vertex that is not yet emitted.
  };

  // The end of the shader ends the strip.
  void DropTail(SCInst* end) {
    SCInst* last = end->GetSrcDef(1);
    while (last->Is(IrOp::Cut, IrOp::RingWrite)) {
      Drop(last, PreviousLink(last));
      last = PreviousLink(last);
    }
    for (const u32 k : end->Srcs()) end->SetOperandDef(k, last);
    if (last->Is(IrOp::EmitThenCut)) last->SetOpcode(IrOp::Emit);
  }

  bool HasLoopPhi() const {
    for (const SCBlock* const block : unit_.Blocks()) {
      if (!block->IsLoopHeader()) continue;
      for (const SCInst* const inst : block->Insts()) {
        if (inst->IsPhi() && inst->DstType() == RegType::Memory) return true;
      }
    }
    return false;
  }

  void Drop(SCInst* inst, SCInst* replacement) {
    links_[inst->Id()].replacement = replacement;
    unit_.RemoveRoot(inst);
    inst->Remove();
    changed_ = true;
  }

  void Visit(SCInst* inst) {
    for (const u32 k : inst->Srcs()) {
      if (SCInst* const replacement = links_[inst->GetSrcDef(k)->Id()].replacement) inst->SetOperandDef(k, replacement);
    }
    if (inst->IsPhi()) return VisitPhi(inst);
    if (inst->Is(IrOp::Export)) return;

    SCInst* const previous = PreviousLink(inst);
    Link& link = links_[inst->Id()] = links_[previous->Id()];
    if (link.fewestVertices >= unit_.geometry.maxOutputVertices) return Drop(inst, previous);
    if (inst->Is(IrOp::RingWrite) && WritesViewportIndex(inst)) link.viewportWrite = inst;
    if (!inst->EmitsVertex()) return;
    ++link.fewestVertices;
    ++link.mostVertices;
    NoteViewport(std::exchange(link.viewportWrite, nullptr));
  }

  // A path that has emitted nothing where another has leaves the strip open.
  void VisitPhi(SCInst* phi) {
    u32 fewest = UINT32_MAX, most = 0;
    bool isTrivial = true;
    for (const u32 k : phi->Srcs()) {
      const Link& src = links_[phi->GetSrcDef(k)->Id()];
      fewest = std::min(fewest, src.fewestVertices);
      most = std::max(most, src.mostVertices);
      isTrivial &= phi->GetSrcDef(k) == phi->GetSrcDef(1);
    }
    links_[phi->Id()].fewestVertices = fewest;
    links_[phi->Id()].mostVertices = most;
    if (isTrivial) return Drop(phi, phi->GetSrcDef(1));
    if (fewest == 0 && most != 0) unit_.flags.Set(UnitFlag::ExportChainOpen);
  }

  bool WritesViewportIndex(const SCInst* write) {
    const SCStageState& state = unit_.Target().state;
    const bool usesStreams = unit_.Has(UnitFlag::UsesStreams);
    for (const SCIoDeclaration& output : usesStreams ? state.streams[write->Io().stream].declarations : state.outputs) {
      if (output.semantic != il::Usage::ViewportIndex || output.reg != write->Io().index) continue;
      if (!output.channels.HasAny(write->WrittenChannels())) continue;
      viewportChannel_ = output.channels.First();
      return true;
    }
    return false;
  }

  void NoteViewport(const SCInst* write) {
    if (!firstViewport_) firstViewport_ = write;
    const bool matches = write && write->GetSrcDef(1) == firstViewport_->GetSrcDef(1) &&
                         write->GetSwizzle(1)[viewportChannel_] == firstViewport_->GetSwizzle(1)[viewportChannel_];
    if (!matches) unit_.flags.Clear(UnitFlag::ExportChainMatches);
  }

  SCShaderUnit& unit_;
  SCArenaVector<Link> links_;  // By instruction id.
  const SCInst* firstViewport_ = nullptr;
  u32 viewportChannel_ = kX;
  bool changed_ = false;
};

// A call would hide a part of the chain from the trimmer's counts: a chain that passes through a subroutine is left
// alone. The subroutines' blocks follow the exit block.
bool PassesThroughSubroutine(const SCShaderUnit& unit, const SCInst* end) {
  SCBitVector inSubroutine(unit.Compiler().PassArena(), unit.NumBlockIds());
  bool isPastExit = false;
  for (const SCBlock* const block : unit.Blocks()) {
    if (isPastExit) inSubroutine.Set(block->Id());
    isPastExit |= block == unit.Exit();
  }
  SCBitVector seen(unit.Compiler().PassArena(), unit.NumInstIds());
  SCArenaVector<const SCInst*> pending(unit.Compiler().PassArena(), {end->GetSrcDef(1)});
  while (!pending.empty()) {
    const SCInst* const link = pending.pop_back();
    if (!link || seen.Test(link->Id())) continue;
    seen.Set(link->Id());
    if (inSubroutine.Test(link->Block()->Id())) return true;
    if (link->IsPhi()) {
      for (const u32 k : link->Srcs()) pending.push_back(link->GetSrcDef(k));
    } else if (link->numSrcs != 0 && link->DstType() == RegType::Memory) {
      pending.push_back(PreviousLink(link));
    }
  }
  return false;
}

}  // namespace

bool TrimExportChain(SCShaderUnit& unit) {
  SCInst* const end = FindChainEnd(unit);
  return end && !PassesThroughSubroutine(unit, end) && ChainTrimmer(unit).Run(end);
}

}  // namespace qor::sc
