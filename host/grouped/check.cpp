// Decodes an image and checks every rule that the executor relies on before anything runs: words inside their areas,
// clauses and jumps inside the image, a stack that balances, one end mark, registers below the reported count, known
// codes, well-formed groups whose register reads fit the read ports.
#include <algorithm>

#include "common/bits.h"
#include "common/grouped/read_cycles.h"
#include "common/grouped/ring_layout.h"
#include "common/one_of.h"
#include "host/grouped/plan.h"

namespace qor::grouped::exec {
namespace {

// Turns a program image into a Plan of decoded steps and clauses, or into a Refusal that names the
// first broken rule. Checker lays out the control-flow, ALU and fetch areas, then decodes the
// control words in order, going into the clause that a word names before taking the next word.
// Last it checks stack balance and the end mark over the collected steps. LocateAreas serves
// callers that have bare dwords: it finds where the three areas end and so makes an image that
// CheckImage can take.
constexpr u32 kControlWordBytes = kCfWordDwords * sizeof(u32);
constexpr u32 kAluWordBytes = kAluWordDwords * sizeof(u32);
constexpr u32 kFetchWordBytes = kFetchWordDwords * sizeof(u32);
constexpr u32 kAluAreaAlignment = 256;
constexpr u32 kFetchAreaAlignment = 128;
constexpr u32 kMaxGroupWords = kGroupSlots;
constexpr u32 kWindowLineConstants = 16;
constexpr u32 kFirstWindowSelect = kWindowSelectorBase[0];
constexpr u32 kFirstInlineSelect = u32(AluSelector::Zero);
constexpr u32 kLiteralSelect = u32(AluSelector::Literal);
constexpr u32 kFirstConstantFileSelect = u32(AluSelector::ConstantFile);

// The areas of the image, in bytes.
struct Areas {
  // Half-open ranges. An area that the image lacks has its start equal to its end, so a clause
  // that points into it is refused as outside.
  u32 aluStart = 0, aluEnd = 0, fetchStart = 0, fetchEnd = 0;
  u32 controlWords = 0;
};

// Good for one run, which moves the plan and the refusal out. It holds the image by reference, so
// the image must outlive it.
class Checker {
 public:
  explicit Checker(const ProgramImage& image) : image_(image) {
    plan_.encoding = EncodingOfGeneration(image.generation);
  }

  // The order matters: no word can be read before LayOut has shown that the areas fit, and the
  // stack check needs a complete list of steps, each with its operation known.
  Checked Run() {
    if (!LayOut()) return Result();
    for (u32 index = 0; index < areas_.controlWords && !refusal_; ++index) CheckControlWord(index);
    if (!refusal_) CheckStackAndEnd();
    return Result();
  }

 private:
  Checked Result() { return {std::move(plan_), std::move(refusal_)}; }

  // Keeps the first refusal and drops later ones, so a check may carry on after a failure without
  // hiding its cause. The false is for LayOut to return directly.
  bool Refuse(Fault fault, u32 word, std::string what) {
    if (!refusal_) refusal_ = Refusal{fault, word, std::move(what)};
    return false;
  }

  bool LayOut() {
    const u32 bytes = u32(image_.dwords.size() * sizeof(u32));
    const u32 cfEnd = image_.controlFlowEnd;
    areas_.controlWords = cfEnd / kControlWordBytes;
    // An end of zero means that the image has no such area.
    const bool hasAlu = image_.aluEnd != 0, hasFetch = image_.fetchEnd != 0;
    // Areas follow one another at aligned starts. With 40 bytes of control flow, ALU code starts
    // at byte 256; if it ends at 320, fetch words start at 384.
    areas_.aluStart = hasAlu ? AlignUp(cfEnd, kAluAreaAlignment) : cfEnd;
    areas_.aluEnd = hasAlu ? image_.aluEnd : areas_.aluStart;
    areas_.fetchStart = hasFetch ? AlignUp(areas_.aluEnd, kFetchAreaAlignment) : areas_.aluEnd;
    areas_.fetchEnd = hasFetch ? image_.fetchEnd : areas_.fetchStart;
    if (cfEnd == 0 || cfEnd % kControlWordBytes != 0)
      return Refuse(Fault::WordOutsideImage, 0, Format("a control-flow area of {} bytes", cfEnd));
    // The comparisons of ends with starts come first because the unsigned subtractions after them
    // would wrap.
    if (areas_.aluEnd < areas_.aluStart || areas_.fetchEnd < areas_.fetchStart ||
        (areas_.aluEnd - areas_.aluStart) % kAluWordBytes != 0 ||
        (areas_.fetchEnd - areas_.fetchStart) % kFetchWordBytes != 0)
      return Refuse(Fault::WordOutsideImage, 0, "the ALU or fetch area does not hold whole words");
    const u32 end = std::max({cfEnd, areas_.aluEnd, areas_.fetchEnd});
    // WordAt and the copying of literals index the dwords without a bounds check of their own and
    // rely on this one.
    if (end > bytes) return Refuse(Fault::WordOutsideImage, 0, Format("the areas end at byte {} of {}", end, bytes));
    return true;
  }

