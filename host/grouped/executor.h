// Runs a program image of the earlier generations on one wave of lanes, as the hardware would: control-flow words
// with their stack of pushes and loops, ALU clauses of instruction groups, fetch clauses, and exports into output
// records. An image is checked whole before anything runs; one that breaks a rule is refused, with the rule and the
// word named, and is not run.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/types.h"
#include "host/grouped/words.h"

namespace qor::grouped::exec {

inline constexpr u32 kNumRegisters = 128;
// The registers at the top of the file that live only inside one clause; a program may use them whatever its count.
inline constexpr u32 kNumClauseTemporaries = 2;
inline constexpr u32 kNumBooleans = 32;
inline constexpr u32 kNumLoopConstants = 32;
inline constexpr u32 kNumConstantFileEntries = 256;
inline constexpr u32 kMaxLanes = 64;

// A program image as the compiler lays it out: control-flow words from byte 0, then the ALU words, then the fetch
// words, with the ends that the compile result reports (0 for an area that is absent).
struct ProgramImage {
  u32 generation = 1;
  std::span<const u32> dwords;
  u32 controlFlowEnd = 0;
  u32 aluEnd = 0;
  u32 fetchEnd = 0;
  u32 registerCount = 0;
};

// A counted loop runs `count` trips; its index starts at `start` and moves by `step`.
struct LoopConstant {
  u32 count = 0;
  u32 start = 0;
  u32 step = 1;
};

using Vec4 = std::array<u32, kNumChannels>;

// A texture of one level: its texels row by row and slice after slice, each channel as the sampler returns it. Every
// sampler takes the nearest texel and clamps its coordinates to the edge; a load outside the texture gives 0.
struct Texture {
  u32 width = 1;
  u32 height = 1;
  u32 slices = 1;
  // A cube's faces are its slices, eight to each cube of an array. A sample finds the place on a face between 1 and 2,
  // and the face, or the slice, in z.
  bool isCube = false;
  std::vector<std::array<u32, 4>> texels;
};

// What the bits of a typed view's channels stand for: a fraction of the largest code, unsigned or signed; an integer,
// unsigned or signed; or a float of 16 or 32 bits.
enum class NumberKind : u8 { Unorm, Snorm, Uint, Sint, Float };

// A typed view's element, as its descriptor gives it: channels x, y, z and w packed from the lowest bit on, each of
// its width, all of one kind. A channel of width 0 is absent and reads as 0, w as 1.
struct ElementFormat {
  std::array<u8, 4> bits{};
  NumberKind kind = NumberKind::Uint;
};

// A raw, structured or typed view: its dwords, the bytes of a structured view's element, and a typed view's format.
// A read past its end gives 0.
struct Buffer {
  std::vector<u32> dwords;
  u32 strideBytes = 0;
  std::optional<ElementFormat> format;
};

struct WaveInputs {
  u32 lanes = 16;
  // The registers that the program finds set, below its register count.
  std::function<u32(u32 lane, u32 reg, u32 channel)> registers = [](u32, u32, u32) { return 0u; };
  // The registers that the waves share, as the earlier waves left them; relatively addressed operands of index modes
  // 5 and 6 name them.
  std::function<u32(u32 lane, u32 reg, u32 channel)> sharedRegisters = [](u32, u32, u32) { return 0u; };
  // Dwords of each constant buffer by its number; a read past the end gives 0.
  std::map<u32, std::vector<u32>> constantBuffers;
  std::vector<Vec4> constantFile = std::vector<Vec4>(kNumConstantFileEntries);
  std::array<bool, kNumBooleans> booleans{};
  std::array<LoopConstant, kNumLoopConstants> loops{};
  // The ring that a copy program's vertex fetches read, by dword: one ring for the wave, in which each lane reads the
  // vertex whose first dword its register 0 names (x, or the fetch's source channel). A read past the end gives 0.
  std::vector<u32> ring;
  // By resource id; a fetch of a texture that is not here gives 0.
  std::map<u32, Texture> textures;
  // By resource id; a read of a view that is not here gives 0. A view's descriptor counts its dwords, which a
  // descriptor read gives in x (0 in the other channels, and everywhere for a view that is not here).
  std::map<u32, Buffer> buffers;
  u64 stepLimit = 1 << 20;  // control-flow words and ALU groups together
};

// Where an export goes, by its export type.
enum class ExportKind : u8 { Pixel, Position, Parameter, Memory };

struct ExportRecord {
  ExportKind kind = ExportKind::Pixel;
  u32 index = 0;     // the array base, plus the register's place in a burst
  u32 channels = 0;  // the channels that the export writes
  bool isFinal = false;
  std::vector<Vec4> lanes;
};

enum class Fault : u8 {
  WordOutsideImage,
  ClauseOutsideImage,
  JumpOutsideImage,
  UnbalancedPop,
  UnclosedPush,
  StackOverflow,
  RegisterPastCount,
  UnknownOpcode,
  EndMark,
  BadGroup,
  ReadPortConflict,
  BadFetchWord,
  NotModelled,
  StepLimit,
};

const char* FaultName(Fault fault);

struct Refusal {
  Fault fault;
  u32 controlWord;  // the control-flow word where the fault lies, or that was running when it was found
  std::string what;
};

// Four dwords of memory, a global element by its number or a ring's by its first dword: the channels that some lane
// wrote, and each lane's values.
struct MemoryElement {
  u32 channels = 0;
  std::vector<Vec4> lanes;
};

// An emit or cut word that a geometry program reached, and the lanes that took it.
struct StreamEvent {
  bool emits = false;
  bool cuts = false;
  u64 lanes = 0;
};

struct RunResult {
  std::optional<Refusal> refusal;
  std::vector<ExportRecord> exports;
  // Each lane writes and reads global memory of its own, as it does its scratch memory, and has a ring of its own.
  std::map<u32, MemoryElement> globalMemory;
  std::map<u32, MemoryElement> ringMemory;
  std::vector<StreamEvent> streamEvents;
  // The lanes that a kill took out of the program; their exports hold what their registers held.
  u64 killedLanes = 0;
};

// Checks the image and, when it keeps every rule, runs it once on a wave.
RunResult Execute(const ProgramImage& image, const WaveInputs& inputs);

// Only the check: what Execute would refuse, without running.
std::optional<Refusal> Check(const ProgramImage& image);

// The areas of an image handed over without its layout, found as the hardware finds them: the control flow from byte
// 0 to the word with the end mark and on through the subroutines that calls reach after it (each up to its return),
// the ALU and fetch areas as far as the clauses reach. Nothing when no end mark lies inside the image.
std::optional<ProgramImage> LocateAreas(u32 generation, std::span<const u32> dwords, u32 registerCount);

}  // namespace qor::grouped::exec
