// Where tests find their files.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace qor::test {

// A path below tests/ in the source tree, such as "jobs/add_one.json".
std::filesystem::path TestFile(std::string_view relative);

// The files of a folder below tests/ that have the extension (".dxbc"), in the order of their names.
std::vector<std::filesystem::path> TestFiles(std::string_view folder, std::string_view extension);

}  // namespace qor::test
