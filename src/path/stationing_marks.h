#pragma once

// The stationing marks as an engine: the path of one point of one unit over the computed
// stations of the last drive, drawn as a lightweight polyline on the point's stationing
// layer and divided by insertions of the mark block "VT_FZ_LM". It takes the model's
// records, the host document and a StationingOptions value (the layer naming, the spacing,
// its unit and the speed as typed, the locale, a report of failures and progress); the
// dialog's handlers (stationing.h) read these from the dialog.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "basic/locale.h"
#include "drawing/layers.h"
#include "host/document.h"
#include "model/records.h"

namespace path::stationing {

inline constexpr std::string_view kMarkBlock = "VT_FZ_LM";

// The spacing used when the spacing text is no number or rounds to 0 (for "Pkt" and "m").
inline constexpr std::int16_t kDefaultSpacing = 10;

// The routine a failure of DrawStationing is reported for.
inline constexpr std::string_view kRoutine = "PLINE_EINTEILUNG";

// What a run reports and where it shows its progress; each part may be empty.
struct StationingReport {
  // The failure that ended the run: the routine (kRoutine), number and description.
  std::function<void(std::string_view routine, int number, std::string_view description)> failure;
  // A progress step: its title, its range and the unit text of the count shown.
  std::function<void(std::string_view title, double start, double end, std::string_view unit)>
      progress_start;
  std::function<void(double position)> progress;
  std::function<void()> progress_end;
};

// What a run needs besides the model and the document.
struct StationingOptions {
  drawing::LayerNaming layers;  // names the stationing layer
  std::string spacing_text;     // the spacing as typed
  std::string unit_text;        // its unit: the first character decides ("P", "m"/"M", "s"/"S")
  std::string speed_text;       // the speed in m/s as typed ("." or ","), for "s"
  basic::Locale locale;         // reads the numbers, writes the labels and the Lisp program
  StationingReport report;
};

// Makes the stationing layer of a point code current ("KP", "RP", others; see
// drawing::StationingLayer), named with the naming's prefix and suffix.
void SetStationingLayer(host::Document& document, const drawing::LayerNaming& naming,
                        std::string_view code);

// Draws the path of point `point` of unit `unit` over the computed stations of the last
// drive in m as a lightweight polyline (colour, linetype and lineweight by layer) on the
// point's layer (SetStationingLayer), and sets marks as the first character of the unit
// text says:
//   "P"          at the first and last station and every n-th station, labelled with the
//                station number;
//   "m" or "M"   every n drawing units along the new polyline, labelled 0m, 5m, ...;
//   "s" or "S"   every round(spacing x speed) drawing units, labelled 0s, 2s, ...;
//   anything else: the polyline alone.
// n is the spacing text rounded to a whole number, or 10 when it is no number or rounds
// to 0. The labels count up by the spacing text's exact value (by n when the text gave
// no usable number). Distance and time marks are placed by the host's Visual LISP walk
// over the new polyline (the track sampling program).
// Refused before anything is drawn, reported as a failure of kRoutine: a spacing beyond
// 16 bits (6); for "s" a spacing or speed that is no number (13); for "m" and "s" a
// spacing of 0 or less (also after rounding), which would make the walk stand still (5);
// then a unit or point that the combination or the drive result does not have, no drive
// result, a drive result of other track points than SpurPunkte holds now, fewer than two
// computed stations (9); then no document (91). A host or Visual LISP failure on the way
// ends the run the same way, and what the run had drawn is erased again (the layer stays
// current). A mark block that is neither defined nor found as a drawing file gives no
// marks, silently. True when the path was drawn.
bool DrawStationing(const model::Model& m, const host::DocumentPtr& document, std::int32_t unit,
                    std::int32_t point, const StationingOptions& options);

}  // namespace path::stationing
