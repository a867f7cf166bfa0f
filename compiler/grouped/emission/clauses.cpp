// Closing the open clause: its control-flow word, or for an ALU clause a merge into the ALU control word just before
// it when the two fit together, windows and all.
#include <utility>

#include "compiler/core/compiler.h"
#include "compiler/grouped/emission/code_generator.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

using grouped::AluClauseCode;
using grouped::CfCode;
using grouped::WindowMode;

// Exclusive falls into the last case, so it spans 32 constants just as TwoLines does.
constexpr u32 WindowSize(WindowMode mode) {
  return mode == WindowMode::Unused ? 0 : mode == WindowMode::OneLine ? 16 : 32;
}

// Windows 0 and 1 live in the ALU control word, 2 and 3 in the extended word before it, at the same places.
constexpr WordField kWindowMode[] = {WordField::CfWindow0Mode, WordField::CfWindow1Mode};
constexpr WordField kWindowBank[] = {WordField::CfWindow0Bank, WordField::CfWindow1Bank};
constexpr WordField kWindowLine[] = {WordField::CfWindow0Line, WordField::CfWindow1Line};
constexpr u32 kWindowLineSize = 16;
// Every generation has two windows in its matching.
constexpr u32 kMatchedWindows = 2;

// Generations 1 to 3 refuse to share a bank between two windows whose ranges overlap at different starts.
constexpr bool ChecksWindowOverlap(u32 generation) { return generation <= 3; }

// Accepts the extended class as well as the plain one, so callers still have to read CfAluCode to
// tell a clause's own word from the extended word before it.
bool IsAluControlWord(const SCIsaFieldAccess& fields, SCWord word) {
  const auto wordClass = grouped::CfWordClass(fields.Get(word, WordField::CfWordClass));
  return wordClass == grouped::CfWordClass::Alu || wordClass == grouped::CfWordClass::AluExtended;
}

// The line field counts in steps of 16 constants, so a start of 48 is stored as 3. The start must
// be a multiple of 16, since the division would otherwise drop the rest. The index is not written
// here.
void WriteWindow(const SCIsaFieldAccess& fields, SCWord& word, u32 place, const ClauseWindow& window) {
  fields.Set(word, kWindowMode[place], u32(window.mode));
  fields.Set(word, kWindowBank[place], window.bank);
  fields.Set(word, kWindowLine[place], window.start / kWindowLineSize);
}

ClauseWindow ReadWindow(const SCIsaFieldAccess& fields, SCWord word, u32 place) {
  return {.bank = fields.Get(word, kWindowBank[place]),
          .start = fields.Get(word, kWindowLine[place]) * kWindowLineSize,
          .mode = WindowMode(fields.Get(word, kWindowMode[place])),
          .index = fields.Get(word, WordField::CfWindowIndex)};
}

// Windows 2 and 3, and any window's index, live only in the extended word.
bool NeedsExtendedWord(const ClauseWindows& windows) {
  return windows[2].mode != WindowMode::Unused || windows[3].mode != WindowMode::Unused ||
         std::any_of(windows.begin(), windows.end(), [](const ClauseWindow& w) { return w.index != 0; });
}

// Moves a select that reads window i by that window's relocation.
u32 RelocateSelector(u32 selector, const std::array<i32, grouped::kConstantWindowCount>& relocation) {
  // The sum is signed because a window may move to a lower place, which gives a negative
  // relocation. The first match returns at once, so a select is moved once and not again by the
  // window it lands in.
  for (u32 i = grouped::kConstantWindowCount; i-- > 0;) {
    const u32 base = grouped::kWindowSelectorBase[i];
    if (selector >= base && selector < base + grouped::kWindowSelectorSpan && relocation[i] != 0) {
      return u32(i32(selector) + relocation[i]);
    }
  }
  return selector;
}

}  // namespace

