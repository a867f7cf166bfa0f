// Buffer accesses, descriptors and exports after lowering.
#include <numeric>

#include "compiler/machine/encode/export_variants.h"
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/legalize/legalize_operands.h"
#include "compiler/machine/lower/lower_insts.h"
#include "tests/compiler/machine/lower/lowering_fixture.h"

namespace qor::test {
namespace {

// Tests of this suite build a small program by hand in a LoweredProgram for the generation that
// GetParam() names. Some run it and compare the outputs, the data buffer or the exports with
// values worked out from the lanes' inputs. Others call ExpandInsts or LegalizeInsts directly and
// look at the instructions left behind. A few do both: they run the pass, route the operands of
// the rewritten instruction to outputs, unlink that instruction and run the rest. The two plain
// TESTs fix the generation because their subject depends on it.
QOR_ON_EACH_GENERATION(Memory);

// Fills word i with the value i, so a loaded value names the place it came from: reading 29 means
// the access hit byte 116.
std::vector<u32> Counting(u32 count) {
  std::vector<u32> words(count);
  std::iota(words.begin(), words.end(), 0);
  return words;
}

TEST_P(Memory, ThreeDwordAccessesAtEveryKindOfAddress) {
  // The lane offset must show up in the address only for the forms that use it. The copy offset
  // puts the stores beyond every word that the loads read, the highest of which ends at byte 4120.
  constexpr u32 kLaneOffset = 16, kCopyOffset = 8192;
  enum class Address { None, Offset, Index, IndexAndOffset, Pointer };
  // With 4092 the three dwords start at 4092, 4096 and 4100, so an access that is split in two
  // must also get the offset of its second part right.
  for (const u32 offset : {100, 4092}) {
    for (const Address form :
         {Address::None, Address::Offset, Address::Index, Address::IndexAndOffset, Address::Pointer}) {
      // A fresh program for each combination, since compiling rewrites the instructions.
      LoweredProgram p(GetParam());
      // With both an index and an offset the index comes first in the pair, so y, which is 0, is
      // the index and x, which is 16, the offset. Address::None also gets x, which must then be
      // ignored because neither offen nor idxen is set.
      const MachineSrc address = form == Address::IndexAndOffset ? p.b.Emit(Merge, p.y, p.x)
                                 : form == Address::Pointer      ? p.vectors[0]
                                 : form == Address::Index        ? p.y
                                                                 : p.x;
      SCMachineInst* const load = AtByteOffset(p.b.Emit(BufferLoadDwordx3, address, 0, p.dataBuffer));
      SCMachineInst* const store =
          AtByteOffset(p.b.EmitVoid(BufferStoreDwordx3, address, kCopyOffset, load, p.dataBuffer));
      // No instruction reads anything from the store, so it is marked as kept; its effect shows
      // only in memory.
      store->SetKept();
      // Load and store get the same offset and address form, so the copy lands exactly kCopyOffset
      // bytes after its source.
      for (SCMachineInst* const inst : {load, store}) {
        auto& access = inst->Cast<SCMachineInstBuffer>();
        access.offset = offset;
        access.offen = form == Address::Offset || form == Address::IndexAndOffset;
        access.idxen = form == Address::Index || form == Address::IndexAndOffset;
        access.addr64 = form == Address::Pointer;
      }
      p.Output(p.x);
      // The 4096 words cover 16384 bytes, enough for the highest copy, which ends at byte 12312.
      // The index is 0 in this lane, so the index forms add nothing to the address whatever the
      // stride.
      ASSERT_NO_FATAL_FAILURE(p.Execute({{{kLaneOffset, 0}}}, Counting(4096)));

      // For Address::Offset at 100 this is 116, so words 29, 30 and 31 are expected at byte 8308.
      // Had the store not happened, the words there would still hold their own numbers, 2077 and
      // up.
      const u32 first = offset + (form == Address::None || form == Address::Index ? 0 : kLaneOffset);
      EXPECT_THAT(p.bench.Download(p.dataAddress + kCopyOffset + first, 3),
                  testing::ElementsAre(first / 4, first / 4 + 1, first / 4 + 2))
          << "form " << u32(form) << " at " << offset;
    }
  }
}

// The generation without three-dword accesses splits them; the first part joins the graph's table of kept inputs
// where the access is in it, and a store's second part follows the first in the order of memory when the first
// yields a token, else the access that both follow.
TEST(BufferSplit, PartsKeepTheirPlaceInTheTableAndInTheOrderOfMemory) {
  constexpr u32 kThreeDwordsUnsupported = 13;
  for (const bool yieldsToken : {false, true}) {
    LoweredProgram p(kThreeDwordsUnsupported);
    SCMachineInst* const load = AtByteOffset(p.b.Emit(BufferLoadDwordx3, p.x, 0, p.dataBuffer));
    // Only the load is registered. The store stays out, so that the checks below can tell a part
    // that inherits its place from one that must not gain one.
    p.cfg.AddOperand(load);
    const MachineReg uav = MachineReg::Of(OperandKind::UavToken);
    // An earlier store that yields a token, to give the three-dword store something to follow.
    SCMachineInst* const earlier = AtByteOffset(p.b.EmitTo(uav, BufferStoreDword, p.x, 0, p.z, p.dataBuffer, uav));
    // Both forms take the earlier token as their last source; they differ only in whether the
    // store yields a token of its own.
    SCMachineInst* const store =
        yieldsToken ? AtByteOffset(p.b.EmitTo(uav, BufferStoreDwordx3, p.x, 0, load, p.dataBuffer, earlier))
                    : AtByteOffset(p.b.EmitVoid(BufferStoreDwordx3, p.x, 0, load, p.dataBuffer, earlier));
    for (SCMachineInst* const access : {load, store}) access->Cast<SCMachineInstBuffer>().offen = true;
    store->SetKept();
    p.Output(p.x);
    // The block is fetched before the pass, which rewrites the instructions in it.
    SCMachineBlock* const block = load->Block();
    EXPECT_TRUE(ExpandInsts(p.cfg));

    std::vector<SCMachineInst*> firstParts;
    // Walking the block in order puts the load's first part at index 0 and the store's at index 1.
    for (SCMachineInst* inst = block->GetFirstInst(); inst; inst = inst->Next()) {
      if (inst->Is(BufferLoadDwordx2, BufferStoreDwordx2)) firstParts.push_back(inst);
    }
    ASSERT_EQ(firstParts.size(), 2u);
    EXPECT_TRUE(p.cfg.HoldsOperand(firstParts[0]));
    // The original load keeps its entry too, so the table names both parts.
    EXPECT_TRUE(p.cfg.HoldsOperand(load));
    EXPECT_FALSE(p.cfg.HoldsOperand(firstParts[1]));
    // The original store instruction itself becomes the second part, narrowed to the one dword
    // that remains.
    ASSERT_TRUE(store->Is(BufferStoreDword));
    // Source 4 is the token, after address, scalar offset, data and descriptor. Without it the
    // second part would have no recorded order against other accesses.
    const SCMachineOperand* const token = store->GetSrc(4);
    ASSERT_NE(token, nullptr) << yieldsToken;
    EXPECT_EQ(token, yieldsToken ? firstParts[1]->GetDst() : earlier->GetDst());
    // The first part follows the earlier store in both cases; only the second part's predecessor
    // depends on yieldsToken.
    EXPECT_EQ(firstParts[1]->GetSrc(4), earlier->GetDst());
  }
}

// The generations without 64-bit buffer addresses add up the whole address for a flat access.
TEST_P(Memory, PointerAccessesAddEveryOffset) {
  constexpr u32 kStoreOffset = 1024;
  LoweredProgram p(GetParam());
  // A scalar offset known only at run time, so it cannot be folded into the constants. It holds 4,
  // the first input of each lane below.
  const MachineSrc scalarOffset = Lo(p.scalars[0]);
  for (const u32 offset : {0, 12}) {
    // Zero, constant and register offsets are each combined with a zero and a nonzero instruction
    // offset, six loads in all.
    for (const MachineSrc& soffset : {MachineSrc(0), MachineSrc(8), scalarOffset}) {
      auto& load =
          AtByteOffset(p.b.Emit(BufferLoadDword, p.vectors[1], soffset, p.dataBuffer))->Cast<SCMachineInstBuffer>();
      load.offset = offset;
      load.addr64 = true;
      load.offen = false;
      p.Output(&load);
    }
  }
  // The store writes two dwords, the low one from the lane's third input and the high one zero.
  auto& store = AtByteOffset(p.b.EmitVoid(BufferStoreDwordx2, p.vectors[1], scalarOffset, p.vectors[2], p.dataBuffer))
                    ->Cast<SCMachineInstBuffer>();
  store.offset = kStoreOffset;
  store.addr64 = true;
  store.offen = false;
  store.SetKept();
  // The first input must be the same in all lanes because it is read as a scalar. The pointers
  // differ and are relative to the start of the data buffer.
  const Inputs lanes[] = {{4, 16, 0x1111}, {4, 40, 0x2222}, {4, 0, 0x3333}};
  ASSERT_NO_FATAL_FAILURE(p.Execute(lanes, Counting(1024)));
  for (u32 lane = 0; lane < std::size(lanes); ++lane) {
    const u32 pointer = u32(lanes[lane][1]);
    u32 output = 0;
    for (const u32 offset : {0, 12}) {
      // This order must match the loop that emitted the loads, as outputs are numbered in the
      // order they were added; the 4 stands for the scalar register.
      for (const u32 soffset : {0, 8, 4}) {
        // For the lane with pointer 40, scalar offset 4 and offset 12, byte 56 is read and word 14
        // is expected.
        EXPECT_EQ(p.Result(output++, lane), (pointer + soffset + offset) / 4) << offset << " " << soffset;
      }
    }
    // The lanes write at bytes 1044, 1068 and 1028, eight bytes each, so they neither overlap one
    // another nor touch the words that the loads read.
    EXPECT_THAT(p.bench.Download(p.dataAddress + kStoreOffset + 4 + pointer, 2),
                testing::ElementsAre(lanes[lane][2], 0));
  }
}

// An atomic keeps what it returns, and the flat one reaches the same address.
TEST_P(Memory, PointerAtomicsReturnTheOldValue) {
  LoweredProgram p(GetParam());
  auto& add = AtByteOffset(p.b.Emit(BufferAtomicU32, p.vectors[1], 4, p.z, p.dataBuffer))->Cast<SCMachineInstBuffer>();
  add.atomicOp = AtomicOp::Add;
  // Asks the atomic for the value from before the addition.
  add.glc = true;
  add.addr64 = true;
  add.offen = false;
  add.offset = 8;
  add.SetKept();
  p.Output(&add);
  // Half the lanes add 5 to one word, the other half 7 to another; the first lane of each sees the word unchanged.
  const Inputs lanes[] = {{0, 0, 5}, {0, 16, 7}};
  ASSERT_NO_FATAL_FAILURE(p.Execute(lanes, Counting(64)));
  for (u32 lane = 0; lane < std::size(lanes); ++lane) {
    // The 12 is the scalar offset 4 plus the instruction offset 8, so the two groups reach words 3
    // and 7. As each word starts out holding its own number, this is both the place and the
    // expected old value.
    const u32 word = u32(lanes[lane][1] + 12) / 4;
    EXPECT_EQ(p.Result(0, lane), word);
    const u32 sum = word + gpu::kWaveSize / 2 * u32(lanes[lane][2]);
    EXPECT_THAT(p.bench.Download(p.dataAddress + 4 * word, 1), testing::ElementsAre(sum));
  }
}

// The graph's table of kept inputs names the flat access that replaces a registered buffer access.
TEST_P(Memory, PointerAccessesKeepTheirPlaceInTheTableOfKeptInputs) {
  LoweredProgram p(GetParam());
  auto& store =
      AtByteOffset(p.b.EmitVoid(BufferStoreDword, p.vectors[1], 0, p.z, p.dataBuffer))->Cast<SCMachineInstBuffer>();
  store.addr64 = true;
  store.offen = false;
  store.SetKept();
  p.cfg.AddOperand(&store);
  // Counted after the registration, so an equal count after the pass means the entry was replaced
  // and not joined by a second one.
  const u32 registered = p.cfg.NumOperands();
  SCMachineBlock* const block = store.Block();
  LegalizeInsts(p.cfg);
  EXPECT_EQ(p.cfg.NumOperands(), registered);
  SCMachineInst* flat = block->GetFirstInst();
  while (flat && !flat->Is(FlatStoreDword)) flat = flat->Next();
  // With 64-bit addresses available in buffer accesses the store can stay as it is, and so does
  // its entry.
  if (p.cfg.Compiler().Isa().SupportsBufferAddr64()) {
    EXPECT_EQ(flat, nullptr);
    EXPECT_TRUE(p.cfg.HoldsOperand(&store));
    return;
  }
  ASSERT_NE(flat, nullptr);
  EXPECT_TRUE(p.cfg.HoldsOperand(flat));
  EXPECT_FALSE(p.cfg.HoldsOperand(&store));
}

TEST_P(Memory, EachLaneUsesItsOwnDescriptor) {
  LoweredProgram p(GetParam());
  // The lane's x is added to the low dword of the descriptor's base, which makes the descriptor
  // differ between lanes. The addition carries nothing into the next dword, so the sum must not
  // wrap.
  SCMachineInst* const base = p.b.Emit(VAddU32, Lo(p.dataBuffer), p.x);
  SCMachineInst* const descriptor = p.b.Emit(Merge, base, Part(p.dataBuffer, 4, 12));
  p.Output(AtByteOffset(p.b.Emit(BufferLoadDword, p.y, 0, descriptor)));
  // This reads bits 2 to 5 of the varying descriptor, a field that changes with the base address.
  auto& field = p.b.Emit(DescriptorBfeU32, descriptor)->Cast<SCMachineInstDescriptorBfe>();
  field.descriptorSize = 16;
  field.bitOffset = 2;
  field.bitWidth = 4;
  p.Output(&field);

  // The first and third lanes share a descriptor but not an offset, while the second and fourth
  // have descriptors of their own.
  const Inputs lanes[] = {{0, 4}, {16, 0}, {0, 8}, {40, 4}};
  ASSERT_NO_FATAL_FAILURE(p.Execute(lanes, Counting(32)));
  for (u32 lane = 0; lane < std::size(lanes); ++lane) {
    // The last lane has its base moved by 40 and reads at 4, which is byte 44 and so word 11.
    EXPECT_EQ(p.Result(0, lane), (lanes[lane][0] + lanes[lane][1]) / 4);
    // Dividing by 4 drops the two bits below the field, and the remainder by 16 keeps its four
    // bits.
    EXPECT_EQ(p.Result(1, lane), (p.dataAddress + lanes[lane][0]) / 4 % 16);
  }
}

// The pass answers whether it changed anything: a descriptor it had to load or patch counts, one that is already
// whole and uniform does not.
TEST_P(Memory, DescriptorWorkIsReportedAsAChange) {
  enum class Case { WholeDescriptor, DescriptorAddress, FieldRead, BorderColour, NoSampler, ScalarStride };
  for (const Case c : {Case::WholeDescriptor, Case::DescriptorAddress, Case::FieldRead, Case::BorderColour,
                       Case::NoSampler, Case::ScalarStride}) {
    LoweredProgram p(GetParam());
    // Set for all cases, though the scalar stride case is the one whose result depends on it.
    p.compiler->Options().Set(Option::ScalarMemoryRangeCheck);
    bool expected = true;
    switch (c) {
      case Case::WholeDescriptor:
        p.Output(AtByteOffset(p.b.Emit(BufferLoadDword, p.y, 0, p.dataBuffer)));
        expected = false;
        break;
      // A 64-bit scalar is the address of a descriptor, not the descriptor, so the pass has to
      // load it first.
      case Case::DescriptorAddress: p.Output(AtByteOffset(p.b.Emit(BufferLoadDword, p.y, 0, p.scalars[0]))); break;
      case Case::FieldRead: {
        auto& field = p.b.Emit(DescriptorBfeU32, p.dataBuffer)->Cast<SCMachineInstDescriptorBfe>();
        field.descriptorSize = 16;
        field.bitWidth = 32;
        p.Output(&field);
        break;
      }
      case Case::BorderColour:
      case Case::NoSampler: {
        // Two copies of the buffer descriptor merely fill the 32 bytes of an image descriptor.
        // This program is never run; only the pass's answer matters.
        SCMachineInst* const image = p.b.EmitTo(MachineReg::NewSgpr(32), Merge, p.dataBuffer, p.dataBuffer);
        SCMachineInst* const access = c == Case::NoSampler
                                          ? p.b.Emit(ImageLoad, p.vectors[0], MachineSrc(), image)
                                          : p.b.Emit(ImageSample, p.vectors[0], MachineSrc(), image, p.dataBuffer);
        auto& load = access->Cast<SCMachineInstImage>();
        // Set on both instructions, but the image load has no sampler that a border colour could
        // be patched into, so nothing changes for it.
        load.borderColorKind = 3;
        p.Output(&load);
        expected = c == Case::BorderColour;
        break;
      }
      case Case::ScalarStride:
        p.Output(p.b.EmitTo(MachineReg::NewSgpr(4), SBufferLoadDwordx, p.dataBuffer, 0, 0));
        // Even with the option on, the pass reports a change only on generations that need the
        // stride cleared.
        expected = p.isa.NeedsScalarBufferStrideClear();
        break;
    }
    EXPECT_EQ(ExpandInsts(p.cfg), expected) << "case " << u32(c);
  }
}

// A field read takes the place and the debug records of the instruction it replaces, and keeps its own origin.
TEST_P(Memory, FieldReadKeepsItsOwnOrigin) {
  LoweredProgram p(GetParam());
  auto& field = p.b.Emit(DescriptorBfeU32, p.dataBuffer)->Cast<SCMachineInstDescriptorBfe>();
  field.descriptorSize = 16;
  field.dwordIndex = 2;
  field.bitWidth = 32;
  field.origin = {12, 3};
  // The result operand is taken before the pass because the instruction is replaced, and the
  // search below finds the replacement by it.
  SCMachineOperand* const result = field.GetDst();
  p.Output(&field);
  SCMachineBlock* const block = field.Block();
  ExpandInsts(p.cfg);
  const SCMachineInst* read = block->GetFirstInst();
  while (read && read->GetDst() != result) read = read->Next();
  ASSERT_NE(read, nullptr);
  // A field of 32 bits starting at bit 0 is a whole dword, so a plain move is enough and no bits
  // need extracting.
  EXPECT_TRUE(read->Is(SMovB32, VMovB32));
  EXPECT_EQ(read->origin.line, MachineOrigin{}.line);
  EXPECT_EQ(read->origin.column, MachineOrigin{}.column);
}

// The sample is never run: what would be its sampler is stored instead.
TEST(Descriptors, SamplerFieldsArePatched) {
  for (const u32 levels : {0x00, 0x30}) {
    LoweredProgram p(14);
    p.compiler->Options().Set(Option::AnisoControlFiltering);
    // The levels value lands in bits 12 and up of the image descriptor's fourth dword: 0x30
    // becomes 0x30000 there.
    SCMachineInst* const image = p.b.EmitTo(MachineReg::NewSgpr(32), Merge, 0, 0, 0, levels << 12, p.dataBuffer);
    // The sampler is the same 64-bit input twice. The run below sets all its bits, so a bit that
    // the patch clears stands out.
    SCMachineInst* const sampler = p.b.Emit(Merge, p.scalars[0], p.scalars[0]);
    SCMachineInst* const sample = p.b.Emit(ImageSample, p.vectors[0], MachineSrc(), image, sampler);
    sample->Cast<SCMachineInstImage>().borderColorKind = 2;
    // The pass must run before source 3 is read, since it puts the patched sampler there. The
    // sample is unlinked only after its source has become an output.
    ExpandInsts(p.cfg);
    p.Output(Src(sample, 3));
    sample->Unlink();

    ASSERT_NO_FATAL_FAILURE(p.Execute({{{~u64{0}}}}));
    // Bits 9 to 11 of the first dword are cleared when levels is 0 and left alone when it is 0x30.
    EXPECT_EQ(p.Result64(0, 0), levels == 0 ? ~u64{0xE00} : ~u64{0});
    // Results are counted in dwords, so this is the sampler's upper half, where only the topmost
    // bit is cleared.
    EXPECT_EQ(p.Result64(2, 0), ~u64{0} >> 1);
  }
}

// The stride of a scalar buffer load is cleared where the generation needs it and the option asks for it.
TEST_P(Memory, ScalarBufferStrideIsCleared) {
  constexpr u32 kStrideBits = 0x3FFF0000;
  for (const bool clears : {false, true}) {
    LoweredProgram p(GetParam());
    if (clears) p.compiler->Options().Set(Option::ScalarMemoryRangeCheck);
    // Made of two inputs that are all ones at run time, so that cleared bits are visible.
    SCMachineInst* const descriptor = p.b.Emit(Merge, p.scalars[0], p.scalars[1]);
    SCMachineInst* const load = p.b.EmitTo(MachineReg::NewSgpr(4), SBufferLoadDwordx, descriptor, 0, 0);
    ExpandInsts(p.cfg);
    // The pass replaces the base operand of the load, so the operand is fetched from the load
    // afterwards and not taken from the descriptor above.
    p.Output(Src(load, scalar_memory_src::kBase));
    load->Unlink();

    ASSERT_NO_FATAL_FAILURE(p.Execute({{{~u64{0}, ~u64{0}}}}));
    const bool isCleared = clears && p.isa.NeedsScalarBufferStrideClear();
    // The stride bits belong to the second dword, hence the shift by 32: bits 48 to 61 of the
    // first half become zero.
    EXPECT_EQ(p.Result64(0, 0), isCleared ? ~(u64{kStrideBits} << 32) : ~u64{0}) << clears;
    // The rest of the descriptor must come through untouched.
    EXPECT_EQ(p.Result64(2, 0), ~u64{0});
  }
}

// What the export would send is stored in its stead: a register for each pair in the 16-bit formats, else one for each
// channel that the format carries. Half floats sit in either half of their registers, the other half holding junk.
TEST_P(Memory, KnownFormatsAreConvertedAndPacked) {
  struct Case {
    // The channels hold raw bits: floats or integers at full width, half floats when halfData is
    // set. The sent values are registers in order, with the even channel of a packed pair in the
    // low half.
    ExportFormat format;
    bool halfData;
    std::array<u32, 4> channels;
    std::vector<u32> sent;
  };
  // The values probe the edges of each conversion. Unorm 0.5 rounds up to 0x8000, and 2 is clamped
  // to 0xFFFF. In the half float rows 0x7BFF is 65504, or 0xFFE0; as an unsigned integer -1
  // becomes 0, infinity 0xFFFF and NaN 0; and -1.5 is cut to -1 as a signed one.
  const Case cases[] = {
      {ExportFormat::Fp16Abgr,
       false,
       {FloatBits(1), FloatBits(2), FloatBits(-1), FloatBits(0.5f)},
       {0x40003C00, 0x3800BC00}},
      {ExportFormat::Unorm16Abgr,
       false,
       {FloatBits(1), FloatBits(0), FloatBits(0.5f), FloatBits(2)},
       {0x0000FFFF, 0xFFFF8000}},
      {ExportFormat::Snorm16Abgr,
       false,
       {FloatBits(-1), FloatBits(0.5f), FloatBits(1), FloatBits(-2)},
       {0x40008001, 0x80017FFF}},
      {ExportFormat::Uint16Abgr, false, {7, 0x12345, 0, 0xFFFF}, {0xFFFF0007, 0xFFFF0000}},
      {ExportFormat::Sint16Abgr, false, {u32(-7), 0x12345, 32767, u32(-40000)}, {0x7FFFFFF9, 0x80007FFF}},

      {ExportFormat::Zero, true, {0x3C00, 0x4000, 0x3C00, 0x4000}, {}},
      {ExportFormat::R32, true, {0xC000, 0x4000, 0x3C00, 0x3800}, {FloatBits(-2)}},
      {ExportFormat::Gr32, true, {0xC000, 0x4000, 0x3C00, 0x3800}, {FloatBits(-2), FloatBits(2)}},
      {ExportFormat::Ar32, true, {0xC000, 0x4000, 0x3C00, 0x3800}, {FloatBits(-2), FloatBits(0.5f)}},
      {ExportFormat::Abgr32,
       true,
       {0xC000, 0x4000, 0x3C00, 0x3800},
       {FloatBits(-2), FloatBits(2), FloatBits(1), FloatBits(0.5f)}},
      {ExportFormat::Fp16Abgr, true, {0x3C00, 0x4000, 0x8000, 0x0001}, {0x40003C00, 0x00018000}},
      {ExportFormat::Unorm16Abgr, true, {0x3C00, 0x0000, 0x3800, 0xBC00}, {0x0000FFFF, 0x00008000}},
      {ExportFormat::Snorm16Abgr, true, {0xBC00, 0x3800, 0x3C00, 0x0000}, {0x40008001, 0x00007FFF}},
      {ExportFormat::Uint16Abgr, true, {0x3C00, 0x4000, 0xBC00, 0x7BFF}, {0x00020001, 0xFFE00000}},
      {ExportFormat::Uint16Abgr, true, {0x7C00, 0x3E00, 0x7E00, 0x4B00}, {0x0001FFFF, 0x000E0000}},
      {ExportFormat::Sint16Abgr, true, {0xC000, 0x4000, 0x7BFF, 0xFBFF}, {0x0002FFFE, 0x80007FFF}},
      {ExportFormat::Sint16Abgr, true, {0xBE00, 0x7E00, 0xFC00, 0x3C00}, {0x0000FFFF, 0x00018000}},
  };
  constexpr u32 kJunk = 0x1234;
  for (const Case& c : cases) {
    // Even channels use the first offset and odd ones the second, so each pair meets all four
    // placements of its two halves.
    for (const auto& [lowOffset, highOffset] : {std::pair{0u, 0u}, {2u, 0u}, {0u, 2u}, {2u, 2u}}) {
      // Full-width channels fill their registers and have no half to choose, so they run once.
      if (!c.halfData && (lowOffset != 0 || highOffset != 0)) continue;
      SCOPED_TRACE(testing::Message() << u32(c.format) << " half " << c.halfData << " at " << lowOffset << ", "
                                      << highOffset);
      LoweredProgram p(GetParam());
      // Each channel in a dword of its own.
      const std::array<std::pair<u32, u32>, 4> dwords = {{{0, 0}, {1, 0}, {2, 0}, {0, 1}}};
      Inputs inputs{};
      std::array<MachineSrc, 4> sources;
      for (u32 channel = 0; channel < 4; ++channel) {
        const auto [input, dword] = dwords[channel];
        const u32 offset = channel % 2 ? highOffset : lowOffset;
        const MachineSrc whole = Dword(p.vectors[input], dword);
        sources[channel] = c.halfData ? Part(whole, offset, 2) : whole;
        // With the half 0x3C00 this gives 0x12343C00 at offset 0 and 0x3C001234 at offset 2.
        const u32 bits =
            c.halfData ? kJunk << (16 - 8 * offset) | c.channels[channel] << 8 * offset : c.channels[channel];
        // Combined with "or" because the first input carries two channels, the first and the
        // fourth.
        inputs[input] |= u64{bits} << 32 * dword;
      }
      auto& color =
          p.b.EmitTo(MachineReg::Of(OperandKind::ColorExport), Exp, sources[0], sources[1], sources[2], sources[3])
              ->Cast<SCMachineInstExport>();
      color.channelMask = 0b1111;
      color.format = c.format;
      color.halfData = c.halfData;
      LegalizeInsts(p.cfg);
      LegalizeOperands(p.cfg);
      // A packed format leaves its two registers in slots 0 and 2. The others keep each channel in
      // its own slot, so Ar32 is read from slots 0 and 3.
      const u32 sent = IsPackedFormat(c.format) ? 0b0101 : ChannelsOf(c.format);
      // The sources must become outputs before the export is unlinked, as they are looked up
      // through it.
      for (const u32 channel : SetBits(sent)) p.Output(ContainingDword(color.GetSrcSlot(channel)));
      color.Unlink();
      ASSERT_NO_FATAL_FAILURE(p.Execute({&inputs, 1}));
      std::vector<u32> results;
      // For the Zero format nothing is sent, so no result is read and two empty lists are
      // compared.
      for (u32 i = 0; i < c.sent.size(); ++i) results.push_back(p.Result(i, 0));
      EXPECT_EQ(results, c.sent);
    }
  }
}

// The missing half is zero, whatever the rest of the channel's register holds.
TEST_P(Memory, AChannelWithoutItsPartnerIsPackedWithZero) {
  for (const auto& [format, sent] : {std::pair{ExportFormat::Fp16Abgr, 0x00003C00u}, {ExportFormat::Uint16Abgr, 1u}}) {
    for (const u32 offset : {0u, 2u}) {
      SCOPED_TRACE(testing::Message() << u32(format) << " at " << offset);
      LoweredProgram p(GetParam());
      auto& color =
          p.b.EmitTo(MachineReg::Of(OperandKind::ColorExport), Exp, Part(p.x, offset, 2))->Cast<SCMachineInstExport>();
      color.channelMask = 0b0001;
      color.format = format;
      color.halfData = true;
      LegalizeInsts(p.cfg);
      LegalizeOperands(p.cfg);
      p.Output(ContainingDword(color.GetSrcSlot(0)));
      color.Unlink();
      // The half that the export does not use holds junk, which must not show up in the upper half
      // of what is sent.
      const Inputs inputs = {offset ? 0x3C001234u : 0x12343C00u};
      ASSERT_NO_FATAL_FAILURE(p.Execute({&inputs, 1}));
      EXPECT_EQ(p.Result(0, 0), sent);
    }
  }
}

// Where the generation cannot convert half floats to the client's format, they are widened to what the format's
// 32-bit conversion reads, and the variant patched in for that format exports them.
TEST_P(Memory, UndecidedFormatsConvertHalvesForTheClientsFormat) {
  struct Case {
    SCExportFormat format;
    std::array<u32, 4> halves;
    std::vector<u32> sent;
  };
  const Case cases[] = {
      {SCExportFormat::Uint16, {0x3C00, 0x4000, 0xBC00, 0x7BFF}, {0x00020001, 0xFFE00000}},
      {SCExportFormat::Sint16, {0xC000, 0x4000, 0x7BFF, 0xFBFF}, {0x0002FFFE, 0x80007FFF}},
      {SCExportFormat::Unorm16, {0x3C00, 0x0000, 0x3800, 0xBC00}, {0x0000FFFF, 0x00008000}},
      {SCExportFormat::Float16, {0x3C00, 0x4000, 0x8000, 0x0001}, {0x40003C00, 0x00018000}},
      {SCExportFormat::RA32, {0xC000, 0x4000, 0x3C00, 0x3800}, {FloatBits(-2), FloatBits(0.5f)}},
      {SCExportFormat::None, {0xC000, 0x4000, 0x3C00, 0x3800}, {}},
      {SCExportFormat::R32, {0xC000, 0x4000, 0x3C00, 0x3800}, {FloatBits(-2)}},
      {SCExportFormat::RG32, {0xC000, 0x4000, 0x3C00, 0x3800}, {FloatBits(-2), FloatBits(2)}},
      {SCExportFormat::Snorm16, {0xBC00, 0x3800, 0x3C00, 0x0000}, {0x40008001, 0x00007FFF}},
      {SCExportFormat::RGBA32,
       {0xC000, 0x4000, 0x3C00, 0x3800},
       {FloatBits(-2), FloatBits(2), FloatBits(1), FloatBits(0.5f)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(u32(c.format));
    LoweredProgram p(GetParam(), SCStage::Pixel);
    // The format comes from the client's settings for target 0, while the export's own format
    // field is left unset. It has to be in place before the compile.
    p.compiler.chip.exportFormats[0] = c.format;
    p.builder.pixel.colorTargets = 1;
    auto& color = p.b.EmitTo(MachineReg::Of(OperandKind::ColorExport), Exp, Part(p.x, 0, 2), Part(p.x, 2, 2),
                             Part(p.y, 0, 2), Part(p.z, 2, 2))
                      ->Cast<SCMachineInstExport>();
    color.channelMask = 0b1111;
    color.halfData = true;
    color.SetKept();
    ASSERT_EQ(p.TryCompile(), SCError::None) << p.compiler->LastFailure();

    gpu::Wave& wave = p.Start();
    // This mirrors the sources of the export: two halves share x, the third is the low half of y
    // and the fourth the high half of z.
    const std::array<u32, 3> inputs = {c.halves[1] << 16 | c.halves[0], c.halves[2], c.halves[3] << 16};
    // Each input is 64 bits wide and so takes two vector registers, which puts x, y and z in
    // registers 2, 4 and 6.
    for (u32 i = 0; i < inputs.size(); ++i) wave.VgprForWrite(2 + 2 * i).fill(inputs[i]);
    p.Run(wave);
    // One export is issued even for the format None, which then sends no channels.
    ASSERT_EQ(wave.exports.size(), 1u);
    EXPECT_EQ(Sent(wave.exports[0]), c.sent);
  }
}

// A client's code that names no format fails the compile with its reason before any conversion table is read by it,
// and no narrowing turns it into one that does name a format.
TEST_P(Memory, AnUndecidedExportToAnUnknownFormatFailsTheCompile) {
  // The first code past the last format, one whose low byte is 1 and would pass for a format if
  // cut to 8 bits, and the largest 32-bit code.
  for (const u32 code : {kNumExportFormats, 0x101u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(code);
    LoweredProgram p(GetParam(), SCStage::Pixel);
    p.compiler.chip.exportFormats[0] = SCExportFormat(code);
    p.builder.pixel.colorTargets = 1;
    auto& color = p.b.EmitTo(MachineReg::Of(OperandKind::ColorExport), Exp, Part(p.x, 0, 2), Part(p.x, 2, 2),
                             Part(p.y, 0, 2), Part(p.z, 2, 2))
                      ->Cast<SCMachineInstExport>();
    color.channelMask = 0b1111;
    color.halfData = true;
    color.SetKept();
    EXPECT_EQ(p.TryCompile(), SCError::InvalidShader);
    EXPECT_EQ(p.compiler->LastFailure(), "InvalidShader: unknown export format");
  }
}

// The depth target takes the depth in x, the stencil value in y and the sample mask in z, as floats here whatever the
// format of the colour target with the same number.
TEST_P(Memory, HalfFloatDepthGoesOutAsFloats) {
  for (const u8 channels : {0b0001, 0b0111}) {
    SCOPED_TRACE(u32(channels));
    LoweredProgram p(GetParam(), SCStage::Pixel);
    // An integer colour format is chosen on purpose: were it applied to the depth export, 1.0
    // would go out as the integer 1 and not as a float.
    p.compiler.chip.exportFormats[0] = SCExportFormat::Uint16;
    p.builder.pixel.control.exportsDepth = true;
    p.builder.pixel.control.exportsSampleMask = channels == 0b0111;
    auto& depth =
        p.b.EmitTo(MachineReg::Of(OperandKind::DepthExport), Exp, Part(p.x, 0, 2), Part(p.x, 2, 2), Part(p.y, 0, 2))
            ->Cast<SCMachineInstExport>();
    depth.channelMask = channels;
    depth.halfData = true;
    depth.SetKept();
    ASSERT_EQ(p.TryCompile(), SCError::None) << p.compiler->LastFailure();

    gpu::Wave& wave = p.Start();
    // The low half is 1.0 for the depth and the high half 2.0 for the stencil value; the register
    // below holds 0.5 for the sample mask.
    wave.VgprForWrite(2).fill(0x40003C00);
    wave.VgprForWrite(4).fill(0x3800);
    p.Run(wave);
    ASSERT_EQ(wave.exports.size(), 1u);
    const std::vector<u32> all = {FloatBits(1), FloatBits(2), FloatBits(0.5f)};
    // The channels are enabled from x upwards without gaps, so the expected values are the first
    // one or all three of the list.
    EXPECT_EQ(Sent(wave.exports[0]), std::vector(all.begin(), all.begin() + std::popcount(channels)));
  }
}

}  // namespace
}  // namespace qor::test
