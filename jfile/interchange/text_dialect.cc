/*
 * Maps the /UTF8 switch to the UTF-8 dialect, Windows-1252 otherwise.
 */
#include "jfile/interchange/text_dialect.h"

#include "common/command_line.h"

namespace jf {

TextDialect TakeDialectOption() { return SwitchFlag("UTF8") ? TextDialect::kUtf8 : TextDialect::kWindows1252; }

}  // namespace jf
