#include <utility>

#include "envelope/geos.h"
#include "report/report.h"

namespace report {

Prepared Prepare(model::Model& m, host::Document& document, const envelope::Options& eo,
                 std::string drawing_name, std::string method, const envelope::Envelope* given) {
  Prepared p;
  if (given != nullptr) {
    // Not owned: the caller keeps it alive.
    p.envelope = std::shared_ptr<const envelope::Envelope>(
        std::shared_ptr<const envelope::Envelope>(), given);
  } else {
    try {
      p.envelope = envelope::KeptOrComputed(m, document, eo);
    } catch (const envelope::EnvelopeError&) {
      p.envelope.reset();  // the report says that no envelope was computed
    } catch (const envelope::geos::GeosError&) {
      p.envelope.reset();
    }
  }
  p.options.drawing_name = std::move(drawing_name);
  p.options.date = Today();
  p.options.method = std::move(method);
  p.options.envelope = p.envelope.get();
  p.options.kerb_layers = eo.kerb_layers;
  return p;
}

std::string MethodName(std::int32_t list_index) {
  return list_index == 1 ? "Exakt" : "Schrittverfahren";
}

}  // namespace report
