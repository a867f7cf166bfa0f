// What the driver's packet writers are asked to write, beyond the vocabulary of the packets themselves.
#pragma once

#include "common/packets.h"
#include "interface/handles.h"

namespace qor::pm4 {

struct EndOfPipeWrite {
  GpuAddress address;
  DataSelect data;
  u64 value = 0;
  Event event = Event::EndOfPipe;
  bool confirmed = false;  // the event is not over until the write has reached memory
};

// The caches to flush and invalidate, and the writers to wait for.
enum class CacheAction : u32 {
  WaitOtherWrites = 0x280003,
  WaitColorTarget0 = 1 << 6,
  WaitColorWrites = 0x3FC0,  // all eight targets
  WaitDepthWrites = 1 << 14,
  WriteBackShared = 1 << 18,
  Vector = 1 << 22,
  Shared = 1 << 23,  // the second level, behind the vector and scalar caches
  Color = 1 << 25,
  Depth = 1 << 26,
  Scalar = 1 << 27,
  Instruction = 1 << 29,
};
QOR_FLAGS(CacheAction)

inline constexpr Flags<CacheAction> kShaderCaches = {CacheAction::Vector, CacheAction::Shared, CacheAction::Scalar,
                                                     CacheAction::Instruction};
inline constexpr Flags<CacheAction> kAllCacheActions = kShaderCaches | CacheAction::Color | CacheAction::Depth |
                                                       CacheAction::WaitColorWrites | CacheAction::WaitDepthWrites |
                                                       CacheAction::WaitOtherWrites;

struct MemoryRange {
  static constexpr u64 kEverything = ~u64{0};

  GpuAddress base = 0;
  u64 size = kEverything;
};

// A test of one dword, of memory or of a register.
struct Poll {
  GpuAddress address;  // or the register's number
  u32 reference;
  u32 mask = ~0u;
  Compare compare = Compare::Equal;
  bool isRegister = false;
};

// A copy or fill by the command processor's own memory mover.
struct MoveRequest {
  using Source = MoveSource;
  using Destination = MoveDestination;
  static constexpr u32 kMaxBytes = move_command::kBytes.Max();

  GpuAddress destination;
  u64 source;  // an address, or the dword to fill with
  u32 byteCount;
  Stage stage = Stage::Executor;
  Source from = Source::Memory;
  Destination to = Destination::Memory;
  bool waits = true;  // the next packet starts only when the bytes have arrived
};

struct Predication {
  GpuAddress address = 0;
  PredicateSource source = PredicateSource::None;
  bool drawsWhenSet = false;
  bool drawsWhileUnknown = false;
  bool continues = false;  // adds to the predicate of the packet before
};

// A run of registers, by its offset in their space.
struct RegisterRange {
  u32 first;
  u32 count;
};

struct IndirectDraw {
  u32 argumentOffset;  // from the indirect base
  u32 stride;
  u32 maxCount;
  GpuAddress countAddress;  // or 0
  bool indexed;
};

}  // namespace qor::pm4
