#include "cvoraniorequestv9.h"
#include "imagetestsupport.h"
#include "panelimageupload.h"
#include "topanelimage.h"
#include "vrtestmain.h"

#include <QImage>

namespace {

QByteArray command(const CIORequest *request)
{
    auto *r = qobject_cast<const CVoranIORequestV9 *>(request);
    return r ? QByteArray() + r->pack.command + r->pack.subcommand : QByteArray();
}

QByteArray payload(const CIORequest *request)
{
    return qobject_cast<const CVoranIORequestV9 *>(request)->payload;
}

QImage panelPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 3, y * 5, (x + y) * 7));
    return toPanelImage(image);
}

} // namespace

class TestPanelImageUpload : public QObject
{
    Q_OBJECT

private slots:
    void pieces_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("64x32") << 64 << 32;
        QTest::newRow("1x1") << 1 << 1;
        QTest::newRow("250x1") << 250 << 1;
        // rows of 63 bytes: the padding of each scan line stays out of the stream
        QTest::newRow("63x5") << 63 << 5;
        // 90000 bytes: the offset field wraps at 65536
        QTest::newRow("300x300") << 300 << 300;
    }

    void pieces()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        const QImage picture = panelPicture(width, height);
        CIORequestList requests = panelImageRequests(picture, false, false);
        const int total = width * height;
        const int chunks = (total + 249) / 250;
        QCOMPARE(requests.size(), chunks + 1);

        QByteArray stream;
        for (int i = 0; i < chunks; ++i) {
            QCOMPARE(command(requests.at(i)), QByteArray("x!"));
            QVERIFY(!requests.at(i)->parent());
            const QByteArray p = payload(requests.at(i));
            const ImageHeader h = ImageHeader::read(p);
            QCOMPARE(h.width, width);
            QCOMPARE(h.height, height);
            QCOMPARE(h.fixed4, 3);
            QCOMPARE(h.fixed5, 0);
            QCOMPARE(h.offset, (i * 250) % 65536);
            QCOMPARE(p.size() - 8, i + 1 < chunks ? 250 : total - 250 * (chunks - 1));
            stream += p.mid(8);
        }
        const QByteArray closing = payload(requests.last());
        QCOMPARE(command(requests.last()), QByteArray("y!"));
        QCOMPARE(closing.size(), 8);
        QCOMPARE(ImageHeader::read(closing).offset, total % 65536);
        QCOMPARE(ImageHeader::read(closing).width, width);

        QCOMPARE(stream, pixelRows(picture));
        qDeleteAll(requests);
    }

    void closingCommand_data()
    {
        QTest::addColumn<bool>("text");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("neither") << false << false << QByteArray("y!");
        QTest::newRow("text") << true << false << QByteArray("z!");
        QTest::newRow("save") << false << true << QByteArray("Y!");
        QTest::newRow("both") << true << true << QByteArray("Z!");
    }

    void closingCommand()
    {
        QFETCH(bool, text);
        QFETCH(bool, save);
        QFETCH(QByteArray, command);
        QCOMPARE(panelImageClosingCommand(text, save), command);
        CIORequestList requests = panelImageRequests(panelPicture(4, 2), text, save);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(::command(requests.last()), command);
        QCOMPARE(::command(requests.first()), QByteArray("x!"));
        qDeleteAll(requests);
    }
};

VR_TEST_MAIN_CORE(TestPanelImageUpload)

#include "tst_panelimageupload.moc"
