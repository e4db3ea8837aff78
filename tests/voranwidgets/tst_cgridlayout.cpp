/*
 * Checks CGridLayout, a QGridLayout that adds label-and-field rows, and CFileGui, a layout holding
 * a path line edit and a "..." button backed by one QFileDialog child of the host. Layout tests
 * read the grid back cell by cell with itemAtPosition. File tests find the dialog among the host's
 * children. Because the dialog blocks while shown, they schedule their actions with whenShown
 * before calling browse() or clicking the button. Temporary directories supply real files for the
 * dialog to offer and select.
 */
#include "cfilegui.h"
#include "cgridlayout.h"
#include "vrtestmain.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

// Null for an empty cell, or for a cell holding a spacer or layout instead of a widget.
QWidget *widgetAt(const QGridLayout *grid, int row, int column)
{
    QLayoutItem *item = grid->itemAtPosition(row, column);
    return item ? item->widget() : nullptr;
}

QLabel *labelAt(const QGridLayout *grid, int row)
{
    return qobject_cast<QLabel *>(widgetAt(grid, row, 0));
}

// The chooser runs its dialog modally, so the test acts on it from inside that loop.
void whenShown(QFileDialog *dialog, std::function<void(QFileDialog *)> action)
{
    // The dialog blocks until closed, so a 10 ms timer polls for it to appear. The timer stops
    // before the action runs, because an action may spin its own event loop, where a running timer
    // would fire again. Parenting the timer to the dialog frees it even if the dialog never shows.
    auto *timer = new QTimer(dialog);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, dialog, [dialog, timer, action] {
        if (!dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}

} // namespace

class TestCGridLayout : public QObject
{
    Q_OBJECT

private slots:
    // Each new row goes at the grid's current row count, so the first lands in row 1 and the
    // stretch in row 4. A label is made even for empty text and becomes the field's buddy. A null
    // field leaves column 1 empty and the label without a buddy. The stretch is a vertically
    // expanding spacer across every column, with no row stretch factor.
    void rowsFollowRowCount()
    {
        QWidget host;
        auto *grid = new CGridLayout(&host);
        auto *first = new QLineEdit;
        auto *second = new QLineEdit;
        grid->addRow(QStringLiteral("Ширина"), first);
        grid->addRow(QString(), second);
        grid->addRow(QStringLiteral("Только метка"), nullptr);
        grid->addStretch();

        // a fresh QGridLayout counts one empty row already
        QVERIFY(!grid->itemAtPosition(0, 0));
        QCOMPARE(labelAt(grid, 1)->text(), QStringLiteral("Ширина"));
        QCOMPARE(widgetAt(grid, 1, 1), first);
        QCOMPARE(labelAt(grid, 1)->buddy(), first);
        QVERIFY(labelAt(grid, 2));
        QVERIFY(labelAt(grid, 2)->text().isEmpty());
        QCOMPARE(widgetAt(grid, 2, 1), second);
        QCOMPARE(labelAt(grid, 3)->text(), QStringLiteral("Только метка"));
        QVERIFY(!labelAt(grid, 3)->buddy());
        QVERIFY(!grid->itemAtPosition(3, 1));

        QLayoutItem *stretch = grid->itemAtPosition(4, 0);
        QVERIFY(stretch && stretch->spacerItem());
        QCOMPARE(stretch->expandingDirections(), Qt::Vertical);
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(grid->indexOf(stretch), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(row, 4);
        QCOMPARE(rowSpan, 1);
        QCOMPARE(columnSpan, grid->columnCount());
        QCOMPARE(grid->rowStretch(4), 0);
        QCOMPARE(grid->rowCount(), 5);
    }

    // The field's tooltip is copied when the row is added; later changes to the field do not reach
    // the label.
    void labelToolTipIsCopiedOnce()
    {
        QWidget host;
        auto *grid = new CGridLayout(&host);
        auto *field = new QLineEdit;
        field->setToolTip(QStringLiteral("Яркость табло"));
        grid->addRow(QStringLiteral("Яркость"), field);
        field->setToolTip(QStringLiteral("другая"));
        QCOMPARE(labelAt(grid, 1)->toolTip(), QStringLiteral("Яркость табло"));
    }

    // Defaults are no form alignment and labels at left and top. Alignments apply when a row is
    // added, so row 1 keeps the defaults and only row 2 gets the centred label and right-aligned
    // field.
    void alignmentsApplyToLaterRows()
    {
        QWidget host;
        auto *grid = new CGridLayout(&host);
        QCOMPARE(grid->formAlignment(), Qt::Alignment());
        QCOMPARE(grid->labelAlignment(), Qt::AlignLeft | Qt::AlignTop);

        grid->addRow(QStringLiteral("a"), new QLineEdit);
        grid->setFormAlignment(Qt::AlignRight);
        QVERIFY(grid->setProperty("labelAlignment", QVariant::fromValue(Qt::Alignment(Qt::AlignHCenter))));
        QCOMPARE(grid->property("labelAlignment").value<Qt::Alignment>(), Qt::AlignHCenter);
        QCOMPARE(grid->property("formAlignment").value<Qt::Alignment>(), Qt::AlignRight);
        grid->addRow(QStringLiteral("b"), new QLineEdit);

        QCOMPARE(grid->itemAtPosition(1, 0)->alignment(), Qt::AlignLeft | Qt::AlignTop);
        QCOMPARE(grid->itemAtPosition(1, 1)->alignment(), Qt::Alignment());
        QCOMPARE(grid->itemAtPosition(2, 0)->alignment(), Qt::AlignHCenter);
        QCOMPARE(grid->itemAtPosition(2, 1)->alignment(), Qt::AlignRight);
    }

    // addLabel creates the label, puts it in the given cell with the given alignment and returns
    // it; the layout on host makes host its parent.
    void addLabelPlacesLabel()
    {
        QWidget host;
        auto *grid = new CGridLayout(&host);
        QLabel *label = grid->addLabel(QStringLiteral("Порт"), 3, 2, Qt::AlignRight);
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Порт"));
        QCOMPARE(widgetAt(grid, 3, 2), label);
        QCOMPARE(grid->itemAtPosition(3, 2)->alignment(), Qt::AlignRight);
        QCOMPARE(label->parentWidget(), &host);
    }

    void fileGuiParts()
    {
        QWidget host;
        auto *outer = new QVBoxLayout(&host);
        auto *gui = new CFileGui(&host);
        // Until it is added to outer the layout has no parent widget; afterwards its line edit
        // belongs to host.
        QVERIFY(!gui->parentWidget());
        outer->addLayout(gui);

        QCOMPARE(gui->count(), 2);
        auto *edit = qobject_cast<QLineEdit *>(gui->itemAt(0)->widget());
        auto *button = qobject_cast<QPushButton *>(gui->itemAt(1)->widget());
        QVERIFY(edit && button);
        QCOMPARE(edit->parentWidget(), &host);
        QCOMPARE(button->text(), QStringLiteral("..."));
        // One file dialog exists from the start, hidden and set to pick a single existing file.
        const QList<QFileDialog *> dialogs = host.findChildren<QFileDialog *>();
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.first()->fileMode(), QFileDialog::ExistingFile);
        QVERIFY(!dialogs.first()->isVisible());

        gui->setFilePath(QStringLiteral("/tmp/картинка.png"));
        QCOMPARE(edit->text(), QStringLiteral("/tmp/картинка.png"));
        QCOMPARE(gui->property("filePath").toString(), QStringLiteral("/tmp/картинка.png"));
        QVERIFY(gui->setProperty("filePath", QStringLiteral("b.bmp")));
        QCOMPARE(edit->text(), QStringLiteral("b.bmp"));

        // editable means the path can be typed
        QCOMPARE(gui->isEditable(), true);
        QVERIFY(!edit->isReadOnly());
        // Turning editable off makes the line edit read-only, and turning it on reverses that.
        QVERIFY(gui->setProperty("editable", false));
        QVERIFY(edit->isReadOnly());
        QCOMPARE(gui->property("editable").toBool(), false);
        gui->setEditable(true);
        QVERIFY(!edit->isReadOnly());
    }

    void imageFilters()
    {
        const QByteArrayList formats = QImageReader::supportedImageFormats();
        // the build ships Qt's image format plugins
        for (const char *format : {"bmp", "png", "gif", "jpeg", "svg", "tiff", "webp", "ico", "tga", "wbmp"})
            QVERIFY2(formats.contains(format), format);

        // Patterns keep the order QImageReader reports, so the comparison below needs the widget
        // to build its filter from the same list in the same order.
        QStringList patterns;
        for (const QByteArray &format : formats)
            patterns << QStringLiteral("*.") + QString::fromLatin1(format);
        const QString images = QStringLiteral("Изображения (%1)").arg(patterns.join(QStringLiteral("; ")));

        QWidget host;
        CFileGui gui(&host);
        gui.setImageFilters();
        auto *dialog = host.findChild<QFileDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->nameFilters(), QStringList({images, QStringLiteral("Все файлы (*)")}));
        QCOMPARE(dialog->selectedNameFilter(), images);
        // Guards the comparison: with no formats, both sides would agree on an empty pattern list.
        QVERIFY(images.startsWith(QStringLiteral("Изображения (*.")));
    }

    void browseCancelledKeepsText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("existing file") << QStringLiteral("picture.png");
        QTest::newRow("missing file") << QStringLiteral("нет/такого.png");
        QTest::newRow("empty") << QString();
    }

    void browseCancelledKeepsText()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path;
        if (!name.isEmpty()) {
            path = dir.filePath(name);
            // A name with a slash points into a folder that does not exist, so no file is made.
            // Otherwise opening for writing creates an empty file.
            if (!name.contains(QLatin1Char('/'))) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }

        QWidget host;
        auto *outer = new QVBoxLayout(&host);
        auto *gui = new CFileGui(&host);
        outer->addLayout(gui);
        gui->setFilePath(path);
        auto *dialog = host.findChild<QFileDialog *>();
        QVERIFY(dialog);

        bool shown = false;
        whenShown(dialog, [&shown](QFileDialog *d) {
            shown = true;
            d->reject();
        });
        // the button drives the same slot
        QTest::mouseClick(qobject_cast<QPushButton *>(gui->itemAt(1)->widget()), Qt::LeftButton);
        // The action ran and the dialog is closed. Cancelling leaves the path text as it was,
        // whether it named an existing file, a missing one or nothing.
        QVERIFY(shown);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(gui->filePath(), path);
    }

    // The dialog first offers the file already in the line edit. The action types the other file's
    // name and accepts, so filePath becomes second; the next run starts from second.
    void browseAcceptedTakesSelectedFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString first = dir.filePath(QStringLiteral("first.png"));
        const QString second = dir.filePath(QStringLiteral("second.png"));
        for (const QString &path : {first, second}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        QWidget host;
        CFileGui gui(&host);
        gui.setFilePath(first);
        auto *dialog = host.findChild<QFileDialog *>();
        QVERIFY(dialog);

        auto *model = dialog->findChild<QFileSystemModel *>();
        QVERIFY(model);
        // directoryLoaded fires once the dialog has listed the folder; the action waits for it, up
        // to 10 s, before typing.
        QSignalSpy folderLoaded(model, &QFileSystemModel::directoryLoaded);

        QString offered;
        whenShown(dialog, [&](QFileDialog *d) {
            offered = d->selectedFiles().value(0);
            // the dialog reselects its initial file when the folder has loaded; type after that
            const bool loaded = QTest::qWaitFor([&] { return !folderLoaded.isEmpty(); }, 10000);
            Q_UNUSED(loaded) // a slow folder still ends in the comparisons below
            QTest::qWait(100);
            // typed as a user would: selectFile() leaves a focused name field alone
            if (auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(QFileInfo(second).fileName());
            static_cast<QDialog *>(d)->accept();
        });
        gui.browse();
        QCOMPARE(offered, first);
        QCOMPARE(gui.filePath(), second);

        // the same dialog is used again and starts from the path in the line edit
        whenShown(dialog, [&](QFileDialog *d) {
            offered = d->selectedFiles().value(0);
            static_cast<QDialog *>(d)->accept();
        });
        gui.browse();
        QCOMPARE(offered, second);
        QCOMPARE(gui.filePath(), second);
        // Both runs used the single dialog made with the widget.
        QCOMPARE(host.findChildren<QFileDialog *>().size(), 1);
    }
};

VR_TEST_MAIN(TestCGridLayout)
#include "tst_cgridlayout.moc"
