// Building the display list: model space walked through block references into items.

#include "gui/display_list.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <set>
#include <string_view>
#include <unordered_map>

#include <QStringList>

#include "basic/angles.h"
#include "basic/text.h"
#include "cad/curves/bulge.h"
#include "cad/curves/conic.h"
#include "cad/curves/spline.h"
#include "cad/dxf/errors.h"
#include "cad/entity_data.h"
#include "cad/geometry.h"
#include "gui/display_text.h"

namespace gui {

namespace curves = cad::curves;
using cad::geom::Affine2;
using cad::geom::Vec2;

namespace {

using basic::kDegree;
using basic::kTwoPi;
constexpr int kMaxNesting = DisplayList::kMaxNesting;
constexpr int kSegmentsPerTurn = 72;
// Estimated advance of a sign relative to the text height (no font metrics in a build).
constexpr double kCharAdvance = 0.75;

struct LayerInfo {
  std::uint32_t index = 0;
  QRgb color = qRgb(255, 255, 255);
  bool visible = true;
  std::string linetype = "CONTINUOUS";  // upper case
};

// A dash pattern: lengths in drawing units, > 0 a dash, < 0 a gap, 0 a dot.
struct DashPattern {
  std::vector<double> elements;
  double total = 0.0;
};

// What an entity inherits from the block reference it is drawn through.
struct Context {
  Affine2 frame;
  int depth = 0;
  const LayerInfo* block_layer = nullptr;     // the reference's effective layer; nullptr at top
  QRgb block_color = qRgb(255, 255, 255);     // the reference's resolved colour
  std::string block_linetype = "CONTINUOUS";  // the reference's resolved linetype
};

double ParseNumber(const cad::dxf::TagView& tag) {
  return cad::dxf::ParseDouble(tag);
}

}  // namespace

// Walks model space into a DisplayList.
class DisplayListBuilder {
 public:
  DisplayListBuilder(const cad::dxf::Drawing& drawing, const DisplayList::Options& options,
                     DisplayList& list)
      : drawing_(drawing), options_(options), list_(list) {
    // A list brought up to date keeps the layers it knows by their indices.
    for (std::size_t i = 0; i < list.layers_.size(); ++i) {
      LayerInfo info;
      info.index = static_cast<std::uint32_t>(i);
      layers_.emplace(basic::UCase(list.layers_[i]), info);
    }
    try {
      const cad::dxf::HeaderVariable* scale = drawing.FindHeaderVariable("$LTSCALE");
      if (scale != nullptr && !scale->values.empty()) line_scale_ = ParseNumber(scale->values[0]);
      if (!(line_scale_ > 0) || !std::isfinite(line_scale_)) line_scale_ = 1.0;
    } catch (const std::exception&) {
      line_scale_ = 1.0;
    }
    if (const cad::dxf::Table* table = drawing.FindTable("LAYER")) {
      for (const cad::dxf::Record& entry : table->entries()) {
        LayerInfo& info = Layer(entry.Value(2));
        try {
          const std::int64_t color = entry.GetInt(62, 7);
          const std::int64_t flags = entry.GetInt(70, 0);
          info.visible = color >= 0 && (flags & 1) == 0;
          info.color = AciColor(static_cast<int>(std::llabs(color)));
          if (entry.Has(420)) info.color = TrueColor(entry.GetInt(420));
          info.linetype = basic::UCase(entry.Value(6, "CONTINUOUS"));
        } catch (const std::exception&) {
          // a layer with unreadable data is drawn in white
        }
      }
    }
  }

  void Run() {
    Take(drawing_.ModelSpace());
    for (const DisplayList::Item& item : list_.items_) list_.extents_.Add(item.box);
  }

  // Walks these model-space entities into the list after those it holds.
  void Take(const std::vector<const cad::dxf::Entity*>& model) {
    list_.entities_.reserve(list_.entities_.size() + model.size());
    const std::vector<double> allowance = Allowances(model);
    double carry = 0.0;
    for (std::size_t m = 0; m < model.size(); ++m) {
      const cad::dxf::Entity* entity = model[m];
      entity_ = static_cast<std::uint32_t>(list_.entities_.size());
      list_.entities_.push_back(entity);
      const auto first = static_cast<std::uint32_t>(list_.items_.size());
      const auto points = list_.points_.size();
      const auto rings = list_.ring_sizes_.size();
      const auto texts = list_.texts_.size();
      allowance_ = allowance[m] + carry;
      spent_ = 0.0;
      walked_ = 0.0;
      cut_ = false;
      try {
        Walk(*entity, Context{});
      } catch (const std::exception&) {
        // Unreadable data: the entity is left out whole.
        list_.items_.resize(first);
        list_.points_.resize(points);
        list_.ring_sizes_.resize(rings);
        list_.texts_.resize(texts);
        ++list_.unreadable_;
      }
      carry = std::max(0.0, allowance_ - spent_);
      if (cut_) {
        ++list_.left_out_.references;
        list_.left_out_.entities += std::max(0.0, estimates_[m].entities - walked_);
      }
    }
    for (const std::string& name : cycles_)
      if (std::find(list_.left_out_.cycles.begin(), list_.left_out_.cycles.end(), name) ==
          list_.left_out_.cycles.end())
        list_.left_out_.cycles.push_back(name);
  }

 private:
  static QRgb TrueColor(std::int64_t value) {
    return qRgb(static_cast<int>((value >> 16) & 0xff), static_cast<int>((value >> 8) & 0xff),
                static_cast<int>(value & 0xff));
  }

  LayerInfo& Layer(std::string_view name) {
    std::string key = basic::UCase(std::string(name.empty() ? "0" : name));
    auto it = layers_.find(key);
    if (it != layers_.end()) return it->second;
    LayerInfo info;
    info.index = static_cast<std::uint32_t>(list_.layers_.size());
    list_.layers_.emplace_back(name.empty() ? "0" : name);
    return layers_.emplace(std::move(key), info).first->second;
  }

  // The entity's effective layer: layer 0 inside a block takes the reference's layer.
  const LayerInfo& EffectiveLayer(const cad::dxf::Record& r, const Context& ctx) {
    const std::string_view name = r.Value(8, "0");
    if (ctx.block_layer != nullptr && (name == "0" || name.empty())) return *ctx.block_layer;
    return Layer(name);
  }

  bool Shown(const LayerInfo& layer) const {
    if (!layer.visible) return false;
    if (options_.only_layers.empty()) return true;
    return options_.only_layers.count(basic::UCase(list_.layers_[layer.index])) > 0;
  }

  QRgb ColorOf(const cad::dxf::Record& r, const LayerInfo& layer, const Context& ctx) const {
    if (r.Has(420)) return TrueColor(r.GetInt(420));
    const std::int64_t aci = r.GetInt(62, 256);
    if (aci == 0) return ctx.block_layer != nullptr ? ctx.block_color : AciColor(7);
    if (aci == 256 || aci < 0) return layer.color;
    return AciColor(static_cast<int>(aci));
  }

