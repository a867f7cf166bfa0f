// The walk that lowers ifs, loops, breaks and continues. The wave runs both arms of a per-lane if, each with its lanes:
//
//   header:  saved = exec; exec = saved & condition; if (!exec) goto flip
//            ...then arm...
//   flip:    exec = saved & ~exec; if (!exec) goto join
//            ...else arm...
//   join:    exec = saved
//
// A loop that lanes leave one by one has a break mask, the lanes that are still in the loop, and one with such
// continues a continue mask, the lanes that are still in the iteration. A break or continue takes the active lanes out
// of its mask, and the wave goes on where other lanes wait. Every if around it leaves those lanes out when it sets EXEC
// again.
#include "compiler/backend/control_flow/lowering_steps.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/region_builders.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// How far a saved EXEC is kept alive to spare the next if a save of its own.
constexpr u32 kMaxInstsToReuseSave = 4;

// The ways in which some lanes have left a stretch of code.
struct Departures {
  bool breaks = false;
  bool continues = false;

  bool Any() const { return breaks || continues; }
  void Add(Departures other) {
    breaks |= other.breaks;
    continues |= other.continues;
  }
};

// A per-lane if.
struct OpenIf {
  SCRegion* region;
  SCMachineOperand* saved;
  SCMachineBlock* flip;
  SCMachineBlock* resume;  // Where the lanes wait that are not in the present arm: the flip, then the join.
  Departures departures{};
  Departures maskedOut{};  // Those that an inner join has taken out of EXEC.
};

struct OpenLoop {
  SCLoopRegion* region;
  u32 outerIfs;  // How many of the open ifs are around the loop.
  SCIfRegion* countedExit = nullptr;
  bool mayTrapHelpers = false;  // It kills or has an atomic, and so ends when its last live lane has left.
  SCMachineOperand* saved = nullptr;
  SCMachineOperand* breakMask = nullptr;
  SCMachineOperand* continueMask = nullptr;
};

// The mask that the join of the if just before this one has restored EXEC from.
SCMachineOperand* FindReusableSavedExec(const SCMachineBlock* header) {
  for (const SCMachineInst* inst : header->Insts()) {
    if (inst->WritesExec()) return nullptr;
  }
  u32 passed = 0;
  for (const SCMachineBlock* block = header; block->preds.size() == 1 && block->secondaryPreds.empty();) {
    block = block->preds[0];
    if (block->succs.size() != 1 || !block->secondarySuccs.empty()) break;
    const SCMachineInst* inst = block->GetLastInst();
    if (inst && block->IsIfJoin() && inst->Is(SMovB64) && inst->WritesExec()) {
      return inst->GetSrcKind(0) == OperandKind::LaneMask ? inst->GetSrc(0) : nullptr;
    }
    for (; inst; inst = inst->Prev()) {
      if (inst->IsScalar() || inst->WritesExec() || ++passed > kMaxInstsToReuseSave) return nullptr;
    }
  }
  return nullptr;
}

void AddWaveEdge(SCMachineBlock* from, SCMachineBlock* to) {
  if (!from->succs.Contains(to)) from->AddSecondaryEdge(to);
}

SCMachineInst* AppendBranch(SCMachineBlock* block, MachineOp opcode, SCMachineBlock* target, const auto&... srcs) {
  MachineBuilder b = MachineBuilder::AtEnd(block);
  b.origin = block->origin;
  SCMachineInst* const branch = b.Emit(opcode, target, srcs...);
  branch->SetKept();
  AddWaveEdge(block, target);
  return branch;
}

// Sends the wave from the end of the block to `target`, and answers the last block that this takes.
SCMachineBlock* FlowTo(SCMachineBlock* block, SCMachineBlock* target) {
  if (block->Next() == target) {
    AddWaveEdge(block, target);
    return block;
  }
  if (SCMachineBlock* const from = block; from->GetBranch()) {
    if (from->succs.Contains(target)) {
      block = from->SplitEdge(target, /*placeAfterThis=*/true);
    } else {
      block = from->Cfg().InsertBlockAfter(from);
      block->region = from->region->exit == from ? from->region->parent : from->region;
      block->origin = from->origin;
      from->AddSecondaryEdge(block);
    }
  }
  AppendBranch(block, SBranch, target);
  return block;
}

