#include "platform/ui/ToolBand.h"

#include <QHBoxLayout>
#include <QIconEngine>
#include <QPainter>
#include <QVBoxLayout>

namespace orvex::ui {

namespace {
const QColor kBandColor(157, 157, 255);
const char* const kButtonStyle = "QToolButton { padding: 0px; margin: 0px; }";

// Our own glyph for a command: a rounded square with the caption's initial, navy when enabled
// and grey when disabled. Drawn when a button is first painted, not when the window is built
// (windows created at load would otherwise set up the fonts for buttons nobody sees yet).
class GlyphEngine : public QIconEngine {
public:
    explicit GlyphEngine(QString letter) : m_letter(std::move(letter)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, QIcon::Off));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        const bool grey = mode == QIcon::Disabled;
        QPixmap& cached = grey ? m_disabled : m_normal;
        if (cached.isNull()) cached = glyph(grey ? QColor(170, 170, 170) : QColor(0, 0, 128));
        return size == cached.size() ? cached : cached.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size.boundedTo(QSize(10, 10)); }
    QIconEngine* clone() const override { return new GlyphEngine(m_letter); }

private:
    QPixmap glyph(const QColor& fill) const {
        QPixmap pm(10, 10);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(fill);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(0.5, 0.5, 9, 9), 2, 2);
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(8);
        f.setBold(true);
        p.setFont(f);
        p.drawText(pm.rect(), Qt::AlignCenter, m_letter);
        return pm;
    }
    QString m_letter;
    QPixmap m_normal, m_disabled;
};

QIcon glyphFor(const QString& caption) {
    return QIcon(new GlyphEngine(QString(caption).remove(u'&').left(1).toUpper()));
}
}  // namespace

SpeedButton::SpeedButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setFixedSize(65, 26);
    // The caption under a small glyph, both inside the 26-pixel button.
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(10, 10));
    // A button on a band takes the band's style sheet; one elsewhere gets its own.
    if (!parent || parent->styleSheet().isEmpty()) setStyleSheet(QString::fromLatin1(kButtonStyle));
    setFocusPolicy(Qt::NoFocus);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(11);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::ButtonText, QColor(0, 0, 128));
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
    b->setIcon(glyphFor(caption));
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