  // The dwords of the word at a byte of the image.
  template <size_t Dwords>
  std::span<const u32, Dwords> WordAt(u32 byte) const {
    // The byte must be a multiple of 4 with the whole word inside the image. A subspan with a
    // runtime length has a dynamic extent, hence the explicit conversion to a fixed one.
    return std::span<const u32, Dwords>(image_.dwords.subspan(byte / sizeof(u32), Dwords));
  }

  void CheckControlWord(u32 index) {
    FlowStep step{DecodeControlWord(plan_.encoding, WordAt<kCfWordDwords>(index * kControlWordBytes))};
    const ControlWord& word = step.word;
    if (word.wordClass == WordClass::AluClause) {
      // ALU-clause words have a code space apart from the flow words. A step in the plan therefore
      // has either `clauseOp` or `op` set, and DepthChange relies on that.
      step.clauseOp = AluClauseOpOf(word.opcode);
      if (!step.clauseOp) {
        Refuse(Fault::UnknownOpcode, index, Format("ALU-clause code {} has no meaning", word.opcode));
        return;
      }
      // The clause is checked before its step is pushed, because CheckAluClause looks for an
      // extended word in the last step. The extended word itself has no clause and stays in the
      // plan as a step that holds windows.
      if (*step.clauseOp != AluClauseOp::Extended) step.clause = CheckAluClause(index, word);
      plan_.steps.push_back(step);
      return;
    }
    step.op = FlowOpOf(word.opcode);
    if (!step.op) {
      Refuse(Fault::UnknownOpcode, index, Format("control-flow code {} has no meaning", word.opcode));
      return;
    }
    switch (*step.op) {
      case FlowOp::FetchClause: step.clause = CheckFetchClause(index, word); break;
      case FlowOp::LoopStart:
      case FlowOp::LoopStartIndexed:
      case FlowOp::LoopEnd:
      case FlowOp::Continue:
      case FlowOp::Break:
      case FlowOp::Jump:
      case FlowOp::Push:
      case FlowOp::Else:
      case FlowOp::Call: CheckJumpTarget(index, word.address); break;
      case FlowOp::Export:
      case FlowOp::FinalExport:
        // The burst count is one less than the number of registers, so the sum is the last one:
        // source 4 with burst count 3 covers registers 4 to 7.
        CheckRegister(index, word.sourceRegister + word.burstCount, "an export's last source");
        CheckSelects(index, word.selects, "an export");
        break;
      case FlowOp::ScratchWrite:
      case FlowOp::ScratchRead:
        CheckRegister(index, word.sourceRegister + word.burstCount, "a scratch access's last value");
        CheckRegister(index, word.indexRegister, "a scratch access's index");
        break;
      case FlowOp::GlobalAccess:
        CheckRegister(index, word.sourceRegister + word.burstCount, "a global memory access's last value");
        CheckRegister(index, word.indexRegister, "a global memory access's index");
        break;
      case FlowOp::RingWrite:
        CheckRegister(index, word.sourceRegister + word.burstCount, "a ring write's last value");
        CheckRegister(index, word.indexRegister, "a ring write's index");
        break;
      default: break;
    }
    // There is one step for each control word, so a step's index is also its word number, which
    // CheckStackAndEnd reports.
    plan_.steps.push_back(step);
  }

