/*
 * Puts a shared list model in a combo box and guards the box while rows come or go. The handler
 * before a change notes the current row and item and blocks signals; the one after it corrects the
 * choice where the tracking mode asks for it, then lifts the block. Both share one Avant, kept
 * alive by the connections.
 */
#include "SharedListCombo.h"

#include "ListModels.h"
#include "Named.h"

#include <QComboBox>
#include <QPersistentModelIndex>
#include <memory>

void montrerListe(QComboBox* combo, engine::ListModel& liste, Tracking suivi) {
    combo->setModel(&liste);
    struct Avant {
        bool tenus = false;
        int position = -1;
        QPersistentModelIndex element;
    };
    auto avant = std::make_shared<Avant>();
    // Connected after the combo box's own handlers: it has moved its current item when
    // the change ends here.
    const auto debut = [combo, avant, &liste] {
        avant->position = combo->currentIndex();
        avant->element = liste.index(avant->position);
        // A block set by someone else is left alone, here and at the end.
        if (!combo->signalsBlocked()) {
            combo->blockSignals(true);
            avant->tenus = true;
        }
    };
    const auto fin = [combo, avant, suivi] {
        // Tracking by position, row 4 of a list cut to 3 rows gives way to the first.
        if (suivi == Tracking::Position && avant->position >= 0 && avant->position < combo->count())
            combo->setCurrentIndex(avant->position);
        else if (suivi == Tracking::Position || !avant->element.isValid())
            selectFirst(combo);
        if (avant->tenus) {
            avant->tenus = false;
            combo->blockSignals(false);
        }
    };
    QObject::connect(&liste, &QAbstractItemModel::rowsAboutToBeInserted, combo, debut);
    QObject::connect(&liste, &QAbstractItemModel::rowsInserted, combo, fin);
    QObject::connect(&liste, &QAbstractItemModel::rowsAboutToBeRemoved, combo, debut);
    QObject::connect(&liste, &QAbstractItemModel::rowsRemoved, combo, fin);
}
