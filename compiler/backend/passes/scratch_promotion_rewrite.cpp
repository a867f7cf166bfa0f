// The rewrite of promoted scratch accesses into register operations on their segment's VGPR tuple.
//
// A constant offset names one register of the tuple. A small array indexed through a register becomes a chain of
// compares and selects, one for each element; a larger one becomes an indexed move through M0, which the encoder
// expands, over the distinct indices of the wave when they may differ from lane to lane. The rewrite only inserts
// instructions next to the access; the access itself goes when the pass finishes.
#include "compiler/backend/passes/scratch_promotion_pass.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

using Op = MachineOp;
using Kind = OperandKind;

// Source slots of a buffer access: the byte address that a register-indexed access adds to its
// offset, and further down the data that a store writes.
constexpr u32 kAddressSrc = 0;
constexpr u32 kStoreDataSrc = 2;
constexpr u32 kMaxInlineOffset = 64;  // v_mad_i32_i24 takes a larger one from a register.

// The offset and size are bytes within the operand, and they replace what SetSrc put in the slot,
// so the operand has to be set first. EmitStoreMerge passes the current slot count as the index in
// order to append.
void SetSlot(SCMachineInst* inst, u32 index, SCMachineOperand* operand, u32 offset, u32 size) {
  inst->SetSrc(index, operand);
  SCMachineSrcSlot& slot = inst->MutableSrcSlot(index);
  slot.offset = u16(offset);
  slot.size = u16(size);
}

// The v_mov_b32 of an SGPR that makes the address the same in every lane.
const SCMachineInst* UniformAddressCopy(const SCMachineInst* access) {
  const SCMachineInst* const def = access->GetSrcDef(kAddressSrc);
  return def && def->Is(Op::VMovB32) && def->IsSrcSgpr(0) ? def : nullptr;
}

// The byte address when it is known, given directly or through one v_mov_b32. An empty result
// means that the access really indexes through a register.
std::optional<u32> ConstantAddress(const SCMachineInst* access) {
  if (access->IsSrcImmediate(kAddressSrc)) return access->GetSrc(kAddressSrc)->Imm32();
  const SCMachineInst* const def = access->GetSrcDef(kAddressSrc);
  if (def && def->Is(Op::VMovB32) && def->IsSrcImmediate(0)) return def->GetSrc(0)->Imm32();
  return std::nullopt;
}

// Whether a load through a register selects among elements, or reaches the one element that holds its dword.
bool SelectsAmongElements(const SCScratchCandidate& candidate, const SCMachineInst* load, u32 shift) {
  // With 8 dwords, shift 2 and an offset one dword into the segment, elem is 4 and rem is 1; 4 <
  // 7, so elements 0 and 1 both hold that dword. With 4 dwords, 4 < 3 fails and only one element
  // does.
  const u32 elem = 1u << shift;
  const u32 rem = (load->Cast<SCMachineInstBuffer>().offset / 4 - candidate.segmentOffset) % elem;
  return elem < candidate.dwords - rem;
}

// A select chain builds its result in the load's destination, unless the destination holds the index that the chain's
// compares read: then it takes a register of its own.
bool ChainNeedsSelectRegister(const SCScratchCandidate& candidate, const SCMachineInst* load, u32 shift) {
  if (!SelectsAmongElements(candidate, load, shift)) return false;
  const SCMachineOperand* const dst = load->GetDst();
  const SCMachineSrcSlot address = load->GetSrcSlot(kAddressSrc);
  if (dst->kind != Kind::Vgpr) return true;
  if (!address.operand || address.operand->kind != Kind::Vgpr) return false;
  const i32 first = address.FirstReg();
  // The two register ranges overlap. Writing the running result there would destroy the index
  // before the later compares have read it.
  return dst->reg < first + i32(address.Dwords()) && first < dst->reg + i32(dst->Dwords());
}

}  // namespace

// Works on the shift amount in bytes: a left shift by 4 means 16-byte elements, so the result is
// 2, for 4 dwords. An unknown address form or a shift below 2 gives 0, which treats every dword as
// an element of its own.
u32 ElementShift(const SCMachineInst* access) {
  const SCMachineInst* const def = access->IsSrcVgpr(kAddressSrc) ? access->GetSrcDef(kAddressSrc) : nullptr;
  if (!def || !def->Is(Op::VLshlrevB32) || !def->IsSrcImmediate(0)) return 0;
  const u32 amount = def->GetSrc(0)->Imm32();
  return amount >= 2 ? amount - 2 : 0;
}

