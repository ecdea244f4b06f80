#pragma once
// Lays a report out into pages: page header, report header, column header, one detail band
// per row (stretching memos, splitting across pages when a row is taller than a page),
// report footer, and the page footer at the bottom of every page.
#include <QDateTime>
#include <QHash>

#include "platform/report/PageModel.h"
#include "platform/report/TextMetrics.h"

namespace orvex::report {

class Report;
class ReportBand;

class ReportLayout {
public:
    // The work budget of a layout: rows and texts come from outside, so a report is refused (with
    // orvex::Error) beyond this many pages (a listing of 1,000,000 rows takes about 18,600). Bands
    // that cannot fit on a page are refused as well.
    static constexpr int kMaxPages = 50000;

    explicit ReportLayout(Report& report);
    PageModel run();

private:
    struct Cell {
        const ReportElement* element;
        QRectF rect;  // relative to the band
        QStringList lines;
        int font = -1;
        double lineHeight = 0;
        bool stretches = false;  // a memo: its lines may continue on the next page
    };

    void newPage();
    void endPage();
    void printBand(ReportBand* band);
    // What of a band cannot go on to the next page: its height, its texts that do not wrap, and the
    // first line of each wrapped text.
    static double fixedPart(const ReportBand* band, const std::vector<Cell>& cells);
    std::vector<Cell> cellsOf(ReportBand* band, double* height);
    void place(ReportBand* band, double y, double height, const std::vector<Cell>& cells, bool bandItems);
    QString textOf(const ReportElement* e);
    // Whether an element shares its place with another one of its band (then its fill is needed).
    bool overlapped(const ReportBand* band, const ReportElement* e);
    int fontIndex(const QFont& f);
    const QFont& fontOf(const ReportElement* e) const;

    Report& m_report;
    TextMetrics m_metrics;
    PageModel m_model;
    double m_bandWidth = 0, m_left = 0, m_top = 0, m_bottom = 0;
    double m_y = 0;
    double m_bodyTop = 0;     // where the page's own headers end
    QDateTime m_now;          // one moment of emission for every page
    bool m_freshPage = true;  // no detail printed on this page yet
    ReportPage* m_page = nullptr;
    QHash<QString, int> m_fontIndex;
    QHash<qint64, int> m_imageIndex;
    QHash<const ReportElement*, int> m_fieldIndex;
    QHash<QString, double> m_lineHeights;
    QHash<const ReportElement*, bool> m_overlapped;
};

}  // namespace orvex::report
