// Removes the loops that run once, and unrolls those whose count is a constant: while the unit is structured, and again
// in SSA form, where the copies of the body read one another's values in place of the loop's phis.
#include <algorithm>
#include <cassert>
#include <limits>

#include "common/one_of.h"
#include "compiler/cfg/binding/binding.h"
#include "compiler/cfg/structure/block_editing.h"
#include "compiler/cfg/structure/structuring.h"
#include "compiler/cfg/symbol_builder.h"
#include "compiler/ir/target_base.h"
#include "compiler/ir/target_rules.h"

namespace qor::sc {
namespace {

// A body larger than this is not copied, whatever the unit's size.
constexpr i64 kMaxBodyCost = 4096;
constexpr i64 kMaxSsaBodyCost = 256;
constexpr i32 kPartialFactors[] = {4, 7, 5, 3, 2};

// Inner loops come before outer ones.
SCArenaVector<SCLoopHeaderBlock*> CollectLoops(SCShaderUnit& unit) {
  SCArenaVector<SCLoopHeaderBlock*> loops(unit.Compiler().PassArena());
  for (SCBlock* const block : Reversed(unit.Blocks())) {
    if (block->IsLoopHeader()) loops.push_back(block->As<SCLoopHeaderBlock>());
  }
  return loops;
}

BlockRange BodyOf(const SCLoopHeaderBlock* loop) { return {loop->Next(), loop->footer->Prev()}; }

template <typename Visit>
void ForEachBlock(BlockRange range, Visit visit) {
  for (SCBlock* block = range.first; block != range.last->Next(); block = block->Next()) visit(block);
}

i64 SumOfBlockCosts(BlockRange range) {
  const SCTargetBase& target = range.first->Unit().StageTarget();
  i64 cost = 0;
  ForEachBlock(range, [&](const SCBlock* block) { cost += target.MeasureBlock(block); });
  return cost;
}

// At least 1, so that the copies of any body are bounded.
i64 CostOf(BlockRange range) { return std::max<i64>(SumOfBlockCosts(range), 1); }

// A count of -1 also says that there is none.
bool HasBreaks(const SCLoopHeaderBlock* loop) { return loop->breakCount > 0; }

bool IsPhiOf(const SCInst* inst, const SCLoopHeaderBlock* loop) {
  return inst && inst->IsPhi() && inst->Block() == loop;
}

// The position of the edge into the loop from before it, among the header's predecessors and its phis' sources.
u32 EntrySrc(const SCLoopHeaderBlock* loop) { return u32(loop->FindPredIndex(loop->Prev())) + 1; }
u32 BackEdgeSrc(const SCLoopHeaderBlock* loop) { return u32(loop->FindPredIndex(loop->footer)) + 1; }

// Makes every live source that reads `from` read `to`.
template <typename Where>
void ReplaceUses(SCShaderUnit& unit, const SCInst* from, SCInst* to, Where isReplaced) {
  for (SCBlock* const block : unit.Blocks()) {
    if (!isReplaced(block)) continue;
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      for (const u32 k : inst->Srcs()) {
        if (inst->GetSrcDef(k) == from) inst->SetSrcDefCounted(k, to);
      }
    }
  }
}

// In SSA form the instructions leave their definitions' lists of users as they go.
void RemoveInsts(SCBlock* block) {
  for (SCInst* const inst : block->Insts()) {
    block->Unit().EraseInstFromSet(inst);
    inst->Remove();
  }
}

// ---- The loop counter

bool ReadsCounterOf(const SCInst* access, const SCLoopHeaderBlock* loop) {
  return access && access->Is(IrOp::LoopIndexedRead) && access->Block() == loop;
}

// The type of the inputs that a read through the counter reaches, in the stages whose inputs an index reaches: a pixel
// shader's of the kind that the program indexes, a vertex shader's vertex inputs.
RegType AbsoluteInputType(const SCShaderUnit& unit) {
  return unit.Stage() == SCStage::Pixel ? unit.io.indexedType : IndexedVertexInputType(unit);
}

// Past the file's size the first constant is read.
i32 ConstantNumber(i32 index) { return index < SCTargetRules::kMaxFloatConstants ? index : 0; }

// What an access through the counter reads when that has a known value. The scalar/vector generations load a constant
// from the buffer that holds the file, the earlier ones keep it in the file. A load that an unrolled copy reads the
// constant through takes the constant's number as its index.
SCIlSource ReadAbsolute(SCInst* user, RegType access, i32 index) {
  SCShaderUnit& unit = user->Unit();
  switch (access) {
    case RegType::ConstLoopIndexed:
      if (user->Is(IrOp::LoadConstant)) return IntLiteral(u32(ConstantNumber(index)));
      if (!unit.Compiler().UsesScalarVectorBackend())
        return unit.symbols.GetOrCreate(RegType::FloatConst, ConstantNumber(index));
      return SCSymbolBuilder::Before(user).LoadConstant(unit.StageTarget().GetFloatConstBuffer(),
                                                        IntLiteral(u32(ConstantNumber(index))));
    case RegType::InputLoopIndexed: return unit.symbols.GetOrCreate(AbsoluteInputType(unit), index);
    default: return IntLiteral(u32(index));
  }
}

void MakeSrcsAbsolute(SCInst* inst, const SCLoopHeaderBlock* loop, i32 counter) {
  for (const u32 k : inst->Srcs()) {
    const SCInstOperand src = inst->Operand(k);
    if (!ReadsCounterOf(src.symbol->GetFirstDef(), loop)) continue;
    SCIlSource value = ReadAbsolute(inst, src.regType, counter + i32(src.symbol->indexBase)).Swizzled(src.swizzle);
    value.abs = src.abs;
    value.neg = src.neg;
    ReplaceSrc(inst, k, value);
  }
}

void MakeDstAbsolute(SCInst* inst, i32 counter) {
  SCShaderUnit& unit = inst->Unit();
  SCIlSymbol* const output = unit.symbols.GetOrCreate(unit.io.indexedType, counter + i32(inst->indexBase));
  inst->GetDstSymbol()->RemoveDef(inst);
  inst->SetOperandSymbol(0, output->GetValueSymbol(inst->mask));
  inst->GetDstSymbol()->AddDef(inst);
  unit.EraseInstFromSet(inst);
}

// The register that a declaration declares: an input's by the number that the program gives it.
i32 DeclaredRegister(const SCInst* decl) {
  if (decl->Is(IrOp::RegisterInput)) return i32(decl->RegisterInput().number);
  if (decl->Is(IrOp::PixelInput)) return i32(decl->Io().index);
  return decl->Dst().regNum;
}

// An input's declaration fills a slot of its group, and its value gets a name of its own where its register has no
// fixed place, as SSA form names the declarations that it makes.
void DeclareInput(SCInst* decl, i32 number) {
  if (decl->Is(IrOp::RegisterInput)) decl->RegisterInput().number = u32(number);
  if (decl->Is(IrOp::PixelInput)) decl->Io().index = u32(number);
  decl->Clear(InstFlag::Slotless);
  if (decl->Has(InstFlag::TargetDstReg)) return;
  if (InfoOf(decl->DstType()).symbolClass == SymbolClass::Temp) {
    decl->SetDstToOwnTemp();
  } else if (decl->IsFlaggedTypeDst()) {
    decl->Dst().regNum = i32(decl->Id());
  }
}

// The declaration in the entry block that a read of a register reads once its number is known, made by `op` where
// there is none, as SSA form declares a register that is read before anything writes it. Once the symbols are released
// it is found among the entry block's declarations, or made without a symbol, as SSA form makes literals.
SCInst* RegisterDecl(SCShaderUnit& unit, IrOp op, RegType type, i32 number) {
  const bool hasSymbols = !unit.Has(UnitFlag::SymbolsReleased);
  if (hasSymbols && op == IrOp::Literal) return unit.GetOrCreateSymbolDecl(type, number);
  SCIlSymbol* const symbol = hasSymbols ? unit.symbols.GetOrCreate(type, number) : nullptr;
  if (symbol) {
    if (SCInst* const def = symbol->GetFirstDef(); def && def->IsLive()) return def;
  } else {
    for (SCInst* const inst : unit.Entry()->Insts()) {
      if (inst->IsLive() && inst->Is(op) && inst->DstType() == type && DeclaredRegister(inst) == number) return inst;
    }
  }
  SCInst* const decl = symbol ? SCCreateInst(unit, op, symbol, {}) : SCCreateInst(unit, op);
  if (symbol) {
    symbol->AddDef(decl);
    symbol->BindDst(decl);
  } else {
    decl->SetOperandReg(0, type, number);
  }
  if (op != IrOp::Literal) DeclareInput(decl, number);
  unit.Entry()->PlaceInst(decl);
  return decl;
}

// A constant that the counter indexes, once the counter is known: on the scalar/vector generations a load of that
// constant from the buffer that the target's lowering gave the indexed read, on the earlier ones the constant register
// itself. The constants end at the file's size; past it the first one is read.
void ReadConstantAt(SCInst* user, u32 k, const SCInst* access, i32 index) {
  SCShaderUnit& unit = user->Unit();
  const i32 number = ConstantNumber(index);
  const u32 kBufferSrc = 2;
  SCInst* const buffer = access->numSrcs < kBufferSrc ? nullptr : access->GetSrcDef(kBufferSrc);
  if (!buffer) {
    user->SetSrcDefCounted(k, RegisterDecl(unit, IrOp::Literal, RegType::FloatConst, number));
    user->SetOperandReg(k, RegType::FloatConst, number);
    return;
  }
  SCInst* const load = SCCreateInst(unit, IrOp::LoadConstant);
  load->SetDstToOwnTemp();
  load->SetOperandFrom(1, access->Operand(kBufferSrc));
  load->SetOperandDef(1, nullptr);
  load->SetSrcDefCounted(1, buffer);
  load->SetSrcLiteral(2, IntLiteral(u32(number)));
  load->Memory().buffer = unit.StageTarget().GetFloatConstBuffer();
  user->Block()->InsertBefore(user, load);
  user->SetSrcDefCounted(k, load);
  user->SetOperandReg(k, RegType::Temp, i32(load->Id()));
}

// An input that the counter indexes, once the counter is known: the input of that register among those that the
// binding of the structured unit listed for the read. The index counts hardware registers, which lie the stage's shift
// past the declared ones. A register that no list holds is one that the program does not declare; it is read as the
// copies of the structured unit read it, through a declaration of its own, of the stage's input type.
SCInst* InputAt(const SCInst* access, i32 index) {
  SCShaderUnit& unit = access->Unit();
  const u32 kListSrc = 2;
  const SCInst* const list = access->numSrcs < kListSrc ? nullptr : access->GetSrcDef(kListSrc);
  if (list && list->Is(IrOp::InputList)) {
    for (const u32 k : list->Srcs()) {
      SCInst* const input = list->GetSrcDef(k);
      if (input && input->Dst().regNum == index) return input;
    }
  }
  switch (unit.Stage()) {
    case SCStage::Pixel: return RegisterDecl(unit, IrOp::PixelInput, unit.io.indexedType, index - unit.io.paramShift);
    case SCStage::Vertex:
      return RegisterDecl(unit, IrOp::RegisterInput, IndexedVertexInputType(unit), index - unit.io.vertexInputShift);
    default:
      unit.Compiler().Fail(SCError::Internal, "an input read through the counter of a loop unrolled in this stage");
  }
}

// In SSA form a read through the counter is a read of the loop's own LoopIndexedRead: the counter itself becomes a
// literal, a constant a load of its own, an input the listed input of its register.
void MakeSsaSrcsAbsolute(SCInst* inst, const SCLoopHeaderBlock* loop, i32 counter) {
  for (const u32 k : inst->Srcs()) {
    const SCInst* const access = inst->GetSrcDef(k);
    if (!ReadsCounterOf(access, loop)) continue;
    const i32 index = counter + i32(access->indexBase);
    switch (access->DstType()) {
      case RegType::Loop:
      case RegType::TempLoopIndexed: inst->SetSrcLiteral(k, IntLiteral(u32(index))); break;
      case RegType::ConstLoopIndexed:
        if (inst->Is(IrOp::LoadConstant)) {
          inst->SetSrcLiteral(k, IntLiteral(u32(ConstantNumber(index))));
        } else {
          ReadConstantAt(inst, k, access, index);
        }
        break;
      case RegType::InputLoopIndexed: {
        SCInst* const input = InputAt(access, index);
        inst->SetSrcDefCounted(k, input);
        inst->SetOperandReg(k, input->DstType(), index);
        break;
      }
      default:
        inst->Unit().Compiler().Fail(SCError::Unsupported, "a counter-indexed register in a loop unrolled in SSA form");
    }
  }
}

// In SSA form a write of an output that the counter indexes is followed, as the structured unit's binding expanded it,
// by one result for each register that it may reach, which keeps that register's value in the channels that the write
// leaves alone. Once the counter is known the write's own register takes the written value and the others keep
// theirs; the write is left a value of its own.
void MakeSsaDstAbsolute(BlockRange body, SCInst* write, i32 counter) {
  const i32 written = counter + i32(write->indexBase);
  ForEachBlock(body, [&](const SCBlock* block) {
    for (SCInst* const result : block->Insts()) {
      if (!result->IsLive() || !result->Is(IrOp::SecondaryResult) || result->GetSrcDef(1) != write) continue;
      SCInst* const kept = result->GetExtraSrcDef();
      if (!kept) result->Unit().Compiler().Fail(SCError::Internal, "an indexed output's register that keeps no value");
      if (i32(result->indexBase) != written) result->SetSrcDefCounted(1, kept);
      result->SetOpcode(IrOp::Mov);
    }
  });
  write->SetDstToOwnTemp();
  write->Unit().EraseInstFromSet(write);
}

void SubstituteCounter(BlockRange body, const SCLoopHeaderBlock* loop, i32 round) {
  if (loop->isRepeat || loop->isEndless) return;
  const bool inSsa = loop->Unit().IsSsaForm();
  const i32 counter = i32(u32(loop->GetStart()) + u32(round) * u32(loop->GetStep()));
  ForEachBlock(body, [&](const SCBlock* block) {
    const bool isOutsideInnerLoops = block->nestingLevel == body.first->nestingLevel;
    for (SCInst* const inst : block->Insts()) {
      if (inSsa) {
        if (inst->IsLive()) MakeSsaSrcsAbsolute(inst, loop, counter);
        if (isOutsideInnerLoops && inst->IsLive() && inst->DstType() == RegType::OutputLoopIndexed) {
          MakeSsaDstAbsolute(body, inst, counter);
        }
        continue;
      }
      MakeSrcsAbsolute(inst, loop, counter);
      if (isOutsideInnerLoops && inst->DstType() == RegType::OutputLoopIndexed) MakeDstAbsolute(inst, counter);
    }
  });
}

// ---- Constants read through a counter

// Where the client's constants lie in a buffer, each read of one through a counter in a body that is copied goes
// through a load from that buffer, whose index is the read: a copy whose counter is known gives the load the number of
// its round's constant. The buffer must be one of the program's.
bool RoutesConstantReads(const SCShaderUnit& unit) { return !unit.StageTarget().KeepsFloatConstRegisters(); }

bool IsConstantReadThroughCounter(const SCInst* def) {
  return def && def->Is(IrOp::LoopIndexedRead) && def->DstType() == RegType::ConstLoopIndexed;
}

u32 ConstantBufferForRoutedReads(SCShaderUnit& unit) {
  const u32 buffer = unit.StageTarget().GetFloatConstBuffer();
  if (buffer >= SCTargetRules::kConstBufferLimit) {
    unit.Compiler().Fail(SCError::InvalidShader, "the constants that a loop's counter indexes lie past the buffers");
  }
  return buffer;
}

// The load's index is the read as it was, the reader keeps its selectors and modifiers on the loaded vector.
void RouteConstantRead(SCInst* user, u32 k) {
  SCShaderUnit& unit = user->Unit();
  const SCInstOperand read = user->Operand(k);
  SCIlSource index;
  static_cast<SCInstOperand&>(index) = read;
  index.swizzle = kXXXX;
  index.abs = index.neg = false;
  SCIlSource loaded = SCSymbolBuilder::Before(user).LoadConstant(ConstantBufferForRoutedReads(unit), index);
  loaded.swizzle = read.swizzle;
  loaded.abs = read.abs;
  loaded.neg = read.neg;
  ReplaceSrc(user, k, loaded);
}

// In SSA form the load names its value by its own id and reads the buffer that the lowering gave the read.
void RouteSsaConstantRead(SCInst* user, u32 k) {
  SCShaderUnit& unit = user->Unit();
  SCInst* const access = user->GetSrcDef(k);
  const u32 kBufferSrc = 2;
  SCInst* const buffer = access->numSrcs < kBufferSrc ? nullptr : access->GetSrcDef(kBufferSrc);
  if (!buffer) unit.Compiler().Fail(SCError::Internal, "a read of the constants through a counter without its buffer");
  SCInst* const load = SCCreateInst(unit, IrOp::LoadConstant);
  load->SetDstToOwnTemp();
  load->SetOperandFrom(1, access->Operand(kBufferSrc));
  load->SetOperandDef(1, nullptr);
  load->SetSrcDefCounted(1, buffer);
  SCInstOperand index = user->Operand(k);
  index.swizzle = kXXXX;
  index.abs = index.neg = false;
  index.def = nullptr;
  load->SetOperandFrom(2, index);
  load->SetSrcDefCounted(2, access);
  load->Memory().buffer = ConstantBufferForRoutedReads(unit);
  // A phi's source is computed on its edge.
  if (user->IsPhi()) {
    user->Block()->preds[k - 1]->AppendInst(load);
  } else {
    user->Block()->InsertBefore(user, load);
  }
  user->SetSrcDefCounted(k, load);
  user->SetOperandReg(k, RegType::Temp, i32(load->Id()));
}

bool IsRoutedRead(const SCInst* inst, u32 k) {
  if (inst->Is(IrOp::LoadConstant) && k == 2) return false;
  if (inst->Unit().IsSsaForm()) return IsConstantReadThroughCounter(inst->GetSrcDef(k));
  const SCIlSymbol* const symbol = inst->GetOperandSymbol(k);
  return symbol && symbol->Type() == RegType::ConstLoopIndexed && IsConstantReadThroughCounter(symbol->GetFirstDef());
}

void RouteConstantReads(BlockRange body) {
  if (!RoutesConstantReads(body.first->Unit())) return;
  const bool inSsa = body.first->Unit().IsSsaForm();
  ForEachBlock(body, [&](SCBlock* block) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      for (const u32 k : inst->Srcs()) {
        if (!IsRoutedRead(inst, k)) continue;
        if (inSsa) {
          RouteSsaConstantRead(inst, k);
        } else {
          RouteConstantRead(inst, k);
        }
      }
    }
  });
}

