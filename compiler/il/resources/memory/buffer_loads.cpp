// Loads from the raw and structured buffers among the shader resource views. Vertices are fetched this way too.
#include "common/word_reader.h"
#include "compiler/il/resources/binding.h"
#include "compiler/il/resources/translators.h"

namespace qor::sc {
namespace {

namespace buffer = il::buffer;

// Translates raw and structured buffer loads. Controls unpacks the control words, whose positions
// depend on which optional ones are present, so they must be read in sequence. TranslateBufferLoad
// then copies the address to a plain temporary, builds the load with its payload, binds a resource
// index if the access is bound, appends it, and finally reads back the status. An undeclared
// resource is handed over to TranslateUndeclaredResource, and the function returns false to say
// that no load was made.
struct Controls {
  explicit Controls(const il::Instruction& inst) : isBound(inst.token.Has(buffer::kBound)) {
    WordReader words(inst.controls);
    if (inst.token.Has(il::InstToken::kHasFlags)) flags = words.Next();
    // Skips the second flag word if there is one. With it absent, a bound access has its flags in
    // word 0, its stride in word 1 and a separate resource number in word 2.
    words.Take(inst.token.Get(il::InstToken::kHasSecondFlags));
    if (isBound) strideBytes = words.Next();
    resource = Has(buffer::kHasResourceNumber) ? words.Next() : inst.token.Get(buffer::kResource);
  }

  bool Has(BitField flag) const { return flag.Get(flags) != 0; }

  bool isBound;
  u32 flags = 0;
  u32 strideBytes = 0;
  u32 resource;
};

IrOp LoadOpcode(bool isStructured, bool isBound) {
  if (isStructured) return isBound ? IrOp::StructuredLoadIndexed : IrOp::StructuredLoad;
  return isBound ? IrOp::RawLoadIndexed : IrOp::RawLoad;
}

}  // namespace

// The address is a byte offset; or the index of an element in x, and the offset within it in y.
bool TranslateBufferLoad(SCIlTranslationContext& context) {
  const Controls controls(context.inst);
  if (!controls.isBound && GetSlotRecord(context.unit, controls.resource).kind == ResourceKind::Undeclared) {
    TranslateUndeclaredResource(context);
    return false;
  }

  const bool isStructured = context.inst.Op() == il::Opcode::StructuredLoad;
  const SCIlSource address =
      ToPlainTemp(context, DecodeSrcOperand(context, 0), isStructured ? kChannelsXY : kChannelsX);
  // A raw load uses x in all channels, while a structured one repeats the offset from y in z and
  // w.
  SCInst* const load = context.NewInst(LoadOpcode(isStructured, controls.isBound), DecodeDstOperand(context),
                                       {address.Swizzled(isStructured ? Swizzle(kX, kY, kY, kY) : kXXXX)});
  // Replaces the whole payload, so fields set earlier would be lost. The stride changes from bytes
  // to words: 16 becomes 4, and an access that is not bound has 0.
  load->Buffer() = {.dataFormat = buffer::kDataLayout.Get(controls.flags),
                    .numberFormat = buffer::kNumberKind.Get(controls.flags),
                    .resource = i32(controls.resource),
                    .stride = controls.strideBytes / u32(sizeof(u32)),
                    .returnsStatus = controls.Has(buffer::kWantsStatus),
                    .hasHalfResult = controls.Has(buffer::kHalfResult),
                    .isUntyped = true};
  if (controls.isBound) {
    // Operand 1 is read only for a bound access, where it holds the resource index.
    SetResourceIndexSrcs(context, load, DecodeSrcOperand(context, 1));
    load->Set(InstFlag::DescriptorFromDef, controls.Has(buffer::kStaticDescriptor));
    load->Set(InstFlag::NonUniformResource, controls.Has(buffer::kNonUniform));
  }
  context.Append(context.MarkIfPrecise(load));
  if (load->ReturnsStatus()) ReadBackStatus(context, load);
  return true;
}

}  // namespace qor::sc
