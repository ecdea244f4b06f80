// The listing of 10,000 rows x 5 columns written to a PDF file (data walked, laid out, painted)
// against a plain QPainter loop that draws the same cells' texts at the same positions on the
// same number of PDF pages, in the same run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include "bench/BenchData.h"
#include "framework/U_Listagem5.h"
#include "host/EmbeddedDatabase.h"
#include "module/ModuleLifecycle.h"
#include "platform/db/Database.h"
#include "platform/report/QueryDataSource.h"
#include "platform/report/ReportPainter.h"

using namespace orvex::report;

namespace {

// The row count the fixture fills in; the "10,000 rows" label matches only this value.
constexpr int kRows = 10000;

// Built once per process by get() on its first call, which comes before any timed loop, so filling
// the table is never timed. The temporary directory holds the database and both PDFs until exit.
// The one open query is shared by every listing built later.
struct Fixture {
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    orvex::db::Database database;
    std::unique_ptr<orvex::db::Query> query;
    Fixture() {
        db = host::EmbeddedDatabase::open(dir.path());
        bench::fillBenchTable(db, kRows);
        database.setDatabaseName("data_base");
        database.attachHandle("sqlite", db);
        query = std::make_unique<orvex::db::Query>();
        query->setDatabaseName("Data_Base");
        query->setSql({"SELECT ID, CODIGO, DESCRICAO, VALOR, DATA FROM ORVEX.BENCH ORDER BY ID"});
        query->open();
    }
    static Fixture& get() {
        static Fixture f;
        return f;
    }
    QString pdf(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

// The listing as the print command lays it out from a grid of five columns.
std::unique_ptr<TF_Listagem5> listing() {
    orvex::db::Query* q = Fixture::get().query.get();
    auto r = std::make_unique<TF_Listagem5>();
    r->DataSet = q;
    r->setDataSource(std::make_unique<QueryDataSource>(q));
    // Column widths in the listing's own units, one per selected column in select order.
    const int widths[] = {60, 80, 250, 100, 150};
    for (int c = 0; c < 5; ++c)
        r->AdicionaColuna({q->field(c).fieldName(), widths[c], q->field(c).fieldName(), &q->field(c), true},
                          TF_Listagem5::Origem::Grade);
    r->QRLabel1->caption = QStringLiteral("Listagem Benchmark");
    return r;
}

void BM_ListingToPdf(benchmark::State& state) {
    const QString file = Fixture::get().pdf("listing.pdf");
    size_t pages = 0;
    for (auto _ : state) {
        auto r = listing();
        // pages keeps the count from the last iteration only, reported as a counter.
        pages = r->prepare().pages.size();
        r->printToPdf(file);
    }
    state.counters["pages"] = double(pages);
    state.SetLabel("10,000 rows x 5 columns");
}
// Fixed at 3 iterations in each of 3 repetitions, so every run does the same work.
BENCHMARK(BM_ListingToPdf)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

// Of which: walking the rows and laying the pages out, without painting.
void BM_ListingLayoutOnly(benchmark::State& state) {
    for (auto _ : state) {
        auto r = listing();
        benchmark::DoNotOptimize(r->prepare().pages.size());
    }
}
BENCHMARK(BM_ListingLayoutOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

// The detail cells of the same listing, taken from its page model before timing.
struct Cell {
    QRectF rect;
    QString text;
    int flags;
};

// Builds the listing's page model before timing and keeps only the text items of DetailBand1, so
// titles and headers are not drawn. Each cell stays right-aligned if the model's item is.
void BM_PlainQPainterLoop(benchmark::State& state) {
    auto r = listing();
    const PageModel& m = r->prepare();
    std::vector<std::vector<Cell>> pages;
    for (const ReportPage& p : m.pages) {
        pages.emplace_back();
        for (const PlacedItem* i : p.inBand(QStringLiteral("DetailBand1")))
            if (i->kind == ItemKind::Text)
                pages.back().push_back(
                    {i->rect, i->text(),
                     Qt::AlignTop | (i->alignment == HAlign::Right ? Qt::AlignRight : Qt::AlignLeft)});
    }
    const QFont font = r->font;
    const QString file = Fixture::get().pdf("plain.pdf");
    // Converts the model's rects from 96 to 1200 units per inch: a 60-unit column becomes 750
    // device units wide.
    const double scale = 1200.0 / 96.0;
    for (auto _ : state) {
        QPdfWriter pdf(file);
        pdf.setResolution(1200);
        pdf.setPageLayout(ReportPainter(m).pageLayout());
        QPainter p(&pdf);
        p.setFont(font);
        p.setPen(Qt::black);
        bool first = true;
        for (const auto& page : pages) {
            // A new page is started between pages only, so the PDF has exactly pages.size() pages.
            if (!first) pdf.newPage();
            first = false;
            for (const Cell& c : page)
                p.drawText(QRectF(c.rect.left() * scale, c.rect.top() * scale, c.rect.width() * scale,
                                  c.rect.height() * scale),
                           c.flags, c.text);
        }
    }
    state.counters["pages"] = double(pages.size());
    state.SetLabel("same cells, same positions, same pages");
}
BENCHMARK(BM_PlainQPainterLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    // Keeps a platform the caller names, else offscreen; it must be set before QApplication is
    // constructed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
