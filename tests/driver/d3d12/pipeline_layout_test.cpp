/*
 * Checks the data that a pipeline is built from, mostly without a device: where root arguments
 * lie, the blob that saves them, shader program words, code block offsets, vertex and view
 * formats, colour exports and blend codes. Most tests build a small input, run one conversion and
 * compare the result with a table written by hand. Two look for faults more widely: random
 * argument lists must never overlap, and the blend classifier must agree with a second
 * implementation, kept here in blend_reference, over a full sweep of equations. Saved layouts pass
 * through the same blob writer and reader that the blob tests cover.
 */
#include <gmock/gmock.h>

#include <cstring>
#include <random>
#include <set>

#include "common/one_of.h"
#include "driver/d3d12/cmdlist/blend_optimization.h"
#include "driver/d3d12/device/gpu_settings.h"
#include "driver/d3d12/pipeline/blob/elf_blob.h"
#include "driver/d3d12/pipeline/graphics/color_export.h"
#include "driver/d3d12/pipeline/graphics/compiled_stages.h"
#include "driver/d3d12/pipeline/graphics/fixed_function_registers.h"
#include "driver/d3d12/pipeline/graphics/fixed_function_state.h"
#include "driver/d3d12/pipeline/layout/stage_layout.h"
#include "driver/d3d12/pipeline/shader/code_block.h"
#include "driver/d3d12/pipeline/shader/compile_client.h"
#include "driver/d3d12/pipeline/shader/program_registers.h"
#include "driver/pm4/state_codes.h"
#include "platform/posix/testing.h"

