// The writes, emits and cuts of a geometry shader form one chain through the state of the ring, with a phi where paths
// meet. The export of the exit block reads its end.
#include "compiler/middle/export_chain.h"

#include "compiler/ir/target_base.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// A kill of the earlier generations that carries the chain passes it on through its last operand, as a write does.
bool IsPassingKill(const SCInst* link) { return link->Is(IrOp::UKillGe) && link->DstType() == RegType::Memory; }

SCInst* PreviousLink(const SCInst* link) {
  return link->Is(IrOp::RingWrite) || IsPassingKill(link) ? link->GetLastSrcDef() : link->GetSrcDef(1);
}

// The source that `inst` reads at every used position of source k, if it is a plain move of a literal's x: the
// literal, and the swizzle that reads it there.
std::optional<std::pair<SCInst*, Swizzle>> MovedLiteralX(const SCInst* inst, u32 k) {
  const SCInst* const move = inst->GetSrcDef(k);
  if (!move || !move->Has(OpTrait::MoveLike) || !move->IsPlainMove() || move->Has(InstFlag::PinnedDst))
    return std::nullopt;
  SCInst* const literal = move->GetSrcDef(1);
  if (!literal || !literal->IsDeclChannelSet(kX)) return std::nullopt;
  const Swizzle read = inst->GetSwizzle(k);
  for (const u32 channel : read.ChannelsRead()) {
    if (!move->mask.Computed().Has(channel) || move->GetSwizzle(1)[channel] != kX) return std::nullopt;
  }
  return std::pair(literal, ComposeSwizzle(move->GetSwizzle(1), read));
}

// The writes of a counted stretch of the chain read the literals of their indices themselves, not moves of them. The
// earlier generations read a literal ring address as a count of outputs, where the index in a register, and so the
// chain's own, counts dwords: there the writes keep their index in the register. True if a write now reads a literal.
bool ForwardChainLiterals(SCInst* from) {
  if (!from->Unit().Compiler().UsesScalarVectorBackend()) return false;
  bool forwarded = false;
  for (SCInst* link = from; link && link->numSrcs != 0 && !link->IsPhi() && !link->EmitsVertex();
       link = PreviousLink(link)) {
    constexpr u32 kIndexSrc = 2, kIndexedWriteSrcs = 3;
    if (!link->Is(IrOp::RingWrite) || link->numSrcs != kIndexedWriteSrcs) continue;
    if (const auto literal = MovedLiteralX(link, kIndexSrc)) {
      link->SetOperandDef(kIndexSrc, literal->first);
      link->SetSwizzle(kIndexSrc, literal->second);
      forwarded = true;
    }
  }
  return forwarded;
}

// What the counting goes down to from a link: a vertex, a join, or the start of the chain.
bool IsCountedLink(const SCInst* link) { return !link || link->numSrcs == 0 || link->IsPhi() || link->EmitsVertex(); }

SCInst* FindChainEnd(const SCShaderUnit& unit) {
  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->IsLive() && inst->Is(IrOp::Export) && inst->DstType() == RegType::Memory) return inst;
    }
  }
  return nullptr;
}

// The subroutines' blocks follow the exit block.
SCBitVector SubroutineBlocks(const SCShaderUnit& unit) {
  SCBitVector inSubroutine(unit.Compiler().PassArena(), unit.NumBlockIds());
  bool isPastExit = false;
  for (const SCBlock* const block : unit.Blocks()) {
    if (isPastExit) inSubroutine.Set(block->Id());
    isPastExit |= block == unit.Exit();
  }
  return inSubroutine;
}

// What stops the counting, met on the way down the chain from its export: a subroutine, through which a call would
// hide a part of the chain from the trimmer's counts, or a loop's join, which would hide the number of the loop's
// vertices.
enum class ChainStop : u8 { None, Subroutine, Loop };

// The links below `link`, in the order in which the counting goes down to them: a join's paths in the order of its
// sources. A join that is gone passes the chain on through its first source.
u32 CountLinksBelow(const SCInst* link) {
  if (link->IsPhi()) return link->IsLive() ? link->numSrcs : 1;
  return link->numSrcs != 0 && link->DstType() == RegType::Memory ? 1 : 0;
}

SCInst* LinkBelow(const SCInst* link, u32 position) {
  return link->IsPhi() ? link->GetSrcDef(position + 1) : PreviousLink(link);
}
// The most vertices that a path keeps: those that the program declares, or, where it declares none, one.
u32 ChainLimit(const SCShaderUnit& unit) {
  constexpr u32 kUndeclaredChainLimit = 1;
  const u32 declared = unit.geometry.maxOutputVertices;
  return declared != 0 ? declared : kUndeclaredChainLimit;
}

class ChainTrimmer {
 public:
  explicit ChainTrimmer(SCShaderUnit& unit)
      : unit_(unit), limit_(ChainLimit(unit)), links_(unit.Compiler().PassArena(), unit.NumInstIds()) {}

