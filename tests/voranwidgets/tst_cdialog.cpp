/*
 * Tests CDialog and CTabDialog: how save options decide what a closing dialog writes to its
 * settings store, how stored geometry and properties load back, and what the tab dialog's frame
 * contains. TestDialog, DerivedDialog and ModeDialog expose the property kinds to save: plain
 * values, a rect, a non-stored alias, a subclass field, an enum and a flag set. Each test starts
 * from a cleared application store, reached through CVoranApplication::settings(), which is why
 * main builds the application object itself. Stored values are checked under the group named by
 * the dialog's object name.
 */
#include "cdialog.h"
#include "csettings.h"
#include "ctabdialog.h"
#include "cvoranapplication.h"
#include "freshstore.h"
#include "vrtestmain.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QPushButton>
#include <QRect>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

// A dialog of the system's kind: a tab dialog whose fields are properties.
class TestDialog : public CTabDialog
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int number READ number WRITE setNumber)
    Q_PROPERTY(QRect area READ area WRITE setArea)
    Q_PROPERTY(QString alias READ text WRITE setText NOTIFY textChanged STORED false)

public:
    explicit TestDialog(QWidget *parent = nullptr) : CTabDialog(parent) {}

    QString text() const { return m_text; }
    // Emits textChanged on every call, even when the text is unchanged, so a connected
    // saveOnNotify runs each time.
    void setText(const QString &text)
    {
        m_text = text;
        emit textChanged();
    }
    int number() const { return m_number; }
    void setNumber(int number) { m_number = number; }
    QRect area() const { return m_area; }
    void setArea(const QRect &area) { m_area = area; }

    // Hooks textChanged to the inherited saveOnNotify slot, so each edit of the text saves at
    // once.
    void saveTextOnChange() { connect(this, &TestDialog::textChanged, this, &TestDialog::saveOnNotify); }
    // These accessors expose the tab widget and button box that CTabDialog keeps as members.
    QTabWidget *tabs() const { return tabWidget; }
    QDialogButtonBox *buttons() const { return buttonBox; }

signals:
    void textChanged();

private:
    // These defaults are what the tests compare against when a stored value is absent or unusable.
    QString m_text = QStringLiteral("initial");
    int m_number = 1;
    QRect m_area = QRect(1, 2, 3, 4);
};

// Adds one property of its own; derivedSavesOwnClassOnly expects only this property to be saved.
class DerivedDialog : public TestDialog
{
    Q_OBJECT
    Q_PROPERTY(int extra MEMBER extra)

public:
    int extra = 0;
};

// A dialog whose fields are an enum and a flag set.
class ModeDialog : public CDialog
{
    Q_OBJECT
    Q_PROPERTY(Mode mode READ mode WRITE setMode)
    Q_PROPERTY(Modes modes READ modes WRITE setModes)

public:
    // The enumerators have gaps, so a value is not its index: Last is the third enumerator but has
    // the value 4.
    enum Mode { First = 0, Middle = 2, Last = 4 };
    Q_ENUM(Mode)
    enum ModeFlag { Left = 1, Right = 4, High = 0x40000000 };
    Q_DECLARE_FLAGS(Modes, ModeFlag)
    Q_FLAG(Modes)

    Mode mode() const { return m_mode; }
    void setMode(Mode mode) { m_mode = mode; }
    Modes modes() const { return m_modes; }
    void setModes(Modes modes) { m_modes = modes; }

private:
    // Middle and Left are what a stored value that cannot be read leaves in place.
    Mode m_mode = Middle;
    Modes m_modes = Left;
};

namespace {

// Every test reads and writes the application's store.
QSettings *store()
{
    return CVoranApplication::settings();
}

// Lists the keys under one group, sorted so that lists compare in a fixed order; beginGroup and
// endGroup are paired so the store's current group is left as it was.
QStringList keysOf(const QString &group)
{
    QSettings *s = store();
    s->beginGroup(group);
    QStringList keys = s->allKeys();
    s->endGroup();
    keys.sort();
    return keys;
}

QVariant storedValue(const QString &group, const QString &key)
{
    return store()->value(group + QLatin1Char('/') + key);
}

} // namespace

class TstCDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void done_data();
    void done();
    void savedKeys();
    void derivedSavesOwnClassOnly();
    void emptyObjectName();
    void geometryRestored();
    void corruptedGeometry_data();
    void corruptedGeometry();
    void unusableStoredProperties();
    void enumPropertiesLoadFresh_data();
    void enumPropertiesLoadFresh();
    void ownStoreComesFirst();
    void saveOnNotify();

    void tabDialogFrame();
    void deleteAllTabs();
};

// Runs before each test function and each data row, so no stored value carries over between them.
void TstCDialog::init()
{
    store()->clear();
}

// Rows give the save options, how the dialog is closed, the expected result, whether geometry and
// properties end up stored and whether the edits are undone. Geometry is saved with SaveGeometry
// on any close. Properties are saved only on an accepted result unless SaveOnReject is set, and a
// result of 2 counts as not accepted. RestoreOnReject reloads the stored properties on any other
// close, but not when SaveOnReject has saved them first, and neither flag does anything without
// SaveProperties.
void TstCDialog::done_data()
{
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("geometrySaved");
    QTest::addColumn<bool>("propertiesSaved");
    QTest::addColumn<bool>("restored");

    const int all = CDialog::SaveAll;
    const int accepted = QDialog::Accepted;
    const int rejected = QDialog::Rejected;
    QTest::newRow("all, accept") << all << "accept" << accepted << true << true << false;
    QTest::newRow("all, OK button") << all << "ok" << accepted << true << true << false;
    QTest::newRow("all, cancel button") << all << "cancel" << rejected << true << false << false;
    QTest::newRow("all, reject") << all << "reject" << rejected << true << false << false;
    QTest::newRow("all, Esc") << all << "escape" << rejected << true << false << false;
    QTest::newRow("all, close button") << all << "close" << rejected << true << false << false;
    QTest::newRow("all, done(2)") << all << "done2" << 2 << true << false << false;
    // These two rows invoke the argumentless done slot; the outcome follows the result set just
    // before.
    QTest::newRow("all, slot done after accepted result")
        << all << "slot accepted" << accepted << true << true << false;
    QTest::newRow("all, slot done after rejected result")
        << all << "slot rejected" << rejected << true << false << false;
    QTest::newRow("geometry only, accept")
        << int(CDialog::SaveGeometry) << "accept" << accepted << true << false << false;
    QTest::newRow("nothing, accept") << int(CDialog::SaveNothing) << "accept" << accepted << false << false << false;

    const int restore = CDialog::SaveProperties | CDialog::RestoreOnReject;
    QTest::newRow("restore, reject") << restore << "reject" << rejected << false << false << true;
    QTest::newRow("restore, done(2)") << restore << "done2" << 2 << false << false << true;
    QTest::newRow("restore, accept") << restore << "accept" << accepted << false << true << false;
    const int saveOnReject = CDialog::SaveProperties | CDialog::SaveOnReject;
    QTest::newRow("save on reject, reject") << saveOnReject << "reject" << rejected << false << true << false;
    QTest::newRow("save and restore on reject, reject")
        << (saveOnReject | CDialog::RestoreOnReject) << "reject" << rejected << false << true << false;
    QTest::newRow("restore without properties")
        << int(CDialog::SaveGeometry | CDialog::RestoreOnReject) << "reject" << rejected << true << false << false;
    QTest::newRow("save on reject without properties")
        << int(CDialog::SaveOnReject) << "reject" << rejected << false << false << false;
}

