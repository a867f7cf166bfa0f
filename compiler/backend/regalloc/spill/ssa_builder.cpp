// The classic construction: phis at the iterated dominance frontiers, then renaming along the dominator tree.
#include "compiler/backend/regalloc/spill/ssa_builder.h"

#include "common/bits.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/block_order.h"
#include "compiler/machine/cfg/dominators.h"
#include "compiler/machine/ir/builder.h"

namespace qor::sc {
namespace {

// Rewrites linked operands so that each source names the one definition that reaches it. The table
// clears the `passData` of all operands, callers then link operands to variables, and the build
// finds its work through those links alone, so nothing else may use the field in between. Each
// variable's record carries state between the phases: the blocks that write it drive phi
// placement, and its stack of definitions drives renaming. Operands without a link are left as
// they are.
template <typename Visit>
void ForEachOperand(const SCMachineInst* inst, Visit visit) {
  for (const SCMachineSrcSlot& src : inst->Srcs()) {
    if (src.operand) visit(src.operand);
  }
  for (SCMachineOperand* dst : inst->Dsts()) {
    if (dst) visit(dst);
  }
}

}  // namespace

class SCMachineSsaBuilder {
 public:
  explicit SCMachineSsaBuilder(SCMachineValueTable& table)
      : table_(table), cfg_(table.cfg_), arena_(cfg_.Compiler().PassArena()), undefined_(arena_) {}

  // Frontiers need the dominators, placement uses up the blocks that the scan listed, and renaming
  // fills in the sources of the new phis.
  void Run() {
    BuildDominators(cfg_);
    for (SCMachineBlock* block : cfg_.Blocks()) FindDefinitions(block);
    PlacePhis();
    for (const SCFunctionRegion* function : cfg_.functions) WalkDominatorTree(function->header);
  }

 private:
  static SCMachineValue* ValueOf(const SCMachineOperand* operand) {
    return operand ? static_cast<SCMachineValue*>(operand->passData) : nullptr;
  }

  static void FindDefinitions(SCMachineBlock* block) {
    // Blocks are scanned one at a time, so an earlier write in this block can only be the last
    // entry. The same test keeps a block from being listed twice.
    const auto isDefined = [&](const SCMachineValue* value) {
      return !value->defBlocks.empty() && value->defBlocks.back() == block;
    };
    for (const SCMachineInst* inst : block->Insts()) {
      for (const SCMachineSrcSlot& src : inst->Srcs()) {
        // An instruction's sources are looked at before its destinations, so `x = x + 1` at the
        // top of a block reads x from outside. A phi reads at the end of its predecessors, where a
        // write in its own block does not help.
        if (SCMachineValue* const value = ValueOf(src.operand)) value->isGlobal |= inst->IsPhi() || !isDefined(value);
      }
      for (const SCMachineOperand* dst : inst->Dsts()) {
        if (SCMachineValue* const value = ValueOf(dst); value && !isDefined(value)) value->defBlocks.push_back(block);
      }
    }
  }

  void PlacePhis() {
    // Starts with the phis that are already there, so that no join gets a second one. The scan has
    // listed their blocks as writers.
    SCHashSet<std::pair<const SCMachineBlock*, const SCMachineValue*>> phis(arena_);
    for (const SCMachineBlock* block : cfg_.Blocks()) {
      for (const SCMachineInst* phi = block->GetFirstInst(); phi && phi->IsPhi(); phi = phi->Next()) {
        if (const SCMachineValue* value = ValueOf(phi->GetDst())) phis.Insert({block, value});
      }
    }
    // A one-block loop that reads x and then writes it needs a phi at its own head.
    const auto frontiers = ComputeDominanceFrontiers(EdgeSet::Ordinary, cfg_, /*allowSelf=*/true);
    for (const auto& [key, value] : table_.values_) {
      // The list of writers doubles as the worklist. With writes in A and B that meet in J, J gets
      // a phi, counts as a writer, and has its own frontier searched. Each pair enters the set
      // once, which ends the loop.
      while (value->isGlobal && !value->defBlocks.empty()) {
        for (SCMachineBlock* join : frontiers[value->defBlocks.pop_back()->Id()]) {
          if (!phis.Insert({join, value})) continue;
          InsertPhi(join, *value);
          value->defBlocks.push_back(join);
        }
      }
    }
  }

  // A source from a block that nothing reaches stays the phi itself.
  void InsertPhi(SCMachineBlock* block, SCMachineValue& value) {
    SCMachineInst* const phi = SCMachineInst::CreateByOpcode(cfg_.Compiler(), MachineOp::Phi);
    SCMachineOperand* const result = phi->SetDst(0, value.kind, value.reg, value.size);
    // The result stands in as every source, because its link tells Rename which variable to look
    // up.
    for (u32 i = 0; i < block->preds.size(); ++i) phi->SetSrc(i, result);
    block->Prepend(phi);
    table_.linked_.emplace_back(result)->passData = &value;
  }

