// Reading drawings through the host objects: entity kinds and their host names, block
// references and attributes, handles, erased entities, variables, layers, opening and saving.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

#include "cad/application.h"
#include "cad/curve_of.h"
#include "cad/document.h"
#include "cad/document_core.h"
#include "cad/dxf/drawing.h"
#include "cad_test_support.h"
#include "host/collection.h"
#include "host/error.h"
#include "host/visual_lisp.h"

namespace {

using cad_test::ErrorOf;
using cad_test::FixtureFacts;
using cad_test::Fixtures;
namespace errors = host::errors;

struct NameCase {
  const char* file;
  const char* entity;
  const char* object_name;
};

class ObjectNames : public testing::TestWithParam<NameCase> {};

TEST_P(ObjectNames, AreTheHostClassNames) {
  REQUIRE_FIXTURES();
  const NameCase c = GetParam();
  auto app = cad::Application::Create();
  auto doc = app->Open(Fixtures() / c.file);
  auto object =
      std::dynamic_pointer_cast<host::Entity>(doc->HandleToObject(FixtureFacts().Handle(c.entity)));
  ASSERT_TRUE(object);
  EXPECT_EQ(object->ObjectName(), c.object_name);
  EXPECT_EQ(object->Handle(), FixtureFacts().Handle(c.entity));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ObjectNames,
                         testing::Values(NameCase{"tracks.dxf", "lw_straight", "AcDbPolyline"},
                                         NameCase{"tracks.dxf", "p2d_bulge", "AcDb2dPolyline"},
                                         NameCase{"tracks.dxf", "p2d_splinefit", "AcDb2dPolyline"},
                                         NameCase{"tracks.dxf", "p3d", "AcDb3dPolyline"},
                                         NameCase{"tracks.dxf", "spline_cv", "AcDbSpline"},
                                         NameCase{"tracks.dxf", "circle", "AcDbCircle"},
                                         NameCase{"vehicles.dxf", "lkw", "AcDbBlockReference"},
                                         NameCase{"vehicles.dxf", "text", "AcDbText"},
                                         NameCase{"selection.dxf", "arc_a", "AcDbArc"},
                                         NameCase{"selection.dxf", "line_a", "AcDbLine"}),
                         [](const testing::TestParamInfo<NameCase>& p) {
                           return std::string(p.param.entity);
                         });

// The kind of an old-style polyline by its flags (group 70), as every reader of it sees it:
// the host's class name, the host object (a polyline with vertices or a plain entity), and
// the curve a track or the view is made of. A mesh flag decides before the 3D flag, so 8 | 16
// is a polygon mesh (its vertices are a mesh's net, not one chain); 16 decides before 64.
TEST(PolylineFlags, GiveEveryReaderTheSameKind) {
  struct Case {
    int flags;
    int vertex_flags;
    const char* object_name;
    bool curve;
  };
  const std::vector<Case> cases = {
      {0, 0, "AcDb2dPolyline", true},
      {1, 0, "AcDb2dPolyline", true},
      {8, 32, "AcDb3dPolyline", true},
      {9, 32, "AcDb3dPolyline", true},
      {16, 64, "AcDbPolygonMesh", false},
      {8 | 16, 64, "AcDbPolygonMesh", false},
      {64, 128 | 64, "AcDbPolyFaceMesh", false},
      {8 | 64, 128 | 64, "AcDbPolyFaceMesh", false},
      {16 | 64, 64, "AcDbPolygonMesh", false},
  };
  std::string text = "  0\nSECTION\n  2\nENTITIES\n";
  for (const Case& c : cases) {
    text += "  0\nPOLYLINE\n  8\nF" + std::to_string(c.flags) + "\n 66\n1\n 70\n" +
            std::to_string(c.flags) + "\n 71\n2\n 72\n1\n";
    for (const char* x : {"0.0", "4.0"}) {
      text += "  0\nVERTEX\n  8\n0\n 10\n" + std::string(x) + "\n 20\n1.0\n 30\n0.0\n 70\n" +
              std::to_string(c.vertex_flags) + "\n";
    }
    text += "  0\nSEQEND\n";
  }
  text += "  0\nENDSEC\n  0\nEOF\n";
  const std::filesystem::path path = cad_test::FreshFolder("polyline_flags") / "flags.dxf";
  std::ofstream(path, std::ios::binary) << text;

  auto app = cad::Application::Create();
  auto doc = app->Open(path);
  std::vector<host::EntityPtr> entities;
  for (const host::EntityPtr& e : host::Items(doc->ModelSpace())) entities.push_back(e);
  const cad::dxf::Drawing drawing = cad::dxf::Drawing::Read(path);
  std::vector<const cad::dxf::Entity*> records;
  for (const cad::dxf::Section& section : drawing.sections()) {
    for (const cad::dxf::Entity& entity : section.entities()) records.push_back(&entity);
  }
  ASSERT_EQ(entities.size(), cases.size());
  ASSERT_EQ(records.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("flags " + std::to_string(c.flags));
    EXPECT_EQ(entities[i]->Layer(), "F" + std::to_string(c.flags));
    EXPECT_EQ(entities[i]->ObjectName(), c.object_name);
    EXPECT_EQ(std::dynamic_pointer_cast<host::Polyline>(entities[i]) != nullptr, c.curve);
    EXPECT_EQ(cad::CurveOf(*records[i]) != nullptr, c.curve);
  }
}

TEST(ModelSpace, EnumeratesInDrawingOrderAsEzdxfDoes) {
  REQUIRE_FIXTURES();
  auto app = cad::Application::Create();
  auto doc = app->Open(Fixtures() / "selection.dxf");
  std::vector<std::string> ours;
  for (const host::EntityPtr& e : host::Items(doc->ModelSpace())) ours.push_back(e->Handle());
  std::vector<std::string> theirs;
  for (const auto& line : cad_test::PeerCheck({Fixtures() / "selection.dxf"})) {
    if (line[0] == "entity") theirs.push_back(line[2]);
  }
  EXPECT_EQ(ours, theirs);
  EXPECT_EQ(cad_test::ErrorOf([&] { doc->ModelSpace()->Item(static_cast<int>(ours.size())); }),
            errors::kInvalidArgument);
}

TEST(BlockReference, ReadsNameInsertionScaleAndAttributesAndWritesAttributeText) {
  REQUIRE_FIXTURES();
  const auto path = cad_test::CopyFixture("vehicles.dxf");
  auto app = cad::Application::Create();
  auto doc = app->Open(path);
  auto lkw = std::dynamic_pointer_cast<host::BlockReference>(
      doc->HandleToObject(FixtureFacts().Handle("lkw")));
  ASSERT_TRUE(lkw);
  EXPECT_EQ(lkw->Name(), "LKW");
  EXPECT_EQ(lkw->InsertionPoint(), (host::Point{100, 50, 0}));
  EXPECT_EQ(lkw->Layer(), "FZG");
  ASSERT_TRUE(lkw->HasAttributes());
  const auto attributes = lkw->GetAttributes();
  ASSERT_EQ(attributes.size(), 2u);
  EXPECT_EQ(attributes[0]->TagString(), "FZGNR");
  EXPECT_EQ(attributes[1]->TagString(), "fzgbez");  // as the drawing writes it
  EXPECT_EQ(attributes[1]->TextString(), "Sattelzug 40t");
  EXPECT_EQ(attributes[0]->ObjectName(), "AcDbAttribute");
  EXPECT_EQ(std::dynamic_pointer_cast<host::Attribute>(doc->HandleToObject(attributes[0]->Handle()))
                ->TagString(),
            "FZGNR");
  attributes[0]->SetTextString("2");

  auto rotated = std::dynamic_pointer_cast<host::BlockReference>(
      doc->HandleToObject(FixtureFacts().Handle("lkw_rotated")));
  EXPECT_NEAR(rotated->Rotation(), 30 * std::numbers::pi / 180, 1e-12);
  EXPECT_EQ(rotated->XScaleFactor(), 2.0);
  EXPECT_FALSE(rotated->HasAttributes());
  EXPECT_TRUE(rotated->GetAttributes().empty());

  // The block definition: markers (block references with their attributes) and ATTDEFs.
  auto block = doc->Blocks()->Item("lkw");
  std::vector<std::string> names;
  std::vector<std::string> ids;
  for (const host::EntityPtr& e : host::Items(block)) {
    names.push_back(e->ObjectName());
    if (auto marker = std::dynamic_pointer_cast<host::BlockReference>(e)) {
      EXPECT_EQ(marker->Name(), "vt_fz_pm");
      EXPECT_EQ(marker->Layer(), "PM_KP");
      ids.push_back(marker->GetAttributes().at(0)->TextString());
    }
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"AcDbPolyline", "AcDbBlockReference", "AcDbBlockReference",
                                      "AcDbBlockReference", "AcDbAttributeDefinition",
                                      "AcDbAttributeDefinition"}));
  EXPECT_EQ(ids, (std::vector<std::string>{"LP", "AP", "ah"}));
  EXPECT_EQ(ErrorOf([&] { doc->Blocks()->Item("NO_SUCH_BLOCK"); }), errors::kKeyNotFound);
  EXPECT_TRUE(doc->Blocks()->Item("*model_space")->IsLayout());

  doc->Save();
  bool seen = false;
  for (const auto& line : cad_test::PeerCheck({path})) {
    if (line[0] == "entity" && line[2] == FixtureFacts().Handle("lkw")) {
      seen = true;
      EXPECT_NE(line.back().find("FZGNR=2@"), std::string::npos) << line.back();
    }
  }
  EXPECT_TRUE(seen);
}

