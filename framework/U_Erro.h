#pragma once
// The application-wide error dialog: asks the database for the user's text of a failure,
// shows it in a borderless window and keeps the raw message for the support report.
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>

#include "platform/ui/Form.h"

class TF_Erro : public orvex::ui::Form {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* parent = nullptr);

    // The application's exception handler: shows the database's text for the message.
    void Translate(QObject* sender, const std::exception& e);
    // What a failure of the on-line accounting posting ("CTB_ONLINE") opens instead of this
    // dialog: the accounting layer's inconsistency report, set by the module at load.
    std::function<void()> InconsistenciaContabil;
    QString MensagemTecnica;

    QPlainTextEdit* Memo1;
    QPushButton* SpeedButton1;
    QMenu* PopupMenu1;
    QAction* Copiarinformaestcnicas1;
    QAction* Fechar1;

    void SpeedButton1Click();
    void Copiarinformaestcnicas1Click();
    // The technical report copied to the clipboard.
    QString RelatorioTecnico() const;

protected:
    // The ordinary road: the database's text for the message, shown modally.
    // m: the message shown (the database's user text for it); tecnico: what only the technical copy adds.
    void Mostra(const QString& m, const QString& tecnico = {});
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

extern TF_Erro* F_Erro;
