// The integer expansions, executed against the host's arithmetic.
#include "compiler/machine/isa/evaluate/evaluator.h"
#include "compiler/machine/lower/lower_insts.h"
#include "tests/compiler/machine/lower/lowering_fixture.h"

namespace qor::test {
namespace {

// Builds small programs from integer division, bit scan, product and packed instructions, lowers
// them and compares what they compute with the same arithmetic on the host. A test registers
// results with p.Output, hands inputs to ForEachCase or Execute, then reads lanes back with Result
// or Result64. Output indices count 32-bit words in the order of the Output calls, so a 64-bit
// result takes two and reordering the calls breaks the checks. Vector sources differ by lane,
// while scalar sources hold lane 0's inputs for the whole wave. The Lowering tests that call
// ExpandInsts look at the blocks and regions it leaves instead of at results.
QOR_ON_EACH_GENERATION(Integers);

// 165191049 is a divisor whose float reciprocal is a unit low even after its correction: 4294967287 / 165191049 is
// first estimated two below its quotient of 26.
constexpr u32 kEdges[] = {0,          1,          2,          3,          5,          7,
                          1000,       0xFFFF,     0x10000,    0xFFFFFF,   0x1000001,  165191049,
                          0x7FFFFFFF, 0x80000000, 0x80000001, 4294967287, 0xFFFFFFFE, 0xFFFFFFFF};

// A zero divisor is expected to give all ones, and so does the remainder below, which is not the
// numerator: Remainder(5, 0) is 0xFFFFFFFF. Zero is tested first because n / 0 is undefined on the
// host.
u32 Quotient(u32 n, u32 d) { return d == 0 ? UINT32_MAX : n / d; }
// Declared ahead of their definitions because WideScalarDivisionInABranch needs them before the
// 64-bit tests begin.
u64 QuotientU64(u64 n, u64 d);
u64 QuotientI64(u64 n, u64 d);
u32 Remainder(u32 n, u32 d) { return d == 0 ? UINT32_MAX : n % d; }

// Random values have random lengths.
std::vector<Inputs> DivisionCases(u32 randomCount) {
  // The edge pairs include zero divisors, so callers need no separate case for them.
  std::vector<Inputs> cases = AllPairs(kEdges);
  // A fixed seed, so a failing pair comes up again on the next run.
  std::mt19937 random(1);
  const auto draw = [&] {
    const u32 bits = random();
    // The modulo binds tighter than the shift, so the value loses 0 to 31 of its top bits. Uniform
    // 32-bit values would nearly always be large and give tiny quotients; this way small divisors
    // and long quotients turn up as well.
    return bits >> random() % 32;
  };
  while (randomCount--) cases.push_back({draw(), draw()});
  return cases;
}

// Covers the kinds of operand a vector division may have: two vectors, a constant numerator, and a
// scalar as numerator or as divisor. The outputs are numbered 0 to 5 in the order they are emitted
// here.
TEST_P(Integers, VectorDivision) {
  LoweredProgram p(GetParam());
  p.Output(p.b.Emit(VDivU32, p.x, p.y));
  p.Output(p.b.Emit(VModU32, p.x, p.y));
  p.Output(p.b.Emit(VDivU32, 1000, p.y));
  p.Output(p.b.Emit(VModU32, 64, p.y));
  p.Output(p.b.Emit(VDivU32, Lo(p.scalars[0]), p.y));
  p.Output(p.b.Emit(VModU32, p.x, Lo(p.scalars[1])));
  // Holds the inputs of lane 0, whose values the scalars carry for the whole wave. The checks of
  // outputs 4 and 5 count on lane 0 being visited before the other lanes of its wave.
  Inputs firstLane;
  p.ForEachCase(DivisionCases(20000), [&](const Inputs& in, u32 lane) {
    if (lane == 0) firstLane = in;
    EXPECT_EQ(p.Result(0, lane), Quotient(in[0], in[1])) << in[0] << " / " << in[1];
    EXPECT_EQ(p.Result(1, lane), Remainder(in[0], in[1])) << in[0] << " % " << in[1];
    EXPECT_EQ(p.Result(2, lane), Quotient(1000, in[1]));
    EXPECT_EQ(p.Result(3, lane), Remainder(64, in[1]));
    // The numerator comes from lane 0 and the divisor from the lane itself. In output 5 it is the
    // other way round.
    EXPECT_EQ(p.Result(4, lane), Quotient(firstLane[0], in[1]));
    EXPECT_EQ(p.Result(5, lane), Remainder(in[0], firstLane[1]));
  });
}

// The reciprocal that raises the division-by-zero exception gives the same quotients.
TEST_P(Integers, VectorDivisionWithExceptions) {
  LoweredProgram p(GetParam());
  // Set before the divisions are emitted and compiled, so that the expansion sees the option.
  p.compiler->Options().Set(Option::DivideRaisesException);
  p.Output(p.b.Emit(VDivU32, p.x, p.y));
  p.Output(p.b.Emit(VModU32, p.x, p.y));
  p.ForEachCase(DivisionCases(1000), [&](const Inputs& in, u32 lane) {
    EXPECT_EQ(p.Result(0, lane), Quotient(in[0], in[1])) << in[0] << " / " << in[1];
    EXPECT_EQ(p.Result(1, lane), Remainder(in[0], in[1])) << in[0] << " % " << in[1];
  });
  // Right quotients alone would not show that the option had any effect, since the plain
  // reciprocal gives the same ones. The listing is searched for the opcode that tells the two
  // apart.
  const auto isFlaggingReciprocal = [](const std::string& line) { return line.starts_with("v_rcp_iflag_f32"); };
  EXPECT_TRUE(std::ranges::any_of(p.Listing(), isFlaggingReciprocal));
}

// Both operands are scalar, so a wave computes one quotient and one remainder for all its lanes.
TEST_P(Integers, ScalarDivision) {
  LoweredProgram p(GetParam());
  const MachineSrc n = Lo(p.scalars[0]), d = Lo(p.scalars[1]);
  p.Output(p.b.Emit(SDivU32, n, d));
  p.Output(p.b.Emit(SModU32, n, d));
  p.Output(p.b.Emit(SModU32, 1000, d));
  const auto check = [&](const Inputs& in, u32) {
    // Read in lane 63, although the inputs are those of lane 0: a scalar result is one value for
    // the wave, so the last lane has to show it too.
    EXPECT_EQ(p.Result(0, 63), Quotient(in[0], in[1])) << in[0] << " / " << in[1];
    EXPECT_EQ(p.Result(1, 63), Remainder(in[0], in[1])) << in[0] << " % " << in[1];
    EXPECT_EQ(p.Result(2, 63), Remainder(1000, in[1]));
  };
  // A wave has room for one pair of scalars, so each pair takes a wave of its own. That makes a
  // case far dearer than in the vector test, which is why there are 200 random pairs here and not
  // 20000.
  p.ForEachCase(DivisionCases(200), check, /*lanesPerWave=*/1);
}

// A division by a register puts the same 23 blocks in front of the block that holds it, with the same edges in the
// same order and the same regions. The block is cut at the division, unless the division begins it on an edge of its
// own: then the edge into it leads to the new blocks instead.
TEST(Lowering, ScalarDivisionTakesAFixedShapeOfBlocks) {
  // By place in the layout: the entry, the 22 blocks after it, then the block of the division's users.
  constexpr u32 kNumBlocks = 23, kRest = kNumBlocks;
  // Entry i lists the successors of place i, in order. Place 1 goes to 2 or 3, and 2 leads
  // straight to the last join, 22. The loop runs from 11 to 18 and back; its way out is 13, 14,
  // 15, 19, from where the joins 20, 21 and 22 lead to the users.
  const std::vector<u32> kSuccs[kNumBlocks] = {
      {1},  {2, 3},   {22}, {4},  {5, 6}, {21}, {7},  {8},  {9, 10}, {20}, {11},    {12},
      {13}, {14, 16}, {15}, {19}, {17},   {18}, {11}, {20}, {21},    {22}, {kRest},
  };
  // The order of predecessors is checked as well as the set: the loop header 11 has the edge from
  // before the loop ahead of the back edge from 18. Place 19 has a single predecessor because the
  // loop is left by the break alone.
  const std::pair<u32, std::vector<u32>> kJoinPreds[] = {
      {11, {10, 18}}, {19, {15}}, {20, {19, 9}}, {21, {20, 5}}, {22, {21, 2}}};
  for (const bool beginsItsBlock : {false, true}) {
    SCOPED_TRACE(beginsItsBlock ? "begins its block" : "within its block");
    MachineIrFixture f(15);
    SCMachineBlock* const block = f.NewBlock();
    // The direct edge from entry to exit is replaced by a path through the block, which leaves the
    // block with one predecessor and one successor.
    f.entry->RemoveEdge(f.exit);
    f.entry->AddEdge(block);
    block->AddEdge(f.exit);
    const MachineSrc n = Lo(f.Input(MachineReg::NewSgpr(4))), d = Lo(f.Input(MachineReg::NewSgpr(4)));
    MachineBuilder b = MachineBuilder::AtEnd(block);
    // Something ahead of the division forces a cut. Without it the division is the first
    // instruction and the block is kept whole.
    if (!beginsItsBlock) b.Emit(SMovB32, 1);
    SCMachineInst* const division = b.Emit(SDivU32, n, d);
    // Taken before the expansion, which unlinks the division. The operand outlives it and gets a
    // new def, so it is the handle by which the result is found afterwards.
    SCMachineOperand* const quotient = division->GetDst();
    b.Emit(VMovB32, quotient);
    const u32 blocksBefore = f.cfg.BlockCount();
    ASSERT_TRUE(ExpandInsts(f.cfg));
    // A cut leaves one more block than the 23 new ones: 24 are added when the division sits within
    // its block, 23 when it begins it.
    EXPECT_EQ(f.cfg.BlockCount(), blocksBefore + kNumBlocks + (beginsItsBlock ? 0 : 1));

    // The quotient's new def sits in the last of the new blocks, so the next block in the layout
    // is the one with the users. It is the original block when nothing was cut, and a new one
    // otherwise.
    SCMachineBlock* const rest = quotient->def->Block()->Next();
    EXPECT_EQ(rest == block, beginsItsBlock);
    std::vector<SCMachineBlock*> blocks(kNumBlocks + 1);
    blocks[kRest] = rest;
    // Fills the places backwards from the users' block, 22 first and 0 last, by following the
    // layout. The edge and region checks below all rest on this numbering.
    for (u32 i = kNumBlocks; i-- > 0;) blocks[i] = blocks[i + 1]->Prev();
    // Turns blocks into their places so that whole edge lists can be compared. A block outside the
    // sequence gets 24, the size of the vector, which no expected list contains.
    const auto places = [&](const SCMachineBlock::BlockVector& edges) {
      std::vector<u32> found;
      for (const SCMachineBlock* edge : edges) found.push_back(u32(std::ranges::find(blocks, edge) - blocks.begin()));
      return found;
    };
    for (u32 i = 0; i < kNumBlocks; ++i) EXPECT_EQ(places(blocks[i]->succs), kSuccs[i]) << "block " << i;
    for (const auto& [join, preds] : kJoinPreds) EXPECT_EQ(places(blocks[join]->preds), preds) << "block " << join;
    EXPECT_EQ(places(rest->preds), std::vector<u32>{22});
    EXPECT_EQ(blocks[0]->preds.size(), 1u);
    // After a cut the new blocks follow the first half, which is still the original block. Without
    // a cut the edge from the entry has been redirected to them.
    EXPECT_EQ(blocks[0]->preds[0], beginsItsBlock ? f.entry : block);
    // The phi in the last join defines the very operand the division defined, so the users did not
    // have to be rewritten.
    EXPECT_EQ(quotient->def->Block(), blocks[22]);
    EXPECT_TRUE(quotient->def->Is(Phi));
    EXPECT_FALSE(division->IsLinked());

    // Three ifs, each in the else arm of the one before, the loop in the last, and the break inside the loop.
    const SCRegion* const outer = blocks[0]->region;
    // Header and exit are places in the layout. The last row is the if around the break: 14 and 15
    // leave it for 19, the exit of the loop, while 16 goes on to the region's own exit, 17.
    const struct {
      u32 header, exit;
      RegionKind kind;
      u32 parentHeader;  // kNumBlocks for the region around the division.
    } kRegions[] = {{1, 22, RegionKind::IfThenElse, kNumBlocks},
                    {4, 21, RegionKind::IfThenElse, 1},
                    {8, 20, RegionKind::IfThenElse, 4},
                    {11, 19, RegionKind::Loop, 8},
                    {13, 17, RegionKind::IfThen, 11}};
    for (const auto& r : kRegions) {
      const SCRegion* const region = blocks[r.header]->region;
      // Asserted, because a block that belongs to a region without heading it would make the
      // checks that follow compare the wrong region.
      ASSERT_EQ(region->header, blocks[r.header]);
      EXPECT_EQ(region->exit, blocks[r.exit]);
      EXPECT_EQ(region->Kind(), r.kind);
      EXPECT_EQ(region->parent, r.parentHeader == kNumBlocks ? outer : blocks[r.parentHeader]->region);
    }
    // Pairs of a block and the header whose region it shares. Blocks belong to the innermost
    // region around them: 12 and 18 to the loop at 11, but 14, 15 and 16 to the if at 13.
    const std::pair<u32, u32> kMembers[] = {{2, 1},  {3, 1},   {5, 4},   {6, 4},   {7, 4},   {9, 8},
                                            {10, 8}, {12, 11}, {18, 11}, {14, 13}, {15, 13}, {16, 13}};
    for (const auto& [member, header] : kMembers) {
      EXPECT_EQ(blocks[member]->region, blocks[header]->region) << "block " << member;
    }
    auto* const loop = blocks[11]->region->As<SCLoopRegion>();
    ASSERT_NE(loop, nullptr);
    // The footer is the source of the back edge, 18 to 11. The depth is 1 because no other loop
    // surrounds this one.
    EXPECT_EQ(loop->footer, blocks[18]);
    EXPECT_EQ(loop->depth, 1u);
    // Join 22 is reached from 2 and from 21, and the last block common to both paths is the header
    // 1. Place 19 is reached through 15 alone, so 15 dominates it although it lies inside the
    // loop.
    EXPECT_EQ(blocks[22]->Idom(), blocks[1]);
    EXPECT_EQ(blocks[19]->Idom(), blocks[15]);
    EXPECT_EQ(rest->Idom(), blocks[22]);
  }
}

// The division builds its own branches and loop inside those of the program.
TEST_P(Integers, ScalarDivisionInABranch) {
  LoweredProgram p(GetParam());
  // True in the lanes whose x is not zero.
  SCMachineInst* const takesThen = p.b.Compare(VCmpU32, SCCompareCond::Ne, 0, p.x);
  SCMachineInst* const result = p.b.Emit(VMovB32, 0);
  p.Output(result);
  p.MoveFromBranch(
      result, takesThen,
      [&](MachineBuilder& then) {
        // Two expansions in a row inside one arm, so the second has to start from the blocks the
        // first one left. Their sum lets one output check both: 100 and 7 give 14 + 2 = 16, and 5
        // and 0 give twice 0xFFFFFFFF, which wraps to 0xFFFFFFFE.
        SCMachineInst* const q = then.Emit(SDivU32, Lo(p.scalars[0]), Lo(p.scalars[1]));
        SCMachineInst* const r = then.Emit(SModU32, Lo(p.scalars[0]), Lo(p.scalars[1]));
        return then.Emit(VAddU32, q, r);
      },
      7);
  for (const Inputs& in : {Inputs{100, 7}, Inputs{5, 0}, Inputs{0xFFFFFFFF, 1}}) {
    // Lane 0 has a numerator that is not zero, so it takes the branch and also supplies the
    // scalars. Lane 1 has x = 0 and must keep the 7 of the other path.
    const Inputs lanes[] = {in, {0, in[1]}};
    // Stops here if the program could not be run, before results that mean nothing are read.
    ASSERT_NO_FATAL_FAILURE(p.Execute(lanes));
    EXPECT_EQ(p.Result(0, 0), Quotient(u32(in[0]), u32(in[1])) + Remainder(u32(in[0]), u32(in[1])));
    EXPECT_EQ(p.Result(0, 1), 7u);
  }
}

// The 64-bit ones compute on the vector ALU, in the lanes that run, and branch for the whole wave.
TEST_P(Integers, WideScalarDivisionInABranch) {
  LoweredProgram p(GetParam());
  // Branches on z, which leaves x and y free to supply the scalars from a lane that stays out of
  // the branch.
  SCMachineInst* const takesThen = p.b.Compare(VCmpU32, SCCompareCond::Ne, 0, p.z);
  SCMachineInst* const result = p.b.Emit(VMovB64, u64{7});
  p.Output(result);
  p.MoveFromBranch(
      result, takesThen,
      [&](MachineBuilder& then) {
        // The unsigned and the signed quotient are added so that one output shows both. For -1000
        // and -7 the unsigned quotient is 0 and the signed one 142; for 5 and 0 the sum of all
        // ones and INT64_MAX wraps to 0x7FFFFFFFFFFFFFFE.
        SCMachineInst* const q = then.Emit(SDivU64, p.scalars[0], p.scalars[1]);
        SCMachineInst* const r = then.Emit(SDivI64, p.scalars[0], p.scalars[1]);
        return then.Emit(VAddCoU64, q, r);
      },
      u64{7});
  for (const Inputs& in :
       {Inputs{1000, 7, 0}, Inputs{0 - 1000ull, 0 - 7ull, 0}, Inputs{5, 0, 0}, Inputs{~0ull, 3, 0}}) {
    // The scalars are those of lane 0, which does not take the branch.
    const Inputs lanes[] = {{in[0], in[1], 0}, {0, 0, 1}, {0, 0, 0}};
    ASSERT_NO_FATAL_FAILURE(p.Execute(lanes));
    EXPECT_EQ(p.Result64(0, 1), QuotientU64(in[0], in[1]) + QuotientI64(in[0], in[1])) << in[0] << " / " << in[1];
    // Lanes 0 and 2 stay out of the branch on either side of the lane that takes it, and the
    // division must leave their value alone.
    EXPECT_EQ(p.Result64(0, 0), 7u);
    EXPECT_EQ(p.Result64(0, 2), 7u);
  }
}

TEST_P(Integers, DivisionByConstants) {
  // 641 and 6700417 are the two factors of 2^32 + 1, and 0x55555555 is a third of 0xFFFFFFFF.
  std::vector<u32> divisors = {641, 1000, 6700417, 0x55555555, 0xAAAAAAAA, 0xFFFFFFFE, 0xFFFFFFFF};
  for (u32 d = 0; d <= 30; ++d) divisors.push_back(d);
  // The neighbours of each power of two from 32 up: for k = 5 these are 30, 31, 32 and 33. The
  // loop above has covered the smaller ones, and the repeated 30 does no harm.
  for (u32 k = 5; k < 32; ++k) divisors.insert(divisors.end(), {(1u << k) - 2, (1u << k) - 1, 1u << k, (1u << k) + 1});

  for (const u32 d : divisors) {
    // A program for each divisor, since the divisor is a constant of the instructions and not an
    // input.
    LoweredProgram p(GetParam());
    for (const MachineOp op : {VDivU32, VModU32}) p.Output(p.b.Emit(op, p.x, d));
    for (const MachineOp op : {SDivU32, SModU32}) p.Output(p.b.Emit(op, Lo(p.scalars[0]), d));
    for (const MachineOp op : {VDivU32, VModU32}) p.Output(p.b.Emit(op, Lo(p.scalars[0]), d));
    // The largest multiple of d in 32 bits. For d = 7 it is 4294967292, where the quotient steps
    // from 613566755 to 613566756, so an error of one in the rounding shows there or just below.
    // Zero has no multiples and is kept out of AlignDown.
    const u32 lastMultiple = d == 0 ? 0 : AlignDown(UINT32_MAX, d);
    const Inputs cases[] = {{0}, {d - 1}, {d}, {0x7FFFFFFF}, {lastMultiple - 1}, {lastMultiple}, {UINT32_MAX}};
    const auto check = [&](const Inputs& in, u32) {
      // The outputs come in pairs of quotient and remainder: the vector forms at 0, the scalar
      // forms at 2, and the vector forms of a scalar numerator at 4.
      for (const u32 first : {0, 2, 4}) {
        EXPECT_EQ(p.Result(first, 0), Quotient(in[0], d)) << in[0] << " / " << d;
        EXPECT_EQ(p.Result(first + 1, 0), Remainder(in[0], d)) << in[0] << " % " << d;
      }
    };
    // One case to a wave, because the scalar numerator is that of lane 0 and outputs 2 to 5 depend
    // on it.
    p.ForEachCase(cases, check, /*lanesPerWave=*/1);

    // The vector forms on a wave of numerators near multiples of d, and anywhere.
    std::mt19937 random(d);
    std::vector<Inputs> numerators;
    for (u32 i = 0; i < gpu::kWaveSize; ++i) {
      // Counts the multiples of d from 0 up that fit in 32 bits. It needs 64 bits: for d = 1 the
      // count is 2^32, which would wrap to 0 in a u32 and make the modulo below divide by zero.
      const u64 multiples = d == 0 ? 1 : u64{UINT32_MAX} / d + 1;
      // One below a multiple, the multiple itself or one above it. One below 0 wraps to
      // 0xFFFFFFFF, which is as good a numerator as any other.
      const u32 nearMultiple = d * u32(random() % multiples) + random() % 3 - 1;
      numerators.push_back({i % 2 ? nearMultiple : u32(random())});
    }
    // Here the numerator differs from lane to lane, so the outputs that read it from a scalar are
    // left out.
    p.ForEachCase(numerators, [&](const Inputs& in, u32 lane) {
      EXPECT_EQ(p.Result(0, lane), Quotient(in[0], d)) << in[0] << " / " << d;
      EXPECT_EQ(p.Result(1, lane), Remainder(in[0], d)) << in[0] << " % " << d;
    });
  }
}

// Truncated toward zero; a zero divisor gives the extreme of the dividend's sign.
u32 SignedQuotient(u32 n, u32 d) {
  if (d == 0) return i32(n) < 0 ? 0x80000000 : 0x7FFFFFFF;
  // The true quotient, 2^31, does not fit. The expected result saturates to INT_MAX, and the host
  // must not do this division, which is undefined in C++.
  if (n == 0x80000000 && d == UINT32_MAX) return 0x7FFFFFFF;
  return u32(i32(n) / i32(d));
}
// The sign follows the dividend, as on the host: -7 % 2 is -1. Any number leaves 0 when divided by
// -1, and returning that directly keeps INT_MIN % -1, which is undefined, away from the host.
u32 SignedRemainder(u32 n, u32 d) {
  if (d == 0) return i32(n) < 0 ? 0x80000000 : 0x7FFFFFFF;
  return d == UINT32_MAX ? 0 : u32(i32(n) % i32(d));
}
// The scalar form by a register that holds 0 negates the core's INT_MAX for a negative dividend.
u32 ScalarSignedRemainder(u32 n, u32 d) { return d == 0 && i32(n) < 0 ? 0x80000001 : SignedRemainder(n, d); }

constexpr u32 kSignedEdges[] = {0,          1,          2,          3,          7,          8,
                                0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFF9,
                                0xFFFFFFF8, 0x40000000, 0xC0000000, 12345678};

TEST_P(Integers, SignedDivision) {
  LoweredProgram p(GetParam());
  p.Output(p.b.Emit(VDivI32, p.x, p.y));
  p.Output(p.b.Emit(VModI32, p.x, p.y));
  p.Output(p.b.Emit(SDivI32, Lo(p.scalars[0]), Lo(p.scalars[1])));
  p.Output(p.b.Emit(SModI32, Lo(p.scalars[0]), Lo(p.scalars[1])));
  std::vector<Inputs> cases = AllPairs(kSignedEdges);
  std::mt19937 random(2);
  // The shift binds tighter than the exclusive or, so a value of random length is drawn first and
  // then complemented half of the time. That gives negative dividends of small magnitude: 5
  // becomes -6. The divisor keeps its full 32 bits.
  for (u32 i = 0; i < 4000; ++i) cases.push_back({u32(random()) >> random() % 32 ^ (random() % 2 ? ~0u : 0), random()});
  Inputs firstLane;
  p.ForEachCase(cases, [&](const Inputs& in, u32 lane) {
    const u32 n = u32(in[0]), d = u32(in[1]);
    if (lane == 0) firstLane = in;
    EXPECT_EQ(p.Result(0, lane), SignedQuotient(n, d)) << i32(n) << " / " << i32(d);
    EXPECT_EQ(p.Result(1, lane), SignedRemainder(n, d)) << i32(n) << " % " << i32(d);
    // Outputs 2 and 3 come from the scalars, so they are compared with the pair of lane 0 in
    // whichever lane they are read.
    const u32 sn = u32(firstLane[0]), sd = u32(firstLane[1]);
    EXPECT_EQ(p.Result(2, lane), SignedQuotient(sn, sd)) << i32(sn) << " / " << i32(sd);
    EXPECT_EQ(p.Result(3, lane), ScalarSignedRemainder(sn, sd)) << i32(sn) << " % " << i32(sd);
  });
}

TEST_P(Integers, SignedDivisionByConstants) {
  std::vector<u32> divisors = {0, 1, 2, 3, 4, 7, 8, 641, 1u << 30, 0x7FFFFFFF, 0x80000000, 0x80000001};
  // Adds the negative of each divisor. The count is taken before the loop because the vector grows
  // while it runs. 0 and 0x80000000 are their own negatives and simply occur twice.
  for (u32 i = 0, count = u32(divisors.size()); i < count; ++i) divisors.push_back(0u - divisors[i]);
  for (const u32 d : divisors) {
    LoweredProgram p(GetParam());
    for (const MachineOp op : {VDivI32, VModI32}) p.Output(p.b.Emit(op, p.x, d));
    for (const MachineOp op : {SDivI32, SModI32}) p.Output(p.b.Emit(op, Lo(p.scalars[0]), d));
    // Both sources constant: folded.
    for (const MachineOp op : {VDivI32, VModI32, SDivI32, SModI32}) p.Output(p.b.Emit(op, 0xFFFFFFF9, d));
    // INT_MIN as a constant dividend meets -1 among the divisors, so the folding has to saturate
    // as the expanded division does. These are outputs 8 to 11, after 4 to 7 for the dividend -7.
    for (const MachineOp op : {VDivI32, VModI32, SDivI32, SModI32}) p.Output(p.b.Emit(op, 0x80000000, d));
    std::vector<Inputs> cases;
    for (const u32 n : kSignedEdges) cases.push_back({n});
    // Dividends around d and its negative, where the quotient changes between 0 and 1 or -1. The
    // arithmetic is unsigned, so it wraps at the ends of the range.
    for (const u32 n : {d, d - 1, d + 1, 0u - d, 1 - d}) cases.push_back({n});
    p.ForEachCase(
        cases,
        [&](const Inputs& in, u32) {
          const u32 n = u32(in[0]);
          EXPECT_EQ(p.Result(0, 0), SignedQuotient(n, d)) << i32(n) << " / " << i32(d);
          EXPECT_EQ(p.Result(1, 0), SignedRemainder(n, d)) << i32(n) << " % " << i32(d);
          EXPECT_EQ(p.Result(2, 0), SignedQuotient(n, d)) << i32(n) << " / " << i32(d);
          // By a constant 0 the scalar remainder of a negative dividend is 0x80000000, as in the
          // vector form. The 0x80000001 of ScalarSignedRemainder is for a divisor held in a
          // register.
          EXPECT_EQ(p.Result(3, 0), SignedRemainder(n, d)) << i32(n) << " % " << i32(d);
          for (const u32 first : {4, 8}) {
            const u32 constant = first == 4 ? 0xFFFFFFF9 : 0x80000000;
            EXPECT_EQ(p.Result(first, 0), SignedQuotient(constant, d)) << i32(constant) << " / " << i32(d);
            EXPECT_EQ(p.Result(first + 1, 0), SignedRemainder(constant, d));
            EXPECT_EQ(p.Result(first + 2, 0), SignedQuotient(constant, d));
            EXPECT_EQ(p.Result(first + 3, 0), SignedRemainder(constant, d));
          }
        },
        /*lanesPerWave=*/1);
  }
}

// Without a set bit the scan gives all ones, whereas std::countr_zero would return 64.
u32 ScanFromBottom(u64 x) { return x == 0 ? UINT32_MAX : u32(std::countr_zero(x)); }
u32 ScanFromTop(u64 x) { return x == 0 ? UINT32_MAX : u32(std::countl_zero(x)); }
// Finds the first bit from the top that differs from the sign, by complementing negative values.
// 0xFFFFFFFF7FFFFFFF becomes 0x80000000 and gives 32. Neither 0 nor -1 has such a bit, so both
// give all ones.
u32 ScanFromSign(u64 x) { return ScanFromTop(i64(x) < 0 ? ~x : x); }

TEST_P(Integers, BitScans64) {
  // Many of these have one half all zeros or all ones, which makes the other half decide. The
  // lowest set bit of 0x100000000 is at 32, a place that the low half alone cannot give.
  constexpr u64 kValues[] = {0,
                             1,
                             2,
                             0xFFFFFFFF,
                             0x100000000,
                             1ull << 63,
                             ~0ull,
                             ~1ull,
                             0x4000000000000000,
                             0x00F0000000000F00,
                             0x7FFFFFFFFFFFFFFF,
                             0xFFFFFFFF00000000,
                             0x80000000,
                             0xFFFFFFFF7FFFFFFF};
  LoweredProgram p(GetParam());
  p.Output(p.b.Emit(VFfblB64, p.vectors[0]));
  p.Output(p.b.Emit(VFfbhU64, p.vectors[0]));
  p.Output(p.b.Emit(VFfbhI64, p.vectors[0]));
  // The same scan from a scalar source, which is compared with the value of lane 0.
  p.Output(p.b.Emit(VFfbhI64, p.scalars[0]));
  std::vector<Inputs> cases;
  for (const u64 x : kValues) cases.push_back({x});
  std::mt19937_64 random(3);
  for (u32 i = 0; i < 256; ++i) cases.push_back({random() >> random() % 64});
  Inputs firstLane;
  p.ForEachCase(cases, [&](const Inputs& in, u32 lane) {
    if (lane == 0) firstLane = in;
    EXPECT_EQ(p.Result(0, lane), ScanFromBottom(in[0])) << std::hex << in[0];
    EXPECT_EQ(p.Result(1, lane), ScanFromTop(in[0])) << std::hex << in[0];
    EXPECT_EQ(p.Result(2, lane), ScanFromSign(in[0])) << std::hex << in[0];
    EXPECT_EQ(p.Result(3, lane), ScanFromSign(firstLane[0])) << std::hex << firstLane[0];
  });
}

// The 64-bit forms of Quotient and Remainder, again with all ones for a zero divisor.
u64 QuotientU64(u64 n, u64 d) { return d == 0 ? ~0ull : n / d; }
u64 RemainderU64(u64 n, u64 d) { return d == 0 ? ~0ull : n % d; }
// INT64_MIN / -1 wraps, unlike the 32-bit division.
u64 QuotientI64(u64 n, u64 d) {
  if (d == 0) return i64(n) < 0 ? 1ull << 63 : ~0ull >> 1;
  // Negating in unsigned arithmetic avoids the host's signed division, which is undefined for
  // INT64_MIN by -1. 0 - 2^63 is 2^63 again, the wrapped result.
  return d == ~0ull ? 0 - n : u64(i64(n) / i64(d));
}
u64 RemainderI64(u64 n, u64 d) {
  if (d == 0) return i64(n) < 0 ? 1ull << 63 : ~0ull >> 1;
  return d == ~0ull ? 0 : u64(i64(n) % i64(d));
}

// Values on both sides of 32 bits, so that the pairs include divisors whose high half is zero,
// divisors whose low half is zero and divisors that use both.
constexpr u64 kWideEdges[] = {0,
                              1,
                              2,
                              3,
                              7,
                              10,
                              0xFFFFFFFF,
                              1ull << 32,
                              0x100000001,
                              3ull << 32,
                              1ull << 63,
                              ~0ull >> 1,
                              ~0ull,
                              ~1ull,
                              0 - 7ull,
                              0xDEADBEEFCAFEF00D,
                              (1ull << 63) + 1,
                              0xFFFFFFFF00000000};

std::vector<Inputs> WideDivisionCases(u32 randomCount) {
  std::vector<Inputs> cases = AllPairs(kWideEdges);
  std::mt19937_64 random(5);
  // A shift of 0 to 63 bits leaves about half of the operands in 32 bits, so wide and narrow
  // operands meet in every combination.
  const auto draw = [&] { return random() >> random() % 64; };
  while (randomCount--) cases.push_back({draw(), draw()});
  return cases;
}

TEST_P(Integers, WideDivision) {
  LoweredProgram p(GetParam());
  const MachineSrc n = p.vectors[0], d = p.vectors[1];
  // The index that Output returns is kept by name, since each of these results takes two words.
  const u32 quotients = p.Output(p.b.Emit(VDivU64, n, d));
  const u32 remainders = p.Output(p.b.Emit(VModU64, n, d));
  const u32 signedQuotients = p.Output(p.b.Emit(VDivI64, n, d));
  const u32 signedRemainders = p.Output(p.b.Emit(VModI64, n, d));
  const u32 scalarQuotients = p.Output(p.b.Emit(SDivU64, p.scalars[0], p.scalars[1]));
  const u32 scalarSignedQuotients = p.Output(p.b.Emit(SDivI64, p.scalars[0], p.scalars[1]));
  Inputs firstLane;
  p.ForEachCase(WideDivisionCases(3000), [&](const Inputs& in, u32 lane) {
    if (lane == 0) firstLane = in;
    const u64 x = in[0], y = in[1];
    EXPECT_EQ(p.Result64(quotients, lane), QuotientU64(x, y)) << x << " / " << y;
    EXPECT_EQ(p.Result64(remainders, lane), RemainderU64(x, y)) << x << " % " << y;
    EXPECT_EQ(p.Result64(signedQuotients, lane), QuotientI64(x, y)) << i64(x) << " / " << i64(y);
    EXPECT_EQ(p.Result64(signedRemainders, lane), RemainderI64(x, y)) << i64(x) << " % " << i64(y);
    EXPECT_EQ(p.Result64(scalarQuotients, lane), QuotientU64(firstLane[0], firstLane[1]));
    EXPECT_EQ(p.Result64(scalarSignedQuotients, lane), QuotientI64(firstLane[0], firstLane[1]));
  });
}

// The branch that ends each header is registered in the graph's table; a join holds only its phis, but for the
// division's choice of the zero divisor's value after the first correction, and the constants of a divisor of 0 or 1
// sit in the else arms. The merge of the result starts the block of the division's users.
TEST(Lowering, WideDivisionKeepsItsBranchesAndJoins) {
  // The counts are of if-then-else regions, of their joins with instructions besides phis, and of
  // their else arms that are not empty. The branches are listed in the order in which the graph
  // lists the headers, and the first numIfs of them are compared.
  const struct {
    MachineOp op;
    bool isScalar;
    u32 numIfs, numJoinsWithMore, numElsesWithConstants;
    MachineOp branches[4];
  } kCases[] = {
      {VModU64, false, 4, 0, 2, {IfThBit1, IfThBit1, IfThBit1, IfThBit1}},
      {VModI64, false, 4, 0, 2, {IfThBit1, IfThBit1, IfThBit1, IfThBit1}},
      {VDivU64, false, 3, 1, 0, {IfThBit1, IfThBit1, IfThBit1}},
      {VDivI64, false, 3, 1, 0, {IfThBit1, IfThBit1, IfThBit1}},
      {SDivU64, true, 3, 1, 0, {IfWvI64, IfWvU32, IfWvU32}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(InfoOf(c.op).name);
    MachineIrFixture f(15);
    SCMachineBlock* const block = f.NewBlock();
    f.entry->RemoveEdge(f.exit);
    f.entry->AddEdge(block);
    block->AddEdge(f.exit);
    const auto wide = [&] { return f.Input(c.isScalar ? MachineReg::NewSgpr(8) : MachineReg::NewVgpr(8)); };
    SCMachineInst* const n = wide();
    SCMachineInst* const d = wide();
    MachineBuilder b = MachineBuilder::AtEnd(block);
    // Keeps the division from beginning its block, so the block has to be cut.
    b.Emit(SMovB32, 1);
    SCMachineInst* const division = b.Emit(c.op, n, d);
    SCMachineOperand* const result = division->GetDst();
    // A user after the division, by which the start of the remaining block can be told below.
    SCMachineInst* const user = b.Emit(c.isScalar ? SMovB64 : VMovB64, result);
    ASSERT_TRUE(ExpandInsts(f.cfg));

    std::vector<MachineOp> branches;
    u32 numIfs = 0, numJoinsWithMore = 0, numElsesWithConstants = 0;
    for (const SCMachineBlock* header : f.cfg.Blocks()) {
      const SCRegion* const region = header->region;
      // Counts a region once, at its header. Blocks without a region and blocks that merely belong
      // to one are passed over.
      if (!region || region->header != header || region->Kind() != RegionKind::IfThenElse) continue;
      ++numIfs;
      SCMachineInst* const branch = header->GetLastInst();
      ASSERT_NE(branch, nullptr);
      branches.push_back(branch->Opcode());
      EXPECT_TRUE(branch->IsKept());
      EXPECT_TRUE(f.cfg.HoldsOperand(branch)) << "the branch of header " << header->Id();
      // A join that holds nothing but phis has no first instruction after them.
      if (region->exit->GetFirstNonPhi()) ++numJoinsWithMore;
      const SCMachineBlock* const elseArm = header->GetElseSucc();
      // An empty else arm is expected in most of the ifs. Just the filled ones are counted, and
      // they may hold nothing but moves of constants.
      if (!elseArm->GetFirstInst()) continue;
      ++numElsesWithConstants;
      for (const SCMachineInst* inst : elseArm->Insts()) {
        EXPECT_TRUE(inst->Is(VMovB32) && inst->IsSrcImmediate(0)) << "else arm " << elseArm->Id();
      }
    }
    EXPECT_EQ(numIfs, c.numIfs);
    EXPECT_EQ(branches, std::vector<MachineOp>(c.branches, c.branches + c.numIfs));
    EXPECT_EQ(numJoinsWithMore, c.numJoinsWithMore);
    EXPECT_EQ(numElsesWithConstants, c.numElsesWithConstants);

    // The outermost join leads to the block that starts with the result and goes on with its users.
    SCMachineInst* const merge = result->def;
    ASSERT_TRUE(merge->Is(Merge));
    SCMachineBlock* const rest = merge->Block();
    EXPECT_EQ(user->Block(), rest);
    EXPECT_EQ(merge->Next(), user);
    ASSERT_EQ(rest->preds.size(), 1u);
    EXPECT_FALSE(rest->preds[0]->GetFirstNonPhi()) << "the outermost join";
    const SCMachineInst* first = rest->GetFirstInst();
    // The scalar division computes in vector registers, so its two halves are first read back into
    // scalar ones. These two reads precede the merge and are stepped over.
    if (c.isScalar) {
      EXPECT_TRUE(first->Is(VReadfirstlaneB32));
      EXPECT_TRUE(first->Next()->Is(VReadfirstlaneB32));
      first = first->Next()->Next();
    }
    // A signed division's sign follows the merge of its unsigned core.
    EXPECT_TRUE(first->Is(Merge));
    const bool isSigned = InfoOf(c.op).dstType == DataType::Int;
    // Without a sign to apply, the first merge is the result itself. In the signed forms the
    // result is a later merge, so nothing is said of it here.
    if (!isSigned) {
      EXPECT_EQ(first, merge);
    }
    EXPECT_FALSE(division->IsLinked());
  }
}

// Zero, one and powers of two need no branch; any other divisor takes the whole sequence.
TEST_P(Integers, WideDivisionByConstants) {
  // 2^63 serves as a power of two for the unsigned forms and as INT64_MIN for the signed ones. -4
  // is a power of two but for its sign, and -6 is not.
  const u64 divisors[] = {0, 1, 2, 3, 6, 8, 10, 1ull << 32, 0x100000001, 1ull << 63, ~0ull, 0 - 4ull, 0 - 6ull};
  for (const u64 d : divisors) {
    LoweredProgram p(GetParam());
    for (const MachineOp op : {VDivU64, VModU64, VDivI64, VModI64}) p.Output(p.b.Emit(op, p.vectors[0], d));
    for (const MachineOp op : {SDivU64, SDivI64}) p.Output(p.b.Emit(op, p.scalars[0], d));
    std::vector<Inputs> cases;
    for (const u64 n : kWideEdges) cases.push_back({n});
    // Dividends next to d and to its negative, where the quotient or the remainder changes, and
    // -3, which is smaller in magnitude than several of the divisors.
    for (const u64 n : {d, d - 1, d + 1, 0 - d, 1 - d, u64{0} - 3}) cases.push_back({n});
    p.ForEachCase(
        cases,
        [&](const Inputs& in, u32) {
          const u64 n = in[0];
          // The indices go up by two because each output is 64 bits wide.
          EXPECT_EQ(p.Result64(0, 0), QuotientU64(n, d)) << n << " / " << d;
          EXPECT_EQ(p.Result64(2, 0), RemainderU64(n, d)) << n << " % " << d;
          EXPECT_EQ(p.Result64(4, 0), QuotientI64(n, d)) << i64(n) << " / " << i64(d);
          EXPECT_EQ(p.Result64(6, 0), RemainderI64(n, d)) << i64(n) << " % " << i64(d);
          EXPECT_EQ(p.Result64(8, 0), QuotientU64(n, d)) << n << " / " << d;
          EXPECT_EQ(p.Result64(10, 0), QuotientI64(n, d)) << i64(n) << " / " << i64(d);
        },
        /*lanesPerWave=*/1);
  }
}

TEST_P(Integers, ScalarWideProduct) {
  // Besides 0, 1 and powers of two, there are factors with a zero low half, with a zero high half
  // and with both halves in use.
  constexpr u64 kFactors[] = {0, 1, 2, 3, 1ull << 40, 3ull << 32, 0x100000001, 0xFFFFFFFF, ~0ull};
  LoweredProgram p(GetParam());
  const u32 products = p.Output(p.b.Emit(SMulU64, p.scalars[0], p.scalars[1]));
  // The number of words registered so far, which is where the first product by a constant will go.
  // Factor i is then found 2 * i words further on.
  const u32 byConstants = p.outputCount;
  for (const u64 factor : kFactors) p.Output(p.b.Emit(SMulU64, p.scalars[0], factor));
  // The constant as first source, to show that it need not come second.
  const u32 constantFirst = p.Output(p.b.Emit(SMulU64, u64{0xFFFFFFFF}, p.scalars[1]));
  std::vector<Inputs> cases = AllPairs(kWideEdges);
  std::mt19937_64 random(6);
  for (u32 i = 0; i < 100; ++i) cases.push_back({random(), random()});
  p.ForEachCase(
      cases,
      [&](const Inputs& in, u32) {
        // The low 64 bits of the product, as unsigned multiplication gives them on the host.
        EXPECT_EQ(p.Result64(products, 0), in[0] * in[1]) << in[0] << " * " << in[1];
        EXPECT_EQ(p.Result64(constantFirst, 0), 0xFFFFFFFF * in[1]);
        for (u32 i = 0; i < std::size(kFactors); ++i)
          EXPECT_EQ(p.Result64(byConstants + 2 * i, 0), in[0] * kFactors[i]);
      },
      /*lanesPerWave=*/1);
}

// Byte by byte, as the host computes it: the result of each pair of bytes, with and without the clamp.
struct BytewiseCase {
  MachineOp op;
  // Gets the two bytes already extended and returns the exact value, before any clamp or
  // truncation to a byte.
  i32 (*compute)(i32 a, i32 b);
  // Chooses both how the bytes are extended and the range of the clamp.
  bool isSigned;
};

u32 Bytewise(const BytewiseCase& c, bool clamp, u32 x, u32 y) {
  u32 result = 0;
  for (u32 i = 0; i < 4; ++i) {
    const u32 a = x >> 8 * i & 0xFF, b = y >> 8 * i & 0xFF;
    i32 value = c.isSigned ? c.compute(i8(a), i8(b)) : c.compute(i32(a), i32(b));
    // Clamps the exact value, before it is cut to a byte. The unsigned sum of 0xC8 and 0x64 is
    // 300: it clamps to 0xFF, while without the clamp the low byte 0x2C is left.
    if (clamp) value = c.isSigned ? std::clamp(value, -128, 127) : std::clamp(value, 0, 255);
    result |= (u32(value) & 0xFF) << 8 * i;
  }
  return result;
}

TEST_P(Integers, PackedBytes) {
  // The packed byte operations are checked from generation 15 on; for earlier ones the test ends
  // here.
  if (GetParam() < 15) return;
  const BytewiseCase cases[] = {
      {VPkAddU8, [](i32 a, i32 b) { return a + b; }, false},
      {VPkAddI8, [](i32 a, i32 b) { return a + b; }, true},
      {VPkSubU8, [](i32 a, i32 b) { return a - b; }, false},
      {VPkSubI8, [](i32 a, i32 b) { return a - b; }, true},
      {VPkMaxU8, [](i32 a, i32 b) { return std::max(a, b); }, false},
      {VPkMaxI8, [](i32 a, i32 b) { return std::max(a, b); }, true},
      {VPkMinU8, [](i32 a, i32 b) { return std::min(a, b); }, false},
      {VPkMinI8, [](i32 a, i32 b) { return std::min(a, b); }, true},
      {VPkMulU8, [](i32 a, i32 b) { return a * b; }, false},
      {VPkMulI8, [](i32 a, i32 b) { return a * b; }, true},
      {VPkAbsI8, [](i32 a, i32) { return std::abs(a); }, true},
  };
  LoweredProgram p(GetParam());
  const auto bytesOf = [](const MachineSrc& v, u32 i) { return Part(v, i, 1); };
  for (const BytewiseCase& c : cases) {
    for (const bool clamp : {false, true}) {
      const bool isUnary = c.op == VPkAbsI8;
      SCMachineInst* const inst = p.Create(c.op);
      // Each byte is a source of its own: those of x go to sources 0 to 3 and those of y to 4 to
      // 7. The absolute value has no second operand, so it gets the first four alone.
      for (u32 i = 0; i < 4; ++i) bytesOf(p.x, i).StoreIn(inst, i);
      if (!isUnary)
        for (u32 i = 0; i < 4; ++i) bytesOf(p.y, i).StoreIn(inst, 4 + i);
      p.b.Insert(inst);
      inst->SetNewDst(0, OperandKind::VirtualVgpr, 4);
      // The absolute value is never clamped, so its two outputs are the same. The check below
      // makes the same exception.
      inst->AsValu()->clamp = clamp && !isUnary;
      p.Output(inst);
    }
  }
  const u32 absolute = p.Output(p.b.Emit(VPkAbsI16, Part(p.x, 0, 2), Part(p.x, 2, 2)));
  constexpr u32 kBytes[] = {0x00000000, 0x7F807F80, 0xFF01FF01, 0xC8643264, 0x10F01010,
                            0x80808080, 0x7F7F7F7F, 0x01FF8002, 0xDEADBEEF, 0x12345678};
  std::vector<Inputs> inputs = AllPairs(kBytes);
  std::mt19937 random(8);
  for (u32 i = 0; i < 500; ++i) inputs.push_back({random(), random()});
  p.ForEachCase(inputs, [&](const Inputs& in, u32 lane) {
    const u32 x = u32(in[0]), y = u32(in[1]);
    // Goes up by one for each operation and clamp setting, so these loops must nest in the same
    // order as those that registered the outputs.
    u32 output = 0;
    for (const BytewiseCase& c : cases) {
      for (const bool clamp : {false, true}) {
        const bool clamps = clamp && c.op != VPkAbsI8;
        EXPECT_EQ(p.Result(output++, lane), Bytewise(c, clamps, x, y))
            << InfoOf(c.op).name << (clamps ? " clamped " : " ") << std::hex << x << " " << y;
      }
    }
    // The absolute value of -32768 does not fit in 16 bits signed and comes out as 0x8000 again,
    // the bits it went in with.
    const u32 lowAbs = u16(std::abs(i32(i16(x)))), highAbs = u16(std::abs(i32(i16(x >> 16))));
    EXPECT_EQ(p.Result(absolute, lane), lowAbs | highAbs << 16) << std::hex << x;
  });
}

TEST_P(Integers, WideArithmetic) {
  constexpr u64 kValues[] = {0, 1, 8, 10, 0xFFFFFFFF, 3ull << 32, 1ull << 40, 0x100000001, 0xDEADBEEFCAFEF00D, ~0ull};
  LoweredProgram p(GetParam());
  const MachineSrc x = p.vectors[0], y = p.vectors[1];
  SCMachineInst* const sum = p.b.EmitWithCarry(VAddCoU64, x, y);
  // The carry is a condition for each lane and not a number, so a select turns it into 0 or 1 to
  // be read as an output.
  const u32 sums = p.Output(sum), carries = p.Output(p.b.Emit(VCndmaskB32, Carry(sum), 0, 1));
  SCMachineInst* const difference = p.b.EmitWithCarry(VSubCoU64, x, y);
  const u32 differences = p.Output(difference), borrows = p.Output(p.b.Emit(VCndmaskB32, Carry(difference), 0, 1));
  const u32 products = p.Output(p.b.Emit(VMulU64, x, y));
  // The amount is the low word of the second operand, of which six bits count. An amount of
  // 0xFFFFFFFF therefore shifts by 63.
  const u32 shifts = p.Output(p.b.Emit(VAshrI64, x, p.y));
  // A first factor whose high half is known to be zero, made by merging x with 0.
  const u32 extended = p.Output(p.b.Emit(VMulU64, p.b.Emit(Merge, p.x, 0), u64{10}));
  const u32 byConstants = p.outputCount;
  for (const u64 factor : kValues) p.Output(p.b.Emit(VMulU64, x, factor));
  const u32 scalarProducts = p.Output(p.b.Emit(VMulU64, p.scalars[0], y));
  const u32 scalarSums = p.Output(p.b.Emit(VAddCoU64, x, p.scalars[1]));

  Inputs firstLane;
  p.ForEachCase(AllPairs(kValues), [&](const Inputs& in, u32 lane) {
    if (lane == 0) firstLane = in;
    EXPECT_EQ(p.Result64(scalarProducts, lane), firstLane[0] * in[1]);
    EXPECT_EQ(p.Result64(scalarSums, lane), in[0] + firstLane[1]);
    EXPECT_EQ(p.Result64(sums, lane), in[0] + in[1]);
    // An unsigned sum has carried exactly when it is smaller than one of its operands: ~0 + 1
    // gives 0. A subtraction borrows when the first operand is the smaller one.
    EXPECT_EQ(p.Result(carries, lane), in[0] + in[1] < in[0]);
    EXPECT_EQ(p.Result64(differences, lane), in[0] - in[1]);
    EXPECT_EQ(p.Result(borrows, lane), in[0] < in[1]);
    EXPECT_EQ(p.Result64(products, lane), in[0] * in[1]);
    EXPECT_EQ(p.Result64(shifts, lane), u64(i64(in[0]) >> in[1] % 64));
    EXPECT_EQ(p.Result64(extended, lane), u64{Low32(in[0])} * 10);
    for (u32 i = 0; i < std::size(kValues); ++i) EXPECT_EQ(p.Result64(byConstants + 2 * i, lane), in[0] * kValues[i]);
  });
}

// Takes the exact value in 64 bits, so that the arithmetic before the clamp does not wrap, and
// limits it to the range of T. The result is extended with zeros: Saturate<i16>(-40000) is 0x8000,
// not 0xFFFF8000.
template <typename T>
u32 Saturate(i64 value) {
  using Limits = std::numeric_limits<T>;
  return std::make_unsigned_t<T>(std::clamp<i64>(value, Limits::min(), Limits::max()));
}

TEST_P(Integers, ClampsSaturate) {
  struct Case {
    MachineOp op;
    u32 firstGeneration;
    u32 (*expected)(u32 x, u32 y, u32 z);
  };
  // Static, so that the lambdas in the table can use them without a capture; a lambda with a
  // capture does not convert to a function pointer. Bits above the 24th are ignored: 0x1000001
  // counts as 1.
  static constexpr auto s24 = [](u32 v) { return i64{SignExtend(v, 24)}; };
  static constexpr auto u24 = [](u32 v) { return i64{v & 0xFFFFFF}; };
  const Case cases[] = {
      {VAddU32, 13, [](u32 x, u32 y, u32) { return Saturate<u32>(i64{x} + y); }},
      {VSubU32, 13, [](u32 x, u32 y, u32) { return Saturate<u32>(i64{x} - y); }},
      {VAddI32, 13, [](u32 x, u32 y, u32) { return Saturate<i32>(i64{i32(x)} + i32(y)); }},
      {VSubI32, 13, [](u32 x, u32 y, u32) { return Saturate<i32>(i64{i32(x)} - i32(y)); }},
      {VMulU32U24, 13, [](u32 x, u32 y, u32) { return Saturate<u32>(u24(x) * u24(y)); }},
      {VMulI32I24, 13, [](u32 x, u32 y, u32) { return Saturate<i32>(s24(x) * s24(y)); }},
      {VMadU32U24, 13, [](u32 x, u32 y, u32 z) { return Saturate<u32>(u24(x) * u24(y) + z); }},
      {VMadI32I24, 13, [](u32 x, u32 y, u32 z) { return Saturate<i32>(s24(x) * s24(y) + i32(z)); }},
      {VAddI16, 15, [](u32 x, u32 y, u32) { return Saturate<i16>(i16(x) + i16(y)); }},
      {VSubI16, 15, [](u32 x, u32 y, u32) { return Saturate<i16>(i16(x) - i16(y)); }},
      {VMulLoI16, 15, [](u32 x, u32 y, u32) { return Saturate<i16>(i16(x) * i16(y)); }},
      {VMulLoU16, 15, [](u32 x, u32 y, u32) { return Saturate<u16>(i64{u16(x)} * u16(y)); }},
  };
  std::vector<u32> values(std::begin(kEdges), std::end(kEdges));
  // The edges of the signed 16-bit and 24-bit ranges, which kEdges lacks.
  values.insert(values.end(), {0x7FFF, 0x8000, 0x7FFFFF, 0x800000});
  for (const Case& c : cases) {
    if (GetParam() < c.firstGeneration) continue;
    LoweredProgram p(GetParam());
    SCMachineInst* const inst =
        Clamped(InfoOf(c.op).srcSizes[2] ? p.b.Emit(c.op, p.x, p.y, p.z) : p.b.Emit(c.op, p.x, p.y));
    // Reads as many bytes as the operation writes, so a 16-bit result is compared without whatever
    // is in the upper half.
    p.Output(Part(inst, 0, InfoOf(c.op).dstSize));
    p.ForEachCase(AllPairs(values), [&](const Inputs& in, u32 lane) {
      EXPECT_EQ(p.Result(0, lane), c.expected(in[0], in[1], in[2]))
          << InfoOf(c.op).name << " " << in[0] << " " << in[1];
    });
    // The combiner folds the clamped instruction of constants to what the program computes.
    for (const Inputs& in : AllPairs(values)) {
      SCMachineInst* const constant = p.Create(c.op);
      // Builds the same instruction with constants for sources, without inserting it, since
      // folding needs the instruction alone.
      for (u32 i = 0; i < constant->GetNumFixedSrcs(); ++i) constant->SetSrcImmediate(i, u32(in[i]), 4);
      constant->AsValu()->clamp = true;
      SCOpcodeEvaluator evaluator(p.isa);
      ASSERT_TRUE(evaluator.FoldConstantInstruction(*constant)) << InfoOf(c.op).name;
      // Masked to the width of the destination, for the same reason as the part taken above.
      EXPECT_EQ(u32(evaluator.Result().value) & LowMask(8 * InfoOf(c.op).dstSize), c.expected(in[0], in[1], in[2]))
          << "folded " << InfoOf(c.op).name << " " << in[0] << " " << in[1] << " " << in[2];
    }
  }
}

// What no generation has, but the generation with every opcode lets rewrites make, runs as generation 16's own forms.
TEST(Lowering, TakesApartTheFormsThatNoGenerationHas) {
  struct Case {
    MachineOp op;
    u32 (*expected)(u32 x, u32 y, u32 z);
  };
  // The shift amount counts modulo 32, so an amount of 32 leaves x as it is. The unsigned products
  // convert one half to u32 first, because 0xFFFF * 0xFFFF overflows the int that both halves
  // would be promoted to.
  const Case vectorCases[] = {
      {VMulI32I16, [](u32 x, u32 y, u32) { return u32(i16(x) * i16(y)); }},
      {VMulU32U16, [](u32 x, u32 y, u32) { return u32(u16(x)) * u16(y); }},
      {VMadI32I16, [](u32 x, u32 y, u32 z) { return u32(i16(x) * i16(y)) + z; }},
      {VMadU32U16, [](u32 x, u32 y, u32 z) { return u32(u16(x)) * u16(y) + z; }},
      {VLshlAddU32, [](u32 x, u32 y, u32 z) { return (x << (y & 31)) + z; }},
      {VPackB32F16, [](u32 x, u32 y, u32) { return (x & 0xFFFF) | y << 16; }},
  };
  constexpr MachineOp kScalarShiftAdds[] = {SLshl1AddU32, SLshl2AddU32, SLshl3AddU32, SLshl4AddU32};
  LoweredProgram p(kEveryOpcodeGeneration);
  for (const Case& c : vectorCases) {
    p.Output(InfoOf(c.op).srcSizes[2] ? p.b.Emit(c.op, p.x, p.y, p.z) : p.b.Emit(c.op, p.x, p.y));
  }
  // A product of halves always fits, clamped or not.
  const u32 clampedProducts = p.Output(Clamped(p.b.Emit(VMulI32I16, p.x, p.y)));
  p.Output(Clamped(p.b.Emit(VMulU32U16, p.x, p.y)));
  const MachineSrc sx = Lo(p.scalars[0]), sy = Lo(p.scalars[1]);
  for (const MachineOp op : kScalarShiftAdds) p.Output(p.b.Emit(op, sx, sy));
  // The halves with their float modifiers: -|x| and -y.
  SCMachineInst* const pack = p.b.Emit(VPackB32F16, Neg(Abs(p.x)), Neg(p.y));
  const u32 modifiedPack = p.Output(pack);
  std::vector<u32> values(std::begin(kEdges), std::end(kEdges));
  // 0x18001 and 0xFFFF8000 have bits above the low half, which the forms that work on halves must
  // ignore.
  values.insert(values.end(), {0x7FFF, 0x8000, 0x18001, 0xFFFF8000});
  p.ForEachCase(
      AllPairs(values),
      [&](const Inputs& in, u32 lane) {
        const u32 x = u32(in[0]), y = u32(in[1]), z = u32(in[2]);
        for (u32 i = 0; i < std::size(vectorCases); ++i) {
          EXPECT_EQ(p.Result(i, lane), vectorCases[i].expected(x, y, z)) << InfoOf(vectorCases[i].op).name;
        }
        // The two clamped products were registered in the order of the first two entries of the
        // table, so the same index serves both.
        for (u32 i = 0; i < 2; ++i) {
          EXPECT_EQ(p.Result(clampedProducts + i, lane), vectorCases[i].expected(x, y, z)) << "clamped " << i;
        }
        for (u32 n = 1; n <= std::size(kScalarShiftAdds); ++n) {
          // The scalar forms follow the two clamped products, with the shift by 1 first.
          EXPECT_EQ(p.Result(clampedProducts + 2 + n - 1, lane), (x << n) + y) << n;
        }
        // The low half is x with its sign bit set, the high half y with its sign bit flipped:
        // 0x7FFF in y becomes 0xFFFF.
        EXPECT_EQ(p.Result(modifiedPack, lane), ((x & 0x7FFF) | 0x8000 | (u32(u16(y) ^ 0x8000) << 16))) << "modifiers";
      },
      /*lanesPerWave=*/1);
}

// A product of halves is the multiply-add of halves with nothing added, which no generation encodes either: it runs
// as the 24-bit forms of the extended halves, and its clamp, which cannot change a product that fits, is dropped.
TEST(Lowering, ProductsOfHalvesRunOnEveryGeneration) {
  for (const u32 generation : {13u, 14u, 15u, 16u}) {
    LoweredProgram p(generation);
    // Output first is the signed product and first + 1 the unsigned one. The clamped pair follows
    // at first + 2 in the same order, with the same expected values.
    const u32 first = p.Output(p.b.Emit(VMulI32I16, p.x, p.y));
    p.Output(p.b.Emit(VMulU32U16, p.x, p.y));
    p.Output(Clamped(p.b.Emit(VMulI32I16, p.x, p.y)));
    p.Output(Clamped(p.b.Emit(VMulU32U16, p.x, p.y)));
    std::vector<u32> values(std::begin(kEdges), std::end(kEdges));
    values.insert(values.end(), {0x7FFF, 0x8000, 0x18001, 0xFFFF8000});
    p.ForEachCase(AllPairs(values), [&](const Inputs& in, u32 lane) {
      const u32 x = u32(in[0]), y = u32(in[1]);
      for (u32 clamped = 0; clamped < 2; ++clamped) {
        EXPECT_EQ(p.Result(first + 2 * clamped, lane), u32(i16(x) * i16(y))) << generation << " " << clamped;
        EXPECT_EQ(p.Result(first + 2 * clamped + 1, lane), u32(u16(x)) * u16(y)) << generation << " " << clamped;
      }
    });
  }
}

TEST(Lowering, FailsOnMacrosWithoutAnExpansion) {
  // The test above has this operation taken apart for the generation with every opcode. At
  // generation 15 the compilation has to report it as unsupported instead.
  for (const MachineOp op : {VPackB32F16}) {
    LoweredProgram p(15);
    p.Output(p.b.Emit(op, Lo(p.scalars[0]), Lo(p.scalars[1])));
    EXPECT_EQ(p.TryCompile(), SCError::Unsupported) << InfoOf(op).name;
  }
}

}  // namespace
}  // namespace qor::test
