// QORIL programs that the tests of the earlier generations compile and run.
#pragma once

#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

#include "common/il/controls.h"
#include "common/il/tokens.h"
#include "compiler/core/channels.h"
#include "tests/support/il_builder.h"

namespace qor::sc::earlier {

using il::Opcode;
using test::IlDst;
using test::IlOperand;
using test::IlWords;

constexpr u32 kXyzw = 0x3210, kXxxx = 0x0000, kYyyy = 0x1111, kZzzz = 0x2222, kWwww = 0x3333;
constexpr u32 kYxwz = 0x2301, kXyxy = 0x1010, kZwzw = 0x3232, kXyyy = 0x1110;

inline IlWords Temp(u32 number, u32 selectors = kXyzw) { return IlOperand(il::RegType::Temp, number, selectors); }
inline IlWords Constant(u32 vector, u32 selectors = kXyzw) {
  using il::OperandToken;
  return {OperandToken(il::RegType::ConstantBuffer, 0).Word() | OperandToken::kHasModifier(1) |
              OperandToken::kHasSecondDimension(1),
          selectors, OperandToken(il::RegType::ConstantBuffer, vector).Word()};
}
inline IlWords Literal(u32 number, u32 selectors = kXyzw) { return IlOperand(il::RegType::Literal, number, selectors); }
// The operand of literal `number`'s declaration, which its four words follow.
inline IlWords DeclaredLiteral(u32 number) { return {il::OperandToken(il::RegType::Literal, number).Word()}; }
inline IlWords Output(u32 number) { return IlOperand(il::RegType::Output, number, IlDst(0)[1]); }
inline IlWords Splat(u32 word) { return {word, word, word, word}; }

inline IlWords Input(u32 number, u32 selectors = kXyzw) { return IlOperand(il::RegType::Input, number, selectors); }

// The control of an input's declaration: its usage and how it is interpolated.
inline u32 InputControl(il::Usage usage, il::Interpolation interpolation) {
  return (il::io::kUsage(usage) | il::io::kInterpolation(interpolation)) >> il::InstToken::kOpcode.count;
}

// The control of a resource's declaration, and its operand that gives all four channels one return format.
inline u32 ResourceControl(u32 id, il::Dimension dimension) {
  return (il::dcl_resource::kId(id) | il::dcl_resource::kDimension(dimension)) >> il::InstToken::kOpcode.count;
}
inline IlWords Returning(il::ReturnFormat format) {
  u32 formats = 0;
  for (u32 c = 0; c < 4; ++c) formats |= il::dcl_resource::ReturnFormatOf(c)(format);
  return {formats};
}
// The control of a fetch from a resource, through a sampler where it samples.
inline u32 FetchControl(u32 resource, u32 sampler = 0) {
  return (il::texture::kResource(resource) | il::texture::kSampler(sampler)) >> il::InstToken::kOpcode.count;
}

// The builder of a vertex program that declares output 0 the position and the `outputs - 1` after it generic.
inline test::IlBuilder VertexProgramWithOutputs(u32 outputs) {
  test::IlBuilder builder(il::ShaderType::Vertex);
  for (u32 k = 0; k < outputs; ++k)
    builder.Add(Opcode::DclOutput, {Output(k)}, u32(k == 0 ? il::Usage::Position : il::Usage::Generic));
  return builder;
}

// Moves of temporaries `first` on to outputs 0 to `outputs - 1`, one each, to append to a program.
inline test::IlBuilder TempsToOutputs(u32 outputs, u32 first = 0) {
  test::IlBuilder moves;
  for (u32 k = 0; k < outputs; ++k) moves.Add(Opcode::Mov, {Output(k), Temp(first + k)});
  return moves;
}

// A pixel program that declares `inputs` interpolated inputs: o0 = v0 + v1 + ... ; o1 = v0 * v[last], which reads v0
// a second time in the same block. With `integer`, integer additions and o1 = v0 & v[last], which no ALU that flushes
// denormals computes otherwise than the interpreter.
inline std::vector<u32> SumOfInputs(u32 inputs, bool integer = false) {
  const u32 generic = (il::io::kUsage(il::Usage::Generic) | il::io::kInterpolation(il::Interpolation::Linear)) >>
                      il::InstToken::kOpcode.count;
  test::IlBuilder builder(il::ShaderType::Pixel);
  for (u32 k = 0; k < inputs; ++k)
    builder.Add(Opcode::DclInput, {IlOperand(il::RegType::Input, k, IlDst(0)[1])}, generic);
  builder.Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Generic));
  builder.Add(Opcode::DclOutput, {Output(1)}, u32(il::Usage::Generic));
  builder.Add(Opcode::Mov, {IlOperand(il::RegType::Temp, 0, IlDst(0)[1]), Input(0)});
  for (u32 k = 1; k < inputs; ++k)
    builder.Add(integer ? Opcode::IAdd : Opcode::Add,
                {IlOperand(il::RegType::Temp, 0, IlDst(0)[1]), Temp(0), Input(k)});
  builder.Add(Opcode::Mov, {Output(0), Temp(0)});
  builder.Add(integer ? Opcode::And : Opcode::Mul, {Output(1), Input(0), Input(inputs - 1)});
  return builder.Finish();
}

// ALU work, constant reads, a loop with a break, an if with an else, and two exports:
//
//   sum = cb0[0] * 3;  for (k = 0; k < (cb0[3].x & 7); ++k) sum += cb0[1] * float(k);
//   o1 = sum.x > cb0[2].y ? cb0[2] + cb0[2] : cb0[2] - sum;  o0 = sum;
// A value built one channel at a time, its channels swapped around on every trip of a loop and partly written
// again, and both results exported:
//
//   v = (cb0[0].x * cb0[1].y, cb0[0].y + cb0[1].x, cb0[1].z * cb0[0].w, cb0[2].x);
//   for (k = 0; k < (cb0[3].x & 7); ++k) { t = v.yxwz; v.xy = t.xy + cb0[1].xy; v.zw = t.wz; }
//   o0 = v;  o1 = v.wzyx + cb0[2];
inline std::vector<u32> ChainProgram() {
  constexpr u32 kWzyx = 0x0123, kWzzw = 0x3223;
  return VertexProgramWithOutputs(2)
      .Add(Opcode::Mul, {IlDst(0, il::kMaskX), Constant(0, kXxxx), Constant(1, kYyyy)})
      .Add(Opcode::Add, {IlDst(0, il::kMaskY), Constant(0, kYyyy), Constant(1, kXxxx)})
      .Add(Opcode::Mul, {IlDst(0, il::kMaskZ), Constant(1, kZzzz), Constant(0, 0x3333)})
      .Add(Opcode::Mov, {IlDst(0, il::kMaskW), Constant(2, kXxxx)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(1), Splat(7)})
      .Add(Opcode::And, {IlDst(1, il::kMaskX), Constant(3, kXxxx), Literal(1)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(2), Splat(0)})
      .Add(Opcode::Mov, {IlDst(1, il::kMaskY), Literal(2)})
      .Add(Opcode::Loop)
      .Add(Opcode::IGe, {IlDst(1, il::kMaskZ), Temp(1, kYyyy), Temp(1, kXxxx)})
      .Add(Opcode::BreakNonZero, {Temp(1, kZzzz)})
      .Add(Opcode::Mov, {IlDst(2), Temp(0, kYxwz)})
      .Add(Opcode::Add, {IlDst(0, il::kMaskX | il::kMaskY), Temp(2), Constant(1)})
      .Add(Opcode::Mov, {IlDst(0, il::kMaskZ | il::kMaskW), Temp(2, kWzzw)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(3), Splat(1)})
      .Add(Opcode::IAdd, {IlDst(1, il::kMaskY), Temp(1, kYyyy), Literal(3)})
      .Add(Opcode::EndLoop)
      .Add(Opcode::Mov, {Output(0), Temp(0)})
      .Add(Opcode::Add, {Output(1), Temp(0, kWzyx), Constant(2)})
      .Finish();
}

// A partial write whose previous value is read again afterwards, on the channel that it overwrote:
//
//   v = cb0[0] * cb0[1];  w = v;  w.x = cb0[2].x;  o1 = cb0[3].x != 0 ? v + v.xxxx : v;  o0 = w.
//
// With `elseExportsConstant` the else arm exports cb0[2] instead of v: a constant read that the phi after the if
// takes, and that w.x reads before it.
inline std::vector<u32> OverwrittenChannelProgram(bool elseExportsConstant = false) {
  return VertexProgramWithOutputs(2)
      .Add(Opcode::Mul, {IlDst(0), Constant(0), Constant(1)})
      .Add(Opcode::Mov, {IlDst(1), Temp(0)})
      .Add(Opcode::Mov, {IlDst(1, il::kMaskX), Constant(2, kXxxx)})
      .Add(Opcode::Mov, {IlDst(2, il::kMaskX), Constant(3, kXxxx)})
      .Add(Opcode::IfNonZero, {Temp(2, kXxxx)})
      .Add(Opcode::Add, {Output(1), Temp(0), Temp(0, kXxxx)})
      .Add(Opcode::Else)
      .Add(Opcode::Mov, {Output(1), elseExportsConstant ? Constant(2) : Temp(0)})
      .Add(Opcode::EndIf)
      .Add(Opcode::Mov, {Output(0), Temp(1)})
      .Finish();
}

// In one block, a partial write over a channel that is read again afterwards, by a reader that also reads the write:
//
//   v = cb0[0] * cb0[1];  w = v;  w.x = v.y * cb0[2].x;  o1 = v.xxxx + w.xxxx;  o0 = w.
inline std::vector<u32> LateReadOfAnOverwrittenChannel() {
  return VertexProgramWithOutputs(2)
      .Add(Opcode::Mul, {IlDst(0), Constant(0), Constant(1)})
      .Add(Opcode::Mov, {IlDst(1), Temp(0)})
      .Add(Opcode::Mul, {IlDst(1, il::kMaskX), Temp(0, kYyyy), Constant(2, kXxxx)})
      .Add(Opcode::Add, {Output(1), Temp(0, kXxxx), Temp(1, kXxxx)})
      .Add(Opcode::Mov, {Output(0), Temp(1)})
      .Finish();
}

// Each arm of an if exports a constant read and nothing else:
//
//   if (cb0[0].x) o0 = cb0[1]; else o0 = cb0[2].
inline std::vector<u32> ConstantChoiceProgram() {
  return VertexProgramWithOutputs(1)
      .Add(Opcode::IfNonZero, {Constant(0, kXxxx)})
      .Add(Opcode::Mov, {Output(0), Constant(1)})
      .Add(Opcode::Else)
      .Add(Opcode::Mov, {Output(0), Constant(2)})
      .Add(Opcode::EndIf)
      .Finish();
}

// An if whose arms only choose between values made before an if of real work, which the optimiser turns into
// selects; the work's result is read beside theirs. The selects test a value made before too, or a constant read in
// their own block. Integer work alone:
//
//   a = cb0[0] + cb0[1];  b = cb0[2] + cb0[1];  c = cb0[1].y & cb0[0].y;
//   if (cb0[3].x) w = cb0[3].y + cb0[2].y; else w = cb0[3].z ^ cb0[2].x;
//   if (c, or cb0[1].y) r = a; else r = b;
//   o0 = r + w;  o1 = w.
inline std::vector<u32> SelectOfEarlierValuesProgram(bool testsAConstant) {
  constexpr u32 kWwww = 0x3333;
  enum : u32 { kFirst, kSecond, kCondition, kWork, kChosen };
  return VertexProgramWithOutputs(2)
      .Add(Opcode::IAdd, {IlDst(kFirst), Constant(0), Constant(1)})
      .Add(Opcode::IAdd, {IlDst(kSecond), Constant(2), Constant(1)})
      .Add(Opcode::And, {IlDst(kCondition, il::kMaskX), Constant(1, kYyyy), Constant(0, kYyyy)})
      .Add(Opcode::IfNonZero, {Constant(3, kXxxx)})
      .Add(Opcode::IAdd, {IlDst(kWork), Constant(3, kYyyy), Constant(2)})
      .Add(Opcode::Else)
      .Add(Opcode::Xor, {IlDst(kWork), Constant(3, kZzzz), Constant(2, kWwww)})
      .Add(Opcode::EndIf)
      .Add(Opcode::IfNonZero, {testsAConstant ? Constant(1, kYyyy) : Temp(kCondition, kXxxx)})
      .Add(Opcode::Mov, {IlDst(kChosen), Temp(kFirst)})
      .Add(Opcode::Else)
      .Add(Opcode::Mov, {IlDst(kChosen), Temp(kSecond)})
      .Add(Opcode::EndIf)
      .Add(Opcode::IAdd, {Output(0), Temp(kChosen), Temp(kWork)})
      .Add(Opcode::Mov, {Output(1), Temp(kWork)})
      .Finish();
}

