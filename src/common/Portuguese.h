#pragma once

// The program speaks Brazilian Portuguese whatever the machine's locale:
// QLocale's default becomes pt_BR (dates, numbers, month and day names in
// Qt's own widgets) and Qt's own texts (the standard buttons, the file and
// print dialogs, the calendar, the print preview) are translated with Qt's
// pt_BR catalogue from the system's Qt translations folder. Called once by
// each program right after its application object exists. False when the
// catalogue is missing: the locale is set all the same, Qt's texts stay in
// English.
bool UseBrazilianPortuguese();
