// The frame of a translation: two walks over the program, one that learns its declarations and one that writes it.
//
// Instructions are decoded anew on each walk, so that the output is all that a translation allocates.
#include "driver/shader/translator_b/translator.h"

#include <algorithm>
#include <cstring>

#include "common/il/controls.h"
#include "driver/shader/il_header.h"
#include "driver/shader/translator_b/dxbc_printer.h"
#include "driver/shader/translator_b/emitters.h"
#include "driver/shader/translator_b/program_checks.h"
#include "driver/shader/translator_b/wide_temps.h"

namespace qor {
namespace translator {
namespace {

using dxbc::Kind;
using dxbc::ProgramType;

// The stretches of a program, in the order in which they may occur.
enum class Block : u8 { None, Declarations, ControlPointPhase, ForkPhase, JoinPhase, Main, Subroutines };

// Custom data and the hull shader's declaration marker are of other kinds, but must not count as
// code, or BlockOpenedBy would start the main block at them.
bool IsDeclaration(const DxbcInst& inst) {
  return inst.GetKind() == Kind::Declaration || inst.opcode == DxbcOp::CustomData || inst.opcode == DxbcOp::HsDecls;
}

// The block that the instruction opens, or Block::None if it continues the current one.
Block BlockOpenedBy(const DxbcInst& inst, Block current) {
  // A phase marker opens a block each time, so two fork phases in a row become two blocks. Only
  // the first label opens the subroutines; later ones continue them.
  switch (inst.opcode) {
    case DxbcOp::HsControlPointPhase: return Block::ControlPointPhase;
    case DxbcOp::HsForkPhase: return Block::ForkPhase;
    case DxbcOp::HsJoinPhase: return Block::JoinPhase;
    case DxbcOp::Label: return current == Block::Subroutines ? Block::None : Block::Subroutines;
    default: break;
  }
  // Declarations open a block only at the very start. Inside a phase they belong to it.
  if (IsDeclaration(inst)) return current == Block::None ? Block::Declarations : Block::None;
  // Relies on the order of Block: code opens the main block after nothing or declarations, but
  // continues a phase or a subroutine.
  return current <= Block::Declarations ? Block::Main : Block::None;
}

// The control-point phase and the code declare nothing that the emitters look up: only the program's declarations
// and those of the fork and join phases are recorded.
bool RecordsDeclarations(Block block) {
  return block == Block::Declarations || block == Block::ForkPhase || block == Block::JoinPhase;
}

// Takes the decoder by value, so the caller's copy still stands at the first instruction for the
// second walk.
void RunDeclarePass(DxbcConversionContext& context, DxbcDecoder decoder) {
  DxbcInst inst;
  Block block = Block::None;
  while (context.Ok() && decoder.Next(inst)) {
    // Followed for every instruction, since the markers that change the block are not declarations
    // themselves.
    if (const Block opened = BlockOpenedBy(inst, block); opened != Block::None) block = opened;
    if (inst.GetKind() != Kind::Declaration) continue;
    context.BeginInstruction(inst);
    CheckDeclaration(context, inst);
    if (RecordsDeclarations(block)) Declare(context, inst);
  }
  // Next ends the loop alike at the end of the program and at tokens it cannot decode; only Failed
  // tells them apart.
  if (decoder.Failed()) context.RefuseDecoding(decoder.Fault());
  context.EndInstructions();
  // A walk that broke off may not have reached every declaration, so the closing checks would
  // blame the program wrongly.
  if (context.Ok()) CheckDeclarations(context);
}

// A phase declares its instance count after its start marker, which in QORIL carries it.
u32 FindPhaseInstanceCount(DxbcDecoder rest) {
  // Reads ahead on its own copy of the decoder and stops at the phase's first line of code.
  DxbcInst inst;
  while (rest.Next(inst) && IsDeclaration(inst)) {
    if (inst.opcode == DxbcOp::DclHsForkPhaseInstanceCount || inst.opcode == DxbcOp::DclHsJoinPhaseInstanceCount) {
      return inst.trailing[0];
    }
  }
  // Stands for a phase that declares no count.
  return 0;
}

// The second walk. It needs the storage and bindings that RunDeclarePass recorded, and for each
// instruction it switches blocks, checks the operands and then emits. A refusal ends the walk only
// at the next turn of the loop, so the emitters still see the refused instruction.
class ProgramWriter {
 public:
  ProgramWriter(DxbcConversionContext& context, DxbcDecoder decoder) : context_(context), decoder_(decoder) {}

