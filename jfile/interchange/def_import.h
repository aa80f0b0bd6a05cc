// The library's strict DEF reader: applies a DEF file's title, field types and widths, sort, find and filter
// settings, first column, read-only flag, category and (JFile 5 layouts) sort presets to a database whose fields
// already exist. Popup lists, filter presets and defaults are not read.
#pragma once

#include <string>

#include "jfile/interchange/text_dialect.h"
#include "jfile/model/jfile.h"

namespace jf {

// Applies the DEF file file_name to db. A name without a folder is looked for beside the database's own file
// (in the current folder when the database has none); a name that is a folder gets the database's file name;
// the extension DEF is added when the name has none. A missing file (or key) changes nothing.
//
// Strict: a Types, Widths or Sort list whose length differs from the field count (three for Sort), a type that
// differs from a field's existing type, a width or sort field that is no number, or a FirstCol outside 1..field
// count raises EFormatError with a message beginning "ImportDEF: ". A number the database cannot hold (a width,
// sort, find or filter field, category or sort preset field out of its range) raises ERangeError. A DEF file that
// exists but cannot be read raises EFOpenError. The first error stops the import: the title, and after the lists
// the find, filter, first column, read-only and category settings, may already be applied; types, widths, sort
// fields and presets are applied only when everything before them was accepted.
//
// A list or setting the file leaves empty keeps the database's current value. With TextDialect::kUtf8 the file
// is read as UTF-8 (LoadDefDocument).
void ImportDEF(TJFILE& db, const std::string& file_name, TextDialect dialect = TextDialect::kWindows1252);

// Applies the DEF file at def_path as ImportDEF does, taking the name as it stands (a name without a folder
// means the current folder).
void ApplyDefFile(TJFILE& db, const std::string& def_path, TextDialect dialect = TextDialect::kWindows1252);

}  // namespace jf
