// The answers of the earlier generations' target, by generation, stage and client state.
#include <gtest/gtest.h>

#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/pipeline/hand_over.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using test::TestCompiler;

// An attempt of `generation` whose client state block has the given words.
struct ClassicCompile {
  // Client words go in before Restart, and CreateShaderUnit comes last, so that the target's reset
  // already sees them; the wave granules, for example, are worked out from the wave size at that
  // moment. A test that changes a word later has to call ResetForCompile itself wherever the
  // answer is taken at reset.
  explicit ClassicCompile(u32 generation, SCStage stage = SCStage::Vertex,
                          std::initializer_list<std::pair<SCClientStateWord, u32>> words = {})
      : compiler(generation, stage) {
    // The enumerator's value is the index into the client state block. Words that are not listed
    // keep what TestCompiler put there.
    for (const auto& [word, value] : words) compiler.clientState[u32(word)] = value;
    compiler.Restart(stage);
    CreateShaderUnit(compiler);  // Which resets the target.
  }
  // For a generation outside 1 to 6 this fails the compile, so a test of a later chip must go
  // through Unit() or the compiler instead. The constructor doesn't call it, which lets
  // ClassicCompile be built for generation 14 too.
  SCTargetClassic& Target() { return compiler->ClassicTarget(); }
  SCShaderUnit& Unit() { return compiler->Unit(); }

  // Owns everything that Target() and Unit() refer to, so their references end with this object.
  TestCompiler compiler;
};

// Some columns stand for more than one getter: family6 also checks PairsConstantReads, featureA
// also HasClassicFeatureD, and featureF also HasFeatureP. If one of a pair comes to differ on some
// generation, it needs a column of its own.
TEST(ClassicTarget, GenerationAnswers) {
  struct Row {
    u32 generation;
    // Each flag marks a range rather than a single chip: notOldest holds from generation 3 on, and
    // notFamily4 holds for 1 to 3, so it is false on 5 and 6 as well as on 4.
    bool notOldest, notFamily4, family6, featureA, groups, paramIndices, featureC, featureF;
    u32 extraRegisters, scratch;
  };
  const Row rows[] = {
      {1, false, true, false, true, false, false, true, false, 0, 0},
      {2, false, true, false, true, false, false, true, false, 0, 0},
      {3, true, true, false, true, false, false, true, false, 0, 0},
      {4, true, false, false, true, false, false, true, false, 0, 0},
      {5, true, false, false, false, true, true, false, true, 128, 4096},
      {6, true, false, true, false, true, true, false, true, 128, 4096},
  };
  for (const Row& row : rows) {
    ClassicCompile compile(row.generation);
    const SCTargetClassic& target = compile.Target();
    SCOPED_TRACE(row.generation);
    EXPECT_EQ(target.IsNotOldestFamily(), row.notOldest);
    EXPECT_EQ(target.IsNotFamily4(), row.notFamily4);
    EXPECT_EQ(target.IsFamily6(), row.family6);
    EXPECT_EQ(target.PairsConstantReads(), row.family6);
    EXPECT_EQ(target.HasClassicFeatureA(), row.featureA);
    EXPECT_EQ(target.HasClassicFeatureD(), row.featureA);
    EXPECT_EQ(target.UsesInstructionGroups(), row.groups);
    EXPECT_EQ(target.UsesParamIndices(), row.paramIndices);
    EXPECT_EQ(target.HasClassicFeatureC(), row.featureC);
    EXPECT_EQ(target.HasFeatureF(), row.featureF);
    EXPECT_EQ(target.HasFeatureP(), row.featureF);
    EXPECT_EQ(target.GetExtraRegisterLimit(), row.extraRegisters);
    EXPECT_EQ(target.GetScratchLimit(), row.scratch);
    // From generation 5 on the angle is multiplied by 2 pi, so 0.5 becomes 3.14159274; the earlier
    // ones get it back unchanged.
    EXPECT_FLOAT_EQ(target.ScaleAngle(0.5f), row.generation >= 5 ? 3.14159274f : 0.5f);
  }
}

// The compiler adds feature bits by generation: 8 on generations 2 and 3, 4 and 16 from generation 4 on.
TEST(ClassicTarget, FeatureBitsByGeneration) {
  struct Row {
    u32 generation;
    // The sum of the bits: 0x03 is there on every generation, 0x03 + 8 gives 0x0B on 2 and 3, and
    // 0x03 + 4 + 16 gives 0x17 from 4 on, where the 8 is gone again.
    u32 features;
    IrOp outputOpcode;
    bool transOutputTakesX, reloadsPerChannel;
  };
  const Row rows[] = {
      {1, 0x03, IrOp::Op189, false, false}, {2, 0x0B, IrOp::Op189, true, false}, {3, 0x0B, IrOp::Op189, true, false},
      {4, 0x17, IrOp::Op190, false, true},  {5, 0x17, IrOp::Op190, false, true}, {6, 0x17, IrOp::Op190, false, true},
  };
  for (const Row& row : rows) {
    ClassicCompile compile(row.generation);
    const SCTargetClassic& target = compile.Target();
    SCOPED_TRACE(row.generation);
    EXPECT_EQ(target.featureFlags, row.features);
    EXPECT_EQ(target.GetOutputOpcode(), row.outputOpcode);
    EXPECT_EQ(target.GroupSettings().transOutputTakesX, row.transOutputTakesX);
    EXPECT_EQ(target.ReloadsPerChannel(), row.reloadsPerChannel);
  }
}

// Generations 2 to 4 give their shifts the flags 0x411C of one value in every channel; generation 1 and the later ones
// keep the shared table's.
TEST(ClassicTarget, TheShiftsOfGenerationsTwoToFourComputeOneValue) {
  constexpr u32 kShiftFlags = 0x411C;
  for (u32 generation = 1; generation <= 6; ++generation) {
    SCOPED_TRACE(generation);
    ClassicCompile compile(generation);
    for (const IrOp op : {IrOp::IShr, IrOp::UShr, IrOp::Shl}) {
      const u32 flags = compile.Target().OpcodeEntry(op).flags.Bits();
      // Generations 1 and 5 lie just outside the range on either side, so a range that is one too
      // wide fails here.
      EXPECT_EQ(flags, generation >= 2 && generation <= 4 ? kShiftFlags : TargetInfoOf(op).flags.Bits());
    }
    // Addition stands for the opcodes that are not overridden: its entry must equal the shared
    // table's on all six generations, also where the shifts differ.
    EXPECT_EQ(compile.Target().OpcodeEntry(IrOp::IAdd).flags, TargetInfoOf(IrOp::IAdd).flags);
  }
}

