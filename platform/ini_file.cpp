// INI settings files and texts, with the rules of the Windows profile files the settings were written by.
#include "platform/ini_file.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/code_page.h"
#include "platform/exception.h"
#include "platform/text_format.h"

namespace {

// Reads and edits INI text while keeping its comments, blank lines and order. Parse splits the
// text into a preamble and sections of lines, and Render joins them again; the Read methods look
// keys up through Current, and the writing and erasing ones go through Modify. In write-through
// mode both reload the file at every call and Modify saves what changed; otherwise edits stay in
// memory until UpdateFile. Names are compared without regard to ASCII case, and lookups take the
// first match.
struct Line {
  std::string text;  // the line as read or written
  bool isKey = false;
  std::string key;    // trimmed, original case
  std::string value;  // trimmed
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the caller's text and must not outlive it. A CR is cut only at the
// end.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Folds ASCII letters alone, independent of the locale, so accented letters must match byte for
// byte.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// The text is rebuilt from its parts, so spacing around "=" goes when a key is rewritten: "Porta =
// 1" set to 2 becomes "Porta=2".
Line KeyLine(std::string_view key, std::string_view value) {
  Line line;
  line.isKey = true;
  line.key = std::string(key);
  line.value = std::string(value);
  line.text = line.key + "=" + line.value;
  return line;
}

}  // namespace

// Repeated sections and keys are kept as read, so that Render can give them back, although Find
// and FindKey stop at the first.
struct IniFile::Data {
  struct Section {
    std::string name;
    std::vector<Line> lines;
  };
  std::vector<Line> preamble;  // lines before the first section
  std::vector<Section> sections;

  void Parse(std::string_view text) {
    preamble.clear();
    sections.clear();
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      // A last line without a line break ends at the text's size; start then passes it and the
      // loop stops.
      if (end == std::string_view::npos) end = text.size();
      std::string_view raw = text.substr(start, end - start);
      // Render adds "\r\n" to each line, so a CR kept here would be doubled in the output.
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      start = end + 1;
      const std::string_view trimmed = Trim(raw);
      // Tested before the search for "=", so "[a=b]" is a section. "[ Geral ]" is stored as
      // "Geral".
      if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
        sections.push_back({std::string(Trim(trimmed.substr(1, trimmed.size() - 2))), {}});
        continue;
      }
      Line line;
      // Keeps the untrimmed line, so one that is not edited is rendered with its own indentation.
      line.text = std::string(raw);
      // Only the first "=" separates: "a=b=c" gives key "a" and value "b=c".
      const size_t eq = trimmed.find('=');
      if (!trimmed.empty() && trimmed.front() != ';' && eq != std::string_view::npos) {
        line.key = std::string(Trim(trimmed.substr(0, eq)));
        line.value = std::string(Trim(trimmed.substr(eq + 1)));
        // A line with nothing before the "=" is no key; like a comment, it is only carried along
        // for Render.
        line.isKey = !line.key.empty();
      }
      (sections.empty() ? preamble : sections.back().lines).push_back(std::move(line));
    }
  }

  std::string Render() const {
    std::string out;
    for (const auto &line : preamble) out += line.text + "\r\n";
    for (const auto &section : sections) {
      out += "[" + section.name + "]\r\n";
      for (const auto &line : section.lines) out += line.text + "\r\n";
    }
    return out;
  }

  Section *Find(std::string_view name) {
    for (auto &s : sections)
      if (SameName(s.name, name)) return &s;
    return nullptr;
  }
  const Section *Find(std::string_view name) const { return const_cast<Data *>(this)->Find(name); }

  static Line *FindKey(Section &section, std::string_view key) {
    for (auto &line : section.lines)
      if (line.isKey && SameName(line.key, key)) return &line;
    return nullptr;
  }

  const Line *FindKey(std::string_view section, std::string_view key) const {
    const Section *s = Find(section);
    return s ? FindKey(const_cast<Section &>(*s), key) : nullptr;
  }

  // Expects trimmed names and a value without line breaks, as WriteString prepares them, because
  // the value goes into the line as given.
  void Set(std::string_view section, std::string_view key, std::string_view value) {
    Section *s = Find(section);
    if (!s) {
      // A new section goes to the end, after a blank line.
      const std::vector<Line> &last = sections.empty() ? preamble : sections.back().lines;
      // Nothing is added when the lines before are none or already end with a blank one.
      if (!last.empty() && !Trim(last.back().text).empty()) {
        (sections.empty() ? preamble : sections.back().lines).push_back(Line{});
      }
      sections.push_back({std::string(section), {}});
      // Taken after the push_back, since growing the vector may move the sections and leave older
      // pointers dangling.
      s = &sections.back();
    }
    // An existing key keeps the spelling it has in the file, not the caller's.
    if (Line *line = FindKey(*s, key)) {
      *line = KeyLine(line->key, value);
      return;
    }
    // A new key goes after the section's last non-blank line.
    size_t at = s->lines.size();
    while (at > 0 && Trim(s->lines[at - 1].text).empty()) --at;
    // With the lines "a=1", "" and "", at drops from 3 to 1, so the new key lands before the blank
    // lines that set off the next section.
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), KeyLine(key, value));
  }
};

