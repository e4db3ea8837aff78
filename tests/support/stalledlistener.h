#pragma once

#include <QtGlobal>

#include <vector>

// A TCP listener on 127.0.0.1 that never accepts and whose backlog is full, so that a further
// connect neither completes nor fails.
class StalledListener
{
public:
    StalledListener();
    ~StalledListener();
    StalledListener(const StalledListener &) = delete;
    StalledListener &operator=(const StalledListener &) = delete;

    // Listens with the smallest backlog and fills it with connections of its own.
    bool open();
    quint16 port() const { return m_port; }

private:
    int m_listenFd = -1;
    std::vector<int> m_fillers;
    quint16 m_port = 0;
};
