#include "platform/ui/ToolBand.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace orvex::ui {

namespace {
const QColor kBandColor(157, 157, 255);

// Our own glyph for a command: a rounded square with the caption's initial, navy when enabled
// and grey when disabled.
QPixmap glyph(const QString& letter, const QColor& fill) {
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
    p.drawText(pm.rect(), Qt::AlignCenter, letter);
    return pm;
}

QIcon glyphFor(const QString& caption) {
    const QString letter = QString(caption).remove(u'&').left(1).toUpper();
    QIcon icon(glyph(letter, QColor(0, 0, 128)));
    icon.addPixmap(glyph(letter, QColor(170, 170, 170)), QIcon::Disabled);
    return icon;
}
}  // namespace

SpeedButton::SpeedButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setFixedSize(65, 26);
    // The caption under a small glyph, both inside the 26-pixel button.
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(10, 10));
    setStyleSheet(QStringLiteral("QToolButton { padding: 0px; margin: 0px; }"));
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
