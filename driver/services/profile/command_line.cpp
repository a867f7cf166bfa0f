// Takes a command line apart by the quoting rules of the C run-time library.
#include "driver/services/profile/command_line.h"

#include <algorithm>

namespace qor {
namespace {

bool IsBlank(char character) { return character == ' ' || character == '\t'; }

// In the program's name a backslash escapes nothing.
void SkipProgramName(std::string_view& rest) {
  for (bool quoted = false; !rest.empty() && (quoted || !IsBlank(rest.front())); rest.remove_prefix(1)) {
    if (rest.front() == '"') quoted = !quoted;
  }
}

}  // namespace

std::string_view GetArgumentsText(std::string_view commandLine, std::span<char> buffer) {
  size_t length = 0;
  const auto put = [&](char character, size_t count) {
    for (; count > 0 && length < buffer.size(); --count) buffer[length++] = character;
  };

  std::string_view rest = commandLine;
  SkipProgramName(rest);
  for (bool quoted = false; !rest.empty(); rest.remove_prefix(1)) {
    const size_t backslashes = std::min(rest.find_first_not_of('\\'), rest.size());
    rest.remove_prefix(backslashes);
    put('\\', rest.starts_with('"') ? backslashes / 2 : backslashes);
    if (rest.empty()) break;

    if (rest.front() == '"' && backslashes % 2 == 0) {
      if (quoted && rest.starts_with("\"\"")) {
        put('"', 1);
        rest.remove_prefix(1);
      }
      quoted = !quoted;
    } else if (quoted || !IsBlank(rest.front())) {
      put(rest.front(), 1);
    }
  }
  return {buffer.data(), length};
}

}  // namespace qor