namespace qor {
namespace {

// Makes one root constant parameter per entry, its size counted in dwords, so that entry i has
// placement i. The parameter array is gone when the layout is returned, and callers go on using
// the layout. The check is an EXPECT because an ASSERT cannot be used in a function that returns a
// value.
HwlZuDescriptorLayout LayoutOfConstants(const std::vector<u32>& sizes, LayoutMode mode) {
  std::vector<ddi::RootParameter> parameters;
  for (u32 size : sizes) parameters.push_back({.type = ddi::RootParameterType::Constants, .constants = {0, 0, size}});
  HwlZuDescriptorLayout layout;
  EXPECT_EQ(layout.Build({u32(parameters.size()), parameters.data()}, PipelineStage::Compute, mode), Status::Ok);
  return layout;
}

TEST(StageLayout, OnlyTheLastArgumentMayTakeTheSpillPointersRegisters) {
  // Twelve dwords of arguments need no spill table, so the last argument lies in the registers
  // that a pointer would have taken.
  EXPECT_EQ(LayoutOfConstants({2, 8, 2}, LayoutMode::Ranges).SpillTableBytes(), 0u);
  const HwlZuDescriptorLayout layout = LayoutOfConstants({2, 8, 2, 2}, LayoutMode::Ranges);
  EXPECT_EQ(layout.PlacementOf(kSpillTablePlacement).userDataOffset, 14u);
  // Two more dwords bring in the table, whose pointer takes offset 14. The fourth argument starts
  // at dword 2 of the table; the two dwords before it are the size of the third argument, which is
  // no longer the last and so gives way to the pointer.
  EXPECT_EQ(layout.PlacementOf(3).spillOffset, 2u);
}

TEST(StageLayout, ArgumentsNeverOverlapOrLeaveTheirSpace) {
  // The fixed seed gives the same numbers on each run, so a failing round can be repeated.
  std::mt19937 random(3);
  for (int round = 0; round < 500; ++round) {
    std::vector<u32> sizes(1 + random() % 9);
    // Three draws in four give 1 to 3 dwords and the rest 1 to 16, so that small arguments often
    // follow one that is too large for the registers left.
    for (u32& size : sizes) size = 1 + random() % (random() % 4 ? 3 : 16);
    const HwlZuDescriptorLayout layout =
        LayoutOfConstants(sizes, round % 2 ? LayoutMode::Ranges : LayoutMode::Expanded);
    // Holds the dwords in use, keyed by space and offset: false for the user data registers, true
    // for the spill table. Offset 2 may therefore be used once in each space, and a second emplace
    // of the same pair fails.
    std::set<std::pair<bool, u32>> taken;
    const auto take = [&](u32 index, u32 dwords) {
      const Placement& place = layout.PlacementOf(index);
      // Fits covers the bounds and the set covers overlaps. A failed ASSERT in here leaves only
      // the lambda, so the test goes on with the next argument.
      ASSERT_TRUE(layout.Fits(index, dwords));
      for (u32 i = 0; i < dwords; ++i) {
        ASSERT_TRUE(taken.emplace(place.IsSpilled(), (place.IsSpilled() ? place.spillOffset : place.userDataOffset) + i)
                        .second);
      }
    };
    for (u32 i = 0; i < sizes.size(); ++i) take(i, sizes[i]);
    // The pointer to the table takes two dwords and competes with the arguments for registers. It
    // has a placement to check only when something was spilled.
    if (layout.SpillTableBytes() != 0) take(kSpillTablePlacement, 2);
  }
}

TEST(StageLayout, AnAppendedRangeFollowsARangeWithItsOwnOffset) {
  const ddi::DescriptorRange ranges[] = {{ddi::DescriptorRangeType::Srv, 2, 0, 0, 3},
                                         {ddi::DescriptorRangeType::Uav, 1, 0, 0, ddi::kAppendRange}};
  const ddi::RootParameter table{.type = ddi::RootParameterType::DescriptorTable, .table = {2, ranges}};
  HwlZuDescriptorLayout layout;
  ASSERT_EQ(layout.Build({1, &table}, PipelineStage::Pixel, LayoutMode::Ranges), Status::Ok);
  sc::SCChipInfo chip{};
  layout.Describe(chip);
  // Offsets count eight units per descriptor. The first range starts at descriptor 3 and has two,
  // so the appended one starts at 3 + 2 = 5, that is at 40. Adding up sizes alone, without the
  // first range's own offset, would give 16.
  EXPECT_EQ(chip.userData.tableEntries[0].offset, 3 * 8u);
  EXPECT_EQ(chip.userData.tableEntries[1].offset, 5 * 8u);
}

// A stage layout loaded from a blob equals the one that was saved; a layout of other arguments or of another form does
// not.
TEST(StageLayout, ALoadedLayoutEqualsTheOneSaved) {
  const HwlZuDescriptorLayout layout = LayoutOfConstants({2, 8, 2, 2}, LayoutMode::Ranges);
  ElfBlobWriter writer;
  ASSERT_EQ(layout.Save(writer), Status::Ok);
  // Write takes a bare pointer and no size, so the buffer must be made from TotalSize after the
  // last section has been added.
  std::vector<std::byte> blob(writer.TotalSize());
  writer.Write(blob.data());
  ElfBlobReader reader;
  ASSERT_EQ(reader.Parse(blob), Status::Ok);
  HwlZuDescriptorLayout loaded;
  ASSERT_EQ(loaded.Load(reader, PipelineStage::Compute, LayoutMode::Ranges), Status::Ok);
  EXPECT_EQ(loaded, layout);
  EXPECT_FALSE(LayoutOfConstants({2, 8, 2}, LayoutMode::Ranges) == layout);
  EXPECT_FALSE(LayoutOfConstants({2, 8, 2, 2}, LayoutMode::Expanded) == layout);
}

// Each pixel input reads the output of its semantic and index; inputs of the primitive id, of any index, take the
// outputs one after the other; a distance finds the other kind's output of its index; anything else unwritten takes its
// default.
TEST(PixelInputs, TakeTheOutputsOfTheirSemanticsInTurn) {
  using enum il::Usage;
  const auto usage = [](il::Usage semantic) { return u8(ToUnderlying(semantic)); };
  sc::SCVertexResult previous{};
  const struct {
    il::Usage semantic;
    u8 index;
  } kOutputs[] = {{PrimitiveId, 0}, {Generic, 0}, {PrimitiveId, 3}, {ClipDistance, 1}, {Generic, 1}};
  // The register index is the output's place in this list, so the inputs below name their expected
  // source by position: the primitive ids are parameters 0 and 2, and the clip distance is 3.
  for (u8 parameter = 0; const auto& output : kOutputs) {
    previous.outputs.Append(
        {.semantic = usage(output.semantic), .semanticIndex = output.index, .registerIndex = parameter++});
  }
  const struct {
    il::Usage semantic;
    u8 index;
    int parameter;  // -1: the default
  } kInputs[] = {{PrimitiveId, 5, 0}, {Generic, 1, 4},  {PrimitiveId, 5, 2}, {CullDistance, 1, 3},
                 {Generic, 0, 1},     {Generic, 2, -1}, {Color, 0, -1}};
  sc::SCPixelResult pixel{};
  for (const auto& input : kInputs)
    pixel.inputs.Append({.semantic = usage(input.semantic), .semanticIndex = input.index});
  // The two primitive id inputs both ask for index 5, which no output has, and still get
  // parameters 0 and 2 in turn. CullDistance 1 finds ClipDistance 1, while Generic 2 and Color 0
  // find nothing.
  const PixelInputSources sources = MatchPixelInputs(previous, pixel);
  for (u32 i = 0; i < std::size(kInputs); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sources[i] ? int(sources[i]->registerIndex) : -1, kInputs[i].parameter);
  }
}

TEST(ElfBlob, SectionsComeBackAndNoTruncationParses) {
  ElfBlobWriter writer;
  // An empty blob is a header of 52 bytes, a name table of 12 and two section headers of 40 bytes:
  // 52 + 12 + 80 = 144.
  EXPECT_EQ(writer.TotalSize(), 144u);
  ASSERT_EQ(writer.AddRecord(".a", u32{7}), Status::Ok);
  // The record adds three bytes of name with its terminator, four of data and a header of 40: 144
  // + 47 = 191.
  EXPECT_EQ(writer.TotalSize(), 191u);
  // A second section of the same name is accepted, but a lookup finds the first, which is why 7 is
  // read below and not 8.
  ASSERT_EQ(writer.AddRecord(".a", u32{8}), Status::Ok);
  std::vector<std::byte> blob(writer.TotalSize());
  writer.Write(blob.data());

  ElfBlobReader reader;
  u32 value = 0;
  u64 tooWide = 0;
  ASSERT_EQ(reader.Parse(blob), Status::Ok);
  EXPECT_EQ(reader.ReadRecord(".a", value), Status::Ok);
  EXPECT_EQ(value, 7u);
  // The size of the record must equal that of the section. Eight bytes asked of a section of four
  // fail, and the output is left untouched.
  EXPECT_EQ(reader.ReadRecord(".a", tooWide), Status::InvalidArgument);
  EXPECT_EQ(tooWide, 0u);
  // A section that is missing leaves the record as it was.
  EXPECT_EQ(reader.ReadRecord(".b", value), Status::InvalidArgument);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(reader.TotalSize(), blob.size());
  // Tries each shorter prefix, from nothing up to one byte less than the whole. The same reader is
  // used throughout, so the second check also shows that a failed Parse forgets the sections of
  // the good blob read before.
  for (size_t size = 0; size < blob.size(); ++size) {
    EXPECT_EQ(reader.Parse({blob.data(), size}), Status::ForeignBlob);
    EXPECT_FALSE(reader.FindSection(".a").has_value()) << size;
  }
}

// Copies the bytes because sections are not padded and a word may start at an odd offset, such as
// 73 below. The caller must leave four bytes after the offset; nothing here checks that.
u32 WordAt(const std::vector<std::byte>& blob, size_t offset) {
  u32 word = 0;
  std::memcpy(&word, blob.data() + offset, sizeof word);
  return word;
}

// Header, names, data with no padding, then the headers of the null section, the name table and each section.
TEST(ElfBlob, LaysOutHeaderNamesDataAndSectionHeaders) {
  ElfBlobWriter writer;
  ASSERT_EQ(writer.AddRecord(".a", u32{0x11223344}), Status::Ok);
  ASSERT_EQ(writer.AddRecord(".text", u8{0x55}), Status::Ok);
  std::vector<std::byte> blob(writer.TotalSize());
  writer.Write(blob.data());
  // The name table is the 20 bytes of the names and their zeros plus one closing zero. The data
  // then starts at 52 + 21 = 73 and the headers at 73 + 5 = 78, with neither offset rounded up.
  constexpr size_t kNames = 52, kNameTableSize = 21, kData = kNames + kNameTableSize, kHeaders = kData + 5;
  ASSERT_EQ(blob.size(), kHeaders + 4 * 40);

  // These words follow the 32-bit ELF header, read as little-endian: the magic bytes, then class,
  // byte order and version, each 1.
  EXPECT_EQ(WordAt(blob, 0), 0x464C457Fu);
  EXPECT_EQ(WordAt(blob, 4), 0x010101u);
  // Two 16-bit fields share this word: the type, 0, in the low half and the machine in the high
  // half. The words at 40, 44 and 48 are pairs as well; the last holds four sections and, above
  // them, the index 1 of the name table.
  EXPECT_EQ(WordAt(blob, 16), 0x3FDu << 16);
  EXPECT_EQ(WordAt(blob, 20), 1u);
  EXPECT_EQ(WordAt(blob, 32), kHeaders);
  EXPECT_EQ(WordAt(blob, 40), 52u);
  EXPECT_EQ(WordAt(blob, 44), 40u << 16);
  EXPECT_EQ(WordAt(blob, 48), 1u << 16 | 4);
  // The literal's own terminator is the closing zero that the table ends with, so the comparison
  // may cover all 21 bytes.
  const char names[] = "\0.shstrtab\0.a\0.text\0";
  EXPECT_EQ(std::memcmp(blob.data() + kNames, names, kNameTableSize), 0);
  EXPECT_EQ(WordAt(blob, kData), 0x11223344u);
  EXPECT_EQ(u8(blob[kData + 4]), 0x55);

  const auto header = [&](u32 index) {
    std::array<u32, 10> words;
    for (u32 i = 0; i < words.size(); ++i) words[i] = WordAt(blob, kHeaders + 40 * index + 4 * i);
    return words;
  };
  using Header = std::array<u32, 10>;
  EXPECT_EQ(header(0), Header{});
  // The words are name, type, flags, address, offset, size, link, info, alignment and entry size.
  // A name is an offset into the table: 1 for .shstrtab, 11 for .a and 14 for .text.
  EXPECT_EQ(header(1), (Header{1, 3, 0x20, 0, kNames, kNameTableSize, 0, 0, 0, 0}));
  EXPECT_EQ(header(2), (Header{11, 1, 0, 0, kData, 4, 0, 0, 1, 0}));
  // The .text section alone gets flags 6, which in ELF mean allocated and executable; .a, added in
  // the same way, gets none.
  EXPECT_EQ(header(3), (Header{14, 1, 6, 0, kData + 4, 1, 0, 0, 1, 0}));
}

// A section that cannot be copied leaves the writer as it was.
TEST(ElfBlob, AFailedAddAppendsNothing) {
  const std::vector<std::byte> bytes(4096, std::byte{9});
  // Lets one more heap allocation succeed on each round, so that every allocation inside
  // AddSection gets its turn to fail. The loop ends at the first round in which the add succeeds.
  for (size_t successes = 0;; ++successes) {
    ElfBlobWriter writer;
    ASSERT_EQ(writer.AddRecord(".a", u32{7}), Status::Ok);
    const size_t before = writer.TotalSize();
    platform::testing::FailHeapAllocationAfter(successes);
    const Status status = writer.AddSection(".second", bytes);
    // Switched off before anything else runs, since the checks and the vectors below allocate from
    // the heap too.
    platform::testing::FailHeapAllocationAfter({});
    if (status == Status::Ok) break;
    EXPECT_EQ(status, Status::OutOfMemory);
    EXPECT_EQ(writer.TotalSize(), before) << successes;
    std::vector<std::byte> blob(writer.TotalSize());
    writer.Write(blob.data());
    ElfBlobReader reader;
    // An unchanged size alone would not show a half-added name or header, so the blob is also
    // written and parsed, and the first section is read back.
    ASSERT_EQ(reader.Parse(blob), Status::Ok);
    EXPECT_FALSE(reader.FindSection(".second").has_value());
    u32 value = 0;
    EXPECT_EQ(reader.ReadRecord(".a", value), Status::Ok);
    EXPECT_EQ(value, 7u);
  }
}

// The first resource word: register granules, the float mode, the two fixed bits, and for the stages that take
// vertices the last input register that the hardware fills.
TEST(ProgramResources, TheFirstWordCountsGranulesAndKeepsTheModes) {
  struct Case {
    u32 vgprs, sgprs, floatMode;
    bool ieee, fixedScalars;
    u32 highestInputVgpr, word;
  };
  // Vector registers go in granules of four, stored less one: 5 need two granules and give 1, 256
  // need 64 and give 63. The scalar count starts at bit 6, so 16 registers give 2 there, or 0x80.
  // The float mode moves up by 12 bits, 0x70 to 0x70000. The highest input register starts at bit
  // 24, so 3 gives 0x3000000. Bit 0x200000 is in every row, and 0x800000 only in the row with the
  // IEEE mode.
  constexpr Case kCases[] = {
      {0, 0, 0, false, false, 0, 0x200000},                // no vector registers claims none
      {5, 102, 0, false, false, 0, 0x200000 | 0x300 | 1},  // 103 scalar registers with the VCC: twelve granules
      {256, 6, 0xC0, false, false, 0, 0x200000 | 0xC0000 | 63},
      {4, 102, 0, false, true, 0, 0x200000 | 0x2C0},  // the forced 94 whatever the program says
      {8, 16, 0x70, true, false, 3, 0x3000000 | 0xA00000 | 0x70000 | 0x80 | 1},
  };
  for (const Case& c : kCases) {
    HwlZuSettings settings = HwlZuSettings::ForChip({ChipFamily::F110, 0});
    // Set over the chip's own value, so that the row alone decides whether the scalar count is
    // forced.
    settings.fixedScalarRegisterCount = c.fixedScalars;
    sc::SCProgramResult program{};
    program.vgprCount = c.vgprs;
    program.sgprCount = c.sgprs;
    program.floatMode = c.floatMode;
    program.ieeeMode = c.ieee;
    EXPECT_EQ(ProgramResourceWord1(settings, program, c.highestInputVgpr), c.word)
        << c.vgprs << " vector and " << c.sgprs << " scalar registers";
  }
}

// A stage's descriptors follow its code and data on the next 16 bytes, and the sample counts follow the descriptors.
TEST(CodeBlocks, DescriptorsAndSampleCountsFollowTheCodeAndData) {
  const struct {
    StageSizes sizes;
    u64 descriptors, end;
  } cases[] = {
      {{0x1F4, 0x24, false, true}, 0x220, 0x290},
      {{0x1F4, 0x24, true, true}, 0x220, 0x290 + kSampleInfoCount * sizeof(SampleInfo)},
      {{0x200, 0, false, true}, 0x200, 0x270},
      {{0x1F1, 0, false, true}, 0x200, 0x270},
  };
  // For the first row, code and data end at 0x1F4 + 0x24 = 0x218, which rounds up to 0x220; the
  // descriptors take 0x70 and end at 0x290. An end already on 16 bytes, such as 0x200, stays where
  // it is. The data itself follows the code with no rounding.
  for (const auto& [sizes, descriptors, end] : cases) {
    const StagePlace place{.offset = 0x1000, .sizes = sizes};
    // The base of 0x1000 must be part of each result, since offsets are counted from the start of
    // the whole image and not from the stage.
    EXPECT_EQ(place.DescriptorBlockOffset(), 0x1000 + descriptors) << sizes.codeSize << "+" << sizes.dataSize;
    EXPECT_EQ(place.DataOffset(), 0x1000 + sizes.codeSize);
    EXPECT_EQ(place.End(), 0x1000 + end) << sizes.codeSize << "+" << sizes.dataSize;
  }
}

// Every resource register starts single-sampled; the rasterizer's entry is left for the pipeline to fill.
TEST(CodeBlocks, SampleCountsStartAtOneForEachResourceRegister) {
  const StagePlace place{.offset = 0x100, .sizes = {0x40, 0x10, true, true}};
  CodeImage image;
  // The image must reach the end of the place, because putting the stage's data also fills the
  // sample counts that lie behind the descriptors.
  ASSERT_TRUE(image.Init(place.End()));
  const std::vector<std::byte> data(0x10, std::byte{0xAB});
  image.PutStageData(place, data);
  std::array<SampleInfo, kSampleInfoCount> entries;
  std::memcpy(entries.data(), image.Bytes().data() + place.SampleInfoOffset(), sizeof(entries));
  for (u32 i = 0; i < kSampleInfoCount; ++i) {
    // The first word is the sample count. It is 1 for the resource entries at the front and 0 for
    // the rest, and the other three words are 0 in both cases.
    const std::array<u32, 4> expected{i < kResourceSampleInfoCount ? 1u : 0u, 0, 0, 0};
    using Words = std::array<u32, 4>;
    EXPECT_EQ(std::bit_cast<Words>(entries[i]), expected) << i;
  }
}

// Each whole vector gives its four components in order; a part of a vector at the end gives none.
TEST(ConstantValues, EveryComponentOfEveryWholeVectorSlotBySlot) {
  // The first source is one vector. The second has nine words, hence two vectors and a leftover 13
  // that must not appear, which makes 4 + 8 = 12 entries. The values run on from 1 to 12 across
  // both sources, so entry i must hold i + 1.
  const std::vector<u32> first{1, 2, 3, 4}, second{5, 6, 7, 8, 9, 10, 11, 12, 13};
  const ConstantValueSource sources[] = {{3, first}, {7, second}};
  Vector<sc::SCConstantValue> list;
  ASSERT_EQ(BuildConstantValueList(sources, list), Status::Ok);
  ASSERT_EQ(list.size(), 12u);
  for (u32 i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].slot, i < 4 ? 3u : 7u) << i;
    EXPECT_EQ(list[i].vector, i < 8 ? 0u : 1u) << i;
    EXPECT_EQ(list[i].component, i % 4) << i;
    EXPECT_EQ(list[i].value, i + 1) << i;
  }
  // The list still holds twelve entries here; a build replaces the contents, so no sources leave
  // it empty.
  ASSERT_EQ(BuildConstantValueList({}, list), Status::Ok);
  EXPECT_TRUE(list.empty());
}

