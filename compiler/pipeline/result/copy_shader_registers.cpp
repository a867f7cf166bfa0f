// Finds or makes the user-data entries of a copy shader, and hands out its scalar registers.
#include "compiler/pipeline/result/copy_shader_registers.h"

#include "compiler/core/compiler.h"

namespace qor::sc {
namespace {

// One bitmap of used registers and a running count serve both a client's layout and one built here
// claim by claim. Claims come first, EndUserData closes the user data, and Take then hands out
// what lies behind it. LoadAddress relies on the entries in the program record.
constexpr u32 kAddressDwords = 2;

const SCUserRegEntry* Find(std::span<const SCUserRegEntry> entries, SCUserDataType type, u32 number = 0) {
  for (const SCUserRegEntry& entry : entries) {
    if (entry.type == type && entry.number == number) return &entry;
  }
  return nullptr;
}

}  // namespace

SCCopyShaderRegisters::SCCopyShaderRegisters(SCIsaEncoder& encoder, SCProgramResult& program)
    : compiler_(encoder.Isa().Compiler()),
      encoder_(encoder),
      program_(program),
      used_(compiler_.PassArena(), encoder.Isa().GetAvailableSgprs()) {
  const SCChipInfo& chip = compiler_.Chip();
  const SCUserDataLayout& layout = chip.copyShaderUserData;
  program.layoutFlags = chip.layoutFlags;
  program.registerEntries = layout.registerEntries;
  program.registerEntryCount = chip.HasClientLayout() ? layout.registerEntryCount : 0;
  program.tableEntries = layout.tableEntries;
  program.tableEntryCount = chip.HasClientLayout() ? layout.tableEntryCount : 0;
  for (const SCUserRegEntry& entry : RegisterEntries()) {
    if (u64{entry.offset} + entry.size > SCIsaGeneration::kInputSgprLimit) FailLayout();
    count_ = std::max(count_, entry.offset + entry.size);
  }
}

void SCCopyShaderRegisters::FailLayout() const {
  compiler_.Fail(SCError::UserDataOverflow, "the user data does not suit the copy shader");
}

std::optional<u32> SCCopyShaderRegisters::ClaimUserData(SCUserDataType type, u32 count) {
  const SCChipInfo& chip = compiler_.Chip();
  if (!chip.HasClientLayout()) {
    // Without a client layout the chip's count is the capacity of the entry array, and the
    // program's count is how much of it is filled.
    if (program_.registerEntryCount == chip.copyShaderUserData.registerEntryCount) FailLayout();
    const u32 first = Take(count);
    program_.registerEntries[program_.registerEntryCount++] = {.type = type, .offset = first, .size = count};
    return first;
  }
  if (chip.layoutFlags.Has(SCLayoutFlag::ClientRangeLayout) && count == kAddressDwords) return std::nullopt;

  const SCUserRegEntry* const entry = Find(RegisterEntries(), type);
  // An entry claimed before fails here too, as its registers are no longer free. Four dwords at
  // offset 6 also fail, since 6 % 4 is 2.
  if (!entry || entry->size < count || entry->offset % count != 0 || !used_.IsRangeFree(entry->offset, count)) {
    FailLayout();
  }
  used_.SetRangeWords(entry->offset, count);
  return entry->offset;
}

void SCCopyShaderRegisters::EndUserData() {
  userDataCount_ = count_;
  // Closes the gaps that alignment left. Claims of 1 and then 2 dwords take register 0 and
  // registers 2 to 3; marking 0 to 3 makes the next single register 4, not 1.
  used_.SetRangeWords(0, userDataCount_);
}

u32 SCCopyShaderRegisters::Take(u32 count) {
  const std::optional<u32> first = used_.FindClearRun(0, count, count);
  if (!first) compiler_.Fail(SCError::OutOfRegisters, "in the copy shader");
  used_.SetRangeWords(*first, count);
  count_ = std::max(count_, *first + count);
  return *first;
}

// Two dwords at an even offset are used in place. At offset 5, registers 5 and 6 are copied to a
// fresh pair. An entry of one dword holds just the low half, and tableAddressHigh supplies the
// other.
u32 SCCopyShaderRegisters::AlignedAddress(const SCUserRegEntry& entry) {
  const bool isWhole = entry.size >= kAddressDwords;
  if (isWhole && entry.offset % kAddressDwords == 0) return entry.offset;
  const u32 pair = Take(kAddressDwords), move = encoder_.GetHwOpcode(MachineOp::SMovB32);
  encoder_.EncodeSop1(move, pair, entry.offset);
  encoder_.EncodeSop1(move, pair + 1,
                      isWhole ? entry.offset + 1 : encoder_.EncodeConstant32(compiler_.Chip().tableAddressHigh));
  return pair;
}

u32 SCCopyShaderRegisters::LoadAddress(SCUserDataType type) {
  if (const SCUserRegEntry* const direct = Find(RegisterEntries(), type)) return AlignedAddress(*direct);

  const SCUserRegEntry* const spilled = Find({program_.tableEntries, program_.tableEntryCount}, type);
  const SCUserRegEntry* const table =
      spilled ? Find(RegisterEntries(), SCUserDataType::Table, spilled->ownerTable) : nullptr;
  if (!table) FailLayout();
  const u32 base = AlignedAddress(*table), pair = Take(kAddressDwords);
  // The base is encoded as a pair number, so it must be even. The table offset goes from dwords to
  // bytes: offset 6 is read at byte 24.
  encoder_.EncodeSmemImm(encoder_.GetScalarMemoryOpcode(MachineOp::SLoadDwordx, 4 * kAddressDwords), pair, base / 2,
                         4 * spilled->offset);
  // A scalar load completes out of step with the code behind it, so the pair must not be read
  // before this wait.
  encoder_.EncodeSopp(encoder_.GetHwOpcode(MachineOp::SWaitcnt), SCIsaEncoder::EncodeWaitcnt(-1, -1, 0));
  return pair;
}

}  // namespace qor::sc
