// Answers the real modal widget from a timer, with a deadline so a missing box fails the test
// instead of hanging it.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace velmarin::test {

class GuidaModale {
public:
    // `azione` runs once, on the first modal widget to appear. After `scadenzaMs` any modal widget
    // still open is rejected, and `scaduta` tells the test.
    explicit GuidaModale(std::function<void(QWidget*)> azione, int scadenzaMs = 10000)
        : azione_(std::move(azione)), scadenzaMs_(scadenzaMs) {
        orologio_.start();
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { passo(); });
        timer_.start();
    }

    bool trovata = false;
    bool scaduta = false;

private:
    void passo() {
        QWidget* w = QApplication::activeModalWidget();
        if (!trovata && w && w->isVisible()) {
            trovata = true;
            azione_(w);
            return;
        }
        if (orologio_.elapsed() > scadenzaMs_) {
            scaduta = true;
            timer_.stop();
            while (QWidget* aperta = QApplication::activeModalWidget()) {
                if (auto* d = qobject_cast<QDialog*>(aperta))
                    d->reject();
                else
                    aperta->close();
                QApplication::processEvents();
            }
        }
    }

    std::function<void(QWidget*)> azione_;
    int scadenzaMs_;
    QTimer timer_;
    QElapsedTimer orologio_;
};

}  // namespace velmarin::test
