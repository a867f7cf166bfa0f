// The translation of arithmetic and control flow. Each function translates the context's current instruction.
#pragma once

namespace qor::sc {

class SCIlTranslationContext;

// Category::Alu and Category::ChannelAlu.
void TranslateAluInst(SCIlTranslationContext& context);
// Whether the earlier generations' table gives the instruction an arithmetic row of its own.
bool HasClassicAluRow(const SCIlTranslationContext& context);
// The arithmetic of Category::Expansion. Fails the compile for an opcode that has no expansion.
void TranslateAluExpansion(SCIlTranslationContext& context);

// False, having done nothing, if the instruction is of another kind.
bool TranslateControlFlow(SCIlTranslationContext& context);

void BeginHullPhase(SCIlTranslationContext& context);
void EndHullPhase(SCIlTranslationContext& context);

}  // namespace qor::sc
