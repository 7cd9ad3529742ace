#pragma once

// Stationing marks. After a drive the path of any point of any unit can be drawn as a
// polyline and divided by marks (insertions of the mark block "VT_FZ_LM"): at every n-th
// station (labelled with the station number), or every n drawing units or n seconds along
// the path (labelled with the distance or time). The dialog offers a vehicle-number combo
// and a point combo, each paired with a combo of the same entries as text, the spacing
// (Cb_Dist) and its unit (Cb_Dist_Eh: "-", "m", "s", "Pkt"), and the button Cmd_pl.
// Marks are placed with drawing::BLOCK_EINFUEGEN. Everything is drawn on the layer that
// the point's code chooses; that layer stays current. The drawing itself is the engine of
// stationing_marks.h; the functions here are the dialog's handlers over it.

#include <cstdint>
#include <string>
#include <string_view>

#include "path/stationing_marks.h"

namespace ui {
class F_MAIN;
struct MainHandlers;
}  // namespace ui

namespace path::stationing {

// The paired combos. Choosing an entry in one gives its partner the same index, with
// ComboSync keeping the partner's handler from answering back: Cb_Pl_Fzg <-> Cb_Pl_Fzg_Bez,
// Cb_Pl_Pkt <-> Cb_Pl_Pkt_Bez. Whenever a vehicle number is chosen (also through its
// designation), the point combos are refilled with the points 1..99 of that unit that have
// a second code (Zusatz): Cb_Pl_Pkt shows the point's index minus one, Cb_Pl_Pkt_Bez the
// Zusatz, entry 0 selected. A number that is no unit of the combination leaves the point
// combos empty and is logged as "FUNC(Cb_Pl_Fzg_Click): number/description".
void Cb_Pl_Fzg_Click(ui::F_MAIN& form);
void Cb_Pl_Fzg_Bez_Click(ui::F_MAIN& form);
void Cb_Pl_Pkt_Click(ui::F_MAIN& form);
void Cb_Pl_Pkt_Bez_Click(ui::F_MAIN& form);

// The click of Cmd_pl: with a vehicle number and a point chosen, PLINE_EINTEILUNG of that
// unit and point (the combo's number + 1) with the texts of Cb_Dist and Cb_Dist_Eh;
// without either choice nothing happens. Unreadable choices are logged as
// "FUNC(Cmd_pl_Click): number/description".
void Cmd_pl_Click(ui::F_MAIN& form);

// The options of DrawStationing as the dialog gives them: its layer prefix and suffix, the
// spacing and unit texts, the speed of Cb_ms, the add-in's locale; failures logged as
// "FUNC(routine): number/description" (errors), the progress in the status line.
StationingOptions StationingOptionsOf(ui::F_MAIN& form, std::string_view spacing_text,
                                      std::string_view unit_text);

// DrawStationing of point `point` of unit `unit` on the add-in's model and document with
// the options StationingOptionsOf gives (the speed in m/s from Cb_ms), refusals and
// failures logged as "FUNC(PLINE_EINTEILUNG): number/description": the path of the point
// as a polyline on its layer (PL_LAYER_SETZEN), marks as the first character of unit_text
// says ("P" stations, "m"/"M" drawing units, "s"/"S" seconds, else none), n the spacing
// rounded (10 when no number or 0). Refused before anything is drawn: a spacing beyond
// 16 bits (6); for "s" a spacing or speed that is no number (13); for "m" and "s" a
// spacing of 0 or less (5); a unit or point that the combination or the drive result does
// not have, no drive result, a drive result of other track points than SpurPunkte holds
// now, fewer than two computed stations (9); no bound document (91). A host or Visual
// LISP failure on the way ends the command the same way, and what the run had drawn is
// erased again (the layer stays current). A mark block that is neither defined nor found
// as a drawing file gives no marks, silently.
void PLINE_EINTEILUNG(ui::F_MAIN& form, std::int32_t unit, std::int32_t point,
                      std::string_view spacing_text, std::string_view unit_text);

// SetStationingLayer on the add-in's document (91 without one), named with the dialog's
// prefix and suffix.
void PL_LAYER_SETZEN(ui::F_MAIN& form, std::string_view code);

// Sets the hooks of the paired combos and of Cmd_pl.
void InstallHandlers(ui::MainHandlers& handlers);

}  // namespace path::stationing