TEST(HandleToObject, FindsByHandleInAnyCaseAndFailsForUnknownOnes) {
  REQUIRE_FIXTURES();
  auto app = cad::Application::Create();
  auto doc = app->Open(Fixtures() / "tracks.dxf");
  const std::string handle = FixtureFacts().Handle("spline_cv");
  std::string lower = handle;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto e = std::dynamic_pointer_cast<host::Entity>(doc->HandleToObject(lower));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Handle(), handle);
  EXPECT_EQ(ErrorOf([&] { doc->HandleToObject("FFFFFF"); }), errors::kUnknownHandle);
  EXPECT_EQ(ErrorOf([&] { doc->HandleToObject("not a handle"); }), errors::kUnknownHandle);
  EXPECT_EQ(ErrorOf([&] { doc->HandleToObject(""); }), errors::kUnknownHandle);
}

// Every use of an entity after it was erased fails with the host's "Object was erased",
// whoever erased it; the object itself stays a valid handle.
TEST(ErasedEntity, FailsOnEveryUseWithAHostError) {
  REQUIRE_FIXTURES();
  auto app = cad::Application::Create();
  auto doc = app->Open(Fixtures() / "tracks.dxf");
  const std::string handle = FixtureFacts().Handle("lw_bulge");
  auto track = std::dynamic_pointer_cast<host::LightweightPolyline>(doc->HandleToObject(handle));
  ASSERT_TRUE(track);
  auto set = doc->SelectionSets()->Add("HELD");
  const std::int16_t code = 0;
  const host::Variant type("LWPOLYLINE");
  set->Select(host::kSelectionSetAll, std::nullopt, std::nullopt, {&code, 1}, {&type, 1});
  const int before = doc->ModelSpace()->Count();

  track->Delete();

  EXPECT_EQ(doc->ModelSpace()->Count(), before - 1);
  const std::vector<std::function<void()>> uses{
      [&] { (void)track->Handle(); },
      [&] { (void)track->ObjectName(); },
      [&] { (void)track->Layer(); },
      [&] { track->SetLayer("0"); },
      [&] { track->SetColor(1); },
      [&] { (void)track->Color(); },
      [&] { track->SetLinetype("BYLAYER"); },
      [&] { track->SetLineweight(-1); },
      [&] { track->Update(); },
      [&] { track->Delete(); },
      [&] { (void)track->Coordinates(); },
      [&] { (void)track->Closed(); },
  };
  for (std::size_t i = 0; i < uses.size(); ++i) {
    try {
      uses[i]();
      ADD_FAILURE() << "use " << i << " did not fail";
    } catch (const host::Error& e) {
      EXPECT_EQ(e.number(), errors::kObjectErased) << "use " << i;
      EXPECT_EQ(e.description(), "Object was erased");
    }
  }
  EXPECT_EQ(ErrorOf([&] { doc->HandleToObject(handle); }), errors::kObjectErased);

  // The set still lists it; what it gives back fails the same way.
  bool found_erased = false;
  for (const host::EntityPtr& e : host::Items(set)) {
    if (ErrorOf([&] { (void)e->Handle(); }) == errors::kObjectErased) found_erased = true;
  }
  EXPECT_TRUE(found_erased);

  // Erasing through the set: the others go the same way.
  auto other = doc->HandleToObject(FixtureFacts().Handle("lw_straight"));
  set->Erase();
  EXPECT_EQ(set->Count(), 0);
  EXPECT_EQ(ErrorOf([&] { (void)std::dynamic_pointer_cast<host::Entity>(other)->Layer(); }),
            errors::kObjectErased);

  // Lisp's handent knows no erased entity.
  auto vl =
      std::dynamic_pointer_cast<host::VlApplication>(app->GetInterfaceObject("VL.Application.16"));
  auto functions = vl->ActiveDocument()->Functions();
  const host::Variant found = functions->Item("eval")->funcall(
      functions->Item("read")->funcall(host::Variant("(handent \"" + handle + "\")")));
  EXPECT_TRUE(found.IsEmpty());

  set->Delete();
  EXPECT_EQ(ErrorOf([&] { set->Count(); }), errors::kObjectErased);
  EXPECT_EQ(ErrorOf([&] { doc->SelectionSets()->Item("HELD"); }), errors::kKeyNotFound);
}

