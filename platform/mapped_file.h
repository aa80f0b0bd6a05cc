// Files mapped into memory, so that a large database or text file is read without copying it. A mapped file can
// change under the run (another program cuts it short or writes into it): the run then never crashes, reads zero
// bytes where the file was cut, and CheckMappedFiles reports the change before any output is committed.
#pragma once

#include <string>

#include "platform/file_io.h"
#include "platform/stream.h"

namespace jf {

// The whole of an existing regular file, with ReadWholeFile's errors. Mapped where the system allows (the bytes
// stay mapped for as long as the result or a copy of it lives), else read.
SharedBytes MapWholeFile(const std::string& name, FileOpenMode mode);

// The same, followed by room the run may write to, as large as the file; the file is never written. The room is
// taken from the system as it is first written, where the system allows.
BytesWithRoom MapWholeFileWithRoom(const std::string& name, FileOpenMode mode);

// Raises EInOutError "<name> was changed by another program while it was read" when a file still mapped has been
// cut short under a reader, or its size or modification time differ from when it was mapped.
void CheckMappedFiles();

}  // namespace jf
