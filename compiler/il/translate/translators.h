// The translation of arithmetic and control flow. Each function translates the context's current instruction.
#pragma once

#include "common/il/opcodes.h"

namespace qor::sc {

class SCIlTranslationContext;

// Category::Alu and Category::ChannelAlu.
void TranslateAluInst(SCIlTranslationContext& context);
// The category of the instruction in the target's table: on the earlier generations, their own for the rows that are
// arithmetic in either table. Fails the compile for a row of the later table that the earlier one has no instruction
// for.
il::Category TranslationCategoryOf(const SCIlTranslationContext& context);
// Whether TranslateAluInst translates the instruction, and whether its instruction is then move-like.
bool IsArithmeticRow(const SCIlTranslationContext& context);
bool IsMoveRow(const SCIlTranslationContext& context);
// The arithmetic of Category::Expansion. Fails the compile for an opcode that has no expansion.
void TranslateAluExpansion(SCIlTranslationContext& context);

// False, having done nothing, if the instruction is of another kind.
bool TranslateControlFlow(SCIlTranslationContext& context);

void BeginHullPhase(SCIlTranslationContext& context);
void EndHullPhase(SCIlTranslationContext& context);

}  // namespace qor::sc
