#include "cad/dxf/reader.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "basic/text.h"
#include "cad/dxf/errors.h"
#include "cad/dxf/record.h"

namespace cad::dxf {
namespace {

constexpr std::string_view kBinarySentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);

// The number of the last line of ASCII data, or the size of binary data.
std::uint32_t CountEndPosition(std::string_view data) {
  if (data.substr(0, kBinarySentinel.size()) == kBinarySentinel ||
      (!data.empty() && data.size() < kBinarySentinel.size() &&
       kBinarySentinel.substr(0, data.size()) == data)) {
    return static_cast<std::uint32_t>(data.size());
  }
  std::size_t lines = static_cast<std::size_t>(std::count(data.begin(), data.end(), '\n'));
  if (!data.empty() && data.back() != '\n') ++lines;
  return static_cast<std::uint32_t>(lines);
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool OnlyBlank(std::string_view text) {
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0' && c != '\x1a') return false;
  }
  return true;
}

// Eight bytes at a time: text is ASCII nearly always.
bool HasHighBytes(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (word & 0x8080808080808080ULL) return true;
  }
  for (; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return true;
  }
  return false;
}

template <class T>
T LoadLittleEndian(const char* p) {
  // Files are little-endian; so is every machine this is built for, which the check below
  // keeps honest.
  static_assert(std::endian::native == std::endian::little);
  T value;
  std::memcpy(&value, p, sizeof(T));
  return value;
}

// The plain forms that files hold almost always: [-]digits[.digits] for reals (no exponent,
// so no overflow), [-]digits for integers. Anything else goes to the strict parser.
bool PlainNumber(std::string_view text, bool real) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && text[i] == '-') ++i;
  const std::size_t first_digit = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  std::size_t digits = i - first_digit;
  if (real && i < text.size() && text[i] == '.') {
    ++i;
    const std::size_t fraction = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    digits += i - fraction;
  } else if (!real && digits > 18) {
    return false;
  }
  return digits > 0 && digits < 300 && i == text.size();
}

void CheckNumber(const Tag& tag, ValueType type, const std::string& source) {
  if (PlainNumber(tag.value, type == ValueType::kDouble)) return;
  try {
    if (type == ValueType::kDouble) {
      (void)ParseDouble(tag);
    } else {
      (void)ParseInt(tag);
    }
  } catch (const ParseError& e) {
    throw ParseError(source, tag.line, e.reason());
  }
}

}  // namespace

