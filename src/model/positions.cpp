#include "model/simulation.h"

namespace model {

void INIT_POSITIONS(Model& m) {
  m.FzgPositionen.ReDim(m.FzgEinheiten.LBound(), m.FzgEinheiten.UBound(), m.SpurPunkte.LBound(),
                        m.SpurPunkte.UBound());
  m.Konflikte.clear();
  m.Huellkurve.reset();
}

}  // namespace model
