// The spill slots that are reloaded most often move from scratch memory into the LDS that the client grants for
// spilling. Each lane's dword of slot i lies at offset_i + 4 * (the lane's thread index in its group), so slot i takes
// 4 bytes for every thread of the group.
#include "common/bits.h"
#include "compiler/backend/regalloc/spill/emitter.h"
#include "compiler/backend/regalloc/spill/spill.h"
#include "compiler/core/sort.h"
#include "compiler/machine/cfg/function_interface.h"
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

class LdsSlotMover {
 public:
  explicit LdsSlotMover(SCLatePass& pass)
      : pass_(pass), isa_(pass.compiler.Isa()), offsets_(pass.arena), functions_(pass.arena) {}

  void Run() {
    const u32 count = SlotsThatFit();
    if (count == 0) return;
    const SCHashSet<SCSpillSlotKey> early = SlotsUsedBeforeTheBase();
    SCArenaVector<std::pair<SCSpillSlotKey, u32>> hottest(pass_.arena);
    for (const auto& [key, reloads] : pass_.slotReloads) {
      if (!early.Contains(key)) hottest.emplace_back(key, reloads);
    }
    SCStableSort(pass_.arena, hottest, [](const auto& a, const auto& b) { return a.second > b.second; });

    SCShaderResultBuilder& builder = pass_.compiler.Builder();
    u32 offset = AlignUp(builder.sharedMemoryBytes, 4u);
    for (u32 i = 0; i < std::min(count, hottest.size()); ++i) {
      offsets_.Insert(hottest[i].first, offset);
      offset += 4 * Threads();
    }
    builder.sharedMemoryBytes = offset;
    for (SCMachineBlock* block : pass_.cfg.Blocks()) {
      // Every called function learns where the slots lie, whether or not one of its own moved.
      AddressOf(block->region->Enclosing<SCFunctionRegion>());
      MoveAccesses(block);
    }
  }

 private:
  struct FunctionState {
    SCMachineOperand* address = nullptr;
    SCMachineInst* limit = nullptr;
    SCMachineInst* token = nullptr;
  };

  // Spill code of the main function that runs before its entry has computed the address.
  SCHashSet<SCSpillSlotKey> SlotsUsedBeforeTheBase() const {
    SCHashSet<SCSpillSlotKey> early(pass_.arena);
    const SCMachineInst* const base = pass_.cfg.ldsSpillBase->GetSrcDef(0);
    const SCFunctionRegion* const main = pass_.cfg.MainFunction();
    for (const SCMachineInst* inst = base->Block()->GetFirstInst(); inst && inst != base; inst = inst->Next()) {
      if (IsScratchSpillAccess(inst)) early.Insert({main->interface->number, LateInfo(inst).spillRecord->slot});
    }
    return early;
  }

  u32 Threads() const {
    const u32 threads = pass_.cfg.groupThreadCount;
    constexpr u32 kMaxThreads = SCIsaGeneration::kMaxThreadsPerGroup;
    return threads == 0 || threads > kMaxThreads ? kMaxThreads : threads;
  }

  u32 SlotsThatFit() const {
    if (pass_.slotReloads.empty() || !pass_.cfg.ldsSpillBase) return 0;
    const u32 available = isa_.GetLdsBytesPerComputeUnit();
    const u32 used = pass_.compiler.Builder().sharedMemoryBytes;
    const u32 wanted =
        std::min(4 * pass_.compiler.Chip().tuning.ldsSpillDwords, available > used ? available - used : 0);
    return wanted / (4 * Threads());
  }

  // The main function has the base itself; a called one finds it in the same register.
  FunctionState& AddressOf(SCFunctionRegion* function) {
    FunctionState& state = functions_[function];
    if (state.address) return state;
    SCMachineOperand* const base = pass_.cfg.ldsSpillBase->GetSrc(0);
    if (function->isMain) {
      state.address = base;
      return state;
    }
    SCMachineBlock* const entry = function->header;
    MachineBuilder front =
        entry->GetFirstInst() ? MachineBuilder::Before(entry->GetFirstInst()) : MachineBuilder::AtEnd(entry);
    SCMachineInst* const input = front.EmitTo(MachineReg::Vgpr(base->reg), Op::InitOpnd);
    input->Cast<SCMachineInstInitValue>().inputKind = ToUnderlying(LinkageInput::LdsSpillAddress);
    SCLateInstInfo::Create(input);
    state.address = input->GetDst();
    return state;
  }

