/*
 * Models one instruction group of a five-slot machine for the bundle scheduler: which slots an
 * instruction wants, how long a window of work will take, and whether the operands of the open
 * group can all be read. The operand check runs in stages: constants and literals are entered into
 * the group's tables and held to their limits, the register reads of the slots become ports, and a
 * search looks for bank swizzles that serve those ports. The tables, the slots and the previous
 * group are shared state that lasts until Reset, while the window's unit counters feed the cycle
 * estimates and are kept separately. An instruction must be in its slots before its operands are
 * checked, because the ports are read from the slots and not from the argument.
 */
#include "compiler/grouped/groups/group_model.h"

#include <algorithm>

#include "common/grouped/read_cycles.h"
#include "compiler/core/compiler.h"
#include "compiler/grouped/groups/group_traits.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/target_ops.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

// Both arguments are held by reference, so the settings must outlive the model, and a later change
// to them takes effect at once.
SCTargetModel::SCTargetModel(SCCompiler& compiler, const SCGroupSettings& settings)
    : compiler_(compiler), settings_(settings) {}

// ---- The open group

// The counters of a scheduling window outlive the group.
void SCTargetModel::Reset() {
  // Besides the counters, the forwarding switch and the hint also keep their values here.
  slots_ = {};
  previousGroup_ = {};
  // Clearing the count is enough: entries of constantReads_ at or past it are not read before they
  // are written again.
  constantReadCount_ = 0;
  literalCount_ = 0;
  literals_ = {};
  reservedLiterals_ = 0;
  exclusiveSeen_ = false;
  indexKind_ = 0;
  indexSource_ = nullptr;
  groupHasOrderedOp_ = false;
  groupOpen_ = false;
  clauseWords_ = 0;
  breakForwarding_ = false;
  reservedGroups_ = 0;
  pendingBoundary_ = {};
}

bool SCTargetModel::IsGroupFull() const {
  return std::all_of(slots_.begin(), slots_.end(), [](const SCInst* inst) { return inst != nullptr; });
}

// Not the opposite of IsGroupFull: a group with some slots taken answers false to both.
bool SCTargetModel::IsGroupEmpty() const {
  return std::all_of(slots_.begin(), slots_.end(), [](const SCInst* inst) { return inst == nullptr; });
}

bool SCTargetModel::WritesExportType(const SCInst& inst) {
  switch (inst.DstType()) {
    case RegType::Position:
    case RegType::PointSize:
    case RegType::ClipDistance:
    case RegType::CullDistance:
    case RegType::EdgeFlag: return true;
    default: return false;
  }
}

// ---- Unit classes

SCUnitClass SCTargetModel::GetUnitClass(const SCInst& inst) const {
  // The order of the tests matters. A slotless instruction takes no slot even if its destination
  // is pinned, and a pinned one takes the whole group even if its opcode would fit a single slot.
  // Only what passes both is classed by its opcode.
  if (inst.Has(InstFlag::Slotless)) return SCUnitClass::NoSlot;
  if (inst.Has(InstFlag::PinnedDst)) return SCUnitClass::WholeGroup;
  const TargetOpInfo& info = TargetInfoOf(inst.Opcode());
  if (!info.Has(TargetOpFlag::Alu)) return SCUnitClass::WholeGroup;
  if (info.Has(TargetOpFlag::ScalarLayout)) return SCUnitClass::TransOnly;
  // The operations on channel pairs and the cube operation compute in their slots as the others do, though the table
  // that the later generations share does not call them pure.
  const bool spreadsOverSlots =
      info.selectionClass == SelectionClass::Double || info.selectionClass == SelectionClass::Composite;
  if (!info.Has(TargetOpFlag::Pure) && !spreadsOverSlots) return SCUnitClass::NoSlot;
  if (info.selectionClass == SelectionClass::Composite || inst.Is(IrOp::Op358, IrOp::DMul, IrOp::DFma))
    return SCUnitClass::AllVector;
  if (info.selectionClass == SelectionClass::Double || inst.Is(IrOp::CountLowerLanes, IrOp::CountLanes))
    return SCUnitClass::VectorPair;
  return HasGroupTrait(inst.Opcode(), GroupTrait::XSlotOnly) ? SCUnitClass::XSlotOnly : SCUnitClass::PerChannel;
}

SCUnitKind SCTargetModel::GetUnitKind(const SCInst& inst) const {
  switch (GetUnitClass(inst)) {
    case SCUnitClass::WholeGroup: return SCUnitKind::Both;
    case SCUnitClass::TransOnly: return SCUnitKind::Trans;
    case SCUnitClass::NoSlot: return SCUnitKind::None;
    // An instruction of class PerChannel is reported as Vector even where the trans slot would do.
    // That freedom is told separately, by CanUseEitherUnit.
    default: return SCUnitKind::Vector;
  }
}

bool SCTargetModel::IsTransCapableOp(const SCInst& inst) const {
  const TargetOpInfo& info = TargetInfoOf(inst.Opcode());
  return GetUnitClass(inst) == SCUnitClass::PerChannel && info.Has(TargetOpFlag::Pure) &&
         !info.Has(TargetOpFlag::Reduction) && !inst.Is(IrOp::Op42, IrOp::Op161, IrOp::Op176, IrOp::Op190);
}

