// The peephole combiner and the walk passes around it: what they fold, what they must leave, and that programs give
// the same results on the software GPU with them and without them.
#include <pthread.h>

#include <functional>

#include "compiler/machine/cfg/dominators.h"
#include "compiler/machine/cfg/region_builders.h"
#include "compiler/machine/ir/user_data_id.h"
#include "compiler/machine/result/result_builder.h"
#include "compiler/peephole/combiner/code_motion.h"
#include "compiler/peephole/combiner/walk_pass.h"
#include "compiler/peephole/walk_passes.h"
#include "tests/compiler/machine/lower/lowering_fixture.h"

namespace qor::test {
namespace {

constexpr u32 kHalfAddresses = 0x10000;  // The bytes that a 16-bit address reaches.

constexpr Option kWalkOptions[] = {Option::GlobalCodeMotion, Option::RemoveDominatedDuplicates,
                                   Option::RemoveLoopHeaderExits};

// Straight-line machine IR in SSA form, whose values are stored so that they stay.
struct WalkFixture : MachineIrFixture {
  explicit WalkFixture(u32 generation = 15) : MachineIrFixture(generation) { compiler->shader.builder = &builder; }

  // A value whose bits are not known but whose range is: range folding bounds nothing of a register without one.
  SCMachineInst* Bounded(SCMachineInst* value) { return b.Emit(VMinU32, value, 0x7FFFFFFFu); }

  SCMachineInst* Store(MachineSrc value) {
    SCMachineInst* const store = AtByteOffset(b.EmitVoid(BufferStoreDword, address, 0, value, resource));
    store->SetKept();
    return store;
  }

  // A loop of the function from header to footer that leaves to exit, its blocks claimed and dominators built.
  void MakeLoop(SCMachineBlock* header, SCMachineBlock* exit, SCMachineBlock* footer) {
    SCLoopRegion* const loop = cfg.NewRegion<SCLoopRegion>(header, exit, footer);
    loop->parent = function;
    loop->depth = 1;
    loop->ClaimBlocks();
    BuildDominators(cfg);
  }

  // Runs the combiner alone, and leaves its records in place for the test to read.
  void Combine(bool secondRun = false) {
    EXPECT_EQ(compiler->Try([&] { compiler->PassArena().New<SCCombinerPass>(cfg, secondRun)->Run(); }), SCError::None)
        << compiler->LastFailure();
  }

  void RunWalk(WalkPhase phase = WalkPhase::BeforeLegalization) {
    EXPECT_EQ(compiler->Try([&] { RunWalkPasses(compiler, phase); }), SCError::None) << compiler->LastFailure();
    EXPECT_EQ(VerifyMachineIr(cfg), "");
  }

  // Ends the block being built with a branch, lane by lane, on a compare of x and y.
  void BranchOnCompare() { b.EmitVoid(IfThBit1, b.EmitMask(VCmpU32, x, y))->SetKept(); }

  // A diamond whose entry ends with that branch.
  Diamond NewBranchingDiamond() {
    const Diamond diamond = NewDiamond();
    BranchOnCompare();
    return diamond;
  }

  // A builder at the end of the diamond's left arm (0) or right arm (1).
  static MachineBuilder AtArm(const Diamond& diamond, u32 arm) {
    return MachineBuilder::AtEnd(arm == 0 ? diamond.left : diamond.right);
  }

  // What the store now reads.
  static const SCMachineInst* Stored(const SCMachineInst* store) { return store->GetSrcDef(2); }
  static const SCMachineOperand* StoredOperand(const SCMachineInst* store) { return store->GetSrc(2); }

  static const SCValueInfo* InfoOf(const SCMachineInst* inst) {
    const SCOperandAnnotation* const annotation = AnnotationOf(inst->GetDst(0));
    return annotation ? annotation->info : nullptr;
  }

  // The data, read through a scalar load that is marked as loading its descriptor: the descriptor.
  SCMachineInst* UseConstantData(std::span<const u32> data) {
    builder.constantData = const_cast<u32*>(data.data());
    builder.constantDataDwords = u32(data.size());
    SCMachineInst* const descriptor =
        b.EmitTo(MachineReg::NewSgpr(16), SLoadDwordx, b.EmitTo(MachineReg::NewSgpr(8), InitOpnd), 0u, 0u);
    descriptor->Cast<SCMachineInstSmemLoad>().constantDataDescriptor = true;
    return descriptor;
  }

