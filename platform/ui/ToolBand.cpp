#include "platform/ui/ToolBand.h"

#include <QHBoxLayout>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

// The pictures live in the platform's static library: their resource is registered explicitly.
static void initIconResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    Q_UNUSED(done);
}

namespace orvex::ui {

namespace {
constexpr int kIconSize = 12;  // the 16-pixel pictures, smoothly scaled: the caption fits under them in 26 pixels
const QColor kBandColor(157, 157, 255);
const char* const kButtonStyle = "QToolButton { padding: 0px; margin: 0px; }";

// The picture of a command (platform/ui/icons: Tango icons and our own drawings), with its
// disabled glyph: the same picture in grey, faded. Loaded when a button is first painted, not
// when the window is built (windows created at load would otherwise decode pictures nobody sees).
class CommandIconEngine : public QIconEngine {
public:
    explicit CommandIconEngine(QString path) : m_path(std::move(path)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, QIcon::Off));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        const bool grey = mode == QIcon::Disabled;
        QPixmap& cached = grey ? m_disabled : m_normal;
        if (cached.isNull()) cached = grey ? disabledGlyph(normal()) : normal();
        return size == cached.size() ? cached : cached.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        return size.boundedTo(QSize(kIconSize, kIconSize));
    }
    QIconEngine* clone() const override { return new CommandIconEngine(m_path); }
    QString key() const override { return QStringLiteral("orvex.command"); }

private:
    QPixmap normal() {
        if (m_normal.isNull()) m_normal = QPixmap(m_path);
        return m_normal;
    }
    static QPixmap disabledGlyph(const QPixmap& source) {
        QImage img = source.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const int g = 96 + qGray(line[x]) / 2;  // light grey, whatever the colour
                line[x] = qRgba(g, g, g, qAlpha(line[x]) / 2);
            }
        }
        return QPixmap::fromImage(img);
    }
    QString m_path;
    QPixmap m_normal, m_disabled;
};
}  // namespace

QIcon commandIcon(const QString& buttonName) {
    static const QHash<QString, QString> files{
        {QStringLiteral("B_Novo"), QStringLiteral("novo")},
        {QStringLiteral("B_Altera"), QStringLiteral("altera")},
        {QStringLiteral("B_Exclui"), QStringLiteral("exclui")},
        {QStringLiteral("B_Localiza"), QStringLiteral("localiza")},
        {QStringLiteral("B_Pesquisa"), QStringLiteral("localiza")},
        {QStringLiteral("B_Pesquisa_Principal"), QStringLiteral("localiza")},
        {QStringLiteral("B_Filtro"), QStringLiteral("filtro")},
        {QStringLiteral("B_Print"), QStringLiteral("imprime")},
        {QStringLiteral("B_Imprime"), QStringLiteral("imprime")},
        {QStringLiteral("B_Sair"), QStringLiteral("sair")},
        {QStringLiteral("B_Grava"), QStringLiteral("grava")},
        {QStringLiteral("B_OK"), QStringLiteral("ok")},
        {QStringLiteral("B_Cancela"), QStringLiteral("cancela")},
        {QStringLiteral("B_Tabela"), QStringLiteral("tabela")},
        {QStringLiteral("Adiciona"), QStringLiteral("adiciona")},
        {QStringLiteral("Remove"), QStringLiteral("remove")},
    };
    initIconResources();
    return QIcon(new CommandIconEngine(
        QStringLiteral(":/orvex/icons/%1.png").arg(files.value(buttonName, QStringLiteral("comando")))));
}

SpeedButton::SpeedButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setFixedSize(65, 26);
    // The caption under a small glyph, both inside the 26-pixel button.
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(kIconSize, kIconSize));
    // A button on a band takes the band's style sheet; one elsewhere gets its own.
    if (!parent || parent->styleSheet().isEmpty()) setStyleSheet(QString::fromLatin1(kButtonStyle));
    setFocusPolicy(Qt::NoFocus);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(11);
    setFont(f);
    // Bold navy caption; grey when the command is disabled, as the platform's flat buttons draw it.
    QPalette pal = palette();
    pal.setColor(QPalette::Active, QPalette::ButtonText, QColor(0, 0, 128));
    pal.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(0, 0, 128));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(160, 160, 160));
    setPalette(pal);
}

ToolBand::ToolBand(QWidget* window, int height) : QFrame(window) {
    setObjectName(QStringLiteral("Panel_ToolBar"));
    setFixedHeight(height);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBandColor);
    setPalette(pal);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("Panel_TopToolBar"));
    top->setFixedHeight(2);
    col->addWidget(top);
    m_toolBar = new QWidget(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setFixedHeight(30);
    m_toolBar->setAutoFillBackground(true);
    QPalette white = m_toolBar->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_toolBar->setPalette(white);
    // One style sheet for every button of the band (rather than one parsed per button).
    m_toolBar->setStyleSheet(QString::fromLatin1(kButtonStyle));
    m_row = new QHBoxLayout(m_toolBar);
    m_row->setContentsMargins(2, 2, 2, 2);
    m_row->setSpacing(0);
    m_row->addStretch(1);
    col->addWidget(m_toolBar);
    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel_Panel"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setFixedHeight(3);
    col->addStretch(1);
    col->addWidget(bevel);
}

void ToolBand::place(QWidget* item, const QString& before) {
    int at = m_row->count() - 1;  // the stretch stays last
    if (!before.isEmpty())
        for (int i = 0; i < m_row->count(); ++i)
            if (QWidget* w = m_row->itemAt(i)->widget(); w && w->objectName() == before) at = i;
    m_row->insertWidget(at, item);
}

SpeedButton* ToolBand::addButton(const QString& name, const QString& caption, const QString& hint, bool showHint,
                                 const QString& before) {
    auto* b = new SpeedButton(m_toolBar);
    b->setObjectName(name);
    b->setText(caption);
    b->setIcon(commandIcon(name));
    if (showHint) b->setToolTip(hint);
    b->setStatusTip(hint);
    place(b, before);
    return b;
}

void ToolBand::addSeparator(const QString& name, bool divider, const QString& before) {
    auto* s = new QFrame(m_toolBar);
    s->setObjectName(name);
    s->setFixedWidth(divider ? 8 : 4);
    if (divider) s->setFrameShape(QFrame::VLine);
    place(s, before);
}

}  // namespace orvex::ui
