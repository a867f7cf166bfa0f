// The result record, and the copy shader of a geometry shader.
#include <map>
#include <numeric>

#include "compiler/machine/ir/user_data_id.h"
#include "compiler/pipeline/result/copy_shader_registers.h"
#include "tests/compiler/machine/encode/encode_fixture.h"

namespace qor::test {
namespace {

using il::Usage;
using testing::ElementsAre;

QOR_ON_EACH_GENERATION(CopyShader);

SCIoDeclaration Output(Usage semantic, u32 index, u32 reg, u32 channels = 0xF) {
  return {.semantic = semantic, .semanticIndex = index, .reg = reg, .channels = ChannelSet::FromBits(channels)};
}

void EmitUserData(MachineProgram& p, UserDataId id, MachineReg reg, u32 slot) {
  auto& input = p.Input(reg)->Cast<SCMachineInstInitValue>();
  input.inputKind = ToUnderlying(id);
  input.inputSlot = slot;
}

// A vertex shader that a dispatch calls as a subroutine tells its caller which registers it writes; its inputs are
// written before it runs, and do not count. Run in a shader stage of its own, it records nothing.
TEST(Result, ADispatchedVertexShaderListsTheRegistersItWrites) {
  for (const SCHardwareStage hardware : {SCHardwareStage::Vertex, SCHardwareStage::Export}) {
    MachineProgram p(14, SCStage::Vertex);
    p.compiler.chip.hardwareStage = hardware;
    p.compiler->Options().Set(Option::DispatchDraw);
    p.Input(V(1));
    p.Input(S(2));
    p.b.EmitTo(V(5, 2), VMovB64, u64{0});
    p.b.EmitTo(S(7), SMovB32, 3);
    p.Code();

    const SCDispatchDrawInfo& written = p.builder.vertex.dispatchDraw;
    const bool isCalled = hardware == SCHardwareStage::Vertex;
    for (const u32 vgpr : {5, 6}) EXPECT_EQ(written.writtenVgprs.Has(vgpr), isCalled) << vgpr;
    EXPECT_EQ(written.writtenSgprs.Has(7), isCalled);
    EXPECT_FALSE(written.writtenVgprs.Has(1));
    EXPECT_FALSE(written.writtenSgprs.Has(2));
  }
}

TEST(Result, CountsRegistersAndListsUserDataInOrder) {
  MachineProgram p;
  std::array<SCUserRegEntry, 2> entries{};
  p.compiler.chip.userData = {entries.size(), entries.data()};
  EmitUserData(p, UserDataId::UavTable, S(4, 2), 0);
  EmitUserData(p, UserDataId::Constants, S(0, 4), 3);
  p.b.EmitTo(V(4, 2), VMovB64, u64{0});
  p.builder.AddScratchSegment(3, 3);
  p.Code();

  const SCShaderResult& result = p.compiler.result;
  EXPECT_EQ(result.vgprCount, 6u);
  EXPECT_EQ(result.sgprCount, 8u);
  EXPECT_EQ(result.scratchDwords, 12u);
  EXPECT_EQ(reg::program_resources2::kUserDataCount.Get(result.resourceWord2), 6u);
  EXPECT_TRUE(reg::program_resources2::kUsesScratch.Get(result.resourceWord2));
  EXPECT_THAT(entries, ElementsAre(SCUserRegEntry{.type = SCUserDataType::Constants, .number = 12, .size = 4},
                                   SCUserRegEntry{.type = SCUserDataType::UavTable, .offset = 4, .size = 2}));
}

// Each kind of user data reaches the client under its own type; kinds without one fail the compile, as does user data
// past s15. A range without an end takes a bound beside its table.
TEST(Result, EachKindOfUserDataTakesItsTypeAndOthersFail) {
  using enum SCUserDataType;
  const struct {
    u32 kind;
    std::optional<SCUserDataType> type;
  } kCases[] = {
      {1, Resource},
      {5, Uav},
      {10, GwsBase},
      {11, Type16},
      {19, RingTable},
      {20, {}},
      {28, {}},
      {29, Table},
      {32, TwoLevelUavTable},
      {33, GeometryLdsSize},
      {34, {}},
      {35, DrawValue},
      {36, DescriptorBlock},
      {37, {}},
      {38, {}},
      {39, TableBound},
      {40, {}},
  };
  for (const auto& [kind, type] : kCases) {
    MachineProgram p;
    std::array<SCUserRegEntry, 1> entries{};
    p.compiler.chip.userData = {entries.size(), entries.data()};
    EmitUserData(p, UserDataId(kind), S(2), 0x1000007);
    const SCError error = p.TryEncode();
    EXPECT_EQ(error, type ? SCError::None : SCError::NoEncoding) << kind;
    if (type) {
      EXPECT_EQ(entries[0], (SCUserRegEntry{.type = *type, .number = 7, .offset = 2, .size = 1})) << kind;
    }
  }
  for (const auto& [reg, fits] : {std::pair{S(12, 4), true}, {S(14, 4), false}}) {
    MachineProgram p;
    std::array<SCUserRegEntry, 1> entries{};
    p.compiler.chip.userData = {entries.size(), entries.data()};
    EmitUserData(p, UserDataId::Constants, reg, 3);
    EXPECT_EQ(p.TryEncode(), fits ? SCError::None : SCError::NoEncoding);
    if (fits) {
      EXPECT_EQ(entries[0], (SCUserRegEntry{.type = Constants, .number = 12, .offset = 12, .size = 4}));
    }
  }
}

// The counts that the result reports add to those of the code the registers that the client keeps for itself, and
// the scalar registers that the generation adds.
TEST(Result, CountsTheRegistersThatTheClientKeeps) {
  for (const u32 kept : {0u, 3u}) {
    MachineProgram p;
    p.compiler.chip.reservedVgprCount = kept;
    p.compiler.chip.reservedSgprCount = 2 * kept;
    p.b.EmitTo(V(4, 2), VMovB64, u64{0});
    p.b.EmitTo(S(7), SMovB32, 3);
    p.Code();
    EXPECT_EQ(p.builder.codeVgprCount, 6u);
    EXPECT_EQ(p.builder.codeSgprCount, 8u);
    EXPECT_EQ(p.builder.vgprCount, 6u + kept);
    EXPECT_EQ(p.builder.sgprCount, 8u + p.isa.GetExtraSgprs() + 2 * kept);
  }
}

// Where the translation read the primitive id, the result tells whether the code still takes the hardware's input
// register for it: v0 in a hull shader, v2 in every other stage but the pixel stage, whose v2 holds no primitive id.
TEST(Result, TellsWhetherTheCodeTakesThePrimitiveIdRegister) {
  struct Case {
    SCStage stage;
    MachineReg input;
    bool watched;
    bool uses;
  };
  const Case kCases[] = {
      {SCStage::Vertex, V(1, 2), true, true}, {SCStage::Vertex, V(0, 2), true, false},
      {SCStage::Hull, V(0), true, true},      {SCStage::Hull, V(2), true, false},
      {SCStage::Pixel, V(2), true, false},    {SCStage::Pixel, V(2), false, false},
      {SCStage::Domain, V(2), true, true},
  };
  for (u32 i = 0; const Case& c : kCases) {
    MachineProgram p(15, c.stage);
    p.builder.readsPrimitiveId = c.watched;
    p.Input(c.input);
    ASSERT_EQ(p.TryEncode(), SCError::None) << p.compiler->LastFailure();
    EXPECT_EQ(p.builder.usesPrimitiveId, c.uses) << i++;
  }
}

TEST(Result, TellsWhetherHalfResultsSaturateOnOverflow) {
  for (const bool clamps : {false, true}) {
    MachineProgram p(15);
    p.compiler->Options().Set(Option::ClampF16Overflow, clamps);
    p.Code();
    EXPECT_EQ(p.compiler.result.clampsF16Overflow, clamps);
  }
}

TEST(Result, RefusesMoreThanItsTablesHold) {
  MachineProgram outputs(14, SCStage::Vertex);
  for (u32 i = 0; i <= kMaxStageRegisters; ++i) outputs.builder.AddIoSlot(Output(Usage::Generic, i, i));
  EXPECT_EQ(outputs.TryEncode(), SCError::InvalidShader);

  MachineProgram inputs(14, SCStage::Pixel);
  for (u32 i = 0; i < kMaxStageRegisters; ++i) inputs.builder.AddIoSlot(Output(Usage::Generic, i, i));
  EXPECT_EQ(inputs.compiler->Try([&] { inputs.builder.AddIoSlot(Output(Usage::Generic, 0, 0)); }),
            SCError::InvalidShader);

  MachineProgram userData;
  userData.compiler.chip.userData = {};
  EmitUserData(userData, UserDataId::UavTable, S(4, 2), 0);
  EXPECT_EQ(userData.TryEncode(), SCError::UserDataOverflow);
}

// The client links a pixel shader to the stage before it by walking both tables in this order. Colours are never
// interpolated.
TEST(Result, PixelInputsAreSortedBySemanticThenIndexAndColoursAreFlat) {
  MachineProgram p(14, SCStage::Pixel);
  p.builder.AddIoSlot(Output(Usage::Coverage, 1, 0));
  p.builder.AddIoSlot(Output(Usage::Coverage, 0, 1));
  p.builder.AddIoSlot(Output(Usage::Color, 0, 2));
  p.Code();
  std::vector<std::tuple<u8, u8, u8, bool>> inputs;
  for (const SCPsInputEntry& input : p.compiler.result.pixel.inputs) {
    inputs.emplace_back(input.semantic, input.semanticIndex, input.registerIndex, input.isFlat);
  }
  EXPECT_THAT(inputs, ElementsAre(std::tuple(2, 0, 2, true), std::tuple(5, 0, 1, false), std::tuple(5, 1, 0, false)));
}

// Where parameters go to memory, their slots are numbered by the outputs' extra values, and there is always one.
TEST(Result, AVertexShaderWithoutOutputsHasOneSlotWhenItsParametersGoToMemory) {
  for (const bool inMemory : {false, true}) {
    MachineProgram p(14, SCStage::Vertex, inMemory ? SCChipFlag::ParametersInMemory : Flags<SCChipFlag>{});
    p.Code();
    EXPECT_EQ(p.compiler.result.vertex.outputs.count, 0u);
    EXPECT_EQ(p.compiler.result.vertex.outputSlotCount, inMemory ? 1u : 0u);
  }
}

// A debugger finds each scratch segment by its offset; without segments there is no such section.
TEST(Result, ScratchSegmentsLieEndToEndAndADebuggerIsToldWhere) {
  for (const u32 segments : {0, 3}) {
    MachineProgram p(14, SCStage::Compute, SCChipFlag::DebugInfo);
    for (u32 i = 0; i < segments; ++i) p.builder.AddScratchSegment(4, 4);
    p.Code();
    const SCShaderResult& result = p.compiler.result;
    EXPECT_EQ(result.scratchDwords, 16 * segments);
    if (segments == 0) {
      EXPECT_EQ(result.scratchOffsets.name, nullptr);
      continue;
    }
    EXPECT_STREQ(result.scratchOffsets.name, "scratch_offset");
    ASSERT_EQ(result.scratchOffsets.size, 12u);
    const auto* offsets = static_cast<const u32*>(result.scratchOffsets.data);
    EXPECT_THAT(std::vector(offsets, offsets + 3), ElementsAre(0, 16, 32));
  }
}

// Dword d of the ring holds d, and vertex `lane` is at dword `lane`.
struct GeometryProgram : MachineProgram {
  static constexpr u32 kMaxVertices = 16;
  static constexpr u32 kStreamOutStride = 4;

