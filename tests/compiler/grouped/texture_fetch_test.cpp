// Texture fetches of the earlier generations: the main word's resource, sampler, offsets, coordinate register and
// selects, the gradient words that only a change of gradients needs, the offsets and cube-array index words, and the
// gathers, whose swizzle these targets cannot give.
#include <gtest/gtest.h>

#include "compiler/ir/resource.h"
#include "tests/compiler/grouped/emission_bench.h"

namespace qor::sc {
namespace {

namespace decode = grouped::test;
using grouped::ChannelSelect;

constexpr i32 kCoordinates = 2, kResult = 4;

struct Fetch {
  Bench bench;
  SCInst* coordinates;
  SCSamplerState sampler;

  explicit Fetch(u32 generation) : bench(generation), coordinates(bench.InRegister(kCoordinates)) {
    sampler.sampler = 3;
    sampler.texelOffsets = {1, 2, 3};
  }

  SCInst* Sample(IrOp op, ResourceDimension dimension, bool withRecord, std::initializer_list<SCInst*> more = {}) {
    SCInst* const inst = bench.Op(op, kResult, kAllChannels, {coordinates});
    u32 k = 2;
    for (SCInst* source : more) inst->SetSrcDef(k++, source);
    inst->SetSwizzle(1, Swizzle(0, 1, 2, 3));
    inst->Image().resource = 5;
    bench.unit->resourceSlots[5].dimension = dimension;
    inst->Image().unnormalized = 0;
    inst->Image().resultSwizzle = Swizzle::Identity();
    inst->Image().samplerState = withRecord ? &sampler : nullptr;
    return inst;
  }

