// A wave: 64 lanes that run one program in step, with their registers.
#pragma once

#include <array>
#include <unordered_map>
#include <vector>

#include "common/register_fields.h"
#include "host/gpu/machine.h"
#include "host/gpu/shader/scoreboard.h"
#include "host/gpu/shader/timeline.h"

namespace qor::gpu {

inline constexpr u32 kWaveSize = 64;
inline constexpr u64 kAllLanes = ~u64{0};
using Lanes = std::array<u32, kWaveSize>;

// The fields of the mode register. Halves follow the double-precision fields.
inline constexpr BitField kModeRounding32{0, 2}, kModeRounding64{2, 2}, kModeDenormals32{4, 2}, kModeDenormals64{6, 2};
inline constexpr BitField kModeClampsNanToZero{8}, kModeIeee{9}, kModeIndexing{27}, kModeSkipVector{28};

// While indexing is on, M0 holds a number to add to register numbers, and one bit each for sources 0 to 2 and the
// result.
inline constexpr BitField kM0Index{0, 8}, kM0IndexedOperands{12, 4};

// The code of a shader stage as the command processor was told of it. Instructions are decoded once, when first
// reached.
class Program {
 public:
  // Enters the code in the machine's statistics when it is new there.
  Program(Machine& machine, u64 address, u32 resourceWord1, PipelineStage stage = PipelineStage::Compute);
  const Instruction& At(u64 pc);
  // What the timeline keeps of the code of a wave that it replays.
  WaveTrace& NewTrace() const;

  Machine& machine;
  const u64 address;
  const u32 resourceWord1;
  const PipelineStage stage;
  ShaderStatistics& statistics;

 private:
  // The code runs from the first instruction to the s_endpgm or s_setpc_b64 that lies beyond every branch target, or
  // to the first word that is no instruction.
  ShaderSize Measure();

  std::shared_ptr<DecodedCode> instructions_ = std::make_shared<DecodedCode>();
};

struct Export {
  u32 target;
  u32 channelMask;
  bool compressed;
  bool done;
  bool validMask;
  u64 exec;
  std::array<Lanes, 4> data;
};

// What a geometry wave tells the hardware with s_sendmsg: that its lanes have emitted a vertex or ended a strip of a
// stream, or that it is done.
struct GeometryMessage {
  bool emits;
  bool cuts;
  bool isDone;
  u32 stream;
  u32 waveId;  // from M0
  u64 exec;
};

// The value of each attribute channel at the three vertices of a pixel wave's primitive.
using Attribute = std::array<std::array<u32, 3>, 4>;

// What a pixel wave finds after its user data and must put in M0 to interpolate.
inline constexpr u32 kPrimitiveWord = 0x40;

class Wave {
 public:
  enum class State { Running, AtBarrier, Ended };

  Wave(Program& program, u64 exec);

  // Runs until the wave ends, reaches a barrier or has had its turn.
  void Run();
  void RunToEnd();

  // Gives the next scalar register its starting value.
  void PushSgpr(u32 value);

  // Registers, checked against the program's counts and the scoreboard.
  u32 Sgpr(u32 index) const;
  void SetSgpr(u32 index, u32 value);
  const Lanes& Vgpr(u32 index) const;
  Lanes& VgprForWrite(u32 index, bool byVectorLoad = false);

  // An operand that is no vector register; up to 64 bits.
  u64 Scalar(const Operand& operand) const;
  void SetScalar(const Operand& operand, u64 value);
  // The lanes of the dwords of a vector operand.
  std::span<const Lanes> Vector(const Operand& operand) const;
  std::span<Lanes> VectorForWrite(const Operand& operand, bool byVectorLoad = false);
  template <size_t kDwords>
  std::array<u32, kDwords> Descriptor(const Operand& operand) const {
    std::array<u32, kDwords> words = {};
    for (u32 i = 0; i < operand.dwords; ++i) words[i] = Sgpr(operand.index + i);
    return words;
  }

  u32 VgprCount() const { return u32(vgprs_.size()); }
  // Gathers this wave with the first of its group, with which it starts and meets at barriers.
  void JoinGroupOf(const Wave& first) { machine.timeline.Join(trace_, first.trace_); }
  u64 Exec() const { return Make64(sgprs_[kExec], sgprs_[kExec + 1]); }
  void SetExec(u64 lanes);
  // For instructions that read M0 without naming it.
  u32 M0() const;

  Machine& machine;
  State state = State::Running;
  u64 pc;
  bool scc = true;
  u32 mode;

  std::span<u32> sharedMemory;
  std::span<const Attribute> attributes;
  std::vector<Export> exports;
  std::vector<GeometryMessage> messages;

 private:
  void Execute(const Instruction& inst);
  void CheckSgpr(u32 index) const;
  void CheckVgpr(u32 index) const;

  Program& program_;
  Scoreboard scoreboard_;
  WaveTrace& trace_;
  std::array<u32, kScalarFileSize> sgprs_;
  std::vector<Lanes> vgprs_;
  u32 sgprCount_;
  u32 inputSgprs_ = 0;
  u64 steps_ = 0;
  bool countsWork_;  // towards the machine's work limit
};

}  // namespace qor::gpu