  explicit GeometryProgram(u32 generation) : MachineProgram(generation, SCStage::Geometry) {
    compiler.chip.layoutFlags = SCLayoutFlag::ClientRangeLayout;
    compiler.chip.copyShaderUserData = {u32(userData.size()), userData.data()};
    builder.geometry.maxOutputVertices = kMaxVertices;
    builder.selectedStream = 0;
  }

  static u32 ValueOf(u32 reg, u32 channel, u32 lane = 0) { return (4 * reg + channel) * kMaxVertices * 16 + lane; }

  const gpu::Wave& RunCopyShader(u32 configuration = 0) {
    Code();
    const SCProgramResult& program = compiler.result.geometry.copyProgram;
    gpu::Wave& wave = bench.NewWave({static_cast<const u32*>(program.code), program.codeSize / 4},
                                    reg::program_resources1::kVectorGranules((program.vgprCount - 1) / 4) |
                                        reg::program_resources1::kScalarGranules((program.sgprCount - 1) / 8));
    std::iota(wave.VgprForWrite(0).begin(), wave.VgprForWrite(0).end(), 0);

    std::vector<u32> ring(ValueOf(kMaxStageRegisters, 0)), ringTable(64);
    std::iota(ring.begin(), ring.end(), 0);
    std::ranges::copy(bench.BufferDescriptor(bench.Upload(ring), u32(4 * ring.size())), &ringTable[32]);
    streamOutBuffer = bench.Upload(std::vector<u32>(64));
    // Like the driver's, the stream-out descriptor adds the lane's number to the index.
    constexpr u32 kAddsLane = 1u << 23;
    auto streamOutTable = bench.BufferDescriptor(streamOutBuffer, 256, 4 * kStreamOutStride);
    streamOutTable[3] |= kAddsLane;
    for (const u64 table : {bench.Upload(ringTable), bench.Upload(streamOutTable)}) {
      wave.PushSgpr(Low32(table));
      wave.PushSgpr(High32(table));
    }
    // The write index, and the buffer's offset in dwords.
    for (const u32 input : {configuration, 1u, 2u}) wave.PushSgpr(input);
    return Run(wave);
  }

