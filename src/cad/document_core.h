#pragma once

// The state of one open drawing shared by every host object handed out for it: the
// drawing itself, the entity slots that tell a live entity from an erased one, the O(1)
// listings of model space and block definitions, the selection sets, the session-only
// variables and the block extents that crossing selection uses. Host objects hold it by
// std::shared_ptr, so an object stays usable as a handle as long as anyone holds it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cad/curves/geometry.h"
#include "cad/dxf/drawing.h"
#include "host/entity.h"
#include "host/variant.h"

namespace cad {

class Application;
class Document;
class LispSession;
class PlanIndex;

// One entity of the drawing as host objects see it: made on first use, found through the
// entity's host link as long as anyone holds it, and gone with the last holder (so that an
// entity drawn and let go costs nothing here). entity becomes nullptr when the entity is
// erased or its drawing closed; the slot itself lives on in every object that holds it.
struct EntitySlot : std::enable_shared_from_this<EntitySlot> {
  EntitySlot() = default;
  EntitySlot(const EntitySlot&) = delete;
  EntitySlot& operator=(const EntitySlot&) = delete;
  ~EntitySlot() {
    if (entity != nullptr) entity->host.value = nullptr;
  }

  dxf::Entity* entity = nullptr;
  dxf::Block* block = nullptr;  // the block definition holding it; nullptr: model space
  std::string handle;           // the drawing's handle, or one given in memory (see below)
  // Lineweight of an entity in a version that cannot store one (before AC1015).
  std::int32_t memory_lineweight = host::kLineweightByLayer;
};
using SlotPtr = std::shared_ptr<EntitySlot>;

struct SelectionSetState {
  std::string name;
  bool deleted = false;
  std::vector<SlotPtr> items;
  std::unordered_set<const EntitySlot*> members;
};

// Nesting of block references deeper than this is not followed (a block that inserts
// itself, directly or through others, would otherwise never end).
inline constexpr int kMaxBlockNesting = 16;

class DocumentCore {
 public:
  DocumentCore(dxf::Drawing drawing, std::filesystem::path path);
  ~DocumentCore();
  DocumentCore(const DocumentCore&) = delete;
  DocumentCore& operator=(const DocumentCore&) = delete;

  dxf::Drawing& drawing() { return drawing_; }
  const std::filesystem::path& path() const { return path_; }
  void set_path(std::filesystem::path path) { path_ = std::move(path); }

  std::weak_ptr<Application> application;
  std::weak_ptr<Document> document;
  // The name of a drawing never saved ("Drawing1.dxf").
  std::string untitled_name = "Drawing1.dxf";

  // Every change to the drawing counts up; a view redraws when it moved.
  std::uint64_t revision() const { return revision_; }
  // A change of any kind: whoever shows the drawing takes it anew.
  void Touch() {
    ++revision_;
    unknown_at_ = revision_;
    model_changes_.clear();
    if (by_layer_valid_) ForgetLayerIndex();
  }
  // A change of the drawing that model space does not show (the current layer): the
  // revision moves, what a view knows of model space stays good.
  void UnseenChange() { ++revision_; }
  // The model-space entities appended and erased since revision `since`, when nothing
  // else changed since then: appended in drawing order (all live), erased as they were
  // (pointers to compare, never to follow). False when the drawing changed otherwise too,
  // or the log does not reach back so far.
  // An entity changed in place counts as erased and appended again.
  bool ModelSpaceChangesSince(std::uint64_t since, std::vector<const dxf::Entity*>& appended,
                              std::vector<const dxf::Entity*>& erased) const;
  // A change to one entity only (its properties or geometry): in model space it is logged
  // as such, in a block definition it is a change of any kind.
  void EntityChanged(const dxf::Entity* entity, const dxf::Block* block);

  // --- entities -------------------------------------------------------------------------
  // The slot of a live entity (made on first use).
  SlotPtr SlotOf(dxf::Entity& entity, dxf::Block* block);
  // Keeps the slot as long as the drawing is open: it holds what the drawing cannot store.
  void Keep(const SlotPtr& slot) { kept_.push_back(slot); }
  // The live entity with the handle (any case), or nullptr.
  SlotPtr FindEntity(std::string_view handle);
  // Whether the handle belonged to an entity erased in this session.
  bool WasErased(std::string_view handle) const;

  // The entities of model space (block == nullptr) or of a block definition, in drawing
  // order; index access is O(1), rebuilt after erasures.
  const std::vector<dxf::Entity*>& Listing(dxf::Block* block);

  // Appends to model space or to a block definition and returns the live slot.
  SlotPtr Append(dxf::Block* block, dxf::Entity entity);
  // Erases the entities (live ones; the others are skipped) in one pass per list.
  void Erase(const std::vector<SlotPtr>& slots);
  // The geometry of a live entity changed (a text moved, its height set).
  void GeometryChanged(const EntitySlot& slot);

  // The model-space entities that can meet the window (plan), in drawing order: a superset
  // of what crossing or window selection takes there, found through the plan index (built
  // on the first call, kept current after it; given up when far more is drawn in bulk than
  // it holds, and built again at the next call).
  std::vector<dxf::Entity*> WindowCandidates(const curves::Rect& window);
  // The model-space entities on the layer (its name in upper case), in drawing order:
  // built on the first call, kept current as entities are added and erased, and built
  // anew after an entity moved to another layer or a change of any kind.
  const std::vector<dxf::Entity*>& OnLayer(const std::string& upper_name);

