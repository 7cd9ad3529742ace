#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/dxf/codepage.h"
#include "cad/dxf/tags.h"

namespace cad::dxf {

// The tag stream of a DXF file held in memory, ASCII (LF or CRLF) or binary (recognised by
// its sentinel "AutoCAD Binary DXF"; values are turned into the text an ASCII file would
// hold: reals as the shortest text that reads back the same, handles and binary data as
// hexadecimal). Malformed input throws ParseError naming the line (or byte offset).
//
// Values of text codes are decoded with the code page given by set_code_page (until then
// they are passed as the bytes stand). Reading stops after (0, EOF); what follows is
// ignored and trailing_data() tells whether there was any.
class TagReader {
 public:
  // data must outlive the reader, which keeps a view of it.
  TagReader(std::string_view data, std::string source_name);

  // The next tag, or nullopt at the end of the data (or after EOF).
  std::optional<Tag> Next();
  // The same into tag (whose old contents go); false at the end. The faster form.
  bool Next(Tag& tag);
  // Put one tag back; the next Next() returns it again.
  void PushBack(Tag tag);

  void set_code_page(const CodePage& page);
  // From now on a tag that the end of the data cuts (a group code without its value, a
  // binary value short of its bytes) ends the stream, and cut() tells so, instead of
  // throwing ParseError.
  void StopAtCut() { stop_at_cut_ = true; }
  bool cut() const { return cut_; }
  // Where the data ends: the number of its last line (ASCII), or its size in bytes (binary).
  // Counted when the reader is made, so that the data already read may be let go.
  std::uint32_t EndPosition() const { return end_position_; }
  // How far the data has been read: nothing before this offset is looked at again.
  std::size_t position() const { return pos_; }
  bool binary() const { return binary_; }
  bool crlf() const { return crlf_; }               // the first line ended with CR LF
  bool trailing_data() const { return trailing_; }  // something non-blank after EOF
  const std::string& source_name() const { return source_; }
  bool decode_lossy() const { return lossy_; }  // some text could not be decoded

 private:
  bool NextAscii(Tag& tag);
  bool NextBinary(Tag& tag);
  void Decode(Tag& tag);
  [[noreturn]] void Fail(std::uint32_t line, std::string reason) const;

  std::string_view data_;
  std::string source_;
  std::size_t pos_ = 0;
  std::uint32_t end_position_ = 0;
  std::uint32_t line_ = 1;
  bool binary_ = false;
  bool binary_two_byte_codes_ = true;
  bool crlf_ = false;
  bool trailing_ = false;
  bool done_ = false;
  bool lossy_ = false;
  bool stop_at_cut_ = false;
  bool cut_ = false;
  std::optional<CodePage> page_;
  std::vector<Tag> pushed_;
};

// Every tag of the data, the header's code page applied (see TagReader).
std::vector<Tag> ReadTags(std::string_view data, std::string source_name = "<memory>");

}  // namespace cad::dxf