// Whether the lanes get from `block` to `end` with nothing to do on the way.
bool FallsEmptyTo(const SCMachineBlock* block, const SCMachineBlock* end) {
  while (block != end && !block->GetFirstInst() && block->succs.size() == 1 && block->succs[0] == block->Next()) {
    block = block->Next();
  }
  return block == end;
}

class RegionLowering {
 public:
  RegionLowering(SCCfg& cfg, const ExecWriter& exec, const PixelLanes& pixels)
      : cfg_(cfg),
        exec_(exec),
        pixels_(pixels),
        ifs_(cfg.Compiler().PassArena()),
        loops_(ifs_.Arena()),
        unevenLoops_(ifs_.Arena()),
        trappingLoops_(ifs_.Arena()) {}

  LoopSet Run() {
    if (pixels_.liveMask) FindLoopsThatDeadLanesMayNotLeave();
    for (SCMachineBlock* block = cfg_.Blocks().First(); block; block = block->Next()) {
      LowerStart(block);
      block = LowerEnd(block);
    }
    return std::move(unevenLoops_);
  }

 private:
  void FindLoopsThatDeadLanesMayNotLeave() {
    for (const SCMachineBlock* block : cfg_.Blocks()) {
      for (const SCMachineInst* inst : block->Insts()) {
        if (!inst->IsKill() && !inst->IsAtomic()) continue;
        for (SCRegion* around = block->InnermostLoop(); around && trappingLoops_.Insert(around);)
          around = around->parent;
      }
    }
  }

  // The innermost per-lane if, unless a loop lies between it and the walk.
  OpenIf* InnermostIf() { return ifs_.size() > (loops_.empty() ? 0 : loops_.back().outerIfs) ? &ifs_.back() : nullptr; }

  // Where the wave goes when no lane is left in the present code of a loop.
  SCMachineBlock* ResumePoint() { return InnermostIf() ? InnermostIf()->resume : loops_.back().region->footer; }

  void LowerStart(SCMachineBlock* block) {
    if (block->IsLoopHeader()) OpenLoopAt(*block->region->As<SCLoopRegion>());
    if (ifs_.empty() || block != ifs_.back().resume) return;
    block == ifs_.back().flip ? LowerFlip(ifs_.back()) : LowerJoin(ifs_.pop_back());
  }

  // Answers the last block that has been dealt with.
  SCMachineBlock* LowerEnd(SCMachineBlock* block) {
    SCMachineInst* const branch = block->GetBranch();
    if (!loops_.empty() && block == loops_.back().region->footer) return CloseLoop(loops_.pop_back());
    if (!loops_.empty() && block->region == loops_.back().countedExit) return LowerCountedExit(block);
    if (IsPerLaneBranch(branch)) OpenIfAt(*block->region, branch);
    if (IsUniformBranch(block->GetBranch())) LowerUniformBranch(branch, block->succs[1]);
    if (block->region->IsSwitch() && block->region->header == block) LowerSwitch(*block->region->As<SCSwitchRegion>());

    // Only the wave gets to a join whose arms all break or continue.
    if (block->succs.empty())
      return block->secondaryPreds.empty() || loops_.empty() ? block : FlowTo(block, ResumePoint());
    return LowerEdge(block, block->succs[0]);
  }

  SCMachineBlock* LowerEdge(SCMachineBlock* block, SCMachineBlock* succ) {
    if (!loops_.empty() && succ == loops_.back().region->exit) return LowerBreak(block, loops_.back());
    if (!loops_.empty() && succ == loops_.back().region->footer) return LowerContinue(block, loops_.back());
    const bool endsArm = !ifs_.empty() && succ == ifs_.back().region->exit;
    return FlowTo(block, endsArm ? ifs_.back().resume : succ);
  }

  // --- Per-lane ifs ---

