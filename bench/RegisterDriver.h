// The payment methods' register driven through its windows (offscreen), as a user does it: what the
// register benchmarks time on either engine. Each step returns its time and the memory it added.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <memory>

#include "bench/BenchTools.h"
#include "payment/U_FormaPagamentoPDV.h"
#include "payment/U_FormaPagamentoPDVDetalhe.h"
#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"

namespace bench {

struct Step {
    double ms = 0, rssMb = 0;
};

// Deletes the record at `row`: Ctrl+Del (the list's Exclui item), answered Sim, until the list is usable.
inline Step deleteRecord(TF_FormaPagamentoPDV* list, int row) {
    list->MainTable->setRecNo(row);
    const double before = residentMb();
    QElapsedTimer t;
    t.start();
    onModal([](QWidget* box) { click(box, "Yes"); });
    list->Exclui1->trigger();
    settle();
    return {ms(t), residentMb() - before};
}

// Alters the record at `row`: Altera opens the editor, the description becomes `text`, Grava; timed
// from Grava until the list is usable.
inline Step alterAndSave(TF_FormaPagamentoPDV* list, int row, const QString& text) {
    orvex::db::Query* table = list->MainTable;
    table->setRecNo(row);
    auto t = std::make_shared<QElapsedTimer>();
    double before = 0;
    onModal([&, t](QWidget*) {
        table->fieldByName("DESCRICAO").setAsString(text);
        before = residentMb();
        t->start();
        F_FormaPagamentoPDVDetalhe->B_Grava->click();
    });
    list->B_Altera->click();
    settle();
    return {ms(*t), residentMb() - before};
}

// Ctrl+End on a freshly opened list; *atLast tells whether it left the list on its last record.
inline Step ctrlEnd(TF_FormaPagamentoPDV* list, bool* atLast) {
    orvex::db::Query* table = list->MainTable;
    table->close();
    table->open();
    settle();
    list->cxGrdFormaPgto->setFocus();
    const double before = residentMb();
    QElapsedTimer t;
    t.start();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(list->cxGrdFormaPgto, &key);
    settle();
    const Step s{ms(t), residentMb() - before};
    *atLast = table->allFetched() && table->recNo() == table->visibleRowCount() - 1;
    if (!*atLast)
        std::printf("Ctrl+End left the list at row %d of %d (all read: %d; the grid at row %d)\n", table->recNo(),
                    table->visibleRowCount(), int(table->allFetched()), list->cxGrdFormaPgto->currentIndex().row());
    return s;
}

// The list opened again and its first 40 rows read.
inline double firstScreen(TF_FormaPagamentoPDV* list) {
    orvex::db::Query* table = list->MainTable;
    table->close();
    QElapsedTimer t;
    t.start();
    table->open();
    for (int row = 0; row < 40; ++row) (void)table->rowValue(row, 2);
    return ms(t);
}

// Every page of 40 rows of an open list read in turn to the end, each one timed.
inline std::vector<double> pagesToEnd(orvex::db::Query* table) {
    std::vector<double> pages;
    const int rows = table->visibleRowCount();
    for (int first = 0; first < rows; first += 40) {
        QElapsedTimer p;
        p.start();
        for (int row = first; row < std::min(rows, first + 40); ++row) (void)table->rowValue(row, 2);
        pages.push_back(ms(p));
    }
    return pages;
}

// A title click on the description (no index), then every page of 40 rows read to the end.
struct TitleClick {
    double clickMs = 0, rssMb = 0;
    std::vector<double> pages;
};

inline TitleClick titleClickAndPages(TF_FormaPagamentoPDV* list) {
    orvex::db::Query* table = list->MainTable;
    table->close();
    table->open();
    settle();
    TitleClick out;
    const double before = residentMb();
    QElapsedTimer t;
    t.start();
    list->cxGrdFormaPgto->OnTitleClick(1);
    settle();
    out.clickMs = ms(t);
    out.rssMb = residentMb() - before;
    out.pages = pagesToEnd(table);
    return out;
}

}  // namespace bench
