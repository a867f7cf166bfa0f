/*
 * Picks the rewrites for an instruction by its opcode. One table, filled on first use and constant
 * afterwards, holds for each opcode a literal fold, an at-use rewrite and a preparation step.
 * PreSimplifyInst runs the preparation; SimplifyUse runs the fold once and then repeats the at-use
 * rewrite while it asks for more. A rewrite may change the opcode or delete the instruction, so
 * the table is looked up again on each round and liveness is checked between rounds.
 */
#include "compiler/grouped/rewrites/at_use.h"

#include <array>

#include "compiler/cfg/memory_pairing.h"
#include "compiler/grouped/rewrites/opcode_rewrites.h"

namespace qor::sc {
namespace {

// The default for opcodes without an at-use rewrite. It answers kGeneric, so that the caller's
// generic move rewrites still get their turn.
Flags<AtUseResult> NoAtUseRewrite(const AtUseSite&) { return kGeneric; }

Flags<AtUseResult> PairLdsWrites(const AtUseSite& site) {
  if (site.compiler.IsOptionEnabled(Option::PairAdjacentAccesses)) PairAdjacentAccesses(site.inst);
  return kNoChange;
}

struct AtUseHooks {
  ReplaceFn replace = nullptr;
  AtUseFn atUse = NoAtUseRewrite;
  Rewrite pre = nullptr;
};

struct HookRow {
  std::initializer_list<IrOp> ops;
  AtUseHooks hooks;
};

// As a function-local static the table is built by the first caller, once even with several
// threads, and does not depend on the initialisation order between translation units.
const std::array<AtUseHooks, kNumIrOps>& HookTable() {
  using enum IrOp;
  static const std::array<AtUseHooks, kNumIrOps> table = [] {
    const HookRow rows[] = {
        {{Trunc}, {.replace = TruncLiteralToMove}},
        {{FAdd, FAdd50}, {.replace = FoldAllLiteralSources, .atUse = FloatAddSimplifyAtUse}},
        {{FMulLegacy}, {.replace = FoldAllLiteralSources, .atUse = FloatMulSimplifyAtUse}},
        {{FMadLegacy}, {.atUse = FloatMadSimplifyAtUse}},
        {{FMaxLegacy, FMinLegacy}, {.atUse = FloatMinMaxSimplifyAtUse}},
        // The high halves of products are no associative operation: they are left out.
        {{FMax, FMin, Xor, IMax, IMin, UMax, UMin, UMul}, {.atUse = PlainReassocSimplifyAtUse}},
        {{And}, {.atUse = AndSimplifyAtUse}},
        {{Or}, {.atUse = OrSimplifyAtUse}},
        {{Not}, {.atUse = NotSimplifyAtUse}},
        {{IAdd}, {.atUse = IntAddSimplifyAtUse}},
        {{ISub}, {.atUse = IntSubSimplifyAtUse}},
        {{IShr, UShr}, {.atUse = ShiftRightSimplifyAtUse}},
        {{Shl}, {.atUse = ShiftLeftSimplifyAtUse, .pre = ShareShiftedBase}},
        {{IMul}, {.atUse = IntMulSimplifyAtUse}},
        {{FToI, FToIRound, FToIFloor, FToU}, {.atUse = FloatToIntSimplifyAtUse}},
        {{SampleLOld, SampleL, SampleCLPacked, SampleLExtra, SampleCLExtra, SampleLIndexed, SampleCLPackedIndexed,
          SampleCL, SampleCLIndexed},
         {.atUse = DropZeroLastCoordinate}},
        {{LdsWrite}, {.atUse = PairLdsWrites}},
        {{Exp2}, {.atUse = Exp2SimplifyAtUse}},
        {{IfTest}, {.atUse = IfTestSimplifyAtUse}},
        {{IfCompare}, {.atUse = IfCompareSimplifyAtUse}},
        {{IBitExtract, UBitExtract}, {.atUse = BitfieldExtractSimplifyAtUse}},
        {{LoadArray, StoreArray}, {.atUse = MemoryAddressSimplifyAtUse, .pre = MoveAddressToChannelX}},
        {{Dot3Legacy}, {.atUse = Dot3SimplifyAtUse}},
        {{Dot4Legacy}, {.atUse = Dot4SimplifyAtUse}},
        {{FSelectEq, FSelectGe, FSelectGt, Select, Op266}, {.atUse = SelectSimplifyAtUse}},
        {{FKillGt, FKillGe, FKillNe, KillZero, KillNonZero}, {.atUse = PredicateSimplifyAtUse}},
        {{IEq}, {.atUse = MaskEqualSimplifyAtUse}},
        {{FSetEq, FSetGt, FSetGe, FSetNe, FMaskEq, FMaskGt, FMaskGe, FMaskNe}, {.atUse = SetCompareSimplifyAtUse}},
        {{QuadDifference}, {.atUse = ExpandQuadDifference}},
    };
    std::array<AtUseHooks, kNumIrOps> hooks;
    hooks.fill(AtUseHooks{});
    for (const HookRow& row : rows) {
      // A row replaces the whole entry, so an opcode listed in two rows would keep only the hooks
      // of the later one.
      for (const IrOp op : row.ops) hooks[ToUnderlying(op)] = row.hooks;
    }
    return hooks;
  }();
  return table;
}

const AtUseHooks& HooksOf(const SCInst* inst) { return HookTable()[ToUnderlying(inst->Opcode())]; }

}  // namespace

// Null for an opcode whose row sets no fold, so the caller has to test it.
ReplaceFn LiteralFoldOf(IrOp op) { return HookTable()[ToUnderlying(op)].replace; }

UseSimplification SimplifyUse(SCCompiler& compiler, SCInst* def, SCInst* user, u32 srcIndex) {
  if (compiler.UsesScalarVectorBackend()) return {};
  return RunAtUseRewrites(compiler, def, user, srcIndex);
}

UseSimplification RunAtUseRewrites(SCCompiler& compiler, SCInst* def, SCInst* user, u32 srcIndex) {
  UseSimplification result;
  if (!def->Unit().KeepsUses()) compiler.Fail(SCError::Internal, "at-use rewrites without def-use lists");

  // The fold runs outside the loop and its answer only sets `changed`. It may have given def
  // another opcode, which the lookup below then sees.
  if (const ReplaceFn replace = HooksOf(def).replace) result.changed = replace(compiler, def);
  Flags<AtUseResult> answer;
  do {
    answer = HooksOf(def).atUse({compiler, user, srcIndex, def});
    // Again counts as a change too, even when the rewrite leaves out Changed.
    result.changed |= answer.HasAny(AtUseResult::Again | AtUseResult::Changed);
  } while (answer.Has(AtUseResult::Again) && def->IsLive());
  // Only the last round decides this: an earlier Generic is dropped when the instruction is
  // offered again.
  result.continueGeneric = answer.Has(AtUseResult::Generic);
  return result;
}

void PreSimplifyInst(SCCompiler& compiler, SCInst* inst) {
  if (compiler.UsesScalarVectorBackend()) return;
  if (const Rewrite pre = HooksOf(inst).pre) pre(compiler, inst);
}

}  // namespace qor::sc
