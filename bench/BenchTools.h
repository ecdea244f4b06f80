// What the benchmark programs share: medians, the process's memory, one printed line per figure
// (the figure beside its anchor, their ratio and the goal), and answering a modal window.
#pragma once

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace bench {

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

// Memory freed by one repetition is reused by the next: the growth reported is the largest.
inline double maxOf(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

inline double residentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

inline double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// Answers the next modal window as soon as it shows.
inline void onModal(std::function<void(QWidget*)> act) {
    auto poll = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> self = poll;
    *poll = [act, self] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->isVisible()) return act(w);
        if (auto again = self.lock()) QTimer::singleShot(1, [again] { (*again)(); });
    };
    QTimer::singleShot(0, [poll] { (*poll)(); });
}

inline void click(QWidget* box, const char* name) {
    if (auto* b = box->findChild<QAbstractButton*>(QLatin1String(name))) b->click();
}

inline void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

struct Row {
    const char* what;
    double ours, anchor, rssMb;
    const char* goal;
};

inline void print(const Row& r) {
    std::printf("%-58s %9.1f ms  anchor %8.1f ms  ratio %5.2f  RSS %+6.1f MB  goal: %s\n", r.what, r.ours, r.anchor,
                r.anchor > 0 ? r.ours / r.anchor : 0.0, r.rssMb, r.goal);
    std::fflush(stdout);
}

}  // namespace bench
