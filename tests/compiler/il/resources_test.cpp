// Declarations and accesses to resources. The arithmetic around an access is run, with a model in the access's place.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>

#include "compiler/cfg/binding/binding.h"
#include "compiler/il/build_unit.h"
#include "compiler/il/reader/reader.h"
#include "compiler/il/resources/binding.h"
#include "compiler/il/resources/images/coordinate_clamp.h"
#include "compiler/il/resources/images/sample_opcodes.h"
#include "compiler/il/resources/lane_index.h"
#include "compiler/il/resources/memory/uav_access.h"
#include "compiler/il/resources/translators.h"
#include "compiler/il/stages/translators.h"
#include "compiler/il/translate/context.h"
#include "compiler/ir/printer.h"
#include "compiler/pipeline/hand_over.h"
#include "tests/compiler/il/interpreter.h"
#include "tests/support/il_builder.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using namespace test;
using Op = il::Opcode;
using Result = std::optional<Vector>;

// IlBuilder takes the control bits without the opcode's.
constexpr u32 Control(u32 tokenBits) { return tokenBits >> 16; }

IlWords Register(il::RegType type, u32 number, u32 mask = il::kMaskAll) {
  return IlOperand(type, number, IlDst(0, mask)[1]);
}
IlWords Sized(il::RegType type, u32 number, u32 size) {
  return {il::OperandToken(type, number).Word() | il::OperandToken::kHasOffset(1), size};
}

class Resources : public testing::Test {
 protected:
  explicit Resources(u32 generation = 15) : compiler_{generation} {}

  void CheckCubeGradients();

  void Translate(const IlBuilder& program) {
    words_ = program.Finish();
    ASSERT_EQ(compiler_.RunThrough(words_, "TranslateProgram"), SCError::None) << compiler_->LastFailure();
  }

  Temps Run(const IlBuilder& program, Temps temps, SymbolInterpreter::Model model) {
    Translate(program);
    return SymbolInterpreter(std::move(temps), std::move(model)).Run(compiler_->Unit());
  }

  std::vector<SCInst*> Find(IrOp op) const {
    std::vector<SCInst*> found;
    for (const SCBlock* const block : compiler_->Unit().Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        if (inst->Is(op)) found.push_back(inst);
      }
    }
    return found;
  }

  TestCompiler compiler_;
  IlWords words_;
};

class EarlierResources : public Resources {
 protected:
  EarlierResources() : Resources(4) {}
};

TEST_F(Resources, SharedArraysLieOneAfterAnother) {
  std::map<u32, u32> lds;
  u32 previous = 0;
  const auto model = [&](const SCInst* inst, SymbolInterpreter& run) -> Result {
    if (inst->Is(IrOp::SecondaryResult)) return Vector{previous};
    if (!inst->Has(OpTrait::Lds)) return {};
    u32& cell = lds[run.Read(inst, 1, kX)];
    previous = cell;
    if (inst->Is(IrOp::LdsWrite)) cell = run.Read(inst, 2, kX);
    if (inst->Is(IrOp::LdsCompareExchange) && cell == run.Read(inst, 2, kX)) cell = run.Read(inst, 3, kX);
    return Vector{previous};
  };
  constexpr u32 kY4 = 0x1111, kZ4 = 0x2222;
  const Temps temps = Run(
      IlBuilder()
          .Add(Op::DclSharedRaw, {{12}}, 0)
          .Add(Op::DclSharedStructured, {{20, 4}}, 1)
          .Add(Op::DclSharedStructured, {{20, 4}}, 1)
          .Add(Op::SharedStore, {Register(il::RegType::Memory, 0, 0b11), IlSrc(0), IlSrc(0, kY4), IlSrc(1)}, 1)
          .Add(Op::SharedStore, {Register(il::RegType::Memory, 0, 0b1), IlSrc(0, kY4), IlSrc(0, kY4), IlSrc(1, kZ4)}, 0)
          .Add(Op::SharedImmAtomicCmpExch, {IlDst(2, 0b100), IlSrc(0), IlSrc(1), IlSrc(1, kZ4)}, 1)
          .Add(Op::SharedLoad, {IlDst(0, 0b11), IlSrc(0), IlSrc(0, kY4)}, 1),
      {{0, {2, 8}}, {1, {11, 22, 33}}}, model);
  EXPECT_EQ(compiler_->Unit().compute.ldsBytes, 16u + 80u);
  EXPECT_EQ(lds, (std::map<u32, u32>{{8, 33}, {16 + 48, 33}, {16 + 52, 22}}));
  EXPECT_EQ(temps.at(2), (Vector{0, 0, 11, 0}));
  EXPECT_EQ(temps.at(0), (Vector{33, 22}));
}

// The earlier generations write shared memory at dwords that the program knows: the array's place plus a byte offset
// that a literal register or a constant selector gives. A value that crosses an aligned vector takes two writes.
TEST(SharedMemory, TheEarlierGenerationsWriteAtOffsetsThatTheProgramKnows) {
  using il::RegType;
  const IlWords literal = IlOperand(RegType::Literal, 3, 0x2222);  // l3.z
  const IlWords memory = Register(RegType::Memory, 0);
  const auto stores = [&](IlWords offset, u32 array) {
    return IlBuilder()
        .Add(Op::DclSharedRaw, {{16}}, 0)
        .Add(Op::DclSharedRaw, {{32}}, 1)
        .Add(Op::DclLiteral, {IlWords{il::OperandToken(RegType::Literal, 3).Word()}, {0, 0, 8, 0}})
        .Add(Op::SharedStore, {memory, IlSrc(0), offset, IlSrc(1, 0x3210)}, array)
        .Finish();
  };
  struct Write {
    u32 dword;
    ChannelSet channels;
    std::array<u32, kNumChannels> reads;
    bool operator==(const Write&) const = default;
  };
  const auto writesOf = [](const SCShaderUnit& unit) {
    std::vector<Write> writes;
    for (const SCBlock* const block : unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (!inst->Is(IrOp::ShareWrite)) continue;
        EXPECT_EQ(inst->DstType(), sc::RegType::Lds);
        const Swizzle swizzle = inst->GetSwizzle(1);
        writes.push_back(
            {inst->Share().dwordOffset, inst->WrittenChannels(), {swizzle[kX], swizzle[kY], swizzle[kZ], swizzle[kW]}});
      }
    }
    return writes;
  };
  constexpr u32 kNone = Swizzle::kUnused;
  const std::pair<IlWords, std::vector<Write>> cases[] = {
      // Array 1 starts at byte 16, l3.z is 8: dword 6, so x and y go to z and w of dwords 4-7, z and w to 8-11.
      {literal,
       {{4, ChannelSet::FromBits(0b1100), {kNone, kNone, kX, kY}},
        {8, ChannelSet::FromBits(0b0011), {kZ, kW, kNone, kNone}}}},
      {IlOperand(RegType::Temp, 2, 0x4444), {{4, kAllChannels, {kX, kY, kZ, kW}}}},  // a constant 0
  };
  for (const auto& [offset, expected] : cases) {
    TestCompiler compiler(6);
    ASSERT_EQ(compiler.RunThrough(stores(offset, 1), "TranslateProgram"), SCError::None) << compiler->LastFailure();
    EXPECT_EQ(writesOf(compiler->Unit()), expected);
    EXPECT_EQ(compiler->Unit().compute.ldsBytes % sizeof(u32), 0u);
  }

  // A literal register must be declared, and so must the array. An offset in a register that nothing writes fails the
  // same way as an undeclared literal, naming the register; one computed at run time takes the later generations'
  // form.
  const IlWords undeclared = IlOperand(RegType::Literal, 4, 0x2222);
  for (const auto& [words, error, failure] :
       {std::tuple(stores(undeclared, 1), SCError::UndefinedLiteral, "UndefinedLiteral: 4"),
        std::tuple(stores(IlSrc(2), 1), SCError::UndefinedLiteral, "UndefinedLiteral: 2"),
        std::tuple(stores(literal, 7), SCError::UndeclaredArray, "UndeclaredArray: 7")}) {
    TestCompiler compiler(6);
    EXPECT_EQ(compiler.RunThrough(words, "TranslateProgram"), error);
    EXPECT_EQ(compiler->LastFailure(), failure);
    EXPECT_TRUE(writesOf(compiler->Unit()).empty());
  }

  // Op217 names the dword and the word's setting itself, and needs a group with memory to share.
  const u32 control = Control(il::share_write::kDword(9) | il::share_write::kSetting(1));
  const IlBuilder named = IlBuilder().Add(Op::Op217, {Register(RegType::Memory, 0, 0b0101), IlSrc(1)}, control);
  TestCompiler compiler(6);
  ASSERT_EQ(compiler.RunThrough(
                IlBuilder().Add(Op::DclThreadGroup, {{64}}, 1).Add(Op::DclSharedRaw, {{16}}, 0).Append(named).Finish(),
                "TranslateProgram"),
            SCError::None)
      << compiler->LastFailure();
  const std::vector<Write> written = writesOf(compiler->Unit());
  EXPECT_EQ(written, (std::vector<Write>{{9, ChannelSet::FromBits(0b0101), {kX, kY, kZ, kW}}}));
  TestCompiler without(6);
  EXPECT_EQ(without.RunThrough(named.Finish(), "TranslateProgram"), SCError::Unsupported);

  // The word writes every channel whose field asks for a value, the fields of a constant 0 or 1 among them.
  il::DstModifier fields;
  fields.SetWriteMask(0);
  fields.SetWrite(kY, il::ChannelWrite::Zero);
  fields.SetWrite(kW, il::ChannelWrite::One);
  const IlWords constantFields = IlOperand(RegType::Memory, 0, fields.Word());
  for (const IlBuilder& store :
       {IlBuilder().Add(Op::Op217, {constantFields, IlSrc(1)}, control),
        IlBuilder().Add(Op::SharedStore, {constantFields, IlSrc(0), IlOperand(RegType::Temp, 2, 0x4444), IlSrc(1)},
                        0)}) {
    TestCompiler fieldsCompiler(6);
    ASSERT_EQ(
        fieldsCompiler.RunThrough(
            IlBuilder().Add(Op::DclThreadGroup, {{64}}, 1).Add(Op::DclSharedRaw, {{16}}, 0).Append(store).Finish(),
            "TranslateProgram"),
        SCError::None)
        << fieldsCompiler->LastFailure();
    const std::vector<Write> writes = writesOf(fieldsCompiler->Unit());
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].channels, ChannelSet::FromBits(0b1010));
  }
}

// A group of two waves that writes shared memory at a known offset and reads it waits for the other wave before it
// leaves, at a barrier that these generations have no form of, even where the store's fields write no channel.
TEST(SharedMemory, AWriteAtAKnownOffsetThatWritesNothingStillAsksForTheExitBarrier) {
  using il::RegType;
  const IlWords offset = IlOperand(RegType::Temp, 2, 0x4444);  // a constant 0
  for (const u32 written : {0u, il::kMaskX}) {
    SCOPED_TRACE(written);
    il::DstModifier fields;
    fields.SetWriteMask(written);
    const std::vector<u32> program =
        IlBuilder()
            .Add(Op::DclThreadGroup, {{128}}, 1)
            .Add(Op::DclSharedRaw, {{16}}, 0)
            .Add(Op::SharedStore, {IlOperand(RegType::Memory, 0, fields.Word()), IlSrc(0), offset, IlSrc(1)}, 0)
            .Add(Op::SharedLoad, {IlDst(3), IlSrc(0), offset}, 0)
            .Finish();
    TestCompiler compiler(6);
    EXPECT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::Unsupported);
    EXPECT_EQ(compiler->LastFailure(),
              "Unsupported: a barrier among the waves of a group has no form on the earlier generations");
  }
}

// On the earliest generations the store's opcode reads as a structured load, which would drop the value: even a
// store to an array of no bytes, at a known offset or a computed one, fails the compile by name.
TEST(SharedMemory, TheEarliestGenerationsRefuseAStore) {
  using il::RegType;
  for (const bool isKnown : {true, false}) {
    const IlWords offset = isKnown ? IlOperand(RegType::Temp, 2, 0x4444) : IlSrc(2);
    for (const u32 generation : {1u, 4u, 5u}) {
      const IlWords program = IlBuilder()
                                  .Add(Op::DclSharedRaw, {{0}}, 0)
                                  .Add(Op::SharedStore, {Register(RegType::Memory, 0), IlSrc(0), offset, IlSrc(1)}, 0)
                                  .Finish();
      TestCompiler compiler(generation);
      const bool refuses = generation <= 4;
      const SCError error = refuses ? SCError::Unsupported : isKnown ? SCError::None : SCError::UndefinedLiteral;
      EXPECT_EQ(compiler.RunThrough(program, "TranslateProgram"), error) << generation;
      if (refuses) {
        EXPECT_NE(std::string(compiler->LastFailure()).find("reads as a structured load on this chip"),
                  std::string::npos);
      }
    }
  }
}

// A precise prefix passes over the write that names its dword to the next instruction; a store to the memory that
// threads share takes it.
TEST(SharedMemory, APrecisePrefixPassesOverTheNamedWriteToTheStore) {
  using il::RegType;
  const u32 control = Control(il::share_write::kDword(9));
  const IlWords program =
      IlBuilder()
          .Add(Op::DclGlobalFlags, {}, 1)
          .Add(Op::DclThreadGroup, {{64}}, 1)
          .Add(Op::DclSharedRaw, {{16}}, 0)
          .Add(Op::Precise, {}, il::kMaskX | il::kMaskY | il::kMaskZ | il::kMaskW)
          .Add(Op::Op217, {Register(RegType::Memory, 0), IlSrc(1)}, control)
          .Add(Op::SharedStore, {Register(RegType::Memory, 0), IlSrc(0), IlOperand(RegType::Temp, 2, 0x4444), IlSrc(1)},
               0)
          .Finish();
  TestCompiler compiler(6);
  ASSERT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
  std::vector<bool> precise;
  for (const SCBlock* const block : compiler->Unit().Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (inst->Is(IrOp::ShareWrite)) precise.push_back(inst->Has(InstFlag::Precise));
    }
  }
  EXPECT_EQ(precise, (std::vector<bool>{false, true}));
}

TEST(ThreadGroups, ACountOfThreadsAloneIsASingleSize) {
  for (const bool isSingle : {true, false}) {
    TestCompiler compiler(16);
    const IlWords size = isSingle ? IlWords{64} : IlWords{8, 8, 1};
    ASSERT_EQ(
        compiler.RunThrough(IlBuilder().Add(Op::DclThreadGroup, {size}, u32(size.size())).Finish(), "TranslateProgram"),
        SCError::None)
        << compiler->LastFailure();
    const ComputeState& compute = compiler->Unit().compute;
    EXPECT_EQ(compute.singleGroupSize, isSingle ? 64u : 0u);
    EXPECT_EQ(compute.groupSize.x, isSingle ? 0u : 8u);
    EXPECT_EQ(compute.Shape().Product(), 64u);
  }
}

// On the earlier generations the waves of a group that writes the memory it shares by the fetch word, and reads it,
// wait for each other before they end: a barrier among several waves, which those generations have no form of, so
// the compile is refused by name. A group of one wave, a program that does only one of the two, and the later
// generations need no wait.
TEST(SharedMemory, AGroupOfSeveralWavesThatWritesAndReadsItWaitsBeforeItEnds) {
  const IlWords memory = Register(il::RegType::Memory, 0);
  const IlWords atZero = IlOperand(il::RegType::Temp, 2, 0x4444);
  struct Case {
    u32 generation;
    u32 threads;
    bool writes;
    bool reads;
    bool waits;
  };
  for (const auto& [generation, threads, writes, reads, waits] :
       {Case{6, 128, true, true, true}, Case{6, 64, true, true, false}, Case{6, 128, true, false, false},
        Case{6, 128, false, true, false}, Case{15, 128, true, true, false}}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation << ", " << threads << " threads"
                                    << (writes ? ", writes" : "") << (reads ? ", reads" : ""));
    IlBuilder program;
    program.Add(Op::DclThreadGroup, {{threads}}, 1).Add(Op::DclSharedRaw, {{16}}, 0);
    if (writes) program.Add(Op::SharedStore, {memory, IlSrc(0), atZero, IlSrc(1)}, 0);
    if (reads) program.Add(Op::SharedLoad, {IlDst(3), IlSrc(0), IlSrc(0, 0x1111)}, 0);
    TestCompiler compiler(generation);
    EXPECT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), waits ? SCError::Unsupported : SCError::None);
    EXPECT_EQ(compiler->LastFailure(),
              waits ? "Unsupported: a barrier among the waves of a group has no form on the earlier generations" : "");
  }
}

TEST_F(Resources, AnAtomicKeepsTheSwizzleOfItsAddress) {
  Vector seen{};
  Run(IlBuilder()
          .Add(Op::DclUavStructured, {{16}}, 2)
          .Add(Op::UavAtomicCmpStore, {IlSrc(0, 0x0023), IlSrc(1, 0x1111), IlSrc(1, 0x2222)}, 2),
      {{0, {1, 2, 3, 4}}, {1, {5, 6, 7, 8}}}, [&](const SCInst* inst, SymbolInterpreter& run) -> Result {
        if (inst->Is(IrOp::UavCompareExchange)) {
          seen = {run.Read(inst, 2, kX), run.Read(inst, 2, kY), run.Read(inst, 1, kX), run.Read(inst, 1, kY)};
        }
        return {};
      });
  EXPECT_EQ(seen, (Vector{4, 3, 6, 7}));
}

// Where the client has unbound views ignored, a load of a view that was never declared reads zero and an atomic or a
// buffer store of one does nothing, but the typed, channel and mip stores are made as for a declared view.
TEST_F(Resources, AnIgnoredUnboundViewStillTakesItsTypedChannelAndMipStores) {
  enum class Outcome { Stored, ReadsZero, Nothing };
  constexpr u32 kUndeclaredView = 5, kDst = 2;
  constexpr Vector kBefore{9, 9, 9, 9};
  const struct Row {
    Op opcode;
    Outcome outcome;
  } rows[] = {
      {Op::UavTypedStore, Outcome::Stored},   {Op::Op232, Outcome::Stored},
      {Op::UavChannelStore, Outcome::Stored}, {Op::UavMipStore, Outcome::Stored},
      {Op::UavTypedLoad, Outcome::ReadsZero}, {Op::UavRawLoad, Outcome::ReadsZero},
      {Op::UavRawStore, Outcome::Nothing},    {Op::UavStoreB8, Outcome::Nothing},
      {Op::UavAtomicIAdd, Outcome::Nothing},  {Op::UavImmAtomicIAdd, Outcome::Nothing},
  };
  compiler_.Enable(Option::IgnoreUnboundResources);
  for (const Row& row : rows) {
    const il::OpcodeInfo& info = il::GetInfo(row.opcode);
    SCOPED_TRACE(info.name);
    // A store's destination is the memory; a load's and a returning atomic's a temporary.
    const bool writesMemory = row.outcome != Outcome::ReadsZero && row.opcode != Op::UavImmAtomicIAdd;
    il::DstModifier all;
    all.SetWriteMask(il::kMaskAll);
    IlWords operands;
    if (info.destinations) operands = writesMemory ? IlOperand(il::RegType::Memory, 0, all.Word()) : IlDst(kDst);
    for (u32 i = 0; i < info.sources; ++i) {
      const IlWords source = IlSrc(i);
      operands.insert(operands.end(), source.begin(), source.end());
    }
    u32 accesses = 0;
    const Temps temps = Run(IlBuilder().Add(row.opcode, {operands}, kUndeclaredView), {{kDst, kBefore}},
                            [&](const SCInst* inst, SymbolInterpreter&) -> Result {
                              if (!inst->Is(IrOp::UavStore) && !inst->Has(OpTrait::MemAccess)) return {};
                              ++accesses;
                              return Vector{};
                            });
    EXPECT_EQ(accesses, row.outcome == Outcome::Stored ? 1u : 0u);
    EXPECT_EQ(temps.at(kDst), row.outcome == Outcome::ReadsZero ? Vector{} : kBefore);
  }
}

// Only a load keeps the token's alignment. Stores of whole elements and of given channels take no address in two
// dwords, and a store of channels or dwords carries the earlier generations' array size of four.
TEST_F(Resources, EachAccessKeepsTheTokenBitsOfItsKind) {
  constexpr u32 kView = 1, kFloatFormat = 5;
  const u32 bits = Control(il::uav::kId(kView) | il::uav::kAligned(1) | il::uav::k64BitAddress(1));
  const struct Row {
    Op opcode;
    bool isTyped;
    bool isAligned, has64BitAddress;
    u8 storeArraySize;
  } rows[] = {
      {Op::UavRawLoad, false, true, true, 0},       {Op::UavTypedLoad, true, true, true, 0},
      {Op::UavRawStore, false, false, true, 4},     {Op::UavStoreB8, false, false, true, 4},
      {Op::UavTypedStore, true, false, false, 0},   {Op::Op232, true, false, false, 0},
      {Op::UavChannelStore, true, false, false, 4}, {Op::UavMipStore, true, false, false, 4},
      {Op::UavAtomicIAdd, false, false, true, 0},   {Op::UavImmAtomicIAdd, false, false, true, 0},
  };
  for (const Row& row : rows) {
    const il::OpcodeInfo& info = il::GetInfo(row.opcode);
    SCOPED_TRACE(info.name);
    const bool writesMemory =
        row.opcode != Op::UavRawLoad && row.opcode != Op::UavTypedLoad && row.opcode != Op::UavImmAtomicIAdd;
    il::DstModifier all;
    all.SetWriteMask(il::kMaskAll);
    IlWords operands;
    if (info.destinations)
      operands = writesMemory ? IlOperand(il::RegType::Memory, 0, all.Word()) : IlDst(2, il::kMaskX);
    for (u32 i = 0; i < info.sources; ++i) {
      const IlWords source = IlSrc(i);
      operands.insert(operands.end(), source.begin(), source.end());
    }
    const u32 shape =
        il::dcl_uav::kDimension(ToUnderlying(il::Dimension::Texture2D)) | il::dcl_uav::kFormat(kFloatFormat);
    IlBuilder program;
    if (row.isTyped) {
      program.Add(Op::DclUavTyped, {{shape}}, Control(il::uav::kId(kView)));
    } else {
      program.Add(Op::DclUavRaw, {}, kView);
    }
    Translate(program.Add(row.opcode, {operands}, bits));
    const bool isAtomic = row.opcode == Op::UavAtomicIAdd || row.opcode == Op::UavImmAtomicIAdd;
    const std::vector<SCInst*> found = Find(isAtomic       ? GetIrOpcode(row.opcode)
                                            : writesMemory ? IrOp::UavStore
                                                           : IrOp::UavLoad);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->Uav().isAligned, row.isAligned);
    EXPECT_EQ(found[0]->Uav().has64BitAddress, row.has64BitAddress);
    EXPECT_EQ(found[0]->Uav().storeArraySize, row.storeArraySize);
  }
}

// A store of no channel, whether its destination writes none or its data selects nothing for every channel, is made
// all the same: it writes nothing, and the program compiles.
TEST_F(Resources, AStoreOfNoChannelIsMadeAndWritesNothing) {
  constexpr u32 kView = 1;
  il::DstModifier none;
  none.SetWriteMask(0);
  il::DstModifier all;
  all.SetWriteMask(il::kMaskAll);
  il::SrcModifier nothing;
  for (const u32 channel : kAllChannels) nothing.SetSelect(channel, il::Select::Zero);
  const struct Row {
    const char* name;
    il::DstModifier memory;
    IlWords data;
  } rows[] = {
      {"no channel written", none, IlSrc(1)},
      {"no channel selected from a temporary", all, IlSrc(1, nothing.Word())},
      {"no channel selected from an input", all, IlOperand(il::RegType::Input, 0, nothing.Word())},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    IlWords operands = IlOperand(il::RegType::Memory, 0, row.memory.Word());
    const IlWords address = IlSrc(0);
    operands.insert(operands.end(), address.begin(), address.end());
    operands.insert(operands.end(), row.data.begin(), row.data.end());
    const IlBuilder program = IlBuilder().Add(Op::DclUavRaw, {}, kView).Add(Op::UavRawStore, {operands}, kView);
    Translate(program);
    const std::vector<SCInst*> stores = Find(IrOp::UavStore);
    ASSERT_EQ(stores.size(), 1u);
    EXPECT_TRUE(stores[0]->GetSrcChannelUsage(1).Empty());

    for (const u32 generation : {13u, 15u}) {
      TestCompiler whole(generation);
      EXPECT_EQ(whole.Compile(program.Finish()), SCResultCode::Ok) << generation << ": " << whole->LastFailure();
    }
  }
}