void SCCodeGeneratorClassic::CloseClause() {
  switch (clauseKind) {
    case ClauseKind::AluWithWindows: CloseAluClause(); break;
    case ClauseKind::PlainAlu: ClosePlainAluClause(); break;
    case ClauseKind::Fetch:
    case ClauseKind::ShareFetch:
    case ClauseKind::VertexFetch:
    case ClauseKind::OtherFetch: CloseFetchClause(); break;
    case ClauseKind::None: break;
  }
  // Reset only after the switch, because CloseFetchClause still reads the kind to choose its code.
  // A second call then finds None and writes nothing.
  clauseKind = ClauseKind::None;
}

// Writes a clause that uses no constant windows and is never offered for a merge. Address and
// count come from the running base: with aluWordBase 100 and lastAluWord_ 4 the word names address
// 100 and count 4, for five words, and the next clause starts at 105.
void SCCodeGeneratorClassic::ClosePlainAluClause() {
  SCWord word = 0;
  fields_.Set(word, WordField::CfAluCode, u32(AluClauseCode::Clause));
  fields_.Set(word, WordField::CfBarrier, 1);
  fields_.Set(word, WordField::CfAluAddress, u32(aluWordBase));
  fields_.Set(word, WordField::CfAluCount, u32(lastAluWord_));
  aluWordBase += lastAluWord_ + 1;
  // A geometry stage's plain clauses are its copy program's; the counts are the main program's and leave them out.
  const bool copy = unit_.Stage() == SCStage::Geometry;
  AppendCf(Streams(copy).cf, word);
  if (!copy) {
    ++stats_.aluClauseCount;
    aluGroupTotal += u32(lastClauseInst_ + 1);
  }
  lastAluWord_ = lastClauseInst_ = -1;
}

void SCCodeGeneratorClassic::MakeRoomForFetch() {
  if (!IsFetchClause(clauseKind)) return;
  const u32 capacity = grouped::RowOf(WordField::CfFetchCount).In(fields_.GetEncoding()).Width();
  // The field stores the count less one, so a field of n bits holds 2^n fetches. With three bits,
  // for example, lastClauseInst_ 7 means eight fetches are in; a ninth gives 9 > 8 and closes the
  // clause.
  if (u32(lastClauseInst_ + 1) + 1 > (1u << capacity)) CloseClause();
}

void SCCodeGeneratorClassic::CloseFetchClause() {
  SCWord word = 0;
  fields_.Set(word, WordField::CfBarrier, 1);
  // The share fetches have no case of their own and take the texture clause code along with the
  // ordinary fetches.
  const CfCode code = clauseKind == ClauseKind::VertexFetch  ? CfCode::VertexFetchClause
                      : clauseKind == ClauseKind::OtherFetch ? CfCode::Nop
                                                             : CfCode::TextureFetchClause;
  fields_.Set(word, WordField::CfCode, u32(code));
  // noPixelStageFlag_ holds the flag back for one clause only, as it is cleared below once this
  // word is built.
  if (clauseKind != ClauseKind::VertexFetch && !noPixelStageFlag_ && unit_.Stage() == SCStage::Pixel &&
      compiler_.IsOptionEnabled(Option::ValidPixelMode)) {
    fields_.Set(word, WordField::CfPixelStageFlag, 1);
  }
  // A count that its field cannot hold would name a shorter clause; the fetch builders close the clause before.
  const u32 count = u32(lastClauseInst_);
  // An empty clause would also fail here: its -1 becomes the largest unsigned value. What is
  // stored is the index of the last fetch, so the base and the total below advance by count + 1.
  if (count >= (1u << grouped::RowOf(WordField::CfFetchCount).In(fields_.GetEncoding()).Width())) {
    compiler_.Fail(SCError::Internal, "a fetch clause longer than its count field");
  }
  fields_.Set(word, WordField::CfFetchCount, count);
  fields_.Set(word, WordField::CfAddress, fetchWordBase_);
  noPixelStageFlag_ = false;
  fetchWordBase_ += count + 1;
  AppendCf(word);
  ++stats_.fetchClauseCount;
  fetchTotal += count + 1;
  lastAluWord_ = lastClauseInst_ = -1;
  for (ClauseWindow& window : windows_) {
    window.mode = WindowMode::Unused;
    window.index = 0;
  }
}