  void WalkDominatorTree(SCMachineBlock* root) {
    entry_ = root;
    undefined_.Clear();
    for (SCMachineBlock* block = root; block;) {
      RenameBlock(block);
      if (block->dom.firstChild) {
        block = block->dom.firstChild;
        continue;
      }
      // Leaves the block and each ancestor whose last child is done. With children A and B under
      // the root, A leads to B; after B, both B and the root are popped and the walk ends.
      for (PopBlock(block); block != root && !block->dom.nextSibling; PopBlock(block)) block = block->Idom();
      block = block == root ? nullptr : block->dom.nextSibling;
    }
  }

  void RenameBlock(SCMachineBlock* block) {
    for (SCMachineInst* inst : block->Insts().Early()) {
      // Done before the destinations are pushed, so an instruction that reads and overwrites a
      // variable gets the older definition.
      for (u32 i = 0; !inst->IsPhi() && i < inst->GetNumSrcSlots(); ++i) Rename(inst->MutableSrcSlot(i));
      for (SCMachineOperand* dst : inst->Dsts()) {
        if (SCMachineValue* const value = ValueOf(dst)) value->reaching.push_back(dst);
      }
    }
    for (const SCMachineBlock* succ : block->succs) {
      // The stacks now hold the definitions at the end of this block, which is what source `index`
      // of each phi must read.
      const u32 index = u32(succ->FindPredIndex(block));
      for (SCMachineInst* phi = succ->GetFirstInst(); phi && phi->IsPhi(); phi = phi->Next()) {
        if (index < phi->GetNumSrcSlots()) Rename(phi->MutableSrcSlot(index));
      }
    }
  }

  // Must mirror the pushes of RenameBlock, one for each linked destination, or a sibling would see
  // definitions that do not dominate it.
  static void PopBlock(const SCMachineBlock* block) {
    for (const SCMachineInst* inst : block->Insts()) {
      for (const SCMachineOperand* dst : inst->Dsts()) {
        if (SCMachineValue* const value = ValueOf(dst)) value->reaching.pop_back();
      }
    }
  }

  void Rename(SCMachineSrcSlot& src) {
    const SCMachineValue* const value = ValueOf(src.operand);
    if (value) src.operand = value->reaching.empty() ? GetUndefined(*value) : value->reaching.back();
  }

  SCMachineOperand* GetUndefined(const SCMachineValue& value) {
    // One per variable and function, in the entry block, so that it dominates the readers.
    SCMachineOperand*& operand = undefined_[&value];
    if (operand) return operand;
    const bool isVirtual = SCMachineOperand{value.kind}.IsVirtual();
    const MachineReg reg{value.kind, isVirtual ? MachineReg::kNew : value.reg, value.size};
    return operand = MachineBuilder::AfterEntryPseudos(entry_).EmitTo(reg, MachineOp::Undefined)->GetDst();
  }

  SCMachineValueTable& table_;
  SCCfg& cfg_;
  SCArena& arena_;
  SCMachineBlock* entry_ = nullptr;
  SCHashMap<const SCMachineValue*, SCMachineOperand*> undefined_;  // In the function of `entry_`.
};

// `linked_` takes its arena from `values_`, which must therefore be declared first.
SCMachineValueTable::SCMachineValueTable(SCCfg& cfg)
    : cfg_(cfg), values_(cfg.Compiler().PassArena()), linked_(values_.Arena()) {
  for (const SCMachineBlock* block : cfg.Blocks()) {
    for (const SCMachineInst* inst : block->Insts()) {
      ForEachOperand(inst, [](SCMachineOperand* operand) { operand->passData = nullptr; });
    }
  }
}

void SCMachineValueTable::Link(SCMachineOperand* operand, u32 subKey) {
  // The size is not part of the key: the first operand linked sets the size of any phi.
  SCMachineValue*& value = values_[{Make64(u32(operand->reg), ToUnderlying(operand->kind)), subKey}];
  if (!value) value = values_.Arena().New<SCMachineValue>(values_.Arena(), *operand);
  linked_.emplace_back(operand)->passData = value;
}

void SCMachineValueTable::CollectValues() {
  using enum OperandKind;
  for (const SCMachineBlock* block : cfg_.Blocks()) {
    for (const SCMachineInst* inst : block->Insts()) {
      ForEachOperand(inst, [&](SCMachineOperand* operand) {
        const OperandKind kind = operand->kind;
        if (kind != Immediate && kind != BlockRef && kind != FunctionRef && kind != SymbolRef) Link(operand);
      });
    }
  }
}

void SCMachineValueTable::BuildSsa() {
  SCMachineSsaBuilder(*this).Run();
  while (!linked_.empty()) linked_.pop_back()->passData = nullptr;
  // Later links then start new records, without used-up writer lists.
  values_.Clear();
}

}  // namespace qor::sc
