// Translated programs are run, straight from their symbol form, and must compute what the QORIL says.
#include <gmock/gmock.h>

#include <array>
#include <bit>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <span>

#include "common/il/controls.h"
#include "common/one_of.h"
#include "compiler/cfg/binding/binding.h"
#include "compiler/cfg/structure/block_editing.h"
#include "compiler/cfg/structure/structuring.h"
#include "compiler/il/build_unit.h"
#include "compiler/il/reader/reader.h"
#include "compiler/il/resources/translators.h"
#include "compiler/il/stages/translators.h"
#include "compiler/il/translate/context.h"
#include "compiler/il/translate/operands.h"
#include "compiler/il/translate/translators.h"
#include "compiler/il/translate/unsigned_divide.h"
#include "compiler/ir/printer.h"
#include "compiler/ir/symbols/symbol_operands.h"
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/ir/verifier.h"
#include "compiler/target/target.h"
#include "tests/compiler/il/interpreter.h"
#include "tests/support/il_builder.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using namespace test;
using Op = il::Opcode;

Temps RunProgram(TestCompiler& compiler, const IlBuilder& program, Temps temps, const char* lastPass) {
  EXPECT_EQ(compiler.RunThrough(program.Finish(), lastPass), SCError::None) << compiler->LastFailure();
  return SymbolInterpreter(std::move(temps)).Run(compiler->Unit());
}

Temps RunProgram(const IlBuilder& program, Temps temps) {
  TestCompiler compiler;
  return RunProgram(compiler, program, std::move(temps), "TranslateProgram");
}

TEST(Translate, Arithmetic) {
  using il::DstModifier;
  using il::SrcModifier;
  constexpr u32 kIdentity = 0x3210, kReversed = 0x0123;
  const Temps temps = {
      {0, {1, 2, 3, 4}}, {1, {8, 4, 0, 0xFFFFFFFF}}, {2, {0xABCD, 0xFF, 7, 5}}, {3, Floats(-2, 0.25f, 4, 0)}};
  const auto run = [&](Op opcode, std::initializer_list<IlWords> operands) {
    return RunProgram(IlBuilder().Add(opcode, operands), temps)[0];
  };

  EXPECT_EQ(run(Op::IMul, {IlDst(0), IlSrc(0), IlSrc(0, kReversed)}), (Vector{4, 6, 6, 4}));
  EXPECT_EQ(run(Op::IMad, {IlDst(0, 0b1101), IlSrc(0, kReversed), IlSrc(1), IlSrc(0)}), (Vector{33, 2, 3, 3}));
  EXPECT_EQ(run(Op::IAdd, {IlDst(0), IlSrc(1), IlSrc(0, kIdentity | SrcModifier::kNegateAll)}),
            (Vector{7, 2, -3u, -5u}));
  EXPECT_EQ(run(Op::ILt, {IlDst(0), IlSrc(1), IlSrc(0)}), (Vector{0, 0, ~0u, ~0u}));
  EXPECT_EQ(run(Op::MovC, {IlDst(0), IlSrc(1), IlSrc(2), IlSrc(0)}), (Vector{0xABCD, 0xFF, 3, 5}));
  EXPECT_EQ(run(Op::UBfe, {IlDst(0, il::kMaskX), IlSrc(1), IlSrc(1, 0x1111), IlSrc(2)})[0], 0xBCu);
  EXPECT_EQ(run(Op::Bfi, {IlDst(0, il::kMaskX), IlSrc(1), IlSrc(1, 0x1111), IlSrc(0), IlSrc(2)})[0], 0xA01Du);

  EXPECT_EQ(run(Op::Mov, {IlDst(0), IlSrc(3, 0x5248)}), Floats(2, 0, 4, 1));
  EXPECT_EQ(run(Op::Mov, {IlDst(0), IlSrc(3, kIdentity | SrcModifier::kSign(1))}), Floats(-1, 1, 1, 0));
  EXPECT_EQ(run(Op::Mov, {IlDst(0), IlSrc(3, kIdentity | SrcModifier::kDivideBy(kZ))}), Floats(-0.5f, 0.0625f, 4, 0));
  EXPECT_EQ(run(Op::Mov, {IlDst(0, il::kMaskAll, DstModifier::kScale(1) | DstModifier::kSaturate(1)), IlSrc(3)}),
            Floats(0, 0.5f, 1, 0));
  EXPECT_EQ(run(Op::MovC, {IlDst(0, il::kMaskAll, DstModifier::kSaturate(1)), IlSrc(0), IlSrc(3), IlSrc(0)}),
            Floats(0, 0.25f, 1, 0));
  EXPECT_EQ(run(Op::Mov, {IlOperand(il::RegType::Temp, 0, 0b00'11'10'01), IlSrc(1)}), (Vector{8, 0, FloatBits(1), 4}));
}

// Each channel of a destination keeps its value, takes the result, or is written with 0.0 or 1.0; a clamp applies to
// the result alone.
TEST(Translate, EachDestinationChannelKeepsTakesTheResultOrIsWrittenWithZeroOrOne) {
  using il::ChannelWrite;
  const auto modifier = [](std::array<ChannelWrite, 4> writes, bool saturates) {
    il::DstModifier dst;
    for (const u32 c : kAllChannels) dst.SetWrite(c, writes[c]);
    dst.SetSaturate(saturates);
    return dst.Word();
  };
  using enum ChannelWrite;
  const Temps temps = {{0, Floats(7, 7, 7, 7)}, {1, Floats(3, 0.5f, -2, 4)}};
  for (const Op op : {Op::Mov, Op::Add}) {
    SCOPED_TRACE(u32(op));
    const auto run = [&](u32 bits) {
      const IlWords dst = IlOperand(il::RegType::Temp, 0, bits);
      const IlBuilder program =
          op == Op::Add ? IlBuilder().Add(op, {dst, IlSrc(1), IlSrc(1)}) : IlBuilder().Add(op, {dst, IlSrc(1)});
      return RunProgram(program, temps)[0];
    };
    const float y = op == Op::Add ? 1 : 0.5f;
    EXPECT_EQ(run(modifier({Skip, Result, Zero, One}, false)), Floats(7, y, 0, 1));
    EXPECT_EQ(run(modifier({Result, Result, Zero, One}, true)), Floats(1, y, 0, 1));
    EXPECT_EQ(run(modifier({One, Zero, Result, Skip}, true)), Floats(1, 0, 0, 7));
  }
}

// What each source modifier does, alone and combined, on v = (-2, 0.25, 4, 0.5): the rescales come first, then the
// absolute value, the negation and the clamp.
TEST(Translate, SourceModifiers) {
  using il::SrcModifier;
  constexpr u32 kV = 0x3210, kNegateXZ = SrcModifier::Negate(kX)(1) | SrcModifier::Negate(kZ)(1);
  struct Case {
    const char* name;
    u32 modifier;
    Vector expected;
  };
  const Case cases[] = {
      {"invert", kV | SrcModifier::kInvert(1), Floats(3, 0.75f, -3, 0.5f)},
      {"bias", kV | SrcModifier::kBias(1), Floats(-2.5f, -0.25f, 3.5f, 0)},
      {"times two", kV | SrcModifier::kTimesTwo(1), Floats(-4, 0.5f, 8, 1)},
      {"signed scale", kV | SrcModifier::kBias(1) | SrcModifier::kTimesTwo(1), Floats(-5, -0.5f, 7, 0)},
      {"absolute", kV | SrcModifier::kAbs(1), Floats(2, 0.25f, 4, 0.5f)},
      {"absolute of inverted", kV | SrcModifier::kInvert(1) | SrcModifier::kAbs(1), Floats(3, 0.75f, 3, 0.5f)},
      {"negated inverted", kV | SrcModifier::kInvert(1) | SrcModifier::kNegateAll, Floats(-3, -0.75f, 3, -0.5f)},
      {"some negated", kV | kNegateXZ, Floats(2, 0.25f, -4, 0.5f)},
      {"some negated absolute", kV | kNegateXZ | SrcModifier::kAbs(1), Floats(-2, 0.25f, -4, 0.5f)},
      {"clamped", kV | SrcModifier::kClamp(1), Floats(0, 0.25f, 1, 0.5f)},
      {"some negated clamped", kV | kNegateXZ | SrcModifier::kClamp(1), Floats(1, 0.25f, 0, 0.5f)},
      {"divided by w", kV | SrcModifier::kDivideBy(kW), Floats(-4, 0.5f, 8, 0.5f)},
      {"divided by y", kV | SrcModifier::kDivideBy(kY), Floats(-8, 0.25f, 4, 0.5f)},
      {"constants negated", 0x5240 | SrcModifier::kNegateAll, Floats(2, -0.0f, -4, -1)},
      {"constants of the same selector", 0x5555, Floats(1, 1, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Temps temps = {{4, Floats(-2, 0.25f, 4, 0.5f)}};
    EXPECT_EQ(RunProgram(IlBuilder().Add(Op::Mov, {IlDst(0), IlSrc(4, c.modifier)}), temps)[0], c.expected);
  }

  // An integer is negated as an integer, in the channels that ask for it.
  const Temps integers = {{0, {1, 2, 3, 4}}, {1, {8, 4, 0, 5}}};
  const u32 someNegated = kV | SrcModifier::Negate(kX)(1) | SrcModifier::Negate(kW)(1);
  EXPECT_EQ(RunProgram(IlBuilder().Add(Op::IAdd, {IlDst(2), IlSrc(1, someNegated), IlSrc(0)}), integers)[2],
            (Vector{-7u, 6, 3, -1u}));

  // A double has one sign, and takes it from the negation of its high half.
  const SymbolInterpreter::Model doubleMove = [](const SCInst* inst,
                                                 SymbolInterpreter& interpreter) -> std::optional<Vector> {
    if (!inst->Is(IrOp::DMov)) return std::nullopt;
    const u32 sign = inst->Operand(1).neg ? 1u << 31 : 0;
    const u32 low = interpreter.Read(inst, 1, kX) ^ sign, high = interpreter.Read(inst, 1, kY);
    return Vector{low, high, low, high};
  };
  const Vector value = {0, 0x3FF80000, 0, 0x3FF80000};
  const auto negateDouble = [&](u32 negated) {
    TestCompiler compiler;
    const IlBuilder program = IlBuilder().Add(Op::DMov, {IlDst(2), IlSrc(3, kV | negated)});
    EXPECT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None);
    return SymbolInterpreter({{3, value}}, doubleMove).Run(compiler->Unit())[2];
  };
  EXPECT_EQ(negateDouble(SrcModifier::Negate(kY)(1)), (Vector{0, 0xBFF80000, 0, 0xBFF80000}));
  EXPECT_EQ(negateDouble(SrcModifier::Negate(kX)(1) | SrcModifier::Negate(kZ)(1)), value);
}

// A thread group's id has three channels: a read of w takes the channel that the position before it reads.
// The opcodes whose sources take one negate for all channels, and those whose sources are negated as integers, by
// their numbers.
TEST(Translate, TheOpcodesThatNegateAsAWholeOrAsIntegers) {
  const auto opcodes = [](std::initializer_list<std::pair<u32, u32>> ranges) {
    std::vector<u32> numbers;
    for (const auto& [first, last] : ranges) {
      for (u32 number = first; number <= last; ++number) numbers.push_back(number);
    }
    return numbers;
  };
  const std::vector<u32> single = opcodes({{191, 194},
                                           {197, 198},
                                           {203, 206},
                                           {208, 208},
                                           {322, 323},
                                           {340, 344},
                                           {441, 444},
                                           {459, 459},
                                           {553, 553},
                                           {568, 569},
                                           {670, 671}});
  const std::vector<u32> integer = opcodes(
      {{142, 167}, {170, 171}, {297, 298}, {387, 388}, {392, 393}, {425, 426}, {445, 446}, {570, 571}, {613, 632}});
  for (u32 number = 0; number < 904; ++number) {
    const auto op = il::Opcode(number);
    for (const u32 source : {0u, 1u, 2u}) {
      const bool isSingle = std::ranges::count(single, number) != 0 || (number == 196 && source == 0);
      const bool isInteger = std::ranges::count(integer, number) != 0 || (number == 196 && source == 1);
      EXPECT_EQ(UsesSingleSrcNegate(op, source), isSingle) << number << " source " << source;
      EXPECT_EQ(NegatesAsInteger(op, source), isInteger) << number << " source " << source;
    }
  }
}

TEST(Translate, AGroupIdReadInWTakesTheChannelBeforeIt) {
  struct Case {
    u32 modifier;
    Swizzle read;
  };
  for (const auto& [modifier, read] : {Case{0x1330, Swizzle(kX, kX, kX, kY)}, Case{0x3333, Swizzle(kX, kX, kX, kX)},
                                       Case{0x3210, Swizzle(kX, kY, kZ, kZ)}}) {
    TestCompiler compiler;
    const IlBuilder program = IlBuilder().Add(Op::Mov, {IlDst(0), IlOperand(il::RegType::ThreadGroupId, 0, modifier)});
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
    const SCInst* move = nullptr;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (inst->Is(IrOp::Mov) && inst->DstType() == RegType::Temp && inst->Dst().regNum == 0) move = inst;
      }
    }
    ASSERT_NE(move, nullptr) << PrintUnit(compiler->Unit());
    EXPECT_EQ(move->GetSwizzle(1), read) << std::hex << modifier << PrintUnit(compiler->Unit());
  }
}

// Where some selector is a constant, the move of the constants also writes the group id's w, whatever w selects.
TEST(Translate, AGroupIdWithConstantSelectorsTakesWFromTheConstants) {
  for (const u32 modifier : {0x3410u, 0x0510u}) {
    TestCompiler compiler;
    const IlBuilder program = IlBuilder().Add(Op::Mov, {IlDst(0), IlOperand(il::RegType::ThreadGroupId, 0, modifier)});
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
    ChannelSet copied, constant;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (!inst->Is(IrOp::Mov) || inst->DstType() != RegType::Temp || inst->Dst().regNum >= 0) continue;
        (inst->Operand(1).symbol && inst->Operand(1).symbol->IsLimited() ? constant : copied) = inst->WrittenChannels();
      }
    }
    EXPECT_EQ(copied, kChannelsXY) << std::hex << modifier << PrintUnit(compiler->Unit());
    EXPECT_EQ(constant, kChannelsZW) << std::hex << modifier << PrintUnit(compiler->Unit());
  }
}

// A result scale, a clamp and the constant channels of a destination, in that order.
TEST(Translate, DestinationModifiers) {
  using il::DstModifier;
  constexpr u32 kZeroInY = 0b01'01'10'01, kOneInZNoW = 0b00'11'01'01;
  struct Case {
    const char* name;
    u32 modifier;
    Vector expected;
  };
  // The destination starts as 7s; v = (-2, 0.25, 4, 0.5).
  const u32 seven = FloatBits(7);
  const Case cases[] = {
      {"times 4", 0x55 | DstModifier::kScale(2), Floats(-8, 1, 16, 2)},
      {"times 8", 0x55 | DstModifier::kScale(3), Floats(-16, 2, 32, 4)},
      {"halved", 0x55 | DstModifier::kScale(4), Floats(-1, 0.125f, 2, 0.25f)},
      {"quartered", 0x55 | DstModifier::kScale(5), Floats(-0.5f, 0.0625f, 1, 0.125f)},
      {"eighths", 0x55 | DstModifier::kScale(6), Floats(-0.25f, 0.03125f, 0.5f, 0.0625f)},
      {"scaled then clamped", 0x55 | DstModifier::kScale(6) | DstModifier::kSaturate(1),
       Floats(0, 0.03125f, 0.5f, 0.0625f)},
      {"zero in y", kZeroInY, Floats(-2, 0, 4, 0.5f)},
      {"one in z, w kept", kOneInZNoW | DstModifier::kSaturate(1), {0, FloatBits(0.25f), FloatBits(1), seven}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Temps temps = {{0, {seven, seven, seven, seven}}, {4, Floats(-2, 0.25f, 4, 0.5f)}};
    const IlWords dst = IlOperand(il::RegType::Temp, 0, c.modifier);
    EXPECT_EQ(RunProgram(IlBuilder().Add(Op::Mov, {dst, IlSrc(4)}), temps)[0], c.expected);
  }
}

// Every opcode of the language goes to its translator by its category; the table is the scalar/vector chips'. The
// earlier chips' differences lie in the translators, which refuse by name what those chips cannot do.
TEST(Translate, EachOpcodeGoesToTheTranslatorOfItsCategory) {
  using enum il::Category;
  struct Row {
    il::Category category;
    std::vector<std::pair<u32, u32>> ranges;
  };
  // clang-format off
  const Row rows[] = {
      {Declaration, {{20, 29}, {79, 79}, {118, 122}, {124, 126}, {128, 128}, {202, 202}, {209, 209}, {212, 215},
                     {221, 223}, {230, 230}, {258, 259}, {262, 263}, {302, 303}, {309, 312}, {348, 349}, {352, 352},
                     {354, 355}, {423, 424}, {468, 469}, {633, 640}, {703, 703}}},
      {Compound, {{8, 8}, {43, 43}, {50, 50}, {66, 67}, {83, 83}, {110, 110}, {114, 115}, {129, 129}, {132, 133},
                  {135, 135}, {200, 200}, {207, 207}, {211, 211}, {218, 218}, {260, 261}, {289, 291}, {305, 305},
                  {313, 316}, {318, 318}, {337, 339}, {353, 353}, {460, 460}, {470, 472}, {641, 643}, {660, 660},
                  {736, 738}, {744, 744}, {800, 800}}},
      {Ignored, {{0, 0}, {30, 30}, {45, 45}, {77, 77}, {90, 90}, {98, 98}, {100, 100}, {123, 123}, {127, 127},
                 {190, 190}, {473, 478}, {557, 559}, {655, 655}, {691, 691}, {696, 696}, {698, 698}, {745, 746}}},
      {Stream, {{9, 9}, {15, 15}, {40, 40}, {103, 104}, {116, 117}, {210, 210}, {345, 347}, {792, 793}, {799, 799}}},
      {Alu, {{3, 3}, {14, 14}, {34, 35}, {37, 38}, {48, 48}, {54, 54}, {64, 65}, {68, 68}, {71, 71}, {73, 73},
             {99, 99}, {142, 145}, {147, 148}, {151, 152}, {155, 158}, {162, 163}, {165, 165}, {172, 172},
             {174, 174}, {176, 176}, {179, 183}, {192, 193}, {195, 196}, {198, 198}, {203, 205}, {208, 208},
             {295, 295}, {297, 298}, {301, 301}, {322, 324}, {326, 334}, {340, 340}, {387, 389}, {392, 393},
             {408, 411}, {414, 414}, {416, 419}, {422, 422}, {425, 426}, {436, 438}, {449, 457}, {463, 467},
             {479, 479}, {481, 485}, {548, 549}, {552, 552}, {554, 556}, {560, 563}, {578, 582}, {584, 586},
             {591, 597}, {599, 600}, {602, 606}, {610, 610}, {615, 625}, {627, 627}, {629, 632}, {652, 652},
             {657, 659}, {661, 662}, {673, 673}, {676, 681}, {688, 689}, {694, 695}, {697, 697}, {704, 704},
             {710, 710}, {739, 743}, {748, 749}, {752, 769}, {771, 782}}},
      {Escape, {{69, 69}}},
      {ChannelAlu, {{149, 150}, {159, 160}, {166, 171}, {175, 175}, {177, 177}, {184, 184}, {187, 187}, {325, 325},
                    {350, 350}, {433, 435}, {439, 448}, {551, 551}, {587, 590}, {607, 608}, {611, 614}, {663, 663},
                    {670, 672}, {674, 674}}},
      {Resource, {{224, 229}, {231, 255}, {390, 391}, {394, 395}, {402, 407}, {675, 675}, {699, 700}, {705, 709}}},
  };
  // clang-format on
  std::vector<std::optional<il::Category>> expected(il::kOpcodeCount);
  for (const Row& row : rows) {
    for (const auto& [first, last] : row.ranges) {
      for (u32 number = first; number <= last; ++number) expected[number] = row.category;
    }
  }
  // What no row names is an expansion.
  for (u32 number = 0; number < il::kOpcodeCount; ++number) {
    EXPECT_EQ(il::GetInfo(Op(number)).category, expected[number].value_or(Expansion)) << number;
  }
}

TEST(Translate, EveryArithmeticOpcodeGivesSoundIr) {
  for (u32 number = 0; number < il::kOpcodeCount; ++number) {
    const il::OpcodeInfo& info = il::GetInfo(Op(number));
    if (info.category != il::Category::Alu && info.category != il::Category::ChannelAlu) continue;
    IlWords operands = IlDst(0, il::kMaskZ | il::kMaskW, il::DstModifier::kSaturate(1));
    operands.insert(operands.end(), info.sources, il::OperandToken(il::RegType::Temp, 1).Word());
    TestCompiler compiler(16, SCStage::Pixel);
    EXPECT_EQ(compiler.RunThrough(IlBuilder(SCStage::Pixel).Add(Op(number), {operands}).Finish(), "MarkInputSymbols"),
              SCError::None)
        << info.name << ": " << compiler->LastFailure();
  }
}

// The earlier generations compute a few arithmetic instructions with opcodes of their own, and narrow floats to halves
// a channel at a time, where the later generations make one instruction.
TEST(Translate, TheEarlierGenerationsHaveArithmeticRowsOfTheirOwn) {
  constexpr u32 kXZW = il::kMaskX | il::kMaskZ | il::kMaskW;
  struct Case {
    Op opcode;
    u32 mask, sources;
    IrOp later, earlier;
    std::vector<u32> earlierMasks;  // The channels that each instruction of the earlier generations' opcode computes.
  };
  const Case cases[] = {
      {Op::AddU32, il::kMaskAll, 2, IrOp::UAdd, IrOp::IAdd, {il::kMaskAll}},
      {Op::SubU32, il::kMaskAll, 2, IrOp::USub, IrOp::ISub, {il::kMaskAll}},
      {Op::F32ToF16, kXZW, 1, IrOp::FToHTowardZero, IrOp::FToHTowardZero, {il::kMaskX, il::kMaskZ, il::kMaskW}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(il::GetInfo(c.opcode).name);
    IlWords operands = IlDst(0, c.mask);
    for (u32 i = 0; i < c.sources; ++i) {
      const IlWords src = IlSrc(1 + i);
      operands.insert(operands.end(), src.begin(), src.end());
    }
    const auto masksOf = [&](u32 generation, IrOp op) {
      TestCompiler compiler(generation, SCStage::Pixel);
      EXPECT_EQ(compiler.RunThrough(IlBuilder(SCStage::Pixel).Add(c.opcode, {operands}).Finish(), "TranslateProgram"),
                SCError::None)
          << compiler->LastFailure();
      std::vector<u32> masks;
      for (const SCBlock* const block : compiler->Unit().Blocks()) {
        for (const SCInst* const inst : block->Insts()) {
          if (inst->Is(op)) masks.push_back(inst->mask.Computed().Bits());
        }
      }
      return masks;
    };
    EXPECT_EQ(masksOf(16, c.later), std::vector<u32>{c.mask});
    EXPECT_EQ(masksOf(1, c.earlier), c.earlierMasks);
    EXPECT_EQ(masksOf(6, c.earlier), c.earlierMasks);
  }

  // The signed operations give the unsigned results.
  const Temps temps = {{1, {8, 4, 0, 0xFFFFFFFF}}, {2, {3, 5, 1, 2}}};
  TestCompiler add(1, SCStage::Pixel), sub(1, SCStage::Pixel);
  EXPECT_EQ(RunProgram(add, IlBuilder(SCStage::Pixel).Add(Op::AddU32, {IlDst(0), IlSrc(1), IlSrc(2)}), temps,
                       "TranslateProgram")
                .at(0),
            (Vector{11, 9, 1, 1}));
  EXPECT_EQ(RunProgram(sub, IlBuilder(SCStage::Pixel).Add(Op::SubU32, {IlDst(0), IlSrc(1), IlSrc(2)}), temps,
                       "TranslateProgram")
                .at(0),
            (Vector{5, -1u, -1u, 0xFFFFFFFD}));
}

// A move into y of the stencil reference is the stencil operation on the scalar/vector chips: an output of its own,
// numbered as the register read. The earlier chips export the reference register whole, y included.
TEST(Translate, AMoveIntoTheStencilYIsTheStencilOperationOnlyOnTheScalarVectorChips) {
  il::DstModifier mask;
  mask.SetWriteMask(il::kMaskX | il::kMaskY);
  const IlBuilder program =
      IlBuilder(SCStage::Pixel).Add(Op::Mov, {IlOperand(il::RegType::StencilRef, 0, mask.Word()), IlSrc(3)});
  for (const u32 generation : {6u, 16u}) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Pixel);
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
    std::vector<const SCInst*> operation;
    std::vector<ChannelSet> moved;  // the channels of each move of the program's value
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (inst->DstType() == RegType::StencilOp) operation.push_back(inst);
        if (inst->Is(IrOp::Mov)) moved.push_back(inst->WrittenChannels());
      }
    }
    if (generation == 6) {
      EXPECT_TRUE(operation.empty()) << PrintUnit(compiler->Unit());
      EXPECT_EQ(moved, std::vector<ChannelSet>{kChannelsXY});
      continue;
    }
    ASSERT_EQ(operation.size(), 1u) << PrintUnit(compiler->Unit());
    EXPECT_EQ(operation[0]->GetDstSymbol()->Number(), 3);
    EXPECT_EQ(operation[0]->WrittenChannels(), ChannelSet::Of(kY));
    EXPECT_THAT(moved, ::testing::UnorderedElementsAre(ChannelSet::Of(kY), kChannelsX));
  }
}

