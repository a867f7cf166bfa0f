// The walk over the blocks, and what stands between instructions: wait states, alignment and branches.
#include "compiler/machine/encode/encode_visitor.h"

#include "compiler/core/bit_vector.h"
#include "compiler/machine/encode/final_code.h"
#include "compiler/machine/encode/final_rewrites.h"
#include "compiler/machine/ir/printer.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// A run of this many two-word instructions is fetched faster from an even address.
constexpr u32 kAlignedRunLength = 9;

// By the id of the header.
SCBitVector FindOuterLoops(const SCCfg& cfg) {
  SCBitVector outerLoops(cfg.Compiler().PassArena(), cfg.BlockCount());
  for (const SCMachineBlock* const block : cfg.Blocks()) {
    if (!block->IsLoopHeader() || !block->region->parent) continue;
    if (const SCRegion* const outer = block->region->parent->Enclosing<SCLoopRegion>()) {
      outerLoops.Set(outer->header->Id());
    }
  }
  return outerLoops;
}

}  // namespace

SCEncodeVisitor::SCEncodeVisitor(SCCfg& cfg)
    : cfg_(cfg),
      compiler_(cfg.Compiler()),
      isa_(compiler_.Isa()),
      marksLines_(compiler_.WantsDebugInfo() && compiler_.IsDebuggable()),
      checksRanges_(compiler_.IsOptionEnabled(Option::VectorMemoryRangeCheck)),
      runStarts_(compiler_.PassArena()),
      placements_(compiler_.PassArena()),
      linePlacements_(compiler_.PassArena()) {}

SCEncodeVisitor SCIsaGeneration::CreateEncodeVisitor(SCCfg& cfg) const { return SCEncodeVisitor(cfg); }

std::span<const u32> SCEncodeVisitor::EncodeBlocks() {
  const SCBitVector outerLoops = FindOuterLoops(cfg_);
  for (SCMachineBlock* const block : cfg_.Blocks()) {
    if (block->IsLoopHeader() && !outerLoops.Test(block->Id())) layout_.AlignLoop();
    EncodeBlock(block);
  }
  if (firstFailure_) compiler_.Fail(SCError::NoEncoding, *firstFailure_);
  const std::span<u32> program = layout_.Finish();
  exports_.Finish(program);
  PlaceValues();
  return program;
}

void SCEncodeVisitor::EncodeBlock(SCMachineBlock* block) {
  if (checksRanges_) InsertRangeChecks(*block);
  layout_.StartBlock(block);
  hazards_.EnterBlock(block);
  FindLongRuns(*block);
  for (SCMachineInst* const inst : block->Insts()) {
    SCCodeLayout::Place place = layout_.Here();
    if (!IsBookkeeping(*inst)) {
      place = EncodeInst(*inst);
    } else if (auto* const input = inst->As<SCMachineInstInitValue>()) {
      VisitInitValue(*input);
    } else {
      continue;
    }
    RecordPlacement(*inst, place);
  }
}

// The runs end at every instruction that is not wide, the inputs of the entry among them.
void SCEncodeVisitor::FindLongRuns(const SCMachineBlock& block) {
  runStarts_.clear();
  nextRun_ = 0;
  const SCMachineInst* first = nullptr;
  u32 length = 0;
  const auto endRun = [&] {
    if (length >= kAlignedRunLength) runStarts_.push_back(first);
    length = 0;
  };
  for (const SCMachineInst* const inst : block.Insts()) {
    if (IsBookkeeping(*inst) && inst->Class() != MachineClass::InitValue) continue;
    if (!IsWide(*inst)) {
      endRun();
    } else if (length++ == 0) {
      first = inst;
    }
  }
  endRun();
}

// Whether the instruction takes two words, from what chooses its form. A v_mov_b64 that becomes two moves is not.
bool SCEncodeVisitor::IsWide(const SCMachineInst& inst) const {
  if (!inst.IsVector()) return false;
  if (inst.IsExport() || inst.IsBuffer() || inst.IsFlatForm() || inst.IsDs()) return true;
  const SCMachineInstValu* const valu = inst.AsValu();
  if (!valu) return false;
  if (inst.Is(VMovB64) && !IsSingleMove64(*valu)) return false;
  const auto readsPart = [&](u32 src) {
    return valu->GetSrc(src) && valu->ClassifySrcWidth(src) != SrcExtension::None;
  };
  return inst.IsVop3Only() || valu->NeedsVop3() || valu->HasPartialDst() || readsPart(0) ||
         (valu->GetNumFixedSrcs() > 1 && readsPart(1)) || inst.Is(VReadOtherB32) ||
         (inst.GetSrc(0) && inst.SrcNeedsLiteral(0));
}

SCCodeLayout::Place SCEncodeVisitor::EncodeInst(SCMachineInst& inst) {
  if (!isa_.HasOpcode(inst.Opcode())) FailToEncode(inst, "the generation has no such opcode");
  if (CarriesSourceLine(inst)) EnterSourceLine(inst);
  const bool isBarrier = inst.Is(SBarrier) || inst.IsBarrierFence();
  EmitWaitStates(isBarrier ? hazards_.Needed(HazardWindow::Barrier)
                           : hazards_.NeededForDsts(HazardWindow::StoreData, inst));
  if (nextRun_ < runStarts_.size() && runStarts_[nextRun_] == &inst) {
    layout_.AlignRun();
    ++nextRun_;
  }
  // A value is placed at its instruction, behind the words of line and wait states in front of it.
  const SCCodeLayout::Place place = layout_.Here();
  LaysOutBranch(inst) ? EncodeLaidOutBranch(inst) : inst.Accept(*this);
  hazards_.RecordResults(inst);
  if (isBarrier) hazards_.Record(HazardWindow::Barrier);
  if (EndsPath(inst)) hazards_.EndPath();
  return place;
}