  void OpenIfAt(SCRegion& region, SCMachineInst* branch) {
    SCMachineBlock* const header = region.header;
    SCMachineBlock* const elseArm = header->succs[1];
    SCMachineBlock* const flip = header->SplitEdge(elseArm, /*placeAfterThis=*/false);
    flip->origin = std::exchange(elseArm->origin, {});

    MachineBuilder b = MachineBuilder::Before(branch);
    b.origin = branch->origin;
    SCMachineOperand* saved = FindReusableSavedExec(header);
    if (!saved) saved = b.EmitMask(SMovB64, exec_.Value())->GetDst();
    SCMachineInst* const lanes =
        b.EmitTo(kExecReg, branch->Is(IfThBit0) ? SAndn2B64 : SAndB64, saved, LaneMaskSrc(branch, 0));
    b.Emit(SCbranchExecz, flip, lanes)->SetKept();
    branch->Unlink();
    ifs_.push_back({&region, saved, flip, flip});
  }

  // Sets EXEC to those of `lanes` that have not left.
  SCMachineOperand* MaskOut(MachineBuilder& b, SCMachineOperand* lanes, Departures departures) {
    if (departures.breaks) lanes = b.EmitTo(kExecReg, SAndB64, lanes, loops_.back().breakMask)->GetDst();
    if (departures.continues) lanes = b.EmitTo(kExecReg, SAndB64, lanes, loops_.back().continueMask)->GetDst();
    return lanes;
  }

  void LowerFlip(OpenIf& open) {
    MachineBuilder b = MachineBuilder::AtEnd(open.flip);
    b.origin = open.flip->origin;
    SCMachineOperand* const others = b.EmitTo(kExecReg, SAndn2B64, open.saved, exec_.Value())->GetDst();
    SCMachineOperand* const lanes = MaskOut(b, others, open.maskedOut);
    open.resume = open.region->exit;
    if (!FallsEmptyTo(open.flip->Next(), open.resume)) AppendBranch(open.flip, SCbranchExecz, open.resume, lanes);
  }

  void LowerJoin(const OpenIf open) {
    SCMachineBlock* const join = open.region->exit;
    SCMachineInst* const rest = join->GetFirstNonPhi();
    MachineBuilder b = MachineBuilder::AfterPhis(join);
    b.origin = join->origin;
    if (!open.departures.Any()) {
      b.EmitTo(kExecReg, SMovB64, open.saved);
      return;
    }

    SCMachineOperand* const lanes = MaskOut(b, open.saved, open.departures);
    OpenIf* const outer = InnermostIf();
    if (outer) {
      outer->departures.Add(open.departures);
      outer->maskedOut.Add(open.departures);
    }

    // A break or continue that empties its own mask jumps, but the other mask and the outer ifs are unknown to it.
    const bool mayBeEmpty = outer || (loops_.back().breakMask && loops_.back().continueMask);
    if (!mayBeEmpty || join->succs.empty()) return;
    SplitBlockBefore(join, rest);
    AppendBranch(join, SCbranchExecz, ResumePoint(), lanes);
  }

  // --- Loops ---

  void OpenLoopAt(SCLoopRegion& region) {
    OpenLoop& loop = loops_.emplace_back(&region, ifs_.size());
    // Helper lanes must finish a loop for the derivatives of its results, unless it could be endless for them.
    loop.mayTrapHelpers = trappingLoops_.Contains(&region);
    if (!loop.mayTrapHelpers) loop.countedExit = FindCountedExit(region);
    region.hasCountedExit = loop.countedExit != nullptr;
  }

  SCMachineOperand* SaveExecBefore(const SCLoopRegion& loop) {
    SCMachineBlock* const preheader = loop.header->preds[loop.header->preds[0] == loop.footer ? 1 : 0];
    return exec_.Save(MachineBuilder::BeforeBranch(preheader))->GetDst();
  }

  SCMachineOperand* LanesAtEntry(OpenLoop& loop) {
    if (!loop.saved) loop.saved = SaveExecBefore(*loop.region);
    return loop.saved;
  }

  void ReuniteLanesAtExit(OpenLoop& loop) {
    exec_.Restore(MachineBuilder::AfterPhis(loop.region->exit), LanesAtEntry(loop));
    unevenLoops_.Insert(loop.region);
  }

