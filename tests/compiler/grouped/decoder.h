// A decoder of the earlier generations' programs for tests: it reads the control-flow, ALU and fetch words back into
// instructions through the shared table of codes and fields alone, and reports every word that no program of ours
// may hold: an unknown code, a clause or jump outside the program, an unbalanced stack, a register at or past the
// reported count, a missing or doubled end mark.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/grouped/hardware_codes.h"
#include "common/grouped/word_fields.h"

namespace qor::grouped::test {

using CfWords = std::span<const u64>;
using FetchWords = std::span<const std::array<u32, kFetchWordDwords>>;

// The selector shares one number range between registers, up to AluSelector::LastRegister, and
// other operands such as Literal. For a literal the channel picks one of the dwords that follow
// the group.
struct DecodedSource {
  u32 selector = 0;
  u32 channel = 0;
  bool negate = false;
  bool absolute = false;
  bool relative = false;  // read at its selector plus the word's index
};

// A word with an unknown code keeps a null row, but its other fields are still filled. A
// three-source word counts as writing at all times and leaves absolute, reservedCopy and the two
// update flags false, as those are read from two-source words only.
struct DecodedAluWord {
  const CodeRow* row = nullptr;
  bool threeSource = false;
  i32 outputModifier = 0;
  u32 dstReg = 0;
  u32 dstChannel = 0;
  bool dstRelative = false;
  bool writes = false;
  bool clamp = false;
  bool reservedCopy = false;  // generations 1 to 4 only: the copy of the reserved register
  bool updatesPredicate = false;
  bool updatesExecMask = false;
  u32 predSelect = 0;        // 0: every lane; else the predicate the word runs under
  AluIndexMode indexMode{};  // what the word's relative source and destination are indexed by
  u32 bankSwizzle = 0;       // the read cycles of its sources
  std::array<DecodedSource, 3> sources{};
};

struct DecodedGroup {
  std::vector<DecodedAluWord> words;
  // Filled in pairs, because literals come in 64-bit words: a group without literals has none, one
  // that reads literal channel 2 has four.
  std::vector<u32> literals;
};

struct DecodedFetch {
  const CodeRow* row = nullptr;
  u32 srcReg = 0;
  u32 srcSelect = 0;
  u32 bufferId = 0;
  u32 bufferIndexMode = 0;
  u32 dstReg = 0;
  std::array<u32, 4> dstSelects{};
};

// Which fields mean something depends on wordClass and row; the others keep their defaults. A word
// with an unknown code is kept with a null row, so the position in the list still equals index.
struct DecodedCf {
  u32 index = 0;
  CfWordClass wordClass = CfWordClass::Plain;
  const CodeRow* row = nullptr;  // a Control or an AluClause row
  // An index into the ALU or fetch list for a clause, and an index into the control flow for a
  // jump.
  u32 address = 0;
  // For the remaining plain control words this holds the pop count as encoded, without the one
  // that clauses add.
  u32 count = 0;  // ALU words or fetch words of the clause
  bool barrier = false;
  bool endOfProgram = false;
  std::vector<DecodedGroup> groups;   // of an ALU clause
  std::vector<DecodedFetch> fetches;  // of a fetch clause
  // Export and memory words.
  u32 writeType = 0;
  bool acknowledged = false;  // a write whose type would make it a read of its code
  u32 arrayBase = 0;
  u32 arraySize = 0;
  u32 indexReg = 0;
  u32 valueReg = 0;
  u32 componentMask = 0;
  u32 elementSize = 0;  // the unit that the index counts, in dwords less one
  u32 burst = 0;        // registers after the first
  std::array<u32, 4> exportSelects{};
};

struct DecodeOptions {
  Encoding encoding = Encoding::Gen1To4;
  u32 registerCount = 128;      // registers the program reports using
  // When false, neither the number of end marks nor a stack left unbalanced at the end is
  // reported, so fragments can be decoded too.
  bool requireEndMark = false;  // a finished program: one end mark, on its last word
};

struct DecodedProgram {
  std::vector<DecodedCf> cf;
  std::vector<std::string> faults;

