#include "cad/entity_data.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <stdexcept>

#include "basic/angles.h"
#include "cad/dxf/errors.h"
#include "cad/dxf/record.h"
#include "cad/polyline_kind.h"

namespace cad {
namespace {

using basic::kDegree;

// Tags a new record gets after it is made: its handle, its owner and one common property
// (a colour), so that none of them moves the record's tags to a larger block. A follower
// (VERTEX, ATTRIB, SEQEND) gets the handle and the owner only.
constexpr std::size_t kRoomForAdditions = 3;
constexpr std::size_t kFollowerRoom = 2;

// Estimated advance of one character, relative to the text height (no font metrics).
constexpr double kCharAdvance = 0.8;

dxf::Tag T(int code, std::string value) {
  return dxf::Tag{code, std::move(value), 0};
}
dxf::Tag D(int code, double value) {
  return T(code, dxf::FormatDouble(value));
}
dxf::Tag I(int code, long long value) {
  return T(code, std::to_string(value));
}

// The tags of a new record, beginning with (0, type), with room for the `size` tags the
// record is made of and for the `room` it gets when it joins the drawing.
std::vector<dxf::Tag> Begin(std::string_view type, std::size_t size,
                            std::size_t room = kRoomForAdditions) {
  std::vector<dxf::Tag> tags;
  tags.reserve(size + room);
  tags.push_back(T(0, std::string(type)));
  return tags;
}

// The tags of a record made with Begin, held in a block of their own size plus the room:
// should a record be made of fewer tags than Begin was told, it gives back the rest.
dxf::Record Finish(std::vector<dxf::Tag> tags, std::size_t room = kRoomForAdditions) {
  if (tags.capacity() > tags.size() + room) {
    std::vector<dxf::Tag> exact;
    exact.reserve(tags.size() + room);
    std::move(tags.begin(), tags.end(), std::back_inserter(exact));
    tags = std::move(exact);
  }
  return dxf::Record(std::move(tags));
}

void AddPoint(std::vector<dxf::Tag>& tags, int x_code, Vec3 p) {
  tags.push_back(D(x_code, p.x));
  tags.push_back(D(x_code + 10, p.y));
  tags.push_back(D(x_code + 20, p.z));
}

std::string Context(const dxf::Record& record) {
  std::string where(record.type());
  if (!record.handle().empty()) {
    where += ", handle ";
    where += record.handle();
  }
  return where;
}

// Calls f(tag) for every tag of the own data outside application groups.
template <class F>
void ForEachOwnTag(const dxf::Record& record, F&& f) {
  const std::size_t end = record.OwnDataEnd();
  bool in_group = false;
  auto it = record.tags().begin();
  for (std::size_t i = 1; i < end; ++i) {
    ++it;
    const dxf::TagView tag = *it;
    if (tag.code == 102) {
      in_group = !tag.value.empty() && tag.value[0] == '{';
      continue;
    }
    if (!in_group) f(tag);
  }
}

std::size_t CodePoints(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80) continue;
    // %%c, %%d, %%p and %%nnn stand for one character.
    if (c == '%' && i + 2 < text.size() && text[i + 1] == '%') {
      i += 2;
      while (i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
             std::isdigit(static_cast<unsigned char>(text[i]))) {
        ++i;
      }
    }
    ++n;
  }
  return n;
}

}  // namespace

std::string Num(double value) {
  return dxf::FormatDouble(value);
}

Vec3 ExtrusionOf(const dxf::Record& record) {
  if (!record.Has(210)) return {0, 0, 1};
  const dxf::Point p = record.GetPoint(210, dxf::Point{0, 0, 1});
  const Vec3 v = curves::ToVec3(p);
  if (!curves::IsFinite(v) || (v.x == 0 && v.y == 0 && v.z == 0)) return {0, 0, 1};
  return v;
}

curves::Ocs OcsOf(const dxf::Record& record) {
  return curves::Ocs(ExtrusionOf(record));
}