// An atomic that returns nothing and compares nothing reads its data where the program has it. One that compares
// gathers its data in a temporary whose y, or z and w in the wide form, hold the value to compare with; one that
// returns its value copies its data into a temporary whole, and the old value comes back into the same temporary.
TEST_F(Resources, AtomicsGatherTheirDataAndTheirResultAsTheirFormAsks) {
  constexpr u32 kView = 1, kY4 = 0x1111, kNegatedY4 = 0x9999, kNegated6 = 0x80000006;
  const Temps temps = {{0, {0, 0, 0, 0}}, {1, {5, 6, 7, 8}}, {3, {9, 10, 11, 12}}, {2, {1, 1, 1, 1}}};
  const struct Row {
    const char* name;
    Op opcode;
    bool returns, isWide;
    Vector data;  // What the atomic reads of its data, in x, y, z and w.
    u32 moves;    // Made before the atomic.
    u32 modifier = kY4;
  } rows[] = {
      {"an addition", Op::UavAtomicIAdd, false, false, {6, 6, 6, 6}, 0},
      // Its negation is computed first: read in place, the data would lose it.
      {"an addition of a negated value",
       Op::UavAtomicIAdd,
       false,
       false,
       {kNegated6, kNegated6, kNegated6, kNegated6},
       1,
       kNegatedY4},
      {"an addition that returns", Op::UavImmAtomicIAdd, true, false, {6, 6, 6, 6}, 1},
      {"a compare", Op::UavAtomicCmpStore, false, false, {6, 9, 6, 6}, 2},
      {"a wide compare", Op::UavAtomicCmpStore, false, true, {6, 6, 9, 10}, 2},
      {"a compare that returns", Op::UavImmAtomicCmpExch, true, false, {6, 9, 6, 6}, 2},
      {"a wide compare that returns", Op::UavImmAtomicCmpExch, true, true, {6, 6, 9, 10}, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    IlWords operands{row.isWide ? il::uav::kWide(1) : 0u};
    const auto append = [&](const IlWords& words) { operands.insert(operands.end(), words.begin(), words.end()); };
    if (row.returns) append(IlDst(2, row.isWide ? il::kMaskX | il::kMaskY : il::kMaskX));
    append(IlSrc(0));
    append(IlSrc(1, row.modifier));
    if (il::GetInfo(row.opcode).sources == 3) append(IlSrc(3));
    const IlBuilder program = IlBuilder()
                                  .Add(Op::DclUavRaw, {}, kView)
                                  .Add(row.opcode, {operands}, kView | Control(il::InstToken::kHasFlags(1)));
    const IrOp opcode = GetIrOpcode(row.opcode);
    Vector data{};
    u32 moves = 0;
    const Temps result = Run(program, temps, [&](const SCInst* inst, SymbolInterpreter& run) -> Result {
      if (inst->Is(opcode)) {
        for (const u32 channel : kAllChannels) data[channel] = run.Read(inst, 1, channel);
        return Vector{};
      }
      if (inst->Is(IrOp::SecondaryResult)) return Vector{40, 41, 42, 43};
      return {};
    });
    EXPECT_EQ(data, row.data);
    const SCInst* const atomic = Find(opcode).at(0);
    for (const SCInst* const move : Find(IrOp::Mov)) moves += move->GetDstSymbol() == atomic->GetOperandSymbol(1);
    EXPECT_EQ(moves, row.moves);
    if (!row.moves) {
      EXPECT_EQ(atomic->GetOperandSymbol(1)->Number(), 1);
      continue;
    }
    // The data's temporary is written whole by its first move.
    EXPECT_EQ(Find(IrOp::Mov).at(0)->WrittenChannels(), kAllChannels);
    if (!row.returns) continue;
    const std::vector<SCInst*> readBack = Find(IrOp::SecondaryResult);
    ASSERT_EQ(readBack.size(), 1u);
    EXPECT_EQ(readBack[0]->GetDstSymbol(), atomic->GetOperandSymbol(1));
    EXPECT_EQ(readBack[0]->WrittenChannels(), row.isWide ? kChannelsXY : ChannelSet::Of(kX));
    EXPECT_EQ(result.at(2), row.isWide ? (Vector{40, 41, 1, 1}) : (Vector{40, 1, 1, 1}));
  }
}

// A store of a whole element reads its data where the program has it, in the order its selectors give; a negated
// element is computed first, since the store itself would lose the negation.
TEST_F(Resources, AStoreOfAWholeElementReadsItsDataWhereItLies) {
  constexpr u32 kView = 1, kYxwz = 0x2301, kNegatedYxwz = 0xAB89;
  const u32 shape = il::dcl_uav::kDimension(ToUnderlying(il::Dimension::Texture2D)) | il::dcl_uav::kFormat(5);
  const Temps temps = {{0, {0, 0, 0, 0}}, {1, {5, 6, 7, 8}}};
  const struct Row {
    const char* name;
    u32 modifier;
    Vector stored;
    bool copies;
  } rows[] = {
      {"in another order", kYxwz, {6, 5, 8, 7}, false},
      {"negated", kNegatedYxwz, {0x80000006, 0x80000005, 0x80000008, 0x80000007}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Vector stored{};
    const IlBuilder program = IlBuilder()
                                  .Add(Op::DclUavTyped, {{shape}}, Control(il::uav::kId(kView)))
                                  .Add(Op::UavTypedStore, {IlSrc(0), IlSrc(1, row.modifier)}, kView);
    Run(program, temps, [&](const SCInst* inst, SymbolInterpreter& run) -> Result {
      if (!inst->Is(IrOp::UavStore)) return {};
      for (const u32 channel : kAllChannels) stored[channel] = run.Read(inst, 1, channel);
      return Vector{};
    });
    EXPECT_EQ(stored, row.stored);
    const SCInst* const store = Find(IrOp::UavStore).at(0);
    EXPECT_EQ(store->GetOperandSymbol(1)->Number() == 1, !row.copies);
  }
}

// Loads and stores of channels take the memory's layout and number kind; a store of a whole element and an atomic
// take neither.
TEST_F(Resources, OnlyLoadsAndStoresOfChannelsTakeTheLayoutOfTheirMemory) {
  constexpr u32 kView = 1, kLayout = 3, kNumberKind = 2;
  const u32 flags = il::uav::kDataLayout(kLayout) | il::uav::kNumberKind(kNumberKind);
  const struct Row {
    Op opcode;
    bool takesLayout;
  } rows[] = {
      {Op::UavRawLoad, true},        {Op::UavStructuredLoad, true},  {Op::UavRawStore, true},
      {Op::UavStoreB8, true},        {Op::UavTypedStore, false},     {Op::UavAtomicIAdd, false},
      {Op::UavImmAtomicIAdd, false}, {Op::UavAtomicCmpStore, false}, {Op::UavImmAtomicCmpExch, false},
  };
  for (const Row& row : rows) {
    const il::OpcodeInfo& info = il::GetInfo(row.opcode);
    SCOPED_TRACE(info.name);
    const bool isLoad = row.opcode == Op::UavRawLoad || row.opcode == Op::UavStructuredLoad;
    const bool returns = isLoad || row.opcode == Op::UavImmAtomicIAdd || row.opcode == Op::UavImmAtomicCmpExch;
    IlWords operands{flags};
    const auto append = [&](const IlWords& words) { operands.insert(operands.end(), words.begin(), words.end()); };
    if (info.destinations) append(returns ? IlDst(2, il::kMaskX) : Register(il::RegType::Memory, 0, il::kMaskX));
    for (u32 i = 0; i < info.sources; ++i) append(IlSrc(i));
    Translate(IlBuilder()
                  .Add(Op::DclUavStructured, {{16}}, kView)
                  .Add(row.opcode, {operands}, kView | Control(il::InstToken::kHasFlags(1))));
    const IrOp irOpcode = GetIrOpcode(row.opcode);
    const IrOp access = isLoad ? IrOp::UavLoad : irOpcode == IrOp::None ? IrOp::UavStore : irOpcode;
    const std::vector<SCInst*> found = Find(access);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->Uav().dataFormat, row.takesLayout ? kLayout : 0u);
    EXPECT_EQ(found[0]->Uav().numberFormat, row.takesLayout ? kNumberKind : 0u);
  }
}

// Each atomic names its operation, and whether it compares signed values, in the access; an exchange and a compare
// and exchange name none, their opcode being the operation.
TEST_F(Resources, EachAtomicNamesItsOperation) {
  using enum AtomicOp;
  struct Row {
    Op silent, returning;
    AtomicOp operation;
    bool isSigned;
  };
  const Row rows[] = {
      {Op::UavAtomicIAdd, Op::UavImmAtomicIAdd, Add, false},
      {Op::UavAtomicSub, Op::UavImmAtomicSub, Subtract, false},
      {Op::UavAtomicRsub, Op::UavImmAtomicRsub, ReverseSubtract, false},
      {Op::UavAtomicIMin, Op::UavImmAtomicIMin, Min, true},
      {Op::UavAtomicIMax, Op::UavImmAtomicIMax, Max, true},
      {Op::UavAtomicUMin, Op::UavImmAtomicUMin, Min, false},
      {Op::UavAtomicUMax, Op::UavImmAtomicUMax, Max, false},
      {Op::UavAtomicAnd, Op::UavImmAtomicAnd, And, false},
      {Op::UavAtomicOr, Op::UavImmAtomicOr, Or, false},
      {Op::UavAtomicXor, Op::UavImmAtomicXor, Xor, false},
      {Op::UavAtomicInc, Op::UavImmAtomicInc, Increment, false},
      {Op::UavAtomicDec, Op::UavImmAtomicDec, Decrement, false},
      {Op::UavAtomicCmpStore, Op::UavImmAtomicCmpExch, None, false},
      {Op::UavImmAtomicExch, Op::UavImmAtomicExch, None, false},
  };
  for (const Row& row : rows) {
    for (const Op opcode : {row.silent, row.returning}) {
      SCOPED_TRACE(il::GetInfo(opcode).name);
      const il::OpcodeInfo& info = il::GetInfo(opcode);
      IlWords operands = info.destinations ? IlDst(2, il::kMaskX) : IlWords{};
      for (u32 i = 0; i < info.sources; ++i) {
        const IlWords source = IlSrc(i);
        operands.insert(operands.end(), source.begin(), source.end());
      }
      Translate(IlBuilder().Add(Op::DclUavRaw, {}, 1).Add(opcode, {operands}, 1));
      const std::vector<SCInst*> atomics = Find(GetIrOpcode(opcode));
      ASSERT_EQ(atomics.size(), 1u);
      EXPECT_EQ(atomics[0]->Uav().atomicOp, row.operation);
      EXPECT_EQ(atomics[0]->Uav().isSigned, row.isSigned);
    }
  }
}

TEST_F(Resources, AConsumptionGivesTheCountThatItLeaves) {
  compiler_.chip.layoutFlags.Set(SCLayoutFlag::ClientRangeLayout);
  const Temps temps = Run(
      IlBuilder().Add(Op::CounterAlloc, {IlDst(0, 0b1)}).Add(Op::CounterConsume, {IlDst(0, 0b10)}), {},
      [](const SCInst* inst, SymbolInterpreter&) { return inst->Has(OpTrait::Gds) ? Result(Vector{7}) : Result(); });
  EXPECT_EQ(temps.at(0), (Vector{7, 6}));
}

TEST_F(Resources, TheSizeOfABufferIsInElements) {
  const u32 uav = il::query::kIsUav(1);
  for (const u32 stride : {4, 12, 16}) {
    const auto model = [&](const SCInst* inst, SymbolInterpreter& run) -> Result {
      if (inst->Is(IrOp::UDiv)) return Vector{run.Read(inst, 1, kW) / run.Read(inst, 2, kX)};
      if (!inst->Has(OpTrait::BufResource)) return {};
      return Vector{inst->Buffer().field.dword == descriptor_field::kBufferRecordCount.dword ? 5 * stride : stride};
    };
    const Temps temps =
        Run(IlBuilder()
                .Add(Op::DclResourceRaw, {}, 0)
                .Add(Op::DclResource, {{0}},
                     Control(il::dcl_resource::kId(1) | il::dcl_resource::kDimension(il::Dimension::Buffer)))
                .Add(Op::DclUavStructured, {{stride}}, 1)
                .Add(Op::BufInfo, {IlDst(0, 0b1)}, 0)
                .Add(Op::BufInfo, {IlDst(0, 0b10)}, 1)
                .Add(Op::BufInfo, {{uav}, IlDst(0, 0b100)}, Control(il::InstToken::kHasFlags(1)) | 1)
                .Add(Op::BufInfo, {IlDst(0, 0b1000), IlSrc(1), IlSrc(1)}, Control(il::query::kBound(1))),
            {}, model);
    EXPECT_EQ(temps.at(0), (Vector{5 * stride, 5, 5, 5}));
  }
}

// An image's size has its extents and in w its levels; a 2D image leaves z zero and a 1D one y, a cube array counts
// cubes, and the size is in floats unless the program asks for integers, but for the z that a 1D image or array passes
// on as it is. Past the last level an array reports no layers.
TEST(ResourceQueries, TheSizeOfAnImageHasTheChannelsOfItsDimension) {
  using enum il::Dimension;
  struct Case {
    il::Dimension dimension;
    Vector size;  // As the program reads it, from an image 10 x 20 x 30 of 4 levels.
    u32 integerChannels = 0;
  };
  const Case cases[] = {
      {Texture1D, {10, 0, 30, 4}, 0b100},
      {Texture2D, {10, 20, 0, 4}},
      {Texture2DMs, {10, 20, 0, 4}},
      {Cube, {10, 20, 30, 4}},
      {Texture1DArray, {10, 20, 30, 4}, 0b100},
      {Texture3D, {10, 20, 30, 4}},
      {Texture2DArray, {10, 20, 30, 4}},
      {Texture2DMsArray, {10, 20, 30, 4}},
      {CubeArray, {10, 20, 5, 4}},
  };
  const auto model = [](const SCInst* inst, SymbolInterpreter& run) -> Result {
    if (inst->Is(IrOp::UDiv)) {
      const u32 quotient = run.Read(inst, 1, kZ) / run.Read(inst, 2, kZ);
      return Vector{quotient, quotient, quotient, quotient};
    }
    if (inst->Is(IrOp::ResInfo)) return Vector{10, 20, 30, 4};
    return {};
  };
  for (const Case& test : cases) {
    for (const bool fixesArrays : {false, true}) {
      for (const u32 level : {0u, 4u}) {
        for (const bool asIntegers : {false, true}) {
          SCOPED_TRACE(testing::Message() << "dimension " << u32(test.dimension) << ", level " << level
                                          << (fixesArrays ? ", arrays fixed" : "") << (asIntegers ? ", integers" : ""));
          TestCompiler compiler(15);
          if (fixesArrays) compiler.Enable(Option::ArraySampleFixup);
          const u32 form = asIntegers ? il::query::kUnsignedSize(1) : 0;
          const IlBuilder program =
              IlBuilder()
                  .Add(Op::DclResource, {{0}}, Control(il::dcl_resource::kDimension(test.dimension)))
                  .Add(Op::ResInfo, {IlDst(2), IlSrc(0)}, Control(form));
          Vector expected = test.size;
          const i32 layers = LayerChannelOf(ResourceDimension(test.dimension));
          if (fixesArrays && layers >= 0 && level >= expected[kW]) expected[u32(layers)] = 0;
          if (!asIntegers) {
            for (u32 channel = 0; channel < kNumChannels; ++channel) {
              if (!(test.integerChannels >> channel & 1)) expected[channel] = FloatBits(float(expected[channel]));
            }
          }
          ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None)
              << compiler->LastFailure();
          EXPECT_EQ(SymbolInterpreter({{0, {level, level, level, level}}}, model).Run(compiler->Unit()).at(2),
                    expected);
        }
      }
    }
  }
}

// On the earlier generations a cube array's count of cubes is worked out from a reciprocal, with no division left for
// their back end, and the query compiles.
TEST(ResourceQueries, TheEarlierGenerationsCountCubesWithoutADivision) {
  const auto program = [](const IlWords& level) {
    return IlBuilder(SCStage::Pixel)
        .Add(Op::DclInput, {Register(il::RegType::Input, 0)}, u32(il::Usage::Generic))
        .Add(Op::DclOutput, {Register(il::RegType::Output, 0)}, u32(il::Usage::Color))
        .Add(Op::DclResource, {{0}}, Control(il::dcl_resource::kDimension(il::Dimension::CubeArray)))
        .Add(Op::ResInfo, {IlDst(2), level}, Control(il::query::kUnsignedSize(1)))
        .Add(Op::Mov, {Register(il::RegType::Output, 0), IlSrc(2)})
        .Finish();
  };
  TestCompiler compiler(4, SCStage::Pixel);
  ASSERT_EQ(compiler.RunThrough(program(IlSrc(0)), "TranslateProgram"), SCError::None) << compiler->LastFailure();
  const auto model = [](const SCInst* inst, SymbolInterpreter& run) -> Result {
    EXPECT_FALSE(inst->Is(IrOp::UDiv));
    if (inst->Is(IrOp::URcp)) {
      const u32 estimate = UINT32_MAX / run.Read(inst, 1, kZ);
      return Vector{estimate, estimate, estimate, estimate};
    }
    return inst->Is(IrOp::ResInfo) ? Result{Vector{10, 20, 30, 4}} : std::nullopt;
  };
  EXPECT_EQ(SymbolInterpreter({{0, {0, 0, 0, 0}}}, model).Run(compiler->Unit()).at(2), (Vector{10, 20, 5, 4}));

  TestCompiler whole(4, SCStage::Pixel);
  whole.clientState[u32(SCClientStateWord::RegisterPool)] = 128;
  EXPECT_EQ(whole.Compile(program(IlOperand(il::RegType::Input, 0, il::SrcModifier().Word()))), SCResultCode::Ok)
      << whole->LastFailure();
}

// The earlier generations count a raw buffer in bytes from its dwords, and a structured one in elements of its stride;
// a bound buffer or view is of the kind of its range.
TEST(ResourceQueries, TheEarlierGenerationsCountABufferInBytesOrElements) {
  constexpr u32 kDwords = 40, kStrideBytes = 16;
  const auto model = [](const SCInst* inst, SymbolInterpreter& run) -> Result {
    if (inst->Is(IrOp::URcp)) {
      const u32 estimate = UINT32_MAX / run.Read(inst, 1, kX);
      return Vector{estimate, estimate, estimate, estimate};
    }
    return inst->Is(IrOp::BufferInfo, IrOp::BufferInfoIndexed) ? Result{Vector{kDwords}} : std::nullopt;
  };
  TestCompiler compiler(4, SCStage::Pixel);
  const IlBuilder program = IlBuilder(SCStage::Pixel)
                                .Add(Op::DclResourceRaw, {}, 0)
                                .Add(Op::DclResourceStructured, {{kStrideBytes}}, 1)
                                .Add(Op::DclUavStructured, {{kStrideBytes}}, 2)
                                .Add(Op::BufInfo, {IlDst(0, 0b1)}, 0)
                                .Add(Op::BufInfo, {IlDst(0, 0b10)}, 1)
                                .Add(Op::BufInfo, {IlDst(0, 0b100), IlSrc(1), IlSrc(1)}, Control(il::query::kBound(1)))
                                .Add(Op::BufInfo, {{il::query::kIsUav(1)}, IlDst(0, 0b1000), IlSrc(1), IlSrc(1)},
                                     Control(il::InstToken::kHasFlags(1) | il::query::kBound(1)) | 2);
  ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
  const Vector size = SymbolInterpreter({{1, {0}}}, model).Run(compiler->Unit()).at(0);
  constexpr u32 kBytes = kDwords * sizeof(u32);
  EXPECT_EQ(size, (Vector{kBytes, kBytes / kStrideBytes, kBytes, kBytes / kStrideBytes}));
}

// A bound query marks where its descriptor comes from and whether its index differs between lanes: a size of an image
// on every generation, the other queries only on the scalar/vector ones, where alone a view that brings its own
// descriptor takes a record of its own.
TEST(ResourceQueries, OnlyTheScalarVectorGenerationsMarkEveryBoundQueryAndGiveAViewItsOwnRecord) {
  constexpr u32 kView = 1;
  for (const u32 generation : {4u, 15u}) {
    SCOPED_TRACE(generation);
    const bool isScalarVector = generation == 15;
    TestCompiler compiler(generation, SCStage::Pixel);
    const u32 nonUniform = il::query::kNonUniform(1);
    const u32 ownDescriptor = il::query::kIsUav(1) | il::texture::kOwnDescriptor(1);
    const IlBuilder program =
        IlBuilder(SCStage::Pixel)
            .Add(Op::DclResource, {{0}},
                 Control(il::dcl_resource::kId(2) | il::dcl_resource::kDimension(il::Dimension::Texture2DMs)))
            .Add(Op::DclResourceRaw, {}, 3)
            .Add(Op::DclUavRaw, {}, kView)
            .Add(Op::ResInfo,
                 {{nonUniform}, {u32(ResourceDimension::Tex2DMsaa)}, IlDst(0), IlSrc(1), IlSrc(1), IlSrc(1)},
                 Control(il::InstToken::kHasFlags(1) | il::query::kBound(1) | il::query::kResource(2)))
            .Add(Op::SampleInfo, {{nonUniform}, {u32(ResourceDimension::Tex2DMsaa)}, IlDst(1), IlSrc(1), IlSrc(1)},
                 Control(il::InstToken::kHasFlags(1) | il::query::kSampleBound(1) | il::query::kResource(2)))
            .Add(Op::BufInfo, {{nonUniform}, IlDst(2), IlSrc(1), IlSrc(1)},
                 Control(il::InstToken::kHasFlags(1) | il::query::kBound(1) | il::query::kResource(3)))
            .Add(Op::BufInfo, {{ownDescriptor}, IlDst(3)}, Control(il::InstToken::kHasFlags(1)) | kView);
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
    std::map<IrOp, bool> marked;
    i32 viewRecord = -1;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (inst->Is(IrOp::BufferInfo)) viewRecord = inst->GetResourceSlot();
        marked[inst->Opcode()] = marked[inst->Opcode()] || inst->Has(InstFlag::NonUniformResource);
      }
    }
    EXPECT_TRUE(marked[IrOp::ResInfoIndexed]);
    EXPECT_EQ(marked[IrOp::SampleInfoIndexed], isScalarVector);
    EXPECT_EQ(marked[IrOp::BufferInfoIndexed], isScalarVector);
    EXPECT_EQ(viewRecord, isScalarVector ? i32(kBoundViewRecord + 1) : i32(kView));
  }
}

// A bound query asks about one resource of the range that the program declares under the number it names; with no
// such declaration it reads zero.
TEST(ResourceQueries, ABoundSizeQueryNeedsItsRangeDeclared) {
  for (const bool declares : {false, true}) {
    SCOPED_TRACE(declares);
    TestCompiler compiler(15);
    IlBuilder program;
    if (declares) {
      program.Add(Op::DclResource, {{0}},
                  Control(il::dcl_resource::kId(2) | il::dcl_resource::kDimension(il::Dimension::Texture2D)));
    }
    program.Add(Op::ResInfo, {{ToUnderlying(ResourceDimension::Tex2D)}, IlDst(2), IlSrc(0), IlSrc(1), IlSrc(1)},
                Control(il::query::kBound(1) | il::query::kResource(2) | il::query::kUnsignedSize(1)));
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
    const auto model = [](const SCInst* inst, SymbolInterpreter&) -> Result {
      return inst->Is(IrOp::ResInfoIndexed) ? Result{Vector{10, 20, 30, 4}} : std::nullopt;
    };
    EXPECT_EQ(SymbolInterpreter({{0, {0, 0, 0, 0}}, {1, {1, 1, 1, 1}}}, model).Run(compiler->Unit()).at(2),
              declares ? (Vector{10, 20, 0, 4}) : (Vector{0, 0, 0, 0}));
  }
}

