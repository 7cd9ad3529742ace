// Reading a file into the structure of Drawing: records, sections, tables, blocks, entities
// with their followers; then the handle index, with the repairs that need it.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

#include "basic/text.h"
#include "cad/dxf/drawing.h"
#include "cad/dxf/drawing_impl.h"
#include "cad/dxf/errors.h"
#include "cad/dxf/reader.h"
#include "host/atomic_file.h"

namespace cad::dxf {
namespace {

using B = DrawingBuilder;

// Warnings of one kind beyond this many are counted, not listed.
constexpr std::size_t kWarningsPerKind = 20;

// Each kind has its own count in warn_counts_ and so its own limit of kWarningsPerKind. The map is
// ordered by this enum, so the order here is also the order of the closing "... and N more" lines
// that Run adds.
enum class WarnKind {
  kStructure,
  kFollowers,
  kCount,
  kHandle,
  kOwner,
  kDuplicateName,
  kText,
  kCoordinates,
};

bool Is(const Record& record, std::string_view type) {
  return record.type() == type;
}

// The match is exact and case-sensitive. A name not in the list is no error: the section becomes
// kOther and its records are kept as they come, through ReadRecords.
SectionKind KindOfName(std::string_view name) {
  if (name == "HEADER") return SectionKind::kHeader;
  if (name == "CLASSES") return SectionKind::kClasses;
  if (name == "TABLES") return SectionKind::kTables;
  if (name == "BLOCKS") return SectionKind::kBlocks;
  if (name == "ENTITIES") return SectionKind::kEntities;
  if (name == "OBJECTS") return SectionKind::kObjects;
  return SectionKind::kOther;
}

// A recursive descent over records with one record of look-back: each Read method takes records
// from NextRecord and hands back, through PushBack, the one that belongs to its caller. The result
// is written straight into the Impl given, which must outlive the parser.
class Parser {
 public:
  // reader_ is declared before source_ and therefore initialised first, so it gets the name before
  // source is moved from. Swapping the two members would hand the reader an empty name.
  Parser(std::string_view data, std::string source, Drawing::Impl& impl, ReadOptions options)
      : reader_(data, source), source_(std::move(source)), d_(impl), options_(options) {
    reader_.StopAtCut();
  }

  void Run();
  bool ended_early() const { return ended_early_; }  // without (0, EOF), read with repairs
  // Called now and then with how far the data has been read: what lies before is not
  // looked at again, and its memory may go.
  void set_release(std::function<void(std::size_t)> release) { release_ = std::move(release); }

 private:
  std::optional<Record> NextRecord();
  // There is room for one record only. A second call without a NextRecord between them would
  // overwrite the first and lose it, so callers push back only what they have just taken.
  void PushBack(Record record) { pushed_ = std::move(record); }
  [[noreturn]] void Fail(std::uint32_t line, const std::string& reason) const {
    throw ParseError(source_, line, reason, reader_.binary());
  }
  void Warn(WarnKind kind, std::uint32_t line, std::string message, bool repaired = true);
  std::string Where(const Record& record) const;

  void ReadSection(Record head);
  void ReadHeader(Section& section);
  void ReadTables(Section& section);
  void ReadBlocks(Section& section);
  void ReadEntities(EntityList& list, std::string_view context);
  void ReadRecords(RecordList& list);
  Entity ReadEntity(Record first);
  void FixCounts(Record& record);
  void ApplyCodePage();
  void Index();
  // Ends a list of records: true for ENDSEC, or for a record that cannot belong to the
  // current section (SECTION, EOF), which then is put back and the section closed.
  bool AtSectionEnd(Section& section, Record& record);
  void ExpectSectionEnd(Section& section);
  // The file ends inside the section: refused, or (repairing) noted.
  void EndsInside(const Section& section);