// A routed load whose index no copy knew, because the read goes through the counter of another loop or of a loop
// without an index, is the read itself: the read loads from the same buffer at that counter's value.
bool IsRoutedLoadLeftIndexed(const SCInst* inst) {
  if (!inst->IsLive() || !inst->Is(IrOp::LoadConstant) || inst->numSrcs < 2) return false;
  if (inst->Unit().IsSsaForm()) return IsConstantReadThroughCounter(inst->GetSrcDef(2));
  const SCIlSymbol* const index = inst->GetOperandSymbol(2);
  return index && index->Type() == RegType::ConstLoopIndexed;
}

void ReadThroughCounterWhereUnknown(BlockRange copies) {
  SCShaderUnit& unit = copies.first->Unit();
  if (!RoutesConstantReads(unit)) return;
  const bool inSsa = unit.IsSsaForm();
  SCArena& arena = unit.Compiler().PassArena();
  SCArenaVector<SCInst*> loads(arena);
  // The copies of a structured body write the same temporary.
  SCHashMap<const void*, const SCInst*> loadOf(arena);
  ForEachBlock(copies, [&](const SCBlock* block) {
    for (SCInst* const inst : block->Insts()) {
      if (!IsRoutedLoadLeftIndexed(inst)) continue;
      loads.push_back(inst);
      loadOf.Insert(inSsa ? static_cast<const void*>(inst) : inst->GetDstSymbol(), inst);
    }
  });
  if (loads.empty()) return;
  ForEachBlock(copies, [&](const SCBlock* block) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      for (const u32 k : inst->Srcs()) {
        const void* const key = inSsa ? static_cast<const void*>(inst->GetSrcDef(k)) : inst->GetOperandSymbol(k);
        const SCInst* const load = key ? loadOf.Get(key, nullptr) : nullptr;
        if (!load) continue;
        SCIlSource read;
        static_cast<SCInstOperand&>(read) = load->Operand(2);
        read.swizzle = inst->Operand(k).swizzle;
        read.abs = inst->Operand(k).abs;
        read.neg = inst->Operand(k).neg;
        if (!inSsa) {
          ReplaceSrc(inst, k, read);
          continue;
        }
        read.def = nullptr;
        inst->SetOperandFrom(k, read);
        inst->SetSrcDefCounted(k, load->GetSrcDef(2));
      }
    }
  });
  for (SCInst* const load : loads) {
    if (!inSsa) {
      for (const u32 k : load->Srcs()) load->GetOperandSymbol(k)->RemoveUse(load);
      load->GetDstSymbol()->RemoveDef(load);
    }
    unit.EraseInstFromSet(load);
    load->Remove();
  }
}