SCMachineOperand* SCScratchArrayPromotion::NewVgpr(i32 reg, u32 size) const {
  SCMachineOperand* const operand = cfg.Arena().New<SCMachineOperand>();
  operand->kind = Kind::Vgpr;
  operand->reg = reg;
  operand->size = u16(size);
  return operand;
}

// Raises sgprHigh to the last register covered, so a pair at 10 (size 8) raises it to at least 11.
SCMachineOperand* SCScratchArrayPromotion::NewSgpr(i32 reg, u32 size) {
  SCMachineOperand* const operand = NewVgpr(reg, size);
  operand->kind = Kind::Sgpr;
  sgprHigh = std::max(sgprHigh, reg + i32(operand->Dwords()) - 1);
  return operand;
}

SCMachineOperand* SCScratchArrayPromotion::NewVcc() const {
  SCMachineOperand* const operand = NewVgpr(0, GetTypeByteSize(Kind::Vcc));
  operand->kind = Kind::Vcc;
  return operand;
}

// Each new instruction lands directly before the anchor, so repeated calls with the same anchor
// leave the instructions in the order of the calls.
SCMachineInst* SCScratchArrayPromotion::InsertBefore(SCMachineInst* inst, MachineOp opcode) const {
  SCMachineInst* const created = SCMachineInst::CreateByOpcode(compiler, opcode);
  created->origin = inst->origin;
  inst->Block()->InsertBefore(inst, created);
  return created;
}

// Goes from the access's source token to the record of the instruction that defines it.
// RewriteStoreChain replaces the tuple in its store's record, so an access that takes its token
// from such a store must be rewritten after it to name the operand that the chain defines.
SCMachineOperand* SCScratchArrayPromotion::OldTuple(const SCMachineInst* access) const {
  return RecordOf(FindSrcScratchToken(access)->def)->tuple;
}

// ---- The dwords that loads read

// A load at a constant offset reads its dword; one through a register reads the same dword of every element. A tuple
// of only those dwords can serve no indexed move, which needs the elements in a row, so every access must name its
// dwords or select among them.
void SCScratchArrayPromotion::FindReadDwords(SCScratchCandidate& candidate) const {
  // readDwords has one bit for each dword, so a larger segment keeps its whole tuple.
  constexpr u32 kMaxDwords = 64;
  if (candidate.dwords > kMaxDwords) return;
  u64 read = 0;
  bool needsSelect = false;
  for (const SCMachineInst* inst : accesses) {
    const SCScratchAccessRecord* const record = RecordOf(inst);
    if (!record || record->candidate != &candidate || !(inst->IsLoad() || inst->IsStore())) continue;
    const SCMachineInstBuffer& buffer = inst->Cast<SCMachineInstBuffer>();
    u32 byteOffset = buffer.offset - candidate.segmentOffset * 4;
    const std::optional<u32> address = buffer.offen ? ConstantAddress(inst) : 0u;
    if (address) {
      byteOffset += *address;
      // Has to match RewriteConstantLoad and RewriteConstantStore, which send an offset outside
      // the segment to its first dword. Otherwise the load would read a dword that was given no
      // register.
      if (byteOffset >= candidate.dwords * 4) byteOffset = 0;
      if (inst->IsLoad()) read |= u64{1} << byteOffset / 4;
      continue;
    }
    const u32 shift = ElementShift(inst);
    // One access too long for a chain, even a store, keeps the whole segment in registers, because
    // readDwords is still 0 at this point. RewriteStore relies on this: with a reduced tuple, its
    // indexed stores are all short enough for chains.
    if ((candidate.dwords >> shift) > selectChainLimit) return;
    if (!inst->IsLoad()) continue;
    // With 16 dwords, shift 2 and byte offset 4, rem is 1 and the loop marks dwords 1, 5, 9 and
    // 13, a mask of 0x2222.
    const u32 elem = 1u << shift, rem = byteOffset / 4 % elem;
    needsSelect |= ChainNeedsSelectRegister(candidate, inst, shift);
    for (u32 d = rem; d < candidate.dwords; d += elem) read |= u64{1} << d;
  }
  // A mask of 0 already stands for the whole segment, so a segment that no load reads cannot be
  // reduced this way; a full mask would save nothing.
  if (read == 0 || read == LowMask<u64>(candidate.dwords)) return;
  candidate.readDwords = read;
  candidate.chainNeedsSelect = needsSelect;
}

