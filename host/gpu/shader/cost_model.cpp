/*
 * Sorts instructions into issue classes, prices them from the wave_timing constants and tracks
 * when one wave may issue next. The caller asks ReadyAt for the earliest cycle, settles the issue
 * and completion cycles itself, and reports both to Issue, the one public method that changes the
 * clock. Results of ALU instructions and operations counted for s_waitcnt are tracked apart: the
 * first delay whatever reads their registers, the second delay only an s_waitcnt or an operation
 * whose counter is full. Constraints are cycles that combine by maximum, so 0 stands for no
 * constraint.
 */
#include "host/gpu/shader/cost_model.h"

#include <algorithm>
#include <ranges>

#include "common/wave_timing.h"

namespace qor::gpu {
namespace {

using enum Op;

// How many operations each counter holds before the wave stalls to issue another: vector memory, shared and scalar
// memory, exports.
constexpr std::array<u32, 3> kCounterCapacity = {kWaitVm.Max(), kWaitLgkm.Max(), kWaitExp.Max()};

bool IsTranscendental(Op op) {
  switch (op) {
    case v_cos_f16:
    case v_cos_f32:
    case v_exp_f16:
    case v_exp_f32:
    case v_exp_legacy_f32:
    case v_log_clamp_f32:
    case v_log_f16:
    case v_log_f32:
    case v_log_legacy_f32:
    case v_rcp_clamp_f32:
    case v_rcp_clamp_f64:
    case v_rcp_f16:
    case v_rcp_f32:
    case v_rcp_f64:
    case v_rcp_iflag_f32:
    case v_rcp_legacy_f32:
    case v_rsq_clamp_f32:
    case v_rsq_clamp_f64:
    case v_rsq_f16:
    case v_rsq_f32:
    case v_rsq_f64:
    case v_rsq_legacy_f32:
    case v_sin_f16:
    case v_sin_f32:
    case v_sqrt_f16:
    case v_sqrt_f32:
    case v_sqrt_f64: return true;
    default: return false;
  }
}

// Takes whatever ClassOf has not placed by format, plain scalar arithmetic included, which is why
// the default is ScalarAlu and not a stop.
IssueClass ClassOfProgramControl(Op op) {
  if (IsRelativeBranch(op)) return IssueClass::Branch;
  switch (op) {
    case s_setpc_b64:
    case s_swappc_b64:
    case s_endpgm:
    case s_cbranch_join:
    case s_cbranch_g_fork:
    case s_cbranch_fork: return IssueClass::Branch;
    case s_waitcnt:
    case s_nop:
    case s_barrier:
    case s_sleep: return IssueClass::Wait;
    default: return IssueClass::ScalarAlu;
  }
}

// Relies on IssueClass declaring its arithmetic classes first, with QuarterRate the last of them.
// A class put in front of it would have its results tracked by register in Issue.
bool IsAlu(IssueClass kind) { return kind <= IssueClass::QuarterRate; }

bool IsIntegerMultiply(Op op) {
  switch (op) {
    case v_mul_lo_u32:
    case v_mul_lo_i32:
    case v_mul_hi_u32:
    case v_mul_hi_i32:
    case v_mad_u64_u32:
    case v_mad_i64_i32: return true;
    default: return false;
  }
}

bool IsDouble(const OpInfo& info) {
  // One F64 source is enough, so a conversion or comparison that reads doubles counts even where
  // its result is narrower.
  return info.result == Type::F64 || std::ranges::find(info.sources, Type::F64) != std::end(info.sources);
}

// The dwords of each lane that a memory access moves.
u32 MovedDwords(const Instruction& inst) {
  // The larger of the two directions, not their sum: an access that sends 4 dwords and gets back 2
  // counts 4.
  return std::max<u32>(inst.dst.dwords, inst.data[0].dwords + inst.data[1].dwords);
}

u32 ExportedDwords(const Instruction& inst) {
  return u32(std::ranges::count_if(inst.src, [](const Operand& source) { return bool(source); }));
}

// Wait states are issue periods of the wave.
u32 HoldOf(const Instruction& inst) {
  switch (inst.info->op) {
    case s_nop: return wave_timing::kIssuePeriod * (1 + Bits<0, 3>(inst.immediate));
    case s_sleep:
      return std::max(wave_timing::kIssuePeriod, wave_timing::kSleepCyclesPerUnit * Bits<0, 3>(inst.immediate));
    default: return wave_timing::kIssuePeriod;
  }
}

template <typename Each>
void ForEachRegister(const Operand& operand, Each each) {
  if (operand.kind != Operand::Kind::Sgpr && operand.kind != Operand::Kind::Vgpr) return;
  for (u32 i = 0; i < operand.dwords; ++i) each(operand.kind, u32(operand.index + i));
}

// The cycle by which at most `allowed` of `pending` are still to arrive.
u64 ArrivedAllBut(const std::vector<u64>& pending, u32 allowed) {
  // Zero tells the callers, which take maxima, that there is no wait. Otherwise, with arrivals
  // {100, 40, 70} and one allowed, the sorted copy gives 70, after which only the operation due at
  // 100 is out. The sort is needed because operations with different latencies need not arrive in
  // the order of their issue.
  if (pending.size() <= allowed) return 0;
  std::vector<u64> arrivals = pending;
  std::ranges::sort(arrivals);
  return arrivals[arrivals.size() - allowed - 1];
}

}  // namespace

IssueClass ClassOf(const Instruction& inst) {
  switch (inst.info->format) {
    case Format::Smem: return IssueClass::ScalarMemory;
    case Format::Ds: return IssueClass::SharedMemory;
    case Format::Mubuf:
    case Format::Mtbuf:
    case Format::Mimg:
    case Format::Flat: return IssueClass::VectorMemory;
    case Format::Exp: return IssueClass::Export;
    default: break;
  }
  if (IsVectorAlu(inst.info->format)) {
    // Tested before IsDouble, so v_rcp_f64 is Transcendental and not QuarterRate. CostOf charges
    // both the same; only the reported class differs.
    if (IsTranscendental(inst.info->op)) return IssueClass::Transcendental;
    if (IsIntegerMultiply(inst.info->op) || IsDouble(*inst.info)) return IssueClass::QuarterRate;
    return IssueClass::VectorAlu;
  }
  return ClassOfProgramControl(inst.info->op);
}

InstructionCost CostOf(const Instruction& inst) {
  namespace timing = wave_timing;
  const IssueClass kind = ClassOf(inst);
  switch (kind) {
    case IssueClass::VectorAlu: return {kind, Path::VectorAlu, timing::kVectorAluCycles, 0};
    case IssueClass::Transcendental:
    case IssueClass::QuarterRate: return {kind, Path::VectorAlu, timing::kQuarterRateCycles, 0};
    case IssueClass::ScalarMemory:
      return {kind, Path::None, timing::ScalarMemoryTransfer(MovedDwords(inst)), timing::kScalarMemoryLatency};
    case IssueClass::VectorMemory:
      return {kind, Path::VectorMemory, timing::VectorMemoryTransfer(MovedDwords(inst)), timing::kVectorMemoryLatency};
    case IssueClass::SharedMemory:
      return {kind, Path::SharedMemory, timing::SharedMemoryTransfer(MovedDwords(inst)), timing::kSharedMemoryLatency};
    case IssueClass::Export:
      return {kind, Path::None, timing::ExportTransfer(ExportedDwords(inst)), timing::kExportLatency};
    // s_nop and s_sleep also count one period here. Their longer hold on the wave comes from
    // HoldOf, in Issue.
    default: return {kind, Path::None, timing::kIssuePeriod, 0};
  }
}

u64 WaveClock::OperandsReady(const Instruction& inst) const {
  u64 ready = 0;
  const auto read = [&](Operand::Kind kind, u32 index) {
    if (kind == Operand::Kind::Sgpr && index < sgprReady_.size()) ready = std::max(ready, sgprReady_[index]);
    if (kind == Operand::Kind::Vgpr && index < vgprReady_.size()) ready = std::max(ready, vgprReady_[index]);
  };
  for (const Operand& source : inst.src) ForEachRegister(source, read);
  for (const Operand* source :
       {&inst.maskIn, &inst.address, &inst.data[0], &inst.data[1], &inst.resource, &inst.sampler, &inst.scalarOffset}) {
    ForEachRegister(*source, read);
  }
  return ready;
}

u32 WaveClock::CountersOf(const Instruction& inst) const {
  const auto bit = [](Counter counter) { return 1u << counter; };
  switch (inst.info->format) {
    case Format::Smem: return bit(SharedOrScalarCount);
    case Format::Ds: return bit(SharedOrScalarCount) | (inst.isGlobal ? bit(ExportCount) : 0);
    // A flat address may lead to memory or to shared memory, so the access takes a place in both
    // counters.
    case Format::Flat: return bit(VectorMemoryCount) | bit(SharedOrScalarCount);
    case Format::Mubuf:
    case Format::Mtbuf:
    case Format::Mimg: {
      // Generation 13 counts the data of a store as an export until it has been read.
      const bool holdsData = generation_ == Generation::Gen13 && inst.data[0];
      return bit(VectorMemoryCount) | (holdsData ? bit(ExportCount) : 0);
    }
    case Format::Exp: return bit(ExportCount);
    default: return inst.info->op == s_sendmsg ? bit(SharedOrScalarCount) : 0;
  }
}

u64 WaveClock::CountersReady(u32 waitCounts) const {
  // Each field of the immediate says how many operations may still be out. A field at its maximum
  // never waits, because RoomReady keeps no more than that many pending.
  return std::max({ArrivedAllBut(pending_[VectorMemoryCount], kWaitVm.Get(waitCounts)),
                   ArrivedAllBut(pending_[SharedOrScalarCount], kWaitLgkm.Get(waitCounts)),
                   ArrivedAllBut(pending_[ExportCount], kWaitExp.Get(waitCounts))});
}

u64 WaveClock::RoomReady(const Instruction& inst) const {
  u64 ready = 0;
  for (u32 counter = 0; counter < kCounterCount; ++counter) {
    if (CountersOf(inst) >> counter & 1) {
      // Allowing one less than the capacity leaves a place for the new operation: a counter that
      // holds 7 must be down to 6.
      ready = std::max(ready, ArrivedAllBut(pending_[counter], kCounterCapacity[counter] - 1));
    }
  }
  return ready;
}

void WaveClock::Retire(u64 now) {
  // Dropping these changes no later answer: ArrivedAllBut counts back from the latest arrival, and
  // the wave cannot issue again before `now` anyway.
  for (std::vector<u64>& pending : pending_) std::erase_if(pending, [&](u64 arrival) { return arrival <= now; });
}

void WaveClock::MarkResults(const Instruction& inst, u64 ready) {
  const auto write = [&](Operand::Kind kind, u32 index) {
    if (kind == Operand::Kind::Sgpr && index < sgprReady_.size()) sgprReady_[index] = ready;
    if (kind == Operand::Kind::Vgpr && index < vgprReady_.size()) vgprReady_[index] = ready;
  };
  ForEachRegister(inst.dst, write);
  ForEachRegister(inst.maskOut, write);
}

u64 WaveClock::ReadyAt(const Instruction& inst) const {
  // A register that a load will fill causes no delay here, since Issue marks ALU results only. The
  // shader's own s_waitcnt has to cover it.
  u64 ready = std::max({nextIssue_, OperandsReady(inst), RoomReady(inst)});
  if (inst.info->op == s_waitcnt) ready = std::max(ready, CountersReady(inst.immediate));
  return ready;
}

void WaveClock::Issue(const Instruction& inst, bool taken, u64 now, u64 done) {
  Retire(now);
  if (IsAlu(ClassOf(inst))) MarkResults(inst, done);
  for (u32 counter = 0; counter < kCounterCount; ++counter) {
    if (CountersOf(inst) >> counter & 1) pending_[counter].push_back(done);
  }
  // Counted from the actual issue and not from the previous nextIssue_, so a wave that had to wait
  // carries its delay on to the next instruction.
  nextIssue_ = now + HoldOf(inst) + (taken ? wave_timing::kBranchRefillCycles : 0);
}

u64 WaveClock::Drained() const {
  u64 drained = nextIssue_;
  for (const std::vector<u64>& pending : pending_) {
    for (u64 arrival : pending) drained = std::max(drained, arrival);
  }
  return drained;
}

}  // namespace qor::gpu
