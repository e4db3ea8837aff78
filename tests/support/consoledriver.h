#pragma once

#include <QHostAddress>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

// Drives the console window the way a user does: finds its boxes, fields and buttons by their visible
// texts, types into them and clicks. It clicks "Отправить" only while the current link is a loopback
// host or a pseudo-terminal, so a test can never reach a real controller.
class ConsoleDriver
{
public:
    explicit ConsoleDriver(QWidget *window) : m_window(window) {}

    QWidget *window() const { return m_window; }
    // the group box with that title ("Команда", "Ответ", "Подключение")
    QGroupBox *box(const QString &title) const;
    QLineEdit *commandLine(const QString &boxTitle = QStringLiteral("Команда")) const;
    QPlainTextEdit *payloadEdit(const QString &boxTitle = QStringLiteral("Команда")) const;
    QLineEdit *replyCommandLine() const { return commandLine(QStringLiteral("Ответ")); }
    QPlainTextEdit *replyEdit() const { return payloadEdit(QStringLiteral("Ответ")); }
    QString replyCommand() const;
    QString replyText() const;

    // the button of a row ("Протокол версии 7"), or with an empty row label the button of that text
    QPushButton *button(const QString &rowLabel, const QString &text = QString()) const;
    QPushButton *sendButton(int protocol) const;

    QTabWidget *connectionTabs() const;
    // the field of a row on a connection page ("COM порт", "TCP", "UDP"); an empty page is the address row
    QWidget *field(const QString &page, const QString &rowLabel) const;
    template <class T> T *field(const QString &page, const QString &rowLabel) const
    {
        return qobject_cast<T *>(field(page, rowLabel));
    }
    QString currentPage() const;

    // Clears an editor (a line, text, spin box or editable combo box) and types text key by key.
    static void type(QWidget *editor, const QString &text);
    void typeCommand(const QString &command, const QString &payload = QString());
    void showPage(const QString &page);
    void setAddress(int address);
    void useTcp(const QHostAddress &host, quint16 port, int address = 255);
    void useUdp(const QHostAddress &host, quint16 port, int address = 255);
    // Picks a port, adding it to the list first as a plugged-in adapter would appear.
    void useSerial(const QString &portName, int rate = 9600, int address = 255);

    // the pattern of the result's last line, "Время выполнения, мс: " and a number
    static QString timeLine();
    // the whole reply text: the given lines, then the time line
    static QRegularExpression replyPattern(const QStringList &lines);

    // true while the current page points at a loopback address or a pseudo-terminal
    bool isSafeConnection() const;
    // Clicks "Отправить" in the row of that protocol; false, clicking nothing, for an unsafe link.
    bool send(int protocol);

private:
    void useSocket(const QString &page, const QHostAddress &host, quint16 port, int address);

    QWidget *m_window;
};