// Before the layout, by the forms that RewriteLoad and RewriteStore will give them: whether the accesses through a
// per-lane index take indexed moves, and whether a chain of theirs needs a select register where no index is taken.
// A uniform index lives in an SGPR, and a uniform chain without room for its register becomes an indexed move.
void SCScratchArrayPromotion::FindPerLaneRegisters() {
  // Reads readDwords, so FindReadDwords must have run for the candidates before this.
  for (const SCMachineInst* inst : accesses) {
    const SCScratchAccessRecord* const record = RecordOf(inst);
    if (!record || !record->candidate->promotable || !(inst->IsLoad() || inst->IsStore())) continue;
    if (!inst->Cast<SCMachineInstBuffer>().offen || ConstantAddress(inst) || UniformAddressCopy(inst)) continue;
    const SCScratchCandidate& candidate = *record->candidate;
    const u32 shift = ElementShift(inst);
    // A load from a reduced tuple takes a chain whatever its length, as in RewriteLoad. Only loads
    // can ask for a select register, since a store chain selects straight into the registers of
    // the tuple.
    const bool chain = (candidate.dwords >> shift) <= selectChainLimit || (inst->IsLoad() && candidate.readDwords != 0);
    perLaneIndexedMoves |= !chain;
    perLaneChainSelects |= chain && inst->IsLoad() && ChainNeedsSelectRegister(candidate, inst, shift);
  }
}

// ---- Constant offsets

void SCScratchArrayPromotion::RewriteConstantLoad(SCMachineInst* load, u32 offset) {
  const SCScratchCandidate& candidate = *RecordOf(load)->candidate;
  // The offset is unsigned, so one that falls before the segment wraps to a large value and is
  // caught by the same test.
  if (offset >= candidate.dwords * 4) offset = 0;
  SCMachineInst* const move = InsertBefore(load, Op::VMovB32);
  move->SetDstOperand(0, load->GetDst());
  // TupleOffset skips the dwords without a register. With readDwords 0x2222, byte offset 20 is
  // dword 5; one marked dword lies below it, so the load reads the second register, at byte 4 of
  // the tuple.
  SetSlot(move, 0, OldTuple(load), candidate.TupleOffset(offset), 4);
}

// A store to a dword that no load reads leaves the tuple as it was.
void SCScratchArrayPromotion::PassTupleOn(SCMachineInst* store) {
  // The merge has a single source that covers the whole tuple. It is still needed, because later
  // accesses and joins name the store's tuple, which must have a definition.
  SCMachineOperand* const old = OldTuple(store);
  SCMachineInst* const merge = InsertBefore(store, Op::Merge);
  merge->SetDstOperand(0, RecordOf(store)->tuple);
  SetSlot(merge, 0, old, 0, old->size);
}

// The tuple after the store joins the dwords of the old one around the element written.
void SCScratchArrayPromotion::EmitStoreMerge(SCMachineInst* inst, SCMachineOperand* dst, SCMachineOperand* old,
                                             SCMachineOperand* element) {
  SCMachineInst* const merge = InsertBefore(inst, Op::Merge);
  merge->SetDstOperand(0, dst);
  // For an old tuple in v10 to v13 and an element in v12, the sources become bytes 0 to 7 of the
  // old tuple, the element, then the 4 bytes at offset 12. They stay in register order, and an
  // element at either end leaves out the empty side.
  const i32 first = old->reg, last = first - 1 + i32(old->Dwords()), target = element->reg;
  if (first < target) SetSlot(merge, merge->GetNumSrcSlots(), old, 0, u32(target - first) * 4);
  merge->AppendSrc(element);
  if (last > target) SetSlot(merge, merge->GetNumSrcSlots(), old, u32(target - first + 1) * 4, u32(last - target) * 4);
}

void SCScratchArrayPromotion::RewriteConstantStore(SCMachineInst* store, u32 offset) {
  const SCScratchAccessRecord& record = *RecordOf(store);
  const SCScratchCandidate& candidate = *record.candidate;
  if (offset >= candidate.dwords * 4) offset = 0;
  // Must come before TupleOffset is used: an unread dword has no register, and its computed offset
  // would name that of another dword or one past the tuple.
  if (!candidate.IsRead(offset)) return PassTupleOn(store);
  SCMachineInst* const move = InsertBefore(store, Op::VMovB32);
  // The element is written in place, in its final register within the segment's range, so the
  // merge that follows has nothing to move.
  move->SetDstOperand(0, NewVgpr(i32(candidate.TupleOffset(offset) / 4) + candidate.firstVgpr));
  move->CopySrcFrom(0, kStoreDataSrc, store);
  EmitStoreMerge(store, record.tuple, OldTuple(store), move->GetDst());
}

