#include "envelope/commands.h"

#include <cmath>

#include "basic/convert.h"
#include "basic/text.h"
#include "envelope/geos.h"
#include "ui/f_main.h"
#include "ui/main_handlers.h"
#include "ui/messages.h"

namespace envelope {

namespace {

// The largest safety margin the dialog takes, in metres.
constexpr double kMaxClearance = 10.0;

// A command that cannot run says why in a notice, as the dialog's other commands do.
void Refuse(ui::F_MAIN& form, const std::string& text) {
  form.addin().messages().MELDUNG_BOX(text, ui::kNotice);
}

// A line of the result, to the message log.
void Report(ui::F_MAIN& form, const std::string& text) {
  form.addin().messages().MELDUNG_AUSGEBEN(text, ui::kNotice);
}

}  // namespace

std::optional<Options> OptionsOf(const ui::F_MAIN& form, std::string* why) {
  const ui::F_MAIN& f = form;
  auto& addin = const_cast<ui::F_MAIN&>(form).addin();
  const basic::Locale& locale = addin.locale();
  Options o;
  o.body = f.Cx_Huelle_Aufbau.Checked();
  o.wheels = f.Cx_Huelle_Raeder.Checked();
  // Typed with either separator, as the dialog's other number fields are read.
  const std::string own(1, locale.decimal);
  const std::string text = basic::Replace(
      basic::Replace(basic::Trim(f.Txt_Sicherheitsabstand.Text()), ".", own), ",", own);
  if (text.empty()) {
    o.clearance = 0.0;
  } else if (!basic::IsNumeric(text, locale) || !(basic::CDbl(text, locale) >= 0.0) ||
             !(basic::CDbl(text, locale) <= kMaxClearance)) {
    *why = "Hüllkurve: der Sicherheitsabstand \"" + f.Txt_Sicherheitsabstand.Text() +
           "\" ist keine Zahl von 0 bis 10 m";
    return std::nullopt;
  } else {
    o.clearance = basic::CDbl(text, locale);
  }
  o.kerb_layers.clear();
  for (const std::string& part :
       basic::Split(basic::Replace(f.Txt_Bordlayer.Text(), ";", ","), ",")) {
    const std::string name = basic::Trim(part);
    if (!name.empty()) o.kerb_layers.push_back(name);
  }
  o.layer_prefix = f.TXT_LayerNamePS[0].Text();
  o.layer_suffix = f.TXT_LayerNamePS[1].Text();
  return o;
}

std::shared_ptr<const Envelope> RunFromDialog(ui::F_MAIN& form, bool conflicts_only) {
  ui::AddIn& addin = form.addin();
  std::string why;
  std::optional<Options> o = OptionsOf(form, &why);
  if (!o) {
    Refuse(form, why);
    return nullptr;
  }
  if (conflicts_only) {
    o->body = true;
    o->wheels = false;
  }
  if (conflicts_only && o->kerb_layers.empty()) {
    Refuse(form, "Konflikte prüfen: kein Bordlayer angegeben");
    return nullptr;
  }
  if (!o->body && !o->wheels) {
    Refuse(form, "Hüllkurve: weder \"Aufbau\" noch \"Räder\" gewählt");
    return nullptr;
  }
  if (!addin.AcadDoc) basic::Raise(basic::ErrorNumber::kObjectNotSet);
  form.Lb_Status.SetCaption("Hüllkurve wird berechnet");
  form.StatusBar.SetPanelText(1, "Hüllkurve wird berechnet");
  addin.RunMessageLoopOnce();
  // What was kept came from an earlier look at the drawing; this one is kept in its place,
  // for the report of this drive.
  addin.model().Huellkurve.reset();
  std::shared_ptr<const Envelope> kept;
  try {
    kept = Keep(addin.model(), *addin.AcadDoc, *o, Compute(addin.model(), *addin.AcadDoc, *o));
  } catch (const EnvelopeError& error) {
    Refuse(form, error.what());
    form.status_clear();
    return nullptr;
  } catch (const geos::GeosError& error) {
    Refuse(form, std::string("Hüllkurve: ") + error.what());
    form.status_clear();
    return nullptr;
  }
  const Envelope& e = *kept;
  Draw(*addin.AcadDoc, e, *o, conflicts_only);
  Drawn(addin.model(), *addin.AcadDoc);
  // Kept for the spreadsheet export beside the positions.
  if (o->body && !o->kerb_layers.empty()) addin.model().Konflikte = ConflictTable(e, '.');
  const char decimal = addin.locale().decimal;
  if (o->body) {
    for (const std::string& line : ConflictLines(e, *o, decimal)) Report(form, line);
  }
  const std::string status =
      o->body ? "Konflikte: " + std::to_string(e.conflicts.size()) : "Hüllkurve gezeichnet";
  form.status_clear();
  form.Lb_Status.SetCaption(status);
  form.StatusBar.SetPanelText(1, status);
  return kept;
}

void InstallHandlers(ui::MainHandlers& handlers) {
  handlers.Cmd_Huellkurve_Click = [](ui::F_MAIN& form) { RunFromDialog(form, false); };
  handlers.Cmd_Konflikte_Click = [](ui::F_MAIN& form) { RunFromDialog(form, true); };
}

}  // namespace envelope