TEST(ClassicTarget, NoTargetOutsideTheEarlierGenerations) {
  TestCompiler compiler(14);
  // Try runs the lambda and returns the error that ended it, or SCError::None when it ran through,
  // so a refused question can be checked without ending the test.
  EXPECT_EQ(compiler->Try([&] { compiler->ClassicTarget(); }), SCError::UnsupportedGeneration);
}

// What the translation and the unit ask of a target reaches this one, and what it has no answer for fails the compile.
TEST(ClassicTarget, AnswersTheSharedQuestions) {
  // The two ends of the supported range, since the answers below must not depend on the
  // generation.
  for (const u32 generation : {1u, 6u}) {
    SCOPED_TRACE(generation);
    ClassicCompile compile(generation);
    SCTargetBase& shared = compile.Unit().StageTarget();
    // The unit must hold the very same object, seen through its base class; the cast makes both
    // sides the same pointer type before the addresses are compared.
    ASSERT_EQ(&shared, static_cast<SCTargetBase*>(&compile.Target()));
    EXPECT_EQ(shared.GetOutputDefOpcode(), IrOp::Export);
    EXPECT_TRUE(shared.RunsAsHardwareVertexStage());
    // The three calls that hand out registers draw on one cursor, so they give 2, 3 and 4 in this
    // order. Moving or adding a call between them shifts the numbers that follow.
    EXPECT_EQ(shared.AllocateConstRegister(), 2);
    EXPECT_EQ(compile.Target().SelectLiteralVariant(RegType::IntLiteral, 0, 0, false), 3);
    EXPECT_EQ(shared.TryAllocateConstRegister(), 4);
    // Comparing the addresses shows that ColorWrites is a view of the target's paramInsts and not
    // a copy, so what is written through one is seen through the other.
    EXPECT_EQ(shared.ColorWrites().data(), compile.Target().state.paramInsts.data());
    SCCompiler& compiler = *compile.compiler;
    EXPECT_EQ(compiler.Try([&] { shared.GetFloatConstBuffer(); }), SCError::UnsupportedGeneration);
    EXPECT_EQ(compiler.Try([&] { shared.LocateSystemValue(RegType::Temp, 0); }), SCError::UnsupportedGeneration);
    EXPECT_EQ(shared.GetFirstPixelInputRegister(), 0);
    EXPECT_FALSE(shared.UsesDescriptorOperands());
    // Inputs come interpolated at their declared place; evaluating one elsewhere is not built.
    EXPECT_EQ(compiler.Try([&] { shared.InterpolateInputs(); }), SCError::None);
    // The instruction has to be added after the successful call above: the same question is asked
    // twice, and the evaluation in the entry block is the one thing that turns success into a
    // refusal.
    SCInst* const evaluation = SCCreateInst(compile.Unit(), IrOp::EvalCentroid);
    compile.Unit().Entry()->AppendInst(evaluation);
    EXPECT_EQ(compiler.Try([&] { shared.InterpolateInputs(); }), SCError::UnsupportedGeneration);
  }
  // On a later generation the unit answers through the compiler's other target, which is reached
  // by Target() and not by ClassicTarget().
  ClassicCompile later(14);
  EXPECT_EQ(&later.Unit().StageTarget(), static_cast<SCTargetBase*>(&later.compiler->Target()));
}

