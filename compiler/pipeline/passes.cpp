// The order of the compiler's passes, and what switches each one on.
#include "compiler/peephole/passes.h"
#include "compiler/backend/calls/call_graph.h"
#include "compiler/backend/calls/call_lowering.h"
#include "compiler/backend/calls/compile_hooks.h"
#include "compiler/backend/calls/stack_addresses.h"
#include "compiler/backend/control_flow/branch_cleanup.h"
#include "compiler/backend/control_flow/exec_cleanup.h"
#include "compiler/backend/control_flow/exec_mask_lowering.h"
#include "compiler/backend/loops/loop_induction.h"
#include "compiler/backend/passes/d16_stores.h"
#include "compiler/backend/passes/flatten_lane_ifs.h"
#include "compiler/backend/passes/float_mode.h"
#include "compiler/backend/passes/lds_pairing.h"
#include "compiler/backend/passes/long_branches.h"
#include "compiler/backend/passes/memory_tokens.h"
#include "compiler/backend/passes/move_reuse.h"
#include "compiler/backend/passes/needed_marks.h"
#include "compiler/backend/passes/register_copies.h"
#include "compiler/backend/passes/scratch_promotion.h"
#include "compiler/backend/passes/store_range_masks.h"
#include "compiler/backend/passes/vcc_lane_masks.h"
#include "compiler/backend/regalloc/late_pass.h"
#include "compiler/backend/schedule/scheduler.h"
#include "compiler/backend/sub_dword/sub_dword.h"
#include "compiler/cfg/binding/binding.h"
#include "compiler/cfg/expansions.h"
#include "compiler/cfg/input_symbols.h"
#include "compiler/cfg/memory_pairing.h"
#include "compiler/cfg/structure/block_cleanup.h"
#include "compiler/cfg/structure/structuring.h"
#include "compiler/core/debug/debug_line.h"
#include "compiler/grouped/emission/code_gen_driver.h"
#include "compiler/grouped/schedule/bundle_scheduler.h"
#include "compiler/grouped/schedule/phi_copy_pairing.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/il/build_unit.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/encode/encode_program.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/legalize/legalize_operands.h"
#include "compiler/machine/lower/lower_insts.h"
#include "compiler/middle/alpha_inputs.h"
#include "compiler/middle/blocks/constant_branches.h"
#include "compiler/middle/blocks/simplify_cfg.h"
#include "compiler/middle/channels/channel_passes.h"
#include "compiler/middle/dead_insts.h"
#include "compiler/middle/exit_barrier.h"
#include "compiler/middle/export_chain.h"
#include "compiler/middle/motion/branch_code_motion.h"
#include "compiler/middle/needed_insts.h"
#include "compiler/middle/numbering/resource_index_folding.h"
#include "compiler/middle/optimizer_passes.h"
#include "compiler/middle/pixel_input_forwarding.h"
#include "compiler/middle/ssa/build_ssa.h"
#include "compiler/middle/ssa/leave_ssa.h"
#include "compiler/middle/ssa/value_liveness.h"
#include "compiler/peephole/matcher.h"
#include "compiler/peephole/walk_passes.h"
#include "compiler/pipeline/hand_over.h"
#include "compiler/pipeline/pipeline.h"
#include "compiler/pipeline/result/fill_result.h"
#include "compiler/select/select_instructions.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

using PassList = std::initializer_list<SCPass>;