  u32 Get(u32 word, WordField field) const {
    return bench.generator->Fields().Get(bench.generator->Fetches()[word], field);
  }
};

TEST(ClassicTextureFetch, TheMainWordCarriesResourceSamplerOffsetsAndSelects) {
  struct Case {
    const char* name;
    ResourceDimension dimension;
    bool withRecord;
    u32 unnormalized;
    u32 resource, samplerId;
    std::array<u32, 3> offsets;
    u32 selectZ;
    std::array<u32, 4> coordinateTypes;
  };
  const u32 kZero = u32(ChannelSelect::Zero);
  const Case cases[] = {
      {"a two-dimensional texture", ResourceDimension::Tex2D, true, 0, 5, 3, {1, 2, 0}, kZero, {1, 1, 1, 1}},
      {"a volume", ResourceDimension::Tex3D, true, 0, 5, 3, {1, 2, 3}, 2, {1, 1, 1, 1}},
      {"an array", ResourceDimension::Tex2DArray, true, 0, 5, 3, {1, 2, 0}, 2, {1, 1, 0, 1}},
      {"a fetch without a record", ResourceDimension::Tex3D, false, 0, 0, 0, {0, 0, 0}, 2, {1, 1, 1, 1}},
      {"unnormalised coordinates", ResourceDimension::Tex3D, true, 1, 5, 3, {1, 2, 3}, 2, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    for (u32 generation : {1u, 6u}) {
      SCOPED_TRACE(testing::Message() << c.name << ", generation " << generation);
      Fetch fetch(generation);
      SCInst* const sample = fetch.Sample(IrOp::Sample, c.dimension, c.withRecord);
      sample->Image().unnormalized = c.unnormalized;
      ASSERT_EQ(fetch.bench.Emit(), SCError::None) << fetch.bench.compiler->LastFailure();
      ASSERT_EQ(fetch.bench.generator->Fetches().size(), 1u);
      const decode::DecodedProgram program = fetch.bench.Decode(8);
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      EXPECT_EQ(fetch.Get(0, WordField::FetchInst), grouped::FindCodeForMiddleOpcode(108)->code);
      EXPECT_EQ(fetch.Get(0, WordField::TexResourceId), c.resource);
      EXPECT_EQ(fetch.Get(0, WordField::TexSamplerId), c.samplerId);
      EXPECT_EQ(fetch.Get(0, WordField::TexOffsetX), c.offsets[0]);
      EXPECT_EQ(fetch.Get(0, WordField::TexOffsetY), c.offsets[1]);
      EXPECT_EQ(fetch.Get(0, WordField::TexOffsetZ), c.offsets[2]);
      EXPECT_EQ(fetch.Get(0, WordField::TexSrcReg), u32(kCoordinates));
      EXPECT_EQ(fetch.Get(0, WordField::TexDstReg), u32(kResult));
      EXPECT_EQ(fetch.Get(0, WordField::TexSrcSelX), 0u);
      EXPECT_EQ(fetch.Get(0, WordField::TexSrcSelY), 1u);
      EXPECT_EQ(fetch.Get(0, WordField::TexSrcSelZ), c.selectZ);
      EXPECT_EQ(fetch.Get(0, WordField::TexDstSelW), 3u);
      const std::array<WordField, 4> types{WordField::TexCoordTypeX, WordField::TexCoordTypeY, WordField::TexCoordTypeZ,
                                           WordField::TexCoordTypeW};
      for (u32 k = 0; k < 4; ++k) EXPECT_EQ(fetch.Get(0, types[k]), c.coordinateTypes[k]) << k;
      EXPECT_EQ(fetch.Get(0, WordField::FetchFiller), grouped::kFetchFiller);
      // The stage's record lists the texture that the fetch reads, as it lists buffers.
      const auto& views = fetch.bench.compiler->Result().usage.views;
      for (u32 r = 0; r < 64; ++r) EXPECT_EQ(views.Has(r), c.withRecord && r == c.resource) << r;
      EXPECT_EQ(fetch.bench.generator->Stats().highestResource, c.withRecord ? i32(c.resource) : -1);
    }
  }
}

// Coordinates in a shared register are read relatively at its number; a register past the thread's temporaries is
// named as the ALU that wrote it names it, from the top of the file.
TEST(ClassicTextureFetch, TheCoordinatesAreReadWhereTheirWriterPutThem) {
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "a shared register" : "past the temporaries");
    Fetch fetch(6);
    if (shared) {
      fetch.coordinates = SCCreateInst(*fetch.bench.unit, IrOp::Mov);
      fetch.coordinates->SetDstReg(RegType::Shared, 7);
      fetch.bench.unit->Entry()->AppendInst(fetch.coordinates);
    } else {
      fetch.coordinates = fetch.bench.InRegister(fetch.bench.ClauseTemporary(0) + 2);
    }
    fetch.Sample(IrOp::Sample, ResourceDimension::Tex2D, true);
    ASSERT_EQ(fetch.bench.Emit(), SCError::None) << fetch.bench.compiler->LastFailure();
    EXPECT_EQ(fetch.Get(0, WordField::TexSrcReg), shared ? 7u : 125u);
    EXPECT_EQ(fetch.Get(0, WordField::TexSrcRel), u32(shared));
  }
}

// Two fetches with the same gradients and sampler set the gradients once, before the first.
// The fetch notes in the result which resource it reads, with which sampler and in which channels, as the fetches of
// the later generations do; a fetch without a sampler record notes no sampler.
TEST(ClassicTextureFetch, AFetchRecordsTheResourceItReads) {
  for (u32 generation : {1u, 6u}) {
    for (const bool withRecord : {true, false}) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << (withRecord ? "" : ", without a record"));
      Fetch fetch(generation);
      SCInst* const sample = fetch.Sample(IrOp::Sample, ResourceDimension::Tex2D, withRecord);
      sample->mask = ChannelMask::Of(kX, kZ);
      ASSERT_EQ(fetch.bench.Emit(), SCError::None) << fetch.bench.compiler->LastFailure();
      const SCRegisterUsage& usage = fetch.bench.compiler->Result().usage;
      EXPECT_EQ(usage.declarationCounts[5], 1u);
      EXPECT_EQ(usage.declaredByType[3].Has(5), withRecord);
      for (const u32 channel : kAllChannels) {
        EXPECT_EQ(usage.declaredByComponent[channel].Has(5), channel == kX || channel == kZ) << channel;
      }
    }
  }
}

