#pragma once

// What the diagram commands share: reading the dialog's inputs, asking for the base point,
// and reporting an input that cannot be used in the dialog's message output. Not part of
// the module's interface.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "basic/locale.h"
#include "diagrams/diagram_checks.h"
#include "host/point.h"
#include "model/records.h"

namespace host {
class TextBox;
}
namespace ui {
class F_MAIN;
}

namespace diagrams::detail {

// The unit number typed in box (rounded half to even to a 16-bit whole number).
std::int32_t UnitNumber(std::string_view title, const host::TextBox& box,
                        const basic::Locale& locale);

// The angle-unit factor of txt_fakt.
double Factor(std::string_view title, const host::TextBox& box, const basic::Locale& locale);

// Brings the host window to the front, activates the document and asks for the base
// point; empty when the user cancels, which is noted in the message output (nothing is
// drawn then).
std::optional<host::Point> AskBasePoint(ui::F_MAIN& form, std::string_view title);

// The message for the user in the message output.
void Report(ui::F_MAIN& form, std::string_view text);

}  // namespace diagrams::detail
