// Entities created through the host objects, in every drawing version the model writes:
// the records (a golden file of their tags), what ezdxf reads back, and ezdxf's audit.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cad/application.h"
#include "cad/document_core.h"
#include "cad/dxf/record.h"
#include "cad_test_support.h"
#include "host/error.h"

namespace {

using cad_test::ErrorOf;
namespace errors = host::errors;

struct Template {
  const char* file;
  bool markers;  // subclass markers and owner handles (R13 and later)
  bool handles;  // handles at all (an R12 file may have none)
};

// The entities every case creates, in order: each kind of entity the add-in makes, with the
// properties it sets.
void Draw(host::Document& doc) {
  auto layer = doc.Layers()->Add("ZUVA_FZ_ACHS");
  layer->SetColor(21);
  doc.SetActiveLayer(layer);
  auto ms = doc.ModelSpace();

  const double chain[] = {0, 0, 10, 0, 10, 5};
  auto pl = ms->AddLightWeightPolyline(chain);
  pl->SetColor(host::kColorByLayer);
  pl->SetLinetype("BYLAYER");
  pl->SetLineweight(host::kLineweightByLayer);
  pl->Update();
  const double red[] = {1, 1, 2, 2};
  ms->AddLightWeightPolyline(red)->SetColor(1);

  auto line = ms->AddLine({0, 0, 0}, {3, 4, 0});
  line->SetLinetype("dashed");
  line->SetLineweight(35);
  ms->AddCircle({5, 5, 0}, 0.25)->Update();

  const std::pair<host::TextAlignment, host::Point> labels[] = {
      {host::TextAlignment::kTopLeft, {1, 10, 0}},
      {host::TextAlignment::kMiddleLeft, {1, 12, 0}},
      {host::TextAlignment::kMiddleRight, {1, 14, 0}}};
  for (const auto& [alignment, at] : labels) {
    auto text = ms->AddText("10", at, 2.5);
    text->SetAlignment(alignment);
    text->SetTextAlignmentPoint(at);
    text->Update();
  }

  auto mark = ms->InsertBlock({20, 0, 0}, "MARK", 1, 1, 1, 0.5);
  const auto attributes = mark->GetAttributes();
  attributes.at(0)->SetTextString("LP");
  attributes.at(1)->SetTextString("x30/2.5");
  mark->Update();

  ms->AddLine({9, 9, 0}, {9, 10, 0})->Delete();
}

// The tags of every model space entity after the first `skip`, handles and owners
// replaced by what they refer to.
std::string Tags(const cad::Document& doc, std::size_t skip) {
  std::ostringstream out;
  const auto entities = doc.drawing().ModelSpace();
  const std::string owner(doc.drawing().ModelSpaceOwner());
  for (std::size_t i = skip; i < entities.size(); ++i) {
    const cad::dxf::Entity& e = *entities[i];
    auto dump = [&](const cad::dxf::Record& r) {
      for (const cad::dxf::TagView t : r.tags()) {
        std::string value(t.value);
        if (t.code == 5) value = "<handle>";
        if (t.code == 330) {
          value = value == owner        ? "<model space>"
                  : value == e.handle() ? "<entity>"
                                        : "<?" + value + ">";
        }
        out << t.code << ' ' << value << '\n';
      }
    };
    dump(e.record);
    for (const auto& f : e.followers) dump(f);
  }
  return out.str();
}

std::string GoldenPath() {
  return std::string(VELVOTRA_CAD_TEST_DIR) + "/created_entities.golden";
}

// The golden file: "## <template>" then that case's tags.
std::map<std::string, std::string> ReadGolden() {
  std::map<std::string, std::string> cases;
  std::ifstream in(GoldenPath());
  std::string line, current;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) {
      current = line.substr(3);
      cases[current];
    } else if (!current.empty()) {
      cases[current] += line + '\n';
    }
  }
  return cases;
}

class Create : public testing::TestWithParam<Template> {};

