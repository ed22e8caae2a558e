#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "engine/ConversionRun.h"

namespace kovrin::platform {

// A step by which a save file reaches the disk and takes the save path's place.
enum class SaveStep {
    NewFile,      // the new file is made beside the save path (refused: none can be made there)
    Write,        // a piece of the document is handed to the system
    Attributes,   // the new file gets the save file's permission bits
    Flush,        // the document is written out to the device
    Link,         // the new file without a name gets one: a name of its own, or a new save path
    Rename,       // the new file takes the save path's place
    FlushFolder,  // the folder's new entry is written out to the device
    // the folder could not be flushed (refused above, or a folder that may not be read): the
    // whole file system that holds the new file is written out instead
    SyncFileSystem,
    // Written in place (no new file can take the save path's place):
    Backup,        // a durable copy of the old content is made
    Empty,         // the save file is emptied, to be written from its start
    RemoveBackup,  // the new content flushed, the copy goes
};

struct SaveSettings {
    // Flush the document before it takes the save path's place, and the folder after it: once
    // a run has reported success, a power cut leaves the new document whole at the save path,
    // and a write error the device reports late fails the run. Off only for throw-away output.
    bool durable = true;
    // A test seam: told of each step before it is taken; answering false makes the step fail as
    // the system's call would.
    std::function<bool(SaveStep)> watch;
    // Make the new file without a name where the file system can (Linux: O_TMPFILE). Off only to
    // try the file with a name that is made where it cannot.
    bool namelessTemporary = true;
};

// The file layer of this operating system (Files_posix.cpp on Linux, Files_win32.cpp on Windows).
// On Windows the same guarantees hold in Windows terms: sharing denied is share mode 0 (no
// program at all can open a held file, and a file open elsewhere cannot be held); devices (NUL,
// COM1, \\.\...) are refused before anything is opened; the source is known by its volume and
// file id; a read-only save file and a dangling symbolic link at the save path are refused; an
// existing save file is replaced by ReplaceFileW (its attributes, security and streams kept), a
// new one moved into place with write-through, so there is no separate FlushFolder step.
//
// What the service guarantees:
// - Every refusal and failure is accounted for by LastFailure (the service's, the source's or the
//   save file's): the step, and the system's error number or the layer's own reason, so that the
//   message can name the file at fault and the cause.
// - FileExists is true for anything but a directory, symbolic links followed: a dangling link is
//   false, a FIFO, device or socket is true (opening it then fails).
// - OpenRead opens regular files only, never waits (a FIFO fails at once) and holds the file with
//   sharing denied: a second opening by this or another run fails until the handle is released.
// - Create refuses, without creating or changing anything: an empty path, a directory, a path in
//   a missing folder, anything that is neither a regular file nor missing, a file held by another
//   run, and the source by any name (another spelling, a hard link, a symbolic link). The source
//   must be one that this service opened; any other SourceFile is refused, since its identity
//   cannot be checked.
// - Create writes into a new file beside the save file, which only its owner may read or write;
//   Commit gives it its permission bits (the replaced file's, or for a new file those the
//   process's umask leaves of 0666) and the replaced file's owner and group as far as the process
//   may (the superuser both, another user a group it is a member of; setuid and setgid only where
//   the owner is kept, setgid only with its group), flushes it, renames it over the save path and flushes the
//   folder (see SaveSettings), so an existing save file keeps its content until then, nobody
//   else can read the document before it is whole, and after a power cut the save path holds the
//   old document or the new one, whole. A symbolic link at the save path stays; its target
//   receives the new content. A link is followed only where the kernel's fs.protected_symlinks
//   rule would follow it (in a sticky folder that everyone may write, only a link of this user or
//   of the folder's owner), whether or not that rule is on; any other is refused.
// - No new file outlives its run. On Linux it has no name until Commit gives it one where the
//   file system can (O_TMPFILE), so a run that is killed leaves nothing; a ".kovrin-*.tmp" name
//   that it needs (a file system without such files, or the moment between its name and the
//   rename) is removed when SIGINT, SIGTERM or SIGHUP ends the program, and what a run killed
//   otherwise left (this version's or an older one's, of this user, held by no process) is
//   removed by the next Create in that folder. On Windows the system deletes the new file when
//   its handle closes, however the program ends, until Commit keeps it.
// - With SaveMode::CreateNew, Create refuses a save path where something is, and Commit puts the
//   new file there only if nothing is there still (Linux: renameat2's RENAME_NOREPLACE, or a
//   second link; Windows: a move that does not replace): a file made there by another program or
//   run in the meantime is kept, and the save fails.
// - Where no new file can be made in that folder, or the existing save file may be written but
//   not replaced (another owner's file in a folder with the sticky bit, such as /tmp), it is
//   written in place: first a copy of its old content is made and flushed with its name (Linux:
//   ".NAME.kovrin-backup" beside it where the folder lets this user make a file, else
//   kovrin/backup/ in the user's state folder, $XDG_STATE_HOME or ~/.local/state; Windows: the
//   same name beside it, else %LOCALAPPDATA%\Kovrin\backup, written through), then it is
//   emptied and written; Commit flushes it and removes the copy. A failed run puts the old content
//   back from the copy and removes it (where that fails the copy stays, named in the failure), so
//   a run that is killed at any moment leaves the old content in the copy. Create refuses a save
//   file of which an earlier run left such a copy (BackupLeftOver, naming it): the user chooses
//   which content to keep.
std::unique_ptr<FileService> MakeFileService(SaveSettings settings = {});

// Standard input, read to its end into a temporary file that has no name (the run needs the
// source's size), as a source that FileService::Create accepts. Memory stays bounded whatever
// its length. nullptr, with `failure` set, when it cannot be read or the copy cannot be made.
std::unique_ptr<SourceFile> SpoolStandardInput(std::optional<FileFailure>& failure);

// Standard output as a save file: written as the run goes, with nothing to put in place. With
// `durable`, Commit flushes it where it is a file on a disk.
std::unique_ptr<SaveFile> StandardOutputFile(bool durable);

}  // namespace kovrin::platform
