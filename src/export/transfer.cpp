#include <exception>
#include <string>
#include <string_view>

#include "basic/error.h"
#include "basic/text.h"
#include "drawing/layers.h"
#include "export/export.h"

namespace exporting {

namespace {

// The output layers' names: a base name beginning with "ZUVA_" (in any case) loses those
// five characters, and the prefix and suffix the dialog shows take their place.
constexpr std::int16_t kPositionColor = 50;
constexpr std::int16_t kExceedanceColor = 1;

// The normal pointer again however the transfer ends.
class BusyPointer {
 public:
  explicit BusyPointer(host::WindowSystem& windows) : windows_(windows) {
    windows_.SetBusyCursor(true);
  }
  ~BusyPointer() { windows_.SetBusyCursor(false); }
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;

 private:
  host::WindowSystem& windows_;
};

void Send(host::Companion& companion, model::Model& m, const TransferOptions& options) {
  // Indices go out as copies: a server that changed one could not derail the loops. The
  // fields go out as the records' own, by reference.
  companion.mySpurClear(m.SpurPunkte.LBound(), m.SpurPunkte.UBound());
  for (std::int32_t i = m.SpurPunkte.LBound(), hi = m.SpurPunkte.UBound(); i <= hi; ++i) {
    model::PunktXY& p = m.SpurPunkte(i);
    std::int32_t station = i;
    companion.mySpurAdd(p.X, p.Y, station);
  }

  basic::Array2<model::FzgPosition>& positions = m.FzgPositionen;
  const std::int32_t u_lo = positions.LBound(1), u_hi = positions.UBound(1);
  const std::int32_t s_lo = positions.LBound(2), s_hi = positions.UBound(2);
  companion.myFzSpClear(u_lo, s_lo, u_hi, s_hi);
  for (std::int32_t u = u_lo; u <= u_hi; ++u) {
    for (std::int32_t s = s_lo; s <= s_hi; ++s) {
      model::FzgPosition& q = positions(u, s);
      std::int32_t unit = u;
      std::int32_t station = s;
      companion.myFzSpAdd(q.X, q.Y, q.Winkel, q.Reserve, q.Weg, q.AhX, q.AhY, unit, station);
    }
  }

  companion.myFzgClear(m.FzgEinheiten.LBound(), m.FzgEinheiten.UBound());
  for (std::int32_t i = m.FzgEinheiten.LBound(), hi = m.FzgEinheiten.UBound(); i <= hi; ++i) {
    model::FzgEinheit& e = m.FzgEinheiten(i);
    std::int32_t unit = i;
    companion.myFzgAdd(e.FzgNr, e.EinheitTyp, e.MaxLenkwinkel, e.FolgeKennung, e.LenkzeitMax,
                       e.SchleppAbstand, e.BlockName, e.EinheitIndex, e.FzgBez, e.BlockHandle,
                       unit);
  }

  basic::Array2<model::FzgPunkt>& points = m.FzgPunkte;
  const std::int32_t pu_lo = points.LBound(1), pu_hi = points.UBound(1);
  const std::int32_t pj_lo = points.LBound(2), pj_hi = points.UBound(2);
  companion.myFPClear(pu_lo, pj_lo, pu_hi, pj_hi);
  for (std::int32_t u = pu_lo; u <= pu_hi; ++u) {
    for (std::int32_t j = pj_lo; j <= pj_hi; ++j) {
      model::FzgPunkt& p = points(u, j);
      std::int32_t unit = u;
      std::int32_t point = j;
      companion.myFPAdd(p.X, p.Y, p.Kennung, p.Zusatz, unit, point);
    }
  }

  const auto layer = [&](std::string_view base) {
    return drawing::LayerName(base, options.layer_prefix, options.layer_suffix);
  };
  companion.CreateLayer(layer("ZUVA_SP_FZG"), kPositionColor, layer("ZUVA_FZ_MAXW"),
                        kExceedanceColor);
}

// Reports the failure being handled; call only inside a catch block.
void ReportFailure(const Report& report) {
  if (!report.failure) return;
  try {
    throw;
  } catch (const basic::RuntimeError& e) {  // host::Error is one
    report.failure("TransferDataToDraw", e.number(), e.description());
  } catch (const std::exception& e) {
    report.failure("TransferDataToDraw", 0, e.what());
  }
}

}  // namespace

bool Transfer(model::Model& m, host::Companion* companion, host::WindowSystem& windows,
              const TransferOptions& options) {
  const Report& report = options.report;
  if (!companion) {
    if (report.notice) report.notice(kNoCompanion);
    return false;
  }
  if (!m.SpurPunkte.IsAllocated() || !m.FzgPositionen.IsAllocated() ||
      !m.FzgEinheiten.IsAllocated() || !m.FzgPunkte.IsAllocated()) {
    if (report.notice) report.notice(kNoDriveResult);
    return false;
  }

  try {
    BusyPointer busy(windows);
    Send(*companion, m, options);
  } catch (const std::exception&) {
    ReportFailure(report);
    return false;
  }

  if (options.show_slider) {
    if (options.show_dialog) options.show_dialog(false);
    bool shown = true;
    try {
      companion->ShowSliderForm();
    } catch (const std::exception&) {
      ReportFailure(report);
      shown = false;
    }
    if (options.show_dialog) options.show_dialog(true);
    return shown;
  }
  return true;
}

}  // namespace exporting