// A bound structured load carries its stride in dwords and its index as a source; a load of an undeclared view in a
// slot reads zero and loads nothing.
TEST_F(Resources, ABufferLoadKeepsItsStrideInDwordsAndAnUndeclaredViewReadsZero) {
  constexpr u32 kStrideBytes = 32, kView = 3, kUndeclaredView = 5;
  const Temps temps = Run(IlBuilder()
                              .Add(Op::StructuredLoad, {{kStrideBytes}, IlDst(0), IlSrc(0), IlSrc(1)},
                                   kView | Control(il::buffer::kBound(1)))
                              .Add(Op::RawLoad, {IlDst(1), IlSrc(0)}, kUndeclaredView),
                          {{0, {1, 2, 3, 4}}, {1, {9, 9, 9, 9}}}, [](const SCInst* inst, SymbolInterpreter&) -> Result {
                            return inst->Has(OpTrait::BufResource) ? Result{Vector{7, 7, 7, 7}} : std::nullopt;
                          });
  const std::vector<SCInst*> bound = Find(IrOp::StructuredLoadIndexed);
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(bound[0]->Buffer().stride, kStrideBytes / 4);
  EXPECT_EQ(bound[0]->Buffer().resource, i32(kView));
  EXPECT_TRUE(Find(IrOp::RawLoad).empty());
  EXPECT_EQ(temps.at(1), (Vector{0, 0, 0, 0}));
}

// A load that names its resource by a number of its own, past the instruction's field, reads that resource, and it is
// that resource's declaration that decides whether the load reads zero, whatever the field holds.
TEST_F(Resources, ABufferLoadOfAGivenNumberIsDeclaredByThatNumber) {
  constexpr u32 kDeclared = 3, kUndeclared = 5;
  const u32 control = Control(il::InstToken::kHasFlags(1));
  const u32 flags = il::buffer::kHasResourceNumber(1);
  for (const auto& [field, given] : {std::pair{kUndeclared, kDeclared}, std::pair{kDeclared, kUndeclared}}) {
    SCOPED_TRACE(testing::Message() << "field " << field << ", given " << given);
    const Temps temps = Run(IlBuilder()
                                .Add(Op::DclResourceRaw, {}, kDeclared)
                                .Add(Op::RawLoad, {{flags, given}, IlDst(1), IlSrc(0)}, field | control),
                            {{0, {4}}, {1, {9, 9, 9, 9}}}, [](const SCInst* inst, SymbolInterpreter&) -> Result {
                              return inst->Has(OpTrait::BufResource) ? Result{Vector{7, 7, 7, 7}} : std::nullopt;
                            });
    const std::vector<SCInst*> loads = Find(IrOp::RawLoad);
    ASSERT_EQ(loads.size(), u32(given == kDeclared));
    const Vector read = given == kDeclared ? Vector{7, 7, 7, 7} : Vector{};
    EXPECT_EQ(temps.at(1), read);
    if (given == kDeclared) {
      EXPECT_EQ(loads[0]->Buffer().resource, i32(kDeclared));
    }
  }
}

// A read of an input at one vertex writes each channel it names, one read a channel, and keeps the others.
TEST_F(Resources, AnInputAtAVertexIsReadChannelByChannel) {
  u32 reads = 0;
  const auto model = [&](const SCInst* inst, SymbolInterpreter&) -> Result {
    if (!inst->Is(IrOp::InterpConstant)) return std::nullopt;
    ++reads;
    EXPECT_EQ(inst->Interp().vertex, 1u);
    return Vector{101, 102, 103, 104};
  };
  const Temps temps = Run(IlBuilder(SCStage::Pixel)
                              .Add(Op::Mov, {IlDst(0), IlSrc(2)})
                              .Add(Op::InputAtVertex1, {IlDst(0, il::kMaskX | il::kMaskZ),
                                                        IlOperand(il::RegType::Input, 1, il::SrcModifier().Word())}),
                          {{2, {7, 7, 7, 7}}}, model);
  EXPECT_EQ(reads, 2u);
  EXPECT_EQ(temps.at(0), (Vector{101, 7, 103, 7}));
}

// A literal definition takes the result's scaling and clamp; a rounding, denormal or half mode is refused.
TEST_F(Resources, ALiteralDefinitionTakesItsResultModifiersButNoMode) {
  const u32 two = std::bit_cast<u32>(2.0f), half = std::bit_cast<u32>(0.5f);
  const auto define = [&](u32 modifierBits) {
    return IlBuilder().Add(Op::MovLiteral, {IlDst(0, il::kMaskAll, modifierBits), {two, half, 3, 4}});
  };
  const Temps plain = Run(define(0), {}, {});
  EXPECT_EQ(plain.at(0), (Vector{two, half, 3, 4}));
  TestCompiler clamped{15};
  ASSERT_EQ(clamped.RunThrough(define(il::DstModifier::kSaturate(1)).Finish(), "TranslateProgram"), SCError::None);
  EXPECT_EQ(SymbolInterpreter({}).Run(clamped->Unit()).at(0)[kX], std::bit_cast<u32>(1.0f));
  for (const BitField mode : {il::result::kRounding, il::result::kDenormals, il::result::kHalf}) {
    EXPECT_EQ(compiler_.RunThrough(define(mode(1)).Finish(), "TranslateProgram"), SCError::Unsupported);
  }
}

// An export to memory locates its element and writes the value there; nothing in the program reads either, so both
// stay, and a second export also reads the address of the first.
TEST_F(Resources, AnExportToMemoryStaysWhateverItsUses) {
  const u32 control = Control(il::memory_export::kStream(2) | il::memory_export::kRegister(3));
  Translate(IlBuilder()
                .Add(Op::MemoryExport, {IlSrc(0), IlSrc(1)}, control)
                .Add(Op::MemoryExport, {IlSrc(0, 0x1111), IlSrc(2)}, control));
  const SCInstList& roots = compiler_->Unit().Roots();
  const auto isRoot = [&](const SCInst* inst) {
    return inst->Has(InstFlag::Root) && std::count(roots.begin(), roots.end(), inst) == 1;
  };
  const std::vector<SCInst*> locates = Find(IrOp::FMadLegacy);
  ASSERT_EQ(locates.size(), 2u);
  for (const SCInst* const locate : locates) {
    EXPECT_TRUE(isRoot(locate));
    EXPECT_TRUE(locate->Has(InstFlag::DstIsSymbol));
    EXPECT_EQ(locate->DstType(), RegType::ExportAddress);
  }
  EXPECT_EQ(locates[1]->numSrcs, locates[0]->numSrcs + 1);
  u32 writes = 0;
  for (const SCInst* const move : Find(IrOp::Mov)) {
    if (move->DstType() != RegType::Memory) continue;
    ++writes;
    EXPECT_EQ(move->Dst().regNum, 3);
    EXPECT_TRUE(isRoot(move));
  }
  EXPECT_EQ(writes, 2u);
}

// A count of samples asks a declared multisampled resource; any other resource reads zero, and a bound count describes
// its resource in the record behind the declarable ones. The rasterizer's count needs no resource. The count is a float
// unless the program asks for an integer.
TEST(ResourceQueries, ASampleCountNeedsItsMultisampledResourceDeclaredUnlessItIsTheRasterizers) {
  using enum il::Dimension;
  constexpr u32 kResourceCount = 4, kRasterizerCount = 8, kNumber = 2;
  struct Case {
    const char* name;
    il::Dimension declared;  // Undefined: nothing is declared.
    bool bound = false, rasterizer = false;
    u32 count = 0;  // What the program reads, as an integer.
  };
  const Case cases[] = {
      {"multisampled", Texture2DMs, false, false, kResourceCount},
      {"multisampled array, bound", Texture2DMsArray, true, false, kResourceCount},
      {"undeclared, bound", Undefined, true, false, 0},
      {"undeclared", Undefined, false, false, 0},
      {"cube", Cube, false, false, 0},
      {"array, bound", Texture2DArray, true, false, 0},
      {"rasterizer", Undefined, false, true, kRasterizerCount},
  };
  const auto model = [](const SCInst* inst, SymbolInterpreter&) -> Result {
    if (inst->Is(IrOp::SampleInfo) || inst->Is(IrOp::SampleInfoIndexed)) return Vector{kResourceCount};
    return inst->Is(IrOp::LoadConstant) ? Result(Vector{kRasterizerCount, 0}) : Result();
  };
  for (const Case& test : cases) {
    for (const bool asInteger : {false, true}) {
      SCOPED_TRACE(testing::Message() << test.name << (asInteger ? ", integer" : ""));
      TestCompiler compiler;
      IlBuilder program;
      // The bound form names the dimension of the range that the program declares.
      const il::Dimension named = test.declared == Undefined ? Texture2DMs : test.declared;
      if (test.declared != Undefined) {
        program.Add(Op::DclResource, {{0}},
                    Control(il::dcl_resource::kId(kNumber) | il::dcl_resource::kDimension(test.declared)));
      }
      const u32 form = il::query::kUnsignedCount(asInteger) | il::query::kRasterizer(test.rasterizer) |
                       (test.rasterizer ? 0 : il::query::kResource(kNumber));
      if (test.bound) {
        program.Add(Op::SampleInfo, {{u32(named)}, IlDst(0), IlSrc(2), IlSrc(2)},
                    Control(form | il::query::kSampleBound(1)));
      } else {
        program.Add(Op::SampleInfo, {IlDst(0)}, Control(form));
      }
      ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
      // Either form of the query names the dimension, as declared or as named through the range.
      for (const SCBlock* const block : compiler->Unit().Blocks()) {
        for (const SCInst* const inst : block->Insts()) {
          if (inst->Is(IrOp::SampleInfo) || inst->Is(IrOp::SampleInfoIndexed)) {
            EXPECT_EQ(inst->Image().dimension, ResourceDimension(named));
          }
        }
      }
      const u32 count = asInteger || test.count == 0 ? test.count : FloatBits(float(test.count));
      EXPECT_EQ(SymbolInterpreter({{2, {0}}}, model).Run(compiler->Unit()).at(0), (Vector{count, 0, 0, 0}));
      const bool describes = test.bound && test.count != 0;
      EXPECT_EQ(compiler->Unit().resourceSlots[SCTarget::kNumResourceSlots].dimension,
                describes ? ResourceDimension(named) : ResourceDimension::Unknown);
    }
  }
}

// A bound sample position of a declared multisampled resource describes it in the record behind the declarable ones
// too; one of a resource that the program does not declare reads zero.
TEST(ResourceQueries, ABoundSamplePositionDescribesItsDeclaredResourceInTheLastSlotRecord) {
  for (const bool isDeclared : {true, false}) {
    for (const il::Dimension dimension : {il::Dimension::Texture2DMsArray, il::Dimension::Texture2DArray}) {
      SCOPED_TRACE(testing::Message() << u32(dimension) << (isDeclared ? "" : ", undeclared"));
      TestCompiler compiler;
      IlBuilder program;
      if (isDeclared) program.Add(Op::DclResource, {{0}}, Control(il::dcl_resource::kDimension(dimension)));
      program.Add(Op::SamplePos, {{u32(dimension)}, IlDst(0), IlSrc(1), IlSrc(2), IlSrc(2)},
                  Control(il::query::kSampleBound(1)));
      ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
      const bool describes = isDeclared && dimension == il::Dimension::Texture2DMsArray;
      EXPECT_EQ(compiler->Unit().resourceSlots[SCTarget::kNumResourceSlots].dimension,
                describes ? ResourceDimension::Tex2DMsaaArray : ResourceDimension::Unknown);
      const auto model = [](const SCInst* inst, SymbolInterpreter&) -> Result {
        return inst->Has(OpTrait::MemAccess) ? Result(Vector{4, 5, 6, 7}) : Result();
      };
      const Vector read = SymbolInterpreter({{1, {0}}, {2, {0}}}, model).Run(compiler->Unit()).at(0);
      EXPECT_EQ(read == Vector{}, !describes) << PrintUnit(compiler->Unit());
    }
  }
}

// A sample position is the x and y of its entry, and 0 in z and w on every generation: the entry's other channels are
// not read into the result.
TEST(ResourceQueries, ASamplePositionHasZeroInZAndWOnEveryGeneration) {
  for (const u32 generation : {4u, 6u, 15u}) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Pixel);
    const IlBuilder program =
        IlBuilder(SCStage::Pixel)
            .Add(Op::DclResource, {{0}}, Control(il::dcl_resource::kDimension(il::Dimension::Texture2DMs)))
            .Add(Op::SamplePos, {IlDst(0), IlSrc(1)});
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
    const auto model = [](const SCInst* inst, SymbolInterpreter&) -> Result {
      return inst->Has(OpTrait::MemAccess) || inst->Is(IrOp::LoadConstant) ? Result(Vector{4, 5, 6, 7}) : Result();
    };
    const Vector position = SymbolInterpreter({{1, {0}}}, model).Run(compiler->Unit()).at(0);
    EXPECT_EQ(position[kZ], 0u) << PrintUnit(compiler->Unit());
    EXPECT_EQ(position[kW], 0u);
    EXPECT_NE(position[kX], 0u);
  }
}

// The earlier generations' query of a texture's samples answers the count in w; the entry of the first position is in
// z of the texture's element of the sample-information buffer, and a fetch of the position writes the zeros of z
// and w itself.
TEST(ResourceQueries, TheEarlierGenerationsFindATexturesPositionFromTheCountInW) {
  constexpr u32 kInfoBuffer = 11, kPositionBuffer = 12, kCount = 4, kFirst = 2;
  struct Case {
    u32 sample;
    Vector position;
  };
  const Case cases[] = {{1, {30, 31, 0, 0}}, {kCount, {0, 1, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    TestCompiler compiler(4, SCStage::Pixel);
    compiler.clientState[ToUnderlying(SCClientStateWord::SampleInfoConstBuffer)] = kInfoBuffer;
    compiler.clientState[ToUnderlying(SCClientStateWord::SamplePositionConstBuffer)] = kPositionBuffer;
    const IlBuilder program =
        IlBuilder(SCStage::Pixel)
            .Add(Op::DclResource, {{0}}, Control(il::dcl_resource::kDimension(il::Dimension::Texture2DMs)))
            .Add(Op::SamplePos, {IlDst(0), IlSrc(1)});
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
    const auto model = [&](const SCInst* inst, SymbolInterpreter& run) -> Result {
      if (inst->Is(IrOp::SampleInfo)) return Vector{0, 0, 0, kCount};
      if (!inst->Is(IrOp::LoadConstant)) return {};
      EXPECT_EQ(inst->WrittenChannels(), kAllChannels);
      const u32 entry = run.Read(inst, 2, kX);
      if (inst->Memory().buffer == kInfoBuffer) return Vector{7, 7, entry == 0 ? kFirst : 7, 7};
      EXPECT_EQ(inst->Memory().buffer, kPositionBuffer);
      return Vector{10 * entry, 10 * entry + 1, 7, 7};
    };
    EXPECT_EQ(SymbolInterpreter({{1, {c.sample}}}, model).Run(compiler->Unit()).at(0), c.position)
        << PrintUnit(compiler->Unit());
  }
}

TEST_F(Resources, ASamplePositionComesFromTheRowOfItsPattern) {
  compiler_.chip.layoutFlags.Set(SCLayoutFlag::ClientRangeLayout);
  const auto model = [](const SCInst* inst, SymbolInterpreter& run) -> Result {
    // The query of the pattern answers the pattern's field; its positions lie 16 to a row.
    if (inst->Is(IrOp::SampleInfoIndexed)) return Vector{inst->Image().readsOtherField ? 2u : 4u};
    return inst->Is(IrOp::LoadConstant) ? Result(Vector{run.Read(inst, 2, kX)}) : Result();
  };
  const IlBuilder program =
      IlBuilder()
          .Add(Op::DclResource, {{0}}, Control(il::dcl_resource::kDimension(il::Dimension::Texture2DMs)))
          .Add(Op::SamplePos, {{u32(il::Dimension::Texture2DMs)}, IlDst(0), IlSrc(1), IlSrc(2), IlSrc(2)},
               Control(il::query::kSampleBound(1)));
  EXPECT_EQ(Run(program, {{1, {3}}}, model).at(0)[kX], 2 * 16 + 3u);
  EXPECT_EQ(Run(program, {{1, {4}}}, model).at(0)[kX], 0u);
  // The number that is checked against the count is the one that chooses the entry, modifiers and all: a negated 1 is
  // no sample of the pattern, where the number as written would be.
  const IlBuilder negated =
      IlBuilder()
          .Add(Op::DclResource, {{0}}, Control(il::dcl_resource::kDimension(il::Dimension::Texture2DMs)))
          .Add(Op::SamplePos,
               {{u32(il::Dimension::Texture2DMs)},
                IlDst(0),
                IlSrc(1, il::SrcModifier().Word() | il::SrcModifier::kNegateAll),
                IlSrc(2),
                IlSrc(2)},
               Control(il::query::kSampleBound(1)));
  EXPECT_EQ(Run(negated, {{1, {1}}}, model).at(0)[kX], 0u);
}

// Where the driver keeps an entry for each resource, a resource with a descriptor of its own finds its pattern's first
// position in y of that descriptor, read from the address that its index gives.
TEST_F(Resources, ASamplePositionOfAnOwnDescriptorStartsWhereTheDescriptorSays) {
  compiler_.chip.layoutFlags = {};
  constexpr u32 kFirstPosition = 40, kCount = 4;
  const auto model = [](const SCInst* inst, SymbolInterpreter& run) -> Result {
    if (inst->Is(IrOp::SampleInfoIndexed)) return Vector{kCount};
    if (!inst->Is(IrOp::LoadConstant)) return {};
    if (inst->Has(InstFlag::DescriptorInOperand)) {
      EXPECT_EQ(inst->GetOperandSymbol(1)->Type(), RegType::Temp);
      EXPECT_EQ(inst->Operand(1).swizzle[kY], kY);
      return Vector{0, kFirstPosition};
    }
    return Vector{run.Read(inst, 2, kX)};
  };
  const IlBuilder program =
      IlBuilder()
          .Add(Op::DclResource, {{0}}, Control(il::dcl_resource::kDimension(il::Dimension::Texture2DMs)))
          .Add(Op::SamplePos,
               {{il::texture::kOwnDescriptor(1)},
                {u32(il::Dimension::Texture2DMs)},
                IlDst(0),
                IlSrc(1),
                IlSrc(2),
                IlSrc(2)},
               Control(il::query::kSampleBound(1) | il::InstToken::kHasFlags(1)));
  EXPECT_EQ(Run(program, {{1, {3}}, {2, {7, 8}}}, model).at(0)[kX], kFirstPosition + 3);
  EXPECT_EQ(Run(program, {{1, {kCount}}, {2, {7, 8}}}, model).at(0)[kX], 0u);
  const std::vector<SCInst*> reads = Find(IrOp::LoadConstant);
  EXPECT_EQ(std::ranges::count_if(reads, [](const SCInst* inst) { return inst->Has(InstFlag::DescriptorInOperand); }),
            1);
}

// t, s, twice the major axis, and the face.
std::array<float, 4> CubeOf(float x, float y, float z) {
  if (std::abs(z) >= std::abs(x) && std::abs(z) >= std::abs(y)) return {-y, z < 0 ? -x : x, 2 * z, z < 0 ? 5.0f : 4.0f};
  if (std::abs(y) >= std::abs(x)) return {y < 0 ? -z : z, x, 2 * y, y < 0 ? 3.0f : 2.0f};
  return {-y, x < 0 ? z : -z, 2 * x, x < 0 ? 1.0f : 0.0f};
}

void Resources::CheckCubeGradients() {
  compiler_.Enable(Option::CubeMapGradients);
  const IlBuilder program =
      IlBuilder()
          .Add(Op::DclResource, {{0}}, Control(il::dcl_resource::kDimension(il::Dimension::CubeArray)))
          .Add(Op::SampleD, {IlDst(2), IlSrc(0), IlSrc(1), IlSrc(1)});
  // The place, the slice and the first gradient, whose z and w are left as they were, then x and y of the second. Both
  // gradients name one register, which each projects from what the program put in it.
  const auto sample = [&](std::array<float, 3> direction) {
    std::array<float, 9> seen{};
    Run(program, {{0, Floats(direction[0], direction[1], direction[2], 1.6f)}, {1, Floats(1, -2, 3, 0)}},
        [&](const SCInst* inst, SymbolInterpreter& run) -> Result {
          const auto read = [&](u32 k, u32 position) { return FloatFromBits(run.Read(inst, k, position)); };
          if (inst->Is(IrOp::Cube)) return std::bit_cast<Vector>(CubeOf(read(1, kZ), read(1, kW), read(1, kX)));
          if (inst->Is(IrOp::RoundEven)) return Vector{FloatBits(std::nearbyint(read(1, kX)))};
          if (!inst->Is(IrOp::SampleD)) return {};
          seen = {read(1, kX), read(1, kY), read(1, kZ), read(2, kX), read(2, kY),
                  read(2, kZ), read(2, kW), read(3, kX), read(3, kY)};
          return Vector{};
        });
    return seen;
  };

  constexpr float kStep = 1e-3f;
  for (u32 face = 0; face < 6; ++face) {
    SCOPED_TRACE(face);
    std::array<float, 3> direction{0.3f, -0.5f, 0.7f};
    direction[face / 2] = face % 2 ? -2.0f : 2.0f;
    const auto here = sample(direction);
    const auto there = sample({direction[0] + kStep, direction[1] - 2 * kStep, direction[2] + 3 * kStep});
    EXPECT_EQ(here[2], float(2 * 8 + face));
    EXPECT_NEAR(here[3], (there[0] - here[0]) / kStep, 0.01);
    EXPECT_NEAR(here[4], (there[1] - here[1]) / kStep, 0.01);
    EXPECT_EQ(here[5], 3.0f);
    EXPECT_EQ(here[6], 0.0f);
    EXPECT_EQ(here[7], here[3]);
    EXPECT_EQ(here[8], here[4]);
  }
}

// A gradient sample with offsets gives its gradients to the hardware as the program gave them.
TEST_F(Resources, OnlyThePlainGradientSamplesProjectTheirGradients) {
  compiler_.Enable(Option::CubeMapGradients);
  const IlBuilder program = IlBuilder()
                                .Add(Op::DclResource, {{0}}, Control(il::dcl_resource::kDimension(il::Dimension::Cube)))
                                .Add(Op::SamplePoD, {IlDst(2), IlSrc(0), IlSrc(1), IlSrc(1), IlSrc(3)});
  std::optional<Vector> gradient;
  Run(program, {{0, Floats(2, 0.3f, 0.5f, 0)}, {1, Floats(1, -2, 3, 0)}, {3, {0, 0, 0, 0}}},
      [&](const SCInst* inst, SymbolInterpreter& run) -> Result {
        if (inst->Is(IrOp::Cube)) return Vector{};
        if (!inst->Is(IrOp::SampleDOffset)) return {};
        gradient = Vector{run.Read(inst, 2, kX), run.Read(inst, 2, kY), run.Read(inst, 2, kZ), run.Read(inst, 2, kW)};
        return Vector{};
      });
  EXPECT_EQ(gradient, Floats(1, -2, 3, 0)) << PrintUnit(compiler_->Unit());
}

// The cube gives its place and face in one temporary, which the reciprocal and the scale then rewrite in place before
// the coordinates take x, y and the face from it. The gradient projection keeps the place and half the major axis
// first, as the reciprocal leaves neither behind.
TEST_F(Resources, CubeCoordinatesAreRewrittenThroughTheCubeResult) {
  struct Step {
    IrOp op;
    bool writesCube;
    ChannelSet mask;
    Swizzle src0;
    bool abs0 = false;
    i8 scale = 0;
  };
  const Swizzle kYXWX(kY, kX, kW, kX), kYXXY(kY, kX, kX, kY);
  const std::vector<Step> place = {
      {IrOp::Rcp, true, ChannelSet::Of(kZ), kZZZZ, true},
      {IrOp::FMadLegacy, true, kChannelsXY, Swizzle::Identity()},
      {IrOp::Mov, false, kChannelsXYZ, kYXWX},
  };
  std::vector<Step> projected = {{IrOp::Mov, false, kChannelsXY, kYXXY},
                                 {IrOp::Mov, false, kChannelsX, kZZZZ, true, -1}};
  projected.insert(projected.end(), place.begin(), place.end());
  for (const bool gradients : {false, true}) {
    SCOPED_TRACE(gradients);
    TestCompiler compiler{15};
    gradients ? compiler.Enable(Option::CubeMapGradients) : compiler.Disable(Option::CubeMapGradients);
    const std::vector<u32> program =
        IlBuilder()
            .Add(Op::DclResource, {{0}}, Control(il::dcl_resource::kDimension(il::Dimension::Cube)))
            .Add(Op::SampleD, {IlDst(2), IlSrc(0), IlSrc(1), IlSrc(3)})
            .Finish();
    ASSERT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
    std::vector<const SCInst*> insts;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) insts.push_back(inst);
    }
    const auto cube = std::ranges::find_if(insts, [](const SCInst* inst) { return inst->Is(IrOp::Cube); });
    ASSERT_NE(cube, insts.end());
    const SCInst& made = **cube;
    EXPECT_EQ(made.mask.Written(), kAllChannels);
    EXPECT_EQ(made.Operand(1).swizzle, Swizzle(kZ, kZ, kX, kY));
    EXPECT_EQ(made.Operand(2).swizzle, Swizzle(kY, kX, kZ, kZ));
    const std::vector<Step>& expected = gradients ? projected : place;
    ASSERT_GE(insts.end() - cube, std::ptrdiff_t(expected.size() + 1)) << PrintUnit(compiler->Unit());
    for (u32 i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      const SCInst& inst = *cube[i + 1];
      const Step& step = expected[i];
      EXPECT_EQ(inst.Opcode(), step.op) << PrintUnit(compiler->Unit());
      EXPECT_EQ(inst.GetDstSymbol() == made.GetDstSymbol(), step.writesCube);
      EXPECT_EQ(inst.mask.Written(), step.mask);
      EXPECT_EQ(inst.GetOperandSymbol(1), made.GetDstSymbol());
      EXPECT_EQ(inst.Operand(1).swizzle, step.src0);
      EXPECT_EQ(inst.Operand(1).abs, step.abs0);
      EXPECT_EQ(inst.outputScale, step.scale);
    }
    const SCInst& scale = *cube[expected.size() - 1];
    EXPECT_EQ(scale.Operand(2).swizzle, kZZZZ);
    EXPECT_EQ(scale.GetOperandSymbol(2), made.GetDstSymbol());
    const SCInst* const pooled = scale.GetOperandSymbol(3)->GetFirstDef();
    EXPECT_EQ(pooled->Literal().components[scale.GetSwizzle(3)[kX]], FloatLiteral(1.5f));
    // The face-selecting steps come after the coordinates, or not at all without the projection.
    EXPECT_EQ(cube[expected.size() + 1]->Is(IrOp::FMulLegacy), gradients);
  }
}

