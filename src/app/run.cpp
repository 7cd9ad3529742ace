// velvotra run: the add-in's dialog driven in batch, as a person would use it: choose the
// vehicle and the track by picking them, set the station spacing and the guided point,
// click "Berechnen", and save the drawing with what the add-in drew.

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/batch_jobs.h"
#include "app/batch_session.h"
#include "app/commands.h"
#include "app/inventory.h"
#include "basic/convert.h"
#include "basic/text.h"
#include "host/collection.h"
#include "host/error.h"
#include "model/drive.h"
#include "vehicle/vehicle_blocks.h"

namespace app {

namespace {

constexpr const char* kRunUsage =
    "Usage: velvotra run DRAWING.dxf -o OUT.dxf [options]\n"
    "Drives a vehicle combination of the drawing along a track and writes the drawing\n"
    "with the add-in's output to OUT (atomically; a file that was there is kept as .bak).\n"
    "\n"
    "  --vehicle HANDLE|auto   the first vehicle block of the combination (default auto:\n"
    "                          the only vehicle block that heads a chain)\n"
    "  --track HANDLE|auto     the track curve (default auto: the only curve that can be a\n"
    "                          track: lightweight or 2D/3D polyline, spline)\n"
    "  --step X                station spacing in drawing units (default 1.0)\n"
    "  --guided-unit N         the unit held on the track (default 1)\n"
    "  --guide-length X        the guided point's distance behind the unit's origin (default 1)\n"
    "  --guide-width X         its offset to the right (default 0)\n"
    "  --layer-prefix P        replaces \"ZUVA_\" in the output layer names (default ZUVA_)\n"
    "  --layer-suffix S        appended to the output layer names (default none)\n"
    "  --draw-stations         draw the axis lines of the combination at every station\n"
    "  --method step|exact     how the combination is driven: the step scheme (default) or\n"
    "                          the exact drive, whose drag axles never slide sideways\n"
    "  --reverse               back the combination along the track (exact drive); with the\n"
    "                          guided point left at unit 1, length 1, width 0 the last\n"
    "                          unit's drag axle is guided\n"
    "  --csv FILE              the positions table: one row per unit and station\n"
    "  --xlsx FILE             the positions table as the add-in exports it to a workbook\n"
    "  --verbose               show the add-in's notices as well as its failures\n"
    "After the drive, in this order:\n"
    "  --exceedances           mark the stations where the steering angle exceeds the maximum\n"
    "  --draw-all N            draw every N-th position (--no-hatches: without fills)\n"
    "  --draw-at STATION       draw the vehicle at a station (repeatable)\n"
    "  --diagram-angle X,Y     the steering-angle diagram with its origin at X,Y\n"
    "                          (--units A,B the two units, default 1,2; --angle-factor F,\n"
    "                          default 180 for degrees)\n"
    "  --diagram-rate X,Y      the steering-time diagram (--speed-kmh V, default 30;\n"
    "                          --smoothing-m M, default 0)\n"
    "  --diagram-grid X,Y      the diagram grid (--grid-vertical, --grid-horizontal,\n"
    "                          --text-height, default 10 each)\n"
    "  --stationing UNIT:POINT:SPACING:KIND\n"
    "                          stationing marks along the path of a vehicle point; KIND is\n"
    "                          Pkt (stations), m (metres) or s (seconds at --speed-ms V)\n"
    "  --envelope              the swept envelope of the bodies with its safety margin and\n"
    "                          its conflicts with the kerb layers; the last line of the\n"
    "                          output says \"Konflikte: N\"\n"
    "  --wheels                with the envelope, the wheels' envelope (the tyre paths)\n"
    "  --clearance M           the safety margin in drawing units (default 0.5; 0: none)\n"
    "  --kerbs L1,L2           the kerb and obstacle layers (default BORD)\n"
    "  --conflicts-csv FILE    the conflicts as a table: one row per conflict\n"
    "  --repair                read a drawing that ends too early or holds nothing with\n"
    "                          repairs, which are listed (without it, it is refused)\n"
    "Numbers are written with \".\" as the decimal separator.\n";

struct RunOptions {
  std::string drawing;
  std::string output;
  std::string vehicle = "auto";
  std::string track = "auto";
  std::string step = "1.0";
  std::string guided_unit = "1";
  std::string guide_length = "1";
  std::string guide_width = "0";
  std::string layer_prefix = "ZUVA_";
  std::string layer_suffix;
  bool draw_stations = false;
  bool verbose = false;
  std::string method = "step";
  bool reverse = false;
  std::string csv;
  std::string xlsx;
  std::string report;
  std::vector<std::string> draw_at;
  std::string draw_all;
  bool no_hatches = false;
  bool exceedances = false;
  std::string diagram_angle, diagram_rate, diagram_grid;
  std::string units = "1,2";
  std::string angle_factor = "180";
  std::string speed_kmh = "30";
  std::string smoothing_m = "0";
  std::string grid_vertical = "10", grid_horizontal = "10", text_height = "10";
  std::string stationing;
  std::string speed_ms = "1";
  bool envelope = false;
  bool wheels = false;
  std::string clearance = "0.5";
  std::string kerbs = "BORD";
  std::string conflicts_csv;
};

RunOptions ParseRun(const Arguments& args) {
  RunOptions o;
  const std::map<std::string, std::string*> valued = {
      {"-o", &o.output},
      {"--output", &o.output},
      {"--vehicle", &o.vehicle},
      {"--track", &o.track},
      {"--step", &o.step},
      {"--guided-unit", &o.guided_unit},
      {"--guide-length", &o.guide_length},
      {"--guide-width", &o.guide_width},
      {"--layer-prefix", &o.layer_prefix},
      {"--layer-suffix", &o.layer_suffix},
      {"--csv", &o.csv},
      {"--xlsx", &o.xlsx},
      {"--report", &o.report},
      {"--draw-all", &o.draw_all},
      {"--diagram-angle", &o.diagram_angle},
      {"--diagram-rate", &o.diagram_rate},
      {"--diagram-grid", &o.diagram_grid},
      {"--units", &o.units},
      {"--angle-factor", &o.angle_factor},
      {"--speed-kmh", &o.speed_kmh},
      {"--smoothing-m", &o.smoothing_m},
      {"--grid-vertical", &o.grid_vertical},
      {"--grid-horizontal", &o.grid_horizontal},
      {"--text-height", &o.text_height},
      {"--stationing", &o.stationing},
      {"--method", &o.method},
      {"--speed-ms", &o.speed_ms},
      {"--clearance", &o.clearance},
      {"--kerbs", &o.kerbs},
      {"--conflicts-csv", &o.conflicts_csv},
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--draw-stations") {
      o.draw_stations = true;
    } else if (a == "--reverse") {
      o.reverse = true;
    } else if (a == "--no-hatches") {
      o.no_hatches = true;
    } else if (a == "--exceedances") {
      o.exceedances = true;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--envelope") {
      o.envelope = true;
    } else if (a == "--wheels") {
      o.wheels = true;
    } else if (a == "--draw-at") {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      o.draw_at.push_back(args[++i]);
    } else if (!TakeArgument(args, i, valued, o.drawing)) {
      throw UsageError("more than one drawing given: " + o.drawing + " and " + a);
    }
  }
  if (o.drawing.empty()) throw UsageError("no drawing given");
  if (o.output.empty()) throw UsageError("no output drawing given (-o OUT.dxf)");
  if (o.method != "step" && o.method != "exact") {
    throw UsageError("--method is step or exact, not " + o.method);
  }
  if (!o.envelope && (o.wheels || !o.conflicts_csv.empty()))
    throw UsageError("--wheels and --conflicts-csv go with --envelope");
  return o;
}

std::string ChooseTrack(const Inventory& inventory, const std::string& wanted) {
  if (wanted != "auto") return wanted;
  if (inventory.curves.size() == 1) return inventory.curves.front().handle;
  if (inventory.curves.empty()) {
    throw JobError("the drawing holds no curve that can be a track; give one with --track HANDLE");
  }
  std::vector<std::string> names;
  for (const TrackCurve& c : inventory.curves)
    names.push_back(c.handle + " (" + c.object_name + ")");
  throw JobError("the drawing holds several curves that can be a track; choose one with --track: " +
                 Listed(names));
}

// "A,B" into its two parts.
std::pair<std::string, std::string> Pair(const std::string& text, const char* option) {
  const std::vector<std::string> parts = basic::Split(text, ",");
  if (parts.size() != 2)
    throw JobError(std::string(option) + " expects two values A,B, not " + basic::Quoted(text));
  return {basic::Trim(parts[0]), basic::Trim(parts[1])};
}

host::Point PointOf(BatchSession& session, const std::string& text, const char* option) {
  const auto [x, y] = Pair(text, option);
  // Checked as numbers written with "."; the point goes to the host as a person's pick.
  session.FieldText(option, x);
  session.FieldText(option, y);
  double px = 0.0, py = 0.0;
  std::from_chars(x.data(), x.data() + x.size(), px);
  std::from_chars(y.data(), y.data() + y.size(), py);
  return host::Point{px, py, 0.0};
}

}  // namespace