// ---- Select chains

SCMachineInst* SCScratchArrayPromotion::EmitSelectCompare(SCMachineInst* inst, u32 value, bool useMaskPair) {
  // Tests the raw byte address of the access, not an element number, so callers pass the address
  // at which the element is hit. The result goes to VCC or, when VCC must survive, to the mask
  // pair.
  SCMachineInst* const compare = InsertBefore(inst, Op::VCmpI32);
  compare->SetCondition(SCCompareCond::Eq);
  compare->SetDstOperand(0, useMaskPair ? NewSgpr(i32(sgprMaskPair), 8) : NewVcc());
  compare->SetSrcImm32(0, value);
  compare->CopySrcFrom(1, kAddressSrc, inst);
  return compare;
}

void SCScratchArrayPromotion::RewriteLoadChain(SCMachineInst* load, u32 shift) {
  const SCScratchCandidate& candidate = *RecordOf(load)->candidate;
  const u32 byteOffset = load->Cast<SCMachineInstBuffer>().offset - candidate.segmentOffset * 4;
  // d is the dword that the access reaches at address 0, base the start of its element and rem its
  // place in the element. Byte offset 36 with shift 2 gives d = 9, base = 8 and rem = 1.
  const u32 elem = 1u << shift, d = byteOffset / 4, base = (d >> shift) << shift, rem = d - base;
  SCMachineOperand* const old = OldTuple(load);
  // Only the first element holds this dword, so the index has nothing to choose and a plain move
  // is enough.
  if (elem >= candidate.dwords - rem) {
    SCMachineInst* const move = InsertBefore(load, Op::VMovB32);
    move->SetDstOperand(0, load->GetDst());
    SetSlot(move, 0, old, candidate.TupleOffset(byteOffset - 4 * base), 4);
    return;
  }

  const SCIsaGeneration& isa = compiler.Isa();
  const bool vccLive = IsVccLiveAfter(load);
  // The compare values lie between these two bounds, and the inline integers form one unbroken
  // range, so testing the ends covers all of them. With 16 dwords, d = 5 and base = 4, the bounds
  // are -16 and 40.
  const bool literal = !isa.IsInlineConstant32(-base * 4) || !isa.IsInlineConstant32((candidate.dwords - d - 1) * 4);
  // A live VCC is kept in one of two ways. If all values are inline, the compares write
  // sgprMaskPair and leave VCC alone. If not, VCC is saved in that same pair and the compares use
  // VCC, since a compare into an SGPR pair needs the longer encoding, which takes no literal on
  // older generations.
  SCMachineInst* const save = vccLive && literal ? SaveVcc(load) : nullptr;
  const bool ownRegister = ChainNeedsSelectRegister(candidate, load, shift);
  // Allocated at the first chain that needs it and shared by later ones, as its value does not
  // outlive the chain.
  if (ownRegister && vgprSelect < 0) vgprSelect = ++vgprHigh;
  const i32 running = ownRegister ? vgprSelect : load->GetDst()->reg;

  // The chain starts from the first element without a compare, so an index that matches no other
  // element yields that one.
  SCMachineInst* prev = InsertBefore(load, Op::VMovB32);
  prev->SetDstOperand(0, NewVgpr(running));
  SetSlot(prev, 0, old, candidate.TupleOffset(byteOffset - 4 * base), 4);
  // With 8 dwords, shift 1 and byte offset 12, base is 2 and rem is 1. The chain starts from dword
  // 1, then address 0 selects dword 3, address 8 dword 5 and address 16 dword 7.
  for (u32 k = elem; k < candidate.dwords - rem; k += elem) {
    SCMachineInst* const compare = EmitSelectCompare(load, (k - base) * 4, vccLive && !literal);
    SCMachineInst* const select = InsertBefore(load, Op::VCndmaskB32);
    select->SetSrc(0, compare->GetDst());
    // v_cndmask_b32 takes source 1 where the condition is clear and source 2 where it is set, so a
    // lane that does not match keeps its earlier result.
    select->SetSrc(1, prev->GetDst());
    SetSlot(select, 2, old, candidate.TupleOffset((k - base) * 4 + byteOffset), 4);
    const bool isLast = k + elem >= candidate.dwords - rem;
    // The last select writes the load's own destination, which gives the load's users their value.
    // By then no compare is left that could still read an index held in that register.
    select->SetDstOperand(0, isLast ? load->GetDst() : NewVgpr(running));
    prev = select;
  }
  if (save) RestoreVcc(save, load);
}

