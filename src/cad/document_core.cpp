#include "cad/document_core.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "basic/text.h"
#include "cad/dxf/record.h"
#include "cad/lisp_session.h"
#include "cad/plan_index.h"
#include "cad/shapes.h"

namespace cad {
DocumentCore::DocumentCore(dxf::Drawing drawing, std::filesystem::path path)
    : drawing_(std::move(drawing)), path_(std::move(path)) {}

DocumentCore::~DocumentCore() {
  // Slots that outlive the drawing (held by host objects still around) see its entities
  // erased, and never reach back into them.
  const auto forget = [](dxf::EntityList& list) {
    for (dxf::Entity& entity : list) {
      if (entity.host.value == nullptr) continue;
      static_cast<EntitySlot*>(entity.host.value)->entity = nullptr;
      entity.host.value = nullptr;
    }
  };
  forget(drawing_.entities());
  for (dxf::Block* block : drawing_.Blocks()) forget(block->entities());
}

LispSession& DocumentCore::lisp() {
  if (!lisp_) lisp_ = std::make_unique<LispSession>(*this);
  return *lisp_;
}

std::string DocumentCore::SyntheticHandle() {
  // Above every handle the drawing could give out later would be ideal; a drawing without
  // handles gives none, so counting from its seed upward is enough to stay unique.
  if (next_synthetic_ == 0) {
    next_synthetic_ = dxf::ParseHandle(drawing_.HeaderValue("$HANDSEED", "1"));
    if (next_synthetic_ == 0) next_synthetic_ = 1;
  }
  for (;;) {
    std::string h = dxf::FormatHandle(next_synthetic_++);
    if (!drawing_.FindByHandle(h)) return h;
  }
}

SlotPtr DocumentCore::NewSlot(dxf::Entity& entity, dxf::Block* block) {
  auto slot = std::make_shared<EntitySlot>();
  slot->entity = &entity;
  slot->block = block;
  slot->handle = std::string(entity.handle());
  if (slot->handle.empty()) {
    slot->handle = SyntheticHandle();
    synthetic_.emplace(dxf::ParseHandle(slot->handle), slot);
  }
  return slot;
}

SlotPtr DocumentCore::SlotOf(dxf::Entity& entity, dxf::Block* block) {
  if (entity.host.value != nullptr) {
    return static_cast<EntitySlot*>(entity.host.value)->shared_from_this();
  }
  SlotPtr slot = NewSlot(entity, block);
  entity.host.value = slot.get();
  return slot;
}

SlotPtr DocumentCore::FindEntity(std::string_view handle) {
  const std::uint64_t key = dxf::ParseHandle(handle);
  if (key == 0) return nullptr;
  if (auto it = synthetic_.find(key); it != synthetic_.end()) {
    return it->second->entity ? it->second : nullptr;
  }
  const dxf::Location loc = drawing_.Locate(handle);
  if (!loc || loc.kind != dxf::RecordKind::kEntity || !loc.entity) return nullptr;
  return SlotOf(*loc.entity, loc.block);
}

bool DocumentCore::WasErased(std::string_view handle) const {
  const std::uint64_t key = dxf::ParseHandle(handle);
  return key != 0 && erased_.count(key) != 0;
}

const std::vector<dxf::Entity*>& DocumentCore::Listing(dxf::Block* block) {
  ListingCache& cache = block ? block_listings_[block] : model_space_;
  if (!cache.valid) {
    if (block) {
      cache.entities.clear();
      cache.entities.reserve(block->entities().size());
      for (dxf::Entity& e : block->entities()) cache.entities.push_back(&e);
    } else {
      cache.entities = drawing_.ModelSpace();
    }
    cache.valid = true;
  }
  return cache.entities;
}

SlotPtr DocumentCore::Append(dxf::Block* block, dxf::Entity entity) {
  dxf::EntityList& list = block ? block->entities() : drawing_.entities();
  dxf::Entity& added = drawing_.AppendEntity(list, std::move(entity));
  ListingCache& cache = block ? block_listings_[block] : model_space_;
  if (cache.valid) cache.entities.push_back(&added);
  if (block) {
    BlocksChanged();
    Touch();
  } else {
    if (plan_index_) {
      plan_index_->Appended(added);
      if (plan_index_->Outgrown()) plan_index_.reset();
    }
    if (by_layer_valid_) by_layer_[LayerKey(added)].push_back(&added);
    ++revision_;
    LogModelChange(&added, ModelChangeKind::kAppended);
  }
  SlotPtr slot = SlotOf(added, block);
  if (recording_ && !replaying_ && block == nullptr) open_step_.gained.push_back(slot->handle);
  return slot;
}

void DocumentCore::EntityChanged(const dxf::Entity* entity, const dxf::Block* block) {
  if (block != nullptr || entity == nullptr) {
    if (block != nullptr) BlocksChanged();
    Touch();
    return;
  }
  // Moved to another layer: the index is made again when next asked.
  if (by_layer_valid_ && !Indexed(*entity, false)) ForgetLayerIndex();
  ++revision_;
  LogModelChange(entity, ModelChangeKind::kChanged);
}

std::string DocumentCore::LayerKey(const dxf::Entity& entity) {
  return basic::UCase(entity.record.Value(8, "0"));
}

void DocumentCore::ForgetLayerIndex() {
  by_layer_.clear();
  by_layer_valid_ = false;
}

bool DocumentCore::Indexed(const dxf::Entity& entity, bool remove) {
  const auto list = by_layer_.find(LayerKey(entity));
  if (list == by_layer_.end()) return false;
  std::vector<dxf::Entity*>& on = list->second;
  const auto it = std::find(on.rbegin(), on.rend(), &entity);
  if (it == on.rend()) return false;
  if (remove) on.erase(std::next(it).base());
  return true;
}

const std::vector<dxf::Entity*>& DocumentCore::OnLayer(const std::string& upper_name) {
  if (!by_layer_valid_) {
    by_layer_.clear();
    for (dxf::Entity* e : Listing(nullptr)) by_layer_[LayerKey(*e)].push_back(e);
    by_layer_valid_ = true;
  }
  static const std::vector<dxf::Entity*> kNone;
  const auto it = by_layer_.find(upper_name);
  return it == by_layer_.end() ? kNone : it->second;
}

void DocumentCore::LogModelChange(const dxf::Entity* entity, ModelChangeKind kind) {
  // A log longer than a view would rather rebuild from is given up.
  constexpr std::size_t kMaxLogged = 1 << 20;
  if (model_changes_.size() >= kMaxLogged) {
    unknown_at_ = revision_;
    model_changes_.clear();
    return;
  }
  model_changes_.push_back({revision_, entity, kind});
}

namespace {
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
}  // namespace

bool DocumentCore::ModelSpaceChangesSince(std::uint64_t since,
                                          std::vector<const dxf::Entity*>& appended,
                                          std::vector<const dxf::Entity*>& erased) const {
  appended.clear();
  erased.clear();
  if (since < unknown_at_ || since > revision_) return false;
  const auto first =
      std::partition_point(model_changes_.begin(), model_changes_.end(),
                           [&](const ModelChange& c) { return c.revision <= since; });
  // An entity appended and erased again in between was never seen; one erased and then
  // appended at the same address is two entities.
  struct State {
    std::size_t pending = kNone;  // its place in appended while it is to be taken
    bool in_erased = false;       // the entity the view holds at this address is in erased
  };
  std::unordered_map<const dxf::Entity*, State> states;
  for (auto it = first; it != model_changes_.end(); ++it) {
    State& state = states[it->entity];
    switch (it->kind) {
      case ModelChangeKind::kAppended:
        state.pending = appended.size();
        appended.push_back(it->entity);
        break;
      case ModelChangeKind::kChanged:
        if (state.pending != kNone) break;  // it is taken as it is now anyway
        if (!state.in_erased) erased.push_back(it->entity);
        state.in_erased = true;
        state.pending = appended.size();
        appended.push_back(it->entity);
        break;
      case ModelChangeKind::kErased:
        if (state.pending != kNone) {
          appended[state.pending] = nullptr;
          state.pending = kNone;
        } else if (!state.in_erased) {
          erased.push_back(it->entity);
          state.in_erased = true;
        }
        break;
    }
  }
  appended.erase(std::remove(appended.begin(), appended.end(), nullptr), appended.end());
  return true;
}

void DocumentCore::Erase(const std::vector<SlotPtr>& slots) {
  // Every live slot is marked first, so that no slot ever points at freed memory and a slot
  // given twice counts once; then each list is walked once and gives up the entities whose
  // slots are marked (no search per entity).
  std::unordered_map<dxf::Block*, std::vector<const dxf::Entity*>> doomed;
  for (const SlotPtr& slot : slots) {
    if (!slot || !slot->entity) continue;
    doomed[slot->block].push_back(slot->entity);
    erased_.insert(dxf::ParseHandle(slot->handle));
    slot->entity = nullptr;
  }
  if (doomed.empty()) return;
  for (auto& [block, gone] : doomed) {
    dxf::EntityList& list = block ? block->entities() : drawing_.entities();
    const std::unordered_set<const dxf::Entity*> set(gone.begin(), gone.end());
    if (recording_ && !replaying_ && block == nullptr) Record(list, gone, set);
    // The layer index likewise: a few leave their lists, for many it is made again.
    if (!block && by_layer_valid_) {
      if (gone.size() > 64) ForgetLayerIndex();
      for (const dxf::Entity* e : gone)
        if (by_layer_valid_ && !Indexed(*e, true)) ForgetLayerIndex();
    }
    if (!block && plan_index_) plan_index_->Erased(set);
    // A few of many are found by their handles; the list is walked only for many, or for
    // entities without a handle of their own (a drawing without handles).
    std::size_t left = set.size();
    if (left * 64 < list.size()) {
      for (const dxf::Entity* e : set) {
        if (e->record.handle().empty() || drawing_.Locate(e->record.handle()).entity != e) continue;
        drawing_.Erase(e->record.handle());
        --left;
      }
    }
    if (left > 0) {
      drawing_.EraseEntities(list, [](const dxf::Entity& e) {
        const auto* slot = static_cast<const EntitySlot*>(e.host.value);
        return slot != nullptr && slot->entity == nullptr;
      });
    }
    ListingCache& cache = block ? block_listings_[block] : model_space_;
    if (cache.valid && gone.size() <= 16) {
      // A few: compared one by one, faster than a hash look-up per entity.
      std::erase_if(cache.entities, [&](const dxf::Entity* e) {
        return std::find(gone.begin(), gone.end(), e) != gone.end();
      });
    } else {
      cache.valid = false;
    }
    if (block) BlocksChanged();
  }
  if (doomed.size() == 1 && doomed.count(nullptr) == 1) {
    ++revision_;
    for (const dxf::Entity* e : doomed[nullptr]) LogModelChange(e, ModelChangeKind::kErased);
  } else {
    Touch();
  }
}

void DocumentCore::Record(const dxf::EntityList& list, const std::vector<const dxf::Entity*>& gone,
                          const std::unordered_set<const dxf::Entity*>& doomed) {
  // What the open step gained and now loses again is no change; the rest is kept as it
  // was: in drawing order where many go, in the order given where a few of many go (so
  // that erasing one position of a large plan does not walk the whole plan).
  std::unordered_set<std::string> gained(open_step_.gained.begin(), open_step_.gained.end());
  std::unordered_set<std::string> dropped;
  const auto keep = [&](const dxf::Entity& e) {
    const auto* slot = static_cast<const EntitySlot*>(e.host.value);
    const std::string handle = slot != nullptr ? slot->handle : std::string(e.handle());
    if (gained.count(handle) != 0) {
      dropped.insert(handle);
    } else {
      open_step_.lost.push_back(e);
    }
  };
  if (doomed.size() * 64 < list.size()) {
    for (const dxf::Entity* e : gone) keep(*e);
  } else {
    for (const dxf::Entity& e : list)
      if (doomed.count(&e) != 0) keep(e);
  }
  if (!dropped.empty()) {
    std::erase_if(open_step_.gained,
                  [&](const std::string& handle) { return dropped.count(handle) != 0; });
  }
}

void DocumentCore::WillChange(const EntitySlot& slot) {
  if (!recording_ || replaying_ || slot.block != nullptr || !slot.entity) return;
  // What the step made is taken back whole; what it changed already is kept as it was first.
  if (std::find(open_step_.gained.begin(), open_step_.gained.end(), slot.handle) !=
      open_step_.gained.end())
    return;
  for (const auto& [handle, before] : open_step_.changed)
    if (handle == slot.handle) return;
  open_step_.changed.emplace_back(slot.handle, *slot.entity);
}

bool DocumentCore::EndUndoStep() {
  if (open_step_.Empty()) return false;
  undo_.push_back(std::move(open_step_));
  open_step_ = {};
  redo_.clear();
  return true;
}

DocumentCore::UndoStep DocumentCore::Replay(const UndoStep& step) {
  struct Replaying {
    explicit Replaying(bool& flag) : flag_(flag) { flag_ = true; }
    ~Replaying() { flag_ = false; }
    Replaying(const Replaying&) = delete;
    Replaying& operator=(const Replaying&) = delete;
    bool& flag_;
  } replaying(replaying_);
  UndoStep back;
  std::vector<SlotPtr> doomed;
  for (const std::string& handle : step.gained) {
    const SlotPtr slot = FindEntity(handle);
    if (!slot || !slot->entity || slot->block != nullptr) continue;
    back.lost.push_back(*slot->entity);
    doomed.push_back(slot);
  }
  Erase(doomed);
  for (const dxf::Entity& entity : step.lost) {
    erased_.erase(dxf::ParseHandle(entity.handle()));
    back.gained.push_back(Append(nullptr, entity)->handle);
  }
  // Changed entities get their earlier state (after what was lost is back: a step may
  // change an entity and then erase it).
  for (auto it = step.changed.rbegin(); it != step.changed.rend(); ++it) {
    const SlotPtr slot = FindEntity(it->first);
    if (!slot || !slot->entity || slot->block != nullptr) continue;
    back.changed.emplace_back(it->first, *slot->entity);
    slot->entity->record = it->second.record;
    slot->entity->followers = it->second.followers;
    GeometryChanged(*slot);
    EntityChanged(slot->entity, nullptr);
  }
  return back;
}

bool DocumentCore::Undo() {
  EndUndoStep();
  if (undo_.empty()) return false;
  UndoStep step = std::move(undo_.back());
  undo_.pop_back();
  redo_.push_back(Replay(step));
  return true;
}

bool DocumentCore::Redo() {
  if (!open_step_.Empty()) return false;  // a new change ended what could be redone
  if (redo_.empty()) return false;
  UndoStep step = std::move(redo_.back());
  redo_.pop_back();
  undo_.push_back(Replay(step));
  return true;
}

void DocumentCore::GeometryChanged(const EntitySlot& slot) {
  if (slot.block) {
    BlocksChanged();
  } else if (slot.entity && plan_index_) {
    plan_index_->Changed(*slot.entity);
  }
}

std::vector<dxf::Entity*> DocumentCore::WindowCandidates(const curves::Rect& window) {
  if (!plan_index_) plan_index_ = std::make_unique<PlanIndex>(*this);
  return plan_index_->Candidates(window);
}

std::optional<curves::Box> DocumentCore::BlockExtents(const dxf::Block& block) {
  ExtentsCache& cache = extents_[&block];
  if (cache.revision == blocks_revision_) return cache.box;
  if (cache.computing) return std::nullopt;  // a block that inserts itself
  cache.computing = true;
  BoundsSink sink;
  ShapeWalker walker(*this, sink);
  try {
    for (const dxf::Entity& e : block.entities()) {
      if (e.type() == "ATTDEF") continue;
      walker.Walk(e, {}, 1);
    }
  } catch (...) {
    extents_[&block].computing = false;
    throw;
  }
  ExtentsCache& done = extents_[&block];  // the map may have grown meanwhile
  done.computing = false;
  done.box = sink.unbounded ? std::nullopt : std::optional<curves::Box>(sink.box);
  done.revision = blocks_revision_;
  return done.box;
}

}  // namespace cad
