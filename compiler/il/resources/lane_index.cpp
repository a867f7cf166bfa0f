// Indices that tell apart the threads that run at the same time.
#include "compiler/il/resources/lane_index.h"

#include "compiler/il/translate/context.h"

namespace qor::sc {
namespace {

using Context = SCIlTranslationContext;

// Emits the arithmetic that gives each running lane a number of its own. NumberLane builds the
// chip-wide number in x of a new temporary, and its callers derive a second value in y: an offset
// into a bank of lanes, or a product with a stride that is filled in later. Values that belong to
// the whole shader go into the entry block, where later blocks can read them.
void EmitChannel(Context& context, SCBlock* block, IrOp op, SCIlSymbol* value, u32 channel, Context::Sources srcs) {
  context.AppendTo(block, context.NewInst(op, {value, ChannelMask::Of(channel)}, srcs));
}

// x = (engine * waves of an engine + wave) * lanes of a wave + lane
SCIlSymbol* NumberLane(Context& context, SCBlock* block) {
  SCIlSymbol* const value = context.NewTemp();
  const SCIlSource engine(context.Symbol(RegType::SeId), kXXXX), wave(context.Symbol(RegType::WaveId), kXXXX);
  // Leaves the lane's number within its wave in x, which the last step reads as addend and then
  // overwrites. For wave number 5, waves of 32 and lane 3, that step gives 5 * 32 + 3 = 163.
  context.AppendTo(block, context.NewInst(IrOp::CountLowerLanes, {value, kChannelsXY}, {IntLiteral(UINT32_MAX)}));
  EmitChannel(context, block, IrOp::UMad24, value, kZ, {engine, IntLiteral(SCTarget::kWaveIdsPerEngine), wave});
  EmitChannel(context, block, IrOp::UMad24, value, kX,
              {{value, kZZZZ}, IntLiteral(context.Target().GetWaveSize()), value});
  return value;
}

}  // namespace

void SetSrcPatchedLiteral(SCInst* inst, u32 k, SCShaderUnit& unit) {
  inst->SetSrc(k, unit.literals.SharedPatchedLiteral()->GetDstSymbol(), kXXXX);
}

void SetupThreadIdValues(Context& context) {
  SCBlock* const entry = context.unit.Entry();
  const SCIlSource group(context.Symbol(RegType::FlatGroupId), kXXXX);
  const SCIlSource thread(context.Symbol(RegType::FlatThreadIdInGroup), kXXXX);
  SCIlSymbol* const value = context.NewTemp();
  EmitChannel(context, entry, IrOp::Mov, value, kX, {IntLiteral(UINT32_MAX)});
  // The zero only holds the place of operand 2; the next line puts the shared late number there.
  SCInst* const groupMask = context.NewInst(IrOp::And, {value, ChannelMask::Of(kY)}, {group, IntLiteral(0)});
  SetSrcPatchedLiteral(groupMask, 2, context.unit);
  context.AppendTo(entry, groupMask);
  // The mask works as a remainder because wave sizes are powers of two: thread 37 in waves of 32
  // is lane 5.
  EmitChannel(context, entry, IrOp::And, value, kZ, {thread, IntLiteral(context.Target().GetWaveSize() - 1)});
  context.threadIds = value;
}

SCIlSymbol* MakeLaneIndex(Context& context, u32 bank) {
  const u32 lanesOfChip = context.Target().GetSeCount() * SCTarget::kWaveIdsPerEngine * context.Target().GetWaveSize();
  SCIlSymbol* const value = NumberLane(context, context.currentBlock);
  // Each bank spans all lanes of the chip, so banks do not overlap: with 2048 lanes, lane 163 of
  // bank 2 gets 4259.
  EmitChannel(context, context.currentBlock, IrOp::IAdd, value, kY, {{value, kXXXX}, IntLiteral(lanesOfChip * bank)});
  return value;
}

void MakeResourceLaneIndex(Context& context, u32 view) {
  if (view >= context.unit.uavs.size()) context.compiler.Fail(SCError::UndeclaredArray, view);
  SCBlock* const entry = context.unit.Entry();
  // The record keeps this instruction so that the stride can be set once it is known.
  SCInst* const stride = context.unit.literals.NewPatchedLiteral();
  SCIlSymbol* const value = NumberLane(context, entry);
  EmitChannel(context, entry, IrOp::UMul24, value, kY, {{value, kXXXX}, {stride->GetDstSymbol(), kXXXX}});
  SCResourceRecord& record = context.unit.uavs[view];
  record.laneStride = stride;
  record.laneOffset = value;
}

}  // namespace qor::sc
