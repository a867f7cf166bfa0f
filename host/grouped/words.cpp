/*
 * Decodes the control-flow, ALU and fetch words of a program into plain structs. Each decoder
 * binds the word's dwords and its encoding in one FieldReader and reads through that, so bit
 * positions stay in the table behind ReadField. Control and ALU words come in several forms: the
 * decoder finds out the form, fills the fields that belong to it and returns, and the rest keep
 * the defaults that the structs declare. The decoders share no state and do not check opcodes.
 */
#include "host/grouped/words.h"

#include <array>

#include "common/bits.h"
#include "common/grouped/hardware_codes.h"

namespace qor::grouped::exec {
namespace {

using enum WordField;

// Reads the fields of one word in one encoding.
class FieldReader {
 public:
  FieldReader(std::span<const u32> dwords, Encoding encoding) : dwords_(dwords), encoding_(encoding) {}
  u32 operator()(WordField field) const { return ReadField(dwords_, field, encoding_); }
  bool Flag(WordField field) const { return (*this)(field) != 0; }

  std::array<ChannelSelect, kNumChannels> Selects(const std::array<WordField, kNumChannels>& fields) const {
    std::array<ChannelSelect, kNumChannels> selects{};
    for (u32 channel = 0; channel < kNumChannels; ++channel) selects[channel] = ChannelSelect((*this)(fields[channel]));
    return selects;
  }

