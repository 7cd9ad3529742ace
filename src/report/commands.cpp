#include "report/commands.h"

#include <filesystem>

#include "drawing/vehicle_drawing.h"
#include "envelope/commands.h"
#include "host/utility.h"
#include "report/report.h"
#include "ui/f_main.h"
#include "ui/main_handlers.h"
#include "ui/messages.h"

namespace report {

namespace {

// A report that cannot be made: a notice, and the status line says it too.
void Refuse(ui::F_MAIN& form, const std::string& text) {
  form.addin().messages().MELDUNG_BOX(text, ui::kNotice);
  form.Lb_Status.SetCaption(text);
  form.StatusBar.SetPanelText(1, text);
}

void Say(ui::F_MAIN& form, const std::string& text) {
  form.addin().messages().MELDUNG_AUSGEBEN(text, ui::kNotice);
  form.Lb_Status.SetCaption(text);
  form.StatusBar.SetPanelText(1, text);
}

}  // namespace

std::optional<std::string> CMD_Bericht_Click(ui::F_MAIN& form) {
  ui::AddIn& addin = form.addin();
  const model::Model& m = addin.model();
  if (const auto why = drawing::WhyNotDrawable(m)) {
    Refuse(form, "Bericht: " + std::string(*why));
    return std::nullopt;
  }
  if (!addin.AcadDoc) basic::Raise(basic::ErrorNumber::kObjectNotSet);
  host::Document& document = *addin.AcadDoc;
  std::string why;
  const std::optional<envelope::Options> eo = envelope::OptionsOf(form, &why);
  if (!eo) {
    Refuse(form, why);
    return std::nullopt;
  }

  std::filesystem::path suggestion = document.FullName();
  const std::string drawing_name =
      suggestion.empty() ? document.Name() : suggestion.filename().string();
  if (suggestion.empty()) suggestion = document.Name();
  suggestion.replace_extension();
  suggestion += "-bericht.pdf";
  const std::optional<std::string> path =
      document.Utility()->GetSaveFileName(kSaveTitle, suggestion.string(), kSaveFilter);
  if (!path || path->empty()) {
    Say(form, "Bericht: abgebrochen");
    return std::nullopt;
  }
  std::filesystem::path target = *path;
  if (target.extension().empty()) target += ".pdf";

  form.Lb_Status.SetCaption("Bericht wird erstellt");
  form.StatusBar.SetPanelText(1, "Bericht wird erstellt");
  addin.RunMessageLoopOnce();

  const FontScope fonts;

  const Prepared p = Prepare(addin.model(), document, *eo, drawing_name,
                             MethodName(form.Cb_Verfahren.ListIndex()));
  try {
    Write(target, Pdf(m, document, p.options));
  } catch (const std::exception& e) {
    Refuse(form, std::string("Bericht: ") + e.what());
    return std::nullopt;
  }
  Say(form, "Bericht geschrieben: " + target.string());
  return target.string();
}

void InstallHandlers(ui::MainHandlers& handlers) {
  handlers.Cmd_Bericht_Click = [](ui::F_MAIN& form) { CMD_Bericht_Click(form); };
}

}  // namespace report
