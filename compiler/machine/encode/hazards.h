// The wait states that must pass between an instruction and certain later ones, which the hardware does not enforce.
#pragma once

#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/isa/encoder.h"

namespace qor::sc {

// What was done to a register, and in the comments what must wait for it.
enum class HazardWindow : u8 {
  LaneSgpr,    // Read from a lane. Scalar memory accesses, as a workaround.
  ValuVgpr,    // Cross-lane reads.
  ValuExec,    // Cross-lane reads.
  ValuSgpr,    // Vector memory accesses.
  M0,          // Messages and the global data share.
  InterpVgpr,  // Lane reads, as a workaround.
  HwRegister,  // Another write.
  StoreData,   // Wide data that a store is still reading. Any write.
  Barrier,     // Another barrier, as a workaround.
  Note,        // Another note of the same pair.
  LoopStart,   // Not a hazard: a loop header was entered, and its back edges have not been seen.
};

// Follows the code as it is emitted. What is pending at a branch goes with it to the target.
class SCHazardTracker final : public SCEncodeListener {
 public:
  explicit SCHazardTracker(const SCCfg& cfg);

  void Advance() override { ++clock_; }

  // For the instruction that was just emitted. Operands of a kind that the window does not hold are passed over.
  void Record(HazardWindow window, i32 first = 0, u32 count = 1);
  void Record(HazardWindow window, SCMachineSrcSlot slot);
  void RecordResults(const SCMachineInst& inst);

  // The wait states that the next instruction needs before it.
  u32 Needed(HazardWindow window, i32 first = 0, u32 count = 1);
  u32 NeededForSrc(HazardWindow window, SCMachineSrcSlot slot);
  u32 NeededForSrcs(HazardWindow window, const SCMachineInst& inst);
  u32 NeededForDsts(HazardWindow window, const SCMachineInst& inst);

  // The same for a branch. One that leads back must wait on behalf of code that has been emitted already; one with an
  // unknown target, given as null, must wait for everything.
  u32 NeededForBranch(const SCMachineBlock* target) const;

  void TakeBranch(const SCMachineBlock* target);
  void EndPath() { pending_.clear(); }
  void EnterBlock(const SCMachineBlock* block);

 private:
  static constexpr u32 kLongestWindow = 5;
  static constexpr u32 kNumWindows = ToUnderlying(HazardWindow::LoopStart) + 1;

  struct Entry {
    HazardWindow window;
    i32 first;
    u32 count;
    u32 time;

    bool Overlaps(const Entry& other) const {
      return window == other.window && first < other.first + i32(other.count) && other.first < first + i32(count);
    }
  };

  struct BlockState {
    explicit BlockState(SCArena& arena) : arriving(arena), earlyUses(arena) {}

    SCArenaVector<Entry> arriving;   // With the wait states that they have left.
    SCArenaVector<Entry> earlyUses;  // Of a loop header; with the wait states since its start.
    bool isEntered = false;
  };

  u32 DepthOf(HazardWindow window) const { return depths_[ToUnderlying(window)]; }
  u32 Remaining(const Entry& entry) const { return entry.time > clock_ ? entry.time - clock_ : 0; }

  std::array<u32, kNumWindows> depths_;
  SCArenaVector<Entry> pending_;  // With the time at which each is over.
  std::span<BlockState> blocks_;
  u32 clock_ = 0;
};

}  // namespace qor::sc
