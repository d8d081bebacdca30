// Start-up probes: when the first frame of the first window has been painted, prints the
// CLOCK_MONOTONIC time in nanoseconds on a line of its own and ends the event loop. The parent
// that spawned the process takes the same clock before the spawn.
#pragma once

#include <time.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace velmarin::bench {

class PrimoDisegno : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!visto_ && e->type() == QEvent::Paint && o->isWidgetType()) {
            visto_ = true;
            // Queued: it runs once this paint pass, children and flush included, is over.
            QTimer::singleShot(0, [] {
                timespec t{};
                clock_gettime(CLOCK_MONOTONIC, &t);
                std::printf("%lld\n", static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool visto_ = false;
};

inline void installaSondaPrimoDisegno() {
    QCoreApplication::instance()->installEventFilter(new PrimoDisegno);
}

}  // namespace velmarin::bench
