// "&Excel": the result table of a drive in a new workbook, station s in row s + 1 and unit u
// in six columns from 6 (u - 1) + 1, the never-driven last track point's row left empty, read back
// from the written .xlsx by an independent reader; a second export in a second workbook; a table
// beyond the sheet's size cut with a notice; no drive result; no spreadsheet application.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "../workbook/xlsx_reader.h"
#include "export_world.h"
#include "workbook/xlsx_application.h"

namespace {

namespace fs = std::filesystem;

// X, Y, Winkel, Weg, AhX, AhY: the exported fields in column order.
double Field(const model::FzgPosition& p, int k) {
  const double values[6] = {p.X, p.Y, p.Winkel, p.Weg, p.AhX, p.AhY};
  return values[k];
}

class ExportExcel : public ::testing::Test {
 protected:
  explicit ExportExcel(std::int32_t max_rows = workbook::kMaxRows,
                       std::int32_t max_columns = workbook::kMaxColumns) {
    workbook::Options options;
    options.folder = dir;
    options.max_rows = max_rows;
    options.max_columns = max_columns;
    spreadsheet = workbook::RegisterSpreadsheet(world.app->InterfaceObjects(), options);
  }
  ~ExportExcel() override { fs::remove_all(dir); }

  std::shared_ptr<workbook::Worksheet> Sheet(std::int32_t book) {
    return spreadsheet->Workbooks()->Item(book)->ActiveSheet();
  }
  // Every cell of the sheet against the positions of a drive over 101 track points: the
  // stations driven (0 to 99) as stored, the last point's row empty.
  void ExpectSheetHolds(workbook::Worksheet& sheet,
                        const basic::Array2<model::FzgPosition>& positions) {
    for (std::int32_t u = 1; u <= 3; ++u) {
      for (std::int32_t s = 0; s <= 100; ++s) {
        for (int k = 0; k < 6; ++k) {
          const workbook::CellValue want =
              s < 100 ? workbook::CellValue{Field(positions(u, s), k)} : workbook::CellValue{};
          ASSERT_EQ(sheet.Cells(s + 1, 6 * (u - 1) + k + 1), want)
              << "unit " << u << " station " << s << " field " << k;
        }
      }
    }
  }