// The first table pairs a stage with a mode word, the second part gives many words distinct
// values, so that a getter reading its neighbour's word shows up as a wrong number.
TEST(ClassicTarget, StateWordsAndStageModes) {
  using enum SCClientStateWord;
  struct Row {
    SCStage stage;
    SCClientStateWord word;
    u32 value;
    // A mode word counts for its own stage alone: VertexStateMode 1 sets vertexA on a vertex
    // shader and does nothing on a pixel shader. That same mode takes the vertex shader off the
    // hardware vertex stage and turns its output opcode from Export into RingWrite.
    bool vertexA, vertexB, domainB, pixelA, hardwareVertex;
    IrOp outputDef;
  };
  const Row rows[] = {
      {SCStage::Vertex, VertexStateMode, 0, false, false, false, false, true, IrOp::Export},
      {SCStage::Vertex, VertexStateMode, 1, true, false, false, false, false, IrOp::RingWrite},
      {SCStage::Vertex, VertexStateMode, 2, false, true, false, false, true, IrOp::Export},
      {SCStage::Pixel, VertexStateMode, 1, false, false, false, false, false, IrOp::Export},
      {SCStage::Domain, DomainStateMode, 2, false, false, true, false, true, IrOp::Export},
      {SCStage::Vertex, DomainStateMode, 2, false, false, false, false, true, IrOp::Export},
      {SCStage::Pixel, PixelStateMode, 1, false, false, false, true, false, IrOp::Export},
      {SCStage::Pixel, PixelStateMode, 2, false, false, false, false, false, IrOp::Export},
      {SCStage::Geometry, PixelStateMode, 0, false, false, false, false, false, IrOp::Export},
  };
  for (const Row& row : rows) {
    ClassicCompile compile(1, row.stage, {{row.word, row.value}});
    const SCTargetClassic& target = compile.Target();
    SCOPED_TRACE(testing::Message() << "stage " << ToUnderlying(row.stage) << " word " << u32(row.word) << " = "
                                    << row.value);
    EXPECT_EQ(target.IsVertexStateModeA(), row.vertexA);
    EXPECT_EQ(target.IsVertexStateModeB(), row.vertexB);
    EXPECT_EQ(target.IsDomainStateModeB(), row.domainB);
    EXPECT_EQ(target.IsPixelStateModeA(), row.pixelA);
    EXPECT_EQ(target.RunsAsHardwareVertexStage(), row.hardwareVertex);
    EXPECT_EQ(target.GetOutputDefOpcode(), row.outputDef);
  }

  ClassicCompile compile(6, SCStage::Vertex,
                         {{SampleInfoConstBuffer, 11},
                          {SamplePositionConstBuffer, 12},
                          {ClampConstBuffer, 13},
                          {AddressLimitConstBuffer, 14},
                          {Word2696, 15},
                          {Word2697, 16},
                          {Word2698, 17},
                          {ReservedRegisters, 5},
                          {Word28, 3},
                          {Word2595, 7},
                          {Word2596, 1},
                          {HardwareStage, 9},
                          {Word2602, 21},
                          {Word2605, 22}});
  const SCTargetClassic& target = compile.Target();
  EXPECT_EQ(target.GetSampleInfoConstBuffer(), 11u);
  // No word given above holds 128; the vector is the same whatever buffer the client names.
  EXPECT_EQ(target.GetSampleInfoVector(), 128u);
  EXPECT_EQ(target.GetSamplePositionConstBuffer(), 12u);
  EXPECT_EQ(target.GetClampConstBuffer(), 13u);
  EXPECT_EQ(target.GetAddressLimitConstBuffer(), 14u);
  EXPECT_EQ(target.GetInputRegisterE(), 15u);
  EXPECT_EQ(target.GetInputRegisterF(), 16u);
  EXPECT_EQ(target.GetInputRegisterG(), 17u);
  EXPECT_EQ(target.GetReservedRegistersA(), 5u);
  // The limit includes the 5 reserved registers. The unit sizes freeRegisters by it, so a limit
  // that left them out would make its vectors too short to index a reserved register.
  EXPECT_EQ(target.GetRegisterFileLimit(), 135u);
  EXPECT_EQ(compile.Unit().freeRegisters.size(), 135u) << "the unit's register vectors span the reserved registers";
  // The word holds 3, so the flag does not require the value 1.
  EXPECT_TRUE(target.HasStateFlag28());
  EXPECT_EQ(target.GetStateWord2595(), 7u);
  EXPECT_TRUE(target.HasStateFlag2596());
  EXPECT_FALSE(target.HasStateFlag2594());
  // The getter named after word 23 reads the HardwareStage word, which was set to 9.
  EXPECT_EQ(target.GetStateWord23(), 9u);
  EXPECT_EQ(target.GetStateWord2602(), 21u);
  EXPECT_EQ(target.GetStateWord2605(), 22u);
  // The test sets no wave size, so this is the size a compile has when nothing else is asked for.
  EXPECT_EQ(target.GetWaveSize(), 64u);
}

// The rows are written after the compile was set up and no reset follows, so these getters must
// read the client's block at each call rather than keep a copy from the reset.
TEST(ClassicTarget, StateRowsPastTheCountReadAsZero) {
  ClassicCompile compile(1);
  std::vector<u32>& block = compile.compiler.clientState;
  const auto row = [&](u32 k, SCClientStateRow values) {
    // Rows lie one after another, kClientStateRowWords apart, each with its key first and its
    // values right behind it.
    const u32 first = u32(SCClientStateWord::FirstStateRow) + k * kClientStateRowWords;
    block[first] = values.key;
    std::ranges::copy(values.values, block.begin() + first + 1);
  };
  row(0, {7, {1, 2, 3, 4}});
  row(1, {9, {5, 6, 7, 8}});
  row(2, {11, {9, 9, 9, 9}});  // Beyond the count.
  // With a count of 2, rows 0 and 1 are valid. Row 2 is filled all the same, so a zero read from
  // it below can come from the count check alone and not from an empty block.
  block[u32(SCClientStateWord::NumStateRows)] = 2;
  for (u32 k = 0; k < 4; ++k) block[u32(SCClientStateWord::StateArray) + k] = 40 + k;

  const SCTargetClassic& target = compile.Target();
  EXPECT_EQ(target.GetNumStateRows(), 2u);
  EXPECT_EQ(target.GetStateRowKey(1), 9u);
  EXPECT_EQ(target.GetStateRowValue(0, 0), 1u);
  EXPECT_EQ(target.GetStateRowValue(1, 1), 6u);
  EXPECT_EQ(target.GetStateRowValue(1, 2), 7u);
  EXPECT_EQ(target.GetStateRowValue(0, 3), 4u);
  EXPECT_EQ(target.GetStateRowKey(2), 0u);
  EXPECT_EQ(target.GetStateRowValue(2, 0), 0u);
  EXPECT_TRUE(target.HasStateRowKey(7));
  // The search by key obeys the count as well: key 11 is in the block, but in row 2.
  EXPECT_FALSE(target.HasStateRowKey(11));
  EXPECT_EQ(target.GetStateArrayWord(3), 43u);

  // A count beyond the table stops at its end.
  block[u32(SCClientStateWord::NumStateRows)] = kMaxClientStateRows + 5;
  // The index equals the table's size and is below the stored count, so without the second bound
  // this would read the words that follow the table.
  EXPECT_EQ(target.GetStateRowKey(kMaxClientStateRows), 0u);
  EXPECT_FALSE(target.HasStateRowKey(1234));
}

TEST(ClassicTarget, ParamLimitByFamilyAndWaveSize) {
  struct Row {
    u32 generation, waveSize;
    i32 limit;
  };
  // The limit does not grow with the generation: at wave size 64, generation 5 gets 40 while both
  // 1 and 6 get 38. Smaller waves raise it, from 40 to 64 on generation 5 when the size goes from
  // 64 to 16.
  const Row rows[] = {{5, 64, 40}, {1, 64, 38}, {6, 64, 38}, {5, 16, 64}, {3, 32, 44}};
  for (const Row& row : rows) {
    ClassicCompile compile(row.generation, SCStage::Vertex, {{SCClientStateWord::WaveSize, row.waveSize}});
    EXPECT_EQ(compile.Target().GetParamLimit(), row.limit) << row.generation << " " << row.waveSize;
  }
}

