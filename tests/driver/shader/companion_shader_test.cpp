/*
 * Derives companion shaders from translated pixel shaders with CreateCompanionShader and compares
 * the token streams before and after. The sources are either DXBC programs run through
 * TranslateShader or IL tokens written by hand, with a patch record added where the rewrite needs
 * one. The rewrites find their places through the patch records, so a source without a fitting
 * record comes back as a plain copy. Records count offsets and lengths in bytes while the token
 * spans are indexed by 32-bit words, hence the factors of 4.
 */
#include <gmock/gmock.h>

#include "common/il/controls.h"
#include "common/il/instruction.h"
#include "common/il/printer.h"
#include "driver/shader/translator_a/companion_shader.h"
#include "driver/shader/translator_a/translator.h"
#include "platform/posix/testing.h"
#include "tests/support/dxbc_builder.h"
#include "tests/support/il_check.h"

namespace qor::test {
namespace {

using enum dxbc::Opcode;
using dxbc::OperandType;
using dxbc::ProgramType;
namespace token = dxbc::opcode_token;

// Skips the header and steps from one instruction to the next by its length. It stops silently at
// the first one that does not parse, so a test that relies on the full list checks the tokens with
// FindIlFault first.
std::vector<il::Instruction> Instructions(std::span<const u32> tokens) {
  std::vector<il::Instruction> instructions;
  for (tokens = tokens.subspan(il::kHeaderTokens); !tokens.empty();) {
    const std::optional<il::Instruction> inst = il::ParseInstruction(tokens);
    if (!inst) break;
    instructions.push_back(*inst);
    tokens = tokens.subspan(inst->length);
  }
  return instructions;
}

u32 Count(std::span<const u32> tokens, il::Opcode opcode) {
  return u32(std::ranges::count_if(Instructions(tokens), [&](const il::Instruction& i) { return i.Op() == opcode; }));
}

// Writes o0 whole and only xy of o2, with a gap at o1, so that an output's number and its position
// among the outputs differ. The conditional return gives the first exit and the final return the
// second.
Owned<IlTranslationResult> PixelShaderWithTwoExits(const TranslatorOptions& options = {}) {
  const DxbcArg o0(OperandType::Output, {0}), o2(OperandType::Output, {2});
  DxbcBuilder program(ProgramType::Pixel);
  program.Add(DclOutput, {o0.Mask("xyzw")})
      .Add(DclOutput, {o2.Mask("xy")})
      .Add(Mov, {o0.Mask("xyzw"), TempArg(0).Swizzle("xyzw")})
      .Add(Mov, {o2.Mask("xy"), TempArg(0).Swizzle("xyxx")})
      .Add(RetC, {TempArg(1).Swizzle("x")}, {token::kTestsNonZero(1)})
      .Add(Ret);
  return TranslateShader(options, program.Words());
}

TEST(CompanionShader, ScalesTheAlphaOfEachWrittenOutputAtEachExit) {
  const Owned<IlTranslationResult> source = PixelShaderWithTwoExits();
  ASSERT_TRUE(source);
  const Owned<IlTranslationResult> scaled =
      CreateCompanionShader(u32(CompanionKind::OutputAlphaScale), source.get(), nullptr);
  ASSERT_TRUE(scaled);
  EXPECT_EQ(FindIlFault(scaled->Tokens()), "") << il::PrintProgram(scaled->Tokens());
  const u32 exits = 2;  // the conditional return and the return
  EXPECT_EQ(Count(scaled->Tokens(), il::Opcode::DclLiteral), exits);
  // Two for each exit, four in all, in step with the two outputs that the source writes.
  EXPECT_EQ(Count(scaled->Tokens(), il::Opcode::Add), 2 * exits);
  EXPECT_EQ(Count(scaled->Tokens(), il::Opcode::Mul), 2 * exits);
  // The next free literal number moves past the two that were added, so a literal taken from it
  // later does not collide with them.
  EXPECT_EQ(scaled->info.nextLiteral, source->info.nextLiteral + exits);
  EXPECT_EQ(scaled->Language(), source->Language());
  // Each exit's records move with it: the scaling comes before the copies of the outputs.
  const std::span<const u32> tokens = scaled->Tokens();
  // The offset is in bytes and must lead to the destination operand of the copy. A record left at
  // its old offset would point short of it by the length of the tokens inserted before it.
  for (const IlPatchRecord& record : scaled->info.patchRecords) {
    if (record.kind != PatchKind::OutputCopy) continue;
    EXPECT_EQ(il::OperandToken(tokens[record.offset / 4]).Type(), il::RegType::Output);
  }
}

TEST(CompanionShader, CopiesWhatItHasNoRecordOrNoChosenSamplerFor) {
  // The smallest program: the two header tokens and the end, without any patch record.
  const u32 tokens[] = {u32(il::Language::Pixel5), il::VersionToken(il::ShaderType::Pixel), u32(il::Opcode::End)};
  const Owned<IlTranslationResult> given = IlTranslationResult::CreateFromTokens(tokens);
  ASSERT_TRUE(given);
  // A mask without bits chooses no sampler.
  const u32 noSamplers = 0;
  for (const CompanionKind kind : {CompanionKind::OutputAlphaScale, CompanionKind::SampleSplit}) {
    const Owned<IlTranslationResult> copy = CreateCompanionShader(u32(kind), given.get(), &noSamplers);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(std::ranges::equal(copy->Tokens(), tokens));
  }
  // Without a source there is no result at all, not even an empty one.
  EXPECT_FALSE(CreateCompanionShader(1, nullptr, nullptr));
}

// A kind that names no companion gives a result without tokens; the companions 2 to 5 have no rewrite here.
TEST(CompanionShader, AnUnknownKindGivesAnEmptyResult) {
  const Owned<IlTranslationResult> source = PixelShaderWithTwoExits();
  ASSERT_TRUE(source);
  // The result exists but holds nothing, and its language is Unknown. Callers have to tell this
  // from the null result that the kinds below give.
  for (const u32 kind : {0u, 7u, 0xFFFFFFFFu}) {
    const Owned<IlTranslationResult> empty = CreateCompanionShader(kind, source.get(), nullptr);
    ASSERT_TRUE(empty) << kind;
    EXPECT_TRUE(empty->Tokens().empty());
    EXPECT_EQ(empty->Language(), il::Language::Unknown);
    EXPECT_TRUE(empty->info.patchRecords.empty());
  }
  for (const u32 kind : {2u, 3u, 4u, 5u}) EXPECT_FALSE(CreateCompanionShader(kind, source.get(), nullptr)) << kind;
}

// However the heap runs out, a companion is whole, or empty where its generator found no memory, or not made: never a
// program with tokens missing.
TEST(CompanionShader, IsWholeOrEmptyWhenTheHeapIsExhausted) {
  const Owned<IlTranslationResult> source = PixelShaderWithTwoExits();
  ASSERT_TRUE(source);
  const Owned<IlTranslationResult> whole =
      CreateCompanionShader(u32(CompanionKind::OutputAlphaScale), source.get(), nullptr);
  ASSERT_TRUE(whole);
  u32 empties = 0;
  // Each round lets one more allocation succeed before one fails, so every allocation on the way
  // gets its turn to fail. The loop ends with the first round that finishes without reaching the
  // failure.
  for (size_t successes = 0;; ++successes) {
    platform::testing::FailHeapAllocationAfter(successes);
    const Owned<IlTranslationResult> result =
        CreateCompanionShader(u32(CompanionKind::OutputAlphaScale), source.get(), nullptr);
    // A failure still pending was never met. This has to be read before the next line clears it,
    // and the clearing comes before the checks so that their own allocations do not fail.
    const bool failed = !platform::testing::HeapFailurePending();
    platform::testing::FailHeapAllocationAfter(std::nullopt);
    if (result && result->Tokens().empty()) {
      ++empties;
      EXPECT_EQ(result->Language(), il::Language::Unknown);
    } else if (result) {
      // A result with tokens must be complete, even when an allocation failed on the way to it.
      EXPECT_TRUE(std::ranges::equal(result->Tokens(), whole->Tokens())) << "after " << successes << " allocations";
    }
    if (!failed) break;
  }
  // Only one point of failure may give an empty result: the round with one success, in which the
  // second allocation fails.
  EXPECT_EQ(empties, 1u) << "the generator is the second allocation";
}

TEST(CompanionShader, SplitsTheSamplesOfChosenSamplersByComponent) {
  DxbcBuilder program(ProgramType::Pixel);
  const DxbcArg texture =
      program.Bind(DclResource, OperandType::Resource, 1, {token::kDimension(dxbc::Dimension::Texture2D), {0x5555}});
  const DxbcArg sampler3 = program.Bind(DclSampler, OperandType::Sampler, 3, {});
  const DxbcArg sampler4 = program.Bind(DclSampler, OperandType::Sampler, 4, {});
  program.Add(Sample, {TempArg(0).Mask("xz"), TempArg(1).Swizzle("xyxx"), texture.Swizzle("xyzw"), sampler3})
      .Add(Sample, {TempArg(2).Mask("xyzw"), TempArg(1).Swizzle("xyxx"), texture.Swizzle("xyzw"), sampler4})
      .Add(Ld, {TempArg(3).Mask("xyzw"), TempArg(1).Swizzle("xyxx"), texture.Swizzle("xyzw")})
      .Add(Ret);
  // The splitter works from the sample sites, so the translator has to be told to record them;
  // without records the program would be copied unchanged.
  const Owned<IlTranslationResult> source = TranslateShader({.recordSampleSites = true}, program.Words());
  ASSERT_TRUE(source);
  // The load's site, which names no sampler, is left as it stands whatever the choice of s0.
  const u32 chosen = 1u << 3 | 1u << 0;
  const Owned<IlTranslationResult> split =
      CreateCompanionShader(u32(CompanionKind::SampleSplit), source.get(), &chosen);
  ASSERT_TRUE(split);
  EXPECT_EQ(FindIlFault(split->Tokens()), "") << il::PrintProgram(split->Tokens());
  std::vector<u32> masks;
  for (const il::Instruction& inst : Instructions(split->Tokens())) {
    if (inst.Op() != il::Opcode::Sample) continue;
    // The flags token marks a copy made by the split; a sample left alone has none and is entered
    // as 0.
    const bool splitCopy = inst.token.Has(il::InstToken::kHasFlags);
    if (splitCopy) {
      EXPECT_TRUE(il::texture::kLastFlag.Get(inst.controls[0]));
    }
    masks.push_back(splitCopy ? inst.destination->modifier : 0);
  }
  // A sample into its recorded temporary writes every component; the one of sampler 4 stays whole.
  EXPECT_THAT(masks, testing::ElementsAre(0x01, 0x04, 0x10, 0x40, 0));
}

// A split copy keeps the destination's saturation; an instruction longer than 32 tokens is copied as it stands.
TEST(CompanionShader, SplitsASaturatedSampleAndCopiesOneTooLong) {
  constexpr u32 kSampler = 3;
  const u32 sample = u32(il::Opcode::Sample) | il::texture::kResource(1) | il::texture::kSampler(kSampler);
  // This bit announces that a modifier token follows the destination.
  const u32 destination = il::OperandToken(il::RegType::Temp, 0).Word() | il::OperandToken::kHasModifier(1);
  const u32 source = il::OperandToken(il::RegType::Temp, 1).Word();
  // Bit 0 writes x, bit 4 writes z and bit 8 saturates.
  constexpr u32 kXzSaturated = 0x111;
  // Builds a program of one sample with a hand-made record of its site. The extra sources only
  // make the instruction longer.
  const auto program = [&](u32 extraSources) {
    std::vector<u32> tokens = {u32(il::Language::Pixel5), il::VersionToken(il::ShaderType::Pixel), sample, destination,
                               kXzSaturated};
    tokens.insert(tokens.end(), 1 + extraSources, source);
    tokens.push_back(u32(il::Opcode::End));
    Owned<IlTranslationResult> result = IlTranslationResult::CreateFromTokens(tokens);
    if (!result) return result;
    // Takes off the header and the end token. Without extra sources there are 7 tokens, of which 4
    // belong to the instruction, so the record says 16 bytes; its destination lies one token, or 4
    // bytes, in.
    const u32 length = u32(tokens.size()) - il::kHeaderTokens - 1;
    EXPECT_TRUE(result->info.patchRecords.PushBack({.kind = PatchKind::SampleSite,
                                                    .offset = 4 * il::kHeaderTokens,
                                                    .length = 4 * length,
                                                    .sampler = kSampler,
                                                    .destinationOffset = 4}));
    return result;
  };
  const u32 chosen = 1u << kSampler;
  const Owned<IlTranslationResult> fits = program(0);
  ASSERT_TRUE(fits);
  const Owned<IlTranslationResult> split = CreateCompanionShader(u32(CompanionKind::SampleSplit), fits.get(), &chosen);
  ASSERT_TRUE(split);
  // Every copy gains a flags token behind its first one, so an instruction of 4 tokens becomes two
  // of 5. The modifier 0x111 is parted into 0x101 for x and 0x110 for z, both with the saturation
  // bit.
  const u32 flagged = sample | il::InstToken::kHasFlags(1), last = il::texture::kLastFlag(1);
  EXPECT_THAT(std::vector(split->Tokens().begin(), split->Tokens().end()),
              testing::ElementsAre(u32(il::Language::Pixel5), il::VersionToken(il::ShaderType::Pixel), flagged, last,
                                   destination, 0x101, source, flagged, last, destination, 0x110, source,
                                   u32(il::Opcode::End)));

  // The instruction, its destination and modifier, and its sources: 32 tokens are split, 33 are not.
  constexpr u32 kLongestSplit = 32, kFixedTokens = 4;
  for (const u32 length : {kLongestSplit, kLongestSplit + 1}) {
    // The fixed tokens already include one source, so a length of 32 asks for 28 more.
    const Owned<IlTranslationResult> source = program(length - kFixedTokens);
    ASSERT_TRUE(source);
    const Owned<IlTranslationResult> result =
        CreateCompanionShader(u32(CompanionKind::SampleSplit), source.get(), &chosen);
    ASSERT_TRUE(result);
    // Equal tokens mean that the sample was copied whole, which is right only for 33.
    EXPECT_EQ(std::ranges::equal(result->Tokens(), source->Tokens()), length > kLongestSplit) << length;
  }
}

}  // namespace
}  // namespace qor::test
