#pragma once
#include <QString>
#include <QStringList>

// The program folder, with a trailing separator. Every data file of the
// program is named relative to it. In order of precedence it is:
//  - the folder a test set (SetProgramFolderOverride);
//  - the folder named by --cartella (SetProgramFolderChoice) or, without
//    one, by the environment variable RUBRICORA_CARTELLA: a folder several
//    desks share, for one;
//  - the running executable's folder, where the program runs from a folder
//    of its own (a build, a copy on a USB stick);
//  - the user's data folder, $XDG_DATA_HOME/Rubricora (~/.local/share/
//    Rubricora), for an installed program: one whose executable lies in a
//    bin folder beside the installation's share/rubricora, or in a folder
//    this user cannot write.
QString ProgramFolder();

// Tests point the program at a folder of their own; an empty text restores
// the folder the program would use.
void SetProgramFolderOverride(const QString& folder);

// The folder named on the command line (made absolute); an empty text
// leaves the choice to RUBRICORA_CARTELLA and the installation.
void SetProgramFolderChoice(const QString& folder);
inline constexpr char FolderOption[] = "cartella";
inline constexpr char FolderVariable[] = "RUBRICORA_CARTELLA";

// The installation's own files, shared by its users (the initial password
// file, the guide): share/rubricora beside the executable's bin folder, with
// a trailing separator; empty when the program is not installed.
QString InstalledFolder();

// Makes the program folder ready at start: the user's data folder is made
// when missing (for this user alone), and a folder without a password file
// gets the installation's initial one. A folder named by --cartella or
// RUBRICORA_CARTELLA must be there already (a shared folder not mounted is
// not replaced by an empty one). False, with the reason in Italian, when
// the folder cannot be used.
bool PrepareProgramFolder(QString* error);

// The guide: Guida.pdf in the program folder, else the installation's.
QString GuidePath();

// The files in the program folder that hold the program's data: the archive
// and the password file. No output of the program may replace them.
inline constexpr char ArchiveFileName[] = "Clienti.rbc";
inline constexpr char PasswordFileName[] = "unins000.dll";
QStringList ProgramDataFiles();
