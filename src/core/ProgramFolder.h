#pragma once
#include <QString>
#include <QStringList>

// The running executable's folder, with a trailing separator. Every data file
// of the program is named relative to it.
QString ProgramFolder();

// Tests point the program at a folder of their own; an empty text restores
// the executable's folder.
void SetProgramFolderOverride(const QString& folder);

// The files in the program folder that hold the program's data: the archive
// and the password file. No output of the program may replace them.
inline constexpr char ArchiveFileName[] = "Clienti.rbc";
inline constexpr char PasswordFileName[] = "unins000.dll";
QStringList ProgramDataFiles();