LwPolylineData ReadLwPolyline(const dxf::Record& record) {
  LwPolylineData data;
  const std::string context = Context(record);
  bool have_y = true;
  std::uint32_t x_line = 0;  // where the vertex waiting for its y began
  ForEachOwnTag(record, [&](const dxf::TagView& tag) {
    switch (tag.code) {
      case 10:
        if (!have_y) throw dxf::ParseError("", x_line, context + ": vertex without a y coordinate");
        x_line = tag.line;
        data.vertices.push_back({dxf::ParseDouble(tag, context), 0.0});
        data.bulges.push_back(0.0);
        have_y = false;
        break;
      case 20:
        if (data.vertices.empty() || have_y) {
          throw dxf::ParseError("", tag.line, context + ": y coordinate without a vertex");
        }
        data.vertices.back().y = dxf::ParseDouble(tag, context);
        have_y = true;
        break;
      case 42:
        if (!data.vertices.empty()) data.bulges.back() = dxf::ParseDouble(tag, context);
        break;
      case 70:
        data.closed = (dxf::ParseInt(tag, context) & 1) != 0;
        break;
      case 38:
        data.elevation = dxf::ParseDouble(tag, context);
        break;
      default:
        break;
    }
  });
  if (!have_y) {
    throw dxf::ParseError("", x_line, context + ": vertex without a y coordinate");
  }
  data.extrusion = ExtrusionOf(record);
  return data;
}

PolylineData ReadPolyline(const dxf::Entity& entity) {
  PolylineData data;
  const dxf::Record& head = entity.record;
  const std::int64_t flags = head.GetInt(70, 0);
  data.closed = (flags & 1) != 0;
  const PolylineKind kind = PolylineKindOf(flags);
  data.is3d = kind == PolylineKind::k3d;
  data.is_mesh = IsMesh(kind);
  data.elevation = head.GetPoint(10, dxf::Point{}).z;
  data.extrusion = ExtrusionOf(head);
  if (data.is_mesh) return data;
  for (const dxf::Record& v : entity.followers) {
    if (v.type() != "VERTEX") continue;
    const std::int64_t vf = v.GetInt(70, 0);
    if ((vf & 16) != 0) continue;  // frame of a spline fit: the curve does not pass there
    if ((vf & (64 | 128)) != 0 && (vf & 32) == 0) continue;
    const dxf::Point p = v.GetPoint(10);
    data.vertices.push_back({p.x, p.y, data.is3d ? p.z : data.elevation});
    data.bulges.push_back(data.is3d ? 0.0 : v.GetDouble(42, 0.0));
  }
  return data;
}

MeshData ReadMesh(const dxf::Entity& entity) {
  MeshData mesh;
  const dxf::Record& head = entity.record;
  const std::int64_t flags = head.GetInt(70, 0);
  if ((flags & 64) != 0) {
    std::vector<const dxf::Record*> faces;
    for (const dxf::Record& v : entity.followers) {
      if (v.type() != "VERTEX") continue;
      const std::int64_t vf = v.GetInt(70, 0);
      if ((vf & 64) != 0) {
        const dxf::Point p = v.GetPoint(10);
        mesh.vertices.push_back(curves::ToVec3(p));
      } else if ((vf & 128) != 0) {
        faces.push_back(&v);
      }
    }
    for (const dxf::Record* f : faces) {
      MeshData::Face face;
      for (int code = 71; code <= 74; ++code) {
        const std::int64_t index = f->GetInt(code, 0);
        if (index == 0) continue;  // fewer than four corners
        const std::int64_t at = std::abs(index) - 1;
        if (at >= static_cast<std::int64_t>(mesh.vertices.size()))
          throw dxf::ParseError("", f->line(),
                                Context(*f) + ": face vertex " + std::to_string(index) + " of " +
                                    std::to_string(mesh.vertices.size()));
        face.corners.push_back(static_cast<std::uint32_t>(at));
        face.visible.push_back(index > 0);
      }
      if (face.corners.size() >= 2) mesh.faces.push_back(std::move(face));
    }
    return mesh;
  }
  if ((flags & 16) == 0) return mesh;
  // A polygon mesh: its control net, or the surface fitted to it (vertex flag 8) when the
  // fitted vertices are all there.
  std::vector<Vec3> net, fitted;
  for (const dxf::Record& v : entity.followers) {
    if (v.type() != "VERTEX") continue;
    const dxf::Point p = v.GetPoint(10);
    ((v.GetInt(70, 0) & 8) != 0 ? fitted : net).push_back(curves::ToVec3(p));
  }
  const auto count = [&](int code) {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(head.GetInt(code, 0), 0, 1 << 20));
  };
  const std::size_t m = count(71), n = count(72), fm = count(73), fn = count(74);
  if (!fitted.empty() && fm * fn == fitted.size() && fm >= 2 && fn >= 2) {
    mesh.vertices = std::move(fitted);
    mesh.rows = fm;
    mesh.columns = fn;
  } else if (m * n == net.size() && m >= 1 && n >= 1) {
    mesh.vertices = std::move(net);
    mesh.rows = m;
    mesh.columns = n;
  } else {
    throw dxf::ParseError("", head.line(),
                          Context(head) + ": a polygon mesh of " + std::to_string(m) + " x " +
                              std::to_string(n) + " with " + std::to_string(net.size()) +
                              " vertices");
  }
  mesh.closed_columns = (flags & 1) != 0;
  mesh.closed_rows = (flags & 32) != 0;
  return mesh;
}

