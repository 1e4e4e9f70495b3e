#pragma once
// The one way the program's files reach the disk: the renderer's picture, its frames and
// animation, and the window's Save. A file is written whole or not at all. Paths are the
// file system's bytes; the reasons returned are the system's own texts (strerror).
//
// - A regular file, or a name not yet taken, is written to a temporary file in the same
//   folder; every write is checked, the data is flushed to the disk, and only then is the
//   temporary renamed over the target. A failed write (full disk, I/O error) leaves an old
//   file byte for byte as it was, and no temporary behind. A replaced file keeps its
//   owner, group and permission bits.
// - An existing file the process may not write is refused ("Permission denied"), as cp
//   refuses it, even where its folder would let it be replaced; so is one whose owner or
//   group the process could not give the new file.
// - A symbolic link stays as it is: the file it points to is written (made if missing).
// - Anything else that exists (a FIFO, a character device, /dev/stdout) is opened and
//   written in place, never replaced.
// The temporaries are recorded (temporary_files.h), so a stopping signal can remove them.

#include <span>
#include <string>

// Writes `bytes` as the whole content of `path`. Returns why it could not, or an empty
// text. Safe to call from several threads at once.
std::string WriteWholeFile(const std::string& path, std::span<const char> bytes);

// Writes all of `bytes` to an open descriptor, such as standard output. Returns why it
// could not, or an empty text.
std::string WriteToDescriptor(int descriptor, std::span<const char> bytes);

// Makes the folder `path` and any folder above it that is missing, as mkdir -p does.
// Returns why it could not ("Not a directory" where a file holds a name on the way), or
// an empty text.
std::string MakeFolders(const std::string& path);
