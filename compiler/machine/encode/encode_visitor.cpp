// The walk over the blocks, and what stands between instructions: wait states, alignment and branches.
#include "compiler/machine/encode/encode_visitor.h"

#include "compiler/core/bit_vector.h"
#include "compiler/machine/encode/final_code.h"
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
      placements_(compiler_.PassArena()),
      linePlacements_(compiler_.PassArena()) {}

SCEncodeVisitor SCIsaGeneration::CreateEncodeVisitor(SCCfg& cfg) const { return SCEncodeVisitor(cfg); }

std::span<const u32> SCEncodeVisitor::EncodeBlocks() {
  const SCBitVector outerLoops = FindOuterLoops(cfg_);
  for (SCMachineBlock* const block : cfg_.Blocks()) {
    if (block->IsLoopHeader() && !outerLoops.Test(block->Id())) layout_.AlignLoop();
    EncodeBlock(block);
  }
  const std::span<u32> program = layout_.Finish();
  exports_.Finish(program);
  PlaceValues();
  return program;
}

void SCEncodeVisitor::EncodeBlock(SCMachineBlock* block) {
  layout_.StartBlock(block);
  hazards_.EnterBlock(block);
  u32 runLength = 0;
  for (SCMachineInst* const inst : block->Insts()) {
    const SCCodeLayout::Place place = layout_.Here();
    const u32 start = encoder_.Position();
    if (!IsBookkeeping(*inst)) {
      EncodeInst(*inst);
      const bool isWide = inst->IsVector() && encoder_.LastPosition() == start && encoder_.Position() == start + 2;
      runLength = isWide ? runLength + 1 : 0;
      if (runLength == kAlignedRunLength) layout_.AlignRun(encoder_.Position() - 2 * runLength);
    } else if (auto* const input = inst->As<SCMachineInstInitValue>()) {
      VisitInitValue(*input);
    } else {
      continue;
    }
    RecordPlacement(*inst, place);
  }
}

void SCEncodeVisitor::EncodeInst(SCMachineInst& inst) {
  if (!isa_.HasOpcode(inst.Opcode())) FailToEncode(inst, "the generation has no such opcode");
  if (compiler_.shader.dwarf) RecordSourceLine(inst, layout_.Here());
  if (marksLines_ && MarkSourceLine(inst) && compiler_.shader.dwarf) RecordSourceLine(inst, layout_.Here());
  const bool isBarrier = inst.Is(SBarrier) || inst.IsBarrierFence();
  EmitWaitStates(isBarrier ? hazards_.Needed(HazardWindow::Barrier)
                           : hazards_.NeededForDsts(HazardWindow::StoreData, inst));
  inst.Accept(*this);
  hazards_.RecordResults(inst);
  if (isBarrier) hazards_.Record(HazardWindow::Barrier);
  if (EndsPath(inst)) hazards_.EndPath();
}

// A debugger stops at the first word of a line, so each line that the code enters starts with a word of its own: the
// line's rows are that word and the instruction's own. The main entry holds the shader's inputs, which belong to no
// line. Whether the line was opened here.
bool SCEncodeVisitor::MarkSourceLine(const SCMachineInst& inst) {
  if (inst.Block()->IsMainEntry() || inst.origin.line == MachineOrigin::kGeneratedLine || inst.Is(SWaitcnt)) {
    return false;
  }
  if (inst.Is(SEndpgm)) {
    EmitWaitStates(1);
    return false;
  }
  if (inst.origin.line <= 0) return false;
  const bool opens = !inst.Is(SNop) && inst.origin.line != lastLine_;
  if (opens) EmitWaitStates(1);
  lastLine_ = inst.origin.line;
  return opens;
}

// A wait does none of the work of the line it was made for, and has no row.
void SCEncodeVisitor::RecordSourceLine(const SCMachineInst& inst, SCCodeLayout::Place place) {
  if (inst.origin.line <= 0 || inst.origin.line == MachineOrigin::kGeneratedLine || inst.Is(SWaitcnt)) return;
  linePlacements_.push_back({inst.origin.line, inst.Block(), place});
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