// A move of the timer reads it in a block of its own, on every road. The earlier generations' other arithmetic takes
// the register as it is, where no read of the clock is made; the scalar/vector generations have no register for it,
// so there every instruction reads it in a block of its own, and the program compiles on both.
TEST(Translate, OnlyAMoveOfTheTimerReadsItInABlockOfItsOwnWhereArithmeticCanReadIt) {
  const IlWords timer = IlOperand(il::RegType::CycleCounter, 0, il::SrcModifier().Word());
  struct Case {
    u32 generation;
    Op op;
    bool readsClock;
  };
  for (const Case& c :
       {Case{6, Op::Mov, true}, Case{6, Op::IAdd, false}, Case{16, Op::Mov, true}, Case{16, Op::IAdd, true}}) {
    SCOPED_TRACE(testing::Message() << "generation " << c.generation << ", " << il::GetInfo(c.op).name);
    const IlWords output = IlOperand(il::RegType::Output, 0, IlDst(0)[1]);
    IlBuilder program(SCStage::Pixel);
    program.Add(Op::DclOutput, {output}, u32(il::Usage::Color));
    if (c.op == Op::Mov)
      program.Add(c.op, {output, timer});
    else
      program.Add(c.op, {output, timer, IlSrc(1)});
    TestCompiler compiler(c.generation, SCStage::Pixel);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = 64;
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
    u32 barriers = 0, clockReads = 0, timerReaders = 0;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      barriers += block->IsBarrier();
      for (const SCInst* const inst : block->Insts()) {
        clockReads += inst->Is(IrOp::ReadClock);
        bool readsTimer = false;
        for (u32 k = 1; k <= inst->numSrcs; ++k) readsTimer |= inst->GetSrcType(k) == RegType::Timer;
        timerReaders += readsTimer && !inst->Is(IrOp::ReadClock);
      }
    }
    EXPECT_EQ(barriers, c.readsClock ? 1u : 0u) << PrintUnit(compiler->Unit());
    EXPECT_EQ(clockReads, c.readsClock ? 1u : 0u);
    EXPECT_EQ(timerReaders, c.readsClock ? 0u : 1u);
    EXPECT_EQ(compiler->Unit().barrierCount, barriers);
    EXPECT_EQ(compiler.Compile(program.Finish()), SCResultCode::Ok) << compiler->LastFailure();
  }
}

// The products of 24-bit integers have no form on the earlier generations, and are refused by name there.
TEST(Translate, ProductsOf24BitIntegersAreTheLaterGenerationsOwn) {
  for (const Op opcode : {Op::IMad24, Op::IMul24, Op::IMulHigh24}) {
    SCOPED_TRACE(il::GetInfo(opcode).name);
    const u32 sources = opcode == Op::IMad24 ? 3 : 2;
    IlBuilder program(SCStage::Pixel);
    if (sources == 3) {
      program.Add(opcode, {IlDst(0), IlSrc(1), IlSrc(2), IlSrc(3)});
    } else {
      program.Add(opcode, {IlDst(0), IlSrc(1), IlSrc(2)});
    }
    for (const u32 generation : {1u, 6u, 14u}) {
      TestCompiler compiler(generation, SCStage::Pixel);
      const SCError expected = generation <= 6 ? SCError::Unsupported : SCError::None;
      EXPECT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), expected) << generation;
    }
  }
}

// Three operations have rows only in the earlier generations' table; the later generations expand them, and know no
// expansion of them.
TEST(Translate, ThreeOperationsAreArithmeticOnlyOnTheEarlierGenerations) {
  struct Case {
    Op opcode;
    u32 sources;
    IrOp irOpcode;
  };
  for (const Case& c :
       {Case{Op::Op191, 1, IrOp::Op358}, Case{Op::Op335, 3, IrOp::Op452}, Case{Op::Op336, 1, IrOp::Op455}}) {
    SCOPED_TRACE(il::GetInfo(c.opcode).name);
    IlWords operands = IlDst(0);
    for (u32 i = 0; i < c.sources; ++i) {
      const IlWords src = IlSrc(1 + i);
      operands.insert(operands.end(), src.begin(), src.end());
    }
    const IlWords program = IlBuilder(SCStage::Pixel).Add(c.opcode, {operands}).Finish();
    for (const u32 generation : {1u, 6u, 16u}) {
      SCOPED_TRACE(generation);
      TestCompiler compiler(generation, SCStage::Pixel);
      if (generation == 16) {
        EXPECT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::Unsupported);
        continue;
      }
      ASSERT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
      std::vector<const SCInst*> found;
      for (const SCBlock* const block : compiler->Unit().Blocks()) {
        for (const SCInst* const inst : block->Insts()) {
          if (inst->Is(c.irOpcode)) found.push_back(inst);
        }
      }
      ASSERT_EQ(found.size(), 1u) << PrintUnit(compiler->Unit());
      EXPECT_EQ(found[0]->numSrcs, c.sources);
    }
  }
}

// The later generations' not-equal of doubles is an opcode of the earlier generations' own there.
TEST(Translate, TheEarlierGenerationsCompareDoublesForNotEqualWithAnOpcodeOfTheirOwn) {
  const IlWords program =
      IlBuilder(SCStage::Pixel).Add(Op::DNe, {IlDst(0, il::kMaskX), IlSrc(1, 0x1010), IlSrc(2, 0x1010)}).Finish();
  for (const auto& [generation, expected] :
       {std::pair{1u, IrOp::DCompare366}, {6u, IrOp::DCompare366}, {14u, IrOp::DNe}}) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Pixel);
    ASSERT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
    std::vector<IrOp> compares;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (InfoOf(inst->Opcode()).category == OpCategory::Double) compares.push_back(inst->Opcode());
      }
    }
    EXPECT_EQ(compares, std::vector<IrOp>{expected}) << PrintUnit(compiler->Unit());
  }
}

// The earlier generations' table keeps its own categories for the rows that are arithmetic in either table: most of
// the later table's rows are arithmetic there too, some are expansions, which compute what the later row's
// instruction does, and the rest are no instruction of these generations.
TEST(Translate, TheEarlierGenerationsTableGivesTheArithmeticRowsCategoriesOfItsOwn) {
  using enum il::Category;
  // clang-format off
  const std::vector<std::pair<u32, u32>> earlierAlu = {
      {3, 3}, {14, 14}, {34, 35}, {37, 38}, {48, 48}, {54, 54}, {64, 65}, {68, 68}, {71, 71}, {73, 73}, {99, 99},
      {142, 145}, {147, 148}, {151, 152}, {155, 155}, {162, 163}, {165, 165}, {172, 172}, {174, 174}, {176, 176},
      {179, 183}, {191, 193}, {195, 196}, {198, 198}, {203, 203}, {295, 295}, {297, 298}, {301, 301}, {322, 323},
      {326, 336}, {340, 340}, {387, 389}, {392, 393}, {425, 426}, {484, 485}, {552, 552}, {741, 742}};
  const std::vector<std::pair<u32, u32>> earlierChannelAlu = {
      {149, 150}, {166, 171}, {175, 175}, {177, 177}, {184, 184}, {187, 187}, {324, 325}, {350, 350}, {433, 435},
      {447, 448}};
  const std::vector<std::pair<u32, u32>> earlierExpansion = {
      {156, 160}, {204, 205}, {208, 208}, {408, 411}, {414, 414}, {416, 419}, {422, 422}, {436, 437}, {443, 446},
      {463, 467}, {551, 551}};
  // clang-format on
  std::vector<std::optional<il::Category>> earlier(il::kOpcodeCount);
  for (const auto& [ranges, category] :
       {std::pair{&earlierAlu, Alu}, {&earlierChannelAlu, ChannelAlu}, {&earlierExpansion, Expansion}}) {
    for (const auto& [first, last] : *ranges) {
      for (u32 number = first; number <= last; ++number) earlier[number] = category;
    }
  }
  u32 refused = 0;
  for (u32 number = 0; number < il::kOpcodeCount; ++number) {
    const il::OpcodeInfo& info = il::GetInfo(Op(number));
    const bool laterAlu = info.category == Alu || info.category == ChannelAlu;
    if (!laterAlu && !earlier[number]) continue;
    SCOPED_TRACE(info.name);
    IlWords operands = IlDst(0, il::kMaskX | il::kMaskZ);
    for (u32 i = 0; i < info.sources; ++i) {
      const IlWords src = IlSrc(1 + i);
      operands.insert(operands.end(), src.begin(), src.end());
    }
    TestCompiler compiler(6, SCStage::Pixel);
    const SCError error =
        compiler.RunThrough(IlBuilder(SCStage::Pixel).Add(Op(number), {operands}).Finish(), "TranslateProgram");
    const bool isRefusedByTable =
        error == SCError::Unsupported &&
        std::string(compiler->LastFailure()).find("no instruction of the earlier") != std::string::npos;
    EXPECT_EQ(isRefusedByTable, !earlier[number]) << compiler->LastFailure();
    if (!earlier[number]) {
      ++refused;
      continue;
    }
    // The 24-bit products are refused by the target; everything else has its instruction, computed channel by channel
    // where the row is, or where the later row that the expansion follows is.
    if (IsOneOf(number, 392u, 393u, 425u)) {
      EXPECT_EQ(error, SCError::Unsupported);
      continue;
    }
    ASSERT_EQ(error, SCError::None) << compiler->LastFailure();
    const SCInst* first = nullptr;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) first = first ? first : inst;
    }
    ASSERT_NE(first, nullptr);
    const bool splits =
        InfoOf(first->Opcode()).category != OpCategory::Double &&
        (earlier[number] == ChannelAlu || (earlier[number] == Expansion && info.category == ChannelAlu));
    u32 instructions = 0;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) instructions += inst->Is(first->Opcode());
    }
    EXPECT_EQ(instructions, splits ? 2u : 1u) << PrintUnit(compiler->Unit());
  }
  // 136 of the later table's arithmetic rows are no instruction of the earlier generations.
  EXPECT_EQ(refused, 136u);
}

// An arithmetic row's control bit asks for the form in which zero times infinity is not a number; the instruction
// gets it where the shader's float results are kept exact, whatever a precise prefix marks.
TEST(Translate, TheIeeeFormOfAnArithmeticRowFollowsTheShadersFloatRules) {
  struct Row {
    Op opcode;
    u32 sources;
    IrOp legacy, ieee;
  };
  const Row rows[] = {{Op::Dp3, 2, IrOp::Dot3Legacy, IrOp::Dot3}, {Op::Dp4, 2, IrOp::Dot4Legacy, IrOp::Dot4},
                      {Op::Mad, 3, IrOp::FMadLegacy, IrOp::FMad}, {Op::Max, 2, IrOp::FMaxLegacy, IrOp::FMax},
                      {Op::Min, 2, IrOp::FMinLegacy, IrOp::FMin}, {Op::Mul, 2, IrOp::FMulLegacy, IrOp::FMul}};
  struct Setting {
    const char* name;
    u32 control;
    bool nonIeee, honoursRefactoring, allowsRefactoring, precise;
    bool givesIeee;
  };
  const Setting settings[] = {
      {"no request", 0, false, false, false, false, false},
      {"requested", il::alu::kIeee, false, false, false, false, true},
      {"requested, refactoring allowed but not honoured", il::alu::kIeee, false, false, true, false, true},
      {"requested under non-IEEE math", il::alu::kIeee, true, false, false, false, false},
      {"requested, refactoring allowed and honoured", il::alu::kIeee, false, true, true, false, false},
      {"requested, refactoring allowed and honoured, precise", il::alu::kIeee, false, true, true, true, false},
  };
  for (const Row& row : rows) {
    for (const Setting& setting : settings) {
      SCOPED_TRACE(testing::Message() << il::GetInfo(row.opcode).name << ", " << setting.name);
      IlWords operands = IlDst(0);
      for (u32 i = 0; i < row.sources; ++i) {
        const IlWords src = IlSrc(1 + i);
        operands.insert(operands.end(), src.begin(), src.end());
      }
      IlBuilder program;
      if (setting.allowsRefactoring) program.Add(Op::DclGlobalFlags, {}, 1);
      if (setting.precise) program.Add(Op::Precise, {}, il::kMaskAll);
      program.Add(row.opcode, {operands}, setting.control);
      TestCompiler compiler;
      if (setting.nonIeee) compiler.Enable(Option::NonIeeeMath);
      if (setting.honoursRefactoring) compiler.Enable(Option::HonourRefactoringFlag);
      ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
      std::vector<IrOp> made;
      for (const SCBlock* const block : compiler->Unit().Blocks()) {
        for (const SCInst* const inst : block->Insts()) {
          if (inst->Is(row.legacy, row.ieee)) made.push_back(inst->Opcode());
        }
      }
      EXPECT_EQ(made, std::vector<IrOp>{setting.givesIeee ? row.ieee : row.legacy});
    }
  }
}

// The unit notes that the program holds opcode 82, whose expansion is not known here and is refused.
TEST(Translate, OpcodeEightyTwoIsNotedAndRefused) {
  IlBuilder program(SCStage::Pixel);
  program.Add(Op::Op82, {});
  for (const u32 generation : {1u, 14u}) {
    TestCompiler compiler(generation, SCStage::Pixel);
    EXPECT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::Unsupported) << generation;
    EXPECT_TRUE(compiler->Unit().Has(UnitFlag::UsesOp82)) << generation;
  }
}

// Most chips take their angle in turns, the earlier generations 1 to 4 in radians. Each channel is the cosine (or
// sine) of the channel that the swizzle puts there.
TEST(Translate, CosinesAreOfRadiansChannelByChannel) {
  constexpr float kPi = 3.14159265f;
  const Temps temps = {{0, Floats(0, kPi, kPi / 2, 2 * kPi)}};
  const struct {
    Op opcode;
    std::array<float, 4> expected;
  } cases[] = {{Op::Cos, {1, 0, -1, 1}}, {Op::CosScalar, {1, 0, -1, 1}}, {Op::Sin, {0, 1, 0, 0}}};
  for (const u32 generation : {1u, 6u, 14u}) {
    for (const auto& [opcode, expected] : cases) {
      SCOPED_TRACE(testing::Message() << il::GetInfo(opcode).name << " on generation " << generation);
      TestCompiler compiler(generation, SCStage::Pixel);
      const IlBuilder program = IlBuilder(SCStage::Pixel).Add(opcode, {IlDst(1), IlSrc(0, 0x0123)});
      const Vector result = RunProgram(compiler, program, temps, "TranslateProgram")[1];
      for (const u32 channel : kAllChannels) EXPECT_NEAR(FloatFromBits(result[channel]), expected[channel], 1e-5f);
    }
  }
}