// An element layout numbers the formats that a vertex fetch reads in the order of their DXGI numbers; every other
// format is none.
TEST(ElementLayouts, VertexFormatsAreNumberedInTheirDxgiOrder) {
  constexpr u32 kReadable[] = {2,  3,  4,  6,  7,  8,  10, 11, 12, 13, 14, 16, 17, 18, 24, 25, 26, 28, 30, 31, 32, 34,
                               35, 36, 37, 38, 41, 42, 43, 49, 50, 51, 52, 54, 56, 57, 58, 59, 61, 62, 63, 64, 87, 88};
  // None comes right after the last readable format. A search that finds nothing stops at the end
  // of the table, and that index is then the number of None, so the loop below needs no special
  // case.
  static_assert(std::size(kReadable) == ToUnderlying(VertexFormat::None));
  for (u32 format = 0; format < kDxgiFormatCount; ++format) {
    const auto* found = std::ranges::find(kReadable, format);
    const u32 expected = u32(found - std::begin(kReadable));
    EXPECT_EQ(ToUnderlying(ToVertexFormat(DxgiFormat(format))), expected) << format;
    if (found != std::end(kReadable)) {
      EXPECT_EQ(GetVertexFormatInfo(VertexFormat(expected)).format, DxgiFormat(format));
    }
  }
  const ddi::InputElement inputs[] = {
      {.inputSlot = 2, .byteOffset = 12, .format = DxgiFormat::R32G32B32Float, .shaderRegister = 1},
      {.inputSlot = 5,
       .format = DxgiFormat::R8G8B8A8Unorm,
       .classification = ddi::InputClassification::PerInstance,
       .stepRate = 4,
       .shaderRegister = 3},
      {.format = DxgiFormat::BC1Unorm}};
  const ddi::ElementLayoutDesc desc{inputs, 3};
  // The layout is built in memory that the caller supplies, 16 bytes for itself and 24 for each
  // element behind it: 16 + 3 * 24 = 88. The memory must have the size given by SizeFor for the
  // same description and outlive the layout.
  std::vector<std::byte> memory(DdiElementLayout::SizeFor(desc));
  const DdiElementLayout& layout = *new (memory.data()) DdiElementLayout(desc);
  EXPECT_EQ(memory.size(), 24 * 3 + 16);
  ASSERT_EQ(layout.Elements().size(), 3u);
  const VertexElement& position = layout.Elements()[0];
  const VertexElement& colour = layout.Elements()[1];
  // DXGI number 6 is the fourth entry in the table above and so becomes 3; number 28, used by the
  // next element, becomes 17.
  EXPECT_EQ(std::tuple(position.shaderRegister, position.slot, position.byteOffset, position.format, position.step),
            std::tuple(1u, 2u, 12u, VertexFormat(3), VertexStep::PerVertex));
  EXPECT_EQ(std::tuple(colour.format, colour.step, colour.stepRate),
            std::tuple(VertexFormat(17), VertexStep::PerInstance, 4u));
  // A format that the fetch cannot read does not fail the build; its element stays in the list
  // with the format None.
  EXPECT_EQ(layout.Elements()[2].format, VertexFormat::None);
  EXPECT_EQ(layout.HighestSlot(), 5u);
}