  void Write() {
    WriteHeader();
    DxbcInst inst;
    // Decoding errors are not asked for again: this walk starts only if the first one got through
    // the same tokens.
    while (context_.Ok() && decoder_.Next(inst)) {
      if (const Block block = BlockOpenedBy(inst, block_); block != Block::None) {
        // The end of a phase has to be written before the marker of the next block.
        CloseBlock();
        OpenBlock(block);
      }
      context_.BeginInstruction(inst);
      CheckOperands(context_, inst);
      wideTemps_.Correct(inst);
      if (context_.Has(TranslatorOption::Comments)) WriteComment(inst);
      Emit(inst);
      context_.FinishInstruction(inst);
    }
    // No later instruction opens a block to close the last one.
    CloseBlock();
    context_.Write(IlInst(IlOp::End));
  }

 private:
  void WriteHeader() {
    const std::optional<IlHeader> header = IlHeaderOf(context_.version);
    const il::Language language = header ? header->language : il::Language::Unknown;
    context_.WriteTokens(
        std::array{ToUnderlying(language), il::VersionToken(header ? header->type : il::ShaderType::Unknown)});
  }

  // The text, without its last line break, behind "// ", terminated and packed four bytes to a word.
  void WriteComment(const DxbcInst& inst) {
    Vector<char> text;
    constexpr std::string_view kLead = "// ";
    const DeclarationMarks marks{.staticSampler = inst.opcode == DxbcOp::DclSampler &&
                                                  context_.BindingOf(inst[0]).IsStaticSampler()};
    // Both calls report only want of memory by their result.
    if (!text.Append({kLead.data(), kLead.size()}) || !PrintDxbcInstruction(inst, context_.version, text, marks)) {
      return context_.Refuse(TranslateResult::OutOfMemory);
    }
    if (text.Back() == '\n') text.PopBack();
    // Rounds up and leaves at least one byte for the terminator: 7 characters take 2 words, 8 take
    // 3.
    const size_t words = text.size() / sizeof(u32) + 1;
    Vector<u32> record;
    // The count must also fit its field in the control word; a text too long for it is reported in
    // the same way.
    if (words > il::comment::kWordCount.Max() || !record.Resize(2 + words)) {
      return context_.Refuse(TranslateResult::OutOfMemory);
    }
    record[0] = ToUnderlying(IlOp::Comment);
    record[1] = il::comment::kWordCount(u32(words));
    std::memcpy(&record[2], text.data(), text.size());
    context_.WriteTokens(record);
  }

  void OpenBlock(Block block) {
    block_ = block;
    if (block == Block::ForkPhase || block == Block::JoinPhase) {
      const IlOp marker = block == Block::ForkPhase ? IlOp::HsForkPhase : IlOp::HsJoinPhase;
      // The decoder already stands behind the marker, so a copy of it finds the phase's own
      // declarations.
      context_.Write(IlInst(marker).Control(context_.ControlValue(FindPhaseInstanceCount(decoder_))));
    } else if (block == Block::Subroutines && !std::exchange(mainEnded_, true)) {
      // Written once, ahead of the first subroutine. A program without labels gets no EndMain.
      context_.Write(IlInst(IlOp::EndMain));
    } else if (block == Block::Declarations && context_.vertexFetch) {
      context_.vertexFetch->EmitDeclarations(context_);
    } else if (block == Block::Main && context_.vertexFetch) {
      // Has to come before the first instruction of the main block, as TranslateSrcRegister
      // replaces input registers by what the fetch leaves.
      context_.vertexFetch->EmitFetch(context_);
    }
  }

  void CloseBlock() {
    // Relies on the three phases standing side by side in Block; the other blocks have no end
    // marker here.
    if (block_ >= Block::ControlPointPhase && block_ <= Block::JoinPhase) context_.Write(IlInst(IlOp::EndPhase));
  }

