#pragma once

class QLineEdit;

// A field whose typed letters become capitals, as the registers keep their
// names and addresses. Only what the user types, pastes or drops changes:
// text that was already there (a stored row, an address filled by the
// postal-code lookup) keeps its case.
void InstallUpperCaseInput(QLineEdit* field);
