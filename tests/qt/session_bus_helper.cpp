// The session bus connected ahead, as the program does, before the toolkit starts, and
// the toolkit started only once that connection is made. The toolkit's main thread must
// still be the program's, the toolkit's default connection must be the one made ahead
// (the bus sees one client of ours, not two), and a call made on it from the main thread,
// as the accessibility bridge's first is, must be answered.
//
// session_bus_helper (run inside its own bus: dbus-run-session -- session_bus_helper)
// Exits 0 when all hold, 1 naming the one that does not.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <thread>

#include "asan_options.h"
#include "main_thread_watch.h"
#include "qt/start_ahead.h"

namespace {
int fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    watchTheToolkitsMainThread();
    const qtui::SessionBusAhead ahead;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ahead.done() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!ahead.done()) {
        return fail("the connection ahead was not made within 20 s");
    }
    QCoreApplication app(argc, argv);
    if (toolkitTookAnotherMainThread()) {
        return fail("the toolkit's main thread is not the program's");
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return fail("the toolkit's session bus is not connected");
    }
    QDBusConnectionInterface* daemon = bus.interface();
    if (daemon == nullptr || !daemon->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"))) {
        return fail("a call on the session bus from the main thread went unanswered");
    }
    const QDBusReply<QStringList> names = daemon->registeredServiceNames();
    int ours = 0;
    for (const QString& name : names.value()) {
        if (name.startsWith(QLatin1Char(':')) &&
            daemon->servicePid(name).value() == static_cast<uint>(QCoreApplication::applicationPid())) {
            ++ours;
        }
    }
    if (ours != 1) {
        std::fprintf(stderr, "%d connections of this process on the bus\n", ours);
        return fail("the toolkit's default connection is not the one made ahead");
    }
    return 0;
}
