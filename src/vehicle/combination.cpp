#include "vehicle/combination.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "basic/continue_on_failure.h"
#include "basic/convert.h"
#include "basic/error.h"
#include "basic/rounding.h"
#include "basic/text.h"
#include "host/application.h"
#include "host/document.h"
#include "host/entity.h"
#include "host/error.h"
#include "host/selection.h"

namespace vehicle {

namespace {

constexpr std::string_view kRoutine = "kfz_to_array: ";

// The text without its first character ("" for an empty text). Marker texts are cut by
// characters, not bytes.
std::string WithoutFirst(std::string_view text) {
  return basic::Mid(text, 2);
}

// The text without its first and its last character. A text of fewer than two characters
// cannot be cut that way: run-time error 5, as the classic Mid with a negative length.
std::string WithoutFirstAndLast(std::string_view text) {
  const std::int32_t length = basic::Len(text);
  if (length < 2) basic::Raise(basic::ErrorNumber::kInvalidProcedureCall);
  return basic::Mid(text, 2, length - 2);
}

// A block the reader does not read, with the sentence that says why.
class Refused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string Description(const std::exception& failure) {
  if (const auto* runtime = dynamic_cast<const basic::RuntimeError*>(&failure)) {
    return runtime->description();
  }
  return failure.what();
}

void Tell(const std::function<void(std::string_view, MessageKind)>& sink, const std::string& text,
          MessageKind kind) {
  if (sink) sink(text, kind);
}

template <class T>
T& Required(const std::shared_ptr<T>& object) {
  if (!object) basic::Raise(basic::ErrorNumber::kObjectNotSet);
  return *object;
}

// Deletes the temporary selection set when the document has one; a missing set is the
// normal case.
void DeleteTempSet(host::Document& document) {
  const auto sets = document.SelectionSets();
  host::SelectionSetPtr existing;
  try {
    existing = sets->Item(kTempSelectionSet);
  } catch (const host::Error& failure) {
    if (failure.number() == host::errors::kKeyNotFound) return;
    throw;
  }
  existing->Delete();
}

// The code of a numbered point: the part of the marker's layer name after its last "_"
// (the whole name when it has none), trimmed, upper case.
std::string LayerCode(std::string_view layer) {
  const std::size_t cut = layer.rfind('_');
  return basic::UCase(basic::Trim(cut == std::string_view::npos ? layer : layer.substr(cut + 1)));
}

}  // namespace

model::FzgEinheit& CombinationReader::AppendUnit() {
  ++n_;
  NeueEinheiten.ReDimPreserve(1, n_);
  return NeueEinheiten(n_);
}

void CombinationReader::get_kfz(model::Model& m, host::Application* application,
                                host::Document* document, const ReadingOptions& options) {
  try {
    Read(m, document, kfz_auswahl(application, document, options), options);
  } catch (const std::exception&) {
    // Ends the reading without a message; the model keeps its records.
  }
}

void CombinationReader::Read(model::Model& m, host::Document* document, std::string handle,
                             const ReadingOptions& options) {
  if (handle.empty()) return;
  n_ = 0;
  NeueEinheiten.Erase();
  // Without a unit read there is no point table either: nothing of an earlier reading may
  // be copied beside the new (empty) units.
  NeuePunkte.Erase();
  read_.clear();
  std::int32_t k = 0;
  while (!handle.empty()) {
    if (options.block_started) options.block_started(k);
    handle = kfz_to_array(document, handle, options);
    ++k;
  }
  if (n_ > 0) punkte_to_array(document, options);
  m.FzgEinheiten = NeueEinheiten;
  m.FzgPunkte = NeuePunkte;
}

std::string CombinationReader::kfz_to_array(host::Document* document, std::string_view handle,
                                            const ReadingOptions& options) {
  std::string next;
  if (!is_kfz_block(document, handle)) return next;

  std::optional<std::string> failure;
  // A step of the search that fails ends that step only; the last failure is told at the
  // end when nothing else stopped the reading.
  std::optional<std::string> last_failure;
  const auto search = [&](auto&& step) {
    basic::ContinueOnFailure(step, [&](const std::exception& f) { last_failure = Description(f); });
  };
  try {
    const auto blk =
        std::dynamic_pointer_cast<host::BlockReference>(document->HandleToObject(handle));
    const std::string blk_handle = Required(blk).Handle();
    read_.insert(blk_handle);
    const host::BlockPtr def = document->Blocks()->Item(blk->Name());
    std::string refusal;
    const std::optional<InsertPlacement> placement =
        InsertPlacement::Of(*blk, Required(def).Origin(), &refusal);
    if (!placement) throw Refused(refusal);

    // The body unit (for a motor vehicle first the steering unit, see below).
    const std::int32_t u = n_ + 1;
    AppendUnit();
    for (const host::AttributePtr& attribute : blk->GetAttributes()) {
      const std::string tag = basic::UCase(attribute->TagString());
      if (tag == "FZGNR") {
        NeueEinheiten(u).FzgNr = basic::CInt(u);
        attribute->SetTextString(std::to_string(u));
      } else if (tag == "FZGBEZ") {
        NeueEinheiten(u).FzgBez = attribute->TextString();
        if (options.designation_read) options.designation_read(NeueEinheiten(u).FzgBez);
      }
    }
    NeueEinheiten(u).BlockName = blk->Name();
    NeueEinheiten(u).EinheitIndex = basic::CInt(u - 1);

    ResetMarkers(PunktMarken);
    pm_to_array(*def, 0, PunktMarken);

    // Steering point: the block is a motor vehicle, u its steering unit, v its body.
    std::optional<std::int32_t> v;
    if (const std::int32_t k = pm_index(PunktMarken, "LP"); k > 0) {
      model::FzgEinheit& steering = NeueEinheiten(u);
      steering.BlockHandle = blk_handle;
      steering.SchleppAbstand = PunktMarken(k).X;
      steering.EinheitTyp = "RE";
      const std::string limits = WithoutFirst(PunktMarken(k).Bez);
      steering.MaxLenkwinkel = basic::GetToken(limits, 0, "/");
      steering.LenkzeitMax = basic::Val(basic::GetToken(limits, 1, "/"));
      steering.FolgeKennung = "FZ" + std::to_string(basic::CInt(steering.FzgNr + 1));

      v = n_ + 1;
      model::FzgEinheit& body = AppendUnit();
      const model::FzgEinheit& front = NeueEinheiten(u);
      body.BlockHandle = blk_handle;
      body.FzgNr = basic::CInt(*v);
      body.FzgBez = front.FzgBez;
      body.BlockName = blk->Name();
      body.EinheitIndex = basic::CInt(*v);
    }

    // Drag point of the body.
    if (const std::int32_t k = pm_index(PunktMarken, "AP"); k > 0) {
      model::FzgEinheit& w = NeueEinheiten(v.value_or(u));
      w.BlockHandle = blk_handle;
      w.SchleppAbstand = PunktMarken(k).X;
      w.EinheitTyp = WithoutFirstAndLast(PunktMarken(k).Bez);
      w.MaxLenkwinkel = "0";
      w.LenkzeitMax = 0.0;
      w.FolgeKennung = "RE";
    }

    // Coupling point and the next block of the chain. From here on a failing action is
    // skipped and reported at the end.
    if (const std::int32_t k = pm_index(PunktMarken, "AH"); k > 0) {
      search([&] { NeueEinheiten(n_).BlockHandle = blk_handle; });
      search([&] { DeleteTempSet(*document); });
      // The window is placed through the insert's transform.
      const host::Point c = placement->ToPlan(PunktMarken(k).X, PunktMarken(k).Y);
      std::string led_back;  // a block of this reading that the window also crosses
      search([&] {
        for (const std::string& candidate : VehicleBlocksAt(*document, c)) {
          if (candidate == blk_handle) continue;
          if (read_.contains(candidate)) {
            if (led_back.empty()) led_back = candidate;
            continue;
          }
          next = candidate;
          break;
        }
      });
      search([&] {
        if (!next.empty() || led_back.empty()) return;
        // Following it would read the same blocks again and again.
        Tell(options.report.routed,
             std::string(kRoutine) + "Die Kupplung von Fahrzeugblock " + blk->Name() + " (" +
                 blk_handle + ") führt zurück zum bereits gelesenen Fahrzeugblock " + led_back +
                 "; die Fahrzeugzusammenstellung endet hier",
             MessageKind::kNotice);
      });
    }

    // The steering unit ends with length 1.0; it stands behind the body when the steering
    // point lies behind the drag point.
    search([&] {
      if (!v) return;
      if (NeueEinheiten(*v).SchleppAbstand < NeueEinheiten(u).SchleppAbstand) {
        std::swap(NeueEinheiten(u), NeueEinheiten(*v));
        NeueEinheiten(u).FzgNr = basic::CInt(u);
        NeueEinheiten(*v).FzgNr = basic::CInt(*v);
        NeueEinheiten(u).EinheitIndex = basic::CInt(u);
        NeueEinheiten(*v).EinheitIndex = basic::CInt(*v);
        NeueEinheiten(*v).SchleppAbstand = 1.0;
        NeueEinheiten(*v).FolgeKennung = "FZ" + std::to_string(NeueEinheiten(u).FzgNr);
      } else {
        NeueEinheiten(u).SchleppAbstand = 1.0;
      }
    });
    std::vector<host::AttributePtr> attributes;
    search([&] { attributes = blk->GetAttributes(); });
    for (const host::AttributePtr& attribute : attributes) {
      search([&] {
        if (basic::UCase(attribute->TagString()) == "FZGNR") {
          attribute->SetTextString(std::to_string(n_));
        }
      });
    }
  } catch (const std::exception& e) {
    failure = Description(e);
  }
  if (!failure) failure = last_failure;
  if (failure) Tell(options.report.routed, std::string(kRoutine) + *failure, MessageKind::kError);
  try {
    DeleteTempSet(*document);
  } catch (const std::exception&) {
  }
  return next;
}

void CombinationReader::punkte_to_array(host::Document* document_or_null,
                                        const ReadingOptions& options) {
  try {
    if (document_or_null == nullptr) basic::Raise(basic::ErrorNumber::kObjectNotSet);
    host::Document& document = *document_or_null;
    const std::int32_t first = NeueEinheiten.LBound();
    const std::int32_t last = NeueEinheiten.UBound();
    NeuePunkte.ReDim(first, last, 0, model::kLastPointNumber);
    for (std::int32_t i = first; i <= last; ++i) {
      const model::FzgEinheit& unit = NeueEinheiten(i);
      document.HandleToObject(unit.BlockHandle);
      const host::BlockPtr def = document.Blocks()->Item(unit.BlockName);
      ResetMarkers(PunktMarken);
      pm_to_array(Required(def), 0, PunktMarken);

      if (const std::int32_t k = pm_index(PunktMarken, "AH"); k > 0) {
        const PunktMarke& ah = PunktMarken(k);
        model::FzgPunkt& p = NeuePunkte(i, 1);
        // The first unit is the steering unit: its coupling point is its end.
        p.X = i == first ? 1.0 : ah.X;
        p.Y = ah.Y;
        p.Zusatz = ah.Bez;
        p.Kennung = ah.Id;
      }
      if (i == first) continue;

      // The unit's origin, where its own block is drawn.
      NeuePunkte(i, 100) = model::FzgPunkt{0.0, 0.0, "BP", "BPK"};
      std::int32_t j = 100;
      for (const PunktMarke& m : PunktMarken) {
        if (m.Id.substr(0, 2) != "BP") continue;
        ++j;
        NeuePunkte(i, j) = model::FzgPunkt{m.X, m.Y, m.Id, m.Bez};
      }
      for (const PunktMarke& m : PunktMarken) {
        const std::string id = basic::Trim(m.Id);
        if (!basic::IsNumeric(id, options.locale)) continue;
        j = static_cast<std::int32_t>(basic::CInt(basic::CDbl(id, options.locale))) + 1;
        if (j > 99) {
          Tell(options.report.box, std::string(kPointNumberTooHigh), MessageKind::kError);
          return;
        }
        NeuePunkte(i, j) = model::FzgPunkt{m.X, m.Y, LayerCode(m.Layer), m.Bez};
      }
    }
  } catch (const std::exception&) {
    // The table keeps what was written so far.
  }
}

}  // namespace vehicle
