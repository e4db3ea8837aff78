/*
 * Tests CImageDialog through the widgets a user sees: group boxes found by title, spin boxes
 * through their labels' buddies and check boxes by text. It also checks the dialog's stored
 * properties and the values it keeps between runs. The picture tests write source files into a
 * temporary directory and check what imageDialogPicture returns for each mix of crop and scale,
 * for unreadable files and for each offered format, with GIF built by hand.
 */
#include "cimagedialog.h"
#include "csettings.h"
#include "cvoranapplication.h"
#include "imagetestsupport.h"
#include "vrtestmain.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// The first group box under the widget with exactly this title, in findChildren order, or null
// when none matches.
QGroupBox *group(const QWidget *dialog, const QString &title)
{
    const QList<QGroupBox *> boxes = dialog->findChildren<QGroupBox *>();
    for (QGroupBox *box : boxes) {
        if (box->title() == title)
            return box;
    }
    return nullptr;
}

// The field of a labelled row, the way a user finds it.
QSpinBox *field(const QWidget *box, const QString &label)
{
    // Labels are searched only inside the given box, because the area and panel boxes both have
    // "Ширина" and "Высота" rows; the result is null when no label matches or its buddy is not a
    // spin box.
    const QList<QLabel *> labels = box->findChildren<QLabel *>();
    for (QLabel *l : labels) {
        if (l->text() == label)
            return qobject_cast<QSpinBox *>(l->buddy());
    }
    return nullptr;
}

// Matched on the full text, so the option strings below must be exact.
QCheckBox *check(const QWidget *dialog, const QString &text)
{
    const QList<QCheckBox *> checks = dialog->findChildren<QCheckBox *>();
    for (QCheckBox *c : checks) {
        if (c->text() == text)
            return c;
    }
    return nullptr;
}

// Texts and titles the user sees, used to find the widgets.
const QString TextOption = QStringLiteral("Разрешить вывод текста поверх изображения");
const QString SaveOption = QStringLiteral("Сохранить изображение в контроллере");
const QString AreaTitle = QStringLiteral("Область изображения");
const QString PanelTitle = QStringLiteral("Размер табло");

// A picture whose every pixel tells where it is.
QImage numbered(int width, int height)
{
    // Pixel (x, y) is qRgb(x, y, 7), which differs for every position below 256 x 256, so
    // comparing a copy against it shows any shift of the crop.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x, y, 7));
    return image;
}

// Qt reads GIF but does not write it, so the test writes its own: a four-colour picture whose
// LZW stream sends a clear code before every pixel, so the code width stays at three bits.
QByteArray gifFile(int width, int height)
{
    // The file follows the GIF89a layout: header, logical screen size, colour table, one image
    // descriptor covering the whole screen, the compressed data in sub-blocks and the trailer.
    QByteArray gif("GIF89a");
    auto word = [&gif](int value) {
        gif.append(char(value & 0xff));
        gif.append(char((value >> 8) & 0xff));
    };
    word(width);
    word(height);
    gif.append(char(0x81)); // global table of four colours
    // Background colour index 0 and no aspect ratio.
    gif.append(char(0));
    gif.append(char(0));
    // Index 0 is red, 1 green, 2 blue and 3 white.
    gif.append(QByteArray::fromHex("ff0000"
                                   "00ff00"
                                   "0000ff"
                                   "ffffff"));
    gif.append(',');
    word(0);
    word(0);
    word(width);
    word(height);
    // No local colour table and no interlace.
    gif.append(char(0));
    gif.append(char(2)); // minimum code size: clear is 4, end is 5

    QByteArray data;
    quint32 bits = 0;
    int count = 0;
    // Appends a 3-bit code low bit first and writes out whole bytes as they fill, the bit order
    // GIF's LZW data uses.
    auto code = [&](int value) {
        bits |= quint32(value) << count;
        count += 3;
        while (count >= 8) {
            data.append(char(bits & 0xff));
            bits >>= 8;
            count -= 8;
        }
    };
    // Pixel i takes index i % 4, so each row of a 12-wide picture runs red, green, blue, white
    // three times; for 12 x 9 pixels the 217 codes fill 651 bits, which makes 82 bytes.
    for (int i = 0; i < width * height; ++i) {
        code(4);
        code(i % 4);
    }
    code(5);
    // The last partial byte, with its unused high bits zero.
    if (count > 0)
        data.append(char(bits & 0xff));
    // Each sub-block is at most 255 bytes and follows a length byte; the zero-length block after
    // them closes the data.
    for (int at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        gif.append(char(block.size()));
        gif.append(block);
    }
    gif.append(char(0));
    gif.append(';');
    return gif;
}

} // namespace

