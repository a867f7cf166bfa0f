// The walk of the dominator tree that renames, simplifies and numbers.
#include "compiler/middle/ssa/build_ssa.h"

#include "compiler/cfg/structure/block_cleanup.h"
#include "compiler/middle/blocks/dominators.h"
#include "compiler/middle/loops/invariant_hoisting.h"
#include "compiler/middle/numbering/simplify_context.h"
#include "compiler/middle/numbering/simplify_instruction.h"
#include "compiler/middle/ssa/phi_placement.h"
#include "compiler/middle/ssa/reaching_defs.h"
#include "compiler/middle/ssa/subroutine_values.h"
#include "compiler/middle/ssa/symbol_liveness.h"

namespace qor::sc {
namespace {

// A kill or a texture-kill state counts where it writes a symbol, as it stood before renaming.
void NoteInBlockFlags(SCBlock* block, const SCInst* inst) {
  if (inst->Has(OpTrait::MemAccess)) block->flags.Set(BlockFlag::HasMemAccess);
  if (inst->DstType() == RegType::Global) block->flags.Set(BlockFlag::WritesGlobal);
  if (!inst->Has(InstFlag::DstIsSymbol) || !inst->GetDstSymbol()) return;
  if (inst->DstType() == RegType::Kill) block->flags.Set(BlockFlag::HasKill);
  if (inst->DstType() == RegType::Txk) block->flags.Set(BlockFlag::WritesTxk);
}

// A phi whose sources all read one definition of its own function stands for that definition, in any join.
SCInst* FindSameSrcDef(const SCInst* phi) {
  if (phi->numSrcs == 0 || !phi->AllSrcsSameDef()) return nullptr;
  SCInst* const def = phi->GetSrcDef(1);
  return def->Block()->functionEntry == phi->Block()->functionEntry ? def : nullptr;
}

// The footer of an if or of a loop merges what arrives: an edge that is never taken brings nothing, and the footer
// keeps what the others agree on.
SCInst* FindArrivingSrcDef(const SCInst* phi) {
  if (!phi->Block()->IsIfFooter() && !phi->Block()->IsPostLoopFooter()) return nullptr;
  SCInst* common = nullptr;
  for (const u32 k : phi->Srcs()) {
    SCInst* const def = phi->GetSrcDef(k);
    if (def && common && def != common) return nullptr;
    if (def) common = def;
  }
  return common;
}

bool CanTakeEdge(const SCBlock* block, const SCBlock* succ) {
  const auto* const header = block->As<SCIfHeaderBlock>();
  // An if that has lost an arm leads to its one successor whichever way it goes.
  if (!header || header->knownOutcome == BranchOutcome::Unknown || block->succs.size() < 2) return true;
  return succ == (header->knownOutcome == BranchOutcome::FirstSuccessor ? header->thenBlock : header->elseBlock);
}

// The walk takes the children of a block in the order of the list, so that a block is visited after all its
// predecessors but the footer of its own loop.
class Renamer {
 public:
  explicit Renamer(SCShaderUnit& unit) : unit_(unit), numbering_(unit), defs_(unit) { numbering_.buildsSsa = true; }

  // Some footer changed its dominator during the walk, or merged fewer edges than it has: the tree is stale.
  bool MovedFooters() const { return movedFooters_ || collapsedFooterPhis_; }

  void Run() {
    numbering_.Table().Reserve(unit_.Entry()->GetInstCount());
    struct Frame {
      SCBlock* block;
      u32 defScope;
      u32 valueScope;
      u32 nextChild = 0;
    };
    SCArena& arena = unit_.Compiler().PassArena();
    auto& childrenOf = childrenOf_;
    childrenOf.reserve(unit_.NumBlockIds());
    for (u32 id = 0; id < unit_.NumBlockIds(); ++id) childrenOf.emplace_back(arena);
    for (SCBlock* const block : unit_.Blocks()) {
      if (block->idom) childrenOf[block->idom->Id()].push_back(block);
    }
    entered_.assign(unit_.NumBlockIds(), false);
    SCArenaVector<Frame> path(arena);
    const auto enter = [&](SCBlock* block) {
      entered_[block->Id()] = true;
      path.push_back({block, defs_.OpenScope(), numbering_.EnterBlock(block)});
      if (block->reachable) VisitBlock(block);
    };

    for (SCBlock* const block : unit_.Blocks()) block->reachable = block->IsEntry();
    enter(unit_.Entry());
    while (!path.empty()) {
      if (Frame& frame = path.back(); frame.nextChild < childrenOf[frame.block->Id()].size()) {
        enter(childrenOf[frame.block->Id()][frame.nextChild++]);
      } else {
        defs_.CloseScope(frame.defScope);
        numbering_.Table().CloseScope(frame.valueScope);
        path.pop_back();
      }
    }
  }

