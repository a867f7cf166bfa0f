// Memory reads by fetch word and data-share reads and writes on the earlier generations: each fetch word field by
// field, the clause it joins, and a scratch read by fetch word run on the executor beside the read by control word.
#include <gtest/gtest.h>

#include <optional>

#include "compiler/ir/inst.h"
#include "compiler/ir/unit/shader_unit.h"
#include "host/grouped/executor.h"
#include "tests/compiler/grouped/emission_bench.h"

namespace qor::sc {
namespace {

namespace decode = grouped::test;
namespace exec = grouped::exec;
using grouped::CfCode;
using grouped::ChannelSelect;
using enum WordField;

constexpr u32 kMemoryReadCode = u32(grouped::FetchCode::MemoryRead);

// The one fetch word that the bench's generator wrote, and its fields.
struct FetchFields {
  const SCIsaFieldAccess& fields;
  const SCFetchWord& word;
  u32 operator()(WordField field) const { return fields.Get(word, field); }
};

FetchFields OnlyFetch(const Bench& bench) {
  EXPECT_EQ(bench.generator->Fetches().size(), 1u);
  return {bench.generator->Fields(), bench.generator->Fetches()[0]};
}

std::array<u32, kNumChannels> Selects(const FetchFields& f, std::array<WordField, kNumChannels> fields) {
  return {f(fields[0]), f(fields[1]), f(fields[2]), f(fields[3])};
}

constexpr std::array kDstSelects = {FetchDstSelX, FetchDstSelY, FetchDstSelZ, FetchDstSelW};
constexpr u32 kMasked = u32(ChannelSelect::Masked);

// Scratch symbols of 3 and 5 dwords, so that the second starts at dword 3 of an area of 8.
struct ScratchBench : Bench {
  explicit ScratchBench(u32 generation, std::initializer_list<Option> enabled = {}) : Bench(generation, enabled) {
    SCInst* const first = unit->DeclareArray(0, 0);
    unit->SetSymbolSize(first, 3);
    second = unit->DeclareArray(1, 0);
    unit->SetSymbolSize(second, 5);
    generator->Begin();
  }
  SCInst* second = nullptr;
};

// The source select names the address's channel at a literal too, and a register past the thread's temporaries is
// named as the ALU names it, counting down from the top of the file.
TEST(ClassicMemoryFetch, AReadByFetchWordNamesItsAddressAsTheAluDoes) {
  for (const bool inRegister : {false, true}) {
    SCOPED_TRACE(inRegister ? "past the temporaries" : "a literal read through z");
    ScratchBench bench(6);
    SCInst* const load = bench.Op(IrOp::LoadArray, 2, kAllChannels, {});
    load->SetSrcDef(1, bench.second);
    const i32 pastTemporaries = bench.ClauseTemporary(0) + 2;
    if (inRegister) {
      load->SetSrcDef(2, bench.InRegister(pastTemporaries));
      load->SetSwizzle(2, Swizzle::Replicate(kY));
    } else {
      load->SetSrcLiteralInt(2, 2, 3, 4, 5);
      load->SetSwizzle(2, Swizzle::Replicate(kZ));
    }
    ASSERT_EQ(bench.EmitClosed([&](TestGenerator& gen) { gen.VisitMemoryReadFetch(*load); }), SCError::None)
        << bench.compiler->LastFailure();
    const FetchFields f = OnlyFetch(bench);
    EXPECT_EQ(f(MemFetchSrcSel), inRegister ? kY : kZ);
    EXPECT_EQ(f(MemFetchSrcReg), inRegister ? 125u : 0u);
  }
}

// Reads of the three memories, at a literal or at a channel of a register, each with the fields that depend on them.
TEST(ClassicMemoryFetch, AReadByFetchWordNamesItsMemoryAddressAndFormat) {
  enum class Memory { Scratch, P, Global };
  struct Case {
    const char* what;
    Memory memory;
    ChannelSet written;
    std::optional<u32> addressChannel;  // of register 4; none: the literal 2
    u32 kind, arrayBase, arraySize, format;
  };
  constexpr u32 kPArraySize = 12;
  const Case cases[] = {
      // Symbol 1 starts at dword 3; the read's own offset 1 and the literal 2 add to it.
      {"scratch at a literal", Memory::Scratch, kAllChannels, std::nullopt, 0, 6, 7, 35},
      {"scratch at a register", Memory::Scratch, kChannelsXY, kZ, 0, 4, 7, 35},
      {"P", Memory::P, kAllChannels, kX, 1, 1, kPArraySize, 35},
      {"G of x and y", Memory::Global, kChannelsXY, kY, 2, 1, 0, 30},
      {"G of z alone", Memory::Global, ChannelSet::Of(kZ), std::nullopt, 2, 3, 0, 48},
      {"G of no channel", Memory::Global, ChannelSet(), std::nullopt, 2, 3, 0, 0},
      {"G of w", Memory::Global, ChannelSet::Of(kW), std::nullopt, 2, 3, 0, 35},
  };
  for (u32 generation : {1u, 6u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", " << c.what);
      ScratchBench bench(generation);
      bench.unit->classic.pArraySize = kPArraySize;
      SCInst* const address = bench.InRegister(4);
      SCInst* const load = bench.Op(IrOp::LoadArray, 2, c.written, {});
      switch (c.memory) {
        case Memory::Scratch: load->SetSrcDef(1, bench.second); break;
        case Memory::P: load->SetSrc(1, bench.unit->symbols.GetOrCreate(RegType::P, 0)); break;
        case Memory::Global: load->SetSrc(1, bench.unit->symbols.GetOrCreate(RegType::Global, 0)); break;
      }
      if (c.addressChannel) {
        load->SetSrcDef(2, address);
        load->SetSwizzle(2, Swizzle::Replicate(*c.addressChannel));
      } else {
        load->SetSrcLiteralInt(2, 2, 2, 2, 2);
      }
      load->Memory().offset = 1;
      ASSERT_EQ(bench.EmitClosed([&](TestGenerator& gen) { gen.VisitMemoryReadFetch(*load); }), SCError::None)
          << bench.compiler->LastFailure();

      const decode::DecodedProgram program = bench.Decode();
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      ASSERT_EQ(program.cf.size(), 1u);
      EXPECT_EQ(program.cf[0].row->code, u32(generation <= 4 ? CfCode::VertexFetchClause : CfCode::TextureFetchClause));
      EXPECT_EQ(program.cf[0].count, 1u);
      const FetchFields f = OnlyFetch(bench);
      EXPECT_EQ(f(FetchFiller), grouped::kFetchFiller);
      EXPECT_EQ(f(FetchInst), kMemoryReadCode);
      EXPECT_EQ(f(FetchType), 3u);
      EXPECT_EQ(f(MemFetchKind), c.kind);
      EXPECT_EQ(f(MemFetchBit11), 1u);
      EXPECT_EQ(f(MemFetchIndexed), c.addressChannel ? 1u : 0u);
      EXPECT_EQ(f(MemFetchMode), 1u);
      EXPECT_EQ(f(MemFetchSrcReg), c.addressChannel ? 4u : 0u);
      EXPECT_EQ(f(MemFetchIndexFlag), 0u);
      EXPECT_EQ(f(MemFetchSrcSel), c.addressChannel.value_or(kX));
      EXPECT_EQ(f(MemFetchBits26), 0u);
      // A read that writes no channel names no register.
      if (!c.written.Empty()) {
        EXPECT_EQ(f(MemFetchDstReg), 2u);
      }
      EXPECT_EQ(f(MemFetchDstIndex), 0u);
      std::array<u32, kNumChannels> selects{};
      for (u32 channel = 0; channel < kNumChannels; ++channel) {
        selects[channel] = c.written.Has(channel) ? channel : kMasked;
      }
      EXPECT_EQ(Selects(f, kDstSelects), selects);
      EXPECT_EQ(f(MemFetchFormat), c.format);
      EXPECT_EQ(f(MemFetchBits28) | f(MemFetchBit30) | f(MemFetchBit31) | f(MemFetchBits16), 0u);
      EXPECT_EQ(f(MemFetchBit19), 1u);
      EXPECT_EQ(f(MemFetchArrayBase), c.arrayBase);
      EXPECT_EQ(f(MemFetchArraySize), c.arraySize);
    }
  }
}

// How an array read is emitted: by a memory control word on generations 1-4; by a fetch word in the clause of the
// constant fetches on 5 and 6, where reads of the scratch area and of "P" memory are widened, but not those of "G".
TEST(ClassicMemoryFetch, TheLaterGenerationsReadScratchAndPMemoryByFetchWord) {
  enum class Memory { Scratch, P, Global };
  for (const u32 generation : {1u, 4u, 5u, 6u}) {
    for (const Memory memory : {Memory::Scratch, Memory::P, Memory::Global}) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", memory " << int(memory));
      ScratchBench bench(generation);
      bench.unit->classic.pArraySize = 4;
      SCInst* const load = bench.Op(IrOp::LoadArray, 2, kAllChannels, {});
      switch (memory) {
        case Memory::Scratch: load->SetSrcDef(1, bench.second); break;
        case Memory::P: load->SetSrc(1, bench.unit->symbols.GetOrCreate(RegType::P, 0)); break;
        case Memory::Global: load->SetSrc(1, bench.unit->symbols.GetOrCreate(RegType::Global, 0)); break;
      }
      load->SetSrcLiteralInt(2, 1, 1, 1, 1);
      ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();

      const decode::DecodedProgram program = bench.Decode();
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      ASSERT_EQ(program.cf.size(), 1u);
      const bool byFetchWord = generation >= 5 && memory != Memory::Global;
      EXPECT_EQ(bench.generator->Fetches().size(), byFetchWord ? 1u : 0u);
      if (byFetchWord) {
        EXPECT_EQ(program.cf[0].row->code, u32(CfCode::TextureFetchClause));
        EXPECT_EQ(OnlyFetch(bench)(FetchInst), kMemoryReadCode);
      } else {
        EXPECT_EQ(program.cf[0].fetches.size(), 0u);
      }
    }
  }
}