  bool Ok() const { return faults.empty(); }
  std::string FaultText() const {
    std::string text;
    for (const std::string& fault : faults) text += fault + "\n";
    return text;
  }
};

namespace detail {

// Splits the word low half first, the dword order in which ReadField expects its fields.
inline u32 Read2(u64 word, WordField field, Encoding encoding) {
  const std::array<u32, 2> dwords = {u32(word), u32(word >> 32)};
  return ReadField(dwords, field, encoding);
}

// The mode is cast from raw bits and may hold a value that no enumerator has; such a value falls
// out of the switch and gives false.
inline bool IsIndexMode(AluIndexMode mode) {
  switch (mode) {
    case AluIndexMode::IndexRegister0:
    case AluIndexMode::IndexRegister1:
    case AluIndexMode::LoopIndex:
    case AluIndexMode::SharedRegister:
    case AluIndexMode::SharedIndexed: return true;
  }
  return false;
}

// Names the codes whose address is a control-flow index and must lie inside the program. Return is
// not among them, as its address is not checked.
inline bool IsJumpLike(CfCode code) {
  switch (code) {
    case CfCode::Jump:
    case CfCode::Else:
    case CfCode::Push:
    case CfCode::Pop:
    case CfCode::LoopStart:
    case CfCode::LoopStartConstant:
    case CfCode::LoopStartMode:
    case CfCode::LoopEnd:
    case CfCode::LoopBreak:
    case CfCode::LoopContinue:
    case CfCode::Call: return true;
    default: return false;
  }
}

// Walks the control flow once in list order; DecodeCf splits each word and hands clauses to
// DecodeAluClause or DecodeFetchClause, which read from the other two lists. Faults are collected
// and the walk goes on, so one run can report several. The spans are not copied, so their arrays
// must outlive the object.
class Decoder {
 public:
  Decoder(CfWords cf, CfWords alu, FetchWords fetch, const DecodeOptions& options)
      : cf_(cf), alu_(alu), fetch_(fetch), options_(options) {}

  DecodedProgram Run() {
    i32 stackDepth = 0;
    u32 endMarks = 0;
    std::optional<u32> end;
    std::vector<u32> callTargets;
    for (u32 i = 0; i < cf_.size(); ++i) {
      DecodedCf word = DecodeCf(i);
      if (word.endOfProgram) {
        ++endMarks;
        // With several end marks the last one stands here, and the check for words after it uses
        // that one.
        end = i;
      }
      // The class is tested before the cast because ALU-clause codes are numbered in a table of
      // their own, where the same number can mean something else.
      if (word.wordClass == CfWordClass::Plain && word.row && CfCode(word.row->code) == CfCode::Call) {
        callTargets.push_back(word.address);
      }
      // The depth follows the order of the words in the list, not the paths that jumps take. Once
      // below zero, it is reported at each further word until a push brings it back.
      stackDepth += StackChange(word);
      if (stackDepth < 0) Fault(i, "pops more than was pushed");
      program_.cf.push_back(std::move(word));
    }
    // Only subroutines may follow the end mark, the first of them right after it.
    if (end && *end + 1 < cf_.size() &&
        std::find(callTargets.begin(), callTargets.end(), *end + 1) == callTargets.end()) {
      // If word 4 of 7 holds the mark, some call has to go to word 5. Calls are gathered over the
      // whole list first, since a subroutine may itself call.
      Fault(*end, "an end mark before words that no call reaches");
    }
    if (options_.requireEndMark) {
      // The index one past the last word marks a fault of the program as a whole.
      if (endMarks != 1) Fault(u32(cf_.size()), "the program has " + std::to_string(endMarks) + " end marks");
      if (stackDepth != 0) Fault(u32(cf_.size()), "the stack is not empty at the end");
    }
    // The result is moved out, so Run serves one call per object.
    return std::move(program_);
  }

