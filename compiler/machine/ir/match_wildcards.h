// What may differ between an instruction and the instruction of a rewrite pattern that it is matched against.
#pragma once

#include "compiler/machine/ir/attributes.h"

namespace qor::sc {

// Two bit sets record which attributes a match may ignore, one for the instruction as a whole and
// one for its sources. The enumerator values are the bit positions: Allow sets a bit and Allows
// tests it. New values here must therefore stay below 64.
enum class MatchAttribute : u8 {
  // clang-format off
  Condition = 0, InputKind, InputSlot, Barrier,
  OutputModifier = 4, DenormMode, RoundMode, Clamp, Precise,
  Message = 9, Stream,
  Gds = 11, DsOffset, DsOffset0, DsOffset1, GwsOffset,
  Glc = 16, Slc, Offen, Idxen, Addr64, Offset, ToLds, DataFormat, NumberFormat,
  ImageDim = 25, BorderColor, Unorm, Tfe, Lwe, HalfData, HalfAddress,
  ChecksActiveLanes = 32, CrossLaneDirection, CrossLaneKind, Bounded, HighHalf,
  WithCompare = 37, WithBias, WithOffset, AtomicOp,
  DescriptorSize = 41, DwordIndex, BitOffset, BitWidth,
  NoteKind = 45, Scope, Ordering, InnerOpcode, FromBufferLoad, ExportFormat, HalfResultMode, SampleInfoFlag,
  // clang-format on
};

// Four attributes for each of eight sources fill the 32 bits of srcAttributes exactly.
enum class MatchSrcAttribute : u8 { ExportChannel = 0, Neg = 1, Abs = 2, Extension = 3 };

struct SCMatchWildcards {
  static constexpr u32 kNumSrcs = 8;

  void Allow(MatchAttribute attribute) { attributes |= u64{1} << ToUnderlying(attribute); }
  // Neg of source 2 is bit 4 * 2 + 1 = 9. The source must be below kNumSrcs, or the shift leaves
  // the word.
  void Allow(u32 src, MatchSrcAttribute attribute) { srcAttributes |= 1u << (4 * src + ToUnderlying(attribute)); }
  bool Allows(MatchAttribute attribute) const { return attributes >> ToUnderlying(attribute) & 1; }
  bool Allows(u32 src, MatchSrcAttribute attribute) const {
    // The bound comes first, so a source past the eighth is simply not allowed to differ.
    return src < kNumSrcs && (srcAttributes >> (4 * src + ToUnderlying(attribute)) & 1);
  }

  u64 attributes = 0;
  u32 srcAttributes = 0;
  Flags<MachineInstFlag> flags;
};

}  // namespace qor::sc
