#pragma once
// The language of the texts that come from Qt itself: its print, preview and
// file dialogs, its standard buttons, file types, sizes and dates.

namespace Language {

// Makes them Italian, as the rest of the program: Qt's own Italian
// translation, the program's translation of what Qt's lacks (installed above
// it), the Italian locale as the default for numbers, dates and the names of
// file types, Qt's own file dialogs rather than the desktop's, and sizes and
// dates written the Italian way in every file dialog. Call once, after the
// application object exists.
void InstallItalian();

} // namespace Language