// A view's number type is its format's, except that the depth formats read as depth and the unknown format as
// unknown.
TEST(ViewFormats, DepthAndUnknownHaveNumberTypesOfTheirOwn) {
  using enum DxgiFormat;
  for (u32 format = 0; format < kDxgiFormatCount; ++format) {
    const FormatClassification classification = ClassifyFormat(DxgiFormat(format));
    // The cast relies on both enumerations giving the same number to the types they share, so a
    // type added to one needs the same place in the other.
    ViewNumberType expected = ViewNumberType(classification.numberType);
    if (DxgiFormat(format) == Unknown) expected = ViewNumberType::Unknown;
    for (DxgiFormat depth : {D32FloatS8X24Uint, D32Float, D24UnormS8Uint, D16Unorm}) {
      if (DxgiFormat(format) == depth) expected = ViewNumberType::Depth;
    }
    EXPECT_EQ(ViewFormatOf(DxgiFormat(format)), (ViewFormat{classification.formatClass, expected})) << format;
  }
  // The depth plane of a depth-stencil format, seen as colour, is a float.
  EXPECT_EQ(ViewFormatOf(R32FloatX8X24Typeless).numberType, ViewNumberType::Float);
  EXPECT_EQ(ViewFormatOf(R24UnormX8Typeless).numberType, ViewNumberType::Float);
}

