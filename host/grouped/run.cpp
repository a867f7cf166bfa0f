// Runs a checked plan on one wave. Each lane is active or not; the control-flow stack keeps, per push or loop, the
// lanes that were active when it was entered, and a loop also the lanes that broke out of it or wait for its next
// trip. A word's condition picks the lanes that pass it: the active ones, none, or the active ones while a boolean
// constant is set or clear. A branching word branches when no lane passes.
#include <algorithm>
#include <bit>
#include <stdexcept>
#include <utility>

#include "common/bits.h"
#include "host/grouped/plan.h"
#include "host/grouped/typed_views.h"

namespace qor::grouped::exec {
namespace {

// What registers hold before anything writes them, so that a read of one shows in the results.
constexpr u32 kJunk = 0xFEEDBAD5;

constexpr u32 kSignBit = 0x80000000;
constexpr u32 kFirstConstantFileSelect = u32(AluSelector::ConstantFile);
constexpr u32 kMaxStackDepth = 64;
constexpr u32 kMaxCallDepth = 32;
// The lanes of a quad: bit 0 of a lane's number is its column, bit 1 its row.
constexpr u32 kQuadColumnBit = 1, kQuadRowBit = 2;
// A texture fetch's offsets count half texels; a load's w is its level, a sample's z may be a slice.
constexpr i32 kHalfTexels = 2;
constexpr u32 kLevelChannel = 3, kSliceAxis = 2;
// A size query reads its level where a fetch reads its first coordinate.
constexpr u32 kQueriedLevelChannel = 0;

enum class Condition : u32 { Active, Never, WhenTrue, WhenFalse };
enum class EntryKind : u8 { Push, Loop };
// How a word's predicate select gates it.
enum class PredicateSelect : u32 { Off = 0, WhenClear = 2, WhenSet = 3 };

struct StackEntry {
  EntryKind kind;
  u64 saved;  // the lanes active when the entry was made
  // Of a loop.
  u32 bodyStart = 0;
  u32 tripsLeft = 0;
  u64 broken = 0;
  u64 waiting = 0;  // lanes that continued and wait for the next trip
  u32 index = 0;
  u32 step = 0;
};

float OutputScale(u32 modifier) {
  constexpr std::array<float, 4> kScale = {1.0f, 2.0f, 4.0f, 0.5f};
  return kScale[modifier];
}

class Runner {
 public:
  Runner(const Plan& plan, const ProgramImage& image, const WaveInputs& inputs)
      : plan_(plan),
        inputs_(inputs),
        lanes_(std::min(inputs.lanes, kMaxLanes)),
        angles_(AngleUnitOf(image.generation)) {
    registers_.assign(size_t{lanes_} * kNumRegisters, Vec4{kJunk, kJunk, kJunk, kJunk});
    for (u32 lane = 0; lane < lanes_; ++lane) {
      for (u32 reg = 0; reg < std::min(image.registerCount, kNumRegisters); ++reg) {
        for (u32 channel = 0; channel < kNumChannels; ++channel)
          Register(lane, reg)[channel] = inputs.registers(lane, reg, channel);
      }
    }
    shared_.resize(size_t{lanes_} * kNumRegisters);
    for (u32 lane = 0; lane < lanes_; ++lane) {
      for (u32 reg = 0; reg < kNumRegisters; ++reg) {
        for (u32 channel = 0; channel < kNumChannels; ++channel)
          shared_[size_t{lane} * kNumRegisters + reg][channel] = inputs.sharedRegisters(lane, reg, channel);
      }
    }
    indexRegisters_.assign(lanes_, {kJunk, kJunk});
    textureOffsets_.assign(lanes_, {});
    registerCount_ = std::min(image.registerCount, kNumRegisters);
    active_ = LowMask<u64>(lanes_);
    previousVector_.assign(lanes_, Vec4{kJunk, kJunk, kJunk, kJunk});
    previousScalar_.assign(lanes_, kJunk);
  }

  RunResult Run() {
    for (u32 pc = 0; !refusal_;) {
      if (++steps_ > inputs_.stepLimit) Refuse(Fault::StepLimit, pc, "the program runs on past its step limit");
      if (refusal_) break;
      const FlowStep& step = plan_.steps[pc];
      word_ = pc;
      const u32 next = Step(pc, step);
      if (step.word.endOfProgram || refusal_) break;
      pc = next;
      if (pc >= plan_.steps.size()) Refuse(Fault::JumpOutsideImage, pc, "the program runs past its last word");
    }
    if (refusal_) return {refusal_, {}, {}, {}, {}, 0};
    return {std::nullopt, std::move(exports_), std::move(global_), std::move(ring_), std::move(streamEvents_), killed_};
  }

 private:
  Vec4& Register(u32 lane, u32 reg) { return registers_[size_t{lane} * kNumRegisters + reg]; }

  void Refuse(Fault fault, u32 word, std::string what) {
    if (!refusal_) refusal_ = Refusal{fault, word, std::move(what)};
  }

  u64 Passing(const ControlWord& word) const {
    switch (Condition(word.condition)) {
      case Condition::Active: return active_;
      case Condition::Never: return 0;
      case Condition::WhenTrue: return inputs_.booleans[word.conditionConstant] ? active_ : 0;
      case Condition::WhenFalse: return inputs_.booleans[word.conditionConstant] ? 0 : active_;
    }
    return 0;
  }

  // The lanes that an inner level may bring back: not those that a kill took, nor those that left the innermost loop
  // or wait for its next trip.
  u64 Returnable() const {
    for (auto entry = stack_.rbegin(); entry != stack_.rend(); ++entry) {
      if (entry->kind == EntryKind::Loop) return ~(entry->broken | entry->waiting | killed_);
    }
    return ~killed_;
  }

  StackEntry* InnermostLoop() {
    for (auto entry = stack_.rbegin(); entry != stack_.rend(); ++entry) {
      if (entry->kind == EntryKind::Loop) return &*entry;
    }
    return nullptr;
  }

