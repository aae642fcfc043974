// SPDX-License-Identifier: MIT
#include "tools/TIlvarTool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "dataset/TField.h"
#include "engine/IlvarFormat.h"
#include "engine/RecordValues.h"
#include "engine/TIlvarTable.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/Format.h"
#include "platform/LineReader.h"
#include "platform/LocaleText.h"
#include "platform/Messages.h"
#include "platform/ProgramInfo.h"
#include "tools/IlvarFieldList.h"
#include "tools/IlvarText.h"

namespace ilvar::tool {

namespace {

// Shows the message the table shows while it opens a damaged file with
// PartialOpen, on standard error instead of a message box.
class TToolMessages : public plat::TMessageSeam {
 public:
  // Installs itself as the message seam and keeps the one it replaces for the destructor to put
  // back, so these objects must end in the reverse order of their creation. file_ is declared
  // before previous_ and is therefore already constructed when SetMessages receives this object.
  explicit TToolMessages(std::ostream& err) : err_(err), previous_(plat::SetMessages(this)) {}
  ~TToolMessages() override { plat::SetMessages(previous_); }
  TToolMessages(const TToolMessages&) = delete;
  TToolMessages& operator=(const TToolMessages&) = delete;

  plat::TMsgDlgBtn ShowMessage(plat::TMsgDlgType /*type*/, const std::string& text,
                               plat::TMsgDlgButtons buttons,
                               plat::TMsgDlgBtn default_button) override;
  void ShowError(const std::string& text) override;
  // The file a shown message is about; empty for none.
  void SetFile(std::string file) { file_ = std::move(file); }

 private:
  std::ostream& err_;
  std::string file_;
  plat::TMessageSeam* previous_;
};

// A valid UTF-8 text; every byte is then a character of the text.
bool IsUtf8(const std::string& text) {
  std::string ignored;
  std::string reason;
  // Windows-1251 covers only part of Unicode: a text refused only for a
  // character outside it is still UTF-8.
  if (Utf8ToCp1251Exact(text, ignored, reason)) return true;
  // The comparison relies on the exact wording Utf8ToCp1251Exact uses. If the two drift apart,
  // malformed text counts as UTF-8 and reaches the terminal unconverted.
  return reason != "malformed UTF-8";
}

// An engine message for the terminal. Its own texts and field names are
// Windows-1251; a file name in it is already UTF-8 as the file system
// has it, and is left as it stands.
std::string MessageText(const std::string& text) {
  // The text is judged as a whole. Pure ASCII passes unchanged, while the Windows-1251 bytes CC D1
  // are no valid UTF-8 sequence and so get converted.
  return IsUtf8(text) ? text : plat::Cp1251ToUtf8(text);
}

plat::TMsgDlgBtn TToolMessages::ShowMessage(plat::TMsgDlgType /*type*/, const std::string& text,
                                            plat::TMsgDlgButtons buttons,
                                            plat::TMsgDlgBtn default_button) {
  err_ << "ilvar: " << (file_.empty() ? std::string() : file_ + ": ") << MessageText(text) << '\n';
  // Nobody is asked: the default button is the answer, so a run never waits for input.
  return plat::DefaultButton(buttons, default_button);
}

void TToolMessages::ShowError(const std::string& text) {
  err_ << "ilvar: " << MessageText(text) << '\n';
}

// Draws the table's progress events as a bar on a terminal.
class TProgressBar {
 public:
  // With `enabled` false Show draws nothing, drawn_ stays false and End writes nothing, so callers
  // need not test for a terminal themselves.
  TProgressBar(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}
  ~TProgressBar() { End(); }
  TProgressBar(const TProgressBar&) = delete;
  TProgressBar& operator=(const TProgressBar&) = delete;

  void Begin(std::string label) {
    // Closes a bar still on screen, so that the new label does not overwrite it.
    End();
    label_ = std::move(label);
  }
  void Show(int percent) {
    if (!enabled_) return;
    // A frame has no line end, so without the flush it could stay in the stream's buffer.
    err_ << ProgressFrame(label_, percent) << std::flush;
    drawn_ = true;
  }
  // Ends the line of a bar that was drawn.
  void End() {
    // Does nothing when no bar is drawn, so the normal path, the error handlers and the destructor
    // may each call it.
    if (drawn_) err_ << '\n' << std::flush;
    drawn_ = false;
  }

