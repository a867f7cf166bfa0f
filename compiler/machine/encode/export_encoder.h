// Encodes exports, and builds the variants of colour exports that export_variants.h describes.
#pragma once

#include "compiler/api/shader_result.h"
#include "compiler/machine/encode/code_layout.h"
#include "compiler/machine/encode/operand_encoder.h"

namespace qor::sc {

class SCExportEncoder {
 public:
  SCExportEncoder(const SCCfg& cfg, SCIsaEncoder& encoder, SCOperandEncoder& fields, const SCCodeLayout& layout);

  void Encode(const SCMachineInstExport& inst);

  // Enters the places of the colour sequences in the result, once the layout is finished.
  void Finish(std::span<u32> program);

 private:
  using Registers = std::array<u32, 4>;

  Registers SourcesOf(const SCMachineInstExport& inst);
  ExportFields HeaderOf(const SCMachineInstExport& inst, ExportFormat format) const;
  void EncodePlain(const SCMachineInstExport& inst);
  void EncodeColorVariants(const SCMachineInstExport& inst);

  bool CanExpress(const SCMachineInstExport& inst, ExportFormat format);
  void EmitSequence(const SCMachineInstExport& inst, ExportFormat format);
  u32 ConvertChannels(MachineOp conversion, const Registers& sources, u32 channels);
  u32 PackPairs(const SCMachineInstExport& inst, MachineOp conversion, ExportFields& fields);
  u32 PackPair(MachineOp conversion, u32 packed, u32 low, u32 high);
  void EmitNops(u32 count);
  void GatherExports(std::span<u32> program);

  const SCCfg& cfg_;
  SCCompiler& compiler_;
  SCIsaEncoder& encoder_;
  SCOperandEncoder& fields_;
  const SCCodeLayout& layout_;
  const u32 sequenceWords_;
  const SCMachineInst* finalExport_;  // The one with the done bit.
  std::array<std::optional<SCCodeLayout::Place>, kMaxColorTargets> colorSequences_;
  std::array<const SCMachineBlock*, kMaxColorTargets> colorSequenceBlocks_{};
  bool lastSequenceIsColor_ = false;  // Else the depth's, or none.
};

}  // namespace qor::sc
