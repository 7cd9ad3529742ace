#pragma once

// The track as points. The add-in does not walk the picked curve itself: it writes a
// small Lisp program, has the host's Visual LISP object read and evaluate it, and gets
// back one text with the coordinates of every station, which it reads into SpurPunkte.
// The station combo Cb_Sp of the dialog gets one entry per computed station.
//
// The exchange text holds, for every point in the order of the walk, its X, " ; ", its Y
// and " ; ", each number with "." and 16 decimals: split at ";" it has 2n + 1 parts for n
// points, the last one a blank.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/locale.h"
#include "host/document.h"
#include "host/entity.h"
#include "model/records.h"

namespace ui {
class F_MAIN;
}

namespace path {

// The curve types the walk can sample, as the host names them in upper case.
inline constexpr std::string_view kSupportedCurves[] = {"ACDBPOLYLINE", "ACDB2DPOLYLINE",
                                                        "ACDB3DPOLYLINE", "ACDBSPLINE"};

// The Lisp program that walks the curve with this handle from distance 0 in steps of
// spacing (drawing units, written in the user's number format with "," turned into ".")
// and evaluates to the exchange text. A point farther than 1.2 spacings (straight line)
// from the previous one, or a distance past the curve's end, ends the walk.
std::string TrackSamplingProgram(double spacing, std::string_view handle,
                                 const basic::Locale& locale);

// The Visual LISP ProgID for the host's version text: "VL.Application.16" when the whole
// part of its leading number is 16, else "VL.Application.1".
std::string_view VisualLispProgId(std::string_view version);

// Has the Visual LISP object of document's host read and evaluate program (one of
// TrackSamplingProgram's) and returns the text it evaluates to, the exchange text. on_ready,
// when given, runs once the Lisp object is at hand (the commands show a progress step). A
// host without Visual LISP fails with 438 "Object doesn't support this property or method";
// a missing object on the way with 91; the evaluation's own failures pass on as they come.
std::string EvaluateTrackProgram(host::Document& document, const std::string& program,
                                 const std::function<void()>& on_ready = {});

// Reads an exchange text into points. on_pair, when given, is called before each point is
// read with the index of its X part (0, 2, 4, ...). A text that is not made of number
// pairs each followed by ";" and ending in a blank part fails with 13 "Type mismatch",
// naming the part and what it holds; a number beyond a Double with 6 "Overflow"; a text
// without any point with 9 "Subscript out of range".
std::vector<model::PunktXY> ReadExchangeText(
    std::string_view text, const std::function<void(std::int64_t part)>& on_pair = {});

// What the conversion reports and where it shows its progress; each part may be empty.
// The dialog routes the trace and the failures to its message log, shows the notices in
// a message box, the progress in its status line and the stations in Cb_Sp.
struct TrackReport {
  // The routed trace of the entity being converted ("FUNC(PLINE_to_POINTARRAY): " + name).
  std::function<void(std::string_view text)> trace;
  // A notice the user must see ("Objekt <ObjectName> nicht unterstuetzt").
  std::function<void(std::string_view text)> notice;
  // A failure the conversion caught: the routine that caught it, number and description.
  std::function<void(std::string_view routine, int number, std::string_view description)> failure;
  // A progress step: its title, its range and the unit text of the count shown.
  std::function<void(std::string_view title, double start, double end, std::string_view unit)>
      progress_start;
  std::function<void(double position)> progress;
  std::function<void()> progress_end;
  // The track is converted: SpurPunkte holds the points, of which the first `count` are
  // the stations a drive computes (all but the last, or the only one). Told before the
  // progress ends.
  std::function<void(std::int32_t count)> stations;
};

// What the walk along the curve needs besides the model and the drawing.
struct TrackOptions {
  double spacing = 0.0;  // station spacing in drawing units (the model's Schrittweite)
  basic::Locale locale;  // the user's number format, for the spacing in the program
  TrackReport report;
};

// The entries of the station combo for `count` stations: "0" ... count - 1.
std::vector<std::string> StationEntries(std::int32_t count);

// Converts the track entity into SpurPunkte at options.spacing. Traces the entity's
// ObjectName; an entity that is not one of kSupportedCurves gets the notice "Objekt
// <ObjectName> nicht unterstuetzt" and is set to empty. A failure (an erased entity among
// them) is reported for "PLINE_to_POINTARRAY" and leaves the track as it was. An empty
// entity does nothing. True when SpurPunkte was replaced.
bool TrackToPoints(model::Model& m, const host::DocumentPtr& document, host::EntityPtr& entity,
                   const TrackOptions& options);

// Samples a supported curve at options.spacing through the Visual LISP object of the
// document's host and replaces SpurPunkte (stations 0..n-1), telling the stations and
// showing its progress. A spacing that is not a number greater than 0 is refused before
// the walk (the walk would never end). Every failure, that refusal and a missing document
// (91) among them, is reported for "CREATEPOINTS" and leaves SpurPunkte as it was. True
// when SpurPunkte was replaced.
bool CreatePoints(model::Model& m, const host::DocumentPtr& document, const host::Entity& entity,
                  const TrackOptions& options);

// The same walk along the curve at options.spacing, for the samples the exact drive takes
// between stations: the points only, the model stays as it is and nothing is reported.
// Fails as the walk does (a spacing not above 0, a host failure, an erased entity, a
// malformed text).
std::vector<model::PunktXY> SampleCurve(host::Document& document, const host::Entity& entity,
                                        const TrackOptions& options);

// The dialog's side, beside the track pick (track_selection.cpp): the options from the
// dialog (the model's Schrittweite, the add-in's locale, its message log, status line and
// Cb_Sp) and the engines above on the add-in's model and document.

// TrackToPoints for the dialog: logs "FUNC(PLINE_to_POINTARRAY): " with the entity's
// ObjectName, the notice in a message box, a failure as "FUNC(PLINE_to_POINTARRAY):
// number/description"; Cb_Sp gets the stations, entry 0 selected.
void PLINE_to_POINTARRAY(ui::F_MAIN& form, host::EntityPtr& entity);

// CreatePoints for the dialog at the station spacing Schrittweite: its progress in the
// status line, the stations 0..n-2 (or "0" alone for a single point) in Cb_Sp, entry 0
// selected; every failure logged as "FUNC(CREATEPOINTS): number/description", leaving
// SpurPunkte and Cb_Sp as they were. An empty entity does nothing.
void CREATEPOINTS(ui::F_MAIN& form, host::EntityPtr& entity);

}  // namespace path