  fs::path dir = export_test::TestFolder();
  export_test::World world;
  std::shared_ptr<workbook::XlsxApplication> spreadsheet;
};

// The drive never steps onto the last of the 101 track points: its row stays empty, so that
// a chart of the table does not jump to the drawing's origin.
TEST_F(ExportExcel, ThreeUnitsOver101StationsFillRows1To100AndColumns1To18) {
  ASSERT_TRUE(xlsx_test::ReaderAvailable()) << "/usr/bin/python3 is needed";
  world.Drive(101);
  const model::Model& m = world.addin.model();
  ASSERT_EQ(m.FzgPositionen.UBound(1), 3);
  ASSERT_EQ(m.FzgPositionen.UBound(2), 100);
  world.form->Cmd_excel.DoClick();

  EXPECT_TRUE(spreadsheet->Visible());
  ASSERT_EQ(spreadsheet->Workbooks()->Count(), 1);
  EXPECT_FALSE(spreadsheet->Workbooks()->Item(1)->Saved());  // left open, unsaved
  ExpectSheetHolds(*Sheet(1), m.FzgPositionen);              // the doubles as stored
  EXPECT_TRUE(world.windows.boxes().empty());

  spreadsheet->Quit();
  ASSERT_EQ(spreadsheet->WrittenPaths(), std::vector<fs::path>{dir / "Mappe1.xlsx"});
  const xlsx_test::Sheet read = xlsx_test::Read(dir / "Mappe1.xlsx");
  ASSERT_TRUE(read.ok) << read.output;
  ASSERT_EQ(read.cells.size(), 100u * 18u);  // no header, no Reserve, nothing else
  EXPECT_EQ(read.cells.begin()->first, (std::pair<int, int>{1, 1}));
  EXPECT_EQ(read.cells.rbegin()->first, (std::pair<int, int>{100, 18}));
  int differing_in_17th_digit = 0;
  for (std::int32_t u = 1; u <= 3; ++u) {
    for (std::int32_t s = 0; s <= 99; ++s) {
      for (int k = 0; k < 6; ++k) {
        const xlsx_test::Cell& cell = read.cells.at({s + 1, 6 * (u - 1) + k + 1});
        const double stored = Field(m.FzgPositionen(u, s), k);
        ASSERT_EQ(cell.kind, 'n');
        ASSERT_EQ(cell.Number(), xlsx_test::AsWritten(stored)) << cell.text;
        if (cell.Number() != stored) ++differing_in_17th_digit;
      }
    }
  }
  // Angles go out in radians as stored: the semi-trailer on the run-in points back along -X.
  EXPECT_NEAR(std::fabs(read.cells.at({1, 15}).Number()), 3.14159265358979, 1e-9);
  RecordProperty("values_not_exact_after_16_digits", differing_in_17th_digit);
}

TEST_F(ExportExcel, ExportingTwiceGivesTwoWorkbooksAndTheSecondLeavesTheFirstAlone) {
  world.Drive(101);
  const basic::Array2<model::FzgPosition> first = world.addin.model().FzgPositionen;
  world.form->Cmd_excel.DoClick();
  world.Drive(60);  // a shorter drive: the second table has fewer rows
  world.form->Cmd_excel.DoClick();

  ASSERT_EQ(spreadsheet->Workbooks()->Count(), 2);
  ExpectSheetHolds(*Sheet(1), first);
  EXPECT_EQ(Sheet(2)->Cells(59, 18),
            workbook::CellValue{world.addin.model().FzgPositionen(3, 58).AhY});
  EXPECT_EQ(Sheet(2)->Cells(60, 1), workbook::CellValue{});
  spreadsheet->Quit();
  EXPECT_EQ(spreadsheet->WrittenPaths(),
            (std::vector<fs::path>{dir / "Mappe1.xlsx", dir / "Mappe2.xlsx"}));
}

TEST_F(ExportExcel, WithoutADriveResultTheSheetStaysEmptyAndNothingIsSaid) {
  scenarios::SetCombination(world.addin.model(), scenarios::TractorSemiTrailer());
  world.addin.model().SpurPunkte.ReDim(0, 100);
  world.form->cmds(true, true, true);
  world.form->Cmd_excel.DoClick();
  ASSERT_EQ(spreadsheet->Workbooks()->Count(), 1);
  EXPECT_EQ(Sheet(1)->Cells(1, 1), workbook::CellValue{});
  EXPECT_TRUE(world.windows.boxes().empty());

  // A result of an earlier, shorter drive: its driven rows are written, the missing ones
  // skipped.
  world.Drive(50);
  world.addin.model().SpurPunkte.ReDim(0, 100);
  world.form->Cmd_excel.DoClick();
  EXPECT_EQ(Sheet(2)->Cells(49, 18),
            workbook::CellValue{world.addin.model().FzgPositionen(3, 48).AhY});
  EXPECT_EQ(Sheet(2)->Cells(50, 1), workbook::CellValue{});
  EXPECT_TRUE(world.windows.boxes().empty());
}

TEST_F(ExportExcel, WithoutTheSpreadsheetApplicationTheUserGetsANotice) {
  world.Drive(101);
  world.app->InterfaceObjects().Unregister(workbook::kProgId);
  world.form->Cmd_excel.DoClick();
  ASSERT_EQ(world.windows.boxes().size(), 1u);
  EXPECT_EQ(world.windows.boxes()[0].text, exporting::kNoSpreadsheet);
  EXPECT_EQ(world.windows.boxes()[0].title, "ZUVA - Hinweis");
  EXPECT_EQ(spreadsheet->Workbooks()->Count(), 0);
  EXPECT_TRUE(world.form->Visible());
}

// Without a drawing host to make the spreadsheet application, the engine tells the notice
// the button shows when the application is missing, and writes nothing.
TEST_F(ExportExcel, TheEngineWithoutAHostApplicationTellsTheNoticeAndWritesNothing) {
  world.Drive(101);
  std::vector<std::string> notices;
  exporting::Report report;
  report.notice = [&](std::string_view text) { notices.emplace_back(text); };
  EXPECT_FALSE(exporting::ExportResultTable(world.addin.model(), nullptr, report));
  EXPECT_EQ(notices, std::vector<std::string>{exporting::kNoSpreadsheet});
  EXPECT_EQ(spreadsheet->Workbooks()->Count(), 0);
  EXPECT_TRUE(world.windows.boxes().empty());
}

// A sheet smaller than the table: what fits is written, the user is told what is missing.
struct LimitCase {
  std::int32_t rows, columns;       // the sheet's size
  std::int32_t last_row, last_col;  // the last filled row and column
  const char* notice;               // "" for none
};

class ExportExcelLimits : public ExportExcel, public ::testing::WithParamInterface<LimitCase> {
 protected:
  ExportExcelLimits() : ExportExcel(GetParam().rows, GetParam().columns) {}
};

TEST_P(ExportExcelLimits, WritesWhatFitsAndNamesWhatDoesNot) {
  const LimitCase& c = GetParam();
  world.Drive(101);
  world.form->Cmd_excel.DoClick();
  auto sheet = Sheet(1);
  const auto& positions = world.addin.model().FzgPositionen;
  for (std::int32_t row = 1; row <= std::min(c.rows, 101); ++row) {
    for (std::int32_t col = 1; col <= std::min(c.columns, 18); ++col) {
      const bool filled = row <= c.last_row && col <= c.last_col;
      const workbook::CellValue want =
          filled ? workbook::CellValue{Field(positions((col - 1) / 6 + 1, row - 1), (col - 1) % 6)}
                 : workbook::CellValue{};
      ASSERT_EQ(sheet->Cells(row, col), want) << row << "," << col;
    }
  }
  if (*c.notice == '\0') {
    EXPECT_TRUE(world.windows.boxes().empty());
  } else {
    ASSERT_EQ(world.windows.boxes().size(), 1u);
    EXPECT_EQ(world.windows.boxes()[0].text, c.notice);
    EXPECT_EQ(world.windows.boxes()[0].title, "ZUVA - Hinweis");
  }
}

// The export without the dialog: the engine on the same model and drawing host fills a
// second workbook cell for cell as the button filled the first, and tells the same notice.
TEST_P(ExportExcelLimits, TheEngineWithoutTheDialogWritesWhatTheButtonWrites) {
  const LimitCase& c = GetParam();
  world.Drive(101);
  world.form->Cmd_excel.DoClick();
  std::vector<std::string> notices;
  exporting::Report report;
  report.notice = [&](std::string_view text) { notices.emplace_back(text); };
  report.failure = [&](std::string_view routine, int, std::string_view) {
    ADD_FAILURE() << "failure reported for " << routine;
  };
  EXPECT_TRUE(exporting::ExportResultTable(world.addin.model(), world.app.get(), report));

  ASSERT_EQ(spreadsheet->Workbooks()->Count(), 2);
  auto by_button = Sheet(1);
  auto by_engine = Sheet(2);
  for (std::int32_t row = 1; row <= std::min(c.rows, 102); ++row) {
    for (std::int32_t col = 1; col <= std::min(c.columns, 19); ++col) {
      ASSERT_EQ(by_engine->Cells(row, col), by_button->Cells(row, col)) << row << "," << col;
    }
  }
  std::vector<std::string> boxes;
  for (const auto& box : world.windows.boxes()) boxes.push_back(box.text);
  EXPECT_EQ(notices, boxes);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ExportExcelLimits,
    ::testing::Values(
        LimitCase{101, 18, 100, 18, ""},
        LimitCase{40, 14, 40, 14,
                  "Excel-Export unvollständig: 60 Stationen (ab Station 40) und 1 "
                  "Fahrzeugeinheiten passen nicht in das Tabellenblatt (40 Zeilen, 14 Spalten) "
                  "und fehlen."},
        // The 100 driven stations fit; the last track point has no row to leave out.
        LimitCase{100, 18, 100, 18, ""},
        LimitCase{99, 18, 99, 18,
                  "Excel-Export unvollständig: 1 Stationen (ab Station 99) passen nicht in das "
                  "Tabellenblatt (99 Zeilen, 18 Spalten) und fehlen."},
        LimitCase{1000, 6, 100, 6,
                  "Excel-Export unvollständig: 2 Fahrzeugeinheiten passen nicht in das "
                  "Tabellenblatt (1000 Zeilen, 6 Spalten) und fehlen."}));

}  // namespace
