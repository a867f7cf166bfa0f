// Decodes an access to an unordered-access view, and chooses the routine that translates it.
#include "compiler/il/resources/memory/uav_access.h"

#include "common/il/controls.h"
#include "common/one_of.h"
#include "compiler/il/resources/binding.h"
#include "compiler/il/resources/translators.h"

namespace qor::sc {
namespace {

using enum il::Opcode;
using Context = SCIlTranslationContext;
namespace uav = il::uav;

// The control words of the instruction; zero where it has none.
struct Controls {
  // The words lie in a fixed order: flags if the token announces them, then the shape of a bound
  // view, then the view's number. `hasFlags` serves as the index of the shape: 1 behind a flag
  // word, 0 without one. The number is announced by a bit of the flags, so they must be read
  // first, and an instruction without flags never has one.
  explicit Controls(const il::Instruction& inst) {
    if (inst.controls.empty()) return;
    const bool hasFlags = inst.token.Has(il::InstToken::kHasFlags);
    if (hasFlags) flags = inst.controls.front();
    if (inst.token.Has(uav::kBound)) shape = inst.controls[hasFlags];
    if (uav::kHasViewNumber.Get(flags)) viewNumber = inst.controls.back();
  }

  u32 flags = 0;
  u32 shape = 0;
  // Empty differs from zero here: view 0 is a valid number, while an empty one makes the callers
  // fall back on the token's id.
  std::optional<u32> viewNumber;
};

// The stated kind and the opcode are weighed together, and structured wins over raw. What is left
// is typed if the opcode is a typed access or a flag word is present; an atomic without flags thus
// ends as raw.
ResourceKind KindOfBoundView(const il::Instruction& inst, u32 flags) {
  const il::Opcode op = inst.Op();
  const auto stated = il::UavKind(uav::kKind.Get(flags));
  if (stated == il::UavKind::Structured || op == UavStructuredLoad || op == UavStructuredStore) {
    return ResourceKind::Structured;
  }
  // The range test relies on the order of the enumerators from UavLoadI8 to UavStoreB16.
  if (stated == il::UavKind::Raw || op == UavRawLoad || op == UavRawStore || (op >= UavLoadI8 && op <= UavStoreB16)) {
    return ResourceKind::Raw;
  }
  const bool isTypedAccess =
      op == UavTypedLoad || op == UavTypedStore || op == UavChannelStore || op == UavMipLoad || op == UavMipStore;
  return isTypedAccess || inst.token.Has(il::InstToken::kHasFlags) ? ResourceKind::Typed : ResourceKind::Raw;
}

// The shape word is read by kind: dimension and format for a typed view, a stride for a structured
// one, and nothing for a raw one.
UavDescription DescribeBoundView(const il::Instruction& inst, const Controls& controls) {
  UavDescription view{.kind = KindOfBoundView(inst, controls.flags)};
  if (view.kind == ResourceKind::Typed) {
    view.dimension = ResourceDimension(uav::kDimension.Get(controls.shape));
    view.format = uav::kFormat.Get(controls.shape);
  } else {
    view.storage = ResourceStorage(uav::kStorage.Get(controls.flags));
    // The word counts bytes and the record dwords, so 16 becomes 4; FlattenAddress multiplies it
    // back when it wants bytes.
    if (view.kind == ResourceKind::Structured) view.stride = controls.shape / sizeof(u32);
  }
  return view;
}

void LocateView(Context& context, const Controls& controls, SCIlResourceOp& op) {
  SCArenaVector<SCResourceRecord>& records = context.unit.uavs;
  // No access of this QORIL reaches an arena's views by itself: they are reached as views of their own numbers.
  op.resource = op.slot = DecodeResourceFields(context, context.inst.token, {}).resource;
  op.isBound = il::GetInfo(context.inst.Op()).form == il::ControlForm::Uav && context.inst.token.Has(uav::kBound);
  if (op.isBound) {
    op.hasOwnDescriptor = uav::kOwnDescriptor.Get(controls.flags);
    op.hasStaticDescriptor = uav::kStaticDescriptor.Get(controls.flags);
    op.isNonUniform = uav::kNonUniform.Get(controls.flags);
    // Bound accesses without a descriptor of their own share one record, which each of them
    // overwrites. The description is therefore copied into `op` below, and the record must not be
    // relied on afterwards.
    op.resource = op.hasOwnDescriptor ? NewUavRecord(context.unit) : kBoundViewRecord;
    op.slot = op.hasOwnDescriptor || op.hasStaticDescriptor ? op.resource : controls.viewNumber.value_or(op.slot);
    records.At(op.resource) = {DescribeBoundView(context.inst, controls)};
  }
  // Only a bound access that goes by a view number can fail here; in the other cases the slot
  // equals the record's number.
  if (op.slot >= SCTarget::kNumUavs && op.slot != op.resource) context.compiler.Fail(SCError::ResourceLimit);
  op.description = records.At(op.resource);
}

SCIlResourceOp DecodeAccess(Context& context) {
  const il::InstToken token = context.inst.token;
  const Controls controls(context.inst);
  const auto caching = il::UavCaching(token.Get(uav::kCaching));
  // Both cache bits come from one field, so at most one of them is set.
  SCIlResourceOp op{
      .isCached = caching == il::UavCaching::Cached,
      .isCoherent = caching == il::UavCaching::Coherent,
      .isAligned = token.Has(uav::kAligned),
      .has64BitAddress = token.Has(uav::k64BitAddress),
      .wantsStatus = uav::kWantsStatus.Get(controls.flags) != 0,
      .isWide = uav::kWide.Get(controls.flags) != 0,
      .isOrdered = uav::kOrdered.Get(controls.flags) != 0,
      .hasHalfData = uav::kHalfData.Get(controls.flags) != 0,
      .hasHalfAddress = uav::kHalfAddress.Get(controls.flags) != 0,
      .dataFormat = uav::kDataLayout.Get(controls.flags),
      .numberFormat = uav::kNumberKind.Get(controls.flags),
  };
  LocateView(context, controls, op);
  if (op.isOrdered) context.unit.flags.Set(UnitFlag::HasOrderedAccess);
  for (u32 i = 0; i < context.inst.sourceCount; ++i) op.sources[i] = DecodeSrcOperand(context, i);
  return op;
}

// The ranges depend on the order of the opcodes. An atomic that returns its value is not a load
// here.
bool IsLoad(il::Opcode op) {
  return (op >= UavTypedLoad && op <= UavStructuredLoad) || op == Op231 || (op >= UavLoadI8 && op <= UavLoadU16) ||
         op == UavMipLoad;
}

// The typed, channel and mip stores are made whether the view was declared or not.
bool NeedsDeclaredView(il::Opcode op) { return !IsOneOf(op, UavTypedStore, Op232, UavChannelStore, UavMipStore); }

// A load of a view that was never declared reads as zero; an atomic or a buffer store of one does nothing.
void SkipAccess(Context& context) {
  if (IsLoad(context.inst.Op())) TranslateUndeclaredResource(context);
}

}  // namespace

// Without a reach only `resource` is filled, and the arena and mode stay zero. If both reaches are
// set, the mode decides, as it is applied last.
SCIlResourceFields DecodeResourceFields(const Context& context, il::InstToken token, SCIlArenaReach reach) {
  SCIlResourceFields fields;
  if (!reach.byMode && !reach.toFirstView) {
    fields.resource = token.Get(uav::kId);
    return fields;
  }
  fields.arena = context.Has(Option::ArenaUavsAlias) ? kFirstArenaView : token.Get(uav::kId);
  if (reach.toFirstView) fields.resource = kFirstArenaView;
  if (reach.byMode) {
    fields.mode = token.Get(uav::kArenaViewMode);
    constexpr u32 kByteView = 1, kHalfView = 2;
    // Mode 1 gives view 9 and mode 2 view 10; any other mode gives view 8.
    fields.resource = kFirstArenaView + (fields.mode == kByteView || fields.mode == kHalfView ? fields.mode : 0);
  }
  return fields;
}

// Unlike LocateView, this writes no record, so it can be asked without changing the unit. An
// unbound number past the records comes back with a default description.
std::optional<SCIlNamedView> NamedViewOf(const Context& context) {
  const Controls controls(context.inst);
  const u32 id = context.inst.token.Get(uav::kId);
  if (!context.inst.token.Has(uav::kBound)) {
    if (id >= context.unit.uavs.size()) return SCIlNamedView{.number = id};
    return SCIlNamedView{.number = id, .description = context.unit.uavs[id]};
  }
  if (uav::kOwnDescriptor.Get(controls.flags) || uav::kStaticDescriptor.Get(controls.flags)) return std::nullopt;
  return SCIlNamedView{.number = controls.viewNumber.value_or(id),
                       .description = DescribeBoundView(context.inst, controls),
                       .isBound = true};
}

void TranslateUavAccess(Context& context) {
  SCIlResourceOp op = DecodeAccess(context);
  if (op.description.kind == ResourceKind::Undeclared && context.Has(Option::IgnoreUnboundResources) &&
      NeedsDeclaredView(context.inst.Op())) {
    return SkipAccess(context);
  }
  // The views of this road take byte addresses.
  ComputeBufferAddress(context, op, true);
  if (IsLoad(context.inst.Op())) {
    TranslateResourceLoad(context, op);
    return;
  }
  SCInst* copy = nullptr;
  switch (context.inst.Op()) {
    case UavTypedStore:
    case Op232: TranslateTypedStore(context, op); return;
    case UavRawStore:
    case UavStructuredStore:
    case UavStoreB8:
    case UavStoreB16:
    case UavChannelStore:
    case UavMipStore: TranslateResourceStore(context, op, copy); return;
    // Whatever is neither a load nor listed above is taken for an atomic, so a new store opcode
    // needs its own case here.
    default: return TranslateAtomic(context, op);
  }
}

}  // namespace qor::sc