// Writes of an output that a register indexes may reach any output, so the copies of a body keep them in program
// order: each reads the one before it. Those inside the body's own ifs and loops are ordered by those constructs.
void ChainIndexedOutputWrites(BlockRange body) {
  SCInst* previous = nullptr;
  for (SCBlock* block = body.first; block != body.last->Next(); block = SkipConstruct(block)->Next()) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive() || inst->DstType() != RegType::OutputIndexed) continue;
      if (inst->Unit().IsSsaForm()) {
        if (previous && !inst->HasExtraSrc()) inst->AddExtraSrc(previous);
      } else if (!inst->HasExtraSrc() && inst->GetDstSymbol()) {
        AddPreviousValueSrc(inst);
      }
      previous = inst;
    }
  }
}

// A loop that runs no round: what follows it sees the values that came into it.
void ReplaceLoopValuesByEntryValues(SCLoopHeaderBlock* loop) {
  SCShaderUnit& unit = loop->Unit();
  const u32 mark = unit.NewVisitMark();
  for (SCBlock* block = loop; block != loop->postLoopFooter->Next(); block = block->Next()) block->visitMark = mark;
  const auto isOutsideLoop = [&](const SCBlock* block) { return block->visitMark != mark; };

  const auto entryValue = [&](SCInst* value) {
    return IsPhiOf(value, loop) ? value->GetSrcDef(EntrySrc(loop)) : value;
  };
  for (SCInst* const phi : loop->Insts()) {
    if (phi->IsLive() && phi->IsPhi()) ReplaceUses(unit, phi, entryValue(phi), isOutsideLoop);
  }
  SCBlock* const skip = loop->postLoopFooter->Prev();
  const u32 fromSkip = u32(loop->postLoopFooter->FindPredIndex(skip)) + 1;
  for (SCInst* const inst : loop->postLoopFooter->Insts()) {
    if (!inst->IsLive()) continue;
    if (!inst->IsPhi()) unit.Compiler().Fail(SCError::Internal, "a post-loop footer that computes");
    ReplaceUses(unit, inst, entryValue(inst->GetSrcDef(fromSkip)), isOutsideLoop);
  }
}

