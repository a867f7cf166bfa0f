// Dense numbers for the register values of the main function, and the per-block sets that a data flow over them fills.
#pragma once

#include "compiler/backend/reg_set.h"
#include "compiler/core/hash_table.h"
#include "compiler/machine/cfg/cfg.h"

namespace qor::sc {

struct SCBlockLiveRecord {
  SCRegSet liveIn;
  SCRegSet liveOut;
  SCRegSet defs;

  // The same along the secondary edges too. Null unless SCLiveRegisters::WholeWaveValues is there.
  SCRegSet* waveLiveIn = nullptr;
  SCRegSet* waveLiveOut = nullptr;
};

// Each dword has a number. First come the hardware registers, under their own numbers, then the values that leave their
// block, and last the others, which no block's sets can hold. Storage is in the pass arena. The blocks are those of one
// function, the main one unless told.
class SCLiveRegisters {
 public:
  enum class Mode { Vector, Scalar };  // M0 counts as a scalar value.

  SCLiveRegisters(const SCCfg& cfg, Mode mode, const SCFunctionRegion* function = nullptr);

  void Compute();

  bool IsTracked(const SCMachineOperand* operand) const;
  u32 NumberOf(const SCMachineOperand* operand) const;
  // The first number of the operand's dwords, if the blocks' sets can hold them.
  std::optional<u32> LiveNumberOf(const SCMachineOperand* operand) const;
  // The highest hardware register that an operand names; 0 if none does.
  u32 HighestFixedRegister() const { return maxFixed_; }
  u32 LiveUniverse() const { return maxFixed_ + 1 + globalDwords_; }
  u32 Universe() const { return universe_; }

  const SCMachineBlock::BlockVector& PostOrder() const { return postOrder_; }  // With the secondary edges.
  const SCMachineBlock::BlockVector& PlainPostOrder() const { return plainPostOrder_; }

  // Empty, for the caller to fill. Null unless some instruction writes VGPRs of inactive lanes.
  SCRegSet* WholeWaveValues() const { return wholeWaveValues_; }

  // The sets are empty, except that the hardware registers are live into the main function.
  SCBlockLiveRecord& AddBlock(const SCMachineBlock* block);
  SCBlockLiveRecord& RecordOf(const SCMachineBlock* block) const { return *blocks_.Get(block->Id()); }
  SCBlockLiveRecord* FindRecord(const SCMachineBlock* block) const { return blocks_.Get(block->Id()); }

 private:
  struct Value {
    u32 number = 0;
    bool isGlobal = false;
  };

  void CountValues(const SCMachineInst* inst);
  void NumberValues();

  const SCFunctionRegion& function_;
  SCArena& arena_;
  Mode mode_;
  SCHashMap<u32, SCBlockLiveRecord*> blocks_;
  SCHashMap<const SCMachineOperand*, Value> values_;
  SCMachineBlock::BlockVector postOrder_;
  SCMachineBlock::BlockVector plainPostOrder_;
  SCRegSet* wholeWaveValues_ = nullptr;
  u32 maxFixed_ = 0;  // The highest hardware register that is named, if hasFixed_.
  bool hasFixed_ = false;
  u32 globalDwords_ = 0;
  u32 universe_ = 0;
};

// Walks the phis that a block's only outgoing edge feeds. Seeking them in order takes constant time for each.
class SCPhiCursor {
 public:
  void Seek(SCMachineBlock* block, u32 index);

  u32 PhiCount() const { return phiCount_; }
  SCMachineInst* Phi() const { return phi_; }  // Null past the last.
  SCMachineSrcSlot IncomingValue() const { return phi_->GetSrcSlot(column_); }

 private:
  const SCMachineBlock* block_ = nullptr;
  SCMachineInst* phi_ = nullptr;
  u32 phiCount_ = 0;
  u32 column_ = 0;
  u32 index_ = 0;
};

struct ControllingIf {
  SCMachineBlock* header = nullptr;  // Null if no if is around the block.
  bool isElseArm = false;
};
ControllingIf FindControllingIf(const SCMachineBlock* block);

}  // namespace qor::sc
