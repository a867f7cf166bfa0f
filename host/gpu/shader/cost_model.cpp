#include "host/gpu/shader/cost_model.h"

#include <algorithm>
#include <ranges>

namespace qor::gpu {
namespace {

using enum Op;

// clang-format off
constexpr IssueCost kIssueCosts[] = {
  // class                       issue  latency
  {IssueClass::ScalarAlu,            1,       1},
  {IssueClass::VectorAlu,            4,       4},  // 64 lanes on a 16-lane unit
  {IssueClass::Transcendental,      16,      16},  // 64 lanes on a 4-lane unit
  {IssueClass::ScalarMemory,         1,      32},
  {IssueClass::VectorMemory,         4,     128},  // the addresses of 16 lanes a cycle
  {IssueClass::SharedMemory,         4,      48},
  {IssueClass::Export,               4,      32},
  {IssueClass::Branch,               1,       0},
  {IssueClass::Wait,                 1,       0},
};
// clang-format on
static_assert(std::ranges::all_of(std::views::iota(size_t{0}, kIssueClassCount),
                                  [](size_t i) { return size_t(kIssueCosts[i].kind) == i; }));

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

bool IsAlu(IssueClass kind) { return kind <= IssueClass::Transcendental; }

template <typename Each>
void ForEachRegister(const Operand& operand, Each each) {
  if (operand.kind != Operand::Kind::Sgpr && operand.kind != Operand::Kind::Vgpr) return;
  for (u32 i = 0; i < operand.dwords; ++i) each(operand.kind, u32(operand.index + i));
}

// The cycle by which at most `allowed` of `pending` are still to arrive.
u64 ArrivedAllBut(const std::vector<u64>& pending, u32 allowed) {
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
    return IsTranscendental(inst.info->op) ? IssueClass::Transcendental : IssueClass::VectorAlu;
  }
  return ClassOfProgramControl(inst.info->op);
}

const IssueCost& CostOf(IssueClass kind) { return kIssueCosts[size_t(kind)]; }

u64 WaveCost::OperandsReady(const Instruction& inst) const {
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

u32 WaveCost::CountersOf(const Instruction& inst) const {
  const auto bit = [](Counter counter) { return 1u << counter; };
  switch (inst.info->format) {
    case Format::Smem: return bit(SharedOrScalarCount);
    case Format::Ds: return bit(SharedOrScalarCount) | (inst.isGlobal ? bit(ExportCount) : 0);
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

u64 WaveCost::CountersReady(u32 waitCounts) const {
  return std::max({ArrivedAllBut(pending_[VectorMemoryCount], kWaitVm.Get(waitCounts)),
                   ArrivedAllBut(pending_[SharedOrScalarCount], kWaitLgkm.Get(waitCounts)),
                   ArrivedAllBut(pending_[ExportCount], kWaitExp.Get(waitCounts))});
}

u64 WaveCost::RoomReady(const Instruction& inst) const {
  u64 ready = 0;
  for (u32 counter = 0; counter < kCounterCount; ++counter) {
    if (CountersOf(inst) >> counter & 1) {
      ready = std::max(ready, ArrivedAllBut(pending_[counter], kCounterCapacity[counter] - 1));
    }
  }
  return ready;
}

void WaveCost::Retire(u64 now) {
  for (std::vector<u64>& pending : pending_) std::erase_if(pending, [&](u64 arrival) { return arrival <= now; });
}

void WaveCost::MarkResults(const Instruction& inst, u64 ready) {
  const auto write = [&](Operand::Kind kind, u32 index) {
    if (kind == Operand::Kind::Sgpr && index < sgprReady_.size()) sgprReady_[index] = ready;
    if (kind == Operand::Kind::Vgpr && index < vgprReady_.size()) vgprReady_[index] = ready;
  };
  ForEachRegister(inst.dst, write);
  ForEachRegister(inst.maskOut, write);
}

void WaveCost::Count(const Instruction& inst, u64 arrival) {
  for (u32 counter = 0; counter < kCounterCount; ++counter) {
    if (CountersOf(inst) >> counter & 1) pending_[counter].push_back(arrival);
  }
}

void WaveCost::Account(const Instruction& inst, bool taken) {
  const IssueClass kind = ClassOf(inst);
  const IssueCost& cost = CostOf(kind);
  u64 start = std::max(clock_, OperandsReady(inst));
  if (inst.info->op == s_waitcnt) start = std::max(start, CountersReady(inst.immediate));
  start = std::max(start, RoomReady(inst));
  Retire(start);

  const u32 issue = inst.info->op == s_nop ? 1 + Bits<0, 3>(inst.immediate) : cost.issueCycles;
  if (IsAlu(kind)) MarkResults(inst, start + cost.resultLatency);
  Count(inst, start + cost.resultLatency);
  const u64 end = start + issue + (taken ? kBranchRefillCycles : 0);

  totals_.instructions[size_t(kind)] += 1;
  totals_.stallCycles += start - clock_;
  totals_.cycles += end - clock_;
  clock_ = end;
}

}  // namespace qor::gpu