bool SCTargetModel::IsHalfPairOp(const SCInst& inst) const {
  const ChannelSet written = inst.WrittenChannels();
  // The written channels must be exactly xy or exactly zw. A pair operation that writes x alone,
  // or y and z, does not count as a half pair.
  return GetUnitClass(inst) == SCUnitClass::VectorPair && (written == kChannelsXY || written == kChannelsZW);
}

bool SCTargetModel::CanUseEitherUnit(const SCInst& inst) const {
  // Kill operations are accepted before the destination tests, which would turn away their special
  // destination type.
  if (inst.Has(OpTrait::Kill) && inst.DstType() == RegType::Kill) return true;
  if (!inst.IsFlaggedTypeDst() || inst.flags.HasAny(InstFlag::KeepGeneral | InstFlag::TargetDstReg)) return false;
  const ChannelSet written = inst.WrittenChannels();
  if (written.Empty()) return false;
  // An operation that writes all four channels is left out and so counts as vector work, while one
  // that writes three, such as xyz, may still count for either unit.
  return (IsTransCapableOp(inst) && written != kAllChannels) || IsHalfPairOp(inst);
}

namespace {

// Operations that the trans unit does not have, though it has others of their class.
bool IsVectorOnlyOp(u32 op) {
  return (op >= 227 && op <= 230) || op == 233 || op == 234 || op == 236 || op == 237 || op == 241 || op == 242 ||
         (op >= 257 && op <= 261) || op == 437 || op == 438 || (op >= 443 && op <= 451) || op == 512;
}

}  // namespace

bool SCTargetModel::CanUseTransSlot(const SCInst& inst) const {
  // The trans slot yields one result, so an operation on several channels must be split before it
  // can go there. This is stricter than CanUseEitherUnit, which accepts up to three channels for
  // counting.
  if (!IsTransCapableOp(inst) || inst.WrittenChannels().Count() > 1) return false;
  if (IsVectorOnlyOp(ToUnderlying(inst.Opcode()))) return false;
  if (compiler_.IsOptionEnabled(Option::FmaForMad) && inst.Is(IrOp::FMadLegacy, IrOp::FMad)) return false;
  if (inst.FindSrcFromLdsQueue() != 0) return false;
  const u32 sources = inst.GetNumSrcsBeforeExtra();
  if (sources < 3) return true;
  // The trans unit reads constants in its first cycles: it cannot take three of them.
  for (u32 k = 1; k <= sources; ++k) {
    // One source that is not a constant is enough. Of three sources, two constants and a register
    // pass here; whether the register gets a late enough read cycle is left to the bank swizzle
    // search.
    if (!inst.IsSrcConstantKind(k)) return true;
  }
  return false;
}

// ---- Counters and cycle estimates

bool SCTargetModel::WritesCountedChannels(const SCInst& inst) const {
  return inst.IsFlaggedTypeDst() || inst.DstType() == RegType::Shared ||
         (inst.Has(OpTrait::MoveLike) && inst.DstType() == RegType::SharedIndexed);
}

// Adds one instruction to the window's counters, or takes it out with step -1. Removal undoes
// addition only if the kind, the either-unit mark and the written channels are still the same, so
// a node whose channels change must be removed before the change and added again after it.
void SCTargetModel::ApplyCounts(const SCInst& inst, SCUnitKind kind, bool eitherUnit, i32 step) {
  if (kind == SCUnitKind::Both) {
    // An instruction that fills the group uses up a cycle on both sides.
    counts_.vectorOnly += step;
    counts_.transOnly += step;
  } else if (eitherUnit) {
    // Work for either unit is counted by channel, since each channel takes a slot of its own: a
    // result in x and y adds 2.
    counts_.eitherUnit += step * i32(inst.WrittenChannels().Count());
  } else if (kind == SCUnitKind::Vector) {
    counts_.vectorOnly += step;
  } else if (kind == SCUnitKind::Trans) {
    counts_.transOnly += step;
  }
  if (!WritesCountedChannels(inst)) return;
  for (const u32 channel : inst.WrittenChannels()) counts_.channelWrites[channel] += step;
}

// Four vector slots and one trans slot: whichever side has more work than the other can take over bounds the time.
i32 SCTargetModel::EstimateCycles() const {
  // vectorOnly is taken in whole cycles of the four vector slots, and c in single slots. With a=2,
  // b=5, c=8 the vector side has 4*3=12 spare slots, more than 8, so trans bounds the time at 5.
  // With a=6, b=1, c=3 the five spare trans slots exceed 3, giving 6. With a=3, b=2, c=6 neither
  // side can absorb the rest, and the work spreads over five slots: (6+12+2)/5=4.
  const i32 a = counts_.vectorOnly, b = counts_.transOnly, c = counts_.eitherUnit;
  if (a <= b && 4 * (b - a) > c) return b;
  if (a > b && a - b > c) return a;
  return (c + 4 * a + b) / 5;
}

// Which unit is the bottleneck is decided by the window's own counters, not by the counts passed
// in. The same run of instructions can therefore cost a different number of cycles as the window
// changes.
i32 SCTargetModel::EstimateCyclesOf(const SCUnitCounts& r) const {
  const i32 a = counts_.vectorOnly, b = counts_.transOnly, c = counts_.eitherUnit;
  if (a - b > c) return r.eitherUnit + r.vectorOnly;
  if (c < 4 * (b - a)) return r.vectorOnly / 4 + r.transOnly;
  return (r.eitherUnit + 4 * r.transOnly + r.vectorOnly) / 5;
}