TEST(ClassicTextureFetch, GradientsAreSetOnlyWhenTheyChange) {
  for (bool sameGradients : {true, false}) {
    SCOPED_TRACE(sameGradients ? "same gradients" : "new gradients");
    Fetch fetch(6);
    SCInst* const dx = fetch.bench.InRegister(5);
    SCInst* const dy = fetch.bench.InRegister(6);
    SCInst* const otherDy = fetch.bench.InRegister(7);
    fetch.Sample(IrOp::SampleD, ResourceDimension::Tex2D, true, {dx, dy});
    fetch.Sample(IrOp::SampleD, ResourceDimension::Tex2D, true, {dx, sameGradients ? dy : otherDy});
    ASSERT_EQ(fetch.bench.Emit(), SCError::None) << fetch.bench.compiler->LastFailure();
    const auto& words = fetch.bench.generator->Fetches();
    ASSERT_EQ(words.size(), sameGradients ? 4u : 6u);
    const u32 horizontal = grouped::FindCodeForMiddleOpcode(117)->code;
    const u32 vertical = grouped::FindCodeForMiddleOpcode(118)->code;
    EXPECT_EQ(fetch.Get(0, WordField::FetchInst), horizontal);
    EXPECT_EQ(fetch.Get(0, WordField::TexSrcReg), 5u);
    EXPECT_EQ(fetch.Get(1, WordField::FetchInst), vertical);
    EXPECT_EQ(fetch.Get(1, WordField::TexSrcReg), 6u);
    EXPECT_EQ(fetch.Get(0, WordField::TexDstSelX), u32(ChannelSelect::Masked));
    if (!sameGradients) {
      EXPECT_EQ(fetch.Get(4, WordField::TexSrcReg), 7u);
    }
    const decode::DecodedProgram program = fetch.bench.Decode(8);
    ASSERT_TRUE(program.Ok()) << program.FaultText();
  }
}

// Six fetches leave room for two more in their clause: a fetch that must set its gradients first needs three, so it
// opens a clause of its own with the words that set them.
TEST(ClassicTextureFetch, AFetchAndTheGradientsItSetsShareAClause) {
  for (u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    Fetch fetch(generation);
    SCInst* const dx = fetch.bench.InRegister(5);
    SCInst* const dy = fetch.bench.InRegister(6);
    for (u32 i = 0; i < 6; ++i) fetch.Sample(IrOp::Sample, ResourceDimension::Tex2D, true);
    fetch.Sample(IrOp::SampleD, ResourceDimension::Tex2D, true, {dx, dy});
    ASSERT_EQ(fetch.bench.Emit(), SCError::None) << fetch.bench.compiler->LastFailure();
    fetch.bench.generator->CloseClause();
    const decode::DecodedProgram program = fetch.bench.Decode(8);
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    std::vector<u32> counts;
    for (const decode::DecodedCf& word : program.cf) counts.push_back(u32(word.fetches.size()));
    EXPECT_EQ(counts, (std::vector<u32>{6, 3}));
  }
}

// A cube-array fetch sets its array index first, by a word that reads the index operand unnormalised.
TEST(ClassicTextureFetch, ACubeArrayFetchSetsItsIndexFirst) {
  Fetch fetch(1);
  SCInst* const index = fetch.bench.InRegister(6);
  fetch.Sample(IrOp::SampleExtra, ResourceDimension::CubeArray, true, {index});
  ASSERT_EQ(fetch.bench.Emit(), SCError::None) << fetch.bench.compiler->LastFailure();
  ASSERT_EQ(fetch.bench.generator->Fetches().size(), 2u);
  EXPECT_EQ(fetch.Get(0, WordField::FetchInst), u32(grouped::FetchCode::CubeIndex));
  EXPECT_EQ(fetch.Get(0, WordField::TexSrcReg), 6u);
  for (WordField type :
       {WordField::TexCoordTypeX, WordField::TexCoordTypeY, WordField::TexCoordTypeZ, WordField::TexCoordTypeW}) {
    EXPECT_EQ(fetch.Get(0, type), 0u);
  }
}

