#include "cad/dxf/record.h"

#include <array>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "basic/text.h"
#include "cad/dxf/errors.h"

namespace cad::dxf {
namespace {

using Iterator = Record::Iterator;

// --- the packed form ---------------------------------------------------------------------
// Per tag: the group code (two bytes, little-endian, as a signed 16-bit number); where it
// came from as a varint (0: no line; else 1 + the zigzag of its distance from the line of
// the record's first tag, for the first tag from 0); the value's length as a varint; the
// value's bytes. A tag's bytes so never depend on its neighbours but the first.

std::uint64_t ZigZag(std::int64_t v) {
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}

using detail::UnZigZag;

std::size_t VarintSize(std::uint64_t v) {
  std::size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}

char* WriteVarint(char* out, std::uint64_t v) {
  while (v >= 0x80) {
    *out++ = static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  *out++ = static_cast<char>(v);
  return out;
}

// base is the line of the record's first tag (0 for the first tag itself).
std::uint64_t LineField(const TagView& tag, std::uint32_t base) {
  if (tag.line == 0) return 0;
  return 1 + ZigZag(static_cast<std::int64_t>(tag.line) - static_cast<std::int64_t>(base));
}

// Texts that very many records repeat (record types, subclass markers, the names of layers,
// linetypes, text styles and applications) are held once for the whole program, and a
// record keeps only their number. The pool only grows, so a view of a pooled text stays
// good; it holds at most kChunks * kChunkSize texts, and a text that finds it full stays in
// its record.
class TextPool {
 public:
  static TextPool& Instance() {
    static TextPool pool;
    return pool;
  }

  // The number (from 1) of the text, 0 when it is not pooled.
  std::uint32_t Number(std::string_view text) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (const auto it = numbers_.find(text); it != numbers_.end()) return it->second;
    const std::uint32_t index = size_.load(std::memory_order_relaxed);
    if (index >= kChunks * kChunkSize) return 0;
    std::string*& chunk = owned_[index / kChunkSize];
    if (chunk == nullptr) {
      chunk = new std::string[kChunkSize];  // never freed: views of the texts live on
      detail::g_pool_chunks[index / kChunkSize].store(chunk, std::memory_order_release);
    }
    std::string& stored = chunk[index % kChunkSize];
    stored.assign(text);
    size_.store(index + 1, std::memory_order_release);
    numbers_.emplace(std::string_view(stored), index + 1);
    return index + 1;
  }

  std::string_view Text(std::uint32_t number) const { return detail::PooledText(number); }

 private:
  static constexpr std::uint32_t kChunkSize = detail::kPoolChunkSize;
  static constexpr std::uint32_t kChunks = detail::kPoolChunks;

  TextPool() { owned_.fill(nullptr); }

  std::mutex mutex_;
  std::unordered_map<std::string_view, std::uint32_t> numbers_;  // views of the stored texts
  std::array<std::string*, kChunks> owned_;                      // what g_pool_chunks publishes
  std::atomic<std::uint32_t> size_{0};
};

// Whether the tag's value goes to the pool: the codes whose texts repeat from record to
// record, and only texts long enough for a number to be shorter.
std::uint32_t PoolNumber(const TagView& tag) {
  switch (tag.code) {
    case 0:     // record type
    case 6:     // linetype
    case 7:     // text style
    case 8:     // layer
    case 100:   // subclass marker
    case 1001:  // application
      break;
    default:
      return 0;
  }
  const std::string_view text = tag.value;
  if (text.size() < 4 || text.size() > 64) return 0;
  // The last texts this thread pooled, by a cheap hash, before the pool's lock.
  struct Recent {
    std::string_view text;  // the pooled text
    std::uint32_t number = 0;
  };
  thread_local std::array<Recent, 256> recent{};
  const std::size_t slot = (text.size() * 31 + static_cast<unsigned char>(text[0]) +
                            static_cast<unsigned char>(text[text.size() / 2]) * 13 +
                            static_cast<unsigned char>(text.back()) * 7) &
                           255;
  if (recent[slot].number != 0 && recent[slot].text == text) return recent[slot].number;
  TextPool& pool = TextPool::Instance();
  const std::uint32_t number = pool.Number(text);
  if (number != 0) recent[slot] = Recent{pool.Text(number), number};
  return number;
}

std::uint64_t ValueField(const TagView& tag, std::uint32_t pooled) {
  return pooled != 0 ? (static_cast<std::uint64_t>(pooled) << 1) | 1
                     : static_cast<std::uint64_t>(tag.value.size()) << 1;
}

std::size_t PackedSize(const TagView& tag, std::uint32_t base, std::uint32_t pooled) {
  if (tag.code < -32768 || tag.code > 32767) {
    throw std::invalid_argument("group code " + std::to_string(tag.code) + " out of range");
  }
  return 2 + VarintSize(LineField(tag, base)) + VarintSize(ValueField(tag, pooled)) +
         (pooled != 0 ? 0 : tag.value.size());
}

// Writes one tag, PackedSize(tag, base, pooled) bytes; gives the end.
char* WriteTag(char* out, const TagView& tag, std::uint32_t base, std::uint32_t pooled) {
  const auto code = static_cast<std::uint16_t>(static_cast<std::int16_t>(tag.code));
  *out++ = static_cast<char>(code & 0xFF);
  *out++ = static_cast<char>(code >> 8);
  out = WriteVarint(out, LineField(tag, base));
  out = WriteVarint(out, ValueField(tag, pooled));
  if (pooled != 0) return out;
  if (!tag.value.empty()) std::memcpy(out, tag.value.data(), tag.value.size());
  return out + tag.value.size();
}

void PutTag(std::string& out, const TagView& tag, std::uint32_t base) {
  const std::uint32_t pooled = PoolNumber(tag);
  const std::size_t at = out.size();
  out.resize(at + PackedSize(tag, base, pooled));
  WriteTag(out.data() + at, tag, base, pooled);
}

}  // namespace

std::atomic<const std::string*> detail::g_pool_chunks[detail::kPoolChunks] = {};

namespace {

using detail::LineOf;
using detail::RawTag;
using detail::ReadRaw;
using detail::ReadVarint;

// Calls visit(index, raw, base) for every tag of the own data (see Record) until it returns
// false, without decoding more than the tags' codes and values: own data ends at 101 or
// 1001, and an application group is skipped from its open to its close (one that never
// closes is taken as a plain tag). base is the line of the record's first tag.
template <class Visit>
void WalkOwnRaw(const char* data, std::size_t size, Visit&& visit) {
  if (size == 0) return;
  const char* p = data;
  const char* const end = data + size;
  const RawTag first = ReadRaw(p);
  const std::uint32_t base = LineOf(first.line_at, 0);
  std::size_t index = 1;
  while (p < end) {
    const RawTag raw = ReadRaw(p);
    if (raw.code == 101 || raw.code == 1001) return;
    if (raw.code == 102 && !raw.value.empty() && raw.value[0] == '{') {
      const char* q = p;
      std::size_t skipped = 0;
      bool closed = false;
      while (q < end) {
        const RawTag inner = ReadRaw(q);
        ++skipped;
        if (inner.code == 102 && inner.value == "}") {
          closed = true;
          break;
        }
        if (inner.code == 1001) break;
      }
      if (closed) {
        p = q;
        index += skipped + 1;
        continue;
      }
    }
    if (!visit(index, raw, base)) return;
    ++index;
  }
}

// FindIndex for a code below 1000 other than 101 and 102.
std::size_t ScanOwn(const char* data, std::size_t size, std::size_t count, int code,
                    TagView* found_tag) {
  std::size_t found = count;
  WalkOwnRaw(data, size, [&](std::size_t index, const RawTag& raw, std::uint32_t base) {
    if (raw.code != code) return true;
    if (found_tag) *found_tag = TagView(raw.code, LineOf(raw.line_at, base), raw.value);
    found = index;
    return false;
  });
  return found;
}

// Calls visit(index, tag) for every tag of the record's own data (see Record), in order,
// until visit returns false.
template <class Visit>
void ForEachOwn(const Record& record, Visit&& visit) {
  WalkOwnRaw(record.tags().begin().block(), record.packed_size(),
             [&](std::size_t i, const RawTag& raw, std::uint32_t base) {
               return visit(i, TagView(raw.code, LineOf(raw.line_at, base), raw.value));
             });
}

// Index of the first tag with the code (see Find), size() when there is none.
std::size_t FindIndex(const Record& record, int code, TagView* found_tag = nullptr) {
  const Record::TagRange tags = record.tags();
  std::size_t found = tags.size();
  if (code < 1000 && code != 102 && code != 101) {
    return ScanOwn(tags.begin().block(), record.packed_size(), found, code, found_tag);
  }
  if (code >= 1000) {
    bool in_xdata = false;
    std::size_t i = 0;
    for (const TagView tag : tags) {
      if (i > 0) {
        if (tag.code == 1001) in_xdata = true;
        if (in_xdata && tag.code == code) {
          if (found_tag) *found_tag = tag;
          return i;
        }
      }
      ++i;
    }
    return found;
  }
  ForEachOwn(record, [&](std::size_t i, const TagView& tag) {
    if (tag.code != code) return true;
    found = i;
    if (found_tag) *found_tag = tag;
    return false;
  });
  return found;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

std::string Describe(const Record& record) {
  std::string text(record.type());
  if (!record.handle().empty()) {
    text += ", handle ";
    text += record.handle();
  }
  return text;
}

[[noreturn]] void BadNumber(const TagView& tag, std::string_view context,
                            std::string_view expected) {
  std::string reason = "group code " + std::to_string(tag.code);
  if (!context.empty()) {
    reason += " of ";
    reason += context;
  }
  reason += ": expected ";
  reason += expected;
  reason += ", found ";
  reason += basic::Quoted(tag.value);
  throw ParseError("", tag.line, reason);
}

[[noreturn]] void Missing(const Record& record, int code) {
  throw ParseError("", record.line(),
                   Describe(record) + " has no group code " + std::to_string(code));
}

std::vector<TagView> Views(const std::vector<Tag>& tags) {
  return std::vector<TagView>(tags.begin(), tags.end());
}

}  // namespace

// --- Iterator ------------------------------------------------------------------------------

Record::Iterator Record::TagRange::begin() const {
  return Iterator(data_, data_, data_ + size_);
}

Record::Iterator Record::TagRange::end() const {
  return Iterator(data_, data_ + size_, data_ + size_);
}

TagView Record::TagRange::front() const {
  return *begin();
}

TagView Record::TagRange::operator[](std::size_t index) const {
  if (index >= count_) {
    throw std::out_of_range("Record: tag " + std::to_string(index) + " of " +
                            std::to_string(count_));
  }
  auto it = begin();
  for (std::size_t i = 0; i < index; ++i) ++it;
  return *it;
}

// --- Record --------------------------------------------------------------------------------

Record::Record(const std::vector<Tag>& tags) {
  const std::vector<TagView> views = Views(tags);
  Pack(views.data(), views.size());
}

Record Record::FromViews(const TagView* tags, std::size_t count) {
  Record record;
  record.Pack(tags, count);
  return record;
}

Record::Record(std::string_view type, std::initializer_list<Tag> rest) {
  std::vector<TagView> views;
  views.reserve(rest.size() + 1);
  views.emplace_back(0, 0, type);
  views.insert(views.end(), rest.begin(), rest.end());
  Pack(views.data(), views.size());
}

Record::Record(const Record& other) : size_(other.size_), count_(other.count_) {
  if (size_ > 0) {
    data_ = std::make_unique_for_overwrite<char[]>(size_);
    std::memcpy(data_.get(), other.data_.get(), size_);
  }
}

Record::Record(Record&& other) noexcept
    : data_(std::move(other.data_)), size_(other.size_), count_(other.count_) {
  other.size_ = 0;
  other.count_ = 0;
}

Record& Record::operator=(const Record& other) {
  if (this != &other) *this = Record(other);
  return *this;
}

Record& Record::operator=(Record&& other) noexcept {
  data_ = std::move(other.data_);
  size_ = other.size_;
  count_ = other.count_;
  other.size_ = 0;
  other.count_ = 0;
  return *this;
}

bool operator==(const Record& a, const Record& b) {
  if (a.count_ != b.count_) return false;
  auto i = a.tags().begin();
  auto j = b.tags().begin();
  const auto end = a.tags().end();
  for (; i != end; ++i, ++j) {
    if (!(*i == *j)) return false;
  }
  return true;
}

void Record::Pack(const TagView* tags, std::size_t count) {
  std::size_t bytes = 0;
  const std::uint32_t base = count > 0 ? tags[0].line : 0;
  thread_local std::vector<std::uint32_t> pooled;
  pooled.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    pooled[i] = PoolNumber(tags[i]);
    bytes += PackedSize(tags[i], i == 0 ? 0 : base, pooled[i]);
  }
  if (bytes > UINT32_MAX || count > UINT32_MAX) {
    throw std::length_error("Record: too many tags for one record");
  }
  std::unique_ptr<char[]> data;
  if (bytes > 0) {
    data = std::make_unique_for_overwrite<char[]>(bytes);
    char* out = data.get();
    for (std::size_t i = 0; i < count; ++i) {
      out = WriteTag(out, tags[i], i == 0 ? 0 : base, pooled[i]);
    }
  }
  data_ = std::move(data);
  size_ = static_cast<std::uint32_t>(bytes);
  count_ = static_cast<std::uint32_t>(count);
}

void Record::Splice(std::size_t first, std::size_t last, const TagView* tag) {
  // Every tag but the first is packed on its own (its line from the first tag's), so the
  // tags around the splice keep their bytes.
  if (first == 0) {
    std::vector<Tag> all = ToTags();
    all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(last));
    if (tag) all.insert(all.begin(), tag->ToTag());
    Assign(all);
    return;
  }
  auto it = tags().begin();
  for (std::size_t i = 0; i < first; ++i) ++it;
  const std::size_t from = it.offset();
  for (std::size_t i = first; i < last; ++i) ++it;
  const std::size_t to = it.offset();
  std::string middle;
  if (tag) PutTag(middle, *tag, line());
  const std::size_t size = from + middle.size() + (size_ - to);
  if (size > UINT32_MAX) throw std::length_error("Record: too many tags for one record");
  auto data = std::make_unique_for_overwrite<char[]>(size);
  std::memcpy(data.get(), data_.get(), from);
  std::memcpy(data.get() + from, middle.data(), middle.size());
  std::memcpy(data.get() + from + middle.size(), data_.get() + to, size_ - to);
  data_ = std::move(data);
  size_ = static_cast<std::uint32_t>(size);
  count_ = static_cast<std::uint32_t>(count_ - (last - first) + (tag ? 1 : 0));
}

