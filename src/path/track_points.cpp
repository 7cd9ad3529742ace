#include "path/track_points.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <memory>

#include "basic/convert.h"
#include "basic/error.h"
#include "basic/rounding.h"
#include "basic/text.h"
#include "host/application.h"
#include "host/visual_lisp.h"
#include "path/failure.h"

namespace path {

namespace {

constexpr double kVersionWithOwnProgId = 16.0;

[[noreturn]] void NotAPointsText(std::int64_t part, std::string_view what) {
  basic::Raise(
      static_cast<int>(basic::ErrorNumber::kTypeMismatch),
      "Type mismatch: part " + std::to_string(part) + " of the points text " + std::string(what));
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// One number of the exchange text: "." as the decimal point, blanks around it ignored.
double NumberOf(std::string_view part, std::int64_t index) {
  const std::string_view digits = TrimBlanks(part);
  double value = 0.0;
  const char* const end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  if (error == std::errc::result_out_of_range) {
    basic::Raise(
        static_cast<int>(basic::ErrorNumber::kOverflow),
        "Overflow: part " + std::to_string(index) + " of the points text " + basic::Quoted(part));
  }
  if (digits.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
    NotAPointsText(index, "is not a number: " + basic::Quoted(part));
  }
  return value;
}

}  // namespace

std::string TrackSamplingProgram(double spacing, std::string_view handle,
                                 const basic::Locale& locale) {
  const std::string delta = basic::Replace(basic::CStr(spacing, locale), ",", ".");
  std::string l;
  l.reserve(720 + delta.size() + handle.size());
  l += "(progn (setq delta ";
  l += delta;
  l += ")";
  l += "(setq obj (handent \"";
  l += handle;
  l += "\"))";
  l += "(setq dist 0.0 ende nil p nil pa nil LI \"\")";
  l += "(While ( not ende)";
  l += "  (setq P (vlax-curve-getpointatdist obj dist))";
  l += "  (setq ende (not p))";
  l += "  (if (not ende)";
  l += "    (progn";
  l += "      (if pa (setq ende (> (/ delta 10.0) (distance p pa))))";
  l += "      (if pa (setq ende (< (* delta 1.2) (distance p pa))))";
  l += "      (if (not ende) (setq LI (Strcat LI (rtos (car p) 2 16) \" ; \" (rtos (cadr p) 2 16) "
       "\" ; \" )))";
  l += "      (setq pa p)";
  l += "      (setq dist (+ dist delta))";
  l += "    )";
  l += "  )";
  l += ")";
  l += "li )";
  return l;
}

std::string_view VisualLispProgId(std::string_view version) {
  return std::trunc(basic::Val(version)) == kVersionWithOwnProgId ? "VL.Application.16"
                                                                  : "VL.Application.1";
}

std::string EvaluateTrackProgram(host::Document& document, const std::string& program,
                                 const std::function<void()>& on_ready) {
  const std::shared_ptr<host::Application> application = Required(document.Application());
  const auto lisp = std::dynamic_pointer_cast<host::VlApplication>(
      application->GetInterfaceObject(VisualLispProgId(application->Version())));
  if (!lisp) basic::Raise(basic::ErrorNumber::kMemberNotSupported);
  if (on_ready) on_ready();
  const auto functions = Required(Required(lisp->ActiveDocument())->Functions());
  const host::Variant expression = Required(functions->Item("read"))->funcall(program);
  return Required(functions->Item("eval"))->funcall(expression).AsText();
}

std::vector<model::PunktXY> ReadExchangeText(
    std::string_view text, const std::function<void(std::int64_t part)>& on_pair) {
  std::vector<model::PunktXY> points;
  points.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), ';')) / 2);
  std::int64_t index = 0;  // of the part at `rest`
  std::string_view rest = text;
  for (;;) {
    const std::size_t x_end = rest.find(';');
    if (x_end == std::string_view::npos) break;  // the last part
    if (on_pair) on_pair(index);
    const double x = NumberOf(rest.substr(0, x_end), index);
    rest.remove_prefix(x_end + 1);
    const std::size_t y_end = rest.find(';');
    if (y_end == std::string_view::npos) {
      NotAPointsText(index + 1, "ends without the \";\" after the last Y: " + basic::Quoted(rest));
    }
    const double y = NumberOf(rest.substr(0, y_end), index + 1);
    rest.remove_prefix(y_end + 1);
    points.push_back(model::PunktXY{x, y});
    index += 2;
  }
  if (!TrimBlanks(rest).empty()) {
    NotAPointsText(index, "after the last point is not a blank: " + basic::Quoted(rest));
  }
  if (points.empty()) {
    basic::Raise(static_cast<int>(basic::ErrorNumber::kSubscriptOutOfRange),
                 "Subscript out of range: the points text holds no point");
  }
  return points;
}

