// Whole-file helpers: load a file (by path or through a descriptor) into a
// string or a byte vector, save one to a file, name the file behind a
// descriptor, and search or count a text in a file. Loads never return more
// than the load limit of 32 MiB (0x2000000 bytes). Results are bool (counts
// for the counting functions); nothing throws for bad input. No state, no
// locks; concurrent access to one file is not coordinated.
#ifndef UVOFYROFW_FILE_CONTENTS_H
#define UVOFYROFW_FILE_CONTENTS_H

#include <uvofyrofw/export.h>

#include <string>
#include <vector>

namespace ZETO {

// The whole file as text. False, with content untouched, when the file cannot
// be opened or is longer than the load limit. A file whose length cannot be
// learnt by seeking (kernel files) is read to its end; one that turns out
// longer than the limit fails and leaves content empty.
UVO_EXPORT bool LoadStringFromFile(const std::string &filePath, std::string &content);

// Writes content to the file, created if missing, truncating it when truncated
// is true and appending otherwise. Empty content succeeds without touching the
// file. False when the file cannot be opened or not every byte reached it
// (a full disk included).
UVO_EXPORT bool SaveStringToFile(const std::string &filePath, const std::string &content,
                                 bool truncated = true);

// The whole file behind fd (a descriptor above 0), read from its start; the
// descriptor is left after the data read. A pipe, FIFO or socket is read
// itself, from where it stands to its end (more than the load limit fails,
// content untouched). A kernel file that seeks to 0 (/proc/self/cmdline) is
// read to its end through fd; one that cannot seek at all is loaded again by
// the absolute path behind it. An empty file (or pipe) succeeds and leaves
// content as it was; a file holding less than the length seeking told
// (kernel attributes) fails.
UVO_EXPORT bool LoadStringFromFd(int fd, std::string &content);

// The file behind fd, loaded again by its path as LoadStringFromFile does;
// false when no absolute path is behind it (pipes, sockets: their "pipe:[N]"
// names are no paths), or when the file at that path is not fd's file (fd's
// file was deleted, replaced or never had a name: the path then ends in
// " (deleted)", and a file of that name is another one).
UVO_EXPORT bool LoadStringFromFdToFile(int fd, std::string &content);

// One write of content to fd (a descriptor above 0); false unless every byte
// was written. Empty content succeeds without writing.
UVO_EXPORT bool SaveStringToFd(int fd, const std::string &content);

// The whole file as bytes, replacing content, as LoadStringFromFile reads
// it: a file that cannot seek (a FIFO, a device) is read to its end from the
// stream opened for it, and so is a kernel file that seeks to 0
// (/proc/self/cmdline); one longer than the load limit fails and leaves
// content empty. A file that holds fewer bytes than its length claims (sysfs
// attributes, a file shrinking meanwhile) gives the bytes it held.
UVO_EXPORT bool LoadBufferFromFile(const std::string &filePath, std::vector<char> &content);

// Appends the bytes of a file whose size cannot be learnt by seeking (device
// and kernel attribute files) to content, reading to its end. A file longer
// than the load limit fails and leaves content empty.
UVO_EXPORT bool LoadBufferFromNodeFile(const std::string &filePath, std::vector<char> &content);

// SaveStringToFile for bytes.
UVO_EXPORT bool SaveBufferToFile(const std::string &filePath, const std::vector<char> &content,
                                 bool truncated = true);

// True when access(F_OK) succeeds.
UVO_EXPORT bool FileExists(const std::string &fileName);

// Whether the file holds subStr (false for an empty subStr or a failed load);
// without caseSensitive both texts are compared lower-cased byte by byte.
UVO_EXPORT bool StringExistsInFile(const std::string &fileName, const std::string &subStr,
                                   bool caseSensitive = true);

// Occurrences of subStr in the file, as CountStrInStr counts them; -1 for an
// empty subStr or a failed load.
UVO_EXPORT int CountStrInFile(const std::string &fileName, const std::string &subStr,
                              bool caseSensitive = true);

// Non-overlapping occurrences of subStr in str, searched from the start
// ("aaaa" holds "aa" twice); 0 for an empty subStr.
UVO_EXPORT int CountStrInStr(const std::string &str, const std::string &subStr);

// The path behind fd (a descriptor above 0) as /proc/self/fd shows it, or
// empty.
UVO_EXPORT std::string GetFileNameByFd(const int fd);

} // namespace ZETO

#endif
