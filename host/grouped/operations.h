// The arithmetic of the earlier generations' ALU slots. Each hardware code stands for one middle opcode, and does what
// that opcode means; this file holds those meanings, apart from the compiler's own evaluation, so that a test that
// compares the two compares two things.
#pragma once

#include <array>
#include <optional>

#include "common/types.h"

namespace qor::grouped::exec {

enum class Meaning : u16 {
#define QOR_GROUPED_OP(name, middle, sources) name,
#include "host/grouped/operations.def"
#undef QOR_GROUPED_OP
  Nop,  // holds its slot and does nothing: no middle opcode stands behind it
};

struct MeaningInfo {
  Meaning meaning;
  u16 middleOpcode;
  u8 sources;
};

// The meaning of a middle opcode, or nothing when the executor knows none.
std::optional<MeaningInfo> MeaningOfMiddleOpcode(u32 middleOpcode);

// What a slot's compare found, for the words that also set the predicate or the active lanes.
struct SlotResult {
  u32 value = 0;
  bool condition = false;
};

// Generations 1 to 4 take the angle of a sine or cosine in radians, the later ones in turns.
enum class AngleUnit : u8 { Turns, Radians };
AngleUnit AngleUnitOf(u32 generation);

SlotResult Apply(Meaning meaning, u32 a, u32 b, u32 c, AngleUnit angles = AngleUnit::Turns);

// A kill: the lanes whose result's condition holds leave the program for good, whatever pops or loop ends follow.
bool IsKill(Meaning meaning);

// The index register that a load of one fills: the loads of middle opcodes 189 and 190, which take their source's
// integer and also ready the index of the shared registers, and that of 348 fill index register 0, that of 349 index
// register 1.
inline constexpr u32 kNumIndexRegisters = 2;
std::optional<u32> IndexRegisterLoadedBy(Meaning meaning);
// The address register is index register 0, which the loads of middle opcodes 189 and 190 fill.
inline constexpr u32 kAddressRegister = 0;
bool CopiesAddressRegister(Meaning meaning);

// A reduction over the vector slots of a group: every slot that runs it gives the sum of the slots' terms.
bool IsFourSlot(Meaning meaning);
u32 DotTerm(Meaning meaning, u32 a, u32 b);
u32 DotSum(u32 sum, u32 term);

// The face of a direction and the place on it, over the vector slots of a group: slot x gives t, y s, z twice the
// major axis, w the face (0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z). The slots read (z, y), (z, x), (x, z) and (y, z) of the
// direction, so the first sources of slots z, w and x hold its x, y and z.
inline constexpr std::array<u32, 3> kCubeDirectionSlots = {2, 3, 0};
u32 CubeChannel(const std::array<u32, 3>& direction, u32 channel);

// A channel pair: the words of two neighbouring slots, an even one and the next, compute one 64-bit value; the even
// slot keeps its low half, its partner the high half. The words read the halves of their sources as the layout says.
// A pair whose value is 32 bits wide (a compare's mask, the float of a double) writes that value in both slots.
enum class WideReads : u8 {
  Single,     // the even word reads one float, which widens; its partner reads nothing
  EachWord,   // each word reads the one 32-bit value and widens it itself, so either may stand alone
  LowFirst,   // the even word reads the low halves, its partner the high ones
  HighFirst,  // the even word reads the high halves, its partner the low ones
  FourSlots,  // every vector slot holds the operation: slot 3 reads the low halves, the others the high ones
};

std::optional<WideReads> WideReadsOf(Meaning meaning);
bool IsChannelPair(Meaning meaning);
// Whether the pair's value is 32 bits wide, in the low half of what ApplyWide gives.
bool HasNarrowResult(Meaning meaning);
u64 ApplyWide(Meaning meaning, u64 a, u64 b);

}  // namespace qor::grouped::exec