  bool Run(SCInst* end) {
    const SCBitVector inSubroutine = SubroutineBlocks(unit_);
    const SCInst* const top = end->GetSrcDef(1);
    if (top && inSubroutine.Test(top->Block()->Id())) return false;
    // Writes after the last emit leave the strip open, and the chain is not counted.
    if (!DropTail(end)) {
      unit_.flags.Clear(UnitFlag::ExportChainMatches);
      unit_.flags.Set(UnitFlag::ExportChainOpen);
      return changed_;
    }
    SCArenaVector<SCInst*> counted(unit_.Compiler().PassArena()), open(unit_.Compiler().PassArena());
    const ChainStop stop = OrderLinks(end, inSubroutine, counted, open);
    unit_.flags.Set(UnitFlag::ExportChainMatches);
    unit_.flags.Clear(UnitFlag::ExportChainOpen);
    if (stop == ChainStop::None) {
      for (const SCBlock* const block : unit_.Blocks()) {
        for (SCInst* const inst : block->Insts()) {
          if (inst->DstType() == RegType::Memory && inst->numSrcs != 0) Visit(inst);
        }
      }
      return changed_;
    }
    // What is counted before the stop is trimmed all the same. The vertices past the stop are not compared, and a loop
    // may emit any number of them.
    for (SCInst* const link : counted) Visit(link);
    for (SCInst* const link : open) ReadReplacements(link);
    unit_.flags.Clear(UnitFlag::ExportChainMatches);
    if (stop == ChainStop::Loop) unit_.flags.Set(UnitFlag::ExportChainOpen);
    return changed_;
  }

 private:
  struct Link {
    u32 fewestVertices = 0;  // On the paths up to and including it.
    u32 mostVertices = 0;
    SCInst* replacement = nullptr;
    // Of the vertex that is not yet emitted: its last write of the viewport index at a known place, and whether a
    // write after that one takes its place from an index register.
    const SCInst* viewportWrite = nullptr;
    bool writesAtAnIndex = false;
  };

  // Goes down the chain from its export, as its counts are made: each link is counted once those below it are, a
  // join's paths in the order of its sources. Until a stop is met, `counted` takes the links in that order; at a stop,
  // `open` takes those whose counting it leaves unfinished.
  ChainStop OrderLinks(SCInst* end, const SCBitVector& inSubroutine, SCArenaVector<SCInst*>& counted,
                       SCArenaVector<SCInst*>& open) const {
    struct Pending {
      SCInst* link;
      u32 next;  // The next of the links below it to go down to.
    };
    SCArena& arena = unit_.Compiler().PassArena();
    SCBitVector seen(arena, unit_.NumInstIds());
    SCArenaVector<Pending> path(arena, {{end, 0}});
    seen.Set(end->Id());
    while (!path.empty()) {
      Pending& top = path.back();
      if (top.next == CountLinksBelow(top.link)) {
        if (top.link->numSrcs != 0 && top.link->DstType() == RegType::Memory) counted.push_back(top.link);
        path.pop_back();
        continue;
      }
      SCInst* const below = LinkBelow(top.link, top.next++);
      if (!below || seen.Test(below->Id())) continue;
      seen.Set(below->Id());
      const bool isInSubroutine = inSubroutine.Test(below->Block()->Id());
      if (isInSubroutine || (below->IsPhi() && below->IsLive() && below->Block()->IsLoopHeader())) {
        for (const Pending& each : path) open.push_back(each.link);
        return isInSubroutine ? ChainStop::Subroutine : ChainStop::Loop;
      }
      path.push_back({below, 0});
    }
    return ChainStop::None;
  }

  // The end of the shader ends the strip: the cuts before it go. False where the chain then ends in anything but an
  // emit or a join. An export that reads no chain has an empty strip.
  bool DropTail(SCInst* end) {
    SCInst* last = end->GetSrcDef(1);
    while (last && last->Is(IrOp::Cut)) {
      Drop(last, PreviousLink(last));
      last = PreviousLink(last);
    }
    for (const u32 k : end->Srcs()) {
      if (end->GetSrcDef(k) == last) continue;
      end->SetOperandDef(k, last);
      changed_ = true;
    }
    if (last && last->Is(IrOp::EmitThenCut)) {
      last->SetOpcode(IrOp::Emit);
      changed_ = true;
    }
    return !last || last->numSrcs == 0 || last->IsPhi() || last->Is(IrOp::Emit);
  }

  void Drop(SCInst* inst, SCInst* replacement) {
    links_[inst->Id()].replacement = replacement;
    unit_.EraseInstFromSet(inst);
    inst->Remove();
    changed_ = true;
  }

  // A source without a definition, which a write's and a join's sources may be, starts a path with no vertices.
  Link LinkOf(const SCInst* def) const { return def ? links_[def->Id()] : Link{}; }

  // A link that is dropped is read as the link below it.
  void ReadReplacements(SCInst* inst) {
    for (const u32 k : inst->Srcs()) {
      if (SCInst* const replacement = LinkOf(inst->GetSrcDef(k)).replacement) inst->SetOperandDef(k, replacement);
    }
  }

