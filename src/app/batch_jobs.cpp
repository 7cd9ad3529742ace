#include "app/batch_jobs.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string_view>
#include <vector>

#include "basic/error.h"
#include "basic/text.h"
#include "envelope/envelope.h"
#include "host/atomic_file.h"
#include "host/collection.h"
#include "host/error.h"
#include "model/drive.h"
#include "ui/messages.h"
#include "vehicle/vehicle_blocks.h"

namespace app {

namespace {

std::string Joined(const std::vector<Logged>& lines) {
  std::string text;
  for (const Logged& line : lines) text += (text.empty() ? "" : "; ") + line.text;
  return text;
}

// Clicks and fails when the add-in reported a failure, or when it should have drawn and
// did not (its refusals are notices, which then say why).
void Step(BatchSession& session, host::CommandButton& button, const char* what,
          std::vector<host::Point> points = {}, bool must_draw = true) {
  const std::int64_t before = session.EntityCount();
  const std::vector<Logged> logged = session.Click(button, {}, std::move(points));
  if (const std::string failure = FirstFailure(logged); !failure.empty()) {
    throw JobError(std::string(what) + " failed: " + failure);
  }
  if (must_draw && session.EntityCount() == before) {
    throw JobError(std::string(what) + " drew nothing" +
                   (logged.empty() ? std::string() : ": " + Joined(logged)));
  }
}

void Select(BatchSession& session, host::ComboBox& combo, const std::string& text,
            const char* what) {
  for (std::int32_t i = 0; i < combo.ListCount(); ++i) {
    if (combo.List(i) == text) {
      combo.DoSelect(i);
      return;
    }
  }
  std::string offered;
  for (const std::string& item : combo.Items()) offered += (offered.empty() ? "" : ", ") + item;
  (void)session;
  throw JobError(std::string("there is no ") + what + " " + basic::Quoted(text) +
                 " (offered: " + (offered.empty() ? "none" : offered) + ")");
}

std::string Number(double v) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

// Writes the whole text through the one atomic-write path (.bak, links followed).
void WriteAtomically(const std::filesystem::path& path, const std::string& text) {
  try {
    host::WriteFileAtomically(path, text);
  } catch (const host::FileWriteError& e) {
    throw JobError(e.what());
  }
}

// A CSV field, quoted where it holds a separator or a quote.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

std::string FirstFailure(const std::vector<Logged>& logged) {
  for (const Logged& line : logged) {
    if (!line.failure()) continue;
    const std::optional<ui::LoggedFailure> f = ui::ReadFuncMessage(line.text);
    if (!f) return line.text;
    return basic::ExplanationFirst(f->number, f->description) + " (error " +
           std::to_string(f->number) + (f->routine.empty() ? "" : " in " + f->routine) + ")";
  }
  return {};
}

void WritePositionsCsv(const model::Model& m, const std::filesystem::path& path) {
  try {
    host::AtomicFile file(path);
    std::ostream& out = file.stream();
    out << "unit,station,X,Y,Winkel,Reserve,Weg,AhX,AhY\n";
    const auto& p = m.FzgPositionen;
    const model::StationRange stations = model::ComputedStations(m);
    for (std::int32_t s = stations.first; s <= stations.last && out; ++s) {
      for (std::int32_t u = p.LBound(1); u <= p.UBound(1); ++u) {
        const model::FzgPosition& r = p(u, s);
        out << u << ',' << s << ',' << Number(r.X) << ',' << Number(r.Y) << ',' << Number(r.Winkel)
            << ',' << Number(r.Reserve) << ',' << Number(r.Weg) << ',' << Number(r.AhX) << ','
            << Number(r.AhY) << '\n';
      }
    }
    file.Commit();
  } catch (const host::FileWriteError& e) {
    throw JobError(e.what());
  }
}

std::int32_t Envelope(BatchSession& session, bool wheels, const std::string& clearance,
                      const std::string& kerbs, const std::filesystem::path& conflicts_csv) {
  ui::F_MAIN& form = session.dialog();
  form.Cx_Huelle_Aufbau.SetValue(host::CheckBox::kChecked);
  form.Cx_Huelle_Raeder.SetValue(wheels ? host::CheckBox::kChecked : host::CheckBox::kUnchecked);
  session.Type(form.Txt_Sicherheitsabstand, session.FieldText("--clearance", clearance));
  session.Type(form.Txt_Bordlayer, kerbs);
  Step(session, form.Cmd_Huellkurve, "the envelope");
  const std::string status = form.Lb_Status.Caption();
  constexpr std::string_view kCount = "Konflikte: ";
  std::int32_t n = 0;
  if (status.rfind(kCount, 0) != 0 ||
      std::from_chars(status.data() + kCount.size(), status.data() + status.size(), n).ec !=
          std::errc()) {
    throw JobError("the envelope gave no count of conflicts (status \"" + status + "\")");
  }
  if (!conflicts_csv.empty()) {
    // The table the click left in the model (the workbook's sheet takes the same); only
    // the header when no kerb layer was checked.
    const std::vector<std::vector<std::string>>& kept = session.model().Konflikte;
    const std::vector<std::vector<std::string>> table =
        kept.empty() ? envelope::ConflictTable(envelope::Envelope{}, '.') : kept;
    std::string text;
    for (const std::vector<std::string>& row : table) {
      for (std::size_t i = 0; i < row.size(); ++i) text += (i ? "," : "") + CsvField(row[i]);
      text += "\n";
    }
    WriteAtomically(conflicts_csv, text);
  }
  return n;
}

void Report(BatchSession& session, const std::filesystem::path& path, const std::string& clearance,
            const std::string& kerbs) {
  ui::F_MAIN& form = session.dialog();
  form.Cx_Huelle_Aufbau.SetValue(host::CheckBox::kChecked);
  session.Type(form.Txt_Sicherheitsabstand, session.FieldText("--clearance", clearance));
  session.Type(form.Txt_Bordlayer, kerbs);
  session.Click(form.Cmd_Bericht, {}, {}, {path.string()});
  const std::string status = form.Lb_Status.Caption();
  if (status != "Bericht geschrieben: " + path.string()) {
    throw JobError("the report was not written: " + status);
  }
}

namespace {

void PickVehicle(BatchSession& session, const std::string& vehicle) {
  session.Click(session.dialog().Cmd_select_car, {vehicle});
  if (!session.model().FzgGewaehlt) {
    throw JobError("the block " + vehicle + " does not start a complete vehicle combination");
  }
}

}  // namespace

std::string SelectVehicle(BatchSession& session, const std::string& wanted) {
  const std::string vehicle = ChooseVehicle(session, wanted);
  RequireEntity(session, vehicle, "vehicle block");
  session.Type(session.dialog().TXT_LayerNamePS[0], "ZUVA_");
  PickVehicle(session, vehicle);
  return vehicle;
}

void Drive(BatchSession& session, const std::string& vehicle, const std::string& track) {
  ui::F_MAIN& form = session.dialog();
  PickVehicle(session, vehicle);
  if (const std::string f = FirstFailure(session.Click(form.CMD_SELECT_PLINE, {track}));
      !f.empty()) {
    throw JobError("the track " + track + " could not be taken: " + f);
  }
  if (!session.model().SpurGewaehlt || !session.model().SpurPunkte.IsAllocated()) {
    throw JobError("the entity " + track + " cannot be used as a track");
  }
  if (session.model().SpurPunkte.UBound() < 1) {
    throw JobError("the track " + track +
                   " is shorter than one station spacing; choose a smaller --step");
  }
  if (const std::string f = FirstFailure(session.Click(form.Cmd_drive)); !f.empty()) {
    throw JobError("the drive failed: " + f);
  }
  if (!session.model().FzgPositionen.IsAllocated()) throw JobError("the drive computed nothing");
}

void DrawAt(BatchSession& session, const std::string& station) {
  ui::F_MAIN& form = session.dialog();
  session.Type(form.Cb_Sp, session.FieldText("--draw-at", station));
  Step(session, form.cmd_Sp_fzg_zeichnen, ("drawing the vehicle at station " + station).c_str());
}

void DrawAll(BatchSession& session, const std::string& every_nth, bool hatches) {
  ui::F_MAIN& form = session.dialog();
  session.Type(form.Cb_Div, session.FieldText("--draw-all", every_nth));
  form.CHK_Sp_Fzg_Alle_DrawType.SetValue(hatches ? host::CheckBox::kUnchecked
                                                 : host::CheckBox::kChecked);
  Step(session, form.Cmd_Sp_Fzg_Alle, "drawing every n-th position");
}

void Exceedances(BatchSession& session) {
  Step(session, session.dialog().CMD_Diag_LW_UeberschreitungInSpur,
       "marking the steering-angle exceedances", {}, false);
}

void DiagramAngle(BatchSession& session, host::Point at, const std::string& unit_a,
                  const std::string& unit_b, const std::string& factor) {
  ui::F_MAIN& form = session.dialog();
  session.Type(form.Txt_Fzg1, session.FieldText("--units", unit_a));
  session.Type(form.Txt_Tzg2, session.FieldText("--units", unit_b));
  session.Type(form.txt_fakt, session.FieldText("--angle-factor", factor));
  Step(session, form.CMD_Diag_LW, "the steering-angle diagram", {at});
}

void DiagramRate(BatchSession& session, host::Point at, const std::string& speed_kmh,
                 const std::string& smoothing_m) {
  ui::F_MAIN& form = session.dialog();
  session.Type(form.Cb_kmh, session.FieldText("--speed-kmh", speed_kmh));
  session.Type(form.Cb_Glt_M, session.FieldText("--smoothing-m", smoothing_m));
  Step(session, form.CMD_Diag_LZ, "the steering-time diagram", {at});
}

void DiagramGrid(BatchSession& session, host::Point at, const std::string& vertical,
                 const std::string& horizontal, const std::string& text_height) {
  ui::F_MAIN& form = session.dialog();
  session.Type(form.Cb_Diag_Raster_Ver, session.FieldText("--grid-vertical", vertical));
  session.Type(form.Cb_Diag_Raster_Hor, session.FieldText("--grid-horizontal", horizontal));
  session.Type(form.Cb_Diag_TxtH, session.FieldText("--text-height", text_height));
  Step(session, form.cmd_diag_raster, "the diagram grid", {at});
}

void Stationing(BatchSession& session, const std::string& unit, const std::string& point,
                const std::string& spacing, const std::string& kind, const std::string& speed_ms) {
  ui::F_MAIN& form = session.dialog();
  Select(session, form.Cb_Pl_Fzg, unit, "vehicle unit");
  Select(session, form.Cb_Pl_Pkt, point, "vehicle point");
  session.Type(form.Cb_ms, session.FieldText("--speed-ms", speed_ms));
  session.Type(form.Cb_Dist, session.FieldText("--stationing", spacing));
  session.Type(form.Cb_Dist_Eh, kind);
  Step(session, form.Cmd_pl, "the stationing marks");
}

bool TakeArgument(const std::vector<std::string>& args, std::size_t& i,
                  const std::map<std::string, std::string*>& valued, std::string& drawing) {
  const std::string& a = args[i];
  if (const auto it = valued.find(a); it != valued.end()) {
    if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
    *it->second = args[++i];
  } else if (!a.empty() && a[0] == '-') {
    throw UsageError("unknown option " + a);
  } else if (drawing.empty()) {
    drawing = a;
  } else {
    return false;
  }
  return true;
}

void ParseVehicleDrawingArgs(const std::vector<std::string>& args, VehicleDrawingArgs& o,
                             std::map<std::string, std::string*> own) {
  own.insert(
      {{"-o", &o.output}, {"--output", &o.output}, {"--vehicle", &o.vehicle}, {"--png", &o.png}});
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!TakeArgument(args, i, own, o.drawing)) throw UsageError("more than one drawing given");
  }
  if (o.drawing.empty()) throw UsageError("no drawing given");
}

std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

// The only vehicle block that heads a chain (positions the add-in drew are no candidates).
std::string ChooseVehicle(BatchSession& session, const std::string& wanted) {
  if (wanted != "auto") return wanted;
  const std::vector<vehicle::VehicleBlock> heads = vehicle::ChainHeads(session.document());
  if (heads.size() == 1) return heads.front().handle;
  if (heads.empty())
    throw JobError("the drawing holds no vehicle block; give one with --vehicle HANDLE");
  std::vector<std::string> names;
  for (const vehicle::VehicleBlock& v : heads)
    names.push_back(v.handle + " (" + v.block_name + ")");
  throw JobError("the drawing holds several vehicle combinations; choose one with --vehicle: " +
                 Listed(names));
}

void RequireEntity(BatchSession& session, const std::string& handle, const char* what) {
  try {
    session.document().HandleToObject(handle);
  } catch (const host::Error&) {
    throw JobError(std::string("the drawing has no ") + what + " with the handle " + handle);
  }
}

}  // namespace app
