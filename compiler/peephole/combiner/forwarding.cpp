// Forward records: a removed instruction's destination names the bytes of another operand that hold its value, and
// readers are redirected when they are visited.
#include "compiler/peephole/combiner/combiner.h"

#include <optional>

namespace qor::sc {

bool IsBlockExecutable(const SCMachineBlock* block) {
  const auto* annotation = static_cast<const SCBlockAnnotation*>(block->passData);
  return annotation && annotation->executable;
}

void SetForwardRecord(SCMachineOperand* operand, SCForwardRecord* record, SCArena& arena) {
  if (!operand->passData) operand->passData = arena.NewRecord<SCOperandAnnotation>();
  AnnotationOf(operand)->forward = record;
}

void ForwardAndRemove(SCMachineOperand* dst, SCMachineOperand* target, u32 offset, u32 size, SrcExtension extension,
                      SCArena& arena) {
  ForwardOnly(dst, target, offset, size, extension, arena);
  SCMachineInst* const def = dst->def;
  if (def && def->IsLinked() && extension == SrcExtension::Sign) {
    // A reader that zero-extends more bytes than the sign-extended part cannot go on to the target, and stays reading
    // this destination: the instruction stays for it, and dead-code elimination drops it once no reader is left.
    def->SetKept(false);
    return;
  }
  if (def && def->IsLinked()) {
    // What is removed is no root of dead-code elimination any more, nor an input that the graph keeps.
    if (IsBufferStoreWithToken(def)) def->Block()->Cfg().RemoveOperand(def);
    def->SetKept(false);
    def->Unlink();
  }
}

void ForwardOnly(SCMachineOperand* dst, SCMachineOperand* target, u32 offset, u32 size, SrcExtension extension,
                 SCArena& arena) {
  SCOperandAnnotation* annotation = AnnotationOf(dst);
  if (!annotation || !annotation->forward) SetForwardRecord(dst, arena.NewRecord<SCForwardRecord>(), arena);
  if (!target->IsImmediate() && !ForwardRecordOf(target))
    SetForwardRecord(target, arena.NewRecord<SCForwardRecord>(), arena);
  SCForwardRecord& record = *AnnotationOf(dst)->forward;
  record.target = target;
  record.offset = u16(offset);
  record.size = u16(size);
  record.extension = extension;
  if (!target->IsImmediate()) AnnotationOf(target)->forward->isTarget = true;
}

namespace {

// The extension that a read of `size` bytes, extended as `read` says, keeps when it goes on through `record` to the
// bytes of the record's target. Where the record's part is no narrower than the read, the bits it extends are not
// read. A sign-extended read of a narrower zero-extended part has a clear top bit, so it is zero-extended too. A
// zero-extended read of a narrower sign-extended part is no single extension of the target's bytes: nothing.
std::optional<SrcExtension> ExtensionThrough(SrcExtension read, u32 size, const SCForwardRecord& record) {
  if (read == SrcExtension::None) return record.extension;
  if (record.extension == SrcExtension::None || record.size >= size || record.extension == read) return read;
  if (read == SrcExtension::Sign) return SrcExtension::Zero;
  return std::nullopt;
}

// The record that leads a source on to another operand, if any. Immediates and block references are copied into each
// slot, and function references name no value.
const SCForwardRecord* RecordToFollow(const SCMachineOperand* operand) {
  if (!operand || operand->IsCopiedPerSlot() || operand->kind == OperandKind::FunctionRef) return nullptr;
  const SCForwardRecord* const record = ForwardRecordOf(operand);
  return record && record->target ? record : nullptr;
}

// From the first source that has a record to follow.
[[gnu::noinline]] bool ForwardSourcesFrom(SCMachineInst* inst, u32 first, bool* settled) {
  SCMachineInstValu* const valu = inst->AsValu();
  bool changed = false;
  for (u32 i = first; i < inst->GetNumSrcSlots(); ++i) {
    const SCMachineSrcSlot slot = inst->GetSrcSlot(i);
    if (!RecordToFollow(slot.operand)) continue;

    u32 offset = slot.offset;
    u32 size = slot.size;
    SrcExtension extension = valu ? inst->ClassifySrcWidth(i) : SrcExtension::None;
    SCMachineOperand* current = slot.operand;
    while (!current->IsImmediate()) {
      const SCForwardRecord* const record = ForwardRecordOf(current);
      if (!record || !record->target) break;
      const std::optional<SrcExtension> through = ExtensionThrough(extension, size, *record);
      if (!through) {
        if (settled) *settled = false;
        break;
      }
      offset += record->offset;
      size = std::min<u32>(size, record->size);
      extension = *through;
      current = record->target;
    }
    if (current == slot.operand) continue;

    changed = true;
    if (!current->IsImmediate()) {
      inst->SetSrcPart(i, current, offset, size);
      if (valu && i < SCMachineInstValu::kNumModifiedSrcs) valu->UpdateSrcWidthMask(i, extension);
      continue;
    }
    // The slot reads the immediate at the bytes that the records lead to.
    SCMachineSrcSlot& place = inst->MutableSrcSlot(i);
    place.offset = u16(offset);
    place.size = u16(size);
    // The immediate's bits are taken with the extension the slot has then.
    if (valu && i < SCMachineInstValu::kNumModifiedSrcs) valu->UpdateSrcWidthMask(i, extension);
    inst->ReplaceSrcOperand(i, current);
    if (valu && inst->IsAlu() &&
        ((i < SCMachineInstValu::kNumModifiedSrcs && (valu->GetSrcAbs(i) || valu->GetSrcNeg(i))) ||
         inst->ClassifySrcWidth(i) != SrcExtension::None)) {
      inst->FoldImmediateSourceModifiers(i);
    }
  }
  return changed;
}

}  // namespace

// Most instructions read nothing that a removed instruction defined.
bool ForwardSources(SCMachineInst* inst, bool* settled) {
  const std::span<const SCMachineSrcSlot> srcs = std::as_const(*inst).Srcs();
  for (u32 i = 0; i < srcs.size(); ++i) {
    if (RecordToFollow(srcs[i].operand)) return ForwardSourcesFrom(inst, i, settled);
  }
  return false;
}

bool ForwardAllSources(const SCCfg& cfg) {
  bool settled = true;
  for (SCMachineBlock* block : cfg.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) ForwardSources(inst, &settled);
  }
  return settled;
}

}  // namespace qor::sc
