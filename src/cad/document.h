#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "cad/dxf/drawing.h"
#include "host/document.h"

namespace cad {

class DocumentCore;

// One open drawing: the host's document over a DXF drawing held losslessly. Made by
// cad::Application (Open, New, Add).
class Document final : public host::Document, public std::enable_shared_from_this<Document> {
 public:
  explicit Document(std::shared_ptr<DocumentCore> core);
  ~Document() override;

  // The drawing behind the document, for the drawing view and for tools that read it.
  // Changes made here directly are not seen by host objects already handed out.
  const dxf::Drawing& drawing() const;
  // Counts up with every change made through the host objects (a view redraws when it moved).
  std::uint64_t revision() const;
  const std::filesystem::path& path() const;
  const std::shared_ptr<DocumentCore>& core() const { return core_; }

  // host::Document
  std::shared_ptr<host::Application> Application() override;
  std::string Name() const override;
  std::string FullName() const override;
  void Activate() override;
  std::uint64_t Revision() const override { return revision(); }
  host::UtilityPtr Utility() override;
  host::BlockPtr ModelSpace() override;
  std::shared_ptr<host::Blocks> Blocks() override;
  std::shared_ptr<host::Layers> Layers() override;
  std::shared_ptr<host::SelectionSets> SelectionSets() override;
  host::LayerPtr ActiveLayer() override;
  void SetActiveLayer(const host::LayerPtr& layer) override;
  host::ObjectPtr HandleToObject(std::string_view handle) override;
  host::Variant GetVariable(std::string_view name) override;
  void SetVariable(std::string_view name, const host::Variant& value) override;
  // Saving fails with errors::kFileError (the reason in the description) and leaves the
  // previous file as it was; a drawing never saved has no file to save to.
  void Save() override;
  void SaveAs(std::string_view path) override;

 private:
  std::shared_ptr<DocumentCore> core_;
};

}  // namespace cad
