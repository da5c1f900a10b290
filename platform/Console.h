#pragma once

#include <QString>

#include <cstdio>

namespace tabulix::platform {

// Ctrl-C (and, on Unix, kill and a closed terminal) from then on only sets a flag that a
// long job polls: it ends through its failure path, which removes what it had half written.
void CatchInterrupts();
// Whether such an interrupt has come.
bool Interrupted();

// Writes text and a line end to a console stream in the encoding that shows it right: the
// locale's on Unix; on Windows the console's own characters, or UTF-8 when redirected.
void PrintLine(std::FILE* stream, const QString& text);

} // namespace tabulix::platform
