// Checked access to the bytes of a profile blob, which nothing has validated.
#pragma once

#include <cstring>
#include <optional>
#include <span>

#include "common/types.h"

namespace qor {

// No value when the range reaches beyond `blob`.
inline std::optional<std::span<const u8>> BlobRange(std::span<const u8> blob, u64 offset, u64 size) {
  if (offset > blob.size() || size > blob.size() - offset) return std::nullopt;
  return blob.subspan(offset, size);
}

template <typename Record>
std::optional<Record> BlobRecordAt(std::span<const u8> blob, u64 offset) {
  const auto bytes = BlobRange(blob, offset, sizeof(Record));
  if (!bytes) return std::nullopt;
  Record record;
  std::memcpy(&record, bytes->data(), sizeof(Record));
  return record;
}

}  // namespace qor
