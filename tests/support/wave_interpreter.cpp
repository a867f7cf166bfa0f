// The opcodes of the wave interpreter, and its checks on the way that the wave takes.
#include "tests/support/wave_interpreter.h"

#include "compiler/machine/ir/printer.h"

namespace qor::test {
namespace {

using namespace sc;
using enum MachineOp;

constexpr u32 kMaxBlocksRun = 200000;
constexpr u64 kBranchTargetAddress = 0xBAD0BAD0BAD0BAD0;

bool Holds(SCCompareCond condition, u64 a, u64 b) {
  switch (condition) {
    case SCCompareCond::Eq: return a == b;
    case SCCompareCond::Ne: return a != b;
    case SCCompareCond::Gt: return a > b;
    case SCCompareCond::Ge: return a >= b;
    case SCCompareCond::Lt: return a < b;
    default: return a <= b;
  }
}

bool IsScratchAccess(const SCMachineInst* inst) {
  return inst->IsBuffer() && inst->Cast<SCMachineInstBuffer>().scratchAccess;
}

// The allocator's moves and spill code may stand where no lane gets.
bool NeedsLanes(const SCMachineInst* inst) {
  // Only a move or XOR into a VGPR passes as a phi move. VReadlaneB32 and VWritelaneB32 name their
  // lane in an operand, so they work with exec at zero.
  const bool mayBePhiMove = inst->Is(VMovB32, VMovB64, VXorB32) && inst->GetDstKind() == OperandKind::Vgpr;
  return inst->IsVector() && !mayBePhiMove && !inst->Is(VReadlaneB32, VWritelaneB32) && !IsScratchAccess(inst);
}

// Folds each group of four bits onto its lowest and multiplies by 15 to fill the group: 0x20
// becomes 0x10, then 0xF0. Groups hold 0 or 1 before the multiplication, so nothing carries over.
u64 WholeQuads(u64 mask) { return ((mask | mask >> 1 | mask >> 2 | mask >> 3) & 0x1111111111111111) * 15; }

}  // namespace

WaveInterpreter::Lanes& WaveInterpreter::Register(const SCMachineOperand* operand, u32 dword) {
  if (operand->IsVirtual()) return virtualDwords_[{operand, dword}];
  // Keyed by kind and number, so separate operand objects that name one hardware register share
  // its lanes, and the upper dword of a pair is the next register.
  return hardwareRegisters_[{operand->kind, u32(operand->reg) + dword}];
}

u64 WaveInterpreter::Read(const SCMachineInst* inst, u32 index, u32 lane) {
  const SCMachineSrcSlot slot = inst->GetSrcSlot(index);
  const auto dword = [&](u32 i) {
    return Register(slot.operand, slot.offset / 4 + i)[slot.operand->IsVgpr() ? lane : 0];
  };
  switch (slot.operand->kind) {
    case OperandKind::Immediate: return slot.operand->value;
    // The offset is in bytes: 4 shifts by 32 and yields the upper half of the mask.
    case OperandKind::Exec: return exec >> 8 * slot.offset;
    case OperandKind::LiveMask: return liveMask;
    default: return dword(0) | (slot.size > 4 ? dword(1) << 32 : 0);
  }
}

void WaveInterpreter::Write(const SCMachineOperand* dst, u32 lane, u64 value) {
  // Cutting to 32 bits here makes the additions wrap: 0xFFFFFFFF + 1 stores 0 in a destination of
  // 4 bytes.
  Register(dst, 0)[lane] = u32(value);
  if (dst->size > 4) Register(dst, 1)[lane] = value >> 32;
}

u64& WaveInterpreter::Scratch(const SCMachineInst* inst, u32 lane) {
  const SCMachineInstBuffer& access = inst->Cast<SCMachineInstBuffer>();
  // Each lane has its own cell at an offset, so lanes that spill to the same offset do not
  // overwrite each other.
  return scratch_[access.offset + (access.offen ? u32(Read(inst, 0, lane)) : 0)][lane];
}

// Of single dwords.
void WaveInterpreter::ExecuteMerge(const SCMachineInst* merge) {
  const SCMachineOperand* const dst = merge->GetDst();
  // Source i becomes dword i of the destination; a destination that is a hardware register gets
  // nothing.
  for (u32 i = 0; dst->IsVirtual() && i < merge->GetNumSrcSlots(); ++i) {
    for (u32 lane = 0; lane < kLanes; ++lane) {
      if (!dst->IsVgpr() || (exec >> lane & 1)) Register(dst, i)[lane] = Read(merge, i, lane);
    }
  }
}

void WaveInterpreter::WriteScalar(const SCMachineOperand* dst, u64 value) {
  switch (dst->kind) {
    case OperandKind::Exec: exec = value; break;
    case OperandKind::Vcc: vcc_ = value; break;
    case OperandKind::Scc: scc_ = value != 0; break;
    case OperandKind::LiveMask: liveMask = value; break;
    default: Write(dst, 0, value);
  }
}

void WaveInterpreter::CopyPhis(const SCMachineBlock* block) {
  // All phis are read before the first is written, so two that swap, x from y and y from x, both
  // get the old values.
  std::vector<std::tuple<const SCMachineOperand*, u32, u64>> writes;
  for (const SCMachineBlock* succ : block->succs) {
    const u32 index = u32(std::find(succ->preds.begin(), succ->preds.end(), block) - succ->preds.begin());
    for (const SCMachineInst* phi = succ->GetFirstInst(); phi && phi->IsPhi(); phi = phi->Next()) {
      // A VGPR phi copies the lanes of exec, a scalar one lane 0 alone, and a phi on a hardware
      // register none.
      const u64 lanes = !phi->GetDst()->IsVirtual() ? 0 : phi->GetDst()->IsVgpr() ? exec : 1;
      for (u32 lane = 0; lane < kLanes; ++lane) {
        if (lanes >> lane & 1) writes.emplace_back(phi->GetDst(), lane, Read(phi, index, lane));
      }
    }
  }
  for (const auto& [dst, lane, value] : writes) Write(dst, lane, value);
}

bool WaveInterpreter::ExecuteVector(const SCMachineInst* inst) {
  if (inst->Is(VReadfirstlaneB32)) {
    // With no lane on, countr_zero gives 64 and the remainder brings that to lane 0.
    WriteScalar(inst->GetDst(), Read(inst, 0, u32(std::countr_zero(exec)) % kLanes));
    return true;
  }
  if (inst->Is(VReadlaneB32, VWritelaneB32)) {
    const u32 lane = u32(Read(inst, 1));
    Write(inst->GetDst(), inst->Is(VWritelaneB32) ? lane : 0, Read(inst, 0, lane));
    return true;
  }
  u64 mask = 0;
  for (u32 lane = 0; lane < kLanes; ++lane) {
    if (!(exec >> lane & 1)) continue;
    const auto src = [&](u32 index) { return Read(inst, index, lane); };
    const auto write = [&](u64 value) { Write(inst->GetDst(), lane, value); };
    switch (inst->Opcode()) {
      case VMovB32:
      case VMovB64: write(src(0)); break;
      case VXorB32: write(src(0) ^ src(1)); break;
      // Whatever the address, one counter serves: from 10, lanes 0 and 1 that each add 1 receive
      // 10 and 11 and leave 12.
      case BufferAtomicU32: write(std::exchange(counter_, counter_ + u32(src(2)))); break;
      case VAddU32: write(src(0) + src(1)); break;
      case VAndB32: write(src(0) & src(1)); break;
      case VBfeU32: write(src(0) >> src(1) & ((1u << src(2)) - 1)); break;
      case VMadU32U24: write((src(0) & 0xFFFFFF) * (src(1) & 0xFFFFFF) + src(2)); break;
      case VCndmaskB32: write(src(src(0) >> lane & 1 ? 2 : 1)); break;
      case VCmpU32: mask |= u64{Holds(inst->GetCondition(), src(0), src(1))} << lane; break;
      case BufferLoadDword: write(Scratch(inst, lane)); break;
      case BufferStoreDword:
        IsScratchAccess(inst) ? void(Scratch(inst, lane) = src(2)) : stored[lane].push_back(u32(src(2)));
        break;
      default: return false;
    }
  }
  if (inst->IsCompare()) WriteScalar(inst->GetDst(), mask);
  return true;
}

bool WaveInterpreter::Execute(const SCMachineInst* inst) {
  if (inst->IsVector()) return ExecuteVector(inst);
  const auto src = [&](u32 index) { return Read(inst, index); };
  const auto write = [&](u64 value) { WriteScalar(inst->GetDst(), value); };
  switch (inst->Opcode()) {
    case SMovB32:
    case SMovB64: write(src(0)); break;
    case SAddU32: write(src(0) + src(1)); break;
    case SXorB32: write(src(0) ^ src(1)); break;
    case SLoadDwordx: break;
    case SBufferLoadDwordx: write(scalarScratch_[u32(src(1))]); break;
    case SBufferStoreDwordx: scalarScratch_[u32(src(1))] = u32(src(3)); break;
    case SDcacheWb:
    case Note:
    case Undefined: break;
    case Merge: ExecuteMerge(inst); break;
    case SNotB64: write(~src(0)); break;
    case SAndB64: write(src(0) & src(1)); break;
    case SAndn2B64: write(src(0) & ~src(1)); break;
    case SWqmB64: write(WholeQuads(src(0))); break;
    case SCmpU32: write(Holds(inst->GetCondition(), src(0), src(1))); break;
    case SBitcmp0B32: write(!(src(0) >> src(1) & 1)); break;
    case SBitcmp1B32: write(src(0) >> src(1) & 1); break;
    // The destination receives exec as it was: 0xF with a source of 0x3 saves 0xF and leaves 0x3.
    case SAndSaveexecB64: write(std::exchange(exec, exec & src(0))); break;
    case Killnz:
      liveMask &= ~src(0);
      if (inst->GetDstKind(1) == OperandKind::Exec) exec &= liveMask;
      break;
    // Branches do nothing here; Run asks IsTaken once the block's phis are copied.
    default: return inst->IsEntryPseudo() || inst->IsBranch() || inst->IsEndProgram();
  }
  return true;
}

bool WaveInterpreter::IsTaken(const SCMachineInst* branch) {
  switch (branch->Opcode()) {
    case SCbranchExecz: return exec == 0;
    case SCbranchExecnz: return exec != 0;
    case SCbranchScc0: return !scc_;
    case SCbranchScc1: return scc_;
    case SCbranchVccz: return vcc_ == 0;
    case SCbranchVccnz: return vcc_ != 0;
    case Break:
    case Continue:
      // Takes the lanes now on out of the mask in source 1, and jumps when none remain: without a
      // source 3, 0xF with exec 0x3 leaves 0xC and falls through, and a later exec of 0xC leaves 0
      // and jumps. Each call changes the mask, so it must run once per branch.
      WriteScalar(branch->GetSrc(1), Read(branch, 1) & (branch->GetSrc(3) ? Read(branch, 3) : ~u64{0}) & ~exec);
      return Read(branch, 1) == 0;
    default: return true;
  }
}

std::string WaveInterpreter::Run(const SCCfg& cfg) {
  SCMachineBlock* block = cfg.MainEntry();
  for (u32 count = 0; count < kMaxBlocksRun; ++count) {
    bool restricted = false;
    for (const SCMachineInst* inst : block->Insts()) {
      if (NeedsLanes(inst) && exec == 0 && !restricted && !mayRunWithoutLanes) {
        return "runs without lanes: " + PrintMachineInst(inst);
      }
      if (!Execute(inst)) return "cannot run " + PrintMachineInst(inst);
      if (inst->IsEndProgram() || (inst->IsKill() && liveMask == 0)) return {};
      // After SAndSaveexecB64 exec may be zero with no branch round the code, so the lane check
      // rests until another instruction writes exec or the block ends.
      restricted = inst->Is(SAndSaveexecB64) || (restricted && inst->GetDstKind() != OperandKind::Exec);
    }
    // Comes before IsTaken, which for Break and Continue rewrites a mask that a phi may read.
    CopyPhis(block);
    const SCMachineInst* const branch = block->GetBranch();
    if (branch && branch->GetDstKind() == OperandKind::Sgpr) WriteScalar(branch->GetDst(), kBranchTargetAddress);
    SCMachineBlock* next = branch && IsTaken(branch) ? branch->GetSrc(0)->block : block->Next();
    const auto isEdge = [&](SCMachineBlock* to) {
      return block->succs.Contains(to) || block->secondarySuccs.Contains(to);
    };
    // Empty blocks are passed over: if B1 falls into an empty B2 and only B3 is its successor,
    // next becomes B3. When no edge turns up, next stays and the check after the loop reports it.
    for (SCMachineBlock* passed = next; !isEdge(next) && passed && !passed->GetFirstInst();) {
      if (isEdge(passed = passed->Next())) next = passed;
    }
    if (!isEdge(next)) {
      return "B" + std::to_string(block->Id()) + " is left along no edge";
    }
    block = next;
  }
  // Reached after kMaxBlocksRun blocks, which keeps an endless loop from hanging the test.
  return "does not end";
}

}  // namespace qor::test