  TagReader reader_;
  std::string source_;
  Drawing::Impl& d_;
  std::optional<Record> pushed_;
  Tag lookahead_;  // the (0, TYPE) tag of the next record, read already
  // Serves only to reserve by_handle in Index. Records without a handle count too, so it is an
  // estimate of the size, not a number of handles.
  std::size_t records_read_ = 0;
  std::vector<Tag> scratch_;
  // Views of the tags in scratch_, set anew for each record. They hold only until NextRecord
  // writes into scratch_ again.
  std::vector<TagView> views_;
  bool have_lookahead_ = false;
  bool code_page_set_ = false;
  std::map<WarnKind, std::size_t> warn_counts_;
  ReadOptions options_;
  bool last_record_cut_ = false;  // the record NextRecord gave last ended with the data
  bool ended_early_ = false;
  std::function<void(std::size_t)> release_;
  std::size_t released_ = 0;
};

void Parser::EndsInside(const Section& section) {
  if (!options_.repair) {
    throw IncompleteFile(source_, reader_.EndPosition(),
                         "mitten im Abschnitt " + std::string(section.name()), reader_.binary());
  }
  Warn(WarnKind::kStructure, 0,
       "the file ends inside the " + std::string(section.name()) + " section");
}

// The count goes on past the limit, which is how Run knows what to sum up: of 25 warnings of a
// kind, 20 are listed and the closing line says 5 more. Pass repaired as false where the data is
// left as it was found.
void Parser::Warn(WarnKind kind, std::uint32_t line, std::string message, bool repaired) {
  const std::size_t n = ++warn_counts_[kind];
  if (n <= kWarningsPerKind) d_.warnings.push_back(Warning{line, std::move(message), repaired});
}

std::string Parser::Where(const Record& record) const {
  std::string text(record.type());
  if (!record.handle().empty()) {
    text += " ";
    text += record.handle();
  }
  text += reader_.binary() ? " at byte " : " at line ";
  text += std::to_string(record.line());
  return text;
}

// A record runs from its (0, TYPE) tag to the next tag with code 0. That next tag has to be read
// to find the end, so it is kept in lookahead_ and opens the record of the following call. Nothing
// is returned when the data is used up, or when the last record is left out in repair; callers
// treat both as the end of the data.
std::optional<Record> Parser::NextRecord() {
  constexpr std::size_t kReleaseStep = std::size_t{4} << 20;
  // Memory is released in steps of at least 4 MiB (4 << 20 bytes), so that the callback does not
  // run for every record.
  if (release_ && reader_.position() >= released_ + kReleaseStep) {
    released_ = reader_.position();
    release_(released_);
  }
  // A pushed record comes back before anything new is read. lookahead_ and last_record_cut_ stay
  // untouched, so the flag still describes the record read last from the data.
  if (pushed_) {
    std::optional<Record> record = std::move(pushed_);
    pushed_.reset();
    return record;
  }
  // Tags are gathered in a buffer that lives on, then moved into a vector of their number.
  std::vector<Tag>& scratch = scratch_;
  std::size_t n = 0;
  // Gives the slot for the tag after the n taken so far and grows the buffer only when it is full.
  // Growing may move the tags, so a reference from here must not be used after the next call.
  auto slot = [&]() -> Tag& {
    if (n == scratch.size()) scratch.emplace_back();
    return scratch[n];
  };
  if (have_lookahead_) {
    // Swapping instead of moving leaves the old string of the slot in lookahead_, so both keep
    // their storage for later tags.
    std::swap(slot(), lookahead_);
    have_lookahead_ = false;
  } else if (!reader_.Next(slot())) {
    return std::nullopt;
  }
  ++n;
  bool data_ended = false;
  while (true) {
    Tag& tag = slot();
    if (!reader_.Next(tag)) {
      data_ended = true;
      break;
    }
    // n is not raised here: the slot that held this tag now has the old content of lookahead_,
    // which is not part of the record.
    if (tag.code == 0) {
      std::swap(lookahead_, tag);
      have_lookahead_ = true;
      break;
    }
    ++n;
  }
  ++records_read_;
  views_.assign(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(n));
  Record record = Record::FromViews(views_.data(), views_.size());
  const bool out_of_order = CoordinatesOutOfOrder(views_.data(), views_.size());
  // The last record of a file that does not end with (0, EOF) may be cut anywhere. Repairing,
  // it is left out, unless it is the HEADER, whose last variable ReadHeader leaves out.
  last_record_cut_ = data_ended && record.type() != kEof && record.type() != kEndSection;
  if (last_record_cut_ && options_.repair &&
      !(record.type() == kSection && record.Value(2) == "HEADER")) {
    Warn(WarnKind::kStructure, record.line(),
         "the file ends inside " + Where(record) + ", which may be cut short; it is left out");
    return std::nullopt;
  }
  // SECTION is left alone because the head of the HEADER section still carries all header
  // variables as its own tags; ordering its coordinates would mix points of different variables.
  if (out_of_order && record.type() != kSection && NormalizeCoordinateOrder(record)) {
    Warn(WarnKind::kCoordinates, record.line(),
         Where(record) + ": coordinates are not in x, y, z order; they are put in order");
  }
  return record;
}

// Acts once, however often it is called. Each section asks for it before reading its content, and
// ReadHeader asks only after the variables are indexed, since both the version and $DWGCODEPAGE
// come from them. Up to that point text is held undecoded, so an earlier version must have its
// preamble, section heads and variables converted here.
void Parser::ApplyCodePage() {
  if (code_page_set_) return;
  code_page_set_ = true;
  d_.RefreshVersion();
  // From this version on the text is UTF-8 and $DWGCODEPAGE is not consulted. The tags read so far
  // are not rewritten; the decoding below is for earlier versions only.
  if (d_.version_number >= 1021) {
    reader_.set_code_page(CodePage::Utf8());
    return;
  }
  std::string name = "ANSI_1252";
  if (d_.header) {
    auto it = d_.header_index.find("$DWGCODEPAGE");
    if (it != d_.header_index.end() && !B::variables(*d_.header)[it->second].values.empty()) {
      name = B::variables(*d_.header)[it->second].values[0].value;
    }
  }
  const CodePage page = CodePage::ForName(name);
  if (!page.known()) {
    Warn(WarnKind::kText, 0,
         "unknown code page " + basic::Quoted(name) + "; text is read as ANSI_1252");
  }
  reader_.set_code_page(page);
  // What was read before the code page was known: the preamble and the header.
  auto decode = [&](Tag& tag) {
    // Tags whose code stands for a number hold no text, so they are passed over.
    if (!IsNumericType(TypeOfCode(tag.code))) tag.value = page.Decode(tag.value);
  };
  for (Tag& tag : d_.preamble) decode(tag);
  // The heads of the sections read so far: the header's, and that of the section whose
  // start asks for the code page (a file without a HEADER).
  for (Section& section : d_.sections) {
    std::vector<Tag> tags = B::head(section).ToTags();
    for (Tag& tag : tags) decode(tag);
    B::head(section).Assign(tags);
  }
  // Reading a section's head reads the (0, TYPE) tag of the record after it as well.
  if (have_lookahead_) decode(lookahead_);
  // ReadHeader has moved the variables out of the section's head before this runs, so the loop
  // over the heads above did not reach them and each tag is decoded just once.
  if (d_.header) {
    for (HeaderVariable& variable : B::variables(*d_.header)) {
      decode(variable.name);
      for (Tag& tag : variable.values) decode(tag);
    }
  }
}

// Leading comments go to the preamble, then sections are read until (0, EOF) or the end of the
// data. Only after that come the checks for a whole file and Index, which needs all sections in
// place to tell which handles are taken.
void Parser::Run() {
  // Tags before the first record: comments.
  Tag tag;
  while (reader_.Next(tag)) {
    // The first code 0 belongs to a record already, so it is handed to NextRecord as its
    // lookahead.
    if (tag.code == 0) {
      lookahead_ = std::move(tag);
      have_lookahead_ = true;
      break;
    }
    if (tag.code != 999) {
      Fail(tag.line, "expected (0, SECTION) at the start of the file, found group code " +
                         std::to_string(tag.code));
    }
    d_.preamble.push_back(std::move(tag));
  }
  bool eof_seen = false;
  while (std::optional<Record> record = NextRecord()) {
    if (Is(*record, kEof)) {
      d_.eof = std::move(*record);
      eof_seen = true;
      break;
    }
    if (Is(*record, kEndSection)) {
      Fail(record->line(), "(0, ENDSEC) closes no section: the section before is closed already");
    }
    if (!Is(*record, kSection)) {
      Fail(record->line(),
           "expected (0, SECTION) or (0, EOF), found (0, " + std::string(record->type()) + ")");
    }
    ReadSection(std::move(*record));
  }
  ApplyCodePage();  // a file without a HEADER
  // A file with nothing but (0, EOF) is refused here as well. In repair the parser returns with no
  // sections, and ParseBytes puts a new empty drawing in its place.
  if (d_.sections.empty() && !options_.repair) {
    throw IncompleteFile(source_, 0, "enthält keine Zeichnung", reader_.binary());
  }
  if (!eof_seen && !options_.repair) {
    throw IncompleteFile(source_, reader_.EndPosition(), "ohne das Dateiende (0, EOF)",
                         reader_.binary());
  }
  ended_early_ = !eof_seen;
  if (!eof_seen) Warn(WarnKind::kStructure, 0, "the file ends without (0, EOF); it is added");
  if (reader_.trailing_data()) {
    Warn(WarnKind::kStructure, d_.eof.line(), "data after (0, EOF) is ignored", false);
  }
  if (reader_.decode_lossy()) {
    Warn(WarnKind::kText, 0,
         "some text is not valid in the file's code page; it is read as U+FFFD");
  }
  d_.crlf = reader_.crlf();
  Index();
  // Has to come after Index, which gives warnings of its own about handles and owners that must be
  // part of the counts.
  for (const auto& [kind, count] : warn_counts_) {
    if (count > kWarningsPerKind) {
      d_.warnings.push_back(Warning{
          0,
          "... and " + std::to_string(count - kWarningsPerKind) + " more warnings of the same kind",
          kind == WarnKind::kOwner ? false : true});
    }
  }
}

// When this returns true the record has been moved from: into the section's end for ENDSEC, or
// back to the parser for SECTION and EOF, in which case the end stays empty for ReadSection to
// fill. When it returns false the record is untouched and the caller decides what to do with it.
bool Parser::AtSectionEnd(Section& section, Record& record) {
  if (Is(record, kEndSection)) {
    B::end(section) = std::move(record);
    return true;
  }
  if (Is(record, kSection) || Is(record, kEof)) {
    Warn(WarnKind::kStructure, record.line(),
         "section " + std::string(section.name()) + " has no (0, ENDSEC) before " +
             std::string(record.type()) + "; it is added");
    PushBack(std::move(record));
    return true;
  }
  return false;
}

// For ENTITIES, where ReadEntities pushes back the record that stopped it. That may also be a
// BLOCK or ENDBLK, which ends a list inside a block but is an error here.
void Parser::ExpectSectionEnd(Section& section) {
  std::optional<Record> record = NextRecord();
  if (!record) {
    EndsInside(section);
    return;
  }
  if (!AtSectionEnd(section, *record)) {
    Fail(record->line(), "(0, " + std::string(record->type()) + ") cannot stand in the " +
                             std::string(section.name()) + " section");
  }
}

// The head record holds (0, SECTION) and its name at index 1. The section is added to the drawing
// first and then filled in place. The first section of a kind is the one the drawing points to; a
// later one of the same kind is still read and kept in d_.sections.
void Parser::ReadSection(Record head) {
  const std::optional<TagView> name_tag =
      head.size() > 1 ? std::optional<TagView>(head.tags()[1]) : std::nullopt;
  if (!name_tag || name_tag->code != 2) {
    Fail(head.line(), "(0, SECTION) must be followed by its name (group code 2)");
  }
  const SectionKind kind = KindOfName(name_tag->value);
  Section& section =
      NewSection(d_.sections, d_.sections.end(), kind, std::string_view(name_tag->value));
  // name_tag is a view into head, so the move has to wait until the kind and the section's name
  // are taken from it. It must also come before ApplyCodePage, which decodes the heads of the
  // sections in the drawing.
  B::head(section) = std::move(head);
  switch (kind) {
    case SectionKind::kHeader:
      ReadHeader(section);
      break;
    case SectionKind::kTables:
      if (!d_.tables) d_.tables = &section;
      ApplyCodePage();
      ReadTables(section);
      break;
    case SectionKind::kBlocks:
      if (!d_.blocks) d_.blocks = &section;
      ApplyCodePage();
      ReadBlocks(section);
      break;
    case SectionKind::kEntities:
      if (!d_.entities) d_.entities = &section;
      ApplyCodePage();
      ReadEntities(B::entities(section), "ENTITIES");
      ExpectSectionEnd(section);
      break;
    case SectionKind::kObjects:
      if (!d_.objects) d_.objects = &section;
      ApplyCodePage();
      ReadRecords(B::records(section));
      break;
    case SectionKind::kClasses:
    case SectionKind::kOther:
      ApplyCodePage();
      ReadRecords(B::records(section));
      break;
  }
  // An empty type means that no ENDSEC was stored: either another SECTION or EOF stood in its
  // place, or the data ended while repairing.
  if (Is(B::end(section), "")) B::end(section) = Record(std::vector<Tag>{Tag{0, "ENDSEC"}});
  // A section without ENDSEC got it above; its tags carry no line.
}

// Header variables have no code 0 among their tags, so NextRecord delivers the whole section as
// one record. It is cut at each code 9: from (0, SECTION) (2, HEADER) (9, $ACADVER) (1, AC1015),
// first_variable is 2, the head keeps two tags and $ACADVER gets one value.
void Parser::ReadHeader(Section& section) {
  std::vector<Tag> tags = B::head(section).ToTags();
  std::size_t first_variable = tags.size();
  // The search starts behind the type and the section name. Tags that stand between the name and
  // the first code 9 stay in the head; without any code 9 the section has no variables.
  for (std::size_t i = 2; i < tags.size(); ++i) {
    if (tags[i].code == 9) {
      first_variable = i;
      break;
    }
  }
  auto& variables = B::variables(section);
  for (std::size_t i = first_variable; i < tags.size(); ++i) {
    if (tags[i].code == 9) {
      variables.push_back(HeaderVariable{std::move(tags[i]), {}});
    } else {
      // back() is there to be used, since the loop starts at a tag with code 9 and so adds a
      // variable before it meets a value.
      variables.back().values.push_back(std::move(tags[i]));
    }
  }
  tags.resize(first_variable);
  B::head(section).Assign(tags);
  if (!d_.header) {
    d_.header = &section;
    d_.ReindexHeader();
    for (std::size_t i = 0; i < variables.size(); ++i) {
      const auto it = d_.header_index.find(UpperKey(variables[i].name.value));
      // The index holds one position per name, so each variable at another position under the same
      // name is a duplicate. All of them stay in the list.
      if (it != d_.header_index.end() && it->second != i) {
        Warn(WarnKind::kDuplicateName, variables[i].name.line,
             "header variable " + variables[i].name.value + " appears more than once", false);
      }
    }
  }
  ApplyCodePage();
  if (last_record_cut_ && options_.repair && !variables.empty()) {
    Warn(WarnKind::kStructure, variables.back().name.line,
         "the file ends inside the header variable " + variables.back().name.value +
             ", which may be cut short; it is left out");
    // The variable removed may be the one the index points to, and it may be the one the version
    // came from. Both are therefore worked out again.
    variables.pop_back();
    if (d_.header == &section) {
      d_.ReindexHeader();
      d_.RefreshVersion();
    }
  }
  std::optional<Record> record = NextRecord();
  if (!record) {
    EndsInside(section);
    return;
  }
  if (!AtSectionEnd(section, *record)) {
    Fail(record->line(), "expected (0, ENDSEC) after the header variables, found (0, " +
                             std::string(record->type()) + ")");
  }
  // Some writers go on with header variables after (0, ENDSEC) and end the section a second
  // time; the variables are kept in the header, the first (0, ENDSEC) goes.
  std::vector<Tag> end = B::end(section).ToTags();
  // Late variables have no code 0 either, so NextRecord has put them into the ENDSEC record behind
  // its first tag. If the section ended without ENDSEC the end record is still empty, and nothing
  // is found.
  const auto late =
      std::find_if(end.begin(), end.end(), [](const Tag& tag) { return tag.code == 9; });
  if (late == end.end()) return;
  Warn(WarnKind::kStructure, late->line,
       "header variables follow the (0, ENDSEC) of the HEADER section; they are kept in the "
       "header");
  for (auto it = late; it != end.end(); ++it) {
    if (it->code == 9) {
      variables.push_back(HeaderVariable{std::move(*it), {}});
      // The index is of the first HEADER section only; a second one is kept as it is.
      if (d_.header == &section) {
        // emplace does not replace: if the name was in the header already, the index goes on
        // pointing to the earlier variable.
        d_.header_index.emplace(UpperKey(variables.back().name.value), variables.size() - 1);
      }
    } else {
      variables.back().values.push_back(std::move(*it));
    }
  }
  end.erase(late, end.end());
  B::end(section).Assign(end);
  // The second ENDSEC replaces the first, whose late tags were just taken off. It may be missing:
  // any other record goes back and is read as what follows the section.
  record = NextRecord();
  if (record && Is(*record, kEndSection)) {
    B::end(section) = std::move(*record);
  } else if (record) {
    PushBack(std::move(*record));
  }
}

// The inner loop leaves in record whatever follows the table, either the record after ENDTAB or
// the one that showed ENDTAB to be missing. The outer loop checks it next, so nothing has to be
// pushed back between tables.
void Parser::ReadTables(Section& section) {
  std::optional<Record> record = NextRecord();
  while (record) {
    if (AtSectionEnd(section, *record)) return;
    if (!Is(*record, "TABLE")) {
      Fail(record->line(), "expected (0, TABLE) or (0, ENDSEC) in the TABLES section, found (0, " +
                               std::string(record->type()) + ")");
    }
    Table& table = B::tables(section).emplace_back();
    B::head(table) = std::move(*record);
    const std::string key = UpperKey(table.name());
    // The first table of a name is the one found by that name; a later one is kept in the section
    // only. The map stores the table's address, so the container must not move its tables when it
    // grows.
    if (!d_.tables_by_name.emplace(key, &table).second) {
      Warn(WarnKind::kDuplicateName, table.head().line(),
           "table " + std::string(table.name()) + " appears more than once", false);
    }
    auto& entries = B::items(B::entries(table));
    bool closed = false;
    while ((record = NextRecord())) {
      if (Is(*record, "ENDTAB")) {
        B::end(table) = std::move(*record);
        closed = true;
        record = NextRecord();
        break;
      }
      // These types cannot be table entries. Stopping here keeps a table without ENDTAB from
      // taking in the next table or the end of the section.
      if (Is(*record, "TABLE") || Is(*record, kEndSection) || Is(*record, kSection) ||
          Is(*record, kEof)) {
        break;
      }
      entries.push_back(std::move(*record));
      const std::string name = UpperKey(entries.back().Value(2));
      // The map holds an iterator to the entry, so entries must stay where they are as the list
      // grows. Of several entries with one name, the first is found by name and the others are
      // only listed.
      if (!B::by_name(table).emplace(name, std::prev(entries.end())).second) {
        Warn(WarnKind::kDuplicateName, entries.back().line(),
             "table " + std::string(table.name()) + " holds the name " +
                 basic::Quoted(entries.back().Value(2)) + " more than once",
             false);
      }
    }
    if (!closed) {
      Warn(WarnKind::kStructure, table.head().line(),
           "table " + std::string(table.name()) + " has no (0, ENDTAB); it is added");
      B::end(table) = Record(std::vector<Tag>{Tag{0, "ENDTAB"}});
    }
  }
  EndsInside(section);
}

// For each BLOCK, ReadEntities collects the content and stops at a record that is no entity. Only
// an ENDBLK is consumed as the block's end; a BLOCK, ENDSEC, SECTION or EOF goes back to this
// loop, and the block gets an end made here.
void Parser::ReadBlocks(Section& section) {
  while (std::optional<Record> record = NextRecord()) {
    if (AtSectionEnd(section, *record)) return;
    if (!Is(*record, "BLOCK")) {
      Fail(record->line(), "expected (0, BLOCK) or (0, ENDSEC) in the BLOCKS section, found (0, " +
                               std::string(record->type()) + ")");
    }
    Block& block = B::blocks(section).emplace_back();
    B::begin(block) = std::move(*record);
    // Leads from an entity list back to its block, by the address of the list. The block therefore
    // has to stay at its address from here on.
    d_.block_of_list.emplace(&block.entities(), &block);
    if (!d_.blocks_by_name.emplace(UpperKey(block.name()), &block).second) {
      Warn(WarnKind::kDuplicateName, block.begin_record().line(),
           "block " + basic::Quoted(block.name()) + " is defined more than once", false);
    }
    ReadEntities(B::entities(block), "a block");
    std::optional<Record> end = NextRecord();
    if (end && Is(*end, "ENDBLK")) {
      B::end(block) = std::move(*end);
      continue;
    }
    Warn(WarnKind::kStructure, block.begin_record().line(),
         "block " + basic::Quoted(block.name()) + " has no (0, ENDBLK); it is added");
    // As a new block's end: from R13 on with the owner and the subclass markers.
    std::vector<Tag> tags{Tag{0, "ENDBLK"}};
    const bool markers = d_.version_number >= 1012;
    if (markers && !block.begin_record().owner().empty()) {
      tags.push_back(Tag{330, std::string(block.begin_record().owner())});
    }
    if (markers) tags.push_back(Tag{100, "AcDbEntity"});
    // The end goes on the layer of its BLOCK record, or on layer "0" if that names none.
    tags.push_back(Tag{8, std::string(block.begin_record().Value(8, "0"))});
    if (markers) tags.push_back(Tag{100, "AcDbBlockEnd"});
    B::end(block) = Record(std::move(tags));
    if (end) PushBack(std::move(*end));
  }
  EndsInside(section);
}

// Also returns when the data ends, without a word about it: the caller's next NextRecord finds
// nothing either, and the caller reports it. BLOCK stops the list too, so that a block without
// ENDBLK does not swallow the one after it.
void Parser::ReadEntities(EntityList& list, std::string_view context) {
  auto& items = B::items(list);
  while (std::optional<Record> record = NextRecord()) {
    const std::string_view type = record->type();
    if (type == kEndSection || type == kSection || type == kEof || type == "ENDBLK" ||
        type == "BLOCK") {
      PushBack(std::move(*record));
      return;
    }
    if (type == "TABLE" || type == "ENDTAB") {
      Fail(record->line(),
           "(0, " + std::string(type) + ") cannot stand in " + std::string(context));
    }
    items.push_back(ReadEntity(std::move(*record)));
  }
}

// Turns one record, and the records that belong to it, into an entity. POLYLINE takes VERTEX
// records and INSERT takes ATTRIB records; the SEQEND that closes them is stored as the last
// follower. Every other type is an entity without followers.
Entity Parser::ReadEntity(Record first) {
  Entity entity{std::move(first), {}};
  FixCounts(entity.record);
  const std::string_view type = entity.type();
  auto seqend = [&] {
    std::vector<Tag> tags{Tag{0, "SEQEND"}};
    if (d_.version_number >= 1012) tags.push_back(Tag{100, "AcDbEntity"});
    tags.push_back(Tag{8, std::string(entity.record.Value(8, "0"))});
    return Record(std::move(tags));
  };
  // Leaves by return only after a real SEQEND. Meeting a foreign record, which goes back, or the
  // end of the data leads to the warning and a SEQEND made here, so the followers end with one in
  // either case.
  auto take_followers = [&](std::string_view follower) {
    while (std::optional<Record> next = NextRecord()) {
      if (Is(*next, follower)) {
        entity.followers.push_back(std::move(*next));
        continue;
      }
      if (Is(*next, "SEQEND")) {
        entity.followers.push_back(std::move(*next));
        return;
      }
      PushBack(std::move(*next));
      break;
    }
    Warn(WarnKind::kFollowers, entity.record.line(),
         Where(entity.record) + " has no (0, SEQEND) after its " + std::string(follower) +
             " records; it is added");
    entity.followers.push_back(seqend());
  };
  if (type == "POLYLINE") {
    take_followers("VERTEX");
  } else if (type == "INSERT") {
    // A look at the next record only. It is pushed back before anything is decided, so that
    // take_followers or the branch below reads it again.
    std::optional<Record> next = NextRecord();
    const bool attributes = next && Is(*next, "ATTRIB");
    const bool flagged = entity.record.GetInt(66, 0) == 1;
    if (next) PushBack(std::move(*next));
    if (attributes) {
      if (!flagged) {
        Warn(WarnKind::kFollowers, entity.record.line(),
             Where(entity.record) + " is followed by ATTRIB records without 66 = 1; it is set");
        entity.record.Set(66, "1");
      }
      take_followers("ATTRIB");
    } else if (flagged) {
      // With 66 = 1 and no ATTRIB, a SEQEND directly behind the INSERT is an empty but closed
      // list: it is kept and the flag stays. Without a SEQEND the flag is what gives way.
      std::optional<Record> after = NextRecord();
      if (after && Is(*after, "SEQEND")) {
        entity.followers.push_back(std::move(*after));
      } else {
        if (after) PushBack(std::move(*after));
        Warn(
            WarnKind::kFollowers, entity.record.line(),
            Where(entity.record) + " says attributes follow (66 = 1), but none do; 66 is set to 0");
        entity.record.Replace(66, "0");
      }
    }
  } else if (type == "VERTEX" || type == "ATTRIB" || type == "SEQEND") {
    Warn(WarnKind::kFollowers, entity.record.line(),
         Where(entity.record) + " follows no entity it could belong to; it is kept as it is",
         false);
  }
  return entity;
}

// Each fix names a code of the record and the number actually counted. If code 90 says 5 and the
// count is 4, 90 becomes 4. The message must be built before Replace, since tag is a view of the
// value being replaced.
void Parser::FixCounts(Record& record) {
  for (const CountFix& fix : CountsOf(record)) {
    const TagView tag = *record.Find(fix.code);
    Warn(WarnKind::kCount, tag.line,
         Where(record) + ": group code " + std::to_string(fix.code) + " says " +
             std::string(tag.value) + ", but " + std::to_string(fix.count) +
             " follow; it is set to " + std::to_string(fix.count));
    record.Replace(fix.code, std::to_string(fix.count));
  }
}

// Takes records of any type up to the end of the section. The section is taken to be the last in
// the drawing, so list must belong to the one that ReadSection has just added.
void Parser::ReadRecords(RecordList& list) {
  auto& items = B::items(list);
  Section& section = d_.sections.back();
  while (std::optional<Record> record = NextRecord()) {
    if (AtSectionEnd(section, *record)) return;
    items.push_back(std::move(*record));
  }
  EndsInside(section);
}

// Every record that can carry a handle, with where it sits.
template <class Visit>
void ForEachIndexable(Drawing::Impl& d, Visit&& visit) {
  auto visit_entities = [&](EntityList& list) {
    auto& items = B::items(list);
    for (auto it = items.begin(); it != items.end(); ++it) {
      visit(it->record, Slot::OfEntity(list, it));
      for (std::size_t i = 0; i < it->followers.size(); ++i) {
        visit(it->followers[i], Slot::OfFollower(list, it, i));
      }
    }
  };
  for (Section& section : d.sections) {
    switch (section.kind()) {
      case SectionKind::kTables:
        for (Table& table : B::tables(section)) {
          visit(B::head(table), Slot::OfTableHead(table));
          auto& entries = B::items(B::entries(table));
          for (auto it = entries.begin(); it != entries.end(); ++it) {
            visit(*it, Slot::OfTableEntry(table, it));
          }
        }
        break;
      case SectionKind::kBlocks: {
        auto& blocks = B::blocks(section);
        for (auto it = blocks.begin(); it != blocks.end(); ++it) {
          visit(B::begin(*it), Slot::OfBlockBegin(section, it));
          visit_entities(B::entities(*it));
          visit(B::end(*it), Slot::OfBlockEnd(*it));
        }
        break;
      }
      case SectionKind::kEntities:
        visit_entities(B::entities(section));
        break;
      case SectionKind::kObjects: {
        auto& records = B::items(B::records(section));
        for (auto it = records.begin(); it != records.end(); ++it) {
          visit(*it, Slot::OfObject(B::records(section), it));
        }
        break;
      }
      default:
        break;
    }
  }
}

// Works in passes that build on each other: enter the valid handles, give new ones to the pending
// records, set the owners of followers made in repair, lift $HANDSEED, and last check the owners.
// New handles wait until the first walk is over, because only then are all handles of the file
// known and none can be given out twice.
void Parser::Index() {
  struct Pending {
    Record* record;
    Slot slot;
    std::string problem;  // "" for a record made in repair, which gets its first handle
  };
  std::vector<Pending> pending;
  const bool handles = d_.uses_handles();
  d_.by_handle.reserve(records_read_);
  ForEachIndexable(d_, [&](Record& record, const Slot& slot) {
    const int code = record.handle_code();
    std::optional<TagView> tag;
    if (record.size() > 1) {
      auto second = record.tags().begin();
      ++second;
      // The handle is looked for right behind the type first, which spares a search through the
      // record. Find covers those that have it further on.
      if (second->code == code) tag = *second;
    }
    if (!tag) tag = record.Find(code);
    if (!tag) {
      if (handles && record.line() == 0) pending.push_back(Pending{&record, slot, ""});
      return;
    }
    // ParseHandle gives 0 for text that is no handle, and 0 itself is not allowed, so one test
    // covers both.
    const std::uint64_t h = ParseHandle(tag->value);
    if (h == 0) {
      pending.push_back(Pending{&record, slot,
                                "the handle " + basic::Quoted(tag->value) +
                                    " is not valid (1 to 16 hexadecimal digits, not 0)"});
      return;
    }
    // The first record with a handle keeps it, and references to that handle lead to this record.
    // Later ones are pending and get a new handle.
    if (!d_.by_handle.emplace(h, slot).second) {
      pending.push_back(Pending{
          &record, slot, "the handle " + std::string(tag->value) + " is taken by a record before"});
      return;
    }
    if (h > d_.max_handle) d_.max_handle = h;
  });
  for (Pending& p : pending) {
    const std::string h = d_.NewHandle();
    if (p.problem.empty()) {
      // Position 1 is directly behind the (0, TYPE) tag, where the first walk looks first.
      p.record->Insert(1, Tag{p.record->handle_code(), h});
    } else {
      // Find cannot come back empty here: a record is pending with a problem only if its handle
      // tag was found.
      const std::uint32_t line = p.record->Find(p.record->handle_code())->line;
      Warn(WarnKind::kHandle, line,
           Where(*p.record) + ": " + p.problem + "; it gets the new handle " + h);
      p.record->Replace(p.record->handle_code(), h);
    }
    d_.by_handle.emplace(ParseHandle(h), p.slot);
  }
  // Followers made here take their entity as owner.
  if (d_.version_number >= 1012) {
    ForEachIndexable(d_, [&](Record& record, const Slot& slot) {
      // Must follow the loop over pending, since the entity itself may have been given a new
      // handle there, and the owner has to name that one.
      if (slot.kind == RecordKind::kFollower && record.line() == 0 && record.owner().empty()) {
        d_.GiveOwner(record, slot.entity_it()->handle());
      }
    });
  }
  const HeaderVariable* seed = nullptr;
  if (d_.header) {
    const auto it = d_.header_index.find("$HANDSEED");
    if (it != d_.header_index.end()) seed = &B::variables(*d_.header)[it->second];
  }
  // The largest handle there is leaves the seed nowhere above it: it stays at that handle,
  // where the drawing takes no new record.
  const std::uint64_t above = d_.max_handle == std::numeric_limits<std::uint64_t>::max()
                                  ? d_.max_handle
                                  : d_.max_handle + 1;
  // With 2F as the largest handle, above is 30: a seed of 30 stays, and a seed of 2F or less is
  // set to 30. Text that is no handle parses as 0 and is replaced as well. A drawing without any
  // handle keeps its seed.
  if (seed && !seed->values.empty() && d_.max_handle > 0 &&
      ParseHandle(seed->values[0].value) < above) {
    Warn(WarnKind::kHandle, seed->name.line,
         "$HANDSEED " + seed->values[0].value +
             " is not above every handle of the file; it is set to " + FormatHandle(above));
    // Hexadecimal text (code 5), whatever code the file gave the seed.
    const_cast<HeaderVariable*>(seed)->values[0].code = 5;
    const_cast<HeaderVariable*>(seed)->values[0].value = FormatHandle(above);
  }
  // Comes last so that handles given above count as present. No owner and owner "0" both mean that
  // there is none to look for. A missing owner is reported and left in the record.
  ForEachIndexable(d_, [&](Record& record, const Slot&) {
    const std::string_view owner = record.owner();
    if (owner.empty() || owner == "0") return;
    if (d_.by_handle.count(ParseHandle(owner)) == 0) {
      Warn(WarnKind::kOwner, record.line(),
           Where(record) + " names owner " + std::string(owner) + ", which no record has", false);
    }
  });
}

}  // namespace

namespace {

// Compares byte by byte without regard to case. The cast is needed because tolower is undefined
// for the negative values a plain char can have.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The layout of model or paper space that a block record names and that the end of a cut
// file took with it (the Model layout is often the last record of a file) is made anew, with
// its handle and the name its dictionary gives it: programs that read layouts look for the
// one of each space that the dictionary lists.
void RestoreCutLayouts(Drawing& drawing, std::vector<Warning>& warnings) {
  // The search starts from the block records: one of model or paper space names its layout in code
  // 340. If no record has that handle, the dictionary that lists it supplies the owner and the
  // name for a new LAYOUT.
  Table* block_records = drawing.FindTable("BLOCK_RECORD");
  RecordList* objects = drawing.objects();
  if (block_records == nullptr || objects == nullptr) return;
  for (const Record& entry : block_records->entries()) {
    const std::string_view space = entry.Value(2);
    const bool model = SameName(space, "*Model_Space");
    // The 12 characters of "*Paper_Space" are compared as a prefix, so "*Paper_Space0" and the
    // like count too, while model space must match in full.
    if (!model && !(space.size() >= 12 && SameName(space.substr(0, 12), "*Paper_Space"))) continue;
    const std::string layout(entry.Value(340));
    if (layout.empty() || entry.handle().empty() || drawing.FindByHandle(layout) != nullptr)
      continue;
    // The dictionary entry (3, name) (350, layout) that lists it.
    std::string owner, name;
    for (const Record& object : *objects) {
      if (object.type() != "DICTIONARY") continue;
      // Copied into a vector so that the tag before a handle can be reached by index. The loop
      // starts at 1 for the same reason.
      const std::vector<TagView> tags(object.tags().begin(), object.tags().end());
      for (std::size_t i = 1; i < tags.size(); ++i) {
        if ((tags[i].code == 350 || tags[i].code == 360) && tags[i].value == layout &&
            tags[i - 1].code == 3) {
          owner = object.handle();
          name = tags[i - 1].value;
        }
      }
    }
    // A layout that no dictionary lists is not made: there would be neither an owner nor a name
    // for it.
    if (owner.empty()) continue;
    // The new record takes the very handle that the block record and the dictionary name already,
    // so neither has to change. Its last 330 points back to the block record. Appending to the
    // objects does not disturb the loop, which runs over the table's entries.
    drawing.AppendObject(
        Record("LAYOUT", {Tag{5, layout}, Tag{330, owner}, Tag{100, "AcDbPlotSettings"}, Tag{1, ""},
                          Tag{100, "AcDbLayout"}, Tag{1, name}, Tag{70, model ? "1" : "0"},
                          Tag{71, model ? "0" : "1"}, Tag{330, std::string(entry.handle())}}));
    warnings.push_back(Warning{0,
                               "the layout \"" + name + "\" (" + layout + ") of " +
                                   std::string(space) + " was cut off; it is made anew",
                               true});
  }
}

}  // namespace

namespace {

Drawing ParseBytes(std::string_view bytes, std::string source_name, const ReadOptions& options,
                   std::function<void(std::size_t)> release);

// The bytes of a file, read into memory of their own that is given back page by page as the
// parser moves on (so that reading a drawing does not hold the file and the drawing at
// once), or into a string where such memory cannot be had.
class FileBytes {
 public:
  explicit FileBytes(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Error("cannot open " + path.string() + " for reading");
    struct stat info {};
    std::size_t size = 0;
    // If the size cannot be had or is 0, nothing is read and bytes() is empty; whether that is an
    // error is left to the parser.
    if (::fstat(fd, &info) == 0 && info.st_size > 0) size = static_cast<std::size_t>(info.st_size);
    if (size > 0) {
      // Anonymous memory filled by read, not a mapping of the file: the parser works on a copy
      // that later changes to the file do not reach, and whose pages can be dropped one by one.
      void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (map != MAP_FAILED) {
        data_ = static_cast<char*>(map);
        mapped_ = size;
      } else {
        fallback_.resize(size);
        data_ = fallback_.data();
      }
    }
    // A file that grows or shrinks while it is read is read as far as it goes.
    while (size_ < size) {
      // read may deliver less than asked for, so it is repeated until the size is reached. An
      // interrupted call is simply made again.
      const ::ssize_t n = ::read(fd, data_ + size_, size - size_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ::close(fd);
        // The destructor does not run for an object whose constructor throws, so the mapping has
        // to be given back by hand.
        Unmap();
        throw Error("cannot read " + path.string());
      }
      if (n == 0) break;
      size_ += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes() { Unmap(); }

  std::string_view bytes() const { return std::string_view(data_, size_); }

  // Gives back the whole pages before offset.
  void Release(std::size_t offset) {
    // The string used as a fallback cannot be given back in parts and stays whole until the end.
    if (mapped_ == 0) return;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Rounds down to a page: with pages of 4096 bytes, offset 10000 gives 8192, and the page that
    // holds the offset stays. Released pages of such a mapping read as zeros afterwards, so the
    // parser must not go back before an offset it has reported.
    const std::size_t end = offset / page * page;
    if (end <= released_) return;
    ::madvise(data_ + released_, end - released_, MADV_DONTNEED);
    released_ = end;
  }

 private:
  void Unmap() {
    // The whole mapping is unmapped, including the pages already released. Setting mapped_ to 0
    // makes a second call do nothing.
    if (mapped_ != 0) ::munmap(data_, mapped_);
    mapped_ = 0;
  }

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // bytes of the private mapping, 0 without one
  std::size_t released_ = 0;
  std::string fallback_;
};

}  // namespace

Drawing Drawing::Parse(std::string_view bytes, std::string source_name,
                       const ReadOptions& options) {
  // The bytes belong to the caller, so there is no memory to release on the way.
  return ParseBytes(bytes, std::move(source_name), options, nullptr);
}

namespace {

Drawing ParseBytes(std::string_view bytes, std::string source_name, const ReadOptions& options,
                   std::function<void(std::size_t)> release) {
  Drawing drawing;
  Drawing::Impl& impl = B::impl(drawing);
  // Copied, not moved, since the name is needed again for the parser and perhaps for the new
  // drawing below.
  impl.source_name = source_name;
  Parser parser(bytes, source_name, impl, options);
  parser.set_release(std::move(release));
  parser.Run();
  // Reached only in repair, because Run throws on a file without sections otherwise. The warnings
  // gathered so far move to the new drawing, so the reason stays visible.
  if (impl.sections.empty()) {
    // Nothing to repair: a new empty drawing, so that what is written is one.
    Drawing fresh = Drawing::Create();
    Drawing::Impl& made = B::impl(fresh);
    made.source_name = std::move(source_name);
    made.warnings = std::move(impl.warnings);
    made.warnings.push_back(
        Warning{0, "the file holds no drawing; it is read as a new empty one", true});
    return fresh;
  }
  // Layouts are made anew only if (0, EOF) was missing. In a file that ends properly, a layout
  // that no record has is not taken as cut off.
  if (parser.ended_early()) RestoreCutLayouts(drawing, impl.warnings);
  return drawing;
}

}  // namespace

Drawing Drawing::Read(const std::filesystem::path& path, const ReadOptions& options) {
  // A folder "opens" as a stream of absurd size, and a pipe or device may never end: only a
  // regular file (or a link to one) is read.
  std::error_code ec;
  // With the error code form nothing is thrown here. A path that does not exist passes both checks
  // below, and FileBytes reports that it cannot be opened.
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (std::filesystem::is_directory(status)) {
    throw Error(basic::Quoted(path.string()) + " is a folder, not a drawing file");
  }
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    throw Error(basic::Quoted(path.string()) +
                " is not a regular file (a device, pipe or socket), not a drawing file");
  }
  // What a save of this drawing that was cut off left beside it.
  const std::size_t leftovers = host::RemoveLeftovers(path);
  FileBytes file(path);
  // file is declared before the call and outlives the parser, so the reference in the callback
  // holds for as long as it is used.
  Drawing drawing = ParseBytes(file.bytes(), path.string(), options,
                               [&file](std::size_t offset) { file.Release(offset); });
  // The note can be added only now, when there is a drawing to hold it. If reading fails, the
  // exception leaves without it.
  if (leftovers > 0) {
    B::impl(drawing).warnings.push_back(
        Warning{0,
                "removed " + std::to_string(leftovers) +
                    " temporary file(s) beside it that a save of it cut off (killed, power "
                    "lost) had left",
                false});
  }
  return drawing;
}

}  // namespace cad::dxf
