// Files cut short (a download broken off, a disk that filled while a program saved) and
// files that hold nothing: refused by default with where the file ends; read when repair
// is asked for, and then what is written is a complete drawing that reads back without
// repairs here and that ezdxf reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "cad/dxf/drawing.h"
#include "cad/dxf/errors.h"
#include "test_support.h"

namespace cad::dxf {
namespace {

namespace fs = std::filesystem;

struct Cut {
  std::string name;  // "site_r2000.dxf@120"
  std::string bytes;
};

// Each fixture cut at the end of every line and in the middle of every line.
std::vector<Cut> Cuts() {
  const fs::path dir = testing::DataDir();
  const std::pair<const char*, fs::path> sources[] = {
      {"site_r2000", dir / "fixtures" / "site_r2000.dxf"},
      {"comments_xdata_groups", dir / "r2000_comments_xdata_and_groups_untouched" / "input.dxf"},
      {"r12_crlf", dir / "r12_crlf_untouched" / "input.dxf"},
      {"binary_r12", dir / "binary_r12_reads_as_ascii" / "input.dxf"},
  };
  std::vector<Cut> cuts;
  for (const auto& [name, path] : sources) {
    const std::string bytes = testing::ReadBytes(path);
    const bool binary = bytes.rfind("AutoCAD Binary DXF", 0) == 0;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
      bool take = binary;  // a binary file: at every byte
      if (!binary && bytes[i] == '\n') {
        take = true;
        const std::size_t middle = line_start + (i - line_start) / 2;
        if (middle > line_start) {
          cuts.push_back(
              Cut{std::string(name) + "@" + std::to_string(middle), bytes.substr(0, middle)});
        }
        line_start = i + 1;
      }
      if (take)
        cuts.push_back(
            Cut{std::string(name) + "@" + std::to_string(i + 1), bytes.substr(0, i + 1)});
    }
  }
  return cuts;
}

// Reading a file that ends after `lines` whole lines inside ENTITIES is refused, naming the
// file and that line.
void ExpectEndsInEntities(const std::function<void()>& read, const std::string& name,
                          std::ptrdiff_t lines) {
  try {
    read();
    ADD_FAILURE() << name << " reads";
  } catch (const IncompleteFile& e) {
    EXPECT_NE(std::string(e.what()).find(name + " endet in Zeile " + std::to_string(lines) +
                                         " mitten im Abschnitt ENTITIES"),
              std::string::npos)
        << e.what();
  }
}

TEST(Truncated, EveryCutIsRefusedByDefaultAndACutAtALineEndSaysWhereTheFileEnds) {
  std::size_t incomplete = 0;
  for (const Cut& cut : Cuts()) {
    try {
      (void)Drawing::Parse(cut.bytes, cut.name);
      ADD_FAILURE() << cut.name << " reads";
    } catch (const IncompleteFile& e) {
      ++incomplete;
      const std::string message = e.what();
      EXPECT_TRUE(message.rfind(cut.name + " endet ", 0) == 0 ||
                  message.rfind(cut.name + " enthält keine Zeichnung", 0) == 0)
          << message;
    } catch (const ParseError&) {
      // A cut inside a structure word ("SECT") leaves a word that cannot stand there.
    }
  }
  EXPECT_GT(incomplete, 0u);
  // A cut at a line end always leaves whole tags: the message names the file's last line.
  const std::string site = testing::ReadBytes(testing::DataDir() / "fixtures" / "site_r2000.dxf");
  const std::string entities = site.substr(0, site.find("\nLINE\n", site.find("ENTITIES")) + 6);
  ExpectEndsInEntities([&] { (void)Drawing::Parse(entities, "plan.dxf"); }, "plan.dxf",
                       std::count(entities.begin(), entities.end(), '\n'));
}

// A large file is given back page by page as it is read: what is read is the file, tag for
// tag, and a large file cut short still says the line where it ends.
TEST(Truncated, ALargeFileReadsWholeAndCutSaysWhereItEnds) {
  Drawing made = Drawing::Create("AC1015");
  for (int i = 0; i < 150000; ++i) {
    made.AppendEntity(
        made.entities(),
        Entity{Record("LINE", {Tag{100, "AcDbEntity"}, Tag{8, "Achsen"}, Tag{100, "AcDbLine"},
                               Tag{10, std::to_string(i)}, Tag{20, "0.5"}, Tag{30, "0.0"},
                               Tag{11, "1.0"}, Tag{21, std::to_string(-i)}, Tag{31, "0.0"}}),
               {}});
  }
  std::ostringstream written;
  made.Write(written);
  const std::string bytes = written.str();
  ASSERT_GT(bytes.size(), 12u << 20) << "larger than a few release steps";
  const fs::path folder = fs::temp_directory_path() / "velvotra-large-read";
  fs::create_directories(folder);
  const fs::path whole = folder / "whole.dxf";
  { std::ofstream(whole, std::ios::binary) << bytes; }
  std::ostringstream again;
  Drawing::Read(whole).Write(again);
  EXPECT_TRUE(again.str() == bytes) << "read and written back, the file is the same";

  const std::string cut = bytes.substr(0, bytes.rfind("\nLINE\n") + 6);
  const fs::path cut_path = folder / "cut.dxf";
  { std::ofstream(cut_path, std::ios::binary) << cut; }
  ExpectEndsInEntities([&] { (void)Drawing::Read(cut_path); }, cut_path.string(),
                       std::count(cut.begin(), cut.end(), '\n'));
  fs::remove_all(folder);
}

TEST(Truncated, AFileThatHoldsNothingIsRefusedAndRepairedIsANewEmptyDrawing) {
  for (const std::string bytes : {"", "\n\n  \r\n", "999\nonly a comment\n", "  0\nEOF\n"}) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    try {
      (void)Drawing::Parse(bytes, "leer.dxf");
      ADD_FAILURE() << "reads";
    } catch (const IncompleteFile& e) {
      EXPECT_EQ(std::string(e.what()).rfind("leer.dxf enthält keine Zeichnung", 0), 0u) << e.what();
    }
    const Drawing repaired = Drawing::Parse(bytes, "leer.dxf", {.repair = true});
    std::ostringstream out;
    repaired.Write(out);
    std::ostringstream fresh;
    Drawing::Create().Write(fresh);
    EXPECT_EQ(out.str(), fresh.str());
    ASSERT_FALSE(repaired.warnings().empty());
  }
}

