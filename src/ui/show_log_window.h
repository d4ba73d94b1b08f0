#pragma once

#include <QStringList>
#include <QWidget>

class QComboBox;
class QPlainTextEdit;

// "Show log": the show log's lines since the console started, the newest at the bottom and
// followed as they come, filtered by source ("All sources" or one of them).
class ShowLogWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxLines = 5000;

    explicit ShowLogWindow(const QStringList& sources, QWidget* parent = nullptr);
    // A line of the log ("when <TAB> source <TAB> ...").
    void append(const QString& entry);

private:
    bool shown(const QString& entry) const;
    void refill();

    QComboBox* m_source;
    QPlainTextEdit* m_text;
    QStringList m_entries;
};
