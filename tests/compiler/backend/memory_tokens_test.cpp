// The memory-token pass on machine IR written by hand: scratch address folding, loads of memory that nothing wrote,
// and the scratch memory of a shader that no longer touches it.
#include <gmock/gmock.h>

#include "compiler/backend/passes/memory_tokens.h"
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/result/result_builder.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// entry -> header <-> footer, header -> after -> exit: a loop of depth one in the function, owning its blocks.
struct LoopBlocks {
  SCMachineBlock* header;
  SCMachineBlock* footer;
  SCMachineBlock* after;
};
LoopBlocks AddLoop(test::MachineIrFixture& f) {
  const LoopBlocks loop{f.NewBlock(), f.NewBlock(), f.NewBlock()};
  f.entry->RemoveEdge(f.exit);
  f.entry->AddEdge(loop.header);
  loop.header->AddEdge(loop.footer);
  loop.header->AddEdge(loop.after);
  loop.footer->AddEdge(loop.header);
  loop.after->AddEdge(f.exit);
  SCLoopRegion* const region = f.cfg.NewRegion<SCLoopRegion>(loop.header, loop.after, loop.footer);
  region->parent = f.function;
  region->depth = 1;
  region->ClaimBlocks();
  return loop;
}

// Makes a buffer access a scratch access: at a per-lane address for a negative `at`, else at that constant offset.
SCMachineInst* ScratchAt(SCMachineInst* inst, i32 at) {
  auto* const access = inst->As<SCMachineInstBuffer>();
  access->scratchAccess = true;
  access->idxen = false;
  access->offen = at < 0;
  access->offset = at < 0 ? 0 : u32(at);
  return inst;
}

// A program with a scratch segment of one dword a lane, and the inputs that its scratch accesses take.
struct ScratchProgram : test::MachineIrFixture {
  ScratchProgram() {
    compiler->shader.builder = &builder;
    builder.AddScratchSegment(4, 1);
  }

  SCMachineInstBuffer* Load(MachineSrc address, u32 offsetField, SCMachineInst* token) {
    SCMachineInst* const load = AtByteOffset(b.Emit(BufferLoadDword, address, scratchOffset, descriptor, 0, token));
    auto* const access = load->As<SCMachineInstBuffer>();
    access->scratchAccess = true;
    access->offset = offsetField;
    return access;
  }

  SCShaderResultBuilder builder{compiler};
  SCMachineInst* scratchOffset = Input(MachineReg::NewSgpr());
  SCMachineInst* descriptor = Input(MachineReg::NewSgpr(16));
  SCMachineInst* lane = Input();
  SCMachineInst* token = Input(MachineReg::Of(OperandKind::ScratchToken, 0));
};

struct MemoryTokens : testing::Test, ScratchProgram {};