  void CheckJumpTarget(u32 index, u32 target) {
    // Targets count control-flow words from the start of the image, not bytes. The word just past
    // the last is refused too.
    if (target >= areas_.controlWords)
      Refuse(Fault::JumpOutsideImage, index,
             Format("word {} goes to word {}, past the {} control-flow words", index, target, areas_.controlWords));
  }

  void CheckRegister(u32 index, u32 reg, std::string_view role) {
    // The clause temporaries are the highest register numbers. They are allowed whatever count the
    // program reports.
    const bool isClauseTemporary = reg >= kNumRegisters - kNumClauseTemporaries && reg < kNumRegisters;
    if (reg < image_.registerCount || isClauseTemporary) return;
    Refuse(Fault::RegisterPastCount, index,
           Format("{} is register {}, at or past the program's {} registers", role, reg, image_.registerCount));
  }

  // Select 6 gives a channel nothing that the executor knows.
  void CheckSelects(u32 index, const std::array<ChannelSelect, kNumChannels>& selects, std::string_view word) {
    constexpr u32 kReservedSelect = 6;
    for (u32 channel = 0; channel < kNumChannels; ++channel) {
      if (u32(selects[channel]) == kReservedSelect)
        Refuse(Fault::NotModelled, index, Format("{} selects {} for channel {}", word, kReservedSelect, channel));
    }
  }

  // The words of a clause, from its address in 8-byte units.
  std::optional<u32> ClauseStart(u32 index, u32 address, u32 wordBytes, u32 words, u32 areaStart, u32 areaEnd,
                                 std::string_view kind) {
    // 64-bit arithmetic keeps a large address from wrapping round into the area. Address 32 is
    // byte 256, and a clause of three ALU words there ends at byte 280.
    const u64 start = u64{address} * kAddressUnitBytes;
    const u64 end = start + u64{words} * wordBytes;
    // The remainder is reached only when `start` is not below the area, so the subtraction cannot
    // wrap. It refuses a clause that begins in the middle of a word.
    if (start < areaStart || end > areaEnd || (start - areaStart) % wordBytes != 0) {
      Refuse(Fault::ClauseOutsideImage, index,
             Format("the {} clause of {} words at byte {} lies outside its area [{}, {})", kind, words, start,
                    areaStart, areaEnd));
      return std::nullopt;
    }
    return u32(start);
  }

  u32 CheckFetchClause(u32 index, const ControlWord& word) {
    // The field holds one less than the number of words, so a clause has at least one.
    const u32 count = word.count + 1;
    const auto start =
        ClauseStart(index, word.address, kFetchWordBytes, count, areas_.fetchStart, areas_.fetchEnd, "fetch");
    std::vector<FetchInst> clause;
    // Without a start the loop does not run. An empty clause is still added below, so the returned
    // index is valid even after a refusal.
    for (u32 k = 0; start && k < count && !refusal_; ++k) {
      const u32 byte = *start + k * kFetchWordBytes;
      clause.push_back(CheckFetch(index, DecodeFetchWord(plan_.encoding, WordAt<kFetchWordDwords>(byte))));
    }
    plan_.fetchClauses.push_back(std::move(clause));
    return u32(plan_.fetchClauses.size() - 1);
  }

  // A memory read finds its element from the array base and a descriptor read its resource from the word alone.
  static bool ReadsAnAddress(FetchOp op, const FetchWord& word) {
    if (op == FetchOp::MemoryRead) return word.isIndexed;
    return op != FetchOp::DescriptorRead;
  }