// A host object stays bound to the entity it was made for: lines added after others were
// erased (into the memory those left) are objects of their own, and a copy of an entity's
// data appended as a new entity gets its own object, which outlives the original's erasure.
TEST(ErasedEntity, LeavesNoBindingToWhatTakesItsPlace) {
  auto app = cad::Application::Create();
  auto doc = app->New();
  const host::BlockPtr space = doc->ModelSpace();
  std::vector<std::shared_ptr<host::Line>> gone;
  for (int i = 1; i <= 50; ++i) gone.push_back(space->AddLine({0, 0, 0}, {1.0 * i, 0, 0}));
  for (const auto& line : gone) line->Delete();
  std::vector<std::shared_ptr<host::Line>> fresh;
  for (int i = 1; i <= 50; ++i) fresh.push_back(space->AddLine({0, 0, 0}, {0, 1.0 * i, 0}));

  for (const auto& line : gone) {
    EXPECT_EQ(ErrorOf([&] { (void)line->EndPoint(); }), errors::kObjectErased);
  }
  ASSERT_EQ(space->Count(), 50);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(fresh[i]->EndPoint().y, i + 1.0);
    EXPECT_EQ(space->Item(i)->Handle(), fresh[i]->Handle());
  }

  cad::DocumentCore& core = *doc->core();
  cad::dxf::Entity copy = *core.drawing().ModelSpace().front();
  copy.record.Remove(5);    // the copy is a new entity: it gets a handle
  copy.record.Remove(330);  // and an owner of its own
  const cad::SlotPtr copied = core.Append(nullptr, copy);
  ASSERT_EQ(space->Count(), 51);
  const host::EntityPtr copy_object = space->Item(50);
  EXPECT_NE(copy_object->Handle(), fresh[0]->Handle());
  EXPECT_EQ(copy_object->Handle(), copied->handle);

  fresh[0]->Delete();
  EXPECT_EQ(ErrorOf([&] { (void)fresh[0]->EndPoint(); }), errors::kObjectErased);
  const auto copy_line = std::dynamic_pointer_cast<host::Line>(copy_object);
  ASSERT_TRUE(copy_line);
  EXPECT_EQ(copy_line->EndPoint().y, 1.0);
  EXPECT_EQ(space->Item(49)->Handle(), copy_object->Handle());
}

