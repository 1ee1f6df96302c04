#pragma once

class QComboBox;
namespace store {
class ModeleListe;
}

// What a combo box keeps when the list it shows changes under it.
enum class Suivi {
    Element,  // its item, or the first one when its item is gone
    Position, // its row, or the first one when the list is too short
};

// Shows a list that the whole program shares. The combo box's signals are held while the
// list changes, so that a closed window does not act on a choice nobody made.
void montrerListe(QComboBox* combo, store::ModeleListe& liste, Suivi suivi = Suivi::Element);