 private:
  std::ostream& err_;
  bool enabled_;
  bool drawn_ = false;
  std::string label_;
};

// The table component as the tool drives it; the store is open to it for
// what the table shows of a file: descriptors and notes.
class TToolTable : public TIlvarTable {
 public:
  TToolTable(TProgressBar& bar, TToolMessages& messages) : messages_(messages) {
    // The handler keeps `bar` by reference and may run whenever the table reports progress, so the
    // bar has to live longer than the table.
    OnCallback = [&bar](TIlvarDataset& /*sender*/, std::int32_t percent) { bar.Show(percent); };
  }
  ~TToolTable() override = default;
  TToolTable(const TToolTable&) = delete;
  TToolTable& operator=(const TToolTable&) = delete;

  // Dereferences Store without a check; RunInfo calls it only after OpenFile has returned.
  const TIlvarCursor& StoreOf() const { return *Store; }
  TToolMessages& Messages() { return messages_; }

 private:
  TToolMessages& messages_;
};

// The parsed command line of one command.
struct TCommandLine {
  std::string Command;
  std::vector<std::string> Files;
  bool Partial = false;
  bool Backup = false;
  // Tells an absent --sorted from one given with an empty value; HasFields does the same for
  // --fields.
  bool HasSorted = false;
  std::string Sorted;
  bool HasFields = false;
  // Kept as typed, in UTF-8, for ParseFieldList; Sorted and Skip are already Windows-1251.
  std::string Fields;
  std::string Skip;
};

// A mistake in the command line, as opposed to a failure of the work itself: RunIlvar answers it
// with kExitUsage. As it derives from std::exception, its handler must stand before the general
// one.
class TUsageError : public std::exception {
 public:
  explicit TUsageError(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// Field names on the command line are UTF-8; the table's are Windows-1251.
std::string ArgumentText(const std::string& text, const char* option) {
  std::string cp1251;
  std::string reason;
  if (!Utf8ToCp1251Exact(text, cp1251, reason)) {
    throw TUsageError(std::string(option) + " '" + text + "': " + reason);
  }
  return cp1251;
}

// Needs at least one argument, which RunIlvar checks beforehand. Each option is matched together
// with the commands that take it, so an option of another command ends in the unknown-option
// branch. Options and file names may come in any order, because the files are counted only after
// the loop.
TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  TCommandLine line;
  line.Command = args[0];
  const bool opens = line.Command == "info" || line.Command == "dump" || line.Command == "copy";
  const bool sorts = line.Command == "dump" || line.Command == "copy";
  std::size_t wanted = 0;
  if (line.Command == "info" || line.Command == "dump") {
    wanted = 1;
  } else if (line.Command == "copy" || line.Command == "import") {
    wanted = 2;
  } else {
    throw TUsageError("unknown command '" + line.Command + "'");
  }
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the argument after the option and moves `i` past it, so the loop does not read it
    // again as a file name. The value may itself start with a dash.
    const auto value = [&](const char* option) -> std::string {
      if (i + 1 >= args.size()) throw TUsageError(std::string(option) + " needs a value");
      return args[++i];
    };
    if (arg == "--partial" && opens) {
      line.Partial = true;
    } else if (arg == "--backup" && line.Command == "copy") {
      line.Backup = true;
    } else if (arg == "--sorted" && sorts) {
      line.HasSorted = true;
      line.Sorted = ArgumentText(value("--sorted"), "--sorted");
    } else if (arg == "--fields" && line.Command == "import") {
      line.HasFields = true;
      line.Fields = value("--fields");
    } else if (arg == "--skip" && line.Command == "import") {
      line.Skip = ArgumentText(value("--skip"), "--skip");
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" fails the length test and counts as a file name. A file whose name starts with
      // a dash has to be given with a path, such as "./-a".
      throw TUsageError("unknown option '" + arg + "' of " + line.Command);
    } else {
      line.Files.push_back(arg);
    }
  }
  if (line.Files.size() != wanted) {
    throw TUsageError(line.Command + " takes " +
                      (wanted == 1 ? std::string("one file") : std::string("two files")));
  }
  if (line.Command == "import" && !line.HasFields) {
    throw TUsageError("import needs --fields, such as --fields 'MS:string:20;KOEF:float'");
  }
  return line;
}

// The name, the partial flag, the bar's label and the message prefix are all set before Open,
// because progress and messages arrive while it runs. If Open throws, the bar is ended by
// RunIlvar's handler.
void OpenFile(TToolTable& table, TProgressBar& bar, const std::string& file, bool partial) {
  table.SetTableName(file);
  table.SetPartialOpen(partial);
  bar.Begin("ilvar: " + file);
  table.Messages().SetFile(file);
  table.Open();
  table.Messages().SetFile({});
  bar.End();
}

void SaveFile(TToolTable& table, TProgressBar& bar, const std::string& file) {
  bar.Begin("ilvar: " + file);
  table.SaveToFile(file);
  bar.End();
}

// These fields hold raw bytes rather than text. Dump and import both ask here, so what one writes
// as hexadecimal the other reads as hexadecimal.
bool IsHexType(ds::TFieldType type) { return type == ds::ftBlob || type == ds::ftGraphic; }

// ---- info

int RunInfo(const TCommandLine& line, std::ostream& out, TProgressBar& bar,
            TToolMessages& messages) {
  TToolTable table(bar, messages);
  OpenFile(table, bar, line.Files[0], line.Partial);
  const TIlvarCursor& store = table.StoreOf();
  std::error_code error;
  // The overload with an error code does not throw for a file system error; a size that cannot be
  // read is shown as "?" and the rest still appears.
  const auto size = std::filesystem::file_size(line.Files[0], error);
  std::string text;
  text += "file\t" + line.Files[0] + "\n";
  text += "size\t" + (error ? std::string("?") : std::to_string(size)) + " bytes\n";
  text += "records\t" + std::to_string(table.RecordCount()) + "\n";
  text += "notes\t" + EscapeCell(plat::Cp1251ToUtf8(store.FileNotes())) + "\n";
  text += "fields\t" + std::to_string(store.DescriptorCount()) + "\n";
  text += "no\torigin\tname\ttype\tletter\tsize\tdefault\textra\n";
  for (int i = 0; i < store.DescriptorCount(); ++i) {
    const TIlvarField& field = *store.DescriptorAt(i);
    const auto cell = [](const std::string& value) {
      return EscapeCell(plat::Cp1251ToUtf8(value));
    };
    text += std::to_string(i + 1) + "\t" + cell(field.Origin) + "\t" + cell(field.Name) + "\t" +
            EngineTypeName(field.FieldType) + "\t" +
            std::string(1, TypeCodeOf(field.FieldType, field.Size)) + "\t" +
            std::to_string(field.Size) + "\t" + cell(field.DefaultValue) + "\t" +
            cell(field.ExtraText) + "\n";
  }
  // Written only once everything is collected, so an exception on the way leaves `out` untouched.
  out << text;
  return kExitOk;
}

// ---- dump

void AppendValue(const ds::TField& field, std::string& row) {
  // A null gives an empty cell, just as an empty text does; the dump does not tell them apart.
  if (field.IsNull()) return;
  const std::string value = field.AsString();
  if (IsHexType(field.DataType())) {
    // The bytes 0A FF become "0aff"; no tab or line end can appear, so no escaping is needed.
    row += HexOf(value);
  } else {
    AppendCp1251Cell(value, row);
  }
}

int RunDump(const TCommandLine& line, std::ostream& out, TProgressBar& bar,
            TToolMessages& messages) {
  TToolTable table(bar, messages);
  OpenFile(table, bar, line.Files[0], line.Partial);
  // Must come before the walk below, which visits the records in the table's current order.
  if (line.HasSorted) table.SetIndexFieldNames(line.Sorted);
  const ds::TFields& fields = table.Fields();
  std::string text;
  for (int i = 0; i < fields.Count(); ++i) {
    if (i > 0) text += '\t';
    text += EscapeCell(plat::Cp1251ToUtf8(fields[i]->FieldName()));
  }
  text += '\n';
  // The rows go out in large pieces: a million records stay one write per
  // megabyte, not one per cell.
  constexpr std::size_t kChunk = 1 << 20;
  for (table.First(); !table.Eof(); table.Next()) {
    for (int i = 0; i < fields.Count(); ++i) {
      if (i > 0) text += '\t';
      AppendValue(*fields[i], text);
    }
    text += '\n';
    if (text.size() >= kChunk) {
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      text.clear();
    }
  }
  // Writes what is left below the chunk size, including the header row of a table without records.
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  // A stream keeps its failed state, so this one test after the flush covers the earlier writes
  // too.
  if (!out) throw std::runtime_error("cannot write the output");
  return kExitOk;
}

// ---- import

// Most cells hold neither escapes nor letters beyond ASCII: they are their
// own value.
bool IsPlainAscii(std::string_view cell) {
  for (const char ch : cell) {
    // Where char is signed, a byte such as D0 is negative and would pass as ASCII without the
    // cast.
    if (ch == '\\' || static_cast<unsigned char>(ch) >= 0x80) return false;
  }
  return true;
}

// Gives one cell to its field through the field's own text conversion.
// False with the reason when the field or the code page refuses it.
// `value` is room the caller keeps from cell to cell.
bool SetCell(ds::TField& field, std::string_view cell, std::string& value, std::string& reason) {
  if (IsHexType(field.DataType())) {
    if (!BytesOfHex(cell, value)) {
      reason = plat::QuotedUtf8(cell) + " is not a hexadecimal value";
      return false;
    }
  } else if (IsPlainAscii(cell)) {
    value.assign(cell);
  } else if (!Utf8ToCp1251Exact(UnescapeCell(cell), value, reason)) {
    reason = plat::QuotedUtf8(cell) + ": " + reason;
    return false;
  }
  // A text field cuts what does not fit; the import must not lose it.
  if (field.DataType() == ds::ftString && static_cast<int>(value.size()) > field.Size()) {
    reason = plat::QuotedUtf8(cell) + " is longer than the field's " +
             std::to_string(field.Size()) + " characters";
    return false;
  }
  // The dataset leaves an AutoInc field alone: its numbers only ever come
  // from a file, and a number given here would be lost without a word.
  if (field.DataType() == ds::ftAutoInc && !value.empty() && value != "0") {
    reason = plat::QuotedUtf8(cell) +
             ": an AutoInc field takes no value through the dataset; leave it empty";
    return false;
  }
  try {
    field.SetAsString(value);
  } catch (const std::exception& error) {
    reason = MessageText(error.what());
    // The field's own message quotes the whole value; it is cut as the
    // tool's own messages cut it.
    const std::string text = UnescapeCell(cell);
    const std::string whole = "'" + text + "'";
    const std::size_t at = reason.find(whole);
    if (at != std::string::npos) reason.replace(at, whole.size(), plat::QuotedUtf8(text));
    return false;
  }
  return true;
}

// The TSV of an import, a line at a time: memory stays within the longest
// line accepted, whatever the size of the file.
class TImportInput {
 public:
  explicit TImportInput(const std::string& path) : path_(path) {
    do {
      fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
      throw std::runtime_error("cannot open file " + path + ": " +
                               std::generic_category().message(errno));
    }
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) size_ = info.st_size;
    reader_ = std::make_unique<plat::TLineReader>(fd_);
  }
  ~TImportInput() { ::close(fd_); }
  TImportInput(const TImportInput&) = delete;
  TImportInput& operator=(const TImportInput&) = delete;