  void Push(u32 pc, StackEntry entry) {
    if (stack_.size() == kMaxStackDepth) return Refuse(Fault::StackOverflow, pc, "the control-flow stack overflows");
    stack_.push_back(entry);
  }

  // Takes `count` push levels off the stack; the lanes of the last one become active again.
  void Pop(u32 pc, u32 count) {
    for (u32 k = 0; k < count && !refusal_; ++k) {
      if (stack_.empty() || stack_.back().kind != EntryKind::Push)
        return Refuse(Fault::UnbalancedPop, pc, "a pop finds no push level on the stack");
      const u64 saved = stack_.back().saved;
      stack_.pop_back();
      active_ = saved & Returnable();
    }
  }

  // A taken branch: to the word's address, popping its pop count.
  u32 Branch(u32 pc, const ControlWord& word) {
    Pop(pc, word.popCount);
    return word.address;
  }

  u32 Step(u32 pc, const FlowStep& step) {
    if (step.clauseOp) return StepAluClause(pc, step);
    const ControlWord& word = step.word;
    switch (*step.op) {
      case FlowOp::NoOp:
      case FlowOp::Wait: return pc + 1;
      case FlowOp::FetchClause: RunFetchClause(pc, plan_.fetchClauses[step.clause]); return pc + 1;
      case FlowOp::Push:
        if (Passing(word) == 0) return Branch(pc, word);
        Push(pc, {EntryKind::Push, active_});
        return pc + 1;
      case FlowOp::Else: return Else(pc, word);
      case FlowOp::Pop: Pop(pc, word.popCount); return pc + 1;
      case FlowOp::Jump: return Passing(word) == 0 ? Branch(pc, word) : pc + 1;
      case FlowOp::LoopStart:
      case FlowOp::LoopStartIndexed: return LoopStart(pc, word);
      case FlowOp::LoopEnd: return LoopEnd(pc, word);
      case FlowOp::Break:
      case FlowOp::Continue: return LeaveTrip(pc, word, *step.op == FlowOp::Break);
      case FlowOp::Call:
        if (calls_.size() == kMaxCallDepth) Refuse(Fault::StackOverflow, pc, "calls nest too deep");
        calls_.push_back(pc + 1);
        return word.address;
      case FlowOp::Return: {
        if (calls_.empty()) {
          Refuse(Fault::UnbalancedPop, pc, "a return without a call");
          return pc;
        }
        const u32 back = calls_.back();
        calls_.pop_back();
        return back;
      }
      case FlowOp::Export:
      case FlowOp::FinalExport: Export(word, *step.op == FlowOp::FinalExport); return pc + 1;
      case FlowOp::ScratchWrite: ScratchWrite(word); return pc + 1;
      case FlowOp::ScratchRead: ScratchRead(word); return pc + 1;
      case FlowOp::GlobalAccess: GlobalAccess(word); return pc + 1;
      case FlowOp::RingWrite: AccessElements(ring_, word, true, IsIndexed(word)); return pc + 1;
      case FlowOp::Emit:
      case FlowOp::Cut:
      case FlowOp::EmitThenCut:
        streamEvents_.push_back({.emits = *step.op != FlowOp::Cut, .cuts = *step.op != FlowOp::Emit, .lanes = active_});
        return pc + 1;
    }
    return pc + 1;
  }

  // The lanes of the push level that the then-part did not take.
  void Invert(u32 pc) {
    if (stack_.empty() || stack_.back().kind != EntryKind::Push)
      return Refuse(Fault::UnbalancedPop, pc, "an else finds no push level on the stack");
    active_ = stack_.back().saved & ~active_ & Returnable();
  }

  u32 Else(u32 pc, const ControlWord& word) {
    Invert(pc);
    return Passing(word) == 0 && !refusal_ ? Branch(pc, word) : pc + 1;
  }

  u32 LoopStart(u32 pc, const ControlWord& word) {
    const LoopConstant& constant = inputs_.loops[word.conditionConstant];
    if (constant.count == 0 || Passing(word) == 0) return Branch(pc, word);
    Push(pc, {EntryKind::Loop, active_, pc + 1, constant.count, 0, 0, constant.start, constant.step});
    return pc + 1;
  }

  u32 LoopEnd(u32 pc, const ControlWord& word) {
    if (stack_.empty() || stack_.back().kind != EntryKind::Loop) {
      Refuse(Fault::UnbalancedPop, pc, "a loop end finds no loop on the stack");
      return pc;
    }
    StackEntry& loop = stack_.back();
    active_ |= loop.waiting;
    loop.waiting = 0;
    loop.index += loop.step;
    if (--loop.tripsLeft > 0 && active_ != 0) return word.address;
    const u64 saved = loop.saved;
    stack_.pop_back();
    active_ = saved & Returnable();
    return pc + 1;
  }

  // A break takes the lanes out of the loop; a continue holds them back until its next trip.
  void Leave(u32 pc, u64 leaving, bool isBreak) {
    StackEntry* const loop = InnermostLoop();
    if (!loop) return Refuse(Fault::UnbalancedPop, pc, "a break or continue outside any loop");
    (isBreak ? loop->broken : loop->waiting) |= leaving;
    active_ &= ~leaving;
  }

  // Whether a lane of the loop's trip is active or waits in a level pushed inside the loop.
  bool TripHasLanes() const {
    const u64 returnable = Returnable();
    if ((active_ & returnable) != 0) return true;
    for (auto entry = stack_.rbegin(); entry != stack_.rend() && entry->kind != EntryKind::Loop; ++entry) {
      if ((entry->saved & returnable) != 0) return true;
    }
    return false;
  }