std::vector<Tag> Record::ToTags() const {
  std::vector<Tag> out;
  out.reserve(count_);
  for (const TagView tag : tags()) out.push_back(tag.ToTag());
  return out;
}

void Record::Assign(const std::vector<Tag>& tags) {
  const std::vector<TagView> views = Views(tags);
  Pack(views.data(), views.size());
}

void Record::Append(const Tag& tag) {
  Insert(count_, tag);
}

std::string_view Record::type() const {
  return count_ == 0 ? std::string_view() : tags().front().value;
}

std::uint32_t Record::line() const {
  return count_ == 0 ? 0 : tags().front().line;
}

int Record::handle_code() const {
  // In a DIMSTYLE entry group code 5 is the arrow block of R12 (DIMBLK); its handle is 105.
  const std::string_view t = type();
  return t.size() == 8 && t == "DIMSTYLE" ? 105 : 5;
}

std::string_view Record::handle() const {
  const int code = handle_code();
  if (count_ > 1) {
    auto it = tags().begin();
    ++it;
    if (it->code == code) return it->value;  // where it stands
  }
  TagView tag;
  return FindIndex(*this, code, &tag) < count_ ? tag.value : std::string_view();
}

std::string_view Record::owner() const {
  return Value(330);
}

bool Record::has_subclass_markers() const {
  return FindIndex(*this, 100) < count_;
}