void SCScratchArrayPromotion::RewriteStoreChain(SCMachineInst* store, u32 shift) {
  SCScratchAccessRecord& record = *RecordOf(store);
  const SCScratchCandidate& candidate = *record.candidate;
  const u32 byteOffset = store->Cast<SCMachineInstBuffer>().offset - candidate.segmentOffset * 4;
  const u32 elem = 1u << shift, d = byteOffset / 4, base = (d >> shift) << shift, rem = d - base;
  // The elements whose dword here some load reads.
  const auto isRead = [&](u32 k) { return candidate.IsRead(4 * (k + rem)); };
  // Checked before anything is emitted, so a store that no load can observe costs no compares and
  // no save of VCC.
  bool anyRead = false;
  for (u32 k = 0; k < candidate.dwords - rem; k += elem) anyRead |= isRead(k);
  if (!anyRead) return PassTupleOn(store);

  const SCIsaGeneration& isa = compiler.Isa();
  const bool vccLive = IsVccLiveAfter(store);
  const bool literal = !isa.IsInlineConstant32(-base * 4) || !isa.IsInlineConstant32((candidate.dwords - d - 1) * 4);
  SCMachineInst* const save = vccLive && literal ? SaveVcc(store) : nullptr;

  // Each element gets a compare, a select and a merge, and current always names the newest tuple.
  SCMachineOperand* current = OldTuple(store);
  for (u32 k = 0; k < candidate.dwords - rem; k += elem) {
    // Elements without a register are skipped. The first element is compared like the others,
    // unlike in a load chain, because an index that matches nothing must leave the tuple
    // unchanged.
    if (!isRead(k)) continue;
    SCMachineInst* const compare = EmitSelectCompare(store, (k - base) * 4, vccLive && !literal);
    SCMachineInst* const select = InsertBefore(store, Op::VCndmaskB32);
    select->SetSrc(0, compare->GetDst());
    const u32 elementOffset = candidate.TupleOffset((k - base) * 4 + byteOffset);
    SetSlot(select, 1, current, elementOffset, 4);
    select->CopySrcFrom(2, kStoreDataSrc, store);
    // The select overwrites the element's own register: lanes that match take the store data, the
    // others keep what was there.
    select->SetDstOperand(0, NewVgpr(current->reg + i32(elementOffset / 4)));
    // A new operand over the same registers, so that every step of the chain has its own
    // definition.
    SCMachineOperand* const next = NewVgpr(current->reg, current->size);
    EmitStoreMerge(store, next, current, select->GetDst());
    current = next;
  }
  if (save) RestoreVcc(save, store);
  // Users of the store's token find the tuple through the record, so it must now name the last
  // merge. The operand that was there before gets no definition from the chain.
  record.tuple = current;
}

// ---- VCC around a chain that needs it for its compares

SCMachineInst* SCScratchArrayPromotion::FindVccDefinition(SCMachineInst* inst) const {
  // Walks back through the block, then up the dominator tree. A null result means that no
  // definition was found.
  const SCMachineBlock* block = inst->Block();
  for (SCMachineInst* prev = inst->Prev();;) {
    for (; prev; prev = prev->Prev()) {
      // Instructions that carry pass data, such as the recorded scratch accesses, are passed over.
      if (prev->passData) continue;
      if (std::ranges::any_of(prev->Dsts(), [](const SCMachineOperand* d) { return d && d->kind == Kind::Vcc; })) {
        return prev;
      }
      // A reader of VCC already links to the definition that reaches it, which ends the search
      // early.
      for (const SCMachineSrcSlot& slot : prev->Srcs()) {
        if (slot.operand && slot.operand->kind == Kind::Vcc) return slot.operand->def;
      }
    }
    if (block->IsMainEntry() || !(block = block->Idom())) return nullptr;
    // The writer recorded for a dominating block spares a scan of it; without one, the scan
    // resumes at the block's last instruction.
    if (const SCScratchBlockInfo* info = BlockInfoOf(block); info && info->vccWriter) return info->vccWriter;
    prev = block->GetLastInst();
  }
}

