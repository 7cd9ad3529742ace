#include "drawing/vehicle_drawing.h"

#include <cmath>
#include <string>

#include "basic/convert.h"
#include "basic/format.h"
#include "basic/text.h"
#include "drawing/block_insert.h"
#include "drawing/layers.h"
#include "host/block.h"
#include "model/geometry.h"

namespace drawing {

namespace {

constexpr std::int32_t kFirstDrawnPoint = 100;
constexpr std::int32_t kLastDrawnPoint = 150;
// The steering angle is that of unit 2 against unit 1, by index.
constexpr std::int32_t kSteeringUnit = 1;
constexpr std::int32_t kBodyUnit = 2;
// Length of the helper lines that find an Ackermann wheel's centre of rotation; any
// non-zero length gives the same crossing.
constexpr double kHelperLength = 10.0;

// What stops the drawing is an error; what it passes over on the way is a notice.
void Report(const VehicleDrawingOptions& options, std::string_view text,
            MessageKind kind = MessageKind::kError) {
  if (options.report) options.report(text, kind);
}

// The direction r or the opposite one, whichever lies within a quarter turn of heading;
// r itself where it does.
double WithinQuarterTurn(double r, double heading) {
  const double off = std::remainder(r - heading, 2.0 * model::kPi);
  if (off > model::kHalfPi) return r - model::kPi;
  if (off < -model::kHalfPi) return r + model::kPi;
  return r;
}

// Rotation of a wheel block at Q on unit u, whose kind field 1 of Zusatz tells.
double WheelRotation(const model::Model& m, std::int32_t u, std::int32_t s, const model::Point3& q,
                     const std::string& zusatz) {
  const model::FzgPosition& own = m.FzgPositionen(u, s);
  const double w = own.Winkel;
  double r = m.FzgPositionen(u - 1, s).Winkel;
  const std::string kind = basic::UCase(basic::Trim(basic::GetToken(zusatz, 1, "/")));
  if (kind == "AW") {
    if (std::fabs(r - w) < kAlignedTolerance) return r;
    const model::Point3 o{own.X, own.Y, 0.0};
    const model::Point3 a = model::ZRK_MATH_Polar(o, r + model::kHalfPi, kHelperLength);
    const model::Point3 b = model::ZRK_MATH_Polar(o, w, m.FzgEinheiten(u).SchleppAbstand);
    const model::Point3 c = model::ZRK_MATH_Polar(b, w + model::kHalfPi, kHelperLength);
    const model::Point3 centre = model::IntersectLines(o, a, b, c);
    // Square to the line to the centre: of the two directions, the one within a quarter
    // turn of the unit's own heading (the other is the wheel turned round, which the
    // turning centre's side would give in every right-hand curve).
    return WithinQuarterTurn(model::ZRK_MATH_Angle(q, centre) + model::kHalfPi, w);
  }
  if (kind == "FW") {
    const double f =
        basic::Val(basic::Replace(basic::Trim(basic::GetToken(zusatz, 2, "/")), ",", "."));
    // The difference is taken the short way round: orientations near +-pi (driving towards
    // +X) would otherwise differ by almost a whole turn.
    double delta = r - w;
    model::NormAngle(delta);
    if (f != 1.0) r = f * delta + w;
  }
  return r;
}

}  // namespace

std::optional<std::string_view> WhyNotDrawable(const model::Model& m) {
  if (!m.SpurPunkte.IsAllocated() || !m.FzgEinheiten.IsAllocated() || !m.FzgPunkte.IsAllocated() ||
      !m.FzgPositionen.IsAllocated()) {
    return kNoResult;
  }
  const std::int32_t u_lo = m.FzgEinheiten.LBound(), u_hi = m.FzgEinheiten.UBound();
  if (m.FzgPositionen.LBound(1) != u_lo || m.FzgPositionen.UBound(1) != u_hi ||
      m.FzgPositionen.LBound(2) != m.SpurPunkte.LBound() ||
      m.FzgPositionen.UBound(2) != m.SpurPunkte.UBound() || m.FzgPunkte.LBound(1) != u_lo ||
      m.FzgPunkte.UBound(1) != u_hi || m.FzgPunkte.LBound(2) > kFirstDrawnPoint ||
      m.FzgPunkte.UBound(2) < kLastDrawnPoint) {
    return kNoResult;
  }
  if (u_lo > kSteeringUnit || u_hi < kBodyUnit) return kSingleUnit;
  return std::nullopt;
}

std::int32_t FirstStation(const model::Model& m) {
  return m.SpurPunkte.LBound();
}

std::int32_t LastStation(const model::Model& m) {
  const std::int32_t lo = m.SpurPunkte.LBound(), hi = m.SpurPunkte.UBound();
  return hi > lo ? hi - 1 : lo;
}

double SteeringAngle(const model::Model& m, std::int32_t s) {
  double a = (m.FzgPositionen(kBodyUnit, s).Winkel - m.FzgPositionen(kSteeringUnit, s).Winkel) /
             model::kPi * 180.0;
  if (a > 180.0) a -= 360.0;
  if (a < -180.0) a += 360.0;
  return a;
}

std::optional<double> MaxSteeringAngle(const model::Model& m, const basic::Locale& locale) {
  const std::string own(1, locale.decimal);
  std::string text = basic::Trim(m.FzgEinheiten(kSteeringUnit).MaxLenkwinkel);
  if (text.empty()) return 0.0;  // no maximum given: no limit
  text = basic::Replace(basic::Replace(text, ".", own), ",", own);
  if (!basic::IsNumeric(text, locale)) return std::nullopt;
  return basic::CDbl(text, locale);
}

StationDrawing DrawVehicleAt(const model::Model& m, host::Document& document,
                             const VehicleDrawingOptions& options, std::int32_t& s, bool draw) {
  StationDrawing result;
  if (const auto why = WhyNotDrawable(m)) {
    Report(options, *why);
    return result;
  }

  if (s < FirstStation(m)) s = FirstStation(m);
  if (s > LastStation(m)) s = LastStation(m);

  const std::string positions_layer = LayerName(kVehiclePositions.base, options.layers);
  EnsureLayer(document, positions_layer, kVehiclePositions.color);

  const double a = SteeringAngle(m, s);
  result.steering_angle = a;
  result.status_text = std::string(kSteeringPrefix) + basic::Format(a, "0.00", options.locale);
  if (options.show_status) options.show_status(result.status_text);
  result.drawn = true;

  const std::optional<double> max = MaxSteeringAngle(m, options.locale);
  if (!max) {
    Report(options,
           "Fahrzeugposition: der maximale Lenkwinkel \"" +
               m.FzgEinheiten(kSteeringUnit).MaxLenkwinkel +
               "\" ist keine Zahl; Überschreitungen werden nicht geprüft",
           MessageKind::kNotice);
  } else if (*max > 0.0 && *max < std::fabs(a)) {
    EnsureLayer(document, LayerName(kSteeringExceeded.base, options.layers),
                kSteeringExceeded.color);
    const model::Point3 centre = model::LocalToWorld(m, kSteeringUnit, kFirstDrawnPoint, s);
    document.ModelSpace()->AddCircle(model::ToHost(centre), kExceedanceRadius)->Update();
    EnsureLayer(document, positions_layer, kVehiclePositions.color);
    result.exceeded = true;
  }
  if (!draw) return result;

  const std::int32_t first_unit = m.FzgEinheiten.LBound();
  for (std::int32_t u = first_unit, last = m.FzgEinheiten.UBound(); u <= last; ++u) {
    for (std::int32_t p = kFirstDrawnPoint; p <= kLastDrawnPoint; ++p) {
      const model::FzgPunkt& point = m.FzgPunkte(u, p);
      if (!point.Kennung.starts_with("BP")) continue;
      const model::Point3 q = model::LocalToWorld(m, u, p, s);
      std::string block;
      double r = 0.0;
      if (point.Kennung.size() < 3 || point.Kennung[2] != '-') {
        block = m.FzgEinheiten(u).BlockName;
        r = m.FzgPositionen(u, s).Winkel;
      } else {
        const std::string where =
            " (Einheit " + std::to_string(u) + ", Punkt " + std::to_string(p) + ")";
        // Field 0 without its marker character, which may be any character (cut by
        // characters, not bytes).
        const std::size_t slash = point.Zusatz.find('/');
        block = slash == std::string::npos ? "" : basic::Mid(point.Zusatz.substr(0, slash), 2);
        if (block.empty()) {
          Report(options,
                 "Fahrzeugposition: Radpunkt ohne Blockname \"" + point.Zusatz + "\"" + where +
                     " übergangen",
                 MessageKind::kNotice);
          continue;
        }
        if (u == first_unit) {
          Report(options,
                 "Fahrzeugposition: Radpunkt der ersten Einheit ohne Einheit davor" + where +
                     " übergangen",
                 MessageKind::kNotice);
          continue;
        }
        r = WheelRotation(m, u, s, q, point.Zusatz);
      }
      if (BLOCK_EINFUEGEN(document, model::ToHost(q), block, r, "", "", "")) {
        ++result.blocks;
      } else {
        Report(options, "Fahrzeugposition: der Block \"" + block +
                            "\" kann nicht eingefügt werden (Einheit " + std::to_string(u) +
                            ", Punkt " + std::to_string(p) + ")");
      }
    }
  }
  return result;
}

}  // namespace drawing
