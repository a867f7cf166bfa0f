// Formatted stores of widened halves become d16 stores of the halves, two to a dword.
#include <gtest/gtest.h>

#include "compiler/backend/passes/d16_stores.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// Selectors of VPermB32, read from the lowest byte up: 0 to 3 pick a byte of source 1, 4 to 7 one
// of source 0, and 0x0C gives a zero byte. So 0x05040100 puts the low half of source 1 below the
// low half of source 0, and 0x0C0C0100 puts zeros above the low half of source 1.
constexpr u32 kPackPair = 0x05040100, kPackLast = 0x0C0C0100;

// Each test builds its data with `Widen` and `Half`, then passes it to `Store`, which emits the
// store and runs the pass over the whole graph at once. The data must therefore be complete before
// `Store` is called, and a second `Store` on one fixture runs the pass again over the stores
// already formed.
struct D16Fixture : test::MachineIrFixture {
  D16Fixture() : MachineIrFixture(16) {}

  SCMachineInst* Widen(MachineSrc half) { return b.Emit(VCvtF32F16, half); }
  SCMachineInst* Half() { return Input(MachineReg::NewVgpr()); }

  // The data is source 2, where the tests look for it afterwards. The pass changes the store in
  // place, so the returned pointer shows the new opcode and data.
  SCMachineInst* Store(MachineOp opcode, MachineSrc data) {
    SCMachineInst* const store = b.EmitVoid(opcode, 0, 0, data, Input(MachineReg::NewSgpr(16)));
    store->SetKept();
    FormD16Stores(cfg);
    return store;
  }

  // The halves that the pack reads, low first, and its selector.
  static std::tuple<const SCMachineOperand*, const SCMachineOperand*, u32> Pack(const SCMachineOperand* packed) {
    const SCMachineInst* const perm = packed->def;
    EXPECT_TRUE(perm->Is(VPermB32));
    // Source 1 supplies the selector's bytes 0 to 3, so it is returned first, as the low half.
    return {perm->GetSrc(1), perm->GetSrc(0), perm->GetSrc(2)->Imm32()};
  }
};

TEST(D16Stores, StoresASingleHalfAsItIs) {
  D16Fixture f;
  SCMachineInst* const h = f.Half();
  SCMachineInst* const store = f.Store(BufferStoreFormatX, f.Widen(h));
  EXPECT_TRUE(store->Is(BufferStoreFormatD16X));
  // A lone low half needs no pack: the store reads the register that the widening read.
  EXPECT_EQ(store->GetSrc(2), h->GetDst());

  D16Fixture g;
  SCMachineInst* const constant = g.Store(TbufferStoreFormatX, g.Widen(Imm16(0x3C00)));
  EXPECT_TRUE(constant->Is(TbufferStoreFormatD16X));
  // The constant stays in its 16-bit form, where 0x3C00 is 1.0, and is not turned into the 32-bit
  // pattern 0x3F800000.
  EXPECT_EQ(constant->GetSrc(2)->value, 0x3C00u);
}

TEST(D16Stores, PacksTwoHalvesToADword) {
  D16Fixture f;
  SCMachineInst* const h[] = {f.Half(), f.Half(), f.Half(), f.Half()};
  SCMachineInst* const widened[] = {f.Widen(h[0]), f.Widen(h[1]), f.Widen(h[2]), f.Widen(h[3])};
  SCMachineInst* const store =
      f.Store(BufferStoreFormatXyzw, f.b.Emit(Merge, widened[0], widened[1], widened[2], widened[3]));
  ASSERT_TRUE(store->Is(BufferStoreFormatD16Xyzw));
  const SCMachineInst* const merged = store->GetSrc(2)->def;
  ASSERT_TRUE(merged->Is(Merge));
  // Four halves of 2 bytes make 8 bytes, where the four widened values took 16.
  EXPECT_EQ(merged->GetDst()->size, 8);
  EXPECT_EQ(D16Fixture::Pack(merged->GetSrc(0)), std::tuple(h[0]->GetDst(), h[1]->GetDst(), kPackPair));
  EXPECT_EQ(D16Fixture::Pack(merged->GetSrc(1)), std::tuple(h[2]->GetDst(), h[3]->GetDst(), kPackPair));
}

