// The arguments of a command line.
#pragma once

#include <span>
#include <string_view>

namespace qor {

// Writes the arguments after the program's name into `buffer`, unquoted and with nothing between them, as far as
// they fit. Answers the written part.
std::string_view GetArgumentsText(std::string_view commandLine, std::span<char> buffer);

}  // namespace qor
