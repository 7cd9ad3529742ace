// The services the document model builds on, over a small R2000 site plan
// (fixtures/site_r2000.dxf): handles, header, tables, blocks, model space, appending and
// erasing, and atomic saving. ezdxf reads what was changed as an independent peer.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "cad/dxf/drawing.h"
#include "cad/dxf/errors.h"
#include "cad/dxf/reader.h"
#include "test_support.h"

namespace cad::dxf {
namespace {

namespace fs = std::filesystem;

class SitePlan : public ::testing::Test {
 protected:
  void SetUp() override {
    bytes_ = testing::ReadBytes(testing::DataDir() / "fixtures" / "site_r2000.dxf");
    drawing_ = Drawing::Parse(bytes_, "site_r2000.dxf");
    ASSERT_TRUE(drawing_.warnings().empty()) << drawing_.warnings()[0].message;
  }
  std::string Written() const {
    std::ostringstream out;
    drawing_.Write(out);
    return out.str();
  }
  std::uint64_t Seed() const { return ParseHandle(drawing_.HeaderValue("$HANDSEED")); }

  std::string bytes_;
  Drawing drawing_;
};

TEST_F(SitePlan, FindsWhatHandlesStandFor) {
  EXPECT_EQ(drawing_.version(), "AC1015");
  EXPECT_EQ(drawing_.version_number(), 1015);
  Location line = drawing_.Locate("30");
  ASSERT_TRUE(line);
  EXPECT_EQ(line.kind, RecordKind::kEntity);
  EXPECT_EQ(line.entity->type(), "LINE");
  EXPECT_EQ(line.block, nullptr);
  const Location vertex = drawing_.Locate("33");
  EXPECT_EQ(vertex.kind, RecordKind::kFollower);
  EXPECT_EQ(vertex.entity->handle(), "32");
  const Location in_block = drawing_.Locate("26");
  EXPECT_EQ(in_block.kind, RecordKind::kEntity);
  ASSERT_NE(in_block.block, nullptr);
  EXPECT_EQ(in_block.block->name(), "Truck");
  EXPECT_EQ(drawing_.Locate("11").kind, RecordKind::kTableEntry);
  EXPECT_EQ(drawing_.Locate("11").table->name(), "LAYER");
  EXPECT_EQ(drawing_.Locate("24").kind, RecordKind::kBlockBegin);
  EXPECT_EQ(drawing_.Locate("C").kind, RecordKind::kObject);
  EXPECT_EQ(drawing_.FindByHandle("3a"), drawing_.FindByHandle("3A")) << "handles are numbers";
  EXPECT_EQ(drawing_.FindByHandle("003A"), drawing_.FindByHandle("3A"));
  EXPECT_EQ(drawing_.FindByHandle("77"), nullptr);
  EXPECT_EQ(drawing_.FindByHandle("not a handle"), nullptr);
}

TEST_F(SitePlan, HeaderTablesAndBlocksByName) {
  EXPECT_EQ(drawing_.HeaderValue("$INSUNITS"), "     6");
  EXPECT_EQ(drawing_.HeaderValue("$clayer"), "0");
  EXPECT_EQ(drawing_.HeaderValue("$NOSUCH", "fallback"), "fallback");
  drawing_.SetHeaderValue("$CLAYER", 8, "Road");
  drawing_.SetHeaderVariable("$EXTMIN", {Tag{10, "0.0"}, Tag{20, "0.0"}, Tag{30, "0.0"}});
  EXPECT_EQ(drawing_.HeaderValue("$CLAYER"), "Road");
  EXPECT_EQ(drawing_.FindHeaderVariable("$EXTMIN")->values.size(), 3u);
  EXPECT_EQ(drawing_.FindTable("layer"), drawing_.FindTable("LAYER"));
  EXPECT_EQ(drawing_.FindTableEntry("LAYER", "ROAD")->Value(62), "1");
  EXPECT_EQ(drawing_.FindTableEntry("LAYER", "Kerb"), nullptr);
  EXPECT_EQ(drawing_.FindBlock("TRUCK"), drawing_.FindBlock("truck"));
  ASSERT_NE(drawing_.FindBlock("Truck"), nullptr);
  EXPECT_EQ(drawing_.FindBlock("Truck")->entities().size(), 2u);
  EXPECT_EQ(drawing_.Blocks().size(), 3u);
  EXPECT_EQ(drawing_.ModelSpaceOwner(), "1F");
  std::vector<std::string> model;
  for (const Entity* e : drawing_.ModelSpace()) model.emplace_back(e->handle());
  EXPECT_EQ(model, (std::vector<std::string>{"30", "31", "32", "36", "3A"}))
      << "file order, without the paper space circle 39";
  EXPECT_EQ(drawing_.ModelSpace()[2]->followers.size(), 3u);
}

TEST_F(SitePlan, UntouchedItWritesBackByteForByte) {
  EXPECT_EQ(Written(), bytes_);
}

TEST_F(SitePlan, AppendedRecordsGetFreshHandlesOwnersAndFollowers) {
  const std::uint64_t seed = Seed();
  Table& layers = *drawing_.FindTable("LAYER");
  Record& kerb = drawing_.AddTableEntry(
      layers, Record("LAYER", {Tag{100, "AcDbSymbolTableRecord"}, Tag{100, "AcDbLayerTableRecord"},
                               Tag{2, "Kerb"}, Tag{70, "0"}, Tag{62, "3"}, Tag{6, "Continuous"}}));
  EXPECT_EQ(ParseHandle(kerb.handle()), seed);
  EXPECT_EQ(kerb.owner(), "2");
  EXPECT_EQ(drawing_.FindTableEntry("LAYER", "KERB"), &kerb);
  EXPECT_THROW(drawing_.AddTableEntry(layers, Record("LAYER", {Tag{2, "kerb"}})),
               std::invalid_argument);

  Entity polyline{
      Record("POLYLINE", {Tag{100, "AcDbEntity"}, Tag{8, "Kerb"}, Tag{100, "AcDb2dPolyline"},
                          Tag{66, "1"}, Tag{10, "0.0"}, Tag{20, "0.0"}, Tag{30, "0.0"}}),
      {}};
  for (int i = 0; i < 2; ++i) {
    polyline.followers.emplace_back(Record(
        "VERTEX",
        {Tag{100, "AcDbEntity"}, Tag{8, "Kerb"}, Tag{100, "AcDbVertex"}, Tag{100, "AcDb2dVertex"},
         Tag{10, std::to_string(i) + ".0"}, Tag{20, "1.0"}, Tag{30, "0.0"}}));
  }
  Entity& added = drawing_.AppendEntity(drawing_.entities(), std::move(polyline));
  ASSERT_EQ(added.followers.size(), 3u) << "a SEQEND is added";
  EXPECT_EQ(added.followers.back().type(), "SEQEND");
  EXPECT_EQ(added.record.owner(), "1F") << "model space";
  EXPECT_EQ(added.followers[0].owner(), added.handle());
  EXPECT_EQ(drawing_.Locate(added.followers[2].handle()).entity, &added);
  EXPECT_GT(Seed(), ParseHandle(added.followers[2].handle()));
  EXPECT_EQ(drawing_.ModelSpace().back(), &added);

  Block& sign = drawing_.AddBlock("Sign", Point{1, 2, 0});
  EXPECT_THROW(drawing_.AddBlock("SIGN"), std::invalid_argument);
  const Record* sign_record = drawing_.FindTableEntry("BLOCK_RECORD", "Sign");
  ASSERT_NE(sign_record, nullptr);
  EXPECT_EQ(sign.begin_record().owner(), sign_record->handle());
  Entity& circle = drawing_.AppendEntity(
      sign.entities(),
      Entity{Record("CIRCLE", {Tag{100, "AcDbEntity"}, Tag{8, "0"}, Tag{100, "AcDbCircle"},
                               Tag{10, "0.0"}, Tag{20, "0.0"}, Tag{30, "0.0"}, Tag{40, "1.0"}}),
             {}});
  EXPECT_EQ(circle.record.owner(), sign_record->handle());
  EXPECT_EQ(drawing_.Locate(circle.handle()).block, &sign);

  // A handle in use changes nothing.
  const std::string before = Written();
  EXPECT_THROW(drawing_.AppendEntity(drawing_.entities(),
                                     Entity{Record("LINE", {Tag{5, "30"}, Tag{8, "0"}}), {}}),
               std::invalid_argument);
  EXPECT_EQ(Written(), before);

  // What we wrote, ezdxf reads and finds nothing wrong with.
  if (!testing::HaveEzdxf()) GTEST_SKIP() << "no ezdxf";
  const fs::path dir = testing::FreshTempDir("append");
  drawing_.Save(dir / "appended.dxf");
  const std::string command =
      std::string(testing::kPython) +
      " -c \"import sys, ezdxf; d = ezdxf.readfile(sys.argv[1]); a = d.audit(); "
      "n = len(d.modelspace()); b = len(d.blocks.get('Sign')); "
      "print(len(a.errors), len(a.fixes), n, b, d.layers.get('Kerb').color)\" " +
      (dir / "appended.dxf").string() + " > " + (dir / "out.txt").string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(testing::ReadBytes(dir / "out.txt"), "0 0 6 1 3\n");
  fs::remove_all(dir);
}

TEST_F(SitePlan, ErasingTakesFollowersAndBlockEntitiesOutOfTheIndex) {
  EXPECT_TRUE(drawing_.Erase("32"));
  EXPECT_EQ(drawing_.FindByHandle("32"), nullptr);
  EXPECT_EQ(drawing_.FindByHandle("34"), nullptr) << "its vertex";
  EXPECT_FALSE(drawing_.Erase("32"));
  EXPECT_THROW(drawing_.Erase("37"), std::invalid_argument) << "an attribute alone";
  EXPECT_THROW(drawing_.Erase("25"), std::invalid_argument) << "an ENDBLK alone";
  EXPECT_TRUE(drawing_.Erase("24"));
  EXPECT_EQ(drawing_.FindBlock("Truck"), nullptr);
  EXPECT_EQ(drawing_.FindByHandle("26"), nullptr);
  EXPECT_TRUE(drawing_.Erase("11"));
  EXPECT_EQ(drawing_.FindTableEntry("LAYER", "Road"), nullptr);
  const std::size_t erased = drawing_.EraseEntities(
      drawing_.entities(), [](const Entity& e) { return e.record.Value(8) == "Road"; });
  EXPECT_EQ(erased, 3u);
  EXPECT_EQ(drawing_.FindByHandle("30"), nullptr);
  std::vector<std::string> left;
  for (const Entity& e : drawing_.entities()) left.emplace_back(e.handle());
  EXPECT_EQ(left, (std::vector<std::string>{"36", "39"}));
  // The rest reads back clean.
  const Drawing again = Drawing::Parse(Written(), "after erasing");
  for (const Warning& w : again.warnings()) EXPECT_FALSE(w.repaired) << w.message;
}

TEST_F(SitePlan, CountsThatDisagreeWithTheirTagsAreWrittenAsTheTagsGive) {
  Record& polyline = *drawing_.FindByHandle("31");  // LWPOLYLINE, 90 = 3
  polyline.Append(Tag{10, "0.0"});
  polyline.Append(Tag{20, "10.0"});
  const std::vector<Tag> written = ReadTags(Written(), "written");
  std::size_t i = 0;
  while (!(written[i].code == 5 && written[i].value == "31")) ++i;
  while (written[i].code != 90) ++i;
  EXPECT_EQ(written[i].value, "4");
  EXPECT_EQ(drawing_.FindByHandle("31")->Value(90), "3") << "the drawing itself is not changed";
}

TEST_F(SitePlan, NewHandlesStayAboveEveryHandleAndTheSeed) {
  drawing_.SetHeaderValue("$HANDSEED", 5, "20");  // below the file's handles
  const std::string a = drawing_.NewHandle();
  const std::string b = drawing_.NewHandle();
  EXPECT_GT(ParseHandle(a), 0x3Au);
  EXPECT_EQ(ParseHandle(b), ParseHandle(a) + 1);
  EXPECT_EQ(Seed(), ParseHandle(b) + 1);
}

Entity NewLine(double y) {
  return Entity{Record("LINE", {Tag{100, "AcDbEntity"}, Tag{8, "0"}, Tag{100, "AcDbLine"},
                                Tag{10, "0.0"}, Tag{20, FormatDouble(y)}, Tag{30, "0.0"},
                                Tag{11, "1.0"}, Tag{21, FormatDouble(y)}, Tag{31, "0.0"}}),
                {}};
}

TEST_F(SitePlan, WhenNoHandleIsLeftNothingMoreIsAddedAndTheDrawingStaysAsItWas) {
  // The last handle there is to give, and then none: the seed cannot move past
  // FFFFFFFFFFFFFFFF, so that is where the drawing stops taking records.
  drawing_.SetHeaderValue("$HANDSEED", 5, "FFFFFFFFFFFFFFFE");
  const Entity& last = drawing_.AppendEntity(drawing_.entities(), NewLine(1.0));
  EXPECT_EQ(last.handle(), "FFFFFFFFFFFFFFFE");
  EXPECT_EQ(drawing_.HeaderValue("$HANDSEED"), "FFFFFFFFFFFFFFFF");
  const std::string before = Written();
  const std::size_t count = drawing_.entities().size();
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      drawing_.AppendEntity(drawing_.entities(), NewLine(2.0));
      FAIL() << "an entity was added without a handle to give it";
    } catch (const HandlesExhausted& e) {
      EXPECT_NE(std::string(e.what()).find("no handle is left"), std::string::npos) << e.what();
    }
    EXPECT_THROW(drawing_.AddBlock("MORE"), HandlesExhausted);
  }
  EXPECT_EQ(drawing_.entities().size(), count);
  EXPECT_EQ(Written(), before) << "a refused addition changes nothing";
  const Drawing again = Drawing::Parse(before, "again");
  EXPECT_TRUE(again.warnings().empty()) << again.warnings()[0].message;

