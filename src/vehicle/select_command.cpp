#include "vehicle/select_command.h"

#include <exception>
#include <memory>
#include <string>

#include "basic/convert.h"
#include "basic/rounding.h"
#include "basic/text.h"
#include "ui/addin.h"
#include "ui/f_main.h"
#include "ui/messages.h"

namespace vehicle {

namespace {

// A coordinate typed with the separator the user's locale does not use is rewritten in
// the field so that it reads as a number: first "," to ".", then, if that did not help,
// "." to ",".
void NormaliseSeparator(host::TextBox& box, const basic::Locale& locale) {
  if (basic::IsNumeric(box.Text(), locale)) return;
  box.SetText(basic::Replace(box.Text(), ",", "."));
  if (basic::IsNumeric(box.Text(), locale)) return;
  box.SetText(basic::Replace(box.Text(), ".", ","));
}

double NumberOr(const host::TextBox& box, double fallback, const basic::Locale& locale) {
  return basic::IsNumeric(box.Text(), locale) ? basic::CDbl(box.Text(), locale) : fallback;
}

std::int16_t KindOf(MessageKind kind) {
  return kind == MessageKind::kError ? ui::kError : ui::kNotice;
}

// Fills the vehicle combos, decides whether the combination is complete, and writes the
// guided unit and guided point.
void TakeCombination(ui::F_MAIN& form) {
  ui::AddIn& addin = form.addin();
  model::Model& m = addin.model();
  const basic::Locale& locale = addin.locale();

  NormaliseSeparator(form.Txt_Sp_LVV, locale);
  NormaliseSeparator(form.Txt_Sp_Br, locale);

  const std::int32_t first = m.FzgEinheiten.LBound();
  const std::int32_t last = m.FzgEinheiten.UBound();
  for (std::int32_t i = first; i <= last; ++i) {
    form.Cb_Pl_Fzg.AddItem(std::to_string(m.FzgEinheiten(i).FzgNr));
    form.Cb_Pl_Fzg_Bez.AddItem(m.FzgEinheiten(i).FzgBez);
    // The second unit is preselected; selecting it runs the combo's click handler.
    if (form.Cb_Pl_Fzg.ListCount() > 1) form.Cb_Pl_Fzg.SetListIndex(1);
  }

  if (form.Cb_Pl_Fzg.ListCount() < 2) {
    addin.messages().MELDUNG_AUSGEBEN(kIncompleteVehicle, ui::kNotice);
  } else {
    m.FzgGewaehlt = ui::kTrue;
  }

  const std::string& number = form.Txt_Sp_Fzg.Text();
  bool valid = false;
  double v = 0.0;
  if (basic::IsNumeric(number, locale)) {
    v = basic::CDbl(number, locale);
    valid = v >= static_cast<double>(first) && v <= static_cast<double>(last);
  }
  const std::int32_t k = valid ? basic::CLng(v) : 1;
  model::FzgPunkt& leitpunkt = m.FzgPunkte(k, 0);
  leitpunkt.X = valid ? NumberOr(form.Txt_Sp_LVV, 1.0, locale) : 1.0;
  leitpunkt.Y = valid ? NumberOr(form.Txt_Sp_Br, 0.0, locale) : 0.0;
  leitpunkt.Kennung = "LP";
  m.SpurFzg = k;
  m.SpurFzgPkt = 0;
}

}  // namespace

PickOptions PickOptionsOf(ui::AddIn& addin) {
  PickOptions options;
  options.waiting = addin.Waiting();
  options.windows = &addin.windows();
  options.report.box = [&addin](std::string_view text, MessageKind kind) {
    addin.messages().MELDUNG_BOX(text, KindOf(kind));
  };
  options.report.routed = [&addin](std::string_view text, MessageKind kind) {
    addin.messages().MELDUNG_AUSGEBEN(text, KindOf(kind));
  };
  return options;
}

ReadingOptions ReadingOptionsOf(ui::AddIn& addin) {
  ReadingOptions options;
  static_cast<PickOptions&>(options) = PickOptionsOf(addin);
  options.locale = addin.locale();
  return options;
}

ReadingOptions ReadingOptionsOf(ui::F_MAIN& form) {
  ui::AddIn& addin = form.addin();
  ReadingOptions options = ReadingOptionsOf(addin);
  options.block_started = [&form](std::int32_t blocks_read) {
    form.Status_init(kProgressTitle, 0.0, static_cast<double>(blocks_read) + 1.0, "", blocks_read);
  };
  options.designation_read = [&form, &addin](const std::string& designation) {
    std::string shown = form.txt_Fzg.Text();
    if (!shown.empty()) shown += '-';
    shown += designation;
    form.txt_Fzg.SetText(std::move(shown));
    form.Refresh();
    addin.RunMessageLoopOnce();
  };
  return options;
}

std::string kfz_auswahl(ui::AddIn& addin) {
  return kfz_auswahl(addin.AcadApp.get(), addin.AcadDoc.get(), PickOptionsOf(addin));
}

void get_kfz(ui::F_MAIN& form, CombinationReader& reader) {
  ui::AddIn& addin = form.addin();
  try {
    form.Cmd_select_car.SetEnabled(false);
    form.CMD_SELECT_PLINE.SetEnabled(false);
    reader.get_kfz(addin.model(), addin.AcadApp.get(), addin.AcadDoc.get(), ReadingOptionsOf(form));
  } catch (const std::exception&) {
    // Ends the reading without a message; the model keeps its records.
  }
  try {
    form.status_clear();
  } catch (const std::exception&) {
  }
  form.Cmd_select_car.SetEnabled(true);
  form.CMD_SELECT_PLINE.SetEnabled(true);
}

std::string kfz_to_array(ui::F_MAIN& form, CombinationReader& reader, std::string_view handle) {
  return reader.kfz_to_array(form.addin().AcadDoc.get(), handle, ReadingOptionsOf(form));
}

void punkte_to_array(ui::AddIn& addin, CombinationReader& reader) {
  reader.punkte_to_array(addin.AcadDoc.get(), ReadingOptionsOf(addin));
}

void Cmd_select_car_Click(ui::F_MAIN& form, CombinationReader& reader) {
  ui::AddIn& addin = form.addin();
  model::Model& m = addin.model();
  addin.windows().SetBusyCursor(true);
  std::exception_ptr unexpected;
  try {
    form.txt_Fzg.SetText("");
    m.FzgGewaehlt = ui::kFalse;
    m.FzgEinheiten.Erase();
    get_kfz(form, reader);
    form.Cb_Pl_Fzg.Clear();
    form.Cb_Pl_Fzg_Bez.Clear();
    if (m.FzgEinheiten.Count() == 0) {
      form.txt_Fzg.SetText(std::string(kNoneChosen));
    } else {
      try {
        TakeCombination(form);
      } catch (const std::exception&) {
        // What was written until then stays; no message.
      }
    }
  } catch (...) {
    unexpected = std::current_exception();
  }
  // Whatever happened, the pointer is normal again and the controls are enabled anew.
  addin.windows().SetBusyCursor(false);
  form.cmds(false, m.SpurGewaehlt != ui::kFalse && m.FzgGewaehlt != ui::kFalse, true);
  if (unexpected) std::rethrow_exception(unexpected);
}

void InstallHandlers(ui::MainHandlers& handlers) {
  auto reader = std::make_shared<CombinationReader>();
  handlers.Cmd_select_car_Click = [reader](ui::F_MAIN& form) {
    Cmd_select_car_Click(form, *reader);
  };
}

}  // namespace vehicle
