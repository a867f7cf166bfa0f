// Debug-array mode: temporaries and thread ids live in one indexable temporary, so that a debugger reads every value
// from one place, and a text tells which register lives in which element.
#include "driver/services/system/text.h"
#include "driver/shader/translator_a/dxbc_to_il.h"

namespace qor::translator_a {
namespace {

using Token = il::OperandToken;

constexpr const char* kThreadRegisterNames[] = {"vTidInGrp",   "vTidInGrpFlat", "vAbsTid",
                                                "vAbsTidFlat", "vThreadGrpId",  "vThreadGrpIdFlat"};
constexpr u32 kFirstThreadRegister = u32(RegType::ThreadIdInGroup);

bool IsThreadRegister(RegType type) {
  return u32(type) >= kFirstThreadRegister && u32(type) < kFirstThreadRegister + std::size(kThreadRegisterNames);
}

}  // namespace

// The debugger finds the thread's ids in the first two elements.
void DxbcToIlTranslator::EnterDebugSlots() {
  u32 slot = 0;
  if (!AddDebugSlot(RegType::ThreadGroupId, 0, slot)) outOfMemory_ = true;
  result_->debugWords.threadGroupIdSlot = slot;
  if (!AddDebugSlot(RegType::ThreadIdInGroup, 0, slot)) outOfMemory_ = true;
}

u32 DxbcToIlTranslator::DebugSlotOf(RegType type, u32 number) {
  for (const DebugSlot& slot : debugSlots_) {
    if (slot.type == type && slot.number == number) return slot.slot;
  }
  u32 slot = 0;
  if (!AddDebugSlot(type, number, slot)) outOfMemory_ = true;
  return slot;
}

bool DxbcToIlTranslator::AddDebugSlot(RegType type, u32 number, u32& slot) {
  const u32 next = u32(debugSlots_.size());
  if (!debugSlots_.PushBack({.type = type, .number = number, .slot = next})) return false;
  slot = next;
  (void)AppendRegisterMapText(type, number, slot);
  return true;
}

// A text that cannot take an entry is emptied and takes no more, so that it is whole or empty, never short of a
// register; the translation goes on without it, as it goes on without lines that find no memory.
bool DxbcToIlTranslator::AppendRegisterMapText(RegType type, u32 number, u32 slot) {
  Vector<char>* text = result_->registerMapText.get();
  if (!text) return true;
  if (registerMapLost_) return false;
  std::array<char, 256> entry{};
  u32 length = 0;
  if (type == RegType::Temp) {
    length = BoundedFormat(entry, "r%u=x%u[%u];", number, debugArrayRegister_, slot);
  } else if (IsThreadRegister(type)) {
    length = BoundedFormat(entry, "%s=x%u[%u];", kThreadRegisterNames[u32(type) - kFirstThreadRegister],
                           debugArrayRegister_, slot);
  } else {
    length = BoundedFormat(entry, "%u=x%u[%u];", number, debugArrayRegister_, slot);
  }
  if (length == 0) return false;
  if (text->Append({entry.data(), std::min<size_t>(length, entry.size() - 1)})) return true;
  *text = Vector<char>();
  registerMapLost_ = true;
  return false;
}

// One past every array of the program, a later phase's among them, so that none of them overlaps the debug array.
u32 DxbcToIlTranslator::ArraysEnd(translator::DxbcDecoder decoder, DxbcInst& inst) {
  u32 end = 0;
  while (decoder.Next(inst)) {
    if (inst.opcode == DxbcOp::DclIndexableTemp && !inst.trailing.empty()) end = std::max(end, inst.trailing[0] + 1);
  }
  return end;
}

void DxbcToIlTranslator::WriteDebugPrologue() {
  prologueWritten_ = true;
  result_->debugWords.arrayRegister = debugArrayRegister_;
  const u32 array = Token(RegType::IndexableTemp, debugArrayRegister_).Word() | Token::kHasOffset(1);
  Emit(IlOp::DclIndexableTemp);
  Emit(array);
  arraySizePosition_ = Position();
  Emit(1);
  for (const DebugSlot& slot : debugSlots_) {
    if (slot.type != RegType::Input && !IsThreadRegister(slot.type)) continue;
    Emit(IlOp::Mov);
    Emit(array);
    Emit(slot.slot);
    Emit(Token(slot.type, slot.number).Word() | Token::kHasModifier(1));
    Emit(kIdentitySwizzle);
  }
  bodyStart_ = Position();
}

// A temporary that indexes is read where it really lives, so the array's copy of it is loaded there just before the
// instruction, as the instructions before it left it. What the instruction has recorded so far moves with its code.
void DxbcToIlTranslator::InsertDebugIndexLoad(const OperandIndex& index) {
  if (!prologueWritten_ || !index.IsRelative()) return;
  for (const DebugSlot& slot : debugSlots_) {
    if (slot.type != RegType::Temp || slot.number != index.relative.number) continue;
    const std::array<u32, kDebugIndexLoadTokens> load = {
        u32(IlOp::Mov), Token(RegType::Temp, slot.number).Word(),
        Token(RegType::IndexableTemp, debugArrayRegister_).Word() | Token::kHasOffset(1), slot.slot};
    const u32 at = std::max(instStart_, bodyStart_);
    for (u32 i = 0; i < load.size(); ++i) {
      if (!tokens_.Insert(at + i, load[i])) outOfMemory_ = true;
    }
    for (IlPatchRecord& record : info_->patchRecords) {
      if (record.offset >= at * sizeof(u32)) record.offset += sizeof(load);
    }
    ++debugIndexLoads_;
    return;
  }
}

void DxbcToIlTranslator::PatchDebugArraySize() {
  if (prologueWritten_) tokens_[arraySizePosition_] = u32(debugSlots_.size());
}

}  // namespace qor::translator_a