  // A file whose own records reach the last handle: its seed is set there, and it takes
  // nothing new either.
  drawing_.FindByHandle("FFFFFFFFFFFFFFFE")->Set(5, "FFFFFFFFFFFFFFFF");
  drawing_.SetHeaderValue("$HANDSEED", 5, "100");
  Drawing full = Drawing::Parse(Written(), "full");
  EXPECT_EQ(full.HeaderValue("$HANDSEED"), "FFFFFFFFFFFFFFFF");
  EXPECT_THROW(full.AppendEntity(full.entities(), NewLine(3.0)), HandlesExhausted);
}

TEST(BareCarriageReturn, ATextThatHoldsOneOpensAndSavesAfterWorkAndReadsBackTheSame) {
  for (const char* name : {"bare_cr_in_text_lf_untouched", "bare_cr_in_text_crlf_untouched"}) {
    SCOPED_TRACE(name);
    const fs::path dir = testing::FreshTempDir("bare_cr");
    Drawing drawing = Drawing::Read(testing::DataDir() / name / "input.dxf");
    std::vector<std::string> texts;
    for (const Entity* e : drawing.ModelSpace()) texts.emplace_back(e->record.Value(1));
    ASSERT_EQ(texts, (std::vector<std::string>{"Einm\xC3\xBCndung\rNord", "endet mit CR\r"}));
    drawing.AppendEntity(drawing.entities(),
                         Entity{Record("LINE", {Tag{8, "0"}, Tag{10, "0.0"}, Tag{20, "0.0"},
                                                Tag{11, "1.0"}, Tag{21, "1.0"}}),
                                {}});
    drawing.Save(dir / "result.dxf");
    const Drawing saved = Drawing::Read(dir / "result.dxf");
    EXPECT_TRUE(saved.warnings().empty()) << saved.warnings()[0].message;
    std::vector<std::string> read_back;
    for (const Entity* e : saved.ModelSpace()) {
      if (e->type() == "TEXT") read_back.emplace_back(e->record.Value(1));
    }
    EXPECT_EQ(read_back, texts);
    EXPECT_EQ(saved.ModelSpace().size(), 3u);
    fs::remove_all(dir);
  }
}

