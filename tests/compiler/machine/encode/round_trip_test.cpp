// Each ALU opcode that a generation has, encoded on distinct registers and read back by the software GPU's decoder,
// which is written from the bit layouts alone.
#include "tests/compiler/machine/encode/encode_fixture.h"

namespace qor::test {
namespace {

// Both directions of the encoding are tested by building a fresh one-instruction program, encoding
// it with TryEncode and comparing what gpu::Decode reads from its code with what was emitted. The
// first test walks the whole opcode table, lets IsEncodable choose the opcodes and ShapeOf adjust
// their operands. The two compare tests walk the condition table instead, and check the outcomes
// as well as the registers.
QOR_ON_EACH_GENERATION(RoundTrip);

constexpr MachineClass kPlainClasses[] = {MachineClass::Sop1, MachineClass::Sop2, MachineClass::Vop1,
                                          MachineClass::Vop2, MachineClass::Vop3};

// Opcodes whose operands are not all free registers.
enum class Shape { Free, LastSourceIsM0, AccumulatesIntoDst, DstIsNotEncoded, WritesSgpr };
struct ShapeRow {
  MachineOp op;
  Shape shape;
};
constexpr ShapeRow kShapes[] = {
    {SMovrelsB32, Shape::LastSourceIsM0},
    {SMovrelsB64, Shape::LastSourceIsM0},
    {SMovreldB32, Shape::LastSourceIsM0},
    {SMovreldB64, Shape::LastSourceIsM0},
    {VMovrelsB32, Shape::LastSourceIsM0},
    {VMovreldB32, Shape::LastSourceIsM0},
    {VMovrelsdB32, Shape::LastSourceIsM0},
    {VMacF32, Shape::AccumulatesIntoDst},
    {VMacLegacyF32, Shape::AccumulatesIntoDst},
    {VMacF16, Shape::AccumulatesIntoDst},
    {VNop, Shape::DstIsNotEncoded},
    {SSetGprIdxIdx, Shape::DstIsNotEncoded},
    {VReadfirstlaneB32, Shape::WritesSgpr},
};

// An opcode without a row counts as Free, so one with a fixed or implied operand needs a row or
// its register checks are made against the wrong numbers.
Shape ShapeOf(MachineOp op) {
  const auto row = std::ranges::find(kShapes, op, &ShapeRow::op);
  return row == std::end(kShapes) ? Shape::Free : row->shape;
}

// The generation bits and hwOpcodes share one index, counted from the first generation. A negative
// hardware opcode rules the opcode out even where its generation bit is set.
bool IsEncodable(const SCMachineOpcodeInfo& info, u32 generation) {
  const u32 index = generation - kFirstIsaGeneration;
  return std::ranges::find(kPlainClasses, info.machineClass) != std::end(kPlainClasses) &&
         (info.generations & (1u << index)) && info.hwOpcodes[index] >= 0;
}

// The first zero size ends the list: sizes 4, 4, 0 give two sources.
u32 NumSrcs(const SCMachineOpcodeInfo& info) {
  u32 count = 0;
  while (count < 3 && info.srcSizes[count] != 0) ++count;
  return count;
}

// The destination is 4 and the sources are 10, 20 and 30, so swapped fields show up as a wrong
// index. The gaps keep wide operands from overlapping, and even numbers suit SGPR pairs.
constexpr i32 kDst = 4;
constexpr i32 Src(u32 index) { return 10 * i32(index + 1); }

TEST_P(RoundTrip, PlainAluOpcodesDecodeAsTheyWereWritten) {
  const u32 generation = GetParam();
  u32 checked = 0;
  for (u32 number = 0; number < kNumMachineOps; ++number) {
    const MachineOp op{u16(number)};
    const SCMachineOpcodeInfo& info = InfoOf(op);
    if (!IsEncodable(info, generation)) continue;
    SCOPED_TRACE(std::string(info.name));
    const Shape shape = ShapeOf(op);
    const bool scalar = info.machineClass == MachineClass::Sop1 || info.machineClass == MachineClass::Sop2;
    const auto reg = [&](i32 n, u32 bytes, bool isScalar) { return isScalar ? S(n, bytes / 4) : V(n, bytes / 4); };
    const u32 numSrcs = NumSrcs(info);
    // M0 replaces the last source below, so that source has no Src(i) to compare with. The shape
    // needs at least one source, or this subtraction wraps.
    const u32 checkedSrcs = shape == Shape::LastSourceIsM0 ? numSrcs - 1 : numSrcs;
    std::vector<MachineSrc> srcs;
    // Sizes below a dword are raised to 4 bytes, since 2 / 4 would ask for a register of no
    // dwords.
    for (u32 i = 0; i < numSrcs; ++i) srcs.push_back(reg(Src(i), std::max<u32>(4, info.srcSizes[i]), scalar));
    if (shape == Shape::LastSourceIsM0) srcs.back() = kM0Reg;
    // The accumulator is read from the register that is written, so it must be the same one as
    // dst.
    if (shape == Shape::AccumulatesIntoDst) srcs.back() = V(kDst);

    MachineProgram p(generation);
    // A lane read belongs to a vector class but writes an SGPR, so its shape overrides the class
    // here.
    const MachineReg dst = reg(kDst, std::max<u32>(4, info.dstSize), scalar || shape == Shape::WritesSgpr);
    SCMachineInst* const inst = p.b.EmitTo(dst, op);
    for (u32 i = 0; i < numSrcs; ++i) srcs[i].StoreIn(inst, i);
    // A failure ends the test for this generation, so no code is decoded after a failed encoding.
    ASSERT_EQ(p.TryEncode(), SCError::None) << p.compiler->LastFailure();

    const gpu::Instruction decoded = gpu::Decode(gpu::Generation(generation), p.Code());
    EXPECT_EQ(decoded.info->name, info.name);
    if (shape != Shape::DstIsNotEncoded) {
      EXPECT_EQ(decoded.dst.index, u32(kDst));
    }
    for (u32 i = 0; i < checkedSrcs; ++i) {
      // Index 2 is the accumulator, which holds only while the opcodes of that shape have three
      // sources.
      EXPECT_EQ(decoded.src[i].index, shape == Shape::AccumulatesIntoDst && i == 2 ? u32(kDst) : u32(Src(i))) << i;
    }
    ++checked;
  }
  // Without a minimum, a filter that skipped every opcode would let the test pass.
  EXPECT_GT(checked, 200u);
}

// The outcomes (less, equal, greater, unordered) that make each condition true.
struct ConditionRow {
  SCCompareCond condition;
  // Masks of outcome bits; 0 means that the type lacks the condition and the tests skip it.
  u8 integerOutcomes, floatOutcomes;
};
constexpr u8 kL = gpu::kLess, kE = gpu::kEqual, kG = gpu::kGreater, kU = gpu::kUnordered;
// The negated float conditions are complements over all four outcomes: Ge is greater or equal, so
// Nge is less or unordered. That makes Nge differ from Lt when an operand is NaN.
constexpr ConditionRow kConditions[] = {
    {Eq, kE, kE},      {Ne, kL | kG, kL | kG | kU}, {Gt, kG, kG},      {Ge, kG | kE, kG | kE},
    {Lt, kL, kL},      {Le, kL | kE, kL | kE},      {Lg, 0, kL | kG},  {Ngt, 0, kL | kE | kU},
    {Nge, 0, kL | kU}, {Nlt, 0, kE | kG | kU},      {Nle, 0, kG | kU}, {Nlg, 0, kE | kU},
};

constexpr MachineOp kVectorCompares[] = {VCmpF16,  VCmpF32,  VCmpF64,  VCmpI16,  VCmpI32,  VCmpI64,
                                         VCmpU16,  VCmpU32,  VCmpU64,  VCmpxF16, VCmpxF32, VCmpxF64,
                                         VCmpxI16, VCmpxI32, VCmpxI64, VCmpxU16, VCmpxU32, VCmpxU64};

// The outcomes and both encodings, short into VCC and long into an SGPR pair, of each condition.
TEST_P(RoundTrip, VectorComparesDecodeWithTheirConditions) {
  const u32 generation = GetParam();
  for (const MachineOp op : kVectorCompares) {
    const SCMachineOpcodeInfo& info = InfoOf(op);
    if (!(info.generations & (1u << (generation - kFirstIsaGeneration)))) continue;
    const bool isFloat = info.srcType == DataType::Float;
    const u32 dwords = std::max<u32>(1, info.srcSizes[0] / 4);
    for (const ConditionRow& row : kConditions) {
      const u8 outcomes = isFloat ? row.floatOutcomes : row.integerOutcomes;
      if (outcomes == 0) continue;
      for (const MachineReg dst : {kVccReg, S(4, 2)}) {
        SCOPED_TRACE(std::string(info.name) + " condition " + std::to_string(ToUnderlying(row.condition)) +
                     (dst.kind == OperandKind::Vcc ? " into VCC" : " into s[4:5]"));
        MachineProgram p(generation);
        p.b.EmitTo(dst, op, V(10, dwords), V(20, dwords))->SetCondition(row.condition);
        ASSERT_EQ(p.TryEncode(), SCError::None) << p.compiler->LastFailure();
        const gpu::Instruction decoded = gpu::Decode(gpu::Generation(generation), p.Code());
        EXPECT_EQ(decoded.info->op, gpu::Op::Compare);
        EXPECT_EQ(decoded.info->outcomes, outcomes);
        // The condition sits between the prefix and the type: v_cmp_f32 splits into v_cmp_ and
        // _f32, which v_cmp_lt_f32 matches. Keeping the underscore in the prefix stops a v_cmpx_
        // name from passing for v_cmp_.
        const size_t type = info.name.rfind('_');
        EXPECT_TRUE(decoded.info->name.starts_with(info.name.substr(0, type + 1))) << decoded.info->name;
        EXPECT_TRUE(decoded.info->name.ends_with(info.name.substr(type))) << decoded.info->name;
        EXPECT_EQ(decoded.src[0].index, 10u);
        EXPECT_EQ(decoded.src[1].index, 20u);
        EXPECT_EQ(decoded.maskOut.index, dst.kind == OperandKind::Vcc ? gpu::kVcc : 4u);
      }
    }
  }
}

// Not equal has no scalar opcode here: branches on it test equality and invert.
TEST_P(RoundTrip, ScalarComparesDecodeWithTheirConditions) {
  for (const auto& [op, isSigned] : {std::pair{SCmpI32, true}, std::pair{SCmpU32, false}}) {
    for (const ConditionRow& row : kConditions) {
      if (row.integerOutcomes == 0) continue;
      SCOPED_TRACE(std::string(InfoOf(op).name) + " condition " + std::to_string(ToUnderlying(row.condition)));
      MachineProgram p(GetParam());
      p.b.EmitTo(kSccReg, op, S(10), S(20))->SetCondition(row.condition);
      // The refusal is itself the expected result, and there is no code to decode after it.
      if (row.condition == Ne) {
        EXPECT_EQ(p.TryEncode(), SCError::NoEncoding);
        continue;
      }
      ASSERT_EQ(p.TryEncode(), SCError::None) << p.compiler->LastFailure();
      const gpu::Instruction decoded = gpu::Decode(gpu::Generation(GetParam()), p.Code());
      EXPECT_EQ(decoded.info->op, gpu::Op::Compare);
      EXPECT_EQ(decoded.info->outcomes, row.integerOutcomes);
      // Both opcodes have the same outcomes for a condition, so the signedness is what tells them
      // apart.
      EXPECT_EQ(decoded.info->isSigned, isSigned);
      EXPECT_EQ(decoded.src[0].index, 10u);
      EXPECT_EQ(decoded.src[1].index, 20u);
    }
  }
}

}  // namespace
}  // namespace qor::test
