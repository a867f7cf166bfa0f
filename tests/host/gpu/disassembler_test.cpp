// Decoding and printing of every instruction format.
#include "host/gpu/isa/disassembler.h"

#include <random>

#include "tests/host/gpu/hand_encoding.h"

namespace qor::gpu {
namespace {

using enum Generation;

// The expected text depends on the generation as well as the words: 0x06020702 holds opcode 3 in
// its top bits, which is v_add_f32 on generation 13 and v_subrev_f32 on 15.
TEST(Disassembler, PrintsEachFormat) {
  const struct {
    Generation generation;
    Words words;
    const char* text;
  } kCases[] = {
      {Gen13, {0x06020702}, "v_add_f32 v1, v2, v3"},
      {Gen15, {0x06020702}, "v_subrev_f32 v1, v2, v3"},
      {Gen13, {0xD2060901, 0x2801E502}, "v_add_f32 v1, -|v2|, 1.0 mul:2 clamp"},
      {Gen14, {0x40020702, 0x41200000}, "v_madmk_f32 v1, v2, 10.0, v3"},
      {Gen14, {0x50020702}, "v_addc_co_u32 v1, vcc, v2, v3, vcc"},
      {Gen15, {0xD0C90004, 0x00010102}, "v_cmp_lt_u32 s[4:5], v2, 0"},
      {Gen15, {0x020206F9, 0x0E051402}, "v_add_f32 v1.lo, v2.hi, sext(v3) preserve"},
      {Gen15, {0x7E0202FA, 0xFF090102}, "v_mov_b32 v1, v2 dpp:0x101 row_mask:0xf bank_mask:0xf bound_ctrl"},
      {Gen13, {0xBE80246A}, "s_and_saveexec_b64 s[0:1], vcc"},
      {Gen15, {0xB004FFFE}, "s_movk_i32 s4, -2"},
      {Gen13, {0xBF8C0F70}, "s_waitcnt vmcnt(0)"},
      {Gen14, {0xC08202FF, 0x400}, "s_load_dwordx4 s[4:7], s[2:3] offset:4096"},
      {Gen16, {0xC0220102, 0x10}, "s_buffer_load_dword s4, s[4:7] offset:16"},
      {Gen13, {0xE0303004, 0x80010200}, "buffer_load_dword v2, v[0:1], s[4:7], 0 idxen offen offset:4"},
      {Gen15, {0xD86E0201, 0x04000001}, "ds_read2_b32 v[4:5], v1 offset0:1 offset1:2"},
      {Gen14, {0xF0F04100, 0x00410402}, "image_sample_c_l_o v4, v2, s[4:11], s[8:11] dmask:0x1 da"},
      {Gen15, {0xD4090601}, "v_interp_p2_f32 v2, v1, attr1.z"},
      {Gen13, {0xF8001C0F, 0x00000100}, "exp color0, v0, v1 compr done vm"},
  };
  for (const auto& test : kCases) {
    const Instruction inst = Decode(test.generation, test.words);
    EXPECT_EQ(ToText(inst), test.text);
    // The length must match too, so that a listing or a wave goes on at the right word:
    // v_madmk_f32 with its literal takes 2 dwords, not 1.
    EXPECT_EQ(inst.dwords, test.words.size()) << test.text;
  }
}

// An unknown word counts as one dword, so the listing goes on at 0004. A branch counts dwords from
// the instruction after it: 8 - 2 * 4 = 0000. The last word asks for a literal that the code no
// longer holds.
TEST(Disassembler, ListsBranchTargetsAndBadWords) {
  EXPECT_EQ(Disassemble(Gen13, Words{0xFFFFFFFF, 0xBF82FFFE, 0x7E0002FF}),
            "0000: ffffffff           ; unknown instruction word 0xffffffff\n"
            "0004: bf82fffe           s_branch -2  ; to 0000\n"
            "0008: 7e0002ff           ; the code ends inside an instruction\n");
}

TEST(Disassembler, AnyWordsRunOrFault) {
  std::mt19937 random(1);
  for (Generation generation : {Gen13, Gen14, Gen15, Gen16}) {
    Workbench bench(generation);
    bench.machine.stepLimit = 10;
    Words code(2);
    // The mapping refers to the vector's own storage, so the loop rewrites the two words in place;
    // resizing `code` would leave the mapping dangling.
    bench.machine.memory.Map(0x1000, std::as_writable_bytes(std::span(code)));
    for (u32 i = 0; i < 5000; ++i) {
      code[0] = u32(random());
      const u32 someBits = u32(random());
      // The AND of two draws sets each bit with a chance of one in four, which favours small field
      // values.
      code[1] = someBits & u32(random());
      EXPECT_FALSE(Disassemble(generation, code).empty());
      Program program(bench.machine, 0x1000, Workbench::kDefaultResourceWord1);
      // Either outcome will do, so the message is dropped. An exception other than Fault still
      // escapes and fails the test, and the step limit ends random loops.
      FaultOf([&] { Wave(program, kAllLanes).RunToEnd(); });
    }
  }
}

}  // namespace
}  // namespace qor::gpu
