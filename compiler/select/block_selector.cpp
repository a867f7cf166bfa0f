// Selects the blocks of the middle IR, with the instructions that end the headers of ifs and loops.
#include "compiler/select/block_selector.h"

#include "compiler/cfg/io_index.h"
#include "compiler/select/descriptor_loads.h"
#include "compiler/select/hardware_inputs.h"
#include "compiler/select/operands.h"
#include "compiler/select/ops/routines.h"
#include "compiler/select/setup/setup.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

MachineOrigin OriginOf(const SCInst* inst) { return {inst->position.line, i32(inst->position.column)}; }

// The loads of parameters from memory serve the interpolations of one block, which reads them by these masks.
void CollectInterpolatedChannels(SCSelector& s, const SCBlock* block) {
  s.parameterLoads.clear();
  auto& channelsRead = s.pixelInputs.channelsRead;
  channelsRead = {};
  for (const SCInst* inst : block->Insts()) {
    if (!inst->IsLive() || !inst->Has(OpTrait::Interpolation)) continue;
    const u32 parameter = GetFirstEnabledComponentValue(inst->GetSrcDef(1));
    if (parameter >= channelsRead.size()) s.compiler.Fail(SCError::InvalidInputRegister);
    channelsRead[parameter] |= inst->GetSwizzle(1).ChannelsRead();
  }
}

// ---- Ifs

bool IsUniformSrc(const SCInst* inst, u32 k) {
  if (inst->IsSrcConstantKind(k)) return true;
  const SCInst* const def = FindComponentDef(inst, k, kX).def;
  if (!def || !def->Is(IrOp::LoadConstant)) return false;
  const SCInst* const offset = def->GetSrcDef(2);
  const SCInst* const buffer = def->GetSrcDef(1);
  return offset && offset->IsLiteral() && buffer && buffer->DstType() == RegType::ConstBuffer;
}

bool IsUniformIfCondition(const SCInst* test) {
  return IsUniformSrc(test, 1) && (test->Is(IrOp::IfTest) || IsUniformSrc(test, 2));
}

// Gives a compare, or an if that is its own, the relation and the two values of the test.
SCMachineInst* AppendComparison(SCSelector& s, const SCInst* test, MachineOp floatOp, MachineOp integerOp) {
  using enum SCCompareCond;
  static constexpr SCCompareCond kRelations[] = {Eq, Ne, Gt, Ge, Lt, Le, Eq, Ne};
  const Condition condition = test->Branch().condition;
  if (condition > Condition::NonZero) s.FailUnsupported(test);

  SCMachineInst* const compare = s.Create(IsFloatCondition(condition) ? floatOp : integerOp);
  compare->SetCondition(kRelations[ToUnderlying(condition)]);
  BuildSrc(s, test, 1, compare, 0);
  if (test->Is(IrOp::IfTest)) {
    compare->SetSrcImm32(1, 0);
  } else {
    BuildSrc(s, test, 2, compare, 1);
  }
  return s.Append(compare);
}

SCMachineInst* SelectUniformIf(SCSelector& s, const SCInst* test) {
  SCMachineInst* const branch = AppendComparison(s, test, Op::IfWvF32, Op::IfWvU32);
  branch->SetDst(0, OperandKind::None, 0, 4);
  return branch;
}

SCMachineInst* SelectVectorIf(SCSelector& s, const SCInst* test) {
  const Condition condition = test->Branch().condition;
  if (test->Is(IrOp::IfTest) && (condition == Condition::Zero || condition == Condition::NonZero)) {
    if (SCMachineOperand* const mask = FindLaneMask(s, test, 1, kX)) {
      return s.AtEnd().Emit(condition == Condition::Zero ? Op::IfThBit0 : Op::IfThBit1, mask);
    }
  }
  SCMachineInst* const compare = AppendComparison(s, test, Op::VCmpF32, Op::VCmpU32);
  compare->origin = OriginOf(test);
  return s.AtEnd().Emit(Op::IfThBit1, compare->SetNewDst(0, OperandKind::LaneMask, 8));
}

// The second source is the boolean register, whose number is that of the bit in the first.
SCMachineInst* SelectBooleanIf(SCSelector& s, const SCInst* test) {
  const Condition condition = test->Branch().condition;
  if (condition != Condition::FEq && condition != Condition::FNe) s.FailUnsupported(test);
  const MachineSrc bits = ReadSrc(s, test, 1);
  return s.AtEnd().Emit(condition == Condition::FNe ? Op::IfWvBit1 : Op::IfWvBit0, bits,
                        test->GetSrcDef(2)->Dst().regNum);
}

