// Loading a block definition from a drawing file: the file's model space becomes a block of
// the document, in the form the document's version needs.

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "basic/text.h"
#include "cad/dxf/record.h"
#include "cad/entity_data.h"
#include "cad/objects.h"
#include "cad/polyline_kind.h"

namespace cad {
namespace {

dxf::Tag T(int code, std::string value) {
  return dxf::Tag{code, std::move(value), 0};
}

bool IsPointerCode(int code) {
  return code == 5 || code == 105 || (code >= 330 && code <= 369) || (code >= 390 && code <= 399) ||
         code == 480 || code == 481;
}

bool In(std::string_view type, std::initializer_list<std::string_view> types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// The tags of a record without handles, owners, pointers, application groups, embedded
// objects and extended data (which would point at things this drawing does not have), and
// without subclass markers when keep_markers is false.
std::vector<dxf::Tag> CleanTags(const dxf::Record& record, bool keep_markers) {
  std::vector<dxf::Tag> out;
  const std::vector<dxf::TagView> tags(record.tags().begin(), record.tags().end());
  const std::size_t end = record.OwnDataEnd();
  out.push_back(dxf::Tag{tags[0].code, std::string(tags[0].value), 0});
  bool in_group = false;
  for (std::size_t i = 1; i < end; ++i) {
    const dxf::TagView& t = tags[i];
    if (t.code == 102) {
      in_group = !t.value.empty() && t.value[0] == '{';
      continue;
    }
    if (in_group || IsPointerCode(t.code)) continue;
    if (t.code == 100 && !keep_markers) continue;
    out.push_back(dxf::Tag{t.code, std::string(t.value), 0});
  }
  return out;
}

bool IsCommonCode(int code) {
  return code == 8 || code == 6 || code == 62 || code == 67 || code == 370 || code == 48 ||
         code == 60 || code == 420 || code == 440;
}

// Subclass markers for a record written without them (a file before R13): the common
// entity data under AcDbEntity, the rest under the type's subclasses. Nothing for a type
// this host has no layout for.
std::optional<std::vector<dxf::Tag>> AddMarkers(const std::vector<dxf::Tag>& tags,
                                                std::int64_t polyline_flags) {
  const std::string type = tags[0].value;
  std::vector<dxf::Tag> common, rest;
  for (std::size_t i = 1; i < tags.size(); ++i) {
    (IsCommonCode(tags[i].code) ? common : rest).push_back(tags[i]);
  }
  std::vector<dxf::Tag> out{tags[0], T(100, "AcDbEntity")};
  out.insert(out.end(), common.begin(), common.end());
  auto split = [&](std::string_view first, std::string_view second,
                   std::initializer_list<int> second_codes) {
    out.push_back(T(100, std::string(first)));
    std::vector<dxf::Tag> tail;
    for (const dxf::Tag& t : rest) {
      if (std::find(second_codes.begin(), second_codes.end(), t.code) != second_codes.end()) {
        tail.push_back(t);
      } else {
        out.push_back(t);
      }
    }
    out.push_back(T(100, std::string(second)));
    out.insert(out.end(), tail.begin(), tail.end());
  };
  auto single = [&](std::string_view subclass) {
    out.push_back(T(100, std::string(subclass)));
    out.insert(out.end(), rest.begin(), rest.end());
  };
  if (type == "LINE") {
    single("AcDbLine");
  } else if (type == "POINT") {
    single("AcDbPoint");
  } else if (type == "CIRCLE") {
    single("AcDbCircle");
  } else if (type == "ARC") {
    split("AcDbCircle", "AcDbArc", {50, 51});
  } else if (type == "SOLID" || type == "TRACE") {
    single("AcDbTrace");
  } else if (type == "3DFACE") {
    single("AcDbFace");
  } else if (type == "TEXT") {
    split("AcDbText", "AcDbText", {73});
  } else if (type == "ATTDEF") {
    split("AcDbText", "AcDbAttributeDefinition", {3, 2, 70, 73, 74});
  } else if (type == "ATTRIB") {
    split("AcDbText", "AcDbAttribute", {2, 70, 73, 74});
  } else if (type == "INSERT") {
    single("AcDbBlockReference");
  } else if (type == "POLYLINE") {
    single(ObjectNameOf(PolylineKindOf(polyline_flags)));
  } else if (type == "VERTEX") {
    std::int64_t flags = 0;
    for (const dxf::Tag& t : rest) {
      if (t.code == 70) flags = dxf::ParseInt(t, "VERTEX");
    }
    out.push_back(T(100, "AcDbVertex"));
    single((flags & 32)    ? "AcDb3dPolylineVertex"
           : (flags & 64)  ? "AcDbPolygonMeshVertex"
           : (flags & 128) ? "AcDbPolyFaceMeshVertex"
                           : "AcDb2dVertex");
  } else if (type == "SEQEND") {
    out.insert(out.end(), rest.begin(), rest.end());
  } else {
    return std::nullopt;
  }
  return out;
}

class Importer {
 public:
  Importer(DocumentCore& core, dxf::Drawing& source)
      : core_(core),
        target_(core.drawing()),
        source_(source),
        markers_(target_.has_subclass_markers()),
        source_markers_(source.has_subclass_markers()),
        version_(target_.version_number()) {}

  dxf::Block& Run(std::string_view name) {
    const dxf::Point base = ParsePoint(source_.FindHeaderVariable("$INSBASE"));
    dxf::Block& block = target_.AddBlock(name, base);
    for (dxf::Entity* e : source_.ModelSpace()) Copy(*e, block, 0);
    return block;
  }

 private:
  static dxf::Point ParsePoint(const dxf::HeaderVariable* var) {
    dxf::Point p;
    if (!var) return p;
    for (const dxf::Tag& t : var->values) {
      if (t.code == 10) p.x = dxf::ParseDouble(t, "$INSBASE");
      if (t.code == 20) p.y = dxf::ParseDouble(t, "$INSBASE");
      if (t.code == 30) p.z = dxf::ParseDouble(t, "$INSBASE");
    }
    return p;
  }

  bool Supported(std::string_view type) const {
    if (version_ < 1012) {
      return In(type, {"LINE", "POINT", "CIRCLE", "ARC", "TRACE", "SOLID", "TEXT", "SHAPE",
                       "INSERT", "ATTDEF", "POLYLINE", "3DFACE", "DIMENSION", "LWPOLYLINE"});
    }
    if (!source_markers_) {
      return In(type, {"LINE", "POINT", "CIRCLE", "ARC", "TRACE", "SOLID", "TEXT", "INSERT",
                       "ATTDEF", "POLYLINE", "3DFACE"});
    }
    return In(type, {"LINE", "POINT", "CIRCLE", "ARC", "ELLIPSE", "LWPOLYLINE", "POLYLINE",
                     "SPLINE", "TEXT", "MTEXT", "ATTDEF", "INSERT", "SOLID", "TRACE", "3DFACE",
                     "HATCH", "LEADER", "DIMENSION"});
  }

  // One record brought into the target's form; nothing when it cannot be.
  std::optional<dxf::Record> Convert(const dxf::Record& record, std::int64_t polyline_flags) {
    std::vector<dxf::Tag> tags = CleanTags(record, markers_);
    if (markers_ && !source_markers_) {
      auto marked = AddMarkers(tags, polyline_flags);
      if (!marked) return std::nullopt;
      tags = std::move(*marked);
    }
    std::vector<dxf::Tag> out;
    out.reserve(tags.size());
    for (dxf::Tag& t : tags) {
      if (t.code == 8) {
        t.value = Layer(t.value);
      } else if (t.code == 6) {
        const std::optional<std::string> lt = Linetype(t.value);
        if (!lt) continue;
        t.value = *lt;
      } else if (t.code == 7 && !In(record.type(), {"DIMENSION"})) {
        const std::optional<std::string> st = Style(t.value);
        if (!st) continue;
        t.value = *st;
      } else if (t.code == 3 && record.type() == "DIMENSION") {
        if (!target_.FindTableEntry("DIMSTYLE", t.value)) continue;
      } else if (t.code == 97 && record.type() == "HATCH") {
        t.value = "0";  // the boundary's source objects are not copied
      } else if (t.code == 71 && record.type() == "HATCH") {
        t.value = "0";
      }
      out.push_back(std::move(t));
    }
    return dxf::Record(std::move(out));
  }

  void Copy(const dxf::Entity& entity, dxf::Block& into, int depth) {
    const std::string_view type = entity.type();
    if (!Supported(type)) return;
    dxf::Entity copy;
    if (type == "LWPOLYLINE" && version_ < 1014) {
      copy = Downgrade(ReadLwPolyline(entity.record), entity.record);
    } else {
      const std::int64_t flags = type == "POLYLINE" ? entity.record.GetInt(70, 0) : 0;
      auto head = Convert(entity.record, flags);
      if (!head) return;
      copy.record = std::move(*head);
      for (const dxf::Record& f : entity.followers) {
        auto follower = Convert(f, flags);
        if (!follower) return;
        copy.followers.push_back(std::move(*follower));
      }
    }
    if (type == "INSERT" || type == "DIMENSION") {
      const std::optional<std::string> name = Block(std::string(entity.record.Value(2)), depth);
      if (!name) return;
      copy.record.Set(2, *name);
    }
    target_.AppendEntity(into.entities(), std::move(copy));
  }

  dxf::Entity Downgrade(const LwPolylineData& d, const dxf::Record& source) {
    std::vector<double> xy;
    for (const Vec2& v : d.vertices) {
      xy.push_back(v.x);
      xy.push_back(v.y);
    }
    RecordStyle style = StyleOf(target_, Layer(std::string(source.Value(8, "0"))));
    style.version = std::min(version_, 1013);
    dxf::Entity e = MakePolyline(style, xy);
    if (d.closed) e.record.Set(70, "1");
    if (d.elevation != 0.0) e.record.Set(30, Num(d.elevation));
    if (d.extrusion.x != 0 || d.extrusion.y != 0 || d.extrusion.z != 1) {
      e.record.SetPoint(210, {d.extrusion.x, d.extrusion.y, d.extrusion.z});
    }
    for (std::size_t i = 0; i < d.bulges.size() && i < e.followers.size(); ++i) {
      if (d.bulges[i] != 0.0) e.followers[i].Set(42, Num(d.bulges[i]));
    }
    if (const auto color = source.Find(62)) e.record.Set(62, std::string(color->value));
    return e;
  }

  // The target's block for a source block name, copied on first use.
  std::optional<std::string> Block(const std::string& name, int depth) {
    const std::string key = basic::UCase(name);
    if (auto it = block_names_.find(key); it != block_names_.end()) return it->second;
    dxf::Block* source_block = source_.FindBlock(name);
    const bool anonymous = !name.empty() && name[0] == '*';
    if (!anonymous) {
      if (const dxf::Block* existing = target_.FindBlock(name)) {
        return block_names_[key] = std::string(existing->name());  // the document's wins
      }
    }
    if (!source_block || depth >= kMaxBlockNesting) return std::nullopt;
    std::string target_name = name;
    if (anonymous) {
      // Anonymous blocks are numbered per drawing: take the next free number.
      const std::string prefix = name.substr(0, 2);
      for (int n = 1; target_.FindBlock(target_name = prefix + std::to_string(n)); ++n) {
      }
    }
    block_names_[key] = target_name;
    dxf::Block& block =
        target_.AddBlock(target_name, source_block->begin_record().GetPoint(10, dxf::Point{}));
    if (anonymous) block.begin_record().Set(70, "1");
    for (const dxf::Entity& e : source_block->entities()) Copy(e, block, depth + 1);
    return target_name;
  }

  std::string Layer(const std::string& name) {
    if (const dxf::Record* r = FindLayer(core_, name)) return std::string(r->Value(2));
    dxf::Record& layer = AddLayer(core_, name);
    if (const dxf::Record* src = source_.FindTableEntry("LAYER", name)) {
      auto set = [&](int code, std::string value) {
        if (layer.has_subclass_markers()) {
          SetInSubclass(layer, code, std::move(value), "AcDbLayerTableRecord");
        } else {
          layer.Set(code, std::move(value));
        }
      };
      if (const auto c = src->Find(62)) set(62, std::string(c->value));
      set(70, std::to_string(src->GetInt(70, 0) & 7));
      if (const auto lt = src->Find(6)) {
        if (auto mapped = Linetype(std::string(lt->value))) set(6, *mapped);
      }
    }
    return std::string(layer.Value(2));
  }

  std::optional<std::string> Linetype(const std::string& name) {
    const std::string upper = basic::UCase(name);
    if (upper == "BYLAYER" || upper == "BYBLOCK") return name;
    return TableEntry("LTYPE", name, "AcDbLinetypeTableRecord", [](const dxf::Record& r) {
      return r.GetInt(74, 0) == 0 && !r.Has(340);  // simple dashes only
    });
  }

  std::optional<std::string> Style(const std::string& name) {
    return TableEntry("STYLE", name, "AcDbTextStyleTableRecord",
                      [](const dxf::Record&) { return true; });
  }

  template <class Copyable>
  std::optional<std::string> TableEntry(std::string_view table, const std::string& name,
                                        std::string_view subclass, Copyable&& copyable) {
    if (const dxf::Record* r = target_.FindTableEntry(table, name)) return std::string(r->Value(2));
    const dxf::Record* src = source_.FindTableEntry(table, name);
    if (!src || !copyable(*src)) return std::nullopt;
    std::vector<dxf::Tag> tags = CleanTags(*src, markers_);
    if (markers_ && !source_markers_) {
      tags.insert(tags.begin() + 1,
                  {T(100, "AcDbSymbolTableRecord"), T(100, std::string(subclass))});
    }
    dxf::Record& added =
        target_.AddTableEntry(target_.EnsureTable(table), dxf::Record(std::move(tags)));
    return std::string(added.Value(2));
  }

  DocumentCore& core_;
  dxf::Drawing& target_;
  dxf::Drawing& source_;
  bool markers_;
  bool source_markers_;
  int version_;
  std::unordered_map<std::string, std::string> block_names_;  // upper-case source name
};

}  // namespace

dxf::Block& ImportBlock(DocumentCore& core, std::string_view name, dxf::Drawing& source) {
  dxf::Block& block = Importer(core, source).Run(name);
  core.BlocksChanged();
  core.Touch();
  return block;
}

}  // namespace cad