// Erasing a list of slots: a slot given twice and one already erased count once, only the
// entities named go (whatever memory they share with others), and the plan index that
// crossing selection searches lets them go with them.
TEST(ErasedEntity, GoesOnceFromTheDrawingAndTheSelectionIndex) {
  auto app = cad::Application::Create();
  auto doc = app->New();
  const host::BlockPtr space = doc->ModelSpace();
  std::vector<host::EntityPtr> lines;
  for (int i = 0; i < 6; ++i)
    lines.push_back(space->AddLine({i * 10.0, 0, 0}, {i * 10.0 + 5, 0, 0}));
  auto set = doc->SelectionSets()->Add("ALL");
  set->Select(host::kSelectionSetCrossing, host::Point{-1, -1, 0}, host::Point{100, 1, 0}, {}, {});
  ASSERT_EQ(set->Count(), 6);  // the plan index is built and kept from here on
  lines[4]->Delete();

  cad::DocumentCore& core = *doc->core();
  const auto slot = [&](int i) { return core.FindEntity(lines[i]->Handle()); };
  const cad::SlotPtr first = core.SlotOf(*core.drawing().ModelSpace().front(), nullptr);
  const cad::SlotPtr one = slot(1);
  core.Erase({one, slot(3), one, nullptr});
  EXPECT_EQ(ErrorOf([&] { (void)lines[1]->Handle(); }), errors::kObjectErased);
  EXPECT_EQ(ErrorOf([&] { (void)lines[3]->Handle(); }), errors::kObjectErased);
  EXPECT_EQ(first->entity, core.drawing().ModelSpace().front());  // line 0 stays

  std::vector<std::string> left;
  for (const host::EntityPtr& e : host::Items(space)) left.push_back(e->Handle());
  EXPECT_EQ(left,
            (std::vector<std::string>{lines[0]->Handle(), lines[2]->Handle(), lines[5]->Handle()}));
  set->Clear();
  set->Select(host::kSelectionSetCrossing, host::Point{-1, -1, 0}, host::Point{100, 1, 0}, {}, {});
  std::vector<std::string> found;
  for (const host::EntityPtr& e : host::Items(set)) found.push_back(e->Handle());
  EXPECT_EQ(found, left);
}

// An R12 file may hold no handles at all. Its entities still have handles while the drawing
// is open (HandleToObject and Lisp's handent find them), and none is written to the file.
TEST(HandleToObject, AnR12DrawingWithoutHandlesGivesHandlesInMemoryOnly) {
  REQUIRE_FIXTURES();
  const auto path = cad_test::CopyFixture("r12_nohandles.dxf");
  auto app = cad::Application::Create();
  auto doc = app->Open(path);
  auto line = std::dynamic_pointer_cast<host::Line>(doc->ModelSpace()->Item(0));
  ASSERT_TRUE(line);
  const std::string handle = line->Handle();
  ASSERT_FALSE(handle.empty());
  EXPECT_EQ(std::dynamic_pointer_cast<host::Entity>(doc->HandleToObject(handle))->Handle(), handle);
  auto vl =
      std::dynamic_pointer_cast<host::VlApplication>(app->GetInterfaceObject("VL.Application.1"));
  auto functions = vl->ActiveDocument()->Functions();
  const host::Variant end = functions->Item("eval")->funcall(functions->Item("read")->funcall(
      host::Variant("(car (vlax-curve-getpointatdist (handent \"" + handle + "\") 5.0))")));
  EXPECT_EQ(end.AsReal(), 5.0);
  line->SetColor(3);
  doc->Save();
  const cad::dxf::Drawing saved = cad::dxf::Drawing::Read(path);
  for (const cad::dxf::Entity* e : saved.ModelSpace()) EXPECT_TRUE(e->record.handle().empty());
}

