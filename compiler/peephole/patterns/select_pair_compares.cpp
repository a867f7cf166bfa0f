// A compare of two selects between constants is a function of the two select masks: its truth table, over the
// four pairs of arms, chooses the lane-mask operation that replaces it.
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

// Bit 0: both masks clear; bit 1: only c1 set; bit 2: only c0 set; bit 3: both set.
u32 TruthTable(const Match& m) {
  return PatCompareTruthTable(*m.Inst(m.Pattern().root), m.U64("a0"), m.U64("a1"), m.U64("b0"), m.U64("b1"));
}

struct MaskOperation {
  u32 table;
  MachineOp opcode;
};

// The tables that one operation of (c0, c1) computes.
constexpr MaskOperation kOperationsOfBothMasks[] = {
    {1, MachineOp::SNorB64}, {4, MachineOp::SAndn2B64}, {6, MachineOp::SXorB64},   {7, MachineOp::SNandB64},
    {8, MachineOp::SAndB64}, {9, MachineOp::SXnorB64},  {13, MachineOp::SOrn2B64}, {14, MachineOp::SOrB64},
};
// Those of (c1, c0).
constexpr MaskOperation kOperationsOfSwappedMasks[] = {{2, MachineOp::SAndn2B64}, {11, MachineOp::SOrn2B64}};

const MaskOperation* FindOperation(std::span<const MaskOperation> operations, u32 table) {
  const auto found = std::ranges::find(operations, table, &MaskOperation::table);
  return found == operations.end() ? nullptr : &*found;
}

const MaskOperation* OperationOf(std::span<const MaskOperation> operations, const Match& m) {
  return FindOperation(operations, TruthTable(m));
}

// The operation agrees with the compare only in the lanes that are on: it sets bits of lanes that are off where the
// compare clears them, so a compare whose bits are read as a value stays.
bool IsPlainCompare(const Match& m) { return !m.Inst(m.Pattern().root)->flags.Has(MachineInstFlag::MaskFromValue); }

bool IsOperationOfBothMasks(Match& m) { return IsPlainCompare(m) && OperationOf(kOperationsOfBothMasks, m); }
bool IsOperationOfSwappedMasks(Match& m) { return IsPlainCompare(m) && OperationOf(kOperationsOfSwappedMasks, m); }

void SetOperationOfBothMasks(Match& m) {
  PatReplacement(m, 0).SetOpcode(OperationOf(kOperationsOfBothMasks, m)->opcode);
}
void SetOperationOfSwappedMasks(Match& m) {
  PatReplacement(m, 0).SetOpcode(OperationOf(kOperationsOfSwappedMasks, m)->opcode);
}

template <u32 kTable>
bool HasTable(Match& m) {
  return IsPlainCompare(m) && TruthTable(m) == kTable;
}

// A compare that is false in every lane clears the bits of the lanes that are off as well, as the zero does.
bool IsNeverTrue(Match& m) { return TruthTable(m) == 0; }

#define QOR_SELECT_PAIR_COMPARE                                       \
  "x = v_cndmask_b32(c0, #a0, #a1); y = v_cndmask_b32(c1, #b0, #b1);" \
  " d = $cmp32!(x, y) {any cond denorm}"

// clang-format off
constexpr SCPatternRule kRules[] = {
    {42, "SCPattern42", QOR_SELECT_PAIR_COMPARE " => d = s_and_b64(c0, c1)",
     IsOperationOfBothMasks, SetOperationOfBothMasks},
    {43, "SCPattern43", QOR_SELECT_PAIR_COMPARE " => d = s_andn2_b64(c1, c0)",
     IsOperationOfSwappedMasks, SetOperationOfSwappedMasks},
    {44, "SCPattern44", QOR_SELECT_PAIR_COMPARE " => d = s_mov_b64(#=0:8)", IsNeverTrue},
    {45, "SCPattern45", QOR_SELECT_PAIR_COMPARE " => d = s_mov_b64(#=-1:8)", HasTable<15>},
    {46, "SCPattern46", QOR_SELECT_PAIR_COMPARE " => d = s_mov_b64(c0)", HasTable<12>},
    {47, "SCPattern47", QOR_SELECT_PAIR_COMPARE " => d = s_mov_b64(c1)", HasTable<10>},
    {48, "SCPattern48", QOR_SELECT_PAIR_COMPARE " => d = s_not_b64(c0)", HasTable<3>},
    {49, "SCPattern49", QOR_SELECT_PAIR_COMPARE " => d = s_not_b64(c1)", HasTable<5>},
};
// clang-format on

#undef QOR_SELECT_PAIR_COMPARE

}  // namespace

std::span<const SCPatternRule> SelectPairCompareRules() { return kRules; }

}  // namespace qor::sc