TEST(ColorExport, NoFormatLosesPrecisionOrAChannel) {
  using enum DxgiFormat;
  using Export = sc::SCExportFormat;
  const std::tuple<DxgiFormat, bool, Export> cases[] = {{R8G8B8A8Unorm, false, Export::Float16},
                                                        {R16G16Unorm, false, Export::Unorm16},
                                                        {R16G16Unorm, true, Export::RGBA32},
                                                        {R32Float, false, Export::R32},
                                                        {R32Float, true, Export::RA32},
                                                        {R32G32Uint, false, Export::RGBA32},
                                                        {R16G16B16A16Sint, false, Export::Sint16},
                                                        {A8Unorm, false, Export::Float16},
                                                        {R8G8B8A8Uint, false, Export::RGBA32},
                                                        {R8G8B8A8UnormSrgb, true, Export::Float16}};
  for (const auto& [format, blendsByAlpha, expected] : cases) {
    // One column sets both options: blending here also means that the alpha is needed. That moves
    // R16G16Unorm from the 16-bit export to RGBA32 and gives R32Float an alpha beside its red,
    // while the sRGB format stays at Float16.
    const ColorExportOptions options{.blends = blendsByAlpha, .needsAlpha = blendsByAlpha};
    EXPECT_EQ(GetColorExportFormat(ViewFormatOf(format), options), expected) << ToUnderlying(format);
  }
}