  void Emit(const DxbcInst& inst) {
    switch (inst.GetKind()) {
      case Kind::Alu: return EmitAlu(context_, inst);
      case Kind::Conditional: return EmitConditional(context_, inst);
      case Kind::Special: return EmitSpecial(context_, inst);
      case Kind::Texture: return EmitTextureAccess(context_, inst);
      case Kind::Query: return EmitQuery(context_, inst);
      case Kind::Memory: return EmitMemoryAccess(context_, inst);
      case Kind::Atomic: return EmitAtomic(context_, inst);
      case Kind::Double: return EmitDouble(context_, inst);
      case Kind::Sync: return EmitSync(context_, inst);
      case Kind::Declaration: return EmitDeclaration(context_, inst);
      case Kind::CustomData: return EmitCustomData(context_, inst);
      case Kind::Interface: return context_.RefuseFault("interfaces and class linkage are not supported");
      case Kind::Unsupported: return context_.Refuse();
    }
  }

  DxbcConversionContext& context_;
  DxbcDecoder decoder_;
  WideTemps wideTemps_;
  Block block_ = Block::None;
  bool mainEnded_ = false;
};

}  // namespace
}  // namespace translator

std::string_view Describe(TranslateResult result) {
  switch (result) {
    case TranslateResult::Ok: return "translated";
    case TranslateResult::NoProgram: return "no program";
    case TranslateResult::OutOfMemory: return "out of memory";
    case TranslateResult::Untranslatable: return "malformed or unsupported bytecode, or a register that is not bound";
    case TranslateResult::VersionRefused: return "shader model not accepted";
    case TranslateResult::NoRootSignature: return "no root signature";
    case TranslateResult::InputWithoutElement: return "a vertex input is not in the input layout";
  }
  // Reached only by a value outside the enumeration, as each result above returns.
  return "unknown result";
}

std::string_view Describe(TranslateResult result, const TranslatedIl& output) {
  // The view is into output.refusal, so it holds only until output is cleared, used again or
  // destroyed.
  return result == TranslateResult::Untranslatable && !output.refusal.IsEmpty() ? output.refusal.View()
                                                                                : Describe(result);
}

void RefusalText::Assign(std::string_view text) {
  // A text longer than the buffer is cut off. No terminator is written; size_ alone marks the end.
  size_ = std::min(text.size(), text_.size());
  std::memcpy(text_.data(), text.data(), size_);
}

TranslateResult TranslateDxbcToIl(const TranslatorInput& input, TranslatedIl& output) {
  // Emptied before any test, so that an early return leaves nothing of a previous translation.
  output.tokens.Clear();
  output.usage = {};
  output.refusal.Clear();
  const std::span<const u32> program = input.program;
  const bool extended = input.options.Has(TranslatorOption::ExtendedShaderModel);
  if (program.empty()) return TranslateResult::NoProgram;
  if (extended && !input.rootSignature) return TranslateResult::NoRootSignature;
  // Must come before the version and length are read from the first two tokens.
  if (program.size() < dxbc::kHeaderTokens) {
    output.refusal.Assign("the program has no version and length");
    return TranslateResult::Untranslatable;
  }

  const dxbc::VersionToken version(program[0]);
  // Register ranges need the root signature's slots as ids, which GetBindingId gives only in the
  // extended model.
  if (version.HasRanges() && !extended) return TranslateResult::VersionRefused;

  translator::DxbcConversionContext context(input, output);
  translator::CheckProgramHeader(context, program);
  if (!context.Ok()) return context.Result();
  // A length that does not reach past the header leaves nothing to decode.
  const u32 length = std::max(program[1], dxbc::kHeaderTokens);
  // Literals and address arithmetic make QORIL about half as long again; this spares most programs any regrowth.
  if (!output.tokens.Reserve(2 * size_t{length})) return TranslateResult::OutOfMemory;

  // CheckProgramHeader has refused a length beyond the program, so first() stays inside it. Tokens
  // past the stated length are ignored.
  const translator::DxbcDecoder decoder(program.first(length).subspan(dxbc::kHeaderTokens), version, input.options);
  translator::RunDeclarePass(context, decoder);
  // Nothing is written unless the first walk ended without a refusal.
  if (context.Ok()) translator::ProgramWriter(context, decoder).Write();
  // After a refusal in the second walk the output may hold part of a program, so the result must
  // be looked at before the tokens.
  return context.Result();
}

}  // namespace qor
