// QORIL operands and instructions as values, which the emitters put together and which turn themselves into tokens.
#pragma once

#include <array>
#include <initializer_list>
#include <optional>
#include <span>

#include "common/il/tokens.h"

namespace qor::translator {

using IlOp = il::Opcode;
using il::kMaskAll;
using il::kMaskW;
using il::kMaskX;
using il::kMaskY;
using il::kMaskZ;
using il::RegType;
using il::Select;

// One channel of a plain register: all that the compiler takes as a relative index.
struct IlIndexRegister {
  RegType type;
  u32 number;
  il::SrcModifier modifier;
};

struct IlDimension {
  u32 number = 0;
  std::optional<IlIndexRegister> relative;
  std::optional<u32> offset;
  bool marksSecond = false;  // a second dimension's token that carries the second-dimension bit all the same
};

struct IlSrcOperand;
struct IlDstOperand;

struct IlRegister {
  RegType type = RegType::Null;
  IlDimension first;
  std::optional<IlDimension> second;

  IlSrcOperand Channel(Select select) const;
  IlDstOperand Masked(u32 mask) const;
};

inline IlRegister MakeRegister(RegType type, u32 number) { return {type, {number}}; }

struct IlSrcOperand {
  IlRegister reg;
  std::optional<il::SrcModifier> modifier;

  IlSrcOperand() = default;
  IlSrcOperand(const IlRegister& whole) : reg(whole) {}

  // These replace the selectors, and keep negation and absolute value.
  IlSrcOperand Swizzled(Select x, Select y, Select z, Select w) const;
  IlSrcOperand Swizzled(const std::array<u8, 4>& channels) const;
};

struct IlDstOperand {
  IlRegister reg;
  std::optional<il::DstModifier> modifier;

  IlDstOperand(const IlRegister& whole) : reg(whole) {}

  IlDstOperand Masked(u32 mask) const;
  IlDstOperand Saturated(bool on) const;
};

// An instruction under construction. Its parts must be given in the order in which the stream holds them: control
// words, destination, sources, trailing words. The precise mask, the control bits and the flags may come at any time.
class IlInst {
 public:
  explicit IlInst(IlOp opcode) : token_(ToUnderlying(opcode)) {}
  IlInst(IlOp opcode, const IlDstOperand& destination, std::initializer_list<IlSrcOperand> sources);

  IlInst& Precise(u32 mask);
  IlInst& Control(u32 bits);
  // The flags word is written only if it has a flag, or if the control bits announce it.
  IlInst& Flags(u32 bits);

  IlInst& Word(u32 word);
  IlInst& Words(std::span<const u32> words);
  IlInst& Dst(const IlDstOperand& destination);
  IlInst& Src(const IlSrcOperand& source);

  // Finishes the instruction. The tokens live as long as it does.
  std::span<const u32> Tokens();

 private:
  static constexpr u32 kHeadTokens = 3;  // precise prefix, instruction token, flags
  static constexpr u32 kMaxOperandTokens = 13;
  static constexpr u32 kMaxTokens = kHeadTokens + 4 + 6 * kMaxOperandTokens;

  void AddOperand(const IlRegister& reg, std::optional<u32> modifier);
  void AddDimension(RegType type, const IlDimension& dimension, std::optional<u32> modifier, bool hasSecond);

  u32 token_;
  u32 preciseMask_ = 0;
  u32 flags_ = 0;
  u32 size_ = kHeadTokens;  // the head is filled last, from the back
  std::array<u32, kMaxTokens> tokens_;
};

}  // namespace qor::translator