bool BuildsMachineIrDirectly(const SCCompiler& compiler) { return compiler.Attempt().directMachineIr; }
bool SplitsOutputWrites(const SCCompiler& compiler) {
  return With<Option::SplitFixedRegisterW>(compiler) || With<Option::SplitFixedRegisterWrites>(compiler);
}
bool HasSubroutines(const SCCompiler& compiler) { return !compiler.Unit().subroutines.empty(); }
bool UsesScalarVectorBackend(const SCCompiler& compiler) { return compiler.UsesScalarVectorBackend(); }
bool HasCalls(const SCCompiler& compiler) { return compiler.Cfg().hasCalls; }
bool NeedsDerivativeExpansion(const SCCompiler& compiler) {
  return ExpandsDerivatives(SCTarget::SupportsOpcode(IrOp::DerivX), compiler.Stage() == SCStage::Pixel,
                            With<Option::SwGradient>(compiler));
}
// Scratch that holds the registers a call saves, or lies under a stack, stays in memory: the registers that the
// promotion would take belong to the callers.
bool MayPromoteScratch(const SCCompiler& compiler) {
  const SCCfg& cfg = compiler.Cfg();
  const bool hasStack = cfg.hasCalls && With<Option::CallStack>(compiler) && !cfg.needsNoStack;
  return !cfg.savedCalleeRegs && !cfg.savedLaneRegs && !hasStack;
}
bool WantsDebugInfo(const SCCompiler& compiler) { return compiler.WantsDebugInfo(); }
// The line table lives with the machine IR; the encoder adds its rows and packs it.
void CreateDwarfBuilder(SCCompiler& compiler) {
  compiler.shader.dwarf = compiler.AttemptArena().New<SCDwarfBuilder>(compiler, compiler.AttemptArena());
}
bool HasUnrolledLoops(const SCCompiler& compiler) { return compiler.Unit().Has(UnitFlag::LoopsUnrolled); }
bool UsesMiddleIr(const SCCompiler& compiler) { return !BuildsMachineIrDirectly(compiler); }
bool MayDropValues(const SCCompiler& compiler) { return !compiler.IsDebuggable(); }
void SplitEarlierVectorInsts(SCCompiler& compiler) {
  SplitVectorInsts(compiler.Unit(), compiler.IsOptionEnabled(Option::SplitIntoScalars),
                   compiler.IsOptionEnabled(Option::SplitOffW));
}
void RunEarlierOptimizer(SCCompiler& compiler) {
  SCClassicOptimizerHooks hooks;
  RunOptimizerPasses(compiler.Unit(), hooks);
}
// Once an attempt has been made as small as it can be, it is let through whatever its size.
void CheckEarlierProgramSize(SCCompiler& compiler) {
  CheckProgramSize(compiler.Unit(), {.registers = compiler.ClassicTarget().GetMaxTempRegisters(),
                                     .factor = compiler.limits.programSizeFactor,
                                     .checked = compiler.Retry().ChecksProgramSize()});
}
void ReassignEarlierScalarChannels(SCCompiler& compiler) {
  const SCTargetClassic& target = compiler.ClassicTarget();
  ReassignScalarChannels(compiler.Unit(), {.isStreamedOut = [&](u32 id) { return target.IsStreamedOutput(id); }});
}
void DropUseLists(SCCompiler& compiler) { compiler.Unit().flags.Clear(UnitFlag::KeepsUses); }
// Where the optimiser has left no read of the pixel inputs through an index, their declarations give up the registers
// that the index needed.
void ReleaseEarlierEntryDeclarations(SCCompiler& compiler) {
  compiler.ClassicTarget().ReleaseEntryDeclarations(compiler.Unit());
}
// The interpolations that gave up their input registers are kept only where something reads them.
void ReleaseEntryDeclarations(SCCompiler& compiler) {
  if (compiler.Target().ReleaseEntryDeclarations()) EliminateDeadInsts(compiler.Unit());
}
// What trimming a geometry shader's chain leaves behind goes, and so may blocks that it emptied. The chain is trimmed
// a second time, as it stands after the first.
void TrimExportChainAndClean(SCCompiler& compiler) {
  SCShaderUnit& unit = compiler.Unit();
  const bool trimmed = TrimExportChain(unit);
  if (!TrimExportChain(unit) && !trimmed) return;
  EliminateDeadInsts(unit);
  unit.InvalidateAnalyses();
  CleanupBlocks(unit);
}
// The generation's answers to the back end come with the machine program.
void SelectInstructionsAndMakeHooks(SCCompiler& compiler) {
  SelectInstructions(compiler);
  compiler.shader.hooks = CreateCompileHooks(compiler.AttemptArena(), compiler);
}