std::optional<TagView> Record::Find(int code) const {
  TagView tag;
  if (FindIndex(*this, code, &tag) < count_) return tag;
  return std::nullopt;
}

std::vector<TagView> Record::FindAll(int code) const {
  std::vector<TagView> found;
  if (code >= 1000) {
    bool in_xdata = false;
    std::size_t i = 0;
    for (const TagView tag : tags()) {
      if (i++ == 0) continue;
      if (tag.code == 1001) in_xdata = true;
      if (in_xdata && tag.code == code) found.push_back(tag);
    }
    return found;
  }
  ForEachOwn(*this, [&](std::size_t, const TagView& tag) {
    if (tag.code == code) found.push_back(tag);
    return true;
  });
  return found;
}

std::size_t Record::Count(int code) const {
  if (code >= 1000 || code == 101 || code == 102) return FindAll(code).size();
  std::size_t n = 0;
  WalkOwnRaw(data_.get(), size_, [&](std::size_t, const RawTag& raw, std::uint32_t) {
    if (raw.code == code) ++n;
    return true;
  });
  return n;
}

std::string_view Record::Value(int code, std::string_view fallback) const {
  TagView tag;
  return FindIndex(*this, code, &tag) < count_ ? tag.value : fallback;
}

bool Record::Replace(int code, std::string_view value) {
  TagView tag;
  const std::size_t i = FindIndex(*this, code, &tag);
  if (i >= count_) return false;
  const std::string copy(value);  // the value may be a view into this record
  const TagView replacement(tag.code, tag.line, copy);
  Splice(i, i + 1, &replacement);
  return true;
}

