#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/dxf/tags.h"
#include "host/point.h"

namespace cad::dxf {

// A point in drawing units: the host's point, so that the document model hands the
// file's points to the add-in as they are.
using Point = host::Point;

// One tag as a record holds it: code, where it came from (as Tag::line) and the value's
// text. A view into the record: valid until the record changes or goes.
struct TagView {
  TagView() = default;
  TagView(int code_, std::uint32_t line_, std::string_view value_)
      : code(code_), line(line_), value(value_) {}
  TagView(const Tag& tag) : code(tag.code), line(tag.line), value(tag.value) {}  // NOLINT

  Tag ToTag() const { return Tag{code, std::string(value), line}; }

  int code = 0;
  std::uint32_t line = 0;
  std::string_view value;

  friend bool operator==(const TagView& a, const TagView& b) {
    return a.code == b.code && a.value == b.value;  // where it came from does not count
  }
};

// One record of a file: the tag (0, TYPE) and every tag up to the next group code 0.
//
// The record's own data are its tags outside application groups (102 "{NAME" ... 102 "}",
// e.g. reactors and the extension dictionary), before an embedded object (101) and before
// extended data (the first 1001). Find, FindAll, Set and the number getters look at the
// own data only, except for codes 1000 and up, which they look up in the extended data.
//
// The tags are held packed in one block of their exact size: per tag its group code, where
// it came from (a small step from the tag before) and the value's length, then the value's
// bytes. A simple entity so takes about what its DXF text takes, a fraction of a list of
// separate texts. Reading gives views into that block (TagView); changing the record makes
// them void.
//
// Keys: a record's handle (5, or 105 for DIMSTYLE table entries) and the name (2) of a table
// entry or block are indexed by the Drawing that holds the record; change them through
// Drawing, never with Set.
class Record {
 public:
  class Iterator;
  // The tags in order, each a TagView.
  class TagRange {
   public:
    Iterator begin() const;
    Iterator end() const;
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    TagView front() const;
    // The tag at index (counted from the start: O(index)).
    TagView operator[](std::size_t index) const;

   private:
    friend class Record;
    TagRange(const char* data, std::size_t size, std::size_t count)
        : data_(data), size_(size), count_(count) {}
    const char* data_;
    std::size_t size_;
    std::size_t count_;
  };

  Record() = default;
  explicit Record(const std::vector<Tag>& tags);  // tags[0] is (0, TYPE)
  Record(std::string_view type, std::initializer_list<Tag> rest);
  static Record FromViews(const TagView* tags, std::size_t count);
  Record(const Record& other);
  Record(Record&& other) noexcept;
  Record& operator=(const Record& other);
  Record& operator=(Record&& other) noexcept;
  ~Record() = default;

  std::string_view type() const;      // "LINE"; "" for an empty record
  std::uint32_t line() const;         // where the (0, TYPE) tag came from
  std::string_view handle() const;    // "" when the record has none
  int handle_code() const;            // 105 for DIMSTYLE entries with a 105 tag, else 5
  std::string_view owner() const;     // the first 330 of the own data, "" when none
  bool has_subclass_markers() const;  // any 100 tag in the own data

  TagRange tags() const { return TagRange(data_.get(), size_, count_); }
  std::size_t size() const { return count_; }  // number of tags
  bool empty() const { return count_ == 0; }
  // The tags as separate values, to change many at once; Assign puts them back.
  std::vector<Tag> ToTags() const;
  void Assign(const std::vector<Tag>& tags);
  void Append(const Tag& tag);
  // Bytes held for the tags.
  std::size_t packed_size() const { return size_; }

  // First tag with the code in the own data (or the extended data for codes >= 1000).
  std::optional<TagView> Find(int code) const;
  std::vector<TagView> FindAll(int code) const;
  std::size_t Count(int code) const;  // FindAll(code).size()
  bool Has(int code) const { return Find(code).has_value(); }
  // The value of Find(code), or fallback when there is none.
  std::string_view Value(int code, std::string_view fallback = {}) const;
  // Gives the first tag with the code in the own data (see Find) the value; false, and
  // nothing changed, when there is none.
  bool Replace(int code, std::string_view value);
  // Gives the tag at index the value (0 < index < size()).
  void ReplaceAt(std::size_t index, std::string_view value);

  // Numbers read strictly: the whole value (blanks around it allowed) must be a finite
  // number, for integers a whole number in range; anything else throws ParseError naming
  // the tag's line and the record. Without a fallback a missing tag throws too.
  double GetDouble(int code) const;
  double GetDouble(int code, double fallback) const;
  std::int64_t GetInt(int code) const;
  std::int64_t GetInt(int code, std::int64_t fallback) const;
  // A point from the codes x_code, x_code + 10, x_code + 20 wherever they stand in the
  // record; x and y are required, z is 0 when absent.
  Point GetPoint(int x_code) const;
  Point GetPoint(int x_code, Point fallback) const;
  // Every point of a repeated group (LWPOLYLINE 10/20, SPLINE 10/20/30): the i-th x with
  // the i-th y (and z, when every point has one). Unequal counts throw ParseError.
  std::vector<Point> GetPoints(int x_code) const;

  // Set the first tag with the code to value, or insert the tag where it belongs: at the
  // end of the named subclass (the first 100 tag with that name; where the record has
  // several, the value is looked for in all of them) or, without a subclass or in a record
  // without subclass markers, at the end of the own data. A subclass the record does not
  // have throws std::invalid_argument.
  void Set(int code, std::string value, std::string_view subclass = {});
  void SetDouble(int code, double value, std::string_view subclass = {});
  void SetInt(int code, std::int64_t value, std::string_view subclass = {});
  void SetPoint(int x_code, const Point& value, std::string_view subclass = {});
  // Insert a tag before index (0 < index <= size()).
  void Insert(std::size_t index, const Tag& tag);
  // Remove every tag with the code from the own data; returns how many went.
  std::size_t Remove(int code);

