#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "cad/dxf/codepage.h"
#include "cad/dxf/record.h"
#include "cad/dxf/tags.h"

namespace cad::dxf {

// Writes tags as ASCII DXF to a stream through a buffer of its own: group codes right-
// aligned in three columns as CAD programs write them, values as held, text encoded to the
// code page. Nothing but the buffer is held in memory.
class TagWriter {
 public:
  TagWriter(std::ostream& out, CodePage page, std::string_view line_end = "\n");
  TagWriter(const TagWriter&) = delete;
  TagWriter& operator=(const TagWriter&) = delete;
  ~TagWriter();  // flushes

  void Write(int code, std::string_view value);
  void Write(const Tag& tag) { Write(tag.code, tag.value); }
  void Write(const std::vector<Tag>& tags);
  void Write(const Record& record);
  // Hands the buffer to the stream.
  void Flush();

 private:
  std::ostream& out_;
  CodePage page_;
  std::string line_end_;
  std::string buffer_;
};

// Every tag in order, with the code page of the data's header when it has one.
void WriteTags(std::ostream& out, const std::vector<Tag>& tags, std::string_view line_end = "\n");

}  // namespace cad::dxf