// An entity drawn and let go keeps nothing of the host objects that were made for it, yet
// every object for it, made at any time, is the same entity: a change through one shows
// through all, an erasure fails them all, and what only the session holds (the lineweight of
// a drawing whose version stores none) stays when the objects are gone.
TEST(EntityObjects, LetGoAndMadeAgainAreTheSameEntity) {
  for (const char* version : {"AC1015", "AC1009"}) {
    SCOPED_TRACE(version);
    const auto folder = std::filesystem::temp_directory_path() / "velvotra-entity-objects";
    std::filesystem::create_directories(folder);
    const auto path = folder / (std::string(version) + ".dxf");
    cad::dxf::Drawing::Create(version).Save(path, cad::dxf::SaveOptions{false});
    auto app = cad::Application::Create();
    auto doc = std::dynamic_pointer_cast<cad::Document>(app->Open(path));
    ASSERT_TRUE(doc);
    std::string handle;
    {
      auto line = doc->ModelSpace()->AddLine({0, 0, 0}, {10, 0, 0});
      handle = line->Handle();
      line->SetLineweight(30);
    }
    const cad::dxf::Record* record = doc->core()->drawing().FindByHandle(handle);
    ASSERT_NE(record, nullptr);
    auto first = std::dynamic_pointer_cast<host::Entity>(doc->HandleToObject(handle));
    auto second = std::dynamic_pointer_cast<host::Entity>(doc->HandleToObject(handle));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Lineweight(), 30) << "kept after its object was let go";
    doc->Layers()->Add("Achsen");
    first->SetLayer("Achsen");
    EXPECT_EQ(second->Layer(), "Achsen");
    first.reset();
    EXPECT_EQ(second->Layer(), "Achsen");
    second->Delete();
    EXPECT_EQ(ErrorOf([&] { (void)second->Layer(); }), errors::kObjectErased);
    EXPECT_EQ(doc->core()->drawing().FindByHandle(handle), nullptr);
    EXPECT_EQ(ErrorOf([&] { (void)doc->HandleToObject(handle); }), errors::kObjectErased);
  }
}

// Many entities drawn and let go hold no host record each; the next one made finds its own.
TEST(EntityObjects, DrawnAndLetGoHoldNoRecordOfTheirObjects) {
  auto app = cad::Application::Create();
  auto doc = std::dynamic_pointer_cast<cad::Document>(app->New());
  ASSERT_TRUE(doc);
  auto space = doc->ModelSpace();
  for (int i = 0; i < 100; ++i) space->AddLine({0, double(i), 0}, {10, double(i), 0});
  for (const cad::dxf::Entity* entity : doc->core()->drawing().ModelSpace()) {
    EXPECT_EQ(entity->host.value, nullptr);
  }
  const auto held = space->AddLine({0, 0, 0}, {1, 1, 0});
  const cad::dxf::Entity* last = doc->core()->drawing().ModelSpace().back();
  EXPECT_NE(last->host.value, nullptr) << "held: its record stays";
  EXPECT_EQ(std::dynamic_pointer_cast<host::Entity>(space->Item(100))->Handle(), held->Handle());
}

TEST(Variables, ReadHeaderValuesAndKnownDefaultsAndWriteBack) {
  REQUIRE_FIXTURES();
  const auto path = cad_test::CopyFixture("tracks.dxf");
  auto app = cad::Application::Create();
  auto doc = app->Open(path);
  EXPECT_EQ(doc->GetVariable("AUNITS").AsInteger(), 0);
  EXPECT_EQ(doc->GetVariable("cmdecho").AsInteger(), 1);  // not in a file: the default
  EXPECT_EQ(doc->GetVariable("$INSBASE").AsPoint(), (host::Point{0, 0, 0}));
  EXPECT_EQ(doc->GetVariable("CLAYER").AsText(), "0");
  EXPECT_EQ(doc->GetVariable("DWGNAME").AsText(), "tracks.dxf");

  doc->SetVariable("AUNITS", std::int32_t{3});
  doc->SetVariable("CMDECHO", std::int32_t{0});
  doc->SetVariable("LTSCALE", 2.5);
  EXPECT_EQ(doc->GetVariable("AUNITS").AsInteger(), 3);
  EXPECT_EQ(doc->GetVariable("CMDECHO").AsInteger(), 0);

  EXPECT_EQ(ErrorOf([&] { doc->GetVariable("NOSUCHVARIABLE"); }), errors::kInvalidInput);
  EXPECT_EQ(ErrorOf([&] { doc->SetVariable("NOSUCHVARIABLE", std::int32_t{1}); }),
            errors::kInvalidInput);
  EXPECT_EQ(ErrorOf([&] { doc->SetVariable("AUNITS", "three"); }), errors::kInvalidArgument);
  EXPECT_EQ(ErrorOf([&] { doc->SetVariable("AUNITS", std::int32_t{70000}); }),
            errors::kInvalidArgument);
  EXPECT_EQ(ErrorOf([&] { doc->SetVariable("DWGNAME", "x.dxf"); }), errors::kInvalidInput);
  EXPECT_EQ(doc->GetVariable("AUNITS").AsInteger(), 3);  // a refused value changes nothing

  doc->Save();
  auto reopened = cad::Application::Create()->Open(path);
  EXPECT_EQ(reopened->GetVariable("AUNITS").AsInteger(), 3);
  EXPECT_EQ(reopened->GetVariable("LTSCALE").AsReal(), 2.5);
  EXPECT_EQ(reopened->GetVariable("CMDECHO").AsInteger(), 1);  // a session variable
}