TEST(ColorExport, BlendClassesFollowTheLayoutAndTheSwap) {
  using enum HwDataFormat;
  using Swap = HwComponentSwap;
  // With one component, the standard swap means red and the reversed alternate means alpha. With
  // two, both standard swaps mean red and green, and both alternate ones red and alpha. Four
  // components are Other.
  const std::tuple<HwDataFormat, Swap, BlendClass> cases[] = {{C8, Swap::Standard, BlendClass::Red},
                                                              {C32, Swap::AlternateReversed, BlendClass::Alpha},
                                                              {C16, Swap::Alternate, BlendClass::Other},
                                                              {C16_16, Swap::Standard, BlendClass::RedGreen},
                                                              {C8_8, Swap::StandardReversed, BlendClass::RedGreen},
                                                              {C32_32, Swap::Alternate, BlendClass::RedAlpha},
                                                              {C8_8, Swap::AlternateReversed, BlendClass::RedAlpha},
                                                              {C8_8_8_8, Swap::Standard, BlendClass::Other}};
  for (const auto& [layout, swap, expected] : cases)
    EXPECT_EQ(BlendClassOf(layout, swap), expected) << ToUnderlying(layout) << " " << ToUnderlying(swap);
  EXPECT_EQ(ColorExportTraitsOf(ViewFormatOf(DxgiFormat::A8Unorm)).blendClass, BlendClass::Alpha);
}

// Each rule in its order, with the options that turn it off.
TEST(ColorExport, RulesTakeEveryOptionAndBlendClass) {
  using Type = ViewNumberType;
  using Export = sc::SCExportFormat;
  using enum HwDataFormat;
  const ColorExportOptions none, blends{.blends = true}, alpha{.needsAlpha = true}, third{.option3 = true},
      fourth{.option4 = true};
  // The traits are number type, bits per component, blend class and hardware layout. Several rows
  // differ from a neighbour in one thing: needing alpha leaves a 16-bit unorm red at Unorm16 until
  // blending joins it, which gives RA32. Blending takes Snorm16 to RGBA32 but leaves Uint16 alone,
  // and the fourth option does the opposite to these two. The last two rows differ only in layout.
  const std::tuple<ColorExportTraits, ColorExportOptions, Export> cases[] = {
      {{Type::Float, 32, BlendClass::Red, C32}, none, Export::R32},
      {{Type::Float, 32, BlendClass::Red, C32}, third, Export::RA32},
      {{Type::Float, 32, BlendClass::Red, C32}, fourth, Export::RA32},
      {{Type::Uint, 8, BlendClass::Red, C8}, none, Export::R32},
      {{Type::Uint, 8, BlendClass::Red, C8}, third, Export::RA32},
      {{Type::Srgb, 8, BlendClass::Red, C8}, none, Export::Float16},
      {{Type::Unorm, 10, BlendClass::Other, C10_10_10_2}, none, Export::Float16},
      {{Type::Float, 16, BlendClass::RedGreen, C16_16}, none, Export::Float16},
      {{Type::Sint, 16, BlendClass::Other, C16_16_16_16}, none, Export::Sint16},
      {{Type::Sint, 16, BlendClass::Other, C16_16_16_16}, fourth, Export::RGBA32},
      {{Type::Uint, 16, BlendClass::RedGreen, C16_16}, fourth, Export::RGBA32},
      {{Type::Uint, 16, BlendClass::RedGreen, C16_16}, blends, Export::Uint16},
      {{Type::Snorm, 16, BlendClass::Other, C16_16_16_16}, fourth, Export::Snorm16},
      {{Type::Snorm, 16, BlendClass::Other, C16_16_16_16}, blends, Export::RGBA32},
      {{Type::Unorm, 16, BlendClass::Red, C16}, alpha, Export::Unorm16},
      {{Type::Unorm, 16, BlendClass::Red, C16}, {.blends = true, .needsAlpha = true}, Export::RA32},
      {{Type::Typeless, 32, BlendClass::Other, C32_8_24}, none, Export::RGBA32},
      {{Type::Typeless, 24, BlendClass::Other, C24_8}, none, Export::RGBA32},
      {{Type::Typeless, 32, BlendClass::RedGreen, C32_32}, none, Export::None},
      {{Type::Depth, 32, BlendClass::Red, C32}, alpha, Export::None},
      {{Type::Uint, 32, BlendClass::RedAlpha, C32_32}, none, Export::RA32},
      {{Type::Uint, 32, BlendClass::RedGreen, C32_32}, none, Export::RGBA32},
      {{Type::Sint, 8, BlendClass::RedAlpha, C8_8}, none, Export::RA32},
      {{Type::Float, 32, BlendClass::RedAlpha, C32_32}, none, Export::RA32},
      {{Type::Unorm, 16, BlendClass::RedAlpha, C16_16}, blends, Export::RA32},
      {{Type::Unorm, 24, BlendClass::Other, C8_24}, none, Export::RGBA32},
      {{Type::Unorm, 24, BlendClass::Other, C32}, none, Export::None}};
  for (u32 i = 0; i < std::size(cases); ++i) {
    const auto& [traits, options, expected] = cases[i];
    EXPECT_EQ(ChooseColorExport(traits, options), expected) << "case " << i;
  }
}

