// velvotra templates: the turning templates of a vehicle combination of the drawing. The
// vehicle is chosen by picking it in the dialog, as a person does; the template engine
// drives the standard turns at its smallest turning radius and the result drawing shows
// them on a grid below the vehicles, each with its envelopes and label.

#include <algorithm>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>

#include "app/batch_jobs.h"
#include "app/batch_session.h"
#include "app/commands.h"
#include "app/inventory.h"
#include "app/picture.h"
#include "drawing/layers.h"
#include "envelope/envelope.h"
#include "report/report.h"
#include "templates/templates.h"
#include "ui/drawing_options.h"

namespace app {

namespace {

constexpr const char* kTemplatesUsage =
    "Usage: velvotra templates DRAWING.dxf [--vehicle HANDLE] -o OUT.dxf [--png FILE]\n"
    "The turning templates (Schleppkurvenschablonen) of a vehicle combination: left turns of\n"
    "40, 60, 80, 100, 120, 140, 160, 180 and 200 gon at its smallest turning radius R (the\n"
    "outer front corner on the circle its maximum steering angle allows), each with a\n"
    "straight run-in and run-out, driven the exact way, with the body envelope, the wheel\n"
    "envelope and a 0.5 m margin, the track, the circle R and a label, on a grid below the\n"
    "vehicles.\n"
    "\n"
    "  --vehicle HANDLE|auto   the first vehicle block of the combination (default auto:\n"
    "                          the only vehicle block that heads a chain)\n"
    "  -o OUT.dxf              the drawing with the templates (layers ZUVA_SP_SCHABLONE,\n"
    "                          ZUVA_SP_HUELLE, ZUVA_SP_RADSPUR, ZUVA_SP_ABSTAND)\n"
    "  --png FILE              a picture of the templates\n"
    "  --name TEXT             the vehicle in the labels (default: its blocks' designations)\n"
    "Prints the label of every template. Exit code 0: drawn, 1: the templates could not be\n"
    "made, 2: a usage error.\n";

struct TemplatesArgs : VehicleDrawingArgs {
  std::string name;  // --name
};

TemplatesArgs Parse(const Arguments& args) {
  TemplatesArgs o;
  ParseVehicleDrawingArgs(args, o, {{"--name", &o.name}});
  if (o.output.empty()) throw UsageError("no result drawing given (-o OUT.dxf)");
  return o;
}

}  // namespace

int Templates(const Arguments& args, std::ostream& out, std::ostream& err) {
  return BatchCommand(
      "templates", kTemplatesUsage, args, out, err, Parse, [&](const TemplatesArgs& o) {
        BatchSession session(o.drawing, err);
        ui::F_MAIN& form = session.dialog();
        const Inventory inventory = TakeInventory(session.document());
        const std::string vehicle = SelectVehicle(session, o.vehicle);

        // The grid below the vehicle blocks as drawn, clear of them.
        templates::Options options;
        options.designation = o.name.empty() ? form.txt_Fzg.Text() : o.name;
        options.decimal = session.locale().decimal;
        double left = std::numeric_limits<double>::infinity();
        double bottom = std::numeric_limits<double>::infinity();
        for (const vehicle::VehicleBlock& v : inventory.vehicles) {
          left = std::min(left, v.insertion.x);
          bottom = std::min(bottom, v.insertion.y);
        }
        options.origin = {left, bottom - 10.0};
        templates::TemplateSet set;
        try {
          set = templates::Compute(session.model(), session.document(), options);
        } catch (const templates::TemplateError& e) {
          throw JobError(e.what());
        }
        for (const templates::Template& t : set.templates) out << t.label << "\n";

        templates::Draw(session.document(), set, options);
        session.SaveAs(o.output);
        if (!o.png.empty()) {
          const report::FontScope fonts;
          gui::RenderOptions picture_options;
          picture_options.size = {2000, 1600};
          for (const char* base : {templates::kTemplateLayer, envelope::kBodyLayer,
                                   envelope::kWheelLayer, envelope::kMarginLayer}) {
            picture_options.layers.insert(drawing::LayerName(form, base));
          }
          QImage picture;
          if (!SavePicture(session.document().drawing(), picture_options, o.png, &picture)) {
            throw JobError("cannot write " + o.png);
          }
        }
        return 0;
      });
}

}  // namespace app