TEST(Translate, SaturatedWriteToAnArrayIsStored) {
  const IlWords element = IlOperand(il::RegType::IndexableTemp, 0, 1 | il::DstModifier::kSaturate(1));
  const IlWords program = IlBuilder().Add(Op::MovC, {element, IlSrc(0), IlSrc(1), IlSrc(2)}).Finish();
  TestCompiler compiler;
  ASSERT_EQ(compiler.RunThrough(program, "CreateShaderUnit"), SCError::None);
  compiler->Unit().EnsureRegister(0);
  TranslateProgram(compiler);

  const SCInst* value = compiler->Unit().symbols.Find(RegType::Array, 0)->GetFirstDef();
  EXPECT_TRUE(value->Is(IrOp::StoreArray));
  while (value && !value->Has(InstFlag::Clamp)) value = value->Prev();
  EXPECT_NE(value, nullptr);
}

// The channels that the precise prefix names are computed by an instruction of their own.
TEST(Translate, PrecisePrefixMarksItsChannels) {
  constexpr u32 kXZ = il::kMaskX | il::kMaskZ;
  constexpr u32 kSwapXY = 0x3201;
  const Temps temps = {{0, Floats(1, 2, 3, 4)}, {1, Floats(10, 20, 30, 40)}};
  struct Case {
    const char* name;
    Op opcode;
    IrOp irOpcode;
    IlWords dst, a, b;
    u32 marked;
    std::vector<u32> preciseMasks, plainMasks;  // Computed channels of the instructions that write r0.
    Vector result;
  };
  const Case cases[] = {
      {"some channels",
       Op::Add,
       IrOp::FAdd,
       IlDst(0, 0b0111),
       IlSrc(0),
       IlSrc(1),
       kXZ,
       {kXZ},
       {il::kMaskY},
       Floats(11, 22, 33, 4)},
      {"all channels",
       Op::Mul,
       IrOp::FMulLegacy,
       IlDst(0, kXZ),
       IlSrc(0),
       IlSrc(1),
       kXZ,
       {kXZ},
       {},
       Floats(10, 2, 90, 4)},
      // The marked channels are split off even where the instruction computes none of them.
      {"no marked channel written",
       Op::Add,
       IrOp::FAdd,
       IlDst(0, il::kMaskY),
       IlSrc(0),
       IlSrc(1),
       kXZ,
       {0},
       {il::kMaskY},
       Floats(1, 22, 3, 4)},
      {"integers",
       Op::IAdd,
       IrOp::IAdd,
       IlDst(0, 0b0011),
       IlSrc(1),
       IlSrc(1),
       il::kMaskX,
       {0b0011},
       {},
       {2 * FloatBits(10), 2 * FloatBits(20), FloatBits(3), FloatBits(4)}},
      // A copy that wrote x first would change the x that y reads.
      {"reads its destination",
       Op::Add,
       IrOp::FAdd,
       IlDst(0, 0b0011),
       IlSrc(0, kSwapXY),
       IlSrc(1),
       il::kMaskX,
       {0b0011},
       {},
       Floats(12, 21, 3, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IlBuilder program;
    program.Add(Op::DclGlobalFlags, {}, 1).Add(Op::Precise, {}, c.marked).Add(c.opcode, {c.dst, c.a, c.b});
    TestCompiler compiler;
    const Temps result = RunProgram(compiler, program, temps, "TranslateProgram");
    EXPECT_EQ(result.at(0), c.result);
    std::vector<u32> precise, plain;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (!inst->Is(c.irOpcode)) continue;
        (inst->Has(InstFlag::Precise) ? precise : plain).push_back(inst->mask.Computed().Bits());
      }
    }
    EXPECT_EQ(precise, c.preciseMasks);
    EXPECT_EQ(plain, c.plainMasks);
  }
}

// An if reads the first selector of its condition in every channel; one inside another is not outermost, and the
// blocks of both lie at the depth of the loop around them.
TEST(Translate, AnIfTestsTheFirstSelectorAndKnowsWhetherItIsOutermost) {
  IlBuilder program;
  program.Add(Op::Loop).Add(Op::IfNonZero, {IlSrc(1, 0x3201)}).Add(Op::IfNonZero, {IlSrc(2)});
  program.Add(Op::IAdd, {IlDst(0), IlSrc(0), IlSrc(1)}).Add(Op::EndIf).Add(Op::EndIf).Add(Op::Break).Add(Op::EndLoop);
  TestCompiler compiler;
  ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
  std::vector<const SCIfHeaderBlock*> headers;
  for (const SCBlock* const block : compiler->Unit().Blocks()) {
    if (const auto* const header = block->As<SCIfHeaderBlock>()) headers.push_back(header);
  }
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_TRUE(headers[0]->isOutermost);
  EXPECT_FALSE(headers[0]->isLeaf);
  EXPECT_FALSE(headers[1]->isOutermost);
  EXPECT_EQ(headers[0]->condition->Operand(1).swizzle, kYYYY);
  EXPECT_EQ(headers[1]->condition->Operand(1).swizzle, kXXXX);
  for (const SCIfHeaderBlock* const header : headers) {
    for (const SCBlock* const block : std::array<const SCBlock*, 3>{header, header->thenBlock, header->footer}) {
      EXPECT_EQ(block->nestingLevel, 1u);
    }
  }
}

// A precise prefix waits past the instructions that synchronise or load for the one that it is meant for; a call that
// is kept, or an instruction that computes, ends it.
TEST(Translate, PrecisePrefixReachesPastASynchronisation) {
  struct Case {
    const char* name;
    std::function<void(IlBuilder&)> between;
    bool precise;
  };
  const Case cases[] = {
      {"nothing", [](IlBuilder&) {}, true},
      {"a synchronisation",
       [](IlBuilder& b) { b.Add(Op::Sync, {}, il::sync::kThreads(1) >> il::InstToken::kOpcode.count); }, true},
      {"a call", [](IlBuilder& b) { b.Add(Op::Call, {{1}}); }, false},
      {"a load from a declared buffer",
       [](IlBuilder& b) {
         b.Add(Op::DclResourceRaw, {}, 0).Add(Op::RawLoad, {IlDst(3), IlSrc(1)}, 0);
       },
       true},
      {"a load from a buffer that was not declared",
       [](IlBuilder& b) {
         b.Add(Op::RawLoad, {IlDst(3), IlSrc(1)}, 5);
       },
       false},
      {"the declaration of a function body", [](IlBuilder& b) { b.Add(Op::DclFunctionBody, {{1}}); }, false},
      {"an arithmetic instruction",
       [](IlBuilder& b) {
         b.Add(Op::Mov, {IlDst(2), IlSrc(1)});
       },
       false},
      {"a literal's declaration",
       [](IlBuilder& b) {
         b.Add(Op::DclLiteral, {{il::OperandToken(il::RegType::Literal, 7).Word(), 1, 2, 3, 4}});
       },
       true},
      // These declare none of the program's registers.
      {"the constant data",
       [](IlBuilder& b) {
         b.Add(Op::DclConstantBuffer, {{2, 7, 8}}, il::InstToken::kHasFlags(1) >> 16);
       },
       false},
      {"a declaration of no meaning", [](IlBuilder& b) { b.Add(Op::Op79); }, false},
      {"opcodes that the stream hands on with no meaning",
       [](IlBuilder& b) { b.Add(Op::Op345).Add(Op::Op346).Add(Op::Op792).Add(Op::Op793).Add(Op::Op799); }, true},
      {"a range of patch constants",
       [](IlBuilder& b) {
         const auto patchConstant = [](u32 number) {
           return il::OperandToken(il::RegType::PatchConstant, number).Word();
         };
         b.Add(Op::DclIndexRange, {{patchConstant(0), patchConstant(2)}});
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IlBuilder program;
    program.Add(Op::DclGlobalFlags, {}, 1).Add(Op::Precise, {}, il::kMaskX);
    c.between(program);
    program.Add(Op::Add, {IlDst(0, il::kMaskX), IlSrc(1), IlSrc(1)});
    program.Add(Op::EndMain).Add(Op::Label, {{1}}).Add(Op::EndSubroutine);
    TestCompiler compiler;
    compiler.Disable(Option::InlineCalls);
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
    std::vector<bool> precise;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (inst->Is(IrOp::FAdd)) precise.push_back(inst->Has(InstFlag::Precise));
      }
    }
    EXPECT_EQ(precise, std::vector<bool>{c.precise});
  }
}

// A loop that reaches its break on the first pass, past ifs without jumps and whole inner loops, runs once and loses
// its construct; its blocks come one loop level out, and an inner loop names the removed loop's own enclosing loop.
// A loop that a continue or a break in an if may take round again stays.
TEST(Structuring, ALoopThatRunsOnceLosesItsConstruct) {
  struct Case {
    const char* name;
    std::function<void(IlBuilder&)> body;
    u32 loopsLeft;
  };
  const Case cases[] = {
      {"straight into a break",
       [](IlBuilder& b) {
         b.Add(Op::IAdd, {IlDst(0), IlSrc(0), IlSrc(1)}).Add(Op::Break);
       },
       0},
      {"past an if without jumps",
       [](IlBuilder& b) {
         b.Add(Op::IfNonZero, {IlSrc(1)}).Add(Op::IAdd, {IlDst(0), IlSrc(0), IlSrc(1)}).Add(Op::EndIf).Add(Op::Break);
       },
       0},
      {"past an inner loop",
       [](IlBuilder& b) {
         b.Add(Op::Loop).Add(Op::IAdd, {IlDst(0), IlSrc(0), IlSrc(1)}).Add(Op::IGe, {IlDst(3), IlSrc(0), IlSrc(2)});
         b.Add(Op::BreakNonZero, {IlSrc(3)}).Add(Op::EndLoop).Add(Op::Break);
       },
       1},
      {"a break in an if before it",
       [](IlBuilder& b) {
         b.Add(Op::BreakNonZero, {IlSrc(1)}).Add(Op::IAdd, {IlDst(0), IlSrc(0), IlSrc(1)}).Add(Op::Break);
       },
       1},
      {"a continue in an if before it",
       [](IlBuilder& b) {
         b.Add(Op::IAdd, {IlDst(1), IlSrc(1), IlSrc(2)}).Add(Op::ILt, {IlDst(3), IlSrc(1), IlSrc(0)});
         b.Add(Op::ContinueNonZero, {IlSrc(3)}).Add(Op::Break);
       },
       1},
  };
  const Temps temps = {{0, {5, 6, 7, 8}}, {1, {1, 1, 2, 0}}, {2, {7, 9, 9, 9}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IlBuilder program;
    program.Add(Op::Loop);
    c.body(program);
    program.Add(Op::EndLoop);
    TestCompiler translated, structured;
    // Structured first, a break in an if leaves the loop through a flag that the loop's one break tests.
    structured.Disable(Option::StructureLoopBreaks);
    // The program's own registers; structuring adds flags of its own.
    const auto programRegisters = [](Temps all) {
      std::erase_if(all, [](const auto& temp) { return temp.first < 0; });
      return all;
    };
    const Temps expected = programRegisters(RunProgram(translated, program, temps, "TranslateProgram"));
    EXPECT_EQ(programRegisters(RunProgram(structured, program, temps, "RemoveSingleIterationLoops")), expected);
    std::vector<const SCLoopHeaderBlock*> loops;
    for (const SCBlock* const block : structured->Unit().Blocks()) {
      if (const auto* const loop = block->As<SCLoopHeaderBlock>()) loops.push_back(loop);
    }
    ASSERT_EQ(loops.size(), c.loopsLeft) << PrintUnit(structured->Unit());
    for (const SCLoopHeaderBlock* const loop : loops) {
      EXPECT_EQ(loop->enclosingLoop, nullptr);
      EXPECT_EQ(loop->nestingLevel, 0u);
    }
  }
}

// A counted loop whose count the program declares is copied once for each pass, or goes with its body when it never
// runs; too large a body keeps its loop.
TEST(Structuring, ACountedLoopOfAKnownCountIsCopiedForEachPass) {
  struct Case {
    u32 count;
    bool largeBody;
    u32 loopsLeft;
  };
  const IlWords counter{il::OperandToken(il::RegType::IntConst, 0).Word()};
  for (const Case c : {Case{0, false, 0}, Case{3, false, 0}, Case{8, false, 0}, Case{8, true, 1}}) {
    SCOPED_TRACE(c.count);
    IlBuilder program;
    program.Add(Op::DefConst, {counter, {c.count, 0, 1, 0}}).Add(Op::CountedLoop, {counter});
    const u32 adds = c.largeBody ? 600 : 1;
    for (u32 i = 0; i < adds; ++i) program.Add(Op::IAdd, {IlDst(0), IlSrc(0), IlSrc(1)});
    program.Add(Op::EndLoop);
    TestCompiler compiler;
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "UnrollLoops"), SCError::None) << compiler->LastFailure();
    if (c.loopsLeft == 0) {
      const Temps result = SymbolInterpreter({{0, {5, 0, 0, 0}}, {1, {2, 0, 0, 0}}}).Run(compiler->Unit());
      EXPECT_EQ(result.at(0)[kX], 5 + 2 * adds * c.count);
    }
    u32 loops = 0, copies = 0;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      loops += block->IsLoopHeader();
      for (const SCInst* const inst : block->Insts()) copies += inst->Is(IrOp::IAdd);
    }
    EXPECT_EQ(loops, c.loopsLeft) << PrintUnit(compiler->Unit());
    EXPECT_EQ(copies, c.loopsLeft ? adds : adds * c.count);
  }
}

// A repeat loop reads the counter of the loop around it. Once the repeat loop is unrolled, the read stays with that
// loop, whose copies, unrolled in turn, read the constants of their own rounds.
TEST(Structuring, AnUnrolledRepeatLoopLeavesItsCounterReadToTheLoopAroundIt) {
  constexpr u32 kOuterCount = 2, kInnerCount = 3;
  const IlWords outer{il::OperandToken(il::RegType::IntConst, 0).Word()};
  const IlWords inner{il::OperandToken(il::RegType::IntConst, 1).Word()};
  IlWords constant = IlOperand(il::RegType::FloatConst, 0, il::SrcModifier().Word());
  constant[0] |= il::OperandToken::kIndexMode(u32(il::IndexMode::AddressRelative));
  constant.push_back(il::address::kByLoopCounter(1));
  IlBuilder program;
  program.Add(Op::DefConst, {outer, {kOuterCount, 0, 1, 0}}).Add(Op::DefConst, {inner, {kInnerCount, 0, 1, 0}});
  program.Add(Op::CountedLoop, {outer})
      .Add(Op::CountedLoop, {inner}, il::flow::kRepeat(1) >> il::InstToken::kOpcode.count);
  program.Add(Op::Add, {IlDst(0), IlSrc(0), constant}).Add(Op::EndLoop).Add(Op::EndLoop);
  TestCompiler compiler;
  ASSERT_EQ(compiler.RunThrough(program.Finish(), "UnrollLoops"), SCError::None) << compiler->LastFailure();
  std::vector<u32> indices;
  for (const SCBlock* const block : compiler->Unit().Blocks()) {
    EXPECT_FALSE(block->IsLoopHeader()) << PrintUnit(compiler->Unit());
    for (const SCInst* const inst : block->Insts()) {
      EXPECT_FALSE(inst->Is(IrOp::LoopIndexedRead)) << PrintUnit(compiler->Unit());
      if (inst->Is(IrOp::LoadConstant))
        indices.push_back(inst->GetOperandSymbol(2)->GetFirstDef()->Literal().components[kX].value);
    }
  }
  EXPECT_EQ(indices, (std::vector<u32>{0, 0, 0, 1, 1, 1})) << PrintUnit(compiler->Unit());
}

// The counter names the innermost loop's round: an output that a loop inside the unrolled one indexes by its counter
// stays indexed in each copy, and takes its register from that loop's round, not from the copy's.
TEST(Structuring, AnOutputThatAnInnerLoopIndexesStaysIndexedInTheCopiesOfTheOuterLoop) {
  const IlWords outer{il::OperandToken(il::RegType::IntConst, 0).Word()};
  const IlWords inner{il::OperandToken(il::RegType::IntConst, 1).Word()};
  IlWords indexed = IlOperand(il::RegType::Output, 1, IlDst(0)[1]);
  indexed[0] |= il::OperandToken::kIndexMode(u32(il::IndexMode::AddressRelative));
  indexed.push_back(il::address::kByLoopCounter(1));
  IlBuilder program(il::ShaderType::Vertex);
  for (u32 k = 0; k < 4; ++k) {
    program.Add(Op::DclOutput, {IlOperand(il::RegType::Output, k, IlDst(0)[1])}, u32(il::Usage::Generic));
  }
  // The inner loop, too large to be copied for each of its eight rounds, stays.
  program.Add(Op::DefConst, {outer, {2, 0, 1, 0}}).Add(Op::DefConst, {inner, {8, 0, 0, 0}});
  program.Add(Op::CountedLoop, {outer}).Add(Op::CountedLoop, {inner});
  for (u32 i = 0; i < 600; ++i) program.Add(Op::IAdd, {IlDst(0), IlSrc(0), IlSrc(1)});
  program.Add(Op::Mov, {indexed, IlSrc(0)}).Add(Op::EndLoop).Add(Op::EndLoop);
  TestCompiler compiler(14, SCStage::Vertex);
  ASSERT_EQ(compiler.RunThrough(program.Finish(), "UnrollLoops"), SCError::None) << compiler->LastFailure();
  u32 loops = 0;
  std::vector<u32> writes;  // The index bases of the indexed writes left.
  for (const SCBlock* const block : compiler->Unit().Blocks()) {
    loops += block->IsLoopHeader();
    for (const SCInst* const inst : block->Insts()) {
      if (inst->IsLive() && inst->DstType() == RegType::OutputLoopIndexed) writes.push_back(inst->indexBase);
    }
  }
  EXPECT_EQ(loops, 2u) << PrintUnit(compiler->Unit());
  EXPECT_EQ(writes, (std::vector<u32>{1, 1})) << PrintUnit(compiler->Unit());
}

// Left to SSA form, a counted loop is unrolled there: each copy reads the constant of its own round (the counter
// starts at 1 and goes up by 2), which the scalar/vector generations load from the constants' buffer and the earlier
// ones keep in their file.
TEST(Structuring, ALoopUnrolledInSsaFormReadsTheConstantsOfItsRounds) {
  const IlWords counter{il::OperandToken(il::RegType::IntConst, 0).Word()};
  IlWords constant = IlOperand(il::RegType::FloatConst, 2, il::SrcModifier().Word());
  constant[0] |= il::OperandToken::kIndexMode(u32(il::IndexMode::AddressRelative));
  constant.push_back(il::address::kByLoopCounter(1));
  IlBuilder program;
  program.Add(Op::DefConst, {counter, {3, 1, 2, 0}}).Add(Op::CountedLoop, {counter});
  program.Add(Op::Add, {IlDst(0), IlSrc(0), constant}).Add(Op::EndLoop);
  const IlWords words = program.Finish();
  for (const u32 generation : {14u, 5u}) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Compute);
    compiler.Disable(Option::UnrollLoops);
    ASSERT_EQ(compiler.RunThrough(words, "EliminateDeadChannels"), SCError::None) << compiler->LastFailure();
    SCShaderUnit& unit = compiler->Unit();
    ASSERT_TRUE(unit.IsSsaForm());
    bool unrolled = false;
    ASSERT_EQ(compiler->Try([&] { unrolled = UnrollLoops(unit); }), SCError::None) << compiler->LastFailure();
    EXPECT_TRUE(unrolled);
    EXPECT_EQ(VerifyUnit(unit), "");
    std::vector<u32> indices;
    for (const SCBlock* const block : unit.Blocks()) {
      EXPECT_FALSE(block->IsLoopHeader()) << PrintUnit(unit);
      for (const SCInst* const inst : block->Insts()) {
        if (!inst->IsLive()) continue;
        EXPECT_FALSE(inst->Is(IrOp::LoopIndexedRead)) << PrintUnit(unit);
        if (!inst->Is(IrOp::FAdd)) continue;
        const SCInst* const read = inst->GetSrcDef(2);
        if (read->Is(IrOp::LoadConstant)) {
          indices.push_back(read->GetSrcDef(2)->Literal().components[kX].value);
        } else if (read->DstType() == RegType::FloatConst) {
          indices.push_back(u32(read->Dst().regNum));
        }
      }
    }
    EXPECT_EQ(indices, (std::vector<u32>{3, 5, 7})) << PrintUnit(unit);
  }
}

