/*
 * Keeps the last MaxLines log lines in m_entries and shows the ones from the chosen source in a
 * read-only text view. append stores each line and adds it to the view when it passes the filter.
 * Changing the source clears the view and rebuilds it from the stored lines. The view also holds
 * at most MaxLines blocks and drops its oldest first.
 */
#include "ui/show_log_window.h"

#include "ui/named_widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

ShowLogWindow::ShowLogWindow(const QStringList& sources, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName("showLog");
    setWindowTitle("Show log");
    m_source = named<QComboBox>("cmbSource", this);
    m_source->addItem("All sources");
    m_source->addItems(sources);
    m_text = named<QPlainTextEdit>("txtShowLog", this);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setMaximumBlockCount(MaxLines);
    auto* filter = new QHBoxLayout;
    filter->addWidget(new QLabel("Source", this));
    filter->addWidget(m_source);
    filter->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(m_text, 1);
    connect(m_source, &QComboBox::currentIndexChanged, this, &ShowLogWindow::refill);
    resize(1000, 500);
}

bool ShowLogWindow::shown(const QString& entry) const
{
    // Index 0 is "All sources". Otherwise the second tab-separated field, the source, must equal
    // the chosen name exactly.
    return m_source->currentIndex() == 0 || entry.section('\t', 1, 1) == m_source->currentText();
}

void ShowLogWindow::append(const QString& entry)
{
    m_entries.append(entry);
    // Stored even when filtered out, so that choosing another source can show it later.
    if (m_entries.size() > MaxLines)
        m_entries.removeFirst();
    if (!shown(entry))
        return;
    QScrollBar* bar = m_text->verticalScrollBar();
    const bool following = bar->value() == bar->maximum(); // reading back: left where it is
    m_text->appendPlainText(entry);
    if (following)
        bar->setValue(bar->maximum());
}

void ShowLogWindow::refill()
{
    // Rebuilt from the stored lines, so after refill the view holds what append would have shown
    // under the new filter.
    m_text->clear();
    for (const QString& entry : std::as_const(m_entries))
        if (shown(entry))
            m_text->appendPlainText(entry);
}