  FetchInst CheckFetch(u32 index, const FetchWord& word) {
    // On an early return after a refusal the instruction is only partly filled. That does no harm,
    // because the caller's loop stops there.
    FetchInst inst{word};
    if (word.filler != kFetchFiller) {
      Refuse(Fault::BadFetchWord, index, Format("a fetch word ends in {:#x}, not the filler", word.filler));
      return inst;
    }
    const std::optional<FetchOp> op = FetchOpOf(word.opcode, word.type);
    if (!op) {
      Refuse(Fault::UnknownOpcode, index, Format("fetch code {} of type {} has no meaning", word.opcode, word.type));
      return inst;
    }
    inst.op = *op;
    if (*op == FetchOp::ConstantFetch && word.bufferId < kFirstConstantBufferId)
      Refuse(Fault::BadFetchWord, index, Format("a constant fetch names buffer id {}", word.bufferId));
    // The mode of the last index register is the highest one accepted.
    if (*op == FetchOp::ConstantFetch && word.bufferIndexMode > BufferIndexModeOf(kNumIndexRegisters - 1))
      Refuse(Fault::BadFetchWord, index, Format("a constant fetch names buffer index mode {}", word.bufferIndexMode));
    if (word.sourceRelative) Refuse(Fault::NotModelled, index, "a fetch addressed through an index is not modelled");
    if (*op == FetchOp::MemoryRead && word.memoryKind != 0)
      Refuse(Fault::NotModelled, index, Format("memory reads of kind {} are not modelled", word.memoryKind));
    if (*op == FetchOp::VertexFetch && word.bufferId != kRingBufferId)
      Refuse(Fault::NotModelled, index,
             Format("vertex fetches of buffer id {} are not modelled, only the ring's ({})", word.bufferId,
                    kRingBufferId));
    // Comes ahead of the early returns below, because the gradients and offsets words also take
    // their values from a register.
    if (ReadsAnAddress(*op, word)) CheckRegister(index, word.sourceRegister, "a fetch's address");
    // Gradients and offsets words leave here, before their destination and result selects are
    // looked at.
    if (*op == FetchOp::SetGradients) return inst;
    if (*op == FetchOp::SetOffsets) {
      CheckSelects(index, word.sourceSelects, "an offsets word's offsets");
      return inst;
    }
    CheckRegister(index, word.destination, "a fetch's destination");
    CheckSelects(index, word.selects, "a fetch");
    if (IsTextureFetch(*op)) CheckSelects(index, word.sourceSelects, "a texture fetch's coordinates");
    return inst;
  }

  // SetOffsets has source selects as well, but CheckFetch has dealt with it before asking this.
  static bool IsTextureFetch(FetchOp op) {
    return op == FetchOp::ImageLoad || op == FetchOp::Sample || op == FetchOp::SampleOffset ||
           op == FetchOp::DerivativeX || op == FetchOp::DerivativeY || op == FetchOp::SizeQuery;
  }

  u32 CheckAluClause(u32 index, const ControlWord& word) {
    AluClause clause;
    // A clause word has room for two windows, 0 and 1; the others keep their defaults unless an
    // extended word stands directly in front.
    clause.windows[0] = word.windows[0];
    clause.windows[1] = word.windows[1];
    // An extended word in front gives the clause its windows 2 and 3.
    if (!plan_.steps.empty() && plan_.steps.back().clauseOp == AluClauseOp::Extended) {
      clause.windows[2] = plan_.steps.back().word.windows[0];
      clause.windows[3] = plan_.steps.back().word.windows[1];
    }
    const u32 count = word.count + 1;
    const auto start = ClauseStart(index, word.address, kAluWordBytes, count, areas_.aluStart, areas_.aluEnd, "ALU");
    // CheckGroup takes at least one word each time, and after a refusal the condition ends the
    // loop, so this always comes to an end.
    for (u32 next = 0; start && next < count && !refusal_;) {
      next = CheckGroup(index, clause, *start, next, count);
    }
    plan_.aluClauses.push_back(std::move(clause));
    return u32(plan_.aluClauses.size() - 1);
  }

