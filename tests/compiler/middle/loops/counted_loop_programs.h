// Programs with loops that count: a counter that starts at a constant, steps by one and breaks at a limit.
#pragma once

#include "tests/compiler/middle/random_program.h"

namespace qor::sc {

// The view is the store's destination and also its last source, so the store depends on what the
// view held before it as well as on the data and address.
inline SCInst* StoreToUav(Program& p, i32 slot, const SCIlSource& data, const SCIlSource& address) {
  SCIlSymbol* const uav = p.build.Symbol(RegType::Uav, slot);
  p.unit.uavs.At(u32(slot)).kind = ResourceKind::Raw;
  SCInst* const store = p.build.NewInst(IrOp::UavStore, {uav, kChannelsX}, {data, address});
  store->SetResourceSlot(slot);
  store->Uav().element = UavElement::Dword;
  store->AppendSrc(uav);
  return p.build.Append(store);
}

// Opens `for (i = start; i < limit; i += step)` on channel `channel` of register `counter`.
inline SCIlSource OpenCountedLoop(Program& p, i32 counter, u32 channel, i32 start, i32 limit) {
  // The step is left to CloseCountedLoop, which must end the loop. The test comes before the body,
  // so a start of 2 with a limit of 0 runs no round.
  SCIlSymbol* const i = p.R(counter);
  const SCIlSource value{i, Swizzle::Replicate(channel)};
  SCIlSymbol* const done = p.unit.NewTempSymbol();
  p.Emit(IrOp::Mov, {i, ChannelSet::Of(channel)}, {IntLiteral(u32(start))});
  p.build.OpenLoop();
  p.Emit(IrOp::IGe, {done, kChannelsX}, {value, IntLiteral(u32(limit))});
  // Keeps the lowest bit of the comparison's result, so the if tests 0 or 1.
  p.Emit(IrOp::And, {done, kChannelsX}, {{done, kXXXX}, IntLiteral(1)});
  p.If({done, kXXXX});
  p.build.BreakLoop();
  p.build.CloseIf();
  return value;
}

// Takes the source that OpenCountedLoop returned: its swizzle repeats one channel, so for zzzz
// only z is stepped. The body before it still reads the value that was tested.
inline void CloseCountedLoop(Program& p, const SCIlSource& counter, i32 step) {
  p.Emit(IrOp::IAdd, {counter.symbol, ChannelSet::Of(counter.swizzle[kX])}, {counter, IntLiteral(u32(step))});
  p.build.CloseLoop();
}

// Nested counted loops with products, sums that address stores, and the counters read through copies and other
// channels.
class RandomCountedLoops {
 public:
  RandomCountedLoops(Program& p, u32 seed) : p_(p), random_(seed) {}

  void Run() {
    for (i32 number = 0; number < 3; ++number) p_.Input(number);
    // A value from 0 to 15 that no loop changes but that is known only when the program runs.
    p_.Emit(IrOp::And, {p_.R(8), kChannelsX}, {{p_.R(0), kXXXX}, IntLiteral(15)});
    p_.Emit(IrOp::Mov, {p_.R(9), kChannelsXY}, {IntLiteral(0)});
    Loops(0);
    p_.Output(p_.R(9), kChannelsXY);
  }

 private:
  u32 Below(u32 limit) { return u32(random_() % limit); }

  // Only registers written before the first loop are read here. The literal wraps below zero: 1 -
  // 4 is stored as the bits of -3, giving -4 to 4.
  SCIlSource Invariant() {
    switch (Below(3)) {
      case 0: return IntLiteral(Below(9) - 4);
      case 1: return {p_.R(i32(Below(3))), Swizzle::Replicate(Below(4))};
      default: return {p_.R(8), kXXXX};
    }
  }

  void Loops(u32 depth) {
    // Depths 0 to 2 count in r10 to r12 and copy into r20 to r22, so an inner loop never
    // overwrites an outer counter.
    const i32 counter = 10 + i32(depth);
    const u32 channel = Below(4);
    const i32 step = 1 + i32(Below(3));
    // Starts run from -2 to 2 and limits from 0 to 7, so a loop makes at most 9 rounds, from -2 to
    // 6 by ones.
    const SCIlSource i = OpenCountedLoop(p_, counter, channel, i32(Below(5)) - 2, i32(Below(8)));
    SCIlSource read = i;
    if (Below(2)) {
      p_.Emit(IrOp::Mov, {p_.R(counter + 10), ChannelSet::Of(kZ)}, {i});
      read = {p_.R(counter + 10), kZZZZ};
    }
    for (u32 count = 1 + Below(3); count-- > 0;) {
      const ChannelSet result = ChannelSet::Of(Below(2));
      SCIlSymbol* const value = p_.unit.NewTempSymbol();
      switch (Below(3)) {
        case 0:
          p_.Emit(Below(2) ? IrOp::IMul : IrOp::UMul, {value, result}, {Below(2) ? read : Invariant(), Invariant()});
          break;
        case 1: p_.Emit(IrOp::IMul, {value, result}, {read, Invariant()}); break;
        default: p_.Emit(IrOp::IAdd, {value, result}, {Invariant(), read}); break;
      }
      const SCIlSource sum{value, Swizzle::Replicate(result.First())};
      if (Below(2)) StoreToUav(p_, 0, {p_.R(1), kXXXX}, sum);
      // Adding each result to r9, which Run outputs, makes it count even when no store uses it as
      // an address.
      p_.Emit(IrOp::IAdd, {p_.R(9), result}, {{p_.R(9), Swizzle::Replicate(result.First())}, sum});
    }
    if (depth < 2 && Below(2)) Loops(depth + 1);
    CloseCountedLoop(p_, i, step);
  }

  Program& p_;
  std::mt19937 random_;
};

}  // namespace qor::sc
