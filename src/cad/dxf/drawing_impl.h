#pragma once

// The inside of Drawing, shared by the files that implement it. Not part of the interface.

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "cad/dxf/drawing.h"

namespace cad::dxf {

// Where an indexed record sits, so that it can be found and erased in O(1). Held once per
// handle, so kept small (24 bytes); the Location of a handle is derived from it.
struct Slot {
  using EntityIt = std::list<Entity>::iterator;
  using RecordIt = std::list<Record>::iterator;
  using BlockIt = std::list<Block>::iterator;

  static Slot OfEntity(EntityList& list, EntityIt it);
  static Slot OfFollower(EntityList& list, EntityIt it, std::size_t index);
  static Slot OfTableHead(Table& table);
  static Slot OfTableEntry(Table& table, RecordIt it);
  static Slot OfBlockBegin(Section& section, BlockIt it);
  static Slot OfBlockEnd(Block& block);
  static Slot OfObject(RecordList& list, RecordIt it);

  // The record the slot stands for.
  Record* record() const;
  // The list position; which one the kind says (none for kTableHead, kBlockEnd).
  EntityIt entity_it() const { return it.entity; }
  RecordIt record_it() const { return it.record; }
  BlockIt block_it() const { return it.block; }

  RecordKind kind = RecordKind::kOther;
  std::uint32_t follower = 0;  // kFollower: its index among the entity's followers
  // By kind: the EntityList (kEntity, kFollower), the Table (kTableHead, kTableEntry), the
  // BLOCKS Section (kBlockBegin), the Block (kBlockEnd), the RecordList (kObject).
  void* owner = nullptr;
  union Position {
    Position() : entity() {}
    Position(EntityIt i) : entity(i) {}  // NOLINT: implicit
    Position(RecordIt i) : record(i) {}  // NOLINT: implicit
    Position(BlockIt i) : block(i) {}    // NOLINT: implicit
    EntityIt entity;
    RecordIt record;
    BlockIt block;
  } it;
};
static_assert(sizeof(Slot) <= 24, "one slot per handle: keep it small");

struct Drawing::Impl {
  std::string source_name = "<memory>";
  std::vector<Warning> warnings;
  std::vector<Tag> preamble;
  std::list<Section> sections;
  Record eof{std::vector<Tag>{Tag{0, "EOF"}}};
  bool crlf = false;

  // The first section of each kind, nullptr when the drawing has none.
  Section* header = nullptr;
  Section* tables = nullptr;
  Section* blocks = nullptr;
  Section* entities = nullptr;
  Section* objects = nullptr;

  std::unordered_map<std::uint64_t, Slot> by_handle;
  std::uint64_t max_handle = 0;
  std::unordered_map<std::string, std::size_t> header_index;  // name -> index in variables
  std::unordered_map<std::string, Table*> tables_by_name;     // upper-case name
  std::unordered_map<std::string, Block*> blocks_by_name;     // upper-case name
  std::unordered_map<const EntityList*, Block*> block_of_list;
  int version_number = 1009;

  // What the slot's handle stands for.
  Location LocationOf(const Slot& slot) const;

  // Indexing. Register* throw std::invalid_argument for a handle that is taken.
  void RegisterHandle(Record& record, Slot slot);
  void Unregister(const Record& record);
  void UnregisterEntity(const Entity& entity);
  void UnregisterBlock(const Block& block);
  void RefreshVersion();
  void ReindexHeader();
  Section& EnsureSection(SectionKind kind);
  bool uses_handles() const;
  std::string NewHandle();
  void GiveHandle(Record& record);  // a new handle where the record has none
  void GiveOwner(Record& record, std::string_view owner);
  void CompleteEntity(Entity& entity, std::string_view owner, bool with_handles);
};

std::string UpperKey(std::string_view name);
Section& NewSection(std::list<Section>& sections, std::list<Section>::iterator before,
                    SectionKind kind, std::string_view name);

// Count groups that must agree with the tags that follow them (LWPOLYLINE 90, SPLINE
// 72/73/74, LEADER 76): for each, the code and the count the tags give.
struct CountFix {
  int code;
  std::size_t count;
};
std::vector<CountFix> CountsOf(const Record& record);

// Puts every y (and z) coordinate right after its x where a file wrote them in another
// order (10, 11, 20, 21, ...), pairing the i-th x with the i-th y as Record::GetPoints does.
// True when something moved; a group whose counts differ is left as it is.
bool NormalizeCoordinateOrder(Record& record);
// Whether NormalizeCoordinateOrder would move something in a record of these tags.
bool CoordinatesOutOfOrder(const TagView* tags, std::size_t count);

// Access to Drawing's private parts for the files that implement it.
struct DrawingBuilder {
  static Drawing::Impl& impl(Drawing& drawing) { return *drawing.impl_; }
  static const Drawing::Impl& impl(const Drawing& drawing) { return *drawing.impl_; }
  // Section members, which Drawing may touch as friend; the builder goes through here.
  static SectionKind& kind(Section& s) { return s.kind_; }
  static Record& head(Section& s) { return s.head_; }
  static Record& end(Section& s) { return s.end_; }
  static std::vector<HeaderVariable>& variables(Section& s) { return s.variables_; }
  static std::list<Table>& tables(Section& s) { return s.tables_; }
  static std::list<Block>& blocks(Section& s) { return s.blocks_; }
  static EntityList& entities(Section& s) { return s.entities_; }
  static RecordList& records(Section& s) { return s.records_; }
  static std::list<Entity>& items(EntityList& list) { return list.items_; }
  static std::list<Record>& items(RecordList& list) { return list.items_; }
  static Record& head(Table& t) { return t.head_; }
  static Record& end(Table& t) { return t.end_; }
  static RecordList& entries(Table& t) { return t.entries_; }
  static std::unordered_map<std::string, RecordList::iterator>& by_name(Table& t) {
    return t.by_name_;
  }
  static Record& begin(Block& b) { return b.begin_; }
  static Record& end(Block& b) { return b.end_; }
  static EntityList& entities(Block& b) { return b.entities_; }
};

}  // namespace cad::dxf