// The same for an input that the counter indexes: each copy reads the input of its own round's register, as the
// input list that binding the stage's inputs made holds it (in a pixel shader, the register's interpolated value).
TEST(Structuring, ALoopUnrolledInSsaFormReadsTheInputsOfItsRounds) {
  const IlWords counter{il::OperandToken(il::RegType::IntConst, 0).Word()};
  IlWords input = IlOperand(il::RegType::Input, 1, il::SrcModifier().Word());
  input[0] |= il::OperandToken::kIndexMode(u32(il::IndexMode::AddressRelative));
  input.push_back(il::address::kByLoopCounter(1));
  for (const auto& [type, stage] :
       {std::pair(il::ShaderType::Vertex, SCStage::Vertex), std::pair(il::ShaderType::Pixel, SCStage::Pixel)}) {
    SCOPED_TRACE(u32(stage));
    IlBuilder program(type);
    for (u32 number = 1; number <= 3; ++number) {
      program.Add(Op::DclInput, {IlOperand(il::RegType::Input, number, IlDst(0)[1])}, u32(il::Usage::Generic));
    }
    program.Add(Op::DefConst, {counter, {2, 0, 1, 0}}).Add(Op::CountedLoop, {counter});
    program.Add(Op::Add, {IlDst(0), IlSrc(0), input}).Add(Op::EndLoop);
    TestCompiler compiler(14, stage);
    compiler.Disable(Option::UnrollLoops);
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "EliminateDeadChannels"), SCError::None) << compiler->LastFailure();
    SCShaderUnit& unit = compiler->Unit();
    ASSERT_EQ(compiler->Try([&] { UnrollLoops(unit); }), SCError::None) << compiler->LastFailure();
    EXPECT_EQ(VerifyUnit(unit), "");
    const SCInst* list = nullptr;
    std::vector<const SCInst*> reads;
    for (const SCBlock* const block : unit.Blocks()) {
      EXPECT_FALSE(block->IsLoopHeader()) << PrintUnit(unit);
      for (const SCInst* const inst : block->Insts()) {
        if (inst->IsLive() && inst->Is(IrOp::InputList)) list = inst;
        if (inst->IsLive() && inst->Is(IrOp::FAdd)) reads.push_back(inst->GetSrcDef(2));
      }
    }
    ASSERT_NE(list, nullptr) << PrintUnit(unit);
    EXPECT_EQ(reads, (std::vector<const SCInst*>{list->GetSrcDef(1), list->GetSrcDef(2)})) << PrintUnit(unit);
  }
}

// Through the loop counter a vertex shader reaches its outputs at the registers that the program names, and its
// inputs in the registers above them, on either back end: no input shares a register with an output.
TEST(Structuring, LoopIndexedVertexInputsLieAboveLoopIndexedOutputs) {
  const auto byLoop = [](il::RegType type, u32 number, u32 modifier) {
    IlWords words = IlOperand(type, number, modifier);
    words[0] |= il::OperandToken::kIndexMode(u32(il::IndexMode::AddressRelative));
    words.push_back(il::address::kByLoopCounter(1));
    return words;
  };
  const IlWords counter{il::OperandToken(il::RegType::IntConst, 0).Word()};
  IlBuilder program(il::ShaderType::Vertex);
  for (u32 number = 0; number <= 2; ++number) {
    program.Add(Op::DclInput, {IlOperand(il::RegType::Input, number, IlDst(0)[1])}, u32(il::Usage::Generic));
    program.Add(Op::DclOutput, {IlOperand(il::RegType::Output, number, IlDst(0)[1])}, u32(il::Usage::Generic));
  }
  program.Add(Op::DefConst, {counter, {3, 0, 1, 0}}).Add(Op::CountedLoop, {counter});
  program.Add(Op::Mov,
              {byLoop(il::RegType::Output, 0, IlDst(0)[1]), byLoop(il::RegType::Input, 0, il::SrcModifier().Word())});
  program.Add(Op::EndLoop);
  for (const u32 generation : {6u, 14u}) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Vertex);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = 64;
    compiler.Disable(Option::UnrollLoops);
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "RebaseIndexedRegisters"), SCError::None)
        << compiler->LastFailure();
    const SCShaderUnit& unit = compiler->Unit();
    std::set<i32> inputs, outputs;
    ASSERT_NE(unit.io.vertexInputList, nullptr);
    for (u32 k = 1; k <= unit.io.vertexInputList->numSrcs; ++k) {
      inputs.insert(unit.io.vertexInputList->GetOperandSymbol(k)->hwReg);
    }
    for (const SCBlock* const block : unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (inst->IsLive() && inst->ReadsIndexedOutput()) outputs.insert(inst->GetDstSymbol()->hwReg);
      }
    }
    EXPECT_EQ(outputs, (std::set<i32>{0, 1, 2})) << PrintUnit(unit);
    EXPECT_EQ(inputs, (std::set<i32>{3, 4, 5})) << PrintUnit(unit);
  }
}

// Written through the loop counter, the register that the program declares as its position is the position output,
// and the one that it declares as its point size the point size; the others are parameters.
TEST(Structuring, LoopIndexedOutputsReachThePositionAndPointSizeByTheirRegisters) {
  IlWords byLoop = IlOperand(il::RegType::Output, 0, IlDst(0)[1]);
  byLoop[0] |= il::OperandToken::kIndexMode(u32(il::IndexMode::AddressRelative));
  byLoop.push_back(il::address::kByLoopCounter(1));
  const IlWords counter{il::OperandToken(il::RegType::IntConst, 0).Word()};
  IlBuilder program(il::ShaderType::Vertex);
  for (const auto& [number, usage] : {std::pair(0u, il::Usage::Generic), std::pair(1u, il::Usage::Position),
                                      std::pair(2u, il::Usage::PointSize), std::pair(3u, il::Usage::Generic)}) {
    program.Add(Op::DclOutput, {IlOperand(il::RegType::Output, number, IlDst(0)[1])}, u32(usage));
  }
  program.Add(Op::DefConst, {counter, {4, 0, 1, 0}}).Add(Op::CountedLoop, {counter});
  program.Add(Op::Mov, {byLoop, IlSrc(1)}).Add(Op::EndLoop);
  for (const u32 generation : {6u, 14u}) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Vertex);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = 64;
    compiler.Disable(Option::UnrollLoops);
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "BindPartialWrites"), SCError::None) << compiler->LastFailure();
    SCShaderUnit& unit = compiler->Unit();
    std::vector<std::pair<u32, const SCIlSymbol*>> written;
    for (const SCBlock* const block : unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (inst->IsLive() && inst->ReadsIndexedOutput()) written.emplace_back(inst->indexBase, inst->GetDstSymbol());
      }
    }
    const auto valueOf = [&](RegType type, i32 number) {
      return unit.symbols.GetOrCreate(type, number)->GetValueSymbol(kAllChannels);
    };
    EXPECT_EQ(written, (decltype(written){{0, valueOf(RegType::StageIo, 0)},
                                          {1, valueOf(RegType::Position, 0)},
                                          {2, valueOf(RegType::PointSize, 0)},
                                          {3, valueOf(RegType::StageIo, 3)}}))
        << PrintUnit(unit);
  }
}

// A pixel shader whose inputs start below the first register that the target gives them moves them all up: the
// reads through the loop counter and the reads that a register chooses count from the moved registers.
TEST(Structuring, IndexedPixelInputReadsCountFromTheMovedRegisters) {
  using il::OperandToken;
  IlWords byLoop = IlOperand(il::RegType::Input, 1, il::SrcModifier().Word());
  byLoop[0] |= OperandToken::kIndexMode(u32(il::IndexMode::AddressRelative));
  byLoop.push_back(il::address::kByLoopCounter(1));
  const IlWords byRegister{OperandToken(il::RegType::Input, 0).Word() | OperandToken::kHasModifier(1) |
                               OperandToken::kHasOffset(1) | OperandToken::kIndexMode(u32(il::IndexMode::Relative)),
                           il::SrcModifier().Word(), OperandToken(il::RegType::Temp, 1).Word(), 1};
  const IlWords counter{il::OperandToken(il::RegType::IntConst, 0).Word()};
  IlBuilder program(il::ShaderType::Pixel);
  for (u32 number = 1; number <= 3; ++number) {
    program.Add(Op::DclInput, {IlOperand(il::RegType::Input, number, IlDst(0)[1])}, u32(il::Usage::Generic));
  }
  program.Add(Op::DefConst, {counter, {2, 0, 1, 0}}).Add(Op::CountedLoop, {counter});
  program.Add(Op::Add, {IlDst(0), IlSrc(0), byLoop}).Add(Op::EndLoop);
  program.Add(Op::Add, {IlDst(0), IlSrc(0), byRegister});
  TestCompiler compiler(14, SCStage::Pixel);
  compiler.Disable(Option::UnrollLoops);
  ASSERT_EQ(compiler.RunThrough(program.Finish(), "RebaseIndexedRegisters"), SCError::None) << compiler->LastFailure();
  const SCShaderUnit& unit = compiler->Unit();
  const i32 shift = i32(SCTarget::kFirstPixelInputRegister) - 1;
  ASSERT_EQ(unit.io.paramShift, shift);
  std::vector<std::pair<RegType, u32>> bases;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (inst->IsLive() && IsOneOf(inst->DstType(), RegType::InputLoopIndexed, RegType::InputIndexed)) {
        bases.emplace_back(inst->DstType(), inst->indexBase);
      }
    }
  }
  EXPECT_EQ(bases, (decltype(bases){{RegType::InputLoopIndexed, u32(1 + shift)}, {RegType::InputIndexed, u32(shift)}}))
      << PrintUnit(unit);
}

// Inputs that only a register reaches are bound as those that the loop counter reaches, on both roads: they take
// consecutive registers from the first that the target gives them, in the list, and the read counts from there.
TEST(Structuring, RegisterIndexedPixelInputsAreListedInTheirMovedRegisters) {
  using il::OperandToken;
  const IlWords byRegister{OperandToken(il::RegType::Input, 0).Word() | OperandToken::kHasModifier(1) |
                               OperandToken::kHasOffset(1) | OperandToken::kIndexMode(u32(il::IndexMode::Relative)),
                           il::SrcModifier().Word(), OperandToken(il::RegType::Temp, 1).Word(), 1};
  IlBuilder program(il::ShaderType::Pixel);
  for (u32 number = 1; number <= 3; ++number) {
    program.Add(Op::DclInput, {IlOperand(il::RegType::Input, number, IlDst(0)[1])}, u32(il::Usage::Generic));
  }
  program.Add(Op::Add, {IlDst(0), IlSrc(0), byRegister});
  const std::vector<u32> words = program.Finish();
  for (const u32 generation : {14u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler compiler(generation, SCStage::Pixel);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = 64;
    ASSERT_EQ(compiler.RunThrough(words, "RebaseIndexedRegisters"), SCError::None) << compiler->LastFailure();
    const SCShaderUnit& unit = compiler->Unit();
    const i32 first = compiler->StageTarget().GetFirstPixelInputRegister();
    EXPECT_EQ(unit.io.paramShift, std::max(first, 1) - 1);
    ASSERT_NE(unit.io.pixelInputList, nullptr) << PrintUnit(unit);
    std::vector<i32> registers;
    for (const u32 k : unit.io.pixelInputList->Srcs()) {
      registers.push_back(unit.io.pixelInputList->GetOperandSymbol(k)->hwReg);
    }
    const i32 low = 1 + unit.io.paramShift;
    EXPECT_EQ(registers, (std::vector<i32>{low, low + 1, low + 2})) << PrintUnit(unit);
    std::vector<u32> bases;
    for (const SCBlock* const block : unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (inst->IsLive() && inst->DstType() == RegType::InputIndexed) bases.push_back(inst->indexBase);
      }
    }
    EXPECT_EQ(bases, std::vector<u32>{u32(unit.io.paramShift)}) << PrintUnit(unit);
  }
}

// An input register that the program does not declare keeps its place in the run of registers: an index that reaches
// the input behind it finds it at the index's own distance from the first.
TEST(Structuring, AnUndeclaredPixelInputKeepsItsRegisterInTheRun) {
  IlWords byLoop = IlOperand(il::RegType::Input, 1, il::SrcModifier().Word());
  byLoop[0] |= il::OperandToken::kIndexMode(u32(il::IndexMode::AddressRelative));
  byLoop.push_back(il::address::kByLoopCounter(1));
  const IlWords counter{il::OperandToken(il::RegType::IntConst, 0).Word()};
  IlBuilder program(il::ShaderType::Pixel);
  for (const u32 number : {1u, 3u}) {
    program.Add(Op::DclInput, {IlOperand(il::RegType::Input, number, IlDst(0)[1])}, u32(il::Usage::Generic));
  }
  program.Add(Op::DefConst, {counter, {3, 0, 1, 0}}).Add(Op::CountedLoop, {counter});
  program.Add(Op::Add, {IlDst(0), IlSrc(0), byLoop}).Add(Op::EndLoop);
  TestCompiler compiler(14, SCStage::Pixel);
  compiler.Disable(Option::UnrollLoops);
  ASSERT_EQ(compiler.RunThrough(program.Finish(), "RebaseIndexedRegisters"), SCError::None) << compiler->LastFailure();
  const SCShaderUnit& unit = compiler->Unit();
  ASSERT_NE(unit.io.pixelInputList, nullptr);
  std::vector<i32> registers;
  for (u32 k = 1; k <= unit.io.pixelInputList->numSrcs; ++k) {
    registers.push_back(unit.io.pixelInputList->GetOperandSymbol(k)->hwReg);
  }
  const i32 first = i32(SCTarget::kFirstPixelInputRegister);
  EXPECT_EQ(registers, (std::vector<i32>{first, first + 2})) << PrintUnit(unit);
}

// An input register in the run that the program reads without declaring it is listed at its place in the run, as it
// stands: the read takes the register that the index reaches there.
TEST(Structuring, AnInputReadWithoutItsDeclarationIsListedAtItsRegister) {
  IlWords byLoop = IlOperand(il::RegType::Input, 1, il::SrcModifier().Word());
  byLoop[0] |= il::OperandToken::kIndexMode(u32(il::IndexMode::AddressRelative));
  byLoop.push_back(il::address::kByLoopCounter(1));
  const IlWords counter{il::OperandToken(il::RegType::IntConst, 0).Word()};
  const IlWords undeclared = IlOperand(il::RegType::Input, 2, il::SrcModifier().Word());
  for (const u32 generation : {14u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    IlBuilder program(il::ShaderType::Pixel);
    for (const u32 number : {1u, 3u}) {
      program.Add(Op::DclInput, {IlOperand(il::RegType::Input, number, IlDst(0)[1])}, u32(il::Usage::Generic));
    }
    program.Add(Op::Mov, {IlDst(1), undeclared});
    program.Add(Op::DefConst, {counter, {3, 0, 1, 0}}).Add(Op::CountedLoop, {counter});
    program.Add(Op::Add, {IlDst(0), IlSrc(0), byLoop}).Add(Op::EndLoop);
    TestCompiler compiler(generation, SCStage::Pixel);
    compiler.Disable(Option::UnrollLoops);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = 64;
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "RebaseIndexedRegisters"), SCError::None)
        << compiler->LastFailure();
    const SCShaderUnit& unit = compiler->Unit();
    ASSERT_NE(unit.io.pixelInputList, nullptr) << PrintUnit(unit);
    std::vector<i32> registers;
    for (const u32 k : unit.io.pixelInputList->Srcs()) {
      registers.push_back(unit.io.pixelInputList->GetOperandSymbol(k)->hwReg);
    }
    const i32 first = 1 + unit.io.paramShift;
    EXPECT_EQ(registers, (std::vector<i32>{first, first + 1, first + 2})) << PrintUnit(unit);
    if (registers.size() != 3) continue;
    const SCIlSymbol* const listed = unit.io.pixelInputList->GetOperandSymbol(2);
    EXPECT_EQ(listed->Number(), 2);
  }
}

// A program that reaches its inputs through the loop counter but declares none gets an empty list of inputs, and the
// binding raises no error of its own. The scalar/vector vertex road, which reads the inputs from the list's registers,
// then refuses the read, which reaches none; the others compile.
TEST(Structuring, LoopIndexedInputsWithoutAnyDeclaredGetAnEmptyList) {
  IlWords byLoop = IlOperand(il::RegType::Input, 1, il::SrcModifier().Word());
  byLoop[0] |= il::OperandToken::kIndexMode(u32(il::IndexMode::AddressRelative));
  byLoop.push_back(il::address::kByLoopCounter(1));
  const IlWords counter{il::OperandToken(il::RegType::IntConst, 0).Word()};
  const IlWords output = IlOperand(il::RegType::Output, 0, IlDst(0)[1]);
  struct Case {
    u32 generation;
    SCStage stage;
    SCResultCode compiled;
  };
  for (const Case c :
       {Case{14, SCStage::Pixel, SCResultCode::Ok}, Case{6, SCStage::Pixel, SCResultCode::Ok},
        Case{14, SCStage::Vertex, SCResultCode::InvalidAddressing}, Case{6, SCStage::Vertex, SCResultCode::Ok}}) {
    SCOPED_TRACE(testing::Message() << "generation " << c.generation << ", stage " << int(c.stage));
    const bool isVertex = c.stage == SCStage::Vertex;
    IlBuilder program(c.stage);
    if (isVertex) program.Add(Op::DclOutput, {output}, u32(il::Usage::Generic));
    program.Add(Op::DefConst, {counter, {3, 0, 1, 0}}).Add(Op::CountedLoop, {counter});
    program.Add(Op::Add, {IlDst(0), IlSrc(0), byLoop}).Add(Op::EndLoop);
    if (isVertex) program.Add(Op::Mov, {output, IlSrc(0)});
    TestCompiler compiler(c.generation, c.stage);
    compiler.Disable(Option::UnrollLoops);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = 64;
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "RebaseIndexedRegisters"), SCError::None)
        << compiler->LastFailure();
    const SCShaderUnit& unit = compiler->Unit();
    const SCInst* const list = isVertex ? unit.io.vertexInputList : unit.io.pixelInputList;
    ASSERT_NE(list, nullptr) << PrintUnit(unit);
    EXPECT_EQ(list->numSrcs, 0u) << PrintUnit(unit);
    EXPECT_EQ(list->Block(), unit.Entry());
    EXPECT_EQ(compiler.Compile(program.Finish()), c.compiled) << compiler->LastFailure();
  }
}

// A vertex shader that reaches its inputs through the loop counter lists a value for each register between its inputs:
// one that nothing defines where the program declares only the inputs, none where it declares the range, whose gaps
// the list's layout leaves. Each listed input keeps its register.
TEST(Structuring, ARegisterBetweenLoopIndexedVertexInputsIsListedUnlessTheProgramDeclaresTheRange) {
  IlWords byLoop = IlOperand(il::RegType::Input, 0, il::SrcModifier().Word());
  byLoop[0] |= il::OperandToken::kIndexMode(u32(il::IndexMode::AddressRelative));
  byLoop.push_back(il::address::kByLoopCounter(1));
  const IlWords counter{il::OperandToken(il::RegType::IntConst, 0).Word()};
  const IlWords output = IlOperand(il::RegType::Output, 0, IlDst(0)[1]);
  IlBuilder program(il::ShaderType::Vertex);
  for (const u32 number : {0u, 2u}) {
    program.Add(Op::DclInput, {IlOperand(il::RegType::Input, number, IlDst(0)[1])}, u32(il::Usage::Generic));
  }
  program.Add(Op::DclOutput, {output}, u32(il::Usage::Generic));
  program.Add(Op::DefConst, {counter, {3, 0, 1, 0}}).Add(Op::CountedLoop, {counter});
  program.Add(Op::Add, {IlDst(0), IlSrc(0), byLoop}).Add(Op::EndLoop).Add(Op::Mov, {output, IlSrc(0)});
  const std::vector<u32> words = program.Finish();
  for (const bool declaresRange : {false, true}) {
    SCOPED_TRACE(declaresRange ? "a declared range" : "declared inputs");
    TestCompiler compiler(6, SCStage::Vertex);
    compiler.Disable(Option::UnrollLoops);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = 64;
    ASSERT_EQ(compiler.RunThrough(words, "BindPixelInputs"), SCError::None) << compiler->LastFailure();
    SCShaderUnit& unit = compiler->Unit();
    // What the declaration of the range v0 to v2 leaves.
    if (declaresRange) {
      unit.io.indexedVertexInputs = {0, 2};
      unit.io.flags.Set(IoRangeFlag::VertexRangeFixed);
    }
    ASSERT_EQ(compiler->Try([&] { BindVertexInputs(unit); }), SCError::None) << compiler->LastFailure();
    const SCInst* const list = unit.io.vertexInputList;
    ASSERT_NE(list, nullptr) << PrintUnit(unit);
    std::vector<std::pair<i32, bool>> listed;
    for (const u32 k : list->Srcs()) {
      const SCIlSymbol* const input = list->GetOperandSymbol(k);
      listed.emplace_back(input->hwReg, input->Type() == RegType::VertexInput);
    }
    const i32 first = unit.io.vertexInputShift;
    using Listed = std::vector<std::pair<i32, bool>>;
    const Listed expected = declaresRange ? Listed{{first, true}, {first + 2, true}}
                                          : Listed{{first, true}, {first + 1, false}, {first + 2, true}};
    EXPECT_EQ(listed, expected) << PrintUnit(unit);
    // Each counts among the stage's input registers, as a pixel input would.
    EXPECT_EQ(unit.io.highestInputRegister, first + 2);
    EXPECT_EQ(unit.io.inputRegisters.count(), expected.size());
    for (const auto& [reg, isInput] : expected) EXPECT_TRUE(unit.io.inputRegisters.test(u32(reg))) << reg;
  }
}

