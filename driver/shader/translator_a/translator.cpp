// The frame of the layered road's translator: the header, the walk over the instructions, and the epilogue.
#include "driver/shader/translator_a/translator.h"

#include <cstdarg>

#include "driver/shader/il_header.h"
#include "driver/shader/translator_a/dxbc_to_il.h"
#include "driver/shader/translator_a/line_program.h"

namespace qor {
namespace translator_a {
namespace {

namespace opcode_token = dxbc::opcode_token;

enum class Family : u8 { Generic, Declaration, Flow, Arithmetic, Texture, Memory };

// Indexed by opcode number, with both ends of a range included. An opcode in no range keeps the
// zero value, which is Generic, so a new opcode needs an entry here before it reaches another
// family's translator.
constexpr auto kFamilies = [] {
  std::array<Family, dxbc::kOpcodeCount> families{};
  const auto set = [&](Family family, std::initializer_list<std::pair<u32, u32>> ranges) {
    for (const auto& [first, last] : ranges) {
      for (u32 op = first; op <= last; ++op) families[op] = family;
    }
  };
  set(Family::Declaration, {{88, 106}, {143, 162}, {206, 206}});
  set(Family::Flow, {{3, 6}, {8, 8}, {13, 13}, {19, 20}, {31, 31}, {44, 44}, {53, 53}, {62, 63}, {76, 76}, {113, 120}});
  set(Family::Arithmetic, {{38, 38}, {77, 78}, {81, 81}, {132, 133}, {142, 142}, {191, 204}, {210, 212}, {214, 217}});
  set(Family::Texture, {{45, 46}, {61, 61}, {69, 74}, {108, 111}, {121, 121}, {126, 128}, {219, 224}, {228, 234}});
  set(Family::Memory, {{163, 190}, {225, 227}});
  return families;
}();

// The instructions before which the debug array's prologue is not yet written. The count of geometry-shader
// instances is one of them: declarations of indexable temporaries may follow it, and the array must come after those.
constexpr bool IsDeclaration(DxbcOp opcode) {
  // Opcodes 113 to 116 count here although kFamilies gives them to Flow: the two groupings answer
  // different questions and need not agree.
  const u32 op = ToUnderlying(opcode);
  return (op >= 88 && op <= 106) || (op >= 113 && op <= 116) || (op >= 143 && op <= 162) ||
         opcode == DxbcOp::DclGsInstances;
}

// Each texel offset is twice its value, as a signed byte.
u32 OffsetWord(const std::array<i8, 3>& offsets) {
  u32 word = 0;
  // The mask keeps a negative offset from spilling into the next axis. Offsets of 1, -1 and 0
  // double to 2, -2 and 0, become the bytes 0x02, 0xFE and 0x00, and give the word 0xFE02.
  for (u32 axis = 0; axis < offsets.size(); ++axis) word |= (u32(offsets[axis] * 2) & 0xFF) << 8 * axis;
  return word;
}

}  // namespace

void DxbcToIlTranslator::Emit(u32 token) {
  // A failed push is only noted, so a caller can emit a run of tokens without testing each one.
  // The stream then has a gap and must not be used.
  if (!tokens_.PushBack(token)) outOfMemory_ = true;
}

void DxbcToIlTranslator::Refuse(const char* format, ...) {
  // The first refusal stands, since later ones may be mere consequences of it. Its text names the
  // instruction that PrepareInstruction last put into place_.
  if (refused_) return;
  refused_ = true;
  va_list arguments;
  va_start(arguments, format);
  translator::FormatRefusal(refusal_, place_, format, arguments);
  va_end(arguments);
}

// A control value that reached the token's top bits would announce words that do not follow.
void DxbcToIlTranslator::Emit(IlOp opcode, u32 control) {
  if (control > il::InstToken::kControl.Max()) {
    return Refuse("a value of %u, more than its QORIL field holds", control);
  }
  // The opcode fills the low half of the token and the control value starts at bit 16, so a
  // control of 3 adds 0x30000.
  Emit(u32(opcode) | control << 16);
}

void DxbcToIlTranslator::AddPatchRecord(const IlPatchRecord& record) {
  if (!info_->patchRecords.PushBack(record)) outOfMemory_ = true;
}

// Must run before anything else is emitted: the language has to be token 0, where Run reads it
// back for the result. For an unknown version it emits nothing.
bool DxbcToIlTranslator::WriteHeader(dxbc::VersionToken version) {
  const std::optional<IlHeader> header = IlHeaderOf(version);
  if (!header) return false;
  Emit(u32(header->language));
  Emit(il::VersionToken(header->type));
  return true;
}

// Checks the header, walks the instructions once in program order, then closes the stream. The
// result gets its blob only at the very end, but its info is filled along the way, so after a
// false return it holds partial data.
bool DxbcToIlTranslator::Run(std::span<const u32> program, IlTranslationResult& result) {
  result_ = &result;
  info_ = &result.info;
  if (program.size() < dxbc::kHeaderTokens) {
    Refuse("the program has %zu tokens, fewer than its header's %u", program.size(), dxbc::kHeaderTokens);
    return false;
  }
  // Both bounds are needed by the slicing below, which takes program[1] tokens and then drops the
  // header from them. Tokens beyond the stated length are ignored.
  if (program[1] < dxbc::kHeaderTokens || program[1] > program.size()) {
    Refuse("the program says it has %u tokens, where there are %zu and its header takes %u", program[1], program.size(),
           dxbc::kHeaderTokens);
    return false;
  }
  version_ = dxbc::VersionToken(program[0]);
  programType_ = version_.Type();
  // The line program maps instructions into the debug array's stream only.
  if (options_.emitDebugInfo && !options_.debugArrayMode) return false;
  // A working copy for this run. If it is still set after the walk, the run fails.
  replaceFirstMsaaLoad_ = options_.replaceFirstMsaaLoad;
  if (!WriteHeader(version_)) {
    Refuse("the version token 0x%08x names no stage and model that QORIL has", program[0]);
    return false;
  }

  const Flags<TranslatorOption> decoding =
      options_.minPrecision ? TranslatorOption::MinPrecision : Flags<TranslatorOption>{};
  const std::span<const u32> instructions = program.first(program[1]).subspan(dxbc::kHeaderTokens);
  translator::DxbcDecoder decoder(instructions, version_, decoding);
  DwarfLineProgramBuilder* lines = result.lineProgram.get();
  auto inst = MakeOwned<DxbcInst>();
  if (!inst) return false;
  // The debug array's number is known before any register is mapped into it.
  if (options_.debugArrayMode) debugArrayRegister_ = ArraysEnd(decoder, *inst);
  if (options_.emitDebugInfo) EnterDebugSlots();
  // A row's line is the token index of its DXBC instruction, and its address the position in the
  // QORIL stream. Rows hold differences, and the line count starts at 1 as in DWARF. With a
  // two-token header, the first instruction at index 2 advances the line by 1, and if it is 3
  // tokens long the next advances it by 3.
  u32 at = dxbc::kHeaderTokens, previousLine = 1, previousStart = 0;
  while (Ok() && decoder.Next(*inst)) {
    const u32 start = Position();
    // Custom data states its length in the token after the opcode, other instructions within the
    // opcode token. A wrong length here would shift the line of every later row.
    const u32 length = inst->opcode == DxbcOp::CustomData ? program[at + 1] : inst->Get(opcode_token::kLength);
    wideTemps_.Correct(*inst);
    TranslateInstruction(*inst);
    // Lines that find no memory are lost; the translation is not.
    if (lines) (void)lines->AddRow(i32(at - previousLine), start - previousStart);
    previousLine = at;
    previousStart = start;
    at += length;
  }
  if (lines) (void)lines->Finish();
  // A decoding fault is described only if no instruction was refused before it, so the earliest
  // cause is the one reported.
  if (decoder.Failed() && !refused_) {
    refused_ = true;
    translator::DescribeDecodeFault(refusal_, decoder.Fault());
  }
  if (decoder.Failed() || replaceFirstMsaaLoad_ || !Ok()) return false;
  WriteEpilogue();
  // Asked again because the epilogue emits tokens too, and can refuse or run out of memory.
  if (!Ok() || !result.SetBlob(tokens_)) return false;
  result.SetLanguage(il::Language(tokens_[0]));
  return true;
}

void DxbcToIlTranslator::WriteEpilogue() {
  if ((controlPointPhaseSeen_ || forkJoinPhaseSeen_) && info_->labelCount == 0) Emit(IlOp::EndPhase);
  // PrepareInstruction resets returnHandled_ each time, so here it speaks of the last instruction
  // alone. If that one already handled the return, writing it again would duplicate the output
  // copies.
  if (IsPixel() && !returnHandled_) WritePixelReturn();
  Emit(IlOp::End);
  if (options_.debugArrayMode) PatchDebugArraySize();
}

void DxbcToIlTranslator::PrepareInstruction(const DxbcInst& inst) {
  // Run decodes every instruction into the same object, so inst_ describes this one only until the
  // next is decoded.
  inst_ = &inst;
  place_ = translator::RefusalPlace{inst.number, inst.position, inst.opcode};
  instStart_ = Position();
  returnHandled_ = false;
  preciseMask_ = inst.preciseMask;
  saturate_ = inst.saturate;
  hasOffsets_ = inst.hasTexelOffsets;
  offsetWord_ = OffsetWord(inst.texelOffsets);
  sampleDimension_ = inst.dimension;
  // The place and the per-instruction state are set by now, so a refusal raised while writing the
  // prologue names this instruction.
  if (options_.debugArrayMode && !prologueWritten_ && !IsDeclaration(inst.opcode)) WriteDebugPrologue();
}

void DxbcToIlTranslator::TranslateInstruction(const DxbcInst& inst) {
  PrepareInstruction(inst);
  // The table has dxbc::kOpcodeCount entries, so the opcode must be below that. There is no
  // default case: a new family needs its own line here.
  switch (kFamilies[ToUnderlying(inst.opcode)]) {
    case Family::Declaration: return TranslateDeclaration();
    case Family::Flow: return TranslateFlow();
    case Family::Texture: return TranslateTexture();
    case Family::Memory: return TranslateMemory();
    case Family::Arithmetic: return TranslateArithmetic();
    case Family::Generic: return TranslateGeneric();
  }
}

void DxbcToIlTranslator::TranslateArithmetic() {
  switch (inst_->opcode) {
    case DxbcOp::IMul:
    case DxbcOp::SinCos:
    case DxbcOp::UDiv:
    case DxbcOp::UMul:
    case DxbcOp::UAddC: return TranslateTwoResultOp();
    case DxbcOp::USubB: return TranslateUSubB();
    case DxbcOp::SwapC: return TranslateSwapC();
    case DxbcOp::DEq:
    case DxbcOp::DGe:
    case DxbcOp::DLt:
    case DxbcOp::DNe:
    case DxbcOp::DToF:
    case DxbcOp::DToI:
    case DxbcOp::DToU: return TranslateDoubleToSingle();
    case DxbcOp::EvalSnapped: return TranslateEvalSnapped();
    case DxbcOp::EvalSampleIndex: return TranslateEvalSampleIndex();
    // Whatever else kFamilies counts as Arithmetic ends here. An opcode added to that family
    // without a case above is therefore translated as one with a double result.
    default: return TranslateDoubleResult();
  }
}

void DxbcToIlTranslator::TranslateTexture() {
  switch (inst_->opcode) {
    case DxbcOp::ResInfo: return TranslateResInfo();
    case DxbcOp::BufInfo: return TranslateBufInfo();
    case DxbcOp::SamplePos:
    case DxbcOp::SampleInfo: return TranslateSampleQuery();
    case DxbcOp::CheckAccessMapped: return TranslateCheckAccessMapped();
    // Takes the rest of the Texture family, so a new query opcode needs its own case above.
    default: return TranslateSampleOp();
  }
}

}  // namespace translator_a

// Owns the result until the run succeeds, so a caller never sees a partial one. `refusal` may be
// null, and it is left untouched when an allocation here fails.
Owned<IlTranslationResult> TranslateShader(const TranslatorOptions& options, std::span<const u32> program,
                                           RefusalText* refusal) {
  if (program.empty()) {
    if (refusal) refusal->Assign("the program is empty");
    return nullptr;
  }
  Owned<IlTranslationResult> result = MakeOwned<IlTranslationResult>();
  if (!result) return nullptr;
  if (options.emitDebugInfo) {
    // Run tests this pointer before each use, so without a builder the walk simply adds no rows.
    result->lineProgram = DwarfLineProgramBuilder::Create();
    result->registerMapText = MakeOwned<Vector<char>>();
  }
  const Owned<translator_a::DxbcToIlTranslator> translator = MakeOwned<translator_a::DxbcToIlTranslator>(options);
  if (!translator) return nullptr;
  if (!translator->Run(program, *result)) {
    if (refusal) *refusal = translator->Refusal();
    return nullptr;
  }
  return result;
}

}  // namespace qor
