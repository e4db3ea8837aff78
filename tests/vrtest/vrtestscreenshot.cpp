// Renders the console window offscreen, after one command answered by the test controller, into a PNG.
// Usage: vrtestscreenshot <file.png>

#include "consoledriver.h"
#include "controlleremulator.h"
#include "cvoranapplication.h"
#include "cvrtestwindow.h"
#include "vrtestmain.h"

#include <QPixmap>
#include <QTest>
#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file.png>\n", argv[0]);
        return 2;
    }
    // its own settings store and the offscreen platform, so the picture never depends on the user's
    VrTestEnvironment environment;
    CVoranApplication app(argc, argv, QStringLiteral("VrTest"));
    app.setAttribute(Qt::AA_Use96Dpi, true);

    ControllerEmulator controller;
    if (!controller.listenTcp())
        return 1;
    controller.enqueue(ControllerEmulator::Action::answer(QByteArray("Табло 192x64, яркость 80%")));

    CVrTestWindow window;
    window.resize(760, 420);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    ConsoleDriver driver(&window);
    driver.useTcp(controller.tcpAddress(), controller.tcpPort(), 1);
    driver.typeCommand(QStringLiteral("S0"), QStringLiteral("%01%10"));
    if (!driver.send(9) || !QTest::qWaitFor([&] { return driver.replyText().contains(QStringLiteral("мс")); }))
        return 1;
    // let the reply editor repaint before the picture is taken
    QTest::qWait(50);
    if (!window.grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
