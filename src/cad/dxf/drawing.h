#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cad/dxf/record.h"
#include "cad/dxf/tags.h"

namespace cad::dxf {

struct DrawingBuilder;

// What reading repaired or found doubtful in a file that it still accepted.
struct Warning {
  std::uint32_t line = 0;  // as Tag::line; 0 when it concerns the whole file
  std::string message;
  bool repaired = true;  // false: only reported (an owner that points at nothing), kept as read
};

// Where the program holding a drawing keeps its record of one entity (an object model's
// record of the entity), while it keeps one: not owned here; the record sets and clears
// it. Not part of the entity's data: a copy of an entity starts without one, and
// assigning an entity's data to another keeps the target's own. Never written.
class HostLink {
 public:
  HostLink() = default;
  HostLink(const HostLink&) noexcept {}
  HostLink& operator=(const HostLink&) noexcept { return *this; }
  ~HostLink() = default;

  void* value = nullptr;
};

// The records that belong to an entity (see Entity), behind one pointer: most entities have
// none. Iterates, indexes and grows as a std::vector<Record> does.
class Followers {
 public:
  Followers() = default;
  Followers(std::vector<Record> records) { *this = std::move(records); }  // NOLINT: implicit
  Followers(const Followers& other)
      : records_(other.records_ ? std::make_unique<std::vector<Record>>(*other.records_)
                                : nullptr) {}
  Followers(Followers&&) noexcept = default;
  Followers& operator=(const Followers& other) {
    if (this != &other) *this = Followers(other);
    return *this;
  }
  Followers& operator=(Followers&&) noexcept = default;
  Followers& operator=(std::vector<Record> records) {
    if (records.empty()) {
      records_.reset();
    } else {
      records_ = std::make_unique<std::vector<Record>>(std::move(records));
    }
    return *this;
  }
  ~Followers() = default;

  Record* begin() { return records_ ? records_->data() : nullptr; }
  Record* end() { return records_ ? records_->data() + records_->size() : nullptr; }
  const Record* begin() const { return records_ ? records_->data() : nullptr; }
  const Record* end() const { return records_ ? records_->data() + records_->size() : nullptr; }
  std::size_t size() const { return records_ ? records_->size() : 0; }
  bool empty() const { return size() == 0; }
  Record& operator[](std::size_t i) { return (*records_)[i]; }
  const Record& operator[](std::size_t i) const { return (*records_)[i]; }
  Record& back() { return records_->back(); }
  const Record& back() const { return records_->back(); }
  void reserve(std::size_t n) { Vector().reserve(n); }
  void push_back(Record record) { Vector().push_back(std::move(record)); }
  template <class... Args>
  Record& emplace_back(Args&&... args) {
    return Vector().emplace_back(std::forward<Args>(args)...);
  }

 private:
  std::vector<Record>& Vector() {
    if (!records_) records_ = std::make_unique<std::vector<Record>>();
    return *records_;
  }
  std::unique_ptr<std::vector<Record>> records_;
};

// A drawing entity: its record and the records that belong to it. followers is empty,
// except for POLYLINE (VERTEX records, then SEQEND) and INSERT with attributes (ATTRIB
// records, then SEQEND). Drawing keeps that shape on reading and on AppendEntity.
struct Entity {
  Record record;
  Followers followers;
  HostLink host{};  // a default initializer: Entity{record, followers} stays complete

  std::string_view type() const { return record.type(); }
  std::string_view handle() const { return record.handle(); }
};

// A list whose elements the caller may change but whose membership changes only through
// Drawing, which keeps its indexes in step. Iterators and references stay valid until the
// element is erased.
template <class T>
class ListView {
 public:
  using iterator = typename std::list<T>::iterator;
  using const_iterator = typename std::list<T>::const_iterator;
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }

 private:
  friend class Drawing;
  friend struct DrawingBuilder;
  std::list<T> items_;
};

using EntityList = ListView<Entity>;
using RecordList = ListView<Record>;

// One TABLE of the TABLES section: its head record (0, TABLE), its entries in file order,
// its ENDTAB record. Entries are found by name (code 2) case-insensitively.
class Table {
 public:
  std::string_view name() const { return head_.Value(2); }  // "LAYER", "BLOCK_RECORD", ...
  Record& head() { return head_; }
  const Record& head() const { return head_; }
  RecordList& entries() { return entries_; }
  const RecordList& entries() const { return entries_; }
  Record& end_record() { return end_; }
  const Record& end_record() const { return end_; }
  Record* Find(std::string_view entry_name);
  const Record* Find(std::string_view entry_name) const;

 private:
  friend class Drawing;
  friend struct DrawingBuilder;
  Record head_;
  RecordList entries_;
  Record end_;
  std::unordered_map<std::string, RecordList::iterator> by_name_;  // key: upper-case name
};

