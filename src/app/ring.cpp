// velvotra ring: the EU turning ring test of a vehicle combination of the drawing. The
// vehicle is chosen by picking it in the dialog, as a person does; the ring engine drives
// it round the circle the exact way and measures the settled ring; the result drawing
// shows the ring's circles and the combination at eight positions of the last turn.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include "app/batch_jobs.h"
#include "app/batch_session.h"
#include "app/commands.h"
#include "app/inventory.h"
#include "app/picture.h"
#include "drawing/layers.h"
#include "drawing/vehicle_drawing.h"
#include "host/block.h"
#include "host/document.h"
#include "host/entity.h"
#include "model/turning_ring.h"
#include "report/report.h"
#include "ui/drawing_options.h"

namespace app {

namespace {

constexpr const char* kRingUsage =
    "Usage: velvotra ring DRAWING.dxf [--vehicle HANDLE] [--png FILE] [-o OUT.dxf]\n"
    "The EU turning ring (Directive 96/53/EC, Annex I 1.5): drives the combination round a\n"
    "circle the exact way, its outermost body point held on 12.50 m, until it has settled,\n"
    "and prints the outer and inner radius of the ring it sweeps and the verdict: \"erfüllt\"\n"
    "when no body comes nearer the centre than 5.30 m, else \"nicht erfüllt\".\n"
    "\n"
    "  --vehicle HANDLE|auto   the first vehicle block of the combination (default auto:\n"
    "                          the only vehicle block that heads a chain)\n"
    "  -o OUT.dxf              the drawing with the ring (layer ZUVA_KREISRING) and the\n"
    "                          combination at eight positions of the last turn\n"
    "  --png FILE              a picture of the ring and the combination\n"
    "The bodies are the units' corner points (ECKE). Exit code 0: erfüllt, 3: nicht erfüllt,\n"
    "1: the test could not be run, 2: a usage error.\n";

constexpr const char* kRingLayer = "ZUVA_KREISRING";
constexpr std::int16_t kRingColor = 3;
constexpr int kPositions = 8;

VehicleDrawingArgs Parse(const Arguments& args) {
  VehicleDrawingArgs o;
  ParseVehicleDrawingArgs(args, o);
  return o;
}

std::string Metres(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f m", v);
  return text;
}

// The ring's circles and the combination at positions spread over the last turn.
void DrawRing(BatchSession& session, const model::RingOptions& options,
              const model::RingResult& result) {
  host::Document& document = session.document();
  drawing::EnsureLayer(document, kRingLayer, kRingColor);
  const host::Point centre{options.centre.X, options.centre.Y, 0.0};
  for (const double r : {options.outer, options.inner_limit, result.inner}) {
    if (r > 0.0) document.ModelSpace()->AddCircle(centre, r)->SetLayer(kRingLayer);
  }
  const std::int32_t span = result.last_measured - result.first_measured;
  for (int k = 0; k < kPositions; ++k) {
    std::int32_t s = result.first_measured + span * k / kPositions;
    drawing::DrawVehicleAt(session.dialog(), s, true);
  }
}

}  // namespace

int Ring(const Arguments& args, std::ostream& out, std::ostream& err) {
  return BatchCommand("ring", kRingUsage, args, out, err, Parse, [&](const VehicleDrawingArgs& o) {
    BatchSession session(o.drawing, err);
    ui::F_MAIN& form = session.dialog();
    const Inventory inventory = TakeInventory(session.document());
    const std::string vehicle = SelectVehicle(session, o.vehicle);

    // The ring beside the vehicle block as drawn, clear of it.
    model::RingOptions options;
    for (const vehicle::VehicleBlock& v : inventory.vehicles) {
      if (v.handle != vehicle) continue;
      options.centre = {v.insertion.x, v.insertion.y - 2.0 * options.outer - 10.0};
    }
    model::RingResult result;
    try {
      result = model::TurningRing(session.model(), options);
    } catch (const model::RingError& e) {
      throw JobError(e.what());
    }
    out << "Außenradius: " << Metres(result.outer) << "\n"
        << "Innenradius: " << Metres(result.inner) << "\n"
        << "Kreisring " << Metres(options.outer) << " / " << Metres(options.inner_limit) << ": "
        << (result.passes ? "erfüllt" : "nicht erfüllt") << "\n";

    if (!o.output.empty() || !o.png.empty()) {
      DrawRing(session, options, result);
      if (!o.output.empty()) session.SaveAs(o.output);
      if (!o.png.empty()) {
        const report::FontScope fonts;
        gui::RenderOptions picture_options;
        picture_options.layers = {kRingLayer, drawing::LayerName(form, "ZUVA_SP_FZG")};
        QImage picture;
        const bool saved =
            SavePicture(session.document().drawing(), picture_options, o.png, &picture);
        if (!saved) throw JobError("cannot write " + o.png);
      }
    }
    return result.passes ? 0 : 3;
  });
}

}  // namespace app
