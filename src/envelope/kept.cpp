#include <any>
#include <utility>

#include "envelope/envelope.h"

namespace envelope {

namespace {

// What Model::Huellkurve holds: the envelope and everything Compute read to make it, but
// the blocks and kerbs of the document, which stand for the document itself.
struct KeptEnvelope {
  basic::Array<model::PunktXY> track;
  basic::Array<model::FzgEinheit> units;
  basic::Array2<model::FzgPunkt> points;
  basic::Array2<model::FzgPosition> positions;
  const host::Document* document = nullptr;
  Options options;
  std::shared_ptr<const Envelope> envelope;
};

}  // namespace

std::shared_ptr<const Envelope> Keep(model::Model& m, const host::Document& document,
                                     const Options& options, Envelope envelope) {
  auto kept = std::make_shared<KeptEnvelope>();
  kept->track = m.SpurPunkte;
  kept->units = m.FzgEinheiten;
  kept->points = m.FzgPunkte;
  kept->positions = m.FzgPositionen;
  kept->document = &document;
  kept->options = options;
  auto shared = std::make_shared<const Envelope>(std::move(envelope));
  kept->envelope = shared;
  m.Huellkurve = std::shared_ptr<const KeptEnvelope>(std::move(kept));
  return shared;
}

std::shared_ptr<const Envelope> Kept(const model::Model& m, const host::Document& document,
                                     const Options& options) {
  const auto* held = std::any_cast<std::shared_ptr<const KeptEnvelope>>(&m.Huellkurve);
  if (held == nullptr || *held == nullptr) return nullptr;
  const KeptEnvelope& k = **held;
  if (k.document != &document || !(k.options == options) || !(k.track == m.SpurPunkte) ||
      !(k.units == m.FzgEinheiten) || !(k.points == m.FzgPunkte) ||
      !(k.positions == m.FzgPositionen)) {
    return nullptr;
  }
  return k.envelope;
}

std::shared_ptr<const Envelope> KeptOrComputed(model::Model& m, host::Document& document,
                                               const Options& options) {
  if (std::shared_ptr<const Envelope> kept = Kept(m, document, options)) return kept;
  return Keep(m, document, options, Compute(m, document, options));
}

}  // namespace envelope
