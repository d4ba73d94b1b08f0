#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <functional>
#include <optional>

// A receiver's socket object on a thread of its own: moved there, set up there (its bind), and
// deleted there before the thread ends, so nothing is read after stop().
class SocketThread {
public:
    SocketThread() = default;
    SocketThread(const SocketThread&) = delete;
    SocketThread& operator=(const SocketThread&) = delete;
    ~SocketThread() { stop(); }

    // Runs `setUp` on the new thread with `object` (taken over); an error it returns stops
    // the thread again.
    std::optional<QString> start(const QString& name, QObject* object,
                                 const std::function<std::optional<QString>()>& setUp)
    {
        stop();
        m_thread = new QThread;
        m_thread->setObjectName(name);
        m_object = object;
        m_object->moveToThread(m_thread);
        m_thread->start();
        std::optional<QString> error;
        QMetaObject::invokeMethod(
            m_object, [&] { error = setUp(); }, Qt::BlockingQueuedConnection);
        if (error)
            stop();
        return error;
    }

    void stop()
    {
        if (!m_thread)
            return;
        QMetaObject::invokeMethod(
            m_object, [object = m_object] { delete object; }, Qt::BlockingQueuedConnection);
        m_object = nullptr;
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }

    bool isRunning() const { return m_thread != nullptr; }

private:
    QThread* m_thread = nullptr;
    QObject* m_object = nullptr;
};