  // --- emitting ---------------------------------------------------------------------------
  std::string LinetypeOf(const cad::dxf::Record& r, const LayerInfo& layer, const Context& ctx) {
    const std::string name = basic::UCase(r.Value(6, "BYLAYER"));
    if (name == "BYLAYER") return layer.linetype;
    if (name == "BYBLOCK") return ctx.block_layer != nullptr ? ctx.block_linetype : "CONTINUOUS";
    return name;
  }

  // The dash pattern of a linetype; nullptr for a continuous one (or one without dashes).
  const DashPattern* Pattern(const std::string& name) {
    if (name == "CONTINUOUS") return nullptr;
    auto it = patterns_.find(name);
    if (it == patterns_.end()) {
      DashPattern pattern;
      const cad::dxf::Table* table = drawing_.FindTable("LTYPE");
      if (const cad::dxf::Record* entry = table ? table->Find(name) : nullptr) {
        try {
          for (const cad::dxf::TagView& tag : entry->FindAll(49))
            pattern.elements.push_back(ParseNumber(tag));
        } catch (const std::exception&) {
          pattern.elements.clear();  // unreadable: drawn continuous
        }
      }
      for (const double e : pattern.elements) pattern.total += std::abs(e);
      it = patterns_.emplace(name, std::move(pattern)).first;
    }
    const DashPattern& p = it->second;
    const bool any_gap =
        std::any_of(p.elements.begin(), p.elements.end(), [](double e) { return e < 0; });
    return any_gap && p.total > 0 && std::isfinite(p.total) ? &p : nullptr;
  }

  // A path cut into its dashes; false when the pattern is too fine for the path (more
  // than kMaxDashes repetitions), which is then drawn continuous as CAD programs do.
  bool EmitDashed(const std::vector<Vec2>& path) {
    static constexpr double kMaxDashes = 5000;
    const double period = dashes_->total * dash_scale_;
    if (!(period > 0)) return false;
    double length = 0.0;
    for (std::size_t i = 1; i < path.size(); ++i) length += curves::Distance(path[i - 1], path[i]);
    if (length / period > kMaxDashes) return false;
    const std::vector<double>& elements = dashes_->elements;
    std::size_t element = 0;
    double left = std::abs(elements[0]) * dash_scale_;  // of the current element
    std::vector<Vec2> dash;
    const auto on = [&] { return elements[element] >= 0; };
    if (on()) dash.push_back(path[0]);
    for (std::size_t i = 1; i < path.size(); ++i) {
      Vec2 a = path[i - 1];
      const Vec2 b = path[i];
      double segment = curves::Distance(a, b);
      while (segment > left) {
        const Vec2 cut = a + (left / segment) * (b - a);
        if (on()) {
          dash.push_back(cut);
          EmitSolid(DisplayList::Kind::kPolyline, dash);
          dash.clear();
        }
        segment -= left;
        a = cut;
        element = (element + 1) % elements.size();
        left = std::abs(elements[element]) * dash_scale_;
        if (on()) dash.push_back(a);
      }
      left -= segment;
      if (on()) dash.push_back(b);
    }
    if (on() && dash.size() >= 2) EmitSolid(DisplayList::Kind::kPolyline, dash);
    return true;
  }

  void Emit(DisplayList::Kind kind, const std::vector<Vec2>& points) {
    if (dashes_ && points.size() >= 2 &&
        (kind == DisplayList::Kind::kPolyline || kind == DisplayList::Kind::kPolygon)) {
      std::vector<Vec2> path = points;
      if (kind == DisplayList::Kind::kPolygon) path.push_back(points.front());
      if (EmitDashed(path)) return;
    }
    EmitSolid(kind, points);
  }

  // A circle, arc or ellipse kept as its form, sampled when painted for the pixels it
  // covers; a dashed one is cut into dashes here.
  void EmitConic(const Affine2& g, Vec2 c, Vec2 u, Vec2 v, double start, double sweep) {
    if (dashes_) {
      std::vector<Vec2> path;
      SampleConic(path, g, c, u, v, start, sweep);
      Emit(DisplayList::Kind::kPolyline, path);
      return;
    }
    const Vec2 center = g.Apply(c), wu = g.Direction(u), wv = g.Direction(v);
    EmitSolid(DisplayList::Kind::kConic, {center, wu, wv});
    DisplayList::Item& item = list_.items_.back();
    item.start = start;
    item.sweep = sweep;
    const double hx = std::hypot(wu.x, wv.x), hy = std::hypot(wu.y, wv.y);
    item.box = {center.x - hx, center.y - hy, center.x + hx, center.y + hy};
  }

