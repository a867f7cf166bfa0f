// Looks for the first broken invariant of a machine graph.
#include "compiler/machine/ir/verifier.h"

#include "common/bits.h"
#include "compiler/core/arena_hash_table.h"
#include "compiler/core/bucket_hash_table.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/dominators.h"
#include "compiler/machine/ir/printer.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

// What is wrong, or null.
using Fault = const char*;

// Checks a machine graph in two walks and stops at the first fault, returned as text that names
// the block and, where it applies, the instruction; an empty string means that none was found. The
// first walk checks edges and regions and numbers the instructions. The second checks operands,
// using those numbers to order definitions and uses within a block. The form selects the rules:
// definitions, dominance and phis are checked in SSA form, while the allocated form must have no
// virtual registers left.
constexpr u32 kLaneMaskBytes = 8;
using Edges = SCMachineBlock::BlockVector SCMachineBlock::*;

// Covers one direction only: each block in `out` must list this one in `in`. CheckBlock calls it
// again with the lists exchanged to find edges recorded only at the far end.
Fault CheckEdges(SCMachineBlock* block, Edges out, Edges in) {
  for (const SCMachineBlock* other : block->*out) {
    if (!other || !other->IsLinked()) return "an edge joins a block that is not in the graph";
    if (!(other->*in).Contains(block)) return "an edge is recorded at one end only";
  }
  return nullptr;
}

// Each block lies in a chain of regions that ends at its function, and each of them is made of blocks of the graph.
// Until control flow is lowered, a switch has a case value for each way out of its header.
Fault CheckRegions(const SCMachineBlock* block, MachineIrForm form) {
  if (!block->region) return "the block is in no region";
  for (SCRegion* region = block->region; region; region = region->parent) {
    if (!region->header->IsLinked() || !region->exit->IsLinked()) return "a region has lost its header or exit";
    if (const SCSwitchRegion* const table = region->As<SCSwitchRegion>();
        table && form == MachineIrForm::Ssa && table->caseValues.size() != table->header->succs.size()) {
      return "a switch has a case value missing or left over";
    }
    // Reaching a function is the only way to pass; running out of parents is a fault.
    if (region->IsFunction()) return nullptr;
  }
  return "the block's regions are in no function";
}

Fault CheckBlock(SCMachineBlock* block, MachineIrForm form) {
  using B = SCMachineBlock;
  for (const auto& [out, in] : {std::pair{&B::succs, &B::preds}, {&B::secondarySuccs, &B::secondaryPreds}}) {
    if (const Fault fault = CheckEdges(block, out, in)) return fault;
    if (const Fault fault = CheckEdges(block, in, out)) return fault;
  }
  return CheckRegions(block, form);
}

// M0 is exempt, so it may remain after allocation.
bool IsUnallocated(const SCMachineOperand& operand) { return operand.IsVirtual() && !operand.IsM0(); }

// Good for a single Run: the tables are never cleared, and in SSA form a second walk would find
// each virtual register already defined.
class Verifier {
 public:
  Verifier(const SCCfg& cfg, MachineIrForm form)
      : cfg_(cfg),
        form_(form),
        positions_(cfg.Compiler().PassArena(), SCSameKey, SCHashOfKey, kPositionsCapacity),
        registers_(cfg.Compiler().PassArena()) {}

  std::string Run() {
    for (SCMachineBlock* block : cfg_.Blocks()) {
      if (const Fault fault = CheckBlock(block, form_)) return Where(block) + fault;
      for (const SCMachineInst* inst : block->Insts()) {
        // The table's size before the insertion is the next position, giving 0, 1, 2 and so on
        // across all blocks.
        if (!positions_.FindValue(inst)) positions_.InsertOrAssign(inst, positions_.size());
      }
    }
    // Waits until the edges of every block have passed, because dominance is computed from them.
    if (form_ == MachineIrForm::Ssa) dominance_.emplace(cfg_, tree_.emplace(cfg_));
    for (const SCMachineBlock* block : cfg_.Blocks()) {
      for (const SCMachineInst* inst : block->Insts()) {
        // The block is compared first, since the checks of sources and phis rely on inst.Block().
        const Fault fault = inst->Block() == block ? CheckInst(*inst) : "the instruction names another block";
        if (fault) return Where(block) + PrintMachineInst(inst) + ": " + fault;
      }
    }
    return {};
  }

 private:
  static std::string Where(const SCMachineBlock* block) { return "B" + std::to_string(block->Id()) + ": "; }

  Fault CheckInst(const SCMachineInst& inst) {
    // Before lowering, in SSA form, an opcode may still be one that the generation lacks.
    if (form_ != MachineIrForm::Ssa && !cfg_.Compiler().Isa().HasOpcode(inst.Opcode()))
      return "the generation has no such opcode";
    for (const SCMachineOperand* dst : inst.Dsts()) {
      if (const Fault fault = dst ? CheckDst(inst, *dst) : nullptr) return fault;
    }
    // Going up to the larger count also reaches fixed sources that were never given a slot. An ALU
    // instruction with three fixed sources but two slots is thus examined at index 2 as well.
    for (u32 i = 0; i < std::max(inst.GetNumSrcSlots(), inst.GetNumFixedSrcs()); ++i) {
      if (const Fault fault = CheckSrc(inst, i)) return fault;
    }
    return form_ == MachineIrForm::Ssa && inst.IsPhi() ? CheckPhi(inst) : nullptr;
  }