TEST(ClassicTarget, ResetSetsGranulesByWaveSize) {
  struct Row {
    u32 waveSize, param, fifth;
  };
  // The param granule halves at wave size 64, and the fifth derived one doubles at 16, so each of
  // the three sizes gives a different pair.
  const Row rows[] = {{16, 8, 2}, {32, 8, 1}, {64, 4, 1}};
  for (const Row& row : rows) {
    ClassicCompile compile(2, SCStage::Pixel, {{SCClientStateWord::WaveSize, row.waveSize}});
    const SCWaveGranules& granules = compile.Target().granules;
    EXPECT_EQ(granules.param, row.param);
    // The second and third derived granules repeat the param granule; the first and fourth are 1
    // and 2 at every size tested.
    EXPECT_EQ(granules.derived, (std::array<u32, 5>{1, row.param, row.param, 2, row.fifth}));
    EXPECT_EQ(granules.word, 2u);
  }

  // Another wave size keeps the granules of the compile before.
  ClassicCompile compile(2, SCStage::Pixel, {{SCClientStateWord::WaveSize, 32}});
  compile.compiler.clientState[u32(SCClientStateWord::WaveSize)] = 48;
  // The size 48 matches none of the three cases, so the reset leaves the values from size 32: 8
  // for param, which tells them from those of 64, and 1 for the fifth, which tells them from those
  // of 16.
  compile.Target().ResetForCompile();
  EXPECT_EQ(compile.Target().granules.param, 8u);
  EXPECT_EQ(compile.Target().granules.derived[4], 1u);
}

// These answers are state that the target gathers during a compile, so the steps build on each
// other and the final reset must clear what the earlier ones left.
TEST(ClassicTarget, StageStateAnswers) {
  ClassicCompile compile(1, SCStage::Domain);
  SCTargetClassic& target = compile.Target();
  EXPECT_EQ(target.GetNumOutputs(), 0u);
  // The field holds the highest index and not a count: -1 means no output, and 4 means outputs 0
  // to 4, which makes five.
  target.state.maxOutputIndex = 4;
  EXPECT_EQ(target.GetNumOutputs(), 5u);

  EXPECT_TRUE(target.PopQueueBit());  // An empty queue.
  // Bits leave from the low end, and the answer is true when the bit was clear. So 0b101 answers
  // false, true, false and ends at 0, from where each further call would answer true like the
  // empty queue above.
  target.state.gsWordB = 0b101;
  EXPECT_FALSE(target.PopQueueBit());
  EXPECT_TRUE(target.PopQueueBit());
  EXPECT_FALSE(target.PopQueueBit());
  EXPECT_EQ(target.state.gsWordB, 0u);

  target.MarkSlotUsed(3);
  target.MarkSlotUsed(31);
  // The mask has 32 bits, so slots from 32 on are ignored. They must be tested before the shift,
  // or 32 could wrap round and mark slot 0. What remains is bit 3 and bit 31, 0x80000008.
  target.MarkSlotUsed(32);
  target.MarkSlotUsed(1000);
  EXPECT_EQ(target.SlotUseMask(), 0x80000008u);

  EXPECT_FALSE(target.GetStageFeatureFlag());
  // Asking for the swizzle also sets the stage feature flag, which is why the flag is read before
  // and after. The getter can't be called just to look without changing the state.
  EXPECT_EQ(target.GetComponentSwizzleA(), kWWWW);
  EXPECT_TRUE(target.GetStageFeatureFlag());

  target.ResetForCompile();
  EXPECT_EQ(target.SlotUseMask(), 0u);
  EXPECT_FALSE(target.GetStageFeatureFlag());
  // Back to -1, so that GetNumOutputs is 0 again for the next compile.
  EXPECT_EQ(target.state.maxOutputIndex, -1);
}

// The client says which slots it leaves free for each kind of literal; each compile hands them out again from the
// first.
TEST(ClassicTarget, InternalSlotsComeFromTheClientsFreeOnes) {
  ClassicCompile compile(1);
  SCTargetClassic& target = compile.Target();
  // Index 1 is the set for integer literals: eight words of 32 bits, one bit to a slot. Bits 1 and
  // 3 of the first word are slots 1 and 3, and bit 31 of the last is 7 * 32 + 31 = 255. The reset
  // below is needed because the constructor's reset ran before this set was filled in.
  compile.compiler.input.freeLiteralSlots[1] = {0b1010, 0, 0, 0, 0, 0, 0, 1u << 31};
  target.ResetForCompile();

  EXPECT_EQ(target.AllocateInternalSlot(RegType::IntLiteral, 7, false), 1);
  EXPECT_EQ(target.AllocateInternalSlot(RegType::IntLiteral, 7, false), 3);
  // The search has to step over the rest of the first word and six empty words to reach this slot.
  EXPECT_EQ(target.AllocateInternalSlot(RegType::IntLiteral, 7, false), 255);
  // The last argument chooses how running out is reported: true returns -1, false fails the
  // compile with OutOfLiteralRegisters, as the boolean literal shows further down.
  EXPECT_EQ(target.AllocateInternalSlot(RegType::IntLiteral, 7, true), -1);
  EXPECT_EQ(target.AllocateInternalSlot(RegType::IntLiteral, 7, true), -1);  // At once, once none is left.

  // The other kinds have none free; a register type that is not a literal keeps its detail.
  EXPECT_EQ(target.AllocateInternalSlot(RegType::Literal, 7, true), -1);
  EXPECT_EQ(target.AllocateInternalSlot(RegType::Temp, 7, false), 7);
  EXPECT_EQ(compile.compiler->Try([&] { target.AllocateInternalSlot(RegType::BoolLiteral, 7, false); }),
            SCError::OutOfLiteralRegisters);
  // The detail passed in, here 7, ends up in the failure's text, so the message tells which
  // literal found no slot.
  EXPECT_EQ(compile.compiler->LastFailure(), "OutOfLiteralRegisters: 7");

  target.ResetForCompile();
  EXPECT_EQ(target.AllocateInternalSlot(RegType::IntLiteral, 7, false), 1);
}