TEST(Layers, AddColourFreezeOnOffAndTheCurrentLayer) {
  REQUIRE_FIXTURES();
  const auto path = cad_test::CopyFixture("empty_r2000.dxf");
  auto app = cad::Application::Create();
  auto doc = app->Open(path);
  auto layers = doc->Layers();
  EXPECT_EQ(ErrorOf([&] { layers->Item("ZUVA_SP_FZG"); }), errors::kKeyNotFound);
  auto vehicles = layers->Add("ZUVA_SP_FZG");
  EXPECT_EQ(vehicles->Color(), 7);
  vehicles->SetColor(50);
  EXPECT_EQ(layers->Add("zuva_sp_fzg")->Color(), 50);  // the existing one, any case
  auto grid = layers->Add("ZUVA_DG_RAST");
  grid->SetColor(252);
  grid->SetFreeze(true);
  grid->SetLayerOn(false);
  EXPECT_TRUE(grid->Freeze());
  EXPECT_FALSE(grid->LayerOn());
  EXPECT_EQ(grid->Color(), 252);  // switching off keeps the colour
  EXPECT_EQ(ErrorOf([&] { doc->SetActiveLayer(grid); }), errors::kInvalidInput);  // frozen
  grid->SetFreeze(false);
  grid->SetLayerOn(true);
  doc->SetActiveLayer(vehicles);
  EXPECT_EQ(doc->ActiveLayer()->Name(), "ZUVA_SP_FZG");
  EXPECT_EQ(ErrorOf([&] { vehicles->SetFreeze(true); }), errors::kInvalidInput);  // current
  EXPECT_EQ(ErrorOf([&] { layers->Add("bad|name"); }), errors::kInvalidInput);
  EXPECT_EQ(ErrorOf([&] { vehicles->SetColor(256); }), errors::kInvalidArgument);

  auto circle = doc->ModelSpace()->AddCircle({1, 1, 0}, 0.25);
  EXPECT_EQ(circle->Layer(), "ZUVA_SP_FZG");
  grid->SetFreeze(true);
  // Locking and freezing are flags of their own.
  grid->SetLock(true);
  vehicles->SetLock(true);
  vehicles->SetLock(false);
  EXPECT_TRUE(grid->Lock());
  EXPECT_TRUE(grid->Freeze());
  EXPECT_FALSE(vehicles->Lock());
  doc->Save();
  auto again = cad::Application::Create()->Open(path);
  EXPECT_TRUE(again->Layers()->Item("ZUVA_DG_RAST")->Lock());
  EXPECT_TRUE(again->Layers()->Item("ZUVA_DG_RAST")->Freeze());
  EXPECT_FALSE(again->Layers()->Item("ZUVA_SP_FZG")->Lock());

  std::map<std::string, std::vector<std::string>> seen;
  std::string clayer;
  for (const auto& line : cad_test::PeerCheck({path})) {
    if (line[0] == "layer") seen[line[1]] = line;
    if (line[0] == "clayer") clayer = line[1];
  }
  EXPECT_EQ(seen["ZUVA_SP_FZG"],
            (std::vector<std::string>{"layer", "ZUVA_SP_FZG", "50", "0", "1"}));
  EXPECT_EQ(seen["ZUVA_DG_RAST"],
            (std::vector<std::string>{"layer", "ZUVA_DG_RAST", "252", "1", "1"}));
  EXPECT_EQ(clayer, "ZUVA_SP_FZG");
}