  // Once no lane is left on this trip the word goes to the loop's end, and the levels that the trip pushed go with it.
  u32 LeaveTrip(u32 pc, const ControlWord& word, bool isBreak) {
    Leave(pc, Passing(word), isBreak);
    if (TripHasLanes() || refusal_) return pc + 1;
    while (stack_.back().kind != EntryKind::Loop) stack_.pop_back();
    return word.address;
  }

  u32 StepAluClause(u32 pc, const FlowStep& step) {
    const AluClauseOp op = *step.clauseOp;
    if (op == AluClauseOp::Extended) return pc + 1;
    if (op == AluClauseOp::PushBefore) Push(pc, {EntryKind::Push, active_});
    const u64 before = active_;
    RunAluClause(pc, plan_.aluClauses[step.clause]);
    switch (op) {
      case AluClauseOp::PopAfter: Pop(pc, 1); break;
      case AluClauseOp::PopTwoAfter: Pop(pc, 2); break;
      // The clause's compare keeps the lanes that stay; those it turned off leave the loop's trip.
      case AluClauseOp::ContinueAfter:
      case AluClauseOp::BreakAfter: Leave(pc, before & ~active_, op == AluClauseOp::BreakAfter); break;
      case AluClauseOp::ElseAfter: Invert(pc); break;
      default: break;
    }
    return pc + 1;
  }

  // Clause temporaries and the previous group's results do not outlive a clause.
  void ForgetClauseState() {
    for (u32 lane = 0; lane < lanes_; ++lane) {
      for (u32 reg = kNumRegisters - kNumClauseTemporaries; reg < kNumRegisters; ++reg)
        Register(lane, reg) = Vec4{kJunk, kJunk, kJunk, kJunk};
      previousVector_[lane] = Vec4{kJunk, kJunk, kJunk, kJunk};
      previousScalar_[lane] = kJunk;
    }
  }

  void RunAluClause(u32 pc, const AluClause& clause) {
    ForgetClauseState();
    for (const AluGroup& group : clause.groups) {
      if (++steps_ > inputs_.stepLimit) return Refuse(Fault::StepLimit, pc, "the program runs on past its step limit");
      RunGroup(clause, group);
    }
  }

  u32 ConstantRead(const ConstantWindow& window, u32 constant, u32 channel) const {
    const auto buffer = inputs_.constantBuffers.find(window.bank);
    const u64 dword = u64{window.start + constant} * kNumChannels + channel;
    return buffer != inputs_.constantBuffers.end() && dword < buffer->second.size() ? buffer->second[dword] : 0;
  }

  // The index that a relatively addressed operand adds to its register: an index register's, or the innermost loop's.
  // The shared registers of mode 5 take none.
  std::optional<u32> IndexOf(u32 lane, AluIndexMode mode) {
    switch (mode) {
      case AluIndexMode::IndexRegister0:
      case AluIndexMode::SharedIndexed: return indexRegisters_[lane][0];
      case AluIndexMode::IndexRegister1: return indexRegisters_[lane][1];
      case AluIndexMode::SharedRegister: return 0;
      case AluIndexMode::LoopIndex:
        if (const StackEntry* const loop = InnermostLoop()) return loop->index;
        Refuse(Fault::NotModelled, word_, "a read or write by the loop index outside any loop");
        return std::nullopt;
    }
    return std::nullopt;
  }

  // The register that a relatively addressed operand names, in the wave's own registers or the shared ones; none, and
  // the run refused, when the index takes it out of the file or past the program's registers.
  Vec4* RelativeRegister(u32 lane, const AluWord& word, u32 base) {
    const std::optional<u32> index = IndexOf(lane, AluIndexMode(word.indexMode));
    if (!index) return nullptr;
    const u64 reg = u64{base} + *index;
    const bool isShared = word.IndexesSharedRegisters();
    const bool isTemporary = reg >= kNumRegisters - kNumClauseTemporaries && reg < kNumRegisters;
    if (reg >= (isShared ? kNumRegisters : registerCount_) && (isShared || !isTemporary)) {
      Refuse(Fault::RegisterPastCount, word_,
             Format("register {} and index {} name register {}, past the program's {}", base, *index, reg,
                    isShared ? kNumRegisters : registerCount_));
      return nullptr;
    }
    return isShared ? &shared_[size_t{lane} * kNumRegisters + reg] : &Register(lane, u32(reg));
  }

  // A register, or a constant of the file, at its select plus the index of the word's mode.
  u32 RelativeSource(u32 lane, const AluWord& word, const AluSource& source) {
    if (source.select < kNumRegisters) {
      const Vec4* const reg = RelativeRegister(lane, word, source.select);
      return reg ? (*reg)[source.channel] : kJunk;
    }
    const std::optional<u32> index = IndexOf(lane, AluIndexMode(word.indexMode));
    const u64 constant = u64{source.select} - kFirstConstantFileSelect + index.value_or(0);
    if (constant >= kNumConstantFileEntries) {
      Refuse(Fault::RegisterPastCount, word_, Format("constant {} is past the constant file", constant));
      return kJunk;
    }
    return inputs_.constantFile[constant][source.channel];
  }

  // The wave's clock counts the steps that it has run: it only moves forward, and every lane of a group reads the
  // same time.
  u64 Clock() const { return steps_; }

  u32 SourceBits(u32 lane, const AluClause& clause, const AluGroup& group, const AluWord& word,
                 const AluSource& source) {
    const u32 select = source.select;
    if (source.relative) return RelativeSource(lane, word, source);
    if (select < kNumRegisters) return Register(lane, select)[source.channel];
    switch (AluSelector(select)) {
      case AluSelector::Zero: return FloatBits(0.0f);
      case AluSelector::One: return FloatBits(1.0f);
      case AluSelector::IntOne: return 1;
      case AluSelector::IntMinusOne: return u32(-1);
      case AluSelector::Half: return FloatBits(0.5f);
      case AluSelector::Literal: return group.literals[source.channel];
      case AluSelector::PreviousVector: return previousVector_[lane][source.channel];
      case AluSelector::PreviousFifth: return previousScalar_[lane];
      case AluSelector::TimerLow: return u32(Clock());
      case AluSelector::TimerHigh: return u32(Clock() >> 32);
      default: break;
    }
    const std::optional<u32> window = WindowOfSelect(select);
    if (window && clause.windows[*window].mode != 0) {
      return ConstantRead(clause.windows[*window], select - kWindowSelectorBase[*window], source.channel);
    }
    return inputs_.constantFile[select - kFirstConstantFileSelect][source.channel];
  }