// Seeds a stored text and number, loads them, then edits both, so each saved or restored value
// shows which path ran.
void TstCDialog::done()
{
    QFETCH(int, options);
    QFETCH(QString, action);
    QFETCH(int, result);
    QFETCH(bool, geometrySaved);
    QFETCH(bool, propertiesSaved);
    QFETCH(bool, restored);

    store()->setValue(QStringLiteral("testDialog/text"), QStringLiteral("stored"));
    store()->setValue(QStringLiteral("testDialog/number"), 5);

    TestDialog dialog;
    dialog.setObjectName(QStringLiteral("testDialog"));
    dialog.setSaveOptions(CDialog::SaveOptions(options));
    QCOMPARE(int(dialog.saveOptions()), options);
    dialog.loadGeometry();
    dialog.loadProperties();
    QCOMPARE(dialog.text(), QStringLiteral("stored"));
    QCOMPARE(dialog.number(), 5);
    dialog.setText(QStringLiteral("edited"));
    dialog.setNumber(9);
    // Shown and exposed so that the Esc key and button clicks reach a visible window.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    if (action == QLatin1String("accept")) {
        dialog.accept();
    } else if (action == QLatin1String("ok")) {
        dialog.buttons()->button(QDialogButtonBox::Ok)->click();
    } else if (action == QLatin1String("cancel")) {
        dialog.buttons()->button(QDialogButtonBox::Cancel)->click();
    } else if (action == QLatin1String("reject")) {
        dialog.reject();
    } else if (action == QLatin1String("escape")) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
    } else if (action == QLatin1String("close")) {
        // close() must not be refused; the rows expect closing to count as a reject.
        QVERIFY(dialog.close());
    } else if (action == QLatin1String("done2")) {
        dialog.done(2);
    } else if (action == QLatin1String("slot accepted")) {
        dialog.setResult(QDialog::Accepted);
        // This call succeeds only if the dialog has a done slot that takes no arguments, since
        // QDialog's done needs an int.
        QVERIFY(QMetaObject::invokeMethod(&dialog, "done"));
    } else {
        dialog.setResult(QDialog::Rejected);
        QVERIFY(QMetaObject::invokeMethod(&dialog, "done"));
    }

    QVERIFY(dialog.isHidden());
    QCOMPARE(dialog.result(), result);
    QCOMPARE(keysOf(QStringLiteral("testDialog")).contains(QStringLiteral("geometry")), geometrySaved);
    QCOMPARE(storedValue(QStringLiteral("testDialog"), QStringLiteral("text")).toString(),
             propertiesSaved ? QStringLiteral("edited") : QStringLiteral("stored"));
    QCOMPARE(storedValue(QStringLiteral("testDialog"), QStringLiteral("number")).toInt(), propertiesSaved ? 9 : 5);
    // metaTypeName is written with the properties and holds the class name.
    QCOMPARE(storedValue(QStringLiteral("testDialog"), QStringLiteral("metaTypeName")).toString(),
             propertiesSaved ? QStringLiteral("TestDialog") : QString());
    QCOMPARE(dialog.text(), restored ? QStringLiteral("stored") : QStringLiteral("edited"));
    QCOMPARE(dialog.number(), restored ? 5 : 9);
}

// A SaveAll accept writes the geometry, each stored property and metaTypeName; alias is left out
// because it is marked STORED false.
void TstCDialog::savedKeys()
{
    {
        TestDialog dialog;
        dialog.setObjectName(QStringLiteral("testDialog"));
        dialog.setSaveOptions(CDialog::SaveAll);
        dialog.setArea(QRect(5, 6, 7, 8));
        dialog.accept();
    }
    QCOMPARE(keysOf(QStringLiteral("testDialog")), (QStringList{"area", "geometry", "metaTypeName", "number", "text"}));

    // the next dialog opens with the values of the last accepted run
    TestDialog next;
    next.setObjectName(QStringLiteral("testDialog"));
    next.loadProperties();
    QCOMPARE(next.area(), QRect(5, 6, 7, 8));
    // text was never edited, so it reads back as its default.
    QCOMPARE(next.text(), QStringLiteral("initial"));
}

