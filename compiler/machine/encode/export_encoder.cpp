// Plain exports, and the sequences of fixed length that convert and export a colour or the depth.
#include "compiler/machine/encode/export_encoder.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/encode/export_variants.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using src_code::kFirstVgpr;
using Kind = OperandKind;

// The last position, or the last of a pixel shader's exports.
const SCMachineInst* FindFinalExport(const SCCfg& cfg) {
  // With no final export, as for a compute shader, no export gets the done bit, because HeaderOf
  // compares addresses with this result. A pixel shader takes the last export of any kind; the
  // other stages skip everything but positions.
  if (cfg.Compiler().Stage() == SCStage::Compute) return nullptr;
  const bool isPixel = cfg.Compiler().Stage() == SCStage::Pixel;
  for (const SCMachineBlock* const block : cfg.Blocks().EarlyReversed()) {
    for (const SCMachineInst* const inst : block->Insts().EarlyReversed()) {
      if (inst->IsExport() && (isPixel || inst->GetDstKind() == Kind::PositionExport)) return inst;
    }
  }
  return nullptr;
}

// The channels that the format carries move down to the first fields.
void Compact(ExportFields& fields, ExportFormat format) {
  // The copy is needed because fields are refilled while the old ones are still read. If a format
  // carries channels 0 and 3, they land in fields 0 and 1. A carried channel that is not enabled
  // still takes its field, with its enable bit clear, so later channels keep their place.
  const ExportFields spread = fields;
  fields.enable = 0;
  fields.vsrc = {};
  for (u32 field = 0; const u32 channel : SetBits(ChannelsOf(format))) {
    fields.enable |= (spread.enable >> channel & 1) << field;
    fields.vsrc[field++] = spread.vsrc[channel];
  }
}

// True when both channels are the halves of one register, low half first: offsets 4 and 6 with the
// same first register pass, 6 and 4 do not.
bool IsPackedPair(const SCMachineInst& inst, u32 first) {
  const SCMachineSrcSlot low = inst.GetSrcSlot(first), high = inst.GetSrcSlot(first + 1);
  return inst.IsSrcVgpr(first) && inst.IsSrcVgpr(first + 1) && low.size == 2 && high.size == 2 &&
         low.FirstReg() == high.FirstReg() && low.offset % 4 == 0 && high.offset % 4 == 2;
}

}  // namespace

SCExportEncoder::SCExportEncoder(const SCCfg& cfg, SCIsaEncoder& encoder, SCOperandEncoder& fields,
                                 const SCCodeLayout& layout)
    : cfg_(cfg),
      compiler_(cfg.Compiler()),
      encoder_(encoder),
      fields_(fields),
      layout_(layout),
      sequenceWords_(encoder.Isa().GetExportSequenceWords()),
      finalExport_(FindFinalExport(cfg)) {
  if (compiler_.Stage() != SCStage::Pixel) return;
  compiler_.Result().pixel.exportSequenceMode = SCExportSequenceMode::InPlace;
  auto& tables = compiler_.Result().pixel.exportPatches;
  // The first table starts with whole sequences and the second stays empty until GatherExports
  // splits them. Filling with no-ops matters for formats that CanExpress rejects, since nothing
  // else writes their variants, and for the words that GatherExports swaps back into the first
  // table.
  for (SCExportPatchTable& table : tables) {
    table.dwordsPerVariant = &table == &tables[0] ? sequenceWords_ : 0;
    for (SCExportPatch& patch : table.targets) {
      patch.codeOffset = SCExportPatch::kNoExport;
      for (auto& variant : patch.variants) variant.fill(SCIsaGeneration::kNopWord);
    }
  }
}

// Only the sequences set lastSequenceIsColor_; a plain export leaves it alone. Finish reads it to
// decide whether the colours may be gathered.
void SCExportEncoder::Encode(const SCMachineInstExport& inst) {
  if (inst.GetDstKind() == Kind::DepthExport) {
    lastSequenceIsColor_ = false;
    EmitSequence(inst, DepthExportFormat(compiler_.Builder().pixel.control));
  } else if (inst.GetDstKind() == Kind::ColorExport && inst.format == ExportFormat::Undecided) {
    lastSequenceIsColor_ = true;
    if (compiler_.Stage() == SCStage::Pixel) EncodeColorVariants(inst);
    EmitSequence(inst, kFormatInCode);
  } else {
    EncodePlain(inst);
  }
}

