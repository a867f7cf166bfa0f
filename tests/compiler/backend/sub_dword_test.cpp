// Which values the sub-dword group packs into the free bytes of others, how their readers follow, and when constants
// are shared.
#include <gtest/gtest.h>

#include "compiler/backend/regalloc/late_pass.h"
#include "compiler/backend/sub_dword/sub_dword.h"
#include "compiler/machine/ir/source_positions.h"
#include "compiler/pipeline/pipeline.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;

struct SubDwordFixture : test::MachineIrFixture {
  SubDwordFixture() : MachineIrFixture(15) {}

  // A 16-bit result of half `part` of a fresh input.
  SCMachineInst* Half(u32 part = 0) { return b.Emit(VExpF16, Part(input, 2 * part, 2)); }
  void Store(MachineSrc value) { AtByteOffset(b.Emit(BufferStoreDword, 0, 0, value, descriptor))->SetKept(); }

  SCMachineInst* input = Input();
  SCMachineInst* descriptor = Input(MachineReg::NewSgpr(16));
};

// The group runs only where the chip selects parts of vector registers, and only under its option.
TEST(SubDwordPacking, RunsOnlyWhereTheChipSelectsPartsOfRegisters) {
  const SCPass* pass = nullptr;
  for (const SCPhase& phase : Phases()) {
    for (const SCPass& candidate : phase.passes) pass = candidate.name == "PackSubDwords" ? &candidate : pass;
  }
  ASSERT_NE(pass, nullptr);
  for (const u32 generation : {13u, 14u, 15u, 16u}) {
    for (const bool isOn : {false, true}) {
      test::MachineIrFixture f(generation);
      f.compiler->Options().Set(Option::PackSubDwords, isOn);
      EXPECT_EQ(pass->gate(*f.compiler), isOn && generation >= 15) << generation << " " << isOn;
    }
  }
}

// An instruction kept out of the sub-dword forms writes its whole register, and hosts the next half in its upper
// bytes instead.
TEST(SubDwordPacking, AnExcludedInstructionIsNotPacked) {
  SubDwordFixture f;
  SCMachineInst* const first = f.Half(0);
  SCMachineInst* const second = f.Half(1);
  second->AsValu()->subDwordExcluded = true;
  SCMachineInst* const third = f.Half(0);
  f.Store(f.b.Emit(VAddF16, f.b.Emit(VAddF16, first, second), third));
  ASSERT_TRUE(PackSubDwords(f.cfg));
  ASSERT_EQ(VerifyMachineIr(f.cfg), "");
  EXPECT_FALSE(second->AsValu()->HasPartialDst()) << PrintMachineIr(f.cfg);
  EXPECT_TRUE(third->AsValu()->HasPartialDst()) << PrintMachineIr(f.cfg);
}

// Two halves alive at once, each read only in its low half, share one register; the sum reads both from it.
TEST(SubDwordPacking, PutsASecondHalfAboveTheFirst) {
  SubDwordFixture f;
  SCMachineInst* const first = f.Half(0);
  SCMachineInst* const second = f.Half(1);
  SCMachineInst* const sum = f.b.Emit(VAddF16, first, second);
  f.Store(sum);
  ASSERT_TRUE(PackSubDwords(f.cfg));
  ASSERT_EQ(VerifyMachineIr(f.cfg), "");
  const SCMachineInstValu& placed = *second->AsValu();
  EXPECT_EQ(std::pair(placed.dstOffset, placed.dstWidth), std::pair(u8(2), u8(2)));
  EXPECT_EQ(placed.GetSrc(u32(placed.PreservedSrcIndex())), first->GetDst());
  EXPECT_EQ(std::pair(sum->GetSrc(0), sum->GetSrcSlot(0).offset), std::pair(second->GetDst(), u16(0)));
  EXPECT_EQ(sum->GetSrcSlot(1), (SCMachineSrcSlot{second->GetDst(), 2, 2}));
}

