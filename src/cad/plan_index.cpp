#include "cad/plan_index.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "cad/curves/curve.h"
#include "cad/document_core.h"
#include "cad/dxf/errors.h"
#include "cad/shapes.h"

namespace cad {
namespace {

constexpr std::size_t kFanOut = 16;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The float at or below value (at or above for Up), so that a float box holds the double one.
float Down(double value) {
  if (value < -std::numeric_limits<float>::max()) return -kInfinity;
  if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::max();
  const auto f = static_cast<float>(value);
  return static_cast<double>(f) > value ? std::nextafter(f, -kInfinity) : f;
}

float Up(double value) {
  if (value > std::numeric_limits<float>::max()) return kInfinity;
  if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::max();
  const auto f = static_cast<float>(value);
  return static_cast<double>(f) < value ? std::nextafter(f, kInfinity) : f;
}

}  // namespace

PlanIndex::PlanIndex(DocumentCore& core) : core_(core) {
  const std::vector<dxf::Entity*>& listing = core_.Listing(nullptr);
  entries_.reserve(listing.size());
  for (dxf::Entity* e : listing) {
    entries_.push_back({0, 0, 0, 0, e, Kind::kPending, false, false});
  }
  blocks_revision_ = core_.blocks_revision();
  Rebuild();
}

void PlanIndex::Box(Entry& entry) {
  entry.kind = Kind::kEverywhere;
  BoundsSink sink;
  ShapeWalker walker(core_, sink);
  try {
    walker.Walk(*entry.entity);
  } catch (const dxf::Error&) {
    entry.kind = Kind::kNowhere;  // no window takes what cannot be read
    return;
  } catch (const curves::CurveError&) {
    entry.kind = Kind::kNowhere;
    return;
  } catch (...) {
    return;  // searched always: the selection meets the same failure and reports it
  }
  entry.uses_blocks = sink.used_blocks;
  if (sink.unbounded) return;
  const curves::Box& box = sink.box;
  if (box.IsEmpty()) {
    entry.kind = Kind::kNowhere;
    return;
  }
  if (!std::isfinite(box.min.x) || !std::isfinite(box.min.y) || !std::isfinite(box.max.x) ||
      !std::isfinite(box.max.y)) {
    return;
  }
  // The crossing tests allow a few units in the last place of slack: a margin far above it.
  const double margin =
      1e-9 * std::max({std::fabs(box.min.x), std::fabs(box.min.y), std::fabs(box.max.x),
                       std::fabs(box.max.y), box.max.x - box.min.x, box.max.y - box.min.y});
  entry.min_x = Down(box.min.x - margin);
  entry.min_y = Down(box.min.y - margin);
  entry.max_x = Up(box.max.x + margin);
  entry.max_y = Up(box.max.y + margin);
  entry.kind = Kind::kBoxed;
}

bool PlanIndex::Meets(const Entry& e, const curves::Rect& w) {
  return e.min_x <= w.max_x && e.max_x >= w.min_x && e.min_y <= w.max_y && e.max_y >= w.min_y;
}

bool PlanIndex::Meets(const Node& n, const curves::Rect& w) {
  return n.min_x <= w.max_x && n.max_x >= w.min_x && n.min_y <= w.max_y && n.max_y >= w.min_y;
}

void PlanIndex::Appended(dxf::Entity& entity) {
  entries_.push_back({0, 0, 0, 0, &entity, Kind::kPending, false, false});
}

bool PlanIndex::Outgrown() const {
  constexpr std::size_t kOutgrown = 1 << 16;
  const std::size_t tail = entries_.size() - tree_end_;
  return tail > kOutgrown && tail > 2 * tree_end_;
}

void PlanIndex::Erased(const std::unordered_set<const dxf::Entity*>& gone) {
  for (Entry& e : entries_) {
    if (e.entity && gone.count(e.entity) != 0) {
      e.entity = nullptr;
      ++erased_;
    }
  }
  std::erase_if(changed_, [&](const dxf::Entity* e) { return gone.count(e) != 0; });
}

void PlanIndex::Changed(const dxf::Entity& entity) {
  changed_.push_back(&entity);
}

void PlanIndex::Loosen(std::uint32_t id) {
  Entry& e = entries_[id];
  if (!e.loose) {
    e.loose = true;
    loose_.push_back(id);
  }
  const bool used = e.uses_blocks;
  Box(e);
  if (!used && e.uses_blocks) uses_blocks_.push_back(id);
}

void PlanIndex::Refresh() {
  if (!changed_.empty()) {
    std::unordered_set<const dxf::Entity*> changed(changed_.begin(), changed_.end());
    changed_.clear();
    std::size_t found = 0;
    for (std::size_t id = tree_end_; id < entries_.size(); ++id) {
      if (entries_[id].entity && changed.count(entries_[id].entity) != 0) {
        entries_[id].kind = Kind::kPending;
        ++found;
      }
    }
    // Entities changed long after they were added: one pass over the tree's part.
    for (std::size_t id = 0; found < changed.size() && id < tree_end_; ++id) {
      if (entries_[id].entity && changed.count(entries_[id].entity) != 0) {
        Loosen(static_cast<std::uint32_t>(id));
        ++found;
      }
    }
  }
  if (blocks_revision_ != core_.blocks_revision()) {
    blocks_revision_ = core_.blocks_revision();
    for (const std::uint32_t id : std::vector<std::uint32_t>(uses_blocks_)) {
      if (!entries_[id].entity) continue;
      if (id >= tree_end_) {
        entries_[id].kind = Kind::kPending;
      } else {
        Loosen(id);
      }
    }
  }
  for (std::size_t id = tree_end_; id < entries_.size(); ++id) {
    Entry& e = entries_[id];
    if (e.kind != Kind::kPending || !e.entity) continue;
    const bool used = e.uses_blocks;
    Box(e);
    if (!used && e.uses_blocks) uses_blocks_.push_back(static_cast<std::uint32_t>(id));
  }
  const std::size_t singly = entries_.size() - tree_end_ + loose_.size();
  if (singly > std::max<std::size_t>(1024, tree_end_ / 8) ||
      erased_ > std::max<std::size_t>(1024, entries_.size() / 4)) {
    Rebuild();
  }
}

void PlanIndex::Rebuild() {
  std::erase_if(entries_, [](const Entry& e) { return e.entity == nullptr; });
  erased_ = 0;
  tree_end_ = entries_.size();
  loose_.clear();
  uses_blocks_.clear();
  order_.clear();
  levels_.clear();
  for (std::size_t id = 0; id < entries_.size(); ++id) {
    Entry& e = entries_[id];
    e.loose = false;
    if (e.kind == Kind::kPending) Box(e);
    const auto i = static_cast<std::uint32_t>(id);
    if (e.uses_blocks) uses_blocks_.push_back(i);
    if (e.kind == Kind::kBoxed) {
      order_.push_back(i);
    } else if (e.kind == Kind::kEverywhere) {
      e.loose = true;
      loose_.push_back(i);
    }
  }
  if (order_.empty()) return;
  // Sort-tile-recursive packing: slices by the centres' x, each slice by y.
  auto centre_x = [&](std::uint32_t i) {
    return static_cast<double>(entries_[i].min_x) + entries_[i].max_x;
  };
  auto centre_y = [&](std::uint32_t i) {
    return static_cast<double>(entries_[i].min_y) + entries_[i].max_y;
  };
  std::sort(order_.begin(), order_.end(),
            [&](std::uint32_t a, std::uint32_t b) { return centre_x(a) < centre_x(b); });
  const std::size_t leaves = (order_.size() + kFanOut - 1) / kFanOut;
  const auto slices = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(leaves))));
  const std::size_t per_slice = slices * kFanOut;
  for (std::size_t at = 0; at < order_.size(); at += per_slice) {
    const auto first = order_.begin() + static_cast<std::ptrdiff_t>(at);
    const auto last =
        order_.begin() + static_cast<std::ptrdiff_t>(std::min(at + per_slice, order_.size()));
    std::sort(first, last,
              [&](std::uint32_t a, std::uint32_t b) { return centre_y(a) < centre_y(b); });
  }
  auto group = [](std::size_t count, auto&& box_of, auto&& out) {
    for (std::size_t at = 0; at < count; at += kFanOut) {
      Node node{kInfinity,
                kInfinity,
                -kInfinity,
                -kInfinity,
                static_cast<std::uint32_t>(at),
                static_cast<std::uint32_t>(std::min(kFanOut, count - at))};
      for (std::size_t k = at; k < at + node.count; ++k) {
        const auto [x0, y0, x1, y1] = box_of(k);
        node.min_x = std::min(node.min_x, x0);
        node.min_y = std::min(node.min_y, y0);
        node.max_x = std::max(node.max_x, x1);
        node.max_y = std::max(node.max_y, y1);
      }
      out.push_back(node);
    }
  };
  levels_.emplace_back();
  group(
      order_.size(),
      [&](std::size_t k) {
        const Entry& e = entries_[order_[k]];
        return std::array<float, 4>{e.min_x, e.min_y, e.max_x, e.max_y};
      },
      levels_.back());
  while (levels_.back().size() > 1) {
    std::vector<Node> above;
    const std::vector<Node>& below = levels_.back();
    group(
        below.size(),
        [&](std::size_t k) {
          return std::array<float, 4>{below[k].min_x, below[k].min_y, below[k].max_x,
                                      below[k].max_y};
        },
        above);
    levels_.push_back(std::move(above));
  }
}

