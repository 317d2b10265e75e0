#pragma once
#include <QString>

// The running executable's folder, with a trailing separator. Every data file
// of the program is named relative to it.
QString ProgramFolder();

// Tests point the program at a folder of their own; an empty text restores
// the executable's folder.
void SetProgramFolderOverride(const QString& folder);
