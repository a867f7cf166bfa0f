// Creation, copying and removal of middle-IR instructions.
#include "compiler/ir/inst.h"

#include "compiler/ir/target_base.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

const SCInstOperand SCInst::kUnsetOperand;

SCInst::SCInst(SCShaderUnit& unit, IrOp op)
    : users(unit.Arena()), opcode_(op), id_(unit.Compiler().counters.inst++), unit_(&unit) {
  assert(HasDescriptor(op));
  BindDescriptor();
  AdjustDescriptor();
  InitOperands();
  InitPayload();
}

namespace {

// The data-share opcodes that address memory with a source of its own: the earlier generations take the address
// with the data, in the one source of the instruction.
bool AddressesMemory(IrOp op) {
  const u32 number = ToUnderlying(op);
  const auto within = [number](u32 first, u32 last) { return number >= first && number <= last; };
  return within(476, 505) || within(510, 511) || within(637, 666) || within(799, 810) || within(880, 891);
}

}  // namespace

void SCInst::BindDescriptor() { info_ = unit_->descriptors.Get(opcode_); }

// The target decides the next two when it is first asked, and its answer holds for the whole compile: whether it
// reads an array by a fetch of its own, a group boundary and a consumer of the fetch groups, or by the control word.
// The derivatives' quad rule applies once there is a derivative.
void SCInst::AdjustDescriptor() {
  SCOpcodeInfo& descriptor = *unit_->descriptors.Get(opcode_);
  switch (opcode_) {
    case IrOp::DerivX:
    case IrOp::Op156:
    case IrOp::DerivY:
    case IrOp::Op158: descriptor.traits.Set(OpTrait::ImplicitDerivatives); break;
    case IrOp::LoadArray: {
      const SCCompiler& compiler = unit_->Compiler();
      if (compiler.HasTarget() && compiler.StageTarget().WidensMemoryLoad()) {
        descriptor.traits.Set(OpTrait::Trait27);
        descriptor.traits.Set(OpTrait::Trait65);
        descriptor.traits.Set(OpTrait::WidenedLoad);
      } else {
        descriptor.traits.Set(OpTrait::Trait74);
      }
      break;
    }
    default: break;
  }
}

// How many sources a new instruction starts with. A few opcodes start with another count than the fixed one that
// Info() gives, which is what the rest of the compiler counts them by.
u32 SCInst::LayoutSrcCount() const {
  switch (opcode_) {
    case IrOp::Op99:
    case IrOp::Op100:
    case IrOp::Op102: return 1;
    case IrOp::Lds401: return 2;
    case IrOp::SampleLzIndexed: return 4;
    default: break;
  }
  if (AddressesMemory(opcode_) && !unit_->Compiler().UsesScalarVectorBackend()) return 1;
  return Info().numSrcs;
}

void SCInst::InitOperands() {
  Dst().regType = RegType::Unset;
  numSrcs = LayoutSrcCount();
  if (HasScalarLayout()) {
    SetSwizzle(1, kWWWW);
    SetSwizzle(2, kXXXX);
    SetSwizzle(3, kXXXX);
  }

  const Flags<OpLayout> layout = Info().layout;
  Set(InstFlag::DstIsSymbol, layout.Has(OpLayout::Dst));
  Set(InstFlag::Held, layout.Has(OpLayout::Held));
  Set(InstFlag::Root, layout.HasAny(OpLayout::Root | OpLayout::Kept));
  Set(InstFlag::Slotless | InstFlag::WritesNothing, layout.Has(OpLayout::Decl));
  Set(InstFlag::PinnedDst, IsOutputWrite());

  // The writes of a geometry shader are reached from its emits, and a debugger wants to see every store.
  const SCCompiler& compiler = unit_->Compiler();
  const bool isRoot = IsOutputWrite()        ? unit_->Stage() != SCStage::Geometry
                      : Is(IrOp::StoreArray) ? compiler.IsDebuggable()
                                             : layout.Has(OpLayout::Root);
  if (isRoot) unit_->FindOrAddInst(this);

  if (Has(OpTrait::Export)) mask = ChannelMask::None();
  if (Is(IrOp::RegisterInput) && compiler.IsOptionEnabled(Option::PreserveVertexInputs))
    Set(InstFlag::Held | InstFlag::Root);
}

void SCInst::InitPayload() {
  SetResultSwizzle(Swizzle::Identity());
  if (Has(OpTrait::TexResource) && !Has(OpTrait::QuadDerivative)) {
    Image().resource = -1;
    Image().unnormalized = UINT32_MAX;
    Image().samplerState = unit_->Arena().New<SCSamplerState>();
    SetOperandReg(0, RegType::Temp, 0);
    SetOperandReg(1, RegType::Temp, 0);
  } else if (Has(OpTrait::BufResource)) {
    SetOperandReg(0, RegType::Temp, 0);
    SetOperandReg(1, RegType::VertexOffset, 0);
    unit_->bufferAccesses.push_back(this);
  } else if (IsOutputWrite() || Is(IrOp::PixelInput)) {
    Io().channels.fill(ChannelSemantic());
    Io().declaredType = RegType::U;
  }

  switch (opcode_) {
    case IrOp::Literal:
      Literal().floatClass = FloatLiteralClass::Unclassified;
      SetOperandReg(0, RegType::FloatConst, 0);
      unit_->literalDefs.push_back(this);
      break;
    case IrOp::Phi: ++unit_->phisMade; break;
    case IrOp::SystemInput: SetOperandReg(0, RegType::Temp, 0); break;
    case IrOp::RegisterInput: SetOperandReg(0, RegType::VertexInput, 0); break;
    case IrOp::SpillSlot: SetOperandReg(0, RegType::SpillSlot, 0); break;
    case IrOp::UavExchange:
    case IrOp::Uav388: Uav().returnsValue = true; break;
    default: break;
  }
}