// A channel that is not exported takes the register of its partner.
SCExportEncoder::Registers SCExportEncoder::SourcesOf(const SCMachineInstExport& inst) {
  // PackPairs reads both halves of a pair, so a lone channel must supply its partner too. Channels
  // 0 and 2 alone give {r0, r0, r2, r2}; a pair with no exported channel stays 0.
  Registers sources{};
  for (const u32 channel : SetBits(inst.channelMask)) {
    sources[channel] = fields_.Vgpr(inst, channel);
    if (!(inst.channelMask >> (channel ^ 1) & 1)) sources[channel ^ 1] = sources[channel];
  }
  return sources;
}

// The valid-mask bit says that the execution mask holds the pixels which survive.
ExportFields SCExportEncoder::HeaderOf(const SCMachineInstExport& inst, ExportFormat format) const {
  // Outside the final export, only a pixel export in the main exit block carries the valid mask,
  // and not when its format is Zero, as that one sends nothing.
  const bool isFinal = &inst == finalExport_;
  const bool isInExit = inst.Block() == cfg_.MainExit();
  return {.enable = inst.channelMask,
          .target = fields_.ExportTarget(inst),
          .validMask = compiler_.Stage() == SCStage::Pixel && (isFinal || (isInExit && format != ExportFormat::Zero)),
          .done = isFinal};
}

void SCExportEncoder::EncodePlain(const SCMachineInstExport& inst) {
  ExportFields fields = HeaderOf(inst, inst.format);
  fields.vsrc = SourcesOf(inst);
  // Each half-register pair is sent as one register, found under channel 0 or 2. That holds even
  // if only channel 1 or 3 is exported, because SourcesOf copies the partner's register down.
  if (inst.GetDstKind() == Kind::ColorExport && IsPackedFormat(inst.format)) {
    fields.compressed = true;
    fields.vsrc = {fields.vsrc[0], fields.vsrc[2]};
  } else if (inst.GetDstKind() == Kind::ColorExport) {
    Compact(fields, inst.format);
  }
  encoder_.EncodeExp(fields);
}

void SCExportEncoder::EncodeColorVariants(const SCMachineInstExport& inst) {
  const u32 target = fields_.ExportTarget(inst);
  if (colorSequences_[target]) FailToEncode(inst, "a colour target is exported twice");
  // Taken before the sequence is emitted, so it names the first word of the one that Encode puts
  // into the code next. The block is kept beside it for GatherExports.
  colorSequences_[target] = layout_.Here();
  colorSequenceBlocks_[target] = inst.Block();
  SCExportPatch& patch = compiler_.Result().pixel.exportPatches[0].targets[target];
  for (u32 format = 0; format < kNumExportFormats; ++format) {
    if (!CanExpress(inst, ExportFormat(format))) continue;
    // Between these two calls the words go to the variant of this format instead of the program,
    // through the same EmitSequence that writes the code, so both have the same length and shape.
    encoder_.BeginRawOutput(patch.variants[format]);
    EmitSequence(inst, ExportFormat(format));
    encoder_.EndRawOutput();
  }
}

ExportFormat ClientExportFormat(SCCompiler& compiler, u32 target) {
  const u32 code = ToUnderlying(compiler.Chip().exportFormats[target]);
  // The code must be in range before the cast, because formats serve as indices into the variants.
  if (code >= kNumExportFormats) compiler.Fail(SCError::InvalidShader, "unknown export format");
  return ExportFormat(code);
}

