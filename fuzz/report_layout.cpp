// Fuzz target: the report layout with rows and bands from the input. The first bytes give the
// margins, the heights of the page header, column header and page footer, and up to four elements
// of the detail band (kind, position, size, word wrap, auto-size); the rest are the rows (lines) of
// one text column. A layout is refused with an error, or every line of text lands on a page (within
// the margins), every page after the first carries something of the report's own bands, and the
// pages stay within the layout's budget.
#include <QGuiApplication>
#include <QStringList>

#include "fuzz/FuzzSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/report/Report.h"
#include "platform/report/ReportLayout.h"

using namespace orvex::report;

namespace {

class Linhas : public ReportDataSource {
public:
    explicit Linhas(QStringList rows) : m_rows(std::move(rows)) {}
    void first() override { m_i = 0; }
    bool eof() const override { return m_i >= m_rows.size(); }
    void next() override { ++m_i; }
    int fieldIndex(const QString& name) const override { return name == QLatin1String("T") ? 0 : -1; }
    QString text(int) const override { return m_rows.value(m_i); }

private:
    QStringList m_rows;
    qsizetype m_i = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    static int argc = 1;
    static char name[] = "fuzz_report_layout";
    static char* argv[] = {name, nullptr};
    // Fonts need an application. It lives to the end of the process (Qt cannot destroy it among the
    // exit handlers); what fontconfig keeps is left out of the leak reports (fuzz/lsan.supp).
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
    size_t i = 0;
    auto byte = [&] { return i < size ? data[i++] : uint8_t(0); };

    Report r(Unit::Pixel);
    const double m = byte() % 120;
    r.margins = QMarginsF(m, m, m, byte() % 200);
    if (byte() & 1) r.orientation = QPageLayout::Landscape;
    const int cabecalho = byte(), colunas = byte(), rodape = byte();
    if (cabecalho) r.addBand(BandKind::PageHeader, "Cabecalho")->height = cabecalho * 5;
    if (colunas) r.addBand(BandKind::ColumnHeader, "Colunas")->height = colunas;
    if (rodape) {
        ReportBand* b = r.addBand(BandKind::PageFooter, "Rodape");
        b->height = rodape;
        ReportElement* e = b->add(ElementKind::Label, "NotaRodape");
        e->caption = QStringLiteral("rodapé com texto longo ").repeated(byte() % 16);
        e->width = 100 + byte();
        e->height = 16;
        e->wordWrap = true;
    }
    ReportBand* detalhe = r.addBand(BandKind::Detail, "Detalhe");
    detalhe->height = byte();
    const int elementos = 1 + byte() % 4;
    for (int k = 0; k < elementos; ++k) {
        const uint8_t tipo = byte();
        static const ElementKind kinds[] = {ElementKind::DataText, ElementKind::Memo, ElementKind::Label,
                                            ElementKind::SystemData};
        ReportElement* e = detalhe->add(kinds[tipo % 4], QStringLiteral("E%1").arg(k));
        e->fieldName = QStringLiteral("T");
        e->caption = QStringLiteral("título com quebra de palavras ").repeated(byte() % 64);
        e->left = byte();
        e->top = byte() % 64;
        e->width = 1 + byte() * 2;
        e->height = byte() % 48;
        e->wordWrap = tipo & 4;
        e->autoSize = tipo & 8;
        if (tipo & 16) e->alignment = HAlign::Right;
    }
    QStringList rows =
        QString::fromUtf8(reinterpret_cast<const char*>(data + std::min(i, size)), qsizetype(size - std::min(i, size)))
            .split(u'\n');
    if (rows.size() > 64) rows = rows.mid(0, 64);
    r.setDataSource(std::make_unique<Linhas>(rows));

    const PageModel* model = nullptr;
    try {
        model = &r.prepare();
    } catch (const orvex::Error& e) {
        FUZZ_CHECK(!e.message().isEmpty(), "a refusal without a message");
        return 0;
    }
    FUZZ_CHECK(model->pages.size() <= size_t(ReportLayout::kMaxPages), "more pages than the budget");
    const double topo = r.margins.top() - 0.01, fundo = model->paper.height() - r.margins.bottom() + 0.01;
    for (size_t p = 0; p < model->pages.size(); ++p) {
        bool corpo = false;
        for (const PlacedItem& it : model->pages[p].items) {
            if (it.band != QLatin1String("Cabecalho") && it.band != QLatin1String("Colunas") &&
                it.band != QLatin1String("Rodape"))
                corpo = true;
            if (it.kind != ItemKind::Text || it.lines.isEmpty()) continue;
            const double fim = it.lines.size() > 1 ? it.rect.top() + it.lines.size() * it.lineHeight : it.rect.bottom();
            FUZZ_CHECK(it.rect.top() >= topo && fim <= fundo,
                       QStringLiteral("page %1: %2 lines of %3 from %4 to %5 outside %6..%7")
                           .arg(p + 1)
                           .arg(it.lines.size())
                           .arg(it.element)
                           .arg(it.rect.top())
                           .arg(fim)
                           .arg(topo)
                           .arg(fundo));
        }
        FUZZ_CHECK(p == 0 || corpo, QStringLiteral("page %1 carries nothing of the report's bands").arg(p + 1));
    }
    return 0;
}