 private:
  std::span<const u32> dwords_;
  Encoding encoding_;
};

constexpr u32 kWindowLineConstants = 16;

struct SourceFields {
  WordField select, channel, relative, negate;
};

// Row k holds the fields of source k, in the member order of SourceFields. The members share one
// type, so a swapped pair would still compile and decode the wrong bits.
constexpr std::array<SourceFields, 3> kSourceFields = {{
    {AluSrc0Select, AluSrc0Chan, AluSrc0Rel, AluSrc0Neg},
    {AluSrc1Select, AluSrc1Chan, AluSrc1Rel, AluSrc1Neg},
    {AluSrc2Select, AluSrc2Chan, AluSrc2Rel, AluSrc2Neg},
}};

// `absolute` stays false here, because it is read for the two-source form alone; DecodeAluWord
// sets it afterwards for sources 0 and 1.
AluSource ReadSource(const FieldReader& read, u32 k) {
  const SourceFields& fields = kSourceFields[k];
  return {read(fields.select), read(fields.channel), read.Flag(fields.relative), read.Flag(fields.negate), false};
}

// A three-source word's modifier comes with its code: -1 halves, 1 and 2 scale by 2 and 4, as the two-source field's
// values 3, 1 and 2 do.
constexpr u32 kHalvingModifier = 3;
// For example, 2 stays 2 and -1 becomes 3, so AluWord::outputModifier means the same in both
// forms.
u32 TwoSourceModifier(i32 modifier) { return modifier < 0 ? kHalvingModifier : u32(modifier); }

}  // namespace

ControlWord DecodeControlWord(Encoding encoding, std::span<const u32, kCfWordDwords> dwords) {
  const FieldReader read(dwords, encoding);
  ControlWord word;
  // Plain CfWordClass would find the field that `using enum` brings in, not the enum of the same
  // name, so the cast names the type through grouped::.
  const auto wordClass = grouped::CfWordClass(read(WordField::CfWordClass));
  if (wordClass == CfWordClass::Alu || wordClass == CfWordClass::AluExtended) {
    word.wordClass = WordClass::AluClause;
    word.opcode = read(CfAluCode);
    word.address = read(CfAluAddress);
    word.count = read(CfAluCount);
    word.windows[0] = {read(CfWindow0Mode), read(CfWindow0Bank), read(CfWindow0Line) * kWindowLineConstants};
    word.windows[1] = {read(CfWindow1Mode), read(CfWindow1Bank), read(CfWindow1Line) * kWindowLineConstants};
    return word;
  }
  // Whatever is neither an ALU clause nor an export counts as flow, without an error. ALU clauses
  // have already returned, so their endOfProgram stays false.
  word.wordClass = wordClass == CfWordClass::Export ? WordClass::Export : WordClass::Flow;
  word.opcode = read(CfCode);
  word.endOfProgram = read.Flag(CfEndOfProgram);
  if (word.wordClass == WordClass::Export) {
    word.arrayBase = read(MemArrayBase);
    word.exportType = read(MemWriteType);
    word.acknowledged = read.Flag(MemAcknowledged);
    word.sourceRegister = read(MemValueReg);
    word.indexRegister = read(MemIndexReg);
    word.selects = read.Selects({ExportSelX, ExportSelY, ExportSelZ, ExportSelW});
    word.componentMask = read(MemCompMask);
    word.burstCount = read(MemBurst);
    word.elementSize = read(MemElemSize);
    word.arraySize = read(MemArraySize);
    return word;
  }
  word.address = read(CfAddress);
  word.popCount = read(CfPopCount);
  word.conditionConstant = read(CfConditionConstant);
  word.condition = read(CfCondition);
  word.count = read(CfFetchCount);
  return word;
}

AluWord DecodeAluWord(Encoding encoding, std::span<const u32, kAluWordDwords> dwords) {
  const FieldReader read(dwords, encoding);
  AluWord word;
  word.sources[0] = ReadSource(read, 0);
  word.sources[1] = ReadSource(read, 1);
  word.predicateSelect = read(AluPredSel);
  word.last = read.Flag(AluLast);
  word.isThreeSource = read(AluThreeSourceField) != 0;
  word.bankSwizzle = read(AluBankSwizzle);
  word.destination = read(AluDstReg);
  word.destinationRelative = read.Flag(AluDstRel);
  word.indexMode = read(AluIndexMode);
  word.destinationChannel = read(AluDstChan);
  word.clamp = read.Flag(AluClamp);
  // The form decides where the opcode lies. A three-source opcode carries the output modifier with
  // it, and the absolute, exec-mask, predicate and write flags are not read: their defaults stand,
  // with `write` true.
  if (word.isThreeSource) {
    const ThreeSourceOpcode opcode = DecodeThreeSourceOpcode(read(AluThreeSourceOpcode));
    word.opcode = opcode.code;
    word.outputModifier = TwoSourceModifier(opcode.outputModifier);
    word.sources[2] = ReadSource(read, 2);
    return word;
  }
  word.sources[0].absolute = read.Flag(AluSrc0Abs);
  word.sources[1].absolute = read.Flag(AluSrc1Abs);
  word.updatesExecMask = read.Flag(AluUpdateExec);
  word.updatesPredicate = read.Flag(AluUpdatePred);
  word.write = read.Flag(AluWriteFlag);
  word.outputModifier = read(AluOutputModifier);
  word.opcode = read(AluOpcode);
  return word;
}

// Fills the buffer, memory and texture fields alike, without looking at the opcode; the user of
// the result has to pick those that apply to its kind of fetch.
FetchWord DecodeFetchWord(Encoding encoding, std::span<const u32, kFetchWordDwords> dwords) {
  const FieldReader read(dwords, encoding);
  FetchWord word;
  word.opcode = read(FetchInst);
  word.type = read(FetchType);
  word.bufferId = read(FetchBufferId);
  word.memoryKind = read(MemFetchKind);
  word.isIndexed = read.Flag(MemFetchIndexed);
  word.sourceRegister = read(FetchSrcReg);
  word.sourceRelative = read.Flag(FetchIndexFlag);
  word.sourceChannel = read(FetchSrcSel);
  word.destination = read(FetchDstReg);
  word.selects = read.Selects({FetchDstSelX, FetchDstSelY, FetchDstSelZ, FetchDstSelW});
  word.offset = read(FetchOffset);
  word.arrayBase = read(MemFetchArrayBase);
  word.filler = read(FetchFiller);
  word.burstCount = read(FetchBurstCount);
  word.formatFromDescriptor = read.Flag(FetchConstantFormat);
  word.bufferIndexMode = read(FetchBufferIndexMode);
  word.dataFormat = read(FetchDataFormat);
  word.sourceSelects = read.Selects({TexSrcSelX, TexSrcSelY, TexSrcSelZ, TexSrcSelW});
  const std::array kCoordTypes = {TexCoordTypeX, TexCoordTypeY, TexCoordTypeZ, TexCoordTypeW};
  for (u32 c = 0; c < kNumChannels; ++c) word.normalised[c] = read.Flag(kCoordTypes[c]);
  const std::array kOffsets = {TexOffsetX, TexOffsetY, TexOffsetZ};
  constexpr u32 kOffsetBits = 5;
  // Offsets are signed five-bit values from -16 to 15: a field of 31 decodes to -1, half a texel
  // back.
  for (u32 c = 0; c < kOffsets.size(); ++c) word.offsets[c] = SignExtend(read(kOffsets[c]), kOffsetBits);
  word.samplerId = read(TexSamplerId);
  return word;
}

}  // namespace qor::grouped::exec
