#include "vrtestmain.h"

#include <QSettings>

// The harness must keep every test away from the user's real settings.
class TestEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void settingsLiveInTemporaryStore()
    {
        const QByteArray home = qgetenv("XDG_CONFIG_HOME");
        QVERIFY(!home.isEmpty());
        QSettings settings(QStringLiteral("Voran"), QStringLiteral("VrTest"));
        QVERIFY2(settings.fileName().startsWith(QFile::decodeName(home)), qPrintable(settings.fileName()));
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("offscreen"));
    }
};

VR_TEST_MAIN_CORE(TestEnvironment)
#include "tst_testenvironment.moc"
