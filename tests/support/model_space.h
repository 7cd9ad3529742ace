#pragma once

// A drawing's model space as text, for tests that compare what two ways of drawing drew.
// Needs velvotra::host, which the tests that use it link anyway.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/block.h"
#include "host/collection.h"
#include "host/document.h"
#include "host/entity.h"

namespace test_support {

// Model space as a list of lines, one an entity, in drawing order: its kind, layer and
// colour and what places it (to 12 digits): a block reference's name, insertion point and
// rotation; a circle's centre and radius; a polyline's vertices; a line's end points; a
// text's string, height, alignment and alignment point.
inline std::vector<std::string> ModelSpacePicture(host::Document& doc) {
  std::vector<std::string> lines;
  for (const host::EntityPtr& e : host::Items(doc.ModelSpace())) {
    std::ostringstream out;
    out.precision(12);
    out << e->ObjectName() << " " << e->Layer() << " " << e->Color();
    if (auto r = std::dynamic_pointer_cast<host::BlockReference>(e)) {
      out << " " << r->Name() << " " << r->InsertionPoint().x << " " << r->InsertionPoint().y << " "
          << r->Rotation();
    } else if (auto c = std::dynamic_pointer_cast<host::Circle>(e)) {
      out << " " << c->Center().x << " " << c->Center().y << " " << c->Radius();
    } else if (auto l = std::dynamic_pointer_cast<host::LightweightPolyline>(e)) {
      for (double v : l->Coordinates()) out << " " << v;
    } else if (auto line = std::dynamic_pointer_cast<host::Line>(e)) {
      out << " " << line->StartPoint().x << " " << line->StartPoint().y << " " << line->EndPoint().x
          << " " << line->EndPoint().y;
    } else if (auto t = std::dynamic_pointer_cast<host::Text>(e)) {
      out << " " << t->TextString() << " " << t->Height() << " " << static_cast<int>(t->Alignment())
          << " " << t->TextAlignmentPoint().x << " " << t->TextAlignmentPoint().y;
    }
    lines.push_back(out.str());
  }
  return lines;
}

}  // namespace test_support