void Record::ReplaceAt(std::size_t index, std::string_view value) {
  if (index == 0 || index >= count_) {
    throw std::out_of_range("Record::ReplaceAt: index " + std::to_string(index) + " outside 1.." +
                            std::to_string(count_ == 0 ? 0 : count_ - 1));
  }
  const TagView tag = tags()[index];
  const std::string copy(value);
  const TagView replacement(tag.code, tag.line, copy);
  Splice(index, index + 1, &replacement);
}

double Record::GetDouble(int code) const {
  const std::optional<TagView> tag = Find(code);
  if (!tag) Missing(*this, code);
  return ParseDouble(*tag, Describe(*this));
}

double Record::GetDouble(int code, double fallback) const {
  const std::optional<TagView> tag = Find(code);
  return tag ? ParseDouble(*tag, Describe(*this)) : fallback;
}

std::int64_t Record::GetInt(int code) const {
  const std::optional<TagView> tag = Find(code);
  if (!tag) Missing(*this, code);
  return ParseInt(*tag, Describe(*this));
}

std::int64_t Record::GetInt(int code, std::int64_t fallback) const {
  const std::optional<TagView> tag = Find(code);
  return tag ? ParseInt(*tag, Describe(*this)) : fallback;
}

Point Record::GetPoint(int x_code) const {
  return Point{GetDouble(x_code), GetDouble(x_code + 10), GetDouble(x_code + 20, 0.0)};
}