// The counter that a repeat loop's body reads is that of the loop around it, or, outside loops, the program's; its
// read stays when the loop goes.
void KeepOuterCounterReads(SCLoopHeaderBlock* loop) {
  if (!loop->isRepeat) return;
  SCBlock* const home = loop->enclosingLoop ? static_cast<SCBlock*>(loop->enclosingLoop) : loop->Prev();
  SCLoopHeaderBlock* const outer = loop->enclosingLoop;
  for (SCInst* const inst : loop->InstsEarly()) {
    if (!inst->Is(IrOp::LoopIndexedRead)) continue;
    home->AppendInst(inst);
    if (!outer) continue;
    outer->usesLoopCounter = true;
    if (inst->GetSrcDef(1) == loop->control) inst->SetSrcDefCounted(1, outer->control);
  }
}

// What the blocks from `first` to the loop's post-loop footer hold runs once the loop is left, in front of what the
// block after the loop computes.
void MoveInstsBehindLoop(SCLoopHeaderBlock* loop, SCBlock* first) {
  SCBlock* const after = loop->postLoopFooter->Next();
  SCInst* firstComputation = after->BeginMarker()->Next();
  while (firstComputation->IsPhi()) firstComputation = firstComputation->Next();
  for (SCBlock* block = first; block != after; block = block->Next()) {
    for (SCInst* const inst : block->InstsEarly()) {
      if (inst->IsLive() && !inst->IsPhi()) after->InsertBefore(firstComputation, inst);
    }
  }
}

// After the body's last round the footer runs too.
void MoveShellInstsBehindLoop(SCLoopHeaderBlock* loop) { MoveInstsBehindLoop(loop, loop->footer); }