curves::SplineData ReadSpline(const dxf::Record& record, bool* closed) {
  curves::SplineData data;
  const std::string context = Context(record);
  if (closed) *closed = (record.GetInt(70, 0) & 1) != 0;
  data.degree = static_cast<int>(record.GetInt(71, 3));
  const bool rational = (record.GetInt(70, 0) & 4) != 0;
  for (const dxf::TagView& t : record.FindAll(40)) data.knots.push_back(dxf::ParseDouble(t, context));
  if (rational) {
    for (const dxf::TagView& t : record.FindAll(41)) {
      data.weights.push_back(dxf::ParseDouble(t, context));
    }
  }
  for (const dxf::Point& p : record.GetPoints(10)) data.control_points.push_back(curves::ToVec3(p));
  for (const dxf::Point& p : record.GetPoints(11)) data.fit_points.push_back(curves::ToVec3(p));
  if (record.Has(12)) {
    const dxf::Point t = record.GetPoint(12);
    data.start_tangent = curves::ToVec3(t);
  }
  if (record.Has(13)) {
    const dxf::Point t = record.GetPoint(13);
    data.end_tangent = curves::ToVec3(t);
  }
  return data;
}

TextData ReadText(const dxf::Record& record) {
  TextData t;
  const bool attribute = record.type() == "ATTRIB" || record.type() == "ATTDEF";
  t.text = std::string(record.Value(1));
  const dxf::Point ins = record.GetPoint(10, dxf::Point{});
  t.insertion = curves::ToVec3(ins);
  t.has_alignment_point = record.Has(11);
  const dxf::Point al = record.GetPoint(11, ins);
  t.alignment = curves::ToVec3(al);
  t.height = record.GetDouble(40, 1.0);
  t.rotation = record.GetDouble(50, 0.0) * kDegree;
  t.width_factor = record.GetDouble(41, 1.0);
  t.halign = static_cast<int>(record.GetInt(72, 0));
  t.valign = static_cast<int>(record.GetInt(attribute ? 74 : 73, 0));
  t.extrusion = ExtrusionOf(record);
  return t;
}

InsertData ReadInsert(const dxf::Record& record) {
  InsertData d;
  d.name = std::string(record.Value(2));
  const dxf::Point p = record.GetPoint(10, dxf::Point{});
  d.insertion = curves::ToVec3(p);
  d.sx = record.GetDouble(41, 1.0);
  d.sy = record.GetDouble(42, 1.0);
  d.sz = record.GetDouble(43, 1.0);
  d.rotation = record.GetDouble(50, 0.0) * kDegree;
  d.extrusion = ExtrusionOf(record);
  return d;
}

int AlignmentOf(int halign, int valign) {
  if (valign <= 0 || valign > 3 || halign > 2 || halign < 0) {
    return std::clamp(halign, 0, 5);  // left, center, right, aligned, middle, fit
  }
  // valign 3 top -> 6.., 2 middle -> 9.., 1 bottom -> 12..
  const int row = valign == 3 ? 6 : (valign == 2 ? 9 : 12);
  return row + halign;
}

void SplitAlignment(int alignment, int& halign, int& valign) {
  if (alignment <= 5) {
    halign = std::max(alignment, 0);
    valign = 0;
    return;
  }
  halign = (alignment - 6) % 3;
  const int row = (alignment - 6) / 3;
  valign = row == 0 ? 3 : (row == 1 ? 2 : 1);
}

