// Builds a profile blob as the kernel-mode driver stores it.
#pragma once

#include <string>
#include <vector>

#include "driver/services/profile/app_profile.h"

namespace qor {

// Lays out an 8-byte header and then named records, each starting at a multiple of 8. Key and
// Profile encode their data and pass it to Record, which returns the blob so that calls can be
// chained in the order the records should have.
struct ProfileBlob {
  ProfileBlob& Key(std::string name, std::u16string_view text) { return Record(name, std::span(text)); }

  ProfileBlob& Profile(u32 version, std::vector<ProfileRecord> records, ResourceShape pattern = {},
                       std::vector<ProfileRecord> entries = {}) {
    std::vector<u32> words = {1 << 24 | version, 0, u32(8 * records.size())};
    for (const auto& [id, value] : records) words.insert(words.end(), {id, value});
    if (!entries.empty()) {
      words.insert(words.end(), {0, 0, 1});
      for (u32 field : std::bit_cast<std::array<u32, 9>>(pattern)) words.push_back(field);
      // The offset counts bytes from the start of the data to just past these two words: with one
      // setting record, 17 words precede them, giving 4 * 19 = 76.
      words.insert(words.end(), {u32(8 * entries.size()), u32(4 * (words.size() + 2))});
      for (const auto& [id, value] : entries) words.insert(words.end(), {id, value});
    }
    return Record("qltblob", std::span(words));
  }

  template <typename T>
  ProfileBlob& Record(std::string name, std::span<T> data) {
    // The count is kept in one byte, so a blob holds at most 255 records.
    ++bytes[4];
    bytes.resize((bytes.size() + 7) / 8 * 8);
    name.resize(16);
    const u32 size = u32(data.size_bytes());
    for (auto part :
         {std::as_bytes(std::span(name)), std::as_bytes(std::span(&size, 1).subspan(0)), std::as_bytes(data)}) {
      for (std::byte byte : part) bytes.push_back(u8(byte));
    }
    return *this;
  }

  std::vector<u8> bytes = std::vector<u8>(8);
};

}  // namespace qor