i32 SCTargetModel::EstimateIssueCycle(const SCBundleNode& node) const {
  const i32 a = counts_.vectorOnly, b = counts_.transOnly, c = counts_.eitherUnit;
  const SCUnitKind kind = node.unitKind;
  // Stays 0 for a node that needs no unit, unless the two sides are balanced, when every node gets
  // the common estimate.
  i32 cycle = 0;
  if (a - b > c) {
    if (kind == SCUnitKind::Vector || kind == SCUnitKind::Both) {
      cycle = a;
    } else if (node.eitherUnit || kind == SCUnitKind::Trans) {
      cycle = b;
    }
  } else if (4 * (b - a) <= c) {
    cycle = (c + 4 * a + b) / 5;
  } else if (kind == SCUnitKind::Trans || kind == SCUnitKind::Both) {
    cycle = b;
  } else if (node.eitherUnit || kind == SCUnitKind::Vector) {
    cycle = a;
  }
  // The comparison adds one cycle for an operation that can issue in slot x alone.
  return cycle + (GetUnitClass(*node.inst) == SCUnitClass::XSlotOnly);
}

// ---- Scheduling hints

bool SCTargetModel::GetFixedLatency(const SCInst& producer, const SCInst& consumer, FixedLatency& kind) const {
  const bool specialLoad = HasGroupTrait(producer.Opcode(), GroupTrait::SpecialLoad);
  const RegType type = producer.DstType();
  // Must come before the next test, which also lists Ar and would report a long wait. The kind is
  // set although the answer is false, so a caller that cares about Index has to look at it in that
  // case too. The other false answer leaves kind untouched.
  if (specialLoad && type == RegType::Ar && consumer.Is(IrOp::FetchDescriptor)) {
    kind = FixedLatency::Index;
    return false;
  }
  if (specialLoad && (type == RegType::ConstIndexed || type == RegType::InputIndexed ||
                      type == RegType::OutputIndexed || type == RegType::Ar || type == RegType::SharedIndexed)) {
    kind = FixedLatency::Long;
    return true;
  }
  if (HasGroupTrait(producer.Opcode(), GroupTrait::LongLatency)) {
    kind = FixedLatency::Long;
    return true;
  }
  if (specialLoad && producer.GetSrcType(1) == RegType::Lds) {
    kind = FixedLatency::Long;
    return true;
  }
  if (specialLoad && type == RegType::ReturnBuffer) {
    kind = FixedLatency::Buffer;
    return true;
  }
  // Forwarding chains are a feature of later generations only.
  if (!compiler_.IsOptionEnabled(Option::ForwardingChains)) return false;
  // No return follows, so this path relies on Fail not coming back.
  compiler_.Fail(SCError::Unsupported, "forwarding chains on a generation with instruction groups");
}

namespace {

// A model learnt from measured shaders; entry 0 of each table is never read.
// clang-format off
constexpr float kHeightBudgetWeights[] = {0, -4.16299725f, -3.27753401f, -3.39927745f, -1.87322104f, -0.95693028f,
    0.850096643f, 0.610616684f, 0.801306486f, 0.478689134f, 0.857818663f, 0.907666504f, 1.09265828f, 2.76272082f,
    3.74355006f, 3.52040648f, 3.74355006f, 2.8272593f, 2.13411212f, 2.8272593f, 3.23272443f, 2.13411212f, 2.13411212f,
    1.44096494f, 1.44096494f, 2.8272593f};
// Indexed by twice the height budget divided by the height, rounded to the nearest whole number.
constexpr float kBudgetToHeightWeights[] = {0, -2.35665226f, -1.77516162f, -0.983603179f, 0.132984191f, 2.19722462f,
    2.83907843f, 2.80336046f, 3.70130205f, 3.80666256f, 3.98898411f};
constexpr float kLevelWidthWeights[] = {0, -3.30285859f, -3.37085605f, -2.29975033f, -1.20113814f, -0.0684355423f,
    0.414130747f, 0.0343333818f, 0.0109357852f, 0.396739006f, 0.308770239f, 0.208686769f, 2.25995755f, 1.72381401f,
    4.23403835f, 1.7491318f, 2.60658193f, 3.9463563f, 3.40735984f, 4.10050726f, 4.92718554f};
constexpr float kLiveInWeights[] = {0, -0.960700512f, -0.835321665f, -0.33897537f, -0.322773397f, 0.117783032f,
    -0.162518933f, 0.516690731f, 1.16113269f, 2.69799995f, 3.90197277f};
// clang-format on
constexpr float kLearntBias = -2.24225187f;

// Indices are clamped to 1..N-1, so anything beyond a table takes the weight at its nearest end:
// with 11 entries, index 37 reads entry 10, and 0 or a negative index reads entry 1.
template <size_t N>
float Weight(const float (&table)[N], i32 index) {
  return table[std::clamp<i32>(index, 1, i32(N) - 1)];
}

// A sum of table weights and a bias, positive for pressure mode. For height 10 and budget 24,
// ratio is (10+96)/20=5 and budgetTenths is 29/10=2. With level width 10 and 8 live-ins the sum is
// about -3.28-2.24+2.20+0.31+1.16=-1.85, so the answer is false.
bool LearntPressureTest(i32 levelWidth, i32 height, i32 heightBudget, i32 liveIns) {
  // Keeps the division below from dividing by zero for an empty or flat block.
  const i32 m = std::max(height, 1);
  const i32 ratio = (m + 4 * heightBudget) / (2 * m);
  const i32 budgetTenths = (heightBudget + 5) / 10;
  float sum = Weight(kHeightBudgetWeights, budgetTenths);
  sum += kLearntBias;
  sum += Weight(kBudgetToHeightWeights, ratio);
  sum += Weight(kLevelWidthWeights, levelWidth);
  sum += Weight(kLiveInWeights, liveIns);
  return sum > 0;
}

// Blocks lower than 16 never pass. At height 16 the budget must be above 96.
bool TallerThanBudgetAllows(i32 height, i32 heightBudget) { return height >= 16 && 6 * height < heightBudget; }

}  // namespace