TEST_F(Resources, CubeGradientsAreThoseOfThePlaceOnEveryFace) { CheckCubeGradients(); }
// The earlier generations pick the flip of the first face by a select of their own.
TEST_F(EarlierResources, CubeGradientsAreThoseOfThePlaceOnEveryFace) { CheckCubeGradients(); }

// A load from a layer past the last of an array gives zero; a view that reports no layers holds one. The layer is
// the y of a one-dimensional array and the z of the others; the size query of a multisampled view reads level 0.
TEST_F(Resources, AnArrayLoadPastTheLastLayerGivesZero) {
  compiler_.Enable(Option::ArraySampleFixup);
  struct Case {
    il::Dimension dimension;
    u32 channel;
    u32 layers;  // As the size query reports them.
    u32 layer;
    bool inRange;
  };
  constexpr u32 kLevel = 5;
  const std::array cases{
      Case{il::Dimension::Texture1DArray, kY, 3, 2, true},   Case{il::Dimension::Texture1DArray, kY, 3, 3, false},
      Case{il::Dimension::Texture2DArray, kZ, 3, 2, true},   Case{il::Dimension::Texture2DArray, kZ, 3, 7, false},
      Case{il::Dimension::Texture2DArray, kZ, 0, 0, true},   Case{il::Dimension::Texture2DArray, kZ, 0, 1, false},
      Case{il::Dimension::Texture2DMsArray, kZ, 2, 1, true}, Case{il::Dimension::Texture2DMsArray, kZ, 2, 2, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << "dimension " << u32(test.dimension) << ", layer " << test.layer);
    std::optional<u32> level;
    const auto model = [&](const SCInst* inst, SymbolInterpreter& run) -> Result {
      if (inst->Is(IrOp::ImageLoad)) return Floats(0.5f, 0.5f, 0.5f, 0.5f);
      if (!inst->Is(IrOp::ResInfo)) return {};
      EXPECT_EQ(inst->Image().dimension, ResourceDimension(test.dimension));
      level = run.Read(inst, 1, kX);
      Vector size{64, 64, 64, 64};
      size[test.channel] = test.layers;
      return size;
    };
    Vector place{1, 1, 1, kLevel};
    place[test.channel] = test.layer;
    const IlBuilder program = IlBuilder()
                                  .Add(Op::DclResource, {{0}}, Control(il::dcl_resource::kDimension(test.dimension)))
                                  .Add(Op::Ld, {IlDst(2), IlSrc(0)});
    const Temps temps = Run(program, {{0, place}}, model);
    EXPECT_EQ(temps.at(2), test.inRange ? Floats(0.5f, 0.5f, 0.5f, 0.5f) : Floats(0, 0, 0, 0));
    EXPECT_EQ(level, test.dimension == il::Dimension::Texture2DMsArray ? 0u : kLevel);
  }
}

// Under every workaround too, each instruction has just the sources that its opcode prescribes.
TEST_F(Resources, EverySamplingInstructionHasItsSources) {
  for (const bool hasWorkarounds : {false, true}) {
    for (u32 number = 0; number < 800; ++number) {
      const SCSampleOp* const row = FindSampleOp(Op(number));
      for (const il::Dimension dimension :
           {il::Dimension::Texture2D, il::Dimension::Cube, il::Dimension::Texture1DArray}) {
        for (const bool isBound : {false, true}) {
          if (!row || (isBound && row->indexed == IrOp::None)) continue;
          SCOPED_TRACE(il::GetInfo(row->opcode).name);
          IlWords operands = IlDst(0);
          if (isBound) operands.insert(operands.begin(), u32(dimension));
          for (u32 i = 0; i < il::GetInfo(row->opcode).sources + 2u * isBound; ++i)
            operands.push_back(il::OperandToken(il::RegType::Temp, i).Word());
          const u32 integers = il::dcl_resource::ReturnFormatOf(kX)(il::ReturnFormat::Uint);
          Translate(IlBuilder(SCStage::Pixel)
                        .Add(Op::DclResource, {{integers}}, Control(il::dcl_resource::kDimension(dimension)))
                        .Add(row->opcode, {operands}, Control(il::texture::kBound(isBound))));
          u32 accesses = 0;
          for (const SCInst* const inst : compiler_->Unit().Entry()->GetSucc(0)->Insts()) {
            accesses += inst->Is(isBound ? row->indexed : row->plain, row->withLayer);
            EXPECT_EQ(inst->numSrcs, inst->Info().numSrcs) << inst->Info().name;
            for (const u32 k : inst->Srcs()) EXPECT_NE(inst->Operand(k).regType, RegType::VertexOffset);
          }
          EXPECT_EQ(accesses, 1u);
        }
      }
    }
    for (const Option option : {Option::ArraySampleFixup, Option::TexarrayWorkaround, Option::CubemapToCubemaparray,
                                Option::Fetch4UseDx9Rule}) {
      if (!hasWorkarounds) compiler_.Enable(option);
    }
  }
}

// Each sampling instruction has the opcodes of its row on the scalar/vector road: plainly, with one more coordinate
// (where that is another opcode) and bound, and marks a bias, the sampler that it uses and the resource that it
// gathers from as its row says.
TEST_F(Resources, EachSamplingInstructionTakesTheOpcodesAndMarksOfItsRow) {
  using enum IrOp;
  struct Row {
    Op opcode;
    IrOp plain, withLayer, indexed;
    bool hasLodBias, usesSampler, gathers;
  };
  // clang-format off
  const Row rows[] = {
      {Op::SampleD, SampleD, SampleDExtra, SampleDIndexed, false, true, false},
      {Op::SamplePoD, SampleDOffset, None, SampleDOffsetIndexed, false, true, false},
      {Op::Lod, GetLod, None, GetLodIndexed, false, true, false},
      {Op::SampleB, SampleB, SampleBExtra, SampleBIndexed, true, true, false},
      {Op::SamplePoB, SampleBOffset, None, SampleBOffsetIndexed, true, true, false},
      {Op::SampleOld, Sample, None, None, false, true, false},
      {Op::Sample, Sample, SampleExtra, SampleIndexed, false, true, false},
      {Op::SamplePo, SampleOffset, None, SampleOffsetIndexed, false, true, false},
      {Op::Gather4, Gather, GatherExtra, GatherIndexed, false, true, true},
      {Op::Gather4Po, GatherOffset, None, GatherOffsetIndexed, false, true, true},
      {Op::Gather4C, GatherC, None, GatherCIndexed, false, true, true},
      {Op::Gather4PoC, GatherCOffset, None, GatherCOffsetIndexed, false, true, true},
      {Op::SampleL, SampleL, SampleLExtra, SampleLIndexed, false, true, false},
      {Op::SamplePoL, SampleLOffset, None, SampleLOffsetIndexed, false, true, false},
      {Op::Ld, ImageLoad, None, ImageLoadIndexed, false, false, false},
      {Op::SampleC, SampleC, SampleCExtra, SampleCIndexed, false, true, false},
      {Op::SamplePoC, SampleCOffset, None, SampleCOffsetIndexed, false, true, false},
      {Op::SampleCLz, SampleCLz, SampleCLzExtra, SampleCLzIndexed, false, true, false},
      {Op::SamplePoCLz, SampleCLzOffset, None, SampleCLzOffsetIndexed, false, true, false},
      {Op::SampleCL, SampleCL, SampleCLExtra, SampleCLIndexed, false, true, false},
      {Op::SamplePoCL, SampleCLOffset, None, SampleCLOffsetIndexed, false, true, false},
      {Op::SampleCD, SampleCD, SampleCDExtra, SampleCDIndexed, false, true, false},
      {Op::SamplePoCD, SampleCDOffset, None, SampleCDOffsetIndexed, false, true, false},
      {Op::SampleCB, SampleCB, SampleCBExtra, SampleCBIndexed, true, true, false},
      {Op::SamplePoCB, SampleCBOffset, None, SampleCBOffsetIndexed, true, true, false},
      {Op::SampleBOld, SampleBPacked, None, None, true, true, false},
      {Op::SampleDOld, SampleDOld, None, None, false, true, false},
      {Op::LdOld, ImageLoadOld, None, None, false, true, false},
      {Op::Op97, Op115, None, None, false, true, false},
      {Op::LdFetch, FragmentMaskLoad, None, FragmentMaskLoadIndexed, false, false, false},
      {Op::Gather4B, GatherB, None, GatherBIndexed, true, true, true},
      {Op::Gather4PoB, GatherBOffset, None, GatherBOffsetIndexed, true, true, true},
      {Op::Gather4L, GatherL, None, GatherLIndexed, false, true, true},
      {Op::Gather4PoL, GatherLOffset, None, GatherLOffsetIndexed, false, true, true},
      {Op::Gather4CLz, GatherCLz, None, GatherCLzIndexed, false, true, true},
      {Op::Gather4PoCLz, GatherCLzOffset, None, GatherCLzOffsetIndexed, false, true, true},

  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(il::GetInfo(row.opcode).name);
    const SCSampleOp* const op = FindSampleOp(row.opcode);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->plain, row.plain);
    EXPECT_EQ(op->withLayer, row.withLayer);
    EXPECT_EQ(op->indexed, row.indexed);

    IlWords operands = IlDst(0);
    for (u32 i = 0; i < il::GetInfo(row.opcode).sources; ++i)
      operands.push_back(il::OperandToken(il::RegType::Temp, i + 1).Word());
    Translate(IlBuilder(SCStage::Pixel)
                  .Add(Op::DclResource, {{0}}, Control(il::dcl_resource::kDimension(il::Dimension::Texture2D)))
                  .Add(row.opcode, {operands}));
    const std::vector<SCInst*> accesses = Find(row.plain);
    ASSERT_EQ(accesses.size(), 1u);
    EXPECT_EQ(accesses[0]->Image().samplerState->hasLodBias != 0, row.hasLodBias);
    const SCRegisterUsage& usage = compiler_->Result().usage;
    EXPECT_EQ((usage.samplers & 1) != 0, row.usesSampler);
    EXPECT_EQ(usage.written.Has(SCRegisterUsage::kNumRecordedResources), row.gathers);
  }
}

// A bound access may reach every sampler that the stage's table holds: 32 where the chip describes a table of 32
// for the scalar/vector road, else 16, as on the earlier generations, which describe none.
// The index register that chooses a buffer is loaded from its source where the target can load it from any source,
// and otherwise from the address register that the source is moved to first, as every earlier generation does. The
// scalar/vector back end reads the choice itself.
TEST(BufferIndexRegister, IsLoadedFromItsSourceOrThroughTheAddressRegister) {
  for (const u32 generation : {1u, 6u, 15u}) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Vertex);
    CreateShaderUnit(*compiler);
    EXPECT_FALSE(compiler->StageTarget().WritesCfIndexDirectly());
    SCIlSymbol* const value = compiler->Unit().NewTempSymbol();
    const SCIlSource source{value, kYYYY};
    const IndexRegisterWrite direct = WriteIndexRegister(*compiler, source, 1, false);
    const IndexRegisterWrite through = WriteIndexRegister(*compiler, source, 0);
    if (compiler->UsesScalarVectorBackend()) {
      EXPECT_FALSE(direct.addressLoad || direct.indexLoad || through.addressLoad || through.indexLoad);
      continue;
    }
    EXPECT_FALSE(direct.addressLoad);
    ASSERT_TRUE(direct.indexLoad && direct.indexLoad->Is(IrOp::FetchDescriptor));
    EXPECT_EQ(direct.indexLoad->DstType(), RegType::ResourceIndex);
    EXPECT_EQ(direct.indexLoad->Dst().regNum, 1);
    EXPECT_EQ(direct.indexLoad->Operand(1).symbol, value);
    EXPECT_EQ(direct.indexLoad->GetSwizzle(1), kYYYY);

    ASSERT_TRUE(through.addressLoad && through.addressLoad->Is(IrOp::SecondaryResult));
    EXPECT_EQ(through.addressLoad->DstType(), RegType::Ar);
    EXPECT_EQ(through.addressLoad->mask.Written(), kChannelsX);
    EXPECT_TRUE(through.addressLoad->SecondaryResult().isIntegerIndex);
    EXPECT_EQ(through.addressLoad->Operand(1).symbol, value);
    ASSERT_TRUE(through.indexLoad);
    EXPECT_EQ(through.indexLoad->Dst().regNum, 0);
    EXPECT_EQ(through.indexLoad->Operand(1).symbol, through.addressLoad->GetDstSymbol());
    EXPECT_EQ(through.indexLoad->GetSwizzle(1), kXXXX);
  }
}

TEST(BoundSampling, MayReachEverySamplerOfTheTable) {
  struct Case {
    u32 generation;
    u32 tableEntries;
    u32 samplers;
  };
  for (const Case& test : {Case{15, 16, 0xFFFF}, Case{15, 32, 0xFFFFFFFF}, Case{1, 32, 0xFFFF}, Case{6, 32, 0xFFFF}}) {
    SCOPED_TRACE(testing::Message() << "generation " << test.generation << ", " << test.tableEntries << " entries");
    TestCompiler compiler(test.generation, SCStage::Pixel);
    compiler.chip.samplerTable.entryCount = test.tableEntries;
    // The coordinate, then the resource and the sampler that the access chooses.
    IlWords operands = IlDst(0);
    operands.insert(operands.begin(), u32(il::Dimension::Texture2D));
    for (u32 i = 0; i < 3; ++i) operands.push_back(il::OperandToken(il::RegType::Temp, i).Word());
    const std::vector<u32> program =
        IlBuilder(SCStage::Pixel)
            .Add(Op::DclResource, {{0}}, Control(il::dcl_resource::kDimension(il::Dimension::Texture2D)))
            .Add(Op::Sample, {operands}, Control(il::texture::kBound(1)))
            .Finish();
    ASSERT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
    EXPECT_EQ(compiler->Result().usage.samplers, test.samplers);
  }
}

// The earlier generations choose the resource and the sampler of a bound access through the index registers 0 and 1,
// each loaded through the address register from x of its index; the access reads the registers. The scalar/vector
// generations read the indices themselves.
TEST(BoundSampling, ChoosesThroughTheIndexRegistersOnTheEarlierGenerations) {
  for (const u32 generation : {4u, 15u}) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Pixel);
    IlWords operands = IlDst(0);
    operands.insert(operands.begin(), u32(il::Dimension::Texture2D));
    for (u32 i = 0; i < 3; ++i) operands.push_back(il::OperandToken(il::RegType::Temp, i).Word());
    const std::vector<u32> program =
        IlBuilder(SCStage::Pixel)
            .Add(Op::DclResource, {{0}}, Control(il::dcl_resource::kDimension(il::Dimension::Texture2D)))
            .Add(Op::Sample, {operands}, Control(il::texture::kBound(1)))
            .Finish();
    ASSERT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
    const SCInst* sample = nullptr;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (inst->Has(OpTrait::IndexedResource)) sample = inst;
      }
    }
    ASSERT_NE(sample, nullptr);
    const i32 sources[] = {sample->GetResourceSrcIndex(), sample->GetSamplerSrcIndex()};
    if (generation == 15) {
      for (const i32 k : sources) EXPECT_EQ(sample->Operand(u32(k)).regType, RegType::Temp);
      continue;
    }
    // Behind the sample: the loads of register 0 from r1 and of register 1 from r2, each after its address register.
    const SCInst* inst = sample;
    for (u32 indexRegister = 2; indexRegister-- > 0;) {
      inst = inst->Prev();
      ASSERT_TRUE(inst && inst->Is(IrOp::FetchDescriptor)) << PrintUnit(compiler->Unit());
      EXPECT_EQ(inst->DstType(), RegType::ResourceIndex);
      EXPECT_EQ(inst->Dst().regNum, i32(indexRegister));
      EXPECT_EQ(sample->Operand(u32(sources[indexRegister])).regType, RegType::ResourceIndex);
      EXPECT_EQ(sample->Operand(u32(sources[indexRegister])).regNum, i32(indexRegister));
      EXPECT_EQ(inst->Operand(1).regType, RegType::Ar);
      inst = inst->Prev();
      ASSERT_TRUE(inst && inst->Is(IrOp::SecondaryResult));
      EXPECT_EQ(inst->DstType(), RegType::Ar);
      EXPECT_EQ(inst->Operand(1).swizzle[kX], kX);
    }
  }
}

// The check of a bound load's layer asks the size of the resource that the load chose: the earlier generations read it
// from index register 0, which the load's choice wrote, and the scalar/vector ones take the load's index. The query
// names the load's range by its resource number, which a sampler number of its own does not change.
TEST(BoundSampling, TheLayerCheckOfABoundLoadAsksTheResourceThatTheLoadChose) {
  constexpr u32 kResource = 3, kSampler = 5;
  for (const u32 generation : {4u, 15u}) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Pixel);
    compiler.Enable(Option::ArraySampleFixup);
    IlWords operands = IlDst(0);
    operands.insert(operands.begin(), u32(il::Dimension::Texture2DArray));
    for (u32 i = 0; i < 3; ++i) operands.push_back(il::OperandToken(il::RegType::Temp, i).Word());
    const std::vector<u32> program =
        IlBuilder(SCStage::Pixel)
            .Add(
                Op::DclResource, {{0}},
                Control(il::dcl_resource::kId(kResource) | il::dcl_resource::kDimension(il::Dimension::Texture2DArray)))
            .Add(Op::Ld, {operands},
                 Control(il::texture::kBound(1) | il::texture::kResource(kResource) | il::texture::kSampler(kSampler)))
            .Finish();
    ASSERT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
    const SCInst *load = nullptr, *query = nullptr;
    u32 indexWrites = 0;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (inst->Is(IrOp::ResInfoIndexed)) query = inst;
        if (inst->Is(IrOp::ImageLoadIndexed)) load = inst;
        indexWrites += inst->Is(IrOp::FetchDescriptor) && inst->DstType() == RegType::ResourceIndex;
      }
    }
    ASSERT_TRUE(load && query) << PrintUnit(compiler->Unit());
    EXPECT_EQ(query->Image().dimension, ResourceDimension::Tex2DArray);
    EXPECT_EQ(load->Image().resource, i32(kResource));
    EXPECT_EQ(query->Image().resource, load->Image().resource);
    EXPECT_EQ(query->Image().samplerState->sampler, kSampler);
    const SCInstOperand& asked = query->Operand(u32(query->GetResourceSrcIndex()));
    const SCInstOperand& chosen = load->Operand(u32(load->GetResourceSrcIndex()));
    EXPECT_EQ(asked.symbol, chosen.symbol) << PrintUnit(compiler->Unit());
    EXPECT_EQ(asked.swizzle[kX], chosen.swizzle[kX]);
    EXPECT_EQ(indexWrites, generation == 4 ? 1u : 0u) << PrintUnit(compiler->Unit());
    if (generation == 4) {
      EXPECT_EQ(asked.regType, RegType::ResourceIndex);
      EXPECT_EQ(asked.regNum, 0);
    }
  }
}

TEST_F(Resources, OnlyAGroupOfSeveralWavesNeedsABarrier) {
  using namespace il::sync;
  for (const u32 threads : {64, 65}) {
    Translate(IlBuilder()
                  .Add(Op::DclThreadGroup, {{threads}}, 1)
                  .Add(Op::DclUavRaw, {}, 40)
                  .Add(Op::Sync, {}, Control(kThreads(1) | kSharedMemory(1) | kUavMemory(1))));
    const SCInst* const fence = Find(IrOp::Fence).at(0);
    EXPECT_EQ(fence->Fence().isBarrier, threads > 64);
    EXPECT_EQ(compiler_->Unit().barrierCount, u32(threads > 64));

    std::vector<std::pair<RegType, i32>> renewed;
    for (const SCInst* inst = fence->Next(); inst->Is(IrOp::SecondaryResult); inst = inst->Next()) {
      renewed.emplace_back(inst->DstType(), inst->Dst().regNum);
    }
    EXPECT_EQ(renewed, (decltype(renewed){{RegType::Lds, 0}, {RegType::Global, 0}, {RegType::Uav, 40}}));
  }
}

// A fence of the views' memory reads each declared view of its own, and renews it, only where the target asks for
// that; the memory as a whole is ordered either way.
TEST_F(Resources, AFenceOrdersEachViewWhereTheTargetAsks) {
  using namespace il::sync;
  for (const bool eachView : {true, false}) {
    SCOPED_TRACE(eachView ? "each view" : "the memory alone");
    compiler_->StageTarget().choices.fencesOrderEachView = eachView;
    Translate(IlBuilder()
                  .Add(Op::DclThreadGroup, {{64}}, 1)
                  .Add(Op::DclUavRaw, {}, 3)
                  .Add(Op::DclUavRaw, {}, 7)
                  .Add(Op::Sync, {}, Control(kUavMemory(1) | kGds(1))));
    const SCInst* const fence = Find(IrOp::Fence).at(0);
    std::vector<std::pair<RegType, i32>> read, renewed;
    for (const u32 k : fence->Srcs())
      read.emplace_back(fence->GetOperandSymbol(k)->Type(), fence->GetOperandSymbol(k)->Number());
    for (const SCInst* inst = fence->Next(); inst->Is(IrOp::SecondaryResult); inst = inst->Next()) {
      renewed.emplace_back(inst->DstType(), inst->Dst().regNum);
    }
    decltype(read) expected{{RegType::Gds, 0}, {RegType::Global, 0}};
    if (eachView) expected.insert(expected.end(), {{RegType::Uav, 3}, {RegType::Uav, 7}});
    EXPECT_EQ(read, expected);
    EXPECT_EQ(renewed, expected);
  }
}

