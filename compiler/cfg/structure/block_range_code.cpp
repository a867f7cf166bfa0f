/*
 * Reduces a range of blocks to a hash and compares two ranges instruction by instruction. Both
 * paths take their instructions from the same walk, which passes over those that are not live, so
 * dead code affects neither result. The hash is coarser than the comparison: it leaves out
 * destinations, modifiers and literal values, so equal hashes only suggest equal code. The
 * comparison decides, and carries its pairing of temporaries from the first instruction to the
 * last.
 */
#include "compiler/cfg/structure/block_range_code.h"

#include <bit>

#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

constexpr u32 kFingerprintDivisor = 3;

bool IsEmpty(BlockRange range) { return range.first->Prev() == range.last; }

// Unnumbered temporaries carry negative numbers, which the translation hands out one after the other.
bool IsUnnumberedTemp(const SCInstOperand& operand) {
  return operand.regType == RegType::Temp && operand.symbol && operand.symbol->Number() < 0;
}

// Calls `visit` on each live instruction of the range, in order.
template <typename Visit>
void ForEachLiveInst(BlockRange range, Visit visit) {
  // In an empty range the walk would start behind `last` and never meet it.
  if (IsEmpty(range)) return;
  for (SCBlock* block = range.first;; block = block->Next()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->IsLive()) visit(inst);
    }
    if (block == range.last) return;
  }
}

u32 OperandFingerprint(const SCInstOperand& operand) {
  if (operand.regType == RegType::Literal) return ToUnderlying(RegType::Literal);
  // The number is left out because paired temporaries may differ in it.
  if (IsUnnumberedTemp(operand)) return operand.swizzle.Word();
  const u32 reg = operand.symbol ? u32(operand.symbol->Number()) : u32(operand.regNum);
  // The shift binds first, then the xor, then the sum: type value 2, register 5 and swizzle word 0
  // give 131072 ^ 5 = 131077.
  return (ToUnderlying(operand.regType) << 16 ^ reg) + operand.swizzle.Word();
}

u32 InstFingerprint(const SCInst& inst) {
  u32 fingerprint = ToUnderlying(inst.Opcode()) + inst.numSrcs + inst.mask.Word();
  for (const u32 k : inst.Srcs()) fingerprint += OperandFingerprint(inst.Operand(k));
  return fingerprint;
}

// The live instructions of a range, in order.
SCArenaVector<const SCInst*> LiveInsts(BlockRange range, SCArena& arena) {
  SCArenaVector<const SCInst*> insts(arena);
  ForEachLiveInst(range, [&](const SCInst* inst) { insts.push_back(inst); });
  return insts;
}

// Compares two ranges operand by operand, pairing the unnumbered temporaries of one with those of the other.
class CodeComparison {
 public:
  explicit CodeComparison(SCArena& arena) : aToB_(arena), bToA_(arena) {}

  // Pairs recorded before a mismatch stay in the maps, so the object is spent once this returns
  // false.
  bool SameInst(const SCInst& a, const SCInst& b) {
    if (a.Opcode() != b.Opcode() || a.mask != b.mask || a.flags != b.flags) return false;
    if (a.outputScale != b.outputScale || a.modes != b.modes) return false;
    if (a.numSrcs != b.numSrcs || !SameOperand(a.Dst(), b.Dst())) return false;
    for (const u32 k : a.Srcs()) {
      if (!SameOperand(a.Operand(k), b.Operand(k))) return false;
    }
    return true;
  }

 private:
  bool SameOperand(const SCInstOperand& a, const SCInstOperand& b) {
    if (a.regType != b.regType || a.swizzle != b.swizzle || a.abs != b.abs || a.neg != b.neg) return false;
    if (a.regType == RegType::Literal) return SameLiteralDef(a.symbol, b.symbol);
    if (a.regType != RegType::Temp) return a.symbol == b.symbol && a.regNum == b.regNum;
    // Past this line the answer for `a` holds for `b` too.
    if (IsUnnumberedTemp(a) != IsUnnumberedTemp(b)) return false;
    if (!IsUnnumberedTemp(a)) return a.symbol == b.symbol;
    return Pair(a.symbol->Number(), b.symbol->Number());
  }

  // Different symbols still match if the first definition of each is a literal with equal
  // contents.
  static bool SameLiteralDef(const SCIlSymbol* a, const SCIlSymbol* b) {
    if (a == b) return true;
    const SCInst* const defA = a ? a->GetFirstDef() : nullptr;
    const SCInst* const defB = b ? b->GetFirstDef() : nullptr;
    if (!defA || !defB || !defA->IsLiteral() || !defB->IsLiteral()) return false;
    return defA->flags == defB->flags && defA->Literal().defined == defB->Literal().defined &&
           defA->Literal().components == defB->Literal().components;
  }

  // Each temporary keeps its partner throughout, in both directions.
  bool Pair(i32 a, i32 b) {
    // After -1 is paired with -7, the pair (-1, -8) fails through the first map and (-2, -7)
    // through the second.
    const i32* const partnerOfA = aToB_.Find(a);
    const i32* const partnerOfB = bToA_.Find(b);
    if (partnerOfA || partnerOfB) return partnerOfA && partnerOfB && *partnerOfA == b && *partnerOfB == a;
    aToB_.Insert(a, b);
    bToA_.Insert(b, a);
    return true;
  }

  SCHashMap<i32, i32> aToB_;
  SCHashMap<i32, i32> bToA_;
};

}  // namespace

u32 HashBlockRangeCode(BlockRange range) {
  u32 hash = 0;
  u32 rotation = 0;
  ForEachLiveInst(range, [&](const SCInst* inst) {
    // Rotating by position makes order count: two instructions of fingerprint 5 give 5 ^ 10 = 15,
    // where unrotated they would cancel to 0.
    hash ^= std::rotl(InstFingerprint(*inst), int(rotation));
    rotation = (rotation + 1) % 32;
  });
  // The division merges neighbours: 6, 7 and 8 all become 2.
  return hash / kFingerprintDivisor;
}

bool SameBlockRangeCode(BlockRange a, BlockRange b) {
  SCArena& arena = a.first->Unit().Compiler().PassArena();
  const SCArenaVector<const SCInst*> instsA = LiveInsts(a, arena);
  const SCArenaVector<const SCInst*> instsB = LiveInsts(b, arena);
  if (instsA.size() != instsB.size()) return false;
  // One object serves all instructions, so a temporary keeps its partner across the whole range.
  CodeComparison comparison(arena);
  for (size_t i = 0; i < instsA.size(); ++i) {
    if (!comparison.SameInst(*instsA[i], *instsB[i])) return false;
  }
  return true;
}

}  // namespace qor::sc