// A loop that runs no round goes with its body; the block that it is left through still runs, its footer does not.
void RemoveZeroTripLoop(SCLoopHeaderBlock* loop) {
  SCShaderUnit& unit = loop->Unit();
  SCBlock* const before = loop->Prev();
  SCBlock* const after = loop->postLoopFooter->Next();
  MoveInstsBehindLoop(loop, loop->footer->Next());
  KeepOuterCounterReads(loop);
  if (unit.IsSsaForm()) {
    ReplaceLoopValuesByEntryValues(loop);
    for (SCBlock* block = loop; block != after; block = block->Next()) RemoveInsts(block);
  }
  BypassBlocks(loop, loop->postLoopFooter);
  after->idom = before;
}

// ---- Unrolling

// The copies of a loop's body in SSA form. Copy 0 is the body itself; each later one reads, in place of a phi of the
// loop, what the copy before it leaves on the back edge. A phi whose back-edge value is another phi of the loop (a
// swap, or a memory state that the body leaves alone) has the value of that one a round earlier. Only the last two
// copies are looked at: what each instruction of the body has become in them, and what each phi stands for.
class SsaBodyCopies {
  using ValueMap = SCHashMap<const SCInst*, SCInst*>;

 public:
  SsaBodyCopies(SCLoopHeaderBlock* loop, i64 bodyCost, SCArena& arena)
      : loop_(loop),
        range_(BodyOf(loop)),
        body_(arena),
        called_(arena),
        previous_(arena),
        current_(arena),
        previousPhis_(arena),
        currentPhis_(arena) {
    ForEachBlock(range_, [&](SCBlock* block) { body_.Insert(block); });
    const u32 size = u32(std::clamp<i64>(bodyCost, 2, INT32_MAX));
    previous_.Reserve(size);
    current_.Reserve(size);
    ForEachBlock(range_, [&](const SCBlock* block) {
      for (SCInst* const inst : block->Insts()) {
        if (inst->IsLive()) current_.Insert(inst, inst);
      }
    });
    for (SCInst* const phi : loop_->Insts()) {
      if (phi->IsLive() && phi->IsPhi()) currentPhis_.Insert(phi, phi);
    }
  }

  BlockRange Body() const { return range_; }

  // A subroutine of one call reads what its caller computes in place. Once the call is copied, each copy passes the
  // values of its own round, so the subroutine reads those of the body and of the loop's phis through phis of its
  // entry, with a source for each call. So do the subroutines that only it calls.
  void PassValuesToCalls() {
    ForEachBlock(range_, [&](const SCBlock* block) {
      if (const auto* const call = block->As<SCCallBlock>()) ReadThroughEntryPhis(call->callee);
    });
  }

  // The breaks of the copies lead to the post-loop footer too: what follows the loop reads the loop's values through
  // phis there, which the copied breaks add their sources to.
  void CreateLoopExitPhis() {
    SCHashMap<const SCInst*, SCInst*> exitPhis(body_.Arena());
    for (SCBlock* block = loop_->postLoopFooter->Next(); block; block = block->Next()) {
      if (called_.Contains(block)) continue;
      for (SCInst* const inst : block->Insts()) {
        if (!inst->IsLive()) continue;
        for (const u32 k : inst->Srcs()) {
          SCInst* const phi = inst->GetSrcDef(k);
          if (!IsPhiOf(phi, loop_)) continue;
          SCInst*& exitPhi = exitPhis[phi];
          if (!exitPhi) exitPhi = NewExitPhi(phi);
          inst->SetSrcDefCounted(k, exitPhi);
        }
      }
    }
  }

  // The next copy, put on the edge out of the copy before it. Its clone of each block is dominated by the clone of the
  // block's dominator.
  BlockRange MakeCopy() {
    std::swap(previous_, current_);
    std::swap(previousPhis_, currentPhis_);
    current_.Clear();
    currentPhis_.Clear();
    for (const auto& [phi, value] : previousPhis_) {
      currentPhis_.Insert(phi, LeftBy(previous_, previousPhis_, phi->GetSrcDef(BackEdgeSrc(loop_))));
    }
    SCBlock* const after = loop_->footer->Prev();
    const BlockRange copy = InsertCloneAfter(range_, after, current_);
    NameClonedTemps();
    SCHashMap<const SCBlock*, SCBlock*> blockCopies(body_.Arena());
    for (SCBlock *block = range_.first, *clone = copy.first; block != range_.last->Next();
         block = block->Next(), clone = clone->Next()) {
      blockCopies.Insert(block, clone);
      clone->idom = block == range_.first ? after : blockCopies.Get(block->idom, block->idom);
      for (SCInst* const inst : clone->Insts()) ReadPreviousRound(inst);
      if (clone->IsBreak()) FeedExitPhis(block, clone);
      if (auto* const call = clone->As<SCCallBlock>()) PassPreviousRound(call);
    }
    return copy;
  }

  // After the last copy: the phis take their back-edge values from it.
  void FeedBackEdge() {
    const u32 k = BackEdgeSrc(loop_);
    SCArenaVector<SCInst*> fed(body_.Arena());
    for (SCInst* const phi : loop_->Insts()) {
      if (phi->IsLive() && phi->IsPhi()) fed.push_back(LeftByLastCopy(phi->GetSrcDef(k)));
    }
    u32 next = 0;
    for (SCInst* const phi : loop_->Insts()) {
      if (phi->IsLive() && phi->IsPhi()) phi->SetSrcDefCounted(k, fed[next++]);
    }
  }

  // Once the loop goes: what follows it reads the values that the last copy left, and what still reads a phi of the
  // loop, in any copy, is at its first round and reads the value that came into the loop.
  void FinishExitValues() {
    SCShaderUnit& unit = loop_->Unit();
    const u32 mark = unit.NewVisitMark();
    for (SCBlock* block = loop_; block != loop_->footer->Next(); block = block->Next()) block->visitMark = mark;
    const auto isOutsideLoop = [&](const SCBlock* block) {
      return block->visitMark != mark && !called_.Contains(block);
    };
    const auto isOutsideHeader = [&](const SCBlock* block) { return block != loop_; };

    SCArenaVector<std::pair<SCInst*, SCInst*>> left(body_.Arena());
    for (SCInst* const phi : loop_->Insts()) {
      if (phi->IsLive() && phi->IsPhi()) left.push_back({phi, LeftByLastCopy(phi->GetSrcDef(BackEdgeSrc(loop_)))});
    }
    for (const auto& [phi, value] : left) ReplaceUses(unit, phi, value, isOutsideLoop);
    for (SCInst* const phi : loop_->Insts()) {
      if (phi->IsLive() && phi->IsPhi()) ReplaceUses(unit, phi, phi->GetSrcDef(EntrySrc(loop_)), isOutsideHeader);
    }
  }

