// Brings the inputs of a pixel shader into the declarations in which the hardware delivers them.
#include "compiler/target/lowering/steps.h"

namespace qor::sc {
namespace {

// The driver's constants that move the window's origin.
constexpr u32 kWindowOffsetXReference = 11;
constexpr u32 kWindowOffsetYReference = 12;

// The declaration of the face has four system values.
constexpr u32 kFaceChannel = kX, kPrimitiveTypeChannel = kY, kCoverageChannel = kZ, kApChannel = kW;

// A channel whose mode is 0 is undeclared. Without a usage each semantic is compared with itself,
// so all declared channels are returned.
ChannelSet DeclaredChannels(const SCInst* declaration, std::optional<ChannelUsage> usage = {}) {
  ChannelSet channels;
  for (const u32 channel : kAllChannels) {
    const ChannelSemantic semantic = declaration->Io().channels[channel];
    channels.Set(channel, semantic.mode != 0 && semantic.usage == usage.value_or(semantic.usage));
  }
  return channels;
}

void Declare(SCInst* declaration, ChannelSet channels, ChannelUsage usage, u32 index = 0) {
  for (const u32 channel : channels) declaration->Io().channels[channel] = {u16(index), usage, kDeclaredByCompiler};
}

// Takes system values out of the StageIo registers that hold them. The first extraction from a
// register gives the program a temporary to read instead; each extracted channel is moved into it
// from its new declaration, and Run copies the channels that are left at the end.
class SystemInputLowering {
 public:
  explicit SystemInputLowering(SCShaderUnit& unit)
      : unit_(unit), b_(SCSymbolBuilder::AtEnd(unit.Entry())), registers_(unit.Compiler().PassArena()) {
    // The list is fixed before any lowering, so a StageIo input created later, such as the
    // primitive identity's, is neither searched for system values nor adjusted.
    for (SCIlSymbol* const symbol : unit.symbols.All()) {
      if (symbol->Type() == RegType::StageIo && symbol->GetInputDecl()) registers_.push_back({symbol->GetInputDecl()});
    }
  }

  void Run() {
    if (SCIlSymbol* const stipple = Find(RegType::LineStipple)) {
      Declare(stipple->GetInputDecl(), kAllChannels, ChannelUsage::LineStipple);
    }
    if (SCIlSymbol* const coord = Find(RegType::PrimitiveCoord)) InterpolatePrimitiveCoord(coord);
    // Runs before the other extractions because it clears the face declaration before filling it.
    GatherFaceValues();
    if (unit_.Target().IsPrimitiveIdUsed())
      Extract(ChannelUsage::PrimitiveId, [&](auto) { return DeclarePrimitiveId(); });
    Extract(ChannelUsage::SampleIndex, [&](const SCInst* from) { return DeclareSampleIndex(from); });

    if (SCIlSymbol* const position = Find(RegType::WindowPosition)) AdjustWindowPosition(b_, position);
    // Waits until every extraction is done, since one register can lose channels to several. If z
    // held the sample index and w the coverage, only xy is copied here; if nothing is left, there
    // is no copy.
    for (const auto [declaration, combined] : registers_) {
      const ChannelSet remaining = DeclaredChannels(declaration);
      if (combined && !remaining.Empty()) b_.Emit(IrOp::Mov, {combined, remaining}, {declaration->GetDstSymbol()});
      if (!combined) AdjustWindowPosition(b_, declaration->GetDstSymbol());
    }
  }

 private:
  struct Register {
    SCInst* declaration;
    SCIlSymbol* combined = nullptr;  // What the program reads, once a channel has been taken out.
  };

  SCIlSymbol* Find(RegType type) const { return unit_.symbols.Find(type, 0); }

  // The program reads the new temporary in place of the input.
  SCIlSymbol* Interpose(SCIlSymbol* input) {
    SCIlSymbol* const value = unit_.NewTempSymbol();
    // Uses move before the caller emits instructions that read the input. In the other order those
    // reads would be replaced too, and the temporary would be computed from itself.
    ReplaceSymbolUses(input, value);
    return value;
  }

