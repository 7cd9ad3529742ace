#pragma once

// The plan-view index of model space that crossing and window selection (and picking) search
// instead of walking every entity: the box of each entity, packed into a tree of boxes
// (sort-tile-recursive, 16 to a node). It is built on the first search and kept current
// from then on: appended entities join a tail that is searched one by one, erased ones
// leave at once, an entity whose geometry changed (or an insert whose block did) is taken
// out of the tree and searched one by one; when that tail and those loose entries pass an
// eighth of the tree, the tree is packed again. Boxes are held as floats rounded outward.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "cad/curves/geometry.h"
#include "cad/dxf/drawing.h"

namespace cad {

class DocumentCore;

class PlanIndex {
 public:
  // Indexes the model space of core as it is now.
  explicit PlanIndex(DocumentCore& core);

  // The model-space entities that can meet the window, in drawing order: those whose box
  // meets it and those without bounds to speak of (a block that inserts itself). Entities
  // without geometry, or whose geometry cannot be read, are left out: no window takes them.
  std::vector<dxf::Entity*> Candidates(const curves::Rect& window);

  void Appended(dxf::Entity& entity);
  // Whether the entities appended since the tree was packed outnumber it by far (twice its
  // size, and at least kOutgrown): a plan drawn in bulk without a search in between. Then
  // the index is better given up and built anew at the next search, which costs what
  // packing it again would, and holds nothing meanwhile.
  bool Outgrown() const;
  // Before the records go.
  void Erased(const std::unordered_set<const dxf::Entity*>& gone);
  void Changed(const dxf::Entity& entity);

  std::size_t size() const { return entries_.size(); }

 private:
  enum class Kind : std::uint8_t { kPending, kBoxed, kNowhere, kEverywhere };
  struct Entry {
    float min_x, min_y, max_x, max_y;
    dxf::Entity* entity;  // nullptr once erased
    Kind kind;
    bool uses_blocks;  // the box depends on block definitions (an insert)
    bool loose;        // in the tree's part, but searched one by one
  };
  struct Node {
    float min_x, min_y, max_x, max_y;
    std::uint32_t first;  // into the level below (or into order_ for the leaves)
    std::uint32_t count;
  };

  void Box(Entry& entry);
  void Refresh();
  void Rebuild();
  void Loosen(std::uint32_t id);
  static bool Meets(const Entry& e, const curves::Rect& w);
  static bool Meets(const Node& n, const curves::Rect& w);
  void Search(std::size_t level, std::uint32_t node, const curves::Rect& window,
              std::vector<std::uint32_t>& hits) const;

  DocumentCore& core_;
  std::vector<Entry> entries_;        // drawing order
  std::size_t tree_end_ = 0;          // entries_[0, tree_end_) were there when the tree was packed
  std::vector<std::uint32_t> order_;  // the tree's entries, leaf by leaf
  std::vector<std::vector<Node>> levels_;    // leaves first; the last level is the root
  std::vector<std::uint32_t> loose_;         // entries of the tree's part searched singly
  std::vector<std::uint32_t> uses_blocks_;   // every entry whose box uses blocks
  std::vector<const dxf::Entity*> changed_;  // since the last search
  std::uint64_t blocks_revision_ = 0;
  std::size_t erased_ = 0;
};

}  // namespace cad