SCMachineInst* SCScratchArrayPromotion::SaveVcc(SCMachineInst* inst) {
  SCMachineInst* const save = InsertBefore(inst, Op::SMovB64);
  // Occupies sgprMaskPair until RestoreVcc, so the compares in between must write VCC and not the
  // pair.
  save->SetDstOperand(0, NewSgpr(i32(sgprMaskPair), 8));
  const SCMachineInst* const def = FindVccDefinition(inst);
  SCMachineOperand* vcc = nullptr;
  for (SCMachineOperand* dst : def ? def->Dsts() : std::span<SCMachineOperand* const>{}) {
    if (dst && dst->kind == Kind::Vcc && !vcc) vcc = dst;
  }
  // Without a definition in sight, VCC holds what the wave started with; the register is named outright.
  save->SetSrc(0, vcc ? vcc : NewVcc());
  return save;
}

void SCScratchArrayPromotion::RestoreVcc(SCMachineInst* save, SCMachineInst* inst) {
  SCMachineInst* const restore = InsertBefore(inst, Op::SMovB64);
  restore->SetDstOperand(0, NewVcc());
  SetSlot(restore, 0, save->GetDst(), 0, 8);
}

// ---- Indexed moves

SCMachineOperand* SCScratchArrayPromotion::BuildVgprIndex(SCMachineInst* inst, i32 vgpr, SCMachineSrcSlot address,
                                                          u32 base) {
  // Computes (address + base) >> 2, turning bytes into the dword index that the array access
  // expects. All steps reuse the one VGPR, each reading its input before overwriting it.
  SCMachineSrcSlot src = address;
  if (base != 0) {
    SCMachineInst* add;
    if (compiler.Isa().IsOpcodeSupported(Op::VAddU32)) {
      add = InsertBefore(inst, Op::VAddU32);
      add->SetSrcImm32(0, base);
      SetSlot(add, 1, src.operand, src.offset, src.size);
    } else {
      SCMachineInst* constant = nullptr;
      // A base of 80, for example, is first moved into the result register, which the multiply-add
      // then reads and overwrites.
      if (base > kMaxInlineOffset) {
        constant = InsertBefore(inst, Op::VMovB32);
        constant->SetDstOperand(0, NewVgpr(vgpr));
        constant->SetSrcImm32(0, base);
      }
      // Multiplies by 1 to get a plain add that leaves VCC untouched. It reads only the low 24
      // bits of the address, sign-extended.
      add = InsertBefore(inst, Op::VMadI32I24);
      SetSlot(add, 0, src.operand, src.offset, src.size);
      add->SetSrcImm32(1, 1);
      constant ? add->SetSrc(2, constant->GetDst()) : add->SetSrcImm32(2, base);
    }
    add->SetDstOperand(0, NewVgpr(vgpr));
    src = {add->GetDst(), 4, 0};
  }
  SCMachineInst* const shift = InsertBefore(inst, Op::VLshrrevB32);
  shift->SetDstOperand(0, NewVgpr(vgpr));
  shift->SetSrcImm32(0, 2);
  SetSlot(shift, 1, src.operand, src.offset, src.size);
  return shift->GetDst();
}

SCMachineOperand* SCScratchArrayPromotion::FindIndexSourceOf(const SCMachineInst* arrayAccess) const {
  // Relies on the exact sequence that RewriteUniformAccess emits: an optional s_add_i32 into
  // sgprIndex, the shift, then the array access. An instruction inserted between them would make
  // this return the wrong operand.
  const SCMachineInst* const shift = arrayAccess->Prev();
  const SCMachineInst* const add = shift ? shift->Prev() : nullptr;
  if (add && add->Is(Op::SAddI32) && add->GetDstKind() == Kind::Sgpr && add->GetDstRegister() == i32(sgprIndex)) {
    return add->GetSrc(0);
  }
  return shift ? shift->GetSrc(0) : nullptr;
}

// An SGPR that still holds the index that `copy` spread over the lanes, found looking back from the access.
bool SCScratchArrayPromotion::FindUniformIndex(SCMachineInst* inst, const SCMachineInst* copy,
                                               SCMachineOperand*& out) const {
  const SCMachineOperand* const source = copy->GetSrc(0);
  // Searches only within the access's block and gives up as soon as something overwrites the SGPR.
  for (const SCMachineInst* prev = inst->Prev(); prev; prev = prev->Prev()) {
    const bool overwrites = std::ranges::any_of(prev->Dsts(), [&](const SCMachineOperand* dst) {
      return dst && dst->kind == source->kind && dst->reg == source->reg;
    });
    if (overwrites) return false;
    if (prev == copy) {
      out = copy->GetSrc(0);
      return true;
    }
    if (prev->Is(Op::ReadArrayUniformIndex, Op::WriteArrayUniformIndex)) {
      SCMachineOperand* const index = FindIndexSourceOf(prev);
      const SCMachineInst* const def = index ? index->def : nullptr;
      if (def && def->Is(Op::VReadfirstlaneB32)) {
        // An earlier access may have read the same copy back into an SGPR, which can be used
        // again. A read of a different copy ends the search, since the reads emitted here all
        // write sgprReadLane.
        if (def->GetSrc(0) != copy->GetDst()) return false;
        out = def->GetDst();
        return true;
      }
      // The earlier access used this very operand, and nothing since then has written its
      // register.
      if (index == source) {
        out = index;
        return true;
      }
    }
  }
  return false;
}

