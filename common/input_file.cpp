/*
 * Loads a file into memory under a size cap and words each refusal. The cap is checked against the
 * bytes read, not a reported size, so a file that grows meanwhile still meets it.
 */
#include "common/input_file.h"

#include <algorithm>
#include <fstream>

namespace qor {

std::string Describe(InputFileFault fault, size_t limit) {
  switch (fault) {
    case InputFileFault::CannotOpen: return "cannot open the file";
    case InputFileFault::NotRegular: return "not a regular file";
    case InputFileFault::TooLarge: break;
  }
  return limit % (1 << 20) == 0 ? "larger than the limit of " + std::to_string(limit >> 20) + " MiB for an input file"
                                : "larger than the limit of " + std::to_string(limit) + " bytes for an input file";
}

std::variant<std::vector<u8>, InputFileFault> ReadInputFile(const std::filesystem::path& path, size_t limit) {
  constexpr size_t kFirstRead = size_t{1} << 16;
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) return InputFileFault::CannotOpen;
  if (!std::filesystem::is_regular_file(status)) return InputFileFault::NotRegular;
  std::ifstream file(path, std::ios::binary);
  if (!file) return InputFileFault::CannotOpen;
  // One byte past the limit tells a file that is too large from one that just fits.
  std::vector<u8> bytes(std::min(limit, kFirstRead) + 1);
  size_t size = 0;
  while (file) {
    // With the default limit the buffer grows from 65537 bytes to 131074 and on to limit + 1; once
    // that is full, TooLarge has returned, so each read has room.
    if (size == bytes.size()) bytes.resize(std::min(bytes.size() * 2, limit + 1));
    file.read(reinterpret_cast<char*>(bytes.data() + size), std::streamsize(bytes.size() - size));
    // A short read sets the end and fail bits, which ends the loop.
    size += size_t(file.gcount());
    if (size > limit) return InputFileFault::TooLarge;
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace qor