  // The reads order themselves after the entry's LDS token, the last one where it has several.
  static SCMachineInst* FindOrMakeToken(SCMachineBlock* entry) {
    for (SCMachineInst* inst = entry->GetLastInst(); inst; inst = inst->Prev()) {
      if (inst->Is(Op::InitOpnd) && inst->GetDst() && inst->GetDst()->kind == OperandKind::LdsToken) return inst;
    }
    SCMachineInst* const token =
        MachineBuilder::AfterEntryPseudos(entry).EmitTo(MachineReg::Of(OperandKind::LdsToken), Op::InitOpnd);
    SCLateInstInfo::Create(token);
    return token;
  }

  // M0 bounds the accesses by the size of the LDS. The entry block's move of that size serves them if it has one.
  SCMachineInst* FindOrMakeLimit(SCMachineBlock* entry) const {
    const u32 size = isa_.GetLdsBytesPerComputeUnit();
    for (SCMachineInst* inst = entry->GetLastInst(); inst; inst = inst->Prev()) {
      const bool isLimit = inst->Is(Op::SMovB32) && inst->GetDst() && inst->GetDst()->IsM0() &&
                           inst->IsSrcImmediate(0) && inst->GetSrc(0)->size == 4 && inst->GetSrc(0)->Imm32() == size;
      if (isLimit) return inst;
    }
    SCMachineInst* const limit =
        MachineBuilder::AfterEntryPseudos(entry).EmitTo(MachineReg::NewM0(), Op::SMovB32, size);
    limit->flags.Set(MachineInstFlag::Flag4);
    SCLateInstInfo::Create(limit);
    return limit;
  }

  // Each access also carries the value that it needs in M0, as the readers of M0 do, so that M0 is loaded with the size
  // again where the program has put another value there in between.
  void MoveAccesses(SCMachineBlock* block) {
    SCFunctionRegion* const function = block->region->Enclosing<SCFunctionRegion>();
    const u32 size = isa_.GetLdsBytesPerComputeUnit();
    for (SCMachineInst* access : block->Insts().Early()) {
      if (!IsScratchSpillAccess(access) || !access->IsVectorMemory()) continue;
      const u32* offset = offsets_.Find({function->interface->number, LateInfo(access).spillRecord->slot});
      if (!offset) continue;
      FunctionState& state = AddressOf(function);
      if (!state.limit) state.limit = FindOrMakeLimit(function->header);
      MachineBuilder b = MachineBuilder::After(access);
      SCMachineInst* moved = nullptr;
      if (access->IsStore()) {
        moved = b.EmitTo(MachineReg::Of(OperandKind::LdsToken), Op::DsWriteB32, state.address,
                         access->GetSrcSlot(memory_src::kData), state.limit, size);
      } else {
        if (!state.token) state.token = FindOrMakeToken(function->header);
        moved = b.EmitTo(MachineReg::NewVgpr(), Op::DsReadB32, state.address, state.token, state.limit, size);
        moved->SetDstOperand(0, access->GetDst());
      }
      moved->Cast<SCMachineInstDs>().offset0 = *offset;
      SCLateInstInfo::Create(moved);
      pass_.ldsSlotAccesses.Insert(moved, LateInfo(access).spillRecord->slot);
      if (SCMachineInst* const setup = GetOffsetSetup(access)) setup->Unlink();
      access->Unlink();
    }
  }

  SCLatePass& pass_;
  const SCIsaGeneration& isa_;
  SCHashMap<SCSpillSlotKey, u32> offsets_;
  SCHashMap<SCFunctionRegion*, FunctionState> functions_;
};

}  // namespace

void MoveHotSlotsToLds(SCLatePass& pass) { LdsSlotMover(pass).Run(); }

}  // namespace qor::sc
