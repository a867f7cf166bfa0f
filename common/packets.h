// The vocabulary of PM4 packets, as the driver writes them and the command processor reads them: the header, the
// opcodes, and the codes and fields that packets carry.
#pragma once

#include "common/bits.h"
#include "common/flags.h"

namespace qor::pm4 {

enum class Opcode : u32 {
  Nop = 0x10,
  SetBase = 0x11,
  ClearState = 0x12,
  IndexBufferSize = 0x13,
  DispatchDirect = 0x15,
  DispatchIndirect = 0x16,
  OcclusionQuery = 0x1F,
  SetPredication = 0x20,
  UpdateRegister = 0x21,
  ConditionalExecute = 0x22,
  ExecuteOnGpus = 0x23,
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
  SetShRegOffset = 0x77,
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
inline constexpr u32 kType3 = 3;  // the only type that packets here have
}  // namespace header

// `dwords` counts the header too.
constexpr u32 Header(Opcode opcode, u32 dwords, Flags<PacketFlag> flags = {}) {
  return header::kType(header::kType3) | header::kCount(dwords - 2) | header::kOpcode(opcode) | flags.Bits();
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
namespace event_word {
inline constexpr BitField kType{0, 6}, kIndex{8, 4};
inline constexpr u32 kStreamStatistics = 3;  // the index of the events that sample a stream's output
}  // namespace event_word

constexpr u32 EventWord(Event event) {
  using namespace event_word;
  constexpr u8 kIndices[64] = {15, 3, 3, 3, 5, 0, 0, 4, 0, 15, 0, 0, 0, 0, 15, 4,  4, 0, 0, 15, 5, 1,
                               0,  0, 0, 0, 0, 0, 0, 0, 2, 0,  3, 0, 0, 0, 0,  15, 0, 0, 5, 0,  0, 5,
                               0,  5, 0, 6, 6, 0, 0, 0, 0, 0,  0, 0, 1, 1, 0,  0,  0, 0, 1, 2};
  return kType(event) | kIndex(kIndices[kType(event)]);
}

// What an end-of-pipe event writes.
enum class DataSelect : u32 { None, Value32, Value64, Clock, Select4 /* the clock too, as the GPU reads it */ };

enum class Compare : u32 { Always, Less, LessEqual, Equal, NotEqual, GreaterEqual, Greater };

enum class IndexType : u32 { Uint16, Uint32 };

enum class PredicateSource : u32 { None, SamplesPassed, StreamOverflowed };

// A place that the packets which write and copy single dwords can name.
enum class DataSource : u32 { Register = 0, Memory = 1, Counter = 4, Immediate = 5, Clock = 9 };
enum class DataDestination : u32 { Register = 0, SynchronousMemory = 1, GlobalShare = 3, Counter = 4, Memory = 5 };

// What an end-of-shader event writes.
enum class ShaderDataSelect : u32 { None, GlobalShare, Value };

// Which of its bases an indirect draw or dispatch reads its arguments from.
enum class IndirectBase : u32 { Draw = 0, Dispatch = 1 };

// Where the command processor's memory mover reads and writes.
enum class MoveSource : u32 { Memory, GlobalShare, Data, CachedMemory };
enum class MoveDestination : u32 { Memory, GlobalShare };

// Most packets have room for 48 bits of an address.
constexpr u32 High16(u64 address) { return Bits<0, 16>(High32(address)); }

// Of the packets that write and copy single dwords.
namespace data_control {
inline constexpr BitField kSource{0, 4}, kDestination{8, 4}, kConfirmed{20}, kStage{30, 2};
inline constexpr BitField kWide{16};          // of a copy
inline constexpr BitField kFixedAddress{16};  // of a write
}  // namespace data_control

// These share a dword with the high half of the address.
namespace event_control {
inline constexpr BitField kInterrupt{24, 2}, kData{29, 3};
}

namespace move_control {
inline constexpr BitField kStage{0}, kTo{20, 2}, kOldStage{27}, kFrom{29, 2}, kWaits{31};
}

namespace move_command {
inline constexpr BitField kBytes{0, 21};
inline constexpr BitField kSourceIsRegister{26}, kDestinationIsRegister{27}, kFixedSource{28}, kFixedDestination{29};
inline constexpr BitField kReadsAfterWrites{30};
}  // namespace move_command

namespace stream_out_control {
inline constexpr BitField kSaveFilledSize{0}, kOffsetSource{1, 2}, kInBytes{7}, kBuffer{8, 2};
inline constexpr u32 kFromPacket = 0, kFromMemory = 2, kUnchanged = 3;
}  // namespace stream_out_control

// The first dword of a wait and of a conditional write: how to test the polled dword, and where it lies.
namespace poll_control {
inline constexpr BitField kCompare{0, 3}, kReadsMemory{4};
inline constexpr BitField kStage{8};         // of a wait
inline constexpr BitField kWritesMemory{8};  // of a conditional write
}  // namespace poll_control

// The dword after the address of a call or a jump to another command buffer.
namespace indirect_buffer {
inline constexpr BitField kDwords{0, 20}, kJump{20}, kValid{23};
}

namespace predication_control {
inline constexpr BitField kAddressHigh{0, 8}, kDrawsWhenSet{8}, kDrawsWhileUnknown{12}, kSource{16, 3}, kContinues{31};
}

// Of the packet whose dwords only the GPUs of its mask run.
namespace execute_on_gpus {
inline constexpr BitField kDwords{0, 14}, kGpus{24, 8};
}

// The fourth dword of a draw of several indirect draws.
namespace draw_indirect {
inline constexpr BitField kCountFromMemory{30};
}

// The last dword of a draw says where its indices come from, that of a dispatch enables the shader.
inline constexpr u32 kIndicesFromMemory = 0, kIndicesCounted = 2, kCountFromStreamOut = 0x40;
inline constexpr u32 kEnableComputeShader = 1;

}  // namespace qor::pm4
