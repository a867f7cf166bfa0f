// What scratch-array promotion learns before it decides: which segments only see accesses it can rewrite, where M0
// and VCC are live, and what the shader's instructions cost per unit, with and without the latency of its scratch
// loads.
#include <array>

#include "common/wave_timing.h"
#include "compiler/backend/passes/scratch_promotion_pass.h"
#include "compiler/machine/cfg/block_order.h"

namespace qor::sc {
namespace {

using Op = MachineOp;
using Kind = OperandKind;

constexpr std::array<u32, 8> kDepthWeights = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
// The estimate's own figures, in the units of the cost column of the opcode table: how long after its issue the result
// of a vector-memory load, or of an LDS or GDS access, is ready, and what a transfer of control costs beyond its issue.
constexpr u32 kVectorMemoryLoadLatency = 80;
constexpr u32 kLdsLatency = 5;
constexpr u32 kGdsLatency = 12;
constexpr u32 kControlTransferCost = 4;
constexpr u32 kScalarOffsetCost = 4;
// A per-lane index past a select chain becomes an indexed move repeated once for each distinct index in the wave, this
// many instructions a round, at every access. Lanes that share an index share a round, and lanes leave loops, so that
// the rounds taken stay below the elements; beyond this many elements they still cost more than the scratch access.
constexpr u32 kIndexedMoveRoundInstructions = 9;
constexpr u32 kMaxPerLaneIndexedElements = 16;

u32 DepthWeight(const SCMachineBlock* block) { return kDepthWeights[std::min<u32>(block->GetLoopDepth(), 7)]; }

// What one access through a per-lane index costs a wave in issue cycles once its array is in registers. A select chain
// compares the index with every element: a load starts from the first element and selects each further one, a store
// selects every element. Past the chain's limit every distinct index in the wave takes a round of indexed moves.
// Outside loops the price assumes as many rounds as the array has elements; inside one, the lanes still in the loop
// mostly step through the array together (a count that they share, which some of them leave early), and it assumes one.
u32 PerLaneRegisterAccessCycles(u32 elements, u32 selectChainLimit, bool isLoad, bool inLoop) {
  const u32 rounds = inLoop ? 1 : elements;
  const u32 instructions = elements > selectChainLimit ? rounds * kIndexedMoveRoundInstructions
                           : isLoad                    ? 2 * elements - 1
                                                       : 2 * elements;
  return instructions * wave_timing::kIssuePeriod;
}

// What the same access costs in scratch memory when nothing hides its latency: its issue and its trip to memory.
u32 ScratchAccessCycles(u32 bytes) {
  return wave_timing::kIssuePeriod + wave_timing::VectorMemoryLatency((bytes + 3) / 4);
}

bool IsM0(const SCMachineOperand* operand) { return operand && operand->IsM0(); }
bool IsScratchToken(const SCMachineOperand* operand) { return operand && operand->kind == Kind::ScratchToken; }

bool WritesM0(const SCMachineInst* inst) { return std::ranges::any_of(inst->Dsts(), IsM0); }
bool ReadsM0(const SCMachineInst* inst) {
  return std::ranges::any_of(inst->Srcs(), [](const SCMachineSrcSlot& slot) { return IsM0(slot.operand); });
}

// The instructions whose use of a token the pass cannot follow.
bool IsOpaqueToTokens(const SCMachineInst* inst) {
  return inst->Is(Op::Call, Op::Fence, Op::Ret, Op::RetValues, Op::TermOpnd, Op::STrap);
}

bool IsTokenJoin(const SCMachineInst* inst) { return inst->Is(Op::InitOpnd, Op::MemMerge, Op::Merge, Op::Phi); }

template <typename ReadsReg, typename WritesReg>
bool IsLiveAfter(const SCMachineInst* inst, ReadsReg reads, WritesReg writes, bool SCScratchBlockInfo::*liveIn) {
  for (const SCMachineInst* next = inst->Next(); next; next = next->Next()) {
    if (reads(next)) return true;
    if (writes(next)) return false;
  }
  const SCMachineBlock* const block = inst->Block();
  for (const SCMachineBlock::BlockVector* edges : {&block->succs, &block->secondarySuccs}) {
    for (const SCMachineBlock* succ : *edges) {
      const SCScratchBlockInfo* const info = succ ? SCScratchArrayPromotion::BlockInfoOf(succ) : nullptr;
      if (info && info->*liveIn) return true;
    }
  }
  return false;
}

// Over the ordinary and the secondary successors.
void LiveOut(const SCMachineBlock* block, bool& vcc, bool& m0) {
  for (const SCMachineBlock::BlockVector* edges : {&block->succs, &block->secondarySuccs}) {
    for (const SCMachineBlock* succ : *edges) {
      if (const SCScratchBlockInfo* info = succ ? SCScratchArrayPromotion::BlockInfoOf(succ) : nullptr) {
        vcc |= info->vccLiveIn;
        m0 |= info->m0LiveIn;
      }
    }
  }
}

}  // namespace

double BlockWeight(const SCMachineBlock* block) {
  const i32 depth = block->region ? i32(block->GetLoopDepth()) : 0;
  double weight = 1.0, square = 10.0;
  for (u32 bits = u32(std::abs(depth)); bits != 0; bits >>= 1, square *= square) {
    if (bits & 1) weight *= square;
  }
  return depth < 0 ? 1.0 / weight : weight;
}

void SCScratchArrayPromotion::Record(SCMachineInst* inst, SCScratchCandidate* candidate) {
  inst->passData = compiler.PassArena().New<SCScratchAccessRecord>(SCScratchAccessRecord{candidate});
  accesses.push_back(inst);
}

void SCScratchArrayPromotion::RejectAccess(SCMachineInst* inst, const SCMachineOperand* token) {
  SCScratchCandidate* const candidate = GetCandidate(u32(token->reg));
  Record(inst, candidate);
  candidate->promotable = false;
}

void SCScratchArrayPromotion::AnalyseAccess(SCMachineInst* inst, const SCMachineOperand* token, bool isLoad) {
  SCScratchCandidate* const candidate = GetCandidate(u32(token->reg));
  Record(inst, candidate);
  if (inst->IsScalar()) {
    candidate->promotable = false;
    return;
  }
  const SCMachineInstBuffer& buffer = inst->Cast<SCMachineInstBuffer>();
  const u32 size = isLoad ? inst->Info().bytesLoaded : inst->Info().bytesStored;
  const u32 weight = DepthWeight(inst->Block());
  if (buffer.offen && !inst->IsSrcImmediate(0)) {
    candidate->dynamicWeight += weight;
    anyDynamicIndex = true;
    const SCMachineInst* const def = inst->GetSrcDef(0);
    const bool isUniform = def && def->Is(Op::VMovB32) && inst->GetSrc(0) && def->IsSrcSgpr(0);
    (isUniform ? noIndexUniform : allIndicesUniform) = false;
    candidate->indexedPerLane |= !isUniform;
    if (!isUniform) {
      const u32 elements = std::max(candidate->dwords >> ElementShift(inst), 1u);
      if (elements > kMaxPerLaneIndexedElements) candidate->promotable = false;
      const bool inLoop = inst->Block()->GetLoopDepth() > 0;
      candidate->perLaneRegisterCycles +=
          u64{weight} * PerLaneRegisterAccessCycles(elements, selectChainLimit, isLoad, inLoop);
      candidate->perLaneScratchCycles += u64{weight} * ScratchAccessCycles(size);
    }
  } else {
    candidate->staticWeight += weight;
    const u32 end = buffer.offset + (buffer.offen ? inst->GetSrc(0)->Imm32() : 0) + size;
    candidate->highestByte = std::max(candidate->highestByte, end);
  }
  // A register of the tuple holds one aligned dword.
  const u32 constantPart = buffer.offset + (buffer.offen && inst->IsSrcImmediate(0) ? inst->GetSrc(0)->Imm32() : 0);
  if (size != 4 || constantPart % 4 != 0) candidate->promotable = false;
  if (buffer.offset < candidate->segmentOffset * 4 ||
      buffer.offset >= (candidate->segmentOffset + candidate->dwords) * 4) {
    candidate->promotable = false;
  }
}

bool SCScratchArrayPromotion::IsVccLiveAfter(const SCMachineInst* inst) const {
  return IsLiveAfter(
      inst, [](const SCMachineInst* i) { return i->ReadsVcc(); }, [](const SCMachineInst* i) { return i->WritesVcc(); },
      &SCScratchBlockInfo::vccLiveIn);
}

bool SCScratchArrayPromotion::IsM0LiveAfter(const SCMachineInst* inst) const {
  return IsLiveAfter(inst, ReadsM0, WritesM0, &SCScratchBlockInfo::m0LiveIn);
}

// Backwards over the post-order; a loop header whose live-in sets change sends the walk back to its footer.
void SCScratchArrayPromotion::ComputeLiveness() {
  for (u32 i = 0; i < order.size();) {
    SCMachineBlock* const block = order[i];
    SCScratchBlockInfo& info = *BlockInfoOf(block);
    bool vcc = false, m0 = false;
    LiveOut(block, vcc, m0);
    for (const SCMachineInst* inst = block->GetLastInst(); inst; inst = inst->Prev()) {
      if (WritesM0(inst)) m0Seen = true, m0 = false;
      if (inst->WritesVcc()) vcc = false;
      if (ReadsM0(inst)) m0Seen = true, m0 = true;
      if (inst->ReadsVcc()) vcc = true;
    }
    u32 next = i + 1;
    SCLoopRegion* const loop = block->region ? block->region->As<SCLoopRegion>() : nullptr;
    if (loop && loop->header == block && loop->footer && BlockInfoOf(loop->footer) &&
        (info.visits == 0 || vcc != info.vccLiveIn || m0 != info.m0LiveIn)) {
      next = BlockInfoOf(loop->footer)->order;
    }
    info.vccLiveIn = vcc;
    info.m0LiveIn = m0;
    ++info.visits;
    i = next;
  }
}

void SCScratchArrayPromotion::AnalyseBlock(SCMachineBlock* block) {
  struct Ready {
    u32 at = 0, withoutScratch = 0;
  };
  std::array<Ready, kReadyTableSize> ready{};
  const auto forEachVgpr = [](i32 first, u32 dwords, auto visit) {
    for (u32 r = u32(std::max(first, 0)); r < std::min<u32>(u32(first) + dwords, kReadyTableSize); ++r) visit(r);
  };

  SCScratchBlockInfo& info = *BlockInfoOf(block);
  const double weight = BlockWeight(block);
  bool vccOut = false, m0Out = false;
  LiveOut(block, vccOut, m0Out);

  u32 timeline = 0, withoutScratch = 0;
  for (SCMachineInst* inst : block->Insts()) {
    inst->passData = nullptr;
    bool hidden = false;
    for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) {
      const SCMachineSrcSlot slot = inst->GetSrcSlot(i);
      if (!slot.operand) continue;
      if (IsScratchToken(slot.operand) && inst->IsLoad()) {
        if (!inst->IsBuffer()) {
          RejectAccess(inst, slot.operand);
          break;
        }
        AnalyseLoad(inst, slot.operand);
        const SCMachineInstBuffer& buffer = inst->Cast<SCMachineInstBuffer>();
        if (!buffer.idxen && !buffer.offen) hidden = true;
        if (!inst->IsSrcVgpr(0)) {
          hidden = true;
          if (inst->IsSrcSgpr(1)) withoutScratch += kScalarOffsetCost;
        }
        break;
      }
      if (IsScratchToken(slot.operand)) {
        if (IsOpaqueToTokens(inst)) RejectAccess(inst, slot.operand);
        continue;
      }
      if (slot.operand->kind == Kind::Vgpr && !inst->Has(MachineInstFlag::Elidable)) {
        forEachVgpr(slot.FirstReg(), slot.Dwords(), [&](u32 r) {
          timeline = std::max(timeline, ready[r].at);
          withoutScratch = std::max(withoutScratch, ready[r].withoutScratch);
        });
      }
    }
    for (const SCMachineOperand* dst : inst->Dsts()) {
      if (!IsScratchToken(dst)) continue;
      if (inst->IsStore()) {
        inst->IsBuffer() ? AnalyseStore(inst, dst) : RejectAccess(inst, dst);
      } else if (inst->IsAtomic() || IsOpaqueToTokens(inst)) {
        RejectAccess(inst, dst);
      } else if (IsTokenJoin(inst)) {
        Record(inst, GetCandidate(u32(dst->reg)));
      }
    }
    if (vccOut && inst->WritesVcc()) info.vccWriter = inst;
    if (m0Out && WritesM0(inst)) info.m0Writer = inst;

    const u32 cost = inst->Is(Op::MemMerge, Op::Merge, Op::Phi) ? 0 : inst->Info().cost;
    const double weighted = cost * weight;
    totalCycles += weighted;
    timeline += cost;
    if (!hidden) withoutScratch += cost;
    if (!inst->IsValu() && !(inst->IsBuffer() && FindSrcScratchToken(inst))) {
      otherCycles += weighted + (inst->IsControlTransfer() ? kControlTransferCost * weight : 0);
    }

    const SCMachineOperand* const result = inst->GetDst();
    const bool loadsVgprs = inst->IsLoad() && result && result->kind == Kind::Vgpr;
    if (inst->IsScalarMemory()) {
      smemCycles += weighted;
    } else if (inst->IsVectorMemory()) {
      vmemCycles += weighted;
      if (loadsVgprs) {
        forEachVgpr(result->reg, result->Dwords(), [&](u32 r) {
          ready[r] = {timeline + kVectorMemoryLoadLatency, hidden ? 0 : withoutScratch + kVectorMemoryLoadLatency};
        });
      }
    } else if (inst->IsDs() && result && result->kind == Kind::Vgpr) {
      const u32 latency = inst->Cast<SCMachineInstDs>().gds ? kGdsLatency : kLdsLatency;
      forEachVgpr(result->reg, result->Dwords(), [&](u32 r) {
        ready[r] = {timeline + latency, withoutScratch + latency};
      });
    }
  }
  if (withoutScratch < timeline) savedCycles += (timeline - withoutScratch) * weight;