 private:
  void Fault(u32 index, const std::string& what) {
    program_.faults.push_back("control-flow word " + std::to_string(index) + ": " + what);
  }

  // A count of 128 admits registers 0 to 127. The fault does not stop the decoding of the word.
  void CheckRegister(u32 index, u32 reg, const char* role) {
    if (reg >= options_.registerCount) {
      Fault(index, std::string(role) + " register " + std::to_string(reg) + " at or past the reported count " +
                       std::to_string(options_.registerCount));
    }
  }

  // Gives the change in stack entries for one word. The row's unit decides which enumeration its
  // code belongs to, so it is tested before either cast; a word without a row changes nothing.
  i32 StackChange(const DecodedCf& word) const {
    if (!word.row) return 0;
    if (word.row->unit == CodeUnit::AluClause) {
      switch (AluClauseCode(word.row->code)) {
        case AluClauseCode::PushBefore: return 1;
        case AluClauseCode::PopAfter: return -1;
        case AluClauseCode::PopTwiceAfter: return -2;
        default: return 0;
      }
    }
    switch (CfCode(word.row->code)) {
      case CfCode::Push: return 1;
      case CfCode::Pop: return -i32(word.count);
      default: return 0;
    }
  }

  DecodedCf DecodeCf(u32 index) {
    const u64 raw = cf_[index];
    const Encoding e = options_.encoding;
    DecodedCf word;
    word.index = index;
    word.wordClass = CfWordClass(Read2(raw, WordField::CfWordClass, e));
    word.barrier = Read2(raw, WordField::CfBarrier, e) != 0;
    if (word.wordClass == CfWordClass::Alu || word.wordClass == CfWordClass::AluExtended) {
      word.row = FindCodeRow(CodeUnit::AluClause, u16(Read2(raw, WordField::CfAluCode, e)));
      // The comma runs Fault first and then yields the word, so the unknown word still enters the
      // program, with a null row.
      if (!word.row) return Fault(index, "an unknown ALU-clause code"), word;
      if (AluClauseCode(word.row->code) == AluClauseCode::Extended) {
        // The extended word is a prefix, so a word of an ALU class must come right behind it. It
        // has no clause of its own and returns with address, count and groups empty.
        if (index + 1 >= cf_.size() || Read2(cf_[index + 1], WordField::CfWordClass, e) < u32(CfWordClass::Alu)) {
          Fault(index, "an extended word not followed by its ALU clause");
        }
        return word;
      }
      word.address = Read2(raw, WordField::CfAluAddress, e);
      // The field stores the count less one: 0 stands for one word, and an empty clause cannot be
      // encoded.
      word.count = Read2(raw, WordField::CfAluCount, e) + 1;
      DecodeAluClause(word);
      return word;
    }
    word.row = FindCodeRow(CodeUnit::Control, u16(Read2(raw, WordField::CfCode, e)));
    if (!word.row) return Fault(index, "an unknown control-flow code"), word;
    word.endOfProgram = Read2(raw, WordField::CfEndOfProgram, e) != 0;
    const CfCode code = CfCode(word.row->code);
    if (word.wordClass == CfWordClass::Export) {
      word.writeType = Read2(raw, WordField::MemWriteType, e);
      word.acknowledged = Read2(raw, WordField::MemAcknowledged, e) != 0;
      constexpr u32 kAcknowledgedType = 2;  // the type bit that makes a read of a read's code
      // Types 2 and 3 have the bit and pass; types 0 and 1 are reported when the acknowledge flag
      // is set.
      if (word.acknowledged && (word.writeType & kAcknowledgedType) == 0) {
        Fault(index, "an acknowledged write whose type does not say so");
      }
      word.arrayBase = Read2(raw, WordField::MemArrayBase, e);
      word.arraySize = Read2(raw, WordField::MemArraySize, e);
      word.indexReg = Read2(raw, WordField::MemIndexReg, e);
      word.valueReg = Read2(raw, WordField::MemValueReg, e);
      word.componentMask = Read2(raw, WordField::MemCompMask, e);
      word.elementSize = Read2(raw, WordField::MemElemSize, e);
      word.burst = Read2(raw, WordField::MemBurst, e);
      CheckRegister(index, word.valueReg, "a value");
      constexpr WordField kSel[] = {WordField::ExportSelX, WordField::ExportSelY, WordField::ExportSelZ,
                                    WordField::ExportSelW};
      // The selects are read for every word of this class, as the memory fields above are, with no
      // test of the code.
      for (u32 c = 0; c < 4; ++c) word.exportSelects[c] = Read2(raw, kSel[c], e);
      return word;
    }
    // A Nop is a plain word only when both fields are zero. With address 0 and a count field of 1
    // it is taken as a clause of two fetch words.
    if (code == CfCode::TextureFetchClause || code == CfCode::VertexFetchClause ||
        (code == CfCode::Nop && Read2(raw, WordField::CfAddress, e) + Read2(raw, WordField::CfFetchCount, e) != 0)) {
      word.address = Read2(raw, WordField::CfAddress, e);
      word.count = Read2(raw, WordField::CfFetchCount, e) + 1;
      DecodeFetchClause(word);
      return word;
    }
    word.address = Read2(raw, WordField::CfAddress, e);
    // StackChange takes the size of a Pop from here, so this must be set before Run asks for the
    // change.
    word.count = Read2(raw, WordField::CfPopCount, e);
    if (IsJumpLike(code) && word.address >= cf_.size()) Fault(index, "a jump outside the program");
    return word;
  }

