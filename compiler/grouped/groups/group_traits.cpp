/*
 * Answers yes-or-no questions about how an instruction behaves in groups and clauses, and works
 * out which channels a value holds. Static rows of opcode ranges are expanded once into a table
 * with one bit per trait and opcode, and HasGroupTrait reads that table. An opcode alone does not
 * settle some questions, so predicates built on the lookup also check register types or descriptor
 * flags. HeldChannels does not use the table: it follows a value back through the earlier values
 * it extends. Nothing here changes an instruction, and the table stays constant once built.
 */
#include "compiler/grouped/groups/group_traits.h"

#include <bitset>
#include <initializer_list>

#include "compiler/ir/inst.h"
#include "compiler/ir/opcode_ranges.h"
#include "compiler/ir/reg_types.h"

namespace qor::sc {
namespace {

// One trait with the opcodes that carry it. A lone opcode stands for a range of one, and both ends
// of a range belong to it.
struct TraitRow {
  GroupTrait trait;
  std::initializer_list<IrOpRange> ops;
};

// Ranges follow the numeric order of IrOp, so an opcode inserted between two ends of a range takes
// on its trait, and reordering the enumeration changes what the rows cover. Row order is
// irrelevant and an opcode may appear under several traits: LdsRead is in XSlotOnly,
// NoReservedGroup does not list it, and LongLatency does.
const TraitRow kTraitRows[] = {
    {GroupTrait::OutputClauseEnd, {{IrOp::Export}, {IrOp::Export105}}},
    {GroupTrait::RingClauseEnd, {IrOp::RingWrite}},
    {GroupTrait::GroupExclusive, {IrOp::Op42, {IrOp::Op103, IrOp::Op104}, IrOp::Op161, {IrOp::Op189, IrOp::Op190}}},
    {GroupTrait::SpecialLoad, {IrOp::SecondaryResult}},
    {GroupTrait::NoScalarSplit, {IrOp::Undefined}},
    {GroupTrait::ResourceFetch, {IrOp::Fence, {IrOp::ReadClock, IrOp::ReadRealTime}}},
    {GroupTrait::XSlotOnly,
     {{IrOp::LdsRead, IrOp::LdsCompareExchange},
      {IrOp::LdsReadI8, IrOp::LdsWrite16},
      {IrOp::LdsRead64, IrOp::LdsCompareExchange64},
      {IrOp::LdsWrap, IrOp::LdsConditionalExchange},
      {IrOp::LdsAtomic787, IrOp::LdsDCompareExchange},
      {IrOp::LdsAppend, IrOp::LdsConsume},
      {IrOp::LdsAtomicU32, IrOp::LdsAtomicReturnF64}}},
    {GroupTrait::NoReservedGroup,
     {{IrOp::LdsWrite, IrOp::LdsCompareStore},
      {IrOp::LdsWrite8, IrOp::LdsWrite16},
      {IrOp::LdsWrite64, IrOp::LdsCompareStore64},
      {IrOp::LdsAtomic787, IrOp::LdsFCompareStore},
      {IrOp::LdsAtomic793, IrOp::LdsDCompareStore},
      {IrOp::LdsAtomicU32, IrOp::LdsAtomicF64}}},
    {GroupTrait::LongLatency, {{IrOp::LdsRead, IrOp::Lds398}, {IrOp::LdsReadI8, IrOp::LdsReadU16}, IrOp::LdsRead64}},
    {GroupTrait::Restart,
     {{IrOp::LoadVertexInput, IrOp::SampleDOld},
      {IrOp::DerivX, IrOp::Op158},
      {IrOp::SampleLOld, IrOp::Op167},
      {IrOp::ImageLoad, IrOp::StructuredLoadIndexed},
      {IrOp::ResInfo, IrOp::ResInfoIndexed},
      IrOp::LoadIndexedConstant,
      {IrOp::SampleExtra, IrOp::GatherCOffsetPackedIndexed},
      {IrOp::SampleInfo, IrOp::GetLodIndexed},
      {IrOp::ShareRead, IrOp::ShareWrite},
      IrOp::UavLoad,
      IrOp::Op389,
      {IrOp::GdsAppend, IrOp::GdsConsume},
      IrOp::TessFactorWrite,
      {IrOp::FragmentMaskLoad, IrOp::FragmentMaskLoadIndexed},
      {IrOp::GdsRead, IrOp::GdsWrite16},
      {IrOp::SampleB, IrOp::GatherBOffsetIndexed},
      {IrOp::GdsRead64, IrOp::GdsCompareExchange64},
      {IrOp::GdsWrap, IrOp::GdsConditionalExchange},
      IrOp::GdsOrderedCount,
      {IrOp::GatherBPacked, IrOp::GatherCLzOffsetPackedIndexed},
      {IrOp::GdsAtomic799, IrOp::GdsDCompareExchange},
      {IrOp::GdsAtomicU32, IrOp::GdsAtomicReturnF64}}},
    {GroupTrait::ChainProducer,
     {{IrOp::FAdd, IrOp::FMadLegacy}, IrOp::FMaxLegacy, IrOp::FMinLegacy, IrOp::FMul52, IrOp::FMul}},
    {GroupTrait::ChainConsumer, {{IrOp::FAdd, IrOp::FMadLegacy}, IrOp::FMul52, IrOp::FMul}},
    {GroupTrait::ForcedClause,
     {IrOp::StoreArray,
      IrOp::Emit,
      IrOp::Cut,
      IrOp::EmitThenCut,
      {IrOp::UavStore, IrOp::Uav388},
      IrOp::SpecialValues,
      IrOp::Uav474,
      {IrOp::UavAtomic514, IrOp::UavAtomic515},
      IrOp::GwsBarrier,
      {IrOp::UavAtomicFMin, IrOp::UavFCompareExchange},
      IrOp::UavAtomic}},
    {GroupTrait::FirstStandalone,
     {{IrOp::UavStore, IrOp::Uav388},
      IrOp::Uav474,
      {IrOp::UavAtomic514, IrOp::UavAtomic515},
      {IrOp::UavAtomicFMin, IrOp::UavFCompareExchange},
      IrOp::UavAtomic}},
    {GroupTrait::SecondStandalone, {IrOp::SpecialValues}},
    {GroupTrait::RestrictedModifiers,
     {{IrOp::GdsAppend, IrOp::GdsConsume},
      IrOp::TessFactorWrite,
      {IrOp::GdsRead, IrOp::GdsWrite16},
      {IrOp::GdsRead64, IrOp::GdsCompareExchange64},
      {IrOp::GdsWrap, IrOp::GdsConditionalExchange},
      IrOp::GdsOrderedCount,
      {IrOp::GdsAtomic799, IrOp::GdsDCompareExchange},
      {IrOp::GdsAtomicU32, IrOp::GdsAtomicReturnF64}}},
    {GroupTrait::FourthFormResource,
     {IrOp::LoadVertexInput,
      {IrOp::BufferLoad, IrOp::StructuredLoadIndexed},
      IrOp::LoadIndexedConstant,
      {IrOp::BufferInfo, IrOp::BufferInfoIndexed}}},
    {GroupTrait::MemoryFetch, {IrOp::ShareRead, IrOp::ShareWrite, IrOp::UavLoad, IrOp::Op389}},
    {GroupTrait::ResourceLoad, {IrOp::UavLoad}},
};

// Counts on ResourceLoad being the last enumerator, with number 18, which gives 19 traits. A trait
// added after it would index past the end of the table unless this line names the new last one.
constexpr u32 kNumGroupTraits = u32(GroupTrait::ResourceLoad) + 1;

// Bits start out clear, so an opcode that no row names has no trait. Setting a bit twice is
// harmless, which lets ranges within a row overlap.
struct TraitTable {
  std::bitset<kNumIrOps> bits[kNumGroupTraits];
  TraitTable() {
    for (const TraitRow& row : kTraitRows) {
      for (const IrOpRange range : row.ops) {
        // The loop includes the last opcode. Each number must be below kNumIrOps, as bitset::set
        // throws for a position out of range.
        for (u32 op = ToUnderlying(range.first); op <= ToUnderlying(range.last); ++op) bits[u32(row.trait)].set(op);
      }
    }
  }
};

}  // namespace

bool HasGroupTrait(IrOp op, GroupTrait trait) {
  // Built on the first call, under the language's thread-safe initialization of local statics;
  // later calls only test a bit.
  static const TraitTable table;
  const u32 number = ToUnderlying(op);
  // The bound is tested first because bitset::test throws beyond its size; an opcode number
  // outside the table simply has no trait. The trait itself is not checked.
  return number < kNumIrOps && table.bits[u32(trait)].test(number);
}

bool EndsClause(const SCInst& inst) {
  return HasGroupTrait(inst.Opcode(), GroupTrait::OutputClauseEnd) ||
         HasGroupTrait(inst.Opcode(), GroupTrait::RingClauseEnd);
}

// The destination type is needed because the same SpecialLoad opcode also serves other registers,
// such as the queue read that FillsQueue recognizes by its source.
bool IsConstantDeclaration(const SCInst& inst) {
  return HasGroupTrait(inst.Opcode(), GroupTrait::SpecialLoad) &&
         (inst.DstType() == RegType::Kc || inst.DstType() == RegType::KcAl);
}

bool IsWindowDeclaration(const SCInst& inst) { return inst.Is(IrOp::SymbolDef) && inst.DstType() == RegType::Ck; }

// For the SpecialLoad form it is the type of source 1 that decides, not the destination as in
// IsConstantDeclaration.
bool FillsQueue(const SCInst& inst) {
  return inst.Has(OpTrait::LdsRead) ||
         (HasGroupTrait(inst.Opcode(), GroupTrait::SpecialLoad) && inst.GetSrcType(1) == RegType::Lds);
}

bool IsQueueOperation(const SCInst& inst) { return FillsQueue(inst) || inst.Has(OpTrait::LdsWrite); }

// The trait alone is not enough: an instruction with it whose destination is of another type gives
// false.
bool IsKill(const SCInst& inst) { return inst.Has(OpTrait::Kill) && inst.DstType() == RegType::Kill; }

bool WidensOneValue(IrOp op) { return op == IrOp::FToD || op == IrOp::IToD || op == IrOp::UToD; }

// Takes the union along the chain of extra sources until a member has none. If a value writes x
// and extends one that writes y, which extends one that writes y and z, the result is xyz.
ChannelSet HeldChannels(const SCInst& value) {
  ChannelSet held;
  for (const SCInst* member = &value; member; member = member->GetExtraSrcDef()) held |= member->WrittenChannels();
  return held;
}

// The component's kind matters for moves only: an instruction flagged Integer gives true even for
// a component of another kind.
bool ReadsLiteralAsInteger(const SCInst& reader, const LiteralComponent& component) {
  return (reader.Has(OpTrait::MoveLike) && component.kind == LiteralKind::Integer) || reader.Has(TargetOpFlag::Integer);
}

bool TakesNegatedInlines(const SCInst& reader) { return !reader.Has(OpTrait::Lds); }

}  // namespace qor::sc
