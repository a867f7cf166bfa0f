// Gathers the registers that the entry block declares into one array, when they reach into the top of the register
// file: the array is filled from them once, and every other read of one becomes a read of its element.
#include <algorithm>

#include "compiler/ir/target_base.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// Declarations that end this far below the register limit stay where they are.
constexpr u32 kTopRegisters = 16;
// The registers that one store of the chain puts into the array.
constexpr u32 kGroupRegisters = 16;

bool IsDeclaredRegister(const SCShaderUnit& unit, const SCInst* inst) {
  return inst && inst->IsLive() && inst->Block() == unit.Entry() && inst->IsDeclarationLike() &&
         inst->IsFlaggedTypeDst() && inst->Has(InstFlag::TargetDstReg);
}

SCArenaVector<SCInst*> DeclaredRegisters(SCShaderUnit& unit) {
  SCArenaVector<SCInst*> declarations(unit.Compiler().PassArena());
  for (SCInst* const inst : unit.Entry()->Insts()) {
    if (IsDeclaredRegister(unit, inst)) declarations.push_back(inst);
  }
  return declarations;
}

// The declared registers, as the half-open range [first, end).
struct DeclaredSpan {
  u32 count = 0;
  u32 first = 0;
  u32 end = 0;
};

DeclaredSpan SpanOf(const SCShaderUnit& unit, std::span<SCInst* const> declarations, u32 limit) {
  if (unit.Stage() != SCStage::Vertex && unit.Stage() != SCStage::Pixel) return {};
  i32 low = i32(limit), high = -1;
  for (const SCInst* const declaration : declarations) {
    low = std::min(low, declaration->Dst().regNum);
    high = std::max(high, declaration->Dst().regNum);
  }
  DeclaredSpan span = high >= low ? DeclaredSpan{u32(high - low + 1), u32(low), u32(high + 1)} : DeclaredSpan{};
  const IoRanges& io = unit.io;
  if (unit.Stage() == SCStage::Vertex && io.flags.Has(IoRangeFlag::AlternativeInputLayout)) {
    span.first = u32(io.alternativeInputs.low);
    span.end = u32(io.alternativeInputs.high + 1);
    if (span.first == 0) {
      const u32 first = unit.StageTarget().GetFirstEntryInputRegister();
      span.first = first;
      span.end += first;
    }
  }
  return span;
}

// The register joins those that inputs have.
void MarkDeclared(SCShaderUnit& unit, u32 number) {
  if (number < unit.freeRegisters.size() && unit.freeRegisters.Test(number)) unit.ClaimInputRegister(number);
}

void NumberDeclarations(SCShaderUnit& unit, std::span<SCInst* const> declarations, DeclaredSpan span) {
  const bool renumbers = unit.Stage() == SCStage::Vertex && unit.io.flags.Has(IoRangeFlag::AlternativeInputLayout);
  u32 next = span.first;
  for (SCInst* const declaration : declarations) {
    if (renumbers) declaration->Dst().regNum = i32(next++);
    MarkDeclared(unit, u32(declaration->Dst().regNum));
  }
}

// The stores that fill the array, sixteen registers at a time, each after the one before; each register goes to the
// element of its own number. The last store is returned.
SCInst* FillArray(SCShaderUnit& unit, SCInst* array, std::span<SCInst* const> declarations, DeclaredSpan span) {
  SCInst* previous = array;
  for (u32 first = span.first; first < span.first + span.count; first += kGroupRegisters) {
    const u32 size = std::min(kGroupRegisters, span.first + span.count - first);
    SCInst* const group = SCCreateInst(unit, IrOp::StoreArray);
    group->SetOperandReg(0, RegType::Array, array->Dst().regNum);
    group->mask = ChannelMask::All();
    group->Memory().groupRegisters = size;
    group->SetSrcLiteral(1, IntLiteral(first));
    group->numSrcs = 1;
    // A register of the range that nothing declares is stored as it stands: the program reads nothing defined there.
    for (u32 number = first; number < first + size; ++number) {
      const auto declaration = std::find_if(declarations.begin(), declarations.end(),
                                            [&](const SCInst* inst) { return u32(inst->Dst().regNum) == number; });
      if (declaration == declarations.end()) continue;
      group->SetSrcDefCounted(group->InsertSrcBeforeExtra(nullptr), *declaration);
      unit.FindOrAddInst(*declaration);
    }
    group->AddExtraSrc(previous);
    if (!unit.KeepsUses()) previous->CountUse();
    if (group->position.line == SourcePosition::kUnknownLine) group->position = previous->position;
    unit.Entry()->InsertAfter(previous, group);
    previous = group;
  }
  return previous;
}

