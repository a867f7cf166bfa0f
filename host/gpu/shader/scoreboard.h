// Tracks the operations that a wave has started but not waited for, and the wait states that the hardware leaves to
// the program. Operations take effect at once here, so this is what makes a missing wait visible.
#pragma once

#include <array>

#include "host/gpu/isa/instruction.h"

namespace qor::gpu {

class Scoreboard {
 public:
  explicit Scoreboard(Generation generation) : generation_(generation) {}

  // Stop the GPU if the register may not be touched now.
  void CheckSgpr(u32 index) const;
  void CheckVgprRead(u32 index) const;
  void CheckVgprWrite(u32 index, bool byVectorLoad) const;
  void CheckWaitStates(const Instruction& inst) const;
  // A load into shared memory must have arrived before the wave touches shared memory or meets the other waves.
  void CheckSharedMemory(const Instruction& inst) const;

  // Records an instruction that has been executed.
  void Retire(const Instruction& inst);

 private:
  // Operations finish in order within a queue, apart from scalar memory. The last four share the lgkm counter.
  enum Queue : u8 { VectorMemory, Export, Shared, GlobalShare, Message, ScalarMemory, kQueueCount };
  struct Ticket {
    Queue queue = VectorMemory;
    u32 number = 0;
    u32 sharedNumber = 0;  // of a flat access, which also counts as a shared-memory one
  };

  bool IsPending(Ticket ticket) const {
    return ticket.number > finished_[ticket.queue] || ticket.sharedNumber > finished_[Shared];
  }
  Ticket Issue(Queue queue);
  void WaitUntil(Queue queue, u32 outstanding);
  void Wait(u32 counts);
  void Loads(const Operand& operand, Ticket ticket);
  void Holds(const Operand& operand, Ticket ticket);
  void RetireMemory(const Instruction& inst);

  Generation generation_;
  std::array<u32, kQueueCount> issued_ = {};
  std::array<u32, kQueueCount> finished_ = {};
  std::array<Ticket, kScalarFileSize> sgprLoads_;
  std::array<Ticket, 256> vgprLoads_;
  std::array<Ticket, 256> vgprHolds_;
  Ticket loadIntoShared_;

  // The cycles from which a register may be used in each of the ways that need wait states.
  u64 cycle_ = 0;
  u64 m0ReadyForMessage_ = 0;
  std::array<u64, kScalarFileSize> sgprReadyForMemory_ = {};
  std::array<u64, 256> vgprReadyForCrossLane_ = {};
  std::array<u64, 256> vgprReadyForWrite_ = {};
};

}  // namespace qor::gpu