// DerivedDialog saves and loads only the property it declares itself, plus metaTypeName naming
// DerivedDialog. The inherited text is neither written nor read, even when the store holds a value
// for it.
void TstCDialog::derivedSavesOwnClassOnly()
{
    {
        DerivedDialog dialog;
        dialog.setObjectName(QStringLiteral("derived"));
        dialog.setSaveOptions(CDialog::SaveProperties);
        dialog.extra = 4;
        dialog.setText(QStringLiteral("not saved"));
        dialog.accept();
    }
    QCOMPARE(keysOf(QStringLiteral("derived")), (QStringList{"extra", "metaTypeName"}));
    QCOMPARE(storedValue(QStringLiteral("derived"), QStringLiteral("metaTypeName")).toString(),
             QStringLiteral("DerivedDialog"));

    store()->setValue(QStringLiteral("derived/text"), QStringLiteral("ignored"));
    DerivedDialog next;
    next.setObjectName(QStringLiteral("derived"));
    next.loadProperties();
    QCOMPARE(next.extra, 4);
    QCOMPARE(next.text(), QStringLiteral("initial"));
}

// Without an object name, properties are saved at the top level of the store and geometry is not
// saved, even with SaveAll. loadGeometry then leaves the geometry alone, while loadProperties
// reads the top-level number 3.
void TstCDialog::emptyObjectName()
{
    {
        TestDialog dialog;
        dialog.setSaveOptions(CDialog::SaveAll);
        dialog.setNumber(3);
        dialog.show();
        dialog.accept();
    }
    QSettings *s = store();
    QStringList keys = s->allKeys();
    keys.sort();
    QCOMPARE(keys, (QStringList{"area", "metaTypeName", "number", "text"}));

    TestDialog next;
    const QRect geometry = next.geometry();
    next.loadGeometry();
    QCOMPARE(next.geometry(), geometry);
    next.loadProperties();
    QCOMPARE(next.number(), 3);
}

// Geometry is saved on reject too, and a later dialog with the same name takes the saved size of
// 421 x 223.
void TstCDialog::geometryRestored()
{
    {
        TestDialog dialog;
        dialog.setObjectName(QStringLiteral("testDialog"));
        dialog.setSaveOptions(CDialog::SaveGeometry);
        dialog.resize(421, 223);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.reject();
    }
    TestDialog next;
    next.setObjectName(QStringLiteral("testDialog"));
    next.loadGeometry();
    QCOMPARE(next.size(), QSize(421, 223));
}

// Geometry values that loadGeometry must refuse: a real saveGeometry record cut by one byte, only
// its first 8 bytes, random bytes, and values of other types.
void TstCDialog::corruptedGeometry_data()
{
    QTest::addColumn<QVariant>("geometry");

    QWidget widget;
    widget.resize(50, 60);
    QByteArray truncated = widget.saveGeometry();
    truncated.chop(1);
    QTest::newRow("truncated record") << QVariant(truncated);
    QTest::newRow("record header only") << QVariant(truncated.left(8));
    QTest::newRow("garbage") << QVariant(QByteArray("garbage bytes"));
    QTest::newRow("text") << QVariant(QStringLiteral("geometry"));
    QTest::newRow("rect") << QVariant(QRect(1, 2, 3, 4));
    QTest::newRow("empty") << QVariant(QByteArray());
}

// Each bad value leaves the size that was set before loading.
void TstCDialog::corruptedGeometry()
{
    QFETCH(QVariant, geometry);
    store()->setValue(QStringLiteral("testDialog/geometry"), geometry);
    TestDialog dialog;
    dialog.setObjectName(QStringLiteral("testDialog"));
    dialog.resize(300, 200);
    dialog.loadGeometry();
    QCOMPARE(dialog.size(), QSize(300, 200));
}