void SelectIf(SCSelector& s, const SCIfHeaderBlock* header) {
  const SCInst* const test = header->condition;
  const bool branchesWave = header->IsStructuredIf() || (IsUniformIfCondition(test) && !header->flattenHint);
  SCMachineInst* const branch = header->IsStructuredIf() ? SelectBooleanIf(s, test)
                                : branchesWave           ? SelectUniformIf(s, test)
                                                         : SelectVectorIf(s, test);
  // A branch of the whole wave takes the position only of a test that has a line of the source.
  if (!branchesWave || test->position.line >= 0) branch->origin = OriginOf(test);
  s.cfg.AddOperand(branch)->SetKept();
  // The hints are the shader's for an if whose test may differ from lane to lane; a test of a boolean constant's bit
  // takes none.
  if (header->IsStructuredIf()) return;

  SCIfRegion* const region = s.curBlock->region ? s.curBlock->region->As<SCIfRegion>() : nullptr;
  if (!region) s.compiler.Fail(SCError::InvalidShader, "an if's header lies outside its if");
  region->flatten = header->flattenHint;
  region->doNotFlatten = header->branchHint;
}

// ---- Jump tables

void CopyCaseValues(const SCSelector& s, const SCJumpTableBlock* table) {
  SCSwitchRegion* const region = s.curBlock->region ? s.curBlock->region->As<SCSwitchRegion>() : nullptr;
  if (!region) s.compiler.Fail(SCError::InvalidShader, "a jump table lies outside its switch");
  region->caseValues.resize(table->succs.size());
  std::copy_n(table->caseValues.begin(), std::min(table->caseValues.size(), table->succs.size()),
              region->caseValues.begin());
}

// ---- Loops

// `startInst` holds the start alone: it is the index of a loop that makes no phi for it.
struct LoopControl {
  MachineSrc count;
  MachineSrc start;
  MachineSrc step;
  SCMachineInst* startInst = nullptr;
};

}  // namespace

bool HasLiteralLoopControl(const SCLoopHeaderBlock& header) {
  const SCInst* const constant = header.control->GetSrcDef(1);
  return constant->IsLiteral() && constant->Literal().defined.HasAll(header.isRepeat ? kChannelsX : kChannelsXYZ);
}

namespace {

LoopControl LoadLoopControl(SCSelector& s, const SCLoopHeaderBlock* header) {
  const SCInst* const constant = header->control->GetSrcDef(1);
  SCMachineBlock* const preheader = s.curBlock->GetPred(0);
  if (!preheader) s.compiler.Fail(SCError::InvalidShader, "a loop's header has no block ahead of the loop");
  MachineBuilder b = MachineBuilder::BeforeBranch(preheader);

  if (HasLiteralLoopControl(*header)) {
    const LiteralVector& values = constant->Literal().components;
    SCMachineInst* const count = b.Emit(Op::SMovB32, values[kX].value);
    if (header->isRepeat) return {.count = count};
    SCMachineInst* const start = b.Emit(Op::SMovB32, values[kY].value);
    return {count, start, values[kZ].value, start};
  }

  SCMachineInst*& descriptor = s.shared.loopConstantsDescriptor;
  if (!descriptor) {
    const u32 buffer = s.target.GetLoopConstBuffer();
    s.compiler.Result().usage.constantBuffers |= 1u << buffer % 32;
    // At the entry, so that it serves the later loops too.
    descriptor = LoadConstantBufferDescriptor(s, buffer, s.cfg.MainEntry()->GetLastInst());
    if (!descriptor) s.compiler.Fail(SCError::Unsupported, "the loop constants have no descriptor");
  }
  SCMachineInst* const load = b.EmitTo(MachineReg::NewSgpr(header->isRepeat ? 4 : 16), Op::SBufferLoadDwordx,
                                       descriptor, kVectorBytes * constant->Dst().regNum, 0);
  if (header->isRepeat) return {.count = load};
  const LoopControl control{Dword(load, kX), Dword(load, kY), Dword(load, kZ)};
  if (!header->footer->succs.empty()) return control;
  // The loop's index is then that of its first pass, which the readers of the index take as a register of its own.
  SCMachineInst* const start = b.Emit(Op::SMovB32, control.start);
  return {control.count, start, control.step, start};
}

}  // namespace

BlockSelector::BlockSelector(SCSelector& s) : s_(s), dominators_(s.cfg), outlivesLoop_(FindValuesOutlivingLoops(s)) {}