// An operand read relative to the constant file marks the constant register that it starts at as read: the base that
// the index load adds its address to, or that of a read through the loop index.
TEST(ClassicMemoryFetch, AnOperandReadRelativeToTheConstantsMarksItsBaseRead) {
  struct Case {
    const char* what;
    RegType type;
    std::optional<u32> marked;
  };
  const Case cases[] = {{"through an index register", RegType::ConstIndexed, 9},
                        {"through the loop index", RegType::ConstLoopIndexed, 12},
                        {"a plain register", RegType::Temp, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bench bench(6);
    SCInst* const constant = SCCreateInst(*bench.unit, IrOp::SecondaryResult);
    constant->SetDstReg(c.type, 3);
    constant->numSrcs = 2;
    constant->SetOperandReg(2, RegType::FloatConst, 9);
    constant->indexBase = 12;
    bench.unit->Entry()->AppendInst(constant);
    SCInst* const reader = bench.Op(IrOp::Mov, 2, kAllChannels, {constant});
    ASSERT_EQ(bench.compiler->Try([&] { bench.generator->IndexOperandOf(*reader, 1); }), SCError::None);
    const SCRegisterMask<256>& read = bench.compiler->Result().usage.read;
    for (const u32 reg : {3u, 9u, 12u}) EXPECT_EQ(read.Has(reg), reg == c.marked) << reg;
  }
}

// A read that waits for the memory has the waiting word before its clause's; "P" memory that no record sizes, and a
// memory of another kind, fail the compile.
TEST(ClassicMemoryFetch, AReadWaitsBeforeItsClauseAndMemoriesWithoutEncodingFail) {
  for (u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    ScratchBench bench(generation);
    SCInst* const load = bench.Op(IrOp::LoadArray, 2, kAllChannels, {bench.second});
    load->SetSrcLiteralInt(2, 0, 0, 0, 0);
    load->Memory().waitsForMemory = true;
    ASSERT_EQ(bench.EmitClosed([&](TestGenerator& gen) { gen.VisitMemoryReadFetch(*load); }), SCError::None)
        << bench.compiler->LastFailure();
    const decode::DecodedProgram program = bench.Decode();
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    ASSERT_EQ(program.cf.size(), 2u);
    EXPECT_EQ(program.cf[0].row->code, u32(CfCode::Wait));
    EXPECT_EQ(program.cf[1].fetches.size(), 1u);
  }
  for (const RegType memory : {RegType::P, RegType::ConstBuffer}) {
    SCOPED_TRACE(testing::Message() << "register type " << ToUnderlying(memory));
    Bench bench(6);
    SCInst* const load = bench.Op(IrOp::LoadArray, 2, kAllChannels, {});
    load->SetSrc(1, bench.unit->symbols.GetOrCreate(memory, 0));
    load->SetSrcLiteralInt(2, 0, 0, 0, 0);
    EXPECT_EQ(bench.EmitClosed([&](TestGenerator& gen) { gen.VisitMemoryReadFetch(*load); }), SCError::Unsupported);
    EXPECT_TRUE(bench.generator->Fetches().empty());
  }
}

// A store of symbol 1's element at a literal 4 or at a register. A guarded store is acknowledged, in its type and in
// its mark; the options that ask for the write guard after it are valid on none of these generations, so none
// follows. A store that waits for the memory has the wait word before it.
TEST(ClassicMemoryFetch, AGuardedStoreIsAcknowledgedAndAWaitingOneWaitsFirst) {
  for (const u32 generation : {1u, 6u}) {
    for (const bool registerAddress : {false, true}) {
      for (const bool guarded : {false, true}) {
        for (const bool waits : {false, true}) {
          SCOPED_TRACE(testing::Message() << "generation " << generation << (registerAddress ? ", register" : "")
                                          << (guarded ? ", guarded" : "") << (waits ? ", waits" : ""));
          ScratchBench bench(generation, {Option::UavNonuavSyncWorkaround2});
          SCInst* const store = SCCreateInst(*bench.unit, IrOp::StoreArray);
          store->SetOperandReg(0, RegType::Array, 1);
          store->mask = kChannelsXY;
          store->SetSrcDef(1, bench.InRegister(5));
          if (registerAddress) {
            store->SetSrcDef(2, bench.InRegister(2));
            store->SetSwizzle(2, kXXXX);
          } else {
            store->SetSrcLiteralInt(2, 4, 4, 4, 4);
          }
          store->Memory().guarded = guarded;
          store->Memory().waitsForMemory = waits;
          ASSERT_EQ(bench.EmitClosed([&](TestGenerator& gen) { gen.VisitMemoryWrite(*store); }), SCError::None)
              << bench.compiler->LastFailure();
          const decode::DecodedProgram program = bench.Decode();
          ASSERT_TRUE(program.Ok()) << program.FaultText();
          ASSERT_EQ(program.cf.size(), waits ? 2u : 1u);
          EXPECT_EQ(program.cf[0].row->code == u32(CfCode::Wait), waits);
          const decode::DecodedCf& word = program.cf.back();
          EXPECT_EQ(word.writeType, (registerAddress ? 1u : 0u) | (guarded ? 2u : 0u));
          EXPECT_EQ(word.acknowledged, guarded);
          EXPECT_EQ(word.arrayBase, registerAddress ? 3u : 7u);
          EXPECT_EQ(word.componentMask, kChannelsXY.Bits());
        }
      }
    }
  }
}

// The write guard: a wait, then x of register 0 written to two elements past the scratch area and past every element
// that a store has reached, the second write acknowledged. The pair is taken once, and the area grows to hold it.
// After a store to symbol 0 alone the pair still lies past symbol 1, which a later store may fill.
TEST(ClassicMemoryFetch, TheWriteGuardWritesAPairOfElementsOfItsOwnTakenOnce) {
  for (const auto& [symbol, storeOffset, firstGuardElement] : {std::tuple{1, 0u, 8u}, {1, 6u, 14u}, {0, 0u, 8u}}) {
    SCOPED_TRACE(testing::Message() << "symbol " << symbol << ", offset " << storeOffset);
    ScratchBench bench(6);
    // Symbol 1 ends at element 8: the store's own offset moves that on.
    SCInst* const store = SCCreateInst(*bench.unit, IrOp::StoreArray);
    store->SetOperandReg(0, RegType::Array, symbol);
    store->SetSrcDef(1, bench.InRegister(5));
    store->SetSrcLiteralInt(2, 0, 0, 0, 0);
    store->Memory().offset = storeOffset;
    ASSERT_EQ(bench.EmitClosed([&](TestGenerator& gen) {
      gen.VisitMemoryWrite(*store);
      gen.EmitGuardWrites();
      gen.EmitGuardWrites();
    }),
              SCError::None)
        << bench.compiler->LastFailure();
    const decode::DecodedProgram program = bench.Decode();
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    ASSERT_EQ(program.cf.size(), 7u);
    for (const u32 guard : {1u, 4u}) {
      EXPECT_EQ(program.cf[guard].row->code, u32(CfCode::Wait));
      for (const u32 k : {0u, 1u}) {
        const decode::DecodedCf& word = program.cf[guard + 1 + k];
        SCOPED_TRACE(testing::Message() << "word " << guard + 1 + k);
        EXPECT_EQ(word.row->code, program.cf[0].row->code);
        EXPECT_EQ(word.arrayBase, firstGuardElement + k);
        EXPECT_EQ(word.arraySize, 1u);
        EXPECT_EQ(word.writeType, k == 0 ? 0u : 2u);
        EXPECT_FALSE(word.acknowledged) << "a scratch write's code tells it from a read";
        EXPECT_EQ(word.valueReg, 0u);
        EXPECT_EQ(word.indexReg, 0u);
        EXPECT_EQ(word.componentMask, kChannelsX.Bits());
        EXPECT_EQ(word.elementSize, 3u);
      }
    }
    EXPECT_EQ(bench.compiler->Result().scratchDwords, kNumChannels * (firstGuardElement + 2));
  }
}

// A store of each memory: its code, array base and size, and the options that mark "G" stores. Option 181 asks for
// acknowledged writes only where the target has it, on generations 5 and 6. A store of any other memory writes no
// word and leaves the open clause open.
TEST(ClassicMemoryFetch, AStoreNamesItsMemoryAndTheOptionsMarkGlobalStores) {
  enum class Memory { Scratch, P, Global, Other };
  struct Case {
    const char* what;
    Memory memory;
    std::initializer_list<Option> enabled;
    grouped::CfCode code;
    u32 arrayBase, arraySize, writeType, bit22;
    u32 slotCount;  // of the scratch area after the store
  };
  constexpr u32 kPArraySize = 12;
  // Symbol 1 starts at dword 3 and ends at 8; the store's offset 1 and the literal 4 add to its start.
  const Case cases[] = {
      {"scratch", Memory::Scratch, {}, grouped::CfCode::StoreArray, 8, 7, 0, 0, 9},
      {"P", Memory::P, {}, grouped::CfCode::MemoryP, 4, kPArraySize, 0, 0, 0},
      {"G", Memory::Global, {}, grouped::CfCode::MemoryG, 4, 0, 0, 0, 0},
      {"G with option 182", Memory::Global, {Option::SetVpmForScatter}, grouped::CfCode::MemoryG, 4, 0, 0, 1, 0},
      {"G with option 181", Memory::Global, {Option::WriteAckWorkaround}, grouped::CfCode::MemoryG, 4, 0, 2, 0, 0},
      {"another memory", Memory::Other, {}, grouped::CfCode::MemoryG, 0, 0, 0, 0, 0},
  };
  for (const u32 generation : {1u, 6u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", " << c.what);
      ScratchBench bench(generation, c.enabled);
      bench.unit->classic.pArraySize = kPArraySize;
      SCInst* const store = SCCreateInst(*bench.unit, IrOp::StoreArray);
      switch (c.memory) {
        case Memory::Scratch: store->SetOperandReg(0, RegType::Array, 1); break;
        case Memory::P: store->SetOperandReg(0, RegType::P, 0); break;
        case Memory::Global: store->SetOperandReg(0, RegType::Global, 0); break;
        case Memory::Other: store->SetOperandReg(0, RegType::ConstBuffer, 0); break;
      }
      store->mask = kAllChannels;
      store->SetSrcDef(1, bench.InRegister(5));
      store->SetSrcLiteralInt(2, 4, 4, 4, 4);
      store->Memory().offset = c.memory == Memory::Scratch ? 1 : 0;
      TestGenerator& gen = *bench.generator;
      ASSERT_EQ(bench.compiler->Try([&] {
        gen.OpenAluClause(1);
        gen.VisitMemoryWrite(*store);
      }),
                SCError::None)
          << bench.compiler->LastFailure();
      if (c.memory == Memory::Other) {
        EXPECT_TRUE(gen.Cf().empty());
        EXPECT_NE(gen.clauseKind, ClauseKind::None);
        continue;
      }
      EXPECT_EQ(gen.clauseKind, ClauseKind::None);
      const decode::DecodedProgram program = bench.Decode();
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      ASSERT_EQ(program.cf.size(), 2u);
      const decode::DecodedCf& word = program.cf[1];
      EXPECT_EQ(word.row->code, u32(c.code));
      EXPECT_TRUE(word.barrier);
      EXPECT_EQ(word.arrayBase, c.arrayBase);
      EXPECT_EQ(word.arraySize, c.arraySize);
      EXPECT_EQ(word.writeType, generation >= 5 ? c.writeType : 0u);
      EXPECT_EQ(word.valueReg, 5u);
      EXPECT_EQ(word.componentMask, kAllChannels.Bits());
      EXPECT_EQ(word.elementSize, 3u);
      const SCWord& raw = gen.Cf()[1];
      EXPECT_EQ(gen.Fields().Get(raw, WordField::MemBit22), c.bit22);
      EXPECT_EQ(gen.Fields().Get(raw, WordField::MemBit30), 0u);
      EXPECT_EQ(gen.scratchSlotCount_, c.slotCount);
    }
  }
  // A store of consecutive registers names the registers after the first in its burst, in scratch as in "G" memory.
  for (const RegType memory : {RegType::Array, RegType::Global}) {
    SCOPED_TRACE(testing::Message() << "register type " << ToUnderlying(memory));
    ScratchBench bench(6);
    SCInst* const store = SCCreateInst(*bench.unit, IrOp::StoreArray);
    store->SetOperandReg(0, memory, 0);
    store->mask = kAllChannels;
    store->SetSrcDef(1, bench.InRegister(5));
    store->SetSrcLiteralInt(2, 0, 0, 0, 0);
    store->InsertSrcBeforeExtra(bench.InRegister(6));
    store->Memory().burst = 1;
    ASSERT_EQ(bench.EmitClosed([&](TestGenerator& gen) { gen.VisitMemoryWrite(*store); }), SCError::None)
        << bench.compiler->LastFailure();
    const decode::DecodedProgram program = bench.Decode();
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    ASSERT_EQ(program.cf.size(), 1u);
    EXPECT_EQ(program.cf[0].burst, 1u);
    EXPECT_EQ(program.cf[0].valueReg, 5u);
  }
}

