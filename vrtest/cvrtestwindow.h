#pragma once

#include <QWidget>

class CConnectionGui;
class CIOManager;
class CPackGui;

// The test console: sends the edited command in protocol 7 or 9 over the chosen link and shows the reply.
class CVrTestWindow : public QWidget
{
    Q_OBJECT

public:
    CVrTestWindow();
    ~CVrTestWindow() override;

private slots:
    void progressChanged(int value, int min, int max);
    void sendRequest7();
    void requestFinished7(int error, int ms);
    void sendRequest9();
    void requestFinished9(int error, int ms);
    void panelSetup();
    void panelGraph();

private:
    // the steps both protocols share, Request being CVoranIORequestV7 or CVoranIORequestV9
    template <class Request> void sendRequest(void (CVrTestWindow::*resultSlot)(int, int));
    template <class Request> void showReply(int error);
    void showResult(int error, qint64 time, char command, char status, const char *data, int size);

    CPackGui *commandPack = nullptr;
    CPackGui *replyPack = nullptr;
    CConnectionGui *connectionGui = nullptr;
    CIOManager *manager = nullptr;
};
