// SPDX-License-Identifier: MIT
// The life of a table: created from field definitions, filled, sorted by a
// key, searched, edited, saved to a file and opened again from it; there an
// edit reverted, and a delete saved and committed.
//
//   table-tour <directory>     writes <directory>/stock.d
#include <dataset/TField.h>
#include <dataset/Utf8Text.h>
#include <engine/TIlvarTable.h>
#include <platform/CodePage.h>
#include <platform/DateTime.h>
#include <platform/Errors.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

namespace {

// One line per record, in the table's current order, texts in UTF-8.
void Print(ilvar::TIlvarTable& table, const char* title) {
  std::printf("%s:\n", title);
  for (table.First(); !table.Eof(); table.Next()) {
    std::string line;
    for (int i = 0; i < table.FieldCount(); ++i) {
      if (i > 0) line += " | ";
      line += ds::AsUtf8(*table.Fields()[i]);
    }
    std::printf("  %s\n", line.c_str());
  }
}

plat::TDateTime Date(int year, int month, int day) {
  plat::TDateTime date = 0;
  plat::TryEncodeDate(year, month, day, date);
  return date;
}

void AppendGrade(ilvar::TIlvarTable& table, const char* name, int code, double density,
                 plat::TDateTime checked, bool in_stock, const char* note) {
  table.Append();
  ds::SetAsUtf8(*table.FieldByName("Name"), name);
  table.FieldByName("Code")->SetAsInteger(code);
  table.FieldByName("Density")->SetAsFloat(density);
  table.FieldByName("Checked")->SetAsDateTime(checked);
  table.FieldByName("InStock")->SetAsBoolean(in_stock);
  ds::SetAsUtf8(*table.FieldByName("Note"), note);
  table.Post();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: table-tour <directory>\n");
    return 2;
  }
  const std::string file_name = std::string(argv[1]) + "/stock.d";
  try {
    // A new table: no file name, so it opens empty (lmClear) with these fields.
    ilvar::TIlvarTable table;
    table.FieldDefs().Add("Name", ds::ftString, 20);
    table.FieldDefs().Add("Code", ds::ftInteger);
    table.FieldDefs().Add("Density", ds::ftFloat);
    table.FieldDefs().Add("Checked", ds::ftDate);
    table.FieldDefs().Add("InStock", ds::ftBoolean);
    table.FieldDefs().Add("Note", ds::ftString, 60);  // longer texts live outside the record
    table.Open();

    AppendGrade(table, "Ст3сп", 3, 7850, Date(2024, 3, 1), true, "общего назначения");
    AppendGrade(table, "20", 20, 7859, Date(2024, 2, 15), true, "конструкционная");
    AppendGrade(table, "12Х18Н10Т", 1218, 7900, Date(2023, 11, 30), false, "нержавеющая");
    AppendGrade(table, "09Г2С", 92, 7850, Date(2024, 1, 9), true, "низколегированная");
    Print(table, "appended");

    // Sorted by a key: the visible order follows the field, the store stays.
    table.SetIndexFieldNames("Name");
    Print(table, "by name");

    // Locate takes its value in Windows-1251, as every text of the engine.
    if (!table.Locate("Name", plat::TVariant(plat::Utf8ToCp1251("09Г2С")), {})) {
      std::fprintf(stderr, "09Г2С not found\n");
      return 1;
    }
    table.Edit();
    table.FieldByName("Density")->SetAsFloat(7840);
    ds::SetAsUtf8(*table.FieldByName("Note"), "низколегированная, уточнено");
    table.Post();
    std::printf("edited %s; unsaved changes: %s\n", ds::AsUtf8(*table.FieldByName("Name")).c_str(),
                table.NeedToSave() ? "yes" : "no");

    table.SaveToFile(file_name);
    table.Close();

    // Opened again from its file: the same records and the edit.
    ilvar::TIlvarTable again;
    again.SetTableName(file_name);
    again.SetIndexFieldNames("Code");
    again.Open();
    std::printf("reopened %d records\n", again.RecordCount());
    Print(again, "by code");

    // An edit posted, then reverted: the record has its old values again.
    again.First();
    again.Edit();
    again.FieldByName("Density")->SetAsFloat(1);
    again.Post();
    again.RevertChanges();
    std::printf("reverted: %s %s\n", ds::AsUtf8(*again.FieldByName("Name")).c_str(),
                again.FieldByName("Density")->AsString().c_str());

    // A delete saved to the file (SaveChanges writes a table opened from
    // one), then committed: nothing is left to revert.
    if (!again.Locate("Code", plat::TVariant(std::int32_t{1218}), {})) return 1;
    again.Delete();
    again.SaveChanges();
    again.CommitChanges();
    std::printf("saved %d records; unsaved changes: %s\n", again.RecordCount(),
                again.NeedToSave() ? "yes" : "no");
    return 0;
  } catch (const std::exception& error) {
    // Engine messages are Windows-1251 texts too.
    std::fprintf(stderr, "table-tour: %s\n", plat::Cp1251ToUtf8(error.what()).c_str());
    return 1;
  }
}