TEST_F(SitePlan, SavingReplacesAtomicallyAndKeepsTheOldFile) {
  const fs::path dir = testing::FreshTempDir("save");
  const fs::path target = dir / "plan.dxf";
  testing::WriteBytes(target, "previous contents");
  ::chmod(target.c_str(), 0640);
  drawing_.Save(target);
  EXPECT_EQ(testing::ReadBytes(target), bytes_);
  EXPECT_EQ(testing::ReadBytes(dir / "plan.dxf.bak"), "previous contents");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  drawing_.Save(target, SaveOptions{false});
  EXPECT_EQ(testing::ReadBytes(dir / "plan.dxf.bak"), "previous contents");

  // A value no DXF file can hold: the save fails, says why, and leaves everything as it was.
  drawing_.FindByHandle("3A")->Set(1, "two\nlines");
  try {
    drawing_.Save(target);
    FAIL();
  } catch (const SaveError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot write " + target.string()), std::string::npos)
        << e.what();
    EXPECT_NE(std::string(e.what()).find("line break"), std::string::npos) << e.what();
  }
  EXPECT_EQ(testing::ReadBytes(target), bytes_);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 2u) << "no temporary file is left behind";

  try {
    drawing_.Save(dir / "no such folder" / "plan.dxf");
    FAIL();
  } catch (const SaveError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot create a temporary file beside"),
              std::string::npos)
        << e.what();
  }
  fs::remove_all(dir);
}