// Stored values that cannot convert to the property's type leave it at its current value: number
// stays at the 7 just set and area at its default. text is not stored and stays initial, and the
// unknown metaTypeName does not change these results.
void TstCDialog::unusableStoredProperties()
{
    store()->setValue(QStringLiteral("testDialog/number"), QStringLiteral("abc"));
    store()->setValue(QStringLiteral("testDialog/area"), QStringLiteral("not a rect"));
    store()->setValue(QStringLiteral("testDialog/metaTypeName"), QStringLiteral("NoSuchType"));
    TestDialog dialog;
    dialog.setObjectName(QStringLiteral("testDialog"));
    dialog.setNumber(7);
    dialog.loadProperties();
    QCOMPARE(dialog.number(), 7);
    QCOMPARE(dialog.area(), QRect(1, 2, 3, 4));
    QCOMPARE(dialog.text(), QStringLiteral("initial"));
}

// Rows either store texts by hand or, with no stored text, let a dialog save mode and modes
// itself; either way, a dialog on a fresh copy of the store must load the expected values.
// Enumerator names, alone or joined by |, load as their values. Texts that are neither a number
// nor a name leave the defaults Middle and Left.
void TstCDialog::enumPropertiesLoadFresh_data()
{
    QTest::addColumn<QVariant>("storedMode");
    QTest::addColumn<QVariant>("storedModes");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("modes");

    // without stored texts the dialog saves the values itself
    const QVariant none;
    QTest::newRow("last, both flags") << none << none << int(ModeDialog::Last)
                                      << int(ModeDialog::Left | ModeDialog::Right);
    QTest::newRow("zero") << none << none << int(ModeDialog::First) << 0;
    QTest::newRow("high flag") << none << none << int(ModeDialog::Middle) << int(ModeDialog::High | ModeDialog::Right);
    QTest::newRow("enumerator names") << QVariant("Last") << QVariant("Left|Right") << int(ModeDialog::Last)
                                      << int(ModeDialog::Left | ModeDialog::Right);
    QTest::newRow("neither number nor name")
        << QVariant("junk") << QVariant("4.5") << int(ModeDialog::Middle) << int(ModeDialog::Left);
}

// Loads through freshStore, so the check covers how the saved text reads back and not the value
// still cached in this process.
void TstCDialog::enumPropertiesLoadFresh()
{
    QFETCH(QVariant, storedMode);
    QFETCH(QVariant, storedModes);
    QFETCH(int, mode);
    QFETCH(int, modes);
    if (storedMode.isValid()) {
        store()->setValue(QStringLiteral("modeDialog/mode"), storedMode);
        store()->setValue(QStringLiteral("modeDialog/modes"), storedModes);
    } else {
        ModeDialog dialog;
        dialog.setObjectName(QStringLiteral("modeDialog"));
        dialog.setSaveOptions(CDialog::SaveProperties);
        dialog.setMode(ModeDialog::Mode(mode));
        dialog.setModes(ModeDialog::Modes(modes));
        dialog.accept();
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto fresh = freshStore(store(), dir.path());
    QVERIFY(fresh);
    ModeDialog next;
    next.setObjectName(QStringLiteral("modeDialog"));
    // The dialog reads from the fresh store set here instead of the application's store.
    next.setSettings(fresh.get());
    next.loadProperties();
    QCOMPARE(int(next.mode()), mode);
    QCOMPARE(int(next.modes()), modes);
}

// settings() starts as the application store. setSettings redirects saving to the dialog's own
// QSettings, which then gets the keys while the application store stays empty. Once that object is
// deleted, settings() returns the application store again.
void TstCDialog::ownStoreComesFirst()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto *own = new QSettings(dir.filePath(QStringLiteral("own.ini")), QSettings::IniFormat);
    TestDialog dialog;
    QCOMPARE(dialog.settings(), static_cast<QSettings *>(CVoranApplication::settings()));
    dialog.setSettings(own);
    QCOMPARE(dialog.settings(), own);
    dialog.setObjectName(QStringLiteral("testDialog"));
    dialog.setSaveOptions(CDialog::SaveAll);
    dialog.accept();
    QVERIFY(own->contains(QStringLiteral("testDialog/text")));
    QVERIFY(keysOf(QStringLiteral("testDialog")).isEmpty());
    delete own;
    QCOMPARE(dialog.settings(), static_cast<QSettings *>(CVoranApplication::settings()));
}