// The main entry holds the shader's inputs, which belong to no line; a wait does none of the work of the line it was
// made for.
bool SCEncodeVisitor::CarriesSourceLine(const SCMachineInst& inst) {
  return !inst.Block()->IsMainEntry() && inst.origin.line != MachineOrigin::kGeneratedLine && !inst.Is(SWaitcnt);
}

// A debugger stops at the first word of a line, so each line that the code enters starts with a word of its own: the
// line's rows are that word and the instruction's own. The end of the program has a word of its own too, and no row.
void SCEncodeVisitor::EnterSourceLine(const SCMachineInst& inst) {
  if (inst.Is(SEndpgm)) {
    if (marksLines_) EmitWaitStates(1);
    return;
  }
  if (inst.origin.line <= 0) return;
  if (marksLines_ && !inst.Is(SNop) && inst.origin.line != lastLine_) {
    RecordSourceLine(inst, layout_.Here());
    EmitWaitStates(1);
  }
  RecordSourceLine(inst, layout_.Here());
  lastLine_ = inst.origin.line;
}

void SCEncodeVisitor::RecordSourceLine(const SCMachineInst& inst, SCCodeLayout::Place place) {
  if (compiler_.shader.dwarf) linePlacements_.push_back({inst.origin.line, inst.Block(), place});
}

void SCEncodeVisitor::AddLineRows(SCDwarfBuilder& dwarf) const {
  SCArena& arena = compiler_.PassArena();
  SCArenaVector<SCLineMark> marks(arena);
  for (const LinePlacement& placed : linePlacements_) {
    marks.push_back({placed.line, layout_.AddressOf(placed.place) - layout_.StartOf(placed.block)});
  }
  // Each block reaches to the start of the next one, the last to the end of the program.
  SCArenaVector<SCBlockLines> blocks(arena);
  u32 next = 0;
  const SCMachineBlock* previous = nullptr;
  const auto close = [&](u32 end) {
    const u32 first = next;
    while (next < linePlacements_.size() && linePlacements_[next].block == previous) ++next;
    blocks.push_back(
        {std::span<const SCLineMark>(marks.data() + first, next - first), end - layout_.StartOf(previous)});
  };
  for (const SCMachineBlock* const block : cfg_.Blocks()) {
    if (previous) close(layout_.StartOf(block));
    previous = block;
  }
  if (previous) close(layout_.ProgramSize());
  dwarf.AddFunctionRows(0, {blocks.data(), blocks.size()});
}

void SCEncodeVisitor::RecordPlacement(const SCMachineInst& inst, SCCodeLayout::Place place) {
  compiler_.Builder().registerAccesses.MarkAll(inst.Id());
  if (inst.GetDst() && cfg_.DebugInfo().IsEnabled()) placements_.push_back({&inst, place});
}

// Where a value lies is known once the branches before it in its block have their size.
void SCEncodeVisitor::PlaceValues() {
  for (const auto& [inst, place] : placements_) {
    const SCMachineOperand& dst = *inst->GetDst();
    const u32 wordInBlock = layout_.AddressOf(place) - layout_.StartOf(inst->Block());
    cfg_.DebugInfo().AddLocations(inst->Id(), ToUnderlying(dst.kind), dst.reg, inst->Block()->Id(), 4 * wordInBlock,
                                  i32(dst.Dwords()));
  }
}

u32 SCEncodeVisitor::Hw(const SCMachineInst& inst) const {
  const u32 op = Hw(inst.Opcode());
  if (op == kNoHwOpcode) FailToEncode(inst, "the hardware has no such opcode");
  return op;
}

void SCEncodeVisitor::EmitWaitStates(u32 count) {
  if (count > 0) encoder_.EncodeSopp(Hw(SNop), count - 1);
}

void SCEncodeVisitor::EmitBranch(const SCBranch& branch) {
  EmitWaitStates(hazards_.NeededForBranch(branch.target));
  layout_.AddBranch(branch);
  hazards_.TakeBranch(branch.target);
}

void SCEncodeVisitor::RaiseFailed(const SCMachineInst& inst, std::string_view reason) {
  if (!firstFailure_) firstFailure_ = std::string(reason) + ": " + PrintMachineInst(&inst);
}

// The jumps that the layout sizes are encoded here, and never by the visits of their classes.
bool SCEncodeVisitor::LaysOutBranch(const SCMachineInst& inst) {
  return inst.Is(SBranch, SCbranchExecnz, SCbranchExecz, SCbranchScc0, SCbranchScc1, SCbranchVccnz, SCbranchVccz,
                 SCbranchFork);
}

void SCEncodeVisitor::EncodeLaidOutBranch(const SCMachineInst& inst) {
  if (!inst.Is(SCbranchFork)) return EncodeBranch(inst, inst.Opcode());
  EncodeBranch(inst, SCbranchFork, fields_.ScalarRegisterSource(inst, 0));
}

// A branch that may be long has been given a pair of registers as its destination.
void SCEncodeVisitor::EncodeBranch(const SCMachineInst& inst, MachineOp op, u32 forkMask) {
  SCBranch branch{.op = op, .target = NamedBlock(inst), .forkMask = forkMask};
  if (!branch.target) FailToEncode(inst, "a branch has no target");
  if (inst.GetDstKind() == OperandKind::Sgpr || inst.GetDstKind() == OperandKind::Vcc) branch.pair = fields_.Sdst(inst);
  // A call writes its return address to the pair in either form.
  if (op == Call && !branch.pair) FailToEncode(inst, "a call has no registers for its return address");
  op == LabelAddrOf ? layout_.AddBranch(branch) : EmitBranch(branch);
}

}  // namespace qor::sc