// Tries to join the previous control word first and writes new words only when that is refused.
// The state of the open clause is cleared at the end on both paths, so the next clause starts from
// -1 counters and unused windows.
void SCCodeGeneratorClassic::CloseAluClause() {
  if (!TryMergeAluClause()) {
    const bool needsExtended = windows_[2].mode != WindowMode::Unused || windows_[3].mode != WindowMode::Unused ||
                               std::any_of(windows_.begin(), windows_.end(), [](auto& w) { return w.index != 0; });
    if (needsExtended) {
      SCWord extended = 0;
      fields_.Set(extended, WordField::CfAluCode, u32(AluClauseCode::Extended));
      if (compiler_.IsOptionEnabled(Option::AluExtBarrierSet)) fields_.Set(extended, WordField::CfBarrier, 1);
      // Windows 2 and 3 go to places 0 and 1 of the extended word. That word has to be appended
      // before the clause's own, since ExtendedWordBefore looks for it exactly one place ahead.
      for (u32 i = 2; i < grouped::kConstantWindowCount; ++i) {
        if (windows_[i].mode != WindowMode::Unused) WriteWindow(fields_, extended, i - 2, windows_[i]);
      }
      AppendCf(extended);
    }
    SCWord word = 0;
    fields_.Set(word, WordField::CfAluCode, u32(AluClauseCode::Clause));
    fields_.Set(word, WordField::AluClauseIndexFlag, constIndexFlag_);
    fields_.Set(word, WordField::CfBarrier, 1);
    fields_.Set(word, WordField::CfAnyBlockFlag, anyBlockFlag_);
    fields_.Set(word, WordField::CfAluAddress, u32(aluWordBase));
    for (u32 i = 0; i < 2; ++i) {
      if (windows_[i].mode != WindowMode::Unused) WriteWindow(fields_, word, i, windows_[i]);
    }
    fields_.Set(word, WordField::CfAluCount, u32(lastAluWord_));
    constIndexFlag_ = false;
    aluWordBase += lastAluWord_ + 1;
    AppendCf(word);
    ++stats_.aluClauseCount;
    aluGroupTotal += u32(lastClauseInst_ + 1);
    prevClauseLastGroup_ = lastClauseInst_;
    // The marks of the clause just written become those of the previous clause, which
    // PrevClauseBlocksMerge reads and a later merge extends. The reset then discards the older set
    // that the swap brought back.
    std::swap(openClauseWordSet_, lastClauseWordSet_);
    openClauseWordSet_.reset();
    for (ClauseWindow& window : windows_) window.index = 0;
  }
  // A merge joins the clause into the last word, so either way the clause's word is the last.
  if (clauseKills_) killingClauses.push_back(CfCount() - 1);
  clauseKills_ = false;
  dropLeadingFiller_ = false;
  prevClauseLoadsIndex_ = clauseLoadsIndex_;
  prevClauseUsesKn_ = clauseUsesKn_;
  clauseLoadsIndex_ = clauseUsesKn_ = false;
  lastAluWord_ = lastClauseInst_ = -1;
  for (ClauseWindow& window : windows_) window.mode = WindowMode::Unused;
}

