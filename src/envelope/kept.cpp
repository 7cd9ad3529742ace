#include <any>
#include <bit>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

#include "envelope/envelope.h"

namespace envelope {

namespace {

// A fingerprint of a table of numbers (the track, the positions: a million rows and more),
// so that what an envelope was computed from is recognised without a copy of it.
template <class T>
std::uint64_t Fingerprint(std::span<const T> rows) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ rows.size();
  const auto mix = [&h](double value) {
    h ^= std::bit_cast<std::uint64_t>(value) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  };
  for (const T& row : rows) {
    if constexpr (std::is_same_v<T, model::PunktXY>) {
      mix(row.X);
      mix(row.Y);
    } else {
      mix(row.X);
      mix(row.Y);
      mix(row.Winkel);
      mix(row.Reserve);
      mix(row.Weg);
      mix(row.AhX);
      mix(row.AhY);
    }
  }
  return h;
}

// What Model::Huellkurve holds: the envelope and what Compute read to make it: the units and
// their point tables as they were, fingerprints of the track and the positions, the
// document with the count of its changes, the options.
struct KeptEnvelope {
  basic::Array<model::FzgEinheit> units;
  basic::Array2<model::FzgPunkt> points;
  std::uint64_t track = 0;
  std::uint64_t positions = 0;
  const host::Document* document = nullptr;
  std::uint64_t revision = 0;
  Options options;
  std::shared_ptr<const Envelope> envelope;
};

KeptEnvelope* Held(model::Model& m) {
  auto* held = std::any_cast<std::shared_ptr<KeptEnvelope>>(&m.Huellkurve);
  return held != nullptr ? held->get() : nullptr;
}

const KeptEnvelope* Held(const model::Model& m) {
  const auto* held = std::any_cast<std::shared_ptr<KeptEnvelope>>(&m.Huellkurve);
  return held != nullptr ? held->get() : nullptr;
}

}  // namespace

std::shared_ptr<const Envelope> Keep(model::Model& m, const host::Document& document,
                                     const Options& options, Envelope envelope) {
  auto kept = std::make_shared<KeptEnvelope>();
  kept->units = m.FzgEinheiten;
  kept->points = m.FzgPunkte;
  kept->track = Fingerprint(std::as_const(m.SpurPunkte).Elements());
  kept->positions = Fingerprint(std::as_const(m.FzgPositionen).Elements());
  kept->document = &document;
  kept->revision = document.Revision();
  kept->options = options;
  auto shared = std::make_shared<const Envelope>(std::move(envelope));
  kept->envelope = shared;
  m.Huellkurve = std::move(kept);
  return shared;
}

void Drawn(model::Model& m, const host::Document& document) {
  KeptEnvelope* kept = Held(m);
  if (kept != nullptr && kept->document == &document) kept->revision = document.Revision();
}

std::shared_ptr<const Envelope> Kept(const model::Model& m, const host::Document& document,
                                     const Options& options) {
  const KeptEnvelope* k = Held(m);
  if (k == nullptr) return nullptr;
  if (k->document != &document || k->revision != document.Revision() || !(k->options == options) ||
      !(k->units == m.FzgEinheiten) || !(k->points == m.FzgPunkte) ||
      k->track != Fingerprint(m.SpurPunkte.Elements()) ||
      k->positions != Fingerprint(m.FzgPositionen.Elements())) {
    return nullptr;
  }
  return k->envelope;
}

std::shared_ptr<const Envelope> KeptOrComputed(model::Model& m, host::Document& document,
                                               const Options& options) {
  if (std::shared_ptr<const Envelope> kept = Kept(m, document, options)) return kept;
  return Keep(m, document, options, Compute(m, document, options));
}

}  // namespace envelope
