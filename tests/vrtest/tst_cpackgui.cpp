/*
 * Checks CPackGui, a grid layout that pairs a two-character command line with a payload editor, by
 * typing into its child widgets through ConsoleDriver and reading the results back as bytes. Each
 * test builds a fresh owner widget in init and deletes it in cleanup, so line() and edit() look up
 * the children of the current pack only. Expected bytes follow the Windows-1251 code page, with
 * percent escapes in the editor text turned into raw bytes, and raw bytes written back as escapes
 * by setData.
 */
#include "consoledriver.h"
#include "cpackgui.h"
#include "vrtestmain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTextCodec>

class TstCPackGui : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void layout();
    void typedCommand_data();
    void typedCommand();
    void setCommand();
    void data_data();
    void data();
    void setData_data();
    void setData();
    void setDataRoundTrip();
    void readOnly_data();
    void readOnly();

private:
    QWidget *widget = nullptr;
    CPackGui *pack = nullptr;
    // findChild returns the first match anywhere under widget; the layout test checks that these
    // are the same widgets the pack placed in its grid.
    QLineEdit *line() const { return widget->findChild<QLineEdit *>(); }
    QPlainTextEdit *edit() const { return widget->findChild<QPlainTextEdit *>(); }
};

void TstCPackGui::init()
{
    widget = new QWidget;
    // Giving the widget as parent makes the pack its layout, as layout() checks, so deleting the
    // widget in cleanup frees the pack too and cleanup only clears the pointer.
    pack = new CPackGui(widget);
}

void TstCPackGui::cleanup()
{
    delete widget;
    widget = nullptr;
    pack = nullptr;
}

void TstCPackGui::layout()
{
    QCOMPARE(widget->layout(), pack);
    auto *label = qobject_cast<QLabel *>(pack->itemAtPosition(0, 0)->widget());
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Команда и код"));
    QCOMPARE(pack->itemAtPosition(0, 1)->widget(), line());
    // The editor sits at both (1,0) and (1,1), so it spans the whole second row under the label
    // and the line.
    QCOMPARE(pack->itemAtPosition(1, 0)->widget(), edit());
    QCOMPARE(pack->itemAtPosition(1, 1)->widget(), edit());
    // This limit of two is what cuts the typed "AB!" down to "AB" in the typedCommand rows.
    QCOMPARE(line()->maxLength(), 2);
}

void TstCPackGui::typedCommand_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("one character") << QStringLiteral("A") << QByteArray("A");
    // In Windows-1251 "Ж" is the single byte 0xC6, so two typed characters still give two bytes.
    QTest::newRow("cyrillic") << QStringLiteral("Ж0") << QByteArray("\xC6\x30");
    QTest::newRow("at most two") << QStringLiteral("AB!") << QByteArray("AB");
    // A character the code page cannot hold comes out as '?', and the '#' after it is kept.
    QTest::newRow("not in the code page") << QStringLiteral("中#") << QByteArray("?#");
}

void TstCPackGui::typedCommand()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, command);
    ConsoleDriver::type(line(), typed);
    QCOMPARE(pack->command(), command);
    // The same value must also come through the Qt property system under the name "command".
    QCOMPARE(pack->property("command").toByteArray(), command);
}

void TstCPackGui::setCommand()
{
    pack->setCommand(QByteArray("\xC6#"));
    QCOMPARE(line()->text(), QStringLiteral("Ж#"));
    // setCommand keeps the two-character limit as well: three bytes show as only two characters.
    pack->setCommand(QByteArray("XYZ"));
    QCOMPARE(line()->text(), QStringLiteral("XY"));
}

