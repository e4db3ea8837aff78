/*
 * A test console window that lets the user edit a command and its data, send it in protocol 7 or 9
 * over the chosen connection, and read the formatted reply, plus two helpers that prepare a panel
 * setup command or upload a picture to a panel. Both sends go through one template that checks the
 * command, builds a request of the given type, ties its finished signal to a reply slot of the
 * same type, and hands it to the shared request manager. Window geometry and connection details
 * are restored from the settings on construction and written back on destruction.
 */
#include "cvrtestwindow.h"

#include "cconnectiongroup.h"
#include "cconnectiongui.h"
#include "cconnectioninfo.h"
#include "cgridlayout.h"
#include "cimagedialog.h"
#include "cioconnection.h"
#include "ciomanager.h"
#include "cpackgui.h"
#include "cvoraniorequestv7.h"
#include "cvoraniorequestv9.h"
#include "cvpanelconfigdialog.h"
#include "panelimageupload.h"
#include "panelsetupcommand.h"
#include "topanelimage.h"
#include "widgetgeometry.h"

#include <QDebug>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QSettings>
#include <QStringList>

CVrTestWindow::CVrTestWindow()
{
    manager = new CIOManager(this);
    manager->setQueueOptions(CIORequestQueue::StopOnError | CIORequestQueue::CloseOnFinish |
                             CIORequestQueue::ManagerConn);
    manager->setCloseTimeout(300);
    connect(manager, &CIORequest::progressChanged, this, &CVrTestWindow::progressChanged);

    auto *commandBox = new QGroupBox(tr("Команда"), this);
    commandPack = new CPackGui(commandBox);
    auto *replyBox = new QGroupBox(tr("Ответ"), this);
    replyPack = new CPackGui(replyBox);
    replyPack->setReadOnly(true);
    auto *connectionGroup = new CConnectionGroup(tr("Подключение"), this);
    // The connection widget is owned by the group; the window keeps only a pointer to read the
    // current connection from.
    connectionGui = connectionGroup->connectionGui;

    auto *buttonBox = new QGroupBox(this);
    auto *buttons = new CGridLayout(buttonBox);
    // Each call adds one row to the button grid, with the label on the left and a button wired to
    // the given member slot; the last two rows have no label.
    const auto addButton = [&](const QString &label, const QString &text, void (CVrTestWindow::*slot)()) {
        auto *button = new QPushButton(text, buttonBox);
        connect(button, &QPushButton::clicked, this, slot);
        buttons->addRow(label, button);
    };
    addButton(tr("Протокол версии 7"), tr("Отправить"), &CVrTestWindow::sendRequest7);
    addButton(tr("Протокол версии 9"), tr("Отправить"), &CVrTestWindow::sendRequest9);
    addButton(QString(), tr("Настройка табло"), &CVrTestWindow::panelSetup);
    addButton(QString(), tr("Изображение"), &CVrTestWindow::panelGraph);
    buttons->addStretch();

    auto *grid = new QGridLayout(this);
    grid->addWidget(commandBox, 0, 0);
    grid->addWidget(replyBox, 0, 1);
    grid->addWidget(connectionGroup, 1, 0);
    grid->addWidget(buttonBox, 1, 1);
    grid->setRowStretch(0, 1);

    QSettings settings;
    // an absent or unreadable record leaves the default geometry
    restoreWholeGeometry(this, settings.value(QStringLiteral("windowGeometry")).toByteArray());
    CConnectionInfo info;
    info.load(settings);
    connectionGui->setConnectionInfo(info);
}

// Writes back, under the same key, the geometry and connection details that the constructor
// restored.
CVrTestWindow::~CVrTestWindow()
{
    QSettings settings;
    settings.setValue(QStringLiteral("windowGeometry"), saveGeometry());
    connectionGui->connectionInfo().save(settings);
}

void CVrTestWindow::progressChanged(int value, int min, int max)
{
    // Only the current value and the maximum are logged.
    Q_UNUSED(min)
    qDebug() << "CVrTestWindow::progressChanged" << value << max;
}

template <class Request> void CVrTestWindow::sendRequest(void (CVrTestWindow::*resultSlot)(int, int))
{
    // The old reply is wiped first, so a rejected command or a new run never shows a stale answer.
    replyPack->setCommand(QByteArray());
    replyPack->setText(QString());
    const QByteArray command = commandPack->command();
    const QByteArray payload = commandPack->data();
    const CIOConnection connection = connectionGui->connection();
    // The first byte is the command and the second the subcommand, so "O!" gives command 'O' and
    // subcommand '!'; anything shorter shows an error in the reply editor and queues nothing.
    if (command.size() < 2) {
        replyPack->setText(tr("Неверная команда"));
        return;
    }
    auto *request = new Request;
    request->pack.command = command.at(0);
    request->pack.subcommand = command.at(1);
    request->payload = payload;
    // The caller passes the slot matching Request, so the reply is later read back through the
    // same type.
    connect(request, &CIORequest::finished, this, resultSlot);
    // ends a run still waiting: its result (ResetError) lands in the reply editor now
    manager->clear();
    manager->setConnection(connection.toString());
    manager->enqueue(request);
    manager->exec();
}