// The tables of resource and sampler descriptors are defined at the entry whether or not the program reads them.
TEST_F(Resources, BothDescriptorTablesAreDefinedAtTheEntry) {
  ASSERT_EQ(compiler_.RunThrough(IlBuilder().Add(Op::Mov, {IlDst(0), IlSrc(1)}).Finish(), "RunPhaseHook"),
            SCError::None)
      << compiler_->LastFailure();
  const SCShaderUnit& unit = compiler_->Unit();
  for (const u32 table : {SCTarget::kResourceTableBuffer, SCTarget::kSamplerTableBuffer}) {
    SCOPED_TRACE(table);
    const SCIlSymbol* const buffer = unit.symbols.Find(RegType::ConstBuffer, i32(table));
    ASSERT_NE(buffer, nullptr);
    const SCInst* const def = buffer->GetFirstDef();
    ASSERT_NE(def, nullptr);
    EXPECT_TRUE(def->Is(IrOp::SymbolDef));
    EXPECT_EQ(def->Block(), unit.Entry());
  }
}

// A discard reads the mask that it writes, whichever it is, and every declared view that other lanes see, whether or
// not the program reaches it; a view of the lane's own scratch is not among them.
// A discard outside a pixel shader is made by no translation, but would be ordered the same way.
TEST_F(Resources, ADiscardReadsItsOwnMaskAndEverySharedView) {
  for (const SCStage stage : {SCStage::Pixel, SCStage::Compute}) {
    SCOPED_TRACE(u32(stage));
    const bool isPixel = stage == SCStage::Pixel;
    TestCompiler compiler(15, stage);
    IlBuilder program(isPixel ? il::ShaderType::Pixel : il::ShaderType::Compute);
    program.Add(Op::DclUavRaw, {}, 1)
        .Add(Op::DclUavWithExtent, {{4, 64}},
             Control(il::dcl_uav::kId(2) | il::dcl_uav::kStorage(u32(ResourceStorage::Scratch))))
        .Add(Op::DclUavRaw, {}, 4);
    if (isPixel) program.Add(Op::DiscardNonZero, {IlSrc(0)});
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "CleanupBlocks"), SCError::None) << compiler->LastFailure();
    SCShaderUnit& unit = compiler->Unit();
    SCInst* kill = nullptr;
    for (const SCBlock* const block : unit.Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        if (inst->Has(OpTrait::Kill)) kill = inst;
      }
    }
    SCIlSymbol* const mask = unit.symbols.GetOrCreate(RegType::Kill, 1);
    if (!isPixel) {
      ASSERT_EQ(kill, nullptr);
      kill = SCCreateInst(unit, IrOp::KillNonZero, {mask, kChannelsX}, {IntLiteral(1), IntLiteral(0)});
      unit.Entry()->Next()->AppendInst(kill);
    } else {
      ASSERT_NE(kill, nullptr);
      kill->GetDstSymbol()->RemoveDef(kill);
      kill->SetDst(mask, kill->mask);
    }
    mask->AddDef(kill);
    const u32 before = kill->numSrcs;
    ASSERT_EQ(compiler->Try([&] { compiler->StageTarget().RunPhaseHook(); }), SCError::None) << compiler->LastFailure();
    std::vector<std::pair<RegType, i32>> added;
    for (u32 k = before + 1; k <= kill->numSrcs; ++k) {
      added.emplace_back(kill->GetOperandSymbol(k)->Type(), kill->GetOperandSymbol(k)->Number());
    }
    EXPECT_EQ(added, (decltype(added){{RegType::Kill, 1}, {RegType::Uav, 1}, {RegType::Uav, 4}})) << PrintUnit(unit);
  }
}

// Each memory that a fence orders is read in one order, whichever bits name them. A fence that neither waits nor
// orders the global memory takes no slot and writes nothing. The threads wait where the group is larger than a wave,
// or of a size that was not declared.
TEST_F(Resources, AFenceReadsItsMemoriesInOneOrder) {
  using namespace il::sync;
  struct Case {
    u32 threads;  // Not declared when 0.
    u32 bits;
    std::vector<RegType> read;
    bool isSlotless;
    bool waits = false;
  };
  const Case cases[] = {
      {64, kSharedRegisters(1) | kSharedMemory(1), {RegType::Lds, RegType::Shared}, true},
      {64, kSharedRegisters(1) | kGds(1) | kGroupScope(1), {RegType::Gds, RegType::Shared}, true},
      {64,
       kSharedRegisters(1) | kOtherGlobalMemory(2) | kGds(1) | kSharedMemory(1),
       {RegType::Lds, RegType::Gds, RegType::Global, RegType::Uav, RegType::Shared},
       false},
      {128, kThreads(1) | kSharedMemory(1), {RegType::Lds}, false, true},
      {64, kThreads(1), {}, true, false},
      {0, kThreads(1), {}, false, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << test.bits << " in " << std::dec << test.threads);
    IlBuilder program;
    if (test.threads != 0) program.Add(Op::DclThreadGroup, {{test.threads}}, 1);
    Translate(program.Add(Op::DclUavRaw, {}, 2).Add(Op::Sync, {}, Control(test.bits)));
    const SCInst* const fence = Find(IrOp::Fence).at(0);
    std::vector<RegType> read, renewed;
    for (const u32 k : fence->Srcs()) read.push_back(fence->GetOperandSymbol(k)->Type());
    for (const SCInst* const use : Find(IrOp::SecondaryResult)) {
      EXPECT_EQ(use->GetOperandSymbol(1), fence->GetDstSymbol());
      renewed.push_back(use->DstType());
    }
    EXPECT_EQ(read, test.read);
    EXPECT_EQ(renewed, test.read);
    EXPECT_EQ(fence->Fence().isGroupScoped, (test.bits & kGroupScope(1)) != 0);
    EXPECT_EQ(fence->Has(InstFlag::Slotless), test.isSlotless);
    EXPECT_EQ(fence->Has(InstFlag::WritesNothing), test.isSlotless);
    EXPECT_EQ(fence->Fence().isBarrier, test.waits);
    EXPECT_EQ(fence->Block()->Kind() == BlockKind::Barrier, test.waits);
  }
}

// A barrier of the whole dispatch waits for the waves of the declared number of threads, or for as many as the chip
// holds; the workaround counts one fewer.
TEST(Barriers, OneOfAllWavesCountsTheWavesOfTheDispatch) {
  struct Case {
    i32 declaredThreads;  // Not declared when negative.
    bool workaround;
    u32 waves;
  };
  const Case cases[] = {
      {256, false, 4},
      {256, true, 3},
      {-1, false, 2 * SCTarget::kWaveIdsPerEngine},
      {-1, true, 2 * SCTarget::kWaveIdsPerEngine - 1},
      {0, false, 2 * SCTarget::kWaveIdsPerEngine},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.declaredThreads << (test.workaround ? " with the workaround" : ""));
    TestCompiler compiler(15);
    compiler.chip.shaderEngineCount = 2;
    if (test.workaround) compiler.Enable(Option::GwsValueWorkaround);
    IlBuilder program;
    program.Add(Op::DclThreadGroup, {{64}}, 1);
    if (test.declaredThreads >= 0) program.Add(Op::DclDispatchThreads, {{u32(test.declaredThreads)}});
    program.Add(Op::Sync, {}, Control(il::sync::kAllWaves(1)));
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
    EXPECT_TRUE(compiler->Unit().compute.waitsForDispatch);
    std::vector<const SCInst*> barriers, fences;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (inst->Is(IrOp::GwsBarrier)) barriers.push_back(inst);
        if (inst->Is(IrOp::Fence)) fences.push_back(inst);
      }
    }
    ASSERT_EQ(barriers.size(), 1u);
    EXPECT_EQ(barriers[0]->Gws().count, test.waves);
    EXPECT_EQ(barriers[0]->DstType(), RegType::Gds);
    EXPECT_EQ(barriers[0]->GetOperandSymbol(1), barriers[0]->GetDstSymbol());
    ASSERT_EQ(fences.size(), 1u);
    EXPECT_EQ(barriers[0]->Block(), fences[0]->Block());
  }
}

// A sleep, a trap and a wake-up each stand in a barrier block of their own; the first two carry their literal.
TEST_F(Resources, ASleepATrapAndAWakeUpStandAlone) {
  struct Case {
    Op op;
    IrOp ir;
    std::optional<u32> literal;
  };
  for (const auto& [op, ir, literal] :
       {Case{Op::Sleep, IrOp::Sleep, 5}, Case{Op::Trap, IrOp::Trap, 9}, Case{Op::Wakeup, IrOp::Wakeup, {}}}) {
    SCOPED_TRACE(u32(op));
    IlBuilder program(SCStage::Pixel);
    program.Add(Op::Mov, {IlDst(0), IlSrc(1)});
    if (literal) {
      program.Add(op, {{*literal}});
    } else {
      program.Add(op);
    }
    Translate(program.Add(Op::Mov, {IlDst(2), IlSrc(0)}));
    const SCInst* const inst = Find(ir).at(0);
    EXPECT_TRUE(inst->Block()->IsBarrier());
    EXPECT_EQ(std::ranges::distance(inst->Block()->Insts()), 1);
    EXPECT_EQ(compiler_->Unit().barrierCount, 1u);
    const std::vector<SCInst*> moves = Find(IrOp::Mov);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_NE(moves[0]->Block(), moves[1]->Block());
    EXPECT_NE(moves[1]->Block(), inst->Block());
    if (literal) {
      ASSERT_EQ(inst->numSrcs, 1u);
      const SCInst* const pooled = inst->GetOperandSymbol(1)->GetFirstDef();
      for (const u32 position : kAllChannels) {
        EXPECT_EQ(pooled->Literal().components[inst->GetSwizzle(1)[position]], IntLiteral(*literal)) << position;
      }
    } else {
      EXPECT_EQ(inst->numSrcs, 0u);
    }
  }
}

// A unit that keeps its barriers has them in a group of one wave too.
TEST(Barriers, AUnitThatKeepsThemHasThemInAGroupOfOneWave) {
  for (const bool keeps : {false, true}) {
    TestCompiler compiler;
    const IlWords program = IlBuilder()
                                .Add(Op::DclThreadGroup, {{64}}, 1)
                                .Add(Op::Sync, {}, Control(il::sync::kThreads(1) | il::sync::kSharedMemory(1)))
                                .Finish();
    ASSERT_EQ(compiler.RunThrough(program, "CreateShaderUnit"), SCError::None) << compiler->LastFailure();
    compiler->Unit().compute.keepsBarriers = keeps;
    ASSERT_EQ(compiler->Try([&] { TranslateProgram(*compiler); }), SCError::None) << compiler->LastFailure();
    u32 barriers = 0;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) barriers += inst->Is(IrOp::Fence) && inst->Fence().isBarrier;
    }
    EXPECT_EQ(barriers, u32(keeps)) << keeps;
    EXPECT_EQ(compiler->Unit().barrierCount, u32(keeps)) << keeps;
  }
}

TEST_F(Resources, VertexAndInstanceIdMayShareARegister) {
  compiler_.chip.hardwareStage = SCHardwareStage::Vertex;
  Translate(IlBuilder(SCStage::Vertex)
                .Add(Op::DclInput, {Register(il::RegType::Input, 0, 0b1)}, u32(il::Usage::VertexId))
                .Add(Op::DclInput, {Register(il::RegType::Input, 0, 0b10)}, u32(il::Usage::InstanceId)));
  const std::vector<SCInst*> moves = Find(IrOp::Mov);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(std::pair(moves[0]->mask, moves[0]->GetSwizzle(1)), std::pair(ChannelMask::Of(kX), kXXXX));
  EXPECT_EQ(std::pair(moves[1]->mask, moves[1]->GetSwizzle(1)), std::pair(ChannelMask::Of(kY), kWWWW));
  EXPECT_EQ(Find(IrOp::SystemInput).size(), 1u);
}

TEST_F(Resources, DistancesAreExportedTwice) {
  compiler_.chip.hardwareStage = SCHardwareStage::Vertex;
  Translate(IlBuilder(SCStage::Vertex)
                .Add(Op::DclOutput, {Register(il::RegType::Output, 1, 0b11)}, u32(il::Usage::ClipDistance))
                .Add(Op::DclOutput, {Register(il::RegType::Output, 1, 0b100)}, u32(il::Usage::CullDistance)));
  const std::vector<SCInst*> exports = Find(IrOp::Export);
  ASSERT_EQ(exports.size(), 2u);
  EXPECT_EQ(exports[1]->DstType(), RegType::ClipDistance);
  EXPECT_EQ(exports[1]->WrittenChannels(), kChannelsXYZ);
  EXPECT_EQ(exports[1]->Io().channels[kY].usage, ChannelUsage::ClipDistance);
  EXPECT_EQ(exports[1]->Io().channels[kZ].usage, ChannelUsage::CullDistance);
}

TEST_F(Resources, AnIndexedOutputIsWrittenAtIndexPlusOffset) {
  const IlWords indexed{il::OperandToken(il::RegType::Output, 0).Word() | il::OperandToken::kHasOffset(1) |
                            il::OperandToken::kIndexMode(il::IndexMode::Relative),
                        il::OperandToken(il::RegType::Temp, 0).Word(), 2};
  for (const SCStage stage : {SCStage::Vertex, SCStage::Geometry}) {
    u32 index = 0, value = 0;
    Run(IlBuilder(stage).Add(Op::Mov, {indexed, IlSrc(1)}), {{0, {3}}, {1, {42}}},
        [&](const SCInst* inst, SymbolInterpreter& run) -> Result {
          if (inst->Is(IrOp::SecondaryResult)) index = run.Read(inst, 1, kX);
          if (inst->Is(IrOp::RingWrite)) index = run.Read(inst, 2, kX);
          if (inst->Is(IrOp::RingWrite) || inst->DstType() == RegType::OutputIndexed) value = run.Read(inst, 1, kX);
          return {};
        });
    EXPECT_EQ(std::pair(index, value), std::pair(5u, 42u));
  }
}

// The expansion of an indexed output leaves the registers that the program names unshifted, and needs the instruction
// that holds the index: without it the compile fails, where it once read through the missing definition.
TEST_F(Resources, AnIndexedOutputExpandsUnshiftedAndNotWithoutItsIndex) {
  const IlWords indexed{il::OperandToken(il::RegType::Output, 0).Word() | il::OperandToken::kHasOffset(1) |
                            il::OperandToken::kIndexMode(il::IndexMode::Relative),
                        il::OperandToken(il::RegType::Temp, 0).Word(), 2};
  for (const bool losesIndex : {false, true}) {
    SCOPED_TRACE(losesIndex ? "without its index" : "with its index");
    Translate(IlBuilder(SCStage::Vertex).Add(Op::Mov, {indexed, IlSrc(1)}));
    SCShaderUnit& unit = compiler_->Unit();
    unit.io.paramShift = 2;
    const std::vector<SCInst*> indices = Find(IrOp::SecondaryResult);
    ASSERT_EQ(indices.size(), 1u);
    if (losesIndex) {
      indices[0]->GetDstSymbol()->RemoveDef(indices[0]);
      indices[0]->Block()->EraseInst(indices[0]);
    }
    EXPECT_EQ(compiler_->Try([&] { BindPartialWrites(unit); }), losesIndex ? SCError::Internal : SCError::None);
    if (!losesIndex) {
      EXPECT_EQ(unit.io.paramShift, 0);
    }
  }
}

// Where two indexed output writes take their index from one access, the access stays until the last of them is
// expanded, and goes with it.
TEST_F(Resources, AnIndexAccessThatTwoOutputWritesReadStaysForTheSecond) {
  const IlWords indexed{il::OperandToken(il::RegType::Output, 0).Word() | il::OperandToken::kHasOffset(1) |
                            il::OperandToken::kIndexMode(il::IndexMode::Relative),
                        il::OperandToken(il::RegType::Temp, 0).Word(), 2};
  Translate(IlBuilder(SCStage::Vertex).Add(Op::Mov, {indexed, IlSrc(1)}).Add(Op::Mov, {indexed, IlSrc(2)}));
  SCShaderUnit& unit = compiler_->Unit();
  const std::vector<SCInst*> accesses = Find(IrOp::SecondaryResult);
  std::vector<SCInst*> writes;
  for (SCInst* const move : Find(IrOp::Mov)) {
    if (move->DstType() == RegType::OutputIndexed) writes.push_back(move);
  }
  ASSERT_EQ(accesses.size(), 2u);
  ASSERT_EQ(writes.size(), 2u);
  SCIlSymbol* const shared = accesses[0]->GetDstSymbol();
  writes[1]->GetOperandSymbol(2)->RemoveUse(writes[1]);
  accesses[1]->Block()->EraseInst(accesses[1]);
  writes[1]->SetOperandSymbol(2, shared);
  shared->AddUse(2, writes[1]);
  unit.io.params.Include(0);
  unit.io.params.Include(3);

  ASSERT_EQ(compiler_->Try([&] { BindPartialWrites(unit); }), SCError::None) << compiler_->LastFailure();
  EXPECT_TRUE(Find(IrOp::SecondaryResult).empty()) << "the access goes with its last reader";
  const SCIlSymbol* const index = accesses[0]->GetOperandSymbol(1);
  const std::vector<SCInst*> compares = Find(IrOp::IEq);
  ASSERT_FALSE(compares.empty());
  for (const SCInst* const compare : compares) EXPECT_EQ(compare->GetOperandSymbol(1), index);
}

// A geometry shader's indexed output takes its index register as it is, unless the write cannot read the channel
// that the index names where it is: then a move brings it to x.
TEST_F(Resources, AGeometryOutputReadsItsIndexRegisterUnlessTheChannelNeedsAMove) {
  using il::OperandToken;
  for (const u32 channel : {kX, kY}) {
    SCOPED_TRACE(channel);
    const IlWords indexed{
        OperandToken(il::RegType::Output, 0).Word() | OperandToken::kIndexMode(il::IndexMode::Relative),
        OperandToken(il::RegType::Temp, 0).Word() | OperandToken::kHasModifier(1),
        il::SrcModifier::Selector(kX)(channel) | il::SrcModifier::Selector(kY)(channel) |
            il::SrcModifier::Selector(kZ)(channel) | il::SrcModifier::Selector(kW)(channel)};
    Translate(IlBuilder(SCStage::Geometry).Add(Op::Mov, {indexed, IlSrc(1)}));
    const std::vector<SCInst*> writes = Find(IrOp::RingWrite);
    ASSERT_EQ(writes.size(), 1u);
    const SCIlSymbol* const index = writes[0]->GetOperandSymbol(2);
    EXPECT_EQ(writes[0]->GetSwizzle(2), kXXXX);
    EXPECT_EQ(index->Number() == 0, channel == kX) << index->Number();
  }
}

// A write to memory is a store after the instruction: at the offset word (0 without one), counted in dwords for a view,
// or at the index register plus the offset. A view's store is kept whether or not anything reads it.
TEST_F(Resources, AWriteToMemoryIsAStoreAtItsOffsetOrIndex) {
  using il::OperandToken;
  using enum il::RegType;
  const auto memory = [](il::RegType type, IlWords index) {
    IlWords words{OperandToken(type, 1).Word() | OperandToken::kHasModifier(1), IlDst(0)[1]};
    if (index.size() == 1) {
      words[0] |= OperandToken::kHasOffset(1);
    } else if (!index.empty()) {
      words[0] |= OperandToken::kHasOffset(1) | OperandToken::kIndexMode(il::IndexMode::Relative);
    }
    words.insert(words.end(), index.begin(), index.end());
    return words;
  };
  const Temps temps = Run(IlBuilder()
                              .Add(Op::DclIndexableTemp, {Sized(IndexableTemp, 1, 8)})
                              .Add(Op::Mov, {memory(Uav, {3}), IlSrc(0)})
                              .Add(Op::Mov, {memory(Uav, {}), IlSrc(0)})
                              .Add(Op::Mov, {memory(IndexableTemp, {OperandToken(Temp, 5).Word(), 2}), IlSrc(0)}),
                          {{5, Vector{4, 4, 4, 4}}}, {});
  const std::vector<SCInst*> stores = Find(IrOp::StoreArray);
  ASSERT_EQ(stores.size(), 3u);
  SymbolInterpreter run(temps);
  const u32 expected[] = {3 * 4, 0, 4 + 2};
  for (u32 i = 0; i < std::size(expected); ++i) EXPECT_EQ(run.Read(stores[i], 2, kX), expected[i]) << i;
  const SCInstList& roots = compiler_->Unit().Roots();
  for (u32 i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(std::count(roots.begin(), roots.end(), stores[i]), i < 2 ? 1 : 0) << i;
  }
  EXPECT_TRUE(compiler_->Unit().arrays[1].isIndexed);
}

// An instruction's destination is decoded before its sources: the index of the element it writes is computed before
// the index of the element it reads.
TEST_F(Resources, TheIndexOfTheWrittenElementComesBeforeThatOfTheReadOne) {
  using il::OperandToken;
  using enum il::RegType;
  const auto element = [](u32 indexRegister, u32 offset) {
    return IlWords{OperandToken(IndexableTemp, 1).Word() | OperandToken::kHasOffset(1) |
                       OperandToken::kIndexMode(il::IndexMode::Relative),
                   OperandToken(Temp, indexRegister).Word(), offset};
  };
  Translate(
      IlBuilder().Add(Op::DclIndexableTemp, {Sized(IndexableTemp, 1, 8)}).Add(Op::Mov, {element(5, 2), element(6, 3)}));
  const std::vector<SCInst*> sums = Find(IrOp::IAdd);
  ASSERT_EQ(sums.size(), 2u) << PrintUnit(compiler_->Unit());
  EXPECT_EQ(sums[0]->GetOperandSymbol(1)->Number(), 5);
  EXPECT_EQ(sums[1]->GetOperandSymbol(1)->Number(), 6);
}

TEST_F(Resources, AnArrayThatIsDeclaredAgainTakesTheGreaterLength) {
  const auto array = [](u32 size) { return Sized(il::RegType::IndexableTemp, 1, size); };
  Translate(IlBuilder()
                .Add(Op::DclIndexableTemp, {array(4)})
                .Add(Op::DclIndexableTemp, {array(9)})
                .Add(Op::DclIndexableTemp, {array(2)}));
  EXPECT_EQ(compiler_->Unit().arrays[1].size, 9u);
  EXPECT_EQ(Find(IrOp::SymbolDef).size(), 1u);
}

TEST_F(Resources, ConstantsComeFromTheProgramTheClientOrTheirBuffer) {
  const std::array<u32, 4> integers[] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  compiler_.input.constants.integers = integers;
  const auto constant = [](il::RegType type, u32 number) { return IlWords{il::OperandToken(type, number).Word()}; };
  const Temps temps = Run(IlBuilder()
                              .Add(Op::DefConst, {constant(il::RegType::FloatConst, 3), {9, 8, 7, 6}})
                              .Add(Op::Mov, {IlDst(0), constant(il::RegType::FloatConst, 3)})
                              .Add(Op::Mov, {IlDst(1), constant(il::RegType::FloatConst, 4095)})
                              .Add(Op::Mov, {IlDst(2), constant(il::RegType::IntConst, 1)}),
                          {}, [](const SCInst* inst, SymbolInterpreter& run) {
                            return inst->Is(IrOp::LoadConstant) ? Result(Vector{run.Read(inst, 2, kX)}) : Result();
                          });
  EXPECT_EQ(temps.at(0), (Vector{9, 8, 7, 6}));
  EXPECT_EQ(temps.at(1), (Vector{4095}));
  EXPECT_EQ(temps.at(2), integers[1]);
}

// The client's booleans decide ifs at compile time, over what the program defines, and a boolean register that the
// program defines takes the client's value in all four channels.
TEST_F(Resources, ClientBooleansChooseArmsAndOverrideTheProgramsDefinitions) {
  const u32 booleans[] = {1, 0, 1};
  compiler_.input.constants.booleans = booleans;
  constexpr il::RegType kBooleanConstant{0};
  const auto boolean = [](u32 number) { return IlWords{il::OperandToken(kBooleanConstant, number).Word()}; };
  IlBuilder program;
  program.Add(Op::DefBool, {boolean(2), {0}});
  for (const u32 number : {0u, 1u, 2u}) {
    program.Add(Op::IfBool, {boolean(number)})
        .Add(Op::Mov, {IlDst(10 + number), IlSrc(1)})
        .Add(Op::Else)
        .Add(Op::Mov, {IlDst(10 + number), IlSrc(2)})
        .Add(Op::EndIf);
  }
  const Temps temps = Run(program, {{1, {1}}, {2, {2}}}, [](const SCInst*, SymbolInterpreter&) { return Result(); });
  EXPECT_EQ(temps.at(10), (Vector{1}));
  EXPECT_EQ(temps.at(11), (Vector{2}));
  EXPECT_EQ(temps.at(12), (Vector{1}));
  EXPECT_TRUE(Find(IrOp::IfBool).empty());

  const SCIlSymbolTable& symbols = compiler_->Unit().symbols;
  const SCIlSymbol* const defined = symbols.Find(RegType::BoolConst, 2);
  ASSERT_TRUE(defined);
  for (const u32 channel : kAllChannels) {
    EXPECT_EQ(defined->GetFirstDef()->Literal().components[channel], (LiteralComponent{LiteralKind::Boolean, 1}));
  }
  EXPECT_FALSE(symbols.Find(RegType::BoolConst, 0));
  EXPECT_FALSE(symbols.Find(RegType::BoolConst, 1));
}