  u32 Source(u32 lane, const AluClause& clause, const AluGroup& group, const AluWord& word, u32 k) {
    const AluSource& source = word.sources[k];
    u32 bits = SourceBits(lane, clause, group, word, source);
    if (source.absolute) bits &= ~kSignBit;
    if (source.negate) bits ^= kSignBit;
    return bits;
  }

  // A pair's output modifier and clamp lie in its even word and act on its whole value: a 32-bit value that both
  // words write takes them there, and a double is scaled and clamped before its halves part. A word that widens its
  // own value carries its own.
  static const AluWord& ShapingWordOf(const AluGroup& group, const SlotInst& inst) {
    const std::optional<WideReads> reads = WideReadsOf(inst.meaning.meaning);
    if (!reads || *reads == WideReads::EachWord) return inst.word;
    return InstInSlot(group, inst.slot & ~1u).word;
  }
  static bool ShapesWholeDouble(Meaning meaning) { return IsChannelPair(meaning) && !HasNarrowResult(meaning); }

  static u32 Shape(const AluWord& word, u32 bits) {
    if (word.outputModifier == 0 && !word.clamp) return bits;
    float value = FloatFromBits(bits) * OutputScale(word.outputModifier);
    // The clamp takes a NaN and every value below zero, a negative zero among them, to zero.
    if (word.clamp) value = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
    return FloatBits(value);
  }
  static u64 ShapeWide(const AluWord& word, u64 bits) {
    if (word.outputModifier == 0 && !word.clamp) return bits;
    double value = std::bit_cast<double>(bits) * OutputScale(word.outputModifier);
    if (word.clamp) value = value > 0.0 ? std::min(value, 1.0) : 0.0;  // as a float: a NaN and -0 become 0
    return std::bit_cast<u64>(value);
  }

  bool RunsOn(u32 lane, const AluWord& word) const {
    if (!Bit(active_, lane)) return false;
    switch (PredicateSelect(word.predicateSelect)) {
      case PredicateSelect::WhenClear: return !Bit(predicate_, lane);
      case PredicateSelect::WhenSet: return Bit(predicate_, lane);
      default: return true;
    }
  }

  static bool Bit(u64 mask, u32 lane) { return (mask >> lane & 1) != 0; }

  struct GroupResult {
    u64 ran = 0;
    std::array<SlotResult, kMaxLanes> lanes{};
  };

  // The slots of a reduction hold their terms; each ends with the sum, taken in slot order.
  static void SumReductions(const AluGroup& group, std::array<GroupResult, kNumSlots>& results) {
    for (u32 lane = 0; lane < kMaxLanes; ++lane) {
      u32 sum = FloatBits(0.0f);
      bool any = false;
      for (u32 k = 0; k < group.insts.size(); ++k) {
        if (!IsFourSlot(group.insts[k].meaning.meaning) || !Bit(results[k].ran, lane)) continue;
        sum = DotSum(sum, results[k].lanes[lane].value);
        any = true;
      }
      if (!any) continue;
      for (u32 k = 0; k < group.insts.size(); ++k) {
        if (IsFourSlot(group.insts[k].meaning.meaning) && Bit(results[k].ran, lane)) results[k].lanes[lane].value = sum;
      }
    }
  }

  // The word in `slot` of the group; the check made sure that every word of a wide operation is there.
  static const SlotInst& InstInSlot(const AluGroup& group, u32 slot) {
    const auto found =
        std::find_if(group.insts.begin(), group.insts.end(), [&](const SlotInst& other) { return other.slot == slot; });
    if (found == group.insts.end()) throw std::logic_error("a wide operation lacks one of its words");
    return *found;
  }

  // The words of a wide operation that read the low and the high halves of its sources.
  static std::pair<u32, u32> HalfReaderSlots(WideReads reads, u32 slot) {
    constexpr u32 kLowReaderOfFour = 3, kHighReaderOfFour = 0;
    const u32 even = slot & ~1u;
    switch (reads) {
      case WideReads::EachWord: return {slot, slot};
      case WideReads::Single:
      case WideReads::LowFirst: return {even, even + 1};
      case WideReads::HighFirst: return {even + 1, even};
      case WideReads::FourSlots: return {kLowReaderOfFour, kHighReaderOfFour};
    }
    return {even, even + 1};
  }

  u32 ComputeWide(u32 lane, const AluClause& clause, const AluGroup& group, const SlotInst& inst, WideReads reads) {
    const auto [lowSlot, highSlot] = HalfReaderSlots(reads, inst.slot);
    const AluWord& low = InstInSlot(group, lowSlot).word;
    const AluWord& high = InstInSlot(group, highSlot).word;
    std::array<u64, 2> srcs{};
    // A wide source's sign is its high half's: the modifiers of the word that reads that half act on it alone.
    for (u32 s = 0; s < inst.meaning.sources; ++s) {
      if (reads == WideReads::Single || reads == WideReads::EachWord) {
        srcs[s] = Source(lane, clause, group, low, s);
        continue;
      }
      srcs[s] = u64{Source(lane, clause, group, high, s)} << 32 | SourceBits(lane, clause, group, low, low.sources[s]);
    }
    const u64 value = ApplyWide(inst.meaning.meaning, srcs[0], srcs[1]);
    if (HasNarrowResult(inst.meaning.meaning)) return u32(value);
    const u64 wide = ShapeWide(ShapingWordOf(group, inst), value);
    return inst.slot % 2 == 0 ? u32(wide) : u32(wide >> 32);
  }

