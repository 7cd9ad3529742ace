#include "app/report_job.h"

#include <filesystem>

#include "report/report.h"
#include "ui/f_main.h"

namespace app {

void WriteReport(BatchSession& session, const ReportJob& job) {
  const report::FontScope fonts;
  const model::Model& m = session.model();
  envelope::Options eo;
  eo.kerb_layers = job.kerb_layers;
  eo.layer_prefix = job.layer_prefix;
  eo.layer_suffix = job.layer_suffix;
  report::Prepared p =
      report::Prepare(session.model(), session.document(), eo, job.drawing_name,
                      report::MethodName(session.dialog().Cb_Verfahren.ListIndex()), job.envelope);
  p.options.positions = job.positions;
  p.options.speed_ms = job.speed_ms;
  QByteArray bytes;
  try {
    bytes = report::Pdf(m, session.document(), p.options);
  } catch (const std::runtime_error& e) {
    throw JobError(e.what());
  }
  try {
    report::Write(job.path, bytes);
  } catch (const std::runtime_error& e) {
    throw JobError(e.what());
  }
}

}  // namespace app