void BlockSelector::Select(SCBlock* block) {
  s_.curBlock = s_.BlockOf(block);
  s_.recent.EnterBlock(s_.curBlock, dominators_);
  // Behind the entry code of the user data, ahead of the block's own instructions.
  if (block->IsEntry()) EmitStageEntry(s_);
  if (s_.Stage() == SCStage::Pixel && s_.target.ParamsThroughMemory()) CollectInterpolatedChannels(s_, block);
  if (s_.Stage() == SCStage::Hull) {
    if (block->flags.Has(BlockFlag::PatchConstantCopy)) s_.cfg.laneLimitedFirst = s_.curBlock;
    if (block->flags.Has(BlockFlag::ControlPointCopy)) s_.cfg.laneLimitedLast = s_.curBlock;
  }

  const auto* const ifHeader = block->As<SCIfHeaderBlock>();
  SelectInstList(block, ifHeader ? ifHeader->condition : nullptr);

  if (ifHeader) {
    SelectIf(s_, ifHeader);
  } else if (block->IsLoopHeader()) {
    SelectLoopHeader(block->As<SCLoopHeaderBlock>());
  } else if (block->IsJumpTable()) {
    CopyCaseValues(s_, block->As<SCJumpTableBlock>());
  } else if (block->IsEntry() && s_.inputs.scratchOffset && NeedsFlatThreadIndex(s_)) {
    EmitFlatThreadIndex(s_);
  }
}

void BlockSelector::SelectInstList(SCBlock* block, const SCInst* except) {
  for (SCInst* const inst : block->Insts()) {
    if (inst == except || !inst->IsLive()) continue;
    const u32 firstNewId = s_.compiler.counters.machineInst;
    SelectInst(s_, inst);
    if (inst->Id() < outlivesLoop_.size() && outlivesLoop_.Test(inst->Id())) KeepMasksAsValues(inst);

    if (inst->position.line < 0 && inst->position.line != SourcePosition::kGeneratedLine) continue;
    // Also what the selection marked as made for no line, such as a load that reaches user data: here it is made for
    // this instruction's line.
    for (SCMachineInst* mi = s_.curBlock->GetLastInst(); mi && mi->Id() >= firstNewId; mi = mi->Prev()) {
      mi->origin = OriginOf(inst);
    }
  }
}

// Each pass through a loop writes a lane mask anew, and clears the bits of the lanes that have left. A VGPR keeps what
// each lane computed last.
void BlockSelector::KeepMasksAsValues(const SCInst* inst) {
  std::array<SCMachineOperand*, kNumChannels> masks{};
  for (const u32 c : inst->WrittenChannels()) {
    SCMachineOperand* const operand = s_.ResultOperand(inst, c);
    if (operand && operand->kind == OperandKind::LaneMask) masks[c] = operand;
  }
  for (const u32 c : inst->WrittenChannels()) {
    if (masks[c]) s_.SetResultOperand(inst, EmitMaskToValue(s_.AtEnd(), masks[c])->GetDst(), c);
  }
}

void BlockSelector::SelectLoopHeader(SCLoopHeaderBlock* header) {
  SCLoopRegion* const loop = s_.curBlock->region ? s_.curBlock->region->As<SCLoopRegion>() : nullptr;
  if (!loop) s_.compiler.Fail(SCError::InvalidShader, "a loop's header lies outside its loop");
  if (header->isEndless) {
    if (header->unrollHint == SCLoopHeaderBlock::kNoUnrollHint) {
      loop->unrollCount = 0;
    } else if (header->unrollHint != 0) {
      loop->unrollCount = header->unrollHint;
    }
    return;
  }

  const LoopControl control = LoadLoopControl(s_, header);
  const bool repeats = !header->footer->succs.empty();
  SCMachineInst* countPhi = nullptr;
  loop->loopIndexInst = control.startInst;
  if (repeats) {
    MachineBuilder b = MachineBuilder::AfterPhis(s_.curBlock);
    countPhi = b.Emit(Op::Phi, control.count);
    if (!header->isRepeat) loop->loopIndexInst = b.Emit(Op::Phi, control.start);
    loop->unrollCount = header->unrollHint;
  }
  // A read of the dead is no read: its index may be out of the loop's range.
  for (SCInst* const inst : header->Insts()) {
    if (inst->IsLive() && inst->Is(IrOp::LoopIndexedRead)) SelectLoopIndexedMove(s_, inst);
  }
  SCMachineInst* const guard =
      s_.AtEnd().Compare(Op::IfWvU32, SCCompareCond::Gt, repeats ? MachineSrc(countPhi) : control.count, 0);
  s_.cfg.AddOperand(guard)->SetKept();
  if (!repeats) return;

  // The steps of the counters open the footer, ahead of what the footer's own instructions become.
  MachineBuilder footer = MachineBuilder::AtEnd(s_.BlockOf(header->footer));
  countPhi->AppendSrc(footer.Emit(Op::SSubI32, countPhi, 1)->GetDst());
  if (SCMachineInst* const indexPhi = header->isRepeat ? nullptr : loop->loopIndexInst) {
    indexPhi->AppendSrc(footer.Emit(Op::SAddI32, indexPhi, control.step)->GetDst());
  }
}

}  // namespace qor::sc
