// What both families of targets answer alike.
#include "compiler/ir/target_base.h"

#include <cassert>

#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// Builds bare instructions, finds hardware input places in a fixed table, and keeps constants and
// output numbers in order for either family. The instruction makers leave placing to their caller,
// while the default position is appended to the entry block here. The fixed constants are filled
// through one find-or-add step, so asking for a literal twice adds nothing.
constexpr std::array<float, 7> kFloatConstants = {-1.0f, -0.5f, 0.5f, 0.0f, 1.0f, 2.0f, 4.0f};
constexpr std::array<float, 2> kFlagConstants = {0.0f, 1.0f};

}  // namespace

i32 SCConstRegisterCursor::Take(SCCompiler& compiler) {
  // Numbers run from 2 to 127, so the 127th request after a Reset fails the compile.
  const std::optional<i32> number = TryTake();
  if (!number) compiler.Fail(SCError::OutOfLiteralRegisters);
  return *number;
}

// The primitive id lies between the second and the third.
InputLocation SCTargetBase::LocateVertexOffset(u32 vertex) {
  static constexpr InputLocation kLocations[] = {{0, kXXXX}, {0, kYYYY}, {0, kWWWW},
                                                 {1, kXXXX}, {1, kYYYY}, {1, kZZZZ}};
  assert(vertex < std::size(kLocations));
  return kLocations[vertex];
}

// The six kinds are the six vertex offsets: a register of the two and the channel that each component reads.
ComponentDefaults SCTargetBase::GetComponentDefaults(u32 kind) {
  assert(kind < kNumComponentDefaultKinds);
  const InputLocation location = LocateVertexOffset(kind);
  ComponentDefaults defaults{u32(location.reg), {}};
  // Kind 2, for example, gives flag 0 and channel w in each component; kind 4 gives flag 1 and
  // channel y.
  for (u32 c = 0; c < kNumChannels; ++c) defaults.components[c] = u8(location.swizzle[c]);
  return defaults;
}

SCInst* SCTargetBase::CreateRegisterInst(SCShaderUnit& unit, u32 reg) {
  SCInst* const inst = SCCreateInst(unit, IrOp::RegisterInput);
  // Unlike the declarations, it fills a slot of its group, as the reader's register inputs do.
  inst->Clear(InstFlag::Slotless);
  inst->RegisterInput().number = reg;
  return inst;
}

SCInst* SCTargetBase::CreateOp402(SCShaderUnit& unit) { return SCCreateInst(unit, IrOp::LdsAtomic402); }

SCInst* SCTargetBase::CreateOp408(SCShaderUnit& unit) { return SCCreateInst(unit, IrOp::LdsAtomic408); }

SCInst* SCTargetBase::CreateOp246(SCShaderUnit& unit, SCIlSymbol* source, SCIlSymbol* destination) {
  SCInst* const shift = SCCreateInst(unit, IrOp::UShr, {destination, ChannelSet::Of(kX)}, {source});
  // Operand 0 is the destination and 1 the source, so the first 2 names the second source and the
  // others are the shift count. A byte offset of 16 becomes dword 4.
  shift->SetSrcLiteralInt(2, 2, 2, 2, 2);
  return shift;
}

SCInst* SCTargetBase::CreateRelativeMove(SCShaderUnit& unit, SCIlSymbol* source, SCIlSymbol* destination) {
  return SCCreateInst(unit, IrOp::Mov, {destination, ChannelSet::Of(kX)}, {{source, kXXXX}});
}

SCFixedConstant& SCFixedConstants::FindOrAdd(u32 value) {
  for (SCFixedConstant& constant : Entries()) {
    // Values compare as bit patterns, not as floats.
    if (constant.value == value) return constant;
  }
  // Both lists together have seven distinct values, which is the capacity.
  assert(count_ < entries_.size());
  SCFixedConstant& constant = entries_[count_++];
  constant = {.value = value, .id = --nextId_, .isFlag = false};
  return constant;
}

void SCTargetBase::CreateFloatLiterals() {
  for (const float value : kFloatConstants) fixedConstants_.FindOrAdd(FloatBits(value));
}

void SCTargetBase::CreateFlagLiterals() {
  // After the float literals, this finds 0 and 1 under their ids -4 and -5 and only marks them as
  // flags.
  for (const float value : kFlagConstants) fixedConstants_.FindOrAdd(FloatBits(value)).isFlag = true;
}

u32 SCTargetBase::GetBlockCost(const SCBlock* block) { return block->CountInsts(); }

bool SCTargetBase::AllowsPartialWrite(const SCInst& inst) const {
  return !inst.Is(IrOp::LoadArray) || choices.loadsArraysInPart;
}

void SCTargetBase::CompleteDefaultPosition(SCShaderUnit& unit) const {
  if (unit.outputs.position || !RunsAsHardwareVertexStage()) return;

  SCInst* const move = SCCreateInst(unit, IrOp::Mov);
  move->SetOperandReg(0, RegType::Position, 0);
  move->SetSrcLiteralF32(1, 0, 0, 0, 1);
  unit.AppendInst(move, unit.Entry());
  // The position was null on entry, so this relies on the steps above having set it.
  unit.outputs.position->Io().noStreamOut = true;
}

SCInst* SCTargetBase::RenumberParamWrites(std::span<SCInst* const> writes) {
  SCInst* first = nullptr;
  u32 next = 0;
  // Null entries use up no number: for null, A, null, B, A becomes 0 and B becomes 1, and A is
  // returned. The span itself is not compacted, and the result is null if it holds no write.
  for (SCInst* const write : writes) {
    if (!write) continue;
    const u32 index = next++;
    write->Dst().regNum = i32(index);
    write->Io().index = index;
    if (SCIlSymbol* const symbol = write->GetDstSymbol()) symbol->regNum = i32(index);
    for (ChannelSemantic& channel : write->Io().channels) {
      channel.index = u16(index);
      channel.mode = 0;
    }
    if (index == 0) first = write;
  }
  return first;
}

}  // namespace qor::sc