void PlanIndex::Search(std::size_t level, std::uint32_t node, const curves::Rect& window,
                       std::vector<std::uint32_t>& hits) const {
  const Node& n = levels_[level][node];
  if (!Meets(n, window)) return;
  for (std::uint32_t k = n.first; k < n.first + n.count; ++k) {
    if (level > 0) {
      Search(level - 1, k, window, hits);
      continue;
    }
    const std::uint32_t id = order_[k];
    const Entry& e = entries_[id];
    if (e.entity && !e.loose && e.kind == Kind::kBoxed && Meets(e, window)) hits.push_back(id);
  }
}

std::vector<dxf::Entity*> PlanIndex::Candidates(const curves::Rect& window) {
  Refresh();
  std::vector<std::uint32_t> hits;
  if (!levels_.empty()) Search(levels_.size() - 1, 0, window, hits);
  auto single = [&](std::uint32_t id) {
    const Entry& e = entries_[id];
    if (!e.entity) return;
    if (e.kind == Kind::kEverywhere || (e.kind == Kind::kBoxed && Meets(e, window))) {
      hits.push_back(id);
    }
  };
  for (const std::uint32_t id : loose_) single(id);
  for (std::size_t id = tree_end_; id < entries_.size(); ++id) {
    single(static_cast<std::uint32_t>(id));
  }
  std::sort(hits.begin(), hits.end());
  std::vector<dxf::Entity*> found;
  found.reserve(hits.size());
  for (const std::uint32_t id : hits) found.push_back(entries_[id].entity);
  return found;
}

}  // namespace cad