// Through textChanged, saveOnNotify writes each property whose notify signal fired, here text and
// alias, even though alias is STORED false. Called directly rather than from a signal, it writes
// nothing.
void TstCDialog::saveOnNotify()
{
    TestDialog dialog;
    dialog.setObjectName(QStringLiteral("testDialog"));
    dialog.saveTextOnChange();
    dialog.setText(QStringLiteral("changed"));
    // every property on the signal is saved, whatever the save options
    QCOMPARE(keysOf(QStringLiteral("testDialog")), (QStringList{"alias", "text"}));
    QCOMPARE(storedValue(QStringLiteral("testDialog"), QStringLiteral("text")).toString(), QStringLiteral("changed"));

    store()->clear();
    QVERIFY(QMetaObject::invokeMethod(&dialog, "saveOnNotify"));
    QVERIFY(store()->allKeys().isEmpty());
}

// CTabDialog keeps the window flags passed in. It lays out a tab widget, a sunken horizontal line
// and a horizontal button box with OK and Cancel, in that order. The Cancel label must match a
// fixed text, while OK only needs some text. TestDialog's accessors must return the same tab
// widget and button box that findChild finds.
void TstCDialog::tabDialogFrame()
{
    const Qt::WindowFlags flags = Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    TestDialog plain;
    CTabDialog dialog(nullptr, flags);
    QVERIFY((dialog.windowFlags() & flags) == flags);

    auto *layout = qobject_cast<QVBoxLayout *>(dialog.layout());
    QVERIFY(layout);
    QCOMPARE(layout->count(), 3);
    QVERIFY(qobject_cast<QTabWidget *>(layout->itemAt(0)->widget()));
    auto *line = qobject_cast<QFrame *>(layout->itemAt(1)->widget());
    QVERIFY(line);
    QCOMPARE(line->frameShape(), QFrame::HLine);
    QCOMPARE(line->frameShadow(), QFrame::Sunken);
    auto *box = qobject_cast<QDialogButtonBox *>(layout->itemAt(2)->widget());
    QVERIFY(box);
    QCOMPARE(box->orientation(), Qt::Horizontal);
    QCOMPARE(box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    QVERIFY(!box->button(QDialogButtonBox::Ok)->text().isEmpty());
    QCOMPARE(plain.tabs(), plain.findChild<QTabWidget *>());
    QCOMPARE(plain.buttons(), plain.findChild<QDialogButtonBox *>());
}

// deleteAllTabs does nothing when there are no tabs. With tabs, it empties the tab widget at once
// but deletes the page widgets only when deferred deletions run, which the QPointers track.
void TstCDialog::deleteAllTabs()
{
    TestDialog dialog;
    dialog.deleteAllTabs();
    QCOMPARE(dialog.tabs()->count(), 0);

    QPointer<QWidget> first = new QWidget;
    QPointer<QWidget> second = new QWidget;
    dialog.tabs()->addTab(first, QStringLiteral("1"));
    dialog.tabs()->addTab(second, QStringLiteral("2"));
    dialog.deleteAllTabs();
    QCOMPARE(dialog.tabs()->count(), 0);
    QVERIFY(first && second);
    // Delivers the pending DeferredDelete events, which deleteLater posts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first && !second);
}

// The environment is created first, then the application, before the test object, because store()
// goes through CVoranApplication::settings().
int main(int argc, char *argv[])
{
    VrTestEnvironment environment;
    CVoranApplication app(argc, argv, QStringLiteral("VrTest"));
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TstCDialog tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_cdialog.moc"