// A derivative is a fetch word of its own code that reads its source as a sample reads its coordinates, with no
// texture, no sampler and every coordinate kept; it decodes back to its code.
TEST(ClassicTextureFetch, DerivativesAreFetchesOfTheirOwnCodes) {
  for (const IrOp op : {IrOp::DerivX, IrOp::DerivY}) {
    for (u32 generation : {1u, 6u}) {
      SCOPED_TRACE(testing::Message() << ToUnderlying(op) << ", generation " << generation);
      Fetch fetch(generation);
      fetch.Sample(op, ResourceDimension::Tex2D, false);
      ASSERT_EQ(fetch.bench.Emit(), SCError::None) << fetch.bench.compiler->LastFailure();
      ASSERT_EQ(fetch.bench.generator->Fetches().size(), 1u);
      const decode::DecodedProgram program = fetch.bench.Decode(8);
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      const grouped::CodeRow* const row = grouped::FindCodeForMiddleOpcode(u16(op));
      ASSERT_TRUE(row);
      EXPECT_EQ(row->unit, grouped::CodeUnit::Fetch);
      EXPECT_EQ(fetch.Get(0, WordField::FetchInst), row->code);
      EXPECT_EQ(fetch.Get(0, WordField::TexResourceId), 0u);
      EXPECT_EQ(fetch.Get(0, WordField::TexSamplerId), 0u);
      EXPECT_EQ(fetch.Get(0, WordField::TexSrcReg), u32(kCoordinates));
      EXPECT_EQ(fetch.Get(0, WordField::TexDstReg), u32(kResult));
      const std::array<WordField, 4> sources{WordField::TexSrcSelX, WordField::TexSrcSelY, WordField::TexSrcSelZ,
                                             WordField::TexSrcSelW};
      for (u32 k = 0; k < 4; ++k) EXPECT_EQ(fetch.Get(0, sources[k]), k);
    }
  }
}

// The bit that a view read at its slot sets in the unit's used-resource mask: a view access's coordinate mode, a
// texture's or buffer's number when it names a view, and bit 31 for anything else.
TEST(ClassicTextureFetch, TheUsedResourceBitFollowsWhatTheInstructionReads) {
  Fetch fetch(6);
  const SCCodeGeneratorClassic& generator = *fetch.bench.generator;
  SCInst* const query = fetch.Sample(IrOp::ResInfo, ResourceDimension::Tex2D, true);
  query->Image().resource = 35;
  EXPECT_EQ(generator.UsedResourceBit(*query), 31u) << "a texture by its number";
  query->SetResourceSlot(35);
  EXPECT_EQ(generator.UsedResourceBit(*query), 3u) << "the view's number, in 32 bits";
  SCInst* const buffer = fetch.bench.Op(IrOp::BufferLoad, kResult, kAllChannels, {fetch.coordinates});
  buffer->SetResourceSlot(6);
  EXPECT_EQ(generator.UsedResourceBit(*buffer), 6u) << "a buffer's view";
  SCInst* const add = fetch.bench.Op(IrOp::FAdd, kResult, kAllChannels, {fetch.coordinates});
  EXPECT_EQ(generator.UsedResourceBit(*add), 31u) << "no resource";
  SCInst* const load = fetch.bench.Op(IrOp::UavLoad, kResult, kAllChannels, {fetch.coordinates});
  EXPECT_EQ(fetch.bench.compiler->Try([&] { generator.UsedResourceBit(*load); }), SCError::Internal);
}

