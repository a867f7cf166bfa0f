// What the earlier generations add to the optimiser: rewrites of one instruction, of one source as copy propagation
// reaches it, of branch conditions that read a negated compare, and the turning of constant-buffer reads at fixed
// addresses into reads of the constant cache.
#include "compiler/grouped/rewrites/opcode_rewrites.h"
#include "compiler/grouped/rewrites/rewrite_support.h"
#include "compiler/grouped/rewrites/value_rewrites.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/blocks/simplify_cfg.h"
#include "compiler/middle/numbering/simplify_instruction.h"
#include "compiler/middle/numbering/value_numbering.h"
#include "compiler/middle/simplify/move_rewrites.h"

namespace qor::sc {
namespace {

// Compares that give a mask of all ones or zero, by family: float (A) and integer (B).
bool IsFloatMaskCompare(const SCInst* inst) { return inst->Is(IrOp::FEq, IrOp::FGt, IrOp::FGe, IrOp::FNe); }
bool IsIntMaskCompare(const SCInst* inst) {
  return inst->Is(IrOp::IEq, IrOp::IGt, IrOp::IGe, IrOp::UGt, IrOp::UGe, IrOp::INe);
}

// The float compare of the same relation that gives 1.0 or 0.0.
IrOp FloatResultCompareOf(IrOp op) {
  switch (op) {
    case IrOp::FEq: return IrOp::FSetEq;
    case IrOp::FGt: return IrOp::FSetGt;
    case IrOp::FGe: return IrOp::FSetGe;
    case IrOp::FNe: return IrOp::FSetNe;
    default: return IrOp::None;
  }
}

// A literal that a source may read, other than a scratch slot's.
bool IsLiteralDecl(const SCInst* def) { return def && def->IsLiteral(); }

// ---- Compares whose mask is only made a number

// A select that keeps 1 of the mask, read only by conversions to float. Its source 2 is then the literal.
bool IsMaskToOne(const SCInst* select, const SCInst* compare) {
  if (!select->Is(IrOp::And) || select->HasExtraSrc() || select->HasExtraState()) return false;
  const u32 literal = IsLiteralDecl(select->GetSrcDef(2)) ? 2 : IsLiteralDecl(select->GetSrcDef(1)) ? 1 : 0;
  if (literal == 0 || select->GetSrcDef(3 - literal) != compare || select->HasSrcModifier(3 - literal)) return false;
  if (!ReadsLiteral(select, literal, 1)) return false;
  for (const SCInst* const conversion : select->users) {
    if (!conversion->Is(IrOp::IToF, IrOp::UToF) || conversion->HasExtraSrc() || conversion->HasExtraState() ||
        conversion->HasSrcModifier(1) || conversion->GetSrcDef(1) != select) {
      return false;
    }
  }
  return true;
}

// What a reader of `conversion` selects, as a selector of the compare. A scalar-layout conversion reads its source at
// one position whatever channel it writes.
Swizzle ThroughSelectAndConversion(Swizzle read, const SCInst* select, const SCInst* conversion) {
  Swizzle result = read;
  for (const u32 position : read.UsedPositions()) {
    const u32 at = conversion->HasScalarLayout() ? ScalarSrcPosition(1) : read[position];
    const u32 converted = conversion->GetSwizzle(1)[at];
    result.Set(position, converted < kNumChannels ? select->GetSwizzle(1)[converted] : Swizzle::kUnused);
  }
  return result;
}

// The readers of one conversion read the compare. A reader whose previous value it was gets a move of the compare
// where the selectors do not leave each channel in place.
void ReadCompareInstead(SCInst* compare, const SCInst* select, SCInst* conversion) {
  SCShaderUnit& unit = compare->Unit();
  const SCArenaVector<SCInst*> readers(unit.Compiler().PassArena(),
                                       std::span(conversion->users.begin(), conversion->users.end()));
  for (SCInst* const reader : Reversed(readers)) {
    for (const u32 k : reader->Srcs()) {
      if (reader->GetSrcDef(k) != conversion) continue;
      const Swizzle swizzle = ThroughSelectAndConversion(reader->GetSwizzle(k), select, conversion);
      const bool isPrevious = reader->HasExtraSrc() && k == reader->numSrcs;
      if (isPrevious && !swizzle.IsIdentity()) {
        SCInst* const move = SCCreateInst(unit, IrOp::Mov);
        move->SetDstToOwnTemp();
        move->mask = conversion->mask;
        LinkSrc(move, 1, compare, swizzle);
        move->Set(InstFlag::Needed, compare->Has(InstFlag::Needed));
        compare->Block()->InsertAfter(compare, move);
        reader->SetSrcDef(k, move);
        reader->SetSwizzle(k, Swizzle::Identity());
      } else {
        reader->SetSrcDef(k, compare);
        reader->SetSwizzle(k, swizzle);
      }
    }
  }
}

// ---- Branch conditions

// The source of `negation` that its literal leaves, when it is the mask's complement: x == 0 or x != -1. A zero of
// any kind has the bits of the integer zero; all ones is the integer -1 only.
std::optional<u32> NegatedSrc(const SCInst* negation) {
  if (negation->Is(IrOp::Not)) return 1;
  const bool isEqual = negation->Is(IrOp::IEq);
  if (!isEqual && !negation->Is(IrOp::INe)) return std::nullopt;
  const auto isComplement = [&](u32 k) {
    return isEqual ? ReadsLiteral(negation, k, 0) : ReadsLiteralOfKind(negation, k, LiteralKind::Integer, ~0u);
  };
  for (const u32 k : {2u, 1u}) {
    if (IsLiteralDecl(negation->GetSrcDef(k)) && isComplement(k)) return 3 - k;
  }
  return std::nullopt;
}

// A compare whose relation the condition may take inverted: an ordered float compare other than (in)equality gives
// false for a NaN both ways, so only those two of the float family qualify.
bool MayInvert(const SCInst* compare) { return IsIntMaskCompare(compare) || compare->Is(IrOp::FEq, IrOp::FNe); }

bool IsCompareResult(const SCInst* def) {
  return IsFloatMaskCompare(def) || IsIntMaskCompare(def) ||
         def->Is(IrOp::FSetEq, IrOp::FSetGt, IrOp::FSetGe, IrOp::FSetNe, IrOp::FMaskEq, IrOp::FMaskGt, IrOp::FMaskGe,
                 IrOp::FMaskNe, IrOp::FAdd50, IrOp::FAdd, IrOp::IAdd);
}

// ---- Constant addresses

// The constant that the address reads, as an offset into the buffer.
u32 ConstantOffsetOf(const SCInst* address) {
  const SCInst* const literal = address->GetSrcDef(2);
  const i32 channel = address->GetSwizzle(2).UniformSelector();
  if (!IsLiteralDecl(literal) || channel < 0 || !literal->IsDeclChannelSet(u32(channel))) return 0;
  const u32 bits = literal->Literal().components[u32(channel)].value;
  if (literal->DstType() == RegType::Literal) return bits;
  if (bits == FloatBits(1.0f)) return 1;
  const bool isZero = (bits & 0x7FFFFFFF) == 0;
  return literal->DstType() == RegType::FloatLiteral && !isZero ? bits : 0;
}

// A kill that writes the live mask, which later kills read.
bool IsKillMask(const SCInst* inst) { return inst->Has(OpTrait::Kill) && inst->DstType() == RegType::Kill; }

bool IsConstantCacheRead(const SCInst* def) {
  return def && def->Is(IrOp::SecondaryResult) && (def->DstType() == RegType::Kc || def->DstType() == RegType::KcAl);
}

// A constant-buffer read at a fixed address, from a buffer that the cache reaches.
// A window names its buffer by number: a buffer chosen at run time is read by fetches.
bool IsCacheableConstantRead(const SCInst* load) {
  if (!load->Is(IrOp::LoadConstant)) return false;
  const SCInst* const address = load->GetSrcDef(2);
  const SCInst* const buffer = load->GetSrcDef(1);
  if (!address || (address->DstType() != RegType::Literal && address->DstType() != RegType::FloatLiteral)) return false;
  if (!buffer) return false;
  return (buffer->DstType() == RegType::ResourceIndex && SCTargetClassic::KnownChosenBuffer(buffer)) ||
         (buffer->DstType() == RegType::ConstBuffer && u32(buffer->Dst().regNum) < SCTargetClassic::GetIndexLimitA());
}

u32 FindSrcReading(const SCInst* user, const SCInst* def) {
  for (const u32 k : user->Srcs()) {
    if (user->GetSrcDef(k) == def) return k;
  }
  return 0;
}

}  // namespace

// ---- Empty then-arms

void SCTargetClassic::NormalizeEmptyThenArms(SCShaderUnit& unit) {
  for (SCBlock* const block : unit.Blocks()) {
    auto* const header = block->As<SCIfHeaderBlock>();
    if (!header) continue;
    const SCBlock* const then = header->thenBlock;
    if (!then->HasBodyInsts() && then->succs.size() == 1 && then->GetSucc(0) == header->footer) {
      SwapIfBranches(header);
    }
  }
}

// ---- One instruction

void SCTargetClassic::SimplifyInst(SCInst* inst, SCShaderUnit& unit) {
  if (!inst->IsLive()) return;
  PreSimplifyInst(unit.Compiler(), inst);
  if (!inst->IsLive()) return;
  FoldCompareSelect(inst, unit);
}

bool SCTargetClassic::FoldCompareSelect(SCInst* compare, SCShaderUnit& unit) {
  // Without readers the compare still becomes the one that gives a number: nothing reads the mask.
  if (!IsFloatMaskCompare(compare) || !unit.KeepsUses()) return false;
  for (const SCInst* const select : compare->users) {
    if (!IsMaskToOne(select, compare)) return false;
  }
  compare->SetOpcode(FloatResultCompareOf(compare->Opcode()));
  const SCArenaVector<SCInst*> selects(unit.Compiler().PassArena(),
                                       std::span(compare->users.begin(), compare->users.end()));
  for (SCInst* const select : Reversed(selects)) {
    if (select->GetSrcDef(1) != compare) select->SwapOperands(1, 2);
    const SCArenaVector<SCInst*> conversions(unit.Compiler().PassArena(),
                                             std::span(select->users.begin(), select->users.end()));
    for (SCInst* const conversion : Reversed(conversions)) {
      ReadCompareInstead(compare, select, conversion);
      Forget(conversion);
    }
    Forget(select);
  }
  return true;
}

bool SCTargetClassic::FoldInvertedCondition(SCInst* inst, SCShaderUnit& unit) {
  if (!inst->Is(IrOp::IfTest)) return false;
  SCInst* negation = inst->GetSrcDef(1);
  if (!negation) return false;
  // Through a phi the condition only asks what kind of value it reads: the phi's other sources are not inverted.
  const bool throughPhi = negation->IsPhi();
  if (throughPhi) negation = negation->GetSrcDef(2);
  if (!negation) return false;
  const std::optional<u32> negated = NegatedSrc(negation);
  if (negated && !throughPhi) {
    SCInst* const compare = negation->GetSrcDef(*negated);
    // The compare changes in place: it must have no reader but the negation, and the negation none but the
    // condition, so that nothing else sees the inverted value.
    if (compare && (IsFloatMaskCompare(compare) || IsIntMaskCompare(compare)) && MayInvert(compare) &&
        unit.KeepsUses() && HasSingleUse(compare) && HasSingleUse(negation) && !negation->HasSrcModifier(*negated) &&
        !inst->HasSrcModifier(1)) {
      const Swizzle swizzle = ComposeSwizzle(negation->GetSwizzle(*negated), inst->GetSwizzle(1));
      inst->SetSrcDef(1, compare);
      inst->SetSwizzle(1, swizzle);
      compare->SwapOperands(1, 2);
      InvertCompareOpcode(compare);
      Forget(negation);
      return true;
    }
    if (negation->Is(IrOp::Not)) return false;
  }
  return IsCompareResult(negation);
}

void SCTargetClassic::InvertCompareOpcode(SCInst* compare) {
  constexpr std::pair<IrOp, IrOp> kInversions[] = {
      {IrOp::FEq, IrOp::FNe}, {IrOp::FGt, IrOp::FGe}, {IrOp::IEq, IrOp::INe},
      {IrOp::IGt, IrOp::IGe}, {IrOp::UGt, IrOp::UGe},
  };
  for (const auto& [first, second] : kInversions) {
    if (compare->Is(first)) return compare->SetOpcode(second);
    if (compare->Is(second)) return compare->SetOpcode(first);
  }
}

// ---- One source

bool SCTargetClassic::SimplifySource(SCInst* user, u32 k, SCInst* def, SCShaderUnit& unit) {
  SCCompiler& compiler = unit.Compiler();
  if (user) {
    def = user->GetSrcDef(k);
    if (!def) return true;
  }
  // The opcodes' own rewrites at a use look at the other users: without the unit's lists only the generic ones run.
  const auto rewriteAtUse = [&] {
    return unit.KeepsUses() ? RunAtUseRewrites(compiler, def, user, k) : UseSimplification{.continueGeneric = true};
  };
  bool changed = false;
  const UseSimplification result = rewriteAtUse();
  changed |= result.changed;
  if (user && !def->IsLive()) return true;

  // A fetch read in another order fetches in that order itself; a move does so as its own simplification does.
  if (user && !user->Has(OpTrait::MoveLike)) {
    const Swizzle before = user->GetSwizzle(k);
    if (PushSwizzleIntoResultSwizzle(user, k, unit)) changed |= user->GetSwizzle(k) != before;
  }

  // A move is simplified in itself, and, where a reader is given, folded into that reader.
  if (compiler.IsOptionEnabled(Option::SimplifyMoves) && result.continueGeneric && def->Has(OpTrait::MoveLike)) {
    bool moved = false;
    bool takenOver = SimplifyMoveInst(def, unit, moved);
    if (!takenOver && user) takenOver = PropagateMoveIntoUser(user, k, def, unit, moved);
    changed |= moved || (takenOver && !user);
    if (takenOver || moved) {
      if (user) def = user->GetSrcDef(k);
      if (!def || (!user && !def->IsLive())) return true;
      changed |= rewriteAtUse().changed;
    }
  }

  // A sum or product gives its output scale to the instructions that compute its sources, where they can take it.
  if (compiler.IsOptionEnabled(Option::FloatAlgebra) && DistributeOutputScale(def, unit)) changed = true;

  // The read is rebuilt in place as a declaration of the cache, or as a move that reads one, and then served as any
  // read of the cache is. A declaration keeps no order of its own: the reader of a read in another order reads through
  // the move that brings it in that order.
  if (compiler.IsOptionEnabled(Option::ConstantCache) && IsCacheableConstantRead(def)) {
    MakeConstantAddressDecl(user, def, unit, false);
    changed = true;
    if (user && def->Has(OpTrait::MoveLike) && compiler.IsOptionEnabled(Option::SimplifyMoves)) {
      bool moved = false;
      PropagateMoveIntoUser(user, k, def, unit, moved);
      def = user->GetSrcDef(k);
      if (!def) return true;
    }
  }
  if (IsKillMask(def)) SimplifyTypedDeclTree(def, unit);
  if (!IsConstantCacheRead(def)) return changed;
  // A phi cannot read the cache: it takes a move of the declaration, which then goes out with that move's group.
  if (user && user->IsPhi()) {
    SplitDefWithMove(user, k, def, unit);
    return true;
  }
  // Each block reads the cache through a declaration of its own.
  if (user && user->Block() != def->Block()) {
    SCInst* const copy = def->Clone();
    copy->SetDstToOwnTemp();
    copy->Dst().regType = def->DstType();
    user->Block()->InsertBefore(user, copy);
    copy->AddSrcUses();
    user->SetSrcDef(k, copy);
    Forget(def);
  }
  return true;
}

// Copy propagation may have left what feeds a kill reading values that it folds with. The walk stops at other kills
// and at reads of the constant cache, each of which is simplified where it is read, at instructions held where they
// stand, and at writes of fixed registers, whose removal would leave their readers outside the
// walk reading nothing. A fresh numbering serves: the rewrites
// here are those of one instruction where it stands.
void SCTargetClassic::SimplifyTypedDeclTree(SCInst* kill, SCShaderUnit& unit) {
  constexpr u32 kMaxDepth = 2;
  kill->RemoveDuplicateChannels();
  SCCompiler& compiler = unit.Compiler();
  SCValueNumbering numbering(unit);
  SCArenaVector<bool> visited(compiler.PassArena(), unit.NumInstIds());
  SCArenaVector<SCInst*> srcDefs(compiler.PassArena());
  const auto isWalked = [&](const SCInst* def) {
    return def && def->IsLive() && def->Id() < visited.size() && !visited[def->Id()] && def->numSrcs != 0 &&
           !IsKillMask(def) && !IsConstantCacheRead(def) && !def->flags.HasAny(InstFlag::Held | InstFlag::TargetDstReg);
  };
  struct Step {
    SCInst* inst;
    u32 depth;
    u32 nextSrc;
  };
  SCArenaVector<Step> stack(compiler.PassArena());
  stack.push_back({kill, 0, 1});
  while (!stack.empty()) {
    Step& top = stack.back();
    if (top.depth < kMaxDepth && top.nextSrc <= top.inst->numSrcs) {
      SCInst* const def = top.inst->GetSrcDef(top.nextSrc++);
      if (!isWalked(def)) continue;
      visited[def->Id()] = true;
      stack.push_back({def, top.depth + 1, 1});
      continue;
    }
    SCInst* const finished = top.inst;
    stack.pop_back();
    // The kill is finished last, reading what its sources became.
    if (finished->IsLive()) SimplifyInPlaceCountingUses(numbering, finished, srcDefs);
  }
}

std::optional<u32> SCTargetClassic::KnownChosenBuffer(const SCInst* selector) {
  const std::optional<LiteralComponent> index =
      selector && selector->Is(IrOp::FetchDescriptor) ? selector->GetSrcLiteral(1, kChannelsX) : std::nullopt;
  return index ? std::optional(index->value) : std::nullopt;
}

SCInst* SCTargetClassic::MakeConstantAddressDecl(SCInst* user, SCInst* load, SCShaderUnit& unit, bool fold) {
  const u32 offset = ConstantOffsetOf(load);
  SCInst* const buffer = load->GetSrcDef(1);
  const u32 bufferNumber = load->Memory().buffer;
  // The declaration brings each channel of the element in its own place: a read that brought them in another order
  // becomes a move of the declaration in that order.
  const Swizzle order = load->GetResultSwizzle().RestrictedTo(load->WrittenChannels());
  SCInst* declaration = nullptr;
  // A buffer that the read names by its symbol alone is named so by the declaration.
  const bool chosen = buffer && buffer->Is(IrOp::FetchDescriptor);
  if (chosen || !order.IsIdentity()) {
    declaration = SCCreateInst(unit, IrOp::SecondaryResult);
    declaration->SetDstToOwnTemp();
    declaration->Dst().regType = RegType::Kc;
    declaration->mask = ChannelMask(order.ChannelsRead());
    if (buffer) {
      LinkSrc(declaration, 1, buffer, Swizzle::Identity());
    } else {
      SCInstOperand named = load->Operand(1);
      named.swizzle = Swizzle::Identity();
      declaration->SetOperandFrom(1, named);
    }
    declaration->ConstantCache() = {bufferNumber, offset};
    load->Block()->InsertBefore(load, declaration);
    const SCInstOperand readDecl{.regNum = i32(declaration->Id()), .regType = RegType::Kc, .swizzle = order};
    load->ReleaseSrc(2);
    // The buffer is the declaration's to read now.
    load->SetSrcDef(1, nullptr);
    load->SetOpcodeTrimSrcs(IrOp::Mov);
    load->payload = {};
    load->SetOperandFrom(1, readDecl);
    load->SetSrcDef(1, declaration);
  } else {
    // The load itself becomes the declaration: in the block of its one reader, or where it is.
    load->ReleaseSrc(2);
    load->SetOpcodeTrimSrcs(IrOp::SecondaryResult);
    load->payload = {};
    load->ConstantCache() = {bufferNumber, offset};
    load->SetDstToOwnTemp();
    load->Dst().regType = RegType::Kc;
    for (SCInst* const reader : load->users) {
      for (const u32 k : reader->Srcs()) {
        if (reader->GetSrcDef(k) == load) reader->Operand(k).regType = RegType::Kc;
      }
    }
    if (user && user->Block() != load->Block() && !user->IsPhi() && load->GetUseCount() < 2) {
      user->Block()->InsertAfterPhis(load);
    }
    declaration = load;
  }
  if (!fold || !user) return declaration;
  // A user that reads no source of the declaration leaves nothing to split off: the declaration heads the address.
  const u32 k = FindSrcReading(user, declaration);
  if (k == 0) return declaration;
  SplitDefWithMove(user, k, declaration, unit);
  return user->GetSrcDef(k);
}

// ---- The optimiser's hooks

void SCClassicOptimizerHooks::AfterComputeNumbering(SCShaderUnit& /*unit*/) {}

void SCClassicOptimizerHooks::AfterOptimization(SCShaderUnit& unit) {
  unit.Compiler().ClassicTarget().SinkCopies(unit);
  SCTargetClassic::NormalizeEmptyThenArms(unit);
}

void SCClassicOptimizerHooks::BeforePixelIfConversion(SCCompiler& /*compiler*/) {}

bool SCClassicOptimizerHooks::SupportsIndexedResources() const { return false; }

void SCClassicOptimizerHooks::VisitInst(SCInst* inst, SCShaderUnit& unit) {
  SCTargetClassic::SimplifyInst(inst, unit);
  if (inst->IsLive()) SCTargetClassic::FoldInvertedCondition(inst, unit);
}

bool SCClassicOptimizerHooks::RewriteUse(SCInst* user, u32 k, SCInst* def, SCShaderUnit& unit) {
  return SCTargetClassic::SimplifySource(user, k, def, unit);
}

}  // namespace qor::sc
