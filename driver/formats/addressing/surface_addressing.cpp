// The creation of the library, and its table of tile modes.
#include "driver/formats/addressing/surface_addressing.h"

#include <algorithm>
#include <new>
#include <utility>

#include "driver/formats/addressing/surface_addressing_gen5.h"
#include "driver/formats/addressing/surface_addressing_gen6.h"
#include "driver/formats/addressing/tile_patterns.h"
#include "driver/formats/addressing/tile_registers.h"
#include "interface/adapter_info.h"
#include "interface/result.h"

namespace qor {
namespace {

// Creates and destroys the library in memory that comes from the client's callbacks, and answers
// lookups in the table of tile modes. Create picks the class for the chip family, has Initialize
// decode the memory configuration and the tables, and attaches an ElementConverter that keeps a
// reference to the library. The lookups turn a tile index into a mode and tile shape, or search
// for the index that fits a given tiling. They read the table that Initialize fills, so they are
// of use only after it has succeeded.
constexpr TileInfo kLinearTileInfo{2, 1, 1, 1, 64, 1};

// The size asked for is that of the concrete class, which the base class could not know. A failed
// allocation gives null, and no constructor runs.
template <typename Generation>
SurfaceAddressing* Construct(const SurfaceAddressingCreateInput& input) {
  const SurfaceAddressingAllocRequest request{sizeof(Generation), input.callbacks.client};
  void* block = input.callbacks.allocate(&request);
  return block ? new (block) Generation(input) : nullptr;
}

SurfaceAddressing* ConstructForChip(const SurfaceAddressingCreateInput& input) {
  switch (ChipFamily(input.chipFamily)) {
    case ChipFamily::F110: return Construct<SurfaceAddressingGen5>(input);
    case ChipFamily::F120:
    case ChipFamily::F125:
    case ChipFamily::F130:
    case ChipFamily::F135: return Construct<SurfaceAddressingGen6>(input);
  }
  return nullptr;
}

// Tilings that agree in this have the same equation.
struct EquationKey {
  u32 log2ElementBytes = 0;
  TileMode mode{};
  MicroTileType order{};
  TileInfo shape;