  void EmitSolid(DisplayList::Kind kind, const std::vector<Vec2>& points) {
    if (points.empty()) return;
    DisplayList::Item item;
    item.kind = kind;
    item.color = color_;
    item.layer = layer_;
    item.entity = entity_;
    item.first = static_cast<std::uint32_t>(list_.points_.size());
    item.count = static_cast<std::uint32_t>(points.size());
    for (const Vec2& p : points) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) throw std::runtime_error("not finite");
      list_.points_.push_back({p.x, p.y});
      item.box.Add(p.x, p.y);
    }
    list_.items_.push_back(item);
    Spend(points.size());
  }

  void EmitArea(DisplayList::Kind kind, const std::vector<std::vector<Vec2>>& rings) {
    std::vector<Vec2> all;
    DisplayList::Item item;
    item.first_ring = static_cast<std::uint32_t>(list_.ring_sizes_.size());
    for (const auto& ring : rings) {
      if (ring.size() < 3) continue;
      all.insert(all.end(), ring.begin(), ring.end());
      list_.ring_sizes_.push_back(static_cast<std::uint32_t>(ring.size()));
    }
    if (all.empty()) return;
    EmitSolid(kind, all);
    list_.items_.back().rings =
        static_cast<std::uint32_t>(list_.ring_sizes_.size()) - item.first_ring;
    list_.items_.back().first_ring = item.first_ring;
  }

  void EmitText(DisplayList::Text text) {
    if (text.text.isEmpty() || !(text.height > 0) || !std::isfinite(text.x) ||
        !std::isfinite(text.y))
      return;
    DisplayList::Item item;
    item.kind = DisplayList::Kind::kText;
    item.color = color_;
    item.layer = layer_;
    item.entity = entity_;
    item.text = static_cast<std::uint32_t>(list_.texts_.size());
    // The box from an estimated width (no font metrics here): 0.9 of the height a sign.
    const QStringList lines = text.text.split('\n');
    qsizetype longest = 1;
    for (const QString& line : lines) longest = std::max(longest, line.size());
    const Vec2 along{std::cos(text.angle), std::sin(text.angle)};
    const Vec2 up = curves::Perp(along);
    const Vec2 origin{text.x, text.y};
    double left = 0.0, right = 0.0, below = 0.0, above = 0.0;  // of (x, y) in the text's frame
    if (text.vertical) {
      right = text.line_spacing * static_cast<double>(lines.size() - 1) + text.height;
      below = DisplayList::kVerticalStep * text.height * static_cast<double>(longest);
    } else {
      double w = 0.9 * text.height * text.width_factor * static_cast<double>(longest);
      if (text.wrap_width > 0) w = std::min(w, text.wrap_width);
      below = text.line_spacing *
                  static_cast<double>(std::max<qsizetype>(lines.size(), text.estimated_lines) - 1) +
              0.3 * text.height;
      above = text.height;
      left = text.align == 0 ? 0.0 : (text.align == 1 ? -0.5 * w : -w);
      right = left + w;
    }
    for (const double a : {left, right})
      for (const double u : {-below, above}) {
        const Vec2 p = origin + a * along + u * up;
        item.box.Add(p.x, p.y);
      }
    list_.max_text_height_ = std::max(list_.max_text_height_, text.height);
    list_.texts_.push_back(std::move(text));
    list_.items_.push_back(item);
    Spend(4);
  }

  // center + u cos t + v sin t, mapped by g.
  void SampleConic(std::vector<Vec2>& out, const Affine2& g, Vec2 c, Vec2 u, Vec2 v, double start,
                   double sweep) {
    const int n =
        std::max(2, static_cast<int>(std::ceil(std::abs(sweep) / kTwoPi * kSegmentsPerTurn)));
    for (int i = 0; i <= n; ++i) {
      const double t = start + sweep * i / n;
      out.push_back(g.Apply(c + std::cos(t) * u + std::sin(t) * v));
    }
  }

  void SampleBulge(std::vector<Vec2>& out, const Affine2& g, Vec2 a, Vec2 b, double bulge,
                   bool with_start) {
    if (with_start) out.push_back(g.Apply(a));
    if (bulge == 0.0 || a == b) {
      out.push_back(g.Apply(b));
      return;
    }
    const double sweep = 4.0 * std::atan(std::abs(bulge));
    const int n = std::max(2, static_cast<int>(std::ceil(sweep / kTwoPi * kSegmentsPerTurn)));
    const curves::BulgeSegment s{a, b, bulge};
    for (int i = 1; i < n; ++i) out.push_back(g.Apply(curves::SegmentPoint(s, double(i) / n)));
    out.push_back(g.Apply(b));
  }

  // A polyline with widths: one filled band per segment.
  void WideSegments(const Affine2& g, const std::vector<Vec2>& vertices,
                    const std::vector<double>& bulges, const std::vector<double>& start_widths,
                    const std::vector<double>& end_widths, bool closed) {
    const std::size_t n = vertices.size();
    const std::size_t segments = closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
      const Vec2 a = vertices[i], b = vertices[(i + 1) % n];
      const double w0 = start_widths[i], w1 = end_widths[i];
      std::vector<Vec2> path;
      SampleBulge(path, Affine2{}, a, b, bulges[i], true);
      if (w0 <= 0 && w1 <= 0) {
        for (Vec2& p : path) p = g.Apply(p);
        Emit(DisplayList::Kind::kPolyline, path);
        continue;
      }
      if (path.size() < 2 || a == b) continue;
      std::vector<Vec2> left, right;
      for (std::size_t k = 0; k < path.size(); ++k) {
        const Vec2 prev = path[k == 0 ? 0 : k - 1], next = path[k + 1 < path.size() ? k + 1 : k];
        Vec2 d = next - prev;
        const double len = curves::Length(d);
        if (len <= 0) continue;
        d = (1.0 / len) * d;
        const double w =
            w0 + (w1 - w0) * static_cast<double>(k) / static_cast<double>(path.size() - 1);
        const Vec2 off = (0.5 * w) * curves::Perp(d);
        left.push_back(g.Apply(path[k] + off));
        right.push_back(g.Apply(path[k] - off));
      }
      std::reverse(right.begin(), right.end());
      left.insert(left.end(), right.begin(), right.end());
      EmitArea(DisplayList::Kind::kFill, {left});
    }
  }

  // --- entities ---------------------------------------------------------------------------
  void Walk(const cad::dxf::Entity& entity, const Context& ctx) {
    const cad::dxf::Record& r = entity.record;
    const std::string_view type = r.type();
    const LayerInfo& layer = EffectiveLayer(r, ctx);
    if (type == "INSERT" || type == "DIMENSION") {
      // A reference on a frozen layer hides all of it; on a layer that is off, only what is
      // drawn on its layer (its entities of layer 0 and its own attributes).
      if (!layer.visible && (drawing_.FindTable("LAYER") == nullptr || IsFrozen(layer))) return;
    } else if (!Shown(layer)) {
      return;
    }
    if (r.GetInt(60, 0) == 1) return;  // invisible
    color_ = ColorOf(r, layer, ctx);
    layer_ = layer.index;
    linetype_ = LinetypeOf(r, layer, ctx);
    dashes_ = Pattern(linetype_);
    dash_scale_ =
        dashes_ ? line_scale_ * r.GetDouble(48, 1.0) * std::sqrt(std::abs(ctx.frame.Determinant()))
                : 0.0;
    const Affine2& frame = ctx.frame;

    if (type == "LINE") {
      Emit(DisplayList::Kind::kPolyline,
           {frame.Apply(P2(r.GetPoint(10))), frame.Apply(P2(r.GetPoint(11)))});
    } else if (type == "POINT") {
      Emit(DisplayList::Kind::kPoint, {frame.Apply(P2(r.GetPoint(10)))});
    } else if (type == "CIRCLE" || type == "ARC") {
      const cad::dxf::Point c = r.GetPoint(10);
      const Affine2 g = frame * cad::geom::PlanOf(cad::OcsOf(r), c.z);
      const double radius = r.GetDouble(40);
      double start = 0.0, sweep = kTwoPi;
      if (type == "ARC") {
        start = r.GetDouble(50) * kDegree;
        sweep = curves::SweepBetween(start, r.GetDouble(51) * kDegree);
        if (sweep == 0.0) sweep = kTwoPi;
      }
      EmitConic(g, {c.x, c.y}, {radius, 0}, {0, radius}, start, sweep);
    } else if (type == "ELLIPSE") {
      const cad::dxf::Point c = r.GetPoint(10);
      const cad::dxf::Point m = r.GetPoint(11);
      const double ratio = r.GetDouble(40, 1.0);
      const curves::Vec3 minor = ratio * curves::Cross(curves::Normalized(cad::ExtrusionOf(r)),
                                                       curves::Vec3{m.x, m.y, m.z});
      const double start = r.GetDouble(41, 0.0);
      double sweep = curves::SweepBetween(start, r.GetDouble(42, kTwoPi));
      if (sweep == 0.0) sweep = kTwoPi;
      EmitConic(frame, {c.x, c.y}, {m.x, m.y}, {minor.x, minor.y}, start, sweep);
    } else if (type == "LWPOLYLINE") {
      LwPolyline(r, frame);
    } else if (type == "POLYLINE") {
      Polyline(entity, frame);
    } else if (type == "SPLINE") {
      Spline(r, frame);
    } else if (type == "TEXT" || type == "ATTRIB" || (type == "ATTDEF" && ctx.depth == 0)) {
      if (type != "TEXT" && (r.GetInt(70, 0) & 1) != 0) return;  // invisible attribute
      SingleLineText(r, frame, type == "ATTDEF");
    } else if (type == "MTEXT") {
      MText(r, frame);
    } else if (type == "SOLID" || type == "TRACE" || type == "3DFACE") {
      const bool ocs = type != "3DFACE";
      const Affine2 g = ocs ? frame * cad::geom::PlanOf(cad::OcsOf(r), r.GetPoint(10).z) : frame;
      const Vec2 a = P2(r.GetPoint(10)), b = P2(r.GetPoint(11)), c = P2(r.GetPoint(12));
      const Vec2 d = P2(r.GetPoint(13, r.GetPoint(12)));
      // A solid's third and fourth corners are stored crosswise.
      std::vector<Vec2> poly = ocs ? std::vector<Vec2>{a, b, d, c} : std::vector<Vec2>{a, b, c, d};
      for (Vec2& q : poly) q = g.Apply(q);
      if (ocs)
        EmitArea(DisplayList::Kind::kFill, {poly});
      else
        Emit(DisplayList::Kind::kPolygon, poly);
    } else if (type == "HATCH") {
      Hatch(r, frame);
    } else if (type == "LEADER") {
      std::vector<Vec2> path;
      for (const cad::dxf::Point& p : r.GetPoints(10)) path.push_back(frame.Apply(P2(p)));
      Emit(DisplayList::Kind::kPolyline, path);
    } else if (type == "DIMENSION") {
      // Its picture is an anonymous block in the coordinates of the dimension's space.
      Context inner{frame, ctx.depth + 1, &layer, color_, linetype_};
      WalkBlock(r.Value(2), inner);
    } else if (type == "INSERT") {
      Insert(entity, layer, ctx);
    }
  }

  bool IsFrozen(const LayerInfo& layer) const {
    const cad::dxf::Table* table = drawing_.FindTable("LAYER");
    const cad::dxf::Record* entry = table ? table->Find(list_.layers_[layer.index]) : nullptr;
    return entry != nullptr && (entry->GetInt(70, 0) & 1) != 0;
  }

  static Vec2 P2(const cad::dxf::Point& p) { return {p.x, p.y}; }

  void LwPolyline(const cad::dxf::Record& r, const Affine2& frame) {
    const cad::LwPolylineData d = cad::ReadLwPolyline(r);
    const Affine2 g = frame * cad::geom::PlanOf(curves::Ocs(d.extrusion), d.elevation);
    const std::size_t n = d.vertices.size();
    if (n == 0) return;
    if (n == 1) {
      Emit(DisplayList::Kind::kPoint, {g.Apply(d.vertices[0])});
      return;
    }
    // Widths: the constant width (43), or per vertex (40, 41 after its 10).
    std::vector<double> w0(n, 0.0), w1(n, 0.0);
    bool wide = false;
    const double constant = r.GetDouble(43, 0.0);
    if (constant > 0) {
      std::fill(w0.begin(), w0.end(), constant);
      std::fill(w1.begin(), w1.end(), constant);
      wide = true;
    }
    std::size_t vertex = 0;
    bool seen = false;
    for (const cad::dxf::TagView tag : r.tags()) {
      if (tag.code == 10) {
        if (seen) ++vertex;
        seen = true;
      } else if (seen && vertex < n && (tag.code == 40 || tag.code == 41)) {
        const double w = ParseNumber(tag);
        (tag.code == 40 ? w0 : w1)[vertex] = w;
        if (w > 0) wide = true;
      }
    }
    if (wide) {
      WideSegments(g, d.vertices, d.bulges, w0, w1, d.closed);
      return;
    }
    std::vector<Vec2> path;
    for (std::size_t i = 0; i + 1 < n + (d.closed ? 1 : 0); ++i)
      SampleBulge(path, g, d.vertices[i], d.vertices[(i + 1) % n], d.bulges[i], i == 0);
    Emit(d.closed ? DisplayList::Kind::kPolygon : DisplayList::Kind::kPolyline, path);
  }

  void Polyline(const cad::dxf::Entity& entity, const Affine2& frame) {
    const cad::PolylineData d = cad::ReadPolyline(entity);
    if (d.is_mesh) {
      Mesh(cad::ReadMesh(entity), frame);
      return;
    }
    const std::size_t n = d.vertices.size();
    if (n == 0) return;
    if (d.is3d) {
      std::vector<Vec2> path;
      for (const curves::Vec3& v : d.vertices) path.push_back(frame.Apply({v.x, v.y}));
      Emit(d.closed ? DisplayList::Kind::kPolygon : DisplayList::Kind::kPolyline, path);
      return;
    }
    const Affine2 g = frame * cad::geom::PlanOf(curves::Ocs(d.extrusion), d.elevation);
    std::vector<Vec2> vertices;
    for (const curves::Vec3& v : d.vertices) vertices.push_back({v.x, v.y});
    if (n == 1) {
      Emit(DisplayList::Kind::kPoint, {g.Apply(vertices[0])});
      return;
    }
    // Widths of the vertices the curve runs through (not the frame of a fitted one).
    const double default0 = entity.record.GetDouble(40, 0.0);
    const double default1 = entity.record.GetDouble(41, 0.0);
    std::vector<double> w0, w1;
    bool wide = false;
    for (const cad::dxf::Record& v : entity.followers) {
      if (v.type() != "VERTEX" || (v.GetInt(70, 0) & 16) != 0) continue;
      w0.push_back(v.GetDouble(40, default0));
      w1.push_back(v.GetDouble(41, default1));
      if (w0.back() > 0 || w1.back() > 0) wide = true;
    }
    if (wide && w0.size() == n) {
      WideSegments(g, vertices, d.bulges, w0, w1, d.closed);
      return;
    }
    std::vector<Vec2> path;
    for (std::size_t i = 0; i + 1 < n + (d.closed ? 1 : 0); ++i)
      SampleBulge(path, g, vertices[i], vertices[(i + 1) % n], d.bulges[i], i == 0);
    Emit(d.closed ? DisplayList::Kind::kPolygon : DisplayList::Kind::kPolyline, path);
  }

  // A mesh as its edges seen from above: a polyface mesh face by face (a face's
  // invisible edges left out), a polygon mesh as the lines of its rows and columns.
  void Mesh(const cad::MeshData& mesh, const Affine2& frame) {
    const auto at = [&](std::size_t i) {
      const curves::Vec3& v = mesh.vertices[i];
      return frame.Apply({v.x, v.y});
    };
    std::vector<Vec2> path;
    for (const cad::MeshData::Face& face : mesh.faces) {
      const std::size_t n = face.corners.size();
      const bool all =
          std::all_of(face.visible.begin(), face.visible.end(), [](bool v) { return v; });
      path.clear();
      if (all) {
        for (const std::uint32_t c : face.corners) path.push_back(at(c));
        Emit(n > 2 ? DisplayList::Kind::kPolygon : DisplayList::Kind::kPolyline, path);
        continue;
      }
      // The visible edges as runs, starting after an invisible one.
      std::size_t first = 0;
      while (face.visible[first]) ++first;
      for (std::size_t k = 1; k <= n; ++k) {
        const std::size_t e = (first + k) % n;
        if (!face.visible[e]) {
          if (path.size() >= 2) Emit(DisplayList::Kind::kPolyline, path);
          path.clear();
          continue;
        }
        if (path.empty()) path.push_back(at(face.corners[e]));
        path.push_back(at(face.corners[(e + 1) % n]));
      }
      if (path.size() >= 2) Emit(DisplayList::Kind::kPolyline, path);
    }
    for (std::size_t r = 0; r < mesh.rows; ++r) {
      path.clear();
      for (std::size_t c = 0; c < mesh.columns; ++c) path.push_back(at(r * mesh.columns + c));
      Emit(mesh.closed_rows && mesh.columns > 2 ? DisplayList::Kind::kPolygon
                                                : DisplayList::Kind::kPolyline,
           path);
    }
    for (std::size_t c = 0; c < mesh.columns && mesh.rows > 1; ++c) {
      path.clear();
      for (std::size_t r = 0; r < mesh.rows; ++r) path.push_back(at(r * mesh.columns + c));
      Emit(mesh.closed_columns && mesh.rows > 2 ? DisplayList::Kind::kPolygon
                                                : DisplayList::Kind::kPolyline,
           path);
    }
  }

  static curves::Vec3 Mapped(const Affine2& f, curves::Vec3 p) {
    const Vec2 q = f.Apply({p.x, p.y});
    return {q.x, q.y, p.z};
  }

  void SampleSpline(std::vector<Vec2>& out, const curves::SplineData& data) {
    const curves::Spline spline(data);
    const double u0 = spline.StartParameter(), u1 = spline.EndParameter();
    const std::size_t n = std::clamp<std::size_t>(spline.SpanCount() * 16, 32, 20000);
    for (std::size_t i = 0; i <= n; ++i) {
      const curves::Vec3 p =
          spline.PointAtParameter(u0 + (u1 - u0) * static_cast<double>(i) / static_cast<double>(n));
      out.push_back({p.x, p.y});
    }
  }

  void Spline(const cad::dxf::Record& r, const Affine2& frame) {
    curves::SplineData d = cad::ReadSpline(r);
    for (curves::Vec3& p : d.control_points) p = Mapped(frame, p);
    for (curves::Vec3& p : d.fit_points) p = Mapped(frame, p);
    for (std::optional<curves::Vec3>* t : {&d.start_tangent, &d.end_tangent}) {
      if (!*t) continue;
      const Vec2 v = frame.Direction({(*t)->x, (*t)->y});
      **t = curves::Vec3{v.x, v.y, (*t)->z};
    }
    std::vector<Vec2> path;
    try {
      SampleSpline(path, d);
    } catch (const curves::CurveError&) {
      // No curve: its control polygon shows where it is.
      for (const curves::Vec3& p : d.control_points.empty() ? d.fit_points : d.control_points)
        path.push_back({p.x, p.y});
    }
    Emit(DisplayList::Kind::kPolyline, path);
  }

  // World direction and length of a unit vector of an entity's frame.
  static void Direction(const Affine2& g, double angle, double& world_angle, double& length) {
    const Vec2 d = g.Direction({std::cos(angle), std::sin(angle)});
    world_angle = std::atan2(d.y, d.x);
    length = curves::Length(d);
  }

  void SingleLineText(const cad::dxf::Record& r, const Affine2& frame, bool tag) {
    cad::TextData t = cad::ReadText(r);
    if (tag) t.text = std::string(r.Value(2));
    const Affine2 g = frame * cad::geom::PlanOf(curves::Ocs(t.extrusion), t.insertion.z);
    const curves::Vec3 ins = cad::InsertionForAlignment(t);
    DisplayList::Text text;
    text.text = PlainText(t.text);
    const Vec2 p = g.Apply({ins.x, ins.y});
    text.x = p.x;
    text.y = p.y;
    double along = 1.0;
    Direction(g, t.rotation, text.angle, along);
    double angle_up = 0.0, up = 1.0;
    Direction(g, t.rotation + basic::kPi / 2, angle_up, up);
    text.height = t.height * up;
    text.width_factor = t.width_factor * (up > 0 ? along / up : 1.0);
    text.line_spacing = 1.67 * text.height;
    EmitText(std::move(text));
  }

  // Whether text of this style runs top to bottom (STYLE flag 4).
  bool VerticalStyle(std::string_view name) const {
    const cad::dxf::Table* table = drawing_.FindTable("STYLE");
    const cad::dxf::Record* entry = table ? table->Find(name.empty() ? "STANDARD" : name) : nullptr;
    return entry != nullptr && (entry->GetInt(70, 0) & 4) != 0;
  }

  void MText(const cad::dxf::Record& r, const Affine2& frame) {
    const cad::dxf::Point p = r.GetPoint(10);
    const double h = r.GetDouble(40, 1.0);
    std::string raw;
    for (const cad::dxf::TagView& chunk : r.FindAll(3)) raw += chunk.value;
    raw += r.Value(1);
    double angle = r.GetDouble(50, 0.0) * kDegree;
    if (r.Has(11)) {
      const cad::dxf::Point dir = r.GetPoint(11);
      angle = std::atan2(dir.y, dir.x);
    }
    const int attach = static_cast<int>(std::clamp<std::int64_t>(r.GetInt(71, 1), 1, 9));
    const int col = (attach - 1) % 3, row = (attach - 1) / 3;
    const std::int64_t direction = r.GetInt(72, 1);
    DisplayList::Text text;
    text.text = PlainMText(raw);
    text.vertical = direction == 3 || (direction == 5 && VerticalStyle(r.Value(7)));
    const double width = r.GetDouble(41, 0.0);
    if (!text.vertical && width > 0 && std::isfinite(width)) {
      text.wrap_width = width;  // in the text's own units here, world below
      text.estimated_lines =
          static_cast<int>(WrapLines(text.text, width, [&](const QString& line) {
                             return kCharAdvance * h * static_cast<double>(line.size());
                           }).size());
    } else {
      text.estimated_lines = static_cast<int>(text.text.count('\n') + 1);
    }
    const auto lines = static_cast<double>(text.estimated_lines);
    double world_angle = 0.0, along = 1.0, angle_up = 0.0, up = 1.0;
    Direction(frame, angle, world_angle, along);
    Direction(frame, angle + basic::kPi / 2, angle_up, up);
    const double spacing = 1.67 * h * r.GetDouble(44, 1.0);
    const Vec2 dir{std::cos(angle), std::sin(angle)};
    Vec2 first;
    if (text.vertical) {
      // Top left of the first column: the columns span their spacing and one sign, the
      // longest column its characters.
      qsizetype longest = 1;
      for (const QString& line : text.text.split('\n')) longest = std::max(longest, line.size());
      const double across = spacing * (lines - 1) + h;
      const double down = DisplayList::kVerticalStep * h * static_cast<double>(longest);
      first = Vec2{p.x, p.y} - (0.5 * col * across) * dir + (0.5 * row * down) * curves::Perp(dir);
    } else {
      const double height = h + spacing * (lines - 1);
      // Down from the attachment point to the first baseline, in the text's own frame.
      const double down = row == 0 ? h : (row == 1 ? h - 0.5 * height : h - height);
      first = Vec2{p.x, p.y} - down * curves::Perp(dir);
    }
    const Vec2 w = frame.Apply(first);
    text.x = w.x;
    text.y = w.y;
    text.angle = world_angle;
    text.height = h * up;
    text.width_factor = up > 0 ? along / up : 1.0;
    text.line_spacing = spacing * up;
    text.wrap_width *= along;
    text.align = text.vertical ? 0 : col;
    text.anchor_row = row;
    EmitText(std::move(text));
  }

  // --- hatches ----------------------------------------------------------------------------
  class TagCursor {
   public:
    explicit TagCursor(const std::vector<cad::dxf::TagView>& tags, std::size_t at, std::size_t end)
        : tags_(tags), at_(at), end_(end) {}
    bool AtEnd() const { return at_ >= end_; }
    int Code() const { return AtEnd() ? -1 : tags_[at_].code; }
    const cad::dxf::TagView& Take(int code) {
      if (AtEnd() || tags_[at_].code != code) {
        const std::uint32_t line = AtEnd() ? 0 : tags_[at_].line;
        throw cad::dxf::ParseError("HATCH", line,
                                   "boundary data: expected group code " + std::to_string(code));
      }
      return tags_[at_++];
    }
    double Number(int code) { return ParseNumber(Take(code)); }
    std::int64_t Int(int code) { return cad::dxf::ParseInt(Take(code)); }
    bool Optional(int code, double& value) {
      if (Code() != code) return false;
      value = Number(code);
      return true;
    }

   private:
    const std::vector<cad::dxf::TagView>& tags_;
    std::size_t at_;
    std::size_t end_;
  };

  void Hatch(const cad::dxf::Record& r, const Affine2& frame) {
    const std::vector<cad::dxf::TagView> tags(r.tags().begin(), r.tags().end());
    const std::size_t end = r.OwnDataEnd();
    std::size_t start = 0;
    while (start < end && tags[start].code != 91) ++start;
    if (start >= end) return;
    const Affine2 g = frame * cad::geom::PlanOf(cad::OcsOf(r), r.GetPoint(10, {}).z);
    const bool solid = r.GetInt(70, 0) == 1;
    TagCursor c(tags, start, end);
    const std::int64_t paths = c.Int(91);
    if (paths < 0 || paths > 100000)
      throw cad::dxf::ParseError("HATCH", tags[start].line, "path count");
    std::vector<std::vector<Vec2>> rings;
    for (std::int64_t p = 0; p < paths; ++p) {
      const std::int64_t flags = c.Int(92);
      std::vector<Vec2> ring;
      if ((flags & 2) != 0) {
        const bool bulged = c.Int(72) != 0;
        c.Int(73);
        const std::int64_t n = c.Int(93);
        std::vector<Vec2> v;
        std::vector<double> b;
        for (std::int64_t i = 0; i < n; ++i) {
          const double x = c.Number(10), y = c.Number(20);
          double bulge = 0.0;
          if (bulged) c.Optional(42, bulge);
          v.push_back({x, y});
          b.push_back(bulge);
        }
        for (std::size_t i = 0; i < v.size(); ++i)
          SampleBulge(ring, g, v[i], v[(i + 1) % v.size()], b[i], i == 0);
      } else {
        const std::int64_t edges = c.Int(93);
        for (std::int64_t e = 0; e < edges; ++e) Edge(c, g, ring);
      }
      // The source boundary objects.
      if (c.Code() == 97) {
        const std::int64_t sources = c.Int(97);
        for (std::int64_t s = 0; s < sources && c.Code() == 330; ++s) c.Take(330);
      }
      rings.push_back(std::move(ring));
    }
    EmitArea(solid ? DisplayList::Kind::kFill : DisplayList::Kind::kPattern, rings);
  }

  void Edge(TagCursor& c, const Affine2& g, std::vector<Vec2>& ring) {
    const std::int64_t type = c.Int(72);
    switch (type) {
      case 1: {
        const Vec2 a{c.Number(10), c.Number(20)};
        const Vec2 b{c.Number(11), c.Number(21)};
        ring.push_back(g.Apply(a));
        ring.push_back(g.Apply(b));
        break;
      }
      case 2: {
        const Vec2 center{c.Number(10), c.Number(20)};
        const double radius = c.Number(40);
        const double a0 = c.Number(50) * kDegree, a1 = c.Number(51) * kDegree;
        const bool ccw = c.Int(73) != 0;
        double sweep = curves::SweepBetween(a0, a1);
        if (sweep == 0.0) sweep = kTwoPi;
        // A clockwise edge keeps its angles counter-clockwise in a mirrored frame.
        const Vec2 v = ccw ? Vec2{0, radius} : Vec2{0, -radius};
        SampleConic(ring, g, center, {radius, 0}, v, a0, sweep);
        break;
      }
      case 3: {
        const Vec2 center{c.Number(10), c.Number(20)};
        const Vec2 major{c.Number(11), c.Number(21)};
        const double ratio = c.Number(40);
        const double a0 = c.Number(50) * kDegree, a1 = c.Number(51) * kDegree;
        const bool ccw = c.Int(73) != 0;
        double sweep = curves::SweepBetween(a0, a1);
        if (sweep == 0.0) sweep = kTwoPi;
        const Vec2 minor = ratio * curves::Perp(major);
        SampleConic(ring, g, center, major, ccw ? minor : -minor, a0, sweep);
        break;
      }
      case 4: {
        curves::SplineData d;
        d.degree = static_cast<int>(c.Int(94));
        const bool rational = c.Int(73) != 0;
        c.Int(74);
        const std::int64_t knots = c.Int(95);
        const std::int64_t controls = c.Int(96);
        for (std::int64_t i = 0; i < knots; ++i) d.knots.push_back(c.Number(40));
        for (std::int64_t i = 0; i < controls; ++i) {
          const double x = c.Number(10), y = c.Number(20);
          const Vec2 q = g.Apply({x, y});
          d.control_points.push_back({q.x, q.y, 0.0});
          double w = 1.0;
          if (c.Optional(42, w) || rational) d.weights.push_back(w);
        }
        if (!rational) d.weights.clear();
        if (c.Code() == 97) {
          const std::int64_t fits = c.Int(97);
          for (std::int64_t i = 0; i < fits; ++i) {
            c.Number(11);
            c.Number(21);
          }
        }
        double skip = 0.0;
        if (c.Optional(12, skip)) c.Optional(22, skip);
        if (c.Optional(13, skip)) c.Optional(23, skip);
        try {
          SampleSpline(ring, d);
        } catch (const curves::CurveError&) {
          for (const curves::Vec3& p : d.control_points) ring.push_back({p.x, p.y});
        }
        break;
      }
      default:
        throw cad::dxf::ParseError("HATCH", 0, "unknown edge type " + std::to_string(type));
    }
  }

  // --- block references -------------------------------------------------------------------
  // References nested many times over (arrays of arrays, deep nesting) multiply without
  // end: the walk through them spends work units (see Options::work_budget) out of an
  // allowance per model-space entity. What a reference costs is estimated first, block by
  // block; the budget is shared so that every reference that costs less than an equal
  // share is drawn whole, and the rest is split evenly among the costly ones. What one
  // entity leaves of its allowance passes to the next.
  struct Cost {
    double work = 0.0;
    double entities = 0.0;
  };
  struct BlockCost {
    Cost cost;
    bool busy = false;
    bool done = false;
  };
  static constexpr double kItemWork = 4.0;
  static constexpr double kEntityWork = 1.0 + kItemWork + 2.0;  // an entity of two points

  // The work of the references in an entity (zero for anything else).
  Cost EstimateReferences(const cad::dxf::Entity& entity, int depth) {
    Cost cost;
    const std::string_view type = entity.type();
    if (type != "INSERT" && type != "DIMENSION") return cost;
    try {
      const cad::dxf::Record& r = entity.record;
      const cad::dxf::Block* block = drawing_.FindBlock(r.Value(2));
      if (block == nullptr) return cost;
      double cells = 1.0;
      if (type == "INSERT") {
        cells = static_cast<double>(std::clamp<std::int64_t>(r.GetInt(70, 1), 1, 1000) *
                                    std::clamp<std::int64_t>(r.GetInt(71, 1), 1, 1000));
      }
      const Cost inner = EstimateBlock(*block, depth + 1);
      cost.work = cells * (1.0 + inner.work);
      cost.entities = cells * inner.entities;
    } catch (const std::exception&) {
      // unreadable: it is left out when walked
    }
    return cost;
  }

  Cost EstimateBlock(const cad::dxf::Block& block, int depth) {
    BlockCost& known = block_costs_[&block];
    if (known.done) return known.cost;
    // A block that inserts itself is walked down to kMaxNesting: it costs whatever the
    // budget holds. Deeper than that nothing is walked.
    if (known.busy) return {1e300, 1e300};
    if (depth > kMaxNesting) return {};
    known.busy = true;
    Cost cost;
    for (const cad::dxf::Entity& e : block.entities()) {
      const Cost inner = EstimateReferences(e, depth);
      cost.work += kEntityWork * static_cast<double>(1 + e.followers.size()) + inner.work;
      cost.entities += 1.0 + inner.entities;
    }
    // The map's elements stay where they are while it grows.
    known.busy = false;
    known.done = true;
    known.cost = {std::min(cost.work, 1e300), std::min(cost.entities, 1e300)};
    return known.cost;
  }

  // Each model-space entity's share of the budget: the cheap ones get what they cost, the
  // costly ones an equal share of the rest.
  std::vector<double> Allowances(const std::vector<const cad::dxf::Entity*>& model) {
    estimates_.clear();
    for (const cad::dxf::Entity* e : model) estimates_.push_back(EstimateReferences(*e, 0));
    std::vector<std::size_t> order(model.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return estimates_[a].work < estimates_[b].work;
    });
    std::vector<double> allowance(model.size(), 0.0);
    double left = static_cast<double>(options_.work_budget);
    std::size_t sharing = model.size();
    for (const std::size_t i : order) {
      const double share = left / static_cast<double>(sharing--);
      allowance[i] = std::min(estimates_[i].work, share);
      left -= allowance[i];
    }
    return allowance;
  }

  // Whether the walk has spent its allowance; then the rest is left out.
  bool Spent() {
    if (spent_ < allowance_) return false;
    cut_ = true;
    return true;
  }

  // Whether a reference to this block may be walked at this depth: not deeper than
  // kMaxNesting. A block that is being walked already (a cycle) is noted.
  bool MayEnter(const cad::dxf::Block& block, int depth) {
    if (depth > kMaxNesting) {
      list_.left_out_.too_deep = true;
      cut_ = true;
      return false;
    }
    if (std::find(walking_.begin(), walking_.end(), &block) != walking_.end())
      cycles_.insert(std::string(block.name()));
    return true;
  }

  void Insert(const cad::dxf::Entity& entity, const LayerInfo& layer, const Context& ctx) {
    const cad::dxf::Record& r = entity.record;
    const QRgb color = color_;
    const std::string linetype = linetype_;
    for (const cad::dxf::Record& follower : entity.followers) {
      if (follower.type() != "ATTRIB") continue;
      cad::dxf::Entity attrib;
      attrib.record = follower;
      Walk(attrib, ctx);
    }
    const cad::InsertData d = cad::ReadInsert(r);
    const cad::dxf::Block* block = drawing_.FindBlock(d.name);
    if (block == nullptr || !MayEnter(*block, ctx.depth + 1)) return;
    const cad::dxf::Point base = block->begin_record().GetPoint(10, cad::dxf::Point{});
    const Affine2 placement =
        ctx.frame * cad::geom::PlanOf(curves::Ocs(d.extrusion), d.insertion.z) *
        Affine2::Translation({d.insertion.x, d.insertion.y}) * Affine2::Rotation(d.rotation);
    const Affine2 scaled = Affine2::Scale(d.sx, d.sy) * Affine2::Translation({-base.x, -base.y});
    const std::int64_t columns = std::clamp<std::int64_t>(r.GetInt(70, 1), 1, 1000);
    const std::int64_t rows = std::clamp<std::int64_t>(r.GetInt(71, 1), 1, 1000);
    const double dx = r.GetDouble(44, 0.0), dy = r.GetDouble(45, 0.0);
    for (std::int64_t row = 0; row < rows; ++row) {
      for (std::int64_t col = 0; col < columns; ++col) {
        if (Spent()) return;
        spent_ += 1.0;
        Context inner;
        inner.frame =
            placement *
            Affine2::Translation({static_cast<double>(col) * dx, static_cast<double>(row) * dy}) *
            scaled;
        inner.depth = ctx.depth + 1;
        inner.block_layer = &layer;
        inner.block_color = color;
        inner.block_linetype = linetype;
        WalkEntities(*block, inner);
      }
    }
  }

  void WalkBlock(std::string_view name, const Context& ctx) {
    const cad::dxf::Block* block = drawing_.FindBlock(name);
    if (block != nullptr && MayEnter(*block, ctx.depth)) WalkEntities(*block, ctx);
  }

  void WalkEntities(const cad::dxf::Block& block, const Context& ctx) {
    walking_.push_back(&block);
    try {
      for (const cad::dxf::Entity& e : block.entities()) {
        if (Spent()) break;
        spent_ += 1.0;
        walked_ += 1.0;
        if (e.type() == "ATTDEF") continue;  // a reference shows its attributes instead
        Walk(e, ctx);
      }
    } catch (...) {
      walking_.pop_back();
      throw;
    }
    walking_.pop_back();
  }

  // The work of what a walk through a block adds (a model-space entity's own items are
  // not counted: they are as many as the file holds).
  void Spend(std::size_t points) {
    if (!walking_.empty()) spent_ += kItemWork + static_cast<double>(points);
  }

  std::vector<Cost> estimates_;  // of each model-space entity
  std::unordered_map<const cad::dxf::Block*, BlockCost> block_costs_;
  std::vector<const cad::dxf::Block*> walking_;  // the blocks being walked, outermost first
  std::set<std::string> cycles_;
  double allowance_ = 0.0, spent_ = 0.0, walked_ = 0.0;
  bool cut_ = false;

  const cad::dxf::Drawing& drawing_;
  const DisplayList::Options& options_;
  DisplayList& list_;
  std::unordered_map<std::string, LayerInfo> layers_;
  std::unordered_map<std::string, DashPattern> patterns_;
  std::string linetype_ = "CONTINUOUS";
  const DashPattern* dashes_ = nullptr;
  double dash_scale_ = 0.0;
  double line_scale_ = 1.0;  // $LTSCALE
  QRgb color_ = 0;
  std::uint32_t layer_ = 0;
  std::uint32_t entity_ = 0;
};