// One block definition of the BLOCKS section: BLOCK, its entities, ENDBLK.
class Block {
 public:
  std::string_view name() const { return begin_.Value(2); }
  Record& begin_record() { return begin_; }
  const Record& begin_record() const { return begin_; }
  EntityList& entities() { return entities_; }
  const EntityList& entities() const { return entities_; }
  Record& end_record() { return end_; }
  const Record& end_record() const { return end_; }

 private:
  friend class Drawing;
  friend struct DrawingBuilder;
  Record begin_;
  EntityList entities_;
  Record end_;
};

// A header variable: its name tag (9, "$NAME") and the value tags that follow it.
struct HeaderVariable {
  Tag name;
  std::vector<Tag> values;
};

enum class SectionKind { kHeader, kClasses, kTables, kBlocks, kEntities, kObjects, kOther };

// One SECTION of the file in file order. head() is (0, SECTION), (2, NAME) and whatever
// stood before the next record (for HEADER: before the first variable); end_record() is
// (0, ENDSEC) and what follows it up to the next record (comments between sections).
// Content by kind: header variables (kHeader); tables (kTables); blocks (kBlocks);
// entities (kEntities); records (kClasses, kObjects and every other section, e.g.
// THUMBNAILIMAGE or one this library does not know, kept as it is).
class Section {
 public:
  SectionKind kind() const { return kind_; }
  std::string_view name() const { return head_.Value(2); }
  const Record& head() const { return head_; }
  const Record& end_record() const { return end_; }
  const std::vector<HeaderVariable>& variables() const { return variables_; }
  const std::list<Table>& tables() const { return tables_; }
  const std::list<Block>& blocks() const { return blocks_; }
  const EntityList& entities() const { return entities_; }
  const RecordList& records() const { return records_; }

 private:
  friend class Drawing;
  friend struct DrawingBuilder;
  SectionKind kind_ = SectionKind::kOther;
  Record head_;
  std::vector<HeaderVariable> variables_;
  std::list<Table> tables_;
  std::list<Block> blocks_;
  EntityList entities_;
  RecordList records_;
  Record end_;
};

// What a handle stands for.
enum class RecordKind {
  kEntity,      // an entity of ENTITIES or of a block (Location::entity)
  kFollower,    // VERTEX, ATTRIB or SEQEND of an entity (Location::entity is its owner)
  kTableHead,   // (0, TABLE)
  kTableEntry,  // an entry of a table (Location::table)
  kBlockBegin,  // BLOCK (Location::block)
  kBlockEnd,    // ENDBLK (Location::block)
  kObject,      // a record of OBJECTS
  kOther,       // a record of another section
};

struct Location {
  Record* record = nullptr;  // nullptr: no record has the handle
  RecordKind kind = RecordKind::kOther;
  Entity* entity = nullptr;
  Block* block = nullptr;  // the block holding the record, nullptr outside BLOCKS
  Table* table = nullptr;
  explicit operator bool() const { return record != nullptr; }
};

struct ReadOptions {
  // A file that ends before its drawing does (inside a section, or without (0, EOF)) or
  // holds none is refused with IncompleteFile unless this is set. Then the last record
  // before the end is left out (it may be cut), what is open is closed, and a file that
  // holds nothing reads as a new empty drawing; the warnings say what was done. What is
  // read so is a valid drawing.
  bool repair = false;
};

struct SaveOptions {
  bool keep_backup = true;  // keep the file that was there as <name>.bak
};

// A DXF drawing held losslessly: every record of the file in its structure, the structure
// in file order. Written back untouched it repeats the file tag for tag.
//
// Reading accepts ASCII DXF (LF or CRLF) and binary DXF, R12 and R13 to R2018, and decodes
// text from the file's code page ($DWGCODEPAGE before AC1021, UTF-8 from AC1021 on) to
// UTF-8. A file that cannot be read throws ParseError and gives no drawing (IncompleteFile for
// one that ends too early, see ReadOptions); what reading repaired is in warnings(). Writing gives
// ASCII DXF in the drawing's version and code page (characters the code page lacks as \U+XXXX).
class Drawing {
 public:
  Drawing();
  Drawing(Drawing&&) noexcept;
  Drawing& operator=(Drawing&&) noexcept;
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;
  ~Drawing();

  // Also removes the temporary files that a save of path cut off left beside it.
  static Drawing Read(const std::filesystem::path& path, const ReadOptions& options = {});
  // source_name names the input in messages.
  static Drawing Parse(std::string_view bytes, std::string source_name = "<memory>",
                       const ReadOptions& options = {});
  // A new empty drawing of the version (AC1009, AC1015, ... AC1032) with the header,
  // tables, blocks *Model_Space and *Paper_Space and (R13 on) objects that CAD programs
  // expect of a file.
  static Drawing Create(std::string_view version = "AC1015");

