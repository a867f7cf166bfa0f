// The way into the shader compiler. A client makes an instance, compiles any number of shaders on it, one at a time,
// and destroys it. Instances share nothing, so each thread may have its own.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "common/types.h"

namespace qor::sc {

class SCCompiler;
struct SCCompileInput;
struct SCOutputBufferDesc;
struct SCShaderResult;

enum class SCResultCode : u32 {
#define QOR_RESULT_CODE(name, code, text) name = code,
#include "compiler/api/result_codes.def"
#undef QOR_RESULT_CODE
};

enum class SCFileMode : u32 { Read = 1, Write = 2, ReadWrite = 3, Append = 4, AppendRead = 5, ReadBinary = 9 };

// What both of the driver's clients pass to SCCreateCompiler.
inline constexpr u32 kCompilerAllocationFlags = 0x10004;

// The client's services. Each is passed `handle`; none may throw.
struct SCClientCallbacks {
  u64 header = ~u64{0};    // The hosts' mark; the compiler does not read it.
  u32 generationCode = 0;  // From SCGetChipGeneration.
  u32 constant = 1;        // Written by the hosts, not read.
  void* handle = nullptr;

  // Required. Blocks are aligned as malloc's are; null means out of memory.
  void* (*allocate)(void* handle, u32 size, u32 flags) = nullptr;
  void (*free)(void* handle, void* block) = nullptr;
  u32 (*reserved)(void* handle) = nullptr;
  void (*secondReserved)(void* handle) = nullptr;
  void* (*openFile)(void* handle, const char* path, SCFileMode mode) = nullptr;
  u32 (*closeFile)(void* handle, void* file) = nullptr;
  u32 (*writeFile)(void* handle, void* file, const void* data, u32 size) = nullptr;
  u32 (*readFile)(void* handle, void* file, void* data, u32 size) = nullptr;

  // Optional. The buffers belong to the client, also when the compile fails.
  void* (*allocateOutputBuffer)(void* handle, u32 size, SCOutputBufferDesc* descriptor) = nullptr;
  void* (*allocateDebugBuffer)(void* handle, u32 size, void** slot) = nullptr;
  u32 (*query)() = nullptr;
};

// The generation code of a chip, 1 to 14, or 0 if the compiler does not know it.
u32 SCGetChipGeneration(i32 family, i32 revision);

// Null if a required callback or the token is null, or memory runs out. An instance for a generation that cannot be
// compiled for is still made, and refuses every shader.
SCCompiler* SCCreateCompiler(const SCClientCallbacks* callbacks, const void* token, u32 allocationFlags);
SCResultCode SCDestroyCompiler(SCCompiler* compiler);

// The instance stays usable after a failure. A null instance or record is refused, and changes nothing.
[[nodiscard]] SCResultCode SCCompileShader(SCCompiler* compiler, const SCCompileInput* input, SCShaderResult* result);

SCResultCode SCCheckHandle(const void* handle);

constexpr bool SCTestOptionBit(std::span<const u32> words, u32 bit) { return (words[bit / 32] >> bit % 32 & 1) != 0; }

constexpr void SCSetOptionBit(std::span<u32> words, u32 bit, bool value = true) {
  const u32 mask = 1u << bit % 32;
  words[bit / 32] = value ? words[bit / 32] | mask : words[bit / 32] & ~mask;
}

// The entry of a table's slot that has nothing to do.
inline void SCDoNothing() {}

// The functions above, for a client that calls the compiler through pointers, in the slots that the table has always
// had: the empty one and those that do nothing are kept in their places.
struct SCEntryTable {
  decltype(&SCCreateCompiler) createCompiler = SCCreateCompiler;
  decltype(&SCDestroyCompiler) destroyCompiler = SCDestroyCompiler;
  decltype(&SCCompileShader) compileShader = SCCompileShader;
  void (*empty)() = nullptr;
  decltype(&SCCheckHandle) checkHandle = SCCheckHandle;
  void (*doNothing)() = SCDoNothing;
  decltype(&SCCheckHandle) checkHandleAgain = SCCheckHandle;
  decltype(&SCGetChipGeneration) getChipGeneration = SCGetChipGeneration;
  decltype(&SCTestOptionBit) testOptionBit = SCTestOptionBit;
  decltype(&SCSetOptionBit) setOptionBit = SCSetOptionBit;
  std::array<void (*)(), 4> doNothingMore{SCDoNothing, SCDoNothing, SCDoNothing, SCDoNothing};
};

// For developers' tools.

std::string_view SCDescribeResult(SCResultCode code);

// More than the result code tells about the instance's last failure. Valid until its next compile.
std::string_view SCDescribeLastFailure(const SCCompiler& compiler);

// The number of the internal option of this name ("SimplifyCfg"), for SCDiagnostics.
std::optional<u32> SCFindOption(std::string_view name);

}  // namespace qor::sc
