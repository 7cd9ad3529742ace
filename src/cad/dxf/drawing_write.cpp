// Writing a drawing: streamed through TagWriter, and saved atomically.

#include "cad/dxf/drawing.h"
#include "cad/dxf/drawing_impl.h"
#include "cad/dxf/errors.h"
#include "cad/dxf/writer.h"
#include "host/atomic_file.h"

namespace cad::dxf {
namespace {

using B = DrawingBuilder;

void WriteRecord(TagWriter& out, const Record& record) {
  const std::vector<CountFix> fixes = CountsOf(record);
  if (fixes.empty()) {
    out.Write(record);
    return;
  }
  // A count that disagrees with the tags after it is written as the tags give it.
  const char* first_of[3] = {nullptr, nullptr, nullptr};
  for (std::size_t k = 0; k < fixes.size() && k < 3; ++k) {
    if (const auto tag = record.Find(fixes[k].code)) first_of[k] = tag->value.data();
  }
  for (const TagView tag : record.tags()) {
    bool replaced = false;
    for (std::size_t k = 0; k < fixes.size() && k < 3; ++k) {
      if (tag.value.data() == first_of[k]) {
        out.Write(tag.code, std::to_string(fixes[k].count));
        replaced = true;
      }
    }
    if (!replaced) out.Write(tag.code, tag.value);
  }
}

void WriteEntities(TagWriter& out, const EntityList& list) {
  for (const Entity& entity : list) {
    WriteRecord(out, entity.record);
    for (const Record& follower : entity.followers) out.Write(follower);
  }
}

}  // namespace

void Drawing::Write(std::ostream& stream) const {
  const Impl& d = *impl_;
  const CodePage page =
      d.version_number >= 1021 ? CodePage::Utf8() : CodePage::ForName(code_page());
  TagWriter out(stream, page, d.crlf ? "\r\n" : "\n");
  out.Write(d.preamble);
  for (const Section& section : d.sections) {
    out.Write(section.head());
    switch (section.kind()) {
      case SectionKind::kHeader:
        for (const HeaderVariable& variable : section.variables()) {
          out.Write(variable.name);
          out.Write(variable.values);
        }
        break;
      case SectionKind::kTables:
        for (const Table& table : section.tables()) {
          out.Write(table.head());
          for (const Record& entry : table.entries()) out.Write(entry);
          out.Write(table.end_record());
        }
        break;
      case SectionKind::kBlocks:
        for (const Block& block : section.blocks()) {
          out.Write(block.begin_record());
          WriteEntities(out, block.entities());
          out.Write(block.end_record());
        }
        break;
      case SectionKind::kEntities:
        WriteEntities(out, section.entities());
        break;
      default:
        for (const Record& record : section.records()) out.Write(record);
        break;
    }
    out.Write(section.end_record());
  }
  out.Write(d.eof);
  out.Flush();
}

void Drawing::Save(const std::filesystem::path& path, const SaveOptions& options) const {
  try {
    host::AtomicFile file(path, host::AtomicFileOptions{.keep_backup = options.keep_backup});
    try {
      Write(file.stream());
    } catch (const Error& e) {
      throw SaveError("cannot write " + path.string() + ": " + e.what());
    }
    file.Commit();
  } catch (const host::FileWriteError& e) {
    throw SaveError(e.what());
  }
}

}  // namespace cad::dxf