// Every refusal comes before the first change, so on false the caller can still write the clause
// as a word of its own.
bool SCCodeGeneratorClassic::TryMergeAluClause() {
  // A clause that a label or a loop's jump back reaches starts a word of its own.
  if (!compiler_.IsOptionEnabled(Option::MergeAluClauses) || Cf().empty() || !forwardJumpIndices.empty() ||
      AtLoopBodyStart()) {
    return false;
  }
  const u32 previousIndex = Cf().size() - 1;
  const SCWord previous = Cf()[previousIndex];
  if (!IsAluControlWord(fields_, previous)) return false;
  const auto previousCode = AluClauseCode(fields_.Get(previous, WordField::CfAluCode));
  // The previous word keeps its code through the merge, so a PushBefore clause goes on pushing
  // before it runs, now with more instructions in it.
  if (previousCode != AluClauseCode::Clause && previousCode != AluClauseCode::PushBefore) return false;
  const SCWord* extended = ExtendedWordBefore(previousIndex);
  const u32 previousCount = fields_.Get(previous, WordField::CfAluCount);
  // Both counts are stored less one, hence the 2. A previous field of 9 and lastAluWord_ 4 mean 10
  // + 5 = 15 words, and the merged field becomes 9 + 4 + 1 = 14.
  if (previousCount + u32(lastAluWord_) + 2 > grouped::kMaxAluClauseWords) return false;
  // Each flag holds for the whole clause, so two clauses that disagree on one cannot share a word.
  if (fields_.Get(previous, WordField::AluClauseIndexFlag) != u32(constIndexFlag_) ||
      fields_.Get(previous, WordField::CfAnyBlockFlag) != u32(anyBlockFlag_)) {
    return false;
  }
  const std::optional<MergedWindows> merged = MergeConstantWindows(previous, extended);
  if (!merged || PrevClauseBlocksMerge(previous)) return false;

  RelocateOpenClauseSelects(merged->relocation);
  u32 wordIndex = previousIndex;
  const bool needsExtended = NeedsExtendedWord(merged->windows);
  if (!extended && needsExtended) {
    InsertExtendedWord(previousIndex, previous);
    wordIndex = previousIndex + 1;
  }
  // Taken only after a possible insertion, because growing the list may move its storage. From
  // here on the older pointer serves only as a null test.
  SCWord* const extendedWord = needsExtended || extended ? &Cf()[wordIndex - 1] : nullptr;

  // Has to come before the marks are copied and the count is written, as both use lastAluWord_,
  // which this shortens.
  if (compiler_.IsOptionEnabled(Option::PredicateIfs) && dropLeadingFiller_) DropLeadingFiller();
  for (i32 w = 0; w <= lastAluWord_; ++w) {
    // Bit numbers continue after the previous clause's words: with a previous count field of 9,
    // word 0 of the open clause becomes bit 10.
    if (openClauseWordSet_[u32(w)]) lastClauseWordSet_.set(previousCount + 1 + u32(w));
  }
  openClauseWordSet_.reset();
  WriteMergedControlWord(Cf()[wordIndex], extendedWord, merged->windows, previousCount + u32(lastAluWord_) + 1);

  prevClauseLastGroup_ += lastClauseInst_ + 1;
  aluWordBase += lastAluWord_ + 1;
  aluGroupTotal += u32(lastClauseInst_ + 1);
  ++stats_.mergedClauseCount;
  return true;
}

const SCWord* SCCodeGeneratorClassic::ExtendedWordBefore(u32 index) const {
  // The class is tested before the code is read, since the ALU code field has meaning only in an
  // ALU control word. Index 0 has nothing before it.
  if (index == 0 || !IsAluControlWord(fields_, Cf()[index - 1])) return nullptr;
  const auto code = AluClauseCode(fields_.Get(Cf()[index - 1], WordField::CfAluCode));
  return code == AluClauseCode::Extended ? &Cf()[index - 1] : nullptr;
}

// The open clause's words read the merged windows where their own windows landed.
void SCCodeGeneratorClassic::RelocateOpenClauseSelects(
    const std::array<i32, grouped::kConstantWindowCount>& relocation) {
  if (std::all_of(relocation.begin(), relocation.end(), [](i32 r) { return r == 0; })) return;
  for (u32 w = 0; w <= u32(lastAluWord_); ++w) {
    // Unmarked words are not instructions, and a literal's bits could happen to look like a window
    // select and be changed.
    if (!openClauseWordSet_[w]) continue;
    SCWord& word = Alu()[u32(aluWordBase) + w];
    for (WordField select : {WordField::AluSrc0Select, WordField::AluSrc1Select}) {
      fields_.Set(word, select, RelocateSelector(fields_.Get(word, select), relocation));
    }
    // Only three-source words have a third select; in the others a write there would damage
    // different fields.
    if (fields_.Get(word, WordField::AluThreeSourceField) != 0) {
      fields_.Set(word, WordField::AluSrc2Select,
                  RelocateSelector(fields_.Get(word, WordField::AluSrc2Select), relocation));
    }
  }
}