  // Cuts the clause into groups: words up to the one with the last bit, then the literals that
  // those words read. Literal words count towards the clause's length. On a fault the group in
  // progress is dropped and the groups before it stay.
  void DecodeAluClause(DecodedCf& word) {
    const Encoding e = options_.encoding;
    // The sum is formed in 64 bits, so that a large address cannot wrap round and pass the test.
    if (u64(word.address) + word.count > alu_.size()) return Fault(word.index, "an ALU clause outside the program");
    u32 w = word.address;
    const u32 end = word.address + word.count;
    while (w < end) {
      DecodedGroup group;
      u32 literalWords = 0;
      bool last = false;
      while (!last) {
        if (w >= end) return Fault(word.index, "an ALU group that runs past its clause");
        // Tested before the next word is read, so a group that has five words and still no last
        // bit stops here.
        if (group.words.size() == kGroupSlots) return Fault(word.index, "an ALU group of more than five words");
        const u64 raw = alu_[w++];
        last = Read2(raw, WordField::AluLast, e) != 0;
        DecodedAluWord aluWord = DecodeAluWord(word.index, raw);
        for (const DecodedSource& source : aluWord.sources) {
          // Each 64-bit literal word serves two channels: 0 and 1 need one word, 2 and 3 need two.
          // Sources on channels 1 and 2 give max(1, 2), so two words follow the group.
          if (source.selector == u32(AluSelector::Literal))
            literalWords = std::max(literalWords, source.channel / 2 + 1);
        }
        group.words.push_back(aluWord);
      }
      for (u32 k = 0; k < literalWords; ++k) {
        if (w >= end) return Fault(word.index, "the literals of a group run past its clause");
        // The low half goes first, so that a source's channel is directly the index into literals.
        group.literals.push_back(u32(alu_[w]));
        group.literals.push_back(u32(alu_[w] >> 32));
        ++w;
      }
      word.groups.push_back(std::move(group));
    }
  }

