#pragma once

// What the diagram tests run on: the track world (the real drawing host on the fixture
// tracks, the add-in, its dialog with the track and drive commands, routed messages going
// to the message list) with the diagram commands installed, a three-unit combination whose
// first unit carries a maximum steering angle and rate, and helpers that read back what was
// drawn.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagrams/steering_diagrams.h"
#include "drawing/layers.h"
#include "host/block.h"
#include "host/entity.h"
#include "host/input.h"
#include "scenarios/scenarios.h"
#include "track_world.h"
#include "ui/drawing_options.h"

namespace diagram_test {

inline constexpr const char* kStraight = "20";  // LWPOLYLINE (0,0)-(10,0)
inline constexpr const char* kTurn = "21";      // (0,0)-(10,0), a left quarter arc, up to (20,20)

// The literal pi the add-in computes with.
inline constexpr double kPi = 3.14159265358979;

// The angle difference as the diagrams define it, computed here on its own.
inline double AngleBetween(const model::Model& m, int a, int b, int s) {
  double d = m.FzgPositionen(a, s).Winkel - m.FzgPositionen(b, s).Winkel;
  while (d > kPi) d -= 6.28318530717958;
  while (d < -kPi) d += 6.28318530717958;
  return d;
}

// y_k = (sum of y_j, j = max(k - n, 0) .. min(k + n, last)) / count, in place, ascending.
inline std::vector<double> SmoothedPlainly(std::vector<double> v, std::int64_t n) {
  const auto count = static_cast<std::int64_t>(v.size() / 2);
  for (std::int64_t k = 0; k < count; ++k) {
    const std::int64_t lo = std::max<std::int64_t>(k - n, 0);
    const std::int64_t hi = std::min<std::int64_t>(k + n, count - 1);
    double sum = 0.0;
    for (std::int64_t j = lo; j <= hi; ++j) sum += v[static_cast<std::size_t>(2 * j + 1)];
    v[static_cast<std::size_t>(2 * k + 1)] = sum / static_cast<double>(hi - lo + 1);
  }
  return v;
}

struct DiagramWorld : track_test::World {
  DiagramWorld() : World(Options()) { diagrams::InstallHandlers(addin.handlers); }

  static track_test::WorldOptions Options() {
    track_test::WorldOptions options;
    options.drawing = track_test::DataFolder() / "tracks.dxf";
    return options;
  }

  void ChooseVehicle(const std::string& max_angle = "30", double max_rate = 12.5) {
    scenarios::SetCombination(Model(), scenarios::TractorSemiTrailer());
    Model().FzgEinheiten(1).MaxLenkwinkel = max_angle;
    Model().FzgEinheiten(1).LenkzeitMax = max_rate;
    Model().FzgGewaehlt = ui::kTrue;
  }

  // Picks the track at the spacing and drives the combination along it ("Berechnen").
  void DriveOn(const std::string& handle, const std::string& spacing = "1") {
    ChooseVehicle();
    TypeSpacing(spacing);
    PickTrack(handle);
    form.Cmd_drive.DoClick();
    ASSERT_TRUE(Model().FzgPositionen.IsAllocated());
    ASSERT_EQ(Model().FzgPositionen.UBound(2), Model().SpurPunkte.UBound());
  }

  // A straight track of that length along +X, drawn with the host; its handle.
  std::string DrawStraightTrack(double length) {
    const std::vector<double> vertices{0.0, -100.0, length, -100.0};
    return document->ModelSpace()->AddLightWeightPolyline(vertices)->Handle();
  }

  // The user picks the base point (or presses Escape) at the next prompt.
  void AnswerPoint(double x, double y) { input->PushPoint(host::PointAnswer::At({x, y, 0.0})); }
  void AnswerCancel() { input->PushPoint(host::PointAnswer::Cancel()); }

  std::string Layer(const drawing::OutputLayer& layer) {
    return drawing::LayerName(form, layer.base);
  }
  std::string CurrentLayer() { return document->ActiveLayer()->Name(); }
  bool LayerExists(const drawing::OutputLayer& layer) {
    const auto layers = document->Layers();
    for (int i = 0; i < layers->Count(); ++i) {
      if (layers->Item(i)->Name() == Layer(layer)) return true;
    }
    return false;
  }
  int LayerColor(const drawing::OutputLayer& layer) {
    return document->Layers()->Item(Layer(layer))->Color();
  }

  std::vector<host::EntityPtr> On(const drawing::OutputLayer& layer) {
    std::vector<host::EntityPtr> found;
    const host::BlockPtr space = document->ModelSpace();
    const std::string name = Layer(layer);
    for (int i = 0; i < space->Count(); ++i) {
      host::EntityPtr e = space->Item(i);
      if (e->Layer() == name) found.push_back(std::move(e));
    }
    return found;
  }
  // The vertices of the polylines on the layer, in drawing order.
  std::vector<std::vector<double>> Polylines(const drawing::OutputLayer& layer) {
    std::vector<std::vector<double>> found;
    for (const host::EntityPtr& e : On(layer)) {
      const auto poly = std::dynamic_pointer_cast<host::LightweightPolyline>(e);
      EXPECT_NE(poly, nullptr) << e->ObjectName();
      if (poly) found.push_back(poly->Coordinates());
    }
    return found;
  }
  int Entities() { return document->ModelSpace()->Count(); }
  int Layers() { return document->Layers()->Count(); }
};

}  // namespace diagram_test
