// Writes that the earlier generations combine before allocation. Neighbouring ring writes: two of one output whose
// channels do not overlap become one write, and an even output and the next with one mask one write of two consecutive
// registers. Stores to global memory: whole values at consecutive elements become one store of consecutive registers.
// Whatever the steps do, the ring and the memory hold what the writes left before them.
#include <map>
#include <optional>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "compiler/cfg/memory_pairing.h"
#include "compiler/grouped/allocation/register_tuples.h"
#include "tests/compiler/grouped/emission_bench.h"
#include "tests/compiler/middle/interpreter.h"

namespace qor::sc {
namespace {

// A ring write of a test program: its output, its channels, and what adds to the output's place.
struct Write {
  enum class Address { None, Literal, Register };
  u32 output;
  ChannelSet channels;
  Address address = Address::None;
  u32 addend = 0;  // of a literal address, in outputs
  u32 stream = 0;
};

// A live ring write after the step.
struct LeftWrite {
  u32 output;
  ChannelSet channels;
  u32 burst;
  friend bool operator==(const LeftWrite&, const LeftWrite&) = default;
};

std::ostream& operator<<(std::ostream& out, const LeftWrite& write) {
  return out << "{output " << write.output << ", channels " << write.channels.Bits() << ", burst " << write.burst
             << "}";
}

// A memory by element: the ring by dword, global memory by the dword offset of each element.
using Ring = std::map<u32, Interpreter::MemoryElement>;

// A program of one block, on a bench that runs its combining `step` only where asked to.
struct CombiningProgram {
  std::optional<Bench> bench;

  CombiningProgram(Option step, SCStage stage, bool combine) {
    using Options = std::initializer_list<Option>;
    const Options steps{step};
    combine ? bench.emplace(6, steps, Options{}, stage) : bench.emplace(6, Options{}, steps, stage);
  }

  // What the program's write `i` writes, in register `reg`: 10 (i + 1) + c in each channel c.
  SCInst* Value(u32 i, i32 reg) {
    SCInst* const value = bench->Op(IrOp::Mov, reg, kAllChannels, {});
    const u32 first = 10 * (i + 1);
    value->SetSrcLiteralInt(1, first, first + 1, first + 2, first + 3);
    return value;
  }

  // The ring or the global memory, as `memory` reads it, once the program has run.
  Ring Run(Ring (Interpreter::*memory)() const) const {
    Interpreter interpreter(Machine{});
    interpreter.Run(*bench->unit);
    return (interpreter.*memory)();
  }
};

struct RingProgram : CombiningProgram {
  RingProgram(SCStage stage, bool combine) : CombiningProgram(Option::CombineOutputWrites, stage, combine) {}

  // The values and addresses come first, so that the writes stand next to each other.
  void Build(const std::vector<Write>& program) {
    std::vector<SCInst*> values, addresses;
    i32 reg = 1;
    for (u32 i = 0; i < program.size(); ++i) {
      values.push_back(Value(i, reg++));
      addresses.push_back(AddressOf(program[i], reg));
    }
    SCIlSymbol* const ring = bench->unit->symbols.GetOrCreate(RegType::Memory, 0);
    for (u32 i = 0; i < program.size(); ++i) {
      SCInst* const write = SCCreateInst(*bench->unit, IrOp::RingWrite);
      write->SetDst(ring, program[i].channels);
      write->SetSrcDef(1, values[i]);
      write->SetSwizzle(1, Swizzle::Identity());
      if (addresses[i]) {
        write->numSrcs = 2;
        write->SetSrcDef(2, addresses[i]);
        write->SetSwizzle(2, kXXXX);
      }
      write->Io().index = program[i].output;
      write->Io().stream = program[i].stream;
      bench->block->AppendInst(write);
    }
  }

  SCInst* AddressOf(const Write& write, i32& reg) {
    switch (write.address) {
      case Write::Address::None: return nullptr;
      case Write::Address::Literal: {
        SCInst* const literal = SCCreateInst(*bench->unit, IrOp::Literal);
        literal->SetDstReg(RegType::Literal, reg++);
        literal->Literal().Set(0, IntLiteral(write.addend));
        bench->block->AppendInst(literal);
        return literal;
      }
      case Write::Address::Register: {
        SCInst* const index = bench->Op(IrOp::Mov, reg++, ChannelSet::Of(kX), {});
        index->SetSrcLiteral(1, IntLiteral(0));
        return index;
      }
    }
    return nullptr;
  }

