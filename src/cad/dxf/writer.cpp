#include "cad/dxf/writer.h"

#include <array>
#include <charconv>
#include <ostream>

#include "cad/dxf/errors.h"

namespace cad::dxf {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;

}  // namespace

TagWriter::TagWriter(std::ostream& out, CodePage page, std::string_view line_end)
    : out_(out), page_(std::move(page)), line_end_(line_end) {
  buffer_.reserve(kBufferSize + 4096);
}

TagWriter::~TagWriter() {
  Flush();
}

void TagWriter::Write(int code, std::string_view value) {
  // One pass over the value: bytes the code page may have to encode, and line feeds, which
  // no DXF value can hold. A carriage return alone is no line end for a reader that splits
  // at line feeds (this one, and CAD programs), so a text that holds one is kept as it is.
  bool high = false;
  for (const char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80) {
      high = true;
    } else if (b == '\n') {
      throw Error("the value of group code " + std::to_string(code) +
                  " holds a line break, which a DXF file cannot hold");
    }
  }
  if (code >= 0 && code < 1000) {
    // Right-aligned in three columns, as CAD programs write group codes.
    char digits[3] = {' ', ' ', ' '};
    int n = code;
    int i = 2;
    do {
      digits[i--] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n > 0 && i >= 0);
    buffer_.append(digits, 3);
  } else {
    buffer_ += std::to_string(code);
  }
  buffer_ += line_end_;
  if (high && !page_.is_utf8()) {
    buffer_ += page_.Encode(value);
  } else {
    buffer_ += value;
  }
  // A reader takes one carriage return before the line feed as part of the line end: a
  // value that ends with one gets a second, so that it reads back whole.
  if (!value.empty() && value.back() == '\r' && line_end_ == "\n") buffer_ += '\r';
  buffer_ += line_end_;
  if (buffer_.size() >= kBufferSize) Flush();
}

void TagWriter::Write(const std::vector<Tag>& tags) {
  for (const Tag& tag : tags) Write(tag.code, tag.value);
}

void TagWriter::Write(const Record& record) {
  // Straight over the packed tags: where they came from is not written.
  const char* p = record.tags().begin().block();
  const char* const end = p + record.packed_size();
  while (p < end) {
    const detail::RawTag raw = detail::ReadRaw(p);
    Write(raw.code, raw.value);
  }
}

void TagWriter::Flush() {
  if (buffer_.empty()) return;
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
}

void WriteTags(std::ostream& out, const std::vector<Tag>& tags, std::string_view line_end) {
  std::string_view version;
  std::string_view code_page;
  for (std::size_t i = 0; i + 1 < tags.size(); ++i) {
    if (tags[i].code == 0 && tags[i].value == "ENDSEC") break;
    if (tags[i].code != 9) continue;
    if (tags[i].value == "$ACADVER") version = tags[i + 1].value;
    if (tags[i].value == "$DWGCODEPAGE") code_page = tags[i + 1].value;
  }
  const CodePage page = version >= "AC1021"
                            ? CodePage::Utf8()
                            : CodePage::ForName(code_page.empty() ? "ANSI_1252" : code_page);
  TagWriter writer(out, page, line_end);
  writer.Write(tags);
}

}  // namespace cad::dxf