// A value stored into scratch and read back, by fetch word and by control word, at a literal and at each lane's own
// element: both reads export what was stored.
TEST(ClassicMemoryFetch, AScratchReadByFetchWordRunsAsTheReadByControlWord) {
  constexpr u32 kLanes = 16;
  for (u32 generation : {1u, 6u}) {
    for (const bool byFetchWord : {false, true}) {
      for (const bool registerAddress : {false, true}) {
        SCOPED_TRACE(testing::Message() << "generation " << generation << (byFetchWord ? ", fetch" : ", control")
                                        << (registerAddress ? " word at a register" : " word at a literal"));
        ScratchBench bench(generation);
        SCInst* const index = bench.InRegister(0);
        SCInst* const value = bench.InRegister(5);
        SCInst* const store = SCCreateInst(*bench.unit, IrOp::StoreArray);
        store->SetOperandReg(0, RegType::Array, 1);
        store->mask = kAllChannels;
        store->SetSrcDef(1, value);
        SCInst* const load = bench.Op(IrOp::LoadArray, 2, kAllChannels, {bench.second});
        for (SCInst* access : {store, load}) {
          if (registerAddress) {
            access->SetSrcDef(2, index);
            access->SetSwizzle(2, Swizzle::Replicate(kX));
          } else {
            access->SetSrcLiteralInt(2, 4, 4, 4, 4);
          }
        }
        SCInst* const exported = bench.Op(IrOp::Export, 0, kAllChannels, {load});
        exported->SetDstReg(RegType::Param, 0);
        exported->SetSwizzle(1, Swizzle::Identity());
        ASSERT_EQ(bench.compiler->Try([&] {
          TestGenerator& gen = *bench.generator;
          gen.VisitMemoryWrite(*store);
          byFetchWord ? gen.VisitMemoryReadFetch(*load) : gen.VisitMemoryRead(*load);
          gen.CloseGroup();
          gen.VisitExport(*exported);
          gen.CloseClause();
        }),
                  SCError::None)
            << bench.compiler->LastFailure();
        EXPECT_EQ(bench.generator->Fetches().size(), byFetchWord ? 1u : 0u);
        const decode::DecodedProgram program = bench.Decode(8);
        ASSERT_TRUE(program.Ok()) << program.FaultText();

        exec::WaveInputs inputs;
        inputs.lanes = kLanes;
        // Each lane its own element of the symbol's five.
        inputs.registers = [](u32 lane, u32 reg, u32 channel) {
          return reg == 0 ? lane % 5 : 1000 * reg + 10 * lane + channel;
        };
        const exec::RunResult run = bench.Run(inputs, 8);
        ASSERT_FALSE(run.refusal) << exec::FaultName(run.refusal->fault) << ": " << run.refusal->what;
        ASSERT_EQ(run.exports.size(), 1u);
        ASSERT_EQ(run.exports[0].lanes.size(), kLanes);
        for (u32 lane = 0; lane < kLanes; ++lane) {
          for (u32 c = 0; c < kNumChannels; ++c) EXPECT_EQ(run.exports[0].lanes[lane][c], 5000 + 10 * lane + c);
        }
      }
    }
  }
}

