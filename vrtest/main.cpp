#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VrTest"));
    // the console window comes later; until then start and leave cleanly
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
