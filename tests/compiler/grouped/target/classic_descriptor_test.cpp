// The hardware shader descriptor that the earlier generations' target writes from what a compile gathered.
#include <gtest/gtest.h>

#include <memory>

#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/pipeline/hand_over.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using test::TestCompiler;
using enum SCClientStateWord;

// Doubles as the index of the first reserved register: `UseRegisters` ends the temporaries here,
// and the first test takes this very register to show that it does not count as a temporary.
constexpr i32 kTemporaries = 16;

// One compile stopped just before its descriptor is written. A test builds one for each row, puts
// what a compile would have gathered into `Target().state`, `Unit()` and, for some fields,
// `result` itself, then calls `Fill` and reads `result`.
struct Descriptor {
  explicit Descriptor(u32 generation, SCStage stage,
                      std::initializer_list<std::pair<SCClientStateWord, u32>> words = {})
      : compiler(generation, stage) {
    // Written before the caller's words so that a row can replace it, as the test with waves of 48
    // does. All the words stand before `Restart` and `CreateShaderUnit` run, so whatever those two
    // read is the row's own.
    compiler.clientState[u32(WaveSize)] = 32;
    for (const auto& [word, value] : words) compiler.clientState[u32(word)] = value;
    compiler.Restart(stage);
    CreateShaderUnit(compiler);
  }
  SCTargetClassic& Target() { return compiler->ClassicTarget(); }
  SCShaderUnit& Unit() { return compiler->Unit(); }
  // Runs under `Try`, so a refusal comes back as an `SCError` that the test can compare. Nothing
  // here clears `result` first: values that a test puts there beforehand are inputs, or markers
  // that show whether a field was written.
  SCError Fill() {
    return compiler->Try([&] { Target().FillStageDescriptor(*result); });
  }
  // The registers of the thread: the temporaries below `kTemporaries` and two reserved ones above them, with `used`
  // taken.
  void UseRegisters(std::initializer_list<u32> used) {
    ClassicRegisterMaps& maps = Unit().classic.maps;
    // The ranges are half open: temporaries are 0 to 15, the reserved registers 16 and 17, and the
    // last two ranges are empty, low and high both being 18. A register counts as taken once it is
    // cleared from `freeRegisters`.
    maps.rangeLow = {0, kTemporaries, kTemporaries + 2, kTemporaries + 2};
    maps.rangeHigh = {kTemporaries, kTemporaries + 2, kTemporaries + 2, kTemporaries + 2};
    for (const u32 reg : used) Unit().freeRegisters.Clear(reg);
  }
  // Appends to the exit block an instruction with only an opcode and a mask, without sources. The
  // caller must still hang it where the target looks for it, such as `outputs.pointSize` or
  // `SetParamInst`.
  SCInst* Inst(IrOp op, ChannelMask mask) {
    SCInst* const inst = SCCreateInst(Unit(), op);
    inst->mask = mask;
    Unit().Exit()->AppendInst(inst);
    return inst;
  }

  TestCompiler compiler;
  // `make_unique` value-initialises the result, which is why tests can expect 0 in a field that
  // the stage does not write.
  std::unique_ptr<SCClassicStageResult> result = std::make_unique<SCClassicStageResult>();
};

