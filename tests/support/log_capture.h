/*
 * Captures Qt log messages while an instance lives: construction installs handle as the
 * process-wide handler, which appends each message to this instance's list under s_mutex and
 * forwards it to the handler it replaced; destruction restores that handler.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>
#include <mutex>

// Collects what the program logs while it lives, from any thread (and still prints it).
class LogCapture {
public:
    LogCapture()
    {
        std::lock_guard lock(s_mutex);
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
        s_previous = m_previous;
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        std::lock_guard lock(s_mutex);
        // Cleared under the lock, so a handle call still running on another thread either finishes
        // its append first or finds null, never a destroyed list.
        s_lines = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The lines that contain this text.
    QStringList containing(const QString& text) const { return all().filter(text); }
    QStringList all() const
    {
        std::lock_guard lock(s_mutex);
        return m_lines;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        {
            std::lock_guard lock(s_mutex);
            if (s_lines)
                s_lines->append(message);
        }
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QStringList* s_lines = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    static inline std::mutex s_mutex;
    QStringList m_lines;
    QtMessageHandler m_previous;
};