 private:
  bool IsBodyValue(const SCInst* value) const { return value && body_.Contains(value->Block()); }

  // SSA form names a temporary by the instruction that makes it; the clones take names of their own.
  void NameClonedTemps() const {
    ForEachBlock(range_, [&](const SCBlock* block) {
      for (const SCInst* const inst : block->Insts()) {
        SCInst* const clone = current_.Get(inst, nullptr);
        if (clone && inst->DstType() == RegType::Temp && inst->Dst().regNum == i32(inst->Id()))
          clone->SetDstToOwnTemp();
      }
    });
  }

  // What the body's `value` is at the end of the copy whose instructions and phis the two maps give.
  SCInst* LeftBy(const ValueMap& copies, const ValueMap& phis, SCInst* value) const {
    if (IsPhiOf(value, loop_)) return phis.Get(value, value);
    return IsBodyValue(value) ? copies.Get(value, value) : value;
  }

  SCInst* LeftByLastCopy(SCInst* value) const { return LeftBy(current_, currentPhis_, value); }

  void ReadThroughEntryPhis(SCSubrEntryBlock* entry) {
    SCArena& arena = body_.Arena();
    SCHashMap<const SCInst*, SCInst*> entryPhis(arena);
    SCHashSet<const SCBlock*> seen(arena);
    SCArenaVector<SCSubrEntryBlock*> pending(arena);
    pending.push_back(entry);
    while (!pending.empty()) {
      SCSubrEntryBlock* const subroutine = pending.back();
      pending.pop_back();
      if (!seen.Insert(subroutine)) continue;
      for (SCBlock* block = subroutine; block != subroutine->exit->Next(); block = block->Next()) {
        called_.Insert(block);
        const auto* const call = block->As<SCCallBlock>();
        if (call && call->callee->callers.size() == 1) pending.push_back(call->callee);
        for (SCInst* const inst : block->Insts()) {
          if (!inst->IsLive() || (block == entry && inst->IsPhi())) continue;
          for (const u32 k : inst->Srcs()) {
            SCInst* const value = inst->GetSrcDef(k);
            if (!IsBodyValue(value) && !IsPhiOf(value, loop_)) continue;
            if (entry->callers.size() != 1) {
              loop_->Unit().Compiler().Fail(SCError::Internal, "a subroutine of several calls reads a caller's value");
            }
            SCInst*& phi = entryPhis[value];
            if (!phi) phi = NewEntryPhi(entry, value);
            inst->SetSrcDefCounted(k, phi);
          }
        }
      }
    }
  }

  SCInst* NewEntryPhi(SCSubrEntryBlock* entry, SCInst* value) {
    SCInst* const phi = SCCreateInst(loop_->Unit(), IrOp::Phi);
    phi->CopyOperand(0, value, 0);
    if (value->DstType() == RegType::Temp) phi->SetDstToOwnTemp();
    phi->numSrcs = 1;
    SCInstOperand passed = value->Operand(0);
    passed.swizzle = Swizzle::IdentityOn(value->WrittenChannels());
    passed.def = nullptr;
    phi->SetOperandFrom(1, passed);
    phi->SetSrcDefCounted(1, value);
    entry->InsertAfterPhis(phi);
    return phi;
  }

  SCInst* NewExitPhi(SCInst* phi) {
    SCBlock* const exit = loop_->postLoopFooter;
    SCInst* const exitPhi = SCCreateInst(loop_->Unit(), IrOp::Phi);
    exitPhi->CopyOperand(0, phi, 0);
    if (phi->DstType() == RegType::Temp) exitPhi->SetDstToOwnTemp();
    exitPhi->numSrcs = u32(exit->preds.size());
    for (const u32 k : exitPhi->Srcs()) {
      exitPhi->SetOperandFrom(k, phi->Operand(EntrySrc(loop_)));
      exitPhi->SetOperandDef(k, nullptr);
      exitPhi->SetSrcDefCounted(k, phi);
    }
    exit->InsertAfterPhis(exitPhi);
    return exitPhi;
  }

  void ReadPreviousRound(SCInst* clone) {
    for (const u32 k : clone->Srcs()) {
      SCInst* const def = clone->GetSrcDef(k);
      if (IsPhiOf(def, loop_)) clone->SetSrcDefCounted(k, currentPhis_.Get(def, def));
    }
  }

  // A copied call passes what the previous copy left where its model passes a phi of the loop.
  void PassPreviousRound(SCCallBlock* call) {
    const u32 k = u32(call->callee->FindCallerIndex(call)) + 1;
    for (SCInst* const phi : call->callee->Insts()) {
      if (!phi->IsLive() || !phi->IsPhi()) continue;
      SCInst* const passed = phi->GetSrcDef(k);
      if (IsPhiOf(passed, loop_)) phi->SetSrcDefCounted(k, currentPhis_.Get(passed, passed));
    }
  }

  void FeedExitPhis(const SCBlock* jump, SCBlock* clone) {
    SCBlock* const exit = loop_->postLoopFooter;
    if (clone->succs.front() != exit) return;
    const u32 from = u32(exit->FindPredIndex(const_cast<SCBlock*>(jump))) + 1;
    const u32 to = u32(exit->FindPredIndex(clone)) + 1;
    for (SCInst* const phi : exit->Insts()) {
      if (!phi->IsLive() || !phi->IsPhi()) continue;
      phi->numSrcs = std::max(phi->numSrcs, to);
      phi->SetOperandFrom(to, phi->Operand(from));
      phi->SetOperandDef(to, nullptr);
      phi->SetSrcDefCounted(to, LeftByLastCopy(phi->GetSrcDef(from)));
    }
  }

  SCLoopHeaderBlock* loop_;
  BlockRange range_;
  SCHashSet<const SCBlock*> body_;
  // The blocks of the subroutines that the body calls, whose entries' phis take a value from each round.
  SCHashSet<const SCBlock*> called_;
  // What each instruction of the body has become in the copy before the last and in the last, and what each phi of the
  // loop stands for in them.
  ValueMap previous_;
  ValueMap current_;
  ValueMap previousPhis_;
  ValueMap currentPhis_;
};

class Unroller {
 public:
  explicit Unroller(SCShaderUnit& unit) : unit_(unit), compiler_(unit.Compiler()), inSsa_(unit.IsSsaForm()) {}