TEST(ClassicDescriptor, CountsAndGranules) {
  struct Row {
    SCStage stage;
    SCClassicResultForm form;
    u32 outputWord;
  };
  // With `maxOutputIndex` 2 there are three outputs: 3 * 16 for the vertex-like stages, 3 * 4 for
  // geometry, and none counted for pixel.
  const Row rows[] = {
      {SCStage::Vertex, SCClassicResultForm::VertexLike, 3 * 16},
      {SCStage::Hull, SCClassicResultForm::VertexLike, 3 * 16},
      {SCStage::Domain, SCClassicResultForm::VertexLike, 3 * 16},
      {SCStage::Geometry, SCClassicResultForm::Geometry, 3 * 4},
      {SCStage::Pixel, SCClassicResultForm::Pixel, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(ToUnderlying(row.stage));
    Descriptor descriptor(3, row.stage, {{Word25, 2}});
    SCClassicStageState& state = descriptor.Target().state;
    // The largest of the three, 40, becomes `maxTempCount`. Each is also divided by 8 rounding
    // down, so 17, 40 and 3 give 2, 5 and 0; a count below 8 vanishes.
    state.regCountsA = {17, 40, 3};
    state.maxOutputIndex = 2;
    state.codegenCounter = 6;
    state.nextParamSlot = 4;
    state.granuleCount = 9;                          // Of 8.
    descriptor.UseRegisters({3, 11, kTemporaries});  // The last is reserved: no temporary.
    ASSERT_EQ(descriptor.Fill(), SCError::None);
    const SCClassicStageResult& result = *descriptor.result;
    EXPECT_EQ(result.form, row.form);
    EXPECT_EQ(result.common.maxTempCount, 40);
    EXPECT_EQ(result.common.tempCountsDiv8, (std::array<i32, 3>{2, 5, 0}));
    EXPECT_EQ(result.common.outputWord, row.outputWord);
    const bool isGeometry = row.stage == SCStage::Geometry;
    if (row.stage != SCStage::Pixel) {
      // The geometry form holds the same pair, 6 and 2, one word further on, because its first
      // word is the limit on output vertices, left at 0 here and checked with 42 in
      // `GeometryWords`.
      EXPECT_EQ(result.common.stageWordA, isGeometry ? 0u : 6u);
      EXPECT_EQ(result.common.stageWordB, isGeometry ? 6u : 2u);
      EXPECT_EQ(result.common.stageWordC, isGeometry ? 2u : 0u);
    }
    EXPECT_EQ(result.common.paramSlots, 4u);
    const bool hullOrDomain = row.stage == SCStage::Hull || row.stage == SCStage::Domain;
    // The register and granule counts live in the part that belongs to the stage's form, so the
    // part to read is picked by stage. Hull and domain fall to the vertex part, to show that it
    // stays untouched.
    const u8 gprCount = row.stage == SCStage::Pixel ? result.pixel.gprCount
                        : isGeometry                ? result.geometry.gprCount
                                                    : result.vertex.gprCount;
    const u8 granules = row.stage == SCStage::Pixel ? result.pixel.paramGranules
                        : isGeometry                ? result.geometry.paramGranules
                                                    : result.vertex.paramGranules;
    // The highest temporary taken is 11, so the count is 12; counting register 16 as well would
    // give 17.
    EXPECT_EQ(gprCount, hullOrDomain ? 0 : 12);  // Hull and domain shaders write only the common part.
    // Granules round up: 9 in granules of 8 need 2.
    EXPECT_EQ(granules, hullOrDomain ? 0 : 2);
  }
}

// Parameters are counted in granules of the wave size, and only waves of 16, 32 and 64 threads have one: with
// another, a count to round is refused by name, and no count needs no granule.
TEST(ClassicDescriptor, AWaveSizeWithoutAGranuleRoundsNoParameters) {
  for (const u32 granuleCount : {0u, 9u}) {
    SCOPED_TRACE(granuleCount);
    Descriptor descriptor(1, SCStage::Vertex, {{WaveSize, 48}});
    descriptor.Target().state.granuleCount = granuleCount;
    EXPECT_EQ(descriptor.Fill(), granuleCount == 0 ? SCError::None : SCError::InvalidShader);
    // Holds for both counts: the refused compile leaves the field at 0 too, rather than a
    // half-computed number.
    EXPECT_EQ(descriptor.result->vertex.paramGranules, 0u);
  }
}

// The estimate runs only when fetches are wide: their mean over 5 above 0.8.
TEST(ClassicDescriptor, LatencyEstimate) {
  struct Row {
    std::array<u32, 5> fetchCounts;
    i32 countA, countB;
    u32 fetchWord;
    float expected;
  };
  // Entry i of `fetchCounts` weighs i + 1, so {0, 0, 0, 1, 1} has the mean (4 + 5) / 2 = 4.5, and
  // 4.5 / 5 = 0.9 passes the threshold. The second row then multiplies two factors: 0.5 for how
  // far the mean lies between 4 and 5, and 2/3 for a spread of 0.25 against the limit 0.75, giving
  // about 0.33. Without any fetch there is no mean, and the estimate is 0.
  const Row rows[] = {
      {{0, 0, 0, 1, 1}, 10, 100, 2, 0},  // A spread of 1.5 is too wide.
      {{0, 0, 0, 1, 1}, 20, 100, 2, (4.5f - 4) / (5 - 4) * ((0.75f - 0.25f) / 0.75f)},
      {{0, 0, 0, 0, 0}, 20, 100, 2, 0},
      {{0, 0, 0, 2, 0}, 20, 100, 2, 0},  // 4 / 5 is not above 0.8.
      {{0, 0, 0, 0, 2}, 1, 100, 2, 0},   // Too few of the first count.
      {{0, 0, 0, 0, 2}, 25, 100, 2, 1},
      {{0, 0, 0, 0, 2}, 25, 100, 20, 0},  // 100 / 20 is under the cap.
  };
  for (const Row& row : rows) {
    Descriptor descriptor(5, SCStage::Compute);
    // A compute descriptor needs a group with threads even where the test is about something else;
    // an empty group is refused, and `Fill` would not return `None`.
    descriptor.Unit().compute.groupSize = {64, 1, 1};
    descriptor.Unit().classic.fetchCounts = row.fetchCounts;
    descriptor.Unit().classic.fetchWord = row.fetchWord;
    // These two counts are read from the result itself, so they must be set before `Fill`.
    descriptor.result->common.countA = row.countA;
    descriptor.result->common.countB = row.countB;
    ASSERT_EQ(descriptor.Fill(), SCError::None);
    EXPECT_FLOAT_EQ(descriptor.result->common.latencyEstimate, row.expected) << row.countA << " " << row.fetchWord;
    EXPECT_EQ(descriptor.result->common.fetchWord, row.fetchWord);
  }
}

TEST(ClassicDescriptor, PixelWords) {
  Descriptor descriptor(2, SCStage::Pixel, {{Word21, 1}, {HardwareStage, 2}});
  SCClassicStageState& state = descriptor.Target().state;
  descriptor.UseRegisters({6});
  state.maxExportRegister = 5;
  // Every export gets a register number of its own (3, 9, 4, 70, 12), so a field packed from the
  // wrong export or at the wrong shift changes the expected word.
  state.exportA = {true, 3};
  state.exportAMode = true;
  state.exportAComp2 = true;
  state.exportB = {true, 9};
  state.exportC = {true, 4};
  state.exportCComponent = 2;
  state.exportD = {true, 70};
  state.exportE = {true, 12};
  state.stageFlagA = 1;
  state.stageWords[15] = 0xABC;
  descriptor.Unit().classic.lastParamIndex = 2;
  descriptor.Unit().outputs.sampleMask = descriptor.Inst(IrOp::Export, kChannelsX);
  descriptor.Target().MarkSlotUsed(3);
  // For the pixel stage this declaration comes back in `pixel.inputs`, with `flagNot` the opposite
  // of the `notFlag` given here.
  descriptor.Target().AddOutputDeclaration({.kind = il::Usage::Generic, .notFlag = true, .mask = kChannelsX});
  ASSERT_EQ(descriptor.Fill(), SCError::None);
  const SCClassicPixelResult& pixel = descriptor.result->pixel;

  // Register 6 is the highest taken, which makes 7 registers before the fog register is added.
  EXPECT_EQ(pixel.gprCount, 8);  // One more for the fog register that the shader does not write.
  EXPECT_EQ(pixel.inputControlBits, (2 * 2 + 2) | 1u);
  // Slot 3 was marked used, so bit 3 is set.
  EXPECT_EQ(pixel.slotMask, 0x8u);
  // The one input is flagged (not its notFlag), with neither flag B nor C; the sixth register is the last export.
  const u32 exportA = 1u << 8 | 1u << 9 | 3u << 10;
  // The enable bit is chosen by the hardware stage word: 1 << 2, moved up by 15, is bit 17. The
  // register number starts at bit 19.
  const u32 exportE = 1u << 2 << 15 | 12u << 19;  // Of word 23, 2.
  const u32 inputs = 1u << 26 | 1u << 28 | 1u << 29;
  EXPECT_EQ(pixel.exportWordA, 6u | exportA | exportE | inputs);
  const u32 exportC = 1u << 8 | 2u << 9 | 4u << 12;
  const u32 exportD = 1u | (70u & 0x7F) << 1;
  const u32 exportB = 1u << 24 | 9u << 25;
  EXPECT_EQ(pixel.exportWordB, exportC | exportD | 7u << 17 | exportB);
  EXPECT_EQ(pixel.exportWordC, 1u);
  EXPECT_TRUE(pixel.exportFlag);
  EXPECT_EQ(pixel.pixelUnitFlags, 1u << 4 | 1u << 6 | 1u << 8 | 1u << 12);
  // A last parameter index of 2 means parameters 0 to 2: three bits here, and three full nibbles
  // in the mask below.
  EXPECT_EQ(pixel.paramBitMask, 0x7u);
  EXPECT_EQ(pixel.paramNibbleMask, 0xFFFu);
  EXPECT_EQ(pixel.stageWords[15], 0xABCu);
  ASSERT_EQ(pixel.inputs.count, 1u);
  EXPECT_FALSE(pixel.inputs.entries[0].flagNot);
}

TEST(ClassicDescriptor, PixelParamMasks) {
  struct Row {
    u32 generation;
    u32 lastParamIndex;
    u32 bits, nibbles;
  };
  // Generation 1 covers every parameter up to the last index, whichever were written: index 0
  // gives 0x1 although 1 and 7 are written. Generation 6 takes only the written ones, so 1 and 7
  // give bits 0x82 and nibbles 0xF00000F0. Eight nibbles fill the 32-bit word, so from index 8 on
  // the nibble mask is not written.
  const Row rows[] = {
      {1, 0, 0x1, 0xF}, {1, 7, 0xFF, 0xFFFFFFFF}, {1, 8, 0x1FF, 0x5A5A}, {1, 31, 0, 0x5A5A}, {6, 7, 0x82, 0xF00000F0},
  };
  for (const Row& row : rows) {
    Descriptor descriptor(row.generation, SCStage::Pixel);
    // A marker: finding 0x5A5A afterwards proves that `Fill` left the nibble mask alone, which a 0
    // could not.
    descriptor.result->pixel.paramNibbleMask = 0x5A5A;
    descriptor.Unit().classic.lastParamIndex = row.lastParamIndex;
    for (const u32 index : {1u, 7u}) {
      SCInst* const write = descriptor.Inst(IrOp::Export, kChannelsX);
      write->Io().index = index;
      descriptor.Target().SetParamInst(write);
    }
    ASSERT_EQ(descriptor.Fill(), SCError::None);
    EXPECT_EQ(descriptor.result->pixel.paramBitMask, row.bits) << row.generation << " " << row.lastParamIndex;
    EXPECT_EQ(descriptor.result->pixel.paramNibbleMask, row.nibbles) << row.generation << " " << row.lastParamIndex;
  }
}

TEST(ClassicDescriptor, VertexExportsModesAndClientState) {
  struct Row {
    u32 vertexMode;  // Word 26.
    u32 word2597;
    u32 exportControl;
    u32 mode;
    bool extra;
  };
  // 0x0312 is `outputMaskHigh` 0x3 above `outputMaskLow` 0x12. It goes away with bits 22 and 23
  // when word 26 is 1, while bits 21, 18 and 16 remain. Word 2597 decides the mode only when word
  // 26 is 0: 0xA gives mode 1 with the extra flag, 0x6 gives mode 2 without it.
  const Row rows[] = {
      {0, 0x2 | 0x8, 0x0312 | 1u << 22 | 1u << 23 | 1u << 21 | 1u << 18 | 1u << 16, 1, true},
      {0, 0x6, 0x0312 | 1u << 22 | 1u << 23 | 1u << 21 | 1u << 18 | 1u << 16, 2, false},
      {1, 0x6, 1u << 21 | 1u << 18 | 1u << 16, 3, false},  // Not the hardware vertex stage.
      {2, 0x6, 0x0312 | 1u << 22 | 1u << 23 | 1u << 21 | 1u << 18 | 1u << 16, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.vertexMode);
    Descriptor descriptor(
        4, SCStage::Vertex,
        {{VertexStateMode, row.vertexMode}, {Word2597, row.word2597}, {Word28, 1}, {NumStateRows, 2}});
    // Set after the constructor has run, yet it reaches the result: the state rows are read from
    // the client state when `Fill` runs.
    descriptor.compiler.clientState[u32(FirstStateRow) + 5] = 77;  // The key of row 1.
    SCClassicStageState& state = descriptor.Target().state;
    state.outputMaskLow = 0x12;
    state.outputMaskHigh = 0x3;
    state.exitExportSeen = true;
    state.usage12Input = true;
    descriptor.Unit().outputs.pointSize = descriptor.Inst(IrOp::Export, ChannelMask::Of(kX, kZ));
    ASSERT_EQ(descriptor.Fill(), SCError::None);
    const SCClassicVertexResult& vertex = descriptor.result->vertex;
    EXPECT_EQ(vertex.exportControl, row.exportControl);
    EXPECT_EQ(vertex.vertexMode, row.mode);
    EXPECT_EQ(vertex.vertexExtra, row.extra);
    // The word is passed on only in vertex mode 0; otherwise the field is 0 even though the client
    // set the word.
    EXPECT_EQ(vertex.clientWord2597, row.vertexMode == 0 ? row.word2597 : 0);
    EXPECT_TRUE(vertex.clientFlag28);
    EXPECT_EQ(vertex.state.count, 2u);
    EXPECT_EQ(vertex.state.rows[1].key, 77u);
  }
}

TEST(ClassicDescriptor, GeometryWords) {
  struct Row {
    u32 unitMode;
    u32 mode;
  };
  // Modes 0 to 2 are added to 0xC0, and 3 gives the same as 0. Mode 4 writes nothing, so the 0xFF
  // put into the result beforehand survives.
  const Row rows[] = {{0, 0xC0}, {1, 0xC1}, {2, 0xC2}, {3, 0xC0}, {4, 0xFF}};
  for (const Row& row : rows) {
    Descriptor descriptor(6, SCStage::Geometry);
    SCClassicStageState& state = descriptor.Target().state;
    state.gsWordA = 0x5;
    state.gsWordB = 0x9;
    state.gsFeatureBits = 0xFFF;
    state.exportCount = 0x1234;
    state.regCountsB = {8, 24, 0};
    descriptor.Unit().classic.geometryMode = row.unitMode;
    descriptor.Unit().geometry.maxOutputVertices = 42;
    descriptor.result->geometry.geometryMode = 0xFF;
    ASSERT_EQ(descriptor.Fill(), SCError::None);
    const SCClassicGeometryResult& geometry = descriptor.result->geometry;
    EXPECT_EQ(geometry.geometryMode, row.mode) << row.unitMode;
    // Only the low 11 of the 12 feature bits set are kept, 0xFFF becoming 0x7FF, and they sit
    // above `gsWordA` from bit 16.
    EXPECT_EQ(geometry.gsControlA, 0x5u | 0x7FFu << 16);
    EXPECT_EQ(geometry.gsControlB, 0x9u);
    // The count is cut to its low byte: 0x1234 leaves 0x34.
    EXPECT_EQ(geometry.exportCountByte, 0x34);
    EXPECT_EQ(geometry.maxTempCountB, 24);
    EXPECT_EQ(geometry.tempCountsBDiv8, (std::array<i32, 3>{1, 3, 0}));
    EXPECT_EQ(descriptor.result->common.stageWordA, 42u);
  }
}

TEST(ClassicDescriptor, ComputeWords) {
  struct Row {
    u32 ldsBytes;
    ThreadIdMode threadIds;
    bool slowSetup;
    u32 wordB, mode;
  };
  using enum ThreadIdMode;
  // A thread id mode already chosen wins over the option: `PaddedFlat` gives 0 with slow setup on,
  // and `Flat` gives 1 with it off. Only `Unchosen` follows the option. `csWordB` starts from the
  // 3 preallocated registers, and only local memory adds a share of `csWordD`: 40 / 3 rounds down
  // to 13, making 16.
  const Row rows[] = {
      {0, PaddedFlat, true, 3, 0},  {0, Flat, false, 3, 1},
      {0, Unchosen, true, 3, 1},    {0, Unchosen, false, 3, 0},
      {0, Dimensional, true, 3, 1}, {256, Unchosen, false, 3 + 40 / 3, 0},  // 96 threads are three waves of 32.
  };
  for (const Row& row : rows) {
    Descriptor descriptor(5, SCStage::Compute);
    if (row.slowSetup) descriptor.compiler->Options().Set(Option::CsSlowSetup);
    ComputeState& compute = descriptor.Unit().compute;
    compute.groupSize = {32, 3, 1};
    compute.ldsBytes = row.ldsBytes;
    compute.preallocatedRegisters = 3;
    compute.threadIdMode = row.threadIds;
    descriptor.Unit().classic.csWordD = 40;
    descriptor.Unit().classic.csLocalFlag = SCTargetClassic::kComputeLocalFlag;
    ASSERT_EQ(descriptor.Fill(), SCError::None);
    const SCClassicComputeResult& result = descriptor.result->compute;
    EXPECT_EQ(result.csWordA, 3u);
    EXPECT_EQ(result.csWordB, row.wordB);
    EXPECT_EQ(result.csMode, row.mode);
    EXPECT_EQ(result.csThreads, 96u);
    EXPECT_EQ(result.csFlagA, row.ldsBytes != 0);
    EXPECT_TRUE(result.csFlagB);
  }
  // Nothing sets `groupSize` here, so this compile has the default group.
  Descriptor empty(5, SCStage::Compute);
  EXPECT_EQ(empty.Fill(), SCError::InvalidShader);  // A group of no threads has no waves to divide among.
}

// The client's table names what each input slot holds; an input takes its kind and id from there.
TEST(ClassicDescriptor, InputsGoThroughTheClientsTable) {
  Descriptor descriptor(1, SCStage::Vertex);
  SCClassicVertexResult& vertex = descriptor.result->vertex;
  // The table arrives in the same array that `Fill` writes its answer to. Slots 2 and 4 are used,
  // while the two answers land in entries 0 and 1, so reading and writing do not meet here.
  vertex.inputs.entries[2] = {.kind = 9, .id = -1};
  vertex.inputs.entries[4] = {.kind = 6, .id = 3};
  SCTargetClassic& target = descriptor.Target();
  // The declaration's `id` picks the table slot: 4 finds kind 6 and id 3. The answers follow the
  // order of declaration, not of slots, so slot 4 comes out before slot 2.
  target.AddInputDeclaration({.index = 0, .id = 4, .mask = kChannelsX, .reg = 0x105});
  target.AddInputDeclaration({.index = 0, .id = 2, .mask = kChannelsX, .reg = 7});
  target.AddOutputDeclaration({.index = 1, .kind = il::Usage::Generic, .id = 5, .mask = kChannelsXY});
  ASSERT_EQ(descriptor.Fill(), SCError::None);
  ASSERT_EQ(vertex.inputs.count, 2u);
  EXPECT_EQ(vertex.inputs.entries[0].kind, 6);
  EXPECT_EQ(vertex.inputs.entries[0].id, 3);
  EXPECT_EQ(vertex.inputs.entries[0].regByte, 4);
  // Only the low byte of the register is kept: 0x105 becomes 5.
  EXPECT_EQ(vertex.inputs.entries[0].reg, 5);
  EXPECT_EQ(vertex.inputs.entries[1].kind, 9);
  EXPECT_EQ(vertex.inputs.entries[1].id, -1);
  ASSERT_EQ(vertex.outputs.count, 1u);
  EXPECT_EQ(vertex.outputs.entries[0].regByte, 1);
  // Written channels select themselves, x as 0 and y as 1; the unwritten z and w get 8.
  EXPECT_EQ(vertex.outputs.entries[0].selectors, (std::array<u32, 4>{0, 1, 8, 8}));

  Descriptor outside(1, SCStage::Vertex);
  // Slot 32 is refused as outside the client's table.
  outside.Target().AddInputDeclaration({.id = 32, .mask = kChannelsX});
  EXPECT_EQ(outside.Fill(), SCError::InvalidShader);
}

// The client's callback gets the buffer descriptor of the program; no memory fails the compile.
TEST(ClassicDescriptor, CodeBuffers) {
  for (const SCStage stage : {SCStage::Vertex, SCStage::Geometry}) {
    Descriptor descriptor(1, stage);
    // The result holds only pointers to these two; the address and size of each allocation are
    // written through them, so they must outlive the calls below.
    SCOutputBufferDesc first{}, second{};
    descriptor.result->common.codeBuffer = &first;
    descriptor.result->geometry.secondCodeBuffer = &second;
    void* const code = descriptor.Target().AllocateStageCodeBuffer(*descriptor.result, 64, true);
    EXPECT_EQ(first.address, code);
    EXPECT_EQ(first.size, 64u);
    // Only the geometry stage has a second program.
    void* const copy = descriptor.Target().AllocateStageCodeBuffer(*descriptor.result, 32, false);
    // The last argument asks for the main program when true. With false, a vertex shader still
    // uses `first`, so its second call replaces the address and size recorded by the first one.
    const SCOutputBufferDesc& used = stage == SCStage::Geometry ? second : first;
    EXPECT_EQ(used.address, copy);
    EXPECT_EQ(used.size, 32u);
    // From here on the client's next allocation fails, so the request below must end in an error
    // instead of returning a null buffer.
    descriptor.compiler.client.FailAfter(0);
    EXPECT_EQ(
        descriptor.compiler->Try([&] { descriptor.Target().AllocateStageCodeBuffer(*descriptor.result, 8, true); }),
        SCError::OutOfMemory);
  }
}

}  // namespace
}  // namespace qor::sc