// A value put above another keeps the bytes of the one below, whatever its instruction said of unwritten bytes.
TEST(SubDwordPacking, AValuePutAboveAnotherKeepsItsBytes) {
  for (const DstUnused policy : {DstUnused::Zero, DstUnused::SignExtend, DstUnused::Preserve}) {
    SubDwordFixture f;
    SCMachineInst* const first = f.Half(0);
    SCMachineInst* const second = f.Half(1);
    second->AsValu()->dstUnused = policy;
    f.Store(f.b.Emit(VAddF16, first, second));
    ASSERT_TRUE(PackSubDwords(f.cfg));
    const SCMachineInstValu& placed = *second->AsValu();
    ASSERT_TRUE(placed.HasPartialDst()) << PrintMachineIr(f.cfg);
    EXPECT_EQ(placed.dstUnused, DstUnused::Preserve) << int(policy);
  }
}

// A reader in a block that the walk over the regions does not reach would go unseen, and could be left reading a
// register that another value now shares: the group then packs nothing.
TEST(SubDwordPacking, PacksNothingWhenABlockLiesOutsideTheWalk) {
  SubDwordFixture f;
  SCMachineInst* const first = f.Half(0);
  SCMachineInst* const second = f.Half(1);
  f.Store(f.b.Emit(VAddF16, first, second));
  MachineBuilder apart = MachineBuilder::AtEnd(f.NewBlock());
  AtByteOffset(apart.Emit(BufferStoreDword, 0, 0, second, f.descriptor))->SetKept();
  EXPECT_FALSE(PackSubDwords(f.cfg));
  EXPECT_FALSE(second->AsValu()->HasPartialDst()) << PrintMachineIr(f.cfg);
}

// The bytes of a host that a packed value keeps come from the lanes that ran the host: after a write of EXEC the
// second half keeps a register of its own, and either write of EXEC splits the chain of hosts alike.
TEST(SubDwordPacking, PacksNoValueIntoAHostOfOtherLanes) {
  for (const bool writesExec : {false, true}) {
    SCOPED_TRACE(writesExec);
    SubDwordFixture f;
    SCMachineInst* const first = f.Half(0);
    if (writesExec) f.b.EmitTo(kExecReg, SMovB64, f.Input(MachineReg::NewLaneMask()));
    SCMachineInst* const second = f.Half(1);
    f.Store(f.b.Emit(VAddF16, first, second));
    PackSubDwords(f.cfg);
    ASSERT_EQ(VerifyMachineIr(f.cfg), "");
    EXPECT_EQ(second->AsValu()->HasPartialDst(), !writesExec) << PrintMachineIr(f.cfg);
  }
}

// Byte results alive at once, each read only in its low byte, fill one register at offsets 0 to 3 in turn; a fifth
// finds no room there and takes a register of its own.
TEST(SubDwordPacking, FourBytesFillOneRegisterAndAFifthStartsAnother) {
  SubDwordFixture f;
  std::array<SCMachineInst*, 5> bytes{};
  std::array<SCMachineInst*, 5> inputs{};
  for (SCMachineInst*& input : inputs) input = f.Input();
  for (u32 i = 0; i < bytes.size(); ++i) bytes[i] = f.b.Emit(VXorB32, f.input, inputs[i]);
  MachineSrc sum = f.b.Emit(VOrB32, Part(bytes[0], 0, 1), Part(bytes[1], 0, 1));
  for (u32 i = 2; i < bytes.size(); ++i) sum = f.b.Emit(VOrB32, sum, Part(bytes[i], 0, 1));
  f.Store(sum);
  ASSERT_TRUE(PackSubDwords(f.cfg));
  ASSERT_EQ(VerifyMachineIr(f.cfg), "") << PrintMachineIr(f.cfg);
  for (u32 i = 0; i < bytes.size(); ++i) {
    SCOPED_TRACE(i);
    const SCMachineInstValu& placed = *bytes[i]->AsValu();
    const bool isPacked = i != 0 && i != 4;
    EXPECT_EQ(placed.HasPartialDst(), isPacked) << PrintMachineIr(f.cfg);
    if (!isPacked) continue;
    EXPECT_EQ(placed.dstOffset, i);
    EXPECT_EQ(placed.GetSrc(u32(placed.PreservedSrcIndex())), bytes[i - 1]->GetDst());
  }
}

