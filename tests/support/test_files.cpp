#include "tests/support/test_files.h"

#include <algorithm>

namespace qor::test {

std::filesystem::path TestFile(std::string_view relative) { return std::filesystem::path(QOR_TESTS_DIR) / relative; }

std::vector<std::filesystem::path> TestFiles(std::string_view folder, std::string_view extension) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(TestFile(folder))) {
    if (entry.path().extension() == extension) files.push_back(entry.path());
  }
  std::ranges::sort(files);
  return files;
}

}  // namespace qor::test