  DecodedAluWord DecodeAluWord(u32 index, u64 raw) {
    const Encoding e = options_.encoding;
    DecodedAluWord word;
    // This field selects one of two layouts, so it has to be known before the code and the flags
    // can be read.
    word.threeSource = Read2(raw, WordField::AluThreeSourceField, e) != 0;
    if (word.threeSource) {
      const ThreeSourceOpcode opcode = DecodeThreeSourceOpcode(Read2(raw, WordField::AluThreeSourceOpcode, e));
      word.row = FindCodeRow(CodeUnit::AluThreeSource, opcode.code);
      word.outputModifier = opcode.outputModifier;
      // Three-source words are treated as having no write flag, so their destination is checked in
      // every case.
      word.writes = true;
    } else {
      // Read ahead of the row because the lookup takes it together with the code.
      word.updatesPredicate = Read2(raw, WordField::AluUpdatePred, e) != 0;
      word.row = FindCodeRow(CodeUnit::Alu, u16(Read2(raw, WordField::AluOpcode, e)), word.updatesPredicate);
      word.outputModifier = i32(Read2(raw, WordField::AluOutputModifier, e));
      word.writes = Read2(raw, WordField::AluWriteFlag, e) != 0;
      word.updatesExecMask = Read2(raw, WordField::AluUpdateExec, e) != 0;
      // The later encoding's output modifier takes the bit.
      word.reservedCopy = e == Encoding::Gen1To4 && Read2(raw, WordField::AluReservedCopyBit, e) != 0;
    }
    // Decoding goes on after this fault, so that the registers and the index mode are checked as
    // well.
    if (!word.row) Fault(index, "an unknown ALU code");
    word.dstReg = Read2(raw, WordField::AluDstReg, e);
    word.dstChannel = Read2(raw, WordField::AluDstChan, e);
    word.clamp = Read2(raw, WordField::AluClamp, e) != 0;
    word.dstRelative = Read2(raw, WordField::AluDstRel, e) != 0;
    word.predSelect = Read2(raw, WordField::AluPredSel, e);
    word.indexMode = AluIndexMode(Read2(raw, WordField::AluIndexMode, e));
    word.bankSwizzle = Read2(raw, WordField::AluBankSwizzle, e);
    if (!IsIndexMode(word.indexMode)) Fault(index, "an unknown index mode");
    // A word that writes nothing may hold any number in its destination field.
    if (word.writes) CheckRegister(index, word.dstReg, "a destination");
    struct SourceFields {
      WordField select, channel, negate, relative;
    };
    constexpr SourceFields kSources[] = {
        {WordField::AluSrc0Select, WordField::AluSrc0Chan, WordField::AluSrc0Neg, WordField::AluSrc0Rel},
        {WordField::AluSrc1Select, WordField::AluSrc1Chan, WordField::AluSrc1Neg, WordField::AluSrc1Rel},
        {WordField::AluSrc2Select, WordField::AluSrc2Chan, WordField::AluSrc2Neg, WordField::AluSrc2Rel},
    };
    // A two-source word leaves the third source at its defaults, where selector 0 is a register
    // and asks for no literal.
    const u32 sources = word.threeSource ? 3 : 2;
    for (u32 k = 0; k < sources; ++k) {
      DecodedSource& source = word.sources[k];
      source.selector = Read2(raw, kSources[k].select, e);
      source.channel = Read2(raw, kSources[k].channel, e);
      source.negate = Read2(raw, kSources[k].negate, e) != 0;
      source.relative = Read2(raw, kSources[k].relative, e) != 0;
      // Only the first two sources have an absolute bit, and only in the two-source layout, which
      // is why the table above has no column for it.
      if (!word.threeSource) {
        source.absolute = Read2(raw, k == 0 ? WordField::AluSrc0Abs : WordField::AluSrc1Abs, e) != 0;
      }
      // Selectors past the last register name other operands, for which the register count has no
      // meaning.
      if (source.selector <= u32(AluSelector::LastRegister)) CheckRegister(index, source.selector, "a source");
    }
    return word;
  }