bool SCTargetModel::ShouldUsePressureMode(i32 levelWidth, i32 height, i32 heightBudget, i32 liveIns,
                                          i32 fetches) const {
  const SCAttemptSettings& attempt = compiler_.Attempt();
  // The request for fewer instructions wins if an attempt sets both switches.
  if (attempt.scheduleForInstructions) return false;
  if (attempt.scheduleForRegisters) return true;
  const i32 budget = RegisterBudget();
  switch (compiler_.Stage()) {
    case SCStage::Pixel:
      // Catches pixel blocks dominated by fetches, whatever the register budget. With height 30
      // and height budget 40, eleven fetches suffice: 55 > 30 and 44 > 40; ten do not, as 40 is
      // not above 40.
      if (heightBudget > 32 && 5 * fetches > height && 4 * fetches > heightBudget) return true;
      if (budget < 90) return LearntPressureTest(levelWidth, height, heightBudget, liveIns);
      // Seven registers are reckoned per unit of level width: under a budget of 128, width 19
      // gives 133 and switches the mode on, while width 18 gives 126 and does not.
      return 7 * levelWidth >= budget || TallerThanBudgetAllows(height, heightBudget);
    case SCStage::Geometry: return 7 * levelWidth >= budget || TallerThanBudgetAllows(height, heightBudget);
    // The remaining stages compare against fixed limits and do not look at the register budget.
    default: return heightBudget >= kDefaultRegisterLimit || levelWidth + liveIns >= 18;
  }
}

// Both tables are indexed by `others`, and counts above 8 use the last entry. With 3 others and 10
// fetches, 50 cycles leave 50-10-3=37, which just fits the room of 37, and 10 fetches fit 11; at
// 51 cycles the answer turns false. Without any others it is false at once.
bool SCTargetModel::FitsPressureTable(i32 cycles, i32 fetches, i32 others) const {
  static constexpr i32 kCycleRoom[] = {0, 10, 21, 37, 52, 72, 94, 119, 142};
  static constexpr i32 kFetchRoom[] = {0, 3, 7, 11, 16, 22, 29, 37, 44};
  if (others < 1) return false;
  const i32 k = std::min(others, 8);
  return kCycleRoom[k] >= cycles - fetches - others && kFetchRoom[k] >= fetches;
}

// Zero in the settings means that no hint was given, so a hint of 0 cannot be asked for.
u32 SCTargetModel::GetWaveLimitHint() const {
  return settings_.waveLimitHint != 0 ? settings_.waveLimitHint : kDefaultWaveLimitHint;
}

u32 SCTargetModel::GetLatencyHint() const {
  return settings_.latencyHint != 0 ? settings_.latencyHint : kDefaultLatencyHint;
}

// The division rounds down: a budget of 128 gives 10, and one below 12 gives 0.
i32 SCTargetModel::GetSizeBudget() const { return RegisterBudget() / 12; }

bool SCTargetModel::ConstantBuffersCompatible(u32 windowBuffer, u32 buffer) const {
  // A window buffer past the table is compatible with nothing, whereas the other buffer number
  // wraps: buffer 35 tests bit 3. Only the window buffer's entry is consulted, so the relation
  // need not hold the other way round.
  if (windowBuffer >= settings_.compatibleBuffers.size()) return false;
  return (settings_.compatibleBuffers[windowBuffer] >> (buffer % 32) & 1) != 0;
}

// ---- Bank swizzles

namespace {

// The read cycle of sources 1 to 3 under each bank swizzle.
using grouped::kReadCycles;
constexpr const auto& kVectorCycles = grouped::kVectorReadCycles;
constexpr const auto& kTransCycles = grouped::kFifthSlotReadCycles;
// The cycle tables are indexed by swizzle and then by source, so they must have a column for each
// source that the ports describe.
static_assert(grouped::kSourcesPerWord == SCReadPorts::kSources);

// The data-share queue ports 12 and 13 count as reads too, because their fixed cycles also
// restrict the choice of swizzle.
bool ReadsRegisters(std::span<const i32> ports) {
  return std::any_of(ports.begin(), ports.end(), [](i32 port) { return port >= 0; });
}

}  // namespace

