// The at-use rewrites of the earlier generations' middle end.
//
// The optimiser of those generations offers each instruction to its opcode's rewrites at each of its uses. A rewrite
// changes the instruction in place, makes new instructions before it and deletes those that lose their last use. The
// scalar/vector road never runs them. They need the unit to keep def-use lists.
#pragma once

#include "common/flags.h"
#include "common/types.h"

namespace qor::sc {

class SCCompiler;
class SCInst;

// What an at-use rewrite answers.
enum class AtUseResult : u32 {
  Again = 1 << 0,    // Offer the instruction again, to the rewrites of the opcode it has now.
  Changed = 1 << 1,  // Something was rewritten.
  Generic = 1 << 2,  // Let the caller go on with its generic rewrites of moves.
};
QOR_FLAGS(AtUseResult)

// One use being looked at: `inst` as source `srcIndex` of `user`. Without a user, srcIndex is 0.
struct AtUseSite {
  SCCompiler& compiler;
  SCInst* user;
  u32 srcIndex;
  SCInst* inst;
};

struct UseSimplification {
  bool changed = false;
  bool continueGeneric = false;  // The last answer let the generic move rewrites go on.
};

// The literal fold of the definition once, then its at-use rewrites for as long as they ask to be run again. Nothing
// on the scalar/vector generations.
UseSimplification SimplifyUse(SCCompiler& compiler, SCInst* def, SCInst* user, u32 srcIndex);

// Run once for each live instruction before the uses are walked.
void PreSimplifyInst(SCCompiler& compiler, SCInst* inst);

}  // namespace qor::sc
