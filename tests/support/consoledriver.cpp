/*
 * Finds the console window's widgets by their visible texts (group box titles, row labels with
 * their buddies, tab texts and button texts), searching the whole child tree on every call. It
 * drives them with QTest key and mouse events. field() finds a row through the tab widget inside
 * the "Подключение" box; the use* methods show a page, then type into its fields and into the
 * address row. send() clicks a protocol's button only after isSafeConnection accepts the current
 * page and its fields.
 */
#include "consoledriver.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

// Exact title match; with several boxes of the same title, the first one findChildren returns is
// used. Null when none matches.
QGroupBox *ConsoleDriver::box(const QString &title) const
{
    const QList<QGroupBox *> boxes = m_window->findChildren<QGroupBox *>();
    for (QGroupBox *box : boxes) {
        if (box->title() == title)
            return box;
    }
    return nullptr;
}

QLineEdit *ConsoleDriver::commandLine(const QString &boxTitle) const
{
    QGroupBox *group = box(boxTitle);
    // The first line edit anywhere under the box, nested ones included.
    return group ? group->findChild<QLineEdit *>() : nullptr;
}

QPlainTextEdit *ConsoleDriver::payloadEdit(const QString &boxTitle) const
{
    QGroupBox *group = box(boxTitle);
    return group ? group->findChild<QPlainTextEdit *>() : nullptr;
}

QString ConsoleDriver::replyCommand() const
{
    QLineEdit *line = replyCommandLine();
    return line ? line->text() : QString();
}

QString ConsoleDriver::replyText() const
{
    QPlainTextEdit *edit = replyEdit();
    return edit ? edit->toPlainText() : QString();
}

QPushButton *ConsoleDriver::button(const QString &rowLabel, const QString &text) const
{
    // With a row label, text is ignored. The result is the buddy of the first label with that
    // text, and null if that buddy is not a push button or no label matches; there is no fallback
    // to a search by text.
    if (!rowLabel.isEmpty()) {
        const QList<QLabel *> labels = m_window->findChildren<QLabel *>();
        for (QLabel *label : labels) {
            if (label->text() == rowLabel)
                return qobject_cast<QPushButton *>(label->buddy());
        }
        return nullptr;
    }
    const QList<QPushButton *> buttons = m_window->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

QPushButton *ConsoleDriver::sendButton(int protocol) const
{
    // The row label holds the protocol number, so protocol 9 finds the row "Протокол версии 9".
    return button(QStringLiteral("Протокол версии %1").arg(protocol));
}

QTabWidget *ConsoleDriver::connectionTabs() const
{
    QGroupBox *group = box(QStringLiteral("Подключение"));
    return group ? group->findChild<QTabWidget *>() : nullptr;
}

QWidget *ConsoleDriver::field(const QString &page, const QString &rowLabel) const
{
    QWidget *parent = box(QStringLiteral("Подключение"));
    QTabWidget *tabs = connectionTabs();
    if (!parent || !tabs)
        return nullptr;
    // The loop does not stop at a match, so if several tabs share a text, the last one is
    // searched.
    if (!page.isEmpty()) {
        parent = nullptr;
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == page)
                parent = tabs->widget(i);
        }
        if (!parent)
            return nullptr;
    }
    const QList<QLabel *> labels = parent->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        // the address row sits outside the pages, a page's rows inside its page
        if (label->text() == rowLabel && (!page.isEmpty() || !tabs->isAncestorOf(label)))
            return label->buddy();
    }
    return nullptr;
}

QString ConsoleDriver::currentPage() const
{
    QTabWidget *tabs = connectionTabs();
    // Empty when the box has no tab widget or no tab is current.
    return tabs && tabs->currentIndex() >= 0 ? tabs->tabText(tabs->currentIndex()) : QString();
}

