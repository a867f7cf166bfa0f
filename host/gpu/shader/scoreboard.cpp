// Wait counters and wait states.
#include "host/gpu/shader/scoreboard.h"

#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

// Tracks, for one wave, which registers still wait on a started operation and from which cycle
// each may be used again. Retire advances the clock, takes tickets from the queues and marks
// registers with them; s_waitcnt moves the finished numbers forward. The Check methods only
// compare against that state and stop the GPU on a conflict. They belong before the Retire of the
// same instruction, which would otherwise trip over its own marks.
constexpr u32 kSgprToMemoryWaitStates = 5, kCrossLaneWaitStates = 2, kM0WaitStates = 1, kStoreDataWaitStates = 1;

// An operand of another kind is ignored, so callers can mark both register files without first
// asking where a result goes.
template <typename Array, typename Value>
void Mark(Array& array, const Operand& operand, Operand::Kind kind, Value value) {
  if (operand.kind != kind) return;
  for (u32 i = 0; i < operand.dwords; ++i) array[operand.index + i] = value;
}

// Relies on the order of the Format enumerators: whatever is declared from Mubuf to Flat counts.
bool IsVectorMemory(Format format) { return format >= Format::Mubuf && format <= Format::Flat; }

}  // namespace

void Scoreboard::CheckSgpr(u32 index) const {
  if (IsPending(sgprLoads_[index])) Stop("s%u is used before a wait covers its load", index);
}

void Scoreboard::CheckVgprRead(u32 index) const {
  if (IsPending(vgprLoads_[index])) Stop("v%u is used before a wait covers its load", index);
}

void Scoreboard::CheckVgprWrite(u32 index, bool byVectorLoad) const {
  // Vector loads finish in order, so a later one may target a register that an earlier one has yet
  // to fill.
  if (!byVectorLoad || vgprLoads_[index].queue != VectorMemory) CheckVgprRead(index);
  if (IsPending(vgprHolds_[index])) Stop("v%u is overwritten before a wait covers the export or store of it", index);
}

void Scoreboard::CheckWaitStates(const Instruction& inst) const {
  const auto check = [&](const auto& ready, const Operand& operand, Operand::Kind kind, const char* use) {
    if (operand.kind != kind) return;
    for (u32 i = operand.index; i < operand.index + operand.dwords && i < ready.size(); ++i) {
      // A cross-lane mark made when the clock reaches 10 holds 12, so the next instruction lacks 2
      // wait states and the third passes.
      if (cycle_ >= ready[i]) continue;
      Stop("%c%u needs %lu more wait states before %s", kind == Operand::Kind::Sgpr ? 's' : 'v', i, ready[i] - cycle_,
           use);
    }
  };
  const Format format = inst.info->format;
  if (IsVectorAlu(format)) check(vgprReadyForWrite_, inst.dst, Operand::Kind::Vgpr, "it is overwritten");
  // Retire makes the marks tested below under the same condition; the one above comes from stores.
  if (!HasNewEncoding(generation_)) return;
  if (inst.crossLane) check(vgprReadyForCrossLane_, inst.src[0], Operand::Kind::Vgpr, "other lanes read it");
  if (IsVectorMemory(format)) {
    for (const Operand* operand : {&inst.resource, &inst.sampler, &inst.scalarOffset}) {
      check(sgprReadyForMemory_, *operand, Operand::Kind::Sgpr, "a memory access reads it");
    }
  }
  if ((inst.isGlobal || inst.info->op == Op::s_sendmsg) && cycle_ < m0ReadyForMessage_) Stop("m0 needs a wait state");
}

void Scoreboard::CheckSharedMemory(const Instruction& inst) const {
  if (!IsPending(loadIntoShared_)) return;
  const Op op = inst.info->op;
  // These use the Ds format but only move values between registers, so a pending load does not
  // matter to them.
  const bool exchangesLanes = op == Op::Swizzle || op == Op::Permute;
  if (inst.info->format == Format::Ds && !inst.isGlobal && !exchangesLanes) {
    Stop("shared memory is used before a wait covers the load into it");
  }
  if (op == Op::s_barrier) Stop("the other waves may not see the load into shared memory that no wait covers");
}

