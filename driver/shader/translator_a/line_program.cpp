/*
 * Builds a DWARF version 2 line-number unit in memory, with one directory and one file. Create
 * writes the header and sets the address to 0, AddRow appends one row at a time, and Finish closes
 * the sequence, after which no row may follow. Both length fields start as zeros and are filled in
 * once the bytes they count are written. Every byte goes through Append, whose failure empties the
 * unit for good.
 */
#include "driver/shader/translator_a/line_program.h"

#include <array>
#include <cstring>

namespace qor {
namespace {

constexpr u16 kVersion = 2;
constexpr u8 kMinimumInstructionLength = 1;
constexpr u8 kDefaultIsStmt = 1;
constexpr i8 kLineBase = 0;  // no special opcodes are written
constexpr u8 kLineRange = 12;
constexpr u8 kOpcodeBase = 13;
// Operand counts of standard opcodes 1 to 12, so opcode n is at n - 1: kAdvancePc, 2, takes one.
constexpr u8 kStandardOpcodeLengths[kOpcodeBase - 1] = {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1};
constexpr char kDirectory[] = "<No Directory>";
constexpr char kFile[] = "<Shader>";

constexpr u8 kCopy = 1, kAdvancePc = 2, kAdvanceLine = 3;
constexpr u8 kExtended = 0, kEndSequence = 1, kSetAddress = 2;

// unit_length, version, then header_length, which counts from its own end.
constexpr size_t kUnitLengthSize = 4, kHeaderLengthOffset = 6, kHeaderLengthEnd = 10;

// Copies the value's bytes as they lie in memory, so the host must be little-endian.
template <typename T>
std::array<u8, sizeof(T)> LittleEndian(T value) {
  std::array<u8, sizeof(T)> bytes;
  std::memcpy(bytes.data(), &value, sizeof(T));
  return bytes;
}

}  // namespace

Owned<DwarfLineProgramBuilder> DwarfLineProgramBuilder::Create() {
  Owned<DwarfLineProgramBuilder> builder = MakeOwned<DwarfLineProgramBuilder>();
  if (builder) (void)builder->WriteHeader();
  return builder;
}

bool DwarfLineProgramBuilder::Append(std::span<const u8> bytes) {
  // Without the flag, a short append after a failure could succeed and start a unit that has no
  // header.
  if (!exhausted_ && bytes_.Append(bytes)) return true;
  exhausted_ = true;
  bytes_ = {};
  return false;
}

bool DwarfLineProgramBuilder::WriteHeader() {
  bool ok = Append(LittleEndian(u32{0})) && Append(LittleEndian(kVersion)) && Append(LittleEndian(u32{0}));
  ok = ok && AppendByte(kMinimumInstructionLength) && AppendByte(kDefaultIsStmt) && AppendByte(u8(kLineBase)) &&
       AppendByte(kLineRange) && AppendByte(kOpcodeBase) && Append(kStandardOpcodeLengths);
  // sizeof takes in the string's own terminator; the extra 0 ends the directory list.
  ok = ok && Append({reinterpret_cast<const u8*>(kDirectory), sizeof(kDirectory)}) && AppendByte(0);
  // The file's directory index 1, no time, no length, and the end of the file names.
  ok = ok && Append({reinterpret_cast<const u8*>(kFile), sizeof(kFile)}) && Append(LittleEndian(u32{1}));
  if (!ok) return false;
  // Measured before the address opcode below, which is already part of the program: 56 bytes so
  // far give 46.
  const auto headerLength = LittleEndian(u32(bytes_.size() - kHeaderLengthEnd));
  std::memcpy(bytes_.data() + kHeaderLengthOffset, headerLength.data(), headerLength.size());
  constexpr u8 kAddressSize = 1 + sizeof(u32);
  return AppendByte(kExtended) && AppendByte(kAddressSize) && AppendByte(kSetAddress) && Append(LittleEndian(u32{0}));
}

bool DwarfLineProgramBuilder::AddRow(i32 lineDelta, u32 addressDelta) {
  return AppendByte(kAdvancePc) && WriteULEB128(addressDelta) && AppendByte(kAdvanceLine) && WriteSLEB128(lineDelta) &&
         AppendByte(kCopy);
}

bool DwarfLineProgramBuilder::Finish() {
  constexpr u8 kEnd[] = {kExtended, 1, kEndSequence};
  if (!Append(kEnd)) return false;
  // The length leaves out its own four bytes: a unit without rows has 66 bytes and stores 62.
  const auto unitLength = LittleEndian(u32(bytes_.size() - kUnitLengthSize));
  std::memcpy(bytes_.data(), unitLength.data(), unitLength.size());
  return true;
}

// Seven bits a byte, lowest first: 300 becomes AC 02, and 0 still writes one byte.
bool DwarfLineProgramBuilder::WriteULEB128(u32 value) {
  do {
    const u8 low = value & 0x7F;
    value >>= 7;
    if (!AppendByte(value != 0 ? low | 0x80 : low)) return false;
  } while (value != 0);
  return true;
}

bool DwarfLineProgramBuilder::WriteSLEB128(i32 value) {
  for (;;) {
    const u8 low = value & 0x7F;
    value >>= 7;
    // Bit 6 of the last byte is the sign, so 64 needs a second byte (C0 00), while -1 is just 7F.
    const bool done = (value == 0 && !(low & 0x40)) || (value == -1 && (low & 0x40));
    if (!AppendByte(done ? low : low | 0x80)) return false;
    if (done) return true;
  }
}

}  // namespace qor