// A constant read before an if and read only in its arms, twice in one of them. Integer work alone, so that no result
// is a denormal, which these ALUs flush and the interpreter keeps:
//
//   c = cb0[1];  s = cb0[0] + cb0[3];
//   if (s.y >= cb0[2].x) { t = s + c.yxwz; o0 = t + c; } else { o0 = s ^ c.x; }
//   o1 = s.
inline std::vector<u32> ConstantReadInBothArmsProgram() {
  enum : u32 { kConstant, kSum, kAbove, kThen };
  return VertexProgramWithOutputs(2)
      .Add(Opcode::Mov, {IlDst(kConstant), Constant(1)})
      .Add(Opcode::IAdd, {IlDst(kSum), Constant(0), Constant(3)})
      .Add(Opcode::IGe, {IlDst(kAbove), Temp(kSum, kYyyy), Constant(2, kXxxx)})
      .Add(Opcode::IfNonZero, {Temp(kAbove, kXxxx)})
      .Add(Opcode::IAdd, {IlDst(kThen), Temp(kSum), Temp(kConstant, kYxwz)})
      .Add(Opcode::IAdd, {Output(0), Temp(kThen), Temp(kConstant)})
      .Add(Opcode::Else)
      .Add(Opcode::Xor, {Output(0), Temp(kSum), Temp(kConstant, kXxxx)})
      .Add(Opcode::EndIf)
      .Add(Opcode::Mov, {Output(1), Temp(kSum)})
      .Finish();
}

//   sum = cb0[0] * 3;  n = cb0[3].x & 7;
//   for (k = 0; k < n; ++k) { sum += cb0[1] * float(k); }
//   o1 = cb0[2].y < sum.x ? cb0[2] + cb0[2] : cb0[2] - sum;  o0 = sum.
//
// With `secondSum`, a second sum (cb0[2] * 3, plus cb0[2] * float(k) on each trip) goes round the loop beside the
// first, and o0 = sum + the second: three registers of values live across the loop, more than two registers hold
// however the values of one channel share them.
inline std::vector<u32> FlowProgram(bool secondSum = false) {
  enum : u32 { kSecondSum = 3 };
  test::IlBuilder builder = VertexProgramWithOutputs(2);
  builder.Add(Opcode::DclLiteral, {DeclaredLiteral(0), Splat(0x40400000)})
      .Add(Opcode::Mul, {IlDst(0), Constant(0), Literal(0)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(1), Splat(7)})
      .Add(Opcode::And, {IlDst(1, il::kMaskX), Constant(3, kXxxx), Literal(1)})
      .Add(Opcode::Mov, {IlDst(2), Temp(0)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(2), Splat(0)})
      .Add(Opcode::Mov, {IlDst(1, il::kMaskY), Literal(2)});
  if (secondSum) builder.Add(Opcode::Mul, {IlDst(kSecondSum), Constant(2), Literal(0)});
  builder.Add(Opcode::Loop)
      .Add(Opcode::IGe, {IlDst(1, il::kMaskZ), Temp(1, kYyyy), Temp(1, kXxxx)})
      .Add(Opcode::BreakNonZero, {Temp(1, kZzzz)})
      .Add(Opcode::IToF, {IlDst(1, il::kMaskZ), Temp(1, kYyyy)})
      .Add(Opcode::Mad, {IlDst(2), Constant(1), Temp(1, kZzzz), Temp(2)});
  if (secondSum) builder.Add(Opcode::Mad, {IlDst(kSecondSum), Constant(2), Temp(1, kZzzz), Temp(kSecondSum)});
  builder.Add(Opcode::DclLiteral, {DeclaredLiteral(3), Splat(1)})
      .Add(Opcode::IAdd, {IlDst(1, il::kMaskY), Temp(1, kYyyy), Literal(3)})
      .Add(Opcode::EndLoop)
      .Add(Opcode::Lt, {IlDst(0, il::kMaskX), Constant(2, kYyyy), Temp(2, kXxxx)})
      .Add(Opcode::IfNonZero, {Temp(0, kXxxx)})
      .Add(Opcode::Add, {Output(1), Constant(2), Constant(2)})
      .Add(Opcode::Else)
      .Add(Opcode::Add, {Output(1), Temp(2, kXyzw | il::SrcModifier::kNegateAll), Constant(2)})
      .Add(Opcode::EndIf);
  if (secondSum) return builder.Add(Opcode::Add, {Output(0), Temp(2), Temp(kSecondSum)}).Finish();
  return builder.Add(Opcode::Mov, {Output(0), Temp(2)}).Finish();
}

// The outputs and literals of the nested loop programs: l0 = 3.0, l1 = 7, l2 = 0, l3 = 1, l4 = 2, l5 = 1.0.
inline test::IlBuilder NestedFlowDeclarations() {
  test::IlBuilder builder = VertexProgramWithOutputs(2);
  builder.Add(Opcode::DclLiteral, {DeclaredLiteral(0), Splat(0x40400000)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(1), Splat(7)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(2), Splat(0)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(3), Splat(1)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(4), Splat(2)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(5), Splat(0x3F800000)});
  return builder;
}

// Ifs and loops inside one another, with a conditional continue, a break, an else arm holding a counted loop and
// work after each construct:
//
//   sum = cb0[0] * 3;  n = cb0[3].x & 7;
//   for (k = 0; k < n;) {
//     ++k;
//     if (k & 1) { sum += cb0[1]; if (cb0[2].x < sum.y) { sum *= cb0[2].y; continue; } sum += 1; }
//     else { for (j = 0; j < 2; ++j) sum += cb0[1].w; }
//     sum = sum.w + 1;
//   }
//   o0 = sum;  o1 = k.
inline std::vector<u32> NestedFlowProgram() {
  enum : u32 { kSum, kCount, kTrip, kInnerTrip, kLeave, kOdd, kAbove, kInnerLeave };
  return NestedFlowDeclarations()
      .Add(Opcode::Mul, {IlDst(kSum), Constant(0), Literal(0)})
      .Add(Opcode::And, {IlDst(kCount), Constant(3, kXxxx), Literal(1)})
      .Add(Opcode::Mov, {IlDst(kTrip), Literal(2)})
      .Add(Opcode::Loop)
      .Add(Opcode::IGe, {IlDst(kLeave), Temp(kTrip), Temp(kCount)})
      .Add(Opcode::BreakNonZero, {Temp(kLeave, kXxxx)})
      .Add(Opcode::IAdd, {IlDst(kTrip), Temp(kTrip), Literal(3)})
      .Add(Opcode::And, {IlDst(kOdd), Temp(kTrip), Literal(3)})
      .Add(Opcode::IfNonZero, {Temp(kOdd, kXxxx)})
      .Add(Opcode::Add, {IlDst(kSum), Temp(kSum), Constant(1)})
      .Add(Opcode::Lt, {IlDst(kAbove), Constant(2, kXxxx), Temp(kSum, kYyyy)})
      .Add(Opcode::IfNonZero, {Temp(kAbove, kXxxx)})
      .Add(Opcode::Mul, {IlDst(kSum), Temp(kSum), Constant(2, kYyyy)})
      .Add(Opcode::Continue)
      .Add(Opcode::EndIf)
      .Add(Opcode::Add, {IlDst(kSum), Temp(kSum), Literal(5)})
      .Add(Opcode::Else)
      .Add(Opcode::Mov, {IlDst(kInnerTrip), Literal(2)})
      .Add(Opcode::Loop)
      .Add(Opcode::IGe, {IlDst(kInnerLeave), Temp(kInnerTrip), Literal(4)})
      .Add(Opcode::BreakNonZero, {Temp(kInnerLeave, kXxxx)})
      .Add(Opcode::Add, {IlDst(kSum), Temp(kSum), Constant(1, kWwww)})
      .Add(Opcode::IAdd, {IlDst(kInnerTrip), Temp(kInnerTrip), Literal(3)})
      .Add(Opcode::EndLoop)
      .Add(Opcode::EndIf)
      .Add(Opcode::Add, {IlDst(kSum), Temp(kSum, kWwww), Literal(5)})
      .Add(Opcode::EndLoop)
      .Add(Opcode::Mov, {Output(0), Temp(kSum)})
      .Add(Opcode::Mov, {Output(1), Temp(kTrip)})
      .Finish();
}

// The nested program with single channels written: the count and the trip share one register, and the sum is
// written one channel at a time in the arms, so partial writes keep channels across ifs and loops:
//
//   sum = cb0[0] * 3;  r.x = cb0[3].x & 7;  r.y = 0;
//   for (;;) {
//     if (r.y >= r.x) break;
//     ++r.y;
//     if (r.y & 1) { sum += cb0[1]; if (cb0[2].x < sum.y) { sum.x *= cb0[2].y; continue; } sum.y += 1; }
//     else { for (j = 0; j < 2; ++j) sum.z += cb0[1].w; }
//     sum = sum.w + 1;
//   }
//   o0 = sum;  o1 = r.y.
inline std::vector<u32> NestedChannelWritesProgram() {
  enum : u32 { kSum, kLoop, kLeave, kOdd, kAbove, kInnerTrip, kInnerLeave };
  return NestedFlowDeclarations()
      .Add(Opcode::Mul, {IlDst(kSum), Constant(0), Literal(0)})
      .Add(Opcode::And, {IlDst(kLoop, il::kMaskX), Constant(3, kXxxx), Literal(1)})
      .Add(Opcode::Mov, {IlDst(kLoop, il::kMaskY), Literal(2)})
      .Add(Opcode::Loop)
      .Add(Opcode::IGe, {IlDst(kLeave), Temp(kLoop, kYyyy), Temp(kLoop, kXxxx)})
      .Add(Opcode::BreakNonZero, {Temp(kLeave, kXxxx)})
      .Add(Opcode::IAdd, {IlDst(kLoop, il::kMaskY), Temp(kLoop), Literal(3)})
      .Add(Opcode::And, {IlDst(kOdd), Temp(kLoop, kYyyy), Literal(3)})
      .Add(Opcode::IfNonZero, {Temp(kOdd, kXxxx)})
      .Add(Opcode::Add, {IlDst(kSum), Temp(kSum), Constant(1)})
      .Add(Opcode::Lt, {IlDst(kAbove), Constant(2, kXxxx), Temp(kSum, kYyyy)})
      .Add(Opcode::IfNonZero, {Temp(kAbove, kXxxx)})
      .Add(Opcode::Mul, {IlDst(kSum, il::kMaskX), Temp(kSum), Constant(2, kYyyy)})
      .Add(Opcode::Continue)
      .Add(Opcode::EndIf)
      .Add(Opcode::Add, {IlDst(kSum, il::kMaskY), Temp(kSum), Literal(5)})
      .Add(Opcode::Else)
      .Add(Opcode::Mov, {IlDst(kInnerTrip), Literal(2)})
      .Add(Opcode::Loop)
      .Add(Opcode::IGe, {IlDst(kInnerLeave), Temp(kInnerTrip), Literal(4)})
      .Add(Opcode::BreakNonZero, {Temp(kInnerLeave, kXxxx)})
      .Add(Opcode::Add, {IlDst(kSum, il::kMaskZ), Temp(kSum), Constant(1, kWwww)})
      .Add(Opcode::IAdd, {IlDst(kInnerTrip), Temp(kInnerTrip), Literal(3)})
      .Add(Opcode::EndLoop)
      .Add(Opcode::EndIf)
      .Add(Opcode::Add, {IlDst(kSum), Temp(kSum, kWwww), Literal(5)})
      .Add(Opcode::EndLoop)
      .Add(Opcode::Mov, {Output(0), Temp(kSum)})
      .Add(Opcode::Mov, {Output(1), Temp(kLoop, kYyyy)})
      .Finish();
}

// A subroutine called, through another, from inside an if and outside it, and a switch on a constant:
//
//   sum = cb0[0] * 3;  n = cb0[3].x & 3;
//   if (n) g();  g();
//   switch (n) { case 1: sum += cb0[1]; break; case 2: sum *= cb0[2]; break; default: sum = -sum; }
//   o0 = sum;  o1 = n;
//   g() { f(); }
//   f() { sum += cb0[1]; if (sum.x < cb0[2].x) sum *= 2; }
inline std::vector<u32> CallsAndSwitchProgram() {
  constexpr u32 kSubroutine = 1, kWrapper = 2;
  enum : u32 { kSum, kCount, kBelow };
  return VertexProgramWithOutputs(2)
      .Add(Opcode::DclLiteral, {DeclaredLiteral(0), Splat(0x40400000)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(1), Splat(3)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(2), Splat(0x40000000)})
      .Add(Opcode::Mul, {IlDst(kSum), Constant(0), Literal(0)})
      .Add(Opcode::And, {IlDst(kCount), Constant(3, kXxxx), Literal(1)})
      .Add(Opcode::IfNonZero, {Temp(kCount, kXxxx)})
      .Add(Opcode::Call, {IlWords{kWrapper}})
      .Add(Opcode::EndIf)
      .Add(Opcode::Call, {IlWords{kWrapper}})
      .Add(Opcode::Switch, {Temp(kCount, kXxxx)})
      .Add(Opcode::Case, {IlWords{1}})
      .Add(Opcode::Add, {IlDst(kSum), Temp(kSum), Constant(1)})
      .Add(Opcode::Break)
      .Add(Opcode::Case, {IlWords{2}})
      .Add(Opcode::Mul, {IlDst(kSum), Temp(kSum), Constant(2)})
      .Add(Opcode::Break)
      .Add(Opcode::Default)
      .Add(Opcode::Mov, {IlDst(kSum), Temp(kSum, kXyzw | il::SrcModifier::kNegateAll)})
      .Add(Opcode::Break)
      .Add(Opcode::EndSwitch)
      .Add(Opcode::Mov, {Output(0), Temp(kSum)})
      .Add(Opcode::Mov, {Output(1), Temp(kCount)})
      .Add(Opcode::EndMain)
      .Add(Opcode::Label, {IlWords{kWrapper}})
      .Add(Opcode::Call, {IlWords{kSubroutine}})
      .Add(Opcode::EndSubroutine)
      .Add(Opcode::Label, {IlWords{kSubroutine}})
      .Add(Opcode::Add, {IlDst(kSum), Temp(kSum), Constant(1)})
      .Add(Opcode::Lt, {IlDst(kBelow), Temp(kSum, kXxxx), Constant(2, kXxxx)})
      .Add(Opcode::IfNonZero, {Temp(kBelow, kXxxx)})
      .Add(Opcode::Mul, {IlDst(kSum), Temp(kSum), Literal(2)})
      .Add(Opcode::EndIf)
      .Add(Opcode::EndSubroutine)
      .Finish();
}

