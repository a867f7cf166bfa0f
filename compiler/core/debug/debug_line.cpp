/*
 * Encodes pairs of line and address as a compact program for the DWARF line-number state machine.
 * The builder has the unit header written on construction, then reduces each row to its difference
 * from the row before, and the writer picks an encoding for that difference. Both length fields go
 * out as 0 and are patched when the unit ends, so no row may follow that step. The builder also
 * tracks the highest code end it was given, which becomes the address that closes the sequence.
 */
#include "compiler/core/debug/debug_line.h"

#include <array>

namespace qor::sc {
namespace {

enum class LineOp : u8 {
  Extended = 0,
  Copy = 1,
  AdvancePc = 2,
  AdvanceLine = 3,
  ConstAddPc = 8,
};
enum class ExtendedLineOp : u8 { EndSequence = 1 };

constexpr u16 kLineVersion = 2;
constexpr u8 kMinimumInstructionLength = 1;
constexpr u8 kDefaultIsStmt = 1;
constexpr i8 kLineBase = -5;
constexpr u8 kLineRange = 14;
constexpr u8 kOpcodeBase = 13;
// Entry i is the operand count of opcode i + 1, which lets a reader skip an opcode it does not
// know. The array's size follows kOpcodeBase, so the two change together.
constexpr std::array<u8, kOpcodeBase - 1> kStandardOpcodeLengths = {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1};

// The address advance of ConstAddPc: that of special opcode 255.
constexpr u64 kConstAddPcAdvance = (255 - kOpcodeBase) / kLineRange;
// Below this an advance may fit a special opcode, with or without ConstAddPc.
constexpr u64 kSpecialAdvanceLimit = 256 + kConstAddPcAdvance;

// The lengths in front of the program: unit_length, version, header_length.
constexpr u32 kUnitLengthPosition = 0;
constexpr u32 kHeaderLengthPosition = 6;
constexpr u32 kUnitLengthSize = 4;
// header_length counts only what follows it, and 4 + 2 + 4 bytes come before that point.
constexpr u32 kBytesBeforeHeaderEnd = 10;

constexpr std::array<const char*, 1> kIncludeDirectories = {"<no directory>"};
// Directory 1 is the first entry above. The program has no opcode that sets the file, so its rows
// keep the register's initial value of 1, which selects this entry.
constexpr std::array<SCDebugLineFile, 1> kFiles = {{{.name = "<shader>", .directoryIndex = 1}}};

// Rows name source lines four apart, so that a debugger can tell the rows of one line.
constexpr i32 kLineScale = 4;

void WriteOp(SCDebugStream& stream, LineOp op) { stream.WriteU8(ToUnderlying(op)); }

}  // namespace

void SCDebugLineWriter::WriteHeader(const SCDebugLineHeader& header) {
  // The copy holds spans, so the arrays behind them must outlive the writer; the builder passes
  // constants with static storage.
  header_ = header;
  output_.WriteU32(header.unitLength);
  output_.WriteU16(header.version);
  output_.WriteU32(header.headerLength);
  output_.WriteU8(header.minimumInstructionLength);
  output_.WriteU8(header.defaultIsStmt);
  output_.WriteU8(u8(header.lineBase));
  output_.WriteU8(header.lineRange);
  output_.WriteU8(header.opcodeBase);
  output_.Write(header.standardOpcodeLengths.data(), u32(header.standardOpcodeLengths.size()));
  for (const char* directory : header.includeDirectories) output_.WriteString(directory);
  output_.WriteU8(0);
  for (const SCDebugLineFile& file : header.files) {
    output_.WriteString(file.name);
    output_.WriteULEB128(file.directoryIndex);
    output_.WriteULEB128(file.modificationTime);
    output_.WriteULEB128(file.length);
  }
  output_.WriteU8(0);
  headerSize_ = output_.Size();
}

void SCDebugLineWriter::EndSequence(u64 addressDelta) {
  if (addressDelta == kConstAddPcAdvance) {
    WriteOp(output_, LineOp::ConstAddPc);
  } else {
    WriteOp(output_, LineOp::AdvancePc);
    output_.WriteULEB128(addressDelta);
  }
  constexpr u8 kEndSequenceLength = 1;
  WriteOp(output_, LineOp::Extended);
  output_.WriteU8(kEndSequenceLength);
  output_.WriteU8(ToUnderlying(ExtendedLineOp::EndSequence));
}

// A special opcode advances the line by (opcode - opcodeBase) % lineRange + lineBase and the address by
// (opcode - opcodeBase) / lineRange, then adds a row; the rest are spelled out with the standard opcodes.
void SCDebugLineWriter::AddRow(i64 lineDelta, u64 addressDelta) {
  if (lineDelta == kEndSequence) return EndSequence(addressDelta);

  // Deltas -5 to 8 become 0 to 13. Anything below -5 wraps to a huge value, so one unsigned
  // comparison rejects both sides.
  u64 lineIndex = u64(lineDelta) - u64(i64{kLineBase});
  bool needsCopy = false;
  if (lineIndex >= kLineRange) {
    WriteOp(output_, LineOp::AdvanceLine);
    output_.WriteSLEB128(lineDelta);
    // AdvanceLine has already moved the line, so what remains is index 5, a line change of 0.
    lineIndex = u64(-i64{kLineBase});
    needsCopy = true;
    if (addressDelta == 0) return WriteOp(output_, LineOp::Copy);
  } else if (lineDelta == 0 && addressDelta == 0) {
    return WriteOp(output_, LineOp::Copy);
  }

  const u64 noAdvanceOpcode = lineIndex + kOpcodeBase;
  // Without this bound, a huge advance could wrap in the multiplication and pass for a valid
  // opcode.
  if (addressDelta < kSpecialAdvanceLimit) {
    // Line +4 and address +8 give index 9 and opcode 8 * 14 + 9 + 13 = 134.
    if (const u64 opcode = addressDelta * kLineRange + noAdvanceOpcode; opcode < 256) {
      output_.WriteU8(u8(opcode));
      return;
    }
    // The subtraction cannot go below 0: an advance of 16 or less gives at most 250 above and has
    // returned. Line +4 and address +20 become ConstAddPc, which covers 17, and opcode 3 * 14 + 22
    // = 64.
    if (const u64 opcode = (addressDelta - kConstAddPcAdvance) * kLineRange + noAdvanceOpcode; opcode < 256) {
      WriteOp(output_, LineOp::ConstAddPc);
      output_.WriteU8(u8(opcode));
      return;
    }
  }
  WriteOp(output_, LineOp::AdvancePc);
  output_.WriteULEB128(addressDelta);
  if (needsCopy) return WriteOp(output_, LineOp::Copy);
  output_.WriteU8(u8(noAdvanceOpcode));
}

void SCDebugLineWriter::EndUnit(u64 addressDelta) {
  AddRow(kEndSequence, addressDelta);
  programSize_ = output_.Size() - headerSize_;
  // With the builder's 56-byte header and a 20-byte program, unit_length is 72 and header_length
  // 46.
  header_.unitLength = headerSize_ + programSize_ - kUnitLengthSize;
  header_.headerLength = headerSize_ - kBytesBeforeHeaderEnd;
  output_.PatchU32(header_.unitLength, kUnitLengthPosition);
  output_.PatchU32(header_.headerLength, kHeaderLengthPosition);
}

SCDwarfBuilder::SCDwarfBuilder(SCCompiler& compiler, SCArena& arena)
    : compiler_(compiler), arena_(arena), lineWriter_(arena.New<SCDebugLineWriter>(arena)) {
  WriteDebugLineHeader();
}

void SCDwarfBuilder::WriteDebugLineHeader() {
  lineWriter_->WriteHeader({
      .version = kLineVersion,
      .minimumInstructionLength = kMinimumInstructionLength,
      .defaultIsStmt = kDefaultIsStmt,
      .lineBase = kLineBase,
      .lineRange = kLineRange,
      .opcodeBase = kOpcodeBase,
      .standardOpcodeLengths = kStandardOpcodeLengths,
      .includeDirectories = kIncludeDirectories,
      .files = kFiles,
  });
}

void SCDwarfBuilder::AddRow(i64 line, u64 address) {
  lineWriter_->AddRow(line - previousLine_, address - previousAddress_);
  previousLine_ = line;
  previousAddress_ = address;
}

void SCDwarfBuilder::AddFunctionRows(u64 start, std::span<const SCBlockLines> blocks) {
  u64 blockStart = start;
  for (const SCBlockLines& block : blocks) {
    for (const SCLineMark& mark : block.marks) {
      const i32 line = i32(u32(kLineScale) * u32(mark.sourceLine));  // Wraps as the 32-bit product does.
      AddRow(line, blockStart + u64{sizeof(u32)} * mark.wordOffset);
    }
    // Blocks without marks count too, or later rows would lie too low: after 6 words from byte
    // 256, the next block starts at 280.
    blockStart += u64{sizeof(u32)} * block.wordCount;
  }
  AddCodeRange(start, blockStart);
}

void SCDwarfBuilder::AddCodeRange(u64 start, u64 end) {
  codeLow_ = std::min(codeLow_, start);
  codeHigh_ = std::max(codeHigh_, end);
}

void SCDwarfBuilder::EndLineProgram() {
  lineWriter_->EndUnit(codeHigh_ - previousAddress_);
  previousAddress_ = codeHigh_;
}

}  // namespace qor::sc
