// Copies that are added only when a file does not fit: they cut live ranges into pieces that are easier to place.
#include "compiler/backend/regalloc/copies.h"
#include "compiler/backend/regalloc/steps.h"
#include "compiler/machine/ir/use_map.h"

namespace qor::sc {
namespace {

constexpr u32 kMaxSplitDwords = 32;

struct Piece {
  bool operator==(const Piece&) const = default;

  u32 first = 0;
  u32 count = 0;
};

Piece PieceOf(const SCUse& use) {
  const SCMachineSrcSlot slot = use.inst->GetSrcSlot(use.srcIndex);
  return {slot.offset / 4u, slot.Dwords()};
}

// Any two readers read the same part or disjoint ones, and none reads all.
bool IsReadInPieces(const SCMachineOperand& tuple, std::span<const SCUse> uses) {
  std::array<Piece, kMaxSplitDwords> pieceOfDword{};
  for (const SCUse& use : uses) {
    const Piece piece = PieceOf(use);
    if (piece.count == tuple.Dwords()) return false;
    for (u32 i = piece.first; i < piece.first + piece.count; ++i) {
      if (pieceOfDword[i].count != 0 && pieceOfDword[i] != piece) return false;
      pieceOfDword[i] = piece;
    }
  }
  return true;
}

void Split(SCLatePass& pass, SCMachineOperand* tuple, std::span<const SCUse> uses) {
  std::array<SCMachineOperand*, kMaxSplitDwords> copies{};
  for (const SCUse& use : uses) {
    SCMachineSrcSlot& slot = use.inst->MutableSrcSlot(use.srcIndex);
    SCMachineOperand*& copy = copies[slot.offset / 4];
    if (!copy) {
      copy =
          EmitCopy(MachineBuilder::After(tuple->def), pass.NewRegister(pass.file, 4 * slot.Dwords()), slot)->GetDst();
    }
    slot = {copy, slot.size, u16(slot.offset % 4)};
  }
}

// The value that goes into a vector phi gets a VGPR of its own if it is a scalar, or if it lives on past the edge.
void DetachIncomingValues(SCLatePass& pass, const SCMachineBlock* block) {
  SCMachineInst* const start = GetEdgeCodeStart(block);
  for (SCMachineInst* copy = start; copy && LateInfo(copy).feedsPhi; copy = copy->Next()) {
    const SCMachineSrcSlot slot = copy->GetSrcSlot(0);
    const std::optional<u32> value = SourceVirtualReg(slot, pass.file);
    if (!value || !IsInFile(copy->GetDst(), RegFile::Vector)) continue;
    const SCRegSet& liveOut = *LateInfo(block).liveOut;
    if (pass.file == RegFile::Scalar || (*value < liveOut.Universe() && !liveOut.IsRangeFree(*value, slot.Dwords()))) {
      IsolateSource(pass, MachineBuilder::Before(start), copy, 0, RegFile::Vector);
    }
  }
}

// The register that carries a value round the loop is not the one that the body reads.
void DetachLoopPhis(SCLatePass& pass, const SCMachineBlock* header) {
  SCMachineInst* const savePoint = GetPhiSavePoint(header);
  for (SCMachineInst* phi = header->GetFirstInst(); phi && phi->IsPhi(); phi = phi->Next()) {
    if (IsInFile(phi->GetDst(), RegFile::Vector)) IsolateDestination(pass, MachineBuilder::After(savePoint), phi, 0);
  }
}

}  // namespace

void SplitWideRegisters(SCLatePass& pass) {
  SCUseMap uses(pass.arena);
  uses.Build(pass.cfg);
  for (const SCMachineBlock* block : pass.function->blocks) {
    for (const SCMachineInst* inst : block->Insts().Early()) {
      if (inst->IsEntryPseudo() || inst->IsTerminator() || LateInfo(inst).Has(LateInstFlag::Unassigned)) continue;
      for (SCMachineOperand* dst : inst->Dsts()) {
        if (!dst || dst->kind != VirtualKind(pass.file) || dst->Dwords() < 2 || dst->Dwords() > kMaxSplitDwords)
          continue;
        if (IsReadInPieces(*dst, uses.UsesOf(dst))) Split(pass, dst, uses.UsesOf(dst));
      }
    }
  }
}

void PrepareFallback(SCLatePass& pass) {
  for (const SCMachineBlock* block : pass.function->blocks) DetachIncomingValues(pass, block);
  if (pass.file != RegFile::Vector) return;
  HoistInputCopies(pass);
  for (const SCMachineBlock* block : pass.function->blocks) {
    if (block->IsLoopHeader()) DetachLoopPhis(pass, block);
  }
}

}  // namespace qor::sc