template <class Request> void CVrTestWindow::showReply(int error)
{
    // If the sender is not a Request, the cast gives null and nothing is shown.
    auto *request = qobject_cast<Request *>(sender());
    if (!request)
        return;
    const auto &reply = request->reply;
    showResult(error, request->executionTime(), reply.command, reply.subcommand, reply.data, reply.size);
}

void CVrTestWindow::sendRequest7()
{
    sendRequest<CVoranIORequestV7>(&CVrTestWindow::requestFinished7);
}

void CVrTestWindow::requestFinished7(int error, int ms)
{
    Q_UNUSED(ms)
    showReply<CVoranIORequestV7>(error);
}

void CVrTestWindow::sendRequest9()
{
    sendRequest<CVoranIORequestV9>(&CVrTestWindow::requestFinished9);
}

void CVrTestWindow::requestFinished9(int error, int ms)
{
    Q_UNUSED(ms)
    showReply<CVoranIORequestV9>(error);
}

// The error code picks the message; only a finished or replied request looks at the status byte.
// The execution time line is always added.
void CVrTestWindow::showResult(int error, qint64 time, char command, char status, const char *data, int size)
{
    QStringList lines;
    switch (error) {
    case CIORequest::StartError:
    case CIORequest::ConnectError:
        lines << tr("Нет соединения");
        break;
    case CIORequest::TimeoutError:
        lines << tr("Нет ответа");
        break;
    case CIORequest::NoError:
    case CIORequest::ReplyError:
        switch (status) {
        case '#':
            lines << tr("Команда без ответа");
            break;
        case '0': {
            // Null data or a size of zero or less gives an empty payload, so the text line is
            // empty.
            const QByteArray payload = data && size > 0 ? QByteArray(data, size) : QByteArray();
            // The text stops at the first zero byte: data "OK\0xx" with size 5 shows "OK".
            const int zero = payload.indexOf('\0');
            lines << QString::fromUtf8(zero >= 0 ? payload.left(zero) : payload);
            break;
        }
        case '1':
            lines << tr("Команда не выполнена");
            break;
        case '2':
            lines << tr("Команда не поддерживается");
            break;
        case '3':
            lines << tr("Неверные данные в команде");
            break;
        // Any other status adds no line, leaving only the time.
        default:
            break;
        }
        break;
    // Other error codes also show only the time.
    default:
        break;
    }
    lines << tr("Время выполнения, мс: %1").arg(time);
    // The reply editor shows the returned command and status bytes in the same two slots that the
    // command editor uses for command and subcommand.
    const char reply[2] = {command, status};
    replyPack->setCommand(QByteArray(reply, 2));
    replyPack->setText(lines.join(QLatin1Char('\n')));
}

void CVrTestWindow::panelSetup()
{
    CVPanelConfigDialog dialog(this);
    // the stored values, when there are any, replace the defaults
    dialog.setConfig(CVPanelConfig::defaultConfig());
    dialog.setObjectName(QStringLiteral("panelDialog"));
    dialog.setSaveOptions(CDialog::SaveAll);
    dialog.loadGeometry();
    dialog.loadProperties();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // placed for the user to send: panel setup itself sends nothing
    commandPack->setCommand(QByteArrayLiteral("O!"));
    // The data is built from the serial number and the configuration that were accepted in the
    // dialog.
    commandPack->setData(panelSetupData(dialog.serialNumber(), dialog.config()));
}

void CVrTestWindow::panelGraph()
{
    CImageDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // a file that does not load, or a picture too large to hold, sends nothing
    const QImage picture = toPanelImage(imageDialogPicture(dialog));
    if (picture.isNull())
        return;
    const CIORequestList requests = panelImageRequests(picture, dialog.imageText(), dialog.imageSave());
    // An empty list queues nothing and leaves the manager untouched.
    if (requests.isEmpty())
        return;
    const CIOConnection connection = connectionGui->connection();
    // the outcome of the whole upload reaches the user through the closing request
    connect(requests.last(), &CIORequest::finished, this, &CVrTestWindow::requestFinished9);
    // As in sendRequest, any earlier run is cleared before the upload is queued on the current
    // connection.
    manager->clear();
    manager->setConnection(connection.toString());
    manager->enqueue(requests);
    manager->exec();
}