  // Reads count fetch words from address on. A word with a wrong filler or an unknown code is
  // reported and still added, so fetches keeps one entry per word once the range check has passed.
  void DecodeFetchClause(DecodedCf& word) {
    const Encoding e = options_.encoding;
    if (u64(word.address) + word.count > fetch_.size()) return Fault(word.index, "a fetch clause outside the program");
    for (u32 f = word.address; f < word.address + word.count; ++f) {
      const auto& raw = fetch_[f];
      if (ReadField(raw, WordField::FetchFiller, e) != kFetchFiller)
        Fault(word.index, "a fetch word without its filler");
      DecodedFetch fetch;
      fetch.row = FindCodeRow(CodeUnit::Fetch, u16(ReadField(raw, WordField::FetchInst, e)));
      if (!fetch.row) Fault(word.index, "an unknown fetch code");
      fetch.srcReg = ReadField(raw, WordField::FetchSrcReg, e);
      fetch.srcSelect = ReadField(raw, WordField::FetchSrcSel, e);
      fetch.bufferId = ReadField(raw, WordField::FetchBufferId, e);
      fetch.bufferIndexMode = ReadField(raw, WordField::FetchBufferIndexMode, e);
      fetch.dstReg = ReadField(raw, WordField::FetchDstReg, e);
      constexpr WordField kSel[] = {WordField::FetchDstSelX, WordField::FetchDstSelY, WordField::FetchDstSelZ,
                                    WordField::FetchDstSelW};
      bool writes = false;
      for (u32 c = 0; c < 4; ++c) {
        fetch.dstSelects[c] = ReadField(raw, kSel[c], e);
        // One unmasked channel is enough to make the fetch a write. If all four are masked, the
        // destination register is not checked.
        writes |= fetch.dstSelects[c] != u32(ChannelSelect::Masked);
      }
      CheckRegister(word.index, fetch.srcReg, "a fetch address");
      if (writes) CheckRegister(word.index, fetch.dstReg, "a fetch destination");
      word.fetches.push_back(fetch);
    }
  }