// A data-share read: its kind and clause by the memory, its address selects with the constants remapped, the index of
// an address or a destination in the shared registers, skips for the channels it leaves, and the three settings of its
// payload.
TEST(ClassicShareAccess, AShareReadNamesItsShareAddressAndTheChannelsItLeaves) {
  struct Case {
    const char* what;
    bool lds;
    bool sharedAddress;  // the address is a shared register's
    bool sharedDest;     // the read writes a shared register
    u8 settingA;
    bool uniformAddress, oddStride;
    u32 bit16, bit17, bits20;
  };
  const Case cases[] = {
      {"LDS", true, false, false, 0, false, false, 0, 1, 0},
      {"another share", false, false, false, 0, true, false, 1, 1, 0},
      {"odd stride", true, false, false, 0, false, true, 0, 0, 0},
      {"setting A clears bit 17", false, true, false, 1, false, false, 0, 0, 1},
      {"into a shared register", true, false, true, 0, false, false, 0, 1, 0},
  };
  for (u32 generation : {1u, 6u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", " << c.what);
      Bench bench(generation);
      SCInst* address = bench.InRegister(3);
      if (c.sharedAddress) address->SetDstReg(RegType::Shared, 3);
      SCInst* const read = bench.Op(IrOp::ShareRead, 2, ChannelSet::Of(kX, kZ), {});
      read->SetSrc(1, bench.unit->symbols.GetOrCreate(c.lds ? RegType::Lds : RegType::Global, 0));
      read->SetSrcDef(2, address);
      read->SetSwizzle(2, Swizzle(kY, Swizzle::kZero, kX, kX));
      if (c.sharedDest) read->SetDstReg(RegType::Shared, 2);
      read->Share().readSettingA = c.settingA;
      read->Share().uniformAddress = c.uniformAddress;
      read->Share().oddStride = c.oddStride;
      ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();

      const decode::DecodedProgram program = bench.Decode();
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      ASSERT_EQ(program.cf.size(), 1u);
      const bool vertexClause = !c.lds;
      EXPECT_EQ(program.cf[0].row->code, u32(vertexClause ? CfCode::VertexFetchClause : CfCode::TextureFetchClause));
      const FetchFields f = OnlyFetch(bench);
      EXPECT_EQ(f(FetchFiller), grouped::kFetchFiller);
      EXPECT_EQ(f(FetchInst), kMemoryReadCode);
      EXPECT_EQ(f(ShareKind), c.lds ? 5u : 7u);
      EXPECT_EQ(f(ShareAddrReg), 3u);
      EXPECT_EQ(f(ShareAddrIndex), c.sharedAddress ? 2u : 0u);
      EXPECT_EQ(f(ShareSel0), kY);
      EXPECT_EQ(f(ShareSel1), u32(ChannelSelect::Zero));
      EXPECT_EQ(f(ShareReadBits26), 0u);
      EXPECT_EQ(f(ShareReadDstReg), 2u);
      EXPECT_EQ(f(ShareReadDstIndex), c.sharedDest ? 2u : 0u);
      EXPECT_EQ(Selects(f, {ShareReadSkipX, ShareReadSkipY, ShareReadSkipZ, ShareReadSkipW}),
                (std::array<u32, kNumChannels>{0, 1, 0, 1}));
      EXPECT_EQ(f(ShareReadBit16), c.bit16);
      EXPECT_EQ(f(ShareReadBit17), c.bit17);
      EXPECT_EQ(f(ShareReadBits20), c.bits20);
    }
  }
}