// Colour exports to targets 0, 1 and 2 with one mask, which may leave as one, and one to target 3 with another mask:
// Integer work only, as these ALUs flush denormal results, which the interpreter does not model:
//   o0 = cb0[0] + cb0[1];  o1 = cb0[1] & cb0[2];  o2 = cb0[2] + cb0[3];  o3.xy = cb0[3] + cb0[3].
inline std::vector<u32> ColourProgram() {
  test::IlBuilder program(il::ShaderType::Pixel);
  for (u32 target = 0; target < 4; ++target) program.Add(Opcode::DclOutput, {Output(target)}, u32(il::Usage::Color));
  return program.Add(Opcode::IAdd, {Output(0), Constant(0), Constant(1)})
      .Add(Opcode::And, {Output(1), Constant(1), Constant(2)})
      .Add(Opcode::IAdd, {Output(2), Constant(2), Constant(3)})
      .Add(Opcode::IAdd,
           {IlOperand(il::RegType::Output, 3, IlDst(0, il::kMaskX | il::kMaskY)[1]), Constant(3), Constant(3)})
      .Finish();
}

// o[t] = cb0[t] + cb0[t + 1] for each target t of `targets`, all with one mask.
inline std::vector<u32> ColourProgramOf(std::initializer_list<u32> targets) {
  test::IlBuilder program(il::ShaderType::Pixel);
  for (const u32 target : targets) program.Add(Opcode::DclOutput, {Output(target)}, u32(il::Usage::Color));
  for (const u32 target : targets) program.Add(Opcode::IAdd, {Output(target), Constant(target), Constant(target + 1)});
  return program.Finish();
}

// Two reads of clock `clock` (0 the wave's clock, 1 the real time), its low half in x and its high half in y:
//   o0.xy = clock;  o1 = cb0[0];  o2.xy = clock.
inline std::vector<u32> ClockProgram(u32 clock) {
  test::IlBuilder program(il::ShaderType::Pixel);
  for (u32 target = 0; target < 3; ++target) program.Add(Opcode::DclOutput, {Output(target)}, u32(il::Usage::Color));
  return program.Add(Opcode::Mov, {Output(0), IlOperand(il::RegType::CycleCounter, clock, kXyyy)})
      .Add(Opcode::Mov, {Output(1), Constant(0)})
      .Add(Opcode::Mov, {Output(2), IlOperand(il::RegType::CycleCounter, clock, kXyyy)})
      .Finish();
}

// The view of the programs that store to memory: structured, with elements of four dwords, as the earlier
// generations' memory keeps them. A structured address is an element in x and a byte inside it in y.
inline constexpr u32 kElementBytes = 16;
// Byte 0 of the element that literal `number` holds in channel `element`, whose channel `zero` holds 0.
inline IlWords ElementAt(u32 number, u32 element, u32 zero) { return Literal(number, element | zero << 4); }

// Stores of whole values to global memory at the declared offsets 0, 4, 8, 12, 16 and 20, and two halves of one
// value to offset 24, x y and then z w, each half swizzled on its way:
//   m[0] = cb0[0] + cb0[1];  m[4] = cb0[1] & cb0[2];  m[8] = cb0[2] + cb0[3];  m[12] = cb0[3] ^ cb0[0];
//   m[16] = cb0[0] | cb0[2];  m[20] = cb0[1] + cb0[3];  m[24].xy = cb0[4].yx;  m[24].zw = cb0[5].wz;  o0 = cb0[0].
// The offsets count the elements of a structured view of four dwords, or with `raw` the dwords of a raw view, where
// each value fills the four dwords from its offset on, side by side with the next.
inline std::vector<u32> MemoryProgram(bool raw = false) {
  const auto memory = [](u32 mask) { return IlOperand(il::RegType::Memory, 0, IlDst(0, mask)[1]); };
  constexpr u32 kYxyx = 0x0101, kWzwz = 0x2323;
  constexpr u32 kXy = il::kMaskX | il::kMaskY, kZw = il::kMaskZ | il::kMaskW, kAll = kXy | kZw;
  // A raw view's address is the byte of the place's first dword, in x.
  const auto place = [raw](u32 number, u32 element, u32 zero) {
    return raw ? Literal(number, element * 0x1111) : ElementAt(number, element, zero);
  };
  const u32 unit = raw ? u32(sizeof(u32)) : 1;
  const Opcode store = raw ? Opcode::UavRawStore : Opcode::UavStructuredStore;
  test::IlBuilder builder = VertexProgramWithOutputs(1);
  if (raw) {
    builder.Add(Opcode::DclUavRaw, {}, 0);
  } else {
    builder.Add(Opcode::DclUavStructured, {{kElementBytes}}, 0);
  }
  return builder.Add(Opcode::DclLiteral, {DeclaredLiteral(0), {0, 4 * unit, 8 * unit, 12 * unit}})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(1), {16 * unit, 20 * unit, 24 * unit, 0}})
      .Add(Opcode::IAdd, {IlDst(0), Constant(0), Constant(1)})
      .Add(Opcode::And, {IlDst(1), Constant(1), Constant(2)})
      .Add(Opcode::IAdd, {IlDst(2), Constant(2), Constant(3)})
      .Add(Opcode::Xor, {IlDst(3), Constant(3), Constant(0)})
      .Add(Opcode::Or, {IlDst(4), Constant(0), Constant(2)})
      .Add(Opcode::IAdd, {IlDst(5), Constant(1), Constant(3)})
      .Add(store, {memory(kAll), place(0, kX, kX), Temp(0)}, 0)
      .Add(store, {memory(kAll), place(0, kY, kX), Temp(1)}, 0)
      .Add(store, {memory(kAll), place(0, kZ, kX), Temp(2)}, 0)
      .Add(store, {memory(kAll), place(0, kW, kX), Temp(3)}, 0)
      .Add(store, {memory(kAll), place(1, kX, kW), Temp(4)}, 0)
      .Add(store, {memory(kAll), place(1, kY, kW), Temp(5)}, 0)
      .Add(store, {memory(kXy), place(1, kZ, kW), Constant(4, kYxyx)}, 0)
      .Add(store, {memory(kZw), place(1, kZ, kW), Constant(5, kWzwz)}, 0)
      .Add(Opcode::Mov, {Output(0), Constant(0)})
      .Finish();
}

// Stores and loads of global memory at addresses that lie in other channels than x of their register, whose x is
// never one of them:
//
//   a = (cb0[0] & 7) + (8, 0, 0, 16);  a.x = 0;  m[k] = cb0[k] for k = 0 .. 7;  m[a.w] = cb0[1];
//   o0 = m[a.y] + m[a.z].
inline std::vector<u32> AddressesBesideChannelXProgram() {
  const IlWords memory = IlOperand(il::RegType::Memory, 0, IlDst(0)[1]);
  test::IlBuilder builder = VertexProgramWithOutputs(1);
  builder.Add(Opcode::DclUavStructured, {{kElementBytes}}, 0)
      .Add(Opcode::DclLiteral, {DeclaredLiteral(0), Splat(7)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(1), {8, 0, 0, 16}})
      .Add(Opcode::And, {IlDst(0), Constant(0), Literal(0)})
      .Add(Opcode::IAdd, {IlDst(0), Temp(0), Literal(1)})
      // The byte in each address's element: x, which no address takes.
      .Add(Opcode::Mov, {IlDst(0, il::kMaskX), Literal(1, kYyyy)});
  for (u32 k = 0; k < 8; ++k) {
    builder.Add(Opcode::DclLiteral, {DeclaredLiteral(2 + k), {k, 0, 0, 0}})
        .Add(Opcode::UavStructuredStore, {memory, ElementAt(2 + k, kX, kY), Constant(k)}, 0);
  }
  return builder.Add(Opcode::UavStructuredStore, {memory, Temp(0, kW), Constant(1)}, 0)
      .Add(Opcode::UavStructuredLoad, {IlDst(1), Temp(0, kY)}, 0)
      .Add(Opcode::UavStructuredLoad, {IlDst(2), Temp(0, kZ)}, 0)
      .Add(Opcode::IAdd, {Output(0), Temp(1), Temp(2)})
      .Finish();
}

// Two buffer addresses that share their x, one sum, and set y each alone, as a vertex program's two reads of one
// vertex do: value numbering leaves two writes of y that keep x of one value, which their own group computes, and
// both are read at the end. Two sums carried round a loop before them stay live across them, to the export, more than
// two registers hold beside the addresses:
//
//   acc = cb0[0] * 3;  acc2 = cb0[2] * 3;
//   for (k = 0; k < (cb0[3].x & 7); ++k) { acc += cb0[1] * float(k);  acc2 += cb0[2] * float(k); }
//   for (j = 0; j < 2; ++j) { a.x = cb0[0].x + cb0[1].x;  a.y = 16 * j;  b[j] = a; }
//   m[4 * j].xy = b[j].xy for each j;  o0 = acc + acc2.
inline std::vector<u32> KeptChannelsOfOneSumProgram() {
  const IlWords memory = IlOperand(il::RegType::Memory, 0, IlDst(0, il::kMaskX | il::kMaskY)[1]);
  enum : u32 { kAddress, kCount, kSum, kSecondSum, kFirstAddress };
  constexpr u32 kAddresses = 2;
  constexpr u32 kSelectors[kAddresses] = {kXxxx, kYyyy};
  test::IlBuilder builder = VertexProgramWithOutputs(1);
  builder.Add(Opcode::DclUavStructured, {{kElementBytes}}, 0)
      .Add(Opcode::DclLiteral, {DeclaredLiteral(0), {0, 4, 0, 0}})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(1), {0, 16, 0, 0}})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(2), {0x40400000, 7, 1, 0}})
      .Add(Opcode::Mul, {IlDst(kSum), Constant(0), Literal(2, kXxxx)})
      .Add(Opcode::Mul, {IlDst(kSecondSum), Constant(2), Literal(2, kXxxx)})
      .Add(Opcode::And, {IlDst(kCount, il::kMaskX), Constant(3, kXxxx), Literal(2, kYyyy)})
      .Add(Opcode::Mov, {IlDst(kCount, il::kMaskY), Literal(0, kXxxx)})
      .Add(Opcode::Loop)
      .Add(Opcode::IGe, {IlDst(kCount, il::kMaskZ), Temp(kCount, kYyyy), Temp(kCount, kXxxx)})
      .Add(Opcode::BreakNonZero, {Temp(kCount, kZzzz)})
      .Add(Opcode::IToF, {IlDst(kCount, il::kMaskZ), Temp(kCount, kYyyy)})
      .Add(Opcode::Mad, {IlDst(kSum), Constant(1), Temp(kCount, kZzzz), Temp(kSum)})
      .Add(Opcode::Mad, {IlDst(kSecondSum), Constant(2), Temp(kCount, kZzzz), Temp(kSecondSum)})
      .Add(Opcode::IAdd, {IlDst(kCount, il::kMaskY), Temp(kCount, kYyyy), Literal(2, kZzzz)})
      .Add(Opcode::EndLoop);
  for (u32 j = 0; j < kAddresses; ++j) {
    builder.Add(Opcode::IAdd, {IlDst(kAddress, il::kMaskX), Constant(0, kXxxx), Constant(1, kXxxx)})
        .Add(Opcode::Mov, {IlDst(kAddress, il::kMaskY), Literal(1, kSelectors[j])})
        .Add(Opcode::Mov, {IlDst(kFirstAddress + j), Temp(kAddress)});
  }
  for (u32 j = 0; j < kAddresses; ++j) {
    builder.Add(Opcode::UavStructuredStore, {memory, ElementAt(0, j, kZ), Temp(kFirstAddress + j)}, 0);
  }
  return builder.Add(Opcode::Add, {Output(0), Temp(kSum), Temp(kSecondSum)}).Finish();
}