  // Index just past the own data (where 101 or 1001 starts, or the end).
  std::size_t OwnDataEnd() const;
  // The tags of the extended data of one application (from its 1001 tag up to the next
  // 1001), empty when there are none; application names compare case-insensitively.
  std::vector<TagView> ExtendedData(std::string_view application) const;

  friend bool operator==(const Record& a, const Record& b);

 private:
  // The packed tags, from a list of separate ones.
  void Pack(const TagView* tags, std::size_t count);
  // Puts `tag` in place of the tags [first, last) (by index; first == last inserts).
  void Splice(std::size_t first, std::size_t last, const TagView* tag);

  std::unique_ptr<char[]> data_;
  std::uint32_t size_ = 0;
  std::uint32_t count_ = 0;
};

namespace detail {

// Reading the packed form (see Record).
inline std::uint64_t GetVarint(const char*& p) {
  std::uint64_t v = 0;
  int shift = 0;
  while (true) {
    const auto b = static_cast<unsigned char>(*p++);
    v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if (b < 0x80) return v;
    shift += 7;
  }
}

// The program's pool of texts that many records repeat (see record.cpp): chunks of texts
// that never move, published once each.
inline constexpr std::uint32_t kPoolChunkSize = 4096;
inline constexpr std::uint32_t kPoolChunks = 16;
extern std::atomic<const std::string*> g_pool_chunks[kPoolChunks];

// A text the record keeps by its number (from 1) in the pool.
inline std::string_view PooledText(std::uint32_t number) {
  const std::uint32_t index = number - 1;
  return g_pool_chunks[index / kPoolChunkSize].load(
      std::memory_order_acquire)[index % kPoolChunkSize];
}

inline std::int64_t UnZigZag(std::uint64_t v) {
  return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

// The header of one packed tag at p: its code, where its line field starts, its value;
// p moves to the next tag.
struct RawTag {
  int code;
  const char* line_at;
  std::string_view value;
};

inline std::uint64_t ReadVarint(const char*& p) {
  const auto b = static_cast<unsigned char>(*p);
  if (b < 0x80) {
    ++p;
    return b;
  }
  return GetVarint(p);
}

inline RawTag ReadRaw(const char*& p) {
  RawTag raw;
  const auto lo = static_cast<unsigned char>(p[0]);
  const auto hi = static_cast<unsigned char>(p[1]);
  raw.code = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
  p += 2;
  raw.line_at = p;
  while (static_cast<unsigned char>(*p) >= 0x80) ++p;
  ++p;
  const std::uint64_t field = ReadVarint(p);
  if ((field & 1) != 0) {
    raw.value = PooledText(static_cast<std::uint32_t>(field >> 1));
  } else {
    raw.value = std::string_view(p, field >> 1);
    p += field >> 1;
  }
  return raw;
}

inline std::uint32_t LineOf(const char* line_at, std::uint32_t base) {
  const std::uint64_t field = ReadVarint(line_at);
  if (field == 0) return 0;
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(base) + UnZigZag(field - 1));
}

}  // namespace detail

// Walks a record's packed tags.
class Record::Iterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = TagView;
  using difference_type = std::ptrdiff_t;
  using pointer = const TagView*;
  using reference = TagView;

  Iterator() = default;
  TagView operator*() const { return tag_; }
  const TagView* operator->() const { return &tag_; }
  Iterator& operator++() {
    Advance();
    return *this;
  }
  Iterator operator++(int) {
    Iterator before = *this;
    Advance();
    return before;
  }
  friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }
  // Where the tag starts in the packed block.
  std::size_t offset() const { return static_cast<std::size_t>(at_ - begin_); }
  const char* block() const { return begin_; }

 private:
  friend class Record;
  Iterator(const char* begin, const char* at, const char* end)
      : begin_(begin), at_(at), next_(at), end_(end) {
    if (at_ != end_) Decode();
  }
  void Advance() {
    at_ = next_;
    if (at_ != end_) Decode();
  }
  void Decode() {
    const char* p = at_;
    const detail::RawTag raw = detail::ReadRaw(p);
    const bool first = at_ == begin_;
    tag_.code = raw.code;
    tag_.line = detail::LineOf(raw.line_at, first ? 0 : base_);
    tag_.value = raw.value;
    if (first) base_ = tag_.line;
    next_ = p;
  }

  const char* begin_ = nullptr;
  const char* at_ = nullptr;    // the current tag's first byte; end_ when done
  const char* next_ = nullptr;  // the next tag's first byte
  const char* end_ = nullptr;
  std::uint32_t base_ = 0;  // the line of the record's first tag, once read
  TagView tag_;
};

// The text of a number as the writer puts it: the shortest text that reads back as the
// same double, with ".0" where it would otherwise look like an integer.
std::string FormatDouble(double value);

// Strict reading of one value (see Record::GetDouble); context names the record in the
// message ("LINE, handle 1F").
double ParseDouble(const TagView& tag, std::string_view context = {});
std::int64_t ParseInt(const TagView& tag, std::string_view context = {});

// Text of a handle number (upper-case hexadecimal, no leading zeros) and back. ParseHandle
// gives 0 for text that is not a valid handle (empty, not hexadecimal, more than 16 digits).
std::string FormatHandle(std::uint64_t handle);
std::uint64_t ParseHandle(std::string_view text) noexcept;

}  // namespace cad::dxf
