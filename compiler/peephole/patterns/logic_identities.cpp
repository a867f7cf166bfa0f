// Bitwise logic whose result needs less work: a common operand factored out, a NOT folded into the operation that
// reads it or that it reads, and operations whose result is known without computing it. The scalar rules work in both
// widths, the 32-bit and the 64-bit opcode paired as alternatives, so lane masks simplify too.
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

// A move of 0 made from a 64-bit operation moves an 8-byte 0.
void WidenZeroOfMove(Match& m) {
  SCMachineInst& move = PatReplacement(m, 0);
  if (move.Opcode() == MachineOp::SMovB64) move.SetSrcImm64(0, 0);
}

// clang-format off
constexpr SCPatternRule kRules[] = {
    // (x & a) | (x & b) == (a | b) & x, and its dual.
    {329, "SCPattern329",
     "t = s_and_b64(x, a); u = s_and_b64(x, b); r = s_or_b64!(t, u) => y:mask = s_or_b64(a, b); r = s_and_b64(y, x)"},
    {330, "SCPattern330",
     "t = s_or_b64(x, a); u = s_or_b64(x, b); r = s_and_b64!(t, u) => y:mask = s_and_b64(a, b); r = s_or_b64(y, x)"},
    // op(~a, b): each root finds the NOT of its own width at its own place in the list.
    {331, "SCPattern331",
     "t = s_not_b32|s_not_b64|s_not_b32|s_not_b64|s_not_b32|s_not_b64|s_not_b32|s_not_b64(a); "
     "r = s_and_b32|s_and_b64|s_andn2_b32|s_andn2_b64|s_or_b32|s_or_b64|s_orn2_b32|s_orn2_b64!(t, b) "
     "=> r = s_andn2_b32|s_andn2_b64|s_nor_b32|s_nor_b64|s_orn2_b32|s_orn2_b64|s_nand_b32|s_nand_b64(b, a)"},
    {332, "SCPattern332",
     "t = s_not_b32|s_not_b64|s_not_b32|s_not_b64(a); r = s_nand_b32|s_nand_b64|s_nor_b32|s_nor_b64!(t, b) "
     "=> r = s_orn2_b32|s_orn2_b64|s_andn2_b32|s_andn2_b64(a, b)"},
    // op(b, ~a).
    {333, "SCPattern333",
     "t = s_not_b32|s_not_b64|s_not_b32|s_not_b64|s_not_b32|s_not_b64|s_not_b32|s_not_b64(a); "
     "r = s_and_b32|s_and_b64|s_andn2_b32|s_andn2_b64|s_or_b32|s_or_b64|s_orn2_b32|s_orn2_b64!(b, t) "
     "=> r = s_andn2_b32|s_andn2_b64|s_and_b32|s_and_b64|s_orn2_b32|s_orn2_b64|s_or_b32|s_or_b64(b, a)"},
    {334, "SCPattern334",
     "t = s_not_b32|s_not_b64|s_not_b32|s_not_b64(a); r = s_nand_b32|s_nand_b64|s_nor_b32|s_nor_b64!(b, t) "
     "=> r = s_orn2_b32|s_orn2_b64|s_andn2_b32|s_andn2_b64(a, b)"},
    // ~op(a, b) becomes the negated twin; op(a, a) and op with 0 or all ones become moves.
    {335, "SCPattern335",
     "t = s_and_b32|s_and_b64(a, b); r = s_not_b32|s_not_b64!(t) => r = s_nand_b32|s_nand_b64(a, b)"},
    {336, "SCPattern336",
     "t = s_nand_b32|s_nand_b64(a, b); r = s_not_b32|s_not_b64!(t) => r = s_and_b32|s_and_b64(a, b)"},
    {337, "SCPattern337", "r = s_and_b32|s_and_b64!(a, a) => r = s_mov_b32|s_mov_b64(a)"},
    {338, "SCPattern338", "r = s_and_b32!(a, #=0) => r = s_mov_b32(#=0)"},
    {339, "SCPattern339", "r = s_and_b64!(a, #=0:8) => r = s_mov_b64(#=0:8)"},
    {340, "SCPattern340", "r = s_and_b32!(a, #=0xffffffff) => r = s_mov_b32(a)"},
    {341, "SCPattern341", "r = s_and_b64!(a, #=0xffffffffffffffff:8) => r = s_mov_b64(a)"},
    {342, "SCPattern342",
     "t = s_or_b32|s_or_b64(a, b); r = s_not_b32|s_not_b64!(t) => r = s_nor_b32|s_nor_b64(a, b)"},
    {343, "SCPattern343",
     "t = s_nor_b32|s_nor_b64(a, b); r = s_not_b32|s_not_b64!(t) => r = s_or_b32|s_or_b64(a, b)"},
    {344, "SCPattern344", "r = s_or_b32|s_or_b64!(a, a) => r = s_mov_b32|s_mov_b64(a)"},
    {345, "SCPattern345", "r = s_or_b32!(a, #=0) => r = s_mov_b32(a)"},
    {346, "SCPattern346", "r = s_or_b64!(a, #=0:8) => r = s_mov_b64(a)"},
    {347, "SCPattern347", "r = s_or_b32!(a, #=0xffffffff) => r = s_mov_b32(#=0xffffffff)"},
    {348, "SCPattern348",
     "r = s_or_b64!(a, #=0xffffffffffffffff:8) => r = s_mov_b64(#=0xffffffffffffffff:8)"},
    {349, "SCPattern349",
     "t = s_xor_b32|s_xor_b64(a, b); r = s_not_b32|s_not_b64!(t) => r = s_xnor_b32|s_xnor_b64(a, b)"},
    {350, "SCPattern350",
     "t = s_xnor_b32|s_xnor_b64(a, b); r = s_not_b32|s_not_b64!(t) => r = s_xor_b32|s_xor_b64(a, b)"},
    {351, "SCPattern351", "r = s_xor_b32|s_xor_b64!(a, a) => r = s_mov_b32|s_mov_b64(#=0)", nullptr, WidenZeroOfMove},
    // The vector forms, registered under the vector opcodes alone.
    {352, "SCPattern352", "r = v_and_b32!(a, #=0xffffffff) => r = v_mov_b32(a)"},
    {353, "SCPattern353", "r = v_and_b32!(a, #=0) => r = v_mov_b32(#=0)"},
    {354, "SCPattern354", "r = v_and_b32!(a, a) => r = v_mov_b32(a)"},
    {355, "SCPattern355", "r = v_or_b32!(a, #=0xffffffff) => r = v_mov_b32(#=0xffffffff)"},
    {356, "SCPattern356", "r = v_or_b32!(a, #=0) => r = v_mov_b32(a)"},
    {357, "SCPattern357", "r = v_or_b32!(a, a) => r = v_mov_b32(a)"},
    {358, "SCPattern358", "r = v_xor_b32!(a, #=0xffffffff) => r = v_not_b32(a)"},
    {359, "SCPattern359", "r = v_xor_b32!(a, #=0) => r = v_mov_b32(a)"},
    {360, "SCPattern360", "r = v_xor_b32!(a, a) => r = v_mov_b32(#=0)"},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> LogicIdentityRules() { return kRules; }

}  // namespace qor::sc