 private:
  void VisitBlock(SCBlock* block) {
    for (SCInst* const inst : block->Insts()) VisitInst(inst);

    if (auto* const call = block->As<SCCallBlock>()) {
      BindPhiSrcs(block, call->callee, u32(call->callee->FindCallerIndex(call)) + 1);
    }
    if (const auto* const exit = block->As<SCSubrExitBlock>()) BindReturnedValues(exit->entry);
    for (SCBlock* const succ : block->succs) {
      if (!CanTakeEdge(block, succ)) continue;
      succ->reachable = true;
      AdoptDecidedFooter(block, succ);
      if (succ->preds.size() > 1) BindPhiSrcs(block, succ, u32(succ->FindPredIndex(block)) + 1);
    }
  }

  // Behind an if whose branch is decided the footer is reached from the taken arm alone, which then dominates it: the
  // footer is walked within the arm, and sees what the arm computes.
  void AdoptDecidedFooter(SCBlock* block, SCBlock* succ) {
    const auto* const footer = succ->As<SCIfFooterBlock>();
    if (!footer || !footer->header || footer->header->knownOutcome == BranchOutcome::Unknown) return;
    if (block->IsExit() || block->IsSubrExit() || succ->idom == block || !succ->idom || entered_[succ->Id()]) return;
    SCArenaVector<SCBlock*>& siblings = childrenOf_[succ->idom->Id()];
    const i32 place = siblings.IndexOf(succ);
    if (place < 0) return;
    siblings.erase(siblings.begin() + place);
    childrenOf_[block->Id()].push_back(succ);
    succ->idom = block;
    movedFooters_ = true;
  }

  void VisitInst(SCInst* inst) {
    if (inst->Is(IrOp::TexKill) && inst->WrittenChannels().Empty()) {
      unit_.EraseInstFromSet(inst);
      inst->Remove();
      return;
    }
    NoteInBlockFlags(inst->Block(), inst);
    BindDst(inst);

    SCInst* def = inst;
    if (inst->IsDeclarationLike() && inst->numSrcs == 0) {
      numbering_.ValuesOf(inst);
    } else if (inst->Is(IrOp::ScopeCopy)) {
      SCSimplifyContext context(numbering_, inst);
      numbering_.Number(context);
    } else if (SCInst* const common = inst->IsPhi() ? FindRedundantPhiDef(inst) : nullptr) {
      CountRemoval(unit_.numbering, inst);
      numbering_.Replace(inst, def = common);
    } else {
      if (!inst->IsPhi()) BindSrcs(inst);
      def = SimplifyInstruction(numbering_, inst);
    }
    if (SCIlSymbol* const symbol = GetDefinedSymbol(inst)) defs_.Define(symbol, def);
  }

  // A footer's phi with an edge that is never taken goes whatever the limit: the edge goes too, and would leave it
  // reading nothing on one side. Its block's dominator changes with the edge.
  SCInst* FindRedundantPhiDef(const SCInst* phi) {
    if (MayRemoveRedundant(unit_)) {
      if (SCInst* const def = FindSameSrcDef(phi)) return def;
    }
    const bool mayRemove = MayRemoveRedundant(unit_) || !phi->AllSrcsHaveDefs();
    SCInst* const def = mayRemove ? FindArrivingSrcDef(phi) : nullptr;
    if (def) collapsedFooterPhis_ = true;
    return def;
  }

  // A source that has a definition already was made by the simplifier.
  void BindSrcs(SCInst* inst) {
    for (const u32 k : inst->Srcs()) {
      SCInstOperand& src = inst->Operand(k);
      if (src.def) {
        src.def = numbering_.Resolve(src.def);
      } else if (src.symbol) {
        src.def = defs_.GetReachingDef(src.symbol);
      }
    }
  }

  void BindPhiSrcs(SCBlock* from, const SCBlock* join, u32 k) {
    for (SCInst* const phi : join->Insts()) {
      if (!phi->IsPhi()) break;
      SCInst* def = defs_.GetReachingDef(phi->GetDstSymbol());
      if (join->IsLoopHeader() && phi->IsFlaggedTypeDst()) def = RematerializeConstants(def, from);
      phi->SetOperandDef(k, def);
    }
  }

  // A constant that enters a loop is written on the spot, so that it takes no register on the way there. One that a
  // hardware register holds stays in it. On the back edge the spot is the footer, or the end of the body where the
  // footer has that alone to merge: a continue is a jump, and what it leaves behind is left to the footer. Each
  // constant channel is a move of its own, which keeps the value's other channels, the constants written before it
  // among them.
  SCInst* RematerializeConstants(SCInst* def, SCBlock* from) {
    const bool isBodyEnd = from->IsLoopFooter() && from->preds.size() == 1 && !from->preds[0]->IsContinue();
    SCBlock* const block = isBodyEnd ? from->preds[0] : from;
    if (!unit_.Compiler().IsOptionEnabled(Option::SimplifyValues)) return def;
    if (def->Has(InstFlag::TargetDstReg)) return def;

    const SCChannelValues& values = numbering_.ValuesOf(def);
    SCInst* value = def;
    for (const u32 channel : kAllChannels) {
      if (!IsConstant(values.numbers[channel]) || IsWrittenByLiteralMove(values.writers[channel], block)) continue;
      if (SCInst* const move = RematerializeChannel(def, channel, values.numbers[channel], block)) {
        move->AddExtraSrc(value);
        value = move;
      }
    }
    return value;
  }

