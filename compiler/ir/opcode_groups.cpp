/*
 * Sorts resource opcodes into families and maps an indexed access to its direct counterpart. Two
 * constant tables pair the forms, one for samples, gathers and the level query, the other for
 * loads and information queries. The tests for indexed accesses and the mapping all search these
 * tables, so a new row changes the membership and the mapping together. The compare and
 * explicit-level families are opcode lists of their own, which a new row does not extend. The
 * families overlap: SampleCLIndexed is an indexed sample, a compare sample and an explicit-level
 * sample at once.
 */
#include "compiler/ir/opcode_groups.h"

#include <algorithm>
#include <iterator>

#include "compiler/ir/inst.h"

namespace qor::sc {
namespace {

using enum IrOp;

// An access whose resource comes from an index source, and the same access with the resource in its payload.
struct IndexedForm {
  // The search key. It must be unique in its table, because the first match wins.
  IrOp indexed;
  IrOp direct;
};

// clang-format off
constexpr IndexedForm kIndexedSamples[] = {
    {SampleIndexed,                 Sample},
    {SampleBPackedIndexed,          SampleBPacked},
    {SampleDIndexed,                SampleD},
    {SampleLIndexed,                SampleL},
    {SampleLzIndexed,               SampleLz},
    {SampleCPackedIndexed,          SampleCPacked},
    {SampleCLzPackedIndexed,        SampleCLzPacked},
    {SampleCLPackedIndexed,         SampleCLPacked},
    {SampleCDPackedIndexed,         SampleCDPacked},
    {SampleCBPackedIndexed,         SampleCBPacked},
    {SampleOffsetIndexed,           SampleOffset},
    {SampleBOffsetIndexed,          SampleBOffset},
    {SampleDOffsetIndexed,          SampleDOffset},
    {SampleLOffsetIndexed,          SampleLOffset},
    {SampleCOffsetIndexed,          SampleCOffset},
    {SampleCLzOffsetIndexed,        SampleCLzOffset},
    {SampleCLOffsetIndexed,         SampleCLOffset},
    {SampleCDOffsetIndexed,         SampleCDOffset},
    {SampleCBOffsetIndexed,         SampleCBOffset},
    {GatherIndexed,                 Gather},
    {GatherOffsetIndexed,           GatherOffset},
    {GatherCPackedIndexed,          GatherCPacked},
    {GatherCOffsetPackedIndexed,    GatherCOffsetPacked},
    {GetLodIndexed,                 GetLod},
    {SampleBIndexed,                SampleB},
    {SampleCIndexed,                SampleC},
    {SampleCDIndexed,               SampleCD},
    {SampleCLIndexed,               SampleCL},
    {SampleCLzIndexed,              SampleCLz},
    {SampleCBIndexed,               SampleCB},
    {GatherCIndexed,                GatherC},
    {GatherCLzIndexed,              GatherCLz},
    {GatherCOffsetIndexed,          GatherCOffset},
    {GatherCLzOffsetIndexed,        GatherCLzOffset},
    {GatherBIndexed,                GatherB},
    {GatherBOffsetIndexed,          GatherBOffset},
    {GatherBPackedIndexed,          GatherBPacked},
    {GatherBOffsetPackedIndexed,    GatherBOffsetPacked},
    {GatherLIndexed,                GatherL},
    {GatherLOffsetIndexed,          GatherLOffset},
    {GatherCLzPackedIndexed,        GatherCLzPacked},
    {GatherCLzOffsetPackedIndexed,  GatherCLzOffsetPacked},
};

// Kept apart from the samples because InOpcodeGroupB and InOpcodeGroupC each answer from one
// table. A row moved between them changes both answers, though not the result of
// GetStaticIndexOpcode.
constexpr IndexedForm kIndexedLoads[] = {
    {ImageLoadIndexed,         ImageLoad},
    {BufferLoadIndexed,        BufferLoad},
    {RawLoadIndexed,           RawLoad},
    {StructuredLoadIndexed,    StructuredLoad},
    {ResInfoIndexed,           ResInfo},
    {SampleInfoIndexed,        SampleInfo},
    {BufferInfoIndexed,        BufferInfo},
    {FragmentMaskLoadIndexed,  FragmentMaskLoad},
};
// clang-format on

template <size_t N>
const IndexedForm* FindForm(const IndexedForm (&forms)[N], IrOp op) {
  // The search compares the indexed column alone, so a direct opcode such as Sample finds no row.
  const auto* const form =
      std::find_if(std::begin(forms), std::end(forms), [&](const IndexedForm& each) { return each.indexed == op; });
  // The end pointer becomes null here, so that callers can test the result as a condition.
  return form == std::end(forms) ? nullptr : form;
}

}  // namespace

bool InOpcodeGroupB(const SCInst& inst) { return FindForm(kIndexedSamples, inst.Opcode()) != nullptr; }

bool InOpcodeGroupC(const SCInst& inst) { return FindForm(kIndexedLoads, inst.Opcode()) != nullptr; }

// Lists direct and indexed forms alike, and the Extra forms, which have no row in the tables. The
// compare gathers are not members.
bool IsExpandableGroupC(const SCInst& inst) {
  return inst.Is(SampleCPacked, SampleCLzPacked, SampleCLPacked, SampleCDPacked, SampleCBPacked, SampleCOffset,
                 SampleCLzOffset, SampleCLOffset, SampleCDOffset, SampleCBOffset, SampleCExtra, SampleCLzExtra,
                 SampleCLExtra, SampleCDExtra, SampleCBExtra, SampleCPackedIndexed, SampleCLzPackedIndexed,
                 SampleCLPackedIndexed, SampleCDPackedIndexed, SampleCBPackedIndexed, SampleCOffsetIndexed,
                 SampleCLzOffsetIndexed, SampleCLOffsetIndexed, SampleCDOffsetIndexed, SampleCBOffsetIndexed, SampleC,
                 SampleCIndexed, SampleCD, SampleCDIndexed, SampleCL, SampleCLz, SampleCLIndexed, SampleCLzIndexed,
                 SampleCB, SampleCBIndexed);
}

// Takes plain and compare samples with an explicit level. The Lz forms and the GatherL forms are
// left out.
bool InOpcodeGroupD(const SCInst& inst) {
  return inst.Is(SampleLOld, SampleL, SampleCLPacked, SampleLOffset, SampleCLOffset, SampleLExtra, SampleCLExtra,
                 SampleLIndexed, SampleCLPackedIndexed, SampleLOffsetIndexed, SampleCLOffsetIndexed, SampleCL,
                 SampleCLIndexed);
}

// No indexed opcode is in both tables, so the order of the two searches does not matter.
// SampleLIndexed gives SampleL, BufferLoadIndexed gives BufferLoad, and SampleL itself gives None.
IrOp GetStaticIndexOpcode(IrOp op) {
  if (const IndexedForm* const form = FindForm(kIndexedSamples, op)) return form->direct;
  if (const IndexedForm* const form = FindForm(kIndexedLoads, op)) return form->direct;
  return IrOp::None;
}

}  // namespace qor::sc
