/*
 * Turns a Report into a PageModel of pages that hold positioned fills, texts, images, lines and
 * rectangles. run sets up the paper and margins, opens the first page, prints every enabled detail
 * band once per data row, then the report footers, and closes the last page. newPage reserves the
 * page-footer area and places the page headers, the report header on page one, and the column
 * headers; endPage fills the reserved area with the footers. printBand measures a band through
 * cellsOf, then places it whole, moves it to a new page, or splits its wrapped texts over pages;
 * place emits the items. Fonts, images, field indexes and overlap answers are cached for the whole
 * run.
 */
#include "platform/report/ReportLayout.h"

#include <QDateTime>
#include <QScopeGuard>
#include <cmath>

#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"
#include "platform/report/Report.h"

namespace orvex::report {

namespace {
// The enabled bands of one kind, in the order they were added; a disabled band is skipped wherever
// the layout asks for bands.
std::vector<ReportBand*> bandsOf(const Report& r, BandKind kind) {
    std::vector<ReportBand*> out;
    for (const auto& b : r.bands())
        if (b->kind() == kind && b->enabled) out.push_back(b.get());
    return out;
}
// The element kinds that get a font and lines of text in cellsOf; images and shapes keep their
// designed frame.
bool printsText(ElementKind k) {
    return k == ElementKind::Label || k == ElementKind::DataText || k == ElementKind::Memo ||
           k == ElementKind::SystemData;
}
}  // namespace

ReportLayout::ReportLayout(Report& report) : m_report(report), m_metrics(report.unit()) {}

const QFont& ReportLayout::fontOf(const ReportElement* e) const {
    return e->font ? *e->font : m_report.font;
}

// Gives each distinct font (by QFont::key) one slot in the model's font list and measures its line
// height once, so elements with equal fonts share an index.
int ReportLayout::fontIndex(const QFont& f) {
    const QString key = f.key();
    auto it = m_fontIndex.constFind(key);
    if (it != m_fontIndex.constEnd()) return *it;
    m_model.fonts.push_back(f);
    const int index = int(m_model.fonts.size()) - 1;
    m_fontIndex.insert(key, index);
    m_lineHeights.insert(key, m_metrics.lineHeight(f));
    return index;
}

// The text an element prints at this point of the layout; data-bound texts read the current row
// and print nothing with no data source or past the last row.
QString ReportLayout::textOf(const ReportElement* e) {
    switch (e->kind()) {
        case ElementKind::Label:
            return e->caption;
        case ElementKind::DataText:
        case ElementKind::Memo: {
            ReportDataSource* data = m_report.dataSource();
            if (!data || data->eof()) return {};
            auto it = m_fieldIndex.find(e);
            // The field is looked up once per element, and a missing field is cached as -1 as
            // well.
            if (it == m_fieldIndex.end()) it = m_fieldIndex.insert(e, data->fieldIndex(e->fieldName));
            return *it < 0 ? QString() : data->text(*it);  // a text bound to no field prints nothing
        }
        case ElementKind::SystemData: {
            // Every date and time on every page comes from the one moment taken in run.
            const QDateTime& now = m_now;
            const QString date = FormatSettings::qtShortDateFormat();
            switch (e->systemData) {
                case SystemDataKind::Date:
                    return now.toString(e->dateFormat.isEmpty() ? date : e->dateFormat);
                case SystemDataKind::Time:
                    return now.toString(e->dateFormat.isEmpty() ? QStringLiteral("HH:mm:ss") : e->dateFormat);
                case SystemDataKind::DateTime:
                    return now.toString(e->dateFormat.isEmpty() ? date + QStringLiteral(" HH:mm:ss") : e->dateFormat);
                case SystemDataKind::PageNumber:
                    // The page being laid out is the last one in the model, so the count is its
                    // 1-based number, also for the footers placed by endPage.
                    return QString::number(m_model.pages.size());
            }
            return {};
        }
        default:
            return {};
    }
}

// Measures a band for the current row: each enabled element becomes a cell, and *height becomes
// the larger of the band's height and the lowest bottom of a text cell; images and shapes never
// raise it.
std::vector<ReportLayout::Cell> ReportLayout::cellsOf(ReportBand* band, double* height) {
    std::vector<Cell> cells;
    cells.reserve(band->elements().size());
    *height = band->height;
    for (const auto& owned : band->elements()) {
        const ReportElement* e = owned.get();
        if (!e->enabled) continue;
        Cell c{e, QRectF(e->left, e->top, e->width, e->height), {}, -1, 0, false};
        if (printsText(e->kind())) {
            const QFont& f = fontOf(e);
            c.font = fontIndex(f);
            c.lineHeight = m_lineHeights.value(f.key());
            const QString text = textOf(e);
            // A text element designed with no height gets one line.
            if (c.rect.height() <= 0) c.rect.setHeight(c.lineHeight);
            if (e->autoSize) {
                const double w = m_metrics.width(f, text);
                // Autosize keeps the right edge or the centre: a frame at left 10, width 50 with a
                // 20-wide text becomes 40..60 when right-aligned and 25..45 when centred.
                if (e->alignment == HAlign::Right)
                    c.rect.setLeft(c.rect.right() - w);
                else if (e->alignment == HAlign::Center)
                    c.rect.moveLeft(c.rect.center().x() - w / 2);
                c.rect.setWidth(w);
            }
            if (e->bandAlign == BandAlign::Left) c.rect.moveLeft(0);
            if (e->bandAlign == BandAlign::Right) c.rect.moveLeft(m_bandWidth - c.rect.width());
            // The width a text may wrap into: its own frame, the whole band when it is
            // band-aligned, or from its left to the band's right edge.
            const double room = !e->autoSize                      ? c.rect.width()
                                : e->bandAlign != BandAlign::None ? m_bandWidth
                                                                  : m_bandWidth - c.rect.left();
            const bool wraps =
                e->kind() == ElementKind::Memo || (e->wordWrap && !text.isEmpty() && m_metrics.width(f, text) > room);
            if (wraps) {
                c.lines = m_metrics.wrap(f, text, room);
                if (e->autoSize) {
                    // An autosized wrapped text takes the whole room; a band-aligned one then
                    // starts at the band's left, since its room is the band width.
                    c.rect.setWidth(room);
                    if (e->bandAlign == BandAlign::Left || e->bandAlign == BandAlign::Right) c.rect.moveLeft(0);
                }
                const double needed = c.lines.size() * c.lineHeight;
                if (needed > c.rect.height()) c.rect.setHeight(needed);
                // Every wrapped text (a memo, a data text or a label with word wrap) goes on over the
                // next pages when it is taller than what is left, so that each of its lines lands on one.
                c.stretches = true;
            } else {
                // An unwrapped autosized text keeps its whole text, its width having been set to
                // fit it; any other text goes through TextMetrics::fit against the frame's width.
                c.lines = {e->autoSize ? text : m_metrics.fit(f, text, c.rect.width())};
            }
            *height = std::max(*height, c.rect.bottom());
        } else if (e->bandAlign == BandAlign::Right) {
            c.rect.moveLeft(m_bandWidth - c.rect.width());
        } else if (e->bandAlign == BandAlign::Left) {
            c.rect.moveLeft(0);
        }
        cells.push_back(std::move(c));
    }
    return cells;
}

// Tested on the designed frames, not the laid-out ones, with zero heights counted as 1 so lines
// can still intersect.
bool ReportLayout::overlapped(const ReportBand* band, const ReportElement* e) {
    auto it = m_overlapped.constFind(e);
    if (it != m_overlapped.constEnd()) return *it;
    const QRectF r(e->left, e->top, e->width, std::max(e->height, 1.0));
    bool any = false;
    for (const auto& other : band->elements())
        if (other.get() != e && other->enabled &&
            r.intersects(QRectF(other->left, other->top, other->width, std::max(other->height, 1.0))))
            any = true;
    m_overlapped.insert(e, any);
    return any;
}

// Emits a band's items at page position y in paint order: band fill, each cell's fill and content,
// then the frame lines around an area of band width by the given height.
void ReportLayout::place(ReportBand* band, double y, double height, const std::vector<Cell>& cells, bool bandItems) {
    auto& items = m_page->items;
    const QRectF area(m_left, y, m_bandWidth, height);
    // White on white paper paints nothing: bands do not overlap, so such a fill is left out.
    const QColor beneath = band->transparent ? QColor(Qt::white) : band->background;
    if (bandItems && !band->transparent && band->background != QColor(Qt::white)) {
        PlacedItem fill{ItemKind::Fill, band->name(), {}, area, {}};
        fill.color = band->background;
        items.push_back(std::move(fill));
    }
    for (const Cell& c : cells) {
        const ReportElement* e = c.element;
        const QRectF r = c.rect.translated(m_left, y);
        // An opaque element gets its own fill only when its colour differs from what lies beneath
        // or another element overlaps it: a lone white label on a white band gets none.
        if (!e->transparent && e->kind() != ElementKind::Shape && (e->background != beneath || overlapped(band, e))) {
            PlacedItem fill{ItemKind::Fill, band->name(), e->name(), r, {}};
            fill.color = e->background;
            items.push_back(std::move(fill));
        }
        PlacedItem item{ItemKind::Text, band->name(), e->name(), r, {}};
        item.color = e->color;
        switch (e->kind()) {
            case ElementKind::Image: {
                // Any fill for this element was already pushed above.
                if (e->picture.isNull()) continue;  // an empty frame prints nothing
                item.kind = ItemKind::Image;
                // Images are shared by QImage::cacheKey, so one picture placed on many pages is
                // stored once.
                auto it = m_imageIndex.constFind(e->picture.cacheKey());
                if (it == m_imageIndex.constEnd()) {
                    m_model.images.push_back(e->picture);
                    it = m_imageIndex.insert(e->picture.cacheKey(), int(m_model.images.size()) - 1);
                }
                item.image = *it;
                break;
            }
            case ElementKind::Shape:
                item.penWidthPt = e->penWidthPt;
                if (e->shape == ShapeKind::Rectangle) {
                    item.kind = ItemKind::Rect;
                } else {
                    item.kind = ItemKind::Line;
                    // A line is a rect of zero height or width, drawn by the painter from its top
                    // left to its bottom right.
                    item.rect = e->shape == ShapeKind::HorizontalLine ? QRectF(r.topLeft(), QSizeF(r.width(), 0))
                                                                      : QRectF(r.topLeft(), QSizeF(0, r.height()));
                }
                break;
            default:
                item.lines = c.lines;
                item.font = c.font;
                item.lineHeight = c.lineHeight;
                item.alignment = e->alignment;
                break;
        }
        items.push_back(std::move(item));
    }
    if (bandItems) {
        const BandFrame& f = band->frame;
        auto line = [&](QPointF a, QPointF b) {
            PlacedItem l{ItemKind::Line, band->name(), {}, QRectF(a, b), {}};
            l.color = f.color;
            l.penWidthPt = f.widthPt;
            items.push_back(std::move(l));
        };
        if (f.top) line(area.topLeft(), area.topRight());
        if (f.bottom) line(area.bottomLeft(), area.bottomRight());
        if (f.left) line(area.topLeft(), area.bottomLeft());
        if (f.right) line(area.topRight(), area.bottomRight());
    }
}

// For example, a band of height 10 with a memo at top 2 and line height 5 gives 10, since 2 + 5 =
// 7; a label ending at 12 raises it to 12.
double ReportLayout::fixedPart(const ReportBand* band, const std::vector<Cell>& cells) {
    double fixed = band->height;
    for (const Cell& c : cells) fixed = std::max(fixed, c.stretches ? c.rect.top() + c.lineHeight : c.rect.bottom());
    return fixed;
}

// Tries in turn the whole band on this page, the whole band on a new page, then splitting its
// wrapped texts over pages. beforePrint runs first, so its changes show in the measured cells.
void ReportLayout::printBand(ReportBand* band) {
    if (band->beforePrint) band->beforePrint();
    double height = 0;
    std::vector<Cell> cells = cellsOf(band, &height);
    const bool detail = band->kind() == BandKind::Detail;
    if (m_y + height <= m_bottom) {
        place(band, m_y, height, cells, true);
        m_y += height;
        // Only a detail band marks the page as used; other bands leave it fresh.
        if (detail) m_freshPage = false;
        return;
    }
    // What cannot be continued (the band's own height, texts that do not wrap, the first line of each
    // wrapped text) must fit on a page below its headers, or no page could hold it.
    const double fixed = fixedPart(band, cells);
    if (fixed > m_bottom - m_bodyTop)
        throw Error(QStringLiteral("The report's band %1 cannot fit on a page: it needs %2 of the %3 that the page "
                                   "leaves below its headers and above its footer")
                        .arg(band->name())
                        .arg(fixed, 0, 'f', 1)
                        .arg(std::max(0.0, m_bottom - m_bodyTop), 0, 'f', 1));
    // The band goes to a new page unless this page has no detail yet and the fixed part fits here;
    // then it is split from here instead of leaving the page empty.
    if (!m_freshPage || m_y + fixed > m_bottom) {
        endPage();
        newPage();
        if (m_y + height <= m_bottom) {
            place(band, m_y, height, cells, true);
            m_y += height;
            m_freshPage = !detail;
            return;
        }
    }
    // Taller than a whole page: what fits prints here, the wrapped texts go on over the next pages.
    bool first = true;
    // Each turn fills the rest of a page: the first turn prints every cell, later turns only the
    // remaining lines of stretching cells, their rects moved to the top of the band's area.
    for (;;) {
        const double room = m_bottom - m_y;
        double need = first ? height : 0;
        if (!first)
            for (const Cell& c : cells)
                if (c.stretches && !c.lines.isEmpty())
                    need = std::max(need, c.rect.top() + c.lines.size() * c.lineHeight);
        // The remaining lines fit: they print with their rects cut to the lines left, and m_y
        // moves below the tallest of them.
        if (need <= room || need <= 0) {
            std::vector<Cell> rest;
            for (const Cell& c : cells)
                if (first || (c.stretches && !c.lines.isEmpty())) rest.push_back(c);
            for (Cell& c : rest)
                if (c.stretches) c.rect.setHeight(c.lines.size() * c.lineHeight);
            place(band, m_y, std::max(need, 0.0), rest, true);
            m_y += need;
            m_freshPage = false;
            return;
        }
        std::vector<Cell> part;
        for (Cell& c : cells) {
            if (!c.stretches) {
                if (first) part.push_back(c);
                continue;
            }
            if (c.lines.isEmpty()) continue;
            // At least one line fits: the band's first line was checked against the page above.
            const qsizetype fits = std::max<qsizetype>(1, qsizetype(std::floor((room - c.rect.top()) / c.lineHeight)));
            Cell piece = c;
            piece.lines = c.lines.mid(0, fits);
            piece.rect.setHeight(piece.lines.size() * c.lineHeight);
            part.push_back(piece);
            c.lines = c.lines.mid(fits);
            c.rect.moveTop(0);
        }
        // The part takes the rest of the page as its height, so the band's fill and frame reach
        // the page's body bottom.
        place(band, m_y, room, part, true);
        first = false;
        bool more = false;
        for (const Cell& c : cells) more = more || (c.stretches && !c.lines.isEmpty());
        if (!more) {  // the last lines filled this page exactly: no page of nothing after it
            m_y = m_bottom;
            m_freshPage = false;
            return;
        }
        endPage();
        newPage();
    }
}

// Checks the page budget, reserves the footers' height, places the page headers, the report header
// on the first page only and the column headers, and leaves m_y where the body starts.
void ReportLayout::newPage() {
    if (qsizetype(m_model.pages.size()) >= kMaxPages)
        throw Error(QStringLiteral("The report would have more than %1 pages; print fewer rows").arg(kMaxPages));
    m_model.pages.emplace_back();
    m_page = &m_model.pages.back();
    m_y = m_top;
    m_freshPage = true;
    // A page footer keeps its height, or more where an element of it reaches further down (its
    // wrapped texts keep their first line there; see endPage).
    double footer = 0;
    for (ReportBand* b : bandsOf(m_report, BandKind::PageFooter)) {
        double h = 0;
        // Footers are measured here without their beforePrint, which endPage runs; the height
        // reserved matches what endPage advances by.
        footer += std::max(b->height, fixedPart(b, cellsOf(b, &h)));
    }
    m_bottom = m_model.paper.height() - m_report.margins.bottom() - footer;
    // The page's own bands: they repeat on every page, so together they must leave room for a line.
    struct PageBand {
        ReportBand* band;
        std::vector<Cell> cells;
        double height = 0;
    };
    double headers = 0;
    std::vector<PageBand> pageBands;
    for (BandKind kind : {BandKind::PageHeader, BandKind::ColumnHeader})
        for (ReportBand* b : bandsOf(m_report, kind)) {
            PageBand pb{b, {}, 0};
            // Each header's beforePrint runs once per page, and its cells serve both the height
            // check and the placing.
            if (b->beforePrint) b->beforePrint();
            pb.cells = cellsOf(b, &pb.height);
            headers += pb.height;
            pageBands.push_back(std::move(pb));
        }
    // The body top leaves out the report header, which prints on the first page only.
    m_bodyTop = m_y + headers;
    if (m_bodyTop + m_model.lineHeight > m_bottom)
        throw Error(QStringLiteral("The report's page bands (%1 of headers and %2 of footer) leave no room for its "
                                   "lines on a page of %3")
                        .arg(headers, 0, 'f', 1)
                        .arg(footer, 0, 'f', 1)
                        .arg(m_model.paper.height(), 0, 'f', 1));
    for (const PageBand& pb : pageBands) {
        if (pb.band->kind() != BandKind::PageHeader) continue;
        place(pb.band, m_y, pb.height, pb.cells, true);
        m_y += pb.height;
    }
    if (m_model.pages.size() == 1)
        for (ReportBand* b : bandsOf(m_report, BandKind::ReportHeader)) printBand(b);
    for (const PageBand& pb : pageBands) {
        if (pb.band->kind() != BandKind::ColumnHeader) continue;
        place(pb.band, m_y, pb.height, pb.cells, true);
        m_y += pb.height;
    }
    // Set again because the report header, printed through printBand, may have cleared it.
    m_freshPage = true;
}

// Places the page footers downwards from m_bottom, one under another, in the area newPage
// reserved.
void ReportLayout::endPage() {
    double y = m_bottom;
    const double paperBottom = m_model.paper.height() - m_report.margins.bottom();
    for (ReportBand* b : bandsOf(m_report, BandKind::PageFooter)) {
        double h = 0;
        if (b->beforePrint) b->beforePrint();
        auto cells = cellsOf(b, &h);
        // A footer cannot go on to another page: its wrapped texts keep the lines that fit above the
        // bottom margin, the last of them ending in an ellipsis.
        for (Cell& c : cells) {
            if (c.lines.isEmpty() || c.lineHeight <= 0) continue;
            const double avail = paperBottom - y - c.rect.top();
            if (c.lines.size() < 2) {
                if (c.stretches && c.rect.height() > avail) c.rect.setHeight(std::max(avail, c.lineHeight));
                continue;
            }
            // With 30 left and line height 12, floor(30 / 12) = 2 lines are kept, never fewer than
            // one.
            const qsizetype fits = std::max<qsizetype>(1, qsizetype(std::floor(avail / c.lineHeight)));
            if (fits >= c.lines.size()) {
                if (c.rect.height() > avail) c.rect.setHeight(c.lines.size() * c.lineHeight);
                continue;
            }
            c.lines = c.lines.mid(0, fits);
            const QFont& f = fontOf(c.element);
            const QString ellipsis(QChar(0x2026));
            // The last line is first fitted with the ellipsis added; when fitting cut the ellipsis
            // off, the line is fitted to the width less the ellipsis and the ellipsis appended.
            QString last = m_metrics.fit(f, c.lines.last() + ellipsis, c.rect.width());
            if (!last.endsWith(ellipsis))
                last = m_metrics.fit(f, c.lines.last(), c.rect.width() - m_metrics.width(f, ellipsis)) + ellipsis;
            c.lines.last() = last;
            c.rect.setHeight(fits * c.lineHeight);
        }
        place(b, y, b->height, cells, true);
        // Advances by the same amount newPage reserved for this footer.
        y += std::max(b->height, fixedPart(b, cells));
    }
}

PageModel ReportLayout::run() {
    m_model.unit = m_report.unit();
    m_model.paper = m_report.paperSize();
    m_model.orientation = m_report.orientation;
    m_model.pageSize = m_report.pageSize;
    m_model.lineHeight = m_metrics.lineHeight(m_report.font);
    m_bandWidth = m_report.bandWidth();
    m_left = m_report.margins.left();
    m_top = m_report.margins.top();
    m_now = QDateTime::currentDateTime();
    ReportDataSource* data = m_report.dataSource();
    // The rows' cursor goes back where it was, also when the layout fails.
    const auto done = qScopeGuard([data] {
        if (data) data->finish();
    });
    // The first page, with its report header, is laid out before data->first() positions the rows.
    newPage();
    const auto details = bandsOf(m_report, BandKind::Detail);
    if (data) {
        data->first();
        while (!data->eof()) {
            // Every enabled detail band prints once for each row, in the order the bands were
            // added.
            for (ReportBand* b : details) printBand(b);
            data->next();
        }
    }
    for (ReportBand* b : bandsOf(m_report, BandKind::ReportFooter)) printBand(b);
    // Closes the last page with its footers; a report with no rows still has the page opened
    // above.
    endPage();
    return std::move(m_model);
}

}  // namespace orvex::report
