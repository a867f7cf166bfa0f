#include "driver/pm4/raster_op.h"

namespace qor {

u8 LogicOpToRop3(ddi::LogicOp op) {
  constexpr u8 kSrc = 0xCC, kDst = 0xAA;
  switch (op) {
    using enum ddi::LogicOp;
    case Clear: return 0;
    case Set: return 0xFF;
    case CopyInverted: return u8(~kSrc);
    case Noop: return kDst;
    case Invert: return u8(~kDst);
    case And: return kSrc & kDst;
    case Nand: return u8(~(kSrc & kDst));
    case Or: return kSrc | kDst;
    case Nor: return u8(~(kSrc | kDst));
    case Xor: return kSrc ^ kDst;
    case Equiv: return u8(~(kSrc ^ kDst));
    case AndReverse: return kSrc & ~kDst;
    case AndInverted: return ~kSrc & kDst;
    case OrReverse: return u8(kSrc | ~kDst);
    case OrInverted: return u8(~kSrc | kDst);
    default: return kSrc;
  }
}

}  // namespace qor