namespace {

// A file that cannot be opened counts as empty, so reads from a missing file yield the callers'
// defaults.
std::string LoadFile(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return TextFileToUtf8(bytes.str());
}

void SaveFile(const std::filesystem::path &file, const std::string &text) {
  // Written beside and renamed over the old file, so a failure never leaves it half written.
  std::filesystem::path temp = file;
  // The temporary file sits in the same folder, so the rename stays within one file system.
  temp += ".tmp";
  bool ok = false, created = false;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (out) {
      created = true;
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      // Closed before the check because buffered bytes may fail to reach the disk only at this
      // point.
      out.close();
      ok = !out.fail();
    }
  }
  std::error_code error;
  if (ok) std::filesystem::rename(temp, file, error);
  if (!ok || error) {
    // Removes the temporary file only if this call opened it. The outcome of the removal is
    // ignored, as the exception follows either way.
    if (created) std::filesystem::remove(temp, error);
    throw Exception("Não foi possível gravar o arquivo " + file.string());
  }
}

}  // namespace

IniFile::IniFile() : data_(std::make_unique<Data>()) {}

IniFile::IniFile(std::filesystem::path file, bool writeThrough)
    : file_(std::move(file)), writeThrough_(writeThrough), data_(std::make_unique<Data>()) {
  // In write-through mode nothing is loaded yet, since Current and Modify read the file
  // themselves.
  if (!writeThrough_) data_->Parse(LoadFile(file_));
}

// The object has no file name, so UpdateFile throws on it; Text returns the result.
IniFile IniFile::FromText(std::string_view text) {
  IniFile ini;
  ini.SetText(text);
  return ini;
}

// Defined here because destroying or moving data_ needs the complete Data type. A moved-from
// object has no Data, so it may only be assigned to or destroyed.
IniFile::~IniFile() = default;
IniFile::IniFile(IniFile &&) noexcept = default;
IniFile &IniFile::operator=(IniFile &&) noexcept = default;


// In write-through mode the next call parses into the same Data, so references and Line pointers
// obtained from it hold only until then.
const IniFile::Data &IniFile::Current() const {
  // The profile-file interface reads the disk at every call.
  if (writeThrough_) data_->Parse(LoadFile(file_));
  return *data_;
}

// Loading just before the change keeps other keys that were written to the file since the last
// call.
template <typename Change>
void IniFile::Modify(Change change) {
  if (!writeThrough_) {
    change(*data_);
    return;
  }
  data_->Parse(LoadFile(file_));
  // Compares two rendered texts, not the file's bytes, because Render alone already turns bare LF
  // into CRLF and would make an unedited file look changed.
  const std::string before = data_->Render();
  change(*data_);
  // Erasing what is not there leaves the file, or its absence, alone.
  const std::string after = data_->Render();
  if (after != before) SaveFile(file_, after);
}

void IniFile::SetText(std::string_view text) { data_->Parse(TextFileToUtf8(text)); }

std::string IniFile::Text() const { return Current().Render(); }

// Replaces the whole file with what memory holds, including anything written there since it was
// loaded.
void IniFile::UpdateFile() {
  if (file_.empty()) throw Exception("Arquivo INI sem nome");
  SaveFile(file_, data_->Render());
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  const Line *line = Current().FindKey(section, key);
  // A key that exists with an empty value returns empty text, not def.
  return line ? line->value : std::string(def);
}