  // --- blocks -----------------------------------------------------------------------------
  // The extents of a block definition in its own coordinates (plan), cached until a block
  // changes; empty for a block without geometry, none for one that inserts itself
  // (directly or through others), which has no bounds to speak of.
  std::optional<curves::Box> BlockExtents(const dxf::Block& block);
  void BlocksChanged() { ++blocks_revision_; }
  std::uint64_t blocks_revision() const { return blocks_revision_; }

  // --- undo of model space ---------------------------------------------------------------
  // While recording (the window host records, the batch runner does not), what model space
  // gains and loses is kept as one step until EndUndoStep; Undo takes the last step back,
  // Redo takes it again, changes to entities that stay included. Changes to the tables
  // (layers) and to block definitions are not taken back. An entity brought back is a new
  // entity with its old handle: objects that held the old one see it erased.
  void SetUndoRecording(bool on) { recording_ = on; }
  // Before an entity that stays is changed (its layer, colour, text, points): keeps it as
  // it was for the open step.
  void WillChange(const EntitySlot& slot);
  // Closes the step under way; true when it held a change (and the redo steps are gone).
  bool EndUndoStep();
  bool Undo();
  bool Redo();
  std::size_t UndoSteps() const { return undo_.size(); }
  std::size_t RedoSteps() const { return redo_.size(); }

  // --- selection sets ---------------------------------------------------------------------
  std::vector<std::shared_ptr<SelectionSetState>>& selection_sets() { return selection_sets_; }

  // --- variables the drawing does not store -----------------------------------------------
  std::unordered_map<std::string, host::Variant>& session_variables() { return session_; }

  // --- Lisp -------------------------------------------------------------------------------
  LispSession& lisp();

 private:
  struct ListingCache {
    std::vector<dxf::Entity*> entities;
    bool valid = false;
  };
  struct ExtentsCache {
    std::optional<curves::Box> box;
    std::uint64_t revision = 0;
    bool computing = false;
  };

  // What model space gained (handles) and lost (the entities as they were).
  struct UndoStep {
    std::vector<std::string> gained;
    std::vector<dxf::Entity> lost;
    // Entities that stayed and changed: handle, the entity as it was before.
    std::vector<std::pair<std::string, dxf::Entity>> changed;
    bool Empty() const { return gained.empty() && lost.empty() && changed.empty(); }
  };

  std::string SyntheticHandle();
  SlotPtr NewSlot(dxf::Entity& entity, dxf::Block* block);
  // Takes the step back: erases what it gained, appends what it lost; returns the step
  // that takes this back again.
  UndoStep Replay(const UndoStep& step);
  // Keeps the model-space entities about to be erased (gone, in the order given; doomed,
  // the same as a set) in the open step.
  void Record(const dxf::EntityList& list, const std::vector<const dxf::Entity*>& gone,
              const std::unordered_set<const dxf::Entity*>& doomed);

  dxf::Drawing drawing_;
  std::filesystem::path path_;
  std::uint64_t revision_ = 1;
  // The changes to model space since the last change of another kind (unknown_at_).
  enum class ModelChangeKind : std::uint8_t { kAppended, kErased, kChanged };
  struct ModelChange {
    std::uint64_t revision = 0;
    const dxf::Entity* entity = nullptr;
    ModelChangeKind kind = ModelChangeKind::kAppended;
  };
  std::vector<ModelChange> model_changes_;
  std::uint64_t unknown_at_ = 1;
  void LogModelChange(const dxf::Entity* entity, ModelChangeKind kind);
  std::uint64_t blocks_revision_ = 1;

  // Model space by layer (upper-case names); each entity in the list of its layer.
  std::unordered_map<std::string, std::vector<dxf::Entity*>> by_layer_;
  bool by_layer_valid_ = false;
  static std::string LayerKey(const dxf::Entity& entity);
  void ForgetLayerIndex();
  // Whether the entity is in its layer's list, looked for from the end (where the newest are).
  bool Indexed(const dxf::Entity& entity, bool remove);

  // Handles given in memory to entities of a drawing that stores none; never written.
  std::unordered_map<std::uint64_t, SlotPtr> synthetic_;
  std::vector<SlotPtr> kept_;
  std::uint64_t next_synthetic_ = 0;
  std::unordered_set<std::uint64_t> erased_;

  ListingCache model_space_;
  std::unordered_map<const dxf::Block*, ListingCache> block_listings_;
  std::unordered_map<const dxf::Block*, ExtentsCache> extents_;

  std::vector<std::shared_ptr<SelectionSetState>> selection_sets_;
  std::unordered_map<std::string, host::Variant> session_;
  std::unique_ptr<LispSession> lisp_;
  std::unique_ptr<PlanIndex> plan_index_;

  bool recording_ = false;
  bool replaying_ = false;
  UndoStep open_step_;
  std::vector<UndoStep> undo_;
  std::vector<UndoStep> redo_;
};

}  // namespace cad