  // Reads the group at word `first` of the clause and answers the word after its literals.
  u32 CheckGroup(u32 index, AluClause& clause, u32 clauseStart, u32 first, u32 count) {
    // Decodes words up to the one marked last, giving each its slot on the way, then copies the
    // literals behind them. The checks over the whole group come at the end, since they need all
    // slots and meanings.
    AluGroup group;
    u32 next = first;
    i32 lastVectorSlot = -1;
    u32 literalsRead = 0;
    for (bool last = false; !last && !refusal_; ++next) {
      // Tested before the word is read, so a group without a last mark cannot run out of the
      // clause or grow beyond one word for each slot.
      if (next == count || next - first == kMaxGroupWords) {
        Refuse(Fault::BadGroup, index, Format("the group at clause word {} has no last word", first));
        return count;
      }
      SlotInst inst{DecodeAluWord(plan_.encoding, WordAt<kAluWordDwords>(clauseStart + next * kAluWordBytes))};
      last = inst.word.last;
      // The word joins the group after its check, so inside the check the group's last entry is
      // the word before it.
      CheckAluWord(index, clause, inst, lastVectorSlot, group, literalsRead);
      group.insts.push_back(inst);
    }
    // Two literal dwords share one clause word, so three literals take two words. A group of two
    // instructions at word 10 that reads three literals makes the next group start at word 14.
    const u32 literalWords = DivRoundUp(literalsRead, 2u);
    if (next + literalWords > count) {
      Refuse(Fault::BadGroup, index, Format("the literals of the group at clause word {} leave the clause", first));
      return count;
    }
    // `next` already points past the last instruction here, at the first literal.
    for (u32 k = 0; k < literalsRead; ++k) {
      group.literals[k] = image_.dwords[(clauseStart + next * kAluWordBytes) / sizeof(u32) + k];
    }
    // After a refusal a word may lack its slot or meaning, on which both checks depend.
    if (!refusal_) CheckChannelPairs(index, group);
    if (!refusal_) CheckReadPorts(index, group);
    clause.groups.push_back(std::move(group));
    return next + literalWords;
  }

  // Both words of a channel pair lie in the vector slots of its group, the first in an even slot; an operation over
  // four slots holds every vector slot; a word that widens its own value may stand alone in its vector slot.
  void CheckChannelPairs(u32 index, const AluGroup& group) {
    constexpr u32 kVectorSlots = 4;
    for (const SlotInst& inst : group.insts) {
      // Empty for an operation that does not span channels; Cube is recognised by its meaning
      // instead.
      const std::optional<WideReads> reads = WideReadsOf(inst.meaning.meaning);
      const bool isCube = inst.meaning.meaning == Meaning::Cube;
      if (!reads && !isCube) continue;
      // Whether some word of the group does the same operation in that slot.
      const auto holds = [&](u32 slot) {
        return std::any_of(group.insts.begin(), group.insts.end(),
                           [&](auto& o) { return o.slot == slot && o.meaning.meaning == inst.meaning.meaning; });
      };
      // Flipping the lowest bit pairs slot 0 with 1 and 2 with 3, so a word in slot 2 needs its
      // partner in slot 3. For Cube `reads` may be empty, so `isCube` has to be tested before it
      // is dereferenced.
      bool whole = inst.slot != kFifthSlot && (isCube || *reads == WideReads::EachWord || holds(inst.slot ^ 1u));
      // An operation over four slots must fill 0 to 3, whichever of its words is being looked at.
      if (isCube || *reads == WideReads::FourSlots) {
        for (u32 slot = 0; slot < kVectorSlots; ++slot) whole = whole && holds(slot);
      }
      if (!whole)
        Refuse(Fault::BadGroup, index, Format("slot {} holds part of an operation over several slots", inst.slot));
    }
  }

  // Fills in the meaning and slot of `inst`. `lastVectorSlot` and `literalsRead` carry over from
  // word to word of one group, so the words must be checked in their order.
  void CheckAluWord(u32 index, const AluClause& clause, SlotInst& inst, i32& lastVectorSlot, const AluGroup& group,
                    u32& literalsRead) {
    const AluWord& word = inst.word;
    const std::optional<MeaningInfo> meaning = AluMeaningOf(word.isThreeSource, word.opcode, word.updatesPredicate);
    if (!meaning) {
      Refuse(Fault::UnknownOpcode, index,
             Format("{} ALU code {} has no meaning", word.isThreeSource ? "three-source" : "two-source", word.opcode));
      return;
    }
    inst.meaning = *meaning;
    // Vector words come in rising channel order, and a word that does not rise goes to the fifth
    // slot. Channels 0, 1, 3, 1 take slots 0, 1, 3 and the fifth. The start value of -1 lets a
    // first word use channel 0.
    const bool toFifth =
        IsFifthSlotOnly(word.isThreeSource, word.opcode) || i32(word.destinationChannel) <= lastVectorSlot;
    // The fifth slot closes a group, which also rules out a second word in it.
    if (!group.insts.empty() && group.insts.back().slot == kFifthSlot) {
      Refuse(Fault::BadGroup, index, "a word follows the fifth slot of its group");
      return;
    }
    inst.slot = toFifth ? kFifthSlot : word.destinationChannel;
    if (!toFifth) lastVectorSlot = i32(word.destinationChannel);
    if (word.destinationRelative) CheckIndexMode(index, word.indexMode, "a relatively addressed destination");
    // A relatively addressed register is known only once its index is: the run checks it.
    if (word.write && !word.destinationRelative) CheckRegister(index, word.destination, "an ALU destination");
    if (word.predicateSelect == 1) Refuse(Fault::BadGroup, index, "predicate select 1 has no meaning");
    // Goes by the number of sources that the meaning uses, so an unused source field may hold
    // anything here.
    for (u32 k = 0; k < meaning->sources; ++k) CheckSource(index, clause, word, word.sources[k], literalsRead);
  }