TEST(Truncated, RepairedEveryCutWritesACompleteDrawingThatReadsBackCleanAndEzdxfReads) {
  const fs::path dir = testing::FreshTempDir("truncated");
  std::ofstream list(dir / "files.txt");
  std::size_t written = 0;
  for (const Cut& cut : Cuts()) {
    std::optional<Drawing> drawing;
    try {
      drawing.emplace(Drawing::Parse(cut.bytes, cut.name, {.repair = true}));
    } catch (const Error& e) {
      ADD_FAILURE() << cut.name << ": repair refused: " << e.what();
      continue;
    }
    std::ostringstream out;
    drawing->Write(out);
    try {
      const Drawing again = Drawing::Parse(out.str(), "written " + cut.name);
      for (const Warning& w : again.warnings()) {
        EXPECT_FALSE(w.repaired) << cut.name
                                 << ": the repaired text is repaired again: " << w.message;
      }
    } catch (const Error& e) {
      ADD_FAILURE() << cut.name << ": the repaired text does not read: " << e.what();
    }
    const fs::path file = dir / (std::to_string(written++) + ".dxf");
    testing::WriteBytes(file, out.str());
    list << file.string() << '\t' << cut.name << '\n';
  }
  list.close();
  if (!testing::HaveEzdxf()) GTEST_SKIP() << testing::kPython << " has no ezdxf module";
  const std::string script =
      "import sys, warnings, ezdxf\n"
      "warnings.simplefilter('ignore')\n"
      "for line in open(sys.argv[1]):\n"
      "    path, name = line.rstrip('\\n').split('\\t')\n"
      "    try:\n"
      "        ezdxf.readfile(path)\n"
      "    except Exception as e:\n"
      "        print(name + ': ' + type(e).__name__ + ': ' + str(e)[:120])\n";
  testing::WriteBytes(dir / "check.py", script);
  const std::string command = std::string(testing::kPython) + " " + (dir / "check.py").string() +
                              " " + (dir / "files.txt").string() + " > " +
                              (dir / "out.txt").string() + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(testing::ReadBytes(dir / "out.txt"), "") << "ezdxf cannot read these repaired cuts";
  std::printf("%zu cut files repaired and read by ezdxf\n", written);
  fs::remove_all(dir);
}