// The previous control word moves one place on, and the extended word that carries windows 2 and 3 takes its place.
void SCCodeGeneratorClassic::InsertExtendedWord(u32 previousIndex, SCWord previous) {
  forwardJumpIndices.clear();
  // Works only because the previous word is the last in the list: the copy lands at previousIndex
  // + 1 and the old place is then overwritten.
  Cf().push_back(previous);
  SCWord extendedWord = 0;
  fields_.Set(extendedWord, WordField::CfAluCode, u32(AluClauseCode::Extended));
  if (compiler_.IsOptionEnabled(Option::AluExtBarrierSet)) fields_.Set(extendedWord, WordField::CfBarrier, 1);
  Cf()[previousIndex] = extendedWord;
}

void SCCodeGeneratorClassic::DropLeadingFiller() {
  // This is the open clause's first word: with 40 words in the stream and lastAluWord_ 5 it is
  // word 34. One word goes, so the filler group must be a single word long.
  const u32 first = Alu().size() - u32(lastAluWord_) - 1;
  Alu().erase(Alu().begin() + first);
  --lastAluWord_;
  --lastClauseInst_;
  --aluGroupCount;
  // The words after it move one place down, and the marks of which of them are instructions with them.
  openClauseWordSet_ >>= 1;
}

void SCCodeGeneratorClassic::WriteMergedControlWord(SCWord& word, SCWord* extendedWord, const ClauseWindows& windows,
                                                    u32 wordCount) {
  fields_.Set(word, WordField::CfBarrier, 1);
  constIndexFlag_ = false;
  for (u32 i = 0; i < grouped::kConstantWindowCount; ++i) {
    const ClauseWindow& window = windows[i];
    if (window.mode == WindowMode::Unused) continue;
    if (i < 2) {
      WriteWindow(fields_, word, i, window);
    } else {
      WriteWindow(fields_, *extendedWord, i - 2, window);
    }
    if (window.index != 0 && extendedWord) fields_.Set(*extendedWord, WordField::CfWindowIndex, window.index);
  }
  fields_.Set(word, WordField::CfAluCount, wordCount);
}

