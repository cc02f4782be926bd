#pragma once

// Qt's own texts in Russian, like the suite's: the standard buttons of message boxes ("Да",
// "Нет", "Отмена"), file dialogs and the context menus of text fields. The texts the programs
// set themselves are not touched. ProgramStart installs it for every program, right after the
// application object is made.
namespace QtTranslations {

// Installs Qt's Russian catalogue from Qt's translations folder. False (with one warning on
// standard error) when the catalogue is not there: the program then runs with Qt's English
// texts. A second call installs nothing more.
bool install();

} // namespace QtTranslations