// The exports that no longer go out are deleted with what only they read.
void ConvertToSubroutineAndClean(SCCompiler& compiler) {
  if (!compiler.Hooks().ConvertToSubroutine(compiler.Cfg())) return;
  compiler.Cfg().EliminateDeadCode();
  compiler.PassArena().Reset();
}

// The late passes that run on a context of the generation's making.
template <auto kCreate, auto kPass>
void RunOnLateContext(SCCompiler& compiler) {
  kPass((compiler.Isa().*kCreate)().compiler.Cfg());
}
template <bool kAfterAllocation>
void CleanUpExecOnLateContext(SCCompiler& compiler) {
  const SCLatePassContext& context = compiler.Isa().CreateLatePassB(kAfterAllocation);
  CleanUpExec(context.compiler.Cfg(), context.flag);
}

bool RewroteMemoryTokens(const SCCompiler& compiler) { return compiler.Cfg().memoryTokensRewritten; }
// The d16 forms of formatted stores take two halves to a dword only where 16-bit memory data is packed.
bool PacksHalfMemoryData(const SCCompiler& compiler) { return compiler.Isa().PacksMemory16BitData(); }
bool SelectsVgprParts(const SCCompiler& compiler) {
  return compiler.Isa().HasSubDwordFeature(SubDwordFeature::VgprSelects);
}

// clang-format off

const PassList kSetUp = {
    {"CreateShaderUnit", CreateShaderUnit, Always},
    {"CreateDirectGraph", CreateDirectGraph, BuildsMachineIrDirectly},
};

// QORIL becomes structured blocks of four-channel instructions.
const PassList kReading = {
    {"CreateDwarfBuilder", CreateDwarfBuilder, AllOf<WantsDebugInfo, BuildsMachineIrDirectly>},
    {"TranslateProgram", TranslateProgram, Always},
    {"CleanupBlocks", Run<CleanupBlocks>, Always},
    {"RunPhaseHook", [](SCCompiler& compiler) { compiler.StageTarget().RunPhaseHook(); }, Always},
    {"CompleteOutputs", Run<CompleteOutputs>, Always},
    {"SplitOutputWrites", Run<SplitOutputWrites>, SplitsOutputWrites},
    {"StructureEarlyReturns", Run<StructureEarlyReturns>, Always},
    {"InlineSubroutines", Run<InlineSubroutines>, HasSubroutines},
    {"GuardCallBlocks", Run<GuardCallBlocks>, UsesScalarVectorBackend},
    {"StructureLoopContinues", Run<StructureLoopContinues>, With<Option::StructureLoopContinues>},
    {"StructureLoopBreaks", Run<StructureLoopBreaks>, With<Option::StructureLoopBreaks>},
    {"RemoveSingleIterationLoops", Run<RemoveSingleIterationLoops>, With<Option::RemoveSingleIterationLoops>},
    {"UnrollLoops", Run<UnrollLoops>, With<Option::UnrollLoops>},
    {"StructureUnrolledBreaks", Run<StructureLoopBreaks>,
     AllOf<HasUnrolledLoops, With<Option::UnrollLoopsWithBreaks, Option::StructureLoopBreaks>>},
    // It expands the indexed outputs, which take their registers first, and the vertex inputs those above them.
    {"BindPartialWrites", Run<BindPartialWrites>, Always},
    {"BindPixelInputs", Run<BindPixelInputs>, InStage<SCStage::Pixel>},
    {"BindVertexInputs", Run<BindVertexInputs>, InStage<SCStage::Vertex>},
    {"RebaseIndexedRegisters", Run<RebaseIndexedRegisters>, InStage<SCStage::Vertex, SCStage::Pixel>},
    {"InterpolateInputs", [](SCCompiler& compiler) { compiler.StageTarget().InterpolateInputs(); }, InStage<SCStage::Pixel>},
    {"ExpandDerivatives", Run<ExpandDerivatives>, NeedsDerivativeExpansion},
    {"BindLaterPartialWrites", Run<BindLaterPartialWrites>, Always},
    {"MarkInputSymbols", Run<MarkInputSymbols>, Always},
};