  // The next line without its line end ("\n" or "\r\n"), the byte-order
  // mark before the first dropped; false at the end. A line past the limit
  // comes back as `too_long`, without its bytes.
  bool Next(std::string_view& line, bool& too_long) {
    const plat::TLineReader::TResult result = reader_->Next(line);
    if (result == plat::TLineReader::lrError) {
      throw std::runtime_error("cannot read file " + path_ + ": " +
                               std::generic_category().message(reader_->Error()));
    }
    if (result == plat::TLineReader::lrEnd) return false;
    too_long = result == plat::TLineReader::lrTooLong;
    if (too_long) line = {};
    if (reader_->LineNumber() == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }
  std::int64_t LineNumber() const { return reader_->LineNumber(); }
  // How far the reading is, in per cent of the file; -1 when its size is
  // not known.
  int Percent() const {
    return size_ > 0 ? static_cast<int>(reader_->BytesRead() * 100 / size_) : -1;
  }

 private:
  std::string path_;
  int fd_ = -1;
  std::int64_t size_ = 0;
  std::unique_ptr<plat::TLineReader> reader_;
};

std::string TooLongText() {
  return "the line is longer than " + std::to_string(plat::kMaxLineBytes) + " bytes";
}

int RunImport(const TCommandLine& line, std::ostream& err, TProgressBar& bar,
              TToolMessages& messages) {
  std::vector<TIlvarFieldSpec> defs;
  std::string message;
  if (!ParseFieldList(line.Fields, defs, message)) throw TUsageError("--fields: " + message);
  const std::string& tsv_name = line.Files[0];
  const std::string& out_name = line.Files[1];
  TImportInput input(tsv_name);
  // Empty lines are rows only when a row follows them: those at the very
  // end are none. The header row is the first line, unless every line is
  // empty.
  std::string_view header_line;
  bool too_long = false;
  std::int64_t blank_lines = 0;
  bool have_header = false;
  std::string_view next_line;
  bool next_too_long = false;
  bool have_next = false;
  if (input.Next(header_line, too_long)) {
    if (too_long) throw std::runtime_error(tsv_name + ":1: " + TooLongText());
    if (!header_line.empty()) {
      have_header = true;
    } else {
      // Only the header's own text is needed past the next read.
      while (input.Next(next_line, next_too_long)) {
        if (!next_line.empty() || next_too_long) {
          have_header = have_next = true;
          break;
        }
        ++blank_lines;
      }
    }
  }
  if (!have_header) throw std::runtime_error(tsv_name + ": no header row");
  const std::string header_text(header_line);

  TToolTable table(bar, messages);
  for (const TIlvarFieldSpec& def : defs)
    table.FieldDefs().Add(def.Name, def.DataType, def.Size);
  table.Open();

  // Each header cell names the field its column goes to; columns in --skip
  // go nowhere.
  std::vector<std::string> skip_names;
  for (std::size_t start = 0; start <= line.Skip.size();) {
    std::size_t end = line.Skip.find(';', start);
    if (end == std::string::npos) end = line.Skip.size();
    if (end > start) skip_names.push_back(line.Skip.substr(start, end - start));
    start = end + 1;
  }
  if (const std::size_t nul = header_text.find('\0'); nul != std::string::npos) {
    throw std::runtime_error(tsv_name + ":1:" +
                             std::to_string(CharacterColumn(header_text, nul)) +
                             ": a NUL character, which no cell can hold");
  }
  const std::vector<std::string_view> header = SplitCells(header_text);
  std::vector<ds::TField*> target(header.size(), nullptr);
  for (std::size_t c = 0; c < header.size(); ++c) {
    std::string name;
    std::string reason;
    const std::string shown = plat::QuotedUtf8(header[c]);
    if (!Utf8ToCp1251Exact(UnescapeCell(header[c]), name, reason)) {
      throw std::runtime_error(tsv_name + ":1: column " + shown + ": " + reason);
    }
    bool skipped = false;
    for (const std::string& skip : skip_names) skipped = skipped || plat::AnsiSameText(skip, name);
    if (skipped) continue;
    ds::TField* field = table.FindField(name);
    if (field == nullptr) {
      throw std::runtime_error(tsv_name + ":1: column " + shown +
                               " is no field of --fields (name it in --skip to leave it out)");
    }
    for (std::size_t earlier = 0; earlier < c; ++earlier) {
      if (target[earlier] == field) {
        throw std::runtime_error(tsv_name + ":1: field " + shown + " has two columns");
      }
    }
    target[c] = field;
  }

  int refused = 0;
  int rows = 0;
  bar.Begin("ilvar: " + tsv_name);
  std::vector<std::string_view> cells;
  std::string value;
  int last_percent = -1;
  // One row: its reason goes to `err`, the row itself into the table.
  const auto take_row = [&](std::string_view row, bool row_too_long, std::int64_t number) {
    ++rows;
    std::string reason;
    std::string place = std::to_string(number);
    if (row_too_long) {
      reason = TooLongText();
    } else if (const std::size_t nul = row.find('\0'); nul != std::string_view::npos) {
      // A text would end at it without a word; no cell of the file may
      // hold one.
      SplitCells(row.substr(0, nul), cells);
      const std::size_t c = cells.size() - 1;
      place += ":" + std::to_string(CharacterColumn(row, nul));
      reason = (c < target.size() && target[c] != nullptr
                    ? plat::Cp1251ToUtf8(target[c]->FieldName()) + ": "
                    : std::string()) +
               "a NUL character, which no cell can hold";
    } else {
      SplitCells(row, cells);
      if (cells.size() != header.size()) {
        reason = std::to_string(cells.size()) + " cells where the header row has " +
                 std::to_string(header.size());
      } else {
        table.Append();
        std::string field_name;
        for (std::size_t c = 0; c < cells.size() && reason.empty(); ++c) {
          if (target[c] == nullptr) continue;
          if (!SetCell(*target[c], cells[c], value, reason)) {
            field_name = plat::Cp1251ToUtf8(target[c]->FieldName());
          }
        }
        if (reason.empty()) {
          try {
            table.Post();
          } catch (const std::exception& error) {
            reason = MessageText(error.what());
          }
        } else {
          reason = field_name + ": " + reason;
        }
        if (!reason.empty()) table.Cancel();
      }
    }
    if (!reason.empty()) {
      bar.End();
      err << "ilvar: " << tsv_name << ':' << place << ": " << reason << '\n';
      ++refused;
    }
    const int percent = input.Percent();
    if (percent > last_percent) {
      last_percent = percent;
      bar.Show(percent);
    }
  };
  std::string_view row;
  bool row_too_long = false;
  if (have_next) {
    const std::int64_t number = input.LineNumber();
    for (std::int64_t b = 0; b < blank_lines; ++b) take_row({}, false, number - blank_lines + b);
    blank_lines = 0;
    take_row(next_line, next_too_long, number);
  }
  while (input.Next(row, row_too_long)) {
    if (row.empty() && !row_too_long) {
      ++blank_lines;
      continue;
    }
    const std::int64_t number = input.LineNumber();
    for (std::int64_t b = 0; b < blank_lines; ++b) take_row({}, false, number - blank_lines + b);
    blank_lines = 0;
    take_row(row, row_too_long, number);
  }
  bar.End();
  if (refused > 0) {
    err << "ilvar: " << refused << " of " << rows << " rows refused; " << out_name
        << " is not written\n";
    return kExitFailed;
  }
  SaveFile(table, bar, out_name);
  return kExitOk;
}

// ---- copy

int RunCopy(const TCommandLine& line, TProgressBar& bar, TToolMessages& messages) {
  TToolTable table(bar, messages);
  OpenFile(table, bar, line.Files[0], line.Partial);
  TIlvarSaveOptions options;
  // The backup is made here, not by the save's own option, which goes on
  // without one: a backup asked for and not made stops the copy before the
  // target is touched.
  const std::string& target = line.Files[1];
  if (line.Backup && plat::FileExists(target)) {
    std::string message;
    if (!plat::CopyFileOver(target, plat::ChangeFileExt(target, file::kBackupExtension),
                            message)) {
      throw std::runtime_error(message + "; " + target + " is not written");
    }
  }
  if (line.HasSorted) {
    table.SetIndexFieldNames(line.Sorted);
    options.Include(savSortOnIndex);
  }
  table.SetSaveOptions(options);
  SaveFile(table, bar, line.Files[1]);
  return kExitOk;
}

}  // namespace

// At 50 percent 15 of the 30 places are filled, at 99 percent 29, so the bar is full only at 100.
// The clamping keeps both repeat counts from going negative, and "%3d" keeps the frame's width
// constant so that each one covers the last.
std::string ProgressFrame(const std::string& label, int percent) {
  constexpr int kWidth = 30;
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  const int filled = percent * kWidth / 100;
  char number[8];
  std::snprintf(number, sizeof(number), "%3d%%", percent);
  return "\r" + label + " [" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(kWidth - filled), '.') + "] " + number;
}

int RunIlvar(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             bool err_is_terminal) {
  if (args.empty()) {
    err << "ilvar: no command; see ilvar --help\n";
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    out << IlvarHelp() << FieldTypeNamesHelp() << '\n';
    out.flush();
    return out ? kExitOk : kExitFailed;
  }
  if (args[0] == "--version") {
    out << plat::VersionText("ilvar");
    out.flush();
    return out ? kExitOk : kExitFailed;
  }
  TToolMessages messages(err);
  TProgressBar bar(err, err_is_terminal);
  try {
    const TCommandLine line = ParseCommandLine(args);
    if (line.Command == "info") return RunInfo(line, out, bar, messages);
    if (line.Command == "dump") return RunDump(line, out, bar, messages);
    if (line.Command == "import") return RunImport(line, err, bar, messages);
    return RunCopy(line, bar, messages);
  } catch (const TUsageError& error) {
    bar.End();
    err << "ilvar: " << error.what() << "; see ilvar --help\n";
    return kExitUsage;
  } catch (const std::exception& error) {
    bar.End();
    err << "ilvar: " << MessageText(error.what()) << '\n';
    return kExitFailed;
  }
}

}  // namespace ilvar::tool
