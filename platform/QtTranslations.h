// Qt's own texts in the program's language: the file dialog with its
// buttons, places and columns, the standard dialogs' buttons and the fields'
// context menus. Qt's Chinese translation (Debian's qt6-translations-l10n)
// is installed on the application while the language is Chinese, and none
// while it is English, Qt's own.
#pragma once

namespace platform {

// Installs or removes the translation for the language; a window or dialog
// made from then on shows Qt's texts in it. The windows already there are not
// told (they would all repaint): the program relabels its own. Without the
// translation's file Qt's texts stay English: false then, true otherwise.
bool FollowLanguageInQt(bool chinese);
// Whether the Chinese translation is installed on the application now.
bool QtChineseInstalled();

} // namespace platform