TEST(D16Stores, PutsZeroAboveALastHalfAndStoresZeroComponents) {
  D16Fixture f;
  SCMachineInst* const a = f.Half();
  SCMachineInst* const b = f.Half();
  SCMachineInst* const c = f.Half();
  SCMachineInst* const three = f.Store(BufferStoreFormatXyz, f.b.Emit(Merge, f.Widen(a), f.Widen(b), f.Widen(c)));
  ASSERT_TRUE(three->Is(BufferStoreFormatD16Xyz));
  const SCMachineInst* const merged = three->GetSrc(2)->def;
  const auto [low, high, selector] = D16Fixture::Pack(merged->GetSrc(1));
  // The third half has no partner, so its dword is filled up with zero.
  EXPECT_EQ(std::tuple(low, high->value, selector), std::tuple(c->GetDst(), 0u, kPackLast));

  SCMachineInst* const two = f.Store(BufferStoreFormatXy, f.b.Emit(Merge, f.Widen(a), 0u));
  ASSERT_TRUE(two->Is(BufferStoreFormatD16Xy));
  const auto [first, zero, pair] = D16Fixture::Pack(two->GetSrc(2));
  // Here the zero is a component of its own, so the selector is that of a full pair, with the
  // constant 0 as the high half.
  EXPECT_EQ(std::tuple(first, zero->value, pair), std::tuple(a->GetDst(), 0u, kPackPair));
}

// What is not a plain widening of a half, or is not a formatted store, stays as it is.
TEST(D16Stores, LeavesOtherDataAlone) {
  // Each case gets a fresh fixture, and an unchanged opcode shows that the pass passed the store
  // over.
  const auto stays = [](auto&& build) {
    D16Fixture f;
    const auto [opcode, data] = build(f);
    SCMachineInst* const store = f.Store(opcode, data);
    EXPECT_EQ(store->Opcode(), opcode);
  };
  // One component that is not widened is enough to keep the whole store as it is.
  stays([](D16Fixture& f) {
    return std::pair(BufferStoreFormatXy, MachineSrc(f.b.Emit(Merge, f.Widen(f.Half()), f.Half())));
  });
  stays([](D16Fixture& f) { return std::pair(BufferStoreFormatXy, MachineSrc(f.Input(MachineReg::NewVgpr(8)))); });
  stays([](D16Fixture& f) { return std::pair(BufferStoreDword, MachineSrc(f.Widen(f.Half()))); });
  // The negation sits on the source of the widening, so the register alone no longer holds the
  // stored value.
  stays([](D16Fixture& f) { return std::pair(BufferStoreFormatX, MachineSrc(f.Widen(Neg(f.Half())))); });
  stays([](D16Fixture& f) {
    SCMachineInst* const widened = f.Widen(f.Half());
    // Clamping changes the widened result, so the half itself is not what would be stored.
    widened->AsValu()->clamp = true;
    return std::pair(BufferStoreFormatX, MachineSrc(widened));
  });
  // A half that is not a half of its dword.
  stays([](D16Fixture& f) { return std::pair(BufferStoreFormatX, MachineSrc(f.Widen(Part(f.Half(), 1, 2)))); });
}

// The halves of one dword, as a packed operation leaves them, are taken from where they are.
TEST(D16Stores, TakesUpperHalvesFromTheirDwords) {
  D16Fixture f;
  SCMachineInst* const pair = f.Half();
  SCMachineInst* const two =
      f.Store(BufferStoreFormatXy, f.b.Emit(Merge, f.Widen(Part(pair, 0, 2)), f.Widen(Part(pair, 2, 2))));
  ASSERT_TRUE(two->Is(BufferStoreFormatD16Xy));
  // Both sources are the same dword: bytes 0 and 1 come from source 1, and selector bytes 6 and 7
  // take the upper half of source 0.
  EXPECT_EQ(D16Fixture::Pack(two->GetSrc(2)), std::tuple(pair->GetDst(), pair->GetDst(), 0x07060100u));

  // Unlike a lone low half, a lone upper half needs a permute: 0x0C0C0302 moves bytes 2 and 3 down
  // and puts zeros above them.
  SCMachineInst* const one = f.Store(BufferStoreFormatX, f.Widen(Part(pair, 2, 2)));
  ASSERT_TRUE(one->Is(BufferStoreFormatD16X));
  const auto [low, zero, selector] = D16Fixture::Pack(one->GetSrc(2));
  EXPECT_EQ(std::tuple(low, zero->value, selector), std::tuple(pair->GetDst(), 0u, 0x0C0C0302u));
}

}  // namespace
}  // namespace qor::sc
