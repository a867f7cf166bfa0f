/*
 * Cuts long text by bytes and appends its full length, so results can exceed `shown`.
 */
#include "common/message_text.h"

namespace qor {

std::string Cut(std::string_view text, size_t shown) {
  if (text.size() <= shown) return std::string(text);
  return std::string(text.substr(0, shown)) + "... (" + std::to_string(text.size()) + " characters)";
}

}  // namespace qor
