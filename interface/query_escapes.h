// The payloads of the escapes by which a device asks for its application profile, a capability and the output mode.
#pragma once

#include "interface/adapter_info.h"
#include "interface/kernel_escape.h"

namespace qor {

enum class ProfileKind : u32 { Application = 1, ApplicationAndGpu = 7 };

struct QueryRegistryBlobEscape {
  EscapePayloadHeader header{EscapeCode::QueryRegistryBlob};
  u32 inputSize = 1152;
  u32 inputBlockSize = 1152;
  char16_t fileName[256] = {};
  char16_t modulePath[256] = {};
  u32 inputReserved[12] = {};
  ProfileKind kind{};
  u32 moreInputReserved[18] = {};
  u32 outputSize = 64;
  u32 outputBlockSize = 64;
  u32 blobSize = 0;  // out
  u64 blobKey = 0;   // out
  u32 outputReserved[12] = {};
};
static_assert(offsetof(QueryRegistryBlobEscape, kind) == 1208 && offsetof(QueryRegistryBlobEscape, blobKey) == 1296);
static_assert(sizeof(QueryRegistryBlobEscape) == 1352);

struct ReadRegistryBlobEscape {
  EscapePayloadHeader header{EscapeCode::ReadRegistryBlob};
  u32 inputSize = 64;
  u32 inputBlockSize = 64;
  u32 size = 0;
  PackedU64 blobKey;
  PackedU64 destination;  // the CPU address of `size` bytes
  u32 inputReserved[10] = {};
  u32 outputSize = 64;
  u32 outputBlockSize = 64;
  u32 bytesProvided = 0;  // out
  u32 outputReserved[14] = {};
};
static_assert(offsetof(ReadRegistryBlobEscape, bytesProvided) == 204 && sizeof(ReadRegistryBlobEscape) == 264);

struct QueryCapabilityEscape {
  EscapePayloadHeader header{EscapeCode::QueryCapability};
  u32 inputSize = 64;
  u32 inputBlockSize = 64;
  u32 capability = 2;
  u32 inputReserved[14] = {};
  u32 outputSize = 64;
  u32 outputBlockSize = 64;
  u32 answer = 0;        // out
  u32 availableMiB = 0;  // out: of the memory that other devices can address
  u32 outputReserved[13] = {};
};
static_assert(offsetof(QueryCapabilityEscape, answer) == 204 && sizeof(QueryCapabilityEscape) == 264);

struct QueryOutputModeEscape {
  EscapePayloadHeader header{EscapeCode::QueryOutputMode};
  u32 inputSize = 64;
  u32 inputReserved[16] = {};
  u32 outputSize = 64;
  u32 outputBlockSize = 0;
  u32 hasMode = 0;    // out
  u32 modeIndex = 0;  // out
  u32 outputReserved[13] = {};
};
static_assert(offsetof(QueryOutputModeEscape, hasMode) == 204 && sizeof(QueryOutputModeEscape) == 264);

}  // namespace qor