class TestCImageDialog : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts from an empty store, because a dialog reads the values that an earlier
    // accepted one left there.
    void init() { CVoranApplication::settings()->clear(); }

    void form()
    {
        CImageDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("imageDialog"));
        QCOMPARE(dialog.saveOptions(), CDialog::SaveOptions(CDialog::SaveAll));
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));

        auto *tabs = dialog.findChild<QTabWidget *>();
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Изображение"));

        QGroupBox *file = group(&dialog, QStringLiteral("Файл"));
        QVERIFY(file);
        QVERIFY(!file->isCheckable());
        QVERIFY(file->findChild<QLineEdit *>());
        QVERIFY(check(file, TextOption));
        QVERIFY(check(file, SaveOption));
        QVERIFY(!check(file, TextOption)->isChecked());
        QVERIFY(!check(file, SaveOption)->isChecked());

        // the chooser offers the formats the image readers know, the plugin ones among them
        auto *fileDialog = dialog.findChild<QFileDialog *>();
        QVERIFY(fileDialog);
        // Only the first name filter is searched, and QVERIFY2 names the missing pattern when the
        // check fails.
        const QString filter = fileDialog->nameFilters().value(0);
        for (const char *format : {"*.png", "*.jpeg", "*.jpg", "*.bmp", "*.gif", "*.tiff", "*.webp"})
            QVERIFY2(filter.contains(QLatin1String(format)), format);

        for (const QString &title : {AreaTitle, PanelTitle}) {
            QGroupBox *box = group(&dialog, title);
            QVERIFY(box);
            QVERIFY(box->isCheckable());
            QVERIFY(box->isChecked());
        }
    }

    void spinBoxes_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::newRow("X") << AreaTitle << "Положение X" << 0 << 32768 << 0;
        QTest::newRow("Y") << AreaTitle << "Положение Y" << 0 << 32768 << 0;
        QTest::newRow("width") << AreaTitle << "Ширина" << 1 << 32768 << 64;
        QTest::newRow("height") << AreaTitle << "Высота" << 1 << 32768 << 32;
        QTest::newRow("panel width") << PanelTitle << "Ширина" << 1 << 2048 << 64;
        QTest::newRow("panel height") << PanelTitle << "Высота" << 1 << 2048 << 32;
    }

    void spinBoxes()
    {
        QFETCH(QString, box);
        QFETCH(QString, label);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, value);
        CImageDialog dialog;
        QSpinBox *spin = field(group(&dialog, box), label);
        QVERIFY(spin);
        QCOMPARE(spin->minimum(), minimum);
        QCOMPARE(spin->maximum(), maximum);
        QCOMPARE(spin->value(), value);
    }

    void properties()
    {
        CImageDialog dialog;
        const QMetaObject *m = dialog.metaObject();
        QStringList names;
        // Starting at propertyOffset lists only the properties CImageDialog itself declares, in
        // declaration order, so the expected list also fixes their order.
        for (int i = m->propertyOffset(); i < m->propertyCount(); ++i) {
            QVERIFY(m->property(i).isStored(&dialog));
            QVERIFY(m->property(i).isWritable());
            names << QString::fromLatin1(m->property(i).name());
        }
        QCOMPARE(names, QStringList({"imagePath", "imageSave", "imageText", "imageRect", "hasImageRect", "panelSize",
                                     "hasPanelSize"}));

        QVERIFY(dialog.setProperty("imagePath", QStringLiteral("/tmp/картинка.png")));
        QVERIFY(dialog.setProperty("imageSave", true));
        QVERIFY(dialog.setProperty("imageText", true));
        // Two corner points make an inclusive rect: 22 - 3 + 1 = 20 wide and 13 - 4 + 1 = 10 high,
        // the values the spin boxes must show.
        QVERIFY(dialog.setProperty("imageRect", QRect(QPoint(3, 4), QPoint(22, 13))));
        QVERIFY(dialog.setProperty("hasImageRect", false));
        QVERIFY(dialog.setProperty("panelSize", QSize(128, 16)));
        QVERIFY(dialog.setProperty("hasPanelSize", false));

        QCOMPARE(dialog.findChild<QLineEdit *>()->text(), QStringLiteral("/tmp/картинка.png"));
        QVERIFY(check(&dialog, SaveOption)->isChecked());
        QVERIFY(check(&dialog, TextOption)->isChecked());
        QGroupBox *area = group(&dialog, AreaTitle);
        QCOMPARE(field(area, QStringLiteral("Положение X"))->value(), 3);
        QCOMPARE(field(area, QStringLiteral("Положение Y"))->value(), 4);
        QCOMPARE(field(area, QStringLiteral("Ширина"))->value(), 20);
        QCOMPARE(field(area, QStringLiteral("Высота"))->value(), 10);
        QVERIFY(!area->isChecked());
        QGroupBox *panel = group(&dialog, PanelTitle);
        QCOMPARE(field(panel, QStringLiteral("Ширина"))->value(), 128);
        QCOMPARE(field(panel, QStringLiteral("Высота"))->value(), 16);
        QVERIFY(!panel->isChecked());

        // and back from the widgets
        field(area, QStringLiteral("Ширина"))->setValue(7);
        QCOMPARE(dialog.property("imageRect").toRect(), QRect(3, 4, 7, 10));
        check(&dialog, SaveOption)->setChecked(false);
        QCOMPARE(dialog.property("imageSave").toBool(), false);
        // Checking the panel box again keeps the size that was set while it was unchecked.
        panel->setChecked(true);
        QCOMPARE(dialog.property("hasPanelSize").toBool(), true);
        QCOMPARE(dialog.property("panelSize").toSize(), QSize(128, 16));
    }

    // the last accepted values come back; a cancelled dialog leaves them as they were
    void reopensWithAcceptedValues()
    {
        {
            // Each dialog lives in its own scope, so it is destroyed before the next one is built
            // from the store.
            CImageDialog dialog;
            dialog.setImagePath(QStringLiteral("/pictures/a.png"));
            dialog.setImageText(true);
            dialog.setImageRect(QRect(10, 5, 20, 10));
            dialog.setHasPanelSize(false);
            dialog.show();
            dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        {
            CImageDialog dialog;
            QCOMPARE(dialog.imagePath(), QStringLiteral("/pictures/a.png"));
            QVERIFY(dialog.imageText());
            QCOMPARE(dialog.imageRect(), QRect(10, 5, 20, 10));
            QVERIFY(!dialog.hasPanelSize());
            dialog.setImagePath(QStringLiteral("/pictures/b.png"));
            dialog.setImageSave(true);
            dialog.setPanelSize(QSize(100, 50));
            dialog.show();
            dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        }
        CSettings *store = CVoranApplication::settings();
        // The geometry is kept under the dialog's object name, the one checked in form().
        QVERIFY(store->contains(QStringLiteral("imageDialog/geometry")));
        CImageDialog dialog;
        QCOMPARE(dialog.imagePath(), QStringLiteral("/pictures/a.png"));
        // imageSave was set only in the cancelled dialog, so it is false here; panelSize was never
        // accepted, so it is back at 64 x 32, while hasPanelSize keeps the false accepted first.
        QVERIFY(!dialog.imageSave());
        QVERIFY(dialog.imageText());
        QCOMPARE(dialog.imageRect(), QRect(10, 5, 20, 10));
        // Never changed, so it keeps the default: cropping on.
        QVERIFY(dialog.hasImageRect());
        QCOMPARE(dialog.panelSize(), QSize(64, 32));
        QVERIFY(!dialog.hasPanelSize());
    }

    void picture_data()
    {
        QTest::addColumn<bool>("crop");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("scale");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("expected");
        // where the picture comes from in the source when it is not resampled
        QTest::addColumn<QPoint>("topLeft");
        // The values a new dialog starts with, the same ones spinBoxes checks.
        const QRect defaultRect(0, 0, 64, 32);
        const QSize defaultSize(64, 32);
        // the values of a first run: the top-left 64 x 32 pixels go out unchanged
        QTest::newRow("first run") << true << defaultRect << true << defaultSize << QSize(64, 32) << QPoint(0, 0);
        QTest::newRow("crop only") << true << QRect(10, 5, 20, 10) << false << defaultSize << QSize(20, 10)
                                   << QPoint(10, 5);
        // With cropping off the rect is ignored, and the whole 200 x 100 source comes out.
        QTest::newRow("neither") << false << QRect(10, 5, 20, 10) << false << defaultSize << QSize(200, 100)
                                 << QPoint(0, 0);
        // Here the pixels are resampled, so -1 tells picture() to compare only the size.
        QTest::newRow("scale only") << false << defaultRect << true << QSize(50, 25) << QSize(50, 25) << QPoint(-1, -1);
        // The 10 x 5 region at (100, 50) is scaled up threefold to 30 x 15.
        QTest::newRow("crop and scale") << true << QRect(100, 50, 10, 5) << true << QSize(30, 15) << QSize(30, 15)
                                        << QPoint(-1, -1);
    }

    void picture()
    {
        QFETCH(bool, crop);
        QFETCH(QRect, rect);
        QFETCH(bool, scale);
        QFETCH(QSize, size);
        QFETCH(QSize, expected);
        QFETCH(QPoint, topLeft);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("picture.png"));
        // PNG is lossless, so the file reads back pixel for pixel equal to source.
        const QImage source = numbered(200, 100);
        QVERIFY(source.save(path));

        CImageDialog dialog;
        dialog.setImagePath(path);
        dialog.setHasImageRect(crop);
        dialog.setImageRect(rect);
        dialog.setHasPanelSize(scale);
        dialog.setPanelSize(size);
        const QImage picture = imageDialogPicture(dialog);
        QCOMPARE(picture.size(), expected);
        if (topLeft.x() >= 0)
            QCOMPARE(picture, source.copy(QRect(topLeft, expected)));
    }

    void unreadablePicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty path") << QString() << QByteArray();
        QTest::newRow("missing file") << "missing.png" << QByteArray();
        QTest::newRow("empty file") << "empty.png" << QByteArray("");
        QTest::newRow("not a picture") << "text.png" << QByteArray("not a picture at all");
        // The explicit length 16 keeps the zero bytes inside the literal, where the plain
        // char-pointer constructor would stop.
        QTest::newRow("cut short") << "cut.png" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    }

    void unreadablePicture()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QString path;
        if (!name.isEmpty()) {
            path = dir.filePath(name);
            // isNull() tells the missing file, whose content is QByteArray(), from the empty file,
            // whose QByteArray("") is not null and yields a zero-byte file.
            if (!content.isNull()) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(content);
            }
        }
        CImageDialog dialog;
        dialog.setImagePath(path);
        QVERIFY(imageDialogPicture(dialog).isNull());
    }

    void formats_data()
    {
        QTest::addColumn<QByteArray>("format");
        for (const char *format : {"png", "jpeg", "bmp", "gif", "tiff", "webp"})
            QTest::newRow(format) << QByteArray(format);
    }

    // pictures in the formats the chooser offers load at their own size
    void formats()
    {
        QFETCH(QByteArray, format);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("picture.") + QString::fromLatin1(format));
        // Every format but GIF goes through QImageWriter, whose error string becomes the failure
        // message, for instance when no plugin handles the format.
        if (format == "gif") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(gifFile(12, 9));
        } else {
            QImageWriter writer(path, format);
            QVERIFY2(writer.write(numbered(12, 9)), qPrintable(writer.errorString()));
        }
        CImageDialog dialog;
        dialog.setImagePath(path);
        // Both are off, so only the file decides the size.
        dialog.setHasImageRect(false);
        dialog.setHasPanelSize(false);
        const QImage picture = imageDialogPicture(dialog);
        QCOMPARE(picture.size(), QSize(12, 9));
        if (format == "gif") {
            // Pixel 0 holds index 0 (red) and pixel 3 holds index 3 (white) in gifFile's cycle,
            // which shows that both the colour table and the codes were read.
            QCOMPARE(QColor(picture.pixel(0, 0)), QColor(Qt::red));
            QCOMPARE(QColor(picture.pixel(3, 0)), QColor(Qt::white));
        }
    }
};

VR_TEST_MAIN_IMPL(TestCImageDialog, ImageTestApplication)

#include "tst_cimagedialog.moc"