TagReader::TagReader(std::string_view data, std::string source_name)
    : data_(data), source_(std::move(source_name)) {
  end_position_ = CountEndPosition(data_);
  if (!data_.empty() && data_.size() < kBinarySentinel.size() &&
      kBinarySentinel.substr(0, data_.size()) == data_) {
    // A binary file cut inside its sentinel: it holds nothing.
    binary_ = true;
    pos_ = data_.size();
    return;
  }
  if (data_.substr(0, kBinarySentinel.size()) == kBinarySentinel) {
    binary_ = true;
    pos_ = kBinarySentinel.size();
    // R12 writes one byte per group code, later versions two: (0, "SECTION") starts with
    // 00 'S' or with 00 00.
    binary_two_byte_codes_ = data_.size() > pos_ + 1 && data_[pos_ + 1] == '\0';
    return;
  }
  if (data_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;  // a UTF-8 byte order mark
  const std::size_t eol = data_.find('\n', pos_);
  crlf_ = eol != std::string_view::npos && eol > 0 && data_[eol - 1] == '\r';
}

void TagReader::set_code_page(const CodePage& page) {
  page_ = page;
}

void TagReader::PushBack(Tag tag) {
  pushed_.push_back(std::move(tag));
}

void TagReader::Fail(std::uint32_t line, std::string reason) const {
  throw ParseError(source_, line, std::move(reason), binary_);
}

void TagReader::Decode(Tag& tag) {
  if (!page_ || page_->is_utf8()) return;
  if (!HasHighBytes(tag.value) || IsNumericType(TypeOfCode(tag.code))) return;
  bool lossy = false;
  tag.value = page_->Decode(tag.value, &lossy);
  if (lossy) lossy_ = true;
}

std::optional<Tag> TagReader::Next() {
  Tag tag;
  if (!Next(tag)) return std::nullopt;
  return tag;
}

bool TagReader::Next(Tag& tag) {
  if (!pushed_.empty()) {
    tag = std::move(pushed_.back());
    pushed_.pop_back();
    return true;
  }
  if (done_) return false;
  if (!(binary_ ? NextBinary(tag) : NextAscii(tag))) {
    done_ = true;
    return false;
  }
  const ValueType type = TypeOfCode(tag.code);
  if (IsNumericType(type)) CheckNumber(tag, type, source_);
  Decode(tag);
  if (tag.code == 0 && tag.value.size() >= 3 && TrimBlanks(tag.value) == kEof) {
    done_ = true;
    trailing_ = !OnlyBlank(data_.substr(pos_));
  }
  return true;
}

bool TagReader::NextAscii(Tag& tag) {
  if (pos_ >= data_.size() || OnlyBlank(data_.substr(pos_))) return false;
  auto take_line = [&]() {
    const std::size_t eol = data_.find('\n', pos_);
    const std::size_t end = eol == std::string_view::npos ? data_.size() : eol;
    std::string_view line = data_.substr(pos_, end - pos_);
    pos_ = eol == std::string_view::npos ? data_.size() : eol + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  };
  const std::uint32_t code_line = line_;
  const std::string_view code_text = TrimBlanks(take_line());
  if (pos_ >= data_.size() && stop_at_cut_) {
    cut_ = true;
    return false;
  }
  int code = 0;
  const auto result = std::from_chars(code_text.data(), code_text.data() + code_text.size(), code);
  if (code_text.empty() || result.ec != std::errc() ||
      result.ptr != code_text.data() + code_text.size()) {
    Fail(code_line, "expected a group code (an integer), found " + basic::Quoted(code_text));
  }
  if (!IsValidGroupCode(code)) {
    Fail(code_line, "group code " + std::to_string(code) + " is out of range (" +
                        std::to_string(kMinGroupCode) + " to " + std::to_string(kMaxGroupCode) +
                        ")");
  }
  if (pos_ >= data_.size()) {
    Fail(code_line, "group code " + std::to_string(code) + " has no value: the file ends");
  }
  const bool terminated = data_.find('\n', pos_) != std::string_view::npos;
  const std::string_view value = take_line();
  // A last value line without its line end is cut short, unless it is the (0, EOF) that
  // some writers leave without one.
  if (!terminated && stop_at_cut_ && !(code == 0 && TrimBlanks(value) == kEof)) {
    cut_ = true;
    return false;
  }
  line_ += 2;
  tag.code = code;
  tag.value.assign(value.data(), value.size());
  tag.line = code_line;
  return true;
}

bool TagReader::NextBinary(Tag& tag) {
  if (pos_ >= data_.size()) return false;
  const auto where = static_cast<std::uint32_t>(pos_);
  // The data ends inside the tag: the end of the stream where a cut is expected.
  struct Cut {};
  auto need = [&](std::size_t bytes, std::string_view what) {
    if (data_.size() - pos_ >= bytes) return;
    if (stop_at_cut_) throw Cut{};
    Fail(where, "the file ends inside " + std::string(what));
  };
  int code = 0;
  try {
    if (binary_two_byte_codes_) {
      need(2, "a group code");
      code = LoadLittleEndian<std::uint16_t>(data_.data() + pos_);
      pos_ += 2;
    } else {
      need(1, "a group code");
      code = static_cast<unsigned char>(data_[pos_]);
      pos_ += 1;
      if (code == 255) {
        need(2, "a group code");
        code = LoadLittleEndian<std::uint16_t>(data_.data() + pos_);
        pos_ += 2;
      }
    }
    if (!IsValidGroupCode(code)) {
      Fail(where, "group code " + std::to_string(code) + " is out of range (" +
                      std::to_string(kMinGroupCode) + " to " + std::to_string(kMaxGroupCode) + ")");
    }
    tag.code = code;
    tag.value.clear();
    tag.line = where;
    const std::string what = "the value of group code " + std::to_string(code);
    switch (TypeOfCode(code)) {
      case ValueType::kDouble: {
        need(8, what);
        const double value = LoadLittleEndian<double>(data_.data() + pos_);
        pos_ += 8;
        if (!std::isfinite(value)) {
          Fail(where, "group code " + std::to_string(code) + ": expected a finite real number");
        }
        tag.value = FormatDouble(value);
        break;
      }
      case ValueType::kInt16:
        need(2, what);
        tag.value = std::to_string(LoadLittleEndian<std::int16_t>(data_.data() + pos_));
        pos_ += 2;
        break;
      case ValueType::kInt32:
        need(4, what);
        tag.value = std::to_string(LoadLittleEndian<std::int32_t>(data_.data() + pos_));
        pos_ += 4;
        break;
      case ValueType::kInt64:
        need(8, what);
        tag.value = std::to_string(LoadLittleEndian<std::int64_t>(data_.data() + pos_));
        pos_ += 8;
        break;
      case ValueType::kBool:
        need(1, what);
        tag.value = std::to_string(static_cast<unsigned char>(data_[pos_]));
        pos_ += 1;
        break;
      case ValueType::kBinary: {
        need(1, what);
        const std::size_t length = static_cast<unsigned char>(data_[pos_]);
        pos_ += 1;
        need(length, what);
        static constexpr char kHex[] = "0123456789ABCDEF";
        tag.value.reserve(2 * length);
        for (std::size_t i = 0; i < length; ++i) {
          const auto b = static_cast<unsigned char>(data_[pos_ + i]);
          tag.value += kHex[b >> 4];
          tag.value += kHex[b & 0xF];
        }
        pos_ += length;
        break;
      }
      case ValueType::kString:
      case ValueType::kHandle: {
        const std::size_t end = data_.find('\0', pos_);  // strings end with a zero byte
        if (end == std::string_view::npos) need(data_.size() - pos_ + 1, what);
        tag.value = std::string(data_.substr(pos_, end - pos_));
        pos_ = end + 1;
        break;
      }
      case ValueType::kUnknown:
        Fail(where, "group code " + std::to_string(code) + " has no known value type");
    }
  } catch (const Cut&) {
    pos_ = data_.size();
    cut_ = true;
    return false;
  }
  // A carriage return alone is kept (the writer writes it back as it is), a line feed cannot
  // stand in an ASCII file.
  if (tag.value.find('\n') != std::string::npos) {
    Fail(where, "the value of group code " + std::to_string(code) +
                    " holds a line break, which an ASCII DXF file cannot hold");
  }
  return true;
}

std::vector<Tag> ReadTags(std::string_view data, std::string source_name) {
  TagReader reader(data, std::move(source_name));
  std::vector<Tag> tags;
  std::string_view version;
  std::string_view code_page;
  while (auto tag = reader.Next()) {
    tags.push_back(std::move(*tag));
  }
  for (std::size_t i = 0; i + 1 < tags.size(); ++i) {
    if (tags[i].code == 0 && tags[i].value == kEndSection) break;
    if (tags[i].code != 9) continue;
    if (tags[i].value == "$ACADVER") version = tags[i + 1].value;
    if (tags[i].value == "$DWGCODEPAGE") code_page = tags[i + 1].value;
  }
  const bool utf8 = version >= "AC1021";
  if (!utf8) {
    const CodePage page = CodePage::ForName(code_page.empty() ? "ANSI_1252" : code_page);
    for (Tag& tag : tags) {
      if (!IsNumericType(TypeOfCode(tag.code))) tag.value = page.Decode(tag.value);
    }
  }
  return tags;
}

}  // namespace cad::dxf