  SCShaderResultBuilder builder{compiler};
  SCMachineInst* const address = Input();
  SCMachineInst* const resource = Input(MachineReg::NewSgpr(16));
  SCMachineInst* const x = Input();
  SCMachineInst* const y = Input();
  SCMachineInst* const z = Input();
};

TEST(Combiner, EqualValuesBecomeOneWhateverTheOrderOfCommutativeSources) {
  WalkFixture f;
  SCMachineInst* const add = f.b.Emit(VAddF32, f.x, f.y);
  SCMachineInst* const swappedAdd = f.Store(f.b.Emit(VAddF32, f.y, f.x));
  SCMachineInst* const sub = f.b.Emit(VSubF32, f.x, f.y);
  SCMachineInst* const swappedSub = f.Store(f.b.Emit(VSubF32, f.y, f.x));
  SCMachineInst* const max3 = f.b.Emit(VMax3I32, f.x, f.y, f.z);
  SCMachineInst* const rotatedMax3 = f.Store(f.b.Emit(VMax3I32, f.z, f.x, f.y));
  SCMachineInst* const integerOne = f.Store(f.b.Emit(VMulLoU32, f.x, 0x3F800000));
  SCMachineInst* const floatOne = f.Store(f.b.Emit(VMulF32, f.x, 1.0f));
  f.Store(add);
  f.Store(sub);
  f.Store(max3);
  f.RunWalk();
  EXPECT_EQ(f.Stored(swappedAdd), add);
  EXPECT_NE(f.Stored(swappedSub), sub);
  EXPECT_EQ(f.Stored(rotatedMax3), max3);
  EXPECT_NE(f.Stored(integerOne), f.Stored(floatOne));
}

// The mark of a thread's index in its group says what a value is, not which value: two equal computations are one
// value whether or not the first carries it.
TEST(Combiner, EqualValuesBecomeOneWhateverMarksOfTheThreadIndexTheyCarry) {
  WalkFixture f;
  SCMachineInst* const index = f.b.Emit(VAddU32, f.x, 1u);
  index->flags.Set(MachineInstFlag::ThreadIdInGroup);
  SCMachineInst* const sum = f.Store(f.b.Emit(VAddU32, f.x, 1u));
  f.Store(index);
  f.RunWalk();
  EXPECT_EQ(f.Stored(sum), index);
}

// Values are numbered in the order that the walk visits their blocks: each function from its exit back to its entry,
// in the order of the graph's functions, and of two arms the one whose edge the search from their join takes last
// first, since the search goes on from the last block that it found.
TEST(Combiner, TheWalkVisitsFunctionsInTheirOrderAndTheLastArmFirst) {
  WalkFixture f;
  const auto diamond = f.NewDiamond();
  SCMachineInst* arms[2];
  for (u32 i = 0; i < 2; ++i) {
    f.b = f.AtArm(diamond, i);
    arms[i] = f.b.Emit(i == 0 ? VXorB32 : VAndB32, f.x, f.y);
    f.Store(arms[i]);
  }
  // A second function, laid out after the first.
  SCMachineBlock* const subEntry = f.cfg.AppendBlock();
  SCMachineBlock* const subExit = f.cfg.AppendBlock();
  subEntry->AddEdge(subExit);
  SCFunctionRegion* const sub = f.cfg.NewRegion<SCFunctionRegion>(subEntry, subExit);
  f.cfg.functions.push_back(sub);
  f.b = MachineBuilder::AtEnd(subEntry);
  SCMachineInst* const subValue = f.b.Emit(VOrB32, f.b.EmitTo(MachineReg::NewVgpr(), InitOpnd), f.b.Emit(VMovB32, 3));
  f.Store(subValue);
  f.Combine();
  const auto number = [](const SCMachineInst* inst) { return GetDstValueKey(inst)->number; };
  EXPECT_LT(number(arms[1]), number(arms[0]));
  EXPECT_LT(number(arms[0]), number(subValue));
}

// The search enters a loop at its footer, the block that the loop's exit leads back to, and orders the cycle by the
// footer's region. Where that region holds only a part of the cycle, the cycle is still visited whole, in layout order.
TEST(Combiner, ACycleIsVisitedWholeWhereTheRegionOfItsFooterHoldsAPartOfIt) {
  for (const bool footerInOwnRegion : {false, true}) {
    WalkFixture f;
    SCMachineInst* const before = f.b.Emit(VXorB32, f.x, f.y);
    f.Store(before);
    SCMachineInst* const afterLoop = f.b.Emit(VMovB32, 0u);
    SCLoopRegion* const loop = CreateLoopBefore(afterLoop);
    SCMachineBlock* const body = loop->header->succs[0];
    SCMachineInst* const again = MachineBuilder::AtEnd(body).Emit(VXorB32, f.y, f.x);
    CreateBreakIfInLoop(loop, body);
    if (footerInOwnRegion) {
      f.cfg.NewRegion<SCRegion>(RegionKind::IfThen, loop->footer, loop->footer)->parent = loop;
    }
    f.b = MachineBuilder::Before(afterLoop);
    f.Store(again);
    f.Combine();
    ASSERT_TRUE(GetDstValueKey(again)) << footerInOwnRegion;
    EXPECT_EQ(GetDstValueKey(again)->number, GetDstValueKey(before)->number) << footerInOwnRegion;
  }
}

// Values count up from 5 and constants down from -3; a reset starts both again.
TEST(Combiner, HandsOutValueAndConstantNumbersFromTheirStarts) {
  WalkFixture f;
  EXPECT_EQ(f.compiler->Try([&] {
    SCPeepholeCombiner combiner(f.cfg, false);
    EXPECT_EQ(combiner.GetNextValueNumber(), kFirstInstValue);
    EXPECT_EQ(combiner.GetNextConstantNumber(), kFirstConstantValue);
    EXPECT_EQ(combiner.NewValueNumber(), 5);
    EXPECT_EQ(combiner.NewConstantNumber(), -3);
    EXPECT_EQ(combiner.NewConstantNumber(), -4);
    EXPECT_EQ(combiner.GetNextConstantNumber(), -4);
    combiner.ResetValueNumbers();
    EXPECT_EQ(combiner.GetNextValueNumber(), kFirstInstValue);
    EXPECT_EQ(combiner.GetNextConstantNumber(), kFirstConstantValue);
  }),
            SCError::None)
      << f.compiler->LastFailure();
}

// Two loads of one value of a resource held in two operands read two resources: their results are numbered apart.
TEST(Combiner, LoadsThroughDifferentResourceOperandsAreDifferentValues) {
  WalkFixture f;
  SCMachineInst* const other = f.Input(MachineReg::NewSgpr(16));
  SCMachineInst* const first = AtByteOffset(f.b.Emit(BufferLoadDword, f.address, 0, f.resource));
  SCMachineInst* const same = AtByteOffset(f.b.Emit(BufferLoadDword, f.address, 0, f.resource));
  SCMachineInst* const through = AtByteOffset(f.b.Emit(BufferLoadDword, f.address, 0, other));
  SCMachineInst* const field = f.b.Emit(DescriptorBfeU32, f.resource);
  SCMachineInst* const sameField = f.b.Emit(DescriptorBfeU32, f.resource);
  SCMachineInst* const otherField = f.b.Emit(DescriptorBfeU32, other);
  // A sample whose sampler carries its last flag is never another's value, even of the same sources.
  SCMachineInst* samples[4];
  for (u32 k = 0; k < 4; ++k) {
    samples[k] = f.b.Emit(ImageSample, f.address, MachineSrc(), f.resource, f.resource);
    samples[k]->Cast<SCMachineInstImage>().sampleInfoFlag = k >= 2;
  }
  EXPECT_EQ(f.compiler->Try([&] {
    SCPeepholeCombiner combiner(f.cfg, false);
    combiner.SelectValidTable();
    for (SCMachineInst* inst : f.entry->Insts()) combiner.InitAnnotations(inst);
    for (SCMachineInst* inst : {f.address, f.resource, other}) combiner.VisitInst(inst);
    // The two resources hold one value.
    AnnotationOf(other->GetDst())->key = GetDstValueKey(f.resource);
    for (SCMachineInst* inst : {first, same, through, field, sameField, otherField}) combiner.VisitInst(inst);
    for (SCMachineInst* sample : samples) combiner.VisitInst(sample);
    EXPECT_EQ(GetDstValueKey(same)->number, GetDstValueKey(first)->number);
    EXPECT_NE(GetDstValueKey(through)->number, GetDstValueKey(first)->number);
    EXPECT_EQ(GetDstValueKey(sameField)->number, GetDstValueKey(field)->number);
    EXPECT_NE(GetDstValueKey(otherField)->number, GetDstValueKey(field)->number);
    EXPECT_EQ(GetDstValueKey(samples[1])->number, GetDstValueKey(samples[0])->number);
    EXPECT_NE(GetDstValueKey(samples[3])->number, GetDstValueKey(samples[2])->number);
  }),
            SCError::None)
      << f.compiler->LastFailure();
}

// Only what runs on the vector unit leaves the bits of the lanes that do not run it clear, and only a read across
// lanes sees them: a lane index, or a scalar mask, is one value wherever it is made.
TEST(Combiner, ValuesThatDoNotDependOnTheActiveLanesBecomeOneAcrossBlocks) {
  WalkFixture f;
  SCMachineInst* const lanes = f.b.Emit(VMbcntLoU32B32, ~0u, 0u);
  f.Store(lanes);
  SCMachineInst* const mask = f.b.EmitTo(MachineReg::NewLaneMask(), SAndB64, f.Input(MachineReg::NewLaneMask()), 3u);
  f.Store(f.b.Emit(VCndmaskB32, mask, 0u, 1u));
  SCMachineBlock* const later = f.NewBlock();
  f.entry->RemoveEdge(f.exit);
  f.entry->AddEdge(later);
  later->AddEdge(f.exit);
  f.b = MachineBuilder::AtEnd(later);
  SCMachineInst* const lanesAgain = f.Store(f.b.Emit(VMbcntLoU32B32, ~0u, 0u));
  SCMachineInst* const maskAgain = f.b.EmitTo(MachineReg::NewLaneMask(), SAndB64, mask->GetSrcDef(0), 3u);
  SCMachineInst* const select = f.Store(f.b.Emit(VCndmaskB32, maskAgain, 0u, 1u));
  f.RunWalk();
  EXPECT_EQ(f.Stored(lanesAgain), lanes);
  EXPECT_EQ(f.Stored(select)->GetSrcDef(0), mask);
}

// The earliest block of an instruction is the deepest that places a source, from the entry of the function that the
// walk is in; a source that another function's entry defines counts as placed below the main function's entry.
TEST(Combiner, TheEarliestBlockOfAValueFromAnotherFunctionsEntryIsThatEntry) {
  WalkFixture f;
  SCMachineBlock* const subEntry = f.cfg.AppendBlock();
  SCMachineBlock* const subExit = f.cfg.AppendBlock();
  subEntry->AddEdge(subExit);
  f.cfg.functions.push_back(f.cfg.NewRegion<SCFunctionRegion>(subEntry, subExit));
  SCMachineInst* const outside = MachineBuilder::AtEnd(subEntry).EmitTo(MachineReg::NewVgpr(), InitOpnd);
  SCMachineBlock* const below = f.NewBlock();
  f.entry->RemoveEdge(f.exit);
  f.entry->AddEdge(below);
  below->AddEdge(f.exit);
  f.b = MachineBuilder::AtEnd(below);
  SCMachineInst* const fromMain = f.b.Emit(VXorB32, f.x, f.y);
  SCMachineInst* const fromOutside = f.b.Emit(VXorB32, f.x, outside);
  f.Store(fromMain);
  f.Store(fromOutside);
  f.Combine();
  const auto placement = [](const SCMachineInst* inst) { return AnnotationOf(inst)->motion.placement; };
  EXPECT_EQ(placement(fromMain), f.entry);
  EXPECT_EQ(placement(fromOutside), subEntry);
}

TEST(Combiner, ValuesThatDependOnTheActiveLanesStayApartAcrossBlocks) {
  WalkFixture f;
  SCMachineInst* const first = f.b.Emit(VReadfirstlaneB32, f.x);
  f.Store(first);
  SCMachineBlock* const later = f.NewBlock();
  f.entry->RemoveEdge(f.exit);
  f.entry->AddEdge(later);
  later->AddEdge(f.exit);
  f.b = MachineBuilder::AtEnd(later);
  SCMachineInst* const again = f.Store(f.b.Emit(VReadfirstlaneB32, f.x));
  f.RunWalk();
  EXPECT_NE(f.Stored(again), first);
}

// A compare into a lane mask clears the bits of the lanes that do not run it: two in one block are one value, two in
// different blocks are not.
TEST(Combiner, CompareMasksOfDifferentBlocksStayApart) {
  WalkFixture f;
  const auto select = [&](MachineBuilder& at) {
    return f.Store(at.Emit(VCndmaskB32, at.EmitMask(VCmpU32, f.x, f.y), 0u, 1u));
  };
  SCMachineInst* const first = select(f.b);
  SCMachineInst* const sameBlock = select(f.b);
  SCMachineBlock* const later = f.NewBlock();
  f.entry->RemoveEdge(f.exit);
  f.entry->AddEdge(later);
  later->AddEdge(f.exit);
  f.b = MachineBuilder::AtEnd(later);
  SCMachineInst* const otherBlock = select(f.b);
  f.Combine();
  const auto mask = [](const SCMachineInst* store) {
    return GetDstValueKey(WalkFixture::Stored(store)->GetSrcDef(0))->number;
  };
  EXPECT_EQ(mask(sameBlock), mask(first));
  EXPECT_NE(mask(otherBlock), mask(first));
}

TEST(Combiner, SelectsOnAKnownConditionPassTheirValueOnUnlessTheyChangeIt) {
  WalkFixture f;
  SCMachineInst* const never = f.Store(f.b.Emit(VCndmaskB32, u64{0}, f.x, f.y));
  SCMachineInst* const always = f.Store(f.b.Emit(VCndmaskB32, ~u64{0}, f.x, f.y));
  SCMachineInst* const halfMask = f.b.Emit(VCndmaskB32, u64{0xFFFFFFFF}, f.x, f.y);
  SCMachineInst* const clamped = f.b.Emit(VCndmaskB32, u64{0}, f.x, f.y);
  clamped->AsValu()->clamp = true;
  SCMachineInst* const halved = f.b.Emit(VCndmaskB32, ~u64{0}, f.x, f.y);
  halved->AsValu()->omod = OutputModifier::Half;
  SCMachineInst* const ofHalf = f.b.Emit(VCndmaskB32, u64{0}, Part(f.x, 0, 2), f.y);
  SCMachineInst* const negated = f.b.Emit(VCndmaskB32, ~u64{0}, f.x, f.y);
  negated->AsValu()->SetSrcNeg(2);
  SCMachineInst* const absolute = f.b.Emit(VCndmaskB32, u64{0}, f.x, f.y);
  absolute->AsValu()->SetSrcAbs(1);
  SCMachineInst* const stores[] = {f.Store(halfMask), f.Store(clamped), f.Store(halved),
                                   f.Store(ofHalf),   f.Store(negated), f.Store(absolute)};
  f.RunWalk();
  EXPECT_EQ(f.Stored(never), f.x);
  EXPECT_EQ(f.Stored(always), f.y);
  for (const SCMachineInst* store : stores) EXPECT_TRUE(f.Stored(store)->Is(VCndmaskB32));
}

TEST(Combiner, MergesOfTheWholeOfOneRegisterInOrderAreThatRegister) {
  WalkFixture f;
  SCMachineInst* const pair = f.Input(MachineReg::NewVgpr(8));
  SCMachineInst* const inOrder = f.b.Emit(Merge, Lo(pair), Hi(pair));
  SCMachineInst* const reversed = f.b.Emit(Merge, Hi(pair), Lo(pair));
  SCMachineInst* const quad = f.Input(MachineReg::NewVgpr(16));
  SCMachineInst* const withGap = f.b.Emit(Merge, Part(quad, 0, 4), Part(quad, 8, 4));
  SCMachineInst* const stores[] = {f.Store(Hi(inOrder)), f.Store(Hi(reversed)), f.Store(Hi(withGap))};
  f.Combine();
  EXPECT_EQ(f.StoredOperand(stores[0]), pair->GetDst());
  EXPECT_EQ(f.Stored(stores[1]), reversed);
  EXPECT_EQ(f.Stored(stores[2]), withGap);
}

// Parts that lie beyond the first 64 bytes of their register are no start of it.
TEST(Combiner, AMergeOfPartsBeyondTheFirst64BytesOfARegisterStays) {
  WalkFixture f;
  SCMachineInst* const wide = f.Input(MachineReg::NewVgpr(128));
  SCMachineInst* const high = f.b.Emit(Merge, Part(wide, 64, 4), Part(wide, 68, 4));
  SCMachineInst* const store = f.Store(Hi(high));
  f.Combine();
  EXPECT_EQ(f.Stored(store), high);
}

// Only a merge of dwords has the array's elements for its sources.
TEST(Combiner, ARelativeReadAtAKnownIndexTakesTheElementThatAMergeOfDwordsMade) {
  WalkFixture f;
  SCMachineInst* const array = f.b.Emit(Merge, f.x, f.y, f.z, f.x);
  SCMachineInst* const fromMerge = f.Store(f.b.Emit(VMovrelsB32, array, 2u));
  SCMachineInst* const loaded =
      AtByteOffset(f.b.EmitTo(MachineReg::NewVgpr(16), BufferLoadDwordx4, f.address, 0, f.resource));
  SCMachineInst* const relative = f.b.Emit(VMovrelsB32, loaded, 1u);
  SCMachineInst* const fromLoad = f.Store(relative);
  // The index is what the source reads of a known constant: a dword that need not be the first, or a part of one.
  SCMachineInst* const indices = f.b.Emit(Merge, 0x0701u, 0x0302u);
  SCMachineInst* const fromHigh = f.Store(f.b.Emit(VMovrelsB32, array, Hi(indices)));
  SCMachineInst* const fromByte = f.Store(f.b.Emit(VMovrelsB32, array, Part(indices, 0, 1)));
  SCMachineInst* const fromInnerByte = f.Store(f.b.Emit(VMovrelsB32, array, Part(indices, 5, 1)));
  f.Combine();
  EXPECT_EQ(f.StoredOperand(fromMerge), f.z->GetDst());
  EXPECT_EQ(f.Stored(fromLoad), relative);
  EXPECT_TRUE(f.Stored(fromHigh)->Is(VMovrelsB32)) << "the index 0x302 lies past the array";
  EXPECT_EQ(f.StoredOperand(fromByte), f.y->GetDst());
  EXPECT_EQ(f.StoredOperand(fromInnerByte), f.x->GetDst());
}

// A relative write at a known index gives each element destination after it what the element now holds: the value
// written to the indexed element, the element's old value to every other. The write itself stays for the readers of
// the whole array, which it still makes.
TEST(Combiner, ARelativeWriteAtAKnownIndexGivesEachElementAfterItsValue) {
  WalkFixture f;
  SCMachineInst* const array =
      AtByteOffset(f.b.EmitTo(MachineReg::NewVgpr(12), BufferLoadDwordx3, f.address, 0, f.resource));
  const i32 base = array->GetDstRegister(0);
  SCMachineInst* const write = f.b.EmitTo(MachineReg::NewVgpr(12), VMovreldB32, f.x, 1u, f.y, f.z, f.x);
  write->SetDst(0, OperandKind::Vgpr, base, 12);
  for (u32 d = 1; d <= 3; ++d) write->SetDst(d, OperandKind::Vgpr, base + i32(d) - 1, 4);
  SCMachineInst* const stores[] = {f.Store(write->GetDst(1)), f.Store(write->GetDst(2)), f.Store(write->GetDst(3))};
  SCMachineInst* const wholeArray =
      AtByteOffset(f.b.EmitVoid(BufferStoreDwordx3, f.address, 0, write->GetDst(0), f.resource));
  wholeArray->SetKept();
  f.Combine();
  EXPECT_EQ(f.StoredOperand(stores[0]), f.y->GetDst());
  EXPECT_EQ(f.StoredOperand(stores[1]), f.x->GetDst()) << "the element written";
  EXPECT_EQ(f.StoredOperand(stores[2]), f.x->GetDst());
  EXPECT_TRUE(write->IsLinked());
  EXPECT_EQ(f.StoredOperand(wholeArray), write->GetDst(0));
}

// A copy gives way to what it copies unless it changes the value, is marked to stay, or writes a register of fixed
// number. A half move clears the upper half of the register it writes, which a reader may take with the half: only a
// value of two bytes holds that, and neither a dword nor a half of one takes its place.
TEST(Combiner, CopiesGiveWayToWhatTheyCopyUnlessTheyChangeIt) {
  struct Case {
    const char* name;
    std::function<SCMachineInst*(WalkFixture&)> make;
    bool removed;
  };
  const auto clamped = [](SCMachineInst* inst) {
    inst->AsValu()->clamp = true;
    return inst;
  };
  const auto half = [](WalkFixture& f, MachineSrc src) { return f.b.EmitTo(MachineReg::NewVgpr(2), VMovB16, src); };
  const Case cases[] = {
      {"half move of a half", [&](WalkFixture& f) { return half(f, half(f, Part(f.x, 2, 2))); }, true},
      {"half move of the lower half of a dword", [&](WalkFixture& f) { return half(f, Part(f.x, 0, 2)); }, false},
      {"half move of the upper half of a dword", [&](WalkFixture& f) { return half(f, Part(f.x, 2, 2)); }, false},
      {"half move of a sign-extended half",
       [&](WalkFixture& f) {
         SCMachineInst* const move = half(f, Part(f.x, 2, 2));
         move->AsValu()->SetSrcSext(0, true);
         return move;
       },
       false},
      {"half move to a dword", [](WalkFixture& f) { return f.b.Emit(VMovB16, Part(f.x, 2, 2)); }, false},
      {"half move of a dword to a dword", [](WalkFixture& f) { return f.b.Emit(VMovB16, f.x); }, false},
      {"clamped move of a clamped value",
       [&](WalkFixture& f) { return clamped(f.b.Emit(VMovB32, clamped(f.b.Emit(VAddF32, f.x, f.y)))); }, true},
      {"clamped move of an unclamped value",
       [&](WalkFixture& f) { return clamped(f.b.Emit(VMovB32, f.b.Emit(VAddF32, f.x, f.y))); }, false},
      {"clamped move of an input", [&](WalkFixture& f) { return clamped(f.b.Emit(VMovB32, f.x)); }, false},
      {"half move marked to stay",
       [&](WalkFixture& f) {
         SCMachineInst* const move = half(f, half(f, Part(f.x, 2, 2)));
         move->flags.Set(MachineInstFlag::NoCopyPropagation);
         return move;
       },
       false},
      {"scalar move", [](WalkFixture& f) { return f.b.Emit(SMovB32, f.b.Emit(SAddU32, f.x, f.y)); }, true},
  };
  for (const Case& c : cases) {
    WalkFixture f;
    SCMachineInst* const move = c.make(f);
    f.Store(f.b.Emit(VAddU32, move, 1u));
    f.Combine();
    EXPECT_EQ(!move->IsLinked(), c.removed) << c.name;
  }
  // A scalar move to a register of fixed number stays, and reads a part of a known constant as an immediate.
  WalkFixture f;
  SCMachineInst* const known = f.b.Emit(Merge, 0x11223344u, 0x55667788u);
  SCMachineInst* const fixed = f.b.EmitTo(MachineReg::Sgpr(4, 4), SMovB32, Part(known, 4, 4));
  f.Combine();
  EXPECT_TRUE(fixed->IsLinked());
  ASSERT_TRUE(fixed->IsSrcImmediate(0));
  EXPECT_EQ(fixed->GetSrc(0)->Imm32(), 0x55667788u);
}

// A part of a known constant becomes an immediate of the value that the reader widens it to.
TEST(Combiner, APartOfAKnownConstantIsReadAsTheReaderWidensIt) {
  WalkFixture f;
  SCMachineInst* const known = f.b.Emit(Merge, 0x11228380u, 5u);
  SCMachineInst* const signedByte = f.b.Emit(VAddU32, Part(known, 0, 1, SrcExtension::Sign), f.x);
  SCMachineInst* const byte = f.b.Emit(VAddU32, Part(known, 1, 1), f.x);
  SCMachineInst* const signedHalf = f.b.Emit(VAddU32, Part(known, 0, 2, SrcExtension::Sign), f.x);
  for (SCMachineInst* sum : {signedByte, byte, signedHalf}) f.Store(sum);
  // A pair of the four dwords of constant data, from the second on, and the second byte of the third.
  const u32 data[] = {0x10, 0x20, 0x3040, 0x50};
  SCMachineInstBuffer& load =
      AtByteOffset(f.b.Emit(BufferLoadDwordx4, 0u, 0, f.UseConstantData(data)))->Cast<SCMachineInstBuffer>();
  load.idxen = true;
  load.offen = false;
  load.stride = 16;
  SCMachineInst* const pair =
      AtByteOffset(f.b.EmitVoid(BufferStoreDwordx2, f.address, 0, Part(&load, 4, 8), f.resource));
  pair->SetKept();
  SCMachineInst* const innerByte = f.Store(f.b.Emit(VAddU32, Part(&load, 9, 1), f.x));
  // A read of the whole of a known value keeps its register.
  SCMachineInst* const whole = AtByteOffset(f.b.EmitVoid(BufferStoreDwordx2, f.address, 0, known, f.resource));
  whole->SetKept();
  f.Combine();
  const auto immediate = [](const SCMachineInst* sum) { return sum->IsSrcImmediate(0) ? sum->GetSrc(0)->Imm32() : 0; };
  EXPECT_EQ(immediate(signedByte), 0xFFFFFF80u);
  EXPECT_EQ(immediate(byte), 0x83u);
  EXPECT_EQ(immediate(signedHalf), 0xFFFF8380u);
  ASSERT_TRUE(pair->IsSrcImmediate(2));
  EXPECT_EQ(pair->GetSrc(2)->value, 0x0000304000000020u);
  EXPECT_EQ(immediate(innerByte->GetSrcDef(2)), 0x30u);
  EXPECT_EQ(whole->GetSrcDef(2), known);
}

TEST(Combiner, ConstantsFoldIntoTheReadersOfWhatTheyCompute) {
  WalkFixture f;
  SCMachineInst* const sum = f.b.Emit(SAddI32, 40, 2);
  SCMachineInst* const product = f.Store(f.b.Emit(VMulLoU32, sum, 3));
  f.RunWalk();
  ASSERT_TRUE(f.StoredOperand(product)->IsImmediate());
  EXPECT_EQ(f.StoredOperand(product)->value, 126u);
}

// An instruction of known sources is removed, its readers taking immediates, where its result may be renamed and its
// encoding has room for any immediate; a carry into VCC goes with it. In the short encoding the instruction stays, and
// its results become known constants: the sum and a carry mask of all ones or none.
TEST(Combiner, InstructionsOfKnownSourcesGiveTheirReadersTheirResults) {
  WalkFixture f;
  // A known constant in a VGPR keeps the sum in the short encoding, which takes no immediate as its second source.
  const u32 data[] = {2, 0, 0, 0};
  SCMachineInst* const constantData = f.UseConstantData(data);
  SCMachineInstBuffer& load = AtByteOffset(f.b.Emit(BufferLoadDword, 0u, 0, constantData))->Cast<SCMachineInstBuffer>();
  load.idxen = true;
  load.offen = false;
  load.stride = 16;
  SCMachineInst* const sum = f.b.Emit(VAddCoU32, ~0u, &load);
  sum->SetDst(1, OperandKind::Vcc, 0, 8);
  SCMachineInst* const longSum = f.b.Emit(VAddCoU32, ~0u, 2);
  longSum->SetDst(1, OperandKind::Vcc, 0, 8);
  SCMachineInst* const compare = f.b.EmitMask(VCmpU32, 5, 3);
  compare->SetCondition(SCCompareCond::Gt);
  // A carry into SCC is none that this evaluation gives.
  SCMachineInst* const scalarSum = f.b.Emit(SAddU32, 40u, 2u);
  scalarSum->SetDst(1, OperandKind::Scc, 0, 4);
  SCMachineInst* const stores[] = {
      f.Store(sum),
      f.Store(longSum),
      f.Store(f.b.Emit(VCndmaskB32, Carry(longSum), f.x, f.y)),
      f.Store(f.b.Emit(VCndmaskB32, compare, f.x, f.y)),
      f.Store(scalarSum),
  };
  f.Combine();
  EXPECT_TRUE(sum->IsLinked());
  EXPECT_EQ(f.Stored(stores[0]), sum);
  const SCValueInfo* const sumInfo = f.InfoOf(sum);
  ASSERT_TRUE(sumInfo && sumInfo->isConstant);
  EXPECT_EQ(sumInfo->constant[0], 1u);
  const SCOperandAnnotation* const carry = AnnotationOf(sum->GetDst(1));
  ASSERT_TRUE(carry && carry->info && carry->info->isConstant);
  EXPECT_EQ(carry->info->Constant64(), ~u64{0});

  EXPECT_FALSE(longSum->IsLinked());
  ASSERT_TRUE(f.StoredOperand(stores[1])->IsImmediate());
  EXPECT_EQ(f.StoredOperand(stores[1])->value, 1u);
  EXPECT_EQ(f.Stored(stores[2]), f.y);
  EXPECT_FALSE(compare->IsLinked());
  EXPECT_EQ(f.Stored(stores[3]), f.y);
  EXPECT_EQ(f.Stored(stores[4]), scalarSum);
  EXPECT_FALSE(f.InfoOf(scalarSum) && f.InfoOf(scalarSum)->isConstant);
}

// What a denormal float becomes depends on the float modes, which are not final while the combiner runs: an operation
// that reads or gives one is left to the hardware, and one of normal floats folds.
TEST(Combiner, FloatsThatReadOrGiveADenormalAreLeftToTheHardware) {
  constexpr u32 kSmallestNormal = 0x00800000, kDenormal = 0x00000001, kHalf = 0x3F000000, kTwo = 0x40000000;
  struct Case {
    MachineOp op;
    u32 a, b;
    DenormMode mode;
    bool folds;
  };
  const Case cases[] = {
      {VAddF32, kDenormal, 0u, DenormMode::Unset, false},          // reads one
      {VMulF32, kSmallestNormal, kHalf, DenormMode::Keep, false},  // gives one
      {VMulF32, kSmallestNormal, kHalf, DenormMode::Unset, true},  // gives 0 where denormals may flush
      {VMulF32, kSmallestNormal, kTwo, DenormMode::Keep, true},
  };
  for (const Case& c : cases) {
    WalkFixture f;
    SCMachineInst* const inst = f.b.Emit(c.op, c.a, c.b);
    inst->AsValu()->denormMode = c.mode;
    SCMachineInst* const store = f.Store(inst);
    f.Combine();
    const SCValueInfo* const info = inst->IsLinked() ? f.InfoOf(inst) : nullptr;
    const bool folded = f.StoredOperand(store)->IsImmediate() || (info && info->isConstant);
    EXPECT_EQ(folded, c.folds) << c.a << " " << c.b;
  }
}

// A pack of constant floats into halves folds where each half is a normal one, though the word that holds them would
// read as a denormal single.
TEST(Combiner, APackOfConstantsIntoNormalHalvesFolds) {
  WalkFixture f;
  constexpr u32 kQuarter = 0x3E800000, kHalfQuarter = 0x3400;
  SCMachineInst* const pack = f.b.Emit(VCvtPkrtzF16F32, kQuarter, 0u);
  SCMachineInst* const store = f.Store(f.b.Emit(VAddF16, pack, f.x));
  f.Combine();
  const SCMachineOperand* const read = store->GetSrc(2)->def->GetSrc(0);
  const SCValueInfo* const info = pack->IsLinked() ? f.InfoOf(pack) : nullptr;
  ASSERT_TRUE(read->IsImmediate() || (info && info->isConstant)) << PrintMachineIr(f.cfg);
  EXPECT_EQ(read->IsImmediate() ? read->Imm32() : info->constant[0], kHalfQuarter);
}

TEST(Combiner, AShiftOrProductOfAConstantSumDistributesOverIt) {
  WalkFixture f;
  SCMachineInst* const shifted = f.Store(f.b.Emit(VLshlrevB32, 2, f.b.Emit(VAddU32, f.x, 5)));
  SCMachineInst* const negative = f.Store(f.b.Emit(VMulLoU32, f.b.Emit(VAddI32, f.x, 3), -2));
  f.Combine();
  const SCMachineInst* const sum = f.Stored(shifted);
  ASSERT_TRUE(sum->Is(VAddU32));
  EXPECT_EQ(sum->GetSrc(1)->value, 20u);
  EXPECT_TRUE(sum->GetSrcDef(0)->Is(VLshlrevB32));
  EXPECT_EQ(sum->GetSrcDef(0)->GetSrcDef(1), f.x);
  EXPECT_TRUE(f.Stored(negative)->Is(VMulLoU32));
}

// Where no copy is propagated into an instruction, a known part stays a register: the factor, the addend and the
// address are the dword that the source reads of a known pair, not the pair's first.
TEST(Combiner, ADistributedShiftAndAnLdsOffsetReadTheDwordThatTheirSourceReadsOfAKnownPair) {
  const auto stays = [](SCMachineInst* inst) {
    inst->flags.Set(MachineInstFlag::NoCopyPropagation);
    return inst;
  };
  {
    WalkFixture f;
    SCMachineInst* const shift = f.b.Emit(Merge, 1u, 3u);
    SCMachineInst* const byFactor = f.Store(stays(f.b.Emit(VLshlrevB32, Part(shift, 4, 4), f.b.Emit(VAddU32, f.x, 5))));
    SCMachineInst* const addend = f.b.Emit(Merge, 7u, 9u);
    SCMachineInst* const byAddend =
        f.Store(f.b.Emit(VLshlrevB32, 2, stays(f.b.Emit(VAddU32, f.x, Part(addend, 4, 4)))));
    f.Combine();
    for (const auto& [inst, expected] : {std::pair{byFactor, 5u << 3}, std::pair{byAddend, 9u << 2}}) {
      const SCMachineInst* const sum = f.Stored(inst);
      ASSERT_TRUE(sum->Is(VAddU32)) << PrintMachineInst(sum);
      ASSERT_TRUE(sum->IsSrcImmediate(1)) << PrintMachineInst(sum);
      EXPECT_EQ(sum->GetSrc(1)->Imm32(), expected);
    }
  }
  {
    WalkFixture f;
    SCMachineInst* const pair = f.b.Emit(Merge, 0x10u, 0x20u);
    SCMachineInstDs& atConstant = stays(f.b.Emit(DsReadB32, Part(pair, 4, 4)))->Cast<SCMachineInstDs>();
    atConstant.offset0 = 4;
    SCMachineInst* const base = f.b.Emit(VAndB32, f.Bounded(f.x), 0xFFF);
    SCMachineInstDs& afterAdd =
        f.b.Emit(DsReadB32, stays(f.b.Emit(VAddU32, base, Part(pair, 4, 4))))->Cast<SCMachineInstDs>();
    // The low dword of the pair would be a safe address, the high dword is not: no offset takes the sum.
    SCMachineInst* const unsafe = f.b.Emit(Merge, 0x10u, 0xFFFF0000u);
    SCMachineInstDs& nearTop =
        f.b.Emit(DsReadB32, stays(f.b.Emit(VAddU32, 16, Part(unsafe, 4, 4))))->Cast<SCMachineInstDs>();
    for (SCMachineInst* read : {static_cast<SCMachineInst*>(&atConstant), static_cast<SCMachineInst*>(&afterAdd),
                                static_cast<SCMachineInst*>(&nearTop)}) {
      f.Store(read);
    }
    f.Combine();
    EXPECT_EQ(atConstant.offset0, 0x24u) << PrintMachineInst(&atConstant);
    EXPECT_EQ(afterAdd.GetSrcDef(0), base) << PrintMachineInst(&afterAdd);
    EXPECT_EQ(afterAdd.offset0, 0x20u) << PrintMachineInst(&afterAdd);
    EXPECT_EQ(nearTop.offset0, 0u) << PrintMachineInst(&nearTop);
  }
}

// The ranges that narrow multiplies must hold for every value: a sum that may wrap around has none.
// The ranges that results get from the ranges of their sources. A bound that would wrap, or a float range that reaches
// below zero (whose bits no longer order as the values do), records nothing.
TEST(Combiner, ResultsGetTheRangesThatTheirSourcesAllow) {
  struct Case {
    const char* name;
    std::function<SCMachineInst*(WalkFixture&)> make;
    std::optional<std::array<u32, 3>> range;  // Lower, upper, leading zero bits.
  };
  const auto upTo = [](WalkFixture& f, u32 bound) { return f.b.Emit(VMinU32, f.x, bound); };
  constexpr u32 kSignBit = 0x80000000;
  const auto either = [](WalkFixture& f, MachineSrc a, MachineSrc b) {
    return f.b.Emit(VCndmaskB32, f.b.EmitMask(VCmpU32, f.x, f.y), a, b);
  };
  const Case cases[] = {
      // Without a group size that the compile knows, a group may have the most threads that the hardware allows.
      {"thread index in its group",
       [](WalkFixture& f) {
         SCMachineInst* const index = f.b.Emit(VAddU32, f.x, f.y);
         index->flags.Set(MachineInstFlag::ThreadIdInGroup);
         return index;
       },
       {{0, 1023, 22}}},
      // A part of a bounded index is no larger than the index.
      {"part of a thread index",
       [](WalkFixture& f) {
         SCMachineInst* const index = f.b.Emit(VAddU32, f.x, f.y);
         index->flags.Set(MachineInstFlag::ThreadIdInGroup);
         return f.b.Emit(VAddU32, Part(index, 0, 2), 16);
       },
       {{16, 1039, 0}}},
      // A byte of an index of up to 1023 threads, read sign-extended, may be negative: no range.
      {"sign-extended byte of a thread index",
       [](WalkFixture& f) {
         SCMachineInst* const index = f.b.Emit(VAddU32, f.x, f.y);
         index->flags.Set(MachineInstFlag::ThreadIdInGroup);
         return f.b.Emit(VAddU32, Part(index, 0, 1, SrcExtension::Sign), 16);
       },
       {}},
      // A modifier of a part of a bounded index is evaluated at the bounds as at every value between them: a negated
      // or absolute integer has its sign bit set or cleared, and a float that the negation makes fall has no range.
      {"negated part of a thread index",
       [](WalkFixture& f) {
         SCMachineInst* const index = f.b.Emit(VAddU32, f.x, f.y);
         index->flags.Set(MachineInstFlag::ThreadIdInGroup);
         return f.b.Emit(VAddU32, Neg(Part(index, 0, 2)), 16);
       },
       {{kSignBit + 16, kSignBit + 1039, 0}}},
      {"absolute part of a thread index",
       [](WalkFixture& f) {
         SCMachineInst* const index = f.b.Emit(VAddU32, f.x, f.y);
         index->flags.Set(MachineInstFlag::LaneSequential);
         return f.b.Emit(VAddU32, Abs(Part(index, 0, 2)), 16);
       },
       {{16, 1039, 0}}},
      {"float product of a negated part of a thread index",
       [](WalkFixture& f) {
         SCMachineInst* const index = f.b.Emit(VAddU32, f.x, f.y);
         index->flags.Set(MachineInstFlag::ThreadIdInGroup);
         return f.b.Emit(VMulF32, Neg(Part(index, 0, 2)), 2.0f);
       },
       {}},
      {"min with a constant", [&](WalkFixture& f) { return upTo(f, 100); }, {{0, 100, 0}}},
      {"min with a clamp",
       [&](WalkFixture& f) {
         SCMachineInst* const bound = upTo(f, 100);
         bound->AsValu()->clamp = true;
         return bound;
       },
       {{0, 100, 0}}},
      {"max with a constant", [](WalkFixture& f) { return f.b.Emit(VMaxU32, f.x, 100); }, {{100, ~0u, 0}}},
      {"min of two unknowns", [&](WalkFixture& f) { return f.b.Emit(VMinU32, upTo(f, 5), upTo(f, 9)); }, {}},
      {"select", [&](WalkFixture& f) { return either(f, either(f, 1, 3), either(f, 2, 8)); }, {{1, 8, 0}}},
      {"select of an unknown", [&](WalkFixture& f) { return either(f, either(f, 1, 3), f.y); }, {}},
      // A range over every value is recorded all the same: its readers learn that it is known.
      {"select of the least and the greatest",
       [&](WalkFixture& f) { return either(f, upTo(f, 5), f.b.Emit(VMaxU32, f.x, 100)); },
       {{0, ~0u, 0}}},
      // Negation moves a value out of its range.
      {"select of a negated value",
       [&](WalkFixture& f) { return either(f, Neg(either(f, 1, 3)), either(f, 2, 8)); },
       {}},
      {"sum of a value with itself",
       [&](WalkFixture& f) {
         SCMachineInst* const bounded = upTo(f, 100);
         return f.b.Emit(VAddU32, bounded, bounded);
       },
       {{0, 200, 0}}},
      // A left shift of a byte by at most two bits has at most ten.
      {"left shift",
       [&](WalkFixture& f) { return f.b.Emit(VLshlrevB32, either(f, 1, 2), f.b.Emit(VAndB32, upTo(f, 1000), 0xFF)); },
       {{0, 1020, 22}}},
      {"sum", [&](WalkFixture& f) { return f.b.Emit(VAddU32, upTo(f, 100), 16); }, {{16, 116, 0}}},
      {"sum that wraps", [&](WalkFixture& f) { return f.b.Emit(VAddU32, upTo(f, 100), ~0u); }, {}},
      {"product by all ones", [&](WalkFixture& f) { return f.b.Emit(VMulLoU32, upTo(f, 100), ~0u); }, {}},
      {"float product by a negative",
       [&](WalkFixture& f) { return f.b.Emit(VMulF32, either(f, 1.0f, 4.0f), -2.0f); },
       {}},
      {"float sum reaching below zero",
       [&](WalkFixture& f) { return f.b.Emit(VAddF32, either(f, 1.0f, 4.0f), -2.0f); },
       {}},
      {"float sum",
       [&](WalkFixture& f) { return f.b.Emit(VAddF32, either(f, 1.0f, 4.0f), 2.0f); },
       {{std::bit_cast<u32>(3.0f), std::bit_cast<u32>(6.0f), 0}}},
      {"float sum with a negative constant",
       [&](WalkFixture& f) { return f.b.Emit(VAddF32, either(f, 3.0f, 4.0f), -2.0f); },
       {{std::bit_cast<u32>(1.0f), std::bit_cast<u32>(2.0f), 0}}},
      {"difference",
       [&](WalkFixture& f) { return f.b.Emit(VSubCoU32, either(f, 10, 20), either(f, 1, 5)); },
       {{5, 19, 0}}},
      {"difference that wraps",
       [&](WalkFixture& f) { return f.b.Emit(VSubCoU32, either(f, 1, 3), either(f, 2, 5)); },
       {}},
      // A logical right shift adds to the leading zeros of the value the least amount, at which the result is greatest.
      {"shift right",
       [&](WalkFixture& f) { return f.b.Emit(VLshrB32, either(f, 16, 64), either(f, 1, 2)); },
       {{4, 32, 1}}},
      {"reversed shift right",
       [&](WalkFixture& f) { return f.b.Emit(VLshrrevB32, either(f, 1, 2), either(f, 16, 64)); },
       {{4, 32, 1}}},
      {"shift right of a mask",
       [&](WalkFixture& f) { return f.b.Emit(VLshrB32, f.b.Emit(VAndB32, upTo(f, 1000), 0xFF), either(f, 1, 2)); },
       {{0, 127, 25}}},
      {"difference below zero", [&](WalkFixture& f) { return f.b.Emit(VSubF32, either(f, 1.0f, 4.0f), 3.0f); }, {}},
      {"and", [&](WalkFixture& f) { return f.b.Emit(VAndB32, upTo(f, 1000), 0xFF); }, {{0, 255, 24}}},
      {"field", [](WalkFixture& f) { return f.b.Emit(VBfeU32, f.x, 4, 8); }, {{0, 255, 24}}},
      {"field reaching past bit 31", [](WalkFixture& f) { return f.b.Emit(VBfeU32, f.x, 28, 8); }, {{0, 255, 0}}},
      {"field of no bits", [](WalkFixture& f) { return f.b.Emit(VBfeU32, f.x, 4, 0); }, {{0, 0, 0}}},
      {"field at an offset read as its low five bits",
       [](WalkFixture& f) { return f.b.Emit(VBfeU32, f.x, 36, 8); },
       {{0, 255, 24}}},
      // A negated thread index lies outside the index's range, whatever its definer says of it.
      {"negated thread index",
       [](WalkFixture& f) {
         SCMachineInst* const index = f.b.Emit(VAddU32, f.x, f.y);
         index->flags.Set(MachineInstFlag::ThreadIdInGroup);
         return f.b.Emit(VAddU32, Neg(index), 16);
       },
       {}},
      // A negative offset is refused as any negative immediate of an opcode other than an add: the field gets its
      // width's bound and no leading zeros.
      {"field at a negative offset", [](WalkFixture& f) { return f.b.Emit(VBfeU32, f.x, -28, 2); }, {{0, 3, 0}}},
      // A register of no known range bounds nothing, whatever the opcode.
      {"and of an unknown", [](WalkFixture& f) { return f.b.Emit(VAndB32, f.x, 0xFF); }, {}},
      {"high product of an unknown", [](WalkFixture& f) { return f.b.Emit(VMulHiU32, f.x, 3); }, {}},
      {"field of an unknown width", [](WalkFixture& f) { return f.b.Emit(VBfeU32, f.x, 4, f.y); }, {}},
      // A mask of bits reads its immediate as signed, and a negative one is refused.
      {"and with a negative mask", [&](WalkFixture& f) { return f.b.Emit(VAndB32, upTo(f, 1000), 0xFFFFFFF0); }, {}},
      {"field of a varying width", [&](WalkFixture& f) { return f.b.Emit(VBfeU32, f.x, 4, either(f, 3, 40)); }, {}},
      {"and with zero", [&](WalkFixture& f) { return f.b.Emit(VAndB32, upTo(f, 1000), 0); }, {{0, 0, 0}}},
      {"sum of all ones that does not wrap",
       [&](WalkFixture& f) { return f.b.Emit(VAddU32, either(f, 1, 100), ~0u); },
       {{0, 99, 0}}},
      {"scalar difference below zero", [&](WalkFixture& f) { return f.b.Emit(SSubI32, either(f, 1, 3), 2); }, {}},
      // A difference that never borrows is bounded though its minuend reaches the sign bit, where the least of it is
      // not negative.
      {"scalar difference past the sign bit",
       [&](WalkFixture& f) { return f.b.Emit(SSubI32, f.b.Emit(VAddU32, upTo(f, 16), kSignBit), either(f, 0, 5)); },
       {{0x7FFFFFFB, 0x80000010, 0}}},
      {"scalar difference whose least is negative",
       [&](WalkFixture& f) {
         return f.b.Emit(SSubI32, f.b.Emit(VAddU32, either(f, 5, 16), kSignBit), either(f, 0, 5));
       },
       {}},
      // A subtrahend above every minuend borrows for all of them: x - y is x + (2^32 - y).
      {"scalar difference that always borrows",
       [&](WalkFixture& f) { return f.b.Emit(SSubI32, either(f, 0, 10), f.b.Emit(VAddU32, upTo(f, 8), 0xFFFFFFF0)); },
       {{8, 26, 0}}},
      // x - y over all of both is every value, 0 too, though the bounds give 1 to 0xFFFFFFFF.
      {"scalar difference that borrows for some values only",
       [&](WalkFixture& f) { return f.b.Emit(SSubI32, upTo(f, ~0u), upTo(f, ~0u)); },
       {}},
      // The low 32 bits of a product of non-negative sources order as the product does while it fits in them, whether
      // the opcode reads its sources as signed or not.
      {"signed product past the sign bit",
       [&](WalkFixture& f) { return f.b.Emit(VMulLoI32, either(f, 2, 70000), either(f, 3, 40000)); },
       {{6, 2800000000u, 0}}},
      {"scalar signed product past the sign bit",
       [&](WalkFixture& f) { return f.b.Emit(SMulI32, either(f, 2, 70000), either(f, 3, 40000)); },
       {{6, 2800000000u, 0}}},
      {"24-bit signed product past the sign bit",
       [&](WalkFixture& f) { return f.b.Emit(VMulI32I24, either(f, 2, 0x7FFFFF), either(f, 3, 0x1FF)); },
       {{6, 0x7FFFFFu * 0x1FF, 0}}},
      {"16-bit signed product", [&](WalkFixture& f) { return f.b.Emit(VMulI32I16, either(f, 2, 0x7FFF), 3); },
       {{6, 0x17FFD, 0}}},
      {"signed product of a source wider than the opcode reads",
       [&](WalkFixture& f) { return f.b.Emit(VMulI32I24, either(f, 2, 0x800000), 3); },
       {}},
      {"product over 32 bits", [&](WalkFixture& f) { return f.b.Emit(VMulLoI32, either(f, 2, 70000), 70000); }, {}},
      // -32 to -16 times 2: the products' bits keep their high word, so their low words order as they do.
      {"scalar signed product of negative values",
       [&](WalkFixture& f) { return f.b.Emit(SMulI32, f.b.Emit(VAddU32, upTo(f, 16), 0xFFFFFFE0), 2); },
       {{0xFFFFFFC0, 0xFFFFFFE0, 0}}},
      {"high product", [&](WalkFixture& f) { return f.b.Emit(VMulHiU32, upTo(f, ~0u), 0x20); }, {{0, 0x1F, 0}}},
      {"signed high product", [&](WalkFixture& f) { return f.b.Emit(VMulHiI32, either(f, 2, 0x40000000), 0x10); },
       {{0, 4, 0}}},
      // By 16, the values 0x7FFFFFF0 to 0x80000010 give 7 (those below the sign bit) and -8 (the others).
      {"signed high product of a source across the sign bit by one factor",
       [&](WalkFixture& f) { return f.b.Emit(VMulHiI32, f.b.Emit(VAddU32, upTo(f, 0x20), 0x7FFFFFF0), 0x10); },
       {{7, 0xFFFFFFF8, 0}}},
      // By 1 to 4, 0x80000000 gives -1 to -2, so the bounds' 0 to 0xFFFFFFFE would leave out 0xFFFFFFFF.
      {"signed high product of a source across the sign bit by several factors",
       [&](WalkFixture& f) {
         return f.b.Emit(VMulHiI32, f.b.Emit(VAddU32, upTo(f, 1), 0x7FFFFFFF), either(f, 1, 4));
       },
       {}},
      {"24-bit high product",
       [&](WalkFixture& f) { return f.b.Emit(VMulHiU32U24, either(f, 0x10000, 0xFFFFFF), 0x10000); },
       {{1, 0xFF, 0}}},
      {"signed 24-bit high product of a source wider than it reads",
       [&](WalkFixture& f) { return f.b.Emit(VMulHiI32I24, either(f, 2, 0x800000), 0x100); },
       {}},
      // 0 times infinity is no number, which lies outside every range of floats.
      {"float product that may be zero times infinity",
       [&](WalkFixture& f) {
         return f.b.Emit(VMulF32, either(f, 0.0f, 1.0f), either(f, 1.0f, std::numeric_limits<float>::infinity()));
       },
       {}},
      {"float product reaching infinity",
       [&](WalkFixture& f) {
         return f.b.Emit(VMulF32, either(f, 1.0f, 2.0f), either(f, 1.0f, std::numeric_limits<float>::infinity()));
       },
       {{std::bit_cast<u32>(1.0f), std::bit_cast<u32>(std::numeric_limits<float>::infinity()), 0}}},
      {"legacy float product of zero and infinity",
       [&](WalkFixture& f) {
         return f.b.Emit(VMulLegacyF32, either(f, 0.0f, 1.0f),
                         either(f, 1.0f, std::numeric_limits<float>::infinity()));
       },
       {{0, std::bit_cast<u32>(std::numeric_limits<float>::infinity()), 0}}},
      {"arithmetic shift right", [&](WalkFixture& f) { return f.b.Emit(VAshrI32, either(f, 16, 64), either(f, 1, 2)); },
       {{4, 32, 0}}},
      {"reversed arithmetic shift right",
       [&](WalkFixture& f) { return f.b.Emit(VAshrrevI32, either(f, 1, 2), either(f, 16, 64)); },
       {{4, 32, 0}}},
      {"arithmetic shift right of a value with the sign bit",
       [&](WalkFixture& f) { return f.b.Emit(VAshrI32, f.b.Emit(VAddU32, upTo(f, 16), kSignBit), 1); },
       {}},
      {"arithmetic shift right by one amount of a value across the sign bit",
       [&](WalkFixture& f) { return f.b.Emit(VAshrrevI32, 1, f.b.Emit(VAddU32, upTo(f, 0x20), 0x7FFFFFF0)); },
       {{0x3FFFFFF8, 0xC0000008, 0}}},
      // 0x80000000 shifted by 2 is 0xE0000000, above the bounds' 0x1FFFFFFF to 0xC0000000.
      {"arithmetic shift right by several amounts of a value across the sign bit",
       [&](WalkFixture& f) {
         return f.b.Emit(VAshrI32, f.b.Emit(VAddU32, upTo(f, 1), 0x7FFFFFFF), either(f, 1, 2));
       },
       {}},
      {"scalar and", [&](WalkFixture& f) { return f.b.Emit(SAndB32, upTo(f, 1000), 0xFF); }, {{0, 255, 24}}},
      {"scalar or", [&](WalkFixture& f) { return f.b.Emit(SOrB32, either(f, 3, 0x11), 0x100); }, {{0x100, 0x1FF, 0}}},
      // Of a known pair of dwords, the bound is the dword that the source reads.
      {"min with the high dword of a known pair",
       [&](WalkFixture& f) { return f.b.Emit(VMinU32, f.x, Part(f.b.Emit(Merge, 0x10u, 0x20u), 4, 4)); },
       {{0, 0x20, 0}}},
      {"max with a sign-extended half",
       [&](WalkFixture& f) { return f.b.Emit(VMaxU32, Part(f.b.Emit(Merge, 0x8000u, 0u), 0, 2, SrcExtension::Sign), f.x); },
       {{0xFFFF8000u, ~0u, 0}}},
      // Where no copy is propagated into the instruction, the part stays a register, and its bound is still the bytes
      // that the source reads, widened as it reads them.
      {"min with the high dword of a known pair that stays a register",
       [&](WalkFixture& f) {
         SCMachineInst* const bound = f.b.Emit(VMinU32, f.x, Part(f.b.Emit(Merge, 0x10u, 0x20u), 4, 4));
         bound->flags.Set(MachineInstFlag::NoCopyPropagation);
         return bound;
       },
       {{0, 0x20, 0}}},
      {"max with a sign-extended half that stays a register",
       [&](WalkFixture& f) {
         SCMachineInst* const bound =
             f.b.Emit(VMaxU32, Part(f.b.Emit(Merge, 0x8000u, 0u), 0, 2, SrcExtension::Sign), f.x);
         bound->flags.Set(MachineInstFlag::NoCopyPropagation);
         return bound;
       },
       {{0xFFFF8000u, ~0u, 0}}},
      {"min with the high half of a known dword that stays a register",
       [&](WalkFixture& f) {
         SCMachineInst* const bound = f.b.Emit(VMinU32, Part(f.b.Emit(Merge, 0x12345678u, 0u), 2, 2), f.x);
         bound->flags.Set(MachineInstFlag::NoCopyPropagation);
         return bound;
       },
       {{0, 0x1234, 0}}},
      {"min of two known parts that stay registers",
       [&](WalkFixture& f) {
         SCMachineInst* const pair = f.b.Emit(Merge, 0x90u, 0x30u);
         SCMachineInst* const bound = f.b.EmitTo(MachineReg::Vgpr(4, 4), VMinU32, Part(pair, 0, 4), Part(pair, 4, 4));
         bound->flags.Set(MachineInstFlag::NoCopyPropagation);
         return bound;
       },
       {{0x30, 0x30, 0}}},
      {"thread index in a group of a known size",
       [](WalkFixture& f) {
         f.builder.compute.groupSize = {8, 6, 1};
         SCMachineInst* const index = f.b.Emit(VAddU32, f.x, f.y);
         index->flags.Set(MachineInstFlag::ThreadIdInGroup);
         return index;
       },
       {{0, 47, 26}}},
      // An instruction that stays, for it writes a register of fixed number, is bounded by the constant it gives.
      {"min of two constants", [](WalkFixture& f) { return f.b.EmitTo(MachineReg::Vgpr(4, 4), VMinU32, 5, 7); },
       {{5, 5, 0}}},
      {"max of two constants", [](WalkFixture& f) { return f.b.EmitTo(MachineReg::Vgpr(4, 4), VMaxU32, 5, 7); },
       {{7, 7, 0}}},
      // The bytes that a partial destination keeps come from its old value, which no source bounds.
      {"min written to the low half of its destination",
       [&](WalkFixture& f) {
         SCMachineInst* const bound = upTo(f, 100);
         bound->AsValu()->SetPartialDst(0, 2, SCMachineSrcSlot{f.y->GetDst(), 4, 0});
         return bound;
       },
       {}},
      {"thread in a lane of its wave",
       [](WalkFixture& f) {
         SCMachineInst* const index = f.b.Emit(VAddU32, f.x, f.y);
         index->flags.Set(MachineInstFlag::LaneSequential);
         return index;
       },
       {{0, 1023, 22}}},
  };
  for (const Case& c : cases) {
    WalkFixture f;
    SCMachineInst* const inst = c.make(f);
    f.Store(inst);
    f.Combine();
    const SCValueInfo* const info = f.InfoOf(inst);
    EXPECT_EQ(info && info->hasRange, c.range.has_value()) << c.name;
    if (!c.range || !(info && info->hasRange)) continue;
    EXPECT_EQ((std::array<u32, 3>{info->lower, info->upper, info->leadingZeros}), *c.range) << c.name;
  }
  // An output modifier takes part in the evaluation at the bounds, unless floats must be exact.
  for (const bool exact : {true, false}) {
    WalkFixture f;
    if (!exact) f.compiler->Options().Set(Option::NonIeeeMath);
    SCMachineInst* const product = f.b.Emit(VMulF32, either(f, 1.0f, 4.0f), 2.0f);
    product->AsValu()->omod = OutputModifier::Times2;
    f.Store(product);
    f.Combine();
    const SCValueInfo* const info = f.InfoOf(product);
    ASSERT_EQ(info && info->hasRange, !exact);
    if (exact) continue;
    EXPECT_EQ(info->lower, std::bit_cast<u32>(4.0f));
    EXPECT_EQ(info->upper, std::bit_cast<u32>(16.0f));
  }
  // Of constant sources the result is a constant, which says more than a range of one value.
  WalkFixture f;
  SCMachineInst* const store = f.Store(f.b.Emit(VMinU32, 5, 7));
  // Evaluating at the bounds leaves the sources as they were, whether a range is recorded or refused after the first
  // evaluation.
  SCMachineInst* const bounded = upTo(f, 100);
  SCMachineInst* const sum = f.Store(f.b.Emit(VAddU32, bounded, 16));
  SCMachineInst* const minuend = upTo(f, 3);
  SCMachineInst* const refused = f.b.Emit(SSubI32, minuend, bounded);
  f.Store(refused);
  f.Combine();
  ASSERT_FALSE(f.InfoOf(refused) && f.InfoOf(refused)->hasRange);
  EXPECT_EQ(refused->GetSrcDef(0), minuend);
  EXPECT_EQ(refused->GetSrcDef(1), bounded);
  EXPECT_EQ(refused->GetSrcSlot(1).size, 4u);
  ASSERT_TRUE(f.StoredOperand(store)->IsImmediate());
  EXPECT_EQ(f.StoredOperand(store)->value, 5u);
  ASSERT_TRUE(f.InfoOf(f.Stored(sum)) && f.InfoOf(f.Stored(sum))->hasRange);
  EXPECT_EQ(f.Stored(sum)->GetSrcDef(0), bounded);
  EXPECT_EQ(f.Stored(sum)->GetSrcSlot(0).size, 4u);
  EXPECT_EQ(f.Stored(sum)->GetSrcSlot(0).offset, 0u);
  EXPECT_TRUE(f.Stored(sum)->IsSrcImmediate(1));
}

// What range folding takes of a source: a register's bound as an immediate, nothing of a register that nothing is known
// of, and an immediate as it stands unless it is negative and the opcode is no add, or below zero as a float of another
// opcode than the float add.
TEST(Combiner, RangeBoundsReplaceRegistersAndKeepTheImmediatesThatKeepResultsRising) {
  struct Case {
    MachineOp opcode;
    u32 immediate;
    bool kept;
  };
  const Case cases[] = {
      {VAddU32, u32(-4), true},
      {VAddI32, u32(-4), true},
      {VMulLoI32, u32(-4), false},
      {VMulLoU32, u32(-4), false},
      {VMulHiU32, 0xAAAAAAAB, false},
      {VMulHiU32, 0x2AAAAAAB, true},
      {VAndB32, u32(-4), false},
      {VMulF32, std::bit_cast<u32>(-1.0f), false},
      {VAddF32, std::bit_cast<u32>(-1.0f), true},
      {VMulF32, std::bit_cast<u32>(-0.0f), true},
  };
  for (const Case& c : cases) {
    WalkFixture f;
    SCMachineInst* const inst = f.b.Emit(c.opcode, f.x, c.immediate);
    SCMachineOperand* const immediate = inst->GetSrc(1);
    EXPECT_EQ(SubstituteRangeBound(1, inst, RangeBound::Upper), c.kept) << InfoOf(c.opcode).name;
    EXPECT_EQ(inst->GetSrc(1), immediate);
    EXPECT_FALSE(SubstituteRangeBound(0, inst, RangeBound::Upper));
    EXPECT_EQ(inst->GetSrcDef(0), f.x);
    EXPECT_EQ(inst->GetSrcSlot(0).size, 4u);
  }
}

// Value numbers hash by their magnitude; a pending number equals every other.
static_assert(HashValueNumber(5) == HashValueNumber(-5) && HashValueNumber(5) != HashValueNumber(6));
static_assert(SameValueNumber(3, 7) && !SameValueNumber(5, 7));

// A scalar load that reads a register of fixed number stays where it is, as any instruction that does.
TEST(Combiner, AScalarLoadOfAFixedRegisterMustStay) {
  WalkFixture f;
  SCMachineInst* const table = f.Input(MachineReg::NewSgpr(8));
  SCMachineInst* const fixed = f.b.EmitTo(MachineReg::Sgpr(4, 8), SMovB64, table);
  SCMachineInst* const fromFixed = f.b.EmitTo(MachineReg::NewSgpr(4), SLoadDwordx, fixed, 0u, 0u);
  SCMachineInst* const fromVirtual = f.b.EmitTo(MachineReg::NewSgpr(4), SLoadDwordx, table, 0u, 0u);
  EXPECT_TRUE(MustKeepInst(fromFixed));
  EXPECT_FALSE(MustKeepInst(fromVirtual));
}

// The instruction that the graph names its last stays, though nothing reads it and it would otherwise go; so does
// one of the same opcode that the graph does not name may go, and one not yet placed is asked of the compiler's graph.
TEST(Combiner, TheGraphsFinalInstructionMustStay) {
  WalkFixture f;
  SCMachineInst* const last = f.b.Emit(VAddU32, f.x, f.y);
  SCMachineInst* const other = f.b.Emit(VAddU32, f.x, f.y);
  SCMachineInst* const unplaced = other->CloneWithNewRegs();
  EXPECT_FALSE(MustKeepInst(last));
  f.cfg.finalInst = last;
  EXPECT_TRUE(MustKeepInst(last));
  EXPECT_FALSE(MustKeepInst(other));
  EXPECT_FALSE(MustKeepInst(unplaced));
  f.cfg.finalInst = unplaced;
  EXPECT_TRUE(MustKeepInst(unplaced));
  EXPECT_FALSE(MustKeepInst(last));
  // A value held live to a function's end writes no virtual register, and stays for that.
  EXPECT_TRUE(MustKeepInst(f.b.EmitTo(kPlaceholderReg, TermOpnd, f.x)));
}

// A range evaluation puts back every destination and every source slot, however many the instruction has: the same
// operand objects, with the sizes and byte offsets that the slots read.
TEST(Combiner, SavedOperandsComeBackWhateverTheirCount) {
  constexpr u32 kSrcs = 7, kDsts = 6;
  WalkFixture f;
  SCMachineInst* const wide = f.b.Emit(VMovB64, f.x);
  SCMachineInst* const inst = f.b.Emit(Merge, f.x);
  for (u32 i = 0; i < kSrcs; ++i) inst->SetSrcPart(i, wide->GetDst(0), i % 2 * 4, 4 - i % 2 * 2);
  for (u32 i = 1; i < kDsts; ++i) inst->SetNewDst(i, OperandKind::VirtualVgpr, 4);
  std::vector<SCMachineOperand*> dsts(inst->Dsts().begin(), inst->Dsts().end());
  std::vector<SCMachineSrcSlot> srcs(inst->Srcs().begin(), inst->Srcs().end());
  ASSERT_EQ(dsts.size(), kDsts);
  ASSERT_EQ(srcs.size(), kSrcs);

  const SCSavedOperands saved = SaveOperands(inst);
  SCMachineInst* const holder = f.b.Emit(Merge, f.x);
  for (u32 i = 0; i < kDsts; ++i) {
    holder->SetNewDst(i, OperandKind::VirtualVgpr, 4);
    inst->SetDstOperand(i, holder->GetDst(i));
  }
  for (u32 i = 0; i < kSrcs; ++i) inst->SetSrcImm32(i, i);
  RestoreOperands(inst, saved);

  ASSERT_EQ(inst->GetNumDsts(), kDsts);
  ASSERT_EQ(inst->GetNumSrcSlots(), kSrcs);
  for (u32 i = 0; i < kDsts; ++i) {
    EXPECT_EQ(inst->GetDst(i), dsts[i]) << i;
    EXPECT_EQ(inst->GetDst(i)->def, inst) << i;
  }
  for (u32 i = 0; i < kSrcs; ++i) EXPECT_EQ(inst->GetSrcSlot(i), srcs[i]) << i;
}

// An instruction made and not yet placed in a block is answered as one of a block that nothing marks: an add of
// virtual registers may go, a fence stays.
TEST(Combiner, WhatMustStayBeforeItIsPlaced) {
  WalkFixture f;
  const SCMachineInst* const add = f.b.Emit(VAddU32, f.x, f.y)->CloneWithNewRegs();
  const SCMachineInst* const fence = f.b.Emit(Fence)->CloneWithNewRegs();
  ASSERT_EQ(add->Block(), nullptr);
  ASSERT_EQ(fence->Block(), nullptr);
  EXPECT_FALSE(MustKeepInst(add));
  EXPECT_TRUE(MustKeepInst(fence));
}

// What stays whatever reads it: the data-share operations but a swizzle that does read across lanes, every atomic (an
// unused buffer atomic's result still carries its write), and what is marked to stay or to keep its own value. A copy
// is plain only where it reads the whole of its operand, from its start and without a modifier.
TEST(Combiner, WhatMustStayWhateverItsUsesAndWhatIsAPlainCopy) {
  WalkFixture f;
  SCMachineInst* const sameLane = f.b.Emit(DsSwizzleB32, f.x);
  SCMachineInst* const acrossLanes = f.b.Emit(DsSwizzleB32, f.x);
  acrossLanes->Cast<SCMachineInstDs>().offset0 = 0x8055;
  SCMachineInst* const needed = f.b.Emit(VAddU32, f.x, f.z);
  needed->flags.Set(MachineInstFlag::Needed);
  SCMachineInst* const essential = f.b.Emit(VAddU32, f.y, f.z);
  essential->flags.Set(MachineInstFlag::Essential);
  const std::pair<const SCMachineInst*, bool> cases[] = {
      {sameLane, true},
      {acrossLanes, false},
      {f.b.Emit(DsReadB32, f.x), true},
      {AtByteOffset(f.b.Emit(BufferAtomicCmpswap, f.address, 0, f.x, f.resource)), true},
      {f.b.Emit(VAddU32, f.x, f.y), false},
      {needed, true},
      {essential, true},
  };
  for (const auto& [inst, mustKeep] : cases) EXPECT_EQ(MustKeepInst(inst), mustKeep) << PrintMachineInst(inst);

  SCMachineInst* const wide = f.Input(MachineReg::NewSgpr(8));
  SCMachineInst* const whole = f.b.EmitTo(MachineReg::NewSgpr(8), SMovB64, wide);
  SCMachineInst* const low = f.b.EmitTo(MachineReg::NewSgpr(4), SMovB32, wide);
  low->MutableSrcSlot(0).size = 4;
  SCMachineInst* const vector = f.b.Emit(VMovB32, f.x);
  SCMachineInst* const shifted = f.b.Emit(VMovB32, wide);
  shifted->MutableSrcSlot(0).size = 4;
  shifted->MutableSrcSlot(0).offset = 4;
  EXPECT_TRUE(whole->IsPlainCopy());
  EXPECT_FALSE(low->IsPlainCopy());
  EXPECT_TRUE(vector->IsPlainCopy());
  EXPECT_FALSE(shifted->IsPlainCopy());
  EXPECT_EQ(FindLastMemTokenSrc(f.b.EmitVoid(Fence)), -1);
}

TEST(Combiner, MultipliesOfValuesKnownToBeNarrowBecomeNarrowMultiplies) {
  struct Case {
    u32 maskA, maskB;
    MachineOp firstRun, secondRun;
  };
  // No generation has the 16-bit multiplies, so the first run takes the 24-bit ones as the second does.
  const Case cases[] = {
      {0x3FFFFF, 0xFFFFF, VMulU32U24, VMulU32U24},
      {0xFFFF, 0xFFF, VMulU32U24, VMulU32U24},
      {0xFFFFFF, 0x1FFFFFF, VMulLoU32, VMulLoU32},
  };
  for (const Case& c : cases) {
    for (const bool secondRun : {false, true}) {
      WalkFixture f;
      SCMachineInst* const product = f.Store(
          f.b.Emit(VMulLoU32, f.b.Emit(VAndB32, f.Bounded(f.x), c.maskA), f.b.Emit(VAndB32, f.Bounded(f.y), c.maskB)));
      f.Combine(secondRun);
      EXPECT_TRUE(f.Stored(product)->Is(secondRun ? c.secondRun : c.firstRun))
          << PrintMachineInst(f.Stored(product)) << " for masks " << c.maskA << ", " << c.maskB;
    }
  }
  WalkFixture f;
  SCMachineInst* const wrapping = f.b.Emit(VAddU32, f.b.Emit(VAndB32, f.Bounded(f.x), 0xFFFFFFF0), 0x20);
  SCMachineInst* const product = f.Store(f.b.Emit(VMulLoU32, wrapping, f.b.Emit(VAndB32, f.Bounded(f.y), 0xFF)));
  SCMachineInst* const orMask = f.b.Emit(VOrB32, f.b.Emit(VAndB32, f.Bounded(f.x), 0x11), 0x100);
  f.Store(orMask);
  f.Combine();
  EXPECT_TRUE(f.Stored(product)->Is(VMulLoU32));
  const SCValueInfo* const wrapped = f.InfoOf(wrapping);
  EXPECT_FALSE(wrapped && wrapped->hasRange);
  ASSERT_NE(f.InfoOf(orMask), nullptr);
  EXPECT_EQ(f.InfoOf(orMask)->upper, 0x1FFu);
}

// A source that reads a byte of a value sign-extended may be negative whatever the value's leading zeros, and a
// narrow multiply would read its low bits alone.
TEST(Combiner, AMultiplyOfASignExtendedByteStaysWide) {
  WalkFixture f;
  SCMachineInst* const byte = f.b.Emit(VAndB32, f.Bounded(f.x), 0xFF);
  SCMachineInst* const product =
      f.Store(f.b.Emit(VMulLoU32, Part(byte, 0, 1, SrcExtension::Sign), f.b.Emit(VAndB32, f.Bounded(f.y), 0xFF)));
  SCMachineInst* const zeroExtended =
      f.Store(f.b.Emit(VMulLoU32, Part(byte, 0, 1), f.b.Emit(VAndB32, f.Bounded(f.y), 0xFF)));
  // A byte whose top bit is among the value's leading zeros reads alike with a sign and without.
  SCMachineInst* const belowSign = f.b.Emit(VAndB32, f.Bounded(f.x), 0x7F);
  SCMachineInst* const signedSmall =
      f.Store(f.b.Emit(VMulLoU32, Part(belowSign, 0, 1, SrcExtension::Sign), f.b.Emit(VAndB32, f.Bounded(f.y), 0xFF)));
  f.Combine();
  EXPECT_TRUE(f.Stored(product)->Is(VMulLoU32)) << PrintMachineInst(f.Stored(product));
  EXPECT_TRUE(f.Stored(zeroExtended)->Is(VMulU32U24)) << PrintMachineInst(f.Stored(zeroExtended));
  EXPECT_TRUE(f.Stored(signedSmall)->Is(VMulU32U24)) << PrintMachineInst(f.Stored(signedSmall));
}

// On every generation: the bound on the base keeps the sum from wrapping, whatever the generation allows the
// pattern rules.
TEST(Combiner, ConstantAddsOfAnLdsAddressMoveIntoItsOffset) {
  for (const u32 generation : {13u, 14u, 15u, 16u}) {
    WalkFixture f(generation);
    SCMachineInst* const base = f.b.Emit(VAndB32, f.Bounded(f.x), 0xFFF);
    SCMachineInst* const address = f.b.Emit(VAddU32, f.b.Emit(VAddU32, base, 16), 32);
    SCMachineInstDs& read = f.b.Emit(DsReadB32, address)->Cast<SCMachineInstDs>();
    read.offset0 = 4;
    SCMachineInstDs& unbounded = f.b.Emit(DsReadB32, f.b.Emit(VAddU32, f.y, 16))->Cast<SCMachineInstDs>();
    f.Store(&read);
    f.Store(&unbounded);
    f.Combine();
    EXPECT_EQ(read.GetSrcDef(0), base) << "generation " << generation;
    EXPECT_EQ(read.offset0, 52u) << "generation " << generation;
    EXPECT_EQ(unbounded.offset0, 0u) << "generation " << generation;
  }
  // A negative addend is summed in 32 bits, as the adds sum it.
  WalkFixture f;
  SCMachineInst* const base = f.b.Emit(VAndB32, f.Bounded(f.x), 0xFFF);
  SCMachineInstDs& read =
      f.b.Emit(DsReadB32, f.b.Emit(VAddU32, f.b.Emit(VAddU32, base, 32), 0xFFFFFFF0))->Cast<SCMachineInstDs>();
  read.offset0 = 32;
  f.Store(&read);
  f.Combine();
  EXPECT_EQ(read.GetSrcDef(0), base);
  EXPECT_EQ(read.offset0, 48u);
}

TEST(Combiner, MadOfHalvesWithZeroBecomesAnAddOrAProductOnlyWhereFloatsNeedNotBeExact) {
  for (const bool relaxed : {false, true}) {
    WalkFixture f;
    if (relaxed) f.compiler->Options().Set(Option::NonIeeeMath);
    SCMachineInst* const zeroAddend = f.b.Emit(VMadF16, f.x, f.y, Imm16(0));
    SCMachineInst* const negativeZero = f.b.Emit(VMadF16, Imm16(0x8000), f.y, f.z);
    zeroAddend->AsValu()->clamp = true;
    SCMachineInst* const stores[] = {f.Store(zeroAddend), f.Store(negativeZero)};
    f.Combine();
    EXPECT_TRUE(f.Stored(stores[0])->Is(relaxed ? VMulF16 : VMadF16));
    EXPECT_EQ(f.Stored(stores[0])->AsValu()->clamp, true);
    EXPECT_TRUE(f.Stored(stores[1])->Is(VMadF16));
  }
}

TEST(Combiner, ConstantDataIsReadAtAKnownIndexOnlyWithinTheData) {
  const u32 data[] = {10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33};
  for (const u32 index : {1u, 2u, 3u}) {
    WalkFixture f;
    SCMachineInst* const constantData = f.UseConstantData(data);
    SCMachineInstBuffer& load =
        AtByteOffset(f.b.Emit(BufferLoadDwordx2, u32(index), 0, constantData))->Cast<SCMachineInstBuffer>();
    load.idxen = true;
    load.offen = false;
    load.stride = 16;
    load.offset = 8;
    f.Store(Lo(&load));
    f.Combine();
    const SCValueInfo* const info = f.InfoOf(&load);
    if (index == 3) {
      EXPECT_FALSE(info && info->isConstant);
      continue;
    }
    ASSERT_TRUE(info && info->isConstant);
    EXPECT_EQ(info->constant[0], data[4 * index + 2]);
    EXPECT_EQ(info->constant[1], data[4 * index + 3]);
  }
}

// The index picks a vector of the data only where the load adds nothing to it: no vector or scalar offset, no address
// of its own, a stride of one vector and no texel status.
TEST(Combiner, ConstantDataIsReadOnlyByALoadThatAddsNothingToItsIndex) {
  const u32 data[] = {10, 11, 12, 13, 20, 21, 22, 23};
  enum class Form { Plain, VectorOffset, ScalarOffset, Address64, OtherStride, TexelStatus };
  for (const Form form :
       {Form::Plain, Form::VectorOffset, Form::ScalarOffset, Form::Address64, Form::OtherStride, Form::TexelStatus}) {
    WalkFixture f;
    SCMachineInst* const constantData = f.UseConstantData(data);
    const MachineSrc scalarOffset = form == Form::ScalarOffset ? MachineSrc(f.Input(MachineReg::NewSgpr(4))) : 0u;
    SCMachineInstBuffer& load =
        AtByteOffset(f.b.Emit(BufferLoadDword, 1u, scalarOffset, constantData))->Cast<SCMachineInstBuffer>();
    load.idxen = true;
    load.offen = form == Form::VectorOffset;
    load.addr64 = form == Form::Address64;
    load.tfe = form == Form::TexelStatus;
    load.stride = form == Form::OtherStride ? 8 : 16;
    f.Store(&load);
    f.Combine();
    const SCValueInfo* const info = f.InfoOf(&load);
    EXPECT_EQ(info && info->isConstant, form == Form::Plain) << int(form);
    if (form == Form::Plain && info) {
      EXPECT_EQ(info->constant[0], data[4]);
    }
  }
}

// The index is what the load reads of a known value, not the value's first dword, and only the bytes that it reads: a
// part of a dword is zero-extended, as the load reads it.
TEST(Combiner, ConstantDataIsReadAtTheIndexThatTheLoadReadsOfAKnownValue) {
  const u32 data[] = {10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33, 40, 41, 42, 43};
  struct Case {
    u16 offset, size;
    u32 index;
  };
  // The known dwords 0x00010200 and 3, read through slots of each size.
  const Case cases[] = {{4, 4, 3}, {1, 1, 2}, {2, 2, 1}, {0, 2, 0x200}, {1, 2, 0x102}};
  for (const Case& c : cases) {
    WalkFixture f;
    SCMachineInst* const constantData = f.UseConstantData(data);
    SCMachineInst* const indices = f.b.Emit(Merge, 0x00010200u, 3u);
    SCMachineInstBuffer& load =
        AtByteOffset(f.b.Emit(BufferLoadDword, Part(indices, c.offset, c.size), 0, constantData))
            ->Cast<SCMachineInstBuffer>();
    load.idxen = true;
    load.offen = false;
    load.stride = 16;
    f.Store(&load);
    f.Combine();
    const SCValueInfo* const info = f.InfoOf(&load);
    const bool inData = 4 * c.index < std::size(data);
    EXPECT_EQ(info && info->isConstant, inData) << c.offset << " " << c.size;
    if (inData && info) {
      EXPECT_EQ(info->constant[0], data[4 * c.index]) << c.offset << " " << c.size;
    }
  }
}

// The constant data's descriptor is one that s_load_dwordx loads with the class mark, or the input that the shader
// receives it in; any other descriptor's data is not the constant data, nor is one that another scalar load reads.
TEST(Combiner, ConstantDataIsKnownThroughEachFormOfItsDescriptor) {
  constexpr u32 kDataBuffer = 7;
  const u32 data[] = {10, 11, 12, 13, 20, 21, 22, 23};
  enum class Descriptor { MarkedLoad, UnmarkedLoad, MarkedBufferLoad, Input, OtherInput, Other };
  for (const Descriptor form : {Descriptor::MarkedLoad, Descriptor::UnmarkedLoad, Descriptor::MarkedBufferLoad,
                                Descriptor::Input, Descriptor::OtherInput, Descriptor::Other}) {
    WalkFixture f;
    f.compiler.chip.layoutFlags = {};
    f.compiler.chip.constantDataBuffer = kDataBuffer;
    f.builder.constantData = const_cast<u32*>(data);
    f.builder.constantDataDwords = std::size(data);
    SCMachineInst* descriptor = f.resource;
    if (form == Descriptor::MarkedLoad || form == Descriptor::UnmarkedLoad) {
      descriptor =
          f.b.EmitTo(MachineReg::NewSgpr(16), SLoadDwordx, f.b.EmitTo(MachineReg::NewSgpr(8), InitOpnd), 0u, 0u);
      descriptor->Cast<SCMachineInstSmemLoad>().constantDataDescriptor = form == Descriptor::MarkedLoad;
    } else if (form == Descriptor::MarkedBufferLoad) {
      descriptor = f.b.EmitTo(MachineReg::NewSgpr(16), SBufferLoadDwordx, f.resource, 0u);
      descriptor->Cast<SCMachineInstSmemLoad>().constantDataDescriptor = true;
    } else if (form == Descriptor::Input || form == Descriptor::OtherInput) {
      descriptor = MachineBuilder::AfterEntryPseudos(f.entry).EmitTo(MachineReg::NewSgpr(16), InitOpnd);
      auto& input = descriptor->Cast<SCMachineInstInitValue>();
      input.inputKind = ToUnderlying(UserDataId::ConstantBuffer);
      input.inputSlot = form == Descriptor::Input ? kDataBuffer : kDataBuffer + 1;
    }
    SCMachineInstBuffer& load = AtByteOffset(f.b.Emit(BufferLoadDword, 1u, 0, descriptor))->Cast<SCMachineInstBuffer>();
    load.idxen = true;
    load.offen = false;
    load.stride = 16;
    load.offset = 4;
    f.Store(&load);
    f.Combine();
    const SCValueInfo* const info = f.InfoOf(&load);
    const bool known = form == Descriptor::MarkedLoad || form == Descriptor::Input;
    EXPECT_EQ(info && info->isConstant, known) << int(form);
    if (known && info) {
      EXPECT_EQ(info->constant[0], data[5]);
    }
  }
}

// Where the shader reads its resources through descriptor operands it receives no constant-data input: the marked
// load still gives the data, an input in the data's slot does not.
TEST(Combiner, ConstantDataThroughDescriptorOperandsIsKnownOnlyThroughTheMarkedLoad) {
  constexpr u32 kDataBuffer = 7;
  const u32 data[] = {10, 11, 12, 13, 20, 21, 22, 23};
  for (const bool marked : {true, false}) {
    WalkFixture f;
    f.compiler.chip.layoutFlags = SCLayoutFlag::ClientRangeLayout;
    f.compiler.chip.constantDataBuffer = kDataBuffer;
    f.builder.constantData = const_cast<u32*>(data);
    f.builder.constantDataDwords = std::size(data);
    SCMachineInst* descriptor = nullptr;
    if (marked) {
      descriptor =
          f.b.EmitTo(MachineReg::NewSgpr(16), SLoadDwordx, f.b.EmitTo(MachineReg::NewSgpr(8), InitOpnd), 0u, 0u);
      descriptor->Cast<SCMachineInstSmemLoad>().constantDataDescriptor = true;
    } else {
      descriptor = MachineBuilder::AfterEntryPseudos(f.entry).EmitTo(MachineReg::NewSgpr(16), InitOpnd);
      auto& input = descriptor->Cast<SCMachineInstInitValue>();
      input.inputKind = ToUnderlying(UserDataId::ConstantBuffer);
      input.inputSlot = kDataBuffer;
    }
    SCMachineInstBuffer& load = AtByteOffset(f.b.Emit(BufferLoadDword, 1u, 0, descriptor))->Cast<SCMachineInstBuffer>();
    load.idxen = true;
    load.offen = false;
    load.stride = 16;
    load.offset = 4;
    f.Store(&load);
    f.Combine();
    const SCValueInfo* const info = f.InfoOf(&load);
    EXPECT_EQ(info && info->isConstant, marked) << marked;
    if (marked && info) {
      EXPECT_EQ(info->constant[0], data[5]);
    }
  }
}

// A removed buffer store that carries a memory token leaves the graph's table of kept inputs; another removed
// instruction stays in it.
TEST(Combiner, ARemovedTokenStoreLeavesTheTableOfKeptInputs) {
  WalkFixture f;
  SCArena& arena = f.compiler->PassArena();
  SCMachineOperand* const start = f.b.EmitTo(MachineReg::Of(OperandKind::UavToken), InitOpnd)->GetDst();
  SCMachineInst* stores[2];
  for (SCMachineInst*& store : stores) {
    store = AtByteOffset(f.b.EmitVoid(BufferStoreDword, f.address, 0, f.z, f.resource));
    store->AppendSrc(start);
    store->SetDst(0, OperandKind::UavToken, 0, 4);
    f.cfg.AddOperand(store);
  }
  SCMachineInst* const copy = f.b.Emit(VMovB32, f.x);
  f.cfg.AddOperand(copy);
  ForwardAndRemove(stores[1]->GetDst(), stores[0]->GetDst(), 0, 4, SrcExtension::None, arena);
  ForwardAndRemove(copy->GetDst(), f.x->GetDst(), 0, 4, SrcExtension::None, arena);
  EXPECT_TRUE(f.cfg.HoldsOperand(stores[0]));
  EXPECT_FALSE(f.cfg.HoldsOperand(stores[1]));
  EXPECT_TRUE(f.cfg.HoldsOperand(copy));
  EXPECT_FALSE(stores[1]->IsLinked());
}

// A reader follows the records of removed results to the operand that holds its bytes: offsets add up, the size is
// the smallest along the way, and a read that is already partial stops at the next partial one.
TEST(Combiner, ReadersFollowForwardRecordsToTheBytesThatHoldTheirValue) {
  WalkFixture f;
  SCArena& arena = f.compiler->PassArena();
  SCMachineInst* const wide = f.Input(MachineReg::NewVgpr(16));
  SCMachineInst* const pair = f.b.Emit(VMovB64, Part(wide, 8, 8));
  SCMachineInst* const single = f.b.Emit(VMovB32, Part(pair, 4, 4));
  SCMachineInst* const reader = f.Store(single);
  ForwardAndRemove(pair->GetDst(), wide->GetDst(), 8, 8, SrcExtension::None, arena);
  ForwardAndRemove(single->GetDst(), pair->GetDst(), 4, 4, SrcExtension::None, arena);
  EXPECT_FALSE(pair->IsLinked());
  EXPECT_TRUE(ForwardRecordOf(wide->GetDst())->isTarget);
  bool settled = true;
  ForwardSources(reader, &settled);
  EXPECT_TRUE(settled);
  EXPECT_EQ(reader->GetSrc(2), wide->GetDst());
  EXPECT_EQ(reader->GetSrcSlot(2).offset, 12u);
  EXPECT_EQ(reader->GetSrcSlot(2).size, 4u);

  // A read extended one way of a narrower part extended the other way. Sign-extending a zero-extended byte gives the
  // byte zero-extended, on the first call and on any later one. Zero-extending a sign-extended byte is no extension of
  // the byte: the reader stops at the first record, zero-extended, and a second call leaves it there. An instruction
  // whose destination stands for a sign-extended part stays in its block for such readers; each visited instruction
  // has its own sources forwarded first.
  for (const bool signOverZero : {true, false}) {
    const SrcExtension outer = signOverZero ? SrcExtension::Sign : SrcExtension::Zero;
    const SrcExtension inner = signOverZero ? SrcExtension::Zero : SrcExtension::Sign;
    SCMachineInst* const low = f.b.Emit(VMovB32, f.x);
    SCMachineInst* const extended = f.b.Emit(VMovB32, low);
    SCMachineInst* const sum = f.b.Emit(VAddU32, extended, f.y);
    f.Store(sum);
    ForwardAndRemove(low->GetDst(), f.x->GetDst(), 0, 1, inner, arena);
    ForwardSources(extended);
    ForwardAndRemove(extended->GetDst(), low->GetDst(), 0, 2, outer, arena);
    for (u32 call = 0; call < 2; ++call) {
      settled = true;
      ForwardSources(sum, &settled);
      EXPECT_EQ(settled, signOverZero) << call;
      EXPECT_EQ(sum->GetSrc(0), signOverZero ? f.x->GetDst() : low->GetDst()) << call;
      EXPECT_EQ(sum->GetSrcSlot(0).size, signOverZero ? 1u : 2u) << call;
      EXPECT_EQ(sum->ClassifySrcWidth(0), SrcExtension::Zero) << call;
    }
    EXPECT_EQ(low->IsLinked(), !signOverZero);
    EXPECT_EQ(extended->IsLinked(), signOverZero);
    EXPECT_EQ(VerifyMachineIr(f.cfg), "") << PrintMachineIr(f.cfg);
  }

  // An empty record leaves the reader alone.
  SCMachineInst* const kept = f.b.Emit(VMovB32, f.y);
  SCMachineInst* const untouched = f.Store(kept);
  SetForwardRecord(kept->GetDst(), arena.New<SCForwardRecord>(), arena);
  ForwardSources(untouched);
  EXPECT_EQ(untouched->GetSrc(2), kept->GetDst());
}

// A chain that ends at an immediate gives the reader the immediate, with the reader's neg and the extension the records
// leave applied to its bits.
TEST(Combiner, AReaderOfAForwardedImmediateAppliesItsModifiersToIt) {
  WalkFixture f;
  SCArena& arena = f.compiler->PassArena();
  SCMachineInst* const two = f.b.Emit(VMovB32, 2.0f);
  SCMachineInst* const copy = f.b.Emit(VMovB32, two);
  SCMachineInst* const sum = f.b.Emit(VAddF32, copy, f.x);
  sum->AsValu()->SetSrcNeg(0);
  f.Store(sum);
  ForwardAndRemove(copy->GetDst(), two->GetDst(), 0, 4, SrcExtension::None, arena);
  ForwardAndRemove(two->GetDst(), two->GetSrc(0), 0, 4, SrcExtension::None, arena);
  ForwardSources(sum);
  ASSERT_TRUE(sum->GetSrc(0)->IsImmediate());
  EXPECT_EQ(sum->GetSrc(0)->Imm32(), std::bit_cast<u32>(-2.0f));
  EXPECT_FALSE(sum->AsValu()->GetSrcNeg(0));

  // Two sign-extended bytes of a removed result that holds an immediate's byte zero-extended: the byte, zero-extended.
  SCMachineInst* const byte = f.b.Emit(VMovB32, 0x93u);
  SCMachineInst* const extended = f.b.Emit(VAddU32, Part(byte, 0, 2, SrcExtension::Sign), f.y);
  f.Store(extended);
  ForwardAndRemove(byte->GetDst(), byte->GetSrc(0), 0, 1, SrcExtension::Zero, arena);
  ForwardSources(extended);
  ASSERT_TRUE(extended->GetSrc(0)->IsImmediate());
  EXPECT_EQ(extended->GetSrc(0)->Imm32(), 0x93u);
}

TEST(Combiner, DuplicatesGoWhereAnEqualValueDominatesThemAndStayInSiblingArms) {
  WalkFixture f;
  SCMachineInst* const first = f.b.Emit(VXorB32, f.x, f.y);
  f.Store(first);
  SCMachineBlock* const dominated = f.NewBlock();
  f.entry->RemoveEdge(f.exit);
  f.entry->AddEdge(dominated);
  dominated->AddEdge(f.exit);
  f.b = MachineBuilder::AtEnd(dominated);
  SCMachineInst* const again = f.Store(f.b.Emit(VXorB32, f.y, f.x));
  f.RunWalk();
  EXPECT_EQ(f.Stored(again), first);

  // The dominator walk alone: arms of a diamond keep their own copies, and an instruction that must stay stays.
  WalkFixture g;
  g.compiler->Options().Clear(Option::GlobalCodeMotion);
  g.compiler->Options().Clear(Option::MachineValueNumbering);
  const auto diamond = g.NewDiamond();
  SCMachineInst* const above = g.b.Emit(VAndB32, g.x, g.z);
  g.Store(above);
  g.b.EmitVoid(IfThBit1, g.b.EmitMask(VCmpU32, g.x, g.y))->SetKept();
  SCMachineInst* arms[2];
  SCMachineInst* armStores[2];
  for (u32 i = 0; i < 2; ++i) {
    g.b = MachineBuilder::AtEnd(i == 0 ? diamond.left : diamond.right);
    arms[i] = g.b.Emit(VXorB32, g.x, g.y);
    armStores[i] = g.Store(arms[i]);
  }
  g.b = MachineBuilder::AtEnd(diamond.join);
  SCMachineInst* const needed = g.b.Emit(VAndB32, g.z, g.x);
  needed->flags.Set(MachineInstFlag::Needed);
  SCMachineInst* const neededStore = g.Store(needed);
  SCMachineInst* const below = g.Store(g.b.Emit(VAndB32, g.x, g.z));
  g.RunWalk();
  EXPECT_EQ(g.Stored(armStores[0]), arms[0]);
  EXPECT_EQ(g.Stored(armStores[1]), arms[1]);
  EXPECT_EQ(g.Stored(neededStore), needed);
  EXPECT_EQ(g.Stored(below), above);
}

// With the removal of dominated duplicates alone: a duplicate that dead-code elimination starts from goes, as does a
// store that writes again what an equal store after the same access wrote. Of the inputs that the graph registers, only
// a store that follows the equal store in the order of its memory goes.
TEST(Combiner, DominatedDuplicatesGoUnlessTheGraphRegistersThem) {
  WalkFixture f;
  f.compiler->Options().Clear(Option::GlobalCodeMotion);
  f.compiler->Options().Clear(Option::MachineValueNumbering);
  // What goes, goes here, and not as dead code.
  f.compiler->Options().Clear(Option::DeadCodeElimination);
  const auto tokenStore = [&](SCMachineOperand* token, bool registered = false) {
    SCMachineInst* const store = AtByteOffset(f.b.EmitVoid(BufferStoreDword, f.address, 0, f.z, f.resource));
    store->AppendSrc(token);
    store->SetDst(0, OperandKind::UavToken, 0, 4);
    store->SetKept();
    if (registered) f.cfg.AddOperand(store);
    return store;
  };
  SCMachineOperand* const start = f.b.EmitTo(MachineReg::Of(OperandKind::UavToken), InitOpnd)->GetDst();
  SCMachineInst* const first = f.b.Emit(VXorB32, f.x, f.y);
  f.Store(first);
  SCMachineInst* const firstStore = tokenStore(start);
  SCMachineBlock* const dominated = f.NewBlock();
  f.entry->RemoveEdge(f.exit);
  f.entry->AddEdge(dominated);
  dominated->AddEdge(f.exit);
  f.b = MachineBuilder::AtEnd(dominated);
  SCMachineInst* const marked = f.b.Emit(VXorB32, f.y, f.x);
  marked->SetKept();
  SCMachineInst* const markedStore = f.Store(marked);
  SCMachineInst* const repeated = tokenStore(start);
  SCMachineInst* const following = tokenStore(firstStore->GetDst(), true);
  // Registered, and not among the instructions that dead-code elimination starts from.
  SCMachineInst* const registered = tokenStore(start, true);
  registered->SetKept(false);
  f.RunWalk();
  const std::string ir = PrintMachineIr(f.cfg);
  EXPECT_EQ(f.Stored(markedStore), first) << ir;
  EXPECT_FALSE(repeated->IsLinked()) << ir;
  EXPECT_FALSE(following->IsLinked()) << ir;
  EXPECT_FALSE(f.cfg.HoldsOperand(following));
  EXPECT_TRUE(registered->IsLinked()) << ir;
  EXPECT_TRUE(f.cfg.HoldsOperand(registered));
  EXPECT_TRUE(firstStore->IsLinked()) << ir;
}

// Each function is walked from its own entry: a duplicate in a function that the shader calls goes as one in the main
// function does.
TEST(Combiner, DominatedDuplicatesGoInEveryFunction) {
  WalkFixture f;
  f.compiler->Options().Clear(Option::GlobalCodeMotion);
  f.compiler->Options().Clear(Option::MachineValueNumbering);
  SCMachineBlock* const start = f.cfg.AppendBlock();
  SCMachineBlock* const middle = f.cfg.AppendBlock();
  SCMachineBlock* const end = f.cfg.AppendBlock();
  start->AddEdge(middle);
  middle->AddEdge(end);
  auto* const callee = f.cfg.NewRegion<SCFunctionRegion>(start, end);
  f.cfg.functions.push_back(callee);
  for (SCMachineBlock* block : {start, middle, end}) block->region = callee;
  SCMachineBlock* const after = f.NewBlock();
  f.entry->RemoveEdge(f.exit);
  f.entry->AddEdge(after);
  after->AddEdge(f.exit);
  f.b.EmitVoid(Call, 0);
  f.entry->callee = callee;
  callee->callSites.push_back(f.entry);

  MachineBuilder inCallee = MachineBuilder::AtEnd(start);
  SCMachineInst* const address = inCallee.EmitTo(MachineReg::NewVgpr(), InitOpnd);
  SCMachineInst* const resource = inCallee.EmitTo(MachineReg::NewSgpr(16), InitOpnd);
  SCMachineInst* const a = inCallee.EmitTo(MachineReg::NewVgpr(), InitOpnd);
  SCMachineInst* const c = inCallee.EmitTo(MachineReg::NewVgpr(), InitOpnd);
  const auto store = [&](MachineBuilder& at, SCMachineInst* value) {
    SCMachineInst* const inst = AtByteOffset(at.EmitVoid(BufferStoreDword, address, 0, value, resource));
    inst->SetKept();
    return inst;
  };
  SCMachineInst* const first = inCallee.Emit(VXorB32, a, c);
  store(inCallee, first);
  inCallee = MachineBuilder::AtEnd(middle);
  SCMachineInst* const again = store(inCallee, inCallee.Emit(VXorB32, c, a));
  f.RunWalk();
  EXPECT_EQ(f.Stored(again), first) << PrintMachineIr(f.cfg);
}

// The mark that dead-code elimination starts from keeps nothing in place: a marked duplicate becomes the value that
// dominates it, and a marked scalar load goes down to its reader. What the graph holds among its kept inputs, as the
// scratch descriptor that the entry's set-up reads, stays a value of its own where it is.
TEST(Combiner, MarkedInstructionsMergeAndMoveButTheGraphsKeptInputsStay) {
  WalkFixture f;
  f.compiler->Options().Clear(Option::RemoveDominatedDuplicates);
  SCMachineInst* const table = f.Input(MachineReg::NewSgpr(8));
  const auto diamond = f.NewDiamond();
  SCMachineInst* const first = f.b.Emit(VXorB32, f.x, f.y);
  f.Store(first);
  SCMachineInst* const held = f.b.Emit(VAndB32, f.x, f.z);
  f.Store(held);
  SCMachineInst* const scalar = f.b.EmitTo(MachineReg::NewSgpr(4), SLoadDwordx, table, 0u, 0u);
  scalar->SetKept();
  SCMachineInst* const descriptor = f.b.EmitTo(MachineReg::NewSgpr(16), SLoadDwordx, table, 16u, 0u);
  f.cfg.SetScratchDescriptorInput(descriptor);
  f.BranchOnCompare();
  f.b = MachineBuilder::AtEnd(diamond.join);
  SCMachineInst* const marked = f.b.Emit(VXorB32, f.y, f.x);
  marked->SetKept();
  SCMachineInst* const markedStore = f.Store(marked);
  SCMachineInst* const kept = f.b.Emit(VAndB32, f.z, f.x);
  f.cfg.AddOperand(kept);
  SCMachineInst* const keptStore = f.Store(kept);
  EXPECT_FALSE(MustKeepInst(marked));
  EXPECT_TRUE(MustKeepInst(kept));
  EXPECT_TRUE(MustKeepInst(descriptor));
  f.b = MachineBuilder::AtEnd(diamond.left);
  f.Store(f.b.Emit(VAddU32, scalar, descriptor));
  f.RunWalk();
  const std::string ir = PrintMachineIr(f.cfg);
  EXPECT_EQ(f.Stored(markedStore), first) << ir;
  EXPECT_EQ(f.Stored(keptStore), kept) << ir;
  EXPECT_EQ(scalar->Block(), diamond.left) << ir;
  EXPECT_EQ(descriptor->Block(), f.entry) << ir;
}

// Equal loads in the two arms of a diamond become one, in the block that both arms leave from; equal arithmetic there
// stays in each arm, since nothing is gained by computing it where one arm does not need it.
TEST(Combiner, EqualLoadsOfSiblingArmsBecomeOneAboveThem) {
  WalkFixture f;
  const auto diamond = f.NewBranchingDiamond();
  SCMachineInst* loads[2];
  SCMachineInst* loadStores[2];
  SCMachineInst* sums[2];
  SCMachineInst* sumStores[2];
  for (u32 i = 0; i < 2; ++i) {
    f.b = f.AtArm(diamond, i);
    loads[i] = AtByteOffset(f.b.Emit(BufferLoadDword, f.address, 0, f.resource));
    loadStores[i] = f.Store(loads[i]);
    sums[i] = f.b.Emit(VAddU32, f.x, f.z);
    sumStores[i] = f.Store(sums[i]);
  }
  f.RunWalk();
  const SCMachineInst* const load = f.Stored(loadStores[0]);
  EXPECT_EQ(f.Stored(loadStores[1]), load);
  EXPECT_EQ(load->Block(), f.entry);
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_EQ(f.Stored(sumStores[i]), sums[i]);
    EXPECT_EQ(sums[i]->Block(), i == 0 ? diamond.left : diamond.right);
  }
}

// Each source of an address that rises with its load above sibling arms is asked once whether it may rise, however many
// readers it has: here every step of a long chain reads the step before it twice.
TEST(Combiner, AnAddressWhoseStepsReadTheirSourceTwiceRisesWithItsLoadAtOnce) {
  constexpr u32 kSteps = 48;
  WalkFixture f;
  const auto diamond = f.NewBranchingDiamond();
  SCMachineInst* stores[2];
  for (u32 i = 0; i < 2; ++i) {
    f.b = f.AtArm(diamond, i);
    SCMachineInst* address = f.address;
    for (u32 step = 0; step < kSteps; ++step) address = f.b.Emit(VMulLoU32, address, address);
    stores[i] = f.Store(AtByteOffset(f.b.Emit(BufferLoadDword, address, 0, f.resource)));
  }
  f.RunWalk();
  const SCMachineInst* const load = f.Stored(stores[0]);
  EXPECT_EQ(f.Stored(stores[1]), load) << PrintMachineIr(f.cfg);
  EXPECT_EQ(load->Block(), f.entry) << PrintMachineIr(f.cfg);
}

// The walk makes the later of equal loads of sibling arms the earlier one and only notes the block above both arms;
// code motion then lifts the earlier one there. A load whose address is such a load rises with it, after it.
TEST(Combiner, TheWalkNotesTheBlockAboveSiblingArmsAndCodeMotionLiftsThere) {
  WalkFixture f;
  const auto diamond = f.NewBranchingDiamond();
  SCMachineInst* loads[2];
  SCMachineInst* chained[2];
  SCMachineInst* stores[2];
  for (u32 i = 0; i < 2; ++i) {
    f.b = f.AtArm(diamond, i);
    loads[i] = AtByteOffset(f.b.Emit(BufferLoadDword, f.address, 0, f.resource));
    chained[i] = AtByteOffset(f.b.Emit(BufferLoadDword, loads[i], 0, f.resource));
    stores[i] = f.Store(chained[i]);
  }
  SCCombinerPass* const walk = f.compiler->PassArena().New<SCCombinerPass>(f.cfg, false);
  ASSERT_EQ(f.compiler->Try([&] { walk->Run(); }), SCError::None) << f.compiler->LastFailure();
  // The walk's order decides which arm's loads stay.
  const u32 kept = f.Stored(stores[0]) == chained[0] ? 0 : 1;
  SCMachineBlock* const arm = kept == 0 ? diamond.left : diamond.right;
  EXPECT_EQ(f.Stored(stores[0]), chained[kept]) << PrintMachineIr(f.cfg);
  EXPECT_EQ(f.Stored(stores[1]), chained[kept]) << PrintMachineIr(f.cfg);
  EXPECT_EQ(loads[kept]->Block(), arm) << PrintMachineIr(f.cfg);
  EXPECT_EQ(chained[kept]->Block(), arm);
  ASSERT_EQ(f.compiler->Try([&] { walk->Combiner().CodeMotion().Run(); }), SCError::None) << f.compiler->LastFailure();
  const std::string ir = PrintMachineIr(f.cfg);
  EXPECT_EQ(loads[kept]->Block(), f.entry) << ir;
  EXPECT_EQ(chained[kept]->Block(), f.entry) << ir;
  EXPECT_EQ(loads[kept]->Next(), chained[kept]) << ir;
  EXPECT_EQ(VerifyMachineIr(f.cfg), "") << ir;
}

// Equal loads of sibling arms whose addresses each arm computes alike become one: the walk merges them where the
// earliest block of the first lies above the second, and code motion lifts the first above the arms, its address
// first, and what the address is computed from before that. An address computed across lanes has the lanes of its arm
// alone, and one that a call returns is read where the call returns: it stays, and so do both loads.
TEST(Combiner, EqualLoadsOfSiblingArmsBecomeOneWhereTheAddressesThatEachArmComputesMayRise) {
  enum class Address { Plain, CrossesLanes, ReturnedByACall };
  for (const Address kind : {Address::Plain, Address::CrossesLanes, Address::ReturnedByACall}) {
    SCOPED_TRACE(int(kind));
    WalkFixture f;
    const auto diamond = f.NewBranchingDiamond();
    SCMachineInst* addresses[2];
    SCMachineInst* loads[2];
    SCMachineInst* stores[2];
    for (u32 i = 0; i < 2; ++i) {
      f.b = f.AtArm(diamond, i);
      addresses[i] = f.b.Emit(VLshlB32, f.b.Emit(VAddU32, f.x, f.z), 2u);
      if (kind == Address::CrossesLanes) addresses[i]->flags.Set(MachineInstFlag::CrossLane);
      if (kind == Address::ReturnedByACall) addresses[i] = f.b.Emit(Callrtn, addresses[i]);
      loads[i] = AtByteOffset(f.b.Emit(BufferLoadDword, addresses[i], 0, f.resource));
      stores[i] = f.Store(loads[i]);
    }
    f.RunWalk();
    const std::string ir = PrintMachineIr(f.cfg);
    if (kind != Address::Plain) {
      for (u32 i = 0; i < 2; ++i) {
        SCMachineBlock* const arm = i == 0 ? diamond.left : diamond.right;
        EXPECT_EQ(f.Stored(stores[i]), loads[i]) << ir;
        EXPECT_EQ(loads[i]->Block(), arm) << ir;
        EXPECT_EQ(addresses[i]->Block(), arm) << ir;
      }
      continue;
    }
    const u32 kept = f.Stored(stores[0]) == loads[0] ? 0 : 1;
    EXPECT_EQ(f.Stored(stores[0]), loads[kept]) << ir;
    EXPECT_EQ(f.Stored(stores[1]), loads[kept]) << ir;
    EXPECT_EQ(loads[kept]->Block(), f.entry) << ir;
    const SCMachineInst* const address = loads[kept]->GetSrcDef(0);
    EXPECT_EQ(address->Block(), f.entry) << ir;
    EXPECT_EQ(address->Next(), loads[kept]) << ir;
    EXPECT_EQ(address->GetSrcDef(0)->Block(), f.entry) << ir;
    EXPECT_EQ(address->GetSrcDef(0)->Next(), address) << ir;
    EXPECT_EQ(VerifyMachineIr(f.cfg), "") << ir;
  }
}

// Equal loads of sibling arms whose addresses each arm interpolates alike become one above the arms, the interpolation
// with them, where the block with the fewest loops around it between that block and the interpolation's earliest lies
// outside every loop. Where it lies in a loop interpolation stays in its block, so both loads stay.
TEST(Combiner, EqualLoadsOfSiblingArmsAtInterpolatedAddressesBecomeOneWhereTheInterpolationMayRise) {
  enum class Where { OutsideALoop, InALoop, InALoopThatSetsM0 };
  for (const Where where : {Where::OutsideALoop, Where::InALoop, Where::InALoopThatSetsM0}) {
    SCOPED_TRACE(int(where));
    WalkFixture f;
    SCMachineInst* m0 = f.Input(MachineReg::NewSgpr(4));
    SCMachineInst* const afterLoop = f.b.Emit(VMovB32, 0u);
    MachineBuilder outer = MachineBuilder::Before(afterLoop);
    SCLoopRegion* const loop = where != Where::OutsideALoop ? CreateLoopBefore(afterLoop) : nullptr;
    if (loop) outer = MachineBuilder::AtEnd(loop->header->succs[0]);
    if (where == Where::InALoopThatSetsM0) m0 = outer.Emit(SAddU32, m0, 1u);
    SCMachineInst* const join = outer.Emit(VMovB32, 0u);
    const SCIfRegion* const arms = CreateIfElseBefore(join);
    MachineBuilder::AtEnd(arms->header).Emit(IfThBit1, f.b.EmitMask(VCmpU32, f.x, f.y))->SetKept();
    SCMachineInst* interps[2];
    SCMachineInst* loads[2];
    for (u32 i = 0; i < 2; ++i) {
      MachineBuilder arm = MachineBuilder::AtEnd(arms->header->succs[i]);
      interps[i] = arm.Emit(VInterpMovF32, 0u, 0u, m0);
      loads[i] = AtByteOffset(arm.Emit(BufferLoadDword, interps[i], 0, f.resource));
    }
    SCMachineInst* const either = EmitJoinPhi(arms, loads[0], loads[1]);
    if (loop) CreateBreakIfInLoop(loop, join->Block());
    if (where == Where::InALoopThatSetsM0) {
      // m0 counts the loop's rounds.
      const bool footerFirst = loop->header->preds[0] == loop->footer;
      SCMachineInst* const entering = m0->GetSrcDef(0);
      SCMachineInst* const rounds = MachineBuilder::AfterPhis(loop->header)
                                        .Emit(Phi, footerFirst ? MachineSrc(m0) : MachineSrc(entering),
                                              footerFirst ? MachineSrc(entering) : MachineSrc(m0));
      m0->SetSrc(0, rounds->GetDst(0));
    }
    f.b = MachineBuilder::Before(afterLoop);
    SCMachineInst* const store = f.Store(either);
    f.RunWalk();
    const std::string ir = PrintMachineIr(f.cfg);
    EXPECT_EQ(VerifyMachineIr(f.cfg), "") << ir;
    const SCMachineInst* const stored = f.Stored(store);
    if (where == Where::InALoopThatSetsM0) {
      ASSERT_TRUE(stored->IsPhi()) << ir;
      for (u32 i = 0; i < 2; ++i) {
        EXPECT_EQ(loads[i]->Block(), arms->header->succs[i]) << ir;
        EXPECT_EQ(interps[i]->Block(), arms->header->succs[i]) << ir;
      }
      continue;
    }
    ASSERT_TRUE(stored->Is(BufferLoadDword)) << ir;
    EXPECT_EQ(stored->Block(), arms->header) << ir;
    const SCMachineInst* const interp = stored->GetSrcDef(0);
    ASSERT_TRUE(interp->IsInterp()) << ir;
    EXPECT_EQ(interp->Block(), arms->header) << ir;
  }
}

// In a loop, the one load that equal loads of sibling arms become leaves the loop when what it reads is defined outside
// it; one whose address the loop computes stays above the arms.
// Equal stores in the two arms that one block leaves to, which both follow the same store, become one in that block:
// every lane makes the store there that it made in its arm. Where one arm's store follows another store, or with
// value numbering of dominating values alone, each arm keeps its own.
// Stores that follow no other access find memory as the block before both arms left it, as those after the same store
// do.
TEST(Combiner, EqualStoresOfSiblingArmsAfterNoAccessBecomeOneAboveThem) {
  WalkFixture f;
  f.compiler->Options().Clear(Option::MachineValueNumbering);
  const auto diamond = f.NewBranchingDiamond();
  SCMachineInst* stores[2];
  for (u32 i = 0; i < 2; ++i) {
    f.b = f.AtArm(diamond, i);
    stores[i] = AtByteOffset(f.b.EmitVoid(BufferStoreDword, f.address, 0, f.z, f.resource));
    stores[i]->SetDst(0, OperandKind::UavToken, 0, 4);
    stores[i]->SetKept();
  }
  f.RunWalk();
  ASSERT_EQ(stores[0]->IsLinked() + stores[1]->IsLinked(), 1) << PrintMachineIr(f.cfg);
  EXPECT_EQ((stores[0]->IsLinked() ? stores[0] : stores[1])->Block(), f.entry) << PrintMachineIr(f.cfg);
}

TEST(Combiner, EqualStoresOfSiblingArmsAfterTheSameStoreBecomeOneAboveThem) {
  for (const bool sameToken : {true, false}) {
    for (const bool dominatingOnly : {false, true}) {
      WalkFixture f;
      if (!dominatingOnly) f.compiler->Options().Clear(Option::MachineValueNumbering);
      if (dominatingOnly) f.compiler->Options().Set(Option::MachineValueNumbering);
      const auto diamond = f.NewDiamond();
      const auto tokenStore = [&](SCMachineOperand* token) {
        SCMachineInst* const store = AtByteOffset(f.b.EmitVoid(BufferStoreDword, f.address, 0, f.z, f.resource));
        store->AppendSrc(token);
        store->SetDst(0, OperandKind::UavToken, 0, 4);
        store->SetKept();
        return store;
      };
      SCMachineOperand* const start = f.b.EmitTo(MachineReg::Of(OperandKind::UavToken), InitOpnd)->GetDst();
      f.BranchOnCompare();
      SCMachineInst* stores[2];
      for (u32 i = 0; i < 2; ++i) {
        f.b = f.AtArm(diamond, i);
        SCMachineOperand* token = start;
        if (i == 1 && !sameToken) {
          SCMachineInst* const other = AtByteOffset(f.b.EmitVoid(BufferStoreDword, f.address, 0, f.x, f.resource));
          other->AppendSrc(token);
          token = other->SetDst(0, OperandKind::UavToken, 0, 4);
          other->SetKept();
        }
        stores[i] = tokenStore(token);
      }
      f.RunWalk();
      const bool merged = sameToken && !dominatingOnly;
      u32 inArms = 0;
      for (SCMachineBlock* arm : {diamond.left, diamond.right}) {
        for (const SCMachineInst* inst : arm->Insts())
          inArms += inst->Is(BufferStoreDword) && inst->GetSrc(2) == f.z->GetDst();
      }
      EXPECT_EQ(inArms, merged ? 0u : 2u) << sameToken << dominatingOnly << PrintMachineIr(f.cfg);
      const u32 left = stores[0]->IsLinked() + stores[1]->IsLinked();
      EXPECT_EQ(left, merged ? 1u : 2u) << sameToken << dominatingOnly << PrintMachineIr(f.cfg);
      if (merged) {
        EXPECT_EQ((stores[0]->IsLinked() ? stores[0] : stores[1])->Block(), f.entry);
      }
    }
  }
}

// A store that writes what the store before it in the order of its memory wrote, to the same place, leaves memory as
// that one did and goes, in its block or in one that the earlier store dominates; its readers follow the earlier store.
// A store between them, or other data, keeps it.
TEST(Combiner, AStoreThatRepeatsTheStoreBeforeItGoes) {
  enum class Between { Nothing, OtherStore, OtherData };
  for (const bool sameBlock : {true, false}) {
    for (const Between between : {Between::Nothing, Between::OtherStore, Between::OtherData}) {
      WalkFixture f;
      f.compiler->Options().Clear(Option::GlobalCodeMotion);
      const auto tokenStore = [&](SCMachineOperand* token, MachineSrc value) {
        SCMachineInst* const store = AtByteOffset(f.b.EmitVoid(BufferStoreDword, f.address, 0, value, f.resource));
        store->AppendSrc(token);
        store->SetDst(0, OperandKind::UavToken, 0, 4);
        store->SetKept();
        return store;
      };
      SCMachineOperand* token = f.b.EmitTo(MachineReg::Of(OperandKind::UavToken), InitOpnd)->GetDst();
      SCMachineInst* const first = tokenStore(token, f.z);
      token = first->GetDst();
      if (!sameBlock) {
        SCMachineBlock* const dominated = f.NewBlock();
        f.entry->RemoveEdge(f.exit);
        f.entry->AddEdge(dominated);
        dominated->AddEdge(f.exit);
        f.b = MachineBuilder::AtEnd(dominated);
      }
      if (between == Between::OtherStore) token = tokenStore(token, f.y)->GetDst();
      SCMachineInst* const again = tokenStore(token, between == Between::OtherData ? f.x : f.z);
      SCMachineInst* const after = tokenStore(again->GetDst(), f.x);
      f.RunWalk();
      const bool goes = between == Between::Nothing;
      EXPECT_TRUE(first->IsLinked());
      EXPECT_EQ(again->IsLinked(), !goes) << sameBlock << PrintMachineIr(f.cfg);
      EXPECT_EQ(after->GetSrcDef(4), goes ? first : again) << sameBlock << PrintMachineIr(f.cfg);
    }
  }
}

TEST(Combiner, EqualLoadsOfSiblingArmsInALoopLeaveItWhenTheirSourcesAllow) {
  for (const bool addressInLoop : {false, true}) {
    WalkFixture f;
    SCMachineInst* const afterLoop = f.b.Emit(VMovB32, 0u);
    SCLoopRegion* const loop = CreateLoopBefore(afterLoop);
    SCMachineBlock* const body = loop->header->succs[0];
    MachineBuilder inBody = MachineBuilder::AtEnd(body);
    const MachineSrc address = addressInLoop ? MachineSrc(inBody.Emit(VAddU32, f.address, 4u)) : f.address;
    SCMachineInst* const join = inBody.Emit(VMovB32, 0u);
    const SCIfRegion* const arms = CreateIfElseBefore(join);
    MachineBuilder::AtEnd(arms->header).Emit(IfThBit1, f.b.EmitMask(VCmpU32, f.x, f.y))->SetKept();
    SCMachineInst* loads[2];
    for (u32 i = 0; i < 2; ++i) {
      loads[i] =
          AtByteOffset(MachineBuilder::AtEnd(arms->header->succs[i]).Emit(BufferLoadDword, address, 0, f.resource));
    }
    SCMachineInst* const either = EmitJoinPhi(arms, loads[0], loads[1]);
    CreateBreakIfInLoop(loop, join->Block());
    f.b = MachineBuilder::Before(afterLoop);
    SCMachineInst* const store = f.Store(either);
    f.RunWalk();
    const SCMachineInst* const load = f.Stored(store);
    ASSERT_TRUE(load->Is(BufferLoadDword)) << PrintMachineInst(load);
    EXPECT_EQ(load->Block() == arms->header, addressInLoop) << load->Block()->Id();
    EXPECT_EQ(load->Block()->InnermostLoop() == nullptr, !addressInLoop) << load->Block()->Id();
  }
}

// After a loop's rounds each instruction of the loop is numbered again, and one that a rewrite changed in place is
// numbered as it now stands: it equals what has that form already.
TEST(Combiner, InALoopWhatARewriteChangedIsNumberedAsItNowStands) {
  WalkFixture f;
  SCMachineInst* const known = f.b.Emit(Merge, 0x11228380u, 5u);
  SCMachineInst* const base = f.b.Emit(VAndB32, f.Bounded(f.x), 0xFFF);
  SCMachineInst* const afterLoop = f.b.Emit(VMovB32, 0u);
  SCLoopRegion* const loop = CreateLoopBefore(afterLoop);
  SCMachineBlock* const body = loop->header->succs[0];
  MachineBuilder inBody = MachineBuilder::AtEnd(body);
  SCMachineInst* const partRead = inBody.Emit(VAddU32, Part(known, 1, 1), f.y);
  SCMachineInst* const immediateRead = inBody.Emit(VAddU32, 0x83u, f.y);
  SCMachineInst* const sumRead = inBody.Emit(DsReadB32, inBody.Emit(VAddU32, base, 16));
  SCMachineInst* const offsetRead = inBody.Emit(DsReadB32, base);
  offsetRead->Cast<SCMachineInstDs>().offset0 = 16;
  CreateBreakIfInLoop(loop, body);
  f.b = MachineBuilder::Before(afterLoop);
  for (SCMachineInst* value : {partRead, immediateRead, sumRead, offsetRead}) f.Store(value);
  f.Combine();
  EXPECT_EQ(GetDstValueKey(immediateRead)->number, GetDstValueKey(partRead)->number) << PrintMachineIr(f.cfg);
  EXPECT_EQ(GetDstValueKey(offsetRead)->number, GetDstValueKey(sumRead)->number) << PrintMachineIr(f.cfg);
}

// No pass leaves a loop of one block, a block that is its own predecessor: the walk would number it without rounds, and
// its phi would take the entry value, so that x + 1 after the loop would become the sum that the loop left. Checked
// builds refuse to number such a block.
TEST(Combiner, ABlockThatIsItsOwnPredecessorIsRefusedInCheckedBuilds) {
  if (!kCheckedBuild) GTEST_SKIP() << "only checked builds look for it";
  WalkFixture f;
  SCMachineBlock* const body = f.NewBlock();
  SCMachineBlock* const leaves = f.NewBlock();
  f.entry->RemoveEdge(f.exit);
  f.entry->AddEdge(body);
  body->AddEdge(body);
  body->AddEdge(leaves);
  leaves->AddEdge(f.exit);
  f.MakeLoop(body, leaves, body);
  MachineBuilder inLoop = MachineBuilder::AtEnd(body);
  SCMachineInst* const phi = inLoop.Emit(Phi, f.x, f.x);
  SCMachineInst* const sum = inLoop.Emit(VAddU32, phi, 1u);
  phi->SetSrc(1, sum->GetDst());
  inLoop.EmitVoid(IfThBit1, inLoop.EmitMask(VCmpU32, sum, f.y))->SetKept();
  f.b = MachineBuilder::AtEnd(leaves);
  f.Store(sum);
  f.Store(f.b.Emit(VAddU32, f.x, 1u));
  EXPECT_EQ(f.compiler->Try([&] { f.compiler->PassArena().New<SCCombinerPass>(f.cfg, false)->Run(); }),
            SCError::Internal);
  EXPECT_NE(f.compiler->LastFailure().find("its own predecessor"), std::string_view::npos) << f.compiler->LastFailure();
}

// A load that only the code after its loop reads goes to the head of the block after it, before what follows the loop
// there, unless the back end has unrolled loops; arithmetic stays. The unroller being on is not enough.
TEST(Combiner, ALoadThatOnlyTheCodeAfterItsLoopReadsLeavesTheLoop) {
  struct Case {
    bool unrollerOn;
    i32 unrolledLoops;
  };
  for (const Case c : {Case{false, 0}, Case{true, 0}, Case{true, 2}}) {
    SCOPED_TRACE(testing::Message() << "unroller " << c.unrollerOn << ", " << c.unrolledLoops << " unrolled");
    const bool unrolls = c.unrolledLoops > 0;
    WalkFixture f;
    if (!c.unrollerOn) f.compiler->Options().Clear(Option::UnrollMachineLoops);
    ASSERT_EQ(f.compiler->IsOptionEnabled(Option::UnrollMachineLoops), c.unrollerOn);
    f.compiler->counters.unrolledMachineLoops = c.unrolledLoops;
    SCMachineInst* const afterLoop = f.b.Emit(VMovB32, 0u);
    SCLoopRegion* const loop = CreateLoopBefore(afterLoop);
    SCMachineBlock* const body = loop->header->succs[0];
    MachineBuilder inBody = MachineBuilder::AtEnd(body);
    SCMachineInst* const load = AtByteOffset(inBody.Emit(BufferLoadDword, f.address, 0, f.resource));
    SCMachineInst* const sum = inBody.Emit(VAddU32, f.x, f.y);
    CreateBreakIfInLoop(loop, body);
    f.b = MachineBuilder::Before(afterLoop);
    SCMachineInst* const overwrite = f.Store(f.z);
    f.Store(load);
    f.Store(sum);
    f.RunWalk();
    EXPECT_EQ(load->Block()->InnermostLoop() == nullptr, !unrolls) << load->Block()->Id();
    // Still before the store that follows the loop.
    EXPECT_EQ(overwrite->Block()->GetFirstNonPhi() == load, !unrolls) << PrintMachineIr(f.cfg);
    EXPECT_EQ(sum->Block(), body);
  }
}

// The block that a loop leaves to belongs to the loop's region, and counts as inside the loop: a load that only that
// block reads finds its least nested place above the loop, where it reads what the loop does not change.
TEST(Combiner, ALoadThatOnlyTheBlockThatItsLoopLeavesToReadsGoesAboveTheLoop) {
  WalkFixture f;
  SCMachineInst* const afterLoop = f.b.Emit(VMovB32, 0u);
  SCLoopRegion* const loop = CreateLoopBefore(afterLoop);
  SCMachineBlock* const body = loop->header->succs[0];
  SCMachineInst* const load = AtByteOffset(MachineBuilder::AtEnd(body).Emit(BufferLoadDword, f.address, 0, f.resource));
  CreateBreakIfInLoop(loop, body);
  f.b = MachineBuilder::AtEnd(loop->exit);
  f.Store(load);
  f.RunWalk();
  EXPECT_EQ(load->Block(), f.entry) << PrintMachineIr(f.cfg);
}

// A load in a loop's header whose address the loop changes goes down only to a block with fewer loops around its
// region, where the header counts inside its own loop whatever region its footer lies in: here the footer is the block
// that an inner loop leaves to. Read after the loop, the load goes there; read in the block that the loop leaves to,
// which the loop's region holds, it stays.
TEST(Combiner, ALoadInALoopHeaderGoesDownOnlyToABlockOfFewerLoops) {
  for (const bool readInExit : {false, true}) {
    SCOPED_TRACE(readInExit ? "read in the exit" : "read after the loop");
    WalkFixture f;
    SCMachineInst* const afterLoop = f.b.Emit(VMovB32, 0u);
    SCLoopRegion* const outer = CreateLoopBefore(afterLoop);
    SCMachineBlock* const header = outer->header;
    SCMachineBlock* const body = header->succs[0];
    MachineBuilder inHeader = MachineBuilder::AtEnd(header);
    SCMachineInst* const index = inHeader.Emit(Phi, f.x, f.x);
    SCMachineInst* const load =
        AtByteOffset(inHeader.Emit(BufferLoadDword, inHeader.Emit(VAddU32, index, 4u), 0, f.resource));
    index->SetSrc(1, MachineBuilder::AtEnd(body).Emit(VAddU32, index, 1u)->GetDst());
    CreateBreakIfInLoop(outer, body);
    SCLoopRegion* const inner = CreateLoopBefore(MachineBuilder::AtEnd(outer->footer).Emit(VMovB32, 0u));
    CreateBreakIfInLoop(inner, inner->header->succs[0]);
    // The inner loop's exit takes the place of the outer loop's footer.
    SCMachineBlock* const latch = inner->exit;
    SCMachineBlock* const footer = outer->footer;
    latch->ReplaceSuccEntry(footer, header);
    header->ReplacePredEntry(footer, latch);
    footer->preds.Remove(latch);
    footer->succs.Remove(header);
    footer->Unlink();
    outer->footer = latch;
    BuildDominators(f.cfg);
    ASSERT_EQ(latch->region, inner);
    f.b = readInExit ? MachineBuilder::AtEnd(outer->exit) : MachineBuilder::Before(afterLoop);
    SCMachineInst* const store = f.Store(load);
    f.RunWalk();
    EXPECT_EQ(load->Block(), readInExit ? header : store->Block()) << PrintMachineIr(f.cfg);
  }
}

// A scalar load of data that no store writes goes down to the one arm that reads it; a buffer load, which a store could
// change, goes down only out of a loop.
TEST(Combiner, AConstantScalarLoadGoesDownToTheArmThatReadsIt) {
  WalkFixture f;
  SCMachineInst* const table = f.Input(MachineReg::NewSgpr(8));
  const auto diamond = f.NewDiamond();
  SCMachineInst* const scalar = f.b.EmitTo(MachineReg::NewSgpr(4), SLoadDwordx, table, 0u, 0u);
  SCMachineInst* const buffer = AtByteOffset(f.b.Emit(BufferLoadDword, f.address, 0, f.resource));
  f.BranchOnCompare();
  f.b = MachineBuilder::AtEnd(diamond.left);
  f.Store(f.b.Emit(VAddU32, scalar, buffer));
  f.RunWalk();
  EXPECT_EQ(scalar->Block(), diamond.left) << PrintMachineIr(f.cfg);
  EXPECT_EQ(buffer->Block(), f.entry);
}

// A scalar load in the chain of memory accesses reads memory that the program writes: it goes down to its reader past
// no store. Below the store that comes after it in its block it would read what that store wrote, and out of a loop,
// what the store of the loop's later rounds wrote; with no store after it, it goes down to the arm that reads it.
TEST(Combiner, AScalarLoadInTheChainOfAccessesGoesDownPastNoStore) {
  enum class Shape { StoreAfterIt, StoreBeforeItOnly, InALoopThatStoresAboveIt };
  for (const Shape shape : {Shape::StoreAfterIt, Shape::StoreBeforeItOnly, Shape::InALoopThatStoresAboveIt}) {
    SCOPED_TRACE(int(shape));
    WalkFixture f;
    SCMachineInst* const table = f.Input(MachineReg::NewSgpr(8));
    SCMachineOperand* const start = f.b.EmitTo(MachineReg::Of(OperandKind::UavToken), InitOpnd)->GetDst();
    const auto storeAt = [&](MachineBuilder& at) {
      SCMachineInst* const store = AtByteOffset(at.EmitVoid(BufferStoreDword, f.address, 0, f.z, f.resource));
      store->AppendSrc(start);
      store->SetDst(0, OperandKind::UavToken, 0, 4);
      store->SetKept();
    };
    const auto loadAt = [&](MachineBuilder& at) {
      SCMachineInst* const scalar = at.EmitTo(MachineReg::NewSgpr(4), SLoadDwordx, table, 0u, 0u);
      scalar->AppendSrc(start);
      return scalar;
    };
    if (shape == Shape::InALoopThatStoresAboveIt) {
      SCMachineInst* const afterLoop = f.b.Emit(VMovB32, 0u);
      SCLoopRegion* const loop = CreateLoopBefore(afterLoop);
      MachineBuilder inHeader = MachineBuilder::AtEnd(loop->header);
      storeAt(inHeader);
      SCMachineBlock* const body = loop->header->succs[0];
      MachineBuilder inBody = MachineBuilder::AtEnd(body);
      SCMachineInst* const scalar = loadAt(inBody);
      CreateBreakIfInLoop(loop, body);
      f.b = MachineBuilder::Before(afterLoop);
      f.Store(f.b.Emit(VAddU32, scalar, f.x));
      f.RunWalk();
      EXPECT_EQ(scalar->Block(), body) << PrintMachineIr(f.cfg);
      continue;
    }
    const auto diamond = f.NewDiamond();
    if (shape == Shape::StoreBeforeItOnly) storeAt(f.b);
    SCMachineInst* const scalar = loadAt(f.b);
    if (shape == Shape::StoreAfterIt) storeAt(f.b);
    f.BranchOnCompare();
    f.b = MachineBuilder::AtEnd(diamond.left);
    f.Store(f.b.Emit(VAddU32, scalar, f.x));
    f.RunWalk();
    EXPECT_EQ(scalar->Block(), shape == Shape::StoreAfterIt ? f.entry : diamond.left) << PrintMachineIr(f.cfg);
  }
}

// A block that runs whole quads receives nothing that moves: the block before it takes what would go there, where it
// still comes before every reader. A lane's value that the helper lanes of a block of whole quads compute stays there.
TEST(Combiner, CodeMovesAroundBlocksOfWholeQuads) {
  enum class Shape { IntoWholeQuads, IntoAJoinOfWholeQuads, OutOfWholeQuads };
  for (const Shape shape : {Shape::IntoWholeQuads, Shape::IntoAJoinOfWholeQuads, Shape::OutOfWholeQuads}) {
    WalkFixture f;
    f.compiler->Options().Clear(Option::UnrollMachineLoops);
    SCMachineInst* const table = f.Input(MachineReg::NewSgpr(8));
    const auto diamond = f.NewDiamond();
    SCMachineInst* const scalar = f.b.EmitTo(MachineReg::NewSgpr(4), SLoadDwordx, table, 0u, 0u);
    f.BranchOnCompare();
    // The join, or the block after the left arm, runs whole quads and reads the load.
    SCMachineBlock* const quads = shape == Shape::IntoAJoinOfWholeQuads ? diamond.join : f.NewBlock();
    if (quads != diamond.join) {
      diamond.left->RemoveEdge(diamond.join);
      diamond.left->AddEdge(quads);
      quads->AddEdge(diamond.join);
    }
    BuildDominators(f.cfg);
    quads->flags.Set(MachineBlockFlag::WholeQuad);
    f.b = MachineBuilder::AtEnd(quads);
    f.Store(f.b.Emit(VAddU32, scalar, f.x));
    if (shape != Shape::OutOfWholeQuads) {
      f.RunWalk();
      EXPECT_EQ(scalar->Block(), shape == Shape::IntoWholeQuads ? diamond.left : f.entry) << PrintMachineIr(f.cfg);
      continue;
    }
    // Equal buffer loads of two arms that run whole quads do not become one above them, which runs only the live
    // lanes; of arms that do not, they do.
    WalkFixture g;
    const auto arms = g.NewDiamond();
    g.b.EmitVoid(IfThBit1, g.b.EmitMask(VCmpU32, g.x, g.y))->SetKept();
    SCMachineInst* loads[2];
    for (u32 i = 0; i < 2; ++i) {
      SCMachineBlock* const arm = i == 0 ? arms.left : arms.right;
      arm->flags.Set(MachineBlockFlag::WholeQuad);
      g.b = MachineBuilder::AtEnd(arm);
      loads[i] = AtByteOffset(g.b.Emit(BufferLoadDword, g.address, 0, g.resource));
      g.Store(loads[i]);
    }
    g.RunWalk();
    EXPECT_EQ(loads[0]->Block(), arms.left) << PrintMachineIr(g.cfg);
    EXPECT_EQ(loads[1]->Block(), arms.right);
  }
}

// Runs `body` on a thread of its own whose stack has `bytes`.
void OnStackOf(size_t bytes, const std::function<void()>& body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, bytes);
  pthread_t thread;
  void* (*const run)(void*) = [](void* what) -> void* {
    (*static_cast<const std::function<void()>*>(what))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// Equal scalar loads of the two arms of a block that runs whole quads become one before that block, with the address
// offset that the block computes: the offset leaves the block for the one before it, as the load must, and nothing
// goes into the block of whole quads. Each arm may compute the offset alike, in a chain whose every step reads the two
// before it: the lift walks each step once, and walks the chain from a list, on a stack of a thread's usual size.
TEST(Combiner, EqualLoadsOfTheArmsOfABlockOfWholeQuadsBecomeOneBeforeIt) {
  enum class Offset { OfTheBlock, ChainedInEachArm };
  // Walked once for each way up the chain, the lift would not end; walked a step a call, it would need a larger stack.
  constexpr u32 kChainSteps = 20000;
  constexpr size_t kStackBytes = size_t{1} << 20;
  for (const Offset offset : {Offset::OfTheBlock, Offset::ChainedInEachArm})
    OnStackOf(kStackBytes, [&] {
      SCOPED_TRACE(int(offset));
      WalkFixture f;
      SCMachineInst* const table = f.Input(MachineReg::NewSgpr(8));
      SCMachineInst* const first = f.Input(MachineReg::NewSgpr(4));
      SCMachineInst* const second = f.Input(MachineReg::NewSgpr(4));
      SCMachineBlock* const quads = f.NewBlock();
      f.entry->RemoveEdge(f.exit);
      f.entry->AddEdge(quads);
      SCMachineBlock* const arms[2] = {f.NewBlock(), f.NewBlock()};
      SCMachineBlock* const join = f.NewBlock();
      for (SCMachineBlock* const arm : arms) {
        quads->AddEdge(arm);
        arm->AddEdge(join);
      }
      join->AddEdge(f.exit);
      BuildDominators(f.cfg);
      quads->flags.Set(MachineBlockFlag::WholeQuad);
      f.b = MachineBuilder::AtEnd(quads);
      SCMachineInst* const sum = f.b.Emit(SAddU32, first, second);
      f.BranchOnCompare();
      SCMachineInst* loads[2];
      SCMachineInst* stores[2];
      for (u32 i = 0; i < 2; ++i) {
        f.b = MachineBuilder::AtEnd(arms[i]);
        SCMachineInst* step = sum;
        SCMachineInst* before = first;
        for (u32 n = 0; offset == Offset::ChainedInEachArm && n < kChainSteps; ++n) {
          SCMachineInst* const next = f.b.Emit(SAddU32, step, before);
          before = step;
          step = next;
        }
        loads[i] = f.b.EmitTo(MachineReg::NewSgpr(4), SLoadDwordx, table, step, 0u);
        stores[i] = f.Store(f.b.Emit(VAddU32, loads[i], f.x));
      }
      f.RunWalk();
      const std::string ir = PrintMachineIr(f.cfg);
      const SCMachineInst* const kept = f.Stored(stores[0])->GetSrcDef(0);
      EXPECT_EQ(f.Stored(stores[1])->GetSrcDef(0), kept) << ir;
      ASSERT_TRUE(kept == loads[0] || kept == loads[1]) << ir;
      EXPECT_EQ(kept->Block(), f.entry) << ir;
      EXPECT_EQ(sum->Block(), f.entry) << ir;
      EXPECT_EQ(kept->GetSrcDef(1)->Block(), f.entry) << ir;
      EXPECT_EQ(quads->GetFirstNonPhi(), quads->GetFirstTerminator()->GetSrcDef(0)) << ir;
    });
}

// Nothing that moves goes into a block that runs whole quads: not an interpolation whose readers all lie there, which
// would otherwise go down to them, and not a scalar load whose reader lies in one that follows another such block,
// which would otherwise take the block before it. Both stay where they are.
TEST(Combiner, NothingMovesIntoABlockOfWholeQuadsNorIntoItsNeighbourOfWholeQuads) {
  enum class Moving { Interpolation, ScalarLoad };
  for (const Moving moving : {Moving::Interpolation, Moving::ScalarLoad}) {
    SCOPED_TRACE(int(moving));
    WalkFixture f;
    f.compiler->Options().Clear(Option::UnrollMachineLoops);
    SCMachineInst* const m0 = f.Input(MachineReg::NewSgpr(4));
    SCMachineInst* const table = f.Input(MachineReg::NewSgpr(8));
    const auto diamond = f.NewDiamond();
    SCMachineInst* const value = moving == Moving::Interpolation
                                     ? f.b.Emit(VInterpMovF32, 0u, 0u, m0)
                                     : f.b.EmitTo(MachineReg::NewSgpr(4), SLoadDwordx, table, 0u, 0u);
    f.BranchOnCompare();
    SCMachineBlock* reader = diamond.left;
    if (moving == Moving::ScalarLoad) {
      reader = f.NewBlock();
      diamond.left->RemoveEdge(diamond.join);
      diamond.left->AddEdge(reader);
      reader->AddEdge(diamond.join);
      reader->flags.Set(MachineBlockFlag::WholeQuad);
      BuildDominators(f.cfg);
    }
    diamond.left->flags.Set(MachineBlockFlag::WholeQuad);
    f.b = MachineBuilder::AtEnd(reader);
    f.Store(f.b.Emit(VAddU32, value, f.x));
    f.RunWalk();
    EXPECT_EQ(value->Block(), f.entry) << PrintMachineIr(f.cfg);
  }
}

// Where only one arm runs whole quads, its load must stay there for the helper lanes and cannot rise to serve the other
// arm: the other's load is not made one with it, which would leave it reading a value of an arm that it never runs.
TEST(Combiner, EqualLoadsStayApartWhereOneArmRunsWholeQuads) {
  for (const u32 quadArm : {0u, 1u}) {
    WalkFixture f;
    const auto arms = f.NewDiamond();
    f.BranchOnCompare();
    SCMachineInst* loads[2];
    SCMachineInst* stores[2];
    for (u32 i = 0; i < 2; ++i) {
      SCMachineBlock* const arm = i == 0 ? arms.left : arms.right;
      arm->flags.Set(MachineBlockFlag::WholeQuad, i == quadArm);
      f.b = MachineBuilder::AtEnd(arm);
      loads[i] = AtByteOffset(f.b.Emit(BufferLoadDword, f.address, 0, f.resource));
      stores[i] = f.Store(loads[i]);
    }
    f.RunWalk();
    const std::string ir = PrintMachineIr(f.cfg);
    for (u32 i = 0; i < 2; ++i) {
      EXPECT_EQ(f.Stored(stores[i]), loads[i]) << "arm " << i << " of whole quads " << quadArm << "\n" << ir;
      EXPECT_EQ(loads[i]->Block(), i == 0 ? arms.left : arms.right) << ir;
    }
  }
}

// Equal loads of the two arms of a loop's header become one above them (and out of the loop), unless the header runs
// whole quads: then the header's first successor would take it, which is one of the arms and comes before only its own
// reader, so they stay apart.
TEST(Combiner, EqualLoadsUnderAHeaderOfWholeQuadsStayInTheirArms) {
  for (const bool wholeQuads : {false, true}) {
    WalkFixture f;
    SCMachineBlock* const header = f.NewBlock();
    SCMachineBlock* const stays = f.NewBlock();
    SCMachineBlock* const footer = f.NewBlock();
    SCMachineBlock* const leaves = f.NewBlock();
    SCMachineBlock* const after = f.NewBlock();
    f.entry->RemoveEdge(f.exit);
    f.entry->AddEdge(header);
    header->AddEdge(stays);
    header->AddEdge(leaves);
    stays->AddEdge(footer);
    footer->AddEdge(header);
    leaves->AddEdge(after);
    after->AddEdge(f.exit);
    f.MakeLoop(header, after, footer);
    header->flags.Set(MachineBlockFlag::WholeQuad, wholeQuads);
    MachineBuilder::AtEnd(header).EmitVoid(IfThBit1, f.b.EmitMask(VCmpU32, f.x, f.y))->SetKept();
    SCMachineInst* loads[2];
    SCMachineInst* stores[2];
    for (u32 i = 0; i < 2; ++i) {
      f.b = MachineBuilder::AtEnd(i == 0 ? stays : leaves);
      loads[i] = AtByteOffset(f.b.Emit(BufferLoadDword, f.address, 0, f.resource));
      stores[i] = f.Store(loads[i]);
    }
    f.RunWalk();
    const std::string ir = PrintMachineIr(f.cfg);
    EXPECT_EQ(f.Stored(stores[0]) == f.Stored(stores[1]), !wholeQuads) << ir;
    EXPECT_EQ(loads[0]->Block() == stays, wholeQuads) << ir;
  }
}

// Why a lane's value stays in a block that runs whole quads: the helper lanes that the block switches on compute it
// there, and their neighbours in the quad read it from them. Loaded above the block, where only the live lanes run, the
// helper lanes have nothing to give, and the walk, which would make the equal loads of the two arms one above them,
// leaves them where they are.
TEST(Combiner, ALaneValueOfWholeQuadsStaysWhereTheHelperLanesRun) {
  constexpr u32 kFromLaneOneOfTheQuad = 0x8055;  // Every lane of a quad reads its second lane.
  constexpr u64 kFirstLaneOfEachQuad = 0x1111111111111111;
  enum Form { kWalked, kUnwalked, kLoadedAbove };
  std::vector<u32> data(gpu::kWaveSize);
  for (u32 lane = 0; lane < data.size(); ++lane) data[lane] = 100 + 7 * lane;
  std::vector<Inputs> lanes;
  for (u64 lane = 0; lane < gpu::kWaveSize; ++lane) lanes.push_back({lane, lane * 37 % gpu::kWaveSize, 0});
  for (const u32 generation : {13u, 15u}) {
    std::vector<u32> results[3];
    for (const Form form : {kWalked, kUnwalked, kLoadedAbove}) {
      LoweredProgram p(generation);
      if (form != kWalked) {
        for (const Option option : kWalkOptions) p.compiler->Options().Clear(option);
      }
      SCMachineInst* const result = p.b.Emit(VMovB32, 0u);
      const SCIfRegion* const region = CreateIfElseBefore(result);
      MachineBuilder head = MachineBuilder::AtEnd(region->header);
      SCMachineInst* const above =
          form == kLoadedAbove ? AtByteOffset(head.Emit(BufferLoadDword, p.laneOffset, 0, p.dataBuffer)) : nullptr;
      head.Emit(IfThBit1, head.EmitMask(VCmpU32, p.x, p.y))->SetKept();
      SCMachineInst* values[2];
      for (u32 i = 0; i < 2; ++i) {
        SCMachineBlock* const arm = region->header->succs[i];
        arm->flags.Set(MachineBlockFlag::WholeQuad);
        MachineBuilder b = MachineBuilder::AtEnd(arm);
        SCMachineInst* const load =
            above ? above : AtByteOffset(b.Emit(BufferLoadDword, p.laneOffset, 0, p.dataBuffer));
        SCMachineInst* const neighbour = b.Emit(DsSwizzleB32, load);
        neighbour->Cast<SCMachineInstDs>().offset0 = kFromLaneOneOfTheQuad;
        values[i] = b.Emit(VAddU32, neighbour, 1000 * i);
      }
      result->SetSrc(0, EmitJoinPhi(region, values[0], values[1])->GetDst());
      p.b = MachineBuilder::After(result);
      p.Output(result);
      ASSERT_NO_FATAL_FAILURE(p.Execute(lanes, data, kFirstLaneOfEachQuad));
      results[form] = p.results;
    }
    EXPECT_EQ(results[kWalked], results[kUnwalked]) << "generation " << generation;
    EXPECT_NE(results[kLoadedAbove], results[kUnwalked]) << "generation " << generation;
  }
}

// The client's bounds, as a test sets them.
struct ClientBounds final : SCPlacementHook {
  SCMachineBlock* Place(const SCMachineInst&, Bound bound) override {
    return bound == Bound::Earliest ? earliest : latest;
  }
  SCMachineBlock* earliest = nullptr;
  SCMachineBlock* latest = nullptr;
};

// A scalar load in the body of a loop that a uniform break leaves, before `afterLoop`.
struct LoadInALoop {
  SCMachineInst* afterLoop;
  SCLoopRegion* loop;
  SCMachineBlock* body;
  SCMachineInst* load;
  const SCIfRegion* exit;
};

LoadInALoop BuildLoadInALoopWithABreak(WalkFixture& f) {
  SCMachineInst* const table = f.Input(MachineReg::NewSgpr(8));
  SCMachineInst* const afterLoop = f.b.Emit(VMovB32, 0u);
  SCLoopRegion* const loop = CreateLoopBefore(afterLoop);
  SCMachineBlock* const body = loop->header->succs[0];
  SCMachineInst* const load = MachineBuilder::AtEnd(body).EmitTo(MachineReg::NewSgpr(4), SLoadDwordx, table, 0u, 0u);
  const SCIfRegion* const exit = CreateBreakIfInLoop(loop, body);
  MachineBuilder::AtEnd(exit->header).EmitVoid(IfThBit1, f.b.EmitMask(VCmpU32, f.x, f.y))->SetKept();
  return {afterLoop, loop, body, load, exit};
}

// The client's bounds for an instruction that asks for them. A load of the loop that only the code after it reads goes
// there, but with the loop's body as its latest block it goes out of the loop the other way, to the block before it;
// a load that code later in the loop reads leaves the loop for the block before it, but with the body as its earliest
// block it goes down to its reader.
TEST(Combiner, AClientBoundsWhereAnInstructionThatAsksMayGo) {
  enum class Reader { AfterTheLoop, LaterInTheLoop };
  enum class Place { Before, Reader };
  struct Case {
    Reader reader;
    bool bounded;
    bool asks;
    Place place;
  };
  for (const auto& [reader, bounded, asks, place] : {
           Case{Reader::AfterTheLoop, false, true, Place::Reader},
           {Reader::AfterTheLoop, true, true, Place::Before},
           {Reader::AfterTheLoop, true, false, Place::Reader},  // No mark, no question.
           {Reader::LaterInTheLoop, false, true, Place::Before},
           {Reader::LaterInTheLoop, true, true, Place::Reader},
       }) {
    WalkFixture f;
    ClientBounds bounds;
    f.compiler->placementHook = &bounds;
    const auto [afterLoop, loop, body, load, exit] = BuildLoadInALoopWithABreak(f);
    if (asks) load->flags.Set(MachineInstFlag::AsksPlacement);
    const bool after = reader == Reader::AfterTheLoop;
    f.b = after ? MachineBuilder::Before(afterLoop) : MachineBuilder::AtEnd(exit->exit);
    SCMachineInst* const store = f.Store(f.b.Emit(VAddU32, load, f.x));
    if (bounded) (after ? bounds.latest : bounds.earliest) = body;
    f.RunWalk();
    EXPECT_EQ(load->Block(), place == Place::Before ? f.entry : store->Block()) << PrintMachineIr(f.cfg);
  }
}

// Bounds of the client that cross, the earliest below the latest, leave no block between them: the walk up from the
// latest takes none of the blocks above the earliest, where the loop would be left, and the latest stands.
TEST(Combiner, AnInstructionWhoseBoundsCrossGoesToItsLatestBlock) {
  WalkFixture f;
  ClientBounds bounds;
  f.compiler->placementHook = &bounds;
  const auto [afterLoop, loop, body, load, exit] = BuildLoadInALoopWithABreak(f);
  load->flags.Set(MachineInstFlag::AsksPlacement);
  f.b = MachineBuilder::AtEnd(exit->exit);
  f.Store(f.b.Emit(VAddU32, load, f.x));
  bounds.earliest = exit->header;
  bounds.latest = loop->header;
  ASSERT_NE(exit->header->Idom(), loop->header);
  f.RunWalk();
  EXPECT_EQ(load->Block(), loop->header) << PrintMachineIr(f.cfg);
}

// Interpolation goes down to its reader: before it, in the order of the program when several go there, but to the head
// of the shader's last block, and of any block for v_interp_mov_f32 when the client asks. With the client's rule, it
// goes down only to the blocks through which every lane reaches the exit.
TEST(Combiner, InterpolationGoesDownToItsReader) {
  enum class Reader { InAnArm, AtTheJoin, AtTheEnd };
  struct Case {
    Reader reader;
    bool movesGoToTheHead;
    bool keepsToTheExitPath;
    bool moves;
    bool atTheHead;
  };
  for (const auto& [reader, movesGoToTheHead, keepsToTheExitPath, moves, atTheHead] : {
           Case{Reader::InAnArm, false, false, true, false},
           {Reader::InAnArm, true, false, true, true},
           {Reader::InAnArm, false, true, false, false},
           {Reader::AtTheJoin, false, true, true, false},
           {Reader::AtTheEnd, false, false, true, true},
       }) {
    WalkFixture f;
    f.compiler->interpolationPlacement = {keepsToTheExitPath, movesGoToTheHead};
    SCMachineInst* const m0 = f.Input(MachineReg::NewSgpr(4));
    const auto diamond = f.NewDiamond();
    SCMachineInst* const first = f.b.Emit(VInterpMovF32, 0u, 0u, m0);
    SCMachineInst* const second = f.b.Emit(VInterpMovF32, 1u, 0u, m0);
    f.BranchOnCompare();
    SCMachineBlock* const block = reader == Reader::InAnArm     ? diamond.left
                                  : reader == Reader::AtTheJoin ? diamond.join
                                                                : f.exit;
    f.b = MachineBuilder::AtEnd(block);
    f.Store(f.z);
    f.Store(f.b.Emit(VAddF32, first, second));
    f.RunWalk();
    const std::string ir = PrintMachineIr(f.cfg);
    EXPECT_EQ(first->Block(), moves ? block : f.entry) << ir;
    EXPECT_EQ(second->Block(), moves ? block : f.entry) << ir;
    EXPECT_EQ(first->Next(), second) << ir;
    if (moves) {
      EXPECT_EQ(block->GetFirstNonPhi() == first, atTheHead) << ir;
    }
  }
}

// Every block comes before the blocks that lead to it but over a back edge, and a loop's blocks come from its last in
// layout back to its header, so that the readers of a value have their places when the value takes its own.
TEST(Combiner, CodeMovesFromTheExitsTowardsTheEntry) {
  WalkFixture f;
  SCMachineInst* const afterLoop = f.Store(f.x);
  SCLoopRegion* const loop = CreateLoopBefore(afterLoop);
  SCMachineBlock* const body = loop->header->succs[0];
  SCMachineInst* const inBody = MachineBuilder::AtEnd(body).Emit(VMovB32, 0u);
  CreateIfElseBefore(inBody);
  CreateBreakIfInLoop(loop, inBody->Block());
  CreateIfElseBefore(afterLoop);
  BuildDominators(f.cfg);
  SCCodeMotion motion(f.cfg);
  const std::span<SCMachineBlock* const> order = motion.WalkOrder();
  ASSERT_EQ(order.size(), std::ranges::distance(f.cfg.Blocks()));
  std::vector<u32> place(f.cfg.BlockCount()), layout(f.cfg.BlockCount());
  for (u32 i = 0; i < order.size(); ++i) place[order[i]->Id()] = i;
  u32 position = 0;
  for (const SCMachineBlock* block : f.cfg.Blocks()) layout[block->Id()] = position++;
  // The cycle: the blocks from which the footer is reached without passing the header.
  std::vector<bool> inCycle(f.cfg.BlockCount());
  std::vector<const SCMachineBlock*> work{loop->footer};
  while (!work.empty()) {
    const SCMachineBlock* const block = work.back();
    work.pop_back();
    if (inCycle[block->Id()]) continue;
    inCycle[block->Id()] = true;
    if (block != loop->header) work.insert(work.end(), block->preds.begin(), block->preds.end());
  }
  for (const SCMachineBlock* block : f.cfg.Blocks()) {
    for (const SCMachineBlock* succ : block->succs) {
      const bool backEdge = succ == loop->header && block == loop->footer;
      EXPECT_EQ(place[succ->Id()] < place[block->Id()], !backEdge) << block->Id() << " -> " << succ->Id();
    }
    for (const SCMachineBlock* other : f.cfg.Blocks()) {
      if (inCycle[block->Id()] && inCycle[other->Id()] && layout[block->Id()] < layout[other->Id()]) {
        EXPECT_GT(place[block->Id()], place[other->Id()]) << block->Id() << " and " << other->Id();
      }
    }
  }
}

// A kill that always fires becomes a kill on the if's condition only where the lanes that reach it are those of one
// arm: not at the join of an if without an else, and not past a block of the arm that lets some of its lanes leave.
TEST(Combiner, AKillThatAlwaysFiresTakesTheConditionOfTheArmWhoseLanesAllReachIt) {
  enum class Shape { IfElse, IfThen, ArmWithAnExit };
  struct Case {
    Shape shape;
    u32 killBlock;  // Of {then, else or join, past the exit of the then arm}.
    MachineOp kill;
    u32 value;
    MachineOp folded;  // None: the kill stays as it is.
  };
  for (const auto& [shape, killBlock, kill, value, folded] : {
           Case{Shape::IfElse, 0, Killnz, 1, Killnz},
           {Shape::IfElse, 1, Killz, 0, Killz},
           {Shape::IfElse, 0, Killnz, 0, MachineOp::None},  // It never fires.
           {Shape::IfThen, 0, Killnz, 1, Killnz},
           {Shape::IfThen, 1, Killnz, 1, MachineOp::None},  // Every lane reaches the join.
           {Shape::ArmWithAnExit, 0, Killnz, 1, Killnz},
           {Shape::ArmWithAnExit, 2, Killnz, 1, MachineOp::None},
       }) {
    WalkFixture f;
    f.compiler->Options().Set(Option::MachineValueNumbering);
    constexpr auto Live = [](i32 reg) { return MachineReg{OperandKind::LiveMask, reg, 8}; };
    SCMachineInst* const liveIn = MachineBuilder::AfterEntryPseudos(f.entry).EmitTo(Live(1), InitOpnd);
    SCMachineBlock* const header = f.NewBlock();
    SCMachineBlock* const then = f.NewBlock();
    SCMachineBlock* const past = shape == Shape::ArmWithAnExit ? f.NewBlock() : nullptr;
    SCMachineBlock* const other = shape == Shape::IfThen ? nullptr : f.NewBlock();
    SCMachineBlock* const join = f.NewBlock();
    f.entry->RemoveEdge(f.exit);
    f.entry->AddEdge(header);
    header->AddEdge(then);
    header->AddEdge(other ? other : join);
    if (past) {
      then->AddEdge(past);
      past->AddEdge(join);
    }
    then->AddEdge(join);
    if (other) other->AddEdge(join);
    join->AddEdge(f.exit);
    auto* const region = f.cfg.NewRegion<SCIfRegion>(other ? RegionKind::IfThenElse : RegionKind::IfThen, header, join);
    region->parent = f.function;
    for (SCMachineBlock* const arm : {then, past, other}) {
      if (arm) arm->region = region;
    }
    BuildDominators(f.cfg);

    SCMachineInst* const condition = MachineBuilder::AtEnd(header).Compare(VCmpU32, SCCompareCond::Lt, f.x, f.y);
    MachineBuilder::AtEnd(header).EmitVoid(IfThBit1, condition)->SetKept();
    SCMachineBlock* const at[] = {then, other ? other : join, past};
    SCMachineInst* const killed = MachineBuilder::AtEnd(at[killBlock]).EmitTo(Live(2), kill, value, liveIn);
    killed->SetKept();
    f.Combine(/*secondRun=*/true);
    if (folded == MachineOp::None) {
      EXPECT_TRUE(killed->Is(kill) && killed->GetSrc(0)->IsImmediate()) << PrintMachineInst(killed);
    } else {
      EXPECT_TRUE(killed->Is(folded)) << PrintMachineInst(killed);
      EXPECT_EQ(killed->GetSrcDef(0), condition);
    }
  }
}

// A kill in an arm that tests the if's condition, and so kills every lane of the arm, rises to where the condition is
// computed; one that kills no lane of its arm there, or that would rise past a store, or that lies in no block on
// every way to the exit and tests something else, stays. A kill that the graph holds among what stays whatever its
// uses, as selection registers a kill of the program, rises all the same: it is none of the inputs kept in place.
TEST(Combiner, AKillOfTheLanesOfItsArmRisesToTheCondition) {
  struct Case {
    const char* name;
    MachineOp kill;
    bool ofCondition;
    bool storeInHeader;
    bool registered;
    bool rises;
  };
  for (const auto& [name, kill, ofCondition, storeInHeader, registered, rises] : {
           Case{"every lane of the arm", Killnz, true, false, false, true},
           {"every lane of the arm, held by the graph", Killnz, true, false, true, true},
           {"no lane of the arm", Killz, true, false, false, false},
           {"past a store", Killnz, true, true, false, false},
           {"of another value", Killnz, false, false, false, false},
       }) {
    WalkFixture f;
    f.compiler->Options().Set(Option::MachineValueNumbering);
    f.compiler->Options().Set(Option::GlobalCodeMotion);
    constexpr auto Live = [](i32 reg) { return MachineReg{OperandKind::LiveMask, reg, 8}; };
    SCMachineInst* const liveIn = MachineBuilder::AfterEntryPseudos(f.entry).EmitTo(Live(1), InitOpnd);
    SCMachineInst* const condition = f.b.Compare(VCmpU32, SCCompareCond::Lt, f.x, f.y);
    SCMachineInst* const other = f.b.Compare(VCmpU32, SCCompareCond::Gt, f.x, f.z);
    SCMachineInst* const later = f.b.Compare(VCmpU32, SCCompareCond::Eq, f.x, f.y);
    SCMachineBlock* const header = f.NewBlock();
    SCMachineBlock* const then = f.NewBlock();
    SCMachineBlock* const join = f.NewBlock();
    f.entry->RemoveEdge(f.exit);
    f.entry->AddEdge(header);
    header->AddEdge(then);
    header->AddEdge(join);
    then->AddEdge(join);
    join->AddEdge(f.exit);
    auto* const region = f.cfg.NewRegion<SCIfRegion>(RegionKind::IfThen, header, join);
    region->parent = f.function;
    then->region = region;
    BuildDominators(f.cfg);
    f.b = MachineBuilder::AtEnd(header);
    if (storeInHeader) f.Store(f.z);
    f.b.EmitVoid(IfThBit1, condition)->SetKept();
    SCMachineInst* const killed =
        MachineBuilder::AtEnd(then).EmitTo(Live(2), kill, ofCondition ? condition : other, liveIn);
    if (registered) f.cfg.AddOperand(killed)->SetKept();
    MachineBuilder::AtEnd(join).EmitTo(Live(3), Killnz, later, killed)->SetKept();
    f.RunWalk();
    EXPECT_EQ(killed->Block(), rises ? f.entry : then) << name << PrintMachineIr(f.cfg);
  }
}

// A merge of interpolation results that nothing reads goes, whether or not it is marked as a result that the program
// keeps, as does a merge of nothing.
TEST(Combiner, AnInterpolationMergeThatNothingReadsGoes) {
  WalkFixture f;
  SCMachineInst* const m0 = f.Input(MachineReg::NewSgpr(4));
  const auto interpolated = [&](u32 channel) { return f.b.Emit(VInterpMovF32, channel, 0u, m0); };
  SCMachineInst* const unread = f.b.Emit(Merge, interpolated(0), interpolated(1));
  SCMachineInst* const marked = f.b.Emit(Merge, interpolated(2), interpolated(3));
  marked->SetKept();
  SCMachineInst* const empty = f.b.EmitTo(MachineReg::NewVgpr(8), Merge);
  f.RunWalk();
  const std::string ir = PrintMachineIr(f.cfg);
  EXPECT_FALSE(unread->IsLinked()) << ir;
  EXPECT_FALSE(marked->IsLinked()) << ir;
  EXPECT_FALSE(empty->IsLinked()) << ir;
}

// A merge of interpolation results that only the loop header's phi reads, round the back edge, is read: it stays.
TEST(Combiner, AnInterpolationMergeThatAPhiReadsRoundTheLoopStays) {
  WalkFixture f;
  SCMachineInst* const m0 = f.Input(MachineReg::NewSgpr(4));
  SCMachineInst* const afterLoop = f.b.Emit(VMovB32, 0u);
  SCLoopRegion* const loop = CreateLoopBefore(afterLoop);
  SCMachineBlock* const body = loop->header->succs[0];
  MachineBuilder inBody = MachineBuilder::AtEnd(body);
  SCMachineInst* const merge =
      inBody.Emit(Merge, inBody.Emit(VInterpMovF32, 0u, 0u, m0), inBody.Emit(VInterpMovF32, 1u, 0u, m0));
  SCMachineInst* const entering = f.b.Emit(Merge, f.x, f.y);
  CreateBreakIfInLoop(loop, body);
  const bool footerFirst = loop->header->preds[0] == loop->footer;
  SCMachineInst* const phi = MachineBuilder::AfterPhis(loop->header)
                                 .Emit(Phi, footerFirst ? MachineSrc(merge) : MachineSrc(entering),
                                       footerFirst ? MachineSrc(entering) : MachineSrc(merge));
  f.b = MachineBuilder::Before(afterLoop);
  f.Store(Part(phi, 4, 4));
  f.RunWalk();
  const SCMachineInst* const roundTheLoop = phi->GetSrcDef(footerFirst ? 0 : 1);
  ASSERT_TRUE(roundTheLoop) << PrintMachineIr(f.cfg);
  EXPECT_TRUE(roundTheLoop->IsLinked()) << PrintMachineIr(f.cfg);
}

// A constant scalar load goes down only as far as every reader lets it: an instruction that reads its reference to a
// symbol, and the entry phi of a function that one arm calls, which reads it at the end of the call site.
TEST(Combiner, AScalarLoadStaysAboveEveryKindOfReader) {
  enum class Reader { SymbolReference, CalledFunctionsPhi };
  for (const Reader reader : {Reader::SymbolReference, Reader::CalledFunctionsPhi}) {
    SCOPED_TRACE(reader == Reader::SymbolReference ? "symbol reference" : "phi of a called function");
    WalkFixture f;
    SCMachineInst* const table = f.Input(MachineReg::NewSgpr(8));
    const auto diamond = f.NewDiamond();
    SCMachineInst* const scalar = f.b.EmitTo(MachineReg::NewSgpr(4), SLoadDwordx, table, 0u, 0u);
    f.BranchOnCompare();
    f.b = MachineBuilder::AtEnd(diamond.left);
    f.Store(f.b.Emit(VAddU32, scalar, f.x));
    if (reader == Reader::SymbolReference) {
      scalar->SetDstSymbol(1, nullptr);
      f.b = MachineBuilder::AtEnd(diamond.right);
      f.Store(f.x)->AppendSrc(scalar->GetDst(1));
    } else {
      // Both arms call the function: the right one passes the load, the left one its input.
      SCMachineBlock* const start = f.cfg.AppendBlock();
      SCMachineBlock* const end = f.cfg.AppendBlock();
      start->AddEdge(end);
      auto* const callee = f.cfg.NewRegion<SCFunctionRegion>(start, end);
      f.cfg.functions.push_back(callee);
      start->region = end->region = callee;
      for (SCMachineBlock* site : {diamond.right, diamond.left}) {
        MachineBuilder::AtEnd(site).EmitVoid(Call, 0)->SetKept();
        site->callee = callee;
        callee->callSites.push_back(site);
      }
      MachineBuilder inCallee = MachineBuilder::AtEnd(start);
      SCMachineInst* const argument = inCallee.EmitTo(MachineReg::NewSgpr(4), Phi, scalar, table);
      SCMachineInst* const address = inCallee.EmitTo(MachineReg::NewVgpr(), InitOpnd);
      SCMachineInst* const resource = inCallee.EmitTo(MachineReg::NewSgpr(16), InitOpnd);
      AtByteOffset(inCallee.EmitVoid(BufferStoreDword, address, 0, inCallee.Emit(VAddU32, argument, address), resource))
          ->SetKept();
    }
    f.RunWalk();
    EXPECT_EQ(scalar->Block(), f.entry) << PrintMachineIr(f.cfg);
  }
}

// A phi with a source that no block leads to has no place where it reads that source: code motion stops there, where
// a build without the verifier meets it.
TEST(Combiner, CodeMotionRefusesAPhiSourceThatNoBlockLeadsTo) {
  WalkFixture f;
  SCMachineInst* const table = f.Input(MachineReg::NewSgpr(8));
  const auto diamond = f.NewDiamond();
  SCMachineInst* const scalar = f.b.EmitTo(MachineReg::NewSgpr(4), SLoadDwordx, table, 0u, 0u);
  f.BranchOnCompare();
  f.b = MachineBuilder::AtEnd(diamond.join);
  SCMachineInst* const phi = f.b.EmitTo(MachineReg::NewSgpr(4), Phi, table, table, scalar);
  f.Store(f.b.Emit(VAddU32, phi, f.x));
  const auto walkAndMove = [&] {
    SCCombinerPass* const walk = f.compiler->PassArena().New<SCCombinerPass>(f.cfg, false);
    walk->Run();
    walk->Combiner().CodeMotion().Run();
  };
  EXPECT_EQ(f.compiler->Try(walkAndMove), SCError::Internal);
  EXPECT_NE(f.compiler->LastFailure().find("no block leads to"), std::string_view::npos) << f.compiler->LastFailure();
}

// Outside every function that the walk knows, the blocks of the sources alone bound how far an instruction may rise:
// equal loads of blocks that lie in no function become one, which code motion lifts above both, as far as the block
// that their sources' block leads to. One that reads no instruction has no earliest block. (The verifier refuses such
// a graph; the walk still walks it whole.)
TEST(Combiner, OutsideEveryFunctionTheSourcesGiveTheEarliestBlock) {
  WalkFixture f;
  SCMachineBlock* const apart = f.cfg.AppendBlock();
  SCMachineBlock* const first = f.cfg.AppendBlock();
  SCMachineBlock* const second = f.cfg.AppendBlock();
  f.entry->AddEdge(apart);
  apart->AddEdge(first);
  apart->AddEdge(second);
  f.BranchOnCompare();
  f.b = MachineBuilder::AtEnd(apart);
  SCMachineInst* const constant = f.b.Emit(VMovB32, 7u);
  f.Store(constant);
  f.b.EmitVoid(IfThBit1, f.b.EmitMask(VCmpU32, f.x, f.z))->SetKept();
  std::vector<SCMachineInst*> loads;
  for (SCMachineBlock* block : {first, second}) {
    f.b = MachineBuilder::AtEnd(block);
    loads.push_back(AtByteOffset(f.b.Emit(BufferLoadDword, f.address, 0, f.resource)));
    f.Store(loads.back());
  }
  BuildDominators(f.cfg);
  ASSERT_EQ(apart->region, nullptr);
  SCCombinerPass* const walk = f.compiler->PassArena().New<SCCombinerPass>(f.cfg, false);
  ASSERT_EQ(f.compiler->Try([&] { walk->Run(); }), SCError::None) << f.compiler->LastFailure();
  std::string ir = PrintMachineIr(f.cfg);
  ASSERT_NE(AnnotationOf(constant), nullptr) << ir;
  EXPECT_EQ(AnnotationOf(constant)->motion.placement, nullptr) << ir;
  ASSERT_NE(loads[0]->IsLinked(), loads[1]->IsLinked()) << ir;
  SCMachineInst* const kept = loads[0]->IsLinked() ? loads[0] : loads[1];
  EXPECT_EQ(AnnotationOf(kept)->motion.placement, f.entry) << ir;
  ASSERT_EQ(f.compiler->Try([&] { walk->Combiner().CodeMotion().Run(); }), SCError::None) << f.compiler->LastFailure();
  ir = PrintMachineIr(f.cfg);
  EXPECT_EQ(kept->Block(), apart) << ir;
}

// The arm that a known condition never takes goes, with the branch and the phi sources that came from it. A known
// mask of some lanes sends lanes down both arms.
TEST(Combiner, AnArmThatNoLaneTakesIsRemoved) {
  enum class Condition { PerLane, SomeLanes, AllLanes };
  for (const Condition kind : {Condition::PerLane, Condition::SomeLanes, Condition::AllLanes}) {
    const bool known = kind == Condition::AllLanes;
    WalkFixture f;
    SCMachineInst* const store = f.Store(f.x);
    SCIfRegion* const region = CreateIfElseBefore(store);
    SCMachineBlock* const header = region->header;
    const MachineSrc condition = kind == Condition::AllLanes ? MachineSrc(~u64{0})
                                 : kind == Condition::SomeLanes
                                     ? MachineSrc(u64{0xFFFF0000})
                                     : MachineSrc(MachineBuilder::AtEnd(f.entry).EmitMask(VCmpU32, f.x, f.y));
    MachineBuilder::AtEnd(header).EmitVoid(IfThBit1, condition)->SetKept();
    SCMachineInst* const taken = MachineBuilder::AtEnd(header->GetSucc(0)).Emit(VAddU32, f.x, 1);
    SCMachineInst* const other = MachineBuilder::AtEnd(header->GetSucc(1)).Emit(VAddU32, f.x, 2);
    store->SetSrc(2, EmitJoinPhi(region, taken, other)->GetDst());
    const u32 blocks = f.cfg.Blocks().Count();
    f.RunWalk();
    EXPECT_EQ(f.cfg.Blocks().Count(), known ? blocks - 1 : blocks);
    EXPECT_EQ(header->GetBranch() == nullptr, known);
    EXPECT_EQ(f.Stored(store) == taken, known);
  }
}

// Of the two arms of a branch on a known condition only the one that it takes is numbered: a bit test takes its first
// successor when the bit it tests is set, the others when it is clear, and a lane test reads the whole mask.
TEST(Combiner, OnlyTheArmThatABranchOnAKnownConditionTakesIsVisited) {
  struct Case {
    MachineOp branch;
    u64 condition;
    u32 bit;  // For the wave tests: of the condition, modulo 32.
    u32 taken;
  };
  for (const auto& [branch, condition, bit, taken] : {
           Case{IfThBit0, ~u64{0}, 0, 1},
           {IfThBit0, 0, 0, 0},
           {IfThBit1, ~u64{0}, 0, 0},
           {IfThBit1, 0, 0, 1},
           {IfWvBit1, 0x4, 2, 0},
           {IfWvBit1, 0x4, 1, 1},
           {IfWvBit0, 0x4, 34, 1},
           {IfWvBit0, 0x4, 3, 0},
       }) {
    WalkFixture f;
    SCMachineInst* const store = f.Store(f.x);
    SCIfRegion* const region = CreateIfElseBefore(store);
    SCMachineBlock* const header = region->header;
    MachineBuilder inHeader = MachineBuilder::AtEnd(header);
    SCMachineInst* const test = branch == IfThBit0 || branch == IfThBit1
                                    ? inHeader.EmitVoid(branch, condition)
                                    : inHeader.EmitVoid(branch, u32(condition), bit);
    test->SetKept();
    SCMachineInst* const arms[] = {MachineBuilder::AtEnd(header->GetSucc(0)).Emit(VAddU32, f.x, 1),
                                   MachineBuilder::AtEnd(header->GetSucc(1)).Emit(VAddU32, f.x, 2)};
    store->SetSrc(2, EmitJoinPhi(region, arms[0], arms[1])->GetDst());
    f.Combine();
    const std::string what =
        std::string(sc::InfoOf(branch).name) + " " + std::to_string(condition) + " bit " + std::to_string(bit);
    EXPECT_NE(GetDstValueKey(arms[taken]), nullptr) << what;
    EXPECT_EQ(GetDstValueKey(arms[1 - taken]), nullptr) << what;
  }
}

// Round a loop, a header phi that gets itself back is the value that it entered with; one that gets something else is
// not.
TEST(Combiner, ALoopHeaderPhiThatTheLoopLeavesAsItIsIsItsEntryValue) {
  for (const bool bodyChangesIt : {false, true}) {
    WalkFixture f;
    SCMachineInst* const entering = f.b.Emit(VXorB32, f.x, f.y);
    SCMachineInst* const afterLoop = f.b.Emit(VMovB32, 0u);
    SCLoopRegion* const loop = CreateLoopBefore(afterLoop);
    SCMachineBlock* const body = loop->header->succs[0];
    SCMachineInst* const phi = MachineBuilder::AfterPhis(loop->header).Emit(Phi, entering, entering);
    SCMachineInst* const next = MachineBuilder::AtEnd(body).Emit(VAddU32, phi, 1u);
    CreateBreakIfInLoop(loop, body);
    const u32 back = loop->header->preds[0] == loop->footer ? 0 : 1;
    phi->SetSrc(back, bodyChangesIt ? next->GetDst() : phi->GetDst());
    f.b = MachineBuilder::Before(afterLoop);
    f.Store(phi);
    f.Store(next);
    f.Combine();
    ASSERT_TRUE(GetDstValueKey(phi)) << PrintMachineIr(f.cfg);
    EXPECT_EQ(GetDstValueKey(phi)->number == GetDstValueKey(entering)->number, !bodyChangesIt)
        << bodyChangesIt << PrintMachineIr(f.cfg);
  }
}

// The results of a call reach their readers through merges at the head of the block after it, and the arguments of a
// function through merges after its entry's pseudo instructions; the call's mask stays its own.
TEST(Combiner, CallResultsAndArgumentsReachTheirReadersThroughMerges) {
  WalkFixture f;
  SCMachineInst* const arguments = f.b.EmitTo(MachineReg::NewVgpr(), InitArgs);
  arguments->SetNewDst(1, OperandKind::VirtualSgpr, 4);
  SCMachineOperand* const argumentResults[] = {arguments->GetDst(0), arguments->GetDst(1)};
  for (SCMachineOperand* result : argumentResults) f.Store(f.b.Emit(VAddU32, result, 2u));
  SCMachineBlock* const after = f.NewBlock();
  f.entry->RemoveEdge(f.exit);
  f.entry->AddEdge(after);
  after->AddEdge(f.exit);
  SCMachineInst* const call = f.b.EmitVoid(Call, 0);
  const SCMachineOperand* const mask = call->GetDst(0);
  call->SetNewDst(1, OperandKind::VirtualVgpr, 4);
  call->SetNewDst(2, OperandKind::VirtualSgpr, 4);
  SCMachineOperand* const results[] = {call->GetDst(1), call->GetDst(2)};
  f.b = MachineBuilder::AtEnd(after);
  for (SCMachineOperand* result : results) f.Store(f.b.Emit(VAddU32, result, 1u));
  f.Combine();
  EXPECT_EQ(call->GetDst(0), mask);
  const auto reachesThroughMerge = [&](const SCMachineInst* source, u32 i, const SCMachineOperand* result,
                                       const SCMachineBlock* home) {
    EXPECT_NE(source->GetDst(i), result) << i;
    const SCMachineInst* const merge = result->def;
    ASSERT_TRUE(merge && merge->Is(Merge)) << i << PrintMachineIr(f.cfg);
    EXPECT_EQ(merge->Block(), home) << i;
    EXPECT_EQ(merge->GetSrc(0)->def, source) << i;
    EXPECT_EQ(merge->GetSrc(0), source->GetDst(i)) << i;
  };
  for (u32 i = 0; i < 2; ++i) {
    reachesThroughMerge(call, i + 1, results[i], after);
    reachesThroughMerge(arguments, i, argumentResults[i], f.entry);
  }
}

// A half move that a call, a return or a phi reads is kept whole, since they pass on the upper half that it clears.
TEST(Combiner, AHalfMoveThatAReturnOrAPhiReadsIsNotPropagated) {
  WalkFixture f;
  SCMachineInst* const returned = f.b.Emit(VMovB16, f.x);
  SCMachineInst* const added = f.b.Emit(VMovB16, f.y);
  f.b.EmitVoid(RetValues, returned)->SetKept();
  f.Store(f.b.Emit(VAddU32, added, 1u));
  f.Combine();
  EXPECT_TRUE(returned->flags.Has(MachineInstFlag::NoCopyPropagation));
  EXPECT_FALSE(added->flags.Has(MachineInstFlag::NoCopyPropagation));
}

// A phi whose arms bring one value is that value: the same register, or equal constants. Different values keep it.
TEST(Combiner, APhiOfOneValueIsThatValue) {
  struct Case {
    const char* name;
    MachineSrc (*left)(WalkFixture&), (*right)(WalkFixture&);
    bool folds;
    bool isLeftComputed = false;  // The left arm computes its value as the complement of the complement.
  };
  const Case cases[] = {
      {"one register", [](WalkFixture& f) { return MachineSrc(f.x); }, [](WalkFixture& f) { return MachineSrc(f.x); },
       true},
      {"two registers", [](WalkFixture& f) { return MachineSrc(f.x); }, [](WalkFixture& f) { return MachineSrc(f.y); },
       false},
      {"equal constants", [](WalkFixture&) { return MachineSrc(5u); }, [](WalkFixture&) { return MachineSrc(5u); },
       true},
      {"different constants", [](WalkFixture&) { return MachineSrc(5u); }, [](WalkFixture&) { return MachineSrc(6u); },
       false},
      // The left arm's register is not defined on the right one, so the phi becomes the constant, not that register.
      {"a register of the constant", [](WalkFixture&) { return MachineSrc(5u); },
       [](WalkFixture&) { return MachineSrc(5u); }, true, true},
  };
  for (const Case& c : cases) {
    WalkFixture f;
    SCMachineInst* const store = f.Store(f.x);
    SCIfRegion* const region = CreateIfElseBefore(store);
    MachineBuilder::AtEnd(region->header)
        .EmitVoid(IfThBit1, MachineBuilder::AtEnd(f.entry).EmitMask(VCmpU32, f.x, f.y))
        ->SetKept();
    MachineBuilder leftArm = MachineBuilder::AtEnd(region->header->GetSucc(0));
    SCMachineInst* const left =
        c.isLeftComputed ? leftArm.Emit(VNotB32, leftArm.Emit(VNotB32, c.left(f))) : leftArm.Emit(VMovB32, c.left(f));
    SCMachineInst* const right = MachineBuilder::AtEnd(region->header->GetSucc(1)).Emit(VMovB32, c.right(f));
    SCMachineInst* const phi = EmitJoinPhi(region, left, right);
    store->SetSrc(2, phi->GetDst());
    f.RunWalk();
    EXPECT_EQ(phi->IsLinked(), !c.folds) << c.name;
    if (!c.folds) continue;
    const SCMachineSrcSlot stored = store->GetSrcSlot(2);
    if (stored.operand->IsImmediate()) {
      EXPECT_EQ(stored.operand->Imm32(), 5u) << c.name;
    } else {
      EXPECT_EQ(stored.operand, f.x->GetDst()) << c.name;
    }
  }
}

// Code motion merges no phi into another: two phis of one block that join the same values both stay, each read by
// its own readers, until the removal of dominated duplicates makes them one.
TEST(Combiner, EqualPhisOfOneBlockAreLeftToTheRemovalOfDominatedDuplicates) {
  for (const bool removesDuplicates : {false, true}) {
    WalkFixture f;
    f.compiler->Options().Set(Option::RemoveDominatedDuplicates, removesDuplicates);
    SCMachineInst* const stores[] = {f.Store(f.x), f.Store(f.y)};
    SCIfRegion* const region = CreateIfElseBefore(stores[0]);
    MachineBuilder::AtEnd(region->header)
        .EmitVoid(IfThBit1, MachineBuilder::AtEnd(f.entry).EmitMask(VCmpU32, f.x, f.y))
        ->SetKept();
    SCMachineInst* const left = MachineBuilder::AtEnd(region->header->GetSucc(0)).Emit(VAddU32, f.x, f.z);
    SCMachineInst* const right = MachineBuilder::AtEnd(region->header->GetSucc(1)).Emit(VSubU32, f.y, f.z);
    SCMachineInst* phis[2];
    for (u32 i = 0; i < 2; ++i) {
      phis[i] = EmitJoinPhi(region, left, right);
      stores[i]->SetSrc(2, phis[i]->GetDst());
    }
    f.RunWalk();
    EXPECT_TRUE(phis[0]->IsLinked());
    EXPECT_EQ(f.Stored(stores[0]), phis[0]);
    EXPECT_EQ(phis[1]->IsLinked(), !removesDuplicates);
    EXPECT_EQ(f.Stored(stores[1]), removesDuplicates ? phis[0] : phis[1]);
  }
}

// A phi whose value turns out to be a constant becomes a move of it, after the other phis of its block, which lead it:
// here the first phi of a loop's header, whose value on entry is 0 and on the way back a conversion of zeros, known
// only once the loop's blocks have been numbered.
TEST(Combiner, APhiThatBecomesAMoveFollowsThePhisOfItsBlock) {
  WalkFixture f;
  SCMachineInst* const zero = f.b.Emit(VMovB32, 0u);
  SCMachineInst* const store = f.Store(f.x);
  SCLoopRegion* const loop = CreateLoopBefore(store);
  MachineBuilder header = MachineBuilder::AtEnd(loop->header);
  SCMachineInst* const constant = header.Emit(Phi, zero, zero);
  SCMachineInst* const counter = header.Emit(Phi, f.x, f.x);
  MachineBuilder body = MachineBuilder::AtEnd(loop->header->succs[0]);
  constant->SetSrc(1, body.Emit(VCvtPkrtzF16F32, 0u, 0u)->GetDst());
  counter->SetSrc(1, body.Emit(VAddU32, counter, 1u)->GetDst());
  AtByteOffset(body.EmitVoid(BufferStoreDword, constant, 0, f.y, f.resource))->SetKept();
  SCIfRegion* const exitTest = CreateBreakIfInLoop(loop, loop->header->succs[0]);
  MachineBuilder::AtEnd(exitTest->header)
      .EmitVoid(IfThBit1, MachineBuilder::AtEnd(f.entry).EmitMask(VCmpU32, f.x, f.y))
      ->SetKept();
  store->SetSrc(2, counter->GetDst());
  f.RunWalk();
  EXPECT_FALSE(constant->IsLinked()) << PrintMachineIr(f.cfg);
  EXPECT_EQ(loop->header->GetFirstInst(), counter) << PrintMachineIr(f.cfg);
}

// A loop whose one break a known condition never takes is never left. Its exit, and the exit of the function that only
// the loop leads to, stay in the graph, empty, so that each region keeps its header and its exit.
TEST(Combiner, ALoopThatIsNeverLeftKeepsItsExitAndTheFunctionsExit) {
  WalkFixture f;
  SCMachineInst* const store = f.Store(f.x);
  SCLoopRegion* const loop = CreateLoopBefore(store);
  SCIfRegion* const exitTest = CreateBreakIfInLoop(loop, loop->header->succs[0]);
  MachineBuilder::AtEnd(exitTest->header).EmitVoid(IfThBit1, u64{0})->SetKept();
  ASSERT_TRUE(loop->exit->IsLoopExit() && f.exit->IsFunctionExit()) << PrintMachineIr(f.cfg);
  f.RunWalk();
  for (const SCRegion* region : {static_cast<const SCRegion*>(loop), static_cast<const SCRegion*>(f.function)}) {
    EXPECT_TRUE(region->header->IsLinked() && region->exit->IsLinked()) << PrintMachineIr(f.cfg);
  }
  EXPECT_TRUE(loop->exit->preds.empty());
  EXPECT_FALSE(store->IsLinked());
}

// Keys that read one value crowd one part of the table: it still finds each of them, tells apart keys whose hashes are
// equal, and after a clear holds nothing.
TEST(Combiner, TheTableOfValueKeysFindsEachKeyWhereManyReadOneValue) {
  WalkFixture f;
  SCArena& arena = f.compiler->PassArena();
  constexpr u32 kKeys = 3000;
  constexpr SCValueNumber kShared = 10;
  const auto makeKey = [&](u32 i, u64 hash) {
    SCValueKey* const key = arena.New<SCValueKey>();
    const std::span<SCSrcEntry> srcs = arena.NewSpan<SCSrcEntry>(2);
    srcs[0].number = kFirstConstantValue - SCValueNumber(i);
    srcs[1].number = kShared;
    key->srcs = key->ordered = srcs;
    key->latest = kShared;
    key->hash = hash;
    return key;
  };
  // Half the keys share their hash with a neighbour that reads another constant.
  const auto hashOf = [](u32 i) { return HashCombine(i / 2, 1); };
  SCValueKeyTable table(arena);
  std::vector<SCValueKey*> keys;
  for (u32 i = 0; i < kKeys; ++i) {
    keys.push_back(makeKey(i, hashOf(i)));
    ASSERT_EQ(table.Intern(keys.back()), keys.back()) << i;
  }
  EXPECT_EQ(table.size(), kKeys);
  for (u32 i = 0; i < kKeys; ++i) {
    SCValueKey* const equal = makeKey(i, hashOf(i));
    EXPECT_EQ(table.Find(equal), keys[i]) << i;
    EXPECT_EQ(table.Intern(equal), keys[i]) << i;
  }
  EXPECT_EQ(table.Find(makeKey(kKeys, hashOf(kKeys))), nullptr);
  table.Clear();
  EXPECT_EQ(table.Find(keys[0]), nullptr);
  EXPECT_EQ(table.Intern(keys[1]), keys[1]);
  EXPECT_EQ(table.Find(makeKey(1, hashOf(1))), keys[1]);

  // A few keys in a large table, which a clear empties key by key: one run of slots holds them all.
  SCValueKeyTable large(arena);
  large.Reserve(kKeys);
  for (u32 i = 0; i < 10; ++i) ASSERT_EQ(large.Intern(keys[i]), keys[i]) << i;
  large.Clear();
  for (u32 i = 0; i < 10; ++i) EXPECT_EQ(large.Find(keys[i]), nullptr) << i;
  for (u32 i = 5; i < 15; ++i) EXPECT_EQ(large.Intern(keys[i]), keys[i]) << i;
  EXPECT_EQ(large.Find(makeKey(12, hashOf(12))), keys[12]);
  EXPECT_EQ(large.size(), 10u);
}

// A select of a byte, read as two sign-extended bytes: the byte's top bit is not the sign.
TEST(Combiner, ASignExtendedReadOfAZeroExtendedByteKeepsItsValue) {
  for (const u32 generation : {13u, 15u}) {
    std::vector<u32> results[2];
    for (const bool walks : {false, true}) {
      LoweredProgram p(generation);
      if (!walks) {
        for (const Option option : kWalkOptions) p.compiler->Options().Clear(option);
      }
      SCMachineInst* const byte = p.b.Emit(VCndmaskB32, u64{0}, Part(p.x, 0, 1), p.y);
      p.Output(p.b.Emit(VAddU32, Part(byte, 0, 2, SrcExtension::Sign), 0x100));
      std::vector<Inputs> lanes;
      for (u64 i = 0; i < gpu::kWaveSize; ++i) lanes.push_back({i * 0x9E3779B97F4A7C15, i, 0});
      ASSERT_NO_FATAL_FAILURE(p.Execute(lanes));
      results[walks] = p.results;
    }
    EXPECT_EQ(results[0], results[1]) << "generation " << generation;
  }
}

// Every value of a program with folds for each rewrite, on the GPU with the walk passes and without them.
TEST(Combiner, ProgramsComputeTheSameWithTheWalkPassesAndWithout) {
  for (const u32 generation : {13u, 14u, 15u, 16u}) {
    std::vector<u32> results[2];
    for (const bool walks : {false, true}) {
      LoweredProgram p(generation);
      if (!walks) {
        for (const Option option : kWalkOptions) p.compiler->Options().Clear(option);
      }
      SCMachineInst* const byte = p.b.Emit(VAndB32, p.x, 0xFF);
      SCMachineInst* const twelveBits = p.b.Emit(VAndB32, p.y, 0xFFF);
      p.Output(p.b.Emit(VMulLoU32, byte, twelveBits));
      p.Output(p.b.Emit(VMulHiU32, byte, p.b.Emit(VAndB32, p.z, 0xFFFFF)));
      p.Output(p.b.Emit(VLshlrevB32, 3, p.b.Emit(VAddU32, p.x, 7)));
      p.Output(p.b.Emit(VMulLoU32, p.b.Emit(VAddU32, p.y, 0x10000), 0x1001));
      p.Output(p.b.Emit(VAddU32, p.b.Emit(VXorB32, p.x, p.y), p.b.Emit(VXorB32, p.y, p.x)));
      p.Output(p.b.Emit(VCndmaskB32, ~u64{0}, p.x, p.y));
      p.Output(p.b.Emit(VOrB32, p.b.Emit(SAddI32, 40, 2), p.b.Emit(VAndB32, p.z, 3)));
      SCMachineInst* const wide = p.b.Emit(VAddU32, p.b.Emit(VAndB32, p.x, 0xFFFFFFF0), 0x20);
      p.Output(p.b.Emit(VMulLoU32, wide, twelveBits));
      std::vector<Inputs> lanes;
      for (u64 i = 0; i < gpu::kWaveSize; ++i) lanes.push_back({i * 0x9E3779B97F4A7C15, ~i << 20 | i, i << 36 | 5});
      ASSERT_NO_FATAL_FAILURE(p.Execute(lanes));
      results[walks] = p.results;
    }
    EXPECT_EQ(results[0], results[1]) << "generation " << generation;
  }
}

// A select of a half is a dword whose upper half is zero. Its readers get that dword: those of the upper half, a merge
// that takes the whole dword, and a store of it.
TEST(Combiner, ASelectOfAHalfKeepsTheZerosAboveIt) {
  for (const u32 generation : {13u, 15u}) {
    LoweredProgram p(generation);
    SCMachineInst* const half = p.b.Emit(VCndmaskB32, u64{0}, Part(p.x, 0, 2), p.y);
    const u32 upper = p.Output(p.b.Emit(VAddU32, Part(half, 2, 2), 0x100));
    const u32 merged = p.Output(p.b.Emit(Merge, half, p.y));
    const u32 stored = p.Output(half);
    std::vector<Inputs> lanes;
    for (u64 i = 0; i < gpu::kWaveSize; ++i) lanes.push_back({i * 0x9E3779B97F4A7C15, i, 0});
    ASSERT_NO_FATAL_FAILURE(p.Execute(lanes));
    const auto result = [&](u32 output, u32 lane) { return p.results[output * gpu::kWaveSize + lane]; };
    for (u32 lane = 0; lane < gpu::kWaveSize; ++lane) {
      const u32 x = u32(lanes[lane][0]), y = u32(lanes[lane][1]);
      EXPECT_EQ(result(upper, lane), 0x100u) << "generation " << generation << ", lane " << lane;
      EXPECT_EQ(result(merged, lane), x & 0xFFFF) << "generation " << generation << ", lane " << lane;
      EXPECT_EQ(result(merged + 1, lane), y) << "generation " << generation << ", lane " << lane;
      EXPECT_EQ(result(stored, lane), x & 0xFFFF) << "generation " << generation << ", lane " << lane;
    }
  }
}

// Each reader of a half move of a part of a dword reads the half: a sum, a store, and a load, which takes its address
// from a whole register, and so from the half extracted where the move gives way to it, and from the half alone where
// the load becomes a scalar load of a uniform address.
TEST(Combiner, EachReaderOfAHalfMoveOfAPartOfADwordReadsTheHalf) {
  for (const u32 generation : {15u, 16u}) {  // Those that have the half move.
    for (const auto& [offset, scalar] : {std::pair{u16{0}, false}, {u16{2}, false}, {u16{0}, true}}) {
      LoweredProgram p(generation);
      const MachineSrc dword = scalar ? Lo(p.scalars[0]) : p.x;
      SCMachineInst* const half = p.b.EmitTo(MachineReg::NewVgpr(2), VMovB16, Part(dword, offset, 2));
      SCMachineInst* const load =
          AtByteOffset(p.b.EmitTo(MachineReg::NewVgpr(4), BufferLoadDword, half, 0, p.dataBuffer));
      load->Cast<SCMachineInstBuffer>().offen = true;
      const u32 loaded = p.Output(load);
      const u32 sum = p.Output(p.b.Emit(VAddU32, half, 0x10000));
      const u32 stored = p.Output(half);
      std::vector<u32> data(kHalfAddresses / 4);
      for (u32 i = 0; i < data.size(); ++i) data[i] = i | 0x5A000000;
      std::vector<Inputs> lanes;
      for (u64 i = 0; i < gpu::kWaveSize; ++i) lanes.push_back({(i * 4 + 8) << 16 | (i * 4 + 4), 0, 0});
      ASSERT_NO_FATAL_FAILURE(p.Execute(lanes, data));
      for (u32 lane = 0; lane < gpu::kWaveSize; ++lane) {
        const u32 value = u32(lanes[scalar ? 0 : lane][0]) >> 8 * offset & 0xFFFF;
        SCOPED_TRACE(testing::Message() << "generation " << generation << ", offset " << offset << ", scalar " << scalar
                                        << ", lane " << lane);
        EXPECT_EQ(p.Result(loaded, lane), data[value / 4]);
        EXPECT_EQ(p.Result(sum, lane), value + 0x10000);
        EXPECT_EQ(p.Result(stored, lane), value);
      }
    }
  }
}

// A merge of half moves of the two halves of a dword is the dword again. The merge copies whole dwords, so the moves,
// which would leave it a part that starts inside a dword, stay.
TEST(Combiner, AMergeOfHalfMovesOfTheHalvesOfADwordIsTheDword) {
  for (const u32 generation : {15u, 16u}) {
    LoweredProgram p(generation);
    SCMachineInst* const low = p.b.EmitTo(MachineReg::NewVgpr(2), VMovB16, Part(p.x, 0, 2));
    SCMachineInst* const high = p.b.EmitTo(MachineReg::NewVgpr(2), VMovB16, Part(p.x, 2, 2));
    const u32 merged = p.Output(p.b.Emit(Merge, low, high));
    std::vector<Inputs> lanes;
    for (u64 i = 0; i < gpu::kWaveSize; ++i) lanes.push_back({i * 0x9E3779B97F4A7C15, 0, 0});
    ASSERT_NO_FATAL_FAILURE(p.Execute(lanes));
    for (u32 lane = 0; lane < gpu::kWaveSize; ++lane) {
      EXPECT_EQ(p.Result(merged, lane), u32(lanes[lane][0])) << "generation " << generation << ", lane " << lane;
    }
  }
}

// A phi of known constants in registers of different arms is what its sources read, only where each reads the same
// bytes: here eight bytes from the second dword of four loaded from constant data, or all sixteen.
TEST(Combiner, APhiOfKnownConstantsIsTheBytesThatItsSourcesReadWhereTheyAgree) {
  struct Case {
    const char* name;
    u32 right[4];  // The left arm loads 1, 2, 3, 4.
    u16 offset, size;
    bool folds;
  };
  const Case cases[] = {
      {"the same middle dwords", {1, 2, 3, 8}, 4, 8, true},
      {"other middle dwords after the same first ones", {1, 2, 5, 4}, 4, 8, false},
      {"sixteen bytes that differ past the first eight", {1, 2, 3, 5}, 0, 16, false},
      {"the same sixteen bytes, which no move holds", {1, 2, 3, 4}, 0, 16, false},
  };
  for (const Case& c : cases) {
    const u32 data[] = {1, 2, 3, 4, c.right[0], c.right[1], c.right[2], c.right[3]};
    WalkFixture f;
    SCMachineInst* const constantData = f.UseConstantData(data);
    SCMachineInst* const stores[] = {f.Store(f.x), f.Store(f.y)};
    SCIfRegion* const region = CreateIfElseBefore(stores[0]);
    MachineBuilder::AtEnd(region->header)
        .EmitVoid(IfThBit1, MachineBuilder::AtEnd(f.entry).EmitMask(VCmpU32, f.x, f.y))
        ->SetKept();
    const auto load = [&](u32 arm, u32 index) {
      SCMachineInstBuffer& inst = MachineBuilder::AtEnd(region->header->GetSucc(arm))
                                      .Emit(BufferLoadDwordx4, index, 0, constantData)
                                      ->Cast<SCMachineInstBuffer>();
      inst.idxen = true;
      inst.offen = false;
      inst.stride = 16;
      return Part(&inst, c.offset, c.size);
    };
    SCMachineInst* const phi = EmitJoinPhi(region, load(0, 0), load(1, 1));
    for (u32 i = 0; i < 2; ++i) stores[i]->SetSrcPart(2, phi->GetDst(), 4 * i, 4);
    f.Combine();
    EXPECT_EQ(phi->IsLinked(), !c.folds) << c.name << PrintMachineIr(f.cfg);
    if (!c.folds) continue;
    for (u32 i = 0; i < 2; ++i) {
      const SCMachineOperand* const stored = f.StoredOperand(stores[i]);
      ASSERT_TRUE(stored->IsImmediate()) << c.name << PrintMachineIr(f.cfg);
      EXPECT_EQ(stored->Imm32(), data[c.offset / 4 + i]) << c.name << PrintMachineIr(f.cfg);
    }
  }
}
// Which phis of one value go, by the kind of their destination and by the arms that run. A virtual register, or a
// fixed VGPR whose value may be renamed, takes the value that every arm brings, an immediate as well as a register;
// where an arm that no lane runs brings another register, a copy of what the other arm brings takes the phi's place.
// A fixed register of another file stays.
TEST(Combiner, APhiOfOneValueGoesByItsDestinationAndTheArmsThatRun) {
  enum class Outcome { Forwarded, Copied, Kept };
  using Source = MachineSrc (*)(WalkFixture&);
  const Source five = [](WalkFixture&) { return MachineSrc(5u); };
  const Source six = [](WalkFixture&) { return MachineSrc(6u); };
  const Source x = [](WalkFixture& f) { return MachineSrc(f.x); };
  const Source y = [](WalkFixture& f) { return MachineSrc(f.y); };
  struct Case {
    const char* name;
    MachineReg dst;
    Source taken, other;  // The first arm, which a known condition takes, and the second.
    bool oneArm;
    Outcome outcome;
  };
  const Case cases[] = {
      {"a fixed VGPR of two immediates", MachineReg::Vgpr(3), five, five, false, Outcome::Forwarded},
      {"a fixed VGPR of one register", MachineReg::Vgpr(3), x, x, false, Outcome::Forwarded},
      {"a fixed VGPR of two registers", MachineReg::Vgpr(3), x, y, false, Outcome::Kept},
      {"a fixed VGPR of the register of the arm that runs", MachineReg::Vgpr(3), x, y, true, Outcome::Copied},
      {"a fixed VGPR of the immediate of the arm that runs", MachineReg::Vgpr(3), five, six, true, Outcome::Forwarded},
      {"a fixed SGPR of one register", MachineReg::Sgpr(3), x, x, false, Outcome::Kept},
      // The copy is a plain move of a virtual register, which goes in turn.
      {"a virtual register of the register of the arm that runs", MachineReg::NewVgpr(), x, y, true,
       Outcome::Forwarded},
  };
  for (const Case& c : cases) {
    WalkFixture f;
    SCMachineInst* const store = f.Store(f.x);
    SCIfRegion* const region = CreateIfElseBefore(store);
    const MachineSrc condition =
        c.oneArm ? MachineSrc(~u64{0}) : MachineSrc(MachineBuilder::AtEnd(f.entry).EmitMask(VCmpU32, f.x, f.y));
    MachineBuilder::AtEnd(region->header).EmitVoid(IfThBit1, condition)->SetKept();
    SCMachineInst* const phi = MachineBuilder::AtEnd(region->exit).EmitTo(c.dst, Phi, c.other(f), c.taken(f));
    store->SetSrc(2, phi->GetDst());
    SCMachineOperand* const value = c.taken(f).slot.operand;
    const SCMachineOperand* const dst = phi->GetDst(0);
    f.Combine();
    EXPECT_EQ(phi->IsLinked(), c.outcome == Outcome::Kept) << c.name << PrintMachineIr(f.cfg);
    const SCMachineInst* const first = region->exit->GetFirstInst();
    if (c.outcome == Outcome::Forwarded) {
      EXPECT_EQ(first, nullptr) << c.name << PrintMachineIr(f.cfg);
      const SCMachineOperand* const stored = f.StoredOperand(store);
      EXPECT_TRUE(value ? stored == value : stored->IsImmediate() && stored->Imm32() == 5)
          << c.name << PrintMachineIr(f.cfg);
    } else if (c.outcome == Outcome::Copied) {
      ASSERT_TRUE(first && first->Is(VMovB32)) << c.name << PrintMachineIr(f.cfg);
      EXPECT_EQ(first->GetDst(0), dst) << c.name;
      EXPECT_EQ(first->GetSrc(0), value) << c.name;
    }
  }
}

// A phi whose value number is a constant's is a move of that constant into its destination, of the destination's size,
// even where its sources are registers that hold the constant: here the first phi of a loop's header, which gets the
// constant on entry and from round the loop, and whose number the rounds over the loop find before its rewrites run.
// Where the generation has no move of that size, the phi's destination is known to hold the constant, and the phi goes
// as a phi of that one immediate.
TEST(Combiner, APhiOfOneConstantIsAMoveOfItOfItsSize) {
  struct Case {
    const char* name;
    u32 generation;
    MachineOp move;  // That of the entry and of the loop's body, or None for an immediate source.
    MachineReg dst;
    u64 value;
  };
  const Case cases[] = {
      {"a dword in registers", 15, VMovB32, MachineReg::NewVgpr(), 5},
      {"eight bytes in registers", 15, SMovB64, MachineReg::NewSgpr(8), u64{1} << 32 | 2},
      {"a half without a move of halves", 14, MachineOp::None, MachineReg::NewVgpr(2), 5},
  };
  for (const Case& c : cases) {
    WalkFixture f(c.generation);
    SCMachineInst* const store = f.Store(f.x);
    const u32 size = c.dst.size == 0 ? 4 : c.dst.size;
    const auto value = [&](MachineBuilder at) -> MachineSrc {
      if (c.move == MachineOp::None) return MachineSrc(c.value, size);
      SCMachineInst* const move = at.EmitTo(c.dst, c.move, MachineSrc(c.value, size));
      move->flags.Set(MachineInstFlag::NoCopyPropagation);  // So that the phi reads registers.
      return move;
    };
    const MachineSrc entering = value(MachineBuilder::AtEnd(f.entry));
    SCLoopRegion* const loop = CreateLoopBefore(store);
    SCMachineInst* const phi = MachineBuilder::AtEnd(loop->header).EmitTo(c.dst, Phi, entering, entering);
    SCMachineBlock* const body = loop->header->succs[0];
    const u32 back = loop->header->preds[0] == loop->footer ? 0 : 1;
    if (c.move == MachineOp::None) {
      phi->SetSrcImmediate(back, c.value, size);
    } else {
      phi->SetSrc(back, value(MachineBuilder::AtEnd(body)).slot.operand);
    }
    SCMachineOperand* const dst = phi->GetDst(0);
    // Each dword of the phi is read.
    std::vector<SCMachineInst*> readers;
    for (u32 at = 0; at < size; at += 4) {
      readers.push_back(AtByteOffset(MachineBuilder::AtEnd(body).EmitVoid(
          BufferStoreDword, f.x, 0, Part(dst, at, std::min(size - at, 4u)), f.resource)));
      readers.back()->SetKept();
    }
    MachineBuilder::AtEnd(CreateBreakIfInLoop(loop, body)->header)
        .EmitVoid(IfThBit1, MachineBuilder::AtEnd(f.entry).EmitMask(VCmpU32, f.x, f.y))
        ->SetKept();
    f.Combine();
    EXPECT_FALSE(phi->IsLinked()) << c.name << PrintMachineIr(f.cfg);
    // The move is a plain copy, which goes in turn: its readers take its immediate.
    for (u32 i = 0; i < readers.size(); ++i) {
      const SCMachineOperand* const read = f.StoredOperand(readers[i]);
      ASSERT_TRUE(read->IsImmediate()) << c.name << PrintMachineIr(f.cfg);
      EXPECT_EQ(read->Imm32(), u32(c.value >> 32 * i)) << c.name;
    }
    if (c.move != MachineOp::None) continue;
    const SCOperandAnnotation* const annotation = AnnotationOf(dst);
    ASSERT_TRUE(annotation && annotation->info && annotation->info->isConstant) << c.name;
    EXPECT_EQ(annotation->info->Constant64(), c.value) << c.name;
    EXPECT_EQ(annotation->info->size, size) << c.name;
  }
}

// A loop that always leaves in its first round never comes back round: its header's phi of a virtual register is what
// it enters with, while one of a fixed VGPR stays, since a copy there would be made again at each round.
TEST(Combiner, AHeaderPhiOfALoopThatIsNeverGoneRoundIsItsEntryValueUnlessItsRegisterIsFixed) {
  for (const MachineReg dst : {MachineReg::NewVgpr(), MachineReg::Vgpr(3)}) {
    WalkFixture f;
    SCMachineInst* const store = f.Store(f.x);
    SCLoopRegion* const loop = CreateLoopBefore(store);
    SCMachineInst* const phi = MachineBuilder::AtEnd(loop->header).EmitTo(dst, Phi, f.x, f.x);
    SCMachineBlock* const body = loop->header->succs[0];
    phi->SetSrc(loop->header->preds[0] == loop->footer ? 0 : 1, f.y->GetDst());
    SCMachineInst* const reader =
        AtByteOffset(MachineBuilder::AtEnd(body).EmitVoid(BufferStoreDword, f.x, 0, phi, f.resource));
    reader->SetKept();
    MachineBuilder::AtEnd(CreateBreakIfInLoop(loop, body)->header).EmitVoid(IfThBit1, ~u64{0})->SetKept();
    f.Combine();
    const bool fixed = dst.kind == OperandKind::Vgpr;
    EXPECT_EQ(phi->IsLinked(), fixed) << PrintMachineIr(f.cfg);
    if (!fixed) {
      EXPECT_EQ(f.StoredOperand(reader), f.x->GetDst()) << PrintMachineIr(f.cfg);
    }
  }
}

// Which keys of one block share a number, visited one by one in the valid table: every order of the sources of a
// symmetric opcode of three; not two results of instructions without sources, nor two computations of what a call or
// the function's arguments give, nor two returns of what is not numbered yet; not two LDS reads that differ only in
// their offset. An immediate is numbered as the constant of its bits, its slot's size and its opcode's operand type.
TEST(Combiner, WhichKeysOfOneBlockShareANumber) {
  WalkFixture f;
  SCMachineInst* const arguments = f.b.EmitTo(MachineReg::NewVgpr(), InitArgs);
  std::vector<SCMachineInst*> max3;
  std::array<SCMachineInst*, 3> order = {f.x, f.y, f.z};
  std::ranges::sort(order);
  do {
    max3.push_back(f.b.Emit(VMax3I32, order[0], order[1], order[2]));
  } while (std::ranges::next_permutation(order).found);
  SCMachineInst* const counters[] = {f.b.EmitTo(MachineReg::NewSgpr(8), SGetpcB64),
                                     f.b.EmitTo(MachineReg::NewSgpr(8), SGetpcB64)};
  SCMachineInst* const fromArguments[] = {f.b.Emit(VAddU32, arguments, 1u), f.b.Emit(VAddU32, arguments, 1u)};
  // What a return reads of a value that is not numbered yet is a value of its own each time.
  SCMachineInst* returns[4];
  for (SCMachineInst*& inst : returns) inst = f.b.Emit(Callrtn, f.x);
  SCMachineInst* const later = f.b.Emit(VAddU32, f.x, 7u);
  for (SCMachineInst* inst : {returns[2], returns[3]}) inst->SetSrc(0, later->GetDst());
  SCMachineInst* reads[3];
  for (u32 i = 0; i < 3; ++i) {
    reads[i] = f.b.Emit(DsReadB32, f.address);
    reads[i]->Cast<SCMachineInstDs>().offset0 = i == 2 ? 4 : 0;
  }
  SCMachineInst* const addU32 = f.b.Emit(VAddU32, f.x, 5u);
  SCMachineInst* const subU32 = f.b.Emit(VSubU32, f.x, 5u);
  SCMachineInst* const addF32 = f.b.Emit(VAddF32, f.x, 5u);
  // The scalar opcode reads eight bytes of its immediate, the vector ones four; all three read bits.
  SCMachineInst* const andB32 = f.b.Emit(VAndB32, f.x, 5u);
  SCMachineInst* const orB32 = f.b.Emit(VOrB32, f.x, 5u);
  SCMachineInst* const andB64 =
      f.b.EmitTo(MachineReg::NewSgpr(8), SAndB64, f.Input(MachineReg::NewSgpr(8)), MachineSrc(u64{5}));
  EXPECT_EQ(f.compiler->Try([&] {
    SCPeepholeCombiner combiner(f.cfg, false);
    combiner.SelectValidTable();
    for (SCMachineInst* inst : f.entry->Insts()) combiner.InitAnnotations(inst);
    for (SCMachineInst* inst : f.entry->Insts()) combiner.VisitInst(inst);
    const auto number = [](const SCMachineInst* inst) { return GetDstValueKey(inst)->number; };
    for (const SCMachineInst* inst : max3) EXPECT_EQ(number(inst), number(max3[0])) << PrintMachineInst(inst);
    EXPECT_NE(number(counters[1]), number(counters[0]));
    EXPECT_NE(number(fromArguments[1]), number(fromArguments[0]));
    EXPECT_EQ(number(returns[1]), number(returns[0]));
    EXPECT_NE(number(returns[3]), number(returns[2]));
    EXPECT_EQ(number(reads[1]), number(reads[0]));
    EXPECT_NE(number(reads[2]), number(reads[0]));
    const auto immediate = [](const SCMachineInst* inst) { return GetDstValueKey(inst)->srcs[1].number; };
    EXPECT_TRUE(IsConstantNumber(immediate(addU32)));
    EXPECT_EQ(immediate(subU32), immediate(addU32));
    EXPECT_NE(immediate(addF32), immediate(addU32));
    EXPECT_EQ(immediate(orB32), immediate(andB32));
    EXPECT_NE(immediate(andB64), immediate(andB32));
  }),
            SCError::None)
      << f.compiler->LastFailure();
}

// A phi is not the value of an equal phi of another block, even of the same sources. Of keys that are equal but not
// one value, the later is the one that is found: so a phi takes the number of an equal one of its own block, though an
// equal phi of another block came before them both.
TEST(Combiner, APhiTakesTheNumberOfTheLastEqualPhiOfItsBlock) {
  WalkFixture f;
  SCMachineInst* const stores[] = {f.Store(f.x), f.Store(f.y)};
  SCIfRegion* const regions[] = {CreateIfElseBefore(stores[0]), CreateIfElseBefore(stores[1])};
  for (SCIfRegion* const region : regions) {
    MachineBuilder::AtEnd(region->header)
        .EmitVoid(IfThBit1, MachineBuilder::AtEnd(f.entry).EmitMask(VCmpU32, f.x, f.y))
        ->SetKept();
  }
  SCMachineInst* const first = EmitJoinPhi(regions[0], f.x, f.y);
  SCMachineInst* const second = EmitJoinPhi(regions[1], f.x, f.y);
  SCMachineInst* const third = EmitJoinPhi(regions[1], f.x, f.y);
  stores[0]->SetSrc(2, first->GetDst());
  stores[1]->SetSrc(2, MachineBuilder::Before(stores[1]).Emit(VAddU32, second, third)->GetDst());
  f.Combine();
  const auto number = [](const SCMachineInst* inst) { return GetDstValueKey(inst)->number; };
  EXPECT_NE(number(second), number(first)) << PrintMachineIr(f.cfg);
  EXPECT_EQ(number(third), number(second)) << PrintMachineIr(f.cfg);
}

// A phi whose sources are all yet to be numbered is pending, and a number that follows a pending one is no change;
// another number that follows a number is. No rewrite runs in an optimistic round: a select on a known condition goes
// only in the valid table.
TEST(Combiner, PendingNumbersChangeNothingAndOptimisticRoundsRewriteNothing) {
  WalkFixture f;
  SCMachineInst* const phi = f.b.Emit(Phi, f.x, f.x);
  SCMachineInst* const values[] = {f.b.Emit(VAddU32, f.x, 1u), f.b.Emit(VAddU32, f.x, 2u), f.b.Emit(VAddU32, f.x, 3u)};
  const auto join = [&](const SCMachineInst* value) {
    for (u32 i = 0; i < 2; ++i) phi->SetSrc(i, value->GetDst());
  };
  join(values[0]);
  SCMachineInst* const select = f.b.Emit(VCndmaskB32, MachineSrc(u64{0}), f.x, f.y);
  EXPECT_EQ(f.compiler->Try([&] {
    SCPeepholeCombiner combiner(f.cfg, false);
    combiner.SelectValidTable();
    for (SCMachineInst* inst : f.entry->Insts()) combiner.InitAnnotations(inst);
    for (SCMachineInst* inst : {f.address, f.resource, f.x, f.y, f.z}) combiner.VisitInst(inst);
    const auto number = [](const SCMachineInst* inst) { return GetDstValueKey(inst)->number; };
    EXPECT_TRUE(combiner.VisitInst(phi));  // Its first number.
    EXPECT_EQ(number(phi), kPendingValue);
    for (SCMachineInst* value : {values[0], values[1]}) combiner.VisitInst(value);
    EXPECT_FALSE(combiner.VisitInst(phi));
    EXPECT_EQ(number(phi), number(values[0]));
    join(values[1]);
    EXPECT_TRUE(combiner.VisitInst(phi));
    EXPECT_EQ(number(phi), number(values[1]));
    join(values[2]);  // Not numbered yet.
    EXPECT_FALSE(combiner.VisitInst(phi));
    EXPECT_EQ(number(phi), kPendingValue);

    combiner.CreateOptimisticTable();
    combiner.SelectOptimisticTable();
    EXPECT_FALSE(combiner.TryRewrites(select));
    EXPECT_TRUE(select->IsLinked());
    combiner.SelectValidTable();
    EXPECT_TRUE(combiner.TryRewrites(select));
    EXPECT_FALSE(select->IsLinked());
  }),
            SCError::None)
      << f.compiler->LastFailure();
}

}  // namespace
}  // namespace qor::test