  SlotResult Compute(u32 lane, const AluClause& clause, const AluGroup& group, const SlotInst& inst) {
    const Meaning meaning = inst.meaning.meaning;
    if (const std::optional<WideReads> reads = WideReadsOf(meaning))
      return {ComputeWide(lane, clause, group, inst, *reads)};
    if (meaning == Meaning::Cube) {
      std::array<u32, 3> direction{};
      for (u32 axis = 0; axis < direction.size(); ++axis)
        direction[axis] = Source(lane, clause, group, InstInSlot(group, kCubeDirectionSlots[axis]).word, 0);
      return {CubeChannel(direction, inst.slot)};
    }
    std::array<u32, 3> srcs{};
    for (u32 s = 0; s < inst.meaning.sources; ++s) srcs[s] = Source(lane, clause, group, inst.word, s);
    if (IsFourSlot(meaning)) return {DotTerm(meaning, srcs[0], srcs[1])};
    return Apply(meaning, srcs[0], srcs[1], srcs[2], angles_);
  }

  // All reads of a group are taken before any of its writes.
  void RunGroup(const AluClause& clause, const AluGroup& group) {
    std::array<GroupResult, kNumSlots> results{};
    for (u32 k = 0; k < group.insts.size(); ++k) {
      const SlotInst& inst = group.insts[k];
      if (inst.meaning.meaning == Meaning::Nop) continue;
      for (u32 lane = 0; lane < lanes_; ++lane) {
        if (!RunsOn(lane, inst.word)) continue;
        results[k].lanes[lane] = Compute(lane, clause, group, inst);
        // The loads of the index registers that choose a buffer copy the address register, whatever they name.
        if (CopiesAddressRegister(inst.meaning.meaning))
          results[k].lanes[lane].value = indexRegisters_[lane][kAddressRegister];
        results[k].ran |= u64{1} << lane;
      }
    }
    SumReductions(group, results);
    for (u32 k = 0; k < group.insts.size(); ++k) {
      if (ShapesWholeDouble(group.insts[k].meaning.meaning)) continue;
      const AluWord& shaping = ShapingWordOf(group, group.insts[k]);
      for (const u32 lane : SetBits(results[k].ran))
        results[k].lanes[lane].value = Shape(shaping, results[k].lanes[lane].value);
    }
    for (u32 lane = 0; lane < lanes_; ++lane) {
      previousVector_[lane] = Vec4{kJunk, kJunk, kJunk, kJunk};
      previousScalar_[lane] = kJunk;
    }
    u64 active = active_, predicate = predicate_;
    for (u32 k = 0; k < group.insts.size(); ++k) {
      const SlotInst& inst = group.insts[k];
      for (u32 lane = 0; lane < lanes_; ++lane) {
        if (!Bit(results[k].ran, lane)) continue;
        const SlotResult& result = results[k].lanes[lane];
        const u64 bit = u64{1} << lane;
        if (inst.word.write) Destination(lane, inst.word)[inst.word.destinationChannel] = result.value;
        if (const std::optional<u32> index = IndexRegisterLoadedBy(inst.meaning.meaning))
          indexRegisters_[lane][*index] = result.value;
        (inst.slot == kFifthSlot ? previousScalar_[lane] : previousVector_[lane][inst.slot]) = result.value;
        if (inst.word.updatesExecMask) active = result.condition ? active | bit : active & ~bit;
        if (inst.word.updatesPredicate) predicate = result.condition ? predicate | bit : predicate & ~bit;
        if (IsKill(inst.meaning.meaning) && result.condition) killed_ |= bit;
      }
    }
    active_ = active & ~killed_;
    predicate_ = predicate;
  }

  // A relatively addressed destination that the run refused writes nowhere.
  Vec4& Destination(u32 lane, const AluWord& word) {
    if (!word.destinationRelative) return Register(lane, word.destination);
    Vec4* const reg = RelativeRegister(lane, word, word.destination);
    return reg ? *reg : discarded_;
  }

  static u32 Selected(const Vec4& value, ChannelSelect select) {
    switch (select) {
      case ChannelSelect::Zero: return FloatBits(0.0f);
      case ChannelSelect::One: return FloatBits(1.0f);
      case ChannelSelect::X:
      case ChannelSelect::Y:
      case ChannelSelect::Z:
      case ChannelSelect::W: return value[u32(select)];
      default: return 0;
    }
  }

  // Every lane's fetch reads before any writes: a derivative reads the registers of the other lanes of its quad.
  void RunFetchClause(u32 pc, const std::vector<FetchInst>& clause) {
    for (const FetchInst& fetch : clause) {
      if (fetch.op == FetchOp::SetGradients) continue;
      std::vector<Vec4> values(lanes_);
      for (const u32 lane : SetBits(active_)) values[lane] = Fetch(pc, lane, fetch);
      for (const u32 lane : SetBits(active_)) {
        Vec4& destination = Register(lane, fetch.word.destination);
        for (u32 channel = 0; channel < kNumChannels; ++channel) {
          if (fetch.word.selects[channel] != ChannelSelect::Masked)
            destination[channel] = Selected(values[lane], fetch.word.selects[channel]);
        }
      }
    }
  }

