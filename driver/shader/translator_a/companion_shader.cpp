/*
 * Builds a variant of a translated program by streaming its tokens into a new buffer and inserting
 * or replacing code at its patch records. CreateCompanionShader picks a generator for the kind;
 * Generate then passes each record to HandleRecord, which copies the untouched tokens before the
 * place it rewrites, and finally copies the tail. Records that are copied up to must come in
 * ascending offset, because the copy position cannot go back. A failure on the way only clears a
 * shared flag, which Generate returns at the end.
 */
#include "driver/shader/translator_a/companion_shader.h"

#include "common/il/controls.h"

namespace qor {
namespace {

using Token = il::OperandToken;
using il::RegType;

// One object serves one Generate call: the output and ok_ are not reset. The records changed are
// those of info_, so the source's own keep their offsets.
class CompanionShaderGenerator {
 public:
  virtual ~CompanionShaderGenerator() = default;

  // False when the heap is exhausted or a record lies outside the program.
  bool Generate(const IlTranslationResult& source, const u32* parameter) {
    if (!info_.CopyFrom(source.info)) return false;
    source_ = source.Tokens();
    parameter_ = parameter;
    position_ = 0;
    for (IlPatchRecord& record : info_.patchRecords) HandleRecord(record);
    CopyUpTo(source_.size());
    return ok_;
  }

  std::span<const u32> Output() const { return output_; }
  const IlShaderInfo& Info() const { return info_; }

 protected:
  virtual void HandleRecord(IlPatchRecord& record) = 0;

  // Copies the source up to a record and moves the record to the same place in the output.
  void CopyToRecord(IlPatchRecord& record) {
    CopyUpTo(record.offset / sizeof(u32));
    record.offset = OutputBytes();
  }

  void CopyUpTo(size_t position) {
    // A position equal to position_ is valid and copies nothing, so two records may share a place.
    // One that lies behind it or past the end fails the whole generation.
    if (position < position_ || position > source_.size()) {
      ok_ = false;
      return;
    }
    ok_ &= output_.Append(source_.subspan(position_, position - position_));
    position_ = position;
  }

  void EmitToken(u32 token) { ok_ &= output_.PushBack(token); }

  u32 AddLiteral(u32 x, u32 y, u32 z, u32 w) {
    // Taking the number from the copied info and advancing it keeps later literals distinct, and
    // the count reaches the result with the info.
    const u32 literal = info_.nextLiteral++;
    for (const u32 token : {u32(il::Opcode::DclLiteral), Token(RegType::Literal, literal).Word(), x, y, z, w}) {
      EmitToken(token);
    }
    return literal;
  }

  u32 OutputBytes() const { return u32(output_.size() * sizeof(u32)); }

  std::span<const u32> source_;
  size_t position_ = 0;  // in tokens: what is copied
  IlShaderInfo info_;
  Vector<u32> output_;
  const u32* parameter_ = nullptr;
  bool ok_ = true;
};

// Before each exit of the main program: alpha *= saturate(0.5 - |coord.y - 0.5| scaled by two), which is 1 inside the
// primitive and falls to 0 at its edges.
class OutputAlphaScaleGenerator final : public CompanionShaderGenerator {
  void HandleRecord(IlPatchRecord& record) override {
    CopyToRecord(record);
    // Other records need only their new offset, since the code inserted at earlier exits has moved
    // them.
    if (record.kind != PatchKind::PixelExit) return;
    constexpr u32 kX = 0x1, kYInX = 0x0001, kNegateX = 0x8, kAbs = 0x100000, kXxxw = 0x3000;
    constexpr u32 kScaledX = 0x201, kSaturatedW = 0x140;
    const u32 half = AddLiteral(FloatBits(0.5f), 0, 0, 0);
    const u32 scratch = Token(RegType::Temp, kCompanionScratchTemp).Word() | Token::kHasModifier(1);
    const u32 literal = Token(RegType::Literal, half).Word() | Token::kHasModifier(1);
    const u32 coord = Token(RegType::PrimitiveCoord, 0).Word() | Token::kHasModifier(1);
    // With coord.y = 0.25 the first add gives -0.25 and the second 0.5 - 0.25 = 0.25, doubled to
    // 0.5, so alpha is halved. At 0.5 the factor is 1, at 0 or 1 it is 0.
    for (const u32 token : {u32(il::Opcode::Add), scratch, kX, coord, kYInX, literal, kNegateX}) EmitToken(token);
    for (const u32 token : {u32(il::Opcode::Add), scratch, kScaledX, scratch, kAbs | kNegateX, literal, 0u}) {
      EmitToken(token);
    }
    // The outputs still sit in temporaries here, so scaling w in place changes what the later copy
    // writes.
    for (const u32 output : SetBits(info_.pixelOutputsWritten)) {
      const u32 temp = Token(RegType::Temp, kFirstOutputTemp + output).Word() | Token::kHasModifier(1);
      const u32 multiply = u32(il::Opcode::Mul) | il::InstToken::kControl(il::alu::kIeee);
      for (const u32 token : {multiply, temp, kSaturatedW, scratch, 0u, temp, kXxxw}) EmitToken(token);
    }
    // The inserted code comes before the copy of the outputs that follows the exit.
    record.offset = OutputBytes();
  }
};

// Each chosen sample becomes one copy for each component it writes, each writing that component alone.
class SampleSplitGenerator final : public CompanionShaderGenerator {
  static constexpr u32 kMaxInstructionTokens = 32;

