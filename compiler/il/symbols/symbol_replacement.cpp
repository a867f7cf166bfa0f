// Lets the readers of one symbol read another.
#include "compiler/il/symbols/symbol_replacement.h"

#include "compiler/il/symbols/symbol.h"

namespace qor::sc {
namespace {

template <typename Visit>
void ForEachRead(const SCIlSymbol* symbol, Visit visit) {
  for (SCInst* const user : symbol->Users()) {
    if (!user->IsLive()) continue;
    for (const u32 k : user->Srcs()) {
      if (user->GetOperandSymbol(k) == symbol) visit(user, k);
    }
  }
}

}  // namespace

void ReplaceSymbolUses(SCIlSymbol* old, SCIlSymbol* replacement) {
  if (old == replacement) return;
  ForEachRead(old, [&](SCInst* user, u32 k) {
    user->SetOperandSymbol(k, replacement);
    replacement->AddUse(k, user);
  });
  old->ClearUsers();
}

// Those who read the replacement already keep their swizzles: it may hold several values, each in a channel.
void ReplaceSymbol(SCIlSymbol* old, SCIlSymbol* replacement, Swizzle swizzle) {
  ForEachRead(old, [&](SCInst* user, u32 k) { user->SetSwizzle(k, swizzle); });
  ReplaceSymbolUses(old, replacement);
}

}  // namespace qor::sc
