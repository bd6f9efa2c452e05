#pragma once

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdio>

// The toolkit takes the first thread that asks for its thread data for its main thread, and
// says so as the application starts when that was not the thread making it. These note that
// warning and pass every message of the toolkit on to stderr.
inline std::atomic<bool>& toolkitTookAnotherMainThread() {
    static std::atomic<bool> took{false};
    return took;
}

inline void watchTheToolkitsMainThread() {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (text.contains(QLatin1String("not created in the main() thread"))) {
            toolkitTookAnotherMainThread() = true;
        }
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    });
}