// Numbers start at 1, so a default ticket, with number 0, is never pending.
Scoreboard::Ticket Scoreboard::Issue(Queue queue) {
  const Ticket ticket{queue, ++issued_[queue]};
  // A wave stalls when a counter is full.
  if (queue != ScalarMemory) WaitUntil(queue, (queue == Export ? kWaitExp : kWaitVm).Max());
  return ticket;
}

void Scoreboard::WaitUntil(Queue queue, u32 outstanding) {
  // With 7 issued, 2 finished and 3 allowed outstanding, finished becomes 4 and tickets 5 to 7
  // stay pending. It never moves back.
  if (issued_[queue] - finished_[queue] > outstanding) finished_[queue] = issued_[queue] - outstanding;
}

void Scoreboard::Wait(u32 counts) {
  WaitUntil(VectorMemory, kWaitVm.Get(counts));
  WaitUntil(Export, kWaitExp.Get(counts));
  for (Queue queue : {Shared, GlobalShare, Message}) WaitUntil(queue, kWaitLgkm.Get(counts));
  // Scalar loads may finish out of order, so a count above 0 does not tell which have arrived.
  if (kWaitLgkm.Get(counts) == 0) WaitUntil(ScalarMemory, 0);
}

void Scoreboard::Loads(const Operand& operand, Ticket ticket) {
  Mark(sgprLoads_, operand, Operand::Kind::Sgpr, ticket);
  Mark(vgprLoads_, operand, Operand::Kind::Vgpr, ticket);
}

void Scoreboard::Holds(const Operand& operand, Ticket ticket) {
  Mark(vgprHolds_, operand, Operand::Kind::Vgpr, ticket);
}

void Scoreboard::RetireMemory(const Instruction& inst) {
  const Format format = inst.info->format;
  if (format == Format::Smem) return Loads(inst.dst, Issue(ScalarMemory));
  if (format == Format::Ds) {
    Loads(inst.dst, Issue(inst.isGlobal ? GlobalShare : Shared));
    // The data register is still being read, so overwriting it needs a wait on the export counter.
    if (inst.isGlobal) Holds(inst.data[0], Issue(Export));
    return;
  }
  Ticket ticket = Issue(VectorMemory);
  // A flat access may reach shared memory, so its data is there only once both counters say so.
  if (format == Format::Flat) ticket.sharedNumber = Issue(Shared).number;
  Loads(inst.dst, ticket);
  if (inst.toSharedMemory) loadIntoShared_ = ticket;
  if (!inst.data[0]) return;
  if (generation_ == Generation::Gen13) {
    Holds(inst.data[0], Issue(Export));
  } else if (inst.data[0].dwords > 2 && format != Format::Mimg) {
    Mark(vgprReadyForWrite_, inst.data[0], Operand::Kind::Vgpr, cycle_ + kStoreDataWaitStates);
  }
}

void Scoreboard::Retire(const Instruction& inst) {
  const OpInfo& info = *inst.info;
  // The clock moves first, so the marks below count from the next instruction. An s_nop with
  // immediate 4 adds 5.
  cycle_ += info.op == Op::s_nop ? 1 + Bits<0, 3>(inst.immediate) : 1;
  if (IsVectorAlu(info.format)) {
    if (!HasNewEncoding(generation_)) return;
    Mark(vgprReadyForCrossLane_, inst.dst, Operand::Kind::Vgpr, cycle_ + kCrossLaneWaitStates);
    Mark(sgprReadyForMemory_, inst.dst, Operand::Kind::Sgpr, cycle_ + kSgprToMemoryWaitStates);
    Mark(sgprReadyForMemory_, inst.maskOut, Operand::Kind::Sgpr, cycle_ + kSgprToMemoryWaitStates);
  } else if (info.format == Format::Exp) {
    const Ticket ticket = Issue(Export);
    for (const Operand& source : inst.src) Holds(source, ticket);
  } else if (info.format >= Format::Smem) {
    RetireMemory(inst);
  } else if (info.op == Op::s_waitcnt) {
    Wait(inst.immediate);
  } else if (info.op == Op::s_sendmsg) {
    Issue(Message);
  } else if (inst.dst && inst.dst.index == kM0) {
    m0ReadyForMessage_ = cycle_ + kM0WaitStates;
  } else {
    // Cycle 0 has always been reached, so a scalar write lifts the wait that a vector ALU write
    // left on the register.
    Mark(sgprReadyForMemory_, inst.dst, Operand::Kind::Sgpr, u64{0});
  }
}

}  // namespace qor::gpu
