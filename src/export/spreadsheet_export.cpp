#include <algorithm>
#include <charconv>
#include <exception>
#include <memory>

#include "export/export.h"
#include "host/spreadsheet.h"
#include "model/drive.h"

namespace exporting {

std::string LeftOutNotice(std::int64_t stations_left_out, std::int64_t first_left_out_station,
                          std::int64_t units_left_out, std::int32_t rows, std::int32_t columns) {
  if (stations_left_out <= 0 && units_left_out <= 0) return {};
  std::string text = "Excel-Export unvollständig: ";
  if (stations_left_out > 0) {
    text += std::to_string(stations_left_out) + " Stationen (ab Station " +
            std::to_string(first_left_out_station) + ")";
  }
  if (stations_left_out > 0 && units_left_out > 0) text += " und ";
  if (units_left_out > 0) text += std::to_string(units_left_out) + " Fahrzeugeinheiten";
  text += " passen nicht in das Tabellenblatt (" + std::to_string(rows) + " Zeilen, " +
          std::to_string(columns) + " Spalten) und fehlen.";
  return text;
}

namespace {

// The six exported fields of a position, in column order.
constexpr double model::FzgPosition::*kColumns[6] = {
    &model::FzgPosition::X,   &model::FzgPosition::Y,   &model::FzgPosition::Winkel,
    &model::FzgPosition::Weg, &model::FzgPosition::AhX, &model::FzgPosition::AhY};

struct Bounds {
  std::int32_t lo = 0;
  std::int32_t hi = -1;  // empty
};

template <class Array>
Bounds BoundsOf(const Array& array) {
  if (!array.IsAllocated()) return {};
  return {array.LBound(), array.UBound()};
}

}  // namespace

bool ExportResultTable(const model::Model& m, host::Application* application,
                       const Report& report) {
  std::shared_ptr<host::spreadsheet::Worksheet> sheet;
  std::shared_ptr<host::spreadsheet::Workbook> book;
  try {
    std::shared_ptr<host::spreadsheet::Application> app;
    if (application) {
      app = std::dynamic_pointer_cast<host::spreadsheet::Application>(
          application->InterfaceObjects().Create(host::spreadsheet::kProgId, *application));
    }
    if (app) {
      app->SetVisible(true);
      std::shared_ptr<host::spreadsheet::Workbooks> books = app->Workbooks();
      book = books ? books->Add() : nullptr;
      if (book) sheet = book->ActiveSheet();
    }
  } catch (const std::exception&) {
    sheet.reset();
  }
  if (!sheet) {
    if (report.notice) report.notice(kNoSpreadsheet);
    return false;
  }

  // Without a drive result the loops have nothing to run over and the sheet stays empty.
  const Bounds units = BoundsOf(m.FzgEinheiten);
  Bounds stations = BoundsOf(m.SpurPunkte);
  // The last track point's row is never driven: its cells stay empty rather than showing
  // a unit at the drawing's origin.
  if (m.FzgPositionen.IsAllocated()) {
    stations.hi = std::min(stations.hi, model::ComputedStations(m).last);
  }
  const std::int32_t f = units.lo;

  // What the sheet holds: rows up to its last row, unit groups up to its last column (a
  // group cut by the last column keeps the columns that fit).
  const std::int64_t rows = sheet->RowsCount();
  const std::int64_t columns = sheet->ColumnsCount();
  const std::int64_t last_station = std::min<std::int64_t>(stations.hi, rows - 1);
  std::int64_t units_left_out = 0;

  // Positions exist only within the bounds of the last drive's table: a unit or station
  // outside them has no element, so its writes would fail and be skipped. They are passed
  // over without trying, which keeps a long track without a result from costing a failed
  // access per cell.
  const bool have_positions = m.FzgPositionen.IsAllocated();
  const std::int64_t pu_lo = have_positions ? m.FzgPositionen.LBound(1) : 0;
  const std::int64_t pu_hi = have_positions ? m.FzgPositionen.UBound(1) : -1;
  const std::int64_t ps_lo = have_positions ? m.FzgPositionen.LBound(2) : 0;
  const std::int64_t ps_hi = have_positions ? m.FzgPositionen.UBound(2) : -1;

  for (std::int64_t u = units.lo; u <= units.hi; ++u) {
    const std::int64_t first_column = 6 * (u - f) + 1;
    if (first_column + 5 > columns) ++units_left_out;
    if (first_column > columns || u < pu_lo || u > pu_hi) continue;
    const std::int64_t s_first = std::max<std::int64_t>(stations.lo, ps_lo);
    const std::int64_t s_last = std::min<std::int64_t>(last_station, ps_hi);
    for (std::int64_t s = s_first; s <= s_last; ++s) {
      const model::FzgPosition& position =
          m.FzgPositionen(static_cast<std::int32_t>(u), static_cast<std::int32_t>(s));
      for (std::int64_t k = 0; k < 6 && first_column + k <= columns; ++k) {
        try {
          sheet->SetCells(static_cast<std::int32_t>(s + 1),
                          static_cast<std::int32_t>(first_column + k), position.*kColumns[k]);
        } catch (const std::exception&) {
          // A failing write is skipped; the next one follows.
        }
      }
    }
  }

  const std::int64_t stations_left_out = std::max<std::int64_t>(stations.hi - last_station, 0);
  const std::string notice =
      units.hi >= units.lo
          ? LeftOutNotice(stations_left_out, last_station + 1, units_left_out,
                          static_cast<std::int32_t>(rows), static_cast<std::int32_t>(columns))
          : std::string();
  if (!notice.empty() && report.notice) report.notice(notice);

  // The conflicts of the last envelope, when they have been checked, on a sheet of their
  // own: numbers as numbers, the rest as text.
  if (!m.Konflikte.empty() && book) {
    try {
      const std::shared_ptr<host::spreadsheet::Worksheet> conflicts = book->AddSheet("Konflikte");
      for (std::size_t r = 0; r < m.Konflikte.size(); ++r) {
        for (std::size_t c = 0; c < m.Konflikte[r].size(); ++c) {
          const std::string& text = m.Konflikte[r][c];
          double value = 0.0;
          const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
          const auto row = static_cast<std::int32_t>(r + 1),
                     column = static_cast<std::int32_t>(c + 1);
          if (!text.empty() && parsed.ec == std::errc() &&
              parsed.ptr == text.data() + text.size()) {
            conflicts->SetCells(row, column, value);
          } else {
            conflicts->SetCells(row, column, text);
          }
        }
      }
    } catch (const std::exception&) {
      // A spreadsheet that cannot take a second sheet gets the positions only.
    }
  }
  return true;
}

}  // namespace exporting