Point Record::GetPoint(int x_code, Point fallback) const {
  if (!Has(x_code) && !Has(x_code + 10)) return fallback;
  return GetPoint(x_code);
}

std::vector<Point> Record::GetPoints(int x_code) const {
  const auto xs = FindAll(x_code);
  const auto ys = FindAll(x_code + 10);
  const auto zs = FindAll(x_code + 20);
  if (xs.size() != ys.size()) {
    const TagView& at = xs.size() > ys.size() ? xs[ys.size()] : ys[xs.size()];
    throw ParseError("", at.line,
                     Describe(*this) + " has " + std::to_string(xs.size()) +
                         " values of group code " + std::to_string(x_code) + " but " +
                         std::to_string(ys.size()) + " of group code " +
                         std::to_string(x_code + 10));
  }
  const bool with_z = zs.size() == xs.size();
  const std::string context = Describe(*this);
  std::vector<Point> points;
  points.reserve(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) {
    points.push_back(Point{ParseDouble(xs[i], context), ParseDouble(ys[i], context),
                           with_z ? ParseDouble(zs[i], context) : 0.0});
  }
  return points;
}

void Record::Set(int code, std::string value, std::string_view subclass) {
  if (code == 0 || code >= 1000 || !IsValidGroupCode(code)) {
    throw std::invalid_argument("Record::Set: group code " + std::to_string(code) +
                                " cannot be set this way");
  }
  if (count_ == 0) throw std::invalid_argument("Record::Set on an empty record");
  std::size_t found = count_;
  TagView found_tag;
  std::size_t subclass_end = count_;  // where the first section of the subclass ends
  bool subclass_seen = false;
  const bool by_subclass = !subclass.empty() && has_subclass_markers();
  std::string_view current;
  ForEachOwn(*this, [&](std::size_t i, const TagView& tag) {
    if (tag.code == 100) {
      if (subclass_seen && current == subclass && subclass_end == count_) subclass_end = i;
      current = tag.value;
      if (current == subclass) subclass_seen = true;
      return true;
    }
    if (tag.code == code && (!by_subclass || current == subclass)) {
      found = i;
      found_tag = tag;
      return false;
    }
    return true;
  });
  if (found < count_) {
    const TagView replacement(found_tag.code, found_tag.line, value);
    Splice(found, found + 1, &replacement);
    return;
  }
  std::size_t at = OwnDataEnd();
  if (by_subclass) {
    if (!subclass_seen) {
      throw std::invalid_argument("Record::Set: " + std::string(type()) + " has no subclass " +
                                  std::string(subclass));
    }
    if (subclass_end < at) at = subclass_end;
  }
  const TagView added(code, 0, value);
  Splice(at, at, &added);
}