  CfWords cf_;
  CfWords alu_;
  FetchWords fetch_;
  DecodeOptions options_;
  DecodedProgram program_;
};

}  // namespace detail

// Clause addresses count entries of alu and fetch here, not bytes or units of an image. The result
// owns its data, so the spans need to live only until the call returns.
inline DecodedProgram Decode(CfWords cf, CfWords alu, FetchWords fetch, const DecodeOptions& options) {
  return detail::Decoder(cf, alu, fetch, options).Run();
}

// How many words of each kind a laid-out program image holds.
struct ImageLayout {
  u32 cfWords = 0;
  u32 aluWords = 0;
  u32 fetchWords = 0;
};

// A laid-out image: control-flow words from its start, ALU words from the control-flow size rounded up to 256 bytes,
// fetch words from the ALU end rounded up to 128 bytes; clause addresses count 8-byte units from the start.
inline DecodedProgram DecodeImage(std::span<const u32> image, const ImageLayout& layout, const DecodeOptions& options) {
  constexpr u32 kUnit = kAddressUnitBytes;
  const auto roundUp = [](u32 value, u32 to) { return (value + to - 1) / to * to; };
  // With 3 control-flow, 5 ALU and 2 fetch words, the control flow takes 24 bytes, the ALU area
  // runs from 256 to 296 and the fetch area from 384 to 416. An area without words takes no
  // padding.
  const u32 cfBytes = layout.cfWords * 8;
  const u32 aluStart = layout.aluWords ? roundUp(cfBytes, 256) : cfBytes;
  const u32 aluEnd = aluStart + 8 * layout.aluWords;
  const u32 fetchStart = layout.fetchWords ? roundUp(aluEnd, 128) : aluEnd;
  const u32 fetchEnd = fetchStart + 16 * layout.fetchWords;
  DecodedProgram program;
  // The image counts dwords and the layout bytes, hence the factor of 4. Returning here keeps the
  // reads below inside the image.
  if (u64(fetchEnd) > u64(image.size()) * 4) {
    program.faults.push_back("the image is shorter than its layout");
    return program;
  }
  // Takes a byte offset that is a multiple of 4 and joins two dwords, the low one first.
  const auto word64 = [&](u32 byte) { return u64(image[byte / 4]) | u64(image[byte / 4 + 1]) << 32; };
  std::vector<u64> cf, alu;
  std::vector<std::array<u32, kFetchWordDwords>> fetch;
  for (u32 b = aluStart; b < aluEnd; b += 8) alu.push_back(word64(b));
  for (u32 b = fetchStart; b < fetchEnd; b += 16) {
    fetch.push_back({image[b / 4], image[b / 4 + 1], image[b / 4 + 2], image[b / 4 + 3]});
  }
  // Clause addresses go back to indices in their lists, so that the list decoder checks them.
  std::vector<std::string> faults;
  for (u32 i = 0; i < layout.cfWords; ++i) {
    u64 word = word64(8 * i);
    std::array<u32, 2> dwords = {u32(word), u32(word >> 32)};
    const auto wordClass = CfWordClass(ReadField(dwords, WordField::CfWordClass, options.encoding));
    const u32 code = ReadField(dwords, WordField::CfCode, options.encoding);
    // An extended word holds no clause address, so it goes through unchanged.
    if (wordClass >= CfWordClass::Alu &&
        ReadField(dwords, WordField::CfAluCode, options.encoding) != u32(AluClauseCode::Extended)) {
      const u32 byte = ReadField(dwords, WordField::CfAluAddress, options.encoding) * kUnit;
      if (byte < aluStart || byte >= aluEnd)
        faults.push_back("control-flow word " + std::to_string(i) + ": an ALU clause outside the ALU area");
      // With an ALU area from byte 256, address 34 is byte 272 and becomes index 2. The word is
      // rewritten after a fault too; the recorded fault stays in the result whatever that index
      // turns out to be.
      WriteField(dwords, WordField::CfAluAddress, options.encoding, (byte - aluStart) / 8);
    } else if (wordClass == CfWordClass::Plain &&
               (code == u32(CfCode::TextureFetchClause) || code == u32(CfCode::VertexFetchClause))) {
      const u32 byte = ReadField(dwords, WordField::CfAddress, options.encoding) * kUnit;
      // A fetch word spans two address units, so a clause can begin on every second unit only.
      // With the area at 384, address 50 is byte 400 and index 1, while address 49 is byte 392 and
      // is reported.
      if (byte < fetchStart || byte >= fetchEnd || (byte - fetchStart) % 16 != 0) {
        faults.push_back("control-flow word " + std::to_string(i) + ": a fetch clause outside the fetch area");
      }
      WriteField(dwords, WordField::CfAddress, options.encoding, (byte - fetchStart) / 16);
    }
    // The changed dwords go into a list of their own, and the image stays as it was.
    cf.push_back(u64(dwords[0]) | u64(dwords[1]) << 32);
  }
  program = Decode(cf, alu, fetch, options);
  // These faults wait in a separate list because the assignment above replaces program. They go in
  // front, as they were found before the list was decoded.
  program.faults.insert(program.faults.begin(), faults.begin(), faults.end());
  return program;
}

// The layout of a finished image, read from its control flow as the hardware finds it: the main program ends at its
// end mark and the subroutines after it at the return of the furthest word that a call reaches; the clauses' addresses
// and counts give how far the ALU and fetch areas run. Nothing when no end mark ends the control flow.
inline std::optional<ImageLayout> LayoutOfImage(std::span<const u32> image, Encoding encoding) {
  constexpr u32 kUnit = kAddressUnitBytes;
  const auto roundUp = [](u32 value, u32 to) { return (value + to - 1) / to * to; };
  u64 aluEnd = 0, fetchEnd = 0;
  u32 calledUpTo = 0;  // one past the furthest word that a call goes to
  bool ended = false;
  // The bound asks for both dwords of a word, so a single dword left at the end is not read.
  for (u32 i = 0; 2 * i + 1 < image.size(); ++i) {
    const std::array<u32, 2> dwords = {image[2 * i], image[2 * i + 1]};
    const auto wordClass = CfWordClass(ReadField(dwords, WordField::CfWordClass, encoding));
    const auto code = CfCode(ReadField(dwords, WordField::CfCode, encoding));
    bool endMark = false, returns = false;
    if (wordClass >= CfWordClass::Alu) {
      if (ReadField(dwords, WordField::CfAluCode, encoding) != u32(AluClauseCode::Extended)) {
        const u64 count = ReadField(dwords, WordField::CfAluCount, encoding) + 1;
        // Both ends are byte offsets from the image start, and the furthest clause wins. Address
        // 32 with a count field of 4 gives 256 + 8 * 5 = 296.
        aluEnd = std::max(aluEnd, u64{ReadField(dwords, WordField::CfAluAddress, encoding)} * kUnit + 8 * count);
      }
    } else {
      endMark = ReadField(dwords, WordField::CfEndOfProgram, encoding) != 0;
      const u32 address = ReadField(dwords, WordField::CfAddress, encoding);
      if (wordClass == CfWordClass::Plain &&
          (code == CfCode::TextureFetchClause || code == CfCode::VertexFetchClause)) {
        const u64 count = ReadField(dwords, WordField::CfFetchCount, encoding) + 1;
        fetchEnd = std::max(fetchEnd, u64{address} * kUnit + 16 * count);
      }
      // A call inside a subroutine also moves this limit, so the walk goes on until the subroutine
      // that it calls has been covered.
      if (wordClass == CfWordClass::Plain && code == CfCode::Call) calledUpTo = std::max(calledUpTo, address + 1);
      returns = wordClass == CfWordClass::Plain && code == CfCode::Return;
    }
    ended = ended || endMark;
    // Stops at a word that is an end mark or a return, once the mark has been seen and the
    // furthest call target passed. With the mark on word 5 and calls to 6 and 9, a return on word
    // 8 is too early, as 9 < 10; a return on word 11 gives 12 control-flow words. Without calls
    // the mark itself stops the walk at 6.
    if (!ended || i + 1 < calledUpTo || !(endMark || returns)) continue;
    // An area that its clauses place before its start holds no word, and the decoder finds those clauses outside it.
    const u32 cfBytes = 8 * (i + 1);
    // This rounding has to match that of DecodeImage, which computes the starts again from the
    // counts returned here. An end of zero means that no ALU clause was met.
    const u32 aluStart = aluEnd ? roundUp(cfBytes, 256) : cfBytes;
    const u32 aluWords = aluEnd > aluStart ? u32(aluEnd - aluStart) / 8 : 0;
    const u32 fetchStart = roundUp(aluWords ? aluStart + 8 * aluWords : cfBytes, 128);
    // With no fetch clause the end is still zero and the area gets no words. An end of 416 and a
    // start of 384 give 32 / 16 = 2 words.
    const u32 fetchWords = fetchEnd > fetchStart ? u32(fetchEnd - fetchStart) / 16 : 0;
    return ImageLayout{.cfWords = i + 1, .aluWords = aluWords, .fetchWords = fetchWords};
  }
  return std::nullopt;
}

// A finished image decoded where its control flow places its areas, with one end mark required.
inline DecodedProgram DecodeFinishedImage(std::span<const u32> image, Encoding encoding, u32 registerCount) {
  const std::optional<ImageLayout> layout = LayoutOfImage(image, encoding);
  // Without a layout nothing is decoded: the result has this one fault and an empty control flow.
  if (!layout) return DecodedProgram{.faults = {"no end mark ends the control flow"}};
  // Requiring the end mark also turns on the check that the stack is empty at the end.
  return DecodeImage(image, *layout, {.encoding = encoding, .registerCount = registerCount, .requireEndMark = true});
}

}  // namespace qor::grouped::test