// A reader that cannot select a part of a register gets it shifted down: the upper half by a shift, a byte in the
// middle by a bit-field extract. Readers of the same part in a row share the extraction.
TEST(SubDwordPacking, AReaderThatCannotSelectThePartGetsItShiftedDown) {
  struct Case {
    u32 part;
    MachineOp extraction;
    u32 shift;
  };
  for (const Case& c : {Case{1, VLshrrevB32, 16}, Case{3, VBfeU32, 8}}) {
    SCOPED_TRACE(c.part);
    SubDwordFixture f;
    const bool isByte = c.extraction == VBfeU32;
    const auto value = [&](u32 i) {
      return isByte ? Part(f.b.Emit(VXorB32, f.input, f.Input()), 0, 1) : MachineSrc(f.Half(i));
    };
    const MachineSrc first = value(0), second = value(1);
    std::array<SCMachineInst*, 2> readers{};
    for (SCMachineInst*& reader : readers) reader = f.b.Emit(isByte ? VBfeU32 : VFmaF16, first, second, first);
    f.Store(f.b.Emit(VAddU32, readers[0], readers[1]));
    ASSERT_TRUE(PackSubDwords(f.cfg));
    ASSERT_EQ(VerifyMachineIr(f.cfg), "") << PrintMachineIr(f.cfg);

    const SCMachineInstValu& placed = *second.slot.operand->def->AsValu();
    EXPECT_EQ(placed.dstOffset, isByte ? 1 : 2) << PrintMachineIr(f.cfg);
    const SCMachineInst* const extraction = readers[0]->GetSrcDef(1);
    ASSERT_TRUE(extraction && extraction->Is(c.extraction)) << PrintMachineIr(f.cfg);
    EXPECT_EQ(extraction->GetSrc(isByte ? 1 : 0)->Imm32(), c.shift);
    EXPECT_EQ(readers[1]->GetSrcDef(1), extraction);
  }
}

