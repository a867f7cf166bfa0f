// The pass that puts every operand into a form that the generation can encode.
#pragma once

namespace qor::sc {

class SCCfg;

// Both are on in the pipeline; a run with one off leaves what it governs as the earlier passes made it.
struct SCOperandLegalizeSwitches {
  // The opcode and form rewrites: modified moves into maxima, negations folded into additions, commuting, additions
  // that the generation lacks, the index of relative moves into M0 and the destination of a first-lane read.
  bool rewriteForms = true;
  // The constant bus, and the copies of scalar or literal sources into VGPRs that the visits make for it.
  bool legalizeScalarOperands = true;
};

// Afterwards a vector-ALU instruction reads at most one scalar value, literals stand only where the encoding has room
// for them, parts of registers are read only by forms that can select them, memory accesses and exports have their
// sources in the right register file, and no phi joins lane masks. Every later pass must keep it so.
//
// Needs SSA form. Fails the compile, once every instruction has been seen, when one had a form that no copy makes
// legal.
void LegalizeOperands(SCCfg& cfg);
void LegalizeOperandsWith(SCCfg& cfg, SCOperandLegalizeSwitches switches);

}  // namespace qor::sc
