#pragma once

// The swept envelope of a drive: the area that the bodies of the combination's units cover
// on their way along the track ("Hüllkurve"), the area their wheels cover (the tyre
// paths, "Radspur"), the body envelope widened by a safety margin ("Sicherheitsabstand"),
// and the stretches where the envelope or its margin reaches over a kerb or obstacle drawn
// on the kerb layers ("Bordlayer").
//
// The engine reads the positions table of the last drive and the units' point tables from
// the model, the unit and wheel blocks and the kerbs from the document; it never reads the
// dialog. Between stations the poses are interpolated (origin linearly, orientation the
// short way round), densely enough that the outlines lie within Options::tolerance of
// the envelope of the interpolated motion.
//
// Outlines: a unit's outline is made of the outer closed polylines of its block (those
// inside no other closed polyline of the block); a block without closed polylines gives
// the convex hull of its geometry, leaving out point markers, attributes and texts. Each
// outline is swept as its convex hull. Units and wheels are placed and turned exactly as
// the vehicle drawing places and turns their blocks: the body block at every body point
// with the unit's orientation, a wheel block at every wheel point turned as its wheel kind
// says (Ackermann, factor, trailing).

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/document.h"
#include "model/records.h"

namespace envelope {

struct XY {
  double x = 0.0;
  double y = 0.0;
};

// A closed ring of world points, the first point not repeated.
using Ring = std::vector<XY>;

// An area: one outer ring and the holes in it.
struct Area {
  Ring outer;
  std::vector<Ring> holes;
};

struct Options {
  bool body = true;        // the body envelope (and with it the margin and the conflicts)
  bool wheels = true;      // the wheel envelope
  double clearance = 0.5;  // safety margin around the body envelope, drawing units; 0: none
  std::vector<std::string> kerb_layers = {"BORD"};  // names compared without regard to case
  std::string layer_prefix = "ZUVA_";               // output layer names as LayerName builds them
  std::string layer_suffix;
  double tolerance = 0.01;  // how far the drawn outlines may lie from the envelope
  int threads = 0;          // 0: as many as the machine offers, at most 8

  bool operator==(const Options&) const = default;
};

// One stretch where the body envelope, or only its margin, reaches over a kerb.
struct Conflict {
  std::string layer;         // the kerb's layer
  bool margin_only = false;  // the body stays clear; only the safety margin reaches over
  std::int32_t from_station = 0;
  std::int32_t to_station = 0;
  double length = 0.0;  // length of kerb inside the envelope (or margin)
  double depth = 0.0;   // how far the envelope (or margin) reaches beyond the kerb
  Area area;            // the part of the envelope (margin) beyond the kerb
  XY label;             // a point inside the area, for its text
};

struct Envelope {
  std::vector<Area> body;
  std::vector<Area> wheels;
  std::vector<Area> margin;
  std::vector<Conflict> conflicts;  // in the order of their first station
  std::int64_t swept_pieces = 0;    // pieces the unions were built from (for benchmarks)
  std::int32_t kerbs = 0;           // kerb entities read
};

// A drive result or vehicle that cannot give an envelope; what() is one German sentence
// for the message log.
class EnvelopeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The envelopes and conflicts of the last drive of the model. Reads the blocks and the
// kerbs from the document; draws nothing. Throws EnvelopeError when the model holds no
// drive result or no unit has an outline.
Envelope Compute(const model::Model& m, host::Document& document, const Options& options);

// The last envelope of a drive is kept in the model (Model::Huellkurve) with what it was
// computed from (the records, the document as it stood, the options), so that a later
// reader of the same drive (the report) need not compute it again. Any change of the
// drawing since (a kerb moved) makes it stale.

// Keeps the envelope as the last one of m's drive, computed from m's records now, in
// document with options; returns it as kept.
std::shared_ptr<const Envelope> Keep(model::Model& m, const host::Document& document,
                                     const Options& options, Envelope envelope);

// The drawing changed by drawing the kept envelope itself: that change does not make it
// stale. Call right after drawing it.
void Drawn(model::Model& m, const host::Document& document);

// The kept envelope when it was computed from the records m holds now (the same track,
// units, point tables and positions), in this document unchanged since (but for Drawn),
// with these options; else null.
std::shared_ptr<const Envelope> Kept(const model::Model& m, const host::Document& document,
                                     const Options& options);

// The kept envelope when Kept gives one; else computed now (Compute, which may throw) and
// kept.
std::shared_ptr<const Envelope> KeptOrComputed(model::Model& m, host::Document& document,
                                               const Options& options);

// Output layers: base names as LayerName takes them, and the colours of new layers.
inline constexpr const char* kBodyLayer = "ZUVA_SP_HUELLE";
inline constexpr std::int16_t kBodyColor = 1;
inline constexpr const char* kWheelLayer = "ZUVA_SP_RADSPUR";
inline constexpr std::int16_t kWheelColor = 3;
inline constexpr const char* kMarginLayer = "ZUVA_SP_ABSTAND";
inline constexpr std::int16_t kMarginColor = 8;
inline constexpr const char* kConflictLayer = "ZUVA_SP_KONFLIKT";
inline constexpr std::int16_t kConflictColor = 1;

struct DrawnEnvelope {
  std::int32_t polylines = 0;
  std::int32_t hatch_lines = 0;
  std::int32_t texts = 0;
};

// Erases what an earlier run drew on the four layers (as the options name them), then
// draws the envelope into model space: closed polylines for every outer ring and hole of
// the body envelope, the wheel envelope and the margin (the margin dashed where the
// drawing has the linetype "DASHED"), and for every conflict its closed outline, a line
// hatch and a text with its stations. With conflicts_only, only the conflict layer is
// erased and drawn.
DrawnEnvelope Draw(host::Document& document, const Envelope& envelope, const Options& options,
                   bool conflicts_only = false);

// The message lines: one per conflict, then the summary, e.g.
// "2 Konflikte mit Bordlayer BORD: Station 112–131, 0,42 m tief; Station 140–152, 0,10 m tief".
// decimal is the separator of the user's locale.
std::vector<std::string> ConflictLines(const Envelope& envelope, const Options& options,
                                       char decimal);
std::string Summary(const Envelope& envelope, const Options& options, char decimal);

// The conflicts as a table: a header row and one row per conflict (number, kind, layer,
// from, to, length, depth), numbers with the given separator.
std::vector<std::vector<std::string>> ConflictTable(const Envelope& envelope, char decimal);

}  // namespace envelope
