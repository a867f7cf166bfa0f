// An access to an unordered-access view, decoded, and the routines that make instructions of it.
#pragma once

#include <optional>

#include "compiler/il/translate/operands.h"

namespace qor::sc {

struct SCIlResourceOp {
  u32 resource = 0;  // Which of the unit's records describes the view.
  u32 slot = 0;      // The number that the instruction carries.
  UavDescription description;

  // The address comes first; a bound access ends with the index of the view.
  std::array<SCIlSource, 4> sources;

  bool isBound = false;
  bool hasOwnDescriptor = false;
  bool hasStaticDescriptor = false;
  bool isNonUniform = false;
  bool isCached = false;
  bool isCoherent = false;
  bool isAligned = false;
  bool has64BitAddress = false;
  bool wantsStatus = false;
  bool isWide = false;
  bool isOrdered = false;
  bool hasHalfData = false;
  bool hasHalfAddress = false;
  // The address of a raw view is already in the units of the access, as a caller that made it leaves it.
  bool isAddressPrepared = false;
  u32 dataFormat = 0;
  u32 numberFormat = 0;
  // Two words of the access that no form of QORIL read here sets. Under a non-zero flag word, mode 1 takes its
  // address from x alone, in units of two bytes where the view's units are dwords.
  u32 modeWord = 0;
  u32 flagWord = 0;
};

// The view that an access names, as its instruction tells it: none when a descriptor of the access's own or one
// fixed in the signature describes it. A bound access indexes its range with its last source.
struct SCIlNamedView {
  u32 number = 0;
  UavDescription description;
  bool isBound = false;
};
std::optional<SCIlNamedView> NamedViewOf(const SCIlTranslationContext& context);

// An arena is reached through three views from this number on: of dwords, of bytes and of halves of dwords.
inline constexpr u32 kFirstArenaView = 8;

// How a resource instruction reaches an arena: through the view that its token's mode chooses, or through the first.
struct SCIlArenaReach {
  bool byMode = false;
  bool toFirstView = false;
};

// The resource numbers of a resource instruction's token. One that reaches an arena carries the arena's number as its
// second field, which is the first view's where all arenas alias.
struct SCIlResourceFields {
  u32 resource = 0;
  u32 arena = 0;
  u32 mode = 0;
};
SCIlResourceFields DecodeResourceFields(const SCIlTranslationContext& context, il::InstToken token,
                                        SCIlArenaReach reach);

// Turns source 0 into the address that the instruction wants: in bytes, or with `isByteAddress` clear in dwords from
// a QORIL address in bytes.
void ComputeBufferAddress(SCIlTranslationContext& context, SCIlResourceOp& op, bool isByteAddress);

// These decode the destination themselves, if the instruction has a real one.
SCInst* TranslateResourceLoad(SCIlTranslationContext& context, const SCIlResourceOp& op);
// The destination's mask says which channels are stored. Data that is not a temporary read in place is first copied
// to one, and `copy` is that move, or null.
SCInst* TranslateResourceStore(SCIlTranslationContext& context, const SCIlResourceOp& op, SCInst*& copy);
// Stores a whole element.
SCInst* TranslateTypedStore(SCIlTranslationContext& context, const SCIlResourceOp& op);
void TranslateAtomic(SCIlTranslationContext& context, const SCIlResourceOp& op);

}  // namespace qor::sc