DisplayList DisplayList::Build(const cad::dxf::Drawing& drawing) {
  return Build(drawing, Options{});
}

DisplayList DisplayList::Build(const cad::dxf::Drawing& drawing, const Options& options) {
  DisplayList list;
  DisplayListBuilder(drawing, options, list).Run();
  if (options.paper) {
    // On white paper what shows light on the dark screen (white, light grey, yellow) is
    // drawn black, as CAD programs plot colour 7.
    for (Item& item : list.items_) {
      if (qGray(item.color) >= 200) item.color = qRgb(0, 0, 0);
    }
  }
  list.Arrange();
  list.BuildGrid();
  return list;
}

std::optional<std::uint32_t> DisplayList::IndexOf(const cad::dxf::Entity* entity) const {
  if (entity == nullptr) return std::nullopt;
  if (!index_of_.empty()) {
    const auto it = index_of_.find(entity);
    if (it == index_of_.end()) return std::nullopt;
    return it->second;
  }
  const auto it = std::find(entities_.begin(), entities_.end(), entity);
  if (it == entities_.end()) return std::nullopt;
  return static_cast<std::uint32_t>(it - entities_.begin());
}

WorldBox DisplayList::PaintedBox(const Item& item) const {
  WorldBox box = item.box;
  if (item.kind == Kind::kText && !box.Empty()) {
    const double h = texts_[item.text].height;
    box = {box.min_x - h, box.min_y - h, box.max_x + h, box.max_y + h};
  }
  return box;
}