// SSA form, simplification and clean-up.
const PassList kMiddleEnd = {
    {"BuildSsaAndNumberValues", Run<BuildSsaAndNumberValues>, Always},
    {"SplitVectorInsts", [](SCCompiler& c) { SplitVectorInsts(c.Unit()); }, With<Option::SplitVectors>},
    // The back end takes phis one channel at a time, and sources that name the definition of what they read; without
    // the two passes before and after this entry loops and partial writes would come out as wrong code.
    {"RefuseUnnarrowedChannels", [](SCCompiler& c) { c.Fail(SCError::Unsupported, "vector splitting switched off"); },
     Without<Option::SplitVectors>},
    {"EliminateDeadChannels", Run<EliminateDeadChannels>, With<Option::SplitVectors>},
    {"FuseChannelPairs", Run<FuseChannelPairs>, With<Option::SplitVectors, Option::PackedMath>},
    {"EliminateDeadInsts", Run<EliminateDeadInsts>, With<Option::DeadCodeElimination>},
    {"ReleaseEntryDeclarations", ReleaseEntryDeclarations, AllOf<InStage<SCStage::Pixel>, UsesScalarVectorBackend>},
    {"RunBranchCodeMotion", Run<RunBranchCodeMotion>, With<Option::BranchCodeMotion>},
    {"DropUseLists", DropUseLists, Always},
    {"SimplifyCfg", Run<SimplifyCfg>, With<Option::SimplifyCfg>},
    {"MarkNeededInsts", Run<MarkNeededInsts>, Without<Option::MarkNeededOnMachineIr>},
    {"PairMemoryOps", Run<PairMemoryOps>, With<Option::PairAdjacentAccesses, Option::DeadCodeElimination>},
    {"TrimExportChain", TrimExportChainAndClean, AllOf<InStage<SCStage::Geometry>, With<Option::TrimExportChain>>},
    {"BuildExportCollectors", Run<BuildExportCollectors>, Always},
    {"MarkAlphaDependencies", Run<MarkAlphaDependencies>, InStage<SCStage::Pixel>},
};

// The earlier generations' middle end: grouped registers, so the channels stay together until code generation.
const PassList kEarlierMiddleEnd = {
    {"BuildSsaAndNumberValues", Run<BuildSsaAndNumberValues>, Always},
    {"ReadLiteralResourceIndices", Run<ReadLiteralResourceIndices>, Always},
    {"SplitVectorInsts", SplitEarlierVectorInsts, With<Option::SplitVectors>},
    // Also where the vectors stay whole: it builds the user lists that if merging works on.
    {"EliminateDeadChannels", Run<EliminateDeadChannels>, Always},
    {"ForwardPixelInputs", Run<ForwardPixelInputs>, AllOf<InStage<SCStage::Pixel>, With<Option::ForwardPixelOperands>>},
    {"EliminateDeadInsts", Run<EliminateDeadInsts>, With<Option::DeadCodeElimination>},
    {"MarkNeededInsts", Run<MarkNeededInsts>, Always},
    {"SimplifyCfg", Run<SimplifyCfg>, With<Option::SimplifyCfg>},
    {"RunFlattenPass", Run<SCTargetClassic::RunFlattenPass>, Always},
    {"RunOptimizerPasses", RunEarlierOptimizer, With<Option::OptimizerPasses>},
    {"DropUseLists", DropUseLists, Without<Option::OptimizerPasses>},
    // The fetch words take no index, and without the optimiser no copy propagation makes literal ones direct.
    {"FoldLiteralResourceIndices", Run<FoldLiteralResourceIndices>, Without<Option::OptimizerPasses>},
    {"ReleaseEntryDeclarations", ReleaseEarlierEntryDeclarations, InStage<SCStage::Pixel>},
    {"FoldConstantBranches", Run<FoldConstantBranches>, Always},
    {"TrimExportChain", TrimExportChainAndClean, InStage<SCStage::Geometry>},
    {"EliminateDeadInsts", Run<EliminateDeadInsts>, Always},
    {"CleanupBlocks", Run<CleanupBlocks>, Always},
    {"BuildExportCollectors", Run<BuildExportCollectors>, Always},
    {"MarkAlphaDependencies", Run<MarkAlphaDependencies>, InStage<SCStage::Pixel>},
    {"PlaceBarrierBeforeExit", Run<PlaceBarrierBeforeExit>, Always},
    {"ReassignScalarChannels", ReassignEarlierScalarChannels, Always},
    {"ScheduleBundles", Run<ScheduleBundles>, Always},
    {"LeaveSsa", Run<LeaveSsa>, Always},
    {"CheckProgramSize", CheckEarlierProgramSize, Always},
    {"MarkChannelPairs", Run<MarkChannelPairs>, Always},
};

