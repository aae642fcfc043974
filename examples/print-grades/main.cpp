// SPDX-License-Identifier: MIT
// Prints the calculator's grade table read-only: a header line of field
// names, then one line per record, tab-separated, in UTF-8.
//
//   print-grades [ms.d]
#include <dataset/TField.h>
#include <dataset/Utf8Text.h>
#include <engine/TIlvarTable.h>
#include <platform/CodePage.h>

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
  const std::string file_name = argc > 1 ? argv[1] : "ms.d";
  try {
    ilvar::TIlvarTable table;
    table.SetTableName(file_name);
    // Nothing may change the file: edits are refused, nothing is saved.
    table.SetReadOnly(true);
    table.Open();
    for (int i = 0; i < table.FieldCount(); ++i) {
      std::printf("%s%s", i > 0 ? "\t" : "",
                  plat::Cp1251ToUtf8(table.Fields()[i]->FieldName()).c_str());
    }
    std::printf("\n");
    for (table.First(); !table.Eof(); table.Next()) {
      for (int i = 0; i < table.FieldCount(); ++i)
        std::printf("%s%s", i > 0 ? "\t" : "", ds::AsUtf8(*table.Fields()[i]).c_str());
      std::printf("\n");
    }
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "print-grades: %s\n", plat::Cp1251ToUtf8(error.what()).c_str());
    return 1;
  }
}