namespace {

double EstimatedWidth(const TextData& t) {
  return static_cast<double>(CodePoints(t.text)) * kCharAdvance * t.height *
         std::abs(t.width_factor);
}

// Offset of the alignment point from the left end of the base line, along and across.
Vec2 AnchorOffset(const TextData& t, double width) {
  double along = 0.0;
  switch (t.halign) {
    case 1:
    case 4:
      along = width / 2;
      break;
    case 2:
      along = width;
      break;
    default:
      break;
  }
  double across = 0.0;
  if (t.halign == 4) {
    across = t.height / 2;
  } else if (t.valign == 2) {
    across = t.height / 2;
  } else if (t.valign == 3) {
    across = t.height;
  }
  return {along, across};
}

}  // namespace

Vec3 InsertionForAlignment(const TextData& t) {
  if ((t.halign == 0 && t.valign == 0) || t.halign == 3 || t.halign == 5) return t.insertion;
  const Vec2 off = AnchorOffset(t, EstimatedWidth(t));
  const double c = std::cos(t.rotation), s = std::sin(t.rotation);
  return {t.alignment.x - (off.x * c - off.y * s), t.alignment.y - (off.x * s + off.y * c),
          t.alignment.z};
}

std::vector<Vec2> TextBox(const TextData& t) {
  Vec2 start{t.insertion.x, t.insertion.y};
  double angle = t.rotation;
  double width = EstimatedWidth(t);
  if ((t.halign == 3 || t.halign == 5) && t.has_alignment_point) {
    const Vec2 end{t.alignment.x, t.alignment.y};
    const Vec2 d = end - start;
    if (curves::Length(d) > 0) {
      width = curves::Length(d);
      angle = std::atan2(d.y, d.x);
    }
  } else if (!(t.halign == 0 && t.valign == 0)) {
    const Vec3 s = InsertionForAlignment(t);
    start = {s.x, s.y};
  }
  const Vec2 along{std::cos(angle), std::sin(angle)};
  const Vec2 up{-along.y, along.x};
  return {start, start + width * along, start + width * along + t.height * up,
          start + t.height * up};
}

RecordStyle StyleOf(const dxf::Drawing& drawing, std::string layer) {
  RecordStyle s;
  s.version = drawing.version_number();
  s.markers = drawing.has_subclass_markers();
  s.layer = std::move(layer);
  return s;
}

// Subclass markers a record of the style has, for counting its tags: 1 with markers, else 0.
std::size_t Markers(const RecordStyle& style) {
  return style.markers ? 1 : 0;
}

dxf::Entity MakePolyline(const RecordStyle& style, std::span<const double> xy) {
  dxf::Entity e;
  const std::size_t m = Markers(style);
  const std::size_t n = xy.size() / 2;
  if (style.version >= 1014) {
    std::vector<dxf::Tag> tags = Begin("LWPOLYLINE", 7 + 2 * n);
    tags.push_back(T(100, "AcDbEntity"));
    tags.push_back(T(8, style.layer));
    tags.push_back(T(100, "AcDbPolyline"));
    tags.push_back(I(90, static_cast<long long>(n)));
    tags.push_back(I(70, 0));
    tags.push_back(D(43, 0.0));
    for (std::size_t i = 0; i < n; ++i) {
      tags.push_back(D(10, xy[2 * i]));
      tags.push_back(D(20, xy[2 * i + 1]));
    }
    e.record = Finish(std::move(tags));
    return e;
  }
  std::vector<dxf::Tag> head = Begin("POLYLINE", 7 + 2 * m);
  if (style.markers) head.push_back(T(100, "AcDbEntity"));
  head.push_back(T(8, style.layer));
  if (style.markers) head.push_back(T(100, "AcDb2dPolyline"));
  head.push_back(I(66, 1));
  AddPoint(head, 10, {0, 0, 0});
  head.push_back(I(70, 0));
  e.record = Finish(std::move(head));
  e.followers.reserve(n + 1);
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<dxf::Tag> v = Begin("VERTEX", 6 + 3 * m, kFollowerRoom);
    if (style.markers) v.push_back(T(100, "AcDbEntity"));
    v.push_back(T(8, style.layer));
    if (style.markers) {
      v.push_back(T(100, "AcDbVertex"));
      v.push_back(T(100, "AcDb2dVertex"));
    }
    AddPoint(v, 10, {xy[2 * i], xy[2 * i + 1], 0.0});
    v.push_back(I(70, 0));
    e.followers.push_back(Finish(std::move(v), kFollowerRoom));
  }
  std::vector<dxf::Tag> end = Begin("SEQEND", 2 + m, kFollowerRoom);
  if (style.markers) end.push_back(T(100, "AcDbEntity"));
  end.push_back(T(8, style.layer));
  e.followers.push_back(Finish(std::move(end), kFollowerRoom));
  return e;
}

