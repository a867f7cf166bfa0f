// Stream-output writes of one output register: runs of declarations that fill adjacent components at consecutive
// offsets become one memory write, the register rotated first where the write cannot start at its x component.
#include <bit>

#include "compiler/core/compiler.h"
#include "compiler/grouped/emission/code_generator.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// Component masks a stream write can take: runs of adjacent components, and none.
constexpr bool IsAllowedStreamMask(u32 mask) {
  constexpr u16 kAllowed =
      1u << 0 | 1u << 1 | 1u << 2 | 1u << 3 | 1u << 4 | 1u << 6 | 1u << 7 | 1u << 8 | 1u << 12 | 1u << 14 | 1u << 15;
  return mask < 16 && (kAllowed >> mask & 1);
}

constexpr u32 StreamWriteCode(u32 buffer) { return u32(grouped::CfCode::StreamWrite0) + (buffer < 4 ? buffer : 0); }

}  // namespace

// The four moves are one group of the clause that closes after them.
void SCCodeGeneratorClassic::RotateRegister(u32 reg, u32 by, SCWordVector& alu) {
  for (u32 k = 0; k < kNumChannels; ++k) {
    EmitMoveAluWord(reg, (k + by) % kNumChannels, reg, k, k + 1 == kNumChannels, alu);
  }
  AddToPlainClause(kNumChannels, 1, alu);
  clauseKind = ClauseKind::PlainAlu;
  CloseClause();
}

void SCCodeGeneratorClassic::EmitStreamOutWrites(u32 key, u32 valueReg, u32 stream,
                                                 std::span<const StreamOutDeclaration> declarations, SCWordVector& cf,
                                                 SCWordVector& alu) {
  for (u32 i = 0; i < declarations.size(); ++i) {
    const StreamOutDeclaration& first = declarations[i];
    if (first.reg != key || first.stream != stream) continue;
    u32 mask = first.mask;
    u32 last = i;
    for (u32 j = i + 1; j < declarations.size(); ++j) {
      const StreamOutDeclaration& next = declarations[j];
      if (next.reg != key || next.buffer != first.buffer || next.offset != first.offset + (j - i) ||
          (mask & next.mask) != 0 || mask >= next.mask || !IsAllowedStreamMask(mask | next.mask)) {
        break;
      }
      mask |= next.mask;
      last = j;
    }

    SCWord word = 0;
    fields_.Set(word, WordField::CfBarrier, 1);
    fields_.Set(word, WordField::CfCode, StreamWriteCode(first.buffer));
    fields_.Set(word, WordField::MemElemSize, 0);
    fields_.Set(word, WordField::MemWriteType, 0);
    fields_.Set(word, WordField::MemValueReg, valueReg);
    u32 arrayBase = first.offset;
    u32 arraySize = u32(std::popcount(mask)) - 1;  // no component: the field's all-ones value
    const u32 lowest = mask == 0 ? 0 : u32(std::countr_zero(mask));
    bool rotated = false;
    if (lowest > 0) {
      if (arrayBase >= lowest) {
        // The write starts at x, before the base; the mask keeps the components below unwritten.
        arrayBase -= lowest;
        arraySize += lowest;
      } else {
        RotateRegister(valueReg, lowest, alu);
        mask >>= lowest;
        rotated = true;
      }
    }
    // A field too narrow would write other dwords than those declared.
    if (!fields_.Fits(WordField::MemArrayBase, arrayBase)) {
      compiler_.Fail(SCError::InvalidStream, "a stream-output write past the offsets that its word can name");
    }
    fields_.Set(word, WordField::MemArrayBase, arrayBase);
    fields_.Set(word, WordField::MemArraySize, arraySize);
    fields_.Set(word, WordField::MemCompMask, mask);
    AppendCf(cf, word);
    if (rotated) RotateRegister(valueReg, kNumChannels - lowest, alu);
    i = last;
  }
}

void SCCodeGeneratorClassic::EmitStreamOutputWrites(u32 ringRegister, u32 sourceRegister, u32 stream, SCWordVector& cf,
                                                    SCWordVector& alu) {
  if (!target_.HasStreamOutput()) return;
  SCArenaVector<StreamOutDeclaration> declarations(compiler_.PassArena());
  for (u32 i = 0; i < target_.GetStreamOutCount(); ++i) {
    if (target_.GetStreamOutMask(i) > kAllChannels.Bits()) {
      compiler_.Fail(SCError::InvalidStream, "a stream-output declaration of more than four components");
    }
    declarations.push_back({.reg = target_.GetStreamOutRegister(i),
                            .offset = target_.GetStreamOutOffset(i),
                            .buffer = target_.GetStreamOutBuffer(i),
                            .mask = target_.GetStreamOutMask(i),
                            .stream = target_.GetStreamOutStream(i)});
  }
  EmitStreamOutWrites(ringRegister, sourceRegister, stream, declarations, cf, alu);
}

}  // namespace qor::sc
