// The contract for colour exports whose format is ExportFormat::Undecided, so that a client can change a render
// target's format without compiling again.
//
// Operand legalization leaves each exported channel in a VGPR of its own and adds ExportTemporaryCount VGPR
// destinations behind the target. The allocator may give those the registers of sources that die in the export.
//
// The encoder turns the export into exactly SCIsaGeneration::GetExportSequenceWords words: the conversions, s_nop as
// padding, and the two words of the export itself. It builds these for every format, with the done bit where the export
// is the program's last, and enters them and their place in SCPixelResult::exportPatches. A variant that the generation
// cannot express in so few words is left as filler words, SCIsaGeneration::kNopWord.
//
// Filling the result copies the variant for the client's format over the code.
#pragma once

#include <cassert>
#include <iterator>

#include "compiler/machine/ir/attributes.h"
#include "compiler/machine/ir/opcodes.h"
#include "compiler/machine/isa/stage_words.h"

namespace qor::sc {

class SCIsaGeneration;

inline constexpr u32 kExportWords = 2;

// The format whose sequence stands in the code until the client's variant is copied over it.
inline constexpr ExportFormat kFormatInCode = ExportFormat::Fp16Abgr;

// The channels that share a register in the 16-bit formats.
inline constexpr u32 kFirstExportPair = 0b0011, kSecondExportPair = 0b1100;
inline constexpr u32 kExportChannels = 4;

// The values of an export's target field.
namespace export_target {
inline constexpr u32 kFirstColor = 0, kDepth = 8, kNull = 9, kFirstPosition = 12, kFirstParameter = 32;
inline constexpr u32 kNumPositions = 4, kNumParameters = 32;
}  // namespace export_target

// Among three, one is sure to be free for the first pair while the second is still to be read.
constexpr u32 ExportTemporaryCount(u32 channelMask) {
  return (channelMask & kFirstExportPair) && (channelMask & kSecondExportPair) ? 3 : 1;
}

constexpr bool IsPackedFormat(ExportFormat format) {
  return format >= ExportFormat::Fp16Abgr && format <= ExportFormat::Sint16Abgr;
}

// A bit for each channel that the format carries.
constexpr u32 ChannelsOf(ExportFormat format) {
  switch (format) {
    case ExportFormat::Zero: return 0b0000;
    case ExportFormat::R32: return 0b0001;
    case ExportFormat::Gr32: return 0b0011;
    case ExportFormat::Ar32: return 0b1001;
    default: return 0b1111;
  }
}

// What turns the channels into the format: one instruction for each, or for each pair.
struct ExportConversion {
  MachineOp op = MachineOp::None;
  bool packsPairs = false;
};

class SCCompiler;

// The format that the client has chosen for a colour target. A code that names no format fails the compile here,
// before any table is indexed by it.
ExportFormat ClientExportFormat(SCCompiler& compiler, u32 target);

// For a decided format.
constexpr ExportConversion ConversionFor(ExportFormat format, bool halfData) {
  using enum MachineOp;
  // By format, for 32-bit and for 16-bit sources.
  constexpr ExportConversion kConversions[][2] = {
      {{}, {}},
      {{}, {VCvtF32F16}},
      {{}, {VCvtF32F16}},
      {{}, {VCvtF32F16}},
      {{VCvtPkrtzF16F32, true}, {VLshlrevB32, true}},
      {{VCvtPknormU16F32, true}, {VCvtPknormU16F16, true}},
      {{VCvtPknormI16F32, true}, {VCvtPknormI16F16, true}},
      {{VCvtPkU16U32, true}, {VCvtU16F16}},
      {{VCvtPkI16I32, true}, {VCvtI16F16}},
      {{}, {VCvtF32F16}},
  };
  assert(ToUnderlying(format) < std::size(kConversions));
  return kConversions[ToUnderlying(format)][halfData];
}

// Whether the generation's sequence of fixed length can convert the channels to the format, and send them as the
// format wants them.
// packedPairs: how many of the carried 16-bit pairs already share a register and need no instruction.
bool CanBuildExportSequence(const SCIsaGeneration& isa, ExportFormat format, bool halfData, u32 channelMask,
                            u32 packedPairs);

// The depth target takes the depth in x, the stencil value in y, the sample mask in z and a value in w.
constexpr ExportFormat DepthExportFormat(const PsControl& control) {
  using enum ExportFormat;
  // Indexed by the depth (8), the stencil (4), the sample mask (2) and w (1).
  constexpr ExportFormat kFormats[] = {Zero, Ar32, Abgr32, Abgr32, Gr32, Abgr32, Abgr32, Abgr32,
                                       R32,  Ar32, Abgr32, Abgr32, Gr32, Abgr32, Abgr32, Abgr32};
  const bool stencil = control.exportsStencilValue || control.exportsStencilOp;
  return kFormats[8 * control.exportsDepth + 4 * stencil + 2 * control.exportsSampleMask + control.exportsDepthW];
}

}  // namespace qor::sc
