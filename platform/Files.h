#pragma once

#include <memory>

#include "engine/ConversionRun.h"

namespace kovrin::platform {

// The file layer of this operating system (files_posix.cpp on Linux; a Windows layer stands
// beside it behind this same declaration).
//
// What the service guarantees:
// - FileExists is true for anything but a directory, symbolic links followed: a dangling link is
//   false, a FIFO, device or socket is true (opening it then fails).
// - OpenRead opens regular files only, never waits (a FIFO fails at once) and holds the file with
//   sharing denied: a second opening by this or another run fails until the handle is released.
// - Create refuses, without creating or changing anything: an empty path, a directory, a path in
//   a missing folder, anything that is neither a regular file nor missing, a file held by another
//   run, and the source by any name (another spelling, a hard link, a symbolic link). The source
//   must be one that this service opened; any other SourceFile is refused, since its identity
//   cannot be checked.
// - Create writes into a new file beside the save file and puts it in place only on Commit, so an
//   existing save file keeps its content (and its permission bits are carried over) until then.
//   A symbolic link at the save path stays; its target receives the new content. Where no new
//   file can be made in that folder but an existing save file may be written, it is emptied and
//   written in place; its old content (up to 64 MiB; a larger file is refused there) is kept
//   aside and put back if the run fails.
std::unique_ptr<FileService> MakeFileService();

}  // namespace kovrin::platform