TEST_F(MemoryTokens, ConstantPartsOfTheAddressMoveIntoTheOffset) {
  SCMachineInst* const four = b.Emit(SMovB32, 4u);
  SCMachineInst* const wide = b.Emit(Merge, lane, lane);
  struct Case {
    const char* what;
    MachineSrc address;
    u32 offsetField;
    SCMachineInst* base;  // Null: a constant address.
    u32 offset;
  };
  const Case cases[] = {
      {"or of constants", b.Emit(VOrB32, 16u, four), 8, nullptr, 28},
      {"and of constants", b.Emit(VAndB32, four, 6u), 0, nullptr, 4},
      {"or with a register", b.Emit(VOrB32, 16u, lane), 0, nullptr, 0},
      {"additions and subtractions", b.Emit(VSubU32, b.Emit(VAddU32, 12u, lane), 4u), 4, lane, 12},
      {"shift by nothing", b.Emit(VLshlB32, lane, 0u), 0, lane, 0},
      {"shift by two", b.Emit(VLshlB32, lane, 2u), 0, nullptr, 0},
      {"64-bit addition", Lo(b.Emit(VAddCoU64, wide, 32u)), 0, lane, 32},  // The low dword of the merge.
      {"64-bit addition of a dword", b.Emit(VAddCoU64, lane, 32u), 0, nullptr, 0},
      {"a constant too far for the field", b.Emit(VMovB32, 4000u), 200, nullptr, 4200},
      {"a base too far for the field", b.Emit(VAddU32, lane, 4000u), 96, nullptr, 0},
      {"a merge of three", Lo(b.Emit(Merge, four, four, four)), 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCMachineInstBuffer* const load = Load(c.address, c.offsetField, token);
    const SCMachineOperand* const before = load->GetSrc(0);
    const bool changed = FoldScratchAddress(*load);
    if (c.base) {
      ASSERT_TRUE(changed) << c.what;
      EXPECT_EQ(load->GetSrc(0)->def, c.base) << c.what;
      EXPECT_EQ(load->GetSrcSlot(0).size, 4) << c.what;
      EXPECT_EQ(load->offset, c.offset) << c.what;
      EXPECT_TRUE(load->offen) << c.what;
    } else if (c.offset >= 4096) {
      ASSERT_TRUE(changed) << c.what;
      EXPECT_EQ(load->GetSrc(0)->value, c.offset) << c.what;
      EXPECT_EQ(load->offset, 0u) << c.what;
      EXPECT_TRUE(load->offen) << c.what;
    } else if (c.offset) {
      ASSERT_TRUE(changed) << c.what;
      EXPECT_TRUE(load->IsSrcImmediate(0)) << c.what;
      EXPECT_EQ(load->offset, c.offset) << c.what;
      EXPECT_FALSE(load->offen) << c.what;
    } else {
      EXPECT_FALSE(changed) << c.what;
      EXPECT_EQ(load->GetSrc(0), before) << c.what;
    }
  }
}

// A walk back through a long chain of additions stops after so many steps, with the offset that it has gathered.
TEST_F(MemoryTokens, AnAddressWalkThroughALongChainStopsWithWhatItGathered) {
  constexpr u32 kChain = 1100;
  std::vector<SCMachineInst*> chain{lane};
  for (u32 i = 0; i < kChain; ++i) chain.push_back(b.Emit(VAddU32, chain.back(), 1u));
  SCMachineInstBuffer* const load = Load(chain.back(), 0, token);
  ASSERT_TRUE(FoldScratchAddress(*load));
  const auto base = std::ranges::find(chain, load->GetSrc(0)->def);
  ASSERT_NE(base, chain.end());
  EXPECT_NE(*base, lane);
  EXPECT_EQ(u32(base - chain.begin()) + load->offset, kChain);
}

// entry -> (left | right) -> join; the address is a phi of what the arms compute.
TEST_F(MemoryTokens, APhiFoldsOnlyWhenEveryIncomingValueAgrees) {
  struct Case {
    const char* what;
    u32 left, right;
    bool leftIsLane;
    bool folds;
  };
  for (const Case& c : {Case{"one constant", 8, 8, false, true}, Case{"two constants", 8, 12, false, false},
                        Case{"a register and a constant", 8, 8, true, false}}) {
    test::MachineIrFixture f;
    SCMachineInst* const lanes = f.Input();
    SCMachineInst* const scratch = f.Input(MachineReg::Of(OperandKind::ScratchToken, 0));
    SCMachineBlock* const left = f.NewBlock();
    SCMachineBlock* const right = f.NewBlock();
    SCMachineBlock* const join = f.NewBlock();
    f.entry->RemoveEdge(f.exit);
    f.entry->AddEdge(left);
    f.entry->AddEdge(right);
    left->AddEdge(join);
    right->AddEdge(join);
    join->AddEdge(f.exit);
    SCMachineInst* const a = c.leftIsLane ? MachineBuilder::AtEnd(left).Emit(VAddU32, lanes, c.left)
                                          : MachineBuilder::AtEnd(left).Emit(VMovB32, c.left);
    SCMachineInst* const bValue = MachineBuilder::AtEnd(right).Emit(VMovB32, c.right);
    MachineBuilder atJoin = MachineBuilder::AtEnd(join);
    SCMachineInst* const phi = atJoin.Emit(Phi, a, bValue);
    SCMachineInst* const load = AtByteOffset(atJoin.Emit(BufferLoadDword, phi, 0, 0, 0, scratch));
    auto* const access = load->As<SCMachineInstBuffer>();
    access->scratchAccess = true;
    access->offset = 4;
    EXPECT_EQ(FoldScratchAddress(*access), c.folds) << c.what;
    if (c.folds) {
      EXPECT_FALSE(access->offen) << c.what;
      EXPECT_EQ(access->offset, c.left + 4) << c.what;
    } else {
      EXPECT_EQ(access->GetSrc(0)->def, phi) << c.what;
    }
  }
}

// The incoming values of a phi fold only when all agree, however many there are; and the walk follows two phis at a
// time, so that of phis of phis of phis of one constant the third is the base.
TEST_F(MemoryTokens, AnAddressWalkFoldsPhisWhoseValuesAllAgreeTwoPhisAtATime) {
  struct Case {
    const char* what;
    std::vector<u32> incoming;
    u32 depth;
    bool folds;
  };
  for (const Case& c :
       {Case{"three that agree", {8, 8, 8}, 1, true}, Case{"three of which one differs", {8, 8, 12}, 1, false},
        Case{"phis of phis", {8, 8}, 2, true}, Case{"phis of phis of phis", {8, 8}, 3, false}}) {
    test::MachineIrFixture f;
    SCMachineInst* const scratch = f.Input(MachineReg::Of(OperandKind::ScratchToken, 0));
    f.entry->RemoveEdge(f.exit);
    SCMachineBlock* top = f.entry;
    SCMachineInst* phi = nullptr;
    for (u32 level = 0; level < c.depth; ++level) {
      SCMachineBlock* const join = f.NewBlock();
      SCMachineInst* const next = SCMachineInst::CreateByOpcode(f.compiler, Phi);
      next->SetNewDst(0, OperandKind::VirtualVgpr, 4);
      for (u32 i = 0; i < c.incoming.size(); ++i) {
        SCMachineBlock* const arm = f.NewBlock();
        top->AddEdge(arm);
        arm->AddEdge(join);
        next->SetSrc(i, phi ? phi->GetDst() : MachineBuilder::AtEnd(arm).Emit(VMovB32, c.incoming[i])->GetDst());
      }
      join->Append(next);
      phi = next;
      top = join;
    }
    top->AddEdge(f.exit);
    SCMachineInst* const load = AtByteOffset(MachineBuilder::AtEnd(top).Emit(BufferLoadDword, phi, 0, 0, 0, scratch));
    auto* const access = load->As<SCMachineInstBuffer>();
    access->scratchAccess = true;
    EXPECT_EQ(FoldScratchAddress(*access), c.folds) << c.what;
    EXPECT_EQ(access->offen, !c.folds) << c.what;
    EXPECT_EQ(access->offset, c.folds ? 8u : 0u) << c.what;
  }
}

// An atomic of scratch memory at a constant offset has no range that the tracker could tell apart; a load there has.
TEST_F(MemoryTokens, AnAtomicHasNoScratchRange) {
  for (const MachineOp opcode : {BufferAtomicCmpswap, BufferLoadDword}) {
    auto* const access = SCMachineInst::CreateByOpcode(compiler, opcode)->As<SCMachineInstBuffer>();
    ASSERT_TRUE(access);
    access->scratchAccess = true;
    access->idxen = false;
    access->offset = 8;
    EXPECT_EQ(ConstantScratchRange(*access).has_value(), opcode == BufferLoadDword) << PrintMachineInst(access);
  }
}

// A store at byte `storeAt` of a constant, maybe another store after it, then a load at byte 0.
// entry -> header <-> footer, header -> after; the address is a phi of the header.
TEST_F(MemoryTokens, ALoopPhiIsLookedThroughOnlyWhenTheLoopHandsItsValueBack) {
  for (const bool handsBack : {true, false}) {
    test::MachineIrFixture f;
    SCMachineInst* const scratch = f.Input(MachineReg::Of(OperandKind::ScratchToken, 0));
    SCMachineInst* const start = f.b.Emit(VMovB32, 8u);
    const auto [header, footer, after] = AddLoop(f);
    SCMachineInst* const phi = MachineBuilder::AtEnd(header).Emit(Phi, start, start);
    SCMachineInst* const back = handsBack ? MachineBuilder::AtEnd(footer).Emit(VMovB32, phi)
                                          : MachineBuilder::AtEnd(footer).Emit(VAddU32, phi, 4u);
    phi->SetSrc(1, back->GetDst());
    SCMachineInst* const load = AtByteOffset(MachineBuilder::AtEnd(after).Emit(BufferLoadDword, phi, 0, 0, 0, scratch));
    auto* const access = load->As<SCMachineInstBuffer>();
    access->scratchAccess = true;
    EXPECT_EQ(FoldScratchAddress(*access), handsBack);
    EXPECT_EQ(access->offen, !handsBack);
    EXPECT_EQ(access->offset, handsBack ? 8u : 0u);
  }
}

TEST_F(MemoryTokens, LoadsOfAStoredConstantTakeTheConstant) {
  struct Case {
    const char* what;
    MachineOp store;
    u32 storeAt;
    i32 otherAt;  // Negative: no other store.
    MachineOp load;
    std::optional<u32> value;
    bool inRegister = false;      // The constant is moved into a VGPR first.
    MachineOp promotedTo = None;  // Without a constant: what reads the stored value from a register instead.
  };
  for (const Case& c : {
           Case{"dword", BufferStoreDword, 0, -1, BufferLoadDword, 0x1ffu},
           Case{"unsigned byte", BufferStoreByte, 0, -1, BufferLoadUbyte, 0xffu},
           Case{"signed byte", BufferStoreByte, 0, -1, BufferLoadSbyte, 0xffffffffu},
           Case{"past a store of other bytes", BufferStoreDword, 0, 4, BufferLoadDword, 0x1ffu},
           Case{"a store of overlapping bytes between", BufferStoreDword, 0, 0, BufferLoadUbyte, std::nullopt},
           Case{"a byte of a dword", BufferStoreDword, 0, -1, BufferLoadUbyte, std::nullopt, false, VBfeU32},
           Case{"other bytes, which nothing wrote", BufferStoreDword, 4, -1, BufferLoadDword, std::nullopt, false,
                Undefined},
           Case{"a constant in a register", BufferStoreByte, 0, -1, BufferLoadUbyte, 0xffu, true},
       }) {
    test::MachineIrFixture f;
    SCShaderResultBuilder results(f.compiler);
    f.compiler->shader.builder = &results;
    results.AddScratchSegment(4, 1);
    SCMachineInst* const lanes = f.Input();
    SCMachineInst* state = f.Input(MachineReg::Of(OperandKind::ScratchToken, 0));
    const auto store = [&](MachineOp opcode, u32 at, MachineSrc data) {
      state = f.b.EmitTo(MachineReg::Of(OperandKind::ScratchToken, 0), opcode, 0u, 0, data, 0, 0, state);
      auto* const access = state->As<SCMachineInstBuffer>();
      access->scratchAccess = true;
      access->idxen = false;
      access->offen = false;
      access->offset = at;
    };
    store(c.store, c.storeAt, c.inRegister ? MachineSrc(f.b.Emit(VMovB32, 0x1ffu)) : MachineSrc(0x1ffu));
    if (c.otherAt >= 0) store(BufferStoreShort, u32(c.otherAt), lanes);
    SCMachineInst* const load = f.b.Emit(c.load, 0u, 0, 0, 0, state);
    load->As<SCMachineInstBuffer>()->scratchAccess = true;
    load->As<SCMachineInstBuffer>()->idxen = false;
    load->As<SCMachineInstBuffer>()->offen = false;
    const SCMachineOperand* const result = load->GetDst();

    EXPECT_TRUE(SCMemTokenOpt(f.compiler).Run()) << c.what;  // A function that touches a token always changes.
    if (c.value) {
      ASSERT_TRUE(result->def->Is(VMovB32)) << c.what;
      EXPECT_EQ(result->def->GetSrc(0)->value, *c.value) << c.what;
    } else if (c.promotedTo != None) {
      EXPECT_TRUE(result->def->Is(c.promotedTo)) << c.what;
    } else {
      EXPECT_EQ(result->def, load) << c.what;
    }
  }
}

// A load before any store, or after stores of other bytes only, reads memory that nothing wrote. A called function's
// scratch memory is the stack that its caller left: what lies there is not known.
TEST_F(MemoryTokens, LoadsOfMemoryThatNothingWroteReadNoMemory) {
  for (const auto& [undefinedIsZero, inCallee] :
       {std::pair(false, false), std::pair(true, false), std::pair(true, true)}) {
    test::MachineIrFixture f;
    SCShaderResultBuilder results(f.compiler);
    f.compiler->shader.builder = &results;
    results.AddScratchSegment(4, 1);
    if (undefinedIsZero) f.compiler->Options().Set(Option::UndefinedIsZero);
    if (inCallee) {
      SCMachineBlock* const mainEntry = f.cfg.AppendBlock();
      SCMachineBlock* const mainExit = f.cfg.AppendBlock();
      mainEntry->AddEdge(mainExit);
      f.function->isMain = false;
      f.cfg.functions.push_back(f.cfg.NewRegion<SCFunctionRegion>(mainEntry, mainExit));
      f.cfg.functions.back()->isMain = true;
    }
    SCMachineInst* const lanes = f.Input();
    SCMachineInst* const scratch = f.Input(MachineReg::Of(OperandKind::ScratchToken, 0));
    SCMachineInst* const fresh = AtByteOffset(f.b.Emit(BufferLoadDword, lanes, 0, 0, 0, scratch));
    SCMachineInst* const stored = AtByteOffset(
        f.b.EmitTo(MachineReg::Of(OperandKind::ScratchToken, 0), BufferStoreDword, lanes, 0, lanes, 0, 0, scratch));
    SCMachineInst* const past = AtByteOffset(f.b.Emit(BufferLoadDword, lanes, 0, 0, 0, stored));
    for (SCMachineInst* access : {fresh, stored, past}) {
      access->As<SCMachineInstBuffer>()->scratchAccess = true;
      access->As<SCMachineInstBuffer>()->offen = false;
    }
    past->As<SCMachineInstBuffer>()->offset = 4;
    for (SCMachineInst* load : {fresh, past}) f.b.EmitVoid(VMovB32, load);
    const SCMachineOperand* const values[] = {fresh->GetDst(), past->GetDst()};

    const bool changed = SCMemTokenOpt(f.compiler).Run();
    EXPECT_EQ(fresh->IsLinked(), inCallee);
    EXPECT_EQ(past->IsLinked(), inCallee);
    if (inCallee) continue;
    EXPECT_TRUE(changed);
    for (const SCMachineOperand* value : values) {
      ASSERT_NE(value->def, nullptr);
      EXPECT_TRUE(undefinedIsZero ? value->def->Is(Merge) : value->def->Is(Undefined)) << PrintMachineIr(f.cfg);
      if (undefinedIsZero) {
        EXPECT_EQ(value->def->GetSrc(0)->value, 0u);
      }
    }
    EXPECT_TRUE(results.scratchSegments.empty()) << "nothing reads what the store wrote";
  }
}

TEST_F(MemoryTokens, AShaderWithoutScratchAccessesDeclaresNoScratch) {
  struct Case {
    const char* what;
    MachineOp access;
    bool keeps;             // The segment list.
    bool zeroed = !keeps;   // The readers of the wave offset read 0.
    u32 segmentDwords = 4;  // The extent of the one segment.
    bool token = true;      // The function defines a scratch token.
    bool calls = false;     // Called functions address their spill code through the wave offset.
  };
  for (const Case& c : {
           Case{"no access", SNop, false},
           Case{"no token", SNop, false, true, 4, false},
           Case{"a program with calls", SNop, false, false, 4, true, true},
           Case{"a flat load", FlatLoadDword, true},
           Case{"a scratch load", BufferLoadDword, true},
           Case{"a segment that ends at 0", BufferLoadDword, true, true, 0},
           Case{"a stack allocation", StackAlloc, false, false},
       }) {
    test::MachineIrFixture f;
    SCShaderResultBuilder results(f.compiler);
    f.compiler->shader.builder = &results;
    results.AddScratchSegment(c.segmentDwords, 1);
    SCMachineInst* const lanes = f.Input();
    f.cfg.hasCalls = c.calls;
    SCMachineInst* const scratch = c.token ? f.Input(MachineReg::Of(OperandKind::ScratchToken, 0)) : nullptr;
    if (c.access == BufferLoadDword) {
      SCMachineInst* const stored = AtByteOffset(
          f.b.EmitTo(MachineReg::Of(OperandKind::ScratchToken, 0), BufferStoreDword, lanes, 0, lanes, 0, 0, scratch));
      AtByteOffset(f.b.Emit(BufferLoadDword, lanes, 0, 0, 0, stored));
    } else if (c.access == FlatLoadDword) {
      f.b.Emit(FlatLoadDword, f.b.Emit(Merge, lanes, lanes), 0);
    }
    SCMachineInst* const waveOffset = f.Input(MachineReg::Sgpr(10));
    f.cfg.scratchOffsetInput = waveOffset;
    SCMachineInst* const reader = f.b.Emit(SAddU32, waveOffset, 4u);
    if (c.access == StackAlloc) f.b.Emit(StackAlloc, reader, 16u);

    // A function that touches a token reports a change; the rest of the pass reports none.
    EXPECT_EQ(SCMemTokenOpt(f.compiler).Run(), c.token) << c.what;
    EXPECT_EQ(results.scratchSegments.size(), c.keeps ? 1u : 0u) << c.what;
    const SCMachineInst* const read = reader->GetSrc(0)->def;
    if (!c.zeroed) {
      EXPECT_EQ(read, waveOffset) << c.what;
    } else {
      ASSERT_TRUE(read->Is(SMovB32)) << c.what;
      EXPECT_EQ(read->GetSrc(0)->value, 0u) << c.what;
      EXPECT_EQ(read->GetDstKind(), OperandKind::VirtualSgpr) << c.what;
      EXPECT_EQ(waveOffset->GetDst()->kind, OperandKind::Sgpr) << c.what;
      EXPECT_EQ(waveOffset->GetDst()->reg, 10) << c.what;
    }
  }
}

// A load reads the state of the last access to its own bytes: a store of other bytes in between is passed over, a
// store that overlaps them is not. A segment too large for the registers that arrays may take keeps its accesses in
// program order, so that value numbering does not keep its values live from one load to the next. A store that nothing
// reads goes.
TEST_F(MemoryTokens, LoadsReadTheStateOfTheLastStoreToTheirBytes) {
  struct Case {
    const char* what;
    u32 dwords;     // Of the segment.
    u32 betweenAt;  // The byte offset of the store between.
    bool passesIt;
  };
  for (const Case& c : {Case{"other bytes", 4, 4, true}, Case{"overlapping bytes", 4, 2, false},
                        Case{"a segment too large for the registers", 4096, 4, false}}) {
    test::MachineIrFixture f;
    SCShaderResultBuilder results(f.compiler);
    f.compiler->shader.builder = &results;
    results.AddScratchSegment(c.dwords, 1);
    SCMachineInst* const lanes = f.Input();
    SCMachineInst* state = f.Input(MachineReg::Of(OperandKind::ScratchToken, 0));
    const auto access = [](SCMachineInst* inst, u32 at) {
      auto* const buffer = inst->As<SCMachineInstBuffer>();
      buffer->scratchAccess = true;
      buffer->offen = false;
      buffer->offset = at;
      return inst;
    };
    const auto store = [&](u32 at) {
      state = access(AtByteOffset(f.b.EmitTo(MachineReg::Of(OperandKind::ScratchToken, 0), BufferStoreDword, 0u, 0,
                                             lanes, 0, 0, state)),
                     at);
      return state;
    };
    SCMachineInst* const first = store(0);
    SCMachineInst* const between = store(c.betweenAt);
    SCMachineInst* const load = access(AtByteOffset(f.b.Emit(BufferLoadDword, 0u, 0, 0, 0, state)), 0);
    f.b.EmitVoid(VMovB32, load);
    SCMachineInst* const again = access(AtByteOffset(f.b.Emit(BufferLoadDword, 0u, 0, 0, 0, state)), 0);
    f.b.EmitVoid(VMovB32, again);

    const bool tracked = c.dwords == 4;
    EXPECT_EQ(SCMemTokenOpt(f.compiler).Run(), tracked) << c.what;
    const SCMachineInst* const read = load->GetSrcDef(4);
    if (c.passesIt) {
      EXPECT_EQ(read, first) << c.what;
    } else if (!tracked) {
      EXPECT_EQ(read, between) << c.what;
    } else {
      // Bytes 0 and 1 were last written by the first store, 2 and 3 by the other: the load reads both states.
      ASSERT_TRUE(read->Is(MemMerge)) << c.what;
      ASSERT_EQ(read->GetNumSrcSlots(), 2u) << c.what;
      EXPECT_THAT((std::array{read->GetSrcDef(0), read->GetSrcDef(1)}), testing::UnorderedElementsAre(first, between))
          << c.what;
      EXPECT_EQ(read->Next(), load) << c.what;
    }
    EXPECT_EQ(again->GetSrcDef(4), read) << c.what << ": the next load of the same bytes reads the same state";
    EXPECT_EQ(between->IsLinked(), !c.passesIt) << c.what;
  }
}

// A store of a lane's value and a load of bytes of it. The load reads the value from a register; the store goes unless
// a reader of other or unknown bytes needs the memory.
TEST_F(MemoryTokens, LoadsOfStoredBytesReadTheStoredRegister) {
  struct Case {
    const char* what;
    MachineOp store;
    MachineOp load;
    u32 loadAt;
    bool unknownReader;  // A load at a per-lane address reads the same state.
    MachineOp readBy;    // None: the load stays.
    u32 firstBit = 0;
  };
  for (const Case& c : {
           Case{"a dword", BufferStoreDword, BufferLoadDword, 0, false, VMovB32},
           Case{"a byte of a dword", BufferStoreDword, BufferLoadUbyte, 1, false, VBfeU32, 8},
           Case{"a signed byte", BufferStoreByte, BufferLoadSbyte, 0, false, VBfeI32},
           Case{"an unsigned byte", BufferStoreByte, BufferLoadUbyte, 0, false, VBfeU32},
           Case{"a dword over a byte", BufferStoreByte, BufferLoadDword, 0, false, None},
           Case{"beside a reader of unknown bytes", BufferStoreDword, BufferLoadDword, 0, true, VMovB32},
       }) {
    test::MachineIrFixture f;
    SCShaderResultBuilder results(f.compiler);
    f.compiler->shader.builder = &results;
    results.AddScratchSegment(4, 1);
    SCMachineInst* const lanes = f.Input();
    SCMachineInst* const scratch = f.Input(MachineReg::Of(OperandKind::ScratchToken, 0));
    const auto constantAt = [](SCMachineInst* inst, u32 at) {
      auto* const access = inst->As<SCMachineInstBuffer>();
      access->scratchAccess = true;
      access->idxen = false;
      access->offen = false;
      access->offset = at;
      return inst;
    };
    SCMachineInst* const store =
        constantAt(f.b.EmitTo(MachineReg::Of(OperandKind::ScratchToken, 0), c.store, 0u, 0, lanes, 0, 0, scratch), 0);
    SCMachineInst* const load = constantAt(f.b.Emit(c.load, 0u, 0, 0, 0, store), c.loadAt);
    const SCMachineOperand* const result = load->GetDst();
    if (c.unknownReader) {
      AtByteOffset(f.b.Emit(BufferLoadDword, lanes, 0, 0, 0, store))->As<SCMachineInstBuffer>()->scratchAccess = true;
    }

    EXPECT_TRUE(SCMemTokenOpt(f.compiler).Run()) << c.what;
    const bool promoted = c.readBy != None;
    EXPECT_EQ(load->IsLinked(), !promoted) << c.what;
    EXPECT_EQ(store->IsLinked(), !promoted || c.unknownReader) << c.what;
    if (!promoted) continue;
    const SCMachineInst* const read = result->def;
    ASSERT_TRUE(read->Is(c.readBy)) << c.what;
    // The register holds what the store left in memory: of a byte, the low eight bits of its data.
    const SCMachineInst* const value = read->GetSrcDef(0);
    const bool storesByte = c.store == BufferStoreByte;
    ASSERT_TRUE(value && value->Is(storesByte ? VBfeU32 : VMovB32)) << c.what;
    EXPECT_EQ(value->GetSrcDef(0), lanes) << c.what;
    if (storesByte) {
      EXPECT_EQ(value->GetSrc(1)->value, 0u) << c.what;
      EXPECT_EQ(value->GetSrc(2)->value, 8u) << c.what;
    }
    if (c.readBy != VMovB32) {
      EXPECT_EQ(read->GetSrc(1)->value, c.firstBit) << c.what;
      EXPECT_EQ(read->GetSrc(2)->value, 8u) << c.what;
    }
  }
}

// A web whose stores memory keeps for a reader of unknown bytes is promoted only in a segment of fewer than 256 dwords,
// where keeping both is cheap; a token of no listed segment has none. The registers that arrays may take are raised
// here, so that such segments are tracked at all.
TEST_F(MemoryTokens, AWebThatMemoryKeepsIsPromotedOnlyInASmallSegment) {
  struct Case {
    const char* what;
    std::optional<u32> segmentDwords;
    bool promoted;
  };
  for (const Case& c :
       {Case{"255 dwords", 255, true}, Case{"256 dwords", 256, false}, Case{"no segment", std::nullopt, true}}) {
    test::MachineIrFixture f;
    SCShaderResultBuilder results(f.compiler);
    f.compiler->shader.builder = &results;
    if (c.segmentDwords) results.AddScratchSegment(*c.segmentDwords, 1);
    f.ownCompiler->chip.tuning.schedulerVgprLimit = 1024;
    SCMachineInst* const lanes = f.Input();
    SCMachineInst* const scratch = f.Input(MachineReg::Of(OperandKind::ScratchToken, 0));
    SCMachineInst* const store = ScratchAt(AtByteOffset(f.b.EmitTo(MachineReg::Of(OperandKind::ScratchToken, 0),
                                                                   BufferStoreDword, 0u, 0, lanes, 0, 0, scratch)),
                                           0);
    SCMachineInst* const load = ScratchAt(AtByteOffset(f.b.Emit(BufferLoadDword, 0u, 0, 0, 0, store)), 0);
    const SCMachineOperand* const result = load->GetDst();
    f.b.EmitVoid(VMovB32, load);
    ScratchAt(AtByteOffset(f.b.Emit(BufferLoadDword, lanes, 0, 0, 0, store)), -1);

    SCMemTokenOpt(f.compiler).Run();
    EXPECT_TRUE(store->IsLinked()) << c.what;
    EXPECT_EQ(load->IsLinked(), !c.promoted) << c.what;
    if (c.promoted) {
      ASSERT_TRUE(result->def->Is(VMovB32)) << c.what;
      EXPECT_EQ(result->def->GetSrcDef(0)->GetSrcDef(0), lanes) << c.what;
    }
  }
}

// entry -> (left | right) -> join: the entry stores a value, the left arm stores another over it, and the join reads
// it. The value at the join is a register phi of the two, and no scratch access is left.
TEST_F(MemoryTokens, ValuesStoredOnTwoPathsMeetInARegisterPhi) {
  SCShaderResultBuilder results(compiler);
  compiler->shader.builder = &results;
  results.AddScratchSegment(4, 1);
  const auto [left, right, join] = NewDiamond();
  const auto constantAt = [](SCMachineInst* inst) {
    auto* const access = inst->As<SCMachineInstBuffer>();
    access->scratchAccess = true;
    access->idxen = false;
    access->offset = 8;
    return inst;
  };
  constexpr MachineReg kScratch = MachineReg::Of(OperandKind::ScratchToken, 0);
  SCMachineInst* const other = Input();
  SCMachineInst* const first = constantAt(AtByteOffset(b.EmitTo(kScratch, BufferStoreDword, 0u, 0, lane, 0, 0, token)));
  SCMachineInst* const second = constantAt(
      AtByteOffset(MachineBuilder::AtEnd(left).EmitTo(kScratch, BufferStoreDword, 0u, 0, other, 0, 0, first)));
  MachineBuilder atJoin = MachineBuilder::AtEnd(join);
  SCMachineInst* const phi = atJoin.EmitTo(kScratch, Phi, second, first);
  SCMachineInst* const load = constantAt(AtByteOffset(atJoin.Emit(BufferLoadDword, 0u, 0, 0, 0, phi)));
  const SCMachineOperand* const result = load->GetDst();

  EXPECT_TRUE(SCMemTokenOpt(compiler).Run());
  ASSERT_TRUE(result->def->Is(VMovB32));
  const SCMachineInst* const joined = result->def->GetSrcDef(0);
  ASSERT_TRUE(joined->IsPhi());
  EXPECT_EQ(joined->Block(), join);
  ASSERT_EQ(joined->GetNumSrcSlots(), 2u);
  EXPECT_EQ(joined->GetSrcDef(0)->GetSrcDef(0), other);
  EXPECT_EQ(joined->GetSrcDef(1)->GetSrcDef(0), lane);
  EXPECT_FALSE(first->IsLinked());
  EXPECT_FALSE(second->IsLinked());
  EXPECT_TRUE(results.scratchSegments.empty());
}

// entry -> (left | right) -> join: the entry stores at a per-lane address, the left arm stores a value at a constant
// one, and the join reads that dword. The right arm hands over memory that the web does not know, so the register phi
// at the join takes a load of the dword at the end of the right arm.
TEST_F(MemoryTokens, AnUnknownIncomingStateIsLoadedAtTheEndOfItsEdge) {
  SCShaderResultBuilder results(compiler);
  compiler->shader.builder = &results;
  results.AddScratchSegment(4, 1);
  const auto [left, right, join] = NewDiamond();
  constexpr MachineReg kScratch = MachineReg::Of(OperandKind::ScratchToken, 0);
  SCMachineInst* const other = Input();
  SCMachineInst* const perLane = ScratchAt(
      AtByteOffset(b.EmitTo(kScratch, BufferStoreDword, lane, scratchOffset, other, descriptor, 0, token)), -1);
  SCMachineInst* const stored =
      ScratchAt(AtByteOffset(MachineBuilder::AtEnd(left).EmitTo(kScratch, BufferStoreDword, 0u, scratchOffset, other,
                                                                descriptor, 0, perLane)),
                8);
  MachineBuilder atJoin = MachineBuilder::AtEnd(join);
  SCMachineInst* const phi = atJoin.EmitTo(kScratch, Phi, stored, perLane);
  SCMachineInst* const load =
      ScratchAt(AtByteOffset(atJoin.Emit(BufferLoadDword, 0u, scratchOffset, descriptor, 0, phi)), 8);
  const SCMachineOperand* const result = load->GetDst();

  EXPECT_TRUE(SCMemTokenOpt(compiler).Run());
  ASSERT_TRUE(result->def->Is(VMovB32));
  const SCMachineInst* const joined = result->def->GetSrcDef(0);
  ASSERT_TRUE(joined->IsPhi());
  ASSERT_EQ(joined->GetNumSrcSlots(), 2u);
  EXPECT_EQ(joined->GetSrcDef(0)->GetSrcDef(0), other);
  const SCMachineInst* const reload = joined->GetSrcDef(1);
  ASSERT_TRUE(reload->Is(BufferLoadDword));
  EXPECT_EQ(reload->Block(), right);
  EXPECT_EQ(*ConstantScratchRange(reload->Cast<SCMachineInstBuffer>()), (SCScratchRange{8, 4}));
  EXPECT_EQ(reload->GetSrcDef(u32(FindSrcTokenIndex(reload, SCMemToken::Of(*perLane->GetDst())))), perLane);
  EXPECT_TRUE(perLane->IsLinked());
  EXPECT_FALSE(stored->IsLinked());
}

// A token phi that nothing reads goes, and takes itself off the users of its inputs; one that a load reads stays, and
// so does one that only a merge of states reads, though the merge is no access that the phi's node would know of.
TEST_F(MemoryTokens, ATokenPhiThatNothingReadsIsRemoved) {
  enum class Reader { None, Load, Merge };
  for (const Reader reader : {Reader::None, Reader::Load, Reader::Merge}) {
    const bool read = reader != Reader::None;
    test::MachineIrFixture f;
    SCShaderResultBuilder results(f.compiler);
    f.compiler->shader.builder = &results;
    results.AddScratchSegment(64, 1);
    const auto [left, right, join] = f.NewDiamond();
    constexpr MachineReg kScratch = MachineReg::Of(OperandKind::ScratchToken, 0);
    SCMachineInst* const lanes = f.Input();
    SCMachineInst* const initial = f.Input(kScratch);
    const auto storeIn = [&](SCMachineBlock* block) {
      return ScratchAt(
          AtByteOffset(MachineBuilder::AtEnd(block).EmitTo(kScratch, BufferStoreDword, lanes, 0, lanes, 0, 0, initial)),
          -1);
    };
    SCMachineInst* const phi = MachineBuilder::AtEnd(join).EmitTo(kScratch, Phi, storeIn(left), storeIn(right));
    if (reader == Reader::Load)
      ScratchAt(AtByteOffset(MachineBuilder::AtEnd(join).Emit(BufferLoadDword, lanes, 0, 0, 0, phi)), -1);
    if (reader == Reader::Merge) MachineBuilder::AtEnd(join).EmitTo(kScratch, MemMerge, phi, initial)->SetKept();

    EXPECT_TRUE(SCMemTokenOpt(f.compiler).Run());
    EXPECT_EQ(phi->IsLinked(), read) << read;
    for (SCMachineBlock* block : {left, right, join}) {
      for (const SCMachineInst* inst : block->Insts()) EXPECT_EQ(inst->passData, nullptr);
      EXPECT_EQ(block->passData, nullptr);
    }
  }
}

// The same, with a token that no init_opnd defines: nothing tells where the segment lies, so no load is made for the
// edge and the range stays in memory.
TEST_F(MemoryTokens, AWebThatMustLoadButKnowsNoDescriptorStaysInMemory) {
  SCShaderResultBuilder results(compiler);
  compiler->shader.builder = &results;
  results.AddScratchSegment(4, 1);
  const auto [left, right, join] = NewDiamond();
  constexpr MachineReg kScratch = MachineReg::Of(OperandKind::ScratchToken, 0);
  SCMachineInst* const other = Input();
  SCMachineInst* const unknown = b.EmitTo(kScratch, SNop);
  SCMachineInst* const perLane = ScratchAt(
      AtByteOffset(b.EmitTo(kScratch, BufferStoreDword, lane, scratchOffset, other, descriptor, 0, unknown)), -1);
  SCMachineInst* const stored =
      ScratchAt(AtByteOffset(MachineBuilder::AtEnd(left).EmitTo(kScratch, BufferStoreDword, 0u, scratchOffset, other,
                                                                descriptor, 0, perLane)),
                8);
  MachineBuilder atJoin = MachineBuilder::AtEnd(join);
  SCMachineInst* const phi = atJoin.EmitTo(kScratch, Phi, stored, perLane);
  SCMachineInst* const load =
      ScratchAt(AtByteOffset(atJoin.Emit(BufferLoadDword, 0u, scratchOffset, descriptor, 0, phi)), 8);

  SCMemTokenOpt(compiler).Run();
  EXPECT_TRUE(load->IsLinked());
  EXPECT_TRUE(stored->IsLinked());
  for (const SCMachineInst* inst : right->Insts()) EXPECT_FALSE(inst->Is(BufferLoadDword));
}

// entry -> header <-> footer, header -> after: the entry stores at a per-lane address, and the footer loads a constant
// dword and then maybe stores again. A loop that does not change the dword loads it once, at the end of the entry, also
// where the header's phi hands its own state round: such a phi carries nothing, and starts no web.
TEST_F(MemoryTokens, ALoadOfAStateFromBeforeTheLoopIsMadeOnceBeforeIt) {
  enum class InLoop { Nothing, OtherBytes, UnknownBytes, ItsOwnState };
  for (const InLoop store : {InLoop::Nothing, InLoop::OtherBytes, InLoop::UnknownBytes, InLoop::ItsOwnState}) {
    ScratchProgram f;
    const auto [header, footer, after] = AddLoop(f);
    constexpr MachineReg kScratch = MachineReg::Of(OperandKind::ScratchToken, 0);
    SCMachineInst* const before = ScratchAt(
        AtByteOffset(f.b.EmitTo(kScratch, BufferStoreDword, f.lane, f.scratchOffset, f.lane, f.descriptor, 0, f.token)),
        -1);
    SCMachineInst* const state =
        store == InLoop::Nothing ? before : MachineBuilder::AtEnd(header).EmitTo(kScratch, Phi, before, before);
    MachineBuilder inFooter = MachineBuilder::AtEnd(footer);
    SCMachineInst* const load =
        ScratchAt(AtByteOffset(inFooter.Emit(BufferLoadDword, 0u, f.scratchOffset, f.descriptor, 0, state)), 8);
    const SCMachineOperand* const result = load->GetDst();
    if (store == InLoop::ItsOwnState) {
      state->SetSrc(1, state->GetDst());
    } else if (store != InLoop::Nothing) {
      SCMachineInst* const again =
          ScratchAt(AtByteOffset(inFooter.EmitTo(kScratch, BufferStoreDword, f.lane, f.scratchOffset, load,
                                                 f.descriptor, 0, state)),
                    store == InLoop::OtherBytes ? 4 : -1);
      state->SetSrc(1, again->GetDst());
    }

    SCMemTokenOpt(f.compiler).Run();
    const bool hoisted = store != InLoop::UnknownBytes;
    EXPECT_EQ(load->IsLinked(), !hoisted) << int(store);
    if (!hoisted) continue;
    ASSERT_TRUE(result->def->Is(VMovB32));
    const SCMachineInst* const once = result->def->GetSrcDef(0);
    ASSERT_TRUE(once->Is(BufferLoadDword));
    EXPECT_EQ(once->Block(), f.entry);
    EXPECT_EQ(*ConstantScratchRange(once->Cast<SCMachineInstBuffer>()), (SCScratchRange{8, 4}));
    EXPECT_EQ(once->GetSrcDef(u32(FindSrcTokenIndex(once, SCMemToken::Of(*before->GetDst())))), before);
  }
}

// entry -> header <-> footer, header -> after: the entry stores at a per-lane address, the footer adds one to a dword
// and stores it back, and after the loop a load of a per-lane address needs the memory. The loop keeps the dword in a
// register, loaded once before it, and one store after the loop, of what leaves it, serves the reader there. A reader
// of unknown bytes in the loop needs each of the loop's stores: the loop then keeps the dword in memory, and its load
// stays. A store of the dword before the loop stays, and hands the loop its value in a register.
TEST_F(MemoryTokens, AValueCarriedRoundALoopIsStoredOnceAfterIt) {
  enum class Entry { FromMemory, StoredRegister, StoredImmediate };
  struct Case {
    const char* what;
    Entry entry;
    bool isReadInLoop = false;
    u32 size = 4;
  };
  for (const Case& c : {
           Case{"read after the loop", Entry::FromMemory},
           Case{"read in the loop", Entry::FromMemory, true},
           Case{"stored before the loop", Entry::StoredRegister},
           Case{"a byte stored before the loop", Entry::StoredRegister, false, 1},
           Case{"an immediate byte stored before the loop", Entry::StoredImmediate, false, 1},
       }) {
    SCOPED_TRACE(c.what);
    const bool isReadInLoop = c.isReadInLoop;
    const MachineOp storeOp = c.size == 1 ? BufferStoreByte : BufferStoreDword;
    const MachineOp loadOp = c.size == 1 ? BufferLoadUbyte : BufferLoadDword;
    constexpr u32 kImmediate = 0x1234;
    ScratchProgram f;
    const auto [header, footer, after] = AddLoop(f);
    constexpr MachineReg kScratch = MachineReg::Of(OperandKind::ScratchToken, 0);
    SCMachineInst* const perLane = ScratchAt(
        AtByteOffset(f.b.EmitTo(kScratch, BufferStoreDword, f.lane, f.scratchOffset, f.lane, f.descriptor, f.token)),
        -1);
    SCMachineInst* const stored = f.b.Emit(VXorB32, f.lane, 5u);
    SCMachineInst* before = perLane;
    if (c.entry == Entry::StoredRegister) {
      before = ScratchAt(f.b.EmitTo(kScratch, storeOp, 0u, f.scratchOffset, stored, f.descriptor, perLane), 8);
    } else if (c.entry == Entry::StoredImmediate) {
      before = ScratchAt(f.b.EmitTo(kScratch, storeOp, 0u, f.scratchOffset, kImmediate, f.descriptor, perLane), 8);
    }
    SCMachineInst* const state = MachineBuilder::AtEnd(header).EmitTo(kScratch, Phi, before, before);
    MachineBuilder inFooter = MachineBuilder::AtEnd(footer);
    SCMachineInst* const load = ScratchAt(inFooter.Emit(loadOp, 0u, f.scratchOffset, f.descriptor, 0, state), 8);
    const SCMachineOperand* const result = load->GetDst();
    if (isReadInLoop)
      ScratchAt(AtByteOffset(inFooter.Emit(BufferLoadDword, f.lane, f.scratchOffset, f.descriptor, 0, state)), -1);
    SCMachineInst* const again = ScratchAt(
        inFooter.EmitTo(kScratch, storeOp, 0u, f.scratchOffset, inFooter.Emit(VAddU32, load, 1u), f.descriptor, state),
        8);
    state->SetSrc(1, again->GetDst());
    SCMachineInst* const reader = ScratchAt(AtByteOffset(MachineBuilder::AtEnd(after).Emit(
                                                BufferLoadDword, f.lane, f.scratchOffset, f.descriptor, 0, state)),
                                            -1);

    EXPECT_TRUE(SCMemTokenOpt(f.compiler).Run());
    if (isReadInLoop) {
      EXPECT_TRUE(load->IsLinked() && again->IsLinked()) << PrintMachineIr(f.cfg);
      continue;
    }
    EXPECT_FALSE(load->IsLinked());
    EXPECT_FALSE(again->IsLinked());
    // The carried register holds the range in its low bits; a byte reader takes exactly those.
    const SCMachineInst* const read = result->def;
    ASSERT_TRUE(read->Is(c.size == 1 ? VBfeU32 : VMovB32)) << PrintMachineIr(f.cfg);
    if (c.size == 1) {
      EXPECT_EQ(read->GetSrc(1)->value, 0u);
      EXPECT_EQ(read->GetSrc(2)->value, 8u);
    }
    const SCMachineInst* const carried = read->GetSrcDef(0);
    ASSERT_TRUE(carried->IsPhi() && carried->Block() == header) << PrintMachineIr(f.cfg);
    const SCMachineInst* const entering = carried->GetSrcDef(header->FindPredIndex(f.entry));
    const SCMemToken scratch = SCMemToken::Of(*before->GetDst());
    if (c.entry != Entry::FromMemory) {
      // The value the store wrote enters the loop in a register; memory keeps the store for the readers after it.
      // Of a byte, only its low eight bits: a register's extracted, an immediate's masked.
      EXPECT_TRUE(before->IsLinked());
      const bool extracts = c.entry == Entry::StoredRegister && c.size == 1;
      ASSERT_TRUE(entering->Is(extracts ? VBfeU32 : VMovB32)) << PrintMachineIr(f.cfg);
      if (c.entry == Entry::StoredRegister) {
        EXPECT_EQ(entering->GetSrcDef(0), stored);
        if (extracts) {
          EXPECT_EQ(entering->GetSrc(1)->value, 0u);
          EXPECT_EQ(entering->GetSrc(2)->value, 8u);
        }
      } else {
        ASSERT_TRUE(entering->GetSrc(0)->IsImmediate());
        EXPECT_EQ(entering->GetSrc(0)->value, kImmediate & 0xFF);
      }
    } else {
      ASSERT_TRUE(entering->Is(BufferLoadDword) && entering->Block() == f.entry) << PrintMachineIr(f.cfg);
      EXPECT_EQ(entering->GetSrcDef(u32(FindSrcTokenIndex(entering, scratch))), before);
    }

    const SCMachineInst* const merge = reader->GetSrcDef(u32(FindSrcTokenIndex(reader, scratch)));
    ASSERT_TRUE(merge->Is(MemMerge)) << PrintMachineIr(f.cfg);  // Of the dword and of the bytes the entry wrote.
    const SCMachineInst* leaving = nullptr;
    for (u32 i = 0; i < merge->GetNumSrcSlots(); ++i) {
      const SCMachineInst* const writer = merge->GetSrcDef(i);
      if (writer->Is(storeOp) && writer->Block() == after) leaving = writer;
    }
    ASSERT_TRUE(leaving) << PrintMachineIr(f.cfg);
    EXPECT_TRUE(leaving->Is(storeOp));
    EXPECT_EQ(*ConstantScratchRange(leaving->Cast<SCMachineInstBuffer>()), (SCScratchRange{8, c.size}));
    EXPECT_EQ(leaving->GetSrcDef(memory_src::kData), carried);
    EXPECT_EQ(leaving->GetSrcDef(u32(FindSrcTokenIndex(leaving, scratch))), before);
    EXPECT_TRUE(leaving->IsKept());
  }
}

// A loop that does not write the range hands the entering state round: it carries no value, so nothing is stored after
// it, the load in the loop takes the stored register, and the reader after the loop reads the state from before it.
TEST_F(MemoryTokens, ALoopThatDoesNotWriteTheRangeStoresNothingAfterIt) {
  ScratchProgram f;
  const auto [header, footer, after] = AddLoop(f);
  constexpr MachineReg kScratch = MachineReg::Of(OperandKind::ScratchToken, 0);
  SCMachineInst* const perLane = ScratchAt(
      AtByteOffset(f.b.EmitTo(kScratch, BufferStoreDword, f.lane, f.scratchOffset, f.lane, f.descriptor, f.token)), -1);
  SCMachineInst* const before = ScratchAt(
      AtByteOffset(f.b.EmitTo(kScratch, BufferStoreDword, 0u, f.scratchOffset, f.lane, f.descriptor, perLane)), 8);
  SCMachineInst* const state = MachineBuilder::AtEnd(header).EmitTo(kScratch, Phi, before, before);
  state->SetSrc(1, state->GetDst());
  SCMachineInst* const load = ScratchAt(
      AtByteOffset(MachineBuilder::AtEnd(footer).Emit(BufferLoadDword, 0u, f.scratchOffset, f.descriptor, 0, state)),
      8);
  const SCMachineOperand* const loaded = load->GetDst();
  SCMachineInst* const sum = MachineBuilder::AtEnd(footer).Emit(VAddU32, load, 1u);
  MachineBuilder inAfter = MachineBuilder::AtEnd(after);
  SCMachineInst* const reader =
      ScratchAt(AtByteOffset(inAfter.Emit(BufferLoadDword, f.lane, f.scratchOffset, f.descriptor, 0, state)), -1);
  ScratchAt(
      AtByteOffset(inAfter.EmitTo(kScratch, BufferStoreDword, f.lane, f.scratchOffset, sum, f.descriptor, reader)), -1);

  SCMemTokenOpt(f.compiler).Run();
  const SCMemToken scratch = SCMemToken::Of(*before->GetDst());
  for (const SCMachineInst* inst : after->Insts()) {
    const auto* const access = inst->As<SCMachineInstBuffer>();
    const std::optional<SCScratchRange> range = access ? ConstantScratchRange(*access) : std::nullopt;
    EXPECT_FALSE(inst->IsStore() && range && *range == (SCScratchRange{8, 4})) << PrintMachineIr(f.cfg);
  }
  EXPECT_TRUE(before->IsLinked());
  EXPECT_FALSE(load->IsLinked());
  ASSERT_TRUE(loaded->def->Is(VMovB32)) << PrintMachineIr(f.cfg);
  EXPECT_EQ(loaded->def->GetSrcDef(0)->GetSrcDef(0), f.lane);
  const SCMachineInst* read = reader->GetSrcDef(u32(FindSrcTokenIndex(reader, scratch)));
  EXPECT_TRUE(read == before ||
              (read->Is(MemMerge) &&
               std::ranges::any_of(read->Srcs(),
                                   [&](const auto& slot) { return slot.operand && slot.operand->def == before; })))
      << PrintMachineIr(f.cfg);
}

// An arm that leaves two writes of different bytes live hands the join's token phi one state: a merge of them and of
// the state it received, made at the arm's end before its branch; each of the two ranges gets a phi of its own, of its
// write and of the other arm's state, and a reader of unknown bytes reads all three phis.
TEST_F(MemoryTokens, AnArmWithTwoLiveWritesHandsThePhiTheirMerge) {
  ScratchProgram f;
  const auto diamond = f.NewDiamond();
  constexpr MachineReg kScratch = MachineReg::Of(OperandKind::ScratchToken, 0);
  MachineBuilder left = MachineBuilder::AtEnd(diamond.left);
  SCMachineInst* const low = ScratchAt(
      AtByteOffset(left.EmitTo(kScratch, BufferStoreDword, 0u, f.scratchOffset, f.lane, f.descriptor, f.token)), 0);
  SCMachineInst* const high = ScratchAt(
      AtByteOffset(left.EmitTo(kScratch, BufferStoreDword, 0u, f.scratchOffset, f.lane, f.descriptor, low)), 4);
  SCMachineInst* const branch = left.Emit(SBranch, diamond.join);
  SCMachineInst* const state = MachineBuilder::AtEnd(diamond.join).EmitTo(kScratch, Phi, high, f.token);
  SCMachineInst* const reader = ScratchAt(
      AtByteOffset(
          MachineBuilder::AtEnd(diamond.join).Emit(BufferLoadDword, f.lane, f.scratchOffset, f.descriptor, 0, state)),
      -1);
  MachineBuilder::After(reader).EmitVoid(VMovB32, reader);

  SCMemTokenOpt(f.compiler).Run();
  const std::string ir = PrintMachineIr(f.cfg);
  const SCMemToken scratch = SCMemToken::Of(*low->GetDst());
  const u32 fromLeft = diamond.join->FindPredIndex(diamond.left), fromRight = 1 - fromLeft;
  const SCMachineInst* const merge = branch->Prev();  // Before the arm's branch.
  ASSERT_TRUE(merge->Is(MemMerge)) << ir;
  std::vector<const SCMachineInst*> merged;
  for (u32 i = 0; i < merge->GetNumSrcSlots(); ++i) merged.push_back(merge->GetSrcDef(i));
  EXPECT_THAT(merged, testing::UnorderedElementsAre(low, high, f.token)) << ir;

  std::vector<const SCMachineInst*> fromTheLeft;
  for (const SCMachineInst* inst : diamond.join->Insts()) {
    if (!inst->IsPhi() || inst->GetDst()->kind != OperandKind::ScratchToken) continue;
    ASSERT_EQ(inst->GetNumSrcSlots(), 2u) << ir;
    EXPECT_EQ(inst->GetSrcDef(fromRight), f.token) << ir;
    fromTheLeft.push_back(inst->GetSrcDef(fromLeft));
  }
  EXPECT_THAT(fromTheLeft, testing::UnorderedElementsAre(merge, low, high)) << ir;
  const SCMachineInst* const read = reader->GetSrcDef(u32(FindSrcTokenIndex(reader, scratch)));
  ASSERT_TRUE(read->Is(MemMerge) && read->GetNumSrcSlots() == 3) << ir;
  for (u32 i = 0; i < 3; ++i) EXPECT_TRUE(read->GetSrcDef(i)->IsPhi()) << ir;
}

// A mem_merge that was there before the pass is no access of its own: where a state that it merges is a phi passing
// one store on (a store of unknown bytes, the one state that both arms hand over), it reads that store.
TEST_F(MemoryTokens, AMergeThatWasThereBeforeReadsWhatItsPhisPassOn) {
  ScratchProgram f;
  constexpr MachineReg kScratch = MachineReg::Of(OperandKind::ScratchToken, 0);
  SCMachineInst* const stored = ScratchAt(
      AtByteOffset(f.b.EmitTo(kScratch, BufferStoreDword, f.lane, f.scratchOffset, f.lane, f.descriptor, f.token)), -1);
  const auto diamond = f.NewDiamond();
  MachineBuilder join = MachineBuilder::AtEnd(diamond.join);
  SCMachineInst* const passed = join.EmitTo(kScratch, Phi, stored, stored);
  SCMachineInst* const merge = join.EmitTo(kScratch, MemMerge, passed, f.token);
  SCMachineInst* const load =
      ScratchAt(AtByteOffset(join.Emit(BufferLoadDword, f.lane, f.scratchOffset, f.descriptor, 0, merge)), -1);
  join.EmitVoid(VMovB32, load);

  SCMemTokenOpt(f.compiler).Run();
  const std::string ir = PrintMachineIr(f.cfg);
  ASSERT_TRUE(merge->IsLinked()) << ir;
  EXPECT_EQ(merge->GetSrcDef(0), stored) << ir;
  EXPECT_EQ(merge->GetSrcDef(1), f.token) << ir;
}

// A store of unknown bytes may have written any of them: after it, a load reads its state alone, not that of an
// earlier store of the load's own bytes.
TEST_F(MemoryTokens, AStoreOfUnknownBytesIsTheOneStateThatLaterAccessesRead) {
  ScratchProgram f;
  constexpr MachineReg kScratch = MachineReg::Of(OperandKind::ScratchToken, 0);
  SCMachineInst* const known = ScratchAt(
      AtByteOffset(f.b.EmitTo(kScratch, BufferStoreDword, 0u, f.scratchOffset, f.lane, f.descriptor, f.token)), 8);
  SCMachineInst* const unknown = ScratchAt(
      AtByteOffset(f.b.EmitTo(kScratch, BufferStoreDword, f.lane, f.scratchOffset, f.lane, f.descriptor, known)), -1);
  SCMachineInst* const load =
      ScratchAt(AtByteOffset(f.b.Emit(BufferLoadDword, 0u, f.scratchOffset, f.descriptor, 0, unknown)), 8);
  f.b.EmitVoid(VMovB32, load);
  SCMemTokenOpt(f.compiler).Run();
  EXPECT_TRUE(load->IsLinked()) << PrintMachineIr(f.cfg);
  EXPECT_EQ(load->GetSrcDef(u32(FindSrcTokenIndex(load, SCMemToken::Of(*known->GetDst())))), unknown)
      << PrintMachineIr(f.cfg);
}

// A chain of LDS writes, then a load of one dword: the load's state is that of the last write that may have touched its
// bytes, and ranges are comparable only from one base: one register, or one constant address. A pair's offsets count
// elements, and a range that starts below its base register reaches the bytes just above it.
TEST_F(MemoryTokens, LdsLoadsReadTheLastWriteOfTheirBytesFromTheirBase) {
  enum class Base { First, Other, PlusSixteen, MinusFour, PastTheSignedRange, Constant0, Constant16 };
  struct Write {
    Base base;
    u32 offset0;
    std::optional<u32> offset1 = std::nullopt;  // A write of two dwords.
    bool global = false;                        // Of the global data share.
    bool ordered = false;                       // Releases what the wave wrote to the other waves.
  };
  struct Case {
    const char* what;
    std::vector<Write> writes;
    u32 loadAt;
    std::vector<u32> lastWriters;  // The writes whose states the load reads, by index.
    Base loadFrom = Base::First;
  };
  for (const Case& c : {
           Case{"the same bytes", {{Base::First, 0}, {Base::First, 4}}, 0, {0}},
           Case{"16 bytes on through an addition", {{Base::First, 0}, {Base::PlusSixteen, 0}}, 0, {0}},
           Case{"through another register", {{Base::First, 0}, {Base::Other, 16}}, 0, {0, 1}},
           Case{"an addition past the signed range", {{Base::First, 0}, {Base::PastTheSignedRange, 0}}, 0, {0, 1}},
           Case{"a pair's second dword", {{Base::First, 4}, {Base::First, 0, 1}}, 4, {0, 1}},
           Case{"beside a pair of adjacent dwords", {{Base::First, 8}, {Base::First, 0, 1}}, 8, {0}},
           Case{"a pair of other dwords", {{Base::First, 8}, {Base::First, 0, 4}}, 8, {1}},
           Case{"a pair counted in elements", {{Base::First, 12}, {Base::First, 2, 3}}, 12, {0, 1}},
           Case{"a write of the global data share", {{Base::First, 4}, {Base::First, 0, std::nullopt, true}}, 4, {1}},
           Case{"an ordered write", {{Base::First, 4}, {Base::First, 0, std::nullopt, false, true}}, 4, {1}},
           Case{"a pair across the base", {{Base::First, 0}, {Base::MinusFour, 0, 1}}, 0, {0, 1}},
           Case{"a pair over the dword below the base",
                {{Base::MinusFour, 0}, {Base::MinusFour, 0, 1}},
                0,
                {0, 1},
                Base::MinusFour},
           Case{"one constant address", {{Base::Constant16, 0}, {Base::Constant16, 4}}, 0, {0}, Base::Constant16},
           Case{"two constant addresses", {{Base::Constant0, 16}, {Base::Constant16, 0}}, 16, {0, 1}, Base::Constant0},
           Case{"a constant address and a register", {{Base::First, 0}, {Base::Constant0, 0}}, 0, {0, 1}},
       }) {
    test::MachineIrFixture f;
    SCShaderResultBuilder results(f.compiler);
    f.compiler->shader.builder = &results;
    SCMachineInst* const first = f.Input();
    SCMachineInst* const other = f.Input();
    SCMachineInst* const m0 = f.Input(MachineReg::NewM0());
    SCMachineInst* state = f.Input(MachineReg::Of(OperandKind::LdsToken));
    std::vector<SCMachineInst*> writes;
    for (const Write& w : c.writes) {
      SCMachineInst* address = w.base == Base::Other ? other : first;
      if (w.base == Base::PlusSixteen) address = f.b.Emit(VAddU32, first, 16u);
      if (w.base == Base::MinusFour) address = f.b.Emit(VSubU32, first, 4u);
      if (w.base == Base::PastTheSignedRange) address = f.b.Emit(VAddU32, 16u, f.b.Emit(VAddU32, first, 0x7FFFFFF8u));
      constexpr MachineReg kLds = MachineReg::Of(OperandKind::LdsToken);
      auto& write = (w.offset1 ? f.b.EmitTo(kLds, DsWrite2B32, address, first, first, state, m0)
                               : f.b.EmitTo(kLds, DsWriteB32, address, first, state, m0))
                        ->Cast<SCMachineInstDs>();
      write.offset0 = w.offset0;
      write.offset1 = w.offset1.value_or(0);
      write.gds = w.global;
      if (w.ordered) write.ordering = MemoryOrdering::Release;
      if (w.base == Base::Constant0 || w.base == Base::Constant16)
        write.SetSrcImm32(0, w.base == Base::Constant0 ? 0 : 16);
      writes.push_back(&write);
      state = &write;
    }
    SCMachineInst* const loadAddress = c.loadFrom == Base::MinusFour ? f.b.Emit(VSubU32, first, 4u) : first;
    auto& load = f.b.Emit(DsReadB32, loadAddress, state, m0)->Cast<SCMachineInstDs>();
    load.offset0 = c.loadAt;
    if (c.loadFrom == Base::Constant0 || c.loadFrom == Base::Constant16)
      load.SetSrcImm32(0, c.loadFrom == Base::Constant0 ? 0 : 16);

    SCMemTokenOpt(f.compiler).Run();
    const SCMemToken lds{OperandKind::LdsToken, 0};
    const SCMachineInst* const read = load.GetSrcDef(u32(FindSrcTokenIndex(&load, lds)));
    std::vector<u32> lastWriters;
    for (u32 i = 0; i < writes.size(); ++i) {
      const bool merged = read->Is(MemMerge) && std::ranges::any_of(read->Srcs(), [&](const SCMachineSrcSlot& slot) {
                            return slot.operand->def == writes[i];
                          });
      if (read == writes[i] || merged) lastWriters.push_back(i);
    }
    EXPECT_EQ(lastWriters, c.lastWriters) << c.what << "\n" << PrintMachineIr(f.cfg);
  }
}

// entry -> header <-> footer, header -> after: the entry writes a dword of LDS, and the footer reads it and then writes
// LDS again, so the header joins the two states. A dword that the loop writes, or one whose base register the loop
// computes, has no state of its own at the header: the load in the loop reads the header's joined state.
TEST_F(MemoryTokens, AnLdsLoadInALoopReadsTheJoinedStateWhereTheLoopWritesOrComputesItsDword) {
  enum class Shape { SameDword, BaseInTheLoop };
  for (const Shape shape : {Shape::SameDword, Shape::BaseInTheLoop}) {
    test::MachineIrFixture f;
    SCShaderResultBuilder results(f.compiler);
    f.compiler->shader.builder = &results;
    SCMachineInst* const first = f.Input();
    SCMachineInst* const other = f.Input();
    SCMachineInst* const m0 = f.Input(MachineReg::NewM0());
    SCMachineInst* const before = f.Input(MachineReg::Of(OperandKind::LdsToken));
    constexpr MachineReg kLds = MachineReg::Of(OperandKind::LdsToken);
    const auto write = [&](MachineBuilder& at, SCMachineInst* base, u32 offset, SCMachineInst* state) {
      SCMachineInst* const inst = at.EmitTo(kLds, DsWriteB32, base, other, state, m0);
      inst->Cast<SCMachineInstDs>().offset0 = offset;
      return inst;
    };
    SCMachineInst* const entryWrite = write(f.b, first, 0, before);
    const LoopBlocks loop = AddLoop(f);
    SCMachineInst* const joined = MachineBuilder::AtEnd(loop.header).EmitTo(kLds, Phi, entryWrite, entryWrite);
    MachineBuilder::AtEnd(loop.header).Emit(IfThBit1, f.b.EmitMask(VCmpU32, first, other))->SetKept();
    MachineBuilder body = MachineBuilder::AtEnd(loop.footer);
    SCMachineInst* const base = shape == Shape::BaseInTheLoop ? body.Emit(VXorB32, first, other) : first;
    SCMachineInst* const load = body.Emit(DsReadB32, base, joined, m0);
    AtByteOffset(body.Emit(BufferStoreDword, 0, 0, load, 0))->SetKept();
    SCMachineInst* const loopWrite = write(body, base, shape == Shape::SameDword ? 0 : 16, joined);
    joined->SetSrc(1, loopWrite->GetDst());
    MachineBuilder after = MachineBuilder::AtEnd(loop.after);
    AtByteOffset(after.Emit(BufferStoreDword, 0, 0, after.Emit(DsReadB32, first, joined, m0), 0))->SetKept();

    SCMemTokenOpt(f.compiler).Run();
    const SCMemToken lds{OperandKind::LdsToken, 0};
    const SCMachineInst* const read = load->GetSrcDef(u32(FindSrcTokenIndex(load, lds)));
    EXPECT_EQ(read, joined) << u32(shape) << "\n" << PrintMachineIr(f.cfg);
  }
}

}  // namespace
}  // namespace qor::sc
