#include "compiler/middle/blocks/register_need_schedule.h"

#include "compiler/core/hash_table.h"
#include "compiler/core/sort.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/motion/global_code_motion.h"

namespace qor::sc {
namespace {

struct NeedRecord {
  SCInst* inst;
  u32 useCount = 0;    // Distinct in-block users not yet placed.
  float need = 0;      // Registers that computing it takes.
  float holdCost = 0;  // Registers that holding its result takes: shared among its users.
  // The instruction with effects beyond its result that comes before this one, and whether one comes after.
  NeedRecord* orderedBefore = nullptr;
  bool hasOrderedAfter = false;

  float Key() const { return need - holdCost; }
};

bool KeyGreater(const NeedRecord* a, const NeedRecord* b) { return a->Key() > b->Key(); }

// Memory, outputs and control keep their order among themselves: only registers tie the others.
bool HasOrderedEffects(const SCInst* inst) {
  return inst->Has(InstFlag::Root) || inst->Has(OpTrait::MemAccess) || inst->IsUavAccess() || inst->Has(OpTrait::Lds) ||
         inst->Has(OpTrait::Gds) || inst->Has(OpTrait::FenceOrTimer) || inst->IsOutputWrite();
}

class RegisterNeedScheduler {
 public:
  RegisterNeedScheduler(SCShaderUnit& unit, SCBlock* block)
      : block_(block), arena_(unit.Compiler().PassArena()), records_(arena_), recordOf_(arena_) {}

  void Run() {
    NumberAndCount();
    EstimateNeeds();
    ScheduleFromTheBottom();
  }

 private:
  NeedRecord* RecordOf(const SCInst* inst) {
    if (!inst || inst->Block() != block_) return nullptr;
    NeedRecord* const* const record = recordOf_.Find(inst);
    return record ? *record : nullptr;
  }

  // The records of the distinct definitions in this block that the instruction reads.
  SCArenaVector<NeedRecord*> SourceRecords(const SCInst* inst) {
    SCArenaVector<NeedRecord*> sources(arena_);
    for (const u32 k : inst->Srcs()) {
      NeedRecord* const source = RecordOf(inst->GetSrcDef(k));
      if (source && std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(source);
    }
    return sources;
  }

  void NumberAndCount() {
    for (SCInst* const inst : block_->Insts()) {
      if (!inst->IsLive()) continue;
      NeedRecord* const record = arena_.New<NeedRecord>(NeedRecord{.inst = inst});
      records_.push_back(record);
      recordOf_.Insert(inst, record);
    }
    NeedRecord* lastOrdered = nullptr;
    for (NeedRecord* const record : records_) {
      for (NeedRecord* const source : SourceRecords(record->inst)) ++source->useCount;
      if (!HasOrderedEffects(record->inst)) continue;
      if (lastOrdered) lastOrdered->hasOrderedAfter = true;
      record->orderedBefore = std::exchange(lastOrdered, record);
    }
  }

  // Sources in ascending key: each one's result is held while the costlier ones are computed.
  void EstimateNeeds() {
    for (NeedRecord* const record : records_) {
      SCArenaVector<NeedRecord*> sources = SourceRecords(record->inst);
      SCStableSort(arena_, sources, [](const NeedRecord* a, const NeedRecord* b) { return KeyGreater(b, a); });
      float need = 0;
      for (const NeedRecord* const source : sources) need = std::max(source->need, need + source->holdCost);
      record->need = need;
      if (IsOrdinaryTempDef(record->inst) && record->useCount > 0) record->holdCost = 1.0f / record->useCount;
    }
  }

  // The region from `first_` up to `boundary_` stays sorted by ascending key; a record goes ahead of its equals.
  void InsertByKey(NeedRecord* record) {
    SCInst* place = boundary_;
    for (SCInst* inst = first_; inst != boundary_; inst = inst->Next()) {
      if (!KeyGreater(record, RecordOf(inst))) {
        place = inst;
        break;
      }
    }
    block_->InsertBefore(place, record->inst);
    if (place == first_) first_ = record->inst;
  }

  bool IsReady(const NeedRecord* record) const {
    return record->useCount == 0 && !record->hasOrderedAfter && !record->inst->IsPhi() && !IsOpaque(record->inst);
  }

  void ReleaseIfReady(NeedRecord* record) {
    if (record->useCount == 0 && !record->hasOrderedAfter && !record->inst->IsPhi()) InsertByKey(record);
  }

  // The region lies right above the boundary, so placing its first instruction moves it to the region's end.
  void ScheduleFromTheBottom() {
    boundary_ = first_ = block_->EndMarker();
    for (NeedRecord* const record : records_) {
      if (IsReady(record)) InsertByKey(record);
    }
    while (first_ != boundary_) {
      SCInst* const placed = first_;
      SCInst* const next = placed->Next();
      block_->InsertBefore(boundary_, placed);
      const bool takesPosition = !block_->IsEntry() && !boundary_->IsMarker();
      if (takesPosition && placed->position.line == SourcePosition::kUnknownLine)
        placed->position = boundary_->position;
      first_ = next == boundary_ ? placed : next;
      boundary_ = placed;
      for (NeedRecord* const source : SourceRecords(placed)) {
        --source->useCount;
        ReleaseIfReady(source);
      }
      if (NeedRecord* const before = RecordOf(placed)->orderedBefore) {
        before->hasOrderedAfter = false;
        ReleaseIfReady(before);
      }
    }
  }

  SCBlock* const block_;
  SCArena& arena_;
  SCArenaVector<NeedRecord*> records_;
  SCHashMap<const SCInst*, NeedRecord*> recordOf_;
  SCInst* first_ = nullptr;     // The least key of the sorted region, or the boundary when it is empty.
  SCInst* boundary_ = nullptr;  // The first placed instruction, or the end marker.
};

}  // namespace

void ScheduleBlockForRegisterNeed(SCShaderUnit& unit, SCBlock* block) { RegisterNeedScheduler(unit, block).Run(); }

}  // namespace qor::sc