// A pixel program that reads the sample index in y of the register whose x is an interpolated input: each alone, and
// both in one read.
//
//   o0 = v0.x;  o1 = v0.y;  o2 = v0.xyxy.
inline std::vector<u32> SampleIndexBesideAnInputProgram() {
  return test::IlBuilder(il::ShaderType::Pixel)
      .Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 0, IlDst(0, il::kMaskX)[1])},
           InputControl(il::Usage::Generic, il::Interpolation::Linear))
      .Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 0, IlDst(0, il::kMaskY)[1])},
           InputControl(il::Usage::SampleIndex, il::Interpolation::Constant))
      .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Generic))
      .Add(Opcode::DclOutput, {Output(1)}, u32(il::Usage::Generic))
      .Add(Opcode::DclOutput, {Output(2)}, u32(il::Usage::Generic))
      .Add(Opcode::Mov, {Output(0), Input(0, kXxxx)})
      .Add(Opcode::Mov, {Output(1), Input(0, kYyyy)})
      .Add(Opcode::Mov, {Output(2), Input(0, kXyxy)})
      .Finish();
}

// A pixel program that reads the values the hardware writes itself: the face, the position and the sample index.
//
//   o0 = v0.x;  o1 = v1;  o2 = v2.x.
inline std::vector<u32> HardwareValuesProgram() {
  return test::IlBuilder(il::ShaderType::Pixel)
      .Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 0, IlDst(0, il::kMaskX)[1])},
           InputControl(il::Usage::IsFrontFace, il::Interpolation::Constant))
      .Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 1, IlDst(0, il::kMaskAll)[1])},
           InputControl(il::Usage::Position, il::Interpolation::NoPerspective))
      .Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 2, IlDst(0, il::kMaskX)[1])},
           InputControl(il::Usage::SampleIndex, il::Interpolation::Constant))
      .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Generic))
      .Add(Opcode::DclOutput, {Output(1)}, u32(il::Usage::Generic))
      .Add(Opcode::DclOutput, {Output(2)}, u32(il::Usage::Generic))
      .Add(Opcode::Mov, {Output(0), Input(0, kXxxx)})
      .Add(Opcode::Mov, {Output(1), Input(1)})
      .Add(Opcode::Mov, {Output(2), Input(2, kXxxx)})
      .Finish();
}

// A pixel program that writes one colour:  o0 = cb0[0] + cb0[1].
inline std::vector<u32> ColourSumProgram() {
  return test::IlBuilder(il::ShaderType::Pixel)
      .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Color))
      .Add(Opcode::Add, {Output(0), Constant(0), Constant(1)})
      .Finish();
}

// A pixel program that reads the rasterizer's count of samples and the position of the sample that cb0[0].x names:
//
//   o0 = float(count);  o1 = position(cb0[0].x & 7).
inline std::vector<u32> RasterizerSamplesProgram() {
  const u32 rasterizer = il::query::kRasterizer(1) >> il::InstToken::kOpcode.count;
  return test::IlBuilder(il::ShaderType::Pixel)
      .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Color))
      .Add(Opcode::DclOutput, {Output(1)}, u32(il::Usage::Color))
      .Add(Opcode::DclLiteral, {DeclaredLiteral(0), Splat(7)})
      .Add(Opcode::And, {IlDst(0, il::kMaskX), Constant(0, kXxxx), Literal(0, kXxxx)})
      .Add(Opcode::SampleInfo, {IlDst(1)}, rasterizer)
      .Add(Opcode::SamplePos, {IlDst(2), Temp(0, kXxxx)}, rasterizer)
      .Append(TempsToOutputs(2, 1))
      .Finish();
}

// A vertex program that exports the sizes of a raw buffer and of a structured one, whose elements are 8 bytes:
//
//   o0 = (size(t0), size(t1), 0, 0).
//
// Named by number, or, as the driver's translator names every resource, through a range of its own at index 0. There
// t1 is a typed buffer, whose descriptor counts its elements: without the optimiser a structured size's division
// stays a reciprocal, which the interpreter does not model.
enum class QueryForm { ByNumber, ThroughRange };
constexpr u32 kBufferSizesStrideBytes = 8;
inline std::vector<u32> BufferSizesProgram(QueryForm form = QueryForm::ByNumber) {
  const bool throughRange = form == QueryForm::ThroughRange;
  test::IlBuilder builder = VertexProgramWithOutputs(1);
  builder.Add(Opcode::DclResourceRaw, {}, 0);
  if (throughRange) builder.Add(Opcode::DclResource, {{0}}, ResourceControl(1, il::Dimension::Buffer));
  if (!throughRange) builder.Add(Opcode::DclResourceStructured, {{kBufferSizesStrideBytes}}, 1);
  builder.Add(Opcode::DclLiteral, {DeclaredLiteral(0), Splat(0)});
  for (const auto& [resource, mask] : {std::pair{0u, il::kMaskX}, {1u, il::kMaskY}}) {
    const u32 control =
        (il::query::kResource(resource) | il::query::kUnsignedSize(1) | il::query::kBound(throughRange)) >>
        il::InstToken::kOpcode.count;
    if (throughRange) builder.Add(Opcode::BufInfo, {IlDst(0, mask), Literal(0), Literal(0)}, control);
    if (!throughRange) builder.Add(Opcode::BufInfo, {IlDst(0, mask)}, control);
  }
  return builder.Add(Opcode::Mov, {IlDst(0, il::kMaskZ | il::kMaskW), Literal(0)})
      .Add(Opcode::Mov, {Output(0), Temp(0)})
      .Finish();
}

// Unsigned remainders, one by a divisor of zero now and then, and conversions of floats to unsigned integers, plain
// ones and those that saturate:
//
//   o0 = (cb0[2] % (cb0[1] & 7)) ^ (cb0[3] % 10);  o1 = ftou(cb0[0]) + ftou(utof(cb0[1] & 0xFFFF) * 0.5).
inline std::vector<u32> RemaindersAndUnsignedConversionsProgram() {
  enum : u32 { kDivisor, kFirst, kSecond, kSaturated, kHalved };
  return VertexProgramWithOutputs(2)
      .Add(Opcode::DclLiteral, {DeclaredLiteral(0), Splat(7)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(1), Splat(10)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(2), Splat(0xFFFF)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(3), Splat(0x3F000000)})
      .Add(Opcode::And, {IlDst(kDivisor), Constant(1), Literal(0)})
      .Add(Opcode::UMod, {IlDst(kFirst), Constant(2), Temp(kDivisor)})
      .Add(Opcode::UMod, {IlDst(kSecond), Constant(3), Literal(1)})
      .Add(Opcode::Xor, {Output(0), Temp(kFirst), Temp(kSecond)})
      .Add(Opcode::FToU, {IlDst(kSaturated), Constant(0)})
      .Add(Opcode::And, {IlDst(kHalved), Constant(1), Literal(2)})
      .Add(Opcode::UToF, {IlDst(kHalved), Temp(kHalved)})
      .Add(Opcode::Mul, {IlDst(kHalved), Temp(kHalved), Literal(3)})
      .Add(Opcode::FToU, {IlDst(kHalved), Temp(kHalved)})
      .Add(Opcode::IAdd, {Output(1), Temp(kSaturated), Temp(kHalved)})
      .Finish();
}

// The carry of a sum, the borrow of a difference and the high half of a product, each on every channel, and the low
// half beside the sum: o0 = carry(cb0[0] + cb0[1]); o1 = borrow(cb0[0] - cb0[1]); o2 = high(cb0[0] * cb0[1]);
// o3 = (cb0[0] * cb0[1]) ^ (cb0[0] + cb0[1]).
inline std::vector<u32> CarriesBorrowsAndHighProductsProgram() {
  enum : u32 { kProduct, kSum };
  return VertexProgramWithOutputs(4)
      .Add(Opcode::UAddCarry, {Output(0), Constant(0), Constant(1)})
      .Add(Opcode::USubBorrow, {Output(1), Constant(0), Constant(1)})
      .Add(Opcode::UMulHigh, {Output(2), Constant(0), Constant(1)})
      .Add(Opcode::UMul, {IlDst(kProduct), Constant(0), Constant(1)})
      .Add(Opcode::IAdd, {IlDst(kSum), Constant(0), Constant(1)})
      .Add(Opcode::Xor, {Output(3), Temp(kProduct), Temp(kSum)})
      .Finish();
}

// The quotients, the bit-field operations and the half-to-float conversion, each on every channel:
//   o0 = cb0[0] / (cb0[1] & 7) (unsigned);
//   o1 = ubfe(cb0[0], offset cb0[2], width cb0[1]) ^ ibfe(cb0[1], cb0[0], cb0[2]);
//   o2 = bitselect(cb0[0], cb0[1], cb0[2]);  o3 = (cb0[0].xy / cb0[1].xy, half-to-float(cb0[2].zw & 0x7BFF)),
// the mask keeping every half finite.
inline std::vector<u32> QuotientsFieldsAndHalvesProgram() {
  enum : u32 { kDivisor, kQuotient, kUnsignedField, kSignedField, kMixed, kHalves };
  constexpr u32 kFloatDivide = 2;  // the division whose divisor of zero gives an infinity
  return VertexProgramWithOutputs(4)
      .Add(Opcode::DclLiteral, {DeclaredLiteral(0), Splat(7)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(1), Splat(0x7BFF)})
      .Add(Opcode::And, {IlDst(kDivisor), Constant(1), Literal(0)})
      .Add(Opcode::UDiv, {IlDst(kQuotient), Constant(0), Temp(kDivisor)})
      .Add(Opcode::Mov, {Output(0), Temp(kQuotient)})
      .Add(Opcode::UBfe, {IlDst(kUnsignedField), Constant(1), Constant(2), Constant(0)})
      .Add(Opcode::IBfe, {IlDst(kSignedField), Constant(2), Constant(0), Constant(1)})
      .Add(Opcode::Xor, {Output(1), Temp(kUnsignedField), Temp(kSignedField)})
      .Add(Opcode::BitSelect, {Output(2), Constant(0), Constant(1), Constant(2)})
      .Add(Opcode::Div, {IlDst(kMixed, il::kMaskX | il::kMaskY), Constant(0), Constant(1)}, kFloatDivide)
      .Add(Opcode::And, {IlDst(kHalves), Constant(2), Literal(1)})
      .Add(Opcode::F16ToF32, {IlDst(kMixed, il::kMaskZ | il::kMaskW), Temp(kHalves)})
      .Add(Opcode::Mov, {Output(3), Temp(kMixed)})
      .Finish();
}

// Floats widened to doubles, in either pair of channels of one register: d = (double(cb0[0].y), double(cb0[1].w));
// o0 = d; o1 = d.xxzz - d.yyww in integers, the low half less the high half, which tells one half from the other.
inline std::vector<u32> DoublesOfFloatsProgram() {
  return VertexProgramWithOutputs(2)
      .Add(Opcode::FToD, {IlDst(0, il::kMaskX | il::kMaskY), Constant(0, kYyyy)})
      .Add(Opcode::FToD, {IlDst(0, il::kMaskZ | il::kMaskW), Constant(1, 0x3333)})
      .Add(Opcode::Mov, {Output(0), Temp(0)})
      .Add(Opcode::ISub, {Output(1), Temp(0, 0x2200), Temp(0, 0x3311)})
      .Finish();
}

// Sums, products and moves of doubles over both pairs of channels: d = (double(cb0[0].y), double(cb0[1].w));
// e = (d.x + d.z, d.x * d.z); f = (-e.z moved into x, e.x + d.x in zw). The exports show every half; the sum and the
// product of e read both pairs, so a swap of the halves or of the pairs changes them, and the negation changes the
// high half alone.
inline std::vector<u32> DoubleArithmeticProgram() {
  return VertexProgramWithOutputs(2)
      .Add(Opcode::FToD, {IlDst(0, il::kMaskX | il::kMaskY), Constant(0, kYyyy)})
      .Add(Opcode::FToD, {IlDst(0, il::kMaskZ | il::kMaskW), Constant(1, 0x3333)})
      .Add(Opcode::DAdd, {IlDst(1, il::kMaskX | il::kMaskY), Temp(0, kXyxy), Temp(0, kZwzw)})
      .Add(Opcode::DMul, {IlDst(1, il::kMaskZ | il::kMaskW), Temp(0, kZwzw), Temp(0, kXyxy)})
      .Add(Opcode::DMov, {IlDst(2, il::kMaskX | il::kMaskY), Temp(1, kZwzw | il::SrcModifier::kNegateAll)})
      .Add(Opcode::DAdd, {IlDst(2, il::kMaskZ | il::kMaskW), Temp(1, kXyxy), Temp(0, kXyxy)})
      .Append(TempsToOutputs(2, 1))
      .Finish();
}