namespace {

// "1.234,56" and "1,234.56" both give 1234.56, while "1.234" gives 1.234, since a lone separator
// is taken as the decimal one. out is set only on success.
bool ParseFloat(std::string_view text, double &out) {
  std::string s(Trim(text));
  const size_t comma = s.rfind(','), point = s.rfind('.');
  // The last of "," and "." is the decimal separator; the other one groups thousands.
  char decimal = 0, group = 0;
  if (comma != std::string::npos && (point == std::string::npos || comma > point)) {
    decimal = ',';
    group = '.';
  } else if (point != std::string::npos) {
    decimal = '.';
    group = ',';
  }
  std::string clean;
  for (char c : s) {
    if (c == group) continue;
    clean += c == decimal ? '.' : c;
  }
  // std::from_chars accepts a leading minus but not a plus.
  if (!clean.empty() && clean.front() == '+') clean.erase(0, 1);
  if (clean.empty()) return false;
  double value = 0;
  const auto result = std::from_chars(clean.data(), clean.data() + clean.size(), value);
  // The whole text must be used up, so "12abc" and "1.2.3" are refused.
  if (result.ec != std::errc() || result.ptr != clean.data() + clean.size()) return false;
  out = value;
  return true;
}

}  // namespace

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  const Line *line = Current().FindKey(section, key);
  // A missing key and a value ParseIntBR cannot read both end as def; ReadBool inherits this.
  const auto value = line ? ParseIntBR(line->value) : std::nullopt;
  return value.value_or(def);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
  const Line *line = Current().FindKey(section, key);
  double value;
  return line && ParseFloat(line->value, value) ? value : def;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // Line breaks become spaces because Parse would read the rest of the value back as separate
  // lines.
  std::string clean(Trim(value));
  for (char &c : clean)
    if (c == '\r' || c == '\n') c = ' ';
  const std::string cleanKey(Trim(key)), cleanSection(Trim(section));
  Modify([&](Data &d) { d.Set(cleanSection, cleanKey, clean); });
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
  WriteString(section, key, FloatToStrBR(value));
}

bool IniFile::SectionExists(std::string_view section) const { return Current().Find(section) != nullptr; }

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  return Current().FindKey(section, key) != nullptr;
}

void IniFile::EraseSection(std::string_view section) {
  Modify([&](Data &d) {
    // Takes every section of that name; if only the first went, a repeated one would come into
    // view.
    std::erase_if(d.sections, [&](const Data::Section &s) { return SameName(s.name, section); });
  });
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  Modify([&](Data &d) {
    // Works on the first section of that name and removes all repeats of the key there, so that no
    // hidden duplicate becomes its value.
    if (Data::Section *s = d.Find(section))
      std::erase_if(s->lines, [&](const Line &l) { return l.isKey && SameName(l.key, key); });
  });
}

// Lists each name once, in file order, with the spelling of its first appearance.
std::vector<std::string> IniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const auto &s : Current().sections) {
    bool seen = false;
    for (const auto &n : names) seen = seen || SameName(n, s.name);
    if (!seen) names.push_back(s.name);
  }
  return names;
}

namespace {

// Visits the keys that FindKey can return, skipping later repeats. seen holds views into lines, so
// the callback must not alter them.
template <typename Each>
void EachFirstKey(const std::vector<Line> &lines, Each each) {
  std::vector<std::string_view> seen;
  for (const auto &line : lines) {
    if (!line.isKey) continue;
    bool dup = false;
    for (auto k : seen) dup = dup || SameName(k, line.key);
    if (dup) continue;
    seen.push_back(line.key);
    each(line);
  }
}

}  // namespace

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  if (const auto *s = Current().Find(section)) EachFirstKey(s->lines, [&](const Line &l) { keys.push_back(l.key); });
  return keys;
}

// Entries are rebuilt from the trimmed parts, so "Porta = 1" is listed as "Porta=1". A missing
// section gives an empty list.
std::vector<std::string> IniFile::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> values;
  if (const auto *s = Current().Find(section))
    EachFirstKey(s->lines, [&](const Line &l) { values.push_back(l.key + "=" + l.value); });
  return values;
}