  bool Unroll(SCLoopHeaderBlock* loop) {
    if (IsRefused(loop)) return false;
    if (!loop->isEndless && loop->GetCount() == 0) {
      RemoveZeroTripLoop(loop);
      unitCostIsCurrent_ = false;
      return true;
    }
    bodyCost_ = CostOf(BodyOf(loop));
    bool full = !HasBreaks(loop) && !loop->isEndless;
    const i32 factor = ChooseUnrollFactor(loop, full);
    if (factor < 0 || (!full && !MayUnrollPartly(loop, factor))) return false;
    if (inSsa_) {
      RepeatBodyInSsa(loop, factor, full);
    } else {
      RepeatBody(loop, factor);
      if (full) {
        KeepOuterCounterReads(loop);
        MoveShellInstsBehindLoop(loop);
        DissolveLoop(loop);
      }
    }
    i32& largest = compiler_.counters.largestUnrolledCost;
    largest = i32(std::clamp<i64>(factor * bodyCost_, largest, std::numeric_limits<i32>::max()));
    unitCostIsCurrent_ = false;
    return true;
  }

 private:
  bool UnrollsPartly() const {
    return compiler_.IsOptionEnabled(Option::UnrollLoopsWithBreaks) ||
           compiler_.IsOptionEnabled(Option::UnrollAfterNumbering);
  }

  // The breaks that structuring finds a loop's breaks in, as the translation lists them.
  bool KeepsBreakList() const {
    return compiler_.IsOptionEnabled(Option::StructureLoopBreaks) &&
           compiler_.IsOptionEnabled(Option::UnrollLoopsWithBreaks);
  }

  static void NoteBreaks(BlockRange range, SCLoopHeaderBlock* loop) {
    ForEachBlock(range, [&](SCBlock* block) {
      auto* const jump = block->As<SCLoopJumpBlock>();
      if (jump && jump->IsBreak() && jump->header == loop && loop->pendingBreaks.IndexOf(jump) < 0) {
        loop->pendingBreaks.push_back(jump);
      }
    });
  }

  // A continue would skip the later copies, and in a loop unrolled whole it would have no footer left to reach. Only
  // vertex and pixel shaders have inputs that a copy can read by number; elsewhere a read of the inputs through the
  // counter needs the loop that keeps the counter.
  bool IsRefused(const SCLoopHeaderBlock* loop) const {
    if (loop->continueCount != 0 || loop->footer->preds.empty()) return true;
    if (!IsOneOf(unit_.Stage(), SCStage::Vertex, SCStage::Pixel) && ReadsInputsThroughCounter(loop)) return true;
    if (HasBreaks(loop) && !UnrollsPartly()) return true;
    if (!inSsa_ && loop->breakCount == 1) return true;
    if (inSsa_ && loop->isEndless && loop->exitGuard) return true;
    return !loop->isEndless && (!loop->HasConstantControl() || loop->GetCount() < 0);
  }

  static bool ReadsInputsThroughCounter(const SCLoopHeaderBlock* loop) {
    return std::ranges::any_of(loop->Insts(), [](const SCInst* inst) {
      return inst->IsLive() && inst->Is(IrOp::LoopIndexedRead) && inst->DstType() == RegType::InputLoopIndexed;
    });
  }

  bool IsTooLarge(const SCLoopHeaderBlock* loop, i32 factor) const {
    return IsUnrollTooLarge(compiler_, *loop, factor * bodyCost_, unitCost_ + (factor - 1) * bodyCost_, bodyCost_,
                            inSsa_ ? UnitForm::Ssa : UnitForm::Structuring);
  }

  // -1 if the loop stays as it is. `full` is cleared where the copies stay inside the loop.
  i32 ChooseUnrollFactor(const SCLoopHeaderBlock* loop, bool& full) {
    if (!unitCostIsCurrent_) {
      unitCost_ = SumOfBlockCosts({unit_.Entry(), unit_.Blocks().Last()});
      unitCostIsCurrent_ = true;
    }
    assert(unitCost_ == SumOfBlockCosts({unit_.Entry(), unit_.Blocks().Last()}) &&
           "a loop left as it is changed the cost of the unit");
    const i32 requested = loop->unrollHint == SCLoopHeaderBlock::kNoUnrollHint ? loop->ownCount : loop->unrollHint;
    if (requested >= 1) return RequestedFactor(loop, requested, full);

    const i32 rounds = loop->isEndless ? loop->ownCount : loop->GetCount();
    i32 partial = kPartialFactors[0];
    if (rounds > 0) {
      const auto divisor = std::find_if(std::begin(kPartialFactors), std::end(kPartialFactors),
                                        [&](i32 factor) { return rounds % factor == 0; });
      if (divisor != std::end(kPartialFactors)) partial = *divisor;
    }
    i32 factor = loop->GetCount();
    if (loop->isEndless) {
      full = false;
      if (inSsa_) {
        factor = loop->ownCount > 0 ? loop->ownCount : -1;
      } else {
        factor = compiler_.IsOptionEnabled(Option::UnrollLoopsWithBreaks) ? partial : -1;
      }
    } else if (HasBreaks(loop)) {
      full = false;
    }
    if (factor < 1) return factor;
    if (IsTooLarge(loop, factor)) {
      full = false;
      const bool mayShrink = (loop->isRepeat || loop->isEndless) && factor > partial && factor % partial == 0;
      factor = mayShrink && UnrollsPartly() && !IsTooLarge(loop, partial) ? partial : -1;
    }
    i32& largest = unit_.unrolling.largestFullCost;
    if (full && factor >= 1 && factor * bodyCost_ > largest) largest = i32(factor * bodyCost_);
    return factor;
  }

  // The program's factor must divide the loop's count, and the rounds of a loop that the copies stay inside, which
  // become the loop's count divided by the factor; unless it is the count, the loop stays around the copies.
  i32 RequestedFactor(const SCLoopHeaderBlock* loop, i32 requested, bool& full) const {
    const i32 count = loop->ownCount;
    if (count < 1 || requested == 1 || count % requested != 0 || IsTooLarge(loop, requested)) return -1;
    if (!loop->isEndless && loop->GetCount() % requested != 0) return -1;
    full = full && requested == count && (loop->isEndless || requested == loop->GetCount());
    return requested;
  }

  // The loop's count becomes the number of rounds of all the copies.
  bool MayUnrollPartly(SCLoopHeaderBlock* loop, i32 factor) const {
    if (factor == 1 || !(loop->isRepeat || loop->isEndless) || loop->forbidsPartialUnroll) return false;
    if (inSsa_ && !compiler_.IsOptionEnabled(Option::UnrollAfterNumbering)) return false;
    return loop->isEndless || loop->SetCount(loop->GetCount() / factor);
  }

