#include "compiler/ir/opcode_groups.h"

#include <algorithm>
#include <array>

#include "compiler/ir/inst.h"

namespace qor::sc {
namespace {

using enum IrOp;

constexpr std::array kIndexedSamples = {
    SampleIndexed,
    SampleBPackedIndexed,
    SampleDIndexed,
    SampleLIndexed,
    SampleLzIndexed,
    SampleCPackedIndexed,
    SampleCLzPackedIndexed,
    SampleCLPackedIndexed,
    SampleCDPackedIndexed,
    SampleCBPackedIndexed,
    SampleOffsetIndexed,
    SampleBOffsetIndexed,
    SampleDOffsetIndexed,
    SampleLOffsetIndexed,
    SampleCOffsetIndexed,
    SampleCLzOffsetIndexed,
    SampleCLOffsetIndexed,
    SampleCDOffsetIndexed,
    SampleCBOffsetIndexed,
    GatherIndexed,
    GatherOffsetIndexed,
    GatherCPackedIndexed,
    GatherCOffsetPackedIndexed,
    GetLodIndexed,
    SampleBIndexed,
    SampleCIndexed,
    SampleCDIndexed,
    SampleCLIndexed,
    SampleCLzIndexed,
    SampleCBIndexed,
    GatherCIndexed,
    GatherCLzIndexed,
    GatherCOffsetIndexed,
    GatherCLzOffsetIndexed,
    GatherBIndexed,
    GatherBOffsetIndexed,
    GatherBPackedIndexed,
    GatherBOffsetPackedIndexed,
    GatherLIndexed,
    GatherLOffsetIndexed,
    GatherCLzPackedIndexed,
    GatherCLzOffsetPackedIndexed,
};

constexpr std::array kIndexedLoads = {ImageLoadIndexed, BufferLoadIndexed, RawLoadIndexed,    StructuredLoadIndexed,
                                      ResInfoIndexed,   SampleInfoIndexed, BufferInfoIndexed, FragmentMaskLoadIndexed};

template <size_t N>
bool IsOneOf(const std::array<IrOp, N>& ops, IrOp op) {
  return std::find(ops.begin(), ops.end(), op) != ops.end();
}

}  // namespace

bool InOpcodeGroupB(const SCInst& inst) { return IsOneOf(kIndexedSamples, inst.Opcode()); }

bool InOpcodeGroupC(const SCInst& inst) { return IsOneOf(kIndexedLoads, inst.Opcode()); }

}  // namespace qor::sc
