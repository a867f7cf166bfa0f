// How a tool's message shows a value that the user gave: whole while it is short, cut where it is long, so that a huge
// name or argument comes back as one readable line.
#pragma once

#include <string>
#include <string_view>

namespace qor {

// A whole message of the command line, which echoes what it was given.
inline constexpr size_t kShownOfAnError = 256;

// A value as a message shows it: past its first `shown` characters a long one is cut, and its length given.
std::string Cut(std::string_view text, size_t shown = 64);

}  // namespace qor