// A data-share write: its kind and clause by the memory, the value's register with a select for each channel that it
// writes, its offset, the unit's stride, and a last bit that the write's setting or the unit's mode clears.
TEST(ClassicShareAccess, AShareWriteNamesItsValueOffsetAndStride) {
  struct Case {
    const char* what;
    bool lds;
    u32 writeSetting, shareMode;
    u32 bit31;
  };
  const Case cases[] = {
      {"LDS", true, 0, 0, 1},
      {"another share", false, 0, 0, 1},
      {"write setting 1", true, 1, 0, 0},
      {"share mode 1", false, 2, 1, 0},
  };
  constexpr u32 kStride = 16, kOffset = 9;
  for (u32 generation : {1u, 6u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", " << c.what);
      Bench bench(generation);
      bench.unit->classic.shareStride = kStride;
      bench.unit->classic.shareMode = c.shareMode;
      SCInst* const value = bench.InRegister(6);
      SCInst* const write = bench.Op(IrOp::ShareWrite, 0, ChannelSet::Of(kX, kY, kZ), {value});
      write->SetDstReg(c.lds ? RegType::Lds : RegType::Global, 0);
      write->SetSwizzle(1, Swizzle(kZ, kY, Swizzle::kOne, kW));
      write->Share().dwordOffset = kOffset;
      write->Share().writeSetting = c.writeSetting;
      ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();

      const decode::DecodedProgram program = bench.Decode();
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      ASSERT_EQ(program.cf.size(), 1u);
      EXPECT_EQ(program.cf[0].row->code, u32(c.lds ? CfCode::TextureFetchClause : CfCode::VertexFetchClause));
      const FetchFields f = OnlyFetch(bench);
      EXPECT_EQ(f(FetchFiller), grouped::kFetchFiller);
      EXPECT_EQ(f(FetchInst), kMemoryReadCode);
      EXPECT_EQ(f(ShareKind), c.lds ? 4u : 6u);
      EXPECT_EQ(f(ShareAddrReg), 6u);
      EXPECT_EQ(f(ShareAddrIndex), 0u);
      EXPECT_EQ(Selects(f, {ShareSel0, ShareSel1, ShareSel2, ShareSel3}),
                (std::array<u32, kNumChannels>{kZ, kY, u32(ChannelSelect::One), kMasked}));
      EXPECT_EQ(f(ShareWriteBits0), kOffset);
      EXPECT_EQ(f(ShareWriteStride), kStride);
      EXPECT_EQ(f(ShareWriteBit31), c.bit31);
    }
  }
  // An offset past the word's six bits fails the compile.
  Bench bench(6);
  SCInst* const value = bench.InRegister(6);
  SCInst* const write = bench.Op(IrOp::ShareWrite, 0, kAllChannels, {value});
  write->SetDstReg(RegType::Lds, 0);
  write->Share().dwordOffset = 64;
  EXPECT_EQ(bench.Emit(), SCError::Unsupported);
  EXPECT_TRUE(bench.generator->Fetches().empty());
}

// The fetch clause that holds an "LDS" access that the pixel stage collected leaves the stage's valid-pixel flag clear.
TEST(ClassicShareAccess, ACollectedLdsAccessClearsTheClausesPixelFlag) {
  for (const bool collected : {false, true}) {
    SCOPED_TRACE(testing::Message() << (collected ? "collected" : "not collected"));
    Bench bench(6, {Option::ValidPixelMode});
    SCInst* const value = bench.InRegister(6);
    SCInst* const write = bench.Op(IrOp::ShareWrite, 0, kAllChannels, {value});
    write->SetDstReg(RegType::Lds, 0);
    if (collected) write->Set(InstFlag::Collected);
    ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
    ASSERT_EQ(bench.generator->Cf().size(), 1u);
    EXPECT_EQ(bench.generator->Fields().Get(bench.generator->Cf()[0], CfPixelStageFlag), collected ? 0u : 1u);
  }
}

}  // namespace
}  // namespace qor::sc