// Doubles made of integers, their minimum and maximum, their floats and their compares, over both pairs of channels:
// d = (double(int cb0[0].x), double(uint cb0[0].y)); e = (max(d.x, d.z), saturate(min(d.z, d.x))); the floats of both
// e, and masks of d.x == d.x, d.x != e.x, d.x >= d.z, d.x < d.z and e.z == d.x. A swap of the halves or of the pairs,
// or of a compare's operands, changes what is exported. The float of e.z is clamped, by the clamp that the pair's even
// word carries though the odd word writes the float. Against a NaN n: (max(d.x, n), min(n, d.z)), which give the other
// operand, and the masks of d.x == n, d.x != n, d.x >= n and n < d.z.
inline std::vector<u32> DoubleConversionsAndComparesProgram() {
  constexpr u32 kNaNHigh = 0x7FF80000;
  constexpr u32 kSaturate = 1u << 8;
  return VertexProgramWithOutputs(5)
      .Add(Opcode::DclLiteral, {DeclaredLiteral(0), {0, kNaNHigh, 0, kNaNHigh}})
      .Add(Opcode::IToD, {IlDst(0, il::kMaskX | il::kMaskY), Constant(0, kXxxx)})
      .Add(Opcode::UToD, {IlDst(0, il::kMaskZ | il::kMaskW), Constant(0, kYyyy)})
      .Add(Opcode::DMax, {IlDst(1, il::kMaskX | il::kMaskY), Temp(0, kXyxy), Temp(0, kZwzw)})
      .Add(Opcode::DMin, {IlDst(1, il::kMaskZ | il::kMaskW, kSaturate), Temp(0, kZwzw), Temp(0, kXyxy)})
      .Add(Opcode::DToF, {IlDst(2, il::kMaskX), Temp(1, kXyxy)})
      .Add(Opcode::DToF, {IlDst(2, il::kMaskY, kSaturate), Temp(1, kZwzw)})
      .Add(Opcode::DEq, {IlDst(2, il::kMaskZ), Temp(0, kXyxy), Temp(0, kXyxy)})
      .Add(Opcode::DNe, {IlDst(2, il::kMaskW), Temp(0, kXyxy), Temp(1, kXyxy)})
      .Add(Opcode::DGe, {IlDst(3, il::kMaskX), Temp(0, kXyxy), Temp(0, kZwzw)})
      .Add(Opcode::DLt, {IlDst(3, il::kMaskY), Temp(0, kXyxy), Temp(0, kZwzw)})
      .Add(Opcode::DEq, {IlDst(3, il::kMaskZ), Temp(1, kZwzw), Temp(0, kXyxy)})
      .Add(Opcode::Mov, {IlDst(3, il::kMaskW), Temp(2, kXxxx)})
      .Add(Opcode::DMax, {IlDst(4, il::kMaskX | il::kMaskY), Temp(0, kXyxy), Literal(0, kXyxy)})
      .Add(Opcode::DMin, {IlDst(4, il::kMaskZ | il::kMaskW), Literal(0, kZwzw), Temp(0, kZwzw)})
      .Add(Opcode::DEq, {IlDst(5, il::kMaskX), Temp(0, kXyxy), Literal(0, kXyxy)})
      .Add(Opcode::DNe, {IlDst(5, il::kMaskY), Temp(0, kXyxy), Literal(0, kXyxy)})
      .Add(Opcode::DGe, {IlDst(5, il::kMaskZ), Temp(0, kXyxy), Literal(0, kXyxy)})
      .Add(Opcode::DLt, {IlDst(5, il::kMaskW), Literal(0, kXyxy), Temp(0, kZwzw)})
      .Append(TempsToOutputs(5, 1))
      .Finish();
}

// The integers of doubles and their quotients, where cb0[k] holds the double d(2k) in xy and d(2k + 1) in zw:
// o0 = (int(d0), int(d1), uint(d0), uint(d1)); o1 the same of d2 and d3; o2 = (d0 / d1, d3 / d2);
// o3 = (int(-d0), uint(-d1), -d2 / d3). The integers land in every channel of both pairs, the odd ones among them,
// each quotient shows both its halves, and a negated double is negated whole.
inline std::vector<u32> DoubleIntegersAndQuotientsProgram() {
  constexpr u32 kNegated = il::SrcModifier::kNegateAll;
  test::IlBuilder builder = VertexProgramWithOutputs(4);
  for (u32 vector = 0; vector < 2; ++vector) {
    builder.Add(Opcode::DToI, {IlDst(vector, il::kMaskX), Constant(vector, kXyxy)})
        .Add(Opcode::DToI, {IlDst(vector, il::kMaskY), Constant(vector, kZwzw)})
        .Add(Opcode::DToU, {IlDst(vector, il::kMaskZ), Constant(vector, kXyxy)})
        .Add(Opcode::DToU, {IlDst(vector, il::kMaskW), Constant(vector, kZwzw)});
  }
  return builder.Add(Opcode::DDiv, {IlDst(2, il::kMaskX | il::kMaskY), Constant(0, kXyxy), Constant(0, kZwzw)})
      .Add(Opcode::DDiv, {IlDst(2, il::kMaskZ | il::kMaskW), Constant(1, kZwzw), Constant(1, kXyxy)})
      .Add(Opcode::DToI, {IlDst(3, il::kMaskX), Constant(0, kXyxy | kNegated)})
      .Add(Opcode::DToU, {IlDst(3, il::kMaskY), Constant(0, kZwzw | kNegated)})
      .Add(Opcode::DDiv, {IlDst(3, il::kMaskZ | il::kMaskW), Constant(1, kXyxy | kNegated), Constant(1, kZwzw)})
      .Append(TempsToOutputs(4))
      .Finish();
}

// Masks of `width` bits from bit `offset`: o0 = bfm(cb0[0], cb0[1]); o1 = bfm(cb0[1], cb0[0]); o2 = bfm(cb0[0], 3),
// whose offset is a literal.
inline std::vector<u32> BitMasksProgram() {
  return VertexProgramWithOutputs(3)
      .Add(Opcode::DclLiteral, {DeclaredLiteral(0), Splat(3)})
      .Add(Opcode::BitMask, {Output(0), Constant(0), Constant(1)})
      .Add(Opcode::BitMask, {Output(1), Constant(1), Constant(0)})
      .Add(Opcode::BitMask, {Output(2), Constant(0), Literal(0)})
      .Finish();
}

// A range of constant buffers: its declaration with the buffers and the constants of each, and a read of element
// `element` of the buffer at register `reg`, or at a register chosen by x of r0 with `atRunTime`.
inline IlWords RangeDeclaration(u32 range, u32 buffers, u32 constants) {
  using il::OperandToken;
  return {OperandToken(il::RegType::BoundConstantBuffer, range).Word() | OperandToken::kHasOffset(1) |
              OperandToken::kHasSecondDimension(1),
          buffers, OperandToken(il::RegType::BoundConstantBuffer, range).Word() | OperandToken::kHasOffset(1),
          constants};
}
inline IlWords RangeRead(u32 range, u32 reg, u32 element, bool atRunTime = false) {
  using il::OperandToken;
  IlWords words{OperandToken(il::RegType::BoundConstantBuffer, range).Word() | OperandToken::kHasModifier(1) |
                    OperandToken::kHasSecondDimension(1) | OperandToken::kHasOffset(1) |
                    OperandToken::kIndexMode(u32(atRunTime ? il::IndexMode::Relative : il::IndexMode::Direct)),
                kXyzw};
  if (atRunTime) {
    const IlWords index = Temp(0, kXxxx);
    words.insert(words.end(), index.begin(), index.end());
  }
  for (const u32 word :
       {reg, OperandToken(il::RegType::BoundConstantBuffer, range).Word() | OperandToken::kHasOffset(1), element}) {
    words.push_back(word);
  }
  return words;
}

// A read of a constant buffer that x of r0 chooses at run time, `offset` past it: at element `element`, or at the
// element that y of r0 holds with `elementAtRunTime`.
inline IlWords ChosenBufferRead(u32 offset, u32 element, bool elementAtRunTime = false) {
  using il::OperandToken;
  const u32 token = OperandToken(il::RegType::ConstantBuffer, 0).Word();
  IlWords words{token | OperandToken::kHasModifier(1) | OperandToken::kHasSecondDimension(1) |
                    OperandToken::kHasOffset(1) | OperandToken::kIndexMode(u32(il::IndexMode::Relative)),
                kXyzw};
  const IlWords buffer = Temp(0, kXxxx);
  words.insert(words.end(), buffer.begin(), buffer.end());
  words.push_back(offset);
  if (!elementAtRunTime) {
    words.push_back(OperandToken(il::RegType::ConstantBuffer, element).Word());
    return words;
  }
  words.push_back(token | OperandToken::kIndexMode(u32(il::IndexMode::Relative)));
  const IlWords index = Temp(0, kYyyy);
  words.insert(words.end(), index.begin(), index.end());
  return words;
}

// Reads of constant buffers chosen at run time, among the first four, by number and through a range of three from b1:
//   r0.x = cb0[0].x & 1;  r0.y = cb0[0].y & 7;  o0 = cb[r0.x + 1][2];  o1 = cb[r0.x][r0.y] ^ cb[r0.x + 2][r0.y];
//   o2 = range2[r0.x + 1][3]
inline std::vector<u32> ChosenBufferReadsProgram() {
  return VertexProgramWithOutputs(3)
      .Add(Opcode::DclConstantBuffer, {RangeDeclaration(2, 3, 4)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(0), {1, 7, 0, 0}})
      .Add(Opcode::And, {IlDst(0, 0x3), Constant(0), Literal(0)})
      .Add(Opcode::Mov, {Output(0), ChosenBufferRead(1, 2)})
      .Add(Opcode::Xor, {Output(1), ChosenBufferRead(0, 0, true), ChosenBufferRead(2, 0, true)})
      .Add(Opcode::Mov, {Output(2), RangeRead(2, 1, 3, true)})
      .Finish();
}

// Reads through two ranges of constant buffers, each at the register of the buffer that it reads: b1 and b3 in a
// range of three from b1, b2 in a range of one:
//   o0 = cb1[0] + cb2[1];  o1 = cb3[2] ^ cb1[3], in integers, whose results the hardware does not flush
inline std::vector<u32> RangeReadsProgram() {
  return test::IlBuilder(il::ShaderType::Vertex)
      .Add(Opcode::DclConstantBuffer, {RangeDeclaration(2, 3, 4)})
      .Add(Opcode::DclConstantBuffer, {RangeDeclaration(5, 1, 4)})
      .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Position))
      .Add(Opcode::DclOutput, {Output(1)}, u32(il::Usage::Generic))
      .Add(Opcode::IAdd, {Output(0), RangeRead(2, 1, 0), RangeRead(5, 2, 1)})
      .Add(Opcode::Xor, {Output(1), RangeRead(2, 3, 2), RangeRead(2, 1, 3)})
      .Finish();
}

// Floats to halves, rounded toward zero: random values (NaNs, infinities and values past the largest half among them),
// values between 2 and 2^16, and values between 2^-15 and 1, which reach the denormal halves:
//   o0 = f32tof16(cb0[0]);  o1 = f32tof16(cb0[1] & 0xC7FFFFFF);  o2 = f32tof16(cb0[2] & 0x87FFFFFF | 0x38000000).
inline std::vector<u32> FloatsToHalvesProgram() {
  enum : u32 { kLarge, kSmallMasked, kSmall };
  constexpr u32 kLargeMask = 0xC7FFFFFF, kSmallMask = 0x87FFFFFF, kSmallExponent = 0x38000000;
  return VertexProgramWithOutputs(3)
      .Add(Opcode::DclLiteral, {DeclaredLiteral(0), Splat(kLargeMask)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(1), Splat(kSmallMask)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(2), Splat(kSmallExponent)})
      .Add(Opcode::F32ToF16, {Output(0), Constant(0)})
      .Add(Opcode::And, {IlDst(kLarge), Constant(1), Literal(0)})
      .Add(Opcode::F32ToF16, {Output(1), Temp(kLarge)})
      .Add(Opcode::And, {IlDst(kSmallMasked), Constant(2), Literal(1)})
      .Add(Opcode::Or, {IlDst(kSmall), Temp(kSmallMasked), Literal(2)})
      .Add(Opcode::F32ToF16, {Output(2), Temp(kSmall)})
      .Finish();
}

// A vertex program with a table of immediate constants, which it reads at indices that it computes and at a fixed
// one:
//   i = cb0[0].x & 3;  j = cb0[0].y & 3;  o0 = table[i] + cb0[1];  o1 = table[2] * cb0[2];  o2 = table[j] + cb0[3];
// (table[2] has no value below 1: the ALUs flush a denormal product, which the interpreter does not model.)
inline constexpr u32 kImmediateTable[] = {0x3FC00000, 0xC0000000, 0x3E800000, 0x40400000,   //  1.5, -2, 0.25, 3
                                          0x00000000, 0x3F800000, 0xBF000000, 0x41200000,   //  0, 1, -0.5, 10
                                          0x40A00000, 0xC0E00000, 0x3FA00000, 0x42C80000,   //  5, -7, 1.25, 100
                                          0xBE000000, 0x40000000, 0x44800000, 0x3DCCCCCD};  // -0.125, 2, 1024, 0.1
inline std::vector<u32> ImmediateTableProgram() {
  using il::OperandToken;
  IlWords table{u32(std::size(kImmediateTable))};
  table.insert(table.end(), std::begin(kImmediateTable), std::end(kImmediateTable));
  const u32 tableFollows = il::InstToken::kHasFlags(1) >> il::InstToken::kOpcode.count;
  const auto atIndex = [](u32 selectors) {
    return IlWords{OperandToken(il::RegType::ImmConstantBuffer, 0).Word() | OperandToken::kHasModifier(1) |
                       OperandToken::kIndexMode(il::IndexMode::Relative),
                   kXyzw, OperandToken(il::RegType::Temp, 1).Word() | OperandToken::kHasModifier(1), selectors};
  };
  const IlWords atTwo{OperandToken(il::RegType::ImmConstantBuffer, 2).Word() | OperandToken::kHasModifier(1), kXyzw};
  return test::IlBuilder(il::ShaderType::Vertex)
      .Add(Opcode::DclConstantBuffer, {table}, tableFollows)
      .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Position))
      .Add(Opcode::DclOutput, {Output(1)}, u32(il::Usage::Generic))
      .Add(Opcode::DclOutput, {Output(2)}, u32(il::Usage::Generic))
      .Add(Opcode::DclLiteral, {DeclaredLiteral(1), Splat(3)})
      .Add(Opcode::And, {IlDst(1, il::kMaskX | il::kMaskY), Constant(0), Literal(1)})
      .Add(Opcode::Add, {Output(0), atIndex(kXxxx), Constant(1)})
      .Add(Opcode::Mul, {Output(1), atTwo, Constant(2)})
      .Add(Opcode::Add, {Output(2), atIndex(kYyyy), Constant(3)})
      .Finish();
}