  Vec4 Fetch(u32 pc, u32 lane, const FetchInst& fetch) {
    switch (fetch.op) {
      case FetchOp::ConstantFetch: return ConstantFetch(lane, fetch.word);
      case FetchOp::MemoryRead: return ScratchFetch(lane, fetch.word);
      case FetchOp::VertexFetch: return RingFetch(lane, fetch.word);
      case FetchOp::ImageLoad: return ImageLoad(lane, fetch.word);
      case FetchOp::Sample: return Sample(lane, fetch.word);
      case FetchOp::SetOffsets: return SetOffsets(lane, fetch.word);
      case FetchOp::SampleOffset: return SampleOffset(lane, fetch.word);
      case FetchOp::SizeQuery: return SizeQuery(pc, lane, fetch.word);
      case FetchOp::DerivativeX: return Derivative(lane, fetch.word, kQuadColumnBit);
      case FetchOp::DerivativeY: return Derivative(lane, fetch.word, kQuadRowBit);
      case FetchOp::RawRead: return BufferRead(lane, fetch.word, false);
      case FetchOp::StructuredRead: return BufferRead(lane, fetch.word, true);
      case FetchOp::TypedRead: return TypedRead(pc, lane, fetch.word);
      case FetchOp::DescriptorRead: return DescriptorRead(fetch.word);
      case FetchOp::SetGradients: break;
    }
    return {};
  }

  Vec4 DescriptorRead(const FetchWord& word) const {
    const auto found = inputs_.buffers.find(word.bufferId);
    if (found == inputs_.buffers.end()) return {};
    return {u32(found->second.dwords.size()), 0, 0, 0};
  }

  // The address register's channel holds a byte of a raw view, or an element of a structured one; the word's offset
  // adds bytes, and its burst count says how many it reads, in whole dwords.
  Vec4 BufferRead(u32 lane, const FetchWord& word, bool isStructured) {
    const auto found = inputs_.buffers.find(word.bufferId);
    if (found == inputs_.buffers.end()) return {};
    const Buffer& buffer = found->second;
    const u64 address = Register(lane, word.sourceRegister)[word.sourceChannel];
    const u64 first = ((isStructured ? address * buffer.strideBytes : address) + word.offset) / sizeof(u32);
    const u32 dwords = std::min<u32>((word.burstCount + 1) / sizeof(u32), kNumChannels);
    Vec4 value{};
    for (u32 c = 0; c < dwords; ++c) {
      if (first + c < buffer.dwords.size()) value[c] = buffer.dwords[first + c];
    }
    return value;
  }

  // The address register's channel holds an element of a typed view, in the format of the view's descriptor or the
  // whole dwords that the word names; the word's offset adds bytes.
  Vec4 TypedRead(u32 pc, u32 lane, const FetchWord& word) {
    const auto found = inputs_.buffers.find(word.bufferId);
    if (found == inputs_.buffers.end()) return {};
    const Buffer& view = found->second;
    const std::optional<ElementFormat> format = TypedFormatOf(view, word.formatFromDescriptor, word.dataFormat);
    const u64 element = Register(lane, word.sourceRegister)[word.sourceChannel];
    const std::optional<Vec4> value =
        format ? ReadElement(view, *format, element * ElementBytes(*format) + word.offset) : std::nullopt;
    if (!value) {
      Refuse(Fault::NotModelled, pc,
             Format("a typed read of view {} whose format the executor does not convert (data format {}{})",
                    word.bufferId, word.dataFormat, word.formatFromDescriptor ? ", from the descriptor" : ""));
    }
    return value.value_or(Vec4{});
  }

  // The coordinates that a texture fetch reads: the source register's channels that its source selects name.
  Vec4 Coordinates(u32 lane, const FetchWord& word) {
    const Vec4& source = Register(lane, word.sourceRegister);
    Vec4 coordinates{};
    for (u32 c = 0; c < kNumChannels; ++c) coordinates[c] = Selected(source, word.sourceSelects[c]);
    return coordinates;
  }

  const Texture* TextureOf(const FetchWord& word) const {
    const auto texture = inputs_.textures.find(word.bufferId);
    return texture == inputs_.textures.end() ? nullptr : &texture->second;
  }

  static Vec4 Texel(const Texture& texture, u32 x, u32 y, u32 slice) {
    const u64 index = (u64{slice} * texture.height + y) * texture.width + x;
    return index < texture.texels.size() ? texture.texels[index] : Vec4{};
  }

  // Integer texel coordinates, the slice in z and the level in w; an offset of whole texels moves them.
  Vec4 ImageLoad(u32 lane, const FetchWord& word) {
    const Texture* const texture = TextureOf(word);
    if (!texture) return {};
    const Vec4 coordinates = Coordinates(lane, word);
    const std::array<u32, 3> sizes{texture->width, texture->height, texture->slices};
    std::array<u32, 3> place{};
    for (u32 axis = 0; axis < place.size(); ++axis) {
      const i64 at = i64{i32(coordinates[axis])} + word.offsets[axis] / kHalfTexels;
      if (at < 0 || at >= i64{sizes[axis]}) return {};
      place[axis] = u32(at);
    }
    if (coordinates[kLevelChannel] != 0) return {};
    return Texel(*texture, place[0], place[1], place[2]);
  }

  // An offsets word writes no register: the lane keeps the integers that it selects for the offset sample after it.
  Vec4 SetOffsets(u32 lane, const FetchWord& word) {
    const Vec4 offsets = Coordinates(lane, word);
    for (u32 axis = 0; axis < textureOffsets_[lane].size(); ++axis) textureOffsets_[lane][axis] = i32(offsets[axis]);
    return {};
  }

  // The lane's offsets move the sample by whole texels, beside the half texels of its own word.
  Vec4 SampleOffset(u32 lane, const FetchWord& word) {
    FetchWord moved = word;
    for (u32 axis = 0; axis < moved.offsets.size(); ++axis) {
      moved.offsets[axis] += textureOffsets_[lane][axis] * kHalfTexels;
    }
    return Sample(lane, moved);
  }