// A v_mad_f16 that reads the upper half of a register in source 0 or 1 becomes a v_mac_f16 that selects it, with the
// mad's destination, sources, modes and flags. With a modifier on its addend, an addend in a scalar register, an
// output modifier, mads made fused multiply-adds, or a mad kept out of the sub-dword forms, it stays a mad and reads
// the half through a shift.
TEST(SubDwordPacking, AMadThatReadsAnUpperHalfBecomesAMac) {
  enum class Variant { Plain, ClampedSecond, NegatedAddend, ScalarAddend, ScaledResult, FusedMads, Excluded };
  for (const Variant variant : {Variant::Plain, Variant::ClampedSecond, Variant::NegatedAddend, Variant::ScalarAddend,
                                Variant::ScaledResult, Variant::FusedMads, Variant::Excluded}) {
    SCOPED_TRACE(int(variant));
    SubDwordFixture f;
    f.compiler->Options().Set(Option::FmaForMad, variant == Variant::FusedMads);
    SCMachineInst* const first = f.Half(0);
    SCMachineInst* const second = f.Half(1);
    const MachineSrc addend =
        variant == Variant::ScalarAddend ? MachineSrc(f.Input(MachineReg::NewSgpr(4))) : MachineSrc(first);
    const u32 index = variant == Variant::ClampedSecond ? 0 : 1;
    SCMachineInst* const mad =
        index == 0 ? f.b.Emit(VMadF16, second, first, addend) : f.b.Emit(VMadF16, first, second, addend);
    SCMachineInstValu& madValu = *mad->AsValu();
    madValu.SetSrcNeg(1 - index);
    madValu.clamp = variant == Variant::ClampedSecond;
    madValu.SetSrcNeg(2, variant == Variant::NegatedAddend);
    if (variant == Variant::ScaledResult) madValu.omod = OutputModifier::Times2;
    madValu.subDwordExcluded = variant == Variant::Excluded;
    SCMachineOperand* const result = mad->GetDst();
    SCMachineInst* const sum = f.b.Emit(VAddF16, result, second);
    f.Store(sum);
    ASSERT_TRUE(PackSubDwords(f.cfg));
    ASSERT_EQ(VerifyMachineIr(f.cfg), "") << PrintMachineIr(f.cfg);
    ASSERT_EQ(second->AsValu()->dstOffset, 2) << PrintMachineIr(f.cfg);

    const SCMachineInst* const reader = sum->GetSrcDef(0);
    ASSERT_NE(reader, nullptr);
    const bool becomesMac = variant == Variant::Plain || variant == Variant::ClampedSecond;
    if (!becomesMac) {
      EXPECT_EQ(reader, mad);
      ASSERT_TRUE(mad->GetSrcDef(index) && mad->GetSrcDef(index)->Is(VLshrrevB32)) << PrintMachineIr(f.cfg);
      continue;
    }
    ASSERT_TRUE(reader->Is(VMacF16)) << PrintMachineIr(f.cfg);
    EXPECT_FALSE(mad->IsLinked());
    EXPECT_EQ(reader->GetDst(), result);
    EXPECT_EQ(reader->GetSrcSlot(index), (SCMachineSrcSlot{second->GetDst(), 2, 2}));
    EXPECT_EQ(reader->GetSrcSlot(1 - index).operand, second->GetDst());
    EXPECT_EQ(reader->GetSrcSlot(1 - index).offset, 0);
    EXPECT_EQ(reader->GetSrc(2), second->GetDst());
    const SCMachineInstValu& mac = *reader->AsValu();
    EXPECT_TRUE(mac.GetSrcNeg(1 - index));
    EXPECT_FALSE(mac.GetSrcNeg(index));
    EXPECT_EQ(mac.clamp, variant == Variant::ClampedSecond);
    EXPECT_EQ(mac.denormMode, madValu.denormMode);

    // The allocation gives the result the addend's register, as the short form takes it.
    ASSERT_EQ(f.compiler->Try([&] { AllocateRegisters(f.cfg); }), SCError::None) << f.compiler->LastFailure();
    ASSERT_TRUE(reader->IsLinked()) << PrintMachineIr(f.cfg);
    EXPECT_EQ(reader->GetDstRegister(), reader->GetSrcSlot(2).FirstReg()) << PrintMachineIr(f.cfg);
  }
}

// A value that a block of another chain reads, or that a phi reads, keeps its register.
TEST(SubDwordPacking, NarrowsNothingReadOutsideItsChain) {
  for (const bool byPhi : {false, true}) {
    SubDwordFixture f;
    SCMachineInst* const first = f.Half(0);
    SCMachineInst* const second = f.Half(1);
    SCMachineBlock* const left = f.NewBlock();
    SCMachineBlock* const join = f.NewBlock();
    f.entry->RemoveEdge(f.exit);
    f.entry->AddEdge(left);
    f.entry->AddEdge(join);
    left->AddEdge(join);
    join->AddEdge(f.exit);
    f.b = MachineBuilder::AtEnd(join);
    SCMachineInst* const reader = byPhi ? f.b.Emit(Phi, second, first) : f.b.Emit(VAddF16, first, second);
    f.Store(reader);
    PackSubDwords(f.cfg);
    EXPECT_FALSE(second->AsValu()->HasPartialDst());
    EXPECT_EQ(reader->GetSrc(1), byPhi ? first->GetDst() : second->GetDst());
  }
}