bool CanBuildExportSequence(const SCIsaGeneration& isa, ExportFormat format, bool halfData, u32 channelMask,
                            u32 packedPairs) {
  const ExportConversion conversion = ConversionFor(format, halfData);
  if (conversion.op == None) return true;
  if (!isa.IsOpcodeSupported(conversion.op)) return false;
  // Converted one by one, the channels of a 16-bit format would go out unpacked.
  if (IsPackedFormat(format) && !conversion.packsPairs) return false;
  // Only the shift is counted below, since it is the one packing that can skip a pair. The others
  // take at most two words a pair.
  if (conversion.packsPairs && conversion.op != VLshlrevB32) return true;

  // With both pairs exported and one already packed, the shift needs 2 * (2 - 1) = 2 words. The
  // minimum keeps the unsigned difference from wrapping. For single channels the count is an upper
  // bound, as ConvertChannels skips repeated registers.
  const u32 pairs = u32{(channelMask & kFirstExportPair) != 0} + u32{(channelMask & kSecondExportPair) != 0};
  // A pair whose halves already share a register goes out as it is.
  const u32 words = conversion.packsPairs ? 2 * (pairs - std::min(pairs, packedPairs))
                                          : std::popcount(channelMask & ChannelsOf(format));
  return words + kExportWords <= isa.GetExportSequenceWords();
}

bool SCExportEncoder::CanExpress(const SCMachineInstExport& inst, ExportFormat format) {
  u32 packedPairs = 0;
  if (inst.channelMask & kFirstExportPair) packedPairs += u32{IsPackedPair(inst, 0)};
  if (inst.channelMask & kSecondExportPair) packedPairs += u32{IsPackedPair(inst, 2)};
  return CanBuildExportSequence(encoder_.Isa(), format, inst.halfData, inst.channelMask, packedPairs);
}

// Every sequence takes exactly sequenceWords_ words: conversions first, then no-ops, then the
// export in the last kExportWords. Variants can therefore replace each other in place, and
// GatherExports can cut them all at the same offset. The check up front also keeps the no-op count
// from going below zero.
void SCExportEncoder::EmitSequence(const SCMachineInstExport& inst, ExportFormat format) {
  if (!CanExpress(inst, format)) FailToEncode(inst, "the conversions of an export take too many words");
  ExportFields fields = HeaderOf(inst, format);
  if (format == ExportFormat::Zero) {
    // Even with nothing to write, the wave must say that it is done.
    EmitNops(sequenceWords_ - (fields.done ? kExportWords : 0));
    if (fields.done) encoder_.EncodeExp({.enable = 0, .target = export_target::kNull, .validMask = true, .done = true});
    return;
  }

  fields.vsrc = SourcesOf(inst);
  const ExportConversion conversion = ConversionFor(format, inst.halfData);
  u32 words = 0;
  if (conversion.packsPairs) {
    words = PackPairs(inst, conversion.op, fields);
  } else {
    if (conversion.op != None) words = ConvertChannels(conversion.op, fields.vsrc, fields.enable & ChannelsOf(format));
    // Some chips drop a depth export that has no x. Its value does not matter.
    if (inst.GetDstKind() == Kind::DepthExport && fields.enable != 0 && !(fields.enable & 1) &&
        compiler_.IsOptionEnabled(Option::DepthExportWorkaround)) {
      // This comes after the conversions, so register 0 is not converted in place, and before
      // Compact, which moves the enable bit and the register together.
      fields.enable |= 1;
      fields.vsrc[0] = 0;
    }
    Compact(fields, format);
  }
  EmitNops(sequenceWords_ - kExportWords - words);
  encoder_.EncodeExp(fields);
}

// In place. This and the next two give the number of words that they emit.
u32 SCExportEncoder::ConvertChannels(MachineOp conversion, const Registers& sources, u32 channels) {
  Registers converted{};
  u32 count = 0;
  for (const u32 channel : SetBits(channels)) {
    const u32 source = sources[channel];
    // Converting a register twice in place would convert its own result. Sources {5, 5, 7, 7} give
    // two conversions, not four. Only the first count entries are searched, so the zeros behind
    // them do not pass for register 0.
    if (std::count(converted.begin(), converted.begin() + count, source) != 0) continue;
    encoder_.EncodeVop1(encoder_.GetHwOpcode(conversion), source, kFirstVgpr + source);
    converted[count++] = source;
  }
  return count;
}

