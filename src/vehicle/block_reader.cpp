#include "vehicle/block_reader.h"

#include <exception>
#include <functional>
#include <memory>

#include "basic/error.h"
#include "basic/text.h"
#include "host/application.h"
#include "host/entity.h"
#include "host/wait.h"
#include "vehicle/vehicle_blocks.h"

namespace vehicle {

namespace {

std::string Normalised(std::string_view text) {
  return basic::UCase(basic::Trim(text));
}

void Tell(const std::function<void(std::string_view, MessageKind)>& sink, std::string_view text,
          MessageKind kind) {
  if (sink) sink(text, kind);
}

}  // namespace

void ResetMarkers(MarkerList& markers) {
  markers.ReDim(1, 1);
}

std::string kfz_auswahl(host::Application* application, host::Document* document,
                        const PickOptions& options) {
  std::string result;
  // The callers' timeout and interval; the wait's limit is its own.
  std::int32_t timeout = 5;
  std::int32_t interval = 1;
  if (host::ACAD_WARTEN(timeout, interval, options.waiting)) return result;

  if (!application || !document || !options.windows) {
    basic::Raise(basic::ErrorNumber::kObjectNotSet);
  }
  options.windows->ActivateWindow(application->Caption());
  document->Activate();

  // From here a failing host call does not end the pick; what came of it is looked at after.
  host::EntityPtr picked;
  try {
    picked = document->Utility()->GetEntity(kPickPrompt).object;
  } catch (const std::exception&) {
    picked = nullptr;
  }
  if (!picked) {
    Tell(options.report.box, kNothingPicked, MessageKind::kNotice);
  } else {
    try {
      if (picked->ObjectName() == kBlockReferenceClass) {
        const std::string handle = picked->Handle();
        if (is_kfz_block(document, handle)) result = handle;
      }
    } catch (const std::exception&) {
      result.clear();
    }
  }
  if (result.empty()) Tell(options.report.box, kNoVehicleBlock, MessageKind::kNotice);
  return result;
}

bool is_kfz_block(host::Document* document, std::string_view handle) {
  try {
    if (document == nullptr) return false;
    const auto reference =
        std::dynamic_pointer_cast<host::BlockReference>(document->HandleToObject(handle));
    return reference && IsVehicleBlock(*reference);
  } catch (const std::exception&) {
    return false;
  }
}

void pm_to_array(host::Block& entities, std::int32_t count, MarkerList& markers) {
  const std::int32_t total = entities.Count();
  for (std::int32_t i = 0; i < total; ++i) {
    const host::EntityPtr entity = entities.Item(i);
    if (entity->ObjectName() != kBlockReferenceClass) continue;
    const auto marker = std::dynamic_pointer_cast<host::BlockReference>(entity);
    if (!marker || basic::UCase(marker->Name()) != kMarkerBlockName) continue;

    const host::Point at = marker->InsertionPoint();
    const std::vector<host::AttributePtr> attributes = marker->GetAttributes();
    ++count;
    markers.ReDimPreserve(1, count);
    PunktMarke& m = markers(count);
    m.Layer = marker->Layer();
    m.X = at.x;
    m.Y = at.y;
    for (const host::AttributePtr& attribute : attributes) {
      const std::string tag = basic::UCase(attribute->TagString());
      if (tag == "ID") m.Id = Normalised(attribute->TextString());
      if (tag == "BEZ") m.Bez = Normalised(attribute->TextString());
    }
  }
}

std::int32_t pm_index(const MarkerList& markers, std::string_view id) {
  if (!markers.IsAllocated()) return 0;
  const std::string wanted = Normalised(id);
  for (std::int32_t k = markers.LBound(); k <= markers.UBound(); ++k) {
    if (Normalised(markers(k).Id) == wanted) return k;
  }
  return 0;
}

}  // namespace vehicle
