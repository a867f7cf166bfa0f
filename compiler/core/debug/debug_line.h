// The line table of a compiled shader: which machine-code address belongs to which source line, written as one
// version 2 line-number unit in the format that debuggers read from a ".debug_line" section.
#pragma once

#include <span>

#include "compiler/core/debug/debug_stream.h"

namespace qor::sc {

class SCCompiler;

struct SCDebugLineFile {
  const char* name;
  u32 directoryIndex;
  u32 modificationTime;
  u32 length;
};

struct SCDebugLineHeader {
  u32 unitLength;
  u16 version;
  u32 headerLength;
  u8 minimumInstructionLength;
  u8 defaultIsStmt;
  i8 lineBase;
  u8 lineRange;
  u8 opcodeBase;
  std::span<const u8> standardOpcodeLengths;  // Of opcodes 1 to opcodeBase - 1.
  std::span<const char* const> includeDirectories;
  std::span<const SCDebugLineFile> files;
};

class SCDebugLineWriter {
 public:
  // A line delta of kEndSequence ends the sequence at the address instead of adding a row.
  static constexpr i64 kEndSequence = INT64_MAX;

  explicit SCDebugLineWriter(SCArena& arena) : output_(arena) {}

  void WriteHeader(const SCDebugLineHeader& header);
  void AddRow(i64 lineDelta, u64 addressDelta);
  // Ends the sequence and fills in the unit's two length fields.
  void EndUnit(u64 addressDelta);

  const SCDebugLineHeader& Header() const { return header_; }
  SCDebugStream& Output() { return output_; }
  u32 HeaderSize() const { return headerSize_; }
  u32 ProgramSize() const { return programSize_; }

 private:
  void EndSequence(u64 addressDelta);

  SCDebugLineHeader header_{};
  SCDebugStream output_;
  u32 headerSize_ = 0;
  u32 programSize_ = 0;
};

// Where the back end put the code of one source line: the line that the instruction carries over from QORIL, and
// the instruction's offset in words from the start of its block.
struct SCLineMark {
  i32 sourceLine;
  u32 wordOffset;
};

// The marks of one machine block, in recording order, and the block's size in words.
struct SCBlockLines {
  std::span<const SCLineMark> marks;
  u32 wordCount;
};

// The per-compile state of the line table. Made only when the compiler wants debug information.
class SCDwarfBuilder {
 public:
  explicit SCDwarfBuilder(SCCompiler& compiler, SCArena& arena);

  // The rows of a function whose code starts at byte `start`, from its blocks in layout order; also records the
  // function's code range.
  void AddFunctionRows(u64 start, std::span<const SCBlockLines> blocks);
  // Adds the row of one instruction: line is 4 times its source line, address its byte offset in the code.
  void AddRow(i64 line, u64 address);
  void AddCodeRange(u64 start, u64 end);
  // Ends the sequence at the end of the code range and patches the unit's lengths.
  void EndLineProgram();

  // Null once the image has been made from it.
  SCDebugLineWriter* LineWriter() const { return lineWriter_; }
  void ReleaseLineWriter() { lineWriter_ = nullptr; }

  SCCompiler& Compiler() const { return compiler_; }
  SCArena& Arena() const { return arena_; }

 private:
  void WriteDebugLineHeader();

  SCCompiler& compiler_;
  SCArena& arena_;
  SCDebugLineWriter* lineWriter_;
  i64 previousLine_ = 1;  // The line register of the state machine starts at 1, the address at 0.
  u64 previousAddress_ = 0;
  u64 codeLow_ = UINT64_MAX;
  u64 codeHigh_ = 0;
};

}  // namespace qor::sc
