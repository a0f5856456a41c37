#pragma once

class QLineEdit;

// A telephone field: only digits are taken, whichever way they come in, and
// the field lays them out as they are typed the way the payer table keeps a
// telephone (FormatPhone): "(11)3333-4444", or "(11)98765-4321" for a
// nine-digit number. A text set by the program is shown as it stands.
void InstallPhoneInput(QLineEdit* field);