void ConsoleDriver::type(QWidget *editor, const QString &text)
{
    // An editable combo box is typed into through its line edit; a non-editable one has none, so
    // nothing is typed.
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        editor = combo->lineEdit();
    if (!editor)
        return;
    // Ctrl+A and Delete clear whatever text was there before.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    for (const QChar c : text) {
        // A newline becomes a Return key press; every other character is sent as a key event
        // carrying just its text.
        if (c == QLatin1Char('\n'))
            QTest::keyClick(editor, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void ConsoleDriver::typeCommand(const QString &command, const QString &payload)
{
    type(commandLine(), command);
    // Both go to the "Команда" box, the default for both lookups.
    type(payloadEdit(), payload);
}

void ConsoleDriver::showPage(const QString &page)
{
    QTabWidget *tabs = connectionTabs();
    if (!tabs)
        return;
    QTabBar *bar = tabs->tabBar();
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == page) {
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
            // a bar not laid out yet has no place to click
            tabs->setCurrentIndex(i);
        }
    }
}

void ConsoleDriver::setAddress(int address)
{
    // The address row lies outside the pages, so it is looked up with an empty page.
    type(field(QString(), QStringLiteral("Адрес устройства")), QString::number(address));
}

void ConsoleDriver::useSocket(const QString &page, const QHostAddress &host, quint16 port, int address)
{
    // The page is shown first, then its own fields are filled, then the address row.
    showPage(page);
    type(field(page, QStringLiteral("IP адрес")), host.toString());
    type(field(page, QStringLiteral("Порт")), QString::number(port));
    setAddress(address);
}

void ConsoleDriver::useTcp(const QHostAddress &host, quint16 port, int address)
{
    useSocket(QStringLiteral("TCP"), host, port, address);
}

void ConsoleDriver::useUdp(const QHostAddress &host, quint16 port, int address)
{
    useSocket(QStringLiteral("UDP"), host, port, address);
}

void ConsoleDriver::useSerial(const QString &portName, int rate, int address)
{
    const QString page = QStringLiteral("COM порт");
    showPage(page);
    auto *ports = field<QComboBox>(page, QStringLiteral("COM порт"));
    // Without the combo box nothing is set, not even the rate or the address.
    if (!ports)
        return;
    if (ports->findText(portName) < 0)
        ports->addItem(portName);
    // Adding first means findText always finds the port when it is selected.
    ports->setCurrentIndex(ports->findText(portName));
    type(field(page, QStringLiteral("Скорость")), QString::number(rate));
    setAddress(address);
}

bool ConsoleDriver::isSafeConnection() const
{
    const QString page = currentPage();
    if (page == QLatin1String("TCP") || page == QLatin1String("UDP")) {
        auto *host = field<QLineEdit>(page, QStringLiteral("IP адрес"));
        // Text that is not an address parses to a null host, which is not loopback, so the link
        // counts as unsafe.
        return host && QHostAddress(host->text()).isLoopback();
    }
    auto *ports = field<QComboBox>(QStringLiteral("COM порт"), QStringLiteral("COM порт"));
    // Any other page counts only if it is "COM порт" and its chosen port is a pseudo-terminal
    // path.
    return page == QStringLiteral("COM порт") && ports && ports->currentText().startsWith(QLatin1String("/dev/pts/"));
}

bool ConsoleDriver::send(int protocol)
{
    QPushButton *button = sendButton(protocol);
    // Nothing is clicked unless the button exists and the link passes the check.
    if (!button || !isSafeConnection())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

QString ConsoleDriver::timeLine()
{
    // The doubled backslash puts a regex \d+ in the string.
    return QStringLiteral("Время выполнения, мс: \\d+");
}

QRegularExpression ConsoleDriver::replyPattern(const QStringList &lines)
{
    QString pattern = QStringLiteral("^");
    for (const QString &line : lines)
        pattern += QRegularExpression::escape(line) + QLatin1Char('\n');
    return QRegularExpression(pattern + timeLine() + QLatin1Char('$'));
}