TEST_F(Resources, AProgramsFloatConstantIsReadAsDefinedAndAnUnreadClientOneMakesNoSymbol) {
  const SCClientConstants::Float floats[] = {{3, {1, 2, 3, 4}}, {9, {5, 6, 7, 8}}};
  compiler_.input.constants.floats = floats;
  const auto constant = [](il::RegType type, u32 number) { return IlWords{il::OperandToken(type, number).Word()}; };
  const Temps temps = Run(IlBuilder()
                              .Add(Op::DefConst, {constant(il::RegType::FloatConst, 3), {9, 8, 7, 6}})
                              .Add(Op::Mov, {IlDst(0), constant(il::RegType::FloatConst, 3)}),
                          {}, [](const SCInst*, SymbolInterpreter&) { return Result(); });
  // The read takes the definition's values when it is translated, before the client's constants are applied.
  EXPECT_EQ(temps.at(0), (Vector{9, 8, 7, 6}));
  const SCIlSymbolTable& symbols = compiler_->Unit().symbols;
  const LiteralPayload& applied = symbols.Find(RegType::FloatConst, 3)->GetFirstDef()->Literal();
  for (const u32 channel : kAllChannels) EXPECT_EQ(applied.components[channel].value, channel + 1);
  EXPECT_FALSE(symbols.Find(RegType::FloatConst, 9));
}

// The reader keeps the integer constants of the program and of the client beside its floats and booleans; the first
// value that a register gets holds.
TEST_F(Resources, TheReaderKeepsTheIntegerConstantsOfTheProgramAndTheClient) {
  const std::array<u32, 4> integers[] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  compiler_.input.constants.integers = integers;
  const IlWords integer{il::OperandToken(il::RegType::IntConst, 1).Word()};
  const IlWords later{il::OperandToken(il::RegType::IntConst, 7).Word()};
  words_ = IlBuilder().Add(Op::DefConst, {integer, {9, 9, 9, 9}}).Add(Op::DefConst, {later, {10, 11, 12, 13}}).Finish();
  ASSERT_EQ(compiler_.RunThrough(words_, "CreateShaderUnit"), SCError::None);
  SCIlReader reader(compiler_, words_);
  SCIlResourceState resources(compiler_->PassArena());
  SCIlStageState stage(compiler_->PassArena());
  SCIlTranslationContext context(compiler_, reader, resources, stage);
  AddClientConstantsToReader(context);
  while (reader.NextInstruction()) continue;

  const auto known = [&](u32 number) {
    const SCIlConstants::IntVector* values = reader.constants.Integer(number);
    return values ? std::optional(*values) : std::nullopt;
  };
  EXPECT_EQ(known(0), integers[0]);
  EXPECT_EQ(known(1), integers[1]);
  EXPECT_EQ(known(7), (SCIlConstants::IntVector{10, 11, 12, 13}));
  EXPECT_EQ(known(2), std::nullopt);
}

// The client's values replace the program's also where they are the same values in another order.
TEST_F(Resources, ClientConstantsReplaceTheProgramsInTheirOwnOrder) {
  const std::array<u32, 4> integers[] = {{0, 0, 0, 0}, {4, 3, 2, 1}};
  compiler_.input.constants.integers = integers;
  const IlWords integer{il::OperandToken(il::RegType::IntConst, 1).Word()};
  Translate(IlBuilder().Add(Op::DefConst, {integer, {1, 2, 3, 4}}).Add(Op::Mov, {IlDst(0), integer}));
  const SCIlSymbol* const symbol = compiler_->Unit().symbols.Find(RegType::IntConst, 1);
  ASSERT_TRUE(symbol);
  for (const u32 channel : kAllChannels) {
    EXPECT_EQ(symbol->GetFirstDef()->Literal().components[channel],
              (LiteralComponent{LiteralKind::Integer, 4 - channel}));
  }
}

TEST_F(Resources, AFloatConstantThroughAnAddressRegisterFloorsItsChannelAndAddsOnlyANonZeroBase) {
  using il::OperandToken;
  constexpr u32 kIdentitySwizzle = 0x3210;
  const auto relative = [](u32 base, u32 channel) {
    return IlWords{OperandToken(il::RegType::FloatConst, base).Word() | OperandToken::kHasModifier(1) |
                       OperandToken::kIndexMode(il::IndexMode::AddressRelative),
                   kIdentitySwizzle, il::address::kRegister(2) | il::address::kChannel(channel)};
  };
  Translate(IlBuilder().Add(Op::Mov, {IlDst(0), relative(5, kY)}).Add(Op::Mov, {IlDst(1), relative(0, kW)}));
  const std::vector<SCInst*> floors = Find(IrOp::FToIFloor), adds = Find(IrOp::IAdd), reads = Find(IrOp::LoadConstant);
  ASSERT_EQ(floors.size(), 2u);
  ASSERT_EQ(adds.size(), 1u);
  ASSERT_EQ(reads.size(), 2u);
  for (const auto& [floor, channel] : {std::pair(floors[0], kY), std::pair(floors[1], kW)}) {
    EXPECT_EQ(floor->Operand(1).symbol->Type(), RegType::Address);
    EXPECT_EQ(floor->Operand(1).symbol->Number(), 2);
    EXPECT_EQ(floor->GetSwizzle(1), Swizzle::Replicate(channel));
  }
  EXPECT_EQ(adds[0]->Operand(1).symbol, floors[0]->GetDstSymbol());
  const SCInst* const base = adds[0]->Operand(2).symbol->GetFirstDef();
  ASSERT_TRUE(base && base->Is(IrOp::Literal));
  EXPECT_EQ(base->Literal().components[adds[0]->GetSwizzle(2)[kX]].value, 5u);
  EXPECT_EQ(reads[0]->Operand(2).symbol, adds[0]->GetDstSymbol());
  EXPECT_EQ(reads[1]->Operand(2).symbol, floors[1]->GetDstSymbol());
}

// An address register that rounds its index goes to the nearest integer, also where the constant file keeps the
// constants and the index load carries the rounding on.
TEST_F(Resources, ARoundingAddressRegisterRoundsItsIndexToTheNearest) {
  using il::OperandToken;
  constexpr u32 kIdentitySwizzle = 0x3210;
  const IlWords relative{OperandToken(il::RegType::FloatConst, 3).Word() | OperandToken::kHasModifier(1) |
                             OperandToken::kIndexMode(il::IndexMode::AddressRelative),
                         kIdentitySwizzle, il::address::kRegister(1) | il::address::kChannel(kZ)};
  words_ = IlBuilder().Add(Op::Mov, {IlDst(0), relative}).Finish();
  ASSERT_EQ(compiler_.RunThrough(words_, "CreateShaderUnit"), SCError::None) << compiler_->LastFailure();
  compiler_->Unit().symbols.GetOrCreate(RegType::Address, 1)->roundsIndex = true;
  TranslateProgram(*compiler_);
  EXPECT_TRUE(Find(IrOp::FToIFloor).empty());
  const std::vector<SCInst*> rounds = Find(IrOp::FToIRound);
  ASSERT_EQ(rounds.size(), 1u);
  EXPECT_EQ(rounds[0]->Operand(1).symbol->Type(), RegType::Address);
  EXPECT_EQ(rounds[0]->GetSwizzle(1), Swizzle::Replicate(kZ));

  TestCompiler earlier{6, SCStage::Vertex};
  words_ = IlBuilder(SCStage::Vertex).Add(Op::Mov, {IlDst(0), relative}).Finish();
  ASSERT_EQ(earlier.RunThrough(words_, "CreateShaderUnit"), SCError::None) << earlier->LastFailure();
  earlier->Unit().symbols.GetOrCreate(RegType::Address, 1)->roundsIndex = true;
  TranslateProgram(*earlier);
  const SCInst* load = nullptr;
  for (const SCBlock* const block : earlier->Unit().Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (inst->Is(IrOp::SecondaryResult) && inst->GetDstSymbol()->Type() == RegType::ConstIndexed) load = inst;
    }
  }
  ASSERT_TRUE(load);
  EXPECT_TRUE(load->SecondaryResult().roundsIndex);
}

// Under the clamp of c0-c7, a direct read of one of them is kept in [-1, 1]; c8, a relative read and a compile that
// caches constants are not clamped. The option is valid only on generations 7-12, whose targets keep the constant
// file, so the scalar/vector compile here takes the options of generation 12.
TEST(FloatConstants, TheFirstEightAreClampedOnlyWhenReadDirectlyWithoutTheCache) {
  using il::OperandToken;
  const auto direct = [](u32 number) {
    il::Operand operand;
    operand.first = {.token = OperandToken(il::RegType::FloatConst, number), .number = number};
    return operand;
  };
  il::Operand relative = direct(2);
  const u32 address = il::address::kRegister(0) | il::address::kChannel(kX);
  relative.first.token =
      OperandToken(relative.first.token.Word() | OperandToken::kIndexMode(il::IndexMode::AddressRelative));
  relative.first.relative = {&address, 1};
  struct Case {
    bool clamps, caches;
    size_t clamped;
  };
  for (const Case& c : {Case{false, false, 0}, Case{true, false, 1}, Case{true, true, 0}}) {
    TestCompiler compiler{15};
    const IlWords words = IlBuilder().Finish();
    ASSERT_EQ(compiler.RunThrough(words, "CreateShaderUnit"), SCError::None) << compiler->LastFailure();
    SCOptions earlier(12);
    earlier.Set(Option::ClampConstregs0To7, c.clamps);
    earlier.Set(Option::ConstantCache, c.caches);
    compiler->Options() = earlier;
    SCIlReader reader(compiler, words);
    SCIlResourceState resources(compiler->PassArena());
    SCIlStageState stage(compiler->PassArena());
    SCIlTranslationContext context(compiler, reader, resources, stage);
    const SCIlSymbol* const c7 = LoadFloatConstant(context, direct(7));
    LoadFloatConstant(context, direct(8));
    LoadFloatConstant(context, relative);

    const std::vector<SCInst*> insts(context.currentBlock->Insts().begin(), context.currentBlock->Insts().end());
    std::vector<size_t> reads, mins, maxs;
    for (size_t i = 0; i < insts.size(); ++i) {
      if (insts[i]->Is(IrOp::LoadConstant)) reads.push_back(i);
      if (insts[i]->Is(IrOp::FMinLegacy)) mins.push_back(i);
      if (insts[i]->Is(IrOp::FMaxLegacy)) maxs.push_back(i);
    }
    ASSERT_EQ(reads.size(), 3u);
    ASSERT_EQ(mins.size(), c.clamped) << c.clamps << c.caches;
    ASSERT_EQ(maxs.size(), c.clamped);
    if (c.clamped == 0) continue;
    EXPECT_EQ(insts[reads[0]]->GetDstSymbol(), c7);
    EXPECT_EQ(mins[0], reads[0] + 1);
    EXPECT_EQ(maxs[0], mins[0] + 1);
    const auto bound = [&](size_t at) {
      const SCInst* const inst = insts[at];
      EXPECT_EQ(inst->GetDstSymbol(), c7);
      EXPECT_EQ(inst->Operand(1).symbol, c7);
      const SCInst* const literal = inst->Operand(2).symbol->GetFirstDef();
      return std::bit_cast<float>(literal->Literal().components[inst->GetSwizzle(2)[kX]].value);
    };
    EXPECT_EQ(bound(mins[0]), 1.0f);
    EXPECT_EQ(bound(maxs[0]), -1.0f);
  }
}

// An element index is the offset word, or else the register number; a view's index counts dwords. A read names its
// buffer in its payload and marks it used, by number mod 32; a buffer chosen through a register may be any of 0-14.
TEST_F(Resources, AnIndexedReadTakesItsElementFromTheOffsetOrTheIndexAndMarksItsBuffer) {
  using il::OperandToken;
  using enum il::RegType;
  const auto at = [](il::RegType type, u32 number, u32 offset) {
    return IlWords{OperandToken(type, number).Word() | OperandToken::kHasOffset(1), offset};
  };
  // [r5.x + offset], the relative form of a dimension.
  const auto relative = [](il::RegType type, u32 number, u32 offset, u32 more = 0) {
    IlWords words{OperandToken(type, number).Word() | OperandToken::kIndexMode(il::IndexMode::Relative) |
                  OperandToken::kHasOffset(1) | more};
    words.push_back(OperandToken(Temp, 5).Word());
    words.push_back(offset);
    return words;
  };
  IlWords buffered = relative(ConstantBuffer, 0, 2, OperandToken::kHasSecondDimension(1));
  buffered.push_back(OperandToken(ConstantBuffer, 7).Word());

  const Temps temps = Run(IlBuilder()
                              .Add(Op::Mov, {IlDst(0), at(ConstantBuffer, 3, 10)})
                              .Add(Op::Mov, {IlDst(1), {OperandToken(ConstantBuffer, 36).Word()}})
                              .Add(Op::Mov, {IlDst(2), buffered})
                              .Add(Op::Mov, {IlDst(3), at(Uav, 1, 5)})
                              .Add(Op::Mov, {IlDst(4), relative(Uav, 1, 2)}),
                          {{5, Vector{6, 6, 6, 6}}}, [](const SCInst* inst, SymbolInterpreter& run) -> Result {
                            if (inst->Is(IrOp::FetchDescriptor)) return Vector{run.Read(inst, 1, kX)};
                            if (inst->Is(IrOp::LoadConstant) || inst->Is(IrOp::LoadArray)) {
                              const u32 buffer = inst->Operand(1).symbol->Type() == RegType::ResourceIndex
                                                     ? run.Read(inst, 1, kX)
                                                     : inst->Memory().buffer;
                              return Vector{buffer, run.Read(inst, 2, kX)};
                            }
                            return {};
                          });
  const struct {
    i32 temp;
    u32 buffer, element;
  } cases[] = {{0, 3, 10}, {1, 36, 36}, {2, 6 + 2, 7}, {3, 1, 5 * 4}, {4, 1, (6 << 2) + 2 * 4}};
  for (const auto& [temp, buffer, element] : cases) {
    EXPECT_EQ(temps.at(temp)[kX], buffer) << "r" << temp;
    EXPECT_EQ(temps.at(temp)[kY], element) << "r" << temp;
  }
  EXPECT_EQ(compiler_->Result().usage.constantBuffers, LowMask(15) | 1u << 3 | 1u << (36 % 32));
  const std::vector<SCInst*> selectors = Find(IrOp::FetchDescriptor);
  ASSERT_EQ(selectors.size(), 1u);
  EXPECT_EQ(selectors[0]->DstType(), RegType::ResourceIndex);
  EXPECT_EQ(selectors[0]->GetDstSymbol()->Number(), 1);
}

// A range's buffer is chosen by the register within the range, direct or through an index register plus its offset;
// the element, direct or through a register, is then read from the chosen buffer. A range without an element and a
// buffer through the loop counter have no reading.
TEST_F(Resources, ARangesBufferIsChosenByItsRegisterBeforeTheElementIsRead) {
  using il::OperandToken;
  using enum il::RegType;
  const auto ranged = [](IlWords first, u32 element, bool byRegister = false) {
    first[0] |= OperandToken::kHasSecondDimension(1);
    if (!byRegister) {
      first.push_back(OperandToken(BoundConstantBuffer, element).Word());
      return first;
    }
    first.push_back(OperandToken(BoundConstantBuffer, 0).Word() | OperandToken::kHasOffset(1) |
                    OperandToken::kIndexMode(il::IndexMode::Relative));
    first.insert(first.end(), {OperandToken(Temp, 5).Word(), element});
    return first;
  };
  const IlWords direct{OperandToken(BoundConstantBuffer, 2).Word() | OperandToken::kHasOffset(1), 4};
  const IlWords relative{OperandToken(BoundConstantBuffer, 3).Word() | OperandToken::kHasOffset(1) |
                             OperandToken::kIndexMode(il::IndexMode::Relative),
                         OperandToken(Temp, 5).Word(), 1};
  const Temps temps =
      Run(IlBuilder().Add(Op::Mov, {IlDst(0), ranged(direct, 7)}).Add(Op::Mov, {IlDst(1), ranged(relative, 3, true)}),
          {{5, Vector{6, 6, 6, 6}}}, [](const SCInst* inst, SymbolInterpreter& run) -> Result {
            if (inst->Is(IrOp::FetchDescriptor351)) return Vector{run.Read(inst, 1, kX)};
            if (!inst->Is(IrOp::LoadConstant)) return {};
            return Vector{run.Read(inst, 1, kX), run.Read(inst, 2, kX)};
          });
  EXPECT_EQ(temps.at(0)[kX], 4u);
  EXPECT_EQ(temps.at(0)[kY], 7u);
  EXPECT_EQ(temps.at(1)[kX], 6u + 1);
  EXPECT_EQ(temps.at(1)[kY], 6u + 3);
  const std::vector<SCInst*> selectors = Find(IrOp::FetchDescriptor351);
  ASSERT_EQ(selectors.size(), 2u);
  for (const auto& [selector, range] : {std::pair(selectors[0], 2), std::pair(selectors[1], 3)}) {
    EXPECT_EQ(selector->DstType(), RegType::ResourceIndex);
    EXPECT_EQ(selector->GetDstSymbol()->Number(), 1);
    EXPECT_EQ(selector->Operand(2).symbol->Type(), RegType::ConstBufferRef);
    EXPECT_EQ(selector->Operand(2).symbol->Number(), range);
  }
  // The second element is chosen at run time.
  EXPECT_TRUE(compiler_->Unit().flags.Has(UnitFlag::IndexesConstBuffers));

  const IlWords byLoop{
      OperandToken(ConstantBuffer, 1).Word() | OperandToken::kIndexMode(il::IndexMode::AddressRelative),
      il::address::kByLoopCounter(1)};
  for (const auto& [source, error] :
       {std::pair(direct, SCError::InvalidAddressing), std::pair(byLoop, SCError::Unsupported)}) {
    EXPECT_EQ(compiler_.RunThrough(IlBuilder().Add(Op::Mov, {IlDst(0), source}).Finish(), "TranslateProgram"), error);
  }
}

// A read through the loop counter waits in the loop's header, which learns that its counter is read, with the offset
// word as its base; outside any loop it stays in place and the unit learns that the counter is read there.
TEST_F(Resources, AReadThroughTheLoopCounterIsMadeInTheLoopsHeader) {
  using il::OperandToken;
  const auto byLoop = [](u32 base) {
    return IlWords{OperandToken(il::RegType::FloatConst, 0).Word() | OperandToken::kHasOffset(1) |
                       OperandToken::kIndexMode(il::IndexMode::AddressRelative),
                   il::address::kByLoopCounter(1), base};
  };
  const IlWords counter = IlOperand(il::RegType::IntConst, 0, il::SrcModifier().Word());
  Translate(IlBuilder()
                .Add(Op::CountedLoop, {counter})
                .Add(Op::Mov, {IlDst(0), byLoop(2)})
                .Add(Op::EndLoop)
                .Add(Op::Mov, {IlDst(1), byLoop(3)}));
  const std::vector<SCInst*> reads = Find(IrOp::LoopIndexedRead);
  ASSERT_EQ(reads.size(), 2u);
  const auto* const header = reads[0]->Block()->As<SCLoopHeaderBlock>();
  ASSERT_TRUE(header);
  EXPECT_TRUE(header->usesLoopCounter);
  EXPECT_EQ(reads[0]->DstType(), RegType::ConstLoopIndexed);
  EXPECT_EQ(reads[0]->GetDstSymbol()->indexBase, 2u);
  EXPECT_FALSE(reads[1]->Block()->IsLoopHeader());
  EXPECT_EQ(reads[1]->GetDstSymbol()->indexBase, 3u);
  // The constants read through the loop counter are numbered by a counter of their own.
  EXPECT_EQ(reads[0]->GetDstSymbol()->Number(), 1);
  EXPECT_EQ(reads[1]->GetDstSymbol()->Number(), 2);
  EXPECT_TRUE(compiler_->Unit().flags.Has(UnitFlag::LoopCounterReadOutsideLoop));
}

// Under the base-offset workaround an access to a view of a buffer adds the start that the driver keeps for the view's
// slot, read from its own buffer; without it the address is the program's.
TEST_F(Resources, TheBaseOffsetWorkaroundAddsTheViewsStartToItsAddress) {
  constexpr u32 kView = 2, kStart = 100;
  const IlBuilder program = IlBuilder()
                                .Add(Op::DclUavRaw, {}, Control(il::uav::kId(kView)))
                                .Add(Op::UavRawLoad, {IlDst(0, il::kMaskX), IlSrc(1)}, Control(il::uav::kId(kView)));
  const auto addressRead = [&](bool isWorkedAround) {
    if (isWorkedAround) compiler_.Enable(Option::BufferUavBaseOffsetWorkaround);
    const Temps temps =
        Run(program, {{1, {40, 40, 40, 40}}}, [&](const SCInst* inst, SymbolInterpreter& run) -> Result {
          if (inst->Is(IrOp::BufferLoad)) {
            EXPECT_EQ(inst->Buffer().resource, i32(SCTarget::kResourceBaseOffsetBuffer));
            EXPECT_EQ(run.Read(inst, 1, kX), kView);
            return Vector{kStart};
          }
          return inst->Is(IrOp::UavLoad) ? Result(Vector{run.Read(inst, 2, kX)}) : Result();
        });
    return temps.at(0)[kX];
  };
  const u32 plain = addressRead(false);
  EXPECT_TRUE(Find(IrOp::BufferLoad).empty());
  EXPECT_EQ(addressRead(true), plain + kStart);
  EXPECT_EQ(Find(IrOp::BufferLoad).size(), 1u);

  // A view that was never declared is no buffer that the driver knows a start of.
  Translate(IlBuilder().Add(Op::UavTypedStore, {IlSrc(1), IlSrc(2)}, Control(il::uav::kId(kView + 1))));
  EXPECT_EQ(Find(IrOp::UavStore).size(), 1u);
  EXPECT_TRUE(Find(IrOp::BufferLoad).empty());
}

// A structured view's address keeps the byte inside its element in y when the start of the view is added to the
// element in x: the address is not narrowed to x.
TEST_F(Resources, TheBaseOffsetKeepsTheByteInsideAStructuredElement) {
  constexpr u32 kView = 2, kStart = 100, kElement = 3, kByte = 8;
  compiler_.Enable(Option::BufferUavBaseOffsetWorkaround);
  const IlBuilder program =
      IlBuilder()
          .Add(Op::DclUavStructured, {{16}}, kView)
          .Add(Op::UavStructuredLoad, {IlDst(0, il::kMaskX), IlSrc(1)}, Control(il::uav::kId(kView)));
  const Temps temps = Run(program, {{1, {kElement, kByte, 0, 0}}}, [&](const SCInst* inst, SymbolInterpreter& run) {
    if (inst->Is(IrOp::BufferLoad)) return Result(Vector{kStart});
    return inst->Is(IrOp::UavLoad) ? Result(Vector{run.Read(inst, 2, kX) * 1000 + run.Read(inst, 2, kY)}) : Result();
  });
  EXPECT_EQ(Find(IrOp::BufferLoad).size(), 1u);
  EXPECT_EQ(temps.at(0)[kX], (kStart + kElement) * 1000 + kByte) << PrintUnit(compiler_->Unit());
}