  // The move reads the value in its channel until the constant takes its place, and goes again where none does.
  SCInst* RematerializeChannel(SCInst* def, u32 channel, ValueNumber number, SCBlock* block) {
    const ChannelSet written = ChannelSet::Of(channel);
    SCInst* const move = SCCreateInst(unit_, IrOp::Mov);
    move->SetDstToOwnTemp();
    move->mask = written;
    move->SetOperandFrom(1, SCSimplifyContext::Read(def, Swizzle::IdentityOn(written)));
    block->AppendInst(move);
    ConstantVector constant;
    for (const u32 slot : kAllChannels) constant.Set(slot, numbering_.Table().BitsOf(number));
    if (SCSimplifyContext context(numbering_, move); !context.ReplaceByConstants(constant, LiteralKind::Integer)) {
      move->Remove();
      return nullptr;
    }
    return move;
  }

  // A channel that a move of a literal in the block itself writes is a constant there already.
  static bool IsWrittenByLiteralMove(const SCInst* writer, const SCBlock* block) {
    if (!writer || writer->Block() != block || !writer->Is(IrOp::Mov)) return false;
    const SCInst* const src = writer->GetSrcDef(1);
    return src && src->IsLiteral();
  }

  void BindReturnedValues(const SCSubrEntryBlock* subroutine) {
    for (const SCCallBlock* const call : subroutine->callers) {
      for (SCInst* const copy : call->succs[0]->Insts()) {
        if (!copy->Is(IrOp::ScopeCopy)) break;
        copy->SetOperandDef(1, defs_.GetReachingDef(copy->GetDstSymbol()));
      }
    }
  }

  SCShaderUnit& unit_;
  SCValueNumbering numbering_;
  SCReachingDefs defs_;
  SCArenaVector<SCArenaVector<SCBlock*>> childrenOf_{unit_.Compiler().PassArena()};
  SCArenaVector<bool> entered_{unit_.Compiler().PassArena()};  // By block id.
  bool movedFooters_ = false;
  bool collapsedFooterPhis_ = false;
};

u32 CountInsts(const SCShaderUnit& unit) {
  u32 count = 0;
  for (const SCBlock* const block : unit.Blocks()) count += block->CountInsts();
  return count;
}

// The walk keeps a record of every instruction on the pass arena: the records of the whole unit fill some sixteen
// chunks, however large it is.
class WalkChunks {
 public:
  explicit WalkChunks(SCShaderUnit& unit) : arena_(unit.Compiler().PassArena()), before_(arena_.MinChunkPayload()) {
    constexpr size_t kChunksOfRecords = 16;
    arena_.SetMinChunkPayload(size_t{CountInsts(unit)} * sizeof(SCSimplifyContext) / kChunksOfRecords);
  }
  ~WalkChunks() { arena_.SetMinChunkPayload(before_); }

 private:
  SCArena& arena_;
  size_t before_;
};

// Every link that SSA form made is one use of its definition. The counts start from an epoch that leaves every
// earlier one stale.
void CountLinkedUses(SCShaderUnit& unit) {
  unit.ResetUseCounts();
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      for (const u32 k : inst->Srcs()) {
        if (SCInst* const def = inst->GetSrcDef(k)) def->CountUse();
      }
    }
  }
}

}  // namespace

void BuildSsaAndNumberValues(SCShaderUnit& unit) {
  const WalkChunks chunks(unit);
  RemoveOrphanBlocks(unit);
  BuildDomTreeAndFrontiers(unit);
  MarkAlwaysExecuted(unit);

  const SCSymbolLiveness liveness(unit);
  PlacePhis(unit, liveness, PassValuesThroughCalls(unit, liveness));
  // The size of each function is the numbering's first guess of the values that it makes.
  unit.SumFunctionInstCounts();

  unit.flags.Set(UnitFlag::Renamed | UnitFlag::SsaForm);
  Renamer renamer(unit);
  renamer.Run();
  CountLinkedUses(unit);
  unit.ReleaseIlSymbols();

  if (RemoveUnreachableBlocks(unit) || renamer.MovedFooters()) {
    BuildDominatorTree(unit);
    MarkAlwaysExecuted(unit);
  }
  // Loop invariants leave their loops on the tree that the walk left, before the clean-up merges blocks and the tree
  // goes stale with them.
  if (unit.Compiler().Attempt().hoistLoopInvariants && unit.Compiler().UsesClassicTarget()) HoistLoopInvariants(unit);
  CleanupBlocks(unit);
}

}  // namespace qor::sc