int Run(const Arguments& arguments, std::ostream& out, std::ostream& err) {
  Arguments args = arguments;
  const bool repair = TakeRepair(args);
  return BatchCommand("run", kRunUsage, args, out, err, ParseRun, [&](const RunOptions& o) {
    BatchSession session(o.drawing, err, basic::Locale::FromEnvironment(), {.repair = repair});
    session.SetVerbose(o.verbose);
    if (repair) PrintWarnings(o.drawing, session.document().drawing(), err);
    ui::F_MAIN& form = session.dialog();
    const Inventory inventory = TakeInventory(session.document());
    const std::string vehicle = ChooseVehicle(session, o.vehicle);
    const std::string track = ChooseTrack(inventory, o.track);
    RequireEntity(session, vehicle, "vehicle block");
    RequireEntity(session, track, "track");

    // The settings a person makes before picking.
    session.Type(form.Cb_Sp_Step, session.FieldText("--step", o.step));
    session.Type(form.Txt_Sp_Fzg, session.FieldText("--guided-unit", o.guided_unit));
    session.Type(form.Txt_Sp_LVV, session.FieldText("--guide-length", o.guide_length));
    session.Type(form.Txt_Sp_Br, session.FieldText("--guide-width", o.guide_width));
    session.Type(form.TXT_LayerNamePS[0], o.layer_prefix);
    session.Type(form.TXT_LayerNamePS[1], o.layer_suffix);
    form.Cx_draw.SetValue(o.draw_stations ? host::CheckBox::kChecked : host::CheckBox::kUnchecked);
    form.Cb_Verfahren.SetListIndex(o.method == "exact" ? 1 : 0);
    form.Cx_Rueckwaerts.SetValue(o.reverse ? host::CheckBox::kChecked : host::CheckBox::kUnchecked);

    app::Drive(session, vehicle, track);
    // The exceedance walk and every n-th position clear the vehicle layers first.
    if (o.exceedances) Exceedances(session);
    if (!o.draw_all.empty()) DrawAll(session, o.draw_all, !o.no_hatches);
    for (const std::string& station : o.draw_at) DrawAt(session, station);
    const auto [unit_a, unit_b] = Pair(o.units, "--units");
    if (!o.diagram_angle.empty()) {
      DiagramAngle(session, PointOf(session, o.diagram_angle, "--diagram-angle"), unit_a, unit_b,
                   o.angle_factor);
    }
    if (!o.diagram_rate.empty()) {
      session.Type(form.Txt_Fzg1, session.FieldText("--units", unit_a));
      session.Type(form.Txt_Tzg2, session.FieldText("--units", unit_b));
      DiagramRate(session, PointOf(session, o.diagram_rate, "--diagram-rate"), o.speed_kmh,
                  o.smoothing_m);
    }
    if (!o.diagram_grid.empty()) {
      session.Type(form.txt_fakt, session.FieldText("--angle-factor", o.angle_factor));
      DiagramGrid(session, PointOf(session, o.diagram_grid, "--diagram-grid"), o.grid_vertical,
                  o.grid_horizontal, o.text_height);
    }
    if (!o.stationing.empty()) {
      const std::vector<std::string> f = basic::Split(o.stationing, ":");
      if (f.size() != 4) {
        throw JobError("--stationing expects UNIT:POINT:SPACING:KIND, not " +
                       basic::Quoted(o.stationing));
      }
      Stationing(session, f[0], f[1], f[2], f[3], o.speed_ms);
    }
    std::int32_t conflicts = 0;
    if (o.envelope) {
      conflicts = Envelope(session, o.wheels, o.clearance, o.kerbs, o.conflicts_csv);
    }
    if (!o.csv.empty()) WritePositionsCsv(session.model(), o.csv);
    if (!o.xlsx.empty()) {
      session.SetWorkbookPath(o.xlsx);
      session.Click(form.Cmd_excel);
      session.WriteWorkbooks();
    }
    if (!o.report.empty()) Report(session, o.report, o.clearance, o.kerbs);
    session.SaveAs(o.output);
    const auto& positions = session.model().FzgPositionen;
    out << "drove " << (positions.UBound(1) - positions.LBound(1) + 1) << " units over "
        << model::ComputedStations(session.model()).count() << " stations; wrote " << o.output;
    if (!o.csv.empty()) out << ", " << o.csv;
    if (!o.xlsx.empty()) out << ", " << o.xlsx;
    if (!o.conflicts_csv.empty()) out << ", " << o.conflicts_csv;
    if (!o.report.empty()) out << ", " << o.report;
    out << "\n";
    if (o.envelope) out << "Konflikte: " << conflicts << "\n";
    return 0;
  });
}

}  // namespace app
