#include "drawing/layers.h"

#include <exception>
#include <vector>

#include "basic/continue_on_failure.h"
#include "basic/error.h"
#include "basic/text.h"
#include "host/layer.h"
#include "host/selection.h"

namespace drawing {

namespace {

constexpr std::string_view kOwnPrefix = "ZUVA_";
constexpr std::int16_t kLayerCode = 8;  // selection filter: layer name

// The layer operations never stop a drawing command: each host call on a layer whose
// failure does not matter goes through basic::ContinueOnFailure.

}  // namespace

StationingOutput StationingLayer(std::string_view point_code) {
  if (point_code == "KP") return {"ZUVA_PL_XXXX", 3};
  if (point_code == "RP") return {"ZUVA_PL_RP", 1};
  // Magenta: the classic blue (5) is hard to read on the dark background of the view.
  return {"ZUVA_PL__" + std::string(point_code), 6};
}

std::string LayerName(std::string_view base, std::string_view prefix, std::string_view suffix) {
  std::string_view rest = base;
  if (basic::UCase(base.substr(0, kOwnPrefix.size())) == kOwnPrefix) {
    rest.remove_prefix(kOwnPrefix.size());
  }
  std::string name = basic::Trim(prefix);
  name += rest;
  name += basic::Trim(suffix);
  return basic::Trim(name);
}

std::string LayerName(std::string_view base, const LayerNaming& naming) {
  return LayerName(base, naming.prefix, naming.suffix);
}

void EnsureLayer(host::Document& document, std::string_view name, std::int16_t color) {
  host::LayerPtr layer;
  basic::ContinueOnFailure([&] { layer = document.Layers()->Item(name); });
  if (!layer) {
    basic::ContinueOnFailure([&] {
      layer = document.Layers()->Add(name);
      if (color != 0) layer->SetColor(color);
    });
  } else {
    basic::ContinueOnFailure([&] { layer->SetFreeze(false); });
    basic::ContinueOnFailure([&] { layer->SetLayerOn(true); });
  }
  if (!layer) return;
  basic::ContinueOnFailure([&] { document.SetActiveLayer(document.Layers()->Item(name)); });
}

void DeleteLayerEntities(host::Document& document, std::string_view name) {
  const std::shared_ptr<host::SelectionSets> sets = document.SelectionSets();
  basic::ContinueOnFailure([&] { sets->Item(kLayerDeleteSelectionSet)->Delete(); });
  const host::SelectionSetPtr set = sets->Add(kLayerDeleteSelectionSet);
  const std::int16_t codes[] = {kLayerCode};
  const host::Variant values[] = {host::Variant(name)};
  basic::ContinueOnFailure(
      [&] { set->Select(host::kSelectionSetAll, std::nullopt, std::nullopt, codes, values); });
  basic::ContinueOnFailure([&] { set->Erase(); });
}

void ClearVehicleLayers(host::Document& document, const LayerNaming& naming) {
  DeleteLayerEntities(document, LayerName(kVehiclePositions.base, naming));
  DeleteLayerEntities(document, LayerName(kSteeringExceeded.base, naming));
}

}  // namespace drawing