// Each register table entry belongs to one channel; in each read cycle a channel's bank delivers one register. The
// data-share queues are read outside the banks, each in a fixed cycle, by any slot.
bool SCTargetModel::CheckBankSwizzles(const SCReadPorts& ports, const SCBankSwizzles& swizzles) {
  // For each channel and read cycle, the port that the bank delivers then, or kNoPort while it is
  // idle.
  std::array<std::array<i32, kReadCycles>, 4> cells;
  for (auto& channel : cells) channel.fill(SCReadPorts::kNoPort);
  const auto read = [&](i32 port, u32 cycle) {
    // The queue ports must be handled before the lookup below: 12 and 13 lie past the twelve
    // register entries and would index a fifth channel.
    if (port == SCReadPorts::kLdsQueueX) return cycle == 0;
    if (port == SCReadPorts::kLdsQueueOther) return cycle == 1;
    // Dividing by kReadCycles recovers the channel, which holds only while that equals the three
    // table entries per channel: port 7 is the second register of channel z.
    i32& cell = cells[u32(port) / kReadCycles][cycle];
    // Two reads of one register in one cycle share the delivery. Ports 3 and 4, two registers of
    // channel y, clash if they fall in the same cycle.
    if (cell != SCReadPorts::kNoPort && cell != port) return false;
    cell = port;
    return true;
  };
  for (u32 j = 0; j < SCReadPorts::kSources; ++j) {
    const u32 cycle = kTransCycles[swizzles.trans][j];
    const i32 port = ports.trans[j];
    // The trans unit's constant operands take its first cycles.
    if ((port >= 0 || ports.transForwarded[j]) && cycle < ports.transConstants) return false;
    if (port >= 0 && !read(port, cycle)) return false;
  }
  for (u32 slot = 0; slot < 4; ++slot) {
    for (u32 j = 0; j < SCReadPorts::kSources; ++j) {
      const i32 port = ports.vector[slot][j];
      if (port >= 0 && !read(port, kVectorCycles[swizzles.vector[slot]][j])) return false;
    }
  }
  return true;
}

// Tries the combinations in a fixed order, w changing fastest, and returns the first that fits. A
// slot without reads has just one choice, which keeps the search below its worst case of
// 4*6*6*6*6=5184 checks. A group that reads no registers gets swizzle 0 everywhere.
std::optional<SCBankSwizzles> SCTargetModel::FindBankSwizzles(const SCReadPorts& ports) {
  const auto vectorChoices = [&](u32 slot) { return ReadsRegisters(ports.vector[slot]) ? 6u : 1u; };
  // Forwarded trans operands have no port but still depend on the swizzle through the constants'
  // cycles, so they too make all four trans choices worth trying.
  const bool transReads = ReadsRegisters(ports.trans) ||
                          std::any_of(ports.transForwarded.begin(), ports.transForwarded.end(), std::identity());
  SCBankSwizzles swizzles;
  for (u32 t = 0; t < (transReads ? 4u : 1u); ++t) {
    swizzles.trans = u8(t);
    for (u32 x = 0; x < vectorChoices(0); ++x) {
      for (u32 y = 0; y < vectorChoices(1); ++y) {
        for (u32 z = 0; z < vectorChoices(2); ++z) {
          for (u32 w = 0; w < vectorChoices(3); ++w) {
            swizzles.vector = {u8(x), u8(y), u8(z), u8(w)};
            if (CheckBankSwizzles(ports, swizzles)) return swizzles;
          }
        }
      }
    }
  }
  return std::nullopt;
}

// ---- Constants and literals

namespace {

constexpr u32 kFloatOne = 0x3F800000, kFloatHalf = 0x3F000000;
constexpr u32 kFloatMinusHalf = 0xBF000000, kFloatMinusOne = 0xBF800000;
// Constant-file addresses of the two indexed constant forms, after the plain registers.
constexpr u32 kIndexedConstantBase = 256, kLoopIndexedConstantBase = 512;

// The values that the ALU has without a literal word. The local- and global-data-share operations cannot negate one.
bool IsInlineConstant(u32 value, bool integer, bool xSlotOnly) {
  // Values are compared as bit patterns. The integer 1 is free to an integer reader but costs a
  // float reader a literal word, and negative zero is not the zero accepted here.
  if (integer) return value == 0 || value == 1 || (value == 0xFFFFFFFF && !xSlotOnly);
  if (value == 0 || value == kFloatOne || value == kFloatHalf) return true;
  return (value == kFloatMinusHalf || value == kFloatMinusOne) && !xSlotOnly;
}

// A literal declaration that gives channel `channel` a value now.
const LiteralComponent* DefinedComponent(const SCInst* def, u32 channel) {
  // Null stands for no definition, one that is not a literal declaration, or a channel without a
  // value. Otherwise the pointer reaches into the definition itself and is good only as long as
  // that stays in place.
  if (!def || !def->Is(IrOp::Literal) || !def->Literal().defined.Has(channel)) return nullptr;
  return &def->Literal().components[channel];
}

u32 CountOperandSrcs(const SCInst& inst) {
  return inst.Has(OpTrait::VariableSrcs) ? inst.GetNumSrcsBeforeExtra() : inst.GetNumFixedSrcs();
}

}  // namespace

bool SCTargetModel::NeedsLiteral(const SCInst& inst, const SCInst& def, u32 channel) const {
  const bool xSlotOnly = HasGroupTrait(inst.Opcode(), GroupTrait::XSlotOnly);
  const RegType type = def.DstType();
  const LiteralComponent* component = DefinedComponent(&def, channel);
  if ((type == RegType::Literal && component) || type == RegType::FloatLiteral || type == RegType::ImmConstBuffer) {
    // A literal whose value cannot be seen is assumed to need a word.
    if (!component) return true;
    return !IsInlineConstant(component->value, ReadsLiteralAsInteger(inst, *component), xSlotOnly);
  }
  if (&def == compiler_.Unit().classic.relocatableLiteral) return true;  // Filled in later: it always takes a word.
  if (type != RegType::FloatConst || !component) return false;
  // A known value from the constant file counts as a literal if it is not inline, even though
  // CheckConstantLimits may still find it room in the file.
  return !IsInlineConstant(component->value, inst.Has(TargetOpFlag::Integer), xSlotOnly);
}