  // The nearest texel: a normalised coordinate is scaled by the texture's size, a slice (a cube's face) is rounded to
  // the nearest.
  Vec4 Sample(u32 lane, const FetchWord& word) {
    const Texture* const texture = TextureOf(word);
    if (!texture) return {};
    const Vec4 coordinates = Coordinates(lane, word);
    const std::array<u32, 3> sizes{texture->width, texture->height, texture->slices};
    std::array<u32, 3> place{};
    for (u32 axis = 0; axis < place.size(); ++axis) {
      const float coordinate = FloatFromBits(coordinates[axis]);
      const bool isSlice = axis == kSliceAxis && (texture->isCube || !word.normalised[axis]);
      const float onFace = texture->isCube && !isSlice ? coordinate - 1 : coordinate;
      float at = word.normalised[axis] && !isSlice ? onFace * float(sizes[axis]) : onFace;
      at = isSlice ? std::nearbyint(at) : std::floor(at + float(word.offsets[axis]) / kHalfTexels);
      place[axis] = std::isnan(at) ? 0 : u32(std::clamp(at, 0.0f, float(sizes[axis] - 1)));
    }
    return Texel(*texture, place[0], place[1], place[2]);
  }

  // A texture has one level: at it, its width, height and slices (a volume's depth); at any other, none; and in w its
  // count of levels. The slices of a cube are not the cube's own count.
  Vec4 SizeQuery(u32 pc, u32 lane, const FetchWord& word) {
    constexpr u32 kLevels = 1;
    const Texture* const texture = TextureOf(word);
    if (!texture) return {};
    if (texture->isCube) Refuse(Fault::NotModelled, pc, "the size of a cube is not modelled");
    if (Coordinates(lane, word)[kQueriedLevelChannel] >= kLevels) return {0, 0, 0, kLevels};
    return {texture->width, texture->height, texture->slices, kLevels};
  }

  // Both lanes of the quad's row (or column) get the difference of the right (or lower) lane's coordinates less the
  // left (or upper) one's, whether or not those lanes are active.
  Vec4 Derivative(u32 lane, const FetchWord& word, u32 neighbourBit) {
    const u32 first = lane & ~neighbourBit, second = lane | neighbourBit;
    if (second >= lanes_) return {};
    const Vec4 from = Coordinates(first, word), to = Coordinates(second, word);
    Vec4 difference{};
    for (u32 c = 0; c < kNumChannels; ++c) difference[c] = FloatBits(FloatFromBits(to[c]) - FloatFromBits(from[c]));
    return difference;
  }

  // The address register holds the vertex's first dword in the ring; the word's offset adds bytes.
  Vec4 RingFetch(u32 lane, const FetchWord& word) {
    const u64 first = u64{Register(lane, word.sourceRegister)[word.sourceChannel]} + word.offset / sizeof(u32);
    Vec4 value{};
    for (u32 channel = 0; channel < kNumChannels; ++channel) {
      const u64 dword = first + channel;
      value[channel] = dword < inputs_.ring.size() ? inputs_.ring[dword] : 0;
    }
    return value;
  }

  // The address register holds an element of the buffer, 16 bytes each; the word's offset adds bytes. An index
  // register that the word names moves the buffer on by its value.
  Vec4 ConstantFetch(u32 lane, const FetchWord& word) {
    const u32 element = Register(lane, word.sourceRegister)[word.sourceChannel];
    const u32 mode = word.bufferIndexMode;
    const u32 chosen = mode == kNoBufferIndex ? 0 : indexRegisters_[lane][IndexRegisterOfBufferIndexMode(mode)];
    const ConstantWindow buffer{1, word.bufferId - kFirstConstantBufferId + chosen,
                                element + word.offset / u32(sizeof(Vec4))};
    Vec4 value{};
    for (u32 channel = 0; channel < kNumChannels; ++channel) value[channel] = ConstantRead(buffer, 0, channel);
    return value;
  }

  u32 ScratchElement(u32 lane, u32 base, bool isIndexed, u32 indexRegister, u32 indexChannel) {
    return base + (isIndexed ? Register(lane, indexRegister)[indexChannel] : 0);
  }

  Vec4 ScratchFetch(u32 lane, const FetchWord& word) {
    const u32 element = ScratchElement(lane, word.arrayBase, word.isIndexed, word.sourceRegister, word.sourceChannel);
    return ScratchAt(element)[lane];
  }

  std::vector<Vec4>& ScratchAt(u32 element) {
    std::vector<Vec4>& lanes = scratch_[element];
    if (lanes.empty()) lanes.assign(lanes_, Vec4{});
    return lanes;
  }

  // Bit 0 of a scratch word's type says that its index register's x adds to the array base.
  static bool IsIndexed(const ControlWord& word) { return (word.exportType & 1) != 0; }

  // A burst goes on with the next registers and elements.
  void ScratchWrite(const ControlWord& word) {
    for (u32 k = 0; k <= word.burstCount; ++k) {
      for (u32 lane = 0; lane < lanes_; ++lane) {
        if (!Bit(active_, lane)) continue;
        const u32 element = ScratchElement(lane, word.arrayBase, IsIndexed(word), word.indexRegister, 0) + k;
        Vec4& stored = ScratchAt(element)[lane];
        for (const u32 channel : SetBits(word.componentMask))
          stored[channel] = Register(lane, word.sourceRegister + k)[channel];
      }
    }
  }

  void ScratchRead(const ControlWord& word) {
    for (u32 k = 0; k <= word.burstCount; ++k) {
      for (u32 lane = 0; lane < lanes_; ++lane) {
        if (!Bit(active_, lane)) continue;
        const u32 element = ScratchElement(lane, word.arrayBase, IsIndexed(word), word.indexRegister, 0) + k;
        const Vec4 stored = ScratchAt(element)[lane];
        for (const u32 channel : SetBits(word.componentMask))
          Register(lane, word.sourceRegister + k)[channel] = stored[channel];
      }
    }
  }