WorldBox DisplayList::Update(const cad::dxf::Drawing& drawing,
                             const std::vector<const cad::dxf::Entity*>& appended,
                             const std::vector<const cad::dxf::Entity*>& erased) {
  return Update(drawing, appended, erased, Options{});
}

WorldBox DisplayList::Update(const cad::dxf::Drawing& drawing,
                             const std::vector<const cad::dxf::Entity*>& appended,
                             const std::vector<const cad::dxf::Entity*>& erased,
                             const Options& options) {
  WorldBox changed;
  if (appended.empty() && erased.empty()) return changed;
  if (index_of_.empty() && !entities_.empty()) {
    index_of_.reserve(entities_.size() + appended.size());
    for (std::size_t i = 0; i < entities_.size(); ++i)
      if (entities_[i] != nullptr) index_of_.emplace(entities_[i], static_cast<std::uint32_t>(i));
  }
  // Erased: their items stay in place with no box, which no paint or pick finds.
  bool at_edge = false;  // an erased item reached the extents: they may shrink
  const auto on_edge = [&](const WorldBox& b) {
    return b.min_x <= extents_.min_x || b.min_y <= extents_.min_y || b.max_x >= extents_.max_x ||
           b.max_y >= extents_.max_y;
  };
  for (const cad::dxf::Entity* entity : erased) {
    const auto it = index_of_.find(entity);
    if (it == index_of_.end()) continue;
    const std::uint32_t e = it->second;
    index_of_.erase(it);
    entities_[e] = nullptr;
    if (e + 1 >= entity_start_.size()) continue;
    for (std::uint32_t k = entity_start_[e]; k < entity_start_[e + 1]; ++k) {
      Item& item = items_[entity_list_[k]];
      if (item.box.Empty()) continue;
      changed.Add(PaintedBox(item));
      ++dead_items_;
      at_edge = at_edge || on_edge(item.box);
      item.box = WorldBox{};
    }
  }
  if (at_edge) {
    extents_ = WorldBox{};
    for (const Item& item : items_) extents_.Add(item.box);
  }
  // Appended: walked after the others, their items kept aside from the grid.
  const auto first_entity = static_cast<std::uint32_t>(entities_.size());
  const std::size_t first_item = items_.size();
  DisplayListBuilder(drawing, options, *this).Take(appended);
  for (std::uint32_t e = first_entity; e < entities_.size(); ++e)
    index_of_.emplace(entities_[e], e);
  // The new entities' items follow one another in the order of the entities.
  entity_start_.resize(entities_.size() + 1, static_cast<std::uint32_t>(entity_list_.size()));
  std::vector<std::uint32_t> counts(entities_.size() - first_entity, 0);
  for (std::size_t i = first_item; i < items_.size(); ++i) {
    const Item& item = items_[i];
    extents_.Add(item.box);
    changed.Add(PaintedBox(item));
    entity_list_.push_back(static_cast<std::uint32_t>(i));
    loose_items_.push_back(static_cast<std::uint32_t>(i));
    ++counts[item.entity - first_entity];
  }
  for (std::uint32_t e = first_entity; e < entities_.size(); ++e)
    entity_start_[e + 1] = entity_start_[e] + counts[e - first_entity];
  stamp_.resize(items_.size(), 0);
  // Many items aside or gone: the order and the grid are made again (not the walk).
  if (loose_items_.size() > std::max<std::size_t>(4096, items_.size() / 8) ||
      dead_items_ > std::max<std::size_t>(4096, items_.size() / 4)) {
    std::erase_if(items_, [](const Item& item) { return item.box.Empty(); });
    dead_items_ = 0;
    Arrange();
    BuildGrid();
  }
  return changed;
}

}  // namespace gui
