// The shared predicates of the patterns: what they claim must hold when the instructions run.
#include "compiler/peephole/predicates.h"
#include "compiler/peephole/registry.h"
#include "tests/compiler/machine/lower/lowering_fixture.h"

namespace qor::test {
namespace {

constexpr u32 kImmediates[] = {0, 1, 4, 7, 8, 16, 24, 31, 33, 0x7F, 0xFF, 0x7FFFFFFF, 0xFFFFFFFF, 0x80};

// Every claim about a result, for every n, is checked against the results of edge and random lanes.
TEST(PatternPredicates, RangeClaimsHoldWhenTheInstructionsRun) {
  LoweredProgram p(15);
  p.compiler->Options().Clear(Option::Peephole);
  // Made before the back end rewrites the instructions.
  struct Claim {
    std::string name;
    u32 output;
    std::array<bool, 33> fitsUnsigned, fitsSigned;
  };
  std::vector<Claim> claims;
  const auto add = [&](SCMachineInst* inst) {
    Claim& claim = claims.emplace_back(Claim{std::string(inst->Info().name), p.Output(inst), {}, {}});
    for (u32 n = 0; n <= 32; ++n) {
      claim.fitsUnsigned[n] = PatFitsInUnsignedBits(*inst, n);
      claim.fitsSigned[n] = PatFitsInSignedBits(*inst, n);
    }
  };
  SCMachineInst* const masked = p.b.Emit(VAndB32, p.x, 0x7FFFFFFF);
  SCMachineInst* const byte = p.b.Emit(VAndB32, p.y, 0xFF);
  for (const u32 imm : kImmediates) {
    for (const MachineOp op : {VLshrB32, VAshrI32, VAndB32, VOrB32, VBfeU32, VBfeI32, VAddU32, VMaxU32}) {
      add(op == VBfeU32 || op == VBfeI32 ? p.b.Emit(op, p.x, 3, imm) : p.b.Emit(op, p.x, imm));
    }
    add(p.b.Emit(VLshrrevB32, imm, p.x));
    add(p.b.Emit(VAshrrevI32, imm, masked));
    add(p.b.Emit(VAshrI32, masked, imm));
    add(p.b.Emit(VAddU32, byte, imm));
    add(p.b.Emit(VAndB32, masked, imm));
    add(p.b.Emit(VCndmaskB32, p.scalars[0], byte, imm));
  }
  std::vector<Inputs> cases = AllPairs(std::array<u64, 8>{0, 1, 0x7F, 0x80, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 5});
  std::mt19937 random(3);
  for (u32 i = 0; i < 64; ++i) cases.push_back({random(), random(), random()});
  u32 proven = 0;
  p.ForEachCase(cases, [&](const Inputs&, u32 lane) {
    for (const Claim& claim : claims) {
      const u32 result = p.Result(claim.output, lane);
      for (u32 n = 0; n <= 32; ++n) {
        if (claim.fitsUnsigned[n]) {
          ++proven;
          EXPECT_TRUE(n == 32 || result >> n == 0) << claim.name << " " << claim.output << " " << n << ": " << result;
        }
        if (claim.fitsSigned[n]) {
          EXPECT_TRUE(n >= 32 || (n > 0 && u32(i32(result << (32 - n)) >> (32 - n)) == result))
              << claim.name << " " << claim.output << " signed " << n << ": " << result;
        }
      }
    }
  });
  EXPECT_GT(proven, 0u);
}

struct FitsCase {
  const char* name;
  bool claimed;
};

TEST(PatternPredicates, ProveNoMoreThanHolds) {
  MachineIrFixture f;
  using enum MachineOp;
  SCMachineInst* const x = f.Input();
  const auto fits = [](SCMachineInst* inst, u32 n) { return PatFitsInUnsignedBits(*inst, n); };
  const auto fitsSigned = [](SCMachineInst* inst, u32 n) { return PatFitsInSignedBits(*inst, n); };
  SCMachineInst* const negated = f.b.Emit(VMovB32, Neg(MachineSrc(f.b.Emit(VAndB32, x, 0xFF))));
  const FitsCase kCases[] = {
      {"x >> 24 in 8 bits", fits(f.b.Emit(VLshrB32, x, 24), 8)},
      {"x >> 24 in 7 bits", !fits(f.b.Emit(VLshrB32, x, 24), 7)},
      {"x >> 56 is x >> 24", fits(f.b.Emit(VLshrB32, x, 56), 8)},
      {"arithmetic x >> 24 may be negative", !fits(f.b.Emit(VAshrI32, x, 24), 8)},
      {"x & 0xFF", fits(f.b.Emit(VAndB32, x, 0xFF), 8)},
      {"x & 0x1FF", !fits(f.b.Emit(VAndB32, x, 0x1FF), 8)},
      {"no bits for 5", !PatOperandFitsInUnsignedBits({f.b.Emit(VMovB32, 5)->GetDst(), 4, 0}, 0)},
      {"x & -1 signed", !fitsSigned(f.b.Emit(VAndB32, x, 0xFFFFFFFF), 8)},
      {"x & 0x7F signed", fitsSigned(f.b.Emit(VAndB32, x, 0x7F), 8)},
      {"a byte read signed", fitsSigned(f.b.Emit(DsReadU8, x), 9) && !fitsSigned(f.b.Emit(DsReadU8, x), 8)},
      {"a negated value", !fits(negated, 8)},
      {"a non-negative value shifted arithmetically",
       fits(f.b.Emit(VAshrI32, f.b.Emit(VAndB32, x, 0x7FFFFFFF), 24), 8)},
      // The copies of the sign bit fill what the shift leaves: a value must not reach it, however far it is shifted.
      {"any value shifted arithmetically", !fits(f.b.Emit(VAshrI32, x, 17), 16)},
      {"a half of x >> 8, reversed", fits(f.b.Emit(VLshrrevB32, 8, f.b.Emit(VAndB32, x, 0xFFFF)), 8)},
      {"a half of x >> 8 in 7 bits", !fits(f.b.Emit(VLshrrevB32, 8, f.b.Emit(VAndB32, x, 0xFFFF)), 7)},
      {"a byte field of x, signed, in 8 bits unsigned", !fits(f.b.Emit(VBfeI32, f.b.Emit(VAndB32, x, 0xFF), 0, 8), 8)},
      {"a byte of x in a 9-bit signed field", fits(f.b.Emit(VBfeI32, f.b.Emit(VAndB32, x, 0xFF), 0, 9), 8)},
      {"an empty signed field", !fits(f.b.Emit(VBfeI32, f.b.Emit(VAndB32, x, 0xFF), 0, 0), 8)},
      {"a scalar unsigned sum", !fits(f.b.Emit(SAddU32, f.b.Emit(SAndB32, x, 0xF), 1), 8)},
      {"a scalar signed sum", fits(f.b.Emit(SAddI32, f.b.Emit(SAndB32, x, 0xF), 1), 8)},
      // A compare's result is a lane mask: its low dword has a bit for each of 32 lanes, any of which may be set.
      {"a compare's lane mask", !fits(f.b.EmitMask(VCmpU32, x, 5), 8) && !fitsSigned(f.b.EmitMask(VCmpF32, x, 5), 8)},
  };
  for (const FitsCase& c : kCases) EXPECT_TRUE(c.claimed) << c.name;
}

// A chain of instructions that each read the one before twice would cost two to the power of its length to follow
// to the end: the proofs answer each instruction once, and so finish at once however long the chain.
TEST(PatternPredicates, AnswerDeepChainsOnce) {
  MachineIrFixture f;
  using enum MachineOp;
  SCMachineInst* value = f.b.Emit(VAndB32, f.Input(), 0xFF);
  for (u32 i = 0; i < 4; ++i) value = f.b.Emit(VOrB32, value, value);
  EXPECT_TRUE(PatFitsInUnsignedBits(*value, 8));
  for (u32 i = 0; i < 1000; ++i) value = f.b.Emit(VOrB32, value, value);
  EXPECT_TRUE(PatFitsInUnsignedBits(*value, 8));
  EXPECT_FALSE(PatFitsInUnsignedBits(*value, 7));
  EXPECT_TRUE(PatFitsInSignedBits(*value, 9));
  EXPECT_FALSE(PatFitsInSignedBits(*value, 8));
  // The same for a value whose bottom proves nothing: every path must be refused.
  SCMachineInst* open = f.b.Emit(VMovB32, f.Input());
  for (u32 i = 0; i < 1000; ++i) open = f.b.Emit(VOrB32, open, open);
  EXPECT_FALSE(PatFitsInUnsignedBits(*open, 31));
  EXPECT_FALSE(PatFitsInSignedBits(*open, 31));
  SCMachineInst* whole = f.b.Emit(VCvtF32U32, f.Input());
  for (u32 i = 0; i < 1000; ++i) whole = f.b.Emit(VAddF32, whole, whole);
  EXPECT_TRUE(PatIsIntegralFloat({whole->GetDst(), 4, 0}));
  // A chain deeper than the walk may go proves nothing, and the walk stays within the stack.
  SCMachineInst* deep = f.b.Emit(VAndB32, f.Input(), 0xFF);
  for (u32 i = 0; i < 200000; ++i) deep = f.b.Emit(VMovB32, deep);
  EXPECT_FALSE(PatFitsInUnsignedBits(*deep, 8));
}

// A long line of moves, masks and shifts, each reading one source, is followed to its end.
TEST(PatternPredicates, ProveLongChainsWithoutBranches) {
  MachineIrFixture f;
  using enum MachineOp;
  // A logical shift by s of a value proven in n - 1 + s bits leaves n.
  SCMachineInst* value = f.b.Emit(VAndB32, f.Input(), 0x7FFF);
  for (u32 i = 0; i < 20; ++i) value = f.b.Emit(i % 2 ? VMovB32 : SMovB32, value);
  for (u32 i = 0; i < 10; ++i) value = f.b.Emit(VAndB32, value, f.Input());
  value = f.b.Emit(VLshrB32, value, 8);
  for (u32 i = 0; i < 20; ++i) value = f.b.Emit(VMovB32, value);
  EXPECT_TRUE(PatFitsInUnsignedBits(*value, 8));
  EXPECT_FALSE(PatFitsInUnsignedBits(*value, 7));
  EXPECT_TRUE(PatFitsInSignedBits(*value, 9));
  EXPECT_TRUE(PatOperandFitsInUnsignedBits({value->GetDst(), 4, 0}, 8));
  SCMachineInst* whole = f.b.Emit(VCvtF32I32, f.Input());
  for (u32 i = 0; i < 20; ++i) whole = f.b.Emit(VMaxF32, whole, f.b.Emit(VExpF32, f.b.Emit(VCvtF32U32, f.Input())));
  for (u32 i = 0; i < 20; ++i) whole = f.b.Emit(VCndmaskB32, f.Input(), whole, 16777216.0f);
  EXPECT_TRUE(PatIsIntegralFloat({whole->GetDst(), 4, 0}));
}

TEST(PatternPredicates, ProveWholeFloats) {
  MachineIrFixture f;
  using enum MachineOp;
  const auto whole = [](SCMachineInst* inst) { return PatIsIntegralFloat({inst->GetDst(), 4, 0}); };
  SCMachineInst* const x = f.Input();
  SCMachineInst* const unsignedWhole = f.b.Emit(VCvtF32U32, x);
  SCMachineInst* const signedWhole = f.b.Emit(VCvtF32I32, x);
  SCMachineInst* const halved = f.b.Emit(VAddF32, unsignedWhole, signedWhole);
  halved->AsValu()->omod = OutputModifier::Half;
  EXPECT_FALSE(PatIsIntegralFloat(f.b.Emit(VMovB32, 1.0f)->GetSrcSlot(0)));
  EXPECT_TRUE(PatIsIntegralFloat(f.b.Emit(VMovB32, 16777216.0f)->GetSrcSlot(0)));
  EXPECT_TRUE(whole(f.b.Emit(VAddF32, unsignedWhole, signedWhole)));
  EXPECT_FALSE(whole(halved));
  EXPECT_TRUE(whole(f.b.Emit(VExpF32, unsignedWhole)));
  EXPECT_FALSE(whole(f.b.Emit(VExpF32, signedWhole)));
  EXPECT_TRUE(whole(f.b.Emit(VMacF32, unsignedWhole, signedWhole, unsignedWhole)));
  EXPECT_FALSE(whole(f.b.Emit(VMacF32, unsignedWhole, signedWhole, x)));
}

TEST(PatternPredicates, EvaluateCompares) {
  MachineIrFixture f;
  using enum MachineOp;
  using enum SCCompareCond;
  SCMachineInst* const compare = f.b.Compare(VCmpF32, Eq, f.Input(), f.Input());
  constexpr u32 kNan = 0x7FC00000, kDenormal = 1, kOne = 0x3F800000;
  EXPECT_EQ(PatEvaluateCompare(*compare, Ne, kNan, kOne), true);
  EXPECT_EQ(PatEvaluateCompare(*compare, Eq, kNan, kNan), false);
  EXPECT_EQ(PatEvaluateCompare(*compare, Nlg, kNan, kOne), true);
  compare->AsValu()->denormMode = DenormMode::Flush;
  EXPECT_EQ(PatEvaluateCompare(*compare, Eq, kDenormal, 0), true);
  compare->AsValu()->denormMode = DenormMode::Keep;
  EXPECT_EQ(PatEvaluateCompare(*compare, Eq, kDenormal, 0), false);
  // A half denormal is flushed as a half, before it widens to a normal single.
  SCMachineInst* const halfCompare = f.b.Compare(VCmpF16, Eq, f.Input(), f.Input());
  halfCompare->AsValu()->denormMode = DenormMode::Flush;
  EXPECT_EQ(PatEvaluateCompare(*halfCompare, Eq, kDenormal, 0), true);
  EXPECT_EQ(PatEvaluateCompare(*halfCompare, Eq, 0x8001, 0), true);
  halfCompare->AsValu()->denormMode = DenormMode::Keep;
  EXPECT_EQ(PatEvaluateCompare(*halfCompare, Eq, kDenormal, 0), false);
  // A mode that leaves the sources open admits either treatment: an unset one is answered as keeping them, the others
  // as flushing them.
  const std::pair<DenormMode, bool> kOpenModes[] = {{DenormMode::Unset, false},
                                                    {DenormMode::Any, true},
                                                    {DenormMode::FlushDstAnySrc, true},
                                                    {DenormMode::KeepDstAnySrc, true},
                                                    {DenormMode::AnyDstKeepSrc, false}};
  for (const auto& [open, flushes] : kOpenModes) {
    compare->AsValu()->denormMode = open;
    EXPECT_EQ(PatEvaluateCompare(*compare, Eq, kDenormal, 0), flushes) << ToUnderlying(open);
    EXPECT_EQ(PatEvaluateCompare(*compare, Lt, kDenormal, kOne), true) << ToUnderlying(open);
    EXPECT_EQ(PatCompareTruthTable(*compare, kDenormal, kOne, 0, kOne), flushes ? 0b1001u : 0b1000u)
        << ToUnderlying(open);
  }
  compare->AsValu()->denormMode = DenormMode::AnyDstFlushSrc;
  EXPECT_EQ(PatEvaluateCompare(*compare, Eq, kDenormal, 0), true);
  SCMachineInst* const signedCompare = f.b.Compare(VCmpI32, Lt, f.Input(), f.Input());
  EXPECT_EQ(PatEvaluateCompare(*signedCompare, Lt, 0xFFFFFFFF, 0), true);
  EXPECT_EQ(PatGetInvertedCompareCondition(*signedCompare), Ge);
  EXPECT_EQ(PatGetInvertedCompareCondition(*compare), Ne);
  EXPECT_EQ(PatGetSwappedCompareCondition(Nge), Nle);
  EXPECT_EQ(PatCompareTruthTable(*signedCompare, 0, 2, 1, 3), 0b1011u);
  EXPECT_EQ(PatHalfToFloatBits(0x3C00), kOne);
  EXPECT_EQ(PatHalfToFloatBits(0x0001), 0x33800000u);  // The smallest subnormal half, 2^-24.
  EXPECT_EQ(PatHalfToFloatBits(0xFC00), 0xFF800000u);
}

TEST(PatternPredicates, FoldDataShareOffsetsInTheirUnits) {
  LoweredProgram p(15);
  using enum MachineOp;
  SCMachineInstDs& pair = p.b.Emit(DsRead2B64, p.x)->Cast<SCMachineInstDs>();
  pair.offset1 = 1;
  SCMachineInst* const med3 = p.b.Emit(VMed3F32, p.x, 1.0f, 0.0f);
  SCMachineInst* const uniform = p.b.EmitTo(MachineReg::NewSgpr(4), SMovB32, 64u);
  SCMachineInst* const undefined = p.b.EmitTo(MachineReg::NewSgpr(4), SMovB32, MachineReg::Sgpr(20, 4));
  SCMachineInst* const load = p.b.Emit(VMovB32, p.x);
  SCMachineInst* const store = p.b.Emit(VMovB32, load);
  ASSERT_EQ(p.compiler->Try([&] {
    SCPatternMatcherPass matcher(p.compiler);
    matcher.Init();
    const SCPeepholePattern& any = *GetPatternRegistry(p.compiler).Patterns().front();
    Match match(matcher, any, 0);
    EXPECT_EQ(GetDsOffsetScaleLog2(pair), 3u);
    EXPECT_FALSE(PatCanFoldIntoDsOffsets(match, pair, pair.GetSrc(0), 4));
    EXPECT_TRUE(PatCanFoldIntoDsOffsets(match, pair, pair.GetSrc(0), 8));
    EXPECT_FALSE(PatCanFoldIntoDsOffsets(match, pair, pair.GetSrc(0), 8 * 255));
    // The base of a load into LDS must be the same in every lane: a register that nothing defines is not known to be.
    EXPECT_TRUE(PatCanScalarizeLaneIndexedLoad(match, *load, *store, nullptr));
    EXPECT_TRUE(PatCanScalarizeLaneIndexedLoad(match, *load, *store, uniform->GetDst()));
    EXPECT_FALSE(PatCanScalarizeLaneIndexedLoad(match, *load, *store, undefined->GetSrc(0)));
  }),
            SCError::None)
      << p.compiler->LastFailure();
  EXPECT_TRUE(PatIsMed3UnitClamp(0x3F800000, 0, *med3));
}

// A move hands its clamp, output modifier and half mode to the instruction that computes its source, where that one
// can take them and the two scales stay within what the field holds.
TEST(PatternPredicates, FoldOutputModifiersIntoTheDefiner) {
  LoweredProgram p(15);
  constexpr OutputModifier None = OutputModifier::None, Half = OutputModifier::Half;
  constexpr OutputModifier Times2 = OutputModifier::Times2, Times4 = OutputModifier::Times4;
  struct Case {
    const char* name;
    MachineOp definer;
    OutputModifier inner, outer;
    bool innerClamp, outerClamp;
    HalfResultMode outerHalfMode;
    bool readTwice;
    bool folds;
  };
  constexpr HalfResultMode kNoHalf = HalfResultMode::None, kClampHalf = HalfResultMode::ClampOverflow;
  const Case kCases[] = {
      {"nothing to hand over", MachineOp::VMulF32, None, None, false, false, kNoHalf, false, false},
      {"a doubling", MachineOp::VMulF32, None, Times2, false, false, kNoHalf, false, true},
      {"a clamp onto a clamp", MachineOp::VMulF32, None, None, true, true, kNoHalf, false, true},
      {"a halving undoes a doubling", MachineOp::VMulF32, Times2, Half, false, false, kNoHalf, false, true},
      {"times eight", MachineOp::VMulF32, Times2, Times4, false, false, kNoHalf, false, false},
      {"a quarter", MachineOp::VMulF32, Half, Half, false, false, kNoHalf, false, false},
      {"a scale after a clamp", MachineOp::VMulF32, None, Times2, true, false, kNoHalf, false, false},
      {"a value read twice", MachineOp::VMulF32, None, Times2, false, false, kNoHalf, true, false},
      // No generation keeps 16-bit results, so no definer makes the half result that the mode would need.
      {"a half mode", MachineOp::VMulF16, None, None, false, false, kClampHalf, false, false},
  };
  std::vector<std::pair<SCMachineInst*, SCMachineInst*>> moves;
  for (const Case& c : kCases) {
    SCMachineInst* const definer = p.b.Emit(c.definer, p.x, p.y);
    definer->AsValu()->omod = c.inner;
    definer->AsValu()->clamp = c.innerClamp;
    SCMachineInst* const move =
        p.b.Emit(c.definer == MachineOp::VMulF16 ? MachineOp::VMovB16 : MachineOp::VMovB32, definer);
    move->AsValu()->omod = c.outer;
    move->AsValu()->clamp = c.outerClamp;
    move->AsValu()->halfResultMode = c.outerHalfMode;
    if (c.readTwice) p.b.Emit(MachineOp::VMovB32, definer);
    moves.emplace_back(definer, move);
  }
  ASSERT_EQ(p.compiler->Try([&] {
    SCPatternMatcherPass matcher(p.compiler);
    matcher.Init();
    Match match(matcher, *GetPatternRegistry(p.compiler).Patterns().front(), 0);
    for (u32 i = 0; i < std::size(kCases); ++i) {
      EXPECT_EQ(PatCanFoldOutputModifiers(*moves[i].second, match), kCases[i].folds) << kCases[i].name;
    }
  }),
            SCError::None)
      << p.compiler->LastFailure();

  const auto [halfDefiner, halfMove] = moves.back();
  halfDefiner->AsValu()->halfResultMode = HalfResultMode::OverflowToInfinity;
  PatFoldOutputModifiers(*halfMove);
  EXPECT_EQ(halfDefiner->AsValu()->halfResultMode, kClampHalf);
  const auto [undone, halving] = moves[3];
  undone->AsValu()->denormMode = DenormMode::Keep;
  PatFoldOutputModifiers(*halving);
  EXPECT_EQ(undone->AsValu()->omod, None);
  EXPECT_EQ(undone->AsValu()->denormMode, DenormMode::Keep) << "no scale left, nothing to flush";
}

// A scaled result has its denormals flushed, whatever the definer asked of them; what it does with its sources stays.
TEST(PatternPredicates, AScaleHandedOverFlushesTheResultsDenormals) {
  MachineIrFixture f;
  using enum MachineOp;
  using enum DenormMode;
  const std::pair<DenormMode, DenormMode> kModes[] = {{Unset, Unset},
                                                      {Flush, Flush},
                                                      {FlushDstKeepSrc, FlushDstKeepSrc},
                                                      {KeepDstFlushSrc, Flush},
                                                      {Keep, FlushDstKeepSrc},
                                                      {Any, FlushDstAnySrc},
                                                      {FlushDstAnySrc, FlushDstAnySrc},
                                                      {KeepDstAnySrc, FlushDstAnySrc},
                                                      {AnyDstFlushSrc, Flush},
                                                      {AnyDstKeepSrc, FlushDstKeepSrc}};
  for (const auto& [before, after] : kModes) {
    SCMachineInst* const product = f.b.Emit(VMulF32, f.Input(), f.Input());
    product->AsValu()->denormMode = before;
    SCMachineInst* const move = f.b.Emit(VMovB32, product);
    move->AsValu()->omod = OutputModifier::Times4;
    move->AsValu()->clamp = true;
    PatFoldOutputModifiers(*move);
    EXPECT_EQ(product->AsValu()->denormMode, after) << ToUnderlying(before);
    EXPECT_EQ(product->AsValu()->omod, OutputModifier::Times4);
    EXPECT_TRUE(product->AsValu()->clamp);
    EXPECT_EQ(move->AsValu()->omod, OutputModifier::None);
    EXPECT_FALSE(move->AsValu()->clamp);
  }
}

}  // namespace
}  // namespace qor::test