  // Streams the drawing; the stream's own error state is the caller's to check.
  void Write(std::ostream& out) const;
  // Atomic save through host::AtomicFile (the temporary file, the .bak, symbolic links and
  // leftovers as it says). Throws SaveError and leaves any previous file as it was when a
  // step fails.
  void Save(const std::filesystem::path& path, const SaveOptions& options = {}) const;

  const std::vector<Warning>& warnings() const;
  const std::string& source_name() const;

  // --- version and header -------------------------------------------------------------
  std::string_view version() const;  // $ACADVER, "AC1009" when the file has none
  int version_number() const;        // 1009 for "AC1009"; 1009 when unreadable
  bool has_subclass_markers() const { return version_number() >= 1012; }
  bool has_owners() const { return version_number() >= 1012; }  // 330 owner handles
  std::string_view code_page() const;  // $DWGCODEPAGE, "ANSI_1252" when absent

  const HeaderVariable* FindHeaderVariable(std::string_view name) const;  // "$CLAYER"
  // The first value of a header variable, or fallback.
  std::string_view HeaderValue(std::string_view name, std::string_view fallback = {}) const;
  // Replace the values of a variable, appending it when absent (and the HEADER section
  // when the drawing has none).
  void SetHeaderVariable(std::string_view name, std::vector<Tag> values);
  void SetHeaderValue(std::string_view name, int code, std::string value);

  // --- tables ---------------------------------------------------------------------------
  Table* FindTable(std::string_view name);  // "LAYER", case-insensitive
  const Table* FindTable(std::string_view name) const;
  Record* FindTableEntry(std::string_view table, std::string_view entry_name);
  // The table of that name, created (with the TABLES section) when absent.
  Table& EnsureTable(std::string_view name);
  // Appends an entry: a handle is allocated when the entry has none and the drawing uses
  // handles, the owner is set to the table where the version has owners. An entry name the
  // table already holds, or a handle in use, throws std::invalid_argument.
  Record& AddTableEntry(Table& table, Record entry);

  // --- blocks ---------------------------------------------------------------------------
  Block* FindBlock(std::string_view name);  // case-insensitive, O(1)
  const Block* FindBlock(std::string_view name) const;
  std::vector<Block*> Blocks();  // in file order
  // A new block definition: BLOCK and ENDBLK records, and from R13 on its BLOCK_RECORD
  // entry. A name in use throws std::invalid_argument.
  Block& AddBlock(std::string_view name, const Point& base = {});

  // --- entities ---------------------------------------------------------------------------
  // The ENTITIES section (created when absent): model space and the active paper space.
  EntityList& entities();
  // Model space in file order: the entities of ENTITIES not in paper space (67 = 1).
  std::vector<Entity*> ModelSpace();
  std::vector<const Entity*> ModelSpace() const;
  // Appends to entities() or to a block's entities(). Allocates handles (entity and
  // followers) where missing, sets owners where the version has them (the block record,
  // *Model_Space for ENTITIES), and completes the followers (SEQEND; 66 = 1 on an INSERT
  // with attributes). A handle in use throws std::invalid_argument.
  Entity& AppendEntity(EntityList& list, Entity entity);
  // Erases, in one pass, every entity of the list for which erase(entity) is true.
  std::size_t EraseEntities(EntityList& list, const std::function<bool(const Entity&)>& erase);

  // --- objects ----------------------------------------------------------------------------
  RecordList* objects();                // nullptr when the drawing has no OBJECTS section
  Record& AppendObject(Record object);  // creates OBJECTS when absent

  // --- handles ----------------------------------------------------------------------------
  // O(1); handles compare as numbers ("1a" finds "1A").
  Record* FindByHandle(std::string_view handle);
  const Record* FindByHandle(std::string_view handle) const;
  Location Locate(std::string_view handle);
  // Erases what the handle stands for: an entity with its followers, a table entry, a block
  // definition with its entities (and not its BLOCK_RECORD), an object. False when no
  // record has the handle; a follower, table head or ENDBLK throws std::invalid_argument.
  bool Erase(std::string_view handle);
  // A handle no record has, above every handle of the drawing; $HANDSEED moves past it.
  std::string NewHandle();
  // The handle of the BLOCK_RECORD that owns model space entities ("" before R13).
  std::string_view ModelSpaceOwner() const;

  // --- the whole structure, for walking it ----------------------------------------------
  const std::vector<Tag>& preamble() const;  // tags before the first section (comments)
  const std::list<Section>& sections() const;
  const Record& eof_record() const;  // (0, EOF)

  struct Impl;  // opaque: defined where Drawing is implemented

 private:
  std::unique_ptr<Impl> impl_;
  friend struct DrawingBuilder;
};

}  // namespace cad::dxf
