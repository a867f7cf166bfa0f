// The entry code that defines the user-data registers, and the client's list of what the spill table holds.
#include "compiler/select/user_data/layout.h"

#include "compiler/select/descriptor_loads.h"

namespace qor::sc {
namespace {

SCMachineInst* MaterializeStaticSampler(SCSelector& s, u32 index) {
  // The index is the entry's clientIndex, taken as it stands, so it is checked before it indexes
  // the chip's sampler array.
  if (index >= s.chip.staticSamplerCount) s.compiler.Fail(SCError::UserDataOverflow, "no such static sampler");
  MachineBuilder b = s.AtEnd();
  std::array<SCMachineInst*, 4> words;
  for (u32 i = 0; i < words.size(); ++i) words[i] = b.Emit(MachineOp::SMovB32, s.chip.staticSamplers[index][i]);
  return b.Emit(MachineOp::Merge, words[0], words[1], words[2], words[3]);
}

void ListTableEntry(SCSelector& s, const SCUsageRecord& record) {
  const SCUserDataLayout& client = s.chip.userData;
  // The client supplies the array, and its tableEntryCount is the capacity, so the test comes
  // before the increment: with room for 3 entries, the fourth record fails.
  if (s.cfg.tableEntryCount == client.tableEntryCount) s.compiler.Fail(SCError::UserDataOverflow);
  SCUserRegEntry& entry = client.tableEntries[s.cfg.tableEntryCount++];
  entry = {};
  entry.type = UserDataTypeOf(record.GetEntryId());
  entry.offset = record.offset;
  entry.size = record.size & SCUserRegEntry::kUnboundedSize;
  entry.ownerTable = u8(record.ownerTable);
  if (entry.type == SCUserDataType::Constants) {
    // A vector of constants needs two numbers, so this path requires a parent: vector 5 of
    // constant buffer 2 is listed as SetConstants(2, 5).
    entry.SetConstants(record.parent->number, record.number);
  } else {
    entry.number = record.number & LowMask(24);
  }
}

void Materialize(SCSelector& s, SCUsageRecord& record) {
  // A record that is unplaced or has no dwords keeps its null inst and is not listed.
  if (!record.placed || record.size == 0) return;
  if (record.IsInRegisters()) {
    record.inst = MaterializeRegisters(s, record);
  } else if (!s.chip.HasClientLayout()) {
    // Under a client layout a record in a table needs no step here, since LayoutUserData takes
    // over the client's count of entries as a whole.
    ListTableEntry(s, record);
  }
}

// The registers of a vector of constants are defined only for one of the float constants, or where the client placed
// each descriptor itself; of any other the client is only told where it goes.
void MaterializeSlot(SCSelector& s, SCUsageSlot& slot) {
  if (!slot.placed || slot.size == 0) return;
  const bool isClientsOwn = s.chip.layoutFlags.Has(SCLayoutFlag::ClientLayout);
  if (slot.IsInRegisters() && (slot.isUserConstant || isClientsOwn)) {
    slot.inst = MaterializeRegisters(s, slot);
  } else if (!isClientsOwn) {
    // A slot can come here while in registers; its entry then carries ownerTable 0.
    ListTableEntry(s, slot);
  }
}

void MaterializeTable(SCSelector& s, SCUsageTable& table) {
  // The table goes before its entries, and each entry before its slots, which also fixes the order
  // of the client's list.
  Materialize(s, table);
  for (SCUsageEntry* const entry : table.entries) {
    // A static sampler is singled out because its four dwords are emitted as constants from the
    // chip's description, and no input register is defined for it.
    if (entry->entryId == UserDataId::StaticSampler && entry->IsInRegisters()) {
      entry->inst = MaterializeStaticSampler(s, entry->clientIndex);
    } else {
      Materialize(s, *entry);
    }
    for (SCUsageSlot* const slot : entry->slots) MaterializeSlot(s, *slot);
  }
}

}  // namespace

SCMachineInst* MaterializeRegisters(SCSelector& s, const SCUsageRecord& record) {
  const UserDataId id = record.GetEntryId();
  // Offsets count registers and the operand size counts bytes: offset 6 with size 4 gives 16 bytes
  // from SGPR 6.
  SCMachineInst* const input =
      s.AtEntry().EmitTo(MachineReg::Sgpr(i32(record.offset), 4 * record.size), MachineOp::InitOpnd);
  auto& value = input->Cast<SCMachineInstInitValue>();
  value.inputKind = ToUnderlying(id);
  value.inputSlot = record.number;
  // The fetch shader reads these two, unseen: the graph keeps them as its inputs.
  if (id == UserDataId::FetchShader || id == UserDataId::VertexBufferTable) {
    input->SetKept();
    s.cfg.AddOperand(input);
  }
  // This keeps the end of the highest range: offset 6 with size 4 raises the count to at least 10.
  s.userDataSgprCount = std::max(s.userDataSgprCount, record.offset + record.size);

  // An address passed in one dword is widened here, so that record.inst holds a full pointer
  // whichever size the layout chose.
  const bool isShortAddress = record.size == 1 && (IsTableId(id) || id == UserDataId::DescriptorBlock);
  return isShortAddress ? WidenPointer(s, input) : input;
}

void LayoutUserData(SCSelector& s) {
  // The count has to be set before any record is materialized, because MaterializeRegisters only
  // raises it.
  s.userDataSgprCount = s.chip.firstUserDataRegister;
  if (s.chip.HasClientLayout()) {
    ApplyClientLayout(s);
    s.cfg.presetInputSgprCount = s.chip.userData.registerEntryCount;
    s.cfg.tableEntryCount = s.chip.userData.tableEntryCount;
  } else {
    ComputeLayout(s);
  }
  for (SCUsageTable* const table : s.usage.All()) {
    // Kinds that nothing asked for are null in this array.
    if (table) MaterializeTable(s, *table);
  }
  s.builder.userRegisterCount = std::max(s.builder.userRegisterCount, s.userDataSgprCount);
}

}  // namespace qor::sc