// Walks the selected channels of the constant sources and enters whatever is not inline as a
// literal word or a constant read, sharing equal entries. It can fail midway with some entries
// already made; CheckGroupOperands undoes them for a trial.
bool SCTargetModel::CollectConstants(const SCInst& inst) {
  const bool xSlotOnly = HasGroupTrait(inst.Opcode(), GroupTrait::XSlotOnly);
  const u32 sources = CountOperandSrcs(inst);
  const auto addLiteral = [&](u32 value, bool placeholder) {
    for (u32 i = 0; i < literalCount_; ++i) {
      // Placeholders match each other because they all stand for the unit's one relocatable
      // literal. A placeholder does not match a real word of value 0, as its own value is still to
      // come.
      if (placeholder ? literals_[i].placeholder : (!literals_[i].placeholder && literals_[i].value == value))
        return true;
    }
    // Words reserved for others count against the limit: with one reserved, three distinct
    // literals fit.
    if (literalCount_ + u32(reservedLiterals_) >= kMaxLiterals) return false;
    literals_[literalCount_++] = {value, placeholder};
    return true;
  };
  for (u32 position = 0; position < kNumChannels; ++position) {
    for (u32 k = 1; k <= sources; ++k) {
      const u32 channel = inst.GetSwizzle(k)[position];
      if (channel >= kNumChannels || !inst.IsSrcConstantKind(k)) continue;
      const SCInst* def = inst.GetSrcDef(k);
      const RegType type = inst.GetSrcType(k);
      const LiteralComponent* component = DefinedComponent(def, channel);
      if ((type == RegType::Literal && component) ||
          ((type == RegType::FloatLiteral || type == RegType::ImmConstBuffer) && component)) {
        if (IsInlineConstant(component->value, ReadsLiteralAsInteger(inst, *component), xSlotOnly)) continue;
        if (!addLiteral(component->value, false)) return false;
        continue;
      }
      if (def && def == compiler_.Unit().classic.relocatableLiteral) {
        if (!addLiteral(0, true)) return false;
        continue;
      }
      const bool known = type == RegType::FloatConst && component;
      // An inline value needs neither a file read nor a literal word, even when it was declared as
      // a file constant.
      if (known && IsInlineConstant(component->value, inst.Has(TargetOpFlag::Integer), xSlotOnly)) continue;
      const SCInstOperand& operand = def ? def->Dst() : inst.Operand(k);
      u32 address = u32(operand.regNum);
      // The offsets keep indexed reads apart from plain registers in the duplicate test: base 3
      // becomes 259 here and 515 in the loop-indexed form, while plain register 3 stays 3.
      if (type == RegType::ConstIndexed) address = (def ? def->indexBase : 0) + kIndexedConstantBase;
      if (type == RegType::ConstLoopIndexed) address = (def ? def->indexBase : 0) + kLoopIndexedConstantBase;
      const auto sameRead = [&](const ConstantRead& read) {
        return read.address == address && read.channel == channel;
      };
      if (std::any_of(constantReads_.begin(), constantReads_.begin() + constantReadCount_, sameRead)) continue;
      // More distinct constants than a group can even name cannot fit.
      if (constantReadCount_ == kMaxConstantReads) return false;
      // The value is recorded along with the address, so that CheckConstantLimits can turn the
      // read into a literal when the file is full.
      constantReads_[constantReadCount_++] = {address, channel, known, known ? component->value : 0};
    }
  }
  return CheckConstantLimits();
}

// Recounts the file reads from the start on each call, so it can be run again after every added
// instruction. Reads of unknown value are placed first, since they have no other way into the
// group.
bool SCTargetModel::CheckConstantLimits() {
  constexpr u32 kMaxPairs = 2;
  std::array<u32, kMaxPairs> pairs{};
  u32 pairCount = 0;
  const auto usePair = [&](u32 pair) {
    if (std::find(pairs.begin(), pairs.begin() + pairCount, pair) != pairs.begin() + pairCount) return true;
    if (pairCount == kMaxPairs) return false;
    pairs[pairCount++] = pair;
    return true;
  };
  // Numbers the xy and zw halves of each register: register 5 gives 10 for x or y and 11 for z or
  // w.
  const auto pairOf = [](const ConstantRead& read) { return 2 * read.address + read.channel / 2; };
  u32 fileReads = 0;
  std::array<const ConstantRead*, kMaxConstantReads> knownReads{};
  u32 knownCount = 0;
  for (u32 i = 0; i < constantReadCount_; ++i) {
    const ConstantRead& read = constantReads_[i];
    if (read.valueKnown) {
      knownReads[knownCount++] = &read;
      continue;
    }
    if (++fileReads > kMaxConstantFileReads) return false;
    // On targets with paired reads, the reads may touch at most two distinct pairs, besides
    // keeping to the limit of four.
    if (settings_.pairedConstantReads && !usePair(pairOf(read))) return false;
  }
  // Known values go to the constant file while it has room, and take literal words after that.
  const auto byAddress = [](const ConstantRead* a, const ConstantRead* b) {
    return a->address != b->address ? a->address < b->address : a->channel < b->channel;
  };
  // Ordering by address and then channel puts the two channels of a pair side by side, whatever
  // order the operands were collected in.
  std::stable_sort(knownReads.begin(), knownReads.begin() + knownCount, byAddress);
  for (u32 i = 0; i < knownCount; ++i) {
    const ConstantRead& read = *knownReads[i];
    const auto sameWord = [&](const LiteralWord& word) { return !word.placeholder && word.value == read.value; };
    // A literal word of the same value already in the group serves the read at no cost, so it is
    // preferred to a file read.
    if (std::any_of(literals_.begin(), literals_.begin() + literalCount_, sameWord)) continue;
    if (fileReads < kMaxConstantFileReads && (!settings_.pairedConstantReads || usePair(pairOf(read)))) {
      ++fileReads;
      continue;
    }
    if (literalCount_ + u32(reservedLiterals_) >= kMaxLiterals) return false;
    // The word stays in the group's table, so the next run of this check finds it above and spends
    // no further room on it.
    literals_[literalCount_++] = {read.value, false};
  }
  return true;
}

