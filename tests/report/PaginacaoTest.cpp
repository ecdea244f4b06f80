// The layout's pagination of texts taller than a page: every line of text lands on a page (wrapped
// texts go on over the next pages, a page footer's text is cut with an ellipsis), and a layout whose
// bands cannot fit is refused with a clear message.
#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/report/Report.h"

using namespace orvex::report;

namespace {

// Rows of one column "T" held in memory.
class Linhas : public ReportDataSource {
public:
    explicit Linhas(QStringList rows) : m_rows(std::move(rows)) {}
    void first() override { m_i = 0; }
    bool eof() const override { return m_i >= m_rows.size(); }
    void next() override { ++m_i; }
    int fieldIndex(const QString& name) const override { return name.compare("T", Qt::CaseInsensitive) ? -1 : 0; }
    QString text(int) const override { return m_rows.value(m_i); }

private:
    QStringList m_rows;
    qsizetype m_i = 0;
};

// Every text item of every page lies within the printable area; gives the lines of an element.
QStringList linhasNaPagina(const PageModel& m, const QMarginsF& margens, const QString& elemento) {
    QStringList out;
    const double topo = margens.top() - 0.01, fundo = m.paper.height() - margens.bottom() + 0.01;
    for (size_t p = 0; p < m.pages.size(); ++p)
        for (const PlacedItem& i : m.pages[p].items) {
            if (i.kind != ItemKind::Text) continue;
            const double fim = i.lines.size() > 1 ? i.rect.top() + i.lines.size() * i.lineHeight : i.rect.bottom();
            EXPECT_GE(i.rect.top(), topo) << "page " << p + 1 << " " << i.element.toStdString();
            EXPECT_LE(fim, fundo) << "page " << p + 1 << " " << i.element.toStdString() << " "
                                  << i.text().left(40).toStdString();
            if (i.element == elemento) out << i.lines;
        }
    return out;
}

struct Caso {
    const char* nome;
    std::function<void(Report&)> monta;
    int linhas;           // rows of T
    QString texto;        // T's text in every row
    const char* recusa;   // part of the refusal's message, or nullptr
    int paginasNoMaximo;  // a bound on the pages when laid out
};

TEST(PaginacaoTest, EveryLineLandsOnAPageOrTheLayoutIsRefused) {
    const QString palavra = QString(2000, u'W');
    const QString frase = QString("palavra comprida ").repeated(400);
    auto detalhe = [](Report& r, ElementKind kind, double largura, bool quebra) {
        ReportBand* b = r.addBand(BandKind::Detail, "Detalhe");
        b->height = 20;
        ReportElement* e = b->add(kind, "Texto");
        e->fieldName = "T";
        e->width = largura;
        e->height = 18;
        e->wordWrap = quebra;
    };
    const Caso casos[] = {
        // a data text with word wrap (not a memo) holding a word taller than the page: continued
        {"data text, long word", [&](Report& r) { detalhe(r, ElementKind::DataText, 120, true); }, 12, palavra, nullptr,
         80},
        // a memo likewise (as before)
        {"memo, long word", [&](Report& r) { detalhe(r, ElementKind::Memo, 120, false); }, 3, palavra, nullptr, 20},
        // the listing's kind of title: a label with word wrap in the report header, longer than a page
        {"title label",
         [&](Report& r) {
             ReportBand* b = r.addBand(BandKind::ReportHeader, "Titulo");
             b->height = 30;
             ReportElement* e = b->add(ElementKind::Label, "Texto");
             e->caption = frase + frase + frase;
             e->width = 200;
             e->height = 20;
             e->wordWrap = true;
             detalhe(r, ElementKind::DataText, 300, false);
         },
         5, "linha", nullptr, 30},
        // page bands taller than the page: refused instead of one line per page off the page
        {"page header taller than the page",
         [&](Report& r) {
             r.addBand(BandKind::PageHeader, "Cabecalho")->height = 1200;
             detalhe(r, ElementKind::DataText, 120, false);
         },
         1000, "x", "page bands", 0},
        {"page header and footer leave no room",
         [&](Report& r) {
             r.addBand(BandKind::PageHeader, "Cabecalho")->height = 600;
             r.addBand(BandKind::PageFooter, "Rodape")->height = 500;
             detalhe(r, ElementKind::DataText, 120, false);
         },
         10, "x", "page bands", 0},
        // a detail band whose own height is taller than the page
        {"detail band taller than the page",
         [&](Report& r) {
             ReportBand* b = r.addBand(BandKind::Detail, "Alto");
             b->height = 1500;
             ReportElement* e = b->add(ElementKind::DataText, "Texto");
             e->fieldName = "T";
             e->width = 100;
             e->height = 18;
         },
         10, "x", "Alto cannot fit", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Report r(Unit::Pixel);
        r.margins = QMarginsF(38, 38, 38, 38);
        c.monta(r);
        r.setDataSource(std::make_unique<Linhas>(QStringList(c.linhas > 0 ? c.linhas : 0, c.texto)));
        try {
            const PageModel& m = r.prepare();
            ASSERT_EQ(c.recusa, nullptr);
            EXPECT_LE(int(m.pages.size()), c.paginasNoMaximo);
            const QStringList linhas = linhasNaPagina(m, r.margins, "Texto");
            // Nothing is lost: the lines of a wrapped text hold all of it, row after row.
            if (c.texto == palavra) {
                EXPECT_EQ(linhas.join(""), palavra.repeated(c.linhas));
            }
            if (QString(c.nome) == "title label") {
                EXPECT_TRUE(linhas.join(" ").contains(frase.trimmed()));
            }
        } catch (const orvex::Error& e) {
            ASSERT_NE(c.recusa, nullptr) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.recusa)) << e.message().toStdString();
        }
    }
}

TEST(PaginacaoTest, AFootersWrappedTextIsCutWithAnEllipsisOnItsPage) {
    Report r(Unit::Pixel);
    r.margins = QMarginsF(38, 38, 38, 38);
    ReportBand* rodape = r.addBand(BandKind::PageFooter, "Rodape");
    rodape->height = 40;
    ReportElement* e = rodape->add(ElementKind::Label, "Nota");
    e->caption = QString("observação longa ").repeated(200);
    e->width = 300;
    e->height = 20;
    e->wordWrap = true;
    ReportBand* d = r.addBand(BandKind::Detail, "Detalhe");
    d->height = 20;
    r.setDataSource(std::make_unique<Linhas>(QStringList(3, "x")));
    const PageModel& m = r.prepare();
    ASSERT_EQ(m.pages.size(), 1u);
    const QStringList linhas = linhasNaPagina(m, r.margins, "Nota");
    ASSERT_FALSE(linhas.isEmpty());
    EXPECT_TRUE(linhas.last().endsWith(QChar(0x2026))) << linhas.last().toStdString();
}

}  // namespace