  if ((vccOut || m0Out) && !block->IsMainEntry() && block->Idom()) {
    if (const SCScratchBlockInfo* dom = BlockInfoOf(block->Idom())) {
      if (vccOut && !info.vccWriter) info.vccWriter = dom->vccWriter;
      if (m0Out && !info.m0Writer) info.m0Writer = dom->m0Writer;
    }
  }
}

bool SCScratchArrayPromotion::FindScratchTokens() {
  for (SCMachineBlock* block : cfg.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      if (FindSrcScratchToken(inst) || FindDstScratchToken(inst)) return true;
      inst->passData = nullptr;
    }
  }
  return false;
}

void SCScratchArrayPromotion::Analyse() {
  CollectRegionsPostOrder(EdgeSet::WithSecondary, cfg, order);
  for (u32 i = 0; i < order.size(); ++i) {
    order[i]->passData = compiler.PassArena().New<SCScratchBlockInfo>(SCScratchBlockInfo{.order = i});
  }
  ComputeLiveness();
  for (u32 j = order.size(); j-- > 0;) AnalyseBlock(order[j]);
}

SCMachineOperand* FindSrcScratchToken(const SCMachineInst* inst) {
  for (const SCMachineSrcSlot& slot : inst->Srcs()) {
    if (IsScratchToken(slot.operand)) return slot.operand;
  }
  return nullptr;
}

SCMachineOperand* FindDstScratchToken(const SCMachineInst* inst) {
  for (SCMachineOperand* dst : inst->Dsts()) {
    if (IsScratchToken(dst)) return dst;
  }
  return nullptr;
}

}  // namespace qor::sc
