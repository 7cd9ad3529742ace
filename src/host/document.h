#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/block.h"
#include "host/layer.h"
#include "host/object.h"
#include "host/selection.h"
#include "host/utility.h"
#include "host/variant.h"

namespace host {

class Application;

// One open drawing.
class Document : public Object {
 public:
  virtual std::shared_ptr<host::Application> Application() = 0;
  virtual std::string Name() const = 0;      // file name without folder, e.g. "site.dxf"
  virtual std::string FullName() const = 0;  // with folder; "" for a drawing never saved
  // Makes this document the application's active document.
  virtual void Activate() = 0;

  // Counts up with every change of the drawing; the same count means nothing changed since.
  virtual std::uint64_t Revision() const = 0;

  virtual UtilityPtr Utility() = 0;
  virtual BlockPtr ModelSpace() = 0;
  virtual std::shared_ptr<host::Blocks> Blocks() = 0;
  virtual std::shared_ptr<host::Layers> Layers() = 0;
  virtual std::shared_ptr<host::SelectionSets> SelectionSets() = 0;

  // The current layer: new entities go there.
  virtual LayerPtr ActiveLayer() = 0;
  // Fails with errors::kInvalidInput for a frozen layer or one of another document.
  virtual void SetActiveLayer(const LayerPtr& layer) = 0;

  // The entity (or other object) with that handle (hexadecimal, any case). An unknown or
  // malformed handle fails with errors::kUnknownHandle, an erased entity's handle with
  // errors::kObjectErased.
  virtual ObjectPtr HandleToObject(std::string_view handle) = 0;

  // System variables by name (any case, without "$"): the header variables the drawing
  // holds, and the ones the host knows with their default when the drawing holds none
  // ("AUNITS" 0, "CMDECHO" 1, ...). An unknown name fails with errors::kInvalidInput, a
  // value of the wrong kind with errors::kInvalidArgument.
  virtual Variant GetVariable(std::string_view name) = 0;
  virtual void SetVariable(std::string_view name, const Variant& value) = 0;

  // Writes the drawing back to its file (atomically) or to a new one.
  virtual void Save() = 0;
  virtual void SaveAs(std::string_view path) = 0;
};

using DocumentPtr = std::shared_ptr<Document>;

}  // namespace host