// The array pseudos take the tuple whole: the old one as a read's source, the new one as a write's destination.
SCMachineInst* SCScratchArrayPromotion::ArrayAccess(SCMachineInst* access, bool isLoad, bool isUniform) {
  // Source 0, the index, is left for the caller to set, as are the destinations after the first,
  // which name working registers.
  const MachineOp opcode = isUniform ? (isLoad ? Op::ReadArrayUniformIndex : Op::WriteArrayUniformIndex)
                                     : (isLoad ? Op::ReadArray : Op::WriteArray);
  SCMachineInst* const array = InsertBefore(access, opcode);
  SCMachineOperand* const old = OldTuple(access);
  array->SetDstOperand(0, isLoad ? access->GetDst() : RecordOf(access)->tuple);
  if (isLoad) {
    SetSlot(array, 1, old, 0, old->size);
  } else {
    array->CopySrcFrom(1, kStoreDataSrc, access);
    SetSlot(array, 2, old, 0, old->size);
  }
  return array;
}

void SCScratchArrayPromotion::RewriteUniformAccess(SCMachineInst* access, bool isLoad) {
  const SCScratchCandidate& candidate = *RecordOf(access)->candidate;
  const u32 byteOffset = access->Cast<SCMachineInstBuffer>().offset - candidate.segmentOffset * 4;
  const bool m0Live = m0Seen && IsM0LiveAfter(access);
  SCMachineInst* const copy = const_cast<SCMachineInst*>(UniformAddressCopy(access));

  SCMachineOperand* index = nullptr;
  SCMachineSrcSlot indexSlot{};
  // Nothing stands between the copy and the access, so the SGPR cannot have changed and its slot
  // is used directly.
  if (copy->Has(MachineInstFlag::LegalizationCopy) && copy == access->Prev()) {
    indexSlot = copy->GetSrcSlot(0);
    copy->Unlink();
  } else if (FindUniformIndex(access, copy, index)) {
    indexSlot = {index, index->size, 0};
  } else {
    // The address is the same in every lane, so the first active lane's value serves for all.
    SCMachineInst* const readLane = InsertBefore(access, Op::VReadfirstlaneB32);
    readLane->SetDstOperand(0, NewSgpr(i32(sgprReadLane)));
    readLane->CopySrcFrom(0, kAddressSrc, access);
    indexSlot = {readLane->GetDst(), 4, 0};
  }
  // sgprIndex first holds the byte sum and then the dword index: an index of 48 with a byte offset
  // of 8 gives 56, then 14.
  if (byteOffset != 0) {
    SCMachineInst* const add = InsertBefore(access, Op::SAddI32);
    add->SetDstOperand(0, NewSgpr(i32(sgprIndex)));
    SetSlot(add, 0, indexSlot.operand, indexSlot.offset, indexSlot.size);
    add->SetSrcImm32(1, byteOffset);
    indexSlot = {add->GetDst(), 4, 0};
  }
  SCMachineInst* const shift = InsertBefore(access, Op::SLshrB32);
  shift->SetDstOperand(0, NewSgpr(i32(sgprIndex)));
  SetSlot(shift, 0, indexSlot.operand, indexSlot.offset, indexSlot.size);
  shift->SetSrcImm32(1, 2);

  SCMachineInst* const array = ArrayAccess(access, isLoad, true);
  // Given only when M0 is still needed after the access, because the indexed move overwrites it.
  if (m0Live) array->SetDstOperand(1, NewSgpr(i32(sgprM0Save)));
  array->SetSrc(0, shift->GetDst());
}

