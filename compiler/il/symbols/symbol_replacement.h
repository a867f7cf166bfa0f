// Lets the readers of one symbol read another.
#pragma once

#include "compiler/ir/channels.h"

namespace qor::sc {

class SCIlSymbol;

void ReplaceSymbolUses(SCIlSymbol* old, SCIlSymbol* replacement);

// The readers also get the swizzle. The two symbols may be the same.
void ReplaceSymbol(SCIlSymbol* old, SCIlSymbol* replacement, Swizzle swizzle);

}  // namespace qor::sc
