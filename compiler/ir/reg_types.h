// The register types of the middle IR. They differ from the register codes of QORIL, which the target maps to them.
#pragma once

#include <array>

#include "common/flags.h"

namespace qor::sc {

enum class RegType : u32 {
#define QOR_REG_TYPE(name, number, ...) name = number,
#include "compiler/ir/reg_types.def"
#undef QOR_REG_TYPE
  UnsetSource,
};
inline constexpr u32 kNumRegTypes = ToUnderlying(RegType::UnsetSource) + 1;

enum class RegTypeFlag : u16 {
  Value = 0x1,  // An ordinary value, which SSA construction renames.
  Output = 0x2,
  Client = 0x10,
  Fixed = 0x40,  // Defined before the program runs, channels and all.
  Constant = 0x80,
  Input = 0x100,
  Reswizzle = 0x200,  // A source may read it through any swizzle.
  ColorLike = 0x400,
  TexCoordLike = 0x800,
};
QOR_FLAGS(RegTypeFlag)

// For the types that stand for an indexed access: what is indexed, and by what.
enum class RegIndexing : u16 {
  None = 0,
  OutputByLoop = 0x101,
  OutputByRegister = 0x102,
  InputByLoop = 0x201,
  TempByLoop = 0x301,
  InputByRegister = 0x302,
  ConstByLoop = 0x401,
  ConstByRegister = 0x402,
  SharedByRegister = 0x502,
  AddressRegister = 0x600,
};

constexpr bool IsIndexedByRegister(RegIndexing indexing) { return (ToUnderlying(indexing) & 0xF) == 2; }
constexpr bool IsIndexedByLoop(RegIndexing indexing) { return (ToUnderlying(indexing) & 0xF) == 1; }

// Decides how a symbol of the type is numbered and which instructions are made along with it.
enum class SymbolClass : u8 {
  Plain,
  Temp,
  SystemValue,    // A temporary that the entry block fills from a hardware input.
  ThreadId,       // Likewise, with some arithmetic.
  Limited,        // A constant, with a literal definition.
  Keyed,          // Keyed by type and number.
  Output,         // Exported by the exit block.
  Input,          // A pixel input; in the stages before, an output.
  Indexed,        // An access through an index register.
  LoopIndexed,    // An access through the loop counter.
  Memory,         // Stands for the state of a memory.
  FixedRegister,  // A hardware input.
  Shared,
  ConstantTable,
  Vx,
};

struct SCIlRegTypeInfo {
  const char* name;
  SymbolClass symbolClass;
  RegIndexing indexing;
  // A small number, 1 to 4, that the constant types carry (0 elsewhere); the translation reads none of it.
  u8 classNumber;
  Flags<RegTypeFlag> flags;

  constexpr bool Has(RegTypeFlag flag) const { return flags.Has(flag); }
};

extern const std::array<SCIlRegTypeInfo, kNumRegTypes> kRegTypeInfos;

inline const SCIlRegTypeInfo& InfoOf(RegType type) { return kRegTypeInfos[ToUnderlying(type)]; }

// The registers that the threads of a group share, plain or indexed.
bool IsSharedRegType(RegType type);

}  // namespace qor::sc