  bool operator==(const EquationKey&) const = default;
};

// Clears the tile split and treats depth order as thin, so tilings that differ only in these share
// one equation.
EquationKey KeyOf(TileModeTableEntry tiling, u32 log2ElementBytes) {
  tiling.info.tileSplit = 0;
  const MicroTileType order = tiling.microType == MicroTileType::Depth ? MicroTileType::Thin : tiling.microType;
  return {log2ElementBytes, tiling.mode, order, tiling.info};
}

}  // namespace

AddrResult SurfaceAddressing::Create(const SurfaceAddressingCreateInput& input, Handle& library,
                                     SurfaceAddressingCreateOutput* output) {
  // The handle is emptied first, so a caller never finds an older library in it after a failure.
  library.reset();
  if (input.flags.Has(AddressingFlag::CheckRecordSizes) &&
      (input.size != sizeof(input) || (output && output->size != sizeof(*output)))) {
    return AddrResult::SizeMismatch;
  }
  if (!input.callbacks.allocate || !input.callbacks.free || input.gpuFamily != kServedGpuFamily)
    return AddrResult::NotCreated;
  // From here the handle owns the object, and each early return below destroys it through the
  // Deleter, with or without a converter.
  Handle created(ConstructForChip(input));
  if (!created) return AddrResult::NotCreated;
  if (!created->Initialize(input.config)) return AddrResult::InvalidConfiguration;
  created->converter_ = ElementConverter::Create(input.callbacks, *created, created->Generation());
  if (!created->converter_) return AddrResult::NotCreated;
  created->converter_->SetFlags(created->flags_);
  library = std::move(created);
  // Read through library, because created is empty after the move.
  if (output) output->equations = library->Equations();
  return AddrResult::Ok;
}

void SurfaceAddressing::Deleter::operator()(SurfaceAddressing* library) const {
  // The converter goes first, as it holds a reference to the library. It may be null if creation
  // stopped early, which Destroy accepts.
  ElementConverter::Destroy(std::exchange(library->converter_, nullptr));
  // Copied out because the callbacks are members of the object that is about to be destroyed, yet
  // one is needed afterwards.
  const SurfaceAddressingCallbacks callbacks = library->callbacks_;
  // The cast finds the start of the complete object, which is the block that the client handed
  // out. It depends on the dynamic type, so it must come before the destructor.
  const SurfaceAddressingFreeRequest request{dynamic_cast<void*>(library), callbacks.client};
  library->~SurfaceAddressing();
  callbacks.free(&request);
}

namespace {

std::pair<u32, u32> GenerationValuesOf(u32 generation) {
  switch (generation) {
    case 1: return {0, 1};
    case 2: return {1, 1};
    default: return {1, 2};
  }
}

// A table given by its place alone holds every entry there is.
std::span<const u32> Counted(std::span<const u32> table, size_t entries) {
  return table.empty() && table.data() ? std::span(table.data(), entries) : table;
}

}  // namespace

ElementConverter::ElementConverter(const SurfaceAddressingCallbacks& callbacks, const SurfaceAddressing& library,
                                   u32 generation)
    : callbacks_(callbacks), library_(library), generationValues_(GenerationValuesOf(generation)) {}

ElementConverter* ElementConverter::Create(const SurfaceAddressingCallbacks& callbacks,
                                           const SurfaceAddressing& library, u32 generation) {
  const SurfaceAddressingAllocRequest request{sizeof(ElementConverter), callbacks.client};
  void* block = callbacks.allocate(&request);
  return block ? new (block) ElementConverter(callbacks, library, generation) : nullptr;
}

void ElementConverter::Destroy(ElementConverter* converter) {
  if (!converter) return;
  // The copy outlives the converter, whose own callbacks end with its destructor.
  const SurfaceAddressingCallbacks callbacks = converter->callbacks_;
  converter->~ElementConverter();
  const SurfaceAddressingFreeRequest request{converter, callbacks.client};
  callbacks.free(&request);
}

SurfaceAddressing::SurfaceAddressing(const SurfaceAddressingCreateInput& input)
    : callbacks_(input.callbacks), flags_(input.flags), minPitchAlignment_(std::max(1u, input.minPitchAlignment)) {}

bool SurfaceAddressing::Initialize(const TilingConfig& reported) {
  TilingConfig config = reported;
  config.tileModes = Counted(reported.tileModes, kTileModeTableSize);
  config.macroModes = Counted(reported.macroModes, kMacroModeTableSize);
  const u32 interleaveCode = memory_config::kPipeInterleave.Get(config.memoryConfig);
  const u32 rowCode = memory_config::kRowSize.Get(config.memoryConfig);
  // Codes out of range are refused before they are used as shifts. The accepted ones give
  // interleaves of 256 or 512 bytes and rows of 1024, 2048 or 4096.
  if (interleaveCode > 1 || rowCode > 2 || config.bankCountCode > 2 || config.bankMultiplierCode > 1) return false;
  if (config.tileModes.empty() || config.tileModes.size() > kTileModeTableSize) return false;
  pipeInterleaveBytes_ = 256 << interleaveCode;
  rowBytes_ = 1024 << rowCode;
  tileModeCount_ = u32(config.tileModes.size());
  if (!DecodeTables(config)) return false;
  // Comes last because it reads the decoded tile modes, their count and the interleave size.
  BuildEquations();
  return true;
}

// Gives each pair of element size and tile index the number of its address equation, and stores
// equal ones once. Pairs without an equation keep kNoEquation.
void SurfaceAddressing::BuildEquations() {
  std::array<EquationKey, kMaxEquations> keys;
  for (u32 log2Bytes = 0; log2Bytes < kEquationElementSizes; ++log2Bytes) {
    equationIndices_[log2Bytes].fill(kNoEquation);
    for (u32 tileIndex = 0; tileIndex < tileModeCount_; ++tileIndex) {
      TileModeTableEntry tiling = tileModes_[tileIndex];
      // A table entry for a macro-tiled mode has no full tile shape by itself, so one is chosen
      // for a single sample of this element size: 8 << 2 = 32 bits for a logarithm of 2.
      if (IsMacroTiled(tiling.mode)) ChooseMacroMode(tiling, {}, 8 << log2Bytes, 1);
      const auto equation = BuildAddressEquation(tiling, log2Bytes, Pipes(tiling.info), pipeInterleaveBytes_);
      if (!equation) continue;

      const EquationKey key = KeyOf(tiling, log2Bytes);
      // A key that is not found yields equationCount_, the next free place. With 5 equations
      // stored, a repeat of the third gives 2 and a new key gives 5.
      const u32 index = u32(std::find(keys.begin(), keys.begin() + equationCount_, key) - keys.begin());
      // Once the list is full a new key is passed over, but later tilings that match a stored key
      // still get its number.
      if (index == kMaxEquations) continue;
      keys[index] = key;
      equations_[index] = *equation;
      equationCount_ = std::max(equationCount_, index + 1);
      equationIndices_[log2Bytes][tileIndex] = i8(index);
    }
  }
}

u32 SurfaceAddressing::Pipes(const TileInfo& info) const {
  const size_t pipeBits = PipePattern(info.pipeConfig).size();
  // A pattern has one bit for each doubling of the pipes, so 3 bits mean 8 pipes. A configuration
  // without a pattern falls back to the count of the chip.
  return pipeBits ? 1u << pipeBits : pipes_;
}

// Chooses the macro mode from the element size and fragments, whereas CopyTileModeEntry is told
// which one to apply. Entries that are not macro-tiled, the linear index and invalid indices are
// all left to that function.
AddrResult SurfaceAddressing::TileIndexToTileInfo(i32 tileIndex, Flags<SurfaceFlag> flags, u32 bitsPerElement,
                                                  u32 fragments, TileModeTableEntry& entry, i32& macroModeIndex) const {
  macroModeIndex = kNoMacroMode;
  if (!HasEntry(tileIndex) || !IsMacroTiled(tileModes_[tileIndex].mode)) {
    return CopyTileModeEntry(tileIndex, kNoMacroMode, bitsPerElement, entry);
  }
  entry = tileModes_[tileIndex];
  macroModeIndex = ChooseMacroMode(entry, flags, bitsPerElement, fragments);
  return AddrResult::Ok;
}

AddrResult SurfaceAddressing::CopyTileModeEntry(i32 tileIndex, i32 macroModeIndex, u32 bitsPerElement,
                                                TileModeTableEntry& entry) const {
  // The linear index has no place in the table, so it must be handled before HasEntry is asked.
  if (tileIndex == kLinearTileIndex) {
    ApplyLinearDefault(entry);
    entry.info = kLinearTileInfo;
    return AddrResult::Ok;
  }
  if (!HasEntry(tileIndex)) return AddrResult::InvalidParameter;
  entry = tileModes_[tileIndex];
  const bool complete = !IsMacroTiled(entry.mode) || ApplyMacroMode(entry, macroModeIndex, bitsPerElement);
  return complete ? AddrResult::Ok : AddrResult::InvalidParameter;
}

// Without a tile index the tiling is taken as given. On failure it stays unchanged, because the
// lookup works on a local entry.
AddrResult SurfaceAddressing::ResolveTiling(SurfaceTiling& tiling, u32 bitsPerElement) const {
  if (!UsesTileIndex(tiling.tileIndex)) return AddrResult::Ok;
  TileModeTableEntry entry{tiling.tileMode, {}, {}};
  QOR_TRY(CopyTileModeEntry(tiling.tileIndex, tiling.macroModeIndex, bitsPerElement, entry));
  tiling.tileMode = entry.mode;
  tiling.tileInfo = entry.info;
  return AddrResult::Ok;
}

// The hint is tried first and by looser rules: its micro tile type is not compared. Otherwise the
// lowest index that matches wins, and kNoTileIndex means that none does.
i32 SurfaceAddressing::FindTileIndex(const TileModeTableEntry& tiling, i32 hint) const {
  if (tiling.mode == TileMode::LinearGeneral) return kLinearTileIndex;
  const auto matches = [&](const TileModeTableEntry& entry, bool isHint) {
    if (entry.mode != tiling.mode) return false;
    if (!isHint && !IsLinear(entry.mode) && entry.microType != tiling.microType) return false;
    return !IsMacroTiled(entry.mode) || MatchesMacroEntry(entry, tiling.info, isHint);
  };
  if (HasEntry(hint) && matches(tileModes_[hint], true)) return hint;
  for (u32 index = 0; index < tileModeCount_; ++index) {
    if (matches(tileModes_[index], false)) return i32(index);
  }
  return kNoTileIndex;
}

}  // namespace qor