TEST_P(Create, WritesRecordsOfTheVersionThatEzdxfReadsWithACleanAudit) {
  REQUIRE_FIXTURES();
  const Template t = GetParam();
  const auto path = cad_test::CopyFixture(t.file);
  auto app = cad::Application::Create();
  auto doc = app->Open(path);
  const std::size_t before = doc->drawing().ModelSpace().size();
  Draw(*doc);
  doc->Save();

  // The records, tag for tag, against the golden file (VELVOTRA_UPDATE_GOLDEN=1 rewrites
  // the case after a deliberate change; review the difference before committing it).
  const std::string tags = Tags(*doc, before);
  if (std::getenv("VELVOTRA_UPDATE_GOLDEN")) {
    auto cases = ReadGolden();
    cases[t.file] = tags;
    std::ofstream out(GoldenPath());
    for (const auto& [name, text] : cases) out << "## " << name << '\n' << text;
  }
  EXPECT_EQ(tags, ReadGolden()[t.file]) << "golden case " << t.file << " of " << GoldenPath();

  // The form the version needs: handles where the drawing has them, owners and subclass
  // markers from R13 on.
  const auto entities = doc->drawing().ModelSpace();
  for (std::size_t i = before; i < entities.size(); ++i) {
    const cad::dxf::Record& r = entities[i]->record;
    EXPECT_EQ(!r.handle().empty(), t.handles) << r.type();
    EXPECT_EQ(r.Has(330), t.markers) << r.type();
    EXPECT_EQ(r.has_subclass_markers(), t.markers) << r.type();
  }

  // ezdxf reads the file, its audit finds nothing, and it sees what we made.
  const auto lines = cad_test::PeerCheck({path});
  EXPECT_EQ(cad_test::AuditProblems(lines), "");
  std::vector<std::string> seen;
  for (const auto& l : lines) {
    if (l[0] != "entity") continue;
    std::string joined = l[1];
    for (std::size_t i = 3; i < l.size(); ++i) joined += "|" + l[i];  // without the handle
    seen.push_back(joined);
  }
  const bool r12 = !t.markers;
  const std::string weight = r12 ? "-1" : "35";
  const std::string polyline = r12 ? "POLYLINE|ZUVA_FZ_ACHS|256|BYLAYER|-1|AcDb2dPolyline|0|"
                                     "0,0,0 10,0,0 10,5,0"
                                   : "LWPOLYLINE|ZUVA_FZ_ACHS|256|BYLAYER|-1|0|0,0,0 10,0,0 10,5,0";
  const std::string red = r12 ? "POLYLINE|ZUVA_FZ_ACHS|1|BYLAYER|-1|AcDb2dPolyline|0|1,1,0 2,2,0"
                              : "LWPOLYLINE|ZUVA_FZ_ACHS|1|BYLAYER|-1|0|1,1,0 2,2,0";
  const std::vector<std::string> expected_tail{
      polyline,
      red,
      "LINE|ZUVA_FZ_ACHS|256|DASHED|" + weight + "|0,0,0|3,4,0",
      "CIRCLE|ZUVA_FZ_ACHS|256|BYLAYER|-1|5,5,0|0.25",
      "TEXT|ZUVA_FZ_ACHS|256|BYLAYER|-1|10|1,7.5,0|1,10,0|0|3|2.5|0",
      "TEXT|ZUVA_FZ_ACHS|256|BYLAYER|-1|10|1,10.75,0|1,12,0|0|2|2.5|0",
      "TEXT|ZUVA_FZ_ACHS|256|BYLAYER|-1|10|-3,12.75,0|1,14,0|2|2|2.5|0",
      "INSERT|ZUVA_FZ_ACHS|256|BYLAYER|-1|MARK|20,0,0|1,1,1|28.64788976|"
      "ID=LP@20.26327477,0.1438276616,0 BEZ=x30/2.5@20.40710243,-0.119447107,0",
  };
  ASSERT_GE(seen.size(), expected_tail.size());
  const std::vector<std::string> tail(seen.end() - static_cast<long>(expected_tail.size()),
                                      seen.end());
  EXPECT_EQ(tail, expected_tail);
  EXPECT_EQ(seen.size(), before + expected_tail.size());  // the erased line is gone
}

INSTANTIATE_TEST_SUITE_P(Versions, Create,
                         testing::Values(Template{"r12_nohandles.dxf", false, false},
                                         Template{"empty_r12.dxf", false, true},
                                         Template{"empty_r2000.dxf", true, true},
                                         Template{"empty_r2018.dxf", true, true}),
                         [](const testing::TestParamInfo<Template>& p) {
                           std::string name = p.param.file;
                           return name.substr(0, name.find('.'));
                         });

class NewDrawing : public testing::TestWithParam<const char*> {};