void Record::SetDouble(int code, double value, std::string_view subclass) {
  Set(code, FormatDouble(value), subclass);
}

void Record::SetInt(int code, std::int64_t value, std::string_view subclass) {
  Set(code, std::to_string(value), subclass);
}

void Record::SetPoint(int x_code, const Point& value, std::string_view subclass) {
  Set(x_code, FormatDouble(value.x), subclass);
  const std::array<double, 2> rest = {value.y, value.z};
  for (int k = 0; k < 2; ++k) {
    const int code = x_code + 10 * (k + 1);
    const std::string text = FormatDouble(rest[k]);
    if (Replace(code, text)) continue;
    const std::size_t previous = FindIndex(*this, code - 10);
    const TagView added(code, 0, text);
    Splice(previous + 1, previous + 1, &added);
  }
}

void Record::Insert(std::size_t index, const Tag& tag) {
  if (index == 0 || index > count_) {
    throw std::out_of_range("Record::Insert: index " + std::to_string(index) + " outside 1.." +
                            std::to_string(count_));
  }
  const TagView added(tag);
  Splice(index, index, &added);
}

std::size_t Record::Remove(int code) {
  std::vector<std::size_t> doomed;
  ForEachOwn(*this, [&](std::size_t i, const TagView& tag) {
    if (tag.code == code) doomed.push_back(i);
    return true;
  });
  if (doomed.empty()) return 0;
  std::vector<Tag> all = ToTags();
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
    all.erase(all.begin() + static_cast<std::ptrdiff_t>(*it));
  }
  Assign(all);
  return doomed.size();
}

std::size_t Record::OwnDataEnd() const {
  const char* p = data_.get();
  const char* const end = p + size_;
  for (std::size_t i = 0; p < end; ++i) {
    const RawTag raw = ReadRaw(p);
    if (i > 0 && (raw.code == 101 || raw.code == 1001)) return i;
  }
  return count_;
}

std::vector<TagView> Record::ExtendedData(std::string_view application) const {
  std::vector<TagView> found;
  bool inside = false;
  std::size_t i = 0;
  for (const TagView tag : tags()) {
    if (i++ == 0) continue;
    if (tag.code == 1001) {
      inside = tag.value.size() == application.size();
      for (std::size_t k = 0; inside && k < application.size(); ++k) {
        const auto a = static_cast<unsigned char>(tag.value[k]);
        const auto b = static_cast<unsigned char>(application[k]);
        inside = std::toupper(a) == std::toupper(b);
      }
    }
    if (inside) found.push_back(tag);
  }
  return found;
}

std::string FormatDouble(double value) {
  if (!std::isfinite(value)) {
    throw std::invalid_argument("FormatDouble: a DXF value must be a finite number");
  }
  std::array<char, 40> buffer{};
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  std::string text(buffer.data(), result.ptr);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

double ParseDouble(const TagView& tag, std::string_view context) {
  std::string_view text = TrimBlanks(tag.value);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') BadNumber(tag, context, "a real number");
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) BadNumber(tag, context, "a finite real number");
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    BadNumber(tag, context, "a real number");
  }
  if (!std::isfinite(value)) BadNumber(tag, context, "a finite real number");
  return value;
}

std::int64_t ParseInt(const TagView& tag, std::string_view context) {
  std::string_view text = TrimBlanks(tag.value);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') BadNumber(tag, context, "an integer");
  std::int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) BadNumber(tag, context, "an integer in range");
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    BadNumber(tag, context, "an integer");
  }
  return value;
}

std::string FormatHandle(std::uint64_t handle) {
  std::array<char, 20> buffer{};
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), handle, 16);
  std::string text(buffer.data(), result.ptr);
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::uint64_t ParseHandle(std::string_view text) noexcept {
  text = TrimBlanks(text);
  if (text.empty() || text.size() > 16) return 0;
  std::uint64_t value = 0;
  for (const char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return 0;
    }
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  return value;
}

}  // namespace cad::dxf