  Ring Run() const { return CombiningProgram::Run(&Interpreter::RingMemory); }

  std::vector<LeftWrite> LiveWrites() const {
    std::vector<LeftWrite> live;
    for (const SCInst* const inst : bench->block->Insts()) {
      if (inst->IsLive() && inst->Is(IrOp::RingWrite)) {
        live.push_back({inst->Io().index, inst->WrittenChannels(), inst->Io().burst});
      }
    }
    return live;
  }
};

TEST(OutputWriteCombining, JoinsWritesOfOneOutputAndPairsAnEvenOutputWithTheNext) {
  using enum Write::Address;
  const ChannelSet xy = ChannelSet::Of(kX, kY), yz = ChannelSet::Of(kY, kZ), zw = ChannelSet::Of(kZ, kW);
  struct Case {
    const char* name;
    SCStage stage;
    std::vector<Write> program;
    std::vector<LeftWrite> left;
    u32 tuples;
  };
  const Case cases[] = {
      {"x y and z w of one output", SCStage::Vertex, {{3, xy}, {3, zw}}, {{3, kAllChannels, 0}}, 0},
      {"x y and y z of one output", SCStage::Vertex, {{3, xy}, {3, yz}}, {{3, xy, 0}, {3, yz, 0}}, 0},
      {"outputs 4 and 5 of one mask", SCStage::Vertex, {{4, xy}, {5, xy}}, {{4, xy, 1}}, 1},
      {"outputs 5 and 6", SCStage::Vertex, {{5, xy}, {6, xy}}, {{5, xy, 0}, {6, xy, 0}}, 0},
      {"a joined output 4 paired with 5",
       SCStage::Vertex,
       {{4, xy}, {4, zw}, {5, kAllChannels}},
       {{4, kAllChannels, 1}},
       1},
      {"outputs 4 and 5 of two masks", SCStage::Vertex, {{4, xy}, {5, zw}}, {{4, xy, 0}, {5, zw, 0}}, 0},
      {"literal places past outputs 3 and 4",
       SCStage::Vertex,
       {{3, xy, Literal, 1}, {4, xy, Literal, 1}},
       {{3, xy, 1}},
       1},
      {"an output whose place is in a register",
       SCStage::Vertex,
       {{4, xy, Register}, {5, xy}},
       {{4, xy, 0}, {5, xy, 0}},
       0},
      {"geometry writes of one stream", SCStage::Geometry, {{4, xy, None, 0, 1}, {5, xy, None, 0, 1}}, {{4, xy, 1}}, 1},
      {"geometry writes of two streams",
       SCStage::Geometry,
       {{4, xy, None, 0, 0}, {5, xy, None, 0, 1}},
       {{4, xy, 0}, {5, xy, 0}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool combine : {false, true}) {
      SCOPED_TRACE(combine ? "combined" : "apart");
      RingProgram program(c.stage, combine);
      program.Build(c.program);
      // A geometry unit ends in an export of the ring's state, which the bench leaves without a value: those programs
      // are not run.
      const bool runs = c.stage != SCStage::Geometry;
      const Ring before = runs ? program.Run() : Ring{};
      SCRegisterTupleList tuples(program.bench->compiler->PassArena());
      ASSERT_EQ(program.bench->compiler->Try([&] { CombineOutputWrites(*program.bench->unit, tuples); }), SCError::None)
          << program.bench->compiler->LastFailure();
      if (runs) {
        EXPECT_EQ(program.Run(), before);
      }
      if (!combine) {
        EXPECT_EQ(program.LiveWrites().size(), c.program.size());
        EXPECT_TRUE(tuples.empty());
        continue;
      }
      EXPECT_EQ(program.LiveWrites(), c.left);
      ASSERT_EQ(tuples.size(), c.tuples);
      for (const SCRegisterTuple* const tuple : tuples) {
        ASSERT_EQ(tuple->count, 2u);
        EXPECT_EQ(tuple->registers[1], tuple->registers[0] + 1);
      }
    }
  }
}

// A store of a test program: the element's dword offset and the channels written.
struct Store {
  u32 offset;
  ChannelSet channels = kAllChannels;
};

// A live store after the step.
struct LeftStore {
  u32 offset;
  u32 burst;
  friend bool operator==(const LeftStore&, const LeftStore&) = default;
};

std::ostream& operator<<(std::ostream& out, const LeftStore& store) {
  return out << "{offset " << store.offset << ", burst " << store.burst << "}";
}

struct MemoryProgram : CombiningProgram {
  explicit MemoryProgram(bool combine) : CombiningProgram(Option::CombineMemoryWrites, SCStage::Vertex, combine) {}

  // The values and addresses come first, so that nothing but the stores stands between them; each store takes the
  // memory's state from the one before.
  void Build(const std::vector<Store>& program) {
    std::vector<SCInst*> values, addresses;
    i32 reg = 1;
    for (u32 i = 0; i < program.size(); ++i) {
      values.push_back(Value(i, reg++));
      SCInst* const address = SCCreateInst(*bench->unit, IrOp::Literal);
      address->SetDstReg(RegType::Literal, reg++);
      address->Literal().Set(0, IntLiteral(program[i].offset));
      bench->block->AppendInst(address);
      addresses.push_back(address);
    }
    SCIlSymbol* const memory = bench->unit->symbols.GetOrCreate(RegType::Global, 0);
    SCInst* state = nullptr;
    for (u32 i = 0; i < program.size(); ++i) {
      SCInst* const store = SCCreateInst(*bench->unit, IrOp::StoreArray);
      store->SetDst(memory, program[i].channels);
      store->numSrcs = 2;
      store->SetSrcDef(1, values[i]);
      store->SetSwizzle(1, Swizzle::Identity());
      store->SetSrcDef(2, addresses[i]);
      store->SetSwizzle(2, kXXXX);
      if (state) store->AddExtraSrc(state);
      bench->block->AppendInst(store);
      state = store;
    }
  }

  Ring Run() const { return CombiningProgram::Run(&Interpreter::GlobalMemory); }

  std::vector<LeftStore> LiveStores() const {
    std::vector<LeftStore> live;
    for (const SCInst* const inst : bench->block->Insts()) {
      if (inst->IsLive() && inst->Is(IrOp::StoreArray)) {
        live.push_back({u32(GetAddressConstantOffset(inst)), inst->Memory().burst});
      }
    }
    return live;
  }
};

TEST(MemoryWriteCombining, JoinsWholeValuesAtConsecutiveElementsThatNothingOverwrites) {
  const ChannelSet xy = ChannelSet::Of(kX, kY), zw = ChannelSet::Of(kZ, kW), x = ChannelSet::Of(kX);
  struct Case {
    const char* name;
    std::vector<Store> program;
    std::vector<LeftStore> left;
    i32 limit = 4;  // The most stores combined into one.
  };
  const Case cases[] = {
      {"four elements in a row, two at most in one store", {{0}, {4}, {8}, {12}}, {{0, 1}, {8, 1}}, 2},
      {"five elements in a row, four at most in one store", {{0}, {4}, {8}, {12}, {16}}, {{16, 0}, {0, 3}}},
      {"elements 0 and 8", {{0}, {8}}, {{0, 0}, {8, 0}}},
      {"offsets that are no multiple of an element", {{2}, {6}}, {{2, 0}, {6, 0}}},
      {"the halves of one element, then the next", {{0, xy}, {0, zw}, {4}}, {{0, 1}}},
      {"an element overwritten in part after it", {{0}, {0, x}, {4}, {8}}, {{0, 0}, {0, 0}, {4, 1}}},
      // The store at 1 writes the dword that y of the first half writes; the model keys memory by element, so only the
      // stores that are left show it.
      {"the halves of one element around a store to one of their dwords",
       {{0, xy}, {1, x}, {0, zw}},
       {{0, 0}, {1, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool combine : {false, true}) {
      SCOPED_TRACE(combine ? "combined" : "apart");
      MemoryProgram program(combine);
      program.bench->compiler->limits.combinedWrites = c.limit;
      program.Build(c.program);
      const Ring before = program.Run();
      SCRegisterTupleList tuples(program.bench->compiler->PassArena());
      ASSERT_EQ(program.bench->compiler->Try([&] { CombineMemoryWrites(*program.bench->unit, tuples); }), SCError::None)
          << program.bench->compiler->LastFailure();
      EXPECT_EQ(program.Run(), before);
      if (combine) {
        EXPECT_EQ(program.LiveStores(), c.left);
      }
    }
  }
}

}  // namespace
}  // namespace qor::sc