  // EXEC itself serves as the break mask. The exit must be left with one predecessor: what the register allocator puts
  // at the end of one of several would run with the lanes that stay, not with those that leave.
  SCMachineBlock* LowerCountedExit(SCMachineBlock* test) {
    OpenLoop& loop = loops_.back();
    SCMachineBlock* const exit = loop.region->exit;
    if (SCMachineBlock* const unused = loop.region->header->GetSucc(1)) {
      loop.region->header->RemoveEdge(unused);
      unused->RemoveEdge(exit);
      unused->Unlink();
    }
    ReuniteLanesAtExit(loop);
    loop.countedExit = nullptr;

    SCMachineInst* const branch = test->GetBranch();
    MachineBuilder b = MachineBuilder::Before(branch);
    b.origin = branch->origin;
    SCMachineInst* const staying =
        b.EmitTo(kExecReg, branch->Is(IfThBit0) ? SAndB64 : SAndn2B64, exec_.Value(), Src(branch, 0));
    branch->Unlink();
    AppendBranch(exit->preds[0], SCbranchExecz, exit, staying);
    return FlowTo(exit->preds[0], test->succs[1]);
  }

  SCMachineBlock* LowerBreak(SCMachineBlock* block, OpenLoop& loop) {
    OpenIf* const around = InnermostIf();
    if (!around && !loop.continueMask) return FlowTo(block, loop.region->exit);

    if (!loop.breakMask) {
      ReuniteLanesAtExit(loop);
      loop.breakMask = SaveExecBefore(*loop.region);
    }
    if (around) around->departures.breaks = true;
    SCMachineInst* const pseudo = AppendBranch(block, Break, loop.region->exit, loop.breakMask, exec_.Value());
    if (pixels_.liveMask && !pixels_.needsHelpers) pseudo->AppendSrc(pixels_.liveMask);
    return FlowTo(block, ResumePoint());
  }

  SCMachineBlock* LowerContinue(SCMachineBlock* block, OpenLoop& loop) {
    OpenIf* const around = InnermostIf();
    if (!around) return FlowTo(block, loop.region->footer);

    if (!loop.continueMask) loop.continueMask = exec_.Save(MachineBuilder::AfterPhis(loop.region->header))->GetDst();
    around->departures.continues = true;
    AppendBranch(block, Continue, loop.region->footer, loop.continueMask, exec_.Value());
    return FlowTo(block, around->resume);
  }

  SCMachineBlock* CloseLoop(OpenLoop loop) {
    SCMachineBlock* const header = loop.region->header;
    SCMachineBlock* const footer = loop.region->footer;
    SCMachineBlock* const exit = loop.region->exit;
    if (footer->succs.empty()) return footer->secondaryPreds.empty() ? footer : FlowTo(footer, exit);

    if (loop.continueMask) {
      exec_.Restore(MachineBuilder::AfterPhis(footer), loop.breakMask ? loop.breakMask : LanesAtEntry(loop));
    }
    if (!loop.breakMask) {
      AppendBranch(footer, SBranch, header);
    } else if (!loop.mayTrapHelpers) {
      AppendBranch(footer, SBranch, header, loop.breakMask);
    } else {
      // The last lanes in the loop may have been killed instead of breaking. Until then, helpers stay in it.
      const MachineReg tested = pixels_.needsHelpers ? kVccReg : kExecReg;
      SCMachineInst* const live =
          MachineBuilder::AtEnd(footer).EmitTo(tested, SAndB64, exec_.Value(), pixels_.liveMask);
      AppendBranch(footer, pixels_.needsHelpers ? SCbranchVccnz : SCbranchExecnz, header, live, loop.breakMask);
      return FlowTo(footer, exit);
    }
    return footer;
  }

  SCCfg& cfg_;
  const ExecWriter& exec_;
  const PixelLanes& pixels_;
  SCArenaVector<OpenIf> ifs_;
  SCArenaVector<OpenLoop> loops_;
  LoopSet unevenLoops_;
  LoopSet trappingLoops_;
};

}  // namespace

LoopSet LowerRegions(SCCfg& cfg, const ExecWriter& exec, const PixelLanes& pixels) {
  return RegionLowering(cfg, exec, pixels).Run();
}

}  // namespace qor::sc
