#pragma once

class QComboBox;
namespace engine {
class ListModel;
}

// What a combo box keeps when the list it shows changes under it.
enum class Tracking {
    Element,  // its item, or the first one when its item is gone
    Position, // its row, or the first one when the list is too short
};

// Shows a list that the whole program shares. The combo box's signals are held while the
// list changes, so that a closed window does not act on a choice nobody made.
void montrerListe(QComboBox* combo, engine::ListModel& liste, Tracking suivi = Tracking::Element);
