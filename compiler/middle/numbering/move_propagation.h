// Lets instructions read what moves read.
#pragma once

namespace qor::sc {

class SCInst;
class SCSimplifyContext;

// Whether the readers of the later instruction may read the earlier one in its place, which computes the same values.
bool MayStandFor(const SCInst* earlier, const SCInst* later);

// If the instruction is a move that changes nothing: the definition that its readers can take instead. Otherwise null.
SCInst* ForwardMove(SCSimplifyContext& context);

// Points each source past the moves and the unrelated partial writes that lie between it and its value.
void PropagateMoveSources(SCSimplifyContext& context);

}  // namespace qor::sc
