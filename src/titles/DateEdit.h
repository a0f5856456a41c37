#pragma once

class QLineEdit;

// Gives a masked "dd/MM/yyyy" date field a button at its right end that drops
// a calendar down; a click on a day writes it into the field.
void AddCalendarDropDown(QLineEdit* dateEdit);