// A vertex shader that reaches its inputs through a register copies them into an array, in register order, and keeps
// what defines each of them.
TEST(Structuring, RegisterIndexedVertexInputsAreCopiedIntoAnArray) {
  using il::OperandToken;
  const IlWords byRegister{OperandToken(il::RegType::Input, 0).Word() | OperandToken::kHasModifier(1) |
                               OperandToken::kHasOffset(1) | OperandToken::kIndexMode(u32(il::IndexMode::Relative)),
                           il::SrcModifier().Word(), OperandToken(il::RegType::Temp, 1).Word(), 0};
  IlBuilder program(il::ShaderType::Vertex);
  for (u32 number = 0; number <= 2; ++number) {
    program.Add(Op::DclInput, {IlOperand(il::RegType::Input, number, IlDst(0)[1])}, u32(il::Usage::Generic));
  }
  program.Add(Op::DclOutput, {IlOperand(il::RegType::Output, 0, IlDst(0)[1])}, u32(il::Usage::Generic));
  program.Add(Op::Mov, {IlOperand(il::RegType::Output, 0, IlDst(0)[1]), byRegister});
  TestCompiler compiler(14, SCStage::Vertex);
  ASSERT_EQ(compiler.RunThrough(program.Finish(), "RebaseIndexedRegisters"), SCError::None) << compiler->LastFailure();
  const SCShaderUnit& unit = compiler->Unit();
  ASSERT_GE(unit.io.vertexInputArray, 0);
  std::vector<u32> stored;
  const SCInst* last = nullptr;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->IsLive() || !inst->Is(IrOp::StoreArray) || inst->DstType() != RegType::Array) continue;
      const SCInst* const number = inst->GetOperandSymbol(2)->GetFirstDef();
      ASSERT_TRUE(number && number->IsLiteral()) << PrintUnit(unit);
      stored.push_back(number->Literal().components[kX].value);
      const SCIlSymbol* const input = inst->GetOperandSymbol(1);
      ASSERT_NE(input, nullptr);
      for (const SCInst* const def : input->Defs()) EXPECT_TRUE(def->Has(InstFlag::Root)) << PrintUnit(unit);
      last = inst;
    }
  }
  EXPECT_EQ(stored, (std::vector<u32>{0, 1, 2})) << PrintUnit(unit);
  EXPECT_EQ(unit.io.vertexInputList, last) << "the last store stands for the inputs";
}

// A scalar/vector vertex shader that reaches its inputs both through the loop counter and through a register keeps
// both forms: the list of registers for the counter, which is one for the wave, and the copy in memory for the
// register, which may differ from lane to lane and so cannot index the registers.
TEST(Structuring, VertexInputsThatBothIndicesReachAreListedAndCopied) {
  using il::OperandToken;
  const IlWords byRegister{OperandToken(il::RegType::Input, 0).Word() | OperandToken::kHasModifier(1) |
                               OperandToken::kHasOffset(1) | OperandToken::kIndexMode(u32(il::IndexMode::Relative)),
                           il::SrcModifier().Word(), OperandToken(il::RegType::Temp, 1).Word(), 0};
  IlWords byLoop = IlOperand(il::RegType::Input, 0, il::SrcModifier().Word());
  byLoop[0] |= OperandToken::kIndexMode(u32(il::IndexMode::AddressRelative));
  byLoop.push_back(il::address::kByLoopCounter(1));
  const IlWords counter{OperandToken(il::RegType::IntConst, 0).Word()};
  const IlWords output = IlOperand(il::RegType::Output, 0, IlDst(0)[1]);
  IlBuilder program(il::ShaderType::Vertex);
  for (u32 number = 0; number <= 2; ++number) {
    program.Add(Op::DclInput, {IlOperand(il::RegType::Input, number, IlDst(0)[1])}, u32(il::Usage::Generic));
  }
  program.Add(Op::DclOutput, {output}, u32(il::Usage::Generic));
  program.Add(Op::DefConst, {counter, {3, 0, 1, 0}}).Add(Op::CountedLoop, {counter});
  program.Add(Op::Add, {IlDst(0), IlSrc(0), byLoop}).Add(Op::EndLoop);
  program.Add(Op::Add, {output, IlSrc(0), byRegister});
  TestCompiler compiler(14, SCStage::Vertex);
  compiler.Disable(Option::UnrollLoops);
  ASSERT_EQ(compiler.RunThrough(program.Finish(), "RebaseIndexedRegisters"), SCError::None) << compiler->LastFailure();
  const SCShaderUnit& unit = compiler->Unit();
  ASSERT_NE(unit.io.vertexInputList, nullptr) << PrintUnit(unit);
  EXPECT_TRUE(unit.io.vertexInputList->Is(IrOp::InputList)) << PrintUnit(unit);
  EXPECT_EQ(unit.io.vertexInputList->numSrcs, 3u) << PrintUnit(unit);
  u32 stores = 0;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) stores += inst->IsLive() && inst->Is(IrOp::StoreArray);
  }
  EXPECT_EQ(stores, 3u) << PrintUnit(unit);
}

// The loop's jumps, by kind, once breaks and continues are structured.
struct LoopJumps {
  u32 breaks = 0;
  u32 continues = 0;
  u32 flagTests = 0;   // Ifs on a flag that structuring made.
  u32 flagWrites = 0;  // Instructions that write such a flag.
};

LoopJumps CountLoopJumps(const SCShaderUnit& unit) {
  LoopJumps jumps;
  for (const SCBlock* const block : unit.Blocks()) {
    jumps.breaks += block->IsBreak();
    jumps.continues += block->IsContinue();
    for (const SCInst* const inst : block->Insts()) {
      const SCIlSymbol* const written = inst->IsLive() ? inst->GetDstSymbol() : nullptr;
      jumps.flagWrites += written && written->IsTemp() && written->Number() < 0;
    }
    if (const auto* const test = block->As<SCIfHeaderBlock>()) {
      const SCIlSymbol* const flag = test->condition->Operand(1).symbol;
      jumps.flagTests += flag && flag->IsTemp() && flag->Number() < 0;
    }
  }
  return jumps;
}

// r0 counts the rounds; each conditional break k leaves when r0.x reaches r2's channel k, after adding something of
// its own into r4.
void AddCountedBreaks(IlBuilder& b, u32 breaks) {
  constexpr u32 kChannelSwizzles[] = {0x0000, 0x1111, 0x2222, 0x3333};
  b.Add(Op::IAdd, {IlDst(0), IlSrc(0), IlSrc(1)}).Add(Op::IGe, {IlDst(3), IlSrc(0, 0x0000), IlSrc(2)});
  for (u32 k = 0; k < breaks; ++k) {
    b.Add(Op::BreakNonZero, {IlSrc(3, kChannelSwizzles[k])});
    b.Add(Op::IAdd, {IlDst(4), IlSrc(4), IlSrc(k % 2 ? 1 : 0)});
  }
}

// A program whose loop jumps or returns structuring replaces, with the jumps that it leaves.
struct StructuringCase {
  const char* name;
  std::function<void(IlBuilder&)> program;
  LoopJumps left;
};

// Runs each program for every set of limits in r2 and either arm that r3 chooses, once as translated and once through
// `lastPass` with `options` on: the program's registers come out the same, and the structured program keeps the jumps
// of its case (and, where `countsFlagWrites`, makes as many flag writes).
void ExpectStructuringKeepsTheMeaning(std::span<const StructuringCase> cases,
                                      std::span<const std::array<u32, 4>> limits, const char* lastPass,
                                      std::span<const Option> options, bool countsFlagWrites) {
  const auto programRegisters = [](Temps all) {
    std::erase_if(all, [](const auto& temp) { return temp.first < 0; });
    return all;
  };
  for (const StructuringCase& c : cases) {
    SCOPED_TRACE(c.name);
    IlBuilder program;
    c.program(program);
    for (const auto& limit : limits) {
      for (const u32 arm : {0u, 1u}) {
        SCOPED_TRACE(testing::Message() << "limits " << limit[0] << limit[1] << limit[2] << limit[3] << " arm " << arm);
        const Temps temps = {{0, {0, 0, 0, 0}},     {1, {1, 3, 1, 1}}, {2, {limit[0], limit[1], limit[2], limit[3]}},
                             {3, {arm, arm, 0, 0}}, {4, {0, 0, 0, 0}}, {5, {0, 0, 0, 0}},
                             {6, {0, 0, 0, 0}}};
        TestCompiler translated, structured;
        for (const Option option : options) structured.Enable(option);
        const Temps expected = programRegisters(RunProgram(translated, program, temps, "TranslateProgram"));
        EXPECT_EQ(programRegisters(RunProgram(structured, program, temps, lastPass)), expected);
        const LoopJumps left = CountLoopJumps(structured->Unit());
        EXPECT_EQ(left.breaks, c.left.breaks) << PrintUnit(structured->Unit());
        EXPECT_EQ(left.continues, c.left.continues) << PrintUnit(structured->Unit());
        EXPECT_EQ(left.flagTests, c.left.flagTests) << PrintUnit(structured->Unit());
        if (countsFlagWrites) {
          EXPECT_EQ(left.flagWrites, c.left.flagWrites) << PrintUnit(structured->Unit());
        }
      }
    }
  }
}

// Breaks and continues in ifs that are replaced by flags give what the jumps gave, whichever jump is taken first. Up to
// three breaks in ifs stay; a fourth, or a break outside every if, has those in ifs set flags. The arms of an if that
// both break leave through one break behind the if, and an if whose arms both continue runs on into the loop's footer
// without a flag, as does a continue in the body itself.
TEST(Structuring, LoopJumpsInIfsKeepTheirMeaningWhereverTheyAreTaken) {
  const StructuringCase cases[] = {
      {"three breaks in ifs",
       [](IlBuilder& b) {
         AddCountedBreaks(b.Add(Op::Loop), 3);
         b.Add(Op::EndLoop);
       },
       {3, 0, 0}},
      {"four breaks in ifs",
       [](IlBuilder& b) {
         AddCountedBreaks(b.Add(Op::Loop), 4);
         b.Add(Op::EndLoop);
       },
       {1, 0, 5}},
      {"both arms of an if break",
       [](IlBuilder& b) {
         b.Add(Op::Loop).Add(Op::IAdd, {IlDst(0), IlSrc(0), IlSrc(1)}).Add(Op::IfNonZero, {IlSrc(3)});
         b.Add(Op::IAdd, {IlDst(4), IlSrc(4), IlSrc(0)}).Add(Op::Break).Add(Op::Else);
         b.Add(Op::IAdd, {IlDst(4), IlSrc(4), IlSrc(1)}).Add(Op::Break).Add(Op::EndIf).Add(Op::EndLoop);
       },
       {1, 0, 0}},
      {"a break in an if and one that ends the body",
       [](IlBuilder& b) {
         b.Add(Op::Loop);
         AddCountedBreaks(b, 1);
         b.Add(Op::Break).Add(Op::EndLoop);
       },
       {1, 0, 1}},
      {"a break in an if and one outside every if before code that never runs",
       [](IlBuilder& b) {
         b.Add(Op::Loop);
         AddCountedBreaks(b, 1);
         b.Add(Op::Break).Add(Op::IAdd, {IlDst(4), IlSrc(4), IlSrc(4)}).Add(Op::EndLoop);
       },
       {1, 0, 1}},
      {"three breaks in ifs, then a continue in an if and a break outside every if",
       [](IlBuilder& b) {
         AddCountedBreaks(b.Add(Op::Loop), 3);
         b.Add(Op::IfNonZero, {IlSrc(3, 0x3333)}).Add(Op::IAdd, {IlDst(4), IlSrc(4), IlSrc(1)});
         b.Add(Op::Continue).Add(Op::EndIf).Add(Op::Break).Add(Op::EndLoop);
       },
       {2, 0, 5}},
      {"three breaks in ifs, one of them in an inner loop's if",
       [](IlBuilder& b) {
         b.Add(Op::Loop);
         AddCountedBreaks(b, 3);
         b.Add(Op::Loop).Add(Op::BreakNonZero, {IlSrc(3)}).Add(Op::IAdd, {IlDst(4), IlSrc(4), IlSrc(1)});
         b.Add(Op::Break).Add(Op::EndLoop).Add(Op::EndLoop);
       },
       {4, 0, 1}},
      {"both arms of an if continue",
       [](IlBuilder& b) {
         b.Add(Op::Loop);
         AddCountedBreaks(b, 1);
         b.Add(Op::IfNonZero, {IlSrc(3, 0x1111)}).Add(Op::IAdd, {IlDst(4), IlSrc(4), IlSrc(0)}).Add(Op::Continue);
         b.Add(Op::Else).Add(Op::IAdd, {IlDst(4), IlSrc(4), IlSrc(1)}).Add(Op::Continue).Add(Op::EndIf);
         b.Add(Op::EndLoop);
       },
       {1, 0, 0}},
      {"a continue in the body itself, before code that never runs",
       [](IlBuilder& b) {
         b.Add(Op::Loop);
         AddCountedBreaks(b, 2);
         b.Add(Op::Continue).Add(Op::IAdd, {IlDst(4), IlSrc(4), IlSrc(4)}).Add(Op::EndLoop);
       },
       {2, 0, 0}},
      {"four breaks in an inner loop and one in its outer loop",
       [](IlBuilder& b) {
         b.Add(Op::Loop).Add(Op::IAdd, {IlDst(5), IlSrc(5), IlSrc(1)}).Add(Op::Mov, {IlDst(0), IlSrc(6)});
         AddCountedBreaks(b.Add(Op::Loop), 4);
         b.Add(Op::EndLoop).Add(Op::IGe, {IlDst(3), IlSrc(5), IlSrc(1, 0x1111)}).Add(Op::BreakNonZero, {IlSrc(3)});
         b.Add(Op::IAdd, {IlDst(4), IlSrc(4), IlSrc(5)}).Add(Op::EndLoop);
       },
       {2, 0, 5}},
  };
  // Limits that make each break the first to be taken in turn; r3 chooses an arm where no break sets it first.
  constexpr std::array<u32, 4> kLimits[] = {{2, 5, 6, 7}, {6, 3, 7, 8}, {9, 8, 4, 6}, {9, 8, 7, 5}, {1, 1, 1, 1}};
  constexpr Option kStructured[] = {Option::StructureLoopContinues, Option::StructureLoopBreaks};
  ExpectStructuringKeepsTheMeaning(cases, kLimits, "StructureLoopBreaks", kStructured, false);
}

// Returns before the end of the program give what they gave, with the code after them guarded by a flag. A program
// without one gets no flag; one outside every if and loop leaves out what follows it, with no flag; two returns in
// one loop share its one exit guard, which the code after the loop follows; a return with nothing after it in its loop
// guards nothing there.
TEST(Structuring, EarlyReturnsKeepTheirMeaning) {
  const StructuringCase cases[] = {
      {"no return",
       [](IlBuilder& b) {
         AddCountedBreaks(b.Add(Op::Loop), 2);
         b.Add(Op::EndLoop);
       },
       {2, 0, 0, 0}},
      {"a return in an if, with code after it",
       [](IlBuilder& b) {
         b.Add(Op::IAdd, {IlDst(4), IlSrc(4), IlSrc(1)}).Add(Op::IfNonZero, {IlSrc(3)});
         b.Add(Op::IAdd, {IlDst(4), IlSrc(4), IlSrc(0)}).Add(Op::Ret).Add(Op::EndIf);
         b.Add(Op::IAdd, {IlDst(4), IlSrc(4), IlSrc(4)});
       },
       {0, 0, 1, 2}},
      {"two returns in one loop",
       [](IlBuilder& b) {
         b.Add(Op::Loop);
         AddCountedBreaks(b, 1);
         b.Add(Op::IfNonZero, {IlSrc(3, 0x1111)}).Add(Op::Ret).Add(Op::EndIf);
         b.Add(Op::IAdd, {IlDst(4), IlSrc(4), IlSrc(0)});
         b.Add(Op::IfNonZero, {IlSrc(3, 0x2222)}).Add(Op::Ret).Add(Op::EndIf);
         b.Add(Op::IAdd, {IlDst(4), IlSrc(4), IlSrc(1)}).Add(Op::EndLoop);
         b.Add(Op::IAdd, {IlDst(4), IlSrc(4), IlSrc(4)});
       },
       {2, 0, 4, 3}},
      {"a return outside every if and loop, with a loop and code after it",
       [](IlBuilder& b) {
         b.Add(Op::IAdd, {IlDst(4), IlSrc(4), IlSrc(1)}).Add(Op::Ret);
         AddCountedBreaks(b.Add(Op::Loop), 1);
         b.Add(Op::EndLoop).Add(Op::IAdd, {IlDst(4), IlSrc(4), IlSrc(4)});
       },
       {0, 0, 0, 0}},
      {"a return that ends its loop's body",
       [](IlBuilder& b) {
         b.Add(Op::Loop);
         AddCountedBreaks(b, 1);
         b.Add(Op::IfNonZero, {IlSrc(3, 0x1111)}).Add(Op::IAdd, {IlDst(4), IlSrc(4), IlSrc(0)}).Add(Op::Ret);
         b.Add(Op::EndIf).Add(Op::EndLoop).Add(Op::IAdd, {IlDst(4), IlSrc(4), IlSrc(4)});
       },
       {2, 0, 2, 2}},
  };
  constexpr std::array<u32, 4> kLimits[] = {{2, 5, 6, 7}, {6, 3, 7, 8}, {9, 8, 4, 6}, {1, 1, 1, 1}};
  ExpectStructuringKeepsTheMeaning(cases, kLimits, "StructureEarlyReturns", {}, true);
}

// Each case is an if on the selector in the else-arm of the case before it, and the end of the switch closes them
// innermost first. A label that falls into the next one, or into the default, runs that code as its own.
TEST(Translate, ASwitchIsAChainOfCaseIfsClosedInnermostFirst) {
  const auto add = [](IlBuilder& b, u32 reg) -> IlBuilder& {
    return b.Add(Op::IAdd, {IlDst(0), IlSrc(0), IlSrc(reg)});
  };
  IlBuilder program;
  program.Add(Op::Switch, {IlSrc(1)}).Add(Op::Case, {{1}}).Add(Op::Case, {{2}});
  add(program, 2).Add(Op::Break).Add(Op::Case, {{3}}).Add(Op::Default);
  add(program, 3).Add(Op::Break).Add(Op::Case, {{4}});
  add(program, 4).Add(Op::Break).Add(Op::EndSwitch);

  TestCompiler compiler;
  ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
  std::vector<const SCBlock*> layout;
  std::vector<const SCIfHeaderBlock*> cases;
  for (const SCBlock* const block : compiler->Unit().Blocks()) {
    layout.push_back(block);
    if (const auto* const header = block->As<SCIfHeaderBlock>(); header && header->isCase) cases.push_back(header);
  }
  ASSERT_EQ(cases.size(), 4u) << PrintUnit(compiler->Unit());
  const auto place = [&](const SCBlock* block) { return std::ranges::find(layout, block) - layout.begin(); };
  for (u32 i = 1; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i]->previousCase, cases[i - 1]);
    EXPECT_GT(place(cases[i]), place(cases[i - 1]->elseBlock));
    EXPECT_LT(place(cases[i]->footer), place(cases[i - 1]->footer));
  }

  const struct { u32 selector, added; } kRuns[] = {{1, 20}, {2, 20}, {3, 300}, {4, 4000}, {5, 300}};
  for (const auto& [selector, added] : kRuns) {
    const Temps temps{{0, {0}}, {1, {selector}}, {2, {20}}, {3, {300}}, {4, {4000}}};
    EXPECT_EQ(RunProgram(program, temps)[0][kX], added) << selector;
  }
}