// A typed view takes its layer from z of its address registers, which a plain 1D or 2D view does not read. Under the
// non-array fixup those registers hold z = 0 for such a view, where an array view keeps its layer; a row of texels has
// its layer in y, which the address moves to z.
TEST_F(Resources, ATypedViewsLayerIsZeroUnlessTheViewIsAnArray) {
  using D = il::Dimension;
  constexpr u32 kView = 1, kFloatFormat = 5;
  const struct {
    D dimension;
    bool isFixed;
    u32 layer;
  } cases[] = {{D::Texture2D, false, 3}, {D::Texture1DArray, false, 2}, {D::Texture2D, true, 0},
               {D::Texture1D, true, 0},  {D::Texture2DArray, true, 3},  {D::Texture1DArray, true, 2}};  // once on, on
  for (const auto& [dimension, isFixed, layer] : cases) {
    if (isFixed) compiler_.Enable(Option::UavNonarrayFixup);
    const u32 shape = il::dcl_uav::kDimension(ToUnderlying(dimension)) | il::dcl_uav::kFormat(kFloatFormat);
    const IlBuilder program = IlBuilder()
                                  .Add(Op::DclUavTyped, {{shape}}, Control(il::uav::kId(kView)))
                                  .Add(Op::UavTypedLoad, {IlDst(0), IlSrc(1)}, Control(il::uav::kId(kView)));
    const Temps temps = Run(program, {{1, {1, 2, 3, 4}}}, [](const SCInst* inst, SymbolInterpreter&) -> Result {
      return inst->Is(IrOp::UavLoad) ? Result(Vector{}) : Result();
    });
    const std::vector<SCInst*> loads = Find(IrOp::UavLoad);
    ASSERT_EQ(loads.size(), 1u);
    const SCInstOperand& address = loads[0]->Operand(2);
    ASSERT_EQ(address.regType, RegType::Temp);
    const u32 read = address.swizzle[kZ];
    EXPECT_EQ(temps.at(address.regNum)[read < kNumChannels ? read : kZ], layer) << u32(dimension) << " " << isFixed;
  }
}

TEST_F(Resources, AFloatConstantPastTheLastIsAnInvalidShader) {
  const IlWords last{il::OperandToken(il::RegType::FloatConst, 4096).Word()};
  EXPECT_EQ(compiler_.RunThrough(IlBuilder().Add(Op::Mov, {IlDst(0), last}).Finish(), "TranslateProgram"),
            SCError::InvalidShader);
  EXPECT_NE(compiler_->LastFailure().find("float constant"), std::string_view::npos) << compiler_->LastFailure();
}

TEST_F(Resources, LanesAreNumberedAcrossTheChip) {
  words_ = IlBuilder().Finish();
  ASSERT_EQ(compiler_.RunThrough(words_, "CreateShaderUnit"), SCError::None);
  SCIlReader reader(compiler_, words_);
  SCIlResourceState resources(compiler_->PassArena());
  SCIlStageState stage(compiler_->PassArena());
  SCIlTranslationContext context(compiler_, reader, resources, stage);
  SCShaderUnit& unit = context.unit;
  unit.uavs.resize(2);
  const SCIlSymbol* const banked = MakeLaneIndex(context, 1);
  const SCIlSymbol* const unbanked = MakeLaneIndex(context, 0);
  MakeResourceLaneIndex(context, 1);
  SetupThreadIdValues(context);
  const SCResourceRecord& view = unit.uavs[1];
  ASSERT_TRUE(view.laneStride && view.laneOffset && context.threadIds);
  EXPECT_FALSE(unit.uavs[0].laneStride);

  // Every reader of the shared late number reads one literal; a view's stride is a literal of its own.
  SCInst* const shared = unit.literals.SharedPatchedLiteral();
  SCInst* const other = context.NewInst(IrOp::Mov, context.NewTemp(), {IntLiteral(0)});
  SetSrcPatchedLiteral(other, 1, unit);
  EXPECT_EQ(other->Operand(1).symbol, shared->GetDstSymbol());
  EXPECT_NE(view.laneStride, shared);

  view.laneStride->Literal().Set(kX, IntLiteral(3));
  shared->Literal().Set(kX, IntLiteral(0xF0));
  for (const auto& [type, value] : {std::pair(RegType::SeId, 1u), std::pair(RegType::WaveId, 2u)})
    context.Symbol(type)->GetFirstDef()->Literal().Set(kX, IntLiteral(value));
  // The flat ids come from the group's and the thread's ids and the sizes in a constant buffer, here all zero.
  const SCIlSymbol* const group = context.Symbol(RegType::GroupId);
  const SCIlSymbol* const thread = context.Symbol(RegType::ThreadIdInGroup);

  const Temps temps = SymbolInterpreter({}, [&](const SCInst* inst, SymbolInterpreter&) -> Result {
                        if (inst->Is(IrOp::CountLowerLanes)) return Vector{5};
                        if (inst->GetDstSymbol() == group) return Vector{0x1234};
                        if (inst->GetDstSymbol() == thread) return Vector{0x47};
                        if (inst->Is(IrOp::LoadConstant)) return Vector{};
                        return {};
                      }).Run(unit);
  constexpr u32 kLane = (1280 + 2) * 64 + 5;
  EXPECT_EQ(temps.at(banked->Number())[kY], kLane + context.Target().GetSeCount() * 1280 * 64);
  EXPECT_EQ(temps.at(unbanked->Number())[kY], kLane);
  EXPECT_EQ(temps.at(view.laneOffset->Number())[kY], kLane * 3);
  const Vector& ids = temps.at(context.threadIds->Number());
  EXPECT_EQ((std::array{ids[kX], ids[kY], ids[kZ]}), (std::array<u32, 3>{UINT32_MAX, 0x30, 0x47 & 63}));
}

// Op209 declares registers 0 to n - 1 of its operand's type where the chip keeps registers past the temporaries: the
// earlier generations 5 and 6. Elsewhere it is refused.
TEST(Declarations, ExtraRegistersAreDeclaredWhereTheChipHasThem) {
  const IlWords program = IlBuilder().Add(Op::Op209, {IlOperand(il::RegType::Temp, 3, 0)}).Finish();
  for (const u32 generation : {4u, 6u, 15u}) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation);
    const bool hasExtraRegisters = generation == 6;
    ASSERT_EQ(compiler.RunThrough(program, "TranslateProgram"),
              hasExtraRegisters ? SCError::None : SCError::Unsupported);
    if (!hasExtraRegisters) continue;
    std::vector<i32> declared;
    for (const SCInst* const inst : compiler->Unit().Entry()->Insts()) {
      if (inst->Is(IrOp::SymbolDef) && inst->DstType() == RegType::Temp) declared.push_back(inst->Dst().regNum);
    }
    EXPECT_EQ(declared, (std::vector<i32>{0, 1, 2}));
  }
}

TEST_F(Resources, WhatContradictsTheDeclarationsIsAnError) {
  const IlWords literal{il::OperandToken(il::RegType::Literal, 0).Word()};
  const IlWords output = Register(il::RegType::Output, 0);
  const auto constant = [](il::RegType type, u32 number) { return IlOperand(type, number, 0); };
  // An access to raw view 1 with a flags word; a store writes x, and a load or a returning atomic gives x.
  const auto uavAccess = [](Op opcode, u32 flags) {
    const u32 control = 1 | Control(il::InstToken::kHasFlags(1));
    IlWords operands{flags};
    const auto append = [&](const IlWords& words) { operands.insert(operands.end(), words.begin(), words.end()); };
    if (opcode == Op::UavRawLoad || opcode == Op::UavImmAtomicIAdd) {
      append(IlDst(0, il::kMaskX));
    } else if (il::GetInfo(opcode).destinations != 0) {
      append(Register(il::RegType::Memory, 0, il::kMaskX));
    }
    for (u32 i = 0; i < il::GetInfo(opcode).sources; ++i) append(IlSrc(i));
    return IlBuilder().Add(Op::DclUavRaw, {}, 1).Add(opcode, {operands}, control);
  };
  const std::pair<IlBuilder, SCError> cases[] = {
      {IlBuilder().Add(Op::DclLiteral, {literal, {1, 2, 2, 1}}).Add(Op::DclLiteral, {literal, {1, 2, 2, 1}}),
       SCError::None},
      {IlBuilder().Add(Op::DclLiteral, {literal, {1, 2, 2, 1}}).Add(Op::DclLiteral, {literal, {1, 2, 1, 1}}),
       SCError::ConflictingLiteral},
      {IlBuilder().Add(Op::DclResourceRaw, {}, SCTarget::kNumResourceSlots), SCError::ResourceLimit},
      {IlBuilder().Add(Op::DclUavRaw, {}, SCTarget::kNumUavs), SCError::ResourceLimit},
      {IlBuilder().Add(Op::DclSharedStructured, {{1 << 16, 1 << 16}}), SCError::ScratchLimit},
      {IlBuilder().Add(Op::DclGdsRaw, {{1 << 20}}), SCError::IndexedTempLimit},
      {IlBuilder().Add(Op::SharedLoad, {IlDst(0), IlSrc(0), IlSrc(0)}), SCError::UndeclaredArray},
      {IlBuilder().Add(Op::Mov, {IlDst(0), Sized(il::RegType::IndexableTemp, 0, 0)}), SCError::UndeclaredArray},
      {IlBuilder().Add(Op::Mov, {IlDst(0), {il::OperandToken(il::RegType::FloatConst, 4096).Word()}}),
       SCError::InvalidShader},
      {IlBuilder().Add(Op::DclSemaphore, {}, 5).Add(Op::DclSemaphore, {}, 5 | Control(il::semaphore::kRelative(1))),
       SCError::InvalidShader},
      {IlBuilder().Add(Op::DclSemaphore, {}, 5).Add(Op::SemaphoreInit, {{1}}, 5).Add(Op::SemaphoreSignal, {}, 6),
       SCError::InvalidShader},
      {IlBuilder().Add(Op::DefConst, {constant(il::RegType::FloatConst, 255), {1, 2, 3, 4}}), SCError::None},
      {IlBuilder().Add(Op::DefConst, {constant(il::RegType::FloatConst, 256), {1, 2, 3, 4}}),
       SCError::FloatConstantLimit},
      {IlBuilder().Add(Op::DefConst, {constant(il::RegType::IntConst, 32), {1, 2, 3, 4}}), SCError::IntConstantLimit},
      {IlBuilder()
           .Add(Op::DefConst, {constant(il::RegType::IntConst, 1), {1, 2, 3, 4}})
           .Add(Op::DefConst, {constant(il::RegType::IntConst, 1), {1, 2, 3, 5}}),
       SCError::Unsupported},
      {IlBuilder().Add(Op::DclWaveSize, {}, 32), SCError::WaveSizeMismatch},
      {IlBuilder().Add(Op::DclStream), SCError::Unsupported},
      {IlBuilder(SCStage::Vertex).Add(Op::DclOutput, {output}, 30), SCError::InvalidShader},
      {IlBuilder(SCStage::Geometry).Add(Op::DclOutput, {output}).Add(Op::DclStream), SCError::InvalidStream},
      {IlBuilder(SCStage::Geometry).Add(Op::EmitStream, {}, 4), SCError::InvalidStream},
      // Halves of data need a conversion between formats that gives or takes them, and halves of an address an image.
      {uavAccess(Op::UavRawLoad, il::uav::kHalfData(1)), SCError::Unsupported},
      {uavAccess(Op::UavRawLoad, il::uav::kHalfData(1) | il::uav::kDataLayout(1)), SCError::None},
      {uavAccess(Op::UavStoreB16, il::uav::kHalfData(1) | il::uav::kDataLayout(1)), SCError::Unsupported},
      {uavAccess(Op::UavRawLoad, il::uav::kHalfAddress(1)), SCError::Unsupported},
      // A store holds its data to that, and leaves its address to the selection; an atomic that returns nothing holds
      // only its address, and one that returns its value neither.
      {uavAccess(Op::UavRawStore, il::uav::kHalfData(1)), SCError::Unsupported},
      {uavAccess(Op::UavRawStore, il::uav::kHalfAddress(1)), SCError::None},
      {uavAccess(Op::UavAtomicIAdd, il::uav::kHalfAddress(1)), SCError::Unsupported},
      {uavAccess(Op::UavAtomicIAdd, il::uav::kHalfData(1)), SCError::None},
      {uavAccess(Op::UavImmAtomicIAdd, il::uav::kHalfAddress(1) | il::uav::kHalfData(1)), SCError::None},
  };
  for (u32 index = 0; const auto& [program, error] : cases) {
    SCOPED_TRACE(index++);
    EXPECT_EQ(compiler_.RunThrough(program.Finish(), "TranslateProgram"), error);
  }
}

// Where the hardware gives a group's place in three dimensions, the flat id of a group counts the groups of the
// dispatch, whose number the program does not declare: the earlier generations, made to take that form, fetch it from
// the driver's buffer of the dispatch's vectors, the later ones read it from a constant buffer.
TEST(ThreadIds, AFlatGroupIdCountsTheGroupsThatTheDriverGives) {
  constexpr Vector kGroup{2, 1, 1, 0}, kGroupCounts{5, 4, 3, 0};
  constexpr auto kFlatGroupIdCode = il::RegType(46);  // Of no program that the driver translates.
  for (const u32 generation : {6u, 15u}) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Compute);
    compiler->StageTarget().choices.givesDimensionalThreadIds = true;
    const IlBuilder program =
        IlBuilder(SCStage::Compute)
            .Add(Op::DclThreadGroup, {{8}}, 1)
            .Add(Op::Mov, {IlDst(0, il::kMaskX), IlOperand(kFlatGroupIdCode, 0, il::SrcModifier().Word())});
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
    const SCIlSymbol* const group = compiler->Unit().symbols.Find(RegType::GroupId, 0);
    ASSERT_NE(group, nullptr);
    std::vector<i32> fetchedFrom;
    const Temps temps = SymbolInterpreter({}, [&](const SCInst* inst, SymbolInterpreter&) -> Result {
                          if (inst->GetDstSymbol() == group) return kGroup;
                          if (inst->Is(IrOp::BufferLoad)) fetchedFrom.push_back(inst->Buffer().resource);
                          if (inst->Is(IrOp::BufferLoad) || inst->Is(IrOp::LoadConstant)) return kGroupCounts;
                          return {};
                        }).Run(compiler->Unit());
    EXPECT_EQ(temps.at(0)[kX], 2 + 1 * 5 + 1 * 5 * 4);
    const bool isEarlier = generation < SCCompiler::kFirstScalarVectorGeneration;
    EXPECT_EQ(fetchedFrom,
              isEarlier ? std::vector<i32>{i32(SCTargetBase::kDispatchVectorsBuffer)} : std::vector<i32>{});
  }
}

// The earlier generations give no places in three dimensions: register 0 holds them flat in one of two setups, the
// padded one the thread's place in the dispatch, its group's size rounded up to whole waves of 64; the plain one the
// thread's place in its group, in the dispatch and its group's place in x, y and w. Each identity is computed from
// those, the group's place through the counts of groups that the program declares or the driver gives, in one layer
// unless the dispatches are launched in three.
TEST(ThreadIds, TheFlatSetupsGiveEveryIdentity) {
  constexpr Vector kGroupCounts{5, 4, 3, 0};
  enum : u32 { kInGroup, kFlatInGroup, kInDispatch, kFlatInDispatch, kGroup, kFlatGroup, kIdentities };
  enum class Counts { Driver, DriverInLayers, Declared };
  struct Case {
    const char* name;
    u32 width, height, depth;
    ThreadIdMode mode;
    Vector register0;
    std::array<Vector, kIdentities> expected;  // Of the three-dimensional ones x, y and z, of the flat ones x.
    Counts counts = Counts::Driver;
  };
  using enum ThreadIdMode;
  const Case cases[] = {
      // Thread 19 of group 13: (3, 2) in its group of 8 by 8, group (3, 2) of 5 by 4.
      {"8 by 8, padded",
       8,
       8,
       1,
       PaddedFlat,
       {13 * 64 + 19, 0, 0, 0},
       {{{3, 2, 0}, {19}, {27, 18, 0}, {13 * 64 + 19}, {3, 2, 0}, {13}}}},
      // Ten threads take a whole wave in the padded dispatch.
      {"10 by 1, padded",
       10,
       1,
       1,
       PaddedFlat,
       {2 * 64 + 7, 0, 0, 0},
       {{{7, 0, 0}, {7}, {27, 0, 0}, {27}, {2, 0, 0}, {2}}}},
      {"10 by 1, plain", 10, 1, 1, Flat, {7, 27, 0, 2}, {{{7, 0, 0}, {7}, {27, 0, 0}, {27}, {2, 0, 0}, {2}}}},
      // Thread 21 of a group of 4 by 2 by 3 is (1, 1, 2).
      {"4 by 2 by 3, padded",
       4,
       2,
       3,
       PaddedFlat,
       {13 * 64 + 21, 0, 0, 0},
       {{{1, 1, 2}, {21}, {13, 5, 2}, {13 * 24 + 21}, {3, 2, 0}, {13}}}},
      {"4 by 2 by 3, plain",
       4,
       2,
       3,
       Flat,
       {21, 13 * 24 + 21, 0, 13},
       {{{1, 1, 2}, {21}, {13, 5, 2}, {13 * 24 + 21}, {3, 2, 0}, {13}}}},
      // Group 47 of 5 by 4 by 3 is (2, 1, 2).
      {"4 by 2 by 3, plain, declared counts",
       4,
       2,
       3,
       Flat,
       {21, 47 * 24 + 21, 0, 47},
       {{{1, 1, 2}, {21}, {9, 3, 8}, {47 * 24 + 21}, {2, 1, 2}, {47}}},
       Counts::Declared},
      {"4 by 2 by 3, padded, the driver's counts in layers",
       4,
       2,
       3,
       PaddedFlat,
       {47 * 64 + 21, 0, 0, 0},
       {{{1, 1, 2}, {21}, {9, 3, 8}, {47 * 24 + 21}, {2, 1, 2}, {47}}},
       Counts::DriverInLayers},
      {"4 by 2 by 3, plain, the driver's counts in one layer",
       4,
       2,
       3,
       Flat,
       {21, 47 * 24 + 21, 0, 47},
       {{{1, 1, 2}, {21}, {9, 19, 2}, {47 * 24 + 21}, {2, 9, 0}, {47}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestCompiler compiler(6, SCStage::Compute);
    compiler.Enable(c.mode == Flat ? Option::CsSlowSetup : Option::CsFastSetup);
    if (c.counts == Counts::DriverInLayers) compiler.Enable(Option::Enable3dCsLaunch);
    IlBuilder program(SCStage::Compute);
    program.Add(Op::DclThreadGroup, {{c.width, c.height, c.depth}}, 3);
    if (c.counts == Counts::Declared)
      program.Add(Op::DclMaxThreadGroup, {{kGroupCounts[0], kGroupCounts[1], kGroupCounts[2]}}, 3);
    for (u32 k = 0; k < kIdentities; ++k) {
      program.Add(Op::Mov, {IlDst(k), IlOperand(il::RegType(u32(il::RegType::ThreadIdInGroup) + k), 0,
                                                il::SrcModifier().Word())});
    }
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
    EXPECT_EQ(compiler->Unit().compute.threadIdMode, c.mode);
    const Temps temps = SymbolInterpreter({}, [&](const SCInst* inst, SymbolInterpreter& run) -> Result {
                          if (inst->Is(IrOp::SystemInput)) return c.register0;
                          if (inst->Is(IrOp::BufferLoad)) {
                            EXPECT_NE(c.counts, Counts::Declared) << "the declared counts are loaded";
                            return kGroupCounts;
                          }
                          if (!inst->Is(IrOp::UDiv, IrOp::UMod)) return {};
                          const u32 a = run.Read(inst, 1, kX), b = run.Read(inst, 2, kX);
                          return Vector{inst->Is(IrOp::UDiv) ? a / b : a % b};
                        }).Run(compiler->Unit());
    for (u32 k = 0; k < kIdentities; ++k) {
      const bool isFlat = k == kFlatInGroup || k == kFlatInDispatch || k == kFlatGroup;
      for (const u32 channel : isFlat ? kChannelsX : ChannelSet::Of(kX, kY, kZ)) {
        EXPECT_EQ(temps.at(i32(k))[channel], c.expected[k][channel]) << "identity " << k << ", channel " << channel;
      }
    }
  }
}

// The identity that fetches register 0 first marks the fetch with what it stands for where it has three dimensions,
// as the hardware's registers of those identities are marked; a flat one leaves it unmarked.
TEST(ThreadIds, TheFirstIdentityMarksTheFetchOfTheFlatSetup) {
  constexpr InstFlag kMarkers[] = {InstFlag::ThreadIdInGroup, InstFlag::GroupId, InstFlag::DispatchThreadId};
  // In the order of their codes, from the thread's place in its group on.
  const std::optional<InstFlag> markers[] = {InstFlag::ThreadIdInGroup,  std::nullopt,
                                             InstFlag::DispatchThreadId, std::nullopt,
                                             InstFlag::GroupId,          std::nullopt};
  for (u32 k = 0; k < std::size(markers); ++k) {
    SCOPED_TRACE(k);
    const std::optional<InstFlag> marker = markers[k];
    const auto first = il::RegType(u32(il::RegType::ThreadIdInGroup) + k);
    TestCompiler compiler(6, SCStage::Compute);
    const IlWords program =
        IlBuilder(SCStage::Compute)
            .Add(Op::DclThreadGroup, {{10, 1, 1}}, 3)
            .Add(Op::Mov, {IlDst(0), IlOperand(first, 0, il::SrcModifier().Word())})
            .Add(Op::Mov, {IlDst(1), IlOperand(il::RegType::ThreadIdInGroup, 0, il::SrcModifier().Word())})
            .Finish();
    ASSERT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
    const SCIlSymbol* const reg = compiler->Unit().symbols.Find(RegType::HardwareInput, 0);
    ASSERT_TRUE(reg && reg->GetFirstDef());
    for (const InstFlag flag : kMarkers) EXPECT_EQ(reg->GetFirstDef()->Has(flag), marker == flag);
  }
}

// The setup is chosen once, by the first identity that the program reads: the plain one for a program that is long by
// then, unless an option asks for one; the hardware's three dimensions wherever it gives them.
TEST(ThreadIds, TheSetupIsChosenByTheFirstIdentity) {
  struct Case {
    bool dimensional;
    u32 instsBefore;
    std::vector<Option> options;
    ThreadIdMode mode;
  };
  using enum ThreadIdMode;
  const Case cases[] = {
      {false, 0, {}, PaddedFlat},
      {false, 600, {}, Flat},
      {false, 0, {Option::CsSlowSetup}, Flat},
      {false, 600, {Option::CsFastSetup}, PaddedFlat},
      {false, 0, {Option::CsSlowSetup, Option::CsFastSetup}, PaddedFlat},
      {true, 0, {Option::CsFastSetup}, Dimensional},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dimensional << ", " << c.instsBefore << " instructions, " << c.options.size()
                                    << " options");
    TestCompiler compiler(6, SCStage::Compute);
    compiler->StageTarget().choices.givesDimensionalThreadIds = c.dimensional;
    for (const Option option : c.options) compiler.Enable(option);
    const IlWords program =
        IlBuilder(SCStage::Compute)
            .Add(Op::DclThreadGroup, {{64}}, 1)
            .Add(Op::Mov, {IlDst(0), IlOperand(il::RegType::FlatThreadIdInGroup, 0, il::SrcModifier().Word())})
            .Finish();
    ASSERT_EQ(compiler.RunThrough(program, "CreateShaderUnit"), SCError::None) << compiler->LastFailure();
    compiler->counters.inst = std::max(compiler->counters.inst, c.instsBefore);
    ASSERT_EQ(compiler->Try([&] { TranslateProgram(*compiler); }), SCError::None) << compiler->LastFailure();
    EXPECT_EQ(compiler->Unit().compute.threadIdMode, c.mode);
  }
}

// A pixel shader's sections are the scalar/vector generations' own; each opens an if of the pixels of its section.
TEST(PixelSections, AreTheScalarVectorGenerationsOwn) {
  for (const u32 generation : {1u, 6u, 15u}) {
    TestCompiler compiler(generation, SCStage::Pixel);
    const IlBuilder program = IlBuilder(SCStage::Pixel).Add(Op::DclStream, {}, 1);
    const bool scalarVector = generation >= SCCompiler::kFirstScalarVectorGeneration;
    EXPECT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"),
              scalarVector ? SCError::None : SCError::Unsupported)
        << generation;
    if (scalarVector) {
      EXPECT_EQ(compiler->Unit().io.section, 1);
      EXPECT_NE(compiler->Unit().io.sectionBlocks[1], nullptr);
    }
  }
}

// A named emit or cut goes to a stream that something takes: the rasterizer's streams where it takes a mask of them,
// else those with registers streamed out where there is stream output, else the first alone. A skipped one is dropped.
TEST(Streams, ANamedEmitReachesOnlyAStreamThatIsTaken) {
  struct Case {
    bool hasStreamOutput;
    SCRasterizedStreamMode mode;
    std::string_view emitted;  // The streams of the ring instructions, in program order.
  };
  const Case cases[] = {
      {true, SCRasterizedStreamMode::Mask, "000222"},
      {true, SCRasterizedStreamMode::One, "333"},
      {false, SCRasterizedStreamMode::Mask, "000222"},
      {false, SCRasterizedStreamMode::None, "000"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(int(test.mode) + 3 * test.hasStreamOutput);
    TestCompiler compiler(15, SCStage::Geometry, test.hasStreamOutput ? SCChipFlag::StreamOutput : SCChipFlag{});
    compiler.chip.streamOut.rasterizedStreamMode = test.mode;
    compiler.chip.streamOut.rasterizedStream = 0b101;
    compiler.chip.streamOut.declarationCount = 1;
    compiler.chip.streamOut.declarations[0] = {.outputRegister = 0, .componentMask = 0xF, .stream = 3};
    IlBuilder program(SCStage::Geometry);
    program.Add(Op::DclStream, {}, 0);
    for (u32 stream = 0; stream < kMaxStreams; ++stream) {
      program.Add(Op::EmitStream, {}, stream).Add(Op::CutStream, {}, stream).Add(Op::EmitThenCutStream, {}, stream);
    }
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();

    std::string emitted;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (inst->Is(IrOp::Emit, IrOp::Cut, IrOp::EmitThenCut)) emitted += char('0' + inst->Io().stream);
      }
    }
    EXPECT_EQ(emitted, test.emitted);
  }
}