TEST(ClassicTarget, SystemValuesComeInRegisterZero) {
  struct Row {
    SCStage stage;
    RegType type;
    Swizzle swizzle;
  };
  const Row rows[] = {{SCStage::Vertex, RegType::PrimitiveId, kZZZZ},
                      {SCStage::Hull, RegType::PrimitiveId, kXXXX},
                      {SCStage::Domain, RegType::PrimitiveId, kWWWW},
                      {SCStage::Geometry, RegType::GsInstanceId, kWWWW},
                      {SCStage::Domain, RegType::DomainLocation, Swizzle::Identity()},
                      {SCStage::Hull, RegType::ControlPointId, Swizzle::Identity()}};
  for (const Row& row : rows) {
    SCOPED_TRACE(ToUnderlying(row.type));
    ClassicCompile compile(6, row.stage);
    // The index 3 has no effect on the register, which is 0 in every row; the swizzle alone tells
    // the values apart.
    const InputLocation location = compile.Target().LocateSystemValue(row.type, 3);
    EXPECT_EQ(location.reg, 0);
    EXPECT_EQ(location.swizzle, row.swizzle);
    // For the primitive id the swizzles by stage and the flag are those of GetComponentSwizzleA.
    // The other values must leave the flag clear.
    EXPECT_EQ(compile.Target().GetStageFeatureFlag(), row.type == RegType::PrimitiveId);
  }
}

// The swizzle by stage has a case each for hull and domain shaders, and Z for the others tested.
// The remaining functions are static and need no compile.
TEST(ClassicTarget, Swizzles) {
  const std::pair<SCStage, Swizzle> stages[] = {
      {SCStage::Hull, kXXXX}, {SCStage::Domain, kWWWW}, {SCStage::Vertex, kZZZZ}, {SCStage::Pixel, kZZZZ}};
  for (const auto& [stage, swizzle] : stages) {
    ClassicCompile compile(4, stage);
    EXPECT_EQ(compile.Target().GetComponentSwizzleA(), swizzle) << ToUnderlying(stage);
  }
  EXPECT_EQ(SCTargetClassic::GetDefaultSwizzleForKind(85), kYYYY);
  EXPECT_EQ(SCTargetClassic::GetDefaultSwizzleForKind(87), kWWWW);
  // A kind between the two special ones falls back to X.
  EXPECT_EQ(SCTargetClassic::GetDefaultSwizzleForKind(86), kXXXX);
  EXPECT_EQ(SCTargetClassic::GetComponentSwizzleB(), kWWWW);
  EXPECT_EQ(SCTargetClassic::GetOutputSwizzle(true), Swizzle(kX, kY, kZ, kW));
  // The first three channels are rotated by one place and W stays where it is.
  EXPECT_EQ(SCTargetClassic::GetOutputSwizzle(false), Swizzle(kY, kZ, kX, kW));
}

// Kinds 2 and 3 have no opcode of their own: they use those of 4 and 5 with the sources exchanged.
// Kind 2 on the sources 1 and 2 is thus evaluated as 2 > 1. A caller that ignores swapsSources
// gets the opposite comparison.
TEST(ClassicTarget, CompareOpcodesByKind) {
  struct Row {
    u32 kind;
    // Chooses the integer opcodes in place of the float ones; the kinds and their swaps stay the
    // same.
    bool alternate;
    IrOp op;
    bool swaps;
  };
  const Row rows[] = {
      {0, false, IrOp::FSetEq, false}, {1, false, IrOp::FSetNe, false}, {2, false, IrOp::FSetGt, true},
      {3, false, IrOp::FSetGe, true},  {4, false, IrOp::FSetGt, false}, {5, false, IrOp::FSetGe, false},
      {0, true, IrOp::IEq, false},     {1, true, IrOp::INe, false},     {2, true, IrOp::IGt, true},
      {3, true, IrOp::IGe, true},      {4, true, IrOp::IGt, false},     {5, true, IrOp::IGe, false},
      {6, false, IrOp::None, false},   {9, true, IrOp::None, false},
  };
  for (const Row& row : rows) {
    const CompareOpcode compare = SCTargetClassic::SelectKindOpcode(row.kind, row.alternate);
    EXPECT_EQ(compare.op, row.op) << row.kind << " " << row.alternate;
    EXPECT_EQ(compare.swapsSources, row.swaps) << row.kind << " " << row.alternate;
  }
}

TEST(ClassicTarget, FoldingAndInlineValuesRefuseIntegerResults) {
  struct Row {
    IrOp op;
    bool foldable;
  };
  // What counts is the type of the result and not of the sources: FToI reads a float but is
  // refused, since clamping or scaling acts on a float result.
  const Row rows[] = {{IrOp::FAdd, true}, {IrOp::FMul, true},  {IrOp::IAdd, false},
                      {IrOp::IEq, false}, {IrOp::FToI, false}, {IrOp::Op358, false}};
  ClassicCompile compile(5);
  const SCTargetClassic& target = compile.Target();
  for (const Row& row : rows) {
    SCOPED_TRACE(ToUnderlying(row.op));
    EXPECT_EQ(target.IsResultClampLegal(row.op), row.foldable);
    // The legal scales run from -1 to 2, so -2 and 3 test the first value past either end. For an
    // opcode that can't be clamped, even scale 0 is refused.
    for (i32 value : {-2, -1, 0, 2, 3}) {
      EXPECT_EQ(target.SupportsOutputScale(value, row.op), row.foldable && value >= -1 && value <= 2) << value;
    }
  }
  const std::array<u8, 4> bytes{1, 2, 0x37, 0xA5};
  EXPECT_EQ(SCTargetClassic::GetByteByMode(0, bytes), 0x37);
  // Mode 0 gives the third byte whole, while mode 1 gives the fourth without its upper bits, so
  // 0xA5 becomes 0x5.
  EXPECT_EQ(SCTargetClassic::GetByteByMode(1, bytes), 0x5);
  EXPECT_TRUE(SCTargetClassic::IsNotSpecialOperand(3));
  EXPECT_FALSE(SCTargetClassic::IsNotSpecialOperand(4));
  EXPECT_FALSE(SCTargetClassic::IsNotSpecialOperand(20));
  EXPECT_TRUE(SCTargetClassic::IsNotSpecialOperand(22));
}