  void RepeatBody(SCLoopHeaderBlock* loop, i32 factor) {
    const BlockRange body = BodyOf(loop);
    RouteConstantReads(body);
    for (i32 round = 1; round < factor; ++round) {
      const BlockRange copy = InsertCloneAfter(body, loop->footer->Prev());
      SubstituteCounter(copy, loop, round);
      if (KeepsBreakList()) {
        if (round == 1 && !loop->exitGuard) NoteBreaks(body, loop);
        NoteBreaks(copy, loop);
      }
    }
    SubstituteCounter(body, loop, 0);
    ReadThroughCounterWhereUnknown({loop->Next(), loop->footer->Prev()});
    if (factor > 1) ChainIndexedOutputWrites({loop->Next(), loop->footer->Prev()});
  }

  void RepeatBodyInSsa(SCLoopHeaderBlock* loop, i32 factor, bool full) {
    RouteConstantReads(BodyOf(loop));
    SsaBodyCopies copies(loop, bodyCost_, compiler_.PassArena());
    if (factor > 1) copies.PassValuesToCalls();
    if (!full && HasBreaks(loop)) copies.CreateLoopExitPhis();
    for (i32 round = 1; round < factor; ++round) SubstituteCounter(copies.MakeCopy(), loop, round);
    SubstituteCounter(copies.Body(), loop, 0);
    ReadThroughCounterWhereUnknown({loop->Next(), loop->footer->Prev()});
    if (factor > 1) ChainIndexedOutputWrites({loop->Next(), loop->footer->Prev()});
    loop->footer->idom = loop->footer->Prev();
    if (!full) {
      copies.FeedBackEdge();
      return;
    }
    copies.FinishExitValues();
    DissolveInSsa(loop);
  }

  // The loop's own blocks go: the body runs on from the block before the loop into the one after it.
  void DissolveInSsa(SCLoopHeaderBlock* loop) {
    SCBlock* const before = loop->Prev();
    SCBlock* const last = loop->footer->Prev();
    SCBlock* const after = loop->postLoopFooter->Next();
    loop->Next()->idom = before;
    for (SCInst* const phi : loop->postLoopFooter->Insts()) {
      if (phi->IsLive() && phi->IsPhi())
        ReplaceUses(unit_, phi, phi->GetSrcDef(1), [](const SCBlock*) { return true; });
    }
    MoveShellInstsBehindLoop(loop);
    KeepOuterCounterReads(loop);
    for (SCBlock* block = loop->footer; block != after; block = block->Next()) RemoveInsts(block);
    RemoveInsts(loop);
    DissolveLoop(loop);
    after->idom = last;
  }

  SCShaderUnit& unit_;
  SCCompiler& compiler_;
  bool inSsa_;
  i64 unitCost_ = 0;
  // A loop that is left as it is changes nothing, so the unit's cost is summed again only after an unroll.
  bool unitCostIsCurrent_ = false;
  i64 bodyCost_ = 0;
};

bool RunsOnce(const SCLoopHeaderBlock* loop) {
  const bool isEntered = loop->isEndless || (loop->HasConstantControl() && loop->GetCount() >= 1);
  return isEntered && loop->footer->Prev()->IsBreak() && loop->breakCount == 1 && loop->continueCount == 0;
}

bool MayUnrollLoops(const SCShaderUnit& unit) {
  const SCCompiler& compiler = unit.Compiler();
  if (compiler.Attempt().unrollBudget < 1) return false;
  if (unit.Has(UnitFlag::LoopCounterReadOutsideLoop) && !compiler.IsOptionEnabled(Option::InlineCalls)) return false;
  return compiler.IsOptionEnabled(unit.IsSsaForm() ? Option::UnrollMachineLoops : Option::UnrollLoops);
}

}  // namespace

bool IsUnrollTooLarge(SCCompiler& compiler, const SCLoopHeaderBlock& loop, i64 unrolledCost, i64 totalCost,
                      i64 bodyCost, UnitForm form) {
  // The copies read the loop's counter through the constant registers, which end.
  const i64 lastIndex = i64{loop.GetCount()} * loop.GetStep() + loop.GetStart();
  const bool countsIntegers = loop.valueKind == LoopValueKind::Integer;
  if (loop.usesLoopCounter && countsIntegers && lastIndex > SCTargetRules::kMaxFloatConstants) return true;
  if (compiler.IsOptionEnabled(Option::NoPartialUnroll)) return false;
  if (compiler.Retry().AttemptIndex() > 0 && unrolledCost > compiler.Attempt().unrollBudget) return true;
  const bool inSsa = form == UnitForm::Ssa;
  const i64 maxTotalCost = inSsa ? SCTargetRules::kUnrollInstBudget : 2 * SCTargetRules::kUnrollInstBudget;
  return totalCost > maxTotalCost || bodyCost > (inSsa ? kMaxSsaBodyCost : kMaxBodyCost);
}

void RemoveSingleIterationLoops(SCShaderUnit& unit) {
  bool changed = false;
  for (SCLoopHeaderBlock* const loop : CollectLoops(unit)) {
    if (!RunsOnce(loop)) continue;
    RemoveJump(loop->footer->Prev()->As<SCLoopJumpBlock>());
    SubstituteCounter(BodyOf(loop), loop, 0);
    DissolveLoop(loop);
    changed = true;
  }
  if (changed) FinishBlockEditing(unit);
}

bool UnrollLoops(SCShaderUnit& unit) {
  if (!MayUnrollLoops(unit)) return false;
  const bool isFirstRun = unit.unrolling.loops < 1;
  const bool inSsa = unit.IsSsaForm();
  SCCompiler& compiler = unit.Compiler();
  const SCArenaVector<SCLoopHeaderBlock*> loops = CollectLoops(unit);
  if (isFirstRun) unit.unrolling.loops = i32(loops.size());

  Unroller unroller(unit);
  bool changed = false;
  for (SCLoopHeaderBlock* const loop : loops) {
    if (inSsa && unit.unrolling.unrolledInSsa >= compiler.limits.unrolledSsaLoops) continue;
    if (!unroller.Unroll(loop)) continue;
    ++(inSsa ? unit.unrolling.unrolledInSsa : unit.unrolling.unrolled);
    ++compiler.counters.unrolledLoops;
    changed = true;
  }
  if (!changed) return false;
  unit.flags.Set(UnitFlag::LoopsUnrolled);
  FinishBlockEditing(unit);
  return true;
}

}  // namespace qor::sc