  // The index modes that name an index: index registers 0 and 1, the loop index, the shared registers alone and
  // through index register 0.
  void CheckIndexMode(u32 index, u32 mode, std::string_view operand) {
    using enum AluIndexMode;
    if (IsOneOf(AluIndexMode(mode), IndexRegister0, IndexRegister1, LoopIndex, SharedRegister, SharedIndexed)) return;
    Refuse(Fault::NotModelled, index, Format("{} by index mode {}, which names no index", operand, mode));
  }

  // A relatively addressed source is a register, or a constant of the file outside the open windows; the shared
  // registers hold no constants.
  void CheckRelativeSource(u32 index, const AluClause& clause, const AluWord& word, const AluSource& source) {
    CheckIndexMode(index, word.indexMode, "a relatively addressed source");
    // The register is not compared with the count, since the index can move it; that is left to
    // the run.
    if (source.select < kNumRegisters) return;
    const std::optional<u32> window = WindowOfSelect(source.select);
    // The same select can mean a constant of the file or of an upper window, depending on whether
    // the window is open, so the clause's windows decide.
    const bool inOpenWindow = window && clause.windows[*window].mode != 0;
    if (source.select >= kFirstConstantFileSelect && !inOpenWindow && !word.IndexesSharedRegisters()) return;
    Refuse(Fault::NotModelled, index,
           Format("select {} addressed relatively by index mode {}", source.select, word.indexMode));
  }

  void CheckSource(u32 index, const AluClause& clause, const AluWord& word, const AluSource& source,
                   u32& literalsRead) {
    const u32 select = source.select;
    // Has to come first: with an index, the select is just a base and the plain range checks below
    // do not apply.
    if (source.relative) return CheckRelativeSource(index, clause, word, source);
    if (select < kNumRegisters) {
      CheckRegister(index, select, "an ALU source");
      return;
    }
    if (select == kLiteralSelect) {
      // Literals are stored from channel 0 up, so reading channel 2 alone still means that three
      // dwords follow the group.
      literalsRead = std::max(literalsRead, source.channel + 1);
      return;
    }
    if (select >= kFirstInlineSelect && select < kFirstConstantFileSelect) return;
    if (select == u32(AluSelector::TimerLow) || select == u32(AluSelector::TimerHigh)) return;
    // Must stand before the general constant-file test below, which would otherwise accept a read
    // past the end of an open upper window.
    if (const std::optional<u32> window = WindowOfSelect(select)) {
      const ConstantWindow& open = clause.windows[*window];
      // The two upper windows share their selects with the constant file; they read a window only when it is open.
      if (open.mode == 0 && select >= kFirstConstantFileSelect) return;
      // In mode 1 a window opens a single line, so offset 15 is the last that may be read; other
      // open modes give the full span.
      const u32 size = open.mode == 1 ? kWindowLineConstants : kWindowSelectorSpan;
      // A closed lower window is refused here as well, since its selects have no second meaning.
      if (open.mode == 0 || select - kWindowSelectorBase[*window] >= size)
        Refuse(Fault::BadGroup, index, Format("select {} reads past constant window {}", select, *window));
      return;
    }
    if (select >= kFirstConstantFileSelect) return;
    if (select >= kFirstWindowSelect) Refuse(Fault::NotModelled, index, Format("source select {}", select));
  }