u32 SCExportEncoder::PackPairs(const SCMachineInstExport& inst, MachineOp conversion, ExportFields& fields) {
  // Taking the sources out clears the fields, of which a compressed export fills only the first
  // two, one for each pair.
  const Registers sources = std::exchange(fields.vsrc, {});
  const bool hasFirst = fields.enable & kFirstExportPair, hasSecond = fields.enable & kSecondExportPair;
  const bool pairsAreEqual = hasFirst && hasSecond && sources[0] == sources[2] && sources[1] == sources[3];
  fields.compressed = true;
  fields.enable = (hasFirst ? kFirstExportPair : 0) | (hasSecond ? kSecondExportPair : 0);

  u32 words = 0;
  // Answers the register that holds the packed pair, and emits nothing if the shift finds it
  // packed already. Destination 0 is the export itself, so temporaries start at 1. With
  // temporaries 8, 9, 10 and sources {2, 3, 8, 9}, the first pair passes over 8 and 9, which the
  // second still needs, and takes 10; the second then takes 8.
  const auto pack = [&](u32 first, auto isTaken) {
    if (conversion == VLshlrevB32 && IsPackedPair(inst, first)) return sources[first];
    u32 temporary = 1;
    while (isTaken(fields_.Vdst(inst, temporary))) ++temporary;
    words += PackPair(conversion, fields_.Vdst(inst, temporary), sources[first], sources[first + 1]);
    return fields_.Vdst(inst, temporary);
  };
  if (hasFirst) {
    fields.vsrc[0] =
        pack(0, [&](u32 reg) { return hasSecond && !pairsAreEqual && (reg == sources[2] || reg == sources[3]); });
  }
  // By now the first pair's sources are used up, so only its result must survive. Equal pairs
  // share one packed register and cost no more words.
  if (hasSecond) {
    fields.vsrc[1] =
        pairsAreEqual ? fields.vsrc[0] : pack(2, [&](u32 reg) { return hasFirst && reg == fields.vsrc[0]; });
  }
  return words;
}

// Answers the number of words emitted, which EmitSequence needs to pad correctly. The destination
// may be one of the sources where a single instruction does the work, since it reads them before
// it writes.
u32 SCExportEncoder::PackPair(MachineOp conversion, u32 packed, u32 low, u32 high) {
  if (conversion == VLshlrevB32) {
    if (encoder_.Isa().HasOpcode(VLshlOrB32)) {
      encoder_.EncodeVop3a({.op = encoder_.GetHwOpcode(VLshlOrB32),
                            .vdst = packed,
                            .src0 = kFirstVgpr + high,
                            .src1 = encoder_.EncodeConstant32(16),
                            .src2 = kFirstVgpr + low});
      return 2;
    }
    // The shift would overwrite the low half. Both halves are zero-extended, so nothing saturates instead.
    if (packed == low) return PackPair(VCvtPkU16U32, packed, low, high);
    // A low half of 0x1234 and a high half of 0x00AB become 0x00AB0000, then 0x00AB1234. The
    // destination may equal the high register, which is not read again after the shift.
    encoder_.EncodeVop2(encoder_.GetHwOpcode(VLshlrevB32), packed, encoder_.EncodeConstant32(16), high);
    encoder_.EncodeVop2(encoder_.GetHwOpcode(VOrB32), packed, kFirstVgpr + packed, low);
    return 2;
  }
  const u32 op = encoder_.GetHwOpcode(conversion);
  // The short form saves a word, and EmitSequence makes up for it with one more no-op.
  if (SCIsaEncoder::IsPromotedVop2(op)) {
    encoder_.EncodeVop2(SCIsaEncoder::Vop3ToVop2Opcode(op), packed, kFirstVgpr + low, high);
    return 1;
  }
  encoder_.EncodeVop3a({.op = op, .vdst = packed, .src0 = kFirstVgpr + low, .src1 = kFirstVgpr + high});
  return 2;
}

