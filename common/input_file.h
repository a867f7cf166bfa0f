// Reads a file that a user names as input: a job, a shader or the data that a job points to.
#pragma once

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "common/types.h"

namespace qor {

// The largest input file that the tools take, far more than any shader or job needs.
inline constexpr size_t kInputFileLimit = size_t{64} << 20;

enum class InputFileFault { CannotOpen, NotRegular, TooLarge };

// "larger than the limit of 64 MiB for an input file"
std::string Describe(InputFileFault fault, size_t limit = kInputFileLimit);

// The whole file, or why not. Only a regular file is read: a device may never end, and opening a pipe that nothing
// writes to would wait for a writer.
std::variant<std::vector<u8>, InputFileFault> ReadInputFile(const std::filesystem::path& path,
                                                            size_t limit = kInputFileLimit);

}  // namespace qor