  std::vector<SCUserRegEntry> userData = {{.type = SCUserDataType::RingTable, .size = 2},
                                          {.type = SCUserDataType::StreamOutTable, .offset = 2, .size = 2}};
  u64 streamOutBuffer = 0;
};

TEST_P(CopyShader, ExportsWhatTheRingHolds) {
  GeometryProgram p(GetParam());
  for (const u32 reg : {20, 1, 2, 31, 3, 4}) p.builder.AddIoSlot(Output(Usage::Generic, reg, reg, 0b0011));
  p.builder.AddIoSlot(Output(Usage::Position, 0, 0));
  p.builder.AddIoSlot(Output(Usage::ClipDistance, 0, 5, 0b0001));
  p.builder.AddIoSlot(Output(Usage::CullDistance, 0, 5, 0b0010));
  p.builder.AddIoSlot(Output(Usage::RenderTargetIndex, 0, 6, 0b0010));

  std::map<u32, gpu::Export> sent;
  for (const gpu::Export& one : p.RunCopyShader().exports) sent.emplace(one.target, one);
  EXPECT_EQ(sent.at(gpu::kExportPosition0).data[3][9], p.ValueOf(0, 3, 9));
  EXPECT_EQ(sent.at(gpu::kExportPosition0 + 1).data[2][0], p.ValueOf(6, 1));
  EXPECT_EQ(sent.at(gpu::kExportPosition0 + 2).data[1][0], p.ValueOf(5, 1));
  for (const auto& [target, one] : sent) EXPECT_EQ(one.done, target == gpu::kExportPosition0 + 2);

  const SCVertexResult& result = p.compiler.result.geometry.copyShader;
  EXPECT_EQ(result.positionExportWord, 0x444u);
  EXPECT_EQ(u16(result.outputControlWord), 0x0201);
  EXPECT_EQ(result.outputs.count, 9u);
  for (const SCOutputEntry& output : result.outputs) {
    if (Usage(output.semantic) != Usage::Generic) continue;
    EXPECT_EQ(sent.at(gpu::kExportParameter0 + output.registerIndex).data[1][63],
              p.ValueOf(output.semanticIndex, 1, 63));
  }
}

TEST_P(CopyShader, StreamsOutTheVerticesThatFit) {
  GeometryProgram p(GetParam());
  p.builder.geometry.usesStreams = true;
  p.builder.geometry.activeStreams = 0b011;
  p.builder.geometry.streams[0].outputs.Append(Output(Usage::Position, 0, 0));
  p.builder.geometry.streams[1].outputs.Append(Output(Usage::Generic, 0, 3));
  p.compiler.chip.flags.Set(SCChipFlag::StreamOutput);
  p.compiler.chip.streamOut = {.declarationCount = 2, .declarations = {{{3, 0, 0, 0b0011, 1}, {3, 2, 0, 0b1000, 1}}}};

  const gpu::Wave& wave = p.RunCopyShader(1 << 24 | 2 << 16);
  EXPECT_TRUE(wave.exports.back().done);
  const std::vector<u32> buffer = p.bench.Download(p.streamOutBuffer + 4 * (2 + p.kStreamOutStride), 9);
  EXPECT_THAT(buffer, ElementsAre(p.ValueOf(3, 0), p.ValueOf(3, 1), p.ValueOf(3, 3), 0, p.ValueOf(3, 0, 1),
                                  p.ValueOf(3, 1, 1), p.ValueOf(3, 3, 1), 0, 0));
  EXPECT_EQ(p.compiler.result.geometry.copyShader.outputs.count, 0u);
}

// Each batch of loads streams out under the lane test of the prologue, which trades places with EXEC and back: the
// second batch streams out the same lanes, the exports after each keep every lane, and no register is taken for it.
TEST_P(CopyShader, EveryBatchStreamsOutTheSameLanesAndTheExportsKeepTheRest) {
  GeometryProgram p(GetParam());
  p.builder.AddIoSlot(Output(Usage::Position, 0, 0));
  for (const u32 reg : {1, 2, 3, 4, 5}) p.builder.AddIoSlot(Output(Usage::Generic, reg, reg, 0b0001));
  p.compiler.chip.flags.Set(SCChipFlag::StreamOutput);
  p.compiler.chip.streamOut = {.declarationCount = 2, .declarations = {{{1, 0, 0, 0b0001}, {5, 1, 0, 0b0001}}}};

  const gpu::Wave& wave = p.RunCopyShader(2 << 16);
  const u64 lanes = wave.exports.front().exec;
  EXPECT_EQ(lanes, ~u64{0});
  for (const gpu::Export& one : wave.exports) EXPECT_EQ(one.exec, lanes) << one.target;
  const std::vector<u32> buffer = p.bench.Download(p.streamOutBuffer + 4 * (2 + p.kStreamOutStride), 9);
  EXPECT_THAT(buffer,
              ElementsAre(p.ValueOf(1, 0), p.ValueOf(5, 0), 0, 0, p.ValueOf(1, 0, 1), p.ValueOf(5, 0, 1), 0, 0, 0));
}

// Components that follow each other in the register and in the buffer go out in one store, whichever declarations
// name them; x and z alone do not follow each other.
TEST_P(CopyShader, StreamsOutFollowingComponentsInOneStore) {
  struct Case {
    std::vector<SCStreamOutDeclaration> declarations;
    std::vector<std::string> stores;
    std::vector<u32> buffer;
  };
  const auto value = [](u32 reg, u32 channel) { return GeometryProgram::ValueOf(reg, channel); };
  const Case cases[] = {
      {{{3, 0, 0, 0b0011}, {3, 2, 0, 0b0100}},
       {"tbuffer_store_format_xyz"},
       {value(3, 0), value(3, 1), value(3, 2), 0}},
      {{{3, 0, 0, 0b0101}}, {"tbuffer_store_format_x", "tbuffer_store_format_x"}, {value(3, 0), value(3, 2), 0, 0}},
  };
  for (const Case& c : cases) {
    GeometryProgram p(GetParam());
    p.builder.AddIoSlot(Output(Usage::Position, 0, 0));
    p.builder.AddIoSlot(Output(Usage::Generic, 0, 3));
    p.compiler.chip.flags.Set(SCChipFlag::StreamOutput);
    p.compiler.chip.streamOut.declarationCount = u32(c.declarations.size());
    std::ranges::copy(c.declarations, p.compiler.chip.streamOut.declarations.begin());

    p.RunCopyShader(1 << 16);
    const SCProgramResult& program = p.compiler.result.geometry.copyProgram;
    std::vector<std::string> stores;
    for (std::span<const u32> words(static_cast<const u32*>(program.code), program.codeSize / 4); !words.empty();) {
      const gpu::Instruction inst = gpu::Decode(p.bench.machine.generation, words);
      if (const std::string text = gpu::ToText(inst); text.starts_with("tbuffer_store")) {
        stores.push_back(text.substr(0, text.find(' ')));
      }
      words = words.subspan(inst.dwords);
    }
    EXPECT_EQ(stores, c.stores);
    EXPECT_EQ(p.bench.Download(p.streamOutBuffer + 4 * (2 + p.kStreamOutStride), 4), c.buffer);
  }
}

TEST(CopyShaderUserData, MustHaveTheRingTable) {
  GeometryProgram p(14);
  p.userData[0].type = SCUserDataType::UavTable;
  p.builder.AddIoSlot(Output(Usage::Position, 0, 0));
  EXPECT_EQ(p.TryEncode(), SCError::UserDataOverflow);
}

TEST(CopyShaderUserData, RunningOutOfScalarRegistersFailsTheCompile) {
  MachineProgram p(14, SCStage::Geometry);
  SCIsaEncoder encoder(p.compiler->Isa());
  SCProgramResult program{};
  SCCopyShaderRegisters registers(encoder, program);
  u32 taken = 0;
  const auto takeAll = [&] {
    for (;; taken += 4) registers.Take(4);
  };
  EXPECT_EQ(p.compiler->Try(takeAll), SCError::OutOfRegisters);
  EXPECT_EQ(taken, p.compiler->Isa().GetAvailableSgprs() / 4 * 4);
}

}  // namespace
}  // namespace qor::test
