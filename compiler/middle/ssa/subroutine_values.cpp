// Sums up what each subroutine reads and writes, so that each function can be renamed by itself.
#include "compiler/middle/ssa/subroutine_values.h"

#include "compiler/middle/ssa/phi_placement.h"
#include "compiler/middle/ssa/reaching_defs.h"
#include "compiler/middle/ssa/symbol_liveness.h"

namespace qor::sc {
namespace {

constexpr u32 kMaxCallDepth = 32;

struct Function {
  Function(SCArena& arena, SCBlock* entry) : entry(entry), touched(arena), written(arena), callees(arena) {}

  SCBlock* entry;
  SCHashSet<SCIlSymbol*> touched;
  SCHashSet<SCIlSymbol*> written;
  SCHashSet<const SCBlock*> callees;
  u32 height = 0;  // The length of the longest chain of calls from here, plus one; 0 until the callees are summed in.
  bool isBeingSummed = false;
};

class CallSummaries {
 public:
  CallSummaries(SCShaderUnit& unit, const SCSymbolLiveness& liveness)
      : unit_(unit), liveness_(liveness), arena_(unit.Compiler().PassArena()) {}

  void Run(SCSharedSymbols& shared) {
    Function* function = nullptr;
    for (SCBlock* const block : unit_.Blocks()) {
      if (block->IsEntry() || block->IsSubrEntry()) function = functions_[block] = arena_.New<Function>(arena_, block);
      Scan(*function, block);
    }
    for (const auto& [entry, each] : functions_) SumCallees(*each, 0);
    for (const auto& [entry, each] : functions_) {
      if (auto* const subroutine = each->entry->As<SCSubrEntryBlock>()) Link(subroutine, *each, shared);
    }
  }

 private:
  // What only the entry block writes is the same everywhere, and is read in place.
  bool Varies(const SCIlSymbol* symbol) const {
    const std::span<SCBlock* const> blocks = liveness_.DefBlocksOf(symbol);
    return symbol->HasTrackedValue() && liveness_.CrossesBlocks(symbol) && !blocks.empty() && !blocks.back()->IsEntry();
  }

  void Touch(Function& function, SCIlSymbol* symbol) {
    if (!function.touched.Insert(symbol)) return;
    const bool isInTwoFunctions = !seen_.Insert(symbol);
    const bool outlivesCall = function.entry->IsSubrEntry() && liveness_.IsLiveIn(symbol, function.entry);
    if (isInTwoFunctions || outlivesCall) crossing_.Insert(symbol);
  }

  void Scan(Function& function, SCBlock* block) {
    if (const auto* const call = block->As<SCCallBlock>()) function.callees.Insert(call->callee);
    for (const SCInst* const inst : block->Insts()) {
      for (const u32 k : inst->Srcs()) {
        if (SCIlSymbol* const symbol = inst->GetOperandSymbol(k); symbol && Varies(symbol)) Touch(function, symbol);
      }
      if (SCIlSymbol* const symbol = GetDefinedSymbol(inst); symbol && Varies(symbol)) {
        Touch(function, symbol);
        function.written.Insert(symbol);
      }
    }
  }

  // A recursion is a chain of calls that never ends. The scalar/vector unit guards each call by the depth that it runs
  // at, so that a call past the deepest is skipped as the program runs and what its callee writes counts all the same;
  // the earlier generations have no such guard.
  void SumCallees(Function& function, u32 depth) {
    if (function.isBeingSummed) unit_.Compiler().Fail(SCError::Unsupported, "a subroutine calls itself");
    if (!unit_.Compiler().UsesScalarVectorBackend() && depth + function.height > kMaxCallDepth) {
      unit_.Compiler().Fail(SCError::Unsupported, "calls nest too deep");
    }
    if (function.height != 0) return;
    u32 height = 0;
    function.isBeingSummed = true;
    for (const SCBlock* const entry : function.callees) {
      Function& callee = *functions_.Get(entry);
      SumCallees(callee, depth + 1);
      height = std::max(height, callee.height);
      for (SCIlSymbol* const symbol : callee.touched) function.touched.Insert(symbol);
      for (SCIlSymbol* const symbol : callee.written) function.written.Insert(symbol);
    }
    function.isBeingSummed = false;
    function.height = height + 1;
  }

  void Link(SCSubrEntryBlock* entry, const Function& function, SCSharedSymbols& shared) {
    for (SCIlSymbol* const symbol : function.touched) {
      if (!crossing_.Contains(symbol)) continue;
      CreatePhi(entry, symbol, entry->callers.size());
      shared.Insert(symbol, entry);
      if (!function.written.Contains(symbol)) continue;
      for (const SCCallBlock* const call : entry->callers) {
        call->succs[0]->PrependInst(SCCreateInst(unit_, IrOp::ScopeCopy, symbol, {}));
        shared.Insert(symbol, call->succs[0]);
      }
    }
  }

  SCShaderUnit& unit_;
  const SCSymbolLiveness& liveness_;
  SCArena& arena_;
  SCHashMap<const SCBlock*, Function*> functions_{arena_};
  SCHashSet<const SCIlSymbol*> seen_{arena_};
  SCHashSet<const SCIlSymbol*> crossing_{arena_};
};

}  // namespace

SCSharedSymbols PassValuesThroughCalls(SCShaderUnit& unit, const SCSymbolLiveness& liveness) {
  SCSharedSymbols shared(unit.Compiler().PassArena());
  if (unit.Blocks().Last() != unit.Exit()) CallSummaries(unit, liveness).Run(shared);
  return shared;
}

}  // namespace qor::sc
