// Windows refuses to replace or shorten a file while any process has it mapped, so a run that maps its input
// would keep the user's other programs (and itself, for dornik in place or tovaly's master) from writing it.
// Files are read whole instead: the run then holds a copy that nothing can change under it.
#include "platform/mapped_file.h"

#include <memory>

namespace jf {

SharedBytes MapWholeFile(const std::string& name, FileOpenMode mode) {
  return SharedBytes(std::make_shared<const std::string>(ReadWholeFile(name, mode)));
}

BytesWithRoom MapWholeFileWithRoom(const std::string& name, FileOpenMode mode) {
  const std::string bytes = ReadWholeFile(name, mode);
  return BytesWithRoom(bytes, bytes.size());
}

// Nothing is mapped, so nothing can change under the run.
void CheckMappedFiles() {}

}  // namespace jf
