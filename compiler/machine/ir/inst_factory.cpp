// Everything that needs an instruction's own class: making it, copying it and visiting it.
#include "common/bits.h"
#include "compiler/core/compiler.h"
#include "compiler/core/hash_table.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/cfg/function_interface.h"
#include "compiler/machine/ir/visitor.h"

namespace qor::sc {
namespace {

// A new object of the class, with the flags and fields of `original` if there is one.
template <typename T>
SCMachineInst* Make(SCArena& arena, MachineOp opcode, u32 id, const SCMachineInst* original) {
  // The object is built with the requested opcode and id first, then assigned from the original,
  // whose Cast needs it to be of the same class T.
  T* const inst = arena.New<T>(arena, opcode, id);
  if (original) *inst = original->Cast<T>();
  return inst;
}

// The opcode's table entry picks the class, and the included list expands to one case for each
// class in it. Null comes back for an opcode without a class, so callers have to test the result.
SCMachineInst* MakeOfClass(SCArena& arena, MachineOp opcode, u32 id, const SCMachineInst* original) {
  switch (InfoOf(opcode).machineClass) {
#define QOR_MACHINE_CLASS_WITH_FIELDS(Name, Visit) \
  case MachineClass::Name:                         \
    return Make<SCMachineInst##Name>(arena, opcode, id, original);
#define QOR_MACHINE_CLASS(Name, Visit, Fields) QOR_MACHINE_CLASS_WITH_FIELDS(Name, Visit)
#include "compiler/machine/ir/inst_classes.def"
#undef QOR_MACHINE_CLASS
#undef QOR_MACHINE_CLASS_WITH_FIELDS
    // A table can be made but not copied. The null for a copy passes through CreateEmptyCopy to
    // Clone, which turns it into a compile failure.
    case MachineClass::OperandTable:
      return original ? nullptr : Make<SCMachineInstOperandTable>(arena, opcode, id, nullptr);
    case MachineClass::None: break;
  }
  return nullptr;
}

// One class for each set of fields.
[[maybe_unused]] MachineClass ClassWithSameFields(MachineClass machineClass) {
  using enum MachineClass;
  // clang-format off
  switch (machineClass) {
    // Classes that map to the same result may stand in for each other in SetOpcode. Vop2 and Vop3
    // both give Vop1, so a change between them is allowed, while Vop2 and Sop2 give Vop1 and Sop1
    // and trip the assert. A class not listed matches only itself, or a group it represents.
    case VmovWide: case Vop2: case Vop2Carry: case Vcndmask: case Vmadak: case Vreadlane: case Vwritelane: case Vop3:
    case Vop3p: case VdivFmas: case Vop3Binary: case Vop3Sdst:
      return Vop1;
    case SopJump: case Sop2: case Sopk: case SoppBranch: case SoppCondBranch: case Label: case Pseudo:
      return Sop1;
    case DsWriteSrc2: case DsWrite:
      return DsRead;
    case ImageAtomic: case ImageGather: case ImageResInfo: case ImageSample: case ImageStore:
      return ImageLoad;
    default:
      return machineClass;
  }
  // clang-format on
}

// The counter belongs to the owner of the arena, so arenas with the same owner draw from one
// sequence and their ids do not collide.
u32 NewId(SCArena& arena) { return arena.Owner().counters.machineInst++; }

// A note, new or copied, starts with a placeholder destination.
void GiveNoteItsDst(SCMachineInst& inst) {
  if (inst.Is(MachineOp::Note)) inst.SetDst(0, OperandKind::None, 0, 4);
}

}  // namespace

// Each kind counts on its own, so a number names a register only together with its kind.
i32 NewVirtualRegister(SCCompiler& compiler, OperandKind kind) {
  return i32(compiler.counters.machineRegister[ToUnderlying(kind)]++);
}

SCMachineInst* SCMachineInst::CreateByOpcode(SCCompiler& compiler, MachineOp opcode) {
  return CreateInArena(compiler.AttemptArena(), opcode);
}

SCMachineInst* SCMachineInst::CreateInArena(SCArena& arena, MachineOp opcode) {
  return CreateWithId(arena, opcode, NewId(arena));
}

// The caller supplies the id and the counter does not move. The result is null if the opcode has
// no class.
SCMachineInst* SCMachineInst::CreateWithId(SCArena& arena, MachineOp opcode, u32 id) {
  using enum MachineOp;
  SCMachineInst* const inst = MakeOfClass(arena, opcode, id, nullptr);
  if (!inst) return nullptr;
  // The flag follows from three opcodes or from the class. It is set at creation only: SetOpcode
  // leaves the flags as they are.
  if (inst->Is(LaneActive, VReadfirstlaneB32, VReceivelaneB32) || inst->class_ == MachineClass::ValuCrossLane) {
    inst->flags.Set(MachineInstFlag::CrossLane);
  }
  GiveNoteItsDst(*inst);
  return inst;
}

// Copies the flags and fields but leaves the sources and destinations to the caller, apart from
// the placeholder of a note. Without an arena the copy goes into that of the original.
SCMachineInst* SCMachineInst::CreateEmptyCopy(SCArena* arena) const {
  SCArena& home = arena ? *arena : Arena();
  SCMachineInst* const copy = MakeOfClass(home, opcode_, NewId(home), this);
  if (!copy) return nullptr;
  GiveNoteItsDst(*copy);
  if (auto* const atomic = copy->As<SCMachineInstDsAtomic>()) atomic->extraByte = 0;
  return copy;
}

SCMachineInst* SCMachineInst::Clone(SCArena* arena) const {
  SCMachineInst* const copy = CreateEmptyCopy(arena);
  // An operand table has no copy: its readers hold it by address.
  if (!copy) Compiler().Fail(SCError::Internal, "a copy of " + std::string(Info().name) + ", which has none");
  // Destinations get operands of their own, since an operand names one defining instruction.
  // SetDst fills in kind, register and size but not the value, which is carried over separately.
  // Empty entries stay empty.
  for (u32 i = 0; i < GetNumDsts(); ++i) {
    const SCMachineOperand* const dst = GetDst(i);
    if (dst) copy->SetDst(i, dst->kind, dst->reg, dst->size)->value = dst->value;
  }
  // The slots are copied with their offsets and sizes, and at first share every operand with the
  // original. Operands of the kinds held per slot are then duplicated, so that changing one in the
  // copy leaves the original alone. The others stay shared, so both instructions read the same
  // definition.
  copy->srcs_ = srcs_;
  for (SCMachineSrcSlot& slot : copy->srcs_) {
    if (!slot.operand || !slot.operand->IsCopiedPerSlot()) continue;
    slot.operand = copy->Arena().New<SCMachineOperand>(*slot.operand);
    slot.operand->passData = nullptr;
  }
  copy->origin = origin;
  return copy;
}

// The copy writes to fresh places: a virtual register is replaced by a new one of its kind, and a
// stack object by a clone of that object. Other destinations keep their register, and the sources
// still read what the original reads.
SCMachineInst* SCMachineInst::CloneWithNewRegs(SCArena* arena) const {
  SCMachineInst* const copy = Clone(arena);
  for (u32 i = 0; i < copy->GetNumDsts(); ++i) {
    SCMachineOperand* const dst = copy->GetDst(i);
    if (dst && dst->IsVirtual()) {
      dst->reg = NewVirtualRegister(Compiler(), dst->kind);
    } else if (const SCStackObject* object = GetDstStackObject(i)) {
      dst->reg = i32(Compiler().Cfg().CloneStackObject(*object)->index);
    }
  }
  return copy;
}

void SCMachineInst::SetOpcode(MachineOp opcode) {
  // The object stays as it was allocated, so the new class must have the same fields as the old
  // one, or later casts would read fields that are not there.
  assert(ClassWithSameFields(InfoOf(opcode).machineClass) == ClassWithSameFields(class_));
  opcode_ = opcode;
  class_ = Info().machineClass;
}

void SCMachineInst::Accept(SCMachineInstVisitor& visitor) {
  switch (class_) {
#define QOR_MACHINE_CLASS_WITH_FIELDS(Name, Visit) \
  case MachineClass::Name:                         \
    return visitor.Visit(Cast<SCMachineInst##Name>());
#define QOR_MACHINE_CLASS(Name, Visit, Fields) QOR_MACHINE_CLASS_WITH_FIELDS(Name, Visit)
#include "compiler/machine/ir/inst_classes.def"
#undef QOR_MACHINE_CLASS
#undef QOR_MACHINE_CLASS_WITH_FIELDS
    // These two have no visit method, so a visitor passes over them silently.
    case MachineClass::OperandTable:
    case MachineClass::None: break;
  }
}

struct SCMachineInstOperandTable::Operands {
  SCHashMap<u64, SCMachineOperand*> byRegister;
};

SCMachineInstOperandTable* SCMachineInstOperandTable::Create(SCArena& arena, u32 id) {
  return &CreateWithId(arena, MachineOp::ScOpndTable, id)->Cast<SCMachineInstOperandTable>();
}

// Returns one shared operand for each pair of kind and register, so readers of the same register
// hold the same pointer. The size counts only on the first request: asking for a register with
// size 4 and later with size 8 gives the operand of size 4 both times.
SCMachineOperand* SCMachineInstOperandTable::GetOperand(OperandKind kind, i32 reg, u32 size) {
  if (!operands_) operands_ = Arena().New<Operands>(SCHashMap<u64, SCMachineOperand*>(Arena()));
  SCMachineOperand*& operand = operands_->byRegister[Make64(u32(reg), ToUnderlying(kind))];
  // The reference points into the map, so the new operand is stored by this assignment. Passing
  // the table as the definer is what lets IsInterned recognise the operand later.
  if (!operand) operand = Arena().New<SCMachineOperand>(kind, u16(size), reg, this);
  return operand;
}

}  // namespace qor::sc