TEST(ClassicTarget, FillsTheGroupModelsSettings) {
  ClassicCompile compile(5, SCStage::Vertex,
                         {{SCClientStateWord::LatencyHint, 33},
                          {SCClientStateWord::WindowSharing, 1},
                          {SCClientStateWord(u32(SCClientStateWord::CompatibleWindowBuffers) + 2), 1u << 7}});
  const SCTargetModel& model = compile.Target().Model();
  // No word for this hint is set above, so the model must fall back to its default.
  EXPECT_EQ(model.GetWaveLimitHint(), SCTargetModel::kDefaultWaveLimitHint);
  EXPECT_EQ(model.GetLatencyHint(), 33u);
  EXPECT_TRUE(model.ConstantBuffersShareWindows());
  EXPECT_TRUE(model.ConstantBuffersCompatible(2, 7));
  // The first argument selects the client's word and the second a bit in it, taken modulo 32: 39
  // is 32 + 7 and so hits the same bit as 7. Word 3 was left alone, so the same bit is clear
  // there.
  EXPECT_TRUE(model.ConstantBuffersCompatible(2, 39));
  EXPECT_FALSE(model.ConstantBuffersCompatible(3, 7));
  EXPECT_FALSE(compile.Target().GroupSettings().pairedConstantReads);
  // The temporary compile lives until the end of the full expression, long enough for the setting
  // to be read; keeping the reference beyond this line would leave it dangling.
  EXPECT_TRUE(ClassicCompile(4).Target().GroupSettings().indexKindsShareGroup);
}

// Of the pool of word 2603, each wave of a group takes its part; where the group shares memory, a share of the pool
// goes first: the storage per wave, less when the group's per-thread memory is large beside the scratch.
TEST(ClassicTarget, TemporariesOfAThread) {
  struct Row {
    u32 generation;
    SCStage stage;
    // A group needs its threads divided by the wave size, rounded up, as its number of waves. The
    // comment at a row gives the shared part, which is taken off the pool before it is split. With
    // size 16, 64 threads and 64 shared bytes that is 4 waves, 16 shared registers and (200 - 16)
    // / 4 = 46.
    u32 waveSize, threads, ldsBytes, ldsDwordsPerThread, preallocated;
    i32 extra;
    u32 registers;
  };
  const Row rows[] = {
      {1, SCStage::Vertex, 64, 0, 0, 0, 0, 0, 64},  // No waves: the pool as it is.
      {1, SCStage::Pixel, 64, 0, 0, 0, 0, 0, 64},
      {5, SCStage::Compute, 64, 64, 0, 0, 0, 0, 122},    // One wave: the limit of 128 - 4 - 2.
      {5, SCStage::Compute, 64, 256, 0, 0, 0, 0, 50},    // Four waves, nothing shared.
      {5, SCStage::Compute, 64, 256, 0, 0, 8, 0, 48},    // Registers taken before allocation.
      {5, SCStage::Compute, 16, 64, 64, 0, 0, 0, 46},    // 1024 / 16 / 4 = 16 shared.
      {5, SCStage::Compute, 16, 64, 64, 8, 0, 0, 48},    // 4096 / (8 * 64) = 8 shared.
      {5, SCStage::Compute, 16, 64, 64, 100, 0, 0, 49},  // Past the scratch: 1.
      {5, SCStage::Compute, 16, 64, 64, 0, 0, 1, 49},    // A further per-thread size: 1.
      {6, SCStage::Compute, 16, 64, 64, 0, 0, 0, 47},    // 768 / 16 / 4 = 12.
      {2, SCStage::Compute, 16, 64, 64, 1, 0, 0, 49},    // No scratch at all on 1 to 4: 1.
      {2, SCStage::Compute, 16, 17, 64, 0, 0, 0, 88},    // Two waves, ceil(17 / 16): 768 / 16 / 2 = 24.
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.generation << " " << ToUnderlying(row.stage) << " " << row.threads);
    ClassicCompile compile(row.generation, row.stage,
                           {{SCClientStateWord::WaveSize, row.waveSize},
                            {SCClientStateWord::ReservedRegisters, 4},
                            {SCClientStateWord::RegisterPool, row.stage == SCStage::Compute ? 200u : 64u}});
    // The compute state belongs to the unit, so it can be filled in after the constructor. The
    // target reads it when the registers are asked for, and the calls must therefore follow these
    // lines.
    ComputeState& compute = compile.Unit().compute;
    compute.groupSize = {row.threads, 1, 1};
    compute.ldsBytes = row.ldsBytes;
    compute.ldsDwordsPerThread = row.ldsDwordsPerThread;
    compute.preallocatedRegisters = row.preallocated;
    compute.localSizeExtra = row.extra;
    SCTargetClassic& target = compile.Target();
    // The question can fail the compile, so it is asked inside Try. ASSERT then stops before the
    // records below, which ask for the same number outside of it.
    ASSERT_EQ(compile.compiler->Try([&] { EXPECT_EQ(target.GetMaxTempRegisters(), row.registers); }), SCError::None)
        << compile.compiler->LastFailure();

    const SCThreadRegisterBudget budget = target.GetRegisterBudgetRecord();
    EXPECT_EQ(budget.temporaries, row.registers);
    EXPECT_EQ(budget.first, 0u);
    EXPECT_EQ(budget.reservedA, 4u);
    // These two registers, together with the four reserved by the client, are what a thread's
    // limit of 128 loses: 128 - 4 - 2 = 122.
    EXPECT_EQ(budget.reservedB, 2u);
    const SCRegisterRange range = target.GetRegisterRangeRecord();
    EXPECT_EQ(range.first, 0);
    // A last register below the first makes an empty range, as nothing has been taken yet. The end
    // lies past the temporaries and the client's reserved registers, so 50 temporaries give 54.
    EXPECT_EQ(range.last, -1);
    EXPECT_EQ(range.temporaries, row.registers);
    EXPECT_EQ(range.end, row.registers + 4);
    // Whole twelves, rounded down: 122 registers give 10.
    EXPECT_EQ(target.GetRegistersPerTwelve(), row.registers / 12);
  }
}

