// The description of a command stream: all that is fixed when the stream is made.
#pragma once

#include <optional>

#include <array>

#include "common/flags.h"

namespace qor {

class StreamOwner;

// Also the stream's index in its device. Types 5 to 10 are the sibling library's.
enum class EngineType : u32 {
  Main = 0,
  Upload = 1,      // a second context of the graphics engine
  UploadCopy = 2,  // this and the next two run on the copy engine
  SyncCopy = 3,
  ExtraCopy = 4,
  FirstSibling = 5,
  LastSibling = 10,
  Compute = 11,
};

// Which packets a stream holds.
enum class StreamKind : u32 { Graphics = 0, Copy = 1, Kind2 = 2, Compute = 3, Kind4, Kind5, Kind6, Kind7 };

// All but the first leave out some of the rendering, to measure what remains.
enum class ContextKind : u32 { Normal = 0, Null1, Null2, Null3, Null4, NeverSubmits };

enum class SubStream : u32 { Main, Constant, ConstantPreamble };
inline constexpr u32 kSubStreamCount = 3;

// The kinds of state that every command buffer must set up anew, each in a preamble, before it relies on them.
enum class StreamMode : u32 {
  Graphics = 1 << 0,
  Registers = 1 << 1,
  Queries = 1 << 2,
  Profiler = 1 << 3,
  Compute = 1 << 4,
};
QOR_FLAGS(StreamMode)
using StreamModes = Flags<StreamMode>;
inline constexpr u32 kStreamModeCount = 5;

// An amount of room in a command buffer.
struct StreamRoom {
  constexpr StreamRoom& operator+=(const StreamRoom& other) {
    for (u32 i = 0; i < kSubStreamCount; ++i) dwords[i] += other.dwords[i];
    entries += other.entries;
    return *this;
  }

  std::array<u32, kSubStreamCount> dwords{};
  u32 entries = 0;  // of each of the two lists
};

struct BufferSizes {
  std::array<u32, kSubStreamCount> commandBytes{};
  u32 allocationEntries = 0;
  u32 patchEntries = 0;
};

// How a buffer's id splits into the slot of its submission and the number of times that the slots have wrapped. Every
// stream numbers its buffers alike.
struct FenceIdLayout {
  constexpr u32 Slot(u32 id) const { return id & slotMask; }
  constexpr u32 Generation(u32 id) const { return (id & generationMask) >> generationShift; }
  // The generation decides, then the slot.
  constexpr bool IsLater(u32 id, u32 than) const {
    return Generation(id) != Generation(than) ? Generation(id) > Generation(than) : Slot(id) > Slot(than);
  }

  u32 generationMask = 0xFFFFFE00;
  u32 generationShift = 9;
  u32 slotMask = 511;
};

struct StreamRequest {
  EngineType engine = EngineType::Main;
  StreamKind kind = StreamKind::Graphics;
  u32 contextKindCode = 0;  // as the setting gives it
  u32 siblingOrdinal = 0;
  std::optional<BufferSizes> largestSizes;  // a sibling library's stream takes the limits that it asks for
};

struct StreamDesc {
  u32 Index() const { return ToUnderlying(engine); }
  bool IsUpload() const { return engine == EngineType::Upload || engine == EngineType::UploadCopy; }
  bool IsSibling() const { return engine >= EngineType::FirstSibling && engine <= EngineType::LastSibling; }

  EngineType engine = EngineType::Main;
  StreamKind kind = StreamKind::Graphics;
  ContextKind contextKind = ContextKind::Normal;
  u32 nodeOrdinal = 0;
  u32 siblingOrdinal = 0;
  StreamModes initialModes;
  bool accessOverride = false;  // a reference may patch a second location
  u32 enginePatchValue = 0;
  FenceIdLayout fenceIds;

  u32 subStreamCount = 1;
  bool adaptiveSizes = false;  // the sizes grow from the first towards the largest
  BufferSizes firstSizes;
  BufferSizes largestSizes;

  // The commands lie in chunks of GPU memory, not in the kernel's command buffer.
  bool chunkSubmit = false;
  u32 lengthAlignment = sizeof(u32);
  std::array<u32, kSubStreamCount> ringDepths{};
  u32 fenceChunkBytes = 0;
  u32 chunkTableBufferBytes = 0;  // of the kernel's command buffer, where that only names the chunks

  u32 peerMask = 0;     // a bit for each engine type that this stream waits for
  u32 waiterCount = 0;  // how many engine types wait for this stream
  u32 semaphoreRingSize = 0;
};

// `subStreamCount` is what the hardware layer would like. Only a chunked stream can have more than one.
StreamDesc DescribeStream(const StreamOwner& device, const StreamRequest& request, u32 subStreamCount);

}  // namespace qor
