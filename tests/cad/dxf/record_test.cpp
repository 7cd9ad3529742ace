// Typed access to a record's tags.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "cad/dxf/errors.h"
#include "cad/dxf/record.h"

namespace cad::dxf {
namespace {

// A LINE as R2000 writes it, with reactors, an extension dictionary and extended data that
// repeat codes of the record's own data.
Record ReactorLine() {
  return Record("LINE", {Tag{5, "2A", 2},
                         Tag{102, "{ACAD_REACTORS", 3},
                         Tag{330, "99", 4},
                         Tag{102, "}", 5},
                         Tag{102, "{ACAD_XDICTIONARY", 6},
                         Tag{360, "98", 7},
                         Tag{102, "}", 8},
                         Tag{330, "1F", 9},
                         Tag{100, "AcDbEntity", 10},
                         Tag{8, "Road", 11},
                         Tag{100, "AcDbLine", 12},
                         Tag{20, "2.0", 13},
                         Tag{10, "1.0", 14},
                         Tag{11, "4.0", 15},
                         Tag{21, "6.0", 16},
                         Tag{1001, "ZUVA", 17},
                         Tag{1000, "note", 18},
                         Tag{1010, "7.0", 19},
                         Tag{1020, "8.0", 20},
                         Tag{1001, "OTHER", 21},
                         Tag{1000, "other note", 22},
                         Tag{8, "not the layer", 23}});
}

TEST(RecordAccess, OwnDataSkipsApplicationGroupsAndExtendedData) {
  const Record line = ReactorLine();
  EXPECT_EQ(line.type(), "LINE");
  EXPECT_EQ(line.handle(), "2A");
  EXPECT_EQ(line.owner(), "1F") << "the reactor 99 is not the owner";
  EXPECT_EQ(line.Value(8), "Road");
  EXPECT_EQ(line.FindAll(8).size(), 1u) << "an 8 inside extended data is not the layer";
  EXPECT_EQ(line.Value(1000), "note") << "codes 1000 and up are looked up in extended data";
  EXPECT_FALSE(line.Has(360)) << "the extension dictionary lives in its group";
  EXPECT_TRUE(line.has_subclass_markers());
  const auto zuva = line.ExtendedData("zuva");
  ASSERT_EQ(zuva.size(), 4u);
  EXPECT_EQ(zuva[0].value, "ZUVA");
  EXPECT_EQ(zuva[3].value, "8.0");
  EXPECT_EQ(line.ExtendedData("OTHER").size(), 3u);
}

TEST(RecordAccess, PointsReadWhateverTheOrderOfTheirCoordinates) {
  const Record line = ReactorLine();
  EXPECT_EQ(line.GetPoint(10), (Point{1.0, 2.0, 0.0}));
  EXPECT_EQ(line.GetPoint(11), (Point{4.0, 6.0, 0.0}));
  EXPECT_EQ(line.GetPoint(12, Point{9, 9, 9}), (Point{9, 9, 9}));
  const Record polyline("LWPOLYLINE", {Tag{90, "3"}, Tag{10, "0"}, Tag{20, "1"}, Tag{20, "3"},
                                       Tag{10, "2"}, Tag{42, "0.5"}, Tag{10, "4"}, Tag{20, "5"}});
  const std::vector<Point> points = polyline.GetPoints(10);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[1], (Point{2, 3, 0}));
  EXPECT_EQ(points[2], (Point{4, 5, 0}));
}

TEST(RecordAccess, MissingOrUnequalCoordinatesNameTheLine) {
  const Record half(std::vector<Tag>{Tag{0, "POINT", 39}, Tag{10, "1.0", 41}});
  try {
    (void)half.GetPoint(10);
    FAIL();
  } catch (const ParseError& e) {
    EXPECT_EQ(e.line(), 39u);
    EXPECT_NE(std::string(e.what()).find("has no group code 20"), std::string::npos) << e.what();
  }
  const Record uneven("LWPOLYLINE", {Tag{10, "0", 7}, Tag{20, "0", 9}, Tag{10, "1", 11}});
  try {
    (void)uneven.GetPoints(10);
    FAIL();
  } catch (const ParseError& e) {
    EXPECT_EQ(e.line(), 11u);
    EXPECT_NE(std::string(e.what()).find("2 values of group code 10 but 1 of group code 20"),
              std::string::npos)
        << e.what();
  }
}

struct NumberCase {
  const char* text;
  bool real_ok;
  double real;
  bool int_ok;
  std::int64_t integer;
};

class StrictNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(StrictNumbers, AcceptOnlyWholeFiniteNumbers) {
  const NumberCase& c = GetParam();
  const Tag tag{40, c.text, 77};
  if (c.real_ok) {
    EXPECT_EQ(ParseDouble(tag), c.real);
  } else {
    try {
      (void)ParseDouble(tag, "CIRCLE, handle 2B");
      FAIL() << c.text;
    } catch (const ParseError& e) {
      const std::string message = e.what();
      EXPECT_EQ(e.line(), 77u);
      EXPECT_NE(message.find("line 77: group code 40 of CIRCLE, handle 2B: expected"),
                std::string::npos)
          << message;
    }
  }
  if (c.int_ok) {
    EXPECT_EQ(ParseInt(tag), c.integer);
  } else {
    EXPECT_THROW((void)ParseInt(tag), ParseError) << c.text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StrictNumbers,
    ::testing::Values(
        NumberCase{"1.5", true, 1.5, false, 0}, NumberCase{"  -2  ", true, -2.0, true, -2},
        NumberCase{"+3", true, 3.0, true, 3}, NumberCase{"     0", true, 0.0, true, 0},
        NumberCase{"1E+02", true, 100.0, false, 0}, NumberCase{".5", true, 0.5, false, 0},
        NumberCase{"1.", true, 1.0, false, 0}, NumberCase{"nan", false, 0, false, 0},
        NumberCase{"-inf", false, 0, false, 0}, NumberCase{"1e999", false, 0, false, 0},
        NumberCase{"1.5abc", false, 0, false, 0}, NumberCase{"1,5", false, 0, false, 0},
        NumberCase{"0x10", false, 0, false, 0}, NumberCase{"", false, 0, false, 0},
        NumberCase{"++1", false, 0, false, 0},
        NumberCase{"99999999999999999999", true, 1e20, false, 0}));

// A TEXT as R2000 writes it: AcDbText twice, the second holding the vertical alignment.
Record Text() {
  return Record("TEXT", {Tag{5, "40"}, Tag{330, "1F"}, Tag{100, "AcDbEntity"}, Tag{8, "0"},
                         Tag{100, "AcDbText"}, Tag{10, "0"}, Tag{20, "0"}, Tag{30, "0"},
                         Tag{40, "2.5"}, Tag{1, "Text"}, Tag{100, "AcDbText"}, Tag{73, "0"},
                         Tag{1001, "APP"}, Tag{1070, "1"}});
}

std::vector<int> Codes(const Record& record) {
  std::vector<int> codes;
  for (const TagView tag : record.tags()) codes.push_back(tag.code);
  return codes;
}

TEST(RecordSet, ReplacesOrInsertsAtTheEndOfTheSubclass) {
  Record text = Text();
  text.Set(8, "Road", "AcDbEntity");
  text.Set(62, "1", "AcDbEntity");      // new: at the end of AcDbEntity
  text.Set(72, "1", "AcDbText");        // new: at the end of the first AcDbText
  text.Set(73, "2", "AcDbText");        // found in the second AcDbText
  text.SetDouble(11, 5.0, "AcDbText");  // new point: x, then y and z right after
  text.SetDouble(21, 6.0, "AcDbText");
  text.Set(6, "DASHED");  // no subclass: the end of the own data
  EXPECT_EQ(Codes(text), (std::vector<int>{0,  5, 330, 100, 8,  62,  100, 10, 20,   30,
                                           40, 1, 72,  11,  21, 100, 73,  6,  1001, 1070}));
  EXPECT_EQ(text.Value(8), "Road");
  EXPECT_EQ(text.Value(73), "2");
  EXPECT_EQ(text.GetDouble(11), 5.0);
  EXPECT_THROW(text.Set(41, "1", "AcDbMText"), std::invalid_argument);
  EXPECT_THROW(text.Set(1000, "x"), std::invalid_argument) << "extended data is not set this way";
}

TEST(RecordSet, PointGoesInOrderAndRecordsWithoutMarkersIgnoreTheSubclass) {
  Record circle("CIRCLE", {Tag{8, "0"}, Tag{40, "1.0"}});
  circle.SetPoint(10, Point{1.5, -2.0, 0.25}, "AcDbCircle");
  EXPECT_EQ(Codes(circle), (std::vector<int>{0, 8, 40, 10, 20, 30}));
  EXPECT_EQ(circle.GetPoint(10), (Point{1.5, -2.0, 0.25}));
  circle.SetPoint(10, Point{3, 4, 5});
  EXPECT_EQ(circle.tags().size(), 6u);
  EXPECT_EQ(circle.Value(10), "3.0");
  EXPECT_EQ(circle.Remove(20), 1u);
  EXPECT_THROW((void)circle.GetPoint(10), ParseError);
}

TEST(RecordText, NumbersAndHandlesRoundTrip) {
  for (const double v : {0.1, -0.0, 1.0, 1e-300, 123456789.123456789, 1.0 / 3.0, 5e22}) {
    const std::string text = FormatDouble(v);
    EXPECT_EQ(ParseDouble(Tag{10, text}), v) << text;
    EXPECT_NE(text.find_first_of(".e"), std::string::npos) << text << " must not look integral";
  }
  EXPECT_EQ(FormatDouble(2.0), "2.0");
  EXPECT_THROW(FormatDouble(std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
  EXPECT_EQ(FormatHandle(0x1AF), "1AF");
  EXPECT_EQ(ParseHandle("1af"), 0x1AFu);
  EXPECT_EQ(ParseHandle("FFFFFFFFFFFFFFFF"), 0xFFFFFFFFFFFFFFFFu);
  EXPECT_EQ(ParseHandle("10000000000000000"), 0u) << "17 digits do not fit";
  EXPECT_EQ(ParseHandle(""), 0u);
  EXPECT_EQ(ParseHandle("G1"), 0u);
}

// A record holds its tags packed; what goes in must come out tag for tag, with the line each
// came from, whatever the lengths of the values and the order of the lines, and an edit of
// one tag leaves every other as it was.
std::vector<Tag> Unpacked(const Record& record) {
  std::vector<Tag> tags;
  for (const TagView tag : record.tags()) tags.push_back(tag.ToTag());
  return tags;
}

void ExpectSameTags(const std::vector<Tag>& got, const std::vector<Tag>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].code, want[i].code) << "tag " << i;
    EXPECT_EQ(got[i].line, want[i].line) << "tag " << i;
    EXPECT_EQ(got[i].value, want[i].value) << "tag " << i;
  }
}

TEST(RecordPacking, EveryValueAndLineComesBackThroughEdits) {
  const std::string long_value(20000, 'x');  // a length of three varint bytes
  const std::vector<Tag> tags = {
      Tag{0, "LWPOLYLINE", 4000000000u},  // a line near the top of the range
      Tag{5, "1F", 4000000002u},
      Tag{1, "", 4000000004u},                   // empty value
      Tag{1, std::string(127, 'a'), 3999999000u},  // a line before the first tag's
      Tag{1, std::string(128, 'b'), 0},            // made in memory
      Tag{1, long_value, 4000001000u},
      Tag{-1, "negative code", 7},
      Tag{1071, "highest code", 8},
      Tag{1001, "APP", 9},
      Tag{1000, "ümlaut \r text", 10}};
  Record record(tags);
  EXPECT_EQ(record.size(), tags.size());
  EXPECT_EQ(record.line(), 4000000000u);
  ExpectSameTags(Unpacked(record), tags);
  EXPECT_EQ(record, Record(record.ToTags())) << "a copy through ToTags equals the original";

  std::vector<Tag> want = tags;
  record.Set(5, "ABCDEF0123");  // longer, in place
  want[1].value = "ABCDEF0123";
  record.Insert(2, Tag{8, "Layer", 0});
  want.insert(want.begin() + 2, Tag{8, "Layer", 0});
  record.Insert(3, Tag{62, "1", 123});  // a line of its own, far before the rest
  want.insert(want.begin() + 3, Tag{62, "1", 123});
  EXPECT_EQ(record.Remove(1), 4u);
  want.erase(std::remove_if(want.begin(), want.end(), [](const Tag& t) { return t.code == 1; }),
             want.end());
  ExpectSameTags(Unpacked(record), want);
  EXPECT_EQ(record.handle(), "ABCDEF0123");
  EXPECT_EQ(record.Find(62)->line, 123u);
  EXPECT_EQ(record.Value(1000), "ümlaut \r text");

  Record copy = record;
  Record moved = std::move(copy);
  EXPECT_EQ(moved, record);
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from record is empty
  EXPECT_EQ(Record().type(), "");
  EXPECT_EQ(Record().tags().begin(), Record().tags().end());
}

// Layer names, record types and the like are held once for the program; whatever their
// number and however many threads pack records at once, each record gives back its own.
TEST(RecordPacking, RepeatedTextsComeBackFromAnyNumberOfRecordsAndThreads) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 20000;  // more names than the pool keeps: the rest stay inline
  std::vector<std::vector<Record>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &made] {
      for (int i = 0; i < kPerThread; ++i) {
        const std::string layer = "Layer " + std::to_string(t) + "/" + std::to_string(i);
        made[t].push_back(Record("LINE", {Tag{100, "AcDbEntity"}, Tag{8, layer},
                                          Tag{6, "DASHED"}, Tag{8, std::string(65, 'L')}}));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kPerThread; i += 997) {
      const Record& r = made[t][i];
      EXPECT_EQ(r.type(), "LINE");
      EXPECT_EQ(r.Value(8), "Layer " + std::to_string(t) + "/" + std::to_string(i));
      EXPECT_EQ(r.Value(6), "DASHED");
      EXPECT_EQ(r.FindAll(8).back().value, std::string(65, 'L'));
    }
    const Record& last = made[t].back();
    EXPECT_EQ(last.Value(8), "Layer " + std::to_string(t) + "/" + std::to_string(kPerThread - 1));
  }
}

}  // namespace
}  // namespace cad::dxf