TEST(DrawingCreate, NewDrawingsOfEveryVersionReadBackCleanHereAndInEzdxf) {
  const fs::path dir = testing::FreshTempDir("create");
  std::string files;
  for (const char* version :
       {"AC1009", "AC1012", "AC1014", "AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"}) {
    Drawing drawing = Drawing::Create(version);
    EXPECT_EQ(drawing.version(), version);
    const bool r13 = drawing.has_subclass_markers();
    Record line = r13 ? Record("LINE", {Tag{100, "AcDbEntity"}, Tag{8, "0"}, Tag{100, "AcDbLine"}})
                      : Record("LINE", {Tag{8, "0"}});
    line.SetPoint(10, Point{0, 0, 0}, "AcDbLine");
    line.SetPoint(11, Point{3, 4, 0}, "AcDbLine");
    const Entity& added = drawing.AppendEntity(drawing.entities(), Entity{line, {}});
    EXPECT_FALSE(added.handle().empty()) << version;
    EXPECT_NE(drawing.FindBlock(r13 ? "*Model_Space" : "$MODEL_SPACE"), nullptr) << version;
    EXPECT_NE(drawing.FindTableEntry("LAYER", "0"), nullptr) << version;
    const fs::path path = dir / (std::string(version) + ".dxf");
    drawing.Save(path);
    const Drawing again = Drawing::Read(path);
    EXPECT_TRUE(again.warnings().empty()) << version << ": " << again.warnings()[0].message;
    EXPECT_EQ(again.ModelSpace().size(), 1u);
    files += " " + path.string();
  }
  EXPECT_THROW((void)Drawing::Create("AC2000"), std::invalid_argument);
  if (!testing::HaveEzdxf()) GTEST_SKIP() << "no ezdxf";
  const std::string command =
      std::string(testing::kPython) +
      " -c \"import sys, ezdxf\nfor p in sys.argv[1:]:\n d = ezdxf.readfile(p); a = d.audit()\n"
      " print(len(a.errors) + len(a.fixes), len(d.modelspace()))\" " +
      files + " > " + (dir / "out.txt").string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string expected;
  for (int i = 0; i < 9; ++i) expected += "0 1\n";
  EXPECT_EQ(testing::ReadBytes(dir / "out.txt"), expected);
  fs::remove_all(dir);
}

TEST(DrawingRead, MissingFileSaysSo) {
  try {
    (void)Drawing::Read("/nonexistent/plan.dxf");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "cannot open /nonexistent/plan.dxf for reading");
  }
}

}  // namespace
}  // namespace cad::dxf
