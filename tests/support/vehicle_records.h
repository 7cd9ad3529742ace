#pragma once

// The vehicle records of a model as text, for tests that compare what a reading wrote.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "model/records.h"

namespace test_support {

// A number as "%g" writes it: "25.5", "0", "-1.25".
inline std::string Num(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

// FzgNr|EinheitTyp|MaxLenkwinkel|FolgeKennung|LenkzeitMax|SchleppAbstand|BlockName|
// EinheitIndex|FzgBez|BlockHandle
inline std::string Described(const model::FzgEinheit& e) {
  return std::to_string(e.FzgNr) + "|" + e.EinheitTyp + "|" + e.MaxLenkwinkel + "|" +
         e.FolgeKennung + "|" + Num(e.LenkzeitMax) + "|" + Num(e.SchleppAbstand) + "|" +
         e.BlockName + "|" + std::to_string(e.EinheitIndex) + "|" + e.FzgBez + "|" + e.BlockHandle;
}

// Every unit of the combination, Described.
inline std::vector<std::string> Units(const model::Model& m) {
  std::vector<std::string> out;
  for (const model::FzgEinheit& e : m.FzgEinheiten) out.push_back(Described(e));
  return out;
}

// X|Y|Kennung|Zusatz of a point of a unit.
inline std::string Point(const model::Model& m, std::int32_t unit, std::int32_t point) {
  const model::FzgPunkt& p = m.FzgPunkte(unit, point);
  return Num(p.X) + "|" + Num(p.Y) + "|" + p.Kennung + "|" + p.Zusatz;
}

}  // namespace test_support