TEST(BlendCodes, NameTheSourcesThatLeaveTheTargetAlone) {
  using enum ddi::Blend;
  // Target 1 is used so that the place of the code is tested as well: each target has four bits,
  // and the shift drops those of target 0. Bits left by a later target would stay in the result
  // and fail the comparison. The default mask leaves alpha unwritten, so the alpha equation does
  // not count.
  const auto code = [](ddi::BlendEquation color, u8 writeMask = 0x7) {
    DdiBlendState blend;
    blend.targets[1] = {
        .blendEnable = true, .color = color, .alpha = {One, Zero, ddi::BlendOp::Add}, .writeMask = writeMask};
    return ComputeBlendCodes(blend) >> 4;
  };
  EXPECT_EQ(code({SrcAlpha, InvSrcAlpha, ddi::BlendOp::Add}), 2u);  // alpha 0
  EXPECT_EQ(code({One, InvSrcAlpha, ddi::BlendOp::Add}), 4u);       // all 0
  EXPECT_EQ(code({DstColor, Zero, ddi::BlendOp::Add}), 6u);         // colour 1
  // Subtraction takes the target from the source, so even a source term of 0 would negate the
  // target and not keep it.
  EXPECT_EQ(code({SrcAlpha, InvSrcAlpha, ddi::BlendOp::Subtract}), 0u);
  // Once alpha is written, One and Zero replace the target's alpha with the source's, and no value
  // of the source makes that leave the target alone.
  EXPECT_EQ(code({SrcAlpha, InvSrcAlpha, ddi::BlendOp::Add}, 0xF), 0u);
}

// The same codes worked out from the hardware's factor and operation codes: each factor asks the source's colour
// (group 1) or alpha (group 2) to be 0 (value 1) or 1 (value 2), asks nothing, or cannot leave the target alone. The
// first classifier makes the source's term 0 and the destination's factor 1; the second, for adds, the reverse.
namespace blend_reference {

// Indexed by the number of the blend factor. The zeros at 0, 12 and 13 only fill places that no
// factor has; the sweep below skips 12 and 13.
constexpr u8 kFactorCodes[] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 13, 14, 15, 16, 17, 18};
constexpr u8 kOperationCodes[] = {0, 0, 1, 4, 2, 3};

// Group 0 asks nothing, which differs from not being covered: the first suits every source, the
// second rules the equation out.
struct Need {
  u32 group = 0, value = 0;
  bool covered = true;
};
constexpr Need kNothing{}, kUncovered{.covered = false};
using Column = Need (*)(u32 factor);

// Source colour, destination colour, source alpha, destination alpha.
constexpr Column kFirst[] = {
    [](u32 f) {
      // The source's term must be 0. A factor of 0 does that by itself, the factor of one minus
      // the colour does it at colour 1, and the alpha factors go by the alpha. With the other
      // factors only a source colour of 0 does it.
      return f == 0              ? kNothing
             : f == 3            ? Need{1, 2}
             : f == 4 || f == 10 ? Need{2, 1}
             : f == 5            ? Need{2, 2}
                                 : Need{1, 1};
    },
    [](u32 f) {
      // The destination's factor must be 1, so the demands turn round: the source's colour as
      // factor needs colour 1, and its inverse needs colour 0. Constant and second-source factors
      // are not known from this source and are not covered.
      return f == 1              ? kNothing
             : f == 2            ? Need{1, 2}
             : f == 3            ? Need{1, 1}
             : f == 4 || f == 10 ? Need{2, 2}
             : f == 5            ? Need{2, 1}
                                 : kUncovered;
    },
    [](u32 f) {
      // In the alpha column the source's value is the alpha itself, so an alpha of 0 clears the
      // term for every factor but one minus alpha, which is asked to be 0 through an alpha of 1.
      return f == 0 ? kNothing : f == 5 ? Need{2, 2} : Need{2, 1};
    },
    [](u32 f) {
      return f == 1 ? kNothing : f == 4 || f == 10 ? Need{2, 2} : f == 5 ? Need{2, 1} : kUncovered;
    },
};
// Here the source's term supplies the target's old value: the source factor is the target's own
// colour or alpha and the source is 1, while the destination's factor must be 0 so that the value
// is not added twice.
constexpr Column kSecond[] = {
    [](u32 f) {
      return f == 8 ? Need{1, 2} : kUncovered;
    },
    [](u32 f) {
      return f == 0              ? kNothing
             : f == 2            ? Need{1, 1}
             : f == 3            ? Need{1, 2}
             : f == 4 || f == 10 ? Need{2, 1}
             : f == 5            ? Need{2, 2}
                                 : kUncovered;
    },
    [](u32 f) {
      return f == 6 ? Need{2, 2} : kUncovered;
    },
    [](u32 f) {
      return f == 0 ? kNothing : f == 4 || f == 10 ? Need{2, 1} : f == 5 ? Need{2, 2} : kUncovered;
    },
};

u32 Classify(const Column (&columns)[4], const std::array<u32, 4>& factors, bool colorWritten, bool alphaWritten) {
  u32 groups[2][4] = {};
  for (u32 c = 0; c < 4; ++c) {
    // A channel that is not written cannot change the target, so its factors ask nothing, even
    // those that would not be covered.
    if (!(c < 2 ? colorWritten : alphaWritten)) continue;
    const Need need = columns[c](factors[c]);
    if (!need.covered) return 0;
    if (need.group != 0) groups[need.group - 1][c] = need.value;
  }
  u32 values[2] = {};
  for (u32 g = 0; g < 2; ++g) {
    for (u32 code : groups[g]) {
      // Within a group the demands must agree. Source alpha as both source and destination factor
      // asks for alpha 0 and then for alpha 1, which no pixel meets, so the code is 0.
      if (code != 0 && values[g] != 0 && values[g] != code) return 0;
      if (code != 0) values[g] = code;
    }
  }
  // Rows are the demand on the colour and columns that on the alpha. SrcAlpha with InvSrcAlpha
  // asks for alpha 0 twice, so row 0 and column 1 give 2. Asking one group for 0 and the other for
  // 1 has no code, nor has asking nothing.
  constexpr u32 kCodes[3][3] = {{0, 2, 5}, {3, 4, 0}, {6, 0, 7}};
  return kCodes[values[0]][values[1]];
}

