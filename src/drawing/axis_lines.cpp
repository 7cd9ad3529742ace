#include "drawing/axis_lines.h"

#include <vector>

#include "drawing/layers.h"
#include "host/block.h"
#include "host/entity.h"
#include "model/geometry.h"

namespace drawing {

namespace {
constexpr std::int32_t kRed = 1;
}

void DrawVehicleAxes(const model::Model& m, host::Document& document, const LayerNaming& naming,
                     std::int32_t p, std::int32_t s) {
  EnsureLayer(document, LayerName(kVehicleAxes.base, naming), kVehicleAxes.color);
  const host::BlockPtr model_space = document.ModelSpace();

  const std::int32_t first = m.FzgEinheiten.LBound();
  const std::int32_t last = m.FzgEinheiten.UBound();
  std::vector<double> chain;
  chain.reserve(2 * static_cast<std::size_t>(last - first + 1));
  for (std::int32_t u = first; u <= last; ++u) {
    const model::Point3 vertex = model::LocalToWorld(m, u, p, s);
    chain.push_back(vertex.X);
    chain.push_back(vertex.Y);
  }
  if (last > first) {
    const auto line = model_space->AddLightWeightPolyline(chain);
    line->SetColor(host::kColorByLayer);
    line->SetLinetype("BYLAYER");
    line->SetLineweight(host::kLineweightByLayer);
    line->Update();
  }

  const model::FzgPosition& front = m.FzgPositionen(first, s);
  const double along_first[] = {front.X, front.Y, front.AhX, front.AhY};
  model_space->AddLightWeightPolyline(along_first)->SetColor(kRed);
}

}  // namespace drawing