  // The channels that are declared with this usage come from a declaration of their own, which `declareValue` makes
  // from the one they leave.
  template <typename DeclareValue>
  void Extract(ChannelUsage usage, DeclareValue declareValue) {
    // Taken by reference so that the temporary is kept for the next extraction from the same
    // register, which must write into the same one.
    for (auto& [declaration, combined] : registers_) {
      const ChannelSet channels = DeclaredChannels(declaration, usage);
      if (channels.Empty()) continue;
      // Cleared so that the register no longer asks for these channels and the final copy in Run
      // does not overwrite the extracted values.
      for (const u32 channel : channels) declaration->Io().channels[channel] = {};
      if (!combined) combined = Interpose(declaration->GetDstSymbol());
      b_.Emit(IrOp::Mov, {combined, channels}, {declareValue(declaration)});
    }
  }

  // Callers share one face declaration, and each call adds only its own channel. Asking again for
  // the same channel changes nothing.
  SCIlSource DeclareFaceValue(u32 channel, ChannelUsage usage) {
    SCIlSymbol* const face = unit_.symbols.GetOrCreate(RegType::Face, 0);
    Declare(face->GetInputDecl(), ChannelSet::Of(channel), usage);
    return {face, Swizzle::Replicate(channel)};
  }

  void MoveIntoFace(RegType type, u32 channel, ChannelUsage usage) {
    SCIlSymbol* const input = Find(type);
    if (!input) return;
    // The program's own face input becomes the shared declaration, so its old channels are dropped
    // first. Done after another value had been gathered, this would erase that value's channel.
    if (type == RegType::Face) input->GetInputDecl()->Io().channels.fill({});
    const SCIlSource value = DeclareFaceValue(channel, usage);
    ReplaceSymbolUses(input, value.symbol, value.swizzle);
  }

  void GatherFaceValues() {
    MoveIntoFace(RegType::Face, kFaceChannel, ChannelUsage::Face);
    MoveIntoFace(RegType::Coverage, kCoverageChannel, ChannelUsage::Coverage);
    MoveIntoFace(RegType::Ap, kApChannel, ChannelUsage::Ap);
    Extract(ChannelUsage::FrontFace, [&](auto) { return DeclareFaceValue(kFaceChannel, ChannelUsage::Face); });
    Extract(ChannelUsage::Coverage, [&](auto) { return DeclareFaceValue(kCoverageChannel, ChannelUsage::Coverage); });

    // The program finds a point by the sign of x, and a line by that of y.
    SCIlSymbol* const input = Find(RegType::PrimitiveType);
    if (!input) return;
    const SCIlSource type = DeclareFaceValue(kPrimitiveTypeChannel, ChannelUsage::PrimitiveType);
    SCIlSymbol* const signs = Interpose(input);
    // Type 0 gives 0 in x and y, type 1 sets the sign bit in both, and type 2 sets it in x only,
    // because the shift keeps just the lowest bit. The shift must come second, since the select
    // also writes y.
    b_.Emit(IrOp::Select, signs, {type, IntLiteral(1u << 31), IntLiteral(0)});
    b_.Emit(IrOp::Shl, {signs, ChannelMask::Of(kY)}, {type, IntLiteral(31)});
  }

  // At the sample, and with or without perspective as the register that held it was interpolated.
  SCIlSource DeclareSampleIndex(const SCInst* from) {
    // Appended to the entry block, where ReadRasterizedDepth later finds it and takes the shader
    // as running for each sample.
    SCInst* const declaration = b_.Emit(IrOp::PixelInput, {unit_.NewTempSymbol(), kChannelsX});
    Declare(declaration, kChannelsX, ChannelUsage::SampleIndex);
    declaration->Io().interpolation.atSample = true;
    declaration->Io().interpolation.noPerspective = from->Io().interpolation.noPerspective;
    return {declaration->GetDstSymbol(), kXXXX};
  }

  // The stage before sends it as a parameter of its own.
  SCIlSource DeclarePrimitiveId() {
    // One past the highest parameter, as ExportPrimitiveId numbers it after the highest output:
    // with 5 as the highest, the input is 6. It is declared constant because an identity must not
    // be interpolated.
    const i32 number = unit_.io.params.high + 1;
    SCIlSymbol* const input = unit_.symbols.GetOrCreate(RegType::StageIo, number);
    Declare(input->GetInputDecl(), kChannelsX, ChannelUsage::PrimitiveId, u32(number));
    input->GetInputDecl()->Io().interpolation = {.atCenter = true, .constant = true};
    return {input, kXXXX};
  }

