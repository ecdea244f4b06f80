/*
 * Builds the borderless error window and routes each failure to it. Translate takes the exception:
 * an on-line accounting failure goes to the InconsistenciaContabil callback, and any other message
 * goes to Mostra together with the database's technical detail, if there is any. Mostra keeps the
 * raw message and that detail in MensagemTecnica, asks the database for the user's text (falling
 * back to the raw message) and shows the window modally. The OK button, Enter and the Fechar menu
 * item all close it through SpeedButton1Click, and the memo's context menu copies RelatorioTecnico
 * to the clipboard. paintEvent draws the side band, the frame and the warning disc instead of
 * using images.
 */
#include "framework/U_Erro.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>

#include "platform/db/Engine.h"
#include "platform/db/Query.h"
#include "platform/ui/Application.h"

TF_Erro* F_Erro = nullptr;

TF_Erro::TF_Erro(QWidget* parent) : orvex::ui::Form(parent) {
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    // No title bar: the window closes only through its own button, Enter or the menu, since
    // keyPressEvent also swallows Escape.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(479, 208);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setGeometry(160, 62, 305, 90);
    QPalette mp = Memo1->palette();
    mp.setColor(QPalette::Text, QColor(0, 0, 128));
    mp.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(mp);
    // The memo's standard copy/select menu is replaced by PopupMenu1, which the
    // customContextMenuRequested handler below pops up by hand.
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);

    SpeedButton1 = new QPushButton(QStringLiteral("&OK"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setFlat(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    // NoFocus leaves the focus in the memo, where Mostra puts it, when the button is clicked.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setGeometry(380, 165, 75, 26);
    QFont bf = SpeedButton1->font();
    bf.setBold(true);
    SpeedButton1->setFont(bf);
    QPalette bp = SpeedButton1->palette();
    bp.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    SpeedButton1->setPalette(bp);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    Fechar1->setShortcut(QKeySequence(Qt::Key_Return));
    Fechar1->setShortcutContext(Qt::WindowShortcut);
    // Adding the action to the form itself makes its Enter shortcut work while the popup menu is
    // closed.
    addAction(Fechar1);
    auto& app = orvex::ui::Application::instance();
    connect(SpeedButton1, &QPushButton::clicked, this, [this, &app] { app.guard([this] { SpeedButton1Click(); }); });
    connect(Fechar1, &QAction::triggered, this, [this, &app] { app.guard([this] { SpeedButton1Click(); }); });
    connect(Copiarinformaestcnicas1, &QAction::triggered, this,
            [this, &app] { app.guard([this] { Copiarinformaestcnicas1Click(); }); });
    // The click point comes in the memo's coordinates; mapToGlobal turns it into the screen
    // position that popup expects.
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(Memo1->mapToGlobal(p)); });
}

void TF_Erro::Translate(QObject*, const std::exception& e) {
    const QString m = QString::fromUtf8(e.what());
    // A failure of the on-line accounting posting opens the inconsistency report instead.
    if (m.contains(QLatin1String("CTB_ONLINE"), Qt::CaseSensitive) && InconsistenciaContabil) {
        try {
            InconsistenciaContabil();
        } catch (const orvex::Abort&) {
        } catch (const std::exception& falha) {
            // A failure of the procedure itself (recording, window, clearing) is shown as any
            // other; it never starts the procedure again.
            Mostra(QString::fromUtf8(falha.what()));
        }
        // Returning here keeps the ordinary dialog from also showing the CTB_ONLINE message after
        // the report ran.
        return;
    }
    // The engine's code and context go to the technical copy; the message alone is looked up.
    const auto* db = dynamic_cast<const orvex::db::DatabaseError*>(&e);
    // For any other exception type db is null, so the technical part is empty and MensagemTecnica
    // is the message alone.
    Mostra(m, db ? db->technical() : QString());
}

void TF_Erro::Mostra(const QString& m, const QString& tecnico) {
    // Example: m = "X" and tecnico = "A\nB" give "X\r\nA\r\nB"; these CRLF line ends carry over
    // into the clipboard report.
    MensagemTecnica = tecnico.isEmpty() ? m : m + QStringLiteral("\r\n") + QString(tecnico).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QString texto;
    try {
        orvex::db::Query q;
        q.setDatabaseName(QStringLiteral("Data_Base"));
        // The raw message is bound as :1, and the text shown is whatever the database function
        // returns for it.
        q.setSql({QStringLiteral("select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual")});
        q.paramByName(QStringLiteral("1")).setAsString(m);
        q.open();
        texto = q.fieldByName(QStringLiteral("mensagem")).asString();
    } catch (const std::exception&) {
        texto = m;  // without the database's text, the raw message is better than an empty window
    }
    Memo1->setPlainText(texto);
    Memo1->setFocus();
    ShowModal();
}

void TF_Erro::SpeedButton1Click() {
    // The button, the Fechar menu item and its Enter shortcut all end here.
    setModalResult(1);
}

QString TF_Erro::RelatorioTecnico() const {
    const QString crlf = QStringLiteral("\r\n");
    QString memo;
    // Each memo line is given a CRLF ending. Splitting an empty text still yields one empty piece,
    // which would leave a lone CRLF, so that case is cleared on the next line.
    for (const QString& line : Memo1->toPlainText().split(u'\n')) memo += line + crlf;
    if (Memo1->toPlainText().isEmpty()) memo.clear();
    // Example: memo "a\nb" and MensagemTecnica "t" give the first heading, "a\r\nb\r\n", two more
    // CRLFs, the second heading, and "t\r\n".
    return QStringLiteral("****** Mensagem Exibida ******") + crlf + memo + crlf + crlf +
           QStringLiteral("****** Mensagem Técnica ******") + crlf + MensagemTecnica + crlf;
}

void TF_Erro::Copiarinformaestcnicas1Click() {
    QApplication::clipboard()->setText(RelatorioTecnico());
}

void TF_Erro::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) return;  // only OK, Enter or "Fechar" close the message
    orvex::ui::Form::keyPressEvent(e);
}

void TF_Erro::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Image1: the blue band with the product name, and a raised edge in light and dark blue.
    p.fillRect(rect(), Qt::white);
    // The white fill comes first, so the blue band over the left 150 pixels and the frame lines
    // are painted on top of it.
    p.fillRect(QRect(0, 0, 150, height()), QColor(0, 128, 255));
    QFont f = font();
    f.setPixelSize(30);
    f.setItalic(true);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 150, height()), Qt::AlignCenter, QStringLiteral("ORVEX"));
    p.setPen(QPen(QColor(150, 200, 255), 2));
    p.drawLine(1, 1, width() - 1, 1);
    p.drawLine(1, 1, 1, height() - 1);
    p.setPen(QPen(QColor(0, 0, 128), 2));
    p.drawLine(width() - 1, 1, width() - 1, height() - 1);
    p.drawLine(1, height() - 1, width() - 1, height() - 1);
    // Image2: a dark-blue disc with a white exclamation mark.
    const QRect disc(160, 8, 48, 48);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 128));
    p.drawEllipse(disc);
    // The same bold font is reused, larger and upright, for the exclamation mark.
    f.setPixelSize(34);
    f.setItalic(false);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(disc, Qt::AlignCenter, QStringLiteral("!"));
}
