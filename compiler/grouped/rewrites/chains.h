// Chains of one associative operation, each link feeding only the next: their literals are combined into one, and a
// long chain is split into two that the hardware can evaluate side by side.
#pragma once

#include "compiler/grouped/rewrites/rewrite_support.h"

namespace qor::sc {

// Which source a chain link goes on through, and which is its other operand.
inline u32 ChainSrc(const SCInst* link) { return link->Has(InstFlag::ChainSrc2) ? 2 : 1; }
inline u32 OtherSrc(const SCInst* link) { return 3 - ChainSrc(link); }

// `def`, read by source k of `inst`, may be a link below it.
bool IsChainableSrcDef(const SCInst* inst, u32 k, const SCInst* def);

// Walks the chains below `inst`, whose parent lies at `depth` (0 for a root), and answers the best depth found so far:
// a link deeper than `best` becomes `deepest` and raises `best`, and ChainSrc2 is set on each link to follow towards
// it. From a root with `best` 0 the answer is the number of links of the longest chain. The second form lets additions
// and subtractions mix, going on through a subtraction's minuend only.
i32 MeasureSameOpcodeChain(SCInst* inst, i32 depth, SCInst*& deepest, i32& best);
i32 MeasureIntegerAddChain(SCInst* inst, i32 depth, SCInst*& deepest, i32& best);

// Combines the chain's literals and splits a long chain. True only when the root itself was folded into a move of a
// literal by `fold` (the at-use rewrite then asks to be run again); every other change counts as none.
bool ReassociateChain(const AtUseSite& site, ReplaceFn fold);

// (((x.d).c).b).a becomes ((x.d).c).(a.b); a fifth link e gives ((x.e).c).(a.(b.d)).
void SplitOpChain(SCInst* top, SCInst* deepest, i32 length);

// Both float additions, and both or neither fed by a multiply.
bool FloatAddsMatchMulFeed(const SCInst* a, const SCInst* b);

}  // namespace qor::sc
