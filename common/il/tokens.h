// The tokens of a QORIL program.
//
// A program is a language token, a version token, instructions, and Opcode::End. An instruction is its token, the
// control words that its opcode and control bits call for (controls.h), a destination, sources, and trailing words.
#pragma once

#include "common/bits.h"
#include "common/il/opcodes.h"

namespace qor::il {

enum class ShaderType : u8 { Vertex, Pixel, Geometry, Compute, Hull, Domain, Unknown };

// The first token: what the program was translated from.
enum class Language : u32 {
  Pixel3 = 4,
  Vertex3 = 5,
  Pixel4 = 6,
  Vertex4 = 7,
  Geometry4 = 8,
  Pixel5 = 9,
  Vertex5 = 10,
  Geometry5 = 11,
  Compute = 12,
  Hull5 = 13,
  Domain5 = 14,
  Unknown = 15,
};

inline constexpr u32 kHeaderTokens = 2;

constexpr u32 VersionToken(ShaderType type) { return u32(type) << 16 | 0x200; }
constexpr ShaderType ShaderTypeOf(u32 versionToken) { return ShaderType(Bits<16, 8>(versionToken)); }

enum class RegType : u8 {
#define QOR_IL_REG(name, code, prefix) name = code,
#include "common/il/register_types.def"
#undef QOR_IL_REG
};

class InstToken {
 public:
  static constexpr BitField kOpcode{0, 16};
  static constexpr BitField kControl{16, 14};  // most opcodes keep one value here; controls.h has the finer fields
  static constexpr BitField kHasSecondFlags{30};
  static constexpr BitField kHasFlags{31};

  constexpr InstToken() = default;
  explicit constexpr InstToken(u32 bits) : bits_(bits) {}

  constexpr u32 Word() const { return bits_; }
  constexpr Opcode Op() const { return Opcode(Get(kOpcode)); }
  constexpr u32 Control() const { return Get(kControl); }
  constexpr u32 Get(BitField field) const { return field.Get(bits_); }
  constexpr bool Has(BitField field) const { return Get(field) != 0; }

 private:
  u32 bits_ = 0;
};

enum class IndexMode : u8 {
  Direct,
  AddressRelative,  // one word names an address register or the loop counter
  Relative,         // a source operand follows, whose value is added to the index
};

// Opens an operand. After it come, each only if announced: the high half of the number, the modifier, the relative
// index, the offset, and the second dimension (a token like this one, which has neither modifier nor dimension).
class OperandToken {
 public:
  static constexpr BitField kNumber{0, 16};
  static constexpr BitField kTypeLow{16, 6};
  static constexpr BitField kHasModifier{22};
  static constexpr BitField kIndexMode{23, 2};
  static constexpr BitField kHasSecondDimension{25};
  static constexpr BitField kHasOffset{26};
  static constexpr BitField kNegativeNumber{27};  // temporaries only
  static constexpr BitField kTypeHigh{28};
  static constexpr BitField kHasLongNumber{31};

  constexpr OperandToken() = default;
  explicit constexpr OperandToken(u32 bits) : bits_(bits) {}
  constexpr OperandToken(RegType type, u32 number)
      : bits_(kTypeLow(type) | kTypeHigh(u32(type) >> kTypeLow.count) | kNumber(number)) {}

  constexpr u32 Word() const { return bits_; }
  constexpr RegType Type() const { return RegType(kTypeLow.Get(bits_) | kTypeHigh.Get(bits_) << kTypeLow.count); }
  constexpr IndexMode Mode() const { return IndexMode(kIndexMode.Get(bits_)); }
  constexpr bool HasModifier() const { return kHasModifier.Get(bits_); }
  constexpr bool HasSecondDimension() const { return kHasSecondDimension.Get(bits_); }
  constexpr bool HasOffset() const { return kHasOffset.Get(bits_); }
  constexpr bool HasLongNumber() const { return kHasLongNumber.Get(bits_); }

  // The register number of an operand without a long number.
  constexpr u32 ShortNumber() const {
    const bool negative = Type() == RegType::Temp && kNegativeNumber.Get(bits_);
    return kNumber.Get(bits_) | (negative ? ~kNumber.Mask() : 0);
  }

 private:
  u32 bits_ = 0;
};

inline constexpr u32 kChannels = 4;

// Sets of channels, as write masks and precise masks give them.
inline constexpr u32 kMaskX = 1, kMaskY = 2, kMaskZ = 4, kMaskW = 8, kMaskAll = 15;

enum class ChannelWrite : u8 { Skip, Result, Zero, One };

class DstModifier {
 public:
  static constexpr BitField kSaturate{8};
  static constexpr BitField kScale{9, 4};
  static constexpr BitField Channel(u32 channel) { return {2 * channel, 2}; }

  // What a destination without a modifier does: it writes every channel.
  constexpr DstModifier() = default;
  explicit constexpr DstModifier(u32 bits) : bits_(bits) {}

  constexpr u32 Word() const { return bits_; }
  constexpr ChannelWrite Write(u32 channel) const { return ChannelWrite(Channel(channel).Get(bits_)); }
  constexpr bool Saturates() const { return kSaturate.Get(bits_); }

  // The channels that receive the instruction's result.
  constexpr u32 WriteMask() const {
    u32 mask = 0;
    for (u32 channel = 0; channel < kChannels; ++channel)
      mask |= u32(Write(channel) == ChannelWrite::Result) << channel;
    return mask;
  }

  constexpr void SetWrite(u32 channel, ChannelWrite write) { Channel(channel).Set(bits_, write); }
  constexpr void SetWriteMask(u32 mask) {
    for (u32 channel = 0; channel < kChannels; ++channel) SetWrite(channel, ChannelWrite(mask >> channel & 1));
  }
  constexpr void SetSaturate(bool on) { kSaturate.Set(bits_, on); }

 private:
  u32 bits_ = 0x55;
};

enum class Select : u8 { X, Y, Z, W, Zero, One };

class SrcModifier {
 public:
  static constexpr BitField kInvert{16};
  static constexpr BitField kBias{17};
  static constexpr BitField kTimesTwo{18};
  static constexpr BitField kSign{19};
  static constexpr BitField kAbs{20};
  static constexpr BitField kDivideBy{21, 3};
  static constexpr BitField kClamp{24};
  static constexpr u32 kNegateAll = 0x8888;
  static constexpr BitField Selector(u32 channel) { return {4 * channel, 3}; }
  static constexpr BitField Negate(u32 channel) { return {4 * channel + 3}; }

  // What a source without a modifier does: each channel reads itself.
  constexpr SrcModifier() = default;
  explicit constexpr SrcModifier(u32 bits) : bits_(bits) {}

  constexpr u32 Word() const { return bits_; }
  constexpr Select Selects(u32 channel) const { return Select(Selector(channel).Get(bits_)); }
  constexpr bool Negates(u32 channel) const { return Negate(channel).Get(bits_); }
  constexpr bool NegatesAny() const { return (bits_ & kNegateAll) != 0; }
  constexpr bool IsAbs() const { return kAbs.Get(bits_); }

  constexpr void SetSelect(u32 channel, Select select) { Selector(channel).Set(bits_, select); }
  constexpr void SetNegate(bool on) { bits_ = on ? bits_ | kNegateAll : bits_ & ~kNegateAll; }
  constexpr void SetAbs(bool on) { kAbs.Set(bits_, on); }

 private:
  u32 bits_ = 0x3210;
};

}  // namespace qor::il