// Users of one constant in the sub-dword forms, which take none, read it from one move if they are near.
TEST(SubDwordPacking, SharesAConstantBetweenNearUsers) {
  for (const u32 apart : {15u, 20u}) {
    SubDwordFixture f;
    SCMachineInst* const first = f.b.Emit(VAddF16, Imm16(0x4500), Part(f.input, 0, 2));
    for (u32 i = 1; i < apart; ++i) f.b.Emit(VMovB32, f.input);
    SCMachineInst* const second = f.b.Emit(VAddF16, Imm16(0x4500), Part(f.input, 2, 2));
    f.Store(f.b.Emit(VAddF16, first, second));
    PackSubDwords(f.cfg);
    const bool shared = apart < 16;
    EXPECT_EQ(first->IsSrcImmediate(0), !shared) << apart;
    EXPECT_EQ(second->IsSrcImmediate(0), !shared) << apart;
    if (shared) {
      ASSERT_TRUE(first->GetSrcDef(0)->Is(VMovB32));
      EXPECT_EQ(first->GetSrc(0), second->GetSrc(0));
    }
  }
}

// A vector move serves the lanes that it ran for; a user after a change of EXEC gets its own.
TEST(SubDwordPacking, SharesNoConstantAcrossAWriteOfExec) {
  SubDwordFixture f;
  SCMachineInst* const first = f.b.Emit(VAddF16, Imm16(0x4500), Part(f.input, 0, 2));
  f.b.EmitTo(kExecReg, SMovB64, f.Input(MachineReg::NewLaneMask()));
  SCMachineInst* const second = f.b.Emit(VAddF16, Imm16(0x4500), Part(f.input, 2, 2));
  f.Store(f.b.Emit(VAddF16, first, second));
  PackSubDwords(f.cfg);
  EXPECT_TRUE(first->IsSrcImmediate(0));
  EXPECT_TRUE(second->IsSrcImmediate(0));
}

SCMachineInst* FindInst(const SCMachineBlock* block, MachineOp opcode) {
  for (SCMachineInst* inst : block->Insts()) {
    if (inst->Is(opcode)) return inst;
  }
  return nullptr;
}