// The reads of one block: a read of the array at an index is made once.
class BlockReads {
 public:
  BlockReads(SCShaderUnit& unit, SCInst* filled) : unit_(unit), filled_(filled), reads_(unit.Compiler().PassArena()) {}

  // The read of the element at `index`, before `user` when it is new.
  SCInst* Read(SCInst* user, SCInst* index, Swizzle swizzle) {
    for (SCInst* const read : reads_) {
      if (read->GetSrcDef(2) == index && read->GetSwizzle(2) == swizzle) return read;
    }
    SCInst* const read = SCCreateInst(unit_, IrOp::LoadArray);
    read->SetDstToOwnTemp();
    read->mask = ChannelMask::All();
    read->SetSrcDefCounted(1, filled_);
    read->SetOperandReg(1, RegType::Array, filled_->Dst().regNum);
    read->SetSrcDefCounted(2, index);
    read->SetOperandReg(2, index->DstType(), index->Dst().regNum);
    read->SetSwizzle(2, swizzle);
    read->Set(InstFlag::Reused);
    user->Block()->InsertBefore(user, read);
    reads_.push_back(read);
    return read;
  }

  SCInst* ReadRegister(SCInst* user, u32 number) {
    const LiteralComponent component = IntLiteral(number);
    const PooledLiteral literal = unit_.literals.FindOrCreate({&component, 1});
    return Read(user, literal.def, Swizzle::Replicate(literal.swizzle[kX]));
  }

 private:
  SCShaderUnit& unit_;
  SCInst* filled_;
  SCArenaVector<SCInst*> reads_;
};

void Redirect(SCInst* user, u32 k, SCInst* read) {
  user->ReleaseSrc(k);
  user->SetSrcDefCounted(k, read);
  user->SetOperandReg(k, read->DstType(), read->Dst().regNum);
}

// Source k of the user reads a declared register, or an indexed input: it reads the array instead.
void RedirectSource(SCShaderUnit& unit, BlockReads& reads, SCInst* user, u32 k) {
  SCInst* const def = user->GetSrcDef(k);
  if (IsDeclaredRegister(unit, def)) {
    Redirect(user, k, reads.ReadRegister(user, u32(def->Dst().regNum)));
  } else if (def && def->DstType() == RegType::InputIndexed) {
    const Swizzle broadcast = Swizzle::Replicate(def->GetSwizzle(1)[kY]);
    Redirect(user, k, reads.Read(user, def->GetSrcDef(1), broadcast));
  }
}

bool ReadsThroughArray(const SCInst* inst) {
  return inst->IsLive() && !inst->IsPhi() && !inst->IsDeclarationLike() &&
         !inst->Is(IrOp::StoreArray, IrOp::LoadArray, IrOp::InputList) && inst->numSrcs > 0;
}

void RedirectReads(SCShaderUnit& unit, SCInst* filled) {
  for (SCBlock* const block : unit.Blocks()) {
    BlockReads reads(unit, filled);
    for (SCInst* const inst : block->Insts()) {
      if (!ReadsThroughArray(inst)) continue;
      const u32 count = inst->GetNumSrcsBeforeExtra();
      const bool sharesExtra = inst->Is(IrOp::RingWrite) && inst->IsFlaggedTypeDst() && inst->HasExtraSrc() &&
                               count > 0 && inst->GetExtraSrcDef() == inst->GetSrcDef(count);
      for (u32 k = 1; k <= count; ++k) RedirectSource(unit, reads, inst, k);
      if (sharesExtra) RedirectSource(unit, reads, inst, inst->numSrcs);
    }
  }
}

}  // namespace

void SCShaderUnit::ArrayDeclaredRegisters() {
  const u32 limit = compiler_.StageTarget().GetMaxTempRegisters();
  const SCArenaVector<SCInst*> declarations = DeclaredRegisters(*this);
  const DeclaredSpan span = SpanOf(*this, declarations, limit);
  if (span.end < 1 || i64{span.end} < i64{limit} - i64{kTopRegisters}) return;
  if (span.count > limit) compiler_.Fail(SCError::InputRegisterLimit, "more declared registers than the register file");

  NumberDeclarations(*this, declarations, span);
  ++declaredArrays;
  flags.Set(UnitFlag::DeclaredRegistersArrayed);
  const u32 number = AllocTempRegister();
  arrays[number].isIndexed = true;
  SCInst* const array = DeclareArray(number, SumSymbolSizes(number));
  SetSymbolSize(array, span.end);
  SCInst* const filled = FillArray(*this, array, declarations, span);
  RedirectReads(*this, filled);
}

}  // namespace qor::sc
