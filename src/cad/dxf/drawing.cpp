#include "cad/dxf/drawing.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "basic/text.h"
#include "cad/dxf/drawing_impl.h"
#include "cad/dxf/errors.h"

namespace cad::dxf {
namespace {

using B = DrawingBuilder;

int RankOf(SectionKind kind) {
  switch (kind) {
    case SectionKind::kHeader:
      return 0;
    case SectionKind::kClasses:
      return 1;
    case SectionKind::kTables:
      return 2;
    case SectionKind::kBlocks:
      return 3;
    case SectionKind::kEntities:
      return 4;
    case SectionKind::kObjects:
      return 5;
    case SectionKind::kOther:
      break;
  }
  return 6;
}

std::string_view NameOf(SectionKind kind) {
  switch (kind) {
    case SectionKind::kHeader:
      return "HEADER";
    case SectionKind::kClasses:
      return "CLASSES";
    case SectionKind::kTables:
      return "TABLES";
    case SectionKind::kBlocks:
      return "BLOCKS";
    case SectionKind::kEntities:
      return "ENTITIES";
    case SectionKind::kObjects:
      return "OBJECTS";
    case SectionKind::kOther:
      break;
  }
  return "";
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Index where an owner (330) goes: after the handle and the application groups.
std::size_t OwnerPosition(const Record& record) {
  const std::vector<TagView> tags(record.tags().begin(), record.tags().end());
  std::size_t i = 1;
  while (i < tags.size()) {
    if (tags[i].code == 5 || tags[i].code == 105) {
      ++i;
    } else if (tags[i].code == 102 && !tags[i].value.empty() && tags[i].value[0] == '{') {
      while (i < tags.size() && !(tags[i].code == 102 && tags[i].value == "}")) ++i;
      if (i < tags.size()) ++i;
    } else {
      break;
    }
  }
  return i;
}

}  // namespace

std::string UpperKey(std::string_view name) {
  return basic::UCase(name);
}

Section& NewSection(std::list<Section>& sections, std::list<Section>::iterator before,
                    SectionKind kind, std::string_view name) {
  Section& section = *sections.emplace(before);
  B::kind(section) = kind;
  B::head(section) = Record(kSection, {Tag{2, std::string(name)}});
  return section;
}

std::vector<CountFix> CountsOf(const Record& record) {
  std::vector<CountFix> fixes;
  const std::string_view type = record.type();
  auto check = [&](int count_code, int item_code) {
    const std::optional<TagView> tag = record.Find(count_code);
    if (!tag) return;
    const std::size_t count = record.Count(item_code);
    const std::string_view text = TrimBlanks(tag->value);
    if (text != std::to_string(count)) fixes.push_back(CountFix{count_code, count});
  };
  if (type == "LWPOLYLINE") {
    check(90, 10);
  } else if (type == "SPLINE") {
    check(72, 40);
    check(73, 10);
    check(74, 11);
  } else if (type == "LEADER") {
    check(76, 10);
  }
  return fixes;
}

namespace {

// The x code of a point family whose y is code (20..27, 120..122, 220), else 0.
int XOfY(int code) {
  if ((code >= 20 && code <= 27) || (code >= 120 && code <= 122) || code == 220) return code - 10;
  return 0;
}

int XOfZ(int code) {
  if ((code >= 30 && code <= 37) || (code >= 130 && code <= 132) || code == 230) return code - 20;
  return 0;
}

}  // namespace

namespace {

// The x codes of the point families whose coordinates do not stand in x, y, z order in the
// own data of a record's tags.
std::vector<int> DisorderedFamilies(const TagView* tags, std::size_t count) {
  std::vector<int> families;
  for (std::size_t i = 2; i < count; ++i) {
    const int code = tags[i].code;
    if (code == 101 || code == 1001) break;
    const int previous = tags[i - 1].code;
    int x = XOfY(code);
    if (x != 0 && previous != x) families.push_back(x);
    x = XOfZ(code);
    if (x != 0 && previous != x + 10) families.push_back(x);
  }
  return families;
}

}  // namespace

bool CoordinatesOutOfOrder(const TagView* tags, std::size_t count) {
  return !DisorderedFamilies(tags, count).empty();
}

bool NormalizeCoordinateOrder(Record& record) {
  const std::vector<TagView> views(record.tags().begin(), record.tags().end());
  std::vector<int> families = DisorderedFamilies(views.data(), views.size());
  if (families.empty()) return false;
  std::vector<Tag> tags = record.ToTags();
  std::sort(families.begin(), families.end());
  families.erase(std::unique(families.begin(), families.end()), families.end());
  bool moved = false;
  for (const int x : families) {
    std::vector<std::size_t> xs, ys, zs;
    const std::size_t own_end = record.OwnDataEnd();
    for (std::size_t i = 1; i < own_end; ++i) {
      if (tags[i].code == x) xs.push_back(i);
      if (tags[i].code == x + 10) ys.push_back(i);
      if (tags[i].code == x + 20) zs.push_back(i);
    }
    if (xs.size() != ys.size() || (!zs.empty() && zs.size() != xs.size())) continue;
    std::vector<Tag> out;
    out.reserve(tags.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
      const int code = tags[i].code;
      if (i < own_end && (code == x + 10 || code == x + 20)) continue;
      out.push_back(std::move(tags[i]));
      if (i < own_end && code == x) {
        out.push_back(std::move(tags[ys[n]]));
        if (!zs.empty()) out.push_back(std::move(tags[zs[n]]));
        ++n;
      }
    }
    tags = std::move(out);
    moved = true;
  }
  if (moved) record.Assign(tags);
  return moved;
}

// --- Slot -------------------------------------------------------------------------------

namespace {

template <class It>
Slot MakeSlot(RecordKind kind, void* owner, It it) {
  Slot slot;
  slot.kind = kind;
  slot.owner = owner;
  slot.it = it;
  return slot;
}

}  // namespace

Slot Slot::OfEntity(EntityList& list, EntityIt it) {
  return MakeSlot(RecordKind::kEntity, &list, it);
}

Slot Slot::OfFollower(EntityList& list, EntityIt it, std::size_t index) {
  Slot slot = MakeSlot(RecordKind::kFollower, &list, it);
  slot.follower = static_cast<std::uint32_t>(index);
  return slot;
}

Slot Slot::OfTableHead(Table& table) {
  return MakeSlot(RecordKind::kTableHead, &table, Slot::Position());
}

Slot Slot::OfTableEntry(Table& table, RecordIt it) {
  return MakeSlot(RecordKind::kTableEntry, &table, it);
}

Slot Slot::OfBlockBegin(Section& section, BlockIt it) {
  return MakeSlot(RecordKind::kBlockBegin, &section, it);
}

Slot Slot::OfBlockEnd(Block& block) {
  return MakeSlot(RecordKind::kBlockEnd, &block, Slot::Position());
}

Slot Slot::OfObject(RecordList& list, RecordIt it) {
  return MakeSlot(RecordKind::kObject, &list, it);
}

Record* Slot::record() const {
  switch (kind) {
    case RecordKind::kEntity:
      return &entity_it()->record;
    case RecordKind::kFollower: {
      Followers& followers = entity_it()->followers;
      return follower < followers.size() ? &followers[follower] : nullptr;
    }
    case RecordKind::kTableHead:
      return &B::head(*static_cast<Table*>(owner));
    case RecordKind::kTableEntry:
    case RecordKind::kObject:
      return &*record_it();
    case RecordKind::kBlockBegin:
      return &B::begin(*block_it());
    case RecordKind::kBlockEnd:
      return &B::end(*static_cast<Block*>(owner));
    case RecordKind::kOther:
      break;
  }
  return nullptr;
}

// --- Impl -------------------------------------------------------------------------------

Location Drawing::Impl::LocationOf(const Slot& slot) const {
  Location location;
  location.record = slot.record();
  location.kind = slot.kind;
  const auto block_of = [&](const void* list) -> Block* {
    const auto it = block_of_list.find(static_cast<const EntityList*>(list));
    return it == block_of_list.end() ? nullptr : it->second;
  };
  switch (slot.kind) {
    case RecordKind::kEntity:
    case RecordKind::kFollower:
      location.entity = &*slot.entity_it();
      location.block = block_of(slot.owner);
      break;
    case RecordKind::kTableHead:
    case RecordKind::kTableEntry:
      location.table = static_cast<Table*>(slot.owner);
      break;
    case RecordKind::kBlockBegin:
      location.block = &*slot.block_it();
      break;
    case RecordKind::kBlockEnd:
      location.block = static_cast<Block*>(slot.owner);
      break;
    default:
      break;
  }
  return location;
}

void Drawing::Impl::RegisterHandle(Record& record, Slot slot) {
  const std::string_view text = record.handle();
  if (text.empty()) return;
  const std::uint64_t h = ParseHandle(text);
  if (h == 0) {
    throw std::invalid_argument(basic::Quoted(text) + " is not a valid handle");
  }
  if (!by_handle.emplace(h, slot).second) {
    throw std::invalid_argument("the handle " + std::string(text) + " is in use");
  }
  max_handle = std::max(max_handle, h);
}

void Drawing::Impl::Unregister(const Record& record) {
  const std::uint64_t h = ParseHandle(record.handle());
  const auto it = by_handle.find(h);
  if (it != by_handle.end() && it->second.record() == &record) by_handle.erase(it);
}

void Drawing::Impl::UnregisterEntity(const Entity& entity) {
  Unregister(entity.record);
  for (const Record& follower : entity.followers) Unregister(follower);
}

void Drawing::Impl::UnregisterBlock(const Block& block) {
  Unregister(block.begin_record());
  for (const Entity& entity : block.entities()) UnregisterEntity(entity);
  Unregister(block.end_record());
  const auto it = blocks_by_name.find(UpperKey(block.name()));
  if (it != blocks_by_name.end() && it->second == &block) blocks_by_name.erase(it);
  block_of_list.erase(&block.entities());
}

void Drawing::Impl::ReindexHeader() {
  header_index.clear();
  if (!header) return;
  const auto& variables = B::variables(*header);
  for (std::size_t i = 0; i < variables.size(); ++i) {
    header_index.emplace(UpperKey(variables[i].name.value), i);
  }
}

void Drawing::Impl::RefreshVersion() {
  version_number = 1009;
  if (!header) return;
  const auto it = header_index.find("$ACADVER");
  if (it == header_index.end()) return;
  const auto& values = B::variables(*header)[it->second].values;
  if (values.empty()) return;
  const std::string_view text = TrimBlanks(values[0].value);
  if (text.size() < 3 || (text[0] != 'A' && text[0] != 'a') || (text[1] != 'C' && text[1] != 'c')) {
    return;
  }
  int number = 0;
  for (const char c : text.substr(2)) {
    if (c < '0' || c > '9') return;
    number = number * 10 + (c - '0');
    if (number > 100000) return;
  }
  version_number = number;
}

Section& Drawing::Impl::EnsureSection(SectionKind kind) {
  Section** slot = nullptr;
  switch (kind) {
    case SectionKind::kHeader:
      slot = &header;
      break;
    case SectionKind::kTables:
      slot = &tables;
      break;
    case SectionKind::kBlocks:
      slot = &blocks;
      break;
    case SectionKind::kEntities:
      slot = &entities;
      break;
    case SectionKind::kObjects:
      slot = &objects;
      break;
    default:
      throw std::invalid_argument("EnsureSection: not a section kind that is created");
  }
  if (*slot) return **slot;
  auto before = sections.begin();
  while (before != sections.end() && RankOf(before->kind()) <= RankOf(kind)) ++before;
  Section& section = NewSection(sections, before, kind, NameOf(kind));
  B::end(section) = Record(std::vector<Tag>{Tag{0, std::string(kEndSection)}});
  *slot = &section;
  return section;
}

bool Drawing::Impl::uses_handles() const {
  if (version_number >= 1012 || max_handle > 0) return true;
  if (!header) return false;
  const auto it = header_index.find("$HANDLING");
  if (it == header_index.end()) return false;
  const auto& values = B::variables(*header)[it->second].values;
  return !values.empty() && TrimBlanks(values[0].value) == "1";
}

std::string Drawing::Impl::NewHandle() {
  // Handles run from 1 to FFFFFFFFFFFFFFFF, and $HANDSEED names the next one: the last
  // handle given is FFFFFFFFFFFFFFFE, with the seed at FFFFFFFFFFFFFFFF, where it stops.
  constexpr std::uint64_t kNoneLeft = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t seed = max_handle == kNoneLeft ? kNoneLeft : max_handle + 1;
  if (header) {
    const auto it = header_index.find("$HANDSEED");
    if (it != header_index.end() && !B::variables(*header)[it->second].values.empty()) {
      seed = std::max(seed, ParseHandle(B::variables(*header)[it->second].values[0].value));
    }
  }
  if (seed == kNoneLeft) {
    throw HandlesExhausted(
        "no handle is left in the drawing for a new object: every handle up to "
        "FFFFFFFFFFFFFFFF ($HANDSEED) is given out, so nothing can be added to it");
  }
  max_handle = seed;
  Section& section = EnsureSection(SectionKind::kHeader);
  auto& variables = B::variables(section);
  const auto it = header_index.find("$HANDSEED");
  if (it == header_index.end()) {
    variables.push_back(HeaderVariable{Tag{9, "$HANDSEED"}, {Tag{5, FormatHandle(seed + 1)}}});
    header_index.emplace("$HANDSEED", variables.size() - 1);
  } else if (variables[it->second].values.empty()) {
    variables[it->second].values.push_back(Tag{5, FormatHandle(seed + 1)});
  } else {
    // A handle is hexadecimal text (code 5), whatever code the file gave the seed.
    variables[it->second].values[0].code = 5;
    variables[it->second].values[0].value = FormatHandle(seed + 1);
  }
  return FormatHandle(seed);
}

void Drawing::Impl::GiveHandle(Record& record) {
  if (!record.handle().empty()) return;
  record.Insert(1, Tag{record.handle_code(), NewHandle()});
}

void Drawing::Impl::GiveOwner(Record& record, std::string_view owner) {
  if (owner.empty() || !record.owner().empty()) return;
  record.Insert(OwnerPosition(record), Tag{330, std::string(owner)});
}

void Drawing::Impl::CompleteEntity(Entity& entity, std::string_view owner, bool with_handles) {
  const bool owners = version_number >= 1012;
  if (with_handles) GiveHandle(entity.record);
  if (owners) GiveOwner(entity.record, owner);
  const std::string_view type = entity.type();
  const bool ends_with_seqend =
      !entity.followers.empty() && entity.followers.back().type() == "SEQEND";
  bool needs_seqend = false;
  if (type == "POLYLINE") {
    needs_seqend = !ends_with_seqend;
  } else if (type == "INSERT") {
    const bool attributes = std::any_of(entity.followers.begin(), entity.followers.end(),
                                        [](const Record& r) { return r.type() == "ATTRIB"; });
    if (attributes) {
      needs_seqend = !ends_with_seqend;
      if (!entity.record.Replace(66, "1")) {
        entity.record.Set(66, "1", owners ? "AcDbBlockReference" : "");
      }
    }
  }
  if (needs_seqend) {
    std::vector<Tag> tags{Tag{0, "SEQEND"}};
    if (owners) tags.push_back(Tag{100, "AcDbEntity"});
    tags.push_back(Tag{8, std::string(entity.record.Value(8, "0"))});
    entity.followers.emplace_back(std::move(tags));
  }
  for (Record& follower : entity.followers) {
    if (with_handles) GiveHandle(follower);
    if (owners) GiveOwner(follower, entity.record.handle());
  }
}

// --- Table --------------------------------------------------------------------------------

Record* Table::Find(std::string_view entry_name) {
  const auto it = by_name_.find(UpperKey(entry_name));
  return it == by_name_.end() ? nullptr : &*it->second;
}

const Record* Table::Find(std::string_view entry_name) const {
  const auto it = by_name_.find(UpperKey(entry_name));
  return it == by_name_.end() ? nullptr : &*it->second;
}

// --- Drawing ------------------------------------------------------------------------------

Drawing::Drawing() : impl_(std::make_unique<Impl>()) {}
Drawing::Drawing(Drawing&&) noexcept = default;
Drawing& Drawing::operator=(Drawing&&) noexcept = default;
Drawing::~Drawing() = default;

const std::vector<Warning>& Drawing::warnings() const {
  return impl_->warnings;
}
const std::string& Drawing::source_name() const {
  return impl_->source_name;
}

std::string_view Drawing::version() const {
  return HeaderValue("$ACADVER", "AC1009");
}
int Drawing::version_number() const {
  return impl_->version_number;
}
std::string_view Drawing::code_page() const {
  return HeaderValue("$DWGCODEPAGE", "ANSI_1252");
}

const HeaderVariable* Drawing::FindHeaderVariable(std::string_view name) const {
  if (!impl_->header) return nullptr;
  const auto it = impl_->header_index.find(UpperKey(name));
  return it == impl_->header_index.end() ? nullptr : &B::variables(*impl_->header)[it->second];
}

std::string_view Drawing::HeaderValue(std::string_view name, std::string_view fallback) const {
  const HeaderVariable* variable = FindHeaderVariable(name);
  if (!variable || variable->values.empty()) return fallback;
  return variable->values[0].value;
}

void Drawing::SetHeaderVariable(std::string_view name, std::vector<Tag> values) {
  if (name.empty() || name[0] != '$') {
    throw std::invalid_argument("header variable names start with $: " + basic::Quoted(name));
  }
  Section& section = impl_->EnsureSection(SectionKind::kHeader);
  auto& variables = B::variables(section);
  const std::string key = UpperKey(name);
  const auto it = impl_->header_index.find(key);
  if (it == impl_->header_index.end()) {
    variables.push_back(HeaderVariable{Tag{9, std::string(name)}, std::move(values)});
    impl_->header_index.emplace(key, variables.size() - 1);
  } else {
    variables[it->second].values = std::move(values);
  }
  if (key == "$ACADVER") impl_->RefreshVersion();
}

void Drawing::SetHeaderValue(std::string_view name, int code, std::string value) {
  SetHeaderVariable(name, {Tag{code, std::move(value)}});
}

Table* Drawing::FindTable(std::string_view name) {
  const auto it = impl_->tables_by_name.find(UpperKey(name));
  return it == impl_->tables_by_name.end() ? nullptr : it->second;
}

const Table* Drawing::FindTable(std::string_view name) const {
  const auto it = impl_->tables_by_name.find(UpperKey(name));
  return it == impl_->tables_by_name.end() ? nullptr : it->second;
}

Record* Drawing::FindTableEntry(std::string_view table, std::string_view entry_name) {
  Table* found = FindTable(table);
  return found ? found->Find(entry_name) : nullptr;
}

Table& Drawing::EnsureTable(std::string_view name) {
  if (Table* table = FindTable(name)) return *table;
  Section& section = impl_->EnsureSection(SectionKind::kTables);
  Table& table = B::tables(section).emplace_back();
  std::vector<Tag> head{Tag{0, "TABLE"}, Tag{2, std::string(name)}};
  Record& head_record = B::head(table) = Record(std::move(head));
  if (impl_->uses_handles()) impl_->GiveHandle(head_record);
  if (has_owners()) {
    head_record.Append(Tag{330, "0"});
    head_record.Append(Tag{100, "AcDbSymbolTable"});
  }
  head_record.Append(Tag{70, "0"});
  B::end(table) = Record(std::vector<Tag>{Tag{0, "ENDTAB"}});
  impl_->tables_by_name.emplace(UpperKey(name), &table);
  impl_->RegisterHandle(head_record, Slot::OfTableHead(table));
  return table;
}

Record& Drawing::AddTableEntry(Table& table, Record entry) {
  if (entry.type().empty()) throw std::invalid_argument("AddTableEntry: an empty record");
  const std::string key = UpperKey(entry.Value(2));
  if (B::by_name(table).count(key) != 0) {
    throw std::invalid_argument("table " + std::string(table.name()) + " already holds " +
                                basic::Quoted(entry.Value(2)));
  }
  if (!entry.handle().empty()) {
    const std::uint64_t h = ParseHandle(entry.handle());
    if (h == 0 || impl_->by_handle.count(h) != 0) {
      throw std::invalid_argument("AddTableEntry: the handle " + std::string(entry.handle()) +
                                  " is not valid or in use");
    }
  }
  if (impl_->uses_handles()) impl_->GiveHandle(entry);
  if (has_owners()) impl_->GiveOwner(entry, table.head().handle());
  auto& items = B::items(B::entries(table));
  items.push_back(std::move(entry));
  const auto it = std::prev(items.end());
  B::by_name(table).emplace(key, it);
  impl_->RegisterHandle(*it, Slot::OfTableEntry(table, it));
  return *it;
}

Block* Drawing::FindBlock(std::string_view name) {
  const auto it = impl_->blocks_by_name.find(UpperKey(name));
  return it == impl_->blocks_by_name.end() ? nullptr : it->second;
}

const Block* Drawing::FindBlock(std::string_view name) const {
  const auto it = impl_->blocks_by_name.find(UpperKey(name));
  return it == impl_->blocks_by_name.end() ? nullptr : it->second;
}

std::vector<Block*> Drawing::Blocks() {
  std::vector<Block*> blocks;
  for (Section& section : impl_->sections) {
    if (section.kind() != SectionKind::kBlocks) continue;
    for (Block& block : B::blocks(section)) blocks.push_back(&block);
  }
  return blocks;
}

Block& Drawing::AddBlock(std::string_view name, const Point& base) {
  if (name.empty()) throw std::invalid_argument("AddBlock: a block needs a name");
  if (FindBlock(name)) {
    throw std::invalid_argument("the block " + basic::Quoted(name) + " is already defined");
  }
  const bool owners = has_owners();
  const bool handles = impl_->uses_handles();
  std::string record_handle;
  if (owners) {
    Table& records = EnsureTable("BLOCK_RECORD");
    if (!records.Find(name)) {
      Record entry("BLOCK_RECORD", {Tag{100, "AcDbSymbolTableRecord"},
                                    Tag{100, "AcDbBlockTableRecord"}, Tag{2, std::string(name)}});
      record_handle = std::string(AddTableEntry(records, std::move(entry)).handle());
    } else {
      record_handle = std::string(records.Find(name)->handle());
    }
  }
  Section& section = impl_->EnsureSection(SectionKind::kBlocks);
  auto& blocks = B::blocks(section);
  Block& block = blocks.emplace_back();
  const auto it = std::prev(blocks.end());
  std::vector<Tag> begin{Tag{0, "BLOCK"}};
  std::vector<Tag> end{Tag{0, "ENDBLK"}};
  if (handles) {
    begin.push_back(Tag{5, impl_->NewHandle()});
    end.push_back(Tag{5, impl_->NewHandle()});
  }
  if (owners) {
    begin.push_back(Tag{330, record_handle});
    begin.push_back(Tag{100, "AcDbEntity"});
    end.push_back(Tag{330, record_handle});
    end.push_back(Tag{100, "AcDbEntity"});
  }
  begin.push_back(Tag{8, "0"});
  end.push_back(Tag{8, "0"});
  if (owners) {
    begin.push_back(Tag{100, "AcDbBlockBegin"});
    end.push_back(Tag{100, "AcDbBlockEnd"});
  }
  begin.push_back(Tag{2, std::string(name)});
  begin.push_back(Tag{70, "0"});
  begin.push_back(Tag{10, FormatDouble(base.x)});
  begin.push_back(Tag{20, FormatDouble(base.y)});
  begin.push_back(Tag{30, FormatDouble(base.z)});
  begin.push_back(Tag{3, std::string(name)});
  begin.push_back(Tag{1, ""});
  B::begin(block) = Record(std::move(begin));
  B::end(block) = Record(std::move(end));
  impl_->blocks_by_name.emplace(UpperKey(name), &block);
  impl_->block_of_list.emplace(&block.entities(), &block);
  impl_->RegisterHandle(B::begin(block), Slot::OfBlockBegin(section, it));
  impl_->RegisterHandle(B::end(block), Slot::OfBlockEnd(block));
  return block;
}

EntityList& Drawing::entities() {
  return B::entities(impl_->EnsureSection(SectionKind::kEntities));
}

std::vector<Entity*> Drawing::ModelSpace() {
  std::vector<Entity*> found;
  if (!impl_->entities) return found;
  for (Entity& entity : B::items(B::entities(*impl_->entities))) {
    const std::optional<TagView> space = entity.record.Find(67);
    if (space && TrimBlanks(space->value) == "1") continue;
    found.push_back(&entity);
  }
  return found;
}

std::vector<const Entity*> Drawing::ModelSpace() const {
  std::vector<const Entity*> found;
  for (Entity* entity : const_cast<Drawing*>(this)->ModelSpace()) found.push_back(entity);
  return found;
}

std::string_view Drawing::ModelSpaceOwner() const {
  if (!has_owners()) return {};
  const Table* records = FindTable("BLOCK_RECORD");
  const Record* model = records ? records->Find("*Model_Space") : nullptr;
  return model ? model->handle() : std::string_view();
}

Entity& Drawing::AppendEntity(EntityList& list, Entity entity) {
  if (entity.type().empty()) throw std::invalid_argument("AppendEntity: an empty record");
  // Handles the caller gave must be valid and free; checked before anything changes.
  std::vector<std::uint64_t> given;
  auto check = [&](const Record& record) {
    if (record.handle().empty()) return;
    const std::uint64_t h = ParseHandle(record.handle());
    if (h == 0 || impl_->by_handle.count(h) != 0 ||
        std::find(given.begin(), given.end(), h) != given.end()) {
      throw std::invalid_argument("AppendEntity: the handle " + std::string(record.handle()) +
                                  " is not valid or in use");
    }
    given.push_back(h);
  };
  check(entity.record);
  for (const Record& follower : entity.followers) check(follower);

  Block* block = nullptr;
  if (const auto it = impl_->block_of_list.find(&list); it != impl_->block_of_list.end()) {
    block = it->second;
  } else if (!impl_->entities || &list != &B::entities(*impl_->entities)) {
    throw std::invalid_argument("AppendEntity: the list is not one of this drawing");
  }
  std::string owner;
  if (block) {
    owner = std::string(block->begin_record().owner());
  } else {
    const std::optional<TagView> space = entity.record.Find(67);
    if (space && TrimBlanks(space->value) == "1") {
      const Table* records = FindTable("BLOCK_RECORD");
      const Record* paper = records ? records->Find("*Paper_Space") : nullptr;
      if (paper) owner = std::string(paper->handle());
    } else {
      owner = std::string(ModelSpaceOwner());
    }
  }
  impl_->CompleteEntity(entity, owner, impl_->uses_handles());
  auto& items = B::items(list);
  items.push_back(std::move(entity));
  const auto it = std::prev(items.end());
  impl_->RegisterHandle(it->record, Slot::OfEntity(list, it));
  for (std::size_t i = 0; i < it->followers.size(); ++i) {
    impl_->RegisterHandle(it->followers[i], Slot::OfFollower(list, it, i));
  }
  return *it;
}

std::size_t Drawing::EraseEntities(EntityList& list,
                                   const std::function<bool(const Entity&)>& erase) {
  auto& items = B::items(list);
  std::size_t erased = 0;
  for (auto it = items.begin(); it != items.end();) {
    if (erase(*it)) {
      impl_->UnregisterEntity(*it);
      it = items.erase(it);
      ++erased;
    } else {
      ++it;
    }
  }
  return erased;
}

RecordList* Drawing::objects() {
  return impl_->objects ? &B::records(*impl_->objects) : nullptr;
}

Record& Drawing::AppendObject(Record object) {
  if (object.type().empty()) throw std::invalid_argument("AppendObject: an empty record");
  if (!object.handle().empty()) {
    const std::uint64_t h = ParseHandle(object.handle());
    if (h == 0 || impl_->by_handle.count(h) != 0) {
      throw std::invalid_argument("AppendObject: the handle " + std::string(object.handle()) +
                                  " is not valid or in use");
    }
  }
  Section& section = impl_->EnsureSection(SectionKind::kObjects);
  if (impl_->uses_handles()) impl_->GiveHandle(object);
  auto& items = B::items(B::records(section));
  items.push_back(std::move(object));
  const auto it = std::prev(items.end());
  impl_->RegisterHandle(*it, Slot::OfObject(B::records(section), it));
  return *it;
}

Record* Drawing::FindByHandle(std::string_view handle) {
  const auto it = impl_->by_handle.find(ParseHandle(handle));
  return it == impl_->by_handle.end() ? nullptr : it->second.record();
}

const Record* Drawing::FindByHandle(std::string_view handle) const {
  const auto it = impl_->by_handle.find(ParseHandle(handle));
  return it == impl_->by_handle.end() ? nullptr : it->second.record();
}

Location Drawing::Locate(std::string_view handle) {
  const auto it = impl_->by_handle.find(ParseHandle(handle));
  return it == impl_->by_handle.end() ? Location{} : impl_->LocationOf(it->second);
}

bool Drawing::Erase(std::string_view handle) {
  const auto found = impl_->by_handle.find(ParseHandle(handle));
  if (found == impl_->by_handle.end()) return false;
  const Slot slot = found->second;
  switch (slot.kind) {
    case RecordKind::kEntity:
      impl_->UnregisterEntity(*slot.entity_it());
      B::items(*static_cast<EntityList*>(slot.owner)).erase(slot.entity_it());
      return true;
    case RecordKind::kTableEntry: {
      Table& table = *static_cast<Table*>(slot.owner);
      const auto by_name = B::by_name(table).find(UpperKey(slot.record_it()->Value(2)));
      if (by_name != B::by_name(table).end() && by_name->second == slot.record_it()) {
        B::by_name(table).erase(by_name);
      }
      impl_->Unregister(*slot.record_it());
      B::items(B::entries(table)).erase(slot.record_it());
      return true;
    }
    case RecordKind::kObject:
      impl_->Unregister(*slot.record_it());
      B::items(*static_cast<RecordList*>(slot.owner)).erase(slot.record_it());
      return true;
    case RecordKind::kBlockBegin:
      impl_->UnregisterBlock(*slot.block_it());
      B::blocks(*static_cast<Section*>(slot.owner)).erase(slot.block_it());
      return true;
    default:
      throw std::invalid_argument("the record with handle " + std::string(handle) +
                                  " is part of another one and cannot be erased alone");
  }
}

std::string Drawing::NewHandle() {
  return impl_->NewHandle();
}

const std::vector<Tag>& Drawing::preamble() const {
  return impl_->preamble;
}
const std::list<Section>& Drawing::sections() const {
  return impl_->sections;
}
const Record& Drawing::eof_record() const {
  return impl_->eof;
}

}  // namespace cad::dxf