// A geometry program that writes its output and emits it twice, the second time inside an if, or not; its emits go
// to the stream that it declares, or to the one stream of a program that declares none:
//   o0 = cb0[0]; emit; if (cb0[1].x) { o0 = cb0[1]; emit; }
inline constexpr u32 kGeometryMaxVertices = 2;
inline std::vector<u32> GeometryProgram(bool secondInIf = true, bool namesStream = false) {
  test::IlBuilder builder(il::ShaderType::Geometry);
  if (namesStream) builder.Add(Opcode::DclStream, {}, 0);
  const Opcode emit = namesStream ? Opcode::EmitStream : Opcode::Emit;
  builder.Add(Opcode::DclMaxOutputVertices, {}, kGeometryMaxVertices)
      .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Position))
      .Add(Opcode::Mov, {Output(0), Constant(0)})
      .Add(emit);
  if (secondInIf) builder.Add(Opcode::IfNonZero, {Constant(1, kXxxx)});
  builder.Add(Opcode::Mov, {Output(0), Constant(1)}).Add(emit);
  if (secondInIf) builder.Add(Opcode::EndIf);
  return builder.Finish();
}

// A geometry program that reads the n vertices of its primitive, a triangle unless it says otherwise: each vertex by
// number, and a register chosen at run time of a vertex chosen at run time:
//
//   for (k = 0; k < n; ++k) { o0 = v[k][0] + v[k][1]; emit; }
//   i = cb0[0].x % n;  j = cb0[0].y & 1;  o0 = v[i][j];  emit;
inline std::vector<u32> VertexReadingProgram(il::InputPrimitive primitive = il::InputPrimitive::Triangle,
                                             u32 vertices = 3) {
  using il::OperandToken;
  const auto vertexInput = [](u32 vertex, u32 reg) {
    return IlWords{OperandToken(il::RegType::Input, vertex).Word() | OperandToken::kHasSecondDimension(1),
                   OperandToken(il::RegType::Input, reg).Word()};
  };
  const auto byTemp = [](u32 temp) { return OperandToken(il::RegType::Temp, temp).Word(); };
  const IlWords chosen{OperandToken(il::RegType::Input, 0).Word() | OperandToken::kHasSecondDimension(1) |
                           OperandToken::kIndexMode(il::IndexMode::Relative),
                       byTemp(1),
                       OperandToken(il::RegType::Input, 0).Word() | OperandToken::kIndexMode(il::IndexMode::Relative),
                       byTemp(2)};
  test::IlBuilder builder(il::ShaderType::Geometry);
  builder.Add(Opcode::DclInputPrimitive, {}, u32(primitive))
      .Add(Opcode::DclMaxOutputVertices, {}, vertices + 1)
      .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Position));
  for (u32 vertex = 0; vertex < vertices; ++vertex) {
    builder.Add(Opcode::Add, {Output(0), vertexInput(vertex, 0), vertexInput(vertex, 1)}).Add(Opcode::Emit);
  }
  return builder.Add(Opcode::DclLiteral, {DeclaredLiteral(1), Splat(vertices)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(2), Splat(1)})
      .Add(Opcode::UMod, {IlDst(1, il::kMaskX), Constant(0, kXxxx), Literal(1)})
      .Add(Opcode::And, {IlDst(2, il::kMaskX), Constant(0, kYyyy), Literal(2)})
      .Add(Opcode::Mov, {Output(0), chosen})
      .Add(Opcode::Emit)
      .Finish();
}

// A pixel program that samples a two-dimensional texture and an array of them and loads a texel of each:
//
//   o0 = t0.sample(cb0[0]);  o1 = t0.load(cb0[1]);  o2 = t1.sample(cb0[2]);  o3 = t1.load(cb0[3]).
inline std::vector<u32> TextureProgram() {
  test::IlBuilder builder(il::ShaderType::Pixel);
  builder.Add(Opcode::DclResource, {Returning(il::ReturnFormat::Float)}, ResourceControl(0, il::Dimension::Texture2D))
      .Add(Opcode::DclResource, {Returning(il::ReturnFormat::Float)},
           ResourceControl(1, il::Dimension::Texture2DArray));
  for (u32 k = 0; k < 4; ++k) builder.Add(Opcode::DclOutput, {Output(k)}, u32(il::Usage::Generic));
  for (u32 k = 0; k < 4; ++k) {
    builder.Add(k % 2 ? Opcode::Ld : Opcode::Sample, {IlOperand(il::RegType::Temp, k, IlDst(0)[1]), Constant(k)},
                FetchControl(k / 2, k / 2));
    builder.Add(Opcode::Mov, {Output(k), Temp(k)});
  }
  return builder.Finish();
}

// A pixel program that samples a two-dimensional texture moved by the whole texels in cb0[1] and then where it is:
//
//   o0 = t0.sample_po(cb0[0], cb0[1]);  o1 = t0.sample(cb0[0]).
inline std::vector<u32> OffsetSampleProgram() {
  test::IlBuilder builder(il::ShaderType::Pixel);
  builder.Add(Opcode::DclResource, {Returning(il::ReturnFormat::Float)}, ResourceControl(0, il::Dimension::Texture2D));
  for (u32 k = 0; k < 2; ++k) builder.Add(Opcode::DclOutput, {Output(k)}, u32(il::Usage::Generic));
  builder.Add(Opcode::SamplePo, {Output(0), Constant(0), Constant(1)}, FetchControl(0, 0))
      .Add(Opcode::Sample, {Output(1), Constant(0)}, FetchControl(0, 0));
  return builder.Finish();
}

// A pixel program that samples a two-dimensional texture and an array of them, each fetch choosing its resource
// through an index source that holds 0 and its sampler through one that holds `samplerIndex`:
//   o0 = t0.sample(cb0[0]);  o1 = t1.sample(cb0[1]).
inline std::vector<u32> IndexedTextureProgram(u32 samplerIndex = 0) {
  test::IlBuilder builder(il::ShaderType::Pixel);
  builder.Add(Opcode::DclResource, {Returning(il::ReturnFormat::Float)}, ResourceControl(0, il::Dimension::Texture2D))
      .Add(Opcode::DclResource, {Returning(il::ReturnFormat::Float)}, ResourceControl(1, il::Dimension::Texture2DArray))
      .Add(Opcode::DclLiteral, {DeclaredLiteral(0), Splat(0)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(1), Splat(samplerIndex)});
  for (u32 k = 0; k < 2; ++k) builder.Add(Opcode::DclOutput, {Output(k)}, u32(il::Usage::Generic));
  constexpr il::Dimension kDimensions[] = {il::Dimension::Texture2D, il::Dimension::Texture2DArray};
  for (u32 k = 0; k < 2; ++k) {
    builder.Add(Opcode::Sample, {{u32(kDimensions[k])}, Output(k), Constant(k), Literal(0, kXxxx), Literal(1, kXxxx)},
                FetchControl(k, k) | il::texture::kBound(1) >> il::InstToken::kOpcode.count);
  }
  return builder.Finish();
}

// A pixel program that asks the size of a two-dimensional texture and of an array of them at the level in cb0[0].x,
// as integers and as floats: o0 = t0.size(level); o1 = t1.size(level); o2 = float(t1.size(level)).
inline std::vector<u32> TextureSizeProgram() {
  const auto query = [](u32 resource, bool integers) {
    return (il::query::kResource(resource) | il::query::kUnsignedSize(integers)) >> il::InstToken::kOpcode.count;
  };
  test::IlBuilder builder(il::ShaderType::Pixel);
  builder.Add(Opcode::DclResource, {Returning(il::ReturnFormat::Float)}, ResourceControl(0, il::Dimension::Texture2D))
      .Add(Opcode::DclResource, {Returning(il::ReturnFormat::Float)},
           ResourceControl(1, il::Dimension::Texture2DArray));
  for (u32 k = 0; k < 3; ++k) builder.Add(Opcode::DclOutput, {Output(k)}, u32(il::Usage::Generic));
  return builder.Add(Opcode::ResInfo, {Output(0), Constant(0, kXxxx)}, query(0, true))
      .Add(Opcode::ResInfo, {Output(1), Constant(0, kXxxx)}, query(1, true))
      .Add(Opcode::ResInfo, {Output(2), Constant(0, kXxxx)}, query(1, false))
      .Finish();
}

// A pixel program that samples a cube and an array of cubes in the directions of two constants:
//
//   o0 = t0.sample(cb0[0].xyz);  o1 = t1.sample(cb0[1]), the cube of the array in w.
inline std::vector<u32> CubeProgram() {
  test::IlBuilder builder(il::ShaderType::Pixel);
  builder.Add(Opcode::DclResource, {Returning(il::ReturnFormat::Float)}, ResourceControl(0, il::Dimension::Cube))
      .Add(Opcode::DclResource, {Returning(il::ReturnFormat::Float)}, ResourceControl(1, il::Dimension::CubeArray));
  for (u32 k = 0; k < 2; ++k) builder.Add(Opcode::DclOutput, {Output(k)}, u32(il::Usage::Generic));
  for (u32 k = 0; k < 2; ++k) {
    builder.Add(Opcode::Sample, {IlOperand(il::RegType::Temp, k, IlDst(0)[1]), Constant(k)}, FetchControl(k, k));
    builder.Add(Opcode::Mov, {Output(k), Temp(k)});
  }
  return builder.Finish();
}

// A pixel program that sums its inputs from the second on through the loop's counter, as many as the client's
// integer constant 0 counts:
//
//   r0 = 0;  loop i0 { r0 += v[aL + 1]; }  o0 = r0.
inline std::vector<u32> LoopIndexedInputProgram(u32 inputs) {
  const auto declare = [](u32 number) { return IlWords{il::OperandToken(il::RegType::Literal, number).Word()}; };
  const IlWords byCounter = {il::OperandToken(il::RegType::Input, 1).Word() | il::OperandToken::kHasModifier(true) |
                                 il::OperandToken::kIndexMode(u32(il::IndexMode::AddressRelative)),
                             il::SrcModifier().Word(), il::address::kByLoopCounter(true)};
  test::IlBuilder builder(il::ShaderType::Pixel);
  for (u32 k = 0; k < inputs; ++k) {
    builder.Add(Opcode::DclInput, {IlOperand(il::RegType::Input, k, IlDst(0)[1])},
                InputControl(il::Usage::Generic, il::Interpolation::Linear));
  }
  return builder.Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Generic))
      .Add(Opcode::DclLiteral, {declare(0), Splat(0)})
      .Add(Opcode::Mov, {IlDst(0), Literal(0)})
      .Add(Opcode::CountedLoop, {IlWords{il::OperandToken(il::RegType::IntConst, 0).Word()}})
      .Add(Opcode::Add, {IlDst(0), Temp(0), byCounter})
      .Add(Opcode::EndLoop)
      .Add(Opcode::Mov, {Output(0), Temp(0)})
      .Finish();
}

// The raw view and the structured view, of 12-byte elements, that ViewReadingProgram reads.
constexpr u32 kRawView = 0, kStructuredView = 1, kStructuredElementBytes = 12;

// A vertex program that reads four dwords of a raw view and two dwords inside an element of a structured one, the
// addresses reaching past the views' ends:
//
//   o0 = t0.Load4(cb0[0].x & 0x3FC);  o1 = t1[cb0[0].y & 127] at byte 4, .xyxy;  o2 = t1[cb0[0].z & 127].x.
inline std::vector<u32> ViewReadingProgram() {
  return test::IlBuilder(il::ShaderType::Vertex)
      .Add(Opcode::DclResourceRaw, {}, kRawView)
      .Add(Opcode::DclResourceStructured, {{kStructuredElementBytes}}, kStructuredView)
      .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Position))
      .Add(Opcode::DclOutput, {Output(1)}, u32(il::Usage::Generic))
      .Add(Opcode::DclOutput, {Output(2)}, u32(il::Usage::Generic))
      .Add(Opcode::DclLiteral, {DeclaredLiteral(0), {0x3FC, 127, 127, 0}})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(1), {4, 0, 0, 0}})
      .Add(Opcode::And, {IlDst(0), Constant(0), Literal(0)})
      .Add(Opcode::RawLoad, {IlDst(1), Temp(0, kXxxx)}, kRawView)
      .Add(Opcode::Mov, {IlDst(2, il::kMaskX), Temp(0, kYyyy)})
      .Add(Opcode::Mov, {IlDst(2, il::kMaskY), Literal(1, kXxxx)})
      .Add(Opcode::StructuredLoad, {IlDst(3, il::kMaskX | il::kMaskY), Temp(2, kXyyy)}, kStructuredView)
      .Add(Opcode::Mov, {IlDst(4, il::kMaskX), Temp(0, kZzzz)})
      .Add(Opcode::Mov, {IlDst(4, il::kMaskY), Literal(1, kYyyy)})
      .Add(Opcode::StructuredLoad, {IlDst(5, il::kMaskX), Temp(4, kXyyy)}, kStructuredView)
      .Add(Opcode::Mov, {Output(0), Temp(1)})
      .Add(Opcode::Mov, {Output(1), Temp(3, kXyxy)})
      .Add(Opcode::Mov, {Output(2), Temp(5, kXxxx)})
      .Finish();
}

