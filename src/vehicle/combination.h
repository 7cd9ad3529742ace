#pragma once

// Assembling the vehicle combination: starting from the picked vehicle block, the chain of
// coupled vehicle blocks is followed through the drawing (the next block is the vehicle
// block found at the coupling point "AH" of the one before), every block becomes one unit,
// or two for a motor vehicle with a steering point "LP" (a steering unit of length 1.0 and
// the body), and the local point table of every unit is built. The result replaces
// FzgEinheiten and FzgPunkte of the model as a whole.
//
// The reader is an engine over the model's records, the host's document (and application,
// for the pick) and a ReadingOptions value; the dialog's button reads through the wrappers
// of vehicle/select_command.h, which show the progress and the designations in the dialog
// and report through its message log.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "basic/array.h"
#include "basic/locale.h"
#include "host/application.h"
#include "host/document.h"
#include "model/records.h"
#include "vehicle/block_reader.h"
#include "vehicle/vehicle_blocks.h"

namespace vehicle {

// The selection set the coupling search uses; it exists only while one block is read.
inline constexpr std::string_view kTempSelectionSet = kCouplingSelectionSet;
inline constexpr std::string_view kProgressTitle = "Fahrzeugzusammenstellung";
// Shown (message box, kind error) for a numbered marker of 99 or more: point numbers end
// at 99. The text's 89 is what users of the format know it by.
inline constexpr std::string_view kPointNumberTooHigh = "Zu hohe Karosseriepunktnummer (>89)";

// What a reading needs besides the model and the host: the pick's wait, window system and
// report (PickOptions; the reading reports through the same), the locale numbered markers
// are read in, and where the progress shows. An empty function shows nothing.
struct ReadingOptions : PickOptions {
  basic::Locale locale = basic::Locale::DecimalPoint();
  // Told before each block of the chain is read, with the number of blocks read before it.
  std::function<void(std::int32_t blocks_read)> block_started;
  // Told of the designation ("FZGBEZ") of each unit read, in reading order, at once.
  std::function<void(const std::string& designation)> designation_read;
};

// The reader's working records. One instance lives as long as the add-in; each reading
// starts afresh.
class CombinationReader {
 public:
  // Units in coupling order, front unit first, lower bound 1.
  basic::Array<model::FzgEinheit> NeueEinheiten;
  // (unit, point 0..150) over the bounds of NeueEinheiten.
  basic::Array2<model::FzgPunkt> NeuePunkte;
  // The markers of the block definition read last.
  MarkerList PunktMarken;

  // A whole reading: the user picks the first block (kfz_auswahl), then Read. A failure
  // that the steps do not handle themselves (among them a missing application or
  // document) ends the reading without a message and leaves the model's records as they
  // were.
  void get_kfz(model::Model& m, host::Application* application, host::Document* document,
               const ReadingOptions& options);

  // The reading from the first block of a chain on: the chain is read block by block
  // (kfz_to_array), the point tables are built when a unit was read, and the units and
  // points are copied into FzgEinheiten and FzgPunkte. An empty handle reads nothing and
  // leaves the model as it is. Failures other than those the steps handle propagate, and
  // the model keeps its records then.
  void Read(model::Model& m, host::Document* document, std::string handle,
            const ReadingOptions& options);

  // Reads the vehicle block with that handle into one or two new units at the end of
  // NeueEinheiten (writing their numbers into its "FZGNR" attributes and telling its
  // designation) and returns the handle of the next vehicle block of the chain, "" at its
  // end. A failure is reported (routed, kind error) as "kfz_to_array: " + description and
  // ends the chain, unless it happened in the coupling search, which goes on and reports
  // at its end. A chain that leads back to a block already read ends there with a routed
  // notice.
  std::string kfz_to_array(host::Document* document, std::string_view handle,
                           const ReadingOptions& options);

  // Builds NeuePunkte for every unit of NeueEinheiten. A failure stops the building
  // without a message; the table keeps what was written. A numbered marker of 99 or more
  // ends it with kPointNumberTooHigh (message box, kind error).
  void punkte_to_array(host::Document* document, const ReadingOptions& options);

  // Units read in the current reading.
  std::int32_t units_read() const { return n_; }

 private:
  model::FzgEinheit& AppendUnit();

  std::int32_t n_ = 0;
  // Handles of the vehicle blocks read in the current reading.
  std::unordered_set<std::string> read_;
};

}  // namespace vehicle