dxf::Entity MakeLine(const RecordStyle& style, Vec3 start, Vec3 end) {
  std::vector<dxf::Tag> tags = Begin("LINE", 8 + 2 * Markers(style));
  if (style.markers) tags.push_back(T(100, "AcDbEntity"));
  tags.push_back(T(8, style.layer));
  if (style.markers) tags.push_back(T(100, "AcDbLine"));
  AddPoint(tags, 10, start);
  AddPoint(tags, 11, end);
  dxf::Entity e;
  e.record = Finish(std::move(tags));
  return e;
}

dxf::Entity MakeCircle(const RecordStyle& style, Vec3 center, double radius) {
  std::vector<dxf::Tag> tags = Begin("CIRCLE", 6 + 2 * Markers(style));
  if (style.markers) tags.push_back(T(100, "AcDbEntity"));
  tags.push_back(T(8, style.layer));
  if (style.markers) tags.push_back(T(100, "AcDbCircle"));
  AddPoint(tags, 10, center);
  tags.push_back(D(40, radius));
  dxf::Entity e;
  e.record = Finish(std::move(tags));
  return e;
}

dxf::Entity MakeText(const RecordStyle& style, std::string_view text, Vec3 insertion,
                     double height) {
  std::vector<dxf::Tag> tags = Begin("TEXT", 7 + 3 * Markers(style));
  if (style.markers) tags.push_back(T(100, "AcDbEntity"));
  tags.push_back(T(8, style.layer));
  if (style.markers) tags.push_back(T(100, "AcDbText"));
  AddPoint(tags, 10, insertion);
  tags.push_back(D(40, height));
  tags.push_back(T(1, std::string(text)));
  if (style.markers) tags.push_back(T(100, "AcDbText"));
  dxf::Entity e;
  e.record = Finish(std::move(tags));
  return e;
}

