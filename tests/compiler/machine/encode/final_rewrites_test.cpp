// The last rewrites before the wait counts: memory ordering and the vertex stage's fetch call.
#include "compiler/machine/encode/final_rewrites.h"

#include "compiler/machine/ir/user_data_id.h"
#include "tests/compiler/machine/encode/encode_fixture.h"

namespace qor::test {
namespace {

using testing::ElementsAre;

// The block as opcodes, a drained one marked with '*', a coherent access with '+'.
std::vector<std::string> Describe(const SCMachineBlock* block, const SCMachineInstSet& drainsVm) {
  std::vector<std::string> out;
  // The walk is in block order, so instructions that a pass inserted show up where it put them.
  for (const SCMachineInst* const inst : block->Insts()) {
    std::string text(InfoOf(inst->Opcode()).name);
    // Only buffer and flat accesses are asked for glc, so the shared-memory rows show no '+'. The
    // '+' is appended before the '*', and an expected string must keep that order, as in
    // "buffer_load_dword+*".
    if (const auto* const buffer = inst->As<SCMachineInstBuffer>(); buffer && buffer->glc) text += "+";
    if (const auto* const flat = inst->As<SCMachineInstFlatAddress>(); flat && flat->glc) text += "+";
    if (drainsVm.Contains(inst)) text += "*";
    out.push_back(text);
  }
  return out;
}

// Each row lowers a block that holds one access and compares the whole block, so a missing, extra
// or misplaced instruction fails it. A device load with Relaxed ordering only becomes coherent, a
// release store is marked as drained, and an acquire load is also followed by a cache
// invalidation. An ordering that does not apply to the access, such as Release on a load, leaves
// it plain.
TEST(MemoryOrdering, EachAccessGetsTheWaitsAndInvalidationsOfItsOrdering) {
  using enum MemoryOrdering;
  struct Case {
    MachineOp op;
    MemoryScope scope;
    MemoryOrdering ordering;
    // The option moves the wait behind the access. A device buffer atomic with Acquire is drained
    // without it and unmarked with it, while a release store gains a drained fence after it.
    bool waitsAfterRelease;
    std::vector<std::string> expected;
  };
  constexpr MemoryScope kDevice = MemoryScope::Device;
  constexpr MemoryScope kSystem = MemoryScope::System;
  // The kinds of memory differ in detail. The invalidation after a shared-memory read is not
  // marked as drained, and system scope leaves such an access plain. A flat atomic with Acquire
  // ends in one more fence than the buffer atomic does.
  const Case cases[] = {
      {BufferLoadDword, MemoryScope::Group, Acquire, false, {"buffer_load_dword"}},
      {BufferLoadDword, kDevice, MemoryOrdering::None, false, {"buffer_load_dword"}},
      {BufferLoadDword, kDevice, Relaxed, false, {"buffer_load_dword+"}},
      {BufferLoadDword, kSystem, Acquire, false, {"buffer_load_dword+*", "buffer_wbinvl1_vol*"}},
      {BufferLoadDword, kDevice, Acquire, true, {"buffer_load_dword+", "buffer_wbinvl1_vol*"}},
      {BufferLoadDword, kDevice, Release, false, {"buffer_load_dword"}},
      {BufferStoreDword, kDevice, Release, false, {"buffer_store_dword*"}},
      {BufferStoreDword, kDevice, Release, true, {"buffer_store_dword*", "fence*"}},
      {BufferStoreDword, kDevice, Acquire, false, {"buffer_store_dword"}},
      {BufferAtomicU32, kDevice, Acquire, false, {"buffer_atomic_u32*", "buffer_wbinvl1_vol*"}},
      {BufferAtomicU32, kDevice, Acquire, true, {"buffer_atomic_u32", "buffer_wbinvl1_vol*"}},
      {BufferAtomicU32, kDevice, Release, true, {"buffer_atomic_u32*", "fence*"}},
      {BufferAtomicU32, kDevice, AcquireRelease, true, {"buffer_atomic_u32*", "buffer_wbinvl1_vol*"}},
      {FlatLoadDword, kDevice, Relaxed, false, {"flat_load_dword+"}},
      {FlatLoadDword, kDevice, Acquire, true, {"flat_load_dword+", "buffer_wbinvl1_vol*"}},
      {FlatStoreDword, kDevice, Release, false, {"flat_store_dword*"}},
      {FlatAtomicU32, kDevice, Acquire, false, {"flat_atomic_u32*", "buffer_wbinvl1_vol*", "fence*"}},
      {FlatAtomicU32, kDevice, Acquire, true, {"flat_atomic_u32", "buffer_wbinvl1_vol*", "fence*"}},
      {FlatAtomicU32, kDevice, Release, true, {"flat_atomic_u32*", "fence*"}},
      {FlatAtomicU32, kDevice, AcquireRelease, false, {"flat_atomic_u32*", "buffer_wbinvl1_vol*"}},
      {FlatAtomicU32, kDevice, AcquireRelease, true, {"flat_atomic_u32", "buffer_wbinvl1_vol*"}},
      {Fence, kDevice, Acquire, false, {"fence", "buffer_wbinvl1_vol*"}},
      {Fence, kDevice, Release, false, {"fence*"}},
      {Fence, kSystem, AcquireRelease, false, {"fence", "buffer_wbinvl1_vol*"}},
      {Fence, kDevice, Relaxed, false, {"fence"}},
      {DsReadB32, kDevice, Acquire, false, {"ds_read_b32*", "buffer_wbinvl1_vol"}},
      {DsReadB32, kDevice, Acquire, true, {"ds_read_b32", "buffer_wbinvl1_vol"}},
      {DsReadB32, kSystem, Acquire, false, {"ds_read_b32"}},
      {DsWriteB32, kDevice, Release, false, {"ds_write_b32*"}},
      {DsWriteB32, kSystem, Release, false, {"ds_write_b32"}},
      {DsWrxchgRtnB32, kDevice, AcquireRelease, false, {"ds_wrxchg_rtn_b32*", "buffer_wbinvl1_vol"}},
      {DsWrxchgRtnB32, kDevice, Release, true, {"ds_wrxchg_rtn_b32*"}},
  };
  for (const Case& c : cases) {
    // Scope and ordering print as numbers. The suffix tells apart rows that differ only in the
    // option, such as the two release stores.
    SCOPED_TRACE(testing::Message() << InfoOf(c.op).name << " " << ToUnderlying(c.scope) << " "
                                    << ToUnderlying(c.ordering) << (c.waitsAfterRelease ? " waiting" : ""));
    // A new fixture for each row keeps the option and the inserted instructions of one row out of
    // the next.
    MachineIrFixture f(15);
    if (c.waitsAfterRelease) f.compiler->Options().Set(Option::WaitAfterRelease);
    // The access has neither result nor operands, since the row varies only its opcode, scope and
    // ordering. A fence goes through the same cast, as it carries these two fields as well.
    auto& access = f.b.EmitVoid(c.op)->Cast<SCMachineInstMemory>();
    access.scope = c.scope;
    access.ordering = c.ordering;
    // The set starts empty, so every '*' in the description comes from the lowering.
    SCMachineInstSet drainsVm(f.compiler->PassArena());
    LowerMemoryOrdering(f.cfg, drainsVm);
    EXPECT_EQ(Describe(f.entry, drainsVm), c.expected);
  }
}

// The fetch code's address and the vertex buffers lead the entry block; the call follows them, or the instruction
// named as its place.
TEST(VertexEntryCall, FollowsTheInputsOrTheNamedInstruction) {
  for (const bool anchored : {false, true}) {
    SCOPED_TRACE(anchored ? "anchored" : "after the inputs");
    MachineIrFixture f(15, SCStage::Vertex);
    // The inputs are emitted behind two moves, so the expected order holds only if the pass brings
    // them to the front.
    f.b.EmitTo(V(0), VMovB32, 0);
    SCMachineInst* const named = f.b.EmitTo(V(1), VMovB32, 1);
    // The input kind tells the two inputs apart: s[4:5] holds the address of the fetch code, and
    // s6 the vertex buffer table.
    f.b.EmitTo(S(4, 2), InitOpnd)->Cast<SCMachineInstInitValue>().inputKind = ToUnderlying(UserDataId::FetchShader);
    f.b.EmitTo(S(6), InitOpnd)->Cast<SCMachineInstInitValue>().inputKind = ToUnderlying(UserDataId::VertexBufferTable);
    f.b.EmitTo(V(2), VMovB32, 2);
    if (anchored) f.compiler->shader.vertexEntryAnchor = named;
    InsertVertexEntryCall(f.cfg);
    std::vector<std::string> order;
    for (const SCMachineInst* const inst : f.entry->Insts()) order.emplace_back(InfoOf(inst->Opcode()).name);
    if (anchored) {
      EXPECT_THAT(order, ElementsAre("init_opnd", "init_opnd", "v_mov_b32", "v_mov_b32", "s_swappc_b64", "v_mov_b32"));
    } else {
      EXPECT_THAT(order, ElementsAre("init_opnd", "init_opnd", "s_swappc_b64", "v_mov_b32", "v_mov_b32", "v_mov_b32"));
    }
    // The opcode names cannot tell one move from another, so the anchored call is looked up from
    // the named instruction itself. Otherwise it is the third instruction, behind the two inputs.
    const SCMachineInst* const call = anchored ? named->Next() : f.entry->GetFirstInst()->Next()->Next();
    // The checks below read the call's operands, so the test stops here if another instruction is
    // in its place.
    ASSERT_TRUE(call->Is(SSwappcB64));
    // Destination and source are the same pair: s_swappc_b64 jumps to the address in s[4:5] and
    // leaves the return address there.
    EXPECT_EQ(call->GetDstRegister(), 4);
    EXPECT_EQ(call->GetDst()->Dwords(), 2u);
    EXPECT_EQ(call->GetSrc(0)->reg, 4);
    EXPECT_EQ(call->Block(), f.entry);
  }
}

// EXEC takes the live mask that the first export with one carries, before that export; an end of the program before
// it leaves the block alone.
TEST(ExportExecMask, ComesFromTheFirstExportThatCarriesTheLiveMask) {
  for (const bool endsFirst : {false, true}) {
    SCOPED_TRACE(endsFirst ? "ends first" : "exports first");
    MachineIrFixture f(15, SCStage::Pixel);
    MachineBuilder b = MachineBuilder::AtEnd(f.exit);
    const MachineReg target = MachineReg::Of(OperandKind::ColorExport, 0);
    // This export has no fifth source and so no live mask; the pass has to go past it.
    b.EmitTo(target, Exp, V(0), V(1), V(2), V(3));
    if (endsFirst) b.EmitVoid(SEndpgm);
    b.EmitTo(target, Exp, V(0), V(1), V(2), V(3), S(8, 2));
    // The second mask is in another pair, so the check for s8 below shows that the first one was
    // taken.
    b.EmitTo(target, Exp, V(0), V(1), V(2), V(3), S(10, 2));
    if (!endsFirst) b.EmitVoid(SEndpgm);
    ApplyExportExecMask(f.cfg);
    std::vector<std::string> order;
    for (const SCMachineInst* const inst : f.exit->Insts()) order.emplace_back(InfoOf(inst->Opcode()).name);
    if (endsFirst) {
      EXPECT_THAT(order, ElementsAre("exp", "s_endpgm", "exp", "exp"));
      // No move was inserted in this case, so there is nothing for the checks below to look at.
      continue;
    }
    EXPECT_THAT(order, ElementsAre("exp", "s_mov_b64", "exp", "exp", "s_endpgm"));
    // The move is second: behind the export without a mask and directly before the first that has
    // one.
    const SCMachineInst* const move = f.exit->GetFirstInst()->Next();
    EXPECT_EQ(move->GetDstKind(), OperandKind::Exec);
    EXPECT_EQ(move->GetSrc(0)->reg, 8);
    EXPECT_EQ(move->GetSrc(0)->Dwords(), 2u);
  }
}

}  // namespace
}  // namespace qor::test