void SCExportEncoder::EmitNops(u32 count) {
  for (u32 i = 0; i < count; ++i) encoder_.EncodeSopp(encoder_.GetHwOpcode(SNop), 0);
}

void SCExportEncoder::Finish(std::span<u32> program) {
  if (compiler_.Stage() != SCStage::Pixel) return;
  auto& patches = compiler_.Result().pixel.exportPatches[0].targets;
  // Targets without a sequence keep kNoExport, which GatherExports uses to pass over them.
  for (u32 target = 0; target < kMaxColorTargets; ++target) {
    if (colorSequences_[target]) patches[target].codeOffset = layout_.AddressOf(*colorSequences_[target]);
  }
  // A depth sequence behind the colours ends the exports, so they stay where they are.
  if (compiler_.IsOptionEnabled(Option::ScheduleExports) && lastSequenceIsColor_) GatherExports(program);
}

// Moves the exports of adjacent sequences behind all their conversions, and into the second table. No wait stands
// between the sequences, so none of them overwrites what an earlier one exports, unless the counter ran full. Only
// sequences of one block are gathered: a branch to the start of a later block must find its own conversions there.
void SCExportEncoder::GatherExports(std::span<u32> program) {
  auto& [conversions, exports] = compiler_.Result().pixel.exportPatches;
  u32 count = 0, first = UINT32_MAX, last = 0;
  const SCMachineBlock* block = nullptr;
  for (u32 target = 0; target < kMaxColorTargets; ++target) {
    const SCExportPatch& patch = conversions.targets[target];
    if (patch.codeOffset == SCExportPatch::kNoExport) continue;
    if (block && colorSequenceBlocks_[target] != block) return;
    block = colorSequenceBlocks_[target];
    ++count;
    first = std::min(first, patch.codeOffset);
    last = std::max(last, patch.codeOffset);
  }
  if (count < 2 || count > SCIsaGeneration::GetCounterCapacity(WaitCounter::Exp)) return;
  // Sequences do not overlap, so this span is reached only if they lie end to end. Three sequences
  // of 6 words at 100, 106 and 112 give 12 = 2 * 6. Up to here nothing is changed, so each early
  // return leaves the in-place result intact.
  if (last - first != (count - 1) * sequenceWords_) return;

  compiler_.Result().pixel.exportSequenceMode = SCExportSequenceMode::ExportsApart;
  const u32 conversionWords = conversions.dwordsPerVariant = sequenceWords_ - kExportWords;
  exports.dwordsPerVariant = kExportWords;
  for (u32 target = 0; target < kMaxColorTargets; ++target) {
    SCExportPatch &conversion = conversions.targets[target], &sent = exports.targets[target];
    if (conversion.codeOffset == SCExportPatch::kNoExport) continue;
    // The rank follows the order in the code, which need not be that of the targets, and must be
    // taken before the offset is overwritten. With 4 conversion words and 2 export words, the
    // sequences at 100, 106 and 112 get conversions at 100, 104 and 108 and exports at 112, 114
    // and 116. The total stays 18 words, so no code behind them moves.
    const u32 rank = (conversion.codeOffset - first) / sequenceWords_;
    conversion.codeOffset = first + rank * conversionWords;
    sent.codeOffset = first + count * conversionWords + rank * kExportWords;
    for (u32 format = 0; format < kNumExportFormats; ++format) {
      // The export words go to the second table, and its no-ops come back into the tail that the
      // first table no longer uses.
      const auto tail = conversion.variants[format].begin() + conversionWords;
      std::swap_ranges(tail, tail + kExportWords, sent.variants[format].begin());
    }
    // The program is rewritten from the variant that equals the words already in the code. Reading
    // from the tables and not from the program makes it harmless that the new places overlap the
    // old sequences.
    std::copy_n(conversion.variants[ToUnderlying(kFormatInCode)].begin(), conversionWords,
                &program[conversion.codeOffset]);
    std::copy_n(sent.variants[ToUnderlying(kFormatInCode)].begin(), kExportWords, &program[sent.codeOffset]);
  }
}

}  // namespace qor::sc