// The typed views that TypedViewReadingProgram reads: of floats, of signed integers, and of floats again.
constexpr u32 kFloatView = 0, kSignedView = 1, kHalfView = 2;

// A vertex program that loads an element of each of three typed views, the elements reaching past the views' ends:
//
//   o0 = t0.load(cb0[0].x & 63);  o1 = t1.load(cb0[0].y & 63);  o2 = t2.load(cb0[0].z & 63).
inline std::vector<u32> TypedViewReadingProgram() {
  const auto view = [](u32 id) { return ResourceControl(id, il::Dimension::Buffer); };
  test::IlBuilder builder(il::ShaderType::Vertex);
  builder.Add(Opcode::DclResource, {Returning(il::ReturnFormat::Float)}, view(kFloatView))
      .Add(Opcode::DclResource, {Returning(il::ReturnFormat::Sint)}, view(kSignedView))
      .Add(Opcode::DclResource, {Returning(il::ReturnFormat::Float)}, view(kHalfView));
  for (u32 k = 0; k < 3; ++k)
    builder.Add(Opcode::DclOutput, {Output(k)}, u32(k == 0 ? il::Usage::Position : il::Usage::Generic));
  builder.Add(Opcode::DclLiteral, {DeclaredLiteral(0), Splat(63)})
      .Add(Opcode::And, {IlDst(0), Constant(0), Literal(0)});
  constexpr u32 kSwizzles[] = {kXxxx, kYyyy, kZzzz};
  for (u32 k = 0; k < 3; ++k) {
    builder.Add(Opcode::Ld, {IlDst(k + 1), Temp(0, kSwizzles[k])}, FetchControl(k));
    builder.Add(Opcode::Mov, {Output(k), Temp(k + 1)});
  }
  return builder.Finish();
}

// A pixel program that discards where a constant is not zero:
//
//   discard if cb0[0].x != 0;  o0 = cb0[1].
inline std::vector<u32> DiscardProgram() {
  return test::IlBuilder(il::ShaderType::Pixel)
      .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Generic))
      .Add(Opcode::DiscardNonZero, {Constant(0, kXxxx)})
      .Add(Opcode::Mov, {Output(0), Constant(1)})
      .Finish();
}

// A compute program whose stores and loads of a raw view overlap at neighbouring dwords: each reaches the dwords
// from its address on, one for each channel, so that one at another address can still write a dword of another's.
//
//   m[0..3] = cb0[0] + cb0[1];  m[25] = m[0..3].y;  m[1] = cb0[2].x * cb0[2].y * cb0[2].z * cb0[2].w;
//   m[8] = m[0..3].y;  m[16..17] = cb0[3].xy;  m[17] = cb0[4].x;  m[16] = cb0[5].x;  m[24] = m[16].
inline std::vector<u32> OverlappingDwordsProgram() {
  const auto memory = [](u32 mask) { return IlOperand(il::RegType::Memory, 0, IlDst(0, mask)[1]); };
  constexpr u32 kX = il::kMaskX, kXy = il::kMaskX | il::kMaskY, kAll = kXy | il::kMaskZ | il::kMaskW;
  constexpr u32 kByte0 = 0x0000, kByte4 = 0x1111, kByte32 = 0x2222, kByte64 = 0x3333;
  constexpr u32 kByte68 = 0x0000, kByte96 = 0x1111, kByte100 = 0x2222;
  return test::IlBuilder(il::ShaderType::Compute)
      .Add(Opcode::DclThreadGroup, {{16, 1, 1}}, 3)
      .Add(Opcode::DclUavRaw, {}, 0)
      .Add(Opcode::DclLiteral, {DeclaredLiteral(0), {0, 4, 32, 64}})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(1), {68, 96, 100, 0}})
      .Add(Opcode::IAdd, {IlDst(0), Constant(0), Constant(1)})
      .Add(Opcode::UavRawStore, {memory(kAll), Literal(0, kByte0), Temp(0)}, 0)
      .Add(Opcode::UavRawLoad, {IlDst(4), Literal(0, kByte0)}, 0)
      .Add(Opcode::UavRawStore, {memory(kX), Literal(1, kByte100), Temp(4, kYyyy)}, 0)
      .Add(Opcode::IMul, {IlDst(3, kX), Constant(2, kXxxx), Constant(2, kYyyy)})
      .Add(Opcode::IMul, {IlDst(3, kX), Temp(3, kXxxx), Constant(2, kZzzz)})
      .Add(Opcode::IMul, {IlDst(3, kX), Temp(3, kXxxx), Constant(2, kWwww)})
      .Add(Opcode::UavRawStore, {memory(kX), Literal(0, kByte4), Temp(3, kXxxx)}, 0)
      .Add(Opcode::UavRawLoad, {IlDst(1), Literal(0, kByte0)}, 0)
      .Add(Opcode::UavRawStore, {memory(kX), Literal(0, kByte32), Temp(1, kYyyy)}, 0)
      .Add(Opcode::UavRawStore, {memory(kXy), Literal(0, kByte64), Constant(3)}, 0)
      .Add(Opcode::UavRawStore, {memory(kX), Literal(1, kByte68), Constant(4, kXxxx)}, 0)
      .Add(Opcode::UavRawStore, {memory(kX), Literal(0, kByte64), Constant(5, kXxxx)}, 0)
      .Add(Opcode::UavRawLoad, {IlDst(2), Literal(0, kByte64)}, 0)
      .Add(Opcode::UavRawStore, {memory(kX), Literal(1, kByte96), Temp(2, kXxxx)}, 0)
      .Finish();
}

// A compute program that stores c0.x to bytes 4, 16 and 100 of a raw view, or with `raw` false to byte 4 of element 1
// and byte 28 of element 2 of a view of eight-dword elements.
inline std::vector<u32> ViewPlacesProgram(bool raw) {
  const IlWords memory = IlOperand(il::RegType::Memory, 0, IlDst(0, il::kMaskX)[1]);
  test::IlBuilder builder(il::ShaderType::Compute);
  builder.Add(Opcode::DclThreadGroup, {{16, 1, 1}}, 3)
      .Add(Opcode::DclLiteral, {DeclaredLiteral(0), {4, 16, 100, 0}})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(1), {1, 4, 2, 28}});
  if (raw) {
    builder.Add(Opcode::DclUavRaw, {}, 0);
    for (const u32 byte : {0x0000u, 0x1111u, 0x2222u}) {
      builder.Add(Opcode::UavRawStore, {memory, Literal(0, byte), Constant(0, kXxxx)}, 0);
    }
  } else {
    builder.Add(Opcode::DclUavStructured, {{32}}, 0);
    for (const u32 place : {0x0010u, 0x0032u}) {
      builder.Add(Opcode::UavStructuredStore, {memory, Literal(1, place), Constant(0, kXxxx)}, 0);
    }
  }
  return builder.Finish();
}

// A vertex program that states the client's wave size and orders its memory between two sums, with shared memory
// among what it orders:
//
//   o0 = cb0[0] + cb0[1];  fence;  o1 = cb0[2] * cb0[0].
inline constexpr u32 kClientWaveSize = 64;
inline std::vector<u32> FencedProgram(u32 waveSize = kClientWaveSize) {
  using namespace il::sync;
  return test::IlBuilder(il::ShaderType::Vertex)
      .Add(Opcode::DclWaveSize, {}, waveSize)
      .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Position))
      .Add(Opcode::DclOutput, {Output(1)}, u32(il::Usage::Generic))
      .Add(Opcode::Add, {Output(0), Constant(0), Constant(1)})
      .Add(Opcode::Sync, {}, (kSharedMemory(1) | kUavMemory(1)) >> il::InstToken::kOpcode.count)
      .Add(Opcode::Mul, {Output(1), Constant(2), Constant(0)})
      .Finish();
}

// The start of the programs whose lanes part: a pixel program of two inputs, v0 and v1, that every lane reads
// uninterpolated, and two generic outputs.
inline test::IlBuilder LanesApartStart() {
  const u32 generic = (il::io::kUsage(il::Usage::Generic) | il::io::kInterpolation(il::Interpolation::Constant)) >>
                      il::InstToken::kOpcode.count;
  test::IlBuilder builder(il::ShaderType::Pixel);
  for (u32 k = 0; k < 2; ++k) builder.Add(Opcode::DclInput, {IlOperand(il::RegType::Input, k, IlDst(0)[1])}, generic);
  builder.Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Generic))
      .Add(Opcode::DclOutput, {Output(1)}, u32(il::Usage::Generic));
  return builder;
}

// A pixel program whose ifs, loop trips, breaks and continues each lane decides by its own inputs v0 and v1, so that
// the lanes of one wave part and meet again; the float compares read v1, which may be NaN. Integer work otherwise:
//
//   n = v0.x & 7;  s = v1;
//   for (k = 0;;) {
//     if (k >= n) break;
//     ++k;
//     if (v0.y & k) { s += v1; if (v1.x < float(k)) { s.x ^= k; continue; } s ^= v0; }
//     else { s.yz = s.zy + k; if (v1.z >= float(k)) break; }
//     s.w += k;
//   }
//   o0 = s;  o1 = (n, k, float(k), v0.w).
inline std::vector<u32> LanesApartProgram() {
  enum : u32 { kSum, kLoop, kTest, kTripFloat };
  test::IlBuilder builder = LanesApartStart();
  builder.Add(Opcode::DclLiteral, {DeclaredLiteral(0), Splat(7)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(1), Splat(0)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(2), Splat(1)})
      .Add(Opcode::And, {IlDst(kLoop, il::kMaskX), Input(0, kXxxx), Literal(0)})
      .Add(Opcode::Mov, {IlDst(kLoop, il::kMaskY), Literal(1)})
      .Add(Opcode::Mov, {IlDst(kTripFloat, il::kMaskX), Literal(1)})
      .Add(Opcode::Mov, {IlDst(kSum), Input(1)})
      .Add(Opcode::Loop)
      .Add(Opcode::IGe, {IlDst(kTest, il::kMaskX), Temp(kLoop, kYyyy), Temp(kLoop, kXxxx)})
      .Add(Opcode::BreakNonZero, {Temp(kTest, kXxxx)})
      .Add(Opcode::IAdd, {IlDst(kLoop, il::kMaskY), Temp(kLoop, kYyyy), Literal(2)})
      .Add(Opcode::IToF, {IlDst(kTripFloat, il::kMaskX), Temp(kLoop, kYyyy)})
      .Add(Opcode::And, {IlDst(kTest, il::kMaskY), Input(0, kYyyy), Temp(kLoop, kYyyy)})
      .Add(Opcode::IfNonZero, {Temp(kTest, kYyyy)})
      .Add(Opcode::IAdd, {IlDst(kSum), Temp(kSum), Input(1)})
      .Add(Opcode::Lt, {IlDst(kTest, il::kMaskZ), Input(1, kXxxx), Temp(kTripFloat, kXxxx)})
      .Add(Opcode::IfNonZero, {Temp(kTest, kZzzz)})
      .Add(Opcode::Xor, {IlDst(kSum, il::kMaskX), Temp(kSum), Temp(kLoop, kYyyy)})
      .Add(Opcode::Continue)
      .Add(Opcode::EndIf)
      .Add(Opcode::Xor, {IlDst(kSum), Temp(kSum), Input(0)})
      .Add(Opcode::Else)
      .Add(Opcode::IAdd, {IlDst(kSum, il::kMaskY | il::kMaskZ), Temp(kSum, 0x3120), Temp(kLoop, kYyyy)})
      .Add(Opcode::Ge, {IlDst(kTest, il::kMaskW), Input(1, kZzzz), Temp(kTripFloat, kXxxx)})
      .Add(Opcode::BreakNonZero, {Temp(kTest, kWwww)})
      .Add(Opcode::EndIf)
      .Add(Opcode::IAdd, {IlDst(kSum, il::kMaskW), Temp(kSum), Temp(kLoop, kYyyy)})
      .Add(Opcode::EndLoop)
      .Add(Opcode::Mov, {Output(0), Temp(kSum)})
      .Add(Opcode::Mov, {IlDst(kLoop, il::kMaskZ), Temp(kTripFloat, kXxxx)})
      .Add(Opcode::Mov, {IlDst(kLoop, il::kMaskW), Input(0, kWwww)})
      .Add(Opcode::Mov, {Output(1), Temp(kLoop)});
  return builder.Finish();
}