  void HandleRecord(IlPatchRecord& record) override {
    // Without a parameter the mask is 0 and nothing is split. A mask of 0x5 chooses samplers 0 and
    // 2; the bound of 32 is tested first because a wider shift would be undefined.
    const u32 mask = parameter_ ? *parameter_ : 0;
    const u32 length = record.length / sizeof(u32), at = record.offset / sizeof(u32);
    const u32 destination = record.destinationOffset / sizeof(u32);
    // A load's site names no instruction: there is nothing to split.
    if (record.kind != PatchKind::SampleSite || length == 0 || record.sampler >= 32 || !(mask >> record.sampler & 1) ||
        length > kMaxInstructionTokens) {
      return;
    }
    // The destination is counted from the start of the instruction, so 0 would be its opcode
    // token. A chosen record that does not fit fails the generation instead of being skipped.
    if (at + size_t{length} > source_.size() || destination == 0 || destination >= length) {
      ok_ = false;
      return;
    }
    CopyUpTo(at);
    const std::span<const u32> inst = source_.subspan(at, length);
    const bool hasModifier = Token(inst[destination]).HasModifier();
    if (hasModifier && destination + 1 >= length) {
      ok_ = false;
      return;
    }
    const u32 modifier = hasModifier ? inst[destination + 1] : il::DstModifier().Word();
    const u32 saturate = modifier & il::DstModifier::kSaturate.Mask();
    for (u32 c = 0; c < il::kChannels; ++c) {
      const u32 channel = il::DstModifier::Channel(c)(u32(il::ChannelWrite::Result));
      // A destination that writes x and z gives two copies, one for each; saturation is carried
      // into both.
      if (modifier & channel) EmitCopy(inst, destination, hasModifier, channel | saturate);
    }
    // Moving past the original without copying it is what makes the copies replace it.
    position_ = at + length;
    record.offset = OutputBytes();
  }

  // Writes the instruction with the last flag set and its own destination modifier. Either token
  // is added if the original lacks it, so 4 tokens with neither become 6.
  void EmitCopy(std::span<const u32> inst, u32 destination, bool hasModifier, u32 modifier) {
    const u32 lastFlag = il::texture::kLastFlag(1);
    u32 next = 1;
    if (il::InstToken(inst[0]).Has(il::InstToken::kHasFlags)) {
      EmitToken(inst[0]);
      // The caller's check of the destination guarantees at least two tokens, so this index
      // exists.
      EmitToken(inst[next++] | lastFlag);
    } else {
      EmitToken(inst[0] | il::InstToken::kHasFlags(1));
      EmitToken(lastFlag);
    }
    for (u32 i = next; i < inst.size(); ++i) {
      if (i == destination) {
        EmitToken(inst[i] | Token::kHasModifier(1));
        EmitToken(modifier);
        // The old modifier is stepped over, as the new one has taken its place.
        if (hasModifier) ++i;
        continue;
      }
      EmitToken(inst[i]);
    }
  }
};

constexpr u32 kFirstCompanionKind = 1, kLastCompanionKind = 6;

Owned<CompanionShaderGenerator> MakeGenerator(CompanionKind kind) {
  switch (kind) {
    case CompanionKind::OutputAlphaScale: return MakeOwned<OutputAlphaScaleGenerator>();
    case CompanionKind::SampleSplit: return MakeOwned<SampleSplitGenerator>();
  }
  return nullptr;
}

}  // namespace

Owned<IlTranslationResult> CreateCompanionShader(u32 kind, const IlTranslationResult* source, const u32* parameter) {
  if (!source) return nullptr;
  Owned<IlTranslationResult> result = MakeOwned<IlTranslationResult>();
  // Testing the range first lets 0 or 7 give the empty result, while 2 to 5 reach the null below.
  // After both tests only kinds with a generator remain, so a null generator means that memory ran
  // out.
  if (!result || kind < kFirstCompanionKind || kind > kLastCompanionKind) return result;
  if (kind != u32(CompanionKind::OutputAlphaScale) && kind != u32(CompanionKind::SampleSplit)) return nullptr;
  const Owned<CompanionShaderGenerator> generator = MakeGenerator(CompanionKind(kind));
  if (!generator) return result;
  if (!generator->Generate(*source, parameter)) return nullptr;
  // Tokens and info must be taken together: the moved record offsets and the literal count
  // describe only the rewritten program.
  if (!result->SetBlob(generator->Output()) || !result->info.CopyFrom(generator->Info())) return nullptr;
  result->SetLanguage(source->Language());
  return result;
}

}  // namespace qor