  // Bit 1 of a global memory word's type makes it a read, unless the word is marked as an acknowledged write. The
  // array base and the index register's x count the unit that the element size names, its dwords less one: four
  // dwords or one. Channel c is the dword c past the unit's first; a burst's register k goes 4k units on, where the
  // store that it took over wrote. The memory is kept in four-dword elements, by the dword over four.
  void GlobalAccess(const ControlWord& word) {
    constexpr u32 kReadType = 2;
    constexpr u32 kBurstUnits = 4;
    const bool isWrite = (word.exportType & kReadType) == 0 || word.acknowledged;
    const u32 unitDwords = word.elementSize + 1;
    for (u32 k = 0; k <= word.burstCount; ++k) {
      for (u32 lane = 0; lane < lanes_; ++lane) {
        if (!Bit(active_, lane)) continue;
        const u32 unit = ScratchElement(lane, word.arrayBase, IsIndexed(word), word.indexRegister, 0) + kBurstUnits * k;
        Vec4& reg = Register(lane, word.sourceRegister + k);
        for (const u32 channel : SetBits(word.componentMask)) {
          const u32 dword = unit * unitDwords + channel;
          MemoryElement& element = ElementAt(global_, dword / kNumChannels);
          const u32 place = dword % kNumChannels;
          if (!isWrite) {
            reg[channel] = element.lanes[lane][place];
            continue;
          }
          element.lanes[lane][place] = reg[channel];
          element.channels |= 1u << place;
        }
      }
    }
  }

  // The array base and the index register's x give the dword of the first ring element; a burst goes on with the
  // next registers and elements. Where the array size bounds the index (a ring's end), a lane whose index passes it
  // writes nothing.
  void AccessElements(std::map<u32, MemoryElement>& memory, const ControlWord& word, bool isWrite,
                      bool sizeBoundsIndex = false) {
    const u32 elementDwords = word.elementSize + 1;
    for (u32 k = 0; k <= word.burstCount; ++k) {
      for (u32 lane = 0; lane < lanes_; ++lane) {
        if (!Bit(active_, lane)) continue;
        if (sizeBoundsIndex && Register(lane, word.indexRegister)[0] > word.arraySize) continue;
        const u32 first = ScratchElement(lane, word.arrayBase, IsIndexed(word), word.indexRegister, 0);
        MemoryElement& element = ElementAt(memory, first + k * elementDwords);
        Vec4& reg = Register(lane, word.sourceRegister + k);
        for (const u32 channel : SetBits(word.componentMask)) {
          if (!isWrite) {
            reg[channel] = element.lanes[lane][channel];
            continue;
          }
          element.lanes[lane][channel] = reg[channel];
          element.channels |= 1u << channel;
        }
      }
    }
  }

  MemoryElement& ElementAt(std::map<u32, MemoryElement>& memory, u32 dword) {
    MemoryElement& element = memory[dword];
    if (element.lanes.empty()) element.lanes.assign(lanes_, Vec4{});
    return element;
  }

  // Every lane exports; a burst exports consecutive registers to consecutive places.
  void Export(const ControlWord& word, bool isFinal) {
    for (u32 k = 0; k <= word.burstCount; ++k) {
      ExportRecord record{ExportKind(word.exportType), word.arrayBase + k, 0, isFinal, {}};
      for (u32 channel = 0; channel < kNumChannels; ++channel) {
        if (word.selects[channel] != ChannelSelect::Masked) record.channels |= 1u << channel;
      }
      for (u32 lane = 0; lane < lanes_; ++lane) {
        const Vec4& source = Register(lane, word.sourceRegister + k);
        Vec4 value{};
        for (u32 channel = 0; channel < kNumChannels; ++channel)
          value[channel] = Selected(source, word.selects[channel]);
        record.lanes.push_back(value);
      }
      exports_.push_back(std::move(record));
    }
  }

  const Plan& plan_;
  const WaveInputs& inputs_;
  u32 lanes_;
  AngleUnit angles_;
  std::vector<Vec4> registers_;
  std::vector<Vec4> shared_;  // the registers that the waves share, which mode 5 and 6 operands name
  std::vector<std::array<u32, kNumIndexRegisters>> indexRegisters_;
  std::vector<std::array<i32, 3>> textureOffsets_;  // of each lane, from its last offsets word
  Vec4 discarded_{};
  u32 registerCount_ = 0;
  u32 word_ = 0;  // the control-flow word that runs
  std::vector<Vec4> previousVector_;
  std::vector<u32> previousScalar_;
  u64 active_ = 0;
  u64 predicate_ = 0;
  u64 killed_ = 0;
  std::vector<StackEntry> stack_;
  std::vector<u32> calls_;
  std::map<u32, std::vector<Vec4>> scratch_;
  std::map<u32, MemoryElement> global_;
  std::map<u32, MemoryElement> ring_;
  std::vector<StreamEvent> streamEvents_;
  std::vector<ExportRecord> exports_;
  std::optional<Refusal> refusal_;
  u64 steps_ = 0;
};

}  // namespace

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::WordOutsideImage: return "word outside the image";
    case Fault::ClauseOutsideImage: return "clause outside the image";
    case Fault::JumpOutsideImage: return "jump outside the image";
    case Fault::UnbalancedPop: return "unbalanced pop";
    case Fault::UnclosedPush: return "unclosed push";
    case Fault::StackOverflow: return "stack overflow";
    case Fault::RegisterPastCount: return "register past the count";
    case Fault::UnknownOpcode: return "unknown opcode";
    case Fault::EndMark: return "end mark";
    case Fault::BadGroup: return "malformed group";
    case Fault::ReadPortConflict: return "read-port conflict";
    case Fault::BadFetchWord: return "malformed fetch word";
    case Fault::NotModelled: return "not modelled";
    case Fault::StepLimit: return "step limit";
  }
  return "fault";
}

std::optional<Refusal> Check(const ProgramImage& image) { return CheckImage(image).refusal; }

RunResult Execute(const ProgramImage& image, const WaveInputs& inputs) {
  const Checked checked = CheckImage(image);
  if (checked.refusal) return {checked.refusal, {}, {}, {}, {}, 0};
  return Runner(checked.plan, image, inputs).Run();
}

}  // namespace qor::grouped::exec
