// The line table that the encoder hands to the debug image: one row at the first word of each instruction that
// carries a source line, in layout order, and one at the word that opens a line of a debuggable shader. Waits, the
// inputs of the main entry and the end of the program carry none.
#include "compiler/core/debug/debug_line.h"
#include "tests/compiler/machine/encode/encode_fixture.h"
#include "tests/support/elf_reader.h"

namespace qor::test {
namespace {

// The byte offset of each instruction whose mnemonic is given, in code order.
std::vector<u64> AddressesOf(MachineProgram& p, std::string_view mnemonic) {
  std::vector<u64> addresses;
  u64 address = 0;
  for (std::span<const u32> words = p.Code(); !words.empty();) {
    const gpu::Instruction inst = gpu::Decode(p.bench.machine.generation, words);
    if (inst.info->name == mnemonic) addresses.push_back(address);
    address += 4 * inst.dwords;
    words = words.subspan(inst.dwords);
  }
  return addresses;
}

TEST(LineTable, RowsAreTheEncodedInstructionsOfEachLine) {
  for (const bool isDebuggable : {false, true}) {
    MachineProgram p(
        14, SCStage::Compute,
        isDebuggable ? SCChipFlag::DebugInfo | SCChipFlag::Debuggable : Flags<SCChipFlag>{SCChipFlag::DebugInfo});
    p.compiler->shader.dwarf = p.compiler->AttemptArena().New<SCDwarfBuilder>(*p.compiler, p.compiler->AttemptArena());
    p.b.EmitTo(S(4), SMovB32, 1)->origin.line = 2;
    p.StartBlock();
    const i32 lines[] = {3, MachineOrigin::kUnknownLine, 5, MachineOrigin::kGeneratedLine, 9};
    for (const i32 line : lines) p.b.EmitTo(S(4), SAddI32, S(4), 1)->origin.line = line;
    // A wait holds no line, whichever instruction it was made for.
    LoadDword(p.b, 1);
    p.b.EmitVoid(SWaitcnt, 0, -1, -1)->origin.line = 11;
    p.b.EmitTo(V(2), VMovB32, V(1));
    MachineBuilder::AtEnd(p.exit).EmitVoid(SEndpgm)->origin.line = 13;

    const std::vector<u64> moves = AddressesOf(p, "s_movk_i32"), adds = AddressesOf(p, "s_addk_i32");
    const std::vector<u64> ends = AddressesOf(p, "s_endpgm"), nops = AddressesOf(p, "s_nop");
    ASSERT_EQ(moves.size(), 1u);
    ASSERT_EQ(adds.size(), std::size(lines));
    ASSERT_EQ(AddressesOf(p, "s_waitcnt").size(), 1u);
    const SCDebugSection& section = p.compiler.result.debugImage;
    ASSERT_NE(section.data, nullptr);
    const ElfImage elf = ReadElf({static_cast<const u8*>(section.data), section.size});
    const u64 end = 4 * p.Code().size();
    ASSERT_EQ(ends.size(), 1u);
    // A debugger that stops at the end has a word of its own to stop at.
    EXPECT_EQ(!nops.empty() && nops.back() == ends[0] - 4, isDebuggable);
    // The wait state that opens a line of a debuggable shader belongs to that line, which has a row there and one
    // at its instruction.
    std::vector<LineRow> expected;
    for (const u32 i : {0, 2, 4}) {
      const i64 line = 4 * lines[i];
      if (isDebuggable) expected.push_back({adds[i] - 4, line, false});
      expected.push_back({adds[i], line, false});
    }
    expected.push_back({end, 36, true});
    EXPECT_EQ(DecodeLineUnit(elf.sections.at(".debug_line")), expected) << isDebuggable;
  }
}

}  // namespace
}  // namespace qor::test
