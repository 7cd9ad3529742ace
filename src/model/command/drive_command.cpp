#include "model/command/drive_command.h"

#include <cmath>
#include <string>
#include <vector>

#include "drawing/axis_lines.h"
#include "model/exact_drive.h"
#include "model/simulation.h"
#include "path/failure.h"
#include "path/track_points.h"
#include "ui/drawing_options.h"
#include "ui/f_main.h"
#include "ui/main_handlers.h"
#include "ui/messages.h"

namespace model {

namespace {
// The axis lines run through the coupling point of every unit.
constexpr std::int32_t kAxisPoint = 1;

DriveOptions OptionsOf(ui::F_MAIN& form) {
  DriveOptions options;
  options.method = form.Cb_Verfahren.ListIndex() == static_cast<std::int32_t>(DriveMethod::kExact)
                       ? DriveMethod::kExact
                       : DriveMethod::kStep;
  options.reverse = form.Cx_Rueckwaerts.Checked();
  // The step scheme cannot back: backing is always driven the exact way, by default
  // guided at the last unit's drag axle.
  if (options.reverse) options.method = DriveMethod::kExact;
  return WithBackingGuide(form.addin().model(), options);
}

// The samples of the track curve between stations for the exact drive: the host walks the
// curve once more at a finer spacing. Where that is not needed (spacing fine enough), not
// possible (no entity, the walk fails) or does not meet the stations (a walk that ended
// early at a gap), the stations alone serve, which is exact on lines and arcs.
std::vector<PunktXY> ExactSamples(ui::F_MAIN& form, const path::TrackState& track,
                                  std::int32_t& per_station) {
  ui::AddIn& addin = form.addin();
  const Model& m = addin.model();
  per_station = SamplesPerStation(m.Schrittweite);
  std::vector<PunktXY> samples;
  if (per_station > 1 && track.SpurObjekt && addin.AcadDoc && m.SpurPunkte.Count() >= 2) {
    try {
      path::TrackOptions options;
      options.spacing = m.Schrittweite / per_station;
      options.locale = addin.locale();
      samples = path::SampleCurve(*addin.AcadDoc, *track.SpurObjekt, options);
    } catch (...) {
      samples.clear();
    }
    const auto stations = static_cast<std::size_t>(m.SpurPunkte.Count());
    const std::size_t needed = (stations - 1) * static_cast<std::size_t>(per_station) + 1;
    // The finer walk may stop a rounding short of the last station.
    if (samples.size() + 1 == needed) samples.push_back(m.SpurPunkte(m.SpurPunkte.UBound()));
    bool meets = samples.size() >= needed;
    const double tolerance = 1e-6 * std::max(1.0, m.Schrittweite);
    for (std::size_t k = 0; meets && k < stations; ++k) {
      PunktXY& at = samples[k * static_cast<std::size_t>(per_station)];
      const PunktXY& station = m.SpurPunkte(m.SpurPunkte.LBound() + static_cast<std::int32_t>(k));
      meets = std::hypot(at.X - station.X, at.Y - station.Y) <= tolerance;
      at = station;
    }
    if (meets) return samples;
  }
  per_station = 1;
  return {};
}

}  // namespace

void Cmd_drive_Click(ui::F_MAIN& form, path::TrackState& track) {
  ui::AddIn& addin = form.addin();
  Model& m = addin.model();
  try {
    if (!track.SpurObjekt) {
      addin.windows().MessageBox(kNoTrackNotice, "", host::MessageBoxButtons::kOkOnly);
    } else {
      host::EntityPtr entity = track.SpurObjekt;
      path::PLINE_to_POINTARRAY(form, entity);
      track.SpurObjekt = entity;
    }
    const DriveOptions options = OptionsOf(form);
    if (options.method == DriveMethod::kExact) {
      std::int32_t per_station = 1;
      const std::vector<PunktXY> samples = ExactSamples(form, track, per_station);
      const std::int32_t first = m.SpurPunkte.LBound() + 1;
      const std::int32_t last = m.SpurPunkte.UBound() - 1;
      bool started = false;
      const DriveReport report = DriveExact(m, samples, per_station, options, [&](std::int32_t s) {
        if (!started) {
          started = true;
          form.Status_init("Fahren der Punkte", first, last, "Punkte", 0);
        }
        if (s >= first) form.status_disp(s);
        if (form.Cx_draw.Checked()) drawing::DrawVehicleAxes(form, kAxisPoint, s);
      });
      form.status_clear();
      form.cmds(true, true, true);
      addin.messages().MELDUNG_BOX(JackknifeNotice(report), ui::kNotice);
      return;
    }
    INIT_POSITIONS(m);
    STARTPOSITION(m);
    if (form.Cx_draw.Checked()) drawing::DrawVehicleAxes(form, kAxisPoint, 0);

    const std::int32_t first = m.SpurPunkte.LBound() + 1;
    const std::int32_t last = m.SpurPunkte.UBound() - 1;
    form.Status_init("Fahren der Punkte", first, last, "Punkte", 0);
    for (std::int32_t s = first; s <= last; ++s) {
      DRIVESTEP(m, s);
      form.status_disp(s);
      if (form.Cx_draw.Checked()) drawing::DrawVehicleAxes(form, kAxisPoint, s);
    }
    form.status_clear();
    form.cmds(true, true, true);
    const auto count = [](const auto& array) -> std::int64_t {
      return array.IsAllocated() ? static_cast<std::int64_t>(array.UBound()) - array.LBound() + 1
                                 : 0;
    };
    const std::int64_t units = count(m.FzgEinheiten);
    const std::int64_t stations = count(m.SpurPunkte);
    addin.messages().Result(std::to_string(units) + " Einheiten, " + std::to_string(stations) +
                            " Stationen gefahren");
    // The step scheme overstates the offtracking by about its first-order error.
    addin.messages().MELDUNG_BOX(StepWarning(m, addin.locale()), ui::kNotice);
  } catch (...) {
    const path::Failure failure = path::CurrentFailure();
    addin.messages().MELDUNG_AUSGEBEN(std::to_string(failure.number) + "/" + failure.description,
                                      ui::kError);
  }
}

void InstallHandlers(ui::MainHandlers& handlers) {
  handlers.Cmd_drive_Click = [track = path::TrackStateFor(handlers)](ui::F_MAIN& form) {
    Cmd_drive_Click(form, *track);
  };
}

}  // namespace model