// ---- Read ports

namespace {

// The trans operations that read two channels of one source.
bool ReadsChannelPair(const SCInst& inst) {
  const u32 op = ToUnderlying(inst.Opcode());
  return op == 456 || (op >= 458 && op <= 461);
}

// The partner position within a pair of channels, xy or zw.
constexpr u32 PairPartner(u32 selector) { return selector < 2 ? 1 - selector : 3 - selector; }

u32 FirstUsedSelector(Swizzle swizzle) {
  for (u32 position = 0; position < kNumChannels; ++position) {
    if (swizzle[position] < kNumChannels) return swizzle[position];
  }
  return Swizzle::kUnused;
}

// The channels that a trans instruction's source reads: its first, or for a pair read the two found at the
// partners' positions of the pair that the first two selectors name.
std::array<u32, 2> TransReadChannels(Swizzle swizzle, bool pairRead) {
  std::array<u32, 2> channels{FirstUsedSelector(swizzle), Swizzle::kUnused};
  if (!pairRead) return channels;
  std::array<u32, 2> selectors{Swizzle::kUnused, Swizzle::kUnused};
  for (u32 position = 0, found = 0; position < kNumChannels && found < 2; ++position) {
    if (swizzle[position] < kNumChannels) selectors[found++] = swizzle[position];
  }
  for (u32 i = 0; i < 2; ++i) {
    channels[i] = selectors[i] < kNumChannels ? swizzle[PairPartner(selectors[i])] : Swizzle::kUnused;
  }
  return channels;
}

// The channel that source `k` of the instruction in vector slot `slot` reads. A pair reads the high halves in its
// even slot and the low ones in the odd slot; a widening of one value reads it, and a double's scaling by a power of
// two its exponent, at x in both.
u32 VectorReadChannel(const SCInst& inst, u32 slot, u32 k) {
  const Swizzle swizzle = inst.GetSwizzle(k);
  const TargetOpInfo& info = TargetInfoOf(inst.Opcode());
  const ChannelSet written = inst.WrittenChannels();
  if ((WidensOneValue(inst.Opcode()) && k == 1) || (inst.Is(IrOp::DLdexp) && k == 2)) return swizzle[kX];
  if (info.selectionClass == SelectionClass::Double) return swizzle[PairPartner(slot)];
  // An instruction with one result may sit in a slot other than its written channel. Its swizzle
  // is then filled at the written position and not at the slot's, so the first used selector is
  // taken.
  if (!written.Has(slot) && written.Count() == 1 && info.selectionClass != SelectionClass::Composite) {
    return FirstUsedSelector(swizzle);
  }
  return swizzle[slot];
}

// The registers of the group, three per channel; a read is the index of the entry it takes.
class RegisterTable {
 public:
  // Finds the register among its channel's three entries, or takes a free one. In channel y the
  // first register gets 3, a repeat gets 3 again, and the next two get 4 and 5. A fourth distinct
  // register has no entry, and the empty answer makes the whole group unreadable.
  std::optional<i32> Take(const SCInst& reader, u32 k, u32 channel) {
    const u64 key = KeyOf(reader, k);
    for (u32 slot = 0; slot < 3; ++slot) {
      u64& entry = entries_[channel * 3 + slot];
      // Zero marks a free entry, so KeyOf must not produce it.
      if (entry == key || entry == 0) {
        entry = key;
        return i32(channel * 3 + slot);
      }
    }
    return std::nullopt;
  }

 private:
  // A register is known by its definition; an operand without one, by its number.
  static u64 KeyOf(const SCInst& reader, u32 k) {
    const SCInst* def = reader.GetSrcDef(k);
    // The added one keeps a definition with Id 0 from looking like a free entry.
    if (def) return u64(def->Id()) + 1;
    const SCInstOperand& operand = reader.Operand(k);
    // The top bit keeps keys made from a register number apart from those made from an Id, and
    // also keeps them from being zero.
    return u64{1} << 63 | u64(ToUnderlying(operand.regType)) << 32 | u32(operand.regNum);
  }

  std::array<u64, 12> entries_{};
};

}  // namespace

bool SCTargetModel::IsForwarded(const SCInst& reader, const SCInst& def, u32 channel) const {
  // A result is forwarded only from the previous group's trans slot or from its vector slot of the
  // same channel. After Reset those slots are null, so nothing matches and every read goes through
  // the banks.
  if (&def != previousGroup_[kTransSlot] && &def != previousGroup_[channel]) return false;
  if (!def.WrittenChannels().Has(channel)) return false;
  return !(ReadsChannelPair(reader) && def.HasExtraSrc());
}

