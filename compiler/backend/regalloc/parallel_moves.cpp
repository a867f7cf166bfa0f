// A move goes once no other needs its destination. What is left then are cycles.
#include "compiler/backend/regalloc/parallel_moves.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

// A scalar that comes from a VGPR is the same in all lanes.
Op MoveOpcode(MachineReg dst, const SCMachineOperand& src) {
  if (dst.kind == OperandKind::Vgpr) return dst.size == 8 ? Op::VMovB64 : Op::VMovB32;
  return src.IsVgpr() ? Op::VReadfirstlaneB32 : Op::SMovB32;
}

bool Reads(const SCMachineInst* move, const SCMachineOperand& reg) {
  return move->GetSrcKind(0) == reg.kind && move->GetSrcSlot(0).FirstReg() == reg.reg;
}

SCMachineInst* EmitXor(MachineBuilder& at, MachineReg dst, MachineSrc a, MachineSrc b) {
  SCMachineInst* const inst = at.EmitTo(dst, dst.kind == OperandKind::Sgpr ? Op::SXorB32 : Op::VXorB32, a, b);
  SCLateInstInfo::Create(inst).flags.Set(LateInstFlag::SwapStep);
  return inst;
}

}  // namespace

SCParallelMoves::SCParallelMoves(SCLatePass& pass) : pass_(pass), pending_(pass.arena) {
  for (RegFile file : kRegFiles) {
    // The spare is only looked up here. RouteThroughSpare marks it as used when it takes it, so
    // moves without a cycle cost no extra register.
    if (pass.files[file].mayTakeSpareReg) spare_[file] = pass.files[file].usedRegs.FindClearRun(0, 1, 1);
  }
}

SCMachineInst* SCParallelMoves::Add(MachineReg dst, MachineSrc src) {
  SCMachineInst* const move = SCMachineInst::CreateByOpcode(pass_.compiler, MoveOpcode(dst, src.Operand()));
  move->SetDst(0, dst.kind, dst.reg, dst.size);
  src.StoreIn(move, 0);
  SCLateInstInfo::Create(move);
  // A constant source has no file and is counted nowhere. The counts have to match the sources of
  // the pending moves, as IsNeeded goes by them alone.
  if (const std::optional<RegFile> file = FileOf(move->GetSrc(0))) ++Readers(*file, move->GetSrcSlot(0).FirstReg());
  return pending_.emplace_back(move);
}

void SCParallelMoves::Place(MachineBuilder at) {
  for (PlaceReadyMoves(at); !pending_.empty(); PlaceReadyMoves(at)) {
    // Here each remaining destination still has a reader. If no two moves share a destination,
    // that leaves closed cycles without constant sources. Each of the three ways lets at least one
    // move go in the next round.
    if (!RouteThroughSpare(at) && !ReloadConstants()) Exchange(at);
  }
}

void SCParallelMoves::StopReading(const SCMachineInst* move) {
  if (const std::optional<RegFile> file = FileOf(move->GetSrc(0))) --Readers(*file, move->GetSrcSlot(0).FirstReg());
}

// A move that clears a pair of VGPRs has to wait for the readers of both.
bool SCParallelMoves::IsNeeded(const SCMachineInst* move) {
  const SCMachineOperand& dst = *move->GetDst();
  const std::optional<RegFile> file = FileOf(&dst);
  // A move onto itself is counted as a reader of its own destination and would wait forever. It
  // changes nothing, so it may go at once.
  if (!file || Reads(move, dst)) return false;
  for (u32 i = 0; i < dst.Dwords(); ++i) {
    if (Readers(*file, dst.reg + i32(i)) != 0) return true;
  }
  return false;
}

void SCParallelMoves::PlaceReadyMoves(MachineBuilder& at) {
  // Repeats until a walk places nothing, since a placed move may free an earlier one. With r1 <-
  // r0 listed before r2 <- r1, the first walk places only the second move, and the next walk
  // places the first.
  for (u32 count = 0; std::exchange(count, pending_.size()) != pending_.size();) {
    pending_.RemoveIf([&](SCMachineInst* move) {
      const bool isNeeded = IsNeeded(move);
      if (!isNeeded) StopReading(at.Insert(move));
      return !isNeeded;
    });
  }
}

bool SCParallelMoves::RouteThroughSpare(MachineBuilder& at) {
  SCMachineInst* const move = pending_.front();
  const RegFile file = *FileOf(move->GetSrc(0));
  if (!spare_[file]) return false;
  pass_.files[file].usedRegs.Set(*spare_[file]);

  const MachineReg spare = MachineReg::Of(PhysicalKind(file), i32(*spare_[file]));
  SCMachineInst* const save = at.EmitTo(spare, MoveOpcode(spare, *move->GetSrc(0)), move->GetSrcSlot(0));
  SCLateInstInfo::Create(save);
  // The old source loses its reader, so the move that overwrites it can go and the cycle unrolls
  // as a chain. The chain is placed whole before the next cycle is broken, so one spare serves
  // them all.
  StopReading(move);
  move->SetSrc(0, save->GetDst());
  ++Readers(file, spare.reg);
  return true;
}

bool SCParallelMoves::ReloadConstants() {
  bool changed = false;
  for (SCMachineInst* move : pending_) {
    const SCMachineInst* const def = move->GetSrcDef(0);
    // The same opcode means that the constant suits this move's destination as it stands.
    if (!def || def->Opcode() != move->Opcode() || !IsPlainMove(*def) || !def->IsSrcImmediate(0)) continue;
    StopReading(move);
    move->CopySrcFrom(0, 0, def);
    changed = true;
  }
  return changed;
}

// Exchanges the two registers of the first move. That completes it, and shortens its cycle by one.
void SCParallelMoves::Exchange(MachineBuilder& at) {
  SCMachineInst* const move = pending_.front();
  const SCMachineOperand& dst = *move->GetDst();
  const SCMachineSrcSlot src = move->GetSrcSlot(0);
  if (src.operand->kind != dst.kind) {
    pass_.compiler.Fail(SCError::OutOfRegisters, "a cycle of moves between the two files has no free register");
  }
  SCMachineInst* const reader =
      *std::find_if(pending_.begin(), pending_.end(), [&](const SCMachineInst* other) { return Reads(other, dst); });

  const MachineReg to = MachineReg::Of(dst.kind, dst.reg);
  // With 5 in the destination and 3 in the source, the steps give 5^3=6 in the destination, 6^3=5
  // in the source and 6^5=3 in the destination.
  const SCMachineInst* const both = EmitXor(at, to, reader->GetSrcSlot(0), src);
  const SCMachineInst* const oldDst = EmitXor(at, MachineReg::Of(dst.kind, src.FirstReg()), both, src);
  const SCMachineInst* const oldSrc = EmitXor(at, to, both, oldDst);
  // The move now reads its own destination and the reader takes the move's old source. Each
  // register keeps one reader, so the counts need no update.
  move->SetSrc(0, oldSrc->GetDst());
  reader->SetSrc(0, oldDst->GetDst());
}

}  // namespace qor::sc
