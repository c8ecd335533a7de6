// INI settings files and texts, with the rules of the Windows profile files the settings were written by.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Sections and keys are matched without regard to case; when one occurs twice
// the first is the one read and written. Keys and values are trimmed of blanks
// around them and otherwise read as they stand (no unquoting). Comment lines
// (";") and the order of the lines survive a write. Files are read as UTF-8,
// bytes that are not UTF-8 as CP1252, and written as UTF-8 with CR LF.
//
// Bound to a file with write-through (the default) the object behaves like the
// profile-file interface: every read sees the file as it is on disk and every
// write goes to the disk at once (a failure raises). Without write-through, or
// made from a text, it is an in-memory INI: SetText/Text, and UpdateFile saves it.
class IniFile {
 public:
  IniFile();
  explicit IniFile(std::filesystem::path file, bool writeThrough = true);
  static IniFile FromText(std::string_view text);
  ~IniFile();
  IniFile(IniFile &&) noexcept;
  IniFile &operator=(IniFile &&) noexcept;

  const std::filesystem::path &FileName() const { return file_; }
  void SetText(std::string_view text);
  std::string Text() const;
  // Saves the contents to FileName(); raises when it cannot be written.
  void UpdateFile();

  // The value of an existing key, empty values included; `def` when absent.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def = {}) const;
  // Decimal or "$"/"0x" hexadecimal; `def` when absent or not a number.
  int ReadInteger(std::string_view section, std::string_view key, int def = 0) const;
  // An integer other than 0 is true; `def` when absent or not a number.
  bool ReadBool(std::string_view section, std::string_view key, bool def = false) const;
  // "," or "." as the decimal separator; `def` when absent or not a number.
  double ReadFloat(std::string_view section, std::string_view key, double def = 0) const;

  // A line break in a value would split the line: it is written as a blank.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"
  void WriteFloat(std::string_view section, std::string_view key, double value);  // decimal comma

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);

  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(std::string_view section) const;        // the keys
  std::vector<std::string> ReadSectionValues(std::string_view section) const;  // "key=value"

  struct Data;

 private:
  const Data &Current() const;
  template <typename Change>
  void Modify(Change change);

  std::filesystem::path file_;
  bool writeThrough_ = false;
  mutable std::unique_ptr<Data> data_;
};