std::vector<std::string> StationEntries(std::int32_t count) {
  std::vector<std::string> entries(static_cast<std::size_t>(std::max<std::int32_t>(count, 0)));
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = std::to_string(i);
  return entries;
}

bool TrackToPoints(model::Model& m, const host::DocumentPtr& document, host::EntityPtr& entity,
                   const TrackOptions& options) {
  if (!entity) return false;
  const TrackReport& report = options.report;
  try {
    const std::string name = entity->ObjectName();
    if (report.trace) report.trace("FUNC(PLINE_to_POINTARRAY): " + name);
    const std::string upper = basic::UCase(name);
    if (std::find(std::begin(kSupportedCurves), std::end(kSupportedCurves), upper) ==
        std::end(kSupportedCurves)) {
      if (report.notice) report.notice("Objekt " + name + " nicht unterstuetzt");
      entity.reset();
    }
    return entity && CreatePoints(m, document, *entity, options);
  } catch (...) {
    const Failure failure = CurrentFailure();
    if (report.failure) report.failure("PLINE_to_POINTARRAY", failure.number, failure.description);
    return false;
  }
}

std::vector<model::PunktXY> SampleCurve(host::Document& document, const host::Entity& entity,
                                        const TrackOptions& options) {
  if (!(std::isfinite(options.spacing) && options.spacing > 0.0)) {
    basic::Raise(basic::ErrorNumber::kInvalidProcedureCall);
  }
  const std::string program =
      TrackSamplingProgram(options.spacing, entity.Handle(), options.locale);
  return ReadExchangeText(EvaluateTrackProgram(document, program));
}

bool CreatePoints(model::Model& m, const host::DocumentPtr& document, const host::Entity& entity,
                  const TrackOptions& options) {
  const TrackReport& report = options.report;
  const auto progress_start = [&](std::string_view title, double start, double end,
                                  std::string_view unit) {
    if (report.progress_start) report.progress_start(title, start, end, unit);
  };
  const auto progress = [&](double position) {
    if (report.progress) report.progress(position);
  };
  try {
    const double spacing = options.spacing;
    // A spacing of 0 would keep the walk at distance 0 for ever.
    if (!(std::isfinite(spacing) && spacing > 0.0)) {
      const std::string shown =
          std::isfinite(spacing) ? basic::CStr(spacing, options.locale) : std::string("keine Zahl");
      basic::Raise(static_cast<int>(basic::ErrorNumber::kInvalidProcedureCall),
                   "Invalid procedure call or argument: Schrittweite " + shown +
                       " (sie muss größer als 0 sein)");
    }
    const std::string program = TrackSamplingProgram(spacing, entity.Handle(), options.locale);

    progress_start("Punkte generieren ", 1.0, 3.0, "");
    const std::string text =
        EvaluateTrackProgram(*Required(document), program, [&] { progress(2.0); });
    progress(3.0);
    const double m_parts =
        text.empty() ? -1.0 : static_cast<double>(std::count(text.begin(), text.end(), ';'));
    progress_start("Einsammeln der Punkte", 1.0, m_parts / 2.0, "Punkte");
    const std::int64_t every = basic::CLng(m_parts / 50.0);
    std::vector<model::PunktXY> points = ReadExchangeText(text, [&](std::int64_t i) {
      if (every > 0 && i % every == 0) progress(static_cast<double>(i / 2 + 1));
    });
    if (points.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      basic::Raise(basic::ErrorNumber::kOverflow);
    }

    // The last track point is never a computed station (the drive stops one before it).
    const std::size_t stations = points.size() > 1 ? points.size() - 1 : points.size();
    m.SpurPunkte.ReDim(0, static_cast<std::int32_t>(points.size() - 1));
    std::copy(points.begin(), points.end(), m.SpurPunkte.begin());
    if (report.stations) report.stations(static_cast<std::int32_t>(stations));
    if (report.progress_end) report.progress_end();
    return true;
  } catch (...) {
    const Failure failure = CurrentFailure();
    if (report.failure) report.failure("CREATEPOINTS", failure.number, failure.description);
    return false;
  }
}

}  // namespace path