dxf::Entity MakeInsert(const RecordStyle& style, const dxf::Block& block, Vec3 insertion, double sx,
                       double sy, double sz, double rotation) {
  const dxf::Point base = block.begin_record().GetPoint(10, dxf::Point{});
  const double c = std::cos(rotation), s = std::sin(rotation);
  auto place = [&](Vec3 p) {
    const double x = (p.x - base.x) * sx, y = (p.y - base.y) * sy;
    return Vec3{insertion.x + x * c - y * s, insertion.y + x * s + y * c,
                insertion.z + (p.z - base.z) * sz};
  };

  std::vector<dxf::Record> attribs;
  for (const dxf::Entity& def : block.entities()) {
    if (def.type() != "ATTDEF") continue;
    const dxf::Record& r = def.record;
    if ((r.GetInt(70, 0) & 2) != 0) continue;  // constant: shown by the block itself
    const TextData t = ReadText(r);
    std::string layer(r.Value(8, "0"));
    if (layer == "0") layer = style.layer;
    const std::optional<dxf::TagView> color = r.Find(62);
    const std::optional<dxf::TagView> font = r.Find(7);
    const double rot = (t.rotation + rotation) / kDegree;
    const double wf = sy != 0 ? t.width_factor * std::abs(sx / sy) : t.width_factor;
    const std::size_t size = 9 + 3 * Markers(style) + (color ? 1 : 0) + (rot != 0.0 ? 1 : 0) +
                             (wf != 1.0 ? 1 : 0) + (font ? 1 : 0) + (t.halign != 0 ? 1 : 0) +
                             (t.has_alignment_point ? 3 : 0) + (t.valign != 0 ? 1 : 0);
    std::vector<dxf::Tag> a = Begin("ATTRIB", size, kFollowerRoom);
    if (style.markers) a.push_back(T(100, "AcDbEntity"));
    a.push_back(T(8, layer));
    if (color) a.push_back(color->ToTag());
    if (style.markers) a.push_back(T(100, "AcDbText"));
    AddPoint(a, 10, place(t.insertion));
    a.push_back(D(40, t.height * std::abs(sy)));
    a.push_back(T(1, t.text));
    if (rot != 0.0) a.push_back(D(50, rot));
    if (wf != 1.0) a.push_back(D(41, wf));
    if (font) a.push_back(font->ToTag());
    if (t.halign != 0) a.push_back(I(72, t.halign));
    if (t.has_alignment_point) AddPoint(a, 11, place(t.alignment));
    if (style.markers) a.push_back(T(100, "AcDbAttribute"));
    a.push_back(T(2, std::string(r.Value(2))));
    a.push_back(I(70, r.GetInt(70, 0) & ~std::int64_t{2}));
    if (t.valign != 0) a.push_back(I(74, t.valign));
    attribs.push_back(Finish(std::move(a), kFollowerRoom));
  }

  const std::size_t size = 6 + 2 * Markers(style) + (attribs.empty() ? 0 : 1) +
                           (sx != 1.0 ? 1 : 0) + (sy != 1.0 ? 1 : 0) + (sz != 1.0 ? 1 : 0) +
                           (rotation != 0.0 ? 1 : 0);
  std::vector<dxf::Tag> tags = Begin("INSERT", size);
  if (style.markers) tags.push_back(T(100, "AcDbEntity"));
  tags.push_back(T(8, style.layer));
  if (style.markers) tags.push_back(T(100, "AcDbBlockReference"));
  if (!attribs.empty()) tags.push_back(I(66, 1));
  tags.push_back(T(2, std::string(block.name())));
  AddPoint(tags, 10, insertion);
  if (sx != 1.0) tags.push_back(D(41, sx));
  if (sy != 1.0) tags.push_back(D(42, sy));
  if (sz != 1.0) tags.push_back(D(43, sz));
  if (rotation != 0.0) tags.push_back(D(50, rotation / kDegree));
  dxf::Entity e;
  e.record = Finish(std::move(tags));
  if (!attribs.empty()) {
    e.followers = std::move(attribs);
    std::vector<dxf::Tag> end = Begin("SEQEND", 2 + Markers(style), kFollowerRoom);
    if (style.markers) end.push_back(T(100, "AcDbEntity"));
    end.push_back(T(8, style.layer));
    e.followers.push_back(Finish(std::move(end), kFollowerRoom));
  }
  return e;
}

void SetInSubclass(dxf::Record& record, int code, std::string value, std::string_view subclass,
                   int occurrence) {
  const std::vector<dxf::TagView> tags(record.tags().begin(), record.tags().end());
  const std::size_t end = record.OwnDataEnd();
  std::size_t region_begin = 0;
  std::size_t region_end = end;
  bool any_marker = false;
  int seen = -1;
  for (std::size_t i = 1; i < end; ++i) {
    if (tags[i].code != 100) continue;
    any_marker = true;
    if (seen == occurrence && region_begin != 0) {
      region_end = i;
      break;
    }
    if (tags[i].value == subclass && ++seen == occurrence) region_begin = i;
  }
  if (!any_marker) {
    region_begin = 0;
    region_end = end;
  } else if (region_begin == 0) {
    throw std::invalid_argument("record " + std::string(record.type()) + " has no subclass " +
                                std::string(subclass));
  }
  bool in_group = false;
  for (std::size_t i = region_begin + 1; i < region_end; ++i) {
    if (tags[i].code == 102) {
      in_group = !tags[i].value.empty() && tags[i].value[0] == '{';
      continue;
    }
    if (!in_group && tags[i].code == code) {
      record.ReplaceAt(i, value);
      return;
    }
  }
  record.Insert(region_end, dxf::Tag{code, std::move(value), 0});
}

void SetPointInSubclass(dxf::Record& record, int x_code, Vec3 p, std::string_view subclass,
                        int occurrence) {
  SetInSubclass(record, x_code, Num(p.x), subclass, occurrence);
  SetInSubclass(record, x_code + 10, Num(p.y), subclass, occurrence);
  SetInSubclass(record, x_code + 20, Num(p.z), subclass, occurrence);
}

}  // namespace cad
