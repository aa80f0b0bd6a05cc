// The key decoder on both console character sets, and the translation of every key it gives.
#include <cstddef>
#include <cstdint>

#include "console/key_translation.h"
#include "fuzz/fuzz_support.h"
#include "platform/key_events.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const jf::KeyMacroTable table = jf::EditorKeyTable();
  for (jf::ConsoleCharset charset : {jf::ConsoleCharset::kCodePage850, jf::ConsoleCharset::kUtf8}) {
    size_t position = 0;
    jf::KeyEventDecoder decoder([&](int) { return position < size ? data[position++] : -1; }, charset);
    // Every key takes a byte, but for a byte an Esc hands back: the end comes within 2 * size + 2 keys.
    for (size_t keys = 0; keys <= 2 * size + 2 && !decoder.AtEnd(); ++keys) {
      if (std::optional<jf::KeyEvent> event = decoder.Read()) {
        jf::TranslatedKey key = jf::TranslateKeyEvent(*event);
        if (key.through_table && key.code >= 1 && key.code <= 255) table.Macro(key.code);
      }
    }
    if (!decoder.AtEnd()) __builtin_trap();
  }
  return 0;
}