// Control-flow, ALU and fetch words straight from the allocated middle IR, laid out into the image.
const PassList kEarlierCodeGeneration = {
    {"AllocateClassicRegisters", [](SCCompiler& c) { c.ClassicTarget().GenerateCodeClassic(c.Unit()); }, Always},
    {"SelectClassicInstructions", SelectClassicInstructions, Always},
};

// Machine instructions on virtual registers take the place of the middle IR.
const PassList kSelection = {
    {"HandOverToMachineIr", HandOverToMachineIr, Always},
    {"CreateDwarfBuilder", CreateDwarfBuilder, WantsDebugInfo},
    {"SelectInstructions", SelectInstructionsAndMakeHooks, Always},
    {"MarkNeededInstructions", Run<MarkNeededInstructions>,
     AllOf<With<Option::MarkNeededOnMachineIr>, InStage<SCStage::Vertex, SCStage::Hull, SCStage::Domain, SCStage::Geometry>>},
    {"SkipPeepholeIfSmall", SkipPeepholeIfSmall, With<Option::SkipPeepholeOnSmallShaders>},
    {"ReleaseMiddleIr", ReleaseMiddleIr, Always},
};

// Only instructions and operands that the hardware has are left.
const PassList kMachineLowering = {
    {"ConvertToSubroutine", ConvertToSubroutineAndClean, UsesVertexSubroutineForm},
    {"StartBackEnd", StartBackEnd, Always},
    {"ReduceStrength", ReduceStrength, With<Option::StrengthReduction>},
    {"CountAndUnrollLoops", CountAndUnrollLoops, With<Option::LoopInduction>},
    {"RunWalkPasses", RunWalkPasses<WalkPhase::BeforeLegalization>, Always},
    {"TrimImageResults", TrimImageResults, Always},
    {"FormD16Stores", Run<FormD16Stores>, AllOf<PacksHalfMemoryData, With<Option::D16Stores>>},
    {"FlattenLaneIfRegions", Run<FlattenLaneIfRegions>, With<Option::FlattenLaneIfs>},
    {"LegalizeInsts", Run<LegalizeInsts>, Always},
    {"InsertCallCopies", Run<InsertCallCopies>, HasCalls},
    {"AssignArgumentRegisters", Run<AssignArgumentRegisters>, HasCalls},
    {"LayOutFrames", Run<LayOutFrames>, AllOf<HasCalls, With<Option::CallStack>>},
    {"LowerAddrOf", Run<LowerAddrOf>, Always},
    {"OptimizeMemoryTokens", OptimizeMemoryTokens, With<Option::MemoryTokenOpt>},
    {"EliminateDeadCode", Run<&SCCfg::EliminateDeadCode>, Always},
    {"TrimScratchSegments", TrimScratchSegments, AllOf<With<Option::MemoryTokenOpt>, RewroteMemoryTokens>},
    {"MatchPatterns", RunPatternMatcher, With<Option::Peephole>},
    {"ClusterMemoryOps", Run<ClusterMemoryOps>, With<Option::ClusterMemoryOps>},
    {"ExpandInsts", Run<ExpandInsts>, Always},
    {"AddBufferStoreRangeMasks", Run<AddBufferStoreRangeMasks>, With<Option::StoreCoalesceWorkaround>},
    {"RunExpandedWalkPasses", RunWalkPasses<WalkPhase::AfterExpansion>, Always},
    {"EliminateExpandedDeadCode", Run<&SCCfg::EliminateDeadCode>, AllOf<With<Option::DeadCodeElimination>, MayDropValues>},
    {"PairLdsAccesses", PairLdsAccesses, With<Option::PairLdsAccesses>},
    {"LegalizeOperands", Run<LegalizeOperands>, Always},
    {"ScheduleInsts", ScheduleInsts, With<Option::Schedule>},
    {"ReuseMoves", Run<ReuseMoves>, With<Option::ReuseMoves>},
};

