// Small steps on machine sources, which the selection routines share.
#include "compiler/select/values.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// Longer chains of moves arise only without optimisation.
constexpr u32 kMaxMovesFollowed = 16;

// Accepts null, which lets FindConstant pass an operand's definition unchecked; a true result also
// guarantees that source 0 exists.
bool IsPlainCopy(const SCMachineInst* mi) {
  if (!mi || !mi->Is(VMovB32, SMovB32) || !mi->GetSrc(0)) return false;
  const SCMachineInstValu* const valu = mi->AsValu();
  // A move that negates, takes the absolute value or modifies its output changes the bits, so it
  // must not be looked through. A scalar move has no such modifiers to test.
  return !valu || !(valu->HasOutputModifiers() || valu->GetSrcNeg(0) || valu->GetSrcAbs(0));
}

constexpr u32 kMaxUniformitySteps = 32;

// False means only that uniformity was not shown. The step count is shared by all branches of the
// search, so it limits the total work and not just the depth.
bool IsUniformWithin(const SCMachineOperand* operand, u32& steps) {
  if (!operand) return false;
  if (!operand->IsVgpr() && operand->kind != OperandKind::LaneMask) return operand->IsImmediate() || operand->IsSgpr();
  const SCMachineInst* const def = operand->def;
  // These results can differ between lanes even when all sources are uniform, or cannot be judged
  // from their sources.
  if (!def || !def->IsAlu() || def->IsCrossLane() || def->Is(LaneId, VMbcntLoU32B32, VMbcntHiU32B32)) return false;
  const auto isUniform = [&](const SCMachineSrcSlot& slot) { return IsUniformWithin(slot.operand, steps); };
  // Each visit to an instruction counts, even a repeated one; the 33rd ends the search with false,
  // which also stops it on a cycle.
  return ++steps <= kMaxUniformitySteps && std::ranges::all_of(def->Srcs(), isUniform);
}

}  // namespace

std::optional<u32> FindConstant(const MachineSrc& src) {
  // The immediate found would lack the modifier, so a modified source counts as unknown.
  if (src.neg || src.abs) return std::nullopt;
  const SCMachineOperand* operand = &src.Operand();
  // With 17 chained moves the walk stops at the result of the one nearest the constant, which is
  // no immediate, and gives nothing.
  for (u32 step = 0; step < kMaxMovesFollowed && IsPlainCopy(operand->def); ++step) operand = operand->def->GetSrc(0);
  return operand->IsImmediate() ? std::optional(operand->Imm32()) : std::nullopt;
}

bool IsKnownUniform(const MachineSrc& src) {
  u32 steps = 0;
  return IsUniformWithin(&src.Operand(), steps);
}

MachineSrc MakeUniform(MachineBuilder& b, MachineSrc src) {
  // Trying this first spares a lane read for a constant that was merely moved into a VGPR.
  if (const std::optional<u32> constant = FindConstant(src)) return *constant;
  return src.Operand().IsVgpr() ? b.Emit(VReadfirstlaneB32, src) : src;
}

void SetSrcs(SCMachineInst* mi, MachineBuilder::Srcs srcs, u32 first) {
  for (const MachineSrc& src : srcs) src.StoreIn(mi, first++);
}

// With a mask of all ones, each half counts the lanes below this one. For lane 40 the inner
// instruction gives 8 and the outer adds 32; for lane 5 they give 0 and 5.
SCMachineInst* EmitLaneIndex(MachineBuilder& b) { return b.Emit(VMbcntLoU32B32, -1, b.Emit(VMbcntHiU32B32, -1, 0)); }

SCMachineInst* EmitM0Copy(MachineBuilder b, MachineSrc value) {
  SCMachineInst* const copy = b.EmitTo(MachineReg::NewM0(), SMovB32, value);
  copy->flags.Set(MachineInstFlag::Flag4);
  return copy;
}

void FitDstToOpcode(SCMachineInst* mi) {
  SCMachineOperand* const dst = mi->GetDst();
  // A VGPR result is rounded up to whole registers: 2 bytes become 4, and 8 stay 8.
  if (dst->IsVgpr()) dst->size = u16(AlignUp(mi->GetDstSize(), 4));
}

void RecordChannel(SCSelector& s, const SCInst* inst, u32 channel, const SCMachineInst* mi) {
  // An instruction that writes a single channel has its result recorded as a whole, whichever
  // channel that is.
  s.SetResultOperand(inst, mi->GetDst(), inst->WrittenChannels().Count() > 1 ? channel : kWholeResult);
}

void RegisterTuple::Add(MachineSrc value) {
  assert(size_ < kCapacity);
  // Join may return a plain register range, which has no place for a modifier on one part, so a
  // move applies it now.
  if (value.neg || value.abs) {
    value = s_.AtEnd().Emit(VMovB32, value);
  } else if (value.slot.size < 4) {
    value = EmitExtraction(s_.AtEnd(), value.slot);
  }
  parts_[size_++] = value;
}

void RegisterTuple::AddChannels(const SCInst* inst, u32 k, ChannelSet positions) {
  for (const u32 position : positions) Add(ReadSrc(s_, inst, k, position));
}

MachineSrc RegisterTuple::Join() const {
  assert(size_ != 0);
  if (size_ == 1) return parts_[0];
  // Three dwords already in order become one 12-byte read starting at the first, with no
  // instruction emitted.
  if (AreConsecutiveRegisters(std::span(parts_).first(size_))) return Part(parts_[0], 0, 4 * size_);
  return EmitMerge(MachineReg::NewVgpr(4 * size_));
}

SCMachineInst* RegisterTuple::JoinAsScalars() const {
  const auto isVgpr = [](const MachineSrc& part) { return part.Operand().IsVgpr(); };
  // Only the first size_ parts are filled. A single VGPR among them makes the whole result a VGPR,
  // since a scalar register cannot hold values that differ by lane.
  const bool isVector = std::any_of(parts_.begin(), parts_.begin() + size_, isVgpr);
  return EmitMerge(isVector ? MachineReg::NewVgpr(4 * size_) : MachineReg::NewSgpr(4 * size_));
}

SCMachineInst* RegisterTuple::EmitMerge(MachineReg dst) const {
  SCMachineInst* const merge = s_.AtEnd().EmitTo(dst, Merge);
  for (u32 i = 0; i < size_; ++i) parts_[i].StoreIn(merge, i);
  return merge;
}

// The set must not be empty, because Join asserts that there is at least one part.
MachineSrc ReadChannels(SCSelector& s, const SCInst* inst, u32 k, ChannelSet positions) {
  RegisterTuple tuple(s);
  tuple.AddChannels(inst, k, positions);
  return tuple.Join();
}

}  // namespace qor::sc
