#pragma once

// The vehicle definition format in the drawing, and the four primitives that read it.
//
// A vehicle block is a block reference with at least one attribute tagged "FZGNR" (the
// unit number, overwritten by the reader) and one tagged "FZGBEZ" (the designation), tags
// compared without regard to case. Its block definition is drawn in the unit's local frame
// (x pointing to the vehicle's rear, base point at the unit's origin) and holds, directly
// among its entities, point markers: references of the block "VT_FZ_PM" (any case) with
// the attributes "ID" (the point identifier) and "BEZ" (the point text). Identifiers:
// "LP" steering point, "AP" drag point, "AH" coupling point, a number 0..98 a numbered
// point, "BP..." a body or wheel point.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "basic/array.h"
#include "host/application.h"
#include "host/block.h"
#include "host/document.h"
#include "host/form.h"
#include "host/wait.h"

namespace vehicle {

// The kinds of what the reader tells the user.
enum class MessageKind { kNotice, kError };

// Where the reader tells the user something; in the add-in, the dialog's message log. An
// empty member tells nothing.
struct Report {
  // A message box the user must see.
  std::function<void(std::string_view text, MessageKind kind)> box;
  // A routed message (the message list, the command line, or nowhere, as the user chose).
  std::function<void(std::string_view text, MessageKind kind)> routed;
};

// What the pick of the first vehicle block needs besides the host's application and
// document.
struct PickOptions {
  // What ACAD_WARTEN waits with.
  host::WaitContext waiting;
  // Brings the host window to the front; none: the pick fails as for a missing host.
  host::WindowSystem* windows = nullptr;
  Report report;
};

inline constexpr std::string_view kMarkerBlockName = "VT_FZ_PM";
inline constexpr std::string_view kBlockReferenceClass = "AcDbBlockReference";
inline constexpr std::string_view kPickPrompt = "Fahrzeugblock des ersten Fahrzeuges auswählen";
// Notices of the pick: the first when nothing was picked (or the pick was cancelled), the
// second whenever the pick gave no vehicle block (so a cancel shows both).
inline constexpr std::string_view kNothingPicked = "Kein Fahrzeug ausgewählt";
inline constexpr std::string_view kNoVehicleBlock = "Kein Fahrzeug (Block) ausgewählt";

// One point marker as read.
struct PunktMarke {
  std::string Id;     // value of "ID", trimmed, upper case
  std::string Bez;    // value of "BEZ", trimmed, upper case
  std::string Layer;  // the marker's layer as the host reports it
  double X = 0.0;     // insertion point in the vehicle block's own coordinates, drawing units
  double Y = 0.0;
};

// The markers of one block definition, lower bound 1.
using MarkerList = basic::Array<PunktMarke>;

// Puts the list back to exactly one empty element (bounds 1 to 1), as before every read.
void ResetMarkers(MarkerList& markers);

// Lets the user pick the first vehicle block of a combination in the document. Waits for
// the host to become idle first (returns "" when it stays busy), brings the host window to
// the front and makes the document active (without an application, a document or the
// window system: run-time error 91; failures of these two propagate). Returns the picked
// block reference's handle, or "" with the notices above (message boxes, kind notice).
std::string kfz_auswahl(host::Application* application, host::Document* document,
                        const PickOptions& options);

// True when the handle names a vehicle block of the document. Every failure (no document,
// unknown handle, not a block reference) gives false.
bool is_kfz_block(host::Document* document, std::string_view handle);

// Appends every point marker among the entities of a block definition, in the host's order,
// after the first `count` elements of markers (callers pass 0 on a freshly reset list).
// Failures of the host propagate.
void pm_to_array(host::Block& entities, std::int32_t count, MarkerList& markers);

// The index of the first marker whose identifier equals id (both trimmed and upper-cased);
// 0 when none does.
std::int32_t pm_index(const MarkerList& markers, std::string_view id);

}  // namespace vehicle