// A drawing the host makes from nothing takes every kind of entity the add-in draws, and
// ezdxf reads it with a clean audit.
TEST_P(NewDrawing, TakesTheAddInsEntities) {
  REQUIRE_FIXTURES();
  auto app = cad::Application::Create();
  auto doc = app->New(GetParam());
  auto layer = doc->Layers()->Add("ZUVA_DG_RAST");
  layer->SetColor(252);
  doc->SetActiveLayer(layer);
  auto ms = doc->ModelSpace();
  const double xy[] = {0, 0, 5, 5, 10, 0};
  ms->AddLightWeightPolyline(xy)->SetColor(1);
  ms->AddLine({0, 0, 0}, {0, 10, 0});
  ms->AddCircle({2, 2, 0}, 0.25);
  auto text = ms->AddText("20", {3, 3, 0}, 2);
  text->SetAlignment(host::TextAlignment::kTopLeft);
  text->SetTextAlignmentPoint({3, 3, 0});
  auto block = doc->Blocks()->Add({0, 0, 0}, "VT_FZ_LM");
  block->AddCircle({0, 0, 0}, 0.5);
  ms->InsertBlock({4, 4, 0}, "VT_FZ_LM", 1, 1, 1, 0);
  const auto path = cad_test::FreshFolder("new") / "new.dxf";
  doc->SaveAs(path.string());
  EXPECT_EQ(doc->Name(), "new.dxf");
  const auto lines = cad_test::PeerCheck({path});
  EXPECT_EQ(cad_test::AuditProblems(lines), "");
  int entities = 0;
  for (const auto& l : lines) entities += l[0] == "entity";
  EXPECT_EQ(entities, 5);
}

INSTANTIATE_TEST_SUITE_P(Versions, NewDrawing, testing::Values("AC1009", "AC1015", "AC1032"));

TEST(Create, RefusesBadArgumentsAndChangesNothing) {
  auto app = cad::Application::Create();
  auto doc = app->New("AC1015");
  auto ms = doc->ModelSpace();
  const int count = ms->Count();
  const double one_vertex[] = {1, 1};
  const double odd[] = {1, 1, 2};
  const double nan_vertex[] = {0, 0, std::nan(""), 1};
  EXPECT_EQ(ErrorOf([&] { ms->AddLightWeightPolyline(one_vertex); }), errors::kInvalidArgument);
  EXPECT_EQ(ErrorOf([&] { ms->AddLightWeightPolyline(odd); }), errors::kInvalidArgument);
  EXPECT_EQ(ErrorOf([&] { ms->AddLightWeightPolyline(nan_vertex); }), errors::kInvalidArgument);
  EXPECT_EQ(ErrorOf([&] { ms->AddCircle({0, 0, 0}, 0); }), errors::kInvalidArgument);
  EXPECT_EQ(ErrorOf([&] { ms->AddText("x", {0, 0, 0}, -1); }), errors::kInvalidArgument);
  EXPECT_EQ(ErrorOf([&] {
              ms->InsertBlock({0, 0, 0}, "NOWHERE", 1, 1, 1, 0);
            }),
            errors::kBlockFileNotFound);
  EXPECT_EQ(ErrorOf([&] {
              ms->InsertBlock({0, 0, 0}, "x", 0, 1, 1, 0);
            }),
            errors::kInvalidArgument);
  EXPECT_EQ(ms->Count(), count);

  auto line = ms->AddLine({0, 0, 0}, {1, 0, 0});
  EXPECT_EQ(ErrorOf([&] { line->SetLayer("NO_SUCH_LAYER"); }), errors::kKeyNotFound);
  EXPECT_EQ(ErrorOf([&] { line->SetLinetype("NO_SUCH_LINETYPE"); }), errors::kKeyNotFound);
  EXPECT_EQ(ErrorOf([&] { line->SetColor(257); }), errors::kInvalidArgument);
  EXPECT_EQ(ErrorOf([&] { line->SetLineweight(33); }), errors::kInvalidArgument);
  EXPECT_EQ(line->Layer(), "0");
  EXPECT_EQ(line->Color(), host::kColorByLayer);
  EXPECT_EQ(line->Lineweight(), host::kLineweightByLayer);

  auto text = ms->AddText("x", {0, 0, 0}, 1);
  // The alignment point belongs to aligned text only, as in the host.
  EXPECT_EQ(ErrorOf([&] { text->SetTextAlignmentPoint({1, 1, 0}); }), errors::kNotApplicable);
}

}  // namespace