  // A relatively addressed register takes a read cycle under a key of its own for each index mode, apart from the
  // plain register.
  static i32 ReadKey(const AluWord& word, const AluSource& source) {
    // Plain registers are their own keys, below kNumRegisters, and the relative ones begin there,
    // so the two cannot meet. Register 3 through index mode 2 gets kNumRegisters + 26.
    constexpr i32 kIndexModes = 8;
    if (!source.relative) return i32(source.select);
    return i32(kNumRegisters) + i32(source.select) * kIndexModes + i32(word.indexMode);
  }

  // Results of the previous group do not come out of a register bank, so they fill no cell in
  // CheckReadPorts. In the fifth slot they must still keep clear of the cycles that constants
  // take.
  static bool IsForwarded(u32 select) {
    return select == u32(AluSelector::PreviousVector) || select == u32(AluSelector::PreviousFifth);
  }

  // In each read cycle the bank of a channel delivers one register; the words' bank swizzles must not ask one bank for
  // two registers in one cycle, nor the fifth slot for a register in a cycle that its constants take.
  void CheckReadPorts(u32 index, const AluGroup& group) {
    // One cell for each channel's bank and each cycle, holding the key of the register read there
    // or -1. All words of the group share the cells.
    std::array<std::array<i32, kReadCycles>, kNumChannels> cells;
    for (auto& channel : cells) channel.fill(-1);
    for (const SlotInst& inst : group.insts) {
      const AluWord& word = inst.word;
      const bool isFifth = inst.slot == kFifthSlot;
      const u32 orders = u32(isFifth ? kFifthSlotReadCycles.size() : kVectorReadCycles.size());
      // The swizzle picks a row of the order table, so its range is checked before it is used as
      // an index. The fifth slot has a table of its own.
      if (word.bankSwizzle >= orders) {
        Refuse(Fault::BadGroup, index, Format("slot {} has bank swizzle {}", inst.slot, word.bankSwizzle));
        return;
      }
      const ReadCycleOrder& order =
          isFifth ? kFifthSlotReadCycles[word.bankSwizzle] : kVectorReadCycles[word.bankSwizzle];
      // Taken from the word's encoding, not from the number of sources its meaning uses.
      const u32 sources = word.isThreeSource ? 3 : 2;
      u32 constants = 0;
      for (u32 k = 0; isFifth && k < sources; ++k) {
        const u32 select = word.sources[k].select;
        // Whatever is neither a register nor a forwarded result counts as a constant, literals and
        // inline values included.
        constants += select >= kNumRegisters && !IsForwarded(select);
      }
      for (u32 k = 0; k < sources; ++k) {
        const AluSource& source = word.sources[k];
        const bool readsBank = source.select < kNumRegisters;
        const u32 cycle = order[k];
        // Constants take the first cycles: with two of them, cycles 0 and 1 are gone and a
        // register can be read in cycle 2 alone.
        if (isFifth && (readsBank || IsForwarded(source.select)) && cycle < constants) {
          Refuse(Fault::ReadPortConflict, index,
                 Format("the fifth slot reads source {} in cycle {}, which its constants take", k, cycle));
          return;
        }
        // A vector slot reads a register that both its first sources name once.
        const AluSource& first = word.sources[0];
        // The index mode belongs to the whole word, so two relative sources with equal select and
        // channel name the same register.
        const bool readsFirst =
            source.select == first.select && source.channel == first.channel && source.relative == first.relative;
        if (!readsBank || (!isFifth && k == 1 && readsFirst)) continue;
        i32& cell = cells[source.channel][cycle];
        const i32 key = ReadKey(word, source);
        // Reading one register again in the same cycle is free. Channel 0 of registers 1 and 2 in
        // one cycle is a conflict; channel 0 of one and channel 1 of the other is not, as they
        // come from different banks.
        if (cell >= 0 && cell != key) {
          Refuse(Fault::ReadPortConflict, index,
                 Format("registers {} and {} are read from bank {} in cycle {}", cell, source.select, source.channel,
                        cycle));
          return;
        }
        cell = key;
      }
    }
  }

