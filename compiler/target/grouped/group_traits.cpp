/*
 * Answers questions about how an instruction may be grouped, from its opcode number and, where
 * that is not enough, from its register types and flags. Opcode ranges are listed per trait and
 * expanded once into bit sets, which HasGroupTrait tests. The predicates after it combine those
 * traits with operand types, so they need the instruction and not just its opcode.
 */
#include "compiler/target/grouped/group_traits.h"

#include <bitset>
#include <initializer_list>

#include "compiler/ir/inst.h"
#include "compiler/ir/reg_types.h"

namespace qor::sc {
namespace {

// Both ends are included. The one-argument constructor is implicit so that a bare number can stand
// in a list. Nesting matters: {47, 105} as a row's whole list is two single opcodes, while {103,
// 104} inside a list is a range.
struct OpRange {
  u16 first;
  u16 last;
  constexpr OpRange(u16 op) : first(op), last(op) {}
  constexpr OpRange(u16 first, u16 last) : first(first), last(last) {}
};

// `ops` refers to an array it does not own, which lives as long as the row, so rows belong in
// static storage.
struct TraitRow {
  GroupTrait trait;
  std::initializer_list<OpRange> ops;
};

// clang-format off
const TraitRow kTraitRows[] = {
    {GroupTrait::OutputClauseEnd, {47, 105}},
    {GroupTrait::RingClauseEnd, {273}},
    {GroupTrait::GroupExclusive, {42, {103, 104}, 161, {189, 190}}},
    {GroupTrait::SpecialLoad, {135}},
    {GroupTrait::NoScalarSplit, {136}},
    {GroupTrait::ResourceFetch, {373, {472, 473}}},
    {GroupTrait::XSlotOnly, {{396, 431}, {518, 523}, {605, 635}, {674, 675}, {787, 798}, {848, 849}, {892, 903}}},
    {GroupTrait::NoReservedGroup, {{399, 415}, {522, 523}, {606, 620}, {787, 789}, {793, 795}, {892, 897}}},
    {GroupTrait::LongLatency, {{396, 398}, {518, 521}, 605}},
    {GroupTrait::Restart, {{107, 123}, {155, 158}, {166, 167}, {276, 300}, {305, 306}, 308, {310, 347}, {352, 357},
                           {371, 372}, 374, 389, {392, 393}, 395, {467, 468}, {475, 511}, {562, 585}, {636, 666},
                           {676, 677}, 743, {753, 764}, {799, 810}, {880, 891}}},
    {GroupTrait::ChainProducer, {{17, 19}, 22, 24, 52, 179}},
    {GroupTrait::ChainConsumer, {{17, 19}, 52, 179}},
    {GroupTrait::ForcedClause, {174, 271, 301, 303, {375, 388}, 394, 474, {514, 515}, 592, {783, 785}, 879}},
    {GroupTrait::FirstStandalone, {{375, 388}, 474, {514, 515}, {783, 785}, 879}},
    {GroupTrait::SecondStandalone, {394}},
    {GroupTrait::RestrictedModifiers, {{392, 393}, 395, {475, 511}, {636, 666}, {676, 677}, 743, {799, 810},
                                       {880, 891}}},
    {GroupTrait::FourthFormResource, {107, {295, 300}, 308, {354, 355}}},
    {GroupTrait::MemoryFetch, {371, 372, 374, 389}},
    {GroupTrait::ResourceLoad, {374}},
};
// clang-format on

constexpr u32 kNumGroupTraits = u32(GroupTrait::ResourceLoad) + 1;

// One bit per opcode for each trait. The size counts on ResourceLoad being the last trait, and
// std::bitset::set throws for an opcode of kNumIrOps or more.
struct TraitTable {
  std::bitset<kNumIrOps> bits[kNumGroupTraits];
  TraitTable() {
    for (const TraitRow& row : kTraitRows) {
      for (const OpRange range : row.ops) {
        for (u32 op = range.first; op <= range.last; ++op) bits[u32(row.trait)].set(op);
      }
    }
  }
};

}  // namespace

bool HasGroupTrait(IrOp op, GroupTrait trait) {
  // Built on the first call and shared by later ones. The range test comes first because
  // std::bitset::test throws on a number beyond the set.
  static const TraitTable table;
  const u32 number = ToUnderlying(op);
  return number < kNumIrOps && table.bits[u32(trait)].test(number);
}

bool EndsClause(const SCInst& inst) {
  return HasGroupTrait(inst.Opcode(), GroupTrait::OutputClauseEnd) ||
         HasGroupTrait(inst.Opcode(), GroupTrait::RingClauseEnd);
}

// The opcode trait alone does not decide: the same trait also serves IsQueueOperation, which looks
// at the source type instead.
bool IsConstantDeclaration(const SCInst& inst) {
  return HasGroupTrait(inst.Opcode(), GroupTrait::SpecialLoad) &&
         (inst.DstType() == RegType::Kc || inst.DstType() == RegType::KcAl);
}

bool IsWindowDeclaration(const SCInst& inst) { return inst.Is(IrOp::SymbolDef) && inst.DstType() == RegType::Ck; }

bool IsQueueOperation(const SCInst& inst) {
  return inst.Has(OpTrait::LdsRead) || inst.Has(OpTrait::LdsWrite) ||
         (HasGroupTrait(inst.Opcode(), GroupTrait::SpecialLoad) && inst.GetSrcType(1) == RegType::Lds);
}

bool IsKill(const SCInst& inst) { return inst.Has(OpTrait::Kill) && inst.DstType() == RegType::Kill; }

bool WidensOneValue(IrOp op) { return op == IrOp::FToD || op == IrOp::IToD || op == IrOp::UToD; }

// Joins the channels written along the chain of extra sources: a value writing y whose extra
// source writes x holds xy. The chain must end in null.
ChannelSet HeldChannels(const SCInst& value) {
  ChannelSet held;
  for (const SCInst* member = &value; member; member = member->GetExtraSrcDef()) held |= member->WrittenChannels();
  return held;
}

// A move takes the literal's own kind, whereas an integer operation reads any literal as an
// integer.
bool ReadsLiteralAsInteger(const SCInst& reader, const LiteralComponent& component) {
  return (reader.Has(OpTrait::MoveLike) && component.kind == LiteralKind::Integer) || reader.Has(TargetOpFlag::Integer);
}

}  // namespace qor::sc