// Changes no state and answers with the windows the merged word would carry, plus how far the
// selects of each open window must move. An empty answer means the clauses cannot share a word.
std::optional<MergedWindows> SCCodeGeneratorClassic::MergeConstantWindows(SCWord previous,
                                                                          const SCWord* extended) const {
  // A merge places only the windows that the matching sees; an open clause that reads through windows 2 or 3 keeps
  // its own control word rather than lose them.
  for (u32 i = kMatchedWindows; i < grouped::kConstantWindowCount; ++i) {
    if (windows_[i].mode != WindowMode::Unused) return std::nullopt;
  }
  // The control word names the windows for the whole clause, so an index that the previous clause
  // loads must be in place before a clause whose windows are addressed through it begins.
  if (prevClauseLoadsIndex_) {
    for (u32 i = 0; i < kMatchedWindows; ++i) {
      if (windows_[i].mode != WindowMode::Unused && windows_[i].index != 0) return std::nullopt;
    }
  }
  MergedWindows merged;
  for (u32 i = 0; i < 2; ++i) {
    merged.windows[i] = ReadWindow(fields_, previous, i);
    merged.windows[i].index = 0;
  }
  if (extended) {
    for (u32 i = 2; i < 4; ++i) merged.windows[i] = ReadWindow(fields_, *extended, i - 2);
    // The extended word has one index field for all its windows. When it is not zero, an open
    // window without an index finds no match among them and needs a free place.
    for (ClauseWindow& window : merged.windows) window.index = fields_.Get(*extended, WordField::CfWindowIndex);
  }

  if (ChecksWindowOverlap(compiler_.Generation())) {
    for (u32 p = 0; p < kMatchedWindows; ++p) {
      for (u32 o = 0; o < kMatchedWindows; ++o) {
        const ClauseWindow& a = merged.windows[p];
        const ClauseWindow& b = windows_[o];
        if (a.mode == WindowMode::Unused || b.mode == WindowMode::Unused || a.bank != b.bank) continue;
        const u32 sizeA = a.mode == WindowMode::OneLine ? 16 : 32;
        const u32 sizeB = b.mode == WindowMode::OneLine ? 16 : 32;
        // For example, a window over constants 0 to 31 and another of the same bank starting at 16
        // are refused here, though later generations could serve both from the first. Equal starts
        // pass.
        if (a.start != b.start && a.start < b.start + sizeB && b.start < a.start + sizeA) return std::nullopt;
      }
    }
  }

  for (u32 i = 0; i < kMatchedWindows; ++i) {
    const ClauseWindow& open = windows_[i];
    if (open.mode == WindowMode::Unused) continue;
    const i32 base = i32(grouped::kWindowSelectorBase[i]);
    bool placed = false;
    for (u32 j = 0; j < kMatchedWindows && !placed; ++j) {
      ClauseWindow& target = merged.windows[j];
      if (target.mode == WindowMode::Unused || target.bank != open.bank || target.index != open.index) continue;
      const i32 targetBase = i32(grouped::kWindowSelectorBase[j]);
      if (open.mode == WindowMode::Exclusive) {
        if (target.mode != WindowMode::Exclusive || target.start != open.start) continue;
        merged.relocation[i] = targetBase - base;
      } else {
        if (target.mode == WindowMode::Exclusive) continue;
        // The open window must lie within 32 constants from the target's start. A one-line target
        // at 32 can take an open line at 48, as 48 + 16 = 64; the target then becomes two lines
        // and the selects move 16 further. An open window that starts below the target is not
        // joined to it.
        if (open.start < target.start || open.start + WindowSize(open.mode) > target.start + 32) continue;
        merged.relocation[i] = targetBase - base;
        if (open.start != target.start || open.mode == WindowMode::TwoLines) {
          target.mode = WindowMode::TwoLines;
          merged.relocation[i] += i32(open.start - target.start);
        }
      }
      placed = true;
    }
    if (placed) continue;
    u32 free = 0;
    while (free < kMatchedWindows && merged.windows[free].mode != WindowMode::Unused) ++free;
    // Both places are taken by windows that cannot serve this one, so the whole merge is given up.
    // Otherwise the window moves in unchanged and its selects shift by the distance between the
    // two selector bases, zero when the place is the same.
    if (free == kMatchedWindows) return std::nullopt;
    merged.windows[free] = open;
    merged.relocation[i] = i32(grouped::kWindowSelectorBase[free]) - base;
  }
  return merged;
}

// Searches the previous clause backwards for an instruction that updates the execution mask or is
// a fence, after which no further clause may be joined on.
bool SCCodeGeneratorClassic::PrevClauseBlocksMerge(SCWord previous) const {
  if (prevClauseUsesKn_) return true;
  const u32 count = fields_.Get(previous, WordField::CfAluCount) + 1;
  const u32 openWords = u32(lastAluWord_ + 1);
  const u32 fenceCode = CodeOf(IrOp::Fence, grouped::CodeUnit::Alu);
  for (u32 w = count; w-- > 0;) {
    // The previous clause's words lie just before the open ones. With 40 words in the stream, 5
    // open and 10 previous, w runs from word 34 down to word 25. A position that wraps below zero
    // is past the end and is skipped by the next line.
    const u32 position = Alu().size() - openWords - count + w;
    if (position >= Alu().size() || !lastClauseWordSet_[w]) continue;
    const SCWord word = Alu()[position];
    if (fields_.Get(word, WordField::AluThreeSourceField) != 0) continue;
    if (fields_.Get(word, WordField::AluUpdateExec) != 0 || fields_.Get(word, WordField::AluOpcode) == fenceCode) {
      return true;
    }
  }
  return false;
}

}  // namespace qor::sc
