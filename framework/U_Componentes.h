#pragma once
// Small pieces every register's windows use: labels, the bold navy caption of a looked-up
// description, an edit locked with the button-face colour, giving the focus back after a refusal,
// and a code edit with its search button (F3) and description label.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace orvex::ui {
class DBEdit;
}

// A label with its objectName and caption.
QLabel* Rotulo(QWidget* parent, const char* name, const QString& caption);
// Bold navy text: the look of a description that a code looks up.
void NegritoAzul(QLabel* label);
// Read-only with the button-face colour, or editable with the window colour.
void TravaEdit(QLineEdit* edit, bool trava);
// Gives the focus back to a control that refused its value, once the message box is gone (the
// exit handler runs while the focus is moving on, and the move would otherwise win).
void DevolveFoco(QWidget* control);

// F3 in the edit clicks the button while it is enabled.
void LigaF3(QLineEdit* edit, QPushButton* botao);

// A code edit, its small search button and the label of the looked-up description, laid out in a
// row; F3 in the edit clicks the button while it is enabled.
struct ConsultaComRotulo {
    orvex::ui::DBEdit* edit;
    QPushButton* botao;
    QLabel* descricao;
};
ConsultaComRotulo CriaConsulta(QWidget* parent, const QString& editName, const QString& buttonName,
                               const QString& labelName);