u32 Code(const ddi::TargetBlendDesc& target) {
  const auto factor = [](ddi::Blend blend) { return u32{kFactorCodes[ToUnderlying(blend)]}; };
  const u32 colorOp = kOperationCodes[ToUnderlying(target.color.op)];
  const u32 alphaOp = kOperationCodes[ToUnderlying(target.alpha.op)];
  // Codes 0 and 4 are add and reverse subtract, the two that keep the target when the source's
  // term is 0. Both operations are tested before the write mask is looked at, so a minimum on an
  // unwritten alpha still gives 0.
  if (!IsOneOf(colorOp, 0u, 4u) || !IsOneOf(alphaOp, 0u, 4u)) return 0;
  const std::array factors{factor(target.color.src), factor(target.color.dst), factor(target.alpha.src),
                           factor(target.alpha.dst)};
  const bool colorWritten = (target.writeMask & 0x7) != 0, alphaWritten = (target.writeMask & 0x8) != 0;
  const u32 code = Classify(kFirst, factors, colorWritten, alphaWritten);
  // The second classifier runs only if the first found nothing and both operations are adds, since
  // a reverse subtract would turn the source's copy of the target negative.
  return code == 0 && colorOp == 0 && alphaOp == 0 ? Classify(kSecond, factors, colorWritten, alphaWritten) : code;
}

}  // namespace blend_reference

TEST(BlendCodes, AgreeWithTheFactorCodeTablesForEveryEquation) {
  using ddi::Blend, ddi::BlendOp;
  std::vector<Blend> factors;
  for (u32 f = ToUnderlying(Blend::Zero); f <= ToUnderlying(Blend::InvSrc1Alpha); ++f) {
    if (f <= ToUnderlying(Blend::SrcAlphaSaturate) || f >= ToUnderlying(Blend::Factor)) factors.push_back(Blend(f));
  }
  constexpr BlendOp kOps[] = {BlendOp::Add, BlendOp::Subtract, BlendOp::ReverseSubtract, BlendOp::Min, BlendOp::Max};
  u32 mismatches = 0, classified = 0;
  // The masks write nothing, one colour channel, alpha alone, and everything, so each combination
  // of written and unwritten colour and alpha is met.
  for (u8 writeMask : {0x0, 0x2, 0x8, 0xF}) {
    for (BlendOp colorOp : kOps) {
      for (BlendOp alphaOp : kOps) {
        for (Blend a : factors) {
          for (Blend b : factors) {
            for (Blend c : factors) {
              for (Blend d : factors) {
                const ddi::TargetBlendDesc target{
                    .blendEnable = true, .color = {a, b, colorOp}, .alpha = {c, d, alphaOp}, .writeMask = writeMask};
                const u32 expected = blend_reference::Code(target);
                classified += expected != 0;
                // Every mismatch is counted but only the first five are described, because the
                // sweep covers millions of equations and one wrong rule could fail a great many of
                // them.
                if (ClassifyBlendDiscard(target) != expected && ++mismatches <= 5) {
                  ADD_FAILURE() << ToUnderlying(a) << " " << ToUnderlying(b) << " " << ToUnderlying(c) << " "
                                << ToUnderlying(d) << " ops " << ToUnderlying(colorOp) << " " << ToUnderlying(alphaOp)
                                << " mask " << u32{writeMask} << ": " << ClassifyBlendDiscard(target) << " for "
                                << expected;
                }
              }
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
  // Guards against an empty agreement, in which both sides answer 0 for everything.
  EXPECT_GT(classified, 0u);
}

// Target 1 discards by code 5 and skips reads by code 3; target 2 only skips them, by code 6.
TEST(BlendOptimization, BothCodesComeFromTheWordUnlessTheSettingSaysNever) {
  // The low half holds the discard codes and the high half the codes for skipping reads, four bits
  // per target in each. Target 1 reads 5 from 0x50 and 3 from 0x630; target 2 reads 0 and 6.
  constexpr u64 word = 0x0000'0630'0000'0050;
  constexpr u32 kAutomatic = 2;
  EXPECT_EQ(BlendOptimizationBits(kAutomatic, word, 0), 0u);
  // The discard code goes to bit 23 and the read code to bit 20, three bits each, which together
  // make up the mask 0x3F00000.
  EXPECT_EQ(BlendOptimizationBits(kAutomatic, word, 1), 5u << 23 | 3u << 20);
  EXPECT_EQ(BlendOptimizationBits(kAutomatic, word, 2), 6u << 20);
  // Never is itself a value, 1 in both fields (1 << 23 | 1 << 20), and it does not depend on the
  // codes in the word.
  EXPECT_EQ(BlendOptimizationBits(kBlendOptimizationNever, word, 0), 0x900000u);
  EXPECT_EQ(kBlendOptimizationMask, 0x3F00000u);
  EXPECT_FALSE(BlendOptimizationChanged(word, 0));
  EXPECT_TRUE(BlendOptimizationChanged(word, 2));
  // Bit 60 is the lowest bit of target 7's code in the high half, 32 + 4 * 7, so a change in the
  // read codes alone is noticed, up to the last target.
  EXPECT_TRUE(BlendOptimizationChanged(u64{1} << 60, 7));
}

}  // namespace
}  // namespace qor