SCInst* SCCreateInst(SCShaderUnit& unit, IrOp op) {
  if (unit.Compiler().Attempt().directMachineIr) unit.Compiler().Fail(SCError::NeedsMiddleIr);
  if (!HasDescriptor(op)) unit.Compiler().Fail(SCError::Internal, "an instruction of an opcode without a descriptor");
  return unit.Arena().New<SCInst>(unit, op);
}

SCInst* SCCreateInst(SCShaderUnit& unit, IrOp op, DstRef dst, std::initializer_list<SrcRef> srcs) {
  SCInst* const inst = SCCreateInst(unit, op);
  inst->SetDst(dst.symbol, dst.mask);
  u32 k = 0;
  for (const SrcRef& src : srcs) {
    ++k;
    if (src.symbol) {
      inst->SetSrc(k, src.symbol, src.swizzle);
    } else if (src.literal.kind != LiteralKind::None) {
      inst->SetSrcLiteral(k, src.literal);
    }
  }
  return inst;
}

void SCInst::CopyFrom(const SCInst* other) {
  opcode_ = other->opcode_;
  BindDescriptor();
  flags = other->flags;
  Set(InstFlag::Root, Has(InstFlag::Root) || inRootSet_);
  numSrcs = other->numSrcs;
  mask = other->mask;
  usedChannels = other->usedChannels;
  fetchGroup = other->fetchGroup;
  outputScale = other->outputScale;
  modes = other->modes;
  indexBase = other->indexBase;
  memoryLocation = other->memoryLocation;
  position = other->position;
  issueOrder = other->issueOrder;
  payload = other->payload;
  passStamp = other->passStamp;
  scratchSlot = other->scratchSlot;
  predication = other->predication;
  predicateCondition = other->predicateCondition;
  for (u32 k = std::max(numSrcs + 1, capacity_); k-- > 0;) Operand(k) = other->Operand(k);
}

void SCInst::TakeSourcePositionOf(const SCInst& next) {
  if (position.line != SourcePosition::kUnknownLine || Block()->IsEntry()) return;
  if (next.position.line == SourcePosition::kUnknownLine) return;
  position = next.position;
}

SCInst* SCInst::Clone() const {
  SCInst* const clone = SCCreateInst(*unit_, opcode_);
  if (inRootSet_) {
    unit_->FindOrAddInst(clone);
  } else {
    unit_->EraseInstFromSet(clone);
  }
  clone->CopyFrom(this);
  clone->Set(InstFlag::Live);
  unit_->CopyInstRecords(id_, clone->id_);
  return clone;
}

void SCInst::ReplaceContentsWith(SCInst* other) {
  DropSrcUses();
  CopyFrom(other);
  AddSrcUses();
  SetDstToOwnTemp();
  if (!other->Has(InstFlag::Root)) other->Remove();
}

void SCInst::ReduceToMoveOfSrc(u32 k, bool keepOthers) {
  const SCInstOperand kept = Operand(k);
  const bool keepsUses = unit_->KeepsUses();
  for (const u32 i : OperandIndices{1, GetNumSrcsBeforeExtra()}) {
    SCInst* const def = GetSrcDef(i);
    if (i == k) {
      Operand(i) = {};
      continue;
    }
    ResetOperand(i);
    if (keepOthers || !def) continue;
    if (!keepsUses) def->UncountUse();
    def->DeleteIfUnused();
  }
  opcode_ = IrOp::Mov;
  BindDescriptor();
  if (HasExtraSrc()) SetOperandFrom(2, Operand(numSrcs));
  numSrcs = 1 + HasExtraSrc();
  SetOperandFrom(1, kept);
}

// The atomic whose result this read no longer has to return one. It is asked before this read leaves its users, so
// an atomic that the read still counts as a use of stays, to be found dead later.
void SCInst::ReleaseReturnedValue() {
  SCInst* const atomic = GetSrcDef(1);
  if (!Is(IrOp::SecondaryResult) || DstType() != RegType::ReturnBuffer || !unit_->IsSsaForm()) return;
  if (!atomic || atomic->DstType() != RegType::Uav) return;
  if (atomic->Is(IrOp::Uav388) && atomic->IsLive() && !atomic->Uav().isCached) {
    atomic->DeleteIfUnused();
  } else if (!atomic->Is(IrOp::UavExchange) && atomic->IsUavAccess()) {
    atomic->Uav().returnsValue = false;
  }
}

SCInst* SCInst::Remove(bool dropUses) {
  SCInst* const previous = Prev();
  if (!IsLive()) return previous;

  // Pools and tables go on handing these out.
  if (IsLiteral() && (DstType() == RegType::FloatConst || DstType() == RegType::FloatLiteral)) return previous;
  if (IsLiteral() && DstType() == RegType::Literal) unit_->literals.RemoveDecl(this);

  if (Is(IrOp::SymbolDef) && DstType() == RegType::Array) {
    unit_->ReleaseTempRegister(u32(Dst().regNum));
  } else {
    ReleaseReturnedValue();
  }
  if (dropUses) {
    DropSrcUses();
  } else {
    RemoveFromSrcUsers();
  }
  Clear(InstFlag::Live);
  if (IsLinked()) block_->UnlinkInst(this);
  return previous;
}

bool SCInst::DeleteIfUnused() {
  if (HasUses() || Has(InstFlag::Root)) return false;
  if (IsLive() && !unit_->KeepsUses()) {
    for (const u32 k : Srcs()) {
      if (SCInst* const def = GetSrcDef(k)) def->UncountUse();
    }
  }
  Remove();
  return true;
}

}  // namespace qor::sc