  void Visit(SCInst* inst) {
    ReadReplacements(inst);
    if (inst->IsPhi()) return VisitPhi(inst);
    if (inst->Is(IrOp::Export)) return;

    SCInst* previous = PreviousLink(inst);
    Link& link = links_[inst->Id()] = LinkOf(previous);
    if (link.fewestVertices >= limit_) return Drop(inst, previous);
    if (inst->Is(IrOp::RingWrite)) NoteWrite(inst, link);
    if (!inst->EmitsVertex()) return;
    if (link.mostVertices < limit_) {
      if (previous && IsPassingKill(previous)) {
        SCInst* const below = PreviousLink(previous);
        Drop(previous, below);
        for (const u32 k : inst->Srcs()) {
          if (inst->GetSrcDef(k) == previous) inst->SetOperandDef(k, below);
        }
        previous = below;
      }
      if (previous && ForwardsLiterals(link)) changed_ |= ForwardChainLiterals(previous);
    }
    ++link.fewestVertices;
    ++link.mostVertices;
    NoteViewport(link);
    link.viewportWrite = nullptr;
    link.writesAtAnIndex = false;
  }

  // A path that has emitted nothing where another has leaves the strip open. A join goes where each of its paths
  // reads one and the same vertex of the chain or join below it; where they read a write that the vertex below still
  // takes, the join stays, and so does the write.
  void VisitPhi(SCInst* phi) {
    u32 fewest = UINT32_MAX, most = 0;
    bool isTrivial = IsCountedLink(phi->GetSrcDef(1));
    for (const u32 k : phi->Srcs()) {
      const Link src = LinkOf(phi->GetSrcDef(k));
      if (phi->GetSrcDef(k) && src.fewestVertices < limit_ && src.fewestVertices == src.mostVertices) {
        changed_ |= ForwardChainLiterals(phi->GetSrcDef(k));
      }
      fewest = std::min(fewest, src.fewestVertices);
      most = std::max(most, src.mostVertices);
      isTrivial &= phi->GetSrcDef(k) == phi->GetSrcDef(1);
    }
    links_[phi->Id()].fewestVertices = fewest;
    links_[phi->Id()].mostVertices = most;
    if (isTrivial) return Drop(phi, phi->GetSrcDef(1));
    if (fewest == 0 && most != 0) unit_.flags.Set(UnitFlag::ExportChainOpen);
  }

  // Whether the stretch that a link ends reads the literals of its indices itself by the time its emit is counted.
  bool ForwardsLiterals(const Link& link) const {
    return unit_.Compiler().UsesScalarVectorBackend() && link.mostVertices < limit_ &&
           link.fewestVertices == link.mostVertices;
  }

  // Whether the write's place in the ring is a literal: itself, or through a move that its stretch forwards. A move
  // that stays is a register, whatever it holds.
  bool HasKnownAddress(const SCInst* write, const Link& link) const {
    constexpr u32 kAddressSrc = 2;
    if (write->GetNumSrcsBeforeExtra() < kAddressSrc || write->GetSrcLiteral(kAddressSrc, kChannelsX)) return true;
    return ForwardsLiterals(link) && MovedLiteralX(write, kAddressSrc).has_value();
  }

  // A write whose place an index register chooses may reach the viewport index with any value, unless the vertex
  // writes the viewport index again after it: only then is the value that the vertex takes known.
  void NoteWrite(const SCInst* write, Link& link) {
    if (!HasKnownAddress(write, link)) {
      link.writesAtAnIndex = true;
      return;
    }
    const std::optional<u32> channel = unit_.StageTarget().FindDeclaredOutputChannel(
        il::Usage::ViewportIndex, write->Io().stream, write->Io().index, write->WrittenChannels());
    if (!channel) return;
    viewportChannel_ = *channel;
    link.viewportWrite = write;
    link.writesAtAnIndex = false;
  }

  // Every vertex that some path emits takes the viewport index from the value and the channel that the first one
  // takes it from, or the chain does not match. A vertex past the limit on some paths but not on all is still
  // emitted on those, and is compared too.
  void NoteViewport(const Link& link) {
    const SCInst* const write = link.writesAtAnIndex ? nullptr : link.viewportWrite;
    if (!firstViewport_) firstViewport_ = write;
    const bool matches = write && write->GetSrcDef(1) == firstViewport_->GetSrcDef(1) &&
                         write->GetSwizzle(1)[viewportChannel_] == firstViewport_->GetSwizzle(1)[viewportChannel_];
    if (!matches) unit_.flags.Clear(UnitFlag::ExportChainMatches);
  }

  SCShaderUnit& unit_;
  u32 limit_;
  SCArenaVector<Link> links_;  // By instruction id.
  const SCInst* firstViewport_ = nullptr;
  u32 viewportChannel_ = kX;
  bool changed_ = false;
};

}  // namespace

bool TrimExportChain(SCShaderUnit& unit) {
  SCInst* const end = FindChainEnd(unit);
  return end && ChainTrimmer(unit).Run(end);
}

}  // namespace qor::sc
