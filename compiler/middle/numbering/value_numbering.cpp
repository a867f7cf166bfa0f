// Gives each channel of an instruction its value number.
#include "compiler/middle/numbering/value_numbering.h"

#include <cstring>

#include "compiler/middle/channels/tracked_channels.h"
#include "compiler/middle/numbering/simplify_context.h"

namespace qor::sc {
namespace {

constexpr Flags<InstFlag> kKeyedFlags = {InstFlag::Clamp,
                                         InstFlag::Precise,
                                         InstFlag::DescriptorInOperand,
                                         InstFlag::DescriptorFromDef,
                                         InstFlag::NonUniformResource,
                                         InstFlag::NonUniformSampler};

bool WritesMemoryState(const SCInst* inst) { return InfoOf(inst->DstType()).symbolClass == SymbolClass::Memory; }

// The memories whose writes record where they write.
bool HasWriteLocations(const SCInst* inst) {
  const RegType type = inst->DstType();
  return type == RegType::Memory || type == RegType::Array || type == RegType::Lds || type == RegType::Gds;
}

bool DependsOnOtherLanes(const SCInst* inst) {
  return inst->Is(IrOp::Ballot, IrOp::CountLanes, IrOp::CountLowerLanes, IrOp::ReadFirstLane, IrOp::ReceiveLane);
}

// Whether a second instruction with the same sources and settings would yield the same, and nothing besides.
bool IsRepeatable(const SCSimplifyContext& context) {
  const SCInst* const inst = context.Inst();
  if (!inst->Has(InstFlag::DstIsSymbol) || inst->flags.HasAny(InstFlag::Root | InstFlag::Held)) return false;
  if (WritesMemoryState(inst) || inst->IsSharedRegDst() || inst->GetOperandIndexing(0) != RegIndexing::None)
    return false;
  if (inst->HasExtraSrc() && !HasChannelTrackedDst(inst)) return false;
  if (context.HasSecondaryResult() || inst->ReturnsStatus() || DependsOnOtherLanes(inst)) return false;

  if (inst->Has(OpTrait::TexResource)) return !inst->Image().samplerState || !inst->Image().samplerState->isVolatile;
  if (inst->Is(IrOp::UavLoad)) return !inst->Uav().isCoherent && !inst->Uav().isOrdered;
  return inst->Has(TargetOpFlag::Alu) || inst->Has(OpTrait::BufResource) || inst->Has(OpTrait::MemoryLoad) ||
         inst->Has(OpTrait::LdsRead) || inst->Has(OpTrait::Interpolation) ||
         inst->Is(IrOp::InterpConstant, IrOp::FetchDescriptor);
}

bool IsExpression(const SCInst* inst) {
  const OpCategory category = inst->GetEffectiveCategory();
  return inst->IsPurePerChannel() && !TargetInfoOf(inst->Opcode()).Is64Bit() &&
         (category == OpCategory::PerChannel || category == OpCategory::Scalar || category == OpCategory::Half) &&
         inst->GetNumSrcsBeforeExtra() <= SCExpression::kMaxSrcs && !inst->HasSurplusSrcs();
}

// Whether each channel gets the same value whichever others are written.
bool IsIndependentOfMask(const SCInst* inst) {
  const bool loadsVector = inst->Has(OpTrait::TexResource) || inst->Has(OpTrait::BufResource) ||
                           inst->Has(OpTrait::MemoryLoad) || inst->Is(IrOp::UavLoad);
  return loadsVector && !inst->HasHalfData();
}

u64 ResultModifiersOf(const SCInst* inst) {
  const ResultModes modes = inst->modes;
  const std::array<u8, sizeof(u32)> bytes{u8(inst->outputScale), modes.rounding, modes.denormals, modes.halfResult};
  return (inst->flags & kKeyedFlags).Bits() | std::bit_cast<u32>(bytes);
}

// None if a source is a channel that nothing wrote: that equals no other, and neither does what is made of it.
std::optional<SCExpression> MakeExpression(const SCSimplifyContext& context, u32 channel) {
  const SCInst* const inst = context.Inst();
  std::array<std::tuple<ValueNumber, u32, u32>, SCExpression::kMaxSrcs> srcs{};
  for (const u32 k : inst->FixedSrcs()) {
    const ValueNumber value = context.SrcValue(k, context.SrcPosition(k, channel));
    if (value == kNoValue) return std::nullopt;
    srcs[k - 1] = {value, context.SrcModifiersOf(k, value), inst->GetOperandIndexBase(k)};
  }
  if (inst->IsCommutative() && srcs[1] < srcs[0]) std::swap(srcs[0], srcs[1]);

  SCExpression expression{.op = inst->Opcode(), .resultModifiers = ResultModifiersOf(inst)};
  for (u32 i = 0; i < srcs.size(); ++i) {
    const auto [value, modifiers, indexBase] = srcs[i];
    expression.srcs[i] = value;
    expression.srcModifiers |= u8(modifiers << 2 * i);
    expression.srcIndexBases[i] = indexBase;
  }
  return expression;
}

template <typename T>
void AppendBytes(SCArenaVector<u32>& key, const T& object) {
  static_assert(sizeof(T) % sizeof(u32) == 0);
  const u32 start = key.size();
  key.resize(start + sizeof(T) / sizeof(u32));
  std::memcpy(&key[start], &object, sizeof(T));
}

// Each image instruction has a sampler state of its own, so its contents count and not its address.
void AppendPayload(SCArenaVector<u32>& key, const SCInst* inst) {
  alignas(ImagePayload) PayloadBytes payload = inst->payload;
  if (inst->Has(OpTrait::TexResource) && inst->Image().samplerState) {
    AppendBytes(key, *std::exchange(reinterpret_cast<ImagePayload&>(payload).samplerState, nullptr));
  }
  AppendBytes(key, payload);
}

}  // namespace

SCValueNumbering::SCValueNumbering(SCShaderUnit& unit)
    : unit_(unit),
      table_(unit.Compiler().PassArena()),
      values_(unit.Compiler().PassArena(), unit.NumInstIds()),
      replacements_(values_.Arena(), unit.NumInstIds()),
      firstRunValues_(values_.Arena()),
      facts_(values_.Arena()),
      key_(values_.Arena()),
      indexedWrites_(values_.Arena()) {}

const SCChannelValues& SCValueNumbering::NumberOnFirstQuestion(SCInst* def) {
  SCSimplifyContext context(*this, def);
  return Number(context);
}

void SCValueNumbering::BeginSecondRun() {
  firstRunValues_.assign(std::span<SCChannelValues* const>(values_.data(), values_.size()));
  isSecondRun_ = true;
}

ValueNumber SCValueNumbering::SrcValueOfItsOwn(const SCInst* inst, u32 k, u32 position) {
  // No opcode has this number, so no other key starts with it.
  constexpr u32 kOwnSrcValue = 0xFFFFFFFF;
  const std::array key{kOwnSrcValue, inst->Id(), k, position};
  return table_.FindOrCreateKeyed(key, 1);
}

void SCValueNumbering::Replace(SCInst* inst, SCInst* replacement) {
  replacements_.At(inst->Id()) = replacement;
  inst->Remove();
}

void SCValueNumbering::AddFact(const SCBlock* block, ValueNumber value, SCValueFact fact) {
  if (value > 0) facts_.Insert(block, {value, fact});
}

u32 SCValueNumbering::EnterBlock(const SCBlock* block) {
  const u32 scope = table_.OpenScope();
  for (const auto& [value, fact] : facts_.Find(block)) table_.SetFact(value, fact);
  // The writes that come before these blocks are not all visited before them.
  if (block->IsLoopHeader() || block->IsCallBlock() || block->IsSubrEntry()) {
    ++memoryEpoch_;
    indexedWrites_.clear();
  }
  return scope;
}

SCValueNumbering::Numbers SCValueNumbering::NumberFresh(ChannelSet channels) {
  Numbers numbers{};
  for (const u32 channel : channels) numbers[channel] = table_.NewValues();
  return numbers;
}

SCValueNumbering::Numbers SCValueNumbering::NumberLiteral(SCInst* literal) {
  const LiteralPayload& payload = literal->Literal();
  const RegType type = literal->DstType();
  const bool isData = type == RegType::Literal || type == RegType::FloatLiteral || type == RegType::FloatConst;
  const ChannelSet known = isData ? payload.defined : ChannelSet();
  Numbers numbers = NumberFresh(~known);
  for (const u32 channel : known)
    numbers[channel] = table_.GetLiteralChannelConstant(literal, channel, payload.components[channel].value);
  return numbers;
}

// The sources of a phi at the head of a loop or a subroutine are not all known yet.
bool SCValueNumbering::HasUnkeyedValues(const SCInst* phi) {
  const SCBlock* const block = phi->Block();
  return block->IsLoopHeader() || block->IsSubrEntry() || !phi->IsFlaggedTypeDst();
}

// A source without a definition may hold anything, so the merge equals no other value.
SCValueNumbering::Numbers SCValueNumbering::NumberPhi(SCInst* phi) {
  const SCBlock* const block = phi->Block();
  if (HasUnkeyedValues(phi) || phi->numSrcs == 0 || !phi->AllSrcsHaveDefs()) return NumberFresh(kAllChannels);

  Numbers numbers{};
  for (const u32 channel : kAllChannels) {
    key_.assign(std::array{u32{ToUnderlying(IrOp::Phi)}, block->Id()});
    for (const u32 k : phi->Srcs()) key_.push_back(u32(ValuesOf(phi->GetSrcDef(k)).numbers[channel]));
    const u32 firstSrc = key_.size() - phi->numSrcs;
    if (std::equal(key_.begin() + firstSrc + 1, key_.end(), key_.begin() + firstSrc)) {
      numbers[channel] = ValueNumber(key_.back());
    } else {
      for (const u32 k : phi->Srcs()) key_.push_back(phi->GetOperandIndexBase(k));
      numbers[channel] = table_.FindOrCreateKeyed(key_, 1);
      table_.RecordOf(numbers[channel]).phi = {phi, channel};
    }
  }
  return numbers;
}

ValueNumber SCValueNumbering::NumberChannel(const SCSimplifyContext& context, u32 channel) {
  const SCInst* const inst = context.Inst();
  if (const u32 k = context.PassedSrc(channel); k != 0 && inst->modes == ResultModes()) {
    const ValueNumber value = context.SrcValue(k, channel);
    if (!inst->HasExtraState() && context.SrcModifiersOf(k, value) == 0) return value;
    if (IsConstant(value) && !inst->Has(TargetOpFlag::Integer)) {
      return table_.GetConstant(ApplyResultModifiers(inst, table_.BitsOf(value)));
    }
  }

  // A channel that nothing wrote may hold anything, but the modifiers of its reader still bound that: the absolute
  // value of it is at least zero.
  const std::optional<SCExpression> expression = MakeExpression(context, channel);
  const auto [value, isNew] = expression ? table_.FindOrCreateExpr(*expression) : std::pair{table_.NewValues(), true};
  if (isNew) {
    const ValueClasses classes = ComputeResultClasses(context, channel);
    table_.RecordOf(value).classes = classes;
  }
  return value;
}

// A source that is no vector of values, such as the state of a memory, counts as a whole. False if a channel that is
// read was written by nothing.
bool SCValueNumbering::AppendSrcsToKey(const SCSimplifyContext& context) {
  const SCInst* const inst = context.Inst();
  for (const u32 k : OperandIndices{1, inst->GetNumSrcsBeforeExtra()}) {
    SCInst* const def = inst->GetSrcDef(k);
    const bool isWhole = def && (k > inst->GetNumFixedSrcs() || !HasChannelTrackedDst(def));
    const ChannelSet usage = isWhole ? kAllChannels : inst->GetSrcChannelUsage(k);
    key_.push_back(usage.Bits() << 2 | context.SrcModifiersOf(k, kNoValue));
    key_.push_back(inst->GetOperandIndexBase(k));
    if (isWhole) AppendBytes(key_, ValuesOf(def).numbers);
    for (const u32 position : usage) {
      const ValueNumber value = context.SrcValue(k, position);
      if (def && value == kNoValue) return false;
      key_.push_back(u32(value));
    }
  }
  return true;
}

SCValueNumbering::Numbers SCValueNumbering::NumberWhole(const SCSimplifyContext& context) {
  const SCInst* const inst = context.Inst();
  const bool isReplicated = inst->Has(TargetOpFlag::Replicated);
  key_.assign(std::array{u32{ToUnderlying(inst->Opcode())}, ToUnderlying(inst->DstType()), inst->indexBase,
                         isReplicated || IsIndependentOfMask(inst) ? 0 : inst->mask.Word(),
                         inst->GetResourceSlot() >= 0 ? memoryEpoch_ : 0});
  AppendBytes(key_, ResultModifiersOf(inst));
  AppendPayload(key_, inst);
  const bool isKnown = AppendSrcsToKey(context);

  const u32 count = isReplicated ? 1 : kNumChannels;
  const ValueNumber first = isKnown ? table_.FindOrCreateKeyed(key_, count) : table_.NewValues(count);
  if (!isReplicated) return {first + 0, first + 1, first + 2, first + 3};
  const ValueClasses classes = ComputeResultClasses(context, kX);
  table_.RecordOf(first).classes = classes;
  return {first, first, first, first};
}

// Each channel that the write writes is the value that it puts there in the output that the index load chooses: a
// second write of the value through the load has the number, and one that writes more channels does not.
SCValueNumbering::Numbers SCValueNumbering::NumberIndexedWrite(const SCSimplifyContext& context) {
  const SCInst* const inst = context.Inst();
  const ValueNumber place = ValuesOf(inst->GetSrcDef(2)).numbers[kX];
  Numbers numbers{};
  for (const u32 channel : inst->mask.Computed()) {
    const ValueNumber value = context.SrcValue(1, channel);
    if (value == kNoValue || place == kNoValue || inst->HasExtraState()) {
      numbers[channel] = table_.NewValues();
      continue;
    }
    key_.assign(std::array{u32{ToUnderlying(inst->Opcode())}, ToUnderlying(inst->DstType()), channel, u32(place),
                           u32(value), context.SrcModifiersOf(1, value)});
    numbers[channel] = table_.FindOrCreateKeyed(key_, 1);
  }
  return numbers;
}

SCValueNumbering::Numbers SCValueNumbering::NumberChannels(SCSimplifyContext& context, ChannelSet channels) {
  SCInst* const inst = context.Inst();
  if (inst->Is(IrOp::Undefined) || inst->DstType() == RegType::Unset) return {};
  if (inst->IsLiteral()) return NumberLiteral(inst);
  if (inst->IsPhi()) return NumberPhi(inst);
  if (inst->IsIndexedOutputWrite() && inst->GetSrcDef(2)) return NumberIndexedWrite(context);
  if (!IsRepeatable(context)) return NumberFresh(channels);
  if (!IsExpression(inst)) return NumberWhole(context);

  Numbers numbers{};
  for (const u32 channel : channels & inst->mask.Computed()) numbers[channel] = NumberChannel(context, channel);
  return numbers;
}

// Accesses with the same location are to the same element. A write to the output that an index register chooses
// is located by the index.
void SCValueNumbering::NoteMemoryAccess(const SCSimplifyContext& context) {
  SCInst* const inst = context.Inst();
  if (inst->Has(OpTrait::UavWrite) || inst->Has(OpTrait::FenceOrTimer) || inst->Is(IrOp::StoreArray)) ++memoryEpoch_;

  if (inst->Has(OpTrait::MemoryLoad) || inst->Is(IrOp::StoreArray)) {
    inst->memoryLocation = context.SrcValue(2, kX);
  } else if (inst->Has(OpTrait::LdsRead) || inst->Is(IrOp::LdsWrite, IrOp::LdsWrite2)) {
    inst->memoryLocation = context.SrcValue(1, kX);
  } else if (inst->IsIndexedOutputWrite() && inst->numSrcs >= 2) {
    inst->memoryLocation = context.SrcValue(2, kX);
  } else if (inst->IsPhi() && HasWriteLocations(inst)) {
    inst->memoryLocation = MergeMemoryLocations(inst);
  } else if (WritesMemoryState(inst)) {
    inst->memoryLocation = table_.NewValues();
  }
}

// A merge of writes to one place has written that place. A source that anything but a store or a merge wrote may
// have written anywhere, and so may one that is not numbered yet, as what comes round a loop is not.
ValueNumber SCValueNumbering::MergeMemoryLocations(const SCInst* phi) {
  ValueNumber common = kNoValue;
  for (const u32 k : phi->Srcs()) {
    const SCInst* const def = phi->GetSrcDef(k);
    const bool isWrite = def && (def->IsPhi() || def->Has(OpTrait::MemoryStore)) && IsNumbered(def);
    if (!isWrite || def->memoryLocation == kNoValue || (common != kNoValue && def->memoryLocation != common))
      return table_.NewValues();
    common = def->memoryLocation;
  }
  return common != kNoValue ? common : table_.NewValues();
}

const SCChannelValues& SCValueNumbering::Number(SCSimplifyContext& context) {
  SCInst* const inst = context.Inst();
  NoteMemoryAccess(context);

  const bool isPartial = HasChannelTrackedDst(inst) && inst->numSrcs != 0 && !inst->ReadsIndexedOutput();
  const ChannelSet written = isPartial ? inst->WrittenChannels() : kAllChannels;
  SCInst* const previous = isPartial ? inst->GetExtraSrcDef() : nullptr;
  SCChannelValues values = previous ? ValuesOf(previous) : SCChannelValues();

  const Numbers computed = NumberChannels(context, written);
  for (const u32 channel : written) {
    ValueNumber& number = values.numbers[channel] = computed[channel];
    if (context.FoldedChannels().known.Has(channel))
      number = table_.GetConstant(context.FoldedChannels().values[channel]);
    if (inst->mask[channel] == ChannelWrite::Zero) number = table_.GetConstant(0);
    if (inst->mask[channel] == ChannelWrite::One) number = table_.GetConstant(FloatBits(1.0f));
    values.writers[channel] = inst;
    values.classes[channel] = ComputeDstClasses(context, channel, number);
  }
  return *(values_.At(inst->Id()) = values_.Arena().New<SCChannelValues>(values));
}

void SCValueNumbering::TakeOverChannels(SCInst* inst, ChannelSet channels) {
  SCChannelValues& values = *values_.At(inst->Id());
  for (const u32 channel : channels) values.writers[channel] = inst;
}

}  // namespace qor::sc