// An if on a boolean reads its source's register as it is given; a counted loop takes the number of its source as
// that of an integer constant, whatever register the source names.
TEST(Translate, ConditionsOfIfsOnBooleansAndCountedLoopsComeFromTheirSources) {
  const auto firstOf = [](const SCShaderUnit& unit, IrOp opcode) -> const SCInst* {
    for (const SCBlock* const block : unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (inst->Is(opcode)) return inst;
      }
    }
    return nullptr;
  };
  const struct {
    Op opener, closer;
    IlWords source;
    IrOp control;
    RegType type;
  } kCases[] = {
      {Op::IfBool, Op::EndIf, {il::OperandToken(il::RegType(0), 3).Word()}, IrOp::IfBool, RegType::BoolConst},
      {Op::IfBool, Op::EndIf, IlSrc(3), IrOp::IfBool, RegType::Temp},
      {Op::CountedLoop,
       Op::EndLoop,
       {il::OperandToken(il::RegType::IntConst, 3).Word()},
       IrOp::LoopControl,
       RegType::IntConst},
      {Op::CountedLoop, Op::EndLoop, IlSrc(3), IrOp::LoopControl, RegType::IntConst},
  };
  for (const auto& [opener, closer, source, control, type] : kCases) {
    IlBuilder program;
    program.Add(opener, {source}).Add(Op::Mov, {IlDst(0), IlSrc(2)}).Add(closer);
    TestCompiler compiler;
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
    const SCInst* const inst = firstOf(compiler->Unit(), control);
    ASSERT_NE(inst, nullptr) << PrintUnit(compiler->Unit());
    const SCIlSymbol* const read = inst->GetOperandSymbol(1);
    ASSERT_NE(read, nullptr) << PrintUnit(compiler->Unit());
    EXPECT_EQ(read->Type(), type) << PrintUnit(compiler->Unit());
    EXPECT_EQ(read->Number(), 3) << PrintUnit(compiler->Unit());
  }
}

// Without a loop, a continue in a case still ends the case: the code after it does not run.
TEST(Translate, AContinueEndsItsCaseOutsideEveryLoop) {
  IlBuilder program;
  program.Add(Op::Switch, {IlSrc(1)}).Add(Op::Case, {{1}}).Add(Op::Mov, {IlDst(0), IlSrc(2)}).Add(Op::Continue);
  program.Add(Op::Mov, {IlDst(0), IlSrc(3)}).Add(Op::Break);
  program.Add(Op::Default).Add(Op::Mov, {IlDst(0), IlSrc(4)}).Add(Op::Break).Add(Op::EndSwitch);
  for (const auto& [selector, result] : {std::pair{1u, 20u}, {2u, 40u}}) {
    EXPECT_EQ(RunProgram(program, {{1, {selector}}, {2, {20}}, {3, {30}}, {4, {40}}})[0][kX], result) << selector;
  }
}

TEST(Translate, EarlyBreakGetsPastCasesThatAllContinue) {
  IlBuilder program;
  program.Add(Op::Loop).Add(Op::BreakNonZero, {IlSrc(2)}).Add(Op::Mov, {IlDst(2), IlSrc(1)});
  program.Add(Op::Switch, {IlSrc(1)}).Add(Op::Case, {{1}}).Add(Op::BreakNonZero, {IlSrc(1)}).Add(Op::Continue);
  program.Add(Op::Default).Add(Op::Continue).Add(Op::EndSwitch);
  program.Add(Op::Mov, {IlDst(0), IlSrc(1)}).Add(Op::EndLoop);
  EXPECT_EQ(RunProgram(program, {{1, {1}}})[0][kX], 1u);
}

// The leave to reorder writes, which the client gives by an option or the program by its global flags, is kept by the
// unit, and by the compile for the shader's later steps.
TEST(Translate, TheUnitRecordsThatTheClientAllowsRefactoring) {
  const u32 refactoring[] = {u32(Option::EnableRefactoring)};
  for (const auto& [byOption, byProgram] : {std::pair{false, false}, {true, false}, {false, true}}) {
    TestCompiler compiler;
    compiler.diagnostics.disabledOptions = refactoring;
    if (byOption) compiler.diagnostics = {.enabledOptions = refactoring};
    IlBuilder program;
    if (byProgram) program.Add(Op::DclGlobalFlags, {}, 1);
    program.Add(Op::Mov, {IlDst(0), IlSrc(1)});
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
    EXPECT_EQ(compiler->Unit().Has(UnitFlag::RefactoringEnabled), byOption || byProgram);
    EXPECT_EQ(compiler->shader.allowsRefactoring, byOption || byProgram);
  }
}

// The earlier chips have no float estimate, and take the integer reciprocal, modelled here as the floor of 2^32 / d.
std::optional<Vector> FloorReciprocal(const SCInst* inst, SymbolInterpreter& interpreter) {
  if (!inst->Is(IrOp::URcp)) return {};
  const u32 d = interpreter.Read(inst, 1, ScalarSrcPosition(1));
  const u32 estimate = d > 1 ? u32((u64(1) << 32) / d) : UINT32_MAX;
  return Vector{estimate, estimate, estimate, estimate};
}

// The scalar/vector chips take the float reciprocal; 165191049 is a divisor whose reciprocal comes out a unit low, so
// that 4294967287 / 165191049 was estimated two below its quotient of 26. The earlier chips test the error and the
// divisor as they are, where the later ones make a mask of them first.
TEST(Translate, UnsignedDivideIsExact) {
  constexpr u32 kValues[] = {0,         1,         2,          3,          7,          1000,       0xFFFF, 0x10001,
                             0x1000001, 165191049, 0x7FFFFFFF, 0x80000000, 4294967287, 0xFFFFFFFE, ~0u};
  for (const u32 generation : {14u, 5u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler compiler(generation);
    compiler->Options().Clear(Option::SimplifyValues);
    ASSERT_EQ(compiler->IsOptionEnabled(Option::PreciseIntegerDivide), !compiler->UsesClassicTarget());
    SCShaderUnit& unit = *(compiler->shader.unit = compiler->MiddleArena().New<SCShaderUnit>(*compiler));
    const auto temp = [&](i32 number) { return unit.symbols.GetOrCreate(RegType::Temp, number); };
    ExpandUnsignedDivide(unit, unit.Entry(), {temp(1), kChannelsX}, temp(0), {temp(0), kYYYY}, DivideResult::Quotient);
    ExpandUnsignedDivide(unit, unit.Entry(), {temp(2), kChannelsX}, temp(0), {temp(0), kYYYY}, DivideResult::Remainder);
    u32 masks = 0;
    for (const SCInst* const inst : unit.Entry()->Insts()) masks += inst->Is(IrOp::INe);
    EXPECT_EQ(masks, compiler->UsesClassicTarget() ? 0u : 4u);
    for (const u32 n : kValues) {
      for (const u32 d : kValues) {
        Temps result = SymbolInterpreter({{0, {n, d}}}, FloorReciprocal).Run(unit);
        EXPECT_EQ(result[1][kX], d ? n / d : ~0u) << n << " / " << d;
        EXPECT_EQ(result[2][kX], d ? n % d : ~0u) << n << " % " << d;
      }
    }
  }
}

// Only the last instruction keeps to the destination's channels: the steps for one channel are made for all four, and
// the divide that the simplifier may take reads copies of the numerator and the divisor.
TEST(Translate, UnsignedDivideComputesEveryChannelAndMasksOnlyTheResult) {
  for (const bool simplifies : {false, true}) {
    SCOPED_TRACE(testing::Message() << "simplifies " << simplifies);
    TestCompiler compiler;
    compiler->Options().Set(Option::SimplifyValues, simplifies);
    SCShaderUnit& unit = *(compiler->shader.unit = compiler->MiddleArena().New<SCShaderUnit>(*compiler));
    SCIlSymbol* const numerator = unit.symbols.GetOrCreate(RegType::Temp, 0);
    SCIlSymbol* const divisor = unit.symbols.GetOrCreate(RegType::Temp, 1);
    SCIlSymbol* const quotient = unit.symbols.GetOrCreate(RegType::Temp, 2);
    ExpandUnsignedDivide(unit, unit.Entry(), {quotient, ChannelMask::Of(kY)}, {numerator, kZZZZ}, {divisor, kWWWW},
                         DivideResult::Quotient);

    std::map<IrOp, std::vector<ChannelSet>> written;
    const SCInst* last = nullptr;
    for (const SCInst* const inst : unit.Entry()->Insts()) {
      written[inst->Opcode()].push_back(inst->WrittenChannels());
      last = inst;
    }
    for (const IrOp op : {IrOp::UToF, IrOp::Rcp, IrOp::FToU, IrOp::UMul, IrOp::UMulHi}) {
      SCOPED_TRACE(testing::Message() << "opcode " << u32(op));
      ASSERT_FALSE(written[op].empty());
      for (u32 k = 0; k < written[op].size(); ++k) EXPECT_EQ(written[op][k], ChannelSet::Of(k % kNumChannels));
    }
    for (const IrOp op : {IrOp::FMul, IrOp::ISub, IrOp::IAdd, IrOp::Select, IrOp::UGe, IrOp::And, IrOp::INe}) {
      for (const ChannelSet channels : written[op]) EXPECT_EQ(channels, kAllChannels) << u32(op);
    }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->WrittenChannels(), ChannelSet::Of(kY));
    EXPECT_EQ(last->Opcode(), simplifies ? IrOp::UDivByConstant : IrOp::Mov);
    if (simplifies) {
      for (const auto& [k, source] : {std::pair{1u, numerator}, std::pair{2u, divisor}}) {
        const SCInst* const copy = last->Operand(k).symbol->GetFirstDef();
        ASSERT_TRUE(copy && copy->Is(IrOp::Mov)) << k;
        EXPECT_EQ(copy->Operand(1).symbol, source);
        EXPECT_EQ(copy->WrittenChannels(), kAllChannels);
      }
    }
  }
}

// Interface 3 lists tables 0, 1, 5 and 6, which hold labels {1, 2}, {2}, {2, 1} and {0, 2}; the call takes slot 1 of
// the table whose id the buffer of choices holds at the interface's id plus r1.x. A slot past a table's end calls label
// 0. Each subroutine writes its own value into r0.x, from r2.
IlBuilder TableCallProgram(u32 selectorModifier = il::SrcModifier().Word()) {
  IlBuilder program;
  program.Add(Op::DclFunctionTable, {{2, 1, 2}}, 0)
      .Add(Op::DclFunctionTable, {{1, 2}}, 1)
      .Add(Op::DclFunctionTable, {{2, 2, 1}}, 5)
      .Add(Op::DclFunctionTable, {{2, 0, 2}}, 6)
      .Add(Op::DclInterface, {{0, 0, 4, 0, 1, 5, 6}}, 3)
      .Add(Op::InterfaceCall, {IlSrc(1, selectorModifier), {1}}, 3)
      .Add(Op::EndMain);
  for (u32 label = 0; label < 3; ++label) {
    program.Add(Op::Label, {{label}}).Add(Op::Mov, {IlDst(0, il::kMaskX), IlSrc(2, label * 0x1111)});
    program.Add(Op::EndSubroutine);
  }
  return program;
}

constexpr u32 kCallingInterface = 3;
// The id of the table that each entry of the buffer of choices holds; the last names a table of no case.
const std::map<u32, u32> kTableChoices = {{kCallingInterface, 5},
                                          {kCallingInterface + 1, 1},
                                          {kCallingInterface + 2, 0},
                                          {kCallingInterface + 3, 6},
                                          {kCallingInterface + 4, 9}};

// Runs the call with each selector, the buffer of choices read through `readChoices`. The selector is in r1.x, or in
// the channel `selectorChannel` of r1 with the others holding an entry of no table; a selector read negated holds the
// negation of its value.
void ExpectTheChosenSubroutines(const SCShaderUnit& unit, const SymbolInterpreter::Model& readChoices,
                                u32 selectorChannel = kX, bool negated = false) {
  const Vector values = {100, 11, 22, 0};
  // Chosen table, and the label in its slot 1: table 9 has no case, and takes the last.
  const std::pair<u32, u32> expected[] = {{5, 1}, {1, 0}, {0, 2}, {6, 2}, {6, 2}};
  for (u32 selector = 0; selector < std::size(expected); ++selector) {
    SCOPED_TRACE(testing::Message() << "selector " << selector);
    Vector selectors = {100, 100, 100, 100};
    selectors[selectorChannel] = negated ? 0u - selector : selector;
    Temps result = SymbolInterpreter({{1, selectors}, {2, values}}, readChoices).Run(unit);
    EXPECT_EQ(result[0][kX], values[expected[selector].second]) << "table " << expected[selector].first;
  }
}

bool ReadsChoices(const SCInst* inst) {
  return inst->Is(IrOp::LoadConstant) && inst->Memory().buffer == SCTarget::kFunctionTableBuffer;
}

// The scalar/vector back end reads the entry that the index names; an index of no entry throws.
std::optional<Vector> ReadChoice(const SCInst* inst, SymbolInterpreter& interpreter) {
  if (!ReadsChoices(inst)) return {};
  return Vector{kTableChoices.at(interpreter.Read(inst, 2, kX))};
}

// The earlier generations read the buffer a vector of entries at a time, and load the index register from the choice.
std::optional<Vector> ReadChoicesAVectorAtATime(const SCInst* inst, SymbolInterpreter& interpreter) {
  if (inst->Is(IrOp::SecondaryResult, IrOp::FetchDescriptor)) return Vector{interpreter.Read(inst, 1, kX)};
  if (!ReadsChoices(inst)) return {};
  Vector choices;
  for (u32 channel = 0; channel < kNumChannels; ++channel) {
    const auto choice = kTableChoices.find(interpreter.Read(inst, 2, kX) * kNumChannels + channel);
    choices[channel] = choice == kTableChoices.end() ? 0xDEAD : choice->second;
  }
  return choices;
}

TEST(Translate, TableCallsRunTheSubroutineInTheChosenTable) {
  TestCompiler compiler;
  ASSERT_EQ(compiler.RunThrough(TableCallProgram().Finish(), "TranslateProgram"), SCError::None)
      << compiler->LastFailure();
  ExpectTheChosenSubroutines(compiler->Unit(), ReadChoice);

  // Two tables call label 2 from one jump table: one subroutine, which both calls know as their callee.
  const SCJumpTableBlock* table = nullptr;
  for (const SCBlock* const block : compiler->Unit().Blocks()) table = table ? table : block->As<SCJumpTableBlock>();
  ASSERT_TRUE(table);
  EXPECT_EQ(std::vector<u32>(table->caseValues.begin(), table->caseValues.end()), (std::vector<u32>{0, 1, 5, 6}));
  const auto* const first = table->GetSucc(0)->As<SCCallBlock>();
  const auto* const last = table->GetSucc(3)->As<SCCallBlock>();
  ASSERT_TRUE(first && last);
  EXPECT_EQ(first->label, 2u);
  EXPECT_EQ(first->callee, last->callee);
  EXPECT_EQ(first->callee->callers.size(), 2u);
  EXPECT_EQ(table->footer->preds.size(), 4u);
}

// Kept as calls, each call of the table is guarded by the call depth on its own arm, and still runs.
// The selector's swizzle picks the channel that chooses the entry of the buffer.
TEST(Translate, ATableCallChoosesByTheChannelThatItsSelectorReads) {
  TestCompiler compiler;
  ASSERT_EQ(compiler.RunThrough(TableCallProgram(il::SrcModifier(0x2222).Word()).Finish(), "TranslateProgram"),
            SCError::None)
      << compiler->LastFailure();
  ExpectTheChosenSubroutines(
      compiler->Unit(),
      [&](const SCInst* inst, SymbolInterpreter& interpreter) -> std::optional<Vector> {
        if (!ReadsChoices(inst)) return {};
        const auto choice = kTableChoices.find(interpreter.Read(inst, 2, kX));
        return Vector{choice == kTableChoices.end() ? 0xDEAD : choice->second};
      },
      kZ);
}

TEST(Translate, GuardedTableCallsRunTheSubroutineInTheChosenTable) {
  TestCompiler compiler;
  compiler.Disable(Option::InlineCalls);
  ASSERT_EQ(compiler.RunThrough(TableCallProgram().Finish(), "GuardCallBlocks"), SCError::None)
      << compiler->LastFailure();
  ExpectTheChosenSubroutines(compiler->Unit(), ReadChoice);
}

// An end of subroutine before any label ends the main program; a second end of one subroutine makes no second exit.
// The program's end takes the line after its last instruction (the End that closes it), at the column of an end.
// It is reached from the block that the translation was filling, even when the program only declares; declarations
// take their lines as any instruction does.
TEST(Translate, TheEndOfTheProgramComesOneLinePastItsLastInstruction) {
  const auto translate = [](const IlBuilder& program) {
    auto compiler = std::make_unique<TestCompiler>();
    EXPECT_EQ(compiler->RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << (*compiler)->LastFailure();
    const SCBlock* const exit = (*compiler)->Unit().Exit();
    EXPECT_EQ(exit->preds.size(), 1u);
    EXPECT_TRUE(!exit->preds.empty() && exit->preds[0]->IsSimple());
    EXPECT_EQ(exit->BeginMarker()->position.column, 4u);
    return compiler;
  };
  const auto moves = translate(IlBuilder().Add(Op::Mov, {IlDst(0), IlSrc(1)}).Add(Op::Mov, {IlDst(2), IlSrc(0)}));
  i32 lastMove = SourcePosition::kUnknownLine;
  for (const SCBlock* const block : (*moves)->Unit().Blocks()) {
    for (const SCInst* const inst : block->Insts()) lastMove = std::max(lastMove, inst->position.line);
  }
  const i32 exitLine = (*moves)->Unit().Exit()->BeginMarker()->position.line;
  EXPECT_EQ(exitLine, lastMove + 2);

  const auto declarations = translate(IlBuilder().Add(Op::DclGlobalFlags).Add(Op::DclGlobalFlags));
  EXPECT_EQ((*declarations)->Unit().Exit()->BeginMarker()->position.line, exitLine);
}

// A switch's default begins a block at its own line, whether a case comes before it or not.
TEST(Translate, ADefaultBeginsItsBlockAtItsOwnLine) {
  for (const bool hasCase : {true, false}) {
    IlBuilder program;
    program.Add(Op::Switch, {IlSrc(1)});
    if (hasCase) program.Add(Op::Case, {{1}}).Add(Op::Mov, {IlDst(0), IlSrc(2)}).Add(Op::Break);
    program.Add(Op::Default).Add(Op::IAdd, {IlDst(0), IlSrc(1), IlSrc(2)}).Add(Op::Break).Add(Op::EndSwitch);
    TestCompiler compiler;
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
    const SCInst* add = nullptr;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) add = inst->Is(IrOp::IAdd) ? inst : add;
    }
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->Block()->BeginMarker()->position.line, add->position.line - 1) << hasCase;
  }
}

