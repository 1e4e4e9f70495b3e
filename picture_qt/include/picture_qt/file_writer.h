#pragma once
// The one way the program's files reach the disk: the renderer's picture, its frames and
// animation, and the window's Save. A file is written whole or not at all.
//
// - A regular file, or a name not yet taken, is written to a temporary file in the same
//   folder; every write is checked, the data is flushed to the disk, and only then is the
//   temporary renamed over the target. A failed write (full disk, I/O error) leaves an old
//   file byte for byte as it was, and no temporary behind. A replaced file keeps its
//   permission bits (and its owner, where the process may set it).
// - A symbolic link stays as it is: the file it points to is written (made if missing).
// - Anything else that exists (a FIFO, a character device, /dev/stdout) is opened and
//   written in place, never replaced.

#include <QByteArrayView>
#include <QString>

// Writes `bytes` as the whole content of `path`. Returns why it could not, or an empty
// text. Safe to call from several threads at once.
QString WriteWholeFile(const QString& path, QByteArrayView bytes);

// Writes all of `bytes` to an open descriptor, such as standard output. Returns why it
// could not, or an empty text.
QString WriteToDescriptor(int descriptor, QByteArrayView bytes);