  // A linear walk: pushes and loop starts open a level, pops and loop ends close one.
  void CheckStackAndEnd() {
    i32 depth = 0;
    u32 endMarks = 0;
    for (u32 index = 0; index < plan_.steps.size(); ++index) {
      const FlowStep& step = plan_.steps[index];
      endMarks += step.word.endOfProgram;
      depth += DepthChange(step);
      // Tested after each step, so that a later push cannot make up for a pop that came too early.
      if (depth < 0) {
        Refuse(Fault::UnbalancedPop, index, "a pop or loop end takes a level that nothing pushed");
        return;
      }
    }
    // The subtraction cannot wrap: LayOut refuses an empty control-flow area, so there is at least
    // one step. If the end mark is wrong too, this refusal is the one that is kept.
    if (depth != 0) Refuse(Fault::UnclosedPush, u32(plan_.steps.size() - 1), Format("{} pushes left open", depth));
    if (endMarks != 1) Refuse(Fault::EndMark, 0, Format("{} words carry the end mark", endMarks));
  }

  static i32 DepthChange(const FlowStep& step) {
    // A clause word has no `op`, so each case here must return before the switch below
    // dereferences it.
    if (step.clauseOp) {
      switch (*step.clauseOp) {
        case AluClauseOp::PushBefore: return 1;
        case AluClauseOp::PopAfter: return -1;
        case AluClauseOp::PopTwoAfter: return -2;
        default: return 0;
      }
    }
    switch (*step.op) {
      case FlowOp::Push:
      case FlowOp::LoopStart:
      case FlowOp::LoopStartIndexed: return 1;
      // One pop word can close several levels at once.
      case FlowOp::Pop: return -i32(step.word.popCount);
      case FlowOp::LoopEnd: return -1;
      default: return 0;
    }
  }

  const ProgramImage& image_;
  Areas areas_;
  Plan plan_;
  std::optional<Refusal> refusal_;
};

}  // namespace

// A refused image comes back with the part of the plan gathered so far, so look at the refusal
// before using the plan.
Checked CheckImage(const ProgramImage& image) { return Checker(image).Run(); }

// Reads words from the start until the program and its subroutines have ended. It does not test
// whether the clauses lie inside the dwords; CheckImage does that with the ends found here.
std::optional<ProgramImage> LocateAreas(u32 generation, std::span<const u32> dwords, u32 registerCount) {
  const Encoding encoding = EncodingOfGeneration(generation);
  // The three zeroes are the ends of the areas. The ALU and fetch ends stay zero if no clause is
  // met, which LayOut takes as an absent area.
  ProgramImage image{generation, dwords, 0, 0, 0, registerCount};
  bool ended = false;
  u32 calledUpTo = 0;  // One past the furthest word that a call goes to.
  for (u32 byte = 0; byte + kControlWordBytes <= dwords.size() * sizeof(u32); byte += kControlWordBytes) {
    const ControlWord word =
        DecodeControlWord(encoding, std::span<const u32, kCfWordDwords>(dwords.subspan(byte / 4, 2)));
    const u64 address = u64{word.address} * kAddressUnitBytes;
    std::optional<FlowOp> op;
    if (word.wordClass == WordClass::Flow) op = FlowOpOf(word.opcode);
    // Clauses may lie in any order, so the area's end is the furthest end of a clause. An extended
    // word names no clause and must not count.
    if (word.wordClass == WordClass::AluClause && AluClauseOpOf(word.opcode) != AluClauseOp::Extended) {
      image.aluEnd = u32(std::max<u64>(image.aluEnd, address + u64{word.count + 1} * kAluWordBytes));
    } else if (op == FlowOp::FetchClause) {
      image.fetchEnd = u32(std::max<u64>(image.fetchEnd, address + u64{word.count + 1} * kFetchWordBytes));
    } else if (op == FlowOp::Call) {
      calledUpTo = std::max(calledUpTo, word.address + 1);
    }
    // Say the end mark is on word 5 and a call goes to word 6, so `calledUpTo` is 7. Six words are
    // too few to stop there; a return at word 8 then closes the area at nine words, or 72 bytes.
    const u32 words = byte / kControlWordBytes + 1;
    ended = ended || word.endOfProgram;
    // The subroutines follow the main program's end, each ending with its return.
    if (ended && words >= calledUpTo && (word.endOfProgram || op == FlowOp::Return)) {
      image.controlFlowEnd = byte + kControlWordBytes;
      return image;
    }
  }
  // The dwords ran out before an end that also covers the called subroutines.
  return std::nullopt;
}

}  // namespace qor::grouped::exec
