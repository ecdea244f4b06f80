/*
 * Builds and styles the code-lookup controls of forms. CriaConsulta makes an edit, an icon-only
 * search button and a bold navy description label, and wires F3 in the edit to the button through
 * an event filter owned by the edit.
 */
#include "framework/U_Componentes.h"

#include <QKeyEvent>
#include <QTimer>

#include "platform/ui/Controls.h"
#include "platform/ui/ToolBand.h"

namespace {
const QColor kNavy(0, 0, 128);

// F3 in a code edit clicks its search button, when that button is enabled.
class TeclaF3 : public QObject {
public:
    TeclaF3(QObject* parent, QPushButton* botao) : QObject(parent), m_botao(botao) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F3) {
            if (m_botao->isEnabled()) m_botao->click();
            // F3 is consumed even when the button is disabled, so the edit never sees it.
            return true;
        }
        return false;
    }

private:
    QPushButton* m_botao;
};
}  // namespace

void LigaF3(QLineEdit* edit, QPushButton* botao) {
    edit->installEventFilter(new TeclaF3(edit, botao));
}

QLabel* Rotulo(QWidget* parent, const char* name, const QString& caption) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

void NegritoAzul(QLabel* l) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, kNavy);
    l->setPalette(p);
}

void TravaEdit(QLineEdit* e, bool trava) {
    e->setReadOnly(trava);
    QPalette p = e->palette();
    // Locked edits take the Button colour as their background; unlocking sets white, not the
    // earlier colour.
    p.setColor(QPalette::Base, trava ? e->palette().color(QPalette::Button) : QColor(Qt::white));
    e->setPalette(p);
}

void DevolveFoco(QWidget* w) {
    // Deferred to the event loop so it runs after the current event, such as a closing message
    // box; with w as the context object, the call is dropped if w is deleted first.
    QTimer::singleShot(0, w, [w] {
        w->window()->activateWindow();  // back from the message box
        w->setFocus();
    });
}

ConsultaComRotulo CriaConsulta(QWidget* parent, const QString& editName, const QString& buttonName,
                               const QString& labelName) {
    ConsultaComRotulo c{new orvex::ui::DBEdit(parent), new QPushButton(QStringLiteral("…"), parent),
                        new QLabel(parent)};
    c.edit->setObjectName(editName);
    c.edit->setFixedWidth(70);
    c.botao->setObjectName(buttonName);
    c.botao->setFixedSize(22, 22);
    c.botao->setText({});
    c.botao->setIcon(orvex::ui::commandIcon(QStringLiteral("B_Localiza")));
    // Tab skips the button; F3 in the edit reaches it instead.
    c.botao->setFocusPolicy(Qt::NoFocus);
    c.descricao->setObjectName(labelName);
    NegritoAzul(c.descricao);
    LigaF3(c.edit, c.botao);
    return c;
}
