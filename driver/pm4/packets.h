// The vocabulary of PM4 packets: the header, the opcodes, and the codes that packets carry.
#pragma once

#include "common/bits.h"
#include "common/flags.h"
#include "interface/handles.h"

namespace qor::pm4 {

enum class Opcode : u32 {
  Nop = 0x10,
  SetBase = 0x11,
  IndexBufferSize = 0x13,
  DispatchDirect = 0x15,
  DispatchIndirect = 0x16,
  OcclusionQuery = 0x1F,
  SetPredication = 0x20,
  UpdateRegister = 0x21,
  ConditionalExecute = 0x22,
  DrawIndirect = 0x24,
  DrawIndexedIndirect = 0x25,
  IndexBase = 0x26,
  DrawIndexed = 0x27,
  ContextControl = 0x28,
  IndexType = 0x2A,
  DrawIndirectMulti = 0x2C,
  DrawAuto = 0x2D,
  NumInstances = 0x2F,
  IndirectBufferConst = 0x33,
  StreamOutBufferUpdate = 0x34,
  DrawIndexedAtOffset = 0x35,
  PrimitiveState = 0x36,
  WriteData = 0x37,
  DrawIndexedIndirectMulti = 0x38,
  Wait = 0x3C,
  IndirectBuffer = 0x3F,
  CopyData = 0x40,
  OldMoveData = 0x41,
  SyncPrefetcher = 0x42,
  SurfaceSync = 0x43,
  ConditionalWrite = 0x45,
  EventWrite = 0x46,
  EndOfPipeWrite = 0x47,
  EndOfShaderWrite = 0x48,
  ReleaseMemory = 0x49,
  MoveData = 0x50,
  UpdateContextReg = 0x51,
  AcquireMemory = 0x58,
  Rewind = 0x59,
  LoadUserConfigReg = 0x5E,
  LoadShReg = 0x5F,
  LoadConfigReg = 0x60,
  LoadContextReg = 0x61,
  SetConfigReg = 0x68,
  SetContextReg = 0x69,
  SetShReg = 0x76,
  SetUserConfigReg = 0x79,
  LoadConstRam = 0x80,
  WriteConstRam = 0x81,
  DumpConstRam = 0x83,
  IncrementConstCounter = 0x84,
  IncrementDrawCounter = 0x85,
  WaitOnConstCounter = 0x86,
  WaitOnDrawCounterDifference = 0x88,
};

enum class PacketFlag : u32 {
  Predicated = 1 << 0,  // skipped while the graphics engine's predicate fails
  Compute = 1 << 1,     // meant for the compute pipeline
};
QOR_FLAGS(PacketFlag)

namespace header {
inline constexpr BitField kOpcode{8, 8};
inline constexpr BitField kCount{16, 14};
inline constexpr BitField kType{30, 2};
}  // namespace header

// `dwords` counts the header too.
constexpr u32 Header(Opcode opcode, u32 dwords, Flags<PacketFlag> flags = {}) {
  return header::kType(3) | header::kCount(dwords - 2) | header::kOpcode(opcode) | flags.Bits();
}

// One dword that does nothing, in each packet set.
inline constexpr u32 kOldFiller = 0x80000000;
inline constexpr u32 kNewFiller = Header(Opcode::Nop, 1);

// The two halves of the command processor. The prefetcher reads packets well before the executor acts on them.
enum class Stage : u32 { Executor, Prefetcher };

enum class Event : u32 {
  SampleStream1 = 0x01,
  SampleStream2 = 0x02,
  SampleStream3 = 0x03,
  ComputeIdle = 0x07,
  StreamOutSync = 0x08,
  FlushStreamOutState = 0x0A,
  VertexIdle = 0x0F,
  PixelIdle = 0x10,
  FlushCachesAtEndOfPipe = 0x14,
  SamplesDone = 0x15,
  Event22 = 0x16,
  StartStatistics = 0x19,
  StopStatistics = 0x1A,
  SampleStatistics = 0x1E,
  FlushStreamOut = 0x1F,
  SampleStream0 = 0x20,
  FlushGeometry = 0x24,
  EndOfPipe = 0x28,
  FlushDepthMetadata = 0x2C,
  FlushColorMetadata = 0x2E,
  ComputeDone = 0x2F,
  PixelDone = 0x30,
  SelectSampleCounter = 0x38,
  DumpSampleCounters = 0x39,
};

// The event with its index, which tells the command processor how to handle it.
constexpr u32 EventWord(Event event) {
  constexpr BitField kType{0, 6}, kIndex{8, 4};
  constexpr u8 kIndices[64] = {15, 3, 3, 3, 5, 0, 0, 4, 0, 15, 0, 0, 0, 0, 15, 4,  4, 0, 0, 15, 5, 1,
                               0,  0, 0, 0, 0, 0, 0, 0, 2, 0,  3, 0, 0, 0, 0,  15, 0, 0, 5, 0,  0, 5,
                               0,  5, 0, 6, 6, 0, 0, 0, 0, 0,  0, 0, 1, 1, 0,  0,  0, 0, 1, 2};
  return kType(event) | kIndex(kIndices[kType(event)]);
}

// What an end-of-pipe event writes.
enum class DataSelect : u32 { None, Value32, Value64, Clock };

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

enum class Compare : u32 { Always, Less, LessEqual, Equal, NotEqual, GreaterEqual, Greater };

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
  enum class Source : u32 { Memory, GlobalShare, Data, CachedMemory };
  enum class Destination : u32 { Memory, GlobalShare };
  static constexpr u32 kMaxBytes = LowMask(21);

  GpuAddress destination;
  u64 source;  // an address, or the dword to fill with
  u32 byteCount;
  Stage stage = Stage::Executor;
  Source from = Source::Memory;
  Destination to = Destination::Memory;
  bool waits = true;  // the next packet starts only when the bytes have arrived
};

enum class IndexType : u32 { Uint16, Uint32 };

enum class PredicateSource : u32 { None, SamplesPassed, StreamOverflowed };

struct Predication {
  GpuAddress address = 0;
  PredicateSource source = PredicateSource::None;
  bool drawsWhenSet = false;
  bool drawsWhileUnknown = false;
  bool continues = false;  // adds to the predicate of the packet before
};

// A place that the packets which write and copy single dwords can name.
enum class DataSource : u32 { Register = 0, Memory = 1, Counter = 4, Immediate = 5, Clock = 9 };
enum class DataDestination : u32 { Register = 0, SynchronousMemory = 1, GlobalShare = 3, Counter = 4, Memory = 5 };

// What an end-of-shader event writes.
enum class ShaderDataSelect : u32 { None, GlobalShare, Value };

// A run of registers, by its offset in their space.
struct RegisterRange {
  u32 first;
  u32 count;
};

// Which of its bases an indirect draw or dispatch reads its arguments from.
enum class IndirectBase : u32 { Draw = 0, Dispatch = 1 };

struct IndirectDraw {
  u32 argumentOffset;  // from the indirect base
  u32 stride;
  u32 maxCount;
  GpuAddress countAddress;  // or 0
  bool indexed;
};

}  // namespace qor::pm4
