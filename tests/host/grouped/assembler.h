// Writes program images of the earlier generations for the executor's tests, field by field through the project's one
// table of their words: control-flow words, ALU clauses of groups with their literals, and fetch clauses, laid out as
// the compiler lays them out.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "common/bits.h"
#include "common/grouped/hardware_codes.h"
#include "common/grouped/word_fields.h"
#include "host/grouped/executor.h"

namespace qor::grouped::exec::testing {

using Fields = std::vector<std::pair<WordField, u32>>;

// `select` is a register number from Reg or a special source from Sel; both go into the same field
// of the ALU word.
struct Source {
  u32 select = 0;
  u32 channel = 0;
  bool negate = false;
  bool absolute = false;
};

inline Source Reg(u32 reg, u32 channel) { return {reg, channel}; }
inline Source Sel(AluSelector select, u32 channel = 0) { return {u32(select), channel}; }
// Neg and Abs change their own copy and answer it, so they can be nested, as in Neg(Abs(Reg(1,
// 0))), and the caller's source stays as it was.
inline Source Neg(Source source) { return source.negate = true, source; }
inline Source Abs(Source source) { return source.absolute = true, source; }

// One ALU word. The two-source form unless `threeSource` names a code.
struct Inst {
  AluCode code = AluCode::Mov;
  u32 destination = 0;
  u32 channel = 0;
  std::vector<Source> sources;
  Fields extra = {};
  // When this is set, `code` is ignored, and so are the sources' `absolute` flags, which are
  // written for the two-source form alone.
  std::optional<AluThreeSourceCode> threeSource = std::nullopt;
};

struct Group {
  std::vector<Inst> insts;
  std::vector<u32> literals = {};
};

struct Fetch {
  FetchCode code = FetchCode::LoadConstant;
  Fields fields = {};
};

using Word2 = std::array<u32, kCfWordDwords>;
using Word4 = std::array<u32, kFetchWordDwords>;

// Collects control-flow, ALU and fetch words in three lists, since no address is known until the
// lists are complete. Clauses hold list indices until Build turns them into addresses. Build does
// so in place, so call it once, after the last word and after End.
class Assembler {
 public:
  explicit Assembler(u32 generation = 1) : generation_(generation), encoding_(EncodingOfGeneration(generation)) {}

  // A plain, export or memory control-flow word; answers its index.
  u32 Flow(CfCode code, Fields fields = {}) {
    Word2 word{};
    Set(word, WordField::CfCode, u32(code));
    Set(word, WordField::CfBarrier, 1);
    // Applied last, so a caller can override the barrier set above.
    for (const auto& [field, value] : fields) Set(word, field, value);
    cf_.push_back(word);
    return u32(cf_.size() - 1);
  }

  // An export word of word class 1: the export code's top bits give the class.
  u32 ExportWord(CfCode code, u32 type, u32 arrayBase, u32 source, std::array<ChannelSelect, 4> selects,
                 Fields fields = {}) {
    // The arguments are written after `fields` and win where both name the same field.
    const u32 index = Flow(code, fields);
    Set(cf_[index], WordField::MemWriteType, type);
    Set(cf_[index], WordField::MemArrayBase, arrayBase);
    Set(cf_[index], WordField::MemValueReg, source);
    constexpr std::array kSelects = {WordField::ExportSelX, WordField::ExportSelY, WordField::ExportSelZ,
                                     WordField::ExportSelW};
    for (u32 c = 0; c < 4; ++c) Set(cf_[index], kSelects[c], u32(selects[c]));
    return index;
  }

  // An ALU clause; its control word holds the clause's index in the ALU words until Build places it.
  u32 Alu(std::vector<Group> groups, AluClauseCode code = AluClauseCode::Clause, Fields fields = {}) {
    const u32 first = u32(alu_.size());
    for (const Group& group : groups) AppendGroup(group);
    Word2 word{};
    Set(word, WordField::CfWordClass, u32(CfWordClass::Alu));
    Set(word, WordField::CfAluCode, u32(code));
    Set(word, WordField::CfBarrier, 1);
    Set(word, WordField::CfAluAddress, first);
    // The field holds the count less one, literal pairs included: two instructions and three
    // literals take 2 + 2 words, stored as 3. An empty clause would wrap below zero, so a clause
    // needs at least one instruction.
    Set(word, WordField::CfAluCount, u32(alu_.size()) - first - 1);
    for (const auto& [field, value] : fields) Set(word, field, value);
    cf_.push_back(word);
    aluClauses_.push_back(u32(cf_.size() - 1));
    return u32(cf_.size() - 1);
  }

  u32 FetchClause(std::vector<Fetch> fetches) { return Clause(CfCode::VertexFetchClause, fetches); }
  u32 TextureClause(std::vector<Fetch> fetches) { return Clause(CfCode::TextureFetchClause, fetches); }

  u32 Clause(CfCode code, const std::vector<Fetch>& fetches) {
    const u32 first = u32(fetch_.size());
    for (const Fetch& fetch : fetches) {
      Word4 word{};
      Set(word, WordField::FetchInst, u32(fetch.code));
      Set(word, WordField::FetchFiller, kFetchFiller);
      for (const auto& [field, value] : fetch.fields) Set(word, field, value);
      fetch_.push_back(word);
    }
    // The address is an index into the fetch words until Build places them. The count is stored
    // less one here too, so the list must not be empty.
    const u32 index = Flow(code, {{WordField::CfAddress, first}});
    Set(cf_[index], WordField::CfFetchCount, u32(fetches.size()) - 1);
    fetchClauses_.push_back(index);
    return index;
  }

  // Sets a field of a control-flow word already written.
  void SetField(u32 index, WordField field, u32 value) { Set(cf_[index], field, value); }
  // The index that the next control-flow word will get, which SetField can write into an earlier
  // word as its target.
  u32 Next() const { return u32(cf_.size()); }