// A case's if takes the hints of its label. An if that the switch closes with no else given, as the one that a lone
// default opens, marks no line on its footer.
TEST(Translate, ACaseIfTakesItsLabelsHintsAndAMissingElseMarksNoLine) {
  const auto caseIfs = [](const SCShaderUnit& unit) {
    std::vector<const SCIfHeaderBlock*> cases;
    for (const SCBlock* const block : unit.Blocks()) {
      if (const auto* const header = block->As<SCIfHeaderBlock>(); header && header->isCase) cases.push_back(header);
    }
    return cases;
  };
  constexpr u32 kFlatten = 1u << (il::flow::kFlatten.first - il::InstToken::kOpcode.count);
  constexpr u32 kBranch = 1u << (il::flow::kBranch.first - il::InstToken::kOpcode.count);
  IlBuilder hinted;
  hinted.Add(Op::Switch, {IlSrc(1)});
  for (const u32 hints : {kFlatten, kBranch, 0u}) {
    hinted.Add(Op::Case, {{hints}}, hints).Add(Op::Mov, {IlDst(0), IlSrc(2)}).Add(Op::Break);
  }
  hinted.Add(Op::EndSwitch);
  TestCompiler compiler;
  ASSERT_EQ(compiler.RunThrough(hinted.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
  const auto cases = caseIfs(compiler->Unit());
  ASSERT_EQ(cases.size(), 3u) << PrintUnit(compiler->Unit());
  EXPECT_TRUE(cases[0]->flattenHint && !cases[0]->branchHint);
  EXPECT_TRUE(!cases[1]->flattenHint && cases[1]->branchHint);
  EXPECT_TRUE(!cases[2]->flattenHint && !cases[2]->branchHint);

  IlBuilder lone;
  lone.Add(Op::Switch, {IlSrc(1)}).Add(Op::Default).Add(Op::Mov, {IlDst(0), IlSrc(2)}).Add(Op::Break);
  lone.Add(Op::EndSwitch);
  TestCompiler loneCompiler;
  ASSERT_EQ(loneCompiler.RunThrough(lone.Finish(), "TranslateProgram"), SCError::None) << loneCompiler->LastFailure();
  const auto loneCases = caseIfs(loneCompiler->Unit());
  ASSERT_EQ(loneCases.size(), 1u) << PrintUnit(loneCompiler->Unit());
  EXPECT_EQ(loneCases[0]->footer->BeginMarker()->position.line, SourcePosition::kUnknownLine);
  EXPECT_EQ(loneCases[0]->elseBlock->BeginMarker()->position.line, SourcePosition::kGeneratedLine);
}

TEST(Translate, AnEndOfSubroutineOutsideOneEndsMainAndASecondEndChangesNothing) {
  const auto countExits = [](const SCShaderUnit& unit) {
    u32 exits = 0;
    for (const SCBlock* const block : unit.Blocks()) exits += block->As<SCSubrExitBlock>() != nullptr;
    return exits;
  };
  TestCompiler main;
  const Temps ran = RunProgram(main,
                               IlBuilder()
                                   .Add(Op::Mov, {IlDst(0, il::kMaskX), IlSrc(1, 0x1111)})
                                   .Add(Op::EndSubroutine)
                                   .Add(Op::Mov, {IlDst(0, il::kMaskX), IlSrc(1, 0x2222)}),
                               {{1, {5, 6, 7, 8}}}, "TranslateProgram");
  EXPECT_EQ(ran.at(0)[kX], 6u);
  EXPECT_EQ(countExits(main->Unit()), 0u);
  EXPECT_FALSE(main->Unit().Exit()->preds.empty());

  // Subroutines called through a table stay subroutines.
  TestCompiler twice;
  ASSERT_EQ(twice.RunThrough(TableCallProgram().Add(Op::EndSubroutine).Finish(), "TranslateProgram"), SCError::None)
      << twice->LastFailure();
  EXPECT_EQ(countExits(twice->Unit()), twice->Unit().subroutines.size());
}

// Once a subroutine's entry has a stand-in, the calls that follow bind to the stand-in; a label still finds its own
// entry. The stand-in is given between instructions, as a pass that runs during translation would.
TEST(Translate, CallsMadeAfterAnEntryGetsAStandInBindToTheStandIn) {
  TestCompiler compiler;
  const IlWords words = IlBuilder()
                            .Add(Op::DclFunctionBody, {{1}})  // The calls stay calls.
                            .Add(Op::Call, {{2}})
                            .Add(Op::Call, {{1}})
                            .Add(Op::Call, {{1}})
                            .Add(Op::EndMain)
                            .Add(Op::Label, {{1}})
                            .Add(Op::EndSubroutine)
                            .Add(Op::Label, {{2}})
                            .Add(Op::EndSubroutine)
                            .Finish();
  ASSERT_EQ(compiler.RunThrough(words, "CreateShaderUnit"), SCError::None) << compiler->LastFailure();
  SCIlReader reader(compiler, words);
  SCIlResourceState resources(compiler->PassArena());
  SCIlStageState stage(compiler->PassArena());
  SCIlTranslationContext context(compiler, reader, resources, stage);
  SCShaderUnit& unit = compiler->Unit();
  u32 calls = 0;
  while (reader.NextInstruction()) {
    ASSERT_TRUE(TranslateControlFlow(context) || context.inst.Op() != Op::Call);
    if (context.inst.Op() == Op::Call && ++calls == 2) unit.subroutines[1]->alias = unit.subroutines[0];
  }
  ASSERT_EQ(calls, 3u);
  ASSERT_EQ(unit.subroutines.size(), 2u);
  const SCSubrEntryBlock& two = *unit.subroutines[0];
  const SCSubrEntryBlock& one = *unit.subroutines[1];
  EXPECT_EQ(two.label, 2u);
  EXPECT_EQ(one.label, 1u);
  ASSERT_EQ(one.callers.size(), 1u);
  ASSERT_EQ(two.callers.size(), 2u);
  EXPECT_EQ(two.callers[1]->label, 1u);
  EXPECT_EQ(two.callers[1]->callee, &two);
  EXPECT_EQ(one.callers[0]->callee, &one);
  EXPECT_NE(one.exit, nullptr);
  EXPECT_NE(two.exit, nullptr);
}

// The earlier generations read the buffer of choices a vector at a time, pick the entry's channel, and move it through
// the address register to the index register that the jump reads.
TEST(Translate, TableCallsOfTheEarlierGenerationsPickTheirChoiceOutOfAVector) {
  for (const u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler compiler(generation, SCStage::Pixel);
    ASSERT_EQ(compiler.RunThrough(TableCallProgram().Finish(), "TranslateProgram"), SCError::None)
        << compiler->LastFailure();
    // The choice goes to the address register, and from there to the index register that the jump reads.
    u32 addressLoads = 0, indexLoads = 0;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      const SCInst* addressLoad = nullptr;
      for (const SCInst* const inst : block->Insts()) {
        if (inst->Is(IrOp::SecondaryResult) && inst->DstType() == RegType::Ar) {
          ++addressLoads;
          addressLoad = inst;
          EXPECT_EQ(inst->Dst().regNum, 0);
        }
        if (inst->Is(IrOp::FetchDescriptor)) {
          ++indexLoads;
          EXPECT_EQ(inst->DstType(), RegType::ResourceIndex);
          EXPECT_EQ(inst->Dst().regNum, 0);
          ASSERT_TRUE(addressLoad) << "the index register is loaded before the address register";
          EXPECT_EQ(inst->Operand(1).symbol, addressLoad->GetDstSymbol());
        }
        if (const auto* const table = block->As<SCJumpTableBlock>(); table && inst->Is(IrOp::TableJump)) {
          EXPECT_EQ(inst->Operand(1).regType, RegType::ResourceIndex);
        }
      }
    }
    EXPECT_EQ(addressLoads, 1u);
    EXPECT_EQ(indexLoads, 1u);
    ExpectTheChosenSubroutines(compiler->Unit(), ReadChoicesAVectorAtATime);
  }
}

// A selector is an integer: read negated, it chooses the entry of its integer negation, on either back end.
TEST(Translate, ATableCallNegatesItsSelectorAsAnInteger) {
  const u32 negated = il::SrcModifier().Word() | il::SrcModifier::kNegateAll;
  for (const u32 generation : {14u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler compiler(generation, SCStage::Pixel);
    ASSERT_EQ(compiler.RunThrough(TableCallProgram(negated).Finish(), "TranslateProgram"), SCError::None)
        << compiler->LastFailure();
    const bool scalarVector = compiler->UsesScalarVectorBackend();
    ExpectTheChosenSubroutines(compiler->Unit(), scalarVector ? ReadChoice : ReadChoicesAVectorAtATime, kX, true);
  }
}

// An interface of one table makes a jump table of one case. A call through a table may come before the label of its
// subroutine, whose entry the label then finds; the subroutine runs.
TEST(Translate, ATableCallOfOneTableMayComeBeforeItsSubroutine) {
  constexpr u32 kTable = 7, kLabel = 4;
  const IlBuilder program = IlBuilder()
                                .Add(Op::DclFunctionTable, {{1, kLabel}}, kTable)
                                .Add(Op::DclInterface, {{0, 0, 1, kTable}}, kCallingInterface)
                                .Add(Op::InterfaceCall, {IlSrc(1), {0}}, kCallingInterface)
                                .Add(Op::EndMain)
                                .Add(Op::Label, {{kLabel}})
                                .Add(Op::Mov, {IlDst(0, il::kMaskX), IlSrc(2, 0x2222)})
                                .Add(Op::EndSubroutine);
  TestCompiler compiler;
  ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
  const auto readChoices = [](const SCInst* inst, SymbolInterpreter&) -> std::optional<Vector> {
    return ReadsChoices(inst) ? std::optional(Vector{kTable}) : std::nullopt;
  };
  EXPECT_EQ(SymbolInterpreter({{1, {0}}, {2, {5, 6, 7, 8}}}, readChoices).Run(compiler->Unit()).at(0)[kX], 7u);
  const SCShaderUnit& unit = compiler->Unit();
  ASSERT_EQ(unit.subroutines.size(), 1u);
  const SCSubrEntryBlock& entry = *unit.subroutines[0];
  EXPECT_EQ(entry.label, kLabel);
  EXPECT_NE(entry.exit, nullptr);
  const SCJumpTableBlock* table = nullptr;
  for (const SCBlock* const block : unit.Blocks()) table = table ? table : block->As<SCJumpTableBlock>();
  ASSERT_TRUE(table);
  EXPECT_EQ(std::vector<u32>(table->caseValues.begin(), table->caseValues.end()), std::vector<u32>{kTable});
  ASSERT_EQ(table->succs.size(), 1u);
  const auto* const call = table->GetSucc(0)->As<SCCallBlock>();
  ASSERT_TRUE(call);
  EXPECT_EQ(call->callee, &entry);
  ASSERT_EQ(entry.callers.size(), 1u);
  EXPECT_EQ(entry.callers[0], call);
}

// A selector of a register type that the stage does not map is not supported. A call through an interface of no
// tables, or to a label that no subroutine defines, has nothing to run: the whole compile reports the program as bad.
TEST(Translate, ATableCallWithNothingToCallIsABadProgram) {
  TestCompiler unmapped;
  EXPECT_EQ(unmapped.RunThrough(IlBuilder()
                                    .Add(Op::DclFunctionTable, {{1, 0}}, 0)
                                    .Add(Op::DclInterface, {{0, 0, 1, 0}}, kCallingInterface)
                                    .Add(Op::InterfaceCall, {IlOperand(il::RegType(100), 1, 0), {0}}, kCallingInterface)
                                    .Finish(),
                                "TranslateProgram"),
            SCError::Unsupported);

  const IlBuilder call = IlBuilder()
                             .Add(Op::InterfaceCall, {IlSrc(1), {0}}, kCallingInterface)
                             .Add(Op::Mov, {IlDst(0), IlSrc(1)})
                             .Add(Op::EndMain)
                             .Add(Op::Label, {{2}})
                             .Add(Op::EndSubroutine);
  const IlBuilder noTables = IlBuilder().Add(Op::DclInterface, {{0, 0, 0}}, kCallingInterface).Append(call);
  const IlBuilder noLabel = IlBuilder()
                                .Add(Op::DclFunctionTable, {{1, 7}}, 0)
                                .Add(Op::DclInterface, {{0, 0, 1, 0}}, kCallingInterface)
                                .Append(call);
  for (const bool inlines : {true, false}) {
    SCOPED_TRACE(inlines ? "inlined" : "kept");
    TestCompiler compiler;
    if (!inlines) compiler.Disable(Option::InlineCalls);
    EXPECT_EQ(compiler.Compile(noTables.Finish()), SCResultCode::InvalidShader);
    EXPECT_THAT(compiler->LastFailure(), testing::HasSubstr("interface without tables"));
    EXPECT_EQ(compiler.Compile(noLabel.Finish()), SCResultCode::UndefinedLabel);
  }
}

// No client passes the buffer of the tables that interfaces choose, so code that reads it is refused, not guessed.
TEST(Translate, TableCallsAreNotCompiledWithoutTheBufferOfChoices) {
  TestCompiler compiler;
  EXPECT_EQ(compiler.Compile(TableCallProgram().Finish()), SCResultCode::Unsupported);
  EXPECT_THAT(compiler->LastFailure(), testing::HasSubstr("function tables"));
}

// Writes random control flow, and works out as it goes what the program must compute. r0.x is a trace of the statements
// that ran. Conditions and selectors are the channels of r1, which hold 0 to 3. Subroutines come first, so that each
// calls only those before it.
class RandomProgram {
 public:
  static constexpr u32 kFactor = 5;

  explicit RandomProgram(u32 seed) : random_(seed) {
    for (u32 count = Pick(3); count-- > 0;) AddSubroutine();
    out_ = &program;
    for (u32 i = 0; i < 3; ++i) Body(0, true);
    if (subroutines_.empty()) return;
    program.Add(Op::EndMain);
    for (u32 label = 0; label < subroutines_.size(); ++label) {
      program.Add(Op::Label, {{label}}).Append(subroutines_[label].body).Add(Op::EndSubroutine);
    }
  }

  IlBuilder program;
  u32 trace = 0;

 private:
  enum class Flow { Running, Breaking, Continuing, Returning };

  // What a subroutine does to the trace: t becomes t * kFactor^statements + trace.
  struct Function {
    IlBuilder body;
    u32 statements = 0;
    u32 trace = 0;
  };

  u32 Pick(u32 count) { return u32(random_() % count); }
  static IlWords Value(u32 value) { return IlSrc(1, value * 0x1111); }

  void AddSubroutine() {
    Function& made = subroutines_.emplace_back();
    out_ = &made.body;
    for (u32 i = 0; i < 2; ++i) Body(0, true);
    made.statements = std::exchange(statements_, 0);
    made.trace = std::exchange(trace, 0);
    flow_ = Flow::Running;
  }

  void Body(u32 depth, bool reached) {
    for (u32 count = Pick(4); count-- > 0;) Statement(depth, reached && flow_ == Flow::Running);
  }

  void Statement(u32 depth, bool runs) {
    switch (Pick(depth < 4 ? 10 : 6)) {
      case 0: return loops_ + switches_ ? Jump(Op::Break, Op::BreakZero, Flow::Breaking, runs) : void();
      case 1: return loops_ ? Jump(Op::Continue, Op::ContinueZero, Flow::Continuing, runs) : void();
      case 2: return Pick(3) == 0 ? Jump(Op::Ret, Op::RetZero, Flow::Returning, runs) : void();
      case 5: return Call(runs);
      case 6:
      case 7: return If(depth, runs);
      case 8: return Loop(depth, runs);
      case 9: return Switch(depth, runs);
    }
    const u32 value = Pick(4);
    out_->Add(Op::UMad, {IlDst(0, il::kMaskX), IlSrc(0), IlSrc(0, 0x1111), Value(value)});
    if (runs) Record(1, value);
  }

  void Record(u32 statements, u32 addend) {
    for (u32 i = 0; i < statements; ++i) trace *= kFactor;
    trace += addend;
    statements_ += statements;
  }

  void Call(bool runs) {
    const size_t callable = out_ == &program ? subroutines_.size() : subroutines_.size() - 1;
    if (callable == 0) return;
    const u32 label = Pick(u32(callable));
    out_->Add(Op::Call, {{label}});
    if (runs) Record(subroutines_[label].statements, subroutines_[label].trace);
  }

  void Jump(Op always, Op onZero, Flow flow, bool runs) {
    const u32 value = Pick(2) ? 0 : Pick(4);
    value == 0 && Pick(2) ? out_->Add(always) : out_->Add(onZero, {Value(value)});
    if (runs && value == 0) flow_ = flow;
  }

  void If(u32 depth, bool runs) {
    const u32 value = Pick(2);
    out_->Add(Op::IfNonZero, {Value(value)});
    Body(depth + 1, runs && value != 0);
    if (Pick(3) != 0) {
      out_->Add(Op::Else);
      Body(depth + 1, runs && value == 0);
    }
    out_->Add(Op::EndIf);
  }

  // The body runs once; the second round finds a flag set and leaves.
  void Loop(u32 depth, bool runs) {
    const u32 flag = 10 + depth;
    out_->Add(Op::Mov, {IlDst(flag), Value(0)}).Add(Op::Loop).Add(Op::BreakNonZero, {IlSrc(flag)});
    out_->Add(Op::Mov, {IlDst(flag), Value(1)});
    ++loops_;
    Body(depth + 1, runs);
    --loops_;
    out_->Add(Op::EndLoop);
    if (runs && flow_ != Flow::Returning) flow_ = Flow::Running;
  }

  void Switch(u32 depth, bool runs) {
    constexpr u32 kDefault = 4;
    std::vector<u32> labels = {0, 1, 2, 3, kDefault};
    std::shuffle(labels.begin(), labels.end(), random_);
    labels.resize(Pick(5));
    const u32 selector = Pick(4);
    const u32 taken = std::count(labels.begin(), labels.end(), selector) ? selector : kDefault;

    out_->Add(Op::Switch, {Value(selector)});
    ++switches_;
    bool entered = false;
    for (const u32 label : labels) {
      label == kDefault ? out_->Add(Op::Default) : out_->Add(Op::Case, {{label}});
      entered |= label == taken;
      Body(depth + 1, runs && entered);
    }
    --switches_;
    out_->Add(Op::EndSwitch);
    if (runs && flow_ == Flow::Breaking) flow_ = Flow::Running;
  }

  std::mt19937 random_;
  IlBuilder* out_ = nullptr;
  std::vector<Function> subroutines_;
  u32 statements_ = 0;  // That ran, since the start of the current subroutine.
  Flow flow_ = Flow::Running;
  u32 loops_ = 0;
  u32 switches_ = 0;
};

TEST(Translate, RandomControlFlow) {
  for (u32 seed = 0; seed < 2000; ++seed) {
    const RandomProgram random(seed);
    ASSERT_EQ(RunProgram(random.program, {{0, {0, RandomProgram::kFactor}}, {1, {0, 1, 2, 3}}})[0][kX], random.trace)
        << seed;
  }
}

// Calls are inlined by the reader, by the unit when they are the only one or all are, or kept and guarded.
TEST(Structuring, RandomControlFlowKeepsItsMeaning) {
  for (u32 seed = 0; seed < 1500; ++seed) {
    const RandomProgram random(seed);
    TestCompiler compiler;
    if (seed % 5 == 1) compiler.UseLevel0();
    if (seed % 5 == 2) compiler.Enable(Option::UnrollLoopsWithBreaks);
    if (seed % 5 == 3) compiler.Enable(Option::SelectiveInline);
    if (seed % 5 == 4) compiler.Disable(Option::InlineCalls);
    const Temps temps = {{0, {0, RandomProgram::kFactor}}, {1, {0, 1, 2, 3}}};
    ASSERT_EQ(RunProgram(compiler, random.program, temps, "BindLaterPartialWrites")[0][kX], random.trace) << seed;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) ASSERT_FALSE(inst->Is(IrOp::Return, IrOp::SwitchBreak)) << seed;
    }
  }
}

