#pragma once

// The add-in's commands as a batch job runs them: each sets the dialog's fields as a
// person would, clicks the button, answers the point request with the point given, and
// fails with a JobError (one sentence) when the add-in reported a failure or drew nothing
// where it should have drawn.

#include <cstddef>
#include <exception>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/batch_session.h"
#include "app/inventory.h"
#include "host/point.h"

namespace app {

// A mistake in a command's arguments: BatchCommand ends the command with exit code 2.
class UsageError : public JobError {
 public:
  using JobError::JobError;
};

// The frame a batch command runs in: "--help" (or "-h") alone prints usage and ends with 0;
// parse(args) gives the command's options, and a UsageError it throws ends with 2 and
// "velvotra NAME: why; try velvotra NAME --help"; body(options) gives the exit code, and
// anything it throws ends with 1 and the one line "velvotra NAME: why".
template <class Parse, class Body>
int BatchCommand(const std::string& name, const char* usage, const std::vector<std::string>& args,
                 std::ostream& out, std::ostream& err, Parse parse, Body body) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << usage;
    return 0;
  }
  decltype(parse(args)) options;
  try {
    options = parse(args);
  } catch (const UsageError& e) {
    err << "velvotra " << name << ": " << e.what() << "; try velvotra " << name << " --help\n";
    return 2;
  }
  try {
    return body(options);
  } catch (const std::exception& e) {
    err << "velvotra " << name << ": " << e.what() << "\n";
    return 1;
  }
}

// The arguments of a command on one drawing and a vehicle combination of it: the drawing
// (the one argument that is no option) and the options with a value every such command
// takes.
struct VehicleDrawingArgs {
  std::string drawing;
  std::string vehicle = "auto";  // --vehicle
  std::string png;               // --png
  std::string output;            // -o, --output
};

// Takes args[i], an argument of a command on one drawing: an option of valued takes the
// argument after it as its value (i moves on to it; UsageError "X needs a value" when there
// is none), any other "-..." is an unknown option (UsageError "unknown option X"), anything
// else is the drawing. False, and nothing taken, when a drawing was given before.
bool TakeArgument(const std::vector<std::string>& args, std::size_t& i,
                  const std::map<std::string, std::string*>& valued, std::string& drawing);

// Reads args into o: -o/--output, --vehicle, --png and the command's own options with a
// value (each written to its string), and the drawing. UsageError "X needs a value",
// "unknown option X", "more than one drawing given" or "no drawing given".
void ParseVehicleDrawingArgs(const std::vector<std::string>& args, VehicleDrawingArgs& o,
                             std::map<std::string, std::string*> own = {});

// The items joined with ", ".
std::string Listed(const std::vector<std::string>& items);
// The vehicle block heading the combination: wanted, or for "auto" the only vehicle block
// that no other one couples (JobError naming the candidates when there are none or several).
std::string ChooseVehicle(BatchSession& session, const std::string& wanted);
// JobError "the drawing has no WHAT with the handle H" when the handle names no entity.
void RequireEntity(BatchSession& session, const std::string& handle, const char* what);

// Types the margin and the kerb layers into the frame "Hüllkurve" and clicks "Bericht",
// answering its save question with path; JobError with the dialog's reason when nothing
// was written.
void Report(BatchSession& session, const std::filesystem::path& path, const std::string& clearance,
            const std::string& kerbs);

// Chooses the vehicle block as ChooseVehicle does and picks it with "Fahrzeug wählen", the
// output layers named as velvotra run's default gives them; JobError when it starts no
// complete combination. Returns its handle.
std::string SelectVehicle(BatchSession& session, const std::string& wanted);

// Picks the vehicle and the track by handle and clicks "Berechnen".
void Drive(BatchSession& session, const std::string& vehicle, const std::string& track);

void DrawAt(BatchSession& session, const std::string& station);
void DrawAll(BatchSession& session, const std::string& every_nth, bool hatches);
void Exceedances(BatchSession& session);
void DiagramAngle(BatchSession& session, host::Point at, const std::string& unit_a,
                  const std::string& unit_b, const std::string& factor);
void DiagramRate(BatchSession& session, host::Point at, const std::string& speed_kmh,
                 const std::string& smoothing_m);
void DiagramGrid(BatchSession& session, host::Point at, const std::string& vertical,
                 const std::string& horizontal, const std::string& text_height);
// unit and point as the dialog's combos show them; kind "Pkt", "m" or "s".
void Stationing(BatchSession& session, const std::string& unit, const std::string& point,
                const std::string& spacing, const std::string& kind, const std::string& speed_ms);

// "Hüllkurve zeichnen" with "Aufbau" and, when asked, "Räder" checked, the safety margin
// (metres, written with ".") and the kerb layers ("L1,L2") typed in; returns the number
// of conflicts the status line gives. With conflicts_csv, the conflicts of the same
// options also go to that file as a table.
std::int32_t Envelope(BatchSession& session, bool wheels, const std::string& clearance,
                      const std::string& kerbs, const std::filesystem::path& conflicts_csv = {});

// The positions table of the last drive as CSV, numbers in full precision with ".": one row
// per unit and computed station (the last track point is never driven, so it has no row).
// Written to a temporary file and renamed.
void WritePositionsCsv(const model::Model& m, const std::filesystem::path& path);

// The first failure a step logged (a message of a failure's kind) as a batch message shows
// it, the explanation first: "Schrittweite 0 (sie muss größer als 0 sein): Invalid procedure
// call or argument (error 5 in CREATEPOINTS)"; "" when the step logged none.
std::string FirstFailure(const std::vector<Logged>& logged);

}  // namespace app