  // Marks the last word written so far, so there must be one, and control flow added later would
  // lie behind the end.
  void End() { Set(cf_.back(), WordField::CfEndOfProgram, 1); }

  // Lays the areas out: control flow from byte 0, ALU words on the next 256 bytes, fetch words on the next 128.
  ProgramImage Build(u32 registerCount) {
    // An empty area takes neither space nor padding. With 3 control-flow, 5 ALU and 1 fetch word,
    // control flow ends at byte 24, the ALU words lie at 256 to 296 and the fetch word at 384 to
    // 400.
    const u32 cfEnd = u32(cf_.size()) * kCfWordDwords * 4;
    const u32 aluStart = alu_.empty() ? cfEnd : AlignUp(cfEnd, 256u);
    const u32 aluEnd = aluStart + u32(alu_.size()) * kAluWordDwords * 4;
    const u32 fetchStart = fetch_.empty() ? aluEnd : AlignUp(aluEnd, 128u);
    const u32 fetchEnd = fetchStart + u32(fetch_.size()) * kFetchWordDwords * 4;
    for (const u32 index : aluClauses_) {
      Word2& word = cf_[index];
      // ALU addresses count in ALU words, so the index is added as it stands. Fetch words are
      // twice as long, so below their index is turned into bytes before the division.
      Set(word, WordField::CfAluAddress, Get(word, WordField::CfAluAddress) + aluStart / kAddressUnitBytes);
    }
    for (const u32 index : fetchClauses_) {
      Word2& word = cf_[index];
      Set(word, WordField::CfAddress,
          (Get(word, WordField::CfAddress) * kFetchWordDwords * 4 + fetchStart) / kAddressUnitBytes);
    }
    // Zeros fill the gaps that alignment leaves between the areas.
    dwords_.assign(fetchEnd / 4, 0);
    const auto place = [&](u32 byte, std::span<const u32> words) {
      std::copy(words.begin(), words.end(), dwords_.begin() + byte / 4);
    };
    for (u32 k = 0; k < cf_.size(); ++k) place(k * 8, cf_[k]);
    for (u32 k = 0; k < alu_.size(); ++k) place(aluStart + k * 8, alu_[k]);
    for (u32 k = 0; k < fetch_.size(); ++k) place(fetchStart + k * 16, fetch_[k]);
    return {generation_, dwords_, cfEnd, alu_.empty() ? 0 : aluEnd, fetch_.empty() ? 0 : fetchEnd, registerCount};
  }

 private:
  // N follows from the word passed in, so one pair of helpers serves control-flow, ALU and fetch
  // words alike.
  template <size_t N>
  void Set(std::array<u32, N>& word, WordField field, u32 value) const {
    WriteField(word, field, encoding_, value);
  }
  template <size_t N>
  u32 Get(const std::array<u32, N>& word, WordField field) const {
    return ReadField(word, field, encoding_);
  }

  void AppendGroup(const Group& group) {
    for (size_t k = 0; k < group.insts.size(); ++k)
      alu_.push_back(AluWord(group.insts[k], k + 1 == group.insts.size()));
    // Literals go in pairs, each the size of an ALU word: three of them become {a, b} and {c, 0}.
    for (size_t k = 0; k < group.literals.size(); k += 2) {
      alu_.push_back({group.literals[k], k + 1 < group.literals.size() ? group.literals[k + 1] : 0});
    }
  }

  Word2 AluWord(const Inst& inst, bool last) const {
    Word2 word{};
    constexpr std::array kSelect = {WordField::AluSrc0Select, WordField::AluSrc1Select, WordField::AluSrc2Select};
    constexpr std::array kChannel = {WordField::AluSrc0Chan, WordField::AluSrc1Chan, WordField::AluSrc2Chan};
    constexpr std::array kNegate = {WordField::AluSrc0Neg, WordField::AluSrc1Neg, WordField::AluSrc2Neg};
    constexpr std::array kAbsolute = {WordField::AluSrc0Abs, WordField::AluSrc1Abs};
    for (size_t k = 0; k < inst.sources.size(); ++k) {
      Set(word, kSelect[k], inst.sources[k].select);
      Set(word, kChannel[k], inst.sources[k].channel);
      Set(word, kNegate[k], inst.sources[k].negate);
      if (k < 2 && !inst.threeSource) Set(word, kAbsolute[k], inst.sources[k].absolute);
    }
    // A select left at 0 would name register 0, so operands that were not given are made to read
    // zero explicitly.
    for (size_t k = inst.sources.size(); k < (inst.threeSource ? 3 : 2); ++k)
      Set(word, kSelect[k], u32(AluSelector::Zero));
    if (inst.threeSource) {
      Set(word, WordField::AluThreeSourceOpcode, EncodeThreeSourceOpcode(u16(*inst.threeSource), 0));
    } else {
      Set(word, WordField::AluOpcode, u32(inst.code));
      Set(word, WordField::AluWriteFlag, 1);
    }
    Set(word, WordField::AluDstReg, inst.destination);
    Set(word, WordField::AluDstChan, inst.channel);
    Set(word, WordField::AluLast, last);
    // Comes last so that a test can override what was set above, such as the write flag.
    for (const auto& [field, value] : inst.extra) Set(word, field, value);
    return word;
  }

  u32 generation_;
  Encoding encoding_;
  std::vector<Word2> cf_;
  std::vector<Word2> alu_;
  std::vector<Word4> fetch_;
  std::vector<u32> aluClauses_;
  std::vector<u32> fetchClauses_;
  std::vector<u32> dwords_;
};

inline u32 F(float value) { return FloatBits(value); }

}  // namespace qor::grouped::exec::testing
