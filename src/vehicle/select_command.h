#pragma once

// The dialog button Cmd_select_car ("&Fahrzeug wählen"): the user picks the vehicle, the
// combination is read from the drawing, the vehicle combos are filled, the guided unit and
// guided point are taken from the frame "Definitionspunkt", and the drive is enabled once
// a track and a complete combination (two units or more) are chosen.

#include <string>
#include <string_view>

#include "ui/main_handlers.h"
#include "vehicle/combination.h"

namespace ui {
class AddIn;
class F_MAIN;
}  // namespace ui

namespace vehicle {

inline constexpr std::string_view kNoneChosen = "<keines gewählt>";
inline constexpr std::string_view kIncompleteVehicle = "Kein komplettes Fahrzeug selektiert";

void Cmd_select_car_Click(ui::F_MAIN& form, CombinationReader& reader);

// The reader's options in the add-in: its wait, window system and locale, the notices as
// its message boxes and the failures routed through its message log.
PickOptions PickOptionsOf(ui::AddIn& addin);
ReadingOptions ReadingOptionsOf(ui::AddIn& addin);
// The same, with the progress shown in the dialog's status (title kProgressTitle) and each
// designation read appended to txt_Fzg ("-" between two), shown at once.
ReadingOptions ReadingOptionsOf(ui::F_MAIN& form);

// The reader's steps over the add-in's model, document and application, as the dialog's
// button runs them. get_kfz also disables the two selection buttons while it reads, and
// clears the status afterwards.
std::string kfz_auswahl(ui::AddIn& addin);
void get_kfz(ui::F_MAIN& form, CombinationReader& reader);
std::string kfz_to_array(ui::F_MAIN& form, CombinationReader& reader, std::string_view handle);
void punkte_to_array(ui::AddIn& addin, CombinationReader& reader);

// Sets the dialog hooks of this module: Cmd_select_car_Click, over one CombinationReader
// that lives as long as the handlers.
void InstallHandlers(ui::MainHandlers& handlers);

}  // namespace vehicle
