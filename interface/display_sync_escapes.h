// The payloads of the escapes by which a device takes part in a group of synchronised displays.
#pragma once

#include <array>

#include "interface/kernel_escape.h"

namespace qor {

// A display command: an input and an output block, each preceded by its size and beginning with it again.
template <u32 kCommand, typename Input, typename Output>
struct DisplayCommandEscape {
  EscapePayloadHeader header{EscapeCode::DisplayCommand};
  // Counts `inputBlockSize`, `command` and `input`, but not itself. For the 8-byte SyncMemberInput
  // it is 16: bytes 132 to 148, where `outputSize` begins.
  u32 inputSize = 8 + sizeof(Input);
  u32 inputBlockSize = 8 + sizeof(Input);
  u32 command = kCommand;
  // Zeroed here because the input types have no initialisers of their own, so a sender sets only
  // the fields it uses.
  Input input{};
  // Adds 4, not 8, because the output block has no command word.
  u32 outputSize = 4 + sizeof(Output);
  u32 outputBlockSize = 4 + sizeof(Output);
  Output output{};
};

struct SyncMemberInput {
  u32 member;
  u32 reserved;
};

struct SyncCodeInput {
  u32 reserved[2];
  u32 code;
};

struct SyncMemberCount {
  u32 reserved[5];
  u32 count;
  u32 padding;
};
using SyncMemberCountEscape = DisplayCommandEscape<0x110001, SyncMemberInput, SyncMemberCount>;
static_assert(offsetof(SyncMemberCountEscape, output.count) == 176 && sizeof(SyncMemberCountEscape) == 184);

struct SyncInfo {
  u8 reserved[5];
  u8 info;
  u8 moreReserved[14];
};
using SyncInfoEscape = DisplayCommandEscape<0x110052, SyncMemberInput, SyncInfo>;
static_assert(offsetof(SyncInfoEscape, output.info) == 161 && sizeof(SyncInfoEscape) == 176);

struct SyncCounter {
  u32 reserved;
  u32 status;  // 1: the counter has become ready
  u32 padding;
  // Two words, not one u64: this one lies at byte 172 of the payload, and 8-byte alignment would
  // push it to 176.
  u32 low;
  u32 high;
};
// A code of 1 asks for the counter too.
using SyncCounterEscape = DisplayCommandEscape<0x110058, SyncCodeInput, SyncCounter>;
static_assert(offsetof(SyncCounterEscape, output.status) == 164 && sizeof(SyncCounterEscape) == 180);

struct SyncMemberList {
  struct Member {
    u32 reserved[4];
    u32 id;
  };

  u32 count;
  u32 reserved[2];
  // Holds six entries whatever `count` says, so a reader must stop at the smaller of the two.
  std::array<Member, 6> members;
};
using SyncMemberListEscape = DisplayCommandEscape<0x110059, std::array<u32, 11>, SyncMemberList>;
static_assert(offsetof(SyncMemberListEscape, output.members) == 204 && sizeof(SyncMemberListEscape) == 324);

// Single bits, so a member can hold both roles at once, as the value 3.
enum class SyncRole : u32 { Member = 1 << 0, Master = 1 << 1 };

struct SyncMemberRole {
  Flags<SyncRole> roles;
  u32 reserved[3];
};
using SyncMemberEscape = DisplayCommandEscape<0x130035, SyncMemberInput, SyncMemberRole>;
static_assert(offsetof(SyncMemberEscape, output) == 156 && sizeof(SyncMemberEscape) == 172);

struct SyncRegisterWrite {
  u32 reg;
  u32 mask;
  u32 value;
};

struct SyncRegisterAnswer {
  u32 count;
  std::array<SyncRegisterWrite, 11> writes;
};
using SyncRegisterEscape = DisplayCommandEscape<0x11004C, std::array<u32, 4>, SyncRegisterAnswer>;
// An index in words: 2 is byte 8 of the input, byte 148 of the payload.
inline constexpr u32 kSyncRegisterListCodeWord = 2;  // of the input
static_assert(offsetof(SyncRegisterEscape, output) == 164 && sizeof(SyncRegisterEscape) == 300);

enum class SyncAction : u32 { Join = 1, ResetCounter = 4, AcknowledgeCounter = 8 };

// It has no output.
struct SyncActionEscape {
  EscapePayloadHeader header{EscapeCode::DisplayCommand};
  // Counted from `inputBlockSize` at byte 132, 52 bytes end at 184, as do the 36 of `argumentSize`
  // counted from its own place at 148. The last two reserved words lie beyond both.
  u32 inputSize = 52;
  u32 inputBlockSize = 52;
  u32 command = 0x110055;
  u32 memberIndex = 0;
  u32 padding = 0;
  u32 argumentSize = 36;
  u32 validFields = 64;
  u32 morePadding = 0;
  // Starts as 0, which is no SyncAction, so the sender must set it.
  SyncAction action{};
  u32 reserved[7] = {};
};
static_assert(offsetof(SyncActionEscape, action) == 160 && sizeof(SyncActionEscape) == 192);

}  // namespace qor
