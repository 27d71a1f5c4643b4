// Path strings and directory trees. Paths are byte strings with '/' as the
// only separator. The pure path functions touch no file system. The tree
// walks never follow a symbolic link inside the tree: a link is an entry of
// its own (listed, removed, left alone), never a way out of the tree. They
// work on trees of any depth and width with a few descriptors and little
// stack (no recursion), and a walk that cannot complete because descriptors
// or memory run out is reported as a failure, never as a smaller tree. A
// folder that another party moves out of the tree while a walk is below it
// never leads the walk up into its new parent: the walk goes back to the
// folder it came from, or fails when it can no longer find it (ESTALE).
// Only ForceRemoveDirectory and PathToRealPath log, at error level.
#ifndef UVOFYROFW_PATHS_H
#define UVOFYROFW_PATHS_H

#include <uvofyrofw/export.h>

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ZETO {

// Everything up to and including the last '/'; empty without a '/'.
UVO_EXPORT std::string ExtractFilePath(const std::string &fileFullName);
// Everything after the last '/'; the whole string without a '/'.
UVO_EXPORT std::string ExtractFileName(const std::string &fileFullName);
// Everything after the last '.' anywhere in the string (also across a '/');
// empty without a '.'.
UVO_EXPORT std::string ExtractFileExt(const std::string &fileName);
// path without one trailing '/', if it ends with one.
UVO_EXPORT std::string ExcludeTrailingPathDelimiter(const std::string &path);
// path with a '/' appended unless it ends with one; "" stays "".
UVO_EXPORT std::string IncludeTrailingPathDelimiter(const std::string &path);

// The running program's file, from /proc/self/exe; empty when unreadable.
UVO_EXPORT std::string GetCurrentProcFullFileName();
// The folder of that file, ending with '/'.
UVO_EXPORT std::string GetCurrentProcPath();

// Appends to files the path of every entry below path that is not a
// directory (files, symbolic links, devices...), depth first: the files of a
// subdirectory come where the subdirectory was met. Directories themselves
// are not listed, and a subdirectory that cannot be opened is left out. Each
// listed path is path (without a trailing '/') + '/' + the names below it,
// so "/" gives absolute paths and a relative path relative ones. Nothing is
// appended when path cannot be opened as a directory, nor when the walk
// cannot complete (descriptors or memory ran out: errno EMFILE, ENFILE or
// ENOMEM; a folder moved out of the tree meanwhile: ESTALE). Afterwards errno
// is 0 when every folder was listed, and otherwise tells why path or a
// subfolder could not be read.
UVO_EXPORT void GetDirFiles(const std::string &path, std::vector<std::string> &files);
// No file below path: every folder was listed and held no file, or path is
// missing or no folder. False when a folder could not be read, since the
// tree may hold files there.
UVO_EXPORT bool IsEmptyFolder(const std::string &path);
// The sum of the sizes (stat, following links) of the files GetDirFiles
// lists, with errno as GetDirFiles leaves it; 0 when path cannot be opened
// or the walk cannot complete.
UVO_EXPORT uint64_t GetFolderSize(const std::string &path);

// Creates path and every missing folder above it, with mode 0755 before the
// umask; true when path exists afterwards.
UVO_EXPORT bool ForceCreateDirectory(const std::string &path);
// Removes the tree at path: every entry below it (a symbolic link is removed
// itself, never what it points to), then path. A path that is itself a link
// (a trailing '/' or not) is removed as a link; the folder it leads to stays
// whole. True when path no longer exists. An entry that cannot be removed
// keeps its folder and the folders above it; the failures are logged and the
// result is false.
UVO_EXPORT bool ForceRemoveDirectory(const std::string &path);
// True when fileName does not exist or was removed.
UVO_EXPORT bool RemoveFile(const std::string &fileName);

// chmod of fileName (following a symbolic link).
UVO_EXPORT bool ChangeMode(const std::string &fileName, const mode_t &mode);
// chmod of fileName, false when it does not exist.
UVO_EXPORT bool ChangeModeFile(const std::string &fileName, const mode_t &mode);
// Gives mode to path and to every file and folder below it, each folder
// after its contents. Symbolic links below path are left alone, and so is
// what they point to: a link never carries the change out of the tree.
// False when path cannot be opened, a folder below it cannot be read, an
// entry's mode cannot be changed (its folder then keeps its mode), or the
// walk cannot complete.
UVO_EXPORT bool ChangeModeDirectory(const std::string &path, const mode_t &mode);

// The canonical absolute form of path (links, "." and ".." resolved) in
// realPath. False for an empty path or one of 4096 bytes or more, or when the
// path cannot be resolved or does not exist.
UVO_EXPORT bool PathToRealPath(const std::string &path, std::string &realPath);

} // namespace ZETO

#endif