// A size query of a view reads the view's descriptor at its slot, the even one of its pair, and marks the view in the
// unit's views read at their slots; a size query of a texture reads the texture by its number.
TEST(ClassicTextureFetch, ASizeQueryOfAViewReadsTheViewsSlot) {
  constexpr u32 kView = 3;
  for (const bool view : {false, true}) {
    for (u32 generation : {1u, 6u}) {
      SCOPED_TRACE(testing::Message() << (view ? "a view" : "a texture") << ", generation " << generation);
      Fetch fetch(generation);
      SCInst* const query = fetch.Sample(IrOp::ResInfo, ResourceDimension::Tex2D, true);
      query->Image().resource = kView;
      if (view) query->SetResourceSlot(kView);
      ASSERT_EQ(fetch.bench.Emit(), SCError::None) << fetch.bench.compiler->LastFailure();
      ASSERT_EQ(fetch.bench.generator->Fetches().size(), 1u);
      const u32 resource = view ? 2 * kView + 154 : kView;
      EXPECT_EQ(fetch.Get(0, WordField::TexResourceId), resource);
      EXPECT_EQ(fetch.bench.generator->Stats().usedResourceMask, view ? 1u << kView : 0u);
      EXPECT_EQ(fetch.bench.generator->Stats().highestResource, i32(resource));
    }
  }
  // A resource past the word's eight bits fails the compile, where the word would read another one.
  Fetch fetch(6);
  fetch.Sample(IrOp::Sample, ResourceDimension::Tex2D, true)->Image().resource = 300;
  EXPECT_EQ(fetch.bench.Emit(), SCError::Unsupported);
}

// An offset sample sets its offsets first, by a word of its own code that reads the offsets operand, the last of
// the access's own sources, whatever index sources follow it; the sample after it takes the offset sample's code.
TEST(ClassicTextureFetch, AnOffsetSampleSetsItsOffsetsFirst) {
  for (const IrOp op : {IrOp::SampleOffset, IrOp::SampleOffsetIndexed}) {
    for (u32 generation : {1u, 6u}) {
      SCOPED_TRACE(testing::Message() << ToUnderlying(op) << ", generation " << generation);
      Fetch fetch(generation);
      SCInst* const offsets = fetch.bench.InRegister(6);
      SCInst* const sample = fetch.Sample(op, ResourceDimension::Tex2D, true, {offsets});
      sample->SetSwizzle(2, Swizzle(kY, kX, kZ, kZ));
      ASSERT_EQ(fetch.bench.Emit(), SCError::None) << fetch.bench.compiler->LastFailure();
      ASSERT_EQ(fetch.bench.generator->Fetches().size(), 2u);
      EXPECT_EQ(fetch.Get(0, WordField::FetchInst), 0u) << "the offsets word writes no code";
      EXPECT_EQ(fetch.Get(0, WordField::TexSrcReg), 6u);
      EXPECT_EQ(fetch.Get(0, WordField::TexSrcSelX), u32(kY));
      EXPECT_EQ(fetch.Get(0, WordField::TexSrcSelY), u32(kX));
      EXPECT_EQ(fetch.Get(0, WordField::TexSrcSelZ), u32(kZ));
      EXPECT_EQ(fetch.Get(0, WordField::TexResourceId), 5u);
      EXPECT_EQ(fetch.Get(0, WordField::TexSamplerId), 3u);
      for (WordField select :
           {WordField::TexDstSelX, WordField::TexDstSelY, WordField::TexDstSelZ, WordField::TexDstSelW}) {
        EXPECT_EQ(fetch.Get(0, select), u32(ChannelSelect::Masked));
      }
      EXPECT_EQ(fetch.Get(1, WordField::FetchInst), u32(grouped::FetchCode::SampleOffset));
      EXPECT_EQ(fetch.Get(1, WordField::TexSrcReg), u32(kCoordinates));
      const decode::DecodedProgram program = fetch.bench.Decode(8);
      ASSERT_TRUE(program.Ok()) << program.FaultText();
    }
  }
}

// The gathers' result swizzle comes from a table of the target that these generations do not have, nor a code of
// their own: a gather fails the compile rather than go out with its texels in an order nobody chose.
TEST(ClassicTextureFetch, AGatherFails) {
  for (const IrOp op : {IrOp::Gather, IrOp::GatherOffset}) {
    Fetch fetch(6);
    SCInst* const offsets = fetch.bench.InRegister(6);
    if (op == IrOp::Gather) {
      fetch.Sample(op, ResourceDimension::Tex2D, true);
    } else {
      fetch.Sample(op, ResourceDimension::Tex2D, true, {offsets});
    }
    EXPECT_EQ(fetch.bench.Emit(), SCError::Unsupported) << ToUnderlying(op);
  }
}

}  // namespace
}  // namespace qor::sc
