// Host entity objects over the records of the drawing.

#include <algorithm>
#include <array>
#include <cmath>

#include "basic/angles.h"
#include "basic/text.h"
#include "cad/dxf/record.h"
#include "cad/entity_data.h"
#include "cad/objects.h"
#include "cad/polyline_kind.h"

namespace cad {
namespace {

using basic::kDegree;

bool Finite(host::Point p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Sets a tag of the common entity data (layer, colour, linetype, lineweight).
void SetCommon(dxf::Record& record, int code, std::string value) {
  try {
    SetInSubclass(record, code, std::move(value), "AcDbEntity");
  } catch (const std::invalid_argument&) {
    record.Set(code, value);
  }
}

constexpr std::array kLineweights{0,  5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50,
                                  53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};

// The members every entity has, over the record that Rec() gives.
template <class Iface>
class EntityImpl : public Iface {
 public:
  EntityImpl(CorePtr core, SlotPtr slot) : core_(std::move(core)), slot_(std::move(slot)) {}

  std::string Handle() const override {
    (void)Live();
    return HandleText();
  }
  std::string ObjectName() const override { return ObjectNameOf(Live()); }

  std::string Layer() const override { return std::string(Rec().Value(8, "0")); }
  void SetLayer(std::string_view layer) override {
    this->WillChange();
    dxf::Record& r = Rec();
    const dxf::Record* entry = FindLayer(*core_, layer);
    if (!entry) FailKeyNotFound();
    const std::string name(entry->Value(2));
    Guard(*this->core_, [&] { SetCommon(r, 8, name); });
    if (&r == &Live().record) {
      for (dxf::Record& f : Live().followers) {
        if (f.type() == "VERTEX" || f.type() == "SEQEND")
          Guard(*this->core_, [&] { SetCommon(f, 8, name); });
      }
    }
    Changed();
  }

  std::int32_t Color() const override {
    return Guard(*this->core_,
                 [&] { return static_cast<std::int32_t>(Rec().GetInt(62, host::kColorByLayer)); });
  }
  void SetColor(std::int32_t color) override {
    if (color < 0 || color > 256) FailInvalidArgument("Color");
    this->WillChange();
    dxf::Record& r = Rec();
    if (color == host::kColorByLayer) {
      r.Remove(62);
    } else {
      Guard(*this->core_, [&] { SetCommon(r, 62, std::to_string(color)); });
    }
    Changed();
  }

  std::string Linetype() const override { return std::string(Rec().Value(6, "BYLAYER")); }
  void SetLinetype(std::string_view linetype) override {
    this->WillChange();
    dxf::Record& r = Rec();
    const std::string upper = basic::UCase(linetype);
    if (upper == "BYLAYER") {
      r.Remove(6);
    } else if (upper == "BYBLOCK") {
      Guard(*this->core_, [&] { SetCommon(r, 6, "BYBLOCK"); });
    } else {
      const dxf::Record* entry = core_->drawing().FindTableEntry("LTYPE", linetype);
      if (!entry) FailKeyNotFound();
      const std::string name(entry->Value(2));
      Guard(*this->core_, [&] { SetCommon(r, 6, name); });
    }
    Changed();
  }

  std::int32_t Lineweight() const override {
    dxf::Record& r = Rec();
    if (core_->drawing().version_number() < 1015) return slot_->memory_lineweight;
    return Guard(*this->core_, [&] {
      return static_cast<std::int32_t>(r.GetInt(370, host::kLineweightByLayer));
    });
  }
  void SetLineweight(std::int32_t lineweight) override {
    const bool special = lineweight == host::kLineweightByLayer ||
                         lineweight == host::kLineweightByBlock ||
                         lineweight == host::kLineweightDefault;
    if (!special &&
        std::find(kLineweights.begin(), kLineweights.end(), lineweight) == kLineweights.end()) {
      FailInvalidArgument("Lineweight");
    }
    this->WillChange();
    dxf::Record& r = Rec();
    if (core_->drawing().version_number() < 1015) {
      slot_->memory_lineweight = lineweight;  // the file's version has no place for it
      core_->Keep(slot_);
    } else if (lineweight == host::kLineweightByLayer) {
      r.Remove(370);
    } else {
      Guard(*this->core_, [&] { SetCommon(r, 370, std::to_string(lineweight)); });
    }
    Changed();
  }

  void Update() override {
    (void)Live();
    Changed();
  }
  void Delete() override {
    (void)Live();
    core_->Erase({slot_});
  }

 protected:
  dxf::Entity& Live() const {
    if (!slot_->entity) FailErased();
    return *slot_->entity;
  }
  // The record the members read and write: the entity's own, or an attribute's.
  virtual dxf::Record& Rec() const { return Live().record; }
  virtual std::string HandleText() const { return slot_->handle; }
  void Changed() { core_->EntityChanged(slot_->entity, slot_->block); }
  // Before a change: the undo of the window host keeps the entity as it was.
  void WillChange() const {
    (void)Live();
    core_->WillChange(*slot_);
  }
  // The same for a change of what the entity covers in plan.
  void GeometryChanged() {
    Changed();
    core_->GeometryChanged(*slot_);
  }

  CorePtr core_;
  SlotPtr slot_;
};

class GenericEntity final : public EntityImpl<host::Entity> {
 public:
  using EntityImpl::EntityImpl;
};

class LineImpl final : public EntityImpl<host::Line> {
 public:
  using EntityImpl::EntityImpl;
  host::Point StartPoint() const override { return Point(10); }
  host::Point EndPoint() const override { return Point(11); }

 private:
  host::Point Point(int code) const {
    return Guard(*this->core_, [&] { return Rec().GetPoint(code); });
  }
};

template <class Iface>
class CircularImpl : public EntityImpl<Iface> {
 public:
  using EntityImpl<Iface>::EntityImpl;
  host::Point Center() const override {
    return Guard(*this->core_, [&] {
      const dxf::Record& r = this->Rec();
      const dxf::Point c = r.GetPoint(10);
      return curves::ToPoint(ToWorld(r, curves::ToVec3(c)));
    });
  }
  double Radius() const override {
    return Guard(*this->core_, [&] { return this->Rec().GetDouble(40); });
  }
};

class CircleImpl final : public CircularImpl<host::Circle> {
 public:
  using CircularImpl::CircularImpl;
};

class ArcImpl final : public CircularImpl<host::Arc> {
 public:
  using CircularImpl::CircularImpl;
  double StartAngle() const override {
    return Guard(*this->core_, [&] { return Rec().GetDouble(50) * kDegree; });
  }
  double EndAngle() const override {
    return Guard(*this->core_, [&] { return Rec().GetDouble(51) * kDegree; });
  }
};

class LwPolylineImpl final : public EntityImpl<host::LightweightPolyline> {
 public:
  using EntityImpl::EntityImpl;
  std::vector<double> Coordinates() const override {
    const LwPolylineData d = Data();
    std::vector<double> xy;
    xy.reserve(d.vertices.size() * 2);
    for (const curves::Vec2& v : d.vertices) {
      xy.push_back(v.x);
      xy.push_back(v.y);
    }
    return xy;
  }
  bool Closed() const override { return Data().closed; }
  void SetClosed(bool closed) override {
    dxf::Record& r = Rec();
    Guard(*this->core_, [&] {
      const std::int64_t flags = r.GetInt(70, 0);
      r.Set(70, std::to_string(closed ? (flags | 1) : (flags & ~std::int64_t{1})));
    });
    Changed();
  }
  double GetBulge(std::int32_t index) const override {
    const LwPolylineData d = Data();
    if (index < 0 || static_cast<std::size_t>(index) >= d.bulges.size()) {
      FailInvalidArgument("Index");
    }
    return d.bulges[static_cast<std::size_t>(index)];
  }

 private:
  LwPolylineData Data() const {
    return Guard(*this->core_, [&] { return ReadLwPolyline(Rec()); });
  }
};

class PolylineImpl final : public EntityImpl<host::Polyline> {
 public:
  using EntityImpl::EntityImpl;
  std::vector<double> Coordinates() const override {
    const PolylineData d = Guard(*this->core_, [&] { return ReadPolyline(Live()); });
    std::vector<double> xyz;
    xyz.reserve(d.vertices.size() * 3);
    for (const curves::Vec3& v : d.vertices) {
      xyz.push_back(v.x);
      xyz.push_back(v.y);
      xyz.push_back(v.z);
    }
    return xyz;
  }
  bool Closed() const override {
    return Guard(*this->core_, [&] { return (Rec().GetInt(70, 0) & 1) != 0; });
  }
  void SetClosed(bool closed) override {
    dxf::Record& r = Rec();
    Guard(*this->core_, [&] {
      const std::int64_t flags = r.GetInt(70, 0);
      r.Set(70, std::to_string(closed ? (flags | 1) : (flags & ~std::int64_t{1})));
    });
    Changed();
  }
};

class SplineImpl final : public EntityImpl<host::Spline> {
 public:
  using EntityImpl::EntityImpl;
  std::int32_t Degree() const override {
    return Guard(*this->core_, [&] { return static_cast<std::int32_t>(Rec().GetInt(71, 3)); });
  }
  std::vector<host::Point> ControlPoints() const override { return Points(10); }
  std::vector<host::Point> FitPoints() const override { return Points(11); }
  bool Closed() const override {
    return Guard(*this->core_, [&] { return (Rec().GetInt(70, 0) & 1) != 0; });
  }

 private:
  std::vector<host::Point> Points(int code) const {
    return Guard(*this->core_, [&] {
      std::vector<host::Point> out;
      for (const dxf::Point& p : Rec().GetPoints(code)) out.push_back(p);
      return out;
    });
  }
};

// TEXT, and ATTRIB through AttributeImpl.
template <class Iface>
class TextImpl : public EntityImpl<Iface> {
 public:
  using EntityImpl<Iface>::EntityImpl;

  std::string TextString() const override { return std::string(this->Rec().Value(1)); }
  void SetTextString(std::string_view text) override {
    this->WillChange();
    dxf::Record& r = this->Rec();
    Guard(*this->core_, [&] { SetInSubclass(r, 1, std::string(text), "AcDbText"); });
    Realign();
    this->GeometryChanged();
  }
  double Height() const override {
    return Guard(*this->core_, [&] { return this->Rec().GetDouble(40, 1.0); });
  }
  void SetHeight(double height) override {
    if (!(height > 0) || !std::isfinite(height)) FailInvalidArgument("Height");
    this->WillChange();
    dxf::Record& r = this->Rec();
    Guard(*this->core_, [&] { SetInSubclass(r, 40, Num(height), "AcDbText"); });
    Realign();
    this->GeometryChanged();
  }
  host::Point InsertionPoint() const override { return PointOf(10); }
  void SetInsertionPoint(host::Point point) override {
    if (!Finite(point)) FailInvalidArgument("InsertionPoint");
    this->WillChange();
    dxf::Record& r = this->Rec();
    Guard(*this->core_,
          [&] { SetPointInSubclass(r, 10, ToOcs(r, curves::ToVec3(point)), "AcDbText"); });
    this->GeometryChanged();
  }
  double Rotation() const override {
    return Guard(*this->core_, [&] { return this->Rec().GetDouble(50, 0.0) * kDegree; });
  }
  void SetRotation(double rotation) override {
    if (!std::isfinite(rotation)) FailInvalidArgument("Rotation");
    this->WillChange();
    dxf::Record& r = this->Rec();
    Guard(*this->core_, [&] { SetInSubclass(r, 50, Num(rotation / kDegree), "AcDbText"); });
    Realign();
    this->GeometryChanged();
  }
  host::TextAlignment Alignment() const override {
    return Guard(*this->core_, [&] {
      const TextData t = ReadText(this->Rec());
      return static_cast<host::TextAlignment>(AlignmentOf(t.halign, t.valign));
    });
  }
  void SetAlignment(host::TextAlignment alignment) override {
    const int value = static_cast<int>(alignment);
    if (value < 0 || value > 14) FailInvalidArgument("Alignment");
    int halign = 0, valign = 0;
    SplitAlignment(value, halign, valign);
    this->WillChange();
    dxf::Record& r = this->Rec();
    Guard(*this->core_, [&] {
      SetInSubclass(r, 72, std::to_string(halign), "AcDbText");
      SetVertical(r, valign);
      if (value != 0 && !r.Has(11)) {
        const dxf::Point p = r.GetPoint(10, dxf::Point{});
        SetPointInSubclass(r, 11, curves::ToVec3(p), "AcDbText");
      }
    });
    Realign();
    this->GeometryChanged();
  }
  host::Point TextAlignmentPoint() const override {
    return HasAlignmentPoint() ? PointOf(11) : PointOf(10);
  }
  void SetTextAlignmentPoint(host::Point point) override {
    if (!Finite(point)) FailInvalidArgument("TextAlignmentPoint");
    if (Alignment() == host::TextAlignment::kLeft) {
      host::Fail(host::errors::kNotApplicable, "Not applicable");
    }
    this->WillChange();
    dxf::Record& r = this->Rec();
    Guard(*this->core_,
          [&] { SetPointInSubclass(r, 11, ToOcs(r, curves::ToVec3(point)), "AcDbText"); });
    Realign();
    this->GeometryChanged();
  }

 protected:
  virtual bool IsAttribute() const { return false; }

 private:
  bool HasAlignmentPoint() const { return this->Rec().Has(11); }
  host::Point PointOf(int code) const {
    return Guard(*this->core_, [&] {
      const dxf::Record& r = this->Rec();
      const dxf::Point p = r.GetPoint(code, dxf::Point{});
      return curves::ToPoint(ToWorld(r, curves::ToVec3(p)));
    });
  }
  void SetVertical(dxf::Record& r, int valign) {
    if (IsAttribute()) {
      SetInSubclass(r, 74, std::to_string(valign), "AcDbAttribute");
      return;
    }
    // The vertical alignment of TEXT lives in its second AcDbText subclass.
    if (!r.has_subclass_markers()) {
      r.Set(73, std::to_string(valign));
      return;
    }
    try {
      SetInSubclass(r, 73, std::to_string(valign), "AcDbText", 1);
    } catch (const std::invalid_argument&) {
      r.Insert(r.OwnDataEnd(), dxf::Tag{100, "AcDbText", 0});
      SetInSubclass(r, 73, std::to_string(valign), "AcDbText", 1);
    }
  }
  // A text anchored at its alignment point gets the insertion point the host would compute,
  // so that readers that place text by it see it in the right place.
  void Realign() {
    dxf::Record& r = this->Rec();
    Guard(*this->core_, [&] {
      const TextData t = ReadText(r);
      if (AlignmentOf(t.halign, t.valign) == 0 || t.halign == 3 || t.halign == 5) return;
      SetPointInSubclass(r, 10, InsertionForAlignment(t), "AcDbText");
    });
  }
};

class TextEntity final : public TextImpl<host::Text> {
 public:
  using TextImpl::TextImpl;
};

class AttributeImpl final : public TextImpl<host::Attribute> {
 public:
  AttributeImpl(CorePtr core, SlotPtr slot, std::size_t index)
      : TextImpl(std::move(core), std::move(slot)), index_(index) {}

  std::string ObjectName() const override {
    (void)Rec();
    return "AcDbAttribute";
  }
  std::string TagString() const override { return std::string(Rec().Value(2)); }
  void Delete() override {
    (void)Rec();
    host::Fail(host::errors::kNotApplicable, "Not applicable");
  }

 protected:
  dxf::Record& Rec() const override {
    dxf::Entity& parent = Live();
    if (index_ >= parent.followers.size()) FailErased();
    return parent.followers[index_];
  }
  std::string HandleText() const override { return std::string(Rec().handle()); }
  bool IsAttribute() const override { return true; }

 private:
  std::size_t index_;
};

// "AcDbAttributeDefinition": its tag, and its default text as the text.
class AttributeDefinitionImpl final : public TextImpl<host::Attribute> {
 public:
  using TextImpl::TextImpl;
  std::string TagString() const override { return std::string(Rec().Value(2)); }

 protected:
  bool IsAttribute() const override { return true; }
};

class BlockReferenceImpl final : public EntityImpl<host::BlockReference> {
 public:
  using EntityImpl::EntityImpl;
  std::string Name() const override { return std::string(Rec().Value(2)); }
  host::Point InsertionPoint() const override {
    return Guard(*this->core_, [&] {
      const dxf::Record& r = Rec();
      const dxf::Point p = r.GetPoint(10, dxf::Point{});
      return curves::ToPoint(ToWorld(r, curves::ToVec3(p)));
    });
  }
  double Rotation() const override {
    return Guard(*this->core_, [&] { return Rec().GetDouble(50, 0.0) * kDegree; });
  }
  double XScaleFactor() const override {
    return Guard(*this->core_, [&] { return Rec().GetDouble(41, 1.0); });
  }
  double YScaleFactor() const override {
    return Guard(*this->core_, [&] { return Rec().GetDouble(42, 1.0); });
  }
  double ZScaleFactor() const override {
    return Guard(*this->core_, [&] { return Rec().GetDouble(43, 1.0); });
  }
  bool HasAttributes() const override {
    for (const dxf::Record& f : Live().followers) {
      if (f.type() == "ATTRIB") return true;
    }
    return false;
  }
  std::vector<host::AttributePtr> GetAttributes() const override {
    std::vector<host::AttributePtr> out;
    const dxf::Entity& e = Live();
    for (std::size_t i = 0; i < e.followers.size(); ++i) {
      if (e.followers[i].type() == "ATTRIB") {
        out.push_back(std::make_shared<AttributeImpl>(core_, slot_, i));
      }
    }
    return out;
  }
  host::Point Normal() const override {
    return Guard(*this->core_, [&] {
      const dxf::Record& r = Rec();
      if (!r.Has(210)) return host::Point{0.0, 0.0, 1.0};
      return curves::ToPoint(OcsOf(r).AxisZ());
    });
  }
};

}  // namespace

std::string DataFailure(const DocumentCore& core, const std::exception& e) {
  const auto* parse = dynamic_cast<const dxf::ParseError*>(&e);
  if (parse && !parse->source().empty()) return e.what();  // names its own file
  const std::string name =
      core.path().empty() ? core.untitled_name : core.path().filename().string();
  return name + (parse ? ", " : ": ") + e.what();
}

void FailErased() {
  host::Fail(host::errors::kObjectErased, "Object was erased");
}
void FailKeyNotFound() {
  host::Fail(host::errors::kKeyNotFound, "Key not found");
}
void FailInvalidArgument(std::string_view what) {
  host::Fail(host::errors::kInvalidArgument, "Invalid argument " + std::string(what));
}

curves::Vec3 ToWorld(const dxf::Record& record, curves::Vec3 p) {
  if (!record.Has(210)) return p;
  return OcsOf(record).ToWorld(p);
}

curves::Vec3 ToOcs(const dxf::Record& record, curves::Vec3 p) {
  if (!record.Has(210)) return p;
  const curves::Ocs ocs = OcsOf(record);
  // The axes are orthonormal: the inverse is the transpose.
  return {curves::Dot(p, ocs.AxisX()), curves::Dot(p, ocs.AxisY()), curves::Dot(p, ocs.AxisZ())};
}

std::string ObjectNameOf(const dxf::Entity& entity) {
  const std::string_view type = entity.type();
  const dxf::Record& r = entity.record;
  if (type == "POLYLINE") {
    return std::string(ObjectNameOf(PolylineKindOf(r.GetInt(70, 0))));
  }
  if (type == "INSERT") {
    return (r.GetInt(70, 1) > 1 || r.GetInt(71, 1) > 1) ? "AcDbMInsertBlock" : "AcDbBlockReference";
  }
  if (type == "DIMENSION") {
    switch (r.GetInt(70, 0) & 7) {
      case 0:
        return "AcDbRotatedDimension";
      case 1:
        return "AcDbAlignedDimension";
      case 2:
        return "AcDb2LineAngularDimension";
      case 3:
        return "AcDbDiametricDimension";
      case 4:
        return "AcDbRadialDimension";
      case 5:
        return "AcDb3PointAngularDimension";
      default:
        return "AcDbOrdinateDimension";
    }
  }
  static const std::array<std::pair<std::string_view, std::string_view>, 32> kNames{{
      {"LWPOLYLINE", "AcDbPolyline"},
      {"SPLINE", "AcDbSpline"},
      {"CIRCLE", "AcDbCircle"},
      {"LINE", "AcDbLine"},
      {"ARC", "AcDbArc"},
      {"TEXT", "AcDbText"},
      {"ATTRIB", "AcDbAttribute"},
      {"ATTDEF", "AcDbAttributeDefinition"},
      {"MTEXT", "AcDbMText"},
      {"POINT", "AcDbPoint"},
      {"ELLIPSE", "AcDbEllipse"},
      {"HATCH", "AcDbHatch"},
      {"SOLID", "AcDbSolid"},
      {"TRACE", "AcDbTrace"},
      {"3DFACE", "AcDbFace"},
      {"LEADER", "AcDbLeader"},
      {"MLINE", "AcDbMline"},
      {"XLINE", "AcDbXline"},
      {"RAY", "AcDbRay"},
      {"VIEWPORT", "AcDbViewport"},
      {"IMAGE", "AcDbRasterImage"},
      {"WIPEOUT", "AcDbWipeout"},
      {"REGION", "AcDbRegion"},
      {"3DSOLID", "AcDb3dSolid"},
      {"BODY", "AcDbBody"},
      {"TOLERANCE", "AcDbFcf"},
      {"SHAPE", "AcDbShape"},
      {"OLE2FRAME", "AcDbOle2Frame"},
      {"MULTILEADER", "AcDbMLeader"},
      {"MLEADER", "AcDbMLeader"},
      {"ACAD_TABLE", "AcDbTable"},
      {"ACAD_PROXY_ENTITY", "AcDbProxyEntity"},
  }};
  for (const auto& [dxf_type, name] : kNames) {
    if (type == dxf_type) return std::string(name);
  }
  // An entity this host does not know: "AcDb" and its type in mixed case.
  std::string name = "AcDb";
  for (std::size_t i = 0; i < type.size(); ++i) {
    const char c = type[i];
    name += i == 0 ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

host::EntityPtr WrapEntity(const CorePtr& core, const SlotPtr& slot) {
  if (!slot->entity) return std::make_shared<GenericEntity>(core, slot);
  const std::string_view type = slot->entity->type();
  if (type == "LINE") return std::make_shared<LineImpl>(core, slot);
  if (type == "CIRCLE") return std::make_shared<CircleImpl>(core, slot);
  if (type == "ARC") return std::make_shared<ArcImpl>(core, slot);
  if (type == "LWPOLYLINE") return std::make_shared<LwPolylineImpl>(core, slot);
  if (type == "POLYLINE") {
    const std::int64_t flags = Guard(*core, [&] { return slot->entity->record.GetInt(70, 0); });
    if (!IsMesh(PolylineKindOf(flags))) return std::make_shared<PolylineImpl>(core, slot);
    return std::make_shared<GenericEntity>(core, slot);
  }
  if (type == "SPLINE") return std::make_shared<SplineImpl>(core, slot);
  if (type == "TEXT") return std::make_shared<TextEntity>(core, slot);
  if (type == "INSERT") return std::make_shared<BlockReferenceImpl>(core, slot);
  if (type == "ATTDEF") return std::make_shared<AttributeDefinitionImpl>(core, slot);
  return std::make_shared<GenericEntity>(core, slot);
}

host::AttributePtr WrapAttribute(const CorePtr& core, const SlotPtr& slot, std::size_t index) {
  return std::make_shared<AttributeImpl>(core, slot, index);
}

}  // namespace cad