  Fault CheckDst(const SCMachineInst& inst, const SCMachineOperand& dst) {
    if (form_ == MachineIrForm::Allocated && IsUnallocated(dst)) return "a destination is still virtual";
    if (inst.IsSalu() && dst.IsVgpr()) return "a scalar instruction writes a VGPR";
    if (form_ != MachineIrForm::Ssa || !dst.IsVirtual()) return nullptr;
    if (dst.def != &inst) return "a destination names another instruction as its definition";
    // The kind is part of the key, so a virtual VGPR and a virtual SGPR may share a number.
    return registers_.Insert(Make64(u32(dst.reg), ToUnderlying(dst.kind))).second ? nullptr
                                                                                  : "the register is defined twice";
  }

  Fault CheckSrc(const SCMachineInst& inst, u32 index) const {
    const SCMachineSrcSlot slot = inst.GetSrcSlot(index);
    // Zero means that no size is demanded, which lets other instructions leave a source empty.
    const u32 expected = inst.IsAlu() && index < inst.GetNumFixedSrcs() ? inst.GetSrcSize(index) : 0;
    if (!slot.operand) return expected != 0 ? "a source is missing" : nullptr;
    const SCMachineOperand& operand = *slot.operand;
    if (form_ == MachineIrForm::Allocated && IsUnallocated(operand)) return "a source is still virtual";
    if (inst.IsSrcLaneMask(index)) {
      if (operand.IsVgpr()) return "a VGPR stands for a lane mask or a scalar pair";
      if (operand.IsSgpr() && slot.size != kLaneMaskBytes) return "a lane mask is read in part";
    }
    // In bytes: a 2-dword register has 8, so offset 4 with size 4 fits, and offset 4 with size 8
    // ends at 12 and fails.
    if (operand.IsVirtual() && slot.offset + slot.size > 4 * operand.Dwords())
      return "a source reads past its register";
    // Sources of up to 4 bytes may be read in part, with extension. Wider ones may not: 4 bytes
    // for an 8-byte source is a fault.
    if ((operand.IsVgpr() || operand.IsSgpr()) && expected > 4 && slot.size < expected) return "a source is too narrow";
    return form_ == MachineIrForm::Ssa && operand.IsVirtual() ? CheckDefinition(inst, index, operand) : nullptr;
  }

  Fault CheckDefinition(const SCMachineInst& inst, u32 index, const SCMachineOperand& operand) const {
    const SCMachineInst* const def = operand.def;
    // Catches a definition that was removed while its readers stayed. It also ensures that the
    // position lookup below finds an entry for `def`.
    if (!def || !positions_.FindValue(def)) return "a source has no definition in the graph";
    const auto dsts = def->Dsts();
    // The instruction may still be in the graph after being given a new destination.
    if (std::find(dsts.begin(), dsts.end(), &operand) == dsts.end()) return "a source's definition no longer writes it";

    // A phi reads at the end of the predecessor. Values also cross calls, which no edge shows.
    const SCMachineBlock* const user = inst.IsPhi() ? inst.Block()->GetPred(index) : inst.Block();
    // Dominance says nothing useful about a block that cannot be reached, so its uses pass.
    if (!user || !tree_->IsReached(user) || cfg_.hasCalls) return nullptr;
    const bool dominates = user == def->Block()
                               ? inst.IsPhi() || *positions_.FindValue(def) < *positions_.FindValue(&inst)
                               : dominance_->Dominates(def->Block(), user);
    return dominates ? nullptr : "a source's definition does not dominate it";
  }

  static Fault CheckPhi(const SCMachineInst& phi) {
    if (!phi.GetDst()) return "a phi has no destination";
    if (phi.GetDst()->IsMemoryToken()) return nullptr;  // It may leave out the paths that do not touch the memory.
    // Keeps phis at the top of the block, with nothing but entry pseudo-instructions ahead of
    // them.
    if (phi.Prev() && !phi.Prev()->IsEntryPseudo()) return "a phi follows an ordinary instruction";
    const SCMachineBlock* const block = phi.Block();
    // At a function's entry the call sites take the place of predecessors: a function called from
    // three places needs three sources per phi.
    const auto& from = block->IsFunctionEntry() ? block->region->As<SCFunctionRegion>()->callSites : block->preds;
    return phi.GetNumSrcSlots() == from.size() ? nullptr : "a phi's sources do not match the predecessors";
  }

  const SCCfg& cfg_;
  MachineIrForm form_;
  static constexpr u32 kPositionsCapacity = 256;
  // Of each instruction in the order of the graph.
  SCHashTable<const SCMachineInst*, u32> positions_;
  // Virtual registers already defined, filled in SSA form only.
  SCArenaHashTable registers_;
  // Both stay empty outside SSA form; CheckDefinition, their only reader, is not called there.
  std::optional<SCMachineDomTreeBuilder> tree_;
  std::optional<SCDomTreeQuery> dominance_;
};

}  // namespace

std::string VerifyMachineIr(const SCCfg& cfg, MachineIrForm form) { return Verifier(cfg, form).Run(); }

}  // namespace qor::sc