void SCScratchArrayPromotion::RewriteDivergentAccess(SCMachineInst* access, bool isLoad) {
  const SCScratchCandidate& candidate = *RecordOf(access)->candidate;
  const u32 byteOffset = access->Cast<SCMachineInstBuffer>().offset - candidate.segmentOffset * 4;
  const bool m0Live = m0Seen && IsM0LiveAfter(access);
  SCMachineOperand* const index = BuildVgprIndex(access, vgprIndex, access->GetSrcSlot(kAddressSrc), byteOffset);

  SCMachineInst* const array = ArrayAccess(access, isLoad, false);
  // The SGPRs that the expansion over distinct indices works with are named as destinations, so
  // that they count as written here. Their positions are fixed, with the M0 save last because it
  // is optional.
  array->SetDstOperand(1, NewSgpr(i32(sgprIndex)));
  array->SetDstOperand(2, NewSgpr(i32(sgprPairB), 8));
  array->SetDstOperand(3, NewSgpr(i32(sgprMaskPair), 8));
  array->SetDstOperand(4, NewSgpr(i32(sgprPairA), 8));
  if (m0Live) array->SetDstOperand(5, NewSgpr(i32(sgprM0Save)));
  array->SetSrc(0, index);
}

// ---- Loads and stores

void SCScratchArrayPromotion::RewriteLoad(SCMachineInst* load) {
  const SCScratchCandidate& candidate = *RecordOf(load)->candidate;
  const SCMachineInstBuffer& buffer = load->Cast<SCMachineInstBuffer>();
  const u32 byteOffset = buffer.offset - candidate.segmentOffset * 4;
  if (!buffer.offen) return RewriteConstantLoad(load, byteOffset);
  if (const std::optional<u32> address = ConstantAddress(load)) return RewriteConstantLoad(load, byteOffset + *address);

  const u32 shift = ElementShift(load);
  // A reduced tuple leaves no choice, as its elements no longer lie in a row for an indexed move.
  // Otherwise the chain must be short and, if it needs a select register, that must exist already
  // or fit: with vgprHigh 62 and a budget of 64, register 63 is still free.
  if (candidate.readDwords != 0 ||
      ((candidate.dwords >> shift) <= selectChainLimit &&
       (!ChainNeedsSelectRegister(candidate, load, shift) || vgprSelect >= 0 || vgprHigh + 1 < vgprBudget))) {
    return RewriteLoadChain(load, shift);
  }
  UniformAddressCopy(load) ? RewriteUniformAccess(load, true) : RewriteDivergentAccess(load, true);
}

void SCScratchArrayPromotion::RewriteStore(SCMachineInst* store) {
  const SCScratchCandidate& candidate = *RecordOf(store)->candidate;
  const SCMachineInstBuffer& buffer = store->Cast<SCMachineInstBuffer>();
  const u32 byteOffset = buffer.offset - candidate.segmentOffset * 4;
  if (!buffer.offen) return RewriteConstantStore(store, byteOffset);
  if (const std::optional<u32> address = ConstantAddress(store)) {
    return RewriteConstantStore(store, byteOffset + *address);
  }

  const u32 shift = ElementShift(store);
  // No register check is needed as for loads, because the chain builds its result in the tuple
  // itself.
  if ((candidate.dwords >> shift) <= selectChainLimit) return RewriteStoreChain(store, shift);
  UniformAddressCopy(store) ? RewriteUniformAccess(store, false) : RewriteDivergentAccess(store, false);
}

// ---- Phis and merges of the token

void SCScratchArrayPromotion::CloneTokenJoin(SCMachineInst* inst) {
  // Gives the join's tuple a definition but leaves the sources empty. A phi in a loop can name a
  // value that is defined later, whose record may still change.
  SCScratchAccessRecord& record = *RecordOf(inst);
  SCMachineInst* const clone = SCMachineInst::CreateByOpcode(compiler, inst->Opcode());
  clone->origin = inst->origin;
  clone->SetDstOperand(0, record.tuple);
  record.clone = clone;
  inst->Block()->InsertAfter(inst, clone);
}

void SCScratchArrayPromotion::FillCloneSources(SCMachineInst* inst) {
  SCMachineInst* const clone = RecordOf(inst)->clone;
  // Runs once the stores that feed the join have been rewritten, so that their records hold the
  // final tuples. Slots are filled position by position, which keeps a phi's sources matched to
  // its predecessors.
  for (u32 j = 0; j < inst->GetNumSrcSlots(); ++j) {
    SCMachineOperand* const tuple = RecordOf(inst->GetSrc(j)->def)->tuple;
    SetSlot(clone, j, tuple, 0, tuple->size);
  }
}

}  // namespace qor::sc
