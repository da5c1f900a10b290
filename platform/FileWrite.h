#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace tabulix::platform {

// Writes all size bytes of data to the descriptor, going on after interruptions and
// short writes. 0 when all were written, else the errno that stopped it (ENOSPC
// when the system wrote nothing and gave no reason).
int WriteWhole(int descriptor, const char* data, std::size_t size);
// The same at a given offset of the file, leaving the descriptor's position alone.
int WriteWholeAt(int descriptor, const char* data, std::size_t size, std::uint64_t offset);

// Asks the system to start writing a range of the file out to the disk, without waiting
// for it: a large file written in one go then finds little left to write when it is synced
// at the end. Best effort; nothing where the system has no such request.
void StartWriteBack(int descriptor, std::uint64_t offset, std::uint64_t size);

// Makes one folder (its parent must exist). 0, or the errno that stopped it (EEXIST when
// something of that name is there already).
int MakeFolder(const QString& path);

// Lets the file's owner run it (a downloaded program keeps no such right of its own).
// 0, or the errno that stopped it.
int AllowOwnerToRun(int descriptor);

// Whether the stream is a terminal that a person watches (so progress may be drawn there).
bool IsTerminal(std::FILE* stream);

} // namespace tabulix::platform
