#pragma once

// The drive report ("Bericht"): a PDF of three pages in German, made without a display.
//   1. the title (drawing, date, vehicle, method and spacing) and the plan at a round
//      scale that fits A4 landscape (A3 where A4 would need a scale smaller than 1:500),
//      with a scale bar: the track, the vehicle at the chosen stations, the body and
//      wheel envelopes, the safety margin, the kerbs nearby and the conflicts;
//   2. the vehicle's units with their lengths and limits, the drive's figures and the
//      conflict table;
//   3. the steering-angle and steering-time charts with their limit lines and legends.
// Needs a QGuiApplication (for the fonts); QT_QPA_PLATFORM=offscreen is enough.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>

#include "basic/locale.h"
#include "envelope/envelope.h"
#include "host/document.h"
#include "model/records.h"

namespace report {

struct Options {
  std::string drawing_name;  // the title's drawing
  std::string date;          // as printed, e.g. "25.12.2026"
  std::string method;        // "Schrittverfahren" or "Exakt"
  // Stations where the vehicle is shown on the plan; empty: the first, the middle and the
  // last driven station.
  std::vector<std::int32_t> positions;
  double speed_ms = 30.0 / 3.6;  // the steering-time chart's speed
  basic::Locale locale = basic::Locale::DecimalComma();
  // The envelopes, margin and conflicts to show; null: the plan shows the track and the
  // vehicle only, and the conflict table says that no envelope was computed.
  const envelope::Envelope* envelope = nullptr;
  std::vector<std::string> kerb_layers = {"BORD"};
};

// Options with the envelope they point at, which this holds for as long as it lives.
struct Prepared {
  Options options;  // options.envelope is envelope.get()
  std::shared_ptr<const envelope::Envelope> envelope;
};

// The options of the report of m's last drive as every report is made: the title's drawing,
// today's date, the method, the kerb layers of eo, and the envelope: the given one when
// the caller has it; else the one kept for this drive, document and eo
// (envelope::KeptOrComputed), computed and kept when there is none. A drive that gives no
// envelope (envelope::EnvelopeError, or a failure of the polygon library) leaves it null:
// the report then says that no envelope was computed. Positions and speed stay as Options
// has them.
Prepared Prepare(model::Model& m, host::Document& document, const envelope::Options& eo,
                 std::string drawing_name, std::string method,
                 const envelope::Envelope* given = nullptr);

// The method as the title names it, for the list index of the dialog's "Verfahren".
std::string MethodName(std::int32_t list_index);

// Today's date as the report prints it ("25.12.2026").
std::string Today();

// A GUI application for the fonts while it lives, made when the process has none (a batch
// run); where one exists it does nothing.
class FontScope {
 public:
  FontScope();
  ~FontScope();
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Round scale denominators 1, 2, 2.5, 5 times a power of ten: the smallest one at which
// a plan of width x height drawing units (metres) fits a frame of frame_w x frame_h mm.
double RoundScale(double width, double height, double frame_w_mm, double frame_h_mm);

// The whole PDF. Throws std::runtime_error with one German sentence when the model holds
// no drive result to report.
QByteArray Pdf(const model::Model& m, host::Document& document, const Options& options);

// Writes the bytes to path as every output is written (host::WriteFileAtomically: a
// temporary file beside it, every write checked, the previous file kept as .bak). Throws
// std::runtime_error ("cannot write PATH: reason") when a step fails; the file that was
// there then stays as it was.
void Write(const std::filesystem::path& path, const QByteArray& bytes);

}  // namespace report