// A file that reads but whose entities lack what their geometry needs: each use of such
// an entity reports where and why; selection by window passes over it.
TEST(DamagedEntity, ReportsWhereAndWhyAndDoesNotStopSelection) {
  REQUIRE_FIXTURES();
  auto app = cad::Application::Create();
  auto doc = app->Open(Fixtures() / "damaged.dxf");
  auto circle = std::dynamic_pointer_cast<host::Circle>(doc->HandleToObject("A1"));
  auto polyline = std::dynamic_pointer_cast<host::LightweightPolyline>(doc->HandleToObject("A2"));
  ASSERT_TRUE(circle && polyline);
  const auto description = [](auto&& action) {
    try {
      action();
    } catch (const host::Error& e) {
      EXPECT_EQ(e.number(), errors::kInvalidInput);
      return e.description();
    }
    return std::string("no error");
  };
  EXPECT_EQ(description([&] { circle->Radius(); }),
            "damaged.dxf, line 5: CIRCLE, handle A1 has no group code 40");
  EXPECT_EQ(description([&] { polyline->Coordinates(); }),
            "damaged.dxf, line 27: LWPOLYLINE, handle A2: vertex without a y coordinate");
  EXPECT_EQ(circle->Layer(), "0");  // what can be read still reads

  auto set = doc->SelectionSets()->Add("S");
  set->Select(host::kSelectionSetCrossing, host::Point{-10, -10, 0}, host::Point{10, 10, 0}, {},
              {});
  ASSERT_EQ(set->Count(), 1);
  EXPECT_EQ(set->Item(0)->Handle(), "A3");
  set->Select(host::kSelectionSetAll, std::nullopt, std::nullopt, {}, {});
  EXPECT_EQ(set->Count(), 3);

  auto vl =
      std::dynamic_pointer_cast<host::VlApplication>(app->GetInterfaceObject("VL.Application.16"));
  auto functions = vl->ActiveDocument()->Functions();
  try {
    functions->Item("eval")->funcall(functions->Item("read")->funcall(
        host::Variant("(vlax-curve-getpointatdist (handent \"A2\") 1.0)")));
    ADD_FAILURE() << "walked a damaged curve";
  } catch (const host::Error& e) {
    EXPECT_EQ(e.number(), errors::kMethodFailed);
    EXPECT_NE(e.description().find("bad curve data of entity A2"), std::string::npos)
        << e.description();
  }
}

TEST(Open, RefusesAMalformedFileWithWhereAndWhyAndChangesNothing) {
  REQUIRE_FIXTURES();
  auto app = cad::Application::Create();
  auto doc = app->Open(Fixtures() / "tracks.dxf");
  try {
    app->Open(Fixtures() / "blocks" / "BROKEN.dxf");
    FAIL() << "opened";
  } catch (const host::Error& e) {
    EXPECT_EQ(e.number(), errors::kFileError);
    EXPECT_NE(e.description().find("BROKEN.dxf"), std::string::npos) << e.description();
  }
  EXPECT_EQ(ErrorOf([&] { app->Open(Fixtures() / "no-such-file.dxf"); }), errors::kFileError);
  EXPECT_EQ(app->Documents().size(), 1u);
  EXPECT_EQ(app->ActiveDocument(), doc);
}

TEST(Save, FailsWithAHostErrorAndLeavesThePreviousFile) {
  REQUIRE_FIXTURES();
  const auto path = cad_test::CopyFixture("tracks.dxf");
  auto app = cad::Application::Create();
  auto doc = app->Open(path);
  const auto size = std::filesystem::file_size(path);
  EXPECT_EQ(ErrorOf([&] { doc->SaveAs((path.parent_path() / "missing" / "x.dxf").string()); }),
            errors::kFileError);
  EXPECT_EQ(doc->FullName(), path.string());  // still the old file
  EXPECT_EQ(std::filesystem::file_size(path), size);
  EXPECT_EQ(ErrorOf([&] { app->New()->Save(); }), errors::kFileError);  // never saved
}

// ---- what a view learns of the changes since it last looked ---------------------------

struct ChangeCase {
  const char* what;
  std::function<void(host::Document&, const std::vector<host::EntityPtr>& base)> change;
  bool told;                  // the changes can be told entity by entity
  std::vector<int> erased;    // indices of the two entities there before
  std::vector<int> appended;  // the same, or 100 + k for the k-th entity drawn since
};

class ModelSpaceChanges : public testing::TestWithParam<ChangeCase> {};