TEST(ClassicTarget, RefusesAThreadWithoutTemporariesAndAGroupWithoutThreads) {
  {
    // An empty pool leaves a vertex shader no register at all, which must fail the compile rather
    // than return 0.
    ClassicCompile compile(1, SCStage::Vertex, {{SCClientStateWord::RegisterPool, 0}});
    EXPECT_EQ(compile.compiler->Try([&] { compile.Target().GetMaxTempRegisters(); }), SCError::OutOfRegisters);
  }
  {
    // The pool is large enough here, but no group size is set. A compute shader has to be refused
    // before its threads are turned into waves, since a division by zero waves would follow; the
    // other stages don't look at the group size.
    ClassicCompile compile(6, SCStage::Compute, {{SCClientStateWord::RegisterPool, 200}});
    EXPECT_EQ(compile.compiler->Try([&] { compile.Target().GetMaxTempRegisters(); }), SCError::InvalidShader);
  }
}

// The compiler's own literal registers run from 2 to 127, afresh on each compile; the program's float literals keep
// their registers.
TEST(ClassicTarget, LiteralRegisters) {
  ClassicCompile compile(3);
  SCTargetClassic& target = compile.Target();
  // With the second argument 0 a float literal keeps the register passed in, while with 1 it draws
  // from the cursor like the integer and boolean ones. A type that is no literal keeps its
  // register either way and must not advance the cursor.
  EXPECT_EQ(target.SelectLiteralVariant(RegType::Literal, 0, 17, false), 17);
  EXPECT_EQ(target.SelectLiteralVariant(RegType::Temp, 1, 5, false), 5);
  EXPECT_EQ(target.SelectLiteralVariant(RegType::IntLiteral, 0, 17, false), 2);
  EXPECT_EQ(target.SelectLiteralVariant(RegType::BoolLiteral, 0, 17, false), 3);
  EXPECT_EQ(target.SelectLiteralVariant(RegType::Literal, 1, 17, false), 4);
  // Registers 2 to 4 went to the three calls above, so the loop starts at 5 and uses up the rest,
  // the last one being kEnd - 1.
  for (i32 expected = 5; expected < SCConstRegisterCursor::kEnd; ++expected) {
    ASSERT_EQ(target.SelectLiteralVariant(RegType::IntLiteral, 0, 0, false), expected);
  }
  EXPECT_EQ(target.SelectLiteralVariant(RegType::IntLiteral, 0, 0, true), -1);
  EXPECT_EQ(compile.compiler->Try([&] { target.SelectLiteralVariant(RegType::BoolLiteral, 0, 0, false); }),
            SCError::OutOfLiteralRegisters);
  target.ResetForCompile();
  EXPECT_EQ(target.SelectLiteralVariant(RegType::IntLiteral, 0, 0, false), 2);
}

TEST(ClassicTarget, FloatLiteralsThatNeedNoRegister) {
  constexpr u32 kOne = FloatBits(1.0f), kTwo = FloatBits(2.0f), kHalf = FloatBits(0.5f);
  struct Row {
    std::array<u32, 4> values;
    // A literal qualifies when it uses at least one channel and every channel it uses is known. In
    // the fifth row Y is used but not known, and in the sixth nothing is used.
    ChannelSet known, used;
    std::optional<FloatLiteralClass> literalClass;
    std::array<u32, 4> after;
  };
  // Unused channels are rewritten according to the class. For Zero and One they take the common
  // value, so {1, 7, 1, 7} read in X and Z becomes all ones; for General they are cleared, so {1,
  // 2, 7, 7} read in X and Y becomes {1, 2, 0, 0}. Four equal halves are still General, because
  // just 0 and 1 have a class of their own.
  const Row rows[] = {
      {{0, 0, 7, 7}, kAllChannels, kChannelsXY, FloatLiteralClass::Zero, {0, 0, 0, 0}},
      {{kOne, kTwo, 7, 7}, kAllChannels, kChannelsXY, FloatLiteralClass::General, {kOne, kTwo, 0, 0}},
      {{kHalf, kHalf, kHalf, kHalf},
       kAllChannels,
       kAllChannels,
       FloatLiteralClass::General,
       {kHalf, kHalf, kHalf, kHalf}},
      {{kOne, 7, kOne, 7}, kAllChannels, ChannelSet::Of(kX, kZ), FloatLiteralClass::One, {kOne, kOne, kOne, kOne}},
      {{kOne, kOne, 0, 0}, kChannelsX, kChannelsXY, std::nullopt, {kOne, kOne, 0, 0}},  // Not a plain float.
      {{kOne, kOne, 0, 0}, kAllChannels, ChannelSet{}, std::nullopt, {kOne, kOne, 0, 0}},
  };
  for (const Row& row : rows) {
    // A fresh vector for each row, since the check rewrites the values in place. A refusal must
    // leave them as they were.
    ConstantVector values{row.values, row.known};
    EXPECT_EQ(SCTargetClassic::IsFloatLiteralEncodable(values, row.used), row.literalClass);
    EXPECT_EQ(values.values, row.after);
  }
}

// The floats come first, in their order; the two conditions are the floats 0 and 1, marked.
TEST(ClassicTarget, FixedConstantsAreMadeOnce) {
  ClassicCompile compile(2);
  SCTargetClassic& target = compile.Target();
  target.CreateFloatLiterals();
  target.CreateFloatLiterals();
  // Made after the floats, the two conditions find 0 and 1 already in the list and just mark them,
  // so the size stays at seven.
  target.CreateFlagLiterals();
  const float expected[] = {-1.0f, -0.5f, 0.5f, 0.0f, 1.0f, 2.0f, 4.0f};
  ASSERT_EQ(target.FixedConstants().size(), std::size(expected));
  for (u32 k = 0; k < std::size(expected); ++k) {
    const SCFixedConstant& constant = target.FixedConstants()[k];
    EXPECT_EQ(constant.value, FloatBits(expected[k])) << k;
    // Ids count down from -1 in the order of creation, so the seventh constant has -7.
    EXPECT_EQ(constant.id, -1 - i32(k));
    EXPECT_EQ(constant.isFlag, expected[k] == 0.0f || expected[k] == 1.0f) << k;
  }
  target.ResetForCompile();
  target.CreateFlagLiterals();
  // The reset empties the list. Without the floats the conditions are created themselves, as the
  // first two entries, and the ids start from -1 again.
  ASSERT_EQ(target.FixedConstants().size(), 2u);
  EXPECT_EQ(target.FixedConstants()[1].id, -2);
}