// Structured control flow becomes branches and work on the execution mask. Dead-code elimination must not run from here
// on: it does not know that writes of the mask matter.
const PassList kControlFlowLowering = {
    {"LowerExecMask", RunOnLateContext<&SCIsaGeneration::CreateLatePassA, LowerExecMask>, Always},
    {"CleanUpExec", CleanUpExecOnLateContext<false>, Always},
    {"MarkLongBranches", RunOnLateContext<&SCIsaGeneration::CreateLatePassC, MarkLongBranches>, Always},
    {"SetFloatModes", Run<SetFloatModes>, Always},
    {"AssignVccToLaneMasks", Run<AssignVccToLaneMasks>, With<Option::AssignVcc>},
    {"PackSubDwords", Run<PackSubDwords>, AllOf<SelectsVgprParts, With<Option::PackSubDwords>>},
};

// Hardware registers.
const PassList kRegisterAllocation = {
    {"AllocateRegisters", Run<AllocateRegisters>, Always},
    {"ReleaseAnalyses", [](SCCompiler& compiler) { compiler.AnalysisArena().Reset(); }, Always},
    {"ScheduleAllocatedInsts", ScheduleAllocatedInsts, With<Option::ScheduleAfterAllocation>},
    {"LowerStackAllocs", Run<LowerStackAllocs>, AllOf<HasCalls, With<Option::CallStack>>},
    {"CleanUpExecLate", CleanUpExecOnLateContext<true>, Always},
    {"PromoteScratchArrays", Run<PromoteScratchArrays>, AllOf<MayPromoteScratch, With<Option::PromoteScratchArrays>>},
};

// Instruction words, and the result record.
const PassList kEmission = {
    {"CleanUpBranches", Run<CleanUpBranches>, With<Option::BranchCleanup>},
    {"FillExecSkipGap", Run<FillExecSkipGap>, With<Option::FillExecSkipGap>},
    {"OptimizeRegisterCopies", OptimizeRegisterCopies, With<Option::RegisterCopyOpt>},
    {"EncodeProgram", EncodeProgram, Always},
    {"FillResult", FillResult, Always},
};

const SCPhase kPhases[] = {
    {ShaderForm::Tokens,           kSetUp,               Always},
    {ShaderForm::MiddleIr,         kReading,             Always},
    {ShaderForm::MiddleIr,         kMiddleEnd,           UsesMiddleIr},
    {ShaderForm::MachineSsa,       kSelection,           UsesMiddleIr},
    {ShaderForm::MachineSsa,       kMachineLowering,     Always},
    {ShaderForm::MachineLowered,   kControlFlowLowering, Always},
    {ShaderForm::MachineAllocated, kRegisterAllocation,  Always},
    {ShaderForm::Code,             kEmission,            Always},
};

const SCPhase kEarlierGenerationPhases[] = {
    {ShaderForm::Tokens,           kSetUp,                 Always},
    {ShaderForm::MiddleIr,         kReading,               Always},
    {ShaderForm::MiddleIr,         kEarlierMiddleEnd,      Always},
    {ShaderForm::Code,             kEarlierCodeGeneration, Always},
};

// clang-format on

}  // namespace

std::span<const SCPhase> Phases() { return kPhases; }

std::span<const SCPhase> EarlierGenerationPhases() { return kEarlierGenerationPhases; }

}  // namespace qor::sc
