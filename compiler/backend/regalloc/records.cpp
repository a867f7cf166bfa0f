// Builds the allocator's instruction records, and answers its questions about instructions and blocks.
#include "compiler/backend/regalloc/records.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

// Shrinking keeps the storage and only shortens the span. Growing takes new storage from the arena
// and copies the elements, so references into the old span go stale.
template <typename T>
void Resize(SCArena& arena, std::span<T>& items, u32 count) {
  if (count <= items.size()) {
    items = items.first(count);
    return;
  }
  // The span keeps no spare capacity: cut from 4 elements to 2, it is allocated anew when it grows
  // to 3.
  const std::span<T> grown = arena.NewSpan<T>(count);
  std::copy(items.begin(), items.end(), grown.begin());
  items = grown;
}

// A lane spill writes a VGPR but saves a scalar value, so it counts too, as does a vector
// instruction whose result is scalar.
bool IsScalarSpillCode(const SCMachineInst* inst) {
  const SCLateInstInfo& info = LateInfo(inst);
  return (info.spillRecord || info.Has(LateInstFlag::SpillAddress)) &&
         (inst->IsScalar() || IsLaneSpill(inst) || IsInFile(inst->GetDst(), RegFile::Scalar));
}

}  // namespace

SCLateInstInfo& SCLateInstInfo::Create(SCMachineInst* inst) {
  SCLateInstInfo* const info = inst->Compiler().PassArena().New<SCLateInstInfo>();
  inst->passData = info;
  info->Update(*inst);
  return *info;
}

// Only virtual SGPR destinations get an alignment above 1: 2 dwords give 2, 3 give 1, 8 give 4. A
// register operand wider than the 256 bits of a DwordMask fails the compilation.
void SCLateInstInfo::Update(const SCMachineInst& inst) {
  SCCompiler& compiler = inst.Compiler();
  Resize(compiler.PassArena(), dsts, inst.GetNumDsts());
  Resize(compiler.PassArena(), srcs, inst.GetNumSrcSlots());
  for (u32 i = 0; i < dsts.size(); ++i) {
    const SCMachineOperand* const dst = inst.GetDst(i);
    if (FileOf(dst) && dst->Dwords() > DwordMask().size()) compiler.Fail(SCError::OutOfRegisters);
    dsts[i].alignment =
        dst && dst->kind == OperandKind::VirtualSgpr ? TupleAlignment(RegFile::Scalar, dst->Dwords()) : 1;
  }
}

// The constraint must be tested as well as the index, since `tiedSrc` is 0 by default and source 0
// would otherwise look tied. A WishTie does not count.
bool SCLateInstInfo::IsTiedSource(u32 index) const {
  return std::any_of(dsts.begin(), dsts.end(), [&](const SCLateDstInfo& dst) {
    return dst.constraint == DstConstraint::MustTie && dst.tiedSrc == index;
  });
}

bool HasOperandIn(const SCMachineInst& inst, RegFile file) {
  const auto inFile = [file](const SCMachineOperand* operand) { return IsInFile(operand, file); };
  return std::ranges::any_of(inst.Dsts(), inFile) ||
         std::ranges::any_of(inst.Srcs(), [&](const SCMachineSrcSlot& src) { return inFile(src.operand); });
}

// Compares addresses, not registers, so the operand must be the very object its definition lists.
u32 DefIndexOf(const SCMachineOperand& operand) {
  const auto dsts = operand.def->Dsts();
  const auto found = std::find(dsts.begin(), dsts.end(), &operand);
  assert(found != dsts.end());
  return u32(found - dsts.begin());
}

SCFunctionInterface* CalleeInterface(const SCMachineInst& inst) {
  const bool hasCallee = inst.Is(MachineOp::Call, MachineOp::STrap) && inst.GetSrcKind(1) == OperandKind::FunctionRef;
  return hasCallee ? inst.GetSrc(1)->function : nullptr;
}

// A vector move qualifies only if nothing alters the value on its way, so that source and
// destination hold the same bits.
bool IsPlainMove(const SCMachineInst& inst) {
  if (inst.Is(MachineOp::SMovB32, MachineOp::SMovB64)) return true;
  if (!inst.Is(MachineOp::VMovB32, MachineOp::VMovB64)) return false;
  const SCMachineInstValu& valu = *inst.AsValu();
  return !valu.GetSrcNeg(0) && !valu.GetSrcAbs(0) && valu.ClassifySrcWidth(0) == SrcExtension::None &&
         !valu.HasOutputModifiers() && !valu.HasPartialDst();
}

// The array accesses count as branches because they hide a loop, but control comes out at their end.
SCMachineInst* GetExitBranch(const SCMachineBlock* block) {
  SCMachineInst* const branch = block->GetBranch();
  return branch && !branch->Is(MachineOp::ReadArray, MachineOp::WriteArray) ? branch : nullptr;
}

// Copies that were unlinked or moved to another block are skipped, so the front is the first one
// still here.
SCMachineInst* GetEdgeCodeStart(const SCMachineBlock* block) {
  auto copies = LinkedPhiCopies(block);
  return copies.empty() ? GetExitBranch(block) : copies.front();
}

// Starts at the last phi, or at the block's last instruction if nothing but phis is there.
SCMachineInst* GetPhiSavePoint(const SCMachineBlock* block) {
  SCMachineInst* inst = block->GetFirstNonPhi();
  SCMachineInst* point = inst ? inst->Prev() : block->GetLastInst();
  for (; inst && (inst->GetDstKind() == OperandKind::Exec || IsScalarSpillCode(inst) || inst->Is(MachineOp::Note));
       inst = inst->Next()) {
    // Spill code and notes are stepped over without moving the point: for phi, spill, EXEC write,
    // note, it ends on the EXEC write.
    if (inst->GetDstKind() == OperandKind::Exec) point = inst;
  }
  return point;
}

}  // namespace qor::sc