// Turns the reads of the filled slots into ports; constants and unused selectors get none. The
// answer is empty if a channel needs more than three registers, or if the trans instruction's
// first source would need a literal beside an x-only operation.
std::optional<SCReadPorts> SCTargetModel::AssignReadPorts() const {
  SCReadPorts ports;
  RegisterTable table;
  const auto portOf = [&](const SCInst& inst, u32 k, u32 channel, bool& forwarded) -> std::optional<i32> {
    forwarded = false;
    if (channel >= kNumChannels || inst.IsSrcConstantKind(k)) return SCReadPorts::kNoPort;
    if (inst.GetSrcType(k) == RegType::LdsQueue)
      return channel == kX ? SCReadPorts::kLdsQueueX : SCReadPorts::kLdsQueueOther;
    const SCInst* def = inst.GetSrcDef(k);
    if (def && IsForwarded(inst, *def, channel)) {
      forwarded = true;
      return SCReadPorts::kNoPort;
    }
    return table.Take(inst, k, channel);
  };

  if (const SCInst* trans = slots_[kTransSlot]) {
    const u32 sources = std::min(CountOperandSrcs(*trans), SCReadPorts::kSources);
    for (u32 k = 1; k <= sources; ++k) {
      const bool pairRead = ReadsChannelPair(*trans);
      const std::array<u32, 2> channels = TransReadChannels(trans->GetSwizzle(k), pairRead);
      if (trans->IsSrcConstantKind(k)) {
        // Counted per source operand, whether or not the value turns out to be inline.
        ++ports.transConstants;
        const SCInst* def = trans->GetSrcDef(k);
        const SCInst* x = slots_[kX];
        if (k == 1 && def && x && HasGroupTrait(x->Opcode(), GroupTrait::XSlotOnly) &&
            NeedsLiteral(*trans, *def, channels[0] < kNumChannels ? channels[0] : kX))
          return std::nullopt;
      }
      // A pair read fills two adjacent source columns: from source 1 it takes columns 0 and 1.
      for (u32 i = 0; i < (pairRead ? 2u : 1u) && k - 1 + i < SCReadPorts::kSources; ++i) {
        bool forwarded = false;
        const std::optional<i32> port = portOf(*trans, k, channels[i], forwarded);
        if (!port) return std::nullopt;
        ports.trans[k - 1 + i] = *port;
        ports.transForwarded[k - 1 + i] = forwarded;
      }
      // The column of the next source is already taken, so that source is passed over: after a
      // pair read of source 1 comes source 3.
      if (pairRead) ++k;
    }
  }

  for (u32 slot = 0; slot < 4; ++slot) {
    const SCInst* inst = slots_[slot];
    if (!inst) continue;
    // These read two operands in each slot, and no third.
    const bool twoPerSlot = inst->Is(IrOp::DotPairsLegacy, IrOp::DotPairs);
    for (u32 j = 0; j < (twoPerSlot ? 2u : SCReadPorts::kSources); ++j) {
      // Slot z, number 2, reads sources 5 and 6.
      const u32 k = twoPerSlot ? 2 * slot + 1 + j : j + 1;
      if (k > CountOperandSrcs(*inst)) continue;
      // Needed only to call portOf. The rule on constant cycles applies to the trans slot alone,
      // so a forwarded vector operand leaves nothing to check.
      bool forwarded = false;
      const std::optional<i32> port = portOf(*inst, k, VectorReadChannel(*inst, slot, k), forwarded);
      if (!port) return std::nullopt;
      ports.vector[slot][j] = *port;
    }
    // A second read of the first source's register and channel is the same read.
    if (CountOperandSrcs(*inst) >= 2 && inst->GetSrcDef(1) && inst->GetSrcDef(1) == inst->GetSrcDef(2) &&
        ports.vector[slot][0] == ports.vector[slot][1])
      ports.vector[slot][1] = SCReadPorts::kNoPort;
  }
  return ports;
}

bool SCTargetModel::CheckGroupOperands(const SCInst& inst, bool trial) {
  const i32 reservedLiterals = reservedLiterals_;
  const u32 literalCount = literalCount_;
  const u32 constantReadCount = constantReadCount_;
  const bool fits = CollectConstants(inst);
  // Restoring the counts suffices, since collecting only appends and entries past a count are
  // ignored. It happens before the failure return, so a trial leaves the tables unchanged whatever
  // the outcome. Without a trial, entries made before a failure remain.
  if (trial) {
    reservedLiterals_ = reservedLiterals;
    literalCount_ = literalCount;
    constantReadCount_ = constantReadCount;
  }
  if (!fits) return false;
  const std::optional<SCReadPorts> ports = AssignReadPorts();
  return ports && FindBankSwizzles(*ports);
}

// ---- Making instructions

SCInst* SCTargetModel::MakeFlagInst(SCInst* inst, bool flag, bool alternative, bool targetChoice) const {
  // `alternative` overrides the opcode that the flag would choose, and `targetChoice` matters only
  // together with it. The flag value is stored in every case.
  IrOp op = flag ? IrOp::Op42 : IrOp::Op161;
  if (alternative) op = targetChoice ? Target().GetOutputOpcode() : IrOp::Op190;
  // A given instruction is rewritten in place and returned; null asks for a new one in the unit.
  if (inst) {
    inst->SetOpcode(op);
  } else {
    inst = SCCreateInst(compiler_.Unit(), op);
  }
  inst->Flag().value = flag;
  return inst;
}

}  // namespace qor::sc
