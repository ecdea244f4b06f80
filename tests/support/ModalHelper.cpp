/*
 * Gives a modal window's text, preferring a messageText property, and clicks a button found by
 * object name; a missing button is ignored.
 */
#include "tests/support/ModalHelper.h"

#include <QAbstractButton>
#include <QMessageBox>

QString modalText(QWidget* w) {
    if (const QVariant given = w->property("messageText"); given.isValid()) return given.toString();
    if (auto* box = qobject_cast<QMessageBox*>(w)) return box->text();
    return w->windowTitle();
}

void clickButton(QWidget* box, const char* objectName) {
    if (auto* b = box->findChild<QAbstractButton*>(QLatin1String(objectName))) b->click();
}
