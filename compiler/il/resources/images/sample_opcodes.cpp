// The table of sampling instructions.
#include "compiler/il/resources/images/sample_opcodes.h"

namespace qor::sc {
namespace {

using Op = il::Opcode;
using enum IrOp;

// Describes, with one row per instruction, how a QORIL sample, gather or texel load becomes middle
// IR: the opcode for a fixed resource, the one for an indexed resource, the one with an added
// layer, and the set of sources after the coordinates. FindSampleOp scans the rows and hands out a
// pointer into the table, and the translator takes both its opcode and its operand layout from
// that row. A wrong flag in the last column therefore shifts the operands that are decoded after
// it. None in an opcode column means that there is no such form, as in the indexed column of the
// last five rows.
constexpr SampleSource kReference = SampleSource::Reference, kLod = SampleSource::Lod,
                       kGradients = SampleSource::Gradients, kOffset = SampleSource::Offset;

// clang-format off
constexpr SCSampleOp kSampleOps[] = {
    {Op::Ld,           ImageLoad,        ImageLoadIndexed,        None,           {}},
    {Op::Sample,       Sample,           SampleIndexed,           SampleExtra,    {}},
    {Op::SampleB,      SampleB,          SampleBIndexed,          SampleBExtra,   kLod},
    {Op::SampleD,      SampleD,          SampleDIndexed,          SampleDExtra,   kGradients},
    {Op::SampleL,      SampleL,          SampleLIndexed,          SampleLExtra,   kLod},
    {Op::SampleC,      SampleC,          SampleCIndexed,          SampleCExtra,   kReference},
    {Op::SampleCLz,    SampleCLz,        SampleCLzIndexed,        SampleCLzExtra, kReference},
    {Op::Gather4,      Gather,           GatherIndexed,           GatherExtra,    {}},
    {Op::Lod,          GetLod,           GetLodIndexed,           None,           {}},
    {Op::SampleCL,     SampleCL,         SampleCLIndexed,         SampleCLExtra,  kReference | kLod},
    {Op::SampleCD,     SampleCD,         SampleCDIndexed,         SampleCDExtra,  kReference | kGradients},
    {Op::SampleCB,     SampleCB,         SampleCBIndexed,         SampleCBExtra,  kReference | kLod},
    {Op::Gather4C,     GatherC,          GatherCIndexed,          None,           kReference},
    {Op::Gather4Po,    GatherOffset,     GatherOffsetIndexed,     None,           kOffset},
    {Op::Gather4PoC,   GatherCOffset,    GatherCOffsetIndexed,    None,           kReference | kOffset},
    {Op::LdFetch,      FragmentMaskLoad, FragmentMaskLoadIndexed, None,           {}},
    {Op::Gather4B,     GatherB,          GatherBIndexed,          None,           kLod},
    {Op::Gather4PoB,   GatherBOffset,    GatherBOffsetIndexed,    None,           kLod | kOffset},
    {Op::Gather4L,     GatherL,          GatherLIndexed,          None,           kLod},
    {Op::Gather4PoL,   GatherLOffset,    GatherLOffsetIndexed,    None,           kLod | kOffset},
    {Op::Gather4CLz,   GatherCLz,        GatherCLzIndexed,        None,           kReference},
    {Op::Gather4PoCLz, GatherCLzOffset,  GatherCLzOffsetIndexed,  None,           kReference | kOffset},
    {Op::SamplePo,     SampleOffset,     SampleOffsetIndexed,     None,           kOffset},
    {Op::SamplePoB,    SampleBOffset,    SampleBOffsetIndexed,    None,           kLod | kOffset},
    {Op::SamplePoD,    SampleDOffset,    SampleDOffsetIndexed,    None,           kGradients | kOffset},
    {Op::SamplePoL,    SampleLOffset,    SampleLOffsetIndexed,    None,           kLod | kOffset},
    {Op::SamplePoC,    SampleCOffset,    SampleCOffsetIndexed,    None,           kReference | kOffset},
    {Op::SamplePoCLz,  SampleCLzOffset,  SampleCLzOffsetIndexed,  None,           kReference | kOffset},
    {Op::SamplePoCL,   SampleCLOffset,   SampleCLOffsetIndexed,   None,           kReference | kLod | kOffset},
    {Op::SamplePoCD,   SampleCDOffset,   SampleCDOffsetIndexed,   None,           kReference | kGradients | kOffset},
    {Op::SamplePoCB,   SampleCBOffset,   SampleCBOffsetIndexed,   None,           kReference | kLod | kOffset},
    {Op::SampleOld,    Sample,           None,                    None,           {}},
    {Op::SampleBOld,   SampleBPacked,    None,                    None,           kLod},
    {Op::SampleDOld,   SampleDOld,       None,                    None,           kGradients},
    {Op::LdOld,        ImageLoadOld,     None,                    None,           {}},
    {Op::Op97,         Op115,            None,                    None,           {}},
};
// clang-format on

}  // namespace

// The pointer leads into a constexpr table, so it stays valid for the whole run and needs no
// owner; SampleTranslator keeps a reference to the row. For SamplePoCL the row lists reference,
// lod and offset, so the translator reads these from operands 1, 2 and 3, after the coordinates in
// operand 0.
const SCSampleOp* FindSampleOp(il::Opcode opcode) {
  for (const SCSampleOp& row : kSampleOps) {
    // Each opcode stands in one row, so the order of the rows does not matter, and a second row
    // for the same opcode would never be reached. The middle-IR opcodes are not unique in this
    // way: Sample and SampleOld both give IrOp::Sample.
    if (row.opcode == opcode) return &row;
  }
  return nullptr;
}

}  // namespace qor::sc