// A v_perm_b32 reads the bytes that its selector names: with the low halves of both values (selector bytes 0, 1, 4
// and 5) the second goes above the first, and the perm takes both from that register. With the upper half of the
// second (bytes 6 and 7) the second keeps a register of its own. A selector of all ones takes only constant bytes, so
// that the halves pack as they do for their other reader.
TEST(SubDwordPacking, APermReadsTheBytesItsSelectorNames) {
  for (const u32 selector : {0x05040100u, 0x07060100u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(selector);
    SubDwordFixture f;
    SCMachineInst* const first = f.Half(0);
    SCMachineInst* const second = f.Half(1);
    SCMachineInst* const perm = f.b.Emit(VPermB32, second, first, selector);
    f.Store(perm);
    const bool readsNeither = selector == 0xFFFFFFFFu;
    if (readsNeither) f.Store(f.b.Emit(VAddF16, first, second));
    PackSubDwords(f.cfg);
    ASSERT_EQ(VerifyMachineIr(f.cfg), "");
    const bool packs = selector != 0x07060100u;
    EXPECT_EQ(second->AsValu()->HasPartialDst(), packs);
    if (!readsNeither) {
      EXPECT_EQ(perm->GetSrc(0) == perm->GetSrc(1), packs);
    }
  }
}

// A v_perm_b32 that puts the low half of its source 1 above the low half of its source 0, where source 1 was packed
// above source 0, reads the whole register as it is: it becomes a move of the packed value's register.
TEST(SubDwordPacking, APermThatRebuildsThePackedRegisterBecomesAMove) {
  SubDwordFixture f;
  SCMachineInst* const first = f.Half(0);
  SCMachineInst* const second = f.Half(1);
  SCMachineInst* const perm = f.b.Emit(VPermB32, first, second, 0x01000504u);
  SCMachineInst* const store = AtByteOffset(f.b.Emit(BufferStoreDword, 0, 0, perm, f.descriptor));
  store->SetKept();
  ASSERT_TRUE(PackSubDwords(f.cfg));
  ASSERT_EQ(VerifyMachineIr(f.cfg), "");
  EXPECT_EQ(std::pair(second->AsValu()->dstOffset, second->AsValu()->dstWidth), std::pair(u8(2), u8(2)));
  EXPECT_FALSE(perm->IsLinked());
  const SCMachineInst* const move = store->GetSrcDef(memory_src::kData);
  ASSERT_TRUE(move && move->Is(VMovB32)) << PrintMachineIr(f.cfg);
  EXPECT_EQ(move->GetSrcSlot(0), (SCMachineSrcSlot{second->GetDst(), 4, 0}));
  // The identity selector is held in no register.
  for (const SCMachineInst* inst : f.entry->Insts()) EXPECT_FALSE(inst->Is(SMovB32)) << PrintMachineIr(f.cfg);
}

// A read of other lanes whose one reader is a short ALU operation becomes that operation on the other lanes' value,
// with the reader's other source second. A reader that cannot take it (one that reads it in its second source and is
// not commutative, one that is not alone, one with an integer result) leaves the read as it is.
TEST(SubDwordPacking, FusesAReadOfOtherLanesIntoItsReader) {
  struct Case {
    const char* name;
    MachineOp reader;
    bool readSecond;
    bool twoReaders;
    MachineOp fused;  // None: nothing is fused.
  };
  const Case kCases[] = {
      {"float multiply", VMulF32, false, false, VAluOtherF32},
      {"commutative, read second", VMulU32U24, true, false, VAluOtherB32},
      {"one source", VCvtF32U32, false, false, VAluOtherF32},
      {"not commutative, read second", VSubF32, true, false, MachineOp::None},
      {"two readers", VMulF32, false, true, MachineOp::None},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SubDwordFixture f;
    SCMachineInst* const other = f.Input();
    SCMachineInst* const read = f.b.Emit(VReadOtherB32, f.input, 15, 15, 0xAA);
    read->Cast<SCMachineInstValuCrossLane>().innerOpcode = VMovB32;
    SCMachineInst* const reader = c.reader == VCvtF32U32 ? f.b.Emit(c.reader, read)
                                  : c.readSecond         ? f.b.Emit(c.reader, other, read)
                                                         : f.b.Emit(c.reader, read, other);
    SCMachineOperand* const result = reader->GetDst();
    f.Store(reader);
    if (c.twoReaders) f.Store(read);
    PackSubDwords(f.cfg);
    ASSERT_EQ(VerifyMachineIr(f.cfg), "");
    SCMachineInst* const fused = c.fused == MachineOp::None ? nullptr : FindInst(f.entry, c.fused);
    if (c.fused == MachineOp::None) {
      EXPECT_EQ(read->Block(), f.entry);
      EXPECT_EQ(FindInst(f.entry, VReadOtherB32), read);
      EXPECT_EQ(FindInst(f.entry, VAluOtherF32), nullptr);
      continue;
    }
    ASSERT_NE(fused, nullptr);
    EXPECT_EQ(FindInst(f.entry, VReadOtherB32), nullptr);
    EXPECT_EQ(FindInst(f.entry, c.reader), nullptr);
    const auto& crossLane = fused->Cast<SCMachineInstValuCrossLane>();
    EXPECT_EQ(crossLane.innerOpcode, c.reader);
    EXPECT_EQ(fused->GetDst(), result);
    EXPECT_EQ(fused->GetSrc(0), f.input->GetDst());
    EXPECT_EQ(fused->GetSrc(3)->Imm32(), 0xAAu);
    if (c.reader == VCvtF32U32) {
      EXPECT_EQ(fused->GetNumSrcSlots(), 4u);
    } else {
      EXPECT_EQ(fused->GetSrc(4), other->GetDst());
    }
  }
}

}  // namespace
}  // namespace qor::sc