// An emit records its stream with the target, and the first stream too while the program declares none.
TEST(Streams, AnEmitRecordsTheFirstStreamOnlyWhereNoneIsDeclared) {
  for (const bool declares : {false, true}) {
    SCOPED_TRACE(declares);
    TestCompiler compiler(15, SCStage::Geometry);
    compiler.chip.streamOut.rasterizedStreamMode = SCRasterizedStreamMode::Mask;
    compiler.chip.streamOut.rasterizedStream = 0b100;
    IlBuilder program(SCStage::Geometry);
    if (declares) program.Add(Op::DclStream, {}, 2);
    program.Add(Op::EmitStream, {}, 2);
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
    const auto& streams = compiler->Target().state.streams;
    EXPECT_EQ(streams[0].isDeclared, !declares);
    EXPECT_TRUE(streams[2].isDeclared);
    EXPECT_FALSE(streams[1].isDeclared || streams[3].isDeclared);
  }
}

// The unit notes whether an emit lies in a loop or an if, and whether the first one lies in a loop with no later emit
// outside every loop; a cut there does not count.
TEST(Streams, TheUnitNotesWhereItsEmitsLie) {
  struct Case {
    std::string_view program;  // e: emit, c: cut, ( ): a loop, [ ]: an if.
    bool inLoop;
    bool onlyInLoop;
    bool inIf;
  };
  const Case cases[] = {
      {"(e)", true, true, false},   {"(e)e", true, false, false}, {"(e)c", true, true, false},
      {"e(e)", true, false, false}, {"[e]", false, false, true},  {"[(c)]e", true, false, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.program);
    TestCompiler compiler(15, SCStage::Geometry);
    IlBuilder program(SCStage::Geometry);
    program.Add(Op::DclStream, {}, 0);
    const IlWords counter = IlOperand(il::RegType::IntConst, 0, il::SrcModifier().Word());
    for (const char c : test.program) {
      switch (c) {
        case 'e': program.Add(Op::Emit); break;
        case 'c': program.Add(Op::Cut); break;
        case '(': program.Add(Op::CountedLoop, {counter}); break;
        case ')': program.Add(Op::EndLoop); break;
        case '[': program.Add(Op::IfNonZero, {IlSrc(3)}); break;
        case ']': program.Add(Op::EndIf); break;
      }
    }
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
    const SCShaderUnit& unit = compiler->Unit();
    EXPECT_EQ(unit.Has(UnitFlag::EmitsInLoop), test.inLoop);
    EXPECT_EQ(unit.Has(UnitFlag::OnlyEmitIsInLoop), test.onlyInLoop);
    EXPECT_EQ(unit.Has(UnitFlag::EmitsInIf), test.inIf);
  }
}

// The declarations and instructions that the driver's translator never writes, each with plain operands.
TEST_F(Resources, EveryOtherOpcodeIsTranslated) {
  const auto isAmong = [](u32 number, std::initializer_list<std::pair<u32, u32>> ranges) {
    return std::ranges::any_of(ranges, [&](auto range) { return number >= range.first && number <= range.second; });
  };
  const auto range = [](Op first, Op last) { return std::pair(u32(first), u32(last)); };
  for (u32 number = 0; number < 800; ++number) {
    const il::OpcodeInfo& info = il::GetInfo(Op(number));
    const bool namesInput = isAmong(
        number, {range(Op::DclPixelValue, Op::Op24), range(Op::DclUninterpolatedInput, Op::DclUninterpolatedInput)});
    const bool readsInput = isAmong(number, {range(Op::InputAtVertex0, Op::InputAtVertex2)});
    const bool isPlain =
        isAmong(number, {range(Op::DclValueKinds, Op::DclSlot), range(Op::MemoryExport, Op::MemoryExport),
                         range(Op::RepeatStep, Op::Op215), range(Op::DclUavCompact, Op::DclUavCompact),
                         range(Op::DclArena, Op::DclArena), range(Op::DclBaryLinearCentroid, Op::DclBaryPullModel),
                         range(Op::Sleep, Op::Trap), range(Op::Wakeup, Op::Wakeup)});
    if (!namesInput && !readsInput && !isPlain && info.category != il::Category::Resource) continue;

    IlWords operands;
    if (info.destinations != 0) operands = Register(namesInput ? il::RegType::Input : il::RegType::Temp, 1);
    operands.resize(operands.size() + info.sources,
                    il::OperandToken(readsInput ? il::RegType::Input : il::RegType::Temp, 1).Word());
    operands.resize(operands.size() + info.trailingWords);
    SCOPED_TRACE(info.name);
    Translate(IlBuilder(SCStage::Pixel).Add(Op::DclStream, {}, 1).Add(Op::DclUavRaw).Add(Op(number), {operands}));
  }
}

// A translation context after the declarations of a one-instruction program, for the routines that the translation of
// an instruction calls.
struct RoutineContext {
  explicit RoutineContext(u32 generation)
      : compiler(generation),
        words(IlBuilder().Add(Op::Mov, {IlDst(0), IlSrc(1)}).Finish()),
        created(Create()),
        reader(compiler, words),
        read(reader.NextInstruction()),
        resources(compiler->PassArena()),
        stage(compiler->PassArena()),
        context(compiler, reader, resources, stage) {}

  // The earlier generations name their driver buffers in the client's state.
  SCError Create() {
    compiler.clientState[ToUnderlying(SCClientStateWord::SampleInfoConstBuffer)] = kSampleInfoBuffer;
    compiler.clientState[ToUnderlying(SCClientStateWord::ClampConstBuffer)] = kClampBuffer;
    return compiler.RunThrough(words, "CreateShaderUnit");
  }

  static constexpr u32 kSampleInfoBuffer = 11, kClampBuffer = 13;
  TestCompiler compiler;
  IlWords words;
  SCError created;
  SCIlReader reader;
  bool read;
  SCIlResourceState resources;
  SCIlStageState stage;
  SCIlTranslationContext context;
};

// A level chosen in y is moved by the offset of its set of bounds and back by the resource's, then held between the
// set's bounds and below the resource's count of levels, in x.
TEST(CoordinateClamp, ALevelIsHeldWithinItsBoundsAndTheLevelsOfItsResource) {
  constexpr u32 kSet = 3, kResource = 2;
  struct Case {
    float level, offset, lower, upper, resourceOffset;
    u32 levels;
    float held;
  };
  const Case cases[] = {{3.0f, 1.0f, 0.5f, 6.0f, 0.5f, 10, 3.5f},
                        {3.0f, 1.0f, 0.5f, 6.0f, 0.5f, 3, 2.0f},
                        {3.0f, 1.0f, 0.5f, 3.0f, 0.5f, 10, 3.0f},
                        {0.0f, 0.0f, 1.5f, 6.0f, 0.5f, 10, 1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    RoutineContext routine(4);
    ASSERT_EQ(routine.created, SCError::None) << routine.compiler->LastFailure();
    SCIlTranslationContext& context = routine.context;
    SCIlSymbol* const coordinates = context.Symbol(RegType::Temp, 1);
    EXPECT_EQ(ClampIndexCoordinate(context, coordinates, kSet, kResource), coordinates);

    const SCTargetBase& target = context.StageTarget();
    ASSERT_EQ(target.GetClampConstBuffer(), RoutineContext::kClampBuffer);
    const auto model = [&](const SCInst* inst, SymbolInterpreter& run) -> Result {
      if (inst->Is(IrOp::ResInfo)) {
        EXPECT_EQ(inst->Image().resource, i32(kResource));
        return Vector{7, 7, 7, c.levels};
      }
      if (!inst->Is(IrOp::LoadConstant)) return {};
      const u32 element = run.Read(inst, 2, kX);
      if (inst->Memory().buffer == target.GetClampConstBuffer()) {
        EXPECT_EQ(element, kSet);
        EXPECT_EQ(inst->GetResultSwizzle(), Swizzle(kX, kY, kZ, Swizzle::kZero));
        return Vector{FloatBits(c.offset), FloatBits(c.lower), FloatBits(c.upper), 0};
      }
      EXPECT_EQ(inst->Memory().buffer, target.GetSampleInfoConstBuffer());
      EXPECT_EQ(element, kResource);
      return Vector{0, FloatBits(c.resourceOffset), 0, 0};
    };
    const Vector result = SymbolInterpreter({{1, {0, FloatBits(c.level), 0, 0}}}, model).Run(context.unit).at(1);
    EXPECT_EQ(std::bit_cast<float>(result[kX]), c.held) << PrintUnit(context.unit);
    EXPECT_EQ(std::bit_cast<float>(result[kY]), c.level + c.offset - c.resourceOffset);
  }
}

// The scalar/vector generations keep no bounds for it, and the compile fails rather than read a buffer that is not
// there.
TEST(CoordinateClamp, TheLaterGenerationsHaveNoBoundsToHoldALevelIn) {
  RoutineContext routine(15);
  ASSERT_EQ(routine.created, SCError::None);
  EXPECT_EQ(routine.context.StageTarget().GetClampConstBuffer(), SCTargetBase::kNoDriverBuffer);
  EXPECT_EQ(routine.compiler->Try([&] { ClampIndexCoordinate(routine.context, routine.context.NewTemp(), 0, 0); }),
            SCError::UnsupportedGeneration);
  EXPECT_EQ(routine.compiler->LastFailure(),
            "UnsupportedGeneration: a load from a driver buffer that these chips do not have");
}

// A load of a driver buffer at a computed element takes the bytes given as its write mask on the scalar/vector
// generations, and on the earlier ones, whose fetch writes every channel, as the channel that each takes.
TEST(CoordinateClamp, ALoadAtAnElementIsAConstantLoadOrAFetch) {
  constexpr u32 kBuffer = 7;
  for (const u32 generation : {4u, 15u}) {
    SCOPED_TRACE(generation);
    RoutineContext routine(generation);
    ASSERT_EQ(routine.created, SCError::None);
    SCIlTranslationContext& context = routine.context;
    SCIlSymbol* const value = context.NewTemp();
    const SCIlSource index(context.Symbol(RegType::Temp, 1), kZZZZ);
    const SCInst* const load = context.EmitCbLoadAt(value, index, kBuffer, Swizzle(1, 0, 1, 1));
    EXPECT_EQ(load->GetDstSymbol(), value);
    EXPECT_EQ(load->Block(), context.currentBlock);
    ASSERT_TRUE(load->Is(IrOp::LoadConstant));
    EXPECT_EQ(load->Memory().buffer, kBuffer);
    EXPECT_EQ(load->Operand(2).swizzle, kZZZZ);
    if (generation == 15) {
      EXPECT_EQ(load->WrittenChannels(), ChannelSet::Of(kY));
      EXPECT_EQ(load->GetResultSwizzle(), Swizzle::Identity());
    } else {
      EXPECT_EQ(load->WrittenChannels(), kAllChannels);
      EXPECT_EQ(load->GetResultSwizzle(), Swizzle(1, 0, 1, 1));
    }
  }
}

}  // namespace
// An instruction that reaches an arena names the view by its mode, or the first view outright, and keeps the arena's
// number, which is the first view's where the arenas alias; any other names its resource in the token.
// Under a non-zero flag word, mode 1 takes the address from x alone; the views' byte addresses need no shift for it.
// No other mode, and no access without flags, touches the address.
TEST(BufferAddress, AFlaggedAccessInModeOneTakesItsAddressFromX) {
  struct Case {
    u32 modeWord, flagWord;
    bool isScalar;
  };
  const Case cases[] = {{1, 1, true}, {1, 0x80, true}, {1, 0, false}, {0, 1, false}, {2, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.modeWord << ", flags " << c.flagWord);
    TestCompiler compiler{15};
    const IlWords words = IlBuilder().Add(Op::UavRawLoad, {IlDst(0, il::kMaskX), IlSrc(1)}).Finish();
    ASSERT_EQ(compiler.RunThrough(words, "CreateShaderUnit"), SCError::None) << compiler->LastFailure();
    SCIlReader reader(compiler, words);
    ASSERT_TRUE(reader.NextInstruction());
    ASSERT_EQ(reader.Current().Op(), Op::UavRawLoad);
    SCIlResourceState resources(compiler->PassArena());
    SCIlStageState stage(compiler->PassArena());
    SCIlTranslationContext context(compiler, reader, resources, stage);
    SCIlSymbol* const given = context.Symbol(RegType::Temp, 1);
    SCIlResourceOp op{.description = {.kind = ResourceKind::Raw}, .modeWord = c.modeWord, .flagWord = c.flagWord};
    op.sources[0] = SCIlSource(given, kYYYY);

    ComputeBufferAddress(context, op, true);
    const SCIlSource& address = op.sources[0];
    if (!c.isScalar) {
      EXPECT_EQ(address.symbol, given);
      EXPECT_EQ(address.swizzle, kYYYY);
      continue;
    }
    ASSERT_NE(address.symbol, given);
    EXPECT_EQ(address.swizzle, kXXXX);
    const SCInst* const shift = address.symbol->GetFirstDef();
    ASSERT_NE(shift, nullptr);
    EXPECT_TRUE(shift->Is(IrOp::UShr)) << PrintUnit(compiler->Unit());
    EXPECT_EQ(shift->WrittenChannels(), kChannelsX);
    EXPECT_EQ(shift->GetOperandSymbol(1), given);
    EXPECT_EQ(shift->Operand(1).swizzle[kX], kY);
    const SCInst* const amount = shift->GetOperandSymbol(2)->GetFirstDef();
    ASSERT_TRUE(amount && amount->IsLiteral()) << PrintUnit(compiler->Unit());
    EXPECT_EQ(amount->Literal().components[kX].value, 0u);
  }
}

// An address in dwords takes a raw view's bytes over four, a structured view's element times its stride in dwords and
// the byte inside it over four, and a flagged access in mode 1 halves that; in bytes, the stride counts bytes. A raw
// address that its caller has prepared is taken as it is.
TEST(BufferAddress, AnAddressInDwordsShiftsTheBytesThatTheProgramGives) {
  struct Case {
    ResourceKind kind;
    bool isByteAddress;
    u32 modeWord, flagWord;
    bool isPrepared = false;
  };
  const Case cases[] = {{ResourceKind::Raw, false, 0, 0},        {ResourceKind::Raw, false, 1, 1},
                        {ResourceKind::Raw, true, 0, 0},         {ResourceKind::Raw, false, 0, 0, true},
                        {ResourceKind::Structured, false, 0, 0}, {ResourceKind::Structured, true, 0, 0},
                        {ResourceKind::Structured, false, 1, 1}};
  constexpr u32 kStrideDwords = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << ToUnderlying(c.kind) << " bytes " << c.isByteAddress << " mode " << c.modeWord);
    TestCompiler compiler{15};
    const Op opcode = c.kind == ResourceKind::Raw ? Op::UavRawLoad : Op::UavStructuredLoad;
    const IlWords words = IlBuilder().Add(opcode, {IlDst(0, il::kMaskX), IlSrc(1)}).Finish();
    ASSERT_EQ(compiler.RunThrough(words, "CreateShaderUnit"), SCError::None) << compiler->LastFailure();
    SCIlReader reader(compiler, words);
    ASSERT_TRUE(reader.NextInstruction());
    SCIlResourceState resources(compiler->PassArena());
    SCIlStageState stage(compiler->PassArena());
    SCIlTranslationContext context(compiler, reader, resources, stage);
    SCIlSymbol* const given = context.Symbol(RegType::Temp, 1);
    // A view read through the scalar cache is flattened on every target.
    SCIlResourceOp op{.description = {.kind = c.kind, .stride = kStrideDwords, .storage = ResourceStorage::Uniform},
                      .isAddressPrepared = c.isPrepared,
                      .modeWord = c.modeWord,
                      .flagWord = c.flagWord};
    op.sources[0] = SCIlSource(given, Swizzle::Identity());
    ComputeBufferAddress(context, op, c.isByteAddress);

    const auto literalOf = [](const SCInst* inst, u32 k) {
      const SCInst* const def = inst->GetOperandSymbol(k)->GetFirstDef();
      return def && def->IsLiteral() ? std::optional<u32>(def->Literal().components[kX].value) : std::nullopt;
    };
    const SCInst* def = op.sources[0].symbol->GetFirstDef();
    if (c.modeWord == 1) {
      ASSERT_TRUE(def && def->Is(IrOp::UShr)) << PrintUnit(compiler->Unit());
      EXPECT_EQ(literalOf(def, 2), c.isByteAddress ? 0u : 1u);
      def = def->GetOperandSymbol(1)->GetFirstDef();
    }
    if (c.kind == ResourceKind::Raw) {
      if (c.isByteAddress || c.isPrepared) {
        EXPECT_EQ(op.sources[0].symbol, given);
        EXPECT_EQ(op.sources[0].swizzle, Swizzle::Identity());
        continue;
      }
      ASSERT_TRUE(def && def->Is(IrOp::UShr)) << PrintUnit(compiler->Unit());
      EXPECT_EQ(def->GetOperandSymbol(1), given);
      EXPECT_EQ(literalOf(def, 2), 2u);
      continue;
    }
    ASSERT_TRUE(def && def->Is(IrOp::IAdd)) << PrintUnit(compiler->Unit());
    const SCInst* const element = def->GetOperandSymbol(1)->GetFirstDef();
    ASSERT_TRUE(element && element->Is(IrOp::IMul)) << PrintUnit(compiler->Unit());
    EXPECT_EQ(literalOf(element, 2), c.isByteAddress ? 4 * kStrideDwords : kStrideDwords);
    const SCInst* const inside = def->GetOperandSymbol(2)->GetFirstDef();
    if (c.isByteAddress) {
      EXPECT_EQ(def->GetOperandSymbol(2), given);
      EXPECT_EQ(def->Operand(2).swizzle[kX], kY);
    } else {
      ASSERT_TRUE(inside && inside->Is(IrOp::UShr)) << PrintUnit(compiler->Unit());
      EXPECT_EQ(inside->Operand(1).swizzle[kX], kY);
      EXPECT_EQ(literalOf(inside, 2), 2u);
    }
  }
}

// A store whose data is a temporary read in place reads it directly; other data is first copied, in the stored
// channels, to a temporary that the store reads, and that move is handed back with the store.
TEST(ResourceStores, HandBackTheCopyOfTheirDataWhenTheyMakeOne) {
  il::DstModifier all;
  all.SetWriteMask(il::kMaskAll);
  il::SrcModifier swapped;
  for (const u32 channel : kAllChannels) swapped.SetSelect(channel, il::Select(kNumChannels - 1 - channel));
  const struct Row {
    const char* name;
    IlWords data;
    bool copies;
  } rows[] = {{"a temporary in place", IlSrc(2), false}, {"a swizzled temporary", IlSrc(2, swapped.Word()), true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    IlWords operands = IlOperand(il::RegType::Memory, 0, all.Word());
    const IlWords address = IlSrc(1);
    operands.insert(operands.end(), address.begin(), address.end());
    operands.insert(operands.end(), row.data.begin(), row.data.end());
    TestCompiler compiler{15};
    const IlWords words = IlBuilder().Add(Op::DclUavRaw, {}, 1).Add(Op::UavRawStore, {operands}, 1).Finish();
    ASSERT_EQ(compiler.RunThrough(words, "CreateShaderUnit"), SCError::None) << compiler->LastFailure();
    SCIlReader reader(compiler, words);
    ASSERT_TRUE(reader.NextInstruction());
    ASSERT_TRUE(reader.NextInstruction());
    ASSERT_EQ(reader.Current().Op(), Op::UavRawStore);
    SCIlResourceState resources(compiler->PassArena());
    SCIlStageState stage(compiler->PassArena());
    SCIlTranslationContext context(compiler, reader, resources, stage);
    SCIlResourceOp op{.description = {.kind = ResourceKind::Raw}};
    op.sources[0] = DecodeSrcOperand(context, 0);
    op.sources[1] = DecodeSrcOperand(context, 1);
    SCInst* copy = nullptr;
    SCInst* const store = TranslateResourceStore(context, op, copy);
    ASSERT_TRUE(store && store->Is(IrOp::UavStore)) << PrintUnit(compiler->Unit());
    if (!row.copies) {
      EXPECT_EQ(copy, nullptr);
      EXPECT_EQ(store->GetOperandSymbol(1), context.Symbol(RegType::Temp, 2));
      continue;
    }
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->Is(IrOp::Mov));
    EXPECT_EQ(copy->WrittenChannels(), kAllChannels);
    EXPECT_EQ(copy->Operand(1).swizzle, Swizzle(kW, kZ, kY, kX));
    EXPECT_EQ(store->GetOperandSymbol(1), copy->GetDstSymbol());
  }
}

TEST(ResourceFields, AnArenaAccessNamesOneOfTheArenasViews) {
  struct Case {
    SCIlArenaReach reach;
    bool aliases;
    u32 mode;
    SCIlResourceFields fields;
  };
  constexpr u32 kNumber = 5;
  const Case cases[] = {
      {{}, false, 1, {.resource = kNumber}},
      {{}, true, 2, {.resource = kNumber}},
      {{.toFirstView = true}, false, 2, {.resource = 8, .arena = kNumber}},
      {{.toFirstView = true}, true, 0, {.resource = 8, .arena = 8}},
      {{.byMode = true}, false, 0, {.resource = 8, .arena = kNumber}},
      {{.byMode = true}, false, 1, {.resource = 9, .arena = kNumber, .mode = 1}},
      {{.byMode = true}, true, 2, {.resource = 10, .arena = 8, .mode = 2}},
      {{.byMode = true, .toFirstView = true}, false, 3, {.resource = 8, .arena = kNumber, .mode = 3}},
      {{.byMode = true, .toFirstView = true}, false, 1, {.resource = 9, .arena = kNumber, .mode = 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "by mode " << c.reach.byMode << ", to the first view " << c.reach.toFirstView
                                    << ", aliases " << c.aliases << ", mode " << c.mode);
    TestCompiler compiler{15};
    const IlWords words = IlBuilder().Finish();
    ASSERT_EQ(compiler.RunThrough(words, "CreateShaderUnit"), SCError::None) << compiler->LastFailure();
    compiler->Options().Set(Option::ArenaUavsAlias, c.aliases);
    SCIlReader reader(compiler, words);
    SCIlResourceState resources(compiler->PassArena());
    SCIlStageState stage(compiler->PassArena());
    const SCIlTranslationContext context(compiler, reader, resources, stage);
    const il::InstToken token(u32(il::Opcode::UavRawLoad) | il::uav::kId(kNumber) | il::uav::kArenaViewMode(c.mode));
    const SCIlResourceFields fields = DecodeResourceFields(context, token, c.reach);
    EXPECT_EQ(fields.resource, c.fields.resource);
    EXPECT_EQ(fields.arena, c.fields.arena);
    EXPECT_EQ(fields.mode, c.fields.mode);
  }
}

}  // namespace qor::sc
