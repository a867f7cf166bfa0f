// Value numbering of the middle IR, as SSA construction drives it along the dominator tree.
#pragma once

#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/numbering/value_table.h"

namespace qor::sc {

// What a reader of an instruction finds in each channel, those of the previous value included.
struct SCChannelValues {
  std::array<ValueNumber, kNumChannels> numbers{};
  std::array<SCInst*, kNumChannels> writers{};  // In the chain of partial writes. Null where there is no value.
  // The classes of what the writer of each channel puts there. They may tell more than those of the value: a result
  // that is numbered as a whole has none of its own, but its clamp still bounds it.
  std::array<ValueClasses, kNumChannels> classes{};
};

// All of it is on the pass arena.
class SCValueNumbering {
 public:
  explicit SCValueNumbering(SCShaderUnit& unit);

  SCShaderUnit& Unit() const { return unit_; }
  SCValueTable& Table() { return table_; }

  // The instruction's definitions must have been numbered; a declaration is numbered when it is first asked about.
  const SCChannelValues& ValuesOf(SCInst* def) {
    const SCChannelValues* const values = def->Id() < values_.size() ? values_[def->Id()] : nullptr;
    return values ? *values : NumberOnFirstQuestion(def);
  }

  // Whether ValuesOf answers without numbering anything.
  bool IsNumbered(const SCInst* def) const { return def->Id() < values_.size() && values_[def->Id()]; }

  // A walk numbered a second time keys a constant source by what the first run knew of the source (see
  // SCSimplifyContext::SrcValue). The numbers of the first run stay as they are.
  void BeginSecondRun();
  bool IsSecondRun() const { return isSecondRun_; }
  // What the first run gave the channel of the definition; kNoValue where it numbered nothing.
  ValueNumber FirstRunValue(const SCInst* def, u32 channel) const {
    const SCChannelValues* const values =
        def && def->Id() < firstRunValues_.size() ? firstRunValues_[def->Id()] : nullptr;
    return values ? values->numbers[channel] : kNoValue;
  }
  // A value of the instruction's source at the position that equals no other value, the same each time it is asked.
  ValueNumber SrcValueOfItsOwn(const SCInst* inst, u32 k, u32 position);

  // A phi whose values follow none of its sources: each channel is a value of its own.
  static bool HasUnkeyedValues(const SCInst* phi);

  // Numbers the context's instruction as it stands.
  const SCChannelValues& Number(SCSimplifyContext& context);
  // The numbered instruction now also writes these channels, with the values its previous value had there.
  void TakeOverChannels(SCInst* inst, ChannelSet channels);

  // Removes an instruction in favour of one with the same values.
  void Replace(SCInst* inst, SCInst* replacement);
  // The instruction itself, unless it has been replaced.
  SCInst* Resolve(SCInst* def) const { return def->IsLive() ? def : replacements_[def->Id()]; }

  // Holds from the start of the block, in all that it dominates.
  void AddFact(const SCBlock* block, ValueNumber value, SCValueFact fact);

  // The result closes the block's scope in the table.
  u32 EnterBlock(const SCBlock* block);

  // The writes through an index register that stay, in the order of a walk along the dominator tree, since it last
  // entered a loop, a call or a subroutine. Such a walk visits every block that can run between an instruction and
  // one that it dominates before the later one, and the outputs that the writes reach get no phis: this is how the
  // walk tells what the outputs hold.
  std::span<SCInst* const> IndexedWrites() const { return indexedWrites_; }
  void NoteIndexedWrite(SCInst* write) { indexedWrites_.push_back(write); }

  // Whether this is the walk that builds SSA form. Only that walk lets a partial write take over the channels whose
  // previous value it would compute anyway, or drops a clamp that the classes of a result show idle: later walks
  // number loops optimistically, and may yet find such a value different.
  bool buildsSsa = false;

 private:
  using Numbers = std::array<ValueNumber, kNumChannels>;

  const SCChannelValues& NumberOnFirstQuestion(SCInst* def);
  Numbers NumberChannels(SCSimplifyContext& context, ChannelSet channels);
  Numbers NumberFresh(ChannelSet channels);
  Numbers NumberLiteral(SCInst* literal);
  Numbers NumberPhi(SCInst* phi);
  Numbers NumberWhole(const SCSimplifyContext& context);
  Numbers NumberIndexedWrite(const SCSimplifyContext& context);
  ValueNumber NumberChannel(const SCSimplifyContext& context, u32 channel);
  bool AppendSrcsToKey(const SCSimplifyContext& context);
  void NoteMemoryAccess(const SCSimplifyContext& context);
  ValueNumber MergeMemoryLocations(const SCInst* phi);

  SCShaderUnit& unit_;
  SCValueTable table_;
  SCArenaVector<SCChannelValues*> values_;  // These three by instruction id.
  SCArenaVector<SCInst*> replacements_;
  SCArenaVector<SCChannelValues*> firstRunValues_;
  SCHashMultimap<const SCBlock*, std::pair<ValueNumber, SCValueFact>> facts_;
  SCArenaVector<u32> key_;
  SCArenaVector<SCInst*> indexedWrites_;

  // Changes wherever a view may have been written: two views can name the same memory.
  u32 memoryEpoch_ = 0;
  bool isSecondRun_ = false;
};

}  // namespace qor::sc