  void InterpolatePrimitiveCoord(SCIlSymbol* coord) {
    const u32 selector = unit_.Compiler().Chip().colorInterpolationSelector;
    SCInst* const declaration = coord->GetInputDecl();
    Declare(declaration, kAllChannels, ChannelUsage::PrimitiveCoord);
    // Selector 0 means the centre with perspective, 2 the centre without, 3 only without
    // perspective, and 1 sets neither flag.
    declaration->Io().interpolation = {.atCenter = selector == 0 || selector == 2,
                                       .noPerspective = selector == 2 || selector == 3};
    EmitInterpolation(b_, Interpose(coord), declaration);
  }

  SCShaderUnit& unit_;
  // Appends to the entry block, so the replacement values are ready before the blocks that follow
  // it.
  SCSymbolBuilder b_;
  SCArenaVector<Register> registers_;
};

// A declaration refused here is passed over by PairInputDeclarations and leaves the one that waits
// in place for a later partner.
bool MayBePaired(const SCInst* declaration) {
  const IoPayload& io = declaration->Io();
  return declaration->IsSpecialDecl() && io.isHalf && !declaration->GetDstSymbol()->input.IsMixed() &&
         !io.isPerspectiveBarycentric && !io.readsVertices && !io.interpolation.pullModel;
}

void Pair(SCInst* low, SCInst* high) {
  const ChannelSet highChannels = DeclaredChannels(high);
  // Where both declare a channel, low keeps its own semantic. With low xy and high xyz only z is
  // taken over.
  const ChannelSet added = highChannels - DeclaredChannels(low);
  for (const u32 channel : added) low->Io().channels[channel] = high->Io().channels[channel];
  // The high input must declare at least one channel, whose index names what the upper halves
  // hold.
  low->Io().packedSemantic = high->Io().channels[highChannels.First()].index;
  low->Io().isPaired = high->Io().isPaired = true;
  // Both declarations stay, unlike the outputs in PackPair, and both refer to the parameter of the
  // low one.
  low->Io().pairedIndex = high->Io().pairedIndex = low->Io().index;
}

}  // namespace

void AdjustWindowPosition(const SCSymbolBuilder& builder, SCIlSymbol* input) {
  const IoPayload& io = input->GetInputDecl()->Io();
  if (!io.offsetsPosition && !io.invertsPosition && !io.centersPosition) return;
  SCShaderUnit& unit = builder.Unit();
  SCIlSymbol* const position = unit.NewTempSymbol();
  // The uses are redirected before the copy is emitted, so the copy still reads the input itself.
  ReplaceSymbolUses(input, position);
  builder.Emit(IrOp::Mov, position, {input});
  // The order is offset, flip, centre, and each step works on the result of the one before. A y of
  // 10.5 with an offset of -480 becomes -469.5, then 469.5, then 469; flipping first would give
  // another value.
  if (io.offsetsPosition) {
    const std::array offsets{ReferenceLiteral(kWindowOffsetXReference), ReferenceLiteral(kWindowOffsetYReference)};
    const PooledLiteral literal = unit.literals.FindOrCreate(offsets);
    const SCIlSource offset(literal.def->GetDstSymbol()->GetValueSymbol(ChannelMask::None()), literal.swizzle);
    builder.Emit(IrOp::FAdd, {position, kChannelsXY}, {position, offset});
  }
  if (io.invertsPosition) builder.Emit(IrOp::Mov, {position, ChannelMask::Of(kY)}, {SCIlSource(position).Negated()});
  // Moves a position at a pixel's centre to whole numbers: 10.5 becomes 10.
  if (io.centersPosition) builder.Emit(IrOp::FAdd, {position, kChannelsXY}, {position, FloatLiteral(-0.5f)});
}

void LowerPixelSystemInputs(SCShaderUnit& unit) { SystemInputLowering(unit).Run(); }

void PairInputDeclarations(SCShaderUnit& unit) {
  std::array<SCInst*, 2> waiting{};  // An interpolated input and a constant one.
  for (SCInst* const declaration : unit.Entry()->Insts()) {
    if (!declaration->Is(IrOp::PixelInput) || !MayBePaired(declaration)) continue;
    // The flag selects the slot, so a constant input never pairs with an interpolated one. The
    // slot is taken by reference because the exchange below updates it.
    SCInst*& partner = waiting[declaration->Io().interpolation.constant];
    // For an interpolated, a constant and another interpolated half, the first and third pair up,
    // and the constant one stays alone if no other follows.
    if (SCInst* const low = std::exchange(partner, partner ? nullptr : declaration)) Pair(low, declaration);
  }
}

}  // namespace qor::sc
