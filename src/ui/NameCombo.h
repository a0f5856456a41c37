#pragma once

class QComboBox;

// A drop-down of names (the payers): as wide as `characters` capitals, so
// that the longest name a register holds shows whole, and dropping down as a
// list of `rows` rows below the box, in every style (some styles would open
// it as a menu the height of the screen). Typing a name's start jumps to it.
namespace NameCombo {

void setUp(QComboBox* combo, int characters = 40, int rows = 8);

} // namespace NameCombo