// A file cut just before a block's (0, ENDBLK): the end that repairing adds is written as a
// new block's end is, with its owner and subclass markers in a file that has them.
TEST(Truncated, TheEndOfACutBlockIsWrittenAsTheFilesVersionWritesIt) {
  const std::string r12 =
      "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\nRAEDER\n  2\nRAD\n 70\n0\n 10\n0.0\n 20\n0.0\n"
      " 30\n0.0\n  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 11\n1.0\n 21\n0.0\n"
      "  0\nCIRCLE\n  8\n0\n 10\n0.0\n 20\n0.0\n 40\n1.0\n  0\nENDBLK\n  8\nRAEDER\n"
      "  0\nENDSEC\n  0\nEOF\n";
  for (const auto& [whole, markers] :
       {std::pair{testing::ReadBytes(testing::DataDir() / "fixtures" / "site_r2000.dxf"), true},
        std::pair{r12, false}}) {
    SCOPED_TRACE(markers ? "R2000" : "R12");
    // The first block that holds an entity (the record before the end is left out, and a
    // block holding none would go with its BLOCK record).
    std::size_t end = 0;
    for (end = whole.find("ENDBLK"); end != std::string::npos;
         end = whole.find("ENDBLK", end + 1)) {
      const std::size_t begin = whole.rfind("\nBLOCK", end);
      const std::size_t last = whole.rfind("  0", whole.rfind("  0", end) - 1);
      if (last > begin) break;
    }
    ASSERT_NE(end, std::string::npos);
    const std::string cut = whole.substr(0, whole.rfind("  0", end));
    const Drawing repaired = Drawing::Parse(cut, "cut.dxf", {.repair = true});
    const Block* block = nullptr;
    for (const Section& section : repaired.sections()) {
      if (!section.blocks().empty()) block = &section.blocks().back();
    }
    ASSERT_NE(block, nullptr);
    const Record& made = block->end_record();
    EXPECT_EQ(made.type(), "ENDBLK");
    EXPECT_EQ(made.Value(8), block->begin_record().Value(8, "0"));
    EXPECT_EQ(made.owner(), markers ? block->begin_record().owner() : "");
    std::vector<std::string> subclasses;
    for (const TagView& t : made.FindAll(100)) subclasses.emplace_back(t.value);
    const std::vector<std::string> expected =
        markers ? std::vector<std::string>{"AcDbEntity", "AcDbBlockEnd"}
                : std::vector<std::string>{};
    EXPECT_EQ(subclasses, expected);
  }
}

// A vehicle drawing as the program writes it, cut inside the layout of model space or of
// paper space (layouts stand at the end of OBJECTS): repaired, each space's block record
// names a layout that is there again, listed by its dictionary, and ezdxf (which looks for
// the Model layout) reads what is written.
TEST(Truncated, ALayoutTheCutTookIsMadeAnewSoThatEverySpaceHasOne) {
  const std::string whole = testing::ReadBytes(testing::DataDir() / ".." / ".." / ".." /
                                               "examples" / "vehicles" / "pkw.dxf");
  const fs::path dir = testing::FreshTempDir("cut_layout");
  for (const char* layout : {"Model", "Layout1"}) {
    SCOPED_TRACE(layout);
    // The LAYOUT record whose AcDbLayout name is `layout`, cut in its middle.
    const std::size_t name = whole.find("AcDbLayout\r\n  1\r\n" + std::string(layout) + "\r\n");
    const std::size_t name_lf = whole.find("AcDbLayout\n  1\n" + std::string(layout) + "\n");
    const std::size_t at = name != std::string::npos ? name : name_lf;
    ASSERT_NE(at, std::string::npos);
    const std::string cut = whole.substr(0, at);
    const Drawing repaired = Drawing::Parse(cut, "pkw.dxf", {.repair = true});
    bool told = false;
    for (const Warning& w : repaired.warnings()) {
      told = told || w.message.find("the layout \"" + std::string(layout) + "\"") == 0;
    }
    EXPECT_TRUE(told) << "the repair says which layout it made";
    std::size_t spaces = 0;
    for (const Record& entry : repaired.FindTable("BLOCK_RECORD")->entries()) {
      if (entry.Value(2).substr(0, 1) != "*") continue;
      ++spaces;
      const Record* made = repaired.FindByHandle(entry.Value(340));
      ASSERT_NE(made, nullptr) << entry.Value(2);
      EXPECT_EQ(made->type(), "LAYOUT");
      EXPECT_EQ(made->FindAll(330).back().value, entry.handle()) << "it belongs to its space";
    }
    EXPECT_EQ(spaces, 2u);
    std::ostringstream out;
    repaired.Write(out);
    const Drawing again = Drawing::Parse(out.str(), "written");
    for (const Warning& w : again.warnings()) EXPECT_FALSE(w.repaired) << w.message;
    const fs::path file = dir / (std::string(layout) + ".dxf");
    testing::WriteBytes(file, out.str());
    if (testing::HaveEzdxf()) {
      const std::string check =
          std::string(testing::kPython) +
          " -c \"import ezdxf,sys; ezdxf.readfile(sys.argv[1]).modelspace()\" " + file.string();
      EXPECT_EQ(std::system(check.c_str()), 0) << "ezdxf reads " << file;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace cad::dxf
