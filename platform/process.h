// The running process and the system around it.
#pragma once

#include <span>
#include <string_view>

#include "common/types.h"

namespace qor::platform {

// Writes the executable's path, with backslashes and a terminator, and answers its length. An answer of
// `path.size()` means that the path was cut.
size_t ExecutablePath(std::span<char16_t> path);

// The program and its arguments in one terminated text, separated by spaces and quoted where they need it.
void CommandLine(std::span<char> text);

// Null when the variable does not exist.
const char* EnvironmentVariable(const char* name);

enum class PriorityClass { Idle, BelowNormal, Normal, AboveNormal, High, Realtime };
bool SetPriorityClass(PriorityClass priority);

// Whether the system offers what the given Windows version does.
bool IsOsVersionAtLeast(u32 major, u32 minor);

// Sends one line to the system's debug output, which a debugger of the process reads.
void WriteDebugOutput(std::string_view line);

}  // namespace qor::platform