TEST_P(ModelSpaceChanges, AreToldAsAppendedAndErasedEntitiesOrNotAtAll) {
  const ChangeCase& c = GetParam();
  auto app = cad::Application::Create();
  auto doc = app->New();
  const std::vector<host::EntityPtr> base = {doc->ModelSpace()->AddLine({0, 0, 0}, {1, 0, 0}),
                                             doc->ModelSpace()->AddLine({0, 1, 0}, {1, 1, 0})};
  doc->Blocks()->Add({0, 0, 0}, "B")->AddLine({0, 0, 0}, {1, 1, 0});
  const std::vector<const cad::dxf::Entity*> before = std::as_const(doc->drawing()).ModelSpace();
  // Appended entities are alive and named by their handles: a new entity may take the
  // memory of one erased before it.
  std::vector<std::string> before_handles;
  for (const host::EntityPtr& e : base) before_handles.push_back(e->Handle());
  const std::uint64_t since = doc->revision();
  c.change(*doc, base);

  std::vector<const cad::dxf::Entity*> appended, erased;
  ASSERT_EQ(doc->core()->ModelSpaceChangesSince(since, appended, erased), c.told) << c.what;
  if (!c.told) return;
  std::vector<std::string> drawn;
  for (const cad::dxf::Entity* e : std::as_const(doc->drawing()).ModelSpace()) {
    const std::string h(e->record.handle());
    if (std::find(before_handles.begin(), before_handles.end(), h) == before_handles.end())
      drawn.push_back(h);
  }
  const auto label = [&](const cad::dxf::Entity* e) {
    const std::string h(e->record.handle());
    const auto old = std::find(before_handles.begin(), before_handles.end(), h);
    if (old != before_handles.end()) return static_cast<int>(old - before_handles.begin());
    const auto now = std::find(drawn.begin(), drawn.end(), h);
    return now != drawn.end() ? 100 + static_cast<int>(now - drawn.begin()) : -1;
  };
  std::vector<int> got_appended, got_erased;
  for (const cad::dxf::Entity* e : appended) got_appended.push_back(label(e));
  for (const cad::dxf::Entity* e : erased) {
    const auto old = std::find(before.begin(), before.end(), e);
    got_erased.push_back(old != before.end() ? static_cast<int>(old - before.begin()) : -1);
  }
  EXPECT_EQ(got_appended, c.appended) << c.what;
  EXPECT_EQ(got_erased, c.erased) << c.what;
  // Nothing since now.
  EXPECT_TRUE(doc->core()->ModelSpaceChangesSince(doc->revision(), appended, erased));
  EXPECT_TRUE(appended.empty() && erased.empty());
}

using Base = const std::vector<host::EntityPtr>&;
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelSpaceChanges,
    testing::Values(
        ChangeCase{"nothing", [](host::Document&, Base) {}, true, {}, {}},
        ChangeCase{"two lines drawn",
                   [](host::Document& d, Base) {
                     d.ModelSpace()->AddLine({5, 5, 0}, {6, 6, 0});
                     d.ModelSpace()->AddCircle({5, 5, 0}, 2);
                   },
                   true,
                   {},
                   {100, 101}},
        ChangeCase{"one erased", [](host::Document&, Base b) { b[0]->Delete(); }, true, {0}, {}},
        ChangeCase{"drawn and erased again",
                   [](host::Document& d, Base) {
                     d.ModelSpace()->AddLine({5, 5, 0}, {6, 6, 0})->Delete();
                   },
                   true,
                   {},
                   {}},
        ChangeCase{"erased, then another drawn",
                   [](host::Document& d, Base b) {
                     b[0]->Delete();
                     d.ModelSpace()->AddLine({5, 5, 0}, {6, 6, 0});
                   },
                   true,
                   {0},
                   {100}},
        ChangeCase{"its colour changed",
                   [](host::Document&, Base b) { b[1]->SetColor(3); },
                   true,
                   {1},
                   {1}},
        ChangeCase{"changed twice, then erased",
                   [](host::Document&, Base b) {
                     b[1]->SetColor(3);
                     b[1]->SetColor(4);
                     b[1]->Delete();
                   },
                   true,
                   {1},
                   {}},
        ChangeCase{"drawn, then changed",
                   [](host::Document& d, Base) {
                     d.ModelSpace()->AddLine({5, 5, 0}, {6, 6, 0})->SetColor(2);
                   },
                   true,
                   {},
                   {100}},
        ChangeCase{"redrawn", [](host::Document&, Base b) { b[0]->Update(); }, true, {0}, {0}},
        ChangeCase{"the current layer set, its layer thawed and turned on again",
                   [](host::Document& d, Base) {
                     const host::LayerPtr layer = d.Layers()->Item("0");
                     layer->SetFreeze(false);
                     layer->SetLayerOn(true);
                     d.SetActiveLayer(layer);
                     d.ModelSpace()->AddLine({5, 5, 0}, {6, 6, 0});
                   },
                   true,
                   {},
                   {100}},
        ChangeCase{"a layer turned off",
                   [](host::Document& d, Base) { d.Layers()->Item("0")->SetLayerOn(false); },
                   false,
                   {},
                   {}},
        ChangeCase{"a layer added",
                   [](host::Document& d, Base) {
                     d.ModelSpace()->AddLine({5, 5, 0}, {6, 6, 0});
                     d.Layers()->Add("NEU");
                   },
                   false,
                   {},
                   {}},
        ChangeCase{"a block definition changed",
                   [](host::Document& d, Base) {
                     d.Blocks()->Item("B")->AddLine({0, 0, 0}, {2, 1, 0});
                   },
                   false,
                   {},
                   {}}),
    [](const testing::TestParamInfo<ChangeCase>& p) {
      std::string name = p.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

}  // namespace
