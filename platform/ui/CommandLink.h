#pragma once
// A popup-menu command and the toolbar button it stands for act as one: the item is hidden when
// the button is hidden and disabled when the button is (its shortcut then does nothing).
#include <QAbstractButton>
#include <QAction>

namespace orvex::ui {

// The item follows the button from now on.
void followButton(QAction* item, QAbstractButton* button);
// Gives the item the button's state now (after code that set the item by itself).
void syncWithButton(QAction* item, const QAbstractButton* button);

}  // namespace orvex::ui