// An instruction that translates must leave something in the unit, unless it only steers the translation, or is a jump
// that has, alone in a program, no loop to leave; one that has no translation fails the compile. Nothing vanishes in
// silence.
TEST(Translate, NoInstructionVanishes) {
  using enum il::Category;
  constexpr Op kStateOnly[] = {Op::Nop, Op::Precise, Op::DclGsInstances, Op::DclFunctionTable, Op::DclInterface};
  constexpr Op kNothingToLeave[] = {Op::Break, Op::Continue};
  constexpr Op kReadersOwn[] = {Op::Label,       Op::Ret,           Op::EndMain,
                                Op::EndFunction, Op::EndSubroutine, Op::DclFunctionBody};
  const auto footprint = [](const SCShaderUnit& unit) {
    size_t size = 0;
    for (const SCBlock* const block : unit.Blocks()) size += 1 + std::ranges::distance(block->Insts());
    return size;
  };
  for (const SCStage stage : {SCStage::Pixel, SCStage::Hull, SCStage::Compute}) {
    TestCompiler empty(16, stage);
    ASSERT_EQ(empty.RunThrough(IlBuilder(stage).Finish(), "TranslateProgram"), SCError::None);
    const size_t emptySize = footprint(empty->Unit());
    for (u32 number = 0; number < il::kOpcodeCount; ++number) {
      const il::OpcodeInfo& info = il::GetInfo(Op(number));
      if (info.category == Declaration || info.category == Ignored || info.category == Stream) continue;
      if (std::ranges::count(kStateOnly, Op(number)) + std::ranges::count(kReadersOwn, Op(number)) +
              std::ranges::count(kNothingToLeave, Op(number)) !=
          0) {
        continue;
      }
      IlWords operands(info.destinations + info.sources, il::OperandToken(il::RegType::Temp, 1).Word());
      operands.insert(operands.end(), info.trailingWords, 0);
      TestCompiler compiler(16, stage);
      if (compiler.RunThrough(IlBuilder(stage).Add(Op(number), {operands}).Finish(), "TranslateProgram") !=
          SCError::None) {
        continue;
      }
      EXPECT_NE(footprint(compiler->Unit()), emptySize) << info.name << " in stage " << u32(stage);
    }
  }
}

// A result scale rides on the instruction where the target lets it, with the clamp after it; elsewhere a multiply
// follows. The value is the same either way.
TEST(Translate, AResultScaleFoldsIntoTheInstructionWhereTheTargetTakesIt) {
  using il::DstModifier;
  struct Case {
    const char* name;
    il::Opcode opcode;
    bool keepsDenormals;
    bool folds;
  };
  const Case cases[] = {
      {"float add", Op::Add, false, true},
      {"float add keeping denormals", Op::Add, true, false},
      {"integer add", Op::IAdd, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestCompiler compiler;
    if (c.keepsDenormals) compiler.Enable(Option::KeepDenormals32);
    const u32 modifier = 0x55 | DstModifier::kScale(2) | DstModifier::kSaturate(1);
    const IlBuilder program =
        IlBuilder().Add(c.opcode, {IlOperand(il::RegType::Temp, 0, modifier), IlSrc(4), IlSrc(4)});
    const Temps temps = RunProgram(compiler, program, {{4, Floats(-2, 0.0625f, 0.25f, 4)}}, "TranslateProgram");
    if (c.opcode == Op::Add) {
      EXPECT_EQ(temps.at(0), Floats(0, 0.5f, 1, 1));
    }

    u32 multiplies = 0;
    const SCInst* scaled = nullptr;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        multiplies += inst->Is(IrOp::FMulLegacy);
        if (inst->outputScale != 0) scaled = inst;
      }
    }
    EXPECT_EQ(multiplies, c.folds ? 0u : 1u);
    ASSERT_EQ(scaled != nullptr, c.folds);
    if (scaled) {
      EXPECT_EQ(scaled->outputScale, 2);
      EXPECT_TRUE(scaled->Has(InstFlag::Clamp));
    }
  }
}
// A jump ends its block, so nothing more goes into it; elsewhere an appended instruction is linked, and with debug
// information each channel that it writes of a register of the program is recorded at the byte of its QORIL.
// Under the option that structures breaks, each loop lists the breaks inside its ifs and notes one outside them. A
// break that both arms of an if take goes behind the if, one level further out, and stays noted as it was.
TEST(Translate, LoopsNoteWhereTheirBreaksLie) {
  struct Case {
    const char* name;
    std::function<void(IlBuilder&)> body;
    size_t pending;
    bool direct;
    std::vector<i32> openIfs;  // around each break, in block order
  };
  const Case cases[] = {
      {"in an if",
       [](IlBuilder& b) {
         b.Add(Op::BreakNonZero, {IlSrc(1)}).Add(Op::Mov, {IlDst(0), IlSrc(1)});
       },
       1,
       false,
       {1}},
      {"in nested ifs and outside",
       [](IlBuilder& b) {
         b.Add(Op::IfNonZero, {IlSrc(1)}).Add(Op::IfNonZero, {IlSrc(2)}).Add(Op::Break).Add(Op::EndIf);
         b.Add(Op::Mov, {IlDst(0), IlSrc(1)}).Add(Op::EndIf).Add(Op::Break);
       },
       1,
       true,
       {2, 0}},
      {"in both arms",
       [](IlBuilder& b) {
         b.Add(Op::IfNonZero, {IlSrc(1)}).Add(Op::Break).Add(Op::Else).Add(Op::Break).Add(Op::EndIf);
       },
       1,
       false,
       {0}},
      {"in both arms of an inner if",
       [](IlBuilder& b) {
         b.Add(Op::IfNonZero, {IlSrc(2)}).Add(Op::IfNonZero, {IlSrc(1)}).Add(Op::Break).Add(Op::Else).Add(Op::Break);
         b.Add(Op::EndIf).Add(Op::EndIf).Add(Op::Mov, {IlDst(0), IlSrc(1)});
       },
       1,
       false,
       {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool structures : {true, false}) {
      TestCompiler compiler;
      if (!structures) compiler.Disable(Option::StructureLoopBreaks);
      IlBuilder program;
      program.Add(Op::Loop);
      c.body(program);
      program.Add(Op::EndLoop);
      ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
      std::vector<const SCLoopHeaderBlock*> loops;
      for (const SCBlock* const block : compiler->Unit().Blocks()) {
        if (const auto* const loop = block->As<SCLoopHeaderBlock>()) loops.push_back(loop);
      }
      ASSERT_EQ(loops.size(), 1u);
      const SCLoopHeaderBlock& loop = *loops.front();
      std::vector<i32> openIfs;
      for (const SCBlock* const block : compiler->Unit().Blocks()) {
        if (block->IsBreak()) openIfs.push_back(block->As<SCLoopJumpBlock>()->openIfCount);
      }
      EXPECT_EQ(openIfs, c.openIfs);
      EXPECT_EQ(loop.pendingBreaks.size(), structures ? c.pending : 0u);
      EXPECT_EQ(loop.hasDirectBreak, structures && c.direct);
      for (const SCLoopJumpBlock* const jump : loop.pendingBreaks) {
        EXPECT_TRUE(jump->IsBreak());
        EXPECT_NE(std::find(compiler->Unit().Blocks().begin(), compiler->Unit().Blocks().end(), jump),
                  compiler->Unit().Blocks().end());
      }
    }
  }
}

// A copy of a loop notes its breaks as the loop does: the copies of those in ifs, and whether one lies outside every
// if. The cases of a copied switch stay cases.
TEST(Translate, ACopiedLoopNotesTheCopiesOfItsBreaks) {
  IlBuilder program;
  program.Add(Op::Loop).Add(Op::Loop).Add(Op::IfNonZero, {IlSrc(1)}).Add(Op::Break).Add(Op::EndIf);
  program.Add(Op::Switch, {IlSrc(2)}).Add(Op::Case, {{1}}).Add(Op::Mov, {IlDst(0), IlSrc(2)}).Add(Op::Break);
  program.Add(Op::EndSwitch).Add(Op::Break).Add(Op::EndLoop).Add(Op::Break).Add(Op::EndLoop);
  TestCompiler compiler;
  ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
  SCLoopHeaderBlock* inner = nullptr;
  for (SCBlock* const block : compiler->Unit().Blocks()) {
    if (auto* const loop = block->As<SCLoopHeaderBlock>(); loop && loop->enclosingLoop) inner = loop;
  }
  ASSERT_NE(inner, nullptr);
  ASSERT_EQ(inner->pendingBreaks.size(), 1u);
  ASSERT_TRUE(inner->hasDirectBreak);

  const BlockRange copy = CloneBlockRange({inner, inner->postLoopFooter}, inner->postLoopFooter);
  auto* const loopCopy = copy.first->As<SCLoopHeaderBlock>();
  ASSERT_NE(loopCopy, nullptr);
  EXPECT_TRUE(loopCopy->hasDirectBreak);
  ASSERT_EQ(loopCopy->pendingBreaks.size(), 1u);
  const SCLoopJumpBlock* const breakCopy = loopCopy->pendingBreaks.front();
  EXPECT_NE(breakCopy, inner->pendingBreaks.front());
  EXPECT_EQ(breakCopy->header, loopCopy);
  EXPECT_EQ(inner->pendingBreaks.size(), 1u);
  u32 cases = 0, copiedCases = 0;
  bool inCopy = false;
  for (const SCBlock* const block : compiler->Unit().Blocks()) {
    inCopy |= block == copy.first;
    const auto* const header = block->As<SCIfHeaderBlock>();
    if (header && header->isCase) ++(inCopy ? copiedCases : cases);
    inCopy &= block != copy.last;
  }
  EXPECT_GT(cases, 0u);
  EXPECT_EQ(copiedCases, cases);
}

// The break of a loop's exit guard lies in the guard's if, so a copy of the loop lists the copy of that break, as it
// lists the copies of the translation's breaks in ifs.
TEST(Translate, ACopiedLoopListsTheCopyOfItsExitGuardBreak) {
  IlBuilder program;
  program.Add(Op::Loop).Add(Op::IfNonZero, {IlSrc(1)}).Add(Op::Ret).Add(Op::EndIf);
  program.Add(Op::IAdd, {IlDst(0), IlSrc(0), IlSrc(1)}).Add(Op::IfNonZero, {IlSrc(0)}).Add(Op::Break).Add(Op::EndIf);
  program.Add(Op::EndLoop);
  TestCompiler compiler;
  ASSERT_EQ(compiler.RunThrough(program.Finish(), "StructureEarlyReturns"), SCError::None) << compiler->LastFailure();
  SCLoopHeaderBlock* loop = nullptr;
  for (SCBlock* const block : compiler->Unit().Blocks()) {
    if (auto* const header = block->As<SCLoopHeaderBlock>()) loop = header;
  }
  ASSERT_NE(loop, nullptr);
  const auto guardBreak = [](const SCLoopHeaderBlock* header) -> SCLoopJumpBlock* {
    if (!header->exitGuard) return nullptr;
    SCLoopJumpBlock* const jump = header->exitGuard->thenBlock->succs.front()->As<SCLoopJumpBlock>();
    return jump && jump->IsBreak() ? jump : nullptr;
  };
  const SCLoopJumpBlock* const jump = guardBreak(loop);
  ASSERT_NE(jump, nullptr) << PrintUnit(compiler->Unit());
  EXPECT_EQ(jump->openIfCount, 1);
  ASSERT_EQ(loop->pendingBreaks.size(), 1u);
  EXPECT_NE(loop->pendingBreaks.front(), jump);

  const BlockRange copy = CloneBlockRange({loop, loop->postLoopFooter}, loop->postLoopFooter);
  auto* const loopCopy = copy.first->As<SCLoopHeaderBlock>();
  ASSERT_NE(loopCopy, nullptr);
  SCLoopJumpBlock* const jumpCopy = guardBreak(loopCopy);
  ASSERT_NE(jumpCopy, nullptr) << PrintUnit(compiler->Unit());
  EXPECT_NE(jumpCopy, jump);
  EXPECT_EQ(jumpCopy->openIfCount, 1);
  EXPECT_EQ(loopCopy->pendingBreaks.size(), 2u);
  EXPECT_GE(loopCopy->pendingBreaks.IndexOf(jumpCopy), 0);
}

TEST(Translate, AppendingSkipsJumpBlocksAndRecordsEachWrittenChannel) {
  TestCompiler compiler(15, SCStage::Compute, SCChipFlag::DebugInfo);
  SCShaderUnit& unit = *(compiler->shader.unit = compiler->MiddleArena().New<SCShaderUnit>(*compiler));
  SCIlSymbol* const temp = unit.symbols.GetOrCreate(RegType::Temp, 7);
  const auto newMove = [&] {
    SCInst* const move = NewIlInst(unit, IrOp::Mov, {temp, ChannelMask::Of(kX, kZ)}, std::array{SCIlSource(temp)});
    move->position.column = 5;
    return move;
  };

  SCLoopHeaderBlock* const loop = SCLoopHeaderBlock::NewEndless(unit, nullptr);
  for (const BlockKind kind : {BlockKind::Break, BlockKind::Continue}) {
    SCInst* const move = newMove();
    unit.AppendInst(move, unit.NewBlock<SCLoopJumpBlock>(kind, loop));
    EXPECT_EQ(move->Block(), nullptr);
    EXPECT_TRUE(temp->Defs().empty());
    EXPECT_EQ(unit.debugInfo.CountRecords(move->Id()), 0u);
  }

  SCInst* const move = newMove();
  unit.AppendInst(move, unit.Entry());
  EXPECT_EQ(move->Block(), unit.Entry());
  ASSERT_EQ(temp->Defs().size(), 1u);
  EXPECT_EQ(temp->Defs().front(), move);
  const std::span<const SCDebugRecord> records = unit.debugInfo.RecordsOf(move->Id());
  ASSERT_EQ(records.size(), 2u);
  for (u32 i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].kind, SCDebugRecord::Kind::Channel);
    EXPECT_EQ(records[i].sourceReg, 7u);
    EXPECT_EQ(records[i].channel, i == 0 ? kX : kZ);
    EXPECT_EQ(records[i].position, 5 * i32(sizeof(u32)));
  }
}
TEST(Translate, PairedInstructionsExchangeTheirDestinations) {
  TestCompiler compiler;
  SCShaderUnit& unit = *(compiler->shader.unit = compiler->MiddleArena().New<SCShaderUnit>(*compiler));
  std::vector<SCIlSymbol*> symbols;
  std::vector<SCInst*> moves;
  const ChannelMask masks[] = {ChannelMask::Of(kX), ChannelMask::Of(kY, kZ), ChannelMask::Of(kW)};
  for (u32 i = 0; i < 3; ++i) {
    symbols.push_back(unit.symbols.GetOrCreate(RegType::Temp, i32(i)));
    moves.push_back(NewIlInst(unit, IrOp::Mov, {symbols[i], masks[i]}, std::array{SCIlSource(symbols[i])}));
    symbols[i]->AddDef(moves[i]);
  }
  SwapPairedDestinations(moves);

  EXPECT_EQ(moves[0]->GetDstSymbol(), symbols[1]);
  EXPECT_EQ(moves[0]->Dst().regNum, symbols[1]->GetRegNum());
  EXPECT_EQ(moves[0]->mask, masks[0]);
  EXPECT_EQ(moves[1]->GetDstSymbol(), symbols[0]);
  EXPECT_EQ(moves[1]->mask, masks[0]);
  const auto defs = [](const SCIlSymbol* symbol) {
    return std::vector<SCInst*>(symbol->Defs().begin(), symbol->Defs().end());
  };
  EXPECT_THAT(defs(symbols[0]), testing::ElementsAre(moves[1]));
  EXPECT_THAT(defs(symbols[1]), testing::ElementsAre(moves[0]));
  // Without a partner the last one stays as it was.
  EXPECT_EQ(moves[2]->GetDstSymbol(), symbols[2]);
  EXPECT_EQ(moves[2]->mask, masks[2]);
  EXPECT_THAT(defs(symbols[2]), testing::ElementsAre(moves[2]));
}

TEST(Translate, ChannelClassesAreKeptApartForUnreadAndReadSelectors) {
  SCChannelClasses classes;
  SetChannelClass(Swizzle::kUnused, kY, 2, classes);
  SetChannelClass(kZ, kW, 1, classes);
  SetChannelClass(Swizzle::kOne, kX, 2, classes);
  SetChannelClass(kX, kZ, 3, classes);  // Not a class.
  EXPECT_EQ(classes.ofUnread, (std::array<u32, kNumChannels>{0, 2, 0, 0}));
  EXPECT_EQ(classes.ofRead, (std::array<u32, kNumChannels>{2, 0, 0, 1}));
}

// Until a symbol is known to be read, a write that keeps some of its channels keeps them all; once it is, only the
// channels that something reads.
TEST(Translate, APartialWriteReadsThePreviousValueUnlessNothingReadsTheChannelsItKeeps) {
  struct Case {
    const char* name;
    std::optional<u32> readSwizzle;  // How the temporary is read afterwards, if at all.
    bool readsPrevious;
  };
  const Case cases[] = {{"never read", std::nullopt, true}, {"read in x", 0x0000, false}, {"read in y", 0x1111, true}};
  for (const Case& c : cases) {
    IlBuilder program;
    program.Add(Op::Mov, {IlDst(1), IlSrc(5)}).Add(Op::Mov, {IlDst(1, il::kMaskX), IlSrc(6)});
    if (c.readSwizzle) program.Add(Op::Mov, {IlDst(2), IlSrc(1, *c.readSwizzle)});
    TestCompiler compiler;
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "BindLaterPartialWrites"), SCError::None)
        << compiler->LastFailure();
    const SCInst* partial = nullptr;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        const SCIlSymbol* const symbol = inst->Has(InstFlag::DstIsSymbol) ? inst->GetDstSymbol() : nullptr;
        if (symbol && symbol->Type() == RegType::Temp && symbol->Number() == 1 && inst->mask == ChannelMask::Of(kX))
          partial = inst;
      }
    }
    ASSERT_NE(partial, nullptr) << c.name << PrintUnit(compiler->Unit());
    EXPECT_EQ(partial->HasExtraSrc(), c.readsPrevious) << c.name;
  }
}

// A source read through the loop counter names the type of its index registers by its register type, and one read
// through an address register names the constants' index registers where the target indexes constants so (an earlier
// generation, generation 6 here): a temporary aside. Every other operand takes the stage's type.
TEST(Operands, TheTypeOfARelativeReadIsThatOfItsIndexRegisters) {
  using enum il::RegType;
  struct Case {
    il::RegType type;
    bool byLoopCounter;
    RegType scalarVector, earlier;
  };
  const Case cases[] = {
      {FloatConst, true, RegType::ConstLoopIndexed, RegType::ConstLoopIndexed},
      {VertexInput, true, RegType::InputLoopIndexed, RegType::InputLoopIndexed},
      {StageInput, true, RegType::InputLoopIndexed, RegType::InputLoopIndexed},
      {InputRegister, true, RegType::InputLoopIndexed, RegType::InputLoopIndexed},
      {TexCoordInput, true, RegType::InputLoopIndexed, RegType::InputLoopIndexed},
      {IndexableTemp, true, RegType::TempLoopIndexed, RegType::TempLoopIndexed},
      {IntConst, true, RegType::IntConst, RegType::IntConst},
      {Input, true, RegType::VertexInput, RegType::VertexInput},
      {FloatConst, false, RegType::FloatConst, RegType::ConstIndexed},
      {IntConst, false, RegType::IntConst, RegType::ConstIndexed},
      {Temp, false, RegType::Temp, RegType::Temp},
  };
  for (const u32 generation : {14u, 6u}) {
    TestCompiler compiler(generation, SCStage::Vertex);
    const IlWords words = IlBuilder().Finish();
    ASSERT_EQ(compiler.RunThrough(words, "CreateShaderUnit"), SCError::None) << compiler->LastFailure();
    SCIlReader reader(compiler, words);
    SCIlResourceState resources(compiler->PassArena());
    SCIlStageState stage(compiler->PassArena());
    SCIlTranslationContext context(compiler, reader, resources, stage);
    for (const Case& c : cases) {
      const u32 address = il::address::kByLoopCounter(c.byLoopCounter);
      il::Operand operand;
      operand.first.token = il::OperandToken(il::OperandToken(c.type, 2).Word() |
                                             il::OperandToken::kIndexMode(u32(il::IndexMode::AddressRelative)));
      operand.first.number = 2;
      operand.first.relative = {&address, 1};
      EXPECT_EQ(MapIlRegisterType(context, operand), generation == 6 ? c.earlier : c.scalarVector)
          << generation << " " << u32(c.type) << " " << c.byLoopCounter;
      operand.first.token = il::OperandToken(c.type, 2);
      EXPECT_EQ(MapIlRegisterType(context, operand), MapIlRegisterType(context, c.type)) << u32(c.type);
    }
  }
}

}  // namespace
}  // namespace qor::sc