// Memory accesses count one each; the channels that ALU work writes count four to a slot, rounded down, whatever
// instructions they are spread over. Dead instructions and phis count nothing.
TEST(ClassicTarget, ABlocksSizeCountsItsAccessesAndItsAluChannels) {
  ClassicCompile compile(5);
  SCShaderUnit& unit = compile.Unit();
  SCBlock& block = *unit.Entry();
  auto add = [&](IrOp op, ChannelSet channels) {
    SCInst* const inst = SCCreateInst(unit, op);
    inst->SetDstToOwnTemp();
    // The channels written are what the count goes by, so each test instruction gets its mask here
    // and not its opcode's default.
    inst->mask = channels;
    block.AppendInst(inst);
    return inst;
  };
  EXPECT_EQ(SCTargetClassic::CountWideDefinitions(block), 0u);
  add(IrOp::FAdd, kAllChannels);
  add(IrOp::FAdd, kChannelsXY);
  add(IrOp::FAdd, kChannelsX);
  add(IrOp::LoadArray, kChannelsX);
  add(IrOp::Phi, kAllChannels);
  // Taking the Live flag away after the append leaves a dead instruction in the block, which the
  // count has to skip by itself.
  add(IrOp::FAdd, kAllChannels)->Clear(InstFlag::Live);
  // The live additions write 4 + 2 + 1 = 7 channels, which make one slot, and the array load adds
  // one: 2 in all. Rounding must come after the sum.
  EXPECT_EQ(SCTargetClassic::CountWideDefinitions(block), 1u + 7u / 4u);
  // The eighth channel fills the second slot, so the size goes from 2 to 3.
  add(IrOp::FAdd, kChannelsX);
  EXPECT_EQ(SCTargetClassic::CountWideDefinitions(block), 1u + 8u / 4u);
}

TEST(ClassicTarget, OperandRules) {
  // One generation without feature bit 0x10 and one that has it, which is what the folding checks
  // below turn on.
  for (const u32 generation : {1u, 5u}) {
    SCOPED_TRACE(generation);
    ClassicCompile compile(generation);
    SCShaderUnit& unit = compile.Unit();
    SCTargetClassic& target = compile.Target();
    auto make = [&](IrOp op) {
      SCInst* const inst = SCCreateInst(unit, op);
      inst->SetDstToOwnTemp();
      unit.Entry()->AppendInst(inst);
      return inst;
    };
    SCInst* const value = make(IrOp::FAdd);
    SCInst* const literal = unit.literals.FindOrCreateFloat({{0, 0, 0, 0}, kAllChannels}, kChannelsX);
    // The literal holds four zeros, but just X is marked as defined. The folding checks depend on
    // this: an address read from X is covered by it, one read from Y is not.
    literal->Literal().defined = kChannelsX;
    SCInst* const exportWrite = make(IrOp::Export);
    SCInst* const load = make(IrOp::LoadArray);
    SCInst* const uavLoad = make(IrOp::UavLoad);
    // Source 2 of the array load is its address, the operand that is allowed to be a literal and
    // that decides whether the load can be folded.
    load->SetSrcDef(2, literal);

    struct Row {
      const SCInst* inst;
      u32 k;
      const SCInst* def;
      bool abs;
      bool allowed;
    };
    const Row rows[] = {
        {value, 1, literal, true, true},          // ALU work reads anything, with modifiers.
        {exportWrite, 1, value, false, true},     // An output reads a value ...
        {exportWrite, 1, value, true, false},     // ... without modifiers
        {exportWrite, 1, literal, false, false},  // ... from a register that holds one.
        {load, 2, literal, true, true},           // An address may be anything.
        {load, 1, literal, false, false},         // Memory reads values,
        {load, 1, value, true, true},             // with modifiers.
        {uavLoad, 2, literal, false, false},      // Only array accesses take any address.
    };
    for (const Row& row : rows) {
      EXPECT_EQ(SCTargetClassic::IsOperandKindAllowed(row.inst, row.k, row.def, row.abs, false), row.allowed)
          << row.inst->Info().name << " " << row.k << " " << row.abs;
    }

    EXPECT_TRUE(target.IsOperandFoldable(value));
    // Only the later chips, or the feature with a literal address that defines the channel read, fold an array load.
    load->SetSwizzle(2, kXXXX);
    EXPECT_EQ(target.IsOperandFoldable(load), generation >= 5);
    // Generation 5 has this bit already, so the line changes something for generation 1 alone,
    // whose load now folds because its address reads X.
    target.featureFlags |= 0x10;
    EXPECT_TRUE(target.IsOperandFoldable(load));
    load->SetSwizzle(2, kYYYY);
    // The address now reads Y, which the literal doesn't define, so the feature no longer helps
    // generation 1; generation 5 folds the load regardless of its address.
    EXPECT_EQ(target.IsOperandFoldable(load), generation >= 5);

    EXPECT_EQ(SCTargetClassic::FindLiteralForSwizzle(unit, {{0, 0, 0, 0}, kAllChannels}, Swizzle::Unused()), nullptr);
    // The same pointer must come back, so the search finds the literal made above and doesn't
    // create another. With no channel used, as in the line before, there is nothing to match and
    // the answer is null.
    EXPECT_EQ(SCTargetClassic::FindLiteralForSwizzle(unit, {{0, 0, 0, 0}, kAllChannels}, kXXXX), literal);
  }
}

}  // namespace
}  // namespace qor::sc