// The same with a switch, a subroutine called under an if and outside it, and a loop inside a loop whose inner break
// and outer continue each lane decides:
//
//   n = v0.x & 3;  s = v1;
//   if (v0.y & 1) f();  f();
//   switch (n) { case 1: s += v0; break; case 2: s ^= v0.y; break; default: s = s.yzwx; }
//   for (k = 0; k < 3;) {
//     for (j = 0;; ++j) { if (j >= (v0.z & 3)) break; s.x += j; }
//     t = (v0.w >> k) & 1;  ++k;
//     if (t) continue;
//     s.y ^= k;
//   }
//   o0 = s;  o1 = n;
//   f() { s += v0; if (v1.y < v1.w) s.z ^= 5; }
inline std::vector<u32> LanesApartCallsProgram() {
  constexpr u32 kSubroutine = 1;
  constexpr u32 kYzwx = 0x0321;
  enum : u32 { kSum, kCount, kTest, kTrip, kInner };
  test::IlBuilder builder = LanesApartStart();
  return builder.Add(Opcode::DclLiteral, {DeclaredLiteral(0), Splat(3)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(1), Splat(0)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(2), Splat(1)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(3), Splat(5)})
      .Add(Opcode::And, {IlDst(kCount), Input(0, kXxxx), Literal(0)})
      .Add(Opcode::Mov, {IlDst(kSum), Input(1)})
      .Add(Opcode::And, {IlDst(kTest, il::kMaskX), Input(0, kYyyy), Literal(2)})
      .Add(Opcode::IfNonZero, {Temp(kTest, kXxxx)})
      .Add(Opcode::Call, {IlWords{kSubroutine}})
      .Add(Opcode::EndIf)
      .Add(Opcode::Call, {IlWords{kSubroutine}})
      .Add(Opcode::Switch, {Temp(kCount, kXxxx)})
      .Add(Opcode::Case, {IlWords{1}})
      .Add(Opcode::IAdd, {IlDst(kSum), Temp(kSum), Input(0)})
      .Add(Opcode::Break)
      .Add(Opcode::Case, {IlWords{2}})
      .Add(Opcode::Xor, {IlDst(kSum), Temp(kSum), Input(0, kYyyy)})
      .Add(Opcode::Break)
      .Add(Opcode::Default)
      .Add(Opcode::Mov, {IlDst(kSum), Temp(kSum, kYzwx)})
      .Add(Opcode::Break)
      .Add(Opcode::EndSwitch)
      .Add(Opcode::Mov, {IlDst(kTrip, il::kMaskX), Literal(1)})
      .Add(Opcode::And, {IlDst(kTrip, il::kMaskY), Input(0, kZzzz), Literal(0)})
      .Add(Opcode::Loop)
      .Add(Opcode::IGe, {IlDst(kTest, il::kMaskX), Temp(kTrip, kXxxx), Literal(0)})
      .Add(Opcode::BreakNonZero, {Temp(kTest, kXxxx)})
      .Add(Opcode::Mov, {IlDst(kInner, il::kMaskX), Literal(1)})
      .Add(Opcode::Loop)
      .Add(Opcode::IGe, {IlDst(kTest, il::kMaskY), Temp(kInner, kXxxx), Temp(kTrip, kYyyy)})
      .Add(Opcode::BreakNonZero, {Temp(kTest, kYyyy)})
      .Add(Opcode::IAdd, {IlDst(kSum, il::kMaskX), Temp(kSum), Temp(kInner, kXxxx)})
      .Add(Opcode::IAdd, {IlDst(kInner, il::kMaskX), Temp(kInner, kXxxx), Literal(2)})
      .Add(Opcode::EndLoop)
      .Add(Opcode::UShr, {IlDst(kTest, il::kMaskZ), Input(0, kWwww), Temp(kTrip, kXxxx)})
      .Add(Opcode::And, {IlDst(kTest, il::kMaskZ), Temp(kTest, kZzzz), Literal(2)})
      .Add(Opcode::IAdd, {IlDst(kTrip, il::kMaskX), Temp(kTrip, kXxxx), Literal(2)})
      .Add(Opcode::ContinueNonZero, {Temp(kTest, kZzzz)})
      .Add(Opcode::Xor, {IlDst(kSum, il::kMaskY), Temp(kSum), Temp(kTrip, kXxxx)})
      .Add(Opcode::EndLoop)
      .Add(Opcode::Mov, {Output(0), Temp(kSum)})
      .Add(Opcode::Mov, {Output(1), Temp(kCount)})
      .Add(Opcode::EndMain)
      .Add(Opcode::Label, {IlWords{kSubroutine}})
      .Add(Opcode::IAdd, {IlDst(kSum), Temp(kSum), Input(0)})
      .Add(Opcode::Lt, {IlDst(kTest, il::kMaskW), Input(1, kYyyy), Input(1, kWwww)})
      .Add(Opcode::IfNonZero, {Temp(kTest, kWwww)})
      .Add(Opcode::Xor, {IlDst(kSum, il::kMaskZ), Temp(kSum), Literal(3)})
      .Add(Opcode::EndIf)
      .Add(Opcode::EndSubroutine)
      .Finish();
}

// Ifs inside ifs that end together, in both arms, before a loop whose exits lie inside ifs of their own, and a discard
// that each lane decides:
//
//   s = v1;  n = v0.x & 7;
//   if (v0.y & 1) { if (v0.y & 2) { if (v0.y & 4) s.x += 1; else s.y += 2; } else { if (v0.y & 8) s.z += 3; } }
//   else { if (v0.y & 16) s.w ^= 5; else { if (v0.y & 32) s.x ^= 7; } }
//   for (k = 0;;) {
//     if (k >= n) break;
//     ++k;
//     if (v0.z & k) { if (v0.w & k) { s.y += k; break; } else { if (v0.w & 64) { s.z ^= k; continue; } } s.x += 1; }
//     s.w += k;
//   }
//   if ((v0.y & 0x300) == 0x300) discard;
//   o0 = s;  o1 = (n, k, v0.y, v0.w).
inline std::vector<u32> LanesApartNestingProgram() {
  enum : u32 { kSum, kLoop, kTest, kKill };
  test::IlBuilder builder = LanesApartStart();
  const u32 bits[] = {1, 2, 4, 8, 16, 32, 64, 0x300, 7, 0, 3, 5};
  for (u32 k = 0; k < std::size(bits); ++k) builder.Add(Opcode::DclLiteral, {DeclaredLiteral(k), Splat(bits[k])});
  // The literal of bit b's test, and of the numbers after the bits.
  enum : u32 { kBit0, kBit1, kBit2, kBit3, kBit4, kBit5, kBit6, kKillBits, kSeven, kZero, kThree, kFive };
  const auto testBit = [&](u32 literal) {
    builder.Add(Opcode::And, {IlDst(kTest, il::kMaskX), Input(0, kYyyy), Literal(literal)})
        .Add(Opcode::IfNonZero, {Temp(kTest, kXxxx)});
  };
  builder.Add(Opcode::Mov, {IlDst(kSum), Input(1)})
      .Add(Opcode::And, {IlDst(kLoop, il::kMaskX), Input(0, kXxxx), Literal(kSeven)})
      .Add(Opcode::Mov, {IlDst(kLoop, il::kMaskY), Literal(kZero)});
  testBit(kBit0);
  testBit(kBit1);
  testBit(kBit2);
  builder.Add(Opcode::IAdd, {IlDst(kSum, il::kMaskX), Temp(kSum), Literal(kBit0)})
      .Add(Opcode::Else)
      .Add(Opcode::IAdd, {IlDst(kSum, il::kMaskY), Temp(kSum), Literal(kBit1)})
      .Add(Opcode::EndIf)
      .Add(Opcode::Else);
  testBit(kBit3);
  builder.Add(Opcode::IAdd, {IlDst(kSum, il::kMaskZ), Temp(kSum), Literal(kThree)})
      .Add(Opcode::EndIf)
      .Add(Opcode::EndIf)
      .Add(Opcode::Else);
  testBit(kBit4);
  builder.Add(Opcode::Xor, {IlDst(kSum, il::kMaskW), Temp(kSum), Literal(kFive)}).Add(Opcode::Else);
  testBit(kBit5);
  builder.Add(Opcode::Xor, {IlDst(kSum, il::kMaskX), Temp(kSum), Literal(kSeven)})
      .Add(Opcode::EndIf)
      .Add(Opcode::EndIf)
      .Add(Opcode::EndIf)
      .Add(Opcode::Loop)
      .Add(Opcode::IGe, {IlDst(kTest, il::kMaskX), Temp(kLoop, kYyyy), Temp(kLoop, kXxxx)})
      .Add(Opcode::BreakNonZero, {Temp(kTest, kXxxx)})
      .Add(Opcode::IAdd, {IlDst(kLoop, il::kMaskY), Temp(kLoop, kYyyy), Literal(kBit0)})
      .Add(Opcode::And, {IlDst(kTest, il::kMaskY), Input(0, kZzzz), Temp(kLoop, kYyyy)})
      .Add(Opcode::IfNonZero, {Temp(kTest, kYyyy)})
      .Add(Opcode::And, {IlDst(kTest, il::kMaskZ), Input(0, kWwww), Temp(kLoop, kYyyy)})
      .Add(Opcode::IfNonZero, {Temp(kTest, kZzzz)})
      .Add(Opcode::IAdd, {IlDst(kSum, il::kMaskY), Temp(kSum), Temp(kLoop, kYyyy)})
      .Add(Opcode::Break)
      .Add(Opcode::Else)
      .Add(Opcode::And, {IlDst(kTest, il::kMaskW), Input(0, kWwww), Literal(kBit6)})
      .Add(Opcode::IfNonZero, {Temp(kTest, kWwww)})
      .Add(Opcode::Xor, {IlDst(kSum, il::kMaskZ), Temp(kSum), Temp(kLoop, kYyyy)})
      .Add(Opcode::Continue)
      .Add(Opcode::EndIf)
      .Add(Opcode::EndIf)
      .Add(Opcode::IAdd, {IlDst(kSum, il::kMaskX), Temp(kSum), Literal(kBit0)})
      .Add(Opcode::EndIf)
      .Add(Opcode::IAdd, {IlDst(kSum, il::kMaskW), Temp(kSum), Temp(kLoop, kYyyy)})
      .Add(Opcode::EndLoop)
      .Add(Opcode::And, {IlDst(kKill, il::kMaskX), Input(0, kYyyy), Literal(kKillBits)})
      .Add(Opcode::IEq, {IlDst(kKill, il::kMaskX), Temp(kKill, kXxxx), Literal(kKillBits)})
      .Add(Opcode::DiscardNonZero, {Temp(kKill, kXxxx)})
      .Add(Opcode::Mov, {IlDst(kLoop, il::kMaskZ | il::kMaskW), Input(0, 0x3100)})
      .Add(Opcode::Mov, {Output(0), Temp(kSum)})
      .Add(Opcode::Mov, {Output(1), Temp(kLoop)});
  return builder.Finish();
}

// Ifs on the client's boolean constants b0 and b1, the first with an else:
//
//   r = 2.0;  if (b0) r = 1.0; else r = 3.0;  if (b1) r += 1.0;  o0 = r.
inline std::vector<u32> BooleanIfsProgram() {
  constexpr il::RegType kBooleanConstant{0};
  const auto boolean = [](u32 number) { return IlOperand(kBooleanConstant, number, kXxxx); };
  return VertexProgramWithOutputs(1)
      .Add(Opcode::DclLiteral, {DeclaredLiteral(0), Splat(0x3F800000)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(1), Splat(0x40000000)})
      .Add(Opcode::DclLiteral, {DeclaredLiteral(2), Splat(0x40400000)})
      .Add(Opcode::Mov, {IlDst(0), Literal(1)})
      .Add(Opcode::IfBool, {boolean(0)})
      .Add(Opcode::Mov, {IlDst(0), Literal(0)})
      .Add(Opcode::Else)
      .Add(Opcode::Mov, {IlDst(0), Literal(2)})
      .Add(Opcode::EndIf)
      .Add(Opcode::IfBool, {boolean(1)})
      .Add(Opcode::Add, {IlDst(0), Temp(0), Literal(0)})
      .Add(Opcode::EndIf)
      .Add(Opcode::Mov, {Output(0), Temp(0)})
      .Finish();
}

// One instruction that reads four constant buffers, whose clause needs all four constant windows:
//
//   t = bfi(cb0[0], cb1[0], cb2[0], cb3[0]);  o0 = t + cb3[1];  o1 = t ^ cb2[1].
inline std::vector<u32> FourBuffersProgram() {
  using il::OperandToken;
  const auto constant = [](u32 buffer, u32 vector) -> IlWords {
    return {OperandToken(il::RegType::ConstantBuffer, buffer).Word() | OperandToken::kHasModifier(1) |
                OperandToken::kHasSecondDimension(1),
            kXyzw, OperandToken(il::RegType::ConstantBuffer, vector).Word()};
  };
  return VertexProgramWithOutputs(2)
      .Add(Opcode::Bfi, {IlDst(0), constant(0, 0), constant(1, 0), constant(2, 0), constant(3, 0)})
      .Add(Opcode::IAdd, {Output(0), Temp(0), constant(3, 1)})
      .Add(Opcode::Xor, {Output(1), Temp(0), constant(2, 1)})
      .Finish();
}

}  // namespace qor::sc::earlier