void TstCPackGui::data_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << QStringLiteral("abc") << QByteArray("abc");
    QTest::newRow("cyrillic") << QStringLiteral("Ж") << QByteArray("\xC6");
    QTest::newRow("escapes") << QStringLiteral("%41%42") << QByteArray("AB");
    // Escapes are read case-insensitively: "%ff%0a" gives the bytes 0xFF and 0x0A.
    QTest::newRow("lower-case escape") << QStringLiteral("%ff%0a") << QByteArray("\xFF\x0A");
    // A '%' with fewer than two characters after it stays a literal '%' in the data.
    QTest::newRow("percent at the end") << QStringLiteral("100%") << QByteArray("100%");
    QTest::newRow("trailing %4") << QStringLiteral("x%4") << QByteArray("x%4");
    QTest::newRow("escaped percent") << QStringLiteral("%25") << QByteArray("%");
    // For '%' followed by non-hex characters the expected bytes are whatever
    // QByteArray::fromPercentEncoding makes of the same text.
    QTest::newRow("percent, two non-hex") << QStringLiteral("%zz!") << QByteArray::fromPercentEncoding("%zz!");
    QTest::newRow("percent, hex and non-hex") << QStringLiteral("%G1") << QByteArray::fromPercentEncoding("%G1");
    QTest::newRow("line break") << QStringLiteral("a\nb") << QByteArray("a\nb");
    QTest::newRow("not in the code page") << QStringLiteral("中") << QByteArray("?");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TstCPackGui::data()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    ConsoleDriver::type(edit(), text);
    QCOMPARE(pack->text(), text);
    QCOMPARE(pack->data(), bytes);
    // The general rule behind every row: encode the text to Windows-1251 first, then
    // percent-decode, so "%01Ж" would give 0x01 0xC6.
    QCOMPARE(pack->data(),
             QByteArray::fromPercentEncoding(QTextCodec::codecForName("Windows-1251")->fromUnicode(text)));
}

void TstCPackGui::setData_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // setData writes every byte outside the unreserved set as an upper-case %XX escape, so 0x00
    // 0x41 0xFF shows as "%00A%FF".
    QTest::newRow("zero, letter, FF") << QByteArray("\x00\x41\xFF", 3) << QStringLiteral("%00A%FF");
    QTest::newRow("line break") << QByteArray("\n") << QStringLiteral("%0A");
    QTest::newRow("percent") << QByteArray("%") << QStringLiteral("%25");
    // Hex-looking text is not touched, since each of its characters is unreserved.
    QTest::newRow("lower-case hex text") << QByteArray("0a1b2cff") << QStringLiteral("0a1b2cff");
    QTest::newRow("unreserved") << QByteArray("Az09-._~") << QStringLiteral("Az09-._~");
    // 0xC6 is escaped instead of being shown as "Ж", so the editor text for this byte stays ASCII.
    QTest::newRow("cyrillic byte") << QByteArray("\xC6") << QStringLiteral("%C6");
}

void TstCPackGui::setData()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    pack->setData(bytes);
    QCOMPARE(edit()->toPlainText(), text);
    QCOMPARE(pack->data(), bytes);
}

void TstCPackGui::setDataRoundTrip()
{
    // The fixed seed 8 makes the 200 buffers identical on every run, so a failure can be repeated.
    QRandomGenerator random(8);
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 63 and each byte from 0 to 255, so zero bytes, '%' and high bytes
        // all go through the escape and decode path.
        QByteArray bytes(int(random.bounded(64)), Qt::Uninitialized);
        for (char &byte : bytes)
            byte = char(random.bounded(256));
        QVERIFY(pack->setProperty("data", bytes));
        QCOMPARE(pack->property("data").toByteArray(), bytes);
    }
}

void TstCPackGui::readOnly_data()
{
    QTest::addColumn<bool>("lineReadOnly");
    QTest::addColumn<bool>("textReadOnly");
    QTest::newRow("neither") << false << false;
    QTest::newRow("line only") << true << false;
    QTest::newRow("text only") << false << true;
    QTest::newRow("both") << true << true;
}

void TstCPackGui::readOnly()
{
    QFETCH(bool, lineReadOnly);
    QFETCH(bool, textReadOnly);
    line()->setReadOnly(lineReadOnly);
    edit()->setReadOnly(textReadOnly);
    // The pack counts as read-only only when both of its children are.
    QCOMPARE(pack->isReadOnly(), lineReadOnly && textReadOnly);

    pack->setReadOnly(true);
    QVERIFY(line()->isReadOnly() && edit()->isReadOnly());
    // Typing into the read-only line must change nothing, so the command stays empty.
    ConsoleDriver::type(line(), QStringLiteral("AB"));
    QCOMPARE(pack->command(), QByteArray());
    pack->setReadOnly(false);
    QVERIFY(!line()->isReadOnly() && !edit()->isReadOnly());
}

VR_TEST_MAIN(TstCPackGui)
#include "tst_cpackgui.moc"
